// The delay's editor window, opened by the effect editing area of a real
// project beside a real main window on a private X server, a track playing
// a clip of clicks through the dummy back-end: a click on the delay row of
// the strip's inserts opens the window, each click of the clip lights the
// echo bars, and when the clip has ended and the echoes have died the
// picture stands still.

#include "mixer/insert_window_state.hpp"

#include "support/insert_rows_window.hpp"

#include "orvella/media/wav_writer.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_delay = 50;
constexpr std::uint64_t k_length = 2 * k_rate;
constexpr std::array<double, 4> k_clicks{ 0.1, 0.6, 1.1, 1.6 };  // seconds into the clip

// Four 2 ms bursts at -26 dB in two seconds of silence. A louder burst
// after silence reads as a second transient 90 ms after its own, while
// the input meter's 60 ms fall still stands above the slowly rising
// smoothed level: quiet, each click is one onset whatever the frame rate.
std::filesystem::path write_clicks(const std::filesystem::path& file) {
    std::vector<float> samples(k_length, 0.0f);
    for (const double at : k_clicks) {
        const auto start = static_cast<std::size_t>(at * k_rate);
        for (std::size_t i = 0; i < 96; ++i)
            samples[start + i] = i % 2 == 0 ? 0.05f : -0.05f;
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples, samples }, k_rate)));
    return file;
}

struct Playing : test::InsertRowsClipWindow {
    Playing() : InsertRowsClipWindow(project, "Clicks", true) {}
    static Project project(std::uint64_t& track, const std::filesystem::path& dir) {
        Project p = Project::create("Clicks", k_rate);
        track = p.add_track("Clicks");
        test::add_stereo_clip(p, track, write_clicks(dir / "clicks.wav"), k_length);
        test::add_track_insert(p, Insert{ .id = k_delay, .effect = "delay", .params = {} });
        return p;
    }
    const editors::DelayView* graph() const {
        const auto it = view.insert_windows.find(k_delay);
        return it == view.insert_windows.end() ? nullptr : &it->second->editor.effects.delay_view;
    }
    const editors::PaintRecording& shown() const { return watch.shown; }
    bool frames_for(double seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until)
            if (frames_until(k_delay, done, 1))
                return true;
        return false;
    }
};

// The echo bars painted over in white, lit by a transient: where each is
// and how bright.
std::vector<std::pair<editors::Rect, editors::Rgba>> lit_bars(const editors::PaintRecording& rec) {
    std::vector<std::pair<editors::Rect, editors::Rgba>> lit;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 3.0f && s.rect.width() == 5.0f && s.fill.a > 0 &&
            s.fill.r == s.fill.g && s.fill.g == s.fill.b)
            lit.emplace_back(s.rect, s.fill);
    return lit;
}

TEST(DelayEditorWindow, ADelayRowOpensItsEditorWhoseEchoesFlashWithTheClicksAndFreezeAfterThem) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.frames_until(k_delay, [] { return false; }, 3);
    const std::optional<editors::Vec2> row = m.frames.row("Delay");
    ASSERT_TRUE(row) << "the delay row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_delay, [&] {
        return m.window_ui(k_delay) != nullptr && m.graph() != nullptr && !m.shown().empty();
    })) << "the delay in a window of its own";
    m.frames_until(k_delay, [] { return false; }, 10);
    EXPECT_TRUE(std::any_of(m.shown().begin(), m.shown().end(), [](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text == "375 ms" && s.font.size == 17.0f;
    })) << "the echo graph's heading";

    m.play();
    ASSERT_TRUE(m.stream);
    // The clicks light the echoes they make: onsets, and lit bars in the
    // frames after them. A frame reads the meters once, so one slow frame of
    // a loaded machine can take two clicks as one onset, and a late block can
    // hold one long enough to count twice: more than one onset is asked, not
    // one a click.
    std::size_t lit_frames = 0;
    ASSERT_TRUE(m.frames_for(10.0, [&] {
        lit_frames += lit_bars(m.shown()).empty() ? 0 : 1;
        return m.graph()->onsets.size() >= 2 && lit_frames > 4;
    })) << "onsets: " << m.graph()->onsets.size() << ", frames with lit echoes: " << lit_frames;

    // After the clip and its echoes the graph's clock stands still, and with
    // it the picture.
    double clock = -1.0;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(m.frames_for(20.0, [&] {
        if (m.graph()->clock != clock) {
            clock = m.graph()->clock;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(600);
    })) << "the graph's clock never stopped";
    const editors::PaintRecording before = m.shown();
    const std::size_t onsets = m.graph()->onsets.size();
    m.frames_for(0.3, [] { return false; });
    EXPECT_EQ(m.graph()->clock, clock);
    EXPECT_EQ(m.graph()->onsets.size(), onsets) << "silence records nothing";
    EXPECT_EQ(lit_bars(m.shown()), lit_bars(before)) << "the lit echoes hold still";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
