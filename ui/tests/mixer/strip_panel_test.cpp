// A track strip's processing panel and fader column on a real document, as
// painted: the bypass switches' texts and the master's two half-width pills,
// the channel-strip curve (flat without a strip, translucent when bypassed,
// clamped at ±12 dB), the gain-reduction bar, the compact button and its
// console stripe, the section chips, the Express Mix row with its roles and
// targets, the FX and Sends counters with their popups, and the switches
// column with its remembered height.

#include "mixer/chain_header.hpp"
#include "mixer/channel_strip_button.hpp"
#include "mixer/express_mix_row.hpp"
#include "mixer/fader_column.hpp"
#include "mixer/strip_counts.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using test::painted_text;

// The helpers below find the curve's rectangle by exact equality with this fill, so it must match
// the painted colour to the digit. If the painter's shade changed, curve_area would return null
// and paths would stop limiting itself to the area. The pixel test also expects it as the bare
// background.
constexpr Rgba k_curve_background = Rgba::rgb(13, 15, 19);

// Tracks of every kind the panel treats apart: a bass with four effects (one
// bypassed) and a channel strip, a plain audio track, a bus, a VCA, and two
// more for a selection.
struct Panel {
    // Member order matters here. The constructor builds doc from rig, so rig comes first, and make
    // writes the track ids while doc is being initialised, so the ids and their zero initialisers
    // must precede doc. Declared after it, they would be reset to 0 once make had filled them in.
    test::Rig rig;
    Harness h{ { 400, 400 } };
    std::uint64_t bass = 0, plain = 0, bus = 0, vca = 0, keys = 0, pads = 0;
    Document doc;
    PaneState view{};

    // Polls the new document once before a test touches it, and starts with the switches column
    // showing: the last test sets tall to true and the FX counter and the M switch are no longer
    // painted.
    Panel() : doc(make(rig, *this)) {
        doc.poll();
        view.tall = false;
    }
    // Static because doc does not exist yet when this runs. It hands the ids back through s and
    // moves the finished project into the document it returns.
    static Document make(test::Rig& rig, Panel& s) {
        Project p = Project::create("Panel", 48000);
        s.bass = p.add_track("Bass");
        s.plain = p.add_track("Plain");
        s.bus = p.add_track("Bus");
        p.track_mut(s.bus)->kind = TrackKind::Bus;
        s.vca = p.add_track("VCA");
        p.track_mut(s.vca)->kind = TrackKind::Vca;
        s.keys = p.add_track("Keys");
        s.pads = p.add_track("Pads");
        // The strip goes in first, so tests reach it as inserts[0] of the bass. Its compressor
        // section is on from the start, which is what lights the compact button.
        p.add_insert(ChainOwner::track(s.bass), "channel", { { "comp", 1.0f } });
        for (const char* effect : { "eq", "compressor", "delay", "reverb" })
            p.add_insert(ChainOwner::track(s.bass), effect, {});
        // With the strip at 0 and eq at 1, index 2 is the compressor. That gives the five inserts
        // the summary "Effects: 4, bypassed: 1", since the strip itself is not counted.
        p.track_mut(s.bass)->inserts[2].bypass = true;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Project& project() const { return doc.project(); }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    // Edits the project without adding an undo step, so a test can set up its state this way and
    // still expect the undo stack to hold nothing but what a click added.
    void set(const std::function<void(Project&)>& change) { doc.history.change_without_step(change); }
    // Draws the body until the input is used up, then records one frame.
    PaintRecording draw(const Harness::Body& body) {
        // Settling first means the recording shows the final layout and not a frame still reacting
        // to input. The body therefore runs several times for one call and must bear repeating; a
        // variable it assigns ends up with the recorded frame's value.
        h.frames_until_idle(body);
        return h.record(body);
    }
    // Idle frames run on both sides of the click: before it, so the widget is already laid out
    // under the point, and after it, so the result has reached the document and the view when the
    // test looks.
    void click(Vec2 at, const Harness::Body& body, editors::PointerButton button = editors::PointerButton::Primary) {
        h.frames_until_idle(body);
        h.click(at, button);
        h.frames_until_idle(body);
    }
    // The returned body holds this Panel by pointer and reads view and doc anew on each run, so
    // changes made between frames show up. It must not outlive the Panel. The track id and the
    // width are copied in.
    Harness::Body full(std::uint64_t track, float width = 120.0f) {
        return [this, track, width](editors::Ui& ui) {
            channel_strip_button(view, ui, doc, ChainOwner::track(track), width);
        };
    }
};

// The pointers lead into rec and die with it. Passing a temporary recording works as long as the
// result is used up within the same expression, as in filled_with(s.draw(header),
// selected).empty().
std::vector<const Shape*> filled_with(const PaintRecording& rec, Rgba fill) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == fill)
            out.push_back(&s);
    return out;
}

// Takes the first match in painting order, or null when nothing has that fill. The result points
// into rec, so a caller that passes a temporary has to copy the rectangle out at once.
const Shape* curve_area(const PaintRecording& rec) {
    const auto found = filled_with(rec, k_curve_background);
    return found.empty() ? nullptr : found.front();
}

// The open lines painted inside the curve area, or anywhere without one.
std::vector<const Shape*> paths(const PaintRecording& rec) {
    // A line is placed by its first point alone, edges included, so one that starts inside the
    // area and then leaves it still counts. Grid lines are Shape::Kind::Line and not Path, so they
    // never turn up here.
    const Shape* area = curve_area(rec);
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && !s.closed && !s.points.empty() &&
            (area == nullptr || (s.points[0].y >= area->rect.min.y && s.points[0].y <= area->rect.max.y &&
                                 s.points[0].x >= area->rect.min.x && s.points[0].x <= area->rect.max.x)))
            out.push_back(&s);
    return out;
}

// ---- bypass switches ---------------------------------------------------------

