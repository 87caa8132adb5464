#pragma once
/** The Rack's channel strip unit: a row with the fold button, the strip's
    power, its console colour and the button that opens its editor; below
    it, unfolded, a tile per section in the strip's running order (a grip
    to drag it elsewhere, its switch and main knobs), the Output tile with
    the "Auto" gain switch, and the strip's response curve. Drawn for every
    chain, also one without a strip: then the knobs show their captions
    only and the first switch or "↗" adds the strip.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/channel_editor.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The curve's points: 160 log-spaced from 20 Hz and 20 kHz last. */
inline constexpr std::size_t k_unit_curve_points = 161;
using UnitCurve = std::array<editors::Vec2, k_unit_curve_points>;

/** What the unit draws from in one frame, read once before any of its
    controls can edit the project. */
struct ChannelUnitFrame {
    /** A copy of the chain's channel strip, none without one. */
    std::optional<Insert> strip{};
    /** One per strip parameter, in descriptor order: the strip's stored
        value, else the default; "character" the console's value
        (`channel_strip_character`). */
    std::vector<float> values{};
    ChannelOrder order{};
    /** The running strip's meter values (gate gain, gain change, ...);
        empty without a strip or an engine entry. */
    std::vector<float> meters{};
};

/** The display values of `strip` (none: every default) in `owner`'s chain.  [any] */
std::vector<float> channel_display_values(const Project& project, ChainOwner owner,
                                          const Insert* strip);

/** The meter values of the running processor of insert `insert_id` in
    `owner`'s chain, read one cell at a time; empty without one.  [ui] */
std::vector<float> insert_meter_values(Document& document, ChainOwner owner,
                                       std::uint64_t insert_id);

/** The frame's values for `owner`'s chain in the document's current
    project.  [ui] */
ChannelUnitFrame channel_unit_frame(Document& document, ChainOwner owner);

/** The knobs of a section's tile by its key (any other key: the output
    level), as (parameter, English caption).  [any] */
std::span<const std::pair<std::string_view, std::string_view>>
channel_knobs(std::string_view key) noexcept;

/** How far a section's meter is filled, 0 to 1: the gate (section 1) by
    its gain (meter 0) over 40 dB, the compressor (2) by its gain change
    (meter 1) over 24 dB; a missing value reads 0, other sections 0.  [any] */
float module_meter_fraction(std::size_t section, std::span<const float> meters) noexcept;

/** The order after section `dragged` was let go at `x` over the tiles at
    `slots` (by slot): the other four keep their order and it goes in after
    those whose tile centre lies strictly left of `x`.  [any] */
ChannelOrder module_drop_order(const ChannelOrder& order, std::size_t dragged,
                               const std::array<editors::Rect, 5>& slots, float x) noexcept;

/** The curve of `response_db` (one per point) in `area`: point j at
    left + w·j/160, the last at the right edge, each level clamped to ±18 dB
    at centre − dB/18 · 0.45 · h.  [any] */
UnitCurve channel_unit_curve(std::span<const double> response_db, editors::Rect area);

/** The key under which the context keeps the curve's response between
    frames (one Rack per context).  [any] */
ImGuiID channel_unit_curve_key() noexcept;

/** The unit's content at the layout cursor over the available width:
    the fold row, then (unfolded) the tiles, the Output tile and the
    curve, and the end of a tile drag. Edits are undo steps of the
    document.  [ui] */
void channel_strip_section(editors::Ui& ui, PaneState& view, Document& document, ChainOwner owner);

} // namespace orvella::ui
