/*
 * Drives AmpRig from outside and compares what it plays with references built here: the DC blocker
 * alone, a direct convolution, or a second rig set up differently. Parameters and files go in
 * first, prepare then sets the rate and block size, and play() sends one mono signal through both
 * channels in blocks. A loaded response plays only from the next prepare on, while parameters may
 * also change between blocks. The AmpRigFiles group tests load_file itself: slot names, how an
 * impulse response is folded and scaled, and what a failed load must leave in place.
 */
#include <orvella/dsp/amp_rig.hpp>
#include <orvella/dsp/cabinets.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;
using Json = nlohmann::json;

constexpr std::size_t k_block = 256;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return { text.begin(), text.end() };
}

/** A one-channel capture file, y = head * tanh(x), recorded at `rate`. */
std::vector<std::uint8_t> tiny_capture(float head, double rate = 48000.0) {
    const Json layer { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 1 },
                       { "kernel_size", 1 }, { "dilations", { 1 } }, { "activation", "Tanh" },
                       { "gated", false }, { "head_bias", false } };
    // The two leading ones carry the input to the tanh at unit gain, the zeros take out biases and
    // side paths, and head scales the result.
    const Json file { { "version", "0.5.0" },
                      { "architecture", "WaveNet" },
                      { "config", { { "layers", { layer } }, { "head", nullptr }, { "head_scale", 1.0 } } },
                      { "sample_rate", rate },
                      { "metadata", Json::object() },
                      { "weights", { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, head, 1.0f } } };
    return bytes_of(file.dump());
}

/** The seeded 16-channel WaveNet of the runtime's tests: a realistic
    capture whose output sits at a DC offset for silence. */
std::vector<std::uint8_t> seeded_capture() {
    // A data file that can't be opened does not fail here: it yields empty bytes, and the caller
    // has to check the parsed model.
    std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/nam_seeded_16.nam");
    std::stringstream s;
    s << in.rdbuf();
    return bytes_of(s.str());
}

LoadedFile capture_files(std::vector<std::vector<std::uint8_t>> files) {
    return LoadedFile { LoadedFile::ManyBytes { std::move(files) } };
}

LoadedFile audio(std::vector<std::vector<float>> channels, std::uint32_t rate) {
    return LoadedFile { LoadedFile::Audio { std::move(channels), rate } };
}

struct Output {
    std::vector<float> left, right;
};

/** Runs the same signal on both channels through `rig` in blocks. */
Output play(AmpRig& rig, const std::vector<float>& mono, std::size_t block = k_block) {
    // process() works in place, so both outputs start as copies of the input. The last block may
    // be short: 3000 samples in blocks of 256 end with one of 184.
    Output out { mono, mono };
    for (std::size_t at = 0; at < mono.size(); at += block) {
        const std::size_t n = std::min(block, mono.size() - at);
        rig.process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n));
    }
    return out;
}

/** The rig's own DC blocker over `x`, from rest. */
std::vector<float> dc_blocked(const std::vector<float>& x) {
    std::vector<float> y(x.size());
    float x1 = 0.0f, y1 = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A unit step comes out as 1, 0.995, 0.990 and so on, so a constant input fades away. The
        // factor does not depend on the rate: the cabinet test uses this same reference at 44100
        // and 96000 Hz.
        y[i] = x[i] - x1 + 0.995f * y1;
        x1 = x[i];
        y1 = y[i];
    }
    return y;
}

std::vector<float> meters(const AmpRig& rig) {
    // Filled with 7 so that an entry read_meters leaves untouched shows up instead of passing for
    // a level.
    std::vector<float> m(2, 7.0f);
    rig.read_meters(m);
    return m;
}

/** A clean rig: "Capture" without captures (the amp passes the signal),
    the given cabinet, nothing else in the way. */
void make_clean(AmpRig& rig, float cab) {
    rig.set_param(AmpRig::amp, 0.0f);
    // Values used in these tests: 0 to 8 are built-in cabinets, 9 is the direct signal and 10 the
    // loaded response.
    rig.set_param(AmpRig::cab, cab);
}

