#pragma once
/** The Rack pane's header row (the chain's name, its effect count and the
    "Pin" and "Master" toggles) and the plate of its channel strip unit.
    Interface thread.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <optional>

namespace orvella::ui {

/** The effects of `owner`'s chain a header counts: every insert listed in
    pre-order, those inside parallel branches included, without the channel
    strip and the parallel containers themselves.  [any] */
std::size_t rack_effect_count(const Project& project, ChainOwner owner);

/** The two header toggles. */
enum class RackToggle { Pin, Master };

/** The pin after a click on `toggle`, with `shown` the chain the rack shows
    now: "Pin" clears a pin or pins what is shown (nothing when nothing is);
    "Master" releases the master or pins it.  [any] */
std::optional<ChainOwner> rack_pin_after_click(const std::optional<ChainOwner>& pin,
                                               const std::optional<ChainOwner>& shown, RackToggle toggle);

/** The toggles at the layout cursor, "Pin" first, "Master" left of it; the
    caller lays them out right to left. "Master" is judged after "Pin", so it
    shows what a click on "Pin" just made.  [ui] */
void rack_pin_toggles(editors::Ui& ui, std::optional<ChainOwner>& pin, const std::optional<ChainOwner>& shown);

/** The header row for `owner` (none: the toggles alone) read from the
    project snapshot, the toggles at the right end of `width`; may change
    `pin`, which the next frame's choice of the chain reads.  [ui] */
void rack_header(editors::Ui& ui, const std::optional<ChainOwner>& owner, const Project& snapshot,
                 std::optional<ChainOwner>& pin, float width);

/** How strongly the unit's status stripe is lit: 1 for a strip that
    exists and plays, 0.35 for none or a bypassed one.  [any] */
float rack_strip_strength(const Insert* strip) noexcept;

/** The status stripe's colour at `strength`, premultiplied.  [any] */
editors::Rgba rack_stripe_colour(float strength) noexcept;

/** The channel strip unit's height: 144 points, 30 folded.  [any] */
float rack_unit_height(bool folded) noexcept;

/** Paints the channel strip unit's frame in `unit` (rails, plate, status
    stripe) for `strip` and gives the area inside it where the strip's
    section is drawn.  [ui] */
editors::Rect paint_rack_unit(editors::Ui& ui, editors::Rect unit, const Insert* strip);

} // namespace orvella::ui
