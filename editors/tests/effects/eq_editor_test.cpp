/*
 * Drives the EQ editor headlessly: frames are run in a harness against a fake processor, pointer,
 * wheel and modifier input is injected, and the result is read back from painted shapes, editor
 * state and the fake's call log. EqRig runs the full editor and MenuRig the band menu by itself;
 * both keep the state and the parameter values between frames, so a write made in one frame is
 * what the next one paints. Tests find things by what was painted (size, colour, stroke width,
 * text), so a change of style in the editor can break a lookup here. Handle and canvas positions
 * come from a real frame, which is why the call log is usually cleared after they are fetched and
 * just before the gesture under test.
 */
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <orvella/editors/effects/eq/eq_editor.hpp>
#include "effects/eq/eq_canvas.hpp"
#include "effects/kit/section_kit.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// Bands are counted from 0 here and from 1 in the ids: id(0, "used") is "b1_used".
std::string id(std::size_t band, std::string_view field) { return dsp::eq_band_param_id(band, field); }

// The plain grid line's colour. The 0 dB line is looked for as this colour scaled by a further
// 2.2, so both factors have to match the canvas.
Rgba grid_colour() { return scale_opacity(dark_palette().text_weak, 0.16f); }

// Fixture for the whole editor. The harness, the fake, the state and the meters outlive the single
// frame, as a gesture is spread over several of them. With meters left empty no spectrum data
// reaches the editor.
struct EqRig {
    Harness h = themed_harness(true, {1000, 900});
    ProcessorFake params = registry_access("eq");
    EqEditorState state;
    std::vector<float> meters;

    EqRig() {
        // Writes are clamped by the fake, so values read back after a gesture are ones the
        // parameters can hold. The rate must agree with the 48000.0 that handle() passes on, or
        // computed handles and painted ones could part for bands placed on their response.
        params.clamp_writes = true;
        params.rate = 48000;
    }
    void body(Ui& ui) { show_eq_editor(ui, params, meters, state); }
    PaintRecording record() {
        return h.record([&](Ui& ui) { body(ui); });
    }
    void settle() {
        h.frames_until_idle([&](Ui& ui) { body(ui); });
    }
    void frame() {
        h.frame([&](Ui& ui) { body(ui); });
    }
    // Puts band b into use by writing the values directly, which bypasses the editor and leaves no
    // editor step in the call log. Fields not named here, such as slope or bypass, keep what they
    // had.
    void band(std::size_t b, float type, float freq, float gain = 0.0f, float q = 1.0f) {
        params.values[id(b, "used")] = 1.0f;
        params.values[id(b, "type")] = type;
        params.values[id(b, "freq")] = freq;
        params.values[id(b, "gain")] = gain;
        params.values[id(b, "q")] = q;
    }
    // The canvas as the last frame painted it: the 340 px rounded well.
    EqAxes axes() {
        // Runs frames until nothing changes any more, so the rectangle is the resting layout and
        // not one from a frame in between.
        settle();
        const PaintRecording rec = record();
        for (const Shape& s : rec) {
            // The canvas is recognised by rounding and height together, compared exactly. The
            // range is looked up from the state, so axes fetched before a change of db_range no
            // longer fit afterwards.
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 340.0f) {
                return {s.rect, eq_display_range(state.db_range).range_db};
            }
        }
        // Records the failure without leaving the test; the caller goes on with zero axes, so
        // later expectations may fail too. The first failure is the one to read.
        ADD_FAILURE() << "no canvas";
        return {};
    }
    // Computes where band b's handle is, with the same model functions the tests check elsewhere,
    // on the axes of the painted canvas. This runs frames as well, through axes().
    Vec2 handle(std::size_t b) {
        const EqAxes a = axes();
        std::vector<float> values;
        // The model addresses values by position, so they are gathered in the order of the
        // descriptor's list and not in that of the fake's own storage.
        for (const dsp::ParamSpec& p : params.info().params) {
            values.push_back(params.values[p.id]);
        }
        const EqUsedBands used = eq_used_bands(values);
        const std::vector<Vec2> at = eq_handle_positions(a, used, values, 48000.0);
        for (std::size_t k = 0; k < used.size(); ++k) {
            // The positions run parallel to the bands in use, not to all sixteen: with bands 0 and
            // 3 in use, band 3 is at index 1.
            if (used[k].first == b) {
                return at[k];
            }
        }
        ADD_FAILURE() << "band " << b << " not in use";
        return {};
    }
    // Sets both flags, so the gesture is seen as modified whichever of the two the editor asks
    // for. The state holds until ctrl(false) is sent, so a test has to release it itself.
    void ctrl(bool down) {
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers.ctrl = down;
        e.modifiers.command = down;
        h.ui().push_event(e);
    }
    // Filters the log by operation and, unless param is empty, by parameter. The result is a copy
    // and stays valid after the log is cleared. For set_many and notify the param field carries
    // the step's name or the message instead of an id.
    std::vector<ProcessorFake::Call> calls_of(std::string_view op, std::string_view param = {}) const {
        std::vector<ProcessorFake::Call> out;
        std::copy_if(params.calls.begin(), params.calls.end(), std::back_inserter(out),
                     [&](const auto& c) { return c.op == op && (param.empty() || c.param == param); });
        return out;
    }
};

