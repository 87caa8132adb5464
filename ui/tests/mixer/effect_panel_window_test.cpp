// The effect browser panel in a real main window on a private X server:
// the picker opens as a window of its own with the keyboard focus, Enter
// there picks, the panel adds the insert on its next frame and the window
// goes, and opening it again shows and focuses it anew.

#include "mixer/effect_panel.hpp"
#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/key_events.hpp"
#include "support/temp_folder.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <functional>

namespace orvella::ui {
namespace {


// Runs the panel as the content of the main window, once per frame. It owns neither pointer and
// follows both without a check, so they must be set before the first frame; PanelWindow's
// constructor does that.
class PanelFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        // Opens the ImGui window that the panel draws into. The End() below closes it and has to
        // stay paired with it.
        test::begin_host_window();
        effect_browser(*view, ui, *places);
        ImGui::End();
    }
    PaneState* view = nullptr;
    const EffectPanelPlaces* places = nullptr;
};

// The server is declared ahead of the session, so on destruction the window goes first, while its
// X server is still there.
struct PanelWindow {
    editors::testing::XServer server{};
    test::Rig rig;
    test::TempFolder folder{ "orvella-effect-panel-window-" };
    FavoritesCell favorites{ folder.path / "favorites.json" };
    PaneState view = mixer_windows(nullptr);
    EffectPanelPlaces places{};
    std::uint64_t track = 0;
    // Stays null when there is no X server or the window could not be opened; the helpers below
    // follow it unchecked, so a test must look at it first.
    std::unique_ptr<editors::WindowSession> session{};
    PanelFrames frames{};

    PanelWindow() {
        Project p = Project::create("Panel", 48000);
        track = p.add_track("Keys");
        view.document = std::make_shared<Document>(
            Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        places.presets.favorites = &favorites;
        places.picker = PickerPlaces{ &favorites, std::nullopt, std::nullopt, std::nullopt };
        frames.view = &view;
        frames.places = &places;
        // Leaves the session null instead of failing, so that the test can skip and report the
        // server's error.
        if (!server.running())
            return;
        session = test::open_test_window({ 600, 400 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    editors::SecondaryWindows& layer() { return session->secondary_windows(); }
    // Null as long as the picker has no window of its own, so it serves to wait for the window to
    // appear as well as to go.
    editors::NativeWindow* native() { return layer().native_window(k_effect_picker_window_id); }
    bool focus_asked() { return view.effect_panel.picker->try_borrow()->focus_requested; }
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        return test::frames_until(*session, frames, done, limit);
    }
    void open() { open_effect_browser(view, PickerTarget{ ChainOwner::track(track), false }, EffectListFiles{}); }
};

TEST(EffectPanelWindow, APickAddsTheInsertAndReopeningShowsAndFocusesThePicker) {
    PanelWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    w.open();
    // Waits for both conditions, since the focus request may still be pending when the window
    // first exists.
    ASSERT_TRUE(w.frames_until([&] { return w.native() != nullptr && !w.focus_asked(); }))
        << "the focus is given once the picker's own window exists";

    // Enter picks the first item of the list (no selection yet).
    editors::Ui* picker = w.layer().window_ui(k_effect_picker_window_id);
    ASSERT_NE(picker, nullptr);
    // The keys go to the picker window's own Ui, not to the main window's.
    for (const editors::InputEvent& e : test::key_stroke(editors::Key::Enter))
        picker->push_event(e);
    const ChainOwner keys = ChainOwner::track(w.track);
    // The pick and the insert happen on different frames, so the chain is polled instead of read
    // at once.
    ASSERT_TRUE(w.frames_until([&] { return !w.view.document->project().inserts(keys).empty(); }));
    EXPECT_EQ(w.view.document->history.undo_stack.size(), 1u) << "one pick, one step";
    ASSERT_TRUE(w.frames_until([&] { return w.native() == nullptr; })) << "the window goes with the pick";

    w.open();
    ASSERT_TRUE(w.frames_until([&] { return w.native() != nullptr && !w.focus_asked(); }))
        << "shown and focused again";
    EXPECT_FALSE(w.view.effect_panel.picker->try_borrow()->hide_requested);
    // Many frames may have run since the pick, and the picker was opened again, yet the chain
    // still holds one insert.
    EXPECT_EQ(w.view.document->project().inserts(keys).size(), 1u) << "a pick is never carried out twice";
}

} // namespace
} // namespace orvella::ui
