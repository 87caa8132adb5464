#include "plot_font.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

namespace orvella::ui::plots_detail {

namespace {

// The face is drawn on a grid: baseline 0, x-height 7, capitals and
// ascenders 10, descenders -3. The size of a text spans ascender to
// descender of the face (12 to -4), so a 16-pixel text has a 1-pixel grid.
constexpr float k_ascender = 12.0f;
constexpr float k_descender = -4.0f;
// Half the width of every stroke: a little over a pixel at 13 to 15 pixels.
constexpr float k_half_stroke = 0.62f;

struct GlyphLines {
    float advance;
    std::string_view lines; ///< strokes split by '|', points "x,y", arcs "a:cx,cy,rx,ry,from,to" (degrees)
};

// Printable ASCII from the space to the tilde, in order.
constexpr std::array<GlyphLines, 95> k_ascii{ {
    { 3.0f, "" },                                                                  // space
    { 3.0f, "1.5,10 1.5,3|1.5,0.3 1.5,0.7" },                                      // !
    { 4.0f, "1.2,10 1.2,7.5|2.8,10 2.8,7.5" },                                     // "
    { 8.0f, "3,0 3.8,10|5.2,0 6,10|1,3.3 7,3.3|1.3,6.7 7.3,6.7" },                 // #
    { 7.0f, "a:3.5,7.2,2.4,2.1,20,270 a:3.5,3,2.4,2.1,90,-160|3.5,10.3 3.5,-0.5" }, // $
    { 9.0f, "a:2.2,7.8,1.5,2,0,360|a:6.8,2.2,1.5,2,0,360|7,10 2,0" },              // %
    { 8.0f, "7.5,0 2.3,6.6 a:3.5,8.3,1.5,1.7,215,-35 a:3.3,2.5,2.3,2.5,135,360 7,4.5" }, // &
    { 2.5f, "1.25,10 1.25,7.5" },                                                  // '
    { 4.0f, "a:4.5,4,3,6.5,125,235" },                                             // (
    { 4.0f, "a:-0.5,4,3,6.5,55,-55" },                                             // )
    { 6.0f, "3,10 3,6|1.2,9.2 4.8,6.8|4.8,9.2 1.2,6.8" },                          // *
    { 7.0f, "3.5,1.5 3.5,7.5|0.5,4.5 6.5,4.5" },                                   // +
    { 3.0f, "1.6,0.8 1.6,0 0.8,-2" },                                              // ,
    { 5.0f, "1,4 4,4" },                                                           // -
    { 3.0f, "1.5,0.2 1.5,0.6" },                                                   // .
    { 5.0f, "0.5,-1 4.5,10.5" },                                                   // /
    { 7.0f, "a:3.5,5,2.6,5,0,360" },                                               // 0
    { 7.0f, "1.5,8 3.8,10 3.8,0" },                                                // 1
    { 7.0f, "a:3.5,7.3,2.5,2.7,160,-30 1,0 6,0" },                                 // 2
    { 7.0f, "a:3.4,7.6,2.3,2.4,150,-90 a:3.4,2.6,2.7,2.6,90,-150" },               // 3
    { 7.0f, "5,0 5,10 0.8,3 6.5,3" },                                              // 4
    { 7.0f, "6,10 1.6,10 1.2,5.6 a:3.6,3.2,2.6,3.2,125,-150" },                    // 5
    { 7.0f, "a:3.5,3.2,2.5,3.2,0,360|a:5.5,3.2,4.5,6.8,180,100" },                 // 6
    { 7.0f, "1,10 6,10 2.5,0" },                                                   // 7
    { 7.0f, "a:3.5,7.6,2.2,2.4,0,360|a:3.5,2.6,2.6,2.6,0,360" },                   // 8
    { 7.0f, "a:3.5,6.8,2.5,3.2,0,360|a:1.5,6.8,4.5,6.8,0,-80" },                   // 9
    { 3.0f, "1.5,0.2 1.5,0.6|1.5,6.4 1.5,6.8" },                                   // :
    { 3.0f, "1.6,0.8 1.6,0 0.8,-2|1.5,6.4 1.5,6.8" },                              // ;
    { 7.0f, "6,8 1,4.5 6,1" },                                                     // <
    { 7.0f, "1,6 6,6|1,3 6,3" },                                                   // =
    { 7.0f, "1,8 6,4.5 1,1" },                                                     // >
    { 6.5f, "a:3.2,7.7,2.3,2.3,160,-60 3.2,3.5 3.2,2.8|3.2,0.3 3.2,0.7" },         // ?
    { 11.0f, "a:5.3,4,1.8,2.3,0,360|7.1,6.3 7.1,2.4 a:8.2,2.4,1.1,1.3,180,370 a:5.5,4,4.5,5.5,0,290" }, // @
    { 8.0f, "0.5,0 4,10 7.5,0|1.7,3.5 6.3,3.5" },                                  // A
    { 7.5f, "1,0 1,10 4.5,10 a:4.5,7.5,2,2.5,90,-90 1,5|4.5,5 a:4.5,2.5,2.3,2.5,90,-90 1,0" }, // B
    { 8.0f, "a:4.3,5,3.3,5,40,320" },                                              // C
    { 8.5f, "1,0 1,10 3,10 a:3,5,4,5,90,-90 1,0" },                                // D
    { 7.0f, "6,10 1,10 1,0 6,0|1,5 5.3,5" },                                       // E
    { 6.5f, "6,10 1,10 1,0|1,5 5.3,5" },                                           // F
    { 8.5f, "a:4.5,5,3.5,5,45,345 8,5 5,5" },                                      // G
    { 8.0f, "1,0 1,10|7,0 7,10|1,5 7,5" },                                         // H
    { 3.0f, "1.5,0 1.5,10" },                                                      // I
    { 6.0f, "5,10 5,3 a:3,3,2,3,0,-180" },                                         // J
    { 7.5f, "1,0 1,10|7,10 1,3.5|3.2,5.5 7,0" },                                   // K
    { 6.5f, "1,10 1,0 6,0" },                                                      // L
    { 9.5f, "1,0 1,10 4.75,1 8.5,10 8.5,0" },                                      // M
    { 8.0f, "1,0 1,10 7,0 7,10" },                                                 // N
    { 9.0f, "a:4.5,5,3.5,5,0,360" },                                               // O
    { 7.5f, "1,0 1,10 4.5,10 a:4.5,7.25,2.5,2.75,90,-90 1,4.5" },                  // P
    { 9.0f, "a:4.5,5,3.5,5,0,360|5.5,2 8,-0.5" },                                  // Q
    { 7.5f, "1,0 1,10 4.5,10 a:4.5,7.25,2.5,2.75,90,-90 1,4.5|4.3,4.5 7,0" },      // R
    { 7.5f, "a:3.75,7.5,2.75,2.5,20,270 a:3.75,2.5,2.75,2.5,90,-160" },            // S
    { 7.0f, "0.5,10 6.5,10|3.5,10 3.5,0" },                                        // T
    { 8.0f, "1,10 1,3.5 a:4,3.5,3,3.5,180,360 7,10" },                             // U
    { 8.0f, "0.5,10 4,0 7.5,10" },                                                 // V
    { 11.0f, "0.5,10 3,0 5.5,8.5 8,0 10.5,10" },                                   // W
    { 7.5f, "1,10 6.5,0|1,0 6.5,10" },                                             // X
    { 7.5f, "0.75,10 3.75,5 6.75,10|3.75,5 3.75,0" },                              // Y
    { 7.5f, "1,10 6.5,10 1,0 6.5,0" },                                             // Z
    { 4.0f, "3.2,11 1.2,11 1.2,-1.5 3.2,-1.5" },                                   // [
    { 5.0f, "0.5,10.5 4.5,-1" },                                                   // backslash
    { 4.0f, "0.8,11 2.8,11 2.8,-1.5 0.8,-1.5" },                                   // ]
    { 6.0f, "1,6 3,10 5,6" },                                                      // ^
    { 6.0f, "0,-1.5 6,-1.5" },                                                     // _
    { 4.0f, "1.2,10 2.6,8.5" },                                                    // `
    { 7.0f, "a:3.4,3.5,2.6,3.5,0,360|6,7 6,0" },                                   // a
    { 7.0f, "1,10 1,0|a:3.6,3.5,2.6,3.5,0,360" },                                  // b
    { 6.5f, "a:3.5,3.5,2.6,3.5,45,315" },                                          // c
    { 7.0f, "6,10 6,0|a:3.4,3.5,2.6,3.5,0,360" },                                  // d
    { 7.0f, "0.9,3.5 6,3.5 a:3.5,3.5,2.5,3.5,0,315" },                             // e
    { 4.5f, "a:3.4,8.3,1.4,1.7,60,180 2,0|0.5,7 4.2,7" },                          // f
    { 7.0f, "a:3.4,3.5,2.6,3.5,0,360|6,7 6,-1 a:3.5,-1,2.5,2,0,-160" },            // g
    { 7.0f, "1,10 1,0|1,4.5 a:3.5,4.5,2.5,2.5,180,0 6,0" },                        // h
    { 2.5f, "1.25,0 1.25,7|1.25,9.2 1.25,9.6" },                                   // i
    { 3.0f, "1.75,7 1.75,-1.5 a:0.5,-1.5,1.25,1.5,0,-120|1.75,9.2 1.75,9.6" },     // j
    { 6.5f, "1,0 1,10|5.8,7 1,2.5|2.8,4.2 6,0" },                                  // k
    { 2.5f, "1.25,0 1.25,10" },                                                    // l
    { 11.0f, "1,0 1,7|1,4.5 a:3.25,4.5,2.25,2.5,180,0 5.5,0|5.5,4.5 a:7.75,4.5,2.25,2.5,180,0 10,0" }, // m
    { 7.0f, "1,0 1,7|1,4.5 a:3.5,4.5,2.5,2.5,180,0 6,0" },                         // n
    { 7.0f, "a:3.5,3.5,2.6,3.5,0,360" },                                           // o
    { 7.0f, "1,7 1,-3|a:3.6,3.5,2.6,3.5,0,360" },                                  // p
    { 7.0f, "6,7 6,-3|a:3.4,3.5,2.6,3.5,0,360" },                                  // q
    { 4.5f, "1,0 1,7|1,4 a:3.7,4,2.7,3,180,75" },                                  // r
    { 6.0f, "a:3,5.25,2,1.75,30,270 a:3,1.75,2,1.75,90,-150" },                    // s
    { 4.5f, "2,9 2,1.5 a:3.5,1.5,1.5,1.5,180,290|0.5,7 4,7" },                     // t
    { 7.0f, "1,7 1,2.5 a:3.5,2.5,2.5,2.5,180,360|6,7 6,0" },                       // u
    { 6.5f, "0.5,7 3.25,0 6,7" },                                                  // v
    { 9.5f, "0.5,7 2.5,0 4.75,6 7,0 9,7" },                                        // w
    { 6.5f, "1,7 5.5,0|1,0 5.5,7" },                                               // x
    { 6.5f, "0.5,7 3.4,0|6,7 2.2,-3" },                                            // y
    { 6.0f, "1,7 5,7 1,0 5.2,0" },                                                 // z
    { 4.5f, "3.6,11 2.4,10.3 2.4,5.4 1,4.75 2.4,4.1 2.4,-0.8 3.6,-1.5" },          // {
    { 3.0f, "1.5,11 1.5,-2" },                                                     // |
    { 4.5f, "0.9,11 2.1,10.3 2.1,5.4 3.5,4.75 2.1,4.1 2.1,-0.8 0.9,-1.5" },        // }
    { 7.0f, "0.8,4 2,5.2 3.5,4.5 5,3.8 6.2,5" },                                   // ~
} };

// Shown for every character the face lacks: an empty box.
constexpr GlyphLines k_missing{ 7.0f, "1,0 6,0 6,10 1,10 1,0" };

/** The numbers of a token split at commas; parsing stops at the first bad one. */
std::vector<float> numbers_of(std::string_view text) {
    std::vector<float> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto piece = text.substr(0, comma);
        float value = 0.0f;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc{} || end != piece.data() + piece.size())
            break;
        out.push_back(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

/** The centre line of one stroke, arcs expanded into short straight pieces. */
std::vector<FontPoint> stroke_points(std::string_view stroke) {
    std::vector<FontPoint> points;
    while (!stroke.empty()) {
        const auto space = stroke.find(' ');
        const auto token = stroke.substr(0, space);
        if (token.starts_with("a:")) {
            const auto v = numbers_of(token.substr(2));
            if (v.size() == 6) {
                const float sweep = v[5] - v[4];
                const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / 15.0f)));
                for (int i = 0; i <= steps; ++i) {
                    const float degrees = v[4] + sweep * static_cast<float>(i) / static_cast<float>(steps);
                    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
                    points.push_back({ v[0] + v[2] * std::cos(radians), v[1] + v[3] * std::sin(radians) });
                }
            }
        } else if (!token.empty()) {
            const auto v = numbers_of(token);
            if (v.size() == 2)
                points.push_back({ v[0], v[1] });
        }
        if (space == std::string_view::npos)
            break;
        stroke.remove_prefix(space + 1);
    }
    return points;
}

