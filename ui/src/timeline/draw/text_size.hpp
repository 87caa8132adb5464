#pragma once
// The size a text takes in the painter's fonts; a painter without fonts (a
// recording) gives no width and the font's height.  [ui]

#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <string_view>

namespace orvella::ui::timeline {

inline editors::Vec2 text_size(const editors::Painter& p, std::string_view text, editors::FontId font) {
    return p.fonts() != nullptr ? editors::Vec2(p.fonts()->text_size(text, font)) : editors::Vec2{ 0.0f, font.size };
}

} // namespace orvella::ui::timeline
