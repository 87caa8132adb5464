/*
 * Checks the timeline's drawing by painting into a recording instead of a window and reading the
 * recorded shapes back as numbers. The helper painted() runs a paint callback against such a
 * recording; the ruler, grid, clip and waveform helpers wrap it with fixed areas and colours, and
 * small filters pull out labels, tick counts or line positions to compare. Horizontal positions
 * come from x = left + (sample − scroll) / samples per point, so expected values can be worked out
 * by hand. Two tests leave this path: kept clip pictures are compared as ImGui draw lists from a
 * harness frame, and the very long pattern clip is painted in a child process with limited address
 * space. The interface language is shared state, so the test that switches it must put English
 * back.
 */
#include "timeline/draw/clip.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/grid.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "timeline/draw/ruler.hpp"
#include "orvella/ui/timeline/draw/waveform.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "support/address_sanitizer.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace orvella::ui::timeline {
namespace {

using editors::PaintRecording;
using editors::Painter;
using editors::Rect;
using editors::Shape;

// Colours carry premultiplied alpha here, so mixing has to undo the alpha, work on the plain
// colour and apply the alpha again. The rows pin down where that arithmetic truncates and where it
// rounds.
TEST(TimelineColors, IntegerRulesOnOpaqueAndTransparentColours) {
    // Selects the function a row runs. Only Lerp reads q; the other rows leave it empty.
    enum class Op { White, Black, Scale, Lerp };
    struct Case {
        Op op;
        Rgba p;
        Rgba q;
        float f;
        Rgba expected;
    };
    // Worked for the second row: 64 moves halfway to 255, giving 159.5, cut to 159; then 159 × 128
    // / 255 = 79.8 is rounded up to 80. So the mix truncates while the return to premultiplied
    // form rounds. Scale works on the stored channels and on alpha too: 255 × 0.55 = 140.25 gives
    // alpha 140.
    const Case cases[] = {
        {Op::White, {100, 50, 0, 255}, {}, 0.5f, {177, 152, 127, 255}},      // 177.5 etc. truncated
        {Op::White, {64, 64, 64, 128}, {}, 0.5f, {80, 80, 80, 128}},          // 159 back under alpha 128
        {Op::White, {0, 0, 0, 0}, {}, 0.5f, {0, 0, 0, 0}},                    // transparent stays so
        {Op::White, {10, 200, 255, 255}, {}, 1.0f, {255, 255, 255, 255}},
        {Op::Black, {200, 101, 51, 255}, {}, 0.5f, {100, 50, 25, 255}},
        {Op::Black, {200, 200, 200, 128}, {}, 0.5f, {50, 50, 50, 128}},       // 100 × 128 / 255 = 50.2
        {Op::Black, {90, 90, 90, 0}, {}, 0.2f, {0, 0, 0, 0}},
        {Op::Scale, {82, 160, 255, 255}, {}, 0.55f, {45, 88, 140, 140}},      // accent at 55 %
        {Op::Scale, {100, 100, 100, 100}, {}, 0.45f, {45, 45, 45, 45}},
        {Op::Scale, {200, 10, 0, 255}, {}, 2.0f, {255, 20, 0, 255}},          // clamped
        {Op::Lerp, {0, 10, 100, 255}, {255, 0, 200, 255}, 0.5f, {127, 5, 150, 255}},       // 127.5 truncates
        {Op::Lerp, {64, 64, 64, 128}, {255, 255, 255, 255}, 0.5f, {80, 80, 80, 128}},    // p's alpha
        {Op::Lerp, {0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f, {0, 0, 0, 0}},
        {Op::Lerp, {20, 40, 60, 255}, {220, 140, 60, 0}, 0.25f, {70, 65, 60, 255}},       // q's alpha ignored
    };
    for (const Case& c : cases) {
        Rgba got{};
        switch (c.op) {
        case Op::White: got = toward_white(c.p, c.f); break;
        case Op::Black: got = toward_black(c.p, c.f); break;
        case Op::Scale: got = scaled(c.p, c.f); break;
        case Op::Lerp: got = lerp_color(c.p, c.q, c.f); break;
        }
        // The int() casts make the channels print as numbers in a failure message, not as
        // characters.
        EXPECT_EQ(got, c.expected) << "op " << static_cast<int>(c.op) << " f " << c.f << " got " << int(got.r)
                                   << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
    }
    // A product of two 0..255 values brought back to that range: full alpha changes nothing, zero
    // clears, and 128 × 128 / 255 = 64.25 gives 64.
    EXPECT_EQ(times_alpha(255, 255), 255);
    EXPECT_EQ(times_alpha(255, 0), 0);
    EXPECT_EQ(times_alpha(128, 128), 64);
}

// Paints without a window: the shapes go to the recording in paint order, which tests rely on when
// they index rec[0] or rec[1]. The clip area reaches a million points each way, so the painter's
// own clip does not hide shapes at ordinary test coordinates.
PaintRecording painted(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    Painter painter(nullptr, nullptr, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

// Keeps paint order, so a test can compare a whole row of labels with one expected list, missing
// and extra labels included.
std::vector<std::string> texts(const PaintRecording& rec) {
    std::vector<std::string> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text) {
            out.push_back(s.text);
        }
    }
    return out;
}

/** Vertical lines reaching `height` points up from the ruler's bottom. */
std::size_t ticks_of_height(const PaintRecording& rec, float bottom, float height) {
    // The first point must be the upper end and the second the one on the bottom edge. Exact float
    // comparison works because the heights asked for are whole numbers: bottom 24 and height 5
    // look for y = 19.
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Line && s.points.size() == 2 && s.points[0].x == s.points[1].x &&
               s.points[1].y == bottom && s.points[0].y == bottom - height;
    }));
}

// The height of 24 is also the bottom edge that the tests pass to ticks_of_height, so the two must
// change together.
constexpr Rect k_ruler{{0.0f, 0.0f}, {960.0f, 24.0f}};

// The scroll is the sample at the left edge, not a distance in points: at 200 samples per point
// and scroll 400, sample 2400 lands on x = 10.
PaintRecording ruler_at(const Project& project, double spp, double scroll = 0.0) {
    return painted([&](Painter& p) {
        paint_ruler(p, k_ruler, project, {scroll, spp, 0.0f}, editors::default_dark_visuals());
    });
}

