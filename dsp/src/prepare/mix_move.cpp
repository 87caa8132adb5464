/*
 * Strengthens, weakens or shifts a finished mix move and lists its channel strip settings. The
 * MixMove methods visit the variant and call scale, shift or strip_settings where the held type
 * has one; a type without it comes through unchanged, or yields no settings. Scaling and
 * offsetting work on a copy, so the original move can be adjusted again from the same start.
 */
#include "orvella/dsp/mix_move.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>

namespace orvella::dsp {
namespace {

// Joins several lambdas into one visitor. The exact RidingMove overload wins over the generic one,
// so riding points take their own path.
template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

float clamped(float v, float lo, float hi) noexcept { return std::clamp(v, lo, hi); }

} // namespace

// Two straight lines that meet at 0.5, where both give 1.0; an amount of 1 or more gives 1.7.
float dose(float amount) noexcept {
    const float a = std::min(amount, 1.0f);
    return a < 0.5f ? 2.0f * a : 1.4f * a + 0.3f;
}

void CutMove::scale(float b) noexcept { gain_db = clamped(b * gain_db, -24.0f, 0.0f); }

void CutMove::shift(float x) noexcept {
    // A fixed cut has no threshold to move.
    if (dynamic)
        threshold_db = clamped(threshold_db + x, -60.0f, 0.0f);
}

void DeEsserMove::scale(float b) noexcept { range_db = clamped(b * range_db, 0.0f, 24.0f); }
void DeEsserMove::shift(float x) noexcept { threshold_db = clamped(threshold_db + x, -30.0f, -1.0f); }

// A gate's range is negative, a de-esser's positive, hence the mirrored limits.
void GateMove::scale(float b) noexcept { range_db = clamped(b * range_db, -80.0f, 0.0f); }
void GateMove::shift(float x) noexcept { threshold_db = clamped(threshold_db + x, -80.0f, 0.0f); }

// Clamped first, then rounded to half dB steps: 2.3 dB becomes 4.6, then 5, then 2.5 dB.
void EqBandMove::scale(float b) noexcept {
    const float g = clamped(b * gain_db, -12.0f, 12.0f);
    gain_db = static_cast<float>(round_half_away(2.0f * g)) * 0.5f;
}

// Halving 6 dB of reduction at ratio 4 raises the threshold by 3 * 4 / 3 = 4 dB and leaves 3 dB.
void CompressorMove::scale(float b) noexcept {
    const float t = reduction_db;
    // Raising the threshold by what the lost reduction was worth keeps
    // the loud parts where they were; ratio 1 has no such threshold.
    if (ratio > 1.0f)
        threshold_db = clamped(threshold_db + (t - b * t) * ratio / (ratio - 1.0f), -60.0f, 0.0f);
    reduction_db = b * t;
}
void CompressorMove::shift(float x) noexcept { threshold_db = clamped(threshold_db + x, -60.0f, 0.0f); }

void TransientsMove::scale(float b) noexcept {
    attack_pct = clamped(b * attack_pct, -100.0f, 100.0f);
    sustain_pct = clamped(b * sustain_pct, -100.0f, 100.0f);
}

MixMove MixMove::scaled(float b) const {
    MixMove out = *this;
    std::visit(Overload {
                   [b](RidingMove& m) {
                       for (RidingPoint& p : m.points)
                           p.gain_db = RidingMove::scaled_gain(p.gain_db, b);
                   },
                   [b](auto& m) {
                       if constexpr (requires { m.scale(b); })
                           m.scale(b);
                   },
               },
               out.kind);
    return out;
}

MixMove MixMove::offset(float x) const {
    MixMove out = *this;
    std::visit(
        [x](auto& m) {
            if constexpr (requires { m.shift(x); })
                m.shift(x);
        },
        out.kind);
    return out;
}

StripParams MixMove::strip_params() const {
    StripParams out;
    std::visit(
        [&out](const auto& m) {
            // The empty lambda just tests at compile time whether the type has strip_settings; it
            // is never called.
            if constexpr (requires { m.strip_settings([](std::string_view, float) {}); })
                m.strip_settings([&out](std::string_view id, float value) { out.push_back({ id, value }); });
        },
        kind);
    return out;
}

} // namespace orvella::dsp