std::size_t count_if_shape(const PaintRecording& rec, const std::function<bool(const Shape&)>& pred) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), pred));
}

// Gives the first value written under the name. A missing one reports a failure and returns NAN,
// which compares equal to nothing, so the caller's own comparison fails as well.
float value_of(const ParamValues& values, std::string_view name) {
    for (const auto& [n, v] : values) {
        if (n == name) {
            return v;
        }
    }
    ADD_FAILURE() << name << " not written";
    return NAN;
}

// ---------------------------------------------------------------- gestures

TEST(EqCanvas, DoubleClicksAddBandsWhereTheyLand) {
    EqRig rig;
    EqAxes a = rig.axes();
    // 25 Hz is low enough for a cut of type 3 instead of a bell; such a band gets Q 0.707 and no
    // gain. The frequency has been through pixels and back, hence the tolerance.
    rig.h.double_click({a.x_of(25.0f), a.rect.center().y});
    rig.settle();
    auto added = rig.calls_of("set_many");
    // The whole band arrives in a single set_many, so adding it is one step and not one for each
    // parameter.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].param, "Add EQ band");
    EXPECT_FLOAT_EQ(value_of(added[0].values, "b1_type"), 3.0f);
    EXPECT_NEAR(value_of(added[0].values, "b1_freq"), 25.0f, 0.05f);
    EXPECT_FLOAT_EQ(value_of(added[0].values, "b1_gain"), 0.0f);
    EXPECT_FLOAT_EQ(value_of(added[0].values, "b1_q"), 0.707f);
    EXPECT_FLOAT_EQ(value_of(added[0].values, "b1_slope"), 1.0f);
    EXPECT_EQ(rig.state.selected, 0u);

    // ±12 dB: 39 px above the centre line is 12 × 39 / 156 = 3 dB.
    rig.params.calls.clear();
    a = rig.axes();
    rig.h.double_click({a.x_of(1000.0f), a.rect.center().y - 39.0f});
    rig.settle();
    added = rig.calls_of("set_many");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FLOAT_EQ(value_of(added[0].values, "b2_type"), 0.0f);
    EXPECT_NEAR(value_of(added[0].values, "b2_freq"), 1000.0f, 1.0f);
    EXPECT_NEAR(value_of(added[0].values, "b2_gain"), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(value_of(added[0].values, "b2_q"), 1.0f);
    EXPECT_EQ(rig.state.selected, 1u);
}

TEST(EqCanvas, SixteenBandsAreTheMostAndADoubleClickedHandleGoes) {
    EqRig rig;
    // All sixteen handles are stacked at 5000 Hz on the 0 dB line. The double click at 100 Hz and
    // 60 px higher is far from them, so it asks for a new band and does not remove one.
    for (std::size_t b = 0; b < dsp::k_eq_bands; ++b) {
        rig.band(b, 0.0f, 5000.0f);
    }
    EqAxes a = rig.axes();
    rig.params.calls.clear();
    rig.h.double_click({a.x_of(100.0f), a.rect.center().y - 60.0f});
    rig.settle();
    EXPECT_TRUE(rig.calls_of("set_many").empty());
    ASSERT_FALSE(rig.calls_of("notify").empty());
    EXPECT_EQ(rig.calls_of("notify")[0].param, "The EQ has 16 bands at most");

    EqRig one;
    one.band(0, 0.0f, 1000.0f, 3.0f);
    const Vec2 at = one.handle(0);
    one.params.calls.clear();
    one.h.double_click(at);
    one.settle();
    const auto removed = one.calls_of("set_many");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].param, "Remove EQ band");
    // Removal writes the used flag and nothing else; the band's other values stay for a later add.
    EXPECT_EQ(removed[0].values, (ParamValues{{"b1_used", 0.0f}}));
}

