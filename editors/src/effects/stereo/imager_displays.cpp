/*
 * Draws the imager's two displays side by side: a scope of the latest meter points and a band view
 * whose widths, splits and mono line can be dragged. The band view reads the parameters, picks a
 * target when a drag starts and remembers its id until the drag ends, edits that parameter, then
 * reads everything again to paint. Picking and painting share one frequency axis and one test for
 * the mono line, so a line is grabbed where it is seen.
 */
#include "effects/stereo/stereo_editors.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::editors {
namespace {

constexpr float display_gap = 8.0f;
constexpr float least_band_width = 300.0f;
constexpr float plot_inset = 10.0f;     // left and right of the frequency axis
constexpr float plot_margin = 22.0f;    // above and below the bars
constexpr float grab_distance = 6.0f;   // how near a line a drag takes it
constexpr float quietest_peak = 0.05f;  // quiet signals are magnified at most 20-fold
// At or below this the low band is not summed to mono in any audible way.
constexpr float mono_shown_above = 21.0f;
constexpr FontId corner_font{proportional_family, 10.0f};
constexpr FontId grid_font{proportional_family, 9.0f};
constexpr FontId band_font{proportional_family, 10.5f};
constexpr FontId mono_font{proportional_family, 9.5f};

Rgba brightened(Rgba c, float k) noexcept {
    const auto up = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(v) * k), 0.0f, 255.0f));
    };
    return {up(c.r), up(c.g), up(c.b), up(c.a)};
}

void vectorscope(Ui& ui, float size, const Palette& pal, std::span<const float> meters) {
    const Rect r = ui.allocate({size, size}, Sense::Hover).rect;
    Painter p = ui.painter().with_clip_rect(r);
    p.rect_filled(r, 8.0f, graph_well(pal));
    const float cx = (r.min.x + r.max.x) / 2.0f;
    const float cy = (r.min.y + r.max.y) / 2.0f;
    const float rho = (r.height() - 24.0f) / 2.0f;
    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.2f)};
    p.circle_stroke({cx, cy}, rho, grid);
    p.line_segment({cx, cy - rho}, {cx, cy + rho}, grid);
    p.line_segment({cx - rho, cy}, {cx + rho, cy}, grid);
    // The channel letters: L and R, G and D in French.
    p.text({cx - rho, cy - rho}, left_top, tr("L"), corner_font, pal.text_weak);
    p.text({cx + rho, cy - rho}, {Align::Max, Align::Min}, tr("R"), corner_font, pal.text_weak);

    // The first two meter values are not scope points. Without more than those the empty grid
    // stays, and past this check there is at least one point, so n is never zero in the division
    // below.
    if (meters.size() <= 2) {
        return;
    }
    const std::span<const float> scope = meters.subspan(2);
    const std::size_t n = (scope.size() + 1) / 2;
    // An odd count leaves the last point without its side: it stands on the axis.
    const auto side_of = [&](std::size_t k) { return 2 * k + 1 < scope.size() ? scope[2 * k + 1] : 0.0f; };
    // The scale follows the largest single coordinate in the frame, which lands at 90 % of the
    // radius. With a radius of 88 px and a peak of 0.5 the scale is 158.4, and 0.5 is drawn 79.2
    // px from the centre. A point large in both coordinates can lie outside the circle, though
    // still inside the square around it.
    float peak = quietest_peak;
    for (std::size_t k = 0; k < n; ++k) {
        peak = std::max({peak, std::abs(scope[2 * k]), std::abs(side_of(k))});
    }
    const float s = rho * 0.9f / peak;
    for (std::size_t k = 0; k < n; ++k) {
        // Later points are more opaque; the floor of 0.15 keeps the earliest ones visible.
        const float alpha = std::max(static_cast<float>(k) / static_cast<float>(n), 0.15f);
        // Both signs are flipped: screen y grows downwards, and a positive side value has to go
        // left. A point with both values positive therefore lies towards the L in the upper left
        // corner.
        p.circle_filled({cx - side_of(k) * s, cy - scope[2 * k] * s}, 2.0f, scale_opacity(pal.accent, alpha));
    }
}

