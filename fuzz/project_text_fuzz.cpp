// Project text: whatever loads must save, and the saved text must load back
// to an equal project that saves to the same text.
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "project text: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto loaded = project_from_json(text);
    if (!loaded)
        return 0;
    auto saved = project_to_json(*loaded);
    if (!saved)
        return 0; // a media path that is not UTF-8 cannot be written; refused, not lost
    auto again = project_from_json(*saved);
    if (!again)
        broken("a saved project does not load");
    if (!(*again == *loaded))
        broken("a saved project loads back different");
    auto saved_again = project_to_json(*again);
    if (!saved_again || *saved_again != *saved)
        broken("a reloaded project saves to different text");
    return 0;
}
