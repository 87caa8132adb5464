#pragma once
/** Owned planar channel storage for back-ends that run their own audio
    thread (ALSA, dummy) and for offline rendering.

    Allocated once by the constructor; `block` only points into it, so the
    audio thread can build a period's view without touching the heap. The
    owner writes captured samples into `inputs` and reads `outputs` after the
    callback.  [any to build, audio to use] */

#include "orvella/io/audio_callback.hpp"

#include <cstdint>
#include <vector>

namespace orvella::io {

class AudioBuffers {
public:
    /** `inputs` and `outputs` zeroed channels of `max_frames` samples each;
        either count may be 0.  [ui] [worker] */
    AudioBuffers(std::uint32_t inputs, std::uint32_t outputs, std::uint64_t max_frames);

    AudioBuffers(const AudioBuffers&) = delete;
    AudioBuffers& operator=(const AudioBuffers&) = delete;
    AudioBuffers(AudioBuffers&&) noexcept = default;
    AudioBuffers& operator=(AudioBuffers&&) noexcept = default;

    /** The view over the first `frames` samples of every channel. Asking for
        more than `max_frames` is a programming error and aborts.  [audio] */
    BlockBuffers block(std::uint64_t frames) noexcept;

    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::uint64_t max_frames() const noexcept { return max_frames_; }

private:
    std::vector<float*> input_ptrs_;
    std::vector<float*> output_ptrs_;
    std::uint64_t max_frames_;
};

} // namespace orvella::io
