/*
 * Draws plots into an RGBA picture of fixed size held in memory and packs it as a PNG. Rectangles
 * overwrite whole pixels; lines and text first work out how much of each pixel they cover and hand
 * that share to `blend`, which clips to the canvas and mixes the colours. Text goes from UTF-8
 * bytes to characters, to font outlines, to a CoverageBox that turns edges into coverage. Later
 * calls paint over earlier ones, so drawing order matters. Alpha is set to 255 at construction and
 * no drawing touches it, which lets the PNG leave it out.
 */
#include "orvella/ui/plots/plot_canvas.hpp"

#include "orvella/core/numeric.hpp"
#include "plots/plot_font.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

namespace orvella::ui {

namespace {

using plots_detail::FontPoint;
using plots_detail::PlotFont;

// The colour reads 0xRRGGBB: 0x3366cc gives 0x33, 0x66, 0xcc. Bits above the low 24 are ignored.
std::array<std::uint8_t, 3> channels_of(std::uint32_t colour) {
    return { static_cast<std::uint8_t>((colour >> 16) & 0xff), static_cast<std::uint8_t>((colour >> 8) & 0xff),
             static_cast<std::uint8_t>(colour & 0xff) };
}

/** The next character of UTF-8 text; a broken sequence gives one U+FFFD per byte. */
char32_t next_character(std::string_view& text) {
    // The text must not be empty; the callers loop until it is. At least one byte is taken off in
    // every case, so those loops end.
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xf0 && lead < 0xf8) {
        length = 4;
        value = lead & 0x07u;
    } else if (lead >= 0xe0) {
        length = lead < 0xf0 ? 3 : 1;
        value = lead & 0x0fu;
    } else if (lead >= 0xc2) {
        length = 2;
        value = lead & 0x1fu;
    } else if (lead >= 0x80) {
        text.remove_prefix(1);
        return 0xfffd;
    }
    // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29, which is
    // 0xE9. A sequence cut off by the end of the text skips this block.
    if (length > 1 && text.size() >= length) {
        bool whole = true;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[i]);
            whole = whole && (next & 0xc0u) == 0x80u;
            value = (value << 6) | (next & 0x3fu);
        }
        if (whole) {
            text.remove_prefix(length);
            return value;
        }
    }
    if (length > 1 || lead >= 0x80) {
        // Only the lead byte goes, so a good character after a broken sequence survives: E2 82 41
        // gives U+FFFD twice and then "A".
        text.remove_prefix(1);
        return 0xfffd;
    }
    text.remove_prefix(1);
    return value;
}

/** Signed-area coverage of polygons placed on a small pixel box: each edge
    adds its area to the cells it crosses, and a running sum over the cells,
    row after row, gives how much of each pixel lies inside. The box has
    one spare column that takes what is left of every row's sum. */
class CoverageBox {
public:
    CoverageBox(int w, int h) : w_(w), h_(h), cells_(static_cast<std::size_t>(w + 1) * (h + 1), 0.0f) {}

