/*
 * Checks the parts around a full-screen editor: the key legend, the hint banner and the right end
 * of its tool bar. The legend is compared as text, while the banner is tested twice, once through
 * recorded shapes for exact positions and once through rendered pixels for colours and wrapping.
 * The tool bar test reuses one drawing function across frames, changing the room it gets and
 * clicking its switch, and reads the result back from the harness's state.
 */
#include "timeline/toolbar/editor_frame.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include "orvella/ui/keys/editor_keys.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;

TEST(KeyLegend, ListsTheToolsThenZoomFrameFullScreenAndClose) {
    struct Case {
        std::vector<std::uint8_t> tools;
        const char* legend;
    };
    // The tools appear in the order given, each with its key, and the four fixed entries follow
    // even when there are no tools.
    const Case cases[] = {
        { { k_tool_pencil, k_tool_selection, k_tool_eraser },
          "P: pencil \xC2\xB7 S: selection \xC2\xB7 E: eraser \xC2\xB7 Z: zoom \xC2\xB7 F: frame \xC2\xB7 "
          "F11: full screen \xC2\xB7 Esc: close" },
        { {}, "Z: zoom \xC2\xB7 F: frame \xC2\xB7 F11: full screen \xC2\xB7 Esc: close" },
        { { k_tool_brush, k_tool_scissors },
          "B: brush \xC2\xB7 C: scissors \xC2\xB7 Z: zoom \xC2\xB7 F: frame \xC2\xB7 F11: full screen \xC2\xB7 Esc: close" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(full_screen_bar(c.tools), c.legend);
    // An id without a tool gives empty text, not an error.
    EXPECT_EQ(tool_tooltip(6), "");
}

// Compares red, green and blue separately and ignores alpha. A tolerance of 0 demands an exact
// match, which is how the tests below tell background from box.
bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::uint8_t mix(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

TEST(HintBannerPixels, WrapsAtTheFloorOfANarrowAreaAndTintsItsBoxTowardTheAccent) {
    editors::testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    editors::testing::Harness h({ 260, 240 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    const Rect area{ { 20, 10 }, { 190, 210 } }; // 170 wide: 110 less than the 120 floor
    const editors::FontId font{ editors::proportional_family, 11.5f };

    // A first line that fits 120 but not 110 points, then more words.
    std::string text;
    // Ends up as the width of the longest run of words that fits the 120 floor, measured in the
    // banner's own font size so that it can be compared with the painted box.
    float first_line = 0.0f;
    for (const char* word : { "Click", "and", "drag", "to", "draw", "the", "curve", "over", "its", "points" }) {
        const std::string longer = text.empty() ? std::string(word) : text + " " + word;
        const float width = h.ui().fonts().text_size(longer, font).x;
        // Stops before the word is added, so text and first_line both still describe a line that
        // fits.
        if (width > 120.0f)
            break;
        text = longer;
        first_line = width;
    }
    // Without this the test could not tell the two wrap widths apart: a line of 110 or less would
    // fit both.
    ASSERT_GT(first_line, 110.0f) << "the words must fill past the area's own wrap width";
    text += " and release it to keep";

    renderer.render(h, [&](editors::Ui& ui) {
        editors::Painter painter = ui.painter();
        hint_banner(ui, painter, area, text);
    });

    // Away from the banner and the window's rounded corners.
    const Rgba background = renderer.pixel(5, 150);
    const int centre = static_cast<int>(area.center().x);
    // The box starts at 10 + 22 = 32, so row 31 is still untouched background.
    EXPECT_TRUE(near(renderer.pixel(centre, 31), background, 0));
    EXPECT_FALSE(near(renderer.pixel(centre, 32), background, 0)) << "the box's top is 22 below the area's";

    // Box width: the widest line plus 20, read along a row below the corners.
    int left = centre;
    int right = centre;
    // Scans outward until a pixel equals the background exactly, so text and outline pixels count
    // as box. The limits 0 and 259 keep the reads inside the 260 wide window.
    while (left > 0 && !near(renderer.pixel(left - 1, 38), background, 0))
        --left;
    while (right < 259 && !near(renderer.pixel(right + 1, 38), background, 0))
        ++right;
    // Both end columns belong to the box, hence the + 1; the tolerance leaves room for its
    // softened edges.
    EXPECT_NEAR(static_cast<float>(right - left + 1), first_line + 20.0f, 2.0f);

    const Rgba accent = toolbar_colors(true).accent;
    const Rgba base = h.ui().style().visuals.panel_fill;
    // The fill is the panel colour moved 22 percent of the way to the accent, computed per
    // channel.
    const Rgba fill = Rgba::rgb(mix(base.r, accent.r, 0.22), mix(base.g, accent.g, 0.22), mix(base.b, accent.b, 0.22));
    // Row 34 lies below the outline's two rows and above the text, which starts 4 below the box's
    // top at 36, so it shows plain fill.
    EXPECT_TRUE(near(renderer.pixel(centre, 34), fill, 1));
    // The outline: the accent at half opacity over the fill, its 1 point
    // shared out between the box's two top rows by the antialiasing.
    const Rgba outline = Rgba::rgb(mix(fill.r, accent.r, 0.5), mix(fill.g, accent.g, 0.5), mix(fill.b, accent.b, 0.5));
    const Rgba top = renderer.pixel(centre, 32);
    const Rgba below = renderer.pixel(centre, 33);
    // Adds up how far the two rows rise above the fill. For a fill of 50 and an outline of 110,
    // rows of 80 and 80 give 160 - 100 = 60, the same as one full row, whatever the split.
    EXPECT_NEAR(top.r + below.r - 2 * fill.r, outline.r - fill.r, 3);
    EXPECT_NEAR(top.g + below.g - 2 * fill.g, outline.g - fill.g, 3);
    EXPECT_NEAR(top.b + below.b - 2 * fill.b, outline.b - fill.b, 3);
}

TEST(HintBanner, LaysItsLinesOutFromTheAreaTopCentre) {
    editors::testing::Harness h({ 400, 300 });
    const Rect area{ { 0, 100 }, { 400, 300 } };
    // The area starts at y = 100 here, so a banner placed from the window's top instead of the
    // area's would fail.
    const editors::PaintRecording shapes = h.record([&](editors::Ui& ui) {
        editors::Painter painter = ui.painter();
        hint_banner(ui, painter, area, "Pencil: click to add a point");
    });
    ASSERT_EQ(shapes.size(), 2u);
    // The box is recorded before the text, which therefore paints over it. The text has 4 of
    // padding above and below and 10 at each side.
    const Rect box = shapes[0].rect;
    EXPECT_EQ(shapes[0].rounding, 6.0f);
    EXPECT_FLOAT_EQ(box.min.y, 122.0f);
    EXPECT_FLOAT_EQ(box.center().x, 200.0f);
    EXPECT_FLOAT_EQ(box.height(), 11.5f + 8.0f);
    EXPECT_EQ(shapes[1].kind, editors::Shape::Kind::Text);
    EXPECT_FLOAT_EQ(shapes[1].rect.min.y, 126.0f);
    EXPECT_FLOAT_EQ(box.width(), shapes[1].rect.width() + 20.0f);
    EXPECT_FLOAT_EQ(shapes[1].rect.center().x, 200.0f);
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

// The right end of a full-screen editor's bar: the switch at the far right,
// its state in the editor's flag, and the caption only with room for it.
TEST(EditorToolbarEnd, TheSwitchTogglesTheFlagAndTheCaptionNeedsMoreThan60) {
    editors::testing::Harness h({ 1000, 100 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    static constexpr std::array<std::uint8_t, 3> tools{ k_tool_pencil, k_tool_selection, k_tool_eraser };
    const Rect strip{ { 0, 0 }, { 1000, 32 } };
    const std::string caption = full_screen_bar(tools);
    const Rgba weak = editors::dark_palette().text_weak;
    // Captured by reference in body, so assigning it changes the room offered in the next recorded
    // frame.
    float left = 100.0f;
    const auto body = [&](editors::Ui& ui) {
        editor_toolbar_end(ui, "automation-editor", tools, weak, { { left, strip.min.y }, strip.max });
    };

    const editors::PaintRecording wide = h.record(body);
    const editors::Shape* text = editors::testing::text_shape(wide, caption);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fill, weak);
    EXPECT_EQ(text->font.size, 11.0f);
    // Counted from the right end: 4 of margin, the 28 wide button and 8 of space put the caption's
    // right edge at 960.
    EXPECT_NEAR(text->rect.max.x, 1000.0f - 4.0f - 28.0f - 8.0f, 0.5f);

    // 60 px left after the button and its space: no caption at all.
    left = 1000.0f - 4.0f - 28.0f - 8.0f - 60.0f;
    for (const editors::Shape& s : h.record(body))
        EXPECT_NE(s.kind, editors::Shape::Kind::Text);
    // One pixel more than the limit is enough to bring the caption back, though far too little for
    // all of it, so it must end in an ellipsis.
    left = 1000.0f - 4.0f - 28.0f - 8.0f - 61.0f;
    const editors::PaintRecording narrow = h.record(body);
    EXPECT_TRUE(std::any_of(narrow.begin(), narrow.end(), [](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text.ends_with("\u2026");
    })) << "cut to fit";

    // The flag is looked up by the same name that body passes in; a different name would read
    // another editor's state.
    EXPECT_FALSE(is_full_screen(h.ui(), "automation-editor"));
    const editors::Vec2 button{ 1000.0f - 4.0f - 14.0f, 16.0f };
    h.click(button);
    // A click is only queued input, so the flag cannot change until frames have run.
    h.frames_until_idle(body);
    EXPECT_TRUE(is_full_screen(h.ui(), "automation-editor"));
    h.click(button);
    h.frames_until_idle(body);
    EXPECT_FALSE(is_full_screen(h.ui(), "automation-editor"));
}

} // namespace
} // namespace orvella::ui
