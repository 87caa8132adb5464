/*
 * Draws the multiband graph and handles its pointer input: crossovers are dragged sideways,
 * thresholds up and down, and a click selects a band. One frame first turns the crossovers into
 * pixel edges, and the band fills, meters, lines and handles are all placed from these. Positions
 * and values are converted by the pairs multiband_freq_x and multiband_freq_at, multiband_level_y
 * and multiband_level_at, which must stay each other's inverse for a drag to follow the pointer.
 * Only the selected band is kept between frames, in the view.
 */
#include "effects/dynamics/multiband_editor.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr std::size_t spectrum_bands = 128;
// One value for each of up to four bands, in places 128 to 131; the levels follow in 132 to 135.
constexpr std::size_t gain_meter = 128;  // band 1's gain change
constexpr std::size_t level_meter = 132;  // band 1's detector level
// One pixel more than the 5 px that a crossover handle reaches to each side, so the two grab areas
// do not overlap.
constexpr float line_inset = 6.0f;

constexpr Rgba graph_fill = Rgba::rgb(10, 12, 17);
constexpr Stroke grid_stroke{1.0f, Rgba::white_alpha(14)};
constexpr Rgba grid_text = Rgba::rgb(110, 110, 110);
constexpr Rgba spectrum_top{40, 45, 54, 60};
constexpr Rgba spectrum_bottom{5, 6, 7, 8};
constexpr Rgba spectrum_line = Rgba::rgb(190, 205, 235);
constexpr Rgba cut_color = Rgba::rgb(240, 120, 80);
constexpr Rgba boost_color = Rgba::rgb(110, 220, 130);
constexpr Rgba crossover_label_fill = Rgba::rgb(40, 46, 58);
constexpr Rgba crossover_text = Rgba::rgb(220, 220, 220);
constexpr Stroke border_stroke{1.0f, Rgba::white_alpha(20)};

constexpr FontId grid_font{proportional_family, 9.5f};
constexpr FontId gain_font{semibold_family, 10.0f};
constexpr FontId name_font{semibold_family, 11.0f};

constexpr Anchor right_bottom{Align::Max, Align::Max};
constexpr Anchor center_bottom{Align::Center, Align::Max};

struct GridMark {
    float value;
    std::string_view text;
};
constexpr std::array<GridMark, 8> grid_freqs{{{50, "50"}, {100, "100"}, {200, "200"}, {500, "500"},
                                              {1000, "1k"}, {2000, "2k"}, {5000, "5k"}, {10000, "10k"}}};
constexpr std::array<GridMark, 5> grid_levels{{{-12, "-12"}, {-24, "-24"}, {-36, "-36"}, {-48, "-48"}, {-60, "-60"}}};

// The level scale ends short of the graph's edges by the same inset at top and bottom, while the
// frequency lines and band fills use the full height.
float plot_top(Rect g) noexcept { return g.min.y + multiband_level_inset; }
float plot_bottom(Rect g) noexcept { return g.max.y - multiband_level_inset; }
float plot_height(Rect g) noexcept { return plot_bottom(g) - plot_top(g); }

// `format` must take exactly one double; the result is cut at 31 characters.
std::string printed(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return shown_decimals(text);
}

std::string crossover_text_of(float hz) {
    // The unit is chosen before rounding, so 999.6 Hz reads "1000 Hz" and 1000 Hz reads "1.0 kHz".
    return hz >= 1000.0f ? printed("%.1f kHz", static_cast<double>(hz) / 1000.0)
                         : printed("%.0f Hz", static_cast<double>(hz));
}