TEST(BypassSwitch, LabelsHoverTextsAndLitStateByScope) {
    // The table pins the precedence: the switch is lit when either bypass is set, and the chain's
    // own bypass decides the hover text before the global one does. The second row has both set
    // and still offers to turn this track's inserts back on.
    struct Case {
        bool master, own, global;
        const char* label;
        const char* hover;
        bool lit;
    };
    const Case cases[] = {
        { true, true, false, "Bypass master", "Effects bypassed: click to turn the master's inserts back on", true },
        { false, true, true, "Bypass", "Effects bypassed: click to turn every insert of this track back on", true },
        { false, false, true, "Bypass", "Every effect is bypassed by the global bypass on the master", true },
        { true, false, true, "Bypass master", "Every effect is bypassed by the global bypass on the master", true },
        { true, false, false, "Bypass master", "Effects on: click to bypass the master's inserts", false },
        { false, false, false, "Bypass", "Effects on: click to bypass every insert of this track", false },
    };
    for (const Case& c : cases) {
        const BypassSwitchLook look = bypass_switch_look(c.master, c.own, c.global);
        // The labels repeat between rows while the hover texts mostly differ, so the hover text is
        // printed to tell which case failed.
        EXPECT_EQ(look.label, c.label) << c.hover;
        EXPECT_EQ(look.hover, c.hover);
        EXPECT_EQ(look.lit, c.lit) << c.hover;
    }
}

TEST(SameLoudness, HoverSaysMeasuringUntilAGainIsReported) {
    EXPECT_EQ(same_loudness_hover(true, std::nullopt), "Same loudness: measuring the mix with and without its effects…");
    EXPECT_EQ(same_loudness_hover(true, 3.2f), "Same loudness: without its effects, the mix is raised by +3.2 dB, "
                                               "heard only, never exported. Click to turn it off");
    // One decimal is kept and so is the sign: -0.04 rounds to "-0.0 dB", not "+0.0 dB".
    EXPECT_NE(same_loudness_hover(true, -0.04f).find("-0.0 dB"), std::string::npos);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a starts-with check. With the switch off the text opens the same way although a gain is
    // passed in.
    EXPECT_EQ(same_loudness_hover(false, 3.2f).rfind("Hear the global bypass at the same loudness", 0), 0u);

    // The switch reads the document's measure.
    test::Rig rig;
    Document doc = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    EXPECT_EQ(same_loudness_gain(doc), std::nullopt);
    // The gain is stored together with the history's current change count, so the measure belongs
    // to the document as it stands now.
    doc.fx_match.gain = std::pair{ 3.2f, doc.history.change_count };
    EXPECT_EQ(same_loudness_gain(doc), std::optional<float>(3.2f));
}

TEST(BypassSwitch, TheMastersPillsEachTakeHalfTheWidthLessOnePoint) {
    Panel s;
    // The harness's window spans its 400 points without a margin.
    const PaintRecording rec =
        s.draw([&](editors::Ui& ui) { strip_bypass_switch(ui, s.doc, ChainOwner::master(), true); });
    // Every rectangle in the recording is collected, so the count of two also shows that the row
    // paints no other boxes. Each pill should be 400 / 2 - 1 = 199 points wide.
    std::vector<float> widths;
    for (const Shape& shape : rec)
        if (shape.kind == Shape::Kind::Rect)
            widths.push_back(shape.rect.max.x - shape.rect.min.x);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_FLOAT_EQ(widths[0], 400.0f / 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(widths[1], 400.0f / 2.0f - 1.0f);
    ASSERT_NE(painted_text(rec, "Global bypass"), nullptr);
}

TEST(ChainHeader, AClipsChainHasTheRackButtonButNoBypassSwitch) {
    Panel s;
    const auto header = [&](ChainOwner owner) {
        return [&, owner](editors::Ui& ui) { strip_chain_header(s.view, ui, s.doc, owner, "INSERTS", true); };
    };
    // A clip id that is also a track's must not reach that track's switch.
    const PaintRecording clip = s.draw(header(ChainOwner::clip(s.bass)));
    EXPECT_NE(painted_text(clip, "INSERTS"), nullptr);
    EXPECT_NE(painted_text(clip, "Rack"), nullptr);
    EXPECT_EQ(painted_text(clip, "Bypass"), nullptr);
    const PaintRecording track = s.draw(header(ChainOwner::track(s.bass)));
    ASSERT_NE(painted_text(track, "Bypass"), nullptr);
    // Compares the painted labels, not the buttons' frames: the right edge of "Rack" has to end
    // before the left edge of "Bypass" begins.
    EXPECT_LT(painted_text(track, "Rack")->rect.max.x, painted_text(track, "Bypass")->rect.min.x)
        << "the Rack pill left of the bypass pill";
    EXPECT_EQ(painted_text(track, "Same loudness"), nullptr) << "the master's alone";
}

TEST(ListPopupCaption, TwoLinesOnePointApartTheEmptySubtitleIncluded) {
    Panel s;
    const editors::Palette pal = editors::ui_palette(s.h.ui());
    // Declaring the element as std::string turns the literals into strings, which the emptiness
    // test and the trace message need.
    for (const std::string subtitle : { "", "Sends: 2" }) {
        SCOPED_TRACE(subtitle.empty() ? "empty subtitle" : subtitle);
        float after = 0.0f;
        const PaintRecording rec = s.draw([&](editors::Ui& ui) {
            list_popup_caption(ui, "Bass", subtitle, pal.text, pal.text_weak, 300.0f);
            // Read right after the caption, this is where the next widget would start. Each frame
            // overwrites it, and the last one to do so is the frame that was recorded.
            after = ImGui::GetCursorScreenPos().y;
        });
        // Two shapes are expected even for the empty subtitle: the empty text is still painted as
        // a shape of its own, so the checks on rec[1] hold in both rounds.
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0].text, "Bass");
        EXPECT_EQ(rec[0].font, (editors::FontId{ editors::proportional_family, 14.0f }));
        EXPECT_EQ(rec[0].fill, pal.text);
        EXPECT_EQ(rec[1].text, subtitle);
        EXPECT_EQ(rec[1].font, (editors::FontId{ editors::proportional_family, 10.0f }));
        EXPECT_EQ(rec[1].fill, pal.text_weak);
        EXPECT_FLOAT_EQ(rec[1].rect.min.y, rec[0].rect.max.y + 1.0f);
        EXPECT_GT(rec[1].rect.height(), 0.0f) << "the empty line takes its height";
        // The gap below the subtitle is the same one point as between the lines, so a list that
        // follows starts at the same height with or without a subtitle text.
        EXPECT_FLOAT_EQ(after, rec[1].rect.max.y + 1.0f);
    }
}

