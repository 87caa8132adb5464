#include "orvella/dsp/mix_balance.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;

double mix_power(std::span<const BalanceItem> items, std::span<const float> gains) {
    double sum = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i)
        sum += std::pow(10.0, (std::max(items[i].loudness_lufs, items[i].peak_dbfs - 22.0f) + gains[i]) / 10.0);
    return sum;
}

TEST(BalanceLevels, RoleTargetsRelativeToTheVocal) {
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
        ASSERT_EQ(gains.size(), c.items.size());
        // Level after the new gain, against the vocal's.
        const auto level = [&](std::size_t i) {
            return std::max(c.items[i].loudness_lufs, c.items[i].peak_dbfs - 22.0f) + gains[i];
        };
        EXPECT_NEAR(level(1) - level(0), c.expect_minus_vocal, 0.1);
        // The mix keeps its power (up to the 0.1 dB rounding).
        std::vector<float> old_gains;
        for (const auto& item : c.items)
            old_gains.push_back(item.gain_db);
        EXPECT_NEAR(10 * std::log10(mix_power(c.items, gains) / mix_power(c.items, old_gains)), 0.0, 0.06);
    }
    EXPECT_TRUE(balance_levels({}, 0, 1.0f).empty());
}

TEST(BalanceLevels, StyleEmphasisScalesWithIntensity) {
    const std::vector<BalanceItem> items { { -20, -8, { Kind::VocalMale }, 0 }, { -20, -8, { Kind::Kick }, 0 } };
    struct Case { std::uint8_t style; float intensity, kick_minus_vocal; };
    const Case cases[] = { { 0, 1.0f, 2.5f }, { 3, 1.0f, 5.0f }, { 3, 0.5f, 3.75f }, { 3, 2.0f, 5.0f }, { 2, 1.0f, 1.0f } };
    for (const Case& c : cases) {
        const auto gains = balance_levels(items, c.style, c.intensity);
        EXPECT_NEAR(gains[1] - gains[0], c.kick_minus_vocal, 0.1) << int(c.style) << " " << c.intensity;
    }
}

TEST(BalanceLevels, CeilingAndFloor) {
    std::vector<BalanceItem> items { { -20, -8, { Kind::VocalMale }, 0 }, { -26, -8, { Kind::Keys }, 0 },
                                     { -24, -8, { Kind::Bass }, 0 } };
    const std::vector<float> base = balance_levels(items, 0, 1.0f);
    const float top = *std::max_element(base.begin(), base.end());
    ASSERT_LT(top, 6.0f);
    // Present gains higher by the same step would put the loudest at +8.2 dB:
    // everything comes down together by 2.2 dB.
    const float step = 8.2f - top;
    for (auto& item : items)
        item.gain_db = step;
    const std::vector<float> lifted = balance_levels(items, 0, 1.0f);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_NEAR(lifted[i], base[i] + step - 2.2f, 0.051f) << i;
    EXPECT_EQ(*std::max_element(lifted.begin(), lifted.end()), 6.0f);

    // A hi-hat far louder than a quiet vocal would go below -40 dB.
    const std::vector<BalanceItem> wild { { -40, -30, { Kind::VocalMale }, 0 }, { 20, 25, { Kind::Hihat }, 0 } };
    const auto gains = balance_levels(wild, 0, 1.0f);
    EXPECT_EQ(gains[0], 6.0f);
    EXPECT_EQ(gains[1], -40.0f);
}

TEST(SideOfName, WordsOfAnyScript) {
    struct Case { const char* name; float side; };
    const Case cases[] = {
        { "Gtr L", -1 },       { "Gtr R", 1 },           { "Piano LEFT", -1 }, { "Piano Right", 1 },
        { "Piano", 0 },        { "L/R Keys", -1 },       { "Left-Right", -1 }, { "Overhead_rgt", 1 },
        { "Guitare gauche", -1 }, { "Guitare DROITE", 1 }, { "Lead", 0 },       { "Leftover", 0 },
        { "Gtr L2", 0 },       { "Гитара L", -1 },      { "ГитараL", 0 },       { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(side_of_name(c.name), c.side) << c.name;
}

TEST(SpreadPans, SharedRolesSpreadLeftToRight) {
    using Pans = std::vector<std::optional<float>>;
    struct Case { const char* what; std::vector<PanItem> items; float width; Pans expect; };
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
    const Case cases[] = {
        { { -30, -30, -30, -30, -70, -70 }, {} },
        { { -30, -30, -30, -30, -30, -70 }, 12.0f },
        { { -20, -20, -20, -20, -20 }, 2.0f },
        { { -10, -10, -10, -10, -10, -10 }, -8.0f },
        { { -59, -59, -59, -59, -59 }, 24.0f }, // would need +41
        { { 0, -10, 0, -10, 0 }, -16.1f },     // power mean 0.64: -1.94 dB
        { {}, {} },
    };
    for (const Case& c : cases) {
        TrackAnalysis a;
        a.levels_400ms = c.levels;
        const auto gain = gain_to_working_level(a);
        ASSERT_EQ(gain.has_value(), c.expect.has_value());
        if (gain) {
            EXPECT_NEAR(*gain, *c.expect, 1e-5);
        }
    }
}

TEST(SpaceSend, LevelsByRoleAndKind) {
    struct Case { Kind role; std::uint8_t kind; float amount; std::optional<float> expect; };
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
            EXPECT_NEAR(*level, *c.expect, 1e-3);
        }
    }
}

} // namespace
} // namespace orvella::dsp
