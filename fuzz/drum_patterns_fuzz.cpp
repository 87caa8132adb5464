// Drum patterns of a project: the first two bytes place a view, the rest is
// the project's text. Every pattern clip that loads holds at most the bars a
// pattern keeps, and the values of any run of its bars, read on their own as
// the timeline reads the bars in view, are those of the whole bar list.
#include "invariant.hpp"

#include <orvella/core/pattern_clip.hpp>
#include <orvella/core/project_file/project_loader.hpp>
#include <orvella/ui/effect_windows/drums/step_patterns.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    if (size < 2)
        return 0;
    const std::uint64_t first_pick = data[0];
    const std::uint64_t count_pick = data[1] % 8 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto loaded = project_from_json(text);
    if (!loaded)
        return 0;
    const Project& project = *loaded;
    for (const auto& box : project.tracks) {
        box->for_each_clip([&](const Clip& clip) {
            const auto whole = ui::drums::drum_clip_grid(project, clip);
            if (!whole) {
                if (is_pattern_clip(clip))
                    broken("drum_patterns", "a pattern clip without a grid");
                return;
            }
            const std::uint64_t bars = ui::drums::bar_count(whole->grid);
            if (bars > k_max_pattern_bars)
                broken("drum_patterns", "a pattern clip read with more bars than a pattern keeps");
            if (whole->bars.size() != bars)
                broken("drum_patterns", "a bar list not of one value per bar");
            const NoteList& notes = **clip.notes;
            const double swing = ui::drums::detect_swing(notes, whole->grid, 50.0).value_or(50.0);
            // A run at the start, one the input places, and one past the end.
            for (const std::uint64_t first : { std::uint64_t{ 0 }, first_pick % bars, bars - 1, bars + first_pick }) {
                const std::vector<std::uint8_t> view =
                    ui::drums::bar_variations_in(clip.variations, notes, whole->grid, swing, first, count_pick);
                const std::uint64_t from = std::min(first, bars);
                const std::uint64_t to = std::min(from + count_pick, bars);
                const std::vector<std::uint8_t> expected(whole->bars.begin() + static_cast<std::ptrdiff_t>(from),
                                                         whole->bars.begin() + static_cast<std::ptrdiff_t>(to));
                if (view != expected)
                    broken("drum_patterns", "the bars in a view differ from the same bars of the whole list");
            }
        });
    }
    return 0;
}