    void line(FontPoint from, FontPoint to) {
        // A level edge changes no row's coverage, and the slope below would divide by zero.
        if (from.y == to.y)
            return;
        // Edges are walked downwards; the sign remembers the original direction, so the two sides
        // of a shape cancel to its right and a hole wound the other way subtracts.
        float direction = 1.0f;
        if (from.y > to.y) {
            std::swap(from, to);
            direction = -1.0f;
        }
        const float dxdy = (to.x - from.x) / (to.y - from.y);
        const int stride = w_ + 1;
        const int first_row = std::max(0, static_cast<int>(std::floor(from.y)));
        const int end_row = std::min(h_, static_cast<int>(std::ceil(to.y)));
        // An edge that starts above the box enters it at row 0.
        float x = from.x + dxdy * std::max(0.0f, static_cast<float>(first_row) - from.y);
        for (int row = first_row; row < end_row; ++row) {
            const float top = std::max(static_cast<float>(row), from.y);
            const float bottom = std::min(static_cast<float>(row + 1), to.y);
            const float dy = bottom - top;
            const float x_next = x + dxdy * dy;
            const float d = dy * direction;
            float* cells = cells_.data() + static_cast<std::size_t>(row) * stride;
            // An edge left of the box counts at column 0 and still covers the whole row; one right
            // of it lands in the spare column and paints nothing.
            const float left = std::clamp(std::min(x, x_next), 0.0f, static_cast<float>(w_));
            const float right = std::clamp(std::max(x, x_next), 0.0f, static_cast<float>(w_));
            const float left_floor = std::floor(left);
            const int left_cell = static_cast<int>(left_floor);
            const int right_cell = static_cast<int>(std::ceil(right));
            if (right_cell <= left_cell + 1) {
                // Within one cell: the share right of the edge's middle stays in it.
                const float middle = 0.5f * (left + right) - left_floor;
                // A vertical edge at 2.25 over a full row puts 0.75 in cell 2 and 0.25 in cell 3:
                // the running sum is 0.75 there and 1 from then on.
                cells[left_cell] += d - d * middle;
                if (left_cell + 1 <= w_)
                    cells[left_cell + 1] += d * middle;
            } else {
                // The edge crosses several cells. From 0.5 to 2.5 over a full row, slope is 0.5
                // and both end areas are 0.0625; the cells get 0.0625, 0.4375, 0.4375, 0.0625, and
                // the running sum reads 0.0625, 0.5, 0.9375, 1. The shares have to add up to `d`,
                // or the rest of the row would be off.
                const float slope = 1.0f / (right - left);
                const float left_fraction = left - left_floor;
                const float first_area = 0.5f * slope * (1.0f - left_fraction) * (1.0f - left_fraction);
                const float right_fraction = right - static_cast<float>(right_cell) + 1.0f;
                const float last_area = 0.5f * slope * right_fraction * right_fraction;
                cells[left_cell] += d * first_area;
                if (right_cell == left_cell + 2) {
                    cells[left_cell + 1] += d * (1.0f - first_area - last_area);
                } else {
                    const float second_area = slope * (1.5f - left_fraction);
                    cells[left_cell + 1] += d * (second_area - first_area);
                    for (int cell = left_cell + 2; cell < right_cell - 1; ++cell)
                        cells[cell] += d * slope;
                    const float before_last = second_area + static_cast<float>(right_cell - left_cell - 3) * slope;
                    cells[right_cell - 1] += d * (1.0f - before_last - last_area);
                }
                if (right_cell <= w_)
                    cells[right_cell] += d * last_area;
            }
            x = x_next;
        }
    }

    /** Calls `paint(column, row, coverage)` for every pixel with some coverage. */
    template <class Paint>
    void walk(Paint&& paint) const {
        // The sum runs on from row to row without a reset: for closed outlines the edges of a row
        // add up to zero, apart from rounding, by the spare column. The absolute value makes
        // either winding direction work, and the cap at 1 covers overlapping outlines.
        float sum = 0.0f;
        const int stride = w_ + 1;
        for (int row = 0; row < h_; ++row) {
            for (int column = 0; column < stride; ++column) {
                sum += cells_[static_cast<std::size_t>(row) * stride + column];
                const float coverage = std::min(std::fabs(sum), 1.0f);
                if (column < w_ && coverage > 0.0f)
                    paint(column, row, coverage);
            }
        }
    }

private:
    int w_;
    int h_;
    // Changes in signed coverage from one cell to the next, not coverage itself, in rows of w_ +
    // 1.
    std::vector<float> cells_;
};

/** Far enough outside the canvas that clamping changes nothing drawn, near
    enough that every int conversion stays defined. */
float bounded(float v) {
    return std::clamp(v, -4096.0f, 4096.0f);
}

/** Distance from (px, py) to the piece a-b. */
float distance_to_piece(float px, float py, std::pair<float, float> a, std::pair<float, float> b) {
    // `t` is the nearest point's place along the piece, held to its ends: for (0,0) to (10,0), the
    // point (12,0) gives 1.2, held at 1, and a distance of 2. A piece of no length keeps `t` at 0
    // and measures to its one point.
    const float dx = b.first - a.first;
    const float dy = b.second - a.second;
    const float length_squared = dx * dx + dy * dy;
    float t = 0.0f;
    if (length_squared > 0.0f)
        t = std::clamp(((px - a.first) * dx + (py - a.second) * dy) / length_squared, 0.0f, 1.0f);
    return std::hypot(px - (a.first + t * dx), py - (a.second + t * dy));
}

struct PngSink {
    std::vector<std::uint8_t> bytes;
};

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

// Given no flush function, libpng falls back to one that treats the io pointer as a FILE, so an
// empty function is passed for the memory sink.
void flush_nothing(png_structp) {}

} // namespace

PlotCanvas::PlotCanvas() : font_(std::make_unique<PlotFont>(PlotFont::read())) {
    picture_.width = width;
    picture_.height = height;
    picture_.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    const auto [r, g, b] = channels_of(background);
    for (std::size_t i = 0; i < picture_.pixels.size(); i += 4) {
        picture_.pixels[i] = r;
        picture_.pixels[i + 1] = g;
        picture_.pixels[i + 2] = b;
        picture_.pixels[i + 3] = 255;
    }
}

// Defaulted here, where PlotFont is a complete type, as its unique_ptr needs in order to delete
// it. A moved-from canvas has no font, so it must not measure or draw text.
PlotCanvas::~PlotCanvas() = default;
PlotCanvas::PlotCanvas(PlotCanvas&&) noexcept = default;
PlotCanvas& PlotCanvas::operator=(PlotCanvas&&) noexcept = default;

