/*
 * Draws one module of the rack and turns its clicks and drags into edits. rack_face takes a copy
 * of the insert, then draws the header, the body and the footer from it; the body is a knob grid,
 * or a response curve for the equalizer. Lasting changes go through the document's history or its
 * automation, while PaneState keeps what belongs to the view: the dragged module, the A/B slots,
 * the cached plug-in parameters and the windows waiting to open. The free functions at the end
 * hold the edits apart from the drawing.
 */
#include "mixer/rack/rack_face.hpp"

#include "mixer/rack/face_params.hpp"
#include "mixer/rack/rack_painters.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_inserts.hpp"

#include "orvella/dsp/eq_bands.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/live_control.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

constexpr Rgba k_problem_red = Rgba::rgb(220, 70, 60);
constexpr float k_bypassed_opacity = 0.45f;

Rgba lightened(Rgba c, double k) { return editors::move_toward(c, editors::white, k); }

// Null without an engine or without a running instance for this insert; callers then fall back on
// stored or default values.
plugins::PluginInstance* loaded_plugin(Document& document, ChainOwner owner, std::uint64_t insert_id) {
    if (!document.engine)
        return nullptr;
    engine::Engine* engine = document.engine->handle();
    return engine != nullptr ? engine->plugin_instance(owner, insert_id) : nullptr;
}

// What a knob cell shows and how its value maps to the knob's travel.
struct KnobCell {
    // A view, not a copy: the string behind it has to live until knob_cell returns. The same goes
    // for what the two callbacks below capture by reference.
    std::string_view name;
    float value = 0.0f, min = 0.0f, max = 1.0f, default_value = 0.0f;
    bool bipolar = false;
    Rgba colour;
    std::function<std::string(float)> text;
    std::function<std::string(std::string_view)> tooltip;
};

// The knob's response carries the change, as set_insert_param reads it.
editors::KnobResponse knob_cell(editors::Ui& ui, Rect cell, const KnobCell& k) {
    const editors::Palette pal = editors::ui_palette(ui);
    const bool compact = cell.height() < 80.0f;
    const float name_size = compact ? 9.0f : 10.0f;
    const float diameter = compact ? 26.0f : 34.0f;
    const float group = compact ? 54.0f : 78.0f;
    const float radius = diameter / 2.0f;
    const float cx = cell.center().x;
    // Centres the caption, knob and value as one group of fixed height; in a cell lower than the
    // group it starts at the top edge, so the caption does not rise out of the cell.
    const float name_top = cell.min.y + std::max(0.0f, (cell.height() - group) / 2.0f);
    const float cy = name_top + 14.0f + radius;
    {
        Painter p = ui.painter();
        paint_fitted_label(p, k.name, pal.text_weak, cx, name_top, cell.width() - 6.0f, name_size);
        // Eleven dots over the knob's 270 degrees of travel, 27 apart. Screen y grows downwards,
        // so 135 degrees is the lower left, dot 5 at 270 is the top and dot 10 at 405 the lower
        // right; those three are drawn larger.
        for (int i = 0; i <= 10; ++i) {
            const float a = (135.0f + 27.0f * static_cast<float>(i)) * std::numbers::pi_v<float> / 180.0f;
            const bool major = i == 0 || i == 5 || i == 10;
            const Vec2 at{ cx + (radius + 4.0f) * std::cos(a), cy + (radius + 4.0f) * std::sin(a) };
            p.circle_filled(at, major ? 1.1f : 0.7f, editors::scale_opacity(pal.text_weak, major ? 0.8f : 0.5f));
        }
    }
    ImGui::SetCursorScreenPos({ cx - radius, cy - radius });
    editors::KnobResponse kr =
        editors::knob_core(ui, k.bipolar, k.colour, k.value, k.min, k.max, k.default_value, diameter);
    kr.response.changed = kr.changed;
    // Built from the value the knob returns, not from k.value, so the readout and tooltip follow a
    // drag in the same frame.
    const std::string text = k.text(kr.value);
    editors::attach_tooltip(kr.response, k.tooltip(text));
    Painter p = ui.painter();
    const float below = cy + radius + 4.0f;
    if (compact) {
        paint_fitted_label(p, text, editors::mix(pal.text, pal.text_weak, 0.3f), cx, below, cell.width() - 4.0f,
                           9.0f);
    } else {
        const float w = std::min(cell.width() - 8.0f, 68.0f);
        const Rect well{ { cx - w / 2.0f, below }, { cx + w / 2.0f, below + 16.0f } };
        paint_dark_well(p, well);
        paint_fitted_label(p, text, lightened(k.colour, 0.45), cx, below + 2.0f, w - 6.0f, 10.0f);
    }
    return kr;
}

