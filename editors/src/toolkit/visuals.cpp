/*
 * Builds the dark and light looks as Visuals values and translates a ToolkitStyle into Dear
 * ImGui's own style struct. Data runs one way: default_style picks a preset and adds the font
 * table, then apply_to_imgui copies sizes and colours across. Nothing is remembered between calls,
 * so an edited ToolkitStyle reaches ImGui once apply_to_imgui is run on it again. Fonts go another
 * way: apply_to_imgui does not read the text styles, and ToolkitStyle::font looks them up.
 */
#include <orvella/editors/toolkit/visuals.hpp>

#include <imgui.h>

namespace orvella::editors {
namespace {

// ImGui's colour table holds floats from 0 to 1, so the packed 8-bit channels are divided by 255:
// a packed 36 becomes about 0.141.
ImVec4 to_vec4(Rgba c) { return ImGui::ColorConvertU32ToFloat4(premultiplied_to_toolkit(c)); }

WidgetVisuals widget(Rgba fill, Stroke outline, Rgba text, float rounding, float expansion) {
    // One fill serves as both bg_fill and weak_bg_fill, so scrollbar grabs (which read the first)
    // and buttons (which read the second) match in both presets. The braces are positional: keep
    // this order in step with WidgetVisuals.
    return {fill, fill, outline, {1.0f, text}, rounding, expansion};
}

} // namespace

// Fields not assigned here keep what Visuals itself gives them, among them text_edit_bg and
// disabled_alpha, which apply_to_imgui reads.
Visuals default_dark_visuals() {
    Visuals v;
    v.dark_mode = true;
    const Rgba text = Rgba::rgb(220, 220, 220);
    v.noninteractive = widget(Rgba::rgb(36, 36, 38), {1, Rgba::rgb(60, 60, 64)}, Rgba::rgb(170, 170, 170), 2, 0);
    // This state counts beyond idle widgets: apply_to_imgui takes the text colour, the frame
    // rounding and the frame border width from it for all states.
    v.inactive = widget(Rgba::rgb(60, 60, 64), {}, text, 2, 0);
    v.hovered = widget(Rgba::rgb(72, 72, 78), {1, Rgba::rgb(140, 140, 150)}, Rgba::rgb(240, 240, 240), 3, 1);
    // Pressing darkens the fill below idle (56 against 60) after hovering has raised it to 72.
    v.active = widget(Rgba::rgb(56, 56, 60), {1, white}, white, 2, 1);
    v.open = widget(Rgba::rgb(45, 45, 48), {1, Rgba::rgb(60, 60, 64)}, text, 2, 0);
    // Panel, window and noninteractive fills are equal, so title and menu bars blend into the
    // window body.
    v.panel_fill = Rgba::rgb(36, 36, 38);
    v.window_fill = Rgba::rgb(36, 36, 38);
    v.extreme_bg = Rgba::rgb(12, 12, 14);
    v.faint_bg = Rgba::rgb(40, 40, 42);
    v.code_bg = Rgba::rgb(64, 64, 64);
    v.window_stroke = {1, Rgba::rgb(60, 60, 64)};
    v.window_rounding = 6;
    v.menu_rounding = 6;
    v.weak_text = Rgba::rgb(140, 140, 140);
    v.hyperlink = Rgba::rgb(90, 170, 255);
    v.selection_fill = Rgba::rgb(0, 92, 128);
    v.selection_stroke = {1, Rgba::rgb(192, 222, 255)};
    v.warn = Rgba::rgb(255, 143, 0);
    v.error = Rgba::rgb(255, 0, 0);
    v.window_shadow = {{10, 20}, 15, 0, Rgba::black_alpha(96)};
    v.popup_shadow = {{6, 10}, 8, 0, Rgba::black_alpha(96)};
    return v;
}

// Sets the same fields as the dark preset, with equal roundings, expansions and stroke widths, so
// switching themes changes colours and not layout. A field added to one preset belongs in the
// other too.
Visuals default_light_visuals() {
    Visuals v;
    v.dark_mode = false;
    const Rgba text = Rgba::rgb(60, 60, 60);
    v.noninteractive = widget(Rgba::rgb(248, 248, 248), {1, Rgba::rgb(190, 190, 190)}, Rgba::rgb(80, 80, 80), 2, 0);
    v.inactive = widget(Rgba::rgb(230, 230, 230), {}, text, 2, 0);
    v.hovered = widget(Rgba::rgb(220, 220, 220), {1, Rgba::rgb(105, 105, 105)}, black, 3, 1);
    v.active = widget(Rgba::rgb(165, 165, 165), {1, black}, black, 2, 1);
    v.open = widget(Rgba::rgb(220, 220, 220), {1, Rgba::rgb(160, 160, 160)}, black, 2, 0);
    v.panel_fill = Rgba::rgb(248, 248, 248);
    v.window_fill = Rgba::rgb(248, 248, 248);
    v.extreme_bg = white;
    v.faint_bg = Rgba::rgb(242, 242, 242);
    v.code_bg = Rgba::rgb(230, 230, 230);
    v.window_stroke = {1, Rgba::rgb(190, 190, 190)};
    v.window_rounding = 6;
    v.menu_rounding = 6;
    v.weak_text = Rgba::rgb(120, 120, 120);
    v.hyperlink = Rgba::rgb(0, 85, 200);
    v.selection_fill = Rgba::rgb(144, 209, 255);
    v.selection_stroke = {1, Rgba::rgb(0, 83, 125)};
    v.warn = Rgba::rgb(255, 100, 0);
    v.error = Rgba::rgb(255, 0, 0);
    v.window_shadow = {{10, 20}, 15, 0, Rgba::black_alpha(25)};
    v.popup_shadow = {{6, 10}, 8, 0, Rgba::black_alpha(25)};
    return v;
}

// A linear search in which the first entry for a style wins; a style without an entry gets the
// Body font.
FontId ToolkitStyle::font(TextStyle style) const noexcept {
    for (const auto& [name, id] : text_styles) {
        if (name == style) {
            return id;
        }
    }
    for (const auto& [name, id] : text_styles) {
        if (name == TextStyle::Body) {
            return id;
        }
    }
    // Reached only when the table has no Body entry either, as when it is empty.
    return {};
}

// Spacing is left as ToolkitStyle constructs it; only fonts and visuals are chosen here.
ToolkitStyle default_style(bool dark) {
    ToolkitStyle s;
    s.text_styles = {
        {TextStyle::Small, {proportional_family, 9.0f}},
        {TextStyle::Body, {proportional_family, 12.5f}},
        {TextStyle::Button, {proportional_family, 12.5f}},
        {TextStyle::Heading, {proportional_family, 18.0f}},
        {TextStyle::Monospace, {monospace_family, 12.0f}},
    };
    s.visuals = dark ? default_dark_visuals() : default_light_visuals();
    return s;
}

// Overwrites just the fields listed and leaves the rest of `out` as it was, so `out` must already
// hold a usable style. Sizes are written unscaled: ScaleAllSizes has to come after this call, or
// its effect on them is lost.
void apply_to_imgui(const ToolkitStyle& style, ImGuiStyle& out) {
    const Visuals& v = style.visuals;
    const Spacing& sp = style.spacing;
    out.WindowPadding = {sp.window_margin, sp.window_margin};
    out.ItemSpacing = sp.item_spacing;
    out.FramePadding = sp.button_padding;
    out.WindowRounding = v.window_rounding;
    out.PopupRounding = v.menu_rounding;
    out.ChildRounding = v.noninteractive.rounding;
    // ImGui keeps one rounding per kind of item, not one per state, so the idle value stands for
    // all: frames stay at 2 in the presets though hovered asks for 3.
    out.FrameRounding = v.inactive.rounding;
    out.GrabRounding = v.inactive.rounding;
    out.TabRounding = v.inactive.rounding;
    out.ScrollbarRounding = v.inactive.rounding;
    out.WindowBorderSize = v.window_stroke.width;
    out.PopupBorderSize = v.window_stroke.width;
    out.FrameBorderSize = v.inactive.bg_stroke.width;
    out.DisabledAlpha = v.disabled_alpha;

    // Points into `out` itself. Entries not assigned below, such as ImGuiCol_ModalWindowDimBg,
    // keep their earlier colour, even across a theme switch.
    ImVec4* c = out.Colors;
    c[ImGuiCol_Text] = to_vec4(v.inactive.fg_stroke.color);
    c[ImGuiCol_TextDisabled] = to_vec4(v.weak_text);
    c[ImGuiCol_WindowBg] = to_vec4(v.window_fill);
    // Lets the parent window's background show through child regions.
    c[ImGuiCol_ChildBg] = to_vec4(transparent);
    c[ImGuiCol_PopupBg] = to_vec4(v.window_fill);
    c[ImGuiCol_Border] = to_vec4(v.window_stroke.color);
    c[ImGuiCol_BorderShadow] = to_vec4(transparent);
    // A style may give text boxes their own background; without one they share extreme_bg with the
    // scrollbar track.
    c[ImGuiCol_FrameBg] = to_vec4(v.text_edit_bg.value_or(v.extreme_bg));
    c[ImGuiCol_FrameBgHovered] = to_vec4(v.hovered.weak_bg_fill);
    c[ImGuiCol_FrameBgActive] = to_vec4(v.active.weak_bg_fill);
    c[ImGuiCol_TitleBg] = to_vec4(v.panel_fill);
    c[ImGuiCol_TitleBgActive] = to_vec4(v.panel_fill);
    c[ImGuiCol_TitleBgCollapsed] = to_vec4(v.panel_fill);
    c[ImGuiCol_MenuBarBg] = to_vec4(v.panel_fill);
    c[ImGuiCol_ScrollbarBg] = to_vec4(v.extreme_bg);
    c[ImGuiCol_ScrollbarGrab] = to_vec4(v.inactive.bg_fill);
    c[ImGuiCol_ScrollbarGrabHovered] = to_vec4(v.hovered.bg_fill);
    c[ImGuiCol_ScrollbarGrabActive] = to_vec4(v.active.bg_fill);
    c[ImGuiCol_CheckMark] = to_vec4(v.hyperlink);
    // A slider's track takes a box's fills, idle, hovered and pressed; a
    // handle in one of the widget fills vanished into it (on hover, and in
    // light mode where the idle track is white too). The accent stands out
    // from all three.
    c[ImGuiCol_SliderGrab] = to_vec4(v.hyperlink);
    c[ImGuiCol_SliderGrabActive] = to_vec4(v.hyperlink);
    c[ImGuiCol_Button] = to_vec4(v.inactive.weak_bg_fill);
    c[ImGuiCol_ButtonHovered] = to_vec4(v.hovered.weak_bg_fill);
    c[ImGuiCol_ButtonActive] = to_vec4(v.active.weak_bg_fill);
    // ImGui uses the header colours for selected rows and menu items as well as collapsing
    // headers, hence the open state's fill at rest.
    c[ImGuiCol_Header] = to_vec4(v.open.weak_bg_fill);
    c[ImGuiCol_HeaderHovered] = to_vec4(v.hovered.weak_bg_fill);
    c[ImGuiCol_HeaderActive] = to_vec4(v.active.weak_bg_fill);
    c[ImGuiCol_Separator] = to_vec4(v.noninteractive.bg_stroke.color);
    c[ImGuiCol_SeparatorHovered] = to_vec4(v.hovered.bg_stroke.color);
    c[ImGuiCol_SeparatorActive] = to_vec4(v.active.bg_stroke.color);
    c[ImGuiCol_ResizeGrip] = to_vec4(v.inactive.weak_bg_fill);
    c[ImGuiCol_ResizeGripHovered] = to_vec4(v.hovered.weak_bg_fill);
    c[ImGuiCol_ResizeGripActive] = to_vec4(v.active.weak_bg_fill);
    c[ImGuiCol_Tab] = to_vec4(v.inactive.weak_bg_fill);
    c[ImGuiCol_TabHovered] = to_vec4(v.hovered.weak_bg_fill);
    // The selected tab wears the pressed fill; in an unfocused window it falls back to the open
    // fill, which lies nearer the panel (dark: 45 against 56, panel 36).
    c[ImGuiCol_TabActive] = to_vec4(v.active.weak_bg_fill);
    c[ImGuiCol_TabUnfocused] = to_vec4(v.inactive.weak_bg_fill);
    c[ImGuiCol_TabUnfocusedActive] = to_vec4(v.open.weak_bg_fill);
    c[ImGuiCol_TableHeaderBg] = to_vec4(v.panel_fill);
    c[ImGuiCol_TableBorderStrong] = to_vec4(v.window_stroke.color);
    c[ImGuiCol_TableBorderLight] = to_vec4(v.noninteractive.bg_stroke.color);
    c[ImGuiCol_TableRowBg] = to_vec4(transparent);
    // Every other row is tinted only slightly, 40 against the window's 36 in the dark preset,
    // while the rows between show the window itself.
    c[ImGuiCol_TableRowBgAlt] = to_vec4(v.faint_bg);
    c[ImGuiCol_TextSelectedBg] = to_vec4(v.selection_fill);
    c[ImGuiCol_NavHighlight] = to_vec4(v.selection_stroke.color);
    c[ImGuiCol_PlotLines] = to_vec4(v.hyperlink);
    c[ImGuiCol_PlotHistogram] = to_vec4(v.hyperlink);
}

} // namespace orvella::editors
