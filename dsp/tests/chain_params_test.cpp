/*
 * Checks the arithmetic that turns a chain's control values into stage settings: permutation ranks
 * into stage orders, macros and stored values into effective values, and stage names into offsets
 * within the chain's flat parameter and meter lists. Orders and effective values are also
 * converted back, so a change to one direction needs the matching change in the other. Offsets and
 * tempo divisions are compared with the registry's descriptors, so adding a parameter or meter to
 * a stage can shift the numbers expected here.
 */
#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using Order = std::array<std::size_t, 8>;

// A rank is read in factorial digits, each picking from the stages not yet placed. For n = 3, rank
// 3 is 1 * 2! + 1 * 1!: the first digit takes stage 1 from {0, 1, 2}, the second takes stage 2
// from {0, 2}, and 0 is left. Stages from n on keep their places.
TEST(StageOrder, DecodesRanksWithinTheReorderableStages) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::size_t n;
        float value;
        Order expect;
    };
    // Odd input still yields a permutation: 500 ends at the last rank, 119, while -3 and NaN give
    // rank 0 and 0.5 rounds up to 1. An n of 12 acts as 8, the length of the array.
    const Case cases[] = {
        { 5, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 5, 1, { 0, 1, 2, 4, 3, 5, 6, 7 } },
        { 5, 119, { 4, 3, 2, 1, 0, 5, 6, 7 } },
        { 5, 500, { 4, 3, 2, 1, 0, 5, 6, 7 } },
        { 5, -3, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 5, 0.5f, { 0, 1, 2, 4, 3, 5, 6, 7 } },
        { 5, nan, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 8, 40319, { 7, 6, 5, 4, 3, 2, 1, 0 } },
        { 12, 40319, { 7, 6, 5, 4, 3, 2, 1, 0 } },
        { 1, 5, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 0, 5, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 3, 3, { 1, 2, 0, 3, 4, 5, 6, 7 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " value " << c.value);
        EXPECT_EQ(stage_order_from_index(c.n, c.value), c.expect);
    }
}

TEST(StageOrder, EncodingInvertsDecodingForEveryRank) {
    // 5! = 120 and 8! = 40320 ranks are few enough to try in full, and a float holds each exactly,
    // so equality can be asserted.
    for (const std::size_t n : { 5u, 8u }) {
        std::uint64_t count = 1;
        for (std::size_t i = 2; i <= n; ++i) {
            count *= i;
        }
        for (std::uint64_t rank = 0; rank < count; ++rank) {
            const auto order = stage_order_from_index(n, static_cast<float>(rank));
            // The encoder learns n from the span's length, so the fixed tail has to be cut off
            // first.
            ASSERT_EQ(stage_order_to_index(std::span(order).first(n)), static_cast<float>(rank))
                << "n " << n << " rank " << rank;
            for (std::size_t i = n; i < 8; ++i) {
                ASSERT_EQ(order[i], i);
            }
        }
    }
    const std::vector<std::size_t> reversed{ 4, 3, 2, 1, 0 };
    EXPECT_EQ(stage_order_to_index(reversed), 119.0f);
}

TEST(ChainParams, EffectiveValuesFollowTheMacros) {
    // Control values in each chain's own order.
    std::array<float, 12> vocals{ 50, 0, 0, 50, 50, 0, 50, 0, 1, 0, 0, 0 };
    std::array<float, 12> mastering{ 0, 50, 50, 100, 0, 4, 0, 0, 0, 0, 0, 0 };
    struct Case {
        const char* chain;
        const char* param;
        std::size_t control;
        float control_value;
        float stored;
        float expect;
    };
    // Links differ in how they move a value. Threshold adds, with 50 as its neutral point: 100
    // turns -20 into -29. Speed scales, halving 40 to 20 at 33 points above 50 and doubling it to
    // 80 at 33 below. Control 5 of mastering splits by sign for the imager's output: 4 leaves it
    // at 0, -3 lowers it to -3.
    const Case cases[] = {
        { "vocals", "compressor.threshold", 3, 50, -20, -20 },
        { "vocals", "compressor.threshold", 3, 100, -20, -29 },
        { "vocals", "pitch_correct.speed", 0, 50, 40, 40 },
        { "vocals", "pitch_correct.speed", 0, 83, 40, 20 },
        { "vocals", "pitch_correct.speed", 0, 17, 40, 80 },
        { "vocals", "drive.mix", 2, 20, 100, 50 },
        { "vocals", "drive.mix", 2, 90, 100, 100 },
        { "vocals", "doubler.mix", 5, 100, 30, 48 },
        { "vocals", "doubler.mix", 5, 25, 30, 15 },
        { "vocals", "eq.b13_gain", 1, -100, 0, 0 },
        { "vocals", "eq.b13_gain", 1, 100, 0, 2.25f },
        { "vocals", "reverb.decay", 6, 100, 1.4f, 1.4f },
        { "vocals", "take", 6, 100, 1, 1 },
        { "mastering", "imager.output", 5, 4, 0, 0 },
        { "mastering", "imager.output", 5, -3, 0, -3 },
        { "mastering", "maximizer.gain", 5, 7, 0, 7 },
        { "mastering", "mb_comp.b4_thresh", 1, 100, -18, -22.5f },
        { "mastering", "mb_comp.b1_ratio", 1, 100, 1.5f, 1.5f },
        { "mastering", "eq.b16_gain", 4, 50, 0, 4 },
        { "mastering", "imager.mono_bass", 4, 50, 120, 135 },
        { "mastering", "imager.mid_width", 3, 200, 100, 175 },
        { "mastering", "tape.mix", 2, 0, 60, 0 },
        { "eq", "eq.b16_gain", 4, 50, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chain << " " << c.param << " @ " << c.control_value);
        // A fresh copy per case keeps one case's control change out of the next.
        auto macros = std::string_view(c.chain) == "vocals" ? vocals : mastering;
        macros[c.control] = c.control_value;
        const float effective = chain_param_effective(c.chain, c.param, macros, c.stored);
        EXPECT_FLOAT_EQ(effective, c.expect);
        if (std::string_view(c.chain) != "eq") {
            // What the editor stores for a wished value gives back that value.
            const float base = chain_param_base(c.chain, c.param, macros, c.expect);
            // Leaves out tape.mix, where a control at 0 wipes out the stored 60 and no base can be
            // recovered from the result.
            if (c.expect != 0.0f || c.stored == 0.0f) {
                EXPECT_FLOAT_EQ(chain_param_effective(c.chain, c.param, macros, base), c.expect);
            }
        }
    }
}

