// Whose effects the Rack shows, over one small project.
#include "panes/pane_bodies.hpp"

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <array>

namespace orvella::ui {
namespace {

// Checks the decisions behind the panes without drawing anything: which chain the Rack shows,
// which clip the piano roll takes, how the note editor is titled, where a marker lands and what a
// dropped insert does to its chain. The tests build a small project or document, mostly feed a
// table of rows to one function and compare its answer with the row. The marker and drag tests
// also count undo steps, since one action must leave one step, or none when the project did not
// change.
TEST(RackOwner, TheTableOfOwners) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t keys = p.add_track("Keys");
    const std::uint64_t bass = p.add_track("Bass");
    const std::uint64_t vca = p.add_track("VCA");
    // add_track is given only a name, so the kind is changed afterwards. Index 2 is the third
    // track added, whose id is in vca, so the order of the add_track calls matters.
    track_make_mut(p.tracks[2]).kind = TrackKind::Vca;
    Clip with_effects;
    with_effects.id = p.alloc_id();
    with_effects.inserts = { Insert{ .id = p.alloc_id(), .effect = "eq" } };
    Clip plain;
    plain.id = p.alloc_id();
    // Both clips lie on Keys. Selecting keys therefore agrees with a focused clip, while selecting
    // bass contradicts it, which the rows below rely on.
    track_make_mut(p.tracks[0]).clips = { with_effects, plain };

    struct Case {
        const char* name;
        std::optional<ChainOwner> rack_owner;
        std::optional<std::uint64_t> focused_clip;
        std::vector<std::uint64_t> selected;
        bool master_selected;
        std::optional<ChainOwner> owner;
    };
    // The rows fix an order. A rack owner decides alone: 999 gives none although Keys and the
    // master are selected. Next comes a focused clip with effects, unless a usable track other
    // than its own is selected. Then the last selected track, so { keys, bass } gives bass even
    // with the master selected, and then the master. A VCA or a missing track counts as not
    // selected.
    const Case cases[] = {
        { "rack owner wins", ChainOwner::track(bass), with_effects.id, { keys }, true, ChainOwner::track(bass) },
        { "a rack owner that is gone gives none", ChainOwner::track(999), std::nullopt, { keys }, true, std::nullopt },
        { "a gone clip owner gives none", ChainOwner::clip(999), std::nullopt, {}, false, std::nullopt },
        { "the master owner always exists", ChainOwner::master(), std::nullopt, { keys }, false, ChainOwner::master() },
        { "focused clip with effects on the selected track", std::nullopt, with_effects.id, { keys }, false,
          ChainOwner::clip(with_effects.id) },
        { "focused clip on another track than the selected", std::nullopt, with_effects.id, { bass }, false,
          ChainOwner::track(bass) },
        { "focused clip with nothing usable selected", std::nullopt, with_effects.id, { vca }, false,
          ChainOwner::clip(with_effects.id) },
        { "focused clip without effects", std::nullopt, plain.id, { keys }, false, ChainOwner::track(keys) },
        { "the last selected track", std::nullopt, std::nullopt, { keys, bass }, true, ChainOwner::track(bass) },
        { "a VCA is no owner: the master", std::nullopt, std::nullopt, { vca }, true, ChainOwner::master() },
        { "a VCA and no master: none", std::nullopt, std::nullopt, { vca }, false, std::nullopt },
        { "a selected track that is gone", std::nullopt, std::nullopt, { 999 }, false, std::nullopt },
        { "nothing selected", std::nullopt, std::nullopt, {}, false, std::nullopt },
        { "the master selected alone", std::nullopt, std::nullopt, {}, true, ChainOwner::master() },
        { "a clip alone without clip effects", std::nullopt, plain.id, {}, false, std::nullopt },
        { "a pinned track over a selected clip with effects", ChainOwner::track(bass), with_effects.id, {}, false,
          ChainOwner::track(bass) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rack_chain_owner(p, c.rack_owner, c.focused_clip, c.selected, c.master_selected), c.owner);
    }
}

// Two tracks for the clip tests: Keys holds a MIDI, an audio and a MIDI clip, Bass a single MIDI
// clip. Tests take it as const and name clips by the ids kept here.
struct ClipsProject {
    Project p = Project::create("Song", 48000);
    std::uint64_t midi_a = 0, audio_b = 0, midi_c = 0, midi_d = 0;

