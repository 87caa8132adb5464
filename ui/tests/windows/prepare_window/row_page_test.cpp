// The page of one Express Mix row: its step lists with their switches and
// sliders, the treatment picture over a measured spectrum (painter records
// and the curve's levels), and the page itself for ready, listening,
// failed and bus rows, drawn headless and through the test renderer.

#include "windows/prepare_window/move_lists.hpp"
#include "windows/prepare_window/proposed_moves.hpp"
#include "windows/prepare_window/row_page.hpp"
#include "windows/prepare_window/track_rows.hpp"
#include "windows/prepare_window/treatment_picture.hpp"
#include "windows/prepare_window/workers.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/menu_popups.hpp"
#include "support/prepare_rows.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using Kind = dsp::TrackRole::Kind;

const editors::Palette& dark() { return editors::dark_palette(); }

// The pointers lead into the recording, so it has to outlive them. On a temporary recording only
// the count may be used.
std::vector<const Shape*> texts(const PaintRecording& rec, std::string_view text) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == text)
            out.push_back(&s);
    return out;
}

// Defaults to a step as it is first proposed: switched on at half amount.
ProposedMove step(dsp::MixMove move, float amount = 0.5f, bool on = true) { return { std::move(move), amount, on }; }

// A resonance cut whose threshold is the same either way, so static and dynamic cuts differ in the
// flag alone.
dsp::MixMove cut(bool dynamic, float hz, float gain) {
    dsp::ResonanceMove m;
    m.dynamic = dynamic;
    m.threshold_db = -30.0f;
    m.freq_hz = hz;
    m.gain_db = gain;
    return { m };
}

dsp::MixMove eq_band(float hz, float gain, const char* label) {
    return { dsp::EqBandMove{ .bell = true, .freq_hz = hz, .gain_db = gain, .q = 1.0f,
                              .band = dsp::StripBand::high_mid, .label = label } };
}

// The step lists of one proposal over the harness.
struct Lists : test::DrawnFrames {
    TrackProposal proposal{};
    ExpressMixMode mode = ExpressMixMode::Both;
    // Counts the frames in which the lists reported a change, not the single edits, so one gesture
    // may add more than one.
    int changes = 0;
    Lists() : DrawnFrames({ 900, 600 }) { h.ui().set_visuals(editors::apply_visuals(dark())); }
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            bool changed = false;
            move_sections(ui, dark(), mode, proposal, changed);
            changes += changed ? 1 : 0;
        };
    }
    PaintRecording record() { return h.record(body()); }
};

// The filters belong to the clean-up section and the EQ band to bring-out, so each text also shows
// which section was drawn.
TEST(ExpressMixMoveLists, TheModeChoosesTheSections) {
    Lists l;
    l.proposal.moves = { step({ dsp::FiltersMove{ .hp_on = true, .hp_hz = 80 } }), step(eq_band(3000, 2, "Presence")) };
    const struct {
        ExpressMixMode mode;
        bool clean, bring;
    } cases[] = { { ExpressMixMode::CleanUp, true, false },
                  { ExpressMixMode::BringOut, false, true },
                  { ExpressMixMode::Both, true, true } };
    for (const auto& c : cases) {
        l.mode = c.mode;
        l.draw(l.body());
        const PaintRecording rec = l.record();
        EXPECT_EQ(texts(rec, "Clean up").size(), c.clean ? 1u : 0u);
        EXPECT_EQ(texts(rec, "Bring out").size(), c.bring ? 1u : 0u);
        EXPECT_EQ(texts(rec, "High pass 80 Hz").size(), c.clean ? 1u : 0u);
        EXPECT_EQ(texts(rec, "Presence: +2.0 dB at 3 kHz").size(), c.bring ? 1u : 0u);
        if (c.clean && c.bring) {
            EXPECT_LT(texts(rec, "Clean up")[0]->rect.min.x + 300.0f, texts(rec, "Bring out")[0]->rect.min.x)
                << "two columns side by side";
            EXPECT_EQ(texts(rec, "Clean up")[0]->rect.min.y, texts(rec, "Bring out")[0]->rect.min.y);
        }
    }
    // Only the filters are left, and they don't belong to bring-out, so that section has to show
    // its empty message and not a bare heading.
    l.proposal.moves.pop_back();
    l.mode = ExpressMixMode::BringOut;
    l.draw(l.body());
    EXPECT_EQ(texts(l.record(), "Nothing to do here: it is fine as it is.").size(), 1u);
}

