/*
 * Tests the run that listens to a song's tracks, proposes steps for each and matches their
 * loudness. The first tests call single functions on small songs and rows built by hand: the
 * worker limit, the instrument of a track or bus, the wait of a bus row, the fingerprint and
 * silence. The fixture tests open a document, start a run with open_express_mix, drive it with
 * settle or finish_express_mix_analysis and end it with close_express_mix. In between they read
 * and change the same ExpressMixState, which holds the rows, their jobs and the pointer flag.
 */
#include "orvella/ui/windows/prepare_window/analysis_run.hpp"

#include "orvella/ui/windows/prepare_window/track_plan.hpp"
#include "support/express_mix_song.hpp"
#include "support/prepare_rows.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Kind = dsp::TrackRole::Kind;
using test::generated_analysis;
using test::ready_row;

// RowInstrument and the proposal hold a role as its index, so expected values pass through
// TrackRole to be comparable.
std::uint8_t index_of(Kind kind) {
    return dsp::TrackRole{ kind }.index();
}

TEST(ExpressMixRun, WorkerLimitFollowsTheHardwareThreads) {
    // The expected limits are half the threads, rounded down and kept between 2 and 8: 7 gives 3,
    // 15 gives 7, 1 is raised to 2 and 32 is cut to 8. An unknown thread count gives 3.
    const std::vector<std::pair<std::optional<unsigned>, std::size_t>> cases{
        { std::nullopt, 3 }, { 1u, 2 }, { 3u, 2 }, { 4u, 2 }, { 5u, 2 },
        { 6u, 3 },           { 7u, 3 }, { 15u, 7 }, { 16u, 8 }, { 32u, 8 },
    };
    for (const auto& [threads, limit] : cases)
        EXPECT_EQ(express_mix_worker_limit(threads), limit) << (threads ? *threads : 0u);
    const std::optional<unsigned> here = available_parallelism();
    // Checked before the dereference below; the test also requires that the machine it runs on can
    // report its thread count.
    ASSERT_TRUE(here.has_value());
    EXPECT_GE(*here, 1u);
}

// A small project for the instrument tests, built track by track. It starts no run and needs no
// document.
struct Song {
    Project p = Project::create("song", 48000);
    // Adds a track and returns its id. The insert, if given, becomes the track's first and takes
    // its id from the project's own counter; the stored text goes in as it is, even when it names
    // no role.
    std::uint64_t track(std::string name, std::optional<std::string> first_insert = std::nullopt,
                        std::optional<std::string> stored = std::nullopt) {
        const std::uint64_t id = p.add_track(std::move(name));
        Track* t = p.track_mut(id);
        if (first_insert)
            t->inserts.push_back(Insert{ .id = p.next_id++, .effect = *first_insert });
        if (stored)
            t->prepared = Prepared{ .instrument = *stored };
        return id;
    }
    // Names in track order, including the one of the row being tested.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& t : p.tracks)
            out.push_back(t->name);
        return out;
    }
};

