// The synthesizer editor over the parameter host of a real "synth" insert,
// drawn in the headless harness: preset recognition through the host, the
// shared view, the layout of its rows, its knobs' menus and the screenshot
// run's chord.

#include "effect_windows/instrument_editor.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"
#include "support/synth_rig.hpp"
#include "support/painted_text.hpp"
#include "support/scoped_env.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/editors/window/window_loop.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <vector>

namespace orvella::ui {
namespace {

using test::k_synth;
using test::knob_below;
using test::SynthRig;
using test::wells;

// Gives the recognised preset as "category: name", or "none" when the optional is empty, so a
// failed comparison prints readable text and callers need no check of their own first.
std::string shown(const editors::SynthEditorState& s) {
    return s.current_preset ? s.current_preset->category + ": " + s.current_preset->name : "none";
}

// Each sound goes through the host with choose(), and record() then draws a frame, which is when
// the editor works out current_preset. Reading the state without that frame would show the
// previous sound's result.
TEST(SynthEditor, EachFactorySoundChosenThroughTheHostIsRecognisedWhilePlayingControlsMove) {
    SynthRig r;
    std::uint64_t last_index = 0;
    for (const editors::Preset& preset : editors::synth_presets()) {
        r.choose(preset);
        r.record();
        // "Init" is expected to match nothing. It leaves the loop before current_preset is read
        // and does not touch last_index, so the ordering check spans it.
        if (preset.name == "Init") {
            EXPECT_EQ(shown(r.state.effects.synth), "none");
            continue;
        }
        const auto parts = editors::split_preset_name(preset.name);
        // ASSERT rather than EXPECT, because the reference below would be taken from an empty
        // optional.
        ASSERT_TRUE(r.state.effects.synth.current_preset) << preset.name;
        const editors::CurrentPreset& now = *r.state.effects.synth.current_preset;
        // Factory sounds with the same fingerprint show the first of them;
        // every factory category comes in one run, so indexes only rise.
        EXPECT_EQ(now.category, parts->category) << preset.name;
        // Equal indexes are allowed because neighbouring sounds often share a category; a drop
        // would mean a sound was matched to one in an earlier category.
        EXPECT_GE(now.category_index, last_index) << preset.name;
        EXPECT_EQ(now.colour, editors::k_category_colours[now.category_index]);
        last_index = now.category_index;
    }
    // Indexes count from 0, so ending on 11 shows that the walk reached the twelfth category and
    // did not stop matching early.
    EXPECT_EQ(last_index, 11u) << "FX";

    const std::vector<editors::Preset> presets = editors::synth_presets();
    r.choose(presets[1]);
    r.record();
    const std::string first = shown(r.state.effects.synth);
    // These parameters must stay out of the recognition: each is moved to 0.5 and left there, so
    // the changes add up and the name still has to hold.
    for (const char* played : { "volume", "attack", "arp" }) {
        r.set(played, 0.5f);
        r.record();
        EXPECT_EQ(shown(r.state.effects.synth), first) << played;
    }
    // An offset from the preset's own value, not a fixed number, so that the write differs from
    // what the preset holds.
    r.set("cutoff", r.param("cutoff") + 3.0f);
    r.record();
    EXPECT_EQ(shown(r.state.effects.synth), "none");
    // Undo takes back the cutoff alone. Volume, attack and arp are still at 0.5, so the name
    // returns by a fresh match of the sound and not because everything is as it was first chosen.
    r.doc->history.undo();
    r.record();
    EXPECT_EQ(shown(r.state.effects.synth), first) << "recognised again once the sound returns";
}

// Each rig has its own document and editor state; what they have in common is
// synth_shared_choices(). The click is made in one rig and the result read in the other.
TEST(SynthEditor, TheViewIsSharedByEveryEditorAndAStoredNineReadsAsMacros) {
    SynthRig a;
    SynthRig b;
    a.harness.frames_until_idle(a.body());
    const editors::PaintRecording rec = a.record();
    const editors::Shape* tab = test::painted_text(rec, "Filter and envelope");
    ASSERT_NE(tab, nullptr);
    // The tab is found by its painted label, so the test does not depend on where the tab bar
    // places it.
    a.harness.click(tab->rect.center());
    a.harness.frames_until_idle(a.body());
    EXPECT_EQ(synth_shared_choices().view, 2u);
    b.record();
    EXPECT_EQ(b.state.effects.synth.last_view, 2) << "the other window's editor draws the same view";

    // Views run from 0 to 5. A value past the end must be drawn as the last one, and the draw also
    // writes the corrected 5 back to the shared choice, so later readers never meet the 9.
    synth_shared_choices().view = 9;
    b.record();
    EXPECT_EQ(b.state.effects.synth.last_view, 5);
    EXPECT_EQ(synth_shared_choices().view, 5u);
}

// Two editors in two real windows on a private X server: the main window's
// and an insert window of its own, each with its own toolkit context.
class TwoEditors final : public editors::FrameworkApp {
public:
    // Keeps a reference only: the rig must outlive the app, which is why the tests declare it
    // first.
    explicit TwoEditors(SynthRig& rig) : rig_(rig) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        // The host is made anew from the document in each frame. The result of of() is
        // dereferenced unchecked, so the insert must be in the owner's chain whenever a frame
        // runs.
        InsertParamHost host = *InsertParamHost::of(*rig_.doc, rig_.owner, k_synth);
        insert_editor_body(ui, host, {}, main);
        ImGui::End();
        editors::SecondaryWindowDescription description;
        description.title = "Kesto-Synth";
        description.inner_size = { 900, 700 };
        // The body runs with the second window's own Ui, taken from the frame and not from the
        // outer parameter. Both windows edit the same insert, but each passes its own
        // InsertEditorState, so a view change can reach the other one only through the shared
        // choice.
        editors::secondary_window(ui, "insert-editor-synth", description, [&](editors::SecondaryFrame& frame) {
            InsertParamHost other = *InsertParamHost::of(*rig_.doc, rig_.owner, k_synth);
            insert_editor_body(frame.ui(), other, {}, second);
            second_ui = &frame.ui();
        });
    }
    InsertEditorState main;
    InsertEditorState second;
    // Not owned. It stays null until the second window's body has run once, which is how the test
    // knows that the window was really drawn.
    editors::Ui* second_ui = nullptr;

private:
    SynthRig& rig_;
};

TEST(SynthEditor, SwitchingTheViewInOneWindowSwitchesItInAnother) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    SynthRig r;
    std::unique_ptr<editors::WindowSession> session = test::open_test_window({ 1000, 800 });
    ASSERT_NE(session, nullptr);
    TwoEditors app(r);
    for (int i = 0; i < 4; ++i)
        session->frame(app);
    ASSERT_NE(app.second_ui, nullptr) << "the insert window was drawn";
    ASSERT_NE(app.second_ui, &session->ui()) << "in a context of its own";
    // The starting point: without it, the 5 expected at the end would not prove a switch.
    EXPECT_EQ(app.second.effects.synth.last_view, 0);