void paint_grid(Painter& p, Rect g) {
    for (const GridMark& f : grid_freqs) {
        const float x = multiband_freq_x(g, f.value);
        p.line_segment({x, g.min.y}, {x, g.max.y}, grid_stroke);
        p.text({x + 3.0f, g.max.y - 3.0f}, left_bottom, f.text, grid_font, grid_text);
    }
    for (const GridMark& db : grid_levels) {
        const float y = multiband_level_y(g, db.value);
        p.line_segment({g.min.x, y}, {g.max.x, y}, grid_stroke);
        p.text({g.max.x - 4.0f, y - 1.0f}, right_bottom, db.text, grid_font, grid_text);
    }
}

// Needs at least 128 meters, which the caller checks. The two vectors keep their capacity when
// cleared, so later frames need no new allocation.
void paint_spectrum(Painter& p, Rect g, std::span<const float> meters) {
    // Storage reused from frame to frame: the graph is drawn every frame.
    thread_local Mesh area;
    thread_local std::vector<Vec2> curve;
    area.vertices.clear();
    area.indices.clear();
    curve.clear();
    const float base = plot_bottom(g);
    for (std::size_t i = 0; i < spectrum_bands; ++i) {
        // Band i's centre 20 × 1000^((i + 0.5) / 128) Hz lies (i + 0.5) / 128
        // of the way along the logarithmic axis.
        const float x = g.min.x + g.width() * (static_cast<float>(i) + 0.5f) / static_cast<float>(spectrum_bands);
        const Vec2 at{x, multiband_level_y(g, meters[i])};
        curve.push_back(at);
        area.vertices.push_back({at, spectrum_top});
        area.vertices.push_back({{at.x, base}, spectrum_bottom});
        if (i > 0) {
            // Each band adds a vertex on the curve, number 2i, and one on the base line, 2i + 1.
            // From the second band on, two triangles fill the strip back to the previous pair: for
            // i = 1 they are 0, 1, 2 and 1, 3, 2.
            const auto k = static_cast<std::uint32_t>(2 * i);
            area.indices.insert(area.indices.end(), {k - 2, k - 1, k, k - 1, k + 1, k});
        }
    }
    p.mesh(area);
    p.path(curve, false, transparent, {1.2f, spectrum_line});
}

struct BandSpan {
    float left = 0.0f;
    float right = 0.0f;
    float centre() const noexcept { return (left + right) / 2.0f; }
};

// The compression or lift line of one band: its drag writes the whole dB
// under the pointer, its label shows the value read back after the write.
void threshold_line(Ui& ui, Painter& p, ParamAccess& params, Rect g, BandSpan band, std::size_t j,
                    const std::string& id, bool dashed, Rgba color, MultibandView& view) {
    // The grab area comes from the value before this frame's edit, so it lies where the line was
    // last drawn.
    const float y = multiband_level_y(g, params.get(id));
    const Rect hit{{band.left + line_inset, y - 5.0f}, {band.right - line_inset, y + 5.0f}};
    // The band number and the parameter id together keep the two lines of a band, and those of
    // different bands, apart.
    const ImGuiID widget = access_widget_id(ui, std::to_string(j) + " " + id, params);
    // Tells ImGui that the id is still in use this frame, so that a drag held on it is not
    // dropped.
    ImGui::KeepAliveID(widget);
    const Response r = ui.interact(hit, widget, Sense::Drag);
    if (r.hovered || r.dragged) {
        ui.set_cursor(CursorIcon::ResizeVertical);
    }
    if (r.drag_started) {
        // Bands are counted from 1 in the parameter ids and meters, but from 0 in the view.
        view.selected_band = j - 1;
    }
    const std::optional<Vec2> pointer = ui.input().pointer;
    // Without a pointer position there is nothing to convert, so the value then stays as it is
    // even in the middle of a drag.
    const bool moving = r.dragged && pointer.has_value();
    params.edit_widget(id, changed_value(moving, moving ? multiband_level_at(g, pointer->y) : 0.0f), r,
                       no_extra_menu());

    // Read again because the access may hold something other than what was sent, and so that the
    // line follows the pointer in the same frame.
    const float value = params.get(id);
    const float shown_y = multiband_level_y(g, value);
    const Stroke stroke{r.hovered || r.dragged ? 2.4f : 1.6f, color};
    if (dashed) {
        dashed_line(p, band.left + line_inset, band.right - line_inset, shown_y, 6.0f, 4.0f, stroke);
    } else {
        p.line_segment({band.left + line_inset, shown_y}, {band.right - line_inset, shown_y}, stroke);
    }
    const std::string text = std::string(tr(dashed ? "Lift" : "Comp")) + printed(" %.0f dB", value);
    p.text({band.left + 10.0f, shown_y - 2.0f}, left_bottom, text, grid_font, color);
}