// Zooms out in three steps over the same 960 points. Beat numbers go first, then beat ticks, and
// at last bar numbers thin out while unnumbered bars keep a shorter tick.
TEST(TimelineRuler, LabelsAndTicksFollowTheZoom) {
    const Project project;  // 4/4 at 120 bpm, 48 kHz: a beat is 24000 samples
    const PaintRecording close = ruler_at(project, 200.0);  // beat 120 points
    // 960 points hold 8 beats of 120 points, and the beat that falls exactly on the right edge,
    // bar 3, still gets its number.
    EXPECT_EQ(texts(close), (std::vector<std::string>{"1", "1.2", "1.3", "1.4", "2", "2.2", "2.3", "2.4", "3"}));
    // Nine beat positions from 0 to 960: the three bar starts take the tall tick and the other six
    // the short one.
    EXPECT_EQ(ticks_of_height(close, 24.0f, 20.0f), 3u);
    EXPECT_EQ(ticks_of_height(close, 24.0f, 5.0f), 6u);

    // A bar is 48 points wide, so 20 bars fit and bar 21 sits on the right edge. Each bar keeps
    // its number, and 80 beats less 20 bar starts leave 60 short ticks.
    const PaintRecording mid = ruler_at(project, 2000.0);  // beat 12 points, 80 beats visible
    std::vector<std::string> bars;
    for (int bar = 1; bar <= 21; ++bar) {
        bars.push_back(std::to_string(bar));
    }
    EXPECT_EQ(texts(mid), bars);
    EXPECT_EQ(ticks_of_height(mid, 24.0f, 5.0f), 60u);

    const PaintRecording far = ruler_at(project, 20000.0);  // bar 4.8 points, 800 beats visible
    bars.clear();
    // A number on each of these bars would stand 4.8 points from the next, so only every 16th bar
    // gets one: 1, 17, 33 up to 193, thirteen in all.
    for (int bar = 1; bar <= 201; bar += 16) {
        bars.push_back(std::to_string(bar));
    }
    EXPECT_EQ(texts(far), bars);
    // 201 bar lines less the 13 numbered ones leave 188 ticks of the middle height. Beats, 1.2
    // points apart, get none.
    EXPECT_EQ(ticks_of_height(far, 24.0f, 9.0f), 201u - 13u);
    EXPECT_EQ(ticks_of_height(far, 24.0f, 5.0f), 0u);
}

// The step is a power of two, so numbered bars stay on a regular pattern as the zoom changes.
TEST(TimelineRuler, BarStepKeepsNumbersApart) {
    struct Case {
        float bar_width;
        std::uint32_t step;
    };
    // The step doubles until step × bar width reaches the 44 points asked for. At 4.8 points, 8
    // bars give 38.4, too little, and 16 give 76.8. For 0.001 the doubling stops at 4096 although
    // that covers just 4 points, which bounds the search for tiny widths.
    for (const Case c : {Case{480.0f, 1}, Case{48.0f, 1}, Case{43.9f, 2}, Case{4.8f, 16}, Case{0.001f, 4096}}) {
        EXPECT_EQ(bar_step(c.bar_width, 44.0f), c.step) << c.bar_width;
    }
}

// The tempo counts quarter notes whatever the meter's lower number: six eighths are 3 quarters of
// 24000 samples, 72000 in all, or 360 points at this zoom.
TEST(TimelineRuler, SixEightBarsAreThreeQuarterNotes) {
    Project project;
    project.tempo = TempoMap::constant(6, 8, 120.0);
    const PaintRecording rec = ruler_at(project, 200.0);
    std::vector<float> bar_x;
    for (const Shape& s : rec) {
        // Bar numbers are set in the semibold family, which tells them apart from the other
        // labels.
        if (s.kind == Shape::Kind::Text && s.font.family == editors::semibold_family) {
            bar_x.push_back(s.rect.min.x);
        }
    }
    // Bars start at 0, 360 and 720 and their numbers stand 4 points further right. The next one,
    // at 1080, lies beyond the 960-point ruler.
    EXPECT_EQ(bar_x, (std::vector<float>{4.0f, 364.0f, 724.0f}));
}

// A marker left of the ruler loses its label even when it is one point outside, and a loop range
// stays visible as an outline when it is switched off.
TEST(TimelineRuler, MarkersAndRanges) {
    Project project;
    project.markers = {{1, 200, "left"}, {2, 2400, "in"}};  // x = −1 and 10 with scroll 400
    project.loop_range = std::pair<std::uint64_t, std::uint64_t>{24000, 48000};
    const auto visuals = editors::default_dark_visuals();

    project.loop_off = true;
    PaintRecording rec = ruler_at(project, 200.0, 400.0);
    std::vector<std::string> names = texts(rec);
    // Counting exactly one label also catches a name painted twice.
    EXPECT_EQ(std::count(names.begin(), names.end(), "in"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "left"), 0);
    // The loop band is found by its vertical place, the lowest 6 points of the ruler, since
    // recorded shapes carry no name.
    const auto loop = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rect.min.y == 18.0f && s.rect.max.y == 24.0f;
    });
    // Must be an ASSERT: the lines after it dereference the iterator, and running on with end()
    // would be undefined behaviour.
    ASSERT_NE(loop, rec.end());
    EXPECT_EQ(loop->fill, editors::transparent);
    EXPECT_EQ(loop->stroke, (editors::Stroke{1.0f, visuals.weak_text}));
    // (24000 − 400) / 200 = 118, so the band takes the scroll into account.
    EXPECT_FLOAT_EQ(loop->rect.min.x, 118.0f);

    project.loop_off = false;
    // A new recording replaces the old one here, which ends the life of the loop iterator; the
    // second search needs its own.
    rec = ruler_at(project, 200.0, 400.0);
    const auto on = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rect.min.y == 18.0f && s.rect.max.y == 24.0f;
    });
    ASSERT_NE(on, rec.end());
    EXPECT_EQ(on->fill, scaled(visuals.selection_fill, 0.8f));
}

// The x positions of the grid's vertical lines, sorted by strength, with the shaded bands as left
// and right edges. Each list is in paint order.
struct GridLines {
    std::vector<float> major, minor, beat, quarter;
    std::vector<std::pair<float, float>> shaded;
};

