/*
 * Draws an effect window's header and turns what the user does there into changes on the host and
 * in the effect's EffectFrameState. effect_top_panel opens a child window and calls effect_header,
 * which lays the buttons out from the right edge inward, sizes the title from what is left beside
 * the logo and hands the gap between them to preset_row. Clicks on bypass and on the plugin window
 * button only come back in EffectHeaderResult, while compare slots and presets go to the host at
 * once. The name and parameters of the last applied preset sit in the state, shared by the compare
 * slots, stepping and the preset browser. The preset list is read into the state's cache once and
 * has to be reset there when stored presets change.
 */
#include <orvella/editors/effect_frame/effect_header.hpp>

#include "effect_frame/header_parts.hpp"

#include <orvella/core/base64.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace orvella::editors {

using frame_detail::HeaderFrame;

namespace {

constexpr Rgba bypass_amber = Rgba::rgb(230, 170, 40);

// The arc of one corner, from `from` to `to` (radians, clockwise on screen).
void add_arc(std::vector<Vec2>& points, Vec2 centre, float radius, float from, float to) {
    // With no radius the arc's centre is the corner itself, so one point is enough and the outline
    // gets no pile of equal points.
    if (radius <= 0.0f) {
        points.push_back(centre);
        return;
    }
    constexpr int steps = 8;
    // Both ends are included, which gives 9 points, so the straight edges between two arcs start
    // exactly where the arcs end.
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / steps;
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
}

// Points of a closed outline, clockwise on screen from the top left corner, with a radius of its
// own per corner. Four arcs of 9 points make at most 36, within the 40 reserved.
std::vector<Vec2> rounded_outline(Rect r, CornerRadii radii) {
    // Radii become whole numbers from 0 to 255, then at most half the shorter side so that two
    // arcs cannot overlap. In a box of 34 by 30 a radius of 40 ends as 15.
    const auto limit = [&](float v) {
        const float whole = std::clamp(std::round(v), 0.0f, 255.0f);
        return std::min(whole, std::min(r.width(), r.height()) / 2.0f);
    };
    const float tl = limit(radii.top_left);
    const float tr = limit(radii.top_right);
    const float bl = limit(radii.bottom_left);
    const float br = limit(radii.bottom_right);
    constexpr float pi = std::numbers::pi_v<float>;
    std::vector<Vec2> points;
    points.reserve(40);
    add_arc(points, {r.min.x + tl, r.min.y + tl}, tl, pi, 1.5f * pi);
    add_arc(points, {r.max.x - tr, r.min.y + tr}, tr, 1.5f * pi, 2.0f * pi);
    add_arc(points, {r.max.x - br, r.max.y - br}, br, 0.0f, 0.5f * pi);
    add_arc(points, {r.min.x + bl, r.max.y - bl}, bl, 0.5f * pi, pi);
    return points;
}

// Places for one frame, worked out before anything is drawn. The copy and slot rectangles stay at
// their defaults when presets are not shown, so they may be used only under show_presets.
struct HeaderGeometry {
    Rect bypass;
    std::optional<Rect> interface;
    float x = 0.0f; // the right bound of what lies left of the buttons
    float separator = 0.0f;
    Rect copy;
    Rect slot_a;
    Rect slot_b;
};

// Works from the right edge inward, each place derived from the one before. With right = 800, a
// bypass button 60 wide and no plugin button, bypass spans 726 to 786, the separator is at 714,
// copy spans 677 to 707, slot B 639 to 673, slot A 605 to 639, and x ends at 593.
HeaderGeometry place_buttons(const FontTable& fonts, const EffectHeaderInfo& info, float right, float cy) {
    HeaderGeometry g;
    const float bypass_w = fonts.text_size(tr("Bypass"), semibold_font(12.0f)).x + 24.0f;
    g.bypass = {{right - 14.0f - bypass_w, cy - 15.0f}, {right - 14.0f, cy + 15.0f}};
    float leftmost = g.bypass.min.x;
    if (info.plugin_window != PluginWindowKind::NotPlugin) {
        const float w = fonts.text_size(tr("Interface"), semibold_font(12.0f)).x + 38.0f;
        const float r = g.bypass.min.x - 6.0f;
        g.interface = Rect{{r - w, cy - 14.0f}, {r, cy + 14.0f}};
        leftmost = g.interface->min.x;
    }
    g.x = leftmost - 6.0f;
    // Taken before x moves on past the compare controls, since the line stands between them and
    // the buttons on the right.
    g.separator = g.x - 6.0f;
    if (info.show_presets) {
        g.copy = {{g.x - 13.0f - 30.0f, cy - 15.0f}, {g.x - 13.0f, cy + 15.0f}};
        g.slot_b = {{g.copy.min.x - 4.0f - 34.0f, cy - 15.0f}, {g.copy.min.x - 4.0f, cy + 15.0f}};
        // Slot A ends exactly where slot B begins, so the two read as one switch with two halves.
        g.slot_a = {{g.slot_b.min.x - 34.0f, cy - 15.0f}, {g.slot_b.min.x, cy + 15.0f}};
        g.x = g.slot_a.min.x - 12.0f;
    }
    return g;
}

// A click only writes the wanted state into the result. The host is not touched here, so the
// button shows the old state until the caller has acted and the next frame reads is_bypassed
// again.
void bypass_button(HeaderFrame& f, Rect rect, bool bypassed, EffectHeaderResult& result) {
    Response r = f.ui.interact(rect, f.ui.make_id("bypass"), Sense::Click);
    paint_button_frame(f.ui, rect, r, bypassed ? ButtonLook::tinted(bypass_amber) : ButtonLook::plain(), f.radius);
    const Rgba ink = bypassed ? Rgba::rgb(17, 17, 17) : r.hovered ? f.palette.text : f.palette.text_weak;
    f.ui.painter().text(rect.center(), center_center, tr("Bypass"), semibold_font(12.0f), ink);
    attach_tooltip(r, bypassed ? tr("Bypassed: click to enable") : tr("Bypass the effect: hear the track without it"));
    if (r.clicked) {
        result.bypass = !bypassed;
    }
}

void interface_button(HeaderFrame& f, Rect rect, const EffectHeaderInfo& info, EffectHeaderResult& result) {
    const bool openable = info.plugin_window == PluginWindowKind::HasWindow;
    // Without a window to open, the button still senses hovering, because its tooltip is what
    // explains why it cannot be clicked.
    Response r = f.ui.interact(rect, f.ui.make_id("interface"), openable ? Sense::Click : Sense::Hover, openable);
    paint_button_frame(f.ui, rect, r, ButtonLook::plain(), f.radius);
    Painter painter = f.ui.painter();
    if (openable && info.plugin_window_open) {
        painter.rect_stroke(rect, button_corner_radius(f.radius), {1.0f, f.palette.accent});
    }
    if (!openable) {
        // Set after the frame is painted, so it fades the label and icon drawn through this
        // painter from here on.
        painter.multiply_opacity(0.45f);
    }
    const float cy = rect.center().y;
    painter.text({rect.min.x + 10.0f, cy}, {Align::Min, Align::Center}, tr("Interface"), semibold_font(12.0f),
                 f.palette.text);
    const float ix = rect.max.x - 16.0f;
    paint_icon(painter, {{ix - 6.0f, cy - 6.0f}, {ix + 6.0f, cy + 6.0f}}, IconKind::PopOut, f.palette.text);
    if (!openable) {
        attach_tooltip(r, tr("This plugin has no window Orvella can open yet"));
        return;
    }
    attach_tooltip(r, info.plugin_window_open ? tr("Close plugin window") : tr("Open plugin window"));
    if (r.clicked) {
        result.toggle_plugin_window = true;
    }
}

// The current slot's live settings are with the host, not in s.slots. A slot's stored copy is
// written when the user leaves it or copies over it, so s.slots[current_slot] may be empty or out
// of date while that slot is in use.
void compare_controls(HeaderFrame& f, const HeaderGeometry& g) {
    EffectFrameState& s = f.state;
    // Holds only while current_slot is 0 or 1; a larger value would wrap around and index outside
    // the slots.
    const std::size_t other = 1 - s.current_slot;
    Response copy = icon_button(f.ui, g.copy, f.ui.make_id("copy"), IconKind::Copy, std::nullopt, true);
    attach_tooltip(copy, s.current_slot == 0 ? tr("Copy A to B") : tr("Copy B to A"));
    if (copy.clicked) {
        // Fills the other slot without switching to it, so what plays does not change.
        s.slots[other] = CompareSlot{s.loaded_params, f.host.current_settings(), s.loaded_name};
    }
    const float r = f.radius;
    const std::array<Rect, 2> rects{g.slot_a, g.slot_b};
    const std::array<CornerRadii, 2> corners{CornerRadii{r, 0.0f, r, 0.0f}, CornerRadii{0.0f, r, 0.0f, r}};
    static constexpr std::array<std::string_view, 2> letters{"A", "B"};
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < 2; ++i) {
        const bool current = i == s.current_slot;
        Response slot = f.ui.interact(rects[i], f.ui.make_id(letters[i]), Sense::Click);
        paint_segment_frame(f.ui, rects[i], corners[i], slot,
                            current ? ButtonLook::tinted(f.palette.accent) : ButtonLook::plain());
        f.ui.painter().text(rects[i].center(), center_center, letters[i], semibold_font(12.0f),
                            current ? text_color_on(f.palette.accent) : f.palette.text);
        attach_tooltip(slot, tr("Compare two settings: each slot keeps its own"));
        // A click on the slot already in use does nothing. A switch waits until the loop is over,
        // so both halves are painted from the same current_slot.
        if (slot.clicked && !current) {
            clicked = i;
        }
    }
    if (!clicked) {
        return;
    }
    const std::size_t t = *clicked;
    const std::size_t c = s.current_slot;
    CompareSlot kept{s.loaded_params, f.host.current_settings(), s.loaded_name};
    // A slot never filled starts as a copy of the live settings. On the first click on B, slot A
    // receives the settings in use and B begins with the same ones, so the sound stays as it was
    // until the user changes something.
    CompareSlot target = s.slots[t] ? *s.slots[t] : kept;
    s.slots[c] = std::move(kept);
    // The label names this change for the host. Trials in the preset browser pass std::nullopt
    // instead, which leaves no undo step.
    f.host.apply_settings(target.settings, fill_placeholders(tr("Compare {slot}"), {{"slot", std::string(letters[t])}}));
    // The preset's name and parameters belong to the slot and travel with its settings; otherwise
    // the header would go on naming the other slot's preset.
    s.loaded_name = target.preset_name;
    s.loaded_params = target.preset_params;
    s.current_slot = t;
}

} // namespace