    ClipsProject() {
        p.add_track("Keys");
        p.add_track("Bass");
        const auto clip = [&](const char* name, bool midi) {
            Clip c;
            c.id = p.alloc_id();
            c.name = name;
            // A note list, even an empty one, is what makes a clip MIDI here; the audio clip
            // leaves notes unset.
            if (midi)
                c.notes = Shared<NoteList>();
            return c;
        };
        const Clip a = clip("Clip 1", true), b = clip("Take", false), c = clip("Clip 2", true),
                   d = clip("Line", true);
        midi_a = a.id;
        audio_b = b.id;
        midi_c = c.id;
        midi_d = d.id;
        track_make_mut(p.tracks[0]).clips = { a, b, c };
        track_make_mut(p.tracks[1]).clips = { d };
    }
};

TEST(PianoRollPane, TheLastSelectedMidiClipIsShown) {
    const ClipsProject f;
    struct Case {
        std::vector<std::uint64_t> selected;
        std::optional<std::uint64_t> shown;
    };
    // The answer is found from the end of the selection. In { midi_a, audio_b } the audio clip is
    // passed over and midi_a is shown; in { midi_c, 999 } the id without a clip is passed over
    // too.
    const Case cases[] = {
        { { f.midi_a, f.audio_b }, f.midi_a },
        { { f.audio_b }, std::nullopt },
        { { f.midi_a, f.midi_c }, f.midi_c },
        { { f.midi_c, 999 }, f.midi_c },
        { {}, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(piano_roll_clip(f.p, c.selected), c.shown);
}

TEST(NoteEditor, TitleFullScreenStripAndNoteOff) {
    const ClipsProject f;
    struct Case {
        std::vector<std::uint64_t> selected;
        const char* title;
    };
    // One MIDI clip is titled by track and clip, several by their tracks alone. Tracks come in
    // selection order and once each: midi_d, midi_a, midi_c give "Bass, Keys", though two of the
    // clips lie on Keys. The escapes are the UTF-8 bytes of a middle dot, and the space after them
    // ends the hex escape.
    const Case cases[] = {
        { { f.midi_a }, "Notes \xC2\xB7 Keys: Clip 1" },
        { { f.midi_a, f.audio_b }, "Notes \xC2\xB7 Keys: Clip 1" },
        { { f.midi_a, f.midi_c }, "Notes \xC2\xB7 Keys" },
        { { f.midi_d, f.midi_a, f.midi_c }, "Notes \xC2\xB7 Bass, Keys" },
        { { f.audio_b }, "Notes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(note_editor_title(f.p, note_editor_clips(f.p, c.selected)), c.title);
    }

    struct Click {
        float x, y;
        bool full_screen;
    };
    // In a window 600 wide the strip covers y below 28 and x below 600 - 32 = 568. Both limits are
    // exclusive: 27.9 and 567 count, 28 and 568 do not.
    for (const Click c : { Click{ 10, 5, true }, Click{ 10, 27.9f, true }, Click{ 10, 28, false },
                           Click{ 567, 5, true }, Click{ 568, 5, false }, Click{ 599, 5, false } }) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(note_editor_fullscreen_click(c.x, c.y, 600.0f), c.full_screen);
    }
}

TEST(MarkersPane, TheButtonAddsOneStepPerClickAtThePlayheadInProjectFrames) {
    test::Rig rig;
    Document doc = Document::untitled(AppFolders{}, rig.env());
    // The 7 extra frames make the converted position fractional, so rounding to 96008 can be told
    // from cutting off at 96007.
    rig.engine->transport = TransportView{ false, 44100 * 2 + 7, 44100 };
    // The transport was set on the engine, so the document has to poll before a marker can use the
    // new playhead.
    doc.poll();
    add_marker_at_playhead(doc);
    add_marker_at_playhead(doc);
    ASSERT_EQ(doc.project().markers.size(), 2u);
    // 88207 frames at 44100 Hz are 96007.62 at 48000: 96008.
    EXPECT_EQ(doc.project().markers[0].position, 96008u);
    // A second marker at the same position is kept, not merged with the first.
    EXPECT_EQ(doc.project().markers[1].position, 96008u);
    ASSERT_EQ(doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(doc.history.undo_stack[0].label, "Add marker");
    EXPECT_EQ(doc.history.undo_stack[1].label, "Add marker");
}

TEST(RackDrag, AReleaseOnAZoneMovesTheInsertInOneStep) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t track = p.add_track("Keys");
    const std::uint64_t eq = p.alloc_id(), comp = p.alloc_id(), par = p.alloc_id(), delay = p.alloc_id(),
                        gate = p.alloc_id();
    // The container is an insert with chains of its own: gate sits in branch A, and branch B is
    // empty. Both lanes below and the last two rows depend on this.
    Insert container{ .id = par, .effect = "parallel" };
    container.branches = { Branch{ .name = "A", .inserts = { Insert{ .id = gate, .effect = "gate" } } },
                           Branch{ .name = "B", .inserts = {} } };
    track_make_mut(p.tracks[0]).inserts = { Insert{ .id = eq, .effect = "eq" }, Insert{ .id = comp, .effect = "comp" },
                                            container, Insert{ .id = delay, .effect = "delay" } };
    // Gaps before each insert and after the last, 20 points high with 4-point
    // spaces, then a lane per branch further down, each at its branch's end.
    std::vector<RackDropZone> zones;
    // Four inserts have five gaps, hence <= 4. Gap i covers y from 24i to 24i + 20, so gap 4 is 96
    // to 116 and y 22 lies in none.
    for (std::uint64_t i = 0; i <= 4; ++i)
        zones.push_back({ InsertTarget{ 0, 0, 0, i },
                          editors::Rect{ { 0.0f, 24.0f * static_cast<float>(i) }, { 200.0f, 24.0f * static_cast<float>(i) + 20.0f } } });
    // A branch target names the container, the branch and the position. Branch A already holds
    // gate, so its end is 1; the empty branch B ends at 0.
    zones.push_back({ InsertTarget{ 1, par, 0, 1 }, editors::Rect{ { 0.0f, 200.0f }, { 200.0f, 220.0f } } });
    zones.push_back({ InsertTarget{ 1, par, 1, 0 }, editors::Rect{ { 0.0f, 230.0f }, { 200.0f, 250.0f } } });

    // on_zone is the expected return value and moved whether the project changes. They differ when
    // an insert is let go on a zone that leaves it where it was.
    struct Case {
        const char* name;
        std::uint64_t dragged;
        std::optional<std::pair<float, float>> pointer;
        bool on_zone;
        bool moved;
        std::vector<std::uint64_t> order;
        std::vector<std::uint64_t> branch_a, branch_b;
    };
    // Zone edges count as inside. Gap positions count the dragged insert as still in the chain: eq
    // dropped on gap 4 leaves first and ends up at index 3. A container dropped into its own
    // branch stays put, since it cannot hold itself.
    const Case cases[] = {
        { "on the last gap's top edge", eq, std::pair{ 100.0f, 96.0f }, true, true, { comp, par, delay, eq }, { gate }, {} },
        // Its own place: dropped, but the project did not change, so no step.
        { "on the first gap's bottom right corner", eq, std::pair{ 200.0f, 20.0f }, true, false, { eq, comp, par, delay },
          { gate }, {} },
        { "between two gaps", eq, std::pair{ 100.0f, 22.0f }, false, false, { eq, comp, par, delay }, { gate }, {} },
        { "pointer unknown", eq, std::nullopt, false, false, { eq, comp, par, delay }, { gate }, {} },
        { "on a lane", delay, std::pair{ 50.0f, 240.0f }, true, true, { eq, comp, par }, { gate }, { delay } },
        // The lane's position is the branch's end, its own insert counted.
        { "on its own branch's lane", gate, std::pair{ 50.0f, 210.0f }, true, false, { eq, comp, par, delay }, { gate }, {} },
        { "a container on its own lane", par, std::pair{ 50.0f, 240.0f }, true, false, { eq, comp, par, delay }, { gate },
          {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own history over p, so the move in the first row does not reach the
        // second and the undo count starts at 0.
        History h(p);
        const bool dropped = drop_dragged_insert(h, ChainOwner::track(track), c.dragged, zones, c.pointer);
        std::vector<std::uint64_t> order;
        std::array<std::vector<std::uint64_t>, 2> branches;
        for (const auto& insert : h.project.tracks[0]->inserts) {
            order.push_back(insert.id);
            // The bound of 2 matches the size of the branches array. Inserts without branches skip
            // the loop.
            for (std::size_t b = 0; b < insert.branches.size() && b < 2; ++b)
                for (const auto& inner : insert.branches[b].inserts)
                    branches[b].push_back(inner.id);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(branches[0], c.branch_a);
        EXPECT_EQ(branches[1], c.branch_b);
        EXPECT_EQ(h.undo_stack.size(), c.moved ? 1u : 0u);
        if (c.moved) {
            EXPECT_EQ(h.undo_stack.back().label, "Move insert");
        }
        EXPECT_EQ(dropped, c.on_zone);
    }
    // Only the "parallel" effect gets " chain" after the name it is given.
    EXPECT_EQ(rack_drag_label(Insert{ .effect = "parallel" }, "Parallel"), "Parallel chain");
    EXPECT_EQ(rack_drag_label(Insert{ .effect = "eq" }, "Equalizer"), "Equalizer");
}

} // namespace
} // namespace orvella::ui
