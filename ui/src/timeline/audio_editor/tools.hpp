#pragma once
/** The hand and eraser tools of the audio editor's canvas: the pointer's
    shape and the hint over what lies under it, the Delete request, clicks
    and double-clicks, the right-click's target, the eight drags and the
    repair of a single issue by a click on its badge. Every edit is one undo
    step.  [ui] */

#include "timeline/audio_editor/canvas.hpp"
#include "timeline/toolbar/editor_frame.hpp"

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/ui/timeline/audio_editor/retouch.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace orvella::ui {

/** One frame of the tools over the frame's `ToolView`; `delete_request`
    is this frame's Delete (already taken from the keys).  [ui] */
void audio_editor_tools(TimelineView& view, editors::Ui& ui, Document& document, const Clip& clip,
                        AudioEditor& editor, const ToolView& tv, editors::Painter& painter, bool delete_request);

/** The hint over `zone` for `tool`, translated.  [ui] */
std::string tool_hint(const ToolView& tv, std::uint8_t tool, const Zone& zone);

/** The pointer's shape over `zone` for `tool` with the modifiers held.  [any] */
editors::CursorIcon tool_cursor(std::uint8_t tool, const Zone& zone, bool alt, bool shift);

/** A band whose level pull moves all its regions unless Alt is held.  [any] */
bool is_group_band(const Band& band) noexcept;

/** Adds a single issue's region to its kind's entry, or takes it out when
    the entry covers it already: one step "Repair the audio".  [ui] */
void toggle_repair(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor, const ToolView& tv,
                   ChipKind kind, std::uint64_t index);

/** What the tools' menu needs: the right-click's target, the selection,
    whether the project loops, this frame's drawing and the Under track's
    name. */
struct ToolMenuArgs {
    std::optional<MenuTarget> target{};
    std::optional<SampleRange> selection{};
    bool has_loop = false;
    const ToolView* tv = nullptr;
    std::optional<std::string> under_name{};
};

/** The rows of the tools' menu inside its open popup; the row chosen this
    frame as an action of `apply_retouch_action`.  [ui] */
std::optional<RetouchAction> tool_menu(editors::Ui& ui, const ToolMenuArgs& args);

/** The label beside the pointer during a drag; empty for none.  [ui] */
std::string drag_label(const ToolView& tv, const EditorDrag& drag);

/** Marks this frame's Delete for the audio editor (the keys) and takes it
    (the editor, on every frame).  [ui] */
void mark_audio_editor_delete(editors::Ui& ui);
bool take_audio_editor_delete(editors::Ui& ui);

} // namespace orvella::ui
