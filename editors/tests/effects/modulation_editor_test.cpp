// The chorus, flanger and phaser editor against the registry's descriptors:
// the LFO display on a scripted clock and tempo, the three cards by
// processor, the rate knob that follows Sync, the Manual knob that Through
// zero takes out of play; and the dark bodies of the modulator and
// multiband editors under the light theme.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"
#include "effects/modulation/chorus_editor.hpp"
#include "effects/modulation/dark_editors.hpp"
#include "effects/modulation/lfo_display.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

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

constexpr Rgba amber = Rgba::rgb(232, 200, 64);

using testing::text_shape;

// Counts instead of finding, for words that appear both as a card title and as a knob caption.
std::size_t text_count(const PaintRecording& rec, std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(rec.begin(), rec.end(), [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; }));
}

std::vector<const Shape*> curves(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // An LFO curve is recognised by its 201 points, that is 200 segments. The left channel's
        // curve is painted first, so it is element 0 and the right one element 1.
        if (s.kind == Shape::Kind::Path && s.points.size() == 201) {
            out.push_back(&s);
        }
    }
    return out;
}

std::vector<const Shape*> dots(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // The moving dots are the filled circles of radius 5. knob_of() passes over circles of
        // that size or less, so the two do not mix.
        if (s.kind == Shape::Kind::Circle && s.rounding == 5.0f && s.fill.a > 0) {
            out.push_back(&s);
        }
    }
    return out;
}

// The display and its cards as the dispatcher draws them.
struct Editor {
    Harness h = themed_harness(true, {1000, 500});
    // Kept across frames, as the dispatcher stores its view state here.
    EditorState state;
    ProcessorFake params;

    explicit Editor(std::string_view id) : params(registry_access(id)) {}

    // No meters are passed; the display runs on the clock, the tempo and the parameters.
    void draw(Ui& ui) { effect_editor(ui, params, {}, state); }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    // Runs frames until queued input has been handled. Writes caused by a click or drag appear
    // after this, not when the gesture is queued.
    void settle() {
        h.frames_until_idle([&](Ui& ui) { draw(ui); });
    }
    Vec2 centre_of(std::string_view text) {
        const PaintRecording rec = record();
        const Shape* s = text_shape(rec, text);
        // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot be used
        // in a function that returns one. The origin is handed back if the text is missing.
        EXPECT_NE(s, nullptr) << text;
        return s != nullptr ? s->rect.center() : Vec2{};
    }
    // The knob over (or under) a caption: the circle nearest to it.
    Vec2 knob_of(std::string_view caption) {
        // Draws a frame of its own, so the position belongs to the current layout and the clock
        // moves on by one step.
        const PaintRecording rec = record();
        const Shape* label = text_shape(rec, caption);
        EXPECT_NE(label, nullptr) << caption;
        if (label == nullptr) {
            return {};
        }
        const Vec2 at = label->rect.center();
        Vec2 best;
        float best_d = 1e9f;
        for (const Shape& s : rec) {
            // Circles up to radius 5 are the display's dots, and one of them could otherwise be
            // nearer to the caption than the knob.
            if (s.kind != Shape::Kind::Circle || s.rounding <= 5.0f) {
                continue;
            }
            const Vec2 c = s.rect.center();
            const float d = std::hypot(c.x - at.x, c.y - at.y);
            if (d < best_d) {
                best_d = d;
                best = c;
            }
        }
        return best;
    }
};

