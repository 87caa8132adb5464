// A Rack module's face on a real document: what its header, body and footer
// do with clicks and drags, how A/B settings come back, what a plug-in's
// face shows from its parameters and pick, and the plate's painters.

#include "mixer/rack/rack_face.hpp"
#include "mixer/rack/rack_painters.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include "support/test_clap.hpp"

#include <orvella/editors/text/interface_language.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// The points below are screen positions inside this area: the power button and name in the header,
// the A, B and edit buttons in the footer. They have to move along with any change of the area or
// the face's layout.
constexpr Rect k_area{ { 20, 20 }, { 260, 180 } };
constexpr Vec2 k_power{ 29, 30 };
constexpr Vec2 k_name{ 70, 30 };
constexpr Vec2 k_slot_a{ 33, 168 };
constexpr Vec2 k_slot_b{ 59, 168 };
constexpr Vec2 k_edit{ 223, 168 };
constexpr Rgba k_category = Rgba::rgb(90, 150, 230);
constexpr std::string_view k_plugin = "clap:org.orvella.test";

plugins::ParamDesc param(std::uint32_t id, std::string name) {
    plugins::ParamDesc p;
    p.id = id;
    p.name = std::move(name);
    // This default is what an untouched knob shows, so the tests below can look for "0.50".
    p.default_value = 0.5;
    return p;
}

// A track holding a reverb, an equalizer and a plug-in.
struct Face : test::DrawnFrames {
    test::Rig rig;
    // These ids must be declared before the document. Its initializer calls make, which writes
    // them, and an id declared later would be set back to 0 afterwards.
    std::uint64_t track = 0, reverb = 0, eq = 0, plugin = 0;
    Document doc;
    PaneState view;
    Rect area = k_area;
    bool problem = false;

    Face() : DrawnFrames({ 400, 300 }), doc(make(rig, *this)) {
        // The colour checks compare with the dark palette, so both the theme and the harness's own
        // visuals are set to it before anything is drawn.
        editors::set_theme(editors::dark_palette());
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        doc.poll();
    }
    // The function is static because it runs while the document member is still being built. It
    // may touch only the rig and the ids, which are ready by then.
    static Document make(test::Rig& rig, Face& f) {
        Project p = Project::create("Rack", 48000);
        f.track = p.add_track("Vocals");
        const ChainOwner owner = ChainOwner::track(f.track);
        f.reverb = *p.add_insert(owner, "reverb", {});
        f.eq = *p.add_insert(owner, "eq", {});
        f.plugin = *p.add_insert(owner, std::string(k_plugin), {});
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    ChainOwner owner() const { return ChainOwner::track(track); }
    // The insert must exist, since the result is dereferenced. A test that removes one asks the
    // project directly and checks for null.
    const Insert& insert(std::uint64_t id) const { return *doc.project().insert(owner(), id); }
    editors::testing::Harness::Body body(std::uint64_t id) {
        // The insert is looked up again for each frame because an edit may have removed or
        // replaced it. The area and the problem flag are also read at drawing time, so a test can
        // change them between two frames.
        return [this, id](editors::Ui& ui) {
            RackFaceItem item;
            item.insert = doc.project().insert(owner(), id); // none once removed: nothing drawn
            item.owner = owner();
            item.problem = problem;
            item.category = k_category;
            item.display_name = "Module";
            item.area = area;
            rack_face(ui, doc, view, item);
        };
    }
    // The modifiers stay held until a second call releases them. Control and command are set
    // together, so the shortcut is recognised whichever of the two the platform reads.
    void hold(bool shift, bool ctrl) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers.shift = shift;
        e.modifiers.ctrl = e.modifiers.command = ctrl;
        h.ui().push_event(e);
    }
    void click(std::uint64_t id, Vec2 at) {
        // The face is drawn before the click so that its items are known, and again after it so
        // that it can react. The pause keeps this click apart from the next one.
        draw(body(id));
        h.click(at);
        draw(body(id));
        pause(body(id));
    }
    std::string last_label() const {
        return doc.history.undo_stack.empty() ? std::string() : doc.history.undo_stack.back().label;
    }
};

