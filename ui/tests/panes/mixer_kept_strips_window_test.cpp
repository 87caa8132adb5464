// The mixer's strips kept as pictures show, frame after frame, the very
// pixels of the strips painted into each frame: through a fader move, mute
// and solo, meters moving in every frame over the pictures kept, a clip
// light, the pointer over a strip and a change of theme.
#include "support/classic_window.hpp"
#include "support/document_fixture.hpp"

#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/panes/show_panes.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

constexpr int k_width = 560;
// Tall enough for the strips under the lanes to show whole, name plates
// included: their faders are never shorter than their switches columns.
constexpr int k_height = 760;

enum class Expect {
    any,
    at_rest,      ///< nothing shown changed: every picture is the one kept
    signal_only,  ///< only what moves with the signal: every picture kept
    painted_once, ///< one track changed: its lane, then its strip painted anew
    goes_apart,   ///< a meter at rest moves: its strip painted straight, then anew
    strip_only,   ///< what only its strip shows changed: painted straight, then anew
};

/** One frame of both windows, which must show the same pixels, the kept
    one keeping and painting its pictures as `expect` says of the frame
    that shows a change (`again` false) or the one after it, with `in_view`
    pictures (lanes and strips) kept at rest. */
void expect_frame(test::KeptAndPainted& windows, const std::optional<editors::Vec2>& pointer, bool light,
                  Expect expect, bool again, std::size_t in_view) {
    const editors::GlRenderer& layers = windows.kept.session->renderer();
    const std::uint64_t before = layers.layers_painted();
    windows.frame(pointer, light);
    EXPECT_EQ(editors::testing::pixel_differences(windows.kept.shown, windows.painted.shown, k_width,
                                                      test::k_texture_rounding),
              "");
    const std::uint64_t painted_now = layers.layers_painted() - before;
    switch (expect) {
    case Expect::at_rest:
    case Expect::signal_only:
        // None painted: a meter moves over its strip's picture.
        EXPECT_EQ(layers.layers_kept(), in_view);
        EXPECT_EQ(painted_now, 0u);
        break;
    case Expect::painted_once:
        // The strip that changed is painted straight (its track's lane
        // painted anew), then kept again from the frame that shows it the
        // same.
        EXPECT_EQ(layers.layers_kept(), again ? in_view : in_view - 1);
        EXPECT_EQ(painted_now, 1u);
        break;
    case Expect::goes_apart:
    case Expect::strip_only:
        EXPECT_EQ(layers.layers_kept(), again ? in_view : in_view - 1);
        EXPECT_EQ(painted_now, again ? 1u : 0u);
        break;
    case Expect::any:
        break;
    }
}

/** A change to a window's frames and what the kept one must do then. */
struct Step {
    const char* what;
    std::function<void()> change;
    Expect expect;
};

/** One undo step changing the track `id`. */
void edit_strip(Document& document, std::uint64_t id, const std::function<void(Track&)>& change) {
    document.history.edit("Strip", std::nullopt, [&](Project& p) { change(*p.track_mut(id)); });
}

/** The five tracks both tests' strips show. */
Project five_tracks() {
    Project project = Project::create("Strips", 48000);
    for (int t = 0; t < 5; ++t)
        project.add_track("Track " + std::to_string(t + 1));
    return project;
}

std::shared_ptr<Document> opened(Project project, test::Rig& rig) {
    auto document = std::make_shared<Document>(
        Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()));
    document->poll();
    return document;
}