    editors::PaintRecording rec;
    // The recording is a local that the Ui writes to through a pointer. It is detached right after
    // the one frame, so later frames neither add to it nor write to it once it is gone.
    session->ui().set_recording(&rec);
    session->frame(app);
    session->ui().set_recording(nullptr);
    const editors::Shape* tab = test::painted_text(rec, "Macros");
    ASSERT_NE(tab, nullptr);
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = tab->rect.center();
    // The move is queued before the press, so the button goes down with the pointer already on the
    // tab. The release completes the click.
    session->ui().push_event(e);
    e.kind = editors::InputEvent::Kind::Button;
    e.pressed = true;
    session->ui().push_event(e);
    e.pressed = false;
    session->ui().push_event(e);
    for (int i = 0; i < 4; ++i)
        session->frame(app);
    EXPECT_EQ(app.main.effects.synth.last_view, 5);
    EXPECT_EQ(app.second.effects.synth.last_view, 5) << "the insert window's editor follows";
}

// One editor in the host window of a real session on a private X server.
class OneEditor final : public editors::FrameworkApp {
public:
    explicit OneEditor(SynthRig& rig) : rig_(rig) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        InsertParamHost host = *InsertParamHost::of(*rig_.doc, rig_.owner, k_synth);
        insert_editor_body(ui, host, {}, state);
        ImGui::End();
        // The open menu is not among the painted shapes, so its position is read from ImGui's
        // internal popup stack after the editor has been drawn.
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // The last entry is the innermost popup. Its Window is null between the request to open it
        // and its first drawing, so that state counts as no menu yet.
        menu = g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr
                   ? std::nullopt
                   : std::optional<ImVec2>(g.OpenPopupStack.back().Window->Pos);
    }
    InsertEditorState state;
    // Top left corner of the open menu as of the last frame, or empty when none is open; worked
    // out again in each frame, so a closed menu clears it.
    std::optional<ImVec2> menu;

