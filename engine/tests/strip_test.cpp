/*
 * Runs the nodes of a mixer strip (input, fader, send, print) and the monitor one block at a time
 * and checks the samples and meter cells they leave. Parameters are stored into shared cells
 * before a run, NodeDriver supplies input, output buffers and transport, and results are read
 * after it. Nodes keep gains, meter state and crossfades between runs, so the order of runs within
 * a test is part of what it checks. The meter and ramp tests compare the fast paths with a plain
 * reference, within a small tolerance for the mean square and bit for bit for ramps.
 */
#include "orvella/engine/nodes/strip.hpp"

#include "support/node_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvella::engine {
namespace {

using namespace testing;

// Fills whole buffers, however many frames are run afterwards. With a single input the right value
// is dropped, so mono cases can use the same call.
void fill(NodeDriver& d, float left, float right) {
    std::fill(d.in[0].begin(), d.in[0].end(), left);
    if (d.in.size() > 1)
        std::fill(d.in[1].begin(), d.in[1].end(), right);
}

// A strip's cells share one allocation: each must still be a value of its
// own, and one the interface keeps must outlive the strip it came from.
TEST(StripCells, EachCellIsItsOwnAndOutlivesItsStrip) {
    F32Cell kept_level;
    F32Cell kept_gain;
    {
        StripCells strip;
        StripInputCells input;
        // Copying a cell copies the handle and not the number: values stored through this array
        // are seen through the strip's own members, which is how kept_gain can read 8 further
        // down.
        const std::array<F32Cell, 9> floats { strip.gain_db, strip.pan, strip.mute_automation, strip.levels[0],
                                              strip.levels[1], strip.levels[2], strip.levels[3], input.input_gain,
                                              input.console_model };
        // All the stores come before the first load, so a cell that overlapped another would have
        // been overwritten by the time it is read. The values 1 to 9 are distinct, the switches
        // alternate, and the 64-bit value has a different number in each byte.
        for (std::size_t k = 0; k < floats.size(); ++k)
            store(floats[k], static_cast<float>(k + 1));
        store(input.console_amount, 20.0f);
        const std::array<BoolCell, 5> switches { strip.mute, strip.soloed, strip.main_off, input.console_first,
                                                 input.console_second };
        for (std::size_t k = 0; k < switches.size(); ++k)
            store(switches[k], k % 2 == 0);
        store(input.console_value, std::uint64_t { 0x0102030405060708 });

        for (std::size_t k = 0; k < floats.size(); ++k)
            EXPECT_EQ(load(floats[k]), static_cast<float>(k + 1)) << "float cell " << k;
        EXPECT_EQ(load(input.console_amount), 20.0f);
        for (std::size_t k = 0; k < switches.size(); ++k)
            EXPECT_EQ(load(switches[k]), k % 2 == 0) << "switch " << k;
        EXPECT_EQ(load(input.console_value), std::uint64_t { 0x0102030405060708 });
        kept_level = strip.levels[2];
        kept_gain = input.input_gain;
    }
    // Both strips are gone here. levels[2] held 6, so a peak of 9 raises it, and input_gain was
    // the eighth float stored.
    raise_peak(kept_level, 9.0f);
    EXPECT_EQ(load(kept_level), 9.0f);
    EXPECT_EQ(load(kept_gain), 8.0f);
}

TEST(Fader, PanLaw) {
    struct Case {
        float pan;
        std::size_t inputs;
        float left, right;
    };
    // The law keeps the power constant and gives unity at the centre: the angle is (pan + 1) ×
    // π/4, left is √2 cos and right is √2 sin. A pan of 0.5 gives 3π/8, hence 0.5411961 and
    // 1.3065630. A pan of 5 is clamped to 1, and one input is spread over both sides by the same
    // gains.
    const float s2 = std::sqrt(2.0f);
    const Case cases[] = {
        { 0.0f, 2, 1.0f, 1.0f },  { 1.0f, 2, 0.0f, s2 },  { -1.0f, 2, s2, 0.0f },
        { 5.0f, 2, 0.0f, s2 },    { 0.0f, 1, 1.0f, 1.0f }, { 0.5f, 1, 0.5411961f, 1.3065630f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        FaderNode fader(make_cell<std::uint32_t>(0), false);
        fader.prepare(48000, 256);
        store(fader.cells.pan, c.pan);
        NodeDriver d(c.inputs, 2);
        fill(d, 1.0f, 1.0f);
        EXPECT_EQ(d.run(fader, 64), 0u);
        EXPECT_NEAR(d.out[0][10], c.left, 1e-6);
        EXPECT_NEAR(d.out[1][10], c.right, 1e-6);
    }
}

TEST(Fader, GainChangesRampOverOneBlock) {
    FaderNode fader(make_cell<std::uint32_t>(0), false);
    fader.prepare(48000, 256);
    NodeDriver d(2, 2);
    fill(d, 1.0f, 1.0f);
    d.run(fader, 100);
    EXPECT_EQ(d.out[0][0], 1.0f) << "the first block starts at its target";
    store(fader.cells.gain_db, -6.0f);
    d.run(fader, 100);
    // About 0.5012. Sample i of a 100-frame ramp lies i/100 of the way, so sample 0 still has the
    // old gain, sample 50 is near 0.7506, and the target itself is first met on sample 0 of the
    // next block.
    const float target = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    EXPECT_EQ(d.out[0][0], 1.0f);
    EXPECT_NEAR(d.out[0][50], 1.0f + 0.5f * (target - 1.0f), 1e-6);
    d.run(fader, 100);
    EXPECT_NEAR(d.out[0][0], target, 1e-6);
}

TEST(Fader, MuteAndSolo) {
    auto solo_count = make_cell<std::uint32_t>(0);
    FaderNode track(solo_count, false);
    FaderNode master(solo_count, true);
    NodeDriver d(2, 2);
    fill(d, 1.0f, 1.0f);
    // Both faders need a block at unity first. A fader's first block starts at its target, so
    // without this one the solo below would cut the track at once and there would be no ramp to
    // measure.
    d.run(track, 64);
    d.run(master, 64);
    store(solo_count, 1u);  // another strip is soloed
    d.run(track, 64);
    EXPECT_EQ(d.out[0][0], 1.0f);
    // The ramp from 1 to 0 over 64 frames has covered 63/64 of its way at the last sample, which
    // leaves 1/64. True zero comes with the following block.
    EXPECT_NEAR(d.out[0][63], 1.0f / 64.0f, 1e-6) << "ramps to silence within one block";
    d.run(track, 64);
    EXPECT_EQ(d.out[0][0], 0.0f);
    d.run(master, 64);
    EXPECT_EQ(d.out[0][63], 1.0f) << "the master is solo-exempt";
    store(track.cells.soloed, true);
    // The first of these two blocks ramps back up from silence, and the second is steady at unity.
    d.run(track, 64);
    d.run(track, 64);
    EXPECT_EQ(d.out[0][0], 1.0f) << "a soloed strip plays";
    // Either source alone is enough to mute: the switch, or automation that has reached 0.5. These
    // faders are solo-exempt, which does not spare them from a mute.
    for (auto [mute, automation] : { std::pair { true, 0.0f }, std::pair { false, 0.5f } }) {
        FaderNode f(make_cell<std::uint32_t>(0), true);
        store(f.cells.mute, mute);
        store(f.cells.mute_automation, automation);
        d.run(f, 64);
        EXPECT_EQ(d.out[1][10], 0.0f);
    }
}

TEST(Fader, MetersKeepTheirPeak) {
    FaderNode fader(make_cell<std::uint32_t>(0), false);
    fader.prepare(48000, 256);
    NodeDriver d(2, 2);
    fill(d, 0.5f, -0.25f);
    d.run(fader, 64);
    EXPECT_EQ(load(fader.cells.levels[0]), 0.5f);
    // Cells 0 and 2 are the peaks of left and right, 1 and 3 their RMS. The peak is taken from the
    // absolute value, so an input of -0.25 reads 0.25.
    EXPECT_EQ(load(fader.cells.levels[2]), 0.25f);
    EXPECT_GT(load(fader.cells.levels[1]), 0.0f);
    fill(d, 0.1f, 0.1f);
    d.run(fader, 64);
    EXPECT_EQ(load(fader.cells.levels[0]), 0.5f) << "held until the interface lowers it";
    // The fader only ever raises a peak cell. Once the reader has lowered it, the next block's 0.1
    // can show.
    store(fader.cells.levels[0], 0.0f);
    d.run(fader, 64);
    EXPECT_NEAR(load(fader.cells.levels[0]), 0.1f, 1e-7);
    // A block of no frames has to pass through the fader and its meters too.
    d.run(fader, 0);
}

// How far a meter's mean square may lie from the 300 ms recursion run in
// double, relative to it: the closed form's float sums over a block of a
// few thousand samples, with its weights rounded once each.
constexpr double k_rms_tolerance = 2e-6;

// The RMS cells against the 300 ms recursion run here sample by sample in
// double, in the order a meter must keep: signal, then silence (the
// integrator decays, it is not cut), a settled meter on silence, and a NaN
// among zeros (a settled meter must still take it in). Left and right get
// different signals so that a swapped channel shows.
TEST(Monitor, InputMetersFollowTheRecursionThroughSilence) {
    MonitorNode monitor(make_cell(1.0f), nullptr);
    monitor.prepare(48000, 512);
    const double k = rms_coefficient(48000);
    NodeDriver d(2, 2, 512);
    // The reference mean squares run on through all the steps, as the monitor's own state does.
    // Resetting either between steps would break the comparison.
    double ms[2] = { 0.0, 0.0 };
    // Advances the reference and the monitor by the same frames. The buffers are filled to their
    // full 512 samples, but only the first frames of them count on both sides.
    const auto feed = [&](float left, float right, std::size_t frames, std::size_t nan_at = SIZE_MAX) {
        fill(d, left, right);
        if (nan_at != SIZE_MAX)
            d.in[1][nan_at] = std::nanf("");
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) {
                const double x = d.in[static_cast<std::size_t>(c)][i];
                ms[c] = (1.0 - k) * x * x + k * ms[c];
            }
        d.run(monitor, frames);
    };
    struct Step {
        const char* what;
        float left, right;
        std::size_t frames;
        std::size_t nan_at;
    };
    const Step steps[] = {
        { "silence on a new meter", 0.0f, 0.0f, 512, SIZE_MAX },
        { "signal", 0.5f, -0.125f, 512, SIZE_MAX },
        { "silence after signal decays", 0.0f, 0.0f, 512, SIZE_MAX },
        { "one channel only", 0.0f, 0.25f, 100, SIZE_MAX },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        feed(s.left, s.right, s.frames, s.nan_at);
        for (int c = 0; c < 2; ++c) {
            const double rms = std::sqrt(ms[c]);
            // The tolerance is relative, so it is zero for silence on a new meter, and the cell
            // must then read exactly 0.
            EXPECT_NEAR(load(monitor.input_levels[static_cast<std::size_t>(2 * c + 1)]), rms, k_rms_tolerance * rms)
                << c;
        }
    }
    EXPECT_GT(load(monitor.input_levels[1]), 0.0f);

    MonitorNode settled(make_cell(1.0f), nullptr);
    settled.prepare(48000, 512);
    NodeDriver quiet(2, 2, 512);
    quiet.run(settled, 512);
    EXPECT_EQ(load(settled.input_levels[1]), 0.0f);
    EXPECT_EQ(load(settled.input_levels[0]), 0.0f);
    // Only the right channel gets the NaN, in the middle of a block of zeros. A shortcut for
    // settled silence that looked at the peak alone would miss it, because the peak stays 0; the
    // RMS cell has to become NaN.
    quiet.in[1][300] = std::nanf("");
    quiet.run(settled, 512);
    EXPECT_EQ(load(settled.input_levels[1]), 0.0f) << "the left channel stays settled";
    EXPECT_TRUE(std::isnan(load(settled.input_levels[3]))) << "a settled meter still takes in a NaN";
    EXPECT_EQ(load(settled.input_levels[2]), 0.0f) << "a NaN never raises the peak";
}

// The closed form over blocks of every shape the weights meet: shorter
// than the eight running sums, not a multiple of them, the table's whole
// length, longer than it (taken in pieces), and no table at all (an
// unprepared node runs the recursion itself). Each meter carries its state
// from block to block through signal, silence and a jump in level; its
// mean square stays within the tolerance of the recursion in double and
// its peak is the block's largest |x| exactly.
TEST(LevelMeter, ClosedFormFollowsTheRecursionForEveryBlockShape) {
    struct Case {
        const char* what;
        std::size_t table;
        std::size_t frames;
    };
    // With a table of 256, a block of 1000 is taken as three pieces of 256 and one of 232, and 61
    // samples are seven rounds of the eight sums with 5 left over. A table length of 0 leaves only
    // the recursion.
    const Case cases[] = {
        { "one sample", 256, 1 },
        { "fewer than the running sums", 256, 7 },
        { "not a multiple of them", 256, 61 },
        { "the table's whole length", 256, 256 },
        { "longer than the table", 256, 1000 },
        { "no table", 0, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RmsWeights weights;
        weights.prepare(44100, c.table);
        const double k = rms_coefficient(44100);
        LevelMeter left, right;
        double ms[2] = { 0.0, 0.0 };
        std::uint32_t state = 99;
        std::vector<float> x(c.frames), y(c.frames);
        for (int block = 0; block < 12; ++block) {
            // Noise, then silence, then noise 40 dB louder.
            const float level = block < 4 ? 0.01f : block < 8 ? 0.0f : 1.0f;
            float peaks[2] = { 0.0f, 0.0f };
            for (std::size_t i = 0; i < c.frames; ++i) {
                state = state * 1664525u + 1013904223u;
                // The shift leaves 24 bits, so the quotient runs from 0 to just under 2 and the
                // sample lies between -level and level.
                x[i] = level * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
                // Half the size with the sign turned: swapped channels show in both cells, and a
                // peak taken without the absolute value shows in one of them. Halving is exact in
                // float, so the peaks can be compared for equality.
                y[i] = -0.5f * x[i];
                for (int ch = 0; ch < 2; ++ch) {
                    const double v = ch == 0 ? x[i] : y[i];
                    ms[ch] = (1.0 - k) * v * v + k * ms[ch];
                    peaks[ch] = std::max(peaks[ch], std::fabs(ch == 0 ? x[i] : y[i]));
                }
            }
            // Cells are made anew for each block because a peak cell holds its largest value. The
            // meters themselves are kept, since their mean square has to carry over.
            std::array<F32Cell, 4> cells { make_cell(0.0f), make_cell(0.0f), make_cell(0.0f), make_cell(0.0f) };
            LevelMeter::measure_pair(left, right, x.data(), y.data(), c.frames, weights, cells.data());
            for (int ch = 0; ch < 2; ++ch) {
                SCOPED_TRACE(ch);
                const double got = (ch == 0 ? left : right).ms;
                EXPECT_NEAR(got, ms[ch], k_rms_tolerance * ms[ch]) << "block " << block;
                EXPECT_EQ(load(cells[static_cast<std::size_t>(2 * ch)]), peaks[ch]) << "block " << block;
            }
        }
    }
}

// A reader that takes a ramp left to it works out any stretch of its gains:
// they are what `apply` multiplies by, in blocks of whole runs and not,
// from any sample, steady ramps (a negative zero included) as well.
TEST(RampGains, AnyStretchHoldsWhatApplyMultipliesBy) {
    struct Ramp {
        float start, step;
    };
    // The second ramp falls by 0.0035 a sample and crosses zero near sample 286, so blocks of 1000
    // also cover negative gains.
    for (const Ramp ramp : { Ramp { 0.5f, 1.0f / 3000.0f }, Ramp { 1.0f, -0.7f / 200.0f }, Ramp { 0.25f, 0.0f },
                             Ramp { -0.0f, 0.0f } })
        for (const std::size_t frames : { 1, 63, 64, 65, 200, 1000 }) {
            SCOPED_TRACE(::testing::Message() << ramp.start << " by " << ramp.step << " over " << frames);
            // Ones in the buffer turn the products into the gains themselves, which is what fill
            // has to return.
            std::vector<float> applied(frames, 1.0f);
            GainRamp::apply(applied.data(), applied.data(), frames, ramp.start, ramp.step);
            if (ramp.step == 0.0f)
                std::fill(applied.begin(), applied.end(), ramp.start);  // apply leaves × 1 in place alone
            const RampGains gains(ramp.start, ramp.step, frames);
            for (const std::size_t from : { std::size_t { 0 }, std::min<std::size_t>(5, frames - 1), frames / 2, frames - 1 })
                for (const std::size_t count : { std::size_t { 1 }, std::size_t { 8 }, frames - from }) {
                    // Cuts the stretch at the block's end: from the last sample, a count of 8
                    // becomes 1. The buffer is filled with 7 so that a gain left unwritten shows.
                    const std::size_t n = std::min(count, frames - from);
                    std::vector<float> g(n, 7.0f);
                    gains.fill(from, n, g.data());
                    for (std::size_t k = 0; k < n; ++k)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(g[k]), std::bit_cast<std::uint32_t>(applied[from + k]))
                            << "sample " << from + k << " from " << from;
                }
        }
}

// Measured × two ramps, a pair reads as the ramped samples stored: every
// block shape of the closed form, through a run of blocks.
TEST(LevelMeter, RampedPairMeasuresAsTheStoredProducts) {
    for (const auto& [table, frames] : { std::pair<std::size_t, std::size_t> { 256, 7 }, { 256, 200 }, { 256, 256 },
                                        { 256, 1000 }, { 0, 100 } }) {
        SCOPED_TRACE(::testing::Message() << "table " << table << ", blocks of " << frames);
        RmsWeights weights;
        weights.prepare(48000, table);
        // Each pair lives through all six blocks, so a difference in the carried mean square would
        // show in later blocks as well as in its own.
        LevelMeter stored[2], ramped[2];
        std::vector<float> x(frames), y(frames);
        for (int block = 0; block < 6; ++block) {
            for (std::size_t i = 0; i < frames; ++i) {
                x[i] = std::sin(0.05f * static_cast<float>(block * 1000 + static_cast<int>(i)));
                y[i] = -0.3f * x[i] + 0.01f * static_cast<float>(i % 7);
            }
            const float starts[2] = { 0.1f * static_cast<float>(block + 1), 0.8f };
            // Left always ramps, by 0.5 over the block. Right is steady at 0.8 in even blocks and
            // falls in odd ones, so a moving ramp is measured beside both a held and a moving one.
            const float steps[2] = { 0.5f / static_cast<float>(frames), block % 2 == 0 ? 0.0f : -0.6f / 1000.0f };
            const RampGains ramps[2] = { { starts[0], steps[0], frames }, { starts[1], steps[1], frames } };
            std::array<F32Cell, 4> by_ramp { make_cell(0.0f), make_cell(0.0f), make_cell(0.0f), make_cell(0.0f) };
            std::array<F32Cell, 4> by_store { make_cell(0.0f), make_cell(0.0f), make_cell(0.0f), make_cell(0.0f) };
            LevelMeter::measure_pair_ramped(ramped[0], ramped[1], x.data(), y.data(), ramps, frames, weights,
                                            by_ramp.data());
            std::vector<float> xs = x, ys = y;
            // The reference path: the products are written to copies, so x and y stay as the
            // ramped measurement read them, and are then measured as plain samples.
            GainRamp::apply(xs.data(), xs.data(), frames, starts[0], steps[0]);
            GainRamp::apply(ys.data(), ys.data(), frames, starts[1], steps[1]);
            LevelMeter::measure_pair(stored[0], stored[1], xs.data(), ys.data(), frames, weights, by_store.data());
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(load(by_ramp[k])), std::bit_cast<std::uint32_t>(load(by_store[k])))
                    << "cell " << k << ", block " << block;
        }
    }
}

