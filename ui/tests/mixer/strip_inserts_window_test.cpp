// Two strips' INSERTS sections in a real window on a private X server, with
// the document's own engine: an effect dragged from one strip onto the other
// is copied, and a Ctrl+click removes it again, frame by frame as the window
// layer delivers the input.

#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Vec2;

// Drives two strips' insert sections with real window input and checks the outcome in the
// document. In each frame ui() clears the view's drop targets, draws one section per strip and
// then applies a drop, so that state passes between the steps through the shared PaneState. Window
// builds the project, the document and the session, and the test reads back the tracks' inserts
// and the undo labels after the input frames have run.
class InsertFrames final : public editors::FrameworkApp {
public:
    InsertFrames(Document& document, PaneState& view, std::vector<std::pair<std::uint64_t, std::string>> strips)
        : document_(document), view_(view), strips_(std::move(strips)) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        clear_insert_drop_targets(view_);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 2.0f));
        for (std::size_t i = 0; i < strips_.size(); ++i) {
            const ChainOwner owner = ChainOwner::track(strips_[i].first);
            // The strips start at x = 0 and x = 130, so the test's x = 50 and x = 180 are the same
            // 50 units into Kick and into Bass. Changing this spacing moves the pointer positions
            // below with it.
            ImGui::SetCursorScreenPos({ 130.0f * static_cast<float>(i), 0.0f });
            ImGui::BeginGroup();
            strip_inserts_section(view_, ui, document_, owner, document_.project().inserts(owner), 102.92f,
                                  strips_[i].second, false, true);
            ImGui::EndGroup();
        }
        ImGui::PopStyleVar();
        // Comes after the loop because the drop goes to Bass, the second strip, which is not drawn
        // yet while the first one is.
        apply_insert_drop(view_, ui, document_);
        ImGui::End();
    }

private:
    Document& document_;
    PaneState& view_;
    std::vector<std::pair<std::uint64_t, std::string>> strips_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t kick = 0, bass = 0;
    // Empty until the constructor has a running server. InsertFrames keeps a reference to the
    // document inside, so it must not be replaced while frames exists.
    std::optional<Document> doc{};
    PaneState view = mixer_windows(nullptr);
    // Owns the session and hides the base's member of the same name, which is given the plain
    // pointer in the constructor.
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<InsertFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Inserts", 48000);
        kick = p.add_track("Kick");
        bass = p.add_track("Bass");
        p.add_insert(ChainOwner::track(kick), "channel", {});
        p.add_insert(ChainOwner::track(kick), "eq", {});
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        doc->poll();
        session = test::open_test_window({ 300, 200 });
        if (session)
            frames.emplace(*doc, view, std::vector<std::pair<std::uint64_t, std::string>>{ { kick, "Kick" },
                                                                                          { bass, "Bass" } });
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        // The test reads the draw data directly after construction, so frames have to be drawn
        // before it.
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    // Sets both flags together, so code that asks for either one sees the key, and runs a frame
    // before the next input is sent.
    void ctrl(bool down) {
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers.ctrl = e.modifiers.command = down;
        push(e);
        frame();
    }
    std::vector<std::string> effects(std::uint64_t track) const {
        std::vector<std::string> out;
        for (const Insert& i : doc->project().inserts(ChainOwner::track(track)))
            out.push_back(i.effect);
        return out;
    }
    // Frames refers to the document and the view and goes first; the session then closes while the
    // X server member is still alive.
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(StripInsertsWindow, AnEffectDraggedOntoAnotherStripIsCopiedAndCtrlClickRemovesIt) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    EXPECT_FALSE(test::drawn_text(ImGui::GetDrawData(), "Kesto-EQ").empty());

    w.move({ 50.0f, 9.0f });
    w.button(true);
    // Eight steps of 16 end at x = 50 + 128 = 178, which is 48 into Bass. The button stays down,
    // so the label below is read in mid-drag.
    for (int i = 1; i <= 8; ++i)
        w.move({ 50.0f + 16.0f * static_cast<float>(i), 9.0f });
    EXPECT_FALSE(test::drawn_text(ImGui::GetDrawData(), "+ Kesto-EQ").empty()) << "the label says it copies";
    w.button(false);
    w.frame(2);
    EXPECT_EQ(w.effects(w.bass), std::vector<std::string>{ "eq" });
    EXPECT_EQ(w.effects(w.kick), (std::vector<std::string>{ "channel", "eq" }));
    ASSERT_FALSE(w.doc->history.undo_stack.empty());
    EXPECT_EQ(w.doc->history.undo_stack.back().label, "Copy insert");

    // Ctrl is held over both the press and the release, and let go only afterwards.
    w.ctrl(true);
    w.move({ 180.0f, 9.0f });
    w.button(true);
    w.button(false);
    w.ctrl(false);
    w.frame(2);
    EXPECT_TRUE(w.effects(w.bass).empty());
    EXPECT_EQ(w.doc->history.undo_stack.back().label, "Remove insert");
}

} // namespace
} // namespace orvella::ui
