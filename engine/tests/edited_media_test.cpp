// The edited-media renderer: each repair kind reaches its routine, in list
// order, and the timing passes (moves, then cuts) follow every level pass.

#include "media/edited_media.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::engine {
namespace {

constexpr std::uint32_t rate = 48000;
using Region = AudioEdits::Region;

// Both channels get the same samples, which lets a test compare them with each other after an
// edit. At 200 Hz and 48000 frames a second one period is 240 frames.
AudioData sine_audio(std::uint64_t frames, double amplitude, double hz = 200.0) {
    std::vector<float> x(frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return AudioData::create({ x, x }, rate);
}

// Largest absolute sample in [from, to); an empty range gives 0. The caller keeps to within the
// vector, as nothing checks it here.
float peak_of(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

Region region(std::uint64_t start, std::uint64_t end) { return { start, end, std::nullopt, std::nullopt }; }

TEST(EditedMedia, NormalizeMeasuresTheAudioAsLeftByEarlierEntries) {
    const AudioData source = sine_audio(rate, 0.25);
    const AudioEdits::Entry entries[] = {
        { true, AudioEdits::Gain{ { region(0, rate) }, 6.0f } },
        { true, AudioEdits::Normalize{ { 0, rate }, { AudioEdits::Level::Kind::Peak, -3.0f } } },
    };
    // The source peaks at 0.25, about -12.04 dB. Gain brings it to -6.04 dB, so Normalize has to
    // add 3.04 dB. Had it measured the untouched source it would add 9.04 dB and the result would
    // peak near +3 dB.
    const AudioData out = render_edited_audio(source, entries);
    EXPECT_NEAR(20 * std::log10(peak_of(out.channels[0], 1000, 47000)), -3.0, 0.01);

    const AudioEdits::Entry silent[] = {
        { true, AudioEdits::Normalize{ { 0, rate }, { AudioEdits::Level::Kind::Peak, -3.0f } } },
    };
    // Silence has a peak of 0, from which no finite gain reaches -3 dB; the samples have to come
    // back unchanged rather than as NaN or infinity. This input is also mono.
    const AudioData quiet = AudioData::create({ std::vector<float>(1000, 0.0f) }, rate);
    EXPECT_EQ(render_edited_audio(quiet, silent).channels, quiet.channels);
}

TEST(EditedMedia, ClickAndClippingRepairsReachTheAudio) {
    AudioData source = sine_audio(rate, 0.25);
    std::vector<std::vector<float>> channels = source.channels;
    // The sine is about -0.217 at frame 10000 (41 2/3 periods in), so 0.9 stands out as a
    // single-sample click. The region 10000 to 10001 covers just that frame, its end being
    // exclusive.
    channels[0][10000] = 0.9f;
    channels[1][10000] = 0.9f;
    const AudioData clicked = AudioData::create(channels, rate);
    const AudioEdits::Entry entries[] = { { true, AudioEdits::Clicks{ { region(10000, 10001) } } } };
    const AudioData out = render_edited_audio(clicked, entries);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_NEAR(out.channels[c][10000], source.channels[c][10000], 1e-4);

    AudioData loud = sine_audio(rate, 1.5);
    std::vector<std::vector<float>> clipped = loud.channels;
    for (auto& ch : clipped)
        for (float& v : ch)
            v = std::clamp(v, -1.0f, 1.0f);
    const AudioEdits::Entry repair[] = { { true, AudioEdits::Clipping{ { region(0, rate) } } } };
    const AudioData fixed = render_edited_audio(AudioData::create(clipped, rate), repair);
    // The input was cut at 1.0, so a peak above 1.3 can only come from rebuilt samples. It also
    // shows that the result is not clamped to full scale on the way out.
    EXPECT_GT(peak_of(fixed.channels[0], 0, rate), 1.3f);
}

TEST(EditedMedia, SibilantsLoseTheirHighBandOnly) {
    // At 12000 Hz a period is four frames (0, 0.5, 0, -0.5), so sample peaks meet the true
    // amplitude and peak_of can be set against 0.5.
    const AudioData hiss = sine_audio(rate, 0.5, 12000.0);
    const AudioEdits::Entry entries[] = { { true, AudioEdits::Sibilants{ { region(10000, 30000) }, -12.0f } } };
    const AudioData out = render_edited_audio(hiss, entries);
    // Measured 2000 frames inside either end of the region, away from the transitions at its
    // edges. Frame 5000 below lies outside the region and must match exactly.
    EXPECT_NEAR(20 * std::log10(peak_of(out.channels[1], 12000, 28000) / 0.5), -12.0, 1.5);
    EXPECT_EQ(out.channels[0][5000], hiss.channels[0][5000]);
}

TEST(EditedMedia, TimingPassesFollowTheLevelPasses) {
    const AudioData source = sine_audio(rate, 0.25);
    struct Case {
        const char* name;
        std::vector<AudioEdits::Entry> entries;
        // Expected output length. Shorten to 0 removes its whole region, 48000 - 10000 = 38000,
        // while a move shifts sound about without changing the length.
        std::uint64_t frames;
    };
    const Case cases[] = {
        { "shorten", { { true, AudioEdits::Shorten{ { region(10000, 20000) }, 0 } } }, rate - 10000 },
        { "shorten off", { { false, AudioEdits::Shorten{ { region(10000, 20000) }, 0 } } }, rate },
        { "moves keep the length", { { true, AudioEdits::Moves{ { { 24000, 26400 } } } } }, rate },
        { "moves then cuts",
          { { true, AudioEdits::Moves{ { { 24000, 26400 } } } },
            { true, AudioEdits::Shorten{ { region(30000, 40000) }, 0 } } },
          rate - 10000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioData out = render_edited_audio(source, c.entries);
        EXPECT_EQ(out.frames, c.frames);
        // The channels went in equal, so a cut or move placed differently in one of them shows
        // here.
        EXPECT_EQ(out.channels[0], out.channels[1]);
    }
    // The moved hit sounds at its target.
    const AudioEdits::Entry moved[] = { { true, AudioEdits::Moves{ { { 24000, 26400 } } } } };
    const AudioData out = render_edited_audio(source, moved);
    // The first 1000 frames after the hit are compared for equality: the sound is carried 2400
    // frames later as it is, without resampling.
    for (std::uint64_t k = 0; k < 1000; ++k)
        ASSERT_EQ(out.channels[0][26400 + k], source.channels[0][24000 + k]) << k;
}

} // namespace
} // namespace orvella::engine