// One value per descriptor parameter, in descriptor order, with the default where the insert
// stores none. The positions from builtin_face_params index straight into it, so no entry may be
// skipped.
std::vector<float> builtin_values(const dsp::ProcessorDescriptor& descriptor, const Insert& insert) {
    std::vector<float> values;
    values.reserve(descriptor.params.size());
    for (const dsp::ParamSpec& spec : descriptor.params) {
        const auto stored = insert.params.find(spec.id);
        values.push_back(stored != insert.params.end() ? stored->second : spec.default_value);
    }
    return values;
}

void paint_eq_curve(editors::Ui& ui, Rect body, const std::vector<float>& values, Rgba colour) {
    Painter p = ui.painter();
    const Rect box{ { body.min.x + 2.0f, body.min.y + 6.0f }, { body.max.x - 2.0f, body.max.y - 6.0f } };
    paint_dark_well(p, box);
    const float w = box.width(), h = box.height();
    const float mid = box.center().y;
    // The scale puts 18 dB at 0.42 of the height from the middle, so a third of that is 6 dB and
    // the four lines stand at -12, -6, 6 and 12 dB. The curve below uses the same 0.42; change
    // both together.
    for (const float k : { -2.0f, -1.0f, 1.0f, 2.0f }) {
        const float y = mid + k * 0.42f * h / 3.0f;
        p.line_segment({ box.min.x, y }, { box.max.x, y }, Stroke{ 1.0f, Rgba::white_alpha(14) });
    }
    p.line_segment({ box.min.x, mid }, { box.max.x, mid }, Stroke{ 1.0f, Rgba::white_alpha(32) });
    const std::array<std::pair<float, std::string_view>, 3> marks{ { { 100.0f, "100" }, { 1000.0f, "1k" },
                                                                    { 10000.0f, "10k" } } };
    for (const auto& [f, label] : marks) {
        // 20 Hz to 20 kHz is three decades, hence the division by 3: 1 kHz lies at log10(50) / 3,
        // about 0.57 of the width.
        const float x = box.min.x + w * std::log10(f / 20.0f) / 3.0f;
        p.line_segment({ x, box.min.y }, { x, box.max.y }, Stroke{ 1.0f, Rgba::white_alpha(14) });
        p.text({ x + 3.0f, box.max.y - 2.0f }, editors::left_bottom, label, FontId{ editors::proportional_family, 8.5f },
               Rgba::white_alpha(70));
    }
    std::array<Vec2, 91> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Ninety equal steps over the three decades, 30 to each: point 30 is 200 Hz and point 60
        // is 2 kHz. The last frequency is written out so that rounding in pow cannot push it off
        // 20 kHz. The even steps in i match the logarithmic x of the marks.
        const double f = i == 90 ? 20000.0 : 20.0 * std::pow(1000.0, static_cast<double>(i) / 90.0);
        const float db = std::clamp(static_cast<float>(dsp::eq_response_db(values, {}, f, 48000.0).total_db),
                                    -18.0f, 18.0f);
        points[i] = { box.min.x + w * static_cast<float>(i) / 90.0f, mid - (db / 18.0f) * 0.42f * h };
    }
    const Rgba fill = editors::scale_opacity(colour, 0.12f);
    // The area between the curve and the 0 dB line is filled one segment at a time, without an
    // outline; the curve itself is stroked afterwards so that it lies on top.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 a = points[i], b = points[i + 1];
        if (std::abs(a.y - mid) < 0.01f && std::abs(b.y - mid) < 0.01f)
            continue; // nothing between the curve and the 0 dB line
        const std::array<Vec2, 4> quad{ a, b, Vec2{ b.x, mid }, Vec2{ a.x, mid } };
        p.path(quad, true, fill, {});
    }
    p.path(points, false, editors::transparent, Stroke{ 1.8f, colour });
}

