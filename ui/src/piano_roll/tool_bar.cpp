/*
 * Draws one strip of controls from left to right and applies clicks to the view as it goes. A
 * single ToolbarCursor runs through the helpers: a control is placed on the row, allocated,
 * painted from the Response it gets back, and next() then moves the cursor on for the control
 * after it. Menus edit the view through references captured by their lambdas. chord_kind_label and
 * piano_roll_grid_menu also serve the full-window tool row, so a change to them shows in both
 * editors.
 */
#include "piano_roll/tool_bar.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/panel_menus.hpp"
#include "piano_roll/scale_controls.hpp"
#include "piano_roll/tool_icons.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::tr;
using editors::Vec2;

constexpr Vec2 k_button_size{ 28.0f, 24.0f };
constexpr editors::FontId k_name_font{ editors::semibold_family, 12.5f };
constexpr editors::FontId k_count_font{ editors::proportional_family, 11.0f };

// Source texts, not yet translated: the table is constexpr, so tr() is applied when a tooltip is
// built.
struct ToolText {
    std::string_view label;
    std::string_view description;
};

// The index is the NoteTool value. tool_buttons casts it to the enum and note_tool_tooltip casts
// back, so the entries must stay in the enum's order. Zoom, value 5, has no entry and therefore no
// button on this bar.
constexpr std::array<ToolText, 5> k_tool_texts{ {
    { "Pointer",
      "Click to select, drag to move (Alt: copy), drag an edge to resize, drag the empty space to select, "
      "double-click to add" },
    { "Pencil", "Click to add a note, drag right to set its length" },
    { "Brush", "Drag to paint a note on each grid step, up and down too" },
    { "Scissors", "Click a note to cut it there (all the selected ones under it)" },
    { "Eraser", "Click or drag over notes to remove them" },
} };

/** The square of a tool button's icon: 7 in from the sides, 5 from the top
    and bottom. */
Rect icon_square(Rect button) {
    // The uneven insets make a square out of the 28 × 24 button: 28 - 14 and 24 - 10 both give 14.
    // Changing k_button_size means changing these too.
    return { { button.min.x + 7.0f, button.min.y + 5.0f }, { button.max.x - 7.0f, button.max.y - 5.0f } };
}

/** A tool button's frame; the caller paints its icon in the returned ink. */
Rgba paint_tool_frame(editors::Painter& painter, const Response& r, bool selected, const editors::Palette& palette) {
    // Selection is tested before hovering, so the selected button looks the same with the pointer
    // over it.
    if (selected) {
        painter.rect_filled(r.rect, 5.0f, editors::scale_opacity(palette.accent, 0.28f));
        painter.rect_stroke(r.rect.shrink(0.5f), 5.0f, { 1.0f, editors::scale_opacity(palette.accent, 0.8f) });
    } else if (r.hovered) {
        painter.rect_filled(r.rect, 5.0f, palette.widget_hover_fill);
    }
    // Selected or hovered buttons get full-strength ink, idle ones 70 %.
    return selected || r.hovered ? palette.text : editors::scale_opacity(palette.text, 0.7f);
}

/** Reserves 9 × 20 and draws a vertical line through its middle. */
void separator(editors::Ui& ui, ToolbarCursor& row, const editors::Palette& palette) {
    row.place(20.0f);
    const Response r = ui.allocate({ 9.0f, 20.0f }, editors::Sense::Hover);
    const float x = r.rect.center().x;
    ui.painter().line_segment({ x, r.rect.min.y }, { x, r.rect.max.y }, { 1.0f, palette.line });
    row.next();
}

