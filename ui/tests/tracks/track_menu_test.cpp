// The track menu on a real document, drawn in a popup and clicked: which
// tracks it acts on, which entries each kind of track gets, the undo steps
// of its edits and the requests it hands back.

#include "tracks/track_menu.hpp"

#include "orvella/ui/timeline/headers/track_headers.hpp"

#include "document/track_operations.hpp"

#include "support/header_column_window.hpp"
#include "support/device_fakes.hpp"
#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/menu_popups.hpp"
#include "support/popup_rig.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using Ids = std::vector<std::uint64_t>;

// Drives the track menu through rendered frames with simulated clicks and keys, then reads the
// effects from the document, its undo history and the collected requests. `band()` supplies a
// project with fixed ids, and `Menu` owns the document and redraws the menu for whichever track
// `clicked` names at that moment. `PortMenu` swaps the drawn body for the port list over a
// scripted sequencer, while `TrackMenuWindow` reaches the menu by right-clicking a header. Helpers
// run frames until the interface is idle before anything is read, because a click or key takes
// effect only when a later frame handles it. Tests set the selection and `clicked` before the
// frame that is to see them.
Track track_of(std::uint64_t id, std::string name, TrackKind kind = TrackKind::Audio) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    t.kind = kind;
    // A marker color for tracks nobody touched: tests compare against it to prove that a swatch
    // click left a track alone.
    t.color = { 1, 2, 3 };
    return t;
}

// Audio A (1), B (2), C (4), D (5); bus Bus (3) fed by nothing; VCA (6);
// audio Synth (7) whose first insert is the built-in synthesizer.
Project band() {
    Project p = Project::create("Menu", 48000);
    p.tracks.emplace_back(track_of(1, "A"));
    p.tracks.emplace_back(track_of(2, "B"));
    p.tracks.emplace_back(track_of(3, "Bus", TrackKind::Bus));
    p.tracks.emplace_back(track_of(4, "C"));
    p.tracks.emplace_back(track_of(5, "D"));
    p.tracks.emplace_back(track_of(6, "VCA", TrackKind::Vca));
    Track synth = track_of(7, "Synth");
    synth.inserts.push_back(Insert{ .id = 70, .effect = "synth" });
    synth.inserts.push_back(Insert{ .id = 71, .effect = "eq" });
    p.tracks.emplace_back(std::move(synth));
    // Starts above the ids written by hand here (1 to 7, 70 and 71), so that ids taken from this
    // counter cannot collide with them.
    p.next_id = 1000;
    return p;
}

// The 16 x 16 swatches a frame painted, in order.
std::vector<Rect> swatch_rects(const PaintRecording& rec) {
    std::vector<Rect> out;
    // The exact comparison with 16.0f is the whole test for a swatch. Another 16 x 16 rectangle in
    // the same frame would be counted too, which is why callers check the number found against
    // `track_swatches`.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rect.width() == 16.0f && s.rect.height() == 16.0f)
            out.push_back(s.rect);
    return out;
}

struct Menu : test::PopupRig {
    // Declared before `doc` because members are built in declaration order and the document's
    // initializer calls `rig.env()`.
    test::Rig rig;
    Document doc;
    std::uint64_t clicked = 1;
    std::vector<MenuRequest> requests;
    std::optional<ExpressMixRequest> mix;

