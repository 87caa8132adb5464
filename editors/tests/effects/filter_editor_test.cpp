// The filter editor against the registry's descriptor: the response curve
// and its dot on the live cutoff, the LFO shape tiles with their clicks and
// drawings, the Rate knob that Sync turns into the Note knob, and the card
// row.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/filter/filter_editor.hpp"
#include "effects/kit/section_cards.hpp"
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

// The colour expected of the cutoff dot and of the envelope's knobs, as opposed to the theme's
// accent.
constexpr Rgba amber = Rgba::rgb(232, 200, 64);

using testing::text_shape;

// Told apart from other paths by its 241 points, which are 240 equal steps across the plot. Point
// 120 is therefore the exact middle. The result points into the recording and is null when no
// curve was painted.
const Shape* response_curve(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.points.size() == 241) {
            return &s;
        }
    }
    return nullptr;
}

const Shape* cutoff_dot(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && s.rounding == 5.0f && s.fill == amber) {
            return &s;
        }
    }
    return nullptr;
}

// The six tiles, left to right: their backgrounds and their waves.
struct Tile {
    // Both point into the recording the tile was found in, so that recording has to stay alive
    // while the tile is used.
    const Shape* box = nullptr;
    const Shape* wave = nullptr;
};

// Relies on paint order: a wave belongs to the box painted last before it. A path that comes
// before the first box is skipped, and a box without a wave keeps a null one.
std::vector<Tile> tiles(const PaintRecording& rec) {
    std::vector<Tile> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 5.0f && s.rect.width() == 30.0f &&
            s.rect.height() == 20.0f) {
            out.push_back({&s, nullptr});
        } else if (s.kind == Shape::Kind::Path && s.points.size() == 33 && !out.empty()) {
            out.back().wave = &s;
        }
    }
    return out;
}

// The editor as the dispatcher draws it.
struct Editor {
    Harness h;
    // Kept across frames like the harness and the parameters, so several calls to record or settle
    // act on one continuing editor.
    EditorState state;
    ProcessorFake params = registry_access("filter");
    std::vector<float> meters;

    explicit Editor(bool dark = true) : h(themed_harness(dark, {1100, 700})) {}

    void draw(Ui& ui) { effect_editor(ui, params, meters, state); }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    void settle() {
        h.frames_until_idle([&](Ui& ui) { draw(ui); }, 4);
    }
};

// The plot's edges: left and right from the curve's ends, top and bottom
// from the three level lines (at a quarter, a half and three quarters).
struct PlotEdges {
    // Screen coordinates, with y growing downwards, so top is the smaller number. The plot covers
    // 20 Hz to 20 kHz on a logarithmic scale and -36 to 36 dB on a linear one.
    float left, right, top, bottom;
    // Levels beyond 36 dB either way land on the edge: -18 dB lies three quarters of the way down,
    // and -40 dB on the bottom like -36 dB.
    float y(float db) const { return (top + bottom) / 2.0f - std::clamp(db / 36.0f, -1.0f, 1.0f) * (bottom - top) / 2.0f; }
    // The inverse of y within the plot. A level that was clamped comes back as -36 or 36.
    float db(float y) const { return ((top + bottom) / 2.0f - y) / ((bottom - top) / 2.0f) * 36.0f; }
    // Three decades share the width, so 200 Hz, one decade above 20 Hz, lies a third of the way
    // across.
    float x(float hz) const { return left + std::log10(hz / 20.0f) / 3.0f * (right - left); }
};

// Returns the heights in paint order, unsorted. The comparison of the two ends keeps only
// horizontal lines, as upright ones may share the stroke.
std::vector<float> level_lines(const PaintRecording& rec) {
    const Stroke grid{1.0f, scale_opacity(dark_palette().text_weak, 0.15f)};
    std::vector<float> ys;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line && s.stroke == grid && s.points[0].y == s.points[1].y) {
            ys.push_back(s.points[0].y);
        }
    }
    return ys;
}

