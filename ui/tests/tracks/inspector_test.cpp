// The Inspector pane on a real document in a headless frame: which rows it
// shows for what is selected, the values the rows store, and the undo
// steps that scripted drags, typing and clicks record.

#include "orvella/ui/tracks/inspector.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdio>
#include <cstdlib>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::Vec2;

// Drives the Inspector pane and its helper functions against a Document whose model and undo
// history can be read back. A test builds a Project, usually with studio(), hands it to Pane, and
// sets the selection straight on Pane or on the document; body() passes it to the pane when the
// next frame is drawn. Clicks, drags and typing are then aimed at a text found on screen, and the
// outcome is read from the project and the undo stack. Input takes effect only as frames run, so
// the helpers settle before they look and after they act.
constexpr std::uint32_t k_rate = 44100;

Track track_of(std::uint64_t id, std::string name, TrackKind kind = TrackKind::Audio) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    t.kind = kind;
    return t;
}

Clip clip_of(std::uint64_t id, std::uint64_t start, std::uint64_t length, std::string name = "Take") {
    Clip c;
    c.id = id;
    c.name = std::move(name);
    c.start = start;
    c.length = length;
    // Points at the source that studio() registers under 500; a clip without audio has to reset
    // this.
    c.source = 500;
    return c;
}

// Audio track 7 holding clip 10 (1 s from 2 s, fades 10 ms in and 800 ms
// out) and a MIDI clip 11; a bus 3 fed by audio track 4; an empty audio
// track 5; a VCA 6.
Project studio() {
    Project p = Project::create("Inspect", k_rate);
    // Four seconds long, so the one-second clip 10 lies well within it.
    p.sources[500] = Source{ .path = FilePath(std::string("/media/take.wav")), .channels = 1, .sample_rate = k_rate,
                             .frames = k_rate * 4 };
    Track seven = track_of(7, "Keys");
    Clip audio = clip_of(10, 2 * k_rate, k_rate);
    // 441 of 44100 samples a second are 10 ms, and 35280 are 800 ms. Together they take 35721 of
    // the clip's 44100 samples, so the fades start out without overlapping.
    audio.fade_in = 441;
    audio.fade_out = 35280;
    seven.clips.push_back(audio);
    Clip midi = clip_of(11, 4 * k_rate, k_rate, "Notes");
    // Notes and no source make this the MIDI case, for which the File, Stretch and Pitch rows are
    // expected to be absent.
    midi.source = 0;
    midi.notes = NoteList{};
    seven.clips.push_back(midi);
    p.tracks.emplace_back(std::move(seven));
    p.tracks.emplace_back(track_of(3, "Bus", TrackKind::Bus));
    Track fed = track_of(4, "Fed");
    // This parent link is what gives the bus something to freeze, although it has no clips of its
    // own.
    fed.parent = 3;
    p.tracks.emplace_back(std::move(fed));
    p.tracks.emplace_back(track_of(5, "Empty"));
    p.tracks.emplace_back(track_of(6, "VCA", TrackKind::Vca));
    // Above the ids used in this project, of which source 500 is the highest.
    p.next_id = 1000;
    return p;
}

// The order of the members matters: doc is built from rig.env(), so rig must be declared before
// it, and it is also destroyed after it.
struct Pane {
    editors::testing::Harness h{ { 700, 900 } };
    test::Rig rig;
    Document doc;
    // The selected clips and the current track, read afresh in each frame. A test may put ids here
    // that the project does not have.
    std::vector<std::uint64_t> clips;
    std::optional<std::uint64_t> current;

