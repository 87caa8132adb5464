#include "orvella/engine/chunk_curve.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine {

namespace {

// The curve's time at a stream frame, as the cells have always been read.
std::uint64_t time_of(std::uint64_t frame, double divisor) noexcept {
    const double t = static_cast<double>(frame) / divisor;
    if (t >= 18446744073709551615.0)
        return UINT64_MAX;
    return t > 0.0 ? static_cast<std::uint64_t>(t) : 0;
}

// The first stream frame whose curve time reaches `time`.
std::uint64_t frame_of(std::uint64_t time, double divisor) noexcept {
    const double x = std::ceil(static_cast<double>(time) * divisor);
    if (x >= 18446744073709551615.0)
        return UINT64_MAX;
    return x > 0.0 ? static_cast<std::uint64_t>(x) : 0;
}

std::size_t count_at_or_before(std::span<const AutomationPoint> points, std::uint64_t t) noexcept {
    const auto it = std::upper_bound(points.begin(), points.end(), t,
                                     [](std::uint64_t time, const AutomationPoint& p) { return time < p.time; });
    return static_cast<std::size_t>(it - points.begin());
}

float value_at(std::span<const AutomationPoint> points, std::uint64_t t) noexcept {
    return automation_value_at(points, t).value_or(0.0f);
}

/** The ramp that follows a jump at points[i - 1], when `frame` lies on it. */
struct StepRamp {
    std::uint64_t from = 0, length = 0;
    float before = 0.0f;
    bool on = false;
};

StepRamp step_ramp(std::span<const AutomationPoint> points, double divisor, std::size_t i,
                   std::uint64_t frame) noexcept {
    StepRamp r;
    if (i == 0)
        return r;
    const std::uint64_t time = points[i - 1].time;
    r.from = frame_of(time, divisor);
    if (frame < r.from || frame - r.from >= k_step_ramp_frames)
        return r;
    r.before = automation_value_before(points, time).value_or(0.0f);
    if (r.before == value_at(points, time))
        return r;
    // A point inside the ramp ends it there: the curve goes on from it.
    r.length = k_step_ramp_frames;
    if (i < points.size()) {
        const std::uint64_t next = frame_of(points[i].time, divisor);
        if (next > r.from)
            r.length = std::min(r.length, next - r.from);
    }
    r.on = frame - r.from < r.length;
    return r;
}

float on_ramp(std::span<const AutomationPoint> points, double divisor, const StepRamp& r,
              std::uint64_t frame) noexcept {
    const float after = value_at(points, time_of(r.from + r.length, divisor));
    return r.before
        + (after - r.before) * static_cast<float>(frame - r.from) / static_cast<float>(r.length);
}

enum class Stretch { Constant, Straight, Curved };

// A straight ramp in gain between two levels d dB apart lies above the
// straight line in dB by 20 log10(cosh(d ln 10 / 40)) at its middle, about
// d² ln 10 / 160.
constexpr float k_gain_bend = 0.0143911f;

} // namespace

float CurveConversion::apply(float v) const noexcept {
    if (conversion == 1)
        return v + bias;
    if (conversion == 2)
        return std::pow(10.0f, v / 20.0f);
    return v;
}

float played_value(std::span<const AutomationPoint> points, double divisor, std::uint64_t frame) noexcept {
    const std::uint64_t t = time_of(frame, divisor);
    const StepRamp r = step_ramp(points, divisor, count_at_or_before(points, t), frame);
    return r.on ? on_ramp(points, divisor, r, frame) : value_at(points, t);
}

