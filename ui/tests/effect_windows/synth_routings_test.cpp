// The synthesizer's modulation routings and macros over the parameter host
// of a real "synth" insert: the slots in use, adding and removing routings
// as undo steps, the processor playing them, dragging a source chip onto a
// knob in a real window, the knob's arcs and source list, and the macros'
// labels, knobs and target menus, read from painter recordings.

#include "orvella/ui/effect_windows/synth_routings.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/dsp/synth.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/window/window_loop.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

// Writes modulation slots into a real insert's parameters and checks what the routing functions
// and widgets make of them. A slot is three parameters, source, target and amount, numbered from 1
// in their ids. Edits go through the document's history, so tests can count undo steps and take
// them back. Frames get a fresh host and an empty list of drop targets, which the knobs then fill,
// and the drawing is judged from the recorded shapes. The chip test drives a real window with one
// pointer event a frame.
constexpr std::uint64_t k_synth = 10;
const ChainOwner k_track = ChainOwner::track(1);
// Source numbers as a slot stores them, with 0 for none. The macros follow one another from 7, so
// the macro at index m is source 7 + m.
constexpr std::uint64_t k_lfo1 = 1, k_env2 = 3, k_wheel = 5, k_macro1 = 7, k_macro2 = 8;
// Target numbers, again with 0 for none. Chorus and Reverb act on the whole instrument and accept
// just the macros and the mod wheel, while Cutoff also takes an LFO.
constexpr std::uint64_t k_cutoff = 8, k_resonance = 9, k_chorus = 15, k_reverb = 17;
constexpr float k_degrees = 180.0f / std::numbers::pi_v<float>;

struct RoutingRig {
    // Comes before the document, which is created from its environment and therefore has to be
    // destroyed first.
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 500 } };
    editors::SynthEditorState state;

    RoutingRig() {
        Project p = Project::create("Routings", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = k_synth, .effect = "synth", .params = {} });
        p.tracks.emplace_back(std::move(track));
        // Ids given out later start at 100, clear of the 1 and 10 chosen by hand.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // The constructor puts the insert in place and no test takes it out, so the result is
    // dereferenced without a check. Each call builds a new host.
    InsertParamHost host() { return *InsertParamHost::of(*doc, k_track, k_synth); }
    // Wraps a drawing so that it can run for many frames. The knobs add their drop rectangles anew
    // each time, so the list is emptied first; otherwise the size checks would count earlier
    // frames too. draw is copied into the result, but the rig is held by pointer and must outlive
    // it.
    editors::testing::Harness::Body body(std::function<void(editors::Ui&, InsertParamHost&)> draw) {
        return [this, draw](editors::Ui& ui) {
            state.drop_targets.clear();
            InsertParamHost h = host();
            draw(ui, h);
        };
    }
    // Writes straight into the project, past the checks that add_modulation makes. Tests use this
    // to set up repeated pairs and numbers out of range.
    void set(const std::string& id, float value) {
        doc->history.edit("Set", std::nullopt, [&](Project& p) { p.insert_mut(k_track, k_synth)->params[id] = value; });
    }
    // n counts from 1, as in the ids. The three writes are three separate edits, so a test that
    // counts steps takes its starting count after the slots are laid out.
    void slot(std::size_t n, std::uint64_t source, std::uint64_t target, float amount) {
        set(editors::mod_source_id(n), static_cast<float>(source));
        set(editors::mod_target_id(n), static_cast<float>(target));
        set(editors::mod_amount_id(n), amount);
    }
    // A parameter nobody has written is missing from the map and comes back as NaN, which lets a
    // test tell untouched from set to 0. NaN equals nothing, so such a check needs isnan.
    float param(const std::string& id) const {
        const auto& params = doc->project().insert(k_track, k_synth)->params;
        const auto found = params.find(id);
        return found != params.end() ? found->second : NAN;
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    /** Adds outside any frame, as the drop step and the knob menu do. */
    void add(std::uint64_t source, std::uint64_t target) {
        InsertParamHost h = host();
        add_modulation(harness.ui(), h, source, target);
    }
};

// ModSlot counts from 0 and the parameter ids from 1. Adding 1 makes the result read like the ids.
std::vector<std::size_t> slot_numbers(const std::vector<ModSlot>& slots) {
    std::vector<std::size_t> out;
    for (const ModSlot& s : slots)
        out.push_back(s.slot + 1);
    return out;
}

// --- slots in use, adding and removing ---------------------------------------

