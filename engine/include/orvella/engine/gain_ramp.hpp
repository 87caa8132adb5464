#pragma once
/** Per-block linear gain ramps and level meters shared by the strip,
    master-chain and insert nodes.

    A `GainRamp` moves from the value reached by the previous block to the
    block's target: g_i = g_prev + i × (target − g_prev) / n. The first block
    starts directly at its target. `LevelMeter` keeps a 300 ms mean-square
    integrator and raises a peak cell.  [audio] */

#include "orvella/engine/cell.hpp"
#include "orvella/media/audio_data.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::engine {

/** The gains `GainRamp::apply` takes a block's samples by, for any stretch
    of the block: what a reader that takes a ramp its writer left to it
    (`DeferredGain`) multiplies by, to the bit. The block is taken in runs
    of `k_run` from the ramp's value at each run's start, an add per sample
    where start + i × step costs a conversion, a multiply and an add; the
    samples after the last whole run from start + i × step.  [audio] */
class RampGains {
public:
    static constexpr std::size_t k_run = 64;

    // A steady gain steps by a zero of its own sign: start + i × step is
    // then start itself, −0 included.
    RampGains(float start, float step, std::size_t frames) noexcept
        : start_(start), step_(step == 0.0f ? std::copysign(0.0f, start) : step), whole_(frames / k_run * k_run) {
        for (std::size_t k = 0; k < k_run; ++k)
            offsets_[k] = static_cast<float>(k) * step_;
    }

    /** Samples in whole runs. */
    std::size_t whole() const noexcept { return whole_; }
    /** start + i × step: the gain of sample `i` where it is worked out
        directly, the first sample of a whole run and every sample after
        the last one. */
    float base(std::size_t i) const noexcept { return start_ + static_cast<float>(i) * step_; }
    /** The gain k samples into a whole run, less its base. */
    float offset(std::size_t k) const noexcept { return offsets_[k]; }
    /** offset(k) for every k < `k_run`. */
    const float* offsets() const noexcept { return offsets_; }

    /** g[k] = the gain of sample from + k, for k < count.  [audio] */
    void fill(std::size_t from, std::size_t count, float* g) const noexcept {
        if (step_ == 0.0f) {
            for (std::size_t k = 0; k < count; ++k)
                g[k] = start_;
            return;
        }
        for (std::size_t k = 0; k < count;) {
            const std::size_t i = from + k;
            if (i >= whole_) {
                for (; k < count; ++k)
                    g[k] = base(from + k);
                return;
            }
            const std::size_t run = i - i % k_run, o = i - run;
            const std::size_t m = count - k < k_run - o ? count - k : k_run - o;
            const float b = base(run);
            for (std::size_t j = 0; j < m; ++j)
                g[k + j] = b + offsets_[o + j];
            k += m;
        }
    }

private:
    float start_, step_;
    std::size_t whole_;
    float offsets_[k_run];
};

/** Samples a clip player left in its media for the nodes after it
    (`DeferredSamples`), read as it would have stored them: × its clip's
    gain, + 0. Indexed and offset as a `const float*` is.  [audio] */
struct LeftSamples {
    const unsigned char* bytes = nullptr;
    float gain = 1.0f;
    float operator[](std::size_t i) const noexcept {
        return gain * media::detail::load_sample(bytes + i * sizeof(float)) + 0.0f;
    }
    LeftSamples operator+(std::size_t i) const noexcept { return { bytes + i * sizeof(float), gain }; }

    /** The samples as plain floats where the clip's gain is 1 and they sit
        at a float's alignment, else null: what a sum that starts from +0
        or a meter reads of them, the multiply and add spared. × 1 changes
        no sample, and the + 0 only a zero's sign, which neither can tell:
        a sum that starts from +0 never holds −0, and a meter squares its
        samples and takes their magnitude. Anything that stores them reads
        them through `[]`.  [audio] */
    const float* unit_floats() const noexcept {
        if (gain != 1.0f || reinterpret_cast<std::uintptr_t>(bytes) % alignof(float) != 0)
            return nullptr;
        return reinterpret_cast<const float*>(bytes);
    }
};

