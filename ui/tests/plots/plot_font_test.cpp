// The face of the pictures for assistants, read from the carried Inter
// Regular: widths as the font's own tables give them, holes left open, the
// font's missing glyph for characters it lacks, and cut or garbled files
// giving an empty face instead of reads past their end.
#include "plots/plot_font.hpp"

#include "orvella/editors/toolkit/embedded_fonts.hpp"
#include "orvella/ui/plots/plot_canvas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using plots_detail::PlotFont;

/** An independent look into the font file, just enough to check the reader
    against: big-endian fields, the table directory, the two-byte Unicode
    character map and the advances. */
class FontTables {
public:
    FontTables() : data_(editors::inter_regular_data()) {}

    // Puts the high byte first, so 0x01 0x02 reads as 258. There is no bounds check: both bytes
    // have to lie inside the file, which holds because this class reads only the intact font.
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>((data_[at] << 8) | data_[at + 1]); }
    // Reads the same two bytes as signed, so 0xFFFF is -1. The descender and the contour count of
    // a composite glyph need this.
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const { return (std::uint32_t{ u16(at) } << 16) | u16(at + 2); }

    // The table count is at byte 4 and the directory starts at byte 12, with 16 bytes per entry: a
    // four-letter tag first and the table's offset 8 bytes in. Entry 2 thus keeps its offset at
    // byte 52. The result counts from the start of the file. An absent tag fails the test but
    // still returns 0, so the caller runs on.
    std::size_t table(const char* tag) const {
        for (std::size_t i = 0; i < u16(4); ++i)
            if (std::equal(tag, tag + 4, data_.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i)))
                return u32(12 + 16 * i + 8);
        ADD_FAILURE() << "no table " << tag;
        return 0;
    }

    float ascender() const { return i16(table("hhea") + 4); }
    // Depth below the baseline is stored as a negative number, so ascender minus descender gives
    // the full height.
    float descender() const { return i16(table("hhea") + 6); }

    // Looks the character up in the map for platform 3, encoding 1, by trying its segments one
    // after another. Returns 0, the missing glyph, when none holds the character.
    std::uint16_t glyph(char32_t c) const {
        const std::size_t cmap = table("cmap");
        for (std::size_t i = 0; i < u16(cmap + 2); ++i) {
            if (u16(cmap + 4 + 8 * i) != 3 || u16(cmap + 6 + 8 * i) != 1)
                continue;
            // The offset stored in the record counts from the start of the character map, not of
            // the file.
            const std::size_t sub = cmap + u32(cmap + 8 + 8 * i);
            // The file stores twice the number of segments.
            const std::size_t segments = u16(sub + 6) / 2;
            for (std::size_t s = 0; s < segments; ++s) {
                // The segment data lies in parallel arrays of two-byte entries, with two bytes of
                // padding after the end codes. For 3 segments the ends start at byte 14 of the
                // subtable, the starts at 22, the deltas at 28 and the range offsets at 34.
                const std::uint16_t end = u16(sub + 14 + 2 * s);
                const std::uint16_t start = u16(sub + 16 + 2 * segments + 2 * s);
                if (c > end || c < start)
                    continue;
                // The delta is added modulo 65536, which the cast to 16 bits takes care of:
                // character 65 with delta 65500 gives 65565, which wraps to glyph 29.
                const std::uint16_t delta = u16(sub + 16 + 4 * segments + 2 * s);
                const std::size_t range_at = sub + 16 + 6 * segments + 2 * s;
                if (u16(range_at) == 0)
                    return static_cast<std::uint16_t>(c + delta);
                // A nonzero range offset counts from the place where it is itself stored, hence
                // range_at twice.
                const std::uint16_t g = u16(range_at + u16(range_at) + 2 * (c - start));
                // A stored 0 means missing and has to stay 0; adding the delta would turn it into
                // some other glyph.
                return g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
            }
        }
        return 0;
    }

    float advance(std::uint16_t glyph) const {
        // Entries are four bytes, the advance first. Glyphs past the last entry share its advance:
        // with 100 entries, glyph 250 reads entry 99 at byte 396.
        const std::size_t metrics = u16(table("hhea") + 34);
        return u16(table("hmtx") + 4 * std::min<std::size_t>(glyph, metrics - 1));
    }
    float advance_of(char32_t c) const { return advance(glyph(c)); }