// Needs a recording that holds a curve, because its first and last points give the sides.
PlotEdges plot_of(const PaintRecording& rec) {
    const Shape* curve = response_curve(rec);
    std::vector<float> ys = level_lines(rec);
    std::sort(ys.begin(), ys.end());
    const float middle = ys.size() == 3 ? ys[1] : 0.0f;
    // The outer two lines lie half the plot's height apart, which is also the distance from the
    // middle to either edge. Lines at 50, 100 and 150 give a half of 100 and so edges at 0 and
    // 200. With any other number of lines the plot collapses to zero height.
    const float half = ys.size() == 3 ? ys[2] - ys[0] : 0.0f;
    return {curve->points.front().x, curve->points.back().x, middle - half, middle + half};
}

// Checks each level twice, once read back from the painted curve or dot and once straight from
// filter_response_db. The second way also sees levels the plot cuts off.
TEST(FilterCurve, LevelsAtTheCutoffAndFarFromIt) {
    struct Case {
        const char* what;
        float type;
        float resonance;
        float slope;
        float ratio;  // frequency / cutoff
        float db;
    };
    const float bottom = -1000.0f;  // far below the plot: drawn on its bottom edge
    // At the cutoff the steeper slope costs the low-pass and high-pass 3 dB more, from -3 to -6
    // and from 26 to 23. The band-pass stays at 0 dB for any resonance and either slope.
    const Case cases[] = {
        {"low-pass 12", 0, 30, 0, 1, -3.0f},
        {"high-pass 12", 1, 30, 0, 1, -3.0f},
        {"low-pass 24", 0, 30, 1, 1, -6.0f},
        {"high-pass 24", 1, 30, 1, 1, -6.0f},
        {"low-pass peak", 0, 100, 0, 1, 26.0f},
        {"high-pass peak", 1, 100, 0, 1, 26.0f},
        {"low-pass peak 24", 0, 100, 1, 1, 23.0f},
        {"low-pass no resonance", 0, 0, 0, 1, -6.0f},
        {"high-pass no resonance", 1, 0, 0, 1, -6.0f},
        {"band-pass 0 %", 2, 0, 0, 1, 0.0f},
        {"band-pass 30 %", 2, 30, 0, 1, 0.0f},
        {"band-pass 100 %", 2, 100, 0, 1, 0.0f},
        {"band-pass 0 % 24", 2, 0, 1, 1, 0.0f},
        {"band-pass 100 % 24", 2, 100, 1, 1, 0.0f},
        {"low-pass at 20 kHz", 0, 30, 0, 10, -40.0f},
        {"low-pass at 20 kHz 24", 0, 30, 1, 10, bottom},
        {"notch at its centre", 3, 30, 0, 1, bottom},
        {"type 5 is a notch", 5, 30, 0, 1, bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        e.params.values["type"] = c.type;
        e.params.values["resonance"] = c.resonance;
        e.params.values["slope"] = c.slope;
        // Puts a ratio of 10 at 20 kHz, the curve's last point.
        e.params.values["cutoff"] = 2000.0f;
        const PaintRecording rec = e.record();
        const Shape* curve = response_curve(rec);
        ASSERT_NE(curve, nullptr);
        const PlotEdges plot = plot_of(rec);
        // What the plot can show of the expected level: -40 dB and the bottom marker both become
        // -36.
        const float shown = std::max(c.db, -36.0f);
        if (c.ratio == 1.0f) {
            const Shape* dot = cutoff_dot(rec);
            ASSERT_NE(dot, nullptr);
            EXPECT_NEAR(plot.db(dot->rect.center().y), shown, 0.1f);
            EXPECT_NEAR(dot->rect.center().x, plot.x(2000.0f), 1e-3f);
        } else {
            // Away from the cutoff there is no dot to read, so the curve's right end stands in for
            // it.
            EXPECT_NEAR(plot.db(curve->points.back().y), shown, 0.1f);
        }
        // Builds the shape from the raw values: types above 3 become the notch, so 5 acts as 3,
        // and a slope of 0.5 or more selects the steeper filter.
        const FilterShape computed{std::min<std::size_t>(static_cast<std::size_t>(c.type), 3), filter_damping(c.resonance),
                                   c.slope >= 0.5f};
        const float level = filter_response_db(computed, c.ratio);
        // The notch's centre would be minus infinity as a plain logarithm of zero, so the response
        // has to stay finite there.
        EXPECT_TRUE(std::isfinite(level));
        if (c.db > bottom) {
            EXPECT_NEAR(level, c.db, 0.1f);
        } else {
            // The marker is no exact level; anything below -60 dB counts as deep enough.
            EXPECT_LT(level, -60.0f);
        }
        for (const Vec2& p : curve->points) {
            EXPECT_TRUE(std::isfinite(p.y));
            EXPECT_GE(p.y, plot.top - 1e-3f);
            EXPECT_LE(p.y, plot.bottom + 1e-3f);
        }
    }
}

TEST(FilterCurve, SpansTheThreeDecadesWithItsGridAndFill) {
    Editor e;
    const PaintRecording rec = e.record();
    const Shape* curve = response_curve(rec);
    ASSERT_NE(curve, nullptr);
    const PlotEdges plot = plot_of(rec);
    // Inset 10 from the graph's sides and 12 from its top and bottom; the
    // last point exactly on the right edge.
    const Shape* graph = nullptr;
    for (const Shape& s : rec) {
        // Keeps the first rectangle that fits, since the condition fails for good once graph is
        // set.
        graph = graph == nullptr && s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 170.0f
                    ? &s
                    : graph;
    }
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(plot.left, graph->rect.min.x + 10.0f);
    EXPECT_EQ(curve->points.back().x, graph->rect.max.x - 10.0f);
    EXPECT_NEAR(plot.top, graph->rect.min.y + 12.0f, 1e-3f);
    EXPECT_NEAR(plot.bottom, graph->rect.max.y - 12.0f, 1e-3f);
    EXPECT_EQ(curve->stroke, (Stroke{2.4f, dark_palette().accent}));
    const Shape* fill = nullptr;
    for (const Shape& s : rec) {
        // The check for vertices comes first, as looking at the colour of the first one needs a
        // mesh that has any.
        fill = s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty() &&
                       s.mesh.vertices[0].color == scale_opacity(dark_palette().accent, 0.18f)
                   ? &s
                   : fill;
    }
    EXPECT_NE(fill, nullptr) << "the fill between the curve and 0 dB";

    const char* labels[] = {"50", "100", "200", "500", "1k", "2k", "5k", "10k"};
    const float hz[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(labels[i]);
        const Shape* label = text_shape(rec, labels[i]);
        ASSERT_NE(label, nullptr);
        // Each label is centred on its own frequency, so 200 Hz lies a third of the way across and
        // 2 kHz two thirds.
        EXPECT_NEAR(label->rect.center().x, plot.x(hz[i]), 0.01f);
        EXPECT_NEAR(label->rect.max.y, plot.bottom, 0.01f);
        EXPECT_EQ(label->font.size, 9.0f);
        EXPECT_EQ(label->fill, dark_palette().text_weak);
    }
    const std::vector<float> levels = level_lines(rec);
    ASSERT_EQ(levels.size(), 3u);
    // The lines are painted from the lowest level up, and this reads them in that order.
    EXPECT_NEAR(plot.db(levels[0]), -18.0f, 1e-3f);
    EXPECT_NEAR(plot.db(levels[1]), 0.0f, 1e-3f);
    EXPECT_NEAR(plot.db(levels[2]), 18.0f, 1e-3f);
    // The difference is positive because the lower level has the larger y. A step of 18 dB is a
    // quarter of the 72 dB shown.
    EXPECT_NEAR(levels[0] - levels[1], (plot.bottom - plot.top) / 4.0f, 1e-3f);
}

TEST(FilterCurve, ATransparentAccentDrawsNoLine) {
    Palette custom = dark_palette();
    custom.accent = Rgba{0, 0, 0, 0};
    Editor e;
    // The custom palette has to be set while the frame is drawn and is cleared straight after it,
    // before the checks, so it does not reach the tests that follow.
    set_theme(custom);
    const PaintRecording rec = e.record();
    clear_theme();
    EXPECT_EQ(response_curve(rec), nullptr);
    // The dot is amber and not drawn in the accent, so it stays when the line goes.
    EXPECT_NE(cutoff_dot(rec), nullptr);
}

TEST(FilterLiveCutoff, MeterZeroMovesTheDotAndTheCurveAndTheKnobStays) {
    struct Case {
        std::vector<float> meters;
        float shown_hz;
    };
    // Only a positive reading replaces the knob's 2000 Hz. No meter at all, zero and a negative
    // frequency fall back to the parameter.
    const Case cases[] = {
        {{500.0f}, 500.0f},
        {{}, 2000.0f},
        {{0.0f}, 2000.0f},
        {{-10.0f}, 2000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown_hz);
        Editor e;
        e.params.values["cutoff"] = 2000.0f;
        e.meters = c.meters;
        bool repaint = false;
        const PaintRecording rec = e.h.record([&](Ui& ui) {
            e.draw(ui);
            // Asked inside the frame, after the editor has drawn, because the request is made
            // during drawing.
            repaint = ui.repaint_wanted();
        });
        // Holds in the cases without a usable reading too: the editor keeps asking for frames, so
        // a cutoff that starts to move is noticed without any input.
        EXPECT_TRUE(repaint);
        const PlotEdges plot = plot_of(rec);
        const Shape* dot = cutoff_dot(rec);
        ASSERT_NE(dot, nullptr);
        EXPECT_NEAR(dot->rect.center().x, plot.x(c.shown_hz), 1e-3f);
        // The low-pass at 30 %: -3 dB at the live cutoff, and the curve moved with it.
        const Shape* curve = response_curve(rec);
        const FilterShape shape{0, filter_damping(30.0f), false};
        // Point 120 is the middle of three decades, 20 * 10^1.5 = 632.456 Hz. With a live cutoff
        // of 500 Hz it is evaluated at a ratio of about 1.26, and at 2000 Hz at about 0.32.
        EXPECT_NEAR(curve->points[120].y, plot.y(filter_response_db(shape, 632.456f / c.shown_hz)), 0.05f);
        // Following the meter is display only and must not write the parameter.
        EXPECT_TRUE(e.params.changes().empty());
        EXPECT_EQ(e.params.values["cutoff"], 2000.0f);
    }
}

TEST(FilterLfoTiles, TheSelectedTileFollowsTheRoundedShape) {
    struct Case {
        float value;
        std::size_t selected;
    };
    // The value is rounded and then held to the six tiles: 2.5 goes up to 3, 4.4 down to 4, -1
    // becomes 0 and 9 becomes 5.
    const Case cases[] = {{2.5f, 3}, {-1.0f, 0}, {4.4f, 4}, {9.0f, 5}, {0.0f, 0}};
    const Palette pal = dark_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Editor e;
        e.params.values["lfo_shape"] = c.value;
        const PaintRecording rec = e.record();
        const std::vector<Tile> t = tiles(rec);
        ASSERT_EQ(t.size(), 6u);
        for (std::size_t j = 0; j < 6; ++j) {
            const bool on = j == c.selected;
            EXPECT_EQ(t[j].box->fill, on ? scale_opacity(pal.accent, 0.3f) : pal.widget_fill) << j;
            EXPECT_EQ(t[j].box->stroke, (Stroke{1.0f, on ? pal.accent : pal.line})) << j;
            ASSERT_NE(t[j].wave, nullptr);
            EXPECT_EQ(t[j].wave->stroke, (Stroke{1.2f, on ? pal.text : pal.text_weak})) << j;
        }
    }
}