TEST(RackFace, TheHeaderBypassesRemovesAndOpensByModifier) {
    struct Case {
        const char* what;
        Vec2 at;
        bool shift, ctrl;
        const char* label;
    };
    // Shift is tested before control: with both held the insert is bypassed and not removed.
    for (const Case c : { Case{ "power", k_power, false, false, "Bypass insert" },
                          Case{ "shift", k_name, true, false, "Bypass insert" },
                          Case{ "shift and ctrl", k_name, true, true, "Bypass insert" },
                          Case{ "ctrl", k_name, false, true, "Remove insert" } }) {
        SCOPED_TRACE(c.what);
        Face f;
        f.draw(f.body(f.reverb));
        f.hold(c.shift, c.ctrl);
        f.click(f.reverb, c.at);
        f.hold(false, false);
        // A single step shows that the click on the name did not also trigger another action of
        // the header.
        ASSERT_EQ(f.doc.history.undo_stack.size(), 1u);
        EXPECT_EQ(f.last_label(), c.label);
        const Insert* left = f.doc.project().insert(f.owner(), f.reverb);
        if (std::string_view(c.label) == "Remove insert")
            EXPECT_EQ(left, nullptr);
        else
            EXPECT_TRUE(left != nullptr && left->bypass);
    }
}

// A built-in effect is selected by a click on its name, while a plug-in asks for its window and
// leaves the selection as it was.
TEST(RackFace, APlainClickSelectsABuiltInAndAsksOnceForAPluginWindow) {
    Face f;
    f.click(f.reverb, k_name);
    ASSERT_EQ(f.view.selected_inserts.size(), 1u);
    EXPECT_EQ(f.view.selected_inserts[0].insert, f.reverb);
    EXPECT_TRUE(f.doc.history.undo_stack.empty());

    f.click(f.plugin, k_name);
    f.click(f.plugin, k_name);
    // The edit button makes the same request as the name. After three requests in a row the list
    // of pending windows still has one entry.
    f.click(f.plugin, k_edit);
    const InsertRef once{ ChainOwner::track(f.track), f.plugin };
    EXPECT_EQ(f.view.effect_panel.pending_plugin_windows, std::vector<InsertRef>{ once });
    EXPECT_EQ(f.view.selected_inserts.size(), 1u);
}

TEST(RackFace, DraggingTheNameOrBodyCarriesTheInsert) {
    // The second point lies in the body. The plug-in has no parameters in this test, so there is
    // no knob under the pointer that would take the drag for itself.
    for (const Vec2 from : { k_name, Vec2{ 140, 140 } }) {
        Face f;
        f.draw(f.body(f.plugin));
        f.h.drag(from, { from.x + 40, from.y + 30 }, 4);
        f.draw(f.body(f.plugin));
        EXPECT_EQ(f.view.rack_dragged_insert, f.plugin);
    }
}

// A value well carries no name in the recording, so it is found by its look: a filled rectangle
// with a visible outline 1 wide, corners of 3 and a width of at most 68. The first match gives the
// opacity, and no match gives nothing.
std::optional<std::uint8_t> well_alpha(const PaintRecording& rec) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill.a > 0 && s.stroke.width == 1.0f &&
            s.stroke.color.a > 0 && s.rounding == 3.0f && s.rect.width() <= 68.0f)
            return s.fill.a;
    return std::nullopt;
}

TEST(RackFace, ABypassedBodyFadesAndAProblemNameIsRed) {
    Face f;
    const PaintRecording playing = f.h.record(f.body(f.reverb));
    // The bypass is set without an undo step, so only the drawing differs between the two
    // recordings.
    f.doc.history.change_without_step([&](Project& p) { p.insert_mut(f.owner(), f.reverb)->bypass = true; });
    const PaintRecording bypassed = f.h.record(f.body(f.reverb));
    EXPECT_EQ(well_alpha(playing), 255);
    // An alpha of 115 out of 255 is an opacity of about 45%.
    EXPECT_EQ(well_alpha(bypassed), 115);
    const Shape* name = test::painted_text(bypassed, "Module");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fill, editors::dark_palette().text_weak) << "the header keeps full opacity";
    f.problem = true;
    // The insert is still bypassed here, so the problem colour also wins over the weak colour of a
    // bypassed name.
    EXPECT_EQ(test::painted_text(f.h.record(f.body(f.reverb)), "Module")->fill, Rgba::rgb(220, 70, 60));
}

