// The windows of the editors opened from the timeline, floating inside a
// headless main window over a timeline pane: repairs handed back by the
// audio editor, its media and analysis, and the automation editor's
// window keys.

#include "timeline/editors/editor_windows.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/engine/media/media_key.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace orvella::ui {
namespace {

using timeline_test::TimelinePane;
using editors::InputEvent;
using editors::Rect;

/** Track 1 "Vox" with clips 50 and 51 of the source 7. */
Project song(const std::string& file = "/media/vox.wav") {
    // The ids are fixed here so the tests can name them outright: track 1, source 7, clips 50 and
    // 51. The tests that need real audio pass a file written with the same 48000 rate and 96000
    // samples as this source.
    Project p = Project::create("Song", 48000);
    p.sources[7] = Source{ FilePath(file), 1, 48000, 96000 };
    Track t = timeline_test::track(1, "Vox");
    // Clip 50 covers 0 to 48000 and clip 51 covers 60000 to 80000, so the two neither touch nor
    // overlap.
    Clip a = timeline_test::audio(50, 0, 48000);
    a.source = 7;
    Clip b = timeline_test::audio(51, 60000, 20000);
    b.source = 7;
    t.clips = { a, b };
    p.tracks.emplace_back(std::move(t));
    // Ids given out later start at 100, above the ones set by hand, so a new object cannot collide
    // with them.
    p.next_id = 100;
    return p;
}

// Every call builds an equal value, so a test can compare the pending request with a fresh
// gain_request of the same clip to see that it is untouched.
AudioEditRequest gain_request(std::uint64_t clip) {
    return { clip, { true, AudioEdits::Gain{ { { 100, 200 } }, -6.0f } } };
}

// A missing clip and a clip without an edit list both count as 0, so a 0 alone does not prove that
// the clip exists. The double dereference goes through the optional first and then through the
// handle to the shared list.
std::size_t entries_of(const TimelinePane& pane, std::uint64_t clip) {
    const Clip* c = pane.clip(clip);
    return c != nullptr && c->edits ? (**c->edits).entries.size() : 0;
}

// The view holds one pending request, and a frame either applies it, drops it or leaves it. The
// change counter shows whether the project was touched, the undo stack whether the user would see
// a step; a repair moves the first and not the second.
TEST(TimelineEditorWindows, ARepairWaitsWhileTheEditorShowsItsClipAndLandsWithoutAStep) {
    TimelinePane pane(song());
    pane.view.audio_editor = AudioEditor{ 50 };
    pane.view.audio_edit_request = gain_request(50);
    // Taken before any frame runs, so the later counts of changes + 1 and changes + 2 stand for
    // exactly one and two repairs.
    const std::uint64_t changes = pane.document->history.change_count;
    pane.frame();
    pane.frame();
    EXPECT_EQ(pane.view.audio_edit_request, gain_request(50)) << "waits";
    EXPECT_EQ(entries_of(pane, 50), 0u);

    // A repair of another clip lands at once.
    pane.view.audio_edit_request = gain_request(51);
    // The editor still shows clip 50 here. What holds a request back is therefore a match between
    // its clip and the editor's, not merely an open editor.
    pane.frame();
    EXPECT_FALSE(pane.view.audio_edit_request);
    EXPECT_EQ(entries_of(pane, 51), 1u);
    EXPECT_EQ(pane.document->history.change_count, changes + 1);

    // The request for clip 51 took the only slot, so the one for clip 50 has to be made again. The
    // editor is closed before the frame runs, otherwise the request would go on waiting.
    pane.view.audio_edit_request = gain_request(50);
    pane.view.audio_editor.reset();
    pane.frame();
    EXPECT_FALSE(pane.view.audio_edit_request);
    EXPECT_EQ(entries_of(pane, 50), 1u) << "applied once the editor closed";
    EXPECT_EQ(pane.document->history.change_count, changes + 2);
    EXPECT_TRUE(pane.document->history.undo_stack.empty()) << "no undo step";

    // A repair of a clip that is gone changes nothing.
    pane.view.audio_edit_request = gain_request(999);
    // The request is still consumed, so it cannot linger and be tried again on every frame, and
    // the counter stays at changes + 2.
    pane.frame();
    EXPECT_FALSE(pane.view.audio_edit_request);
    EXPECT_EQ(pane.document->history.change_count, changes + 2);
}

// Both ways for the editor to go away are tried: the view's field is reset directly, and the clip
// is removed from the project so that the frame itself has to close the editor.
TEST(TimelineEditorWindows, ClosingTheAudioEditorOrDeletingItsClipEmptiesTheExtraMedia) {
    TimelinePane pane(song());
    pane.view.audio_editor = AudioEditor{ 50 };
    pane.frame();
    ASSERT_TRUE(pane.view.audio_editor);
    // Set only after a frame with the editor open, so it must be the frame after the closing that
    // empties the list.
    pane.document->set_extra_media({ "/media/vox-rendered.wav" });
    pane.view.audio_editor.reset();
    pane.frame();
    EXPECT_TRUE(pane.document->extra_media.empty());

    pane.view.audio_editor = AudioEditor{ 51 };
    pane.frame();
    ASSERT_TRUE(pane.view.audio_editor);
    pane.document->set_extra_media({ "/media/vox-rendered.wav" });
    // Clip 51 is the last one on the track, so pop_back removes the very clip the editor shows.
    pane.document->history.edit("Delete", std::nullopt, [](Project& p) { p.track_mut(1)->clips.pop_back(); });
    pane.frame();
    EXPECT_FALSE(pane.view.audio_editor) << "its clip is gone";
    EXPECT_TRUE(pane.document->extra_media.empty());
}

TEST(TimelineEditorWindows, TheAnalysisStartsOnceTheFileHasLoadedAndIsPolledWithoutWaiting) {
    orvella::testing::TempDir dir;
    // A real file is needed because the analysis reads decoded audio. Its 96000 samples at 48 kHz
    // are two seconds and come back as the length of the result.
    const std::filesystem::path file = test::write_tone(dir / "vox.wav", 1, 48000, 96000);
    TimelinePane pane(song(file.string()));
    pane.view.audio_editor = AudioEditor{ 50 };
    pane.frame();
    pane.frame();
    ASSERT_TRUE(pane.view.audio_editor);
    EXPECT_FALSE(pane.view.audio_editor->analysis) << "still loading";
    EXPECT_FALSE(pane.view.audio_editor->analysed_clip);

    // Media arrives only when the rig is told to load it, which is what makes the loading state
    // above repeatable rather than a race.
    pane.rig.load_all();
    pane.frame();
    pane.frame();
    ASSERT_TRUE(pane.view.audio_editor);
    EXPECT_EQ(pane.view.audio_editor->analysed_clip, 50u);
    // A steady clock cannot jump when the system time is set. The minute is only an upper bound
    // that keeps a lost answer from hanging the test; the loop ends as soon as the result is
    // there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pane.view.audio_editor->analysis_result && std::chrono::steady_clock::now() < deadline) {
        // The editor picks up the answer inside a frame, so waiting without drawing would never
        // see it.
        pane.frame();
        std::this_thread::yield();
    }
    // Fatal on purpose, because the checks below dereference the result after a loop that may also
    // have ended by its deadline.
    ASSERT_TRUE(pane.view.audio_editor->analysis_result);
    EXPECT_FALSE(pane.view.audio_editor->analysis) << "one answer, then the channel is done";
    EXPECT_EQ(pane.view.audio_editor->analysis_result->frames.length, 96000u);
}