TEST(EqCanvas, APlainDragMovesANotchCtrlOnlyItsQ) {
    EqRig rig;
    rig.band(0, 5.0f, 1000.0f, 0.0f, 2.0f);
    const EqAxes a = rig.axes();
    const Vec2 at = rig.handle(0);
    rig.params.calls.clear();
    // The pointer also goes up 20 px, which on a bell would change the gain. A notch has none, so
    // no gain may be written and Q has to stay at 2.
    rig.h.drag(at, {at.x + 100.0f, at.y - 20.0f}, 5);
    rig.settle();
    EXPECT_NEAR(rig.params.values["b1_freq"], a.freq_at(at.x + 100.0f), 0.5f);
    EXPECT_FLOAT_EQ(rig.params.values["b1_q"], 2.0f);
    EXPECT_TRUE(rig.calls_of("set", "b1_gain").empty());
    // Writes to Q are allowed during the plain drag as long as they are marked unchanged.
    for (const auto& c : rig.calls_of("set", "b1_q")) {
        EXPECT_FALSE(c.changed);
    }
    // Every write carried the canvas's response; the last one its end, so
    // the access closes the one step of the whole drag.
    const auto sets = rig.calls_of("set");
    ASSERT_FALSE(sets.empty());
    EXPECT_TRUE(sets.back().response.drag_stopped);
    EXPECT_FALSE(sets.back().changed);
    EXPECT_TRUE(std::all_of(sets.begin(), sets.end(), [&](const auto& c) { return c.response.id == sets[0].response.id; }));
    // A drag is closed by the drag_stopped response on its last write, so a separate edit_done
    // would be one end too many.
    EXPECT_TRUE(rig.calls_of("edit_done").empty());

    const float freq = rig.params.values["b1_freq"];
    // The first drag moved the handle, so its place is computed afresh; pressing at the old spot
    // would miss it.
    const Vec2 moved = rig.handle(0);
    rig.params.calls.clear();
    rig.ctrl(true);
    // Going up 80 px with Ctrl held doubles Q, from 2 to 4. The pointer keeps its x, and the
    // frequency must come out exactly as it was.
    rig.h.drag(moved, {moved.x, moved.y - 80.0f}, 4);
    // One frame with Ctrl still down, so the cursor is checked before the modifier is released.
    rig.frame();
    EXPECT_EQ(rig.h.ui().cursor(), CursorIcon::ResizeVertical);
    rig.settle();
    rig.ctrl(false);
    rig.settle();
    EXPECT_FLOAT_EQ(rig.params.values["b1_freq"], freq);
    EXPECT_NEAR(rig.params.values["b1_q"], 4.0f, 0.02f);
    for (const auto& c : rig.calls_of("set", "b1_freq")) {
        EXPECT_FALSE(c.changed);
    }
}

TEST(EqCanvas, ABandRemovedMidDragIsNoLongerWritten) {
    EqRig rig;
    rig.band(0, 0.0f, 1000.0f, 0.0f);
    const Vec2 at = rig.handle(0);
    // next_frame() separates the press from the move, so the editor sees the button go down on the
    // handle first and then a drag starting there.
    rig.h.move_to(at).press(at).next_frame().move_to({at.x + 20.0f, at.y - 20.0f});
    rig.settle();
    ASSERT_FALSE(rig.calls_of("set", "b1_gain").empty());
    // Undone, say, while the button is still down.
    rig.params.values["b1_used"] = 0.0f;
    rig.params.calls.clear();
    rig.h.move_to({at.x + 40.0f, at.y - 40.0f}).next_frame().release({at.x + 40.0f, at.y - 40.0f});
    rig.settle();
    EXPECT_TRUE(rig.calls_of("set").empty());
    // Taken back into use, the band is not dragged by the next plain move:
    // the drag's memory went with its end.
    rig.params.values["b1_used"] = 1.0f;
    rig.h.move_to({at.x + 60.0f, at.y});
    rig.settle();
    EXPECT_TRUE(rig.calls_of("set").empty());
}

// 40 points of wheel multiply Q by 1.06 and -40 divide by it: from 1 that is 1.06 or 1 / 1.06 =
// 0.9433963. A step up and a step down therefore cancel out.
TEST(EqCanvas, TheWheelStepsQOneUndoStepEach) {
    for (const auto& [delta, expected] : {std::pair{40.0f, 1.06f}, std::pair{-40.0f, 0.9433963f}}) {
        EqRig rig;
        rig.band(0, 0.0f, 1000.0f);
        const Vec2 at = rig.handle(0);
        // The wheel acts on the hovered handle, so the pointer is placed and the hover left to
        // settle first; the Grab cursor confirms it.
        rig.h.move_to(at);
        rig.settle();
        EXPECT_EQ(rig.h.ui().cursor(), CursorIcon::Grab);
        rig.params.calls.clear();
        rig.h.wheel({0.0f, delta}, WheelUnit::Point);
        rig.settle();
        const auto qs = rig.calls_of("set", "b1_q");
        ASSERT_EQ(qs.size(), 1u);
        EXPECT_FLOAT_EQ(qs[0].value, expected);
        // The step is closed at once: the next write is its end.
        const auto writes = rig.params.writes();
        // Skips writes marked unchanged, to find the one that really altered Q. A wheel turn has
        // no drag end to close its step, so edit_done has to follow directly.
        const auto it = std::find_if(writes.begin(), writes.end(),
                                     [](const auto& c) { return c.op == "set" && c.param == "b1_q" && c.changed; });
        ASSERT_NE(it, writes.end());
        ASSERT_NE(it + 1, writes.end());
        EXPECT_EQ((it + 1)->op, "edit_done");
    }
}

