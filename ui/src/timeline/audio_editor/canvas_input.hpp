#pragma once
/** The canvas' own input: the view gestures before it draws, the scripted
    frames of the debugging variables, the hover zone, and after the
    drawing the ruler, its menu, the whole-clip selection and the hand-over
    to the request executor, the zoom tool or the tools.  [ui] */

#include "timeline/audio_editor/canvas.hpp"

namespace orvella::ui {

/** Fit when due, wheel and pinch over `rect`, `AE_VIEW`, scroll kept at
    0 or more; true when the pointer lies inside `rect`.  [ui] */
bool canvas_view_gestures(editors::Ui& ui, AudioEditor& editor, const Clip& clip, editors::Rect rect,
                          std::uint32_t rate);

/** Counts a frame with an analysis and applies `AE_DO` and `AE_DRAG` on
    the frames they name.  [ui] */
void scripted_frame(AudioEditor& editor, const ToolView& tv, std::uint64_t first_visible_hit);

/** What lies under the pointer: the drag's own zone while one runs, else
    the hit test's while the pointer is inside, the tool is not the zoom
    and no menu is open; `AE_HOVER` overrides.  [ui] */
Zone canvas_hover_zone(editors::Ui& ui, const AudioEditor& editor, const ToolView& tv, std::uint64_t first_visible_hit);

/** The ruler, its menu, the whole-clip selection, then the request, the
    zoom tool or the tools.  [ui] */
void canvas_input(TimelineView& view, editors::Ui& ui, Document& document, const Project& project, const Clip& clip,
                  AudioEditor& editor, const ToolView& tv, const TimelineSettings& settings, std::uint64_t playhead,
                  bool delete_request);

} // namespace orvella::ui
