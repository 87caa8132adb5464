// The Express Mix window in headless frames (drawn inside the harness's
// window, as embedded): its heading and strip, the body's size, when it is
// kept on top, and the driver taking requests, stepping the run, asking for
// repaints and carrying out "Apply", "Cancel" and "Listen".

#include "windows/prepare_window/express_mix_window.hpp"

#include "support/drawn_frames.hpp"
#include "support/express_mix_song.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::ui {
namespace {

using std::chrono::milliseconds;

// A bus row is marked by its bus_key alone and its `bus` part stays empty, so the heading must
// tell buses from tracks without that part.
ExpressMixRow named_row(std::string name, editors::Rgba colour = {}, bool bus = false) {
    ExpressMixRow r;
    r.name = std::move(name);
    r.colour = colour;
    if (bus)
        r.bus_key = "bass";
    return r;
}

// One track is named in the subtitle, after the mode. With several, the title carries the count
// and the subtitle is the mode alone.
TEST(ExpressMixWindow, TheHeadingNamesTheRun) {
    ExpressMixState state;
    state.mode = static_cast<std::uint8_t>(ExpressMixMode::Both);
    state.rows = { named_row("Bass") };
    EXPECT_EQ(express_mix_heading(state), (ExpressMixHeading{ "Express Mix", "Clean up and bring out \xC2\xB7 Bass" }));

    state.rows = { named_row("Kick"), named_row("Bass"), named_row("Bass bus", {}, true) };
    state.rows[1].include = false;
    state.mode = static_cast<std::uint8_t>(ExpressMixMode::CleanUp);
    EXPECT_EQ(express_mix_heading(state), (ExpressMixHeading{ "Express Mix: 2 tracks", "Clean up" }))
        << "a switched-off track still counts; a bus row does not";
    EXPECT_EQ(express_mix_mode_name(static_cast<std::uint8_t>(ExpressMixMode::BringOut)), "Bring out");
    // The closed value has no name, so the function can be called on a state that isn't open.
    EXPECT_EQ(express_mix_mode_name(k_express_mix_closed), "");
}

TEST(ExpressMixWindow, TheStripTakesTheShownRowsColourElseTheAccent) {
    const editors::Palette& palette = editors::dark_palette();
    const editors::Rgba red{ 200, 40, 40, 255 };
    ExpressMixState state;
    state.rows = { named_row("Kick"), named_row("Bass", red) };
    state.tab = ExpressMixTab::Tracks;
    state.view = { ExpressMixView::Kind::Row, 1 };
    EXPECT_EQ(express_mix_strip_colour(state, palette), red);
    // Two rows make 2 the first invalid index; the colour must come from a bounds check and not
    // from reading past the rows.
    state.view.row = 2;
    EXPECT_EQ(express_mix_strip_colour(state, palette), palette.accent) << "an index past the rows";
    state.view.row = 1;
    // Row 1 is valid again and red, so the tab alone decides here.
    state.tab = ExpressMixTab::Mix;
    EXPECT_EQ(express_mix_strip_colour(state, palette), palette.accent) << "the Mix tab";
}

// Embedded, the size given is ignored. In a native window the width is kept and 164 is taken off
// the height: 820 gives 656 and 1000 gives 836, while 400 would give 236 and is raised to 300.
TEST(ExpressMixWindow, TheBodyIsFixedEmbeddedAndAtLeast300Natively) {
    EXPECT_EQ(express_mix_body_size(true, { 400, 300 }), (editors::Vec2{ 1080, 656 }));
    EXPECT_EQ(express_mix_body_size(true, { 2000, 1400 }), (editors::Vec2{ 1080, 656 }));
    EXPECT_EQ(express_mix_body_size(false, { 900, 400 }), (editors::Vec2{ 900, 300 }));
    EXPECT_EQ(express_mix_body_size(false, { 1080, 820 }), (editors::Vec2{ 1080, 656 }));
    EXPECT_EQ(express_mix_body_size(false, { 1200, 1000 }), (editors::Vec2{ 1200, 836 }));
}

// The arguments are the main window's focus, the number of file dialogs running and whether a
// modal is up. Each of the last three lines spoils one condition alone.
TEST(ExpressMixWindow, KeptOnTopOnlyWhileTheMainWindowHasTheFocusAndNothingBlocks) {
    EXPECT_TRUE(express_mix_on_top(true, 0, false));
    EXPECT_FALSE(express_mix_on_top(false, 0, false));
    EXPECT_FALSE(express_mix_on_top(true, 1, false)) << "a file dialog runs";
    EXPECT_FALSE(express_mix_on_top(true, 0, true)) << "a modal is up";
}

// The driver over a song of generated audio, in a harness without native
// windows, so the window is drawn inside it.
struct Driver : test::ExpressMixSong {
    test::DrawnFrames frames{ { 1300, 1000 } };
    std::shared_ptr<Document> document{};
    // The project as it was before the first request, which later checks compare against.
    Project opening{};
    std::vector<std::uint64_t> ids{};
    ExpressMixState state{};
    std::optional<ExpressMixRequest> request{};
    // The driver puts actions here and doesn't perform them, so a test can count what was asked
    // for.
    std::vector<Action> queued{};
    bool playing = false;

