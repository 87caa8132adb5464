/*
 * Draws the controls that set a stepped or on/off parameter: button rows, a drop-down list,
 * toggles, a module switch and a painted rotary knob. Those bound to a parameter read its value
 * through ParamAccess on every frame, draw from it and hand a pick back through edit_widget, so
 * none keeps a value of its own. choice_param decides between button row and drop-down by the
 * number of choices. The choice controls follow a write with edit_done in the same frame, which
 * makes a pick one finished gesture. toggle_button and led_toggle know no parameter and leave
 * acting on the returned Response to the caller.
 */
#include <orvella/editors/controls/choices.hpp>

#include "controls/hardware_selector.hpp"
#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

constexpr Rgba led_green = Rgba::rgb(86, 196, 110);

// Choice j stands for the value min + j. With min 1, a value of 2.8 selects j = 2, as |2.8 − 3| is
// below 0.5. The comparison is strict, so a value exactly halfway between two choices, or NaN,
// matches none.
bool is_selected(float v, const dsp::ParamSpec& spec, std::size_t j) {
    return std::fabs(v - (spec.min + static_cast<float>(j))) < 0.5f;
}

// round(v) half away from zero, then into 0..count−1 (NaN gives 0).
std::size_t index_of(float v, std::size_t count) {
    const double r = round_half_away(static_cast<double>(v));
    // Written as a negated comparison so that NaN takes this branch too. The count test must come
    // before count − 1 below, which would wrap around for zero.
    if (!(r > 0.0) || count == 0) {
        return 0;
    }
    // The limit is applied while still a double: converting a value too large for std::size_t
    // would be undefined.
    return static_cast<std::size_t>(std::min(r, static_cast<double>(count - 1)));
}

// Strips the suffix as often as it occurs, so "15 ips" gives "15". The result is a view into the
// caller's text and lives no longer than that.
std::string_view without_ips(std::string_view text) {
    constexpr std::string_view suffix = " ips";
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
        text.remove_suffix(suffix.size());
    }
    return text;
}

void paint_toggle_frame(Painter& p, const Palette& pal, Rect rect, float rounding, bool on, bool hovered) {
    // The on state outranks hovering: a lit button looks the same with the pointer over it.
    const Rgba fill = on ? at_opacity(pal.accent, 0.3f) : hovered ? pal.widget_hover_fill : pal.widget_fill;
    p.rect(rect, rounding, fill, {1.0f, on ? pal.accent : pal.line});
}

} // namespace

// Linear search in which the first match wins. The pointer refers to an element of the info's
// parameter list and is valid only as long as that list; nullptr means the id is unknown, on which
// the callers here draw nothing.
const dsp::ParamSpec* find_param(const ParamAccess& access, std::string_view id) {
    for (const dsp::ParamSpec& spec : access.info().params) {
        if (spec.id == id) {
            return &spec;
        }
    }
    return nullptr;
}

// One shared callable that adds no entries. Being static, it can be returned by reference and
// handed to every edit_widget call without building a new one each frame.
const ExtraMenu& no_extra_menu() {
    static const ExtraMenu nothing = [](Ui&) {};
    return nothing;
}

void choice_param(Ui& ui, ParamAccess& access, std::string_view id) {
    const dsp::ParamSpec* spec = find_param(access, id);
    if (spec == nullptr) {
        return;
    }
    // Up to four choices stay visible as buttons; the fifth turns the control into a drop-down.
    if (spec->choices.size() > 4) {
        choice_combo(ui, access, id);
        return;
    }
    // The group lets the layout treat the whole row as a single item, for instance for a following
    // same_line.
    ImGui::BeginGroup();
    choice_buttons(ui, access, id, {});
    ImGui::EndGroup();
}

