/*
 * Runs capture sets built from one-channel networks whose output can be worked out by hand, so
 * that selection, warm-up, fading, loudness and recovery can be checked by number. A set is
 * prepared for a rate and block length, a knob value picks a capture, and process then works in
 * place on the caller's buffer. After a pick the old capture stays audible until the new one has
 * warmed up, then the two are crossfaded.
 */
#include <orvella/dsp/capture_set.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using Json = nlohmann::json;

/** y = scale * head * tanh(u): one channel, one layer of kernel 1. */
NamRecord tiny(float head, Json metadata = Json::object(), std::optional<double> rate = std::nullopt,
               float scale = 1.0f) {
    NamRecord r;
    r.architecture = "WaveNet";
    r.config = { { "layers",
                   { { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 1 },
                       { "kernel_size", 1 }, { "dilations", { 1 } }, { "activation", "Tanh" },
                       { "gated", false }, { "head_bias", false } } } },
                 { "head", nullptr },
                 { "head_scale", 1.0 } };
    // In the order the network reads them: input weight, the layer's convolution weight and bias,
    // its condition weight, the weight and bias of its 1x1 output, then head and scale. The zeros
    // leave tanh(u) as all that reaches the head.
    r.weights = { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, head, scale };
    r.metadata = std::move(metadata);
    r.sample_rate = rate;
    return r;
}

// Without weights no model can be built, but the set still accepts the record. That lets a test
// look at the gain applied around the network on its own.
NamRecord unbuildable(Json metadata = Json::object()) {
    NamRecord r = tiny(1.0f, std::move(metadata));
    r.weights.clear();
    return r;
}

std::vector<float> sine(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 * double(i) / 48000.0));
    return x;
}

TEST(CaptureSet, KnobWalksThroughTheCaptures) {
    struct Case {
        std::size_t captures;
        float knob;
        std::size_t index;
    };
    // The indices equal knob / 10 * (captures - 1), rounded with halves going up, once the knob is
    // held to 0..10. Knob 5 over 8 captures gives 3.5, so 4; knob 2.5 over 3 gives 0.5, so 1.
    const Case cases[] = {
        { 8, 5.0f, 4 }, { 8, 10.0f, 7 }, { 8, 0.0f, 0 }, { 8, -3.0f, 0 }, { 8, 25.0f, 7 },
        { 8, 1.0f, 1 }, { 1, 10.0f, 0 }, { 3, 2.5f, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.captures << " " << c.knob);
        auto set = CaptureSet::from_records(std::vector<NamRecord>(c.captures, tiny(1.0f)));
        set.prepare(48000, 64);
        set.select(c.knob);
        // current() gives the chosen capture at once, before any block is processed. A prepared
        // set starts on capture 0, so choosing 0 starts no fade.
        EXPECT_EQ(set.current(), c.index);
        EXPECT_EQ(set.fading(), c.index != 0);
    }
}

TEST(CaptureSet, FilesLoadIntoASetOrdered) {
    const auto file = [](float gain) {
        Json j { { "version", "0.5.0" }, { "architecture", "WaveNet" }, { "config", tiny(1.0f).config },
                 { "metadata", { { "gain", gain } } }, { "weights", tiny(gain).weights } };
        const std::string text = j.dump();
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // The higher gain is handed over first, so finding 0.2 at index 0 shows that the set sorts by
    // the gain metadata.
    auto loaded = load_capture_set(LoadedFile { LoadedFile::ManyBytes { { file(0.8f), file(0.2f) } } });
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->second, "2 captures");
    ASSERT_EQ(loaded->first.captures().size(), 2u);
    EXPECT_EQ(loaded->first.captures()[0].record.metadata_number("gain"), 0.2f);
    EXPECT_EQ(loaded->first.captures()[0].model_rate, 48000u); // no rate in the file
    EXPECT_FALSE(load_capture_set(LoadedFile { LoadedFile::ManyBytes {} }).ok());
}

TEST(CaptureSet, RatesSetLatencyFadeAndWarmUp) {
    auto set = CaptureSet::from_records({ tiny(1.0f, {}, 48000.0), tiny(1.0f, {}, 44100.0), unbuildable() });
    set.prepare(44100, 256);
    EXPECT_EQ(set.captures()[0].prefill, 28u); // ceil((44100 / 48000 + 1) * 12) + 4
    EXPECT_EQ(set.captures()[1].prefill, 0u);
    // Preparing again recalculates for the new rate: the 48 kHz capture now needs no resampling,
    // hence no prefill.
    set.prepare(48000, 256);
    // 30 ms at 48 kHz is 1440 samples, plus one. The warm-up below is 0.12 s: 48000 * 0.12 = 5760.
    EXPECT_EQ(set.fade_length(), 1441u);
    EXPECT_EQ(set.captures()[0].prefill, 0u);
    EXPECT_EQ(set.captures()[2].warm_up_length(), 5760u);
    EXPECT_FALSE(set.captures()[2].model.has_value());
}