// Built-in knobs run on a normalized travel from 0 to 1, so value and default are both converted
// on the way in and the result is converted back before it reaches the host. An effect without a
// descriptor draws nothing.
void builtin_body(editors::Ui& ui, Document& document, const RackFaceItem& item, Rect body) {
    const Insert& insert = *item.insert;
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert.effect);
    if (descriptor == nullptr)
        return;
    const std::vector<float> values = builtin_values(*descriptor, insert);
    if (descriptor->id == "eq") {
        paint_eq_curve(ui, body, values, item.category);
        return;
    }
    const std::vector<std::size_t> shown = builtin_face_params(*descriptor);
    const std::vector<Rect> cells = face_knob_grid(body, shown.size());
    InsertParamHost host(document, item.owner, insert.id, *descriptor);
    for (std::size_t c = 0; c < shown.size(); ++c) {
        const dsp::ParamSpec& spec = descriptor->params[shown[c]];
        // Keeps the translated name alive for this pass: k.name is a view of it and the tooltip
        // captures it by reference.
        const std::string name(editors::tr(spec.name));
        KnobCell k;
        k.name = name;
        k.value = editors::param_to_normalized(spec, values[shown[c]]);
        k.min = 0.0f;
        k.max = 1.0f;
        k.default_value = editors::param_to_normalized(spec, spec.default_value);
        // Bipolar only when the range has values on both sides of zero: -24 to 24 is, 0 to 100 is
        // not.
        k.bipolar = spec.min < 0.0f && spec.max > 0.0f;
        k.colour = item.category;
        k.text = [&](float travel) { return editors::format_param_value(spec, editors::param_from_normalized(spec, travel)); };
        k.tooltip = [&](std::string_view value) {
            return editors::fill_placeholders(editors::tr("{name}: {value}. Drag, Shift for fine, double-click to reset"),
                                              { { "name", name }, { "value", std::string(value) } });
        };
        ImGui::PushID(static_cast<int>(c));
        const editors::KnobResponse kr = knob_cell(ui, cells[c], k);
        ImGui::PopID();
        const std::optional<float> next =
            kr.changed ? std::optional<float>(editors::param_from_normalized(spec, kr.value)) : std::nullopt;
        // Called for an untouched knob too, with no new value, so that the host sees the response
        // of every frame and not just of those with a change.
        insert_param_knob(host, spec.id, next, kr.response);
    }
}

