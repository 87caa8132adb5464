#pragma once
/** Planar 32-bit float buffers of one audio block, as the back-end's
    callback hands them to the engine: input channels, output channels, and
    the block's frame count (never above the maximum they were made for).

    Owned by whoever makes them (the back-end or an offline render); the
    engine reads and writes them during `EngineProcessor::process`.  [any] */

#include <cstddef>
#include <vector>

namespace orvella::engine {

struct AudioBuffers {
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    std::size_t frames = 0;

    /** Zeroed buffers of `max_frames` samples per channel; `frames` starts at
        the maximum.  [ui] */
    static AudioBuffers create(std::size_t inputs, std::size_t outputs, std::size_t max_frames) {
        AudioBuffers b;
        b.input.assign(inputs, std::vector<float>(max_frames, 0.0f));
        b.output.assign(outputs, std::vector<float>(max_frames, 0.0f));
        b.frames = max_frames;
        return b;
    }
};

} // namespace orvella::engine
