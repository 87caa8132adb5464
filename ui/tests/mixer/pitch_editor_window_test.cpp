// The pitch shifter's and the doubler's editor windows, opened by the
// effect editing area of a real project beside a real main window on a
// private X server: a click on the insert's row in the strip's inserts
// opens each; the doubler's dots drift between two screenshots, and the
// pitch shifter's keyboard shows voice A's orange key at +12, which a click
// on +7 moves there in one undo step.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_insert = 70;

struct Playing : test::InsertRowsWindow {
    explicit Playing(const char* effect, std::map<std::string, float> params)
        : InsertRowsWindow([&](std::uint64_t& t) { return project(t, effect, params); }, "Pad", true) {}
    static Project project(std::uint64_t& pad, const char* effect, const std::map<std::string, float>& params) {
        Project p = Project::create("Voices", k_rate);
        pad = p.add_track("Pad");
        test::add_track_insert(p, Insert{ .id = k_insert, .effect = effect, .params = params });
        return p;
    }
    // Opens the insert's window by a click on its row, whose text contains
    // `row_text`, and waits for a well of `height` in it.
    std::optional<editors::Rect> open(std::string_view row_text, float height) {
        frames_until(k_insert, [] { return false; }, 3);
        const std::optional<Vec2> row = frames.row(row_text);
        EXPECT_TRUE(row) << "the insert's row in the strip's inserts";
        if (!row)
            return std::nullopt;
        watch.click_main(*row);
        std::optional<editors::Rect> well;
        frames_until(k_insert, [&] {
            well = well_of(height);
            return window_ui(k_insert) != nullptr && well.has_value();
        });
        frames_until(k_insert, [] { return false; }, 10);
        return well_of(height);
    }
    std::optional<editors::Rect> well_of(float height) const {
        for (const editors::Shape& s : watch.shown)
            if (s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == height &&
                s.fill == editors::Rgba::rgb(10, 12, 17))
                return s.rect;
        return std::nullopt;
    }
};

void expect_colour(const editors::RgbaPicture& pic, Vec2 at, std::array<float, 3> want, const char* what) {
    const auto got = test::picture_pixel(pic, at);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(static_cast<float>(got[i]), want[i], 2.0f) << what << " at " << at.x << "," << at.y << " channel " << i;
}

TEST(PitchEditorWindow, TheDoublersDotsDriftBetweenTwoScreenshots) {
    Playing m("doubler", { { "drift", 100.0f } });
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    const std::optional<editors::Rect> field = m.open("Doubler", 220.0f);
    ASSERT_TRUE(field) << "the doubler's field in a window of its own";

    // The two dots of the frame's last pass (a window may lay a frame out
    // twice).
    const auto dots = [&] {
        std::vector<Vec2> at;
        for (const editors::Shape& s : m.watch.shown)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 13.0f && field->contains(s.rect.center()))
                at.push_back(s.rect.center());
        if (at.size() > 2)
            at.erase(at.begin(), at.end() - 2);
        return at;
    };
    const editors::RgbaPicture* first = m.watch.screenshot(k_insert);
    ASSERT_NE(first, nullptr) << "the window sent no picture";
    const editors::RgbaPicture before = *first;
    const std::vector<Vec2> dots_before = dots();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    m.frames_until(k_insert, [&] { return std::chrono::steady_clock::now() >= until; });
    const editors::RgbaPicture* second = m.watch.screenshot(k_insert);
    ASSERT_NE(second, nullptr);
    const std::vector<Vec2> dots_after = dots();
    ASSERT_EQ(dots_before.size(), 2u);
    ASSERT_EQ(dots_after.size(), 2u);
    EXPECT_NE(dots_before[0].x, dots_after[0].x);

    // Some pixel round each dot changed; the field's corners did not.
    for (const Vec2 dot : dots_after) {
        int changed = 0;
        for (float dy = -20; dy <= 20; dy += 1)
            for (float dx = -20; dx <= 20; dx += 1)
                changed += test::picture_pixel(before, { dot.x + dx, dot.y + dy }) !=
                           test::picture_pixel(*second, { dot.x + dx, dot.y + dy });
        EXPECT_GT(changed, 0) << "round the dot at " << dot.x << "," << dot.y;
    }
    const Vec2 corner{ field->min.x + 20, field->min.y + 20 };
    EXPECT_EQ(test::picture_pixel(before, corner), test::picture_pixel(*second, corner));
}

TEST(PitchEditorWindow, VoiceAsOrangeKeyMovesToTheClickedKeyInOneUndoStep) {
    Playing m("pitch", {});
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    const std::optional<editors::Rect> keyboard = m.open("Pitch", 112.0f);
    ASSERT_TRUE(keyboard) << "the pitch shifter's keyboard in a window of its own";
    // White key j of 29 from -24: +7 is the 19th, +12 the 22nd; low on the
    // keys, below the black ones.
    const float w = (keyboard->width() - 20.0f) / 29.0f;
    const auto key = [&](float j) { return Vec2{ keyboard->min.x + 10.0f + (j + 0.5f) * w, keyboard->max.y - 16.0f }; };
    // Voice A's orange at 85 % over the keyboard's own dark well.
    const std::array<float, 3> orange{ 242 * 0.85f + 10 * 0.15f, 150 * 0.85f + 12 * 0.15f, 70 * 0.85f + 17 * 0.15f };
    const std::array<float, 3> white{ 222, 222, 216 };

    const editors::RgbaPicture* pic = m.watch.screenshot(k_insert);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    expect_colour(*pic, key(21), orange, "key +12");
    expect_colour(*pic, key(18), white, "key +7");

    editors::Ui& ui = *m.window_ui(k_insert);
    const std::size_t steps_before = m.doc.history.undo_stack.size();
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = key(18);
    ui.push_event(e);
    m.frames_until(k_insert, [] { return false; }, 2);
    e.kind = editors::InputEvent::Kind::Button;
    for (const bool pressed : { true, false }) {
        e.pressed = pressed;
        ui.push_event(e);
        m.frames_until(k_insert, [] { return false; }, 2);
    }
    // Off the keyboard, so that the picture shows no hover.
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = { keyboard->min.x + 4, keyboard->max.y + 60 };
    ui.push_event(e);
    m.frames_until(k_insert, [] { return false; }, 10);

    const Insert* insert = m.doc.project().insert(ChainOwner::track(m.track), k_insert);
    ASSERT_NE(insert, nullptr);
    const auto semis = insert->params.find("a_semis");
    ASSERT_NE(semis, insert->params.end());
    EXPECT_EQ(semis->second, 7.0f);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps_before + 1);
    pic = m.watch.screenshot(k_insert);
    ASSERT_NE(pic, nullptr);
    expect_colour(*pic, key(18), orange, "key +7");
    expect_colour(*pic, key(21), white, "key +12");
}

} // namespace
} // namespace orvella::ui