private:
    SynthRig& rig_;
};

TEST(SynthEditor, AddingAMacroTargetInItsCardWritesOneSlotAndTheSimpleViewFollows) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    SynthRig r;
    synth_shared_choices().view = 5;
    std::unique_ptr<editors::WindowSession> session = test::open_test_window({ 1000, 800 });
    ASSERT_NE(session, nullptr);
    OneEditor app(r);
    // Draws one more frame and returns what it painted. It moves the session on like any other
    // frame, so two calls give two successive frames, not two copies of one.
    const auto record = [&] {
        editors::PaintRecording rec;
        session->ui().set_recording(&rec);
        session->frame(app);
        session->ui().set_recording(nullptr);
        return rec;
    };
    // Gives the move, the press and the release a frame each, so the editor sees the hover before
    // the press and the held button before its release. The last frames let a menu open or close
    // and the layout settle before anything is read.
    const auto click = [&](editors::Vec2 at) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        session->ui().push_event(e);
        session->frame(app);
        e.kind = editors::InputEvent::Kind::Button;
        e.pressed = true;
        session->ui().push_event(e);
        session->frame(app);
        e.pressed = false;
        session->ui().push_event(e);
        for (int i = 0; i < 3; ++i)
            session->frame(app);
    };
    for (int i = 0; i < 4; ++i)
        session->frame(app);
    // Picks the macro cards by size. The limits leave room for growth: a card of 190 points and
    // one of 216 both pass, so the same filter serves before and after the edit.
    const auto cards = [&](const editors::PaintRecording& rec) {
        std::vector<editors::Rect> out;
        for (const editors::Rect& w : wells(rec))
            if (w.height() >= 150.0f && w.width() < 300.0f)
                out.push_back(w);
        return out;
    };
    const editors::PaintRecording before = record();
    ASSERT_EQ(cards(before).size(), 4u);
    for (const editors::Rect& card : cards(before))
        EXPECT_EQ(card.height(), 190.0f);
    const editors::Shape* add = nullptr;
    // The text appears in more than one card, so the leftmost one is kept, which is Macro 1's. The
    // pointer refers into "before", which must stay alive until the click.
    for (const editors::Shape& s : before)
        if (s.kind == editors::Shape::Kind::Text && s.text == "+ Add a target" &&
            (add == nullptr || s.rect.min.x < add->rect.min.x))
            add = &s;
    ASSERT_NE(add, nullptr);
    // Counted before the menu opens, so that opening it would also show up if it added a step.
    const std::size_t steps = r.doc->history.undo_stack.size();
    click(add->rect.center());
    ASSERT_TRUE(app.menu) << "the target menu opened";
    // "Cutoff" is the eighth target offered, each a button row.
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    // The distance from the top of one row to the next, spacing included. Seven of these pass the
    // seven rows above "Cutoff", and half a frame height more lands in the middle of the eighth.
    const float row = ImGui::GetFrameHeightWithSpacing();
    click({ app.menu->x + padding.x + 20.0f, app.menu->y + padding.y + 7.0f * row + ImGui::GetFrameHeight() / 2.0f });
    // One choice fills a whole slot. Source 7 stands for Macro 1, and the eighth entry is stored
    // as 8, so the stored target is one more than the row's index counted from 0. Three parameters
    // change, yet they must make a single undo step.
    EXPECT_EQ(r.param("mod1_source"), 7.0f);
    EXPECT_EQ(r.param("mod1_target"), 8.0f);
    EXPECT_EQ(r.param("mod1_amount"), 50.0f);
    EXPECT_EQ(r.doc->history.undo_stack.size(), steps + 1) << "one undo step";
    EXPECT_FALSE(app.menu) << "the choice closed the menu";
    const editors::PaintRecording after = record();
    // Only Macro 1 gained a target, but all four cards grow together by 26 points, from 190 to
    // 216, so the row keeps an even height.
    ASSERT_EQ(cards(after).size(), 4u);
    for (const editors::Rect& card : cards(after))
        EXPECT_EQ(card.height(), 216.0f) << "room for the new row";

    // Set directly instead of by a click; the editor picks the shared choice up in its next frame.
    synth_shared_choices().view = 0;
    for (int i = 0; i < 3; ++i)
        session->frame(app);
    const editors::PaintRecording simple = record();
    EXPECT_NE(test::painted_text(simple, "Cutoff"), nullptr) << "Macro 1 is named after its target";
    EXPECT_EQ(test::painted_text(simple, "Macro 1"), nullptr);
    std::size_t rings = 0;
    // The comparison binds tighter than the addition, so each shape adds 1 when it is a path of
    // exactly 49 points and 0 otherwise.
    for (const editors::Shape& s : simple)
        rings += s.kind == editors::Shape::Kind::Path && s.points.size() == 49;
    EXPECT_EQ(rings, 3u) << "the tracks of Macro 1's ring (its value is 0) and of the sub and noise knobs' rings";
}

