/*
 * Paints the shared parts of the editors' graphs (background, frequency grid, filled curves, value
 * labels, markers) and lays out an editor's two-part panel while painting it. Grid lines and
 * labels go through one logarithmic mapping, so they agree with curve points that the caller maps
 * with the same x0 and width. The curve fills share one routine that builds a strip of vertex
 * pairs; they differ in their colours and in who owns the mesh.
 */
#include <orvella/editors/paint/graph_painters.hpp>

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include "text/number_text.hpp"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvella::editors {
namespace {

// r, g and b times a / 255, rounded; alpha a.
Rgba at_alpha(Rgba c, std::uint8_t a) {
    auto channel = [a](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * static_cast<float>(a) / 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), a};
}

Rgba opaque(Rgba c) { return {c.r, c.g, c.b, 255}; }

const float log_decades = std::log(1000.0f);

} // namespace

// 20 Hz lands on x0, 200 Hz a third of the way across and 20 kHz on x0 + width. The result is not
// clamped to that span: input below 1 Hz counts as 1 Hz, which keeps the logarithm finite but
// still lies about 0.43 widths left of x0.
float freq_to_x(float hz, float x0, float width) noexcept {
    return x0 + width * std::log(std::max(hz, 1.0f) / 20.0f) / log_decades;
}

std::string freq_label(float hz) {
    if (hz >= 1000.0f) {
        std::array<char, 32> buffer;
        // to_chars writes the shortest digits that read back as the same float and adds no
        // terminator, so the string is cut at the returned end: 1000 gives "1k" and 2500 gives
        // "2.5k".
        const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), hz / 1000.0f).ptr;
        std::string out(buffer.data(), end);
        out.push_back('k');
        return out;
    }
    return fixed(hz, 0, false, {});
}

void paint_graph_background(Painter& p, Rect rect, const Palette& pal) {
    p.rect_filled(rect, 8.0f, pal.dark ? pal.well : mix(pal.well, white, 0.82f));
    p.mesh(paint_gradient_rect(rect.shrink(1.0f), pal.dark ? Rgba::white_alpha(10) : transparent, transparent));
    p.rect_stroke(rect, 8.0f, {1.0f, pal.line});
}

void paint_freq_grid(Painter& p, Rect rect, const Palette& pal, std::span<const float> labels, float x0,
                     float width) {
    const Rgba bright = at_opacity(pal.text_weak, 0.16f);
    const Rgba faint = at_opacity(pal.text_weak, 0.06f);
    for (const float decade : {10.0f, 100.0f, 1000.0f, 10000.0f}) {
        for (int k = 1; k <= 9; ++k) {
            const float f = static_cast<float>(k) * decade;
            // Both ends stay in: the first decade starts at k = 2 (20 Hz) and the last one ends at
            // k = 2 (20 kHz). The bright lines are therefore those at 100 Hz, 1 kHz and 10 kHz.
            if (f < 20.0f || f > 20000.0f) {
                continue;
            }
            const float x = freq_to_x(f, x0, width);
            p.line_segment({x, rect.min.y}, {x, rect.max.y}, {1.0f, k == 1 ? bright : faint});
        }
    }
    for (const float f : labels) {
        p.text({freq_to_x(f, x0, width), rect.max.y + 5.0f}, {Align::Center, Align::Min}, freq_label(f),
               {monospace_family, 9.5f}, pal.text_weak);
    }
}

void paint_filled_curve(Painter& p, std::span<const Vec2> points, Rgba color, float baseline_y, float opacity) {
    // The cast truncates, so 0.5 gives 127, and 255 is reached only at full opacity. The alpha
    // held in color plays no part, as each case below replaces it.
    const auto a = static_cast<std::uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    const Rgba curve = a == 0 ? transparent : a == 255 ? opaque(color) : at_alpha(color, a);
    // Painted every frame: the strip keeps its storage from call to call.
    thread_local Mesh strip;
    baseline_strip_into(strip, points, baseline_y, curve, transparent);
    p.mesh(strip);
}