void paint_band(Ui& ui, Painter& p, ParamAccess& params, std::span<const float> meters, Rect g, BandSpan band,
                std::size_t j, std::size_t bands, MultibandView& view) {
    const std::string k = "b" + std::to_string(j);
    const bool bypassed = params.get(k + "_bypass") >= 0.5f;
    const Rgba c = bypassed ? scale_opacity(multiband_band_colors[j - 1], 0.35f) : multiband_band_colors[j - 1];
    const float bottom = plot_bottom(g);

    // A list too short for this band's level simply leaves the bar out.
    if (level_meter + j - 1 < meters.size()) {
        const float level = meters[level_meter + j - 1];
        // −72 dB is the bottom of the scale, where the bar would have no height.
        if (level > -72.0f) {
            p.rect_filled({{band.right - 7.0f, multiband_level_y(g, level)}, {band.right - 3.0f, bottom}}, 1.0f,
                          scale_opacity(c, 0.7f));
        }
    }

    const float gain = meter_reading(meters, gain_meter + j - 1, 0.0f);
    // A bypassed band shows no gain change, though its level bar, name and lines stay, dimmed.
    // Changes up to 0.05 dB are skipped, so the bar does not flicker around zero.
    if (!bypassed && std::fabs(gain) > 0.05f) {
        const Rgba color = gain < 0.0f ? cut_color : boost_color;
        // The bar takes 30 % of the band's width within 10 to 36 px, and 5 px per dB up to 60 % of
        // the plot. In a band 100 px wide, −4 dB gives a bar of 30 by 20 px. It hangs from the top
        // for cuts and boosts alike; color and sign tell them apart.
        const float w = std::clamp(0.3f * (band.right - band.left), 10.0f, 36.0f);
        const float h = std::min(5.0f * std::fabs(gain), 0.6f * plot_height(g));
        const float x = band.centre();
        p.rect_filled({{x - w / 2.0f, g.min.y + 4.0f}, {x + w / 2.0f, g.min.y + 4.0f + h}}, 2.0f,
                      scale_opacity(color, 0.75f));
        p.text({x, g.min.y + 4.0f + h + 8.0f}, center_center, printed("%+.1f", static_cast<double>(gain)), gain_font,
               color);
    }

    p.text({band.centre(), bottom - 4.0f}, center_bottom, tr(multiband_band_name(bands, j - 1)), name_font, c);

    threshold_line(ui, p, params, g, band, j, k + "_thresh", false, c, view);
    // The lift line appears only when the upward setting is clearly above 1; at 1 there would be
    // nothing for its threshold to act on.
    if (params.get(k + "_up") > 1.01f) {
        threshold_line(ui, p, params, g, band, j, k + "_below", true, c, view);
    }
}

