#include "orvella/ui/menus/menu_bar.hpp"

#include <orvella/editors/style.hpp>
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
    const Keymap none;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " › " + c.name);
        const auto subs = submenus_of(c.menu);
        const auto found = std::find_if(subs.begin(), subs.end(), [&](const Submenu* s) { return s->name == c.name; });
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
    EXPECT_EQ(texts[1], (MenuRowText{"Open project in a new tab…", ""}));
    EXPECT_EQ(texts[4], (MenuRowText{"Close project tab", "Ctrl+Shift+W"}));
    const auto view = submenus_of("View");
    const Submenu& transport = **std::find_if(view.begin(), view.end(), [](const Submenu* s) { return s->name == "Transport"; });
    EXPECT_EQ(submenu_row_texts(transport, keymap)[0], (MenuRowText{"At the bottom", "B"}));
}

TEST(MenuBarReport, AudioSettingsOpenPreferencesAtSectionTwoARecentProjectOpensInTheCurrentTab) {
    bool open = false;
    std::size_t page = 5;
    std::vector<std::pair<std::filesystem::path, bool>> opened;
    const MenuBarTargets targets{open, page, [&](const std::filesystem::path& p, bool new_tab) { opened.emplace_back(p, new_tab); }};
    apply_menu_bar_report({}, targets);
    EXPECT_FALSE(open);
    EXPECT_EQ(page, 5u);
    EXPECT_TRUE(opened.empty());
    apply_menu_bar_report({true, std::filesystem::path("/songs/a.orvella")}, targets);
    EXPECT_TRUE(open);
    EXPECT_EQ(page, 2u);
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
    const Case cases[] = {
        {false, false, Rgba{155, 158, 163, 179}},
        {false, true, symbol},
        {true, false, Rgba::rgb(86, 196, 110)},
        {true, true, Rgba::rgb(86, 196, 110)},
    };
    for (const Case& c : cases) {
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
    h.move_to(centre);
    h.frames_until_idle(body);
    const Painted hovered = painted(h.record(body));
    EXPECT_EQ(*hovered.symbol, Rgba::rgb(222, 226, 233));
    ASSERT_TRUE(hovered.hover_fill.has_value());
    EXPECT_FLOAT_EQ(hovered.hover_fill->width(), 26.0f);
    EXPECT_FLOAT_EQ(hovered.hover_fill->height(), 22.0f);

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
    const auto body = [&](editors::Ui& ui) {
        if (open && !ImGui::IsPopupOpen("tab-menu")) {
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            ImGui::OpenPopup("tab-menu");
            open = false;
        }
        menu_shown = false;
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        if (ImGui::BeginPopup("tab-menu")) {
            menu_shown = true;
            tab_context_menu(ui, 3, close_request);
            ImGui::EndPopup();
        }
    };
    h.frame(body);
    h.frame(body);
    EXPECT_TRUE(menu_shown);
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    h.click({100 + padding.x + 6, 100 + padding.y + 6});
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(close_request, std::size_t{3});
    EXPECT_FALSE(menu_shown);
}

TEST(MenuBar, ASubmenuRowAppendsItsActionToTheFrame) {
    editors::testing::Harness h({1000, 500});
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    MenuBarValues values;
    StatusArea status;
    std::vector<Action> frame_actions;
    bool preferences_open = false;
    std::size_t page = 0;
    const MenuBarTargets targets{preferences_open, page, {}};
    // Where the rows were laid out in the last frame, by label.
    std::map<std::string, ImVec2> places;
    const auto body = [&](editors::Ui& ui) { menu_bar_row(ui, values, status, targets, frame_actions); };
    h.frame(body);
    h.click({12, 10});  // "File"
    h.frames_until_idle(body);
    h.frame(body);
    ImGui::SetCurrentContext(h.ui().context());
    // The open menu is a popup window; its rows stand in its item layout, so
    // find "Tabs" by walking down its rows.
    ImGuiWindow* menu = nullptr;
    for (ImGuiWindow* w : h.ui().context()->Windows)
        if ((w->Flags & ImGuiWindowFlags_Popup) != 0 && w->Active)
            menu = w;
    ASSERT_NE(menu, nullptr);
    const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
    // File: New project, Open project…, Open recent, Tabs.
    const ImVec2 tabs{menu->Pos.x + 20, menu->Pos.y + ImGui::GetStyle().WindowPadding.y + 3.5f * row};
    h.move_to(tabs);
    h.frames_until_idle(body);
    for (int i = 0; i < 30; ++i)  // the submenu opens after a short hover
        h.frame(body);
    ImGuiWindow* submenu = nullptr;
    for (ImGuiWindow* w : h.ui().context()->Windows)
        if ((w->Flags & ImGuiWindowFlags_ChildMenu) != 0 && w->Active)
            submenu = w;
    ASSERT_NE(submenu, nullptr);
    // Its second row: "Open project in a new tab…".
    const ImVec2 second{submenu->Pos.x + 20, submenu->Pos.y + ImGui::GetStyle().WindowPadding.y + 1.5f * row};
    h.move_to({second.x - 40, tabs.y});
    h.move_to(second);
    h.frames_until_idle(body);
    h.click(second);
    h.frames_until_idle(body);
    EXPECT_EQ(frame_actions, std::vector<Action>{Action::OpenProjectInTab});
    EXPECT_FALSE(preferences_open);
}

// What a toolkit window drew, read back from its draw list: each glyph quad
// is matched to its font glyph by the atlas corner it samples, the glyphs
// are grouped into lines top to bottom, and pieces of one line further apart
// than a few spaces (the titles of the bar) come out as runs of their own.
struct TextRun {
    std::string text;
    ImVec2 at; ///< the top-left of its first glyph's cell
};

std::vector<TextRun> drawn_runs(const ImGuiWindow& window) {
    struct Found {
        const ImFontGlyph* glyph;
        const ImFont* font;
    };
    std::map<std::pair<float, float>, Found> by_corner;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible)
                by_corner.emplace(std::pair{ g.U0, g.V0 }, Found{ &g, font });
    struct Placed {
        float left, right, top, space;
        unsigned codepoint;
    };
    std::vector<Placed> placed;
    const ImVector<ImDrawVert>& v = window.DrawList->VtxBuffer;
    for (int i = 0; i + 3 < v.Size;) {
        const auto it = by_corner.find({ v[i].uv.x, v[i].uv.y });
        const ImFontGlyph* g = it == by_corner.end() ? nullptr : it->second.glyph;
        if (g == nullptr || g->X1 <= g->X0 || v[i + 1].uv.x != g->U1 || v[i + 1].uv.y != g->V0 ||
            v[i + 2].uv.x != g->U1 || v[i + 2].uv.y != g->V1 || v[i + 3].uv.x != g->U0 || v[i + 3].uv.y != g->V1) {
            ++i;
            continue;
        }
        const float scale = (v[i + 1].pos.x - v[i].pos.x) / (g->X1 - g->X0);
        const float left = v[i].pos.x - g->X0 * scale;
        const ImFontGlyph* space = it->second.font->FindGlyphNoFallback(' ');
        placed.push_back({ left, left + g->AdvanceX * scale, std::round(v[i].pos.y - g->Y0 * scale),
                           (space != nullptr ? space->AdvanceX : g->AdvanceX) * scale, g->Codepoint });
        i += 4;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    std::vector<TextRun> runs;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const float gap = i > 0 ? p.left - placed[i - 1].right : 0.0f;
        if (i == 0 || placed[i - 1].top != p.top || gap > 3.0f * p.space)
            runs.push_back({ {}, { p.left, p.top } });
        else
            runs.back().text.append(static_cast<std::size_t>(std::max(0.0f, std::round(gap / p.space))), ' ');
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, p.codepoint);
        runs.back().text += utf8;
    }
    return runs;
}

