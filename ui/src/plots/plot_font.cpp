/*
 * Turns a TrueType file into a PlotFont: a sorted character map plus, for each glyph, an advance
 * and flattened polygons. PlotFont::parse runs parse_or_throw, which finds the tables, checks the
 * header numbers, builds the character map and then has one GlyphReader decode the glyphs in index
 * order. File reads go through Bytes, which throws Malformed rather than leave its view, so one
 * bad offset met on the way rejects the whole face, not just one glyph. The results are copied
 * into vectors, so the file's bytes need to live only until parsing returns.
 */
#include "plots/plot_font.hpp"

#include "orvella/editors/toolkit/embedded_fonts.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace orvella::ui::plots_detail {

namespace {

/** Thrown inside this file only, when a table is cut short or contradicts
    itself; `PlotFont::parse` turns it into an empty face. */
struct Malformed {};

/** Big-endian reads that never leave their bytes. */
class Bytes {
public:
    Bytes() = default;
    // Keeps only a view: the bytes belong to the caller and must outlive this object and the views
    // that sub and from cut from it.
    explicit Bytes(std::span<const unsigned char> data) : data_(data) {}

    std::size_t size() const noexcept { return data_.size(); }

    // The offset is tested first so that the subtraction cannot wrap below zero; the sum offset +
    // length, which could overflow, is never formed. With 10 bytes, offset 8 and length 4 leave 2
    // bytes, and 4 > 2 throws, while offset 10 with length 0 passes.
    void need(std::size_t offset, std::size_t length) const {
        if (offset > data_.size() || length > data_.size() - offset)
            throw Malformed{};
    }
    std::uint8_t u8(std::size_t at) const {
        need(at, 1);
        return data_[at];
    }
    std::int8_t i8(std::size_t at) const { return static_cast<std::int8_t>(u8(at)); }
    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return static_cast<std::uint16_t>((data_[at] << 8) | data_[at + 1]);
    }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        // Each byte is widened before its shift; left alone it would promote to int, where a top
        // byte of 0x80 or more does not fit after a shift by 24.
        return (std::uint32_t{ data_[at] } << 24) | (std::uint32_t{ data_[at + 1] } << 16) |
               (std::uint32_t{ data_[at + 2] } << 8) | std::uint32_t{ data_[at + 3] };
    }
    /** A 2.14 fixed-point number. */
    float f2dot14(std::size_t at) const { return static_cast<float>(i16(at)) / 16384.0f; }

    // Offsets restart at 0 in the new view, and reads past its length throw even where the file
    // itself goes on.
    Bytes sub(std::size_t offset, std::size_t length) const {
        need(offset, length);
        return Bytes(data_.subspan(offset, length));
    }
    // Runs to the end of the parent view, for data whose length is not known yet. An offset equal
    // to the size gives an empty view, whose first read throws.
    Bytes from(std::size_t offset) const {
        need(offset, 0);
        return Bytes(data_.subspan(offset));
    }

private:
    std::span<const unsigned char> data_{};
};

/** A table by its four-letter tag; absent tables are malformed fonts. */
Bytes table(const Bytes& file, std::string_view tag) {
    // The directory starts at byte 12 with records of 16 bytes: tag, checksum, offset, length. The
    // checksum is skipped, and the first record with the tag wins.
    const std::uint16_t count = file.u16(4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        file.need(record, 16);
        bool same = true;
        for (std::size_t k = 0; k < 4; ++k)
            same = same && file.u8(record + k) == static_cast<unsigned char>(tag[k]);
        if (same)
            return file.sub(file.u32(record + 8), file.u32(record + 12));
    }
    throw Malformed{};
}

// Glyphs made of other glyphs nest at most this deep; deeper is a loop.
constexpr int k_max_depth = 8;