namespace frame_detail {

// Changes colours already in the draw list, for widgets that offer no opacity of their own.
// `start` must be a vertex count read earlier from the same list, and `k` must lie between 0 and
// 1, as the result has to fit the 8 alpha bits: 255 at 0.55 becomes 140.
void dim_vertices(ImDrawList* list, int start, float k) {
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        ImU32& col = list->VtxBuffer.Data[i].col;
        const auto alpha = static_cast<float>((col >> IM_COL32_A_SHIFT) & 0xFF);
        const auto dimmed = static_cast<ImU32>(std::lround(alpha * k));
        col = (col & ~IM_COL32_A_MASK) | (dimmed << IM_COL32_A_SHIFT);
    }
}

void cancel_preset_browser(EffectWindowHost& host, EffectFrameState& state) {
    if (!state.browser) {
        return;
    }
    // If no preset was tried, the host still has the settings from before and is left alone. The
    // restore has to come before the reset, which destroys `before`.
    if (state.browser->applied) {
        host.apply_settings(state.browser->before, std::nullopt);
    }
    state.browser.reset();
}

} // namespace frame_detail

// The pointer leads into states_, so it lasts no longer than that insert's entry. An unknown
// insert gives null and no entry is created.
const EffectFrameState* EffectFrameStates::find(std::uint64_t insert_id) const {
    const auto found = states_.find(insert_id);
    return found != states_.end() ? &found->second : nullptr;
}