TEST(ExpressMixMoveLists, ASwitchedOffMoveGreysAndLosesItsSliderKeepingItsAmount) {
    Lists l;
    l.mode = ExpressMixMode::CleanUp;
    // The label shows the gain as scaled by the amount, with 0.5 as the proposed strength: -4.5 dB
    // at 0.3 is -4.5 * 0.3 / 0.5 = -2.7 dB.
    l.proposal.moves = { step({ dsp::FiltersMove{ .hp_on = true, .hp_hz = 80 } }), step(cut(false, 2500, -4.5f), 0.3f),
                         step({ dsp::StripSilenceMove{ .silent_fraction = 0.4f } }) };
    l.draw(l.body());
    // Kept in a variable of its own because the line positions taken from it are still used after
    // later frames have been drawn.
    const PaintRecording rec = l.record();
    const Shape* resonance = texts(rec, "Resonance at 2.5 kHz: -2.7 dB").at(0);
    const Shape* filters = texts(rec, "High pass 80 Hz").at(0);
    const Shape* silence = texts(rec, "Strip silence (Edit menu)").at(0);
    EXPECT_EQ(resonance->fill, dark().text);
    EXPECT_EQ(filters->rect.min.x, resonance->rect.min.x);
    EXPECT_EQ(silence->rect.min.x, resonance->rect.min.x) << "strip silence keeps the switch's room";
    // Switches carry no text, so they are counted by their shape, a rounded rectangle 28 points
    // wide.
    const auto pills = [](const PaintRecording& r) {
        std::size_t n = 0;
        for (const Shape& s : r)
            n += s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.width() == 28.0f ? 1 : 0;
        return n;
    };
    EXPECT_EQ(pills(rec), 2u) << "no switch for strip silence";

    // The sliders sit at the right end of their lines, inside the card's 12 margin.
    const auto slider_at = [](const Shape* line) { return Vec2{ 900.0f - 12.0f - 32.0f, line->rect.center().y }; };
    const char* resonance_amount = "How much of it: 30 % (50 % is what is proposed)";
    // A tooltip appears only after the pointer has rested. The long time step gets past that
    // delay, and the normal step is then put back so later clicks keep their usual timing.
    const auto hover = [&](Vec2 at) {
        l.h.move_to(at);
        l.draw(l.body());
        l.h.time_step(1.0f);
        l.draw(l.body());
        l.h.time_step(1.0f / 60.0f);
        l.draw(l.body());
    };
    hover(slider_at(resonance));
    EXPECT_TRUE(l.shows(resonance_amount));
    hover(slider_at(filters));
    EXPECT_FALSE(l.shows("How much of it: 50 % (50 % is what is proposed)")) << "the filters have no slider";
    hover(slider_at(silence));
    EXPECT_FALSE(l.shows("How much of it: 50 % (50 % is what is proposed)")) << "nor has strip silence";

    // The switch sits left of the text: 10 points of gap and then half of its 28-point width reach
    // its centre.
    const Vec2 resonance_switch{ resonance->rect.min.x - 10.0f - 14.0f, resonance->rect.center().y };
    l.pause(l.body());
    l.h.click(resonance_switch);
    l.draw(l.body());
    EXPECT_FALSE(l.proposal.moves[1].on);
    EXPECT_EQ(l.proposal.moves[1].amount, 0.3f);
    // Exactly one so far, so neither the hovering nor the plain frames before the click reported a
    // change.
    EXPECT_EQ(l.changes, 1);
    const PaintRecording off = l.record();
    EXPECT_EQ(texts(off, "Resonance at 2.5 kHz: -2.7 dB").at(0)->fill, dark().text_weak);
    hover(slider_at(resonance));
    EXPECT_FALSE(l.shows(resonance_amount)) << "no slider while off";

    l.pause(l.body());
    l.h.click(resonance_switch);
    l.draw(l.body());
    EXPECT_TRUE(l.proposal.moves[1].on);
    EXPECT_EQ(l.proposal.moves[1].amount, 0.3f) << "the amount comes back";
    l.pause(l.body());
    // A double click sets the slider back to the proposed 50 %, from the 0.3 it had kept while
    // switched off.
    l.h.double_click(slider_at(resonance));
    l.draw(l.body());
    EXPECT_EQ(l.proposal.moves[1].amount, 0.5f);
    // The two switch clicks account for two changes, so anything above that comes from the double
    // click.
    EXPECT_GT(l.changes, 2) << "the double click raises the change";
}

