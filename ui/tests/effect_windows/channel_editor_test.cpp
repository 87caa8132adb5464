// The channel strip's editor over the parameter host of a channel insert on
// a track of a real document, in the headless harness: the order code, the
// layout, colours and bars from painter recordings, the pieces, and the
// reordering drag as one undo step.

#include "orvella/ui/effect_windows/channel_editor.hpp"
#include "effect_windows/channel_strip_controls.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors/controls/knob.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// Drives the channel strip's editor without a window and checks what it paints and what it writes
// back to the document. A rig builds a one-track project with a single channel insert, and each
// frame opens a fresh host on that insert, so values travel from the document to the painter and
// edits travel back into its undo history. Most checks record a frame, find shapes by kind,
// rounding, colour or text, and aim pointer input at the places found. The reordering checks
// instead take the grip's place from the layout functions, and one of them also renders the track
// offline to compare the sound.
const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_strip = 10;

using Params = std::map<std::string, float>;

// Holds the document, the harness and the meter readings of one strip. The function from body()
// captures this rig's address, so the rig must stay where it is while frames run.
struct StripRig {
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 400 } };
    std::vector<float> meters{};

    // Without a tone the project has no clip. With one, source 2 and clip 3 cover the same 12000
    // frames, and the constructor alternates poll() and load_all() so that the media is loaded
    // before anything is rendered.
    explicit StripRig(Params params = {}, std::optional<std::filesystem::path> tone = std::nullopt) {
        Project p = Project::create("Strip", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = k_strip, .effect = "channel", .params = std::move(params) });
        if (tone) {
            p.sources[2] = Source{ FilePath(tone->string()), 1, 48000, 12000 };
            track.clips.push_back(Clip{ .id = 3, .source = 2, .name = "tone", .start = 0, .offset = 0, .length = 12000 });
        }
        p.tracks.emplace_back(std::move(track));
        // Ids 1, 2, 3 and 10 are assigned by hand above, so the counter starts beyond them.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        for (int i = 0; tone && i < 3; ++i) {
            doc->poll();
            rig.load_all();
        }
        doc->poll();
    }
    // Dereferences the lookup unchecked, so the insert k_strip must still be on k_track.
    InsertParamHost host() { return *InsertParamHost::of(*doc, k_track, k_strip); }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            InsertParamHost h = host();
            channel_strip_editor(ui, h, meters);
        };
    }
    PaintRecording record() { return harness.record(body()); }
    // Lets the input settle, then draws one more frame, so that values read afterwards come from a
    // strip at rest.
    void run() {
        harness.frames_until_idle(body());
        harness.frame(body());
    }
    // An absent parameter gives NAN, which fails equality and greater-than checks instead of
    // passing for a real value. order() relies on the decoder turning NAN into the default order.
    float param(const std::string& name) const {
        const Insert* insert = doc->project().insert(k_track, k_strip);
        const auto it = insert->params.find(name);
        return it != insert->params.end() ? it->second : NAN;
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    ChannelOrder order() const { return channel_order_from_code(param("order")); }
};

// The panel fills of a recording: rounded 8, the strip's height.
std::vector<Rect> section_fills(const PaintRecording& rec) {
    // Fills come back in paint order, which the layout check shows to run left to right. An index
    // is therefore a place in the chain, not a section number: with order code 8, the gate
    // (section 1) is at index 3.
    std::vector<Rect> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 256.0f && s.fill.a != 0)
            out.push_back(s.rect);
    return out;
}

// The colours of the value arcs (3 wide, not the track's well colour)
// painted inside `area`.
std::multiset<std::array<int, 4>> arc_colors(const PaintRecording& rec, Rect area) {
    // A knob paints its track and its value with the same stroke width, so colour is what tells
    // them apart. An arc counts as inside when its first point is, and the multiset keeps
    // duplicates so that knobs of one colour can be counted.
    const Rgba well = editors::dark_palette().well;
    std::multiset<std::array<int, 4>> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && s.stroke.width == 3.0f && !(s.stroke.color == well) &&
            area.contains(s.points.front()))
            out.insert({ s.stroke.color.r, s.stroke.color.g, s.stroke.color.b, s.stroke.color.a });
    return out;
}

