/*
 * Lays out and runs the timeline's tool bar anew in each frame. `timeline_toolbar_step` paints the
 * strip, `timeline_toolbar_row` turns its width into fit flags and margins, and `timeline_toolbar`
 * places the groups from left to right with a `ToolbarCursor`. Tool, edit mode, snap and grid
 * changes go straight into the view and the settings, while commands are collected in a
 * `ToolbarRequests` that the step appends to `view.pending_actions` or turns into a scroll.
 * Commands without room on the bar are gathered in one list, which `overflow_button` offers as a
 * menu.
 */
#include "orvella/ui/timeline/toolbar/timeline_toolbar.hpp"

#include "orvella/ui/menus/menu_rows.hpp"
#include "timeline/toolbar/tool_tips.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Response;
using editors::Vec2;

// Used both by the `ToolbarCursor` and, through `timeline_toolbar_row`, as ImGui's horizontal item
// spacing, so that the two agree on the gap.
constexpr float k_spacing = 2.0f;
// The "»" and 7 points either side of it.
constexpr float k_overflow_button_width = 22.0f;
// The tool actions must be consecutive from here, in the order of `k_tool_gestures` and of the
// icons from `ToolIcon::Smart` on, as the tool number is added to each: tool 2 takes ToolSmart +
// 2, Smart + 2 and the splitting gesture.
constexpr std::uint8_t k_first_tool_action = static_cast<std::uint8_t>(Action::ToolSmart);
// The same rule for the edit modes: the segment index is added here and also cast to `EditMode`,
// so both enums must run Slip, Shuffle, Grid.
constexpr std::uint8_t k_first_mode_action = static_cast<std::uint8_t>(Action::ModeSlip);

// Indexed by tool number. The texts are kept untranslated and go through `tr` when the button's
// tip is made.
constexpr std::array<std::string_view, 5> k_tool_gestures{
    "Upper half of a clip: a range; lower half and name: move (Alt copies); edges: trim (Alt stretches); top "
    "corners: fades",
    "Drag across clips and tracks to select a range",
    "Click a clip to split it there, Alt-click splits every track",
    "Click a clip to delete it, drag over clips to delete them all",
    "Click a clip to mute or unmute it, drag over clips to do it to all",
};

std::string_view action_text(std::uint8_t action) { return editors::tr(action_label(static_cast<Action>(action))); }

// An entry with `k_no_action` has no `Action` to take a label from; it stands for showing the
// playhead, here and in `run_command`.
std::string_view command_label(const ToolbarCommand& entry) {
    return entry.action == k_no_action ? editors::tr("Show the playhead") : action_text(entry.action);
}

// Only records the request, so a button and its row in the overflow menu have the same effect. The
// sentinel has to be tested before the cast, as 255 stands for no action.
void run_command(const ToolbarCommand& entry, ToolbarRequests& out) {
    if (entry.action == k_no_action)
        out.show_playhead = true;
    else
        out.actions.push_back(static_cast<Action>(entry.action));
}

void command_buttons(editors::Ui& ui, ToolbarCursor& row, std::span<const ToolbarCommand> entries, ToolbarRequests& out) {
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();
    for (const ToolbarCommand& entry : entries) {
        row.place(k_tool_button_size.y);
        // The tip holds views and an action number only; joining the lines is left to the widget.
        const ToolTip tip{ command_label(entry), entry.action, gesture_hint(entry.icon) };
        if (tool_button(ui, entry.icon, false, tip).clicked)
            run_command(entry, out);
        row.next();
    }
}

/** Slip, Shuffle and Grid in a well; the value selected when the switch is
    drawn shows, so a click shows from the next frame on. */
