/*
 * Exercises the Express Mix state and its commands with no window and no audio: a small project is
 * built, the state is opened on a list of track ids, and the chosen page, rows and settings are
 * compared with what the project calls for. Opening reads the settings stored in the project's
 * extensions, so tests that need them store an entry before they open. Closing and the bypass and
 * remove commands go through a History, whose undo stack shows whether a change became a step. The
 * expected values use positional initialisers, so they depend on the field order of the settings.
 */
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include "orvella/core/history.hpp"
#include "windows/prepare_window/express_mix_commands.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Ids = std::vector<std::uint64_t>;

// A small project built track by track; every helper returns the new id.
struct Song {
    // Open to the tests, which edit it directly for what the helpers don't cover, such as sends,
    // the master or a VCA track.
    Project p = Project::create("song", 48000);

    // The parent is given by id, so the bus has to be added before the tracks inside it.
    std::uint64_t audio(std::string name, std::optional<std::uint64_t> parent = std::nullopt) {
        const std::uint64_t id = p.add_track(std::move(name));
        p.track_mut(id)->parent = parent;
        return id;
    }
    // Without an instrument the bus has no preparation record and stands for one the user made.
    // With one, the record carries the instrument alone, with no inserts, which is enough for
    // "space_room" to be taken as a space return.
    std::uint64_t bus(std::string name, std::optional<std::string> instrument = std::nullopt) {
        const std::uint64_t id = p.add_track(std::move(name));
        Track& t = *p.track_mut(id);
        t.kind = TrackKind::Bus;
        if (instrument)
            t.prepared = Prepared{ .instrument = *instrument };
        return id;
    }
    // A track whose preparation put one equaliser on it.
    std::uint64_t prepared(std::string name, bool cleaned = true) {
        // The insert's id is drawn from the project's own counter and listed again in the record;
        // that shared id ties the equaliser to the preparation. With `cleaned` false the insert
        // and the record are still there, but the record claims no work done.
        const std::uint64_t id = audio(std::move(name));
        Track& t = *p.track_mut(id);
        const std::uint64_t insert = p.next_id++;
        t.inserts.push_back(Insert{ .id = insert, .effect = "eq" });
        t.prepared = Prepared{ .instrument = "bass", .cleaned = cleaned, .inserts = { insert } };
        return id;
    }
    // The text must be valid JSON even where a test wants unreadable settings, because parse
    // throws on a syntax error before the reader under test is reached.
    void store(const char* settings) {
        p.extensions[std::string{ k_express_mix_extension }] = JsonValue{ nlohmann::json::parse(settings) };
    }
};

// Starts from a default state, so a setting that the project doesn't store shows its default. A
// test that needs earlier values in the state has to call open_express_mix itself.
ExpressMixState opened(const Song& song, const Ids& ids, ExpressMixMode mode = ExpressMixMode::Both,
                       std::optional<std::string_view> screenshot = std::nullopt) {
    ExpressMixState state;
    open_express_mix(state, song.p, ids, mode, screenshot);
    return state;
}

// The stored entry asks for the room and a balance dose of 0.8, yet a run on one track switches
// both off. The 0.7 for clean shows that the entry was read and only these parts were overruled.
TEST(ExpressMixOpen, OneTrackOpensOnItsRowWithoutTouchingTheMaster) {
    Song song;
    const std::uint64_t bass = song.audio("Bass");
    song.store(R"({"clean": 0.7, "bring": 0.2, "depth": 0.4, "wide": 0.5, "style": 3, "intensity": 0.6,
                   "balance_dose": 0.8, "room": true})");
    const ExpressMixState s = opened(song, { bass }, ExpressMixMode::CleanUp);
    // The state keeps the mode as a plain number, and CleanUp is 0, so zero means an open run here
    // and not a closed one.
    EXPECT_EQ(s.mode, 0);
    EXPECT_TRUE(s.bring_to_front);
    EXPECT_EQ(s.view, (ExpressMixView{ ExpressMixView::Kind::Row, 0 }));
    EXPECT_EQ(s.tab, ExpressMixTab::Tracks);
    EXPECT_FALSE(s.settings.room);
    EXPECT_FALSE(s.room_offered);
    EXPECT_EQ(s.settings.balance_dose, 0.0f);
    EXPECT_EQ(s.settings.clean, 0.7f); // the rest of the stored settings hold
    EXPECT_FALSE(s.group_buses);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].name, "Bass");
    EXPECT_EQ(s.rows[0].status, RowStatus::Waiting);
    EXPECT_FALSE(s.rows[0].bus);
}

