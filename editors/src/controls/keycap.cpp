/*
 * Paints a small badge that shows a key's name and measures it beforehand with the same font, so
 * layout and drawing agree on the width.
 */
#include <orvella/editors/controls/keycap.hpp>

#include <orvella/editors/toolkit/style.hpp>

#include <algorithm>

namespace orvella::editors {

namespace {

constexpr FontId keycap_font = semibold_font(10.5f);

} // namespace

// Adds 5 on each side, with 22 as the minimum: a text 8 wide gives 22, one 30 wide gives 40.
// Without fonts the minimum applies.
float keycap_width(const FontTable* fonts, std::string_view text) {
    const float text_width = fonts != nullptr ? fonts->text_size(text, keycap_font).x : 0.0f;
    return std::max(text_width + 10.0f, 22.0f);
}

// position holds the left edge and the vertical centre.
float paint_keycap(Painter& painter, const Palette& palette, std::string_view text, Vec2 position) {
    const float width = keycap_width(painter.fonts(), text);
    const float x = position.x;
    const float cy = position.y;
    const Rect badge{{x, cy - 10.0f}, {x + width, cy + 10.0f}};
    // The outline lies inside the badge: its centre line half a point in.
    painter.rect(badge, 4.0f, palette.widget_fill, {});
    painter.rect(badge.shrink(0.5f), 3.5f, transparent, {1.0f, palette.line});
    // The key's lower edge.
    painter.line_segment({x + 1.0f, cy + 9.0f}, {x + width - 1.0f, cy + 9.0f}, {1.0f, palette.line});
    painter.text({badge.center().x, cy - 1.0f}, Anchor{Align::Center, Align::Center}, text, keycap_font, palette.text);
    return width;
}

} // namespace orvella::editors