// Tells the line tiers apart by colour alone, as the text colour scaled by a different factor for
// each. Changing a factor in the grid's painting means changing it here too.
GridLines grid_at(const Project& project, double spp, float right) {
    const auto visuals = editors::default_dark_visuals();
    const Rgba text = visuals.inactive.fg_stroke.color;
    const PaintRecording rec = painted([&](Painter& p) {
        paint_grid(p, {{0.0f, 0.0f}, {right, 100.0f}}, project, {0.0, spp, 0.0f}, visuals);
    });
    GridLines out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect) {
            // These checks sit in the helper, so each test that calls grid_at also verifies the
            // shading colour and that lines run the full height of the area.
            EXPECT_EQ(s.fill, scaled(text, 0.03f));
            out.shaded.emplace_back(s.rect.min.x, s.rect.max.x);
            continue;
        }
        EXPECT_EQ(s.kind, Shape::Kind::Line);
        EXPECT_EQ(s.points[0].y, 0.0f);
        EXPECT_EQ(s.points[1].y, 100.0f);
        const float x = s.points[0].x;
        if (s.stroke.color == scaled(text, 0.13f)) {
            out.major.push_back(x);
        } else if (s.stroke.color == scaled(text, 0.06f)) {
            out.minor.push_back(x);
        } else if (s.stroke.color == scaled(text, 0.045f)) {
            out.beat.push_back(x);
        } else {
            // A line of an unknown colour ends up here: it fails the expectation and is still
            // counted as a quarter line, so a wrong colour can also upset the counts in the
            // calling test.
            EXPECT_EQ(s.stroke.color, scaled(text, 0.02f));
            out.quarter.push_back(x);
        }
    }
    return out;
}

using Xs = std::vector<float>;
using Spans = std::vector<std::pair<float, float>>;

// When bars grow too narrow they are grouped: strong lines mark groups, fainter ones the bars
// inside while these are still wide enough, and every second group is shaded.
TEST(TimelineGrid, DensityFollowsTheZoom) {
    const Project project;
    const GridLines close = grid_at(project, 200.0, 1920.0);  // bar 480 points, bars 1..5
    EXPECT_EQ(close.major, (Xs{0, 480, 960, 1440, 1920}));
    EXPECT_TRUE(close.minor.empty());
    EXPECT_EQ(close.shaded, (Spans{{480, 960}, {1440, 1920}}));
    // Four bars with three inner beats each; the beats on bar starts are already drawn as major
    // lines.
    EXPECT_EQ(close.beat.size(), 12u);
    // Beats start at 0, 120 up to 1920, which makes 17, and each brings three inner lines, 30
    // points apart. The beat on the right edge counts as well, so this is 51 and not 48.
    EXPECT_EQ(close.quarter.size(), 17u * 3u);
    EXPECT_EQ(close.quarter[0], 30.0f);

    const GridLines mid = grid_at(project, 2000.0, 192.0);  // bar 48 points: groups of 2
    // Bars of 48 points go in pairs of 96: group starts are major, the bars at 48 and 144 minor,
    // and the second pair is shaded.
    EXPECT_EQ(mid.major, (Xs{0, 96, 192}));
    EXPECT_EQ(mid.minor, (Xs{48, 144}));
    EXPECT_EQ(mid.shaded, (Spans{{96, 192}}));
    EXPECT_TRUE(mid.beat.empty());
    EXPECT_TRUE(mid.quarter.empty());

    const GridLines far = grid_at(project, 20000.0, 960.0);  // bar 4.8 points: groups of 16
    // Groups are 16 × 4.8 = 76.8 points wide, so 960 points hold 12.5 of them: 13 group starts,
    // the last at 921.6. Shading the odd groups 1, 3 up to 11 makes 6 bands.
    ASSERT_EQ(far.major.size(), 13u);
    EXPECT_FLOAT_EQ(far.major[1], 76.8f);
    EXPECT_TRUE(far.minor.empty());
    EXPECT_TRUE(far.beat.empty());
    EXPECT_EQ(far.shaded.size(), 6u);
}

// At 120 points per quarter note the bars start at 0, 300, 600, 900 and 1200. Those at 300 and 900
// fall on half a quarter note and are left out, not moved to a neighbouring one.
TEST(TimelineGrid, BarsStartingBetweenQuarterNotesGetNoLine) {
    Project project;
    project.tempo = TempoMap::constant(5, 8, 120.0);  // bars at quarter notes 0, 2.5, 5, 7.5, 10
    const GridLines lines = grid_at(project, 200.0, 1200.0);
    EXPECT_EQ(lines.major, (Xs{0, 600, 1200}));
    EXPECT_TRUE(lines.minor.empty());
}