TEST(AmpRig, BeforePrepareNothingChanges) {
    AmpRig rig;
    EXPECT_EQ(rig.latency(), 0u);
    EXPECT_EQ(meters(rig), (std::vector<float> { -120.0f, -120.0f }));
    const auto x = noise(300, 0.5, 4);
    auto out = play(rig, x, 300);
    // Exact equality, because an unprepared rig must skip even its DC blocker. That filter alone
    // would change the second sample to x[1] - 0.005 * x[0].
    EXPECT_EQ(out.left, x);
    EXPECT_EQ(out.right, x);
    EXPECT_EQ(meters(rig), (std::vector<float> { -120.0f, -120.0f }));

    // A one-element slice takes the input level only.
    std::vector<float> one { 7.0f };
    rig.read_meters(one);
    EXPECT_EQ(one[0], -120.0f);
}

TEST(AmpRig, EmptyBlockReadsMinus200AndChangesNothing) {
    AmpRig rig;
    rig.prepare(48000, k_block);
    // The tone lifts the meter first, so the -200 read after the empty block can't be a left-over
    // start value, which is -120.
    play(rig, sine(440, 48000, 512, 0.5));
    EXPECT_GT(meters(rig)[1], -40.0f);
    std::vector<float> none;
    rig.process(none, none);
    EXPECT_EQ(meters(rig), (std::vector<float> { -200.0f, -200.0f }));
}

TEST(AmpRig, SetParamIgnoresIndicesPastTheListAndKeepsRawValues) {
    AmpRig rig;
    const std::vector<float> before(rig.params().begin(), rig.params().end());
    rig.set_param(51, 3.0f);
    rig.set_param(1000, 3.0f);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.params().begin()));
    rig.set_param(AmpRig::gain, 42.0f); // unclamped
    EXPECT_EQ(rig.params()[AmpRig::gain], 42.0f);
    // Slot starts are not evenly spaced: slots 0 to 3 go from 10 to 25 in steps of five, but slot
    // 4 begins at 31, not 30. Use pedal_param rather than multiplying.
    EXPECT_EQ(AmpRig::pedal_param(0), 10u);
    EXPECT_EQ(AmpRig::pedal_param(3), 25u);
    EXPECT_EQ(AmpRig::pedal_param(4), 31u);
    EXPECT_EQ(AmpRig::pedal_param(7), 46u);
}

TEST(AmpRig, GateSwitchesOnAboveMinus99Point5) {
    // A quiet tone (-80 dB) under every threshold tried.
    const auto x = sine(200, 48000, 9600, 1e-4);
    // A fresh rig for each threshold keeps gate and filter state from leaking between runs.
    const auto run = [&](float gate_db) {
        AmpRig rig;
        make_clean(rig, 9);
        rig.set_param(AmpRig::gate, gate_db);
        rig.prepare(48000, k_block);
        return play(rig, x).left;
    };
    const auto off = run(-100.0f);
    // Bit-identical output at exactly -99.5 dB pins the boundary: that value still means off.
    EXPECT_EQ(run(-99.5f), off);
    // At -99 dB the gate runs: closed after the silence of prepare, it
    // opens for the tone, which is above the threshold.
    const auto on = run(-99.0f);
    // Sample 100 is about 2 ms in, while the gate is still opening, so its gain must be below one
    // half.
    EXPECT_LT(std::fabs(on[100]), 0.5f * std::fabs(off[100]));
    const auto tail_peak = [](const std::vector<float>& y) {
        float p = 0.0f;
        // The last 2400 samples are 50 ms, ten whole cycles of the 200 Hz tone, so the peak is
        // sure to include full swings long after the gate has moved.
        for (std::size_t i = y.size() - 2400; i < y.size(); ++i)
            p = std::max(p, std::fabs(y[i]));
        return p;
    };
    EXPECT_NEAR(tail_peak(on), tail_peak(off), 1e-7);
    // Closed at -60 dB: the tone is 20 dB below it.
    EXPECT_LT(tail_peak(run(-60.0f)), 1e-3f * tail_peak(off));
}

TEST(AmpRig, DirectAndMissingResponsePassUncabineted) {
    const auto x = noise(3000, 0.5, 12);
    const auto expect = dc_blocked(x);
    // With no response loaded, 10 and the values past it must act like 9.
    for (const float cab : { 9.0f, 10.0f, 11.0f, 40.0f }) {
        SCOPED_TRACE(cab);
        AmpRig rig;
        make_clean(rig, cab);
        rig.prepare(48000, k_block);
        const auto out = play(rig, x);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(out.left[i], expect[i], 1e-6) << i;
        EXPECT_EQ(out.left, out.right);
        EXPECT_EQ(rig.latency(), 0u);
    }
    // A built-in cabinet does change the sound.
    AmpRig rig;
    make_clean(rig, 0);
    rig.prepare(48000, k_block);
    const auto cabinet = play(rig, x);
    // Adds the differences of two neighbouring samples, so that one chance match can't hide the
    // cabinet's effect.
    EXPECT_GT(std::fabs(cabinet.left[500] - expect[500]) + std::fabs(cabinet.left[501] - expect[501]), 1e-3);
}

