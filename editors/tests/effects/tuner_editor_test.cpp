// The tuner editor against the registry's descriptor and the logging fake:
// the reading of the meter values, the needle, the strobe under a scripted
// clock, the texts under the display and the Mute switch's clicks.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/analysis/tuner_editor.hpp"
#include "effects/kit/section_kit.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

const Palette& pal = dark_palette();

// The frequency `cents` away from A4 at 440.
float off_a4(float cents) { return 440.0f * std::exp2(cents / 1200.0f); }

// An editor that lives across frames: the harness, the state and the fake's values are kept
// between calls to record, so two calls give two successive frames. Tests change meters between
// them to play a new detection. The constructor needs "tuner" to be in the registry.
struct Editor {
    explicit Editor(std::uint64_t id = 7) : params(*dsp::find_descriptor("tuner"), id) {
        for (const dsp::ParamSpec& p : params.info().params) {
            params.values[p.id] = p.default_value;
        }
        params.calls.clear();
    }
    Harness h = themed_harness(true, {900, 560});
    EditorState state;
    ProcessorFake params;
    std::vector<float> meters;

    void draw(Ui& ui) { effect_editor(ui, params, meters, state); }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
};

// The display's parts are told apart by stroke width alone: 1 for the scale's ticks, 2 for the
// centre tick, 3 for the marker. The pointers lead into rec, so they must be fetched again once
// rec is assigned a new frame.
std::vector<const Shape*> lines_of_width(const PaintRecording& rec, float width) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // Only the display's, at the top of the window.
        if (s.kind == Shape::Kind::Line && s.stroke.width == width && s.points[0].y < 200.0f) {
            out.push_back(&s);
        }
    }
    return out;
}