TEST(EqCanvas, TheNearestHandleWithinReachIsHovered) {
    EqUsedBands used{{0, dsp::EqBand{}}, {1, dsp::EqBand{}}};
    const std::vector<Vec2> handles{{100.0f, 100.0f}, {110.0f, 100.0f}};
    // 8 px from the first, 6 from the second.
    EXPECT_EQ(eq_hovered_band(used, handles, Vec2{106.4f, 104.8f}), 1u);
    EXPECT_EQ(eq_hovered_band(used, handles, Vec2{105.0f, 100.0f}), 0u);  // a tie: the earlier
    // 18 px straight below the first handle, and over 20 px from the second, is out of reach of
    // both. Without a pointer there is no hover either.
    EXPECT_EQ(eq_hovered_band(used, handles, Vec2{100.0f, 118.0f}), std::nullopt);
    EXPECT_EQ(eq_hovered_band(used, handles, std::nullopt), std::nullopt);
}

// Bands 0 and 3 are used so that the index in the list of used bands (1) differs from the band
// number (3); a mix-up of the two would select or remove the wrong band.
TEST(EqCanvas, ARightClickOnAHandleOpensItsMenu) {
    EqRig rig;
    rig.band(0, 0.0f, 200.0f, 2.0f);
    rig.band(3, 0.0f, 4000.0f, -2.0f);
    const Vec2 at = rig.handle(3);
    rig.h.click(at, PointerButton::Secondary);
    rig.settle();
    // The secondary click selects the band too, and the menu's title counts from 1, so band 3
    // reads "Band 4".
    EXPECT_EQ(rig.state.selected, 3u);
    PaintRecording rec = rig.record();
    EXPECT_NE(text_shape(rec, "Band 4"), nullptr);
    EXPECT_NE(text_shape(rec, "Remove"), nullptr);
    // The menu's Remove takes the band out and closes the menu.
    rig.params.calls.clear();
    rig.h.click(text_shape(rec, "Remove")->rect.center());
    rig.settle();
    const auto removed = rig.calls_of("set_many");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].values, (ParamValues{{"b4_used", 0.0f}}));
    rec = rig.record();
    EXPECT_EQ(text_shape(rec, "Remove"), nullptr);
}

// ---------------------------------------------------------------- painting

std::vector<std::string> level_labels(const PaintRecording& rec) {
    // Level labels are told from other text by their 9.5 size and leading sign; zero qualifies
    // because it is written "+0". They come out in the order painted, from the lowest level up.
    std::vector<std::string> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.font.size == 9.5f && (s.text[0] == '+' || s.text[0] == '-')) {
            out.push_back(s.text);
        }
    }
    return out;
}

TEST(EqPainting, LevelGridFollowsTheRange) {
    EqRig rig;
    // db_range is an index and not a level in dB: 0 stands for ±3 dB in steps of 1, 3 for ±30 dB
    // in steps of 6.
    rig.state.db_range = 0;
    rig.settle();
    PaintRecording rec = rig.record();
    EXPECT_EQ(level_labels(rec), (std::vector<std::string>{"-3", "-2", "-1", "+0", "+1", "+2", "+3"}));
    // Exactly one line at the canvas's middle may have the stronger colour: the 0 dB line stands
    // out from the grid.
    const Rgba brighter = scale_opacity(grid_colour(), 2.2f);
    const EqAxes a = rig.axes();
    EXPECT_EQ(count_if_shape(rec,
                             [&](const Shape& s) {
                                 return s.kind == Shape::Kind::Line && s.stroke.color == brighter &&
                                        s.points[0].y == a.rect.center().y;
                             }),
              1u);
    rig.state.db_range = 3;
    rig.settle();
    rec = rig.record();
    EXPECT_EQ(level_labels(rec), (std::vector<std::string>{"-30", "-24", "-18", "-12", "-6", "+0", "+6", "+12",
                                                           "+18", "+24", "+30"}));
}

