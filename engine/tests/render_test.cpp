// The offline render: frame counts, blocks, the peak of both channels, fades,
// loudness known by arithmetic, the memory failure, and the processor builds
// a render relies on.

#include "orvella/engine/export/render.hpp"

#include "support/finished_render.hpp"
#include "support/project_fixture.hpp"

#include "orvella/engine_testing/loudest.hpp"
#include "orvella/engine_testing/scripted_plugin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>

namespace orvella::engine {
namespace {

using namespace testing;

// |H(e^jw)|^2 at `hz` of the biquad b0..b2 over 1, a1, a2.
double power_gain(const std::array<double, 5>& k, double hz, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::norm((k[0] + k[1] * z1 + k[2] * z2) / (1.0 + k[3] * z1 + k[4] * z2));
}

// The loudness of a steady sine on each channel, known by arithmetic: half the
// squared amplitude through the K-weighting's power gain at its frequency,
// the two filters designed from their analogue values at the rate.
std::optional<double> reference_loudness(double hz_left, double amp_left, double hz_right, double amp_right,
                                         std::uint32_t rate) {
    const double k1 = std::tan(std::numbers::pi * 1681.974450955533 / rate);
    const double q1 = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
    const double d1 = 1.0 + k1 / q1 + k1 * k1;
    const std::array<double, 5> shelf { (vh + vb * k1 / q1 + k1 * k1) / d1, 2.0 * (k1 * k1 - vh) / d1,
                                        (vh - vb * k1 / q1 + k1 * k1) / d1, 2.0 * (k1 * k1 - 1.0) / d1,
                                        (1.0 - k1 / q1 + k1 * k1) / d1 };
    const double k2 = std::tan(std::numbers::pi * 38.13547087602444 / rate);
    const double q2 = 0.5003270373238773;
    const double d2 = 1.0 + k2 / q2 + k2 * k2;
    const std::array<double, 5> high_pass { 1.0, -2.0, 1.0, 2.0 * (k2 * k2 - 1.0) / d2, (1.0 - k2 / q2 + k2 * k2) / d2 };
    const auto weighted = [&](double hz, double amp) {
        return 0.5 * amp * amp * power_gain(shelf, hz, rate) * power_gain(high_pass, hz, rate);
    };
    const double power = weighted(hz_left, amp_left) + weighted(hz_right, amp_right);
    if (!(power > 0.0))
        return std::nullopt;
    return -0.691 + 10.0 * std::log10(power);
}

std::vector<float> sine(double hz, double amplitude, std::uint32_t rate, std::size_t frames) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

TEST(LoudnessHistory, AgreesWithTheReferenceMeter) {
    struct Case {
        const char* what;
        double hz_left, amp_left, hz_right, amp_right;
        std::uint32_t rate;
        double seconds;
        std::optional<double> expected;  // set only where the value is known exactly
    };
    const Case cases[] = {
        { "full-scale 997 Hz", 997, 1.0, 997, 1.0, 48000, 3.0, 0.0 },
        { "quiet 100 Hz", 100, 0.05, 100, 0.05, 48000, 2.5, std::nullopt },
        { "left only 5 kHz", 5000, 0.5, 0, 0.0, 44100, 2.0, std::nullopt },
        { "two tones", 440, 0.3, 3000, 0.2, 96000, 1.7, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto frames = static_cast<std::size_t>(c.seconds * c.rate);
        const std::vector<float> left = sine(c.hz_left, c.amp_left, c.rate, frames);
        const std::vector<float> right = sine(c.hz_right, c.amp_right, c.rate, frames);
        LoudnessHistory history(c.rate);
        // Uneven slices: a block may span calls.
        for (std::size_t at = 0; at < frames; at += 1237) {
            const std::size_t n = std::min<std::size_t>(1237, frames - at);
            history.process({ left.data() + at, n }, { right.data() + at, n });
        }
        EXPECT_EQ(history.blocks.size(), frames / (c.rate / 10)) << "a partial block is never appended";
        // The same blocks, to the bit, as the two sections run sample by
        // sample over the whole signal at once.
        auto [shelf, high] = k_weighting(c.rate);
        KBiquad stages[2][2] = { { shelf, high }, { shelf, high } };
        double sum = 0.0;
        std::size_t block = 0;
        for (std::size_t i = 0; i < frames && block < history.blocks.size(); ++i) {
            const double l = stages[0][1].step(stages[0][0].step(static_cast<double>(left[i])));
            const double r = stages[1][1].step(stages[1][0].step(static_cast<double>(right[i])));
            sum += l * l + r * r;
            if ((i + 1) % (c.rate / 10) == 0) {
                EXPECT_EQ(history.blocks[block], sum / static_cast<double>(c.rate / 10)) << "block " << block;
                ++block;
                sum = 0.0;
            }
        }
        const auto ours = integrated_loudness(history.blocks);
        const auto theirs = reference_loudness(c.hz_left, c.amp_left, c.hz_right, c.amp_right, c.rate);
        ASSERT_TRUE(ours && theirs);
        EXPECT_NEAR(*ours, *theirs, 0.02);
        if (c.expected) {
            EXPECT_NEAR(*ours, *c.expected, 0.02);
        }
    }
    EXPECT_FALSE(integrated_loudness(std::vector<double>(100, 0.0))) << "silence";
    EXPECT_FALSE(integrated_loudness(std::vector<double>(3, 1.0))) << "under 400 ms";
}

// The render hands its channels' progress to a thread that measures behind
// it: the blocks must be those of one history fed the whole signal, however
// the frames arrive (a render's blocks, the thread's wake-up step and past
// it, a trickle, all at the end) and whether or not the thread has started.
TEST(LoudnessFollower, MeasuresWhatWasHandedOverToTheBitHoweverItArrives) {
    constexpr std::uint32_t rate = 48000;
    const std::uint64_t wake = FrameFollower::k_frames_per_wake;
    const std::size_t frames = 3 * wake + 11'111;
    std::vector<float> left = sine(440, 0.3, rate, frames);
    std::vector<float> right = sine(3000, 0.2, rate, frames);
    LoudnessHistory whole(rate);
    whole.process(left, right);
    ASSERT_EQ(whole.blocks.size(), frames / (rate / 10));

    struct Case {
        const char* what;
        std::size_t step;
    };
    const Case cases[] = {
        { "render blocks", 4096 }, { "a wake-up's step at a time", wake }, { "just past the step", wake + 1 },
        { "a trickle", 17 },       { "all at once", frames },      { "only at the end", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoudnessFollower follower(rate, left.data(), right.data(), frames);
        if (c.step > 0)
            for (std::size_t at = c.step; at < frames + c.step; at += c.step)
                follower.reached(std::min(at, frames));
        EXPECT_EQ(follower.finish(frames), whole.blocks);
    }

    // A render dropped before its end stops the thread without measuring on.
    {
        LoudnessFollower dropped(rate, left.data(), right.data(), frames);
        dropped.reached(wake + 100);
    }
    // A short render never starts the thread and measures on the caller's.
    LoudnessFollower short_one(rate, left.data(), right.data(), 24'000);
    short_one.reached(24'000);
    LoudnessHistory first(rate);
    first.process({ left.data(), 24'000 }, { right.data(), 24'000 });
    EXPECT_EQ(short_one.finish(24'000), first.blocks);
}

TEST(Render, FrameCountsAndBlocks) {
    struct Case {
        std::uint64_t start, end;
        double tail;
        std::uint64_t total;
    };
    // A tail that is not a whole number of frames is cut to the frame below.
    for (Case c : { Case { 0, 0, 0.0, 0 }, Case { 1000, 500, 0.0, 0 }, Case { 0, 0, 2.5, 120000 },
                    Case { 0, 48000, -1.0, 48000 }, Case { 0, 100, std::nan(""), 100 },
                    Case { 0, 1000, 0.00001, 1000 }, Case { 0, 0, 1.00001, 48000 },
                    Case { 500, 1500, 0.01001, 1480 } }) {
        SCOPED_TRACE(c.total);
        ProjectRig rig;
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { c.start, c.end, c.tail }, 0);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)->total(), c.total);
    }

    ProjectRig rig;
    auto empty = Render::create(rig.project, rig.pool, std::nullopt, {}, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE((*empty)->render(0)) << "done at once";
    RenderResult none = testing::finished(**empty);
    ASSERT_EQ(none.audio.channels.size(), 2u);
    EXPECT_TRUE(none.audio.channels[0].empty() && none.audio.channels[1].empty());
    EXPECT_FALSE(none.loudness);
    EXPECT_EQ(none.peak, 0.0f);

    auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, 10000, 0.0 }, 0);
    ASSERT_TRUE(r);
    std::vector<std::uint64_t> steps;
    std::uint64_t before = 0;
    while (!(*r)->render(4096)) {
        steps.push_back((*r)->done() - before);
        before = (*r)->done();
    }
    steps.push_back((*r)->done() - before);
    EXPECT_EQ(steps, (std::vector<std::uint64_t> { 4096, 4096, 1808 }));
    EXPECT_TRUE((*r)->render(4096)) << "after the end nothing happens";
}

// What follows a render (the command's file) is handed every frame once, in
// order, by the end of `finish`: a render long enough to start its thread
// and one too short to, sliced as the command and the window slice.
TEST(Render, AFollowerIsHandedEveryFrameOnceInOrderByTheEnd) {
    // Long enough for the thread to start and be woken a few times, and too
    // short to start it.
    const std::uint64_t wake = FrameFollower::k_frames_per_wake;
    for (const std::uint64_t frames : { 3 * wake + 1, wake / 6 }) {
        for (const std::uint64_t slice : { std::uint64_t{ 4096 }, std::uint64_t{ 65536 } }) {
            SCOPED_TRACE(::testing::Message() << frames << " frames in slices of " << slice);
            ProjectRig rig;
            const std::uint64_t on_left = rig.add_track("L");
            rig.add_clip(on_left, rig.add_source("/media/l.wav", frames, 0.25f), 0, frames);
            rig.track(on_left).pan = -0.5f;
            auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, frames, 0.0 }, 0);
            ASSERT_TRUE(r);
            std::vector<float> left, right;
            bool in_order = true;
            (*r)->follow("test", [&](const float* l, const float* rr, std::uint64_t from, std::uint64_t until) {
                in_order = in_order && from == left.size() && until > from;
                left.insert(left.end(), l + from, l + until);
                right.insert(right.end(), rr + from, rr + until);
            });
            while (!(*r)->render(slice)) {
            }
            const RenderResult out = testing::finished(**r);
            EXPECT_TRUE(in_order);
            ASSERT_EQ(out.audio.channels[0].size(), frames);
            EXPECT_TRUE(std::equal(left.begin(), left.end(), out.audio.channels[0].floats().span().begin(),
                                   out.audio.channels[0].floats().span().end()));
            EXPECT_TRUE(std::equal(right.begin(), right.end(), out.audio.channels[1].floats().span().begin(),
                                   out.audio.channels[1].floats().span().end()));
            EXPECT_GT(out.peak, 0.0f);
        }
    }
}

TEST(Render, PeakIsTheLouderOfBothChannels) {
    struct Case {
        float left, right;
    };
    for (const Case c : { Case { 0.2f, 0.45f }, Case { 0.45f, 0.2f } }) {
        SCOPED_TRACE(::testing::Message() << c.left << " / " << c.right);
        ProjectRig rig;
        const std::uint64_t on_left = rig.add_track("L");
        rig.add_clip(on_left, rig.add_source("/media/l.wav", 4000, c.left), 0, 4000);
        rig.track(on_left).pan = -1.0f;
        const std::uint64_t on_right = rig.add_track("R");
        rig.add_clip(on_right, rig.add_source("/media/r.wav", 4000, c.right), 0, 4000);
        rig.track(on_right).pan = 1.0f;
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, 4000, 0.0 }, 0);
        ASSERT_TRUE(r);
        while (!(*r)->render(4000)) {
        }
        const RenderResult out = testing::finished(**r);
        float peaks[2] = { 0.0f, 0.0f };
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (float v : out.audio.channels[ch])
                peaks[ch] = std::max(peaks[ch], std::fabs(v));
        ASSERT_GT(std::fabs(peaks[0] - peaks[1]), 0.2f) << "the channels carry different signals";
        EXPECT_EQ(out.peak, std::max(peaks[0], peaks[1]));
    }
}