TEST(FilterLfoTiles, EachDrawsItsShapeTwiceAcross) {
    Editor e;
    const PaintRecording rec = e.record();
    const std::vector<Tile> t = tiles(rec);
    ASSERT_EQ(t.size(), 6u);
    // Inner box: 6 in from the sides, 5 from top and bottom.
    const auto value = [](const Tile& tile, std::size_t i) {
        const Rect r = tile.box->rect;
        return ((r.min.y + r.max.y) / 2.0f - tile.wave->points[i].y) / 5.0f;
    };
    for (const Tile& tile : t) {
        EXPECT_FLOAT_EQ(tile.wave->points.front().x, tile.box->rect.min.x + 6.0f);
        EXPECT_FLOAT_EQ(tile.wave->points.back().x, tile.box->rect.max.x - 6.0f);
    }
    // The 32 steps hold two cycles of 16, so the last point is the start of a third: the triangle
    // and the rising saw are back at -1, the falling saw and the square at 1. The random shape
    // does not start again and stays on its last level.
    const float last[] = {0.0f, -1.0f, -1.0f, 1.0f, 1.0f, -0.8f};
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_NEAR(value(t[j], 32), last[j], 1e-4f) << j;
    }
    EXPECT_NEAR(value(t[0], 4), 1.0f, 1e-4f);  // the sine's crest a quarter into a cycle
    EXPECT_NEAR(value(t[1], 8), 1.0f, 1e-4f);  // the triangle's top half a cycle in

    // The square jumps in the middle of each cycle and at the cycle's start.
    std::vector<std::size_t> jumps;
    // Exact comparison works as a jump detector because the square is flat between its edges.
    for (std::size_t i = 1; i < 33; ++i) {
        if (value(t[4], i) != value(t[4], i - 1)) {
            jumps.push_back(i);
        }
    }
    // The last point starts a third cycle, as the wave would go on.
    EXPECT_EQ(jumps, (std::vector<std::size_t>{8, 16, 24, 32}));
    std::size_t down = 0;
    // The wave starts high, so it drops at 8 and 24 and rises at 16 and 32.
    for (const std::size_t i : jumps) {
        down += value(t[4], i) < value(t[4], i - 1) ? 1 : 0;
    }
    EXPECT_EQ(down, 2u) << "two drops, one in the middle of each cycle";

    // Four levels of eight points each, which span the whole tile once instead of repeating per
    // cycle. Point 32 would be a fifth step and is held to the fourth.
    const float steps[] = {0.6f, -0.3f, 0.9f, -0.8f};
    for (std::size_t i = 0; i < 33; ++i) {
        EXPECT_NEAR(value(t[5], i), steps[std::min<std::size_t>(i / 8, 3)], 1e-4f) << i;
    }
}

