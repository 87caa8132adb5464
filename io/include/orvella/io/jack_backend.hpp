#pragma once
/** The JACK back-end: Orvella as a client of a running JACK server.

    [x] duplex, up to 64 inputs and 64 outputs  [x] connects to the default
    physical devices ("system" first)  [x] xrun count  [x] device list changes
    (while a stream runs)  [x] server shutdown marks the stream failed
    [ ] never starts a server of its own (by design)

    libjack is opened at run time; without it, or without a server, the
    back-end is Unavailable. The server's process thread runs the block
    callback through the CallbackGuard; everything else runs on the owner's
    thread.  [ui] */

#include "orvella/io/backend.hpp"

#include <memory>

namespace orvella::io {

/** The stream client's name; the back-end's own listing client adds "-control". */
inline constexpr const char* k_jack_client_name = "Orvella";
/** Most ports per direction of one stream. */
inline constexpr std::uint32_t k_jack_max_channels = 64;

/** Opens the listing client without starting a server; Unavailable of kind
    Jack when libjack is missing or no server answers.  [ui] */
BackendResult<std::unique_ptr<Backend>> create_jack_backend();

} // namespace orvella::io
