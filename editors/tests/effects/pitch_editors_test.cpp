// The pitch shifter's and the doubler's editors, reached through the
// dispatcher with the registry's descriptors: the interval keyboard's marks
// and clicks, the voice cards' words and steps, the doubler's field of
// doubles with its drags and drift, and the dark look of both under a light
// window.

#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/visuals.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_kit.hpp"
#include "effects/pitch/pitch_editor.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::text_shape;
using testing::themed_harness;

constexpr Rgba white_key = Rgba::rgb(222, 222, 216);
constexpr Rgba black_key = Rgba::rgb(30, 32, 38);
constexpr Rgba well = Rgba::rgb(10, 12, 17);

// One effect's editor with what lasts between its frames: the fake parameters, the harness that
// feeds it input, and the state handed to it again on the next frame. Tests set `params.values`
// first, then draw or click, then read the recorded calls.
struct Editor {
    explicit Editor(std::string_view id, Vec2 display = {1000, 800})
        : params(testing::registry_access(id)), h(themed_harness(true, display)) {
        params.clamp_writes = true;
    }
    ProcessorFake params;
    Harness h;
    EditorState state;

    // The lambda captures `this`, so a body must not outlive its Editor or be used after the
    // Editor has moved.
    Harness::Body body() {
        return [this](Ui& ui) { effect_editor(ui, params, {}, state); };
    }
    // The editor reports to its parameters while it is drawn, even when nothing changes, so
    // drawing adds entries to `params.calls`. Tests that examine the writes of a click clear that
    // list after their last draw.
    PaintRecording draw() { return h.record(body()); }
    void run() { h.frames_until_idle(body()); }
    /** The editor's well of `height` (the keyboard, the doubler's field). */
    Rect well_of(float height) {
        // Draws a frame to find the well, told apart by its height: 112 for the keyboard, 220 for
        // the doubler's field. The temporary recording lives until the loop ends, and the
        // rectangle is returned as a copy.
        for (const Shape& s : draw()) {
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == well && s.rect.height() == height) {
                return s.rect;
            }
        }
        ADD_FAILURE() << "no well " << height << " high";
        return {};
    }
};

// ---- interval keyboard ----------------------------------------------------

Rect key_area(Rect keyboard) {
    // The octave labels take the top 26 px and a 10 px margin the other sides, which leaves 112 -
    // 26 - 10 = 76 px for the height of the keys.
    return {{keyboard.min.x + 10, keyboard.min.y + 26}, {keyboard.max.x - 10, keyboard.max.y - 10}};
}

// Returns a reference into `keys`, so pass a vector that outlives the result, not a temporary.
// After a miss the first key stands in, which needs a vector that isn't empty.
const IntervalKey& key_of(const std::vector<IntervalKey>& keys, std::int32_t semis) {
    for (const IntervalKey& k : keys) {
        if (k.semis == semis) {
            return k;
        }
    }
    ADD_FAILURE() << "no key " << semis;
    return keys.front();
}

// A point on a white key below the black keys.
Vec2 low_on(const IntervalKey& k) { return {k.rect.center().x, k.rect.max.y - 4}; }

