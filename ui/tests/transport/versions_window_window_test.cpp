// The project versions window of the real App in a window on a private X
// server: opened from the File menu over a project saved three times, a
// double click puts the first save back, Ctrl+Z the current one, and both
// the footer's and the header's close close it.

#include "support/key_events.hpp"
#include "support/window_rig.hpp"

#include "transport/transport_context.hpp"

#include <orvella/core/project_file/project_save.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// The track names carry the save they belong to: saved(3) gives "Take 3.1" to "Take 3.3", so a
// "Take 1.1" in the document can come from the one-track save alone.
Project saved(std::size_t tracks) {
    Project p = Project::create("Song", 48000);
    for (std::size_t i = 0; i < tracks; ++i)
        p.add_track("Take " + std::to_string(tracks) + "." + std::to_string(i + 1));
    return p;
}

// The order of the members matters: the setup callback handed to t assigns file, so file has to be
// constructed before t.
struct VersionsWindowRig {
    fs::path file{};
    test::WindowRig t{ { 1000, 640 }, [this](test::AppRig& r) {
                          file = r.dir.path() / "Song.kesto";
                          // Three saves to one path, with 1, 2 and 3 tracks. The last stays as the
                          // file's content, so the document opens with 3 tracks and the two before
                          // it are the versions to list.
                          for (std::size_t tracks : { 1, 2, 3 })
                              EXPECT_TRUE(save_project_file(saved(tracks), file).ok());
                          r.adjust = [this, &r](AppStart& start) {
                              start.document = std::make_shared<Document>(r.opened(file));
                              // The undo below is sent as a literal Ctrl+Z, so the bindings are
                              // pinned to one preset.
                              start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
                          };
                      } };

    // A failed ASSERT leaves this helper but not the test that called it, which is why the callers
    // check card() themselves afterwards.
    void open_from_the_menu() {
        ASSERT_TRUE(t.click_text("File"));
        ASSERT_TRUE(t.click_text("Project versions…"));
        t.frame(3);
    }
    ImGuiWindow* card() { return t.shown("###dialog/versions"); }
    // Asks the app for its document at each call, so the count stays right even if a restore puts
    // another document in place.
    std::size_t tracks() { return t.app->document()->project().tracks.size(); }
};

TEST(VersionsWindow, TheFileMenuOpensItADoubleClickRestoresTheFirstSaveAndCtrlZTheCurrentOne) {
    VersionsWindowRig w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(2);
    ASSERT_EQ(w.tracks(), 3u);
    w.open_from_the_menu();
    ASSERT_NE(w.card(), nullptr);
    EXPECT_FLOAT_EQ(w.card()->Size.x, 540.0f);
    const editors::PaintRecording rec = w.t.record();
    EXPECT_TRUE(test::WindowRig::painted(rec, "Project versions"));
    EXPECT_TRUE(test::WindowRig::painted(rec, "Version 2"));
    const auto first = test::WindowRig::painted(rec, "Version 1");
    ASSERT_TRUE(first);

    // Moves there without a button first, then sends press, release, press, release at the same
    // point: a double click.
    w.t.pointer(first->center());
    for (bool pressed : { true, false, true, false })
        w.t.pointer(first->center(), pressed);
    w.t.frame(6);
    EXPECT_EQ(w.tracks(), 1u);
    EXPECT_EQ(w.t.app->document()->project().tracks.front()->name, "Take 1.1");
    EXPECT_NE(w.card(), nullptr) << "the window stays open";
    const auto& shown = w.t.app->notice_board().shown();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const ShownNotice& n) { return n.text == "Version 1 restored"; }));

    // The raw input hook gets the vector first, and the loop then pushes whatever the hook left in
    // it.
    std::vector<editors::InputEvent> undo = test::key_stroke(editors::Key::Z, test::ctrl_held());
    w.t.app->raw_input_hook(1, true, undo, true);
    for (const auto& e : undo)
        w.t.push(e);
    w.t.frame(4);
    EXPECT_EQ(w.tracks(), 3u);
    EXPECT_EQ(*w.t.app->document()->path, w.file);
}

TEST(VersionsWindow, TheFootersCloseAndTheHeadersCloseBothCloseIt) {
    VersionsWindowRig w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(2);
    w.open_from_the_menu();
    ASSERT_NE(w.card(), nullptr);
    ASSERT_TRUE(w.t.click_text("Close"));
    w.t.frame(2);
    EXPECT_EQ(w.card(), nullptr);
    EXPECT_FALSE(window_flag(w.t.ui(), k_versions_window_open));

    w.open_from_the_menu();
    ImGuiWindow* card = w.card();
    ASSERT_NE(card, nullptr);
    // The header's close is found by position, 24 in from the right edge and 27 down: at a width
    // of 540 that is x = 516 within the card.
    w.t.click({ card->Pos.x + card->Size.x - 24.0f, card->Pos.y + 27.0f });
    w.t.frame(2);
    EXPECT_EQ(w.card(), nullptr);
}

} // namespace
} // namespace orvella::ui
