/*
 * Owns one zeroed float buffer per channel and lends them out block by block, without allocating
 * after construction.
 */
#include "orvella/io/audio_buffers.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace orvella::io {

AudioBuffers::AudioBuffers(std::uint32_t in, std::uint32_t out, std::uint64_t max_frames)
    : inputs(in, std::vector<float>(max_frames, 0.0f)),
      outputs(out, std::vector<float>(max_frames, 0.0f)), max_frames_(max_frames) {
    input_ptrs_.reserve(in);
    // These pointers are taken once and reused by every block, so a channel vector must not be
    // resized or replaced afterwards.
    for (auto& channel : inputs)
        input_ptrs_.push_back(channel.data());
    output_ptrs_.reserve(out);
    for (auto& channel : outputs)
        output_ptrs_.push_back(channel.data());
}

BlockBuffers AudioBuffers::block(std::uint64_t frames) noexcept {
    if (frames > max_frames_) {
        // A caller bug, not a device condition: stop loudly. write(2) because
        // this may run on the audio thread.
        static constexpr char message[] = "assertion failed: frames <= self.max_frames\n";
        [[maybe_unused]] auto ignored = ::write(2, message, sizeof message - 1);
        std::abort();
    }
    // The samples are not cleared here; a block shorter than the maximum uses the front of the
    // same buffers.
    return BlockBuffers { std::span<float* const>(input_ptrs_),
                          std::span<float* const>(output_ptrs_), frames };
}

} // namespace orvella::io