    explicit Menu(Project p = band())
        : doc(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env())) {
        // The lambda holds `this`, so a `Menu` has to stay where it was built. It reads `clicked`
        // afresh on every frame, which lets a test change the clicked track after construction.
        draw = [this](editors::Ui& ui) {
            // Requests pile up over all frames drawn, so a test that checks a second action has to
            // clear the list first.
            for (const MenuRequest& r : track_menu(ui, doc, clicked, { &mix, nullptr }))
                requests.push_back(r);
        };
    }
    // The lookup result is dereferenced unchecked: `id` must be in the project, so do not call
    // this for a deleted track or for the missing id 99.
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    // Needs at least one recorded step, since `back()` on an empty stack is undefined.
    std::string last_label() const { return doc.history.undo_stack.back().label; }
    void reopen() {
        open_once = true;
        settle();
    }
    /** Every text of one frame: the painted ones and the toolkit's own. */
    bool shows(std::string_view text) {
        // Lets pending input and the popup's opening take effect first, so the answer describes
        // the menu at rest.
        settle();
        const PaintRecording rec = h.record(body());
        if (test::painted_text(rec, text) != nullptr)
            return true;
        return !test::drawn_text(h.frame(body()), text).empty();
    }
    std::vector<Rect> swatches() { return swatch_rects(h.record(body())); }
    // `k` indexes both the painted squares and `track_swatches`; the tests rely on the two having
    // the same order when they compare the resulting color with `track_swatches[k]`.
    void click_swatch(std::size_t k) {
        const std::vector<Rect> all = swatches();
        // A failed ASSERT returns from this helper alone, and the calling test carries on. It
        // still keeps `all[k]` from being read out of range when no swatches were painted.
        ASSERT_EQ(all.size(), track_swatches.size());
        // The pointer arrives and the frames settle before the press, so the swatch is already
        // hovered when the click comes.
        h.move_to(all[k].center());
        h.frames_until_idle(body());
        h.click(all[k].center());
        h.frames_until_idle(body());
    }
    void key(Key k) {
        h.ui().push_event(test::key_event(k, true));
        h.ui().push_event(test::key_event(k, false));
        h.frames_until_idle(body());
    }
    /** Into the name field, at the end of its text. */
    void focus_name() {
        // The field is located by the clicked track's current name, so that name has to be drawn
        // in the frame for the click to have a target.
        const editors::Vec2 field = test::text_point(h.frame(body()), track(clicked).name);
        h.move_to(field);
        h.frames_until_idle(body());
        h.click(field);
        h.frames_until_idle(body());
        // The click puts the caret somewhere inside the text; End moves it behind the last
        // character, so typing "x" turns "B" into "Bx" and not "xB".
        key(Key::End);
    }
    void type(std::string text) {
        h.ui().push_event(test::typed(std::move(text)));
        h.frames_until_idle(body());
    }
};

TEST(TrackMenuTargets, AnUnselectedTrackBecomesTheSelectionAndASelectedOneActsForAll) {
    Menu m;
    // Leaves out track 1, the one clicked below, so drawing the menu has to replace this selection
    // and drop the master as well.
    m.doc.selected_tracks = { 2, 4, 5 };
    m.doc.master_selected = true;
    m.clicked = 1;
    EXPECT_FALSE(m.shows("tracks selected"));
    EXPECT_EQ(m.doc.selected_tracks, (Ids{ 1 }));
    EXPECT_FALSE(m.doc.master_selected);
    m.click_swatch(5);
    EXPECT_EQ(m.track(1).color, track_swatches[5]);
    EXPECT_EQ(m.track(2).color, (Color{ 1, 2, 3 })) << "only the clicked track";

    Menu three;
    three.doc.selected_tracks = { 1, 2, 4 };
    // Track 2 is part of the selection here, so all three tracks stay targets, unlike in the case
    // above.
    three.clicked = 2;
    EXPECT_TRUE(three.shows("3 tracks selected"));
    three.click_swatch(7);
    // Three tracks change color but one step is recorded, so a single undo would restore them all.
    EXPECT_EQ(three.steps(), 1u);
    EXPECT_EQ(three.last_label(), "Track color");
    for (const std::uint64_t id : { 1, 2, 4 })
        EXPECT_EQ(three.track(id).color, track_swatches[7]) << id;
    EXPECT_TRUE(three.shown) << "a swatch leaves the menu open";
    three.focus_name();
    three.type("x");
    EXPECT_EQ(three.track(2).name, "Bx");
    EXPECT_EQ(three.track(1).name, "A") << "the name is the clicked track's only";
    EXPECT_EQ(three.doc.selected_tracks, (Ids{ 1, 2, 4 }));
}