TEST(AmpRig, BuiltInCabinetIsItsResponseAtTheRunningRate) {
    const auto x = noise(3000, 0.5, 41);
    const auto blocked = dc_blocked(x);
    for (const std::uint32_t rate : { 44100u, 96000u }) {
        for (const std::size_t cab : { 0u, 3u, 8u }) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, cabinet " << cab);
            const auto h = cabinet_at_rate(builtin_cabinet(cab), rate);
            AmpRig rig;
            make_clean(rig, static_cast<float>(cab));
            rig.prepare(rate, 100);
            const auto out = play(rig, x, 100);
            for (std::size_t n = 0; n < x.size(); ++n) {
                // Plain convolution as the reference: output n is the sum of h[k] * blocked[n -
                // k]. k stops at n because the input before the first sample counts as silence, so
                // output 2 uses h[0] to h[2]. Summing in double keeps the reference's own rounding
                // well below the tolerance.
                double expect = 0.0;
                for (std::size_t k = 0; k < h.size() && k <= n; ++k)
                    expect += double(h[k]) * blocked[n - k];
                ASSERT_NEAR(out.left[n], expect, 1e-5) << n;
            }
        }
    }
}

TEST(AmpRig, ToneStackShapesCaptures) {
    // "Capture" without a capture: only the DC blocker and the tone stack
    // are in the way, so a knob's effect is its section's gain.
    struct Case {
        std::size_t param;
        float value;
        double hz, expect_db, tolerance_db;
    };
    // The last two rows listen far away from the knob's band, where turning it must change next to
    // nothing.
    constexpr Case cases[] = {
        { AmpRig::bass, 10.0f, 40.0, 12.0, 0.6 },     { AmpRig::bass, 0.0f, 40.0, -12.0, 0.6 },
        { AmpRig::mid, 10.0f, 650.0, 12.0, 0.1 },     { AmpRig::mid, 0.0f, 650.0, -12.0, 0.1 },
        { AmpRig::treble, 10.0f, 12000.0, 12.0, 0.6 }, { AmpRig::presence, 0.0f, 20000.0, -9.0, 0.6 },
        { AmpRig::bass, 10.0f, 5000.0, 0.0, 0.1 },    { AmpRig::presence, 10.0f, 300.0, 0.0, 0.1 },
    };
    const auto level = [](std::size_t param, float value, double hz) {
        AmpRig rig;
        make_clean(rig, 9);
        rig.set_param(param, value);
        rig.prepare(48000, k_block);
        const auto y = play(rig, sine(hz, 48000, 24000, 0.25)).left;
        // Measures the second half of the tone, after 250 ms for the filters to settle. The sum is
        // not divided by the sample count; both levels compared below use the same count, so it
        // cancels in their difference.
        double power = 0.0;
        for (std::size_t i = 12000; i < y.size(); ++i)
            power += double(y[i]) * y[i];
        return 10.0 * std::log10(power);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << " at " << c.value << ", " << c.hz << " Hz");
        // The same tone with the knob at 5 is the reference, so the DC blocker's own loss, nearly
        // 3 dB at 40 Hz, drops out. A difference of 12 dB is about four times the amplitude.
        EXPECT_NEAR(level(c.param, c.value, c.hz) - level(c.param, 5.0f, c.hz), c.expect_db, c.tolerance_db);
    }
}

TEST(AmpRig, ResponseLoadedDelaysEveryOtherCabinetBy128) {
    const auto x = noise(4000, 0.5, 31);
    for (const float cab : { 0.0f, 4.0f, 8.0f, 9.0f }) {
        SCOPED_TRACE(cab);
        AmpRig plain, with_response;
        for (AmpRig* rig : { &plain, &with_response })
            make_clean(*rig, cab);
        ASSERT_TRUE(with_response.load_file("ir", audio({ noise(5000, 0.3, 2) }, 48000)).ok());
        plain.prepare(48000, k_block);
        with_response.prepare(48000, k_block);
        // The delay applies whichever cabinet is chosen, so changing the cabinet does not move the
        // signal in time.
        EXPECT_EQ(with_response.latency(), 128u);
        const auto a = play(plain, x);
        const auto b = play(with_response, x);
        for (std::size_t i = 0; i < 128; ++i)
            ASSERT_EQ(b.left[i], 0.0f) << i;
        // Exact equality: sample 128 of the delayed rig is sample 0 of the plain one, a pure shift
        // with no filtering added.
        for (std::size_t i = 128; i < x.size(); ++i)
            ASSERT_EQ(b.left[i], a.left[i - 128]) << i;
    }
}

