/*
 * Checks the functions that balance a mix: gains that set each role against the vocal, pans spread
 * by role and name, a gain that brings a track to working level, and a level for the space send.
 * The tests pass in plain values and compare the results with figures worked out by hand, sharing
 * no state, so they can run in any order. mix_power and defined_working_gain work out the expected
 * power and gain separately from the library, and the tests that use them hold the library to
 * those results.
 */
#include "orvella/dsp/mix_balance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;

// Sums in linear power because dB values don't add: two tracks at -20 give 0.01 + 0.01 = 0.02, or
// about -17 dB. A track's level is the greater of its loudness and its peak less 22 dB, the rule
// balance_levels is also held to. The loop indexes gains by item, so gains needs at least as many
// entries as items.
double mix_power(std::span<const BalanceItem> items, std::span<const float> gains) {
    double sum = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i)
        sum += std::pow(10.0, (std::max(items[i].loudness_lufs, items[i].peak_dbfs - 22.0f) + gains[i]) / 10.0);
    return sum;
}

TEST(BalanceLevels, RoleTargetsRelativeToTheVocal) {
    // The first item in each case is the vocal, and only the second is compared with it. The last
    // number of an item is the gain it already has, which matters for the power check but not for
    // the relative level.
    struct Case { const char* what; std::vector<BalanceItem> items; float expect_minus_vocal; };
    const Case cases[] = {
        // Two snares share their level: each at -6 - 3.01 dB.
        { "two snares", { { -20, -8, { Kind::VocalMale }, 0 }, { -20, -8, { Kind::Snare }, 0 }, { -20, -8, { Kind::Snare }, 0 } },
          -9.01f },
        // Kick and vocal are never crowded.
        { "kick", { { -23, -8, { Kind::VocalFemale }, 0 }, { -14, -3, { Kind::Kick }, 0 } }, 2.5f },
        // A peaky track counts by its peak less 22 dB when that is above its loudness.
        { "peaky hihat", { { -20, -8, { Kind::VocalMale }, -3 }, { -40, -6, { Kind::Hihat }, 0 } }, -13.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> gains = balance_levels(c.items, 0, 1.0f);
        // Stops here on a mismatch, because level() and mix_power() index gains by item.
        ASSERT_EQ(gains.size(), c.items.size());
        // Level after the new gain, against the vocal's.
        const auto level = [&](std::size_t i) {
            // For the peaky hi-hat this is max(-40, -6 - 22) = -28 plus its gain, so the peak
            // decides.
            return std::max(c.items[i].loudness_lufs, c.items[i].peak_dbfs - 22.0f) + gains[i];
        };
        // Each gain is rounded to 0.1 dB and can be 0.05 off, so a difference of two can be 0.1
        // off. In the kick case the levels start 9 dB apart (-14 against -23), so the kick has to
        // lose 6.5 dB against the vocal to end 2.5 above it.
        EXPECT_NEAR(level(1) - level(0), c.expect_minus_vocal, 0.1);
        // The mix keeps its power (up to the 0.1 dB rounding).
        std::vector<float> old_gains;
        for (const auto& item : c.items)
            old_gains.push_back(item.gain_db);
        // Rounding shifts a track by at most 0.05 dB and therefore the total by no more than that;
        // 0.06 leaves room for float error.
        EXPECT_NEAR(10 * std::log10(mix_power(c.items, gains) / mix_power(c.items, old_gains)), 0.0, 0.06);
    }
    EXPECT_TRUE(balance_levels({}, 0, 1.0f).empty());
}

TEST(BalanceLevels, StyleEmphasisScalesWithIntensity) {
    // Both tracks start at level -20, so the difference of their gains is also the difference of
    // their levels.
    const std::vector<BalanceItem> items { { -20, -8, { Kind::VocalMale }, 0 }, { -20, -8, { Kind::Kick }, 0 } };
    struct Case { std::uint8_t style; float intensity, kick_minus_vocal; };
    // Style 3 adds 2.5 dB to the plain 2.5 of the kick, and intensity scales that addition: 0.5
    // gives 2.5 + 1.25 = 3.75. Intensity 2 gives the same 5.0 as 1, so it is capped. Style 2 takes
    // 1.5 dB away.
    const Case cases[] = { { 0, 1.0f, 2.5f }, { 3, 1.0f, 5.0f }, { 3, 0.5f, 3.75f }, { 3, 2.0f, 5.0f }, { 2, 1.0f, 1.0f } };
    for (const Case& c : cases) {
        const auto gains = balance_levels(items, c.style, c.intensity);
        // Without the cast to int, the uint8_t style would print as a character.
        EXPECT_NEAR(gains[1] - gains[0], c.kick_minus_vocal, 0.1) << int(c.style) << " " << c.intensity;
    }
}

TEST(BalanceLevels, CeilingAndFloor) {
    std::vector<BalanceItem> items { { -20, -8, { Kind::VocalMale }, 0 }, { -26, -8, { Kind::Keys }, 0 },
                                     { -24, -8, { Kind::Bass }, 0 } };
    const std::vector<float> base = balance_levels(items, 0, 1.0f);
    const float top = *std::max_element(base.begin(), base.end());
    // The next part needs a base that the +6 dB ceiling has not touched; otherwise base + step
    // would not be the gains before the ceiling.
    ASSERT_LT(top, 6.0f);
    // Present gains higher by the same step would put the loudest at +8.2 dB:
    // everything comes down together by 2.2 dB.
    const float step = 8.2f - top;
    // Raising all the gains alike raises the power to be kept by the same amount, so the balanced
    // gains rise by step too.
    for (auto& item : items)
        item.gain_db = step;
    const std::vector<float> lifted = balance_levels(items, 0, 1.0f);
    // base is already rounded, so half a rounding step, 0.05 dB, can separate the two sides.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_NEAR(lifted[i], base[i] + step - 2.2f, 0.051f) << i;
    EXPECT_EQ(*std::max_element(lifted.begin(), lifted.end()), 6.0f);

    // A hi-hat far louder than a quiet vocal would go below -40 dB.
    const std::vector<BalanceItem> wild { { -40, -30, { Kind::VocalMale }, 0 }, { 20, 25, { Kind::Hihat }, 0 } };
    // Levels are -40 and 20, and a hi-hat belongs 13 dB under the vocal, so its gain must be 73 dB
    // below the vocal's. Keeping the power would give about +59.8 and -13.2; pulling the vocal
    // down to +6 takes the hi-hat to about -67, which the floor lifts to -40. The floor therefore
    // has to act after the common drop.
    const auto gains = balance_levels(wild, 0, 1.0f);
    EXPECT_EQ(gains[0], 6.0f);
    EXPECT_EQ(gains[1], -40.0f);
}

TEST(SideOfName, WordsOfAnyScript) {
    struct Case { const char* name; float side; };
    // A side counts only as a whole word, in upper or lower case, with -1 for left and 1 for
    // right. Spaces, tabs, slashes, hyphens, underscores and brackets part words, while digits and
    // letters of other scripts join them, so "Gtr L2" and "ГитараL" have no side. When both sides
    // are named, left wins whatever the order, as "R L" shows.
    const Case cases[] = {
        { "Gtr L", -1 },       { "Gtr R", 1 },           { "Piano LEFT", -1 }, { "Piano Right", 1 },
        { "Piano", 0 },        { "L/R Keys", -1 },       { "Left-Right", -1 }, { "Overhead_rgt", 1 },
        { "Guitare gauche", -1 }, { "Guitare DROITE", 1 }, { "Lead", 0 },       { "Leftover", 0 },
        { "Gtr L2", 0 },       { "Гитара L", -1 },      { "ГитараL", 0 },       { "", 0 },
        { "R L", -1 },         { "Gtr9L", 0 },           { "Keys (DROITE)", 1 }, { "Backgroundleft", 0 },
        { "Gtr\tR", 1 },       { "Gauche L Ω", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(side_of_name(c.name), c.side) << c.name;
}

TEST(SpreadPans, SharedRolesSpreadLeftToRight) {
    using Pans = std::vector<std::optional<float>>;
    // An empty optional means that no pan is proposed, which differs from 0.0, a proposed centre.
    struct Case { const char* what; std::vector<PanItem> items; float width; Pans expect; };
    // Each role has its own full spread, such as 0.8 for electric guitars, which width scales up
    // to a cap of 1. Tracks of a role are ordered by named side, then by their place in the list,
    // and spaced evenly, but results come back in item order. Lone tracks, basses and vocals get
    // no pan, even when named "Bass L" and "Bass R".
    const Case cases[] = {
        { "two guitars", { { { Kind::ElectricGuitar }, "Gtr R" }, { { Kind::ElectricGuitar }, "Gtr L" } }, 1.0f,
          { 0.8f, -0.8f } },
        { "three keys", { { { Kind::Keys }, "Keys 1" }, { { Kind::Keys }, "Keys 2" }, { { Kind::Keys }, "Keys 3" } }, 1.0f,
          { -0.5f, 0.0f, 0.5f } },
        { "named sides first", { { { Kind::Keys }, "Piano Right" }, { { Kind::Keys }, "Piano" }, { { Kind::Keys }, "Piano LEFT" } },
          1.0f, { 0.5f, 0.0f, -0.5f } },
        { "half width", { { { Kind::Overheads }, "OH" }, { { Kind::Overheads }, "OH" } }, 0.5f, { -0.5f, 0.5f } },
        { "width above 1", { { { Kind::Claps }, "a" }, { { Kind::Claps }, "b" } }, 3.0f, { -0.4f, 0.4f } },
        { "no width", { { { Kind::Keys }, "a" }, { { Kind::Keys }, "b" } }, 0.01f, { {}, {} } },
        { "lone and unlisted", { { { Kind::Keys }, "Keys" }, { { Kind::Bass }, "Bass L" }, { { Kind::Bass }, "Bass R" },
                                 { { Kind::VocalMale }, "Vox" }, { { Kind::VocalMale }, "Vox 2" } },
          1.0f, { {}, {}, {}, {}, {} } },
        { "mixed roles", { { { Kind::Strings }, "Vln" }, { { Kind::Keys }, "Rhodes" }, { { Kind::Strings }, "Vla" },
                           { { Kind::Keys }, "Organ" }, { { Kind::Strings }, "Vc" } },
          1.0f, { -0.6f, -0.5f, 0.0f, 0.5f, 0.6f } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(spread_pans(c.items, c.width), c.expect) << c.what;
}

TEST(GainToWorkingLevel, NeedsFiveSoundingWindows) {
    struct Case { std::vector<float> levels; std::optional<float> expect; };
    // A window sounds when it is above -60, and at least five are needed. Five at -30 need -18 +
    // 30 = 12 dB, and the quiet sixth at -70 does not pull the mean down. Gains stop at 24 dB
    // either way.
    const Case cases[] = {
        { { -30, -30, -30, -30, -70, -70 }, {} },
        { { -30, -30, -30, -30, -30, -70 }, 12.0f },
        { { -20, -20, -20, -20, -20 }, 2.0f },
        { { -10, -10, -10, -10, -10, -10 }, -8.0f },
        { { -59, -59, -59, -59, -59 }, 24.0f }, // would need +41
        { { 0, -10, 0, -10, 0 }, -16.1f },     // power mean 0.64: -1.94 dB
        { {}, {} },
        // A NaN from a meter is no sounding window, of either sign.
        { { -30, -30, -30, -30, std::numeric_limits<float>::quiet_NaN() }, {} },
        { { -30, -30, -30, -30, -std::numeric_limits<float>::quiet_NaN() }, {} },
        { { -30, -30, -30, -30, -30, std::numeric_limits<float>::quiet_NaN() }, 12.0f },
    };
    for (const Case& c : cases) {
        TrackAnalysis a;
        a.levels_400ms = c.levels;
        const auto gain = gain_to_working_level(a);
        // Checked before the value so that neither optional is dereferenced while empty.
        ASSERT_EQ(gain.has_value(), c.expect.has_value());
        if (gain) {
            EXPECT_NEAR(*gain, *c.expect, 1e-5);
        }
    }
}

// The gain as defined: the power mean of the sounding windows, summed with
// pow in order, brought to -18 dB and rounded to 0.1 dB.
std::optional<float> defined_working_gain(const std::vector<float>& levels) {
    // Summed in double and in list order, since another order could change the last bits and the
    // comparison below is bit for bit.
    double sum = 0.0;
    std::size_t count = 0;
    for (const float v : levels)
        if (v > -60.0f) {
            sum += std::pow(10.0, static_cast<double>(v) / 10.0);
            ++count;
        }
    // Also keeps an empty count from reaching the division and log10 below.
    if (count <= 4)
        return std::nullopt;
    const double mean = sum / static_cast<double>(count);
    // std::round takes halves away from zero. An infinite level makes the mean infinite and the
    // gain minus infinity, which the clamp turns into -24.
    return static_cast<float>(std::clamp(std::round((-18.0 - 10.0 * std::log10(mean)) * 10.0) / 10.0, -24.0, 24.0));
}

TEST(GainToWorkingLevel, SameBitsAsThePowerMeanItIsDefinedBy) {
    std::vector<std::vector<float>> histories;
    // Gains that land on a rounding edge, or within a hair of one.
    for (const float v : { -30.05f, -20.15f, -18.05f, -41.95f, -6.25f, -30.0500011f, -30.0499992f })
        histories.emplace_back(37, v);
    // Levels from far below the kept range to past the quick one, lengths
    // around the block size, and the odd value no meter should give.
    std::uint32_t seed = 2463534242u;
    // A xorshift generator with a fixed seed, so each run sees the same histories. The seed must
    // not be 0, or it would stay 0. The top 24 bits fit a float exactly, giving values from 0 up
    // to but not including 1.
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (const std::size_t length : { 5u, 6u, 63u, 64u, 65u, 129u, 700u }) {
        for (int n = 0; n < 40; ++n) {
            std::vector<float> h(length);
            // The centre lies between -55 and -5 and levels spread 20 dB around it, so histories
            // reach from about -75 to 15 and some have too few sounding windows.
            const float centre = -55.0f + 50.0f * next();
            for (float& v : h)
                v = centre + (next() - 0.5f) * 40.0f;
            histories.push_back(std::move(h));
        }
    }
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          45.0f, 40.0f, -60.0f, -0.0f };
    for (const float v : odd) {
        std::vector<float> h(70, -23.4f);
        // One odd value falls within the first 64 levels and one after them. NaN, minus infinity
        // and exactly -60 are not counted, which leaves 68 levels at -23.4.
        h[3] = v;
        h[66] = v;
        histories.push_back(std::move(h));
    }
    for (const std::vector<float>& h : histories) {
        TrackAnalysis a;
        a.levels_400ms = h;
        const std::optional<float> got = gain_to_working_level(a);
        const std::optional<float> want = defined_working_gain(h);
        ASSERT_EQ(got.has_value(), want.has_value()) << h.size() << " levels from " << h.front();
        if (got) {
            // Comparing bits also tells -0.0 from 0.0, which == treats as equal. A needed gain of
            // -0.03 dB rounds to -0.0, and the library must give that too.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*got), std::bit_cast<std::uint32_t>(*want))
                << *got << " against " << *want << " for " << h.size() << " levels from " << h.front();
        }
    }
}

TEST(SpaceSend, LevelsByRoleAndKind) {
    struct Case { Kind role; std::uint8_t kind; float amount; std::optional<float> expect; };
    // The amount adds 20 log10 of itself to a base set by role and kind: 0.5 takes 6.0206 from
    // -12. Amounts above 1 count as 1, and low results are lifted to -40, but an amount of 0.01
    // gives no send at all, as do kick, bass and other tracks.
    const Case cases[] = {
        { Kind::Snare, 3, 1.0f, -22.0f },          { Kind::VocalMale, 2, 0.5f, -18.0206f },
        { Kind::VocalFemale, 3, 1.0f, -14.0f },    { Kind::Strings, 0, 2.0f, -12.0f },
        { Kind::Claps, 3, 1.0f, -20.0f },          { Kind::Cajon, 1, 1.0f, -17.0f },
        { Kind::Drums, 3, 0.1f, -40.0f },          { Kind::Kick, 1, 1.0f, {} },
        { Kind::Bass, 1, 1.0f, {} },               { Kind::Other, 1, 1.0f, {} },
        { Kind::Keys, 1, 0.01f, {} },              { Kind::Keys, 1, 0.02f, -40.0f }, // -33.98 - 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TrackRole{ c.role }.id());
        const auto level = space_send_db({ c.role }, c.kind, c.amount);
        ASSERT_EQ(level.has_value(), c.expect.has_value());
        if (level) {
            // Unlike the balance gains, the send is not rounded to 0.1 dB, hence the tight
            // tolerance.
            EXPECT_NEAR(*level, *c.expect, 1e-3);
        }
    }
}

} // namespace
} // namespace orvella::dsp
