/*
 * Draws the channel strip as five sections side by side and lets the user drag them into another
 * order. Each frame decodes the order from the insert's "order" parameter, lays out the section
 * rectangles and draws the sections in that order. A section's header stores its index in the Ui's
 * memory when a drag starts; later frames read it back, show where the section would land and, on
 * release, write the new order through the document's history. Sections are known by their fixed
 * index in the table throughout, and the order only decides where they stand.
 */
#include "orvella/ui/effect_windows/channel_editor.hpp"

#include "effect_windows/channel_strip_controls.hpp"

#include "orvella/dsp/chain_params.hpp"
#include "orvella/editors/effects/dynamics/level_history.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include <orvella/editors/text/shown_numbers.hpp>
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Also serves as the index for "no drag", being one past the last section.
constexpr std::size_t section_count = 5;
constexpr float section_padding = 8.0f;
constexpr float section_gap = 8.0f;
constexpr float section_radius = 8.0f;

// `key` is both the parameter that switches the section on and the name its header is looked up
// by; `category` picks its colour, and `columns` its share of the strip's width.
struct Section {
    std::string_view key;
    std::string_view category;
    std::size_t columns;
};

// A row's position is the section's identity: the stored order, the rectangles, the drag and the
// switch in draw_section all use it, so rows must not be moved. The columns add up to 15, the
// divisor in channel_column_width.
constexpr std::array<Section, section_count> sections{ {
    { "filters", "EQ & Filter", 2 },
    { "gate", "Dynamics", 2 },
    { "comp", "Dynamics", 3 },
    { "eq", "EQ & Filter", 6 },
    { "drive", "Color", 2 },
} };

// A knob of a section's grid: line, column, parameter, caption (English).
struct Cell {
    // Counted from 1, whereas `slot` counts from 0.
    int line;
    std::size_t slot;
    std::string_view param;
    std::string_view caption;
};

constexpr Cell filter_cells[] = { { 1, 0, "hpf", "High pass" }, { 1, 1, "lpf", "Low pass" } };
constexpr Cell gate_cells[] = { { 1, 0, "gate_threshold", "Threshold" }, { 1, 1, "gate_range", "Range" },
                                { 2, 0, "gate_attack", "Attack" }, { 2, 1, "gate_release", "Release" } };
constexpr Cell comp_cells[] = { { 1, 0, "comp_threshold", "Threshold" }, { 1, 1, "comp_ratio", "Ratio" },
                                { 1, 2, "comp_makeup", "Makeup" },       { 2, 0, "comp_attack", "Attack" },
                                { 2, 1, "comp_release", "Release" },     { 2, 2, "comp_mix", "Mix" } };
// The EQ's one-column knobs; the two mid gains take two columns each.
constexpr Cell eq_cells[] = { { 1, 0, "low_gain", "Low" },  { 1, 5, "high_gain", "High" },
                              { 2, 0, "low_freq", "Freq" }, { 2, 1, "lmf_freq", "Freq" },
                              { 2, 2, "lmf_q", "Q" },       { 2, 3, "hmf_freq", "Freq" },
                              { 2, 4, "hmf_q", "Q" },       { 2, 5, "high_freq", "Freq" } };

// The EQ band colours while the EQ is on, by the column of the knob.
constexpr std::array<Rgba, 6> eq_column_colors{ Rgba::rgb(236, 120, 90), Rgba::rgb(230, 190, 80),
                                                Rgba::rgb(230, 190, 80), Rgba::rgb(110, 200, 120),
                                                Rgba::rgb(110, 200, 120), Rgba::rgb(110, 170, 240) };

constexpr Rgba gate_bar_color = Rgba::rgb(86, 196, 110);
constexpr Rgba reduction_bar_color = Rgba::rgb(236, 152, 64);

// A processor without the parameter counts as having the section off.
bool section_on(const InsertParamHost& host, std::string_view key) {
    return host.index_of(key) && host.get(key) >= 0.5f;
}