TEST(AmpRig, ResponseChosenConvolvesWithTheLatencyItReports) {
    // A response of one click three samples in: the output is the
    // uncabineted signal 128 + 3 samples late.
    AmpRig rig;
    make_clean(rig, 10);
    std::vector<float> click(8, 0.0f);
    // Loading scales a response to unit energy. This click has energy 0.25 and is multiplied by 2,
    // so it becomes 1.0 and the expected output is not halved.
    click[3] = 0.5f;
    const auto loaded = rig.load_file("ir", audio({ click }, 48000));
    ASSERT_TRUE(loaded.ok());
    // Eight samples at 48 kHz last 0.17 ms, which the description shows as 0.
    EXPECT_EQ(*loaded, "0 ms");
    EXPECT_EQ(rig.latency(), 0u); // plays from the next prepare
    rig.prepare(48000, k_block);
    EXPECT_EQ(rig.latency(), 128u);
    const auto x = noise(2000, 0.5, 8);
    const auto expect = dc_blocked(x);
    const auto out = play(rig, x);
    for (std::size_t i = 131; i < x.size(); ++i)
        ASSERT_NEAR(out.left[i], expect[i - 131], 1e-5) << i;
}

TEST(AmpRig, TimeBasedPedalsRunAfterTheCabinetInStereo) {
    // A 50 ms pluck, then silence for the echoes and the tail.
    auto x = sine(330, 48000, 48000, 0.4);
    for (std::size_t i = 2400; i < x.size(); ++i)
        x[i] = 0.0f;
    const auto peak = [](const std::vector<float>& y, std::size_t from, std::size_t to) {
        float p = 0.0f;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(y[i]));
        return p;
    };
    struct Case {
        float kind;
        bool stereo; ///< the channels differ
        bool echo;   ///< still sounding 530 ms on (the delays' time at knob 5, the reverb's tail)
    };
    constexpr Case cases[] = {
        { 10, false, true }, { 20, false, true }, { 11, true, true }, // after the cabinet
        { 6, false, false }, { 8, false, false },  { 0, false, false }, // before the amp: folded to mono
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        AmpRig rig;
        make_clean(rig, 3);
        rig.set_param(AmpRig::pedal_param(5), c.kind);
        rig.prepare(48000, k_block);
        const auto out = play(rig, x);
        // Both channels get the same input, so a signal folded to mono must leave them
        // bit-identical, and a difference can only come from a stereo effect.
        EXPECT_EQ(out.left != out.right, c.stereo);
        const float dry = peak(out.left, 0, 2400);
        // A silent pluck would put the echo threshold at zero and make the checks below prove
        // nothing.
        ASSERT_GT(dry, 0.01f);
        // Sample 25440 comes 480 ms after the pluck has ended. The threshold of 1e-3 lies 60 dB
        // below the dry peak.
        EXPECT_EQ(peak(out.left, 25440, 28000) > 1e-3f * dry, c.echo);
        EXPECT_EQ(peak(out.right, 25440, 28000) > 1e-3f * dry, c.echo);
    }
}