TEST(Fader, SecondPairIsPostFaderAndMainCanBeSwitchedOff) {
    FaderNode fader(make_cell<std::uint32_t>(0), false);
    NodeDriver d(2, 4);
    fill(d, 1.0f, 1.0f);
    store(fader.cells.gain_db, -20.0f);
    store(fader.cells.main_off, true);
    d.run(fader, 64);
    // -20 dB is a gain of 0.1. Outputs 2 and 3 take the fader's gain but not the main switch, so
    // sends go on playing while the main pair is silent.
    EXPECT_NEAR(d.out[2][5], 0.1f, 1e-6);
    EXPECT_NEAR(d.out[3][5], 0.1f, 1e-6);
    EXPECT_EQ(d.out[0][5], 0.0f) << "first block jumps to the off target";
    store(fader.cells.main_off, false);
    d.run(fader, 64);
    EXPECT_EQ(d.out[0][0], 0.0f);
    // The switch back on ramps the main pair from 0 to 0.1 over 64 frames, so sample 32 is
    // half-way at 0.05.
    EXPECT_NEAR(d.out[0][32], 0.05f, 1e-6);
}

// Where nothing reads the meters (a render) or the post-fader pair (no
// send), the fader leaves them alone; what it plays stays the same bits.
TEST(Fader, SkipsMetersAndThePostFaderPairNobodyReads) {
    struct Case {
        const char* what;
        bool metering;
        std::uint64_t unread;
    };
    const Case cases[] = {
        { "everything read", true, 0 },
        { "no meters", false, 0 },
        { "no sends", true, 0b1100 },
        { "neither", false, 0b1100 },
    };
    std::vector<std::vector<float>> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaderNode fader(make_cell<std::uint32_t>(0), false);
        fader.prepare(48000, 256);
        NodeDriver d(2, 4, 256);
        for (std::size_t i = 0; i < 256; ++i) {
            d.in[0][i] = std::sin(0.01f * static_cast<float>(i));
            d.in[1][i] = -0.5f * std::cos(0.03f * static_cast<float>(i));
        }
        for (auto& o : d.out)
            std::fill(o.begin(), o.end(), 7.0f);
        d.time.metering = c.metering;
        d.unread_outputs = c.unread;
        store(fader.cells.gain_db, -3.0f);
        store(fader.cells.pan, 0.25f);
        EXPECT_EQ(d.run(fader, 200), 0u);
        // The second block ramps from -3 dB to -9 dB and fills the whole buffer, so the comparison
        // covers moving gains and not just held ones.
        store(fader.cells.gain_db, -9.0f);
        EXPECT_EQ(d.run(fader, 256), 0u);
        // The first case, where everything is read, gives the reference that the other three must
        // match bit for bit.
        if (reference.empty())
            reference = d.out;
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_EQ(std::memcmp(d.out[k].data(), reference[k].data(), 256 * sizeof(float)), 0) << k;
        for (std::size_t k = 2; k < 4; ++k) {
            if (c.unread)
                EXPECT_EQ(d.out[k][0], 7.0f) << "an unread output is not written";
            else
                EXPECT_EQ(std::memcmp(d.out[k].data(), d.out[k - 2].data(), 256 * sizeof(float)), 0);
        }
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(load(fader.cells.levels[k]) > 0.0f, c.metering) << k;
    }
}