// Bits of the flag byte each point of a simple glyph has.
constexpr std::uint8_t k_on_curve = 0x01;
constexpr std::uint8_t k_x_short = 0x02;
constexpr std::uint8_t k_y_short = 0x04;
constexpr std::uint8_t k_repeat = 0x08;
// Two meanings, depending on the matching short bit: with it, this bit is the sign of a one-byte
// step (set is plus); without it, set means the coordinate does not change and no bytes are
// stored.
constexpr std::uint8_t k_x_same = 0x10;
constexpr std::uint8_t k_y_same = 0x20;

// Bits of the flag word before each component of a composite glyph. They decide how many bytes the
// arguments and the scale take, so they must be read first.
constexpr std::uint16_t k_args_are_words = 0x0001;
constexpr std::uint16_t k_args_are_xy = 0x0002;
constexpr std::uint16_t k_have_scale = 0x0008;
constexpr std::uint16_t k_more_components = 0x0020;
constexpr std::uint16_t k_have_xy_scale = 0x0040;
constexpr std::uint16_t k_have_two_by_two = 0x0080;

using Outline = std::vector<std::vector<FontPoint>>;

// Decodes one glyph at a time from the glyf table, with loca giving the byte range. outline sends
// a glyph to simple or composite, and composite comes back to outline for its parts, with depth
// counting the nesting. Nothing is changed or cached, so a part shared by several glyphs is
// decoded again for each.
class GlyphReader {
public:
    GlyphReader(Bytes glyf, Bytes loca, bool long_offsets, std::size_t glyph_count, float units_per_em)
        : glyf_(glyf), loca_(loca), long_offsets_(long_offsets), glyph_count_(glyph_count),
          // Curves are flattened until they stray less than a thousandth of the em.
          tolerance_(units_per_em / 1000.0f) {
        // There is one more offset than there are glyphs, because a glyph ends where the next one
        // starts; that makes offset(glyph + 1) valid for the last glyph too.
        loca_.need(0, (glyph_count + 1) * (long_offsets ? 4 : 2));
    }

    Outline outline(std::size_t glyph, int depth = 0) const {
        if (glyph >= glyph_count_ || depth > k_max_depth)
            throw Malformed{};
        const std::size_t start = offset(glyph);
        const std::size_t end = offset(glyph + 1);
        if (end < start)
            throw Malformed{};
        // Equal offsets mean a glyph without an outline, such as a space. This has to come before
        // the contour count is read, as there are no bytes to read it from.
        if (end == start)
            return {};
        const Bytes data = glyf_.sub(start, end - start);
        const std::int16_t contours = data.i16(0);
        // A negative contour count marks a glyph built from components.
        return contours >= 0 ? simple(data, static_cast<std::size_t>(contours)) : composite(data, depth);
    }

private:
    std::size_t offset(std::size_t glyph) const {
        // The short form stores half the byte offset: a stored 300 means byte 600.
        return long_offsets_ ? std::size_t{ loca_.u32(glyph * 4) } : std::size_t{ loca_.u16(glyph * 2) } * 2;
    }

