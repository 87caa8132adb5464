/*
 * Checks the dose curve and the MixMove value type, which holds one of several kinds of processing
 * step. A move is built from its kind, then scaled, offset or turned into channel strip
 * parameters; scaled and offset give a new move and leave the one they are called on alone. Most
 * checks compare whole moves, so a field that changes when it should not fails the test as well.
 * The last test makes sure that copies don't share their list of points.
 */
#include "orvella/dsp/mix_move.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvella::dsp {
namespace {

using Params = std::vector<std::pair<std::string_view, float>>;

// Two straight lines meet at 0.5: below it the slope is 2, above it 1.4, so 0.75 gives 1 + 0.25 *
// 1.4 = 1.35. From 1 on the result stays at 1.7.
TEST(Dose, CurveThroughItsCorners) {
    struct Case { float amount, k; };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.25f, 0.5f }, { 0.4f, 0.8f }, { 0.5f, 1.0f },
                           { 0.75f, 1.35f }, { 1.0f, 1.7f }, { 3.0f, 1.7f } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(dose(c.amount), c.k) << c.amount;
}

TEST(MixMove, ScalingByOneKeepsValuesButRoundsEqGains) {
    // Values such as -3.3, 6.3 and -12.3 lie off the 0.5 dB grid on purpose: they show that only
    // EQ gains are rounded.
    const MixMove unchanged[] = {
        { FiltersMove { 1, true, 80.0f, true, 12000.0f } },
        { ResonanceMove { { true, -30.0f, 250.0f, -3.3f } } },
        { PlosivesMove { { true, -40.0f, 120.0f, -8.0f } } },
        { DeEsserMove { true, 6500.0f, -20.0f, 6.3f } },
        { GateMove { -50.0f, -12.3f, 150.0f } },
        { CompressorMove { 4.0f, 10.0f, 100.0f, -20.0f, 6.0f } },
        { TransientsMove { 27.0f, -10.0f } },
        { RidingMove { { { 0.0, 1.5f }, { 2.5, -3.25f } } } },
        { StripSilenceMove { 0.4f } },
    };
    for (const MixMove& m : unchanged)
        EXPECT_EQ(m.scaled(1.0f), m) << int(m.tag());

    struct Case { float gain, expect; };
    // Gains go to the nearest 0.5 dB with halves away from zero, so 2.25 becomes 2.5 and -2.25
    // becomes -2.5. The limit of 12 dB holds even at a scale of 1.
    const Case eq[] = { { 3.3f, 3.5f }, { 2.25f, 2.5f }, { -2.25f, -2.5f }, { -1.2f, -1.0f }, { 14.0f, 12.0f } };
    for (const Case& c : eq) {
        const MixMove m { EqBandMove { true, 100.0f, c.gain, 0.7f, StripBand::low, "Weight" } };
        EXPECT_EQ(m.scaled(1.0f).as<EqBandMove>()->gain_db, c.expect) << c.gain;
    }
}

