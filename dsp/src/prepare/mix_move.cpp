#include "orvella/dsp/mix_move.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>

namespace orvella::dsp {
namespace {

template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

float clamped(float v, float lo, float hi) noexcept { return std::clamp(v, lo, hi); }

} // namespace

float dose(float amount) noexcept {
    const float a = std::min(amount, 1.0f);
    return a < 0.5f ? 2.0f * a : 1.4f * a + 0.3f;
}

MixMove MixMove::scaled(float b) const {
    MixMove out = *this;
    std::visit(Overload {
                   [](FiltersMove&) {},
                   [](StripSilenceMove&) {},
                   [b](CutMove& m) { m.gain_db = clamped(b * m.gain_db, -24.0f, 0.0f); },
                   [b](DeEsserMove& m) { m.range_db = clamped(b * m.range_db, 0.0f, 24.0f); },
                   [b](GateMove& m) { m.range_db = clamped(b * m.range_db, -80.0f, 0.0f); },
                   [b](EqBandMove& m) {
                       const float g = clamped(b * m.gain_db, -12.0f, 12.0f);
                       m.gain_db = static_cast<float>(round_half_away(2.0f * g)) * 0.5f;
                   },
                   [b](CompressorMove& m) {
                       const float t = m.reduction_db;
                       // Raising the threshold by what the lost reduction was worth keeps
                       // the loud parts where they were; ratio 1 has no such threshold.
                       if (m.ratio > 1.0f)
                           m.threshold_db = clamped(m.threshold_db + (t - b * t) * m.ratio / (m.ratio - 1.0f),
                                                    -60.0f, 0.0f);
                       m.reduction_db = b * t;
                   },
                   [b](TransientsMove& m) {
                       m.attack_pct = clamped(b * m.attack_pct, -100.0f, 100.0f);
                       m.sustain_pct = clamped(b * m.sustain_pct, -100.0f, 100.0f);
                   },
                   [b](RidingMove& m) {
                       for (RidingPoint& p : m.points)
                           p.gain_db = clamped(p.gain_db * b, -9.0f, 9.0f);
                   },
               },
               out.kind);
    return out;
}

MixMove MixMove::offset(float x) const {
    MixMove out = *this;
    // A fixed cut has no threshold to move.
    const auto shift_cut = [x](CutMove& m) {
        if (m.dynamic)
            m.threshold_db = clamped(m.threshold_db + x, -60.0f, 0.0f);
    };
    std::visit(Overload {
                   [&](ResonanceMove& m) { shift_cut(m); },
                   [&](PlosivesMove& m) { shift_cut(m); },
                   [x](DeEsserMove& m) { m.threshold_db = clamped(m.threshold_db + x, -30.0f, -1.0f); },
                   [x](GateMove& m) { m.threshold_db = clamped(m.threshold_db + x, -80.0f, 0.0f); },
                   [x](CompressorMove& m) { m.threshold_db = clamped(m.threshold_db + x, -60.0f, 0.0f); },
                   [](auto&) {},
               },
               out.kind);
    return out;
}

StripParams MixMove::strip_params() const {
    using Params = StripParams;
    return std::visit(
        Overload {
            [](const FiltersMove& m) -> Params {
                return { { "filters", 1.0f },
                         { "hpf", m.hp_on ? m.hp_hz : 20.0f },
                         { "lpf", m.lp_on ? m.lp_hz : 20000.0f },
                         { "slope", m.slope != 0 ? 1.0f : 0.0f } };
            },
            [](const GateMove& m) -> Params {
                return { { "gate", 1.0f },
                         { "gate_threshold", m.threshold_db },
                         { "gate_range", m.range_db },
                         { "gate_attack", 0.5f },
                         { "gate_release", m.release_ms } };
            },
            [](const EqBandMove& m) -> Params {
                const float bell = m.bell ? 1.0f : 0.0f;
                switch (m.band) {
                case StripBand::low:
                    return { { "eq", 1.0f }, { "low_freq", m.freq_hz }, { "low_gain", m.gain_db }, { "low_bell", bell } };
                case StripBand::low_mid:
                    return { { "eq", 1.0f }, { "lmf_freq", m.freq_hz }, { "lmf_gain", m.gain_db }, { "lmf_q", m.q } };
                case StripBand::high_mid:
                    return { { "eq", 1.0f }, { "hmf_freq", m.freq_hz }, { "hmf_gain", m.gain_db }, { "hmf_q", m.q } };
                default: // a band number past the high band still means the high band
                    return { { "eq", 1.0f }, { "high_freq", m.freq_hz }, { "high_gain", m.gain_db }, { "high_bell", bell } };
                }
            },
            [](const CompressorMove& m) -> Params {
                return { { "comp", 1.0f },
                         { "comp_ratio", m.ratio },
                         { "comp_attack", m.attack_ms },
                         { "comp_release", m.release_ms },
                         { "comp_threshold", m.threshold_db },
                         { "comp_makeup", 0.0f },
                         { "comp_mix", 100.0f } };
            },
            [](const auto&) -> Params { return {}; },
        },
        kind);
}

} // namespace orvella::dsp