    explicit Pane(Project p = studio())
        : doc(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env())) {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // The closure holds this, so a change to clips or current between two frames shows in the next
    // one, and the Pane must outlive and not move away from the bodies it handed out.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            ImGui::SetNextWindowPos({ 0, 0 });
            ImGui::SetNextWindowSize({ 700, 900 });
            // Pinned to the origin and kept out of the settings file, so positions are the same in
            // each run.
            ImGui::Begin("pane", nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoSavedSettings);
            // A copy, so an edit that the pane makes while it draws reaches doc without changing
            // the project its rows are reading.
            const Project snapshot = doc.project();
            inspector_ui(ui, { { 0, 0 }, { 690, 890 } }, clips, doc, snapshot, current);
            ImGui::End();
        };
    }
    void settle() { h.frames_until_idle(body()); }
    /** A text painted by the pane or drawn by the toolkit's own widgets. */
    bool shows(std::string_view text) {
        settle();
        // Text reaches the screen by two routes: shapes that the pane paints and glyphs that
        // toolkit widgets draw. Both have to be searched before a text counts as absent.
        if (test::painted_text(h.record(body()), text) != nullptr)
            return true;
        return !test::drawn_text(h.frame(body()), text).empty();
    }
    Vec2 point(std::string_view text) {
        settle();
        // Kept in a variable because painted_text returns a pointer into it, which is still read
        // on the next line.
        const auto painted = h.record(body());
        if (const editors::Shape* s = test::painted_text(painted, text))
            return s->rect.center();
        return test::text_point(h.frame(body()), text);
    }
    void click(std::string_view text) {
        const Vec2 at = point(text);
        // The pointer rests on the target for some frames first, so the widget is already hovered
        // when the press arrives.
        h.move_to(at);
        settle();
        h.click(at);
        settle();
    }
    // Presses at the text, moves dx points in equal steps of one frame each, and releases. With dx
    // 60 and 20 frames that is 3 points a frame, which gives the pane many small edits to merge.
    void drag(std::string_view text, float dx, int frames) {
        const Vec2 from = point(text);
        h.move_to(from);
        settle();
        h.press(from);
        h.frame(body());
        for (int k = 1; k <= frames; ++k) {
            // Counted from the start and not added up, so the last step lands on the point of
            // release and letting go adds no movement.
            h.move_to({ from.x + dx * static_cast<float>(k) / static_cast<float>(frames), from.y });
            h.frame(body());
        }
        h.release({ from.x + dx, from.y });
        settle();
    }
    void type(std::string text) {
        h.ui().push_event(test::typed(std::move(text)));
        settle();
    }
    // The id must exist, as the pointer is not checked. The reference is into the live project;
    // tests that need the values from before an edit take a copy.
    const Clip& clip(std::uint64_t id) const { return *doc.project().clip(id); }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    // Needs a step on the stack, so tests that cannot be sure of one assert the count first.
    const UndoStep& last() const { return doc.history.undo_stack.back(); }
};

TEST(InspectorTexts, TimesFadesAndEffectCounts) {
    // 252000 samples at 48000 Hz are 5.25 s.
    EXPECT_EQ(inspector_time_text(5 * 48000 + 12000, 48000), "00:05.250");
    EXPECT_EQ(inspector_time_text(61 * 48000, 48000), "01:01.000");
    EXPECT_EQ(inspector_time_text(3, 0), "00:03.000") << "a rate of 0 counts as 1";
    Project p = Project::create("T", k_rate);
    // Two seconds at the new project's 120 bpm are four beats, one whole 4/4 bar, hence bar 2 beat
    // 1.
    EXPECT_EQ(inspector_start_text(2 * k_rate, p), "00:02.000   2.1.000");
    EXPECT_EQ(inspector_start_text(0, p), "00:00.000   1.1.000");
    EXPECT_DOUBLE_EQ(fade_ms(441, k_rate), 10.0);
    // 500 ms of 44100 samples a second are 22050. A negative length, as below, gives 0 and does
    // not wrap round.
    EXPECT_EQ(fade_samples(500.0, k_rate), 22050u);
    EXPECT_EQ(fade_samples(-3.0, k_rate), 0u);
    // At 48 samples a millisecond, 0.5 / 48 ms is exactly half a sample.
    EXPECT_EQ(fade_samples(0.5 / 48.0, 48000), 1u) << "half a sample rounds away from zero";

    // Four inserts, yet the text adds up to three: the "channel" insert is counted neither in the
    // mix nor as monitoring.
    Master master;
    master.inserts.push_back(Insert{ .id = 1, .effect = "channel" });
    master.inserts.push_back(Insert{ .id = 2, .effect = "eq" });
    master.inserts.push_back(Insert{ .id = 3, .effect = "compressor", .monitor = true });
    master.inserts.push_back(Insert{ .id = 4, .effect = "limiter" });
    EXPECT_EQ(master_effects_text(master), "2 in the mix, 1 for monitoring only");
}

