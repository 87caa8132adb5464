/*
 * Draws the automation rows of the master from top to bottom, a header cell on the left and the
 * curve on the right, with the first row as the volume row. For each row the header comes first,
 * then the canvas with the lane editor, then the resize edge, whose highlight is held back until
 * the last row is painted. Hiding a lane is an undo step, and resizing changes the project without
 * one. The mute and mono switches bypass the project and write straight to the engine's control
 * room. The rows are a list taken at the start, so such edits don't alter the loop that is
 * running.
 */
#include "orvella/ui/timeline/headers/master_lanes.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/automation/lane_editor.hpp"
#include "orvella/ui/timeline/automation_lane_key.hpp"
#include "orvella/ui/timeline/automation_targets.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "timeline/headers/header_menus.hpp"
#include "timeline/headers/header_row.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/engine/engine.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

namespace {

using editors::FontId;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::Sense;
using editors::Vec2;

// Height in pixels of a row other than the volume row at a factor of 1.0. `master_row_height`
// multiplies by it and `row_edge` divides by it, so both must use the same number.
constexpr float k_other_row = 84.0f;
constexpr Rgba k_mute_on = Rgba::rgb(232, 140, 50);
constexpr Rgba k_mono_on = Rgba::rgb(230, 170, 40);
constexpr editors::Anchor k_left_center{ editors::Align::Min, editors::Align::Center };

// Picked once per call of `master_lanes_ui` and handed down, so the rows share one set of colours.
struct BlockColors {
    Rgba well{};
    Rgba line{};
    Rgba text{};
    Rgba secondary{};
    Rgba dimmed_accent{};
};

BlockColors block_colors(const editors::Ui& ui) {
    const editors::Palette palette = editors::ui_palette(ui);
    const Rgba a = palette.accent;
    // Scales alpha along with the three colour channels, so the result is slightly see-through as
    // well as darker. The fraction is cut off: 255 becomes 216.
    const auto scale = [](std::uint8_t c) { return static_cast<std::uint8_t>(static_cast<float>(c) * 0.85f); };
    return { palette.well, palette.line, palette.text, palette.text_weak,
             Rgba{ scale(a.r), scale(a.g), scale(a.b), scale(a.a) } };
}

// A missing cell reads as off. Relaxed order is enough, as the flag stands alone and no other data
// is published through it.
bool cell_on(const engine::BoolCell& cell) { return cell && cell->load(std::memory_order_relaxed); }

// A missing cell is passed over, so callers need not test for it.
void store_cell(const engine::BoolCell& cell, bool on) {
    if (cell)
        cell->store(on, std::memory_order_relaxed);
}

/** The title, the target's name, the listening switches and "+". */
void volume_row_header(TimelineView& view, editors::Ui& ui, Document& document, Rect header, float top,
                       const AutomationTargetInfo& info, const BlockColors& colors) {
    editors::Painter p = ui.painter();
    const float left = header.min.x;
    const float right = header.max.x;
    p.text({ left + 10.0f, top + 14.0f }, k_left_center, editors::tr("Master"), editors::semibold_font(13.0f),
           colors.text);
    p.text({ left + 10.0f, top + 32.0f }, k_left_center, info.name, FontId{ editors::proportional_family, 10.5f },
           colors.secondary);

    // Without an engine the pointer stays null: the switches are still drawn, shown as off, and a
    // click on them does nothing.
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    // Read once before the switches are drawn, so the state painted and the state a click flips
    // are the same.
    const bool mute = engine != nullptr && cell_on(engine->control_room.mute);
    const bool dim = engine != nullptr && cell_on(engine->control_room.dim);
    const bool mono = engine != nullptr && cell_on(engine->control_room.mono);

    const Rect mute_box{ { right - 104.0f, top + 4.0f }, { right - 80.0f, top + 24.0f } };
    Response m = ui.interact(mute_box, ui.make_id("master-mute"), Sense::Click);
    editors::attach_tooltip(m, editors::tr("Mute the speakers: what is heard only, never the export"));
    editors::paint_letter_button(ui, mute_box, m, "M", mute, k_mute_on);

    const Rect mono_box{ { right - 76.0f, top + 4.0f }, { right - 34.0f, top + 24.0f } };
    Response mo = ui.interact(mono_box, ui.make_id("master-mono"), Sense::Click);
    editors::attach_tooltip(mo, editors::tr("Hear left and right summed, to check the mix in mono; never the export"));
    editors::paint_letter_button(ui, mono_box, mo, editors::tr("Mono"), mono, k_mono_on);

    // A click on either switch writes all three cells from the values read above, with the clicked
    // one flipped. With mute off and mono on, a click on M stores mute on and mono on. Dim has no
    // switch here and is written back as it was read.
    if (engine != nullptr && (m.clicked || mo.clicked)) {
        store_cell(engine->control_room.mute, m.clicked ? !mute : mute);
        store_cell(engine->control_room.mono, mo.clicked ? !mono : mono);
        store_cell(engine->control_room.dim, dim);
    }

    const Rect plus_box{ { right - 30.0f, top + 4.0f }, { right - 6.0f, top + 24.0f } };
    // The popup has its own id, apart from the button's, and its body is called on every pass
    // because it must be drawn while open, long after the click.
    const ImGuiID offer = ui.make_id("master-add-lane-popup");
    if (headers::rect_button(ui, plus_box, ui.make_id("master-add-lane"), "+", 12.0f,
                             editors::tr("Add an automation lane"))
            .clicked)
        headers::open_popup_at(offer, { plus_box.min.x, plus_box.max.y + 2.0f }, plus_box.min.y);
    headers::popup(offer, [&] { master_lane_offer(ui, view, document); });
}

/** The name and "✕", which hides the lane as one undo step. */
void lane_row_header(editors::Ui& ui, Document& document, Rect header, float top, const AutomationLane& lane,
                     const AutomationTargetInfo& info, const BlockColors& colors) {
    const float right = header.max.x;
    ui.painter().text({ header.min.x + 22.0f, top + 12.0f }, k_left_center, info.name,
                      FontId{ editors::proportional_family, 11.0f }, colors.text);
    const Rect hide_box{ { right - 26.0f, top + 3.0f }, { right - 6.0f, top + 21.0f } };
    // Built from the lane's target, not its row number, so the button keeps its identity when a
    // row above is hidden and this one moves up.
    const ImGuiID id = ui.make_id(("master-lane-hide" + AutomationLaneKey::master(lane.target).text()).c_str());
    if (!headers::rect_button(ui, hide_box, id, "\xE2\x9C\x95", 12.0f, editors::tr("Hide this lane; its points stay"))
             .clicked)
        return;
    const AutomationTarget target = lane.target;
    // The lane is found by target in the project being edited and is added if absent, so a row the
    // project has no lane for yet can be hidden too. Just the visible flag changes; the points
    // remain.
    document.history.edit(std::string(editors::tr("Hide automation lane")), std::nullopt, [&](Project& project) {
        automation_lane_or_add(project.master.automation, target).visible = false;
    });
}

/** Background, scale, the curve or the hint, and the lane editor. */
void row_canvas(TimelineView& view, editors::Ui& ui, Document& document, Rect canvas, Rect row,
                const AutomationLane& lane, const AutomationTargetInfo& info, const MasterLaneMapping& mapping,
                SnapContext& snap, const BlockColors& colors) {
    editors::Painter p = ui.painter();
    p.rect_filled({ { row.min.x, row.min.y + 0.5f }, { row.max.x, row.max.y - 0.5f } }, 0.0f, colors.well);
    timeline::automation_lane_scale(p, row, info, ui.style().visuals);
    // Holds pointers to `info` and `snap`, which belong to the caller, so it must not outlive this
    // call. The row is the lane's own area while the whole canvas is the clip, and a row reaching
    // past the canvas is cut there.
    AutomationLaneView lane_view{ .key = AutomationLaneKey::master(lane.target),
                                  .info = &info,
                                  .snap = &snap,
                                  .rect = row,
                                  .clip = canvas,
                                  .scroll = mapping.view_start,
                                  .samples_per_pixel = mapping.samples_per_px,
                                  .left = mapping.origin_x,
                                  .offset = 0,
                                  .over_clip = false };
    // A lane without points shows a hint in place of a curve.
    if (!lane.points.empty())
        timeline::paint_automation_curve(p, row, lane.points, lane_time_mapping(lane_view), info,
                                         colors.dimmed_accent);
    else
        p.text({ canvas.min.x + 70.0f, row.center().y }, k_left_center, editors::tr(k_empty_lane_hint),
               FontId{ editors::proportional_family, 11.0f }, colors.secondary);
    // Runs after the painting and for an empty lane as well.
    automation_lane_ui(view, ui, document.history, lane_view);
}

/** The edge along the row's bottom: drag to resize, double-click for 1.0;
    written in place, the lane created when the project has none yet. True
    while hovered or dragged: the caller draws its line once the rows are
    painted, as the next row's background would cover it. */
bool row_edge(editors::Ui& ui, Document& document, Rect block, float top, float bottom, const AutomationLane& lane,
              bool volume) {
    // The grab zone runs from 4 px above the row's bottom to 2 px below, cut to the block. For a
    // row ending 10 px below the block it would start at +6 and end at 0, a height of -6, and no
    // widget is registered.
    const Rect edge{ { block.min.x, std::max(bottom - 4.0f, block.min.y) },
                     { block.max.x, std::min(bottom + 2.0f, block.max.y) } };
    if (edge.height() <= 0.0f)
        return false;
    // Made from the target, so a drag stays with its lane even if the rows are rearranged.
    const ImGuiID id = ui.make_id(("master-lane-edge" + AutomationLaneKey::master(lane.target).text()).c_str());
    Response r = ui.interact(edge, id, Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Drag to resize the lane, double-click for its usual height"));
    const bool lit = r.hovered || r.dragged;
    if (lit)
        ui.set_cursor(editors::CursorIcon::ResizeVertical);
    std::optional<float> height;
    // The double-click comes first, so movement during it cannot replace the reset. Otherwise the
    // height is bounded in pixels and then divided by the row's base: another row of 84 px dragged
    // by 42 becomes 126 px, stored as 1.5.
    if (r.double_clicked)
        height = 1.0f;
    else if (r.dragged && r.drag_delta.y != 0.0f)
        height = std::clamp(bottom - top + r.drag_delta.y, 40.0f, 320.0f) / (volume ? k_master_volume_row : k_other_row);
    if (height) {
        const AutomationTarget target = lane.target;
        document.history.change_without_step(
            [&](Project& project) { automation_lane_or_add(project.master.automation, target).height = *height; });
    }
    return lit;
}

} // namespace

// Uses the same bases and limits as `row_edge`, so a dragged height comes back unchanged. For a
// row other than volume, 0.25 gives 21 px and is raised to 40, and 5.0 gives 420 and is lowered to
// 320.
float master_row_height(const AutomationLane& lane, bool volume) noexcept {
    return std::clamp(lane.height * (volume ? k_master_volume_row : k_other_row), 40.0f, 320.0f);
}

void master_lanes_ui(TimelineView& view, editors::Ui& ui, Document& document, const std::vector<AutomationLane>& lanes,
                     Rect header, Rect canvas, const MasterLaneMapping& mapping, SnapContext& snap) {
    const BlockColors colors = block_colors(ui);
    // Spans both columns and reaches down to the lower of their two bottoms.
    const Rect block{ header.min, { canvas.max.x, std::max(header.max.y, canvas.max.y) } };
    // Everything up to the matching pop is cut to the block; a return added in between would leave
    // the clip on ImGui's stack.
    ImGui::PushClipRect(block.min, block.max, true);
    editors::Painter p = ui.painter();
    p.rect_filled(header, 0.0f, colors.well);
    p.rect_filled(canvas, 0.0f, colors.well);

    // Under the buttons: a right-click anywhere else on the column.
    Response column = ui.interact_under(header, ui.make_id("master-header"), Sense::Click);
    const ImGuiID menu = ui.make_id("master-header-menu");
    // The menu opens at the pointer, so the click is ignored when no pointer position is known.
    if (column.secondary_clicked && ui.input().pointer)
        headers::open_popup_at(menu, *ui.input().pointer);
    headers::popup(menu, [&] { master_header_menu(ui, view.pending_actions); });

    float top = header.min.y;
    std::optional<float> lit_edge;
    // A separate list, whose first entry is taken to be the volume lane: its position alone gives
    // it the title, the switches and the other base height.
    const std::vector<AutomationLane> rows = shown_automation_lanes(lanes);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AutomationLane& lane = rows[i];
        const bool volume = i == 0;
        const float bottom = top + master_row_height(lane, volume);
        if (!volume)
            p.line_segment({ header.min.x, top }, { canvas.max.x, top }, { 1.0f, colors.line });
        const AutomationTargetInfo info = master_target_info(document, lane.target);
        if (volume)
            volume_row_header(view, ui, document, header, top, info, colors);
        else
            lane_row_header(ui, document, header, top, lane, info, colors);
        row_canvas(view, ui, document, canvas, { { canvas.min.x, top }, { canvas.max.x, bottom } }, lane, info,
                   mapping, snap, colors);
        // Called after the row's canvas. The position is kept and not drawn yet, because the next
        // row would paint over it.
        if (row_edge(ui, document, block, top, bottom, lane, volume))
            lit_edge = bottom;
        top = bottom;
    }
    // The block's bottom line goes over the rows, and the highlighted edge over that, so it stays
    // visible where the two meet.
    p.line_segment({ header.min.x, header.max.y - 0.5f }, { canvas.max.x, header.max.y - 0.5f }, { 2.0f, colors.line });
    if (lit_edge)
        p.line_segment({ block.min.x, *lit_edge }, { block.max.x, *lit_edge }, { 2.0f, colors.dimmed_accent });
    ImGui::PopClipRect();
}

} // namespace orvella::ui
