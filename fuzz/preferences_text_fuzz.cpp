// The preferences file: any UTF-8 text reads (TOML or not), what reads
// writes, and the written text reads back without a problem to the same
// text again.
#include "invariant.hpp"

#include "orvella/core/text.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!is_valid_utf8(text))
        return 0; // the file's reader refuses such text before this one
    const auto read = ui::read_preferences(text);
    if (read.unparsable && read.problems.empty())
        broken("preferences", "a text refused without a reason");
    const auto written = ui::write_preferences(read.preferences);
    if (!written)
        broken("preferences", "what was read cannot be written");
    const auto again = ui::read_preferences(*written);
    if (again.unparsable || !again.problems.empty())
        broken("preferences", "a written file reads with problems");
    const auto rewritten = ui::write_preferences(again.preferences);
    if (!rewritten || *rewritten != *written)
        broken("preferences", "a written file reads back different");
    return 0;
}
