/*
 * Draws the pedals in use as a grid and lets the user play, change, remove and reorder them. Each
 * frame pedalboard collects the non-empty slots in slot order, and a pedal's index in that list
 * decides its cell. draw_pedal then handles one pedal's knobs, footswitch and buttons and notes a
 * starting drag in the shared editor state. The drag is followed and finished back in pedalboard,
 * once the rectangles of all pedals are known. Knob and switch values go through
 * insert_param_knob, while a changed order goes through move_pedals.
 */
#include "effect_windows/rig/pedalboard.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/pedal_menu.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/hardware.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/engine/engine.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using rig_texts::fill;

namespace {

// A pitch is the pedal's size plus a gap: 136 - 124 and 162 - 150 both leave 12 points, the same
// as the margin. The drop bar is placed to fit that gap.
constexpr float k_pitch_x = 136.0f;
constexpr float k_pitch_y = 162.0f;
constexpr float k_pedal_w = 124.0f;
constexpr float k_pedal_h = 150.0f;
constexpr float k_margin = 12.0f;

// The table of the processor's "Pedal {n}" choices, in value order. A knob's
// label is a key of tr_sense: "Boost" on a pedal is no equalizer's boost.
constexpr std::array<PedalRow, k_pedal_types> k_rows{ {
    { "Empty", Rgba::rgb(60, 60, 64), "", { "", "", "" } },
    { "Clean Boost", Rgba::rgb(220, 220, 214), "MXR Micro Amp", { "Level", "Tone", "" } },
    { "Green Drive", Rgba::rgb(60, 170, 90), "Ibanez TS808 / TS9 Tube Screamer", { "Drive", "Tone", "Level" } },
    { "Orange Dist", Rgba::rgb(250, 120, 30), "Boss DS-1", { "Dist", "Tone", "Level" } },
    { "Vintage Fuzz", Rgba::rgb(170, 50, 60), "Dallas Arbiter Fuzz Face", { "Fuzz", "Tone", "Volume" } },
    { "Compressor", Rgba::rgb(200, 40, 40), "MXR Dyna Comp", { "Sustain", "Attack", "Level" } },
    { "Chorus", Rgba::rgb(90, 190, 220), "Boss CE-2", { "Rate", "Depth", "Mix" } },
    { "Phaser", Rgba::rgb(240, 160, 40), "MXR Phase 90", { "Rate", "Depth", "Feedback" } },
    { "Flanger", Rgba::rgb(140, 90, 200), "MXR Flanger", { "Rate", "Depth", "Feedback" } },
    { "Tremolo", Rgba::rgb(40, 160, 150), "Boss TR-2", { "Rate", "Depth", "Shape" } },
    { "Tape Delay", Rgba::rgb(225, 215, 190), "Maestro Echoplex", { "Time", "Repeats", "Mix" } },
    { "Reverb", Rgba::rgb(40, 60, 120), "EMT 140 plate", { "Decay", "Tone", "Mix" } },
    { "Capture", Rgba::rgb(20, 70, 80), "a NAM capture of your library", { "Drive", "Tone", "Level" } },
    { "Gold Drive", Rgba::rgb(212, 175, 55), "Klon Centaur", { "Gain", "Treble", "Output" } },
    { "Blue Drive", Rgba::rgb(40, 90, 200), "Boss BD-2 Blues Driver", { "Gain", "Tone", "Level" } },
    { "Black Dist", Rgba::rgb(32, 32, 34), "ProCo RAT", { "Distortion", "Filter", "Volume" } },
    { "Big Fuzz", Rgba::rgb(200, 200, 205), "Electro-Harmonix Big Muff Pi", { "Sustain", "Tone", "Volume" } },
    { "Metal Dist", Rgba::rgb(55, 55, 60), "Boss MT-2 Metal Zone", { "Dist", "Tone", "Level" } },
    { "Treble Boost", Rgba::rgb(150, 150, 150), "Dallas Rangemaster", { "Boost##pedal knob", "Tone", "Level" } },
    { "Wah", Rgba::rgb(22, 22, 22), "Dunlop Cry Baby", { "Pedal", "Auto", "Q" } },
    { "Analog Delay", Rgba::rgb(30, 110, 60), "MXR Carbon Copy", { "Time", "Repeats", "Mix" } },
    { "Yellow Drive", Rgba::rgb(240, 210, 40), "Boss SD-1", { "Drive", "Tone", "Level" } },
} };

// Ranges from 0 for black to 765 for white, and serves as a plain measure of brightness.
int channel_sum(Rgba c) noexcept { return c.r + c.g + c.b; }

std::string param_name(std::uint64_t slot, std::string_view suffix) {
    return "p" + std::to_string(slot + 1) + "_" + std::string(suffix);
}

// False for type 0, the empty slot, as well as for numbers past the table, so a true result is
// also a valid index into k_rows.
bool known(std::uint64_t type) noexcept { return type >= 1 && type < k_pedal_types; }

// A type beyond the table plays as the last kind, so it is named so.
std::string shown_name(const InsertParamHost& host, std::uint64_t slot, std::uint64_t type,
                       const CaptureLibrary* library) {
    // A capture pedal goes by the name of its file when one can be found, and by the plain word
    // otherwise.
    if (type == k_capture_pedal) {
        if (auto name = slot_display_name(host, "pedal" + std::to_string(slot + 1), library))
            return *name;
        return std::string(editors::tr("Capture"));
    }
    if (type >= k_pedal_types)
        return std::string(editors::tr(k_rows.back().name));
    return std::string(editors::tr(pedal_row(type).name));
}

std::string one_decimal(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return editors::shown_decimals(text);
}

Rect square(Vec2 centre, float side) {
    return { { centre.x - side / 2.0f, centre.y - side / 2.0f }, { centre.x + side / 2.0f, centre.y + side / 2.0f } };
}

// Draws one knob and handles its input in the same pass. Values run from 0 to 10; `pitch` is the
// room the label may fill before it meets the next knob's, and `look` selects both the knob's
// style and the tick colour.
void pedal_knob(editors::Ui& ui, InsertParamHost& host, std::uint64_t slot, int knob, std::string_view label,
                Vec2 centre, float d, float pitch, float label_top, Rgba lettering, std::uint8_t look) {
    const std::string name = param_name(slot, "k" + std::to_string(knob));
    const float v = host.get(name);
    editors::Response response = ui.interact(
        square(centre, d), ui.make_id("pedal-knob " + std::to_string(slot) + " " + std::to_string(knob)),
        editors::Sense::ClickAndDrag);
    float value = v;
    if (response.dragged) {
        const float fine = ui.input().modifiers.shift ? 0.15f : 1.0f;
        // A drag of 150 points covers the whole range, and upward raises the value because y grows
        // downward. Dragging up 30 points adds 30 * 10 / 150 = 2.0, or 0.3 with Shift held.
        value = std::clamp(v - response.drag_delta.y * 10.0f / 150.0f * fine, 0.0f, 10.0f);
    }
    const float wheel = ui.input().scroll_delta.y;
    if (response.hovered && wheel != 0.0f) {
        // Only the wheel's direction counts, so each frame with wheel movement is one step of 0.2
        // however large the delta. It starts from `value`, not `v`, to keep a drag made in the
        // same frame.
        value = std::clamp(value + (wheel > 0.0f ? 0.2f : -0.2f), 0.0f, 10.0f);
        // Keeps the same wheel movement from also scrolling what lies around the board.
        ui.consume_scroll();
    }
    // Compared after clamping, so pushing on against 0 or 10 does not count as a change.
    const bool changed = value != v;
    response.changed = changed;
    editors::Painter painter = ui.painter();
    const Rgba ticks = look == 0 ? Rgba::rgb(230, 230, 230) : Rgba::rgb(24, 24, 26);
    editors::paint_hardware_knob(painter, look, ticks, centre.x, centre.y, d, value / 10.0f);
    const std::string_view shown = editors::tr_sense(label);
    // The length is in bytes, so in UTF-8 an accented letter counts more than once. This only
    // picks the starting size; the loop below measures the real width.
    float size = shown.size() >= 7 ? 8.0f : 9.0f;
    // A longer word (French runs longer) takes a smaller size, down to 7
    // points, rather than run into the next knob's.
    while (size > 7.0f && ui.fonts().text_size(shown, { editors::proportional_family, size }).x > pitch)
        size -= 0.5f;
    painter.text({ centre.x, label_top }, { editors::Align::Center, editors::Align::Min },
                 shown, { editors::proportional_family, size }, lettering);
    editors::attach_tooltip(response, fill("{label}: {value}", { { "label", std::string(shown) },
                                                                 { "value", one_decimal(v) } }));
    // Called every frame, but it carries a value only when the user changed it, so a knob at rest
    // hands over its response and nothing to write.
    insert_param_knob(host, name, changed ? std::optional<float>(value) : std::nullopt, response);
}

void small_button_disc(editors::Painter& painter, Vec2 c, bool hovered) {
    painter.circle_filled(c, 10.0f, Rgba::black_alpha(hovered ? 200 : 120));
}

// Where a pedal was drawn in this frame; the drag code tests the pointer against these rectangles.
struct DrawnPedal {
    std::uint64_t slot = 0;
    Rect rect{};
};

// One pedal in `r`; the rectangle it took goes to `drawn`.
void draw_pedal(editors::Ui& ui, InsertParamHost& host, RigEditorState& state, std::uint64_t slot, Rect r,
                std::span<const std::uint64_t> used, const CaptureLibrary* library) {
    const std::uint64_t type = pedal_type(host, slot);
    // The switch is stored as a float parameter, so on and off are split at the middle, 0.5.
    const bool on = host.get(param_name(slot, "on")) >= 0.5f;
    // Uses interact_under because the knobs, the footswitch and the two buttons lie within this
    // same rectangle and need the pointer for themselves; the body is what starts a drag.
    editors::Response body = ui.interact_under(r, ui.make_id("pedal-body " + std::to_string(slot)),
                                               editors::Sense::ClickAndDrag);
    const PedalRow& row = pedal_row(type);
    const Rgba lettering = pedal_lettering(row.colour);
    const std::uint8_t look = pedal_knob_look(row.colour);
    const float x0 = r.min.x;
    const float y0 = r.min.y;
    const float x1 = r.max.x;
    const float y1 = r.max.y;
    const float cx = (x0 + x1) / 2.0f;

    editors::Painter painter = ui.painter();
    painter.rect_filled({ { x0 + 2.0f, y0 + 3.0f }, { x1 + 2.0f, y1 + 3.0f } }, 9.0f, Rgba::black_alpha(110));
    painter.rect_filled(r, 9.0f, row.colour);
    painter.rect({ r.min, { x1, y0 + 67.5f } }, 9.0f, editors::Corners::top, Rgba::white_alpha(18), {});
    painter.rect_stroke(r, 9.0f, { 1.0f, Rgba::white_alpha(50) });
    painter.line_segment({ x0 + 9.0f, y1 - 1.0f }, { x1 - 9.0f, y1 - 1.0f }, { 2.0f, Rgba::black_alpha(70) });
    if (on) {
        painter.circle_filled({ cx, y0 + 14.0f }, 5.0f, Rgba::rgb(255, 50, 40));
        painter.circle_filled({ cx, y0 + 14.0f }, 9.0f, Rgba{ 40, 9, 6, 40 });
    } else {
        painter.circle_filled({ cx, y0 + 14.0f }, 5.0f, Rgba::rgb(70, 20, 20));
    }

    const std::string name = shown_name(host, slot, type, library);
    // A type past the table has a borrowed name but no row of its own, so it gets no knobs.
    if (known(type)) {
        // Each label keeps its parameter number. Were a middle label empty, the third knob would
        // move into the second place on screen and still write k3.
        std::vector<std::pair<int, std::string_view>> knobs;
        for (int k = 0; k < 3; ++k)
            if (k == 0 || !row.knobs[static_cast<std::size_t>(k)].empty())
                knobs.emplace_back(k + 1, row.knobs[static_cast<std::size_t>(k)]);
        // Dividing by one more than the count leaves equal room at both sides. Three knobs stand
        // 124 / 4 = 31 points apart and are 18.6 wide; two stand 41.3 apart and are 24.8 wide. A
        // single one would reach the 26 point limit.
        const float sp = k_pedal_w / static_cast<float>(knobs.size() + 1);
        const float d = std::min(0.6f * sp, 26.0f);
        for (std::size_t j = 0; j < knobs.size(); ++j)
            pedal_knob(ui, host, slot, knobs[j].first, knobs[j].second,
                       { x0 + static_cast<float>(j + 1) * sp, y0 + 44.0f }, d, sp, y0 + 61.0f, lettering, look);
    }
    const editors::FontId name_font = editors::semibold_font(12.5f);
    // The name is cut to 114 points, which leaves 5 on either side of the 124 point pedal.
    painter.text({ cx, y0 + 90.0f }, editors::center_center, editors::fit_text(ui.fonts(), name, 114.0f, name_font),
                 name_font, lettering);

    // Footswitch: each click its own step.
    editors::Response footswitch = ui.interact(square({ cx, y1 - 24.0f }, 34.0f),
                                               ui.make_id("pedal-switch " + std::to_string(slot)), editors::Sense::Click);
    painter.circle_filled({ cx, y1 - 24.0f }, 15.0f, Rgba::rgb(170, 172, 176));
    painter.circle_filled({ cx, y1 - 24.0f }, 11.0f,
                          footswitch.hovered ? Rgba::rgb(220, 222, 226) : Rgba::rgb(196, 198, 202));
    editors::attach_tooltip(footswitch, editors::tr(on ? "Bypass" : "Turn on"));
    if (footswitch.clicked) {
        footswitch.changed = true;
        // Closed on both sides of the write: before it, so that the click does not merge into an
        // earlier knob movement, and after it, so that the next edit does not merge into the
        // click.
        host.document().history.merge_open = false;
        insert_param_knob(host, param_name(slot, "on"), on ? 0.0f : 1.0f, footswitch);
        host.document().history.merge_open = false;
    } else {
        insert_param_knob(host, param_name(slot, "on"), std::nullopt, footswitch);
    }

    // Change and remove, shown on hover or while the menu is open.
    const Vec2 edit_centre{ x1 - 32.0f, y0 + 14.0f };
    // The two centres are 20 points apart and the discs have a radius of 10, so they touch without
    // overlapping.
    const Vec2 remove_centre{ x1 - 12.0f, y0 + 14.0f };
    // Both buttons are registered every frame, painted or not, since the menu below needs `edit`
    // as its anchor even when the pointer has left the pedal.
    editors::Response edit =
        ui.interact(square(edit_centre, 20.0f), ui.make_id("pedal-edit " + std::to_string(slot)), editors::Sense::Click);
    editors::Response remove = ui.interact(square(remove_centre, 20.0f), ui.make_id("pedal-remove " + std::to_string(slot)),
                                           editors::Sense::Click);
    const bool pointer_over = ui.input().pointer && r.contains(*ui.input().pointer);
    // An open menu keeps the buttons visible after the pointer has moved onto the menu. During a
    // drag they stay hidden on the pedals passed over.
    if (pedal_menu_open(edit) || (pointer_over && !state.dragged_pedal)) {
        const editors::Stroke white{ 1.6f, editors::white };
        small_button_disc(painter, edit_centre, edit.hovered);
        const Vec2 tip{ edit_centre.x - 4.0f, edit_centre.y + 4.0f };
        painter.line_segment(tip, { edit_centre.x + 3.0f, edit_centre.y - 3.0f }, white);
        painter.line_segment(tip, { edit_centre.x - 4.5f, edit_centre.y + 1.5f }, white);
        painter.line_segment(tip, { edit_centre.x - 1.5f, edit_centre.y + 4.5f }, white);
        small_button_disc(painter, remove_centre, remove.hovered);
        painter.line_segment({ remove_centre.x - 3.5f, remove_centre.y - 3.5f },
                             { remove_centre.x + 3.5f, remove_centre.y + 3.5f }, white);
        painter.line_segment({ remove_centre.x - 3.5f, remove_centre.y + 3.5f },
                             { remove_centre.x + 3.5f, remove_centre.y - 3.5f }, white);
    }
    editors::attach_tooltip(edit, editors::tr("Change this pedal"));
    pedal_menu(ui, host, slot, state, edit, used);
    editors::attach_tooltip(remove, editors::tr("Remove this pedal"));
    // Removal is a rewrite without this slot: from {0, 1, 4}, removing slot 1 gives {0, 4}, and
    // the pedal of slot 4 moves down to slot 1.
    if (remove.clicked) {
        std::vector<std::uint64_t> order;
        for (const std::uint64_t u : used)
            if (u != slot)
                order.push_back(u);
        move_pedals(host, order);
    }

    // The body's hover text names where the pedal comes from.
    std::string hover;
    if (type == k_capture_pedal) {
        hover = fill("{name}, a capture from your library", { { "name", name } });
        Document& document = host.document();
        // Load errors are known only to the engine. Without an engine, or without a status for
        // this slot, the hover text simply leaves that part out.
        const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
        const Result<std::string>* status =
            engine != nullptr ? engine->file_slot_status(host.id(), "pedal" + std::to_string(slot + 1)) : nullptr;
        if (status != nullptr && !status->ok())
            hover += "\n" + fill("Cannot load: {error}", { { "error", status->error().message } });
        hover += "\n" + std::string(editors::tr("Drag to move it on the pedalboard"));
    } else {
        hover = fill("Based on the {gear}\nDrag to move it on the pedalboard",
                     { { "gear", known(type) ? std::string(editors::tr(row.gear)) : std::string() } });
    }
    if (!state.dragged_pedal)
        editors::attach_tooltip(body, hover);
    // Only the slot is remembered here. pedalboard draws the drop position and performs the move
    // after all pedals have been drawn.
    if (body.drag_started)
        state.dragged_pedal = slot;
}

} // namespace

