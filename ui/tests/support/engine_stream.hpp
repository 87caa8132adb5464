#pragma once
// A document's engine as the block callback of a stream (the dummy
// back-end's, in the tests that play).

#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/audio_callback.hpp"
#include "orvella/ui/document/document.hpp"

#include <memory>

namespace orvella::ui::test {

/** The document's engine as the block callback of a stream. */
class EngineCallback final : public io::AudioCallback {
public:
    explicit EngineCallback(std::unique_ptr<engine::EngineProcessor> processor) : processor_(std::move(processor)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        processor_->process_stream({ buffers.inputs, buffers.outputs, static_cast<std::size_t>(buffers.frames) });
    }

private:
    std::unique_ptr<engine::EngineProcessor> processor_;
};

class EngineSource final : public io::CallbackSource {
public:
    explicit EngineSource(Document& document) : document_(document) {}
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override {
        auto processor = document_.build_processor(info.sample_rate, info.buffer_size);
        document_.poll();
        return std::make_unique<EngineCallback>(std::move(processor));
    }

private:
    Document& document_;
};

} // namespace orvella::ui::test