struct GainRamp {
    bool ready = false;
    float value = 0.0f;

    /** Starts a block toward `target`: returns the start gain and the step per
        sample, and records `target` as reached.  [audio] */
    void begin(float target, std::size_t frames, float& start, float& step) noexcept {
        start = ready ? value : target;
        // A gain that holds steps by its difference, a zero of the sign the
        // division would give, without waiting for a division.
        const float d = target - start;
        step = frames == 0 ? 0.0f : d == 0.0f ? d : d / static_cast<float>(frames);
        ready = true;
        value = target;
    }

    /** True when a block toward `target` would hold one gain throughout.  [audio] */
    bool steady_at(float target) const noexcept { return !ready || value == target; }

    /** Makes a first block start at `first` instead of at its target.  [audio] */
    void start_at(float first) noexcept {
        if (!ready) {
            ready = true;
            value = first;
        }
    }

    /** out[i] = in[i] × ramp for one channel; `in` may equal `out`.  [audio] */
    static void apply(const float* in, float* out, std::size_t frames, float start, float step) noexcept {
        // A steady unity gain in place leaves every sample as it is: every
        // idle strip's case, decided where it is called.
        if (step == 0.0f && start == 1.0f && in == out)
            return;
        scale(in, out, frames, start, step);
    }

private:
    static void scale(const float* in, float* out, std::size_t frames, float start, float step) noexcept {
        if (step == 0.0f) {
            for (std::size_t i = 0; i < frames; ++i)
                out[i] = in[i] * start;
            return;
        }
        // Every block ramps while automation moves.
        const RampGains ramp(start, step, frames);
        std::size_t i = 0;
        for (; i < ramp.whole(); i += RampGains::k_run) {
            const float base = ramp.base(i);
            for (std::size_t k = 0; k < RampGains::k_run; ++k)
                out[i + k] = in[i + k] * (base + ramp.offset(k));
        }
        for (; i < frames; ++i)
            out[i] = in[i] * ramp.base(i);
    }
};

/** The 300 ms mean-square integrator over a block, in closed form. The
    recursion ms_i = (1 − k) x_i² + k ms_(i−1), run over n samples, ends at
    k^n ms + Σ (1 − k) k^(n−1−i) x_i²: a sum whose terms wait for nothing,
    where the recursion's chain of a multiply and an add per sample, which
    no two samples can overlap, took several times as long as the fader's
    whole gain pass. The weights are worked out in double once: the sum
    stays closer to the recursion run in double than the recursion run in
    float does. A block longer than the table is taken in pieces.  [ui]
    prepare, [audio] the rest */
class RmsWeights {
public:
    /** The weights of `rate` for blocks of up to `max_frames`.  [ui] */
    void prepare(std::uint32_t rate, std::size_t max_frames);
    /** The recursion's k.  [any] */
    float coefficient() const noexcept { return k_; }
    /** The longest piece the table covers; 0 before `prepare`.  [any] */
    std::size_t length() const noexcept { return table_ ? table_->length : 0; }
    /** k^n, for n ≤ length().  [audio] */
    float decay(std::size_t n) const noexcept { return table_->decay[n]; }
    /** (1 − k) k^(n−1−i) for sample i of a piece of n ≤ length().  [audio] */
    const float* weights(std::size_t n) const noexcept { return table_->weights.data() + (table_->length - n); }

    struct Table {
        std::size_t length = 0;
        std::vector<float> decay;    // k^n, n = 0 … length
        std::vector<float> weights;  // (1 − k) k^(length−1−j)
    };

private:
    float k_ = 0.0f;
    // Every strip of an engine shares one: a block reads the same few
    // hundred bytes for each.
    std::shared_ptr<const Table> table_;
};

