#pragma once
/** The eight drags of the audio editor's tools: select, level, edge,
    pause, threshold, hit, clip shift and erase; each starts past the
    toolkit's drag threshold, follows the pointer with a label, and ends in
    one edit.  [ui] */

#include "timeline/audio_editor/canvas.hpp"
#include "timeline/toolbar/editor_frame.hpp"

#include <orvella/editors/toolkit/painter.hpp>

namespace orvella::ui {

/** Start, update, feedback and end of this frame's drag on the tools'
    area `r`; true when a drag stopped this frame.  [ui] */
bool tool_drags(TimelineView& view, editors::Ui& ui, Document& document, const Clip& clip, AudioEditor& editor,
                const ToolView& tv, editors::Painter& painter, const editors::Response& r);

} // namespace orvella::ui
