// The reverb's editor window, opened by the effect editing area of a real
// project beside a real main window on a private X server, the project
// playing generated noise bursts through the dummy back-end: a click on the
// reverb row of the strip's inserts opens the window, whose tail spectrum
// moves while the bursts ring out, and which stops asking for frames once
// the reverb has fallen silent.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"

#include "orvella/media/wav_writer.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_reverb = 60;
constexpr std::uint64_t k_length = k_rate;  // one second of bursts, then the clip ends

// Four bursts of white noise, 60 ms each, a quarter of a second apart.
std::filesystem::path write_bursts(const std::filesystem::path& file) {
    std::vector<float> left(k_length), right(k_length);
    std::uint32_t state = 777;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * 0.3f;
    };
    for (std::size_t i = 0; i < k_length; ++i) {
        const bool on = i % (k_rate / 4) < k_rate * 6 / 100;
        left[i] = on ? next() : 0.0f;
        right[i] = on ? next() : 0.0f;
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ left, right }, k_rate)));
    return file;
}

struct Playing : test::InsertRowsClipWindow {
    Playing() : InsertRowsClipWindow(project, "Bursts", true) {}
    static Project project(std::uint64_t& track, const std::filesystem::path& dir) {
        Project p = Project::create("Bursts", k_rate);
        track = p.add_track("Bursts");
        test::add_stereo_clip(p, track, write_bursts(dir / "bursts.wav"), k_length);
        // A short decay, so that the tail is gone within a few seconds.
        test::add_track_insert(p, Insert{ .id = k_reverb, .effect = "reverb", .params = { { "decay", 0.5f } } });
        return p;
    }
};

// The tail spectrum's line: 128 points, 1.2 px, the clean tail colour at
// 140/255.
const editors::Shape* tail_line(const editors::PaintRecording& rec) {
    const editors::Rgba tail = editors::at_opacity(editors::Rgba::rgb(70, 205, 222), 140.0f / 255.0f);
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 128 && s.stroke.width == 1.2f &&
            s.stroke.color == tail)
            return &s;
    return nullptr;
}

TEST(ReverbEditorWindow, AReverbRowOpensItsEditorWhoseTailMovesAndWhichRestsOnceSilent) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_reverb, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Kesto-Verb");
    ASSERT_TRUE(row) << "the reverb row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_reverb, [&] { return m.window_ui(k_reverb) != nullptr && tail_line(m.watch.shown); }, 600))
        << "the reverb in a window of its own, with its tail spectrum";
    EXPECT_TRUE(m.window_ui(k_reverb)->repaint_wanted()) << "a ringing tail asks for frames";

    // The tail spectrum moves while the bursts ring.
    const std::vector<Vec2> first = tail_line(m.watch.shown)->points;
    bool moved = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!moved && std::chrono::steady_clock::now() < until) {
        m.frames_until(k_reverb, [] { return false; }, 1);
        if (const editors::Shape* now = tail_line(m.watch.shown))
            moved = now->points != first;
    }
    EXPECT_TRUE(moved) << "the tail spectrum stood still";

    // After the last burst the tail dies away and the window stops asking
    // for frames: twenty session frames in a row without a request.
    int quiet = 0;
    const auto silent_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (quiet < 20 && std::chrono::steady_clock::now() < silent_by) {
        m.frames_until(k_reverb, [] { return false; }, 1);
        const editors::Ui* ui = m.window_ui(k_reverb);
        ASSERT_NE(ui, nullptr);
        quiet = ui->repaint_wanted() ? 0 : quiet + 1;
    }
    EXPECT_EQ(quiet, 20) << "the editor kept asking for frames after the tail fell silent";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
