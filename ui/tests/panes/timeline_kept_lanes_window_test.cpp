// The timeline's lanes kept as pictures show, frame after frame, the very
// pixels of the lanes painted into each frame: through edits, zoom, scrolls
// by parts of a pixel, hover, selection and a change of theme.
#include "support/classic_window.hpp"
#include "support/document_fixture.hpp"

#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/panes/show_panes.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/engine/media/media_loader.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

constexpr int k_width = 560;
constexpr int k_height = 720;
constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_clip_frames = k_rate / 2;

/** Six tracks of four clips of one recording, neighbours crossfading. */
Project arrangement(const std::filesystem::path& file) {
    Project p = Project::create("Lanes", k_rate);
    p.sources[1] = Source{ FilePath(file.string()), 1, k_rate, k_clip_frames };
    p.next_id = 2;
    for (int t = 0; t < 6; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t + 1));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 4; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "Take " + std::to_string(c + 1),
                                        .start = static_cast<std::uint64_t>(c) * (k_clip_frames - 4800),
                                        .offset = 0, .length = k_clip_frames, .fade_in = 2000 });
    }
    return p;
}

TEST(TimelineKeptLanes, KeptLanesShowThePixelsOfLanesPaintedIntoEveryFrame) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    orvella::testing::TempDir dir;
    const auto file = dir / "tone.wav";
    std::vector<float> tone(k_clip_frames);
    for (std::uint64_t i = 0; i < k_clip_frames; ++i)
        tone[i] = 0.6f * static_cast<float>(std::sin(0.02 * static_cast<double>(i)) *
                                            std::sin(0.0003 * static_cast<double>(i)));
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({ tone }, k_rate)));
    test::Rig rig;
    auto document = std::make_shared<Document>(
        Document::create(arrangement(file), std::nullopt, AppFolders{}, false, rig.env()));
    document->poll();
    while (!rig.jobs->empty()) {
        while (!rig.jobs->empty()) {
            engine::LoaderJob job = std::move(rig.jobs->front());
            rig.jobs->pop_front();
            engine::run_media_load(std::move(job));
        }
        document->poll();
    }

    test::KeptAndPainted windows{ k_width, k_height };
    ASSERT_EQ(windows.open(document), "");
    test::ClassicWindow& kept = windows.kept;
    test::ClassicWindow& painted = windows.painted;
    const editors::GlRenderer& layers = kept.session->renderer();

    const std::uint64_t second_track = document->project().tracks[1]->id;
    std::optional<editors::Vec2> pointer;
    struct Step {
        const char* what;
        std::function<void(TimelineView&)> view_change;
        std::function<void()> change;
        // With the mixer's four strips below the lanes: kept as pictures too
        // once they show the same in two frames running (the mixer's layout
        // settles over the first frames, its faders held to the switches
        // columns' height, by the gain edit), in the dark theme only (the light
        // one's cards cast shadows past their edges).
        std::uint64_t painted; ///< lanes and strips whose picture is painted again: those that changed
        std::size_t kept;      ///< lanes and strips kept as pictures
    };
    const Step steps[] = {
        { "the first frames", {}, {}, 3, 3 },
        { "the project fitted", {}, {}, 0, 3 },
        { "nothing changes", {}, {}, 0, 3 },
        { "a clip's gain is edited", {}, [&] {
              document->history.edit("Gain", std::nullopt, [&](Project& p) {
                  p.track_mut(second_track)->clips[1].gain_db = 3.0f;
              });
          }, 1 + 4, 3 + 4 },
        { "zoomed in", [](TimelineView& v) { v.samples_per_pixel *= 0.73; }, {}, 3, 3 + 4 },
        // The meters of the two strips shown whole moved while the faders
        // settled; here they have rested long enough to join their strips'
        // pictures, which changes those once: painted straight in this
        // frame, kept again from the next.
        { "scrolled by part of a pixel", [](TimelineView& v) { v.scroll_samples += 0.43 * v.samples_per_pixel; }, {},
          3, 3 + 2 },
        { "scrolled down by part of a pixel", [](TimelineView& v) { v.scroll_y += 3.6f; }, {}, 2 + 2, 2 + 4 },
        { "the pointer over a clip", {}, [&] { pointer = editors::Vec2{ 330.0f, 200.0f }; }, 1, 2 + 4 },
        { "and over one of the next track", {}, [&] { pointer = editors::Vec2{ 420.3f, 270.6f }; }, 2, 2 + 4 },
        { "a clip selected", [&](TimelineView& v) {
              v.selected_clips = { document->project().tracks[1]->clips[2].id };
          }, {}, 1, 2 + 4 },
        { "the light theme", {}, [] { editors::set_theme(editors::light_palette()); }, 2, 2 },
    };
    bool light = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change)
            step.change();
        if (std::string(step.what) == "the light theme")
            light = true;
        const std::uint64_t before = layers.layers_painted();
        if (step.view_change)
            for (test::ClassicWindow* w : { &kept, &painted })
                step.view_change(w->view.timeline);
        windows.frame(pointer, light);
        EXPECT_EQ(editors::testing::pixel_differences(kept.shown, painted.shown, k_width, test::k_texture_rounding), "");
        // Scrolled down, the top lane's texts reach a row the area's clip
        // leaves out: painted in place.
        EXPECT_EQ(layers.layers_kept(), step.kept);
        EXPECT_EQ(layers.layers_painted() - before, step.painted);
    }
    editors::set_theme(editors::dark_palette());
}

} // namespace
} // namespace orvella::ui