// Two cleaned tracks open on the proposal; one plain track, one record without work or one missing
// id among them is enough for the check page. Grouping into buses is offered until the project has
// a bus other than a space return, or a requested track already has a parent.
TEST(ExpressMixOpen, FirstPageAndGroupingFollowTheProject) {
    struct Case {
        const char* what;
        // Adds the tracks to the song it is given and returns the ids to request. A braced list is
        // evaluated left to right, so A is added before B.
        std::function<Ids(Song&)> build;
        ExpressMixView::Kind view;
        bool group;
    };
    const std::vector<Case> cases = {
        { "two plain tracks", [](Song& s) { return Ids{ s.audio("A"), s.audio("B") }; }, ExpressMixView::Kind::Check,
          true },
        { "both cleaned", [](Song& s) { return Ids{ s.prepared("A"), s.prepared("B") }; },
          ExpressMixView::Kind::Proposal, true },
        { "one with a record that did nothing",
          [](Song& s) { return Ids{ s.prepared("A"), s.prepared("B", false) }; }, ExpressMixView::Kind::Check, true },
        { "a space return only",
          [](Song& s) {
              // This bus is not among the requested ids: what matters is that the project holds
              // it. Its instrument is what sets it apart from the two bus cases below, which turn
              // grouping off.
              s.bus("Room", "space_room");
              return Ids{ s.audio("A"), s.audio("B") };
          },
          ExpressMixView::Kind::Check, true },
        { "a bus of the user's",
          [](Song& s) {
              s.bus("Mine");
              return Ids{ s.audio("A"), s.audio("B") };
          },
          ExpressMixView::Kind::Check, false },
        { "a bus of another instrument",
          [](Song& s) {
              s.bus("Drums", "drums");
              return Ids{ s.audio("A"), s.audio("B") };
          },
          ExpressMixView::Kind::Check, false },
        { "a requested track with a parent",
          [](Song& s) {
              // The bus is made first because A needs its id as parent. Only A is inside it, so
              // one parented track among the requested ones is enough to turn grouping off.
              const std::uint64_t room = s.bus("Room", "space");
              return Ids{ s.audio("A", room), s.audio("B") };
          },
          ExpressMixView::Kind::Check, false },
        { "a missing id", [](Song& s) { return Ids{ s.prepared("A"), 999 }; }, ExpressMixView::Kind::Check, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh song for each case, since a bus left from an earlier case would change the
        // grouping of the next.
        Song song;
        const Ids ids = c.build(song);
        const ExpressMixState s = opened(song, ids);
        EXPECT_EQ(s.view.kind, c.view);
        EXPECT_EQ(s.group_buses, c.group);
        // These hold whatever the first page is: two requested ids open on the Mix tab, and with
        // nothing stored the room is on and offered.
        EXPECT_EQ(s.tab, ExpressMixTab::Mix);
        EXPECT_TRUE(s.settings.room);
        EXPECT_TRUE(s.room_offered);
    }
}

// A limiter counts unless it is bypassed, and a maximizer used for monitoring does not. A
// mastering insert is judged by the headroom record: with insert id 5 named there and no gain, it
// is the gain staging's own makeup and doesn't count; with a gain of 2.0 it does.
TEST(ExpressMixOpen, MasterLimitedOnlyByAnActiveLimiterOfItsOwn) {
    struct Case {
        const char* what;
        std::vector<Insert> inserts;
        std::optional<Headroom> headroom;
        bool limited;
    };
    const std::vector<Case> cases = {
        { "none", {}, std::nullopt, false },
        { "a limiter", { Insert{ .id = 5, .effect = "limiter" } }, std::nullopt, true },
        { "a bypassed limiter", { Insert{ .id = 5, .effect = "limiter", .bypass = true } }, std::nullopt, false },
        { "a monitoring maximizer", { Insert{ .id = 5, .effect = "maximizer", .monitor = true } }, std::nullopt,
          false },
        { "the gain staging's makeup", { Insert{ .id = 5, .effect = "mastering" } }, Headroom{ 4, 5, std::nullopt },
          false },
        { "a makeup with its own gain", { Insert{ .id = 5, .effect = "mastering" } }, Headroom{ 4, 5, 2.0f }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Song song;
        const Ids ids{ song.audio("A"), song.audio("B") };
        song.p.master.inserts = c.inserts;
        song.p.master.headroom = c.headroom;
        const ExpressMixState s = opened(song, ids);
        EXPECT_EQ(s.master_limited, c.limited);
        // The baseline holds the master's inserts as they were at opening, whether or not they
        // count as limiting.
        EXPECT_EQ(s.baseline_master_inserts, c.inserts);
    }
}

// Group holds Kick and Inner, and Inner holds Tom 1 and Tom 2, so the toms are reached only by
// going down two levels.
TEST(ExpressMixRows, SkipWhatCannotTakePartAndListTheAudioInsideABus) {
    Song song;
    const std::uint64_t group = song.bus("Group");
    const std::uint64_t inner = song.bus("Inner");
    const std::uint64_t kick = song.audio("Kick", group);
    const std::uint64_t a = song.audio("Tom 1", inner);
    const std::uint64_t b = song.prepared("Tom 2");
    song.p.track_mut(inner)->parent = group;
    song.p.track_mut(b)->parent = inner;
    const std::uint64_t vca = song.audio("VCA");
    song.p.track_mut(vca)->kind = TrackKind::Vca;
    const std::uint64_t room = song.bus("Room", "space_room");

    // Of the five ids asked for, the VCA, the missing 999 and the space return give no row. The
    // group and the kick stay, in the order they were requested.
    const std::vector<ExpressMixRow> rows = build_express_mix_rows({ vca, group, 999, room, kick }, song.p);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].track_id, group);
    ASSERT_TRUE(rows[0].bus);
    // Members are the audio tracks at any depth below the bus; Inner itself is not listed. The
    // count is narrower: Tom 1 is left out of it, being neither requested nor prepared.
    EXPECT_EQ(rows[0].bus->members, (Ids{ kick, a, b }));
    EXPECT_EQ(rows[0].bus->count, 2u); // the requested kick and the prepared tom
    EXPECT_EQ(rows[1].track_id, kick);
    EXPECT_FALSE(rows[1].bus);
    EXPECT_EQ(rows[1].baseline.parent, group);

    // A bus with nothing in it still gets a row, and its bus part is present with an empty member
    // list, so code must not take "no members" to mean "not a bus".
    const std::uint64_t empty = song.bus("Empty");
    const auto lone = build_express_mix_rows({ empty }, song.p);
    ASSERT_EQ(lone.size(), 1u);
    ASSERT_TRUE(lone[0].bus);
    EXPECT_TRUE(lone[0].bus->members.empty());
}