// The loudest sample and a sample that is not finite count wherever they
// fall: first, inside a block, or among the last frames of a mix whose
// length is no multiple of anything.
TEST(Render, PeakAndSamplesNotFiniteAreFoundAnywhereInTheMix) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::uint64_t frames, at;
        float value;
        bool finite;
    };
    const Case cases[] = {
        { "the first frame", 4099, 0, 0.9f, true },
        { "inside a block", 4099, 2053, -0.9f, true },
        { "the last frame", 4099, 4098, 0.9f, true },
        { "the last frame of a short mix", 7, 6, -0.9f, true },
        { "an infinity last", 4099, 4098, inf, false },
        { "a NaN last", 8195, 8194, nan, false },
        { "a NaN first", 4099, 0, nan, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRig rig;
        const std::uint64_t track = rig.add_track("T");
        std::vector<float> samples(c.frames, 0.25f);
        samples[c.at] = c.value;
        rig.add_clip(track, rig.add_samples("/media/t.wav", std::move(samples)), 0, c.frames);
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, c.frames, 0.0 }, 0);
        ASSERT_TRUE(r);
        while (!(*r)->render(4096)) {
        }
        auto out = (*r)->finish();
        ASSERT_EQ(static_cast<bool>(out), c.finite) << (out ? "" : out.error().message);
        if (!c.finite)
            continue;
        float peak = 0.0f;
        for (const auto& channel : out->audio.channels)
            for (float v : channel)
                peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.5f);
        EXPECT_EQ(out->peak, peak);
    }
}

