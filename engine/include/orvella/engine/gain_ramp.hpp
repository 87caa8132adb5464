#pragma once
/** Per-block linear gain ramps and level meters shared by the strip,
    master-chain and insert nodes.

    A `GainRamp` moves from the value reached by the previous block to the
    block's target: g_i = g_prev + i × (target − g_prev) / n. The first block
    starts directly at its target. `LevelMeter` keeps a 300 ms mean-square
    integrator and raises a peak cell.  [audio] */

#include "orvella/engine/cell.hpp"

#include <cmath>
#include <cstddef>

namespace orvella::engine {

struct GainRamp {
    bool ready = false;
    float value = 0.0f;

    /** Starts a block toward `target`: returns the start gain and the step per
        sample, and records `target` as reached.  [audio] */
    void begin(float target, std::size_t frames, float& start, float& step) noexcept {
        start = ready ? value : target;
        step = frames > 0 ? (target - start) / static_cast<float>(frames) : 0.0f;
        ready = true;
        value = target;
    }

    /** Makes a first block start at `first` instead of at its target.  [audio] */
    void start_at(float first) noexcept {
        if (!ready) {
            ready = true;
            value = first;
        }
    }

    /** out[i] = in[i] × ramp for one channel; `in` may equal `out`.  [audio] */
    static void apply(const float* in, float* out, std::size_t frames, float start, float step) noexcept {
        // A steady unity gain in place leaves every sample as it is.
        if (step == 0.0f && start == 1.0f && in == out)
            return;
        if (step == 0.0f) {
            for (std::size_t i = 0; i < frames; ++i)
                out[i] = in[i] * start;
            return;
        }
        // In runs of 64 from the ramp's value at each run's start: an add per
        // sample where start + i × step costs a conversion, a multiply and
        // an add, and every block ramps while automation moves.
        constexpr std::size_t k_run = 64;
        float offsets[k_run];
        for (std::size_t k = 0; k < k_run; ++k)
            offsets[k] = static_cast<float>(k) * step;
        std::size_t i = 0;
        for (; i + k_run <= frames; i += k_run) {
            const float base = start + static_cast<float>(i) * step;
            for (std::size_t k = 0; k < k_run; ++k)
                out[i + k] = in[i + k] * (base + offsets[k]);
        }
        for (; i < frames; ++i)
            out[i] = in[i] * (start + static_cast<float>(i) * step);
    }
};

/** Peak and RMS of one channel into two cells.  [audio] */
struct LevelMeter {
    float ms = 0.0f;

    void measure(const float* x, std::size_t frames, float k, const F32Cell& peak_cell,
                 const F32Cell& rms_cell) noexcept {
        // The integrator lives in a local: through the member the compiler
        // must store it every sample, as `x` might alias it.
        const float a = 1.0f - k;
        float m = ms, peak = 0.0f;
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = x[i];
            m = a * v * v + k * m;
            peak = peak_of(peak, v);
        }
        ms = m;
        publish(frames, peak, peak_cell, rms_cell);
    }

    /** Both channels of a pair in one pass: the two serial integrators
        overlap instead of running one after the other. The same results as
        two calls of `measure`.  [audio] */
    static void measure_pair(LevelMeter& left, LevelMeter& right, const float* x, const float* y,
                             std::size_t frames, float k, const F32Cell* cells) noexcept {
        const float a = 1.0f - k;
        float ml = left.ms, mr = right.ms, pl = 0.0f, pr = 0.0f;
        // Silence on a settled meter (a monitor without input, a silent
        // track) leaves both integrators at exactly 0 and both peaks at 0,
        // as the recursion below would: a cheap check skips its serial chain.
        const bool settled = ml == 0.0f && mr == 0.0f && is_silent(x, frames) && is_silent(y, frames);
        for (std::size_t i = 0; !settled && i < frames; ++i) {
            const float u = x[i], v = y[i];
            ml = a * u * u + k * ml;
            mr = a * v * v + k * mr;
            pl = peak_of(pl, u);
            pr = peak_of(pr, v);
        }
        left.ms = ml;
        right.ms = mr;
        left.publish(frames, pl, cells[0], cells[1]);
        right.publish(frames, pr, cells[2], cells[3]);
    }

private:
    // True when every sample compares equal to 0 (a NaN does not).
    static bool is_silent(const float* x, std::size_t frames) noexcept {
        bool loud = false;
        for (std::size_t i = 0; i < frames; ++i)
            loud |= x[i] != 0.0f;
        return !loud;
    }
    // A sample that is not a number never raises the peak.
    static float peak_of(float peak, float v) noexcept {
        const float a = std::fabs(v);
        return a > peak ? a : peak;
    }
    void publish(std::size_t frames, float peak, const F32Cell& peak_cell, const F32Cell& rms_cell) const noexcept {
        if (frames > 0)
            raise_peak(peak_cell, peak);
        store(rms_cell, std::sqrt(ms));
    }
};

/** The 300 ms mean-square coefficient for a rate.  [any] */
inline float rms_coefficient(std::uint32_t rate) noexcept {
    return static_cast<float>(std::exp(-1.0 / (0.3 * (rate > 0 ? rate : 1))));
}

} // namespace orvella::engine
