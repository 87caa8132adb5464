#pragma once
// The document's engine as the block callback of a dummy stream, keeping
// the first seconds it plays; the audio thread only copies into room made
// before the stream opens. And the loads of the media it plays.

#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/ui/document/document.hpp"
#include "support/document_fixture.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace orvella::ui::test {

struct PlayedOutput {
    static constexpr std::size_t k_room = 48000 * 8;
    std::vector<float> left = std::vector<float>(k_room), right = std::vector<float>(k_room);
    std::atomic<std::size_t> written{ 0 };
};

class CapturingCallback final : public io::AudioCallback {
public:
    CapturingCallback(std::unique_ptr<engine::EngineProcessor> processor, std::shared_ptr<PlayedOutput> out)
        : processor_(std::move(processor)), out_(std::move(out)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        processor_->process_stream({ buffers.inputs, buffers.outputs, static_cast<std::size_t>(buffers.frames) });
        const std::size_t at = out_->written.load(std::memory_order_relaxed);
        const std::size_t n = std::min<std::size_t>(buffers.frames, PlayedOutput::k_room - at);
        std::copy_n(buffers.outputs[0], n, out_->left.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy_n(buffers.outputs[1], n, out_->right.begin() + static_cast<std::ptrdiff_t>(at));
        out_->written.store(at + n, std::memory_order_release);
    }

private:
    std::unique_ptr<engine::EngineProcessor> processor_;
    std::shared_ptr<PlayedOutput> out_;
};

class CapturingSource final : public io::CallbackSource {
public:
    CapturingSource(Document& document, std::shared_ptr<PlayedOutput> out) : document_(document), out_(std::move(out)) {}
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override {
        auto processor = document_.build_processor(info.sample_rate, info.buffer_size);
        document_.poll();
        return std::make_unique<CapturingCallback>(std::move(processor), out_);
    }

private:
    Document& document_;
    std::shared_ptr<PlayedOutput> out_;
};

/** Runs the rig's loads and polls `document` until none of its media loads.  [ui] */
inline void load_media(Rig& rig, Document& document) {
    document.poll();
    for (int i = 0; i < 200 && (document.media_pool->any_loading() || !rig.jobs->empty()); ++i) {
        rig.load_all();
        document.poll();
    }
}

} // namespace orvella::ui::test
