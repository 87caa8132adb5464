// The capture library's files: the first byte picks a capture (".nam") text,
// a captures.json or a nam-folders.json text, the rest is its text. A capture
// is read for the library card and for the model the engine would build;
// notes and folder lists that read write a text that reads back equal.
#include "invariant.hpp"

#include "orvella/dsp/nam_model.hpp"
#include "orvella/ui/captures/capture_library.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace orvella;
using namespace orvella::ui;
using fuzzing::broken;

void capture(std::string_view text) {
    const auto info = read_capture_info("/captures/fuzz.nam", text);
    if (info && info->category_word.empty())
        broken("capture files", "a capture without a category word");
    (void)dsp::read_nam_record(text);
}

void notes(std::string_view text) {
    const auto read = read_capture_notes(text);
    if (!read)
        return;
    const auto written = capture_notes_text(*read);
    if (!written)
        return; // a path that is not UTF-8 is refused, not written
    const auto again = read_capture_notes(*written);
    if (!again || !(*again == *read))
        broken("capture files", "notes read back different");
}

void folders(std::string_view text) {
    const auto read = read_capture_folders_text(text);
    if (!read)
        return;
    const auto written = capture_folders_text(*read);
    if (!written)
        return;
    const auto again = read_capture_folders_text(*written);
    if (!again || *again != *read)
        broken("capture files", "a folder list reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: capture(text); break;
    case 1: notes(text); break;
    default: folders(text); break;
    }
    return 0;
}
