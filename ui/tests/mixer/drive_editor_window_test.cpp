// The drive's editor window, opened by the effect editing area of a real
// project beside a real main window on a private X server, the project
// playing generated guitar-like plucks through the dummy back-end: a click
// on the drive row of the strip's inserts opens the window, whose input and
// output spectra move while the drive curve and the six points show in
// their colours on screen.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include "orvella/media/wav_writer.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_drive = 50;
constexpr std::uint64_t k_loop = 2 * k_rate;

// A guitar-like pluck every half second: a plucked string's decaying
// harmonics of 110 Hz, the upper ones dying sooner.
std::filesystem::path write_plucks(const std::filesystem::path& file) {
    std::vector<float> samples(k_loop);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i % (k_rate / 2)) / k_rate;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::exp(-t * (3.0 + 2.0 * h)) * std::sin(2.0 * std::numbers::pi * 110.0 * h * t) / h;
        samples[i] = static_cast<float>(0.3 * v);
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples, samples }, k_rate)));
    return file;
}

struct Playing : test::InsertRowsClipWindow {
    Playing() : InsertRowsClipWindow(project, "Guitar", true) {}
    static Project project(std::uint64_t& guitar, const std::filesystem::path& dir) {
        Project p = Project::create("Plucks", k_rate);
        guitar = p.add_track("Guitar");
        test::add_stereo_clip(p, guitar, write_plucks(dir / "plucks.wav"), k_loop);
        test::add_track_insert(p, Insert{ .id = k_drive, .effect = "drive", .params = {} });
        p.loop_range = SampleRange{ 0, k_loop };
        return p;
    }
};

const editors::Shape* path_of(const editors::PaintRecording& rec, std::size_t size, float width,
                              editors::Rgba color) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == size && s.stroke.width == width &&
            s.stroke.color == color)
            return &s;
    return nullptr;
}

bool near(std::array<std::uint8_t, 4> got, editors::Rgba want) {
    return std::abs(got[0] - want.r) <= 1 && std::abs(got[1] - want.g) <= 1 && std::abs(got[2] - want.b) <= 1;
}

TEST(DriveEditorWindow, ADriveRowOpensItsEditorWhoseSpectraMoveAndWhoseCurveAndPointsShowOnScreen) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_drive, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Drive");
    ASSERT_TRUE(row) << "the drive row in the strip's inserts";
    m.watch.click_main(*row);
    const editors::Rgba orange = editors::Rgba::rgb(255, 146, 64);
    const editors::Rgba input_line{ 86, 88, 92, 102 };
    const editors::Rgba output_line{ 43, 118, 133, 153 };
    const auto spectra = [&] {
        const editors::PaintRecording& shown = m.watch.shown;
        return path_of(shown, 128, 1.2f, input_line) != nullptr && path_of(shown, 128, 1.2f, output_line) != nullptr;
    };
    ASSERT_TRUE(m.frames_until(k_drive, [&] { return m.window_ui(k_drive) != nullptr && spectra(); }, 600))
        << "the drive in a window of its own, with both spectra";

    // Both spectra move while the plucks play.
    const std::vector<Vec2> in0 = path_of(m.watch.shown, 128, 1.2f, input_line)->points;
    const std::vector<Vec2> out0 = path_of(m.watch.shown, 128, 1.2f, output_line)->points;
    bool in_moved = false;
    bool out_moved = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!(in_moved && out_moved) && std::chrono::steady_clock::now() < until) {
        m.frames_until(k_drive, [] { return false; }, 1);
        if (const editors::Shape* in = path_of(m.watch.shown, 128, 1.2f, input_line))
            in_moved = in_moved || in->points != in0;
        if (const editors::Shape* out = path_of(m.watch.shown, 128, 1.2f, output_line))
            out_moved = out_moved || out->points != out0;
    }
    EXPECT_TRUE(in_moved) << "the input spectrum stood still";
    EXPECT_TRUE(out_moved) << "the output spectrum stood still";

    const editors::Shape* curve = path_of(m.watch.shown, 201, 2.2f, orange);
    ASSERT_NE(curve, nullptr);
    // Taking the screenshot draws frames anew, which replaces what was shown.
    const std::vector<Vec2> curve_points = curve->points;
    // The six points' rings, in their colours, and their centres.
    const std::array<editors::Rgba, 6> colors{ orange, editors::Rgba::rgb(236, 92, 92), editors::Rgba::rgb(250, 204, 72),
                                               editors::Rgba::rgb(92, 176, 255), editors::Rgba::rgb(102, 214, 150),
                                               editors::Rgba::rgb(196, 120, 255) };
    std::array<std::optional<Vec2>, 6> points;
    for (const editors::Shape& s : m.watch.shown)
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 6.5f && s.stroke.color == colors[i])
                points[i] = s.rect.center();
    const editors::RgbaPicture* pic = m.watch.screenshot(k_drive);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    // The curve's flat middle, on the pixel row its line runs through.
    const Vec2 mid = curve_points[100];
    EXPECT_TRUE(near(test::picture_pixel(*pic, { mid.x, mid.y }), orange)) << "the orange curve on screen";
    for (std::size_t i = 0; i < colors.size(); ++i) {
        ASSERT_TRUE(points[i]) << i;
        // The ring's middle on one of its four sides (a curve may run
        // through the others, blended into their edges).
        bool shown = false;
        for (const Vec2 d : { Vec2{ 6.5f, 0.0f }, Vec2{ -6.5f, 0.0f }, Vec2{ 0.0f, 6.5f }, Vec2{ 0.0f, -6.5f } })
            shown = shown || near(test::picture_pixel(*pic, { points[i]->x + d.x, points[i]->y + d.y }), colors[i]);
        EXPECT_TRUE(shown) << "point " << i << " in its colour on screen";
    }
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