    Outline simple(const Bytes& data, std::size_t contours) const {
        std::vector<std::size_t> ends(contours);
        for (std::size_t i = 0; i < contours; ++i) {
            ends[i] = data.u16(10 + 2 * i);
            // Ends may repeat, which gives an empty contour skipped further down, but may not go
            // back. This keeps ends.back() the highest point index, so it can size the arrays.
            if (i > 0 && ends[i] < ends[i - 1])
                throw Malformed{};
        }
        const std::size_t points = contours == 0 ? 0 : ends.back() + 1;
        const std::size_t instructions = data.u16(10 + 2 * contours);
        // Flags start after the 10-byte header, the contour ends, the two-byte instruction length
        // and the instructions, which are skipped. From here on `at` walks through flags, x steps
        // and y steps in turn.
        std::size_t at = 12 + 2 * contours + instructions;

        std::vector<std::uint8_t> flags;
        flags.reserve(points);
        while (flags.size() < points) {
            const std::uint8_t flag = data.u8(at++);
            flags.push_back(flag);
            if (flag & k_repeat) {
                // The count is of extra copies: a flag followed by 3 covers four points. Copies
                // past the last point are refused, so flags ends up with exactly one entry for
                // each point.
                const std::size_t repeats = data.u8(at++);
                if (repeats > points - flags.size())
                    throw Malformed{};
                flags.insert(flags.end(), repeats, flag);
            }
        }
        std::vector<FontPoint> xy(points);
        const auto coordinates = [&](std::uint8_t is_short, std::uint8_t same, auto&& set) {
            // Coordinates are stored as steps from the previous point, starting at 0. Steps of
            // +50, none and -20 give 50, 50 and 30.
            int value = 0;
            for (std::size_t i = 0; i < points; ++i) {
                if (flags[i] & is_short) {
                    const int step = data.u8(at++);
                    value += (flags[i] & same) ? step : -step;
                } else if (!(flags[i] & same)) {
                    value += data.i16(at);
                    at += 2;
                }
                set(xy[i], static_cast<float>(value));
            }
        };
        // All x steps are stored before the first y step, and both calls advance the same `at`, so
        // their order cannot be swapped.
        coordinates(k_x_short, k_x_same, [](FontPoint& p, float v) { p.x = v; });
        coordinates(k_y_short, k_y_same, [](FontPoint& p, float v) { p.y = v; });

        Outline outline;
        std::size_t first = 0;
        for (const std::size_t last : ends) {
            if (last + 1 > first) {
                auto polygon = contour(xy, flags, first, last + 1 - first);
                // Fewer than three points enclose no area.
                if (polygon.size() >= 3)
                    outline.push_back(std::move(polygon));
            }
            first = last + 1;
        }
        return outline;
    }

