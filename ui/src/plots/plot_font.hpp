#pragma once
/** The typeface of the pictures for assistants: our own stroke-drawn face,
    carried in the program as centre lines and turned into filled outlines
    when a canvas is made. Printable ASCII plus the missing-glyph box
    (glyph 0); no kerning, one character one glyph.  [any] */

#include <cstdint>
#include <vector>

namespace orvella::ui::plots_detail {

/** A point in font units, y up from the baseline. */
struct FontPoint {
    float x = 0.0f;
    float y = 0.0f;
};

/** One glyph: its advance and its outline as closed polygons that all wind
    the same way, so their signed areas add up where they overlap. */
struct FontGlyph {
    float advance = 0.0f;
    std::vector<std::vector<FontPoint>> outline{};
};

/** The face read from its carried data. */
struct PlotFont {
    float ascender = 0.0f;  ///< font units above the baseline
    float descender = 0.0f; ///< font units, negative below the baseline
    std::vector<FontGlyph> glyphs{}; ///< glyph 0 is the missing-glyph box

    /** The glyph index of a character: 0 when the face lacks it. */
    std::size_t glyph_index(char32_t character) const noexcept;

    /** Builds the face from the carried centre lines.  [any] */
    static PlotFont read();
};

} // namespace orvella::ui::plots_detail