private:
    std::span<const unsigned char> data_;
};

constexpr std::array<int, 3> k_bg{ 20, 25, 32 };

// Any difference from the background counts as ink, even the faint edge of a stroke. The colour
// above has to match the one a new canvas starts with.
bool inked(const PlotCanvas& canvas, int x, int y) {
    const auto p = canvas.pixel(x, y);
    return std::array<int, 3>{ p[0], p[1], p[2] } != k_bg;
}

TEST(PlotFont, WidthsAreTheFontsOwnAdvances) {
    const FontTables tables;
    // A text size in pixels covers this whole height, so a width is advance * size / em. An
    // advance of 1000 in an em of 2500 at 16 pixels gives 6.4.
    const float em = tables.ascender() - tables.descender();
    ASSERT_GT(em, 0.0f);
    const PlotCanvas canvas;
    EXPECT_FLOAT_EQ(canvas.text_width("Hz", 16.0f),
                    (tables.advance_of(U'H') + tables.advance_of(U'z')) * 16.0f / em);
    // Holds the same character twice, as the UTF-8 text that the canvas decodes and as the code
    // point that the tables look up.
    struct Case {
        const char* text;
        char32_t character;
    };
    for (const Case& c : { Case{ "0", U'0' }, Case{ "1", U'1' }, Case{ "4", U'4' }, Case{ "7", U'7' },
                           Case{ "9", U'9' }, Case{ " ", U' ' }, Case{ "W", U'W' }, Case{ "i", U'i' },
                           Case{ "\xc3\xa9", U'\u00e9' }, Case{ "\xc2\xb5", U'\u00b5' } }) {
        SCOPED_TRACE(c.text);
        // If the font lacked the character, both sides would give the missing glyph's advance and
        // agree without testing anything.
        ASSERT_NE(tables.glyph(c.character), 0);
        EXPECT_FLOAT_EQ(canvas.text_width(c.text, 30.0f), tables.advance_of(c.character) * 30.0f / em);
    }
    // Narrow and wide letters differ, so a fixed advance would show.
    EXPECT_LT(canvas.text_width("i", 20.0f) * 2.0f, canvas.text_width("W", 20.0f));
}

TEST(PlotFont, AccentedLettersAreInTheFontNotMissing) {
    const PlotFont font = PlotFont::read();
    // An empty face has no glyphs, so the indexing below would reach past the end.
    ASSERT_FALSE(font.glyphs.empty());
    for (char32_t c : { U'\u00e9', U'\u00fc', U'\u00c5', U'\u00df' }) {
        const std::size_t glyph = font.glyph_index(c);
        EXPECT_NE(glyph, 0u);
        // Two separate readers of the character map have to arrive at the same glyph.
        EXPECT_EQ(glyph, FontTables{}.glyph(c));
        EXPECT_FALSE(font.glyphs[glyph].outline.empty());
    }
    // Past the two-byte characters only the full-range map reaches.
    EXPECT_NE(font.glyph_index(U'\U0001F130'), 0u);
    // A character in the same high range that the font lacks still gives 0. Cut to 16 bits, the
    // two code points would be 0xF130 and 0xF0FF, which are different characters.
    EXPECT_EQ(font.glyph_index(U'\U0001F0FF'), 0u);
    // A composite glyph: the accented letter carries more contours than its base.
    EXPECT_GT(font.glyphs[font.glyph_index(U'\u00e9')].outline.size(),
              font.glyphs[font.glyph_index(U'e')].outline.size());
}

