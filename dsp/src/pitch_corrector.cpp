/*
 * Corrects the pitch of a voice by overlapping grains one period to each side of a mark and
 * changing their spacing. Each frame enters the rings and, filtered and decimated, an analysis
 * buffer; when that is full, detect yields a pitch, and pitched or unpitched adds a note and shift
 * to the history. place_marks turns the history into period marks, synthesize_grains adds grains
 * around them to the accumulators, and frame reads those latency_ frames late. Times are absolute
 * frame counts, and all rings share one mask. prepare allocates; processing does not.
 */
#include "orvella/dsp/pitch_corrector.hpp"
#include "orvella/dsp/scales.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvella::dsp {

namespace {

// Weights of the twelve pitch classes counted from the tonic, so index 0 is the tonic and 7 the
// fifth. Only their deviations from the mean matter in estimate_key.
constexpr std::array<double, 12> major_profile = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                   2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr std::array<double, 12> minor_profile = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                   2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

int pitch_class(std::int64_t n) noexcept {
    // The remainder takes the sign of n in C++: -1 gives -1, which becomes 11.
    const auto r = static_cast<int>(n % 12);
    return r < 0 ? r + 12 : r;
}

// Used to count harmony steps when no scale is chosen, since then every note is allowed and a step
// would be a mere semitone. The difference is taken in 64 bits, so an extreme key cannot overflow
// it.
bool major_allowed(std::int32_t key, std::int32_t note) noexcept {
    return SCALES[0].flags[pitch_class(std::int64_t(note) - key)];
}

// Audio EQ Cookbook sections, normalised by a0.
Biquad cookbook(bool high_pass, double f0, double q, double rate) {
    const double w0 = 2.0 * std::numbers::pi * f0 / rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // The numerator of the high pass sums to 0, which removes any constant offset; that of the low
    // pass sums to the same value as the denominator, for a gain of 1 at zero frequency.
    const double b1 = high_pass ? -(1.0 + cw) : 1.0 - cw;
    const double b0 = high_pass ? (1.0 + cw) * 0.5 : (1.0 - cw) * 0.5;
    Biquad section;
    section.a1 = -2.0 * cw / a0;
    section.a2 = (1.0 - alpha) / a0;
    section.b0 = b0 / a0;
    section.b1 = b1 / a0;
    section.b2 = b0 / a0;
    return section;
}

double round_half_away(double x) noexcept { return std::round(x); }

std::size_t next_power_of_two(std::size_t x) noexcept {
    std::size_t n = 1;
    while (n < x)
        n <<= 1;
    return n;
}

// Parabolic vertex offset through three points, limited to half a step.
double vertex_offset(double a, double b, double c, double guard) noexcept {
    const double den = a - 2.0 * b + c;
    // On a nearly flat curve the division would be meaningless, so the middle point stands; NaN
    // ends here too. For the values 3, 1, 2 the offset is 0.5 / 3, about 0.17, towards the lower
    // neighbour.
    if (!(std::fabs(den) > guard))
        return 0.0;
    return std::clamp((a - c) * 0.5 / den, -0.5, 0.5);
}

} // namespace

bool note_allowed(const CorrectionSettings& s, std::int32_t note) noexcept {
    // Scales 1 to 7 are tables relative to the key, 8 is the caller's own mask, and everything
    // else allows all notes.
    if (s.scale == 0 || s.scale > 8)
        return true;
    if (s.scale == 8) {
        // An empty mask counts as a full one, so that a search for an allowed note can succeed.
        if ((s.notes & 0xFFFu) == 0)
            return true;
        // The mask is absolute: bit 0 is pitch class 0, and the key plays no part.
        return (s.notes >> pitch_class(note)) & 1u;
    }
    return SCALES[s.scale - 1].flags[pitch_class(std::int64_t(note) - s.key)];
}

PitchCorrector::PitchCorrector() { prepare(48000.0f); }