// `x` is the handle's pixel position and `shown` the frequency for its label, both worked out
// before this frame's edit. The handle therefore follows a drag one frame later, unlike the
// threshold lines.
void crossover_handle(Ui& ui, Painter& p, ParamAccess& params, Rect g, std::size_t k, float x, float shown) {
    const std::string id = "x" + std::to_string(k);
    const ImGuiID widget = access_widget_id(ui, "mb-crossover " + std::to_string(k - 1), params);
    ImGui::KeepAliveID(widget);
    const Response r = ui.interact({{x - 5.0f, g.min.y}, {x + 5.0f, g.max.y}}, widget, Sense::Drag);
    if (r.hovered || r.dragged) {
        ui.set_cursor(CursorIcon::ResizeHorizontal);
    }
    const std::optional<Vec2> pointer = ui.input().pointer;
    const bool moving = r.dragged && pointer.has_value();
    // Writes the frequency under the pointer as it is; the spacing to the neighbours is applied by
    // displayed_crossovers when the next frame reads the parameters.
    params.edit_widget(id, changed_value(moving, moving ? multiband_freq_at(g, pointer->x) : 0.0f), r,
                       no_extra_menu());

    const bool active = r.hovered || r.dragged;
    p.line_segment({x, g.min.y}, {x, g.max.y},
                   active ? Stroke{2.0f, Rgba::white_alpha(200)} : Stroke{1.2f, Rgba::white_alpha(110)});
    p.rect_filled({{x - 27.0f, g.min.y + 2.0f}, {x + 27.0f, g.min.y + 18.0f}}, 8.0f, crossover_label_fill);
    p.text({x, g.min.y + 10.0f}, center_center, crossover_text_of(shown), grid_font, crossover_text);
}

} // namespace

// `band` counts from 0 and is held at the last name if it is too high. Any count other than 2 or 3
// uses the four-band names.
std::string_view multiband_band_name(std::size_t count, std::size_t band) noexcept {
    static constexpr std::array<std::string_view, 2> two{"Low", "High"};
    static constexpr std::array<std::string_view, 3> three{"Low", "Mids", "High"};
    static constexpr std::array<std::string_view, 4> four{"Low", "Low mid", "High mid", "High"};
    switch (count) {
    case 2:
        return two[std::min<std::size_t>(band, 1)];
    case 3:
        return three[std::min<std::size_t>(band, 2)];
    default:
        return four[std::min<std::size_t>(band, 3)];
    }
}

// Keeps the crossovers rising, each at least 1.3 times the one before: three settings of 1000 Hz
// show as 1000, 1300 and 1690. The upper limits leave room for that spacing, at 48 kHz 10800,
// about 16615 and 21600 Hz. Each result feeds the next, so the order of the lines matters. A rate
// of 0 counts as 1.
std::array<float, 3> displayed_crossovers(float x1, float x2, float x3, std::uint32_t rate) noexcept {
    const float sr = static_cast<float>(std::max<std::uint32_t>(rate, 1));
    // min(max(...)) rather than a clamp: under 89 Hz the upper limit falls
    // below 20 Hz, and the limit then wins, as it does for x2 and x3.
    const float a = std::min(std::max(x1, 20.0f), 0.225f * sr);
    const float b = std::min(std::max(x2, 1.3f * a), 0.45f * sr / 1.3f);
    const float c = std::min(std::max(x3, 1.3f * b), 0.45f * sr);
    return {a, b, c};
}

// Multiplies the color by the alpha in advance, rounding to nearest: a channel of 200 at alpha 14
// becomes 11. The sum is done in unsigned, since it would not fit in eight bits.
Rgba band_region_fill(Rgba band, std::uint8_t alpha) noexcept {
    const auto scaled = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>((static_cast<unsigned>(v) * alpha + 127u) / 255u);
    };
    return {scaled(band.r), scaled(band.g), scaled(band.b), alpha};
}

// 0 dB is the top of the plot and −72 dB the bottom; values beyond stay on the edge, so a meter
// can be passed in unchecked.
float multiband_level_y(Rect g, float db) noexcept {
    return plot_bottom(g) - std::clamp((db + 72.0f) / 72.0f, 0.0f, 1.0f) * plot_height(g);
}

// Three decades from 20 Hz: 200 Hz lies a third of the way along and 2000 Hz two thirds. Above 20
// kHz the result passes the right edge, where the graph's clip cuts it off.
float multiband_freq_x(Rect g, float hz) noexcept {
    return g.min.x + g.width() * std::log10(std::max(hz, 20.0f) / 20.0f) / 3.0f;
}

