/*
 * Draws the channel strip at the head of the Rack: a title row that folds it, the modules as tiles
 * in processing order, an output tile and the combined response curve. A frame begins by copying
 * the strip, its parameter values, order and meter readings into a ChannelUnitFrame, and the
 * drawing reads that copy while the controls write to the document. Values are indexed like the
 * descriptor's parameters, so lookups go by parameter name through the descriptor. A tile drag
 * spans several frames: the grip stores the module in the pane state, the tiles report their
 * rectangles, and the release turns these into a new order. Without a strip the same layout is
 * drawn from default values, with captions in place of knobs.
 */
#include "mixer/rack/channel_strip_unit.hpp"

#include "mixer/channel_response.hpp"
#include "mixer/channel_strip_button.hpp"
#include "mixer/console_menu.hpp"
#include "mixer/console_models.hpp"
#include "mixer/rack/rack_face.hpp"
#include "mixer/rack/rack_painters.hpp"
#include "mixer/strip_operations.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/cell.hpp"
#include "orvella/engine/engine.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::tr;
using editors::Vec2;
using Knob = std::pair<std::string_view, std::string_view>;

// Pairs of parameter id and untranslated caption, in drawing order. The caption is translated when
// drawn, while the id is handed to the knob as it stands.
constexpr std::array<Knob, 2> k_filter_knobs{ { { "hpf", "High pass" }, { "lpf", "Low pass" } } };
constexpr std::array<Knob, 2> k_gate_knobs{ { { "gate_threshold", "Threshold" },
                                              { "gate_range", "Range" } } };
constexpr std::array<Knob, 4> k_comp_knobs{ { { "comp_threshold", "Threshold" },
                                              { "comp_ratio", "Ratio" },
                                              { "comp_attack", "Attack" },
                                              { "comp_makeup", "Makeup" } } };
constexpr std::array<Knob, 8> k_eq_knobs{ { { "low_freq", "Low" },
                                            { "low_gain", "Gain" },
                                            { "lmf_freq", "Low mid" },
                                            { "lmf_gain", "Gain" },
                                            { "hmf_freq", "High mid" },
                                            { "hmf_gain", "Gain" },
                                            { "high_freq", "High" },
                                            { "high_gain", "Gain" } } };
constexpr std::array<Knob, 1> k_drive_knobs{ { { "drive_amount", "Amount" } } };
constexpr std::array<Knob, 1> k_output_knobs{ { { "output", "Level" } } };

constexpr float k_row_height = 18.0f;
constexpr float k_knob_diameter = 34.0f;
// The full width including the frame's inner margins. It keeps a tile with a single knob from
// shrinking to the width of that knob.
constexpr float k_tile_least_width = 92.0f;
constexpr float k_curve_height = 96.0f;
// The curve's scale: this many dB above or below zero is drawn at k_curve_reach of the height from
// the middle, which leaves a margin of 0.05 at top and bottom.
constexpr float k_curve_span_db = 18.0f;
constexpr float k_curve_reach = 0.45f;
constexpr Rgba k_gate_meter = Rgba::rgb(86, 196, 110);

const FontId k_title_font{ editors::semibold_family, 11.0f };
const FontId k_console_font{ editors::proportional_family, 11.0f };
const FontId k_chip_font{ editors::semibold_family, 9.5f };
const FontId k_tile_font{ editors::semibold_family, 10.5f };
const FontId k_caption_font{ editors::proportional_family, 9.5f };
const FontId k_axis_font{ editors::proportional_family, 8.5f };

// Looked up once and kept for the process, including a null result. The registry therefore has to
// know the strip before the first call, and callers must handle null.
const dsp::ProcessorDescriptor* strip_descriptor() {
    static const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor("channel");
    return descriptor;
}