void PitchCorrector::prepare(float rate_hz) {
    rate_ = std::isfinite(rate_hz) ? std::max(rate_hz, 3.0f) : 48000.0f;
    const double rate = rate_;
    // Brings the analysis close to 12 kHz: 48000 is divided by 4, and 44100 also by 4, giving
    // 11025.
    decimation_ = static_cast<std::uint32_t>(std::max(round_half_away(rate / 12000.0), 1.0));
    analysis_rate_ = static_cast<float>(rate / decimation_);
    const double ra = analysis_rate_;

    // The 0.49 limit holds the cutoffs below half the rate when the rate is very low. The two low
    // passes form a fourth-order Butterworth filter, which keeps decimation from folding high
    // frequencies into the analysis.
    const auto high_pass = cookbook(true, std::min(60.0, 0.49 * rate), 0.707, rate);
    const auto low_pass_1 = cookbook(false, std::min(1500.0, 0.49 * rate), 0.5411961, rate);
    const auto low_pass_2 = cookbook(false, std::min(1500.0, 0.49 * rate), 1.306563, rate);
    filters_ = { high_pass, low_pass_1, low_pass_2 };

    // Lags cover roughly 1200 Hz down to 70 Hz, 10 to 173 analysis samples at 12 kHz. The minimum
    // of 2 keeps the neighbour at lag - 1 within the difference array.
    min_lag_ = static_cast<std::size_t>(std::max(std::trunc(ra / 1200.0), 2.0));
    max_lag_ = static_cast<std::size_t>(std::ceil(ra / 70.0)) + 1;
    // At least one sample, so that rates of a few hertz still have a window.
    window_ = static_cast<std::size_t>(std::max(round_half_away(0.0125 * ra), 1.0));
    hop_ = static_cast<std::size_t>(std::max(round_half_away(0.005 * ra), 1.0));
    // The rate at which the time constants in pitched advance: 48000 / (4 * 60) = 200 per second.
    detections_per_second_ = rate / (static_cast<double>(decimation_) * hop_);

    // The latency spans two and a half periods of the lowest pitch, 1715 + 4 = 1719 frames at 48
    // kHz.
    const auto longest_period = static_cast<std::size_t>(std::ceil(2.5 * rate / 70.0));
    latency_ = static_cast<std::uint32_t>(longest_period + 4);
    // A power of two lets a mask replace the modulo. At 48 kHz, 1715 + 2740 + 68 = 4523 becomes
    // 8192.
    const std::size_t ring_length =
        next_power_of_two(longest_period + 4 * static_cast<std::size_t>(std::trunc(rate / 70.0)) + 68);
    ring_mask_ = ring_length - 1;

    // Holds the window plus the longest lag compared, so detect never reads before the buffer's
    // start: 172 + 150 + 3 = 325 samples at 12 kHz.
    analysis_.assign(static_cast<std::size_t>(std::ceil(ra / 70.0)) + window_ + 3, 0.0f);
    difference_.assign(max_lag_ + 2, 0.0f);
    for (auto* v : { &ring_left_, &ring_right_, &ring_mono_, &acc_left_, &acc_right_, &acc_weight_ })
        v->assign(ring_length, 0.0f);
    reset();
}

// Returns to the state after prepare but keeps the buffers' sizes and the filter coefficients.
// With an empty history, no marks or grains are made until the first detection.
void PitchCorrector::reset() noexcept {
    filter_states_ = {};
    std::fill(analysis_.begin(), analysis_.end(), 0.0f);
    analysis_fill_ = 0;
    std::fill(difference_.begin(), difference_.end(), 0.0f);
    for (auto* v : { &ring_left_, &ring_right_, &ring_mono_, &acc_left_, &acc_right_, &acc_weight_ })
        std::fill(v->begin(), v->end(), 0.0f);
    frames_ = 0;
    has_lag_ = false;
    tracked_lag_ = 0;
    has_candidate_ = false;
    candidate_lag_ = 0;
    has_target_ = false;
    target_ = 0;
    unpitched_count_ = 12;
    smoothed_ = 0;
    shift_ = 0;
    exponent_ = 0;
    clarity_ = 0;
    history_ = {};
    history_count_ = 0;
    marks_ = {};
    mark_count_ = 0;
    next_mark_time_ = 0;
    next_grain_time_ = 0;
    histogram_ = {};
    key_counter_ = 0;
    heard_ = {};
}