std::array<int, 4> rgba(Rgba c) { return { c.r, c.g, c.b, c.a }; }

TEST(ChannelOrderCode, DecodesRoundsAndRoundTrips) {
    // The cases fit a lexicographic numbering of the permutations: 8 = 0*24 + 1*6 + 1*2 + 0*1
    // takes 0, then 2 from {1,2,3,4}, then 3 from {1,3,4}, then 1 and 4. Fractions round (7.5 to
    // 8), values out of range clamp to 0 or 119, and NAN gives the default order.
    const struct {
        float code;
        ChannelOrder order;
    } cases[] = {
        { 0.0f, { 0, 1, 2, 3, 4 } },   { 8.0f, { 0, 2, 3, 1, 4 } },  { 119.0f, { 4, 3, 2, 1, 0 } },
        { 7.5f, { 0, 2, 3, 1, 4 } },   { -3.0f, { 0, 1, 2, 3, 4 } }, { 200.0f, { 4, 3, 2, 1, 0 } },
        { NAN, { 0, 1, 2, 3, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(channel_order_from_code(c.code), c.order) << c.code;
    // Five sections have 5! = 120 orders. Getting each code back proves that no two codes share an
    // order.
    for (int n = 0; n < 120; ++n) {
        const ChannelOrder order = channel_order_from_code(static_cast<float>(n));
        EXPECT_EQ(channel_order_code(order), static_cast<float>(n));
    }
    // The insert stores no order at all here, so this goes through the host and not just the
    // decoder.
    StripRig missing;
    EXPECT_EQ(channel_order_of(missing.host()), (ChannelOrder{ 0, 1, 2, 3, 4 }));
}

TEST(ChannelStripLayout, SectionsFollowTheDecodedOrderInColumnsOfTheWidth) {
    StripRig r({ { "order", 8.0f }, { "gate", 1.0f } });
    const PaintRecording rec = r.record();
    // Each of the 5 panels has 16 of padding and the 4 gaps between them take 8 each, 112 in all.
    // The rest is shared by 2 + 3 + 6 + 2 + 2 = 15 columns, which gives 59.2 each.
    const float c = (1000.0f - 112.0f) / 15.0f;
    const std::vector<Rect> fills = section_fills(rec);
    ASSERT_EQ(fills.size(), 5u);
    // filters, comp, eq, gate, drive
    const float columns[] = { 2, 3, 6, 2, 2 };
    // Walks the expected left edges: the filters end at 2 * 59.2 + 16 = 134.4, so the compressor
    // starts at 142.4, and the last panel ends at the full 1000.
    float x = 0.0f;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(fills[i].min.x, x) << i;
        EXPECT_FLOAT_EQ(fills[i].width(), columns[i] * c + 16.0f) << i;
        EXPECT_EQ(fills[i].min.y, 0.0f);
        x = fills[i].max.x + 8.0f;
    }

    const editors::FontTable& fonts = r.harness.ui().fonts();
    // The height of one caption line at 10.5, used to find the middle of the line whatever the
    // font's metrics are.
    const float band = fonts.text_size(" ", { editors::proportional_family, 10.5f }).y;
    // Knob captions centred on the caption line at the top of their cell:
    // line 1 from 66, line 2 from 150.
    const Shape* high_pass = test::painted_text(rec, "High pass");
    const Shape* attack = test::painted_text(rec, "Attack");
    ASSERT_NE(high_pass, nullptr);
    ASSERT_NE(attack, nullptr);
    EXPECT_NEAR(high_pass->rect.center().y, 66.0f + band / 2.0f, 0.5f);
    // Half of the panel's padding of 16 lies left of the first column, hence 8 plus half a column.
    EXPECT_NEAR(high_pass->rect.center().x, 8.0f + c / 2.0f, 0.5f);
    EXPECT_NEAR(attack->rect.center().y, 150.0f + band / 2.0f, 0.5f);
    // The header's switch in its band (8..34), the slope buttons in the
    // control strip (38..66), the gate's track in the level-bar band.
    const Shape* gate_title = test::painted_text(rec, "Gate");
    const Shape* slope = test::painted_text(rec, "12 dB");
    ASSERT_NE(gate_title, nullptr);
    ASSERT_NE(slope, nullptr);
    EXPECT_GE(gate_title->rect.min.y, 8.0f);
    EXPECT_LE(gate_title->rect.max.y, 34.0f);
    // 52 is the middle of the control strip, 38 to 66.
    EXPECT_NEAR(slope->rect.center().y, 52.0f, 1.0f);
    const Rect gate = fills[3];
    bool track = false;
    // The track is recognised by its geometry alone: 10 high and inset by 12 on both sides of the
    // gate's panel.
    for (const Shape& s : rec)
        track |= s.kind == Shape::Kind::Rect && s.rounding == 3.0f && s.rect.min.y == 240.0f &&
                 s.rect.max.y == 250.0f && std::fabs(s.rect.min.x - (gate.min.x + 12.0f)) < 0.01f &&
                 std::fabs(s.rect.max.x - (gate.max.x - 12.0f)) < 0.01f;
    EXPECT_TRUE(track);

    EXPECT_EQ(strip_cell_rect({ 100.0f, 200.0f, 70.0f }, 2, 3), (Rect{ { 310.0f, 312.0f }, { 380.0f, 396.0f } }));
    // Too narrow a strip gives empty columns, never negative widths.
    EXPECT_EQ(channel_column_width(80.0f), 0.0f);
    // 80 is less than the fixed 112, so the columns collapse to 0 and a panel keeps just its
    // padding of 16.
    for (const Rect& rect : channel_section_rects({ 0, 0 }, 80.0f, { 0, 1, 2, 3, 4 }))
        EXPECT_EQ(rect.width(), 16.0f);
}

TEST(ChannelStripColours, OffSectionsAreGreyAndTheEqBandsKeepTheirColours) {
    Params eq_values{ { "low_gain", 3.0f }, { "lmf_gain", 3.0f }, { "hmf_gain", 3.0f }, { "high_gain", 3.0f } };
    const Rgba weak = editors::dark_palette().text_weak;
    const Rgba low = Rgba::rgb(236, 120, 90), low_mid = Rgba::rgb(230, 190, 80);
    const Rgba high_mid = Rgba::rgb(110, 200, 120), high = Rgba::rgb(110, 170, 240);
    for (const bool on : { false, true }) {
        Params params = eq_values;
        params["eq"] = on ? 1.0f : 0.0f;
        StripRig r(params);
        const PaintRecording rec = r.record();
        // The insert stores no order, so the default applies and the equaliser is fourth from the
        // left.
        const Rect eq = section_fills(rec)[3];
        const auto colors = arc_colors(rec, eq);
        // The ten arcs are 2 for the low band, 3 for each of the two middle bands and 2 for the
        // high band. The count is the same when the section is off; only the colours change.
        EXPECT_EQ(colors.size(), 10u);
        if (!on) {
            EXPECT_EQ(colors.count(rgba(weak)), 10u);
        } else {
            EXPECT_EQ(colors.count(rgba(low)), 2u);
            EXPECT_EQ(colors.count(rgba(low_mid)), 3u);
            EXPECT_EQ(colors.count(rgba(high_mid)), 3u);
            EXPECT_EQ(colors.count(rgba(high)), 2u);
        }
        // The filters are off: grey, and still usable.
        const Rect filters = section_fills(rec)[0];
        EXPECT_EQ(arc_colors(rec, filters), (std::multiset<std::array<int, 4>>{ rgba(weak), rgba(weak) }));
    }

    StripRig r;
    const PaintRecording rec = r.record();
    const Shape* high_pass = test::painted_text(rec, "High pass");
    ASSERT_NE(high_pass, nullptr);
    // The knob has no text to search for, so its centre is taken as 19 below the bottom of its
    // caption.
    const Vec2 knob{ high_pass->rect.center().x, high_pass->rect.max.y + 19.0f };
    r.harness.drag(knob, { knob.x, knob.y - 40.0f }, 4);
    r.run();
    // The filters are switched off in this rig, yet the drag still writes the value. Its four
    // moves end up as a single undo step.
    EXPECT_GT(r.param("hpf"), 80.0f);
    EXPECT_EQ(r.steps(), 1u);
}

TEST(ChannelStripBars, GateOpeningAndGainReductionFillTheirTracks) {
    const Rgba green{ 69, 157, 88, 204 };
    const Rgba amber{ 189, 122, 51, 204 };
    // Finds the first bar of the given colour whose top is at 240, the top of the level tracks. An
    // empty result means that the bar was not painted.
    const auto fill_of = [](const PaintRecording& rec, Rgba color) -> std::optional<Rect> {
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == color && s.rect.min.y == 240.0f)
                return s.rect;
        return std::nullopt;
    };
    const Params on{ { "gate", 1.0f }, { "comp", 1.0f } };
    const float c = (1000.0f - 112.0f) / 15.0f;
    // The panel is two columns plus 16 wide and the track is inset by 12 at each end: 2c + 16 - 24
    // = 2c - 8. The compressor's follows in the same way from three columns.
    const float gate_track = 2.0f * c - 8.0f;
    const float comp_track = 3.0f * c - 8.0f;
    {
        StripRig r(on);
        // The first reading is the gate's and the second the compressor's. -20 fills half of the
        // gate's track, while -30 is past the end of the reduction scale, so that bar is full and
        // its text stops at -24.0 dB.
        r.meters = { -20.0f, -30.0f };
        const PaintRecording rec = r.record();
        const auto gate = fill_of(rec, green);
        const auto comp = fill_of(rec, amber);
        ASSERT_TRUE(gate && comp);
        EXPECT_FLOAT_EQ(gate->width(), gate_track / 2.0f);
        EXPECT_FLOAT_EQ(comp->width(), comp_track);
        EXPECT_NE(test::painted_text(rec, "-24.0 dB"), nullptr);
        EXPECT_NE(test::painted_text(rec, "Open"), nullptr);
    }
    {
        StripRig r(on);
        // With no readings the gate counts as fully open and the reduction as zero, which is
        // printed with its minus sign.
        const PaintRecording rec = r.record();
        const auto gate = fill_of(rec, green);
        ASSERT_TRUE(gate);
        EXPECT_FLOAT_EQ(gate->width(), gate_track);
        EXPECT_NE(test::painted_text(rec, "-0.0 dB"), nullptr);
    }
    {
        StripRig r;  // both off: the empty tracks only
        r.meters = { -20.0f, -30.0f };
        const PaintRecording rec = r.record();
        EXPECT_FALSE(fill_of(rec, green));
        EXPECT_FALSE(fill_of(rec, amber));
        EXPECT_EQ(test::painted_text(rec, "Open"), nullptr);
    }
}

TEST(ChannelStripControls, SlopeButtonsJoinOneStepAndTheBellToggles) {
    {
        StripRig r({ { "slope", 1.0f } });
        const PaintRecording rec = r.record();
        const Shape* steep = test::painted_text(rec, "24 dB");
        ASSERT_NE(steep, nullptr);
        r.harness.click(steep->rect.center());
        r.run();
        EXPECT_EQ(r.steps(), 0u) << "the selected slope again";
    }
    {
        StripRig r({ { "slope", 0.0f } });
        const PaintRecording rec = r.record();
        // Both places come from one recording, which holds because switching the slope does not
        // move the buttons.
        const Vec2 steep = test::painted_text(rec, "24 dB")->rect.center();
        const Vec2 gentle = test::painted_text(rec, "12 dB")->rect.center();
        r.harness.click(steep);
        r.run();
        EXPECT_EQ(r.param("slope"), 1.0f);
        r.harness.click(gentle);
        r.run();
        EXPECT_EQ(r.param("slope"), 0.0f);
        // The value is back where it began, but the two clicks have joined into one step and that
        // step remains in the history.
        EXPECT_EQ(r.steps(), 1u);
    }
    {
        // 0.7 must count as on: the lamp is lit, and the click stores exactly 0. Had it been read
        // as off, the click would have switched the bell on instead.
        StripRig r({ { "low_bell", 0.7f } });
        const PaintRecording rec = r.record();
        const Shape* bell = test::painted_text(rec, "Bell");
        ASSERT_NE(bell, nullptr);
        bool lit = false;
        // The lamp is a circle of radius 4, kept in the shape's rounding. Limiting the search to
        // 20 points left of the caption keeps other lamps out.
        for (const Shape& s : rec)
            lit |= s.kind == Shape::Kind::Circle && s.rounding == 4.0f && s.fill == Rgba::rgb(86, 196, 110) &&
                   s.rect.max.x < bell->rect.min.x && s.rect.max.x > bell->rect.min.x - 20.0f;
        EXPECT_TRUE(lit);
        r.harness.click(bell->rect.center());
        r.run();
        EXPECT_EQ(r.param("low_bell"), 0.0f);
    }
    EXPECT_EQ(strip_module_name("comp"), "Compressor");
    EXPECT_EQ(strip_module_name("eq"), "EQ");
    // The drive section goes by the module key "saturator", which differs from the caption it
    // shows.
    EXPECT_EQ(strip_module_name("saturator"), "Drive");
}

TEST(ChannelStripControls, TheCompressorTypesHoverTextsFollowALanguageChange) {
    StripRig r;
    const auto body = [&](editors::Ui& ui) {
        InsertParamHost h = r.host();
        ImGui::SetCursorScreenPos({ 20.0f, 20.0f });
        strip_comp_type_buttons(ui, h);
    };
    const auto hover_text = [&](std::string_view needle) {
        const auto shapes = r.harness.record(body);
        const Shape* opto = test::painted_text(shapes, "Opto");
        EXPECT_NE(opto, nullptr);
        // A fatal assertion cannot be used in a lambda that returns a value, so a missing button
        // falls back to the origin instead of dereferencing null.
        r.harness.move_to(opto != nullptr ? opto->rect.center() : Vec2{});
        r.harness.frames_until_idle(body);
        r.harness.frame(body);
        return !test::drawn_text(r.harness.frame(body), needle).empty();
    };
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    EXPECT_TRUE(hover_text("Niveleur optique"));
    // The language is not tied to this rig, so going back to English also leaves it as the other
    // checks here expect it. The same harness goes on running, so a text kept from the French
    // frames would be noticed.
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_TRUE(hover_text("Optical leveler")) << "the texts follow the language, not the first frame's";
}

TEST(ChannelStripControls, TheGripLightsUpShowsTheGrabCursorAndStoresItsModule) {
    StripRig r;
    const Rgba accent = Rgba::rgb(250, 10, 10);
    const Rgba base = Rgba::rgb(100, 100, 100);
    const ImGuiID drag_id = 4242;
    const auto body = [&](editors::Ui& ui) {
        InsertParamHost h = r.host();
        ImGui::SetCursorScreenPos({ 20.0f, 20.0f });
        strip_module_header(ui, accent, base, drag_id, 2, h, "comp", Rgba::rgb(236, 152, 64));
    };
    const auto dots = [](const PaintRecording& rec) {
        std::vector<Rgba> out;
        // The grip's dots are circles of radius 1.1. The tolerance allows for float rounding.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle && std::fabs(s.rounding - 1.1f) < 1e-4f)
                out.push_back(s.fill);
        return out;
    };
    const std::vector<Rgba> resting = dots(r.harness.record(body));
    ASSERT_EQ(resting.size(), 6u);
    EXPECT_EQ(resting.front(), editors::at_opacity(base, 0.6f));
    EXPECT_NE(test::painted_text(r.harness.record(body), "Compressor"), nullptr);

    // The header starts at (20, 20), so this lands 5 right of and 11 below its corner, on the
    // grip. The recordings above have already drawn it once, and the button stays down to the end.
    r.harness.press({ 25.0f, 31.0f });
    r.harness.frames_until_idle(body);
    r.harness.move_to({ 60.0f, 31.0f });
    const std::vector<Rgba> dragged = dots(r.harness.record(body));
    ASSERT_EQ(dragged.size(), 6u);
    EXPECT_EQ(dragged.front(), accent);
    EXPECT_EQ(r.harness.ui().cursor(), editors::CursorIcon::Grab);
    // The header stores the index it was given, 2, under the drag id. The lookup has to name the
    // stored type, std::size_t.
    const std::size_t* stored = r.harness.ui().find_memory<std::size_t>(drag_id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, 2u);
}

TEST(ChannelStripKnobCell, TheCaptionShrinksToFitAndIsCutOnlyAtItsLeastSize) {
    StripRig r;
    const editors::FontTable& fonts = r.harness.ui().fonts();
    const std::string caption = "Threshold";
    const float measured = fonts.text_size(caption, { editors::proportional_family, 10.5f }).x;
    const auto caption_shape = [&](float cell_width, std::string_view text) {
        const auto body = [&](editors::Ui& ui) {
            InsertParamHost h = r.host();
            strip_knob_cell({ 100.0f, 50.0f, cell_width }, ui, h, 1, 0, "gate_threshold", text,
                            Rgba::rgb(236, 152, 64));
        };
        std::vector<Shape> out;
        // Keeps the caption apart from texts in other font families and from the single spaces
        // that are also painted.
        for (const Shape& s : r.harness.record(body))
            if (s.kind == Shape::Kind::Text && s.font.family == editors::proportional_family && s.text != " ")
                out.push_back(s);
        return out;
    };
    const std::vector<Shape> fits = caption_shape(measured + 20.0f, caption);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].font.size, 10.5f);
    EXPECT_EQ(fits[0].text, caption);
    EXPECT_NEAR(fits[0].rect.center().x, 100.0f + (measured + 20.0f) / 2.0f, 0.5f);

    // The caption may use the cell's width less 4. Here that is measured / 1.2, so the size
    // becomes 10.5 / 1.2 = 8.75, still above the least size of 8.5.
    const std::vector<Shape> tight = caption_shape(measured / 1.2f + 4.0f, caption);
    ASSERT_EQ(tight.size(), 1u);
    EXPECT_NEAR(tight[0].font.size, 8.75f, 1e-3f);
    EXPECT_EQ(tight[0].text, caption);

    // Half the width would need a size of 5.25. The size stops at 8.5 and the text is shortened
    // with an ellipsis until it fits.
    const std::vector<Shape> cut = caption_shape(measured / 2.0f + 4.0f, caption);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].font.size, 8.5f);
    EXPECT_TRUE(cut[0].text.ends_with("…")) << cut[0].text;
    EXPECT_LE(cut[0].rect.width(), measured / 2.0f + 0.01f);

    EXPECT_TRUE(caption_shape(80.0f, "").empty());
}

