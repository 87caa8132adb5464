/*
 * Runs eq_band_panel against a fake EQ processor and checks what it paints and which calls its
 * controls make. PanelRig holds the harness, parameters, view state and gains; a test marks a band
 * as used, settles the layout, records a frame, finds a control by its painted text or shape, and
 * clicks or drags it. The log is cleared just before an interaction, so that what follows in it
 * comes from that interaction. A last test renders real pixels to check the card colours in both
 * themes.
 */
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <orvella/editors/effects/eq/eq_band_panel.hpp>
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// Bands count from zero in the view state but from one in parameter names: id(2, "type") is
// "b3_type" and id(15, "thresh") is "b16_thresh".
std::string id(std::size_t band, std::string_view field) { return dsp::eq_band_param_id(band, field); }

struct PanelRig {
    Harness h = themed_harness(true, {1400, 700});
    ProcessorFake params = registry_access("eq");
    EqEditorState state;
    // One live gain per band, indexed from zero; the highest band used below is 15, the last
    // element.
    std::vector<float> gains = std::vector<float>(16, 0.0f);

    PanelRig() { params.clamp_writes = true; }
    // Writes into the value store directly rather than through a logged edit, and selects the band
    // so that the panel shows its cards.
    void use(std::size_t band, float type) {
        params.values[id(band, "used")] = 1.0f;
        params.values[id(band, "type")] = type;
        state.selected = band;
    }
    void body(Ui& ui) {
        const Palette pal = dark_palette();
        // The used bands are worked out from the parameters again on each draw, so a value written
        // by a click shows up in the next frame.
        eq_band_panel(ui, eq_used_bands(eq_param_values(params)), state, params, gains, pal.text_weak, pal.accent);
    }
    PaintRecording record() {
        return h.record([&](Ui& ui) { body(ui); });
    }
    void settle() {
        h.frames_until_idle([&](Ui& ui) { body(ui); });
    }
    // The click gets only a position and no drawing body; settling afterwards draws the panel
    // until it is idle, so the log and state can be checked on return.
    void click(Vec2 at) {
        h.click(at);
        settle();
    }
    // Returns copies in call order, so a result stays valid after the log is cleared.
    std::vector<ProcessorFake::Call> calls_of(std::string_view op) const {
        std::vector<ProcessorFake::Call> out;
        std::copy_if(params.calls.begin(), params.calls.end(), std::back_inserter(out),
                     [&](const auto& c) { return c.op == op; });
        return out;
    }
    // The rectangle the last frame handed `edit_widget` for `param`.
    Rect widget(std::string_view param) const {
        // The log gathers entries over many frames, so the search runs backwards to find the
        // newest layout. A parameter that was not drawn gives an empty rectangle, which fails the
        // width check in the knob test.
        for (auto it = params.calls.rbegin(); it != params.calls.rend(); ++it) {
            if (it->op == "edit_widget" && it->param == param) {
                return it->response.rect;
            }
        }
        return {};
    }
};

// Matches whole strings, case included, so counting "Gain" does not pick up "Auto gain".
std::size_t count_text(const PaintRecording& rec, std::string_view text) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == text;
    }));
}

// The cards: the well-coloured rounded rectangles of the dark theme.
std::vector<Rect> cards(const PaintRecording& rec) {
    std::vector<Rect> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == dark_palette().well) {
            out.push_back(s.rect);
        }
    }
    return out;
}

TEST(EqBandPanel, WithoutBandsOnlyTheOutputCard) {
    PanelRig rig;
    rig.settle();
    const PaintRecording rec = rig.record();
    EXPECT_EQ(cards(rec).size(), 1u);
    EXPECT_EQ(count_text(rec, "Output"), 1u);
    EXPECT_EQ(count_text(rec, "Shape"), 0u);
    const Shape* auto_gain = text_shape(rec, "Auto gain");
    ASSERT_NE(auto_gain, nullptr);
    rig.params.calls.clear();
    rig.click(auto_gain->rect.center());
    EXPECT_FLOAT_EQ(rig.params.values["auto_gain"], 1.0f);
    const auto writes = rig.params.changes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0].op, "edit_widget");
    EXPECT_EQ(writes[0].param, "auto_gain");
    // The auto gain switch writes through edit_widget, unlike the band's type and On controls,
    // which go through set_many.
    EXPECT_TRUE(rig.calls_of("set_many").empty());
}

