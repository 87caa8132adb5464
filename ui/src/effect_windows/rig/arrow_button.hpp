#pragma once
/** The round arrow button beside the amp head and the cabinet: a 30-point
    disc with a chevron that steps to the previous or next piece of gear.

    Interface thread.  [ui] */

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::ui {

/** The button centred on `centre`, pointing left or right, identified by
    `id` under the current id stack, with `hover_text` (translated); whether
    it was clicked this frame.  [ui] */
bool arrow_button(editors::Ui& ui, bool left, std::string_view id, std::string_view hover_text, editors::Vec2 centre);

} // namespace orvella::ui
