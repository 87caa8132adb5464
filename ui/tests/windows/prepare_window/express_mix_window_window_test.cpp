// The Express Mix window of the real App on a private X server: asked for on
// two selected tracks it opens as a window of its own, with its title and
// sizes, and the window's own close acts as "Cancel"; for screenshots it is
// drawn inside the main window instead.

#include "support/scoped_env.hpp"
#include "support/window_rig.hpp"

#include "windows/prepare_window/express_mix_window.hpp"

#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::testing::ask_window_to_close;
using editors::testing::look_at_window;

// Two tracks, both selected.
void two_selected_tracks(Document& d) {
    std::vector<std::uint64_t> ids;
    d.history.change_without_step([&](Project& p) {
        ids.push_back(p.add_track("Kick"));
        ids.push_back(p.add_track("Bass"));
    });
    d.selected_tracks = ids;
}

TEST(ExpressMixWindowWindow, OpensAsItsOwnWindowAndItsCloseCancels) {
    test::WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    Document& d = *t.app->document();
    two_selected_tracks(d);
    const std::size_t steps = d.history.undo_stack.size();
    t.app->run_action(t.ui(), Action::PrepareTracks);

    editors::SecondaryWindows& layer = t.session->secondary_windows();
    editors::NativeWindow* window = nullptr;
    for (int i = 0; i < 200 && (window == nullptr || window->inner_size() != editors::Vec2{ 1080, 820 }); ++i) {
        t.frame();
        window = layer.native_window(k_express_mix_window_id);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->inner_size(), (editors::Vec2{ 1080, 820 }));
    const ExpressMixState& state = t.app->windows().express_mix_state;
    ASSERT_TRUE(state.is_open());
    EXPECT_EQ(state.rows.size(), 2u);
    const auto seen = look_at_window(window->host_window_id());
    EXPECT_EQ(seen.title, "Express Mix \xE2\x80\x94 Orvella");
    EXPECT_EQ(seen.min_width, 760);
    EXPECT_EQ(seen.min_height, 540);

    ask_window_to_close(window->host_window_id());
    for (int i = 0; i < 200 && layer.native_window(k_express_mix_window_id) != nullptr; ++i)
        t.frame();
    EXPECT_EQ(layer.native_window(k_express_mix_window_id), nullptr);
    EXPECT_EQ(state.mode, k_express_mix_closed) << "closed as by Cancel";
    EXPECT_EQ(d.history.undo_stack.size(), steps) << "no undo step";
}

TEST(ExpressMixWindowWindow, ForAScreenshotItIsDrawnInsideTheMainWindow) {
    test::ScopedEnv action("ORVELLA_SCREENSHOT_ACTION", "PrepareTracks");
    test::WindowRig t{ { 800, 600 } };
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    two_selected_tracks(*t.app->document());
    t.app->run_action(t.ui(), Action::PrepareTracks);
    t.frame(4);
    editors::SecondaryWindows& layer = t.session->secondary_windows();
    EXPECT_TRUE(layer.embedded());
    EXPECT_EQ(layer.native_window(k_express_mix_window_id), nullptr);
    EXPECT_TRUE(t.app->windows().express_mix_state.is_open());
    EXPECT_TRUE(test::WindowRig::painted(t.record(), "Express Mix: 2 tracks"));
}

} // namespace
} // namespace orvella::ui