TEST(TrackMenuEdits, TypingMergesIntoOneRenameUntilAnotherEditAndTheCurrentSwatchRecordsNothing) {
    Menu m;
    m.settle();
    m.focus_name();
    // The name runs "A", "", "Ki", then "Kick" after reopening. Each of these edits folds into the
    // first step, hence one step at the end.
    m.key(Key::Backspace);
    EXPECT_EQ(m.track(1).name, "") << "an empty name is stored";
    m.type("Ki");
    // Closed and opened again, the same rename goes on.
    m.h.click({ 650, 480 });
    m.h.frames_until_idle(m.body());
    EXPECT_FALSE(m.shown);
    m.reopen();
    m.focus_name();
    m.type("ck");
    EXPECT_EQ(m.track(1).name, "Kick");
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_label(), "Rename track");
    // The merge id carries the track's id, so renames of different tracks do not share one.
    EXPECT_EQ(m.doc.history.undo_stack.back().merge_id, std::optional<std::string>("track-name:1"));

    // The track still has the color 1, 2, 3, so this choice is a real change: the second step,
    // which also ends the run of merged typing.
    m.click_swatch(2);
    EXPECT_EQ(m.steps(), 2u);
    m.click_swatch(2);
    EXPECT_EQ(m.steps(), 2u) << "the swatch the track has already";
    m.focus_name();
    m.type("s");
    EXPECT_EQ(m.track(1).name, "Kicks");
    EXPECT_EQ(m.steps(), 3u) << "a swatch between starts a new rename";
    // Three undos take back the "s", the color, and then the whole first rename from "Kick" to "A"
    // at once.
    m.doc.history.undo();
    m.doc.history.undo();
    m.doc.history.undo();
    EXPECT_EQ(m.track(1).name, "A");
}

TEST(TrackMenuEntries, EachKindOfTrackGetsItsOwnEntries) {
    // Every entry that may appear in the singular form of the menu. Each case is checked against
    // the full list, so an entry that shows up where it should not fails just like a missing one.
    const std::vector<std::string> all{ "Group",
                                        "Output",
                                        "VCA",
                                        "MIDI output",
                                        "Stereo track",
                                        "Convert to a stereo track",
                                        "Save effects as a chain…",
                                        "Express Mix",
                                        "Add a track above",
                                        "Add a track below",
                                        "Add tracks…",
                                        "Effects rack",
                                        "Import audio file…",
                                        "Duplicate track",
                                        "Delete track",
                                        "Freeze",
                                        "Bounce to a new track",
                                        "Export track…",
                                        "New playlist",
                                        "Show take lanes",
                                        "Show automation" };
    using Texts = std::vector<std::string>;
    const Texts common{ "Group", "Express Mix", "Add a track above", "Add a track below", "Add tracks…" };
    // Works on a copy of `common`, so one case's additions do not leak into the next.
    const auto with = [&](Texts more) {
        Texts t = common;
        t.insert(t.end(), more.begin(), more.end());
        return t;
    };
    // Added for the bus, audio and instrument cases but not for the VCA, which gets the common
    // entries plus duplicate and delete.
    const Texts rendering{ "Output",        "VCA",          "Effects rack", "Save effects as a chain…",
                           "Freeze",        "Bounce to a new track",
                           "Export track…", "New playlist", "Show take lanes", "Show automation" };
    struct Case {
        const char* what;
        std::uint64_t clicked;
        Ids selection;
        Texts shown;
    };
    Texts audio = with(rendering);
    audio.insert(audio.end(), { "MIDI output", "Stereo track", "Import audio file…" });
    // Converting needs exactly two audio tracks in these cases: the selection 1, 2 offers it,
    // while 1 alone and 1, 2, 4 do not.
    Texts pair = audio;
    pair.push_back("Convert to a stereo track");
    // Track 7 is an audio track too, but with the synthesizer as its first insert it loses "Stereo
    // track" and keeps the MIDI and import entries.
    Texts synth = with(rendering);
    synth.insert(synth.end(), { "MIDI output", "Import audio file…" });
    const std::vector<Case> cases{
        { "vca", 6, {}, with({ "Duplicate track", "Delete track" }) },
        { "bus", 3, {}, [&] {
             Texts t = with(rendering);
             t.insert(t.end(), { "Duplicate track", "Delete track" });
             return t;
         }() },
        { "audio", 1, {}, [&] {
             Texts t = audio;
             t.insert(t.end(), { "Duplicate track", "Delete track" });
             return t;
         }() },
        { "two audio", 1, { 1, 2 }, [&] {
             Texts t = pair;
             t.insert(t.end(), { "Duplicate tracks", "Delete tracks" });
             return t;
         }() },
        { "three audio", 1, { 1, 2, 4 }, [&] {
             Texts t = audio;
             t.insert(t.end(), { "Duplicate tracks", "Delete tracks" });
             return t;
         }() },
        { "instrument first", 7, {}, [&] {
             Texts t = synth;
             t.insert(t.end(), { "Duplicate track", "Delete track" });
             return t;
         }() },
    };
    for (const Case& c : cases) {
        Menu m;
        // An empty selection makes the clicked track the only target, so the cases with `{}`
        // expect the singular labels.
        m.doc.selected_tracks = c.selection;
        m.clicked = c.clicked;
        m.settle();
        // Two views of the same menu are needed: the recording holds the painted entries, the draw
        // data the checkbox label. Both are taken once and then searched for every text.
        const PaintRecording rec = m.h.record(m.body());
        const ImDrawData* drawn = m.h.frame(m.body());
        const auto exact = [&](const std::string& text) {
            // The checkbox's label is the toolkit's own text.
            return test::painted_text(rec, text) != nullptr ||
                   (text == "Stereo track" && !test::drawn_text(drawn, text).empty());
        };
        // With the plural labels added to the singular ones, each case also proves that the other
        // form is absent.
        Texts everything = all;
        everything.insert(everything.end(), { "Duplicate tracks", "Delete tracks" });
        for (const std::string& text : everything) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), text) != c.shown.end();
            EXPECT_EQ(exact(text), expected) << c.what << ": " << text;
        }
        bool icon = false;
        // Matched by its ending, since the entry's text has something in front of the word. One
        // match among the painted texts is enough.
        for (const std::string& text : test::painted_texts(rec))
            icon = icon || text.ends_with("  Icon");
        EXPECT_TRUE(icon) << c.what;
    }
}

