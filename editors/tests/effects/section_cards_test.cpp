/*
 * Checks how a row of cards sizes itself over successive passes, comparing the rectangles it gets
 * back with widths worked out by hand. A pass remembers the cards' own sizes, and the next one
 * uses them to share out spare width and even up the heights. The tests therefore call draw_row
 * repeatedly on one Harness, which carries that memory between calls. card_target is also tested
 * directly on a memory filled in by hand. The last two tests draw real processor rows and
 * clickable toggles, whose positions can be relied on only once the row has settled.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_cards.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::themed_harness;

struct TestCard {
    std::string title;
    float width;  // outer, at its own size
    float height = 40.0f;  // of the content
};

// One pass of a row of cards whose bodies are plain boxes of the cards'
// own sizes less the margins; returns the cards' outer rectangles.
std::vector<Rect> draw_row(Harness& h, const std::vector<TestCard>& cards, CardFlow flow = CardFlow::row) {
    // The layout is rebuilt on each call under the same id, so what a second call knows of the
    // first lives in h. A fresh Harness starts over with a first pass.
    std::vector<Rect> out;
    h.frame([&](Ui& ui) {
        CardLayout row(ui, ui.make_id("row"), flow, 8.0f);
        for (const TestCard& c : cards) {
            out.push_back(section_card(row, c.title, knob_card_min_height, [&](const CardBody&) {
                // The margins come off the width because section_card adds them back: a card of
                // 200 measures 200 outside. The height is that of the content alone, so the tests
                // add card_margins.y to it.
                ImGui::Dummy({c.width - card_margins.x, c.height});
            }));
        }
    });
    return out;
}

TEST(CardRow, FirstPassNaturalThenEqualHeightsAndAFlushRow) {
    Harness h({800, 400});
    const std::vector<TestCard> cards{{"Dynamics", 200}, {"Time", 250}, {"Output", 150}};
    const std::vector<Rect> first = draw_row(h, cards);
    ASSERT_EQ(first.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(first[i].width(), cards[i].width);
        // The content is only 40 high, so the minimum applies, and the minimum does not include
        // the margins.
        EXPECT_FLOAT_EQ(first[i].height(), knob_card_min_height + card_margins.y);
    }
    const std::vector<Rect> second = draw_row(h, cards);
    // The own widths 200 + 250 + 150 and two gaps of 8 take 616 of the 800. The 184 left over is
    // split evenly, 61.33 to each card whatever its own width.
    const float expected[] = {261.33f, 311.33f, 211.33f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(second[i].width(), expected[i], 0.01f);
        EXPECT_FLOAT_EQ(second[i].height(), second[0].height());
    }
    EXPECT_NEAR(second[1].min.x - second[0].max.x, 8.0f, 1e-3f);
    EXPECT_NEAR(second[2].max.x, 800.0f, 0.01f);
    // The row stays settled, and narrows again with the space.
    const std::vector<Rect> third = draw_row(h, cards);
    EXPECT_NEAR(third[2].max.x, 800.0f, 0.01f);
}

TEST(CardRow, TallestCardSetsTheHeightOfTheRow) {
    Harness h({800, 400});
    const std::vector<TestCard> cards{{"A", 120, 40}, {"B", 120, 170}};
    // This pass only measures. The short card can learn of the 170 high one no earlier than the
    // next pass.
    draw_row(h, cards);
    for (const Rect& c : draw_row(h, cards)) {
        EXPECT_FLOAT_EQ(c.height(), 170.0f + card_margins.y);
    }
}

TEST(CardRow, CardsWiderThanTheRowKeepTheirWidths) {
    Harness h({800, 400});
    const std::vector<TestCard> cards{{"A", 500}, {"B", 400}};
    draw_row(h, cards);
    // 500 + 400 + 8 is 908, more than the 800 there is. The shortfall must not be taken from the
    // cards, so the row runs past the edge instead.
    const std::vector<Rect> second = draw_row(h, cards);
    EXPECT_FLOAT_EQ(second[0].width(), 500.0f);
    EXPECT_FLOAT_EQ(second[1].width(), 400.0f);
}

TEST(CardRow, ARenamedCardAndTheCardsAfterItShowTheirOwnSizeForOnePass) {
    Harness h({800, 400});
    const std::vector<TestCard> before{{"A", 200}, {"B", 250}, {"C", 150}};
    const std::vector<TestCard> renamed{{"A", 200}, {"X", 250}, {"C", 150}};
    draw_row(h, before);
    draw_row(h, before);
    // A stands before the changed title and keeps its share, 200 + 61.33. From X onward the
    // remembered row no longer matches, so those cards fall back to their own widths until the
    // next pass.
    const std::vector<Rect> changed = draw_row(h, renamed);
    EXPECT_NEAR(changed[0].width(), 261.33f, 0.01f);
    EXPECT_FLOAT_EQ(changed[1].width(), 250.0f);
    EXPECT_FLOAT_EQ(changed[2].width(), 150.0f);
    const std::vector<Rect> settled = draw_row(h, renamed);
    EXPECT_NEAR(settled[1].width(), 311.33f, 0.01f);
    EXPECT_NEAR(settled[2].max.x, 800.0f, 0.01f);
    // A card added at the end counts as changed too.
    const std::vector<Rect> grown = draw_row(h, {{"A", 200}, {"X", 250}, {"C", 150}, {"D", 100}});
    EXPECT_FLOAT_EQ(grown[3].width(), 100.0f);
}

TEST(CardRow, ATopDownParentGivesFullWidthCardsThatKeepTheirOwnHeight) {
    Harness h({600, 800});
    const std::vector<TestCard> cards{{"A", 120, 40}, {"B", 120, 170}};
    std::vector<Rect> shown;
    // The width is checked on both passes because a column needs nothing from an earlier one: the
    // first must already give 600.
    for (int pass = 0; pass < 2; ++pass) {
        shown = draw_row(h, cards, CardFlow::column);
        for (const Rect& c : shown) {
            EXPECT_FLOAT_EQ(c.width(), 600.0f);
        }
    }
    // In a row this card would be stretched to match the 170 high one; in a column it stays at the
    // minimum.
    EXPECT_FLOAT_EQ(shown[0].height(), knob_card_min_height + card_margins.y);
    EXPECT_FLOAT_EQ(shown[1].height(), 170.0f + card_margins.y);
    EXPECT_GT(shown[1].min.y, shown[0].max.y);
}

TEST(CardTarget, SharesWhatIsLeftFromThePreviousPass) {
    // Filled in by hand as if a pass at width 800 had just ended.
    CardRowMemory m;
    m.available_width = 800;
    m.previous_sizes = {{200, 134}, {250, 150}, {150, 134}};
    // (800 - 600 - 2 * 8) / 3 = 61.333 on top of the own 250. The height is the largest one
    // remembered.
    EXPECT_NEAR(card_target(m, 1, CardFlow::row, 800, 8).x, 311.333f, 1e-3f);
    EXPECT_FLOAT_EQ(card_target(m, 1, CardFlow::row, 800, 8).y, 150);
    // Index 3 lies past the three remembered sizes; a zero target leaves a card at its own size.
    EXPECT_EQ(card_target(m, 3, CardFlow::row, 800, 8), Vec2(0, 0));
    // The flag withholds the row target even where a size is remembered. A column ignores it,
    // since its width comes straight from the space passed in.
    m.changed = true;
    EXPECT_EQ(card_target(m, 0, CardFlow::row, 800, 8), Vec2(0, 0));
    EXPECT_EQ(card_target(m, 1, CardFlow::column, 640, 8), Vec2(640, 150));
    EXPECT_EQ(card_target(CardRowMemory{}, 0, CardFlow::column, 640, 8), Vec2(640, 0));
}

TEST(CardFrame, WellInTheDarkSurfaceWithABorderInTheLight) {
    struct Case {
        bool dark;
        Rgba fill;
        Stroke stroke;
    };
    for (const Case& c : {Case{true, Rgba::rgb(20, 22, 26), {}},
                          Case{false, Rgba::rgb(250, 251, 252), {1.0f, Rgba::rgb(173, 177, 182)}}}) {
        SCOPED_TRACE(c.dark);
        Harness h = themed_harness(c.dark);
        Rect card;
        const PaintRecording rec = h.record([&](Ui& ui) {
            CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
            card = section_card(row, "A", knob_card_min_height, [](const CardBody&) {});
        });
        // Fill and border are one rectangle, and the title passed in adds no text shape.
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].rect, card);
        EXPECT_EQ(rec[0].rounding, 8.0f);
        EXPECT_EQ(rec[0].fill, c.fill);
        EXPECT_EQ(rec[0].stroke, c.stroke);
    }
}

std::vector<const Shape*> card_frames(const PaintRecording& rec) {
    // The pointers refer into rec, which must outlive the result.
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // Rounding and height together tell the card frames from the smaller rectangles of the
        // controls inside them.
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() >= 100.0f) {
            out.push_back(&s);
        }
    }
    return out;
}

bool has_text(const PaintRecording& rec, std::string_view text) {
    return std::any_of(rec.begin(), rec.end(),
                       [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; });
}

TEST(CardRow, AListenCardJoinsTheKnobSectionsOfItsRow) {
    struct Case {
        const char* processor;
        std::vector<const char*> titles;
    };
    for (const Case& c : {Case{"limiter", {"Time", "Stereo", "Listen", "Auto release", "True peak"}},
                          Case{"maximizer", {"Release", "Listen", "Unity gain"}}}) {
        SCOPED_TRACE(c.processor);
        Harness h({900, 500});
        ProcessorFake params(*dsp::find_descriptor(c.processor));
        ListenView listen;
        const auto pass = [&] {
            return h.record([&](Ui& ui) {
                if (std::string_view(c.processor) == "limiter") {
                    limiter_card_row(ui, params, listen);
                } else {
                    maximizer_card_row(ui, params, listen);
                }
            });
        };
        // Lets the cards measure themselves. Equal heights and a flush right edge can be expected
        // only of the pass after it.
        pass();
        const PaintRecording rec = pass();
        const std::vector<const Shape*> cards = card_frames(rec);
        ASSERT_EQ(cards.size(), std::string_view(c.processor) == "limiter" ? 3u : 2u);
        for (const Shape* card : cards) {
            EXPECT_FLOAT_EQ(card->rect.height(), cards.back()->rect.height());
            EXPECT_GE(card->rect.height(), listen_card_min_height + card_margins.y);
        }
        EXPECT_NEAR(cards.back()->rect.max.x, 900.0f, 0.01f);
        for (const char* title : c.titles) {
            EXPECT_TRUE(has_text(rec, title)) << title;
        }
    }
}

// Cards of fractional widths put the later cards at fractional positions,
// where the toolkit starts a body's second line on a whole pixel. The row
// must still settle, or a widget placed by its rectangle moves by a pixel
// between frames and loses a click whose press and release fall apart.
TEST(CardRow, ARowOfFractionalCardsSettlesAndKeepsAClickAcrossFrames) {
    Harness h({800, 400});
    bool on = false;
    int clicks = 0;
    std::vector<Rect> toggles;
    const auto body = [&](Ui& ui) {
        // Cleared on each pass, so that after several frames the list holds only the rectangles of
        // the last one.
        toggles.clear();
        CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
        for (const char* label : {"Switch", "Another switch", "A third"}) {
            section_card(row, label, knob_card_min_height, [&](const CardBody&) {
                // The widest item on the second line, so that the card's
                // own width comes from there.
                ImGui::Dummy({3.37f, 10.0f});
                ImGui::PushID(label);
                const Response r = led_toggle(ui, on, label);
                ImGui::PopID();
                toggles.push_back(r.rect);
                if (r.changed) {
                    on = !on;
                    ++clicks;
                }
            });
        }
    };
    for (int i = 0; i < 3; ++i) {
        h.frame(body);
    }
    const std::vector<Rect> settled = toggles;
    ASSERT_EQ(settled.size(), 3u);
    // Several frames are compared exactly, because a row flipping between two layouts would agree
    // with itself every other frame.
    for (int i = 0; i < 6; ++i) {
        h.frame(body);
        EXPECT_EQ(toggles, settled) << "frame " << i;
    }
    for (const Rect& r : settled) {
        // Press and release fall into different frames, so the toggle must stay put for both to
        // count as one click.
        h.press(r.center()).next_frame().release(r.center());
        h.frames_until_idle(body);
    }
    // The toggles share one flag, which goes on, off, on. It would also end up true after a single
    // click, hence the count.
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(on);
}

} // namespace
} // namespace orvella::editors
