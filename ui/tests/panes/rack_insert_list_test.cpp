// The Rack's row of one chain on a real document: the gaps, the add area
// and the lanes it registers, the add menu and its parallel chain starters,
// what a branch lane does with clicks, typing, drags and the wheel, how the
// wires of a container show what is heard, and the drop of a dragged module.

#include "mixer/rack/add_effect_menu.hpp"
#include "mixer/rack/branch_lane.hpp"
#include "mixer/rack/rack_insert_list.hpp"
#include "mixer/strip_operations.hpp"
#include "orvella/ui/panes/pane_ui.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"
#include "support/rack_zones.hpp"
#include "support/test_clap.hpp"

#ifdef ORVELLA_TEST_CLAP_FULL
#include "clap/test_plugin.hpp"

#include <dlfcn.h>
#endif

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <functional>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// Wires that are heard and the input and output dots are compared with this exact colour, so a new
// wire colour in the row has to be copied here.
constexpr Rgba k_wire = Rgba::rgb(140, 150, 164);

Vec2 shifted(Vec2 at, float dx, float dy) { return { at.x + dx, at.y + dy }; }

using ChainSetup = std::function<void(Project&, ChainOwner)>;

// One track whose chain `setup` fills, drawn as the Rack's row.
struct Rack : test::DrawnFrames {
    // Members are built in the order they stand here, and `doc` is built from `rig.env()`, so
    // `rig` has to come before it.
    test::Rig rig;
    // Written by make() while `doc` is being built. It has to stand above `doc`: further down, its
    // own initializer would run afterwards and put the id back to 0.
    std::uint64_t track = 0;
    Document doc;
    // Kept from frame to frame. rack_chain() leaves the drop zones and the selection here, so a
    // test reads them only after a draw.
    PaneState view;
    // Read by body() on each draw, so a test can change it between two frames without taking a new
    // body.
    float right_edge = 1200.0f;

    // Builds the document first and sets the dark palette afterwards, both as the global theme and
    // as the visuals of this harness, because the tests compare painted colours with that palette.
    explicit Rack(const ChainSetup& setup, TrackKind kind = TrackKind::Audio)
        : DrawnFrames({ 1400, 320 }), doc(make(rig, *this, setup, kind)) {
        editors::set_theme(editors::dark_palette());
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        doc.poll();
    }
    // Static because it runs while the Rack is still being built; it touches `r` only to store the
    // track id. The kind is set before `setup` runs, and `setup` may rely on tracks[0] being this
    // track. All of this happens on the bare project before the document exists, so the undo
    // labels a test reads come from its own gestures alone.
    static Document make(test::Rig& rig, Rack& r, const ChainSetup& setup, TrackKind kind) {
        Project p = Project::create("Rack", 48000);
        r.track = p.add_track("Drums");
        track_make_mut(p.tracks[0]).kind = kind;
        setup(p, ChainOwner::track(r.track));
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    ChainOwner owner() const { return ChainOwner::track(track); }
    // Refers to the list inside the current project. An edit or an undo may put another list in
    // its place, so fetch it again after each one, and copy it if the old state is needed.
    const std::vector<Insert>& chain() const { return doc.project().inserts(owner()); }
    // The closure holds `this`, so it must not outlive the Rack.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) { rack_chain(view, ui, doc, owner(), right_edge); };
    }
    std::vector<RackDropZone> zones(std::uint64_t kind) const { return test::rack_zones(view, kind); }
    std::vector<std::string> labels() const { return test::undo_labels(doc); }
    // The frame before the click gives it a current layout to land in, and the frame after it lets
    // the row act, so callers can check the document straight away.
    void click(Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        draw(body());
        h.click(at, button);
        draw(body());
        pause(body());
    }
    // The modifiers stay down until the next such event, so each caller lets go with hold(false,
    // false). Ctrl sets the command flag too, so code that looks at either flag sees it.
    void hold(bool shift, bool ctrl) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers.shift = shift;
        e.modifiers.ctrl = e.modifiers.command = ctrl;
        h.ui().push_event(e);
    }
};

// Takes its id from the project, so it cannot clash with inserts added there. Inserts inside
// `branches` come as they are: the caller gives them their ids.
Insert container(Project& p, std::vector<Branch> branches) {
    Insert c{ .id = p.alloc_id(), .effect = "parallel" };
    c.branches = std::move(branches);
    return c;
}

Branch branch(std::string name, std::vector<Insert> inserts = {}) {
    return Branch{ .name = std::move(name), .inserts = std::move(inserts) };
}

// The lane of branch `index` and its fader, S and M boxes.
struct LaneBoxes {
    Rect lane, fader, solo, mute;
};