TEST(ListPopupCaption, ALongTrackNameIsOneLineEndingInAnEllipsisBeforeTheBypassSwitch) {
    Panel s;
    const editors::Palette pal = editors::ui_palette(s.h.ui());
    // Two hundred wide letters at 14 points cannot fit the 400-point window, so the title has to
    // be shortened in both rounds, with the switch and without it.
    const std::string name(200, 'W');
    for (const bool hide_bypass : { false, true }) {
        SCOPED_TRACE(hide_bypass ? "no switch" : "with the switch");
        float padding = 0.0f;
        const PaintRecording rec = s.draw([&](editors::Ui& ui) {
            // Taken inside the body so that it is the style in force while the header is drawn.
            // The clearance check further down needs it.
            padding = ImGui::GetStyle().FramePadding.x;
            section_header_with_bypass(ui, name, pal.text, "Effects: 4, bypassed: 1", pal.text_weak, hide_bypass, s.doc,
                                       ChainOwner::track(s.bass));
        });
        std::vector<const Shape*> titles;
        // The title is picked out by its font size, 14 against the subtitle's 10. A name that
        // wrapped would leave several such shapes and fail the count.
        for (const Shape& shape : rec)
            if (shape.kind == Shape::Kind::Text && shape.font.size == 14.0f)
                titles.push_back(&shape);
        ASSERT_EQ(titles.size(), 1u) << "one line";
        const Shape& title = *titles[0];
        EXPECT_TRUE(title.text.ends_with("…")) << title.text;
        EXPECT_TRUE(title.text.starts_with("WWW"));
        // Sizes are in bytes, and the ellipsis takes three of them in UTF-8. Staying below 200
        // therefore means that at most 196 of the letters are left.
        EXPECT_LT(title.text.size(), name.size());
        const Shape* bypass = painted_text(rec, "Bypass");
        if (hide_bypass) {
            EXPECT_EQ(bypass, nullptr);
            EXPECT_LE(title.rect.max.x, 400.0f);
        } else {
            ASSERT_NE(bypass, nullptr);
            // The recorded rectangle is that of the switch's label. The button's edge lies one
            // frame padding further left, so the padding is taken off before comparing.
            EXPECT_LE(title.rect.max.x, bypass->rect.min.x - padding) << "clear of the switch's button";
        }
        EXPECT_NE(painted_text(rec, "Effects: 4, bypassed: 1"), nullptr);
    }
}

// ---- channel-strip button ----------------------------------------------------