// Accepts any number: types past the table get the row of the empty slot, so callers may use the
// reference without checking.
const PedalRow& pedal_row(std::uint64_t type) noexcept { return known(type) ? k_rows[type] : k_rows[0]; }

// Light letters on dark pedals and dark ones on bright pedals. Green Drive sums to 60 + 170 + 90 =
// 320 and gets light letters, Yellow Drive to 240 + 210 + 40 = 490 and gets dark ones.
Rgba pedal_lettering(Rgba c) noexcept {
    return channel_sum(c) < 421 ? Rgba::rgb(240, 240, 236) : Rgba::rgb(24, 24, 24);
}

// Look 0 is kept for the darkest pedals, and pedal_knob pairs it with light ticks. Black Dist sums
// to 98 and gets it; Blue Drive sums to 330 and gets look 3.
std::uint8_t pedal_knob_look(Rgba c) noexcept { return channel_sum(c) < 200 ? 0 : 3; }

PedalSummary pedal_summary(const InsertParamHost& host, std::uint64_t slot) {
    const std::uint64_t type = pedal_type(host, slot);
    // The shared pointer is held in a local so that the library outlives the raw pointer passed to
    // shown_name.
    const std::shared_ptr<const CaptureLibrary> library = capture_library({}, false);
    PedalSummary summary;
    summary.slot = slot;
    summary.name = shown_name(host, slot, type, library.get());
    summary.colour = pedal_row(type).colour;
    summary.on = host.get(param_name(slot, "on")) >= 0.5f;
    return summary;
}