// Finds the parameter's index in the descriptor and reads the value at that index. An unknown id,
// a missing descriptor or a short value list gives 0, which switched_on reads as off.
float display_value(const ChannelUnitFrame& frame, std::string_view id) {
    const dsp::ProcessorDescriptor* descriptor = strip_descriptor();
    if (descriptor == nullptr)
        return 0.0f;
    for (std::size_t i = 0; i < descriptor->params.size() && i < frame.values.size(); ++i)
        if (descriptor->params[i].id == id)
            return frame.values[i];
    return 0.0f;
}

bool switched_on(const ChannelUnitFrame& frame, std::string_view key) {
    // Switches are stored as floats like the other parameters, so anything from the middle up
    // counts as on.
    return display_value(frame, key) >= 0.5f;
}

/** A row item: `text` in `font`, `pad` points either side, 18 high and
    centred, over `background` when given. */
Response text_item(editors::Ui& ui, std::string_view text, FontId font, Rgba colour,
                   std::optional<Rgba> background, float pad, editors::Sense sense) {
    const Vec2 size = ui.fonts().text_size(text, font);
    Response r = ui.allocate({ size.x + 2.0f * pad, k_row_height }, sense);
    editors::Painter p = ui.painter();
    if (background)
        p.rect_filled(r.rect, 3.0f, *background);
    p.text(r.rect.center(), editors::center_center, text, font, colour);
    return r;
}

/** The two glyphs of the row's buttons, drawn as shapes: the fold arrow
    ("▸" folded, "▾" unfolded) and "↗", the editor opening elsewhere. */
enum class Glyph { Folded, Unfolded, Open };

/** A small button 20 × 18 with `glyph`: the third surface shade while
    hovered, else the second. */
