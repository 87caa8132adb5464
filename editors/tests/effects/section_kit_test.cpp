/*
 * Checks the shared building blocks of effect sections: the framed display, the row of choice
 * cards, the cell that places its body at an offset, and the frame around a whole editor. A
 * Harness records the shapes of a frame, and the tests compare their geometry and colours with
 * exact numbers. The choice tests go on to click where the recording showed a card, run frames
 * until the input has been handled, and read what was written from the call log of
 * FakeParamAccess.
 */
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_kit.hpp"
#include "support/fake_param_access.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

using testing::choice_spec;
using testing::FakeParamAccess;
using testing::Harness;
using testing::themed_harness;

// Picks out the choice cards by their fixed height of 58. The pointers refer into rec, so the
// recording has to be kept while they are used.
std::vector<const Shape*> cards(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rect.height() == 58.0f) {
            out.push_back(&s);
        }
    }
    return out;
}

TEST(SectionFrame, IsAtLeast420WideInTheWellColourOfEitherTheme) {
    struct Case {
        bool dark;
        float width;  // of the display, the column the frame sits in
        float allocated;
        Rgba fill;
        Rgba border;
    };
    // A display of 300 still gets a frame of 420, which then reaches past the window; at 640 the
    // frame takes the full width.
    const Case cases[] = {
        {true, 300, 420, Rgba::rgb(20, 22, 26), {20, 21, 23, 38}},
        {false, 300, 420, Rgba::rgb(238, 239, 240), {8, 8, 10, 38}},
        {true, 640, 640, Rgba::rgb(20, 22, 26), {20, 21, 23, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Harness h = themed_harness(c.dark, {c.width, 400});
        Rect card;
        Rect clip;
        const PaintRecording rec = h.record([&](Ui& ui) {
            SectionFrame f = section_frame(ui, 120);
            card = f.rect;
            clip = f.painter.clip_rect();
        });
        EXPECT_EQ(card.width(), c.allocated);
        EXPECT_EQ(card.height(), 120.0f);
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].rect, card);
        EXPECT_EQ(rec[0].rounding, 8.0f);
        EXPECT_EQ(rec[0].fill, c.fill);
        EXPECT_EQ(rec[0].stroke, (Stroke{1.0f, c.border}));
        // The painter keeps within both the card and the window.
        EXPECT_GE(clip.min.x, card.min.x);
        EXPECT_GE(clip.min.y, card.min.y);
        EXPECT_EQ(clip.max.y, card.max.y);
        // With a display of 300 and a card of 420 the window is the tighter limit, so painting
        // must stop at 300.
        EXPECT_LE(clip.max.x, std::min(card.max.x, c.width));
    }
}

TEST(SegmentedChoice, CardsShareTheRowDownToTheirMinimumWidth) {
    const std::vector<std::string> labels{"Clean", "Bus", "Opto", "FET"};
    const std::vector<std::string> descriptions{"a", "b", "c", "d"};
    // Four cards have three gaps of 6. At 1000 that leaves 982 / 4 = 245.5 each. At 400 it would
    // be 95.5, so the minimum of 120 holds and the row becomes 498 wide, more than the display.
    for (const auto& [width, card] : {std::pair{400.0f, 120.0f}, std::pair{1000.0f, 245.5f}}) {
        SCOPED_TRACE(width);
        Harness h = themed_harness(true, {width, 300});
        FakeParamAccess params({choice_spec("character", labels)});
        const PaintRecording rec =
            h.record([&](Ui& ui) { segmented_choice(ui, params, "character", labels, descriptions); });
        const auto shown = cards(rec);
        ASSERT_EQ(shown.size(), 4u);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_FLOAT_EQ(shown[i]->rect.width(), card);
            EXPECT_FLOAT_EQ(shown[i]->rect.min.x, static_cast<float>(i) * (card + 6.0f));
        }
        // Drawing the control logs a touch before anything else, with no click involved.
        EXPECT_EQ(params.calls.front().op, "touch");
    }
}