/** Peak and RMS of one channel into two cells.  [audio] */
struct LevelMeter {
    float ms = 0.0f;

    void measure(const float* x, std::size_t frames, const RmsWeights& w, const F32Cell& peak_cell,
                 const F32Cell& rms_cell) noexcept {
        LevelMeter* meters[1] = { this };
        const float* channels[1] = { x };
        float peaks[1] = { 0.0f };
        integrate<1, Gain::None>(meters, channels, frames, w, peaks, nullptr, nullptr);
        publish(frames, peaks[0], peak_cell, rms_cell);
    }

    /** Both channels of a pair in one pass: the same results as two calls
        of `measure`. `cells` are peak left, RMS left, peak right, RMS
        right.  [audio] */
    static void measure_pair(LevelMeter& left, LevelMeter& right, const float* x, const float* y,
                             std::size_t frames, const RmsWeights& w, const F32Cell* cells) noexcept {
        pair<Gain::None>(left, right, x, y, nullptr, nullptr, frames, w, cells);
    }

    /** `measure_pair` of x × `gain[0]` and y × `gain[1]`, products that are
        never stored: the same results as measuring them stored.  [audio] */
    static void measure_pair_scaled(LevelMeter& left, LevelMeter& right, const float* x, const float* y,
                                    const float* gain, std::size_t frames, const RmsWeights& w,
                                    const F32Cell* cells) noexcept {
        pair<Gain::Steady>(left, right, x, y, gain, nullptr, frames, w, cells);
    }

    /** The same for x and y taken by two ramps (`RampGains`).  [audio] */
    static void measure_pair_ramped(LevelMeter& left, LevelMeter& right, const float* x, const float* y,
                                    const RampGains* ramps, std::size_t frames, const RmsWeights& w,
                                    const F32Cell* cells) noexcept {
        pair<Gain::Ramp>(left, right, x, y, nullptr, ramps, frames, w, cells);
    }

    /** `measure_pair_scaled` and `measure_pair_ramped` of samples a player
        left in its media: the same results as measuring them stored.  [audio] */
    static void measure_pair_scaled(LevelMeter& left, LevelMeter& right, LeftSamples x, LeftSamples y,
                                    const float* gain, std::size_t frames, const RmsWeights& w,
                                    const F32Cell* cells) noexcept {
        pair<Gain::Steady>(left, right, x, y, gain, nullptr, frames, w, cells);
    }
    static void measure_pair_ramped(LevelMeter& left, LevelMeter& right, LeftSamples x, LeftSamples y,
                                    const RampGains* ramps, std::size_t frames, const RmsWeights& w,
                                    const F32Cell* cells) noexcept {
        pair<Gain::Ramp>(left, right, x, y, nullptr, ramps, frames, w, cells);
    }

private:
    // Eight running sums per channel: the compiler keeps them in vector
    // registers, and none waits for the one before. The peaks in four: a
    // maximum is the same in any order, and with eight a pair's sixteen
    // running values left too few registers, so that two of them went
    // through memory on every step.
    static constexpr std::size_t k_lanes = 8;
    static constexpr std::size_t k_peak_lanes = 4;

    // A sample as the meters need it. What a player left in its media is
    // its gain × the sample without the + 0 that stores a zero as +0: a
    // zero's sign is lost in its square and its magnitude alike, and the
    // add would take the register that stops a pair's running values
    // spilling.
    static float metered(const float* x, std::size_t i) noexcept { return x[i]; }
    static float metered(const LeftSamples& x, std::size_t i) noexcept {
        return x.gain * media::detail::load_sample(x.bytes + i * sizeof(float));
    }

    // How the measured samples are taken: as they are, × one gain per
    // channel, or × a ramp per channel.
    enum class Gain { None, Steady, Ramp };