    /** One closed contour: on-curve points as they are, two off-curve points
        in a row with the on-curve point implied halfway, and each quadratic
        curve as straight pieces. */
    std::vector<FontPoint> contour(const std::vector<FontPoint>& xy, const std::vector<std::uint8_t>& flags,
                                   std::size_t first, std::size_t count) const {
        const auto point = [&](std::size_t k) { return xy[first + k % count]; };
        const auto on = [&](std::size_t k) { return (flags[first + k % count] & k_on_curve) != 0; };
        const auto middle = [](FontPoint a, FontPoint b) { return FontPoint{ (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f }; };

        // Walking must start from a point on the curve. If the contour has none, the halfway point
        // between its last and first control points serves, and then all `count` points remain to
        // be visited instead of `count - 1`.
        std::size_t begin = 0;
        while (begin < count && !on(begin))
            ++begin;
        const bool all_off = begin == count;
        const FontPoint start = all_off ? middle(point(count - 1), point(0)) : point(begin);
        const std::size_t steps = all_off ? count : count - 1;
        const std::size_t from = all_off ? 0 : begin + 1;

        std::vector<FontPoint> polygon{ start };
        FontPoint pen = start;
        // The off-curve point still waiting for the end of its curve; `pen` is where that curve
        // begins.
        std::optional<FontPoint> control;
        for (std::size_t j = 0; j < steps; ++j) {
            const FontPoint p = point(from + j);
            if (on(from + j)) {
                if (control)
                    curve(polygon, pen, *control, p);
                else
                    polygon.push_back(p);
                control.reset();
                pen = p;
            } else {
                if (control) {
                    const FontPoint halfway = middle(*control, p);
                    curve(polygon, pen, *control, halfway);
                    pen = halfway;
                }
                control = p;
            }
        }
        // The contour is closed back to its start, with a curve if a control point is still
        // waiting. Both branches end on a copy of the start, which is why the pop that follows is
        // unconditional.
        if (control)
            curve(polygon, pen, *control, start);
        else
            polygon.push_back(start);
        // The polygon closes on its own: the copy of the start goes.
        polygon.pop_back();
        return polygon;
    }

    void curve(std::vector<FontPoint>& polygon, FontPoint a, FontPoint c, FontPoint b) const {
        // The distance between the middle of the curve and the middle of its chord, which is the
        // furthest the two drift apart.
        const float bend = std::hypot(a.x - 2.0f * c.x + b.x, a.y - 2.0f * c.y + b.y) * 0.25f;
        // Splitting into n pieces cuts that distance by n squared, hence the square root. With
        // 1000 units per em the tolerance is 1: from (0,0) by way of (100,100) to (200,0) the bend
        // is 50, the root about 7.07, so 8 pieces. A straight run gets 1, and the cap of 16 keeps
        // the tolerance up to a bend of 256 times its size.
        const int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / tolerance_))), 1, 16);
        // Starts at 1 because `a` is already in the polygon; the last step has t = 1 and lands on
        // `b`.
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float u = 1.0f - t;
            polygon.push_back({ u * u * a.x + 2.0f * u * t * c.x + t * t * b.x,
                                u * u * a.y + 2.0f * u * t * c.y + t * t * b.y });
        }
    }

    Outline composite(const Bytes& data, int depth) const {
        Outline outline;
        std::size_t at = 10;
        // Set only to enter the loop; from then on each record's own flags say whether another
        // follows.
        std::uint16_t flags = k_more_components;
        while (flags & k_more_components) {
            flags = data.u16(at);
            const std::uint16_t component = data.u16(at + 2);
            at += 4;
            float dx = 0.0f;
            float dy = 0.0f;
            if (flags & k_args_are_words) {
                dx = data.i16(at);
                dy = data.i16(at + 2);
                at += 4;
            } else {
                // Read even when the arguments turn out to be point numbers, since `at` must move
                // past them to reach the scale.
                dx = data.i8(at);
                dy = data.i8(at + 1);
                at += 2;
            }
            // Components placed by matching points are not used by our face;
            // they stay where they are drawn.
            if (!(flags & k_args_are_xy))
                dx = dy = 0.0f;
            float xx = 1.0f, xy = 0.0f, yx = 0.0f, yy = 1.0f;
            // At most one kind of scale is read, in this order; with none the matrix stays the
            // identity. A stored 8192 is 8192 / 16384 = 0.5.
            if (flags & k_have_scale) {
                xx = yy = data.f2dot14(at);
                at += 2;
            } else if (flags & k_have_xy_scale) {
                xx = data.f2dot14(at);
                yy = data.f2dot14(at + 2);
                at += 4;
            } else if (flags & k_have_two_by_two) {
                xx = data.f2dot14(at);
                xy = data.f2dot14(at + 2);
                yx = data.f2dot14(at + 4);
                yy = data.f2dot14(at + 6);
                at += 8;
            }
            // Parts come back already flattened and placed by their own composites, so each level
            // applies just its own matrix and then its offset, which is not scaled. Both new
            // coordinates are worked out from the old point before it is overwritten.
            for (auto polygon : outline_of_component(component, depth)) {
                for (auto& p : polygon)
                    p = { xx * p.x + yx * p.y + dx, xy * p.x + yy * p.y + dy };
                outline.push_back(std::move(polygon));
            }
        }
        return outline;
    }

    // The only place depth grows, so a glyph that contains itself ends in Malformed instead of
    // endless recursion.
    Outline outline_of_component(std::size_t glyph, int depth) const { return outline(glyph, depth + 1); }

    Bytes glyf_;
    Bytes loca_;
    bool long_offsets_;
    std::size_t glyph_count_;
    float tolerance_;
};

/** Adds one character's glyph, joining it to the run before when it follows on. */
void add_character(std::vector<FontCharRange>& ranges, char32_t character, std::uint32_t glyph) {
    // Glyph 0 is the missing glyph, which a lookup returns anyway for characters outside the
    // ranges.
    if (glyph == 0)
        return;
    if (!ranges.empty()) {
        auto& last = ranges.back();
        // Both the character and its glyph must follow on. If 65 and 66 map to 36 and 37, then 67
        // with glyph 38 extends the run to 65..67, while 67 with glyph 50 starts a new one.
        if (character == last.last + 1 && glyph == last.first_glyph + (character - last.first)) {
            last.last = character;
            return;
        }
    }
    ranges.push_back({ character, character, glyph });
}