TEST(TimelineClip, BandHeightBadgeAndLabel) {
    // The band takes a third of the clip's height up to 14 points, a limit reached at a height of
    // 42.
    EXPECT_FLOAT_EQ(clip_band_height(10.0f), 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(clip_band_height(42.0f), 14.0f);
    EXPECT_FLOAT_EQ(clip_band_height(300.0f), 14.0f);

    Clip audio;
    Clip midi;
    // An empty note list is enough to make this a note clip: what counts is that the list is
    // there, not what it holds.
    midi.notes = Shared<NoteList>{};
    // The badge needs an audio clip at least 60 points wide and 18 high. The first two rectangles
    // miss one limit by a point each, and the last meets both exactly.
    EXPECT_FALSE(shows_fx_badge(audio, {{0, 0}, {59, 40}}));
    EXPECT_FALSE(shows_fx_badge(audio, {{0, 0}, {100, 17}}));
    EXPECT_FALSE(shows_fx_badge(midi, {{0, 0}, {100, 40}}));
    EXPECT_TRUE(shows_fx_badge(audio, {{0, 0}, {60, 18}}));

    struct Case {
        std::function<void(Clip&)> change;
        bool rendering;
        std::string label;
    };
    // Parts are joined with two spaces, and those still at their default value are left out. The
    // mute note comes before the gain, whatever order the fields were set in.
    const Case cases[] = {
        {[](Clip& c) { c.stretch = 1.5; }, true, "Take  150 %  (rendering…)"},
        {[](Clip& c) { c.stretch = 1.5; }, false, "Take  150 %"},
        {[](Clip& c) { c.gain_db = -3.0f; }, false, "Take  -3.0 dB"},
        {[](Clip& c) { c.pitch = 2.0f; }, false, "Take  +2.0 st"},
        {[](Clip& c) { c.take = TakeInfo{}; c.take->rating = 3; }, false, "Take  ★★★"},
        {[](Clip& c) { c.muted = true; c.gain_db = 1.0f; }, false, "Take  (muted)  +1.0 dB"},
        {[](Clip&) {}, false, "Take"},
    };
    for (const Case& c : cases) {
        Clip clip;
        clip.name = "Take";
        c.change(clip);
        EXPECT_EQ(clip_label(clip, c.rendering), c.label);
    }

    // The unit of the transposition is a word of the interface too.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    Clip clip;
    clip.name = "Take";
    clip.pitch = -12.0f;
    clip.muted = true;
    // French changes the decimal sign as well as the words, and the transposition stands before
    // the mute note.
    EXPECT_EQ(clip_label(clip, false), "Take  -12,0 dt  (muet)");
    // The language outlives this test, and later ones in the same process expect English, such as
    // the label "Bass  (muted)".
    editors::set_language(editors::InterfaceLanguage::English);
}

// At the default 100 samples per point a clip of 4000 samples is 40 points wide. The rectangle is
// not derived from the clip's length, so a test has to choose the two to fit wherever positions
// inside the clip matter.
PaintRecording clip_painted(const Clip& clip, editors::Rect rect, bool selected = false, double spp = 100.0,
                            const SilencePreview* silence = nullptr) {
    const Project project;
    return painted([&](Painter& p) {
        paint_clip({spp, silence}, p, rect, nullptr, project, Rgba::rgb(200, 80, 40), clip, selected,
                   editors::default_dark_visuals());
    });
}

/** What a frame hands the renderer: every list's vertex bytes, indices and
    each command's clip and counts. */
std::vector<std::vector<float>> drawn_lists(const ImDrawData* data) {
    std::vector<std::vector<float>> out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        std::vector<float>& one = out.emplace_back();
        for (const ImDrawVert& v : list->VtxBuffer) {
            // Position, texture coordinate and colour of each vertex, so a kept picture that was
            // moved but drawn with old colours does not compare equal.
            one.insert(one.end(), {v.pos.x, v.pos.y, v.uv.x, v.uv.y, static_cast<float>(v.col)});
        }
        for (const ImDrawIdx i : list->IdxBuffer) {
            one.push_back(static_cast<float>(i));
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // The clip rectangle and offsets are part of the comparison, so the same triangles cut
            // by another clip, or split into other commands, count as a difference.
            one.insert(one.end(), {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w,
                                   static_cast<float>(cmd.VtxOffset), static_cast<float>(cmd.IdxOffset),
                                   static_cast<float>(cmd.ElemCount)});
        }
    }
    return out;
}

// A clip's body, name and fades are kept between frames by what they show:
// each edit below, painted over the same clip's kept picture, must draw what
// a clip never painted before draws, and painting it unchanged again too.
TEST(TimelineClip, KeptPicturesFollowEveryEdit) {
    struct Case {
        const char* name;
        std::function<void(Clip&)> change;
        bool selected;
        Rect rect;
    };
    // Fractional edges on purpose: the scrolled rows move the clip by 9.75 points, so a kept
    // picture shifted by a rounded distance would not match a fresh one.
    const Rect at{{100.5f, 20.0f}, {260.25f, 60.0f}};
    // The edits do not add up, since each row starts again from the base clip. The order still
    // matters: what is kept when a row begins comes from the row before, so "renamed" is followed
    // by a return to the old name.
    const Case cases[] = {
        {"first paint", [](Clip&) {}, false, at},
        {"unchanged", [](Clip&) {}, false, at},
        {"renamed", [](Clip& c) { c.name = "Lead vocal"; }, false, at},
        {"selected", [](Clip&) {}, true, at},
        {"muted", [](Clip& c) { c.muted = true; }, false, at},
        {"fade in", [](Clip& c) { c.fade_in = 2400; }, false, at},
        {"fade out shape", [](Clip& c) { c.fade_out = 4800; c.fade_out_shape = FadeShape::Linear; }, false, at},
        {"effects", [](Clip& c) { c.inserts.push_back(Insert{}); }, false, at},
        {"scrolled", [](Clip&) {}, false, {{90.75f, 20.0f}, {250.5f, 60.0f}}},
        {"unchanged after scroll", [](Clip&) {}, false, {{90.75f, 20.0f}, {250.5f, 60.0f}}},
    };
    editors::testing::Harness h;
    const Project project;
    // Each row takes the next id, from 1001 on, so the reference clip can't meet a picture kept
    // for an earlier row or for the base clip's id 7.
    std::uint64_t fresh_id = 1000;
    const auto paint = [&](const Clip& clip, bool selected, Rect rect) {
        return drawn_lists(h.frame([&](editors::Ui& ui) {
            Painter painter = ui.painter().with_clip_rect({{0, 0}, {400, 100}});
            paint_clip({100.0, nullptr}, painter, rect, nullptr, project, Rgba::rgb(200, 80, 40), clip, selected,
                       ui.style().visuals);
        }));
    };
    Clip base;
    base.id = 7;
    base.name = "Take";
    base.length = 48000;
    // It also paints id 7 once, so every row below meets a clip that has been drawn before.
    paint(base, false, at); // the window placed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip kept = base;
        c.change(kept);
        Clip never_seen = kept;
        never_seen.id = ++fresh_id;
        // The reference is the same clip under an unused id, painted first and through the same
        // harness, so the id is the only difference between the two.
        const auto expected = paint(never_seen, c.selected, c.rect);
        EXPECT_TRUE(paint(kept, c.selected, c.rect) == expected);
        // The first paint may have to rebuild the kept picture and this one may reuse it; both
        // have to give the same vertices.
        EXPECT_TRUE(paint(kept, c.selected, c.rect) == expected);
    }
}