TEST(SegmentedChoice, TheRoundedValueIsCurrentAndOnlyAClickOnAnotherCardWrites) {
    const Palette pal = dark_palette();
    struct Case {
        float value;
        std::size_t labels;
        std::size_t current;
    };
    // A half rounds up, so 2.5 selects card 3 of four. With three labels that index is too high
    // and is held to the last, 2. Values of -1 and 9 likewise end at the first and last card.
    const Case cases[] = {{2.5f, 4, 3}, {2.5f, 3, 2}, {2.4f, 4, 2}, {-1.0f, 4, 0}, {9.0f, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value) + " of " + std::to_string(c.labels));
        Harness h = themed_harness(true, {1000, 300});
        const std::vector<std::string> all{"One", "Two", "Three", "Four"};
        const std::vector<std::string> labels(all.begin(), all.begin() + static_cast<long>(c.labels));
        FakeParamAccess params({choice_spec("mode", labels)});
        // Set before the first frame, so that the recording already shows this value as current.
        params.values["mode"] = c.value;
        const auto body = [&](Ui& ui) { segmented_choice(ui, params, "mode", labels, labels); };
        const PaintRecording rec = h.record(body);
        const auto shown = cards(rec);
        ASSERT_EQ(shown.size(), c.labels);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const bool on = i == c.current;
            EXPECT_EQ(shown[i]->fill, on ? scale_opacity(pal.accent, 0.22f) : pal.well) << i;
            EXPECT_EQ(shown[i]->stroke, on ? (Stroke{1.5f, pal.accent}) : (Stroke{1.0f, pal.line})) << i;
        }
        // Drops what drawing has logged, so that only the clicks below are judged.
        params.calls.clear();
        h.click(shown[c.current]->rect.center());
        h.frames_until_idle(body);
        EXPECT_TRUE(params.changes().empty());  // the current card writes nothing
        // The log is not cleared between the clicks, so the two entries expected below also show
        // that the first click added none. The positions from the earlier recording still hold,
        // since selecting a card does not move it.
        const std::size_t other = c.current == 0 ? 1 : 0;
        h.click(shown[other]->rect.center());
        h.frames_until_idle(body);
        const auto changes = params.changes();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].op, "edit_widget");
        // The value written is the whole index of the card, even where the stored one was a
        // fraction. The closing edit_done makes the click a complete edit.
        EXPECT_EQ(changes[0].value, static_cast<float>(other));
        EXPECT_EQ(changes[1].op, "edit_done");
    }
}

TEST(SegmentedChoice, TitlesAndDescriptionsAreLaidOutInTheCard) {
    Harness h = themed_harness(true, {400, 300});
    const std::string long_text =
        "A description far too long for two lines of a card only one hundred and twenty points wide, so it is cut";
    // Two labels at width 400 give cards of (400 - 6) / 2 = 197, which leaves 173 for a line
    // between the margins of 12.
    const std::vector<std::string> labels{"Clean", "Bus"};
    FakeParamAccess params({choice_spec("mode", labels)});
    const PaintRecording rec =
        h.record([&](Ui& ui) { segmented_choice(ui, params, "mode", labels, {long_text, "Short"}); });
    std::vector<const Shape*> in_first;
    const Rect first = cards(rec).at(0)->rect;
    for (const Shape& s : rec) {
        // A text belongs to the card its top left corner lies in. The order of painting is kept,
        // so the title comes first and the description lines follow.
        if (s.kind == Shape::Kind::Text && first.contains(s.rect.min)) {
            in_first.push_back(&s);
        }
    }
    ASSERT_EQ(in_first.size(), 3u);  // the title and two lines
    EXPECT_EQ(in_first[0]->text, "Clean");
    EXPECT_EQ(in_first[0]->font, (FontId{semibold_family, 13.5f}));
    EXPECT_EQ(in_first[0]->rect.min, (Vec2{first.min.x + 12, first.min.y + 7}));
    EXPECT_EQ(in_first[0]->fill, dark_palette().text);
    EXPECT_EQ(in_first[1]->rect.min, (Vec2{first.min.x + 12, first.min.y + 26}));
    EXPECT_EQ(in_first[1]->fill, dark_palette().text_weak);
    const std::string& last = in_first[2]->text;
    // The ellipsis takes three bytes in UTF-8, so the last three bytes of the cut line are
    // compared.
    EXPECT_EQ(last.substr(last.size() - 3), "\xE2\x80\xA6");
    for (const Shape* s : {in_first[1], in_first[2]}) {
        EXPECT_LE(s->rect.width(), first.width() - 24.0f);
    }
}

