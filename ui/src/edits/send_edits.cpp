/*
 * Runs a setter on one send inside a single `History::edit`, finding the track and then the send
 * by id in the project that the edit hands over.
 */
#include "edits/send_edits.hpp"

#include "orvella/editors/text/translation.hpp"

#include <algorithm>
#include <string>

namespace orvella::ui {

void set_send_pre_fader(bool pre_fader, TrackSend& send) { send.pre_fader = pre_fader; }

void set_send_mute(bool mute, TrackSend& send) { send.mute = mute; }

void send_edit(History& history, std::string_view label, std::uint64_t track_id, std::uint64_t target, SendStep step,
               bool value) {
    history.edit(std::string(editors::tr(label)), std::nullopt, [&](Project& p) {
        Track* track = p.track_mut(track_id);
        if (track == nullptr)
            return;
        const auto send = std::find_if(track->sends.begin(), track->sends.end(),
                                       [&](const TrackSend& s) { return s.target == target; });
        // Without a matching send `step` is not called and the project stays unchanged.
        if (send != track->sends.end())
            step(value, *send);
    });
}

} // namespace orvella::ui