TEST(FilterLfoTiles, AClickWritesTheTileAndClosesTheEditAndEveryTileOffersItsMenu) {
    for (const std::size_t clicked : {std::size_t{0}, std::size_t{4}, std::size_t{2}}) {
        SCOPED_TRACE(clicked);
        Editor e;
        e.params.values["lfo_shape"] = 2.0f;  // Saw up: the last case clicks the selected tile
        // Lets the layout come to rest before the single frame below is counted.
        e.settle();
        e.params.calls.clear();
        e.record();
        std::size_t plain = 0;
        // Counts the calls of a frame without a click. All six tiles report under the same
        // parameter, and none of them may carry a change.
        for (const auto& c : e.params.writes()) {
            plain += c.param == "lfo_shape" && c.op == "edit_widget" && !c.changed ? 1 : 0;
        }
        EXPECT_EQ(plain, 6u) << "each tile's call, with no value";
        EXPECT_TRUE(e.params.changes().empty());
        const PaintRecording rec = e.record();
        const std::vector<Tile> t = tiles(rec);
        ASSERT_EQ(t.size(), 6u);

        e.h.click(t[clicked].box->rect.center());
        // Cleared between the click and the frames that handle it, so the list below holds only
        // what the click caused.
        e.params.calls.clear();
        e.settle();
        const auto changes = e.params.changes();
        // Also holds for the tile that is already selected: the click still writes its index and
        // closes the edit.
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].op, "edit_widget");
        EXPECT_EQ(changes[0].param, "lfo_shape");
        EXPECT_EQ(changes[0].value, static_cast<float>(clicked));
        const char* names[] = {"Sine", "Triangle", "Saw up", "Saw down", "Square", "Random"};
        // The tooltip ties the index to a name, so a swapped order of tiles would show up here.
        EXPECT_EQ(changes[0].response.tooltip, names[clicked]);
        EXPECT_EQ(changes[1].op, "edit_done");
    }
}