TEST(InspectorClip, RowsShowTheClipAndMidiClipsLeaveOutStretchPitchAndFile) {
    Pane pane;
    pane.clips = { 10 };
    EXPECT_TRUE(pane.shows("Clip"));
    EXPECT_TRUE(pane.shows("00:02.000   2.1.000"));
    EXPECT_TRUE(pane.shows("00:01.000"));
    EXPECT_TRUE(pane.shows("10 ms"));
    for (const char* caption : { "Stretch", "Pitch", "File", "/media/take.wav" })
        EXPECT_TRUE(pane.shows(caption)) << caption;

    pane.clips = { 11 };
    // A row that MIDI clips do have is checked first, so the absences below cannot pass on an
    // empty pane.
    EXPECT_TRUE(pane.shows("Fade-out shape"));
    for (const char* caption : { "Stretch", "Pitch", "File" })
        EXPECT_FALSE(pane.shows(caption)) << caption;
}

TEST(InspectorClip, FadesStayInsideTheClipAndEachDragIsOneStep) {
    Pane pane;
    // Taken by value, since the edits below change the clip in the document.
    const Clip copy = pane.clip(10);
    set_clip_fade(pane.doc, copy, 10, true, 500.0, k_rate);
    // 500 ms are 22050 samples, half the clip. With the old fade out of 35280 the sum would be
    // 57330, more than the clip's 44100, so the fade out is cut to the 22050 that are left.
    EXPECT_EQ(pane.clip(10).fade_in, k_rate / 2);
    EXPECT_EQ(pane.clip(10).fade_out, k_rate / 2) << "the fade in wins";
    ASSERT_EQ(pane.steps(), 1u);
    // Brings back the 10 ms and 800 ms texts that the drags below look for, and empties the undo
    // stack for the counts.
    pane.doc.history.undo();

    pane.clips = { 10 };
    pane.drag("10 ms", 60.0f, 20);
    EXPECT_GT(pane.clip(10).fade_in, 441u);
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last().label, "Fade in");
    // The id names the side, true for the fade in, and the clip. Frames of one drag share it and
    // merge, while the drag of the other fade starts a second step.
    EXPECT_EQ(pane.last().merge_id, std::optional<std::string>("fade:true:10"));
    pane.drag("800 ms", -40.0f, 10);
    EXPECT_LT(pane.clip(10).fade_out, 35280u);
    ASSERT_EQ(pane.steps(), 2u);
    EXPECT_EQ(pane.last().label, "Fade out");
}

TEST(InspectorClip, ShapesStretchAndAGoneClip) {
    Project p = studio();
    // The first clip of the first track is clip 10. Only fade_shape is set, so the fade out has no
    // shape of its own yet and follows it.
    Clip& c = p.tracks.front().make_mut().clips.front();
    c.fade_shape = FadeShape::Fast;
    c.stretch = 1.5;
    Pane pane(std::move(p));
    const Clip copy = pane.clip(10);

    set_clip_fade_shape(pane.doc, copy, 10, true, FadeShape::Fast);
    EXPECT_EQ(pane.steps(), 0u) << "the shape shown records nothing";
    set_clip_fade_shape(pane.doc, copy, 10, true, FadeShape::Slow);
    EXPECT_EQ(pane.clip(10).fade_shape, FadeShape::Slow);
    // Changing the shared shape alone would have turned the fade out Slow as well, so the edit
    // must also write the old Fast into fade_out_shape.
    EXPECT_EQ(pane.clip(10).fade_out_shape, FadeShape::Fast) << "the fade out keeps its look";
    EXPECT_EQ(pane.last().label, "Fade shape");

    // The value is a percentage: 100 takes the clip from 1.5 back to 1.0.
    set_clip_stretch(pane.doc, copy, 10, 100.0);
    EXPECT_DOUBLE_EQ(pane.clip(10).stretch, 1.0);
    EXPECT_EQ(pane.last().label, "Stretch clip");

    const std::size_t before = pane.steps();
    Clip gone = copy;
    // The clip passed in is intact, but the id 999 finds nothing in the project, so neither call
    // may leave a step.
    set_clip_fade(pane.doc, gone, 999, true, 100.0, k_rate);
    set_clip_stretch(pane.doc, gone, 999, 50.0);
    EXPECT_EQ(pane.steps(), before);
}