TEST(ExpressMixPicture, TheAfterCurveFollowsTheActiveSteps) {
    // A level spectrum of 241 points, evenly spaced in octaves from 20 Hz to 20 kHz. Any departure
    // from -20 dB in the result then comes from the steps alone.
    std::vector<std::pair<float, float>> flat;
    for (int i = 0; i <= 240; ++i)
        flat.push_back({ 20.0f * std::pow(1000.0f, static_cast<float>(i) / 240.0f), -20.0f });
    // Reads the curve at the point nearest to a frequency, with the distance measured on a
    // logarithmic scale like the points themselves.
    const auto at = [&](const std::vector<float>& after, float hz) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < flat.size(); ++i)
            if (std::abs(std::log(flat[i].first / hz)) < std::abs(std::log(flat[best].first / hz)))
                best = i;
        return after[best];
    };
    std::vector<float> after = treatment_after_db(flat, {});
    for (std::size_t i = 0; i < flat.size(); ++i)
        EXPECT_NEAR(after[i], -20.0f, 1e-4f) << flat[i].first;
    // A switched-off step counts for nothing.
    const std::vector<ProposedMove> off = { step(cut(false, 1000, -6), 0.5f, false) };
    after = treatment_after_db(flat, off);
    EXPECT_NEAR(at(after, 1000), -20.0f, 1e-4f);

    // The drawn curve shows the deepest cut a dynamic step can reach: -20 - 6 = -26 dB at its
    // centre, and almost nothing a decade below.
    const std::vector<ProposedMove> dynamic = { step(cut(true, 1000, -6)) };
    after = treatment_after_db(flat, dynamic);
    EXPECT_NEAR(at(after, 1000), -26.0f, 0.3f) << "drawn as its full range";
    EXPECT_NEAR(at(after, 100), -20.0f, 0.2f);

    const std::vector<ProposedMove> raise = { step(eq_band(3000, 4, "Presence")) };
    after = treatment_after_db(flat, raise);
    EXPECT_NEAR(at(after, 3000), -16.0f, 0.3f);

    const Rect plot{ { 0, 0 }, { 300, 120 } };
    // The plot covers 60 dB below its top level, here 2 points per dB. Levels beyond either end
    // are held at the edge, so a curve can't leave the plot.
    EXPECT_EQ(treatment_y(plot, 0.0f, -60.0f), 120.0f);
    EXPECT_EQ(treatment_y(plot, 0.0f, -90.0f), 120.0f) << "lower levels on the bottom edge";
    EXPECT_EQ(treatment_y(plot, 0.0f, 3.0f), 0.0f);
    // The frequency axis is logarithmic over three decades, so 200 Hz, one decade above 20 Hz,
    // lies a third of the way along: 100 of 300 points.
    EXPECT_EQ(treatment_x(plot, 20.0f), 0.0f);
    EXPECT_EQ(treatment_x(plot, 20000.0f), 300.0f);
    EXPECT_FLOAT_EQ(treatment_x(plot, 200.0f), 100.0f);
}

