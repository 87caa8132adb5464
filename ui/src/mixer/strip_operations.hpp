#pragma once
// Small operations the mixer strips, the rack and the sends section share:
// the order and switches of a chain's channel strip sections, moving or
// copying a send by drag and drop, a listed position turned into a position
// within a chain's section, and the text of a pan position.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"
#include "orvella/dsp/channel.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** One section of the channel strip in its running order, with whether it
    is switched on. */
struct StripSectionState {
    dsp::StripSection section = dsp::StripSection::filters;
    bool on = false;
    friend bool operator==(const StripSectionState&, const StripSectionState&) = default;
};
using StripOrder = std::array<StripSectionState, 5>;

/** One section of the channel strip as its controls name it: the switch
    parameter, the two letters of its chip, its name, its description (the
    chip's tooltip) and the effect family whose colour it carries. */
struct ChannelModule {
    std::string_view key;
    std::string_view chip;
    std::string_view name;
    std::string_view description;
    std::string_view family;
};

/** The five sections by section number (the base order of "order"). */
inline constexpr std::array<ChannelModule, 5> k_channel_modules = { {
    { "filters", "HP", "Filters", "Filters: high pass and low pass", "EQ & Filter" },
    { "gate", "GT", "Gate", "Gate", "Dynamics" },
    { "comp", "CP", "Compressor", "Compressor", "Dynamics" },
    { "eq", "EQ", "EQ", "Four-band EQ", "EQ & Filter" },
    { "drive", "DR", "Drive", "Drive: a gentle saturation", "Color" },
} };

inline const ChannelModule& channel_module(dsp::StripSection section) noexcept {
    return k_channel_modules[static_cast<std::size_t>(section)];
}

/** The owner's channel strip: its first insert whose effect is "channel";
    none without one.  [any] */
const Insert* channel_strip_of(const Project& project, ChainOwner owner);

/** Sets a switch of the owner's channel strip (1 on, 0 off) as the undo step
    "Channel strip module on" or "... off", adding the strip first (behind a
    track's leading instrument) when the chain has none.  [ui] */
void set_channel_strip_switch(Document& document, ChainOwner owner, const std::string& name, bool on);

/** Opens the owner's channel strip in the effect editing area: selects it,
    adding it first as the undo step "Channel strip" when the chain has
    none. A chain that cannot hold effects gets neither.  [ui] */
void open_channel_strip(PaneState& view, Document& document, ChainOwner owner);

/** The sections of the owner's first channel strip insert, first to last,
    by its "order" parameter; a section is on when the insert is not
    bypassed and its switch is 0.5 or more. Without a channel strip the
    base order with every section off.  [ui] */
StripOrder channel_strip_order(const Project& project, ChainOwner owner);

/** Drops the send of `from` to `target` onto track `to`, before its send to
    `before` (at the end when none or not found). On its own track the send
    is reordered ("Move send"; nothing when dropped on itself); on another it
    is copied with its level, position and mute ("Copy send"), and moved
    with `move` (the source send goes only once the copy was accepted). A
    refusal leaves the project as it was and gives the routing error's text,
    in English.  [ui] */
std::optional<std::string> move_or_copy_send(Document& document, std::uint64_t from, std::uint64_t target,
                                             std::uint64_t to, std::optional<std::uint64_t> before, bool move);

/** The position within the owner's section (its inserts whose `monitor`
    flag equals `monitor`) at which an insert dropped or added at the listed
    position `index` lands: the strips and the rack list every insert of the
    section but the channel strip, which has a unit of its own. Past the end
    it lands after the last listed insert, but never before the first
    channel strip.  [ui] */
std::size_t insert_index_in_section(const Project& project, ChainOwner owner, bool monitor, std::size_t index);

/** The pan readout of a strip: "C", "L: {amount}%" or "R: {amount}%" by the
    pan (−1 left to +1 right) in whole percent, halves away from zero.  [ui] */
std::string pan_text(float pan);

} // namespace orvella::ui