// Presses the grip of `section` and drags it to `to` (none: out of the
// window), releasing there.
void drag_section(StripRig& r, std::size_t section, std::optional<Vec2> to) {
    // The callers start from the default order, in which a section's number is also its place from
    // the left.
    const Rect panel = channel_section_rects({ 0, 0 }, 1000.0f, r.order())[section];
    const Vec2 grip{ panel.min.x + 13.0f, 21.0f };
    r.harness.frame(r.body());  // the window exists before the press
    r.harness.press(grip);
    r.harness.frames_until_idle(r.body());
    // Without a target the pointer still moves 30 to the right first, so that a drag is under way
    // before it leaves the window.
    const Vec2 end = to.value_or(Vec2{ grip.x + 30.0f, grip.y });
    r.harness.move_to({ (grip.x + end.x) / 2.0f, end.y }).next_frame().move_to(end);
    r.harness.frames_until_idle(r.body());
    if (!to) {
        // The pointer's leaving gets a frame of its own, so the button comes up when no position
        // is known any more. -FLT_MAX is how ImGui marks a missing mouse position.
        editors::InputEvent gone;
        gone.kind = editors::InputEvent::Kind::PointerGone;
        r.harness.ui().push_event(gone);
        r.harness.frame(r.body());
        editors::InputEvent release;
        release.kind = editors::InputEvent::Kind::Button;
        release.pressed = false;
        release.pos = { -FLT_MAX, -FLT_MAX };
        r.harness.ui().push_event(release);
    } else {
        r.harness.release(end);
    }
    r.run();
}