TEST(ModulationSlots, AFreeSlotIsOneWithoutSourceOrTargetAndTheNextAddFillsTheLowest) {
    RoutingRig r;
    r.slot(1, 0, k_cutoff, 70.0f);   // source "None": free, whatever it holds
    r.slot(2, k_lfo1, 0, 30.0f);     // target "None": free
    r.slot(3, k_env2, k_resonance, 0.0f);  // amount 0 is still in use
    r.set("mod4_source", 2.6f);      // rounds to LFO 2 ...
    r.set("mod4_target", -3.0f);     // ... but a negative target reads 0
    const std::vector<ModSlot> slots = active_slots(r.host());
    ASSERT_EQ(slot_numbers(slots), std::vector<std::size_t>{ 3 });
    EXPECT_EQ(slots[0].source, k_env2);
    EXPECT_EQ(slots[0].target, k_resonance);
    EXPECT_EQ(slots[0].amount, 0.0f);

    // Slot 1 still holds target 8 and amount 70, and the add replaces them with 9 and the starting
    // amount 50. The next add goes to slot 2, and the one after that skips slot 3 and lands in
    // slot 4.
    r.add(k_wheel, k_resonance);
    EXPECT_EQ(r.param("mod1_source"), static_cast<float>(k_wheel));
    EXPECT_EQ(r.param("mod1_target"), static_cast<float>(k_resonance)) << "the old target is overwritten";
    EXPECT_EQ(r.param("mod1_amount"), 50.0f) << "and the old amount";
    r.add(k_wheel, k_cutoff);
    EXPECT_EQ(r.param("mod2_source"), static_cast<float>(k_wheel));
    EXPECT_EQ(r.param("mod2_amount"), 50.0f);
    r.add(k_macro1, k_cutoff);
    EXPECT_EQ(slot_numbers(active_slots(r.host())), (std::vector<std::size_t>{ 1, 2, 3, 4 }));
    EXPECT_EQ(r.param("mod4_amount"), 50.0f) << "slot 3 is taken though its amount is 0";
}

TEST(ModulationSlots, RemovingSlotThreeLeavesAGapTheNextAddFillsInOneStep) {
    RoutingRig r;
    // Slot n gets target n + 1, so the four pairs differ and slot 3 can be recognised by its
    // target 4.
    for (std::size_t n = 1; n <= 4; ++n)
        r.slot(n, k_lfo1, n + 1, 20.0f);
    const std::size_t before = r.steps();
    {
        InsertParamHost h = r.host();
        // The number is the one in the ids, counted from 1, and not the index held in
        // ModSlot::slot.
        remove_modulation(h, 3);
    }
    ASSERT_EQ(r.steps(), before + 1) << "source and amount are one step";
    EXPECT_EQ(r.param("mod3_source"), 0.0f);
    EXPECT_EQ(r.param("mod3_amount"), 0.0f);
    EXPECT_EQ(r.param("mod3_target"), 4.0f) << "the target stays";
    EXPECT_EQ(slot_numbers(active_slots(r.host())), (std::vector<std::size_t>{ 1, 2, 4 }));
    // Slots 3 and 5 are both free here, and the add has to take the lower one.
    r.add(k_wheel, k_cutoff);
    EXPECT_EQ(r.param("mod3_source"), static_cast<float>(k_wheel));
    EXPECT_TRUE(std::isnan(r.param("mod5_source"))) << "slot 5 untouched";
}

TEST(ModulationSlots, AnAddIsOneUndoStepOfThreeWritesAndTheSamePairAgainNothing) {
    RoutingRig r;
    const std::size_t before = r.steps();
    r.add(k_lfo1, k_cutoff);
    ASSERT_EQ(r.steps(), before + 1);
    EXPECT_FALSE(r.doc->history.merge_open) << "the next edit starts a step of its own";
    EXPECT_EQ(r.param("mod1_source"), 1.0f);
    EXPECT_EQ(r.param("mod1_target"), 8.0f);
    EXPECT_EQ(r.param("mod1_amount"), 50.0f);

    // The pair is already routed, so the call writes nothing and also posts no notice, unlike a
    // refused add or one that finds every slot taken.
    r.add(k_lfo1, k_cutoff);
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_TRUE(r.doc->notices.empty());
    EXPECT_TRUE(std::isnan(r.param("mod2_source"))) << "nothing written";

    r.doc->history.undo();
    EXPECT_EQ(active_slots(r.host()).size(), 0u) << "one undo takes the whole routing back";
}

TEST(ModulationSlots, RefusedAndFullAddsPostWhyAndWriteNothing) {
    RoutingRig r;
    // LFO 1 is not among the sources Reverb accepts. The refusal leaves slot 1 free, and the two
    // permitted adds below then take slots 1 and 2.
    r.add(k_lfo1, k_reverb);
    ASSERT_EQ(r.doc->notices.size(), 1u);
    EXPECT_EQ(r.doc->notices[0].text,
              "Only the macros and the mod wheel move this control: it is the whole instrument's, not each note's");
    EXPECT_TRUE(active_slots(r.host()).empty());
    r.add(k_wheel, k_reverb);
    r.add(k_macro1, k_reverb);
    EXPECT_EQ(active_slots(r.host()).size(), 2u) << "the mod wheel and the macros may move it";

    // Fills the 14 slots that are left. n % 14 + 1 stays within 1 to 14 and never gives target 0,
    // which would leave a slot free: 13 gives 14, 14 gives 1 and 16 gives 3.
    for (std::size_t n = 3; n <= 16; ++n)
        r.slot(n, k_lfo1, n % 14 + 1, 10.0f);
    const std::size_t before = r.steps();
    // The loop above used LFO 1 as its source, so this pair is a new one and needs a free slot.
    r.add(k_env2, k_cutoff);
    EXPECT_EQ(r.steps(), before);
    ASSERT_EQ(r.doc->notices.size(), 2u);
    EXPECT_EQ(r.doc->notices[1].text, "Every modulation slot is in use: remove one first");
}