// Two sizes with a jump between them rather than a smooth growth: 574 gives 190, 573 gives 120, 80
// gives 80, and a negative space gives 0.
float header_title_width(float free_space) {
    if (free_space >= 574.0f) {
        return 190.0f;
    }
    return std::clamp(free_space, 0.0f, 120.0f);
}

float header_title_width_beside_presets(float free_space) {
    // Besides the title the row takes the gap before it, its buttons and
    // the name box.
    const float row = 12.0f + 132.0f + k_readable_preset_name_width;
    // The title gives way before the name box does. With 50 more than `row` the title gets 50, and
    // with `row` or less it gets nothing.
    return std::min(header_title_width(free_space), std::max(free_space - row, 0.0f));
}

// The 132 is the part of the row that does not stretch. A space of 600 gives a name box of 300 and
// a row of 432, moved in by 84 to sit in the middle. A space of 150 gives the least box of 60 and
// a row of 192, which begins at `start` and runs 42 past `end`.
PresetRowPlace preset_row_place(float start, float end) {
    const float space = end - start;
    PresetRowPlace place;
    place.name_width = std::clamp(space - 132.0f, 60.0f, 300.0f);
    place.width = place.name_width + 132.0f;
    place.left = start + std::max((space - place.width) / 2.0f, 0.0f);
    return place;
}