TEST(TimelineClip, MutedClipAndLabelPlace) {
    const auto visuals = editors::default_dark_visuals();
    // The body's base colour is the text field background, or the extreme background where the
    // theme sets none.
    const Rgba well = visuals.text_edit_bg.value_or(visuals.extreme_bg);
    Clip clip;
    clip.name = "Bass";
    clip.length = 48000;
    clip.muted = true;
    // The clip is 59 points wide, one less than the FX badge needs, which is why no text may read
    // "FX" below.
    const PaintRecording rec = clip_painted(clip, {{100, 0}, {159, 40}});
    // body: the well mixed 0.3 toward the weak text colour
    ASSERT_GT(rec.size(), 2u);
    // The second shape recorded is the body. The size check before it keeps this index in range.
    EXPECT_EQ(rec[1].fill, lerp_color(well, visuals.weak_text, 0.3f));
    std::size_t hatching = 0;
    const Shape* label = nullptr;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line && s.stroke.color == scaled(visuals.weak_text, 0.35f)) {
            ++hatching;
            // The clip is 40 points high, so a run of 40 across makes the slope. The first line
            // starts at 100 − 40 = 60, left of the clip, so that the hatching also fills the lower
            // left corner.
            EXPECT_FLOAT_EQ(s.points[1].x - s.points[0].x, 40.0f);  // 45 degrees
        }
        // Text painted with full alpha is taken as the label; if several matched, the last would
        // win.
        if (s.kind == Shape::Kind::Text && s.fill.a == 255) {
            label = &s;
        }
        EXPECT_NE(s.text, "FX");
    }
    EXPECT_EQ(hatching, 10u);  // x = 60, 70, ... 150 while below 159
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Bass  (muted)");
    // The label starts 10 points inside the clip's left edge at 100.
    EXPECT_FLOAT_EQ(label->rect.min.x, 110.0f);
}

TEST(TimelineClip, SelectedBodyAndBadge) {
    const auto visuals = editors::default_dark_visuals();
    const Rgba well = visuals.text_edit_bg.value_or(visuals.extreme_bg);
    Clip clip;
    clip.length = 48000;
    const PaintRecording rec = clip_painted(clip, {{0, 0}, {200, 60}}, true);
    // Selection mixes the well 0.42 toward the clip colour. The colour is first passed through
    // adapt_color_for_light, so the expectation does the same.
    EXPECT_EQ(rec[1].fill, lerp_color(well, editors::adapt_color_for_light(Rgba::rgb(200, 80, 40)), 0.42f));
    const auto fx = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "FX"; });
    EXPECT_NE(fx, rec.end());
}

// The rows fit one segment for every 3 points of width, with at least 2 and at most 48: 30 points
// give 10 segments and 11 points, 3 points still give 2 segments, and 300 stop at 48.
TEST(TimelineClip, FadeSegmentsAndShapes) {
    const auto visuals = editors::default_dark_visuals();
    struct Case {
        float width;
        FadeShape shape;
        bool fade_in;
        std::size_t points;
        float first_y;
        float last_y;
    };
    // Since y grows downward, a fade-in runs from 100, the bottom, to 0, and a fade-out the other
    // way.
    const Case cases[] = {
        {3.0f, FadeShape::Linear, true, 3, 100.0f, 0.0f},
        {300.0f, FadeShape::SCurve, true, 49, 100.0f, 0.0f},
        {30.0f, FadeShape::Slow, false, 11, 0.0f, 100.0f},
        {30.0f, FadeShape::EqualPower, true, 11, 100.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const PaintRecording rec = painted([&](Painter& p) {
            paint_fade_curve({{{0, 0}, {400, 100}}, &visuals, &p, Rgba::white_alpha(200)}, c.fade_in, c.shape, 0.0f,
                             c.width);
        });
        ASSERT_EQ(rec.size(), 2u);
        // The first shape is the filled area, four vertices for each segment, and the second the
        // curve itself, with one point more than it has segments.
        EXPECT_EQ(rec[0].mesh.vertices.size(), (c.points - 1) * 4);
        ASSERT_EQ(rec[1].points.size(), c.points) << c.width;
        EXPECT_NEAR(rec[1].points.front().y, c.first_y, 1e-4);
        EXPECT_NEAR(rec[1].points.back().y, c.last_y, 1e-4);
        EXPECT_FLOAT_EQ(rec[1].points.back().x, c.width);
    }
}

// Only the bars that can show are asked for, however long the clip: from
// the first block reaching into the view to the one past its right edge.
TEST(TimelineClip, TheDrumStripReadsOnlyTheBarsInView) {
    struct Case {
        const char* what;
        editors::Rect content;
        editors::Rect visible;
        double step;
        double spp;
        StripBars bars;
    };
    // A bar has 16 steps. In the third row it is 16 × 720 / 100 = 115.2 points wide, and the view
    // starts exactly 10000 bars in. Bar 9999 ends on the view's left edge and counts; 10000 and
    // 10001 cover the 230 points, and 10002 is the one past the right edge: first bar 9999, count
    // 4. In the fourth row a bar is 5.76 points, too narrow to draw.
    const Case cases[] = {
        {"a clip wholly in view", {{0, 0}, {200, 40}}, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, 3000.0, 1000.0, {0, 6}},
        {"a long clip, the view at its start", {{0, 0}, {1e9f, 40}}, {{0, 0}, {800, 40}}, 720.0, 100.0, {0, 8}},
        {"a long clip, the view far into it", {{-1.152e6f, 0}, {1e9f, 40}}, {{0, 0}, {230, 40}}, 720.0, 100.0,
         {9999, 4}},
        {"blocks too narrow to draw", {{0, 0}, {1e9f, 40}}, {{0, 0}, {800, 40}}, 720.0, 2000.0, {0, 0}},
        {"a clip out of view", {{900, 0}, {1000, 40}}, {{0, 0}, {800, 40}}, 720.0, 100.0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drum_strip_bars(c.content, c.visible, c.step, c.spp), c.bars);
    }
}

// A 2^40-sample pattern clip at 1000 bpm has 95 million bars: drawing it
// built a value and a note list for every one, 2.3 GB in the window each
// frame. The child draws it with 1 GiB of address space to spare and says
// whether it could.
constexpr int k_drawn = 0;
// Exit code for a child whose drawing ran out of memory. With 0 for success and 3 for wrong
// letters, the parent's failure report tells the cases apart.
constexpr int k_out_of_memory = 4;

// Ends in std::_Exit on both paths, so it doesn't return to the test, and no static destructors or
// exit handlers run in the child. Lowering the limit affects the whole process, so this must not
// be called outside a child.
[[noreturn]] void draw_long_pattern_under_cap() {
    Project project = Project::create("Beat", 48000);
    project.tempo = TempoMap::constant(4, 4, 1000.0);
    Clip clip;
    clip.id = 4;
    // At 1000 bpm and 48 kHz a beat is 2880 samples and a bar 11520, so 2^40 samples make about
    // 95.4 million bars.
    clip.length = std::uint64_t{1} << 40;
    clip.notes = Shared<NoteList>(NoteList{Note{.start = 0, .length = 100, .key = 36}});
    clip.variations = {0, 1};
    // The first number in statm is the process's whole virtual size in pages, the same measure
    // that RLIMIT_AS limits. It is read after the project and clip are built, so the spare
    // gigabyte is left for the drawing.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const rlim_t cap = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
        PaintRecording recording;
        Painter painter(nullptr, nullptr, {{0, 0}, {800, 60}}, &recording);
        // The division is done in double and gives about 1.1e10 points; the view shows just the
        // first 800 of them, about 7 bars of 115.2 points.
        const float width = static_cast<float>(static_cast<double>(clip.length) / 100.0);
        paint_clip({100.0, nullptr}, painter, {{0, 0}, {width, 60}}, nullptr, project, Rgba::rgb(200, 80, 40), clip,
                   false, editors::default_dark_visuals());
        // Bar 0 plays A, bar 1 (no notes) B, and every later bar repeats bar 1.
        const std::vector<std::string> shown = texts(recording);
        const auto a = std::find(shown.begin(), shown.end(), "A");
        // The distance is checked first, so a[1] and a[2] exist when they are read. If "A" is
        // missing the distance is 0 and the result is false.
        const bool right = shown.end() - a > 2 && a[1] == "B" && a[2] == "B";
        std::_Exit(right ? k_drawn : 3);
    } catch (const std::bad_alloc&) {
        std::_Exit(k_out_of_memory);
    }
}

