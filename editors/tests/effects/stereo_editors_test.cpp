/*
 * Draws the imager and utility editors with made-up meter values and checks what they paint and
 * what they write to their parameters. The Editor helper holds the fake parameters, the harness,
 * the editor state and the meters, so these last from one frame to the next. Tests set meters or
 * values, record a frame, find shapes by size, rounding or text, and work out expected positions
 * from those shapes. Gestures are queued on the harness and take effect in run(), after which the
 * parameter log shows which control reacted. Meters start with the correlation.
 */
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_kit.hpp"
#include "effects/stereo/stereo_editors.hpp"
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
using testing::themed_harness;

// A circle keeps its radius in rounding. Circles without a visible fill are left out, and the
// order of painting is kept because tests match points to samples by index. The pointers are valid
// as long as rec is.
std::vector<const Shape*> circles_of_radius(const PaintRecording& rec, float radius) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && s.rounding == radius && s.fill.a != 0) {
            out.push_back(&s);
        }
    }
    return out;
}

Vec2 centre_of(const Shape& s) { return {(s.rect.min.x + s.rect.max.x) / 2, (s.rect.min.y + s.rect.max.y) / 2}; }

// The two 220 px displays: the scope's well, then the band display's.
std::vector<Rect> display_wells(const PaintRecording& rec) {
    // Rectangles are copied out, so a caller may pass a temporary recording, as measure() does.
    std::vector<Rect> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 220.0f) {
            out.push_back(s.rect);
        }
    }
    return out;
}

// Gives the first text with this beginning, or null, for long texts that a test does not want to
// spell out.
const Shape* text_starting(const PaintRecording& rec, std::string_view start) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text.starts_with(start)) {
            return &s;
        }
    }
    return nullptr;
}

struct Editor {
    explicit Editor(std::string_view id, Vec2 display = {1100, 800})
        : params(testing::registry_access(id)), h(themed_harness(true, display)) {
        // Writes are held to the parameter's range, which the tests that drag past the end of a
        // range rely on.
        params.clamp_writes = true;
    }
    ProcessorFake params;
    Harness h;
    EditorState state;
    std::vector<float> meters;

    Harness::Body body() {
        // The body refers to this object and reads meters and state on each frame, so a test can
        // change them between draws. The Editor must stay in place while a body is in use.
        return [this](Ui& ui) { effect_editor(ui, params, meters, state); };
    }
    PaintRecording draw() { return h.record(body()); }
    // Runs frames until queued input has been worked off; a gesture has no effect on the
    // parameters before that.
    void run() { h.frames_until_idle(body()); }
};

// ---- vectorscope --------------------------------------------------------