TEST(SynthEditor, TheEditorAsksItsOwnWindowToKeepItsHeight) {
    SynthRig r;
    // Both flags start at the opposite of the value expected, so the checks cannot pass unless the
    // frame really ran and assigned them.
    bool drawn = false;
    bool other = true;
    r.harness.frame([&](editors::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 800));
        ImGui::Begin("insert window");
        r.body()(ui);
        // Asked between Begin and End because the answer belongs to the window being drawn at that
        // moment; the same call inside "other window" in the same frame must say no.
        drawn = fit_keep_height(ui);
        ImGui::End();
        ImGui::Begin("other window");
        other = fit_keep_height(ui);
        ImGui::End();
    });
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(other);
    // Set each frame: once the editor is gone the window fits again.
    for (int frame = 0; frame < 2; ++frame)
        r.harness.frame([&](editors::Ui& ui) {
            ImGui::Begin("insert window");
            drawn = fit_keep_height(ui);
            ImGui::End();
        });
    // Only the second frame's answer is checked, since the loop overwrites the first; a request
    // may therefore linger for one frame after the editor has gone.
    EXPECT_FALSE(drawn);
}

TEST(SynthEditor, ShortDisplayValuesReadAsSilenceAndTheKnobsStillEdit) {
    SynthRig r;
    // Too few values, and all of them 1 rather than 0, so any that were read in spite of the short
    // length would show up as a voice or an offset.
    r.display.assign(100, 1.0f);
    r.harness.frames_until_idle(r.body());
    const editors::PaintRecording rec = r.record();
    EXPECT_EQ(r.state.effects.synth.voice_count, 0u);
    EXPECT_EQ(r.state.effects.synth.live_offsets, std::vector<float>(28, 0.0f));
    const std::optional<editors::Vec2> knob = knob_below(rec, "Noise");
    ASSERT_TRUE(knob);
    // Dragging upwards raises the value. This shows that the missing display data affects only
    // what is shown, not the editing.
    r.harness.drag(*knob, { knob->x, knob->y - 30.0f }, 6);
    r.harness.frames_until_idle(r.body());
    EXPECT_GT(r.param("noise"), 0.0f);
}