// Plays one note through a new processor and keeps the left channel: 60 blocks of 256 samples at
// 48 kHz, or 0.32 seconds. Values are set by index, so they must come in the processor's own
// parameter order. A Synth of its own for each call keeps one rendering from running into the
// next.
std::vector<float> render(const std::vector<float>& values) {
    dsp::Synth s;
    s.prepare(48000, 256);
    for (std::size_t i = 0; i < values.size(); ++i)
        s.set_param(i, values[i]);
    s.note_event({ 0, 0x90, 57, 110 });
    std::vector<float> left(256), right(256), out;
    for (int block = 0; block < 60; ++block) {
        s.process(left, right);
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

TEST(ModulationSlots, TheProcessorPlaysAnAddedRouting) {
    RoutingRig r;
    // The depth is raised before both renderings, so the added routing is all that differs between
    // them.
    r.set("lfo1_depth", 100.0f);
    const std::vector<float> plain = render(r.host().values());
    r.add(k_lfo1, k_cutoff);
    const std::vector<float> routed = render(r.host().values());
    ASSERT_EQ(plain.size(), routed.size());
    double difference = 0.0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        difference += std::abs(static_cast<double>(plain[i]) - routed[i]);
    EXPECT_GT(difference / static_cast<double>(plain.size()), 1e-4);
}

// --- the modulated knob --------------------------------------------------------

struct Arc {
    editors::Rgba colour;
    float radius = 0.0f;
    float from = 0.0f;   // degrees, y down
    float sweep = 0.0f;  // degrees, positive clockwise on screen
};

// Finds the routing arcs by their stroke of 2.5 and their 25 points, and returns them in paint
// order. Radius and angles come from the end points alone, so centre must be the knob's real
// centre and an arc has to span less than half a turn.
std::vector<Arc> knob_arcs(const PaintRecording& rec, Vec2 centre) {
    std::vector<Arc> out;
    for (const Shape& s : rec) {
        if (s.kind != Shape::Kind::Path || s.stroke.width != 2.5f || s.points.size() != 25)
            continue;
        const auto angle = [&](Vec2 p) { return std::atan2(p.y - centre.y, p.x - centre.x) * k_degrees; };
        Arc a;
        a.colour = s.stroke.color;
        a.radius = std::hypot(s.points[0].x - centre.x, s.points[0].y - centre.y);
        a.from = angle(s.points[0]);
        float sweep = angle(s.points[24]) - a.from;
        // atan2 jumps at 180 degrees, so an arc across the left side needs folding back. From 170
        // to -170 the plain difference is -340, and adding 360 gives the real sweep of 20.
        if (sweep > 180.0f)
            sweep -= 360.0f;
        if (sweep < -180.0f)
            sweep += 360.0f;
        a.sweep = sweep;
        out.push_back(a);
    }
    return out;
}

/** The knob's centre as the drawing lays it out: the middle of its drop
    rectangle, 17 points and a radius below its top. */
Vec2 knob_centre(const editors::KnobDropTarget& t, float diameter) {
    return { (t.rect[0] + t.rect[2]) / 2.0f, t.rect[1] + 17.0f + diameter / 2.0f };
}

// Looks for the live dot, a white circle of radius 3.5. For a Circle shape the radius is found in
// rounding.
bool has_dot(const PaintRecording& rec) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Circle && s.rounding == 3.5f && s.fill == editors::white)
            return true;
    return false;
}

TEST(ModulatedKnob, EachRoutingDrawsItsArcOnItsOwnRingFromTheValue) {
    RoutingRig r;
    const dsp::ParamSpec* cutoff = editors::find_param(r.host(), "cutoff");
    ASSERT_NE(cutoff, nullptr);
    // Half travel points straight up, which leaves room for an arc to either side.
    r.set("cutoff", editors::param_from_normalized(*cutoff, 0.5f));
    r.slot(1, k_lfo1, k_cutoff, 30.0f);
    r.slot(2, k_macro1, k_cutoff, 0.0f);  // in use, but no arc
    r.slot(3, k_env2, k_cutoff, -20.0f);
    r.state.live_offsets.assign(28, 0.1f);
    // The offsets are already filled in, so the dot missing from the first recording is down to
    // the voice count of 0.
    r.state.voice_count = 0;
    constexpr float d = 38.0f;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) { synth_knob(ui, h, r.state, "cutoff", "Cutoff", d); });
    r.harness.frames_until_idle(draw);
    const PaintRecording rec = r.harness.record(draw);
    ASSERT_EQ(r.state.drop_targets.size(), 1u);
    EXPECT_EQ(r.state.drop_targets[0].target, k_cutoff);
    const Vec2 centre = knob_centre(r.state.drop_targets[0], d);
    const std::vector<Arc> arcs = knob_arcs(rec, centre);
    // The travel is 270 degrees, so an amount of 30 sweeps 0.3 * 270 = 81 and -20 sweeps -54. The
    // rings lie at 19 + 4 = 23 and 19 + 7.5 = 26.5 from the centre: the slot with amount 0 draws
    // no arc and uses up no ring.
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].colour, editors::mod_source_colour(1.0f));
    EXPECT_NEAR(arcs[0].radius, d / 2.0f + 4.0f, 1e-3f);
    EXPECT_NEAR(arcs[0].from, -90.0f, 1e-2f) << "mid travel is straight up";
    EXPECT_NEAR(arcs[0].sweep, 81.0f, 1e-2f);
    EXPECT_EQ(arcs[1].colour, editors::mod_source_colour(3.0f));
    EXPECT_NEAR(arcs[1].radius, d / 2.0f + 7.5f, 1e-3f);
    EXPECT_NEAR(arcs[1].sweep, -54.0f, 1e-2f);
    EXPECT_FALSE(has_dot(rec)) << "no voice sounds";

    r.state.voice_count = 1;
    const PaintRecording live = r.harness.record(draw);
    ASSERT_TRUE(has_dot(live));
    for (const Shape& s : live)
        if (s.kind == Shape::Kind::Circle && s.rounding == 3.5f && s.fill == editors::white) {
            const float angle = std::atan2(s.rect.center().y - centre.y, s.rect.center().x - centre.x) * k_degrees;
            EXPECT_NEAR(std::hypot(s.rect.center().x - centre.x, s.rect.center().y - centre.y), d / 2.0f + 7.5f, 1e-2f)
                << "on the last arc drawn";
            // An offset of 0.1 is 27 of the 270 degrees, which puts the dot at -90 + 27 = -63.
            EXPECT_NEAR(angle, -90.0f + 27.0f, 1e-2f);
        }
}