// The boxes are measured back from the right edge of the lane, since the row reports only the lane
// itself. With that edge at x = 300 the fader spans 228 to 300, S spans 207 to 225 and M spans 186
// to 204. A change of these sizes in the row must be repeated here, or the clicks miss.
LaneBoxes lane_boxes(const Rack& r, std::size_t index) {
    const auto lanes = r.zones(1);
    // An ASSERT would need a function that returns void, so this one records the failure and the
    // check below returns empty boxes instead of reading past the end.
    EXPECT_GT(lanes.size(), index);
    LaneBoxes b;
    if (lanes.size() <= index)
        return b;
    b.lane = lanes[index].rect;
    const float cy = b.lane.center().y;
    b.fader = { { b.lane.max.x - 72.0f, cy - 7.0f }, { b.lane.max.x, cy + 7.0f } };
    b.solo = { { b.fader.min.x - 21.0f, cy - 9.0f }, { b.fader.min.x - 3.0f, cy + 9.0f } };
    b.mute = { { b.solo.min.x - 21.0f, cy - 9.0f }, { b.solo.min.x - 3.0f, cy + 9.0f } };
    return b;
}

TEST(RackList, AChainThatLooksEmptyOffersOneGapAndTheAddAreaAtTheFirstPlace) {
    const ChainSetup empty = [](Project&, ChainOwner) {};
    // This chain holds two inserts, but the row lists neither the channel strip nor a monitoring
    // insert, so it has to look just like the empty one.
    const ChainSetup hidden = [](Project& p, ChainOwner owner) {
        track_make_mut(p.tracks[0]).inserts = { Insert{ .id = p.alloc_id(), .effect = "channel" },
                                                Insert{ .id = p.alloc_id(), .effect = "tuner", .monitor = true } };
        (void)owner;
    };
    for (const auto& [what, setup] : { std::pair{ "empty", empty }, std::pair{ "monitoring and channel strip", hidden } }) {
        SCOPED_TRACE(what);
        Rack r(setup);
        r.right_edge = 100.0f; // narrower than the add area's least width
        r.draw(r.body());
        ASSERT_EQ(r.view.rack_drop_zones.size(), 2u);
        const RackDropZone gap = r.view.rack_drop_zones[0], area = r.view.rack_drop_zones[1];
        // The place is an index into the stored chain, hidden inserts included, so it is computed
        // for the first place of the section rather than taken to be 0.
        const std::uint64_t first = insert_index_in_section(r.doc.project(), r.owner(), false, 0);
        EXPECT_EQ(gap.target, (InsertTarget{ 0, 0, 0, first }));
        EXPECT_EQ(area.target, gap.target);
        EXPECT_FLOAT_EQ(gap.rect.min.x - r.zones(0)[0].rect.min.x + 16.0f, 16.0f);
        EXPECT_FLOAT_EQ(gap.rect.width(), 34.0f);
        EXPECT_FLOAT_EQ(gap.rect.height(), 208.0f);
        EXPECT_FLOAT_EQ(area.rect.min.x, gap.rect.max.x);
        // The right edge at 100 leaves less room than this, so the area keeps its least width and
        // runs past the edge.
        EXPECT_FLOAT_EQ(area.rect.width(), 132.0f);
        EXPECT_FALSE(r.shows("Edit")) << "no module is listed";

        r.right_edge = 1000.0f;
        r.draw(r.body());
        // With room to spare the area stretches and stops 16 before the right edge, here at 984.
        EXPECT_FLOAT_EQ(r.view.rack_drop_zones[1].rect.max.x, 1000.0f - 16.0f);
    }
}

// Uses two modules, so there is a gap before, between and after them, and checks the mark once
// with the pointer merely resting on a gap and once during a drag.
TEST(RackList, GapsStandBetweenModulesAndOnlyTheOneUnderADragShowsItsMark) {
    std::uint64_t eq = 0, comp = 0;
    Rack r([&](Project& p, ChainOwner owner) {
        eq = *p.add_insert(owner, "eq", {});
        comp = *p.add_insert(owner, "compressor", {});
    });
    r.draw(r.body());
    const auto gaps = r.zones(0);
    ASSERT_EQ(gaps.size(), 4u) << "three gaps and the add area";
    // The distance from the end of one gap to the start of the next is the width of the module
    // between them.
    EXPECT_FLOAT_EQ(gaps[1].rect.min.x - gaps[0].rect.max.x, 268.0f);
    EXPECT_EQ(gaps[1].target.position, 1u);
    EXPECT_EQ(gaps[2].target.position, 2u);
    // The add area comes last among the zones and shares the place of the last gap: both insert
    // behind the second module.
    EXPECT_EQ(gaps[3].target.position, 2u);

    const auto marks = [&](const PaintRecording& rec) {
        std::vector<float> xs;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Line && s.stroke.width == 3.0f && s.stroke.color == editors::dark_palette().accent)
                xs.push_back(s.points.front().x);
        return xs;
    };
    r.h.move_to(gaps[1].rect.center());
    r.draw(r.body());
    EXPECT_TRUE(marks(r.h.record(r.body())).empty()) << "no drag, no mark";
    // The drag is faked by naming the dragged insert in the view, which spares the test a real
    // gesture on a module's handle.
    r.view.rack_dragged_insert = eq;
    // The press lands 60 below the centre, so the whole height of the gap has to count and not
    // just its middle.
    r.h.press(shifted(gaps[2].rect.center(), 0.0f, 60.0f));
    r.draw(r.body());
    // Set again so that the recorded frame starts with a drag, whatever the frame before did with
    // the field.
    r.view.rack_dragged_insert = eq;
    EXPECT_EQ(marks(r.h.record(r.body())), std::vector<float>{ gaps[2].rect.center().x });
}

