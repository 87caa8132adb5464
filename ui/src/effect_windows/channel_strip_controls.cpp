/*
 * Draws the parts a channel strip section is built from: the header with its drag grip and switch,
 * the small buttons above the knobs, and the knobs with their captions. Most of them draw at the
 * current ImGui cursor, which the caller has to place first; strip_knob_cell works out its own
 * place from the grid. Values are read from the insert's host and changes handed back through it,
 * so the one thing kept between frames here is the index of a dragged section, left in the Ui's
 * memory.
 */
#include "effect_windows/channel_strip_controls.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float knob_diameter = 38.0f;
// The compact knob's column: the knob and 9 points either side.
constexpr float knob_column = knob_diameter + 18.0f;
constexpr float caption_points = 10.5f;
// Captions that would need a smaller size than this are cut to fit instead.
constexpr float least_caption_points = 8.5f;
constexpr float cell_height = 84.0f;
// control_strip_cursor in the channel editor centres its controls in this same height with a 28 of
// its own, so change both together.
constexpr float control_strip_height = 28.0f;

constexpr Rgba low_mid_color = Rgba::rgb(230, 190, 80);
constexpr Rgba high_mid_color = Rgba::rgb(110, 200, 120);

// Six dots in two columns 3 and 7 right of the area's left edge, rows 4
// above, at and 4 below its middle.
void paint_grip_dots(editors::Painter& painter, Rect area, Rgba color) {
    const float middle = area.center().y;
    for (const float dx : { 3.0f, 7.0f })
        for (const float dy : { -4.0f, 0.0f, 4.0f })
            painter.circle_filled({ area.min.x + dx, middle + dy }, 1.1f, color);
}

// The caption colour of a knob cell: the theme's secondary text, or the
// fixed one of the mode when no stored theme applies.
Rgba cell_caption_color(const editors::Ui& ui) {
    const bool dark = ui.dark_mode();
    if (const auto theme = editors::matching_theme_palette(dark))
        return theme->text_weak;
    return dark ? Rgba::rgb(134, 142, 156) : Rgba::rgb(52, 56, 64);
}

} // namespace

// A key that is not listed falls through to the drive's name, which is also how "drive" itself
// gets it.
std::string_view strip_module_name(std::string_view module) {
    if (module == "eq")
        return editors::tr("EQ");
    if (module == "gate")
        return editors::tr("Gate");
    if (module == "comp")
        return editors::tr("Compressor");
    if (module == "filters")
        return editors::tr("Filters");
    return editors::tr("Drive");
}

void strip_module_header(editors::Ui& ui, Rgba accent, Rgba base, ImGuiID drag_id, std::size_t index,
                         InsertParamHost& host, std::string_view module, Rgba switch_color) {
    const Vec2 start = ImGui::GetCursorScreenPos();
    editors::Response grip = ui.allocate({ 10.0f, 22.0f }, editors::Sense::ClickAndDrag);
    // A drag keeps the grip lit after the pointer has left it.
    const bool lit = grip.hovered || grip.dragged || grip.pressed;
    editors::Painter painter = ui.painter();
    paint_grip_dots(painter, grip.rect, lit ? accent : editors::at_opacity(base, 0.6f));
    if (lit)
        ui.set_cursor(editors::CursorIcon::Grab);
    // Storing the index is all that starts a reordering; channel_strip_editor finds it under the
    // same id in the next frame and follows the drag from there.
    if (grip.drag_started)
        ui.store_memory(drag_id, index);
    editors::attach_tooltip(grip, editors::tr("Drag to change the order of the modules"));
    // Puts the switch beside the grip, level with its top, 4 points to the right.
    ImGui::SetCursorScreenPos({ grip.rect.max.x + 4.0f, start.y });
    editors::module_switch(ui, host, module, strip_module_name(module), switch_color);
}

void strip_slope_buttons(editors::Ui& ui, InsertParamHost& host) {
    // Read once for both buttons, so a click on the first cannot change how the second is drawn in
    // the same frame.
    const bool steep = host.get("slope") >= 0.5f;
    const std::string_view tooltip = editors::tr("Slope of both filters, per octave");
    const auto button = [&](std::string_view text, bool selected, float value) {
        editors::Response r = editors::selectable_label(ui, text, selected);
        editors::attach_tooltip(r, tooltip);
        // A click leaves the insert's step open, so that trying one slope
        // after the other is one step.
        insert_param_knob(host, "slope", r.clicked ? std::optional<float>(value) : std::nullopt, r);
    };
    button("12 dB", !steep, 0.0f);
    editors::same_line(2.0f);
    button("24 dB", steep, 1.0f);
}