/** The band display's plot area and frequency axis. */
struct BandPlot {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    float width() const noexcept { return x1 - x0; }
    float height() const noexcept { return y1 - y0; }
    float middle() const noexcept { return (y0 + y1) / 2.0f; }
    float x(float hz) const noexcept { return freq_to_x(hz, x0, width()); }
    // A logarithmic axis from 20 Hz to 20 kHz: the middle of the plot gives about 632 Hz. The
    // clamp holds a pointer dragged past either end at the end's frequency.
    float freq_at(float px) const noexcept {
        return 20.0f * std::pow(1000.0f, std::clamp((px - x0) / width(), 0.0f, 1.0f));
    }
};

BandPlot band_plot(Rect r) noexcept {
    return {r.min.x + plot_inset, r.max.x - plot_inset, r.min.y + plot_margin, r.max.y - plot_margin};
}

struct BandValues {
    float low_split, high_split, mono_bass;
    std::array<float, 3> widths;
    // Used for painting as well as for picking, so that a hidden mono line cannot be grabbed.
    bool mono_shown() const noexcept { return mono_bass > mono_shown_above; }
};

BandValues band_values(const ParamAccess& params) {
    return {params.get("low_split"),
            params.get("high_split"),
            params.get("mono_bass"),
            {params.get("low_width"), params.get("mid_width"), params.get("high_width")}};
}

/** The crossover or the shown mono line within reach of `px`, if any; the
    low split first, so that coinciding splits give the low one. */
std::optional<std::string_view> line_near(const BandPlot& g, const BandValues& v, float px) {
    if (std::abs(px - g.x(v.low_split)) < grab_distance) {
        return "low_split";
    }
    if (std::abs(px - g.x(v.high_split)) < grab_distance) {
        return "high_split";
    }
    // Tested last: where the mono line lies on a split, the split is taken.
    if (v.mono_shown() && std::abs(px - g.x(v.mono_bass)) < grab_distance) {
        return "mono_bass";
    }
    return std::nullopt;
}

// Lines win over bands, since a line is only a few pixels wide while a band can be taken anywhere
// else. With splits at 200 and 2000 Hz, a press at 632 Hz away from the lines gives the mid width;
// a frequency equal to a split counts to the band above it.
std::string_view drag_target_at(const BandPlot& g, const BandValues& v, float px) {
    if (const std::optional<std::string_view> line = line_near(g, v, px)) {
        return *line;
    }
    const float f = g.freq_at(px);
    return f < v.low_split ? "low_width" : f < v.high_split ? "mid_width" : "high_width";
}

// Rests on the parameter ids: the three widths end this way, the splits and the mono line do not.
bool is_width(std::string_view id) noexcept { return id.ends_with("_width"); }

void paint_bands(Painter& p, Rect r, const BandPlot& g, const BandValues& v, const Palette& pal) {
    p.rect_filled(r, 8.0f, graph_well(pal));
    const Rgba grid = scale_opacity(pal.text_weak, 0.14f);
    for (const float f : {50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f}) {
        const float x = g.x(f);
        p.line_segment({x, g.y0}, {x, g.y1}, {1.0f, grid});
        p.text({x, r.max.y - 3.0f}, {Align::Center, Align::Max}, freq_label(f), grid_font, pal.text_weak);
    }
    p.line_segment({g.x0, g.middle()}, {g.x1, g.middle()}, {1.0f, brightened(grid, 1.5f)});

    const std::array<float, 4> edges{20.0f, v.low_split, v.high_split, 20000.0f};
    const std::array<std::string_view, 3> names{"Low", "Mid", "High"};
    for (std::size_t i = 0; i < 3; ++i) {
        const float w = v.widths[i];
        // Half the bar's height, measured from the middle line: 100 % fills half of the plot and
        // 200 % all of it.
        const float half = w / 400.0f * g.height();
        const float left = g.x(edges[i]);
        const float right = g.x(edges[i + 1]);
        p.rect({{left + 2.0f, g.middle() - half}, {right - 2.0f, g.middle() + half}}, 4.0f,
               scale_opacity(pal.accent, std::clamp(0.18f + w / 600.0f, 0.0f, 1.0f)),
               {1.0f, scale_opacity(pal.accent, 0.7f)});
        char percent[32];
        // Rounded beforehand because printf, in the usual rounding mode, takes exact halves to the
        // even number: 62.5 would show as 62 instead of 63.
        std::snprintf(percent, sizeof percent, " %.0f %%", static_cast<double>(std::round(w)));
        p.text({(left + right) / 2.0f, r.min.y + 4.0f}, {Align::Center, Align::Min},
               std::string(tr(names[i])) + percent, band_font, pal.text);
    }

    if (v.mono_shown()) {
        const float xm = g.x(v.mono_bass);
        p.rect_filled({{g.x0, g.y0}, {xm, g.y1}}, 0.0f, scale_opacity(pal.text_weak, 0.12f));
        p.line_segment({xm, g.y0}, {xm, g.y1}, {1.5f, signal_amber});
        p.text({xm - 4.0f, g.y1 - 2.0f}, {Align::Max, Align::Max}, tr("Mono"), mono_font, signal_amber);
    }
    // Painted last, so that the handles stay visible on top of the bars and the mono shading.
    for (const float split : {v.low_split, v.high_split}) {
        const float x = g.x(split);
        p.line_segment({x, g.y0}, {x, g.y1}, {1.5f, scale_opacity(pal.text, 0.6f)});
        p.circle_filled({x, g.middle()}, 4.0f, scale_opacity(pal.text, 0.8f));
    }
}