// The gain of a fade at x in [0, 1] (0 at the silent end), as the player's
// curves are written down; π/2 is taken in single precision.
float curve(FadeShape shape, float x) {
    switch (shape) {
    case FadeShape::EqualPower: return std::sin(x * 1.5707964f);
    case FadeShape::Linear: return x;
    case FadeShape::Fast: return 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x);
    case FadeShape::Slow: return x * x * x;
    case FadeShape::SCurve: return x * x * (3.0f - 2.0f * x);
    }
    return x;
}

TEST(Render, EachFadePlaysItsOwnShape) {
    struct Case {
        FadeShape in;
        std::optional<FadeShape> out;  // none: the fade-out takes the fade-in's shape
    };
    const Case cases[] = {
        { FadeShape::Linear, FadeShape::EqualPower },
        { FadeShape::EqualPower, FadeShape::Linear },
        { FadeShape::Slow, FadeShape::Fast },
        { FadeShape::SCurve, std::nullopt },
    };
    constexpr std::uint64_t k_start = 300, k_length = 6000, k_in = 1000, k_out = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enum_name(c.in)));
        ProjectRig rig;
        const std::uint64_t track = rig.add_track("T");
        Clip& clip = rig.add_clip(track, rig.add_source("/media/dc.wav", k_length, 0.5f), k_start, k_length);
        clip.fade_in = k_in;
        clip.fade_out = k_out;
        clip.fade_shape = c.in;
        clip.fade_out_shape = c.out;
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, k_start + k_length + 100, 0.0 }, 0);
        ASSERT_TRUE(r);
        while (!(*r)->render(4096)) {
        }
        const RenderResult out = testing::finished(**r);
        const std::vector<float>& left = out.audio.channels[0];
        // The middle of the clip plays unfaded: its level is the reference.
        const float level = left[k_start + k_length / 2];
        ASSERT_GT(level, 0.4f);
        std::size_t off = 0;
        for (std::uint64_t d = 0; d < k_length; ++d) {
            float gain = 1.0f;
            if (d < k_in)
                gain *= curve(c.in, static_cast<float>(d) / static_cast<float>(k_in));
            const std::uint64_t left_in_clip = k_length - d;  // counting this frame
            if (left_in_clip <= k_out)
                gain *= curve(c.out.value_or(c.in), static_cast<float>(left_in_clip) / static_cast<float>(k_out));
            if (std::fabs(left[k_start + d] - level * gain) > 1e-6f && ++off < 4)
                ADD_FAILURE() << "frame " << d << " of the clip: " << left[k_start + d] << ", not " << level * gain;
        }
        EXPECT_EQ(off, 0u);
        EXPECT_EQ(left[k_start - 1], 0.0f);
        EXPECT_EQ(left[k_start + k_length], 0.0f);
    }
}

TEST(Render, ARangeTooLongForMemoryFails) {
    ProjectRig rig;
    auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, UINT64_MAX, 0.0 }, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "not enough memory to render 18446744073709551615 frames");
}

// A tail rendered until silent (a consolidation's instruments ringing out)
// ends once what it renders has stayed under the floor for the hold, and
// keeps everything up to its last sample that is not zero: a gap shorter
// than the hold (a delay's next echo) is kept with what follows it, sound
// under the floor is kept but ends the tail, and the tail's limit holds.
// The end is the same however the render is sliced.
TEST(Render, ATailUntilSilentEndsWithTheLastSoundAndNeverBeforeTheRange) {
    constexpr std::uint64_t k_range = 4800;
    const auto hold = static_cast<std::uint64_t>(k_ring_out_hold_seconds * 48000);
    struct Piece {
        std::uint64_t frames;
        float value;
    };
    struct Case {
        const char* what;
        std::vector<Piece> clip;
        double limit_seconds;
        std::uint64_t frames;
    };
    const Case cases[] = {
        { "rings 3000 frames past the range", { { k_range + 3000, 0.25f } }, 5.0, k_range + 3000 },
        { "silent before the range ends", { { 500, 0.25f } }, 5.0, k_range },
        { "an echo after a gap shorter than the hold",
          { { k_range + 1000, 0.25f }, { hold - 10, 0.0f }, { 500, 0.1f } },
          5.0,
          k_range + 1000 + hold - 10 + 500 },
        { "a gap as long as the hold ends it",
          { { k_range + 1000, 0.25f }, { hold, 0.0f }, { 500, 0.1f } },
          5.0,
          k_range + 1000 },
        { "under the floor, never zero",
          { { k_range + 1000, 0.25f }, { 5 * 48000, k_ring_out_floor / 4 } },
          9.0,
          k_range + 1000 + hold },
        { "never silent: cut at the limit", { { k_range + 96000, 0.25f } }, 1.0, k_range + 48000 },
    };
    for (const Case& c : cases) {
        for (const std::uint64_t slice : { std::uint64_t{ 1000 }, std::uint64_t{ 65536 } }) {
            SCOPED_TRACE(::testing::Message() << c.what << ", in slices of " << slice);
            std::vector<float> samples;
            for (const Piece& piece : c.clip)
                samples.insert(samples.end(), piece.frames, piece.value);
            const std::uint64_t length = samples.size();
            ProjectRig rig;
            const std::uint64_t track = rig.add_track("Keys");
            rig.add_clip(track, rig.add_samples("/media/ring.wav", std::move(samples)), 0, length);
            auto r = Render::create(rig.project, rig.pool, std::nullopt,
                                    { 0, k_range, c.limit_seconds, true }, 0);
            ASSERT_TRUE(r);
            while (!(*r)->render(slice)) {
            }
            EXPECT_EQ((*r)->done(), (*r)->total()) << "told as done";
            const RenderResult out = testing::finished(**r);
            ASSERT_EQ(out.audio.channels[0].size(), c.frames);
            ASSERT_EQ(out.audio.channels[1].size(), c.frames);
            if (c.frames > k_range) {
                EXPECT_NE(out.audio.channels[0].floats().span().back(), 0.0f)
                    << "ends with its last sound";
            }
        }
    }
}