// A mark on a white key has 0.85 opacity, one on a black key the full colour. Values are rounded
// to a key first: 12.5 marks 13 and -0.5 marks -1. In the last case voice A's NaN lands on 0, and
// voice B at 30 is past the top key 24 and marks nothing.
TEST(IntervalKeyboard, TwentyNineWhiteKeysAndTheMarksOfTheVoices) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float a, b, b_level;
        std::map<std::int32_t, Rgba> marked;  // every key painted other than its own colour
    };
    const Rgba a85 = at_opacity(pitch_voice_a, 0.85f);
    const Rgba b85 = at_opacity(pitch_voice_b, 0.85f);
    const std::vector<Case> cases{
        {"defaults: voice B at level 0 is unmarked", 12, -12, 0, {{12, a85}}},
        {"voice B heard", 12, -12, 40, {{12, a85}, {-12, b85}}},
        {"both on one key show voice A", 7, 7, 100, {{7, a85}}},
        {"black keys take the full colour", 1, -23, 100, {{1, pitch_voice_a}, {-23, pitch_voice_b}}},
        {"rounded half away from zero", 12.5f, -0.5f, 100, {{13, pitch_voice_a}, {-1, b85}}},
        {"not a number is no shift", nan, 30, 100, {{0, a85}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("pitch");
        e.params.values["a_semis"] = c.a;
        e.params.values["b_semis"] = c.b;
        e.params.values["b_level"] = c.b_level;
        const Rect K = e.well_of(112);
        const std::vector<IntervalKey> keys = interval_key_layout(key_area(K));
        // From -24 to 24 there are 49 semitones: 4 * 7 + 1 = 29 white keys and 4 * 5 = 20 black
        // ones. The white keys come first in the vector, so index 28 is the last white key and
        // index 29 the first black one.
        ASSERT_EQ(keys.size(), 49u);
        ASSERT_EQ(keys[0].semis, -24);
        ASSERT_EQ(keys[28].semis, 24);
        EXPECT_FALSE(keys[28].black);
        EXPECT_TRUE(keys[29].black);
        // The key fills in painting order: the 29 white keys, then the black.
        std::vector<const Shape*> fills;
        const auto shapes = e.draw();
        for (const Shape& s : shapes) {
            // Keys are recognised by their 2 px rounding. Rectangles without a fill are dropped,
            // since they would shift the comparison by index below.
            if (s.kind == Shape::Kind::Rect && s.rounding == 2.0f && s.fill.a != 0) {
                fills.push_back(&s);
            }
        }
        ASSERT_EQ(fills.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i].semis);
            EXPECT_EQ(fills[i]->rect, keys[i].rect);
            const auto m = c.marked.find(keys[i].semis);
            EXPECT_EQ(fills[i]->fill, m != c.marked.end() ? m->second : keys[i].black ? black_key : white_key);
        }
        // White keys span the whole area in 1 px gaps; black keys 60 % of it.
        const float w = key_area(K).width() / 29;
        EXPECT_NEAR(keys[1].rect.min.x - keys[0].rect.max.x, 1.0f, 1e-3f);
        EXPECT_NEAR(keys[0].rect.width(), w - 1, 1e-3f);
        // The lowest black key starts 0.68 of a white key's slot into the area, plus half a pixel.
        // Its height is 0.6 * 76 = 45.6 px.
        EXPECT_NEAR(key_of(keys, -23).rect.min.x, K.min.x + 10 + 0.68f * w + 0.5f, 1e-3f);
        EXPECT_NEAR(key_of(keys, -23).rect.height(), 0.6f * 76, 1e-3f);
    }
}

