// The real program's window under a private X server, used with a scripted
// mouse and keyboard: the menu bar's menus and the room the panes give the
// track rows.
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "support/run_orvella.hpp"
#include "support/x_user.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using testing::XUser;

class WindowClicks : public ::testing::Test {
protected:
    std::vector<std::string> env() const {
        std::vector<std::string> e{ "HOME=" + (root_ / "home").string(), "TMPDIR=" + root_.path().string(),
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
        shows the project's title. */
    void with_window(const fs::path& file, const std::function<void(XUser&)>& script) {
        std::thread user([&] {
            XUser x;
            const bool shown = x.ready() && x.wait_for_window("orvella", 60000) &&
                               x.wait_for_title("Song — Orvella", 30000);
            EXPECT_TRUE(shown) << x.title();
            if (shown) {
                XUser::settle(500);
                script(x);
            }
            EXPECT_TRUE(editors::testing::close_window_of_class("orvella", 60000));
        });
        const auto run = testing::run_orvella({ "--profile", profile().string(), file.string() }, env());
        user.join();
        EXPECT_EQ(run.status, 0) << run.err;
    }

    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
    }

    orvella::testing::TempDir root_;
    editors::testing::XServer server_;
    editors::testing::WindowManager manager_;
};

using Picture = XUser::Picture;

bool ink(const Picture& p, int x, int y) {
    const auto c = p.at(x, y);
    const auto b = p.at(1, y);
    return std::abs(c[0] - b[0]) + std::abs(c[1] - b[1]) + std::abs(c[2] - b[2]) > 90;
}

/** The x ranges of the words at the left of the menu bar's row. */
std::vector<std::pair<int, int>> bar_words(const Picture& p) {
    std::vector<std::pair<int, int>> words;
    int gap = 1000;
    for (int x = 2; x < std::min(p.width, 400); ++x) {
        bool any = false;
        for (int y = 6; y <= 22 && !any; ++y)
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
        XUser::settle();
        const Picture before = x.picture();
        x.click(file_x, bar_y);
        XUser::settle();
        const Picture file_open = x.picture();
        EXPECT_FALSE(same_area(before, file_open, 0, 40, menu_x1, 300)) << "the File menu shows";
        EXPECT_TRUE(same_area(before, file_open, edit.first - 2, 4, edit.second + 3, 24)) << "the Edit title shows";

        x.click(edit_x, bar_y);
        XUser::settle();
        EXPECT_EQ(x.title(), "Song — Orvella");
        const Picture edit_open = x.picture();
        EXPECT_FALSE(same_area(file_open, edit_open, 0, 40, menu_x1, 300)) << "the Edit menu replaced File's";

        x.tap(XK_Escape);
        XUser::settle();
        EXPECT_TRUE(same_area(before, x.picture(), 0, 40, menu_x1, 300)) << "no menu shows";
        EXPECT_EQ(x.title(), "Song — Orvella");
    });
}

} // namespace
} // namespace orvella::app