// Captions are translated, but "Q" is shown as it stands.
std::string_view cell_caption(std::string_view caption) {
    return caption == "Q" ? caption : editors::tr(caption);
}

// The colour is asked for cell by cell, so that the EQ can tint its knobs by column while other
// sections use one colour for all.
void draw_cells(editors::Ui& ui, InsertParamHost& host, const StripGrid& grid, std::span<const Cell> cells,
                const std::function<Rgba(const Cell&)>& color) {
    for (const Cell& cell : cells)
        strip_knob_cell(grid, ui, host, cell.line, cell.slot, cell.param, cell_caption(cell.caption), color(cell));
}

// Puts the cursor so that a control about `height` high sits in the
// middle of the control strip, from `left`.
void control_strip_cursor(const StripGrid& grid, float left) {
    const float height = ImGui::GetFrameHeight();
    ImGui::SetCursorScreenPos({ left, grid.top + (28.0f - height) / 2.0f });
}

// A knob with its caption, centred in the area of two columns of line 1.
void two_column_knob(editors::Ui& ui, InsertParamHost& host, const StripGrid& grid, std::size_t first_column,
                     std::string_view param, bool eq_on, Rgba color) {
    const Rect cell = strip_cell_rect(grid, 1, first_column);
    // One column to the right of the cell's edge is the middle of the two-column area; 28 is half
    // of the compact knob's 56 point column.
    ImGui::SetCursorScreenPos({ cell.min.x + grid.column - 28.0f, cell.min.y });
    strip_caption_knob(ui, host, param, eq_on, color);
}

// The caption is painted after the bar and held at the right end of the track, so it stays in
// place however short the bar is.
void level_bar(editors::Painter& painter, Rect track, float fraction, Rgba color, const std::string& caption,
               const editors::Palette& palette) {
    const float width = track.width() * std::clamp(fraction, 0.0f, 1.0f);
    painter.rect_filled(Rect::from_min_size(track.min, { width, track.height() }), 3.0f,
                        editors::scale_opacity(color, 0.8f));
    painter.text({ track.max.x - 3.0f, track.center().y }, { editors::Align::Max, editors::Align::Center }, caption,
                 { editors::proportional_family, 9.0f }, palette.text);
}

// Takes the reduction as a positive number and adds the minus itself: 6 is formatted as "-6.0 dB".
std::string reduction_text(float db) {
    char text[32];
    std::snprintf(text, sizeof text, "-%.1f dB", static_cast<double>(db));
    return editors::shown_decimals(text);
}