TEST(InspectorTrack, RenamingLetterByLetterIsOneStepUntilTheFieldLosesFocus) {
    Pane pane;
    pane.current = 7;
    // Remembered as a position, because the text to search for changes with each letter typed.
    const Vec2 field = pane.point("Keys");
    pane.h.click(field);
    pane.settle();
    // Puts the cursor behind "Keys", so the letters are appended wherever the click had placed it.
    pane.h.ui().push_event(test::key_event(Key::End, true));
    pane.h.ui().push_event(test::key_event(Key::End, false));
    pane.settle();
    for (const char* letter : { "a", "b", "c", "d" })
        pane.type(letter);
    EXPECT_EQ(pane.track(7).name, "Keysabcd");
    // Each letter was typed and settled separately; the merge id that carries the track's id joins
    // them into one step.
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last().label, "Rename track");
    EXPECT_EQ(pane.last().merge_id, std::optional<std::string>("track-name:7"));

    // A click away from the field takes its focus. The next letter has the same merge id and must
    // still open a new step.
    pane.h.click({ 650, 880 });
    pane.settle();
    pane.h.click(field);
    pane.settle();
    pane.type("e");
    EXPECT_EQ(pane.steps(), 2u) << "focus lost ends the run";
}

TEST(InspectorTrack, InputRecordRowAndWhatEachKindShows) {
    Pane pane;
    pane.current = 7;
    EXPECT_TRUE(pane.shows("In 1"));
    // The number passed in is counted from 1, as on screen, while the track stores it from 0: 63
    // becomes 62, and the row further down reads "In 63".
    set_track_input(pane.doc, 7, 63, false);
    EXPECT_EQ(pane.track(7).input, 62);
    EXPECT_EQ(pane.last().merge_id, std::optional<std::string>("track-input:7"));

    const std::string warning =
        "Its input does not go through its effects (monitoring off): the processed take would be silent.";
    struct Case {
        RecordSource source;
        MonitorMode monitor;
        bool warned;
    };
    // The second and third case each differ from the first in one field, which shows that the
    // warning needs both Processed and monitoring off.
    for (const Case c : { Case{ RecordSource::Processed, MonitorMode::Off, true },
                          Case{ RecordSource::Processed, MonitorMode::Auto, false },
                          Case{ RecordSource::Raw, MonitorMode::Off, false } }) {
        pane.doc.history.edit("set", std::nullopt, [&](Project& p) {
            p.track_mut(7)->record_source = c.source;
            p.track_mut(7)->monitor = c.monitor;
        });
        pane.settle();
        // Held for as long as shown is used, since shown points into it.
        const auto painted = pane.h.record(pane.body());
        const editors::Shape* shown = test::painted_text(painted, warning);
        EXPECT_EQ(shown != nullptr, c.warned) << static_cast<int>(c.source) << static_cast<int>(c.monitor);
        if (shown != nullptr) {
            EXPECT_EQ(shown->fill, editors::Rgba::rgb(230, 170, 40));
        }
    }
    pane.click("Both");
    EXPECT_EQ(pane.track(7).record_source, RecordSource::Both);
    EXPECT_EQ(pane.last().label, "What to record");

    // With a "synth" insert the Record row goes, while the input and the playlist rows stay.
    pane.doc.history.edit("synth", std::nullopt, [](Project& p) {
        p.track_mut(7)->inserts.push_back(Insert{ .id = 70, .effect = "synth" });
    });
    EXPECT_FALSE(pane.shows("Record"));
    EXPECT_TRUE(pane.shows("In 63"));
    EXPECT_TRUE(pane.shows("Playlist"));

    pane.current = 3;
    for (const char* caption : { "Name", "Color", "Output" })
        EXPECT_TRUE(pane.shows(caption)) << caption;
    for (const char* caption : { "Input", "Record", "Playlist" })
        EXPECT_FALSE(pane.shows(caption)) << caption;
}

