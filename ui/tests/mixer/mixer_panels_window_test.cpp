// The groups and snapshots panels in a real window on a private X server,
// as the mixer's menus show them: a popup over a project of three tracks,
// clicked and typed into frame by frame.

#include "orvella/ui/mixer/groups_panel.hpp"
#include "mixer/snapshots_panel.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Vec2;
using test::drawn_text;
using test::painted_text;

// Which panel the popup holds. The tests set it between frames, and None makes the popup close
// itself.
enum class Shown { Groups, Snapshots, None };

// One of the panels in an open popup, as a menu of the mixer window holds it.
class PanelFrames final : public editors::FrameworkApp {
public:
    // Both arguments are kept as references, so a test can change the document or the panel shown
    // and the next frame draws the change. They must outlive this object.
    PanelFrames(Document& document, Shown& shown) : document_(document), shown_(shown) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        // The popup is opened again whenever ImGui has closed it, for example after a click
        // outside. OpenPopup and BeginPopup are both called inside "host", as ImGui derives a
        // popup's id from the window it is named in.
        if (shown_ != Shown::None && !ImGui::IsPopupOpen("panel"))
            ImGui::OpenPopup("panel");
        ImGui::SetNextWindowPos({ 10, 10 });
        if (ImGui::BeginPopup("panel")) {
            // CloseCurrentPopup acts on the popup being built, so the None case has to be handled
            // between BeginPopup and EndPopup.
            if (shown_ == Shown::Groups)
                groups_panel(ui, document_);
            else if (shown_ == Shown::Snapshots)
                snapshots_panel(ui, document_);
            else
                ImGui::CloseCurrentPopup();
            // ImGui wants EndPopup only after a BeginPopup that returned true, while End below is
            // due whatever Begin returned.
            ImGui::EndPopup();
        }
        ImGui::End();
    }

private:
    Document& document_;
    Shown& shown_;
};

struct Window {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t kick = 0, snare = 0, hat = 0;
    std::optional<Document> doc{};
    Shown shown = Shown::Groups;
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<PanelFrames> frames{};

    // Without a server this returns early and leaves the document, session and frames empty, so a
    // test must check the server and ready() before it uses them.
    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Panels", 48000);
        kick = p.add_track("Kick");
        snare = p.add_track("Snare");
        hat = p.add_track("Hat");
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        session = test::open_test_window({ 1100, 600 });
        // The frames exist exactly when the session does, which is why frame() tests the session
        // alone before it dereferences both.
        if (session)
            frames.emplace(*doc, shown);
        // ImGui hides a popup that sizes itself to its contents while it first measures them, so
        // one frame would not be enough to find texts in it.
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    void frame(int count = 1) {
        for (int i = 0; i < count && session; ++i)
            session->frame(*frames);
    }
    editors::PaintRecording record() { return test::record_frame(*session, *frames); }
    void push(InputEvent e) { session->ui().push_event(e); }
    // Looks in the draw data of the last frame drawn. After a change to the document a frame has
    // to run first, or the point belongs to the old picture.
    Vec2 at(std::string_view text, std::size_t nth = 0) const {
        return test::text_point(ImGui::GetDrawData(), text, nth);
    }
    void click(Vec2 pos) { test::click_frames(*session, *frames, pos); }
    void type(std::string text) {
        push(test::typed(std::move(text)));
        frame(2);
    }
    // Press and release are both queued before the first frame runs.
    void key(editors::Key k) {
        push(test::key_event(k, true));
        push(test::key_event(k, false));
        frame(3);
    }
    // The frames refer to the document and are drawn by the session, so they go first. Both are
    // gone before the members declared above them, the server among them, are destroyed.
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(MixerPanelsWindow, GroupsAreMadeRenamedLinkedAndSwitchedOff) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    const editors::PaintRecording empty = w.record();
    EXPECT_NE(painted_text(empty, "0 track(s) selected"), nullptr);
    EXPECT_NE(painted_text(empty, "No groups yet. Members of a group share level changes, mute, solo, arm, editing "
                                  "and more."),
              nullptr);
    // With nothing selected the click must leave the project without a group.
    w.click(w.at("Group selected tracks"));
    EXPECT_TRUE(doc.project().groups.empty());

    // The selection is set on the document directly, so frames have to run before the panel is
    // clicked with it.
    doc.selected_tracks = { w.kick, w.snare };
    w.frame(2);
    w.click(w.at("Group selected tracks"));
    doc.selected_tracks = { w.hat };
    w.frame(2);
    w.click(w.at("Group selected tracks"));
    ASSERT_EQ(doc.project().groups.size(), 2u);
    EXPECT_EQ(doc.project().groups[0].name, "Group 1");
    EXPECT_EQ(doc.project().groups[0].color, (Color{ 230, 176, 60 }));
    // The undo depth after both groups were made. The counts below are relative to it, so they
    // don't depend on how many steps came before.
    const std::size_t made = doc.history.undo_stack.size();