TEST(TimelineClip, ALongPatternClipDrawsInTheMemoryOfItsBarsInView) {
#ifdef ORVELLA_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap";
#endif
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // it measures its own memory size and not one grown by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(draw_long_pattern_under_cap(), ::testing::ExitedWithCode(k_drawn), "");
}

TEST(TimelineClip, DrumStripDropoutsAndSilences) {
    // 16 steps of 3000 samples at 8000 spp: a 6-point block is drawn, 5.9 is not
    const editors::Rect content{{0, 0}, {200, 40}};
    EXPECT_FALSE(painted([&](Painter& p) {
                     paint_drum_strip(p, content, 3000.0, 0, {3, 255}, {}, 8000.0);
                 }).empty());
    PaintRecording rec = painted([&](Painter& p) { paint_drum_strip(p, content, 3000.0, 0, {3, 255}, {}, 1000.0); });
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0].fill, Rgba::rgb(52, 158, 120));
    // At 1000 samples per point a bar is 48 points wide, with room for a letter: the value 3 shows
    // as C and 255 as a dash.
    EXPECT_EQ(texts(rec), (std::vector<std::string>{"C", "-"}));
    EXPECT_TRUE(painted([&](Painter& p) {
                    // Scaling the zoom by 6 / 5.9 makes the same 48000-sample bar 5.9 points wide,
                    // just under the limit.
                    paint_drum_strip(p, content, 3000.0, 0, {3, 255}, {}, 8000.0 * 6.0 / 5.9);
                }).empty());

    Clip clip;
    clip.offset = 1000;
    clip.length = 4000;
    clip.take = TakeInfo{};
    // Positions count in the recording, and the clip shows 1000 up to but not including 5000. So
    // 999 and 5000 drop out, 1000 lands on x = 0 and 3000 on (3000 − 1000) / 100 = 20.
    clip.take->dropouts = {999, 1000, 3000, 5000};
    std::vector<float> red;
    for (const Shape& s : clip_painted(clip, {{0, 0}, {40, 60}})) {
        if (s.kind == Shape::Kind::Line && s.stroke == editors::Stroke{2.0f, Rgba::rgb(255, 64, 64)}) {
            red.push_back(s.points[0].x);
        }
    }
    EXPECT_EQ(red, (std::vector<float>{0.0f, 20.0f}));

    using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // The gaps are what the sounds leave free between 1000 and 1000 + 1000. The two overlapping
    // sounds count as one from 1200 to 1800, and the one ending at 2000 leaves no empty gap behind
    // it.
    EXPECT_EQ(silences_between({{1200, 1500}, {1400, 1800}, {1900, 2000}}, 1000, 1000),
              (Ranges{{1000, 1200}, {1800, 1900}}));
    EXPECT_EQ(silences_between({{1000, 1500}}, 1000, 1000), (Ranges{{1500, 2000}}));

    Clip wide;
    wide.start = 1000;
    wide.length = 1000;
    const editors::Rect area{{10, 20}, {110, 60}};
    struct Case {
        SilenceResult result;
        std::vector<std::pair<float, float>> covered;
        std::vector<float> lines;
    };
    // At 10 samples per point the range 1200 to 1800 spans x = 30 to 90. Strip darkens what lies
    // outside it and Extract the range itself. Separate darkens nothing and draws lines at 10 and
    // 90, where the two stretches that Strip covers begin.
    const Case cases[] = {
        {SilenceResult::Strip, {{10, 30}, {90, 110}}, {}},
        {SilenceResult::Extract, {{30, 90}}, {}},
        {SilenceResult::Separate, {}, {10, 90}},
    };
    for (const Case& c : cases) {
        const SilencePreview preview{{{1200, 1800}}, c.result};
        std::vector<std::pair<float, float>> covered;
        std::vector<float> lines;
        for (const Shape& s : painted([&](Painter& p) { paint_silence_preview(p, area, wide, preview, 10.0); })) {
            if (s.kind == Shape::Kind::Rect) {
                EXPECT_EQ(s.fill, Rgba::black_alpha(150));
                EXPECT_EQ(s.rect.min.y, 20.0f);
                covered.emplace_back(s.rect.min.x, s.rect.max.x);
            } else {
                EXPECT_EQ(s.stroke, (editors::Stroke{1.5f, Rgba::rgb(232, 72, 72)}));
                lines.push_back(s.points[0].x);
            }
        }
        EXPECT_EQ(covered, c.covered);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TimelineWaveform, LanesFitAndScale) {
    struct LaneCase {
        float height;
        std::size_t channels;
        bool merged;
        std::size_t lanes;
        float lane_height;
    };
    // Two lanes need at least 24 points each: 47 would give 23.5, so the channels share one lane,
    // while 48 just fits. The merged flag forces a single lane at any height.
    for (const LaneCase c : {LaneCase{47, 2, false, 1, 47}, LaneCase{48, 2, false, 2, 24},
                             LaneCase{48, 2, true, 1, 48}, LaneCase{30, 1, false, 1, 30}}) {
        const WaveLanes lanes = waveform_lanes(c.height, c.channels, c.merged);
        EXPECT_EQ(lanes.count, c.lanes) << c.height;
        EXPECT_FLOAT_EQ(lanes.height, c.lane_height);
    }

    // Four blocks of 256 samples, 1024 in all. The third, samples 512 to 767, reaches the full
    // peak and the others half of it, so the result shows which blocks were read.
    const auto peaks_with = [](float peak) {
        media::Peaks peaks;
        peaks.channel_count = 1;
        media::PeakLevel level;
        level.block = 256;
        level.channels = {std::vector<media::PeakEntry>(4, media::PeakEntry{-peak / 2, peak / 2, 0.0f})};
        level.channels[0][2] = {-peak / 2, peak, 0.0f};
        peaks.levels = {level};
        return peaks;
    };
    // The gain brings the loudest peak to 0.95 of the lane: 0.95 / 0.5 = 1.9.
    EXPECT_FLOAT_EQ(fit_gain(peaks_with(0.5f), 0.0, 1024.0, 1.0f), 1.9f);
    EXPECT_FLOAT_EQ(fit_gain(peaks_with(0.00005f), 0.0, 1024.0, 1.0f), 1.0f);  // silent keeps the zoom
    // 0.95 / 0.001 would be 950; the gain stops at 64.
    EXPECT_FLOAT_EQ(fit_gain(peaks_with(0.001f), 0.0, 1024.0, 2.0f), 64.0f);
    EXPECT_FLOAT_EQ(fit_gain(peaks_with(0.5f), 0.0, 300.0, 1.0f), 0.95f / 0.25f);  // the loud block lies beyond

    struct LogCase {
        float in;
        float out;
    };
    // The scale covers 48 dB and keeps the sign: 0.5 is −6.02 dB, giving (48 − 6.02) / 48 =
    // 0.8746, and −0.1 is −20 dB, giving −28 / 48 = −0.5833. At −60 dB the value 0.001 lies below
    // the range and becomes 0.
    for (const LogCase c : {LogCase{0.5f, 0.87457f}, LogCase{-1.0f, -1.0f}, LogCase{1e-7f, 0.0f},
                            LogCase{0.001f, 0.0f}, LogCase{-0.1f, -0.58333f}}) {
        EXPECT_NEAR(log_amplitude(c.in), c.out, 1e-4) << c.in;
    }
}