float PitchCorrector::newest_note() const noexcept {
    return history_count_ == 0 ? 0.0f : history_at(0).note;
}

float PitchCorrector::newest_shift() const noexcept {
    return history_count_ == 0 ? 0.0f : history_at(0).shift;
}

// Age 0 is the newest entry. The age must be below history_size(), and the count keeps rising
// while the slots are reused.
const PitchCorrector::HistoryEntry& PitchCorrector::history_at(std::size_t age) const noexcept {
    return history_[(history_count_ - 1 - age) % history_capacity];
}

std::size_t PitchCorrector::history_size() const noexcept {
    return static_cast<std::size_t>(std::min<std::uint64_t>(history_count_, history_capacity));
}

void PitchCorrector::process(std::span<float> left, std::span<float> right,
                             const CorrectionSettings& settings) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    // The inputs are passed by value, so frame may write its outputs to the same samples.
    for (std::size_t i = 0; i < n; ++i)
        frame(left[i], right[i], settings, left[i], right[i]);
}

void PitchCorrector::frame(float left, float right, const CorrectionSettings& s, float& out_left,
                           float& out_right) noexcept {
    const float mono = (left + right) * 0.5f;
    const std::size_t at = frames_ & ring_mask_;
    ring_left_[at] = left;
    ring_right_[at] = right;
    ring_mono_[at] = mono;
    // From here on the newest frame is frames_ - 1.
    ++frames_;

    // The filters must see every frame, including those that decimation then discards.
    double filtered = mono;
    for (std::size_t i = 0; i < filters_.size(); ++i)
        filtered = filters_[i].step(filter_states_[i], filtered);
    if (frames_ % decimation_ == 0) {
        analysis_[analysis_fill_++] = static_cast<float>(filtered);
        if (analysis_fill_ == analysis_.size()) {
            const Detection d = detect();
            if (d.pitched)
                pitched(d, s);
            else
                unpitched();
            // Keeps the newest samples and makes room for one hop. Once first filled, the buffer
            // is therefore analysed every hop: 60 samples, or 240 frames, at 48 kHz.
            const std::size_t drop = std::min(hop_, analysis_fill_);
            std::copy(analysis_.begin() + static_cast<std::ptrdiff_t>(drop),
                      analysis_.begin() + static_cast<std::ptrdiff_t>(analysis_fill_),
                      analysis_.begin());
            analysis_fill_ -= drop;
        }
    }

    // Marks come first, since a grain is cut around the mark nearest to it.
    place_marks();
    synthesize_grains();

    // Output starts at frame latency_, which delivers frame 0 of the accumulators.
    if (frames_ <= latency_) {
        out_left = 0.0f;
        out_right = 0.0f;
        return;
    }
    const std::size_t i = (frames_ - 1 - latency_) & ring_mask_;
    // The floor of 0.4 limits the boost to 2.5 where grains barely cover a sample.
    const float w = std::max(acc_weight_[i], 0.4f);
    // Where grains pile up (a shift upwards) the sum is only partly normalised,
    // keeping some of the density that a raised voice naturally has.
    const float gain = (w > 1.0f && exponent_ > 0.0f) ? std::pow(w, exponent_ - 1.0f) : 1.0f / w;
    out_left = acc_left_[i] * gain;
    out_right = acc_right_[i] * gain;
    // The slot must be empty before the ring comes round and new grains add to it.
    acc_left_[i] = 0.0f;
    acc_right_[i] = 0.0f;
    acc_weight_[i] = 0.0f;
}