void plugin_body(editors::Ui& ui, Document& document, PaneState& view, const RackFaceItem& item, Rect body) {
    const Insert& insert = *item.insert;
    // Held in a local because the pointers in shown point into it; it has to outlive the loop and
    // must not be changed meanwhile.
    const std::vector<plugins::ParamDesc> params = plugin_visible_params(view, document, item.owner, insert.id);
    const std::vector<const plugins::ParamDesc*> shown =
        resolve_face_params(face_param_keys(insert.macros, params), params);
    // Reached with no pick and no dry/wet control, with a pick that names no visible parameter,
    // and while the parameters cannot be read yet.
    if (shown.empty()) {
        Painter p = ui.painter();
        paint_fitted_label(p, editors::tr("Right-click to put parameters here"), editors::ui_palette(ui).text_weak,
                           body.center().x, body.center().y - 6.0f, body.width() - 8.0f, 11.0f);
        return;
    }
    plugins::PluginInstance* plugin = loaded_plugin(document, item.owner, insert.id);
    const std::vector<Rect> cells = face_knob_grid(body, shown.size());
    for (std::size_t c = 0; c < shown.size(); ++c) {
        const plugins::ParamDesc& desc = *shown[c];
        const std::string key = plugin_param_key(desc.id);
        const AutomationTarget target = AutomationTarget::param_of(insert.id, key);
        float value = static_cast<float>(desc.default_value);
        engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
        // Shown as the plug-in's range holds it, as its window shows it.
        const auto held = [&](float given) {
            return engine != nullptr ? engine->plugin_value_held(item.owner, target, given) : given;
        };
        // The first source that has a value wins: automation at this moment, then the insert's
        // stored setting, then what the running plug-in reports, and last the parameter's default
        // from above. The first two pass through held, so that the knob shows what the plug-in
        // would make of them.
        if (const auto automated = automation_value_now(document, item.owner, target)) {
            value = held(*automated);
        } else if (const auto stored = insert.params.find(key); stored != insert.params.end()) {
            value = held(stored->second);
        } else if (plugin != nullptr) {
            if (const auto live = plugin->param_value(desc.id))
                value = static_cast<float>(*live);
        }
        KnobCell k;
        k.name = desc.name;
        k.value = value;
        const auto [lo, hi] = plugin_param_span(desc);
        k.min = static_cast<float>(lo);
        k.max = static_cast<float>(hi);
        k.default_value = static_cast<float>(desc.default_value);
        k.colour = item.category;
        k.text = [&](float v) {
            // The plug-in's own wording comes first; without an instance, or when it gives no
            // text, the value is shown with two decimals.
            if (plugin != nullptr) {
                if (auto own = plugin->value_text(desc.id, v))
                    return *own;
            }
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
            return editors::shown_decimals(buffer);
        };
        k.tooltip = [&](std::string_view text) { return desc.name + ": " + std::string(text); };
        ImGui::PushID(static_cast<int>(c));
        const editors::KnobResponse kr = knob_cell(ui, cells[c], k);
        ImGui::PopID();
        // A change that automation takes is not also stored in the project. Otherwise it becomes a
        // history edit whose key names insert and parameter, such as "insert:12:7", so that the
        // many changes of one drag can join into one undo step.
        if (kr.changed && !document.write_automation(item.owner, target, ControlPhase::Changed, kr.value)) {
            document.history.edit(desc.name, "insert:" + std::to_string(insert.id) + ":" + key,
                                  [&](Project& p) { p.set_insert_param(item.owner, insert.id, key, kr.value); });
        }
        // The gesture ends when a drag stops, or at once for a change made without dragging, such
        // as a reset by double-click. Closing the merge here makes the next gesture on the same
        // knob an undo step of its own.
        if (kr.response.drag_stopped || (kr.response.changed && !kr.response.dragged)) {
            document.write_automation(item.owner, target, ControlPhase::Released, 0.0f);
            document.history.merge_open = false;
        }
    }
}

// Everything the body drew since `vertex` (and `shape` in a recording) at
// the given opacity: the knobs paint through painters of their own.
void fade_since(editors::Ui& ui, int vertex, std::size_t shape, float opacity) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Only the alpha byte is scaled and the colour bits stay: 255 at 0.45 becomes 115. The start
    // is an index, not a pointer, because the buffer may move as it grows. It holds for this
    // window's draw list, so the body must draw into the same window.
    for (int i = vertex; i < list->VtxBuffer.Size; ++i) {
        ImU32& col = list->VtxBuffer[i].col;
        const auto a = static_cast<ImU32>(std::lround(static_cast<float>((col >> IM_COL32_A_SHIFT) & 0xFF) * opacity));
        col = (col & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
    }
    // A recording keeps its own shapes beside the draw list, so fill, stroke and mesh colours are
    // faded there as well; otherwise the two would differ.
    if (editors::PaintRecording* recording = ui.painter().recording()) {
        for (std::size_t i = shape; i < recording->size(); ++i) {
            editors::Shape& s = (*recording)[i];
            s.fill = editors::scale_opacity(s.fill, opacity);
            s.stroke.color = editors::scale_opacity(s.stroke.color, opacity);
            for (editors::Mesh::Vertex& v : s.mesh.vertices)
                v.color = editors::scale_opacity(v.color, opacity);
        }
    }
}