/** A polygon winding clockwise (y up) around `points`. */
void add_clockwise(std::vector<std::vector<FontPoint>>& outline, std::vector<FontPoint> points) {
    float twice_area = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        twice_area += a.x * b.y - b.x * a.y;
    }
    if (twice_area > 0.0f)
        std::reverse(points.begin(), points.end());
    outline.push_back(std::move(points));
}

/** The filled outline of a stroke: a band along each piece and a round
    patch on each point, so joins and ends come out round. */
void outline_stroke(std::vector<std::vector<FontPoint>>& outline, const std::vector<FontPoint>& line) {
    constexpr int k_patch_corners = 8;
    for (const auto& p : line) {
        std::vector<FontPoint> patch;
        for (int k = 0; k < k_patch_corners; ++k) {
            const float radians =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(k_patch_corners);
            // Slightly larger than the band so the patch's flat sides reach its edge.
            const float r = k_half_stroke / std::cos(std::numbers::pi_v<float> / k_patch_corners);
            patch.push_back({ p.x + r * std::cos(radians), p.y + r * std::sin(radians) });
        }
        add_clockwise(outline, std::move(patch));
    }
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto& a = line[i];
        const auto& b = line[i + 1];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::hypot(dx, dy);
        if (!(length > 0.0f))
            continue;
        const float nx = -dy / length * k_half_stroke;
        const float ny = dx / length * k_half_stroke;
        add_clockwise(outline, { { a.x + nx, a.y + ny }, { b.x + nx, b.y + ny }, { b.x - nx, b.y - ny },
                                 { a.x - nx, a.y - ny } });
    }
}

FontGlyph glyph_of(const GlyphLines& lines) {
    FontGlyph glyph;
    glyph.advance = lines.advance;
    std::string_view rest = lines.lines;
    while (!rest.empty()) {
        const auto bar = rest.find('|');
        outline_stroke(glyph.outline, stroke_points(rest.substr(0, bar)));
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    return glyph;
}

} // namespace

std::size_t PlotFont::glyph_index(char32_t character) const noexcept {
    if (character < 0x20 || character > 0x7e)
        return 0;
    const std::size_t index = static_cast<std::size_t>(character - 0x20) + 1;
    return index < glyphs.size() ? index : 0;
}

PlotFont PlotFont::read() {
    PlotFont font;
    font.ascender = k_ascender;
    font.descender = k_descender;
    font.glyphs.reserve(k_ascii.size() + 1);
    font.glyphs.push_back(glyph_of(k_missing));
    for (const auto& lines : k_ascii)
        font.glyphs.push_back(glyph_of(lines));
    return font;
}

} // namespace orvella::ui::plots_detail