TEST(PlotFont, MissingCharactersDrawTheFontsMissingGlyph) {
    const FontTables tables;
    const float em = tables.ascender() - tables.descender();
    // A private-use character and a Chinese one: Inter has neither.
    const std::string private_use = "\xef\x80\x80";
    const std::string chinese = "\xe4\xb8\xad";
    // The widths below hold only if both characters really are absent, so that is established
    // first.
    ASSERT_EQ(tables.glyph(U'\uf000'), 0);
    ASSERT_EQ(tables.glyph(U'\u4e2d'), 0);

    PlotCanvas canvas;
    EXPECT_FLOAT_EQ(canvas.text_width(private_use, 16.0f), tables.advance(0) * 16.0f / em);
    // The lone continuation byte counts as a character of its own, which makes three boxes.
    EXPECT_FLOAT_EQ(canvas.text_width(private_use + chinese + "\x80", 16.0f), 3.0f * tables.advance(0) * 16.0f / em);

    canvas.draw_text(0xFFFFFF, private_use + private_use, 100.0f, 200.0f, 40.0f, 0.0f);
    // The control uses another missing character, so equal pictures show that the box does not
    // depend on which character is missing.
    PlotCanvas control;
    control.draw_text(0xFFFFFF, chinese + chinese, 100.0f, 200.0f, 40.0f, 0.0f);
    EXPECT_EQ(canvas.picture().pixels, control.picture().pixels);

    // Ink in both boxes, each one advance on, and nothing drawn as a letter.
    const int box = static_cast<int>(canvas.text_width(private_use, 40.0f));
    // Counted apart, so that ink in one box cannot make up for an empty other one. The rows reach
    // from the baseline at 200 up to 40 pixels above it.
    int left = 0, right = 0;
    for (int y = 160; y <= 200; ++y)
        for (int x = 100; x < 100 + box; ++x) {
            left += inked(canvas, x, y) ? 1 : 0;
            right += inked(canvas, x + box, y) ? 1 : 0;
        }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
}

