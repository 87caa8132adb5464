// The drive editor against the registry's descriptor: the spectrum points
// it shares with the reverb graph, the drive and tone curves from the
// processor's own sections, the six points and their gestures, and the
// knob panel with its Auto gain rule.
#include <orvella/dsp/drive.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/drive/drive_graph.hpp"
#include "effects/kit/spectrum_points.hpp"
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
using testing::themed_harness;

// The natural logarithm of 1000, the ratio between the axis ends of 20 Hz and 20 kHz.
constexpr float ln_range = 6.9077554f;
// The two spectra have the same point count and stroke width, so these exact colours are what
// tells them apart in a recording.
constexpr Rgba output_line{43, 118, 133, 153};
constexpr Rgba input_line{86, 88, 92, 102};
// The position in this array is the point's index throughout the tests: 0 drive, 1 low cut, 2
// focus, 3 bass, 4 middle and 5 tone.
constexpr std::array<Rgba, 6> point_colors{drive_orange, drive_red, drive_yellow, drive_blue, drive_green, drive_violet};

// ---- spectrum points ------------------------------------------------------

float level_at(const std::vector<Vec2>& points, std::size_t i) {
    // The test axis: top 0, bottom 112, so y = 16 − level.
    return 16.0f - points[i].y;
}

// Levels are limited to -96..+16 dB and then smoothed with weights of a quarter, a half and a
// quarter. A single 0 dB band over a floor of -96 shows this: it falls to -48, its neighbours rise
// by 24 to -72, and the bands beyond stay put. At the ends a flat input stays flat, so the missing
// neighbour does not pull the edge down. A list shorter than 128 or silent throughout gives no
// curve.
TEST(SpectrumPoints, CurveOrNoneAndTheLevelsAfterSmoothing) {
    struct Case {
        const char* name;
        std::vector<float> values;
        bool curve;
        std::vector<std::pair<std::size_t, float>> levels;  // bin, level (dB on the clamped scale)
    };
    std::vector<float> quiet(128, -120.0f);
    std::vector<float> one_loud = quiet;
    one_loud[40] = -100.0f;
    std::vector<float> spike(128, -96.0f);
    spike[64] = 0.0f;
    std::vector<float> long_list(300, -96.0f);
    // Everything after the first 128 values is loud, so if the smoothing of bin 127 looked one
    // value too far, that bin would rise above -96.
    std::fill(long_list.begin() + 128, long_list.end(), 20.0f);
    const Case cases[] = {
        {"127 values", std::vector<float>(127, 0.0f), false, {}},
        {"all at -120", quiet, false, {}},
        {"one at -100", one_loud, true, {}},
        {"-96 everywhere", std::vector<float>(128, -96.0f), true, {{0, -96.0f}, {64, -96.0f}, {127, -96.0f}}},
        {"+20 everywhere", std::vector<float>(128, 20.0f), true, {{0, 16.0f}, {127, 16.0f}}},
        {"0 dB at bin 64", spike, true, {{63, -72.0f}, {64, -48.0f}, {65, -72.0f}, {66, -96.0f}}},
        {"only the first 128", long_list, true, {{0, -96.0f}, {127, -96.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = spectrum_points(c.values, 0.0f, 1000.0f, 0.0f, 112.0f);
        ASSERT_EQ(points.has_value(), c.curve);
        if (!points) {
            continue;
        }
        ASSERT_EQ(points->size(), 128u);
        for (const auto& [bin, db] : c.levels) {
            EXPECT_NEAR(level_at(*points, bin), db, 1e-4f) << bin;
        }
        // Band i at 20 × 1000^((i + 0.5) / 128) Hz on the 20 Hz..20 kHz axis.
        EXPECT_NEAR((*points)[0].x, 1000.0f * 0.5f / 128.0f, 1e-3f);
        EXPECT_NEAR((*points)[127].x, 1000.0f * 127.5f / 128.0f, 1e-3f);
    }
}

// ---- the editor through the dispatcher -------------------------------------

using testing::text_shape;

// The captions and values of the knob panel lie below the graph, so the
// last of several equal texts is the panel's.
std::vector<const Shape*> text_shapes(const PaintRecording& rec, std::string_view text) {
    // The pointers lead into the recording itself, so it must outlive them and must not be
    // assigned anew while they are in use.
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            out.push_back(&s);
        }
    }
    return out;
}

// Finds the first path in paint order with exactly this point count and stroke width; leaving the
// colour out accepts any. 201 points at 2.2 is the drive curve, 201 at 2.0 the tone curve, and 128
// at 1.2 a spectrum.
const Shape* path_of(const PaintRecording& rec, std::size_t size, float width, std::optional<Rgba> color = {}) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.points.size() == size && s.stroke.width == width &&
            (!color || s.stroke.color == *color)) {
            return &s;
        }
    }
    return nullptr;
}

