// The timeline's context menus opened by right clicks on the canvas and the
// ruler of a real window on the suite's private X server: which body the
// click opens, what its rows do there, the instrument test against a
// packaged LV2 instrument, and a seek reaching an engine that plays on the
// dummy back-end.

#include "support/header_column_window.hpp"
#include "support/engine_stream.hpp"
#include "support/timeline_pane.hpp"

#include "orvella/engine/host_loader.hpp"
#include "orvella/engine_testing/lv2_database.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/ui/actions/action.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvella::ui {
namespace {

using namespace timeline_test;

// Names the instrument in the form an insert stores: the plug-in standard as a prefix, then the
// plug-in's identifier. It counts as an instrument only once the scanned database is set on the
// engine.
const std::string k_piano = "lv2:http://drobilla.net/plugins/mda/Piano";

// The window of the header column's tests, drawing the whole timeline pane.
class TimelineMenuWindow : public test::HeaderColumnWindow {
protected:
    // Runs before the fixture is destroyed, so a stream still open stops while the document is
    // alive. Resetting a pointer that is already empty does nothing, so a test may close the
    // stream earlier by itself.
    void TearDown() override { stream_.reset(); }

    void open(Project project, bool real_engine = false) {
        session_ = test::open_test_window({ 1000, 600 });
        // The assertion leaves this helper only, not the calling test, which then carries on
        // without a window.
        ASSERT_NE(session_, nullptr);
        DocumentEnv env = rig_.env();
        if (real_engine)
            env.make_engine = [] { return make_engine_link(); };
        doc_ = std::make_shared<Document>(Document::create(std::move(project), std::nullopt, AppFolders{}, false, env));
        // Comes after the document, which the view is built from.
        view_.emplace(TimelineView::create(doc_));
        view_->fitted = true; // keep 400 samples a point
        app_.at = { 0, 0 };
        app_.size = editors::Vec2{ 1000, 600 };
        // Runs on each frame: the document is polled first, so the pane draws the state that
        // polling has brought in.
        app_.body = [this](editors::Ui& ui) {
            doc_->poll();
            timeline_ui(*view_, ui, k_pane, settings_);
        };
        frames(3);
    }
    void right_click(editors::Vec2 at) {
        click(at, editors::PointerButton::Secondary);
        frames(2);
    }
    /** A click on the row painting `text`. */
    void choose(std::string_view text) {
        frames(3); // a menu just opened finds its size and place first
        const editors::PaintRecording rec = record();
        const editors::Shape* row = test::painted_text(rec, text);
        // On a missing row this returns before the pointer is used; the test itself goes on and
        // fails at its next check.
        ASSERT_NE(row, nullptr) << text;
        click(row->rect.center());
        frames(2);
    }
    /** A primary click where no menu and no clip is: an open menu closes. */
    void click_away() {
        click({ 20, 590 });
        frames(2);
    }
    /** The texts painted after `first`, `first` included. */
    std::vector<std::string> texts_from(std::string_view first) {
        const std::vector<std::string> all = texts(record());
        const auto at = std::find(all.begin(), all.end(), first);
        // If the text is not painted, both iterators are the end and the result is empty, so
        // callers check the size before they take a part of it.
        return { at, all.end() };
    }
    const Project& project() const { return doc_->project(); }

    TimelineSettings settings_;
    // Declared before the stream, so it is destroyed after it: members go in reverse order.
    io::DummyBackend backend_{};
    std::unique_ptr<io::Stream> stream_{};
};

// Track 1: clips 11 (0..bar) and 12 (bar..2 bars, overlapping 11 from
// 3 beats on); track 2: clip 21 at 2..3 bars.
Project session() {
    Track one = track(1, "One");
    // Clip 12 starts at beat 3 and is one bar long, so it ends at beat 7. The overlap is beats 3
    // to 4, exactly the one-beat length of the two fades set below.
    one.clips = { audio(11, 0, k_bar), audio(12, 3 * k_beat, k_bar) };
    one.clips[1].fade_in = k_beat;
    one.clips[1].fade_shape = FadeShape::SCurve;
    one.clips[0].fade_out = k_beat;
    Track two = track(2, "Two");
    two.clips = { audio(21, 2 * k_bar, k_bar) };
    return project_of({ std::move(one), std::move(two) });
}

std::string label_of(Action action) { return std::string(action_label(action)); }

TEST_F(TimelineMenuWindow, BelowTheRowsTheMarkerRowThenTheFiveAddTrackRows) {
    open(session());
    // Rows count from 0 and the session has two tracks, so row 3 is below both.
    right_click({ 600, y_in(3, 30) });
    const std::vector<std::string> rows = texts_from("Add marker here");
    const std::vector<std::string> expected{ "Add marker here",
                                             label_of(Action::AddTrack),
                                             label_of(Action::AddStereoTrack),
                                             label_of(Action::AddTracks),
                                             label_of(Action::AddInstrumentTrack),
                                             label_of(Action::AddDrumTrack) };
    // Must stop the test here when rows are missing, because the next line reads six elements from
    // the front.
    ASSERT_GE(rows.size(), expected.size());
    // The order counts as well as the presence; texts painted after these six are ignored.
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6), expected);
    EXPECT_FALSE(painted("Select all clips of the track"));
    choose(label_of(Action::AddTracks));
    EXPECT_FALSE(painted("Add marker here")) << "the row closes the menu";
}