void header_row(editors::Ui& ui, Document& document, PaneState& view, const RackFaceItem& item) {
    const Insert& insert = *item.insert;
    const editors::Palette pal = editors::ui_palette(ui);
    const Rect area = item.area;
    const float top = area.min.y;
    ImGui::SetCursorScreenPos({ area.min.x, top + 1.0f });
    editors::Response power = rack_power_button(ui, !insert.bypass);
    editors::attach_tooltip(power, editors::tr("Bypass or play"));
    // Hands over the state the button was drawn with, and toggle_insert_bypass sets the opposite
    // of it.
    if (power.clicked)
        toggle_insert_bypass(document, item.owner, insert.id, insert.bypass);

    const FontId chip_font{ editors::proportional_family, 9.0f };
    const ImVec2 chip_size =
        item.latency ? ui.fonts().text_size(*item.latency, chip_font) : ImVec2{ 0.0f, 0.0f };
    // The chip is its text plus 10 of padding, with a gap of 6 before it, which makes the 16. In
    // an area 200 wide with a text of 30, the name gets 200 - 24 - 46 - 26 = 104, the chip runs
    // from 134 to 174 and the last 26 stay free.
    const float reserve = item.latency ? chip_size.x + 16.0f : 0.0f;
    const float x = area.min.x + 18.0f + 6.0f;
    const float name_w = std::max(area.max.x - x - reserve - 26.0f, 30.0f);
    const Rect name_box{ { x, top }, { x + name_w, top + 20.0f } };
    editors::Response name = ui.interact(name_box, rack_widget_id(ui, "rack-name", insert.id), editors::Sense::ClickAndDrag);
    editors::attach_tooltip(name,
                            editors::tr("Click to edit, Shift+click to bypass, Ctrl+click to remove; drag the module to move it"));
    // A problem outranks bypass, so a faulty insert stays red even when it is bypassed.
    const Rgba name_colour = item.problem ? k_problem_red : insert.bypass ? pal.text_weak : pal.text;
    const FontId name_font{ editors::proportional_family, 13.0f };
    Painter p = ui.painter();
    p.text({ x, top + 10.0f }, editors::Anchor{ editors::Align::Min, editors::Align::Center },
           editors::fit_text(ui.fonts(), item.display_name, name_w, name_font), name_font, name_colour);
    if (item.latency) {
        const float cx = name_box.max.x + 6.0f + (chip_size.x + 10.0f) / 2.0f;
        const Rect chip{ { cx - (chip_size.x + 10.0f) / 2.0f, top + 10.0f - (chip_size.y + 5.0f) / 2.0f },
                         { cx + (chip_size.x + 10.0f) / 2.0f, top + 10.0f + (chip_size.y + 5.0f) / 2.0f } };
        editors::Response chip_r = ui.interact(chip, rack_widget_id(ui, "rack-latency", insert.id), editors::Sense::Hover);
        editors::attach_tooltip(chip_r, editors::tr("Delay this effect adds, compensated"));
        paint_dark_well(p, chip);
        p.text(chip.center(), editors::center_center, *item.latency, chip_font, lightened(item.category, 0.55));
    }
    // Just notes which insert is being dragged; no order changes here. The body of the face sets
    // the same field, so either one can start a drag.
    if (name.drag_started)
        view.rack_dragged_insert = insert.id;
    if (name.clicked) {
        const editors::Modifiers m = ui.input().modifiers;
        // Shift is tested first, so Shift together with Ctrl bypasses and does not remove. After a
        // removal the rest of the face still draws, from the copy rack_face holds.
        if (m.shift)
            toggle_insert_bypass(document, item.owner, insert.id, insert.bypass);
        else if (m.ctrl || m.command)
            remove_insert(view, document, item.owner, insert.id);
        else
            open_insert_editor(view, item.owner, insert);
    }
}

