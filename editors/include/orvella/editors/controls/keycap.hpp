#pragma once
// The key badge: a key's name on a small raised key, used wherever the
// interface shows which key does what (the preset browser's footer, the
// command palette, the effect picker).
//
// Threads: [ui].

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <string_view>

namespace orvella::editors {

/** Paints the badge of `text` with its left edge at `position.x` and its
    vertical centre at `position.y`, 20 points tall; returns its width,
    the text's width + 10 and at least 22 points. */
float paint_keycap(Painter& painter, const Palette& palette, std::string_view text, Vec2 position);

/** The width `paint_keycap` gives the badge of `text`, for rows that place
    badges from their right end; without fonts, the narrowest badge. */
float keycap_width(const FontTable* fonts, std::string_view text);

} // namespace orvella::editors