void paint_segment_frame(Ui& ui, Rect rect, CornerRadii radii, const Response& response, ButtonLook look) {
    const Palette p = current_palette(ui);
    Painter painter = ui.painter();
    const Rgba state_fill = response.pressed ? p.widget_active_fill : response.hovered ? p.widget_hover_fill : p.widget_fill;
    // The toolkit rounds every chosen corner with one radius, so the outline
    // is built here with a radius of its own per corner.
    const std::vector<Vec2> outline = rounded_outline(rect.shrink(0.5f), radii);
    switch (look.kind) {
    case ButtonLook::Kind::Plain:
        painter.path(rounded_outline(rect, radii), true, state_fill, {});
        painter.path(outline, true, transparent, {1.0f, p.dark ? p.line : mix(p.line, white, 0.3f)});
        break;
    case ButtonLook::Kind::Frameless:
        if (response.pressed || response.hovered) {
            painter.path(rounded_outline(rect, radii), true, state_fill, {});
        }
        break;
    case ButtonLook::Kind::Tinted:
        painter.path(rounded_outline(rect, radii), true, response.hovered ? mix(look.tint, white, 0.1f) : look.tint, {});
        painter.path(outline, true, transparent, {1.0f, mix(look.tint, black, 0.25f)});
        break;
    }
}

EffectSettings preset_settings(const Preset& preset) {
    EffectSettings settings;
    settings.params = preset.params;
    // A preset without stored state leaves settings.state as EffectSettings creates it; only the
    // parameters are then set.
    if (preset.state) {
        settings.state = base64_decode(*preset.state);
    }
    return settings;
}

// Applies with a label and records the preset as the loaded one. The parameters are moved into the
// state last, since the host needs them in `settings` first.
void apply_preset(EffectWindowHost& host, EffectFrameState& state, const Preset& preset) {
    EffectSettings settings = preset_settings(preset);
    host.apply_settings(settings, fill_placeholders(tr("Preset {name}"), {{"name", preset.name}}));
    state.loaded_name = preset.name;
    state.loaded_params = std::move(settings.params);
}

// An empty list is cached too, because the test is for the pointer and not for its content. After
// storing or removing a preset, preset_cache must be reset or the old list stays.
std::shared_ptr<const std::vector<Preset>> cached_presets(EffectWindowHost& host, EffectFrameState& state) {
    if (!state.preset_cache) {
        state.preset_cache = std::make_shared<const std::vector<Preset>>(host.preset_list());
    }
    return state.preset_cache;
}