PitchCorrector::Detection PitchCorrector::detect() noexcept {
    const float* x = analysis_.data();
    const std::size_t fill = analysis_fill_;
    const std::size_t start = fill - window_;
    const double newest = static_cast<double>(frames_ - 1);
    const double half_window_frames = static_cast<double>(window_ * decimation_) / 2.0;

    double energy = 0.0;
    for (std::size_t i = start; i < fill; ++i)
        energy += static_cast<double>(x[i]) * x[i];
    // The gate is a mean square of 1e-6, an RMS of 0.001; NaN is rejected as well.
    if (!(energy / static_cast<double>(window_) > 1e-6))
        return { false, 0, 0 };

    // Cumulative mean normalised difference.
    const std::size_t stop = std::min({ max_lag_, fill - window_, difference_.size() - 2 });
    float* d = difference_.data();
    d[0] = 1.0f;
    double running = 0.0;
    // Runs one lag past stop, because local_min also looks at the right neighbour.
    for (std::size_t tau = 1; tau <= stop + 1; ++tau) {
        double sum = 0.0;
        for (std::size_t i = start; i < fill; ++i) {
            const double diff = static_cast<double>(x[i]) - x[i - tau];
            sum += diff * diff;
        }
        running += sum;
        // Dividing by the mean of all differences so far keeps short lags from winning merely
        // because neighbouring samples are alike. A true period comes out near 0.
        d[tau] = running > 0.0 ? static_cast<float>(sum * static_cast<double>(tau) / running) : 1.0f;
    }
    // The uneven comparisons pick just the last point of a flat bottom.
    auto local_min = [d](std::size_t u) { return d[u] <= d[u - 1] && d[u] < d[u + 1]; };
    const std::size_t last = stop >= 1 ? stop - 1 : 0; // candidates: min lag .. stop - 1

    std::size_t chosen = 0;
    bool accepted = false;
    if (has_lag_) {
        // Follow the voice near its previous period before searching afresh.
        const double p = tracked_lag_;
        // The search reaches 12 %, about two semitones, either way, but at least 1.5 samples: a
        // lag of 100 is sought from 88 to 112. Its threshold of 0.5 is looser than the fresh
        // search's.
        const double t = std::max(0.12 * p, 1.5);
        const auto lo = static_cast<std::size_t>(
            std::max(std::floor(p - t), static_cast<double>(min_lag_)));
        const auto hi = static_cast<std::size_t>(
            std::max(0.0, std::min(std::ceil(p + t), static_cast<double>(last))));
        float best = 0.5f;
        for (std::size_t u = lo; u <= hi && u <= last; ++u) {
            if (u >= 1 && local_min(u) && d[u] < best) {
                best = d[u];
                chosen = u;
                accepted = true;
            }
        }
    }
    if (!accepted) {
        // Takes the first dip below 0.2, not the deepest, because multiples of the period dip as
        // well and would read an octave or more too low. The inner loop then walks down to the
        // bottom.
        for (std::size_t u = min_lag_; u <= last; ++u) {
            if (d[u] < 0.2f) {
                while (u + 1 <= last && d[u + 1] < d[u])
                    ++u;
                chosen = u;
                accepted = true;
                has_candidate_ = false;
                break;
            }
        }
    }
    if (!accepted) {
        // A weaker dip must show twice in a row before it is believed.
        float m = std::numeric_limits<float>::infinity();
        for (std::size_t u = min_lag_; u <= last; ++u)
            if (local_min(u) && d[u] < 0.35f)
                m = std::min(m, d[u]);
        if (!std::isfinite(m)) {
            has_candidate_ = false;
            return { false, 0, 0 };
        }
        std::size_t u = min_lag_;
        // Finds the shortest lag almost as good as the deepest dip. The loop must end, as the dip
        // that set m meets the condition itself.
        while (!(local_min(u) && d[u] < m + 0.1f))
            ++u;
        const bool confirmed =
            has_candidate_ &&
            std::fabs(double(u) - candidate_lag_) <= std::max(0.12 * candidate_lag_, 1.5);
        has_candidate_ = true;
        // Stored even when unconfirmed, so the next detection has something to be compared with.
        candidate_lag_ = static_cast<double>(u);
        if (!confirmed)
            return { false, 0, 0 };
        chosen = u;
    }

    const double lag = static_cast<double>(chosen) +
                       vertex_offset(d[chosen - 1], d[chosen], d[chosen + 1], 1e-9);
    has_lag_ = true;
    tracked_lag_ = lag;
    clarity_ = std::clamp(1.0f - d[chosen], 0.0f, 1.0f);

    const double full_lag = refine_full_rate(lag);
    // 440 Hz is note 69. At 48 kHz a lag of 109.09 frames gives that note.
    const double note = 12.0 * std::log2(rate_ / full_lag / 440.0) + 69.0;
    // A note of 0 means unpitched in the history, so only positive notes may pass as pitched.
    if (!(note > 0.0))
        return { false, 0, 0 };
    // The detection belongs to the middle of what was compared: the window's centre, moved back by
    // half the lag.
    return { true, static_cast<float>(note), newest - full_lag / 2.0 - half_window_frames };
}

