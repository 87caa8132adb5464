#pragma once
// A strip's channel-strip panel: the full form (a "CHANNEL STRIP" header,
// a chip per section that switches it, the insert's response curve with a
// live gain-reduction bar and, for a track, the Express Mix row) and the
// compact form (a small button with a stylised curve and the console
// stripe). Both open the channel strip in the effect editing area on a
// click, adding one to a chain that has none. Curves are measured once per set
// of parameter values and kept for later frames.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"
#include "mixer/strip_operations.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace orvella::ui {

/** The theme colours the panel's rows paint with: the second and third
    surface shades, text, secondary text and the accent. */
struct StripPanelColours {
    editors::Rgba second{};
    editors::Rgba third{};
    editors::Rgba text{};
    editors::Rgba text_weak{};
    editors::Rgba accent{};
    bool dark = true;
};

/** The colours of the context's current theme.  [ui] */
StripPanelColours strip_panel_colours(const editors::Ui& ui);

/** The curve's points: 48 log-spaced frequencies from 20 Hz and 20 kHz
    last, each response clamped to ±12 dB and drawn at most 0.44 of the
    height from the centre. */
using ChannelCurve = std::array<editors::Vec2, 49>;

/** The value the strip's "character" takes for the console in force: the
    model's index unless it is Clean or its amount is 0; 0 for a clip.
    `console_off` is not consulted.  [any] */
float channel_strip_character(const Project& project, ChainOwner owner);

/** The response of `strip` with `character`, in `area`.  [any] */
ChannelCurve channel_strip_curve(const Insert& strip, float character, editors::Rect area);

/** The gain reduction of the owner's strip insert that its running
    processor reports, dB (0 without an engine or a meter).  [ui] */
float channel_strip_reduction(Document& document, ChainOwner owner, std::uint64_t insert);

/** The gain-reduction bar of `reduction_db` in the curve `area`: 3 wide at
    its right end, from 2 below its top down by (height − 4) × g / 24 with g
    the reduction up to 24 dB; none at 0.1 dB or less.  [any] */
std::optional<editors::Rect> reduction_bar(editors::Rect area, float reduction_db);

/** Whether the owner's channel strip is among the open editor windows. */
bool channel_strip_selected(const PaneState& view, ChainOwner owner, const Insert* strip);

/** The header row: "CHANNEL STRIP" (accent-filled while `selected`) with
    its arrow, opening the strip, then the owner's console dot at the row's
    right end.  [ui] */
void channel_strip_header(editors::Ui& ui, const StripPanelColours& colours, bool selected, PaneState& view,
                          Document& document, ChainOwner owner);

/** The row of five chips, floor((width − 8) / 5) wide and 14 high, 2
    apart, in `order`; a click switches the section (adding the strip when
    missing).  [ui] */
void channel_strip_modules_row(editors::Ui& ui, float width, const StripOrder& order,
                               const StripPanelColours& colours, Document& document, ChainOwner owner);

/** The full form `width` wide, drawn from a copy of the document's project
    taken for the call.  [ui] */
void channel_strip_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, float width);
/** The full form drawn from `project`, a copy the caller keeps for the
    frame (the clicks edit the document, never it).  [ui] */
void channel_strip_button(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                          ChainOwner owner, float width);

/** The compact form at `width` × `height`; a right click opens the owner's
    console menu.  [ui] */
void channel_strip_compact_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                                  float width, float height);

} // namespace orvella::ui