// The clip starts with one edit list whose render is loaded, then gets a second list whose render
// is withheld. As long as it is withheld, the old render has to stay on screen, in extra_media and
// in the pool; once it is loaded, extra_media names the new one.
TEST(TimelineEditorWindows, AfterACommitTheAudioEditorKeepsDrawingThePreviousRenderUntilTheNewIsIn) {
    orvella::testing::TempDir dir;
    const std::filesystem::path file = test::write_tone(dir / "vox.wav", 1, 48000, 96000);
    Project p = song(file.string());
    AudioEdits first;
    first.entries.push_back(gain_request(50).repair);
    // The first list is put into the project before the pane exists, so it is part of the starting
    // state and not an edit in the history.
    p.set_clip_edits(50, first);
    TimelinePane pane(std::move(p));
    open_audio_editor(pane.view, 50);
    // The key is worked out from the current project on each call, so the same lambda gives the
    // old key before the edit and the new one after it.
    const auto key_of = [&] { return *engine::clip_media_path(pane.project(), std::nullopt, *pane.clip(50)); };
    const std::string old_key = key_of();
    // Loading and drawing alternate because a frame may ask for media that only the next load_all
    // can bring in.
    for (int i = 0; i < 4; ++i) {
        pane.rig.load_all();
        pane.frame();
    }
    ASSERT_NE(pane.document->media_pool->audio(old_key), nullptr);
    // The editor's own waveform: the timeline's clip behind the window
    // shows the new list, whose render is not in yet.
    const auto meshes = [&](const editors::PaintRecording& rec) {
        // The window is looked up at each count, and at() throws if no editor window was drawn.
        // Only meshes clipped to at least 100 below its top and not past its left or bottom edge
        // are counted, which keeps out the timeline's own.
        const Rect window = pane.view.editor_window_rects.at(0);
        return std::count_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Mesh && s.clip.min.x >= window.min.x &&
                   s.clip.min.y >= window.min.y + 100.0f && s.clip.max.y <= window.max.y;
        });
    };
    const auto before = meshes(pane.record());
    // With no mesh at all, the comparisons below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(before, 0);
    ASSERT_TRUE(pane.view.audio_editor->ready_clip);

    // A new edit list: its render is not loaded yet.
    pane.document->history.edit("Retouch", std::nullopt, [](Project& project) {
        AudioEdits second;
        second.entries.push_back({ true, AudioEdits::Gain{ { { 100, 4000 } }, -12.0f } });
        project.set_clip_edits(50, second);
    });
    // The second list must lead to another key; with the same key the old render would simply
    // still be the right one.
    ASSERT_NE(key_of(), old_key);
    // There is no load_all in this loop, so the new render cannot arrive however many frames are
    // drawn.
    for (int i = 0; i < 3; ++i) {
        pane.frame();
        EXPECT_EQ(meshes(pane.record()), before) << "the previous render, never an empty frame";
        EXPECT_EQ(pane.document->extra_media, std::vector<std::string>{ old_key });
    }
    EXPECT_NE(pane.document->media_pool->audio(old_key), nullptr) << "kept in the pool";
    // The same rounds as before the edit, now letting the new render in.
    for (int i = 0; i < 4; ++i) {
        pane.rig.load_all();
        pane.frame();
    }
    EXPECT_EQ(pane.document->extra_media, std::vector<std::string>{ key_of() }) << "the new render took over";
}