struct Picture : test::DrawnFrames {
    TrackProposal proposal{};
    Picture() : DrawnFrames({ 700, 300 }) { h.ui().set_visuals(editors::apply_visuals(dark())); }
    PaintRecording record() {
        return h.record([this](editors::Ui& ui) { treatment_picture(ui, dark(), proposal); });
    }
};

TEST(ExpressMixPicture, WithoutActiveStepsTheAfterCurveLiesOnTheMeasuredOne) {
    Picture p;
    p.proposal = test::ready_row(1, "Vox", Kind::VocalFemale).proposal.value();
    // The only step is switched off, so it must neither bend the curve nor leave the two paths
    // even slightly apart.
    p.proposal.moves = { step(cut(false, 1000, -6), 0.5f, false) };
    const std::size_t points = p.proposal.analysis.get().report.spectrum_curve.size();
    ASSERT_GT(points, 10u);
    const PaintRecording rec = p.record();
    std::vector<const Shape*> paths = editors::testing::shapes_of_kind(rec, Shape::Kind::Path);
    // The first path is the measured curve and the second the After curve, drawn over it in the
    // accent colour.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0]->points.size(), points);
    EXPECT_EQ(paths[0]->points, paths[1]->points);
    EXPECT_EQ(paths[1]->stroke, (editors::Stroke{ 1.8f, dark().accent }));
    // The top is 4 dB over the loudest point, so no point reaches the plot's top.
    for (const Vec2& v : paths[0]->points) {
        // The plot starts 22 points below the picture's top and ends 18 above its bottom, where
        // the frequency labels go.
        EXPECT_GT(v.y, 22.0f);
        EXPECT_LE(v.y, 300.0f - 18.0f);
    }
}

TEST(ExpressMixPicture, GridLegendShadesAndMarks) {
    Picture p;
    // The default proposal has no measured points and no steps, yet the grid and the legend are
    // still drawn.
    PaintRecording rec = p.record();
    for (const char* label : { "50", "100", "200", "500", "1k", "2k", "5k", "10k" })
        EXPECT_EQ(texts(rec, label).size(), 1u) << label;
    EXPECT_EQ(texts(rec, "Measured").size(), 1u);
    EXPECT_EQ(texts(rec, "After").size(), 1u);
    // The two legend entries need room between them for the second one's colour sample, and must
    // not overlap.
    EXPECT_LT(texts(rec, "Measured")[0]->rect.max.x + 16.0f, texts(rec, "After")[0]->rect.min.x);

    // Without measured points the marks point at the plot's middle: 22 + 110 / 2.
    p.proposal.moves = { step(cut(true, 1000, -6)), step(eq_band(3000, 3, "Presence")), step(eq_band(300, -3, "Mud")),
                         step({ dsp::FiltersMove{ .hp_on = true, .hp_hz = 20, .lp_on = true, .lp_hz = 20000 } }) };
    rec = p.record();
    const float middle = 22.0f + 110.0f / 2.0f;
    const Shape* presence = texts(rec, "Presence").at(0);
    const Shape* mud = texts(rec, "Mud").at(0);
    EXPECT_NEAR(presence->rect.center().y, middle - 11.0f, 0.5f) << "a raise labelled above its dot";
    EXPECT_NEAR(mud->rect.center().y, middle + 12.0f, 0.5f) << "a cut below";
    std::size_t dots = 0, shades = 0;
    for (const Shape& s : rec) {
        // Of the four steps only the two EQ bands leave a dot in the accent colour; the resonance
        // cut and the filters don't add to this count.
        if (s.kind == Shape::Kind::Circle && s.fill == dark().accent) {
            ++dots;
            EXPECT_NEAR(s.rect.center().y, middle, 0.01f);
        }
        // The shading is recognised by its exact colour at 8 % opacity, so a change of that shade
        // has to be made here as well.
        if (s.kind == Shape::Kind::Rect && s.fill == editors::scale_opacity(Rgba::rgb(227, 162, 59), 0.08f))
            ++shades;
    }
    EXPECT_EQ(dots, 2u);
    EXPECT_EQ(shades, 0u) << "filters at the ends of the scale shade nothing";

    // 200 Hz and 2 kHz are one and two decades into the three-decade scale, which puts the edges
    // of the shading at the thirds of the plot.
    p.proposal.moves = { step({ dsp::FiltersMove{ .hp_on = true, .hp_hz = 200, .lp_on = true, .lp_hz = 2000 } }) };
    rec = p.record();
    std::vector<Rect> shaded;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == editors::scale_opacity(Rgba::rgb(227, 162, 59), 0.08f))
            shaded.push_back(s.rect);
    ASSERT_EQ(shaded.size(), 2u);
    // The plot is inset by one point on each side, 698 wide. The high pass shades up to 1 + 698 /
    // 3, about 233.7, and the low pass from about 466.3 onwards.
    const float plot_width = 700.0f - 2.0f;
    EXPECT_NEAR(shaded[0].max.x, 1.0f + plot_width / 3.0f, 0.01f);
    EXPECT_NEAR(shaded[1].min.x, 1.0f + plot_width * 2.0f / 3.0f, 0.01f);
}

