// The bypass switches and the chain header in a real window on a private X
// server: the global bypass lights every track's switch, Ctrl keeps a click
// off the track's Fx-linked group, each "Global bypass" click is an undo
// step, "Same loudness" is none but marks the project changed, and "Rack"
// makes the chain the Rack's and asks for the Rack pane.

#include "mixer/chain_header.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr float k_track_row = 90.0f;
constexpr float k_row_pitch = 30.0f;

class HeaderFrames final : public editors::FrameworkApp {
public:
    HeaderFrames(PaneState& view, Document& document, std::vector<std::uint64_t> tracks)
        : view_(view), document_(document), tracks_(std::move(tracks)) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        ImGui::SetCursorScreenPos({ 10.0f, 10.0f });
        ImGui::BeginChild("master", { 200.0f, 70.0f });
        strip_chain_header(view_, ui, document_, ChainOwner::master(), "INSERTS", true);
        ImGui::EndChild();
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            ImGui::SetCursorScreenPos({ 10.0f, k_track_row + k_row_pitch * static_cast<float>(i) });
            ImGui::PushID(static_cast<int>(i));
            ImGui::BeginChild("track", { 200.0f, 20.0f });
            strip_chain_header(view_, ui, document_, ChainOwner::track(tracks_[i]), "INSERTS", true);
            ImGui::EndChild();
            ImGui::PopID();
        }
        ImGui::End();
    }

private:
    PaneState& view_;
    Document& document_;
    std::vector<std::uint64_t> tracks_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t kick = 0, snare = 0, bass = 0;
    std::optional<Document> doc{};
    PaneState view{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<HeaderFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Bypass", 48000);
        kick = p.add_track("Kick");
        snare = p.add_track("Snare");
        bass = p.add_track("Bass");
        TrackGroup g;
        g.name = "Drums";
        g.active = true;
        g.fx = true;
        g.tracks = { kick, snare };
        p.groups.push_back(g);
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        session = test::open_test_window({ 300, 200 });
        if (session)
            frames.emplace(view, *doc, std::vector{ kick, snare, bass });
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    const Track& track(std::uint64_t id) const { return *doc->project().track(id); }
    // The nth place a text is drawn, after a frame that shows it.
    Vec2 at(std::string_view text, std::size_t nth = 0) { return test::text_point(ImGui::GetDrawData(), text, nth); }
    void click(Vec2 where) {
        move(where);
        button(true);
        button(false);
        frame(2);
    }
    void hold_ctrl(bool down) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers.ctrl = e.modifiers.command = down;
        push(e);
        frame();
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(ChainHeaderWindow, BypassScopesStepsAndTheRackButton) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    // "Bypass" is drawn in "Bypass master" first, then once per track.
    ASSERT_EQ(test::drawn_text(ImGui::GetDrawData(), "Bypass").size(), 4u);

    // Two clicks on "Global bypass": two steps, each closing the merge.
    w.click(w.at("Global bypass"));
    EXPECT_TRUE(doc.project().all_fx_off);
    w.move({ 250.0f, 190.0f });
    w.frame(2);
    w.click(w.at("Global bypass"));
    EXPECT_FALSE(doc.project().all_fx_off);
    ASSERT_EQ(doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(doc.history.undo_stack[0].label, "Bypass all inserts");
    EXPECT_EQ(doc.history.undo_stack[1].label, "Bypass all inserts");
    EXPECT_FALSE(doc.history.merge_open);

    // Under the global bypass the bass's switch names it, its own flag clear.
    doc.history.change_without_step([](Project& p) { p.all_fx_off = true; });
    w.frame(2);
    const Vec2 bass_pill = w.at("Bypass", 3);
    w.move(bass_pill);
    w.frame(2);
    // The tooltip runs past the small window's edge: its start is enough.
    EXPECT_FALSE(test::drawn_text(ImGui::GetDrawData(), "Every effect is bypassed by the global").empty());
    EXPECT_FALSE(w.track(w.bass).fx_off);
    doc.history.change_without_step([](Project& p) { p.all_fx_off = false; });

    // Ctrl on the kick: the kick alone, the snare of its Fx-linked group not.
    w.hold_ctrl(true);
    w.click(w.at("Bypass", 1));
    w.hold_ctrl(false);
    EXPECT_TRUE(w.track(w.kick).fx_off);
    EXPECT_FALSE(w.track(w.snare).fx_off);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Bypass inserts");
    // Without Ctrl the group follows.
    w.click(w.at("Bypass", 2));
    EXPECT_TRUE(w.track(w.snare).fx_off);
    EXPECT_TRUE(w.track(w.kick).fx_off) << "the kick was already off and follows the snare's new state";

    // "Same loudness": no step, one change more.
    const std::size_t steps = doc.history.undo_stack.size();
    const std::uint64_t changes = doc.history.change_count;
    w.click(w.at("Same loudness"));
    EXPECT_TRUE(doc.project().all_fx_matched);
    EXPECT_EQ(doc.history.undo_stack.size(), steps);
    EXPECT_EQ(doc.history.change_count, changes + 1);

    // "Rack" on the bass's header: its chain in the rack, the pane revealed.
    w.click(w.at("Rack", 3));
    EXPECT_EQ(doc.selected_tracks, std::vector<std::uint64_t>{ w.bass });
    ASSERT_FALSE(w.view.pending_actions.empty());
    EXPECT_EQ(w.view.pending_actions.back(), Action::RevealRack);
}

} // namespace
} // namespace orvella::ui