TEST(EqBandPanel, ALowCutShowsItsSlopeAndLosesGainAndDynamics) {
    PanelRig rig;
    // Type 0 has both gain and dynamics, which gives the later switch to type 3 something to
    // remove.
    rig.use(2, 0.0f);
    rig.settle();
    PaintRecording rec = rig.record();
    EXPECT_EQ(cards(rec).size(), 4u);
    EXPECT_EQ(count_text(rec, "Band 3"), 1u);
    EXPECT_EQ(count_text(rec, "Gain"), 2u);  // the band's and the output's
    EXPECT_EQ(count_text(rec, "48"), 0u);
    EXPECT_EQ(count_text(rec, "Threshold"), 1u);

    // The fourth tile of the first row is the low cut.
    std::vector<Rect> tiles;
    for (const Shape& s : rec) {
        // Tiles have no text to search for, so they are picked out by radius, outline width and
        // height; restyling them means updating this filter.
        if (s.kind == Shape::Kind::Rect && s.rounding == 4.0f && s.stroke.width == 1.0f && s.rect.height() == 24.0f) {
            tiles.push_back(s.rect);
        }
    }
    // Guards the index below, and fails if another shape starts to match the filter.
    ASSERT_EQ(tiles.size(), 8u);
    rig.params.calls.clear();
    rig.click(tiles[3].center());
    const auto steps = rig.calls_of("set_many");
    // A single set_many entry carries the change. Its param field holds the step's label, while
    // the parameter name is in values.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].param, "EQ band type");
    EXPECT_EQ(steps[0].values, (ParamValues{{"b3_type", 3.0f}}));
    // The earlier recording still shows the old type, so a new one is needed to see the cards
    // change.
    rec = rig.record();
    EXPECT_EQ(count_text(rec, "48"), 1u);
    EXPECT_EQ(count_text(rec, "Gain"), 1u);
    EXPECT_EQ(count_text(rec, "Bells and shelves can be dynamic"), 1u);
    EXPECT_EQ(count_text(rec, "Threshold"), 0u);
}

TEST(EqBandPanel, OnAndSoloSwitches) {
    PanelRig rig;
    rig.use(2, 0.0f);
    // The switch reads On but the parameter is a bypass, so the sense is inverted: starting from
    // 1, the first click writes 0 and the second writes 1.
    rig.params.values["b3_bypass"] = 1.0f;
    rig.settle();
    PaintRecording rec = rig.record();
    const Shape* on = text_shape(rec, "On");
    ASSERT_NE(on, nullptr);
    rig.params.calls.clear();
    rig.click(on->rect.center());
    auto steps = rig.calls_of("set_many");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].param, "Bypass EQ band");
    EXPECT_EQ(steps[0].values, (ParamValues{{"b3_bypass", 0.0f}}));
    rig.params.calls.clear();
    // Reuses a pointer into rec, which is valid only until rec is assigned again below.
    rig.click(on->rect.center());
    steps = rig.calls_of("set_many");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].values, (ParamValues{{"b3_bypass", 1.0f}}));

    rec = rig.record();
    const Shape* solo = text_shape(rec, "Solo");
    ASSERT_NE(solo, nullptr);
    rig.params.calls.clear();
    rig.click(solo->rect.center());
    EXPECT_EQ(rig.state.solo, 2u);
    rig.click(solo->rect.center());
    EXPECT_FALSE(rig.state.solo.has_value());
    const auto live = rig.calls_of("set_live");
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].param, "solo");
    EXPECT_TRUE(live[0].changed);
    // The view state holds band 2 counted from zero, while the processor gets 3, counted from one.
    EXPECT_FLOAT_EQ(live[0].value, 3.0f);
    EXPECT_FALSE(live[1].changed);
    // Solo is a live value and must not be written as a parameter step.
    EXPECT_TRUE(rig.calls_of("set_many").empty());

    // A solo still held when the window closes is released with it.
    EditorState closing;
    // A separate state that shares only the fake processor, so the single release counted below
    // can come only from end_live_values.
    closing.eq_view.solo = 2;
    rig.params.calls.clear();
    closing.end_live_values(rig.params);
    EXPECT_FALSE(closing.eq_view.solo.has_value());
    const auto ended = rig.calls_of("set_live");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].param, "solo");
    EXPECT_FALSE(ended[0].changed);
}

TEST(EqBandPanel, ReadingsAndAutoGainTexts) {
    // The sign of the range picks the verb and its size is printed without sign; the second number
    // is the current gain. In the next case -1.25 is an exact binary tie at one decimal, and
    // rounding to even prints -1.2.
    EXPECT_EQ(eq_dynamic_text(-6.0f, 0.0f), "Cuts up to 6.0 dB while these frequencies pass the threshold · 0.0 dB");
    EXPECT_EQ(eq_dynamic_text(4.5f, -1.25f),
              "Boosts up to 4.5 dB while these frequencies pass the threshold · -1.2 dB");
    EXPECT_EQ(eq_auto_gain_text(true, -1.5f), "Auto -1.5 dB");
    EXPECT_EQ(eq_auto_gain_text(true, 0.5f), "Auto +0.5 dB");
    EXPECT_EQ(eq_auto_gain_text(false, 0.5f), "Auto gain");

    PanelRig rig;
    rig.use(0, 0.0f);
    rig.params.values["b1_dyn"] = 1.0f;
    rig.params.values["b1_range"] = -6.0f;
    rig.gains[0] = -2.0f;
    rig.settle();
    const PaintRecording rec = rig.record();
    // The text can match only if the panel reads the range from the parameters and the gain from
    // the entry for this band.
    EXPECT_EQ(count_text(rec, eq_dynamic_text(-6.0f, -2.0f)), 1u);
}