// Sharpens the decimated lag against the unfiltered mono ring. With a decimation of 4, a lag of
// 27.3 becomes 109 frames, and 105 to 113 are tried. Where no clear minimum lies inside that
// range, the coarse lag is returned.
double PitchCorrector::refine_full_rate(double lag) const noexcept {
    const double m = decimation_;
    if (decimation_ <= 1)
        return lag * m;
    const auto l0 = static_cast<std::int64_t>(round_half_away(lag * m));
    // At most 16, so that the 2 * h + 1 sums fit the array of 33.
    const std::int64_t h = std::min<std::int64_t>(decimation_, 16);
    if (!(h + 2 < l0))
        return lag * m;
    std::array<double, 33> diff {};
    const std::int64_t span = static_cast<std::int64_t>(window_ * decimation_);
    const std::int64_t newest = static_cast<std::int64_t>(frames_) - 1;
    for (std::int64_t k = l0 - h; k <= l0 + h; ++k) {
        double sum = 0.0;
        for (std::int64_t i = newest - span + 1; i <= newest; ++i) {
            const double a = ring_mono_[static_cast<std::uint64_t>(i) & ring_mask_];
            const double b = ring_mono_[static_cast<std::uint64_t>(i - k) & ring_mask_];
            sum += (a - b) * (a - b);
        }
        diff[static_cast<std::size_t>(k - (l0 - h))] = sum;
    }
    // Only inner points compete, so both neighbours exist for the parabola.
    std::size_t best = 1;
    for (std::size_t j = 2; j <= static_cast<std::size_t>(2 * h - 1); ++j)
        if (diff[j] < diff[best])
            best = j;
    if (diff[best] > diff[0] || diff[best] > diff[static_cast<std::size_t>(2 * h)])
        return lag * m;
    const double k = static_cast<double>(l0 - h) + static_cast<double>(best);
    return k + vertex_offset(diff[best - 1], diff[best], diff[best + 1], 1e-12);
}

