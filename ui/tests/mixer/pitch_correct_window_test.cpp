// The pitch correction editor's window, opened by the effect editing area
// of a real project beside a real main window on a private X server: a
// click on the Kesto-Correct row of the strip's inserts, while a track
// plays an A3 sung 30 cents sharp through the dummy back-end, opens the
// editor, whose read-out names the note and the correction.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_correct = 50;
constexpr std::uint64_t k_length = 8 * k_rate;

// 220 Hz (A3) raised by 30 cents.
std::filesystem::path write_tone(const std::filesystem::path& file) {
    const double hz = 220.0 * std::pow(2.0, 30.0 / 1200.0);
    std::vector<float> samples(k_length);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / k_rate));
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples, samples }, k_rate)));
    return file;
}

struct Playing : test::InsertRowsClipWindow {
    Playing() : InsertRowsClipWindow(project, "Voice", true) {}
    static Project project(std::uint64_t& voice, const std::filesystem::path& dir) {
        Project p = Project::create("Sung", k_rate);
        voice = p.add_track("Voice");
        test::add_stereo_clip(p, voice, write_tone(dir / "tone.wav"), k_length);
        test::add_track_insert(p, Insert{ .id = k_correct, .effect = "pitch_correct", .params = {} });
        p.loop_range = SampleRange{ 0, k_length };
        return p;
    }
};

// The cents of the read-out's "Moved by …" line, when it is painted.
std::optional<int> moved_cents(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec) {
        int cents = 0;
        if (s.kind == editors::Shape::Kind::Text && std::sscanf(s.text.c_str(), "Moved by %d cents", &cents) == 1)
            return cents;
    }
    return std::nullopt;
}

const editors::Shape* target_note(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.font == editors::FontId{ editors::semibold_family, 40.0f })
            return &s;
    return nullptr;
}

TEST(PitchCorrectWindow, ARowOfTheInsertsOpensTheEditorThatReadsTheSungNoteAndItsCorrection) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_correct, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Kesto-Correct");
    ASSERT_TRUE(row) << "the Kesto-Correct row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_correct, [&] { return m.window_ui(k_correct) != nullptr && !m.watch.shown.empty(); }))
        << "the pitch correction in a window of its own";

    // The correction settles within a few detections once the tone plays.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool read = false;
    while (!read && std::chrono::steady_clock::now() < until) {
        m.frames_until(k_correct, [] { return false; }, 1);
        const std::optional<int> cents = moved_cents(m.watch.shown);
        read = cents && std::abs(*cents + 30) <= 3 && test::painted_text(m.watch.shown, "Sung") != nullptr;
    }
    ASSERT_TRUE(read) << "the read-out never showed the correction";
    const editors::Shape* target = target_note(m.watch.shown);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->text, "A3");
    bool sung_a3 = false;
    for (const editors::Shape& s : m.watch.shown)
        sung_a3 = sung_a3 || (s.kind == editors::Shape::Kind::Text && s.text.rfind("A3  +", 0) == 0);
    EXPECT_TRUE(sung_a3) << "the sung note is A3, sharp";
    EXPECT_NEAR(*moved_cents(m.watch.shown), -30, 3);
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