TEST(SynthEditor, RowsTakeTheColumnWidthsAndThePictureFillsTheRoomAFrameLate) {
    SynthRig r;
    synth_shared_choices().view = 2;
    r.harness.frames_until_idle(r.body());
    r.state.effects.synth.last_view = 0;  // as if the view had just changed
    const std::vector<editors::Rect> first = wells(r.record());
    // Guards the indexing below. Wells come in painting order: the picture, the three cards of the
    // first row, then the voice row's card.
    ASSERT_GE(first.size(), 5u);
    const editors::Rect picture = first[0];
    // On a view's first frame the picture takes its least height, as the room left by the rows
    // under it is only known once they have been laid out.
    EXPECT_EQ(picture.height(), 56.0f);
    // The picture spans all the columns, so its width is the one that the column widths are
    // divided from.
    const std::array<float, 3> widths = editors::synth_column_widths(picture.width());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[1 + i].width(), widths[i]);
        EXPECT_EQ(first[1 + i].height(), 128.0f);
        EXPECT_EQ(first[1 + i].min.y, first[1].min.y);
    }
    EXPECT_EQ(first[2].min.x - first[1].max.x, 8.0f);
    EXPECT_EQ(first[4].width(), widths[0]);
    EXPECT_EQ(first.size(), 5u) << "without Expert the voice row's second column holds no card";
    EXPECT_GE(first[4].height(), 100.0f) << "offered 100 points, it takes what its content needs";
    EXPECT_EQ(first[4].min.y - first[1].max.y, 8.0f);

    // The view has not changed since the last frame, so this one can use the measured room and the
    // picture grows.
    const editors::PaintRecording later = r.record();
    const std::vector<editors::Rect> next = wells(later);
    EXPECT_GT(next[0].height(), 56.0f);
    std::optional<editors::Rect> white;
    for (const editors::Shape& s : later)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == editors::Rgba::rgb(232, 232, 232))
            white = s.rect;
    ASSERT_TRUE(white) << "the piano's keys";
    EXPECT_EQ(white->height(), 84.0f);
    EXPECT_NEAR(white->max.y, 900.0f, 24.0f) << "the piano ends at the bottom of the window";

    synth_shared_choices().view = 5;
    // Recognises the cards by their exact computed width, and draws a new frame in each call, so
    // it must be called again after a parameter changes.
    const auto macro_cards = [&] {
        std::vector<editors::Rect> cards;
        for (const editors::Rect& w : wells(r.record()))
            if (w.width() == editors::macro_card_width(picture.width()))
                cards.push_back(w);
        return cards;
    };
    for (const editors::Rect& card : macro_cards())
        EXPECT_EQ(card.height(), 190.0f);
    // Three slots with the same source land in one card, and the repeated target still takes a row
    // for each slot. At 26 points a row that card needs 190 + 3 * 26 = 268.
    for (int slot : { 1, 2, 3 }) {
        r.set("mod" + std::to_string(slot) + "_source", 8.0f);
        r.set("mod" + std::to_string(slot) + "_target", 3.0f);
    }
    // A different source puts this slot in another card, which has one row but must still match
    // the tallest at 268.
    r.set("mod4_source", 10.0f);
    r.set("mod4_target", 1.0f);
    const std::vector<editors::Rect> cards = macro_cards();
    ASSERT_EQ(cards.size(), 4u);
    for (const editors::Rect& card : cards)
        EXPECT_EQ(card.height(), 268.0f);
}

