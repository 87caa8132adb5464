// A strip's INSERTS section on a document with a real engine: which inserts
// it lists and how each row reads, what a click with each modifier edits,
// dragging inserts within a chain and onto other strips, and opening the
// effect browser from an empty slot or for an instrument.

#include "mixer/strip_inserts.hpp"

#include "effect_windows/effect_names.hpp"
#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include "orvella/engine/engine.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::Vec2;
using editors::testing::Harness;

// Distance between the left edges of two columns. The child windows are 120 wide, so a gap of 10
// that belongs to no strip lies between them.
constexpr float k_strip_step = 130.0f;
constexpr float k_inserts_height = 102.92f;

// Kick: channel strip, EQ, compressor (with a lane), a plug-in and a
// parallel container, and one monitoring effect; Bass with nothing; a VCA;
// the master with EQ and compressor and one monitoring effect. Strips side
// by side, one per column: Kick, Bass, VCA, Master, Monitor.
struct Inserts : test::DrawnFrames {
    test::Rig rig;
    // The ids must be declared before the document, since make() fills them in while the document
    // is being built and a later initialiser would reset them to zero.
    std::uint64_t kick = 0, bass = 0, vca = 0;
    std::uint64_t channel = 0, eq = 0, comp = 0, verb = 0, parallel = 0, kick_monitor = 0;
    std::uint64_t master_eq = 0, master_comp = 0, master_monitor = 0;
    Document doc;
    PaneState view = mixer_windows(nullptr);

    Inserts() : DrawnFrames({ 5 * k_strip_step, 320 }), doc(make(rig, *this)) {}