// "single" cuts the two requested tracks down to one row. The names are case sensitive: "Tracks"
// matches no view, so the usual rule applies and two plain tracks open on the check page.
TEST(ExpressMixOpen, ScreenshotViewsChooseThePage) {
    Song song;
    const Ids ids{ song.audio("A"), song.audio("B") };
    const ExpressMixState single = opened(song, ids, ExpressMixMode::Both, "single");
    ASSERT_EQ(single.rows.size(), 1u);
    EXPECT_EQ(single.view.kind, ExpressMixView::Kind::Row);
    const ExpressMixState tracks = opened(song, ids, ExpressMixMode::Both, "tracks");
    EXPECT_EQ(tracks.view.kind, ExpressMixView::Kind::Proposal);
    EXPECT_EQ(tracks.tab, ExpressMixTab::Tracks);
    EXPECT_EQ(opened(song, ids, ExpressMixMode::Both, "overview").view.kind, ExpressMixView::Kind::Proposal);
    EXPECT_EQ(opened(song, ids, ExpressMixMode::Both, "Tracks").view.kind, ExpressMixView::Kind::Check);
}

TEST(ExpressMixSettingsStore, ReadsWhatIsWholeAndIgnoresTheRest) {
    const auto read = [](const char* text) { return read_express_mix_settings(nlohmann::json::parse(text)); };

    // An entry with the older key "space" is read as depth, here 0.4. The absent ambience, balance
    // dose and room become 0.35, 0 and true.
    const auto older = read(R"({"clean": 0.7, "bring": 0.2, "space": 0.4, "wide": 0.5, "style": 3, "intensity": 0.6})");
    ASSERT_TRUE(older);
    EXPECT_EQ(*older, (ExpressMixSettings{ 0.7f, 0.2f, 0.4f, 0.35f, 0.5f, 3, 0.6f, 0.0f, true }));

    // Out of range values don't spoil the entry: 1.7 becomes 1 and -2 becomes 0. 1e300 is beyond a
    // float and ends as 0, not 1; the unknown style 9 falls back to 0, and the extra key is
    // ignored.
    const auto clamped = read(R"({"clean": 1.7, "bring": -2, "depth": 1e300, "wide": 0, "style": 9, "intensity": 1,
                                  "room": false, "colour": "red"})");
    ASSERT_TRUE(clamped);
    EXPECT_EQ(*clamped, (ExpressMixSettings{ 1.0f, 0.0f, 0.0f, 0.35f, 0.0f, 0, 1.0f, 0.0f, false }));

    // The array form goes by position. Seven values are the least it takes, with balance dose and
    // room left at 0 and true; nine fill all fields.
    const auto short_array = read("[0.1, 0.2, 0.3, 0.4, 0.5, 1, 0.6]");
    ASSERT_TRUE(short_array);
    EXPECT_EQ(*short_array, (ExpressMixSettings{ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1, 0.6f, 0.0f, true }));
    const auto full_array = read("[0.1, 0.2, 0.3, 0.4, 0.5, 4, 0.6, 0.7, false]");
    ASSERT_TRUE(full_array);
    EXPECT_EQ(*full_array, (ExpressMixSettings{ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 4, 0.6f, 0.7f, false }));

    // In turn: intensity missing, depth given under both of its keys, a fractional style, text for
    // a number, a number for a switch, arrays of six and ten values, and a bare number. One such
    // flaw rejects the whole entry instead of yielding a partly filled result.
    for (const char* unreadable : {
             R"({"clean": 0.7, "bring": 0.2, "depth": 0.4, "wide": 0.5, "style": 3})",
             R"({"clean": 0.7, "bring": 0.2, "depth": 0.4, "space": 0.3, "wide": 0.5, "style": 3, "intensity": 0.6})",
             R"({"clean": 0.7, "bring": 0.2, "depth": 0.4, "wide": 0.5, "style": 2.5, "intensity": 0.6})",
             R"({"clean": "a lot", "bring": 0.2, "depth": 0.4, "wide": 0.5, "style": 2, "intensity": 0.6})",
             R"({"clean": 0.7, "bring": 0.2, "depth": 0.4, "wide": 0.5, "style": 2, "intensity": 0.6, "room": 1})",
             "[0.1, 0.2, 0.3, 0.4, 0.5, 1]",
             "[0.1, 0.2, 0.3, 0.4, 0.5, 1, 0.6, 0.7, true, 1]",
             "0.5",
         }) {
        SCOPED_TRACE(unreadable);
        EXPECT_FALSE(read(unreadable));
    }
}