// The graph's area with its two level scales, recomputed here so that drawn points can be checked
// against values. The left scale, for the drive curve, covers -30 to +60 dB over the full height.
// The right one, for the tone, covers -18 to +18 dB around the middle. Both clamp, so a level
// beyond its scale lies on the edge: at 204 px high, 1 dB is 2.27 px on the left and 5.67 px on
// the right.
struct Plot {
    float left = 0, right = 0, top = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    float x(float hz) const { return left + width() * std::log(hz / 20.0f) / ln_range; }
    float left_y(float db) const { return bottom - std::clamp((db + 30.0f) / 90.0f, 0.0f, 1.0f) * height(); }
    float right_y(float db) const {
        return (top + bottom) / 2.0f - std::clamp(db / 18.0f, -1.0f, 1.0f) * height() / 2.0f;
    }
};

// The knob under a caption: the nearest large circle below it.
Vec2 knob_under(const PaintRecording& rec, const Shape& caption) {
    const Vec2 at = caption.rect.center();
    Vec2 best{};
    float best_d = 1e9f;
    for (const Shape& s : rec) {
        const Vec2 c = s.rect.center();
        // The size limit of 12 leaves out the graph's point lights, whose radii are 6.5 and 7, and
        // circles above the caption belong to something else. With no match the origin is
        // returned.
        if (s.kind != Shape::Kind::Circle || s.rounding < 12.0f || c.y < at.y) {
            continue;
        }
        const float d = std::hypot(c.x - at.x, c.y - at.y);
        if (d < best_d) {
            best_d = d;
            best = c;
        }
    }
    return best;
}

// Draws the complete editor through effect_editor with state that lasts for one test. Each test
// usually records a frame, finds its target in the shapes, clears the call log, makes a gesture,
// and then lets the frames settle before reading what was written.
struct DriveEditor : ::testing::Test {
    Harness h = themed_harness(true, {1000, 900});
    EditorState state;
    ProcessorFake params = registry_access("drive");
    std::vector<float> meters;
    bool repaint = false;