TEST(ChannelStripButton, WithoutAStripTheCurveIsFlatAndAClickAddsOneAndSelectsIt) {
    Panel s;
    const PaintRecording rec = s.draw(s.full(s.plain));
    const Shape* area = curve_area(rec);
    ASSERT_NE(area, nullptr);
    // The button is asked for at 120 points, so the curve area gives up 4 points of width in all.
    // Its height of 24 is the figure behind the 0.44f * 24.0f used in the curve tests.
    EXPECT_FLOAT_EQ(area->rect.max.x - area->rect.min.x, 116.0f);
    EXPECT_FLOAT_EQ(area->rect.max.y - area->rect.min.y, 24.0f);
    // The two kinds of line are told apart by alpha: three faint grid lines at 12, and one
    // brighter line at 30 that must also lie exactly on the area's middle, the 0 dB line.
    std::size_t grid = 0, zero = 0;
    for (const Shape& shape : rec)
        if (shape.kind == Shape::Kind::Line) {
            grid += shape.stroke.color == Rgba::white_alpha(12) ? 1 : 0;
            zero += shape.stroke.color == Rgba::white_alpha(30) && shape.points[0].y == area->rect.center().y ? 1 : 0;
        }
    EXPECT_EQ(grid, 3u);
    EXPECT_EQ(zero, 1u);
    EXPECT_TRUE(paths(rec).empty()) << "no curve";

    // area still points into rec, which is alive here. The click goes to the middle of the curve,
    // so the curve area itself acts as the button.
    s.click(area->rect.center(), s.full(s.plain));
    const Insert* strip = channel_strip_of(s.project(), ChainOwner::track(s.plain));
    ASSERT_NE(strip, nullptr);
    // Adding the strip is a single undo step. The selection that comes with it lives in the view
    // and adds no second one.
    ASSERT_EQ(s.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Channel strip");
    ASSERT_EQ(s.view.selected_inserts.size(), 1u);
    EXPECT_EQ(s.view.selected_inserts[0].insert, strip->id);
    EXPECT_TRUE(channel_strip_selected(s.view, ChainOwner::track(s.plain), strip));
}

TEST(ChannelStripButton, ABypassedStripDrawsTranslucentWhiteAndLeavesTheCompactButtonUnlit) {
    Panel s;
    const auto compact = [&](editors::Ui& ui) {
        channel_strip_compact_button(s.view, ui, s.doc, ChainOwner::track(s.bass), 42.0f, 18.0f);
    };
    const editors::Palette pal = editors::ui_palette(s.h.ui());
    // This exact fill is what the test means by lit. It has to be computed with the same 0.35
    // opacity as the painter uses, or both the lit and the unlit check would lose their meaning.
    const Rgba lit_fill = editors::scale_opacity(pal.accent, 0.35f);
    PaintRecording rec = s.draw(compact);
    ASSERT_FALSE(filled_with(rec, lit_fill).empty()) << "the compressor is on";
    ASSERT_EQ(paths(rec).size(), 1u);
    EXPECT_EQ(paths(rec)[0]->stroke.color, pal.text);
    // The compact curve is drawn with 13 points, and the full-width one below with 49.
    EXPECT_EQ(paths(rec)[0]->points.size(), 13u);

    // Bypasses the strip but leaves its comp parameter at 1, so the button going dark comes from
    // the bypass and not from a section being switched off.
    s.set([&](Project& p) { p.track_mut(s.bass)->inserts[0].bypass = true; });
    rec = s.draw(compact);
    EXPECT_TRUE(filled_with(rec, lit_fill).empty());
    ASSERT_EQ(paths(rec).size(), 1u);
    EXPECT_EQ(paths(rec)[0]->stroke.color, pal.text_weak);

    rec = s.draw(s.full(s.bass));
    const auto lines = paths(rec);
    // Painting order puts the glow first and the curve over it, so lines[1] is the curve, whose
    // colour and width are checked next.
    ASSERT_EQ(lines.size(), 2u) << "the glow and the curve";
    EXPECT_EQ(lines[1]->stroke.color, Rgba::white_alpha(90));
    EXPECT_FLOAT_EQ(lines[1]->stroke.width, 1.4f);
    EXPECT_EQ(lines[1]->points.size(), 49u);
}

TEST(ChannelStripButton, PixelsShowTheFlatAreaTheBlueCurveAndItsBypassedGrey) {
    editors::testing::PixelRenderer renderer;
    // Without a working renderer the test is skipped, not failed, and the renderer's own error is
    // given as the reason.
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    Panel s;
    // The rectangle is copied, because the recording it comes from is a temporary that is gone
    // after this statement.
    const Rect area = curve_area(s.draw(s.full(s.plain)))->rect;
    // Sampling six points in from the left edge keeps clear of the border and stays in the low
    // frequencies, where the shelf set below has its effect.
    const int left = static_cast<int>(area.min.x) + 6;
    const int centre = static_cast<int>(std::floor(area.center().y));
    // The row where a curve at the upper limit runs: 0.44 * 24 = 10.56 points above the middle,
    // rounded down to a whole pixel, then one row further down to land on the stroke.
    const int high = static_cast<int>(std::floor(area.center().y - 0.44f * 24.0f)) + 1;
    renderer.render(s.h, s.full(s.plain));
    // Five rows above the middle avoids the 0 dB line, which is painted even without a strip and
    // would spoil the comparison with the plain background.
    EXPECT_EQ(renderer.pixel(left, centre - 5), k_curve_background) << "no curve without a strip";
    EXPECT_EQ(renderer.pixel(left, high), k_curve_background);

    // A boosted low shelf runs along the top at the left, blue; bypassed, grey.
    s.set([&](Project& p) {
        Insert& strip = p.track_mut(s.bass)->inserts[0];
        // Replaces the strip's whole parameter map, so the compressor section set up by the
        // fixture is gone and the equaliser alone shapes the curve. A gain of 15 lies past the
        // limit and pins the left end to the top row sampled above.
        strip.params = { { "eq", 1.0f }, { "low_gain", 15.0f }, { "low_freq", 400.0f } };
    });
    renderer.render(s.h, s.full(s.bass));
    const Rgba lit = renderer.pixel(left, high);
    // Rendered colours are compared by margins, not exact values, since the stroke is blended with
    // what lies beneath it.
    EXPECT_GT(lit.b, lit.r + 60) << "the curve's blue";
    // Four rows above the middle is well under the curve, which runs about ten rows up, and clear
    // of the 0 dB line, so what is seen here is the fill.
    const Rgba filled = renderer.pixel(left, centre - 4);
    EXPECT_GT(filled.b, k_curve_background.b + 20) << "the fill down to the 0 dB line";
    s.set([&](Project& p) { p.track_mut(s.bass)->inserts[0].bypass = true; });
    renderer.render(s.h, s.full(s.bass));
    const Rgba grey = renderer.pixel(left, high);
    EXPECT_GT(grey.r, k_curve_background.r + 30);
    // The background already has 19 - 13 = 6 more blue than red, and white laid over it can only
    // shrink that difference. A margin of 8 therefore accepts the grey and rejects the blue curve.
    EXPECT_LE(std::abs(int(grey.b) - int(grey.r)), 8) << "translucent white";
}

TEST(ChannelStripCurve, ResponsesBeyondTwelveDecibelsSitAtTheLimit) {
    const Rect area{ { 10.0f, 100.0f }, { 110.0f, 124.0f } };
    Insert strip;
    strip.effect = "channel";
    strip.params = { { "eq", 1.0f }, { "low_gain", 15.0f }, { "high_gain", -15.0f }, { "low_freq", 400.0f },
                     { "high_freq", 2000.0f } };
    const ChannelCurve up = channel_strip_curve(strip, 0.0f, area);
    // The farthest a point may lie from the middle: 10.56 points in a 24-point area. With the
    // middle at y = 112, the curve must stay between 101.44 and 122.56.
    const float reach = 0.44f * 24.0f;
    // The first and last points sit exactly on the area's sides, so the curve spans the full width
    // without a gap.
    EXPECT_FLOAT_EQ(up.front().x, 10.0f);
    EXPECT_FLOAT_EQ(up.back().x, 110.0f);
    EXPECT_NEAR(up.front().y, 112.0f - reach, 1e-3f) << "the boosted low shelf, clamped";
    EXPECT_NEAR(up.back().y, 112.0f + reach, 1e-3f) << "the cut high shelf, clamped";
    for (const Vec2 p : up)
        EXPECT_LE(std::abs(p.y - 112.0f), reach + 1e-3f);

    // A strip with no parameters at all still gives a curve, and each of its points lies on the
    // middle line.
    Insert flat;
    flat.effect = "channel";
    for (const Vec2 p : channel_strip_curve(flat, 0.0f, area))
        EXPECT_NEAR(p.y, 112.0f, 1e-3f);
}

TEST(ChannelStripButton, TheReductionBarStartsAboveATenthAndFillsAt24Decibels) {
    const Rect area{ { 0.0f, 0.0f }, { 100.0f, 24.0f } };
    // Exactly 0.1 is still too little for a bar, and the sign makes no difference, so reduction
    // may be given as a positive or a negative number.
    EXPECT_FALSE(reduction_bar(area, 0.1f));
    EXPECT_FALSE(reduction_bar(area, -0.1f));
    // The full bar is the area's height less 2 points at each end: 24 - 4 = 20. Reduction of 12
    // out of 24 dB gives 20 * 12 / 24 = 10, growing down from y = 2 to 12. It is 3 points wide and
    // ends 1 point short of the right side.
    const auto half = reduction_bar(area, -12.0f);
    ASSERT_TRUE(half);
    EXPECT_FLOAT_EQ(half->min.x, 96.0f);
    EXPECT_FLOAT_EQ(half->max.x, 99.0f);
    EXPECT_FLOAT_EQ(half->min.y, 2.0f);
    EXPECT_FLOAT_EQ(half->max.y, 12.0f);
    // 24 dB already fills the bar, and 30 dB, given as negative here, is held to the same 20
    // points.
    for (const float db : { 24.0f, -30.0f }) {
        const auto full = reduction_bar(area, db);
        ASSERT_TRUE(full);
        EXPECT_FLOAT_EQ(full->max.y - full->min.y, 20.0f) << db;
    }
}

TEST(ChannelStripButton, TheStripeFollowsTheProjectAndGoesWithConsoleOffWhileTheCurveKeepsTheCharacter) {
    Panel s;
    s.set([](Project& p) { p.console = Console{ ConsoleModel::Iron, 0.6f }; });
    const auto compact = [&](editors::Ui& ui) {
        channel_strip_compact_button(s.view, ui, s.doc, ChainOwner::track(s.plain), 42.0f, 18.0f);
    };
    const auto stripes = [](const PaintRecording& rec) {
        std::vector<const Shape*> out;
        for (const Shape& shape : rec)
            if (shape.kind == Shape::Kind::Line && shape.stroke.width == 2.0f)
                out.push_back(&shape);
        return out;
    };
    PaintRecording rec = s.draw(compact);
    ASSERT_EQ(stripes(rec).size(), 1u) << "the track has no console of its own";
    EXPECT_EQ(stripes(rec)[0]->stroke.color, Rgba::rgb(228, 156, 60));
    // The button is 18 points high and starts at the window's top, so the stripe lies 3 points
    // above its lower edge.
    EXPECT_FLOAT_EQ(stripes(rec)[0]->points[0].y, 15.0f);
    EXPECT_EQ(channel_strip_character(s.project(), ChainOwner::track(s.plain)), 1.0f);

    // The track's own console now takes precedence over the project's, which stays set to Iron.
    s.set([&](Project& p) { p.track_mut(s.plain)->console = Console{ ConsoleModel::Velvet, 0.5f }; });
    rec = s.draw(compact);
    ASSERT_EQ(stripes(rec).size(), 1u);
    EXPECT_EQ(stripes(rec)[0]->stroke.color, Rgba::rgb(186, 98, 146)) << "its own";

    // The flag hides the stripe without touching either console setting. The character is still
    // read from the track's Velvet and gives 4, where the project's Iron gave 1 before.
    s.set([](Project& p) { p.console_off = true; });
    EXPECT_TRUE(stripes(s.draw(compact)).empty());
    EXPECT_EQ(channel_strip_character(s.project(), ChainOwner::track(s.plain)), 4.0f);
    // A clip has no console to take its character from, so the value is 0 although the project has
    // one.
    EXPECT_EQ(channel_strip_character(s.project(), ChainOwner::clip(1)), 0.0f);
}

TEST(ChannelStripRows, ChipsSwitchSectionsAddTheStripAndStayOffWhileBypassed) {
    Panel s;
    const auto chips = [&](std::uint64_t track, float width) {
        return [&, track, width](editors::Ui& ui) {
            // The owner and the section order are worked out again on each frame, so the chips
            // follow the project after a click without the test rebuilding the body.
            const ChainOwner owner = ChainOwner::track(track);
            channel_strip_modules_row(ui, width, channel_strip_order(s.project(), owner), strip_panel_colours(ui), s.doc,
                                      owner);
        };
    };
    PaintRecording rec = s.draw(chips(s.plain, 68.0f));
    const Shape* cp = painted_text(rec, "CP");
    ASSERT_NE(cp, nullptr);
    // rec[0] is the first chip's box. Five chips share the 68 points less 8 for the gaps: 60 / 5 =
    // 12 each.
    EXPECT_FLOAT_EQ(rec[0].rect.max.x - rec[0].rect.min.x, 12.0f) << "floor((68 - 8) / 5)";
    EXPECT_FLOAT_EQ(rec[0].rect.max.y - rec[0].rect.min.y, 14.0f);

    s.click(cp->rect.center(), chips(s.plain, 68.0f));
    const Insert* strip = channel_strip_of(s.project(), ChainOwner::track(s.plain));
    ASSERT_NE(strip, nullptr);
    // The plain track had no strip, so this one click both created it and switched the section on.
    EXPECT_EQ(strip->params.at("comp"), 1.0f);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Channel strip module on");
    const StripOrder order = channel_strip_order(s.project(), ChainOwner::track(s.plain));
    EXPECT_TRUE(order[2].on);
    rec = s.draw(chips(s.plain, 68.0f));
    const Rgba dynamics = editors::category_color_alt("Dynamics");
    // A chip paints its box and then its text, so rec[4] is the third chip's box, matching
    // order[2]. The family colour is at 85 %: 0.85 * 255 = 216.75, rounded to 217, and the red
    // channel is scaled by the same factor.
    EXPECT_EQ(rec[4].fill.a, 217) << "the compressor's chip, in its family colour";
    EXPECT_EQ(rec[4].fill.r, static_cast<std::uint8_t>(std::lround(dynamics.r * 0.85f)));

    // Bypassed: every chip off; a click on an already-on switch changes nothing.
    s.set([&](Project& p) { p.track_mut(s.plain)->inserts[0].bypass = true; });
    const std::size_t steps = s.doc.history.undo_stack.size();
    rec = s.draw(chips(s.plain, 68.0f));
    EXPECT_NE(rec[4].fill.a, 217);
    // The chip looks off, so the click asks for on and writes 1 instead of flipping the stored
    // value. As 1 is already there, no undo step follows.
    s.click(painted_text(rec, "CP")->rect.center(), chips(s.plain, 68.0f));
    EXPECT_EQ(channel_strip_of(s.project(), ChainOwner::track(s.plain))->params.at("comp"), 1.0f);
    EXPECT_EQ(s.doc.history.undo_stack.size(), steps) << "the switch was already at 1";
    // A section counts as on when its parameter is set and the strip is not bypassed, so comp
    // stays at 1 while this reads false.
    EXPECT_FALSE(channel_strip_order(s.project(), ChainOwner::track(s.plain))[2].on);
}

TEST(ChannelStripRows, TheHeaderIsAccentFilledOnlyWhileTheStripIsSelected) {
    Panel s;
    const auto header = [&](editors::Ui& ui) {
        const ChainOwner owner = ChainOwner::track(s.bass);
        // Whether the strip is selected is asked again on each frame, so the fill follows the
        // view's selection after the click and after the selection is cleared.
        channel_strip_header(ui, strip_panel_colours(ui), channel_strip_selected(s.view, owner,
                                                                                 channel_strip_of(s.project(), owner)),
                             s.view, s.doc, owner);
    };
    const Rgba selected = editors::scale_opacity(editors::ui_palette(s.h.ui()).accent, 0.6f);
    EXPECT_TRUE(filled_with(s.draw(header), selected).empty());
    // The shape is copied out because the recording is a temporary, while the rectangle is needed
    // by the click on the next line.
    const Shape title = *painted_text(s.draw(header), "CHANNEL STRIP");
    s.click(title.rect.center(), header);
    EXPECT_EQ(s.doc.history.undo_stack.size(), 0u) << "the strip exists: selected, nothing added";
    EXPECT_EQ(filled_with(s.draw(header), selected).size(), 1u);
    s.view.selected_inserts.clear();
    EXPECT_TRUE(filled_with(s.draw(header), selected).empty());
}

// ---- Express Mix row -----------------------------------------------------------

TEST(ExpressMixRow, RolesAndWhatWasDone) {
    Prepared bass;
    bass.instrument = "bass";
    bass.cleaned = bass.brought_out = true;
    EXPECT_EQ(express_mix_badge_hover(bass),
              "Express Mix as: A bass, cleaned up and brought out. Click to redo it, right-click to remove it");
    bass.brought_out = false;
    EXPECT_NE(express_mix_badge_hover(bass).find(", cleaned up."), std::string::npos);
    // Neither flag is set now, and the text expected is the brought-out one: that wording does not
    // depend on the flag itself.
    bass.cleaned = false;
    EXPECT_NE(express_mix_badge_hover(bass).find(", brought out."), std::string::npos);
    // An instrument that is not in the list of roles gets a general wording; the unknown name is
    // not shown to the user.
    EXPECT_EQ(track_role_text("didgeridoo"), "Something else");
    EXPECT_EQ(track_role_text("cajon"), "A cajón");
    EXPECT_EQ(express_mix_badge_hover(std::nullopt),
              "Express Mix: clean the track up, bring it out (right-click for more)");
}

TEST(ExpressMixRow, AnUnpreparedTrackShowsAGreyBadgeAndAnInertToggle) {
    Panel s;
    PaintRecording rec = s.draw(s.full(s.plain));
    const Shape* label = painted_text(rec, "Express Mix");
    ASSERT_NE(label, nullptr);
    const StripPanelColours colours = strip_panel_colours(s.h.ui());
    // The grey is the weak text colour moved 35 % of the way towards the normal one, so it is
    // brighter than plain secondary text.
    EXPECT_EQ(label->fill, editors::mix(colours.text_weak, colours.text, 0.35f));
    // The toggle is the last 15-point square.
    const Shape* toggle = nullptr;
    // No early exit: an earlier box may also be 15 points wide, and the toggle is the last one
    // painted.
    for (const Shape& shape : rec)
        if (shape.kind == Shape::Kind::Rect && shape.rect.max.x - shape.rect.min.x == 15.0f)
            toggle = &shape;
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->fill, colours.second);
    // A copy of the whole project, so the comparison after the click catches a change anywhere in
    // it and not just in the track's record.
    const Project before = s.project();
    s.click(toggle->rect.center(), s.full(s.plain));
    EXPECT_EQ(s.project(), before);
    EXPECT_FALSE(s.view.express_mix_request);
}

