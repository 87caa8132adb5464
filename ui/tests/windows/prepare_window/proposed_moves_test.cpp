/*
 * Checks how suggested mix moves become the steps of a row, each with an amount and a switch. A
 * first group of tests wraps hand-made moves and looks at which are dropped for kept modules,
 * which start switched off and which count as applicable. The others run the whole build on a
 * generated analysis and compare it with the lists the dsp functions give when called directly.
 * For a track, the clean-up moves that apply are handed on to the bring-out stage, so the order of
 * the two matters. For a bus, separate functions are used and the bring-out amount shrinks as more
 * of its members are prepared.
 */
#include "windows/prepare_window/proposed_moves.hpp"

#include "orvella/dsp/bring_out_moves.hpp"
#include "orvella/dsp/clean_up_moves.hpp"
#include "support/prepare_rows.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Kind = dsp::TrackRole::Kind;
using Kept = std::vector<std::string>;

std::vector<std::uint8_t> tags(const std::vector<ProposedMove>& moves) {
    std::vector<std::uint8_t> out;
    for (const ProposedMove& m : moves)
        out.push_back(m.step.tag());
    return out;
}

std::vector<ProposedMove> proposed(const dsp::MixMoves& moves, const Kept& kept = {}) {
    return to_proposed_move(moves, kept);
}