// The inverse divides by the link's factor: at control 20 drive.mix is halved, so a wish of 30 is
// stored as 60. At control 0 the factor is 0 and the wish is returned undivided, as it is for an
// id without a dot or a processor that is not a chain.
TEST(ChainParams, BaseOfAMultiplyingLinkAtZeroKeepsTheWish) {
    std::array<float, 12> macros{ 0, 0, 0, 50, 50, 0, 50, 0, 1, 0, 0, 0 };
    EXPECT_EQ(chain_param_base("vocals", "drive.mix", macros, 30), 30);
    macros[2] = 20;
    EXPECT_EQ(chain_param_base("vocals", "drive.mix", macros, 30), 60);
    EXPECT_EQ(chain_param_base("vocals", "nodot", macros, 30), 30);
    EXPECT_EQ(chain_param_base("utility", "drive.mix", macros, 30), 30);
}

TEST(ChainParams, StageOffsetsInTheChainLists) {
    const auto& mastering = *find_descriptor("mastering");
    const auto& vocals = *find_descriptor("vocals");
    // The chain's own 12 parameters and 263 meters come before the first stage. A name must match
    // up to the dot, so "e" does not find "eq".
    EXPECT_EQ(chain_stage_offset(mastering, "eq"), (StageOffset{ 12, 263 }));
    EXPECT_EQ(chain_stage_offset(mastering, "mb_comp"), (StageOffset{ 223, 535 }));
    EXPECT_EQ(chain_stage_offset(mastering, "limiter"), (StageOffset{ 290, 813 }));
    EXPECT_EQ(chain_stage_offset(mastering, "reverb"), std::nullopt);
    EXPECT_EQ(chain_stage_offset(mastering, "e"), std::nullopt);
    EXPECT_EQ(chain_stage_offset(vocals, "pitch_correct"), (StageOffset{ 12, 263 }));
    EXPECT_EQ(chain_stage_offset(*find_descriptor("eq"), "eq"), std::nullopt);
    // Every stage's range ends where the next begins and the last at the end.
    for (const auto* chain : { &mastering, &vocals }) {
        std::size_t meters = 263;
        for (const auto& p : chain->params) {
            const auto dot = p.id.find('.');
            if (dot == std::string::npos) {
                continue;
            }
            const auto stage = p.id.substr(0, dot);
            const auto offset = chain_stage_offset(*chain, stage);
            ASSERT_TRUE(offset.has_value()) << stage;
            EXPECT_EQ(chain->params[offset->param].id.substr(0, dot + 1), stage + ".");
            // True once per stage, at its first parameter, so its meters are added to the running
            // total a single time.
            if (p.id == chain->params[offset->param].id) {
                EXPECT_EQ(offset->meter, meters) << stage;
                meters += find_descriptor(stage)->meters.size();
            }
        }
        EXPECT_EQ(meters, chain->meters.size());
    }
}

TEST(SyncDivisions, ShortestFirstWithTheirChoices) {
    const auto list = sync_divisions();
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_LT(list[i - 1].beats, list[i].beats) << list[i].label;
    }
    // The list is sorted by length but the delay's choices have their own order; choice links the
    // two.
    const auto& labels = find_descriptor("delay")->params[7].choices;
    for (const auto& d : list) {
        EXPECT_EQ(labels.at(d.choice), d.label);
    }
    // Sorting by beats interleaves triplets and dotted notes: 1/8 T lasts 1/3 beat, just under
    // 1/16 D at 3/8.
    EXPECT_EQ(list[3].label, "1/8 T");
    EXPECT_EQ(list[4].label, "1/16 D");
    EXPECT_EQ(list[9].label, "1/2 T");
    EXPECT_EQ(list[10].label, "1/4 D");
    EXPECT_EQ(list[1].beats, 0.16666667f);
    EXPECT_EQ(list[14].beats, 8.0f);
}

} // namespace
} // namespace orvella::dsp