TEST(MixMove, ScalingHoldsEachKindInItsRange) {
    struct Case { const char* what; MixMove move; float amount; MixMove expect; };
    // Scaling changes how much a move does, not where it acts. A compressor also raises its
    // threshold by the reduction it loses divided by 1 - 1/ratio: at ratio 4 and half the amount,
    // 3 / 0.75 = 4 dB takes -20 to -16. The other limits show up as -40 * 3 = -120 held at -80 for
    // the gate, 30 at 24 for the de-esser, 120 at 100 for transients and 10 at 9 for riding.
    // Filters and strip silence have no amount and stay as they are, even at 0.
    const Case cases[] = {
        { "compressor out", { CompressorMove { 4, 10, 100, -20, 6 } }, 0.0f, { CompressorMove { 4, 10, 100, -12, 0 } } },
        { "compressor half", { CompressorMove { 4, 10, 100, -20, 6 } }, 0.5f, { CompressorMove { 4, 10, 100, -16, 3 } } },
        { "compressor threshold stops at 0", { CompressorMove { 2, 10, 100, -3, 6 } }, 0.0f,
          { CompressorMove { 2, 10, 100, 0, 0 } } },
        // Ratio 1 has no threshold that makes up for the reduction: only the reduction moves.
        { "compressor ratio 1", { CompressorMove { 1, 10, 100, -20, 6 } }, 1.0f, { CompressorMove { 1, 10, 100, -20, 6 } } },
        { "compressor ratio 1 half", { CompressorMove { 1, 10, 100, -20, 6 } }, 0.5f,
          { CompressorMove { 1, 10, 100, -20, 3 } } },
        { "gate", { GateMove { -50, -40, 150 } }, 3.0f, { GateMove { -50, -80, 150 } } },
        { "de-esser", { DeEsserMove { true, 6500, -20, 10 } }, 3.0f, { DeEsserMove { true, 6500, -20, 24 } } },
        { "resonance", { ResonanceMove { { false, 0, 300, -10 } } }, 3.0f, { ResonanceMove { { false, 0, 300, -24 } } } },
        { "plosives out", { PlosivesMove { { true, -30, 120, -8 } } }, 0.0f, { PlosivesMove { { true, -30, 120, 0 } } } },
        { "eq", { EqBandMove { false, 10000, 5, 0.7f, StripBand::high, "Air" } }, 3.0f,
          { EqBandMove { false, 10000, 12, 0.7f, StripBand::high, "Air" } } },
        { "transients", { TransientsMove { 60, -40 } }, 2.0f, { TransientsMove { 100, -80 } } },
        { "riding", { RidingMove { { { 0.0, 5 }, { 1.0, -2 } } } }, 2.0f, { RidingMove { { { 0.0, 9 }, { 1.0, -4 } } } } },
        { "filters", { FiltersMove { 0, true, 80, false, 20000 } }, 0.0f, { FiltersMove { 0, true, 80, false, 20000 } } },
        { "strip silence", { StripSilenceMove { 0.3f } }, 0.0f, { StripSilenceMove { 0.3f } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.move.scaled(c.amount), c.expect) << c.what;
}

// At ratio 1 the divisor 1 - 1/ratio is 0, and at amount 1 the lost reduction is 0 too, so a plain
// division would be 0 / 0, which is NaN. Ratio 0.5 makes the divisor negative.
TEST(MixMove, CompressorOfRatioOneNeverGivesNaN) {
    for (const float amount : { 0.0f, 0.5f, 1.0f, 2.0f })
        for (const float ratio : { 1.0f, 0.5f }) {
            const auto m = MixMove { CompressorMove { ratio, 10, 100, -20, 6 } }.scaled(amount);
            EXPECT_FALSE(std::isnan(m.as<CompressorMove>()->threshold_db)) << amount << " " << ratio;
            EXPECT_FALSE(std::isnan(m.as<CompressorMove>()->reduction_db));
        }
}

TEST(MixMove, OffsetMovesDetectionThresholdsOnly) {
    struct Case { const char* what; MixMove move; float shift; MixMove expect; };
    // The shift is added to the threshold and held in a range for each kind: -80 to 0 for the
    // gate, -30 to -1 for the de-esser, and no lower than -60 for the resonance. A de-esser at -2
    // moved by 5 would reach 3 and stops at -1. Resonance and plosive moves shift only when their
    // first field marks them as dynamic; a fixed one keeps even its stored threshold.
    const Case cases[] = {
        { "gate up to 0", { GateMove { -40, -20, 150 } }, 90.0f, { GateMove { 0, -20, 150 } } },
        { "gate down to -80", { GateMove { -40, -20, 150 } }, -90.0f, { GateMove { -80, -20, 150 } } },
        { "de-esser top", { DeEsserMove { true, 6500, -2, 6 } }, 5.0f, { DeEsserMove { true, 6500, -1, 6 } } },
        { "de-esser bottom", { DeEsserMove { true, 6500, -20, 6 } }, -20.0f, { DeEsserMove { true, 6500, -30, 6 } } },
        { "compressor keeps reduction", { CompressorMove { 4, 10, 100, -20, 6 } }, 5.0f,
          { CompressorMove { 4, 10, 100, -15, 6 } } },
        { "dynamic resonance", { ResonanceMove { { true, -30, 300, -3 } } }, -40.0f,
          { ResonanceMove { { true, -60, 300, -3 } } } },
        { "dynamic plosives", { PlosivesMove { { true, -30, 120, -8 } } }, 10.0f,
          { PlosivesMove { { true, -20, 120, -8 } } } },
        { "fixed resonance", { ResonanceMove { { false, -30, 300, -3 } } }, 12.0f,
          { ResonanceMove { { false, -30, 300, -3 } } } },
        { "eq", { EqBandMove { true, 100, 2, 0.7f, StripBand::low, "Weight" } }, 12.0f,
          { EqBandMove { true, 100, 2, 0.7f, StripBand::low, "Weight" } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.move.offset(c.shift), c.expect) << c.what;
}

TEST(MixMove, StripParameters) {
    struct Case { const char* what; MixMove move; Params expect; };
    // The order of the pairs matters, since whole lists are compared. A filter side that is off
    // goes to its end of the range, 20 or 20000, instead of keeping its stored frequency. The
    // outer EQ bands carry a bell switch and the middle ones a q, and a band number past the known
    // ones lands on the high band. The compressor's reduction is not passed on: makeup stays 0.
    // Kinds with an empty list set nothing on the strip.
    const Case cases[] = {
        { "filters both", { FiltersMove { 1, true, 80, true, 12000 } },
          { { "filters", 1 }, { "hpf", 80 }, { "lpf", 12000 }, { "slope", 1 } } },
        { "filters off sides", { FiltersMove { 0, false, 80, false, 12000 } },
          { { "filters", 1 }, { "hpf", 20 }, { "lpf", 20000 }, { "slope", 0 } } },
        { "gate", { GateMove { -45, -12, 150 } },
          { { "gate", 1 }, { "gate_threshold", -45 }, { "gate_range", -12 }, { "gate_attack", 0.5f }, { "gate_release", 150 } } },
        { "eq low shelf", { EqBandMove { false, 90, 1.5f, 0.7f, StripBand::low, "Weight" } },
          { { "eq", 1 }, { "low_freq", 90 }, { "low_gain", 1.5f }, { "low_bell", 0 } } },
        { "eq low mid", { EqBandMove { true, 300, -2, 1.2f, StripBand::low_mid, "Mud" } },
          { { "eq", 1 }, { "lmf_freq", 300 }, { "lmf_gain", -2 }, { "lmf_q", 1.2f } } },
        { "eq high mid", { EqBandMove { true, 3000, 1, 0.9f, StripBand::high_mid, "Presence" } },
          { { "eq", 1 }, { "hmf_freq", 3000 }, { "hmf_gain", 1 }, { "hmf_q", 0.9f } } },
        { "eq band 5", { EqBandMove { true, 12000, 2, 0.7f, static_cast<StripBand>(5), "Air" } },
          { { "eq", 1 }, { "high_freq", 12000 }, { "high_gain", 2 }, { "high_bell", 1 } } },
        { "compressor", { CompressorMove { 3, 15, 120, -24, 4 } },
          { { "comp", 1 }, { "comp_ratio", 3 }, { "comp_attack", 15 }, { "comp_release", 120 },
            { "comp_threshold", -24 }, { "comp_makeup", 0 }, { "comp_mix", 100 } } },
        { "transients", { TransientsMove { 20, -10 } }, {} },
        { "riding", { RidingMove { { { 0.0, 1 } } } }, {} },
        { "resonance", { ResonanceMove { { false, 0, 300, -3 } } }, {} },
        { "de-esser", { DeEsserMove { true, 6500, -20, 6 } }, {} },
        { "strip silence", { StripSilenceMove { 0.5f } }, {} },
    };
    for (const Case& c : cases) {
        const StripParams got = c.move.strip_params();
        // Copied into a vector so that it can be compared with the expected list.
        EXPECT_EQ(Params(got.begin(), got.end()), c.expect) << c.what;
    }
}

TEST(MixMove, RidingCopiesOwnTheirPoints) {
    const MixMove original { RidingMove { { { 0.0, 1.0f }, { 1.5, -2.0f }, { 3.0, 0.5f } } } };
    {
        // Changing and then clearing the copy would show up in the original if both used the same
        // points.
        MixMove copy = original;
        copy.as<RidingMove>()->points[1].gain_db = 6.0f;
        copy.as<RidingMove>()->points.clear();
        // Made after the copy was cleared: -2 * 2 = -4 proves the original still had its points to
        // scale.
        const MixMove scaled = original.scaled(2.0f);
        EXPECT_EQ(scaled.as<RidingMove>()->points[1].gain_db, -4.0f);
    }
    // Read after the copy and the scaled move are destroyed, so points shared with either would be
    // gone by now.
    const auto& points = original.as<RidingMove>()->points;
    // Stops the test before the indexing below if points are missing.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].time, 1.5);
    EXPECT_EQ(points[1].gain_db, -2.0f);
}

} // namespace
} // namespace orvella::dsp