TEST(ModulatedKnob, AnArcStopsAtTheEndOfTheTravel) {
    RoutingRig r;
    const dsp::ParamSpec* resonance = editors::find_param(r.host(), "resonance");
    ASSERT_NE(resonance, nullptr);
    // From the maximum an amount of 100 has nowhere to go. The arc's end is held at the end of the
    // travel, so the arc is still painted but has no sweep. That end lies 135 degrees past the
    // top, at -90 + 135 = 45.
    r.set("resonance", resonance->max);
    r.slot(1, k_lfo1, k_resonance, 100.0f);
    const auto draw =
        r.body([&](editors::Ui& ui, InsertParamHost& h) { synth_knob(ui, h, r.state, "resonance", "Resonance", 38.0f); });
    r.harness.frames_until_idle(draw);
    const PaintRecording rec = r.harness.record(draw);
    const std::vector<Arc> arcs = knob_arcs(rec, knob_centre(r.state.drop_targets.at(0), 38.0f));
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].sweep, 0.0f, 1e-3f);
    EXPECT_NEAR(arcs[0].from, 45.0f, 1e-2f) << "the maximum is at the lower right";
}

TEST(ModulatedKnob, BothDetuneKnobsShowDetunesRoutingsAndPlainKnobsNone) {
    struct Case {
        const char* id;
        std::size_t arcs;
        std::size_t drop_targets;
    };
    // Target 18 belongs to both detune knobs, so one slot shows on either of them. The other two
    // parameters are not targets and so give neither an arc nor a place to drop.
    for (const Case c : { Case{ "detune", 1, 1 }, Case{ "osc2_detune", 1, 1 }, Case{ "lfo1_rate", 0, 0 },
                          Case{ "glide", 0, 0 } }) {
        SCOPED_TRACE(c.id);
        RoutingRig r;
        r.slot(1, k_lfo1, 18, 40.0f);
        // Setting the drag fields by hand stands for a drag of LFO 1 under way, so the outline can
        // be checked without a chip or any dragging.
        r.state.drag_active = 1;
        r.state.drag_source = k_lfo1;
        const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) { synth_knob(ui, h, r.state, c.id, c.id, 38.0f); });
        r.harness.frames_until_idle(draw);
        const PaintRecording rec = r.harness.record(draw);
        ASSERT_EQ(r.state.drop_targets.size(), c.drop_targets);
        std::size_t arcs = 0;
        for (const Shape& s : rec)
            arcs += s.kind == Shape::Kind::Path && s.stroke.width == 2.5f;
        EXPECT_EQ(arcs, c.arcs);
        if (c.drop_targets == 0)
            continue;
        EXPECT_EQ(r.state.drop_targets[0].target, 18u);
        // The pointer inside the knob while a drag is on: its outline.
        const auto& t = r.state.drop_targets[0].rect;
        r.harness.move_to({ (t[0] + t[2]) / 2.0f, (t[1] + t[3]) / 2.0f });
        r.harness.frame(draw);
        // The outline starts 2 points outside the drop rectangle and takes the dragged source's
        // colour.
        bool outline = false;
        for (const Shape& s : r.harness.record(draw))
            outline = outline || (s.kind == Shape::Kind::Rect && s.stroke.width == 1.5f &&
                                  s.stroke.color == editors::mod_source_colour(1.0f) && s.rect.min.x == t[0] - 2.0f);
        EXPECT_TRUE(outline);
    }
}