TEST(MixerKeptStrips, KeptStripsShowThePixelsOfStripsPaintedIntoEveryFrame) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    test::Rig rig;
    const std::shared_ptr<Document> document = opened(five_tracks(), rig);

    test::KeptAndPainted windows{ k_width, k_height };
    ASSERT_EQ(windows.open(document), "");

    const std::uint64_t first = document->project().tracks[0]->id;
    const std::uint64_t second = document->project().tracks[1]->id;
    const auto edit_track = [&](std::uint64_t id, const std::function<void(Track&)>& change) {
        edit_strip(*document, id, change);
    };
    std::optional<editors::Vec2> pointer;
    // While the signal plays, both strips' meters read a new level in every
    // frame.
    bool playing = false;
    int played = 0;
    const auto play = [&] {
        const float swing = static_cast<float>(played % 5);
        advance_meter(document->track_meters[first], { -30.0f + 5.0f * swing, -20.0f - 3.0f * swing }, 0.05f);
        advance_meter(document->track_meters[second], { -4.0f - 2.0f * swing, -12.0f + swing }, 0.05f);
        ++played;
    };
    const Step steps[] = {
        { "the first frames", {}, Expect::any },
        { "the layout settled", {}, Expect::any },
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        // The meters at rest since the first frame, kept in the pictures.
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        { "nothing changes", {}, Expect::at_rest },
        { "a fader moved", [&] { edit_track(first, [](Track& t) { t.gain_db = -7.5f; }); }, Expect::painted_once },
        { "a track muted", [&] { edit_track(second, [](Track& t) { t.mute = true; }); }, Expect::painted_once },
        { "and soloed", [&] { edit_track(second, [](Track& t) { t.solo = true; }); }, Expect::painted_once },
        { "its meter moves", [&] { advance_meter(document->track_meters[second], { -6.0f, -14.0f }, 0.1f); },
          Expect::goes_apart },
        { "and falls", [&] { advance_meter(document->track_meters[second], { -40.0f, -60.0f }, 0.3f); },
          Expect::signal_only },
        { "the signal plays", [&] { playing = true; }, Expect::goes_apart },
        { "and plays on", {}, Expect::signal_only },
        { "it clips", [&] { advance_meter(document->track_meters[second], { 2.0f, -3.0f }, 0.05f); },
          Expect::signal_only },
        { "a fader moved while it plays", [&] { edit_track(second, [](Track& t) { t.gain_db = 3.0f; }); },
          Expect::painted_once },
        { "and plays on after it", {}, Expect::signal_only },
        { "the clip light cleared", [&] { document->track_meters[second].clip = false; }, Expect::signal_only },
        { "the signal stops", [&] { playing = false; }, Expect::signal_only },
        { "its meters fall", [&] {
              for (const std::uint64_t id : { first, second })
                  advance_meter(document->track_meters[id], { -120.0f, -120.0f }, 3.0f);
          },
          Expect::signal_only },
        // A meter at rest for some frames is kept in its strip's picture
        // again.
        { "the meters rest", {}, Expect::any },
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        { "at rest in the pictures", {}, Expect::at_rest },
        { "a meter moves again", [&] { advance_meter(document->track_meters[first], { -9.0f, -9.0f }, 0.1f); },
          Expect::goes_apart },
        { "the pointer over a strip", [&] { pointer = editors::Vec2{ 70.0f, 600.0f }; }, Expect::any },
        { "and over the next one's buttons", [&] { pointer = editors::Vec2{ 212.4f, 452.6f }; }, Expect::any },
        { "the pointer gone", [&] { pointer = editors::Vec2{ 540.0f, 20.0f }; }, Expect::any },
        { "the meter rests", {}, Expect::any },
        { "", {}, Expect::any },
        { "unmuted", [&] { edit_track(second, [](Track& t) { t.mute = false; }); }, Expect::painted_once },
        { "renamed", [&] { edit_track(first, [](Track& t) { t.name = "Lead vocal"; }); }, Expect::painted_once },
        { "recoloured", [&] { edit_track(second, [](Track& t) { t.color = { 200, 90, 40 }; }); },
          Expect::painted_once },
        { "the pointer over a fader", [&] { pointer = editors::Vec2{ 70.0f, 600.0f }; }, Expect::any },
        { "and held there", {}, Expect::at_rest },
        { "the pointer gone again", [&] { pointer = editors::Vec2{ 540.0f, 20.0f }; }, Expect::any },
        { "and away", {}, Expect::at_rest },
        { "the light theme", [] { editors::set_theme(editors::light_palette()); }, Expect::any },
        { "and back to the dark one", [] { editors::set_theme(editors::dark_palette()); }, Expect::any },
    };
    bool light = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change)
            step.change();
        if (std::string(step.what) == "the light theme")
            light = true;
        if (std::string(step.what) == "and back to the dark one")
            light = false;
        // The frame that shows the change, where a strip that changed is
        // painted straight, then one that shows it again, from its picture.
        for (const char* frame : { "the change shown", "shown again" }) {
            SCOPED_TRACE(frame);
            if (playing)
                play();
            // The three lanes in view and the four strips.
            expect_frame(windows, pointer, light, step.expect, std::string(frame) == "shown again", 3 + 4);
        }
    }
    editors::set_theme(editors::dark_palette());
}