void PlotCanvas::fill_rect(std::uint32_t colour, float x, float y, float w, float h) {
    // The edges are rounded, not the size, so rectangles sharing an edge meet there: 0 to 2.5 and
    // 2.5 to 5 fill columns 0 to 2 and 3 to 4. A width below one pixel is raised to one: x 10.2
    // with width 0.1 fills column 10.
    const double left = round_half_away(static_cast<double>(x));
    const double top = round_half_away(static_cast<double>(y));
    const double right = std::max(round_half_away(static_cast<double>(x) + static_cast<double>(w)), left + 1.0);
    const double bottom = std::max(round_half_away(static_cast<double>(y) + static_cast<double>(h)), top + 1.0);
    // Checked before the casts, since converting NaN to int is undefined; an infinite edge drops
    // the whole rectangle rather than filling to the border.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return;
    const int x0 = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(width)));
    const int x1 = static_cast<int>(std::clamp(right, 0.0, static_cast<double>(width)));
    const int y0 = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(height)));
    const int y1 = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(height)));
    const auto [r, g, b] = channels_of(colour);
    for (int row = y0; row < y1; ++row) {
        std::uint8_t* p = picture_.pixels.data() + (static_cast<std::size_t>(row) * width + x0) * 4;
        for (int column = x0; column < x1; ++column, p += 4) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

void PlotCanvas::blend(int x, int y, std::uint32_t colour, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const auto source = channels_of(colour);
    std::uint8_t* p = picture_.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    const double c = static_cast<double>(coverage);
    for (int i = 0; i < 3; ++i) {
        // A channel of 255 under a colour of 0 at coverage 0.25 gives 191.25, stored as 191.
        const double mixed = static_cast<double>(p[i]) * (1.0 - c) + static_cast<double>(source[i]) * c;
        p[i] = static_cast<std::uint8_t>(std::clamp(round_half_away(mixed), 0.0, 255.0));
    }
}

void PlotCanvas::draw_polyline(std::span<const std::pair<float, float>> points, std::uint32_t colour) {
    std::vector<std::pair<float, float>> kept;
    kept.reserve(points.size());
    // Points that are not finite are left out, and their neighbours are joined directly, with no
    // gap in the line.
    for (const auto& [x, y] : points)
        if (std::isfinite(x) && std::isfinite(y))
            kept.emplace_back(bounded(x), bounded(y));
    if (kept.size() < 2)
        return;
    // Coverage of a pixel is that of its centre's distance to the nearest
    // piece: a 1-pixel ramp centred on the line's edge (1 pixel out). Taking
    // the largest over the pieces gives round joins and caps without
    // covering a pixel twice.
    constexpr float k_reach = 1.5f;
    float min_x = kept[0].first, max_x = min_x, min_y = kept[0].second, max_y = min_y;
    for (const auto& [x, y] : kept) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    const int box_x0 = std::clamp(static_cast<int>(std::floor(min_x - k_reach)), 0, width);
    const int box_x1 = std::clamp(static_cast<int>(std::ceil(max_x + k_reach)) + 1, 0, width);
    const int box_y0 = std::clamp(static_cast<int>(std::floor(min_y - k_reach)), 0, height);
    const int box_y1 = std::clamp(static_cast<int>(std::ceil(max_y + k_reach)) + 1, 0, height);
    if (box_x0 >= box_x1 || box_y0 >= box_y1)
        return;
    const int box_w = box_x1 - box_x0;
    std::vector<float> coverage(static_cast<std::size_t>(box_w) * (box_y1 - box_y0), 0.0f);
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        const auto a = kept[i];
        const auto b = kept[i + 1];
        const int x0 = std::clamp(static_cast<int>(std::floor(std::min(a.first, b.first) - k_reach)), box_x0, box_x1);
        const int x1 =
            std::clamp(static_cast<int>(std::ceil(std::max(a.first, b.first) + k_reach)) + 1, box_x0, box_x1);
        const int y0 =
            std::clamp(static_cast<int>(std::floor(std::min(a.second, b.second) - k_reach)), box_y0, box_y1);
        const int y1 =
            std::clamp(static_cast<int>(std::ceil(std::max(a.second, b.second) + k_reach)) + 1, box_y0, box_y1);
        for (int row = y0; row < y1; ++row) {
            float* cells = coverage.data() + static_cast<std::size_t>(row - box_y0) * box_w - box_x0;
            for (int column = x0; column < x1; ++column) {
                const float d = distance_to_piece(static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f,
                                                  a, b);
                // Full within half a pixel of the line, half at a distance of 1, nothing from 1.5
                // on: a line about 2 pixels wide.
                const float c = std::clamp(k_reach - d, 0.0f, 1.0f);
                cells[column] = std::max(cells[column], c);
            }
        }
    }
    for (int row = box_y0; row < box_y1; ++row)
        for (int column = box_x0; column < box_x1; ++column) {
            const float c = coverage[static_cast<std::size_t>(row - box_y0) * box_w + (column - box_x0)];
            if (c > 0.0f)
                blend(column, row, colour, c);
        }
}