void PitchCorrector::pitched(const Detection& det, const CorrectionSettings& s) noexcept {
    const double raw = det.note;
    const double r = detections_per_second_;
    if (has_target_) {
        // A time constant of 150 ms; at 200 detections per second, each one keeps about 97 % of
        // the old distance.
        smoothed_ = raw + (smoothed_ - raw) * std::exp(-1.0 / (r * 0.15));
    } else {
        smoothed_ = raw;
        shift_ = 0.0;
    }
    const double humanize = s.staircase ? 0.0 : s.humanize;
    // Steers by the slower pitch as humanize rises. The shift then follows less of the quick
    // movement, so more vibrato survives.
    const double p = raw + (smoothed_ - raw) * humanize / 100.0;

    const auto centre = static_cast<std::int32_t>(round_half_away(p));
    std::int32_t nearest = centre;
    double nearest_distance = std::numeric_limits<double>::infinity();
    // Thirteen notes cover every pitch class; at equal distance the lower one stays.
    for (std::int32_t n = centre - 6; n <= centre + 6; ++n) {
        if (note_allowed(s, n) && std::fabs(p - n) < nearest_distance) {
            nearest = n;
            nearest_distance = std::fabs(p - n);
        }
    }
    const double hysteresis = s.staircase ? 0.25 : 0.15;
    // The old target stays unless the new note is closer by at least the hysteresis. With target
    // 60, a pitch of 60.55 keeps it (0.45 + 0.15 > 0.55), while 60.6 moves to 61.
    if (!(has_target_ && note_allowed(s, target_) &&
          std::fabs(p - nearest) + hysteresis > std::fabs(p - target_)))
        target_ = nearest;
    has_target_ = true;
    unpitched_count_ = 0;

    std::int32_t voice = target_;
    if (s.harmony_steps != 0) {
        const std::int32_t direction = s.harmony_steps > 0 ? 1 : -1;
        const std::int64_t wanted = std::abs(static_cast<std::int64_t>(s.harmony_steps));
        std::int64_t counted = 0;
        std::int32_t n = target_;
        // Walks from the target and counts allowed notes only: in C major, two steps up from 60
        // pass 62 and stop at 64. The walk ends 24 semitones away if the scale has too few notes.
        while (counted < wanted) {
            n += direction;
            if (std::abs(n - target_) > 23)
                break;
            const bool allowed = s.scale == 0 ? major_allowed(s.key, n) : note_allowed(s, n);
            if (allowed)
                ++counted;
        }
        voice = n;
    }
    double c = voice - p;
    const double transpose = round_half_away(s.transpose);
    // The staircase jumps straight to the note, with no tolerance, amount or speed.
    if (s.staircase) {
        shift_ = c + transpose;
    } else {
        double amount = 100.0;
        // A harmony is always corrected in full; tolerance, in cents, and amount apply to the main
        // voice alone.
        if (s.harmony_steps == 0) {
            if (std::fabs(c) * 100.0 < s.tolerance)
                c = 0.0;
            amount = s.amount;
        }
        const double goal = c * amount / 100.0 + transpose;
        // speed is a time constant in milliseconds: 25 at 200 detections per second keeps
        // exp(-0.2), about 82 %, of the distance to the goal each time.
        shift_ = s.speed > 0.0f
                     ? goal + (shift_ - goal) * std::exp(-1.0 / (r * s.speed * 0.001))
                     : goal;
    }

    const double whole = round_half_away(raw);
    // Only clear notes near the centre of a semitone count towards the key.
    if (clarity_ > 0.7f && std::fabs(raw - whole) <= 0.4)
        histogram_[pitch_class(static_cast<std::int64_t>(whole))] += 1.0f;
    // Old notes fade, halving in about 13900 pitched detections, so the key can follow a change.
    for (float& h : histogram_)
        h *= 0.99995f;
    if (++key_counter_ >= 100) {
        key_counter_ = 0;
        estimate_key();
    }
    add_history(det.time, det.note);
}

void PitchCorrector::unpitched() noexcept {
    has_lag_ = false;
    clarity_ = 0.0f;
    if (unpitched_count_ < std::numeric_limits<std::uint32_t>::max())
        ++unpitched_count_;
    // The target outlives gaps of up to 12 detections, 60 ms at 200 per second, so a short
    // consonant does not restart the smoothing.
    if (unpitched_count_ > 12)
        has_target_ = false;
    add_history(static_cast<double>(frames_ - 1) -
                    static_cast<double>(window_ * decimation_) / 2.0,
                0.0f);
}

void PitchCorrector::add_history(double time, float note) noexcept {
    // A longer lag dates a detection further back, so times could run backwards. The lookups need
    // them strictly rising.
    if (history_count_ > 0)
        time = std::max(time, history_at(0).time + 1.0);
    history_[history_count_ % history_capacity] = { time, note, static_cast<float>(shift_) };
    ++history_count_;
}