namespace {

// Turns a name into its place in the grouped order, which differs from its index in `presets`.
// With two presets of one name the first counts. No name, or one that is no longer listed, gives
// nothing.
std::optional<std::size_t> step_position(const std::vector<Preset>& presets, const std::vector<std::size_t>& order,
                                         const std::optional<std::string>& current) {
    if (!current) {
        return std::nullopt;
    }
    const auto named = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == *current; });
    if (named == presets.end()) {
        return std::nullopt;
    }
    const auto pos = std::find(order.begin(), order.end(), static_cast<std::size_t>(named - presets.begin()));
    if (pos == order.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(pos - order.begin());
}

} // namespace

std::optional<std::size_t> preset_step_target(const std::vector<Preset>& presets,
                                              const std::optional<std::string>& current, bool next) {
    const std::vector<std::size_t> order = group_presets(presets);
    const std::size_t n = order.size();
    if (n == 0) {
        return std::nullopt;
    }
    const std::optional<std::size_t> at = step_position(presets, order, current);
    // Wraps at both ends: of 5 presets, next from 4 gives 0 and previous from 0 gives (0 + 5 - 1)
    // % 5 = 4. Adding n before subtracting keeps the unsigned value from going below zero. With no
    // known place, next starts at the first and previous at the last.
    const std::size_t chosen = next ? (at ? (*at + 1) % n : 0) : (at ? (*at + n - 1) % n : n - 1);
    return order[chosen];
}

std::optional<std::string> step_preset(EffectWindowHost& host, EffectFrameState& state, StepDirection direction) {
    // This share keeps the list, and the reference to the chosen preset, alive even if the cache
    // is reset while the preset is being applied.
    const std::shared_ptr<const std::vector<Preset>> presets = cached_presets(host, state);
    std::optional<std::size_t> index;
    if (const auto* pick = std::get_if<StepPick>(&direction)) {
        const std::vector<std::size_t> order = group_presets(*presets);
        // A pick counts in the grouped order. One past the end applies nothing and returns no
        // name.
        if (pick->index < order.size()) {
            index = order[pick->index];
        }
    } else {
        index = preset_step_target(*presets, state.loaded_name, std::holds_alternative<StepNext>(direction));
    }
    if (!index) {
        return std::nullopt;
    }
    const Preset& preset = (*presets)[*index];
    apply_preset(host, state, preset);
    return preset.name;
}