// The branch target names container 77, which this empty chain does not have. The menu only passes
// the target on, so the test needs no real branch.
TEST(AddMenu, ABranchOffersTheBrowserAloneAndTheMainChainAlsoTheStarters) {
    for (const bool starters : { false, true }) {
        SCOPED_TRACE(starters);
        Rack r([](Project&, ChainOwner) {});
        const InsertTarget target = starters ? InsertTarget{ 0, 0, 0, 0 } : InsertTarget{ 1, 77, 1, 3 };
        const auto body = [&](editors::Ui& ui) {
            // The body runs on each frame, so the popup is opened only while it is closed.
            if (!ImGui::IsPopupOpen("add"))
                ImGui::OpenPopup("add");
            if (ImGui::BeginPopup("add")) {
                add_effect_menu(r.view, ui, r.doc, r.owner(), target, starters, EffectListFiles{});
                ImGui::EndPopup();
            }
        };
        r.draw(body);
        // The three bytes at the end are the UTF-8 form of the ellipsis character.
        EXPECT_TRUE(r.shows("Effect or plugin\xE2\x80\xA6"));
        for (const char* entry : { "Parallel chain", "Parallel compression", "Parallel saturation",
                                   "Reverb blended with the dry sound", "Empty parallel chain" })
            EXPECT_EQ(r.shows(entry), starters) << entry;
        r.choose(body, "Effect or plugin\xE2\x80\xA6");
        const auto& panel = r.view.effect_panel;
        ASSERT_TRUE(panel.drop_place.has_value());
        // InsertPlace is the target with the owner set in before the position, so the four values
        // of the target must arrive unchanged.
        EXPECT_EQ(*panel.drop_place, (InsertPlace{ target.kind, target.parallel, target.branch, r.owner(), target.position }));
        EXPECT_EQ(panel.picker->try_borrow()->target, (PickerTarget{ r.owner(), false }));
        // Opening the browser only remembers where the effect will go; the project and its history
        // stay untouched.
        EXPECT_TRUE(r.doc.history.undo_stack.empty());
    }
}

TEST(AddMenu, EachStarterBuildsItsContainerInOneUndoStep) {
    struct Case {
        // Index into k_parallel_starters, so reordering that table means reordering the cases
        // below.
        std::size_t starter;
        const char* name;
        float db;
        const char* effect;
        std::map<std::string, float> params;
    };
    const Case cases[] = {
        { 0, "Crushed", -6.0f, "compressor",
          { { "threshold", -35.0f }, { "ratio", 10.0f }, { "attack", 1.0f }, { "release", 100.0f }, { "makeup", 8.0f } } },
        { 1, "Driven", -10.0f, "drive", { { "drive", 30.0f } } },
        { 2, "Wet", -12.0f, "reverb", { { "mix", 100.0f } } },
        { 3, "B", 0.0f, "", {} },
    };
    for (const Case& c : cases) {
        const ParallelStarter& starter = k_parallel_starters[c.starter];
        SCOPED_TRACE(starter.entry);
        std::uint64_t eq = 0, delay = 0;
        Rack r([&](Project& p, ChainOwner owner) {
            eq = *p.add_insert(owner, "eq", {});
            delay = *p.add_insert(owner, "delay", {});
        });
        // A copy, because the list behind chain() changes with the edit and the undo below is
        // compared with the old content.
        const std::vector<Insert> before = r.chain();
        // Place 1 lies between the two effects, so the checks on chain[0] and chain[2] show that
        // the neighbours keep their order.
        const auto made = add_parallel_starter(r.doc, r.owner(), 1, starter);
        ASSERT_TRUE(made.has_value());
        const std::vector<Insert>& chain = r.chain();
        ASSERT_EQ(chain.size(), 3u);
        EXPECT_EQ(chain[0].id, eq);
        EXPECT_EQ(chain[2].id, delay);
        const Insert& par = chain[1];
        EXPECT_EQ(par.id, *made);
        EXPECT_EQ(par.effect, "parallel");
        ASSERT_EQ(par.branches.size(), 2u);
        EXPECT_EQ(par.branches[0].name, "Dry");
        EXPECT_TRUE(par.branches[0].inserts.empty()) << "the dry branch stays empty";
        EXPECT_EQ(par.branches[0].gain_db, 0.0f);
        EXPECT_EQ(par.branches[1].name, c.name);
        EXPECT_EQ(par.branches[1].gain_db, c.db);
        if (*c.effect == '\0') {
            EXPECT_TRUE(par.branches[1].inserts.empty());
        } else {
            ASSERT_EQ(par.branches[1].inserts.size(), 1u);
            EXPECT_EQ(par.branches[1].inserts[0].effect, c.effect);
            // Compares the whole map, so a parameter too many fails just like a wrong value.
            EXPECT_EQ(par.branches[1].inserts[0].params, c.params);
        }
        EXPECT_EQ(r.labels(), std::vector<std::string>{ std::string(starter.entry) });
        r.doc.history.undo();
        EXPECT_EQ(r.chain(), before) << "one undo restores the chain";
    }
}