TEST(TimelineWaveform, EnvelopeAndColumnColours) {
    Clip clip;
    clip.length = 1000;
    clip.gain_db = -20.0f;
    clip.fade_in = 100;
    clip.fade_shape = FadeShape::SCurve;
    clip.fade_out = 200;
    clip.fade_out_shape = FadeShape::Linear;
    struct Case {
        double pos;
        float envelope;
    };
    // −20 dB is a factor of 0.1. Halfway through the S-curve, at 50, and halfway through the
    // linear fade-out, at 900, the fade halves it to 0.05. From the clip's end on the envelope is
    // 0.
    for (const Case c : {Case{0, 0.0f}, Case{50, 0.05f}, Case{500, 0.1f}, Case{900, 0.05f}, Case{1000, 0.0f},
                         Case{1200, 0.0f}}) {
        EXPECT_NEAR(clip_envelope(clip, c.pos), c.envelope, 1e-6) << c.pos;
    }

    EXPECT_EQ(spectral_color(255, 0, 0), Rgba::rgb(72, 92, 238));
    // Proportion decides, not level: a lone 9 gives the full colour.
    EXPECT_EQ(spectral_color(0, 0, 9), Rgba::rgb(255, 168, 84));
    EXPECT_EQ(spectral_color(10, 10, 10), Rgba::rgb(146, 158, 146));

    const Rgba base = Rgba::rgb(100, 150, 200);
    const ColumnColors dark = column_colors(base, true, 10.0f);
    EXPECT_EQ(dark.edge, scaled(base, 0.55f));
    EXPECT_EQ(dark.centre, toward_white(base, 0.3f));
    EXPECT_EQ(dark.rms, scaled(toward_white(base, 0.25f), 0.45f));
    const ColumnColors light = column_colors(base, false, 10.0f);
    EXPECT_EQ(light.centre, toward_black(base, 0.25f));
    EXPECT_EQ(light.rms, scaled(toward_black(base, 0.4f), 0.45f));
    // A column of half a point gets one faint colour for edge and centre and no inner band, as
    // there is no height to tell them apart.
    const ColumnColors flat = column_colors(base, true, 0.5f);
    EXPECT_EQ(flat.edge, scaled(scaled(base, 0.55f), 0.35f));
    EXPECT_EQ(flat.centre, flat.edge);
    EXPECT_EQ(flat.rms, editors::transparent);
}

// The second channel mirrors the first, so the two lanes differ and a merged lane reaches equally
// far up and down.
media::AudioData stereo(std::size_t frames, float value) {
    return media::AudioData::create({ std::vector<float>(frames, value), std::vector<float>(frames, -value) }, 48000);
}

// The ratio is the number of media frames for one project sample. The painter is clipped to the
// rectangle, as the cached drawing below is too.
PaintRecording waveform(const WaveView& view, editors::Rect rect, const media::AudioData& audio, const Clip& clip,
                        double ratio = 1.0) {
    return painted([&](Painter& p) {
        Painter clipped = p.with_clip_rect(rect);
        paint_waveform_media(view, clipped, rect, nullptr, &audio, ratio, clip, Rgba::rgb(90, 200, 120), true);
    });
}