// The clicks go to white key -5, low enough to miss the black keys. With voice B at level 0, a
// right-click writes the interval first and then the level 100; at level 40 the level is left
// alone. A single edit_done closes the edit.
TEST(IntervalKeyboard, ClicksChooseVoiceAAndRightClicksVoiceBRaisingASilentOne) {
    struct Case {
        const char* name;
        PointerButton button;
        float b_level;
        std::vector<std::pair<std::string, float>> writes;  // then edit_done
    };
    const std::vector<Case> cases{
        {"click", PointerButton::Primary, 0, {{"a_semis", -5}}},
        {"right-click on a silent voice B", PointerButton::Secondary, 0, {{"b_semis", -5}, {"b_level", 100}}},
        {"right-click on a heard voice B", PointerButton::Secondary, 40, {{"b_semis", -5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("pitch");
        e.params.values["b_level"] = c.b_level;
        const std::vector<IntervalKey> keys = interval_key_layout(key_area(e.well_of(112)));
        // `well_of` has already drawn a frame, and its reports must not mix with those of the
        // click.
        e.params.calls.clear();
        e.h.click(low_on(key_of(keys, -5)), c.button);
        e.run();
        const auto changes = e.params.changes();
        ASSERT_EQ(changes.size(), c.writes.size() + 1);
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            EXPECT_EQ(changes[i].op, "edit_widget");
            EXPECT_EQ(changes[i].param, c.writes[i].first);
            EXPECT_EQ(changes[i].value, c.writes[i].second);
        }
        EXPECT_EQ(changes.back().op, "edit_done");
    }
}

TEST(IntervalKeyboard, TheGapBetweenWhiteKeysAndTheLabelsTakeNoClick) {
    Editor e("pitch");
    const Rect K = e.well_of(112);
    const std::vector<IntervalKey> keys = interval_key_layout(key_area(K));
    const IntervalKey& g = key_of(keys, -5);
    e.params.calls.clear();
    // Half a pixel past the key's right edge is the middle of the 1 px gap, and 4 px above its
    // bottom is below the black keys, so no key lies under the pointer. The third click lands in
    // the label strip, 13 px down in the 26 px above the keys.
    e.h.click({g.rect.max.x + 0.5f, g.rect.max.y - 4}, PointerButton::Primary);
    e.h.click({g.rect.max.x + 0.5f, g.rect.max.y - 4}, PointerButton::Secondary);
    e.h.click({K.min.x + 40, K.min.y + 13}, PointerButton::Primary);
    e.run();
    EXPECT_TRUE(e.params.changes().empty());
    // The black key over a white key's corner takes the click.
    const IntervalKey& b = key_of(keys, -4);
    // This is the black key's bottom left corner. Writing -4 and not -5 shows that black keys win
    // over the white ones beneath them and that a key's edge belongs to it.
    e.h.click({b.rect.min.x, b.rect.max.y}, PointerButton::Primary);
    e.run();
    ASSERT_FALSE(e.params.changes().empty());
    EXPECT_EQ(e.params.changes().front().value, -4.0f);
}

TEST(IntervalKeyboard, OnlyOriginalOfTheOctaveLabelsIsTranslated) {
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    Editor e("pitch");
    const PaintRecording rec = e.draw();
    // The language is set outside the editor and would stay in force. It goes back to English
    // before the recording is checked, so a failing ASSERT can't leave later tests in French.
    set_language(InterfaceLanguage::English);
    for (const char* text : {"-2 oct", "-1 oct", "+1 oct", "+2 oct"}) {
        EXPECT_NE(text_shape(rec, text), nullptr) << text;
    }
    EXPECT_EQ(text_shape(rec, "Original"), nullptr);
    const Shape* original = text_shape(rec, "Origine");
    ASSERT_NE(original, nullptr);
    const Rect K = e.well_of(112);
    const std::vector<IntervalKey> keys = interval_key_layout(key_area(K));
    const IntervalKey& zero = key_of(keys, 0);
    EXPECT_NEAR(original->rect.center().x, zero.rect.center().x, 0.5f);
    EXPECT_NEAR(original->rect.center().y, K.min.y + 13, 1.0f);
}

// ---- interval cards -------------------------------------------------------

TEST(IntervalCards, IntervalsInWordsThroughTheTemplates) {
    // Beyond an octave the words name the remainder and the whole octaves: 19 is 12 + 7, a fifth
    // and one octave, and -23 is 12 + 11 downwards, a major seventh and one octave. Exact
    // multiples of 12 have wording of their own, without a remainder.
    const std::pair<std::int32_t, const char*> english[] = {
        {0, "unison"}, {7, "fifth up"}, {-1, "minor second down"}, {12, "octave up"},
        {-12, "octave down"}, {19, "fifth + 1 octave(s) up"}, {-24, "2 octaves down"},
        {-23, "major seventh + 1 octave(s) down"},
    };
    for (const auto& [semis, words] : english) {
        EXPECT_EQ(interval_words(semis), words) << semis;
    }
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const std::string nineteen = interval_words(19);
    const std::string down = interval_words(-24);
    set_language(InterfaceLanguage::English);
    EXPECT_EQ(nineteen, "quinte + 1 octave(s) au-dessus");
    EXPECT_EQ(down, "2 octaves en dessous");
}

// The arrows aren't looked up but derived from the value box, 20 px out from its sides. A step
// button is 28 px wide, so it reaches from 6 to 34 px beyond the box.
struct Card {
    Rect box;  // the value box
    Vec2 down;  // the centre of "◀"
    Vec2 up;  // the centre of "▶"
};

// Value boxes are recognised by their rounding and exact size. The cards come out in painting
// order, voice A first, and tests use that order as an index.
std::vector<Card> cards_of(const PaintRecording& rec) {
    std::vector<Card> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.rect.width() == 78 && s.rect.height() == 34) {
            const float cy = s.rect.center().y;
            out.push_back({s.rect, {s.rect.min.x - 20, cy}, {s.rect.max.x + 20, cy}});
        }
    }
    return out;
}