TEST(ModulatedKnob, TheSourceListFollowsMenuOrderAndChorusRefusesTheNoteSources) {
    RoutingRig r;
    r.slot(2, k_wheel, k_chorus, 10.0f);
    r.set("macro3_name", 5.0f);
    const std::vector<SourceEntry> entries = source_entries(r.host(), active_slots(r.host()), k_chorus);
    std::vector<std::uint64_t> order;
    for (const SourceEntry& e : entries)
        order.push_back(e.source);
    // The menu does not follow the numbers: the macros, 7 to 10, come before 4, 5 and 6. Index 5
    // is therefore source 9, the third macro with the name set above, and index 8 is source 5, the
    // mod wheel that slot 2 routes here.
    EXPECT_EQ(order, (std::vector<std::uint64_t>{ 1, 2, 3, 7, 8, 9, 10, 4, 5, 6 }));
    EXPECT_EQ(entries[0].label, "LFO 1");
    EXPECT_EQ(entries[3].label, "Macro 1");
    EXPECT_EQ(entries[5].label, std::string(editors::macro_names()[5])) << "a macro's own label";
    EXPECT_TRUE(entries[8].routed);
    EXPECT_FALSE(entries[0].routed);

    // Clicking each row: the refused ones give nothing.
    std::vector<std::uint64_t> clicked;
    float top = 0.0f;
    // The drawing just collects what the toggle returns, and entries is a fixed list, so no click
    // changes what the next one meets. The top is measured in the frame because the rows are aimed
    // at from there, half a row into each.
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost&) {
        top = ImGui::GetCursorScreenPos().y;
        if (const auto s = modulation_toggle(ui, entries, k_chorus))
            clicked.push_back(*s);
    });
    r.harness.frames_until_idle(draw);
    const float row = ImGui::GetTextLineHeightWithSpacing();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        r.harness.click({ 30.0f, top + (static_cast<float>(i) + 0.5f) * row });
        r.harness.frames_until_idle(draw);
    }
    // The clicks go down the list, so the macros come first and the mod wheel last. The wheel is
    // already routed, and a routed row still answers, since clicking it is how a routing is
    // stopped.
    EXPECT_EQ(clicked, (std::vector<std::uint64_t>{ 7, 8, 9, 10, 5 }));

    const std::string_view refused =
        "Only the macros and the mod wheel move this control: it is the whole instrument's, not each note's";
    for (const SourceEntry& e : entries) {
        SCOPED_TRACE(e.label);
        // Sources from 7 up are the macros. The refusal is checked first, ahead of whether the
        // source is routed.
        const bool allowed = e.source >= k_macro1 || e.source == k_wheel;
        EXPECT_EQ(source_hover_text(e, k_chorus), !allowed ? refused
                                                  : e.routed ? "Click to stop this modulation"
                                                             : "Click to modulate this control");
    }
}

/** The window of the menu opened last, if one is open. */
std::optional<ImVec2> last_menu() {
    // Reads the toolkit's internal stack of open popups. The last entry is the deepest one, so
    // with a submenu open the position returned is the submenu's. An entry can be there before its
    // window is, hence the second check.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr)
        return std::nullopt;
    return g.OpenPopupStack.back().Window->Pos;
}

TEST(ModulatedKnob, ClickingARoutedSourceRemovesItAndAgainAddsItBack) {
    RoutingRig r;
    r.slot(1, k_lfo1, k_cutoff, 30.0f);
    r.slot(2, k_wheel, k_resonance, 30.0f);
    std::optional<ImVec2> menu;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) {
        ImGui::SetCursorScreenPos({ 40.0f, 40.0f });
        synth_knob(ui, h, r.state, "cutoff", "Cutoff", 38.0f);
        // The knob has drawn its menus by now, so the lookup sees the popups of this very frame.
        menu = last_menu();
    });
    r.harness.frames_until_idle(draw);
    const Vec2 knob = knob_centre(r.state.drop_targets.at(0), 38.0f);
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    // Right-click, open "Modulate by" (the row after MIDI learn), click LFO 1.
    const auto choose_lfo1 = [&] {
        r.harness.move_to(knob);
        r.harness.frames_until_idle(draw);
        r.harness.click(knob, editors::PointerButton::Secondary);
        r.harness.frames_until_idle(draw);
        ASSERT_TRUE(menu);
        // Rows are found by height: the middle of the second row lies 1.5 rows below the padding.
        // Resting there for six frames lets the submenu open, and menu then holds the submenu's
        // corner, where LFO 1 is the first row.
        r.harness.move_to({ menu->x + padding.x + 20.0f, menu->y + padding.y + 1.5f * row });
        for (int i = 0; i < 6; ++i)
            r.harness.frame(draw);
        ASSERT_TRUE(menu);
        const ImVec2 sources = *menu;
        r.harness.move_to({ sources.x + padding.x + 20.0f, sources.y + padding.y + 0.5f * row });
        r.harness.frame(draw);
        r.harness.click({ sources.x + padding.x + 20.0f, sources.y + padding.y + 0.5f * row });
        r.harness.frames_until_idle(draw);
        EXPECT_FALSE(menu) << "the choice closed the menu";
    };
    const std::size_t before = r.steps();
    choose_lfo1();
    EXPECT_EQ(r.param("mod1_source"), 0.0f);
    EXPECT_EQ(r.param("mod1_amount"), 0.0f);
    EXPECT_EQ(r.param("mod1_target"), static_cast<float>(k_cutoff)) << "the target stays";
    EXPECT_EQ(r.steps(), before + 1);
    // Slot 2 stayed in use, and slot 1 is free again, so the routing returns there. It comes back
    // with the starting amount 50 and not with the 30 it had.
    choose_lfo1();
    EXPECT_EQ(r.param("mod1_source"), 1.0f) << "back in the lowest free slot";
    EXPECT_EQ(r.param("mod1_amount"), 50.0f);
    EXPECT_EQ(r.steps(), before + 2);
}

