/*
 * Places font, icon and catalog files in the read-only data of the binary and hands them out as
 * views. Each ORVELLA_EMBED line makes the assembler copy one file and declares the two symbols
 * around it; the accessors below turn such a pair into a span or a string_view without copying.
 * The views point into the loaded binary itself, so callers own nothing and must not free or write
 * the bytes.
 */
#include "embedded.hpp"
#include "text/catalogs.hpp"

// Each file is included byte for byte by the assembler, between a begin and an
// end symbol; the trailing zero byte is not part of the data.
#define ORVELLA_EMBED(symbol, file)                                                              \
    __asm__(".pushsection .rodata." #symbol ",\"a\",@progbits\n"                                \
            ".balign 16\n"                                                                       \
            ".hidden " #symbol "_begin\n.globl " #symbol "_begin\n" #symbol "_begin:\n"          \
            ".incbin \"" ORVELLA_EDITORS_DATA_DIR "/" file "\"\n"                                \
            ".hidden " #symbol "_end\n.globl " #symbol "_end\n" #symbol "_end:\n"                \
            ".byte 0\n"                                                                          \
            ".popsection\n");                                                                    \
    extern "C" const unsigned char symbol##_begin[];                                             \
    extern "C" const unsigned char symbol##_end[];

// The files are looked up under ORVELLA_EDITORS_DATA_DIR while this source is assembled, so a
// missing or renamed one stops the build instead of failing at run time. The first argument
// becomes part of the symbol names and must be unique.
ORVELLA_EMBED(orvella_font_inter, "fonts/inter-regular.ttf")
ORVELLA_EMBED(orvella_font_inter_semibold, "fonts/inter-semibold.ttf")
ORVELLA_EMBED(orvella_font_track_icons, "fonts/track-icons.ttf")
ORVELLA_EMBED(orvella_window_icon, "icons/window-icon.png")
ORVELLA_EMBED(orvella_catalog_01, "catalogs/01-application.txt")
ORVELLA_EMBED(orvella_catalog_02, "catalogs/02-mixer.txt")
ORVELLA_EMBED(orvella_catalog_03, "catalogs/03-timeline.txt")
ORVELLA_EMBED(orvella_catalog_04, "catalogs/04-effects.txt")
ORVELLA_EMBED(orvella_catalog_05, "catalogs/05-amp-rig.txt")
ORVELLA_EMBED(orvella_catalog_06, "catalogs/06-windows.txt")
ORVELLA_EMBED(orvella_catalog_07, "catalogs/07-messages.txt")
ORVELLA_EMBED(orvella_catalog_08, "catalogs/08-note-tools.txt")
ORVELLA_EMBED(orvella_catalog_09, "catalogs/09-rhythms.txt")
ORVELLA_EMBED(orvella_catalog_10, "catalogs/10-dialogs.txt")
ORVELLA_EMBED(orvella_catalog_11, "catalogs/11-reworked-1.txt")
ORVELLA_EMBED(orvella_catalog_12, "catalogs/12-reworked-2.txt")
ORVELLA_EMBED(orvella_catalog_13, "catalogs/13-reworked-3.txt")
ORVELLA_EMBED(orvella_catalog_14, "catalogs/14-audio-editor.txt")

namespace orvella::editors {
namespace {

// The length is the distance between the two symbols, so the zero byte placed after the end symbol
// is not counted; an empty file would give an empty span.
std::span<const unsigned char> bytes(const unsigned char* begin, const unsigned char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

// Same arithmetic for text. The cast only changes how the bytes are seen: no encoding check and no
// line-ending conversion happens here.
std::string_view text(const unsigned char* begin, const unsigned char* end) {
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

} // namespace

std::span<const unsigned char> inter_regular_data() noexcept {
    return bytes(orvella_font_inter_begin, orvella_font_inter_end);
}

std::span<const unsigned char> inter_semibold_data() noexcept {
    return bytes(orvella_font_inter_semibold_begin, orvella_font_inter_semibold_end);
}

std::span<const unsigned char> track_icons_data() noexcept {
    return bytes(orvella_font_track_icons_begin, orvella_font_track_icons_end);
}

std::span<const unsigned char> window_icon_data() noexcept {
    return bytes(orvella_window_icon_begin, orvella_window_icon_end);
}

// Position follows the file number less one: index 0 is 01-application.txt and index 13 is
// 14-audio-editor.txt. A further catalog needs its ORVELLA_EMBED line, an entry here and a larger
// array size; a size raised without an entry would compile and leave an empty view at the end.
const std::array<std::string_view, 14>& catalog_texts() noexcept {
    // Filled once, at the first call, which the language makes safe against concurrent first
    // calls. It cannot be constexpr, because text() goes through reinterpret_cast.
    static const std::array<std::string_view, 14> texts = {
        text(orvella_catalog_01_begin, orvella_catalog_01_end),
        text(orvella_catalog_02_begin, orvella_catalog_02_end),
        text(orvella_catalog_03_begin, orvella_catalog_03_end),
        text(orvella_catalog_04_begin, orvella_catalog_04_end),
        text(orvella_catalog_05_begin, orvella_catalog_05_end),
        text(orvella_catalog_06_begin, orvella_catalog_06_end),
        text(orvella_catalog_07_begin, orvella_catalog_07_end),
        text(orvella_catalog_08_begin, orvella_catalog_08_end),
        text(orvella_catalog_09_begin, orvella_catalog_09_end),
        text(orvella_catalog_10_begin, orvella_catalog_10_end),
        text(orvella_catalog_11_begin, orvella_catalog_11_end),
        text(orvella_catalog_12_begin, orvella_catalog_12_end),
        text(orvella_catalog_13_begin, orvella_catalog_13_end),
        text(orvella_catalog_14_begin, orvella_catalog_14_end),
    };
    return texts;
}

} // namespace orvella::editors