TEST(ExpressMixSettingsStore, UnreadableEntryKeepsTheStateSettingsButResetsRoomAndBalance) {
    Song song;
    const Ids ids{ song.audio("A"), song.audio("B") };
    song.store(R"({"clean": 0.7, "bring": 0.2, "depth": 0.4, "wide": 0.5, "style": 3})");
    // Filled by hand before opening, so that values kept from the state can be told from defaults.
    // Only the balance dose, 0.3 to 0, and the room, false to true, change.
    ExpressMixState state;
    state.settings = ExpressMixSettings{ 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 2, 0.4f, 0.3f, false };
    open_express_mix(state, song.p, ids, ExpressMixMode::Both);
    EXPECT_EQ(state.settings, (ExpressMixSettings{ 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 2, 0.4f, 0.0f, true }));
}

// Each float is stored as the double it widens to, so 0.35f is written as 0.3499999940395355 and
// narrows back to the same float. The keys come out sorted because nlohmann::json keeps objects
// ordered by key.
TEST(ExpressMixSettingsStore, EntryWidensEachValueFromSinglePrecision) {
    const auto entry = express_mix_settings_entry(ExpressMixSettings{});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->dump(),
              R"({"ambience":0.3499999940395355,"balance_dose":0.0,"bring":0.5,"clean":0.5,"depth":0.30000001192092896,)"
              R"("intensity":0.5,"room":true,"style":0,"wide":0.4000000059604645})");
    EXPECT_EQ(read_express_mix_settings(*entry), ExpressMixSettings{});
    ExpressMixSettings broken;
    // JSON has no number for infinity, so one value that isn't finite means no entry at all.
    broken.wide = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(express_mix_settings_entry(broken));
}

// The last call has an empty list and leaves the request for track 2 waiting; it does not clear
// it.
TEST(ExpressMixRequests, TheLaterWinsAndAnEmptyListAsksNothing) {
    std::optional<ExpressMixRequest> waiting;
    request_express_mix(waiting, {}, ExpressMixMode::Both);
    EXPECT_FALSE(waiting);
    request_express_mix(waiting, { 3, 1 }, ExpressMixMode::CleanUp);
    request_express_mix(waiting, { 2 }, ExpressMixMode::BringOut);
    request_express_mix(waiting, {}, ExpressMixMode::Both);
    EXPECT_EQ(waiting, (ExpressMixRequest{ { 2 }, ExpressMixMode::BringOut }));
}