/** A timeline pane whose frame runs the window keys first, as the App's does. */
struct KeyedPane : TimelinePane {
    // Kept between frames, since the key handling is given the same object each time.
    EditorKeyViews keys{};
    using TimelinePane::TimelinePane;
    // Keys and body share one harness frame, with the keys first, so the windows are already drawn
    // from the state a key has just changed.
    void keyed_frame() {
        harness.frame([&](editors::Ui& ui) {
            timeline_editor_keys(ui, view, keys);
            body(ui);
        });
    }
    // The press and the release get a frame each, so one call runs two frames. Anything that acted
    // on both would show up as a double action.
    void key(editors::Key k) {
        for (const bool down : { true, false }) {
            InputEvent e;
            e.kind = InputEvent::Kind::Key;
            e.key = k;
            e.pressed = down;
            push(e);
            keyed_frame();
        }
    }
};

TEST(TimelineEditorWindows, TheAutomationEditorsWindowTakesItsKeysAndItsWheel) {
    KeyedPane pane(song());
    pane.document->selected_tracks = { 1 };
    // The zoom starts at a known 100 samples per pixel, so any other value after F shows that the
    // key had an effect.
    pane.view.automation_editor = AutomationEditorView{ .samples_per_pixel = 100.0 };
    pane.keyed_frame();
    ASSERT_EQ(pane.view.editor_window_rects.size(), 1u);
    const Rect window = pane.view.editor_window_rects[0];
    // On the 1000 by 600 display the left edge is 9 % of 1000 = 90 and the width 82 % = 820, which
    // ends at 910. The top is 20 % of 600 = 120 and the height 62 % = 372, which ends at 492.
    EXPECT_EQ(window, (Rect{ { 90, 120 }, { 910, 492 } })) << "82 % by 62 %, 9 % and 20 % in";

    pane.key(editors::Key::Z);
    EXPECT_EQ(pane.view.automation_tool, 5);
    pane.key(editors::Key::F);
    EXPECT_NE(pane.view.automation_editor->samples_per_pixel, 100.0) << "F fits";

    // The wheel over the window moves the editor, not the timeline.
    const double timeline_scroll = pane.view.scroll_samples;
    const double editor_scroll = pane.view.automation_editor->scroll;
    // The pointer has to be over the window before the wheel turns, because the place under it
    // decides who gets the turn.
    timeline_test::push_move(pane.harness.ui(), window.center());
    InputEvent turn;
    turn.kind = InputEvent::Kind::Wheel;
    turn.delta = { 0, -50 };
    pane.push(turn);
    pane.keyed_frame();
    EXPECT_EQ(pane.view.scroll_samples, timeline_scroll);
    EXPECT_GT(pane.view.automation_editor->scroll, editor_scroll);

    set_full_screen(pane.harness.ui(), k_automation_editor_id, true);
    pane.keyed_frame();
    EXPECT_EQ(pane.view.editor_window_rects.at(0), (Rect{ { 0, 0 }, { 1000, 600 } }));
    // The two frames of this key must leave the editor open: one Escape undoes one state, first
    // the full screen and only with the next press the window.
    pane.key(editors::Key::Escape);
    EXPECT_FALSE(is_full_screen(pane.harness.ui(), k_automation_editor_id)) << "Escape leaves full screen";
    EXPECT_TRUE(pane.view.automation_editor);
    pane.keyed_frame();
    EXPECT_EQ(pane.view.editor_window_rects.at(0), window) << "back in its usual place";
    pane.key(editors::Key::Escape);
    EXPECT_FALSE(pane.view.automation_editor) << "and then closes";
}

