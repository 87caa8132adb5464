// The right-click menu of learnable controls, driven by the headless harness:
// its entries, forgetting a binding, and arming two controls in a row.

#include "keys/midi_learn_menu.hpp"

#include "support/document_fixture.hpp"
#include "support/notice_texts.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::PointerButton;
using editors::Sense;
using editors::Vec2;

// The id must equal the one MenuRig gives its track (1), since both controls name their owner
// through it.
const ChainOwner k_track = ChainOwner::track(1);
// The target points at insert 10, which MenuRig creates with the effect "utility". The range -48
// to 24 is the one stored in the learned binding there.
const LearnableControl k_knob{ k_track, AutomationTarget::param_of(10, "gain"), -48.0f, 24.0f };
const LearnableControl k_fader{ k_track, AutomationTarget::gain(), -60.0f, 12.0f };
// body() starts each 40 by 20 area 20 left of and 10 above its point, so these are the centres:
// the knob covers x 40 to 80 and y 30 to 50, and a click on the point lands inside.
const Vec2 k_knob_at{ 60, 40 };
const Vec2 k_fader_at{ 60, 400 };

// What the open menu showed this frame: the item drawn last before the
// caller's own entries, and where those began.
struct Shown {
    // Empty while no popup window is open. body() resets the whole struct first, so nothing from
    // an earlier frame survives.
    std::optional<Vec2> popup{};
    ImGuiID last_item = 0;
    ImRect last_rect{};
    ImGuiID forget_id = 0;
    ImGuiID learn_id = 0;
    // Doubles as the sign that the caller's callback ran: it has a value only in a frame that drew
    // the extra entries.
    std::optional<float> extra_y{};
    bool extra_clicked = false;
};

