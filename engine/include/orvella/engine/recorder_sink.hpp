#pragma once
/** The audio-side producer of a recording: what the chunk runner and the
    Print node push device input or a track's signal into. The recorder
    builds the concrete sink; the engine owns it while installed and returns
    it to the interface thread to be freed.  [audio] push */

#include <cstddef>
#include <cstdint>

namespace orvella::engine {

class RecorderSink {
public:
    virtual ~RecorderSink() = default;
    /** Hands `frames` frames of each channel, starting at `offset` in the
        buffers, recorded at stream frame `position`. Never blocks.  [audio] */
    virtual void push(const float* const* channels, std::size_t channel_count, std::size_t offset,
                      std::size_t frames, std::uint64_t position) noexcept = 0;
};

} // namespace orvella::engine