// The value is rounded before both texts are made, so 2.5 reads "minor third up" and "+3 st". Zero
// is a unison and still carries a plus sign.
TEST(IntervalCards, EachVoiceShowsItsIntervalAndValue) {
    struct Case {
        float a, b;
        const char* words_a;
        const char* value_a;
        const char* words_b;
        const char* value_b;
    };
    const Case cases[] = {
        {12, -12, "octave up", "+12 st", "octave down", "-12 st"},
        {19, -24, "fifth + 1 octave(s) up", "+19 st", "2 octaves down", "-24 st"},
        {0, 2.5f, "unison", "+0 st", "minor third up", "+3 st"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words_a);
        Editor e("pitch");
        e.params.values["a_semis"] = c.a;
        e.params.values["b_semis"] = c.b;
        const PaintRecording rec = e.draw();
        const std::vector<Card> cards = cards_of(rec);
        ASSERT_EQ(cards.size(), 2u);
        EXPECT_LT(cards[0].box.max.x, cards[1].box.min.x);
        const std::pair<const char*, const char*> shown[] = {{c.words_a, c.value_a}, {c.words_b, c.value_b}};
        for (std::size_t i = 0; i < 2; ++i) {
            const Shape* words = text_shape(rec, shown[i].first);
            const Shape* value = text_shape(rec, shown[i].second);
            ASSERT_NE(words, nullptr) << shown[i].first;
            ASSERT_NE(value, nullptr) << shown[i].second;
            EXPECT_NEAR(value->rect.center().x, cards[i].box.center().x, 0.5f);
            EXPECT_EQ(value->fill, Rgba::rgb(235, 235, 235));
            EXPECT_EQ(words->fill, Rgba::rgb(190, 190, 190));
            EXPECT_LT(words->rect.max.x, cards[i].box.min.x);
        }
        EXPECT_EQ(text_shape(rec, "Voice A")->fill, pitch_voice_a);
        EXPECT_EQ(text_shape(rec, "Voice B")->fill, pitch_voice_b);
    }
}

TEST(IntervalCards, StepsWriteTheNeighbourWithinTheRangeAndCarryTheMenu) {
    struct Case {
        float a;
        bool up;
        float written;
    };
    // A step starts from the rounded value: 6.5 counts as 7, so one step up writes 8. At 24 and
    // -24 a step outwards still makes a complete edit, with the value held at the limit.
    const Case cases[] = {{24, true, 24}, {-24, false, -24}, {7, true, 8}, {7, false, 6}, {6.5f, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        SCOPED_TRACE(c.up);
        Editor e("pitch");
        e.params.values["a_semis"] = c.a;
        const std::vector<Card> cards = cards_of(e.draw());
        ASSERT_EQ(cards.size(), 2u);
        // Every frame, both buttons of each card report to their parameter.
        std::vector<std::string> reported;
        ImGuiID first = 0;
        for (const auto& call : e.params.writes()) {
            if (!call.param.ends_with("_semis")) {
                continue;
            }
            EXPECT_FALSE(call.changed);
            reported.push_back(call.param);
            first = first == 0 ? call.response.id : first;
        }
        // Two buttons per card, in drawing order, from the one frame drawn above. The keyboard
        // writes to the same parameters but adds no report while it isn't clicked.
        EXPECT_EQ(reported, (std::vector<std::string>{"a_semis", "a_semis", "b_semis", "b_semis"}));
        e.params.calls.clear();
        e.h.click(c.up ? cards[0].up : cards[0].down);
        e.run();
        const auto changes = e.params.changes();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].op, "edit_widget");
        EXPECT_EQ(changes[0].param, "a_semis");
        EXPECT_EQ(changes[0].value, c.written);
        // The width of a step button, which shows that the change came from the card and not from
        // a key.
        EXPECT_EQ(changes[0].response.rect.width(), 28.0f);
        EXPECT_EQ(changes[1].op, "edit_done");
    }
}

// ---- doubler field ---------------------------------------------------------

struct Double {
    Vec2 at;
    float radius;
    Rgba fill;
};

// The doubler's geometry in screen pixels: the well R, its centre line cx, the base line y0 where
// the delay is zero, and hs, the distance from the centre at which width 100 puts the outer dots.
// Delay lifts a dot above y0 by 1.3 px per ms.
struct Field {
    Rect R;
    float cx;
    float y0;
    float hs;
};

// The half span leaves 70 px free on either side, so it is zero or negative when the well is 140
// px wide or narrower.
Field field_of(Rect R) { return {R, (R.min.x + R.max.x) / 2, R.min.y + 124, R.width() / 2 - 70}; }

