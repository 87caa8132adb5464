/*
 * Draws the editor of one processor: `effect_editor` looks up the processor's identifier in the
 * table and calls the entry found, or uses the fallback editor. The entry functions here are
 * called back through that table. They read the parameters their editor depends on, bring the
 * stored view into line where needed, then draw inside `editor_frame`.
 */
#include <orvella/editors/effects/effect_editor.hpp>

#include "effects/editor_entries.hpp"
#include "effects/editor_table.hpp"
#include "effects/kit/section_kit.hpp"
#include "effects/modulation/dark_editors.hpp"
#include "effects/pitch/pitch_editor.hpp"

#include <algorithm>

namespace orvella::editors {

std::size_t modulator_mode_index(float mode) noexcept { return choice_index(mode, 5); }

// The stored choice counts from zero and the result counts bands, so index 1 gives 1 + 2 = 3
// bands. Starting at two also keeps `bands - 1` below from wrapping.
std::size_t multiband_band_count(float count) noexcept { return choice_index(count, 3) + 2; }

void pitch_editor_entry(const EditorCall& c) {
    editor_frame(c.ui, [&] { show_pitch_editor(c.ui, c.params); });
}

void doubler_editor_entry(const EditorCall& c) {
    editor_frame(c.ui, [&] { show_doubler_editor(c.ui, c.params); });
    // Asked for on each draw, so the editor keeps repainting while it is shown.
    c.ui.request_repaint();
}

void modulator_editor_entry(const EditorCall& c) {
    const std::size_t mode = modulator_mode_index(c.params.get("mode"));
    editor_frame(c.ui, [&] { modulator_editor_body_dark(c.ui, c.params, mode, c.meters); });
    c.ui.request_repaint();
}

void multiband_editor_entry(const EditorCall& c) {
    const std::size_t bands = multiband_band_count(c.params.get("count"));
    MultibandView& view = c.state.multiband_view;
    // A selection left over from a higher count is pulled back to the last band: 3 becomes 1 when
    // two bands remain.
    view.selected_band = std::min(view.selected_band, bands - 1);
    if (view.soloed_band && *view.soloed_band >= bands) {
        // The soloed band went with the lowered count: end its live solo.
        view.soloed_band.reset();
        c.params.set_live("solo", std::nullopt);
    }
    editor_frame(c.ui, [&] { multiband_editor_body_dark(c.ui, c.params, c.meters, view, bands); });
}

void effect_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, EditorState& state) {
    const EditorEntry* entry = find_editor(params.info().id);
    if (entry == nullptr) {
        fallback_editor(ui, params, meters);
        return;
    }
    entry->draw(EditorCall{ui, params, meters, state});
}

} // namespace orvella::editors