TEST(SynthEditor, TheSimplePanelSplitsAtSeventyPercent) {
    SynthRig r;
    r.harness.frames_until_idle(r.body());
    // A last view other than the one being drawn makes the next frame count as the view's first,
    // so the picture has its least height and the positions below it are predictable.
    r.state.effects.synth.last_view = 5;
    const editors::PaintRecording rec = r.record();
    const std::vector<editors::Rect> w = wells(rec);
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0].height(), 120.0f) << "the tall picture's least height on the view's first frame";
    const editors::Rect panel = w[1];
    EXPECT_EQ(panel.height(), 172.0f);
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(w[2].min.y, panel.max.y + 8.0f) << "the row of cards follows 8 points below";
    EXPECT_EQ(w[2].height(), 100.0f);
    const float left = panel.min.x + 16.0f;
    // Seventy percent of the width inside the 16 point margins, not of the whole panel. For a
    // panel from 0 to 1032, left is 16, the inner width 1000 and the split 716.
    const float split = left + (panel.max.x - 16.0f - left) * 0.7f;
    bool line = false;
    // The position is compared exactly, so the expression for split has to round as the editor's
    // own does. In a panel 172 high the line runs from 20 below the top to 38 above the bottom,
    // 114 points.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Line && s.points.size() == 2 && s.points[0].x == split &&
            s.points[0].y == panel.min.y + 20.0f && s.points[1].y == panel.max.y - 38.0f)
            line = true;
    EXPECT_TRUE(line);
    EXPECT_NE(test::painted_text(rec, "Right-click a knob to assign it to a MIDI controller, or to automate it"),
              nullptr);
}

TEST(SynthEditor, ModulatableKnobsAddModulateByToTheMidiLearnMenu) {
    struct Case {
        std::uint64_t view;
        const char* caption;
        bool modulate;
    };
    // The Simple view's big sub and noise knobs and the macros offer MIDI
    // learn alone; the Oscillators view's sub and noise knobs are modulated.
    for (const Case c : { Case{ 1, "Noise", true }, Case{ 1, "Sub", true }, Case{ 0, "Noise", false },
                          Case{ 0, "Macro 1", false } }) {
        SCOPED_TRACE(c.caption);
        SynthRig r;
        synth_shared_choices().view = c.view;
        r.harness.frames_until_idle(r.body());
        const editors::PaintRecording before = r.record();
        const std::optional<editors::Vec2> below = knob_below(before, c.caption);
        ASSERT_TRUE(below);
        const editors::Vec2 knob = *below;
        // The pointer rests on the knob for settled frames first, so the right click meets a
        // control that is already hovered.
        r.harness.move_to(knob);
        r.harness.frames_until_idle(r.body());
        r.harness.click(knob, editors::PointerButton::Secondary);
        r.harness.frames_until_idle(r.body());
        // The menu's rows are the toolkit's own, not painted shapes: count
        // them by the open menu's content height.
        float rows = 0.0f;
        // A failed ASSERT in here leaves only the lambda. The rows then stay at 0, so the check
        // after the frame fails as well and does not pass by accident.
        r.harness.frame([&](editors::Ui& ui) {
            r.body()(ui);
            const ImGuiContext& g = *ImGui::GetCurrentContext();
            ASSERT_FALSE(g.OpenPopupStack.empty());
            const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
            ASSERT_NE(popup, nullptr);
            // Content of n rows has n text heights but only n - 1 gaps; adding one gap makes it
            // divide evenly. With text of 13 and a gap of 4, two rows are 30 high, and (30 + 4) /
            // 17 = 2.
            rows = (popup->ContentSize.y + ImGui::GetStyle().ItemSpacing.y) / ImGui::GetTextLineHeightWithSpacing();
        });
        // The tolerance allows for small differences in row height while still keeping one row
        // apart from two.
        EXPECT_NEAR(rows, c.modulate ? 2.0f : 1.0f, 0.3f) << "\"MIDI learn\", then \"Modulate by\" when it may be moved";
    }
}

