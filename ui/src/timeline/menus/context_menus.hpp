#pragma once
/** The timeline's context menus: the canvas's, whose body follows what the
    secondary click hit (an empty spot, a clip, the range, a fade, a
    crossfade), and the range's, drawn inside it. The ruler's menu is in
    ruler_menus.hpp.

    Each body is drawn anew every frame while its menu is open, from the
    target recorded at the click and the project as it is in that frame; a
    target that no longer names anything closes the menu. A click on a row
    runs it (one undo step, none when nothing changed) and closes the menu.

    Threads: [ui] only, inside the open context menu. */

#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;

/** The range menu's header: "{seconds} s on {count} track(s)", the seconds
    with two decimals at the rate (a rate of 0 counts as 1).  [any] */
std::string range_header(const TimeRange& range, std::uint32_t sample_rate);

/** The range menu: deleting, fades, splitting, the processing commands,
    the clipboard, looping, inserting silence and the whole-project section
    commands, on the view's range as read at the start of the frame. No
    range closes the menu.  [ui] */
void range_menu(TimelineView& view, editors::Ui& ui, Document& document, EditMode edit_mode);

/** The canvas's menu for `target`: no target closes it at once.  [ui] */
void timeline_context_menu(const std::optional<ContextTarget>& target, TimelineView& view, Document& document,
                           const TimelineSettings& settings, editors::Ui& ui);

/** Opens the canvas's or the ruler's menu; called where the secondary
    click recorded the target, within the ID scope `context_menus` draws
    in.  [ui] */
void open_canvas_menu();
void open_ruler_menu();

/** Whether either menu is open, in that same scope.  [ui] */
bool context_menu_open();

/** Both menus while they are open, once per frame of the timeline.  [ui] */
void context_menus(editors::Ui& ui, TimelineView& view, Document& document, const TimelineSettings& settings);

} // namespace orvella::ui