TEST(ChannelStripReorder, ADropMovesTheSectionAsOneStepThatUndoReverts) {
    {
        StripRig r;
        drag_section(r, 1, Vec2{ channel_section_rects({ 0, 0 }, 1000.0f, r.order())[1].center().x, 21.0f });
        EXPECT_EQ(r.steps(), 0u) << "over its own place";
    }
    {
        StripRig r;
        const Rect comp = channel_section_rects({ 0, 0 }, 1000.0f, r.order())[2];
        // Ten points past the compressor's middle is enough for the gate to land after it.
        drag_section(r, 1, Vec2{ comp.center().x + 10.0f, 21.0f });
        EXPECT_EQ(r.order(), (ChannelOrder{ 0, 2, 1, 3, 4 }));
        ASSERT_EQ(r.steps(), 1u);
        EXPECT_EQ(r.doc->history.undo_stack.back().label, "Reorder the channel strip");
        // A closed step cannot take in the next edit, so undo reverts the move and nothing else.
        EXPECT_FALSE(r.doc->history.merge_open);
        r.doc->history.undo();
        EXPECT_EQ(r.order(), (ChannelOrder{ 0, 1, 2, 3, 4 }));
    }
    {
        StripRig r;
        drag_section(r, 3, std::nullopt);
        // A release outside the window moves the dragged section to the front, and the others keep
        // their relative order.
        EXPECT_EQ(r.order(), (ChannelOrder{ 3, 0, 1, 2, 4 }));
        EXPECT_EQ(r.steps(), 1u);
    }
}

