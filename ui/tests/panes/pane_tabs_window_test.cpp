// The tab group under the timeline in the real App, in a window on a
// private X server: a click on a tab shows that pane's body, and a pane the
// layout does not show (hidden from the View menu, or moved into a window of
// its own) has no tab there that could light over another pane's body.

#include "support/drawn_glyphs.hpp"
#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui::test {
namespace {

using editors::Vec2;

constexpr std::string_view k_no_clip = "Select a MIDI clip to edit its notes.";
constexpr std::string_view k_no_track = "Select a track to see its effects here.";

struct TabsWindow {
    WindowRig t{ { 1200, 800 } };

    /** Where the last frame drew `text` in the main window. */
    std::vector<Vec2> drawn(std::string_view text) {
        t.frame();
        return drawn_text(ImGui::GetDrawData(), text);
    }
    void click_tab(std::string_view title) {
        const std::vector<Vec2> at = drawn(title);
        ASSERT_FALSE(at.empty()) << title;
        const Vec2 p{ at.back().x + 3, at.back().y + 5 };
        t.pointer(p);
        t.frame(2);
        t.click(p);
        t.frame(2);
    }
};

TEST(PaneTabsWindow, RackThenPianoRollShowsTheNoteEditor) {
    TabsWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    w.click_tab("Rack");
    EXPECT_FALSE(w.drawn(k_no_track).empty()) << "the rack's body";
    w.click_tab("Piano roll");
    EXPECT_FALSE(w.drawn(k_no_clip).empty()) << "the note editor's body";
    EXPECT_TRUE(w.drawn(k_no_track).empty());
    w.click_tab("Mixer");
    w.click_tab("Piano roll");
    EXPECT_FALSE(w.drawn(k_no_clip).empty()) << "the note editor's body again";
}

TEST(PaneTabsWindow, APaneTheLayoutDoesNotShowHasNoTab) {
    struct Case {
        const char* what;
        Action action;
    };
    for (const Case& c : { Case{ "hidden from the View menu", Action::ShowPianoRoll },
                           Case{ "in a window of its own", Action::DetachPianoRoll } }) {
        SCOPED_TRACE(c.what);
        TabsWindow w;
        if (!w.t.ready())
            GTEST_SKIP() << w.t.error;
        w.t.frame(4);
        ASSERT_TRUE(w.t.app->pane_shown(Pane::PianoRoll));
        w.t.app->run_action(w.t.ui(), c.action);
        w.t.frame(4);
        ASSERT_FALSE(w.t.app->pane_shown(Pane::PianoRoll));
        EXPECT_TRUE(w.drawn("Piano roll").empty()) << "no tab of its own in the main window";
        EXPECT_FALSE(w.drawn("Mixer").empty());
        EXPECT_FALSE(w.drawn("Rack").empty());
    }
}

} // namespace
} // namespace orvella::ui::test