TEST(RackFace, TheReverbFaceReadsItsFourKnobsAndAShortBodyIsCompact) {
    Face f;
    const PaintRecording rec = f.h.record(f.body(f.reverb));
    // The horizontal centre comes first in the pair, so sorting order is order on screen. The
    // names are looked up in the expected sequence, and the list is sorted only if they also stand
    // that way from left to right.
    std::vector<std::pair<float, std::string>> names;
    for (const char* n : { "Decay", "Pre-delay", "Mix", "Size" }) {
        const Shape* s = test::painted_text(rec, n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_FLOAT_EQ(s->font.size, 10.0f);
        names.emplace_back(s->rect.center().x, n);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    ASSERT_TRUE(well_alpha(rec).has_value());

    // Lowering the face from 160 to 100 takes all the height from the body, as header and footer
    // keep their 56 points.
    f.area = Rect{ { 20, 20 }, { 260, 120 } };  // a body of 44 points
    const PaintRecording compact = f.h.record(f.body(f.reverb));
    EXPECT_FLOAT_EQ(test::painted_text(compact, "Decay")->font.size, 9.0f);
    EXPECT_FALSE(well_alpha(compact).has_value()) << "no well around a compact value";
}

TEST(RackFace, AFlatEqualizerDrawsAStraightLineOnZeroDecibels) {
    Face f;
    const PaintRecording rec = f.h.record(f.body(f.eq));
    // This is the drawing box inside the body, 2 points in from the sides of the area. Its middle,
    // y = 98, is the line of 0 dB.
    const Rect box{ { 22, 52 }, { 258, 144 } };
    // The response is recognised by its 91 points, which tells it from other paths in the
    // recording.
    const auto curve = std::find_if(rec.begin(), rec.end(),
                                    [](const Shape& s) { return s.kind == Shape::Kind::Path && s.points.size() == 91; });
    ASSERT_NE(curve, rec.end());
    EXPECT_EQ(curve->stroke.color, k_category);
    for (const Vec2 p : curve->points)
        EXPECT_FLOAT_EQ(p.y, box.center().y);
    EXPECT_FLOAT_EQ(curve->points.front().x, box.min.x);
    EXPECT_FLOAT_EQ(curve->points.back().x, box.max.x);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Path && s.closed; }),
              0) << "no fill between a flat curve and its 0 dB line";
    EXPECT_EQ(test::painted_text(rec, "Decay"), nullptr);
}

TEST(RackFace, ABRestoresTheWholeSettingsOfTheSlotEntered) {
    Face f;
    // Decay starts at 3 without an undo step, so the checks of the stack below count just what the
    // slot buttons and the later edit add.
    f.doc.history.change_without_step([&](Project& p) { p.set_insert_param(f.owner(), f.reverb, "decay", 3.0f); });
    // This is a copy, so it still holds the settings of A after the insert has been edited.
    const auto settings_a = f.insert(f.reverb).params;
    f.click(f.reverb, k_slot_a);  // the active slot
    EXPECT_TRUE(f.doc.history.undo_stack.empty());
    // The empty check comes first because the lookup by key would add an entry for the reverb.
    EXPECT_TRUE(f.view.rack_ab_slots.empty() || f.view.rack_ab_slots[f.reverb].active == 0);

    f.click(f.reverb, k_slot_b);
    // Slot B has no settings yet, so entering it keeps the current ones and there is nothing to
    // undo.
    EXPECT_TRUE(f.doc.history.undo_stack.empty()) << "the first switch to an empty slot changes nothing";
    EXPECT_EQ(f.view.rack_ab_slots[f.reverb].active, 1u);

    f.doc.history.edit("Reverb Decay", std::nullopt, [&](Project& p) {
        p.set_insert_param(f.owner(), f.reverb, "decay", 9.0f);
        // This key is missing from A. Going back must replace the whole set of settings, because
        // merging A into the current ones would leave the key behind.
        p.set_insert_param(f.owner(), f.reverb, "only_in_b", 1.0f);
    });
    f.click(f.reverb, k_slot_a);
    EXPECT_EQ(f.insert(f.reverb).params, settings_a) << "a key first set in B does not linger";
    // The two steps are the edit above and the return to A.
    EXPECT_EQ(f.doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(f.last_label(), "Settings A");

    f.click(f.reverb, k_slot_b);
    // Leaving B stored what it held at that moment, so the decay of 9 comes back although it was
    // set after B was entered.
    EXPECT_FLOAT_EQ(f.insert(f.reverb).params.at("decay"), 9.0f);
    EXPECT_EQ(f.last_label(), "Settings B");

    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The label is made at the time of the click and stays in that language. English is set again
    // before the check so that later tests do not run in French.
    f.click(f.reverb, k_slot_a);
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_EQ(f.last_label(), "Réglages A") << "the slot filled into the translated label";
}

// A plug-in's range that bounds nothing (an LV2 port declared without one,
// a CLAP parameter from -inf to inf) gave the sliders and knobs an infinite
// or NaN span, over which a drag writes no number at all.
TEST(RackFace, APluginParameterWithoutAFiniteRangeStillGetsASpanToMoveOver) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double min, max, lo, hi;
    } cases[] = {
        { "a finite range", -2, 6, -2, 6 },   { "unbounded", -inf, inf, 0, 1 },
        { "nothing declared", nan, nan, 0, 1 }, { "a minimum alone", 3, nan, 3, 4 },
        { "a maximum alone", nan, 4, 0, 4 },   { "a maximum alone below 0", -inf, -2, 0, 1 },
        { "the minimum above the maximum", 4, 1, 4, 5 }, { "one point", 2, 2, 2, 3 },
    };
    // The low end is the minimum if it is finite, otherwise 0. The high end is the maximum if it
    // is finite and above the low end, otherwise the low end plus 1. A maximum of -2 alone would
    // give 0 to -2, so it becomes 0 to 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugins::ParamDesc desc;
        desc.min = c.min;
        desc.max = c.max;
        EXPECT_EQ(plugin_param_span(desc), std::make_pair(c.lo, c.hi));
    }
}