// A document over tracks of the rows, and the page of one row.
struct Page : test::DrawnFrames {
    // The document is created from the rig's environment, so the rig comes first.
    test::Rig rig{};
    std::shared_ptr<Document> document{};
    ExpressMixState state{};
    ExpressMixMode mode = ExpressMixMode::Both;
    std::size_t shown = 0;
    Page() : DrawnFrames({ 900, 700 }) {
        h.ui().set_visuals(editors::apply_visuals(dark()));
        Project p = Project::create("Page", 48000);
        // The tracks are added in this order so that the rows can refer to them as 1, 2 and 3.
        for (const char* name : { "Vox", "Gtr", "Bus" })
            (void)p.add_track(name);
        document = std::make_shared<Document>(Document::create(p, std::nullopt, AppFolders{}, false, rig.env()));
        // Set once from the default. Tests that change mode afterwards change only what is passed
        // to the page.
        state.mode = static_cast<std::uint8_t>(mode);
    }
    Harness::Body body() {
        return [this](editors::Ui& ui) { express_mix_page(ui, state, dark(), *document, mode, shown); };
    }
    // One frame is drawn before the recorded one, so the recording shows the page after it has had
    // a frame to take up a changed state.
    PaintRecording record() {
        draw(body());
        return h.record(body());
    }
};

TEST(ExpressMixRowPage, WhatTheHeaderAndTheListeningCardShow) {
    Page p;
    p.state.rows = { test::ready_row(1, "Vox", Kind::VocalFemale) };
    PaintRecording rec = p.record();
    EXPECT_TRUE(texts(rec, "Include this track").empty()) << "one row: no switch";

    p.state.rows.push_back(test::ready_row(2, "Gtr", Kind::ElectricGuitar));
    // A failed row has no proposal, so the page must draw it without reading one.
    p.state.rows[1].status = RowStatus::Failed;
    p.state.rows[1].proposal.reset();
    p.state.rows[1].failure = "The track is silent";
    p.shown = 1;
    rec = p.record();
    EXPECT_TRUE(texts(rec, "Include this track").empty()) << "a failed row: no switch";
    ASSERT_EQ(texts(rec, "The track is silent").size(), 1u);
    EXPECT_EQ(texts(rec, "The track is silent")[0]->fill, Rgba::rgb(232, 140, 50));

    p.state.rows[1].status = RowStatus::Listening;
    // No render is running; the job only carries a progress value set by hand, which the page
    // reads through the row.
    auto job = std::make_shared<RenderJob>();
    job->progress->store(0.4f);
    p.state.rows[1].render_job = job;
    rec = p.record();
    EXPECT_EQ(texts(rec, "Include this track").size(), 1u);
    EXPECT_EQ(texts(rec, "Listening to the track\xE2\x80\xA6").size(), 1u);
    bool bar = false;
    // The bar has no text either. Its filled part is found by colour and width, 0.4 * 260 = 104
    // points.
    for (const Shape& s : rec)
        bar = bar || (s.kind == Shape::Kind::Rect && s.fill == dark().accent && s.rect.width() == 104.0f);
    EXPECT_TRUE(bar) << "40 % of the 260 px bar";
}