TEST(TrackMenuOperations, DuplicateAndDeleteAreOneStepEachAndSelectTheCopiesInOrder) {
    Menu m;
    // Deliberately not in project order: the copies have to follow the selection, so the copy of C
    // (4) comes before that of A (1).
    m.doc.selected_tracks = { 4, 1 };
    m.clicked = 1;
    m.settle();
    m.click("Duplicate tracks");
    EXPECT_FALSE(m.shown);
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_label(), "Duplicate track");
    ASSERT_EQ(m.doc.selected_tracks.size(), 2u);
    // Just the first letter is compared, which leaves the rest of the copy's name free.
    EXPECT_EQ(m.track(m.doc.selected_tracks[0]).name.substr(0, 1), "C");
    EXPECT_EQ(m.track(m.doc.selected_tracks[1]).name.substr(0, 1), "A");
    // Seven tracks in `band()` plus two copies.
    EXPECT_EQ(m.doc.project().tracks.size(), 9u);
    m.doc.history.undo();
    EXPECT_EQ(m.doc.project().tracks.size(), 7u) << "one undo removes both copies";

    m.doc.selected_tracks = { 1, 2, 4 };
    m.reopen();
    m.click("Delete tracks");
    // Still one step: the undo above took the duplication off the stack, so the deletion stands
    // there alone.
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_label(), "Delete track");
    EXPECT_EQ(m.doc.project().tracks.size(), 4u);
    // These ids no longer name tracks in the project, so `track()` must not be called with them
    // afterwards.
    EXPECT_EQ(m.doc.selected_tracks, (Ids{ 1, 2, 4 })) << "the selection stays as it was";
}

TEST(TrackMenuOperations, FreezeNeedsContentAndReportsARunningExport) {
    Menu m;
    // A job already present makes a freeze that gets past the content check end in a notice, so
    // the test can tell a refused click from an inert one without rendering anything.
    m.doc.export_job = ExportJob{};
    m.clicked = 1;
    m.settle();
    // An empty audio track: both renders are greyed and inert.
    m.click("Freeze");
    m.click("Bounce to a new track");
    EXPECT_TRUE(m.shown);
    EXPECT_TRUE(m.doc.notices.empty());

    // A bus with a track routed into it has content.
    Project p = band();
    // Routes A into the bus. The bus has no clips of its own, so this child is what turns "Freeze"
    // on.
    p.track_mut(1)->parent = 3;
    Menu bus(std::move(p));
    bus.doc.export_job = ExportJob{};
    bus.clicked = 3;
    bus.settle();
    bus.click("Freeze");
    EXPECT_FALSE(bus.shown);
    ASSERT_EQ(bus.doc.notices.size(), 1u);
    EXPECT_EQ(bus.doc.notices.back().text, "Cannot freeze: wait for the current export to finish");
}