    // Must run before the first frame, because the document is null until then. The ids follow the
    // order of the names, so ids[2] is the third track.
    void start(const std::vector<std::string>& names) {
        Project p = song();
        for (const std::string& name : names)
            ids.push_back(track(p, name));
        document = std::make_shared<Document>(open(std::move(p)));
        opening = document->project();
        frames.h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // The lambda reads the fixture's members when it is drawn, so a change to `state`, `request`
    // or `playing` takes effect in the next frame.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            show_express_mix_window(ui, state, request, ExpressMixFrame{ document, playing, 0, 0 }, queued);
        };
    }
    // Only leaves the request waiting; the run opens when a frame of the body takes it.
    void ask(std::vector<std::uint64_t> tracks) {
        request_express_mix(request, std::move(tracks), ExpressMixMode::Both);
    }
    /** Frames until the run has nothing left to do. */
    void settle_frames() {
        // A failed ASSERT returns from this helper only, and the test that called it goes on. The
        // draw afterwards puts the finished run on screen for the text checks.
        ASSERT_TRUE(settle(state, *document));
        frames.draw(body());
    }
    // Ids used up by the preview need not be given back, so the counter is set to its opening
    // value before projects are compared; all else must match exactly.
    Project without_id_counter(Project p) const {
        p.next_id = opening.next_id;
        return p;
    }
};

TEST_F(Driver, ARequestOpensTheWindowAndCancelPutsEverythingBack) {
    start({ "Kick", "Bass" });
    frames.h.frame(body());
    EXPECT_FALSE(state.is_open()) << "nothing asked, nothing shown";

    ask(ids);
    frames.h.frame(body());
    EXPECT_FALSE(request) << "the request is taken once";
    ASSERT_TRUE(state.is_open());
    EXPECT_FALSE(state.bring_to_front) << "the focus was asked for";
    EXPECT_EQ(frames.h.ui().repaint_after(), milliseconds(100)) << "the run works";

    settle_frames();
    EXPECT_TRUE(frames.shows("Express Mix: 2 tracks"));
    EXPECT_TRUE(frames.shows("Clean up and bring out"));
    EXPECT_TRUE(frames.shows("Apply to 2 tracks"));
    EXPECT_TRUE(frames.shows("0:01 / 0:01") || frames.shows("0:00 / 0:01"));

    // Counted after the run has settled, so the comparison below covers the cancel alone.
    const std::size_t steps = document->history.undo_stack.size();
    frames.choose(body(), "Cancel");
    EXPECT_FALSE(state.is_open());
    EXPECT_EQ(state.mode, k_express_mix_closed);
    EXPECT_EQ(document->history.undo_stack.size(), steps) << "no undo step";
    EXPECT_EQ(without_id_counter(document->project()), opening) << "the preview is taken back";
    EXPECT_FALSE(frames.shows("Express Mix: 2 tracks"));
}

TEST_F(Driver, ARequestWhileOpenStartsOverOnTheNewTracks) {
    start({ "Kick", "Snare", "Bass" });
    ask({ ids[0], ids[1] });
    settle_frames();

    // Asked without closing first: a single frame has to drop the old rows and open on the new
    // track.
    ask({ ids[2] });
    frames.h.frame(body());
    ASSERT_EQ(state.rows.size(), 1u);
    EXPECT_EQ(state.rows[0].track_id, ids[2]);
    EXPECT_FALSE(state.bring_to_front);
    settle_frames();
    EXPECT_TRUE(frames.shows("Express Mix"));
    EXPECT_TRUE(frames.shows("Clean up and bring out \xC2\xB7 Bass"));
    EXPECT_TRUE(frames.shows("Apply"));
    // Kick and Snare belonged to the first run and not to the second, so their preview must be
    // gone. Bass is skipped because the new preview is on it.
    for (const auto& t : document->project().tracks) {
        if (t->id != ids[2]) {
            ASSERT_NE(opening.track(t->id), nullptr);
            EXPECT_EQ(*t, *opening.track(t->id)) << t->name << " is as it was";
        }
    }
}