void PitchCorrector::estimate_key() noexcept {
    double total = 0.0;
    for (float h : histogram_)
        total += h;
    // Too little has been heard to judge; mode 2 stands for no key.
    if (total < 400.0) {
        heard_.mode = 2;
        return;
    }
    std::array<double, 12> v {};
    double variance = 0.0;
    for (int j = 0; j < 12; ++j) {
        v[j] = histogram_[j] - total / 12.0;
        variance += v[j] * v[j];
    }
    if (!(variance > 0.0)) {
        heard_.mode = 2;
        heard_.certainty = 0.0f;
        return;
    }
    double best = -std::numeric_limits<double>::infinity();
    for (int mode = 0; mode < 2; ++mode) {
        const auto& profile = mode == 0 ? major_profile : minor_profile;
        double mean = 0.0;
        for (double x : profile)
            mean += x;
        mean /= 12.0;
        double spread = 0.0;
        for (double x : profile)
            spread += (x - mean) * (x - mean);
        for (int k = 0; k < 12; ++k) {
            double num = 0.0;
            // Lines up pitch class k with the profile's tonic, so each k tests one key. The best
            // of the 24 correlations wins.
            for (int j = 0; j < 12; ++j)
                num += v[(j + k) % 12] * (profile[j] - mean);
            const double corr = num / std::sqrt(variance * spread);
            if (corr > best) {
                best = corr;
                heard_.key = k;
                heard_.mode = mode;
            }
        }
    }
    heard_.certainty = static_cast<float>(std::clamp(best, 0.0, 1.0));
}

// Returns the earlier entry, then the later one. Times beyond either end get the two entries
// nearest that end, so callers clamp their fraction; with a single entry both pointers are equal.
// The history must not be empty.
std::pair<const PitchCorrector::HistoryEntry*, const PitchCorrector::HistoryEntry*>
PitchCorrector::entries_around(double t) const noexcept {
    const std::size_t n = history_size();
    std::size_t later = 0, earlier = n > 1 ? 1 : 0; // ages
    if (n > 1 && t < history_at(1).time) {
        // Further back: the first entry not later than t, and the one after it.
        earlier = n - 1;
        for (std::size_t age = 2; age < n; ++age) {
            if (history_at(age).time <= t) {
                earlier = age;
                break;
            }
        }
        later = earlier - 1;
    }
    return { &history_at(earlier), &history_at(later) };
}

float PitchCorrector::note_at(double t) const noexcept {
    const auto [earlier, later] = entries_around(t);
    const HistoryEntry& a = *earlier;
    const HistoryEntry& b = *later;
    // Blends only between two pitched entries. Mixing with an unpitched 0 would invent a low note,
    // so otherwise the nearer entry decides.
    if (a.note > 0.0f && b.note > 0.0f && a.time != b.time) {
        const double f = std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0);
        return static_cast<float>(a.note + (b.note - a.note) * f);
    }
    return std::fabs(t - a.time) <= std::fabs(t - b.time) ? a.note : b.note;
}

float PitchCorrector::shift_at(double t) const noexcept {
    const auto [earlier, later] = entries_around(t);
    const HistoryEntry& a = *earlier;
    const HistoryEntry& b = *later;
    double sigma = 0.0;
    if (a.note > 0.0f) {
        sigma = a.shift;
        if (b.note > 0.0f && a.time != b.time) {
            const double f = std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0);
            sigma = a.shift + (b.shift - a.shift) * f;
        }
    } else if (b.note > 0.0f) {
        sigma = b.shift;
    }
    // One octave either way keeps the grain spacing between half and twice the period.
    return static_cast<float>(std::clamp(sigma, -12.0, 12.0));
}

void PitchCorrector::place_marks() noexcept {
    if (history_count_ == 0)
        return;
    const double last = history_at(0).time;
    for (;;) {
        const double t = next_mark_time_;
        const float note = note_at(std::min(t, last));
        const bool voiced = note > 0.0f;
        // Unvoiced sound has no period, so its marks fall every 4 ms, 192 frames at 48 kHz.
        double period = voiced ? rate_ / (440.0 * std::exp2((note - 69.0) / 12.0))
                               : round_half_away(0.004 * rate_);
        period = std::max(period, 1.0); // never stall at rates of a few hertz
        // The history reaches no further yet; the mark waits for a later detection.
        if (t > last + period / 2.0)
            break;
        marks_[mark_count_ % mark_capacity] = { t, static_cast<float>(period), voiced };
        ++mark_count_;
        // Each mark follows from the last by one period, which keeps the marks in step with the
        // voice.
        next_mark_time_ = t + period;
    }
}

