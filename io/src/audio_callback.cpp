/*
 * Fills output blocks with silence and hands a ready-made callback to whoever opens the stream.
 */
#include "orvella/io/audio_callback.hpp"

#include <algorithm>

namespace orvella::io {

void BlockBuffers::silence_outputs() const noexcept {
    for (float* channel : outputs)
        std::fill_n(channel, frames, 0.0f);
}

namespace {

class SilenceCallback final : public AudioCallback {
public:
    void process(BlockBuffers& buffers, const BlockInfo&) override { buffers.silence_outputs(); }
};

} // namespace

// Moving empties callback_, so a second call, or a source built with null, yields silence.
std::unique_ptr<AudioCallback> ReadyCallbackSource::take(const StreamInfo&) {
    if (callback_)
        return std::move(callback_);
    return std::make_unique<SilenceCallback>();
}

} // namespace orvella::io
