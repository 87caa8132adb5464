#pragma once
// Themed buttons, chips and symbols of the transport bar, mixer strips, track
// headers, insert rack and tool bars: eleven vector symbols, square state
// buttons and chips that carry them, tag and letter buttons, the accent
// button, power and record-arm marks, the readout well, the raised card and
// an upward gradient quad. Colours come from the palette of the toolkit's
// current visuals. Opacity here adds 0.5 and truncates.  [ui]

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** The symbols of `paint_symbol`. */
enum class Symbol : std::uint8_t {
    GoToStart = 0,
    Play = 1,
    Pause = 2,
    Stop = 3,
    Record = 4,
    Loop = 5,
    Punch = 6,
    Metronome = 7,
    Magnet = 8,
    Stopwatch = 9,
    Assistant = 10,
};

/** One symbol scaled to half the shorter side of `rect`; an unknown kind
    paints nothing. */
void paint_symbol(Painter& painter, Rect rect, std::uint8_t kind, Rgba color);

/** A 30 × 26 (× scale) button showing a symbol, tinted with `color` when on. */
Response state_button(Ui& ui, std::uint8_t kind, bool on, Rgba color, std::string_view tooltip, float scale);

/** A symbol and a label in a selectable chip. */
Response chip_label(Ui& ui, std::uint8_t kind, std::string_view label, bool selected, Rgba color,
                    std::string_view tooltip);

/** An on/off tag: filled with `color` when on, outlined when off. Off and
    not hovered it paints no fill: its label is made to read, as drawn, on
    every colour of `grounds`, what it lies on (with none, the secondary
    text colour as it is). */
void paint_tag_button(Ui& ui, Rect rect, const Response& response, std::string_view label, bool on,
                      Rgba color, std::span<const Rgba> grounds = {});

/** The text colour on a coloured fill: RGB 20, 20, 20 when the fill's
    luminance 0.2126 R + 0.7152 G + 0.0722 B exceeds 150 (computed exactly),
    else white.  [any] */
Rgba text_color_on(Rgba fill) noexcept;

/** A one-letter switch. */
void paint_letter_button(Ui& ui, Rect rect, const Response& response, std::string_view letter, bool on,
                         Rgba color);

/** A button filled with the accent, its text dark or white by the accent's
    brightness. */
Response accent_button(Ui& ui, bool enabled, std::string_view text);

/** A button of the accent button's size in the plain button frame. */
Response plain_text_button(Ui& ui, std::string_view text);

/** The width of the accent and plain text buttons for `text`. */
float text_button_width(const Ui& ui, std::string_view text);

/** An open ring with a bar through its gap; nothing for a transparent colour. */
void paint_power_symbol(Painter& painter, Rect rect, Rgba color);

/** The record-arm mark: a glowing red dot when on, a red ring when off. */
void paint_record_dot(Ui& ui, Rect rect, const Response& response, bool on);

/** The sunken box behind strip readouts, in the palette of the given mode;
    filled with `fill` instead of the palette's well when given. */
void paint_well(Painter& painter, Rect rect, bool dark, std::optional<Rgba> fill = std::nullopt);

/** A card: with a light palette a soft shadow, the rectangle and a top
    highlight; with a dark one the rectangle alone. */
std::vector<Shape> raised_rect_shapes(Rect rect, Rgba fill, const Palette& palette, float corner_radius);

/** Adds recorded shapes (rectangles, circles, lines, paths, meshes, texts)
    to a painter. */
void paint_shapes(Painter& painter, std::span<const Shape> shapes);

/** A quad from `bottom` at its lower edge to `top` at its upper edge. */
void paint_gradient_rect_up(Painter& painter, Rect rect, Rgba bottom, Rgba top);

} // namespace orvella::editors