TEST(Render, ClipsAtTheRangeAndAlikeForAnyWorkerCount) {
    std::vector<std::vector<float>> first;
    for (std::size_t workers : { 0u, 7u, 0u }) {
        SCOPED_TRACE(workers);
        ProjectRig rig;
        const std::uint64_t source = rig.add_source("/media/dc.wav", 48000, 0.5f);
        for (int t = 0; t < 6; ++t) {
            const std::uint64_t id = rig.add_track("T" + std::to_string(t));
            rig.add_clip(id, source, 1000 + static_cast<std::uint64_t>(t) * 100, 20000);
            rig.track(id).pan = -0.5f + 0.2f * static_cast<float>(t);
        }
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 1000, 30000, 0.0 }, workers);
        ASSERT_TRUE(r);
        while (!(*r)->render(3000)) {
        }
        RenderResult out = testing::finished(**r);
        ASSERT_EQ(out.audio.channels[0].size(), 29000u);
        EXPECT_GT(std::fabs(out.audio.channels[0][0]), 0.1f) << "the range starts with the first clip";
        EXPECT_EQ(out.audio.channels[0][28999], 0.0f);
        EXPECT_GT(out.peak, 0.5f);
        if (first.empty())
            first = out.audio.channels;
        else
            EXPECT_EQ(out.audio.channels, first) << "bit-identical";
    }
}

// The mix of a fixed project (tracks with gain and pan, a bus fed by three
// of them, two sends) pinned by a checksum of its bits: the inner loops of
// the engine may get faster, what it renders may not change.
TEST(Render, PinnedBitsOfAFixedMix) {
    for (std::size_t workers : { 0u, 7u }) {
        SCOPED_TRACE(workers);
        ProjectRig rig;
        auto add_sine = [&](const std::string& path, double hz) {
            const std::uint64_t id = rig.project.alloc_id();
            rig.project.sources[id] = orvella::Source { FilePath(path), 1, 48000, 24000 };
            auto audio = std::make_shared<const AudioData>(
                AudioData::create({ sine(hz, 0.4, 48000, 24000) }, 48000));
            rig.pool.add(path);
            LoadResult loaded;
            loaded.key = path;
            loaded.rate = 48000;
            loaded.outcome = LoadedMedia { audio, audio, nullptr };
            rig.pool.channel()->send(std::move(loaded));
            (void)rig.pool.poll();
            return id;
        };
        const std::uint64_t bus = rig.add_track("Bus", TrackKind::Bus);
        rig.track(bus).gain_db = -3.5f;
        rig.track(bus).pan = 0.25f;
        std::vector<std::uint64_t> tracks;
        for (int t = 0; t < 9; ++t) {
            const std::uint64_t source = add_sine("/media/s" + std::to_string(t) + ".wav", 97.0 + 61.0 * t);
            const std::uint64_t id = rig.add_track("T" + std::to_string(t));
            rig.add_clip(id, source, static_cast<std::uint64_t>(t) * 700, 24000);
            rig.track(id).gain_db = -2.0f - static_cast<float>(t);
            rig.track(id).pan = -0.8f + 0.2f * static_cast<float>(t);
            tracks.push_back(id);
        }
        for (int t = 0; t < 3; ++t)
            ASSERT_EQ(rig.project.set_output(tracks[t], bus), RoutingError::Ok);
        for (int t = 5; t < 7; ++t) {
            ASSERT_EQ(rig.project.add_send(tracks[t], bus), RoutingError::Ok);
            rig.project.set_send_level(tracks[t], bus, -6.0f - static_cast<float>(t));
        }
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, 32000, 0.0 }, workers);
        ASSERT_TRUE(r);
        while (!(*r)->render(3000)) {
        }
        RenderResult out = testing::finished(**r);
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the sample bits
        for (const auto& channel : out.audio.channels)
            for (float v : channel) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                for (int b = 0; b < 4; ++b) {
                    hash ^= (bits >> (8 * b)) & 0xffu;
                    hash *= 1099511628211ull;
                }
            }
        ASSERT_EQ(out.audio.channels.size(), 2u);
        EXPECT_GT(out.peak, 0.3f);
        EXPECT_EQ(hash, 14502102296923846405ull);
    }
}

