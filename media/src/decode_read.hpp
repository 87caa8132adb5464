#pragma once
// The read call through which decoding takes a file's bytes, replaceable so
// that tests can make a read fail in the middle of a file. The program never
// replaces it.

#include <cstddef>
#include <sys/types.h>

namespace orvella::media::detail {

using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t size);

/** Installs `call` for every later decode and returns the one it replaces.
    Tests only, while no decode runs on another thread.  [any] */
ReadCall exchange_decode_read(ReadCall call) noexcept;

} // namespace orvella::media::detail