    void draw(Ui& ui) {
        effect_editor(ui, params, meters, state);
        // Taken inside the frame, so it tells whether the last drawn frame asked for another one.
        repaint = ui.repaint_wanted();
    }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    void settle() {
        h.frames_until_idle([&](Ui& ui) { draw(ui); });
    }
    // The plot area from the drive curve's ends and the +48 label.
    Plot plot(const PaintRecording& rec) {
        Plot p;
        const Shape* curve = path_of(rec, 201, 2.2f, drive_orange);
        const Shape* top_label = text_shape(rec, "+48");
        // These are EXPECT checks with an early return because a gtest ASSERT can be used just in
        // functions that return void. On failure the caller gets a plot of all zeros.
        EXPECT_NE(curve, nullptr);
        EXPECT_NE(top_label, nullptr);
        if (curve == nullptr || top_label == nullptr) {
            return p;
        }
        p.left = curve->points.front().x;
        p.right = curve->points.back().x;
        const float h48 = top_label->rect.center().y;
        // P is 280 − 50 − 26 = 204 px high; +48 dB sits 78/90 of it up.
        p.bottom = h48 + 204.0f * 78.0f / 90.0f;
        p.top = p.bottom - 204.0f;
        return p;
    }
    // The centre of point `i`'s light, lit or not.
    std::optional<Vec2> point(const PaintRecording& rec, std::size_t i) {
        for (const Shape& s : rec) {
            // A point's light has two drawn forms, a stroked circle of radius 6.5 and a filled one
            // of radius 7. Both are accepted, so a point is found whichever way it is drawn.
            if (s.kind == Shape::Kind::Circle &&
                ((s.rounding == 6.5f && s.stroke.color == point_colors[i]) ||
                 (s.rounding == 7.0f && s.fill == point_colors[i]))) {
                return s.rect.center();
            }
        }
        return std::nullopt;
    }
    float last_value(std::string_view id) {
        // Stays NaN when no call changed the parameter, which the tests use to state that a
        // control had no effect. The last change wins, whether it came from a drag in the graph or
        // from a widget.
        float v = NAN;
        for (const auto& c : params.calls) {
            if ((c.op == "set" || c.op == "edit_widget") && c.param == id && c.changed) {
                v = c.value;
            }
        }
        return v;
    }
    std::vector<testing::FakeParamAccess::Call> writes_of(std::string_view id) {
        std::vector<testing::FakeParamAccess::Call> out;
        for (const auto& c : params.writes()) {
            // Calls without a change are kept, since they mark the end of a drag; edits made by
            // widgets are left out.
            if (c.param == id && c.op != "edit_widget") {
                out.push_back(c);
            }
        }
        return out;
    }
};

TEST_F(DriveEditor, DefaultsPutTheDrivePointAt6000HzAndTheCurvesOnTheirScales) {
    const PaintRecording rec = record();
    const Plot p = plot(rec);
    const auto drive = point(rec, 0);
    ASSERT_TRUE(drive);
    EXPECT_NEAR(drive->x, p.x(6000.0f), 0.01f);
    // The flat middle of the drive curve at 35 % Overdrive: +1.2 dB.
    const Shape* curve = path_of(rec, 201, 2.2f, drive_orange);
    ASSERT_NE(curve, nullptr);
    // Vertex 100 of 0 to 200 is the middle of the logarithmic axis, about 632 Hz, where the
    // default filters leave the level alone. What remains is the drive amount, -24 + 0.35 * 72 =
    // 1.2 dB.
    EXPECT_NEAR(curve->points[100].y, p.left_y(1.2f), 0.15f);
    const Shape* tone = path_of(rec, 201, 2.0f);
    ASSERT_NE(tone, nullptr);
    EXPECT_NEAR(tone->points[100].y, p.right_y(0.0f), 0.15f);
}

// The amount runs over 72 dB, from -24 at 0 % to +48 at 100 %, and mode 2 lies 11.5 dB lower:
// -35.5 to 36.5. The mode is rounded first, so 1.6 and 2.4 both count as 2 while 2.5 counts as 3.
// At 0 % in mode 2 the curve is drawn at -30, the foot of the scale, though the function itself
// returns -35.5.
TEST_F(DriveEditor, DriveAmountAndFuzzMoveTheFlatPart) {
    struct Case {
        float mode;
        float drive;
        float db;  // where it is drawn
    };
    for (const Case c : {Case{0.0f, 35.0f, 1.2f}, Case{0.0f, 0.0f, -24.0f}, Case{2.0f, 0.0f, -30.0f},
                         Case{1.6f, 100.0f, 36.5f}}) {
        // Puts both inputs into one number for the failure message: mode 1.6 with drive 100 shows
        // as 1700.
        SCOPED_TRACE(c.mode * 1000 + c.drive);
        params.values["mode"] = c.mode;
        params.values["drive"] = c.drive;
        const PaintRecording rec = record();
        const Plot p = plot(rec);
        const Shape* curve = path_of(rec, 201, 2.2f, drive_orange);
        ASSERT_NE(curve, nullptr);
        EXPECT_NEAR(curve->points[100].y, p.left_y(c.db), 0.15f);
    }
    EXPECT_FLOAT_EQ(drive_amount_db(2.0f, 0.0f), -35.5f);
    EXPECT_FLOAT_EQ(drive_amount_db(2.4f, 100.0f), 36.5f);
    EXPECT_FLOAT_EQ(drive_amount_db(2.5f, 100.0f), 48.0f);
}