void footer_row(editors::Ui& ui, Document& document, PaneState& view, const RackFaceItem& item) {
    const Insert& insert = *item.insert;
    const editors::Palette pal = editors::ui_palette(ui);
    const Rect area = item.area;
    const float top = area.max.y - 22.0f;
    const Rect pair{ { area.min.x, top }, { area.min.x + 52.0f, top + 20.0f } };
    // Looked up with find, so that drawing alone adds no entry to the map; an insert without one
    // counts as being on slot A.
    const auto found = view.rack_ab_slots.find(insert.id);
    const std::uint32_t active = found != view.rack_ab_slots.end() ? found->second.active : 0;
    std::optional<std::uint32_t> chosen;
    {
        Painter p = ui.painter();
        p.rect(pair, 5.0f, editors::mixed_toward_black(pal.well, 0.2f), Stroke{ 1.0f, pal.line });
    }
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
        const float x0 = pair.min.x + 26.0f * static_cast<float>(slot);
        const Rect half{ { x0 + 2.0f, pair.min.y + 2.0f }, { x0 + 24.0f, pair.max.y - 2.0f } };
        // Gives each half an id of its own across inserts: insert 7 uses 14 and 15, insert 8 uses
        // 16 and 17.
        const std::uint64_t key = insert.id * 2 + slot;
        editors::Response r = ui.interact(half, rack_widget_id(ui, "rack-ab", key), editors::Sense::Click);
        editors::attach_tooltip(r, editors::tr("Two settings to compare: the other one is kept"));
        Painter p = ui.painter();
        const bool on = slot == active;
        Rgba letter = pal.text_weak;
        if (on) {
            const Rgba fill = editors::scale_opacity(item.category, 0.85f);
            p.rect_filled(half, 4.0f, fill);
            letter = editors::text_color_on(item.category);
        } else if (r.hovered) {
            p.rect_filled(half, 4.0f, pal.widget_hover_fill);
        }
        p.text(half.center(), editors::center_center, slot == 0 ? "A" : "B",
               FontId{ editors::semibold_family, 11.0f }, letter);
        // The choice is carried out after the loop, so both halves are drawn with the same active
        // slot. A click on the active letter does nothing.
        if (r.clicked && !on)
            chosen = slot;
    }
    if (chosen)
        switch_ab_slot(document, view, item.owner, insert.id, *chosen);

    const Rect edit{ { area.max.x - 74.0f, top }, { area.max.x, top + 20.0f } };
    editors::Response r = ui.interact(edit, rack_widget_id(ui, "rack-edit", insert.id), editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Every setting, in the effect's window"));
    Painter p = ui.painter();
    const Rgba fill = r.pressed ? pal.widget_active_fill : r.hovered ? pal.widget_hover_fill : pal.widget_fill;
    const Rgba outline = pal.dark ? pal.line : editors::move_toward(pal.line, editors::white, 0.3);
    p.rect(edit, 4.0f, fill, Stroke{ 1.0f, outline });
    const Rgba ink = r.hovered ? pal.text : editors::mix(pal.text, pal.text_weak, 0.3f);
    const float cy = top + 10.0f;
    editors::paint_icon(p, Rect{ { edit.min.x + 6.0f, cy - 6.0f }, { edit.min.x + 18.0f, cy + 6.0f } },
                        editors::IconKind::PopOut, ink);
    const FontId font{ editors::proportional_family, 11.0f };
    p.text({ edit.center().x + 8.0f, cy }, editors::center_center,
           editors::fit_text(ui.fonts(), editors::tr("Edit"), edit.width() - 26.0f, font), font, ink);
    if (r.clicked)
        open_insert_editor(view, item.owner, insert);
}

} // namespace

// A built-in effect is selected in the view. A plug-in is put in a queue instead, and a request
// already waiting there is not added again, so repeated clicks leave one entry.
void open_insert_editor(PaneState& view, ChainOwner owner, const Insert& insert) {
    if (dsp::find_descriptor(insert.effect) != nullptr) {
        select_item(view, owner, insert.id);
        return;
    }
    const InsertRef request{ owner, insert.id };
    auto& windows = view.effect_panel.pending_plugin_windows;
    if (std::find(windows.begin(), windows.end(), request) == windows.end())
        windows.push_back(request);
}

// Sets the opposite of the state the user saw instead of flipping whatever the project holds now,
// so repeating the call with the same drawn state changes nothing further. An insert that is gone
// by then is left alone.
void toggle_insert_bypass(Document& document, ChainOwner owner, std::uint64_t insert_id, bool drawn) {
    document.history.edit(std::string(editors::tr("Bypass insert")), std::nullopt, [&](Project& p) {
        if (Insert* insert = p.insert_mut(owner, insert_id))
            insert->bypass = !drawn;
    });
}