// A cell centred by last frame's height is asked for any fraction of a point
// down; its body must start on a whole point and measure the same, or the
// cell steps a point up and down each frame and drops a drag on its knobs.
TEST(InCell, TheBodyStartsWholePointsDownAndMeasuresTheSameAtAnyFraction) {
    Harness h = themed_harness(true, {400, 300});
    const Rect cell = Rect::from_min_size({20, 30}, {200, 160});
    // Gives back where the body's cursor really started and the height in_cell measured for it.
    const auto draw = [&](float down) {
        std::pair<float, float> top_and_height{};
        h.frame([&](Ui&) {
            top_and_height.second = in_cell("cell", cell, down, [&] {
                top_and_height.first = ImGui::GetCursorScreenPos().y;
                ImGui::TextUnformatted("Feedback");
                ImGui::TextUnformatted("Time");
            });
        });
        return top_and_height;
    };
    const auto [top, height] = draw(0.0f);
    // Without this, heights that were all zero would pass as equal below.
    ASSERT_GT(height, 0.0f);
    for (const float down : {0.25f, 0.5f, 0.75f, 3.4f, 10.999f, 12.0f}) {
        SCOPED_TRACE(down);
        const auto [shifted_top, shifted_height] = draw(down);
        EXPECT_EQ(shifted_top, std::floor(shifted_top)) << "on a whole point";
        // The offset is cut down, not rounded: 0.75 moves the body by 0 and 10.999 by 10.
        EXPECT_EQ(shifted_top - top, std::floor(down));
        EXPECT_EQ(shifted_height, height);
    }
}

TEST(EditorFrame, FixedFillAroundTheBodyInBothThemes) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        Harness h = themed_harness(dark, {600, 400});
        Rect body_rect;
        float inner_width = 0;
        Vec2 after;
        const PaintRecording rec = h.record([&](Ui& ui) {
            editor_frame(ui, [&] {
                inner_width = ui.available_width();
                body_rect = ui.allocate({100, 50}, Sense::Hover).rect;
            });
            after = ImGui::GetCursorScreenPos();
        });
        // The body only allocates space and paints nothing, so the fill is the single shape.
        ASSERT_EQ(rec.size(), 1u);
        const Shape& fill = rec.front();
        EXPECT_EQ(fill.fill, editor_frame_fill);
        EXPECT_EQ(fill.rounding, 10.0f);
        EXPECT_EQ(fill.rect.min, (Vec2{0, 0}));
        EXPECT_EQ(body_rect.min, (Vec2{12, 12}));
        // The fill hugs the body rather than the column: 100 + 2 * 12 = 124 and 50 + 2 * 12 = 74,
        // although the body was offered 576.
        EXPECT_EQ(fill.rect.max, (Vec2{124, 74}));
        EXPECT_EQ(inner_width, 600.0f - 24.0f);
        // The frame must move the cursor below its lower margin, or the next widget would overlap
        // it.
        EXPECT_GE(after.y, 74.0f);
    }
}

} // namespace
} // namespace orvella::editors