// Reads the two-byte format 4: four parallel arrays with one entry per segment, for end, start,
// delta and range offset, and two unused bytes after the ends. The segment count is stored
// doubled.
std::vector<FontCharRange> segments_of(const Bytes& cmap) {
    const std::size_t segments = cmap.u16(6) / 2;
    cmap.need(16, segments * 8);
    std::vector<FontCharRange> ranges;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::uint32_t end = cmap.u16(14 + 2 * i);
        const std::uint32_t start = cmap.u16(16 + 2 * segments + 2 * i);
        const std::uint16_t delta = cmap.u16(16 + 4 * segments + 2 * i);
        const std::size_t range_at = 16 + 6 * segments + 2 * i;
        const std::uint16_t range_offset = cmap.u16(range_at);
        if (start > end)
            throw Malformed{};
        // 0xFFFF is left out: it marks the closing segment and is no character.
        for (std::uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
            std::uint32_t glyph = 0;
            if (range_offset == 0) {
                // The sum wraps at 16 bits, so a delta can act as a negative one: character 65
                // with delta 65507 gives 65572, which wraps to glyph 36.
                glyph = (c + delta) & 0xFFFFu;
            } else {
                // The offset is counted in bytes from the place where it is itself stored, hence
                // range_at. A zero found there means no glyph and must not have the delta added.
                glyph = cmap.u16(range_at + range_offset + 2 * (c - start));
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFFu;
            }
            add_character(ranges, static_cast<char32_t>(c), glyph);
        }
    }
    return ranges;
}

// Reads format 12: 12-byte groups of first character, last character and first glyph, in 32 bits
// each. Checking the full size first stops an absurd group count before the loop starts.
std::vector<FontCharRange> groups_of(const Bytes& cmap) {
    const std::size_t groups = cmap.u32(12);
    cmap.need(16, groups * 12);
    std::vector<FontCharRange> ranges;
    for (std::size_t i = 0; i < groups; ++i) {
        const std::uint32_t first = cmap.u32(16 + 12 * i);
        const std::uint32_t last = cmap.u32(20 + 12 * i);
        const std::uint32_t glyph = cmap.u32(24 + 12 * i);
        if (first > last || last > 0x10FFFF)
            throw Malformed{};
        ranges.push_back({ first, last, glyph });
    }
    return ranges;
}

/** The Unicode character map: the full-range table when the font has one,
    else the two-byte one. */
std::vector<FontCharRange> characters_of(const Bytes& cmap, std::size_t glyph_count) {
    std::optional<Bytes> full;
    std::optional<Bytes> basic;
    const std::uint16_t count = cmap.u16(2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t platform = cmap.u16(4 + 8 * i);
        const std::uint16_t encoding = cmap.u16(6 + 8 * i);
        // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 is the two-byte Unicode
        // map and 10 the full one.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode)
            continue;
        const Bytes sub = cmap.from(cmap.u32(8 + 8 * i));
        const std::uint16_t format = sub.u16(0);
        if (format == 12 && !full)
            full = sub;
        else if (format == 4 && !basic)
            basic = sub;
    }
    if (!full && !basic)
        throw Malformed{};
    auto ranges = full ? groups_of(*full) : segments_of(*basic);
    // Order and no overlap are what glyph_index's binary search relies on; a range that starts
    // inside one already kept is dropped whole.
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FontCharRange> kept;
    for (auto range : ranges) {
        if (!kept.empty() && range.first <= kept.back().last)
            continue;
        // Characters past the last glyph have none.
        if (range.first_glyph >= glyph_count)
            continue;
        // Cuts a range where the glyphs run out: with 100 glyphs, 65..200 starting at glyph 90
        // keeps 65..74, for glyphs 90 to 99.
        range.last = std::min<char32_t>(range.last, range.first + static_cast<char32_t>(glyph_count - 1 - range.first_glyph));
        kept.push_back(range);
    }
    return kept;
}

