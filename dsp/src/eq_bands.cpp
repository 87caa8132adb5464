/*
 * Decodes a flat list of float parameters into equaliser bands, turns each band into biquad
 * sections and predicts the level they give in decibels. eq_band does the decoding, and
 * design_eq_band takes its result with the gain passed separately, so a moving gain can be added
 * without changing the band. The response and auto gain functions both use that pair and add
 * levels in decibels, because sections in series multiply. design_detector and eq_dynamic_gain
 * supply the filter and the level-to-gain rule for dynamic bands.
 */
#include <orvella/dsp/eq_bands.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

// Filter order for each slope index: index 3 gives order 4, about 24 dB per octave. eq_band limits
// the index to 5, the last entry here.
constexpr std::array<std::size_t, 6> k_cut_order{ 1, 2, 3, 4, 6, 8 };

bool takes_gain(EqBandKind kind) {
    return kind == EqBandKind::bell || kind == EqBandKind::low_shelf ||
           kind == EqBandKind::high_shelf || kind == EqBandKind::tilt_shelf;
}

float value_or(std::span<const float> params, std::size_t index, float fallback) {
    return index < params.size() ? params[index] : fallback;
}

// The cookbook two-pole low or high pass with alpha = sin(w) / 1.414.
Biquad detector_pass(bool high_pass, double w) {
    const double c = std::cos(w);
    const double alpha = std::sin(w) / 1.414;
    const double a0 = 1 + alpha;
    const double b0 = (high_pass ? 1 + c : 1 - c) / 2;
    const double b1 = high_pass ? -(1 + c) : 1 - c;
    return Biquad{ -2 * c / a0, (1 - alpha) / a0, b0 / a0, b1 / a0, b0 / a0 };
}

} // namespace

std::uint32_t eq_choice(float value, std::uint32_t largest) noexcept {
    const double rounded = round_half_away(static_cast<double>(value));
    const std::uint64_t index = saturate_u64(rounded);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, largest));
}

std::optional<EqBand> eq_band(std::span<const float> params, std::size_t band) noexcept {
    const std::size_t base = 10 * band;
    // The switch test is a negated comparison so that NaN counts as off. All ten floats of the
    // band must be present, which is why the reads up to base + 9 below need no checks.
    if (band >= k_eq_bands || base + 10 > params.size() || !(params[base] >= 0.5f)) {
        return std::nullopt;
    }
    EqBand b;
    b.bypass = params[base + 1] >= 0.5f;
    b.kind = static_cast<EqBandKind>(eq_choice(params[base + 2], 7));
    b.freq_hz = params[base + 3];
    b.gain_db = takes_gain(b.kind) ? params[base + 4] : 0.0f;
    b.q = params[base + 5];
    b.slope = eq_choice(params[base + 6], 5);
    if (static_cast<std::uint8_t>(b.kind) <= 2 && params[base + 7] >= 0.5f) {
        b.dynamic = EqDynamics{ params[base + 8], params[base + 9] };
    }
    // These three settings sit apart from the other ten: band 2 reads 20 to 29 and then 168 to
    // 170. value_or lets a shorter list still decode, with placement 0, 5 ms attack and 120 ms
    // release.
    const std::size_t extra = 162 + 3 * band;
    b.placement = static_cast<EqPlacement>(eq_choice(value_or(params, extra, 0.0f), 4));
    b.attack_ms = value_or(params, extra + 1, 5.0f);
    b.release_ms = value_or(params, extra + 2, 120.0f);
    return b;
}

EqSections design_eq_band(const EqBand& band, float gain_db, double rate_hz) noexcept {
    EqSections out;
    const double f = band.freq_hz;
    const double q = band.q;
    const double g = gain_db;
    const auto add = [&](const Biquad& s) { out.sections[out.count++] = s; };
    switch (band.kind) {
    case EqBandKind::bell: add(Biquad::design_matched(FilterKind::peak, f, q, g, rate_hz)); break;
    case EqBandKind::low_shelf:
        add(Biquad::design_matched(FilterKind::low_shelf, f, std::clamp(q, 0.3, 2.0), g, rate_hz));
        break;
    case EqBandKind::high_shelf:
        add(Biquad::design_matched(FilterKind::high_shelf, f, std::clamp(q, 0.3, 2.0), g,
                                   rate_hz));
        break;
    case EqBandKind::low_cut:
    case EqBandKind::high_cut: {
        const bool low_cut = band.kind == EqBandKind::low_cut;
        const std::size_t order = k_cut_order[std::min<std::size_t>(band.slope, 5)];
        if (order % 2 == 1) {
            add(Biquad::first_order(low_cut, f, rate_hz));
        }
        for (std::size_t k = 1; k <= order / 2; ++k) {
            // Only order 2 uses the band's own q; higher orders take theirs from the Butterworth
            // pole angles. Order 4 gives 1.307 and 0.541, and order 3 gives one section with q 1
            // beside the first-order one.
            const double section_q =
                order == 2 ? std::clamp(q, 0.3, 10.0)
                           : 1 / (2 * std::sin((2.0 * k - 1) * std::numbers::pi / (2.0 * order)));
            add(low_cut ? Biquad::design(FilterKind::high_pass, f, section_q, 0, rate_hz)
                        : Biquad::design_matched(FilterKind::low_pass, f, section_q, 0, rate_hz));
        }
        break;
    }
    case EqBandKind::notch: add(Biquad::design(FilterKind::notch, f, q, 0, rate_hz)); break;
    case EqBandKind::band_pass: add(Biquad::design(FilterKind::band_pass, f, q, 0, rate_hz)); break;
    case EqBandKind::tilt_shelf: {
        const double tilt_q = std::clamp(q, 0.3, 1.0);
        // Opposite half gains tilt the spectrum about f: a gain of 6 dB lowers the lows by 3 dB
        // and raises the highs by 3 dB.
        add(Biquad::design_matched(FilterKind::low_shelf, f, tilt_q, -g / 2, rate_hz));
        add(Biquad::design_matched(FilterKind::high_shelf, f, tilt_q, g / 2, rate_hz));
        break;
    }
    }
    return out;
}

