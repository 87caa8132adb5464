#pragma once
// The toolkit's style records: visual settings (colours, strokes, corner radii
// and shadows of panels, windows and widget states), text styles and spacing.
// The toolkit context keeps a dark and a light style; the one in effect is
// mapped onto Dear ImGui's own style at the start of each frame.  [ui]

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <optional>
#include <utility>
#include <vector>

struct ImGuiStyle;

namespace orvella::editors {

struct Shadow {
    Vec2 offset;
    float blur = 0.0f;
    float spread = 0.0f;
    Rgba color = transparent;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

/** The look of a widget in one state. */
struct WidgetVisuals {
    Rgba bg_fill = transparent;
    Rgba weak_bg_fill = transparent;
    Stroke bg_stroke;   // outline
    Stroke fg_stroke;   // text and icons
    float rounding = 0.0f;
    float expansion = 0.0f;
    friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct Visuals {
    bool dark_mode = true;
    WidgetVisuals noninteractive;
    WidgetVisuals inactive;
    WidgetVisuals hovered;
    WidgetVisuals active;
    WidgetVisuals open;
    Rgba panel_fill;
    Rgba window_fill;
    std::optional<Rgba> text_edit_bg;
    Rgba extreme_bg;
    Rgba faint_bg;
    Rgba code_bg;
    Stroke window_stroke;
    float window_rounding = 6.0f;
    float menu_rounding = 6.0f;
    Rgba weak_text;
    Rgba hyperlink;
    Rgba selection_fill;
    Stroke selection_stroke;
    Rgba warn;
    Rgba error;
    Shadow window_shadow;
    Shadow popup_shadow;
    /** The opacity a disabled widget is drawn at, its label included. */
    float disabled_alpha = 0.6f;
    friend bool operator==(const Visuals&, const Visuals&) = default;
};

/** The toolkit's own defaults for each mode. */
Visuals default_dark_visuals();
Visuals default_light_visuals();

enum class TextStyle { Small, Body, Button, Heading, Monospace };

struct Spacing {
    Vec2 item_spacing{8, 3};
    Vec2 button_padding{4, 3};
    Vec2 interact_size{40, 18};
    float window_margin = 6;
    float menu_margin = 6;
    float tooltip_width = 600;
    float menu_width = 400;
    friend bool operator==(const Spacing&, const Spacing&) = default;
};

struct ToolkitStyle {
    std::vector<std::pair<TextStyle, FontId>> text_styles;
    Spacing spacing;
    Visuals visuals;

    /** The font of a text style; body text when the style is not in the
        table. */
    FontId font(TextStyle style) const noexcept;
    friend bool operator==(const ToolkitStyle&, const ToolkitStyle&) = default;
};

/** The toolkit's default style of a mode. */
ToolkitStyle default_style(bool dark);

/** Maps a style onto Dear ImGui's style record (colours in straight alpha,
    spacing, rounding and border widths).  [ui] */
void apply_to_imgui(const ToolkitStyle& style, ImGuiStyle& out);

} // namespace orvella::editors