TEST(EqPainting, ABellBeyondTheRangeSitsOnItsTopLine) {
    EqRig rig;
    // A range of ±3 dB with a gain of 12 dB. The handle is held at +3 dB, which lies 156 px above
    // the middle of the 340 px canvas, so 170 - 156 = 14 px below its top edge.
    rig.state.db_range = 0;
    rig.band(0, 0.0f, 1000.0f, 12.0f);
    const EqAxes a = rig.axes();
    const PaintRecording rec = rig.record();
    const Rgba c = eq_band_colour(0);
    // The band row paints a chip in the same fill, so taking the first match relies on the canvas
    // being painted ahead of the row.
    const auto disc = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Circle && s.fill == c;
    });
    ASSERT_NE(disc, rec.end());
    EXPECT_FLOAT_EQ(disc->rect.center().y, a.rect.min.y + 14.0f);
    EXPECT_FLOAT_EQ(disc->rounding, 9.0f);  // selected
    // The band's own line is held to the canvas; the total one is not.
    const auto own = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.stroke.color == scale_opacity(c, 0.8f);
    });
    ASSERT_NE(own, rec.end());
    ASSERT_EQ(own->points.size(), 241u);
    // y grows downwards, so the smallest y is the curve's peak. Unheld, 12 dB would be 12 / 3 ×
    // 156 = 624 px above the middle, far past the edge 170 px away.
    EXPECT_FLOAT_EQ(std::min_element(own->points.begin(), own->points.end(),
                                     [](Vec2 p, Vec2 q) { return p.y < q.y; })->y,
                    a.rect.min.y);
    // The total curve is known by its 2.2 px stroke. Its peak has to lie above the canvas, which
    // shows that its points are not clamped as the band's own are.
    const auto total = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.stroke.width == 2.2f;
    });
    ASSERT_NE(total, rec.end());
    EXPECT_LT(std::min_element(total->points.begin(), total->points.end(),
                               [](Vec2 p, Vec2 q) { return p.y < q.y; })->y,
              a.rect.min.y);
}

std::size_t paths_in(const PaintRecording& rec, Rgba colour) {
    return count_if_shape(rec, [&](const Shape& s) { return s.kind == Shape::Kind::Path && s.stroke.color == colour; });
}

// Analyzer mode 0 draws neither spectrum, 1 the output and 2 input and output. The hold is
// independent of it: its amber curve is painted even in mode 0.
TEST(EqPainting, SpectraByAnalyzerModeAndTheHold) {
    const Palette pal = dark_palette();
    const Rgba amber{162, 140, 45, 179};
    const Rgba input = scale_opacity(pal.text_weak, 0.45f);
    const Rgba output = scale_opacity(pal.accent, 0.45f);
    EqRig rig;
    rig.meters.assign(272, -60.0f);
    rig.state.analyzer = 0;
    // Starts the hold as an empty list. The frames that follow size it to 128 entries and take in
    // the current readings of -60.
    rig.state.hold.emplace();
    rig.settle();
    PaintRecording rec = rig.record();
    EXPECT_EQ(paths_in(rec, amber), 1u);
    EXPECT_EQ(paths_in(rec, input), 0u);
    EXPECT_EQ(paths_in(rec, output), 0u);
    ASSERT_EQ(rig.state.hold->size(), 128u);
    EXPECT_FLOAT_EQ((*rig.state.hold)[10], -60.0f);

    // Louder raises it, quieter and unknown readings leave it.
    rig.meters[10] = -40.0f;
    // Painting a frame is what updates the hold, so record() is called here for that effect and
    // its result is dropped.
    rig.record();
    EXPECT_FLOAT_EQ((*rig.state.hold)[10], -40.0f);
    rig.meters[10] = -70.0f;
    rig.meters[11] = NAN;
    rig.record();
    EXPECT_FLOAT_EQ((*rig.state.hold)[10], -40.0f);
    EXPECT_FLOAT_EQ((*rig.state.hold)[11], -60.0f);

    rig.state.analyzer = 2;
    rec = rig.record();
    EXPECT_EQ(paths_in(rec, input), 1u);
    EXPECT_EQ(paths_in(rec, output), 1u);
    rig.state.analyzer = 1;
    rec = rig.record();
    EXPECT_EQ(paths_in(rec, input), 0u);
    EXPECT_EQ(paths_in(rec, output), 1u);
    rig.state.analyzer = 2;
    // 272 readings are needed for the input spectrum. One short, it is left out completely while
    // the output is still drawn, so a partial block is not painted.
    rig.meters.resize(271);
    rec = rig.record();
    EXPECT_EQ(paths_in(rec, input), 0u);
    EXPECT_EQ(paths_in(rec, output), 1u);
}