Response glyph_button(editors::Ui& ui, Glyph glyph, std::string_view tooltip,
                      const Palette& palette) {
    Response r = ui.allocate({ 20.0f, k_row_height }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    p.rect_filled(r.rect, 3.0f, r.hovered ? palette.widget_hover_fill : palette.widget_fill);
    const Vec2 c = r.rect.center();
    switch (glyph) {
    case Glyph::Folded: {
        const std::array<Vec2, 3> tip{ Vec2{ c.x - 2.5f, c.y - 4.0f }, Vec2{ c.x + 3.0f, c.y },
                                       Vec2{ c.x - 2.5f, c.y + 4.0f } };
        p.path(tip, true, palette.text, {});
        break;
    }
    case Glyph::Unfolded: {
        const std::array<Vec2, 3> tip{ Vec2{ c.x - 4.0f, c.y - 2.5f },
                                       Vec2{ c.x + 4.0f, c.y - 2.5f }, Vec2{ c.x, c.y + 3.0f } };
        p.path(tip, true, palette.text, {});
        break;
    }
    case Glyph::Open: {
        // The shaft and both strokes of the head meet at this point, the arrow's tip.
        const Vec2 end{ c.x + 3.5f, c.y - 3.5f };
        p.line_segment({ c.x - 3.5f, c.y + 3.5f }, end, { 1.2f, palette.text });
        p.line_segment(end, { end.x - 4.0f, end.y }, { 1.2f, palette.text });
        p.line_segment(end, { end.x, end.y + 4.0f }, { 1.2f, palette.text });
        break;
    }
    }
    editors::attach_tooltip(r, tooltip);
    return r;
}

// Shows the console in effect and opens its menu. For a clip the name is the Clean one and the
// text stays plain whatever the console holds, so a clip does not appear to have a colouring of
// its own.
void console_menu_button(editors::Ui& ui, Document& document, ChainOwner owner,
                         const Console& console, const Palette& palette) {
    // A model with an amount of zero changes nothing, so it is not given its colour.
    const bool coloured = console.model != ConsoleModel::Clean && console.amount > 0.0f;
    const std::string text = editors::fill_placeholders(
        tr("Console: {name}"),
        { { "name", owner.kind == ChainOwner::Kind::Clip ? console_model_name(ConsoleModel::Clean)
                                                         : console_model_name(console.model) } });
    // Scopes the short popup name "menu", so it cannot collide with another popup of that name in
    // the same window.
    ImGui::PushID("console");
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 size = ui.fonts().text_size(text, k_console_font);
    Response r = ui.allocate({ size.x + 8.0f, k_row_height }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    if (r.hovered)
        p.rect_filled(r.rect, 3.0f, palette.widget_hover_fill);
    p.text(r.rect.center(), editors::center_center, text, k_console_font,
           coloured && owner.kind != ChainOwner::Kind::Clip ? console_model_colour(console.model)
                                                            : palette.text);
    if (r.clicked)
        ImGui::OpenPopup("menu");
    editors::place_popup_on_screen("menu", { at.x, r.rect.max.y }, r.rect.min.y);
    if (ImGui::BeginPopup("menu")) {
        owner_console_menu(ui, document, owner);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

// Draws the title row and, when folded, one chip per entry of the strip order in place of the
// tiles. The start position and width are taken before anything is drawn, because the open button
// is placed from them at the end.
void fold_row(editors::Ui& ui, PaneState& view, Document& document, ChainOwner owner,
              const ChannelUnitFrame& frame, const StripOrder& chips, const Console& console,
              const Palette& palette) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    Response fold = glyph_button(
        ui, view.rack_folded ? Glyph::Folded : Glyph::Unfolded,
        view.rack_folded ? tr("Unfold the channel strip") : tr("Fold the channel strip"), palette);
    // The chips below follow the new state at once, while the caller keeps the state from the
    // start of the frame for the tiles.
    if (fold.clicked)
        view.rack_folded = !view.rack_folded;
    // There is nothing to bypass until the owner has a strip, so the button is left out.
    if (frame.strip) {
        ImGui::SameLine(0.0f, 6.0f);
        Response power = rack_power_button(ui, !frame.strip->bypass);
        editors::attach_tooltip(power, tr("Bypass or play"));
        if (power.clicked)
            toggle_insert_bypass(document, owner, frame.strip->id, !frame.strip->bypass);
    }
    ImGui::SameLine(0.0f, 6.0f);
    text_item(ui, tr("CHANNEL STRIP"), k_title_font, palette.text, std::nullopt, 0.0f,
              editors::Sense::Hover);
    ImGui::SameLine(0.0f, 6.0f);
    console_menu_button(ui, document, owner, console, palette);
    if (view.rack_folded) {
        for (std::size_t i = 0; i < chips.size(); ++i) {
            const ChannelModule& module = channel_module(chips[i].section);
            const Rgba family = editors::category_color_alt(module.family);
            // The first chip stands 6 points from the console button, and the following ones 3
            // from each other.
            ImGui::SameLine(0.0f, i == 0 ? 6.0f : 3.0f);
            ImGui::PushID(static_cast<int>(i));
            text_item(ui, module.chip, k_chip_font,
                      chips[i].on ? editors::text_color_on(family) : palette.text_weak,
                      chips[i].on ? std::optional{ family } : std::nullopt, 3.0f,
                      editors::Sense::Hover);
            ImGui::PopID();
        }
    }
    // The open button at the row's right end.
    ImGui::SetCursorScreenPos({ start.x + width - 20.0f, start.y });
    Response open = glyph_button(
        ui, Glyph::Open, tr("Open the channel strip: its curve and every setting"), palette);
    if (open.clicked)
        open_channel_strip(view, document, owner);
}

/** Draws `body` in a tile frame at the cursor: the well colour, corners
    of 5, 4 points in at the sides and 2 at top and bottom, at least 92
    wide, outlined in `outline` when given. Gives the frame's rectangle. */
Rect tile_frame(editors::Ui& ui, const Palette& palette, std::optional<Rgba> outline,
                const std::function<void()>& body) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The frame's size is known after the body is laid out, yet it has to lie behind it. The body
    // is therefore drawn into the upper channel and the frame later into the lower one. ImGui does
    // not allow a second split of the same list in between, so the body must not split it.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({ start.x + 4.0f, start.y + 2.0f });
    ImGui::BeginGroup();
    // An invisible item 84 wide sets the least width: with 4 points added on either side, the tile
    // comes to 92.
    ImGui::Dummy({ k_tile_least_width - 8.0f, 0.0f });
    body();
    ImGui::EndGroup();
    const ImVec2 end = ImGui::GetItemRectMax();
    const Rect rect{ { start.x, start.y }, { end.x + 4.0f, end.y + 2.0f } };
    list->ChannelsSetCurrent(0);
    ui.painter().rect(rect, 5.0f, palette.well,
                      outline ? editors::Stroke{ 1.0f, *outline } : editors::Stroke{});
    list->ChannelsMerge();
    // Goes back and lays out one item of the tile's full size, so that the next SameLine continues
    // from the frame's edge and not from the contents.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({ rect.width(), rect.height() });
    return rect;
}

// Draws a bar that grows from the top down, as a reduction does: on its 70 points, a fraction of
// 0.25 fills the upper 17.5. At zero just the background is seen.
void paint_meter(editors::Ui& ui, std::size_t section, std::span<const float> meters,
                 Rgba knob_colour, const Palette& palette) {
    Response r = ui.allocate({ 6.0f, 70.0f }, editors::Sense::Hover);
    editors::Painter p = ui.painter();
    p.rect_filled(r.rect, 2.0f, palette.surface);
    const float f = module_meter_fraction(section, meters);
    if (f > 0.0f)
        p.rect_filled(Rect::from_min_size(r.rect.min, { r.rect.width(), r.rect.height() * f }),
                      2.0f, section == 1 ? k_gate_meter : knob_colour);
}

// Lays out a module's knobs side by side, and a meter after them for sections 1 and 2, the two
// that module_meter_fraction can read. The host may be null, which means there is no strip to
// edit.
void channel_strip_knobs(editors::Ui& ui, InsertParamHost* host, std::string_view key,
                         std::size_t section, Rgba colour, std::span<const float> meters,
                         const Palette& palette) {
    const auto knobs = channel_knobs(key);
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        if (i > 0)
            ImGui::SameLine(0.0f, 0.0f);
        ImGui::PushID(static_cast<int>(i));
        const std::string_view caption = tr(knobs[i].second);
        if (host != nullptr) {
            editors::param_knob(ui, *host, knobs[i].first, caption, k_knob_diameter, colour);
        } else {
            // Without a host the cell is disabled and holds the caption alone, but it still takes
            // up 52 by 76 points, so the tile keeps a knob row.
            const editors::DisabledScope disabled(ui, true);
            Response cell = ui.allocate({ 52.0f, 76.0f }, editors::Sense::Hover);
            ui.painter().text({ cell.rect.center().x, cell.rect.min.y + 2.0f },
                              editors::Anchor{ editors::Align::Center, editors::Align::Min },
                              caption, k_caption_font, palette.text_weak);
        }
        ImGui::PopID();
    }
    if (section == 1 || section == 2) {
        ImGui::SameLine(0.0f, 0.0f);
        paint_meter(ui, section, meters, colour, palette);
    }
}

// Fills one tile: grip, power button, name and knobs. The section is the module's fixed index, not
// its place in the order, and it is what a drag remembers.
void module_tile(editors::Ui& ui, PaneState& view, Document& document, ChainOwner owner,
                 const ChannelUnitFrame& frame, InsertParamHost* host, std::size_t section,
                 const Palette& palette) {
    const ChannelModule& module = k_channel_modules[section];
    const bool on = switched_on(frame, module.key);
    const Rgba family = editors::category_color_alt(module.family);

    Response grip = ui.allocate({ 8.0f, k_row_height }, editors::Sense::ClickAndDrag);
    // The stored drag is checked as well, so the dots stay lit while the pointer is away from the
    // grip.
    const bool lit = grip.hovered || grip.dragged || view.module_drag == section;
    editors::Painter p = ui.painter();
    const Rgba dots = lit ? palette.text : editors::at_opacity(palette.text_weak, 0.6f);
    for (const float dx : { 2.0f, 6.0f })
        for (const float dy : { -4.0f, 0.0f, 4.0f })
            p.circle_filled({ grip.rect.min.x + dx, grip.rect.center().y + dy }, 1.0f, dots);
    if (grip.hovered || grip.dragged)
        ui.set_cursor(editors::CursorIcon::Grab);
    editors::attach_tooltip(grip, tr("Drag to change the order of the modules"));
    // Only the start is recorded here. The move is followed and finished after the tiles are
    // drawn, when their rectangles are known.
    if (grip.drag_started)
        view.module_drag = section;

    ImGui::SameLine(0.0f, 3.0f);
    Response power = rack_power_button(ui, on);
    editors::attach_tooltip(power, tr(module.description));
    // The new state is derived from the drawn one. When there is no strip, that is the parameter's
    // default value.
    if (power.clicked)
        set_channel_strip_switch(document, owner, std::string(module.key), !on);
    ImGui::SameLine(0.0f, 3.0f);
    text_item(ui, tr(module.name), k_tile_font, on ? family : palette.text_weak, std::nullopt, 0.0f,
              editors::Sense::Hover);
    channel_strip_knobs(ui, host, module.key, section, on ? family : palette.text_weak,
                        frame.meters, palette);
}

// The tile at the end of the row. It has no grip, since the output is not part of the order that
// can be changed.
void output_tile(editors::Ui& ui, Document& document, ChainOwner owner,
                 const ChannelUnitFrame& frame, InsertParamHost* host, const Palette& palette) {
    // Takes no width but gives the line the same height as the rows that begin with a grip.
    ImGui::Dummy({ 0.0f, k_row_height });
    ImGui::SameLine(0.0f, 6.0f);
    text_item(ui, tr("Output"), k_tile_font, palette.text, std::nullopt, 0.0f,
              editors::Sense::Hover);
    ImGui::SameLine(0.0f, 6.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The button is 16 high in a row of 18, so it starts one point lower to be centred.
    ImGui::SetCursorScreenPos({ at.x, at.y + 1.0f });
    const bool on = switched_on(frame, "auto_gain");
    Response r = ui.allocate({ 32.0f, 16.0f }, editors::Sense::Click);
    editors::paint_tag_button(ui, r.rect, r, tr("Auto"), on, palette.accent);
    editors::attach_tooltip(
        r, tr("Auto gain: the output keeps the loudness of the input, whatever the modules add "
              "or take; the Output knob trims it"));
    if (r.clicked)
        set_channel_strip_switch(document, owner, "auto_gain", !on);
    // Returns to the row's own top and closes it at full height. Without this the one-point shift
    // would carry over, and the knobs would sit lower than in the other tiles.
    ImGui::SetCursorScreenPos({ at.x, at.y });
    ImGui::Dummy({ 0.0f, k_row_height });
    // Section 5 lies past the five modules, so no meter is drawn.
    channel_strip_knobs(ui, host, "output", 5, palette.text, frame.meters, palette);
}

void response_curve(editors::Ui& ui, const ChannelUnitFrame& frame, const Palette& palette) {
    // Takes the width left over after the tiles but at least 160. When the tiles leave less, the
    // row becomes wider than the view and scrolls.
    const float width = std::max(ui.available_width() - 2.0f, 160.0f);
    Response r = ui.allocate({ width, k_curve_height }, editors::Sense::Hover);
    const Rect area = r.rect;
    editors::Painter p = ui.painter();
    p.rect_filled(area, 5.0f, palette.well);
    const float h = area.height();
    const float cy = area.center().y;
    const Rgba faint = editors::at_opacity(palette.text_weak, 0.10f);
    // Grid lines at one and two thirds of the 18 dB span, so at 6 and 12 dB on both sides of the
    // middle. At a height of 96 they lie 14.4 and 28.8 points from it.
    for (const float level : { 2.0f / 3.0f, 1.0f / 3.0f })
        for (const float side : { -1.0f, 1.0f }) {
            const float y = cy + side * k_curve_reach * h * level;
            p.line_segment({ area.min.x, y }, { area.max.x, y }, { 1.0f, faint });
        }
    p.line_segment({ area.min.x, cy }, { area.max.x, cy },
                   { 1.0f, editors::at_opacity(palette.text_weak, 0.30f) });
    constexpr std::array<std::pair<double, std::string_view>, 3> marks{
        { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } }
    };
    for (const auto& [hz, text] : marks) {
        // The axis is logarithmic over three decades from 20 Hz to 20 kHz. 100 Hz falls at
        // log10(5) / 3, about 0.23 of the width, and 1 kHz at about 0.57.
        const float x = area.min.x + area.width() * static_cast<float>(std::log10(hz / 20.0) / 3.0);
        p.line_segment({ x, area.min.y }, { x, area.max.y }, { 1.0f, faint });
        p.text({ x + 3.0f, area.max.y - 2.0f },
               editors::Anchor{ editors::Align::Min, editors::Align::Max }, text, k_axis_font,
               palette.text_weak);
    }
    const std::vector<double>& db =
        kept_channel_response_db(ui, channel_unit_curve_key(), frame.values, k_unit_curve_points);
    const UnitCurve curve = channel_unit_curve(db, area);
    p.path(curve, false, editors::transparent, { 1.8f, palette.accent });
}

// Draws the row of tiles inside a child that scrolls sideways, and fills slots with the screen
// rectangle of the tile at each place of the order. The output tile and the curve get no slot, so
// a drop past them still lands among the modules.
void channel_strip_modules(editors::Ui& ui, PaneState& view, Document& document, ChainOwner owner,
                           const ChannelUnitFrame& frame, InsertParamHost* host,
                           const Palette& palette, std::array<Rect, 5>& slots) {
    ImGui::Dummy({ 0.0f, 2.0f });
    // Kept at 1 or more, because BeginChild reads zero and negative sizes as relative to the space
    // that remains.
    const float height = std::max(1.0f, ImGui::GetContentRegionAvail().y);
    if (ImGui::BeginChild("##channel-modules", { ui.available_width(), height }, false,
                          ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground)) {
        for (std::size_t slot = 0; slot < frame.order.size(); ++slot) {
            const std::size_t section = frame.order[slot];
            // The id comes from the module and not from its place, so the controls of a tile keep
            // their identity when the order changes.
            ImGui::PushID(static_cast<int>(section));
            const std::optional<Rgba> outline =
                view.module_drag == section ? std::optional{ palette.accent } : std::nullopt;
            slots[slot] = tile_frame(ui, palette, outline, [&] {
                module_tile(ui, view, document, owner, frame, host, section, palette);
            });
            ImGui::PopID();
            ImGui::SameLine(0.0f, 6.0f);
        }
        ImGui::PushID("output");
        tile_frame(ui, palette, std::nullopt,
                   [&] { output_tile(ui, document, owner, frame, host, palette); });
        ImGui::PopID();
        ImGui::SameLine(0.0f, 6.0f);
        response_curve(ui, frame, palette);
    }
    // ImGui requires this call whatever BeginChild returned, so it stands outside the condition.
    ImGui::EndChild();
}

/** Follows a tile drag; on release carries out the drop. */
void finish_module_drag(editors::Ui& ui, PaneState& view, Document& document, ChainOwner owner,
                        const ChannelUnitFrame& frame, const std::array<Rect, 5>& slots) {
    if (!view.module_drag)
        return;
    // As long as a button is held the drag goes on and nothing is decided. The pane state carries
    // it over to the next frame.
    if (ImGui::IsAnyMouseDown()) {
        ui.set_cursor(editors::CursorIcon::Grabbing);
        return;
    }
    const std::size_t dragged = *view.module_drag;
    // Cleared before the checks below, so that a drop that cannot be carried out still ends the
    // drag.
    view.module_drag.reset();
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (!pointer || !frame.strip || dragged >= frame.order.size())
        return;
    const ChannelOrder moved = module_drop_order(frame.order, dragged, slots, pointer->x);
    // Letting go where the module already was leaves no undo step behind.
    if (moved == frame.order)
        return;
    // The whole order is packed into the one float parameter "order", so a move is a single value
    // change. channel_unit_frame unpacks it again.
    const float code = channel_order_code(moved);
    const std::uint64_t id = frame.strip->id;
    document.history.edit(std::string(tr("Reorder the channel strip")), std::nullopt,
                          [&](Project& p) { p.set_insert_param(owner, id, "order", code); });
}

} // namespace