TEST(SynthEditor, TheScreenshotRunPicksTheViewAndPlaysAChordOnTheTwentiethCall) {
    const test::ScopedEnv synth("ORVELLA_SCREENSHOT_SYNTH", "1");
    const test::ScopedEnv view("ORVELLA_SCREENSHOT_VIEW", "filter");
    // Both kinds of owner get the view change, but only a track has an instrument to play, so the
    // master run must leave the queue empty.
    for (const ChainOwner owner : { ChainOwner::track(1), ChainOwner::master() }) {
        SynthRig r(owner);
        // The call count is shared by all editors and outlives a rig, so each run has to start it
        // from zero.
        reset_synth_screenshot_count();
        r.harness.frame(r.body());
        EXPECT_EQ(r.state.effects.synth.last_view, 0);
        // The run moves on by counting frames, so the editor has to ask for the next one itself;
        // without input nothing else would bring it.
        EXPECT_TRUE(r.harness.ui().repaint_wanted());
        r.harness.frame(r.body());
        EXPECT_EQ(r.state.effects.synth.last_view, 2) << "Filter and envelope from the second frame";
        for (int call = 3; call <= 19; ++call)
            r.harness.frame(r.body());
        EXPECT_TRUE(r.rig.engine->midi.empty());
        r.harness.frame(r.body());
        std::vector<std::pair<std::uint64_t, std::uint32_t>> chord;
        // Each entry pairs the track's id with a packed note-on: status 0x90, the note, velocity
        // 100. Notes 57, 60 and 64 are A, C and E, an A minor chord. For the master the list stays
        // empty and the same comparison holds.
        if (owner.kind == ChainOwner::Kind::Track)
            for (const std::uint8_t note : { 57, 60, 64 })
                chord.emplace_back(1, static_cast<std::uint32_t>(midi::pack_midi_word(0x90, note, 100)));
        EXPECT_EQ(r.rig.engine->midi, chord);
        // Calls 21 to 25. An unchanged size shows both that the chord is not repeated and that no
        // note-offs follow.
        for (int call = 0; call < 5; ++call)
            r.harness.frame(r.body());
        EXPECT_EQ(r.rig.engine->midi.size(), chord.size()) << "sent once, never released";
    }

    // The same run on a real engine, its blocks run by hand as the dummy
    // back-end's stream would: silent until the twentieth call, then the
    // chord sounds from the track's instrument.
    SynthRig real(ChainOwner::track(1), true);
    const std::unique_ptr<engine::EngineProcessor> processor = real.doc->build_processor(48000, 256);
    real.doc->poll();
    // The buffers hold 256 frames, the same block size the processor was built for.
    engine::AudioBuffers buffers(2, 2, 256);
    // Runs eight blocks and returns the largest absolute sample over all output channels. That is
    // 2048 frames, about 43 ms at 48 kHz. It moves the engine on, so each call hears the stretch
    // after the last one.
    const auto loudest = [&] {
        float peak = 0.0f;
        for (int block = 0; block < 8; ++block) {
            processor->process(buffers.block(256));
            for (const std::vector<float>& channel : buffers.output)
                for (const float v : channel)
                    peak = std::max(peak, std::abs(v));
        }
        return peak;
    };
    // The loop above left the count at 25, past the call that plays the chord; without the reset
    // the real engine would stay silent.
    reset_synth_screenshot_count();
    for (int call = 1; call <= 19; ++call)
        real.harness.frame(real.body());
    // Exactly zero, not merely quiet: before the chord nothing may sound at all.
    EXPECT_EQ(loudest(), 0.0f);
    real.harness.frame(real.body());
    EXPECT_GT(loudest(), 0.01f) << "the chord is heard in the output";
    // Puts the shared count back, so that tests run later in the same process do not inherit it.
    reset_synth_screenshot_count();
}

} // namespace
} // namespace orvella::ui