TEST(ImagerScope, PointsLeanTowardTheChannelTheyAreIn) {
    constexpr float rho = 98.0f;
    // The loudest value of the scope is scaled to this length, 88.2. Mid points up and a positive
    // side points left, so {0.5, 0.5} lands at (-88.2, -88.2). The scale never divides by less
    // than 0.05: a mid of 0.01 reaches only a fifth of the way, 17.64.
    constexpr float reach = rho * 0.9f;
    struct Case {
        const char* name;
        std::vector<float> scope;  // (mid, side) pairs, oldest first
        std::vector<Vec2> offsets;  // from the centre, per point
    };
    const std::vector<Case> cases{
        {"mono", {0.5f, 0.0f, 0.25f, 0.0f}, {{0, -reach}, {0, -reach / 2}}},
        {"left only", {0.5f, 0.5f}, {{-reach, -reach}}},
        {"right only", {0.5f, -0.5f}, {{reach, -reach}}},
        {"phase inverted", {0.0f, 0.5f, 0.0f, -0.25f}, {{-reach, 0}, {reach / 2, 0}}},
        {"silence", {0.0f, 0.0f, 0.0f, 0.0f}, {{0, 0}, {0, 0}}},
        {"quiet, magnified twentyfold at most", {0.01f, 0.0f}, {{0, -reach * 0.01f / 0.05f}}},
        {"odd count: last side 0", {0.1f, 0.2f, 0.4f}, {{-reach / 2, -reach / 4}, {0, -reach}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("imager");
        e.meters = {0.5f, 0.5f};
        // The scope pairs begin at the third meter value, after two single readings.
        e.meters.insert(e.meters.end(), c.scope.begin(), c.scope.end());
        const PaintRecording rec = e.draw();
        const std::vector<Rect> wells = display_wells(rec);
        ASSERT_EQ(wells.size(), 2u);
        // The first well is the scope; the second belongs to the band display.
        const Vec2 centre = wells[0].center();
        const std::vector<const Shape*> points = circles_of_radius(rec, 2.0f);
        ASSERT_EQ(points.size(), c.offsets.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            const Vec2 at = centre_of(*points[k]);
            EXPECT_NEAR(at.x - centre.x, c.offsets[k].x, 0.01f) << k;
            EXPECT_NEAR(at.y - centre.y, c.offsets[k].y, 0.01f) << k;
        }
    }
}

TEST(ImagerScope, OlderPointsAreFainter) {
    Editor e("imager");
    e.meters = {1.0f, 0.0f, 0.1f, 0.0f, 0.2f, 0.0f, 0.3f, 0.0f, 0.4f, 0.0f};
    const PaintRecording rec = e.draw();
    const Rgba accent = dark_palette().accent;
    const std::vector<const Shape*> points = circles_of_radius(rec, 2.0f);
    ASSERT_EQ(points.size(), 4u);
    // Opacity is the point's index over the count, here 0, 1/4, 2/4 and 3/4, with 0.15 as the
    // floor so that the oldest point stays visible.
    const float alphas[] = {0.15f, 0.25f, 0.5f, 0.75f};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(points[k]->fill, scale_opacity(accent, alphas[k])) << k;
    }
}

TEST(ImagerScope, NoMetersDrawOnlyTheGridAndFullCorrelation) {
    Editor e("imager");
    const PaintRecording rec = e.draw();
    EXPECT_TRUE(circles_of_radius(rec, 2.0f).empty());
    EXPECT_NE(testing::text_shape(rec, "L"), nullptr);
    EXPECT_NE(testing::text_shape(rec, "R"), nullptr);
    // Without meters the correlation reads as 1, not 0.
    EXPECT_NE(testing::text_shape(rec, "Correlation +1.00"), nullptr);
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const PaintRecording french = e.draw();
    // The language is not tied to one editor, so English is put back straight after the drawing,
    // before other texts are looked up.
    set_language(InterfaceLanguage::English);
    EXPECT_NE(testing::text_shape(french, "G"), nullptr) << "the sides are words of the interface";
    EXPECT_NE(testing::text_shape(french, "D"), nullptr);
    const std::vector<const Shape*> dots = circles_of_radius(rec, 6.0f);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0]->fill, signal_green);
    // The whole scope asks to be drawn again; the next frame moves.
    EXPECT_TRUE(e.h.ui().repaint_wanted());
}

// ---- correlation strip ---------------------------------------------------

TEST(ImagerStrip, TheDotAndTextShowTheCorrelation) {
    struct Case {
        float c;
        const char* text;
        float at;  // along the track
        Rgba colour;
    };
    // The place on the track is (c + 1) / 2: -0.2 gives 0.4 and 0.87 gives 0.935. A reading of -3
    // holds the dot at the left end, but the text still tells the value as it came.
    for (const Case& c : {Case{-0.2f, "Correlation -0.20", 0.4f, signal_red},
                          Case{0.87f, "Correlation +0.87", 0.935f, signal_green},
                          Case{1.0f, "Correlation +1.00", 1.0f, signal_green},
                          Case{-3.0f, "Correlation -3.00", 0.0f, signal_red}}) {
        SCOPED_TRACE(c.text);
        Editor e("imager");
        e.meters = {c.c, 1.0f - c.c};
        const PaintRecording rec = e.draw();
        EXPECT_NE(testing::text_shape(rec, c.text), nullptr);
        const Shape* minus = testing::text_shape(rec, "-1");
        const Shape* plus = testing::text_shape(rec, "+1");
        ASSERT_TRUE(minus && plus);
        // The ends of the track are taken from the centres of their labels, hence the wider
        // tolerance of half a pixel below.
        const float left = minus->rect.center().x;
        const float right = plus->rect.center().x;
        const std::vector<const Shape*> dots = circles_of_radius(rec, 6.0f);
        ASSERT_EQ(dots.size(), 1u);
        EXPECT_NEAR(centre_of(*dots[0]).x, left + c.at * (right - left), 0.5f);
        EXPECT_EQ(dots[0]->fill, c.colour);
    }
}

// ---- band display --------------------------------------------------------

struct BandDisplay : ::testing::Test {
    Editor e{"imager"};
    Rect band;
    float x0 = 0, w = 0, y0 = 0, ht = 0;