TEST(AmpRig, AmpChangeMutesThenRampsIn) {
    for (const std::uint32_t rate : { 48000u, 44100u }) {
        SCOPED_TRACE(rate);
        const auto silence = std::vector<float>(1024, 0.0f);
        const auto tone = sine(220, rate, 8192, 0.3);
        // Switched from 2 to 3 after silence ...
        AmpRig switched;
        switched.set_param(AmpRig::cab, 9.0f);
        switched.prepare(rate, k_block);
        play(switched, silence);
        switched.set_param(AmpRig::amp, 3.0f);
        const auto a = play(switched, tone).left;
        // ... against one that played 3 all along.
        AmpRig steady;
        steady.set_param(AmpRig::cab, 9.0f);
        steady.set_param(AmpRig::amp, 3.0f);
        steady.prepare(rate, k_block);
        // Both rigs hear the same silence first, so they reach the tone after equal running time
        // and can be compared sample by sample.
        play(steady, silence);
        const auto b = play(steady, tone).left;

        // At 48 kHz the mute lasts 2400 samples and the fade 1440.
        const std::size_t mute = static_cast<std::size_t>(0.05 * rate);
        const std::size_t fade = static_cast<std::size_t>(0.03 * rate);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The gain leaves zero on the first sample of the fade. At 48 kHz, i = 2400 gives 1 -
            // 1440/1441, about 0.0007, and i = 3840 gives exactly 1. Keep the formula in this
            // form: the comparison below is exact, and an algebraically equal one may round
            // differently.
            float k = 1.0f;
            if (i < mute)
                k = 0.0f;
            else if (i <= mute + fade)
                k = 1.0f - static_cast<float>(fade - (i - mute)) / static_cast<float>(fade + 1);
            // The output matches the steady rig as soon as the fade begins, so the new amp has to
            // process the input during the mute as well; starting it afterwards would leave its
            // state behind.
            ASSERT_EQ(a[i], b[i] * k) << i;
        }
        // Makes sure the fade covers real signal, since zeros would match at any gain.
        EXPECT_NE(b[mute + 3], 0.0f);
    }
}

TEST(AmpRig, ChangeToAColdCaptureMutesThroughItsWarmUp) {
    AmpRig rig;
    rig.set_param(AmpRig::cab, 9.0f);
    rig.set_param(AmpRig::gain, 0.0f);
    ASSERT_TRUE(rig.load_file("amp", capture_files({ tiny_capture(0.5f), tiny_capture(0.9f) })).ok());
    rig.prepare(48000, k_block);
    play(rig, std::vector<float>(512, 0.0f));
    // The second capture has never run: the mute waits for its warm-up.
    rig.set_param(AmpRig::amp, 0.0f);
    // With captures loaded and amp at 0, gain picks the capture: 10 selects the second of the two,
    // as current() confirms below.
    rig.set_param(AmpRig::gain, 10.0f);
    const auto y = play(rig, sine(220, 48000, 12000, 0.3)).left;
    const auto& set = *rig.user_captures();
    ASSERT_EQ(set.current(), 1u);
    // 50 ms of mute is 2400 samples; the warm-up adds 5760, so the output stays at zero for 8160
    // samples, or 170 ms. The 12000-sample tone leaves enough to see the sound return.
    const std::size_t mute = 2400 + set.captures()[1].warm_up_length();
    EXPECT_EQ(set.captures()[1].warm_up_length(), 5760u);
    for (std::size_t i = 0; i < mute; ++i)
        ASSERT_EQ(y[i], 0.0f) << i;
    float after = 0.0f;
    for (std::size_t i = mute; i < mute + 100; ++i)
        after = std::max(after, std::fabs(y[i]));
    EXPECT_GT(after, 0.0f);
}

TEST(AmpRig, LatencySumsAmpPedalsAndResponse) {
    // A capture recorded at 48 kHz played at 44.1 kHz is resampled: 28
    // samples of latency each way round.
    AmpRig rig;
    rig.set_param(AmpRig::amp, 0.0f);
    ASSERT_TRUE(rig.load_file("pedal3", capture_files({ tiny_capture(1.0f) })).ok());
    // Slot 3 is off and "Empty": its capture still counts.
    rig.set_param(AmpRig::pedal_param(2), 0.0f);
    rig.set_param(AmpRig::pedal_param(2) + 1, 0.0f);
    rig.prepare(44100, k_block);
    EXPECT_EQ(rig.latency(), 28u);

    ASSERT_TRUE(rig.load_file("amp", capture_files({ tiny_capture(1.0f) })).ok());
    rig.prepare(44100, k_block);
    EXPECT_EQ(rig.latency(), 56u);
    rig.set_param(AmpRig::amp, 2.0f); // a simulated amp: no capture latency
    // The reported latency follows the parameter at once, without another prepare: 56 loses the
    // amp's 28 and leaves the pedal's.
    EXPECT_EQ(rig.latency(), 28u);

    ASSERT_TRUE(rig.load_file("ir", audio({ { 1.0f } }, 44100)).ok());
    rig.prepare(44100, k_block);
    // 156 is 28 for the pedal's capture plus 128 for the response, whether or not the chosen
    // cabinet uses that response.
    for (const float cab : { 0.0f, 9.0f, 10.0f }) {
        rig.set_param(AmpRig::cab, cab);
        EXPECT_EQ(rig.latency(), 156u) << cab;
    }
    rig.set_param(AmpRig::amp, 0.0f);
    // Back on the capture, the amp's share returns: 28 + 28 + 128 = 184.
    EXPECT_EQ(rig.latency(), 184u);
}

