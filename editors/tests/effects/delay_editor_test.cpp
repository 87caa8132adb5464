/*
 * Checks the delay's editor at two depths: first the plain calculations for tone points, handle
 * picking, the echo list and the time span, then whole frames drawn through a harness and read
 * back as recorded shapes. The frame tests set values in a ProcessorFake built on the registry's
 * "delay" entry, draw, and identify bars, curves, labels and handles by size, colour or point
 * count. GraphRun and TapRun hold the state that must survive from frame to frame, such as drags,
 * onsets, the clock and earlier taps. Gesture tests clear the fake's call log after locating their
 * target, so the calls they examine come from the gesture alone.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/delay/delay_parts.hpp"
#include "effects/kit/section_kit.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::themed_harness;

// ---- tone of the repeats and handle picking ------------------------------

// The level in dB a curve point stands for, read back off its y.
float level_at(Vec2 point, const EchoToneSetting& s) {
    // The axis runs from +3 dB at the top to -39 dB at the bottom. With the test's 10 to 220 px
    // that is 5 px per dB, so a y of 25 reads as 0 dB.
    return 3.0f - (point.y - s.top) / (s.bottom - s.top) * 42.0f;
}

// Index 0 is checked at the low cut and index 160 at the high cut, where a first-order cut loses
// 3.01 dB. The second repeat has passed both cuts twice and loses 6.02 dB there, while index 80,
// in the middle of the logarithmic axis, stays near 0 dB.
TEST(EchoTone, RepeatsDarkenByTheCutsTheModelAndTheFeedback) {
    EchoToneSetting s;
    s.x0 = s.axis_left = 100.0f;
    s.x1 = 500.0f;
    s.axis_width = 400.0f;
    s.top = 10.0f;
    s.bottom = 220.0f;
    s.low_cut = 20.0f;
    s.high_cut = 20000.0f;
    s.model = 0;
    s.feedback_db = 0.0f;  // feedback 100 %
    EXPECT_NEAR(level_at(echo_tone_point(0, 1, s), s), -3.01f, 0.02f);
    EXPECT_NEAR(level_at(echo_tone_point(160, 1, s), s), -3.01f, 0.02f);
    EXPECT_NEAR(level_at(echo_tone_point(80, 1, s), s), 0.0f, 0.05f);
    EXPECT_NEAR(level_at(echo_tone_point(0, 2, s), s), -6.02f, 0.03f);
    EXPECT_NEAR(level_at(echo_tone_point(160, 2, s), s), -6.02f, 0.03f);
    // The 161 points are evenly spaced in x: index 40 is a quarter of the way, so 100 + 400 / 4 =
    // 200.
    EXPECT_FLOAT_EQ(echo_tone_point(40, 1, s).x, 200.0f);

    s.feedback_db = -80.0f;  // feedback 0
    // At -80 dB a pass the repeat lies far under the -39 dB end of the axis, and its y must stop
    // at the bottom edge instead of running out of the plot.
    for (const std::size_t i : {0u, 80u, 160u}) {
        EXPECT_FLOAT_EQ(echo_tone_point(i, 2, s).y, s.bottom) << i;
    }

    // The Analog model darkens from a corner that falls with the time.
    for (const auto& [time, corner] : {std::pair{0.4f, 2500.0f}, {0.02f, 7000.0f}, {0.005f, 7000.0f},
                                       {2.0f, 1200.0f}}) {
        // The corner is held at both ends: 0.02 s and 0.005 s both give 7000 Hz, and a long time
        // of 2 s still keeps 1200 Hz.
        EXPECT_NEAR(analog_corner(time), corner, 0.5f) << time;
    }
    s.feedback_db = 0.0f;
    s.model = 2;
    s.time = 0.4f;
    // 20 kHz: the high cut's -3 dB and the model's own cut at 2500 Hz.
    const float expected = -3.0103f + 20.0f * std::log10(1.0f / std::sqrt(64.0f + 1.0f));
    EXPECT_NEAR(level_at(echo_tone_point(160, 1, s), s), expected, 0.05f);
}

// The limit is exclusive, so a handle at exactly 14 px is not picked while one at 13.9 px is. In
// the tie both handles are 10 px away (6 and 8 make 10) and list order decides, not the kind. An
// absent handle is passed over even when it lies right under the pointer.
TEST(PickEchoHandle, TheNearestPresentHandleWithin14PixelsTheEarlierOnATie) {
    struct Case {
        const char* name;
        std::vector<EchoHandle> handles;
        Vec2 p;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {"exactly 14 px", {{2, true, {14, 0}}}, {0, 0}, no_echo_handle},
        {"just inside", {{2, true, {13.9f, 0}}}, {0, 0}, 2},
        {"nearest wins", {{0, true, {10, 0}}, {1, true, {0, 5}}}, {0, 0}, 1},
        {"a tie: the earlier", {{3, true, {6, 8}}, {1, true, {-10, 0}}}, {0, 0}, 3},
        {"absent ones are skipped", {{0, false, {0, 0}}, {1, true, {0, 9}}}, {0, 0}, 1},
        {"none", {}, {0, 0}, no_echo_handle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pick_echo_handle(c.handles, c.p), c.kind) << c.name;
    }
}

// ---- echo list and span ---------------------------------------------------

std::vector<float> times_of(const EchoList& list, Echo::Side side) {
    // Keeps the list's order, so the indices used by the ping-pong checks follow the order in
    // which echo_list placed the echoes.
    std::vector<float> out;
    for (const Echo& e : list.view()) {
        if (e.side == side) {
            out.push_back(e.time);
        }
    }
    return out;
}

TEST(EchoList, RepeatsUntilTheLevelFallsBelowTheFloorAtMost24ASide) {
    // The third value is the first echo's level and the second the factor per repeat: 0.3, 0.105,
    // 0.03675 and so on. The fifth is 0.0045 and still listed, the sixth would be about 0.0016 and
    // is not, which leaves five a side.
    const EchoList plain = echo_list({0.375f, 0.35f, 0.3f, 0.0f, false});
    ASSERT_EQ(plain.count, 10u);
    const float levels[] = {0.3f, 0.105f, 0.03675f, 0.0128625f, 0.00450188f};
    for (std::size_t k = 0; k < 5; ++k) {
        // Left and right echoes of the same repeat are neighbours, the left at the even index and
        // the right at the odd one, so repeat k + 1 starts at 2 * k.
        EXPECT_NEAR(plain.echoes[2 * k].level, levels[k], 1e-6f);
        EXPECT_EQ(plain.echoes[2 * k].number, static_cast<int>(k) + 1);
        EXPECT_EQ(plain.echoes[2 * k + 1].side, Echo::Side::Right);
    }
    // Here the raw span is the last echo plus one more delay, 1.875 + 0.375 = 2.25 s. At 120 BPM
    // that is 4.5 beats of 0.5 s, and it goes up to the next whole beat so that the axis ends on a
    // grid line.
    EXPECT_FLOAT_EQ(echo_span(0.375f, 1.875f, 120.0), 2.5f);  // 2.25 s up to 5 beats

    // Without feedback the first echo of each side is still listed, since feedback acts from the
    // second one on.
    EXPECT_EQ(echo_list({0.375f, 0.0f, 0.3f, 0.0f, false}).count, 2u);

    // At a factor of 1 the level stays the same and the floor is not reached, so the cap of 24 a
    // side ends the list. Multiplying by 1 is exact, which is why the levels can be compared with
    // ==.
    const EchoList frozen = echo_list({0.1f, 1.0f, 0.3f, 0.0f, false});
    ASSERT_EQ(frozen.count, 48u);
    for (const Echo& e : frozen.view()) {
        EXPECT_EQ(e.level, 0.3f);
    }

    // Echo n comes at n * 0.3 s plus 0.02 s for each completed pair: 0.3 left, 0.62 right, 0.92
    // left, 1.24 right. The offset thus accumulates along the chain instead of moving just the
    // right side.
    const EchoList pingpong = echo_list({0.3f, 0.5f, 0.5f, 0.02f, true});
    EXPECT_EQ(times_of(pingpong, Echo::Side::Right).at(0), 0.62f);
    const std::vector<float> left = times_of(pingpong, Echo::Side::Left);
    const std::vector<float> right = times_of(pingpong, Echo::Side::Right);
    ASSERT_GE(left.size(), 2u);
    ASSERT_GE(right.size(), 2u);
    EXPECT_FLOAT_EQ(left[0], 0.3f);
    EXPECT_FLOAT_EQ(right[0], 0.62f);
    EXPECT_FLOAT_EQ(left[1], 0.92f);
    EXPECT_FLOAT_EQ(right[1], 1.24f);

    // Both echoes at 4 s would ask for more than 10 s of axis, and the span stops at 10 s, which
    // is 20 whole beats at 120 BPM.
    EXPECT_FLOAT_EQ(echo_span(4.0f, 4.0f, 120.0), 10.0f);
    EXPECT_FLOAT_EQ(echo_span(0.01f, 0.01f, 120.0), 0.5f);  // 0.1 s, one beat
    EXPECT_FLOAT_EQ(echo_span(1.0f, 1.0f, 10.0), 6.0f);  // half a 6 s beat: one beat
    EXPECT_NEAR(echo_span(1.01f, 3.01f, 1000.0), 4.02f, 1e-5f);  // 67 beats: not rounded
}

// ---- the graph, recorded against the real descriptor ----------------------

struct GraphRun {
    ProcessorFake params = registry_access("delay");
    DelayView state;
    std::vector<float> meters;
    std::size_t model = 0;
    Harness h = themed_harness(true, {800, 300});

    Harness::Body body() {
        // The lambda holds a pointer to this run, so the run must stay where it is for as long as
        // the body is in use.
        return [this](Ui& ui) { delay_echo_graph(ui, params, meters, state, model); };
    }
    PaintRecording record() { return h.record(body()); }
    void run() { h.frames_until_idle(body()); }
};

bool has_text(const PaintRecording& rec, std::string_view text) {
    return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; });
}
using testing::text_shape;
// Whether a colour, at whatever opacity, is `side`'s.
bool of_colour(Rgba c, Rgba side) {
    // Colours are recorded with the opacity multiplied in, so it has to be divided out before
    // comparing. Fully transparent fills are turned away first because that division would be by
    // zero. Rounding grows with it: half a step at an alpha of 51 becomes 2.5, which the tolerance
    // of 3 takes in.
    if (c.a == 0) {
        return false;
    }
    const auto near = [&](std::uint8_t premultiplied, std::uint8_t full) {
        return std::abs(static_cast<float>(premultiplied) * 255.0f / static_cast<float>(c.a) - full) < 3.0f;
    };
    return near(c.r, side.r) && near(c.g, side.g) && near(c.b, side.b);
}
bool is_bar(const Shape& s) { return s.kind == Shape::Kind::Rect && s.rounding == 3.0f && s.rect.width() == 5.0f; }
// The echo bars: 5 px wide with corners of 3.
std::size_t bar_count(const PaintRecording& rec, Rgba side) {
    return static_cast<std::size_t>(
        std::count_if(rec.begin(), rec.end(), [&](const Shape& s) { return is_bar(s) && of_colour(s.fill, side); }));
}
std::size_t curve_count(const PaintRecording& rec) {
    std::size_t n = 0;
    for (const Shape& s : rec) {
        // The tone curves are recognised by their 161 points, indices 0 to 160; the spectrum has
        // 128 and is not counted.
        n += s.kind == Shape::Kind::Path && s.points.size() == 161;
    }
    return n;
}
// The axis from 0 s to the span, as the graph at (0, 0) and 800 wide lays it.
float axis_x(float seconds, float span) {
    // The axis starts at x = 24 and is 422 px wide. With a span of 2.5 s one second is 168.8 px,
    // so the default echo at 0.375 s lies at 87.3.
    const float ax = 18.0f + 6.0f;
    const float aw = (464.0f - 18.0f) - ax;
    return ax + seconds / span * aw;
}

TEST(DelayEchoGraph, EchoesAndTextsFollowTheSettings) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, float>> values;
        std::size_t per_side;
        const char* heading;
        const char* beside;
        std::size_t curves;
        const char* last_bar;  // the last bar label and where it sits
        float bar_at, span;
    };
    // At 120 BPM a bar of four beats lasts 2 s, so bar n starts at (n - 1) * 2 s: "Bar 2" at 2 s
    // and "Bar 6" at 10 s, the very end of the longest axis. A null last_bar skips the label
    // check, and the zeros after it are not read. Without feedback the text counts 0 repeats
    // although the first echo still has its bar on each side.
    const Case cases[] = {
        {"defaults", {}, 5, "375 ms", "Repeats: ≈ 5", 4, "Bar 2", 2.0f, 2.5f},
        {"no feedback", {{"feedback", 0}}, 1, "375 ms", "Repeats: ≈ 0", 4, nullptr, 0, 0},
        {"frozen", {{"freeze", 1}, {"time", 100}}, 24, "100 ms", "Frozen: the loop holds", 1, nullptr, 0, 0},
        {"synced", {{"sync", 1}, {"note", 6}}, 5, "1/8 D  ·  375 ms", "Repeats: ≈ 5", 4, nullptr, 0, 0},
        {"long", {{"time", 4000}, {"feedback", 0}}, 1, "4000 ms", "Repeats: ≈ 0", 4, "Bar 6", 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRun g;
        for (const auto& [id, v] : c.values) {
            g.params.values[id] = v;
        }
        const PaintRecording rec = g.record();
        EXPECT_EQ(bar_count(rec, delay_left_colour), c.per_side);
        EXPECT_EQ(bar_count(rec, delay_right_colour), c.per_side);
        EXPECT_TRUE(has_text(rec, c.heading));
        EXPECT_TRUE(has_text(rec, c.beside));
        EXPECT_EQ(curve_count(rec), c.curves);
        EXPECT_TRUE(has_text(rec, "100 Hz to 8.00 kHz"));
        if (c.last_bar != nullptr) {
            const Shape* label = text_shape(rec, c.last_bar);
            ASSERT_NE(label, nullptr);
            EXPECT_NEAR(label->rect.center().x, axis_x(c.bar_at, c.span), 0.5f);
            // Takes the number behind "Bar " and adds one: for "Bar 2" the text "Bar 3" must be
            // absent, which proves that the labelled bar is the last one.
            const std::string next = "Bar " + std::to_string(std::stoi(std::string(c.last_bar).substr(4)) + 1);
            EXPECT_FALSE(has_text(rec, next));
        }
    }
}

TEST(DelayEchoGraph, SixteenthsShowOnlyWhereTheyAreMoreThan8PixelsApart) {
    const auto grid_lines = [](const PaintRecording& rec) {
        std::size_t n = 0;
        for (const Shape& s : rec) {
            // Across the echo lanes only, not the tone's frequency grid.
            n += s.kind == Shape::Kind::Line && s.points[0].x == s.points[1].x && s.points[0].x < 464.0f &&
                 s.points[0].y == 50.0f && s.points[1].y == 254.0f;
        }
        return n;
    };
    GraphRun short_span;  // 2.5 s: 21 sixteenths of 21 px
    EXPECT_EQ(grid_lines(short_span.record()), 21u);
    GraphRun long_span;  // 10 s: 21 beats, sixteenths of 5 px left out
    long_span.params.values["time"] = 4000;
    long_span.params.values["feedback"] = 0;
    EXPECT_EQ(grid_lines(long_span.record()), 21u);
}

TEST(DelayEchoGraph, PingPongEchoesAlternateWithTheOffsetAddedEveryOtherRepeat) {
    GraphRun g;
    g.params.values["pingpong"] = 1;
    g.params.values["offset"] = 20;
    g.params.values["time"] = 200;
    g.params.values["feedback"] = 60;
    const PaintRecording rec = g.record();
    std::vector<float> left, right;
    for (const Shape& s : rec) {
        if (is_bar(s)) {
            (of_colour(s.fill, delay_left_colour) ? left : right).push_back(s.rect.center().x);
        }
    }
    ASSERT_GE(left.size(), 2u);
    ASSERT_GE(right.size(), 2u);
    // t, 2t + 20 (right), 3t + 20 (left), 4t + 40 (right) at equal pixels per second.
    const float px = (left[1] - left[0]) / (0.62f - 0.2f);
    EXPECT_NEAR(right[0] - left[0], px * (0.42f - 0.2f), 0.05f);
    EXPECT_NEAR(right[1] - left[0], px * (0.84f - 0.2f), 0.05f);

    // The sides' letters are words of the interface.
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const PaintRecording french = g.record();
    // The language is shared by the whole program, so it is set back before the assertions: an
    // ASSERT that fails leaves the test at once and would hand French to the tests after it.
    set_language(InterfaceLanguage::English);
    const Shape* left_letter = text_shape(french, "G");
    const Shape* right_letter = text_shape(french, "D");
    ASSERT_NE(left_letter, nullptr);
    ASSERT_NE(right_letter, nullptr);
    EXPECT_EQ(left_letter->fill, delay_left_colour);
    EXPECT_EQ(right_letter->fill, delay_right_colour);
}

// The list must hold 130 values, two levels followed by 128 bands, and at least one band must be
// loud enough to show. Taking one value away removes the curve although the loud band is still in
// the list.
TEST(DelayEchoGraph, TheSpectrumNeedsAllItsMetersAndOneAudibleBand) {
    const auto spectrum = [](std::vector<float> meters) {
        GraphRun g;
        g.meters = std::move(meters);
        const PaintRecording rec = g.record();
        return std::count_if(rec.begin(), rec.end(),
                             [](const Shape& s) { return s.kind == Shape::Kind::Path && s.points.size() == 128; });
    };
    std::vector<float> full(130, -120.0f);
    EXPECT_EQ(spectrum(full), 0);  // every band below -110 dB
    full[70] = -60.0f;
    EXPECT_EQ(spectrum(full), 1);
    full.pop_back();
    EXPECT_EQ(spectrum(full), 0);  // 129 values
}

// The first meter is the incoming signal, whose jumps are stored as onsets; the second is the
// output. An onset lights the bars when its echo comes due, and the clock that times this runs
// while either meter carries signal.
TEST(DelayEchoGraph, TransientsLightTheirEchoesAndTheClockStopsWithTheSignal) {
    GraphRun g;
    g.params.values["feedback"] = 0;  // one echo a side at 375 ms
    // A lit bar has a neutral overlay of the same width, so equal red, green and blue tell it from
    // the coloured bars.
    const auto lit = [](const PaintRecording& rec) {
        return std::count_if(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rect.width() == 5.0f && s.fill.r == s.fill.g &&
                   s.fill.g == s.fill.b && s.fill.a > 0;
        });
    };
    g.meters = {-120.0f, -120.0f};
    // A stretch of silence comes first, so that the jump to -6 dB stands out as an onset.
    for (int i = 0; i < 10; ++i) {
        g.record();
    }
    g.meters = {-6.0f, -120.0f};  // a click
    g.record();
    ASSERT_EQ(g.state.onsets.size(), 1u);
    // Strength rises from 0 at -42 dB to 1 at -6 dB, so this click gives (-6 + 42) / 36 = 1. The
    // detour through a linear gain repeats the conversion in the expected value.
    EXPECT_NEAR(g.state.onsets[0].strength, (20.0f * std::log10(std::pow(10.0f, -6.0f / 20.0f)) + 42.0f) / 36.0f, 1e-5f);
    g.meters = {-120.0f, -20.0f};  // only the echoes sound
    bool flashed = false;
    for (int i = 0; i < 30; ++i) {
        flashed = flashed || lit(g.record()) > 0;
    }
    EXPECT_TRUE(flashed);
    const double before = g.state.clock;
    g.meters = {-120.0f, -120.0f};  // silence: the picture holds still
    g.record();
    g.record();
    EXPECT_EQ(g.state.clock, before);

    GraphRun frozen;
    frozen.params.values["freeze"] = 1;
    frozen.meters = {-120.0f, -120.0f};
    for (int i = 0; i < 10; ++i) {
        frozen.record();
    }
    frozen.meters = {-6.0f, -120.0f};
    frozen.record();
    // A held loop takes in no new sound, so the same click leaves no onset.
    EXPECT_TRUE(frozen.state.onsets.empty());
}

// The brightest flash over the onsets that light an echo, whichever of
// them is newer: the clock stands still and the one echo a side comes at
// 0.375 s, so an onset's age at that echo is 10 - 0.375 - its time.
TEST(DelayEchoGraph, AnEchoFlashesWithTheBrightestOnsetWithinItsLastThreeTenths) {
    struct Case {
        const char* name;
        std::vector<Onset> onsets;  // ages at the echo, oldest first
        float flash;  // 0: not lit
    };
    const auto at = [](double age, float strength) { return Onset{10.0 - 0.375 - age, strength}; };
    const std::vector<Case> cases{
        {"one in its window", {at(0.15, 1.0f)}, 0.5f},
        {"a newer one still on its way", {at(0.15, 1.0f), at(-0.2, 1.0f)}, 0.5f},
        {"an older one too old", {at(0.35, 1.0f), at(0.05, 0.2f)}, (1.0f - 0.05f / 0.3f) * 0.2f},
        {"the brighter of two", {at(0.2, 1.0f), at(0.1, 0.3f)}, 1.0f / 3.0f},
        {"only too old", {at(0.31, 1.0f)}, 0.0f},
    };
    for (const Case& c : cases) {
        GraphRun g;
        g.params.values["feedback"] = 0;
        g.meters = {-120.0f, -120.0f};  // silence: the clock holds
        // The clock is set by hand and silent meters keep it there, so the ages worked out from
        // 10.0 are still exact when the frame is drawn.
        g.state.clock = 10.0;
        g.state.onsets.assign(c.onsets.begin(), c.onsets.end());
        std::vector<float> lit;
        for (const Shape& s : g.record()) {
            if (is_bar(s) && s.fill.a > 0 && s.fill.r == s.fill.g && s.fill.g == s.fill.b) {
                // The overlay has an opacity of 0.6 at full flash, so dividing by it gives back
                // the flash from 0 to 1.
                lit.push_back(static_cast<float>(s.fill.a) / 255.0f / 0.6f);
            }
        }
        if (c.flash == 0.0f) {
            EXPECT_TRUE(lit.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(lit.size(), 2u) << c.name;  // the left echo and the right
        for (const float f : lit) {
            EXPECT_NEAR(f, c.flash, 0.01f) << c.name;
        }
    }
}

// ---- handles --------------------------------------------------------------

Vec2 handle_at(const PaintRecording& rec, Rgba colour) {
    // Takes the first stroked circle whose red and green match; blue is not compared, so handle
    // colours have to differ in one of the other two. If none is found the test is marked as
    // failed, and the origin is returned so that the caller can go on.
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && s.stroke.width > 0 && s.stroke.color.r == colour.r &&
            s.stroke.color.g == colour.g) {
            return s.rect.center();
        }
    }
    ADD_FAILURE() << "no handle";
    return {};
}

struct DragCase {
    const char* name;
    std::vector<std::pair<std::string, float>> values;
    Rgba handle;
    Vec2 by;
    std::string id;
    float written;
};

// The left echo's handle carries two parameters: vertical movement writes the feedback, horizontal
// movement the time or, when synced, the note. Going 50 px up adds 20 %, so 35 becomes 55, while
// 90 would reach 110 and stops at 95. The wide cut drags run past the ends to show each limit.
TEST(DelayEchoGraph, HandleDragsWriteTheirParameterAsOneUndoStep) {
    const DragCase cases[] = {
        {"feedback up", {}, delay_left_colour, {0, -50}, "feedback", 55},
        {"feedback capped", {{"feedback", 90}}, delay_left_colour, {0, -50}, "feedback", 95},
        {"low cut past the right", {}, delay_low_cut_colour, {600, 0}, "low_cut", 2000},
        {"high cut past the left", {}, delay_high_cut_colour, {-600, 0}, "high_cut", 1000},
        // Out to 0.5 s, a beat at 120 BPM: "1/4".
        {"synced note", {{"sync", 1}, {"note", 6}}, delay_left_colour, {axis_x(0.5f, 2.5f) - axis_x(0.375f, 2.5f), 0},
         "note", 8},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRun g;
        for (const auto& [id, v] : c.values) {
            g.params.values[id] = v;
        }
        // On whole pixels, where the pointer lands.
        const Vec2 tip = handle_at(g.record(), c.handle);
        const Vec2 at{std::round(tip.x), std::round(tip.y)};
        g.params.calls.clear();
        g.h.drag(at, {at.x + c.by.x, at.y + c.by.y}, 10);
        g.run();
        g.record();
        std::vector<float> values;
        std::optional<bool> last_changed;
        for (const auto& call : g.params.writes()) {
            EXPECT_NE(call.op, "edit_done");
            EXPECT_EQ(call.op, "set");
            if (call.param == c.id) {
                if (call.changed) {
                    values.push_back(call.value);
                }
                // Unchanged calls are noted too, because the end of a drag is a call that carries
                // no new value. If no call came, the optional stays empty, which does not equal
                // false, and the check below fails.
                last_changed = call.changed;
            }
        }
        ASSERT_FALSE(values.empty());
        EXPECT_NEAR(values.back(), c.written, 0.01f);
        EXPECT_EQ(last_changed, false);  // the release frame hands over no value
        EXPECT_EQ(g.state.drag_kind, -1);
    }
}

// The span depends on the delay time, so a drag that moves the time would rescale the axis under
// the pointer. The scale of the press must be kept until release: 1.2 s is then written at the
// place where 1.2 s was drawn at the start.
TEST(DelayEchoGraph, TheSpanHoldsStillUnderADraggedEcho) {
    GraphRun g;
    g.params.values["feedback"] = 0;  // span 1.125 s rounded to 1.5 s
    const Vec2 at = handle_at(g.record(), delay_left_colour);
    EXPECT_NEAR(at.x, axis_x(0.375f, 1.5f), 0.01f);
    g.params.calls.clear();
    // Out to where 1.2 s lies on the axis as it stood at the press.
    // On whole pixels, where the pointer lands.
    const float to = std::round(axis_x(1.2f, 1.5f));
    g.h.drag(at, {to, at.y}, 12);
    g.run();
    float last = 0.0f;
    for (const auto& call : g.params.changes()) {
        if (call.param == "time") {
            last = call.value;
        }
    }
    const float ax = axis_x(0.0f, 1.5f);
    EXPECT_NEAR(last, (to - ax) / (axis_x(1.5f, 1.5f) - ax) * 1500.0f, 0.05f);
    EXPECT_NEAR(last, 1200.0f, 3.0f);
}

TEST(DelayEchoGraph, DoubleClickingTheRightEchoResetsTheOffset) {
    GraphRun g;
    g.params.values["offset"] = 20;
    const Vec2 at = handle_at(g.record(), delay_right_colour);
    g.params.calls.clear();
    g.h.double_click(at);
    g.run();
    const auto changes = g.params.changes();
    // The reset is one write followed by one edit_done, so it closes as a step of its own.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, "edit_widget");
    EXPECT_EQ(changes[0].param, "offset");
    EXPECT_EQ(changes[0].value, 0.0f);
    EXPECT_EQ(changes[1].op, "edit_done");
}

TEST(DelayEchoGraph, ThePointerGrabsOverAHandleAndWhileDragging) {
    GraphRun g;
    const Vec2 at = handle_at(g.record(), delay_low_cut_colour);
    // 20 px below the handle is outside the 14 px within which it can be picked.
    g.h.move_to({at.x, at.y + 20});
    g.run();
    EXPECT_NE(g.h.ui().cursor(), CursorIcon::Grab);
    g.h.move_to(at);
    g.run();
    EXPECT_EQ(g.h.ui().cursor(), CursorIcon::Grab);
    // The button stays down to the end, so the cursor is read in the middle of the drag. The two
    // moves in separate frames take the pointer well away from the press.
    g.h.press(at).next_frame().move_to({at.x + 30, at.y}).next_frame().move_to({at.x + 40, at.y});
    g.run();
    EXPECT_EQ(g.h.ui().cursor(), CursorIcon::Grabbing);
}

// ---- tap tempo ------------------------------------------------------------

struct TapRun {
    ProcessorFake params = registry_access("delay");
    std::vector<double> taps;
    bool enabled = true;
    Harness h = themed_harness(true, {300, 100});
    Harness::Body body() {
        return [this](Ui& ui) { tap_tempo_button(ui, enabled, params, taps); };
    }
    // One click `gap` seconds after the one before: the click's own frames
    // take a millisecond each, a pause after it the rest.
    void tap(double gap) {
        h.time_step(0.001f);
        h.click({16, 12});
        const int frames = h.frames_until_idle(body());
        // The frames already spent on the click are taken off the pause: with a gap of 0.5 s and 4
        // frames the last step is 0.496 s. The gap must be longer than those frames together.
        h.time_step(static_cast<float>(gap - 0.001 * frames));
        h.frame(body());
    }
};

// The first tap has no interval and writes nothing. The second writes the one gap, the third the
// mean of two, each as a value and an edit_done, which makes four changes. Taps 2.1 s apart lose
// their predecessor before they arrive, so no interval is formed.
TEST(TapTempo, EachTapAfterTheFirstWritesTheMeanIntervalOfTheLastTwoSeconds) {
    TapRun t;
    t.h.frame(t.body());
    t.tap(0.5);
    EXPECT_TRUE(t.params.changes().empty());
    ASSERT_EQ(t.taps.size(), 1u);
    t.tap(0.5);
    t.tap(0.5);
    ASSERT_EQ(t.taps.size(), 3u);
    const auto changes = t.params.changes();
    ASSERT_EQ(changes.size(), 4u);
    for (std::size_t i = 0; i < 4; i += 2) {
        EXPECT_EQ(changes[i].op, "edit_widget");
        EXPECT_EQ(changes[i].param, "time");
        EXPECT_EQ(changes[i + 1].op, "edit_done");
    }
    // The expected times come from the stored taps rather than from the nominal 0.5 s, since the
    // click's own frames shift them slightly.
    const double gap = t.taps[1] - t.taps[0];
    EXPECT_NEAR(gap, 0.5, 0.02);
    EXPECT_NEAR(changes[0].value, gap * 1000.0, 0.01);
    EXPECT_NEAR(changes[2].value, (t.taps[2] - t.taps[0]) / 2.0 * 1000.0, 0.01);

    TapRun slow;
    slow.h.frame(slow.body());
    for (int i = 0; i < 3; ++i) {
        slow.tap(2.1);
    }
    EXPECT_TRUE(slow.params.changes().empty());
    EXPECT_LE(slow.taps.size(), 1u);
}

TEST(TapTempo, DisabledItIsInertWhileOldTapsStillFallAway) {
    TapRun t;
    t.h.frame(t.body());
    t.tap(0.5);
    ASSERT_EQ(t.taps.size(), 1u);
    t.enabled = false;
    t.tap(0.5);
    EXPECT_EQ(t.taps.size(), 1u);
    EXPECT_TRUE(t.params.changes().empty());
    // The stored tap ages while the button is disabled: the pause of 2 s takes it past the window,
    // and the list is emptied although this click adds nothing.
    t.tap(2.0);
    EXPECT_TRUE(t.taps.empty());
}

// ---- the editor -----------------------------------------------------------

float caption_alpha(const PaintRecording& rec, std::string_view caption) {
    const Shape* s = text_shape(rec, caption);
    // A caption that is not drawn gives -1, which no real opacity can equal; the reference caption
    // is therefore asserted to be above 0 before the others are compared with it.
    return s != nullptr ? static_cast<float>(s->fill.a) : -1.0f;
}

TEST(DelayEditor, DigitalGreysTheTapeKnobsUntilAnotherModelIsChosen) {
    ProcessorFake params = registry_access("delay");
    EditorState state;
    Harness h = themed_harness(true, {1000, 700});
    const auto body = [&](Ui& ui) { effect_editor(ui, params, {}, state); };
    h.frame(body);
    PaintRecording rec = h.record(body);
    const float normal = caption_alpha(rec, "Low cut");
    ASSERT_GT(normal, 0.0f);
    EXPECT_LT(caption_alpha(rec, "Wow & flutter"), normal);
    EXPECT_LT(caption_alpha(rec, "Drive"), normal);
    EXPECT_EQ(caption_alpha(rec, "Amount"), normal);
    EXPECT_TRUE(has_text(rec, "375 ms"));

    const Shape* tape = text_shape(rec, "Tape");
    ASSERT_NE(tape, nullptr);
    h.click(tape->rect.center());
    h.frames_until_idle(body);
    EXPECT_EQ(params.values["model"], 1.0f);
    // Recording again replaces the shapes that `tape` points into, so that pointer must not be
    // used from here on.
    rec = h.record(body);
    EXPECT_EQ(caption_alpha(rec, "Wow & flutter"), normal);
    EXPECT_EQ(caption_alpha(rec, "Drive"), normal);
}

// 2.6 rounds to 3 and is brought down to 2, and -1 is brought up to 0. The drawn tone curves stand
// in for the model used. That 2.6 differs from 1 shows that the model really shapes them, without
// which the equal pairs would prove nothing.
TEST(DelayEditor, AStoredModelIsRoundedAndLimitedToAnalog) {
    const auto drawn = [](float model) {
        ProcessorFake params = registry_access("delay");
        params.values["model"] = model;
        params.values["time"] = 1000;  // the Analog tone shows the model
        EditorState state;
        Harness h = themed_harness(true, {1000, 700});
        h.frame([&](Ui& ui) { show_delay_editor(ui, params, {}, state.delay_view); });
        return h.record([&](Ui& ui) { show_delay_editor(ui, params, {}, state.delay_view); });
    };
    const auto curves = [](const PaintRecording& rec) {
        std::vector<std::vector<Vec2>> out;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Path && s.points.size() == 161) {
                out.push_back(s.points);
            }
        }
        return out;
    };
    EXPECT_EQ(curves(drawn(2.6f)), curves(drawn(2.0f)));
    EXPECT_NE(curves(drawn(2.6f)), curves(drawn(1.0f)));
    EXPECT_EQ(curves(drawn(-1.0f)), curves(drawn(0.0f)));
}

TEST(DelayEditor, SyncShowsTheNoteKnobAndGreysTap) {
    ProcessorFake params = registry_access("delay");
    params.values["sync"] = 1;
    EditorState state;
    Harness h = themed_harness(true, {1000, 700});
    const auto body = [&](Ui& ui) { show_delay_editor(ui, params, {}, state.delay_view); };
    h.frame(body);
    const PaintRecording rec = h.record(body);
    EXPECT_TRUE(has_text(rec, "1/8 D"));  // the note under the Time knob
    // With sync on the time follows the note, so Tap is drawn fainter than the Sync caption, which
    // stays at normal strength.
    EXPECT_LT(caption_alpha(rec, "Tap"), caption_alpha(rec, "Sync"));
}

} // namespace
} // namespace orvella::editors
