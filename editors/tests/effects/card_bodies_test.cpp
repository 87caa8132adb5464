/*
 * Draws cards of knobs and switches into a shape recording, finds a control there by its text or
 * shape, and sends clicks or drags to that place. The frames after the input must build the same
 * layout as the recorded one, or the pointer would miss its target. The fake parameter access both
 * holds the values and logs the calls, and the log is cleared between drawing and input so that it
 * shows the effect of the input alone. Stored parameters must change in closed steps, while the
 * loudness comparison must remain a live value outside them.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_cards.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::FakeParamAccess;
using testing::Harness;
using testing::ProcessorFake;
using testing::themed_harness;

// The arc colour expected for the "color" knob, where the other knobs use the accent.
constexpr Rgba amber = Rgba::rgb(232, 200, 64);

// Matches the whole text and returns the first hit, or null. The pointer leads into `rec` and must
// not outlive it.
const Shape* text_shape(const PaintRecording& rec, std::string_view text) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            return &s;
        }
    }
    return nullptr;
}

bool has_text(const PaintRecording& rec, std::string_view text) { return text_shape(rec, text) != nullptr; }

// The value arc of each knob, in drawing order: the strokes in a colour
// other than the track's.
std::vector<Rgba> arc_colours(const PaintRecording& rec, const Palette& pal) {
    std::vector<Rgba> out;
    for (const Shape& s : rec) {
        // A stroke width of 3 marks the knobs' arcs, and the well colour is that of the track
        // below the value.
        if (s.kind == Shape::Kind::Path && s.stroke.width == 3.0f && s.stroke.color != pal.well) {
            out.push_back(s.stroke.color);
        }
    }
    return out;
}

// Reads and touches are left out, so what remains are the calls that offer or set a value, in the
// order they were made.
std::vector<FakeParamAccess::Call> calls_of(const FakeParamAccess& params, std::string_view param) {
    std::vector<FakeParamAccess::Call> out;
    for (const auto& c : params.calls) {
        if (c.param == param && c.op != "get" && c.op != "touch") {
            out.push_back(c);
        }
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so values, log and queued input do not carry over
// from one test to the next.
struct Compressor : ::testing::Test {
    ProcessorFake params{*dsp::find_descriptor("compressor")};
    Harness h = themed_harness(true, {900, 400});

    PaintRecording draw(const KnobSection& section, const ParamApplies& applies) {
        return h.record([&](Ui& ui) {
            CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
            knob_section_cards(row, params, {section}, applies);
        });
    }
};

bool all_apply(std::string_view) { return true; }

// A click's write of `value` to `id`, closed as a step of its own.
void expect_click_step(const FakeParamAccess& params, std::string_view id, float value) {
    // changes() leaves out widget calls that altered nothing, so two entries mean one write and
    // its end, with no second write from a later frame.
    const auto changes = params.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, "edit_widget");
    EXPECT_EQ(changes[0].param, id);
    EXPECT_EQ(changes[0].value, value);
    EXPECT_EQ(changes[1].op, "edit_done");
}

TEST_F(Compressor, KnobsAreCaptionedAndColouredByTheirIds) {
    params.values = {{"color", 30}, {"sc_hpf", 80}, {"ratio", 4}};
    const PaintRecording rec = draw({"Sidechain", {"ratio", "color", "sc_hpf"}, std::nullopt}, all_apply);
    EXPECT_TRUE(has_text(rec, "Sidechain"));
    EXPECT_TRUE(has_text(rec, "Ratio"));
    EXPECT_TRUE(has_text(rec, "High pass"));
    EXPECT_FALSE(has_text(rec, "Sidechain HPF"));
    const Palette pal = dark_palette();
    // In the order of the section's ids: ratio, color, sc_hpf. Only the middle one leaves the
    // accent.
    EXPECT_EQ(arc_colours(rec, pal), (std::vector<Rgba>{pal.accent, amber, pal.accent}));
    EXPECT_EQ(text_shape(rec, "Sidechain")->font.size, 11.5f);
    EXPECT_EQ(text_shape(rec, "Sidechain")->fill, pal.text_weak);
}

TEST(KnobCaption, SidechainFiltersByTheirOwnNamesAndUnknownIdsEmpty) {
    const ProcessorFake gate(*dsp::find_descriptor("gate"));
    EXPECT_EQ(knob_caption(gate, "sc_hpf"), "High pass");
    EXPECT_EQ(knob_caption(gate, "sc_lpf"), "Low pass");
    EXPECT_EQ(knob_caption(gate, "hysteresis"), "Hysteresis");
    EXPECT_EQ(knob_caption(gate, "no_such_knob"), "");
}

TEST_F(Compressor, AKnobThatDoesNotApplyIsFadedShowsItsValueAndIgnoresADrag) {
    params.values = {{"knee", 6}};
    // The predicate decides per id; refusing "knee" must affect that knob's look as well as its
    // input.
    const auto applies = [](std::string_view id) { return id != "knee"; };
    const KnobSection section{"Dynamics", {"knee"}, std::nullopt};
    const PaintRecording rec = draw(section, applies);
    const std::string value = format_param_value(*find_param(params, "knee"), 6);
    const Shape* shown = text_shape(rec, value);
    ASSERT_NE(shown, nullptr);
    // An alpha below 255 is how fading shows in the recording.
    EXPECT_LT(shown->fill.a, 255);
    const Palette pal = dark_palette();
    std::size_t paths = 0;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path) {
            ++paths;
            EXPECT_LT(s.stroke.color.a, 255);
            EXPECT_NE(s.stroke.color, pal.accent);
        }
    }
    EXPECT_EQ(paths, 2u);  // the track and the value arc

    Vec2 centre;
    for (const Shape& s : rec) {
        // The knob's body is found as a circle; should there be several, the last one drawn
        // counts.
        if (s.kind == Shape::Kind::Circle) {
            centre = s.rect.center();
        }
    }
    // From here on the log holds just what the drag causes.
    params.calls.clear();
    // Upwards by 60 in four moves, a gesture that would turn a knob in use.
    h.drag(centre, {centre.x, centre.y - 60}, 4);
    h.frames_until_idle([&](Ui& ui) {
        CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
        knob_section_cards(row, params, {section}, applies);
    });
    EXPECT_TRUE(params.changes().empty());
    // The log could be empty while the value had moved, so the stored value is checked too.
    EXPECT_EQ(params.values["knee"], 6.0f);
}

// Frames of the Listen card until the queued input is used up.
void run_listen(Harness& h, FakeParamAccess& params, ListenView& listen) {
    h.frames_until_idle([&](Ui& ui) {
        CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
        listen_card(row, params, listen);
    });
}

TEST(ListenCard, AStoredSwitchClickWritesTheOtherStateAndEndsTheStep) {
    Harness h = themed_harness(true, {600, 400});
    ProcessorFake params(*dsp::find_descriptor("limiter"));
    // 0.5 is the lowest value that counts as on, so the click has to write 0 and not 1.
    params.values = {{"unity", 0.5f}};
    ListenView listen;
    const PaintRecording rec = h.record([&](Ui& ui) {
        CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
        listen_card(row, params, listen);
    });
    EXPECT_TRUE(has_text(rec, "Listen"));
    const Shape* unity = text_shape(rec, "Unity gain");
    ASSERT_NE(unity, nullptr);
    ASSERT_NE(text_shape(rec, "Audition"), nullptr);
    EXPECT_LT(unity->rect.max.y, text_shape(rec, "Audition")->rect.min.y);
    // Shown on: the light of its switch is lit, that of "Audition" not.
    const auto light_of = [&](const Shape* label) {
        // A light belongs to the label on its line: the first circle whose centre is within 2
        // units of the label's in height. Transparent stands for no light found, which equals
        // neither switch colour.
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Circle && std::abs(s.rect.center().y - label->rect.center().y) < 2.0f) {
                return s.fill;
            }
        }
        return transparent;
    };
    EXPECT_EQ(light_of(unity), Rgba::rgb(86, 196, 110));
    EXPECT_NE(light_of(text_shape(rec, "Audition")), Rgba::rgb(86, 196, 110));
    params.calls.clear();
    // Clicks the label and not the light, so the text has to react as well.
    h.click(unity->rect.center());
    run_listen(h, params, listen);
    expect_click_step(params, "unity", 0.0f);
}

TEST(ListenCard, BeforeSameLoudnessIsALiveValueNeverWritten) {
    Harness h = themed_harness(true, {600, 400});
    ProcessorFake params(*dsp::find_descriptor("maximizer"));
    ListenView listen;
    const PaintRecording rec = h.record([&](Ui& ui) {
        CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
        listen_card(row, params, listen);
    });
    const Shape* compare = text_shape(rec, "Before, same loudness");
    ASSERT_NE(compare, nullptr);
    params.calls.clear();
    h.click(compare->rect.center());
    run_listen(h, params, listen);
    // The switch's state lives in the view and not in a parameter, so it is read from there.
    EXPECT_TRUE(listen.compare_on);
    h.next_frame().click(compare->rect.center());
    run_listen(h, params, listen);
    EXPECT_FALSE(listen.compare_on);

    std::vector<FakeParamAccess::Call> live;
    for (const auto& c : calls_of(params, "compare")) {
        EXPECT_EQ(c.op, "set_live");
        live.push_back(c);
    }
    ASSERT_EQ(live.size(), 2u);
    // Switching on sends 1 as a live value; switching off is logged with `changed` false, which
    // hands the value back without writing a 0.
    EXPECT_TRUE(live[0].changed);
    EXPECT_EQ(live[0].value, 1.0f);
    EXPECT_FALSE(live[1].changed);
    // Neither a group write nor the end of a step may occur, as either would make listening an
    // edit.
    for (const auto& c : params.calls) {
        EXPECT_NE(c.op, "set_many");
        EXPECT_NE(c.op, "edit_done");
    }
    // count() looks without inserting; reading through the brackets would itself create the entry.
    EXPECT_EQ(params.values.count("compare"), 0u);
}

TEST(EditorState, EndsTheComparisonItStillHolds) {
    ProcessorFake params(*dsp::find_descriptor("limiter"));
    EditorState state;
    // With no comparison running the call must stay silent, so it can be made at any time.
    state.end_live_values(params);
    EXPECT_TRUE(params.calls.empty());
    state.listen_view.compare_on = true;
    state.end_live_values(params);
    ASSERT_EQ(params.calls.size(), 1u);
    EXPECT_EQ(params.calls[0].op, "set_live");
    EXPECT_EQ(params.calls[0].param, "compare");
    EXPECT_FALSE(params.calls[0].changed);
    // The flag is cleared as well, or a further call would end the same comparison again.
    EXPECT_FALSE(state.listen_view.compare_on);
}

TEST_F(Compressor, ASectionSwitchWritesOnceAndIsInertWhenItDoesNotApply) {
    params.values = {{"auto", 1}};
    const KnobSection section{"Time", {"attack"}, SectionToggle{"auto", "Auto release", "Adapts"}};
    for (const bool applies : {true, false}) {
        SCOPED_TRACE(applies);
        // In the second pass just "auto" is refused; the section's knob still applies, so the
        // switch has to be judged by its own id.
        const auto test = [&](std::string_view id) { return applies || id != "auto"; };
        const PaintRecording rec = draw(section, test);
        const Shape* toggle = text_shape(rec, "Auto release");
        ASSERT_NE(toggle, nullptr);
        params.calls.clear();
        h.click(toggle->rect.center());
        // The same row and section as in draw(), so the queued click meets the switch where it was
        // recorded.
        h.frames_until_idle([&](Ui& ui) {
            CardLayout row(ui, ui.make_id("row"), CardFlow::row, 8.0f);
            knob_section_cards(row, params, {section}, test);
        });
        if (applies) {
            expect_click_step(params, "auto", 0.0f);
        } else {
            EXPECT_TRUE(params.changes().empty());
            EXPECT_LT(toggle->fill.a, 255);
        }
        // The click of the first pass left 0 behind; both passes have to start with the switch on.
        params.values["auto"] = 1;
    }
}

} // namespace
} // namespace orvella::editors
