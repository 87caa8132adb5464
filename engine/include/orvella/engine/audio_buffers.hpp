#pragma once
/** Planar 32-bit float buffers of one audio block.

    `BlockBuffers` is the view the engine processes: one pointer per input and
    per output channel and the block's frame count. It has the shape of the
    back-ends' period view, so a stream callback passes its view straight on.
    `AudioBuffers` owns channel storage for offline renders and tests and
    hands out views without touching the heap.  [any] to build, [audio] to use */

#include <cstddef>
#include <span>
#include <vector>

namespace orvella::engine {

struct BlockBuffers {
    std::span<float* const> inputs;
    std::span<float* const> outputs;
    std::size_t frames = 0;
};

class AudioBuffers {
public:
    /** Zeroed channels of `max_frames` samples each.  [ui] */
    AudioBuffers(std::size_t inputs, std::size_t outputs, std::size_t max_frames)
        : input(inputs, std::vector<float>(max_frames, 0.0f)),
          output(outputs, std::vector<float>(max_frames, 0.0f)), max_frames_(max_frames) {
        for (auto& c : input)
            input_ptrs_.push_back(c.data());
        for (auto& c : output)
            output_ptrs_.push_back(c.data());
    }
    AudioBuffers(const AudioBuffers&) = delete;
    AudioBuffers& operator=(const AudioBuffers&) = delete;

    /** The view of the first `frames` samples (at most the maximum).  [audio] */
    BlockBuffers block(std::size_t frames) noexcept {
        return { input_ptrs_, output_ptrs_, frames < max_frames_ ? frames : max_frames_ };
    }

    std::size_t max_frames() const noexcept { return max_frames_; }

    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;

private:
    std::vector<float*> input_ptrs_;
    std::vector<float*> output_ptrs_;
    std::size_t max_frames_;
};

} // namespace orvella::engine
