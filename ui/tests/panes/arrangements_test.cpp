/*
 * Checks the trees that the layout presets build, the exact text one of them is written as, and
 * what layout actions do to a running app. The preset tests call layout_preset_tree directly and
 * look tiles up by id, so they depend on fixed tile numbers. The action tests build a new
 * LayoutRig per case, run a setup, then compare the saves and window commands that the actions
 * alone produced. State is read back both from the app and from the last stored copy in saved_ui.
 */
#include "support/app_rig.hpp"

#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/panes/arrangements.hpp"

#include <algorithm>
#include <functional>

namespace orvella::ui::test {
namespace {

// Takes its argument by value, so the tree's own list keeps its order while hidden tiles are
// compared regardless of order.
std::vector<TileId> sorted(std::vector<TileId> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A missing id records a failure without ending the test, so a reference must still be returned.
const Tile& tile(const LayoutTree& tree, TileId id) {
    for (const auto& [tid, t] : tree.tiles)
        if (tid == id)
            return t;
    ADD_FAILURE() << "no tile " << id;
    // Static, because the returned reference has to outlive the call.
    static const Tile none{};
    return none;
}

// Tiles 1 to 8 are the panes and 9 to 13 the containers. Tile 13 is the root row, 10 stacks the
// timeline over tab group 9, and 12 is the side tab group whose children vary by preset.
TEST(PaneLayouts, PresetTrees) {
    struct Case {
        LayoutPreset preset;
        std::vector<TileId> hidden;
        std::vector<TileId> root_children;
        std::vector<TileId> side_tabs; ///< tile 12
    };
    // StripLeft is the one preset that moves the browser: tile 1 leaves the root's children and
    // becomes the first side tab. The value 7 names no preset and must give the same tree as
    // Classic.
    const Case cases[] = {
        { LayoutPreset::Classic, { 1, 4, 5, 8 }, { 1, 11, 10, 12 }, { 4, 5 } },
        { LayoutPreset::StripLeft, { 1, 3, 4, 5, 6, 7 }, { 11, 10, 12 }, { 1, 4, 5 } },
        { LayoutPreset::Uncluttered, { 1, 3, 4, 5, 6, 7, 8 }, { 1, 11, 10, 12 }, { 4, 5 } },
        { LayoutPreset::TwoScreens, { 1, 4, 5, 8 }, { 1, 11, 10, 12 }, { 4, 5 } },
        { static_cast<LayoutPreset>(7), { 1, 4, 5, 8 }, { 1, 11, 10, 12 }, { 4, 5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.preset));
        const LayoutTree t = layout_preset_tree(c.preset);
        EXPECT_EQ(t.id, 930655963774524433u);
        EXPECT_EQ(t.root, TileId{ 13 });
        EXPECT_EQ(t.next_tile_id, 14u);
        EXPECT_EQ(sorted(t.invisible), c.hidden);
        // Fatal, unlike the checks around it: with a wrong tile count the lookups below would have
        // little meaning.
        ASSERT_EQ(t.tiles.size(), 13u);
        const Pane order[] = { Pane::Browser, Pane::Timeline,  Pane::Mixer, Pane::Inspector,
                               Pane::Markers, Pane::PianoRoll, Pane::Rack,  Pane::Strip };
        // Ids start at 1 and the array at 0, so tile 3 is compared with order[2], the mixer.
        for (TileId id = 1; id <= 8; ++id)
            EXPECT_EQ(std::get<Pane>(tile(t, id)), order[id - 1]);
        EXPECT_EQ(std::get<LinearTile>(tile(t, 13)).children, c.root_children);
        EXPECT_EQ(std::get<TabsTile>(tile(t, 12)).children, c.side_tabs);
        EXPECT_EQ(std::get<TabsTile>(tile(t, 9)), (TabsTile{ { 3, 6, 7 }, 3 }));
        EXPECT_EQ(std::get<LinearTile>(tile(t, 10)),
                  (LinearTile{ { 2, 9 }, LinearDir::Vertical, { { 2, 0.75f }, { 9, 1.0f } } }));
    }
}

// Compares the whole string, so key order and number format count too: shares follow the
// children's order (1, 11, 10, 12) and whole values keep their decimal, as in 1.0.
TEST(PaneLayouts, ClassicIsWrittenAsItsText) {
    EXPECT_EQ(
        write_layout_json(layout_preset_tree(LayoutPreset::Classic)),
        R"({"id":930655963774524433,"root":13,"tiles":{"next_tile_id":14,"tiles":{)"
        R"("1":{"Pane":"Browser"},"2":{"Pane":"Timeline"},"3":{"Pane":"Mixer"},"4":{"Pane":"Inspector"},)"
        R"("5":{"Pane":"Markers"},"6":{"Pane":"PianoRoll"},"7":{"Pane":"Rack"},"8":{"Pane":"Strip"},)"
        R"("9":{"Container":{"Tabs":{"children":[3,6,7],"active":3}}},)"
        R"("10":{"Container":{"Linear":{"children":[2,9],"dir":"Vertical","shares":{"shares":{"2":0.75,"9":1.0}}}}},)"
        R"("11":{"Container":{"Tabs":{"children":[8],"active":8}}},)"
        R"("12":{"Container":{"Tabs":{"children":[4,5],"active":4}}},)"
        R"("13":{"Container":{"Linear":{"children":[1,11,10,12],"dir":"Horizontal",)"
        R"("shares":{"shares":{"1":1.0,"11":1.3,"10":4.5,"12":1.2}}}}}},"invisible":[1,4,5,8]},)"
        R"("height":null,"width":null})");
}

// The active child of the tab group holding the pane's tile.
std::optional<TileId> active_beside(const LayoutTree& tree, Pane pane) {
    // The pane must have a tile in the tree, because the id is dereferenced in the search below.
    const auto id = pane_tile(tree, pane);
    for (const auto& [tid, t] : tree.tiles)
        if (const auto* tabs = std::get_if<TabsTile>(&t);
            tabs && std::find(tabs->children.begin(), tabs->children.end(), *id) != tabs->children.end())
            return tabs->active;
    // Reached when the tile lies in no tab group, for example directly under a linear container.
    return std::nullopt;
}

// The app is made from r, so r has to be declared first; it is then also destroyed last.
struct LayoutRig {
    AppRig r{};
    App app = r.make();
    editors::Ui ui{};
    std::size_t saves() const { return r.saved_ui.size(); }
};

TEST(PaneLayouts, ActionsOnTheLayout) {
    using Step = std::function<void(LayoutRig&)>;
    // saves and commands cover the actions only, not the setup. Commands must match in order, and
    // an empty setup or check is skipped.
    struct Case {
        const char* name;
        Step setup;
        std::vector<Action> actions;
        std::size_t saves;
        std::vector<WindowCommand> commands;
        Step check;
    };
    using Kind = WindowCommand::Kind;
    // The show actions toggle: the mixer starts out shown, so a single ShowMixer hides it. A
    // detached pane instead gets window commands, and nothing is saved.
    const Case cases[] = {
        { "the strip shown asks for its fit", {}, { Action::ShowStrip }, 1, {},
          [](LayoutRig& t) {
              EXPECT_TRUE(t.app.pane_shown(Pane::Strip));
              EXPECT_TRUE(t.app.strip_fit_request());
              EXPECT_EQ(t.r.saved_ui.back().layout, write_layout_json(t.app.layout()));
          } },
        { "the strip hidden again keeps the request", {}, { Action::ShowStrip, Action::ShowStrip }, 2, {},
          [](LayoutRig& t) {
              EXPECT_FALSE(t.app.pane_shown(Pane::Strip));
              // Hiding the strip doesn't withdraw the fit request that the first action made.
              EXPECT_TRUE(t.app.strip_fit_request());
          } },
        { "showing the mixer hides it", {}, { Action::ShowMixer }, 1, {},
          [](LayoutRig& t) {
              EXPECT_FALSE(t.app.pane_shown(Pane::Mixer));
              EXPECT_FALSE(t.app.strip_fit_request());
          } },
        { "a detached pane's Show only brings its window forward",
          [](LayoutRig& t) { t.app.detach_pane(Pane::Mixer); }, { Action::ShowMixer }, 0,
          { { Kind::Restore, Pane::Mixer, true }, { Kind::Focus, Pane::Mixer, true } },
          [](LayoutRig& t) {
              EXPECT_EQ(t.app.detached(), std::vector<Pane>{ Pane::Mixer });
              EXPECT_FALSE(t.app.pane_shown(Pane::Mixer));
          } },
        { "detach the mixer twice: back shown and active in its tabs",
          [](LayoutRig& t) { t.app.reveal_pane(nullptr, Pane::Rack); },
          { Action::DetachMixer, Action::DetachMixer }, 2, {},
          [](LayoutRig& t) {
              // The setup made the rack the active tab, so the mixer can be active here only if
              // the second detach action activated it.
              EXPECT_TRUE(t.app.detached().empty());
              EXPECT_TRUE(t.app.pane_shown(Pane::Mixer));
              EXPECT_EQ(active_beside(t.app.layout(), Pane::Mixer), pane_tile(t.app.layout(), Pane::Mixer));
              EXPECT_TRUE(t.r.saved_ui.back().detached.empty());
          } },
        { "detach the piano roll", {}, { Action::DetachPianoRoll }, 1, {},
          [](LayoutRig& t) {
              EXPECT_EQ(t.app.detached(), std::vector<Pane>{ Pane::PianoRoll });
              EXPECT_EQ(t.r.saved_ui.back().detached, std::vector<Pane>{ Pane::PianoRoll });
              EXPECT_FALSE(t.app.pane_shown(Pane::PianoRoll));
          } },
        { "reveal the rack: shown, the active tab, stored", {}, { Action::RevealRack }, 1, {},
          [](LayoutRig& t) {
              EXPECT_EQ(active_beside(t.app.layout(), Pane::Rack), pane_tile(t.app.layout(), Pane::Rack));
          } },
        { "reveal a hidden rack in the uncluttered layout",
          [](LayoutRig& t) { t.app.apply_layout(LayoutPreset::Uncluttered, std::nullopt); }, { Action::RevealRack },
          1, {}, [](LayoutRig& t) { EXPECT_TRUE(t.app.pane_shown(Pane::Rack)); } },
        { "reveal a detached rack focuses its window", [](LayoutRig& t) { t.app.detach_pane(Pane::Rack); },
          { Action::RevealRack }, 0, { { Kind::Focus, Pane::Rack, true } }, {} },
        { "the strip layout fits the strip", {}, { Action::LayoutStrip }, 1, {},
          [](LayoutRig& t) {
              EXPECT_EQ(t.app.layout(), layout_preset_tree(LayoutPreset::StripLeft));
              EXPECT_TRUE(t.app.strip_fit_request());
          } },
        { "a preset brings the detached panes back",
          [](LayoutRig& t) {
              t.app.detach_pane(Pane::PianoRoll);
              t.app.detach_pane(Pane::Mixer);
          },
          { Action::LayoutUncluttered }, 3, {},
          [](LayoutRig& t) {
              EXPECT_TRUE(t.app.detached().empty());
              EXPECT_EQ(t.app.layout(), layout_preset_tree(LayoutPreset::Uncluttered));
              EXPECT_FALSE(t.app.strip_fit_request());
          } },
        { "two screens without monitors keeps the mixer's window place",
          [](LayoutRig& t) {
              // Seeds a remembered window with no position, to show that the action leaves the
              // single entry in place when it has no monitor to put the mixer on.
              t.app.prefs_mut().pane_windows = { { Pane::Mixer, WindowState{ { 640, 480 }, std::nullopt, false } } };
          },
          { Action::LayoutTwoScreens }, 2, {},
          [](LayoutRig& t) {
              EXPECT_EQ(t.app.detached(), std::vector<Pane>{ Pane::Mixer });
              EXPECT_EQ(t.app.prefs().pane_windows.size(), 1u);
              LayoutTree classic = layout_preset_tree(LayoutPreset::Classic);
              // Tile 3 goes after Classic's own hidden tiles, giving 1, 4, 5, 8, 3.
              classic.invisible.push_back(3);
              EXPECT_EQ(t.app.layout(), classic);
          } },
        { "full screen for the main window, then the panes' windows in their order",
          [](LayoutRig& t) {
              // The piano roll is detached first although the mixer has the lower tile number, so
              // the expected commands show that the order of detaching decides.
              t.app.detach_pane(Pane::PianoRoll);
              t.app.detach_pane(Pane::Mixer);
          },
          { Action::ToggleFullscreen }, 0,
          { { Kind::Fullscreen, std::nullopt, true },
            { Kind::Fullscreen, Pane::PianoRoll, true },
            { Kind::Fullscreen, Pane::Mixer, true } },
          {} },
        { "full screen off when the main window is full screen",
          [](LayoutRig& t) { t.ui.set_fullscreen(true); }, { Action::ToggleFullscreen }, 0,
          { { Kind::Fullscreen, std::nullopt, false } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutRig t;
        // Calling an empty std::function throws, hence the test here and before the check.
        if (c.setup)
            c.setup(t);
        // The count is taken after the setup, and the next line discards the commands the setup
        // queued. Otherwise a detach in the setup would be charged to the actions.
        const std::size_t before = t.saves();
        (void)t.app.take_window_commands();
        for (const Action a : c.actions)
            t.app.run_action(t.ui, a);
        EXPECT_EQ(t.saves() - before, c.saves);
        EXPECT_EQ(t.app.take_window_commands(), c.commands);
        if (c.check)
            c.check(t);
    }
}

// Starts with two mixer entries around one for the rack. Applying the preset with a placement must
// drop both and leave a single new one.
TEST(PaneLayouts, TwoScreensWithAPlacementKeepsOneMixerEntry) {
    LayoutRig t;
    t.app.prefs_mut().pane_windows = { { Pane::Mixer, WindowState{ { 640, 480 }, std::nullopt, false } },
                                       { Pane::Rack, WindowState{ { 300, 200 }, std::nullopt, false } },
                                       { Pane::Mixer, WindowState{ { 1, 1 }, std::nullopt, false } } };
    const WindowState second{ { 1920, 1080 }, std::pair{ 1920.0f, 0.0f }, true };
    t.app.apply_layout(LayoutPreset::TwoScreens, second);
    // The new mixer entry comes after the rack's, although a mixer entry stood first before. The
    // rack's own entry is unchanged.
    const std::vector<std::pair<Pane, WindowState>> expected = {
        { Pane::Rack, WindowState{ { 300, 200 }, std::nullopt, false } }, { Pane::Mixer, second } };
    EXPECT_EQ(t.app.prefs().pane_windows, expected);
    EXPECT_EQ(t.app.detached(), std::vector<Pane>{ Pane::Mixer });
    // The stored copy must hold the same list, not just the preferences in memory.
    EXPECT_EQ(t.r.saved_ui.back().pane_windows, expected);
}

} // namespace
} // namespace orvella::ui::test