TEST(InspectorPane, WhatTheSelectionShows) {
    Pane pane;
    EXPECT_TRUE(pane.shows("Select a clip to see its properties."));
    EXPECT_TRUE(pane.shows("Click a track header to see the track."));
    pane.clips = { 10, 11 };
    EXPECT_TRUE(pane.shows("2 clips selected"));
    EXPECT_FALSE(pane.shows("Fade in"));
    // No clip has the id 4242, so one clip remains selected and its rows appear instead of a
    // count.
    pane.clips = { 10, 4242 };
    EXPECT_TRUE(pane.shows("Fade in")) << "a stale id is not selected";
    pane.doc.master_selected = true;
    EXPECT_TRUE(pane.shows("Master"));
    EXPECT_TRUE(pane.shows("Volume"));
    pane.current = 4242;
    EXPECT_TRUE(pane.shows("Volume")) << "a track the project lacks is none";
    // The master is still selected here, yet a track that exists gets its rows.
    pane.current = 6;
    EXPECT_TRUE(pane.shows("Move up"));
    EXPECT_FALSE(pane.shows("Freeze")) << "a VCA has no freeze row";
    EXPECT_FALSE(pane.shows("New playlist"));

    // Track 7 is first in the project, so moving up has nowhere to go and must not record an empty
    // step.
    pane.current = 7;
    pane.click("Move up");
    EXPECT_EQ(pane.steps(), 0u) << "the first track stays";
    pane.click("Move down");
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last().label, "Move track");
}

TEST(InspectorPane, WhatCanBeFrozen) {
    const Project p = studio();
    EXPECT_TRUE(can_freeze(p, *p.track(3))) << "a bus others feed";
    EXPECT_TRUE(can_freeze(p, *p.track(7)));
    // Track 5 has neither clips nor a track feeding it, so there is nothing to render.
    EXPECT_FALSE(can_freeze(p, *p.track(5)));
}

// The refusal as the screen shows it: red glyphs in the frame of the click
// and none a frame later. Glyphs blend into the ground, so pixels near the
// red count.
TEST(InspectorPane, AFreezeRefusalIsRedOnTheScreen) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    Pane pane;
    // Track 7 could be frozen otherwise; the export job in the document is what brings the
    // refusal.
    pane.doc.export_job = ExportJob{};
    pane.current = 7;
    // Counts pixels whose channels are each within 16 of 220, 70, 60, so a red value from 204 to
    // 236 passes. The pixels are read four bytes at a time, the fourth being ignored.
    const auto red_pixels = [&] {
        const auto& px = renderer.pixels();
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < px.size(); i += 4)
            n += std::abs(px[i] - 220) <= 16 && std::abs(px[i + 1] - 70) <= 16 && std::abs(px[i + 2] - 60) <= 16;
        return n;
    };
    // The click is spelled out because Pane::click settles afterwards, which would run past the
    // single frame that shows the refusal.
    const Vec2 at = pane.point("Freeze");
    pane.h.move_to(at);
    pane.settle();
    pane.h.press(at);
    pane.h.frame(pane.body());
    pane.h.release(at);
    // This frame takes in the release, so the click happens and the refusal is drawn in the very
    // frame that is rendered.
    renderer.render(pane.h, pane.body());
    EXPECT_GT(red_pixels(), 0u);
    renderer.render(pane.h, pane.body());
    EXPECT_EQ(red_pixels(), 0u);
}

TEST(InspectorMaster, VolumeDragIsOneStepUnderTheSharedMergeId) {
    Project p = studio();
    p.master.gain_db = -6.0f;
    Pane pane(std::move(p));
    pane.doc.master_selected = true;
    pane.drag("-6.0 dB", 36.0f, 12);
    // The drag of 36 points should add between 2 and 4 dB; the bounds leave room for the exact
    // distance the widget counts.
    EXPECT_GT(pane.doc.project().master.gain_db, -4.0f);
    EXPECT_LT(pane.doc.project().master.gain_db, -2.0f);
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last().label, "Master gain");
    EXPECT_EQ(pane.last().merge_id, std::optional<std::string>(k_master_gain_merge));
    // A typed value after the drag is a step of its own.
    char shown[32];
    // The drag ends on no fixed value, so the text to look for is built from the model in the
    // format the row uses.
    std::snprintf(shown, sizeof shown, "%.1f dB", static_cast<double>(pane.doc.project().master.gain_db));
    const Vec2 value = pane.point(shown);
    // A double click turns the value into a text field.
    pane.h.double_click(value);
    pane.settle();
    for (const bool pressed : { true, false }) {
        editors::InputEvent select_all = test::key_event(Key::A, pressed);
        // Both modifiers are set, so select-all works whichever of them the toolkit listens to.
        // The typed -1 then replaces the old text and is not inserted into it.
        select_all.modifiers.ctrl = select_all.modifiers.command = true;
        pane.h.ui().push_event(select_all);
    }
    pane.type("-1");
    pane.h.ui().push_event(test::key_event(Key::Enter, true));
    pane.h.ui().push_event(test::key_event(Key::Enter, false));
    pane.settle();
    EXPECT_FLOAT_EQ(pane.doc.project().master.gain_db, -1.0f);
    EXPECT_EQ(pane.steps(), 2u) << "the drag's end closed the run";

    pane.click("Bypass the master's inserts");
    EXPECT_TRUE(pane.doc.project().master.fx_off);
    EXPECT_EQ(pane.last().label, "Bypass inserts");
}

