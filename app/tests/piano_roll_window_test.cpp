// The note editor's canvas in a real window on a private X server, its
// engine playing on the dummy back-end: clicks on the ruler seek to the
// grid (exactly with Ctrl), playback keeps the playhead in view (not while
// notes are dragged), and the playhead reads green on screen while playing.

#include "engine_audio.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "support/test_pictures.hpp"
#include "support/test_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using editors::InputEvent;
using editors::Vec2;
using ui::NoteTool;

constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz

class CanvasFrames final : public editors::FrameworkApp {
public:
    explicit CanvasFrames(ui::PianoRollView& view, std::vector<std::uint64_t> clips)
        : view_(view), clips_(std::move(clips)) {}
    ui::test::PictureRequest shot;

    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        shot.frame(ui, window);
        ui::test::begin_host_window();
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        ui::piano_roll_canvas(view_, ui, { { 0, 0 }, { size.x, size.y } }, clips_);
        ImGui::End();
    }

private:
    ui::PianoRollView& view_;
    std::vector<std::uint64_t> clips_;
};

/** A 1000 × 640 window drawing the canvas on one clip, snapping to quarters. */
struct CanvasWindow {
    CanvasWindow(std::shared_ptr<ui::Document> document, std::uint64_t clip) : frames(view, { clip }) {
        view.document = std::move(document);
        view.snap = true;
        view.grid_division = 2; // "1/4"
    }
    ui::PianoRollView view;
    std::unique_ptr<editors::WindowSession> session = ui::test::open_test_window({ 1000, 640 });
    CanvasFrames frames;
    ui::test::WindowInput input{ session.get(), &frames };
};

bool greenish(const editors::RgbaPicture& p, int x, int y) {
    const std::uint8_t* c = p.pixels.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return std::abs(c[0] - 86) <= 6 && std::abs(c[1] - 196) <= 6 && std::abs(c[2] - 110) <= 6;
}

/** Whether a row of the picture holds the playing playhead's colour. */
bool green_in_row(const editors::RgbaPicture& p, int y) {
    for (int x = 0; x < p.width; ++x)
        if (greenish(p, x, y))
            return true;
    return false;
}