// The arc colour of the knob of a caption: the 3 px path whose extent holds
// the caption's centre sideways and lies nearest to it.
std::optional<Rgba> knob_colour(const PaintRecording& rec, std::string_view caption) {
    const Shape* label = text_shape(rec, caption);
    if (label == nullptr) {
        return std::nullopt;
    }
    // Arcs in this colour are the knobs' unlit tracks and say nothing about the colour of the
    // value.
    const Rgba well = dark_palette().well;
    std::optional<Rgba> found;
    float best = 1e9f;
    for (const Shape& s : rec) {
        if (s.kind != Shape::Kind::Path || s.stroke.width != 3.0f || s.stroke.color == well) {
            continue;
        }
        float lo = 1e9f;
        float hi = -1e9f;
        float mid = 0.0f;
        for (const Vec2& p : s.points) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
            // Adds up to the mean height of the arc's points, which serves as the knob's vertical
            // position.
            mid += p.y / static_cast<float>(s.points.size());
        }
        const float x = label->rect.center().x;
        const float gap = std::fabs(label->rect.center().y - mid);
        // The sideways test picks the knob's column, and the smallest gap then picks the nearest
        // row.
        if (x >= lo && x <= hi && gap < best) {
            best = gap;
            found = s.stroke.color;
        }
    }
    return found;
}

