#pragma once
/** The ALSA back-end: PCM devices driven straight through alsa-lib from an
    audio thread of our own, "orvella-alsa-audio".

    [x] duplex with linked start  [x] float, S32, packed S24 and S16 devices
    [x] xruns counted, devices restarted  [x] sound cards watched for changes
    [x] a status line of what the kernel reports about the cards

    The back-end lists "default" and the "hw:" devices, watches the card list
    on its "device-watch" thread (every 2 s) and opens ThreadStreams.  [ui] */

#include "orvella/io/backend.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace orvella::io {

/** Sends alsa-lib's own error lines, which it would print on standard error,
    into the program's log at debug level, for every user of alsa-lib in the
    process (the back-end and the MIDI ports alike).  [ui] (program entry) */
void route_alsa_messages();

/** The ALSA back-end with its card watch started. Never fails.  [ui] */
BackendResult<std::unique_ptr<Backend>> create_alsa_backend();

/** One line on the open PCM substreams and running USB streams of every
    sound card, from the proc tree under `proc` ("{id}: pcm0p [format ...]"
    per card, cards joined with " | "); empty when nothing plays.  [ui] */
std::string sound_card_status(const std::filesystem::path& proc = "/proc");

} // namespace orvella::io