// A fader whose readers all sum may leave its gains to them: what they
// read (its outputs × the gains it left) and what it meters are then the
// bits of a fader that writes every block, and it leaves them only for a
// block that is one straight ramp on each side (a gain held or moving, set
// or automated), in place, with its main output on and steady and its
// post-fader pair unread.
TEST(Fader, AGainLeftToTheReadersReadsAsTheWrittenBlock) {
    struct Knot {
        std::uint32_t offset;
        float db;
    };
    struct Step {
        const char* what;
        float gain_db;
        bool mute, main_off;
        std::uint64_t unread;
        bool left;  // the gains are left to the readers
        std::vector<Knot> knots {};  // the gain automation's, from gain_db on
    };
    // The order matters: each block ramps from the gains the one before it ended on. That is why
    // turning the main output back on is written out although the settings are steady again, and
    // why automation that ends on -9 dB is followed by steps set to -9 dB. Muting only moves the
    // gain, so it can be left to the readers.
    const Step steps[] = {
        { "the first block", -3.0f, false, false, 0b1100, true },
        { "steady", -3.0f, false, false, 0b1100, true },
        { "a gain that ramps", -12.0f, false, false, 0b1100, true },
        { "steady at the new gain", -12.0f, false, false, 0b1100, true },
        { "the post-fader pair read", -12.0f, false, false, 0, false },
        { "main switched off", -12.0f, false, true, 0b1100, false },
        { "main off and steady", -12.0f, false, true, 0b1100, false },
        { "main back on", -12.0f, false, false, 0b1100, false },
        { "muting", -12.0f, true, false, 0b1100, true },
        { "muted", -12.0f, true, false, 0b1100, true },
        { "unmuted", -12.0f, false, false, 0b1100, true },
        { "automation holding the gain", -12.0f, false, false, 0b1100, true, { { 200, -12.0f } } },
        { "automation moving it", -12.0f, false, false, 0b1100, true, { { 200, -9.0f } } },
        { "automation holding the new gain", -9.0f, false, false, 0b1100, true, { { 200, -9.0f } } },
        { "a knot inside the block", -9.0f, false, false, 0b1100, false, { { 100, -9.0f }, { 200, -9.0f } } },
        { "a bend inside the block", -9.0f, false, false, 0b1100, false, { { 100, -6.0f }, { 200, -9.0f } } },
        { "a knot on the block's first frame", -9.0f, false, false, 0b1100, true, { { 0, -9.0f }, { 200, -9.0f } } },
        { "automation held, the post-fader pair read", -9.0f, false, false, 0, false, { { 200, -9.0f } } },
    };
    // Not a whole number of the ramps' runs: the last few samples ramp apart.
    constexpr std::size_t n = 200;
    FaderNode written(make_cell<std::uint32_t>(0), false), leaving(make_cell<std::uint32_t>(0), false);
    written.prepare(48000, n);
    leaving.prepare(48000, n);
    for (FaderNode* f : { &written, &leaving }) {
        store(f->cells.pan, 0.3f);
        f->cells.gain_knots = make_chunk_curve();
    }
    // The first driver has output buffers of its own and no DeferredGain, so its fader has to
    // write every block. The second plays its main pair in place over its inputs, which deferring
    // needs.
    NodeDriver plain(2, 4, n), in_place(2, 4, n);
    DeferredGain deferred;
    in_place.deferred_gain = &deferred;
    for (std::size_t k = 0; k < 2; ++k)
        in_place.out_ptrs[k] = in_place.in[k].data();
    std::size_t block = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The inputs are written anew for each block, because a fader working in place may have
        // put its output over them. Counting on from block × n keeps the waves unbroken: the
        // fourth block starts at t = 600.
        for (std::size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(block * n + i);
            plain.in[0][i] = in_place.in[0][i] = std::sin(0.01f * t);
            plain.in[1][i] = in_place.in[1][i] = -0.7f * std::cos(0.023f * t);
        }
        ++block;
        for (FaderNode* f : { &written, &leaving }) {
            store(f->cells.gain_db, step.gain_db);
            store(f->cells.mute, step.mute);
            store(f->cells.main_off, step.main_off);
            ChunkCurve& curve = *f->cells.gain_knots;
            curve.count = step.knots.size();
            curve.frames = n;
            // The curve starts at the gain that is set and its values are in dB. A knot at offset
            // 200 lies on the block's end, so { 200, -9 } after a start of -12 is one straight
            // ramp over the whole block, while a knot at 100 splits it in two.
            curve.start = step.gain_db;
            for (std::size_t k = 0; k < step.knots.size(); ++k) {
                curve.offsets[k] = step.knots[k].offset;
                curve.values[k] = step.knots[k].db;
            }
        }
        plain.unread_outputs = in_place.unread_outputs = step.unread;
        EXPECT_EQ(plain.run(written, n), 0u);
        EXPECT_EQ(in_place.run(leaving, n), 0u);
        // One DeferredGain serves all the steps, so a block that is written out must read as off
        // even right after one that was deferred, as when the post-fader pair becomes read.
        EXPECT_EQ(deferred.on, step.left);
        for (std::size_t k = 0; k < 2; ++k) {
            std::vector<float> gains(n, 1.0f);
            if (deferred.on)
                RampGains(deferred.gain[k], deferred.step[k], deferred.frames).fill(0, n, gains.data());
            for (std::size_t i = 0; i < n; ++i) {
                // What a summing reader would hear: the untouched samples times the gains left for
                // them, or the samples as they stand if the fader wrote them.
                const float read = deferred.on ? in_place.out_ptrs[k][i] * gains[i] : in_place.out_ptrs[k][i];
                ASSERT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(plain.out[k][i]))
                    << "output " << k << ", sample " << i;
            }
        }
        // The meters have to show the level after the gain even in a block whose samples were
        // never multiplied.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(load(leaving.cells.levels[k])),
                      std::bit_cast<std::uint32_t>(load(written.cells.levels[k])))
                << "meter cell " << k;
    }

    // One input read on both sides, or outputs of buffers of their own: the
    // fader writes them.
    for (const bool mono : { true, false }) {
        FaderNode f(make_cell<std::uint32_t>(0), false);
        f.prepare(48000, n);
        NodeDriver d(mono ? 1 : 2, 4, n);
        d.deferred_gain = &deferred;
        d.unread_outputs = 0b1100;
        // With one input, only the left output can lie over it; the right has a buffer of its own
        // that must be written.
        if (mono)
            d.out_ptrs[0] = d.in[0].data();
        std::fill(d.in[0].begin(), d.in[0].end(), 0.5f);
        if (!mono)
            std::fill(d.in[1].begin(), d.in[1].end(), 0.5f);
        store(f.cells.gain_db, -6.0f);
        d.run(f, n);
        EXPECT_FALSE(deferred.on) << (mono ? "one input" : "buffers of their own");
        EXPECT_NEAR(d.out_ptrs[1][10], 0.5f * std::pow(10.0f, -6.0f / 20.0f), 1e-6f);
    }
}