// One label per choice, with the selected one highlighted. Tooltips are matched by index and the
// list may be shorter than the choices; the remaining buttons then get none.
void choice_buttons(Ui& ui, ParamAccess& access, std::string_view id, const std::vector<std::string>& tooltips) {
    const dsp::ParamSpec* spec = find_param(access, id);
    if (spec == nullptr) {
        return;
    }
    access.touch(id);
    // Read once before the loop, so a click changes the highlight from the next frame on and all
    // buttons of this frame are compared with the same value.
    const float v = access.get(id);
    for (std::size_t j = 0; j < spec->choices.size(); ++j) {
        if (j > 0) {
            same_line(2.0f);
        }
        ImGui::PushID(static_cast<int>(j));
        Response r = selectable_label(ui, tr(spec->choices[j]), is_selected(v, *spec, j));
        ImGui::PopID();
        if (j < tooltips.size()) {
            attach_tooltip(r, tr(tooltips[j]));
        }
        if (r.clicked) {
            // Also runs for the choice that is already selected, which writes its exact value
            // again: 2.2 becomes 2 when min is 0.
            access.edit_widget(id, spec->min + static_cast<float>(j), r, no_extra_menu());
            access.edit_done();
        }
    }
}

void choice_combo(Ui& ui, ParamAccess& access, std::string_view id) {
    const dsp::ParamSpec* spec = find_param(access, id);
    if (spec == nullptr) {
        return;
    }
    const float v = access.get(id);
    const std::uint64_t key = access.id();
    // The bytes of the access id and then the parameter id go on the id stack, so the same
    // parameter shown for two different access ids gets two separate lists.
    const char* key_bytes = reinterpret_cast<const char*>(&key);
    ImGui::PushID(key_bytes, key_bytes + sizeof key);
    ImGui::PushID(id.data(), id.data() + id.size());

    // The shown text is painted by us over the toolkit's frame, after the
    // frame was drawn (the toolkit would need a null-terminated copy).
    Painter painter = ui.painter();
    // Turns the value into an index: with min 1, 2.4 gives 1.4 and then 1, the second choice. The
    // range is tested before the cast, and a value outside it, NaN included, shows "?".
    const double shown = round_half_away(static_cast<double>(v - spec->min));
    const std::string_view text =
        shown >= 0.0 && shown < static_cast<double>(spec->choices.size())
            ? tr(spec->choices[static_cast<std::size_t>(shown)])
            : std::string_view("?");

    float chosen = v;
    bool changed = false;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Response r;
    // Position and id are worked out before BeginCombo, which moves the cursor and, with an open
    // list, switches the current window. The id uses the same label and id stack as the combo, so
    // both are equal.
    r.rect = Rect::from_min_size(window->DC.CursorPos, {ImGui::CalcItemWidth(), ImGui::GetFrameHeight()});
    r.id = window->GetID("##choice");
    const bool open = ImGui::BeginCombo("##choice", nullptr);
    // While the list is open the current window is the list and the frame
    // cannot be hovered: its rectangle and id are all there is to report.
    if (!open) {
        r = last_item_response();
    }
    const Rect frame = r.rect;
    if (open) {
        for (std::size_t i = 0; i < spec->choices.size(); ++i) {
            // tr gives a view, while Selectable needs a null-terminated string, hence the copy.
            const std::string row(tr(spec->choices[i]));
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(row.c_str(), is_selected(v, *spec, i))) {
                chosen = spec->min + static_cast<float>(i);
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // The arrow button is a square as wide as the frame is high. The text is clipped before it;
    // std::max keeps the clip area from turning inside out when the frame is narrower than the
    // arrow.
    const float arrow = ImGui::GetFrameHeight();
    Painter clipped =
        painter.with_clip_rect({frame.min, {std::max(frame.min.x, frame.max.x - arrow), frame.max.y}});
    clipped.text({frame.min.x + style.FramePadding.x, frame.center().y}, {Align::Min, Align::Center}, text,
                 ui.style().font(TextStyle::Body), ui_palette(ui).text);
    ImGui::PopID();
    ImGui::PopID();

    // Runs on every frame, with or without a pick, since the response is reported as well. A pick
    // is complete at once, so a call without a value and edit_done follow immediately.
    access.edit_widget(id, changed_value(changed, chosen), r, no_extra_menu());
    if (changed) {
        access.edit_widget(id, std::nullopt, r, no_extra_menu());
        access.edit_done();
    }
}

// Takes the value itself as the index, counted from 0 with no minimum added. Values out of range
// light the nearest end: with three labels, 7 lights the last one. Every button reports its
// response each frame, but only a click on an unlit one writes.
void index_buttons(Ui& ui, ParamAccess& access, std::string_view id, const std::vector<std::string>& labels,
                   const std::vector<std::string>& tooltips) {
    if (labels.empty()) {
        return;
    }
    const std::size_t index = index_of(access.get(id), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            same_line(3.0f);
        }
        ImGui::PushID(static_cast<int>(i));
        Response r = toggle_button(ui, tr(labels[i]), i == index);
        ImGui::PopID();
        if (i < tooltips.size()) {
            attach_tooltip(r, tr(tooltips[i]));
        }
        const bool chosen = r.clicked && i != index;
        access.edit_widget(id, changed_value(chosen, static_cast<float>(i)), r, no_extra_menu());
        if (chosen) {
            // Its own undo step, apart from a drag that follows.
            access.edit_done();
        }
    }
}

// The descriptions become the tooltips of the buttons. With an unknown id the caption is still
// drawn, above an empty group.
void captioned_choice_row(Ui& ui, std::string_view caption, ParamAccess& access, std::string_view id,
                          const std::vector<std::string>& descriptions) {
    label(ui, caption, {proportional_family, 10.5f}, Rgba{142, 139, 133, 153});
    ImGui::BeginGroup();
    choice_buttons(ui, access, id, descriptions);
    ImGui::EndGroup();
}

// Does not flip anything itself: the caller reads clicked and passes the new state on the next
// call. The width is the text plus 9 on each side, at least 32, so a text 10 wide gives 32 rather
// than 28.
Response toggle_button(Ui& ui, std::string_view text, bool on) {
    const FontId font{proportional_family, 11.5f};
    const float w = ui.fonts().text_size(text, font).x;
    Response r = ui.allocate({std::max(w + 18.0f, 32.0f), 24.0f}, Sense::Click);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    paint_toggle_frame(p, pal, r.rect, 6.0f, on, r.hovered);
    p.text(r.rect.center(), center_center, text, font, pal.text);
    return r;
}

Response led_toggle(Ui& ui, bool on, std::string_view text) {
    const FontId font{proportional_family, 11.5f};
    const float w = ui.fonts().text_size(text, font).x;
    Response r = ui.allocate({w + 34.0f, 22.0f}, Sense::Click);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    // A radius of 11 is half the height of 22, which rounds the ends to full half circles.
    paint_toggle_frame(p, pal, r.rect, 11.0f, on, r.hovered);
    const float mid = r.rect.center().y;
    p.circle_filled({r.rect.min.x + 13.0f, mid}, 4.0f, on ? led_green : at_opacity(pal.text_weak, 0.7f));
    p.text({r.rect.min.x + 24.0f, mid}, {Align::Min, Align::Center}, text, font, pal.text);
    // Marks the click as a change, but the new state is the caller's to store.
    r.changed = r.clicked;
    return r;
}

// Values from 0.5 up count as on, and a click writes exactly 1 or 0, whatever lay between. Text
// and tooltip are shown as given, without a lookup through tr.
void toggle_param(Ui& ui, ParamAccess& access, std::string_view id, std::string_view text,
                  std::string_view tooltip) {
    if (find_param(access, id) == nullptr) {
        return;
    }
    const bool on = access.get(id) >= 0.5f;
    Response r = toggle_button(ui, text, on);
    attach_tooltip(r, tooltip);
    bool next = on;
    if (r.clicked) {
        r.changed = true;
        next = !on;
    }
    access.edit_widget(id, changed_value(r.changed, next ? 1.0f : 0.0f), r, no_extra_menu());
}

void module_switch(Ui& ui, ParamAccess& access, std::string_view id, std::string_view text, Rgba color) {
    if (find_param(access, id) == nullptr) {
        return;
    }
    const bool on = access.get(id) >= 0.5f;
    const FontId font{proportional_family, 13.0f};
    const float w = ui.fonts().text_size(text, font).x;
    Response r = ui.allocate({w + 32.0f, 22.0f}, Sense::Click);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    // Unlike the framed toggles this one has no outline; the module's own colour, thinned to 30
    // percent, marks the on state.
    p.rect_filled(r.rect, 5.0f, on ? at_opacity(color, 0.3f) : r.hovered ? pal.widget_hover_fill : pal.widget_fill);
    const Vec2 corner{r.rect.min.x + 3.0f, r.rect.min.y + 2.0f};
    paint_power_symbol(p, Rect::from_min_size(corner, {18.0f, 18.0f}),
                       on ? led_green : at_opacity(pal.text_weak, 0.7f));
    p.text({r.rect.min.x + 23.0f, r.rect.center().y}, {Align::Min, Align::Center}, text, font,
           on ? pal.text : pal.text_weak);
    attach_tooltip(r, on ? tr("On: click to switch the module off") : tr("Off: click to switch the module on"));
    access.edit_widget(id, changed_value(r.clicked, on ? 0.0f : 1.0f), r, no_extra_menu());
}

// Draws a knob with its choices fanned out above it. A click on a label selects that choice, a
// click on the knob moves on to the next one.
void choice_knob(Ui& ui, Painter& painter, ParamAccess& access, std::string_view id, Vec2 c,
                 std::string_view caption) {
    const dsp::ParamSpec* spec = find_param(access, id);
    if (spec == nullptr) {
        return;
    }
    // At least 1, so that count − 1 cannot wrap and the modulo at the end never divides by zero,
    // even without choices.
    const std::size_t count = std::max<std::size_t>(spec->choices.size(), 1);
    const std::size_t index = index_of(access.get(id), count);
    constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
    // Positions lie 48 degrees apart, centred on −90, which points up because y grows downwards.
    // Three choices give −138, −90 and −42 degrees. The casts come before the subtraction to allow
    // negative results.
    auto angle = [count](std::size_t i) {
        return ((static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f) * 48.0f - 90.0f) * degrees;
    };
    auto out = [&c](float a, float radius) { return Vec2{c.x + radius * std::cos(a), c.y + radius * std::sin(a)}; };
    const FontId font = semibold_font(11.0f);

    for (std::size_t i = 0; i < spec->choices.size(); ++i) {
        const float a = angle(i);
        painter.line_segment(out(a, 31.0f), out(a, 35.0f), {1.2f, Rgba::rgb(60, 60, 60)});
        const Vec2 at = out(a, 46.0f);
        painter.text(at, center_center, without_ips(tr(spec->choices[i])), font,
                     i == index ? Rgba::rgb(20, 20, 20) : Rgba::rgb(80, 80, 80));
        choice_hotspot(ui, {{at.x - 15.0f, at.y - 9.0f}, {at.x + 15.0f, at.y + 9.0f}}, access, id,
                          static_cast<float>(i));
    }
    painter.text({c.x, c.y + 44.0f}, center_center, caption, font, Rgba::rgb(40, 40, 40));

    // From here on the order is the stacking: shadow, outer disc, grip lines, edge, inner disc and
    // the pointer on top.
    paint_radial_glow(painter, Rgba::black_alpha(120), transparent, c.x + 3.0f, c.y + 7.0f, 42.0f);
    paint_metal_disc(painter, Rgba::rgb(214, 216, 220), c.x, c.y, 28.0f, 1.0f);
    for (int k = 0; k < 48; ++k) {
        const float a = static_cast<float>(k) * (360.0f / 48.0f) * degrees;
        painter.line_segment(out(a, 25.0f), out(a, 28.0f), {1.0f, Rgba::black_alpha(k % 2 == 0 ? 70 : 20)});
    }
    painter.circle_stroke(c, 28.0f, {1.0f, Rgba::black_alpha(140)});
    paint_metal_disc(painter, Rgba::rgb(206, 202, 200), c.x, c.y, 22.4f, 1.2f);

    const float a = angle(index);
    const Vec2 u{std::cos(a), std::sin(a)};
    // u points towards the selected choice and n is perpendicular to it; corner() turns distances
    // along and across the pointer into screen positions.
    const Vec2 n{-u.y, u.x};
    auto corner = [&](float along, float across) {
        return Vec2{c.x + along * u.x + across * n.x, c.y + along * u.y + across * n.y};
    };
    // The pointer tapers from 8 wide at the tail to 4 at the tip, so the narrow end shows the
    // selection.
    const std::array<Vec2, 4> bar{corner(-25.2f, -4.0f), corner(25.2f, -2.0f), corner(25.2f, 2.0f),
                                  corner(-25.2f, 4.0f)};
    painter.path(bar, true, Rgba::rgb(58, 58, 60), {});

    ImGui::PushID("choice-knob");
    const ImGuiID knob_id = ui.make_id(id);
    ImGui::PopID();
    const Response r = ui.interact({{c.x - 28.0f, c.y - 28.0f}, {c.x + 28.0f, c.y + 28.0f}}, knob_id, Sense::Click);
    if (r.clicked) {
        // Wraps after the last choice: with three, index 2 goes to 0.
        access.edit_widget(id, static_cast<float>((index + 1) % count), r, no_extra_menu());
        access.edit_done();
    }
}

Response choice_hotspot(Ui& ui, Rect rect, ParamAccess& access, std::string_view id, float value) {
    ImGui::PushID(id.data(), id.data() + id.size());
    // Hashing the bytes of the value gives each label around one knob its own id. Two areas with
    // equal id and value in the same scope would share one.
    const char* value_bytes = reinterpret_cast<const char*>(&value);
    const ImGuiID key = ImGui::GetID(value_bytes, value_bytes + sizeof value);
    ImGui::PopID();
    Response r = ui.interact(rect, key, Sense::Click);
    if (r.hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (r.clicked) {
        access.edit_widget(id, value, r, no_extra_menu());
        access.edit_done();
    }
    return r;
}

void paint_metal_disc(Painter& painter, Rgba color, float cx, float cy, float radius, float strength) {
    constexpr int steps = 97;
    auto shaded = [color](float f) {
        auto channel = [f](std::uint8_t v) {
            // Clamped before the cast, as a float above 255 does not fit the byte: 240 times 1.14
            // is 273.6 and becomes 255.
            return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * f, 0.0f, 255.0f));
        };
        return Rgba{channel(color.r), channel(color.g), channel(color.b), color.a};
    };
    Mesh mesh;
    mesh.vertices.reserve(2 * steps);
    mesh.indices.reserve(6 * (steps - 1));
    for (int j = 0; j < steps; ++j) {
        // Step 96 reaches the full turn and repeats the position of step 0, which closes the disc.
        const float a = static_cast<float>(j) / 96.0f * 2.0f * std::numbers::pi_v<float>;
        // Strength scales the distance from 1. At strength 1 the factor stays within 0.66 and
        // 1.14; at 0 it is 1 everywhere.
        const float f =
            1.0f + strength * (0.9f + 0.2f * std::cos(2.0f * a + 4.7f) + 0.04f * std::cos(6.0f * a + 1.0f) - 1.0f);
        // Each step adds a centre and a rim vertex. The centre is repeated because its shade,
        // slightly darker than the rim, changes with the angle.
        mesh.vertices.push_back({{cx, cy}, shaded(f * 0.96f)});
        mesh.vertices.push_back({{cx + radius * std::cos(a), cy + radius * std::sin(a)}, shaded(f)});
        if (j > 0) {
            const auto k = static_cast<std::uint32_t>(2 * j);
            // Joins this pair to the previous one: for j = 1, k is 2 and the first triangle is 0,
            // 1, 3.
            mesh.indices.insert(mesh.indices.end(), {k - 2, k - 1, k + 1, k - 2, k + 1, k});
        }
    }
    painter.mesh(mesh);
}

} // namespace orvella::editors