// A cubic through four samples that returns the sample itself at whole positions. It needs one
// sample before the position and two after.
float PitchCorrector::ring_read(const std::vector<float>& ring, double position) const noexcept {
    const double whole = std::floor(position);
    const double t = position - whole;
    const auto i = static_cast<std::int64_t>(whole);
    const double p0 = ring[static_cast<std::uint64_t>(i - 1) & ring_mask_];
    const double p1 = ring[static_cast<std::uint64_t>(i) & ring_mask_];
    const double p2 = ring[static_cast<std::uint64_t>(i + 1) & ring_mask_];
    const double p3 = ring[static_cast<std::uint64_t>(i + 2) & ring_mask_];
    return static_cast<float>(
        0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
               (3.0 * (p1 - p2) + p3 - p0) * t * t * t));
}

void PitchCorrector::synthesize_grains() noexcept {
    if (history_count_ == 0)
        return;
    const double last = history_at(0).time;
    const double newest_frame = static_cast<double>(frames_ - 1);
    const std::size_t stored = static_cast<std::size_t>(std::min<std::uint64_t>(mark_count_, mark_capacity));
    while (mark_count_ > 0) {
        const double t = next_grain_time_;
        if (t > last)
            break;
        const Mark& newest = marks_[(mark_count_ - 1) % mark_capacity];
        if (newest.time < t - newest.period / 2.0)
            break;
        const Mark* chosen = &newest;
        // Walks back from the newest mark while marks get closer, and stops at the first one
        // before t that does not.
        for (std::size_t age = 1; age < stored; ++age) {
            const Mark& m = marks_[(mark_count_ - 1 - age) % mark_capacity];
            if (std::fabs(m.time - t) < std::fabs(chosen->time - t))
                chosen = &m;
            else if (m.time < t)
                break;
        }
        const double period = chosen->period;
        // The 3 extra frames cover the later samples that ring_read needs.
        if (chosen->time + period + 3.0 > newest_frame)
            break; // the grain's source is not all here yet

        const auto first = static_cast<std::int64_t>(std::ceil(std::max(t - period, 0.0)));
        const auto end = static_cast<std::int64_t>(std::floor(t + period));
        for (std::int64_t n = first; n <= end; ++n) {
            const double offset = static_cast<double>(n) - t;
            // A raised cosine, 1 at the centre and 0 one period away. Grains spaced by one period
            // add up to 1.
            const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * offset / period);
            const double source = chosen->time + offset;
            // The grain is read around its mark but written around t. Its own shape is not
            // stretched, so the pitch changes with the spacing while the vowel's colour largely
            // stays.
            const std::size_t i = static_cast<std::uint64_t>(n) & ring_mask_;
            acc_left_[i] += static_cast<float>(w * ring_read(ring_left_, source));
            acc_right_[i] += static_cast<float>(w * ring_read(ring_right_, source));
            acc_weight_[i] += static_cast<float>(w);
        }
        const double sigma = chosen->voiced ? shift_at(t) : 0.0;
        // Read by frame for its gain; it reaches 0.85 at 3 semitones up and is 0 for downward
        // shifts.
        exponent_ = static_cast<float>(0.85 * std::clamp(sigma / 3.0, 0.0, 1.0));
        // A period of 200 frames shifted up by 12 semitones puts the next grain 100 frames on.
        // Marks are reused when raising the pitch and skipped when lowering it, so the duration
        // stays the same.
        next_grain_time_ = t + period / std::exp2(sigma / 12.0);
    }
}

} // namespace orvella::dsp
