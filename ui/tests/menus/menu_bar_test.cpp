/*
 * Tests the menu bar from its tables to its clicks. Submenus are looked up by menu and name and
 * turned into row texts, apply_menu_bar_report passes a report on to the preferences and the
 * project opener, and the status area and the tab menu are driven alone in a Harness. The later
 * tests use test::MenuBarRig to draw the bar, open its menus, read rows and painted shapes back,
 * and click. An action that was clicked lands in the rig's chosen list and a recent project in its
 * opened list, so the tests read both to see which path a click took.
 */
#include "orvella/ui/menus/menu_bar.hpp"

#include "support/menu_bar_rig.hpp"
#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;

TEST(Submenus, ListTheirRowsByLabelInOrder) {
    struct Case {
        const char* menu;
        const char* name;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"File", "Tabs", {"New project tab", "Open project in a new tab…", "Next project tab", "Previous project tab", "Close project tab"}},
        {"File", "Import", {"Import audio…", "Import MIDI file…"}},
        {"File", "Export", {"Export…", "Export MIDI file…"}},
        {"File", "Project files", {"Collect media into the project folder", "Archive project…"}},
        {"Edit", "Selection", {"Range over the selected clips", "Range from the loop", "Range on every track"}},
        {"Edit", "Nudge", {"Nudge left", "Nudge right"}},
        {"Edit", "Whole project", {"Crop project to selection", "Remove section (close the gap)", "Clear section (keep the gap)"}},
        {"Track", "Express Mix", {"Clean up the selected tracks…", "Bring out the selected tracks…", "Express Mix of the selected tracks…", "Remove the Express Mix of the selected tracks"}},
        {"Track", "Move and select", {"Move track up", "Move track down", "Select previous track", "Select next track"}},
        {"Track", "Playlists", {"New playlist on selected track", "Next playlist on selected track"}},
        {"Transport", "Markers", {"Add marker at playhead", "Go to previous marker", "Go to next marker"}},
        {"Transport", "Transients", {"Go to the previous transient", "Go to the next transient"}},
        {"Transport", "Metronome", {"Toggle metronome", "Metronome settings…"}},
        {"Transport", "Reference track", {"Listen to the reference / the mix", "Reference track…"}},
        {"View", "Transport", {"At the bottom", "Large"}},
        {"View", "Zoom", {"Zoom in", "Zoom out", "Zoom to the selection (again: back)", "Zoom to fit session"}},
        {"View", "Track height", {"Taller tracks", "Shorter tracks"}},
        {"View", "Waveforms", {"Waveform zoom in", "Waveform zoom out", "Waveform zoom reset"}},
    };
    // An empty keymap, since the labels alone are compared here; the next test looks at the
    // shortcut texts.
    const Keymap none;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " › " + c.name);
        const auto subs = submenus_of(c.menu);
        const auto found = std::find_if(subs.begin(), subs.end(), [&](const Submenu* s) { return s->name == c.name; });
        // ASSERT, since the loop below reads through the iterator to the submenu pointer it holds,
        // and the end iterator holds none.
        ASSERT_NE(found, subs.end());
        std::vector<std::string> labels;
        for (const MenuRowText& t : submenu_row_texts(**found, none))
            labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels);
    }
    // The check rows of View › Transport run the transport's own actions.
    const auto view = submenus_of("View");
    const auto transport = std::find_if(view.begin(), view.end(), [](const Submenu* s) { return s->name == "Transport"; });
    ASSERT_NE(transport, view.end());
    EXPECT_EQ((*transport)->rows[0].action, Action::TransportAtBottom);
    EXPECT_EQ((*transport)->rows[1].action, Action::LargeTransport);
    // Every menu's submenus, in the bar's order.
    std::vector<std::string> names;
    // Clip and Help aren't walked: EachMenuDrawsItsRowsInOrder lists no submenus for them.
    // "Transport" is both a menu and a submenu of View, which is why a submenu is looked up within
    // its menu.
    for (const char* menu : {"File", "Edit", "Track", "Transport", "View"})
        for (const Submenu* s : submenus_of(menu))
            names.push_back(std::string(s->name));
    EXPECT_EQ(names, (std::vector<std::string>{"Open recent", "Tabs", "Import", "Export", "Project files", "Selection",
                                               "Nudge", "Whole project", "Tools", "Edit mode and grid", "Add",
                                               "Express Mix", "Move and select", "Playlists", "Loop and punch",
                                               "Markers", "Transients", "Metronome", "Reference track", "Panels",
                                               "Layout", "Mixer", "Transport", "Zoom", "Track height", "Waveforms"}));
}

