#pragma once
// Where a popup opened from a control goes: below it as asked, but never
// past the edges of the display.  [ui]

#include <orvella/editors/toolkit/geometry.hpp>

#include <imgui.h>

namespace orvella::editors {

/** Places the popup `str_id` (begun next with the toolkit's BeginPopup in
    the current id scope) with its top-left corner at `at`, kept inside the
    display: one that would run past the bottom goes above `anchor_top` (the
    top of the control it opens from) when it fits there, else up as far as
    it must; one taller than the display takes its height and scrolls. The
    size is the popup's of the last frame (a popup shows from its second).
    [ui] */
void place_popup_on_screen(const char* str_id, Vec2 at, float anchor_top);
/** The same for the popup of the toolkit id `id` (BeginPopupEx).  [ui] */
void place_popup_on_screen(ImGuiID id, Vec2 at, float anchor_top);
/** The same for a floating window begun next under `window_name` (an
    entry field or a popover drawn as a window of its own).  [ui] */
void place_window_on_screen(const char* window_name, Vec2 at, float anchor_top);

/** Where a popup of `size` opened at `at` from a control whose top is
    `anchor_top` goes inside `display`, by the rule above.  [ui] */
Vec2 popup_position_on_screen(Vec2 display, Vec2 size, Vec2 at, float anchor_top);

} // namespace orvella::editors
