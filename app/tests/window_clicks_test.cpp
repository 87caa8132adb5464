// The real program's window under a private X server, used with a scripted
// mouse and keyboard: the menu bar's menus and the room the panes give the
// track rows.
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "orvella/ui/state/pane_layout.hpp"
#include "support/run_orvella.hpp"
#include "support/x_user.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <variant>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using testing::XUser;

class WindowClicks : public ::testing::Test {
protected:
    std::vector<std::string> env() const {
        std::vector<std::string> e{ "HOME=" + (root_ / "home").string(),
                                    "TMPDIR=" + root_.path().string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "config").string(), "NO_COLOR=1",
                                    "DISPLAY=" + server_.display() };
        // The OpenGL driver keeps caches for the process's life (see the
        // window mode test): no leak report for them.
        std::string asan = "ASAN_OPTIONS=detect_leaks=0";
        for (const char* pass : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
            if (const char* value = std::getenv(pass)) {
                if (std::string(pass) == "ASAN_OPTIONS")
                    asan = std::string("ASAN_OPTIONS=") + value + ":detect_leaks=0";
                else
                    e.push_back(std::string(pass) + "=" + value);
            }
        e.push_back(asan);
        return e;
    }

    /** A saved project named Song with `tracks` empty audio tracks. */
    fs::path song(int tracks) const {
        Project p = Project::create("Song", 48000);
        for (int i = 1; i <= tracks; ++i)
            p.add_track("Track " + std::to_string(i));
        const fs::path file = root_ / "Song.kesto";
        EXPECT_TRUE(save_project_file(p, file));
        return file;
    }

    fs::path profile() const { return root_ / "profile"; }

    /** Runs the window on `file` while `script` plays the user; the window is
        closed when the script is done. The script runs once the window
        shows the project's title. `prefer` changes the preferences file
        the program starts with. */
    void with_window(const fs::path& file, const std::function<void(XUser&)>& script,
                     const std::function<void(ui::Preferences&)>& prefer = {}) {
        std::thread user([&] {
            XUser x;
            const bool shown = x.ready() && x.wait_for_window("orvella", 60000) &&
                               x.wait_for_title("Song — Orvella", 30000);
            EXPECT_TRUE(shown) << x.title();
            if (shown) {
                // The first frames come before the project is laid out.
                (void)x.still_picture();
                script(x);
            }
            EXPECT_TRUE(editors::testing::close_window_of_class("orvella", 60000));
        });
        // A first start would ask about update checks in front of the
        // clicks: the question is answered already.
        ui::Preferences prefs;
        prefs.ui.check_updates = false;
        // Nor do this version's release notes open over them.
        prefs.ui.seen_version = std::string(ui::k_program_version);
        if (prefer)
            prefer(prefs);
        EXPECT_TRUE(ui::PreferencesFile(profile() / "config/orvella/preferences.toml").save(prefs));
        const auto run =
            testing::run_orvella({ "--profile", profile().string(), file.string() }, env());
        user.join();
        EXPECT_EQ(run.status, 0) << run.err;
    }

    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
    }

    orvella::testing::TempDir root_;
    // No window manager: the window is the root's own child, placed at its
    // top-left corner, and takes the keys while the pointer is over it.
    editors::testing::XServer server_;
};

using Picture = XUser::Picture;

bool ink(const Picture& p, int x, int y) {
    const auto c = p.at(x, y);
    const auto b = p.at(1, y);
    return std::abs(c[0] - b[0]) + std::abs(c[1] - b[1]) + std::abs(c[2] - b[2]) > 90;
}

/** The x ranges of the words at the left of the menu bar's row, drawn at
    the interface scale `scale`. */