TEST(ExpressMixRun, TrackRowInstruments) {
    struct Case {
        const char* what;
        std::vector<std::string> names; // the last is the row's
        std::optional<std::string> first_insert;
        std::optional<std::string> stored;
        RowInstrument expected;
    };
    // A stored role wins over the name, and a drum or synthesizer insert decides where the name
    // tells nothing. A compressor says nothing about the source, so it gives Other, and a stored
    // text that is no role counts as if none were stored. The vocal cases also depend on the other
    // tracks: "Vox 2" is a backing voice only beside a lead that is itself a voice.
    const std::vector<Case> cases{
        { "a lead-named vocal stays a vocal", { "Gtr", "Lead Vox" }, {}, {},
          { index_of(Kind::VocalMale), FoundBy::Name } },
        { "a second vocal backs the lead", { "Lead Vox", "Vox 2" }, {}, {},
          { index_of(Kind::BackingVocals), FoundBy::Name } },
        { "no lead, no backing", { "Gtr", "Vox 2" }, {}, {}, { index_of(Kind::VocalMale), FoundBy::Name } },
        { "a lead that is no voice leaves the vocal alone", { "Lead Gtr", "Vox 2" }, {}, {},
          { index_of(Kind::VocalMale), FoundBy::Name } },
        { "a nameless drum machine", { "Audio 3" }, "drums", {}, { index_of(Kind::Drums), FoundBy::Contents } },
        { "a nameless synthesizer", { "Audio 3" }, "synth", {}, { index_of(Kind::Synth), FoundBy::Contents } },
        { "a nameless effect", { "Audio 3" }, "compressor", {}, { index_of(Kind::Other), FoundBy::NotFound } },
        { "nameless without inserts", { "Audio 3" }, {}, {}, { index_of(Kind::Other), FoundBy::NotFound } },
        { "a stored snare wins over the name", { "Lead Vox" }, {}, "snare",
          { index_of(Kind::Snare), FoundBy::Chosen } },
        { "a stored text that is no role", { "Audio 3" }, {}, "space", { index_of(Kind::Other), FoundBy::NotFound } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Song song;
        // Ends up as the id of the last track, the one under test. The earlier tracks get only a
        // name, as they serve just as its surroundings.
        std::uint64_t id = 0;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            id = i + 1 == c.names.size() ? song.track(c.names[i], c.first_insert, c.stored) : song.track(c.names[i]);
        dsp::TrackAnalysis analysis = generated_analysis();
        // Every case gets this pitched analysis, so the nameless cases also show that a pitch
        // alone does not make a track a voice.
        analysis.has_pitch = true;
        analysis.pitch_hz = 110.0f; // a low voice
        EXPECT_EQ(track_row_instrument(song.p, id, analysis, song.names()), c.expected);
    }
    Song empty;
    // No track has the id 42 in an empty project; the answer is a default RowInstrument, not a
    // failure.
    EXPECT_EQ(track_row_instrument(empty.p, 42, generated_analysis(), {}), RowInstrument{});
}

TEST(ExpressMixRun, BusRowFamilies) {
    struct Case {
        const char* what;
        std::string bus_name;
        std::optional<std::string> bus_stored;
        std::vector<std::pair<std::string, std::optional<std::string>>> members; // name, stored role
        RowInstrument expected;
    };
    // The first two cases are ties, two against two and one against one, and go to keys and bass
    // although a guitar and a drum come first among the members. In the third, names alone would
    // give three guitars; the stored roles make it two drums against one guitar. A snare stored on
    // the bus itself is widened to its family, Drums.
    const std::vector<Case> cases{
        { "two guitars and two keys give keys", "Bus 1", {},
          { { "Gtr 1", {} }, { "Piano", {} }, { "Gtr 2", {} }, { "Rhodes", {} } },
          { index_of(Kind::Keys), FoundBy::Contents } },
        { "a drum and a bass give bass", "Bus 1", {}, { { "Kick", {} }, { "Bass", {} } },
          { index_of(Kind::Bass), FoundBy::Contents } },
        { "stored member roles come before names", "Bus 1", {},
          { { "Gtr 1", "snare" }, { "Gtr 2", "kick" }, { "Gtr 3", {} } },
          { index_of(Kind::Drums), FoundBy::Contents } },
        { "the bus's own name", "Drum bus", {}, { { "Gtr 1", {} } }, { index_of(Kind::Drums), FoundBy::Name } },
        { "the bus's stored role, as its group", "Bus 1", "snare", { { "Gtr 1", {} } },
          { index_of(Kind::Drums), FoundBy::Chosen } },
        { "nothing tells", "Bus 1", {}, { { "Audio 1", {} } }, { index_of(Kind::Other), FoundBy::NotFound } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Song song;
        BusContents bus;
        // The bus refers to its members by id, so they must be in the project before the lookup
        // runs.
        for (const auto& [name, stored] : c.members)
            bus.members.push_back(song.track(name, std::nullopt, stored));
        const std::uint64_t id = song.track(c.bus_name, std::nullopt, c.bus_stored);
        EXPECT_EQ(bus_row_instrument(song.p, id, bus), c.expected);
    }
}

TEST(ExpressMixRun, BusRowsWaitForTheirMembersInThePreview) {
    ExpressMixState state;
    ExpressMixRow member = ready_row(1, "Gtr 1", Kind::ElectricGuitar);
    ExpressMixRow bus = ready_row(3, "Gtr bus", Kind::ElectricGuitar);
    bus.status = RowStatus::Waiting;
    bus.proposal.reset();
    // Member 2 has no row in the state. It must not hold the bus back, or the checks below could
    // never see it released.
    bus.bus = BusContents{ .members = { 1, 2 }, .count = 1 };
    state.rows = { member, ready_row(5, "Bass", Kind::Bass), bus };
    // Reads the state afresh at each call. The rows were copied into it, so the steps below change
    // state.rows[0]; a change to the local member would have no effect.
    const auto held = [&] { return bus_row_held_back(state, state.rows[2]); };
    EXPECT_TRUE(held()) << "a member ready but not yet applied";
    state.rows[0].applied = true;
    EXPECT_FALSE(held());
    state.rows[0].applied = false;
    state.rows[0].include = false;
    EXPECT_FALSE(held()) << "a member switched off";
    state.rows[0].include = true;
    state.rows[0].status = RowStatus::Failed;
    EXPECT_FALSE(held()) << "a failed member";
    state.rows[0].status = RowStatus::Listening;
    EXPECT_TRUE(held()) << "a member still listening";
    // The member is still listening at this point, so only the switch to "Before" can release the
    // bus.
    state.after = false;
    EXPECT_FALSE(held()) << "\"Before\" chosen";
    EXPECT_FALSE(bus_row_held_back(state, state.rows[1])) << "a track row never waits";
}

TEST(ExpressMixRun, FingerprintTellsWhenTheMatchIsDue) {
    ExpressMixState state;
    ExpressMixRow row = ready_row(1, "Snare", Kind::Snare);
    const dsp::CompressorMove compressor{ .ratio = 3.0f, .attack_ms = 10.0f, .release_ms = 120.0f, .threshold_db = -22.0f,
                                          .reduction_db = 4.0f };
    // Two steps switched on and one off, so the fingerprint can be checked for what it holds and,
    // further down, for what switching a step on adds.
    row.proposal->moves = { { .step = { compressor }, .amount = 0.5f, .on = true },
                            { .step = { dsp::DeEsserMove{ .voice = true } }, .amount = 0.5f, .on = true },
                            { .step = { dsp::TransientsMove{} }, .amount = 0.5f, .on = false } };
    const std::optional<LevelMatchInput> first = level_match_input(state, row);
    ASSERT_TRUE(first.has_value());
    // The strip settings, the trim, then the de-esser's parameters.
    std::size_t trim_at = 0;
    // The trim is found by name because the number of strip settings before it is not fixed here.
    // Without a match the loop stops at the size, which the ASSERT below catches before the index
    // is used.
    while (trim_at < first->fingerprint.size() && first->fingerprint[trim_at].first != "trim")
        ++trim_at;
    ASSERT_LT(trim_at, first->fingerprint.size());
    EXPECT_GT(trim_at, 0u);
    EXPECT_EQ(first->fingerprint[trim_at].second, first->trim);
    ASSERT_LT(trim_at + 1, first->fingerprint.size());
    EXPECT_EQ(first->fingerprint[trim_at + 1].first, "deesser/frequency");
    // The de-esser's entries close the list: the transients step after it is switched off and adds
    // nothing.
    EXPECT_EQ(first->fingerprint.back().first, "deesser/lookahead");
    const std::optional<std::pair<float, float>> level = working_level_gain(state, row);
    // The trim is the second value of the working level gain, or zero where there is no level to
    // give one.
    EXPECT_EQ(first->trim, level ? level->second : 0.0f);

    // A dose moved and moved back gives the same fingerprint; a switch does not.
    row.proposal->moves[0].amount = 0.9f;
    EXPECT_NE(level_match_input(state, row)->fingerprint, first->fingerprint);
    // The very same float is put back, so the fingerprints can be compared exactly, without a
    // tolerance.
    row.proposal->moves[0].amount = 0.5f;
    EXPECT_EQ(level_match_input(state, row)->fingerprint, first->fingerprint);
    row.proposal->moves[2].on = true;
    EXPECT_NE(level_match_input(state, row)->fingerprint, first->fingerprint);
    // Without a proposal there is nothing to measure, which is an empty result and not an empty
    // fingerprint.
    row.proposal.reset();
    EXPECT_FALSE(level_match_input(state, row).has_value());
}

TEST(ExpressMixRun, SilenceIsTheReportFloor) {
    // A default analysis, with nothing measured, counts as silent. The zeros below, one second at
    // 48000 Hz, check that really analysing silence leads to the same answer.
    dsp::TrackAnalysis analysis;
    EXPECT_TRUE(analysis_is_silent(analysis));
    EXPECT_FALSE(analysis_is_silent(generated_analysis()));
    const std::vector<float> zeros(48000, 0.0f);
    EXPECT_TRUE(analysis_is_silent(dsp::analyze_for_preparation(zeros, zeros, 48000)));
}

using RunFixture = test::ExpressMixSong;

// Listened counts along with Listening, so a row is included from the start of its listening until
// its status moves on.
std::size_t listening_rows(const ExpressMixState& state) {
    return static_cast<std::size_t>(std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) {
        return r.status == RowStatus::Listening || r.status == RowStatus::Listened;
    }));
}