// --- dragging a source chip onto a knob, in a real window --------------------

class ChipWindow final : public editors::FrameworkApp {
public:
    explicit ChipWindow(RoutingRig& rig) : rig_(rig) {}
    // The order of the calls matters. The chip can start the drag, the knob lists its drop
    // rectangle, and the drop step then has this frame's list to match the pointer against. The
    // cursor is read last, once all three have had the chance to set it.
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        rig_.state.drop_targets.clear();
        InsertParamHost host = rig_.host();
        ImGui::SetCursorScreenPos({ 20.0f, 20.0f });
        source_chip(ui, rig_.state, k_lfo1);
        // The toolkit's item rectangle is that of the last item submitted, so it is read straight
        // after the chip.
        chip = Rect{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
        ImGui::SetCursorScreenPos({ 200.0f, 100.0f });
        synth_knob(ui, host, rig_.state, "cutoff", "Cutoff", 38.0f);
        modulation_drop_step(ui, host, rig_.state);
        cursor = ui.cursor();
        ImGui::End();
    }
    Rect chip;
    editors::CursorIcon cursor = editors::CursorIcon::Default;

private:
    RoutingRig& rig_;
};

struct ChipSession {
    // Both members are references, so the session and the app must outlive this helper.
    editors::WindowSession& session;
    ChipWindow& app;
    // Pushes one event and draws one frame for it, so press, movement and release reach the
    // toolkit in frames of their own.
    void send(editors::InputEvent::Kind kind, Vec2 pos, bool pressed = false) {
        editors::InputEvent e;
        e.kind = kind;
        e.pos = pos;
        e.pressed = pressed;
        session.ui().push_event(e);
        session.frame(app);
    }
    void move(Vec2 pos) { send(editors::InputEvent::Kind::PointerMoved, pos); }
    void button(Vec2 pos, bool down) { send(editors::InputEvent::Kind::Button, pos, down); }
    /** A drag from the chip to `to`; the recording of the last frame before the release. */
    PaintRecording drag_to(Vec2 to) {
        // Presses on the chip, moves in six even steps and then once more to the same point for
        // the recording. The button is left down, so a test can look at the running drag and has
        // to release it itself with button.
        const Vec2 from = app.chip.center();
        move(from);
        button(from, true);
        for (int i = 1; i <= 6; ++i)
            move({ from.x + (to.x - from.x) * static_cast<float>(i) / 6.0f,
                   from.y + (to.y - from.y) * static_cast<float>(i) / 6.0f });
        PaintRecording rec;
        session.ui().set_recording(&rec);
        move(to);
        // The window holds a pointer to the local rec, so recording is switched off before the
        // function returns.
        session.ui().set_recording(nullptr);
        return rec;
    }
};

TEST(SourceChip, DraggedOntoAKnobItRoutesOnceAndAReleaseElsewhereOnlyEndsTheDrag) {
    // Declared before the session, so it is destroyed after it and the window closes while its
    // server still runs. Where no server can start, the test is skipped and does not fail.
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    RoutingRig r;
    std::unique_ptr<editors::WindowSession> session = test::open_test_window({ 500, 300 });
    ASSERT_NE(session, nullptr);
    ChipWindow app(r);
    // A few frames lay the window out first, so the chip and the knob's drop rectangle have their
    // places before anything is aimed at them.
    for (int i = 0; i < 4; ++i)
        session->frame(app);
    ChipSession s{ *session, app };
    ASSERT_EQ(r.state.drop_targets.size(), 1u);
    const auto& t = r.state.drop_targets[0].rect;
    const Vec2 knob{ (t[0] + t[2]) / 2.0f, (t[1] + t[3]) / 2.0f };

    s.move(app.chip.center());
    EXPECT_EQ(app.cursor, editors::CursorIcon::Grab) << "an open hand over the chip";
    const std::size_t before = r.steps();
    const PaintRecording dragging = s.drag_to(knob);
    EXPECT_EQ(r.state.drag_active, 1u);
    EXPECT_EQ(r.state.drag_source, k_lfo1);
    EXPECT_EQ(app.cursor, editors::CursorIcon::Grabbing);
    const Shape* label = test::painted_text(dragging, "LFO 1");
    bool dot = false;
    for (const Shape& shape : dragging)
        dot = dot || (shape.kind == Shape::Kind::Circle && shape.rounding == 7.0f &&
                      shape.fill == editors::mod_source_colour(1.0f) && shape.rect.center().x == knob.x);
    EXPECT_TRUE(dot) << "the source's dot at the pointer";
    // Finding the name somewhere is not enough, as the chip could have painted it. This one must
    // start at least 11 points to the right of the pointer.
    bool beside = false;
    for (const Shape& shape : dragging)
        beside = beside || (shape.kind == Shape::Kind::Text && shape.text == "LFO 1" && shape.rect.min.x >= knob.x + 11.0f);
    EXPECT_NE(label, nullptr);
    EXPECT_TRUE(beside) << "its name beside the pointer";
    s.button(knob, false);
    for (int i = 0; i < 3; ++i)
        session->frame(app);
    EXPECT_EQ(r.state.drag_active, 0u);
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_EQ(r.param("mod1_source"), 1.0f);
    EXPECT_EQ(r.param("mod1_target"), static_cast<float>(k_cutoff));

    (void)s.drag_to(knob);
    s.button(knob, false);
    session->frame(app);
    EXPECT_EQ(r.steps(), before + 1) << "a second drop routes nothing new";
    EXPECT_EQ(active_slots(r.host()).size(), 1u);

    // Lies inside the 500 by 300 window but away from the knob, so the release finds no target,
    // writes nothing and posts no notice.
    const Vec2 empty{ 450.0f, 270.0f };
    (void)s.drag_to(empty);
    EXPECT_EQ(r.state.drag_active, 1u);
    s.button(empty, false);
    session->frame(app);
    EXPECT_EQ(r.state.drag_active, 0u) << "the release ended the drag";
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_TRUE(r.doc->notices.empty());
}