Mesh baseline_strip(std::span<const Vec2> points, float baseline_y, Rgba curve, Rgba baseline) {
    Mesh mesh;
    baseline_strip_into(mesh, points, baseline_y, curve, baseline);
    return mesh;
}

// Writes two vertices per point, the curve's at an even index and its partner on the baseline
// right after it, and six indices per gap between points. Resizing lets a reused mesh keep its
// storage.
void baseline_strip_into(Mesh& mesh, std::span<const Vec2> points, float baseline_y, Rgba curve, Rgba baseline) {
    if (points.size() < 2) {
        mesh.vertices.clear();
        mesh.indices.clear();
        return;
    }
    mesh.vertices.resize(points.size() * 2);
    mesh.indices.resize((points.size() - 1) * 6);
    Mesh::Vertex* v = mesh.vertices.data();
    for (const Vec2& pt : points) {
        *v++ = {pt, curve};
        *v++ = {{pt.x, baseline_y}, baseline};
    }
    std::uint32_t* index = mesh.indices.data();
    // Each step joins two neighbouring pairs into a quad of two triangles, (k, k+1, k+3) and (k,
    // k+3, k+2). Three points give six vertices, so end is 4, k takes 0 and 2, and twelve indices
    // are filled.
    for (std::uint32_t k = 0, end = static_cast<std::uint32_t>(mesh.vertices.size() - 2); k < end; k += 2) {
        index[0] = k;
        index[1] = k + 1;
        index[2] = k + 3;
        index[3] = k;
        index[4] = k + 3;
        index[5] = k + 2;
        index += 6;
    }
}

Mesh paint_baseline_fill(std::span<const Vec2> points, Rgba color, float baseline_y) {
    return baseline_strip(points, baseline_y, color, color);
}

void paint_tail_bar(Painter& p, Rect rect, Rgba color, float x_solid, float x_faded) {
    const Rgba solid = at_alpha(color, 51);
    Mesh mesh;
    mesh.vertices = {{{x_solid, rect.min.y}, solid},
                     {{x_solid, rect.max.y}, solid},
                     {{x_faded, rect.min.y}, transparent},
                     {{x_faded, rect.max.y}, transparent}};
    mesh.indices = {0, 1, 3, 0, 3, 2};
    p.mesh(mesh);
}

void paint_value_label(Painter& p, Rect bounds, std::string text, float x, float y) {
    const FontId font{monospace_family, 11.0f};
    const ImVec2 size = p.fonts() != nullptr ? p.fonts()->text_size(text, font) : ImVec2{0.0f, font.size};
    const Vec2 box{size.x + 14.0f, size.y + 8.0f};
    // The box sits 14 above the point, or 14 below it when it would come within 2 of the top
    // bound. A text height of 11 makes a box of 19: at y = 30 with a top bound of 0, top would be
    // -3, so it becomes 44.
    float top = y - 14.0f - box.y;
    if (top < bounds.min.y + 2.0f) {
        top = y + 14.0f;
    }
    // Too narrow a bounds for the box keeps it at the left bound.
    const float left = std::max(std::min(x - box.x / 2.0f, bounds.max.x - box.x - 2.0f), bounds.min.x + 2.0f);
    const Rect r = Rect::from_min_size({left, top}, box);
    p.rect(r, 5.0f, Rgba::black_alpha(215), {1.0f, Rgba::white_alpha(40)});
    p.text({left + 7.0f, top + 4.0f}, left_top, text, font, white);
}

void paint_led(Painter& p, Rgba color, bool on, Rgba off_fill, float x, float y) {
    if (on) {
        p.circle_filled({x, y}, 13.0f, at_alpha(color, 40));
        p.circle_filled({x, y}, 7.0f, opaque(color));
        p.circle_stroke({x, y}, 7.0f, {2.0f, white});
    } else {
        p.circle_filled({x, y}, 6.5f, off_fill);
        p.circle_stroke({x, y}, 6.5f, {2.2f, opaque(color)});
    }
}