// Standing tall, as in a window of their own, the strips show their effects
// and sends: a picture kept follows each of their changes and the pointer
// over their rows.
TEST(MixerKeptStrips, TallKeptStripsFollowTheirEffectsAndSends) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    test::Rig rig;
    Project project = five_tracks();
    // Two effects on the first strip, and a send from the second to the
    // last track, out of view, made a bus.
    const std::uint64_t first = project.tracks[0]->id;
    const std::uint64_t second = project.tracks[1]->id;
    const std::uint64_t bus = project.tracks[4]->id;
    project.track_mut(bus)->kind = TrackKind::Bus;
    for (const char* effect : { "eq", "compressor" })
        ASSERT_TRUE(project.add_insert(ChainOwner::track(first), effect, {}));
    ASSERT_EQ(project.add_send(second, bus), RoutingError::Ok);
    const std::shared_ptr<Document> document = opened(std::move(project), rig);

    test::KeptAndPainted windows{ k_width, k_height };
    // The mixer alone in the window.
    for (test::ClassicWindow* w : { &windows.kept, &windows.painted }) {
        w->detached = true;
        show_pane_tile(w->tree, Pane::Timeline, false);
    }
    ASSERT_EQ(windows.open(document), "");
    const auto edit_track = [&](std::uint64_t id, const std::function<void(Track&)>& change) {
        edit_strip(*document, id, change);
    };
    std::optional<editors::Vec2> pointer;
    const Step steps[] = {
        { "the first frames", {}, Expect::any },
        { "the layout settled", {}, Expect::any },
        { "", {}, Expect::any },
        { "", {}, Expect::any },
        { "nothing changes", {}, Expect::at_rest },
        // The effects and sends are listed in scroll areas of their own,
        // drawn over the strips' pictures, which stay as kept.
        { "an effect bypassed", [&] { edit_track(first, [](Track& t) { t.inserts[1].bypass = true; }); },
          Expect::at_rest },
        { "a send's level moved", [&] { edit_track(second, [](Track& t) { t.sends[0].gain_db = -9.0f; }); },
          Expect::at_rest },
        { "the strip with the send renamed", [&] { edit_track(second, [](Track& t) { t.name = "Drums"; }); },
          Expect::strip_only },
        { "the pointer over an effect", [&] { pointer = editors::Vec2{ 60.0f, 231.0f }; }, Expect::any },
        { "and held there", {}, Expect::at_rest },
        { "over a pan knob", [&] { pointer = editors::Vec2{ 69.0f, 400.0f }; }, Expect::any },
        { "and held there", {}, Expect::at_rest },
        { "the pointer gone", [&] { pointer = editors::Vec2{ 540.0f, 20.0f }; }, Expect::any },
        { "and away", {}, Expect::at_rest },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change)
            step.change();
        for (const char* frame : { "the change shown", "shown again" }) {
            SCOPED_TRACE(frame);
            // The four strips, the master's among them, and no lanes.
            expect_frame(windows, pointer, false, step.expect, std::string(frame) == "shown again", 4);
        }
    }
}

} // namespace
} // namespace orvella::ui
