// The pane bodies drawn headless: the timeline's shared selection, the
// floating note editor's title, full screen and note-off, the Markers
// button, the Rack's header, pin and empty and borrowed states and the
// detached-pane cell.
#include "orvella/ui/panes/pane_ui.hpp"

#include "support/document_fixture.hpp"
#include "panes/pane_bodies.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;

// Draws the pane bodies through a headless harness and checks the painted texts, the view state
// and the MIDI that reached the rig's engine. The fixture holds one document and the state a
// window keeps for its panes; the pane views refer to that state, so a field set by a test is seen
// by the next frame. Tests set a selection or queue input, run frames, then look at the result,
// and input does nothing until a frame has run. The note editor can be drawn with the timeline or
// alone, and the last test borrows the views through a cell.
struct Panes {
    test::Rig rig;
    std::shared_ptr<Document> document;
    TabView view;
    TimelineSettings settings;
    FloatingNoteEditor editor;
    PaneState rack;
    PaneViews views{ view, settings, editor, rack };
    Harness harness{ { 1000, 600 } };
    std::uint64_t keys = 0, bass = 0, midi_a = 0, audio_b = 0, midi_c = 0;

    // Keys gets a MIDI clip at 0 and an audio clip at 96000, Bass a MIDI clip at 0. Each lasts
    // 48000 frames, one second, so the two clips on Keys do not overlap.
    Panes() {
        Project p = Project::create("Song", 48000);
        keys = p.add_track("Keys");
        bass = p.add_track("Bass");
        const auto clip = [&](const char* name, bool midi, std::uint64_t start) {
            Clip c;
            c.id = p.alloc_id();
            c.name = name;
            c.start = start;
            c.length = 48000;
            if (midi)
                c.notes = Shared<NoteList>();
            return c;
        };
        const Clip a = clip("Clip 1", true, 0), b = clip("Take", false, 96000), c = clip("Line", true, 0);
        midi_a = a.id;
        audio_b = b.id;
        midi_c = c.id;
        track_make_mut(p.tracks[0]).clips = { a, b };
        track_make_mut(p.tracks[1]).clips = { c };
        // The project is moved into the document here, so tracks and clips must be complete before
        // this line. Tests reach the project through the document from then on.
        document = std::make_shared<Document>(
            Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        // The timeline shares the document, so it can be created only once that exists.
        view.timeline = TimelineView::create(document);
    }

    void frame(Pane pane, TileRect area = { 0, 0, 1000, 600 }) {
        harness.frame([&](editors::Ui& ui) { pane_ui(views, ui, pane, area); });
    }
    editors::PaintRecording record(Pane pane, TileRect area = { 0, 0, 1000, 600 }) {
        return harness.record([&](editors::Ui& ui) { pane_ui(views, ui, pane, area); });
    }
    /** Runs the note editor alone until the queued input is used. */
    void editor_frames() {
        // The open flag is read again in every frame, so once the editor has closed itself the
        // remaining frames draw nothing.
        harness.frames_until_idle([&](editors::Ui& ui) {
            if (view.timeline_notes_open)
                floating_note_editor(views, ui);
        });
    }
    // ImGui makes a window's id only from the part starting at ###, so this finds the editor
    // whatever its title says. The result is null until the window has been drawn once.
    ImGuiWindow* editor_window() const { return ImGui::FindWindowByName("###note-editor"); }
};

// The whole text must match: "Effects" would not find "Effects: 0".
bool painted(const editors::PaintRecording& shapes, std::string_view text) {
    return std::any_of(shapes.begin(), shapes.end(),
                       [&](const editors::Shape& s) { return s.kind == editors::Shape::Kind::Text && s.text == text; });
}

TEST(TimelinePane, TheSelectionIsSharedUnderOneKeyPerContext) {
    Panes f;
    f.view.timeline.selected_clips = { f.midi_c, f.midi_a };
    std::vector<std::uint64_t> read;
    f.harness.frame([&](editors::Ui& ui) {
        pane_ui(f.views, ui, Pane::Timeline, { 0, 0, 1000, 600 });
        // The pane writes the shared selection while it draws, so it is read after pane_ui and
        // inside the same frame, while this context is current.
        read = shared_timeline_selection();
    });
    EXPECT_EQ(read, (std::vector<std::uint64_t>{ f.midi_c, f.midi_a }));

    // Another context (another window's toolkit) has its own.
    Harness other({ 400, 300 });
    // Starts with an entry, so finding it empty proves that the read ran and returned nothing.
    std::vector<std::uint64_t> elsewhere{ 1 };
    other.frame([&](editors::Ui&) { elsewhere = shared_timeline_selection(); });
    EXPECT_TRUE(elsewhere.empty());

    // A later frame writes the new selection over the old one.
    f.view.timeline.selected_clips.clear();
    // An empty selection has to be written as well; otherwise the two old ids would still be read
    // here.
    f.harness.frame([&](editors::Ui& ui) {
        pane_ui(f.views, ui, Pane::Timeline, { 0, 0, 1000, 600 });
        read = shared_timeline_selection();
    });
    EXPECT_TRUE(read.empty());
}

TEST(TimelinePane, OpeningTheAutomationEditorFromALaneClosesTheNoteEditor) {
    Panes f;
    // Sets the lane up without adding an undo step. Both the track's automation switch and the
    // lane's own flag are turned on.
    f.document->history.change_without_step([&](Project& p) {
        Track& keys = track_make_mut(p.tracks[0]);
        keys.show_automation = true;
        AutomationLane lane;
        lane.visible = true;
        keys.automation = { lane };
    });
    // The note editor starts open, so the click has something to close, and the frame after this
    // creates the window whose place is read below.
    f.view.timeline_notes_open = true;
    f.frame(Pane::Timeline);
    // Under the Keys row (72 px from the clip area's top at 66), clear of
    // the floating editor's window.
    const ImGuiWindow* window = f.editor_window();
    ASSERT_NE(window, nullptr);
    // A window starting right of 500 leaves 300 free. Otherwise x goes 20 past its right edge: at
    // 90 and 820 wide that is 930. The assertion below stops the test if no room is left.
    const float x = window->Pos.x > 500.0f ? 300.0f : std::max(300.0f, window->Pos.x + window->Size.x + 20.0f);
    ASSERT_LT(x, 1000.0f);
    // This is y 178, 40 into the lane. An editor starting at y 120 covers that height, so only x
    // keeps the click off it.
    const Vec2 on_lane{ x, 66 + 72 + 40 };
    // The pointer rests on the lane for two frames before the click, because ImGui finds the
    // hovered window from what earlier frames laid out.
    f.harness.move_to(on_lane);
    f.frame(Pane::Timeline);
    f.frame(Pane::Timeline);
    f.harness.click(on_lane);
    for (int i = 0; i < 4; ++i)
        f.frame(Pane::Timeline);
    EXPECT_TRUE(f.view.timeline.automation_editor);
    EXPECT_FALSE(f.view.timeline_notes_open);
}

TEST(TimelinePane, WithoutADocumentItIsATitledStandIn) {
    Panes f;
    // The default view has no document, although the fixture still holds one.
    f.view.timeline = TimelineView{};
    EXPECT_TRUE(painted(f.record(Pane::Timeline), "Timeline"));
}

TEST(NoteEditorWindow, TitleFollowsTheSelectedMidiClips) {
    struct Case {
        const char* name;
        int selection; // 0: two MIDI clips, 1: MIDI and audio, 2: audio alone
    };
    // The names include the ### part because ImGui keeps the full string as the window's name. In
    // the second row the audio clip is dropped, which leaves one MIDI clip and so the title with a
    // clip name.
    const Case cases[] = {
        { "Notes \xC2\xB7 Keys, Bass###note-editor", 0 },
        { "Notes \xC2\xB7 Keys: Clip 1###note-editor", 1 },
        { "Notes###note-editor", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per row gives the window its first place and size each time, not one
        // remembered from the row before.
        Panes f;
        const std::vector<std::uint64_t> selections[] = { { f.midi_a, f.midi_c }, { f.midi_a, f.audio_b }, { f.audio_b } };
        f.view.timeline_notes_open = true;
        f.view.timeline.selected_clips = selections[c.selection];
        f.frame(Pane::Timeline);
        ImGuiWindow* window = f.editor_window();
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(window->Name, c.name);
        EXPECT_TRUE(window->Active);
        // Its first place and size: 9 % and 20 % in, 82 % by 62 % of the window.
        EXPECT_FLOAT_EQ(window->Pos.x, 90.0f);
        EXPECT_FLOAT_EQ(window->Pos.y, 120.0f);
        EXPECT_FLOAT_EQ(window->Size.x, 820.0f);
        EXPECT_FLOAT_EQ(window->Size.y, 372.0f);
    }
}

TEST(NoteEditorWindow, ADoubleClickOnTheTitleStripGoesFullScreen) {
    // Offsets from the window's top-left corner (820 points wide).
    struct Case {
        const char* name;
        Vec2 offset;
        bool full_screen;
    };
    // The strip is 28 high and ends 32 before the right edge, at 820 - 32 = 788. Offset 800 is
    // past that, so the double click there must not switch.
    const Case cases[] = {
        { "inside the top strip", { 40, 6 }, true },
        { "just above 28 points", { 300, 27 }, true },
        { "below the strip", { 300, 40 }, false },
        { "inside the right 32 points", { 800, 6 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panes f;
        f.view.timeline_notes_open = true;
        f.view.timeline.selected_clips = { f.midi_a };
        // The window has to exist and have its place before the double click can be aimed at it.
        f.editor_frames();
        f.editor_frames();
        ImGuiWindow* window = f.editor_window();
        ASSERT_NE(window, nullptr);
        f.harness.double_click({ window->Pos.x + c.offset.x, window->Pos.y + c.offset.y });
        f.editor_frames();
        // No stored value means the switch was never used, which counts as not full screen.
        const bool* full = f.harness.ui().find_memory<bool>(editor_fullscreen_key(k_note_editor_id));
        EXPECT_EQ(full != nullptr && *full, c.full_screen);
        if (c.full_screen) {
            // The switch is flipped during a frame, so the new place and size are measured only
            // after a further run.
            f.editor_frames();
            EXPECT_FLOAT_EQ(window->Pos.x, 0.0f);
            EXPECT_FLOAT_EQ(window->Pos.y, 0.0f);
            EXPECT_FLOAT_EQ(window->Size.x, 1000.0f);
            EXPECT_FLOAT_EQ(window->Size.y, 600.0f);
        }
    }
}

TEST(NoteEditorWindow, TheEditorKeysFullScreenSwitchIsTheWindowsOwn) {
    // F11 flips the switch the editor keys keep; the floating window must
    // follow it rather than a state of its own.
    Panes f;
    f.view.timeline_notes_open = true;
    f.view.timeline.selected_clips = { f.midi_a };
    f.editor_frames();
    // Stores the value straight into the switch after the editor has been drawn as a normal
    // window, so the change comes from outside the window's own code.
    f.harness.ui().store_memory(editor_fullscreen_key(k_note_editor_id), true);
    f.editor_frames();
    f.editor_frames();
    ImGuiWindow* window = f.editor_window();
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(window->Pos.y, 0.0f);
    EXPECT_FLOAT_EQ(window->Size.x, 1000.0f);
    EXPECT_FLOAT_EQ(window->Size.y, 600.0f);

    // The Escape the window-level keys marked takes it back to its window,
    // once: the mark is gone after the frame that took it.
    f.harness.ui().store_memory(editor_escape_key(k_note_editor_id), true);
    f.editor_frames();
    EXPECT_FALSE(is_full_screen(f.harness.ui(), k_note_editor_id));
    // take_escape reports a mark and removes it. False here shows that the editor's frame had
    // already used it up.
    EXPECT_FALSE(take_escape(f.harness.ui(), k_note_editor_id));
}

TEST(NoteEditorWindow, AnOpenTransformPreviewTakesEscapeBeforeFullScreen) {
    Panes f;
    f.view.timeline_notes_open = true;
    f.view.timeline.selected_clips = { f.midi_a };
    f.harness.ui().store_memory(editor_fullscreen_key(k_note_editor_id), true);
    f.editor_frames();
    f.view.timeline_notes.transform_preview = TransformPreview{ .params = StretchFields{} };
    f.editor_frames();
    // An ordinary frame must leave the preview open; only then does its absence below prove that
    // Escape closed it.
    ASSERT_TRUE(f.view.timeline_notes.transform_preview);

    f.harness.ui().store_memory(editor_escape_key(k_note_editor_id), true);
    f.editor_frames();
    // One Escape does one thing: it closes the preview and is used up, so full screen and the
    // editor itself stay.
    EXPECT_FALSE(f.view.timeline_notes.transform_preview);
    EXPECT_TRUE(is_full_screen(f.harness.ui(), k_note_editor_id)) << "the window stays full screen";
    EXPECT_TRUE(f.view.timeline_notes_open);

    // Without a preview the next Escape leaves full screen as before.
    f.harness.ui().store_memory(editor_escape_key(k_note_editor_id), true);
    f.editor_frames();
    EXPECT_FALSE(is_full_screen(f.harness.ui(), k_note_editor_id));
}

TEST(NoteEditorWindow, ClosingEndsTheSoundingKeyWithOneNoteOff) {
    // The second pass has no sounding key and checks that closing alone sends no message.
    for (const bool held : { true, false }) {
        SCOPED_TRACE(held);
        Panes f;
        f.view.timeline_notes_open = true;
        f.view.timeline.selected_clips = { f.midi_a };
        if (held) {
            // A timed request that outlasts the test keeps the key wanted.
            f.view.timeline_notes.canvas.note_preview = NotePreview{ 61, 1.0e9 };
            // The sounding note carries its track, which is where the note-off must go, even
            // though the key was never played through the canvas.
            f.view.timeline_notes.canvas.sounding_note = SoundingNote{ f.keys, 61 };
        }
        // These frames must send nothing for the held key: an early or repeated message would show
        // up in the engine's list compared below.
        f.editor_frames();
        f.editor_frames();
        ImGuiWindow* window = f.editor_window();
        ASSERT_NE(window, nullptr);
        // The close button sits at the title bar's right end.
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // The middle of the button lies one frame padding and half a font size in from the right
        // edge, following ImGui's title bar layout.
        const float x = window->Pos.x + window->Size.x - g.Style.FramePadding.x - g.FontSize * 0.5f;
        const float y = window->Pos.y + window->TitleBarHeight() * 0.5f;
        f.harness.click({ x, y });
        f.editor_frames();
        EXPECT_FALSE(f.view.timeline_notes_open);
        // Sounding note and preview are both cleared, so neither is left to start or end a note
        // when the editor opens again.
        EXPECT_FALSE(f.view.timeline_notes.canvas.sounding_note.has_value());
        EXPECT_FALSE(f.view.timeline_notes.canvas.note_preview.has_value());
        using Sent = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
        // The message is packed with the status in the lowest byte: 0x80 is note-off on the first
        // channel, 0x3D is key 61, and the top byte is velocity 0.
        const Sent expected = held ? Sent{ { f.keys, 0x00'3D'80u } } : Sent{};
        EXPECT_EQ(f.rig.engine->midi, expected);
        // Closed, it sends nothing more.
        f.editor_frames();
        EXPECT_EQ(f.rig.engine->midi.size(), held ? 1u : 0u);
    }
}

TEST(NoteEditorWindow, AHandedBackSelectionReplacesTheTimelines) {
    Panes f;
    f.view.timeline_notes_open = true;
    f.view.timeline.selected_clips = { f.midi_a, f.midi_c };
    // A selection left here is applied by the next editor frame and then removed. If it stayed, it
    // would overwrite every later timeline selection.
    f.editor.handed_back = std::vector<std::uint64_t>{ f.midi_c };
    f.editor_frames();
    EXPECT_EQ(f.view.timeline.selected_clips, (std::vector<std::uint64_t>{ f.midi_c }));
    EXPECT_FALSE(f.editor.handed_back.has_value());
}

TEST(PianoRollPaneBody, EditsTheLastSelectedMidiClipAndTheFloatingEditorEveryOne) {
    Panes p;
    p.record(Pane::PianoRoll);
    EXPECT_TRUE(p.view.roll_notes.open_clips.empty());
    EXPECT_TRUE(painted(p.record(Pane::PianoRoll), "Select a MIDI clip to edit its notes."));

    // The last selected clip is audio and is passed over, so the pane opens midi_a alone, not
    // midi_c, which was selected earlier.
    p.view.timeline.selected_clips = { p.midi_c, p.midi_a, p.audio_b };
    p.frame(Pane::PianoRoll);
    EXPECT_EQ(p.view.roll_notes.open_clips, std::vector<std::uint64_t>{ p.midi_a });
    EXPECT_EQ(p.view.roll_notes.document, p.document);
    EXPECT_FALSE(p.view.roll_notes.canvas.full_window);

    // The floating editor opens every selected MIDI clip, in selection
    // order, with the tool the editor keys chose and their framing request.
    p.view.timeline_notes_open = true;
    p.view.editor_keys.note_editor.tool = NoteTool::Eraser;
    p.view.editor_keys.note_editor.fit_request = true;
    p.editor_frames();
    const PianoRollView& notes = p.view.timeline_notes;
    EXPECT_EQ(notes.open_clips, (std::vector<std::uint64_t>{ p.midi_c, p.midi_a }));
    EXPECT_TRUE(notes.canvas.full_window);
    EXPECT_EQ(notes.canvas.tool, NoteTool::Eraser);
    // The framing request works once: after the run it is cleared at the keys, and none is left
    // waiting on the canvas.
    EXPECT_FALSE(p.view.editor_keys.note_editor.fit_request);
    EXPECT_FALSE(notes.canvas.frame_request);

    // A document held elsewhere leaves the pane a titled stand-in.
    p.views.document_borrowed = true;
    EXPECT_TRUE(painted(p.record(Pane::PianoRoll), "Piano roll"));
}

TEST(MarkersPaneBody, HintThenTwoClicksMakeTwoSteps) {
    Panes f;
    EXPECT_TRUE(painted(f.record(Pane::Markers, { 100, 50, 400, 300 }),
                        "No markers. Add one at the playhead with the button above or its shortcut."));
    // The playhead is at 48000 frames of 48000 Hz, exactly one second. No conversion changes the
    // number, and the list shows it as 00:01.000.
    f.rig.engine->transport = TransportView{ false, 48000, 48000 };
    f.document->poll();
    for (int i = 0; i < 2; ++i) {
        // The point is 10 right of and 8 below the corner of the pane area at (100, 50), on the
        // button. It must move along if the area changes.
        f.harness.click({ 110, 58 });
        // Running until idle between the clicks uses up the first before the second is queued, so
        // each one adds its own marker.
        f.harness.frames_until_idle(
            [&](editors::Ui& ui) { pane_ui(f.views, ui, Pane::Markers, { 100, 50, 400, 300 }); });
    }
    ASSERT_EQ(f.document->project().markers.size(), 2u);
    EXPECT_EQ(f.document->project().markers[0].position, 48000u);
    EXPECT_EQ(f.document->project().markers[1].position, 48000u);
    ASSERT_EQ(f.document->history.undo_stack.size(), 2u);
    EXPECT_EQ(f.document->history.undo_stack[1].label, "Add marker");
    const auto shapes = f.record(Pane::Markers, { 100, 50, 400, 300 });
    EXPECT_FALSE(painted(shapes, "No markers. Add one at the playhead with the button above or its shortcut."));
    EXPECT_TRUE(painted(shapes, "00:01.000")) << "the list shows the markers";
}

/** The last text painted as `text`: the toggles come after the header's
    title, which may read "Master" too. */
const editors::Shape* last_painted_text(const editors::PaintRecording& shapes, std::string_view text) {
    const auto it = std::find_if(shapes.rbegin(), shapes.rend(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text == text;
    });
    // The pointer leads into the recording, so the recording must outlive it. Null means the text
    // was not painted.
    return it == shapes.rend() ? nullptr : &*it;
}

// For texts that end in a count, where a test must show that no count at all is painted.
bool painted_starting(const editors::PaintRecording& shapes, std::string_view prefix) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text.starts_with(prefix);
    });
}

TEST(RackPaneBody, EmptyWhileTheDocumentIsHeldElsewhereAndTheHeaderOtherwise) {
    struct Case {
        const char* name;
        bool borrowed;
        std::vector<std::uint64_t> selected;
        std::vector<std::string> texts;
    };
    Panes f;
    // An empty texts list demands that nothing is painted. That row has a track selected, so the
    // emptiness is due to the borrowed flag.
    const Case cases[] = {
        { "document held elsewhere", true, { f.keys }, {} },
        { "nothing selected", false, {}, { std::string(k_no_rack_owner_text), "Pin", "Master" } },
        { "a track selected", false, { f.bass }, { "Bass", "Effects: 0", "Pin", "Master" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so each sets both the flag and the selected tracks and
        // inherits neither.
        f.views.document_borrowed = c.borrowed;
        f.document->selected_tracks = c.selected;
        const auto shapes = f.record(Pane::Rack);
        if (c.texts.empty()) {
            EXPECT_TRUE(shapes.empty());
        }
        for (const std::string& text : c.texts) {
            EXPECT_TRUE(painted(shapes, text)) << text;
        }
    }
}

TEST(RackPaneBody, APinHoldsItsTrackUntilReleasedAndOutlivesTheTrack) {
    Panes f;
    // Records a frame to find where the text is now, clicks its middle and runs frames until the
    // click is used. The assertion leaves only this lambda, so after a missing text the test
    // itself goes on.
    const auto click_on = [&](std::string_view text) {
        const auto shapes = f.record(Pane::Rack);
        const editors::Shape* shape = last_painted_text(shapes, text);
        ASSERT_NE(shape, nullptr) << text;
        f.harness.click(shape->rect.center());
        f.harness.frames_until_idle([&](editors::Ui& ui) { pane_ui(f.views, ui, Pane::Rack, { 0, 0, 1000, 600 }); });
    };

    // "Pin" with nothing shown leaves no pin.
    click_on("Pin");
    // A pin holds the owner shown at the click; without one there is nothing to hold.
    EXPECT_EQ(f.rack.rack_pin, std::nullopt);

    f.document->selected_tracks = { f.bass };
    click_on("Pin");
    EXPECT_EQ(f.rack.rack_pin, ChainOwner::track(f.bass));
    // Another track selected in the timeline: the pinned one stays.
    f.document->selected_tracks = { f.keys };
    EXPECT_TRUE(painted(f.record(Pane::Rack), "Bass"));
    EXPECT_FALSE(painted(f.record(Pane::Rack), "Keys"));

    // The pinned track deleted: only the toggles, the pin kept and shown.
    f.document->history.edit("Delete track", std::nullopt, [&](Project& p) { p.remove_track(f.bass); });
    // The pin is still set, so the Rack shows no owner and does not fall back to Keys, which is
    // selected.
    const auto gone = f.record(Pane::Rack);
    EXPECT_TRUE(painted(gone, std::string(k_no_rack_owner_text)));
    EXPECT_TRUE(painted(gone, "Pin"));
    EXPECT_TRUE(painted(gone, "Master"));
    EXPECT_FALSE(painted_starting(gone, "Effects:"));
    EXPECT_EQ(f.rack.rack_pin, ChainOwner::track(f.bass));

    // "Master" pins the master, and a second click releases it.
    click_on("Master");
    // "Master" takes the place of the track pin directly, without a release in between.
    EXPECT_EQ(f.rack.rack_pin, ChainOwner::master());
    const auto master = f.record(Pane::Rack);
    EXPECT_TRUE(painted(master, "Effects: 0"));
    // The header now reads "Master" too, so this click depends on taking the last such text, the
    // toggle.
    click_on("Master");
    EXPECT_EQ(f.rack.rack_pin, std::nullopt);
    // With no pin left, the selected track decides again.
    EXPECT_TRUE(painted(f.record(Pane::Rack), "Keys"));
}

TEST(DetachedPane, DrawsOnlyWhenTheViewsAreFree) {
    Panes f;
    PaneViewCell cell(f.views);
    bool repaint = false;
    // Starts true, so the false expected below can come only from the call.
    bool drew = true;
    {
        // The borrow lasts until the end of this block, which frees the cell for the draws that
        // follow.
        auto held = cell.try_borrow();
        ASSERT_TRUE(held);
        const auto shapes = f.harness.record(
            [&](editors::Ui& ui) { drew = detached_pane_ui(cell, ui, Pane::Inspector, { 0, 0, 300, 200 }, repaint); });
        EXPECT_FALSE(drew);
        EXPECT_TRUE(shapes.empty());
    }
    // The pane's scroll area lies inside the pane's window, and paints from
    // its second frame on.
    const auto inspector = [&](editors::Ui& ui) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 300, 200 });
        ImGui::Begin("detached", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        drew = detached_pane_ui(cell, ui, Pane::Inspector, { 0, 0, 300, 200 }, repaint);
        ImGui::End();
    };
    f.harness.frame(inspector);
    const auto shapes = f.harness.record(inspector);
    EXPECT_TRUE(drew);
    EXPECT_TRUE(painted(shapes, "Select a clip to see its properties."));
    // With no note sounding, drawing the pane asks for no repaint.
    EXPECT_FALSE(repaint);
    // The cell is free again after the call.
    EXPECT_TRUE(cell.try_borrow());

    // The note sounds in the piano roll's view while the Mixer is drawn, so the request depends on
    // the shared views and not on the pane shown. repaint was still false before this call.
    f.view.roll_notes.canvas.sounding_note = SoundingNote{ f.keys, 60 };
    f.harness.frame([&](editors::Ui& ui) { detached_pane_ui(cell, ui, Pane::Mixer, { 0, 0, 300, 200 }, repaint); });
    EXPECT_TRUE(repaint);
}

} // namespace
} // namespace orvella::ui