// Takes the first list by value and appends to that copy, so the shared clean-up list can be
// reused by several cases.
dsp::MixMoves joined(dsp::MixMoves a, const dsp::MixMoves& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One move of every kind, the de-esser for a voice's sibilants.
dsp::MixMoves every_kind(bool sibilants) {
    // Listed in tag order, so the result's tags run from 0 for the filters to 9 for strip silence
    // and a gap shows which move was dropped.
    return { { dsp::FiltersMove{} },
             { dsp::ResonanceMove{} },
             { dsp::PlosivesMove{} },
             { dsp::DeEsserMove{ .voice = sibilants } },
             { dsp::GateMove{} },
             { dsp::EqBandMove{} },
             { dsp::CompressorMove{} },
             { dsp::TransientsMove{} },
             { dsp::RidingMove{ .points = { { 1.0, -2.0f } } } },
             { dsp::StripSilenceMove{} } };
}

TEST(ProposedMoves, KeptModulesSwitchesAndHints) {
    struct Case {
        const char* what;
        bool sibilants;
        Kept kept;
        std::vector<std::uint8_t> proposed_tags;
        std::vector<bool> on;
        std::vector<std::uint8_t> applicable_tags;
    };
    // Riding (8) and strip silence (9) are proposed but start switched off, as does a de-esser
    // that is not meant for a voice. Moves that start off are missing from the applicable list. A
    // kept module removes its move altogether: "filters", "gate", "eq" and "comp" take out tags 0,
    // 4, 5 and 6.
    const std::vector<Case> cases{
        { "nothing kept", true, {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
          { true, true, true, true, true, true, true, true, false, false }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "cymbal de-esser", false, {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
          { true, true, true, false, true, true, true, true, false, false }, { 0, 1, 2, 4, 5, 6, 7 } },
        { "eq kept", true, { "eq" }, { 0, 1, 2, 3, 4, 6, 7, 8, 9 },
          { true, true, true, true, true, true, true, false, false }, { 0, 1, 2, 3, 4, 6, 7 } },
        { "every strip module kept", true, { "filters", "gate", "eq", "comp" }, { 1, 2, 3, 7, 8, 9 },
          { true, true, true, true, false, false }, { 1, 2, 3, 7 } },
        { "names compare byte for byte", true, { "EQ", "compressor" }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
          { true, true, true, true, true, true, true, true, false, false }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dsp::MixMoves moves = every_kind(c.sibilants);
        const std::vector<ProposedMove> got = to_proposed_move(moves, c.kept);
        EXPECT_EQ(tags(got), c.proposed_tags);
        std::vector<bool> on;
        for (const ProposedMove& m : got) {
            on.push_back(m.on);
            // Half is the neutral amount every step starts from, whether it is switched on or not.
            EXPECT_EQ(m.amount, 0.5f);
        }
        EXPECT_EQ(on, c.on);
        std::vector<std::uint8_t> applicable;
        for (const dsp::MixMove& m : applicable_moves(moves, c.kept))
            applicable.push_back(m.tag());
        EXPECT_EQ(applicable, c.applicable_tags);
    }
}

TEST(ProposedMoves, ModesPickTheirSources) {
    const dsp::TrackAnalysis& a = test::generated_analysis();
    const dsp::TrackRole role{ Kind::Bass };
    const std::uint8_t kind = role.index();
    const ProposalAmounts amounts{ .clean = 0.7f, .bring = 0.6f, .intensity = 0.4f, .style = 1 };
    // Has to hold something, or the "both" cases would be the same as bring-out alone and prove
    // nothing.
    const dsp::MixMoves clean = dsp::clean_up_moves(a, role, amounts.clean);
    ASSERT_FALSE(clean.empty()) << "the generated sound has nothing to clean";

    struct Case {
        const char* what;
        ExpressMixMode mode;
        Kept kept;
        dsp::MixMoves expected;
    };
    const Kept eq{ "eq" };
    // In BringOut mode the earlier moves are empty even though the analysis has something to
    // clean. In Both mode the bring-out stage sees the applicable clean-up moves only, already
    // filtered by the kept modules.
    const std::vector<Case> cases{
        { "clean-up only", ExpressMixMode::CleanUp, {}, clean },
        { "bring-out sees no earlier moves", ExpressMixMode::BringOut, {},
          dsp::bring_out_moves(a, role, 1, {}, 0.6f, 0.4f) },
        { "both: bring-out after the clean-up it sees", ExpressMixMode::Both, {},
          joined(clean, dsp::bring_out_moves(a, role, 1, applicable_moves(clean, {}), 0.6f, 0.4f)) },
        { "eq kept", ExpressMixMode::Both, eq,
          joined(clean, dsp::bring_out_moves(a, role, 1, applicable_moves(clean, eq), 0.6f, 0.4f)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ProposedMove> got = build_proposed_moves(a, kind, c.mode, amounts, nullptr, c.kept);
        EXPECT_EQ(got, proposed(c.expected, c.kept));
        // With the strip's EQ kept, no EQ band (tag 5) may come from either stage.
        if (!c.kept.empty()) {
            for (const ProposedMove& m : got)
                EXPECT_NE(m.step.tag(), 5);
        }
    }
    for (const dsp::MixMove& m : applicable_moves(clean, eq))
        EXPECT_NE(m.tag(), 5);

    // An amount as small as 0.004 counts as none and gives an empty list, not a list of tiny
    // moves.
    EXPECT_TRUE(build_proposed_moves(a, kind, ExpressMixMode::CleanUp, { .clean = 0.004f }, nullptr, {}).empty());
}

TEST(ProposedMoves, BusesAreBroughtOutLessForPreparedMembers) {
    const dsp::TrackAnalysis& a = test::generated_analysis();
    const dsp::TrackRole role{ Kind::Drums };
    const ProposalAmounts amounts{ .clean = 0.6f, .bring = 0.8f, .intensity = 0.5f, .style = 0 };
    ASSERT_FALSE(dsp::bus_bring_out_moves(a, role, 0, 0.8f, 0.5f).empty());

    struct Case {
        const char* what;
        BusContents bus;
        float bring;
    };
    // Bring-out is scaled by 1 - 0.4 * prepared / members. One of four gives 0.8 * 0.9 = 0.72, and
    // all prepared gives 0.8 * 0.6 = 0.48. An empty member list divides by one instead of zero.
    const std::vector<Case> cases{
        { "none prepared", { .members = { 1, 2, 3, 4 }, .count = 0 }, 0.8f },
        { "one of four", { .members = { 1, 2, 3, 4 }, .count = 1 }, 0.8f * (1.0f - 0.4f * 1.0f / 4.0f) },
        { "all prepared", { .members = { 1, 2 }, .count = 2 }, 0.8f * (1.0f - 0.4f * 2.0f / 2.0f) },
        { "no members divides by one", { .members = {}, .count = 1 }, 0.8f * (1.0f - 0.4f) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing a bus, and not a null pointer, is what selects the bus functions.
        EXPECT_EQ(build_proposed_moves(a, role.index(), ExpressMixMode::BringOut, amounts, &c.bus, {}),
                  proposed(dsp::bus_bring_out_moves(a, role, 0, c.bring, 0.5f)));
        // The clean-up part stays at 0.6 however many members are prepared; only bring-out is
        // reduced.
        EXPECT_EQ(build_proposed_moves(a, role.index(), ExpressMixMode::Both, amounts, &c.bus, {}),
                  proposed(joined(dsp::bus_clean_up_moves(a, role, 0.6f),
                                  dsp::bus_bring_out_moves(a, role, 0, c.bring, 0.5f))));
    }
    const BusContents bus{ .members = { 1 }, .count = 0 };
    EXPECT_EQ(build_proposed_moves(a, role.index(), ExpressMixMode::CleanUp, amounts, &bus, {}),
              proposed(dsp::bus_clean_up_moves(a, role, 0.6f)));
    EXPECT_TRUE(build_proposed_moves(a, role.index(), ExpressMixMode::BringOut, { .bring = 0.004f }, &bus, {}).empty());
}

} // namespace
} // namespace orvella::ui
