/*
 * Paints the timeline's ruler and holds the pixel and bar-step arithmetic that the grid shares.
 * The ruler is built back to front: background, bar and beat ticks with numbers, loop bar, punch
 * bar, selected range, then markers, so later parts cover earlier ones. Musical positions reach
 * the screen from beat to sample by the tempo map, then from sample to x by the time mapping; the
 * ranges and markers are already in samples and need just the second step.
 */
#include "timeline/draw/ruler.hpp"

#include "timeline/draw/colors.hpp"

#include <orvella/editors/theme/palette.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace orvella::ui::timeline {

using editors::Anchor;
using editors::FontId;
using editors::Mesh;
using editors::Painter;
using editors::Rect;
using editors::Stroke;
using editors::Vec2;

// The inverse of placing a sample on screen: with origin_x 100, 400 samples per pixel and scroll
// 8000, x = 110 gives 10 × 400 + 8000 = 12000. Anything before the song's start becomes 0, which
// lets callers convert the result to an unsigned sample.
double TimeMapping::sample_at(float x) const noexcept {
    return std::max(static_cast<double>(x - origin_x) * samples_per_pixel + scroll, 0.0);
}

// Doubles the step until that many bars are at least min_gap wide: bars of 10 px with a gap of 44
// go 1, 2, 4, 8. Because steps are powers of two, the bars kept at a coarse zoom are also among
// those kept at a finer one.
std::uint32_t bar_step(float bar_width, float min_gap) noexcept {
    std::uint32_t k = 1;
    // The upper limit ends the loop for a width of zero, where no step would ever reach the gap.
    while (k < 4096 && static_cast<float>(k) * bar_width < min_gap) {
        k *= 2;
    }
    return k;
}

