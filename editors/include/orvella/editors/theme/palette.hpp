#pragma once
// Room theme/: the colours (Rgba), the theme palettes and the slot that
// holds the one in effect. The toolkit style made from a palette is
// toolkit/style.hpp.
//
// The theme palette: the colours and style values every painter reads, the
// three built-in palettes, the custom palette computed from a background, an
// accent and a contrast, and the process-wide theme slot.
//
// Threads: the slot is written by the theme set-up on the interface thread and
// read from any thread (a shared lock around a copy of the small record).

#include <orvella/editors/theme/rgba.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::editors {

struct Palette {
    std::optional<Rgba> base;        // extra lighter surface, light palettes only
    std::uint8_t cap_style = 0;      // fader cap: 0 flat, 1 ridged (bit 0)
    std::uint8_t light = 0;          // 1 for a light palette
    std::uint8_t meter_style = 0;    // 0 gradient, 1 segments, 2 glow
    std::uint8_t corner_radius = 4;  // widget corners, points
    Rgba well;
    Rgba surface;
    Rgba widget_fill;
    Rgba widget_hover_fill;
    Rgba widget_active_fill;
    Rgba line;
    Rgba text;
    Rgba text_weak;
    Rgba accent;
    bool dark = true;

    friend bool operator==(const Palette&, const Palette&) = default;
};

const Palette& dark_palette() noexcept;
const Palette& studio_palette() noexcept;
const Palette& light_palette() noexcept;

/** Stores the palette in the theme slot. Called by each theme set-up.  [ui] */
void set_theme(const Palette& palette);

/** The stored palette when its `dark` equals the wanted mode, else the
    built-in palette of that mode. Never allocates.  [any] */
Palette theme_palette(bool dark);

/** The stored palette when its `dark` equals the wanted mode, else none:
    for painters whose colours without a stored theme differ from the
    built-in palette's.  [any] */
std::optional<Palette> matching_theme_palette(bool dark);

/** A whole palette from the user's background, accent and contrast (clamped to
    0..1), with text readable on it (7:1 on `surface`, 4.5:1 on `widget_fill`
    unless the text reached white or black). `corner_radius` is limited to 10.
    [any] */
Palette custom_palette(Rgba background, Rgba accent, std::uint8_t cap_style,
                       std::uint8_t meter_style, std::uint8_t corner_radius, float contrast);

/** WCAG contrast ratio of two colours, 1 to 21.  [any] */
float contrast_ratio(Rgba a, Rgba b) noexcept;

/** The body-text contrast every text keeps on what it is drawn over. */
inline constexpr float k_text_contrast = 4.5f;

/** `colour` (opaque) made to stand out from `background` by `ratio`: moved
    10 % at a time toward black or white, whichever `background` is
    farther from, until it does or reaches that end. A colour that already
    stands out is kept as it is, so status colours keep their hue where
    they can. `coverage` below 1 asks it of the colour as a small text's
    strongest pixels show it, blended that much of the way from
    `background`.  [any] */
Rgba readable_on(Rgba colour, Rgba background, float ratio = k_text_contrast, float coverage = 1.0f) noexcept;

/** How much of a text's colour its strongest pixels show at `size_px`:
    under 14 px a stem is about a pixel wide and its edges blend with the
    ground, down to some 70 % from 11 to 10 px and less below (some 60 %
    at 8.5 px).  [any] */
float glyph_coverage(float size_px) noexcept;

/** `readable_on` for a text of `size_px`, judged as it is drawn.  [any] */
inline Rgba readable_text_on(Rgba colour, Rgba background, float size_px) noexcept {
    return readable_on(colour, background, k_text_contrast, glyph_coverage(size_px));
}

/** A text's colour and the ground it lies on, as `readable_text_on` would
    have them drawn at `size_px`. */
struct ReadableText {
    Rgba ground;
    Rgba ink;
};

/** `readable_text_on`, and where even the end it reached (white or black)
    does not read at `size_px`, the ground moved by the same rule, 10 % at
    a time away from the text, until it does: at 8 px on a mid grey no
    text colour reaches the body contrast. A ground on which the text
    reads is kept as it is.  [any] */
ReadableText readable_text_and_ground(Rgba colour, Rgba ground, float size_px) noexcept;

/** Opaque colour of a hue (degrees), saturation and lightness (0..1).  [any] */
Rgba hsl_to_color(double hue, double saturation, double lightness) noexcept;

struct Hsl {
    double h = 0;  // degrees, 0..360
    double s = 0;
    double l = 0;
};
Hsl color_to_hsl(Rgba color) noexcept;

/** Track colours chosen for dark backgrounds made readable on a light theme:
    unchanged (opaque) unless the stored palette is light.  [any] */
Rgba adapt_color_for_light(Rgba color);

/** Colour of an effect category in the insert rack and category lists.  [any] */
Rgba category_color_alt(std::string_view category) noexcept;

} // namespace orvella::editors