TEST_F(TimelineMenuWindow, AClipInsideTheRangeGivesTheRangeMenuOutsideItTheClipMenu) {
    open(session());
    view_->range = TimeRange{ { 2 }, 2 * k_bar, 3 * k_bar };
    // One beat into clip 21, inside both the clip and the range. The same point is clicked twice,
    // so the range alone decides which menu opens.
    const Vec2 inside{ x_of(2 * k_bar + k_beat), y_in(1, 40) };
    right_click(inside);
    EXPECT_TRUE(painted("2.00 s on 1 track(s)"));
    EXPECT_FALSE(painted("Split here"));
    click_away();
    // Has to go before the second click, or the point would still lie inside the range.
    view_->range.reset();
    right_click(inside);
    EXPECT_TRUE(painted("Split here"));
    EXPECT_FALSE(painted("2.00 s on 1 track(s)"));
}

TEST_F(TimelineMenuWindow, ARangeRowOverTheCanvasIsTheMenusClickNotTheCanvas) {
    Project p = session();
    p.loop_range = SampleRange{ 0, 10 };
    p.loop_off = true;
    open(std::move(p));
    // The range and the selection are there to be lost: a press that went through the menu to the
    // canvas could change either of them.
    view_->range = TimeRange{ { 1, 2 }, k_bar, 2 * k_bar };
    view_->selected_clips = { 11 };
    // On track 2 at beat 5, inside the range but before clip 21, which starts at beat 8.
    right_click({ x_of(k_bar + k_beat), y_in(1, 20) });
    choose("Loop this range");
    EXPECT_EQ(project().loop_range, (SampleRange{ k_bar, 2 * k_bar }));
    EXPECT_FALSE(project().loop_off);
    EXPECT_EQ(doc_->history.undo_stack.size(), 1u);
    EXPECT_TRUE(view_->range) << "the press on the row did not reach the canvas";
    EXPECT_EQ(view_->selected_clips, (std::vector<std::uint64_t>{ 11 }));
    EXPECT_EQ(rig_.engine->commands, std::vector<std::string>{}) << "nor seek";
}

TEST_F(TimelineMenuWindow, AnOverlapGivesTheCrossfadeRowsAndRemovingItMeetsAtTheMiddle) {
    open(session());
    // Beat 3.5, the middle of the overlap, where both clips lie under the pointer.
    right_click({ x_of(3 * k_beat + k_beat / 2), y_in(0, 40) });
    ASSERT_TRUE(view_->context_target);
    EXPECT_EQ(*view_->context_target, ContextTarget(context_target::Crossfade{ 11, 12 }));
    EXPECT_TRUE(painted("Crossfade"));
    choose("Remove the crossfade");
    // The clips now meet at beat 3.5: the left one ends half a beat earlier and the right one
    // starts half a beat later.
    EXPECT_EQ(project().clip(11)->end(), 3 * k_beat + k_beat / 2);
    EXPECT_EQ(project().clip(12)->start, 3 * k_beat + k_beat / 2);
    EXPECT_EQ(project().clip(11)->fade_out, 0u);
    EXPECT_EQ(project().clip(12)->fade_in, 0u);
    EXPECT_FALSE(painted("Remove the crossfade"));
}

TEST_F(TimelineMenuWindow, AddMarkerHereAtTheSnappedPositionBesideTwoMarkers) {
    Project p = session();
    p.markers = { Marker{ .id = 500, .position = 0, .name = "Marker 1" },
                  Marker{ .id = 501, .position = 3 * k_bar, .name = "Marker 2" } };
    open(std::move(p));
    settings_.snap = true;
    // 4 points at 400 samples each put the click 1600 samples after the beat, so an unsnapped
    // marker would miss the position checked below.
    right_click({ x_of(k_bar + k_beat) + 4, y_in(1, 30) }); // on track 2, before its clip
    choose("Add marker here");
    const std::vector<Marker>& markers = project().markers;
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[1].name, "Marker 3");
    EXPECT_EQ(markers[1].position, k_bar + k_beat) << "snapped to the beat";
    EXPECT_EQ(markers[2].id, 501u);
}

