/*
 * Draws the full-window editor's row of controls and maps between the row's tool order and
 * NoteTool. One table, k_row_tools, drives the buttons and both lookups. note_tool_row moves a
 * ToolbarCursor along the strip and writes clicks into the view, while the chord button's menu is
 * filled by chord_menu_items. The grid menu, the chord kind's name and the scale button are shared
 * with the docked tool bar.
 */
#include "piano_roll/tool_row.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/panel_menus.hpp"
#include "piano_roll/scale_controls.hpp"
#include "piano_roll/tool_bar.hpp"
#include "piano_roll/transform_window.hpp"
#include "timeline/editors/zoom_tool.hpp"
#include "timeline/toolbar/editor_frame.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <imgui.h>

#include <array>

namespace orvella::ui {

namespace {

using editors::tr;

// Holds the icon beside the tool because the buttons are numbered by ToolIcon, not by NoteTool.
struct RowTool {
    NoteTool tool;
    ToolIcon icon;
    std::string_view tooltip;
};

// The order here is the order on screen, and tool_at_row_position and row_position_of follow it.
// Moving an entry changes all three together. The tooltips are translated when the row is drawn.
constexpr std::array<RowTool, 5> k_row_tools{ {
    { NoteTool::Pencil, ToolIcon::Pencil,
      "Pencil: click adds a note, drag right sets its length; drag a note to move it" },
    { NoteTool::Selection, ToolIcon::Smart,
      "Selection: click a note or drag a rectangle; drag what is selected to move it (Alt: copy), an edge to "
      "resize it" },
    { NoteTool::Brush, ToolIcon::Brush, "Brush: drag to paint a note on each grid step" },
    { NoteTool::Scissors, ToolIcon::Scissors, "Scissors: click a note to cut it there" },
    { NoteTool::Eraser, ToolIcon::Eraser, "Eraser: click a note or drag over notes to remove them" },
} };

// The `< 3` test relies on the order of NoteTool: Selection, Pencil and Brush come before
// Scissors, Eraser and Zoom. A tool inserted among the first three would change which ones enable
// the menu.
void chord_menu_button(PianoRollView& view, editors::Ui& ui, ToolbarCursor& row) {
    // Only the tools that add notes add chords.
    const bool enabled = static_cast<std::uint8_t>(view.canvas.tool) < 3;
    row.place(24.0f);
    ImGui::BeginDisabled(!enabled);
    const editors::Response r =
        drop_down_button(ui, chord_menu_label(view), scale_button_colors(ui.dark_mode(), view.chord_switch),
                         tr("Chords: the pencil and the brush add a whole chord instead of a note"));
    ImGui::EndDisabled();
    // The click counts only together with `enabled`, so with Scissors chosen, for example, the
    // menu is not asked to open.
    popup_below("##note-row-chord-menu", r.rect, r.clicked && enabled, [&] { chord_menu_items(ui, view); });
    row.next();
}

} // namespace

// Any position from 5 up gives Zoom. The way back is not symmetric: row_position_of(Zoom) has no
// value.
NoteTool tool_at_row_position(std::uint8_t position) noexcept {
    return position < k_row_tools.size() ? k_row_tools[position].tool : NoteTool::Zoom;
}

std::optional<std::uint8_t> row_position_of(NoteTool tool) noexcept {
    for (std::uint8_t p = 0; p < k_row_tools.size(); ++p)
        if (k_row_tools[p].tool == tool)
            return p;
    return std::nullopt;
}

std::string chord_menu_label(const PianoRollView& view) {
    if (!view.chord_switch)
        return std::string(tr("Chord: off"));
    return editors::fill_placeholders(
        tr("Chord: {chord}"), { { "chord", chord_kind_label(view.chord.size, view.chord.kind, view.scale.active) } });
}

void chord_menu_items(editors::Ui& ui, PianoRollView& view) {
    // An item without height that only sets the menu's least width. The constant includes the
    // window padding, so both sides are taken off: a padding of 8 makes the item 16 narrower.
    ImGui::Dummy({ k_panel_menu_min_width - 2.0f * ImGui::GetStyle().WindowPadding.x, 0.0f });
    if (ImGui::Selectable(std::string(tr("Off")).c_str(), !view.chord_switch))
        view.chord_switch = false;
    ImGui::Separator();
    // chord_menu edits the settings in place, so a copy is needed to notice a change. Only kind
    // and size are compared: a new inversion or voicing leaves chord mode as it was, and so does
    // picking the kind already set.
    const ChordSettings before = view.chord;
    chord_menu(ui, view.chord, view.scale.active);
    if (view.chord.kind != before.kind || view.chord.size != before.size)
        view.chord_switch = true;
}

std::string_view tool_help_text(NoteTool tool) {
    switch (tool) {
    case NoteTool::Pencil:
        return tr("Click: add a note · Drag right: set its length · Drag a note: move it · Drag an edge: resize it · "
                  "Ctrl: place freely");
    case NoteTool::Brush: return tr("Drag: paint a note on each grid step, up and down too");
    case NoteTool::Scissors: return tr("Click a note: cut it there (the selected ones under it too)");
    case NoteTool::Eraser: return tr("Click a note: remove it · Drag: remove the notes passed over");
    case NoteTool::Zoom:
        return tr("Drag across a span: fill the view with it · Click: zoom in · Alt+click or right-click: zoom out · "
                  "Shift+wheel: move in time");
    // Shares the default branch, so a value outside the enum still gets a help text.
    case NoteTool::Selection:
    default:
        return tr("Click a note: select it · Drag: select in a rectangle · Drag a note: move it (Alt: copy) · Drag an "
                  "edge: resize it · Double-click: add a note");
    }
}

void note_tool_row(PianoRollView& view, editors::Ui& ui, editors::Rect strip, const NoteEditContext& context) {
    PianoRollCanvasState& c = view.canvas;
    ui.painter().rect_filled(strip, 0.0f, editors::ui_palette(ui).surface);
    // Passed as a begin and end pair because a string_view need not end in a null character.
    ImGui::PushID(k_note_editor_id.data(), k_note_editor_id.data() + k_note_editor_id.size());
    ToolbarCursor row{ strip.min.x + 6.0f, strip.center().y, 2.0f };

    // Empty while Zoom is the tool. An empty optional equals no position, so none of the five
    // buttons is lit then. Being read before the loop, it also keeps the highlight on the old tool
    // until the next frame.
    const std::optional<std::uint8_t> current = row_position_of(c.tool);
    for (std::uint8_t p = 0; p < k_row_tools.size(); ++p) {
        row.place(k_tool_button_size.y);
        if (tool_button(ui, static_cast<std::uint8_t>(k_row_tools[p].icon), current == p, tr(k_row_tools[p].tooltip))
                .clicked)
            c.tool = k_row_tools[p].tool;
        row.next();
    }
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();
    chord_menu_button(view, ui, row);
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();

    row.place(transform_menu_button_size(ui).y);
    transform_menu_button(view, ui, context);
    row.next();
    row.place(k_tool_button_size.y);
    // The condition goes in as an argument, so Begin and End pair up even if deleting empties the
    // selection between them. The second test below keeps delete_notes from running with nothing
    // selected.
    ImGui::BeginDisabled(view.selection.empty());
    if (tool_button(ui, static_cast<std::uint8_t>(ToolIcon::Delete), false, tr("Delete the selected notes")).clicked &&
        !view.selection.empty())
        delete_notes(view);
    ImGui::EndDisabled();
    row.next();
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();

    row.place(24.0f);
    if (snap_button(ui, view.snap, tr("Notes snap to the grid; hold Ctrl to place freely")))
        view.snap = !view.snap;
    row.next();
    row.place(24.0f);
    piano_roll_grid_menu(view, ui);
    row.next();
    row.place(24.0f);
    scale_button(view, ui, context.notes, scale_menu);
    row.next();
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();

    // The zoom buttons are shared with the timeline and take its tool numbers. Scissors or Eraser
    // is passed as the pencil too, since here the value only separates Zoom from the rest.
    const std::uint8_t tool = c.tool == NoteTool::Zoom ? k_tool_zoom : k_tool_pencil;
    // Choosing the tool and framing only set fields of the canvas state, while zooming out calls
    // zoom_about at once, around the middle of the grid rectangle held at that moment.
    switch (zoom_tool_buttons(ui, row, tool, tr("Frame the notes"))) {
    case k_zoom_button_tool: c.tool = NoteTool::Zoom; break;
    case k_zoom_button_out: zoom_about(c, 2.0, c.grid_rect.center().x); break;
    case k_zoom_button_frame: c.frame_request = true; break;
    default: break;
    }
    row.place(k_tool_button_size.y);
    full_screen_button(ui, k_note_editor_id);
    row.next();
    ImGui::PopID();
}

} // namespace orvella::ui