TEST(PianoRollWindow, RulerSeeksAndPlaybackIsFollowedOnTheDummyBackend) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();

    Project project = Project::create("Notes", 48000);
    const std::uint64_t track = project.add_track("Keys");
    const std::uint64_t clip = *project.add_midi_clip(track, 0, 64 * 4 * k_beat, {});
    auto document = std::make_shared<ui::Document>(
        ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false));
    engine::Engine* engine = document->engine->handle();
    ASSERT_NE(engine, nullptr);

    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    EngineCallbackSource source(*engine, [&] {
        engine->update_project(document->project(), std::nullopt, *document->media_pool);
    });
    auto stream = backend.open(config, source);
    ASSERT_TRUE(stream) << stream.error().message();

    CanvasWindow window(document, clip);
    ASSERT_NE(window.session, nullptr);
    ui::PianoRollView& view = window.view;
    CanvasFrames& frames = window.frames;
    ui::test::WindowInput& input = window.input;
    input.frame(3);
    const editors::Rect grid = view.canvas.grid_rect;
    ASSERT_GT(grid.width(), 800.0f);

    // 60 px a beat; the ruler lies 22 px above the grid.
    view.canvas.samples_per_pixel = 400.0;
    view.canvas.scroll_x = 0.0;
    const float ruler_y = grid.min.y - 11.0f;
    const auto position_reaches = [&](std::uint64_t expected) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (engine->get_position() != expected && std::chrono::steady_clock::now() < until) {
            input.frame();
            std::this_thread::sleep_for(2ms);
        }
        return engine->get_position();
    };
    input.move({ grid.min.x + 84.0f, ruler_y }); // 1.4 beats
    input.button(true);
    input.button(false);
    EXPECT_EQ(position_reaches(k_beat), k_beat) << "snapped to the nearest beat and sent to the audio side";

    InputEvent ctrl;
    ctrl.kind = InputEvent::Kind::Modifiers;
    ctrl.modifiers.ctrl = ctrl.modifiers.command = true;
    input.push(ctrl);
    input.frame();
    input.move({ grid.min.x + 150.0f, ruler_y });
    input.button(true);
    input.button(false);
    EXPECT_EQ(position_reaches(150 * 400), 150u * 400u) << "with Ctrl exactly under the pointer";
    ctrl.modifiers = {};
    input.push(ctrl);
    input.frame();

    // Stopped: no green.
    const editors::RgbaPicture stopped = frames.shot.take([&] { input.frame(3); });
    // The playhead's triangle on the ruler is wide enough to read solid.
    const int head_y = static_cast<int>(grid.min.y - 22.0f) + 1;
    EXPECT_FALSE(green_in_row(stopped, head_y));

    // Playing at 10 samples a pixel the playhead runs off the right edge in
    // about 200 ms; each jump puts it 5 % from the left.
    view.canvas.samples_per_pixel = 10.0;
    view.canvas.scroll_x = 150.0 * 400.0 - 100.0 * 10.0;
    engine->send(engine::EngineCommand::play());
    engine->playing = true;
    const double width = static_cast<double>(grid.width()) * 10.0;
    int jumps = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (jumps < 2 && std::chrono::steady_clock::now() < deadline) {
        const double before = view.canvas.scroll_x;
        const std::uint64_t from = engine->get_position();
        input.frame();
        const std::uint64_t to = engine->get_position();
        if (view.canvas.scroll_x != before) {
            ++jumps;
            const double playhead = view.canvas.scroll_x + 0.05 * width;
            EXPECT_GE(playhead + 1.0, static_cast<double>(from));
            EXPECT_LE(playhead - 1.0, static_cast<double>(to));
        }
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(jumps, 2);

    const editors::RgbaPicture& playing = frames.shot.take([&] { input.frame(3); });
    EXPECT_TRUE(green_in_row(playing, head_y)) << "the playing playhead is green";

    // A drag of notes holds the view while the playhead runs on.
    view.canvas.gesture = ui::NoteGesture{};
    const double held = view.canvas.scroll_x;
    const std::uint64_t from = engine->get_position();
    while (engine->get_position() < from + 2 * static_cast<std::uint64_t>(width) &&
           std::chrono::steady_clock::now() < deadline + 10s) {
        input.frame();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(engine->get_position(), from + 2 * static_cast<std::uint64_t>(width));
    EXPECT_EQ(view.canvas.scroll_x, held);

    engine->send(engine::EngineCommand::stop());
    engine->playing = false;
    window.session.reset();
    stream->reset();
    engine->reclaim_retired();
}

struct Pixel {
    int r = 0, g = 0, b = 0;
};

Pixel pixel_at(const editors::RgbaPicture& p, float x, float y) {
    const auto px = static_cast<std::size_t>(x);
    const auto py = static_cast<std::size_t>(y);
    const std::uint8_t* c = p.pixels.data() + (py * static_cast<std::size_t>(p.width) + px) * 4;
    return { c[0], c[1], c[2] };
}

bool near(Pixel a, Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

/** `over` (premultiplied) drawn on `under`. */
Pixel composite(editors::Rgba over, Pixel under) {
    const float keep = 1.0f - static_cast<float>(over.a) / 255.0f;
    return { static_cast<int>(over.r + under.r * keep + 0.5f), static_cast<int>(over.g + under.g * keep + 0.5f),
             static_cast<int>(over.b + under.b * keep + 0.5f) };
}

TEST(PianoRollWindow, GhostsOutlinesBadgeAndTheHoveredKeyReadOnScreen) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    Project project = Project::create("Notes", 48000);
    const std::uint64_t track = project.add_track("Keys");
    const std::uint64_t clip = *project.add_midi_clip(
        track, 0, 16 * k_beat, { Note{ .start = k_beat, .length = k_beat, .key = 60, .velocity = 100 } });
    auto document = std::make_shared<ui::Document>(
        ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false));
    CanvasWindow window(document, clip);
    ASSERT_NE(window.session, nullptr);
    ui::PianoRollView& view = window.view;
    CanvasFrames& frames = window.frames;
    ui::test::WindowInput& input = window.input;
    input.frame(3);
    const editors::Rect grid = view.canvas.grid_rect;
    // 60 px a beat from sample 0; key 60's row from 100 px below the grid's top.
    view.canvas.samples_per_pixel = 400.0;
    view.canvas.scroll_x = 0.0;
    view.canvas.row_height = 14.0f;
    view.canvas.scroll_y = static_cast<float>(127 - 60) * 14.0f - 100.0f;
    const float row_60 = grid.min.y + 100.0f;
    const float row_64 = row_60 - 4 * 14.0f;
    const editors::Rgba part = ui::note_edit_context(view)->active_color;
    const editors::Palette palette = editors::ui_palette(window.session->ui());
    const auto picture = [&] {
        const editors::RgbaPicture& p = frames.shot.take([&] { input.frame(3); });
        return p;
    };

    input.move({ grid.max.x - 5.0f, grid.max.y + 40.0f }); // over the lane
    const editors::RgbaPicture plain = picture();

    // The Pencil's ghost on key 64 over beat 2: the part colour at 25 %.
    view.canvas.tool = NoteTool::Pencil;
    input.move({ grid.min.x + 150.0f, row_64 + 7.0f });
    const editors::RgbaPicture pencil = picture();
    const Vec2 inside{ grid.min.x + 140.0f, row_64 + 4.0f };
    EXPECT_TRUE(near(pixel_at(pencil, inside.x, inside.y),
                     composite(editors::scale_opacity(part, 0.25f), pixel_at(plain, inside.x, inside.y)), 3));
    // The hovered key's row on the keyboard, though the pointer is over the grid.
    const Vec2 key{ grid.min.x - 30.0f, row_64 + 4.0f };
    EXPECT_TRUE(near(pixel_at(pencil, key.x, key.y),
                     composite(editors::scale_opacity(palette.accent, 0.25f), pixel_at(plain, key.x, key.y)), 3));
    // The tool's badge beside the pointer, in the dark theme's colour, read
    // beside the tool's icon drawn in its middle.
    if (palette.dark) {
        EXPECT_TRUE(near(pixel_at(pencil, grid.min.x + 150.0f + 11.0f, row_64 + 7.0f + 18.0f),
                         composite(editors::Rgba{ 41, 45, 51, 242 }, { 0, 0, 0 }), 6));
    }

    // The Eraser outlines the note under it in red.
    view.canvas.tool = NoteTool::Eraser;
    input.move({ grid.min.x + 90.0f, row_60 + 7.0f });
    const editors::RgbaPicture eraser = picture();
    bool red = false;
    for (float x = grid.min.x + 60.0f - 5.0f; x <= grid.min.x + 60.0f; x += 1.0f)
        red = red || near(pixel_at(eraser, x, row_60 + 7.0f), { 232, 72, 72 }, 8);
    EXPECT_TRUE(red);
}

} // namespace
} // namespace orvella::app