TEST(ExpressMixRow, ABadgeClickAsksForTheSelectionOnlyWhenTheTrackIsInIt) {
    Panel s;
    s.set([&](Project& p) {
        Prepared done;
        done.instrument = "bass";
        done.cleaned = done.brought_out = true;
        p.track_mut(s.bass)->prepared = done;
    });
    // The selection belongs to the document. All three tracks are in it, but the bass alone has an
    // Express Mix record, and the request still names all three.
    s.doc.selected_tracks = { s.bass, s.keys, s.pads };
    PaintRecording rec = s.draw(s.full(s.bass));
    const Shape* label = painted_text(rec, "Express Mix");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fill.a, 255);
    s.click(label->rect.center(), s.full(s.bass));
    // The click leaves a request in the view and the test reads it there. The request lists the
    // tracks in the order of the selection.
    ASSERT_TRUE(s.view.express_mix_request);
    EXPECT_EQ(s.view.express_mix_request->tracks, (std::vector{ s.bass, s.keys, s.pads }));
    EXPECT_EQ(s.view.express_mix_request->mode, ExpressMixMode::Both);

    // Cleared so that the check after the next click cannot be met by the request the first click
    // left behind.
    s.view.express_mix_request.reset();
    rec = s.draw(s.full(s.plain));
    s.click(painted_text(rec, "Express Mix")->rect.center(), s.full(s.plain));
    ASSERT_TRUE(s.view.express_mix_request);
    // The plain track is outside the selection, so the request names it alone, though three other
    // tracks are still selected.
    EXPECT_EQ(s.view.express_mix_request->tracks, std::vector{ s.plain });
}