TEST(Submenus, ShowTheFirstBindingsShortcutText) {
    Keymap keymap;
    // The first flag of a chord gives "Ctrl" and the third "Shift", so {true, false, true, false,
    // "W"} reads "Ctrl+Shift+W".
    keymap.bindings = {
        {{true, false, false, false, "T"}, Action::NewProjectTab},
        {{true, false, true, false, "T"}, Action::NewProjectTab},  // a second chord: the first is shown
        {{true, false, true, false, "W"}, Action::CloseTab},
        {{false, false, false, false, "B"}, Action::TransportAtBottom},
    };
    const auto file = submenus_of("File");
    const Submenu& tabs = **std::find_if(file.begin(), file.end(), [](const Submenu* s) { return s->name == "Tabs"; });
    const std::vector<MenuRowText> texts = submenu_row_texts(tabs, keymap);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], (MenuRowText{"New project tab", "Ctrl+T"}));
    // A row without a binding gets an empty text and still has its entry, so the rows keep their
    // places: index 4 is still "Close project tab".
    EXPECT_EQ(texts[1], (MenuRowText{"Open project in a new tab…", ""}));
    EXPECT_EQ(texts[4], (MenuRowText{"Close project tab", "Ctrl+Shift+W"}));
    const auto view = submenus_of("View");
    const Submenu& transport = **std::find_if(view.begin(), view.end(), [](const Submenu* s) { return s->name == "Transport"; });
    EXPECT_EQ(submenu_row_texts(transport, keymap)[0], (MenuRowText{"At the bottom", "B"}));
}

TEST(MenuBarReport, AudioSettingsOpenPreferencesAtSectionTwoARecentProjectOpensInTheCurrentTab) {
    bool open = false;
    // Starts on a page other than Audio, so that a change made by the empty report would show, and
    // so does the one made by the second report.
    PreferencesPage page = PreferencesPage::KeyboardShortcuts;
    std::vector<std::pair<std::filesystem::path, bool>> opened;
    // The targets refer to the two locals, which is why the checks below can read the outcome
    // there. The lambda notes the path and the new-tab flag instead of opening anything.
    const MenuBarTargets targets{open, page, [&](const std::filesystem::path& p, bool new_tab) { opened.emplace_back(p, new_tab); }};
    apply_menu_bar_report({}, targets);
    EXPECT_FALSE(open);
    EXPECT_EQ(page, PreferencesPage::KeyboardShortcuts);
    EXPECT_TRUE(opened.empty());
    // One report carries both results, which shows that neither keeps the other from being
    // applied.
    apply_menu_bar_report({true, std::filesystem::path("/songs/a.orvella")}, targets);
    EXPECT_TRUE(open);
    EXPECT_EQ(page, PreferencesPage::Audio);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, std::filesystem::path("/songs/a.orvella"));
    EXPECT_FALSE(opened[0].second);
}

TEST(AssistantsIndicator, TooltipAndSymbolColourFollowThePort) {
    EXPECT_EQ(assistants_tooltip(std::uint16_t{47700}), "AI assistants: on (port 47700). Click to set them up");
    EXPECT_EQ(assistants_tooltip(std::nullopt), "AI assistants: off. Click to connect Claude or another assistant");
    const Rgba symbol = Rgba::rgb(222, 226, 233);
    struct Case {
        bool on, hovered;
        Rgba color;
    };
    // Off and not hovered, each channel is 0.7 of the symbol's, alpha included: 222 gives 155, 226
    // gives 158, 233 gives 163 and 255 gives 179. Hovering brings back the full colour. When the
    // assistants are on, the green holds whether the pointer is there or not.
    const Case cases[] = {
        {false, false, Rgba{155, 158, 163, 179}},
        {false, true, symbol},
        {true, false, Rgba::rgb(86, 196, 110)},
        {true, true, Rgba::rgb(86, 196, 110)},
    };
    for (const Case& c : cases) {
        // The trace number is the row of the table: on counts 2 and hovered 1.
        SCOPED_TRACE(c.on * 2 + c.hovered);
        EXPECT_EQ(assistants_symbol_color(c.on, c.hovered, symbol), c.color);
    }
}

