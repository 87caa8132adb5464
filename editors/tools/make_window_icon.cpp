// Writes the program's window icon, the logo mark as PNG, to the path given:
//   orvella_make_window_icon editors/icons/window-icon.png
// The library carries the file it wrote; a test checks the two still agree.
// The library embeds the file at build time, so a checkout without it needs
// an empty file there before the first build of this tool.

#include "orvella/editors/window/window_icon.hpp"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    const auto png = orvella::editors::encode_png(orvella::editors::render_window_icon(orvella::editors::window_icon_size));
    if (!png.ok()) {
        std::fprintf(stderr, "cannot encode the icon: %s\n", png.error().message.c_str());
        return 1;
    }
    // [in place] a build tool writing its own output.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