void draw_section(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters, std::size_t index,
                  Rect rect, float column, float top, ImGuiID drag_id, bool dragged) {
    const Section& section = sections[index];
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, section_radius, palette.dark ? palette.well : editors::mix(palette.well, editors::white, 0.82f));
    if (dragged)
        painter.rect_stroke(rect, section_radius, { 1.5f, palette.accent });

    const Rgba category = editors::category_color_alt(section.category);
    // The id follows the section's fixed index, not its place in the strip, so its controls keep
    // their ImGui ids when the order changes.
    ImGui::PushID(static_cast<int>(index));
    ImGui::SetCursorScreenPos({ rect.min.x + section_padding, top + 8.0f + 2.0f });
    strip_module_header(ui, palette.text, palette.text_weak, drag_id, index, host, section.key, category);

    const bool on = section_on(host, section.key);
    const Rgba color = on ? category : palette.text_weak;
    // The header starts 10 below the top and its grip is 22 high, ending at 32; the grid begins at
    // 38.
    const StripGrid grid{ rect.min.x + section_padding, top + 38.0f, column };
    const auto section_color = [&](const Cell&) { return color; };
    const float content_right = grid.left + static_cast<float>(section.columns) * column;
    // Two knob lines end at 38 + 28 + 2 * 84 = 234 below the top, so the meter track at 240 clears
    // them by 6.
    const Rect track{ { grid.left + 4.0f, top + 240.0f }, { content_right - 4.0f, top + 250.0f } };
    switch (index) {
    case 0:
        control_strip_cursor(grid, grid.left);
        strip_slope_buttons(ui, host);
        draw_cells(ui, host, grid, filter_cells, section_color);
        break;
    case 1:
        draw_cells(ui, host, grid, gate_cells, section_color);
        break;
    case 2:
        control_strip_cursor(grid, grid.left);
        strip_comp_type_buttons(ui, host);
        draw_cells(ui, host, grid, comp_cells, section_color);
        break;
    case 3: {
        control_strip_cursor(grid, grid.left);
        strip_bell_toggle(ui, host, "low_bell");
        control_strip_cursor(grid, grid.left + 5.0f * column);
        strip_bell_toggle(ui, host, "high_bell");
        // The slot indexes the colour table, so an EQ cell must keep its slot below 6.
        draw_cells(ui, host, grid, eq_cells,
                   [&](const Cell& cell) { return on ? eq_column_colors[cell.slot] : palette.text_weak; });
        // The colour passed here is used only while the EQ is off; strip_caption_knob has its own
        // colours for the two mid gains.
        two_column_knob(ui, host, grid, 1, "lmf_gain", on, palette.text_weak);
        two_column_knob(ui, host, grid, 3, "hmf_gain", on, palette.text_weak);
        break;
    }
    default:
        // For the drive the knob takes `color` whatever the `on` argument says, and `color`
        // already reflects whether the section is on.
        two_column_knob(ui, host, grid, 0, "drive_amount", on, color);
        break;
    }
    ImGui::PopID();

    // Only the gate and the compressor have a meter. Their empty track is drawn even when the
    // section is off, the bar only when it is on.
    if (index == 1 || index == 2) {
        painter.rect_filled(track, 3.0f, palette.surface);
        if (on) {
            if (index == 1) {
                const float gain = editors::meter_reading(meters, 0, 0.0f);
                // Full when the gate lets everything through, empty from 40 dB of attenuation on:
                // a gain of -10 gives 1 - 10 / 40 = 0.75, and a positive gain counts as 0.
                const float fraction = 1.0f - std::min(std::max(-gain, 0.0f), 40.0f) / 40.0f;
                level_bar(painter, track, fraction, gate_bar_color, std::string(editors::tr("Open")), palette);
            } else {
                // The sign of the reading does not matter: both -6 and 6 fill 6 / 24 = 0.25 of the
                // track. The text is made from the limited value too, so it stops at 24.
                const float reduction = std::min(std::fabs(editors::meter_reading(meters, 1, 0.0f)), 24.0f);
                level_bar(painter, track, reduction / 24.0f, reduction_bar_color, reduction_text(reduction),
                          palette);
            }
        }
    }
}

// Ends or follows a reordering drag of section `dragged`.
void follow_drag(editors::Ui& ui, InsertParamHost& host, const ChannelOrder& order,
                 const std::array<Rect, section_count>& rects, std::size_t dragged, ImGuiID drag_id, float top) {
    // The other sections in their present order; the dragged one is put back among them at the
    // drop.
    std::vector<std::size_t> others;
    for (const std::size_t s : order)
        if (s != dragged)
            others.push_back(s);
    // Outside the window the pointer has no place: the drop goes first.
    const float px = ImGui::IsMousePosValid() ? ImGui::GetIO().MousePos.x : 0.0f;
    // The drop position is the number of other sections whose centre lies left of the pointer.
    // Dragging section 1 out of 0 1 2 3 4 to a point between the centres of 2 and 3 gives k = 2,
    // and so the order 0 2 1 3 4.
    const auto k = static_cast<std::size_t>(std::count_if(
        others.begin(), others.end(), [&](std::size_t s) { return rects[s].center().x < px; }));
    // 4 is half the gap between sections, which puts the marker in the middle of the gap after the
    // section before it, or just left of the first one.
    const float marker = k > 0 ? rects[others[k - 1]].max.x + 4.0f : rects[others[0]].min.x - 4.0f;
    editors::Painter painter = ui.painter();
    painter.line_segment({ marker, top }, { marker, top + channel_strip_height },
                         { 2.0f, editors::ui_palette(ui).accent });
    // Any held button keeps the drag going; the section is dropped in the first frame with none
    // down.
    if (ImGui::IsAnyMouseDown())
        return;
    // Cleared before the check for an unchanged order, as otherwise a drop in the old place would
    // leave the drag running.
    ui.remove_memory(drag_id);
    others.insert(others.begin() + static_cast<std::ptrdiff_t>(k), dragged);
    ChannelOrder moved{};
    std::copy(others.begin(), others.end(), moved.begin());
    // A drop that changes nothing makes no entry in the history.
    if (moved == order)
        return;
    const float code = channel_order_code(moved);
    host.show_value("order", code);
    const ChainOwner owner = host.owner();
    const std::uint64_t insert_id = host.id();
    host.document().history.edit(std::string(editors::tr("Reorder the channel strip")), std::nullopt,
                                 [&](Project& project) { project.set_insert_param(owner, insert_id, "order", code); });
}

} // namespace