// Gives one value per descriptor parameter, in the descriptor's order, which display_value and the
// curve rely on. A stored value replaces the default, and a parameter the strip does not hold
// keeps it. Without a strip the defaults remain, and without a descriptor the list is empty.
std::vector<float> channel_display_values(const Project& project, ChainOwner owner,
                                          const Insert* strip) {
    std::vector<float> values;
    const dsp::ProcessorDescriptor* descriptor = strip_descriptor();
    if (descriptor == nullptr)
        return values;
    values.reserve(descriptor->params.size());
    for (const dsp::ParamSpec& spec : descriptor->params) {
        float value = spec.default_value;
        // This one comes from the project for the owner, even if the strip has a stored value
        // under the same id.
        if (spec.id == "character")
            value = channel_strip_character(project, owner);
        else if (strip != nullptr) {
            if (const auto it = strip->params.find(spec.id); it != strip->params.end())
                value = it->second;
        }
        values.push_back(value);
    }
    return values;
}

// Copies the current readings of one built-in effect out of the running engine. The list is empty
// when there is no engine, the chain is not found or no entry matches, so readers must check the
// size before indexing.
std::vector<float> insert_meter_values(Document& document, ChainOwner owner,
                                       std::uint64_t insert_id) {
    std::vector<float> values;
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    if (engine == nullptr)
        return values;
    const std::vector<engine::EngineInsert>* chain = engine->chain(owner, insert_id);
    if (chain == nullptr)
        return values;
    for (const engine::EngineInsert& entry : *chain) {
        // Entries that host a plugin are passed over. The first remaining entry with the id is
        // used and the search ends there.
        if (entry.insert_id != insert_id || entry.plugin)
            continue;
        values.reserve(entry.handle.meter_cells.size());
        for (const auto& cell : entry.handle.meter_cells)
            values.push_back(engine::load(cell));
        break;
    }
    return values;
}