// Position and label are deliberately different: the point stops at 19000 Hz, while its label,
// shown when the pointer is over it, gives the stored 20 kHz.
TEST_F(DriveEditor, ToneAbove19000SitsAt19000AndTheLabelShowsTheStoredValue) {
    PaintRecording rec = record();
    const Plot p = plot(rec);
    const auto tone = point(rec, 5);
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->x, p.x(19000.0f), 0.01f);
    h.move_to(*tone);
    settle();
    rec = record();
    EXPECT_NE(text_shape(rec, "Tone 20.00 kHz"), nullptr);
    EXPECT_EQ(h.ui().cursor(), CursorIcon::Grab);
}

TEST_F(DriveEditor, CurvesUseTheProcessorsSectionsAt48000WhateverTheRate) {
    // At this rate the processor could not represent anything above 11025 Hz, yet the axis reaches
    // 20 kHz. The curves are therefore expected from sections designed for 48000.
    params.rate = 22050;
    const std::vector<std::pair<std::string, float>> settings{
        {"mode", 4.0f}, {"low_cut", 300.0f}, {"focus", 9.0f}, {"focus_freq", 2500.0f},
        {"tone", 9000.0f}, {"bass", -7.0f}, {"mid", 5.0f}, {"mid_freq", 1200.0f}, {"drive", 60.0f}};
    for (const auto& [id, v] : settings) {
        params.values[id] = v;
    }
    const PaintRecording rec = record();
    const Plot p = plot(rec);
    std::array<float, 13> snap{};
    const auto& list = params.info().params;
    for (std::size_t i = 0; i < 13; ++i) {
        // drive_voicing reads its values by position, so they are gathered in the descriptor's own
        // order rather than by the order of the settings above.
        snap[i] = params.values[list[i].id];
    }
    const dsp::DriveFilters f = dsp::drive_voicing(48000.0f, snap);
    const Shape* curve = path_of(rec, 201, 2.2f, drive_orange);
    const Shape* tone = path_of(rec, 201, 2.0f);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(tone, nullptr);
    for (const std::size_t i : {0u, 40u, 100u, 150u, 190u, 200u}) {
        const double hz = 20.0 * std::pow(1000.0, static_cast<double>(i) / 200.0);
        // The drive curve is the response of sections 0 to 2 raised by the drive amount, here -24
        // + 0.6 * 72 = 19.2 dB. The tone curve is sections 5 to 7 alone and is read on the other
        // scale.
        const float d = static_cast<float>(dsp::drive_response_db(hz, f, 48000.0, {0, 1, 2})) +
                        drive_amount_db(4.0f, 60.0f);
        const float t = static_cast<float>(dsp::drive_response_db(hz, f, 48000.0, {5, 6, 7}));
        EXPECT_NEAR(curve->points[i].y, p.left_y(d), 0.05f) << i;
        EXPECT_NEAR(tone->points[i].y, p.right_y(t), 0.05f) << i;
    }
}

// A NaN would spread through the logarithm and the filter design into every vertex, so it has to
// be replaced before either is worked out. The point then sits at 1000 Hz.
TEST_F(DriveEditor, ANonFiniteFocusFrequencyKeepsEveryVertexFinite) {
    params.values["focus_freq"] = NAN;
    const PaintRecording rec = record();
    // The graph's curves and lights; the Frequency knob shows what it is given.
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.points.size() == 201) {
            for (const Vec2 v : s.points) {
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            }
        }
    }
    const Plot p = plot(rec);
    const auto focus = point(rec, 2);
    ASSERT_TRUE(focus);
    EXPECT_NEAR(focus->x, p.x(1000.0f), 0.01f);
}

