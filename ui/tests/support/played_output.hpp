#pragma once
// The document's engine as the block callback of a dummy stream, keeping
// the first seconds it plays; the audio thread only copies into room made
// before the stream opens. The loads of the media it plays, and a document
// played through the dummy back-end with what it was heard to play and what
// its export writes.

#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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

/** A constant level per channel, so that every switch reads off one sample.  [ui] */
inline std::filesystem::path write_levels(const std::filesystem::path& file, float left, float right,
                                          std::size_t frames) {
    std::vector<std::vector<float>> data{ std::vector<float>(frames, left), std::vector<float>(frames, right) };
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), 48000)));
    return file;
}

/** The lowest and highest sample of each channel over a stretch played. */
struct Levels {
    float left_min = 1e9f, left_max = -1e9f, right_min = 1e9f, right_max = -1e9f;
};

inline void expect_levels(const Levels& l, float left, float right, std::string_view what) {
    EXPECT_NEAR(l.left_min, left, 1e-4f) << what;
    EXPECT_NEAR(l.left_max, left, 1e-4f) << what;
    EXPECT_NEAR(l.right_min, right, 1e-4f) << what;
    EXPECT_NEAR(l.right_max, right, 1e-4f) << what;
}

/** `document` played through the dummy back-end's stream at 48 kHz in
    periods of 256, kept in `out`; its engine must be the real one.  [ui] */
struct DummyPlayback {
    Rig& rig;
    Document& document;
    std::shared_ptr<PlayedOutput> out = std::make_shared<PlayedOutput>();
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};

    DummyPlayback(Rig& r, Document& d) : rig(r), document(d) {}
    ~DummyPlayback() { stream.reset(); }

    void play() {
        CapturingSource source(document, out);
        io::StreamConfig config;
        config.sample_rate = 48000;
        config.buffer_size = 256;
        auto opened = backend.open(config, source);
        ASSERT_TRUE(opened) << opened.error().message();
        stream = std::move(*opened);
        document.engine->send_transport(TransportCommand::Play);
    }
    std::size_t now() const { return out->written.load(std::memory_order_acquire); }
    /** Polls until `frames` more frames were played (20 s at most). */
    std::size_t wait(std::size_t frames) {
        const std::size_t until = now() + frames;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (now() < until && std::chrono::steady_clock::now() < limit) {
            document.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(now(), until) << "the dummy stream stopped playing";
        return now();
    }
    /** What `click` changes, read from 4 periods after it to 50 ms later.
        The reading starts once the click's frames are drawn and the document
        polled: on a loaded machine drawing them can outlast 4 periods. */
    Levels after(const std::function<void()>& click, std::size_t* clicked_at = nullptr) {
        if (clicked_at != nullptr)
            *clicked_at = now();
        click();
        document.poll();
        const std::size_t from = now();
        const std::size_t to = wait(2400 + 1024);
        return levels(from + 1024, to);
    }
    Levels levels(std::size_t from, std::size_t to) const {
        Levels l;
        for (std::size_t i = from; i < to; ++i) {
            l.left_min = std::min(l.left_min, out->left[i]);
            l.left_max = std::max(l.left_max, out->left[i]);
            l.right_min = std::min(l.right_min, out->right[i]);
            l.right_max = std::max(l.right_max, out->right[i]);
        }
        return l;
    }
    /** The mix exported as 32-bit float WAV to `file`, both channels one
        after the other; empty when the export failed.  [ui] */
    std::vector<float> export_mix(const std::filesystem::path& file) {
        ExportSettings s;
        s.format = media::ExportFormat::Wav32Float;
        s.mix = true;
        s.stems = false;
        s.tail = 0.0f;
        const auto started = start_export(document, s, file);
        EXPECT_TRUE(started) << (started ? "" : started.error());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (document.export_job && std::chrono::steady_clock::now() < limit) {
            rig.load_all();
            document.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        auto decoded = media::decode_file(file);
        EXPECT_TRUE(decoded);
        if (!decoded)
            return {};
        std::vector<float> samples = decoded->channels.at(0);
        samples.insert(samples.end(), decoded->channels.at(1).begin(), decoded->channels.at(1).end());
        return samples;
    }
};

} // namespace orvella::ui::test