bool switch_ab_slot(Document& document, PaneState& view, ChainOwner owner, std::uint64_t insert_id,
                    std::uint32_t slot) {
    const Insert* insert = document.project().insert(owner, insert_id);
    // Tested before the map is touched: a missing insert leaves no entry behind, and a slot above
    // 1 does not index past the pair.
    if (insert == nullptr || slot > 1)
        return false;
    RackAbSlots& ab = view.rack_ab_slots[insert_id];
    if (ab.active == slot)
        return false;
    // The slot being left stores the current settings, then the other one is loaded. The first
    // visit to B finds it empty and starts from A's settings: with a threshold of -20 in A, B also
    // begins at -20; set it to -10 there, and going back to A keeps -10 in B and restores -20. The
    // copy is made before the edit, because the edit can replace the insert being read.
    ab.slots[ab.active] = insert->params;
    const std::map<std::string, float> settings = ab.slots[slot] ? *ab.slots[slot] : insert->params;
    ab.active = slot;
    const std::string label =
        editors::fill_placeholders(editors::tr("Settings {slot}"), { { "slot", slot == 0 ? "A" : "B" } });
    // The whole map: a key first set in the other slot must not linger.
    document.history.edit(label, std::nullopt, [&](Project& p) {
        if (Insert* target = p.insert_mut(owner, insert_id))
            target->params = settings;
    });
    return true;
}

// A cached list is returned without asking the plug-in, so it stands until its entry is dropped.
// Hidden parameters are removed before caching.
std::vector<plugins::ParamDesc> plugin_visible_params(PaneState& view, Document& document, ChainOwner owner,
                                                      std::uint64_t insert_id) {
    if (const auto cached = view.plugin_param_cache.find(insert_id); cached != view.plugin_param_cache.end())
        return cached->second;
    plugins::PluginInstance* plugin = loaded_plugin(document, owner, insert_id);
    if (plugin == nullptr)
        return {};
    std::vector<plugins::ParamDesc> params = plugin->params();
    std::erase_if(params, [](const plugins::ParamDesc& p) { return p.hidden; });
    // An empty list is not cached, so a plug-in that has nothing to report yet is asked again at
    // the next call.
    if (!params.empty())
        view.plugin_param_cache.emplace(insert_id, params);
    return params;
}

// Gives the knob a range with finite ends and the lower one first, whatever the plug-in states. A
// minimum of 0 with an infinite maximum becomes 0 to 1, 5 to 5 becomes 5 to 6, and an undefined
// minimum with a maximum of 3 becomes 0 to 3.
std::pair<double, double> plugin_param_span(const plugins::ParamDesc& desc) {
    if (std::isfinite(desc.min) && std::isfinite(desc.max) && desc.min < desc.max)
        return { desc.min, desc.max };
    const double lo = std::isfinite(desc.min) ? desc.min : 0.0;
    return { lo, std::isfinite(desc.max) && desc.max > lo ? desc.max : lo + 1.0 };
}

// Builds the new pick from the list the caller shows, not from the project. As the menu passes the
// stored pick, the first tick replaces the dry/wet control found by name, and unticking the last
// key brings it back.
void toggle_face_param(Document& document, ChainOwner owner, std::uint64_t insert_id,
                       const std::vector<std::string>& current, const std::string& key, bool ticked) {
    const std::vector<std::string> next = toggled_face_keys(current, key, ticked);
    document.history.edit(std::string(editors::tr("Rack controls")), std::nullopt, [&](Project& p) {
        if (Insert* insert = p.insert_mut(owner, insert_id))
            insert->macros = next;
    });
    // Each toggle stays a step of its own.
    document.history.merge_open = false;
}