TEST(TunerReading, NamesCentsAndColoursTheDetectedPitch) {
    struct Case {
        float frequency;
        float clarity;
        float reference;
        const char* name;
        float cents;
        Rgba colour;
    };
    // A pitch belongs to the nearest semitone: 452 Hz is 46.6 cents above A4, while 454 Hz is
    // about 54.2 above and so reads as A#4, some 45.8 cents flat. With the reference at 415, a
    // tone of 415 Hz is A4 exactly.
    const Case cases[] = {
        {440.0f, 0.9f, 440.0f, "A4", 0.0f, signal_green},
        {445.0f, 0.9f, 440.0f, "A4", 19.56f, signal_red},
        {452.0f, 0.9f, 440.0f, "A4", 46.6f, signal_red},
        {454.0f, 0.9f, 440.0f, "A#4", -45.7f, signal_red},
        {off_a4(8.0f), 0.9f, 440.0f, "A4", 8.0f, signal_amber},
        {off_a4(-2.0f), 0.9f, 440.0f, "A4", -2.0f, signal_green},
        {415.0f, 0.9f, 415.0f, "A4", 0.0f, signal_green},
        {27.5f, 0.9f, 440.0f, "A0", 0.0f, signal_green},
        {4186.0f, 0.9f, 440.0f, "C8", 0.0f, signal_green},
        // Below note 0 the pitch class stays in 0..11 and the octave goes negative.
        {7.7169f, 0.9f, 440.0f, "B-2", 0.0f, signal_green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const std::array<float, 2> meters{c.frequency, c.clarity};
        const TunerReading r = tuner_reading(meters, c.reference);
        ASSERT_TRUE(r.pitched);
        EXPECT_EQ(r.name, c.name);
        EXPECT_NEAR(r.cents, c.cents, 0.3f);
        EXPECT_EQ(r.colour, c.colour);
    }
    EXPECT_EQ(tuner_reading(std::array{440.0f, 0.9f}, 440.0f).note, 69);
    // Seventy semitones below A4's 69. Division and remainder that truncate towards zero would
    // give octave -1 and pitch class -1 here; rounding down gives -2 and 11, the B of the table
    // above.
    EXPECT_EQ(tuner_reading(std::array{7.7169f, 0.9f}, 440.0f).note, -1);
}

TEST(TunerReading, WeakOrMissingDetectionsAreNotPitched) {
    // Either value alone can spoil a reading: low clarity, a frequency that is not positive, a
    // missing meter. NaN has entries of its own because it fails every ordered comparison, so a
    // guard of the form "frequency <= 0" would let it through.
    const std::vector<std::vector<float>> unpitched{
        {440.0f, 0.5f}, {0.0f, 0.9f}, {-5.0f, 0.9f}, {440.0f}, {}, {NAN, 0.9f}, {440.0f, NAN},
    };
    for (const auto& meters : unpitched) {
        const TunerReading r = tuner_reading(meters, 440.0f);
        EXPECT_FALSE(r.pitched);
        EXPECT_EQ(r.cents, 0.0f);
        EXPECT_TRUE(r.name.empty());
    }
    // A reference that is not positive shows no note.
    EXPECT_FALSE(tuner_reading(std::array{440.0f, 0.9f}, 0.0f).pitched);
}

TEST(TunerNeedle, TheMarkerSitsAtTheDeviationAndTheTextsFollow) {
    Editor e;
    e.meters = {440.0f, 0.9f};
    PaintRecording rec = e.record();
    const auto centre_ticks = lines_of_width(rec, 2.0f);
    ASSERT_EQ(centre_ticks.size(), 1u);
    const float centre = centre_ticks[0]->points[0].x;
    ASSERT_EQ(lines_of_width(rec, 1.0f).size(), 10u);
    auto marker = lines_of_width(rec, 3.0f);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_FLOAT_EQ(marker[0]->points[0].x, centre);
    EXPECT_EQ(marker[0]->stroke.color, signal_green);
    ASSERT_NE(text_shape(rec, "A4"), nullptr);
    EXPECT_EQ(text_shape(rec, "A4")->fill, signal_green);

    // The scale's ends are at ±hw from the centre.
    float left = 1e9f;
    for (const Shape* s : lines_of_width(rec, 1.0f)) {
        left = std::min(left, s->points[0].x);
    }
    const float hw = centre - left;

    e.meters = {445.0f, 0.9f};
    rec = e.record();
    marker = lines_of_width(rec, 3.0f);
    ASSERT_EQ(marker.size(), 1u);
    // 445 Hz is 19.56 cents sharp and the scale ends at 50 cents, so the marker stands at 19.56 /
    // 50 = 0.39 of the half width.
    EXPECT_NEAR((marker[0]->points[0].x - centre) / hw, 0.39f, 0.005f);
    EXPECT_EQ(marker[0]->stroke.color, signal_red);
    EXPECT_NE(text_shape(rec, "445.0 Hz  +20 cents"), nullptr);
    EXPECT_EQ(text_shape(rec, "Play a note"), nullptr);

    for (const std::vector<float>& m : {std::vector<float>{}, std::vector<float>{445.0f, 0.5f}}) {
        e.meters = m;
        rec = e.record();
        EXPECT_TRUE(lines_of_width(rec, 3.0f).empty());
        EXPECT_NE(text_shape(rec, "Play a note"), nullptr);
        EXPECT_EQ(text_shape(rec, "A4"), nullptr);
    }
    // The last frame had no pitch, yet another frame is asked for; a display that stopped here
    // would miss the next note until something else repainted it.
    EXPECT_TRUE(e.h.ui().repaint_wanted());
}

// The strobe's three rows as the phase each shows: row k's offset over its
// period, divided by its speed (so all agree while the phase is steady).
struct Strobe {
    std::array<float, 3> offset{};  // px, within the period
    Rgba colour;
};

// Each row's pattern is √2 finer than that of the row before: 28, 19.8 and 14 px. These have to
// match what the editor draws, as the offsets are reduced by them.
constexpr std::array<float, 3> periods{28.0f, 28.0f / 1.41421356f, 14.0f};

Strobe strobe_of(const PaintRecording& rec) {
    std::optional<Rect> band;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.fill == pal.surface) {
            band = s.rect;
        }
    }
    EXPECT_TRUE(band.has_value());
    Strobe out;
    if (!band) {
        return out;
    }
    for (const Shape& s : rec) {
        // A bar that begins at the band's left edge may be cut off by it, so its start does not
        // tell the phase; only bars further right are read.
        if (s.kind != Shape::Kind::Rect || s.rounding != 2.0f || s.rect.min.x <= band->min.x + 0.01f) {
            continue;
        }
        // Rows are 28 px high, so a bar 30 px below the band's top is in row 1. From 84 px down k
        // is 3 or more and the shape is no part of the strobe.
        const auto k = static_cast<std::size_t>((s.rect.min.y - band->min.y) / 28.0f);
        if (k < 3) {
            // The bars of a row are a period apart and leave the same remainder, so it does not
            // matter that the last one wins.
            out.offset[k] = std::fmod(s.rect.min.x - band->min.x, periods[k]);
            out.colour = s.fill;
        }
    }
    return out;
}

// The movement of each row between two strobes, in the shorter direction.
std::array<float, 3> moved(const Strobe& a, const Strobe& b) {
    std::array<float, 3> d{};
    for (std::size_t k = 0; k < 3; ++k) {
        // Adding a period keeps the argument of fmod positive. In row 0, going from 27.5 to 0.62
        // gives 1.12; going from 0.5 to 27.38 gives 26.88, over half of 28, and so -1.12. A step
        // of more than half a period would be read the wrong way round.
        float v = std::fmod(b.offset[k] - a.offset[k] + periods[k], periods[k]);
        d[k] = v > periods[k] / 2.0f ? v - periods[k] : v;
    }
    return d;
}