    template <Gain G, class In>
    static void pair(LevelMeter& left, LevelMeter& right, In x, In y, const float* scale, const RampGains* ramps,
                     std::size_t frames, const RmsWeights& w, const F32Cell* cells) noexcept {
        LevelMeter* meters[2] = { &left, &right };
        const In channels[2] = { x, y };
        float peaks[2] = { 0.0f, 0.0f };
        integrate<2, G>(meters, channels, frames, w, peaks, scale, ramps);
        left.publish(frames, peaks[0], cells[0], cells[1]);
        right.publish(frames, peaks[1], cells[2], cells[3]);
    }

    // Steady: channel c's samples are x[c][i] × scale[c]; Ramp: × the gain
    // of ramps[c] at sample i, worked out for each stretch of eight lanes.
    template <std::size_t C, Gain G, class In>
    static void integrate(LevelMeter* const* meters, const In* x, std::size_t frames, const RmsWeights& w,
                          float* peak, const float* scale, const RampGains* ramps) noexcept {
        float g[C];
        for (std::size_t c = 0; c < C; ++c)
            g[c] = G == Gain::Steady ? scale[c] : 1.0f;
        float lane_gains[C][k_lanes];
        // Sample i of channel c, lane j of the stretch whose gains were filled.
        const auto sample = [&](std::size_t c, std::size_t i, std::size_t j) {
            if constexpr (G == Gain::None)
                return metered(x[c], i);
            else if constexpr (G == Gain::Steady)
                return metered(x[c], i) * g[c];
            else
                return metered(x[c], i) * lane_gains[c][j];
        };
        const auto fill_lanes = [&](std::size_t from, std::size_t count) {
            if constexpr (G == Gain::Ramp)
                for (std::size_t c = 0; c < C; ++c)
                    ramps[c].fill(from, count, lane_gains[c]);
        };
        const std::size_t longest = w.length();
        if (longest == 0) {
            // Without a table, the recursion itself, sample after sample.
            const float k = w.coefficient(), a = 1.0f - k;
            for (std::size_t c = 0; c < C; ++c) {
                float ms = meters[c]->ms;
                for (std::size_t i = 0; i < frames; ++i) {
                    if constexpr (G == Gain::Ramp)
                        ramps[c].fill(i, 1, lane_gains[c]);
                    const float s = sample(c, i, 0);
                    ms = a * s * s + k * ms;
                    peak[c] = peak_of(peak[c], s);
                }
                meters[c]->ms = ms;
            }
            return;
        }
        for (std::size_t at = 0; at < frames;) {
            const std::size_t n = frames - at < longest ? frames - at : longest;
            const float* weights = w.weights(n);
            float sums[C][k_lanes] = {}, peaks[C][k_peak_lanes] = {};
            std::size_t i = 0;
            for (; i + k_lanes <= n; i += k_lanes) {
                fill_lanes(at + i, k_lanes);
                for (std::size_t c = 0; c < C; ++c)
                    for (std::size_t j = 0; j < k_lanes; ++j) {
                        const float s = sample(c, at + i + j, j);
                        sums[c][j] += weights[i + j] * (s * s);
                        peaks[c][j % k_peak_lanes] = peak_of(peaks[c][j % k_peak_lanes], s);
                    }
            }
            fill_lanes(at + i, n - i);
            for (std::size_t j = 0; i < n; ++i, ++j)
                for (std::size_t c = 0; c < C; ++c) {
                    const float s = sample(c, at + i, j);
                    sums[c][j] += weights[i] * (s * s);
                    peaks[c][j % k_peak_lanes] = peak_of(peaks[c][j % k_peak_lanes], s);
                }
            for (std::size_t c = 0; c < C; ++c) {
                float sum = 0.0f;
                for (std::size_t j = 0; j < k_lanes; ++j)
                    sum += sums[c][j];
                for (std::size_t j = 0; j < k_peak_lanes; ++j)
                    peak[c] = peaks[c][j] > peak[c] ? peaks[c][j] : peak[c];
                meters[c]->ms = w.decay(n) * meters[c]->ms + sum;
            }
            at += n;
        }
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
