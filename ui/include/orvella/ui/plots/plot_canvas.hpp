#pragma once
/** The off-screen canvas the pictures for assistants are drawn on: 1200 ×
    640 opaque RGBA pixels, filled rectangles snapped to whole pixels,
    anti-aliased polylines 2 pixels wide, text in the interface's Inter
    Regular, and PNG bytes of the whole. A canvas is made per picture, on the
    thread that draws it; nothing is shared or cached.  [any] */

#include "orvella/editors/toolkit/ui.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

namespace plots_detail {
struct PlotFont;
}

class PlotCanvas {
public:
    static constexpr int width = 1200;
    static constexpr int height = 640;
    /** The background every canvas starts from, 0xRRGGBB. */
    static constexpr std::uint32_t background = 0x141920;

    /** Every pixel (20, 25, 32, 255), the face read from the program's own data.  [any] */
    PlotCanvas();
    ~PlotCanvas();
    PlotCanvas(PlotCanvas&&) noexcept;
    PlotCanvas& operator=(PlotCanvas&&) noexcept;

    /** An opaque rectangle, its edges rounded to whole pixels (halves away
        from zero) and at least one pixel wide and high; nothing when an edge
        is not finite; clipped to the canvas.  [any] */
    void fill_rect(std::uint32_t colour, float x, float y, float w, float h);

    /** A line 2 pixels wide through the finite points in order, round caps
        and joins, anti-aliased over the canvas; nothing with fewer than two
        finite points.  [any] */
    void draw_polyline(std::span<const std::pair<float, float>> points, std::uint32_t colour);

    /** Text (UTF-8) with its baseline at y; `anchor` is the share of its
        width left of x (0 left, 0.5 centred, 1 right). `size` is the pixel
        height from the face's descender to its ascender. Characters the face
        lacks show its missing-glyph box; what falls off the canvas is
        cut.  [any] */
    void draw_text(std::uint32_t colour, std::string_view text, float x, float y, float size, float anchor);

    /** The advance of the text at `size`, pixels.  [any] */
    float text_width(std::string_view text, float size) const;

    /** PNG bytes of the whole canvas; empty only when the encoder runs out
        of memory.  [any] */
    std::vector<std::uint8_t> encode_png() const;

    /** (red, green, blue, alpha) of a pixel inside the canvas.  [any] */
    std::array<std::uint8_t, 4> pixel(int x, int y) const;

    const editors::RgbaPicture& picture() const noexcept { return picture_; }

private:
    void blend(int x, int y, std::uint32_t colour, float coverage);

    editors::RgbaPicture picture_{};
    std::unique_ptr<plots_detail::PlotFont> font_;
};

} // namespace orvella::ui