PlotFont parse_or_throw(std::span<const unsigned char> data) {
    const Bytes file(data);
    const Bytes head = table(file, "head");
    const Bytes hhea = table(file, "hhea");
    const Bytes maxp = table(file, "maxp");
    const Bytes hmtx = table(file, "hmtx");

    const std::uint16_t units_per_em = head.u16(18);
    const std::int16_t loca_format = head.i16(50);
    // The lower limit on the em also keeps the flattening tolerance above zero, which curve
    // divides by.
    if (units_per_em < 16 || (loca_format != 0 && loca_format != 1))
        throw Malformed{};
    const std::size_t glyph_count = maxp.u16(4);
    const std::size_t metrics = hhea.u16(34);
    // At least one glyph means glyph 0 exists, and at least one metric means `metrics - 1` cannot
    // wrap.
    if (glyph_count == 0 || metrics == 0 || metrics > glyph_count)
        throw Malformed{};
    hmtx.need(0, metrics * 4);

    PlotFont font;
    font.ascender = hhea.i16(4);
    font.descender = hhea.i16(6);
    // Ensures a face that parses has a height above zero.
    if (!(font.ascender - font.descender > 0.0f))
        throw Malformed{};
    font.characters = characters_of(table(file, "cmap"), glyph_count);

    const GlyphReader reader(table(file, "glyf"), table(file, "loca"), loca_format == 1, glyph_count,
                             static_cast<float>(units_per_em));
    font.glyphs.resize(glyph_count);
    for (std::size_t g = 0; g < glyph_count; ++g) {
        // Glyphs past the last metric share its advance, as in fixed-width fonts: with 3 metrics,
        // glyph 7 uses record 2, at byte 8.
        font.glyphs[g].advance = hmtx.u16(std::min(g, metrics - 1) * 4);
        font.glyphs[g].outline = reader.outline(g);
    }
    return font;
}

} // namespace

std::size_t PlotFont::glyph_index(char32_t character) const noexcept {
    // Finds the first range that starts after the character, so only the one before it can hold
    // it. With 65..90 from glyph 36 and 97..122 from glyph 62, 99 gives 62 + 2 = 64, while 91
    // falls past 90 and gives 0.
    auto after = std::upper_bound(characters.begin(), characters.end(), character,
                                  [](char32_t c, const FontCharRange& range) { return c < range.first; });
    if (after == characters.begin())
        return 0;
    const auto& range = *std::prev(after);
    if (character > range.last)
        return 0;
    const std::size_t glyph = range.first_glyph + (character - range.first);
    // The fields are public, so a face filled in by hand may map past its glyphs; parse itself
    // clips the ranges.
    return glyph < glyphs.size() ? glyph : 0;
}

const FontGlyph& PlotFont::glyph_for(char32_t character) const noexcept {
    // Static, so that the returned reference stays valid. The check for an empty face is needed
    // because glyph_index returns 0 there too, with no glyph 0 to refer to.
    static const FontGlyph nothing{};
    return glyphs.empty() ? nothing : glyphs[glyph_index(character)];
}

PlotFont PlotFont::parse(std::span<const unsigned char> data) {
    // A half-filled font is discarded with the exception. Only Malformed is caught; running out of
    // memory still reaches the caller.
    try {
        return parse_or_throw(data);
    } catch (const Malformed&) {
        return PlotFont{};
    }
}

// Goes through parse, so unreadable data shows up as an empty face and not as an exception.
PlotFont PlotFont::read() { return parse(editors::inter_regular_data()); }

} // namespace orvella::ui::plots_detail
