/*
 * Walks the whole beats visible in the rectangle and chooses a line for each by its place in the
 * bar and by the zoom. Positions go from beat to sample through the tempo map and from sample to x
 * through the time mapping, so the lines follow tempo changes. Bar grouping uses the ruler's
 * bar_step with a wider minimum gap.
 */
#include "timeline/draw/grid.hpp"

#include "timeline/draw/colors.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui::timeline {

void paint_grid(editors::Painter& painter, editors::Rect rect, const Project& project, const TimeMapping& time,
                const editors::Visuals& visuals) {
    const std::uint32_t rate = project.sample_rate;
    const TempoMap& tempo = project.tempo;
    const auto beat_at = [&](float x) {
        const double s = time.sample_at(x);
        // The cast to unsigned is defined for the left of the song's start because sample_at does
        // not go below 0.
        return tempo.sample_to_beat(static_cast<std::uint64_t>(s), rate);
    };
    const double b_first = std::max(std::floor(beat_at(rect.min.x)), 0.0);
    const double b_last = std::ceil(beat_at(rect.max.x));
    if (b_last < b_first) {
        return;
    }
    // The width of the first visible beat stands for the whole frame: line density is chosen once,
    // even if the tempo changes further right.
    const double bw =
        static_cast<double>(tempo.beat_to_sample(rate, b_first + 1) - tempo.beat_to_sample(rate, b_first)) /
        time.samples_per_pixel;
    const TimeSignature first_sig = tempo.signature_at(b_first);
    const double bar_width = first_sig.numerator * 4.0 / first_sig.denominator * bw;
    // With 10 px beats in 4/4 a bar is 40 px, so strong lines come every 2 bars, 80 px apart.
    const std::uint32_t g = bar_step(static_cast<float>(bar_width), 60.0f);

    const Rgba text = visuals.inactive.fg_stroke.color;
    const Rgba shading = scaled(text, 0.03f);
    const editors::Stroke major{1.0f, scaled(text, 0.13f)};
    const editors::Stroke minor{1.0f, scaled(text, 0.06f)};
    const editors::Stroke beat_line{1.0f, scaled(text, 0.045f)};
    const editors::Stroke quarter_line{1.0f, scaled(text, 0.02f)};
    const auto x_of_beat = [&](double b) { return time.x_of(static_cast<double>(tempo.beat_to_sample(rate, b))); };
    const auto vline = [&](float x, const editors::Stroke& s) {
        painter.line_segment({x, rect.min.y}, {x, rect.max.y}, s);
    };

    std::uint64_t visited = 0;
    // The count of visited beats bounds the work of one frame when the view is zoomed far out.
    for (double b = b_first; b <= b_last && visited < k_max_beats_per_frame; b += 1.0, ++visited) {
        const float x = x_of_beat(b);
        const MusicalPosition pos = tempo.beat_to_position(b);
        if (pos.beat == 1 && pos.tick == 0) {
            const std::uint32_t m = pos.bar - 1;
            const TimeSignature sig = tempo.signature_at(b);
            const double bar_len = sig.numerator * 4.0 / sig.denominator;
            if (m % g == 0) {
                // m counts bars from 0. With g = 2, m = 2 gives 1, so bars 3 and 4 are shaded
                // while bars 1 and 2 stay plain. The shading is painted before the group's own
                // line, which stays on top.
                if ((m / g) % 2 == 1) {
                    painter.rect_filled({{x, rect.min.y}, {x_of_beat(b + bar_len * g), rect.max.y}}, 0.0f, shading);
                }
                vline(x, major);
            } else if (bar_len * bw > 8.0) {
                vline(x, minor);
            }
        } else if (bw > 14.0) {
            vline(x, beat_line);
        }
        if (bw > 64.0) {
            for (const double q : {0.25, 0.5, 0.75}) {
                vline(x_of_beat(b + q), quarter_line);
            }
        }
    }
}

} // namespace orvella::ui::timeline
