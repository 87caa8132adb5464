#include <orvella/editors/controls/meters.hpp>

#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/window/kept_layer.hpp>

#include "text/number_text.hpp"
#include "toolkit/context_texture.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvella::editors {
namespace {

constexpr Rgba red = Rgba::rgb(232, 72, 72);
constexpr Rgba yellow = Rgba::rgb(236, 200, 70);
constexpr Rgba green = Rgba::rgb(80, 200, 120);

struct Stop {
    float db;
    Rgba color;
};
constexpr Stop stops[] = {{-60, Rgba::rgb(40, 150, 90)},  {-18, Rgba::rgb(80, 200, 120)},
                          {-9, Rgba::rgb(200, 210, 80)},  {-3, Rgba::rgb(240, 170, 60)},
                          {0, Rgba::rgb(240, 80, 70)},    {6, Rgba::rgb(240, 80, 70)},
                          {12, Rgba::rgb(240, 80, 70)}};

std::uint8_t truncated(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Rgba blend_truncated(Rgba a, Rgba b, float t) {
    auto channel = [t](std::uint8_t x, std::uint8_t y) {
        const float fx = x;
        return truncated(fx + (static_cast<float>(y) - fx) * t);
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

// Each of red, green and blue c + (255 − c) × 0.35, truncated.
Rgba peak_line_color(float db) {
    const Rgba c = level_color(db);
    auto channel = [](std::uint8_t x) { return truncated(static_cast<float>(x) + (255.0f - x) * 0.35f); };
    return {channel(c.r), channel(c.g), channel(c.b), 255};
}

// The mesh of a meter's shapes, kept from call to call: cleared, it keeps
// its room, and the many meters of a mixer frame allocate nothing.
Mesh& scratch_mesh() {
    thread_local Mesh mesh;
    mesh.vertices.clear();
    mesh.indices.clear();
    return mesh;
}

// A picture one pixel wide of a line and two gaps, repeating: a meter's
// scale lines are one quad over it where its rows fall on pixels.
constexpr int k_scale_period = 3;

ImTextureID scale_texture(Ui& ui) {
    // White, so that the ink's colour is what shows, as over the atlas's
    // white texel; the gaps clear, so that they leave the pixels as they are.
    const auto texture = context_texture(ui, "meter-scale", 1, k_scale_period,
                                         { .linear = false, .repeat = true, .mipmaps = false }, [] {
                                             return std::vector<std::uint8_t>{ 255, 255, 255, 255, 255, 255,
                                                                               255, 0,   255, 255, 255, 0 };
                                         });
    return texture != nullptr ? texture->id : nullptr;
}

// The row of pixels a line's 1-point rectangle around `y` fills, where a
// point is a pixel: the one whose centre lies in (y − 0.5, y + 0.5]. Where
// the edges pass through pixel centres (lines on whole points), OpenGL,
// counting rows from the bottom, fills the row on the lower edge.
int line_row(float y) { return static_cast<int>(std::floor(y)); }

// The lines of one column as one quad whose picture repeats every 3 rows,
// where each falls on a row of its own exactly 3 below the next (points are
// pixels: no scale, and the frame's origin at the window's), leaving every
// other row as it is: some 150 lines
// a column of a tall meter are two triangles instead of 300, and llvmpipe
// sets up each on the drawing thread. False, with nothing drawn, elsewhere.
bool scale_lines_as_one(Painter& p, ImDrawList& list, float left, float right, float top, float bottom, ImU32 color) {
    // Nothing to show the picture with, headless.
    if (p.ui() == nullptr || p.ui()->texture_uploader() == nullptr)
        return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.DisplayFramebufferScale.x != 1.0f || io.DisplayFramebufferScale.y != 1.0f)
        return false;
    const ImTextureID texture = scale_texture(*p.ui());
    if (texture == nullptr)
        return false;
    // The rows as the lines' own positions give them, one by one.
    const float first = bottom - 3.0f;
    if (!(first > top) || !(std::abs(first) < 1.0e6f))
        return false;
    const int bottom_row = line_row(first);
    int top_row = bottom_row;
    for (float y = first - 3.0f; y > top; y -= 3.0f) {
        const int row = line_row(y);
        if (row != top_row - k_scale_period)
            return false;
        top_row = row;
    }
    // Its edges between rows, the quad fills exactly those from the top
    // line's to the bottom one's; each row's centre reads its texel's.
    const auto rows = static_cast<float>(bottom_row + 1 - top_row);
    list.PushTextureID(texture);
    list.PrimReserve(6, 4);
    list.PrimRectUV({ left, static_cast<float>(top_row) }, { right, static_cast<float>(bottom_row + 1) },
                    { 0.5f, 0.0f }, { 0.5f, rows / k_scale_period }, color);
    list.PopTextureID();
    return true;
}

// The well of the palette, or its built-in value.
Rgba well_of(const Ui& ui) { return ui_palette(ui).well; }

} // namespace

// Dark 1-point lines across a column every 3 points from its bottom: one
// mesh of thin quads, as a meter has some 60 of them per column.
void paint_scale_lines(Painter& p, float left, float right, float top, float bottom) {
    const Rgba ink = Rgba::black_alpha(110);
    ImDrawList* list = p.draw_list();
    if (list != nullptr && p.recording() == nullptr) {
        // Written straight into the draw list, the same vertices and
        // indices the mesh below gives, without building it first: a busy
        // mixer draws some hundred such lines per meter every frame.
        int lines = 0;
        for (float y = bottom - 3.0f; y > top; y -= 3.0f)
            ++lines;
        if (lines == 0)
            return;
        const Rect clip = p.clip_rect();
        const ImVec4& current = list->_CmdHeader.ClipRect;
        const bool pushed = current.x != clip.min.x || current.y != clip.min.y || current.z != clip.max.x ||
                            current.w != clip.max.y;
        if (pushed)
            list->PushClipRect(clip.min, clip.max, false);
        const ImU32 color = p.to_toolkit(ink);
        if (!scale_lines_as_one(p, *list, left, right, top, bottom, color)) {
            list->PrimReserve(lines * 6, lines * 4);
            for (float y = bottom - 3.0f; y > top; y -= 3.0f)
                list->PrimRect({ left, y - 0.5f }, { right, y + 0.5f }, color);
        }
        if (pushed)
            list->PopClipRect();
        return;
    }
    Mesh& mesh = scratch_mesh();
    const int count = std::max(static_cast<int>(std::ceil((bottom - 3.0f - top) / 3.0f)), 0);
    mesh.vertices.reserve(static_cast<std::size_t>(count) * 4);
    mesh.indices.reserve(static_cast<std::size_t>(count) * 6);
    for (float y = bottom - 3.0f; y > top; y -= 3.0f) {
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({{left, y - 0.5f}, ink});
        mesh.vertices.push_back({{right, y - 0.5f}, ink});
        mesh.vertices.push_back({{right, y + 0.5f}, ink});
        mesh.vertices.push_back({{left, y + 0.5f}, ink});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    p.mesh(mesh);
}

Rgba level_color(float db) noexcept {
    if (db > -0.1f) {
        return red;
    }
    if (db > -9.0f) {
        return yellow;
    }
    return green;
}

float linear_meter_position(float db) noexcept { return std::clamp((db + 60.0f) / 66.0f, 0.0f, 1.0f); }

void paint_meter_bar(Painter& painter, Rect bar, MeterScale position, float top, float bottom) {
    Mesh& mesh = scratch_mesh();
    mesh.vertices.reserve(24);
    mesh.indices.reserve(36);
    const float length = bottom - top;
    for (std::size_t k = 0; k + 1 < std::size(stops); ++k) {
        const float y_lo = bottom - position(stops[k].db) * length;
        const float y_hi = bottom - position(stops[k + 1].db) * length;
        // A NaN edge of the bar leaves the band's own edge standing.
        const float band_top = std::isnan(bar.min.y) ? y_hi : std::max(y_hi, bar.min.y);
        const float band_bottom = std::isnan(bar.max.y) ? y_lo : std::min(y_lo, bar.max.y);
        if (!(band_top < band_bottom)) {
            continue;
        }
        auto color_at = [&](float y) {
            const float t = std::clamp((y_lo - y) / std::max(y_lo - y_hi, 0.001f), 0.0f, 1.0f);
            return blend_truncated(stops[k].color, stops[k + 1].color, t);
        };
        const Rgba upper = color_at(band_top);
        const Rgba lower = color_at(band_bottom);
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({{bar.min.x, band_top}, upper});
        mesh.vertices.push_back({{bar.max.x, band_top}, upper});
        mesh.vertices.push_back({{bar.max.x, band_bottom}, lower});
        mesh.vertices.push_back({{bar.min.x, band_bottom}, lower});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    painter.mesh(mesh);
}

void paint_meter_segments(Painter& painter, Rect column, float level_db) {
    const float top = column.min.y;
    const float height = column.height();
    for (float b = column.max.y; b - 3.0f >= top; b -= 4.0f) {
        const float d = (1.0f - (b - 1.5f - top) / height) * 66.0f - 60.0f;
        const Rgba c = level_color(d);
        const Rgba fill = level_db >= d ? c
                                        : Rgba{static_cast<std::uint8_t>(static_cast<float>(c.r) * 0.14f + 0.5f),
                                               static_cast<std::uint8_t>(static_cast<float>(c.g) * 0.14f + 0.5f),
                                               static_cast<std::uint8_t>(static_cast<float>(c.b) * 0.14f + 0.5f), 36};
        painter.rect_filled({{column.min.x, b - 3.0f}, {column.max.x, b}}, 0.0f, fill);
    }
}

void track_header_meter(Ui& ui, Rect rect, const StereoMeter& meter) {
    const Rgba back = well_of(ui);
    Painter p = ui.painter();
    p.rect_filled({rect.min, {rect.max.x, rect.min.y + 3.0f}}, 1.0f, meter.clip ? red : back);
    const float top = rect.min.y + 4.0f;
    const float bottom = rect.max.y;
    const float height = bottom - top;
    const float bw = (rect.width() - 1.0f) / 2.0f;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const float left = rect.min.x + static_cast<float>(ch) * (bw + 1.0f);
        const float right = left + bw;
        p.rect_filled({{left, top}, {right, bottom}}, 1.0f, back);
        const float level = linear_meter_position(meter.level_db[ch]);
        if (level > 0.0f) {
            paint_meter_bar(p, {{left, bottom - level * height}, {right, bottom}}, linear_meter_position, top, bottom);
        }
        const float peak = linear_meter_position(meter.peak_db[ch]);
        if (peak > 0.0f) {
            const float y = bottom - peak * height;
            p.line_segment({left, y}, {right, y}, {1.0f, level_color(meter.peak_db[ch])});
        }
    }
}

namespace {

// The two level columns of a peak meter over its well in `a`, with their
// scale lines and peak lines.
void paint_meter_columns(Painter& p, Rect a, int style, const StereoMeter& meter) {
    const float top = a.min.y + 8.0f;
    const float bottom = a.max.y - 8.0f;
    const float length = bottom - top;
    constexpr float bw = 7.0f;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const float left = a.min.x + 1.0f + static_cast<float>(ch) * (bw + 2.0f);
        const float right = left + bw;
        const float level = meter.level_db[ch];
        const float pos = fader_position(level);
        const float y = bottom - pos * length;
        if (style == 1) {
            paint_meter_segments(p, {{left, top}, {right, bottom}}, level);
        } else if (pos > 0.0f) {
            if (style == 2) {
                p.rect_filled({{left - 1.5f, y - 2.0f}, {right + 1.5f, bottom + 2.0f}}, 3.0f,
                              at_opacity(level_color(level), 0.22f));
            }
            paint_meter_bar(p, {{left, y}, {right, bottom}}, fader_position, top, bottom);
            p.rect_filled({{left, y}, {left + 1.5f, bottom}}, 0.0f, Rgba::white_alpha(38));
        }
        paint_scale_lines(p, left, right, top, bottom);
        const float peak = fader_position(meter.peak_db[ch]);
        if (peak > 0.0f) {
            const float py = bottom - peak * length;
            p.line_segment({left, py}, {right, py}, {1.5f, peak_line_color(meter.peak_db[ch])});
        }
    }
}

} // namespace

Response peak_meter(Ui& ui, StereoMeter& meter, float height) {
    Response r = ui.allocate({18.0f, height}, Sense::Click);
    const Palette pal = ui_palette(ui);
    const Rgba back = pal.well;
    const Rect& a = r.rect;
    Painter p = ui.painter();

    const Rect light{{a.min.x + 1.0f, a.min.y}, {a.max.x - 1.0f, a.min.y + 4.0f}};
    {
        const MovingPaint moving(p, light.shrink(-2.0f));
        if (meter.clip) {
            p.rect_filled(light.shrink(-1.5f), 3.0f, Rgba{70, 22, 22, 77});
            p.rect_filled(light, 2.0f, red);
        } else {
            p.rect_filled(light, 2.0f, mixed_toward_black(back, 0.5f));
        }
    }
    const Rect well{{a.min.x, a.min.y + 7.0f}, {a.max.x, a.max.y - 7.0f}};
    p.rect_filled(well, 2.0f, mixed_toward_black(back, 0.55f));
    {
        // Over a kept strip's picture of the well, the rest is drawn anew
        // in every frame: the outline meets the clip light's glow.
        const MovingPaint moving(p, a.shrink(-1.0f));
        p.rect_stroke(well.shrink(-1.0f), 3.0f, {1.0f, Rgba::black_alpha(150)});
        paint_meter_columns(p, a, pal.meter_style, meter);
    }
    if (r.clicked) {
        meter.clip = false;
    }
    attach_tooltip(r, fill_placeholders(tr("Peak {left} / {right} dBFS. Click to clear the clip light"),
                                        {{"left", fixed(meter.peak_db[0], 1, false, {})},
                                         {"right", fixed(meter.peak_db[1], 1, false, {})}}));
    return r;
}

} // namespace orvella::editors