EditorPanelLayout editor_panel_layout(Ui& ui, unsigned cards, const std::vector<std::vector<PanelSection>>& rows,
                                      float card_width, float row_height, float min_height) {
    const auto row_count = static_cast<float>(rows.size());
    // Each row is a title band of 18 plus row_height, with 10 between rows; the max keeps zero
    // rows from adding a negative gap. Two rows of 60 make 2 * 78 + 10 = 166.
    const float rows_h = row_count * (18.0f + row_height) + std::max(row_count - 1.0f, 0.0f) * 10.0f;
    // A NaN min_height means no minimum. The 24 is a margin of 12 above and 12 below the rows.
    const float ph = (std::isnan(min_height) ? rows_h : std::max(min_height, rows_h)) + 24.0f;
    // Placed without sensing: a hover claimed here would keep the pointer
    // from the knobs drawn on the panel afterwards.
    const Vec2 size{ui.available_width(), ph};
    const Rect a = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    ImGui::Dummy(size);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();

    const Rgba fill = pal.dark ? pal.well : pal.widget_fill;
    const Stroke outline = pal.dark ? Stroke{} : Stroke{1.0f, mix(pal.line, pal.widget_fill, 0.45f)};
    const Rect left_panel{a.min, {a.min.x + static_cast<float>(cards) * card_width + 24.0f, a.min.y + ph}};
    const Rect right_panel{{left_panel.max.x + 8.0f, a.min.y}, a.max};
    p.rect(left_panel, 8.0f, fill, outline);
    p.rect(right_panel, 8.0f, fill, outline);

    EditorPanelLayout out;
    for (unsigned j = 0; j < cards; ++j) {
        const float x = a.min.x + 12.0f + static_cast<float>(j) * card_width;
        out.cards.push_back({{x, a.min.y + 12.0f}, {x + card_width, a.min.y + ph - 12.0f}});
    }

    const Rgba faint = at_opacity(pal.text_weak, 0.16f);
    const Rgba title_ink = at_opacity(pal.text_weak, 0.85f);
    const float xs = right_panel.min.x + 12.0f;
    const float xe = a.max.x - 12.0f;
    // Centres the rows when min_height made the panel taller than they need: rows of 166 in a
    // panel of 224 start 12 + 17 below its top.
    float row_top = ((a.max.y - 12.0f) - (a.min.y + 12.0f) - rows_h) / 2.0f + a.min.y + 12.0f;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            p.line_segment({xs, row_top - 5.0f}, {xe, row_top - 5.0f}, {1.0f, faint});
        }
        unsigned total = 0;
        for (const PanelSection& s : rows[i]) {
            total += s.slots;
        }
        // Slots divide the width of their own row, so their widths can differ from row to row. The
        // max avoids a division by zero in a row without slots.
        const float unit = (xe - xs) / static_cast<float>(std::max(total, 1u));
        std::vector<Rect> slots;
        float x = xs;
        for (std::size_t k = 0; k < rows[i].size(); ++k) {
            const PanelSection& s = rows[i][k];
            if (k > 0) {
                p.line_segment({x, row_top + 2.0f}, {x, row_top + 18.0f + row_height - 2.0f}, {1.0f, faint});
            }
            p.text({x + 8.0f, row_top}, left_top, tr(s.title), semibold_font(9.5f), title_ink);
            for (unsigned slot = 0; slot < s.slots; ++slot) {
                slots.push_back({{x, row_top + 18.0f}, {x + unit, row_top + 18.0f + row_height}});
                x += unit;
            }
        }
        out.rows.push_back(std::move(slots));
        row_top += 18.0f + row_height + 10.0f;
    }
    return out;
}

} // namespace orvella::editors
