#pragma once
/** The cabinet under the amp head: the speaker cabinet of the rig's "cab"
    choice in the look of its style (or a DI box for "Direct" and the
    impulse response), round arrows that step through the eleven choices, a
    menu of them on a click, and under the drawing the cabinet's name or the
    button that loads an impulse response through a file dialog.

    Interface thread; the dialog runs on the file dialog service's worker
    and its answer is collected here in a later frame.  [ui] */

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::ui {

class FileDialogs;
class InsertParamHost;

inline constexpr std::size_t k_cabinet_count = 11;
inline constexpr std::uint64_t k_direct_cabinet = 9;
inline constexpr std::uint64_t k_impulse_cabinet = 10;

/** The names of the "cab" choices, in value order.  [any] */
const std::array<std::string_view, k_cabinet_count>& cabinet_names();

/** "cab" as an index: rounded, negative as 0, above 10 as 10.  [ui] */
std::uint64_t cabinet_index(const InsertParamHost& host) noexcept;

/** The answer key of the impulse dialog of one insert: two rig windows
    must not take each other's file.  [any] */
std::string rig_ir_dialog_key(std::uint64_t insert_id);

/** The DI box of "Direct" (9) or of the impulse response (any other
    index), 110 × 64 centred in `rect`.  [ui] */
void paint_di_box(editors::Painter& painter, editors::Rect rect, std::uint64_t index);

/** The menu's rows, the current one selected; a click writes "cab" as its
    own step and closes the menu.  [ui] */
void cabinet_menu(editors::Ui& ui, std::uint64_t current, InsertParamHost& host);

/** The section in `area`, its drawing `drawing` in size centred at the
    area's top. `dialogs` may be null (no impulse can be chosen then).  [ui] */
void cabinet_section(editors::Ui& ui, InsertParamHost& host, editors::Rect area, editors::Vec2 drawing,
                     FileDialogs* dialogs);

} // namespace orvella::ui