// The first step whose dose moves the loudness fingerprint.
ProposedMove* dosed_step(const ExpressMixState& state, ExpressMixRow& row) {
    // The row must have a proposal, since both optionals are dereferenced unchecked.
    const auto before = level_match_input(state, row)->fingerprint;
    for (ProposedMove& m : row.proposal->moves) {
        const float kept = m.amount;
        // Jumps to the far side of the range, so the trial dose differs from the kept one by at
        // least 0.4: 0.6 becomes 0.1 and 0.5 becomes 0.95.
        m.amount = kept > 0.5f ? 0.1f : 0.95f;
        const bool moves = level_match_input(state, row)->fingerprint != before;
        // Put back before the result is used, so the row leaves unchanged whichever way the search
        // ends. The returned pointer refers into the row's own list of moves and is good only
        // while that list stays in place.
        m.amount = kept;
        if (moves)
            return &m;
    }
    return nullptr;
}

// A row counts while it holds a level job, that is, while its loudness match is under way.
std::size_t matching_rows(const ExpressMixState& state) {
    return static_cast<std::size_t>(std::count_if(state.rows.begin(), state.rows.end(),
                                                  [](const ExpressMixRow& r) { return r.level_job != nullptr; }));
}

// Ten tracks on a machine of four threads: two at a time, in row order, and
// a free worker is taken in the very call that frees it.
TEST_F(RunFixture, TenRowsListenTwoAtATimeInOrder) {
    Project p = song();
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(track(p, "Gtr " + std::to_string(i + 1)));
    Document document = open(std::move(p));
    ExpressMixState state;
    open_express_mix(state, document.project(), ids, ExpressMixMode::Both);
    ASSERT_EQ(state.rows.size(), 10u);

    // Row indices in the order they were first seen to have left Waiting. Rows found in the same
    // pass are added by index, so the order is checked between passes, not within one.
    std::vector<std::size_t> started;
    std::size_t most = 0;
    // Once false it stays false, so a single idle worker anywhere in the run fails the test at the
    // end.
    bool kept_busy = true;
    const auto each = [&] {
        for (std::size_t i = 0; i < state.rows.size(); ++i)
            if (state.rows[i].status != RowStatus::Waiting &&
                std::find(started.begin(), started.end(), i) == started.end())
                started.push_back(i);
        most = std::max(most, listening_rows(state));
        // The family bus the preview makes for the guitars gets a row of
        // its own, held back until its members sound as proposed.
        const bool waiting = std::any_of(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) {
            // Bus rows are left out because they wait for their members, not for a worker;
            // counting them would make a free worker look like a fault.
            return r.status == RowStatus::Waiting && !r.bus.has_value();
        });
        // While a track row still waits, exactly two must be listening. Once none waits, fewer
        // may, as the last ones finish.
        kept_busy = kept_busy && (!waiting || listening_rows(state) == 2);
    };
    // Four threads give a limit of two, as in the table of the worker limit test.
    ASSERT_TRUE(settle(state, document, 4u, each));
    EXPECT_EQ(most, 2u);
    EXPECT_TRUE(kept_busy) << "a row waited while a worker was free";
    // Must hold before the range of ten is taken below, which would otherwise run past the end.
    // More than ten is allowed, since bus rows can start too.
    ASSERT_GE(started.size(), 10u);
    EXPECT_EQ(std::vector<std::size_t>(started.begin(), started.begin() + 10),
              (std::vector<std::size_t>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    for (std::size_t i = 10; i < state.rows.size(); ++i)
        EXPECT_TRUE(state.rows[i].bus.has_value()) << "only bus rows come after the chosen tracks";
    for (const ExpressMixRow& row : state.rows) {
        SCOPED_TRACE(row.name);
        // Bus rows get their instrument from their members, so the checks for a track found by
        // name do not apply to them.
        if (row.bus.has_value())
            continue;
        EXPECT_EQ(row.status, RowStatus::Ready) << row.failure;
        ASSERT_TRUE(row.proposal.has_value());
        EXPECT_EQ(row.proposal->stem_kind, index_of(Kind::ElectricGuitar));
        EXPECT_EQ(row.proposal->found_by, FoundBy::Name);
        EXPECT_FALSE(row.proposal->moves.empty());
        EXPECT_TRUE(row.applied) << "the preview carries every row";
        EXPECT_FALSE(row.measured_params.empty()) << "its loudness was matched";
    }
    close_express_mix(state, document.history);
}

TEST_F(RunFixture, SilenceAndMissingTracksFailAndLeaveTheRun) {
    Project p = song();
    // Two ways to fail: this track has a source, but a silent one, while the next is added to the
    // project with no source at all. Each has its own message, and the bass shows that neither
    // stops the rest of the run.
    const std::uint64_t quiet = track(p, "Vox", test::k_silent_source);
    const std::uint64_t empty = p.add_track("Empty");
    const std::uint64_t heard = track(p, "Bass");
    Document document = open(std::move(p));
    ExpressMixState state;
    open_express_mix(state, document.project(), { quiet, empty, heard }, ExpressMixMode::Both);
    ASSERT_TRUE(settle(state, document));
    ASSERT_EQ(state.rows.size(), 3u);
    EXPECT_EQ(state.rows[0].status, RowStatus::Failed);
    EXPECT_EQ(state.rows[0].failure, "The track is silent");
    // A failed row is also switched off, so it takes no further part unless it is included again.
    EXPECT_FALSE(state.rows[0].include);
    EXPECT_FALSE(state.rows[0].proposal.has_value());
    EXPECT_EQ(state.rows[1].status, RowStatus::Failed);
    EXPECT_EQ(state.rows[1].failure, "The track plays nothing");
    EXPECT_FALSE(state.rows[1].include);
    EXPECT_EQ(state.rows[2].status, RowStatus::Ready) << state.rows[2].failure;
    EXPECT_TRUE(state.rows[2].include);
    close_express_mix(state, document.history);
}

// A dose dragged with the pointer held starts no measurement; on release at
// most two start; steps back where they were measured start none.
TEST_F(RunFixture, LoudnessMatchesWaitForThePointerAndForAChange) {
    Project p = song();
    std::vector<std::uint64_t> ids;
    for (const char* name : { "Kick", "Snare", "Bass", "Keys" })
        ids.push_back(track(p, name));
    Document document = open(std::move(p));
    ExpressMixState state;
    open_express_mix(state, document.project(), ids, ExpressMixMode::Both);
    ASSERT_TRUE(settle(state, document));
    // The starting point for the counts below: every match of the first pass has ended, so a job
    // seen later was started by a later call.
    ASSERT_EQ(matching_rows(state), 0u);

    // False because the settled state gives the call nothing to change.
    EXPECT_TRUE(finish_express_mix_analysis(state, document, ExpressMixMode::Both, 4u) == false);
    EXPECT_EQ(matching_rows(state), 0u) << "nothing changed, nothing measured";

    // Pointers into the rows' own moves. They are used until the end of the test, across settle
    // and the calls in between, so those lists must not be replaced or moved meanwhile.
    std::vector<ProposedMove*> dosed;
    for (ExpressMixRow& row : state.rows) {
        ASSERT_TRUE(row.proposal.has_value()) << row.name;
        dosed.push_back(dosed_step(state, row));
        ASSERT_NE(dosed.back(), nullptr) << row.name;
        dosed.back()->amount = 0.95f;
    }
    state.pointer_held = true;
    (void)finish_express_mix_analysis(state, document, ExpressMixMode::Both, 4u);
    EXPECT_EQ(matching_rows(state), 0u) << "the pointer is held";
    state.pointer_held = false;
    (void)finish_express_mix_analysis(state, document, ExpressMixMode::Both, 4u);
    // All four rows are due, but four threads allow two matches at a time; the other two wait
    // until settle carries the run on.
    EXPECT_EQ(matching_rows(state), 2u);
    ASSERT_TRUE(settle(state, document));
    // The fingerprint stored with a measurement equals the current one. This equality is what
    // tells the next call that no new match is due.
    for (const ExpressMixRow& row : state.rows)
        EXPECT_EQ(row.measured_params, level_match_input(state, row)->fingerprint) << row.name;

    // Measured at 0.95 now; back to 0.95 after a detour starts nothing.
    for (ProposedMove* m : dosed)
        m->amount = 0.3f;
    // The call sees the dose at 0.3 and would find a match due, but the held pointer keeps it from
    // starting.
    state.pointer_held = true;
    (void)finish_express_mix_analysis(state, document, ExpressMixMode::Both, 4u);
    for (ProposedMove* m : dosed)
        m->amount = 0.95f;
    // Released only after the doses are back at 0.95, so the fingerprints equal the measured ones
    // again and the detour costs no measurement.
    state.pointer_held = false;
    (void)finish_express_mix_analysis(state, document, ExpressMixMode::Both, 4u);
    EXPECT_EQ(matching_rows(state), 0u);
    close_express_mix(state, document.history);
}

} // namespace
} // namespace orvella::ui