TEST(ExpressMixRow, TheToggleBypassesThePreparedTargetsAndTurnsThemBackOn) {
    Panel s;
    s.set([&](Project& p) {
        Prepared done;
        done.instrument = "keys";
        done.cleaned = true;
        p.track_mut(s.keys)->prepared = done;
        p.track_mut(s.pads)->prepared = done;
    });
    // The plain track is selected too but carries no record.
    s.doc.selected_tracks = { s.keys, s.pads, s.plain };
    // Returns the centre by value, which lets the caller pass a temporary recording. As above, the
    // last 15-point box wins.
    const auto toggle_of = [](const PaintRecording& rec) {
        const Shape* toggle = nullptr;
        for (const Shape& shape : rec)
            if (shape.kind == Shape::Kind::Rect && shape.rect.max.x - shape.rect.min.x == 15.0f)
                toggle = &shape;
        return toggle->rect.center();
    };
    const editors::Vec2 at = toggle_of(s.draw(s.full(s.keys)));
    s.click(at, s.full(s.keys));
    EXPECT_TRUE(s.track(s.keys).prepared->bypassed);
    // The click was on the keys' panel, but the keys are part of the selection, so the pads
    // follow. The plain track is passed over and does not gain a record.
    EXPECT_TRUE(s.track(s.pads).prepared->bypassed);
    EXPECT_FALSE(s.track(s.plain).prepared);
    // Two tracks changed and one step was added, so a single undo takes both back. The setup above
    // went through set and left the stack empty.
    ASSERT_EQ(s.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Bypass the Express Mix");
    const PaintRecording bypassed = s.draw(s.full(s.keys));
    EXPECT_NE(painted_text(bypassed, "Bypassed"), nullptr);
    EXPECT_FALSE(filled_with(bypassed, Rgba::rgb(232, 140, 50)).empty());

    // The same point is clicked again, so the toggle must not move when the label changes to
    // "Bypassed".
    s.click(at, s.full(s.keys));
    EXPECT_FALSE(s.track(s.keys).prepared->bypassed);
    EXPECT_FALSE(s.track(s.pads).prepared->bypassed);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Turn the Express Mix back on");
}

TEST(ExpressMixRow, SpaceBusesAndTheMasterHaveNoRow) {
    Panel s;
    // The bus does carry a record, so its missing row comes from the instrument being a space and
    // not from there being nothing to show.
    s.set([&](Project& p) {
        Prepared space;
        space.instrument = "space_plate";
        p.track_mut(s.bus)->prepared = space;
    });
    EXPECT_EQ(painted_text(s.draw(s.full(s.bus)), "Express Mix"), nullptr);
    EXPECT_EQ(painted_text(s.draw([&](editors::Ui& ui) {
                  channel_strip_button(s.view, ui, s.doc, ChainOwner::master(), 120.0f);
              }),
                           "Express Mix"),
              nullptr);
    // The counter-check: a track without a record does paint the label, so the two nulls above are
    // not caused by the label's text having changed.
    EXPECT_NE(painted_text(s.draw(s.full(s.plain)), "Express Mix"), nullptr);
}

// ---- counts and the fader column --------------------------------------------------

TEST(StripCounts, TextsSummariesAndTitles) {
    Panel s;
    const ChainOwner bass = ChainOwner::track(s.bass);
    const std::uint64_t effects = strip_effect_count(s.project(), bass, false);
    // The bass has five inserts, and four remain once the strip is left out. The bypassed one is
    // still counted.
    EXPECT_EQ(effects, 4u) << "the channel strip is not counted";
    EXPECT_EQ(strip_count_text(StripListKind::Effects, effects), "FX 4");
    EXPECT_EQ(strip_count_summary(s.project(), bass, StripListKind::Effects), "Effects: 4, bypassed: 1");
    EXPECT_EQ(strip_count_hover(StripListKind::Effects, 4), "Effects: 4. Click to open the list");
    // Zero leaves out the number, while the next line shows that a large count is written in full,
    // without a cap or a separator.
    EXPECT_EQ(strip_count_text(StripListKind::Sends, 0), "Sends");
    EXPECT_EQ(strip_count_text(StripListKind::Monitoring, 1000), "Mon 1000");
    // With nothing bypassed, the summary drops its second half instead of saying "bypassed: 0".
    EXPECT_EQ(strip_count_summary(s.project(), ChainOwner::track(s.plain), StripListKind::Monitoring), "Effects: 0");
    EXPECT_EQ(strip_count_summary(s.project(), ChainOwner::master(), StripListKind::Sends), "Sends: 0");

    // An id that no track has must give a usable title and not fail, because a popup can stay open
    // after its track is deleted.
    const auto [gone, grey] = strip_count_title(s.project(), ChainOwner::track(9999));
    EXPECT_EQ(gone, "?");
    EXPECT_EQ(grey, Rgba::rgb(160, 160, 160));
    EXPECT_EQ(strip_count_title(s.project(), ChainOwner::master()).first, "Master");
}

TEST(StripCounts, ZeroIsTheBareLabelUnfilledAndASendsPopupOfADeletedTrackShowsNoList) {
    Panel s;
    const editors::Palette pal = editors::ui_palette(s.h.ui());
    const auto counter = [&](std::uint64_t track, std::uint64_t count) {
        return [&, track, count](editors::Ui& ui) {
            // A copy made at the start of each frame. The row reads from it while it may change
            // the document, so what it reads stays the same until the frame ends.
            const Project project = s.project();
            strip_counts_row(s.view, ui, s.doc, project, ChainOwner::track(track), StripListKind::Sends, count, 42.0f);
        };
    };
    PaintRecording rec = s.draw(counter(s.plain, 0));
    ASSERT_NE(painted_text(rec, "Sends"), nullptr);
    // The secondary colour as it reads at its size on the button.
    EXPECT_EQ(painted_text(rec, "Sends")->fill,
              editors::readable_text_on(pal.text_weak, pal.widget_fill, 9.0f));
    EXPECT_TRUE(filled_with(rec, editors::scale_opacity(pal.accent, 0.35f)).empty());
    // The count is handed in by the test and the track has no sends, so the lit fill follows the
    // number passed and not the project.
    EXPECT_FALSE(filled_with(s.draw(counter(s.plain, 2)), editors::scale_opacity(pal.accent, 0.35f)).empty());

    // Opened on a track that is then deleted: "?" in grey, no list.
    const std::uint64_t doomed = s.keys;
    // The row starts at the window's corner and is 42 points wide, so this fixed point falls on
    // the counter without looking up its rectangle first.
    s.click({ 20.0f, 9.0f }, counter(doomed, 0));
    EXPECT_FALSE(test::drawn_text(s.h.frame(counter(doomed, 0)), "Add a send").empty()) << "the list, while it exists";
    // The id stays in doomed after the track is gone, so the same body now asks for a track that
    // does not exist.
    s.set([&](Project& p) { p.remove_track(doomed); });
    rec = s.draw(counter(doomed, 0));
    ASSERT_NE(painted_text(rec, "?"), nullptr) << "the popup stays open";
    EXPECT_FALSE(filled_with(rec, Rgba::rgb(160, 160, 160)).empty()) << "the title's bar";
    EXPECT_NE(painted_text(rec, "Sends: 0"), nullptr);
    // The frame's draw data is searched for the list's text, as it was before the deletion, so the
    // two checks differ in nothing but the track's existence.
    EXPECT_TRUE(test::drawn_text(s.h.frame(counter(doomed, 0)), "Add a send").empty());
}

TEST(StripCounts, TheEffectsPopupListsTheChainUnderItsBypassSwitch) {
    Panel s;
    const auto counter = [&](StripListKind kind) {
        return [&, kind](editors::Ui& ui) {
            const Project project = s.project();
            const ChainOwner owner = ChainOwner::track(s.bass);
            strip_counts_row(s.view, ui, s.doc, project, owner, kind,
                             kind == StripListKind::Sends ? 0 : strip_effect_count(project, owner, false), 42.0f);
        };
    };
    s.click({ 20.0f, 9.0f }, counter(StripListKind::Effects));
    PaintRecording rec = s.h.record(counter(StripListKind::Effects));
    ASSERT_NE(painted_text(rec, "Effects: 4, bypassed: 1"), nullptr);
    ImDrawData* frame = s.h.frame(counter(StripListKind::Effects));
    EXPECT_FALSE(test::drawn_text(frame, "Bypass").empty()) << "the effects list's switch";
    EXPECT_FALSE(test::drawn_text(frame, "Kesto").empty()) << "the chain's rows";

    // The same point is clicked twice: once to dismiss the effects popup, then again, with the
    // sends body, to open the other one.
    s.click({ 20.0f, 9.0f }, counter(StripListKind::Effects));
    s.click({ 20.0f, 9.0f }, counter(StripListKind::Sends));
    frame = s.h.frame(counter(StripListKind::Sends));
    EXPECT_FALSE(test::drawn_text(frame, "Sends: 0").empty());
    EXPECT_TRUE(test::drawn_text(frame, "Bypass").empty()) << "hidden for the sends";
}

TEST(FaderColumn, TheSwitchBlockStartsByKindAndAMeasuredHeightAsksForAnotherFrame) {
    Panel s;
    // These are starting guesses by track kind, used until the block has been drawn once and its
    // real height is known.
    EXPECT_EQ(initial_switches_height(s.track(s.bus)), 42.0f);
    EXPECT_EQ(initial_switches_height(s.track(s.plain)), 63.0f);
    editors::StereoMeter meter{};
    const auto column = [&](std::uint64_t id) {
        return [&, id](editors::Ui& ui) {
            // t refers into this frame's copy of the project, so the copy has to live until the
            // column has been drawn.
            const Project project = s.project();
            const Track& t = *project.track(id);
            strip_fader_column(s.view, ui, s.doc, project, t, t.gain_db, 200.0f, t.kind == TrackKind::Vca, meter, 240.0f);
        };
    };
    EXPECT_EQ(switches_height(s.h.ui(), s.track(s.plain)), 63.0f);
    // A single bare frame instead of draw, which would keep going until idle and use up the
    // repaint request that is checked below.
    s.h.frame(column(s.plain));
    const float measured = switches_height(s.h.ui(), s.track(s.plain));
    EXPECT_NE(measured, 63.0f) << "the block's real height replaced the start value";
    EXPECT_TRUE(s.h.ui().repaint_wanted());
    const PaintRecording rec = s.h.record(column(s.plain));
    // A second frame must arrive at the same height. If it kept changing, each frame would ask for
    // another and the interface would never come to rest.
    EXPECT_EQ(switches_height(s.h.ui(), s.track(s.plain)), measured) << "stable once measured";
    EXPECT_NE(painted_text(rec, "FX"), nullptr);
    EXPECT_NE(painted_text(rec, "Sends"), nullptr);
    // The bus has not been drawn in this test, so measuring the plain track must leave it at its
    // start value.
    EXPECT_EQ(switches_height(s.h.ui(), s.track(s.bus)), 42.0f) << "kept per track";

    const PaintRecording vca = s.draw(column(s.vca));
    EXPECT_EQ(painted_text(vca, "FX"), nullptr) << "no switches column";
    EXPECT_NE(painted_text(vca, "M"), nullptr) << "the VCA's own switches";

    // With tall set, the column paints neither the counters nor the M switch, on the same plain
    // track whose counters were found above.
    s.view.tall = true;
    const PaintRecording tall = s.draw(column(s.plain));
    EXPECT_EQ(painted_text(tall, "FX"), nullptr);
    EXPECT_EQ(painted_text(tall, "M"), nullptr);
}

} // namespace
} // namespace orvella::ui