    w.click(w.at("Group 1"));
    w.key(editors::Key::End);
    w.type("a");
    w.type("b");
    w.click(w.at("Group 2"));
    w.key(editors::Key::End);
    w.type("c");
    EXPECT_EQ(doc.project().groups[0].name, "Group 1ab");
    EXPECT_EQ(doc.project().groups[1].name, "Group 2c");
    // Three typed texts make two steps: "a" and "b" go into the same name and merge, while "c"
    // goes into another group's name and starts a step of its own.
    ASSERT_EQ(doc.history.undo_stack.size(), made + 2);
    EXPECT_EQ(doc.history.undo_stack[made].label, "Rename group");
    EXPECT_EQ(doc.history.undo_stack[made + 1].label, "Rename group");

    const Vec2 pan = w.at("Pan");
    const Vec2 row = w.at("Group 1ab");
    // The x comes from the "Pan" text and the y from the group's name, so the click lands where
    // that column crosses that row.
    w.click({ pan.x + 2, row.y });
    EXPECT_TRUE(doc.project().groups[0].pan);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Group links");
    EXPECT_EQ(doc.history.undo_stack.size(), made + 3);

    // Hat joins the first group and leaves its own.
    w.click(w.at("Add selected", 0));
    // Hat is still the selected track from the second grouping. A track belongs to one group at a
    // time, so joining here empties "Group 2c", which stays in the list without members.
    EXPECT_EQ(doc.project().groups[0].tracks, (std::vector{ w.kick, w.snare, w.hat }));
    EXPECT_TRUE(doc.project().groups[1].tracks.empty());
    const editors::PaintRecording rows = w.record();
    // Two names are written out and the rest is cut to an ellipsis with the full count, here 3.
    EXPECT_NE(painted_text(rows, "Kick, Snare, \xE2\x80\xA6 (3)"), nullptr);
    EXPECT_NE(painted_text(rows, "none"), nullptr);

    const std::size_t steps = doc.history.undo_stack.size();
    const std::uint64_t count = doc.history.change_count;
    const Vec2 on = w.at("Groups on");
    // The click goes to the left of the label's text, onto the box it belongs to.
    w.click({ on.x - 14, on.y });
    EXPECT_TRUE(doc.project().groups_off);
    // The switch counts as a change to the project but adds no undo step. The next undo therefore
    // takes back the join, and the switch returns to its earlier state along with it.
    EXPECT_EQ(doc.history.change_count, count + 1);
    EXPECT_EQ(doc.history.undo_stack.size(), steps);
    EXPECT_EQ(doc.history.undo(), "Join group");
    EXPECT_FALSE(doc.project().groups_off);
}

TEST(MixerPanelsWindow, SnapshotsAreSavedRecalledAndKeepATypedName) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    // The popup is already open with the groups panel. Only its contents change, as the value does
    // not pass through None.
    w.shown = Shown::Snapshots;
    w.frame(3);
    doc.history.edit("Level", std::nullopt, [&](Project& p) { p.track_mut(w.kick)->gain_db = -6.0f; });
    w.frame(2);
    // "Mix A" is the name proposed for the next snapshot. Enter saves under it, and the proposal
    // moves on to "Mix B".
    w.click(w.at("Mix A"));
    w.key(editors::Key::Enter);
    ASSERT_EQ(doc.project().snapshots.size(), 1u);
    EXPECT_EQ(doc.project().snapshots[0].name, "Mix A");
    EXPECT_FALSE(drawn_text(ImGui::GetDrawData(), "Mix B").empty());

    // The level is moved away from the saved -6 dB, so that the recall below has something to
    // bring back.
    doc.history.edit("Level", std::nullopt, [&](Project& p) { p.track_mut(w.kick)->gain_db = 0.0f; });
    w.frame(2);
    w.click(w.at("Mix A"));
    EXPECT_EQ(doc.history.undo_stack.back().label, "Recall Mix A");
    EXPECT_EQ(doc.project().track(w.kick)->gain_db, -6.0f);

    // The name is typed but not confirmed with Enter, so the project must still hold one snapshot
    // at the end.
    w.click(w.at("Mix B"));
    w.key(editors::Key::End);
    w.type("2");
    w.shown = Shown::None;
    w.frame(4);
    EXPECT_TRUE(drawn_text(ImGui::GetDrawData(), "Mix B2").empty());
    w.shown = Shown::Snapshots;
    w.frame(4);
    EXPECT_FALSE(drawn_text(ImGui::GetDrawData(), "Mix B2").empty()) << "the typed name survives the popup";
    EXPECT_EQ(doc.project().snapshots.size(), 1u);
}

} // namespace
} // namespace orvella::ui