// An editor's window above the timeline takes the wheel and the presses
// anywhere on it, its edges too: the timeline beneath, its headers and its
// clips, neither scrolls, zooms nor selects. (A press in the audio editor
// may move the playhead, which the timeline follows: the press is held to
// selecting.)
TEST(TimelineEditorWindows, AWheelOrAPressOnAnEditorsWindowLeavesTheTimelineBeneathAlone) {
    struct Case {
        const char* editor;
        // A function rather than a ready view, because each case builds a new pane and opens its
        // editor in that one.
        std::function<void(TimelineView&)> open;
    };
    const Case cases[] = {
        { "the automation editor",
          [](TimelineView& v) { v.automation_editor = AutomationEditorView{ .samples_per_pixel = 100.0 }; } },
        { "the audio editor", [](TimelineView& v) { open_audio_editor(v, 101); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        Project p = Project::create("Song", 48000);
        p.sources[7] = Source{ FilePath("/media/vox.wav"), 1, 48000, 960000 };
        // Eight tracks with clips 101 to 108, each 960000 samples or 20 seconds long, fill the
        // timeline under the window, so a press that leaked through would have a clip to select.
        for (std::uint64_t i = 1; i <= 8; ++i) {
            Track t = timeline_test::track(i, "T" + std::to_string(i));
            Clip clip = timeline_test::audio(100 + i, 0, 960000);
            clip.source = 7;
            t.clips = { clip };
            p.tracks.emplace_back(std::move(t));
        }
        p.next_id = 200;
        KeyedPane pane(std::move(p));
        pane.document->selected_tracks = { 1 };
        c.open(pane.view);
        pane.keyed_frame();
        ASSERT_EQ(pane.view.editor_window_rects.size(), 1u);
        // A copy, since it is compared after later frames have filled the list of rectangles
        // again.
        const Rect w = pane.view.editor_window_rects[0];
        const editors::Vec2 mid = w.center();
        const editors::Vec2 points[] = {
            mid, { mid.x, w.min.y + 10.0f },  // the middle and the title bar
            { w.min.x, mid.y }, { w.max.x, mid.y }, { mid.x, w.max.y }, { w.max.x, w.max.y },  // edges and a corner
        };
        for (const editors::Vec2 at : points) {
            SCOPED_TRACE(::testing::Message() << "at " << at.x << ", " << at.y);
            // A point outside the timeline pane would pass every check below without testing
            // anything.
            ASSERT_TRUE(timeline_test::k_pane.contains(at)) << "the timeline lies beneath";
            // Scroll and zoom are both compared in both rounds, so it does not matter which of
            // them the modifier would have changed.
            for (const bool ctrl : { false, true }) {
                SCOPED_TRACE(ctrl ? "Ctrl and the wheel" : "the wheel");
                const double scroll = pane.view.scroll_samples, zoom = pane.view.samples_per_pixel;
                pane.move(at);
                // The modifier is held for a frame before the wheel turns and let go in a frame
                // after it, so the turn itself is seen with the modifier in a settled state.
                pane.hold(timeline_test::keys(ctrl, false));
                pane.keyed_frame();
                InputEvent turn;
                turn.kind = InputEvent::Kind::Wheel;
                turn.delta = { 0, -50 };
                pane.push(turn);
                pane.keyed_frame();
                pane.hold({});
                pane.keyed_frame();
                EXPECT_EQ(pane.view.scroll_samples, scroll);
                EXPECT_EQ(pane.view.samples_per_pixel, zoom);
            }
            // Emptied for each point, so a clip found selected afterwards can only come from this
            // press.
            pane.view.selected_clips = {};
            const double zoom = pane.view.samples_per_pixel;
            pane.button(at, true);
            pane.keyed_frame();
            pane.button(at, false);
            pane.keyed_frame();
            pane.pause();
            EXPECT_TRUE(pane.view.selected_clips.empty()) << "the press selected beneath";
            EXPECT_EQ(pane.document->selected_tracks, std::vector<std::uint64_t>{ 1 });
            EXPECT_EQ(pane.view.samples_per_pixel, zoom);
            // Fatal, as the remaining points were computed from this rectangle and mean nothing
            // once the window has closed or moved.
            ASSERT_EQ(pane.view.editor_window_rects.size(), 1u) << "the window stays open";
            ASSERT_EQ(pane.view.editor_window_rects[0], w) << "and in its place";
        }
    }
}

// A Delete that the current tool ignores has to be dropped at once. Were it kept, it would erase
// the selection as soon as another tool was picked, long after the key was pressed.
TEST(TimelineEditorWindows, ADeletePressedUnderTheZoomToolIsNotKeptForLater) {
    KeyedPane pane(song());
    open_audio_editor(pane.view, 50);
    pane.keyed_frame();
    ASSERT_EQ(pane.view.editor_window_rects.size(), 1u);
    const Rect window = pane.view.editor_window_rects[0];
    // Without a selection Delete would have nothing to erase, and the empty undo stack would say
    // nothing about the tool.
    pane.view.audio_editor->selection = SampleRange{ 0, 24000 };
    pane.view.audio_editor->tool = 5;
    const editors::Vec2 over{ window.center().x, window.max.y - 80.0f };
    timeline_test::push_move(pane.harness.ui(), over);
    pane.keyed_frame();
    pane.key(editors::Key::Delete);
    EXPECT_TRUE(pane.document->history.undo_stack.empty()) << "the zoom tool erases nothing";
    pane.view.audio_editor->tool = 1;
    // No key is pushed in these frames, so a step that turned up now could only come from the
    // earlier Delete.
    for (int i = 0; i < 3; ++i)
        pane.keyed_frame();
    EXPECT_TRUE(pane.document->history.undo_stack.empty()) << "nor does the hand later";

    // The counter-check: the same selection and pointer do give a step with this tool, so the
    // silence above was not due to the setup.
    pane.key(editors::Key::Delete);
    ASSERT_FALSE(pane.document->history.undo_stack.empty()) << "the hand takes a Delete of its own";
    EXPECT_EQ(pane.document->history.undo_stack.back().label, "Erase a noise");
}

} // namespace
} // namespace orvella::ui
