#include "engine_audio.hpp"

namespace orvella::app {

void EngineCallback::process(io::BlockBuffers& buffers, const io::BlockInfo& info) {
    const engine::BlockBuffers view { buffers.inputs, buffers.outputs, static_cast<std::size_t>(buffers.frames) };
    processor_->process_stream(view);
    if (info.status)
        info.status->late_media_frames.store(processor_->late_media_frames.load(std::memory_order_relaxed),
                                             std::memory_order_relaxed);
}

std::unique_ptr<io::AudioCallback> EngineCallbackSource::take(const io::StreamInfo& info) {
    auto processor = engine_.build_processor(info.sample_rate, info.buffer_size);
    if (after_build_)
        after_build_();
    return std::make_unique<EngineCallback>(std::move(processor));
}

} // namespace orvella::app