TEST_F(Driver, ApplyMakesOneStepAndClosesTheWindow) {
    start({ "Kick", "Bass" });
    ask(ids);
    frames.h.frame(body());
    settle_frames();
    const std::size_t steps = document->history.undo_stack.size();
    // The preview has already changed the project by now; applying must turn the whole of it into
    // one step, however many tracks it covers.
    frames.choose(body(), "Apply to 2 tracks");
    EXPECT_FALSE(state.is_open());
    ASSERT_EQ(document->history.undo_stack.size(), steps + 1);
    EXPECT_EQ(document->history.undo_stack.back().label, "Express Mix");
}

TEST_F(Driver, AnIndexPastTheRowsFallsBackToTheProposal) {
    start({ "Kick", "Bass" });
    ask(ids);
    frames.h.frame(body());
    state.view = { ExpressMixView::Kind::Row, 5 };
    // The Mix tab keeps the view it is given; the Tracks tab would show its first row.
    state.tab = ExpressMixTab::Mix;
    frames.h.frame(body());
    EXPECT_EQ(state.view.kind, ExpressMixView::Kind::Proposal);
    // Set again because the frame before replaced the view. The same bad index now ends on row 0,
    // as the Tracks tab shows a row's page.
    state.view = { ExpressMixView::Kind::Row, 5 };
    state.tab = ExpressMixTab::Tracks;
    frames.h.frame(body());
    EXPECT_EQ(state.view, (ExpressMixView{ ExpressMixView::Kind::Row, 0 }));
}

TEST_F(Driver, ApplyWinsOverCloseAndListenIsQueuedOnce) {
    start({ "Kick", "Bass" });
    ask(ids);
    frames.h.frame(body());
    ASSERT_TRUE(settle(state, *document));
    const std::size_t steps = document->history.undo_stack.size();
    // Apply, close and listen all asked at once. One more undo step means Apply won, since a
    // cancel would have left the count as it was; Listen is still queued beside it.
    carry_out_express_mix_actions(state, *document, { true, true, true }, queued);
    EXPECT_FALSE(state.is_open());
    ASSERT_EQ(document->history.undo_stack.size(), steps + 1) << "applied, not cancelled";
    EXPECT_EQ(queued, std::vector<Action>{ Action::PlayPause });

    // Emptied so that the PlayPause expected below can only come from the click.
    queued.clear();
    ask(ids);
    frames.h.frame(body());
    // The check page's "Listening to the tracks…" comes first; the band's button last.
    frames.draw(body());
    const std::vector<editors::Vec2> listen = test::drawn_text(frames.last, "Listen");
    ASSERT_FALSE(listen.empty());
    // The search for "Listen" also finds the longer text, so the last match is taken to hit the
    // button.
    frames.h.click(test::text_point(frames.last, "Listen", listen.size() - 1));
    frames.draw(body());
    EXPECT_EQ(queued, std::vector<Action>{ Action::PlayPause });
    EXPECT_TRUE(state.is_open()) << "listening closes nothing";
}

TEST_F(Driver, RepaintsFollowTheRunAndThePlayback) {
    start({ "Kick" });
    ask(ids);
    frames.h.frame(body());
    ASSERT_TRUE(settle(state, *document));
    // The run is settled outside a frame, so frames are drawn until the window has caught up; only
    // then does an empty repaint time mean idle.
    frames.h.frame(body());
    frames.h.frame(body());
    EXPECT_EQ(frames.h.ui().repaint_after(), std::nullopt) << "an idle run asks for nothing";
    // Playback alone asks for a repaint every 40 ms, although the run has nothing left to do.
    playing = true;
    frames.h.frame(body());
    EXPECT_EQ(frames.h.ui().repaint_after(), milliseconds(40));
}

} // namespace
} // namespace orvella::ui