// The meters are two blocks of 128, input first and then output, and a block that is not complete
// is not drawn: 255 values show the input alone. Drawing and asking for frames have separate
// limits. At -100 dB both curves are still there, but a further frame is requested only above that
// level, so a quiet editor comes to rest.
TEST_F(DriveEditor, SpectraNeedTheirBlocksAndOnlyLoudBandsAskForFrames) {
    struct Case {
        std::size_t count;
        float level;
        bool input;
        bool output;
        bool repaint;
    };
    const Case cases[] = {
        {127, 0.0f, false, false, false},   {128, 0.0f, true, false, true},   {255, 0.0f, true, false, true},
        {256, 0.0f, true, true, true},      {256, -100.0f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        meters.assign(c.count, c.level);
        const PaintRecording rec = record();
        EXPECT_EQ(path_of(rec, 128, 1.2f, input_line) != nullptr, c.input);
        EXPECT_EQ(path_of(rec, 128, 1.2f, output_line) != nullptr, c.output);
        EXPECT_EQ(repaint, c.repaint);
    }
    // One loud band in the output block is enough.
    meters.assign(256, -100.0f);
    // Index 200 is band 72 of the output block; the input block stays at the limit, so the request
    // must come from the output.
    meters[200] = -99.0f;
    record();
    EXPECT_TRUE(repaint);
}

// 255 stands for no point. At x = 110 the first two points are both 10 px away and the earlier is
// taken; one pixel further on the distances are 11 and 9 and the second wins. The limit of 14 px
// lies between the cases at 13.9 and 14.1.
TEST(DrivePointAt, NearestWithin14PxTheEarlierOnATie) {
    const std::array<DrivePoint, 3> points{{{{100, 100}, 0}, {{120, 100}, 1}, {{300, 300}, 2}}};
    struct Case {
        Vec2 at;
        std::uint8_t want;
    };
    for (const Case c : {Case{{110, 100}, 0}, Case{{111, 100}, 1}, Case{{100, 113.9f}, 0}, Case{{100, 114.1f}, 255},
                         Case{{300, 290}, 2}, Case{{200, 200}, 255}}) {
        EXPECT_EQ(drive_point_at(points, c.at), c.want) << c.at.x << "," << c.at.y;
    }
}

TEST_F(DriveEditor, FrequencyDragsFollowThePointerAndGainDragsThePressPoint) {
    PaintRecording rec = record();
    const Plot p = plot(rec);
    // A ninth of the height is 4 dB on the right scale, which spans 36 dB, so this distance
    // upwards raises a gain by 4.
    const float dy = p.height() / 9.0f;
    struct Case {
        std::size_t point;
        Vec2 offset;  // of the press from the point
        Vec2 to;      // the end, relative to the press; x absolute when far
        std::string id;
        float want;
        bool relative;
    };
    const Case cases[] = {
        {1, {4, -3}, {-2000, 0}, "low_cut", 20.0f, false},
        {1, {-5, 2}, {2000, 0}, "low_cut", 600.0f, false},
        {2, {0, 0}, {0, -dy}, "focus", 10.0f, true},
        {3, {3, 0}, {0, -dy}, "bass", 4.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + std::to_string(c.want));
        for (const auto& spec : params.info().params) {
            // The cases share one fixture, and the value written by the drag before would
            // otherwise shift the next starting point.
            params.values[spec.id] = spec.default_value;
        }
        rec = record();
        const auto at = point(rec, c.point);
        ASSERT_TRUE(at);
        // The press lands a few pixels beside the point but within its reach. A gain must change
        // by the distance moved since the press, so the point does not jump to the pointer when it
        // is grabbed. A frequency follows the pointer's own x and stops at the parameter's limits,
        // 20 and 600 Hz for the low cut.
        const Vec2 press{at->x + c.offset.x, at->y + c.offset.y};
        params.calls.clear();
        h.drag(press, {press.x + c.to.x, press.y + c.to.y}, 5);
        settle();
        EXPECT_NEAR(last_value(c.id), c.want, 1e-3f);
        // Every frame of the drag a value, then one without it: one step.
        const auto w = writes_of(c.id);
        ASSERT_GE(w.size(), 2u);
        EXPECT_FALSE(w.back().changed);
        EXPECT_TRUE(w.back().response.drag_stopped || !w.back().response.dragged);
        // Exactly one call without a change, and that one last, closes the drag as a single step.
        // No edit_done may be added, as the release already ends it.
        EXPECT_EQ(std::count_if(w.begin(), w.end(), [](const auto& x) { return !x.changed; }), 1);
        for (const auto& x : params.writes()) {
            EXPECT_NE(x.op, "edit_done");
        }
        EXPECT_EQ(state.drive_view.point, 255);
    }
}

TEST_F(DriveEditor, TheCursorIsAnOpenHandOverAPointAndAClosedOneWhileDragging) {
    PaintRecording rec = record();
    const auto bass = point(rec, 3);
    ASSERT_TRUE(bass);
    h.move_to(*bass);
    settle();
    EXPECT_EQ(h.ui().cursor(), CursorIcon::Grab);
    h.press(*bass);
    settle();
    h.move_to({bass->x, bass->y - 20.0f});
    settle();
    h.move_to({bass->x, bass->y - 30.0f});
    settle();
    EXPECT_EQ(state.drive_view.point, 3);
    EXPECT_EQ(h.ui().cursor(), CursorIcon::Grabbing);
    // The 30 px are measured from the press: 30 / 204 * 36 = 5.29 dB, shown as +5.3. The recording
    // is a temporary that ends with this statement, so the pointer is just compared with null and
    // not kept.
    EXPECT_NE(text_shape(record(), "Bass +5.3 dB"), nullptr);
    h.release({bass->x, bass->y - 30.0f});
    settle();
    EXPECT_EQ(state.drive_view.point, 255);
}

TEST_F(DriveEditor, DoubleClickResetsTheHoveredPointOnly) {
    params.values["mid"] = 6.0f;
    params.values["mid_freq"] = 2000.0f;
    PaintRecording rec = record();
    const auto middle = point(rec, 4);
    ASSERT_TRUE(middle);
    const Plot p = plot(rec);

    params.calls.clear();
    // 3 px inside the top left corner there is no point within reach, so a double click there must
    // leave all parameters alone.
    h.move_to({p.left + 3.0f, p.top + 3.0f});
    settle();
    h.double_click({p.left + 3.0f, p.top + 3.0f});
    settle();
    EXPECT_TRUE(params.changes().empty());

    h.move_to(*middle);
    settle();
    params.calls.clear();
    h.double_click(*middle);
    settle();
    // The press itself is a drag frame of the point; the reset follows it.
    std::vector<testing::FakeParamAccess::Call> changes;
    for (const auto& c : params.changes()) {
        if (c.op != "set") {
            changes.push_back(c);
        }
    }
    // A point with both a gain and a frequency resets the two together, and the one edit_done
    // after them makes it a single step.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].param, "mid");
    EXPECT_EQ(changes[0].value, 0.0f);
    EXPECT_EQ(changes[1].param, "mid_freq");
    EXPECT_EQ(changes[1].value, 800.0f);
    EXPECT_EQ(changes[2].op, "edit_done");
    EXPECT_EQ(params.values["mid"], 0.0f);
    EXPECT_EQ(params.values["mid_freq"], 800.0f);
}

// 3.6 rounds to 4, which is Tape, and 9 is brought down to the last type, Rectifier. Clicking the
// button already shown as selected writes nothing, so the unrounded stored value stays as it is.
TEST_F(DriveEditor, TypeButtonsRoundTheStoredMode) {
    struct Case {
        float mode;
        const char* selected;
        const char* other;
        float other_value;
    };
    for (const Case c : {Case{3.6f, "Tape", "Tube", 3.0f}, Case{9.0f, "Rectifier", "Overdrive", 0.0f}}) {
        SCOPED_TRACE(c.selected);
        params.values["mode"] = c.mode;
        PaintRecording rec = record();
        const Shape* selected = text_shape(rec, c.selected);
        const Shape* other = text_shape(rec, c.other);
        ASSERT_NE(selected, nullptr);
        ASSERT_NE(other, nullptr);
        // A click on the selected button changes nothing, one on another writes its index.
        params.calls.clear();
        h.click(selected->rect.center());
        settle();
        EXPECT_TRUE(params.changes().empty());
        h.click(other->rect.center());
        settle();
        EXPECT_EQ(last_value("mode"), c.other_value);
    }
}

TEST_F(DriveEditor, AutoGainDisablesTheOutputKnobButNotItsSwitch) {
    params.values["auto_gain"] = 1.0f;
    settle();
    PaintRecording rec = record();
    const auto outputs = text_shapes(rec, "Output");
    // The graph shows the word "Output" as well, so at least two are expected and the last belongs
    // to the panel.
    ASSERT_GE(outputs.size(), 2u);
    const Shape* caption = outputs.back();
    // The knob sits under its caption.
    const Vec2 knob = knob_under(rec, *caption);
    params.calls.clear();
    h.drag(knob, {knob.x, knob.y - 60.0f}, 4);
    settle();
    // NaN says that the drag wrote no level. The same drag from the same place is repeated once
    // the switch is off and does write one, which shows that the knob was hit and that Auto gain
    // held it back.
    EXPECT_TRUE(std::isnan(last_value("level")));

    const Shape* toggle = text_shape(rec, "Auto gain");
    ASSERT_NE(toggle, nullptr);
    h.click(toggle->rect.center());
    settle();
    EXPECT_EQ(last_value("auto_gain"), 0.0f);
    // One more round of frames lets the editor draw with the new switch value before the knob is
    // tried again.
    settle();
    params.calls.clear();
    h.drag(knob, {knob.x, knob.y - 60.0f}, 4);
    settle();
    EXPECT_GT(last_value("level"), 0.0f);
}

TEST_F(DriveEditor, TheTwoFrequencyKnobsEditFocusAndMiddle) {
    settle();
    const PaintRecording rec = record();
    auto captions = text_shapes(rec, "Frequency");
    ASSERT_EQ(captions.size(), 2u);
    // Both captions read the same, so they are told apart by height: the upper one belongs to
    // focus, the lower to middle.
    std::sort(captions.begin(), captions.end(), [](const Shape* a, const Shape* b) { return a->rect.min.y < b->rect.min.y; });
    const std::pair<const char*, Rgba> want[] = {{"focus_freq", drive_yellow}, {"mid_freq", drive_green}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(want[i].first);
        const Vec2 knob = knob_under(rec, *captions[i]);
        // The knob's arc in its colour near it.
        bool coloured = false;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Path && s.stroke.color == want[i].second && !s.points.empty() &&
                std::abs(s.points.front().x - knob.x) < 30.0f && std::abs(s.points.front().y - knob.y) < 30.0f) {
                coloured = true;
            }
        }
        EXPECT_TRUE(coloured);
        params.calls.clear();
        h.drag(knob, {knob.x, knob.y - 40.0f}, 4);
        settle();
        EXPECT_FALSE(std::isnan(last_value(want[i].first)));
        // The other knob's parameter must stay untouched; with two entries, 1 - i is the index of
        // the other.
        EXPECT_TRUE(std::isnan(last_value(want[1 - i].first)));
    }
}

// Centring needs the content's height, which is known after a frame has been drawn. The first
// frame therefore starts at the top, the second moves down, and the third must match the second
// exactly. There is no settle() before this, because it would use up the first frame.
TEST_F(DriveEditor, LargeKnobsStartAtTheCellTopThenSettleInTheCentre) {
    const auto mix_y = [&] {
        const PaintRecording rec = record();
        const auto mixes = text_shapes(rec, "Mix");
        EXPECT_FALSE(mixes.empty());
        return mixes.empty() ? 0.0f : mixes.back()->rect.min.y;
    };
    const float first = mix_y();
    const float second = mix_y();
    const float third = mix_y();
    EXPECT_GT(second, first);
    EXPECT_EQ(third, second);
}

} // namespace
} // namespace orvella::editors
