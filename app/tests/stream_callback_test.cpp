// The window stream's callback: the test tone in place of the engine, the
// level cells of the stream's channels, the hand-over of a new engine
// callback, and the whole of it running on the dummy back-end without heap
// use on the audio thread.

#include "orvella/app/stream_callback.hpp"
#include "audio/window_audio_host.hpp"

#include "orvella/io/dummy_backend.hpp"
#include "orvella/ui/document/document.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;

/** An engine stand-in that writes `value` on every output. */
class Constant final : public io::AudioCallback {
public:
    // Explicit, so a bare float never turns into a callback unnoticed.
    explicit Constant(float value) : value_(value) {}
    // Writes exactly `buffers.frames` samples per output and leaves the inputs alone, so whatever
    // a test reads on an output beyond `value` came from the callback wrapped around this one.
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        for (float* out : buffers.outputs)
            std::fill_n(out, buffers.frames, value_);
    }

private:
    float value_;
};

// The rate and the 128-frame period are fixed; only the channel counts vary, because they decide
// how many level cells a stream gets.
io::StreamInfo info_of(std::uint32_t inputs, std::uint32_t outputs) {
    io::StreamInfo info;
    info.sample_rate = 48000;
    info.buffer_size = 128;
    info.inputs = inputs;
    info.outputs = outputs;
    return info;
}

/** Planar buffers for one stream, run period by period. */
struct Periods {
    // The pointers are taken once the channel vectors have their full size and are not refreshed
    // later. The channels must therefore keep their length, and a copy of the struct would still
    // point into the original's samples.
    Periods(std::uint32_t inputs, std::uint32_t outputs, std::size_t frames)
        : in(inputs, std::vector<float>(frames, 0.0f)), out(outputs, std::vector<float>(frames, 0.0f)) {
        for (auto& c : in)
            in_ptrs.push_back(c.data());
        for (auto& c : out)
            out_ptrs.push_back(c.data());
    }
    void run(io::AudioCallback& callback, std::uint32_t rate = 48000) {
        // `frames()` needs at least one channel, so a stream without any is given zero frames here
        // instead of calling `front()` on an empty list.
        io::BlockBuffers buffers{ in_ptrs, out_ptrs, in.empty() && out.empty() ? 0 : frames() };
        io::BlockInfo info;
        info.sample_rate = rate;
        callback.process(buffers, info);
    }
    // The outputs decide the length and the inputs stand in when there are none; both sides are
    // built with the same number of frames.
    std::uint64_t frames() const { return out.empty() ? in.front().size() : out.front().size(); }

    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> in_ptrs;
    std::vector<float*> out_ptrs;
};

// Reads the peak and zeroes the cell in one atomic step, so a second reading covers only what was
// played since. A peak of 0.5 gives about -6.02 dB; a cell still at zero gives minus infinity,
// which fails any near-comparison.
float take_db(const engine::F32Cell& cell) { return 20.0f * std::log10(cell->exchange(0.0f)); }

TEST(StreamCallback, TheToneIsOneContinuousSineOnEveryOutputAndTheCellsMeasureIt) {
    auto tone = std::make_shared<std::atomic<bool>>(true);
    StreamLevels levels;
    StreamCallbackInputs inputs;
    inputs.engine_callback = [](const io::StreamInfo&) { return std::make_unique<Constant>(0.5f); };
    inputs.tone = tone;
    inputs.levels = &levels;
    auto callback = make_stream_callback(inputs, info_of(2, 3));
    ASSERT_EQ(levels.inputs.size(), 2u);
    ASSERT_EQ(levels.outputs.size(), 3u);

    Periods periods(2, 3, 128);
    // A negative level shows that the cell keeps the magnitude: -0.25 must be read back as 0.25.
    periods.in[1].assign(128, -0.25f);
    // `n` counts on across the periods, so the expected phase does too. At sample 128 the sine is
    // 1.173 cycles in and stands near 0.112; a tone that restarted with each period would give 0
    // there.
    std::uint64_t n = 0;
    for (int period = 0; period < 4; ++period) {
        periods.run(*callback);
        for (std::size_t i = 0; i < 128; ++i, ++n) {
            // 0.12589 is 10^(-18/20), the amplitude behind the -18 dB expected of the cells below.
            const double expected = 0.12589 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(n) / 48000.0);
            ASSERT_NEAR(periods.out[0][i], expected, 1e-4) << "sample " << n;
            for (std::size_t c = 1; c < 3; ++c)
                ASSERT_EQ(periods.out[c][i], periods.out[0][i]) << "output " << c << " sample " << n;
        }
    }
    // One period of 128 samples spans more than a full 440 Hz cycle of about 109 samples, so it is
    // certain to contain a crest. These readings also zero the output cells before the engine's
    // turn.
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(take_db(levels.outputs[c]), -18.0f, 0.05f) << "output " << c;
    // The inputs are measured although the tone has replaced the engine on the outputs.
    EXPECT_EQ(levels.inputs[0]->load(), 0.0f) << "a silent input";
    EXPECT_EQ(levels.inputs[1]->load(), 0.25f) << "the largest absolute sample";

    // Off: the engine plays again; the cells follow it.
    tone->store(false);
    // The callback shares the flag with the test, so the switch shows in the next period without
    // building a new callback.
    periods.run(*callback);
    EXPECT_EQ(periods.out[2][5], 0.5f);
    EXPECT_NEAR(take_db(levels.outputs[2]), 20.0f * std::log10(0.5f), 1e-4f);
}