namespace {

constexpr Rgba k_amber{240, 178, 48, 255};
constexpr Rgba k_marker_text{40, 26, 0, 255};
constexpr Rgba k_punch{220, 60, 60, 255};

std::uint64_t sample_of(double s) noexcept {
    return s <= 0.0 ? 0 : static_cast<std::uint64_t>(s);
}

void vertical_gradient(Painter& p, Rect r, Rgba top, Rgba bottom) {
    Mesh mesh;
    // Corners run clockwise from the top left. The two triangles share the diagonal from r.min to
    // r.max, and colours given per vertex make the blend from top to bottom.
    mesh.vertices = {{r.min, top}, {{r.max.x, r.min.y}, top}, {r.max, bottom}, {{r.min.x, r.max.y}, bottom}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    p.mesh(mesh);
}

/** The top colour of the background: r, g, b moved 5 % toward white or
    black, truncated, alpha kept as it is. */
Rgba lifted(Rgba c, bool dark) noexcept {
    // Works on the stored channels directly, without the multiplication by alpha that toward_white
    // and toward_black end with. In dark mode 40 becomes 50.75, stored as 50.
    const auto step = [dark](std::uint8_t x) {
        const float v = dark ? static_cast<float>(x) + (255.0f - static_cast<float>(x)) * 0.05f
                             : static_cast<float>(x) * 0.95f;
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    return {step(c.r), step(c.g), step(c.b), c.a};
}

/** A rectangle rounded by `radius` on its right corners only. */
void paint_flag(Painter& p, Rect r, float radius, Rgba fill) {
    // The outline is collected in order, clockwise on screen with y pointing down: top left, the
    // upper arc from −90° to 0°, the lower arc from 0° to 90°, bottom left. The straight right
    // side is the join between the arcs, so swapping them would make the outline cross itself.
    std::vector<Vec2> pts;
    pts.push_back(r.min);
    constexpr int k_segments = 4;
    const Vec2 top_center{r.max.x - radius, r.min.y + radius};
    const Vec2 bottom_center{r.max.x - radius, r.max.y - radius};
    for (int i = 0; i <= k_segments; ++i) {
        const double a = -std::numbers::pi / 2 + std::numbers::pi / 2 * i / k_segments;
        pts.push_back({top_center.x + radius * static_cast<float>(std::cos(a)),
                       top_center.y + radius * static_cast<float>(std::sin(a))});
    }
    for (int i = 0; i <= k_segments; ++i) {
        const double a = std::numbers::pi / 2 * i / k_segments;
        pts.push_back({bottom_center.x + radius * static_cast<float>(std::cos(a)),
                       bottom_center.y + radius * static_cast<float>(std::sin(a))});
    }
    pts.push_back({r.min.x, r.max.y});
    p.path(pts, true, fill, {});
}

} // namespace

void paint_ruler(Painter& painter, Rect rect, const Project& project, const TimeMapping& time,
                 const editors::Visuals& visuals,
                 std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_range) {
    const bool dark = visuals.dark_mode;
    const Rgba weak = visuals.weak_text;
    const Rgba text = visuals.inactive.fg_stroke.color;
    const float left = rect.min.x;
    const float right = rect.max.x;
    const float top = rect.min.y;
    const float bottom = rect.max.y;
    const float height = rect.height();

    vertical_gradient(painter, rect, lifted(visuals.panel_fill, dark), visuals.panel_fill);
    painter.line_segment({left, bottom - 0.5f}, {right, bottom - 0.5f},
                         {1.0f, Rgba::black_alpha(dark ? 140 : 50)});

    const std::uint32_t rate = project.sample_rate;
    const TempoMap& tempo = project.tempo;
    // Rounded outward, down here and up for the right edge, so that a beat partly in view at
    // either end is still visited.
    const double first_beat = std::floor(tempo.sample_to_beat(sample_of(time.sample_at(left)), rate));
    const double last_beat = std::ceil(tempo.sample_to_beat(sample_of(time.sample_at(right)), rate));
    const double b_first = std::max(first_beat, 0.0);
    if (last_beat >= b_first) {
        const double beat_width =
            static_cast<double>(tempo.beat_to_sample(rate, b_first + 1) - tempo.beat_to_sample(rate, b_first)) /
            time.samples_per_pixel;
        const TimeSignature sig = tempo.signature_at(b_first);
        const double bar_width = sig.numerator * 4.0 / sig.denominator * beat_width;
        // Based on the first visible beat and its time signature, and used for the whole frame. In
        // 4/4 with 10 px beats a bar is 40 px, under the 44 px a number needs, so every second bar
        // is labelled.
        const std::uint32_t k = bar_step(static_cast<float>(bar_width), 44.0f);
        const Rgba labelled_bar = scaled(weak, 0.9f);
        const Rgba other_bar = scaled(weak, 0.6f);
        const Rgba beat_tick = scaled(weak, 0.45f);
        const FontId bar_font{editors::semibold_family, 11.0f};
        const FontId beat_font{editors::proportional_family, 9.0f};
        // Weak text at three quarters on the panel read about 1.5:1 at this
        // size: the same colour, opaque, moved until its glyphs stand out
        // from the gradient's top, which lies behind them.
        const Rgba top_fill = lifted(visuals.panel_fill, dark);
        const Rgba beat_label =
            editors::readable_text_on(editors::mix(top_fill, weak, 0.75f), top_fill, beat_font.size);

        std::uint64_t visited = 0;
        // b stays on whole beats, and the visit count caps the loop however many beats the view
        // covers.
        for (double b = b_first; b <= last_beat && visited < k_max_beats_per_frame; b += 1.0, ++visited) {
            const float x = time.x_of(static_cast<double>(tempo.beat_to_sample(rate, b)));
            const MusicalPosition pos = tempo.beat_to_position(b);
            if (pos.beat == 1 && pos.tick == 0) {
                // Counted from bar 1, so a step of 4 labels bars 1, 5 and 9 wherever the view is
                // scrolled. Counting from the first visible bar would make the numbers jump during
                // scrolling.
                if ((pos.bar - 1) % k == 0) {
                    painter.line_segment({x, bottom - (height - 4.0f)}, {x, bottom}, {1.0f, labelled_bar});
                    painter.text({x + 4.0f, top + 1.0f}, editors::left_top, std::to_string(pos.bar), bar_font,
                                 text);
                } else {
                    painter.line_segment({x, bottom - 9.0f}, {x, bottom}, {1.0f, other_bar});
                }
            } else if (beat_width > 6.0) {
                painter.line_segment({x, bottom - 5.0f}, {x, bottom}, {1.0f, beat_tick});
                // Nested in the tick's test: between 6 and 34 px a beat has a tick without a
                // label, and at 6 px or less it has neither.
                if (beat_width > 34.0) {
                    painter.text({x + 3.0f, top + 3.0f}, editors::left_top,
                                 std::to_string(pos.bar) + "." + std::to_string(pos.beat), beat_font, beat_label);
                }
            }
        }

        // Painted after the ticks, over their lowest 6 px. A loop that is switched off keeps its
        // range and is shown as an outline instead of a filled bar.
        if (project.loop_range) {
            const Rect bar{{time.x_of(static_cast<double>(project.loop_range->first)), bottom - 6.0f},
                           {time.x_of(static_cast<double>(project.loop_range->second)), bottom}};
            if (!project.loop_off) {
                painter.rect_filled(bar, 2.0f, scaled(visuals.selection_fill, 0.8f));
            } else {
                painter.rect_stroke(bar, 2.0f, {1.0f, weak});
            }
        }
    }

    // Lies along the top edge, so it stays apart from the loop bar at the bottom when both cover
    // the same time.
    if (project.punch_range) {
        painter.rect_filled({{time.x_of(static_cast<double>(project.punch_range->first)), top},
                             {time.x_of(static_cast<double>(project.punch_range->second)), top + 4.0f}},
                            2.0f, k_punch);
    }

    if (selected_range) {
        const float x0 = time.x_of(static_cast<double>(selected_range->first));
        const float x1 = time.x_of(static_cast<double>(selected_range->second));
        // All four channels are scaled together, as premultiplied colour requires: opaque 255
        // becomes alpha 56, and the ticks and numbers beneath remain visible through the tint.
        painter.rect_filled({{x0, top}, {x1, bottom}}, 0.0f, scaled(Rgba::rgb(64, 196, 176), 56.0f / 255.0f));
        const Stroke edge{2.0f, Rgba::rgb(64, 196, 176)};
        painter.line_segment({x0, top}, {x0, bottom}, edge);
        painter.line_segment({x1, top}, {x1, bottom}, edge);
    }

    const FontId marker_font{editors::proportional_family, 10.0f};
    for (const Marker& marker : project.markers) {
        const float x = time.x_of(static_cast<double>(marker.position));
        // Decided by the marker's line alone; its flag hangs to the right of that line and is
        // skipped with it.
        if (x < left || x > right) {
            continue;
        }
        painter.line_segment({x, top + 15.0f}, {x, bottom}, {1.5f, k_amber});
        // Without fonts the name measures 0 × 0, and the flag is still painted at its 12 px of
        // padding, 6 on either side of the text.
        const Vec2 size = painter.fonts() != nullptr ? Vec2(painter.fonts()->text_size(marker.name, marker_font))
                                                     : Vec2{0.0f, 0.0f};
        paint_flag(painter, {{x, top + 15.0f}, {x + size.x + 12.0f, top + 28.0f}}, 4.0f, k_amber);
        // The flag runs from top + 15 to top + 28, so 21.5 is its middle; taking off half the
        // text's height centres the name in it.
        painter.text({x + 6.0f, top + 21.5f - size.y / 2.0f}, editors::left_top, marker.name, marker_font,
                     k_marker_text);
    }
}

} // namespace orvella::ui::timeline