void edit_mode_switch(editors::Ui& ui, ToolbarCursor& row, TimelineSettings& settings, editors::Rgba accent) {
    // Three segments of 54 each make up the 162. Each fill is inset by 2 on all sides: with the
    // area starting at x = 100, segment 1 starts at 154 and its fill runs from 156 to 206.
    constexpr Vec2 size{ 162.0f, 24.0f };
    row.place(size.y);
    const Rect area = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    // Reserves the whole well in ImGui's layout as one item; the segments inside are then
    // hit-tested by rectangle, without moving the cursor.
    ImGui::ItemSize(ImVec2(size.x, size.y));
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(area, 5.0f, palette.well);
    // Read once before the loop, so a click on a later or earlier segment cannot leave two
    // segments, or none, lit in this frame.
    const auto current = static_cast<std::uint8_t>(settings.edit_mode);
    const std::array<std::string_view, 3> labels{ editors::tr("Slip"), editors::tr("Shuffle"), editors::tr("Grid") };
    const editors::FontId font{ editors::semibold_family, 11.5f };
    for (std::uint8_t i = 0; i < 3; ++i) {
        const float x = area.min.x + 54.0f * static_cast<float>(i);
        const Rect segment{ { x + 2.0f, area.min.y + 2.0f }, { x + 52.0f, area.min.y + 22.0f } };
        // The index is part of the id, since the three segments need separate hover and click
        // states.
        Response r = ui.interact(segment, ui.make_id("edit-mode" + std::to_string(i)), editors::Sense::Click);
        const bool selected = i == current;
        if (selected)
            painter.rect_filled(segment, 4.0f, editors::at_opacity(accent, 0.85f));
        else if (r.hovered)
            painter.rect_filled(segment, 4.0f, palette.widget_hover_fill);
        // Unchosen, weak text on the well: in a light custom theme it read
        // about 3:1.
        painter.text(segment.center(), editors::center_center, labels[i], font,
                     selected ? editors::white
                     : r.hovered ? editors::readable_text_on(palette.text_weak, palette.widget_hover_fill, font.size)
                                 : editors::readable_text_on(palette.text_weak, palette.well, font.size));
        const auto action = static_cast<std::uint8_t>(k_first_mode_action + i);
        if (r.hovered)
            editors::attach_tooltip(r, tool_tip_text(action_text(action), action, std::nullopt));
        if (r.clicked)
            settings.edit_mode = static_cast<EditMode>(i);
    }
    // The cursor is moved on from the well's own right edge, in place of `row.next()`.
    row.x = area.max.x + k_spacing;
}

/** The small arrow beside the chip that opens the snap popup below it. */
void snap_arrow(editors::Ui& ui, ToolbarCursor& row, TimelineSettings& settings) {
    row.place(24.0f);
    Response r = ui.allocate({ 14.0f, 24.0f }, editors::Sense::Click);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    if (r.hovered)
        painter.rect_filled(r.rect, 3.0f, palette.widget_hover_fill);
    const Vec2 c = r.rect.center();
    // A triangle pointing down, 7 wide and 4 high, filled without an outline.
    const std::array<Vec2, 3> head{ Vec2{ c.x - 3.5f, c.y - 1.5f }, Vec2{ c.x + 3.5f, c.y - 1.5f },
                                    Vec2{ c.x, c.y + 2.5f } };
    painter.path(head, true, editors::at_opacity(palette.text, 0.8f), {});
    editors::attach_tooltip(r, editors::tr("What the edits snap to"));
    row.next();
    // Called in every frame, with the click only as the signal to open, so that the popup can go
    // on being drawn in the frames after it.
    popup_below("timeline-snap-menu", r.rect, r.clicked,
                [&] { snap_menu(settings.grid, settings.clip_edges, settings.markers, settings.playhead); });
}

void grid_box(editors::Ui& ui, ToolbarCursor& row, TimelineSettings& settings) {
    constexpr float width = 58.0f;
    // The combo takes its height from ImGui's font and padding, so the row is centred on that and
    // not on the 24 of the other controls.
    const float height = ImGui::GetFrameHeight();
    row.place(height);
    const Vec2 at = ImGui::GetCursorScreenPos();
    const Rect box = Rect::from_min_size(at, { width, height });
    ImGui::SetNextItemWidth(width);
    // A string of its own, because `BeginCombo` needs null-terminated text that lives through the
    // call.
    const std::string shown(grid_label(settings.division));
    // `EndCombo` may be called only when `BeginCombo` returned true. The tip sits in the else
    // branch and so does not cover the open list.
    if (ImGui::BeginCombo("##timeline-grid", shown.c_str())) {
        grid_menu(ui, settings.division);
        ImGui::EndCombo();
    } else if (ImGui::IsItemHovered()) {
        const std::string tip = tool_tip_text(editors::tr("Grid value"), static_cast<std::uint8_t>(Action::GridFiner),
                                              std::nullopt);
        // The text goes through "%s" because a percent sign in a translation or key name would
        // otherwise be read as a format.
        ImGui::SetTooltip("%s", tip.c_str());
    }
    row.x = box.max.x + k_spacing;
}

