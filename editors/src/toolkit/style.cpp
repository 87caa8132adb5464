/*
 * Supplies the interface's look in separate pieces: the fonts and their fallback order, text sizes
 * and spacing, and the colours derived from a Palette. Only install_fonts touches a Ui;
 * text_styles edits the style it is given and apply_visuals returns a new value, so the caller
 * must put both to use.
 */
#include <orvella/editors/toolkit/style.hpp>

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <algorithm>

#include "embedded.hpp"
#include "toolkit/packaged_fonts.hpp"

namespace orvella::editors {

FontDefinitions interface_font_definitions() {
    FontDefinitions d = default_font_definitions();
    d.fonts.push_back({"inter", inter_regular_data()});
    d.fonts.push_back({"inter-semibold", inter_semibold_data()});
    d.fonts.push_back({"track-icons", track_icons_data(), true});
    // The symbols the program's fonts lack come from the system's packages;
    // one that is not installed is left out and its symbols draw as "?".
    for (const auto& [name, file] : packaged_fallback_fonts()) {
        const auto data = packaged_font(file);
        if (!data.empty()) {
            d.fonts.push_back({std::string(name), data});
        }
    }
    // Copied before set_family replaces the proportional family, since both it and the semibold
    // family are built from these defaults.
    std::vector<std::string> rest;
    if (const auto* defaults = d.family(proportional_family)) {
        rest = *defaults;
    }
    // Puts the program's own font first, then the toolkit's defaults, then the fallbacks. The
    // fallback names are added without checking that their fonts were found above, so a family may
    // name a font that d.fonts lacks.
    const auto with_fallbacks = [&](std::string first, std::string_view packaged) {
        std::vector<std::string> list{std::move(first)};
        list.insert(list.end(), rest.begin(), rest.end());
        list.emplace_back(packaged);
        list.emplace_back("symbola");
        list.emplace_back("track-icons");
        return list;
    };
    std::vector<std::string> monospace;
    if (const auto* defaults = d.family(monospace_family)) {
        monospace = *defaults;
    }
    // Unlike the other two families, monospace keeps its default font in front and only gains
    // fallbacks.
    monospace.emplace_back("dejavu-sans-mono");
    monospace.emplace_back("symbola");
    monospace.emplace_back("track-icons");
    d.set_family(proportional_family, with_fallbacks("inter", "dejavu-sans"));
    d.set_family(semibold_family, with_fallbacks("inter-semibold", "dejavu-sans-bold"));
    d.set_family(monospace_family, std::move(monospace));
    return d;
}

// Ui::set_fonts only stores the definitions. The next begin_frame compares them with those in use
// and bakes the atlas again if they differ.
void install_fonts(Ui& ui) { ui.set_fonts(interface_font_definitions()); }

namespace {

// Shared by the Button text style and the disabled-text check, so that the check judges the size
// really drawn.
constexpr float k_button_text_px = 13.0f;

// A disabled text is still read: the least fade, from the toolkit's own,
// at which a button's label and frame, faded together over the surface,
// show a label the one rule keeps. Studio gray's read 4.0:1 at 0.6.
float readable_disabled_alpha(const Palette& p, float toolkit_alpha) {
    // Tries 0.6, 0.65, 0.7 and so on from a start of 0.6. The cap at 1 guarantees an end, even for
    // a palette whose label never passes.
    for (int step = 0;; ++step) {
        const float alpha = std::min(toolkit_alpha + 0.05f * static_cast<float>(step), 1.0f);
        const Rgba frame = mix(p.surface, p.widget_fill, alpha);
        // Mixed over the already faded frame, not the surface, because the label is drawn on top
        // of it.
        const Rgba label = mix(frame, p.text, alpha);
        // A label that comes back unchanged counts as readable.
        if (alpha >= 1.0f || readable_text_on(label, frame, k_button_text_px) == label)
            return alpha;
    }
}

} // namespace

void text_styles(ToolkitStyle& style) {
    style.text_styles = {
        {TextStyle::Small, {proportional_family, 10.5f}},
        {TextStyle::Body, {proportional_family, 13.0f}},
        {TextStyle::Button, {proportional_family, k_button_text_px}},
        {TextStyle::Heading, {semibold_family, 16.0f}},
        {TextStyle::Monospace, {monospace_family, 12.5f}},
    };
    // Only the fields named here change; the rest of the spacing keeps what the caller's style
    // held.
    Spacing& s = style.spacing;
    s.item_spacing = {6, 5};
    s.button_padding = {8, 3};
    s.interact_size = {24, 22};
    s.window_margin = 12;
    s.menu_margin = 6;
    s.tooltip_width = 320;
    s.menu_width = 240;
}

// Starts from the toolkit's dark or light defaults, so a field not set below keeps its default.
Visuals apply_visuals(const Palette& p) {
    Visuals v = p.dark ? default_dark_visuals() : default_light_visuals();
    const float r = p.corner_radius;
    const bool dark = p.dark;
    v.panel_fill = p.surface;
    v.window_fill = dark ? p.surface : white;
    v.text_edit_bg = dark ? std::nullopt : std::optional<Rgba>(white);
    v.extreme_bg = p.well;
    v.faint_bg = move_toward(p.well, p.surface, 0.4);
    v.code_bg = p.widget_fill;
    v.window_stroke = {1.0f, p.line};
    // Windows and menus are rounded 2 more than the widgets, up to 255: a radius of 4 gives 6, and
    // 254 gives 255.
    const float outer = p.corner_radius + 2 > 255 ? 255.0f : static_cast<float>(p.corner_radius + 2);
    v.window_rounding = outer;
    v.menu_rounding = outer;
    v.weak_text = p.text_weak;
    v.hyperlink = p.accent;
    v.selection_fill = scale_opacity(p.accent, 0.85f);
    v.selection_stroke = {1.0f, white};
    v.warn = Rgba::rgb(240, 180, 60);
    v.error = Rgba::rgb(240, 90, 80);
    const Rgba shadow = Rgba::black_alpha(dark ? 120 : 45);
    v.window_shadow = {{0, 10}, 28, 0, shadow};
    v.popup_shadow = {{0, 6}, 16, 0, shadow};

    const Stroke text{1.0f, p.text};
    v.noninteractive.bg_fill = p.surface;
    v.noninteractive.weak_bg_fill = p.surface;
    v.noninteractive.bg_stroke = {1.0f, p.line};
    v.noninteractive.fg_stroke = text;
    v.noninteractive.rounding = r;

    // At rest, only the light theme outlines its widgets; in the dark one the outline first
    // appears on hover.
    v.inactive = {p.widget_fill, p.widget_fill, dark ? Stroke{} : Stroke{1.0f, p.line}, text, r, 0};
    const Stroke hover_outline = dark ? Stroke{1.0f, scale_opacity(p.accent, 0.35f)}
                                      : Stroke{1.0f, move_toward(p.line, p.accent, 0.6)};
    v.hovered = {p.widget_hover_fill, p.widget_hover_fill, hover_outline, text, r, 0};
    v.active = {p.widget_active_fill, p.widget_active_fill, Stroke{}, text, r, 0};
    // Same look as active, so a widget stays pressed in appearance while it is open.
    v.open = {p.widget_active_fill, p.widget_active_fill, Stroke{}, text, r, 0};
    // Reads the default set at the top as its starting point, so the result is never fainter than
    // the toolkit's own.
    v.disabled_alpha = readable_disabled_alpha(p, v.disabled_alpha);
    return v;
}

} // namespace orvella::editors