TEST(LfoRate, SyncedRatesFollowTheNoteChoicesAndTheTempo) {
    struct Case {
        bool sync;
        float note;
        float rate;
        double bpm;
        const char* shown;
    };
    // With sync the rate is one over the note's length. At 120 bpm a beat is 0.5 s, so "1/4" gives
    // 2 Hz, a bar of four beats lasts 2 s and gives 0.5 Hz, and "1/2 T" is two thirds of 1 s,
    // giving 1.5 Hz. At 1 bpm a beat takes 60 s, and 1/60 Hz shows as 0.02. Without sync the note
    // is ignored and the rate of 0.8 is shown as it is.
    const Case cases[] = {
        {true, 8.0f, 0.8f, 120.0, "2.00 Hz"},     // "1/4": half a second
        {true, 8.0f, 0.8f, 0.0, "0.02 Hz"},       // no tempo counts as 1 bpm
        {true, 0.0f, 0.8f, 1000.0, "100.00 Hz"},  // a period under 0.01 s
        {true, 20.0f, 0.8f, 120.0, "0.25 Hz"},    // beyond the last: "2 bars"
        {true, 11.0f, 0.8f, 120.0, "0.50 Hz"},    // "1 bar" comes before "1/2 T"
        {true, 12.0f, 0.8f, 120.0, "1.50 Hz"},
        {true, 7.6f, 0.8f, 120.0, "2.00 Hz"},     // rounded to "1/4"
        {false, 8.0f, 0.8f, 120.0, "0.80 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Editor e("chorus");
        e.params.values["sync"] = c.sync ? 1.0f : 0.0f;
        e.params.values["note"] = c.note;
        e.params.values["rate"] = c.rate;
        e.params.bpm = c.bpm;
        const PaintRecording rec = e.record();
        const Shape* readout = text_shape(rec, c.shown);
        ASSERT_NE(readout, nullptr);
        // The font and colour show that the match is the display's readout and not some other text
        // with the same number.
        EXPECT_EQ(readout->font, (FontId{semibold_family, 14.0f}));
        EXPECT_EQ(readout->fill, dark_palette().accent);
    }
}

TEST(LfoShape, EachProcessorItsOwnCurve) {
    EXPECT_EQ(lfo_shape_of("phaser"), LfoShape::raised_cosine);
    EXPECT_EQ(lfo_shape_of("flanger"), LfoShape::triangle);
    EXPECT_EQ(lfo_shape_of("chorus"), LfoShape::sine);
    // The id has to match exactly: with a trailing space it is unknown and falls back to the sine.
    EXPECT_EQ(lfo_shape_of("flanger "), LfoShape::sine);
    // All shapes stay within 0 to 1. The triangle is at 0 on whole phases and at 1 on halves;
    // -0.25 wraps to 0.75, on the way down, which gives 0.5.
    EXPECT_FLOAT_EQ(lfo_value(LfoShape::triangle, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(lfo_value(LfoShape::triangle, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(lfo_value(LfoShape::triangle, -0.25f), 0.5f);  // a negative phase wraps up
    EXPECT_FLOAT_EQ(lfo_value(LfoShape::raised_cosine, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(lfo_value(LfoShape::raised_cosine, 0.5f), 1.0f);
    // The sine is shifted and halved into the same range, so it starts at 0.5, while the raised
    // cosine starts at 0.
    EXPECT_NEAR(lfo_value(LfoShape::sine, 0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(lfo_value(LfoShape::sine, 0.0f), 0.5f, 1e-6f);
}

TEST(LfoDisplay, DepthZeroFlattensBothCurvesAndAllDotsOntoTheMiddle) {
    for (const char* id : {"chorus", "flanger", "phaser"}) {
        SCOPED_TRACE(id);
        Editor e(id);
        e.params.values["depth"] = 0.0f;
        // An odd step takes the dots away from the start of the cycle, so their height comes from
        // the depth and not from a phase of zero.
        e.h.time_step(0.37f);
        const PaintRecording rec = e.record();
        const std::vector<const Shape*> c = curves(rec);
        ASSERT_EQ(c.size(), 2u);
        // With no depth any point lies on the middle line, so the first one serves as the
        // reference for the curves and the dots.
        const float middle = c[0]->points.front().y;
        for (const Shape* curve : c) {
            for (const Vec2& p : curve->points) {
                EXPECT_FLOAT_EQ(p.y, middle);
            }
        }
        const std::vector<const Shape*> d = dots(rec);
        // Two cycles are shown for two channels, with one dot in each cycle of each channel.
        ASSERT_EQ(d.size(), 4u);
        for (const Shape* dot : d) {
            EXPECT_FLOAT_EQ(dot->rect.center().y, middle);
        }
    }
}

TEST(LfoDisplay, StereoMirrorsOrOverlaysTheRightCurveInAmber) {
    struct Case {
        float stereo;
        bool mirrored;
    };
    for (const Case c : {Case{180.0f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(c.stereo);
        Editor e("chorus");
        // Full depth makes the curve touch both ends of the plot, so its extremes also give the
        // middle line used for mirroring below.
        e.params.values["depth"] = 100.0f;
        e.params.values["stereo"] = c.stereo;
        const PaintRecording rec = e.record();
        const std::vector<const Shape*> k = curves(rec);
        ASSERT_EQ(k.size(), 2u);
        EXPECT_EQ(k[0]->stroke.color, dark_palette().accent);
        EXPECT_EQ(k[1]->stroke.color, amber);
        EXPECT_EQ(k[0]->stroke.width, 2.0f);
        // y grows downwards, so the smallest y is the top of the curve.
        const float top = std::min_element(k[0]->points.begin(), k[0]->points.end(),
                                           [](Vec2 a, Vec2 b) { return a.y < b.y; })->y;
        const float bottom = std::max_element(k[0]->points.begin(), k[0]->points.end(),
                                              [](Vec2 a, Vec2 b) { return a.y < b.y; })->y;
        // The display is 130 px high and 36 px of that lie outside the plot, which leaves 94 px
        // for the full swing.
        EXPECT_NEAR(bottom - top, 130.0f - 36.0f, 0.01f);  // full depth spans the plot
        const float middle = (top + bottom) / 2.0f;
        for (std::size_t i = 0; i < 201; ++i) {
            EXPECT_FLOAT_EQ(k[0]->points[i].x, k[1]->points[i].x);
            // Half a cycle of offset turns the sine upside down, so a point mirrors about the
            // middle: with the middle at 65, a y of 18 becomes 112. Without offset the curves
            // coincide.
            const float expected = c.mirrored ? 2.0f * middle - k[0]->points[i].y : k[0]->points[i].y;
            EXPECT_NEAR(k[1]->points[i].y, expected, 1e-3f) << i;
        }
    }
}

TEST(LfoDisplay, TheFlangerTriangleEndsAtTheBottomOfItsDepthBand) {
    Editor e("flanger");
    e.params.values["depth"] = 50.0f;
    const PaintRecording rec = e.record();
    const std::vector<const Shape*> k = curves(rec);
    ASSERT_EQ(k.size(), 2u);
    const std::vector<Vec2>& p = k[0]->points;
    // Two cycles: corners at the top at t = 0.25, 0.75, at the bottom at 0, 0.5, 1.
    EXPECT_FLOAT_EQ(p[200].y, p[0].y);
    EXPECT_FLOAT_EQ(p[100].y, p[0].y);
    // 201 points over two cycles are 100 steps a cycle, so index 50 is the first peak. Half depth
    // spans half of the 94 px, which is 47.
    EXPECT_NEAR(p[0].y - p[50].y, 0.5f * (130.0f - 36.0f), 1e-3f);
    EXPECT_NEAR(p[25].y, (p[0].y + p[50].y) / 2.0f, 1e-3f);  // straight between the corners
}

TEST(LfoDisplay, DotsRunOnTheClockInTheirColoursAndEveryFrameIsAsked) {
    Editor e("phaser");
    // At 0.5 Hz a cycle lasts 2 s, so a frame of 0.3 s moves the phase by 0.15.
    e.params.values["rate"] = 0.5f;
    e.params.values["depth"] = 100.0f;
    e.params.values["stereo"] = 90.0f;
    e.h.time_step(0.3f);
    double now = 0.0;
    bool repaint = false;
    const PaintRecording rec = e.h.record([&](Ui& ui) {
        e.draw(ui);
        // The clock has to be read in the same frame that draws the dots, as the next frame
        // already has a later time.
        now = ImGui::GetTime();
        repaint = ui.repaint_wanted();
    });
    EXPECT_TRUE(repaint);
    const std::vector<const Shape*> k = curves(rec);
    ASSERT_EQ(k.size(), 2u);
    const float left = k[0]->points.front().x;
    const float width = k[0]->points.back().x - left;
    // The phase within the cycle. The display holds two cycles, so a phase of 0.15 lies at 0.075
    // of the width and the second dot half a width further, at 0.575.
    const double f = std::fmod(now * 0.5, 1.0);
    const std::vector<const Shape*> d = dots(rec);
    ASSERT_EQ(d.size(), 4u);
    const Palette pal = dark_palette();
    // Order of painting: the left channel's two dots, then the right's, the second of each pair at
    // half opacity. For the amber that is 232, 200, 64 and 255 halved, with the alpha rounded up
    // to 128.
    const Rgba colours[] = {pal.accent, scale_opacity(pal.accent, 0.5f), amber, Rgba{116, 100, 32, 128}};
    const float xs[] = {0.0f, 0.5f, 0.0f, 0.5f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d[i]->fill, colours[i]) << i;
        EXPECT_NEAR(d[i]->rect.center().x, left + static_cast<float>(0.5 * f) * width + xs[i] * width, 1e-2f) << i;
    }
    // The left channel's dots are a whole cycle apart and so equally high; the right channel is a
    // quarter cycle off and stands at another height.
    EXPECT_FLOAT_EQ(d[0]->rect.center().y, d[1]->rect.center().y);
    EXPECT_NE(d[0]->rect.center().y, d[2]->rect.center().y);
    // The legend.
    EXPECT_EQ(text_shape(rec, "L")->fill, pal.accent);
    EXPECT_EQ(text_shape(rec, "R")->fill, amber);
    // The language is set apart from the harness and would carry over into later frames and tests,
    // so it goes back to English right after the one recording. The recording keeps the French
    // texts, so it can be checked afterwards.
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const PaintRecording french = e.record();
    set_language(InterfaceLanguage::English);
    EXPECT_NE(text_shape(french, "G"), nullptr) << "the legend's letters are words of the interface";
    EXPECT_NE(text_shape(french, "D"), nullptr);

    // A later frame finds the dots further along.
    const PaintRecording later = e.record();
    // Two frames of 0.3 s have passed since the first recording, 0.3 of a cycle, so the dot cannot
    // have come round to the same place.
    EXPECT_NE(dots(later)[0]->rect.center().x, d[0]->rect.center().x);
}

// The cards' frames below the display, left to right.
std::vector<Rect> card_frames(const PaintRecording& rec) {
    const std::vector<const Shape*> k = curves(rec);
    // The curve's clip ends at the bottom of the display, which separates the cards from any
    // rounded frame in the display itself.
    const float below = k.empty() ? 0.0f : k[0]->clip.max.y;
    std::vector<Rect> out;
    for (const Shape& s : rec) {
        // A card frame is recognised by its corner radius of 8. The frames come in the order of
        // painting, which callers rely on to pair them with the titles.
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.min.y > below) {
            out.push_back(s.rect);
        }
    }
    return out;
}

TEST(ChorusEditor, EachProcessorItsCardsWithTheirKnobs) {
    struct Case {
        const char* id;
        std::vector<std::string> titles;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
        std::size_t outputs;  // "Output": the title, and the flanger's knob
    };
    const std::vector<Case> cases = {
        {"flanger",
         {"LFO", "Comb", "Output"},
         {"Rate", "Depth", "Stereo", "Sync", "Manual", "Feedback", "Through zero", "Mix"},
         {"Voices", "Sweep", "Tone"},
         2},
        {"phaser",
         {"LFO", "Sweep", "Output"},
         {"Rate", "Depth", "Stereo", "Sync", "Low", "High", "Feedback", "4 stages", "6 stages", "8 stages",
          "12 stages", "Mix"},
         {"Voices", "Comb", "Through zero"},
         1},
        {"chorus",
         {"LFO", "Voices", "Output"},
         {"Rate", "Depth", "Stereo", "Sync", "Delay", "Feedback", "Tone", "1 voice", "2 voices", "Ensemble", "Mix"},
         {"Comb", "Sweep", "Through zero"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Editor e(c.id);
        const PaintRecording rec = e.record();
        // The first frame is enough, as the cards and their contents are there before the row is
        // stretched.
        const std::vector<Rect> frames = card_frames(rec);
        ASSERT_EQ(frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // This takes the first match. For the flanger's "Output" that has to be the card title
            // and not the knob's caption, since the title's own colour and size are checked next.
            const Shape* title = text_shape(rec, c.titles[i]);
            ASSERT_NE(title, nullptr) << c.titles[i];
            EXPECT_TRUE(frames[i].contains(title->rect.center())) << c.titles[i];
            EXPECT_EQ(title->fill, dark_palette().text_weak);
            EXPECT_EQ(title->font.size, 11.5f);
        }
        for (const std::string& t : c.shown) {
            EXPECT_NE(text_shape(rec, t), nullptr) << t;
        }
        // These belong to the other processors' cards, so finding one means that the wrong card
        // was chosen.
        for (const std::string& t : c.absent) {
            EXPECT_EQ(text_shape(rec, t), nullptr) << t;
        }
        EXPECT_EQ(text_count(rec, "Output"), c.outputs);
    }
}

TEST(ChorusEditor, AnUnknownIdShowsTheChorusCards) {
    Harness h = themed_harness(true, {1000, 400});
    ProcessorFake params = registry_access("chorus");
    // Calls the editor without the dispatcher in order to pass an id that no case handles; the
    // parameters are still those of the chorus.
    const PaintRecording rec = h.record([&](Ui& ui) { show_chorus_editor(ui, params, false, "chorus2"); });
    EXPECT_NE(text_shape(rec, "Voices"), nullptr);
    EXPECT_EQ(text_shape(rec, "Comb"), nullptr);
}

TEST(ChorusEditor, FirstFrameNaturalSizesThenEqualHeightsAndAFlushRow) {
    Editor e("phaser");
    // The row needs two frames: the first draws the cards at their natural sizes, and the second
    // shares out the free width and evens the heights. The harness must be new for the first
    // recording to show the natural state.
    const PaintRecording one = e.record();
    const PaintRecording two = e.record();
    const std::vector<Rect> first = card_frames(one);
    const std::vector<Rect> second = card_frames(two);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    const float right = curves(two)[0]->clip.max.x;  // the display spans the width
    // The 50 px margin makes sure the first row really falls short, so that the flush edge on the
    // next line is the work of the second frame.
    EXPECT_LT(first[2].max.x, right - 50.0f);
    EXPECT_NEAR(second[2].max.x, right, 1.5f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GT(second[i].width(), first[i].width()) << i;
        EXPECT_FLOAT_EQ(second[i].height(), second[0].height()) << i;
        // Equal heights alone could still be too small; the cards also keep the common minimum
        // plus their vertical margins.
        EXPECT_GE(second[i].height(), knob_card_min_height + card_margins.y) << i;
    }
    EXPECT_NEAR(second[1].min.x - second[0].max.x, 8.0f, 1e-3f);
}

// The tooltip each choice button hands over with its click.
TEST(ChorusEditor, VoiceButtonsExplainThemselvesAndStageButtonsDoNot) {
    struct Case {
        const char* id;
        const char* param;
        std::vector<std::string> buttons;
        std::vector<std::string> tips;
    };
    const std::vector<Case> cases = {
        {"chorus",
         "voices",
         {"1 voice", "2 voices", "Ensemble"},
         {"One delay per side", "Two delays per side, apart in the cycle",
          "Three delays per side, as in the string ensembles"}},
        {"phaser", "stages", {"4 stages", "6 stages", "8 stages", "12 stages"}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        Editor e(c.id);
        // Without this frame the first click would be aimed at a button in its natural place, and
        // the stretched row could have moved it by the time the click lands.
        e.record();  // the row is stretched from the second frame
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            SCOPED_TRACE(c.buttons[i]);
            // centre_of() draws a frame for the position, then the click is queued. Clearing the
            // log before settle() leaves just what this click writes.
            e.h.click(e.centre_of(c.buttons[i]));
            e.params.calls.clear();
            e.settle();
            const auto changes = e.params.changes();
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0].param, c.param);
            // A choice is written as its index, so "Ensemble" writes 2 and "12 stages" writes 3.
            EXPECT_EQ(changes[0].value, static_cast<float>(i));
            // The tooltip travels with the response handed to the edit call, so it can be read
            // from the log without hovering. An empty text means the button has no explanation.
            EXPECT_EQ(changes[0].response.tooltip, c.tips[i]);
            EXPECT_EQ(changes[1].op, "edit_done");
        }
    }
}

TEST(ChorusEditor, SyncShowsTheNoteKnobFirstAndTheRateKnobWithout) {
    Editor e("flanger");
    e.params.values["rate"] = 1.5f;
    e.params.values["note"] = 4.0f;
    // Goes there and back, so a knob left over from the frame before would be noticed in either
    // direction.
    for (const bool sync : {true, false, true}) {
        SCOPED_TRACE(sync);
        e.params.values["sync"] = sync ? 1.0f : 0.0f;
        e.params.calls.clear();
        const PaintRecording rec = e.record();
        const Shape* first = text_shape(rec, sync ? "Note" : "Rate");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(text_shape(rec, sync ? "Rate" : "Note"), nullptr);
        const Shape* depth = text_shape(rec, "Depth");
        ASSERT_NE(depth, nullptr);
        // Both knobs take the first place in the card, left of Depth, so the rest of the row keeps
        // its order.
        EXPECT_LT(first->rect.max.x, depth->rect.min.x);
        // Swapping the knobs must not write anything: rate and note both keep their values while
        // hidden and come back unchanged.
        EXPECT_TRUE(e.params.changes().empty());
        EXPECT_EQ(e.params.values["rate"], 1.5f);
        EXPECT_EQ(e.params.values["note"], 4.0f);
    }
}

TEST(ChorusEditor, ASwitchClickWritesItsOtherStateAndClosesTheStep) {
    struct Case {
        const char* id;
        const char* param;
        const char* label;
        float from;
        float written;
    };
    // Both directions are covered, so a switch that just writes 1 would fail.
    const Case cases[] = {
        {"chorus", "sync", "Sync", 0.0f, 1.0f},
        {"phaser", "sync", "Sync", 1.0f, 0.0f},
        {"flanger", "through_zero", "Through zero", 0.0f, 1.0f},
        {"flanger", "through_zero", "Through zero", 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.label);
        Editor e(c.id);
        e.params.values[c.param] = c.from;
        e.settle();
        // The frames before this may already have logged calls. The log is cleared so that the
        // next frames show whether drawing alone writes.
        e.params.calls.clear();
        e.settle();
        e.record();
        EXPECT_TRUE(e.params.changes().empty()) << "nothing without a click";

        e.h.click(e.centre_of(c.label));
        e.params.calls.clear();
        e.settle();
        const auto changes = e.params.changes();
        // A click is one change and one step end, which makes it a single undo step.
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].op, "edit_widget");
        EXPECT_EQ(changes[0].param, c.param);
        EXPECT_EQ(changes[0].value, c.written);
        EXPECT_EQ(changes[1].op, "edit_done");
    }
}

TEST(ChorusEditor, ThroughZeroTakesTheManualKnobOutOfPlayUntilItIsOff) {
    Editor e("flanger");
    e.params.values["through_zero"] = 1.0f;
    e.params.values["delay"] = 2.0f;
    e.params.values["feedback"] = 10.0f;
    e.settle();
    PaintRecording rec = e.record();
    ASSERT_NE(text_shape(rec, "Manual"), nullptr);
    // The knob stays visible but faded: its caption loses opacity, while Feedback beside it keeps
    // the full 255.
    EXPECT_LT(text_shape(rec, "Manual")->fill.a, 255);
    EXPECT_EQ(text_shape(rec, "Feedback")->fill.a, 255);

    const Vec2 manual = e.knob_of("Manual");
    e.params.calls.clear();
    // Both ways of changing a knob are tried, dragging and the double click that resets it.
    // Neither may write to "delay", the parameter behind Manual.
    e.h.drag(manual, {manual.x, manual.y - 60.0f}, 4);
    e.settle();
    e.h.double_click(manual);
    e.settle();
    EXPECT_TRUE(e.params.changes().empty());
    EXPECT_EQ(e.params.values["delay"], 2.0f);

    const Vec2 feedback = e.knob_of("Feedback");
    // The same kind of drag on a knob in play does write, so the silence above is not caused by a
    // gesture that missed.
    e.h.drag(feedback, {feedback.x, feedback.y - 60.0f}, 4);
    e.settle();
    ASSERT_FALSE(e.params.changes().empty());
    // A drag may write many times, so the first change is enough to show which parameter it moves.
    EXPECT_EQ(e.params.changes().front().param, "feedback");

    e.params.values["through_zero"] = 0.0f;
    rec = e.record();
    EXPECT_EQ(text_shape(rec, "Manual")->fill.a, 255);
    e.params.calls.clear();
    // Uses the position found while the knob was out of play. That it works now shows that the
    // earlier gestures were aimed at the right place.
    e.h.double_click(manual);
    e.settle();
    ASSERT_FALSE(e.params.changes().empty());
    EXPECT_EQ(e.params.changes().front().param, "delay");
}

// What a light window sees of the dark editors: the selected button of the
// modulator's Steps choice (Cutter mode) in the theme's selection colours;
// and the editor's area across the whole width.
TEST(DarkEditors, DarkUnderTheLightThemeWithTheThemesSelectionAndTheFullWidth) {
    for (const char* id : {"modulator", "mb_comp"}) {
        SCOPED_TRACE(id);
        Harness h = themed_harness(false, {900, 700});
        // Copied before drawing, so the light theme's values stay at hand while the editor changes
        // the style.
        const Visuals light = h.ui().style().visuals;
        EditorState state;
        const bool modulator = std::string_view(id) == "modulator";
        ProcessorFake params = modulator ? registry_access("modulator")
                                         : ProcessorFake(testing::descriptor_of(
                                               id, {testing::continuous_spec("b1_gain", "dB", -24, 24, 0)}));
        // Index 2 is the Cutter mode, which shows the Steps choice, and index 2 of that choice
        // reads "16". The multiband fake is given both values too, though its descriptor lists
        // b1_gain alone.
        params.values["mode"] = 2.0f;
        params.values["steps"] = 2.0f;
        float width = 0.0f;
        float available = 0.0f;
        // A frame ahead of the measured one, so that sizes carried over from the previous frame
        // have settled.
        h.frame([&](Ui& ui) { effect_editor(ui, params, {}, state); });
        const PaintRecording rec = h.record([&](Ui& ui) {
            available = ui.available_width();
            // The group makes the whole editor one item, so GetItemRectSize() returns its full
            // extent and not that of the last widget. It has to be read right after EndGroup().
            ImGui::BeginGroup();
            effect_editor(ui, params, {}, state);
            ImGui::EndGroup();
            width = ImGui::GetItemRectSize().x;
        });
        // The editor has to fill the width it was offered, and its painted frame is compared with
        // the same figure further down.
        EXPECT_FLOAT_EQ(width, available);
        const Rect* frame = nullptr;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.fill == editor_frame_fill) {
                frame = &s.rect;
            }
        }
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->width(), available);
        if (modulator) {
            // "16" is also the last step's number in the pattern, in its own colour.
            const Shape* sixteen = nullptr;
            for (const Shape& s : rec) {
                if (s.kind == Shape::Kind::Text && s.text == "16" && s.fill == light.selection_stroke.color) {
                    sixteen = &s;
                }
            }
            ASSERT_NE(sixteen, nullptr);
            bool selected_fill = false;
            for (const Shape& s : rec) {
                // Any rectangle in the selection colour around the text will do, so the flag
                // collects over all shapes.
                selected_fill = selected_fill || (s.kind == Shape::Kind::Rect && s.fill == light.selection_fill &&
                                                  s.rect.contains(sixteen->rect.center()));
            }
            EXPECT_TRUE(selected_fill);
        } else {
            const Shape* gain = text_shape(rec, "Gain");
            ASSERT_NE(gain, nullptr);
            // The caption uses the dark palette's weak text although the window is light, which
            // shows that the body switched themes.
            EXPECT_EQ(gain->fill, dark_palette().text_weak);
        }
        // The change of theme must not outlast the editor, or the rest of the window would turn
        // dark.
        EXPECT_FALSE(h.ui().dark_mode());
    }
}

TEST(DarkEditors, TheSharedBodyKeepsTheSelectionColoursAndGivesTheThemeBack) {
    Harness h = themed_harness(false, {600, 300});
    const Visuals light = h.ui().style().visuals;
    Visuals inside;
    Visuals after;
    float width = 0.0f;
    float available = 0.0f;
    h.frame([&](Ui& ui) {
        available = ui.available_width();
        ImGui::BeginGroup();
        // The content is just 40 px wide, so the full width measured below comes from the shared
        // body and not from what it holds.
        dark_editor_body(ui, [&] {
            // The style is copied at two moments, inside the body and after it has returned, so
            // both can be compared with the light theme once the frame is over.
            inside = ui.style().visuals;
            ImGui::Dummy({40.0f, 20.0f});
        });
        ImGui::EndGroup();
        width = ImGui::GetItemRectSize().x;
        after = ui.style().visuals;
    });
    EXPECT_TRUE(inside.dark_mode);
    // The body is dark except for the selection: its fill and stroke are carried over from the
    // surrounding theme.
    EXPECT_EQ(inside.selection_fill, light.selection_fill);
    EXPECT_EQ(inside.selection_stroke.color, light.selection_stroke.color);
    EXPECT_EQ(inside.selection_stroke.width, light.selection_stroke.width);
    // Guards against a body that sets the dark flag but leaves the light colours in place.
    EXPECT_NE(inside.window_fill, light.window_fill);
    EXPECT_FALSE(after.dark_mode);
    EXPECT_FLOAT_EQ(width, available);
}

} // namespace
} // namespace orvella::editors