// The display's widget id, salted by the access so that two open editors
// never share a drag; the drag target (a parameter id) is kept under it
// while a drag lasts.
void band_display(Ui& ui, float size, const Palette& pal, ParamAccess& params) {
    const ImGuiID key = access_widget_id(ui, "imager-drag", params);
    const float width = std::max(ui.available_width(), least_band_width);
    Response r = allocate_as(ui, {width, size}, key, Sense::ClickAndDrag);
    attach_tooltip(r, tr("Drag a band up or down for its width, a split or the mono line sideways"));
    const BandPlot g = band_plot(r.rect);
    const BandValues before = band_values(params);

    if (r.drag_started) {
        // The place of the press decides, not the present pointer: by the time a drag is reported
        // the pointer may have left the line it was aimed at.
        const float px = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left].x;
        ui.store_memory(key, std::string(drag_target_at(g, before, px)));
    }
    // Looked up after the store above, so the frame that starts a drag already edits its target.
    const std::string* stored = ui.find_memory<std::string>(key);
    const std::optional<Vec2> pointer = ui.input().pointer;
    const bool near_line = pointer.has_value() && (r.hovered || r.dragged) && line_near(g, before, pointer->x);
    if (near_line) {
        ui.set_cursor(CursorIcon::ResizeHorizontal);
    } else if (stored != nullptr && r.dragged) {
        if (!is_width(*stored)) {
            ui.set_cursor(CursorIcon::ResizeHorizontal);
        } else if (r.hovered) {
            ui.set_cursor(CursorIcon::ResizeVertical);
        }
    } else if (stored == nullptr && r.hovered) {
        ui.set_cursor(CursorIcon::ResizeVertical);
    }

    if (stored != nullptr) {
        // Copied: removing the memory below frees the stored string.
        const std::string target = *stored;
        std::optional<float> value;
        if (r.dragged && pointer.has_value()) {
            // A width moves relative to its present value, and up is negative y: in a plot 156 px
            // high, 39 px upwards add 50 points, which makes the bar 39 px taller. A line instead
            // goes straight to the frequency under the pointer.
            value = is_width(target) ? params.get(target) - r.drag_delta.y * 200.0f / g.height()
                                     : g.freq_at(pointer->x);
        }
        // The frame without a drag (its stop) carries no value, so that the
        // access closes the gesture's undo step.
        params.edit_widget(target, value, r, no_extra_menu());
        // Forgotten only after the closing call, which still needs the target's id.
        if (!r.dragged) {
            ui.remove_memory(key);
        }
    }

    Painter p = ui.painter().with_clip_rect(r.rect);
    // Read again rather than taken from the values above, so that the picture shows this frame's
    // edit.
    paint_bands(p, r.rect, g, band_values(params), pal);
}

} // namespace

void imager_displays(Ui& ui, float size, const Palette& palette, std::span<const float> meters,
                     ParamAccess& params) {
    vectorscope(ui, size, palette, meters);
    // The scope is a square of the given size and comes first; the band view then takes the width
    // that is left, at the same height.
    same_line(display_gap);
    band_display(ui, size, palette, params);
}

} // namespace orvella::editors