TEST(ExpressMixRowPage, ABusRowSaysWhatItHolds) {
    Page p;
    p.state.rows = { test::ready_row(1, "Vox", Kind::VocalFemale), test::ready_row(3, "Bus", Kind::Bass) };
    // What makes a row a bus is that this field is set; the instrument kind stays an ordinary one.
    p.state.rows[1].bus = BusContents{ .members = { 1, 2 }, .count = 2 };
    p.shown = 1;
    PaintRecording rec = p.record();
    EXPECT_EQ(texts(rec, "What the bus holds").size(), 1u);
    EXPECT_EQ(texts(rec, "BUS").size(), 1u);
    EXPECT_EQ(texts(rec, "2 of its 2 tracks have their Express Mix: the bus gets a lighter touch and some glue").size(),
              1u);
    EXPECT_EQ(texts(rec, "A bus: no space, no spread").size(), 1u);

    // With no member prepared the page switches to the other sentence, since there is nothing to
    // be gentler about.
    p.state.rows[1].bus->count = 0;
    rec = p.record();
    EXPECT_EQ(texts(rec, "Some glue and a light touch, nothing that belongs to its tracks").size(), 1u);

    // The ordinary row on the same page state has the plain "Instrument" heading in place of the
    // bus one.
    p.shown = 0;
    p.state.rows[0].proposal->moves.clear();
    rec = p.record();
    EXPECT_EQ(texts(rec, "Instrument").size(), 1u);
}

TEST(ExpressMixRowPage, AnotherInstrumentRebuildsTheStepsAtOnce) {
    Page p;
    p.mode = ExpressMixMode::BringOut;
    p.state.rows = { test::ready_row(1, "Vox", Kind::VocalFemale), test::ready_row(2, "Gtr", Kind::ElectricGuitar) };
    // The steps are emptied first, so whatever is in the list at the end was built by the change
    // of instrument.
    p.state.rows[0].proposal->moves.clear();
    p.draw(p.body());
    // The button is found by the text it shows for the current kind, and the click goes a few
    // points inside that text.
    const std::vector<Vec2> button = test::drawn_text(p.last, "A female voice");
    ASSERT_FALSE(button.empty());
    p.pause(p.body());
    p.h.click({ button[0].x + 4, button[0].y + 4 });
    p.draw(p.body());
    ASSERT_NE(test::open_popup(*p.h.ui().context(), 0), nullptr);
    const std::vector<Vec2> entry = test::drawn_text(p.last, "A snare drum");
    ASSERT_FALSE(entry.empty());
    // The last match is taken, in case the same words are also drawn on the page before the popup.
    p.h.click({ entry.back().x + 3, entry.back().y + 5 });
    p.draw(p.body());
    const TrackProposal& proposal = *p.state.rows[0].proposal;
    EXPECT_EQ(proposal.stem_kind, dsp::TrackRole{ Kind::Snare }.index());
    // The result has to equal a direct build for the new kind with the page's mode, default
    // amounts and the row's own kept modules; the null pointer marks a plain track. The analysis
    // is reused, so no new listening is needed.
    EXPECT_EQ(proposal.moves, build_proposed_moves(proposal.analysis, proposal.stem_kind, ExpressMixMode::BringOut,
                                                   ProposalAmounts{}, nullptr, p.state.rows[0].kept_modules));
    // The steps have changed, so the preview has to be marked for a rebuild, or the old
    // instrument's moves would still be heard.
    EXPECT_TRUE(p.state.preview_dirty);
}

} // namespace
} // namespace orvella::ui
