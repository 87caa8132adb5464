/*
 * Translates stored float parameters into CorrectionSettings once per block and runs a
 * PitchCorrector on the signal in place. In the harmony modes a second corrector works on a copy
 * of the input and is mixed in afterwards. prepare sizes those copies, which sets the largest
 * block that can carry a harmony. The meters describe the main voice only.
 */
#include "orvella/dsp/pitch_correct.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {

namespace {

enum Param : std::size_t {
    key = 0, scale, speed, humanize, amount, transpose, notes, tolerance, mode, harmony,
    harmony_level
};

// "Third above", "Fifth above", "Sixth above", "Octave above", "Third below",
// "Fourth below", "Octave below", in scale steps.
constexpr std::array<std::int32_t, 7> harmony_steps = { 2, 4, 5, 7, -2, -3, -7 };

// Rounded half away from zero and limited to [lo, hi]; NaN gives lo.
double rounded(float value, double lo, double hi) noexcept {
    const double r = std::round(static_cast<double>(value));
    // The negated test also catches NaN, which fails every comparison. Callers cast the result to
    // integers, and casting NaN or an out-of-range value is undefined.
    if (!(r >= lo))
        return lo;
    return std::min(r, hi);
}

} // namespace

PitchCorrect::PitchCorrect() {
    params_[speed] = 25.0f;
    params_[amount] = 100.0f;
    // 4095 sets all twelve note bits.
    params_[notes] = 4095.0f;
    params_[harmony_level] = 60.0f;
}

void PitchCorrect::prepare(std::uint32_t rate_hz, std::size_t max_block) {
    const auto rate = static_cast<float>(rate_hz);
    for (PitchCorrector* c : { &main_, &harmony_ }) {
        // The corrector raises rates below 3 to 3, so the comparison does the same. An unchanged
        // rate needs only a reset, with no new buffers.
        if (c->rate_hz() != std::max(rate, 3.0f))
            c->prepare(rate);
        else
            c->reset();
    }
    copy_left_.assign(max_block, 0.0f);
    copy_right_.assign(max_block, 0.0f);
    harmony_active_ = false;
}

void PitchCorrect::set_param(std::size_t index, float value) noexcept {
    if (index < param_count)
        params_[index] = value;
}

void PitchCorrect::reset() noexcept {
    main_.reset();
    harmony_.reset();
}

CorrectionSettings PitchCorrect::settings() const noexcept {
    CorrectionSettings s;
    s.scale = static_cast<std::uint64_t>(rounded(params_[scale], 0.0, 1e18));
    s.key = static_cast<std::int32_t>(rounded(params_[key], -2147483648.0, 2147483647.0));
    s.notes = static_cast<std::uint32_t>(rounded(params_[notes], 0.0, 4294967295.0));
    s.speed = params_[speed];
    s.humanize = params_[humanize];
    s.amount = params_[amount];
    s.transpose = params_[transpose];
    s.tolerance = params_[tolerance];
    s.harmony_steps = 0;
    // Mode 1 is the staircase, 2 and 3 add the harmony. NaN becomes -1 and selects neither.
    s.staircase = rounded(params_[mode], -1.0, 3.0) == 1.0;
    return s;
}

void PitchCorrect::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    left = left.first(n);
    right = right.first(n);
    CorrectionSettings s = settings();
    const bool harmony_mode = rounded(params_[mode], -1.0, 3.0) >= 2.0;
    // A block longer than the copies gets no harmony, as growing them here would allocate.
    if (!harmony_mode || n > copy_left_.size()) {
        harmony_active_ = false;
        main_.process(left, right, s);
        return;
    }
    // While off, the harmony corrector received no input, so its rings hold old audio that must
    // not be heard when it returns.
    if (!harmony_active_) {
        harmony_.reset();
        harmony_active_ = true;
    }
    // The copies must be taken first, because main_ overwrites left and right.
    std::copy(left.begin(), left.end(), copy_left_.begin());
    std::copy(right.begin(), right.end(), copy_right_.begin());
    CorrectionSettings voice = s;
    // An interval below 0 would index before the list; it reads the first one.
    voice.harmony_steps =
        harmony_steps[static_cast<std::size_t>(rounded(params_[harmony], 0.0, 6.0))];
    harmony_.process(std::span(copy_left_).first(n), std::span(copy_right_).first(n), voice);
    main_.process(left, right, s);
    const float e = std::clamp(params_[harmony_level], 0.0f, 100.0f) / 100.0f;
    // Keeps the power of two unrelated voices of equal strength unchanged: a level of 60 gives e =
    // 0.6 and a divisor of sqrt(1.36), about 1.17.
    const float norm = std::sqrt(e * e + 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = (left[i] + e * copy_left_[i]) / norm;
        right[i] = (right[i] + e * copy_right_[i]) / norm;
    }
}

std::size_t PitchCorrect::read_meters(std::span<float> out) const noexcept {
    const float note = main_.newest_note();
    const bool pitched = note > 0.0f;
    const HeardKey heard = main_.heard_key();
    // Mode 0 is major and 1 minor; any other value means no key, reported as key -1 and mode 0.
    const bool key_heard = heard.mode == 0 || heard.mode == 1;
    const float values[meter_count] = {
        pitched ? note : 0.0f,
        pitched ? note + main_.newest_shift() : 0.0f,
        pitched && main_.has_target() ? static_cast<float>(main_.target()) : 0.0f,
        main_.clarity(),
        key_heard ? static_cast<float>(heard.key) : -1.0f,
        key_heard ? static_cast<float>(heard.mode + 1) : 0.0f,
        key_heard ? heard.certainty : 0.0f,
    };
    // A shorter span receives just the leading values.
    const std::size_t n = std::min(out.size(), meter_count);
    std::copy_n(values, n, out.begin());
    return n;
}

} // namespace orvella::dsp