TEST(Monitor, WithoutMeteringItsMeterCellsStayAsTheyAre) {
    MonitorNode monitor(make_cell(1.0f), nullptr);
    monitor.prepare(48000, 64);
    NodeDriver d(2, 2, 64);
    fill(d, 0.5f, -0.25f);
    d.time.metering = false;
    // A value the input would not give, stored so that any write to the cell shows, a reset to
    // zero included.
    store(monitor.input_levels[1], 0.125f);
    EXPECT_EQ(d.run(monitor, 64), 0u);
    EXPECT_EQ(load(monitor.input_levels[0]), 0.0f);
    EXPECT_EQ(load(monitor.input_levels[1]), 0.125f);
    EXPECT_EQ(d.out[0][10], 0.5f);
    EXPECT_EQ(d.out[1][10], -0.25f);
}

TEST(Send, ModesFollowTheSource) {
    struct Case {
        std::uint8_t mode;
        bool mute;
        std::uint32_t solo_count;
        bool heard;
    };
    // Mode 0 is silenced by the source's mute and by a solo elsewhere, mode 1 by the mute alone,
    // and mode 2 by neither. The source itself is not soloed in any case.
    const Case cases[] = {
        { 0, false, 0, true }, { 0, true, 0, false }, { 0, false, 1, false },
        { 1, true, 0, false }, { 1, false, 1, true }, { 2, true, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        StripCells source;
        // The count has to be in place before the send is made from these cells. A count of 1 with
        // the source unsoloed means that some other strip is soloed.
        source.solo_count = make_cell(c.solo_count);
        store(source.mute, c.mute);
        SendNode send(source, c.mode, make_cell(0.5f));
        NodeDriver d(2, 2);
        fill(d, 1.0f, 1.0f);
        d.run(send, 16);
        EXPECT_EQ(d.out[1][3], c.heard ? 0.5f : 0.0f);
    }
}

TEST(Monitor, WindowGateOpensOnlyInsideTheRecording) {
    auto cell = std::make_shared<RecordCell>();
    cell->start = 48000;
    cell->end = 96000;
    cell->recording = true;
    cell->punch_monitor = true;
    MonitorNode monitor(make_cell(1.0f), cell);
    monitor.prepare(48000, 1024);
    NodeDriver d(2, 2, 1000);
    fill(d, 0.5f, 0.25f);
    std::vector<float> out;
    // The window's edges fall inside blocks, 47760 being sample 760 of the first, so the gate has
    // to work by the sample and not by the block.
    for (std::uint64_t p = 47000; p < 97000; p += 1000) {
        d.time.position = p;
        d.run(monitor, 1000);
        out.insert(out.end(), d.out[0].begin(), d.out[0].begin() + 1000);
    }
    auto at = [&](std::uint64_t f) { return out[f - 47000]; };
    EXPECT_EQ(at(47760), 0.0f) << "silent before start - 5 ms";
    // 5 ms are 240 frames at 48000. The gate is shut up to 47760 and opens by 1/240 a frame, to be
    // fully open at 48000. On the way out, 95999 is the last full frame, and 240 frames later, at
    // 96239, it is shut again.
    EXPECT_NEAR(at(47761), 0.5f / 240.0f, 1e-6);
    EXPECT_EQ(at(60000), 0.5f);
    EXPECT_NEAR(at(96238), 0.5f / 240.0f, 1e-6);
    EXPECT_EQ(at(96239), 0.0f) << "silent after end + 5 ms";
    EXPECT_EQ(load(monitor.input_levels[0]), 0.5f) << "meters measure the input";
    EXPECT_EQ(load(monitor.input_levels[2]), 0.25f) << "each channel its own";
    d.time.playing = false;
    // Position 0 lies far outside the window, so the input is heard here only because the
    // transport stands still.
    d.time.position = 0;
    d.run(monitor, 100);
    EXPECT_EQ(d.out[0][50], 0.5f) << "the gate needs a playing transport";
}

TEST(StripInput, InputGainAndConsoleOff) {
    auto console_off = make_cell(false);
    StripInputNode input(console_off);
    input.prepare(48000, 256);
    NodeDriver d(2, 2);
    fill(d, 0.5f, 0.5f);
    // The input gain is a plain factor and not dB: 0.5 × 2 = 1. The cell's handle was given to the
    // node at the start, so the switch stored later reaches it without a new node.
    store(input.cells.input_gain, 2.0f);
    d.run(input, 64);
    EXPECT_EQ(d.out[0][10], 1.0f);
    store(input.cells.console_model, 1.0f);
    store(input.cells.console_amount, 1.0f);
    store(console_off, true);
    d.run(input, 64);
    EXPECT_EQ(d.out[0][10], 1.0f) << "the engine-wide switch keeps the strip clean";
}

TEST(StripInput, ModelChangesCrossfadeAmountChangesDoNot) {
    auto make = [](float model) {
        auto n = std::make_unique<StripInputNode>(make_cell(false));
        n->prepare(48000, 512);
        store(n->cells.console_model, model);
        store(n->cells.console_amount, 1.0f);
        return n;
    };
    NodeDriver d(2, 2, 512);
    for (std::size_t i = 0; i < 512; ++i) {
        d.in[0][i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
        d.in[1][i] = 0.9f * std::cos(0.03f * static_cast<float>(i));
    }
    auto run = [&](StripInputNode& n) {
        d.run(n, 512);
        return std::vector<float>(d.out[0].begin(), d.out[0].begin() + 512);
    };
    auto node = make(1.0f), stays = make(1.0f), amount_only = make(1.0f);
    // Four blocks are 2048 frames, more than the 1440 a crossfade takes, so the old colour plays
    // alone before the switch.
    for (int i = 0; i < 4; ++i) {  // past the first crossfade from clean
        run(*node);
        run(*stays);
        run(*amount_only);
    }
    // Switch to model 2; a node that starts on model 2 at the same moment
    // has the same fresh colour state.
    store(node->cells.console_model, 2.0f);
    // This node is itself fading in from clean, over the same 1440 frames in which the switched
    // node fades from model 1. The two therefore differ until both fades are over, and agree
    // exactly afterwards.
    auto fresh = make(2.0f);
    store(amount_only->cells.console_amount, 0.5f);
    auto a = run(*node), b = run(*stays), f = run(*fresh), m = run(*amount_only);
    EXPECT_EQ(a[0], b[0]) << "the crossfade starts at the old colour";
    EXPECT_NE(a[400], b[400]);
    EXPECT_NE(m[10], b[10]) << "an amount change is heard at once";
    for (int i = 0; i < 2; ++i) {
        // Frame 1424, read as a[400], is still inside the fade, so the outputs must differ there;
        // frame 1440, read as a[416], is the first one past it.
        a = run(*node);
        f = run(*fresh);
    }
    // 1024 + 416 = 1440 frames after the switch: the new colour alone.
    EXPECT_NE(a[400], f[400]);
    EXPECT_EQ(a[416], f[416]);
    EXPECT_EQ(a[511], f[511]);
}

struct CountingSink : RecorderSink {
    void push(const float* const*, std::size_t channels, std::size_t offset, std::size_t frames,
              std::uint64_t position) noexcept override {
        last_channels = channels;
        last_offset = offset;
        last_frames = frames;
        last_position = position;
        ++calls;
    }
    int calls = 0;
    // The offset starts at 99 so that the expected 0 can only come from a push.
    std::size_t last_channels = 0, last_offset = 99, last_frames = 0;
    std::uint64_t last_position = 0;
};

TEST(Print, PushesAlignedForTheInsertLatency) {
    auto sink = std::make_unique<CountingSink>();
    // The node takes the sink over, so this pointer is taken before the move and is good only
    // while the node keeps the sink.
    CountingSink* s = sink.get();
    PrintNode print(std::move(sink), 100);
    NodeDriver d(2, 0);
    // The block covers frames 50 to 81, all earlier than the latency of 100, so nothing in it
    // belongs to the timeline yet. At position 1000 the same shift gives 900.
    d.time.position = 50;
    d.run(print, 32);
    EXPECT_EQ(s->calls, 0) << "before the latency has passed";
    d.time.position = 1000;
    d.run(print, 32);
    EXPECT_EQ(s->calls, 1);
    EXPECT_EQ(s->last_position, 900u);
    EXPECT_EQ(s->last_offset, 0u);
    EXPECT_EQ(s->last_channels, 2u);
    d.time.playing = false;
    d.run(print, 32);
    EXPECT_EQ(s->calls, 1);
}

} // namespace
} // namespace orvella::engine