TEST(AmpRig, PrepareSettlesACaptureBeforeTheFirstBlock) {
    const auto file = seeded_capture();
    auto model = NamModel::from_json(std::string(file.begin(), file.end()));
    ASSERT_TRUE(model.ok());
    // Feeds silence to the bare model to learn its offset; the last of the 64 samples serves as
    // the yardstick for the rig's output.
    std::vector<float> cold(64, 0.0f);
    model->process(cold);
    const float offset = std::fabs(cold.back());
    ASSERT_GT(offset, 1e-3f); // silence comes out as an offset the DC blockers must settle

    AmpRig rig;
    rig.set_param(AmpRig::amp, 0.0f);
    rig.set_param(AmpRig::cab, 9.0f);
    rig.set_param(AmpRig::normalize, 0.0f);
    ASSERT_TRUE(rig.load_file("amp", capture_files({ seeded_capture() })).ok());
    rig.prepare(48000, k_block);
    const auto y = play(rig, std::vector<float>(k_block, 0.0f)).left;
    // The first block must already be quiet. At 0.995 per sample, an offset needs about 1380
    // samples to fall a thousandfold, far more than the 256 played here, so the settling has to
    // happen inside prepare.
    for (const float v : y)
        ASSERT_LT(std::fabs(v), 1e-3f * offset);
}

TEST(AmpRig, ResetClearsEveryTail) {
    AmpRig rig;
    make_clean(rig, 10);
    rig.set_param(AmpRig::bass, 9.0f);
    ASSERT_TRUE(rig.load_file("ir", audio({ noise(4000, 0.5, 6) }, 48000)).ok());
    rig.prepare(48000, k_block);
    play(rig, noise(2000, 0.8, 3));
    const auto silence = std::vector<float>(1024, 0.0f);
    // Cabinet 10 fills the tail of the loaded response. With that response present, cabinet 0 runs
    // 128 samples late, so its delayed signal has to be cleared as well.
    for (const float cab : { 10.0f, 0.0f }) {
        SCOPED_TRACE(cab);
        rig.set_param(AmpRig::cab, cab);
        play(rig, noise(2000, 0.8, 3));
        rig.reset();
        const auto y = play(rig, silence);
        // Exact zeros: even a tiny remainder in a filter, delay or convolution would fail.
        EXPECT_EQ(y.left, silence);
        EXPECT_EQ(y.right, silence);
    }
}

TEST(AmpRig, BlocksLongerThanPreparedAreTakenInPieces) {
    const auto x = noise(1000, 0.5, 17);
    AmpRig pieces, whole;
    for (AmpRig* rig : { &pieces, &whole }) {
        make_clean(*rig, 0);
        rig->prepare(48000, 64);
    }
    const auto a = play(pieces, x, 64);
    // One call with 1000 samples on a rig prepared for 64, which amounts to 15 full pieces and one
    // of 40.
    const auto b = play(whole, x, 1000);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    // Sample 900 lies far past the first 64, so this catches a rig that processes one piece and
    // passes the rest through untouched.
    EXPECT_NE(b.left[900], x[900]);
}