TEST(EqBandPanel, DynamicKnobsFollowTheSwitchAndTheBand) {
    for (const bool dynamic : {false, true}) {
        PanelRig rig;
        rig.use(15, 1.0f);
        rig.params.values["b16_dyn"] = dynamic ? 1.0f : 0.0f;
        rig.settle();
        rig.record();
        // The four knobs must be laid out whether dynamics are on or off; only their response to a
        // drag differs.
        for (const std::string_view field : {"thresh", "range", "attack", "release"}) {
            EXPECT_GT(rig.widget(id(15, field)).width(), 0.0f) << field;
        }
        const Rect knob = rig.widget("b16_thresh");
        rig.params.calls.clear();
        rig.h.drag(knob.center(), Vec2{knob.center().x, knob.center().y - 40.0f}, 4);
        rig.settle();
        // edit_widget entries are also logged when nothing changes, so the changed flag, not the
        // presence of an entry, shows whether the drag wrote.
        const bool wrote = std::any_of(rig.params.calls.begin(), rig.params.calls.end(), [](const auto& c) {
            return c.param == "b16_thresh" && c.changed;
        });
        EXPECT_EQ(wrote, dynamic);
    }
}

TEST(EqBandPanel, CardsShareTheTallestHeightAndKeepTheLeast) {
    PanelRig rig;
    rig.use(0, 3.0f);
    rig.settle();
    const std::vector<Rect> drawn = cards(rig.record());
    ASSERT_EQ(drawn.size(), 4u);
    for (const Rect& r : drawn) {
        // The drawn card is 16 taller than the content minimum that the constant gives.
        EXPECT_GE(r.height(), eq_card_min_height + 16.0f);
        EXPECT_FLOAT_EQ(r.height(), drawn[0].height());
    }
}

} // namespace
} // namespace orvella::editors

namespace orvella::editors {
namespace {

TEST(EqBandPanelPixels, CardFillAndOutlineFollowTheTheme) {
    testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    for (const bool dark : {true, false}) {
        PanelRig rig;
        // Replaces the rig's dark harness with a smaller one in the theme under test, before
        // anything has been drawn.
        rig.h = themed_harness(dark, {400, 300});
        const Palette pal = dark ? dark_palette() : light_palette();
        const auto body = [&](Ui& ui) {
            // Clear of the window's own border.
            ImGui::SetCursorScreenPos({20.0f, 20.0f});
            eq_band_panel(ui, {}, rig.state, rig.params, rig.gains, pal.text_weak, pal.accent);
        };
        rig.h.frames_until_idle(body);
        Rect card;
        Rgba outline;
        for (const Shape& s : rig.h.record(body)) {
            // Filters by radius alone because the fill differs between themes. With no bands
            // passed there is just the output card to find.
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f) {
                card = s.rect;
                outline = s.stroke.width > 0.0f ? s.stroke.color : transparent;
            }
        }
        // Without a card the rectangle would stay at its default and the pixel read below would
        // fall in an arbitrary place.
        ASSERT_GT(card.height(), eq_card_min_height);
        renderer.render(rig.h, body);
        // Ten pixels in from the lower right corner lies inside the 8 px rounding, on plain fill.
        const Rgba fill = renderer.pixel(static_cast<int>(card.max.x) - 10, static_cast<int>(card.max.y) - 10);
        const Rgba want = dark ? Rgba::rgb(20, 22, 26) : Rgba::rgb(250, 251, 252);
        EXPECT_NEAR(fill.r, want.r, 1) << dark;
        EXPECT_NEAR(fill.g, want.g, 1) << dark;
        EXPECT_NEAR(fill.b, want.b, 1) << dark;
        // Worked per channel, the outline is 110 + 0.45 × 140 = 173, 116 + 0.45 × 135 = 176.75,
        // rounded to 177, and 125 + 0.45 × 127 = 182.15, rounded to 182.
        if (!dark) {
            // 45 % of the way from the deepest shade (110, 116, 125) to the
            // fill; the 1 px line straddles two pixel rows, so it is read
            // from the recording.
            EXPECT_EQ(outline, Rgba::rgb(173, 177, 182));
        } else {
            EXPECT_EQ(outline.a, 0);
        }
    }
}

} // namespace
} // namespace orvella::editors