// A mix of many mono tracks against the sum written out here: every track's
// own signal through its gain and the constant-power pan law, summed. Clips
// start and end inside render blocks and inside the block of another, and
// the render must come out the same with and without workers.
TEST(Render, ManyTracksSumToTheReference) {
    constexpr int k_tracks = 24;
    constexpr std::uint64_t k_frames = 20000;
    std::vector<float> first_left;
    for (std::size_t workers : { 0u, 7u }) {
        SCOPED_TRACE(workers);
        ProjectRig rig;
        struct Played {
            std::vector<float> samples;
            std::uint64_t start;
            float gain_db, pan;
        };
        std::vector<Played> played;
        for (int t = 0; t < k_tracks; ++t) {
            const std::string path = "/media/m" + std::to_string(t) + ".wav";
            const std::uint64_t length = 6000 + static_cast<std::uint64_t>(t) * 500;
            std::vector<float> samples = sine(50.0 + 37.0 * t, 0.3, 48000, length);
            const std::uint64_t source = rig.project.alloc_id();
            rig.project.sources[source] = orvella::Source { FilePath(path), 1, 48000, length };
            auto audio = std::make_shared<const AudioData>(AudioData::create({ samples }, 48000));
            rig.pool.add(path);
            LoadResult loaded;
            loaded.key = path;
            loaded.rate = 48000;
            loaded.outcome = LoadedMedia { audio, audio, nullptr };
            rig.pool.channel()->send(std::move(loaded));
            (void)rig.pool.poll();
            const std::uint64_t id = rig.add_track("T" + std::to_string(t));
            const std::uint64_t start = static_cast<std::uint64_t>(t) * 433;
            rig.add_clip(id, source, start, length);
            const float gain_db = -1.0f - 0.5f * static_cast<float>(t);
            const float pan = -1.0f + 2.0f * static_cast<float>(t) / (k_tracks - 1);
            rig.track(id).gain_db = gain_db;
            rig.track(id).pan = pan;
            played.push_back({ std::move(samples), start, gain_db, pan });
        }
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, k_frames, 0.0 }, workers);
        ASSERT_TRUE(r);
        while (!(*r)->render(5000)) {
        }
        RenderResult out = testing::finished(**r);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        ASSERT_EQ(out.audio.channels[0].size(), k_frames);
        std::vector<double> left(k_frames, 0.0), right(k_frames, 0.0);
        for (const Played& p : played) {
            const double g = std::pow(10.0, p.gain_db / 20.0);
            const double theta = (p.pan + 1.0) * std::numbers::pi / 4.0;
            for (std::size_t i = 0; i < p.samples.size() && p.start + i < k_frames; ++i) {
                left[p.start + i] += p.samples[i] * std::cos(theta) * g * std::numbers::sqrt2;
                right[p.start + i] += p.samples[i] * std::sin(theta) * g * std::numbers::sqrt2;
            }
        }
        std::size_t off = 0;
        for (std::size_t i = 0; i < k_frames; ++i) {
            if (std::fabs(out.audio.channels[0][i] - left[i]) > 1e-5 || std::fabs(out.audio.channels[1][i] - right[i]) > 1e-5)
                ++off;
        }
        EXPECT_EQ(off, 0u) << "frames away from the reference; first frame " << out.audio.channels[0][0]
                           << " / " << left[0] << ", middle " << out.audio.channels[1][9000] << " / " << right[9000];
        EXPECT_GT(out.peak, 0.5f);
        if (first_left.empty())
            first_left = out.audio.channels[0];
        else
            EXPECT_EQ(out.audio.channels[0], first_left) << "bit-identical with workers";
    }
}

