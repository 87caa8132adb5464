// The effect window's bottom panel drawn headless over a host whose readings
// a test sets: the correction's text and Keep, Output's text, the meters'
// fills and what a narrow window gives up first.

#include <orvella/editors/effect_frame/effect_bottom_panel.hpp>

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::editors {
namespace {

using testing::Harness;

// Plays back what a test sets and notes what the panel asks for. asked_match holds only the flag
// of the latest meter_levels call. A kept gain also becomes the current gain, so the next frame
// sees it.
struct LevelHost : testing::QuietWindowHost {
    InsertLevels levels;
    float gain = 0.0f;
    std::vector<float> kept;
    bool asked_match = false;
    InsertLevels meter_levels(bool match) override {
        asked_match = match;
        return levels;
    }
    float output_gain() const override { return gain; }
    void keep_matched_gain(float db) override {
        kept.push_back(db);
        gain = db;
    }
};

struct Panel {
    Harness h{ { 800, 45 } };
    LevelHost host;
    bool match = false;

    Panel() { h.ui().set_visuals(apply_visuals(dark_palette())); }
    // The function captures this and reads host and match when a frame runs, so changes made
    // between frames show in the next one. The Panel must outlive the frames that use it.
    Harness::Body body(float width = 800.0f) {
        return [this, width](Ui& ui) { effect_bottom_content(ui, host, match, false, { { 0, 0 }, { width, 45 } }); };
    }
    PaintRecording draw(float width = 800.0f) {
        h.frame(body(width));
        return h.record(body(width));
    }
    // The pointer leads into the recording, so it is good only until that recording is replaced or
    // destroyed; look the shape up again after a new draw.
    const Shape* text(const PaintRecording& rec, std::string_view t) const {
        const auto found = std::find_if(rec.begin(), rec.end(),
                                        [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == t; });
        return found == rec.end() ? nullptr : &*found;
    }
    // The pointer is moved and the panel drawn before the press, so the button is already under
    // the pointer when the click comes.
    void click(Vec2 at) {
        h.move_to(at);
        h.frames_until_idle(body());
        h.click(at);
        h.frames_until_idle(body());
    }
};

TEST(EffectBottomPanelTexts, SignsAndDecimals) {
    const struct {
        float db;
        const char* correction;
        const char* output;
    } cases[] = { { 0.04f, "+0.0 dB", "0.0 dB" },   { -0.04f, "+0.0 dB", "0.0 dB" }, { 0.06f, "+0.1 dB", "0.1 dB" },
                  { 2.34f, "+2.3 dB", "2.3 dB" },   { -3.5f, "-3.5 dB", "-3.5 dB" } };
    // Rounding has to come before the choice of sign, or -0.04 would show as "-0.0". A correction
    // carries its plus, an output gain does not.
    for (const auto& c : cases) {
        EXPECT_EQ(match_correction_text(c.db), c.correction) << c.db;
        EXPECT_EQ(output_gain_text(c.db), c.output) << c.db;
    }
}

TEST(EffectBottomPanelMeters, NarrowWidthsDropTheLoudnessTextThenTheMeters) {
    const float label = 24.0f;
    // half = (A - 20) / 2 - L; with text: half - 96 >= 50; bare: half - 8 >= 30.
    EXPECT_EQ(fit_meters(1000.0f, label).bar, 120.0f);
    EXPECT_TRUE(fit_meters(1000.0f, label).with_text);
    // This comes to 360: half is 170 - 24 = 146, and 146 - 96 = 50 just holds the text. At 358 the
    // bar would get 49, so the text goes and the bar has 145 - 8 = 137 to itself, more than the
    // 120 it is capped at.
    const float just_text = 2.0f * (50.0f + 96.0f + label) + 20.0f;
    EXPECT_TRUE(fit_meters(just_text, label).with_text);
    EXPECT_FALSE(fit_meters(just_text - 2.0f, label).with_text);
    EXPECT_GT(fit_meters(just_text - 2.0f, label).bar, 0.0f);
    const float just_bars = 2.0f * (30.0f + 8.0f + label) + 20.0f;
    EXPECT_EQ(fit_meters(just_bars, label).bar, 30.0f);
    EXPECT_EQ(fit_meters(just_bars - 2.0f, label).bar, 0.0f);
}

TEST(EffectBottomPanel, KeepIsInertUnderAHundredthOfADecibelAndKeepsClampedOtherwise) {
    Panel p;
    p.match = true;
    p.host.levels.match_db = 0.04f;
    PaintRecording rec = p.draw();
    ASSERT_NE(p.text(rec, "+0.0 dB"), nullptr);
    const Shape* keep = p.text(rec, "Keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_LT(keep->fill.a, 200) << "half opacity";
    p.click(keep->rect.center());
    EXPECT_TRUE(p.host.kept.empty());
    EXPECT_TRUE(p.match);

    p.host.levels.match_db = 4.0f;
    // Keep adds the correction to the current gain: 23 + 4 = 27, which is limited to 24.
    p.host.gain = 23.0f;
    rec = p.draw();
    keep = p.text(rec, "Keep");
    ASSERT_NE(keep, nullptr);
    p.click(keep->rect.center());
    EXPECT_EQ(p.host.kept, std::vector<float>{ 24.0f });
    EXPECT_FALSE(p.match) << "Keep ends Match";
    p.draw();
    EXPECT_FALSE(p.host.asked_match) << "the engine is told from the next frame";
}

TEST(EffectBottomPanel, PeakFillsGreenToThreeQuartersThenYellowAndRed) {
    Panel p;
    p.host.levels.input_peak_left = -6.0f;
    p.host.levels.input_peak_right = 2.0f;
    const PaintRecording rec = p.draw();
    // Fills are matched by their top edge too, because a left and a right bar lie one above the
    // other, at y 17 and 24.
    const auto filled = [&](Rgba colour, float top) {
        std::vector<Rect> out;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == colour && s.rect.min.y == top)
                out.push_back(s.rect);
        return out;
    };
    const float cy = 23.0f;
    const std::vector<Rect> green = filled(Rgba::rgb(86, 196, 110), cy - 6.0f);
    const std::vector<Rect> yellow = filled(Rgba::rgb(232, 200, 64), cy - 6.0f);
    ASSERT_EQ(green.size(), 1u) << "the input's left bar only";
    ASSERT_EQ(yellow.size(), 1u);
    EXPECT_TRUE(filled(Rgba::rgb(232, 72, 72), cy - 6.0f).empty());
    // The bar is 120 points wide and covers the 48 dB up to 0. A peak of -6 fills 42 / 48 of it,
    // 105 points, green up to 90 and yellow beyond. The right peak of +2 lies past the end and is
    // held at the full width.
    const float x0 = green[0].min.x;
    const float w = 120.0f;
    EXPECT_NEAR(green[0].max.x, x0 + 0.75f * w, 1.0f);
    EXPECT_NEAR(yellow[0].max.x, x0 + 42.0f / 48.0f * w, 1.0f);
    const std::vector<Rect> red = filled(Rgba::rgb(232, 72, 72), cy + 1.0f);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_NEAR(red[0].max.x, x0 + w, 1.0f);
}

} // namespace
} // namespace orvella::editors
