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
                        const CurveConversion& conversion, float max_step, std::uint64_t position,
                        std::size_t frames) noexcept {
    const std::uint64_t end = position + frames < position ? UINT64_MAX : position + frames;
    float value = out.end_position == position && out.end_curve == points.data()
        ? out.end_value
        : played_value(points, divisor, position);
    out.start = conversion.apply(value);
    out.frames = frames;
    std::size_t count = 0;
    // The last slot is kept for the chunk's end.
    auto knot = [&](std::uint64_t frame, float v) {
        if (count + 1 >= ChunkCurve::k_capacity && frame < end)
            return;
        out.offsets[count] = static_cast<std::uint32_t>(frame - position);
        out.values[count] = conversion.apply(v);
        ++count;
    };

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
            for (std::uint64_t g = (x / 64 + 1) * 64; g < b; g += 64)
                knot(g, played_value(points, divisor, g));
        } else if (stretch == Stretch::Straight) {
            // The node ramps the converted value in a straight line; a dB
            // curve is not straight in gain, so long moves get more knots.
            const float steps = std::fabs(at_b - value) / max_step;
            const std::uint64_t span = b - x;
            std::uint64_t m = 1;
            if (steps > 1.0f)
                m = steps < static_cast<float>(ChunkCurve::k_capacity) ? static_cast<std::uint64_t>(std::ceil(steps))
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
    out.count = count;
    out.end_position = end;
    out.end_curve = points.data();
    out.end_value = value;
    return count > 0 ? out.values[count - 1] : out.start;
}

} // namespace orvella::engine