// A busy mix in miniature (eight tracks through the EQ, the compressor and
// the Plate, the limiter on the master), with a gain and a reverb's mix
// automated across block boundaries, a tempo change inside a block under a
// chorus synced to it, a latency dropped over more than one block, and an
// end inside a block, after a fixed tail or where the tail has rung out
// (found as a block is taken out, beside the next block's nodes): the mix
// comes out the same to the bit whatever the workers and however the render
// is sliced, and a follower is handed every frame once.
TEST(Render, TheSameBitsWhateverTheWorkersAndTheSlices) {
    constexpr std::uint64_t k_length = 21'500;
    const auto build = [](ProjectRig& rig) {
        rig.project.tempo = TempoMap({ { 0.0, 120.0 }, { 0.7, 90.0 } }, { { 0, 4, 4 } });
        for (int t = 0; t < 8; ++t) {
            std::vector<float> take(30'000);
            for (std::size_t i = 0; i < take.size(); ++i) {
                const double x = static_cast<double>(i);
                take[i] =
                    static_cast<float>((0.1 + 0.4 * std::fabs(std::sin(0.0004 * x * (t + 1)))) *
                                       std::sin(0.03 * x * (t + 2)));
            }
            const std::uint64_t id = rig.add_track("T" + std::to_string(t));
            rig.add_clip(id, rig.add_samples("/media/t" + std::to_string(t) + ".wav", take),
                         static_cast<std::uint64_t>(t) * 300, 30'000);
            rig.track(id).pan = -0.7f + 0.2f * static_cast<float>(t);
            rig.add_insert(id, "eq").params = { { "b2_used", 1 },
                                                { "b2_freq", 700 },
                                                { "b2_gain", -4 } };
            rig.add_insert(id, "compressor").params = { { "threshold", -24 }, { "ratio", 4 } };
            Insert& plate = rig.add_insert(id, "reverb");
            plate.params = { { "type", 3 }, { "predelay", 12 } };
            const std::uint64_t plate_id = plate.id;
            if (t == 0)
                rig.add_insert(id, "chorus").params = { { "sync", 1 } };
            if (t == 1)
                for (int k = 0; k < 2; ++k)
                    rig.add_insert(id, "pitch").params = { { "window", 100.0f }, { "mix", 0.0f } };
            if (t == 2) {
                AutomationLane gain{ .target = AutomationTarget::gain() };
                gain.points = { { 3'000, -20.0f }, { 13'000, 0.0f } };
                rig.track(id).automation = { gain };
            }
            if (t == 3) {
                AutomationLane mix{ .target = AutomationTarget::param_of(plate_id, "mix") };
                mix.points = { { 0, 10.0f }, { 8'000, 90.0f }, { 8'193, 20.0f, CurveShape::Step } };
                rig.track(id).automation = { mix };
            }
        }
        Insert limiter;
        limiter.id = rig.project.alloc_id();
        limiter.effect = "limiter";
        rig.project.master.inserts.push_back(limiter);
    };
    struct Way {
        const char* what;
        RenderRange range;
    };
    const Way ways[] = { { "a tail of 0.1 s", { 0, k_length, 0.1 } },
                         { "rung out until silent", { 0, k_length, 8.0, true } } };
    for (const Way& way : ways) {
        std::optional<RenderResult> first;
        for (const std::size_t workers : { 0u, 1u, 3u, 7u }) {
            for (const std::uint64_t slice :
                 { std::uint64_t{ 65'536 }, std::uint64_t{ 4096 }, std::uint64_t{ 1000 } }) {
                SCOPED_TRACE(::testing::Message()
                             << way.what << ", " << workers << " workers, slices of " << slice);
                ProjectRig rig;
                build(rig);
                auto r = Render::create(rig.project, rig.pool, std::nullopt, way.range, workers);
                ASSERT_TRUE(r);
                std::vector<float> followed;
                (*r)->follow("test", [&](const float* l, const float*, std::uint64_t from,
                                         std::uint64_t until) {
                    if (from == followed.size())
                        followed.insert(followed.end(), l + from, l + until);
                });
                while (!(*r)->render(slice)) {
                }
                EXPECT_EQ((*r)->done(), (*r)->total());
                RenderResult out = testing::finished(**r);
                const std::vector<float>& left = out.audio.channels[0];
                ASSERT_GT(left.size(), k_length);
                ASSERT_NE(left.size() % k_render_block, 0u) << "the render ends inside a block";
                ASSERT_LT(left.size(), k_length + 8 * 48000) << "fell silent before the limit";
                // The result ends with the last frame that is not silence;
                // the follower was handed the silence held after it too.
                ASSERT_GE(followed.size(), left.size());
                EXPECT_TRUE(std::all_of(followed.begin() + static_cast<std::ptrdiff_t>(left.size()),
                                        followed.end(), [](float x) { return x == 0.0f; }));
                followed.resize(left.size());
                EXPECT_EQ(followed, left) << "the follower was handed every frame once";
                if (!first) {
                    EXPECT_GT(out.peak, 0.1f);
                    first = std::move(out);
                    continue;
                }
                EXPECT_EQ(out.audio.channels, first->audio.channels) << "bit-identical";
                EXPECT_EQ(out.peak, first->peak);
                EXPECT_EQ(out.loudness, first->loudness);
            }
        }
    }
}

// A compressor on Bass (threshold -30 dB, ratio 8) keyed from Kick, whose
// clip is a click track of 20 ms bursts every half second over a quiet
// sustained bass, rendered offline. Keyed, the bass dips right after every
// click, while the click itself has stopped, also from inside a branch of a
// parallel container; listening to its own signal, the bass stays under the
// threshold and nothing dips.
TEST(Render, AKeyedCompressorDucksTheBassAfterEveryKickAndNotWhenOff) {
    constexpr std::size_t k_frames = 48000 * 2, k_beat = 24000, k_click = 960, k_first = 12000;
    std::vector<float> clicks(k_frames, 0.0f);
    for (std::size_t beat = k_first; beat < k_frames; beat += k_beat)
        for (std::size_t i = 0; i < k_click; ++i)
            clicks[beat + i] = 0.8f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0));
    // Whole periods of the 80 Hz bass (600 frames) in every window.
    const auto level_db = [](const std::vector<float>& x, std::size_t from, std::size_t frames) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + frames; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        return 10.0 * std::log10(sum / static_cast<double>(frames) + 1e-30);
    };
    struct Case {
        const char* what;
        bool keyed;
        bool in_branch;
    };
    const Case cases[] = {
        { "keyed from Kick", true, false },
        { "keyed from Kick, in a parallel branch", true, true },
        { "off (own signal)", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool keyed = c.keyed;
        ProjectRig rig;
        const std::uint64_t kick = rig.add_track("Kick");
        rig.add_clip(kick, rig.add_samples("/media/kick.wav", clicks), 0, k_frames);
        const std::uint64_t bass = rig.add_track("Bass");
        rig.add_clip(bass, rig.add_samples("/media/bass.wav", sine(80.0, 0.02, 48000, k_frames)), 0, k_frames);
        Insert comp;
        comp.id = rig.project.alloc_id();
        comp.effect = "compressor";
        comp.params = { { "threshold", -30.0f }, { "ratio", 8.0f } };
        if (keyed)
            comp.sidechain = kick;
        if (c.in_branch) {
            Insert parallel;
            parallel.id = rig.project.alloc_id();
            parallel.effect = "parallel";
            parallel.branches.push_back(Branch{ "Keyed", { comp } });
            rig.track(bass).inserts.push_back(parallel);
        } else {
            rig.track(bass).inserts.push_back(comp);
        }
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, k_frames, 0.0 }, 0);
        ASSERT_TRUE(r);
        while (!(*r)->render(k_frames)) {
        }
        const RenderResult out = testing::finished(**r);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        const std::vector<float>& left = out.audio.channels[0];
        ASSERT_EQ(left.size(), k_frames);
        for (std::size_t beat = k_first; beat + k_click + 2400 + 1200 <= k_frames; beat += k_beat) {
            SCOPED_TRACE(beat);
            const double before = level_db(left, beat - 4800, 4800);
            // 10 to 60 ms after the click ended: only the bass sounds.
            const double after = level_db(left, beat + k_click + 480, 2400);
            if (keyed)
                EXPECT_GT(before - after, 3.0) << "the bass ducked under the kick";
            else
                EXPECT_LT(std::fabs(before - after), 0.5) << "nothing ducked";
        }
    }
}