// The colour of the indicator's symbol (its filled dots) and the hover fill.
struct Painted {
    std::optional<Rgba> symbol;
    std::optional<Rect> hover_fill;
    Rect indicator;
};

// Reads the indicator's look out of a recording. The first circle gives the symbol's colour and
// later ones are passed over, while for the two rectangles the last match stays. The hover fill is
// known by its exact colour and 5-point corners, the indicator's place by a rectangle with a
// stroke. The optional members stay empty when nothing fits.
Painted painted(const PaintRecording& rec) {
    Painted p;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && !p.symbol)
            p.symbol = s.fill;
        if (s.kind == Shape::Kind::Rect && s.rounding == 5.0f && s.fill == Rgba::rgb(54, 59, 68))
            p.hover_fill = s.rect;
        if (s.kind == Shape::Kind::Rect && s.stroke.width > 0)
            p.indicator = s.rect;
    }
    return p;
}

TEST(StatusArea, IndicatorDimsUntilHoveredAndAClickOpensTheAssistantsWindowEmptied) {
    editors::testing::Harness h({800, 100});
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    StatusArea status;
    // Filled beforehand so that the click below can be seen to empty them.
    status.detected_assistants = {"claude"};
    status.assistants_message = "Connected";
    const auto body = [&](editors::Ui& ui) { status_area(ui, status); };
    h.frame(body);
    const Painted idle = painted(h.record(body));
    ASSERT_TRUE(idle.symbol.has_value());
    EXPECT_EQ(*idle.symbol, (Rgba{155, 158, 163, 179}));
    EXPECT_FALSE(idle.hover_fill.has_value());

    // The symbol's head is inside the indicator, which is 26 × 22.
    const editors::Vec2 centre = idle.indicator.center();
    // The hover shows in a frame drawn after the pointer has moved, so frames run until idle
    // before the recording.
    h.move_to(centre);
    h.frames_until_idle(body);
    const Painted hovered = painted(h.record(body));
    EXPECT_EQ(*hovered.symbol, Rgba::rgb(222, 226, 233));
    ASSERT_TRUE(hovered.hover_fill.has_value());
    EXPECT_FLOAT_EQ(hovered.hover_fill->width(), 26.0f);
    EXPECT_FLOAT_EQ(hovered.hover_fill->height(), 22.0f);

    // The pointer is still on the indicator here and is moved away afterwards, so the green is
    // checked in both states.
    status.assistants_port = 47700;
    EXPECT_EQ(*painted(h.record(body)).symbol, Rgba::rgb(86, 196, 110));
    h.move_to({790, 90});
    h.frames_until_idle(body);
    EXPECT_EQ(*painted(h.record(body)).symbol, Rgba::rgb(86, 196, 110));

    EXPECT_FALSE(status.assistants_window_open);
    h.click(centre);
    h.frames_until_idle(body);
    EXPECT_TRUE(status.assistants_window_open);
    EXPECT_TRUE(status.detected_assistants.empty());
    EXPECT_TRUE(status.assistants_message.empty());

    // No version button until a newer version is known.
    const editors::Vec2 after{hovered.hover_fill->max.x + 30, centre.y};
    // The same point is clicked twice: 30 points right of the indicator there is nothing to press
    // at first, and the version button once newer_version is set. The frame run in between draws
    // the button, so that the second click finds it.
    h.click(after);
    h.frames_until_idle(body);
    EXPECT_FALSE(status.update_window_open);
    status.newer_version = "0.3.0";
    h.frame(body);
    h.click(after);
    h.frames_until_idle(body);
    EXPECT_TRUE(status.update_window_open);
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

TEST(TabContextMenu, CloseTabRequestsThatTabAndClosesTheMenu) {
    editors::testing::Harness h({400, 300});
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    std::optional<std::size_t> close_request;
    bool open = true;
    bool menu_shown = false;
    // The popup is opened once: open is cleared right away, so a menu that has closed stays
    // closed. menu_shown is reset in each frame and so tells whether the latest one drew the menu.
    const auto body = [&](editors::Ui& ui) {
        if (open && !ImGui::IsPopupOpen("tab-menu")) {
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            ImGui::OpenPopup("tab-menu");
            open = false;
        }
        menu_shown = false;
        // The position is fixed before BeginPopup, so that the place of the click below can be
        // worked out from it.
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        if (ImGui::BeginPopup("tab-menu")) {
            menu_shown = true;
            tab_context_menu(ui, 3, close_request);
            // Belongs inside the branch: ImGui wants EndPopup just when BeginPopup returned true.
            ImGui::EndPopup();
        }
    };
    h.frame(body);
    h.frame(body);
    EXPECT_TRUE(menu_shown);
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    // Six points inside the padding lands on the first row. The request has to carry 3, the tab
    // handed to tab_context_menu, and the frame after the idle ones shows that the menu is gone.
    h.click({100 + padding.x + 6, 100 + padding.y + 6});
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(close_request, std::size_t{3});
    EXPECT_FALSE(menu_shown);
}

namespace fs = std::filesystem;
using test::painted_text;

using Bar = test::MenuBarRig;

TEST(MenuBar, TitlesArePaddedNineByFourTwoApartAndTheirMenusOpenBelowTheBar) {
    Bar b;
    const editors::PaintRecording rec = b.record();
    std::vector<std::string> titles;
    for (const editors::Shape* s : test::texts_in(rec, *b.bar()))
        titles.push_back(s->text);
    EXPECT_EQ(titles, (std::vector<std::string>{ "File", "Edit", "Clip", "Track", "Transport", "View", "Help" }));

    const editors::Rgba ink = editors::dark_palette().text;
    // The vertex buffer holds packed colours, so the text colour is packed the same way for the
    // comparison.
    const ImU32 text_color = IM_COL32(ink.r, ink.g, ink.b, ink.a);
    std::vector<editors::Rect> buttons;
    for (const char* title : { "File", "Edit", "Clip", "Track", "Transport", "View", "Help" }) {
        SCOPED_TRACE(title);
        const editors::Rect text = painted_text(rec, title)->rect;
        // A click on a title opens its menu, also while another one is open.
        b.click(text.center());
        ImGuiWindow* menu = test::open_popup(b.g(), 0);
        ASSERT_NE(menu, nullptr);
        // One popup on the stack means that the menu of the title before was closed, not left open
        // beneath.
        EXPECT_EQ(b.g().OpenPopupStack.Size, 1);
        const auto lit = test::toolkit_fills(*b.bar(), ImGui::GetColorU32(ImGuiCol_HeaderHovered));
        ASSERT_EQ(lit.size(), 1u);
        EXPECT_GE(menu->Pos.y, lit[0].max.y) << "below the titles";
        // The toolkit lays a text out in whole points.
        EXPECT_FLOAT_EQ(text.min.x - lit[0].min.x, 9.0f);
        // The right side is measured from the width rounded up: a text 25.3 points wide would take
        // 26 before the 9 points of padding.
        EXPECT_FLOAT_EQ(lit[0].max.x - (text.min.x + std::ceil(text.width())), 9.0f);
        EXPECT_FLOAT_EQ(text.min.y - lit[0].min.y, 4.0f);
        EXPECT_FLOAT_EQ(lit[0].max.y - text.max.y, 4.0f);
        // The open title's text stays readable: drawn after its highlight.
        const ImVector<ImDrawVert>& v = b.bar()->DrawList->VtxBuffer;
        // ImGui paints what was added to a draw list later over what came earlier. fill becomes
        // the first vertex at the highlight's top left corner and glyph the last one of the text
        // colour inside the title, so glyph > fill means that the text covers the highlight. Both
        // start at -1 for not found; the check on fill keeps a missing highlight from passing.
        int fill = -1, glyph = -1;
        for (int i = 0; i < v.Size; ++i) {
            if (fill < 0 && v[i].col == ImGui::GetColorU32(ImGuiCol_HeaderHovered) && v[i].pos.x == lit[0].min.x &&
                v[i].pos.y == lit[0].min.y)
                fill = i;
            if (v[i].col == text_color && text.contains({ v[i].pos.x, v[i].pos.y }))
                glyph = i;
        }
        EXPECT_GE(fill, 0);
        EXPECT_GT(glyph, fill);
        buttons.push_back(lit[0]);
    }
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
        EXPECT_FLOAT_EQ(buttons[i + 1].min.x - buttons[i].max.x, 2.0f) << i;

    // The rows inside keep the toolkit's look: 2 points across, none up or down.
    b.click_text("File");
    const editors::Rect save = *b.where("Save");
    b.point_at(save.center());
    b.h.frame(b.body);
    // Read from the popup's own window, so the lit title in the bar isn't counted.
    const auto lit = test::toolkit_fills(*test::open_popup(b.g(), 0), ImGui::GetColorU32(ImGuiCol_HeaderHovered));
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_FLOAT_EQ(save.min.x - lit[0].min.x, 2.0f);
    EXPECT_FLOAT_EQ(save.min.y, lit[0].min.y);
    EXPECT_FLOAT_EQ(save.max.y, lit[0].max.y);

    b.key(editors::Key::Escape);
    EXPECT_EQ(b.g().OpenPopupStack.Size, 0) << "Escape closes the menu";
}

TEST(Menus, ShowTheirRowsAndSeparatorsInOrderNoneGreyed) {
    struct Case {
        const char* menu;
        const char* submenu; // none: the menu itself
        std::vector<std::string> rows;
        // Indexes of the rows that a separator follows: in File, 3, 6 and 9 put lines after
        // "Tabs", "Project versions…" and "Project files", the last one setting off "Quit".
        std::vector<std::size_t> separated;
    };
    const Case cases[] = {
        { "File", nullptr,
          { "New project", "Open project…", "Open recent", "Tabs", "Save", "Save as…", "Project versions…", "Import",
            "Export", "Project files", "Quit" },
          { 3, 6, 9 } },
        { "File", "Tabs",
          { "New project tab", "Open project in a new tab…", "Next project tab", "Previous project tab",
            "Close project tab" },
          {} },
        { "Clip", nullptr,
          { "New MIDI clip", "Fades on the range, or short ones on the selected clips", "Heal separation",
            "Consolidate clips", "Strip silence…", "Process clips…", "Quantize notes" },
          { 0, 4, 5 } },
        { "Track", nullptr,
          { "Add", "Selected tracks", "Duplicate selected tracks", "Delete selected tracks",
            "Route the selection to a new bus", "Group selected tracks", "Express Mix", "Mute selected tracks",
            "Solo selected tracks", "Arm selected tracks", "Move and select", "Playlists", "Groups on or off" },
          { 0, 11 } },
        { "Track", "Add",
          { "Add audio track", "Add stereo track", "Add instrument track", "Add drum machine track", "Add bus",
            "Add VCA", "Add audio tracks…" },
          { 5 } },
        { "Track", "Playlists", { "New playlist on selected track", "Next playlist on selected track" }, {} },
    };
    const editors::Palette palette = editors::dark_palette();
    for (const Case& c : cases) {
        // The choice is needed because a std::string must not be built from a null pointer, which
        // is what a menu's own case holds.
        SCOPED_TRACE(std::string(c.menu) + " › " + (c.submenu ? c.submenu : ""));
        // A new bar for each case, so that no menu is left open from the one before.
        Bar b;
        b.record();
        std::vector<std::string> rows = b.open(c.menu);
        if (c.submenu)
            rows = b.open_submenu(c.submenu);
        EXPECT_EQ(rows, c.rows);
        // Depth counts the open popups from the bar: 0 is the menu, 1 the submenu opened from it.
        const int depth = c.submenu ? 1 : 0;
        EXPECT_EQ(b.separated(depth), c.separated);
        const editors::PaintRecording rec = b.record();
        for (const editors::Shape* t : test::texts_in(rec, *test::open_popup(b.g(), depth))) {
            SCOPED_TRACE(t->text);
            // "Selected tracks" is a caption, the one text in these menus expected in the
            // secondary colour.
            EXPECT_EQ(t->fill, t->text == "Selected tracks" ? palette.text_weak : palette.text);
        }
    }
}

TEST(FileMenu, HoldsEveryFileActionOnce) {
    Bar b;
    b.record();
    std::vector<std::string> labels = b.open("File");
    // "Open recent" is left out, as its rows are project paths rather than actions.
    for (const char* submenu : { "Tabs", "Import", "Export", "Project files" }) {
        const std::vector<std::string> rows = b.open_submenu(submenu);
        labels.insert(labels.end(), rows.begin(), rows.end());
    }
    // Goes over the actions rather than the rows, so a File action added later without a row is
    // caught with a count of 0, and one listed twice with 2. Whole labels are compared, so the
    // title "Export" doesn't count for "Export…".
    for (Action a : all_actions()) {
        if (action_menu(a) != ActionMenu::File)
            continue;
        SCOPED_TRACE(action_identifier(a));
        EXPECT_EQ(std::count(labels.begin(), labels.end(), std::string(action_label(a))), 1);
    }
}

TEST(FileMenu, OpenRecentListsThePathsAsTheyAreAndHandsOnTheExactOne) {
    {
        SCOPED_TRACE("empty");
        // The block ends this bar's life before the second one is made.
        Bar b;
        b.record();
        b.open("File");
        EXPECT_EQ(b.open_submenu("Open recent"), std::vector<std::string>{ "No recent projects" });
        const editors::PaintRecording rec = b.record();
        EXPECT_EQ(painted_text(rec, "No recent projects")->fill, editors::dark_palette().text_weak);
        b.click_text("No recent projects");
        EXPECT_TRUE(b.opened.empty());
        EXPECT_NE(test::open_popup(b.g(), 1), nullptr) << "nothing to click";
    }
    Bar b;
    std::vector<std::string> shown;
    // Counts down so that the list runs from "take 9" to "take 0", an order that sorting by name
    // would turn round.
    for (int i = 9; i >= 0; --i) {
        b.values.recent.push_back("/songs/take " + std::to_string(i) + ".kesto");
        shown.push_back("/songs/take " + std::to_string(i) + ".kesto");
    }
    // A lone e9 byte is not valid UTF-8, so the row shows the replacement character U+FFFD (bytes
    // ef bf bd) instead, while the path handed on has to keep the byte to name the same file. The
    // entry at index 4 was "take 5", so an ordinary path is on either side of it.
    const fs::path odd = std::string("/songs/caf\xe9.kesto");
    b.values.recent[4] = odd;
    shown[4] = "/songs/caf\xef\xbf\xbd.kesto";
    b.record();
    b.open("File");
    EXPECT_EQ(b.open_submenu("Open recent"), shown) << "newest first, as stored";
    ASSERT_TRUE(b.click_text(shown[4]));
    ASSERT_EQ(b.opened.size(), 1u);
    EXPECT_EQ(b.opened[0].first.native(), odd.native()) << "the stored bytes";
    EXPECT_FALSE(b.opened[0].second) << "in the current tab";
    EXPECT_TRUE(b.opened_before_the_panes);
    // A recent project is handed on by its path and adds nothing to the list of actions.
    EXPECT_TRUE(b.chosen.empty());
    EXPECT_EQ(b.g().OpenPopupStack.Size, 0);
}

TEST(MenuBar, ARowAppendsItsActionForAfterTheFrameAndClosesTheMenus) {
    Bar b;
    b.values.keymap.bindings = { { { true, false, true, false, "T" }, Action::AddTrack } };
    b.record();
    b.open("Track");
    b.open_submenu("Add");
    const editors::PaintRecording rec = b.record();
    ASSERT_NE(painted_text(rec, "Ctrl+Shift+T"), nullptr);
    ASSERT_TRUE(b.click_text("Add audio track"));
    // One click gives one entry and closes both the menu and its submenu; the checks below show
    // that the preferences and the project opener aren't touched by it.
    EXPECT_EQ(b.chosen, std::vector<Action>{ Action::AddTrack });
    EXPECT_EQ(b.g().OpenPopupStack.Size, 0);
    EXPECT_FALSE(b.preferences_open);
    EXPECT_TRUE(b.opened.empty());
}

TEST(MenuBar, InFrenchTitlesCaptionAndRowsAreTranslated) {
    // Declared before the language changes and before the bar, so English comes back after the bar
    // is gone, also when an ASSERT returns early.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    Bar b;
    const editors::PaintRecording rec = b.record();
    for (const char* title : { "Fichier", "Édition", "Piste", "Affichage", "Aide" })
        EXPECT_NE(painted_text(rec, title), nullptr) << title;
    const std::vector<std::string> rows = b.open("Piste");
    ASSERT_GE(rows.size(), 3u);
    // These rows are of three kinds, a submenu's title, a caption and an action, and each kind has
    // to be translated.
    EXPECT_EQ(rows[0], "Ajouter");
    EXPECT_EQ(rows[1], "Pistes sélectionnées");
    EXPECT_EQ(rows[2], "Dupliquer les pistes sélectionnées");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Router la sélection vers un nouveau bus"), rows.end())
        << "a row named by its action's label";
}

// The audio state after the titles, by what the audio host holds.
TEST(MenuBar, TheAudioStateShowsTheStreamOrItsFailureAndOpensTheAudioSettings) {
    struct Case {
        const char* what;
        // Each case sets either the stream or the failure. With neither, the bar shows no audio
        // text, which the end of the test checks.
        std::optional<RunningStream> stream;
        std::optional<std::string> failure;
        std::string text;
        editors::Rgba color;
        bool hover_text;
    };
    const editors::Palette palette = editors::dark_palette();
    // The secondary text and the failure's red as they read on the bar's
    // fill at the bar's 13 points: the red alone shows 3.8:1 there.
    const editors::Rgba bar = editors::apply_visuals(palette).window_fill;
    const editors::Rgba weak = editors::readable_text_on(palette.text_weak, bar, 13.0f);
    const editors::Rgba red = editors::readable_text_on(editors::Rgba::rgb(220, 70, 60), bar, 13.0f);
    // The milliseconds are the length of one buffer: 256 / 48000 s is 5.33 ms, shown as 5.3, and
    // 512 / 44100 s is 11.61 ms, shown as 11.6.
    const Case cases[] = {
        { "256 at 48000", RunningStream{ "Dummy", 48000, 256 }, {}, "Dummy · 48000 Hz · 5.3 ms", weak, true },
        { "512 at 44100", RunningStream{ "Dummy", 44100, 512 }, {}, "Dummy · 44100 Hz · 11.6 ms", weak, true },
        // The back-end's words go into the hover text; the bar says what to do.
        { "failed", {}, "ALSA error: cannot find card '0'", "No audio device: choose one in Preferences \u203A Audio",
          red, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bar b;
        b.values.stream = c.stream;
        b.values.audio_failure = c.failure;
        const editors::PaintRecording rec = b.record();
        const editors::Shape* label = painted_text(rec, c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->fill, c.color);
        // 16 points after the last title's button, which ends 9 after its
        // text (laid out in whole points).
        const editors::Rect help = painted_text(rec, "Help")->rect;
        EXPECT_FLOAT_EQ(label->rect.min.x, help.min.x + std::ceil(help.width()) + 9 + 16);
        b.point_at(label->rect.center());
        b.h.frame(b.body);
        // ImGui names its tooltip windows "##Tooltip" and a number and keeps them after use, so
        // Active tells whether one is shown now.
        const bool tooltip = std::any_of(b.g().Windows.begin(), b.g().Windows.end(), [](const ImGuiWindow* w) {
            return w->Active && std::string_view(w->Name).starts_with("##Tooltip");
        });
        EXPECT_EQ(tooltip, c.hover_text);
        // The click works with a running stream and after a failure alike, so it leads to the page
        // that the failure text names.
        b.click(label->rect.center());
        EXPECT_TRUE(b.preferences_open);
        EXPECT_EQ(b.page, PreferencesPage::Audio);
    }
    Bar b;
    const editors::PaintRecording rec = b.record();
    // Text alone is looked for past this edge: the assistants' indicator lies there too, but its
    // symbol is painted from shapes.
    const float help_end = painted_text(rec, "Help")->rect.max.x;
    EXPECT_TRUE(std::none_of(rec.begin(), rec.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.rect.min.x > help_end;
    })) << "neither: nothing after the titles but the status area";
}

// Every menu of the bar, and each submenu whose body is a list of its own,
// row by row as the bar draws them when its title is clicked (the submenus
// drawn from the submenu table are held by ListTheirRowsByLabelInOrder).
TEST(MenuBar, EachMenuDrawsItsRowsInOrder) {
    struct Case {
        const char* menu;
        std::vector<std::string> rows;
        // Title and expected rows of each submenu to open from this menu; with an empty list the
        // menu's own rows are all that is compared.
        std::vector<std::pair<const char*, std::vector<std::string>>> submenus;
    };
    const Case cases[] = {
        { "File",
          { "New project", "Open project…", "Open recent", "Tabs", "Save", "Save as…", "Project versions…", "Import",
            "Export", "Project files", "Quit" },
          { { "Open recent", { "No recent projects" } } } },
        { "Edit",
          { "Undo", "Redo", "Cut", "Copy", "Paste at playhead", "Duplicate", "Delete", "Select all clips", "Deselect",
            "Selection", "Split at playhead", "Nudge", "Whole project", "Tools", "Edit mode and grid",
            "Preferences…" },
          { { "Tools", { "Smart tool", "Range tool", "Scissors", "Eraser", "Mute tool" } },
            { "Edit mode and grid",
              { "Edit mode: Slip", "Edit mode: Shuffle", "Edit mode: Grid", "Toggle snap to grid", "Finer grid",
                "Coarser grid" } } } },
        { "Clip",
          { "New MIDI clip", "Fades on the range, or short ones on the selected clips", "Heal separation",
            "Consolidate clips", "Strip silence…", "Process clips…", "Quantize notes" },
          {} },
        { "Track",
          { "Add", "Selected tracks", "Duplicate selected tracks", "Delete selected tracks",
            "Route the selection to a new bus", "Group selected tracks", "Express Mix", "Mute selected tracks",
            "Solo selected tracks", "Arm selected tracks", "Move and select", "Playlists", "Groups on or off" },
          { { "Add",
              { "Add audio track", "Add stereo track", "Add instrument track", "Add drum machine track", "Add bus",
                "Add VCA", "Add audio tracks…" } } } },
        { "Transport",
          { "Play / pause", "Stop", "Panic: every note off", "Record", "Go to start", "Go to end", "Loop and punch",
            "Markers", "Transients", "Metronome", "Reference track", "Low latency mode" },
          { { "Loop and punch", { "Toggle loop", "Loop selected clips", "Toggle punch range" } } } },
        { "View",
          { "Panels", "Layout", "Piano roll in its own window", "Mixer", "Transport", "Master track in the timeline",
            "Full screen", "Zoom", "Track height", "Waveforms", "Command palette…" },
          { { "Panels",
              { "Show timeline", "Show mixer", "Show piano roll", "Show rack", "Show track strip", "Show browser",
                "Show inspector", "Show markers" } },
            { "Layout", { "Classic", "Strip at the left", "Uncluttered", "Mixer on the second screen" } },
            { "Mixer", { "In its own window", "Compact", "Master on the left" } } } },
        { "Help",
          { "Manual", "What's new", "Keyboard shortcuts…", "Command palette…", "Report a bug or an idea…",
            "AI assistants…", "Setup assistant…", "About Orvella" },
          {} },
    };
    Bar bar;
    bar.record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        // open both shows the menu and returns its rows, and open_submenu below works from the
        // menu it leaves showing.
        EXPECT_EQ(bar.open(c.menu), c.rows);
        for (const auto& [title, rows] : c.submenus) {
            SCOPED_TRACE(title);
            EXPECT_EQ(bar.open_submenu(title), rows);
        }
        // One bar serves all the menus, so each round ends by closing them; the next title would
        // otherwise be opened with the last menu and submenu still showing.
        bar.close();
    }
}

} // namespace
} // namespace orvella::ui