std::vector<std::pair<int, int>> bar_words(const Picture& p, float scale = 1.0f) {
    std::vector<std::pair<int, int>> words;
    int gap = 1000;
    const int top = static_cast<int>(6 * scale);
    const int bottom = std::min(p.height - 1, static_cast<int>(22 * scale));
    for (int x = 2; x < std::min(p.width, static_cast<int>(400 * scale)); ++x) {
        bool any = false;
        for (int y = top; y <= bottom && !any; ++y)
            any = ink(p, x, y);
        if (any) {
            if (gap >= 8)
                words.emplace_back(x, x);
            words.back().second = x;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return words;
}

bool same_area(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// The interface scale of the preferences file sizes the whole window from
// its start: the menu bar's words stand twice as far apart at 2.
TEST_F(WindowClicks, TheStoredInterfaceScaleSizesTheMenuBar) {
    std::map<float, int> file_to_edit;
    for (const float scale : { 1.0f, 2.0f }) {
        with_window(
            song(1),
            [&](XUser& x) {
                // Once the picture holds still: the first frame is drawn
                // before the preferences are applied.
                const Picture last = x.still_picture();
                const auto words = bar_words(last, scale);
                ASSERT_GE(words.size(), 2u) << scale;
                file_to_edit[scale] = words[1].first - words[0].first;
            },
            [scale](ui::Preferences& prefs) { prefs.ui.scale = scale; });
    }
    ASSERT_GT(file_to_edit[1.0f], 0);
    EXPECT_NEAR(file_to_edit[2.0f], 2 * file_to_edit[1.0f], 3);
}

// With File open, the Edit title is still there to click: it switches to
// the Edit menu, and no row of File under it is chosen; Escape closes.
TEST_F(WindowClicks, TheMenuBarStaysClickableWhileAMenuIsOpen) {
    with_window(song(2), [](XUser& x) {
        const Picture before_any = x.picture();
        const auto words = bar_words(before_any);
        ASSERT_GE(words.size(), 2u);
        const int bar_y = 14;
        const int file_x = (words[0].first + words[0].second) / 2;
        const int edit_x = (words[1].first + words[1].second) / 2;
        const auto& edit = words[1];
        const int menu_x1 = std::min(x.width(), 420);

        x.move_to(file_x, bar_y);
        const Picture before = x.still_picture();
        x.click(file_x, bar_y);
        EXPECT_TRUE(XUser::wait_until([&] {
            return !same_area(before, x.picture(), 0, 40, menu_x1, 300);
        })) << "the File menu shows";
        const Picture file_open = x.still_picture();
        EXPECT_TRUE(same_area(before, file_open, edit.first - 2, 4, edit.second + 3, 24))
            << "the Edit title shows";

        x.click(edit_x, bar_y);
        EXPECT_TRUE(XUser::wait_until([&] {
            return !same_area(file_open, x.picture(), 0, 40, menu_x1, 300);
        })) << "the Edit menu replaced File's";
        EXPECT_EQ(x.title(), "Song — Orvella");
        const Picture edit_open = x.still_picture();

        x.tap(XK_Escape);
        EXPECT_TRUE(XUser::wait_until([&] {
            return same_area(before, x.picture(), 0, 40, menu_x1, 300);
        })) << "no menu shows";
        EXPECT_EQ(x.title(), "Song — Orvella");
    });
}

/** Where the Classic arrangement puts the timeline in a window of this
    size: the menu bar row, then the timeline's tile over the mixer's (3:4
    of the height less the gap); in the tile its tab bar, the pane's margin,
    the tool bar and the ruler above the clip area, the overview under it. */
struct TimelinePlaces {
    int bar_scroll_x = 0; // the middle of the rows' scroll bar
    int rows_top = 0;     // the clip area's top
    int rows_bottom = 0;
    int border = 0; // the top of the gap above the mixer's tile
};

TimelinePlaces timeline_places(int width, int height) {
    // The menu bar, then the transport bar's panel.
    constexpr float k_top = 29.0f + 50.0f;
    const float tile = (static_cast<float>(height) - k_top - 3.0f) * 0.75f / 1.75f;
    TimelinePlaces p;
    p.bar_scroll_x = width - 6 - 5;
    p.rows_top = static_cast<int>(k_top + 28.0f + 6.0f + 32.0f + 34.0f);
    p.rows_bottom = static_cast<int>(k_top + tile - 6.0f - 26.0f);
    p.border = static_cast<int>(k_top + tile);
    return p;
}

/** The layout saved in `preferences`; none before any layout is saved. */
std::optional<ui::LayoutTree> saved_layout(const fs::path& preferences) {
    const ui::Preferences prefs = ui::PreferencesFile(preferences).load();
    if (!prefs.ui.layout)
        return std::nullopt;
    auto tree = ui::de_layout_tree(*prefs.ui.layout);
    if (!tree)
        return std::nullopt;
    return std::move(*tree);
}

/** The share of the timeline's tile against the mixer's in the saved layout. */
std::optional<float> timeline_share(const fs::path& preferences) {
    const auto tree = saved_layout(preferences);
    if (!tree)
        return std::nullopt;
    const auto pane = ui::pane_tile(*tree, ui::Pane::Timeline);
    const auto tabs = pane ? ui::parent_of(*tree, *pane) : std::nullopt;
    const auto column = tabs ? ui::parent_of(*tree, *tabs) : std::nullopt;
    const auto* linear =
        column ? std::get_if<ui::LinearTile>(ui::find_tile(*tree, *column)) : nullptr;
    if (linear == nullptr || linear->shares.size() != 2)
        return std::nullopt;
    float own = 0.0f, total = 0.0f;
    for (const auto& [id, share] : linear->shares) {
        total += share;
        if (id == *tabs)
            own = share;
    }
    return own / total;
}

// Twenty tracks in a timeline that shows three: the wheel and the rows' own
// scroll bar reach the rest, and the border above the mixer drags to give the
// timeline more room, which the saved layout keeps.
TEST_F(WindowClicks, TheTrackRowsScrollAndTheTimelineTakesMoreRoom) {
    with_window(song(20), [&](XUser& x) {
        const TimelinePlaces at = timeline_places(x.width(), x.height());
        const auto headers = [&](const Picture& a, const Picture& b) {
            return same_area(a, b, 8, at.rows_top, 200, at.rows_bottom);
        };
        const Picture start = x.still_picture();
        x.wheel(x.width() / 2, at.rows_top + 40, true, 3);
        EXPECT_TRUE(XUser::wait_until([&] { return !headers(start, x.picture()); }))
            << "the wheel scrolls the rows";
        const Picture wheeled = x.still_picture();

        x.drag(at.bar_scroll_x, at.rows_top + 12, at.bar_scroll_x, at.rows_bottom - 4, 6);
        EXPECT_TRUE(XUser::wait_until([&] { return !headers(wheeled, x.picture()); }))
            << "the scroll bar scrolls the rows";
        const Picture dragged = x.still_picture();

        // Taken just above the gap, where the timeline's tile leaves a margin.
        x.drag(x.width() / 2, at.border - 2, x.width() / 2, at.border + 150, 6);
        EXPECT_TRUE(XUser::wait_until([&] {
            return !same_area(dragged, x.picture(), 0, at.border + 2, x.width(), at.border + 40);
        })) << "the mixer's tab bar moved down";
    });
    const auto share = timeline_share(profile() / "config/orvella/preferences.toml");
    ASSERT_TRUE(share);
    // 3 : 4 at first; about 150 points more of the timeline now.
    EXPECT_GT(*share, 0.5f);
}

/** Whether the layout saved in `preferences` shows the pane; none before
    any layout is saved. */
std::optional<bool> saved_pane_shown(const fs::path& preferences, ui::Pane pane) {
    const auto tree = saved_layout(preferences);
    if (!tree)
        return std::nullopt;
    return ui::pane_tile_shown(*tree, pane);
}

// The Export window, opened by its keys, kept every shortcut without Ctrl
// from the window behind it: Alt+1 hid the mixer only once it was closed.
// Pressed as a keyboard does, through the X server, with the window open.
TEST_F(WindowClicks, AltOneHidesAndShowsTheMixerWhileTheExportWindowIsOpen) {
    const fs::path preferences = profile() / "config/orvella/preferences.toml";
    with_window(song(2), [&](XUser& x) {
        // The keys go to the window under the pointer, at its left, which
        // the Export window in the middle leaves uncovered.
        x.move_to(40, x.height() / 2);
        const Picture before = x.picture();
        const int mid_x = x.width() / 2, mid_y = x.height() / 2;
        x.chord({ XK_Control_L, XK_Shift_L }, XK_e);
        ASSERT_TRUE(XUser::wait_until([&] {
            return !same_area(before, x.picture(), mid_x - 100, mid_y - 100, mid_x + 100,
                              mid_y + 100);
        })) << "the Export window shows";
        const Picture open = x.picture();
        x.chord({ XK_Alt_L }, XK_1);
        EXPECT_TRUE(XUser::wait_until([&] {
            return saved_pane_shown(preferences, ui::Pane::Mixer) == false;
        })) << "Alt+1 hides the mixer";
        x.chord({ XK_Alt_L }, XK_1);
        EXPECT_TRUE(XUser::wait_until([&] {
            return saved_pane_shown(preferences, ui::Pane::Mixer) == true;
        })) << "Alt+1 shows it again";
        EXPECT_TRUE(
            same_area(open, x.picture(), mid_x - 100, mid_y - 100, mid_x + 100, mid_y + 100))
            << "the Export window is still open";
    });
}

} // namespace
} // namespace orvella::app