void tool_buttons(PianoRollView& view, editors::Ui& ui, ToolbarCursor& row, const editors::Palette& palette) {
    // Read once, before any click is handled. Were it read again for each button, clicking Pencil
    // while Scissors is current would leave no button lit for a frame: Pencil is painted before
    // its click is applied, and Scissors would no longer match.
    const NoteTool current = view.canvas.tool;
    for (std::uint8_t t = 0; t < k_tool_texts.size(); ++t) {
        row.place(k_button_size.y);
        ImGui::PushID(t);
        Response r = ui.allocate(k_button_size, editors::Sense::Click);
        ImGui::PopID();
        editors::Painter painter = ui.painter();
        const Rgba ink = paint_tool_frame(painter, r, static_cast<std::uint8_t>(current) == t, palette);
        paint_note_tool_icon(painter, icon_square(r.rect), t, ink);
        // The tooltip text is formatted only for the hovered button. Its number counts from 1, so
        // Pencil, index 1, shows "(2)".
        if (r.hovered)
            editors::attach_tooltip(r, note_tool_tooltip(static_cast<NoteTool>(t), t + 1));
        if (r.clicked)
            view.canvas.tool = static_cast<NoteTool>(t);
        row.next();
    }
}

// The frame is painted from the switch as it was before this frame's click, so the button itself
// shows its new state one frame later.
void chord_button(PianoRollView& view, editors::Ui& ui, ToolbarCursor& row, const editors::Palette& palette) {
    row.place(k_button_size.y);
    Response r = ui.allocate(k_button_size, editors::Sense::Click);
    editors::Painter painter = ui.painter();
    const Rgba ink = paint_tool_frame(painter, r, view.chord_switch, palette);
    // Three notes of growing length, stacked.
    const Rect box = icon_square(r.rect);
    const float w = box.width();
    const float h = box.height();
    const float c = box.center().y;
    // Each pair is a bar's length as a share of the width and its centre's offset as a share of
    // the height. In the 14 pt square the centres lie at -4.2, 0 and +4.2 and a bar is 0.22 × 14 =
    // 3.08 thick, which leaves about 1.1 between bars.
    constexpr std::array<std::pair<float, float>, 3> bars{ { { 0.55f, -0.3f }, { 0.7f, 0.0f }, { 0.85f, 0.3f } } };
    for (const auto& [length, offset] : bars) {
        const float mid = c + offset * h;
        painter.rect_filled({ { box.min.x, mid - 0.11f * h }, { box.min.x + length * w, mid + 0.11f * h } }, 2.0f, ink);
    }
    editors::attach_tooltip(r, tr("Chords: the pencil and the brush add a whole chord instead of a note"));
    if (r.clicked)
        view.chord_switch = !view.chord_switch;
    row.next();
}

void chord_kind_button(PianoRollView& view, editors::Ui& ui, ToolbarCursor& row) {
    row.place(24.0f);
    const std::string text = chord_kind_label(view.chord.size, view.chord.kind, view.scale.active) + "  \u23F7";
    // Always coloured as active, because the tool bar shows this button only while the chord
    // switch is on.
    const Response r = drop_down_button(ui, text, scale_button_colors(ui.dark_mode(), true),
                                        tr("Chord kind, inversion and voicing"));
    popup_below("##note-chord-kind-menu", r.rect, r.clicked,
                [&] { chord_menu_body(ui, view.chord, view.scale.active); });
    row.next();
}

/** A label at the row's cursor, centred on the row. */
void row_label(editors::Ui& ui, ToolbarCursor& row, std::string_view text, editors::FontId font, Rgba color) {
    // Measured before placing, since the cursor needs the height to centre the label.
    const ImVec2 size = ui.fonts().text_size(text, font);
    row.place(size.y);
    editors::label(ui, text, font, color);
    row.next();
}

} // namespace

// The size matters only for kinds at or past k_chord_kind_count: kind 0 with size 4 is still
// "Major". Kind 0 is answered first so that its name goes through tr(); the other fixed kinds
// return their table label unchanged.
std::string chord_kind_label(std::uint64_t size, std::uint8_t kind, bool scale_active) {
    if (kind == 0)
        return std::string(tr("Major"));
    if (kind < k_chord_kind_count)
        return std::string(chord_kinds()[kind].label);
    if (scale_active)
        return std::string(size == 4 ? tr("Diatonic 7th") : tr("Diatonic"));
    return std::string(tr("Major"));
}

