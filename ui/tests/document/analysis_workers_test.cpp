// The strip-silence search, the tempo mix and the clip analysis, and the
// one-shot channel their workers answer over.

#include "orvella/ui/document/analysis_workers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace orvella::ui {
namespace {

// An empty outer vector makes audio without channels, which the tests below use as an edge case.
engine::SharedAudio audio_of(std::vector<std::vector<float>> channels, std::uint32_t rate) {
    return std::make_shared<const engine::AudioData>(engine::AudioData::create(std::move(channels), rate));
}

/** `frames` frames of silence with 0.5 in the given [from, to) runs. */
std::vector<float> bursts(std::size_t frames, std::vector<std::pair<std::size_t, std::size_t>> runs) {
    // Runs are not clamped, so each `to` must be at most `frames`.
    std::vector<float> out(frames, 0.0f);
    for (const auto& [from, to] : runs)
        for (std::size_t i = from; i < to; ++i)
            out[i] = 0.5f;
    return out;
}

// Polls because try_take does not block. An empty result means the time ran out; when T is itself
// an optional, as for the tempo, the outer level says whether an answer came and the inner one
// whether it holds a value.
template <typename T>
std::optional<T> wait_for(OneShotReceiver<T>& receiver) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (auto value = receiver.try_take())
            return value;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

TEST(DetectSilences, RangesOnTheTimeline) {
    struct Case {
        const char* what;
        std::vector<float> left;
        std::vector<float> right;
        std::uint64_t first, end;
        double ratio;
        std::uint64_t min_silence, pad_before, pad_after;
        std::uint64_t start, stop;
        SoundRanges expected;
    };
    // Gaps and pads count file frames, expected ranges count timeline frames. Sound to 20 and
    // again from 24 leaves 4 silent frames, under the minimum of 5, so the runs join; from 25 they
    // split. With pads of 10, the runs 5-20 and 40-95 grow to 0-30 and 30-100 and merge. In the
    // last row file frames 120-160 lie 20-60 into the span; halved for the ratio and moved by 500
    // they become 510-530, and the burst before frame 100 is not seen.
    const std::vector<Case> cases = {
        { "below the threshold", std::vector<float>(100, 0.001f), {}, 0, 100, 1.0, 5, 0, 0, 1000, 1100, {} },
        { "all sound ends at the clip's end", std::vector<float>(100, 0.5f), {}, 0, 100, 1.0, 5, 0, 50, 1000, 1100,
          { { 1000, 1100 } } },
        { "a gap shorter than min_silence", bursts(100, { { 10, 20 }, { 24, 30 } }), {}, 0, 100, 1.0, 5, 0, 0, 0, 100,
          { { 10, 30 } } },
        { "a gap of min_silence splits", bursts(100, { { 10, 20 }, { 25, 30 } }), {}, 0, 100, 1.0, 5, 0, 0, 0, 100,
          { { 10, 20 }, { 25, 30 } } },
        { "min_silence 0 acts as 1", bursts(100, { { 10, 20 }, { 21, 30 } }), {}, 0, 100, 1.0, 0, 0, 0, 0, 100,
          { { 10, 20 }, { 21, 30 } } },
        { "pads that meet merge; edges stop them", bursts(100, { { 5, 20 }, { 40, 95 } }), {}, 0, 100, 1.0, 5, 10, 10,
          0, 100, { { 0, 100 } } },
        { "pads that do not meet", bursts(100, { { 30, 40 }, { 60, 70 } }), {}, 0, 100, 1.0, 5, 5, 5, 0, 100,
          { { 25, 45 }, { 55, 75 } } },
        { "either channel sounds", bursts(100, { { 10, 20 } }), bursts(100, { { 50, 60 } }), 0, 100, 1.0, 5, 0, 0, 0,
          100, { { 10, 20 }, { 50, 60 } } },
        { "the clip's span of the file, at twice the rate", bursts(200, { { 20, 40 }, { 120, 160 } }), {}, 100, 200,
          2.0, 5, 0, 0, 500, 550, { { 510, 530 } } },
    };
    for (const auto& c : cases) {
        std::vector<std::vector<float>> channels{ c.left };
        if (!c.right.empty())
            channels.push_back(c.right);
        SilenceJob job;
        job.audio = audio_of(std::move(channels), 48000);
        // An arbitrary id that must come back as the first half of the result pair.
        job.clip = 7;
        job.first = c.first;
        job.end = c.end;
        job.ratio = c.ratio;
        job.min_silence = c.min_silence;
        job.pad_before = c.pad_before;
        job.pad_after = c.pad_after;
        // -20 dB is an amplitude of 0.1, so bursts of 0.5 count as sound and 0.001 as silence.
        job.threshold = -20.0f;
        job.start = c.start;
        job.stop = c.stop;
        const auto out = detect_silences({ job });
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].first, 7u) << c.what;
        EXPECT_EQ(out[0].second, c.expected) << c.what;
    }
}