    void SetUp() override { measure(); }
    void measure() {
        const std::vector<Rect> wells = display_wells(e.draw());
        ASSERT_EQ(wells.size(), 2u);
        band = wells[1];
        // The plot is inset by 10 at the sides and 22 at top and bottom, which leaves a height of
        // 220 - 44 = 176.
        x0 = band.min.x + 10;
        w = band.width() - 20;
        y0 = band.min.y + 22;
        ht = band.height() - 44;
    }
    float x(float hz) const { return freq_to_x(hz, x0, w); }
    // The line the bars are centred on: a width of 0 draws a flat bar here.
    float ym() const { return y0 + ht / 2; }
    void drag(Vec2 from, Vec2 to) {
        // The log starts empty for each drag, so driven() speaks of the latest gesture alone.
        e.params.calls.clear();
        e.h.drag(from, to, 4);
        e.run();
    }
    /** The frames the band display reported, in order. */
    std::vector<testing::FakeParamAccess::Call> band_writes() const {
        std::vector<testing::FakeParamAccess::Call> out;
        for (const auto& c : e.params.writes()) {
            // Other controls of the editor can write the same parameters, so a write counts only
            // if it came from the rectangle of the band display.
            if (c.response.rect.min == band.min && c.response.rect.max == band.max) {
                out.push_back(c);
            }
        }
        return out;
    }
    /** The parameters the drag reported frames for. */
    std::vector<std::string> driven() const {
        std::vector<std::string> out;
        for (const auto& c : band_writes()) {
            // Each name is kept once, in order of first appearance. Comparing the whole list thus
            // also shows that no other parameter was driven.
            if (std::find(out.begin(), out.end(), c.param) == out.end()) {
                out.push_back(c.param);
            }
        }
        return out;
    }
};

TEST_F(BandDisplay, ASplitFollowsThePointerAndCoincidingSplitsGiveTheLowOne) {
    // The grab is 4 px beside the line, yet the split ends at the pointer, at 400 Hz, and does not
    // keep the 4 px of distance.
    drag({x(250) + 4, ym() + 30}, {x(400), ym() + 30});
    EXPECT_EQ(driven(), std::vector<std::string>{"low_split"});
    EXPECT_NEAR(e.params.values["low_split"], 400.0f, 0.5f);
    EXPECT_EQ(e.params.values["high_split"], 4000.0f);

    // Both splits now lie under the pointer, and the low one must win.
    e.params.values["low_split"] = 1000;
    e.params.values["high_split"] = 1000;
    drag({x(1000) - 3, ym() - 40}, {x(500), ym() - 40});
    EXPECT_EQ(driven(), std::vector<std::string>{"low_split"});
    EXPECT_NEAR(e.params.values["low_split"], 500.0f, 0.5f);
    EXPECT_EQ(e.params.values["high_split"], 1000.0f);
}

TEST_F(BandDisplay, TheMonoLineShowsAndGrabsOnlyAbove21Hz) {
    for (const float mono : {20.0f, 21.0f, 60.0f}) {
        SCOPED_TRACE(mono);
        e.params.values["mono_bass"] = mono;
        const PaintRecording rec = e.draw();
        // 21 itself still counts as off. The line is then neither drawn nor grabbed, and the same
        // drag falls through to the width of the low band.
        const bool shown = mono > 21.0f;
        EXPECT_EQ(testing::text_shape(rec, "Mono") != nullptr, shown);
        drag({x(mono) + 2, ym() + 10}, {x(mono) + 40, ym() + 10});
        EXPECT_EQ(driven(), std::vector<std::string>{shown ? "mono_bass" : "low_width"});
        e.params.values["low_width"] = 100;
    }
}

TEST_F(BandDisplay, AnEmptyAreaDragSetsTheWidthUnderThePointerAndKeepsIt) {
    // Half the plot is worth 100 points of width, so dragging up by 88 px takes 50 to 150. The
    // band is chosen at the press and kept, although the pointer ends over the high one.
    e.params.values["mid_width"] = 50;
    // Up by half the plot, and far sideways into the high band meanwhile.
    drag({x(1500), ym() + 20}, {x(9000), ym() + 20 - ht / 2});
    EXPECT_EQ(driven(), std::vector<std::string>{"mid_width"});
    EXPECT_NEAR(e.params.values["mid_width"], 150.0f, 0.01f);
    EXPECT_EQ(e.params.values["high_width"], 130.0f);

    // One undo step: one start, one stop, and the stop frame carries no value.
    const auto writes = band_writes();
    ASSERT_FALSE(writes.empty());
    // Exactly one start among the frames means that the drag was not split into several gestures
    // on its way across the bands.
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const auto& c) { return c.response.drag_started; }), 1);
    EXPECT_TRUE(writes.back().response.drag_stopped);
    EXPECT_FALSE(writes.back().changed);

    // The target went with the drag: the next gesture picks its own.
    e.params.calls.clear();
    e.h.click({x(9000), ym()});
    e.run();
    // A click is reported for the band under it but leaves the width as it was.
    EXPECT_EQ(driven(), std::vector<std::string>{"high_width"});
    EXPECT_EQ(e.params.values["high_width"], 130.0f);
}