// A track behind inserts of latency (Kesto-Pitch dry, each 2788 frames at a
// 100 ms window) and a dry track beside it, each with a click at frame 2000
// over a tone that grows louder halfway: the render drops the latency in
// whole, even over several blocks and in slices of any size, so that both
// clicks land where the timeline has them and the audio keeps the range's
// length; and its peak and loudness are those of the frames it returns, as
// measuring its output again finds them.
TEST(Render, ALatencyIsDroppedWholeAndTheMeasuresAreOfTheFramesReturned) {
    constexpr std::uint64_t k_frames = 96000, k_click = 2000;
    std::vector<float> take(k_frames);
    for (std::size_t i = 0; i < k_frames; ++i)
        take[i] = static_cast<float>((i < k_frames / 2 ? 0.05 : 0.3) *
                                     std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 48000.0));
    take[k_click] = 0.9f;
    struct Case {
        const char* what;
        int inserts;
        std::uint64_t slice;
    };
    const Case cases[] = {
        { "no latency", 0, k_frames },
        { "2788 frames, inside one block", 1, k_frames },
        { "5576 frames, past one block", 2, k_frames },
        { "5576 frames, in slices of 1000", 2, 1000 },
        { "8364 frames, past two blocks, in slices of a block", 3, k_render_block },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRig rig;
        const std::uint64_t source = rig.add_samples("/media/take.wav", take);
        const std::uint64_t wet = rig.add_track("Wet");
        const std::uint64_t dry = rig.add_track("Dry");
        rig.add_clip(wet, source, 0, k_frames);
        rig.add_clip(dry, source, 0, k_frames);
        rig.track(wet).pan = -1.0f;
        rig.track(dry).pan = 1.0f;
        for (int i = 0; i < c.inserts; ++i) {
            Insert pitch;
            pitch.id = rig.project.alloc_id();
            pitch.effect = "pitch";
            pitch.params = { { "window", 100.0f }, { "mix", 0.0f } };
            rig.track(wet).inserts.push_back(pitch);
        }
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, k_frames, 0.0 }, 0);
        ASSERT_TRUE(r);
        while (!(*r)->render(c.slice)) {
        }
        const RenderResult out = testing::finished(**r);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        const std::vector<float>& left = out.audio.channels[0];
        const std::vector<float>& right = out.audio.channels[1];
        ASSERT_EQ(left.size(), k_frames) << "the latency is rendered past the end";
        ASSERT_EQ(right.size(), k_frames);
        EXPECT_EQ(loudest(left), k_click) << "the click through the inserts";
        EXPECT_EQ(loudest(right), k_click) << "the dry click, waiting for them";
        EXPECT_GT(std::fabs(left[k_click]), 0.5f);

        float peak = 0.0f;
        for (const std::vector<float>* channel : { &left, &right })
            for (const float v : *channel)
                peak = std::max(peak, std::fabs(v));
        EXPECT_EQ(out.peak, peak);
        LoudnessHistory again(48000);
        again.process(left, right);
        const std::optional<double> measured = integrated_loudness(again.blocks);
        ASSERT_TRUE(measured && out.loudness);
        EXPECT_EQ(*out.loudness, *measured);
    }
}

/** Makes the engines that renders build load scripted plug-ins, for as
    long as it lives. */
struct ScriptedRenders {
    ScriptedRenders() : before(default_plugin_loader()) { set_default_plugin_loader(loader); }
    ~ScriptedRenders() { set_default_plugin_loader(before); }
    ScriptedRenders(const ScriptedRenders&) = delete;
    ScriptedRenders& operator=(const ScriptedRenders&) = delete;
    std::shared_ptr<PluginLoader> before;
    std::shared_ptr<ScriptedLoader> loader = std::make_shared<ScriptedLoader>();
};

// A plug-in that asked to be restarted while the render warmed up was taken
// out of the graph and never came back: the update after the restart could
// not take the instance back while the old processor was still scheduled,
// and the render ran dry, saying nothing. It now renders as live playback
// plays it; one whose old processor never lets go is named instead. One
// that crashes while warming up is named and left out of the mix too.
TEST(Render, APlugInRestartedWhileWarmingUpRendersOrIsNamed) {
    const std::string key = "clap:org.example.half";
    struct Case {
        const char* what;
        std::vector<plugins::PluginRequest> requests;
        bool holds_on;
        float gain;  // what the render should come out at
        std::vector<std::string> left_out;
    };
    const Case cases[] = {
        { "no restart", {}, false, 0.5f, {} },
        { "a restart", { plugins::request::Restart {} }, false, 0.5f, {} },
        { "a restart and a latency notice", { plugins::request::Restart {}, plugins::request::LatencyChanged {} },
          false, 0.5f, {} },
        { "a restart whose old processor never lets go", { plugins::request::Restart {} }, true, 1.0f,
          { key + " (insert 77) on track \"Lead\"" } },
        { "a crash", { plugins::request::Crashed {} }, false, 1.0f, { key + " (insert 77) on track \"Lead\"" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRenders renders;
        const std::shared_ptr<PluginScript> script = renders.loader->add(key, "Half");
        script->gain = 0.5f;
        script->requests = c.requests;
        script->holds_on = c.holds_on;
        ProjectRig rig;
        const std::uint64_t track = rig.add_track("Lead");
        rig.add_clip(track, rig.add_source("/media/lead.wav", 20000, 0.4f), 0, 20000);
        Insert half;
        half.id = 77;
        half.effect = key;
        rig.track(track).inserts.push_back(half);

        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, 20000, 0.0 }, 0);
        ASSERT_TRUE(r);
        while (!(*r)->render(4096)) {
        }
        const RenderResult out = testing::finished(**r);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        // Against the same track without the plug-in.
        ProjectRig plain;
        const std::uint64_t reference = plain.add_track("Lead");
        plain.add_clip(reference, plain.add_source("/media/lead.wav", 20000, 0.4f), 0, 20000);
        auto p = Render::create(plain.project, plain.pool, std::nullopt, { 0, 20000, 0.0 }, 0);
        ASSERT_TRUE(p);
        while (!(*p)->render(20000)) {
        }
        const RenderResult bare = testing::finished(**p);
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i : { std::size_t { 0 }, std::size_t { 10000 }, std::size_t { 19999 } })
                EXPECT_FLOAT_EQ(out.audio.channels[ch][i], c.gain * bare.audio.channels[ch][i])
                    << "channel " << ch << " frame " << i;
        EXPECT_EQ(out.left_out, c.left_out);
    }
}