// Collects what a frame needs in an order that matters: the order code is looked up in
// frame.values, so these must be filled first. The strip is copied rather than pointed to, because
// an edit made while drawing can replace the project's records.
ChannelUnitFrame channel_unit_frame(Document& document, ChainOwner owner) {
    ChannelUnitFrame frame;
    const Project& project = document.project();
    const Insert* strip = channel_strip_of(project, owner);
    if (strip != nullptr)
        frame.strip = *strip;
    frame.values = channel_display_values(project, owner, strip);
    frame.order = channel_order_from_code(display_value(frame, "order"));
    if (strip != nullptr)
        frame.meters = insert_meter_values(document, owner, strip->id);
    return frame;
}

// An unrecognised key falls through to the output knob, which is also how the output tile gets its
// own.
std::span<const Knob> channel_knobs(std::string_view key) noexcept {
    if (key == "filters")
        return k_filter_knobs;
    if (key == "gate")
        return k_gate_knobs;
    if (key == "comp")
        return k_comp_knobs;
    if (key == "eq")
        return k_eq_knobs;
    if (key == "drive")
        return k_drive_knobs;
    return k_output_knobs;
}

float module_meter_fraction(std::size_t section, std::span<const float> meters) noexcept {
    const auto reading = [&](std::size_t i) {
        // A reading that is absent or not finite counts as zero, so the bar is empty when the
        // engine supplies no values.
        return i < meters.size() && std::isfinite(meters[i]) ? meters[i] : 0.0f;
    };
    if (section == 1)
        return std::min(std::max(-reading(0), 0.0f), 40.0f) / 40.0f;
    if (section == 2)
        return std::min(std::fabs(reading(1)), 24.0f) / 24.0f;
    return 0.0f;
}