TEST(FilterCards, CaptionsAndColoursOfEveryKnob) {
    Editor e;
    // At the top of their ranges every knob shows its arc.
    for (const dsp::ParamSpec& p : e.params.info().params) {
        e.params.values[p.id] = p.max;
    }
    // The loop above also turned Sync on, which would replace the Rate caption with Note.
    e.params.values["sync"] = 0.0f;
    const PaintRecording rec = e.record();
    const Rgba accent = dark_palette().accent;
    struct Case {
        const char* caption;
        Rgba colour;
    };
    const Case cases[] = {
        {"Cutoff", accent}, {"Resonance", accent}, {"Drive", accent},  {"Rate", accent},
        {"Depth", accent},  {"Stereo phase", accent}, {"Amount", amber}, {"Attack", amber},
        {"Release", amber}, {"Mix", accent},      {"Output", accent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::optional<Rgba> colour = knob_colour(rec, c.caption);
        ASSERT_TRUE(colour);
        EXPECT_EQ(*colour, c.colour);
    }
    for (const char* shown : {"Filter", "LFO", "Envelope", "12 dB/oct", "24 dB/oct", "Sync"}) {
        EXPECT_NE(text_shape(rec, shown), nullptr) << shown;
    }
}

TEST(FilterCards, AnIdTheDescriptorLacksGetsAnEmptyCaption) {
    dsp::ProcessorDescriptor d = *dsp::find_descriptor("filter");
    // Leaves the parameter list without two ids that the cards ask for. Drawing must go on with
    // blank captions, and the Drive caption that follows must not be affected.
    std::erase_if(d.params, [](const dsp::ParamSpec& p) { return p.id == "cutoff" || p.id == "resonance"; });
    ProcessorFake params(d);
    Harness h = themed_harness(true, {1100, 700});
    const PaintRecording rec = h.record([&](Ui& ui) {
        // Calls the sections directly instead of going through effect_editor, with the dark
        // palette's colours passed in.
        filter_sections(ui, params, {dark_palette().widget_fill, dark_palette().line, dark_palette().text,
                                     dark_palette().text_weak, dark_palette().accent});
    });
    EXPECT_EQ(text_shape(rec, "Cutoff"), nullptr);
    EXPECT_EQ(text_shape(rec, "Resonance"), nullptr);
    EXPECT_NE(text_shape(rec, "Drive"), nullptr);
}

TEST(FilterCards, SyncPutsTheNoteKnobInTheRateKnobsPlaceOnTheNextFrame) {
    Editor e;
    // An uncommon rate that is compared again at the end, to show that changing to the Note knob
    // does not overwrite it.
    e.params.values["lfo_rate"] = 3.5f;
    e.settle();
    const PaintRecording off = e.record();
    const Shape* rate = text_shape(off, "Rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(text_shape(off, "Note"), nullptr);
    const Rect before = rate->rect;

    // The caption is part of the switch, so a click on its centre toggles it.
    e.h.click(text_shape(off, "Sync")->rect.center());
    e.params.calls.clear();
    e.settle();
    const auto changes = e.params.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].param, "sync");
    EXPECT_EQ(changes[0].value, 1.0f);
    EXPECT_EQ(changes[1].op, "edit_done") << "the click and the next drag undo apart";

    const PaintRecording on = e.record();
    const Shape* note = text_shape(on, "Note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(text_shape(on, "Rate"), nullptr);
    // Both start the row under the first tile; the Rate caption is centred over its 62 px knob column.
    const float row_left = tiles(on)[0].box->rect.min.x;
    // The tiles must not move either, otherwise the row's left edge would not be comparable
    // between the two recordings.
    EXPECT_EQ(tiles(off)[0].box->rect.min.x, row_left);
    EXPECT_NEAR(note->rect.min.x, row_left, 0.5f);
    // Half of the 62 px column, as the caption is centred over it.
    EXPECT_NEAR(before.center().x, row_left + 31.0f, 0.5f);
    EXPECT_EQ(note->rect.min.y, before.min.y);
    const Shape* depth = text_shape(on, "Depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_LT(depth->rect.max.x, tiles(on)[5].box->rect.max.x + 60.0f) << "the note's drop-down stays narrow";
    // Switching to Sync only hides the rate; the stored value survives for when Sync is turned
    // off.
    EXPECT_EQ(e.params.values["lfo_rate"], 3.5f);
}

TEST(FilterCards, NaturalSizesOnTheFirstFrameThenEqualHeights) {
    Editor e;
    const auto frames_of = [](const PaintRecording& rec) {
        // The curve is clipped to the graph, so the clip's lower edge separates the cards from the
        // graph's own frame, which has the same rounding of 8.
        const float below = response_curve(rec)->clip.max.y;
        std::vector<Rect> out;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.min.y > below) {
                // Copied by value, because the recording passed in is a temporary that is gone
                // after the call.
                out.push_back(s.rect);
            }
        }
        return out;
    };
    // These must be the first two frames of a fresh editor: the cards take their natural size on
    // the first and can only be fitted to the row on the second.
    const std::vector<Rect> first = frames_of(e.record());
    const std::vector<Rect> second = frames_of(e.record());
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    const float right = response_curve(e.record())->clip.max.x;  // the graph spans the width
    EXPECT_LT(first[3].max.x, right - 50.0f) << "natural widths at first";
    // From the second frame on the row fills the graph's width, with the last card ending at its
    // right edge.
    EXPECT_NEAR(second[3].max.x, right, 1.5f);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(second[i].height(), second[1].height()) << i;
        // The height is compared with the second card's above; this adds the floor that a card
        // with knobs needs, including its vertical margin.
        EXPECT_GE(second[i].height(), knob_card_min_height + card_margins.y) << i;
        if (i > 0) {
            EXPECT_NEAR(second[i].min.x - second[i - 1].max.x, 8.0f, 1e-3f) << i;
        }
    }
}

TEST(FilterEditor, TheTypeCardsWriteTheirIndex) {
    Editor e;
    // Runs the first frame for its layout only, so that the click position is taken from a later
    // one.
    e.record();
    const PaintRecording rec = e.record();
    const Shape* notch = text_shape(rec, "Notch");
    ASSERT_NE(notch, nullptr);
    EXPECT_NE(text_shape(rec, "Keeps a band around the cutoff: a telephone or a wah"), nullptr);
    e.h.click(notch->rect.center());
    e.params.calls.clear();
    e.settle();
    const auto changes = e.params.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].param, "type");
    // The written value is the card's index, the same 3 that makes the curve a notch.
    EXPECT_EQ(changes[0].value, 3.0f);
    EXPECT_EQ(changes[1].op, "edit_done");
}

} // namespace
} // namespace orvella::editors