TEST(TrackMenuOperations, LaneSwitchesChangeTheProjectOutsideTheHistory) {
    Project p = band();
    p.track_mut(2)->show_takes = true;
    Menu m(std::move(p));
    m.clicked = 2;
    // Set by hand so the test can see that it survives: an ordinary edit in between would end the
    // run of merged edits.
    m.doc.history.merge_open = true;
    m.settle();
    EXPECT_FALSE(m.shows("Show take lanes"));
    // Counted after the menu has opened, so the later difference of 2 comes from the two switches
    // alone. Each raises the change count, yet neither adds an undo step.
    const std::uint64_t before = m.doc.history.change_count;
    m.click("Hide take lanes");
    EXPECT_FALSE(m.track(2).show_takes);
    m.reopen();
    m.click("Show automation");
    EXPECT_TRUE(m.track(2).show_automation);
    EXPECT_EQ(m.doc.history.change_count, before + 2);
    EXPECT_EQ(m.steps(), 0u);
    EXPECT_TRUE(m.doc.history.redo_stack.empty());
    EXPECT_TRUE(m.doc.history.merge_open) << "a run of merged edits goes on";

    // Without takes, lanes that are hidden cannot be shown.
    m.clicked = 1;
    m.reopen();
    m.click("Show take lanes");
    EXPECT_TRUE(m.shown);
    EXPECT_FALSE(m.track(1).show_takes);
}

TEST(TrackMenuRequests, RackSelectsTheClickedTrackAloneAndExportNamesIt) {
    Menu m;
    m.doc.selected_tracks = { 1, 2, 3, 4, 5 };
    m.clicked = 4;
    m.settle();
    m.click("Effects rack");
    // Unlike the other entries tried here, this one narrows the five selected tracks to the
    // clicked one before handing back its request.
    EXPECT_EQ(m.doc.selected_tracks, (Ids{ 4 }));
    EXPECT_EQ(m.requests, (std::vector<MenuRequest>{ MenuRequest::run_action(Action::RevealRack) }));

    m.doc.selected_tracks = { 1, 2, 3, 4, 5 };
    m.requests.clear();
    m.reopen();
    m.click("Export track…");
    // The request carries the clicked track's id, so the wider selection can stay untouched.
    EXPECT_EQ(m.requests, (std::vector<MenuRequest>{ MenuRequest::export_track(4) }));
    EXPECT_EQ(m.doc.selected_tracks, (Ids{ 1, 2, 3, 4, 5 }));
}

TEST(TrackMenuRequests, AMissingTrackClosesTheMenu) {
    Menu m;
    // No track in `band()` has this id; the menu has to close by itself and hand back nothing.
    m.clicked = 99;
    m.settle();
    EXPECT_FALSE(m.shown);
    EXPECT_TRUE(m.requests.empty());
}

// The "MIDI output" body over a scripted sequencer that counts its clients.
struct PortMenu : Menu {
    orvella::testing::TempDir dir;
    // Shared with the input layer inside `system`, so a test can change the port list after
    // construction and read how many clients were opened.
    std::shared_ptr<test::ScriptedSources> ports = std::make_shared<test::ScriptedSources>();
    midi::MidiSystem system;

    PortMenu() {
        // The temporary stream creates an empty file and closes it at the end of the statement,
        // before the system is given its path.
        std::ofstream(dir.path() / "seq") << "";
        system = midi::MidiSystem{ dir.path() / "seq", std::make_shared<test::ScriptedInputLayer>(ports) };
        // Replaces the body set by `Menu`'s constructor, which has already run. The track's port
        // is read again on every frame, so a choice shows at once.
        draw = [this](editors::Ui& ui) { midi_output_menu(ui, track(clicked).midi_out, doc, clicked, &system); };
    }
    std::vector<std::string> rows() {
        settle();
        return test::painted_texts(h.record(body()));
    }
    // Whether the row of `text` is painted ticked: the selection fill under it.
    bool ticked(std::string_view text) {
        // Returns false for a row that is not painted as well as for an unticked one, so check
        // `rows()` first when the difference matters.
        const PaintRecording rec = h.record(body());
        const Shape* row = test::painted_text(rec, text);
        if (row == nullptr)
            return false;
        return test::row_ticked(rec, *row, h.ui().style().visuals.selection_fill);
    }
};

TEST(MidiOutputMenu, ListsThePortsAndKeepsAVanishedOneLast) {
    using Texts = std::vector<std::string>;
    PortMenu none;
    EXPECT_EQ(none.rows(), (Texts{ "None" }));
    EXPECT_TRUE(none.ticked("None"));

    PortMenu gone;
    gone.ports->ports = { "Synth:in 20:0" };
    // Written straight into the project, past the history, so no undo step is recorded. The port
    // is absent from the scripted list and has to be added as the last row.
    gone.doc.history.project.track_mut(1)->midi_out = "Old:out 24:0";
    EXPECT_EQ(gone.rows(), (Texts{ "None", "Synth:in 20:0", "Old:out 24:0" }));
    EXPECT_TRUE(gone.ticked("Old:out 24:0"));
    EXPECT_FALSE(gone.ticked("None"));
}