TEST(PlotFont, HolesOfLettersStayEmpty) {
    // At 40 pixels the letters are big enough for a pixel in each hole.
    const PlotFont font = PlotFont::read();
    // Pixels per font unit, with the same height as the divisor that text widths use, so points in
    // the outline can be mapped to pixels of the drawn text.
    const float scale = 40.0f / (font.ascender - font.descender);
    struct Case {
        const char* text;
        float hole_x, hole_y; ///< in font units from the pen on the baseline
        float ink_x, ink_y;
    };
    // Points found from each glyph's bounds: o's centre and its left side,
    // e's upper bowl and its top stroke, B's two counters and its stem.
    const auto bounds = [&](char32_t c) {
        const auto& glyph = font.glyphs[font.glyph_index(c)];
        // Holds least x, least y, greatest x and greatest y. The extreme start values give way to
        // the first point; an empty outline would leave them in place.
        std::array<float, 4> b{ 1e9f, 1e9f, -1e9f, -1e9f };
        for (const auto& polygon : glyph.outline)
            for (const auto& p : polygon) {
                b[0] = std::min(b[0], p.x);
                b[1] = std::min(b[1], p.y);
                b[2] = std::max(b[2], p.x);
                b[3] = std::max(b[3], p.y);
            }
        return b;
    };
    const auto o = bounds(U'o');
    const auto e = bounds(U'e');
    const auto B = bounds(U'B');
    const float o_mid_x = (o[0] + o[2]) / 2, o_mid_y = (o[1] + o[3]) / 2;
    const float e_mid_x = (e[0] + e[2]) / 2;
    const float B_mid_x = (B[0] + B[2]) / 2;
    // Ink points lie 40 or 60 units inside the bounds, so they fall within a stroke and not on its
    // blurred edge. The hole of the e is taken at 72 % of its height, above the crossbar, and
    // those of the B at a quarter and three quarters.
    const std::vector<Case> cases{
        { "o", o_mid_x, o_mid_y, o[0] + 40.0f, o_mid_y },
        { "o", o_mid_x, o_mid_y, o_mid_x, o[3] - 40.0f },
        { "e", e_mid_x, e[1] + (e[3] - e[1]) * 0.72f, e_mid_x, e[3] - 40.0f },
        { "B", B_mid_x, B[1] + (B[3] - B[1]) * 0.25f, B[0] + 60.0f, B[1] + (B[3] - B[1]) * 0.5f },
        { "B", B_mid_x, B[1] + (B[3] - B[1]) * 0.75f, B[0] + 60.0f, B[1] + (B[3] - B[1]) * 0.25f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PlotCanvas canvas;
        canvas.draw_text(0xFFFFFF, c.text, 100.0f, 200.0f, 40.0f, 0.0f);
        // Font units grow upwards and rows grow downwards, so y is subtracted from the baseline.
        // At a scale of 0.0125 the point (1000, 600) lands at 112.5 and 192.5, in pixel (112,
        // 192).
        const auto at = [&](float fx, float fy) {
            return std::pair{ static_cast<int>(std::floor(100.0f + fx * scale)),
                              static_cast<int>(std::floor(200.0f - fy * scale)) };
        };
        const auto [hx, hy] = at(c.hole_x, c.hole_y);
        const auto [ix, iy] = at(c.ink_x, c.ink_y);
        // The hole has to show the exact background, so even slight coverage from the ring around
        // it would fail.
        EXPECT_FALSE(inked(canvas, hx, hy)) << hx << ", " << hy;
        EXPECT_TRUE(inked(canvas, ix, iy)) << ix << ", " << iy;
    }
    // The ring of an "o" at 40 pixels: covered left, right, top and bottom.
    PlotCanvas canvas;
    canvas.draw_text(0xFFFFFF, "o", 100.0f, 200.0f, 40.0f, 0.0f);
    const int cx = static_cast<int>(std::floor(100.0f + o_mid_x * scale));
    const int cy = static_cast<int>(std::floor(200.0f - o_mid_y * scale));
    const int left = static_cast<int>(std::floor(100.0f + (o[0] + 40.0f) * scale));
    const int right = static_cast<int>(std::floor(100.0f + (o[2] - 40.0f) * scale));
    // The top of the letter is its greatest y, o[3], which becomes the smallest row.
    const int top = static_cast<int>(std::floor(200.0f - (o[3] - 40.0f) * scale));
    const int bottom = static_cast<int>(std::floor(200.0f - (o[1] + 40.0f) * scale));
    EXPECT_FALSE(inked(canvas, cx, cy));
    EXPECT_TRUE(inked(canvas, left, cy));
    EXPECT_TRUE(inked(canvas, right, cy));
    EXPECT_TRUE(inked(canvas, cx, top));
    EXPECT_TRUE(inked(canvas, cx, bottom));
}

TEST(PlotFont, CutOrGarbledFilesGiveAnEmptyFace) {
    const auto data = editors::inter_regular_data();
    const std::vector<unsigned char> whole(data.begin(), data.end());
    // Keeps reading the intact font while the cases change copies. A copy has the same layout, so
    // offsets found here can be used to write into it.
    const FontTables tables;
    const std::size_t glyf = tables.table("glyf");
    const std::size_t cmap = tables.table("cmap");
    const std::size_t hhea = tables.table("hhea");
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> spoil;
    };
    // Writes the high byte first, the order in which the font is read back.
    const auto set16 = [](std::vector<unsigned char>& d, std::size_t at, std::uint16_t v) {
        d[at] = static_cast<unsigned char>(v >> 8);
        d[at + 1] = static_cast<unsigned char>(v & 0xFF);
    };
    // Cutting at 40 bytes ends inside the second directory entry, which runs from byte 28 to 44.
    // Cutting at maxp + 5 leaves just one of the two bytes of the glyph count, which starts 4
    // bytes into that table. The advance counts are written as 65535 and 0, one more than the font
    // can serve and one that leaves no entry to fall back on.
    const std::vector<Case> cases{
        { "no bytes", [](auto& d) { d.clear(); } },
        { "only the header", [](auto& d) { d.resize(12); } },
        { "cut inside the table directory", [](auto& d) { d.resize(40); } },
        { "cut inside a table the face reads", [&](auto& d) { d.resize(tables.table("maxp") + 5); } },
        { "cut in the middle", [](auto& d) { d.resize(d.size() / 2); } },
        { "a table count past the directory", [&](auto& d) { set16(d, 4, 0xFFFF); d.resize(200); } },
        { "more advances than glyphs", [&](auto& d) { set16(d, hhea + 34, 0xFFFF); } },
        { "no advances", [&](auto& d) { set16(d, hhea + 34, 0); } },
        { "a character map with segments past its end", [&](auto& d) {
              // Each subtable of format 4 or 12 is spoiled, so the reader finds no sound one among
              // them to turn to. Records may share a subtable; writing the same values twice
              // changes nothing.
              for (std::size_t i = 0; i < tables.u16(cmap + 2); ++i) {
                  const std::size_t sub = cmap + tables.u32(cmap + 8 + 8 * i);
                  if (tables.u16(sub) == 4)
                      set16(d, sub + 6, 0xFFFE);
                  if (tables.u16(sub) == 12) {
                      // The two writes together form one 32-bit group count of 2147483647, far
                      // more groups than the file has bytes for.
                      set16(d, sub + 12, 0x7FFF);
                      set16(d, sub + 14, 0xFFFF);
                  }
              }
          } },
        { "glyph contours ending past the glyph's data", [&](auto& d) {
              // The first glyphs' last contour end raised to the largest number.
              for (std::size_t g = 1; g < 40; ++g) {
                  // Entries of the location table are read as four bytes each and count from the
                  // start of the glyph data.
                  const std::size_t at = glyf + tables.u32(tables.table("loca") + 4 * g);
                  // Only a positive contour count means a simple glyph with a list of contour
                  // ends. That list starts at byte 10, so with two contours the last end is at
                  // byte 12. Raised to 65535, it claims 65536 points.
                  if (tables.i16(at) > 0)
                      set16(d, at + 10 + 2 * (static_cast<std::size_t>(tables.i16(at)) - 1), 0xFFFF);
              }
          } },
        { "a glyph made of itself", [&](auto& d) {
              const std::size_t eacute = tables.glyph(U'\u00e9');
              const std::size_t at = glyf + tables.u32(tables.table("loca") + 4 * eacute);
              // A negative count marks a composite glyph, the only kind with components to
              // redirect. Failing here leaves just this lambda.
              ASSERT_LT(tables.i16(at), 0);
              // The first component starts at byte 10 with two bytes of flags, and its glyph
              // number follows at byte 12. Made to name its own glyph, it would never end if
              // components were followed without a limit.
              set16(d, at + 12, static_cast<std::uint16_t>(eacute));
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so the damage does not add up.
        auto spoiled = whole;
        c.spoil(spoiled);
        const PlotFont font = PlotFont::parse(spoiled);
        EXPECT_TRUE(font.glyphs.empty());
        // An empty face still answers lookups: each character maps to 0, and glyph_for gives a
        // glyph with no outline and no advance. Only direct indexing into `glyphs` needs a check
        // first.
        EXPECT_EQ(font.glyph_index(U'a'), 0u);
        EXPECT_TRUE(font.glyph_for(U'a').outline.empty());
        EXPECT_EQ(font.glyph_for(U'a').advance, 0.0f);
    }
    // The untouched copy reads whole, the same as the carried font.
    const PlotFont intact = PlotFont::parse(whole);
    // Shows that the empty faces above come from the damage and not from parsing a copy.
    EXPECT_EQ(intact.glyphs.size(), PlotFont::read().glyphs.size());
    EXPECT_NE(intact.glyph_index(U'a'), 0u);
}

} // namespace
} // namespace orvella::ui