TEST(DetectSilences, ClipGainLowersTheThreshold) {
    // 0.004 is about -48 dBFS: under a -45 dB threshold, over it once the clip
    // plays 6 dB louder.
    const auto audio = audio_of({ std::vector<float>(48000, 0.004f) }, 96000);
    // The file runs at 96000 and the timeline at 48000, so each timeline frame covers two file
    // frames. Offset 12000 becomes file frame 24000, and the end, 24000 + 96000, is cut to the
    // file's 48000. The settings' 10 ms and 20 ms become 960 and 1920 file frames, and the
    // negative pad becomes 0. The stop stays at 1000 + 48000, not cut to the file.
    Clip clip{ .id = 3, .source = 1, .name = "c", .start = 1000, .offset = 12000, .length = 48000 };
    const StripSilenceSettings settings{ -45.0f, 10.0f, -5.0f, 20.0f };

    SilenceJob plain = make_silence_job(clip, audio, 96000, 48000, settings);
    EXPECT_EQ(plain.ratio, 2.0);
    EXPECT_EQ(plain.first, 24000u);
    EXPECT_EQ(plain.end, 48000u); // limited to the file
    EXPECT_EQ(plain.min_silence, 960u);
    EXPECT_EQ(plain.pad_before, 0u);
    EXPECT_EQ(plain.pad_after, 1920u);
    EXPECT_EQ(plain.threshold, -45.0f);
    EXPECT_EQ(plain.stop, 49000u);

    // The gain is taken off the threshold, -45 - 6 = -51, so the samples need no scaling.
    clip.gain_db = 6.0f;
    SilenceJob louder = make_silence_job(clip, audio, 96000, 48000, settings);
    EXPECT_EQ(louder.threshold, -51.0f);

    const auto out = detect_silences({ plain, louder });
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].second.empty());
    // The 24000 file frames that exist span 12000 on the timeline, hence 13000. The pad after does
    // not reach past the end of the file's audio, although the clip itself runs on to 49000.
    EXPECT_EQ(out[1].second, (SoundRanges{ { 1000, 13000 } }));
}

TEST(AnalysisWorkers, TempoMixSumsChannelsAndOppositesCancel) {
    std::vector<float> click(48000 * 8, 0.0f);
    // The length is a whole multiple of 24000, so the last click's 200 samples still fit in the
    // buffer.
    for (std::size_t i = 0; i < click.size(); i += 24000) // 120 bpm
        for (std::size_t k = 0; k < 200; ++k)
            click[i + k] = 0.8f * std::sin(0.3f * static_cast<float>(k));
    std::vector<float> negated = click;
    for (float& x : negated)
        x = -x;

    const auto cancelling = audio_of({ click, negated }, 48000);
    const auto mix = tempo_mix(*cancelling, 0, cancelling->frames);
    ASSERT_EQ(mix.size(), click.size());
    // Exact comparison holds because x + -x is exactly zero for finite floats.
    for (const float x : mix)
        ASSERT_EQ(x, 0.0f);
    // Silence still gets an answer, one that holds no tempo, so a waiting caller can tell "nothing
    // found" from "not finished".
    auto none = start_tempo_detection(cancelling, 0, cancelling->frames);
    const auto silent = wait_for(none);
    ASSERT_TRUE(silent.has_value());
    EXPECT_FALSE(silent->has_value());

    const auto doubled = audio_of({ click, click }, 48000);
    // The end frame is excluded, and channels are summed without averaging, so two equal channels
    // double each sample.
    EXPECT_EQ(tempo_mix(*doubled, 100, 103), (std::vector<float>{ 2 * click[100], 2 * click[101], 2 * click[102] }));
    auto found = start_tempo_detection(doubled, 0, doubled->frames);
    const auto tempo = wait_for(found);
    ASSERT_TRUE(tempo.has_value() && tempo->has_value());
    EXPECT_NEAR(**tempo, 120.0, 2.0);

    const auto no_channels = audio_of({}, 48000);
    const auto empty = tempo_mix(*no_channels, 0, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(AnalysisWorkers, ClipAnalysisPeakIgnoresNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The peak is the largest magnitude over both channels, here from -0.75. The NaN sits between
    // two numbers, so it must neither become the peak nor disturb the one found so far.
    auto receiver = start_clip_analysis(audio_of({ { 0.5f, nan, 0.25f }, { -0.75f, 0.0f, 0.1f } }, 48000));
    const auto analysis = wait_for(receiver);
    ASSERT_TRUE(analysis.has_value());
    EXPECT_EQ(analysis->peak, 0.75f);
    EXPECT_EQ(analyze_clip_file(*audio_of({ std::vector<float>(64, 0.0f) }, 48000)).peak, 0.0f);
    // Audio without channels has no samples to scan and must still give a zero peak and empty
    // lists.
    const ClipAnalysis empty = analyze_clip_file(*audio_of({}, 48000));
    EXPECT_EQ(empty.peak, 0.0f);
    EXPECT_TRUE(empty.clicks.empty());
    EXPECT_TRUE(empty.clipped.empty());
}

TEST(AnalysisWorkers, AClosedReceiverDropsTheAnswerAndAnswersComeOnce) {
    {
        auto [sender, receiver] = one_shot_channel<int>();
        { auto gone = std::move(receiver); }
        // The receiver died with the inner scope, and send reports that by returning false.
        EXPECT_FALSE(sender.send(5));
    }
    auto [sender, receiver] = one_shot_channel<int>();
    EXPECT_FALSE(receiver.try_take().has_value());
    EXPECT_TRUE(sender.send(5));
    EXPECT_EQ(receiver.try_take(), 5);
    EXPECT_FALSE(receiver.try_take().has_value());

    // Fields left unset keep their defaults, and the expected 0 to 100 relies on those mapping
    // file frames one to one onto the timeline.
    SilenceJob job;
    job.audio = audio_of({ std::vector<float>(100, 0.5f) }, 48000);
    job.clip = 1;
    job.end = 100;
    job.stop = 100;
    job.threshold = -20.0f;
    auto strip = start_strip_silence({ job });
    const auto ranges = wait_for(strip);
    ASSERT_TRUE(ranges.has_value());
    EXPECT_EQ(*ranges, (ClipSoundRanges{ { 1, { { 0, 100 } } } }));
}

} // namespace
} // namespace orvella::ui