TEST(AddMenu, AStarterChosenInAGapLandsThereAndAVcaTakesNone) {
    std::uint64_t eq = 0;
    Rack r([&](Project& p, ChainOwner owner) {
        eq = *p.add_insert(owner, "eq", {});
        p.add_insert(owner, "delay", {});
    });
    r.draw(r.body());
    // Zone 1 is the gap between the two modules. The click opens the add menu there, and the entry
    // chosen next has to use that gap's place and not the end of the chain.
    r.click(r.zones(0)[1].rect.center());
    r.choose(r.body(), "Parallel compression");
    ASSERT_EQ(r.chain().size(), 3u);
    EXPECT_EQ(r.chain()[0].id, eq);
    EXPECT_EQ(r.chain()[1].effect, "parallel");
    EXPECT_EQ(r.labels(), std::vector<std::string>{ "Parallel compression" });

    // The kind is set before the document is made. A refused starter returns no id, and it must
    // leave neither an insert nor an undo step behind.
    Rack vca([](Project&, ChainOwner) {}, TrackKind::Vca);
    for (const ParallelStarter& starter : k_parallel_starters)
        EXPECT_FALSE(add_parallel_starter(vca.doc, vca.owner(), 0, starter).has_value()) << starter.entry;
    EXPECT_TRUE(vca.chain().empty());
    EXPECT_TRUE(vca.doc.history.undo_stack.empty());
}

// The scale is not linear in decibels: from -9 to 0 dB the position moves from 0.58 to 0.78, while
// the lowest 0.2 of the travel covers -60 to -36 dB. Both directions clamp, so -100 dB sits at 0
// and a position of 2 reads +12 dB.
TEST(BranchLane, TheLevelScaleReadoutAndSlotWidths) {
    EXPECT_FLOAT_EQ(branch_level_position(0.0f), 0.78f);
    EXPECT_FLOAT_EQ(branch_level_position(-100.0f), 0.0f);
    EXPECT_FLOAT_EQ(branch_level_position(40.0f), 1.0f);
    EXPECT_FLOAT_EQ(branch_level_position(-9.0f), 0.58f);
    EXPECT_FLOAT_EQ(branch_level_db(0.2f), -36.0f);
    EXPECT_FLOAT_EQ(branch_level_db(2.0f), 12.0f);
    // A level that would round to -60.0 already shows as minus infinity, written as a hyphen and
    // the UTF-8 infinity sign; -59.9 is the lowest number shown.
    EXPECT_EQ(branch_level_text(-59.95f), "-\xE2\x88\x9E");
    EXPECT_EQ(branch_level_text(-60.0f), "-\xE2\x88\x9E");
    EXPECT_EQ(branch_level_text(-59.9f), "-59.9");
    EXPECT_EQ(branch_level_text(-6.0f), "-6.0");
    // A text 50 wide gets a slot of 84, which is 34 more. A short text is held at 56 and a long
    // one at 120.
    EXPECT_FLOAT_EQ(branch_slot_width(10.0f), 56.0f);
    EXPECT_FLOAT_EQ(branch_slot_width(50.0f), 84.0f);
    EXPECT_FLOAT_EQ(branch_slot_width(200.0f), 120.0f);
}

TEST(BranchLane, AnEmptyBranchShowsNameDrySignalPlusAndLevel) {
    Rack r([](Project& p, ChainOwner) {
        track_make_mut(p.tracks[0]).inserts = { container(p, { branch("Left") }) };
    });
    r.draw(r.body());
    // The 0.0 is the readout of a branch's default gain.
    for (const char* text : { "Left", "dry signal", "+", "0.0", "S", "M", "Parallel chain", "+ Branch" })
        EXPECT_TRUE(r.shows(text)) << text;
}