TEST(CaptureSet, AChangeWarmsUpMatchesPolarityAndCrossfades) {
    // The new capture is the old one inverted at half the level.
    std::vector<NamRecord> records { tiny(1.0f, { { "gain", 0.1 } }), tiny(-0.5f, { { "gain", 0.9 } }) };
    auto set = CaptureSet::from_records(records);
    // Never told to change, this set keeps playing capture 0 and supplies the old signal to
    // compare with.
    auto reference = CaptureSet::from_records(records);
    set.prepare(48000, 256);
    reference.prepare(48000, 256);
    const auto input = sine(256 * 40);
    std::vector<float> out(input), ref(input);
    set.select(10.0f);
    for (std::size_t i = 0; i < input.size(); i += 256) {
        set.process(std::span(out).subspan(i, 256), false);
        reference.process(std::span(ref).subspan(i, 256), false);
    }
    const std::size_t warm_end = 23 * 256; // 5760 samples, rounded up to whole blocks
    for (std::size_t i = 0; i < warm_end; ++i) ASSERT_EQ(out[i], ref[i]) << i;
    // The new capture's sign is flipped to match the old one. Unflipped, the middle of the fade
    // would come to 0.5 - 0.25 = 0.25 of the old level instead of 0.5 + 0.25 = 0.75.
    EXPECT_EQ(set.gains()[1], -1.0f);
    EXPECT_FALSE(set.fading());
    // Halfway through the 30 ms fade the level is halfway between.
    const std::size_t mid = warm_end + 720;
    EXPECT_NEAR(out[mid], 0.75f * ref[mid], 0.005f);
    for (std::size_t i = warm_end + 1441; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.5f * ref[i], 1e-5f) << i;
}

TEST(CaptureSet, LoudnessIsNormalisedTowardsMinus18) {
    struct Case {
        Json metadata;
        bool normalize;
        float factor;
    };
    // A loudness of -40 would need +22 dB to reach -18 but gets only 12, while -10 gets the full
    // -8 dB, a factor of about 0.4. Without loudness metadata the level is left alone.
    const Case cases[] = {
        { { { "loudness", -40.0 } }, true, std::pow(10.0f, 12.0f / 20.0f) },
        { { { "loudness", -10.0 } }, true, std::pow(10.0f, -8.0f / 20.0f) },
        { { { "loudness", -10.0 } }, false, 1.0f },
        { Json::object(), true, 1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metadata.dump());
        auto set = CaptureSet::from_records({ unbuildable(c.metadata) }); // passes the signal unchanged
        set.prepare(48000, 16);
        std::vector<float> x(16, 0.5f);
        set.process(x, c.normalize);
        EXPECT_FLOAT_EQ(x[0], 0.5f * c.factor);
    }
}

TEST(CaptureSet, ResetRestartsOnlyACaptureThatWentNonFinite) {
    // The NaN is the second network's output scale, so its output goes bad from the first sample
    // on.
    auto set = CaptureSet::from_records(
        { tiny(1.0f, { { "gain", 0.0 } }), tiny(1.0f, { { "gain", 1.0 } }, std::nullopt, std::numeric_limits<float>::quiet_NaN()) });
    set.prepare(48000, 64);
    set.select(10.0f);
    std::vector<float> x = sine(64);
    set.process(x, false);
    EXPECT_FALSE(set.captures()[0].unstable);
    EXPECT_TRUE(set.captures()[1].unstable);
    set.reset();
    EXPECT_FALSE(set.fading());
    // The healthy capture keeps its count of 64 samples run; the other starts again from zero.
    EXPECT_EQ(set.captures()[0].processed, 64u);
    EXPECT_EQ(set.captures()[1].processed, 0u);
    EXPECT_FALSE(set.captures()[1].unstable);
}

TEST(CaptureSet, BlocksBeyondThePreparedLengthAndTheAudioThread) {
    auto unprepared = CaptureSet::from_records({ tiny(1.0f) });
    std::vector<float> x(32, 0.5f);
    unprepared.process(x, true);
    EXPECT_EQ(x, std::vector<float>(32, 0.5f));

    // One rate below and one above the host's, so the allocation check covers resampling in both
    // directions.
    auto set = CaptureSet::from_records({ tiny(1.0f, {}, 44100.0), tiny(-1.0f, { { "gain", 2.0 } }, 96000.0) });
    set.prepare(48000, 128);
    set.warm_up(128);
    auto input = sine(4096);
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope real_time;
        for (std::size_t i = 0; i < input.size(); i += 256) {
            set.select(i < 1024 ? 0.0f : 10.0f);
            set.process(std::span(input).subspan(i, 256), true); // only the first 128 are processed
        }
        set.reset();
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
    const auto untouched = sine(4096);
    // Sample 200 lies past the prepared 128 in the first block, sample 100 within it.
    EXPECT_EQ(input[200], untouched[200]);
    EXPECT_NE(input[100], untouched[100]);
}

} // namespace
} // namespace orvella::dsp