TEST(AmpRig, AudioThreadWorkNeverAllocates) {
    AmpRig rig;
    // The files are recorded at rates other than the rig's 48 kHz as well, so rate conversion is
    // part of the work being checked.
    ASSERT_TRUE(rig.load_file("amp", capture_files({ tiny_capture(0.5f, 44100.0), tiny_capture(0.8f) })).ok());
    ASSERT_TRUE(rig.load_file("pedal2", capture_files({ tiny_capture(0.7f) })).ok());
    ASSERT_TRUE(rig.load_file("ir", audio({ noise(3000, 0.4, 1) }, 96000)).ok());
    rig.prepare(48000, 128);
    auto left = noise(1000, 0.5, 1), right = noise(1000, 0.5, 2);
    // The counter is compared as a difference, so violations recorded earlier on this thread don't
    // count against this test.
    const auto before = rt::thread_allocation_violations();
    {
        // The scope closes before the EXPECT below, since the test macros may allocate themselves.
        rt::NoAllocScope real_time;
        // Starts and ends on the captures with simulated amps in between, so changes in both
        // directions run inside the scope.
        for (const float amp : { 0.0f, 2.0f, 8.0f, 0.0f }) {
            rig.set_param(AmpRig::amp, amp);
            rig.set_param(AmpRig::gain, amp);
            for (const float cab : { 0.0f, 10.0f, 9.0f }) {
                rig.set_param(AmpRig::cab, cab);
                // Passes 1000 samples to a rig prepared for 128, so cutting long blocks is covered
                // too. The buffers are reused, so each pass works on the output of the one before.
                rig.process(left, right);
            }
        }
        rig.reset();
        rig.process(std::span(left).first(7), std::span(right).first(7));
        (void)rig.latency();
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
}

TEST(AmpRigFiles, PedalSlotNumbers) {
    struct Case {
        const char* slot;
        int pedal; ///< 1..8, or 0 for an unknown slot
    };
    // After the exact prefix "pedal", one plus sign and leading zeros are accepted, but a minus, a
    // second plus or a trailing space is not. The longest number is 2^64 + 3: a 64-bit parse that
    // wrapped around would take it for slot 3.
    constexpr Case cases[] = {
        { "pedal3", 3 }, { "pedal+3", 3 }, { "pedal03", 3 }, { "pedal0003", 3 }, { "pedal1", 1 },
        { "pedal8", 8 }, { "pedal0", 0 },  { "pedal9", 0 },  { "pedal-1", 0 },  { "pedal", 0 },
        { "pedal+", 0 }, { "pedal3 ", 0 }, { "Pedal3", 0 },  { "pedal++3", 0 }, { "pedal18446744073709551619", 0 },
        { "amps", 0 },   { "IR", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        AmpRig rig;
        const auto result = rig.load_file(c.slot, capture_files({ tiny_capture(1.0f) }));
        if (c.pedal == 0) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().message, "unknown file slot " + std::string(c.slot));
            for (std::size_t s = 0; s < AmpRig::k_pedal_count; ++s)
                EXPECT_FALSE(rig.pedal(s).capture_set.has_value());
        } else {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(*result, "1 capture");
            // File slots count from 1 and pedal() from 0: "pedal3" must fill index 2 and leave the
            // other seven empty.
            for (std::size_t s = 0; s < AmpRig::k_pedal_count; ++s)
                EXPECT_EQ(rig.pedal(s).capture_set.has_value(), static_cast<int>(s) + 1 == c.pedal);
        }
    }
}

TEST(AmpRigFiles, ImpulseResponseIsFoldedCutAndNormalised) {
    AmpRig rig;
    // Three seconds of stereo at 44.1 kHz, the channels different.
    auto left = noise(132300, 0.5, 1);
    auto right = noise(132300, 0.5, 2);
    const auto loaded = rig.load_file("ir", audio({ left, right }, 44100));
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, "2000 ms");
    const auto& ir = *rig.impulse_response();
    EXPECT_EQ(ir.rate_hz, 44100u);
    ASSERT_EQ(ir.samples.size(), 88200u);
    double energy = 0.0, expect_energy = 0.0;
    // Sums the energy of the 88200 frames that are kept, not of the 132300 given. Scaling
    // therefore has to come after the cut; scaling by the whole three seconds would leave an
    // energy of about two thirds.
    for (std::size_t i = 0; i < 88200; ++i) {
        energy += double(ir.samples[i]) * ir.samples[i];
        const double mono = (double(left[i]) + right[i]) / 2;
        expect_energy += mono * mono;
    }
    EXPECT_NEAR(energy, 1.0, 1e-5);
    const double scale = std::sqrt(expect_energy);
    EXPECT_NEAR(ir.samples[10], (double(left[10]) + right[10]) / 2 / scale, 1e-6);

    // A shorter channel counts as silence past its end.
    ASSERT_TRUE(rig.load_file("ir", audio({ { 1.0f, 1.0f, 1.0f }, { 1.0f } }, 1000)).ok());
    // The divisor stays 2 past the end of the short channel: (1 + 1) / 2 = 1, then (1 + 0) / 2 =
    // 0.5 twice. The energy is 1 + 0.25 + 0.25 = 1.5, hence the square root below.
    const std::vector<float> folded { 1.0f, 0.5f, 0.5f };
    const double norm = std::sqrt(1.5);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(rig.impulse_response()->samples[i], folded[i] / norm, 1e-6);
}

