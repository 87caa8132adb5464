#pragma once
/** RoutingError: the outcome of a routing edit (an output, a send), carried
    as one byte with 255 for success, and its text as the mixer and the
    assistant tools show it. The edits themselves are Project members.  [any] */

#include "orvella/core/enum_names.hpp"

#include <cstdint>
#include <string_view>

namespace orvella {

enum class RoutingError : std::uint8_t {
    UnknownTrack = 0,
    FeedbackLoop = 1,
    VcaTrack = 2,
    SendExists = 3,
    NotABus = 4,
    Ok = 255,
};

/** The display text of a refusal; empty for Ok.  [any] */
constexpr std::string_view routing_error_text(RoutingError error) noexcept {
    switch (error) {
    case RoutingError::UnknownTrack: return "unknown track";
    case RoutingError::FeedbackLoop: return "this routing would create a feedback loop";
    case RoutingError::VcaTrack: return "VCA tracks carry no audio";
    case RoutingError::SendExists: return "the send already exists";
    case RoutingError::NotABus: return "tracks can only be routed to a bus";
    case RoutingError::Ok: break;
    }
    return {};
}

} // namespace orvella