struct StrobeEditor : Editor {
    explicit StrobeEditor(std::uint64_t id = 7) : Editor(id) {
        params.values["view"] = 1.0f;
        h.time_step(0.05f);
    }
};

TEST(TunerStrobe, RowsRunAtTheirSpeedsWhileOutOfTune) {
    struct Case {
        float cents;
        float sign;
    };
    for (const Case c : {Case{10.0f, 1.0f}, Case{-10.0f, -1.0f}}) {
        SCOPED_TRACE(c.cents);
        StrobeEditor e;
        e.meters = {off_a4(c.cents), 0.9f};
        const Strobe a = strobe_of(e.record());
        const Strobe b = strobe_of(e.record());
        const auto d = moved(a, b);
        // 22.4, 31.7 and 44.8 px per second over 0.05 s.
        EXPECT_NEAR(d[0], c.sign * 22.4f * 0.05f, 0.02f);
        EXPECT_NEAR(d[1], c.sign * 31.68f * 0.05f, 0.02f);
        EXPECT_NEAR(d[2], c.sign * 44.8f * 0.05f, 0.02f);
        EXPECT_EQ(b.colour, signal_amber);
        EXPECT_TRUE(e.h.ui().repaint_wanted());
    }
}

TEST(TunerStrobe, StandsStillInTuneOrWithoutAPitch) {
    for (const std::vector<float>& m : {std::vector<float>{440.0f, 0.9f}, std::vector<float>{}}) {
        StrobeEditor e;
        e.meters = m;
        const Strobe a = strobe_of(e.record());
        const Strobe b = strobe_of(e.record());
        for (float d : moved(a, b)) {
            EXPECT_NEAR(d, 0.0f, 1e-3f);
        }
        EXPECT_TRUE(e.h.ui().repaint_wanted());
        if (m.empty()) {
            EXPECT_EQ(b.colour, scale_opacity(pal.text_weak, 0.4f));
            EXPECT_NE(text_shape(e.record(), "Play a note"), nullptr);
        }
    }
}

TEST(TunerStrobe, AStalledFrameCountsAsATenthOfASecond) {
    StrobeEditor e;
    e.meters = {off_a4(10.0f), 0.9f};
    const Strobe a = strobe_of(e.record());
    // A full second would move row 0 by 22.4 px, which wraps to -5.6 over its 28 px period; held
    // to 0.1 s the step is 2.24.
    e.h.time_step(1.0f);
    const Strobe b = strobe_of(e.record());
    EXPECT_NEAR(moved(a, b)[0], 22.4f * 0.1f, 0.02f);
}

TEST(TunerStrobe, PhasesArePerEditorAndSurviveTheNeedleView) {
    StrobeEditor first(7);
    StrobeEditor second(8);
    first.meters = second.meters = {off_a4(10.0f), 0.9f};
    // Both draw in the first editor's context, as two windows of one
    // process would keep their own; the second's frames must not move the
    // first's phase.
    const auto draw = [&](StrobeEditor& e) {
        return strobe_of(first.h.record([&](Ui& ui) { effect_editor(ui, e.params, e.meters, e.state); }));
    };
    const Strobe a = draw(first);
    const Strobe other = draw(second);
    // A new editor starts from phase 0 and its first frame already shows one step, 22.4 * 0.05 =
    // 1.12 px. With a phase shared between the two it would stand at 2.24.
    EXPECT_NEAR(other.offset[0], 1.12f, 0.02f);
    draw(second);
    draw(second);
    const Strobe b = draw(first);
    // Had the second editor's three frames counted, b would be four steps from a, 4.48 px.
    EXPECT_NEAR(moved(a, b)[0], 1.12f, 0.02f);

    first.params.values["view"] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        first.h.record([&](Ui& ui) { effect_editor(ui, first.params, first.meters, first.state); });
    }
    // The needle frames neither reset the phase nor advance it: coming back takes it on by a
    // single step.
    first.params.values["view"] = 1.0f;
    const Strobe c = draw(first);
    EXPECT_NEAR(moved(b, c)[0], 1.12f, 0.02f);
}

TEST(TunerCards, TheRowHoldsViewTuningAndOutput) {
    Editor e;
    const PaintRecording rec = e.record();
    for (const char* title : {"View", "Tuning", "Output", "Needle", "Strobe", "Reference A4", "Mute while tuning"}) {
        EXPECT_NE(text_shape(rec, title), nullptr) << title;
    }
}

} // namespace
} // namespace orvella::editors