TEST(BranchLane, TheNameMenuRemovesABranchOnlyWhenAnotherStays) {
    for (const std::size_t count : { std::size_t{ 1 }, std::size_t{ 2 } }) {
        SCOPED_TRACE(count);
        Rack r([&](Project& p, ChainOwner) {
            std::vector<Branch> branches{ branch("Left") };
            if (count == 2)
                branches.push_back(branch("Right"));
            track_make_mut(p.tracks[0]).inserts = { container(p, branches) };
        });
        r.draw(r.body());
        r.click(test::text_point(r.last, "Left"), editors::PointerButton::Secondary);
        // A container must keep at least one branch, so with a single one the menu leaves the
        // entry out.
        EXPECT_EQ(r.shows("Remove the branch"), count == 2);
        if (count == 2) {
            r.choose(r.body(), "Remove the branch");
            ASSERT_EQ(r.chain()[0].branches.size(), 1u);
            EXPECT_EQ(r.chain()[0].branches[0].name, "Right");
            EXPECT_EQ(r.labels(), std::vector<std::string>{ "Remove branch" });
        }
    }
}

TEST(BranchLane, TypingANameIsOneStepAndASecondVisitAnother) {
    Rack r([](Project& p, ChainOwner) { track_make_mut(p.tracks[0]).inserts = { container(p, { branch("A") }) }; });
    // Opens the name menu with a secondary click, types into its field and ends with Enter. The
    // letters are added behind the present name, so "ux" turns A into Aux.
    const auto type = [&](std::string_view letters) {
        r.draw(r.body());
        const Vec2 name = test::text_point(r.last, "A");
        r.click(name, editors::PointerButton::Secondary);
        // The field is the first item of the menu, which opens at the pointer.
        r.click(shifted(name, 40.0f, 18.0f));
        for (const char c : letters) {
            // Each letter gets its own frame, so the name changes over several frames and still
            // has to end up as one undo step.
            r.h.ui().push_event(test::typed(std::string(1, c)));
            r.draw(r.body());
        }
        // Enter ends the field; the menu stays open.
        r.h.ui().push_event(test::key_event(editors::Key::Enter, true));
        r.draw(r.body());
        // The key is let go as well, so that the next visit's Enter counts as a new press.
        r.h.ui().push_event(test::key_event(editors::Key::Enter, false));
        r.draw(r.body());
    };
    type("ux");
    ASSERT_EQ(r.chain()[0].branches[0].name, "Aux");
    EXPECT_EQ(r.labels(), std::vector<std::string>{ "Rename branch" });
    // This point is right of the row's edge at 1200 but still inside the 1400 by 320 surface, so
    // the click hits nothing in the row.
    r.click({ 1300.0f, 300.0f }); // closes the menu
    type("1");
    EXPECT_EQ(r.chain()[0].branches[0].name, "Aux1");
    EXPECT_EQ(r.labels(), (std::vector<std::string>{ "Rename branch", "Rename branch" }));
    // The two visits come undone one by one: first the 1 goes, then "ux" as a whole.
    r.doc.history.undo();
    EXPECT_EQ(r.chain()[0].branches[0].name, "Aux");
    r.doc.history.undo();
    EXPECT_EQ(r.chain()[0].branches[0].name, "A");
}

