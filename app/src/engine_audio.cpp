#include "engine_audio.hpp"

namespace orvella::app {

void EngineCallback::process(io::BlockBuffers& buffers, const io::BlockInfo& info) {
    const engine::BlockBuffers view { buffers.inputs, buffers.outputs, static_cast<std::size_t>(buffers.frames) };
    processor_->process_stream(view);
    // What this processor added since it last told: a stream keeps its
    // count across the processors handed to it.
    const std::uint64_t late = processor_->late_media_frames.load(std::memory_order_relaxed);
    if (info.status && late > late_told_)
        info.status->late_media_frames.fetch_add(late - late_told_, std::memory_order_relaxed);
    late_told_ = late;
}

std::unique_ptr<io::AudioCallback> EngineCallbackSource::take(const io::StreamInfo& info) {
    auto processor = engine_.build_processor(info.sample_rate, info.buffer_size);
    if (after_build_)
        after_build_();
    return std::make_unique<EngineCallback>(std::move(processor));
}

} // namespace orvella::app