float write_chunk_curve(ChunkCurve& out, std::span<const AutomationPoint> points, double divisor,
                        const CurveConversion& conversion, float max_step, bool decibels,
                        std::uint64_t position, std::size_t frames) noexcept {
    const std::uint64_t end = position + frames < position ? UINT64_MAX : position + frames;
    const float first = out.end_position == position && out.end_curve == points.data()
        ? out.end_value
        : played_value(points, divisor, position);
    out.start = conversion.apply(first);
    out.frames = frames;
    std::size_t count = 0;
    bool full = false;
    // The last slot is kept for the chunk's end.
    auto knot = [&](std::uint64_t frame, float v) {
        if (count + 1 >= ChunkCurve::k_capacity && frame < end) {
            full = true;
            return;
        }
        out.offsets[count] = static_cast<std::uint32_t>(frame - position);
        out.values[count] = conversion.apply(v);
        ++count;
    };

    // The knots of the whole chunk, with curved stretches followed within
    // `tolerance`; returns the value at the chunk's end.
    auto place = [&](float tolerance) {
        count = 0;
        full = false;
        float value = first;
        for (std::uint64_t x = position; x < end;) {
            const std::size_t i = count_at_or_before(points, time_of(x, divisor));
            std::uint64_t b = end;
            if (i < points.size())
                b = std::min(b, frame_of(points[i].time, divisor));
            Stretch stretch = Stretch::Constant;
            if (const StepRamp r = step_ramp(points, divisor, i, x); r.on) {
                stretch = Stretch::Straight;
                b = std::min(b, r.from + r.length);
            } else if (i > 0 && i < points.size()) {
                const AutomationPoint& p = points[i - 1];
                if (p.shape == CurveShape::Linear && std::fabs(10.0f * p.tension) < 0.001f)
                    stretch = Stretch::Straight;
                else if (p.shape != CurveShape::Step)
                    stretch = Stretch::Curved;
            }
            if (b <= x)
                b = x + 1;
            const float at_b = played_value(points, divisor, b);
            if (stretch == Stretch::Curved) {
                // Pieces of at most 64 frames, halved while the node's
                // straight ramp over one would lie off the curve at its
                // middle: a steep bend needs knots a few frames apart near
                // its corner.
                std::uint64_t a = x;
                float at_a = value;
                for (;;) {
                    std::uint64_t g = std::min(b, (a / 64 + 1) * 64);
                    float at_g = g == b ? at_b : played_value(points, divisor, g);
                    while (g - a > 1) {
                        const std::uint64_t m = a + (g - a) / 2;
                        const float move = at_g - at_a;
                        const float line = at_a + move * static_cast<float>(m - a) / static_cast<float>(g - a);
                        const float bend = decibels ? k_gain_bend * move * move : 0.0f;
                        if (std::fabs(played_value(points, divisor, m) - line) + bend <= tolerance)
                            break;
                        g = m;
                        at_g = played_value(points, divisor, g);
                    }
                    if (g == b)
                        break;
                    knot(g, at_g);
                    a = g;
                    at_a = at_g;
                }
            } else if (stretch == Stretch::Straight) {
                // The node ramps the converted value in a straight line; a dB
                // curve is not straight in gain, so long moves get more knots.
                const float steps = std::fabs(at_b - value) / max_step;
                const std::uint64_t span = b - x;
                std::uint64_t m = 1;
                if (steps > 1.0f)
                    m = steps < static_cast<float>(ChunkCurve::k_capacity)
                        ? static_cast<std::uint64_t>(std::ceil(steps))
                        : ChunkCurve::k_capacity;
                m = std::min(m, span);
                for (std::uint64_t k = 1; k < m; ++k) {
                    const std::uint64_t g = x + span * k / m;
                    knot(g, played_value(points, divisor, g));
                }
            }
            knot(b, at_b);
            x = b;
            value = at_b;
        }
        return value;
    };

    // A chunk whose curve needs more knots than fit follows its bends less
    // closely, each of its points still a knot; one with more points than
    // fit gets knots spaced evenly. Either way the node follows the whole
    // chunk, never a straight ramp from the last knot that fit to its end.
    float value = place(max_step / 32.0f);
    for (float tolerance = max_step / 8.0f; full && tolerance <= max_step; tolerance *= 4.0f)
        value = place(tolerance);
    if (full) {
        count = 0;
        constexpr std::size_t n = ChunkCurve::k_capacity - 1;
        for (std::size_t k = 1; k <= n; ++k) {
            const std::uint64_t g = position + frames * k / n;
            knot(g, played_value(points, divisor, g));
        }
    }
    out.count = count;
    out.end_position = end;
    out.end_curve = points.data();
    out.end_value = value;
    return count > 0 ? out.values[count - 1] : out.start;
}

} // namespace orvella::engine