ChannelOrder channel_order_from_code(float code) noexcept {
    const auto stages = dsp::stage_order_from_index(section_count, code);
    ChannelOrder out{};
    std::copy_n(stages.begin(), section_count, out.begin());
    return out;
}

// Has to undo channel_order_from_code: a drop stores this code, and later frames decode it to
// place the sections.
float channel_order_code(const ChannelOrder& order) noexcept { return dsp::stage_order_to_index(order); }

ChannelOrder channel_order_of(const InsertParamHost& host) {
    return channel_order_from_code(host.get("order"));  // a missing one reads 0
}

// The 112 is what the columns cannot use: 5 sections with 2 * 8 padding and 4 gaps of 8. A width
// of 862 leaves 750, or 50 per column; at 112 or less the columns shrink to 0 instead of going
// negative.
float channel_column_width(float width) noexcept { return std::max((width - 112.0f) / 15.0f, 0.0f); }

// The result is indexed by section, not by position: with section 3 first in the order, rects[3]
// is the one that starts at `origin`.
std::array<Rect, 5> channel_section_rects(Vec2 origin, float width, const ChannelOrder& order) noexcept {
    const float column = channel_column_width(width);
    std::array<Rect, section_count> rects{};
    float x = origin.x;
    for (const std::size_t index : order) {
        const float w = static_cast<float>(sections[index].columns) * column + 2.0f * section_padding;
        rects[index] = Rect::from_min_size({ x, origin.y }, { w, channel_strip_height });
        x += w + section_gap;
    }
    return rects;
}

void channel_strip_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters) {
    const Vec2 origin = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    const float column = channel_column_width(width);
    const ChannelOrder order = channel_order_of(host);
    const auto rects = channel_section_rects(origin, width, order);
    // Made once, outside the sections' own ids, so that all five headers write to the same entry;
    // the insert's id keeps two strips apart.
    const ImGuiID drag_id = ui.make_id("channel strip order " + std::to_string(host.id()));
    // The index is copied out right away, because a header may store a new drag and follow_drag
    // may remove the entry later in the same frame.
    const std::size_t* stored = ui.find_memory<std::size_t>(drag_id);
    // No drag is an index no section has.
    const std::size_t drag = stored != nullptr ? *stored : section_count;

    ImGui::PushID("channel strip");
    for (const std::size_t index : order)
        draw_section(ui, host, meters, index, rects[index], column, origin.y, drag_id, drag == index);
    ImGui::PopID();

    // A drag that started this frame is followed from the next one.
    if (drag < section_count)
        follow_drag(ui, host, order, rects, drag, drag_id, origin.y);

    // The sections leave the cursor wherever their last control ended; going back and reserving
    // the whole strip gives the surrounding layout its true size.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({ width, channel_strip_height });
}

} // namespace orvella::ui