TEST_F(TimelineMenuWindow, AClipDeletedWhileTheMenuIsOpenClosesIt) {
    open(session());
    right_click({ x_of(2 * k_bar + k_beat), y_in(1, 40) });
    ASSERT_TRUE(painted("Split here"));
    // Deletes the clip behind the menu's back through the history, with no click that could have
    // closed the menu instead.
    doc_->history.edit("Delete clips", std::nullopt, [](Project& p) { p.remove_clips({ 21 }, false); });
    frames(2);
    EXPECT_FALSE(painted("Split here"));
}

TEST_F(TimelineMenuWindow, NewMidiClipOnAScannedInstrumentPlugInNotOnEffects) {
    auto database = engine::testing::lv2_database({ "mda.lv2" });
    if (!database)
        GTEST_SKIP() << "packaged LV2 bundle missing (mda-lv2)";
    Project p = session();
    p.tracks[0].make_mut().inserts = { Insert{ .id = 70, .effect = k_piano } };
    p.tracks[1].make_mut().inserts = { Insert{ .id = 71, .effect = "eq" } };
    open(std::move(p), true);
    // The loader and the database can be set only after open, which makes the engine, and they
    // have to be there before the first right click asks whether a track has an instrument.
    doc_->engine->handle()->plugins.loader = std::make_shared<engine::HostLoader>();
    doc_->engine->set_plugin_database(*database);

    // On track 2, a bar before its clip starts, so the canvas menu opens and not the clip's.
    right_click({ x_of(k_bar), y_in(1, 30) });
    EXPECT_TRUE(painted("Select all clips of the track"));
    EXPECT_FALSE(painted("New MIDI clip here")) << "an effect track";
    click_away();

    // Beat 12 on track 1, well after clip 12 ends at beat 7.
    right_click({ x_of(3 * k_bar), y_in(0, 30) });
    choose("New MIDI clip here");
    // The row only leaves a request; these frames let the canvas turn it into a clip.
    frames(2);
    const std::vector<Clip>& clips = project().track(1)->clips;
    EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [](const Clip& c) { return c.is_midi(); }))
        << "the canvas made the clip";
}

TEST_F(TimelineMenuWindow, TheRulerMenuSeeksAnEngineOnTheDummyBackEnd) {
    open(session(), true);
    // A local of this test, while the stream that pulls from it is a member of the fixture and
    // would outlive it.
    test::EngineSource source(*doc_);
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    auto opened = backend_.open(config, source);
    ASSERT_TRUE(opened) << opened.error().message();
    stream_ = std::move(*opened);

    right_click({ x_of(2 * k_bar), 50 });
    EXPECT_TRUE(painted("Add marker here"));
    EXPECT_FALSE(painted("Remove the selection"));
    EXPECT_TRUE(painted("Start loop here"));
    choose("Go here");
    EXPECT_FALSE(painted("Go here"));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The seek takes effect on the stream's side, some time after the click, so the position is
    // polled. The limit of 10 seconds turns a lost seek into a failed check instead of a hang.
    while (doc_->engine->transport().position != 2 * k_bar && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(doc_->engine->transport().position, 2 * k_bar);
    // Closes the stream while the source still exists; waiting for TearDown would be too late, as
    // the source goes when this body ends.
    stream_.reset();
}

TEST_F(TimelineMenuWindow, ARightClickOnAMarkerOffersItsRows) {
    Project p = session();
    p.markers = { Marker{ .id = 500, .position = k_bar, .name = "Verse" } };
    open(std::move(p));
    // 5 points right of the marker, 2000 samples at this zoom: the click need not hit the exact
    // position to find the marker.
    right_click({ x_of(k_bar) + 5, 50 });
    ASSERT_TRUE(view_->ruler_target);
    EXPECT_EQ(view_->ruler_target->marker, std::optional<std::uint64_t>(500));
    EXPECT_TRUE(painted("Delete marker"));
    choose("Delete marker");
    EXPECT_TRUE(project().markers.empty());
    EXPECT_EQ(doc_->history.undo_stack.back().label, "Delete marker");
}

} // namespace
} // namespace orvella::ui