// The doubles' dots: the translucent discs in the field other than the glows.
std::vector<Double> doubles_of(const PaintRecording& rec) {
    std::optional<Rect> field;
    for (const Shape& s : rec) {
        if (!field && s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == well && s.rect.height() == 220) {
            field = s.rect;
        }
    }
    std::vector<Double> out;
    for (const Shape& s : rec) {
        // In these tests a dot's alpha lies between 102 at mix 0 and 230 at mix 100, which sets it
        // apart from solid discs. The glow is translucent as well and is left out by its exact
        // colour.
        if (field && field->contains(s.rect.center()) && s.kind == Shape::Kind::Circle && s.fill.a != 0 &&
            s.fill.a != 255 && s.fill != Rgba{11, 24, 28, 31}) {
            out.push_back({s.rect.center(), s.rounding, s.fill});
        }
    }
    return out;
}

// Without drift the dots stand still, so their places can be compared to a thousandth of a pixel.
struct Doubler : Editor {
    explicit Doubler(Vec2 display = {1000, 800}) : Editor("doubler", display) { params.values["drift"] = 0; }
    Field field() { return field_of(well_of(220)); }
};

TEST(DoublerField, DefaultsPlaceTwoDoublesByWidthAndDelay) {
    Doubler d;
    const Field f = d.field();
    const PaintRecording rec = d.draw();
    const std::vector<Double> dots = doubles_of(rec);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[0].at.x, f.cx - 0.8f * f.hs, 1e-3f);
    // 10 ms at 1.3 px per ms is 13 px. The second double gets 0.72 of the delay: 7.2 ms, which is
    // 9.36 px and is labelled 7 ms.
    EXPECT_NEAR(dots[0].at.y, f.y0 - 13.0f, 1e-3f);
    EXPECT_NEAR(dots[1].at.x, f.cx + 0.8f * f.hs, 1e-3f);
    EXPECT_NEAR(dots[1].at.y, f.y0 - 9.36f, 1e-3f);
    const Shape* one = text_shape(rec, "+8 ct \xC2\xB7 10 ms");
    const Shape* two = text_shape(rec, "-8 ct \xC2\xB7 7 ms");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NEAR(one->rect.center().x, dots[0].at.x, 0.5f);
    EXPECT_NEAR(one->rect.center().y, dots[0].at.y + 13 + 10, 1.0f);
    EXPECT_NE(text_shape(rec, "L"), nullptr);
    EXPECT_NE(text_shape(rec, "R"), nullptr);
    EXPECT_NE(text_shape(rec, "Dry"), nullptr);
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const PaintRecording french = d.draw();
    set_language(InterfaceLanguage::English);
    EXPECT_NE(text_shape(french, "G"), nullptr) << "the sides are words of the interface";
    EXPECT_NE(text_shape(french, "D"), nullptr);
}