// The kept bands must draw exactly what a fresh build draws, and be rebuilt
// whenever anything they show changes: the clip's gain, the pixel span
// (scrolling), the zoom, or the media itself (a new record at any address).
TEST(TimelineWaveform, CacheReusesBandsOnlyForTheSamePicture) {
    const auto audio = std::make_shared<const media::AudioData>(stereo(48000, 0.5f));
    Clip clip;
    clip.length = 48000;
    clip.fade_in = 4800;
    const Rgba color = Rgba::rgb(90, 200, 120);
    WaveformCache cache;
    // With a null cache this paints directly, which gives the reference; the other arguments are
    // the same on both routes.
    const auto draw = [&](WaveformCache* with, const WaveView& view, Rect rect, const Clip& c,
                          const std::shared_ptr<const media::AudioData>& data) {
        return painted([&](Painter& p) {
            Painter clipped = p.with_clip_rect(rect);
            if (with != nullptr) {
                with->paint(view, clipped, rect, nullptr, data, 1.0, c, color, true);
            } else {
                paint_waveform_media(view, clipped, rect, nullptr, data.get(), 1.0, c, color, true);
            }
        });
    };
    // Compares kind, rectangle, fill and mesh, which hold the bands. The sizes are checked before
    // the loops, so the indexes stay valid in both recordings.
    const auto same = [](const PaintRecording& a, const PaintRecording& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].kind != b[i].kind || a[i].rect.min != b[i].rect.min || a[i].rect.max != b[i].rect.max ||
                !(a[i].fill == b[i].fill) || a[i].mesh.indices != b[i].mesh.indices ||
                a[i].mesh.vertices.size() != b[i].mesh.vertices.size()) {
                return false;
            }
            for (std::size_t k = 0; k < a[i].mesh.vertices.size(); ++k) {
                if (a[i].mesh.vertices[k].pos != b[i].mesh.vertices[k].pos ||
                    !(a[i].mesh.vertices[k].color == b[i].mesh.vertices[k].color)) {
                    return false;
                }
            }
        }
        return true;
    };
    const WaveView view{400.0};
    const Rect rect{{10, 0}, {130, 60}};
    const PaintRecording fresh = draw(nullptr, view, rect, clip, audio);
    // Makes sure the reference really contains bands; two recordings without a mesh would compare
    // equal and prove little.
    ASSERT_EQ(std::count_if(fresh.begin(), fresh.end(), [](const Shape& s) { return s.kind == Shape::Kind::Mesh; }), 3);
    EXPECT_TRUE(same(draw(&cache, view, rect, clip, audio), fresh));
    EXPECT_TRUE(same(draw(&cache, view, rect, clip, audio), fresh));
    // Two draws of the same picture leave one entry, so the second found the first.
    EXPECT_EQ(cache.size(), 1u);

    Clip louder = clip;
    louder.gain_db = -6.0f;
    EXPECT_TRUE(same(draw(&cache, view, rect, louder, audio), draw(nullptr, view, rect, louder, audio)));
    // Guards against a comparison that can't fail: 6 dB less must look different. This repeats a
    // draw already kept and adds no entry.
    EXPECT_FALSE(same(draw(&cache, view, rect, louder, audio), fresh));
    const Rect scrolled{{4, 0}, {124, 60}};
    EXPECT_TRUE(same(draw(&cache, view, scrolled, clip, audio), draw(nullptr, view, scrolled, clip, audio)));
    const WaveView zoomed{200.0};
    EXPECT_TRUE(same(draw(&cache, zoomed, rect, clip, audio), draw(nullptr, zoomed, rect, clip, audio)));
    // One entry each for the first picture, the louder clip, the scrolled span and the zoom. The
    // earlier ones stay beside the new.
    EXPECT_EQ(cache.size(), 4u);

    // Same length and same clip, just quieter samples, so the media alone sets this picture apart.
    const auto other = std::make_shared<const media::AudioData>(stereo(48000, 0.25f));
    EXPECT_TRUE(same(draw(&cache, view, rect, clip, other), draw(nullptr, view, rect, clip, other)));
    EXPECT_FALSE(same(draw(&cache, view, rect, clip, other), fresh));
    EXPECT_EQ(cache.size(), 5u);
}

TEST(TimelineWaveform, LanesMarksAndSampleView) {
    const media::AudioData audio = stereo(48000, 0.5f);
    Clip clip;
    clip.length = 48000;
    const Rgba color = Rgba::rgb(90, 200, 120);
    const auto lines_of = [&](const PaintRecording& rec, Rgba c) {
        return std::count_if(rec.begin(), rec.end(),
                             [&](const Shape& s) { return s.kind == Shape::Kind::Line && s.stroke.color == c; });
    };
    const WaveView columns{400.0};
    PaintRecording rec = waveform(columns, {{0, 0}, {100, 47}}, audio, clip);
    // Each lane has a faint zero line, and a stronger line separates two lanes. One point of
    // height, 47 to 48, takes the picture from one lane to two.
    EXPECT_EQ(lines_of(rec, scaled(color, 0.12f)), 1);
    EXPECT_EQ(lines_of(rec, scaled(color, 0.18f)), 0);
    rec = waveform(columns, {{0, 0}, {100, 48}}, audio, clip);
    EXPECT_EQ(lines_of(rec, scaled(color, 0.12f)), 2);
    EXPECT_EQ(lines_of(rec, scaled(color, 0.18f)), 1);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Mesh; }), 3);

    // a full-scale sample is marked even when the clip gain brings it down
    const media::AudioData loud = stereo(48000, 1.0f);
    Clip quiet = clip;
    quiet.gain_db = -24.0f;
    rec = waveform(columns, {{0, 0}, {100, 48}}, loud, quiet);
    EXPECT_GT(std::count_if(rec.begin(), rec.end(),
                            [](const Shape& s) { return s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(255, 64, 64); }),
              0);

    struct Case {
        double spp;
        double ratio;
        bool dots;
        float spacing;
    };
    Clip faded = clip;
    faded.fade_in = 100;
    faded.fade_shape = FadeShape::SCurve;
    // Samples lie 1 / (samples per point × ratio) points apart: 1 / 0.1 = 10, and 1 / (0.25 × 2) =
    // 2 for media at twice the rate. Dots show at 10 points and not at 2.
    for (const Case c : {Case{0.1, 1.0, true, 10.0f}, Case{0.5, 1.0, false, 2.0f}, Case{0.25, 2.0, false, 2.0f}}) {
        rec = waveform({c.spp}, {{0, 0}, {40, 30}}, audio, faded, c.ratio);
        const bool dots =
            std::any_of(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Circle; });
        EXPECT_EQ(dots, c.dots) << c.spp;
        const auto path = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Path; });
        ASSERT_NE(path, rec.end());
        // More than two points are required because the spacing below reads the first two.
        ASSERT_GT(path->points.size(), 2u);
        EXPECT_FLOAT_EQ(path->points[1].x - path->points[0].x, c.spacing) << c.spp;
        EXPECT_FLOAT_EQ(path->points[0].y, 15.0f);  // the fade-in starts on the merged lane's zero line
    }
}

} // namespace
} // namespace orvella::ui::timeline
