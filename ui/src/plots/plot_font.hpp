#pragma once
/** The typeface of the pictures for assistants: the interface's own Inter
    Regular, read from the TrueType file the program carries each time a
    canvas is made. Outlines are flattened to straight pieces; no kerning, one
    character one glyph.  [any] */

#include <cstdint>
#include <span>
#include <vector>

namespace orvella::ui::plots_detail {

/** A point in font units, y up from the baseline. */
struct FontPoint {
    float x = 0.0f;
    float y = 0.0f;
};

/** One glyph: its advance and its outline as closed polygons. Outer contours
    and holes wind opposite ways, so their signed areas cancel inside holes. */
struct FontGlyph {
    float advance = 0.0f;
    std::vector<std::vector<FontPoint>> outline{};
};

/** A run of characters mapped to consecutive glyphs. */
struct FontCharRange {
    char32_t first = 0;
    char32_t last = 0;
    std::uint32_t first_glyph = 0;
};

/** The face read from a TrueType file. A file that cannot be read gives an
    empty face: no glyphs, nothing drawn, every text zero wide. */
struct PlotFont {
    float ascender = 0.0f;  ///< font units above the baseline
    float descender = 0.0f; ///< font units, negative below the baseline
    std::vector<FontGlyph> glyphs{}; ///< glyph 0 is the font's missing glyph
    std::vector<FontCharRange> characters{}; ///< sorted, not overlapping

    /** The glyph index of a character: 0 when the face lacks it. */
    std::size_t glyph_index(char32_t character) const noexcept;

    /** The glyph drawn for a character; an empty glyph in an empty face. */
    const FontGlyph& glyph_for(char32_t character) const noexcept;

    /** Reads a TrueType file; an empty face when it is malformed.  [any] */
    static PlotFont parse(std::span<const unsigned char> data);

    /** Reads the carried Inter Regular.  [any] */
    static PlotFont read();
};

} // namespace orvella::ui::plots_detail