std::vector<std::string> texts_of(const std::vector<TextRun>& runs) {
    std::vector<std::string> out;
    for (const TextRun& r : runs)
        out.push_back(r.text);
    return out;
}

/** The menu bar under scripted pointer input, its menus opened one by one
    as a user opens them, their rows read back as the bar drew them. */
class BarUnderPointer {
public:
    BarUnderPointer() {
        harness_.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        harness_.frame(body_);
    }

    /** Clicks the title `menu` and returns the rows of the menu it opens. */
    std::vector<std::string> open(std::string_view menu) {
        ImGui::SetCurrentContext(harness_.ui().context());
        const auto title = point_in(drawn_runs(*window_named("##bar")), menu);
        if (!title)
            return {};
        harness_.click(*title);
        settle();
        return texts_of(opened(0));
    }

    /** Points at the row `title` of the open menu and returns the rows of
        the submenu that opens beside it. */
    std::vector<std::string> open_submenu(std::string_view title) {
        const auto row = point_in(opened(0), title);
        if (!row)
            return {};
        harness_.move_to(*row);
        settle();
        for (int i = 0; i < 30; ++i)  // a submenu opens after a short hover
            harness_.frame(body_);
        return texts_of(opened(1));
    }

    /** Closes whatever is open by a click beside the bar's menus. */
    void close() {
        harness_.click({ 600, 400 });
        settle();
    }

private:
    void settle() {
        harness_.frames_until_idle(body_);
        harness_.frame(body_);
        harness_.frame(body_);
    }
    /** A point on the run reading `text`. */
    static std::optional<editors::Vec2> point_in(const std::vector<TextRun>& runs, std::string_view text) {
        const auto run = std::find_if(runs.begin(), runs.end(), [&](const TextRun& r) { return r.text == text; });
        if (run == runs.end()) {
            ADD_FAILURE() << "nothing reads " << text;
            return std::nullopt;
        }
        return editors::Vec2{ run->at.x + 4, run->at.y + 4 };
    }
    static ImGuiWindow* window_named(const char* name) {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string_view(w->Name).starts_with(name))
                return w;
        ADD_FAILURE() << "no window " << name;
        return nullptr;
    }
    /** The runs of the open popup at `depth` (0: the menu, 1: its submenu). */
    std::vector<TextRun> opened(int depth) {
        ImGui::SetCurrentContext(harness_.ui().context());
        const ImGuiContext& g = *harness_.ui().context();
        if (g.OpenPopupStack.Size <= depth || g.OpenPopupStack[depth].Window == nullptr) {
            ADD_FAILURE() << "nothing open at depth " << depth;
            return {};
        }
        return drawn_runs(*g.OpenPopupStack[depth].Window);
    }

    editors::testing::Harness harness_{ { 1000, 600 } };
    MenuBarValues values_;
    StatusArea status_;
    std::vector<Action> chosen_;
    bool preferences_open_ = false;
    std::size_t page_ = 0;
    MenuBarTargets targets_{ preferences_open_, page_, {} };
    // As the frame draws it: in a window of the bar's own height along the
    // top of the display, with 8 by 3 points around the row.
    editors::testing::Harness::Body body_ = [this](editors::Ui& ui) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 1000, 34 });
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 3));
        if (ImGui::Begin("##bar", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings))
            menu_bar_row(ui, values_, status_, targets_, chosen_);
        ImGui::End();
        ImGui::PopStyleVar();
    };
};