float PlotCanvas::text_width(std::string_view text, float size) const {
    // `size` spans ascender to descender: with 1900 and -500 the em is 2400, so size 12 scales by
    // 0.005. A font without height scales to 0 and its text has no width.
    const float em = font_->ascender - font_->descender;
    const float scale = em > 0.0f ? size / em : 0.0f;
    float total = 0.0f;
    while (!text.empty())
        total += font_->glyph_for(next_character(text)).advance * scale;
    return total;
}

void PlotCanvas::draw_text(std::uint32_t colour, std::string_view text, float x, float y, float size,
                           float anchor) {
    const float em = font_->ascender - font_->descender;
    const float scale = em > 0.0f ? size / em : 0.0f;
    // Anchor 0 starts the text at x, 0.5 centres it and 1 ends it there. This relies on
    // `text_width` decoding and scaling exactly as the loop below does.
    float pen = x - anchor * text_width(text, size);
    if (!std::isfinite(pen) || !std::isfinite(y) || !std::isfinite(scale))
        return;
    while (!text.empty()) {
        const auto& glyph = font_->glyph_for(next_character(text));
        // A glyph without an outline or with the pen far outside draws nothing but still advances
        // the pen, so text that starts left of the canvas runs into it at the right place.
        if (!glyph.outline.empty() && pen > -4096.0f && pen < 4096.0f && y > -4096.0f && y < 4096.0f) {
            // The outline on the canvas: font units scaled, y flipped, the
            // pen's fractions kept.
            float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
            for (const auto& polygon : glyph.outline)
                for (const auto& p : polygon) {
                    min_x = std::min(min_x, pen + p.x * scale);
                    max_x = std::max(max_x, pen + p.x * scale);
                    min_y = std::min(min_y, y - p.y * scale);
                    max_y = std::max(max_y, y - p.y * scale);
                }
            const int box_x = static_cast<int>(std::floor(min_x));
            const int box_y = static_cast<int>(std::floor(min_y));
            const int box_w = static_cast<int>(std::ceil(max_x)) - box_x;
            const int box_h = static_cast<int>(std::ceil(max_y)) - box_y;
            const bool visible = box_x + box_w > 0 && box_x < width && box_y + box_h > 0 && box_y < height;
            if (box_w > 0 && box_h > 0 && visible) {
                CoverageBox box(box_w, box_h);
                for (const auto& polygon : glyph.outline)
                    for (std::size_t i = 0; i < polygon.size(); ++i) {
                        const auto& a = polygon[i];
                        // The last point joins the first. An outline left open would carry its sum
                        // into the following pixels and rows.
                        const auto& b = polygon[(i + 1) % polygon.size()];
                        box.line({ pen + a.x * scale - static_cast<float>(box_x), y - a.y * scale - static_cast<float>(box_y) },
                                 { pen + b.x * scale - static_cast<float>(box_x), y - b.y * scale - static_cast<float>(box_y) });
                    }
                box.walk([&](int column, int row, float c) { blend(box_x + column, box_y + row, colour, c); });
            }
        }
        pen += glyph.advance * scale;
    }
}

std::vector<std::uint8_t> PlotCanvas::encode_png() const {
    // On the heap because libpng may jump back to setjmp: the bytes grow after that call, and a
    // local changed in between would hold no certain value.
    auto sink = std::make_unique<PngSink>();
    sink->bytes.reserve(64 * 1024);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // Built before setjmp, so that a jump does not skip the destructor of an object made after it.
    std::vector<png_const_bytep> rows(height);
    for (int row = 0; row < height; ++row)
        rows[static_cast<std::size_t>(row)] = picture_.pixels.data() + static_cast<std::size_t>(row) * width * 4;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, sink.get(), append_png_bytes, flush_nothing);
    // Every pixel is opaque, so the picture goes out as RGB; plots are
    // large flat areas, which the Sub filter and fast deflate keep small.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1); // deflate's fastest level
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // This makes libpng drop the fourth byte of each pixel when writing RGB; it has to stand
    // before the rows.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The bytes are a member behind a pointer, so the return would copy them without the move.
    return std::move(sink->bytes);
}

std::array<std::uint8_t, 4> PlotCanvas::pixel(int x, int y) const {
    // The caller keeps x in 0..width - 1 and y in 0..height - 1.
    const std::uint8_t* p = picture_.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}

} // namespace orvella::ui