TEST(EqPainting, HandlesShowBypassPlacementAndDynamics) {
    EqRig rig;
    rig.band(0, 0.0f, 500.0f, 4.0f);
    rig.params.values["b1_bypass"] = 1.0f;
    rig.band(1, 0.0f, 3000.0f, 3.0f);
    rig.params.values["b2_place"] = 1.0f;
    rig.params.values["b2_dyn"] = 1.0f;
    // The range is added to the gain: 3 - 6 = -3 dB is where the reach line has to end.
    rig.params.values["b2_range"] = -6.0f;
    rig.meters.assign(144, -120.0f);
    // The bands' live gain changes start at entry 128, so 129 belongs to band 1. Its ring sits at
    // 3 - 2 = +1 dB.
    rig.meters[129] = -2.0f;
    const EqAxes a = rig.axes();
    PaintRecording rec = rig.record();
    const Rgba c0 = eq_band_colour(0);
    const Rgba c1 = eq_band_colour(1);
    // Bypassed and selected: a ring, no disc, a flat line on 0 dB.
    EXPECT_EQ(count_if_shape(rec, [&](const Shape& s) { return s.kind == Shape::Kind::Circle && s.fill == c0; }), 0u);
    EXPECT_EQ(count_if_shape(rec,
                             [&](const Shape& s) {
                                 return s.kind == Shape::Kind::Circle && s.stroke == Stroke{1.5f, scale_opacity(c0, 0.6f)};
                             }),
              1u);
    const auto flat = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.stroke.color == scale_opacity(c0, 0.8f);
    });
    ASSERT_NE(flat, rec.end());
    // The band has 4 dB of gain, yet its own curve must lie on the middle line along its full
    // length: bypass takes the response out, not just the fill of the handle.
    EXPECT_TRUE(std::all_of(flat->points.begin(), flat->points.end(),
                            [&](Vec2 p) { return std::abs(p.y - a.rect.center().y) < 1e-3f; }));
    const Shape* one = text_shape(rec, "1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->fill, c0);

    // The left-placed dynamic bell: "L" 7 px under its 7.5 px handle, the
    // reach of its range down to -3 dB and its ring at +1 dB.
    const float hx = a.x_of(3000.0f);
    const float hy = a.y_of(3.0f);
    const Shape* letter = text_shape(rec, "L");
    ASSERT_NE(letter, nullptr);
    // The language is shared by the whole program, so it has to be set back below or later tests
    // would look for English words in vain. The check in between is an EXPECT for that reason: a
    // failing ASSERT would leave before the reset.
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    EXPECT_NE(text_shape(rig.record(), "G"), nullptr) << "the place's letter is a word of the interface";
    set_language(InterfaceLanguage::English);
    EXPECT_NEAR(letter->rect.center().x, hx, 0.5f);
    EXPECT_NEAR(letter->rect.center().y, hy + 7.5f + 7.0f, 1.0f);
    EXPECT_EQ(count_if_shape(rec,
                             [&](const Shape& s) {
                                 // The reach is the 3 px wide line; its second point is the far
                                 // end, away from the handle.
                                 return s.kind == Shape::Kind::Line && s.stroke.width == 3.0f &&
                                        std::abs(s.points[1].y - a.y_of(-3.0f)) < 1e-3f;
                             }),
              1u);
    EXPECT_EQ(count_if_shape(rec,
                             [&](const Shape& s) {
                                 return s.kind == Shape::Kind::Circle && s.rounding == 6.0f &&
                                        s.stroke == Stroke{2.0f, c1} && std::abs(s.rect.center().y - a.y_of(1.0f)) < 1e-3f;
                             }),
              1u);
}

TEST(EqPainting, ReadoutNamesFrequencyNoteAndLevel) {
    // Notes are the nearest semitone counted from A4 = 440 Hz. 20 Hz is 53.5 semitones below,
    // which rounds to D#0; 1000 Hz is 14.2 above, which gives B5.
    EXPECT_EQ(eq_note_name(20.0f), "D#0");
    EXPECT_EQ(eq_note_name(20000.0f), "D#10");
    EXPECT_EQ(eq_note_name(440.0f), "A4");
    EXPECT_EQ(eq_readout_text(1000.0f, 3.0f), "1.00 kHz  B5  +3.0 dB");
    // -1.25 is exact in binary and lies halfway between two tenths; the formatter rounds it to the
    // even digit, -1.2.
    EXPECT_EQ(eq_readout_text(440.0f, -1.25f), "440 Hz  A4  -1.2 dB");

    EqRig rig;
    const EqAxes a = rig.axes();
    // The pointer is put exactly on the left edge and later on the right one: both still count as
    // on the canvas and read as the two ends of the axis, 20 Hz and 20 kHz.
    rig.h.move_to({a.rect.min.x, a.rect.center().y});
    rig.settle();
    PaintRecording rec = rig.record();
    EXPECT_NE(text_shape(rec, "20 Hz  D#0  +0.0 dB"), nullptr);
    rig.h.move_to({a.rect.max.x, a.rect.center().y});
    rig.settle();
    rec = rig.record();
    EXPECT_NE(text_shape(rec, "20.00 kHz  D#10  +0.0 dB"), nullptr);
    EXPECT_NE(text_shape(rec, "Double-click to add a band"), nullptr);
}

// ---------------------------------------------------------------- band row, bar, menu