TEST(RackFace, APluginWithoutParametersShowsTheHintAndAnEmptyMenu) {
    Face f;
    const PaintRecording rec = f.h.record(f.body(f.plugin));
    EXPECT_NE(test::painted_text(rec, "Right-click to put parameters here"), nullptr);
    f.draw(f.body(f.plugin));
    f.h.click({ 140, 100 }, editors::PointerButton::Secondary);
    f.draw(f.body(f.plugin));
    EXPECT_TRUE(f.shows("This plugin exposes no parameters."));
    // Keeping an empty answer would fix the hint in place. As it is not kept, a plug-in that is
    // loaded later can still be asked for its parameters.
    EXPECT_TRUE(f.view.plugin_param_cache.empty()) << "an empty answer is never kept";
}

TEST(RackFace, APluginFaceShowsItsMixUntilAPickAndTheMenuIsAChecklist) {
    Face f;
    // Filling the cache stands in for a loaded plug-in, since the face takes its parameters from
    // here when they are present.
    f.view.plugin_param_cache[f.plugin] = { param(3, "Gain"), param(0, "Dry/Wet"), param(5, "Tone") };
    PaintRecording rec = f.h.record(f.body(f.plugin));
    EXPECT_NE(test::painted_text(rec, "Dry/Wet"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "Gain"), nullptr);
    EXPECT_NE(test::painted_text(rec, "0.50"), nullptr) << "two decimals without the plug-in's own text";

    f.draw(f.body(f.plugin));
    f.h.click({ 140, 140 }, editors::PointerButton::Secondary);
    f.draw(f.body(f.plugin));
    // The stack of open popups is part of ImGui's internal context, which is why the test includes
    // the internal header.
    ImGuiContext& g = *f.h.ui().context();
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ASSERT_NE(g.OpenPopupStack[0].Window, nullptr);
    EXPECT_FLOAT_EQ(g.OpenPopupStack[0].Window->Size.x, 320.0f);
    f.choose(f.body(f.plugin), "Tone");
    // Without a pick the face shows Dry/Wet, but that choice is not stored. Ticking Tone therefore
    // gives "5" alone and not "0" followed by "5".
    EXPECT_EQ(f.insert(f.plugin).macros, (std::vector<std::string>{ "5" }))
        << "the box reads the insert's own pick, not the mix shown without one";
    EXPECT_EQ(f.last_label(), "Rack controls");
}

TEST(RackFace, ANinthTickChangesNothing) {
    Face f;
    std::vector<plugins::ParamDesc> params;
    std::vector<std::string> eight;
    for (std::uint32_t i = 0; i < 9; ++i)
        params.push_back(param(i, "P" + std::to_string(i)));
    for (std::uint32_t i = 0; i < 8; ++i)
        eight.push_back(std::to_string(i));
    f.view.plugin_param_cache[f.plugin] = params;
    f.doc.history.change_without_step([&](Project& p) { p.insert_mut(f.owner(), f.plugin)->macros = eight; });
    // The parameters have ids 0 to 8 and the pick already holds eight of them, so this call asks
    // for one more than the limit allows.
    toggle_face_param(f.doc, f.owner(), f.plugin, eight, "8", true);
    EXPECT_EQ(f.insert(f.plugin).macros, eight);
    // A refused tick must not leave an undo step that would change nothing when undone.
    EXPECT_TRUE(f.doc.history.undo_stack.empty());
    // Eight knobs in two rows of four.
    const PaintRecording rec = f.h.record(f.body(f.plugin));
    EXPECT_EQ(test::painted_text(rec, "P8"), nullptr);
    // Four knobs fill a row, so P0 is in the first row and P4 starts the second, with its name
    // wholly below that of P0.
    EXPECT_LT(test::painted_text(rec, "P0")->rect.max.y, test::painted_text(rec, "P4")->rect.min.y);
}