TEST(BranchLane, TheFaderFollowsDragsWheelStepsAndADoubleClick) {
    struct Case {
        const char* what;
        float start;
        std::function<void(Rack&, Rect)> gesture;
        float expected;
        std::size_t steps;
    };
    // The fader is 72 wide, so this drag covers its whole travel and takes -60 dB to +12. Shift
    // slows it to a fifth: 72 points then count as 14.4, which is position 0.2 or -36 dB.
    const auto drag = [](bool shift) {
        return [shift](Rack& r, Rect fader) {
            r.hold(shift, false);
            const Vec2 from{ fader.min.x + 4.0f, fader.center().y };
            r.h.drag(from, shifted(from, 72.0f, 0.0f), 6);
            r.draw(r.body());
            // Shift is let go only after the last frame of the drag, so the whole gesture runs at
            // the fine rate.
            r.hold(false, false);
        };
    };
    // One line is worth 0.5 dB, or 0.1 dB with Shift. Two lines up from -6 give -5, and two from
    // 11.8 would give 12.8, which stops at +12.
    const auto wheel = [](bool shift, float lines, int times) {
        return [=](Rack& r, Rect fader) {
            r.hold(shift, false);
            r.h.move_to(fader.center());
            // This frame lets the row see the pointer over the fader before the first wheel event
            // arrives.
            r.draw(r.body());
            for (int i = 0; i < times; ++i) {
                r.h.wheel({ 0.0f, lines }, editors::WheelUnit::Line);
                r.draw(r.body());
            }
            r.hold(false, false);
        };
    };
    const Case cases[] = {
        { "a drag of 72 points", -60.0f, drag(false), 12.0f, 1 },
        { "the same with Shift", -60.0f, drag(true), -36.0f, 1 },
        { "two wheel steps up", -6.0f, wheel(false, 1.0f, 2), -5.0f, 1 },
        { "a fine wheel step down", -6.0f, wheel(true, -1.0f, 1), -6.1f, 1 },
        { "never above +12", 11.8f, wheel(false, 1.0f, 2), 12.0f, 1 },
        { "a double click", -20.0f,
          [](Rack& r, Rect fader) {
              r.h.double_click(fader.center());
              r.draw(r.body());
          },
          0.0f, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rack r([&](Project& p, ChainOwner) {
            Branch b = branch("A");
            b.gain_db = c.start;
            // The second branch is there to show that a gesture changes only the lane it is made
            // on.
            track_make_mut(p.tracks[0]).inserts = { container(p, { b, branch("B") }) };
        });
        r.draw(r.body());
        c.gesture(r, lane_boxes(r, 0).fader);
        EXPECT_NEAR(r.chain()[0].branches[0].gain_db, c.expected, 1e-4f);
        EXPECT_EQ(r.chain()[0].branches[1].gain_db, 0.0f);
        // One entry for each expected step. Several wheel lines, the moves of a drag and the two
        // clicks of a double click each have to merge into one.
        EXPECT_EQ(r.labels(), std::vector<std::string>(c.steps, "Branch level"));
    }

    // Two drags of one fader are two steps: the first one's end closes it.
    Rack r([](Project& p, ChainOwner) { track_make_mut(p.tracks[0]).inserts = { container(p, { branch("A") }) }; });
    r.draw(r.body());
    for (int i = 0; i < 2; ++i) {
        const Rect fader = lane_boxes(r, 0).fader;
        // A move of 12 points is a sixth of the fader's 72, so from 0 dB at 0.78 the first drag
        // ends near 0.95. That leaves the second one room to change the level and earn its own
        // step.
        r.h.drag({ fader.min.x + 8.0f, fader.center().y }, { fader.min.x + 20.0f, fader.center().y }, 3);
        r.draw(r.body());
        r.pause(r.body());
    }
    EXPECT_EQ(r.labels(), (std::vector<std::string>{ "Branch level", "Branch level" }));
}

TEST(BranchLane, SlotClicksBypassRemoveOrOpenAndSoloTouchesOneBranch) {
    struct Case {
        const char* what;
        bool shift, ctrl;
        const char* label;
    };
    // A null label marks the plain click, which changes no project data and therefore leaves no
    // undo step.
    for (const Case c : { Case{ "shift", true, false, "Bypass insert" }, Case{ "ctrl", false, true, "Remove insert" },
                          Case{ "plain", false, false, nullptr } }) {
        SCOPED_TRACE(c.what);
        std::uint64_t comp = 0;
        Rack r([&](Project& p, ChainOwner) {
            comp = p.alloc_id();
            track_make_mut(p.tracks[0]).inserts = { container(
                p, { branch("A"), branch("B", { Insert{ .id = comp, .effect = "gate" } }) }) };
        });
        r.draw(r.body());
        const Vec2 slot = test::text_point(r.last, "Gate");
        // The modifier has to be down before the click and stay down through the frames that
        // click() draws.
        r.hold(c.shift, c.ctrl);
        r.click(slot);
        r.hold(false, false);
        // Fetched after the click, since the edit may replace the list.
        const auto& inner = r.chain()[0].branches[1].inserts;
        if (c.label == nullptr) {
            EXPECT_TRUE(r.labels().empty());
            ASSERT_EQ(r.view.selected_inserts.size(), 1u);
            // A plain click selects the insert inside the branch and not the container around it.
            EXPECT_EQ(r.view.selected_inserts[0].insert, comp);
            ASSERT_EQ(inner.size(), 1u);
            continue;
        }
        EXPECT_EQ(r.labels(), std::vector<std::string>{ c.label });
        EXPECT_TRUE(r.view.selected_inserts.empty()) << "no editor opens";
        if (c.ctrl) {
            EXPECT_TRUE(inner.empty());
        } else {
            EXPECT_TRUE(inner.size() == 1 && inner[0].bypass);
        }
    }

    Rack r([](Project& p, ChainOwner) {
        // This branch starts out muted, so the solo click on B can be seen to leave the mute of
        // another branch alone.
        Branch muted = branch("C");
        muted.mute = true;
        track_make_mut(p.tracks[0]).inserts = { container(p, { branch("A"), branch("B"), muted }) };
    });
    r.draw(r.body());
    r.click(lane_boxes(r, 1).solo.center());
    const auto& branches = r.chain()[0].branches;
    EXPECT_EQ((std::vector<bool>{ branches[0].solo, branches[1].solo, branches[2].solo }),
              (std::vector<bool>{ false, true, false }));
    EXPECT_TRUE(branches[2].mute);
    r.click(lane_boxes(r, 0).mute.center());
    EXPECT_TRUE(r.chain()[0].branches[0].mute);
    EXPECT_EQ(r.labels(), (std::vector<std::string>{ "Solo branch", "Mute branch" }));
}

// The strokes of the wires of a container, by colour and width.
std::vector<std::pair<Rgba, float>> wire_strokes(const PaintRecording& rec) {
    // Wires are known by their shape: open paths of 17 points, 2 or 1 wide. If the row draws its
    // curves with another number of points, nothing matches here. The strokes keep the order in
    // which they were painted.
    std::vector<std::pair<Rgba, float>> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && !s.closed && (s.stroke.width == 2.0f || s.stroke.width == 1.0f) &&
            s.points.size() == 17)
            out.emplace_back(s.stroke.color, s.stroke.width);
    return out;
}

