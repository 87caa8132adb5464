#pragma once
// Room paint/: painting without input: the shared primitives, graph
// painters, hardware pictures and their coverings, kept meshes and the
// layout thumbnails. Controls that answer the pointer are controls/.
//
// Painting primitives shared by every window: gradient and glow meshes, the
// themed button background, panels with header and footer bands, category
// colours, the icon set with its square icon button, list captions, the width
// of a chip row, and the logo mark with the title row that shows it. None
// keeps state between frames.  [ui]

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** The palette painters use when given none: the stored palette when it
    matches the toolkit's dark-mode flag, else the built-in one. */
inline Palette current_palette(const Ui& ui) { return ui_palette(ui); }

/** Four vertices, top pair in `top`, bottom pair in `bottom`; the caller adds
    the mesh to a painter. */
Mesh paint_gradient_rect(Rect rect, Rgba top, Rgba bottom);

/** A quad fading from `color` on the left to 6 % of it on the right. */
void paint_fade_right(Painter& painter, Rect rect, Rgba color);

/** A disc of 40 triangles from `inner` at the centre to `outer` on the rim. */
void paint_radial_glow(Painter& painter, Rgba inner, Rgba outer, float cx, float cy, float radius);

struct ButtonLook {
    enum class Kind { Plain, Frameless, Tinted };
    Kind kind = Kind::Plain;
    Rgba tint;  // Tinted only
    static constexpr ButtonLook plain() noexcept { return {Kind::Plain, {}}; }
    static constexpr ButtonLook frameless() noexcept { return {Kind::Frameless, {}}; }
    static constexpr ButtonLook tinted(Rgba c) noexcept { return {Kind::Tinted, c}; }
};

/** Corner radius of the button frame: rounded half away from zero, 0..255. */
float button_corner_radius(float radius) noexcept;

/** Paints a button's background for its response, in the current palette. */
void paint_button_frame(Ui& ui, Rect rect, const Response& response, ButtonLook look, float corner_radius);

/** The accent-tinted panel colour of a palette. */
Rgba panel_fill_color(const Palette& palette) noexcept;

/** Panel fill with a line along its top edge. */
void paint_panel(Painter& painter, const Palette& palette, Rect rect);

/** A 2-point fading strip on top, the panel fill and a bottom line. Shrinks
    `rect` in place to the content area and returns it. */
Rect paint_header_band(Painter& painter, const Palette& palette, Rect& rect, Rgba strip);

/** The panel fill with a 2-point fading strip at the bottom. Returns the
    content area; `rect` is left as it was. */
Rect paint_footer_band(Painter& painter, const Palette& palette, Rect rect, Rgba strip);

/** A 22-point row over the available width with the text in upper case. */
void caption(Ui& ui, std::string_view text);

struct ChipGroup {
    std::string title;
    std::vector<std::string> chips;
};

/** Width in points of a text laid out on one line in a font. */
using TextMeasure = std::function<float(std::string_view, FontId)>;

/** Width in points of a row of chip groups: each chip max(text + 10, 22) + 4
    (semibold 10.5), each title (11.5) + 18, less the last gap of 16. */
float chip_row_width(const TextMeasure& measure, const std::vector<ChipGroup>& groups);
float chip_row_width(const FontTable& fonts, const std::vector<ChipGroup>& groups);

/** Colour of an effect category on browser chips and strip tags. */
Rgba category_color(std::string_view category) noexcept;

enum class IconKind { ChevronLeft, ChevronRight, ChevronDown, Star, Save, Copy, PopOut, Key, Search, Close, Ear };

struct Icon {
    IconKind kind = IconKind::Close;
    bool filled = false;  // Star only
    constexpr Icon(IconKind k, bool f = false) noexcept : kind(k), filled(f) {}  // NOLINT: implicit by design
};

/** Paints an icon drawn on a 24 × 24 grid fitted into `rect`. */
void paint_icon(Painter& painter, Rect rect, Icon icon, Rgba color);

/** A square button showing an icon; frameless, faded when disabled. */
Response icon_button(Ui& ui, Rect rect, ImGuiID id, Icon icon, std::optional<Rgba> color, bool enabled);

/** The program's mark: five slanted rounded bars, centred in `rect`. */
void paint_logo_mark(Painter& painter, Rect rect);

/** One bar of the mark: a closed outline, clockwise, and its fill. */
struct LogoBar {
    std::array<Vec2, 24> points;
    Rgba color;
};
/** The five bars `paint_logo_mark` fills for `rect`, left to right.  [any] */
std::array<LogoBar, 5> logo_mark_shapes(Rect rect);

/** The logo mark, the title clipped to `title_width` and whatever `more`
    paints after it (given the clipped painter and the point below the
    title). */
void title_row(Painter& painter, const Palette& palette, Rect rect, std::string_view title, float title_width,
               const std::function<void(Painter&, Vec2)>& more, bool dimmed);

} // namespace orvella::editors