// The doubles take 1, 0.72, 1.6 and 1.3 times the delay, and the second pair half the width and
// half the detune. At 60 ms the third has 96 ms: its height stops at 80 * 1.3 = 104 px, while its
// label still says 96 ms. The fourth, at 78 ms, stays under the limit with 101.4 px.
TEST(DoublerField, FourDoublesAndTheDelayHeightTopsOutAt80Ms) {
    struct Case {
        float delay;
        float width;
        std::vector<Vec2> offsets;  // from (cx, y0), in half spans and px
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases{
        {10, 100, {{-1, -13}, {1, -9.36f}, {-0.5f, -20.8f}, {0.5f, -16.9f}},
         {"+8 ct \xC2\xB7 10 ms", "-8 ct \xC2\xB7 7 ms", "+4 ct \xC2\xB7 16 ms", "-4 ct \xC2\xB7 13 ms"}},
        {60, 0, {{0, -78}, {0, -56.16f}, {0, -104}, {0, -101.4f}},
         {"+4 ct \xC2\xB7 96 ms", "-4 ct \xC2\xB7 78 ms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Doubler d;
        // The value 1 means four doubles: the parameter is a choice, not a count.
        d.params.values["voices"] = 1;
        d.params.values["delay"] = c.delay;
        d.params.values["width"] = c.width;
        const Field f = d.field();
        const PaintRecording rec = d.draw();
        const std::vector<Double> dots = doubles_of(rec);
        ASSERT_EQ(dots.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(dots[i].at.x, f.cx + c.offsets[i].x * f.hs, 1e-3f) << i;
            EXPECT_NEAR(dots[i].at.y, f.y0 + c.offsets[i].y, 1e-3f) << i;
        }
        for (const std::string& label : c.labels) {
            EXPECT_NE(text_shape(rec, label), nullptr) << label;
        }
    }
}

TEST(DoublerField, MixSetsTheSizeAndBrightnessOfTheDots) {
    // Alpha goes from 102 to 230, about 0.4 to 0.9 of 255. The colours are premultiplied, so the
    // other channels scale with it: 36 / 102 and 81 / 230 are both about 0.35.
    const std::pair<float, std::pair<float, Rgba>> cases[] = {
        {0, {8, Rgba{36, 80, 92, 102}}},
        {100, {18, Rgba{81, 180, 207, 230}}},
    };
    for (const auto& [mix, want] : cases) {
        SCOPED_TRACE(mix);
        Doubler d;
        d.params.values["mix"] = mix;
        const std::vector<Double> dots = doubles_of(d.draw());
        ASSERT_EQ(dots.size(), 2u);
        for (const Double& dot : dots) {
            EXPECT_EQ(dot.radius, want.first);
            EXPECT_EQ(dot.fill, want.second);
        }
    }
}

TEST(DoublerField, DriftWobblesTheDotsWithinSixPixels) {
    for (const float drift : {0.0f, 100.0f}) {
        SCOPED_TRACE(drift);
        Doubler d;
        d.params.values["drift"] = drift;
        d.h.time_step(0.37f);
        std::vector<Vec2> first;
        bool moved = false;
        for (int frame = 0; frame < 40; ++frame) {
            const std::vector<Double> dots = doubles_of(d.draw());
            ASSERT_EQ(dots.size(), 2u);
            const Field f = d.field();
            // The resting places come from the geometry, not from an earlier frame, so they stay
            // put while the dots move. The 6 px limit applies to each axis by itself.
            const Vec2 still[] = {{f.cx - 0.8f * f.hs, f.y0 - 13}, {f.cx + 0.8f * f.hs, f.y0 - 9.36f}};
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_LE(std::abs(dots[i].at.x - still[i].x), 6.0f + 1e-3f);
                EXPECT_LE(std::abs(dots[i].at.y - still[i].y), 6.0f + 1e-3f);
            }
            if (first.empty()) {
                first = {dots[0].at, dots[1].at};
            } else {
                // One coordinate of each dot is compared, without a tolerance: at drift 0 the dots
                // must stay exactly where the first round found them.
                moved = moved || dots[0].at.x != first[0].x || dots[1].at.y != first[1].y;
            }
        }
        EXPECT_EQ(moved, drift > 0);
    }
}

// The last width and delay handed over in a drag, and whether every write of
// it went with one dot's response and the last ended the drag.
struct DragResult {
    std::optional<float> width;
    std::optional<float> delay;
    bool one_gesture = true;
};

// Drags a dot, chosen by painting order, from its centre to `to` in screen pixels and sums up the
// writes. The dot is located in a fresh frame and the calls are cleared after it, so the result
// covers just the drag and the frames that follow.
DragResult drag_double(Doubler& d, std::size_t index, Vec2 to) {
    const std::vector<Double> dots = doubles_of(d.draw());
    EXPECT_GT(dots.size(), index);
    d.params.calls.clear();
    d.h.drag(dots[index].at, to, 6);
    d.run();
    DragResult out;
    ImGuiID id = 0;
    bool stopped = false;
    for (const auto& call : d.params.writes()) {
        if (call.param != "width" && call.param != "delay") {
            continue;
        }
        // Reports without a change must not overwrite the last value. The first change fixes the
        // id that later changes have to share.
        if (call.changed) {
            (call.param == "width" ? out.width : out.delay) = call.value;
            id = id == 0 ? call.response.id : id;
            out.one_gesture = out.one_gesture && call.response.id == id && call.response.dragged;
            // One response serves two parameters: the width is written with `edit_widget`, the
            // delay with `set`.
            EXPECT_EQ(call.op, call.param == "width" ? "edit_widget" : "set");
        }
        stopped = stopped || (call.response.id == id && call.response.drag_stopped);
    }
    out.one_gesture = out.one_gesture && stopped;
    for (const auto& call : d.params.changes()) {
        EXPECT_NE(call.op, "edit_done");
    }
    return out;
}

TEST(DoublerField, DraggingADotWritesWidthAndDelayAsOneGesture) {
    struct Case {
        const char* name;
        std::size_t index;
        Vec2 to;  // from (cx, y0), in half spans and px
        float width;
        float delay;
    };
    // Dragging inverts the placement, divides out the dot's own factors and holds the result in
    // range. Double 3 has half the width and 1.6 times the delay: one half span out asks for 200,
    // held at 100, and 20.8 / 1.3 / 1.6 is 10 ms. Double 2 at 150 px up asks for 150 / 1.3 / 0.72,
    // about 160 ms, held at 60. Crossing the centre gives width 0, and going below the base line
    // gives delay 0.
    const std::vector<Case> cases{
        {"double 3 to the left edge of the span", 2, {-1, -20.8f}, 100, 10},
        {"a left dot right of the centre", 0, {0.3f, -13}, 0, 10},
        {"far up", 1, {0.8f, -150}, 80, 60},
        {"down below the base line", 0, {-0.4f, 30}, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doubler d;
        // Index 2 needs four doubles. In the first case the width starts and ends at 100 and still
        // has to be written as a change.
        d.params.values["voices"] = 1;
        d.params.values["width"] = 100;
        const Field f = d.field();
        const DragResult r = drag_double(d, c.index, {f.cx + c.to.x * f.hs, f.y0 + c.to.y});
        ASSERT_TRUE(r.width);
        ASSERT_TRUE(r.delay);
        EXPECT_NEAR(*r.width, c.width, 1e-3f);
        EXPECT_NEAR(*r.delay, c.delay, 1e-3f);
        EXPECT_TRUE(r.one_gesture);
    }
}

TEST(DoublerField, AFieldTooNarrowForASpanKeepsTheWidthWhileTheDelayFollows) {
    // Half of 150 px is 75, so after the 70 px and the window's margins no half span is left to
    // divide by. The width must stay at its default of 80, unwritten, while 39 px up still gives
    // 39 / 1.3 = 30 ms.
    Doubler d({150, 700});
    const Field f = d.field();
    ASSERT_LE(f.hs, 0.0f);
    const DragResult r = drag_double(d, 0, {f.cx - 20, f.y0 - 39});
    EXPECT_FALSE(r.width);
    ASSERT_TRUE(r.delay);
    EXPECT_NEAR(*r.delay, 30.0f, 1e-3f);
    EXPECT_EQ(d.params.values["width"], 80.0f);
}

TEST(DoublerField, DotsReportEveryFrameUnderTheirOwnIdsAndAskForTheGrabCursors) {
    Doubler d;
    std::vector<ImGuiID> ids;
    d.draw();
    // The dots' squares: 6 px round the 13 px dots (the group's knob also
    // reports to "width").
    for (const auto& call : d.params.writes()) {
        if (call.param == "width" && call.response.rect.width() == 38.0f) {
            EXPECT_FALSE(call.changed);
            ids.push_back(call.response.id);
        }
    }
    // Both dots report in the one frame drawn. With a shared id ImGui would take them for one
    // widget, and a press on one would hold the other too.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    // Another insert's editor drags other dots.
    Harness h = themed_harness(true, {1000, 800});
    EditorState state;
    ProcessorFake second(*dsp::find_descriptor("doubler"), 8);
    // Equal values and an equal display size give dots of the same size in the same places, so
    // equal ids would mean that the ids ignore the insert.
    second.values = d.params.values;
    h.record([&](Ui& ui) { effect_editor(ui, second, {}, state); });
    for (const auto& call : second.writes()) {
        if (call.param == "width" && call.response.rect.width() == 38.0f) {
            EXPECT_NE(call.response.id, ids[0]);
            EXPECT_NE(call.response.id, ids[1]);
        }
    }

    const std::vector<Double> dots = doubles_of(d.draw());
    d.h.move_to(dots[0].at);
    d.run();
    EXPECT_EQ(d.h.ui().cursor(), CursorIcon::Grab);
    EXPECT_EQ(doubles_of(d.draw())[0].radius, 16.0f);  // hovered: 3 px larger
    // The press gets a frame of its own before the pointer moves, so that the dot takes it and the
    // move counts as a drag.
    d.h.press(dots[0].at);
    d.h.next_frame();
    d.h.move_to({dots[0].at.x + 10, dots[0].at.y});
    d.run();
    EXPECT_EQ(d.h.ui().cursor(), CursorIcon::Grabbing);
    d.h.release({dots[0].at.x + 10, dots[0].at.y});
    d.run();
}

// ---- both editors -----------------------------------------------------------

// The visuals in effect while the editor reads its first parameter.
struct VisualsProbe : ProcessorFake {
    VisualsProbe(ProcessorFake fake, std::string_view first) : ProcessorFake(std::move(fake)), first(first) {}
    float get(std::string_view id) const override {
        // The first read is kept and later frames don't replace it. The base class still answers,
        // so the editor draws as usual.
        if (id == first && !inside) {
            inside = Ui::of(ImGui::GetCurrentContext())->style().visuals;
        }
        return ProcessorFake::get(id);
    }
    std::string first;
    mutable std::optional<Visuals> inside;
};

TEST(PitchAndDoublerEditors, DarkUnderALightThemeAcrossTheWholeWidthAndTheThemeComesBack) {
    for (const auto& [id, first] : {std::pair{"pitch", "a_semis"}, std::pair{"doubler", "voices"}}) {
        SCOPED_TRACE(id);
        Harness h = themed_harness(false, {1000, 800});
        const Visuals light = h.ui().style().visuals;
        VisualsProbe params(testing::registry_access(id), first);
        EditorState state;
        float width = 0.0f;
        float available = 0.0f;
        bool light_after = false;
        h.frame([&](Ui& ui) { effect_editor(ui, params, {}, state); });
        const PaintRecording rec = h.record([&](Ui& ui) {
            available = ui.available_width();
            // The group makes the whole editor one item, so that its total width can be read with
            // GetItemRectSize.
            ImGui::BeginGroup();
            effect_editor(ui, params, {}, state);
            ImGui::EndGroup();
            width = ImGui::GetItemRectSize().x;
            // Read in the same frame, right after the editor, because whatever the window draws
            // next must already have the light theme back.
            light_after = !ui.dark_mode();
        });
        EXPECT_FLOAT_EQ(width, available);
        // A group's caption in the dark palette's secondary text.
        bool dark_caption = false;
        for (const Shape& s : rec) {
            dark_caption = dark_caption || (s.text == "Delay" && s.fill == dark_palette().text_weak);
        }
        EXPECT_TRUE(dark_caption);
        // Inside: the built-in dark visuals with the window's selection.
        ASSERT_TRUE(params.inside);
        Visuals want = default_dark_visuals();
        want.selection_fill = light.selection_fill;
        want.selection_stroke = light.selection_stroke;
        EXPECT_TRUE(*params.inside == want);
        // Backs up the comparison above: were the light selection equal to the dark default, it
        // couldn't show that the window's selection was carried over.
        EXPECT_NE(light.selection_fill, default_dark_visuals().selection_fill);
        EXPECT_TRUE(light_after);
        EXPECT_FALSE(h.ui().dark_mode());
    }
}

TEST(PitchAndDoublerEditors, GroupsOfTheirParameters) {
    struct Case {
        const char* id;
        std::vector<std::string> captions;
    };
    const std::vector<Case> cases{
        {"pitch", {"Cents", "Level", "Pan", "Echo", "Delay", "Feedback", "Tone", "Grain", "Window", "Mix"}},
        {"doubler", {"Voices", "Detune", "Delay", "Character", "Drift", "Width", "Low cut", "Doubles"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Editor e(c.id);
        const PaintRecording rec = e.draw();
        for (const std::string& caption : c.captions) {
            EXPECT_NE(text_shape(rec, caption), nullptr) << caption;
        }
    }
    // The voice groups side by side, each in its voice's colour.
    Editor e("pitch");
    const PaintRecording rec = e.draw();
    std::vector<const Shape*> titles;
    for (const Shape& s : rec) {
        // The font narrows the match to the group titles, and the ASSERT below insists on exactly
        // two.
        if (s.kind == Shape::Kind::Text && (s.text == "Voice A" || s.text == "Voice B") &&
            s.font.size == 12.0f && s.font.family == proportional_family) {
            titles.push_back(&s);
        }
    }
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0]->rect.min.y, titles[1]->rect.min.y);
    EXPECT_LT(titles[0]->rect.max.x, e.h.display().x / 2);
    EXPECT_GT(titles[1]->rect.min.x, e.h.display().x / 2);
    EXPECT_EQ(titles[0]->fill, pitch_voice_a);
    EXPECT_EQ(titles[1]->fill, pitch_voice_b);
}

} // namespace
} // namespace orvella::editors