TEST(EqBandRow, ChipsInBandColoursAndTheSoloLine) {
    EqRig rig;
    // All three bands share one place on the canvas, while the row still has to show a chip for
    // each.
    for (const std::size_t b : {0u, 3u, 6u}) {
        rig.band(b, 0.0f, 1000.0f);
    }
    rig.settle();
    PaintRecording rec = rig.record();
    for (const std::size_t b : {0u, 3u, 6u}) {
        EXPECT_EQ(count_if_shape(rec,
                                 [&](const Shape& s) {
                                     return s.kind == Shape::Kind::Circle && s.rounding == 9.0f &&
                                            s.fill == eq_band_colour(b) && s.rect.height() == 18.0f &&
                                            s.clip.height() != 340.0f;
                                 }),
                  1u)
            << b;
        const std::string n = std::to_string(b + 1);
        EXPECT_EQ(count_if_shape(rec,
                                 [&](const Shape& s) {
                                     return s.kind == Shape::Kind::Text && s.text == n && s.font.size == 10.0f;
                                 }),
                  1u);
    }

    EqRig empty;
    // The solo names a band that is not in use. It must be shown all the same, next to the hint
    // for an empty EQ, so that an active solo stays visible.
    empty.state.solo = 4;
    empty.settle();
    rec = empty.record();
    EXPECT_NE(text_shape(rec, "Double-click the curve to add a band"), nullptr);
    const Shape* alone = text_shape(rec, "Band 5 alone");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->fill, signal_amber);
}

TEST(EqAnalyzerBar, HoldTwiceReturnsToNone) {
    EqRig rig;
    rig.state.hold.reset();
    rig.settle();
    const PaintRecording rec = rig.record();
    const Shape* hold = text_shape(rec, "Hold");
    ASSERT_NE(hold, nullptr);
    // Kept as a plain position: both clicks go to the same spot, so the button may not move when
    // the hold is switched on.
    const Vec2 at = hold->rect.center();
    rig.h.click(at);
    rig.settle();
    EXPECT_TRUE(rig.state.hold.has_value());
    rig.h.click(at);
    rig.settle();
    EXPECT_FALSE(rig.state.hold.has_value());
    const PaintRecording after = rig.record();
    const Shape* out = text_shape(after, "Output");
    ASSERT_NE(out, nullptr);
    rig.h.click(out->rect.center());
    rig.settle();
    EXPECT_EQ(rig.state.analyzer, 1u);
}

// Fixture for the band menu without canvas or hover. The band defaults to 0 but is not put into
// use, so a test wanting the menu's rows has to set b1_used first.
struct MenuRig {
    Harness h = themed_harness(true, {600, 600});
    ProcessorFake params = registry_access("eq");
    EqEditorState state;
    std::optional<std::size_t> band = 0;

    void body(Ui& ui) {
        // Rebuilt for every frame from the fake, so what one click writes is what the menu shows
        // when the next one looks for its button.
        std::vector<float> values;
        for (const dsp::ParamSpec& p : params.info().params) {
            values.push_back(params.values[p.id]);
        }
        eq_band_menu(ui, band, values, params, state);
    }
    PaintRecording record() {
        h.frames_until_idle([&](Ui& ui) { body(ui); });
        return h.record([&](Ui& ui) { body(ui); });
    }
    void click(std::string_view text) {
        const PaintRecording rec = record();
        const Shape* s = text_shape(rec, text);
        // A fatal failure here ends click() and not the calling test, which then goes on to check
        // its own expectations.
        ASSERT_NE(s, nullptr) << text;
        // Cleared between finding the text and clicking it, so steps() afterwards holds what this
        // one click wrote.
        params.calls.clear();
        h.click(s->rect.center());
        h.frames_until_idle([&](Ui& ui) { body(ui); });
    }
    std::vector<ProcessorFake::Call> steps() const {
        std::vector<ProcessorFake::Call> out;
        std::copy_if(params.calls.begin(), params.calls.end(), std::back_inserter(out),
                     [](const auto& c) { return c.op == "set_many"; });
        return out;
    }
};

TEST(EqBandMenu, RowsFollowTheBandType) {
    struct Case {
        float type;
        float gain;
        bool slope, dynamic, gain_buttons;
    };
    // Gain buttons need a type with gain and a level that differs from zero: type 7 at 3 dB has
    // them, the bell at 0.04 dB counts as flat and has not. Type 7 also shows that having a gain
    // does not make a band dynamic. "48" stands for the slope choices, which appear for the cut
    // alone.
    for (const Case& c : {Case{5.0f, 0.0f, false, false, false}, Case{7.0f, 3.0f, false, false, true},
                          Case{0.0f, 0.04f, false, true, false}, Case{3.0f, 0.0f, true, false, false},
                          Case{1.0f, -6.0f, false, true, true}}) {
        MenuRig rig;
        rig.params.values["b1_used"] = 1.0f;
        rig.params.values["b1_type"] = c.type;
        rig.params.values["b1_gain"] = c.gain;
        const PaintRecording rec = rig.record();
        EXPECT_NE(text_shape(rec, "Band 1"), nullptr);
        EXPECT_EQ(text_shape(rec, "48") != nullptr, c.slope) << c.type;
        EXPECT_EQ(text_shape(rec, "Dynamic") != nullptr, c.dynamic) << c.type;
        EXPECT_EQ(text_shape(rec, "Gain to 0 dB") != nullptr, c.gain_buttons) << c.type;
        EXPECT_EQ(text_shape(rec, "Flip the gain") != nullptr, c.gain_buttons) << c.type;
        EXPECT_NE(text_shape(rec, "Solo"), nullptr);
        EXPECT_NE(text_shape(rec, "Bypass"), nullptr);
        const Shape* remove = text_shape(rec, "Remove");
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->fill, signal_red);
    }
    // No band at all and a band that is not in use are different inputs with the same result, the
    // hint.
    MenuRig none;
    none.band.reset();
    EXPECT_NE(text_shape(none.record(), "Double-click the curve to add a band"), nullptr);
    MenuRig unused;
    EXPECT_NE(text_shape(unused.record(), "Double-click the curve to add a band"), nullptr);
}

