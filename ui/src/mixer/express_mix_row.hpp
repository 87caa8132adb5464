#pragma once
// A track strip's Express Mix row: the badge that shows whether and how the
// track was prepared (a click asks for Express Mix on the target tracks, a
// right click opens its menu) and the small switch that bypasses an applied
// preparation to compare. The row keeps no state; what it shows follows the
// track's preparation record.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"
#include "mixer/channel_strip_button.hpp"

#include "orvella/core/track.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What the row shows and acts on. */
struct ExpressMixStripRow {
    float width = 0.0f;
    /** The track's record, only when it cleaned up or brought out. */
    std::optional<Prepared> record{};
    bool bypassed = false;
    StripPanelColours colours{};
    /** The selection when the strip's track is in it, else that track. */
    std::vector<std::uint64_t> targets{};
    std::uint64_t track = 0;
};

/** The text naming a track role ("A bass"); "Something else" for an
    identifier it does not know. Translated.  [any] */
std::string_view track_role_text(std::string_view role);

/** The badge's hover text for the record (none: the track is not
    prepared).  [any] */
std::string express_mix_badge_hover(const std::optional<Prepared>& record);

/** The badge (row width − 17 by 15) and the 15-point bypass switch, 2
    apart. A badge click stores the request for Express Mix on the targets
    (both modes) in the view; the switch bypasses or restores the targets
    that carry a record.  [ui] */
void express_mix_strip_button(editors::Ui& ui, PaneState& view, Document& document, const ExpressMixStripRow& row);

} // namespace orvella::ui