// A render starts every built-in processor from one state whatever else the
// project hosts. The warm-up that lets hosted plug-ins tell their latency
// and take their restarts ran the whole graph, so that the reverb's and the
// tape delay's modulation and the synth's free LFO stood elsewhere at the
// first frame once a plug-in was hosted anywhere: an insert that multiplies
// by one, on a track with no clips, changed the mix by up to -42 dB. And a
// render whose output lags cut its blocks where the slices ended less the
// lag, so that a latency on a track with no clips moved the same processors
// on by other steps, and the mix differed again with the slices' size.
TEST(Render, APlugInHostedBesideTheBuiltInsLeavesTheirMixAsItIs) {
    constexpr std::uint64_t k_frames = 24000;
    struct Song {
        const char* what;
        Insert insert;
        bool instrument;
    };
    const Song songs[] = {
        { "the reverb", Insert { .effect = "reverb", .params = { { "mix", 50.0f }, { "modulation", 100.0f } } },
          false },
        { "a tape delay", Insert { .effect = "delay", .params = { { "model", 1.0f }, { "wow", 100.0f } } }, false },
        { "a synth with a free LFO on its cutoff",
          Insert { .effect = "synth",
                   .params = { { "lfo1_retrig", 0.0f }, { "mod1_source", 1.0f }, { "mod1_target", 8.0f },
                               { "mod1_amount", 80.0f }, { "fx_chorus", 50.0f } } },
          true },
    };
    struct Hosted {
        const char* what;
        std::string key;
        std::vector<plugins::PluginRequest> requests;
        std::uint32_t latency;
    };
    const Hosted hosted[] = {
        { "a plug-in that multiplies by one", "clap:org.example.unity", {}, 0 },
        { "a plug-in that asks for a restart while the render warms up", "clap:org.example.restarting",
          { plugins::request::Restart {} }, 0 },
        { "a plug-in of 240 frames' latency that asks for a restart", "clap:org.example.late",
          { plugins::request::Restart {} }, 240 },
    };
    const auto render = [&](const Song& c, const Hosted* beside, std::uint64_t slice) {
        ScriptedRenders renders;
        for (const Hosted& h : hosted) {
            const std::shared_ptr<PluginScript> script = renders.loader->add(h.key, h.what);
            script->requests = h.requests;
            script->latency = h.latency;
        }
        ProjectRig rig;
        const std::uint64_t track = rig.add_track("Lead");
        if (c.instrument) {
            Clip clip;
            clip.id = rig.project.alloc_id();
            clip.length = k_frames;
            clip.notes = Shared<NoteList>(NoteList { Note { 0, k_frames / 2, 48, 100, 0, 100, false } });
            rig.track(track).clips.push_back(clip);
        } else {
            rig.add_clip(track, rig.add_samples("/media/lead.wav", sine(220.0, 0.5, 48000, k_frames)), 0, k_frames);
        }
        Insert builtin = c.insert;
        builtin.id = rig.project.alloc_id();
        rig.track(track).inserts.push_back(builtin);
        if (beside) {
            const std::uint64_t empty = rig.add_track("Empty");
            Insert plugin;
            plugin.id = rig.project.alloc_id();
            plugin.effect = beside->key;
            rig.track(empty).inserts.push_back(plugin);
        }
        auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, k_frames, 0.0 }, 0);
        EXPECT_TRUE(r);
        if (!r)
            return RenderResult {};
        while (!(*r)->render(slice)) {
        }
        RenderResult out = testing::finished(**r);
        EXPECT_TRUE(out.left_out.empty());
        return out;
    };
    for (const Song& c : songs) {
        SCOPED_TRACE(c.what);
        const RenderResult alone = render(c, nullptr, k_render_block);
        ASSERT_EQ(alone.audio.channels.size(), 2u);
        ASSERT_EQ(alone.audio.channels[0].size(), k_frames);
        ASSERT_GT(alone.peak, 0.01f) << "the project sounds";
        for (const Hosted& h : hosted) {
            // The interface's slices, the command's, and uneven ones.
            for (const std::uint64_t slice : { std::uint64_t { 65536 }, std::uint64_t { k_render_block },
                                               std::uint64_t { 1000 } }) {
                SCOPED_TRACE(::testing::Message() << h.what << ", in slices of " << slice);
                const RenderResult beside = render(c, &h, slice);
                ASSERT_EQ(beside.audio.channels.size(), 2u);
                for (std::size_t ch = 0; ch < 2; ++ch) {
                    const std::vector<float>& a = alone.audio.channels[ch];
                    const std::vector<float>& b = beside.audio.channels[ch];
                    ASSERT_EQ(a.size(), b.size());
                    const auto differs = std::mismatch(a.begin(), a.end(), b.begin(), [](float x, float y) {
                        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
                    });
                    EXPECT_EQ(differs.first, a.end())
                        << "channel " << ch << " differs from frame " << (differs.first - a.begin());
                }
            }
        }
    }
}

TEST(BuildProcessor, RateAndBlockChanges) {
    ProjectRig rig;
    const std::uint64_t source = rig.add_source("/media/dc.wav", 480, 0.5f);
    const std::uint64_t t = rig.add_track("T");
    rig.add_clip(t, source, 0, 480);
    rig.project.loop_range = SampleRange { 0, 48000 };
    Engine& e = rig.engine;
    auto add_hosted = [&] {
        EngineInsert plugin;
        plugin.effect = "clap:com.example.delay";
        plugin.insert_id = 7000 + rig.state(t).strip.inserts.size();
        plugin.node = e.graph.add_node("plug-in", NodeKind::Processing, 2, 2, nullptr);
        plugin.plugin.emplace();
        const NodeId node = plugin.node;
        rig.state(t).strip.inserts.push_back(std::move(plugin));
        return node;
    };

    auto p = e.build_processor(48000, 0);
    EXPECT_EQ(e.max_block, 1u) << "block 0 counts as 1";
    p.reset();
    rig.update();
    ASSERT_TRUE(rig.state(t).clips.has_value()) << "a first build at 48000 Hz keeps the caches";
    ASSERT_TRUE(e.sent_loop.has_value());
    NodeId hosted = add_hosted();

    p = e.build_processor(48000, 1);
    EXPECT_NE(e.graph.find(hosted), nullptr) << "same rate and block: nothing unloaded";
    EXPECT_EQ(rig.state(t).strip.inserts.size(), 1u);
    p.reset();

    p = e.build_processor(48000, 512);
    EXPECT_EQ(e.graph.find(hosted), nullptr) << "a block change unloads hosted plug-ins";
    EXPECT_TRUE(rig.state(t).strip.inserts.empty());
    EXPECT_TRUE(e.graph_dirty);
    EXPECT_TRUE(rig.state(t).clips.has_value()) << "and keeps the clip caches";
    EXPECT_TRUE(e.sent_loop.has_value()) << "and the loop";
    p.reset();

    hosted = add_hosted();
    p = e.build_processor(44100, 512);
    EXPECT_EQ(e.graph.find(hosted), nullptr);
    EXPECT_FALSE(rig.state(t).clips.has_value()) << "a rate change drops the caches";
    EXPECT_FALSE(e.sent_loop.has_value());
    CommandTap tap(e);
    rig.update();
    bool loop = false;
    while (auto c = tap.commands.pop())
        loop = loop || (c->kind == EngineCommand::Kind::SetLoop && c->loop == LoopRange { 0, 44100 });
    EXPECT_TRUE(loop) << "the loop again, in the new rate's frames";
    EXPECT_TRUE(rig.state(t).clips.has_value());
    p.reset();
}

} // namespace
} // namespace orvella::engine