// Every menu of the bar, and each submenu whose body is a list of its own,
// row by row as the bar draws them when its title is clicked (the submenus
// drawn from the submenu table are held by ListTheirRowsByLabelInOrder).
// File, Open recent, Tools, Edit mode and grid, and Loop and punch are in
// the order they keep; the other lists are held as the bar draws them
// today, until the menu rows are rebuilt.
TEST(MenuBar, EachMenuDrawsItsRowsInOrder) {
    struct Case {
        const char* menu;
        std::vector<std::string> rows;
        std::vector<std::pair<const char*, std::vector<std::string>>> submenus;
    };
    const Case cases[] = {
        { "File",
          { "New project", "Open project…", "Open recent", "Tabs", "Save", "Save as…", "Project versions…", "Import",
            "Export", "Project files", "Quit" },
          { { "Open recent", { "No recent projects" } } } },
        { "Edit",
          { "Undo", "Redo", "Select all clips", "Deselect", "Delete", "Copy", "Cut", "Paste at playhead",
            "Split at playhead", "Duplicate", "Selection", "Nudge", "Whole project", "Tools", "Edit mode and grid",
            "Preferences…" },
          { { "Tools", { "Smart tool", "Range tool", "Scissors", "Eraser", "Mute tool" } },
            { "Edit mode and grid",
              { "Edit mode: Slip", "Edit mode: Shuffle", "Edit mode: Grid", "Toggle snap to grid", "Finer grid",
                "Coarser grid" } } } },
        { "Clip",
          { "Heal separation", "Consolidate clips", "Strip silence…", "Process clips…",
            "Fades on the range, or short ones on the selected clips", "New MIDI clip", "Quantize notes" },
          {} },
        { "Track",
          { "Add", "Route the selection to a new bus", "Express Mix", "Move and select", "Playlists",
            "Duplicate selected tracks", "Delete selected tracks", "Mute selected tracks", "Solo selected tracks",
            "Arm selected tracks", "Group selected tracks", "Groups on or off" },
          { { "Add",
              { "Add audio track", "Add stereo track", "Add audio tracks…", "Add instrument track",
                "Add drum machine track", "Add bus", "Add VCA" } } } },
        { "Transport",
          { "Play / pause", "Stop", "Record", "Go to start", "Go to end", "Panic: every note off", "Loop and punch",
            "Markers", "Transients", "Metronome", "Reference track", "Low latency mode",
            "Reduce the monitoring latency" },
          { { "Loop and punch", { "Toggle loop", "Loop selected clips", "Toggle punch range" } } } },
        { "View",
          { "Panels", "Layout", "Mixer", "Transport", "Zoom", "Track height", "Waveforms",
            "Automation editor of the selected tracks", "Note editor of the selected MIDI clip",
            "Audio editor of the selected clip", "Piano roll in its own window", "Command palette…" },
          { { "Panels",
              { "Show timeline", "Show mixer", "Show browser", "Show inspector", "Show markers", "Show piano roll",
                "Show rack", "Show track strip", "Effects rack of the selected track" } },
            { "Layout",
              { "Classic layout", "Layout with the strip at the left", "Uncluttered layout",
                "Layout with the mixer on the second screen", "Full screen" } },
            { "Mixer",
              { "Mixer in its own window", "Compact mixer", "Master on the left", "Master track in the timeline" } } } },
        { "Help",
          { "Manual", "What's new", "Keyboard shortcuts…", "Setup assistant…", "AI assistants…",
            "Report a bug or an idea…", "About Orvella" },
          {} },
    };
    BarUnderPointer bar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        EXPECT_EQ(bar.open(c.menu), c.rows);
        for (const auto& [title, rows] : c.submenus) {
            SCOPED_TRACE(title);
            EXPECT_EQ(bar.open_submenu(title), rows);
        }
        bar.close();
    }
}

} // namespace
} // namespace orvella::ui