// --- macros -------------------------------------------------------------------

TEST(Macros, AnAutomaticLabelIsTheFirstTargetMovedElseTheMacrosNumber) {
    struct Case {
        const char* what;
        std::function<void(RoutingRig&)> setup;
        std::size_t macro;
        std::string label;
    };
    // The macro is an index from 0, so index 2 reads as Macro 3 when it has nothing to be named
    // after.
    const std::vector<Case> cases{
        { "no slot", [](RoutingRig&) {}, 2, "Macro 3" },
        { "amount 0 passed over",
          [](RoutingRig& r) {
              // The slots are written in reverse to show that their numbers count and not the
              // order of writing. Slot 2 comes first but moves nothing at amount 0, so the label
              // is taken from slot 4.
              r.slot(4, k_macro1, k_resonance, 30.0f);
              r.slot(2, k_macro1, k_cutoff, 0.0f);
          },
          0, "Resonance" },
        { "a chosen name", [](RoutingRig& r) { r.set("macro2_name", 5.0f); }, 1,
          std::string(editors::macro_names()[5]) },
        { "a stored name beyond the list reads as Auto",
          [](RoutingRig& r) {
              // 80 picks no entry of the list, so the label is worked out as if no name had been
              // chosen, from the first target.
              r.set("macro1_name", 80.0f);
              r.slot(1, k_macro1, k_cutoff, 40.0f);
          },
          0, "Cutoff" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutingRig r;
        c.setup(r);
        EXPECT_EQ(macro_label(r.host(), c.macro), c.label);
    }
}

// The knob is 68 across and its body circle 6 points smaller in radius: 34 - 6 = 28. The pointer
// leads into rec, which has to stay alive while it is used.
const Shape* macro_knob_body(const PaintRecording& rec) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Circle && s.rounding == 68.0f / 2.0f - 6.0f)
            return &s;
    return nullptr;
}

// Ring paths have 49 points, which sets them apart from the 25-point routing arcs. They come back
// in paint order, and the pointers lead into rec.
std::vector<const Shape*> ring_paths(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && s.points.size() == 49)
            out.push_back(&s);
    return out;
}

TEST(Macros, AMacroWithoutTargetsIsGreyWithoutRingAndSaysSo) {
    RoutingRig r;
    const editors::Rgba amber = editors::Rgba::rgb(235, 200, 80);
    r.set("macro3", 50.0f);  // so that the knob paints a value arc in its colour
    editors::Response knob;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) { knob = macro_knob(ui, h, 2, amber, false); });
    r.harness.frames_until_idle(draw);
    const PaintRecording rec = r.harness.record(draw);
    EXPECT_NE(test::painted_text(rec, "Macro 3"), nullptr);
    EXPECT_TRUE(ring_paths(rec).empty());
    const Shape* body = macro_knob_body(rec);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(knob.tooltip, "This macro moves nothing yet: give it a target in the Macros view");
    // The amber passed to the knob has to give way to the grey while the macro has no target.
    bool grey = false;
    for (const Shape& s : rec)
        grey = grey || (s.kind == Shape::Kind::Path && s.stroke.color == editors::Rgba::rgb(134, 142, 156));
    EXPECT_TRUE(grey) << "the knob in the secondary text colour";
}