TEST(InspectorPlaylists, NextUseAndCopyToCurrent) {
    Project p = studio();
    Track& seven = p.tracks.front().make_mut();
    // Three stored lanes beside the one in use, which is named "Main". The last is empty, to cover
    // a row with no clips.
    seven.alternates.push_back(Playlist{ "Keys.01", { clip_of(20, 0, k_rate, "First") } });
    seven.alternates.push_back(Playlist{ "Keys.02", { clip_of(21, 6 * k_rate, k_rate, "Second") } });
    seven.alternates.push_back(Playlist{ "Keys.03", {} });
    Pane pane(std::move(p));
    pane.current = 7;
    const Track start = pane.track(7);

    EXPECT_TRUE(pane.shows("Keys.03  (0 clips)"));
    // Opens the lane's row; the two buttons clicked below act on this lane.
    pane.click("Keys.02  (1 clips)");
    EXPECT_TRUE(pane.shows("00:06.000  Second"));
    pane.click("Copy to current");
    EXPECT_EQ(pane.last().label, "Comp take");
    // Copying leaves the stored lanes as they were and adds the lane's one clip to those of the
    // track.
    EXPECT_EQ(pane.track(7).alternates, start.alternates);
    EXPECT_EQ(pane.track(7).clips.size(), start.clips.size() + 1);
    pane.doc.history.undo();

    pane.click("Use this playlist");
    EXPECT_EQ(pane.last().label, "Switch playlist");
    const Track used = pane.track(7);
    EXPECT_EQ(used.playlist, "Keys.02");
    // The lane in use moves into the slot that the chosen one leaves, so the order of the others
    // does not change.
    EXPECT_EQ(used.alternates[1].name, "Main");
    EXPECT_EQ(used.alternates[0], start.alternates[0]);
    EXPECT_EQ(used.alternates[2], start.alternates[2]);
    pane.doc.history.undo();

    // One lane in use and three stored make a cycle of four. The steps do not merge, and as both
    // earlier edits were undone the count ends at 4.
    for (int k = 0; k < 4; ++k)
        pane.click("Next playlist");
    EXPECT_EQ(pane.track(7).playlist, start.playlist) << "four lanes come round again";
    EXPECT_EQ(pane.track(7).alternates, start.alternates);
    EXPECT_EQ(pane.steps(), 4u);
}

TEST(InspectorPlaylists, TwoStoredLanesComeBackAfterThreeClicks) {
    Project p = studio();
    Track& seven = p.tracks.front().make_mut();
    seven.alternates.push_back(Playlist{ "Keys.01", {} });
    seven.alternates.push_back(Playlist{ "Keys.02", {} });
    Pane pane(std::move(p));
    const Track start = pane.track(7);
    // Track 5 has no stored lanes, so the list is left out and a click on the button must do
    // nothing.
    pane.current = 5;
    EXPECT_TRUE(pane.shows("New playlist"));
    EXPECT_FALSE(pane.shows("Other playlists and takes"));
    pane.click("Next playlist");
    EXPECT_EQ(pane.steps(), 0u) << "disabled without stored playlists";
    pane.current = 7;
    // Two stored lanes and the one in use come round after three clicks, so the cycle follows the
    // number of lanes.
    for (int k = 0; k < 3; ++k)
        pane.click("Next playlist");
    EXPECT_EQ(pane.track(7).playlist, start.playlist);
    EXPECT_EQ(pane.track(7).alternates, start.alternates);
}

} // namespace
} // namespace orvella::ui