TEST(RackFace, UntickingKeepsTheOthersOrderAndEachToggleIsAStep) {
    Face f;
    std::vector<plugins::ParamDesc> params;
    for (std::uint32_t i = 1; i <= 5; ++i)
        params.push_back(param(i, "P" + std::to_string(i)));
    // The pick runs against the order of the parameters, so a list rebuilt in parameter order
    // would be noticed.
    f.doc.history.change_without_step(
        [&](Project& p) { p.insert_mut(f.owner(), f.plugin)->macros = { "5", "3", "1" }; });
    bool opened = false;
    const editors::testing::Harness::Body menu = [&](editors::Ui& ui) {
        // The popup is opened in the first frame only. The exchange returns the old value and sets
        // the flag, and later frames just continue the open popup, which would otherwise be opened
        // again after it was closed.
        if (!std::exchange(opened, true))
            ImGui::OpenPopup("chooser");
        ImGui::SetNextWindowPos(ImVec2(40, 40));
        ImGui::SetNextWindowSize(ImVec2(320, 0)); // as the face opens it
        if (ImGui::BeginPopup("chooser")) {
            // The pick is read from the document in each frame, so the boxes show the result of
            // the tick before.
            rack_face_param_chooser(ui, params, f.insert(f.plugin).macros, f.doc, f.owner(), f.plugin);
            ImGui::EndPopup();
        }
    };
    f.draw(menu);
    f.choose(menu, "P3");
    EXPECT_EQ(f.insert(f.plugin).macros, (std::vector<std::string>{ "5", "1" }));
    // The pause separates the two toggles, which carry the same label and must still be two steps.
    f.pause(menu);
    f.choose(menu, "P2");
    // P2 stands before P5 in the list of parameters but goes last in the pick, as it was ticked
    // last.
    EXPECT_EQ(f.insert(f.plugin).macros, (std::vector<std::string>{ "5", "1", "2" })) << "a tick goes at the end";
    ASSERT_EQ(f.doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(f.doc.history.undo_stack[0].label, "Rack controls");
    EXPECT_EQ(f.doc.history.undo_stack[1].label, "Rack controls");
    // With no merge left open, a later edit cannot be joined to the last toggle.
    EXPECT_FALSE(f.doc.history.merge_open);
}

TEST(RackFace, OneKnobDragIsOneStepNamedAfterTheParameter) {
    Face f;
    f.view.plugin_param_cache[f.plugin] = { param(7, "Dry/Wet") };
    // A single parameter gets one cell over the full width, so its knob is centred at x = 140.
    const Vec2 knob{ 140, 90 };
    for (std::size_t drag = 1; drag <= 2; ++drag) {
        // Both drags write the same parameter under the same merge id, so it is the pause that
        // keeps the second from being merged into the first. Within a drag the six moves do merge
        // into one step.
        f.pause(f.body(f.plugin));
        f.h.drag(knob, { knob.x, knob.y - 30.0f }, 6);
        f.draw(f.body(f.plugin));
        ASSERT_EQ(f.doc.history.undo_stack.size(), drag);
        EXPECT_EQ(f.last_label(), "Dry/Wet");
        EXPECT_EQ(f.doc.history.undo_stack.back().merge_id, "insert:" + std::to_string(f.plugin) + ":7");
    }
    // The drags went upwards from the default of 0.5, and the value is stored under the
    // parameter's id as text.
    EXPECT_GT(f.insert(f.plugin).params.at("7"), 0.5f);
}

#ifdef ORVELLA_TEST_CLAP_FULL
// The test CLAP loaded in the engine: its Dry/Wet shows without a pick,
// read through the loaded plug-in, and a drag is one step under its name.
TEST(RackFace, TheTestPluginShowsItsDryWetAndCachesItsParameters) {
    test::Rig rig;
    const ChainOwner owner = ChainOwner::track(1);
    Document doc = test::test_clap_document(rig, 30);
    engine::Engine* engine = doc.engine->handle();
    ASSERT_NE(engine, nullptr);
    PaneState view;
    test::DrawnFrames frames({ 400, 300 });
    const auto body = [&](editors::Ui& ui) {
        RackFaceItem item;
        item.insert = doc.project().insert(owner, 30);
        item.owner = owner;
        item.category = k_category;
        item.display_name = "Test gain";
        item.area = k_area;
        rack_face(ui, doc, view, item);
    };
    // The insert is already in the document, but the engine has no instance to ask for parameters,
    // so the face falls back to the hint.
    EXPECT_NE(test::painted_text(frames.h.record(body), "Right-click to put parameters here"), nullptr)
        << "not loaded yet";
    EXPECT_TRUE(view.plugin_param_cache.empty());

    const auto processor = test::load_test_clap(doc, ORVELLA_TEST_CLAP_FULL);
    // The checks that follow read the plug-in through the engine and would tell nothing about the
    // face if loading had failed.
    ASSERT_NE(engine->plugin_instance(owner, 30), nullptr) << "the test plug-in is loaded";
    const PaintRecording rec = frames.h.record(body);
    EXPECT_NE(test::painted_text(rec, "Dry/Wet"), nullptr);
    EXPECT_NE(test::painted_text(rec, "1.00"), nullptr) << "its default, with two decimals";
    EXPECT_EQ(test::painted_text(rec, "Gain"), nullptr) << "no knob for a parameter not picked";
    ASSERT_EQ(view.plugin_param_cache[30].size(), 3u) << "the hidden Mode left out";

    const Vec2 knob{ 140, 90 };
    for (std::size_t drag = 1; drag <= 2; ++drag) {
        frames.pause(body);
        // This parameter starts at 1.00, so the drags go down, where the earlier test starts at
        // 0.50 and drags up.
        frames.h.drag(knob, { knob.x, knob.y + 30.0f }, 6);
        frames.draw(body);
        ASSERT_EQ(doc.history.undo_stack.size(), drag);
        EXPECT_EQ(doc.history.undo_stack.back().label, "Dry/Wet");
    }
    EXPECT_LT(doc.project().insert(owner, 30)->params.at("4"), 1.0f);
}
#endif

TEST(RackPainters, ARemoveButtonOutOfViewIsNeitherDrawnNorClickable) {
    editors::testing::Harness h({ 300, 200 });
    // This plate starts at y = 400, below the 200 points of the frame. The click goes to the same
    // spot within it as the later one on the visible plate: 154 to the right of its corner and 19
    // down.
    const Rect hidden{ { 20, 400 }, { 200, 500 } };
    bool clicked = false;
    // The button is called first and the old result second. The other way round, the button would
    // no longer be drawn once a click had been seen.
    const auto body = [&](editors::Ui& ui) { clicked = rack_remove_button(ui, hidden, 5) || clicked; };
    EXPECT_TRUE(h.record(body).empty());
    h.click({ 174, 419 });
    h.frames_until_idle(body);
    EXPECT_FALSE(clicked);

    const Rect shown{ { 20, 20 }, { 200, 120 } };
    const auto visible = [&](editors::Ui& ui) { clicked = rack_remove_button(ui, shown, 5) || clicked; };
    // A visible button paints two shapes, the strokes of the cross, and no background while the
    // pointer is elsewhere.
    EXPECT_EQ(h.record(visible).size(), 2u) << "the cross";
    h.click({ 174, 39 });
    h.frames_until_idle(visible);
    EXPECT_TRUE(clicked);
}

TEST(RackPainters, ThePlateStripeIsRoundedOnTopAndFaintWhenUnlit) {
    editors::testing::Harness h({ 300, 200 });
    const Rect plate{ { 20, 20 }, { 200, 150 } };
    for (const bool lit : { true, false }) {
        const PaintRecording rec = h.record([&](editors::Ui& ui) { paint_rack_plate(ui, plate, k_category, lit, false); });
        const auto stripe = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            // The stripe covers the top 3 points of the plate over its full width and is found by
            // exactly that rectangle.
            return s.kind == Shape::Kind::Rect && s.rect == Rect{ plate.min, { plate.max.x, plate.min.y + 3 } };
        });
        ASSERT_NE(stripe, rec.end());
        EXPECT_EQ(stripe->corners, editors::Corners::top);
        // An unlit plate keeps the category's colour at 30% of its opacity, so the category can
        // still be told.
        EXPECT_EQ(stripe->fill, lit ? k_category : editors::scale_opacity(k_category, 0.3f));
    }
}

} // namespace
} // namespace orvella::ui
