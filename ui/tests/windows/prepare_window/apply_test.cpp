/*
 * Checks how a settled Express Mix run is written into a document, from the single decisions up to
 * the whole step. The first tests work on a bare state or row: which console, lowering and
 * single-track flag are chosen, how tool arguments land in the settings, and how a new instrument
 * rebuilds a row's steps. The later ones use a fixture that builds a song, keeps a copy of the
 * opened project, runs the analysis until it settles and then applies. They compare the result,
 * its undo steps and its notices with that copy, so the copy has to be taken before the preview
 * changes the project.
 */
#include "windows/prepare_window/apply.hpp"

#include "support/express_mix_song.hpp"
#include "support/prepare_rows.hpp"
#include "support/notice_texts.hpp"
#include "windows/prepare_window/proposed_moves.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Kind = dsp::TrackRole::Kind;
using test::ready_row;

// The name is built from the key before the key is moved into the row; the other way round, the
// name would be made from a moved-from string.
ExpressMixRow bus_row(std::uint64_t id, std::string key) {
    ExpressMixRow row = ready_row(id, key + " bus", Kind::Other);
    row.bus_key = std::move(key);
    return row;
}

TEST(ExpressMixApply, ConsoleLoweringAndSingleTrack) {
    struct Case {
        const char* what;
        ExpressMixMode mode;
        std::uint8_t style;
        float intensity;
        int track_rows;
        std::optional<float> peak;
        bool room;
        bool limited;
        // Empty when no console is chosen. A single track row gives the opening's console instead
        // of an empty value.
        std::optional<Console> console;
        bool lower;
        bool single;
    };
    // No expected choice equals this pair, so a kept console cannot be mistaken for a chosen one;
    // the Iron case differs by its amount, 26 against 40.
    const Console opening{ ConsoleModel::Iron, 40.0f };
    // The amounts fit 50 times the intensity, held to 1 and rounded: 0.5 gives 25, 1.7 counts as 1
    // and gives 50, 0.51 gives 25.5 and so 26. Lowering starts above 0 dBFS without a limiter, so
    // 0.05 lowers and 0.0 does not. With a limiter it starts near -6, so -5.0 lowers and -6.5 does
    // not. With the room setting off, even 0.05 is left alone.
    const std::vector<Case> cases{
        { "Punchy at 0.5", ExpressMixMode::Both, 3, 0.5f, 2, {}, true, false, Console{ ConsoleModel::Discrete, 25.0f },
          false, false },
        { "Big held to full intensity", ExpressMixMode::BringOut, 4, 1.7f, 3, {}, true, false,
          Console{ ConsoleModel::Velvet, 50.0f }, false, false },
        { "a third rounds half away", ExpressMixMode::Both, 1, 0.51f, 2, {}, true, false,
          Console{ ConsoleModel::Iron, 26.0f }, false, false },
        { "clean-up leaves the console", ExpressMixMode::CleanUp, 3, 0.5f, 2, {}, true, false, {}, false, false },
        { "Transparent leaves the console", ExpressMixMode::Both, 0, 0.5f, 2, {}, true, false, {}, false, false },
        { "one track keeps the opening's console", ExpressMixMode::Both, 3, 0.5f, 1, {}, true, false, opening, false,
          true },
        { "a clipping mix is lowered", ExpressMixMode::Both, 0, 0.5f, 2, 0.05f, true, false, {}, true, false },
        { "0 dBFS exactly is not", ExpressMixMode::Both, 0, 0.5f, 2, 0.0f, true, false, {}, false, false },
        { "no room kept", ExpressMixMode::Both, 0, 0.5f, 2, 0.05f, false, false, {}, false, false },
        { "a limited master from -6 dBFS", ExpressMixMode::Both, 0, 0.5f, 2, -5.0f, true, true, {}, true, false },
        { "a limited master below", ExpressMixMode::Both, 0, 0.5f, 2, -6.5f, true, true, {}, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpressMixState state;
        state.baseline_console = opening;
        state.settings.style = c.style;
        state.settings.intensity = c.intensity;
        state.settings.room = c.room;
        state.master_limited = c.limited;
        state.peak_db = c.peak;
        state.has_plans = true;
        for (int i = 0; i < c.track_rows; ++i)
            state.rows.push_back(ready_row(static_cast<std::uint64_t>(i + 1), "Track", Kind::Keys));
        // Every case carries a bus row too. The one-track case must still come out as single,
        // which shows that buses are not counted as tracks.
        state.rows.push_back(bus_row(50, "keys"));
        const ApplyChoices choices = express_mix_apply_choices(state, c.mode);
        EXPECT_EQ(choices.console, c.console);
        EXPECT_EQ(choices.lower, c.lower);
        EXPECT_EQ(choices.single, c.single);
    }
    // The peak is far above 0 and there are two tracks, so only the absent plans can keep the
    // lowering off.
    ExpressMixState unplanned;
    unplanned.peak_db = 3.0f;
    unplanned.rows = { ready_row(1, "A", Kind::Keys), ready_row(2, "B", Kind::Keys) };
    EXPECT_FALSE(express_mix_apply_choices(unplanned, ExpressMixMode::Both).lower) << "nothing planned yet";
}

TEST(ExpressMixApply, NoticeShowsOneDecimal) {
    EXPECT_EQ(express_mix_lowered_notice(1.1f), "Express Mix lowered the mix by 1.1 dB on the master: it would have clipped");
    EXPECT_EQ(express_mix_lowered_notice(16.3f), "Express Mix lowered the mix by 16.3 dB on the master: it would have clipped");
}

TEST(ExpressMixTool, ArgumentsGoIntoTheStateInTheirOrder) {
    // Names match whatever their case; an unknown or empty name gives no index rather than a
    // default style.
    EXPECT_EQ(express_mix_style_index("punchy"), 3);
    EXPECT_EQ(express_mix_style_index("BIG"), 4);
    EXPECT_EQ(express_mix_style_index("Transparent"), 0);
    EXPECT_EQ(express_mix_style_index("loud"), std::nullopt);
    EXPECT_EQ(express_mix_style_index(""), std::nullopt);

    ExpressMixState state;
    // Copied before the write, to tell the settings a style leaves alone from those its preset
    // replaces.
    const ExpressMixSettings opened = state.settings;
    write_tool_args(state, ExpressMixToolArgs{ .style = 3 });
    EXPECT_EQ(state.settings.style, 3);
    EXPECT_EQ(state.settings.depth, 0.3f);
    EXPECT_EQ(state.settings.ambience, 0.55f);
    EXPECT_EQ(state.settings.wide, 0.5f);
    EXPECT_EQ(state.settings.clean, opened.clean) << "absent arguments keep what opening gave";
    EXPECT_EQ(state.settings.intensity, opened.intensity);

    // A given dose wins over the style's preset; numbers are held to 0..1.
    ExpressMixState given;
    // Style 4 sets depth and wide to 0.55, while the ambience given here, 0.1, replaces the
    // preset's value. This holds only if the preset is written before the single doses. Clean 1.5
    // is held to 1 and bring_out -0.2 to 0.
    write_tool_args(given, ExpressMixToolArgs{ .style = 4,
                                               .clean = 1.5f,
                                               .bring_out = -0.2f,
                                               .ambience = 0.1f,
                                               .intensity = 0.8f,
                                               .buses = true,
                                               .headroom = false,
                                               .balance = 0.25f });
    EXPECT_EQ(given.settings.clean, 1.0f);
    EXPECT_EQ(given.settings.bring, 0.0f);
    EXPECT_EQ(given.settings.depth, 0.55f);
    EXPECT_EQ(given.settings.ambience, 0.1f);
    EXPECT_EQ(given.settings.wide, 0.55f);
    EXPECT_EQ(given.settings.intensity, 0.8f);
    EXPECT_TRUE(given.group_buses);
    EXPECT_FALSE(given.settings.room);
    EXPECT_EQ(given.settings.balance_dose, 0.25f);
}

// Naming a track's instrument proposes its steps anew for that instrument,
// as choosing it in the window does: the row is not left without steps.
TEST(ExpressMixTool, ANamedInstrumentRebuildsTheSteps) {
    ExpressMixState state;
    state.settings.clean = 0.7f;
    state.settings.bring = 0.6f;
    ExpressMixRow row = ready_row(1, "Audio 1", Kind::Other);
    row.proposal->found_by = FoundBy::NotFound;
    row.kept_modules = { "eq" };
    // Repeats by hand what the settings hold. Intensity and style are not set above, so 0.5 and 0
    // have to match the defaults of the settings, or the expected steps may differ from the
    // rebuilt ones.
    const ProposalAmounts amounts{ .clean = 0.7f, .bring = 0.6f, .intensity = 0.5f, .style = 0 };
    row.proposal->moves = build_proposed_moves(row.proposal->analysis, row.proposal->stem_kind, ExpressMixMode::Both,
                                               amounts, nullptr, row.kept_modules);

    const std::uint8_t vocal = dsp::TrackRole{ Kind::VocalFemale }.index();
    const std::vector<ProposedMove> expected = build_proposed_moves(row.proposal->analysis, vocal, ExpressMixMode::Both,
                                                                    amounts, nullptr, row.kept_modules);
    // Two empty lists would compare equal and prove nothing, and front() below needs at least one
    // step.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(choose_row_instrument(row, vocal, state.settings, ExpressMixMode::Both));
    EXPECT_EQ(row.proposal->stem_kind, vocal);
    EXPECT_EQ(row.proposal->found_by, FoundBy::Chosen);
    EXPECT_EQ(row.proposal->moves, expected);

    // The same role again leaves the row, dose changes included, alone.
    row.proposal->moves.front().amount = 0.9f;
    // Set to something other than Chosen, so that an unwanted rewrite of the row would be seen.
    row.proposal->found_by = FoundBy::Name;
    EXPECT_FALSE(choose_row_instrument(row, vocal, state.settings, ExpressMixMode::Both));
    EXPECT_EQ(row.proposal->moves.front().amount, 0.9f);
    EXPECT_EQ(row.proposal->found_by, FoundBy::Name);

    // A row not yet ready is not touched.
    ExpressMixRow waiting = ready_row(2, "Audio 2", Kind::Other);
    // The row has a proposal and the role is a new one, so the status alone makes the call refuse.
    waiting.status = RowStatus::Listened;
    EXPECT_FALSE(choose_row_instrument(waiting, vocal, state.settings, ExpressMixMode::Both));

    // A bus row's steps are proposed for a bus.
    ExpressMixRow bus = ready_row(3, "Bus", Kind::Other);
    // With contents set, the steps are built with a pointer to them, where a track row passes
    // null.
    bus.bus = BusContents{ .members = { 1, 2 }, .count = 2 };
    const std::uint8_t drums = dsp::TrackRole{ Kind::Drums }.index();
    EXPECT_TRUE(choose_row_instrument(bus, drums, state.settings, ExpressMixMode::Both));
    EXPECT_EQ(bus.proposal->moves, build_proposed_moves(bus.proposal->analysis, drums, ExpressMixMode::Both, amounts,
                                                        &*bus.bus, bus.kept_modules));
}

// A settled run on generated audio, ready to apply.
struct ApplyFixture : test::ExpressMixSong {
    std::optional<Document> document{};
    // The project as it was before the preview, and the measure for what apply and undo leave
    // behind.
    Project opening{};
    ExpressMixState state{};

    // The order matters: the opening is copied before the run starts, and style and intensity are
    // set before settling so that the plans use them. A failed ASSERT in here ends only this
    // function, not the test that called it.
    void start(const std::vector<std::string>& names, std::uint8_t style = 3, bool limiter = false) {
        Project p = song();
        std::vector<std::uint64_t> ids;
        for (const std::string& name : names)
            ids.push_back(track(p, name));
        // Differs from the Discrete 25 that style 3 chooses at intensity 0.5, so a changed console
        // can be told from a kept one.
        p.console = Console{ ConsoleModel::Velvet, 10.0f };
        if (limiter)
            p.master.inserts.push_back(Insert{ .id = p.next_id++, .effect = "limiter" });
        document.emplace(open(std::move(p)));
        opening = document->project();
        open_express_mix(state, opening, ids, ExpressMixMode::Both);
        state.settings.style = style;
        state.settings.intensity = 0.5f;
        ASSERT_TRUE(settle(state, *document));
        ASSERT_TRUE(state.has_plans);
    }
    /** The utility's lowering on the master, none without one. */
    std::optional<float> lowered() const {
        const Master& master = document->project().master;
        if (!master.headroom)
            return std::nullopt;
        // The master's headroom record names its utility by insert id. The gain is negative when
        // it lowers, so -1.1 is returned as 1.1.
        for (const Insert& insert : master.inserts)
            if (insert.id == master.headroom->trim)
                return -insert.params.at("gain");
        return std::nullopt;
    }
    // Ids taken since the opening may have moved the counter on. Setting it back lets the
    // comparison cover the rest of the project.
    Project without_id_counter(Project p) const {
        p.next_id = opening.next_id;
        return p;
    }
};

TEST_F(ApplyFixture, OneUndoStepBackToTheOpening) {
    start({ "Kick", "Bass", "Lead Vox" });
    EXPECT_NE(without_id_counter(document->project()), opening) << "the preview plays";
    // Counted with the preview already playing, so the one step more comes from apply alone.
    const std::size_t steps = document->history.undo_stack.size();
    apply_express_mix(state, *document, ExpressMixMode::Both);
    EXPECT_FALSE(state.is_open());
    EXPECT_TRUE(state.rows.empty());
    ASSERT_EQ(document->history.undo_stack.size(), steps + 1);
    EXPECT_EQ(document->history.undo_stack.back().label, "Express Mix");
    EXPECT_EQ(without_id_counter(document->history.undo_stack.back().snapshot), opening)
        << "the snapshot is the opening, not the preview";
    const Project& applied = document->project();
    EXPECT_EQ(applied.console, (Console{ ConsoleModel::Discrete, 25.0f }));
    EXPECT_TRUE(applied.extensions.contains(std::string{ k_express_mix_extension }));
    for (const auto& t : applied.tracks)
        EXPECT_TRUE(t->prepared.has_value()) << t->name;
    ASSERT_TRUE(document->history.undo());
    EXPECT_EQ(without_id_counter(document->project()), opening);
}

TEST_F(ApplyFixture, CleanUpAndTransparentLeaveTheConsole) {
    // Style 3 would choose a console in the Both mode, so here it is the clean-up mode that keeps
    // the opening's.
    start({ "Kick", "Bass" });
    apply_express_mix(state, *document, ExpressMixMode::CleanUp);
    EXPECT_EQ(document->project().console, opening.console);
}

TEST_F(ApplyFixture, TransparentLeavesTheConsole) {
    start({ "Kick", "Bass" }, 0);
    apply_express_mix(state, *document, ExpressMixMode::Both);
    EXPECT_EQ(document->project().console, opening.console);
}

TEST_F(ApplyFixture, ASingleTrackStoresNothingAndLeavesTheMaster) {
    start({ "Bass" });
    // Set by hand after settling, and high enough that a mix of two tracks would be lowered.
    state.peak_db = 3.0f;
    apply_express_mix(state, *document, ExpressMixMode::Both);
    EXPECT_FALSE(document->project().extensions.contains(std::string{ k_express_mix_extension }));
    EXPECT_EQ(document->project().master, opening.master);
    EXPECT_EQ(document->project().console, opening.console);
    EXPECT_TRUE(document->notices.empty());
}

TEST_F(ApplyFixture, AClippingMixIsLoweredWithANotice) {
    start({ "Kick", "Bass" });
    state.peak_db = 0.05f;
    document->notices.clear();
    apply_express_mix(state, *document, ExpressMixMode::Both);
    ASSERT_TRUE(lowered().has_value());
    // 0.05 lowered to -1 dB needs 1.05, rounded up to the tenth: 1.1.
    EXPECT_FLOAT_EQ(*lowered(), 1.1f);
    EXPECT_EQ(notice_texts(document->notices),
              std::vector<std::string>{ "Express Mix lowered the mix by 1.1 dB on the master: it would have clipped" });
}

TEST_F(ApplyFixture, ALimitedMasterIsLoweredQuietly) {
    start({ "Kick", "Bass" }, 3, true);
    // The state has to learn of the limiter from the insert on the master; the test does not set
    // the flag.
    ASSERT_TRUE(state.master_limited);
    state.peak_db = -5.0f;
    document->notices.clear();
    apply_express_mix(state, *document, ExpressMixMode::Both);
    ASSERT_TRUE(lowered().has_value());
    // From -5 down to -6 dB is 1.0. A limited mix is lowered without a notice, as it is not said
    // to clip.
    EXPECT_FLOAT_EQ(*lowered(), 1.0f);
    EXPECT_TRUE(document->notices.empty());
}

TEST_F(ApplyFixture, ASingleTrackSwitchedOffRecordsNothing) {
    start({ "Bass" });
    state.rows[0].include = false;
    // The row is changed directly, so the preview has to be marked as out of date by hand before
    // settling rebuilds it without the track.
    state.preview_dirty = true;
    ASSERT_TRUE(settle(state, *document));
    const std::size_t steps = document->history.undo_stack.size();
    apply_express_mix(state, *document, ExpressMixMode::Both);
    EXPECT_EQ(document->history.undo_stack.size(), steps);
    EXPECT_EQ(without_id_counter(document->project()), opening);
}

} // namespace
} // namespace orvella::ui