void strip_comp_type_buttons(editors::Ui& ui, InsertParamHost& host) {
    // In English: the buttons translate them as they show them, so a change
    // of language shows at once.
    static const std::vector<std::string> tooltips{ "Clean and modern: transparent, with a soft knee",
                                                    "VCA bus compressor: glue for mixes and groups, auto release",
                                                    "Optical leveler: smooth, program-dependent, great on vocals and bass",
                                                    "Fast and punchy with color; the top ratio is the 'all buttons' mode" };
    editors::choice_buttons(ui, host, "comp_type", tooltips);
}

// A click writes the opposite of the state shown, as exactly 0 or 1: a stored 0.7 shows as on and
// becomes 0.
void strip_bell_toggle(editors::Ui& ui, InsertParamHost& host, std::string_view param) {
    const bool on = host.get(param) >= 0.5f;
    editors::Response r = editors::led_toggle(ui, on, editors::tr("Bell"));
    editors::attach_tooltip(r, editors::tr("A bell around its frequency instead of a shelf"));
    insert_param_knob(host, param, r.changed ? std::optional<float>(on ? 0.0f : 1.0f) : std::nullopt, r);
}

// Draws at the current cursor. Any parameter other than the two mid gains is captioned "Amount"
// and takes `off_color` whether `eq_on` is set or not.
void strip_caption_knob(editors::Ui& ui, InsertParamHost& host, std::string_view param, bool eq_on,
                        Rgba off_color) {
    std::string_view caption = "Amount";
    Rgba color = off_color;
    if (param == "lmf_gain") {
        caption = "Low mid";
        color = eq_on ? low_mid_color : off_color;
    } else if (param == "hmf_gain") {
        caption = "High mid";
        color = eq_on ? high_mid_color : off_color;
    }
    editors::param_knob_compact(ui, host, param, editors::tr(caption), knob_diameter, color);
}

Rect strip_cell_rect(const StripGrid& grid, int line, std::size_t slot) noexcept {
    const float x = grid.left + static_cast<float>(slot) * grid.column;
    const float y = grid.top + control_strip_height + static_cast<float>(line - 1) * cell_height;
    return Rect::from_min_size({ x, y }, { grid.column, cell_height });
}

void strip_knob_cell(const StripGrid& grid, editors::Ui& ui, InsertParamHost& host, int line, std::size_t slot,
                     std::string_view param, std::string_view caption, Rgba color) {
    const Rect cell = strip_cell_rect(grid, line, slot);
    // Centres the knob's 56 point column in the cell. In a narrower cell it sticks out evenly: by
    // 3 points on each side when the cell is 50 wide.
    ImGui::SetCursorScreenPos({ cell.center().x - knob_column / 2.0f, cell.min.y });
    channel_strip_knob_cell(ui, host, param, color, cell, caption);
}

// `measured` is the caption's width at full size, and the size shrinks in proportion to the room.
// 60 points of text in 50 give 10.5 * 50 / 60 = 8.75; 80 in 50 would give about 6.6 and is held at
// 8.5.
float strip_caption_size(float measured, float available) noexcept {
    if (!(measured > available))
        return caption_points;
    // Settled before the division, since with a negative `available` even a `measured` of 0 gets
    // this far.
    if (available <= 0.0f)
        return least_caption_points;
    return std::max(caption_points * available / measured, least_caption_points);
}

// Expects the cursor at the knob's top left corner. The knob gets a blank for its caption, and the
// real one is painted separately, centred in the cell and sized to its width.
void channel_strip_knob_cell(editors::Ui& ui, InsertParamHost& host, std::string_view param, Rgba color,
                             Rect cell, std::string_view caption) {
    // Has to be read before the knob is drawn, because that moves the cursor.
    const float band_top = ImGui::GetCursorScreenPos().y;
    editors::param_knob_compact(ui, host, param, " ", knob_diameter, color);
    if (caption.empty())
        return;
    const editors::FontTable& fonts = ui.fonts();
    const FontId full{ editors::proportional_family, caption_points };
    // Leaves 2 points free on either side, so a 50 point cell offers 46; a cell under 4 points
    // wide offers 0.
    const float available = std::max(cell.width() - 4.0f, 0.0f);
    const float size = strip_caption_size(fonts.text_size(caption, full).x, available);
    const FontId font{ editors::proportional_family, size };
    // Shrunk to fit, the caption is laid out whole; only at the least size
    // may it still be too wide and lose its end.
    const std::string shown = size > least_caption_points ? std::string(caption)
                                                          : editors::fit_text(fonts, caption, available, font);
    // Measured at full size even for a shrunk caption, so that the captions of a row share one
    // centre line.
    const float band = fonts.text_size(" ", full).y;
    editors::Painter painter = ui.painter();
    painter.text({ cell.center().x, band_top + band / 2.0f }, { editors::Align::Center, editors::Align::Center },
                 shown, font, cell_caption_color(ui));
}

} // namespace orvella::ui