// Gives whole dB: in a plot 144 px high, each 2 px is one. Unlike multiband_level_y it has no
// limits, so a pointer above the plot gives more than 0 dB. The plot must have a height.
float multiband_level_at(Rect g, float y) noexcept {
    return std::round((plot_bottom(g) - y) / plot_height(g) * 72.0f - 72.0f);
}

// Gives whole Hz and holds a pointer outside the graph at 20 Hz or 20 kHz. The graph must have a
// width.
float multiband_freq_at(Rect g, float x) noexcept {
    const float u = std::clamp((x - g.min.x) / g.width(), 0.0f, 1.0f);
    return std::round(20.0f * std::pow(1000.0f, u));
}

// `bands` must be 1 to 4, as there are five edges, three crossovers and four places for each band
// meter.
void multiband_band_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                          std::size_t bands) {
    const Rect g = Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), multiband_graph_height});
    // Reserves the space in the layout, so that what follows starts below the graph.
    ImGui::ItemSize(ImVec2(g.width(), g.height()));
    // Under the lines and handles, which take the pointer from it.
    const ImGuiID graph_id = access_widget_id(ui, "mb-graph", params);
    ImGui::KeepAliveID(graph_id);
    const Response graph = ui.interact_under(g, graph_id, Sense::Click);
    // Clipped in the draw list once, so the shapes need no clip of their own.
    ImGui::PushClipRect(g.min, g.max, true);
    Painter p = ui.painter();

    p.rect_filled(g, 8.0f, graph_fill);
    paint_grid(p, g);

    const std::array<float, 3> x = displayed_crossovers(params.get("x1"), params.get("x2"), params.get("x3"),
                                                        params.sample_rate());
    // Band j lies between edge[j − 1] and edge[j]; the outer two are the graph's own sides.
    std::array<float, 5> edge{g.min.x, g.max.x, g.max.x, g.max.x, g.max.x};
    for (std::size_t k = 1; k < bands; ++k) {
        edge[k] = multiband_freq_x(g, x[k - 1]);
    }
    edge[bands] = g.max.x;

    for (std::size_t j = 1; j <= bands; ++j) {
        // Uses the selection from before this frame's click, so a newly clicked band lights up on
        // the next frame.
        const std::uint8_t alpha = view.selected_band == j - 1 ? 30 : 14;
        p.rect_filled({{edge[j - 1], g.min.y}, {edge[j], g.max.y}}, 0.0f,
                      band_region_fill(multiband_band_colors[j - 1], alpha));
    }
    if (meters.size() >= spectrum_bands) {
        paint_spectrum(p, g, meters);
    }

    const std::optional<Vec2> pointer = ui.input().pointer;
    if (graph.clicked && pointer && pointer->y >= g.min.y && pointer->y <= g.max.y) {
        // Both ends count as inside, so a click exactly on a shared edge selects the left band,
        // the first one found.
        for (std::size_t j = 1; j <= bands; ++j) {
            if (pointer->x >= edge[j - 1] && pointer->x <= edge[j]) {
                view.selected_band = j - 1;
                break;
            }
        }
    }

    for (std::size_t j = 1; j <= bands; ++j) {
        paint_band(ui, p, params, meters, g, {edge[j - 1], edge[j]}, j, bands, view);
    }
    // Comes after all the bands, so that the handles and their labels lie over the lines and bars.
    for (std::size_t k = 1; k < bands; ++k) {
        crossover_handle(ui, p, params, g, k, edge[k], x[k - 1]);
    }
    p.rect_stroke(g, 8.0f, border_stroke);
    // Must match the PushClipRect above, or the clip would go on to cut whatever is drawn after
    // the graph.
    ImGui::PopClipRect();
}

} // namespace orvella::editors