TEST(Macros, TheRingShowsTheValueAndTheHoverListsRepeatedTargets) {
    RoutingRig r;
    const editors::Rgba amber = editors::Rgba::rgb(235, 200, 80);
    r.slot(2, k_macro1, k_cutoff, 40.0f);
    r.slot(5, k_macro1, k_cutoff, -20.0f);
    editors::Response knob;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) { knob = macro_knob(ui, h, 0, amber, false); });
    struct Case {
        float value;
        std::size_t paths;  // the track alone, or the track, the glow and the value
    };
    // The values are percentages. At 0.3 the track stands alone and at 0.5 the glow and the value
    // arc join it, so the two cases enclose the point where the ring starts to light up.
    for (const Case c : { Case{ 0.3f, 1 }, Case{ 0.5f, 3 }, Case{ 60.0f, 3 } }) {
        SCOPED_TRACE(c.value);
        r.set("macro1", c.value);
        r.harness.frames_until_idle(draw);
        // Kept in a variable because the pointers in rings lead into it.
        const auto shown = r.harness.record(draw);
        const std::vector<const Shape*> rings = ring_paths(shown);
        ASSERT_EQ(rings.size(), c.paths);
        EXPECT_EQ(rings[0]->stroke.width, 3.0f);
        if (c.paths == 3) {
            EXPECT_EQ(rings[1]->stroke.width, 7.0f);
            EXPECT_EQ(rings[2]->stroke.color, amber);
        }
    }
    const PaintRecording rec = r.harness.record(draw);
    EXPECT_NE(test::painted_text(rec, "Cutoff"), nullptr);
    const Shape* body = macro_knob_body(rec);
    ASSERT_NE(body, nullptr);
    // The first Cutoff is the macro's own label, taken from its first target. The two after the
    // colon stand for slots 2 and 5, which hold the same pair.
    EXPECT_EQ(knob.tooltip, "Cutoff moves: Cutoff, Cutoff. Right-click to assign a MIDI controller");

    r.harness.double_click(body->rect.center());
    r.harness.frames_until_idle(draw);
    EXPECT_EQ(r.param("macro1"), 0.0f);
    EXPECT_EQ(ring_paths(r.harness.record(draw)).size(), 1u) << "at 0 % only the track";
}

TEST(Macros, ACardHasARowPerSlotOfItsMacroThatItsCrossOrNoneTargetFrees) {
    RoutingRig r;
    r.slot(2, k_macro1, k_cutoff, 40.0f);
    r.slot(3, k_macro2, k_cutoff, 40.0f);  // another macro's
    r.slot(5, k_macro1, k_resonance, 20.0f);
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) {
        // The slots are read anew in every frame, so a row whose slot was just freed is gone the
        // next time the card is drawn.
        const std::vector<ModSlot> slots = active_slots(h);
        macro_card(ui, h, 0, editors::Rgba::rgb(235, 200, 80), slots, k_macro1);
    });
    const auto crosses = [&] {
        // A cross is made of two diagonals. Keeping the one whose second point is lower gives a
        // single hit for each cross, and its midpoint is the spot to click.
        std::vector<Vec2> out;
        for (const Shape& s : r.harness.record(draw))
            if (s.kind == Shape::Kind::Line && s.stroke.width == 1.5f && s.points[0].y < s.points[1].y)
                out.push_back({ (s.points[0].x + s.points[1].x) / 2.0f, (s.points[0].y + s.points[1].y) / 2.0f });
        return out;
    };
    r.harness.frames_until_idle(draw);
    std::vector<Vec2> rows = crosses();
    ASSERT_EQ(rows.size(), 2u);
    const std::size_t before = r.steps();
    r.harness.click(rows[0]);
    r.harness.frames_until_idle(draw);
    EXPECT_EQ(r.param("mod2_source"), 0.0f);
    EXPECT_EQ(r.param("mod2_amount"), 0.0f);
    EXPECT_EQ(r.param("mod2_target"), static_cast<float>(k_cutoff));
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_EQ(crosses().size(), 1u);

    r.set("mod5_target", 0.0f);  // "None" chosen in the row
    EXPECT_TRUE(crosses().empty()) << "the row is gone on the next frame";
    // What remains is slot 3, which belongs to Macro 2 and was never shown on this card.
    EXPECT_EQ(active_slots(r.host()).size(), 1u);
}

TEST(Macros, TheTargetMenuOffersWhatTheSourceDoesNotMoveYet) {
    RoutingRig r;
    r.slot(1, k_macro2, k_cutoff, 40.0f);
    r.slot(3, k_macro2, k_chorus, 0.0f);
    r.slot(4, k_macro1, k_resonance, 40.0f);
    r.slot(5, k_lfo1, 4, 40.0f);
    const std::vector<ModSlot> slots = active_slots(r.host());
    // Slot 3 counts although its amount is 0, so both of Macro 2's targets are off the list: 27 -
    // 2 = 25.
    const std::vector<std::uint64_t> macro = offered_targets(slots, k_macro2);
    EXPECT_EQ(macro.size(), 25u) << "27 less Cutoff and Chorus";
    EXPECT_EQ(std::count(macro.begin(), macro.end(), k_cutoff), 0);
    EXPECT_EQ(std::count(macro.begin(), macro.end(), k_resonance), 1) << "Macro 1's target stays on offer";
    for (const std::uint64_t t : { 16u, 17u })
        EXPECT_EQ(std::count(macro.begin(), macro.end(), t), 1) << "Delay and Reverb";
    // LFO 1 may not move the 10 targets of the whole instrument and already moves target 4, which
    // leaves 27 - 10 - 1 = 16.
    const std::vector<std::uint64_t> lfo = offered_targets(slots, k_lfo1);
    EXPECT_EQ(lfo.size(), 27u - 10u - 1u) << "no whole-instrument target, nor what it moves";
}

} // namespace
} // namespace orvella::ui