TEST(StreamCallback, WithoutAPendingEngineTheEngineStillPlaysAndNoInputsMeasureNothing) {
    StreamLevels levels;
    levels.inputs.push_back(engine::make_cell(0.7f)); // an earlier stream's
    StreamCallbackInputs inputs;
    inputs.engine_callback = [](const io::StreamInfo&) { return std::make_unique<Constant>(0.25f); };
    inputs.tone = std::make_shared<std::atomic<bool>>(false);
    inputs.levels = &levels;
    // The pointer is set but the optional behind it is empty: the builder has a place to look for
    // rings and finds none.
    std::optional<CallbackRings> empty;
    inputs.pending = &empty;
    auto callback = make_stream_callback(inputs, info_of(0, 2));
    EXPECT_TRUE(levels.inputs.empty()) << "the new stream's cells replace the old";

    // Frame 63, checked below, is the last of this period, so the engine has to fill the block to
    // its end.
    Periods periods(0, 2, 64);
    periods.run(*callback);
    EXPECT_EQ(periods.out[0][0], 0.25f);
    EXPECT_EQ(periods.out[1][63], 0.25f);
    EXPECT_EQ(levels.outputs[1]->load(), 0.25f);
}

TEST(StreamCallback, ANewEngineCallbackTakesOverAndTheOldOneGoesBack) {
    // Two one-slot rings run in opposite directions. The test keeps `send` and `returned`, while
    // the callback gets `arriving` and `retired` through `pending`.
    auto [send, arriving] = engine::make_ring<EngineCallbackPtr>(1);
    auto [retired, returned] = engine::make_ring<EngineCallbackPtr>(1);
    std::optional<CallbackRings> pending = CallbackRings{ std::move(arriving), std::move(retired) };
    // Neither the tone nor the levels are set in this test, so the hand-over has to work without
    // them.
    StreamCallbackInputs inputs;
    inputs.pending = &pending;
    inputs.engine_callback = [](const io::StreamInfo&) { return std::make_unique<Constant>(0.1f); };
    auto callback = make_stream_callback(inputs, info_of(0, 1));
    EXPECT_FALSE(pending) << "the builder takes the prepared rings";

    Periods periods(0, 1, 32);
    periods.run(*callback);
    EXPECT_EQ(periods.out[0][0], 0.1f);
    // Nothing may come back before a replacement has been sent.
    EXPECT_FALSE(returned.pop());

    ASSERT_TRUE(send.push(std::make_unique<Constant>(0.2f)));
    periods.run(*callback);
    EXPECT_EQ(periods.out[0][0], 0.2f) << "the new callback plays this very period";
    // The pop may yield nothing or a null pointer, hence the double check before `**back` is used.
    auto back = returned.pop();
    ASSERT_TRUE(back && *back) << "the replaced callback is freed on this side";
    // Running the returned callback in buffers of its own shows that it is the first one, still
    // intact, and not the 0.2 one.
    Periods check(0, 1, 4);
    check.run(**back);
    EXPECT_EQ(check.out[0][0], 0.1f);
}

TEST(StreamCallback, TheDummyBackendPlaysTheToneWithoutHeapUseOnTheAudioThread) {
    io::DummyBackend backend;
    auto tone = std::make_shared<std::atomic<bool>>(true);
    StreamLevels levels;
    StreamCallbackInputs inputs;
    inputs.engine_callback = [](const io::StreamInfo&) { return std::make_unique<Constant>(0.0f); };
    inputs.tone = tone;
    inputs.levels = &levels;
    StreamCallbackSource source(inputs);
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 128;
    config.inputs = 0;
    config.outputs = 2;
    auto stream = backend.open(config, source);
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_TRUE(levels.inputs.empty());
    ASSERT_EQ(levels.outputs.size(), 2u);
    // Twenty periods of 128 frames at 48 kHz last about 53 ms; the 10 s limit leaves room for a
    // loaded machine, and the assertion after the loop turns a timeout into a failure.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((*stream)->status().cycles.load() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE((*stream)->status().cycles.load(), 20u);
    for (const engine::F32Cell& cell : levels.outputs)
        EXPECT_NEAR(take_db(cell), -18.0f, 0.05f);
    EXPECT_EQ((*stream)->status().alloc_violations.load(), 0u);
    EXPECT_FALSE((*stream)->status().panicked.load());
}

TEST(StreamCallback, TheWindowHostPlaysTheDocumentWithTheToneSwitchAndTheStreamsCells) {
    ui::AudioPrefs prefs;
    prefs.backend = "dummy";
    prefs.sample_rate = 48000;
    prefs.buffer_size = 128;
    prefs.inputs = 0;
    prefs.outputs = 2;
    WindowAudioHost host(std::make_unique<io::DummyBackend>(), prefs);
    auto document = ui::Document::untitled(ui::AppFolders{});
    // The stream exists only after this call, so the cells are looked up afterwards.
    host.replace_processor(document);
    ASSERT_TRUE(host.stream());
    EXPECT_TRUE(host.stream_levels().inputs.empty()) << "no inputs, no input cells";
    ASSERT_EQ(host.stream_levels().outputs.size(), 2u);

    host.set_test_tone(true);
    const engine::F32Cell right = host.stream_levels().outputs[1];
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    float peak = 0.0f;
    // 0.12 lies just under the tone's 0.12589, so silence keeps the loop going until the deadline.
    // Each exchange empties the cell, which is why the largest value is kept here.
    while (peak < 0.12f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        peak = std::max(peak, right->exchange(0.0f));
    }
    EXPECT_NEAR(20.0f * std::log10(peak), -18.0f, 0.05f);
}

} // namespace
} // namespace orvella::app