TEST(RackList, WiresShowWhatIsHeardAndBranchesSitOnTheirPitch) {
    const Rgba dim = editors::scale_opacity(editors::dark_palette().text_weak, 0.4f);
    struct Case {
        const char* what;
        bool bypass;
        // Index of the soloed branch; 9 lies beyond the three branches and means that none is
        // soloed.
        std::size_t soloed;
        std::vector<bool> audible;
    };
    for (const Case& c : { Case{ "all heard", false, 9, { true, true, true } },
                           Case{ "the middle one soloed", false, 1, { false, true, false } },
                           Case{ "bypassed", true, 9, { false, false, false } } }) {
        SCOPED_TRACE(c.what);
        Rack r([&](Project& p, ChainOwner) {
            std::vector<Branch> branches{ branch("A"), branch("B"), branch("C") };
            if (c.soloed < branches.size())
                branches[c.soloed].solo = true;
            Insert par = container(p, branches);
            par.bypass = c.bypass;
            track_make_mut(p.tracks[0]).inserts = { par };
        });
        r.draw(r.body());
        const auto strokes = wire_strokes(r.h.record(r.body()));
        ASSERT_EQ(strokes.size(), 6u) << "two curves a branch";
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            // The two curves of a branch are painted one after the other and the branches in
            // order, so strokes 2 and 3 belong to branch 1.
            const bool heard = c.audible[i / 2];
            EXPECT_EQ(strokes[i].first, heard ? k_wire : dim) << i;
            EXPECT_EQ(strokes[i].second, heard ? 2.0f : 1.0f) << i;
        }
    }

    // No branch, one and eight: the ends of the layout. Even with no branch the two dots are
    // drawn, but no wire.
    for (const std::size_t count : { std::size_t{ 0 }, std::size_t{ 1 }, std::size_t{ 8 } }) {
        SCOPED_TRACE(count);
        Rack r([&](Project& p, ChainOwner) {
            std::vector<Branch> branches;
            for (std::size_t i = 0; i < count; ++i)
                branches.push_back(branch(std::string(1, static_cast<char>('A' + i))));
            track_make_mut(p.tracks[0]).inserts = { container(p, branches) };
        });
        r.draw(r.body());
        const PaintRecording rec = r.h.record(r.body());
        std::size_t dots = 0;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle && s.rounding == 4.0f && s.fill == k_wire)
                ++dots;
        EXPECT_EQ(dots, 2u) << "the input and output points";
        const auto lanes = r.zones(1);
        ASSERT_EQ(lanes.size(), count);
        EXPECT_EQ(wire_strokes(rec).size(), 2 * count);
        // The branch area is 110 high, below a header of 18 and 4 of space.
        const float middle = r.zones(0)[0].rect.min.y + 9.0f + 22.0f + 55.0f;
        if (count == 1) {
            EXPECT_FLOAT_EQ(lanes[0].rect.center().y, middle);
        }
        // With fewer than two lanes this loop does not run. Eight lanes need 176, more than the
        // 110 of the branch area, and the pitch must still stay 22 rather than shrink.
        for (std::size_t k = 1; k < lanes.size(); ++k)
            EXPECT_FLOAT_EQ(lanes[k].rect.center().y - lanes[k - 1].rect.center().y, 22.0f);
    }
}