// Takes the dragged module out and puts it back after the tiles whose centre lies left of x. With
// the order 0 1 2 3 4, dragging 1 to just past the centre of 3 counts 0, 2 and 3, so the place is
// 3 and the result is 0 2 3 1 4.
ChannelOrder module_drop_order(const ChannelOrder& order, std::size_t dragged,
                               const std::array<Rect, 5>& slots, float x) noexcept {
    std::array<std::size_t, 4> others{};
    std::size_t count = 0;
    std::size_t place = 0;
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        // The second condition keeps the write inside the four places if the dragged module does
        // not occur in the order.
        if (order[slot] == dragged || count == others.size())
            continue;
        others[count++] = order[slot];
        if (slots[slot].center().x < x)
            ++place;
    }
    ChannelOrder moved{};
    std::size_t next = 0;
    // The place ranges from 0 to 4, so the dragged module takes one of the five positions and the
    // other four keep their relative order.
    for (std::size_t i = 0; i < moved.size(); ++i)
        moved[i] = i == place ? dragged : others[next++];
    return moved;
}

// Turns responses in dB into points spread evenly over the area. With a height of 96, +9 dB lies
// 21.6 points above the middle. Values beyond 18 dB are drawn at the limit, and missing or
// non-finite ones at zero, so the path has no broken points.
UnitCurve channel_unit_curve(std::span<const double> response_db, Rect area) {
    UnitCurve curve{};
    const float h = area.height();
    const float cy = area.center().y;
    const float last = static_cast<float>(k_unit_curve_points - 1);
    for (std::size_t j = 0; j < curve.size(); ++j) {
        const double raw = j < response_db.size() ? response_db[j] : 0.0;
        const float db =
            std::isfinite(raw)
                ? static_cast<float>(std::clamp(raw, -static_cast<double>(k_curve_span_db),
                                                static_cast<double>(k_curve_span_db)))
                : 0.0f;
        // The last point takes the edge itself, so rounding in the division cannot leave the curve
        // short of it.
        const float x = j + 1 == curve.size()
                            ? area.max.x
                            : area.min.x + area.width() * static_cast<float>(j) / last;
        curve[j] = { x, cy - db / k_curve_span_db * k_curve_reach * h };
    }
    return curve;
}