// The first channel of the project rendered offline over its tone.
std::vector<float> rendered(const Document& doc) {
    // The range covers the tone's 12000 frames, a quarter of a second at 48 kHz. On failure the
    // function records it and returns an empty vector, which the caller has to check for.
    auto render = engine::Render::create(doc.project(), *doc.media_pool, std::nullopt,
                                         engine::RenderRange{ 0, 12000, 0.0 }, 0);
    EXPECT_TRUE(render);
    if (!render)
        return {};
    // The loop needs no body: render() handles one block per call and returns true once the range
    // is done.
    while (!(*render)->render(engine::k_render_block)) {
    }
    auto result = (*render)->finish();
    EXPECT_TRUE(result);
    if (!result)
        return {};
    return { result->audio.channels[0].begin(), result->audio.channels[0].end() };
}

TEST(ChannelStripReorder, DrivingBeforeTheFiltersSoundsOtherwiseThanAfterThem) {
    // Declared before the rig so that the folder with the tone outlives the document reading from
    // it.
    orvella::testing::TempDir dir;
    const auto tone = test::write_tone(dir.path() / "tone.wav", 1, 48000, 12000, 0.8f);
    // Saturation is not linear, so it does not commute with a filter. Two linear stages could swap
    // places without a difference to hear.
    StripRig r({ { "filters", 1.0f }, { "hpf", 1000.0f }, { "drive", 1.0f }, { "drive_amount", 100.0f } }, tone);
    const std::vector<float> after = rendered(*r.doc);
    drag_section(r, 4, std::nullopt);
    ASSERT_EQ(r.order(), (ChannelOrder{ 4, 0, 1, 2, 3 }));
    const std::vector<float> before = rendered(*r.doc);
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    float difference = 0.0f;
    float level = 0.0f;
    for (std::size_t i = 0; i < before.size(); ++i) {
        difference = std::max(difference, std::fabs(before[i] - after[i]));
        level = std::max(level, std::fabs(after[i]));
    }
    // Without this check, a silent first render would make the relative limit below zero and
    // nearly any difference would pass.
    EXPECT_GT(level, 1e-3f) << "the tone is heard";
    EXPECT_GT(difference, 0.1f * level);
}

} // namespace
} // namespace orvella::ui