void rack_face_param_chooser(editors::Ui& ui, const std::vector<plugins::ParamDesc>& params,
                             const std::vector<std::string>& current, Document& document, ChainOwner owner,
                             std::uint64_t insert_id) {
    (void)ui;
    if (params.empty()) {
        ImGui::TextUnformatted(editors::tr("This plugin exposes no parameters.").data());
        return;
    }
    // 24 points a row up to 360, after which the list scrolls: 5 parameters take 120, and from 15
    // on the height stays the same. EndChild is due whatever BeginChild returns.
    ImGui::BeginChild("rack-face-params", ImVec2(0.0f, std::min(360.0f, 24.0f * static_cast<float>(params.size()))));
    for (const plugins::ParamDesc& desc : params) {
        const std::string key = plugin_param_key(desc.id);
        bool ticked = std::find(current.begin(), current.end(), key) != current.end();
        // The id comes from the parameter's key, so two parameters with the same name still have
        // separate boxes.
        ImGui::PushID(key.c_str());
        if (editors::check_box(desc.name.c_str(), &ticked))
            toggle_face_param(document, owner, insert_id, current, key, ticked);
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void rack_face_param_menu(editors::Ui& ui, Document& document, PaneState& view, ChainOwner owner,
                          const Insert& insert) {
    rack_face_param_chooser(ui, plugin_visible_params(view, document, owner, insert.id), insert.macros, document,
                            owner, insert.id);
}

void rack_face(editors::Ui& ui, Document& document, PaneState& view, const RackFaceItem& given) {
    if (given.insert == nullptr)
        return;
    // The face draws from a copy: a click in the header or a knob replaces
    // the project's insert while the rest of the face still reads it.
    const Insert insert = *given.insert;
    // The item is copied as well, and its pointer turned to the local insert, so the header, body
    // and footer all read the same settings for the whole frame. The pointer must not be kept
    // after this function returns.
    RackFaceItem item = given;
    item.insert = &insert;
    const Rect area = item.area;
    const editors::Palette pal = editors::ui_palette(ui);
    header_row(ui, document, view, item);
    {
        Painter p = ui.painter();
        p.line_segment({ area.min.x, area.min.y + 24.5f }, { area.max.x, area.min.y + 24.5f },
                       Stroke{ 1.0f, Rgba::black_alpha(110) });
        p.line_segment({ area.min.x, area.min.y + 25.5f }, { area.max.x, area.min.y + 25.5f },
                       Stroke{ 1.0f, Rgba::white_alpha(pal.dark ? 14 : 90) });
    }
    const Rect body{ { area.min.x, area.min.y + 26.0f }, { area.max.x, area.max.y - 30.0f } };
    // An effect name without a built-in descriptor is taken to be a plug-in; this decides the body
    // and whether there is a menu.
    const bool plugin = dsp::find_descriptor(insert.effect) == nullptr;
    // Registered before the knobs and beneath them, so the free space of the face can start a
    // module drag or open the menu while the knobs keep their own input.
    editors::Response body_r = ui.interact_under(body, rack_widget_id(ui, "rack-face", insert.id), editors::Sense::ClickAndDrag);
    if (body_r.drag_started)
        view.rack_dragged_insert = insert.id;
    // Carries the insert's id so that modules do not share a popup. It is opened here and begun
    // further down at the same ID level, outside the PushID around the body; inside it the name
    // would give another id and the menu would not appear.
    const std::string menu_id = "rack-face-menu-" + std::to_string(insert.id);
    if (plugin) {
        editors::attach_tooltip(body_r, editors::tr("Right-click to choose the parameters shown here"));
        if (body_r.secondary_clicked)
            ImGui::OpenPopup(menu_id.c_str());
    }

    // Marks where the body's drawing starts, in the draw list and in a recording if there is one.
    // Both have to be read after the header and before the body, as fade_since dims everything
    // from there on.
    const int vertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    const editors::PaintRecording* recording = ui.painter().recording();
    const std::size_t shape = recording != nullptr ? recording->size() : 0;
    // Knobs are numbered from 0 in each module, so the insert's id is needed to keep knob 0 of one
    // apart from knob 0 of the next.
    ImGui::PushID(static_cast<int>(insert.id));
    if (plugin)
        plugin_body(ui, document, view, item, body);
    else
        builtin_body(ui, document, item, body);
    ImGui::PopID();
    // Runs before the footer is drawn, so a bypassed module has a dim body while its name row, A/B
    // switch and edit button keep their full opacity.
    if (insert.bypass)
        fade_since(ui, vertex, shape, k_bypassed_opacity);

    footer_row(ui, document, view, item);

    if (plugin) {
        // A height of 0 lets the popup fit its content, and the width is fixed at 320. EndPopup
        // belongs inside the condition, unlike EndChild, as it may be called only when BeginPopup
        // returned true.
        ImGui::SetNextWindowSize(ImVec2(320.0f, 0.0f));
        if (ImGui::BeginPopup(menu_id.c_str())) {
            rack_face_param_menu(ui, document, view, item.owner, insert);
            ImGui::EndPopup();
        }
    }
}

} // namespace orvella::ui
