// The compact mixer's plates in a real window on a private X server, on a
// project with the document's own engine, input delivered by the window
// layer frame by frame: clicks that select and open strips (Ctrl with Shift
// adds), and a selected plate dragged onto another that moves the whole
// selection there in track-list order.

#include "mixer/track_plate.hpp"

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

using editors::InputEvent;
using editors::Vec2;

constexpr float k_pitch = 60.0f;

class PlateFrames final : public editors::FrameworkApp {
public:
    PlateFrames(Document& document, PaneState& view) : document_(document), view_(view) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        view_.measured_top_previous = std::exchange(view_.measured_top, 0.0f);
        start_plate_frame(view_);
        const Project copy = document_.project();
        for (std::size_t i = 0; i < copy.tracks.size(); ++i) {
            ImGui::SetCursorScreenPos({ 4.0f + k_pitch * static_cast<float>(i), 4.0f });
            track_plate(view_, ui, document_, copy, *copy.tracks[i]);
        }
        // The mixer window ends a drag no held button carries.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left))
            view_.dragged_tracks.reset();
        ImGui::End();
    }

private:
    Document& document_;
    PaneState& view_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::vector<std::uint64_t> ids{};
    std::optional<Document> doc{};
    PaneState view = mixer_windows(nullptr);
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<PlateFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Plates", 48000);
        for (const char* name : { "Bass", "Keys", "Pad", "Lead" })
            ids.push_back(p.add_track(name));
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        doc->poll();
        view.compact = true;
        session = test::open_test_window({ 300, 560 });
        if (session)
            frames.emplace(*doc, view);
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
    bool ready() const { return session != nullptr; }
    Vec2 plate(std::size_t i) const { return { 4.0f + k_pitch * static_cast<float>(i) + 27.0f, 6.0f }; }
    void modifiers(bool ctrl, bool shift) {
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers.ctrl = e.modifiers.command = ctrl;
        e.modifiers.shift = shift;
        push(e);
        frame();
    }
    void click_at(Vec2 pos) {
        move(pos);
        button(true);
        button(false);
        frame(2);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& t : doc->project().tracks)
            out.push_back(t->name);
        return out;
    }
};

TEST(TrackPlateWindow, ClicksOpenStripsAndASelectedPlateDragsTheSelection) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());

    w.click_at(w.plate(0));
    EXPECT_EQ(w.doc->selected_tracks, std::vector<std::uint64_t>{ w.ids[0] });
    EXPECT_EQ(w.view.expanded_track, w.ids[0]);
    w.frame(40); // no double click with the next press

    w.modifiers(true, true);
    w.click_at(w.plate(2));
    w.modifiers(false, false);
    EXPECT_EQ(w.doc->selected_tracks, (std::vector<std::uint64_t>{ w.ids[0], w.ids[2] })) << "Ctrl wins over Shift";
    EXPECT_EQ(w.view.expanded_track, w.ids[2]);
    w.frame(40);

    // Pad (selected) dragged to the right half of Lead: Bass and Pad follow
    // Lead, in track-list order.
    w.move(w.plate(2));
    w.button(true);
    for (int i = 1; i <= 6; ++i)
        w.move({ w.plate(2).x + 10.0f * static_cast<float>(i), 300.0f });
    w.move({ w.plate(3).x + 12.0f, 300.0f });
    ASSERT_TRUE(w.view.dragged_tracks);
    EXPECT_EQ(*w.view.dragged_tracks, (std::vector<std::uint64_t>{ w.ids[0], w.ids[2] }));
    w.button(false);
    w.frame(2);
    EXPECT_EQ(w.names(), (std::vector<std::string>{ "Keys", "Lead", "Bass", "Pad" }));
    ASSERT_EQ(w.doc->history.undo_stack.size(), 1u);
    EXPECT_EQ(w.doc->history.undo_stack.back().label, "Move tracks");
    EXPECT_FALSE(w.view.dragged_tracks);
}

} // namespace
} // namespace orvella::ui