void pedalboard(editors::Ui& ui, InsertParamHost& host, RigEditorState& state) {
    // Empty slots are skipped, so the board shows no gaps even when the used slots are, say, 0, 3
    // and 5.
    std::vector<std::uint64_t> used;
    for (std::uint64_t slot = 0; slot < 8; ++slot)
        if (pedal_type(host, slot) != 0)
            used.push_back(slot);
    const std::size_t count = used.size();
    const std::optional<std::uint64_t> free = next_free_pedal_slot(host);
    // Below 520 points the board stops shrinking, which guarantees at least (520 - 12) / 136 = 3
    // whole columns.
    const float width = std::max(ui.available_width(), 520.0f);
    const std::size_t cols = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((width - k_margin) / k_pitch_x)));
    // While a slot is free, the "+" socket needs a cell after the last pedal: three pedals in
    // three columns take 3 / 3 + 1 = 2 rows. On a full board the count is just rounded up, so
    // eight pedals take (8 + 2) / 3 = 3 rows.
    const std::size_t rows = free ? count / cols + 1 : std::max<std::size_t>((count + cols - 1) / cols, 1);

    // Room without an id: the pedals inside it take the pointer.
    ImGui::Dummy({ width, static_cast<float>(rows) * k_pitch_y + k_margin });
    const Rect board{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    // Cells fill row by row from the top left. Pedals, painted sockets and the "+" socket all take
    // their place from here and so stay aligned.
    const auto cell = [&](std::size_t i) {
        const Vec2 min{ board.min.x + k_margin + k_pitch_x * static_cast<float>(i % cols),
                        board.min.y + k_margin + k_pitch_y * static_cast<float>(i / cols) };
        return Rect{ min, { min.x + k_pedal_w, min.y + k_pedal_h } };
    };
    std::vector<Rect> sockets;
    for (std::size_t i = 0; i < cols * rows; ++i)
        if (cell(i).max.x <= board.max.x - 6.0f)
            sockets.push_back(cell(i));
    editors::Painter painter = ui.painter();
    editors::paint_pedal_board(painter, board, sockets);

    const std::shared_ptr<const CaptureLibrary> library = capture_library({}, false);
    std::vector<DrawnPedal> drawn;
    for (std::size_t i = 0; i < count; ++i) {
        draw_pedal(ui, host, state, used[i], cell(i), used, library.get());
        drawn.push_back({ used[i], cell(i) });
    }

    if (state.dragged_pedal) {
        const std::uint64_t d = *state.dragged_pedal;
        ui.set_cursor(editors::CursorIcon::Grabbing);
        const std::optional<Vec2> p = ui.input().pointer;
        // The dragged slot is looked up again each frame, since it may have left the board since
        // the drag began; then nothing is drawn or moved.
        const auto at = std::find(used.begin(), used.end(), d);
        if (p && at != used.end() && !drawn.empty()) {
            const std::size_t i = static_cast<std::size_t>(at - used.begin());
            // `a` is the insertion point in reading order: the number of pedals that lie in a row
            // above the pointer, or in its row with their centre left of it. It ranges from 0 to
            // `count`, and the dragged pedal is counted like the others.
            std::size_t a = 0;
            for (const DrawnPedal& pedal : drawn) {
                const Rect& r = pedal.rect;
                if (p->y > r.max.y || (p->y >= r.min.y && p->y <= r.max.y && p->x > r.center().x))
                    ++a;
            }
            painter.rect_filled(drawn[i].rect, 9.0f, Rgba::black_alpha(120));
            const editors::Palette palette = editors::theme_palette(ui.dark_mode());
            // The bar is 4 points wide and sits in the middle of the 12 point gap, 4 from each
            // neighbour. Past the last pedal there is none to stand before, so it goes to the
            // right of the last one.
            const Vec2 bar = a < count ? Vec2{ drawn[a].rect.min.x - 8.0f, drawn[a].rect.min.y }
                                       : Vec2{ drawn[count - 1].rect.max.x + 4.0f, drawn[count - 1].rect.min.y };
            painter.rect_filled({ bar, { bar.x + 4.0f, bar.y + 150.0f } }, 2.0f, palette.accent);
            const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left) ||
                                  ImGui::IsMouseReleased(ImGuiMouseButton_Right) ||
                                  ImGui::IsMouseReleased(ImGuiMouseButton_Middle);
            if (released) {
                std::vector<std::uint64_t> order = used;
                order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
                // Taking out the dragged pedal shifts later positions down by one. With {0, 1, 2,
                // 3}, dragging the first pedal past the second gives a = 2, so it goes in at 1 and
                // the order becomes {1, 0, 2, 3}.
                const std::size_t to = i < a ? a - 1 : a;
                order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(to, order.size())), d);
                // A pedal dropped where it came from yields the same order, and then nothing is
                // rewritten.
                if (order != used)
                    move_pedals(host, order);
                state.dragged_pedal.reset();
            }
        }
    }
    // Ends a drag that the block above could not finish, for instance when there is no pointer
    // position. It has to come after that block, because in the frame of the release the button
    // already counts as up and the drop would be lost.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left))
        state.dragged_pedal.reset();

    bool socket_tooltip = false;
    if (free) {
        // The cell right after the last pedal, for which the row count has made room.
        const Rect r = cell(count);
        editors::Response add = ui.interact(r, ui.make_id("pedal-add " + std::to_string(*free)), editors::Sense::Click);
        const std::uint8_t line = add.hovered ? 90 : 40;
        const std::uint8_t ink = add.hovered ? 220 : 120;
        painter.rect_stroke(r, 8.0f, { 1.5f, Rgba::white_alpha(line) });
        painter.text(r.center(), editors::center_center, "+", editors::semibold_font(24.0f), Rgba::white_alpha(ink));
        editors::attach_tooltip(add, editors::tr("Add a pedal"));
        // The menu works on the free slot, which need not be the one after the last used slot. A
        // pedal added there therefore appears on the board at its slot's place in the order, not
        // necessarily in this cell.
        pedal_menu(ui, host, *free, state, add, used);
        socket_tooltip = add.hovered;
    }

    // The hint's dark box reads as a tooltip: beside the socket's own
    // tooltip it would be a second one, drawn over by the first.
    if (count == 0 && !socket_tooltip) {
        const std::string hint(editors::tr("Add a pedal: an effect capture, or one from TONE3000"));
        const editors::FontId font{ editors::proportional_family, 13.0f };
        const ImVec2 size = ui.fonts().text_size(hint, font);
        // The first socket ends 12 + 124 = 136 points from the board's left edge. The text starts
        // at 160 and its box at 150, so the hint stands clear of the "+".
        const Vec2 at{ board.min.x + 160.0f, board.center().y - size.y / 2.0f };
        painter.rect_filled({ { at.x - 10.0f, at.y - 5.0f }, { at.x + size.x + 10.0f, at.y + size.y + 5.0f } }, 6.0f,
                            Rgba::black_alpha(170));
        painter.text(at, editors::left_top, hint, font, Rgba::white_alpha(190));
    }
}

} // namespace orvella::ui
