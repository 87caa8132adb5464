// The tape editor's window, opened by the effect editing area of a real
// project beside a real main window on a private X server under the light
// theme, the project playing white noise through the dummy back-end: a
// click on the tape row of the strip's inserts opens the window, whose reels
// turn while the rest of the picture stands still; the painted controls of
// the decks write `tape` in one undo step each, and the lower panel stays
// dark.

#include "support/insert_rows_window.hpp"
#include "support/test_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>
#include <thread>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Shape;
using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_tape = 60;
constexpr std::uint64_t k_loop = 4 * k_rate;

struct Playing : test::InsertRowsClipWindow {
    Playing() : InsertRowsClipWindow(project, "Noise", false) {}
    static Project project(std::uint64_t& noise, const std::filesystem::path& dir) {
        Project p = Project::create("Hiss", k_rate);
        noise = p.add_track("Noise");
        test::add_stereo_clip(p, noise, test::write_noise(dir / "noise.wav", k_loop, k_rate), k_loop);
        test::add_track_insert(p, Insert{ .id = k_tape, .effect = "tape", .params = {} });
        p.loop_range = SampleRange{ 0, k_loop };
        return p;
    }
    void run(int count) {
        frames_until(k_tape, [] { return false; }, count);
    }
    // The last shape showing `t`, within `area` when given (the panel
    // under the picture has buttons of the same names).
    const Shape* text(std::string_view t, std::optional<Rect> area = std::nullopt) const {
        const Shape* found = nullptr;
        for (const Shape& s : watch.shown)
            if (s.kind == Shape::Kind::Text && s.text == t && (!area || area->contains(s.rect.center())))
                found = &s;
        return found;
    }
    // A click in the editor window, each step in frames of its own.
    void click_editor(Vec2 at) {
        test::click_in(*window_ui(k_tape), at, [&](int count) { run(count); });
        run(3);
    }
    float param(std::string_view id) const {
        const Insert* insert = doc.project().insert(ChainOwner::track(track), k_tape);
        if (insert == nullptr)
            return NAN;
        const auto it = insert->params.find(std::string(id));
        return it == insert->params.end() ? NAN : it->second;
    }
};

// Where the picture may change between frames: the reels (spindle dots of
// radius 3 at their centres, 128 px reels and their outlines' highlight)
// and the meters' bezel.
struct Moving {
    std::vector<Vec2> reels;
    std::vector<Rect> meters;
    bool contains(Vec2 p) const {
        for (const Vec2 c : reels)
            if (std::hypot(p.x - c.x, p.y - c.y) <= 132.0f)
                return true;
        for (const Rect& r : meters)
            if (r.shrink(-2.0f).contains(p))
                return true;
        return false;
    }
};

TEST(TapeEditorWindow, ATapeRowOpensItsMachineWhoseReelsAloneTurnAndWhosePaintedControlsWriteTheTape) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_tape, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Kesto-Tape");
    ASSERT_TRUE(row) << "the tape row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_tape, [&] { return m.window_ui(k_tape) != nullptr && m.text("A80") != nullptr; }, 600))
        << "the multichannel deck in a window of its own";
    // The reels run up once the noise reaches the meters.
    m.run(60);

    Moving moving;
    Rect picture{};
    Rect panel{};
    for (const Shape& s : m.watch.shown) {
        // A frame may paint twice (a layout pass before the drawn one).
        if (s.kind == Shape::Kind::Circle && s.rounding == 3.0f && s.fill == editors::Rgba::rgb(60, 60, 60) &&
            std::find(moving.reels.begin(), moving.reels.end(), s.rect.center()) == moving.reels.end())
            moving.reels.push_back(s.rect.center());
        if (s.kind == Shape::Kind::Rect && s.rounding == 3.0f && s.fill == editors::Rgba::rgb(150, 152, 155) &&
            std::find(moving.meters.begin(), moving.meters.end(), s.rect) == moving.meters.end())
            moving.meters.push_back(s.rect);
        if (s.kind == Shape::Kind::Rect && s.rounding == 4.0f && s.fill == editors::Rgba::black_alpha(120))
            picture = s.rect.shrink(1.0f);
        if (s.kind == Shape::Kind::Rect && s.rounding == 12.0f && s.fill == editors::Rgba::rgb(16, 19, 25))
            panel = s.rect;
    }
    ASSERT_EQ(moving.reels.size(), 2u);
    ASSERT_EQ(moving.meters.size(), 1u) << "the meters' bezel: the window is wide enough for the meters";
    ASSERT_GT(picture.width(), 0.0f);
    ASSERT_GT(panel.height(), 0.0f);

    const editors::RgbaPicture* first_pic = m.watch.screenshot(k_tape);
    ASSERT_NE(first_pic, nullptr) << "the window sent no picture";
    const editors::RgbaPicture first = *first_pic;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const editors::RgbaPicture* second = m.watch.screenshot(k_tape);
    ASSERT_NE(second, nullptr);
    std::size_t changed = 0;
    std::size_t stray = 0;
    for (int y = static_cast<int>(picture.min.y) + 1; y < static_cast<int>(picture.max.y) - 1; ++y) {
        for (int x = static_cast<int>(picture.min.x) + 1; x < static_cast<int>(picture.max.x) - 1; ++x) {
            const Vec2 at{ static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f };
            if (test::picture_pixel(first, at) == test::picture_pixel(*second, at))
                continue;
            ++changed;
            stray += moving.contains(at) ? 0 : 1;
        }
    }
    EXPECT_GT(changed, 200u) << "the reels stood still";
    EXPECT_EQ(stray, 0u) << "pixels changed outside the reels and the meters";

    // The lower panel is dark under the light theme.
    const auto dark = test::picture_pixel(*second, { panel.min.x + 4.0f, panel.max.y - 4.0f });
    EXPECT_LE(std::abs(dark[0] - 16) + std::abs(dark[1] - 19) + std::abs(dark[2] - 25), 6);

    // The multichannel deck's tape knob: the label "250" sets the tape.
    const Shape* knob_label = m.text("250", picture);
    ASSERT_NE(knob_label, nullptr);
    std::size_t steps = m.doc.history.undo_stack.size();
    m.click_editor(knob_label->rect.center());
    EXPECT_EQ(m.param("tape"), 2.0f);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps + 1);

    // The four-track deck, then its formula row's middle button.
    const Shape* four_track = m.text("Vintage J37");
    ASSERT_NE(four_track, nullptr);
    m.click_editor(four_track->rect.center());
    ASSERT_TRUE(m.frames_until(k_tape, [&] { return m.text("J37") != nullptr; }, 100)) << "the four-track deck";
    const Shape* middle = m.text("456", picture);
    ASSERT_NE(middle, nullptr);
    steps = m.doc.history.undo_stack.size();
    m.click_editor(middle->rect.center());
    EXPECT_EQ(m.param("tape"), 1.0f);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
