// The modulator's editor window, opened by the effect editing area of a
// real project beside a real light main window on a private X server, a
// noise track playing through the dummy back-end with the modulator in
// Cutter mode: a click on the modulator row of the strip's inserts opens
// the window, whose white current-step outline moves from cell to cell on
// screen; a click on a lit step cell switches that step off in one undo
// step; and the editor stays dark under the light theme.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_modulator = 50;
constexpr std::uint64_t k_length = 4 * k_rate;
constexpr editors::Rgba k_frame_fill = editors::Rgba::rgb(16, 19, 25);

struct PlayingCutter : test::InsertRowsClipWindow {
    PlayingCutter() : InsertRowsClipWindow(project, "Noise", false) {}
    static Project project(std::uint64_t& noise, const std::filesystem::path& dir) {
        Project p = Project::create("Cutter", k_rate);
        noise = p.add_track("Noise");
        test::add_stereo_clip(p, noise, test::write_noise(dir / "noise.wav", k_length, k_rate), k_length);
        // Sixteenth steps at 120 bpm: a new step every 125 ms.
        test::add_track_insert(p, Insert{ .id = k_modulator,
                                          .effect = "modulator",
                                          .params = { { "mode", 2.0f }, { "steps", 2.0f }, { "note", 2.0f } } });
        p.loop_range = SampleRange{ 0, k_length };
        return p;
    }
};

// The step cells of the last frame, left to right.
std::vector<editors::Rect> step_cells(const editors::PaintRecording& rec) {
    std::vector<editors::Rect> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 5.0f &&
            (s.fill == editors::Rgba::rgb(30, 34, 44) || s.fill == editors::Rgba::rgb(22, 26, 34)) &&
            std::none_of(out.begin(), out.end(), [&](const editors::Rect& r) { return r.min.x == s.rect.min.x; }))
            out.push_back(s.rect);  // a recording may hold two passes
    return out;
}

// The cell whose top edge is white on screen; none when no single one is.
std::optional<std::size_t> outlined_cell(const editors::RgbaPicture& pic, const std::vector<editors::Rect>& cells) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto p = test::picture_pixel(pic, { cells[i].center().x, cells[i].min.y + 1.0f });
        if (p[0] > 230 && p[1] > 230 && p[2] > 230) {
            if (found)
                return std::nullopt;
            found = i;
        }
    }
    return found;
}

TEST(ModulatorEditorWindow, TheCutterOutlineMovesOnScreenAndAStepClickIsOneUndoStepDarkUnderTheLightTheme) {
    PlayingCutter m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_modulator, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Mod");
    ASSERT_TRUE(row) << "the modulator row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_modulator,
                               [&] { return m.window_ui(k_modulator) != nullptr && step_cells(m.watch.shown).size() == 16; }))
        << "the modulator's Cutter in a window of its own";
    m.frames_until(k_modulator, [] { return false; }, 10);
    const std::vector<editors::Rect> cells = step_cells(m.watch.shown);
    ASSERT_EQ(cells.size(), 16u);
    for (const char* title : { "Cutter", "Rhythm", "Gate", "Gate length", "Output" })
        EXPECT_NE(test::painted_text(m.watch.shown, title), nullptr) << title;

    // Screenshots a little apart: the outline has gone on to other steps.
    std::set<std::size_t> outlined;
    for (int k = 0; k < 8 && outlined.size() < 2; ++k) {
        const editors::RgbaPicture* pic = m.watch.screenshot(k_modulator);
        ASSERT_NE(pic, nullptr) << "the window sent no picture";
        if (const std::optional<std::size_t> at = outlined_cell(*pic, cells))
            outlined.insert(*at);
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
    }
    EXPECT_GE(outlined.size(), 2u) << "the outline stood still";

    // Dark inside, light around it.
    ASSERT_FALSE(m.window_ui(k_modulator)->dark_mode()) << "the window's own theme is light";
    std::optional<editors::Rect> frame;
    for (const editors::Shape& s : m.watch.shown)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == k_frame_fill)
            frame = s.rect;
    ASSERT_TRUE(frame) << "the editor's dark frame";
    const editors::RgbaPicture* pic = m.watch.screenshot(k_modulator);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    const auto inside = test::picture_pixel(*pic, { frame->min.x + 6.0f, frame->min.y + 6.0f });
    EXPECT_LT(inside[0] + inside[1] + inside[2], 3 * 40) << "the editor is dark on screen";
    const auto cell = test::picture_pixel(*pic, { cells[1].center().x, cells[1].min.y + 6.0f });
    EXPECT_LT(cell[0] + cell[1] + cell[2], 3 * 60) << "the step cells are dark on screen";

    // Step 1 is on in the default pattern: a click turns it off.
    const Insert* before = m.doc.project().insert(ChainOwner::track(m.track), k_modulator);
    ASSERT_NE(before, nullptr);
    const auto s1_before = before->params.find("s1");
    ASSERT_TRUE(s1_before == before->params.end() || s1_before->second >= 0.5f) << "the default, on";
    const std::size_t steps_before = m.doc.history.undo_stack.size();
    test::click_in(*m.window_ui(k_modulator), cells[0].center(),
                   [&](int count) { m.frames_until(k_modulator, [] { return false; }, count); });
    m.frames_until(k_modulator, [] { return false; }, 10);
    const Insert* after = m.doc.project().insert(ChainOwner::track(m.track), k_modulator);
    ASSERT_NE(after, nullptr);
    const auto s1 = after->params.find("s1");
    ASSERT_NE(s1, after->params.end());
    EXPECT_EQ(s1->second, 0.0f);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps_before + 1);
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