TEST(EqBandMenu, GainButtonsAndSwitches) {
    MenuRig rig;
    rig.params.values["b1_used"] = 1.0f;
    rig.params.values["b1_gain"] = -30.0f;
    rig.click("Flip the gain");
    ASSERT_EQ(rig.steps().size(), 1u);
    EXPECT_EQ(rig.steps()[0].param, "EQ band gain");
    EXPECT_EQ(rig.steps()[0].values, (ParamValues{{"b1_gain", 30.0f}}));
    // Works on the +30 dB the flip has just written, and the button is still there because the
    // gain is not zero. From here on the gain buttons are gone, so they have to be tested first.
    rig.click("Gain to 0 dB");
    ASSERT_EQ(rig.steps().size(), 1u);
    EXPECT_EQ(rig.steps()[0].values[0].second, 0.0f);

    rig.click("Bypass");
    ASSERT_EQ(rig.steps().size(), 1u);
    EXPECT_EQ(rig.steps()[0].param, "Bypass EQ band");
    EXPECT_EQ(rig.steps()[0].values, (ParamValues{{"b1_bypass", 1.0f}}));
    rig.click("Dynamic");
    ASSERT_EQ(rig.steps().size(), 1u);
    EXPECT_EQ(rig.steps()[0].param, "Dynamic EQ band");
    EXPECT_EQ(rig.steps()[0].values, (ParamValues{{"b1_dyn", 1.0f}}));

    // Solo: on another band it moves there; unticked it is released.
    rig.state.solo = 5;
    rig.click("Solo");
    EXPECT_EQ(rig.state.solo, 0u);
    rig.click("Solo");
    EXPECT_FALSE(rig.state.solo.has_value());
    // click() cleared the log, so this is the call made by the release and not the one from moving
    // the solo. Solo goes out as a live value and adds no set_many, so it is not part of the
    // parameter steps.
    const auto live = std::find_if(rig.params.calls.begin(), rig.params.calls.end(),
                                   [](const auto& c) { return c.op == "set_live"; });
    ASSERT_NE(live, rig.params.calls.end());
    EXPECT_EQ(live->param, "solo");
    EXPECT_FALSE(live->changed);
    EXPECT_TRUE(rig.steps().empty());
}

TEST(EqCanvas, TooltipNamesTheBandAndTheGestures) {
    ProcessorFake params = registry_access("eq");
    dsp::EqBand b;
    b.freq_hz = 1000.0f;
    b.gain_db = 3.0f;
    b.q = 0.71f;
    EXPECT_EQ(eq_band_tooltip(params, 2, b),
              "Band 3: Bell, 1.00 kHz, +3.0 dB, Q 0.71\n"
              "Drag to move, Ctrl+drag or wheel for Q, double-click to remove, right-click for more");
    b.kind = dsp::EqBandKind::notch;
    b.freq_hz = 55.5f;
    // The gain is still 3 dB in b, but a notch has none and its tooltip leaves the level out. 32
    // characters reach one past the line break, enough to see that the gestures follow.
    EXPECT_EQ(eq_band_tooltip(params, 0, b).substr(0, 32), "Band 1: Notch, 55.5 Hz, Q 0.71\nD");
}

// Goes through the general effect_editor with no meters and a fresh state, and looks for texts of
// the analyzer bar to show that the EQ's own editor was chosen.
TEST(EqEditor, TheDispatcherDrawsIt) {
    Harness h = themed_harness(true, {1000, 900});
    ProcessorFake params = registry_access("eq");
    EditorState state;
    const PaintRecording rec = h.record([&](Ui& ui) { effect_editor(ui, params, {}, state); });
    EXPECT_NE(text_shape(rec, "Analyzer"), nullptr);
    EXPECT_NE(text_shape(rec, "Output"), nullptr);
}

} // namespace
} // namespace orvella::editors
