#pragma once
// The painters every mixer strip shares: the tint of strips without a
// colour of their own, the name plate at a strip's top, the small readout
// boxes, the pill toggles, and the labels and help texts of a group's link
// switches. They read the theme of the current mode and keep no state.  [ui]

#include "orvella/ui/document/track_icons.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella::ui {

/** The tint of the master strip and of strips without a colour: the
    theme's base (or second surface) mixed toward its accent, then a
    quarter darker. A stored theme counts only in its own mode.  [ui] */
editors::Rgba strip_tint_color(const editors::Ui& ui);

/** How a strip's name plate is laid out: the tall form of a mixer in a
    window of its own, and the badge ("BUS", "VCA") before the name's end. */
struct StripNameStyle {
    bool tall = false;
    std::optional<std::string> badge{};
};

/** The plate's response (it senses clicks and drags) and where its name and
    icon went, for the rename field and the icon menu laid over them. */
struct StripNameHeader {
    editors::Response response;
    editors::Rect name{};
    std::optional<editors::Rect> icon{};
};

/** The name plate at the top of a strip, `width` wide and 56 (tall) or 25
    points high at the layout cursor: the plate in `colour` (a deeper shade
    of it in the dark mode, unless it is the tint), the track icon, the
    name cut with "…" to its room and centred where it fits, and the badge.
    `keep_right` leaves 16 points at the right for a fold button.  [ui] */
StripNameHeader strip_name_header(editors::Ui& ui, float width, std::string_view name, editors::Rgba colour,
                                  const StripNameStyle& style, std::optional<TrackIcon> icon, bool keep_right);

/** An 18-point-high readout `width` wide at the layout cursor: a well with
    the text centred.  [ui] */
editors::Response strip_readout_box(editors::Ui& ui, float width, std::string_view text);

/** A small rounded toggle, 13 points high and at least `min_width` and 22
    wide; on (filled with the colour) when `on_colour` is given. Senses
    clicks.  [ui] */
editors::Response pill_toggle(editors::Ui& ui, std::string_view label, float min_width,
                              std::optional<editors::Rgba> on_colour);

/** The width `pill_toggle` takes for the label and minimum width.  [ui] */
float pill_toggle_width(const editors::Ui& ui, std::string_view label, float min_width);

/** The short label and the help text of a group's link switch.  [ui] */
std::pair<std::string, std::string> group_property_text(GroupProperty property);

} // namespace orvella::ui