TEST(ExpressMixClose, ClosingRestoresTheRowBaselinesAndDropsTheRows) {
    Song song;
    const std::uint64_t a = song.audio("A");
    const std::uint64_t b = song.audio("B");
    History history(song.p);
    ExpressMixState state;
    open_express_mix(state, history.project, { a, b }, ExpressMixMode::Both);
    // Stands in for a preview: a change to a row's track that leaves no undo step. Closing has to
    // take it back the same way, hence the empty undo stack below.
    history.change_without_step([&](Project& p) { p.track_mut(a)->pan = 0.5f; });
    close_express_mix(state, history);
    EXPECT_FALSE(state.is_open());
    EXPECT_TRUE(state.rows.empty());
    EXPECT_EQ(history.project.track(a)->pan, 0.0f);
    EXPECT_TRUE(history.undo_stack.empty());

    // A closed state leaves the project alone.
    history.change_without_step([&](Project& p) { p.track_mut(a)->pan = 0.5f; });
    // With the rows gone there is no baseline left to restore, so a second close must not reset
    // the new pan.
    close_express_mix(state, history);
    EXPECT_EQ(history.project.track(a)->pan, 0.5f);
}

TEST(ExpressMixCommands, BypassAndRestoreAllTracksInOneStep) {
    Song song;
    const Ids ids{ song.prepared("A"), song.prepared("B"), song.prepared("C") };
    // Only B is bypassed, which is enough for the "any" query; turning the mix back on then covers
    // all three tracks in a single step.
    song.p.bypass_preparation(ids[1], true);
    History history(song.p);
    EXPECT_TRUE(any_express_mix(history.project, ids));
    ASSERT_TRUE(any_express_mix_bypassed(history.project, ids));
    set_express_mix_bypass(history, ids, false);
    ASSERT_EQ(history.undo_stack.size(), 1u);
    EXPECT_EQ(history.undo_stack.back().label, "Turn the Express Mix back on");
    EXPECT_FALSE(any_express_mix_bypassed(history.project, ids));

    set_express_mix_bypass(history, ids, true);
    ASSERT_EQ(history.undo_stack.size(), 2u);
    EXPECT_EQ(history.undo_stack.back().label, "Bypass the Express Mix");
    for (std::uint64_t id : ids)
        EXPECT_TRUE(history.project.track(id)->inserts[0].bypass);
}

// Room is fed by A alone and Hall by both A and Plain, so removing A's preparation leaves only
// Room without a sender.
TEST(ExpressMixCommands, RemovingTheLastSenderDeletesItsSpaceReturn) {
    Song song;
    const std::uint64_t room = song.bus("Room", "space_room");
    const std::uint64_t hall = song.bus("Hall", "space");
    const std::uint64_t a = song.prepared("A");
    const std::uint64_t plain = song.audio("Plain");
    song.p.track_mut(a)->prepared->brought_out = true; // its space sends belong to the bring-out part
    song.p.track_mut(a)->prepared->space = true;
    song.p.track_mut(a)->sends = { TrackSend{ .target = room }, TrackSend{ .target = hall } };
    song.p.track_mut(plain)->sends = { TrackSend{ .target = hall } };
    History history(song.p);

    // Neither id has anything to remove, one being unprepared and the other missing, so not even
    // an empty undo step may appear.
    remove_express_mix(history, { plain, 999 });
    EXPECT_TRUE(history.undo_stack.empty());
    EXPECT_FALSE(any_express_mix(history.project, { plain, 999 }));

    remove_express_mix(history, { a });
    ASSERT_EQ(history.undo_stack.size(), 1u);
    EXPECT_EQ(history.undo_stack.back().label, "Remove the Express Mix");
    EXPECT_EQ(history.project.track(room), nullptr);
    EXPECT_NE(history.project.track(hall), nullptr); // the plain track still feeds it
    EXPECT_FALSE(history.project.track(a)->prepared);
    EXPECT_TRUE(history.project.track(a)->sends.empty());
}

TEST(ExpressMixCommands, SubmenuHeadingNamesOneTrackOrCountsThem) {
    Song song;
    const std::uint64_t bass = song.audio("Bass");
    EXPECT_EQ(express_mix_submenu_heading(song.p, bass, { bass }), "Express Mix: “Bass”");
    // An unknown track gives an empty name between the quotes instead of failing.
    EXPECT_EQ(express_mix_submenu_heading(song.p, 999, {}), "Express Mix: “”");
    // The song has one track, so the 3 comes from the length of the list and not from a look-up of
    // its ids.
    EXPECT_EQ(express_mix_submenu_heading(song.p, bass, { bass, 2, 3 }), "Express Mix: 3 tracks");
}

} // namespace
} // namespace orvella::ui