ImGuiID channel_unit_curve_key() noexcept {
    // Hashed from the text alone and not through the window's id stack, so the key is the same
    // wherever it is asked for.
    static const ImGuiID key = ImHashStr("rack channel curve");
    return key;
}

void channel_strip_section(editors::Ui& ui, PaneState& view, Document& document, ChainOwner owner) {
    // Everything read before the first control can replace the records.
    const ChannelUnitFrame frame = channel_unit_frame(document, owner);
    const StripOrder chips = channel_strip_order(document.project(), owner);
    const Console console = effective_console(document.project(), owner).console;
    const Palette palette = editors::theme_palette(ui.dark_mode());
    // Exists only when there is both a strip and a descriptor. It stays alive for the whole
    // drawing, since the tiles receive a plain pointer to it.
    std::optional<InsertParamHost> host;
    if (frame.strip && strip_descriptor() != nullptr)
        host.emplace(document, owner, frame.strip->id, *strip_descriptor());

    ImGui::PushID("channel strip unit");
    // With no default spacing, the gaps in the unit are those passed to SameLine, and the rows
    // inside a tile touch.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 0.0f, 0.0f });
    // The unit was sized for the fold of the frame's start.
    const bool folded = view.rack_folded;
    fold_row(ui, view, document, owner, frame, chips, console, palette);
    if (!folded) {
        std::array<Rect, 5> slots{};
        channel_strip_modules(ui, view, document, owner, frame, host ? &*host : nullptr, palette,
                              slots);
        // Has to follow the drawing of the tiles, which fills the slots that the drop is measured
        // against.
        finish_module_drag(ui, view, document, owner, frame, slots);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

} // namespace orvella::ui