EqBandResponse eq_band_response(std::span<const float> params, std::size_t band,
                                float dyn_gain_db, double freq_hz, double rate_hz) noexcept {
    const auto b = eq_band(params, band);
    if (!b) {
        return {};
    }
    // A bypassed band still counts as present, at 0 dB, unlike one that is switched off.
    if (b->bypass) {
        return { true, 0.0 };
    }
    const auto designed = design_eq_band(*b, b->gain_db + dyn_gain_db, rate_hz);
    double db = -0.0;
    for (std::size_t i = 0; i < designed.count; ++i) {
        db += Biquad::magnitude_db(designed.sections[i], freq_hz, rate_hz);
    }
    return { true, db };
}

EqResponse eq_response_db(std::span<const float> params, std::span<const float> dyn_gains_db,
                          double freq_hz, double rate_hz) noexcept {
    if (params.size() < k_eq_param_count) {
        return {};
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < k_eq_bands; ++i) {
        const float dyn = i < dyn_gains_db.size() ? dyn_gains_db[i] : 0.0f;
        const auto r = eq_band_response(params, i, dyn, freq_hz, rate_hz);
        if (r.present) {
            sum += r.db;
        }
    }
    return { params[k_eq_output] + sum, sum };
}

float eq_auto_gain(std::span<const float> params, double rate_hz) noexcept {
    double total = 0.0;
    for (std::size_t i = 0; i < k_eq_bands; ++i) {
        const auto b = eq_band(params, i);
        if (!b || b->bypass || !takes_gain(b->kind)) {
            continue;
        }
        const auto designed = design_eq_band(*b, b->gain_db, rate_hz);
        for (int j = 0; j < 24; ++j) {
            // Spaces 24 probes evenly in pitch from 30 Hz to 16 kHz. The mean is negated at the
            // end, so levels that total 48 dB over the probes give -2 dB.
            const double f = 30 * std::pow(533.3333333333334, j / 23.0);
            for (std::size_t s = 0; s < designed.count; ++s) {
                total += Biquad::magnitude_db(designed.sections[s], f, rate_hz);
            }
        }
    }
    return static_cast<float>(total / -24);
}

std::optional<Biquad> design_detector(const EqBand& band, double rate_hz) noexcept {
    const double f = std::min(std::max(static_cast<double>(band.freq_hz), 1.0), 0.49 * rate_hz);
    const double w = 2 * std::numbers::pi * f / rate_hz;
    switch (band.kind) {
    case EqBandKind::tilt_shelf: return std::nullopt;
    case EqBandKind::bell:
    case EqBandKind::notch:
    case EqBandKind::band_pass: {
        const double alpha = std::sin(w) / (2 * std::max(static_cast<double>(band.q), 0.3));
        const double a0 = 1 + alpha;
        // A band pass with gain 1 at its centre, so a tone there keeps its level whatever q is.
        return Biquad{ -2 * std::cos(w) / a0, (1 - alpha) / a0, alpha / a0, 0, -alpha / a0 };
    }
    case EqBandKind::low_shelf:
    case EqBandKind::low_cut: return detector_pass(false, w);
    case EqBandKind::high_shelf:
    case EqBandKind::high_cut: return detector_pass(true, w);
    }
    return std::nullopt;
}

float eq_dynamic_gain(float envelope, float threshold_db, float range_db) noexcept {
    const float size = std::fabs(range_db);
    if (size < 0.01f) {
        return 0.0f;
    }
    const float level_db = 20.0f * std::log10(std::max(envelope, 1e-10f));
    // The sign of range_db sets the direction and its size sets how many decibels above the
    // threshold give the full effect. With threshold -30 and range -6, a level of -27 is halfway,
    // so the result is -3 dB.
    return range_db * std::clamp((level_db - threshold_db) / size, 0.0f, 1.0f);
}

std::string eq_band_param_id(std::size_t band, std::string_view name) {
    std::string id = "b" + std::to_string(band + 1) + "_";
    id.append(name);
    return id;
}

} // namespace orvella::dsp