TEST_F(BandDisplay, WidthsStopAtTheirRangeAndAFlatBarKeepsItsLabel) {
    // A full plot height is worth 200 points, so this overshoots and stops at 200. The way back
    // down is worth 300 and stops at 0. Both drags end outside the display, so they also need the
    // gesture to hold past its edge.
    drag({x(50), ym()}, {x(50), ym() - ht});
    EXPECT_EQ(e.params.values["low_width"], 200.0f);
    drag({x(50), ym()}, {x(50), ym() + 1.5f * ht});
    EXPECT_EQ(e.params.values["low_width"], 0.0f);

    const PaintRecording rec = e.draw();
    EXPECT_NE(testing::text_shape(rec, "Low 0 %"), nullptr);
    EXPECT_NE(testing::text_shape(rec, "Mid 110 %"), nullptr);
    bool flat = false;
    for (const Shape& s : rec) {
        // The bar has to be painted even with no height at all, and on the middle line.
        flat |= s.kind == Shape::Kind::Rect && s.rounding == 4.0f && s.rect.height() == 0.0f &&
                std::abs(s.rect.min.y - ym()) < 0.01f;
    }
    EXPECT_TRUE(flat);
}

TEST_F(BandDisplay, TheCursorTellsWhatADragWouldMove) {
    e.h.move_to({x(4000) + 2, ym() + 40});
    e.run();
    // The cursor is chosen while the editor is drawn, so a pass comes between the move and the
    // reading.
    e.draw();
    EXPECT_EQ(e.h.ui().cursor(), CursorIcon::ResizeHorizontal);
    e.h.move_to({x(600), ym() + 40});
    e.run();
    e.draw();
    EXPECT_EQ(e.h.ui().cursor(), CursorIcon::ResizeVertical);
}

// Both editors show the same kind of processor with the same parameter names in one Ui. A drag
// target kept under a shared key would let the second editor react to a drag on the first.
TEST(ImagerEditors, TwoEditorsNeverShareADragTarget) {
    ProcessorFake first = testing::registry_access("imager");
    ProcessorFake second(*dsp::find_descriptor("imager"), 8);
    for (const auto& p : first.info().params) {
        // The second starts from the same defaults as the first, so an unwanted write would show
        // as a departure from 110.
        second.values[p.id] = p.default_value;
    }
    Harness h = themed_harness(true, {1100, 1200});
    const auto both = [&](Ui& ui) {
        show_imager_editor(ui, first, {});
        show_imager_editor(ui, second, {});
    };
    std::vector<Rect> wells = display_wells(h.record(both));
    ASSERT_EQ(wells.size(), 4u);
    // Wells come in drawing order: scope and bands of the first editor, then those of the second.
    const Rect band = wells[1];
    const float x0 = band.min.x + 10;
    const float w = band.width() - 20;
    second.calls.clear();
    h.drag({freq_to_x(1500, x0, w), band.center().y}, {freq_to_x(1500, x0, w), band.center().y - 40}, 4);
    h.frames_until_idle(both);
    // 40 px up is worth about 45 points of width; the test asks only that the value rose.
    EXPECT_GT(first.values["mid_width"], 110.0f);
    EXPECT_TRUE(second.changes().empty());
    EXPECT_EQ(second.values["mid_width"], 110.0f);
}

// ---- utility -------------------------------------------------------------

struct UtilityMeters : ::testing::Test {
    Editor e{"utility"};
    // The dot of a scale row (0 correlation, 1 balance) as a fraction of its track.
    struct Dot {
        float at;
        Rgba colour;
    };
    Dot dot(const PaintRecording& rec, std::size_t row) {
        // Tracks and dots are matched by their order of painting, so row picks the same line from
        // both lists.
        std::vector<Rect> tracks;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.rounding == 3.0f && s.rect.height() == 6.0f) {
                tracks.push_back(s.rect);
            }
        }
        const std::vector<const Shape*> dots = circles_of_radius(rec, 6.0f);
        EXPECT_EQ(tracks.size(), 2u);
        EXPECT_EQ(dots.size(), 2u);
        // EXPECT does not end the function, so this keeps the indexing below in range. The
        // returned -1 lies outside any track and makes the caller's checks fail as well.
        if (tracks.size() != 2 || dots.size() != 2) {
            return {-1, transparent};
        }
        const Rect t = tracks[row];
        return {(centre_of(*dots[row]).x - t.min.x) / t.width(), dots[row]->fill};
    }
};