EffectHeaderResult effect_top_panel(Ui& ui, std::span<const Key> keys, EffectWindowHost& host,
                                    EffectFrameState& state, const EffectHeaderInfo& info) {
    // The insert's id is part of the name, so headers of different effects do not share one child
    // window.
    const std::string panel_id = "effect-top" + std::to_string(host.insert_id());
    const ImVec2 room = ImGui::GetContentRegionAvail();
    // The header works with absolute positions and fills the whole child, so padding or spacing
    // would push it out of place.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    EffectHeaderResult result;
    if (ImGui::BeginChild(panel_id.c_str(), ImVec2(room.x, std::min(effect_header_height, room.y)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        result = effect_header(ui, keys, host, state, info);
    }
    // ImGui wants EndChild even when BeginChild returned false. In that case the header did not
    // run and the result keeps its defaults.
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    return result;
}

EffectHeaderResult effect_header(Ui& ui, std::span<const Key> keys, EffectWindowHost& host, EffectFrameState& state,
                                 const EffectHeaderInfo& info) {
    EffectHeaderResult result;
    const Palette palette = current_palette(ui);
    // Holds references to the local palette and to the arguments, so it must not outlive this
    // call. The id is taken before PushID, and `presets` stays null until it is filled below.
    HeaderFrame f{ui, keys, host, state, palette, static_cast<float>(palette.corner_radius) + 2.0f,
                  ImGui::GetID("effect-header"), nullptr};
    // Matched by the PopID at the end; a return in between would leave ImGui's id stack
    // unbalanced.
    ImGui::PushID("effect-header");

    // Read once, so the whole header is drawn for one state even in the frame where bypass is
    // clicked.
    const bool bypassed = host.is_bypassed();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    Rect band{{origin.x, origin.y}, {origin.x + room.x, origin.y + room.y}};
    // Claims the band in the layout. What follows is placed by coordinates and does not depend on
    // the cursor.
    ImGui::Dummy(room);
    {
        Painter painter = ui.painter();
        const Rgba strip = bypassed ? mix(palette.text_weak, palette.surface, 0.55f) : info.color;
        paint_header_band(painter, palette, band, strip);
    }
    const float l0 = band.min.x;
    const float cy = band.center().y;
    const HeaderGeometry g = place_buttons(ui.fonts(), info, band.max.x, cy);
    bypass_button(f, g.bypass, bypassed, result);
    if (g.interface) {
        interface_button(f, *g.interface, info, result);
    }

    if (info.show_presets) {
        // Holding a share for the frame keeps the list valid while a rename or deletion in the
        // browser resets the cache.
        f.presets = cached_presets(host, state);
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (info.show_presets) {
        ui.painter().line_segment({g.separator + 0.5f, cy - 10.0f}, {g.separator + 0.5f, cy + 10.0f},
                                  {1.0f, palette.dark ? palette.widget_fill : mix(palette.line, white, 0.5f)});
        // Marks where the compare controls begin, so dimming reaches them but not the separator
        // and buttons drawn before.
        const int start = list->VtxBuffer.Size;
        // Runs before the preset row, so after a switch of slots the row already finds the new
        // loaded_name in this frame.
        compare_controls(f, g);
        if (bypassed) {
            frame_detail::dim_vertices(list, start, 0.55f);
        }
    }

    const float free_space = g.x - (l0 + 56.0f);
    const float title_width = info.show_presets ? header_title_width_beside_presets(free_space)
                                                : header_title_width(free_space);
    {
        const Rgba weak = palette.text_weak;
        Painter painter = ui.painter();
        // Texts too long for the title's room end in "…" rather than
        // being cut through a letter.
        const auto fitted = [&](std::string_view text, float room, FontId font) {
            return fit_text(ui.fonts(), text, std::max(room, 0.0f), font);
        };
        title_row(
            painter, palette, band, fitted(info.title, title_width, semibold_font(16.0f)),
            title_width,
            [&](Painter& p, Vec2 at) {
                // While bypassed, the notice takes the subtitle's place and the dot is left out.
                if (bypassed) {
                    const FontId notice = semibold_font(10.5f);
                    p.text(at, left_top,
                           fitted(tr("Bypassed: the effect does not play"), title_width, notice),
                           notice, bypass_amber);
                    return;
                }
                Vec2 pos = at;
                if (info.show_dot) {
                    p.circle_filled({ pos.x + 3.5f, pos.y + 6.5f }, 3.5f, info.color);
                    // The subtitle gives up the same 12 that the dot takes, so a title width of
                    // 120 leaves it 108.
                    pos.x += 12.0f;
                }
                const FontId subtitle{ proportional_family, 10.5f };
                p.text(pos, left_top, fitted(info.subtitle, title_width - (pos.x - at.x), subtitle),
                       subtitle, weak);
            },
            bypassed);
    }
    if (host.has_logo_action()) {
        // A square of 36 around a point 29 from the left edge, spanning 11 to 47, which ends short
        // of the title's start at 56.
        const Rect zone{{l0 + 29.0f - 18.0f, cy - 18.0f}, {l0 + 29.0f + 18.0f, cy + 18.0f}};
        const Response logo = ui.interact(zone, ui.make_id("logo"), Sense::Click);
        if (logo.hovered) {
            ui.set_cursor(CursorIcon::PointingHand);
        }
        host.logo_action(logo);
    }

    if (info.show_presets) {
        // Needs the final title width. With l0 = 0, a title of 120 and g.x = 593, the row starts
        // at 188 and has 405, which gives a name box of 273.
        const PresetRowPlace place = preset_row_place(l0 + 56.0f + title_width + 12.0f, g.x);
        frame_detail::preset_row(f, place.left, place.name_width, cy, bypassed ? 0.55f : 1.0f);
    }
    ImGui::PopID();
    return result;
}

} // namespace orvella::editors
