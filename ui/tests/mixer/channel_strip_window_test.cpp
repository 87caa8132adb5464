// A VCA's channel strip in a real window on a private X server, with the
// document's own engine, frame by frame as the window layer delivers the
// input: an empty VCA, the assignment of a selection holding another VCA,
// a member taken out with its "×" and another selected by its row.

#include "mixer/channel_strip.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <utility>

namespace orvella::ui {
namespace {

using editors::Vec2;

// Used twice: as the width the strip is drawn at, and in the arithmetic that finds the "×" further
// down. The two must stay the same number, or the click misses.
constexpr float k_width = 300.0f;

// Draws one host window holding a single strip in each frame. It only refers to the document and
// the pane state, so both have to outlive it, and the track `vca` must exist because the lookup is
// dereferenced unchecked.
class VcaFrames final : public editors::FrameworkApp {
public:
    VcaFrames(Document& document, PaneState& view, std::uint64_t vca) : document_(document), view_(view), vca_(vca) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        // The last frame's measurements become the previous ones and the new ones start from zero.
        // This has to come before the strip is drawn, because the strip receives this same view.
        view_.measured_top_previous = std::exchange(view_.measured_top, 0.0f);
        view_.measured_extra_previous = std::exchange(view_.measured_extra, 0.0f);
        // The strip reads a copy taken at the start of the frame, so an edit it makes through
        // document_ cannot change the project halfway through the drawing.
        const Project copy = document_.project();
        ImGui::SetCursorScreenPos({ 4.0f, 4.0f });
        mixer_track_strip(ui, StripContext{ .track = *copy.track(vca_),
                                            .project = copy,
                                            .document = document_,
                                            .view = view_,
                                            .width = k_width,
                                            .inserts_height = 102.92f,
                                            .sends_height = 63.08f });
        ImGui::End();
    }

private:
    Document& document_;
    PaneState& view_;
    std::uint64_t vca_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t vca = 0, other_vca = 0, kick = 0, snare = 0;
    std::optional<Document> doc{};
    PaneState view = mixer_windows(nullptr);
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<VcaFrames> frames{};

    Window() {
        // Without a server the document and the session stay empty; the test must check
        // server.running() and skip before it touches them.
        if (!server.running())
            return;
        Project p = Project::create("VCA", 48000);
        vca = p.add_track("Drums VCA");
        other_vca = p.add_track("Keys VCA");
        kick = p.add_track("Kick drum with a name far too long for the strip");
        snare = p.add_track("Snare");
        p.track_mut(vca)->kind = TrackKind::Vca;
        p.track_mut(other_vca)->kind = TrackKind::Vca;
        // The engine factory has to be in env before Document::create receives it. The tracks are
        // also finished by then, so building them leaves no undo step and steps() starts at 0.
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        doc->poll();
        session = test::open_test_window({ 420, 640 });
        if (session)
            frames.emplace(*doc, view, vca);
        // The owning `session` member hides the base's pointer of the same name, hence the
        // qualified name. The base only borrows both pointers.
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    // The two closing frames redraw the strip after the release, so the next text lookup finds
    // what the click changed.
    void click_at(Vec2 at) {
        move(at);
        button(true);
        button(false);
        frame(2);
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    // The frames go first, since they refer to the document and the view; then the session. The
    // server is the first member and is therefore destroyed last.
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(MixerTrackStripWindow, AVcaAssignsTheSelectionAndTakesMembersOut) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    EXPECT_TRUE(w.shows("VCA"));
    EXPECT_FALSE(w.shows("Snare")) << "no members, no list";

    w.doc->selected_tracks = { w.vca };
    w.frame(2);
    w.click_at(test::text_point(ImGui::GetDrawData(), "Assign selected"));
    EXPECT_EQ(w.steps(), 0u) << "only itself selected";

    // Four ids are selected but only Kick and Snare may take the VCA: the strip's own track and
    // the other VCA are passed over. Both assignments together make one undo step.
    w.doc->selected_tracks = { w.other_vca, w.kick, w.snare, w.vca };
    w.frame(2);
    w.click_at(test::text_point(ImGui::GetDrawData(), "Assign selected"));
    ASSERT_EQ(w.steps(), 1u);
    EXPECT_EQ(w.doc->history.undo_stack.back().label, "Assign VCA");
    EXPECT_EQ(w.doc->project().track(w.kick)->vca, w.vca);
    EXPECT_EQ(w.doc->project().track(w.snare)->vca, w.vca);
    EXPECT_FALSE(w.doc->project().track(w.other_vca)->vca);
    w.click_at(test::text_point(ImGui::GetDrawData(), "Assign selected"));
    EXPECT_EQ(w.steps(), 1u) << "again: nothing recorded";

    // The long name is cut; hovering its row shows it whole.
    const Vec2 kick_row = test::text_point(ImGui::GetDrawData(), "Kick drum");
    w.move(kick_row);
    w.frame(2);
    EXPECT_TRUE(w.shows("Kick drum with a name far too long for the strip"));

    // The "×" of Snare's row, 8 points from the row's right end.
    const Vec2 snare_name = test::text_point(ImGui::GetDrawData(), "Snare");
    // The name starts 12 points into the row, so x − 12 is the row's left end. The row is 300 − 12
    // = 288 wide, and 8 back from its right end puts the click at x + 268.
    const Vec2 cross{ snare_name.x - 3.0f - 9.0f + k_width - 12.0f - 8.0f, snare_name.y };
    // Another track is selected first, so the check below shows that the "×" does not also select
    // the row it sits in.
    w.doc->selected_tracks = { w.other_vca };
    w.click_at(cross);
    ASSERT_EQ(w.steps(), 2u);
    EXPECT_EQ(w.doc->history.undo_stack.back().label, "Take out of the VCA");
    EXPECT_FALSE(w.doc->project().track(w.snare)->vca);
    EXPECT_EQ(w.doc->selected_tracks, std::vector<std::uint64_t>{ w.other_vca });

    // The point was found before Snare left the list and still meets Kick's row. Selecting
    // replaces the whole selection and is not an undo step.
    w.click_at(kick_row);
    EXPECT_EQ(w.doc->selected_tracks, std::vector<std::uint64_t>{ w.kick });
    EXPECT_EQ(w.steps(), 2u);
}

} // namespace
} // namespace orvella::ui