TEST_F(UtilityMeters, CorrelationScale) {
    struct Case {
        std::vector<float> meters;
        const char* text;
        float at;
        Rgba colour;
    };
    // Zero counts as positive and is green, while -0.01 is already red at (1 - 0.01) / 2 = 0.495.
    for (const Case& c : {Case{{0.0f, 0.0f}, "Correlation +0.00", 0.5f, signal_green},
                          Case{{-0.01f, 0.0f}, "Correlation -0.01", 0.495f, signal_red},
                          Case{{}, "Correlation +1.00", 1.0f, signal_green}}) {
        SCOPED_TRACE(c.text);
        e.meters = c.meters;
        const PaintRecording rec = e.draw();
        EXPECT_NE(testing::text_shape(rec, c.text), nullptr);
        const Dot d = dot(rec, 0);
        EXPECT_NEAR(d.at, c.at, 0.001f);
        EXPECT_EQ(d.colour, c.colour);
    }
}

TEST_F(UtilityMeters, BalanceScale) {
    struct Case {
        float b;
        const char* text;
        float at;
        Rgba colour;
    };
    // The track spans 24 dB around its middle, so the place is 0.5 + b / 24, held between 0 and 1:
    // -4 gives 1/3, and -20 stops at 0. Up to 0.5 dB the text says centred, though the dot already
    // moves.
    for (const Case& c : {Case{0.5f, "Balance Centered", 0.5f + 0.5f / 24, signal_green},
                          Case{0.6f, "Balance 0.6 dB to the right", 0.5f + 0.6f / 24, signal_green},
                          Case{-4.0f, "Balance 4.0 dB to the left", 1.0f / 3, signal_red},
                          Case{-20.0f, "Balance 20.0 dB to the left", 0.0f, signal_red},
                          Case{15.0f, "Balance 15.0 dB to the right", 1.0f, signal_red}}) {
        SCOPED_TRACE(c.text);
        e.meters = {1.0f, c.b};
        const PaintRecording rec = e.draw();
        EXPECT_NE(testing::text_shape(rec, c.text), nullptr);
        const Dot d = dot(rec, 1);
        EXPECT_NEAR(d.at, c.at, 0.001f);
        EXPECT_EQ(d.colour, c.colour);
    }
    // A missing balance reading counts as centred.
    e.meters = {1.0f};
    EXPECT_NE(testing::text_shape(e.draw(), "Balance Centered"), nullptr);
}

TEST(UtilityEditor, ASwitchClickIsItsOwnUndoStep) {
    for (const float before : {0.0f, 1.0f}) {
        SCOPED_TRACE(before);
        Editor e("utility");
        e.params.values["mono"] = before;
        e.draw();  // the card row sizes itself from the first pass
        const PaintRecording rec = e.draw();
        const Shape* mono = testing::text_shape(rec, "Mono");
        ASSERT_NE(mono, nullptr);
        // The click goes to the label's text, so the label has to be part of the switch. Its place
        // comes from the second pass, after the row has stretched.
        const Vec2 at = mono->rect.center();
        e.params.calls.clear();
        e.h.click(at);
        e.run();
        const auto changes = e.params.changes();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].param, "mono");
        // Both directions are tried. The value and the closing edit_done are the whole edit, with
        // no further write from later frames.
        EXPECT_EQ(changes[0].value, before == 0.0f ? 1.0f : 0.0f);
        EXPECT_EQ(changes[1].op, "edit_done");
    }
}

TEST(UtilityEditor, CardsKnobsAndHint) {
    Editor e("utility");
    e.draw();  // the card row sizes itself from the first pass
    const PaintRecording rec = e.draw();
    for (const char* title : {"Level", "Stereo", "Phase", "Alignment", "DC filter", "Swap channels", "Invert left",
                              "Invert right"}) {
        EXPECT_NE(testing::text_shape(rec, title), nullptr) << title;
    }
    const Shape* hint = text_starting(rec, "Delay a side to line up two microphones");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->font.size, 10.5f);
    // Nothing moves without audio: no frame is asked for.
    EXPECT_FALSE(e.h.ui().repaint_wanted());
}

} // namespace
} // namespace orvella::editors