// Member order matters. `file` is built from `dir`, and `doc` is created from rig.env(), so both
// sources come first; destruction runs in reverse, ending the document before the rig and the
// folder.
struct MenuRig {
    testing::TempDir dir;
    std::filesystem::path file = dir / "config" / "orvella" / "midi_learn.json";
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 600, 600 } };
    Shown shown;

    // Sets up two bindings of the same knob: controller 74 in the learn cell and controller 75 in
    // the project. The cell has to be in the rig before rig.env() is handed to the document,
    // because the test later reads it through doc->learned().
    MenuRig() {
        rig.learned = std::make_shared<MidiLearnCell>(file);
        // Channels are stored from 0 and shown from 1: the pair { 0, 74 } becomes "CC 74, ch 1" in
        // the menu entry.
        rig.learned->load() = { { 0, 74, "utility", "gain", -48.0f, 24.0f } };
        Project p = Project::create("Menu", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = 10, .effect = "utility" });
        p.tracks.emplace_back(std::move(track));
        // An older project's own binding of the same control goes with it.
        p.midi_map.push_back({ 0, 75, 1, k_knob.target, -48.0f, 24.0f });
        // Keeps ids handed out later clear of the hand-picked 1 and 10.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }

    // Draws one frame with both controls and records what the knob's menu looked like. The fader's
    // menu gets no callback, so with that menu open only `popup` is filled.
    void body(editors::Ui& ui) {
        shown = {};
        ImGui::SetCursorScreenPos({ k_knob_at.x - 20, k_knob_at.y - 10 });
        const editors::Response knob = ui.allocate({ 40, 20 }, Sense::Click);
        attach_midi_learn_menu(ui, knob, *doc, k_knob, [&](editors::Ui&) {
            // The item id and rectangle have to be read before the MenuItem call below, which
            // itself becomes the last item.
            shown.last_item = ImGui::GetItemID();
            shown.last_rect = { ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
            // ImGui hashes a label with the current window's id stack, so these ids match the real
            // entries only when computed here, inside the open menu.
            shown.forget_id = ImGui::GetID("Forget MIDI mapping (CC 74, ch 1)");
            shown.learn_id = ImGui::GetID("MIDI learn");
            shown.extra_y = ImGui::GetCursorScreenPos().y;
            shown.extra_clicked = ImGui::MenuItem("Modulate by");
        });
        ImGui::SetCursorScreenPos({ k_fader_at.x - 20, k_fader_at.y - 10 });
        const editors::Response fader = ui.allocate({ 40, 20 }, Sense::Click);
        attach_midi_learn_menu(ui, fader, *doc, k_fader);
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // A popup just opened can be on the stack before its window exists, hence the null check.
        if (!g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window != nullptr)
            shown.popup = Vec2{ g.OpenPopupStack.back().Window->Pos.x, g.OpenPopupStack.back().Window->Pos.y };
    }
    // The extra frame after the harness goes idle refills `shown` once more, so the tests read the
    // settled menu.
    void run() {
        harness.frames_until_idle([&](editors::Ui& ui) { body(ui); });
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    void right_click(Vec2 at) {
        harness.move_to(at).click(at, PointerButton::Secondary);
        run();
    }
    void click(Vec2 at) {
        harness.move_to(at).click(at);
        run();
    }
    /** The first entry of the open menu. */
    Vec2 first_entry() const {
        // Estimates a point in the top row: 30 in from the left edge, and 6 below the window
        // padding. It dereferences `popup`, so a test must assert that the menu is open first.
        return { shown.popup->x + 30, shown.popup->y + ImGui::GetStyle().WindowPadding.y + 6 };
    }
};

// Forgetting has to clear the learn cell, its file on disk and the project's own binding with a
// single click. The test then opens the menu again to see the entry gone.
TEST(MidiLearnMenu, AMappedControlOffersToForgetItsControllerAndForgettingIsOneStep) {
    MenuRig m;
    m.run();
    EXPECT_FALSE(m.shown.popup) << "closed until right-clicked";

    m.right_click(k_knob_at);
    ASSERT_TRUE(m.shown.popup);
    ASSERT_TRUE(m.shown.extra_y) << "the caller's entries are drawn";
    EXPECT_EQ(m.shown.last_item, m.shown.forget_id) << "the learned controller, its channel counted from 1";
    EXPECT_GE(*m.shown.extra_y, m.shown.last_rect.Max.y) << "the caller's entries follow the MIDI ones";

    // Clicks the centre of the last MIDI entry, which the check above has shown to be the forget
    // entry.
    m.click({ (m.shown.last_rect.Min.x + m.shown.last_rect.Max.x) / 2,
              (m.shown.last_rect.Min.y + m.shown.last_rect.Max.y) / 2 });
    EXPECT_FALSE(m.shown.popup) << "a choice closes the menu";
    EXPECT_TRUE(m.doc->learned().load().empty());
    // The second argument is a size limit of 64 * 2^20 bytes, or 64 MiB.
    auto text = read_whole_file(m.file, std::uint64_t{ 64 } << 20);
    ASSERT_TRUE(text.ok());
    EXPECT_TRUE(parse_midi_learn(*text).empty()) << "the learn file is written again";
    EXPECT_TRUE(m.doc->project().midi_map.empty());
    // Two bindings went, controller 74 and controller 75, yet there is one undo step.
    ASSERT_EQ(m.doc->history.undo_stack.size(), 1u);
    EXPECT_EQ(m.doc->history.undo_stack.back().label, "Forget MIDI mapping");

    // Without a binding only "MIDI learn" comes before the caller's entries.
    m.right_click(k_knob_at);
    ASSERT_TRUE(m.shown.extra_y);
    EXPECT_EQ(m.shown.last_item, m.shown.learn_id);
}

// A document holds one optional learn target, so arming the fader replaces the knob's request
// instead of queueing behind it.
TEST(MidiLearnMenu, LearningOnTwoControlsLeavesOnlyTheSecondPending) {
    MenuRig m;
    m.right_click(k_knob_at);
    ASSERT_TRUE(m.shown.popup);
    // The knob is bound here, so its menu also has the forget entry; the first row is still the
    // learning one, as the armed target shows.
    m.click(m.first_entry());
    EXPECT_FALSE(m.shown.popup);
    ASSERT_TRUE(m.doc->learn_target);
    EXPECT_EQ(m.doc->learn_target->target, k_knob.target);

    m.right_click(k_fader_at);
    ASSERT_TRUE(m.shown.popup);
    m.click(m.first_entry());
    ASSERT_TRUE(m.doc->learn_target);
    EXPECT_EQ(m.doc->learn_target->target, AutomationTarget::gain());
    // The range comes from k_fader, not from the knob armed before it.
    EXPECT_EQ(m.doc->learn_target->min, -60.0f);
    EXPECT_EQ(m.doc->learn_target->max, 12.0f);
    // Each arming posts its own notice, even though the text is the same.
    EXPECT_EQ(notice_texts(m.doc->notices),
              (std::vector<std::string>{ "MIDI learn: move a controller", "MIDI learn: move a controller" }));
    // Arming alone changes nothing that could be undone.
    EXPECT_TRUE(m.doc->history.undo_stack.empty());
}

} // namespace
} // namespace orvella::ui