// `entries` views the caller's `folded` vector, which lives for one frame only; it must be used
// within this call and not be kept for the popup.
void overflow_button(editors::Ui& ui, ToolbarCursor& row, std::span<const ToolbarCommand> entries, ToolbarRequests& out) {
    static constexpr std::string_view more = "\xc2\xbb";
    const editors::FontId font{ editors::semibold_family, 14.0f };
    row.place(24.0f);
    Response r = ui.allocate({ k_overflow_button_width, 24.0f }, editors::Sense::Click);
    const ToolbarColors colors = toolbar_colors(ui.dark_mode());
    editors::Painter painter = ui.painter();
    // Pressed is tested first, since a button held down is normally hovered as well and would
    // otherwise show the weaker state.
    if (r.pressed)
        painter.rect_filled(r.rect, 5.0f, colors.pressed_fill);
    else if (r.hovered)
        painter.rect_filled(r.rect, 5.0f, colors.hovered_fill);
    painter.text(r.rect.center(), editors::center_center, more, font, colors.text);
    editors::attach_tooltip(r, editors::tr("More commands"));
    row.next();
    popup_below("timeline-more-menu", r.rect, r.clicked, [&] { toolbar_overflow_menu(ui, entries, out); });
}

} // namespace

// `left` and `right` bound the row and `mid` is the height on which the controls are centred. The
// order of the groups matters: the zoom group is sized from where the cursor stands after all the
// others.
void timeline_toolbar(editors::Ui& ui, TimelineView& view, TimelineSettings& settings, editors::Rgba accent,
                      bool clip_commands_fit, bool transport_commands_fit, ToolbarRequests& out, float left,
                      float right, float mid) {
    ToolbarCursor row{ left, mid, k_spacing };

    // 1. The tools: a click works on the canvas drawn below in this frame.
    const std::uint8_t tool = view.tool;
    // The highlight compares with `tool`, copied before the loop, so exactly the tool that was
    // active at the start is lit, even when a click changes `view.tool` halfway.
    for (std::uint8_t t = 0; t < 5; ++t) {
        row.place(k_tool_button_size.y);
        const auto action = static_cast<std::uint8_t>(k_first_tool_action + t);
        const ToolTip tip{ action_text(action), action, editors::tr(k_tool_gestures[t]) };
        if (tool_button(ui, static_cast<std::uint8_t>(static_cast<std::uint8_t>(ToolIcon::Smart) + t), tool == t, tip)
                .clicked)
            view.tool = t;
        row.next();
    }

    // 2, 3. The edit mode.
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();
    edit_mode_switch(ui, row, settings, accent);

    // 4 to 7. Snapping and the grid.
    row.x += 4.0f;
    row.place(24.0f);
    const ToolTip snap_tip{ editors::tr("Toggle snap to grid"), static_cast<std::uint8_t>(Action::ToggleSnap),
                            std::nullopt };
    if (snap_button(ui, settings.snap, snap_tip))
        settings.snap = !settings.snap;
    row.next();
    snap_arrow(ui, row, settings);
    grid_box(ui, row, settings);

    // 8 to 10. The commands, or what did not fit of them in the "»" menu.
    std::vector<ToolbarCommand> folded;
    // Folding appends in bar order, so the menu lists the commands as the bar would.
    if (clip_commands_fit)
        command_buttons(ui, row, k_clip_commands, out);
    else
        folded.insert(folded.end(), k_clip_commands.begin(), k_clip_commands.end());
    // Both flags are needed: if the clip commands are folded, the transport commands follow them
    // even when their own flag is set, and the bar never skips a group to show a later one.
    if (clip_commands_fit && transport_commands_fit)
        command_buttons(ui, row, k_transport_commands, out);
    else
        folded.insert(folded.end(), k_transport_commands.begin(), k_transport_commands.end());

    // 11. The zoom group against the right end, as much of it as fits
    // beside the rest: what does not goes into the "»" menu too.
    const float overflow_width = folded.empty() ? 0.0f : k_overflow_button_width + k_spacing;
    // With something folded, 22 + 2 is kept back for the "»" button: a cursor at 700 and a right
    // end of 1000 leave 276 for the zoom group.
    const ZoomGroup zoom = zoom_group_for(right - row.x - overflow_width);
    if (zoom == ZoomGroup::WaveformsOnly)
        folded.insert(folded.end(), k_zoom_commands.begin(), k_zoom_commands.end());
    if (!folded.empty())
        overflow_button(ui, row, folded, out);
    // Placed from the right end, so it needs no cursor; its commands join the same action list as
    // the buttons'.
    zoom_controls(ui, view, out.actions, zoom, right, mid);
}