TEST(AmpRigFiles, ResponseAtTheFloatLimitPlaysFinite) {
    // Channels that each fit a float but whose sum does not.
    AmpRig rig;
    std::vector<float> loud(480, 0.0f);
    // The two channels add up to 6e38, past the float limit of about 3.4e38, and the squares
    // needed for the energy are far larger still. Both steps need a wider type; done in float,
    // they would turn the response into infinities or zeros.
    loud[0] = 3e38f;
    loud[1] = -3e38f;
    ASSERT_TRUE(rig.load_file("ir", audio({ loud, loud }, 48000)).ok());
    for (const float x : rig.impulse_response()->samples)
        ASSERT_TRUE(std::isfinite(x));
    make_clean(rig, 10);
    rig.prepare(48000, k_block);
    const auto out = play(rig, noise(4000, 0.5, 3));
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
    // Silence is finite too, so this checks that the rig still plays something.
    EXPECT_GT(std::fabs(out.left[1000]), 1e-6);
}

TEST(AmpRigFiles, SilentResponseIsKeptUnnormalised) {
    AmpRig rig;
    const auto loaded = rig.load_file("ir", audio({ std::vector<float>(4800, 0.0f) }, 48000));
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, "100 ms");
    // Zero energy offers no scale to divide by: 0 / sqrt(0) would turn the whole response into
    // NaN, so the zeros must come through unchanged.
    EXPECT_EQ(rig.impulse_response()->samples, std::vector<float>(4800, 0.0f));
}

TEST(AmpRigFiles, FailuresKeepWhatWasLoaded) {
    AmpRig rig;
    ASSERT_TRUE(rig.load_file("ir", audio({ { 0.5f, 0.25f } }, 48000)).ok());
    ASSERT_TRUE(rig.load_file("amp", capture_files({ tiny_capture(0.5f), tiny_capture(0.7f) })).ok());
    ASSERT_TRUE(rig.load_file("pedal5", capture_files({ tiny_capture(0.5f) })).ok());
    rig.prepare(48000, k_block);
    // A copy, so a load that overwrites the rig's samples can't change the reference along with
    // them.
    const auto ir = rig.impulse_response()->samples;
    const auto latency = rig.latency();

    struct Case {
        const char* slot;
        LoadedFile file;
        // Left empty, it means the load must fail but its wording is not checked.
        std::string message;
    };
    // The reported frame counts within a channel: the infinity opening the second channel is at
    // frame 0. A rate of zero is refused as empty even though samples are present.
    Case cases[] = {
        { "ir", capture_files({ tiny_capture(1.0f) }), "not an impulse response" },
        { "ir", LoadedFile { LoadedFile::Bytes { tiny_capture(1.0f) } }, "not an impulse response" },
        { "ir", audio({}, 48000), "the impulse response is empty" },
        { "ir", audio({ {}, {} }, 48000), "the impulse response is empty" },
        { "ir", audio({ { 1.0f, 2.0f } }, 0), "the impulse response is empty" },
        // One such sample made every output sample of the rig NaN.
        { "ir", audio({ { 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f } }, 48000),
          "the impulse response holds a sample that is not a finite number (at frame 1)" },
        { "ir", audio({ { 0.5f }, { -std::numeric_limits<float>::infinity() } }, 48000),
          "the impulse response holds a sample that is not a finite number (at frame 0)" },
        { "amp", audio({ { 1.0f } }, 48000), "not NAM captures" },
        { "amp", capture_files({ tiny_capture(1.0f), bytes_of("{") }), "" },
        { "pedal5", LoadedFile { LoadedFile::Bytes { { 0xff, 0xfe } } }, "not a NAM model" },
        { "cab", audio({ { 1.0f } }, 48000), "unknown file slot cab" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const auto result = rig.load_file(c.slot, std::move(c.file));
        ASSERT_FALSE(result.ok());
        if (!c.message.empty()) {
            EXPECT_EQ(result.error().message, c.message);
        }
        EXPECT_EQ(rig.impulse_response()->samples, ir);
        ASSERT_TRUE(rig.user_captures().has_value());
        // One case offers a good capture followed by a broken one; the count of 2 shows that the
        // old set is replaced only once the whole new set has loaded.
        EXPECT_EQ(rig.user_captures()->captures().size(), 2u);
        EXPECT_TRUE(rig.pedal(4).capture_set.has_value());
        EXPECT_EQ(rig.latency(), latency);
    }
}

} // namespace
} // namespace orvella::dsp
