#pragma once
/** How a time range and the project's loop range follow each other.  [ui] */

#include <orvella/core/project.hpp>

#include <optional>

namespace orvella::ui {

/** How the range and the project's loop range follow each other: whether
    they are linked, and the range and loop as last seen, so that a change on
    either side is told from one on the other. */
struct LoopLink {
    bool linked = false;
    std::optional<SampleRange> seen_range{};
    std::optional<SampleRange> seen_loop{};
    friend bool operator==(const LoopLink&, const LoopLink&) = default;
};

} // namespace orvella::ui