std::string note_tool_tooltip(NoteTool tool, int number) {
    // The clamp keeps the read inside the table: a value past the end, such as 5, takes the last
    // entry.
    const ToolText& t = k_tool_texts[std::min<std::size_t>(static_cast<std::size_t>(tool), k_tool_texts.size() - 1)];
    // The pattern is translated as a whole, so a translation may put the parts in another order.
    return editors::fill_placeholders(tr("{tool} ({key})\n{description}"),
                                      { { "tool", std::string(tr(t.label)) },
                                        { "key", std::to_string(number) },
                                        { "description", std::string(tr(t.description)) } });
}

void piano_roll_grid_menu(PianoRollView& view, editors::Ui& ui) {
    // Does no placing of its own: both callers call place() before it and next() after it.
    const std::string text = grid_division_name(view.grid_division) + "  \u23F7";
    const Response r = drop_down_button(ui, text, scale_button_colors(ui.dark_mode(), view.snap),
                                        tr("Grid of the piano roll; hold Ctrl to place freely"));
    popup_below("##note-grid-menu", r.rect, r.clicked, [&] { grid_menu_body(ui, view.grid_division, view.snap); });
}

void piano_roll_tool_bar(PianoRollView& view, editors::Ui& ui, Rect strip, const NoteEditContext& context) {
    const editors::Palette palette = editors::ui_palette(ui);
    {
        editors::Painter painter = ui.painter();
        painter.rect_filled(strip, 0.0f, palette.surface);
        // Half the line's width above the edge: with the strip ending at 34, the 1 pt line covers
        // 33 to 34 and stays inside.
        const float bottom = strip.max.y - 0.5f;
        painter.line_segment({ strip.min.x, bottom }, { strip.max.x, bottom }, { 1.0f, palette.line });
    }
    // Scopes the ids of the whole bar. An early return before the matching PopID would leave
    // ImGui's id stack unbalanced.
    ImGui::PushID("note-tool-bar");
    ToolbarCursor row{ strip.min.x + 8.0f, strip.center().y, 4.0f };

    row.place(10.0f);
    const Response dot = ui.allocate({ 10.0f, 10.0f }, editors::Sense::Hover);
    ui.painter().circle_filled(dot.rect.center(), 4.5f, context.active_color);
    row.next();
    row_label(ui, row, context.active_clip.name, k_name_font, palette.text);
    row_label(ui, row, note_count_text(view.selection.size(), context.notes.size()), k_count_font, palette.text_weak);
    separator(ui, row, palette);

    tool_buttons(view, ui, row, palette);
    separator(ui, row, palette);
    chord_button(view, ui, row, palette);
    // Tested after chord_button has handled its click, so the kind button comes or goes in that
    // same frame and the controls to its right shift with it.
    if (view.chord_switch)
        chord_kind_button(view, ui, row);
    separator(ui, row, palette);

    row.place(24.0f);
    if (editors::chip_label(ui, static_cast<std::uint8_t>(editors::Symbol::Magnet), tr("Snap"), view.snap,
                            palette.accent, tr("Notes snap to the grid; hold Ctrl to place freely"))
            .clicked)
        view.snap = !view.snap;
    row.next();
    row.place(24.0f);
    piano_roll_grid_menu(view, ui);
    row.next();
    row.place(24.0f);
    scale_button(view, ui, context.notes, scale_menu);
    row.next();

    // Positioned from the strip's right edge instead of the cursor, so the view buttons stay put
    // when the clip name or the kind button changes the row's length.
    note_view_buttons(view, ui, context, strip.max.x - 8.0f, strip.center().y);
    ImGui::PopID();
}

} // namespace orvella::ui
