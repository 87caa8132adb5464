/*
 * Draws the small pictures of window layouts shown on cards, built from two parts: a panel of four
 * staggered bars and a panel of side-by-side columns. draw_layout_picture takes its working area
 * from layout_picture_area, splits it by layout and hands each piece to one of the two part
 * painters. The outline comes last in each case, so its edge lies over the finished panels.
 */
#include "orvella/editors/paint/layout_thumbnails.hpp"

#include "orvella/editors/theme/rgba.hpp"

namespace orvella::editors {

namespace {

constexpr float background_rounding = 3.0f;
// One more than background_rounding because outline() grows the rectangle by 1 point, which keeps
// the two corner curves concentric.
constexpr float outline_rounding = 4.0f;

/** A 1-point outline lying outside `rect`. */
void outline(Painter& painter, const Palette& palette, Rect rect) {
    const Rect outer{ { rect.min.x - 1.0f, rect.min.y - 1.0f }, { rect.max.x + 1.0f, rect.max.y + 1.0f } };
    painter.rect_stroke(outer, outline_rounding, Stroke{ 1.0f, palette.line });
}

} // namespace

void draw_layout_thumbnail(Painter& painter, const Palette& palette, Rect rect) {
    painter.rect_filled(rect, background_rounding, palette.well);
    const float w = rect.width();
    // The four lanes share the height less 6. Each bar is lane - 4 high, with 4 between bars and 5
    // left at the top and bottom: a height of 76 gives lanes of 17.5 and bars of 13.5.
    const float lane = (rect.height() - 6.0f) / 4.0f;
    const Rgba bar = at_opacity(palette.accent, 0.55f);
    constexpr float insets[4] = { 6.0f, 15.0f, 24.0f, 9.0f };
    // The third bar starts 24 in and is 0.45 of the width long, so in a panel narrower than about
    // 44 points it would run past the right edge without the clip.
    Painter clipped = painter.with_clip_rect(rect);
    for (int k = 0; k < 4; ++k) {
        const float left = rect.min.x + insets[k];
        const float top = rect.min.y + 5.0f + static_cast<float>(k) * lane;
        const float bottom = rect.min.y + 1.0f + static_cast<float>(k + 1) * lane;
        clipped.rect_filled({ { left, top }, { left + 0.45f * w, bottom } }, 2.0f, bar);
    }
}

void draw_thumbnail_columns(Painter& painter, const Palette& palette, Rect rect, std::uint32_t count) {
    painter.rect_filled(rect, background_rounding, palette.well);
    // The well is still painted for no columns; leaving here keeps the division below from
    // dividing by zero.
    if (count == 0)
        return;
    // The 4 taken off makes the margins even: columns start 3 in, are pitch - 2 wide, and the last
    // one ends at width - 3.
    const float pitch = (rect.width() - 4.0f) / static_cast<float>(count);
    const float top = rect.min.y + 3.0f;
    const float bottom = rect.max.y - 3.0f;
    const float height = rect.height() - 6.0f;
    const float fader_centre = bottom - 0.35f * height;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float left = rect.min.x + 3.0f + static_cast<float>(i) * pitch;
        const float right = left + pitch - 2.0f;
        painter.rect_filled({ { left, top }, { right, bottom } }, 2.0f, palette.widget_fill);
        const float middle = (left + right) / 2.0f;
        painter.rect_filled({ { middle - 1.5f, fader_centre - 0.2f * height },
                              { middle + 1.5f, fader_centre + 0.2f * height } },
                            1.0f, palette.text_weak);
    }
}

Rect layout_picture_area(Rect card) noexcept {
    // The picture is 76 points high whatever the card's height; only its width follows the card.
    return { { card.min.x + 12.0f, card.min.y + 12.0f }, { card.max.x - 12.0f, card.min.y + 88.0f } };
}

void draw_layout_picture(Painter& painter, const Palette& palette, Rect card, LayoutPicture layout) {
    const Rect p = layout_picture_area(card);
    switch (layout) {
    case LayoutPicture::Classic: {
        const float split = p.min.y + 0.55f * p.height();
        draw_layout_thumbnail(painter, palette, { p.min, { p.max.x, split - 2.0f } });
        draw_thumbnail_columns(painter, palette, { { p.min.x, split }, p.max }, 9);
        outline(painter, palette, p);
        return;
    }
    case LayoutPicture::StripLeft: {
        const float split = p.min.x + 0.24f * p.width();
        draw_thumbnail_columns(painter, palette, { p.min, { split - 2.0f, p.max.y } }, 2);
        draw_layout_thumbnail(painter, palette, { { split, p.min.y }, p.max });
        outline(painter, palette, p);
        return;
    }
    case LayoutPicture::Uncluttered:
        draw_layout_thumbnail(painter, palette, p);
        outline(painter, palette, p);
        return;
    case LayoutPicture::TwoScreens: {
        // Two equal screens with 8 between them: a picture 176 wide gives 84 each, and the right
        // one ends at 84 + 8 + 84 = 176. Each gets its own outline, so they read as separate
        // windows.
        const float s = (p.width() - 8.0f) / 2.0f;
        const Rect left{ p.min, { p.min.x + s, p.max.y } };
        const Rect right{ { p.min.x + s + 8.0f, p.min.y }, { p.min.x + 2.0f * s + 8.0f, p.max.y } };
        draw_layout_thumbnail(painter, palette, left);
        draw_thumbnail_columns(painter, palette, right, 6);
        outline(painter, palette, left);
        outline(painter, palette, right);
        return;
    }
    }
}

} // namespace orvella::editors
