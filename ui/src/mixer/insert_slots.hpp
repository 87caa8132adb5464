#pragma once
// The small widgets of a strip's insert and send lists: the row of one
// insert with its power toggle, the empty slot that adds an effect and the
// thin-outlined button. They draw and report the pointer; the callers
// attach tooltips and menus and change the project.  [ui]

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What the row of one insert shows. */
struct InsertRowState {
    std::optional<std::string> latency{};  ///< e.g. "2.7 ms"; none when it adds none
    std::string name{};
    editors::Rgba colour{};  ///< the effect's category colour
    bool active = true;      ///< false when bypassed by any means
    bool failed = false;     ///< the effect failed to load
};

struct InsertRowResponses {
    editors::Response slot;   ///< clickable and draggable
    editors::Response power;  ///< clickable
};

/** The row of insert `insert_id`, exactly `width` × `height` at the layout
    cursor: a power toggle square of the row's height, then the slot with
    the category bar, the name and the latency. The widgets' ids combine the
    current id with ("power", id) and ("slot", id), so a row keeps its state
    from frame to frame.  [ui] */
InsertRowResponses insert_slot_row(editors::Ui& ui, std::uint64_t insert_id, const InsertRowState& state, float width,
                                   float height);

/** A clickable empty slot of 92 × 18 that adds an effect: lit with a "+"
    while hovered; otherwise a faint "+" with `show_plus`, else nothing.  [ui] */
editors::Response add_slot_button(editors::Ui& ui, std::string_view tooltip, bool show_plus);

/** A clickable button `width` × 26 with a thin outline and a centred label.  [ui] */
editors::Response outline_button(editors::Ui& ui, std::string_view label, std::string_view tooltip, float width);

} // namespace orvella::ui