TEST(MidiOutputMenu, ListsAtMostEveryTwoSecondsAndAChoiceChangesTheClickedTrackOnly) {
    PortMenu m;
    m.ports->ports = { "Synth:in 20:0", "Keys:in 28:0" };
    m.doc.selected_tracks = { 1, 2 };
    m.settle();
    m.key(Key::Escape);
    m.reopen();
    EXPECT_EQ(m.ports->clients, 1) << "two openings within two seconds list the ports once";
    m.ports->ports.push_back("Late:in 30:0");
    // One long frame carries the clock past the two-second limit. The step then goes back to a
    // sixtieth of a second, so the frames that follow do not cause a third listing.
    m.h.time_step(2.5f);
    m.h.frame(m.body());
    m.h.time_step(1.0f / 60.0f);
    m.settle();
    EXPECT_EQ(m.ports->clients, 2);
    m.click("Late:in 30:0");
    EXPECT_FALSE(m.shown);
    EXPECT_EQ(m.track(1).midi_out, std::optional<std::string>("Late:in 30:0"));
    // Track 2 is selected too, yet keeps no port: the selection does not widen this choice.
    EXPECT_EQ(m.track(2).midi_out, std::nullopt);
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_label(), "MIDI output");

    m.reopen();
    m.click("Late:in 30:0");
    EXPECT_FALSE(m.shown) << "the same port closes the menu";
    EXPECT_EQ(m.steps(), 1u) << "and records nothing";
}

// The header column in a window of its own: the menu opens from a
// right-click on a track's header.
class TrackMenuWindow : public test::HeaderColumnWindow {
protected:
    void SetUp() override {
        HeaderColumnWindow::SetUp();
        // A skip inside the base `SetUp` merely returns to this function, so it has to be asked
        // for here before the column is opened.
        if (!IsSkipped())
            open_column(band());
    }
    /** Inside the header of the track at `i`. */
    static editors::Vec2 row(int i) { return { 150, 72.0f * static_cast<float>(i) + 60 }; }
    std::vector<Rect> swatches() { return swatch_rects(record()); }
};

TEST_F(TrackMenuWindow, RightClickChoosesTheTargetsAndTheMenuActsOnThem) {
    frames();
    doc_->selected_tracks = { 2, 4, 5 };
    doc_->master_selected = true;
    // The right-click itself applies the rule for targets: track 1 lies outside the selection, so
    // it replaces 2, 4 and 5.
    click(row(0), editors::PointerButton::Secondary);
    EXPECT_EQ(doc_->selected_tracks, (Ids{ 1 }));
    EXPECT_FALSE(doc_->master_selected);
    ASSERT_TRUE(painted("Duplicate track")) << "the menu is open";
    EXPECT_FALSE(painted("3 tracks selected"));
    click({ 650, 480 });
    ASSERT_FALSE(painted("Duplicate track"));

    doc_->selected_tracks = { 1, 2, 4 };
    click(row(1), editors::PointerButton::Secondary);
    ASSERT_TRUE(painted("3 tracks selected"));
    // Measured while the menu is open; the first square also serves below as the reference point
    // for finding the name field.
    const std::vector<Rect> all = swatches();
    ASSERT_EQ(all.size(), track_swatches.size());
    click(all[9].center());
    ASSERT_EQ(doc_->history.undo_stack.size(), 1u);
    EXPECT_EQ(doc_->history.undo_stack.back().label, "Track color");
    for (const std::uint64_t id : { 1, 2, 4 })
        EXPECT_EQ(track(id).color, track_swatches[9]) << id;
    EXPECT_EQ(track(5).color, (Color{ 1, 2, 3 }));

    // The name field sits above the swatches.
    click({ all[0].min.x + 40, all[0].min.y - 12 });
    push(test::key_event(Key::End, true));
    push(test::key_event(Key::End, false));
    push(test::typed("7"));
    EXPECT_EQ(track(2).name, "B7");
    EXPECT_EQ(track(1).name, "A");
    EXPECT_EQ(track(4).name, "C");
}

} // namespace
} // namespace orvella::ui
