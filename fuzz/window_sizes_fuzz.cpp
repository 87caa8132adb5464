// The preferences' window and pane placements: whatever a preferences text
// holds, the main window opens with a size from 1 to 16384 points and a
// position within the X11 range, and every remembered pane placement is
// either refused or as usable.
#include "invariant.hpp"

#include "orvella/core/text.hpp"
#include "orvella/ui/frame/main_window.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace {

bool usable_side(float x) { return std::isfinite(x) && x >= 1.0f && x <= 16384.0f; }
bool usable_coordinate(float x) { return std::isfinite(x) && std::abs(x) <= 32767.0f; }

bool usable(std::pair<float, float> size, const std::optional<std::pair<float, float>>& position) {
    return usable_side(size.first) && usable_side(size.second) &&
           (!position || (usable_coordinate(position->first) && usable_coordinate(position->second)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!is_valid_utf8(text))
        return 0; // the file's reader refuses such text before this one
    const ui::UiPrefs& prefs = ui::read_preferences(text).preferences.ui;
    const ui::MainWindowOptions options = ui::main_window_options(prefs, std::nullopt);
    if (!usable(options.size, options.position))
        broken("window_sizes", "the main window opens at a size or place no window can have");
    for (const auto& [pane, state] : prefs.pane_windows)
        if (const auto kept = ui::usable_window_state(state); kept && !usable(kept->size, kept->position))
            broken("window_sizes", "a pane window opens at a size or place no window can have");
    return 0;
}