void timeline_toolbar_row(editors::Ui& ui, Rect strip, TimelineView& view, TimelineSettings& settings,
                          ToolbarRequests& out) {
    const float width = strip.width();
    // The vertical spacing is passed on unchanged. The push must be matched by the pop below, or
    // the tight spacing would leak into whatever is drawn next.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { k_spacing, ImGui::GetStyle().ItemSpacing.y });
    // What fits is judged by the whole strip's width against fixed thresholds, not by measuring
    // the buttons.
    timeline_toolbar(ui, view, settings, editors::ui_palette(ui).accent, width >= k_clip_commands_width,
                     width >= k_transport_commands_width, out, strip.min.x + 6.0f, strip.max.x - 6.0f,
                     strip.center().y);
    ImGui::PopStyleVar();
}

void toolbar_overflow_menu(editors::Ui& ui, std::span<const ToolbarCommand> entries, ToolbarRequests& out) {
    for (const ToolbarCommand& entry : entries) {
        // Rows are told apart by action number, so two labels that read the same in some
        // translation still get different ids.
        ImGui::PushID(static_cast<int>(entry.action));
        if (menu_row(ui, command_label(entry), {}, false, true))
            run_command(entry, out);
        ImGui::PopID();
    }
}

// Puts the playhead a third of the way into the view. At 100 samples per pixel and a width of 900
// the span is 90000, so a playhead at 480000 scrolls to 450000; one at 10000 would give -20000 and
// is held at 0.
double scroll_showing_playhead(std::uint64_t playhead, double samples_per_pixel, float view_width) noexcept {
    const double span = samples_per_pixel * static_cast<double>(view_width);
    return std::max(0.0, static_cast<double>(playhead) - span / 3.0);
}

void timeline_toolbar_step(editors::Ui& ui, Rect strip, TimelineView& view, TimelineSettings& settings,
                           std::uint64_t playhead) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(strip, 0.0f, palette.surface);
    // Half a pixel up, so that the line, 1 thick, stays inside the strip's bottom edge.
    painter.line_segment({ strip.min.x, strip.max.y - 0.5f }, { strip.max.x, strip.max.y - 0.5f },
                         { 1.0f, palette.line });
    // The row moves the layout cursor from control to control; it is put back afterwards so that
    // the caller's layout continues as if nothing had been placed.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    ToolbarRequests requests;
    timeline_toolbar_row(ui, strip, view, settings, requests);
    ImGui::SetCursorScreenPos(cursor);
    // Appended, so actions already waiting keep their place ahead of this frame's.
    view.pending_actions.insert(view.pending_actions.end(), requests.actions.begin(), requests.actions.end());
    // Runs after the row, so it uses the zoom as the row's controls left it.
    if (requests.show_playhead)
        view.scroll_samples = scroll_showing_playhead(playhead, view.samples_per_pixel, view.clip_area_width);
}

} // namespace orvella::ui
