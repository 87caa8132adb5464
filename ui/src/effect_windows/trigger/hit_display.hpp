#pragma once
/** The trigger editor's hit display: the last four seconds of the track
    scrolling from right (now) to left, the input level and the level the
    detector works on as filled areas, a stem and disc for every hit the
    processor reported, a flash at the newest one, and the threshold as a
    dashed line the user drags up or down (the inner bottom is -60 dB, the
    inner top 0 dB).

    It shows the meters the host recorded frame by frame in the editor's
    histories, against the toolkit's clock (`ImGui::GetTime()`, the one
    the host stamps them with), and analyses no audio itself. It writes
    only `threshold`, through `insert_param_knob`: a drag is one undo step
    and a click another.  [ui] */

#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::trigger {

inline constexpr float k_hit_display_height = 140.0f;

/** One frame of the display at the layout cursor, the available width
    wide and `k_hit_display_height` high.  [ui] */
void trigger_hit_display(editors::Ui& ui, InsertParamHost& host, const TriggerEditorState& state,
                         editors::Rgba accent);

} // namespace orvella::ui::trigger
