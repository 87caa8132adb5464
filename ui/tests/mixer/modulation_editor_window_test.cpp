// The chorus's and the mastering chain's editor windows, opened by the
// effect editing area of a real project beside a real main window on a
// private X server, the project playing through the dummy back-end: a
// click on the chorus row of the strip's inserts opens the window with the
// LFO card over its three cards, whose dots move on screen; under the light
// theme the chain's multiband stage draws dark inside the light chain
// editor.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <memory>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

// Drives a chorus on a track and a mastering chain on the master through real windows, and checks
// both the recorded shapes and the pixels on screen. Playing builds the project both tests share,
// and frames_until advances the windows until a condition holds or a frame count runs out. Shapes
// found in m.watch.shown give the coordinates at which screenshots of the same window are sampled,
// so frames have to run before a shape is looked up. Both tests skip when the X server is not
// running.
constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_chorus = 50;
constexpr std::uint64_t k_master_chain = 51;
constexpr editors::Rgba k_frame_fill = editors::Rgba::rgb(16, 19, 25);

struct Playing : test::InsertRowsWindow {
    explicit Playing(bool dark) : InsertRowsWindow(project, "Pad", dark) {}
    static Project project(std::uint64_t& pad) {
        Project p = Project::create("Chorus", k_rate);
        pad = p.add_track("Pad");
        test::add_track_insert(p, Insert{ .id = k_chorus, .effect = "chorus", .params = {} });
        p.master.inserts.push_back(Insert{ .id = k_master_chain, .effect = "mastering", .params = {} });
        // The master insert is pushed straight into its list under an id chosen by hand, so
        // next_id is raised to at least 52; otherwise a later item could be given 51 as well.
        p.next_id = std::max<std::uint64_t>(p.next_id, k_master_chain + 1);
        return p;
    }
};

// The LFO display's card: the rectangle the curves are clipped to.
std::optional<editors::Rect> lfo_card(const editors::PaintRecording& rec) {
    // The curve is recognised by its 201 points, and the first match wins. Its clip is returned,
    // not the extent of its points, which need not fill the card.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 201)
            return s.clip;
    return std::nullopt;
}

TEST(ModulationEditorWindow, AChorusRowOpensItsEditorWhoseDotsMoveOnScreen) {
    Playing m(true);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    // A condition that never holds makes the call use up its count: three frames here, so that the
    // strip is laid out before its row is looked up.
    m.frames_until(k_chorus, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Chorus");
    ASSERT_TRUE(row) << "the chorus row in the strip's inserts";
    m.watch.click_main(*row);
    // The window can exist before its first curve is painted, so the wait asks for both.
    ASSERT_TRUE(m.frames_until(k_chorus, [&] { return m.window_ui(k_chorus) != nullptr && lfo_card(m.watch.shown); }))
        << "the chorus in a window of its own";
    m.frames_until(k_chorus, [] { return false; }, 10);

    const std::optional<editors::Rect> card = lfo_card(m.watch.shown);
    ASSERT_TRUE(card);
    for (const char* title : { "LFO", "Voices", "Output" }) {
        const editors::Shape* t = test::painted_text(m.watch.shown, title);
        ASSERT_NE(t, nullptr) << title;
        // y grows downwards, so a title lies under the display when its top is greater than the
        // card's bottom.
        EXPECT_GT(t->rect.min.y, card->max.y) << title << " under the display";
    }
    EXPECT_NE(test::painted_text(m.watch.shown, "0.80 Hz"), nullptr);  // the chorus's default rate

    // Two screenshots a quarter of a second apart: the plot's pixels moved.
    const editors::RgbaPicture* first = m.watch.screenshot(k_chorus);
    ASSERT_NE(first, nullptr) << "the window sent no picture";
    // Copied by value, so that the comparison does not depend on what the second screenshot does
    // to the picture behind the first pointer.
    const editors::RgbaPicture a = *first;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const editors::RgbaPicture* second = m.watch.screenshot(k_chorus);
    ASSERT_NE(second, nullptr) << "the window sent no picture";
    ASSERT_EQ(a.width, second->width);
    int changed = 0;
    // The insets of 18 and 14 keep the card's border out of the count. Each differing pixel adds
    // one, and more than 50 must differ.
    for (float y = card->min.y + 18.0f; y < card->max.y - 18.0f; y += 1.0f)
        for (float x = card->min.x + 14.0f; x < card->max.x - 14.0f; x += 1.0f)
            changed += test::picture_pixel(a, { x, y }) != test::picture_pixel(*second, { x, y }) ? 1 : 0;
    EXPECT_GT(changed, 50) << "the dots stood still";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

TEST(ModulationEditorWindow, TheMultibandStageOfAMasteringChainDrawsDarkInsideTheLightChainEditor) {
    Playing m(false);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    // The chain belongs to the master, not to the Pad strip whose rows are shown, so it is
    // selected in the view instead of by a click on a row.
    select_item(m.view, ChainOwner::master(), k_master_chain);
    ASSERT_TRUE(m.frames_until(k_master_chain, [&] { return m.window_ui(k_master_chain) != nullptr; }))
        << "the mastering chain in a window of its own";
    m.frames_until(k_master_chain, [] { return false; }, 20);
    const editors::Shape* chip = test::painted_text(m.watch.shown, "MB-Comp");
    ASSERT_NE(chip, nullptr) << "the multiband stage's chip";
    // chip points into the shown recording, which the frames run during the click may replace. Its
    // centre is worked out before the click starts, and the pointer is not used afterwards.
    test::click_in(*m.window_ui(k_master_chain), chip->rect.center(),
                   [&](int count) { m.frames_until(k_master_chain, [] { return false; }, count); });
    m.frames_until(k_master_chain, [] { return false; }, 20);
    // In a light window a dark fill has to come from the stage itself, which is what gives the
    // checks below their meaning.
    ASSERT_FALSE(m.window_ui(k_master_chain)->dark_mode()) << "the window's own theme is light";

    // The loop has no break, so the last matching rectangle is kept; the text search below works
    // the same way.
    std::optional<editors::Rect> stage;
    for (const editors::Shape& s : m.watch.shown)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == k_frame_fill)
            stage = s.rect;
    ASSERT_TRUE(stage) << "the stage's dark frame";
    const editors::Shape* gain = nullptr;
    for (const editors::Shape& s : m.watch.shown)
        if (s.kind == editors::Shape::Kind::Text && s.fill == editors::dark_palette().text_weak &&
            stage->contains(s.rect.center()))
            gain = &s;
    EXPECT_NE(gain, nullptr) << "the stage's texts in the dark palette";

    const editors::RgbaPicture* pic = m.watch.screenshot(k_master_chain);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    // The three channels are summed: under 180 means an average below 60, and the frame's own fill
    // sums to 16 + 19 + 25 = 60. The point outside must pass 540, an average above 180.
    const auto inside = test::picture_pixel(*pic, { stage->min.x + 6.0f, stage->min.y + 6.0f });
    EXPECT_LT(inside[0] + inside[1] + inside[2], 3 * 60) << "the stage is dark on screen";
    const auto outside = test::picture_pixel(*pic, { 3.0f, 3.0f });
    EXPECT_GT(outside[0] + outside[1] + outside[2], 3 * 180) << "the chain editor around it is light";
}

} // namespace
} // namespace orvella::ui