TEST(RackDrop, AModuleLetGoOnAGapOrALaneMovesInOneStep) {
    struct Case {
        const char* what;
        bool onto_lane;
    };
    for (const Case c : { Case{ "a gap", false }, Case{ "a lane", true } }) {
        SCOPED_TRACE(c.what);
        std::uint64_t eq = 0, par = 0;
        Rack r([&](Project& p, ChainOwner owner) {
            eq = *p.add_insert(owner, "eq", {});
            Insert container_insert = container(p, { branch("A"), branch("B") });
            // The id is noted before the insert is copied into the chain, so the checks can find
            // the container after the move.
            par = container_insert.id;
            track_make_mut(p.tracks[0]).inserts.push_back(container_insert);
        });
        r.draw(r.body());
        const auto gaps = r.zones(0);
        // The bay under the equalizer's plate holds nothing but the handle.
        const Vec2 from{ gaps[0].rect.max.x + 30.0f, gaps[0].rect.max.y - 4.0f };
        // Gap 2 is the one behind the container and lane 1 belongs to branch B.
        const Vec2 to = c.onto_lane ? lane_boxes(r, 1).lane.center() : gaps[2].rect.center();
        r.h.drag(from, to, 8);
        r.draw(r.body());
        EXPECT_FALSE(r.view.rack_dragged_insert) << "the release ends the drag";
        EXPECT_EQ(r.labels(), std::vector<std::string>{ "Move insert" });
        const std::vector<Insert>& chain = r.chain();
        if (c.onto_lane) {
            // The module has left the main chain, so a move must not leave a copy behind.
            ASSERT_EQ(chain.size(), 1u);
            ASSERT_EQ(chain[0].branches[1].inserts.size(), 1u);
            EXPECT_EQ(chain[0].branches[1].inserts[0].id, eq);
        } else {
            ASSERT_EQ(chain.size(), 2u);
            // The gap's place 2 was counted with the equalizer still in front. Once it is taken
            // out the container slides to 0 and the equalizer lands at 1.
            EXPECT_EQ(chain[0].id, par);
            EXPECT_EQ(chain[1].id, eq);
        }
    }
}

#ifdef ORVELLA_TEST_CLAP_FULL
// The test CLAP on a real engine at 48 kHz, reporting the latency it is
// told: the module's chip reads what the engine says.
TEST(RackList, AModuleShowsTheLatencyTheEngineReports) {
    // Mapped for the whole program, so the record outlives the engine's handle.
    void* library = dlopen(ORVELLA_TEST_CLAP_FULL, RTLD_NOW | RTLD_LOCAL);
    // Stops here on failure, since dlsym() below needs a valid handle; dlerror() adds the loader's
    // reason to the message.
    ASSERT_NE(library, nullptr) << dlerror();
    auto record = reinterpret_cast<plugins::testing::RecordFunction>(dlsym(library, "orvella_test_clap_record"));
    ASSERT_NE(record, nullptr);
    struct Case {
        // At 48 frames to the millisecond, 221 frames are 4.604 ms and show as 4.6, and 576 are
        // exactly 12. With 0 frames no chip is expected at all.
        std::uint32_t frames;
        const char* chip;
    };
    for (const Case c : { Case{ 221, "4.6 ms" }, Case{ 576, "12 ms" }, Case{ 0, nullptr } }) {
        SCOPED_TRACE(c.frames);
        // Set before the plugin is loaded, so the engine finds this value when it asks for the
        // latency.
        record()->latency = c.frames;
        test::Rig rig;
        Document doc = test::test_clap_document(rig, 30);
        // Held until the end of the round, so that what load_test_clap() returned is still alive
        // while the engine is asked and the row is drawn.
        const auto processor = test::load_test_clap(doc, ORVELLA_TEST_CLAP_FULL);
        // Without this check the round that expects no chip could pass with no plugin loaded.
        ASSERT_NE(doc.engine->handle()->plugin_instance(ChainOwner::track(1), 30), nullptr);
        EXPECT_EQ(doc.engine->handle()->insert_latency(ChainOwner::track(1), 30), c.frames);
        PaneState view;
        test::DrawnFrames frames({ 800, 260 });
        const PaintRecording rec =
            frames.h.record([&](editors::Ui& ui) { rack_chain(view, ui, doc, ChainOwner::track(1), 800.0f); });
        // Each text is looked for in each round: the expected one must be there and the others
        // must not. The two zero forms never match a case, so a latency of 0 may not be painted as
        // a number.
        for (const char* text : { "4.6 ms", "12 ms", "0.0 ms", "0 ms" })
            EXPECT_EQ(test::painted_text(rec, text) != nullptr, c.chip != nullptr && std::string_view(c.chip) == text)
                << text;
    }
    // The record belongs to the library, which stays mapped, so later tests in this program would
    // otherwise find the 0 of the last round.
    record()->latency = 64;
}
#endif

} // namespace
} // namespace orvella::ui
