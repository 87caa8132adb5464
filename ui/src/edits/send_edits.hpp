#pragma once
// The edit steps of a send's "Send position" choice and "Muted" check box,
// and the wrapper that makes one undo step of a step on one send. The
// mixer's send rows call the wrapper with the new value.  [ui]

#include "orvella/core/history.hpp"
#include "orvella/core/track.hpp"

#include <cstdint>
#include <string_view>

namespace orvella::ui {

/** Changes one setting of a send to the control's new value. */
using SendStep = void (*)(bool value, TrackSend& send);

/** "Pre-fader" (true) or "Post-fader" (false); nothing else changes.  [any] */
void set_send_pre_fader(bool pre_fader, TrackSend& send);

/** The "Muted" check box's new state; nothing else changes.  [any] */
void set_send_mute(bool mute, TrackSend& send);

/** Applies `step` with `value` to the send of `track_id` to `target` as one
    undo step labelled with the translation of `label` ("Send position",
    "Mute send"). No step when the track or the send is gone or the send
    already has the value.  [ui] */
void send_edit(History& history, std::string_view label, std::uint64_t track_id, std::uint64_t target, SendStep step,
               bool value);

} // namespace orvella::ui