    static Document make(test::Rig& rig, Inserts& s) {
        Project p = Project::create("Inserts", 48000);
        s.kick = p.add_track("Kick");
        s.bass = p.add_track("Bass");
        s.vca = p.add_track("Drums VCA");
        p.track_mut(s.vca)->kind = TrackKind::Vca;
        const ChainOwner kick = ChainOwner::track(s.kick);
        // add_insert returns an optional, and each result is dereferenced unchecked: the fixture
        // counts on every one of these effects being accepted. The ids are stored because the
        // project is moved away at the end.
        s.channel = *p.add_insert(kick, "channel", {});
        s.eq = *p.add_insert(kick, "eq", {});
        s.comp = *p.add_insert(kick, "compressor", {});
        s.verb = *p.add_insert(kick, "lv2:x:verb", {});
        s.parallel = *p.add_insert(kick, "parallel", {});
        s.kick_monitor = *p.add_insert(kick, "filter", {});
        // A monitoring effect lives in the same chain as the others; this flag alone decides which
        // of the two sections lists it.
        p.insert_mut(kick, s.kick_monitor)->monitor = true;
        // Gives the compressor a lane of its own, so that removing the insert and undoing that can
        // be seen to take the automation along.
        p.track_mut(s.kick)->automation.push_back(
            AutomationLane{ .target = AutomationTarget::param_of(s.comp, "threshold"),
                            .points = { AutomationPoint{ .time = 0, .value = 0.5f } } });
        s.master_eq = *p.add_insert(ChainOwner::master(), "eq", {});
        s.master_comp = *p.add_insert(ChainOwner::master(), "compressor", {});
        s.master_monitor = *p.add_insert(ChainOwner::master(), "filter", {});
        p.insert_mut(ChainOwner::master(), s.master_monitor)->monitor = true;
        // A copy of the rig's environment with a real engine link, without which engine() would
        // have no plug-in state for the tests to set.
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    engine::Engine& engine() { return *doc.engine->handle(); }
    const Project& project() const { return doc.project(); }
    const std::vector<Insert>& chain(ChainOwner owner) const { return doc.project().inserts(owner); }

    // Draws one section in a child window at its column. The child's id comes from the column and
    // not from the owner, because the master has two columns. No padding and a vertical spacing of
    // 2 give the 20 from row to row that slot() and power() count on.
    void strip(editors::Ui& ui, int column, ChainOwner owner, bool monitor, std::string_view label) {
        ImGui::SetCursorScreenPos(ImVec2(static_cast<float>(column) * k_strip_step, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::BeginChild(column + 1, ImVec2(120.0f, 300.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 2.0f));
        strip_inserts_section(view, ui, doc, owner, chain(owner), k_inserts_height, label, monitor, true);
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }
    Harness::Body mixer() {
        return [this](editors::Ui& ui) {
            // The order is part of the contract: old targets are cleared first, the five strips
            // are drawn, and the drop is applied last, so a drag can land on a strip drawn before
            // or after the one it came from.
            clear_insert_drop_targets(view);
            strip(ui, 0, ChainOwner::track(kick), false, "Kick");
            strip(ui, 1, ChainOwner::track(bass), false, "Bass");
            strip(ui, 2, ChainOwner::track(vca), false, "Drums VCA");
            strip(ui, 3, ChainOwner::master(), false, "Master");
            strip(ui, 4, ChainOwner::master(), true, "Monitor");
            apply_insert_drop(view, ui, doc);
        };
    }
    // Rows are 18 high, 2 apart; the power toggle sits 4..22, the slot after.
    static Vec2 slot(int column, int row) { return { column * k_strip_step + 50.0f, row * 20.0f + 9.0f }; }
    static Vec2 power(int column, int row) { return { column * k_strip_step + 13.0f, row * 20.0f + 9.0f }; }
    void modifiers(bool shift, bool ctrl, bool alt) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers.shift = shift;
        // Ctrl and Command are set together, so the result does not depend on which of the two the
        // section reads.
        e.modifiers.ctrl = e.modifiers.command = ctrl;
        e.modifiers.alt = alt;
        h.ui().push_event(e);
    }
    // The modifiers go in before a drawn frame and stay held until the frame after the click, so
    // the section still sees them when it acts. They are released at the end to keep them out of
    // the next gesture.
    void click(Vec2 at, bool shift = false, bool ctrl = false) {
        const Harness::Body body = mixer();
        modifiers(shift, ctrl, false);
        draw(body);
        h.click(at);
        draw(body);
        modifiers(false, false, false);
        pause(body);
    }
    // Out sideways first, so that a drop close to the start is a drag too.
    void drag(Vec2 from, Vec2 to, bool alt = false) {
        const Harness::Body body = mixer();
        modifiers(false, false, alt);
        draw(body);
        h.press(from);
        // Four steps of 10 to the right, then four to the target. From (50, 9) to (50, 34) the
        // pointer reaches x = 90 and returns through 80, 70 and 60 while y passes 15.25, 21.5 and
        // 27.75. Going straight there could stay too near the start to count as a drag.
        for (int i = 1; i <= 4; ++i)
            h.next_frame().move_to({ from.x + 10.0f * static_cast<float>(i), from.y });
        for (int i = 1; i <= 4; ++i)
            h.next_frame().move_to({ from.x + 40.0f + (to.x - from.x - 40.0f) * static_cast<float>(i) / 4.0f,
                                     from.y + (to.y - from.y) * static_cast<float>(i) / 4.0f });
        h.next_frame().release(to);
        draw(body);
        // Alt is let go after the frame that handles the release, since the drop is where it
        // decides between copy and move.
        modifiers(false, false, false);
        pause(body);
    }
    // Spells the chain in its order, with "mon:" before monitoring effects, so one comparison
    // covers order, membership and the flag. Unlike the rows on screen it includes the channel
    // strip.
    std::vector<std::string> effects(ChainOwner owner) const {
        std::vector<std::string> out;
        for (const Insert& i : chain(owner))
            out.push_back(i.monitor ? "mon:" + i.effect : i.effect);
        return out;
    }
    std::optional<std::string> undo_label() const {
        return doc.history.undo_stack.empty() ? std::nullopt
                                              : std::optional<std::string>(doc.history.undo_stack.back().label);
    }
};

TEST(InsertLatencyText, OneDecimalBelowTenMillisecondsAndWholeAbove) {
    struct Case {
        std::uint32_t frames, rate;
        std::optional<std::string> text;
    };
    // The form is chosen before rounding: 479 frames at 48000 are 9.98 ms, below ten, so they keep
    // a decimal and read "10.0 ms", while 576 are exactly 12 and read "12 ms". Zero frames give no
    // text, and a rate of 0 counts as 1, so one frame reads as 1000 ms.
    const Case cases[] = {
        { 0, 48000, std::nullopt },   { 3, 48000, "0.1 ms" },   { 960, 48000, "20 ms" },
        { 479, 48000, "10.0 ms" },    { 130, 48000, "2.7 ms" }, { 1, 0, "1000 ms" },
        { 221, 48000, "4.6 ms" },     { 576, 48000, "12 ms" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(insert_latency_text(c.frames, c.rate), c.text);
    }
}

TEST(StripInsertsSection, ListsTheSectionsRowsAndTheirState) {
    Inserts s;
    // The failure and the low latency bypass are written straight into the engine's plug-in state,
    // so the test needs neither a broken plug-in nor a latency limit to reach them.
    s.engine().plugins.failed[s.verb] = "no such bundle";
    s.engine().plugins.latency_bypassed = { s.comp };
    // Changed without a history step, as part of the setup and not as an edit.
    s.doc.history.change_without_step([&](Project& p) { p.insert_mut(ChainOwner::track(s.kick), s.eq)->bypass = true; });
    const Harness::Body body = s.mixer();
    s.draw(body);
    EXPECT_EQ(test::drawn_text(s.last, "Kesto-EQ").size(), 2u) << "Kick's and the master's";
    EXPECT_EQ(test::drawn_text(s.last, effect_display_name(s.doc, "filter")).size(), 1u)
        << "the master's monitoring row, only in its own section";
    EXPECT_FALSE(s.shows("Channel")) << "the channel strip has a line of its own";
    EXPECT_TRUE(s.shows("lv2:x:verb"));

    const ChainOwner kick = ChainOwner::track(s.kick);
    const InsertRowState eq = insert_row_state(s.doc, kick, *s.project().insert(kick, s.eq), false);
    const InsertRowState comp = insert_row_state(s.doc, kick, *s.project().insert(kick, s.comp), false);
    const InsertRowState verb = insert_row_state(s.doc, kick, *s.project().insert(kick, s.verb), false);
    EXPECT_FALSE(eq.active) << "bypassed";
    EXPECT_FALSE(comp.active) << "bypassed by the low latency mode";
    EXPECT_TRUE(verb.failed);
    // Failing to load and being bypassed are separate states: this row is marked as failed but
    // still counts as active.
    EXPECT_TRUE(verb.active);
    EXPECT_EQ(insert_category(s.doc, "parallel"), "Utility");
    EXPECT_EQ(insert_category(s.doc, "lv2:unknown"), "");

    s.h.move_to(Inserts::power(0, 0));
    s.pause(body);
    EXPECT_TRUE(s.shows("Bypassed: click to enable"));
    // Row 1 is the compressor. Its row state is inactive, yet the toggle's hint follows the
    // insert's own bypass flag, which is the one a click would change.
    s.h.move_to(Inserts::power(0, 1));
    s.pause(body);
    EXPECT_TRUE(s.shows("Playing: click to bypass")) << "the low latency mode does not say bypassed";
    s.h.move_to(Inserts::slot(0, 2));
    s.pause(body);
    EXPECT_TRUE(s.shows("Kick: lv2:x:verb cannot be loaded: no such bundle"));
}

TEST(StripInsertsSection, AnEmptyChainShowsOneAddSlotEvenWithoutRoom) {
    Inserts s;
    // The second round passes no height at all: the add slot must remain, or an empty chain would
    // offer no place to click.
    for (const float height : { k_inserts_height, 0.0f }) {
        SCOPED_TRACE(height);
        editors::PaintRecording rec = s.h.record([&](editors::Ui& ui) {
            strip_inserts_section(s.view, ui, s.doc, ChainOwner::track(s.bass), s.chain(ChainOwner::track(s.bass)),
                                  height, "Bass", false, true);
        });
        std::size_t pluses = 0;
        // A comparison adds 1 or 0, so this counts the text shapes that are exactly a plus sign.
        for (const editors::Shape& shape : rec)
            pluses += shape.kind == editors::Shape::Kind::Text && shape.text == "+";
        EXPECT_EQ(pluses, 1u) << "only the first empty slot shows its faint plus";
    }
}

TEST(StripInsertsSection, ClicksEditByTheirModifiers) {
    Inserts s;
    const ChainOwner kick = ChainOwner::track(s.kick);

    // Shift makes the difference here: Ctrl alone, used on the compressor below, removes the
    // insert.
    s.click(Inserts::slot(0, 0), true, true);
    EXPECT_TRUE(s.project().insert(kick, s.eq)->bypass) << "Shift+Ctrl bypasses";
    EXPECT_EQ(s.undo_label(), "Bypass insert");
    s.click(Inserts::power(0, 0));
    EXPECT_FALSE(s.project().insert(kick, s.eq)->bypass);

    // Two editor windows are entered by hand, the compressor's and one for another owner and
    // insert. Removing the compressor must close the first and leave the second.
    s.view.selected_inserts = { { kick, s.comp }, { ChainOwner::track(s.bass), 99 } };
    s.click(Inserts::slot(0, 1), false, true);
    EXPECT_EQ(s.project().insert(kick, s.comp), nullptr);
    EXPECT_TRUE(s.project().track(s.kick)->automation.empty()) << "its lane goes with it";
    EXPECT_EQ(s.undo_label(), "Remove insert");
    ASSERT_EQ(s.view.selected_inserts.size(), 1u) << "its editor window closes";
    // One undo has to restore both the insert and its lane, which shows that they were removed in
    // the same step.
    s.doc.history.undo();
    EXPECT_NE(s.project().insert(kick, s.comp), nullptr);
    EXPECT_EQ(s.project().track(s.kick)->automation.size(), 1u);

    // The owner id 77 is arbitrary. Owners of the master kind match whatever their id, so the
    // window must still be found and closed.
    s.view.selected_inserts = { { ChainOwner{ ChainOwner::Kind::Master, 77 }, s.master_eq } };
    s.click(Inserts::slot(3, 0), false, true);
    EXPECT_EQ(s.project().insert(ChainOwner::master(), s.master_eq), nullptr);
    EXPECT_TRUE(s.view.selected_inserts.empty()) << "a master window whatever owner id it carries";

    // Taken after the edits above; the clicks that follow only open or focus something, and the
    // count must be the same at the end.
    const std::size_t steps = s.doc.history.undo_stack.size();
    s.click(Inserts::slot(0, 3));
    EXPECT_EQ(s.view.rack_pin, std::nullopt);
    EXPECT_EQ(s.doc.selected_tracks, std::vector<std::uint64_t>{ s.kick }) << "the parallel row focuses the chain";
    EXPECT_TRUE(s.view.effect_panel.pending_plugin_windows.empty());
    EXPECT_TRUE(s.view.selected_inserts.empty()) << "and opens nothing";

    // Two clicks on the plug-in's row leave one pending request, so a window already asked for is
    // not queued again.
    s.click(Inserts::slot(0, 2));
    s.click(Inserts::slot(0, 2));
    EXPECT_EQ(s.view.effect_panel.pending_plugin_windows, (std::vector<InsertRef>{ { kick, s.verb } }));

    s.click(Inserts::slot(0, 0));
    ASSERT_EQ(s.view.selected_inserts.size(), 1u);
    EXPECT_TRUE(s.view.selected_inserts[0].same_as({ kick, s.eq })) << "a built-in opens its editor";
    EXPECT_EQ(s.view.focus_track, s.kick);
    EXPECT_EQ(s.doc.history.undo_stack.size(), steps) << "none of these is an edit";
}

TEST(StripInsertsSection, DragsReorderCopyAndMove) {
    Inserts s;
    const ChainOwner kick = ChainOwner::track(s.kick);
    const ChainOwner bass = ChainOwner::track(s.bass);
    const auto kick_before = s.effects(kick);

    // EQ onto its own boundaries: the lower half of its own row, the upper
    // half of the compressor's.
    for (const float y : { 14.0f, 24.0f }) {
        s.drag(Inserts::slot(0, 0), { 50.0f, y });
        EXPECT_EQ(s.effects(kick), kick_before) << y;
        EXPECT_TRUE(s.doc.history.undo_stack.empty());
        EXPECT_FALSE(s.view.insert_drag.source) << "the release ends the drag";
    }
    // 34 is in the lower half of row 1, so the EQ lands after the compressor. The channel strip
    // stays first in the chain although it has no row, so a row's place is not its index in the
    // chain.
    s.drag(Inserts::slot(0, 0), { 50.0f, 34.0f });
    EXPECT_EQ(s.effects(kick), (std::vector<std::string>{ "channel", "compressor", "eq", "lv2:x:verb", "parallel",
                                                           "mon:filter" }));
    EXPECT_EQ(s.undo_label(), "Move insert");
    // The EQ is now in row 1, and 4 is in the upper half of row 0, so it goes back before the
    // compressor.
    s.drag(Inserts::slot(0, 1), { 50.0f, 4.0f }, true);
    EXPECT_EQ(s.effects(kick), kick_before) << "within one track Alt moves too";

    {
        // The label follows the pointer with a plus while it would copy.
        const Harness::Body body = s.mixer();
        // Done by hand instead of with drag(), because the label has to be read while the button
        // is still down. The last of six moves of 22 reaches x = 182, inside Bass's column, which
        // runs from 130 to 250.
        s.h.press(Inserts::slot(0, 0));
        for (int i = 1; i <= 6; ++i)
            s.h.next_frame().move_to({ 50.0f + static_cast<float>(i) * 22.0f, 9.0f });
        s.draw(body);
        EXPECT_TRUE(s.shows("+ Kesto-EQ"));
        s.h.release({ 182.0f, 9.0f });
        s.draw(body);
        s.pause(body);
    }
    EXPECT_EQ(s.effects(bass), std::vector<std::string>{ "eq" });
    EXPECT_EQ(s.effects(kick), kick_before);
    EXPECT_EQ(s.undo_label(), "Copy insert");

    s.view.selected_inserts = { { kick, s.comp } };
    // Without Alt the drop on Bass made a copy; with Alt it moves the insert, which keeps its id.
    // At y = 4 it goes in before the EQ already there.
    s.drag(Inserts::slot(0, 1), { 180.0f, 4.0f }, true);
    EXPECT_EQ(s.effects(bass), (std::vector<std::string>{ "compressor", "eq" }));
    EXPECT_EQ(s.project().insert(kick, s.comp), nullptr);
    EXPECT_EQ(s.undo_label(), "Move insert");
    ASSERT_EQ(s.view.selected_inserts.size(), 1u);
    EXPECT_TRUE(s.view.selected_inserts[0].same_as({ bass, s.comp })) << "the selection follows the move";

    // The Monitor column lists one row, from 0 to 18, so a drop at 30 goes after it. Both columns
    // show the master's chain, so this is a move within one chain and needs no Alt to avoid a
    // copy.
    s.drag(Inserts::slot(3, 0), { 4 * k_strip_step + 50.0f, 30.0f });
    EXPECT_EQ(s.effects(ChainOwner::master()), (std::vector<std::string>{ "compressor", "mon:filter", "mon:eq" }))
        << "onto the monitoring section: moved and made a monitoring effect";

    // The whole project is compared with this copy, so a refused drop may not leave a partial
    // change anywhere. A VCA takes no inserts.
    const Project before = s.project();
    s.drag(Inserts::slot(0, 0), { 2 * k_strip_step + 50.0f, 9.0f });
    EXPECT_EQ(s.project(), before);
    ASSERT_FALSE(s.doc.notices.empty());
    EXPECT_EQ(s.doc.notices.back().text, "This track cannot hold effects");

    // Kick's EQ (its first slot; the channel strip has none) listens to
    // Bass: on Bass it would hear itself.
    s.doc.history.edit("Key", std::nullopt,
                       [&](Project& p) { EXPECT_EQ(p.set_sidechain(kick, s.eq, s.bass), RoutingError::Ok); });
    const Project keyed = s.project();
    s.drag(Inserts::slot(0, 0), { k_strip_step + 50.0f, 9.0f });
    EXPECT_EQ(s.project(), keyed);
    EXPECT_EQ(s.doc.notices.back().text, "this routing would create a feedback loop");

    // The strips end at y = 300 and at x = 120 in the first column, so this point is outside them
    // in both directions but still inside the harness's area. The drag must end there without an
    // edit.
    s.drag(Inserts::slot(0, 0), { 125.0f, 310.0f });
    EXPECT_EQ(s.project(), keyed) << "released outside every strip";
    EXPECT_FALSE(s.view.insert_drag.source);
}

TEST(StripInsertsSection, TheListFormNumbersItsRowsAndRemovesByItsCross) {
    Inserts s;
    const ChainOwner kick = ChainOwner::track(s.kick);
    // Returns the body to draw, which runs after this call has ended: the owner and the flag are
    // therefore captured by value, while the fixture, which lives longer, is captured by
    // reference.
    const auto list = [&](bool monitor) {
        return [&s, kick, monitor](editors::Ui& ui) {
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            ImGui::BeginChild("list", ImVec2(300.0f, 300.0f));
            const ChainOwner owner = monitor ? ChainOwner::master() : kick;
            strip_inserts_section(s.view, ui, s.doc, owner, s.chain(owner), 0.0f, "Kick", monitor, false);
            ImGui::EndChild();
            ImGui::PopStyleVar();
        };
    };
    s.draw(list(false));
    const editors::PaintRecording listed = s.h.record(list(false));
    for (const char* text : { "INSERTS", "1", "4", "+ Add an effect or a plugin",
                              "Drag an effect to reorder the chain. Click to edit, right-click for more." })
        EXPECT_NE(test::painted_text(listed, text), nullptr) << text;
    EXPECT_EQ(test::painted_text(listed, "5"), nullptr) << "four listed rows, the channel strip not among them";

    // The first match is the EQ's row, and at() throws if it was not drawn. x = 290 is near the
    // right edge of the 300 wide list, where the row's cross is.
    const Vec2 name = test::drawn_text(s.last, "Kesto-EQ").at(0);
    s.h.click({ 290.0f, name.y + 2.0f });
    s.draw(list(false));
    EXPECT_EQ(s.project().insert(kick, s.eq), nullptr);
    EXPECT_EQ(s.undo_label(), "Remove insert");

    EXPECT_EQ(test::painted_text(s.h.record(list(true)), "INSERTS"), nullptr)
        << "the monitoring section has no caption";
}

TEST(StripInsertsSection, ADragBelongsToTheWindowWhereItBegan) {
    Inserts s;
    const Harness::Body body = s.mixer();
    s.draw(body);
    // The drag is written into the shared pane state with another window's id. No button is down
    // in this window, so without the comparison of ids its apply call would take the drag for a
    // released one and clear it.
    s.view.insert_drag.source = InsertRef{ ChainOwner::track(s.kick), s.eq };
    s.view.insert_drag.name = "Kesto-EQ";
    s.view.insert_drag.window = 0xD37AC4ED;
    s.h.move_to(Inserts::slot(1, 0));
    s.draw(body);
    EXPECT_FALSE(s.view.insert_drag.row_target) << "this window's rows take no drop of another's drag";
    EXPECT_TRUE(s.view.insert_drag.source) << "and its call does not end it";
    EXPECT_TRUE(s.doc.history.undo_stack.empty());
}

TEST(StripInsertsSection, AnEmptySlotOpensTheBrowserOnTheChain) {
    Inserts s;
    // A pending replacement and a search text are planted first, since opening the browser for a
    // new insert must drop both.
    s.view.effect_panel.replace_target = InsertRef{ ChainOwner::track(s.kick), s.eq };
    // The borrow is a temporary that ends with this statement, so the picker is free again when
    // the click opens the browser.
    s.view.effect_panel.picker->try_borrow()->search = "verb";
    // The master's Monitor column lists one effect, so row 1 is its first empty slot; the target
    // must then carry the monitoring flag as well as the owner.
    s.click(Inserts::slot(4, 1));
    const auto picker = s.view.effect_panel.picker->try_borrow();
    EXPECT_EQ(picker->target, (PickerTarget{ ChainOwner::master(), true }));
    EXPECT_FALSE(s.view.effect_panel.replace_target) << "the pending replacement is dropped";
    EXPECT_TRUE(picker->search.empty());
}

TEST(ChooseInstrument, ReplacesTheTargetAndReadsTheUsersFamilies) {
    const fs::path dir = fs::path(::testing::TempDir()) / "orvella_choose_instrument";
    fs::create_directories(dir);
    const fs::path categories = dir / "plugin_categories.json";
    PaneState view = mixer_windows(nullptr);
    struct Case {
        const char* text;
        UserCategories read;
    };
    // Whitespace around the object is accepted. A value that is not a string, or a character after
    // the closing brace, gives no categories at all, and neither stops the browser from opening.
    const Case cases[] = {
        { " \n{\"lv2:x:pad\": \"Instrument\"}\r\n", { { "lv2:x:pad", "Instrument" } } },
        { "{\"lv2:x:pad\": 3}", {} },
        { "{\"lv2:x:pad\": \"Instrument\"}x", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The unnamed stream closes at the end of the statement, so the text is on disk before it
        // is read, and opening it anew replaces the previous case's text.
        std::ofstream(categories) << c.text;
        // Opens the browser for a clip first, so the target and tab checked below cannot simply be
        // what a fresh picker holds; the replacement is set for the same reason.
        open_effect_browser(view, { ChainOwner::clip(9), false }, { std::nullopt, categories });
        view.effect_panel.replace_target = InsertRef{ ChainOwner::clip(9), 4 };
        choose_instrument(view, 3, true, { std::nullopt, categories });
        {
            const auto picker = view.effect_panel.picker->try_borrow();
            EXPECT_EQ(picker->target, (PickerTarget{ ChainOwner::track(3), false }));
            EXPECT_EQ(picker->tab, "Instrument");
            EXPECT_EQ(picker->user_categories, c.read);
        }
        EXPECT_FALSE(view.effect_panel.replace_target);
        EXPECT_TRUE(view.effect_panel.change_instrument);
    }
    // The loop left change_instrument set, so this call has to clear it, not merely leave it
    // alone.
    choose_instrument(view, 3, false, { std::nullopt, categories });
    EXPECT_FALSE(view.effect_panel.change_instrument) << "adding beside the instrument";
    fs::remove_all(dir);
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

TEST(StripInsertsSection, ARightClickOpensTheRowsMenuWhichEditsThatRow) {
    Inserts s;
    const ChainOwner kick = ChainOwner::track(s.kick);
    s.draw(s.mixer());
    // Row 1 is the compressor, not the first row, so a menu that acted on the wrong insert would
    // be noticed.
    s.h.click(Inserts::slot(0, 1), editors::PointerButton::Secondary);
    s.draw(s.mixer());
    // The recording is kept in a named variable because the shape found in it is used further down
    // through a pointer.
    const editors::PaintRecording open = s.h.record(s.mixer());
    EXPECT_NE(test::painted_text(open, "Move up"), nullptr);
    EXPECT_NE(test::painted_text(open, "Save effects as a chain…"), nullptr);
    const editors::Shape* bypass = test::painted_text(open, "Bypass");
    ASSERT_NE(bypass, nullptr);
    // The pointer rests on the entry for a drawn frame before the click, so the menu has it
    // hovered when the button goes down.
    s.h.move_to(bypass->rect.center());
    s.draw(s.mixer());
    s.h.click(bypass->rect.center());
    s.draw(s.mixer());
    EXPECT_TRUE(s.project().insert(kick, s.comp)->bypass) << "the row clicked, not another";
    EXPECT_EQ(s.undo_label(), "Bypass insert");
    EXPECT_EQ(test::painted_text(s.h.record(s.mixer()), "Move up"), nullptr) << "the menu closed";
}

} // namespace
} // namespace orvella::ui
