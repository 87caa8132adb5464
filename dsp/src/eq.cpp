/*
 * Runs a multiband stereo equalizer with optional dynamic gain per band, a solo listen mode and
 * spectrum metering. set_param only stores targets; process cuts the audio into chunks, and while
 * values are still moving smooth glides them and has refresh_bands rebuild the band settings,
 * output gain and solo filter. For each chunk run_band_controls then follows the level and
 * redesigns sections whose gain changed, and filter_chunk applies them in place. prepare must come
 * before process, since the filter designs and time constants depend on the sample rate it stores.
 */
#include <orvella/dsp/eq.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

/** How each parameter is smoothed: switches, choices and the solo number
    jump; the others glide until within 1e-5 of their range. */
struct SmoothingRule {
    bool instant = false;
    float tolerance = 0.0f;
};

const std::array<SmoothingRule, k_eq_param_count>& smoothing_rules() {
    static const auto rules = [] {
        std::array<SmoothingRule, k_eq_param_count> r{};
        const auto& params = find_descriptor("eq")->params;
        // Stops at the shorter of the two lists. A parameter spanning 100 units gets a tolerance
        // of 0.001.
        for (std::size_t i = 0; i < r.size() && i < params.size(); ++i) {
            const auto& p = params[i];
            r[i].instant = p.is_switch() || p.is_choice() || p.id == "solo";
            r[i].tolerance = (p.max - p.min) * 0.00001f;
        }
        return r;
    }();
    return rules;
}

bool same_settings(const EqBand& a, const EqBand& b) {
    // Exact comparison: any change of a stored value redesigns.
    return a == b;
}

} // namespace

// Targets and smoothed values start equal, so there is nothing to glide from. The "eq" descriptor
// must list at least k_eq_param_count parameters.
Eq::Eq() {
    const auto& params = find_descriptor("eq")->params;
    for (std::size_t i = 0; i < k_eq_param_count; ++i) {
        target_[i] = params[i].default_value;
    }
    smoothed_ = target_;
    (void)smoothing_rules(); // built here, never first on the audio thread
}

// Jumps straight to the targets instead of gliding, and drops all filter memory. refresh_bands
// comes after the new rate and the emptied bands, because it designs detectors for that rate and
// treats each band in use as new.
void Eq::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    rate_ = static_cast<float>(sample_rate_hz);
    smoothed_ = target_;
    settled_ = true;
    for (auto& b : bands_) {
        b = BandState{};
    }
    solo_state_ = {};
    refresh_bands();
    output_spectrum_.prepare(rate_);
    input_spectrum_.prepare(rate_);
}

// Leaves the filters alone: clearing settled_ makes the next chunk pick up the new target. An
// index out of range is ignored.
void Eq::set_param(std::size_t index, float value) noexcept {
    if (index < k_eq_param_count) {
        target_[index] = value;
        settled_ = false;
    }
}

// Forgets the signal but keeps the parameters, the band settings and the designed sections, so no
// new prepare is needed.
void Eq::reset() noexcept {
    for (auto& b : bands_) {
        b.clear_signal();
        b.dyn_gain_db = 0.0f;
    }
    solo_state_ = {};
}

void Eq::refresh_bands() noexcept {
    const double rate = rate_;
    for (std::size_t i = 0; i < k_eq_bands; ++i) {
        auto& state = bands_[i];
        auto band = eq_band(smoothed_, i);
        if (!band || band->bypass) {
            if (state.band) {
                // A mark of 0 forces run_band_controls to design the sections again once the band
                // returns.
                state.redesign_mark = 0;
            }
            state.band.reset();
            state.dyn_gain_db = 0.0f;
            continue;
        }
        // The left, right, mid and side placements feed different signals through the stored
        // filter states, so memory from the old placement would leak into the new one. A band
        // coming into use starts empty too.
        if (!state.band || state.band->placement != band->placement) {
            state.clear_signal();
        }
        if (!state.band || !same_settings(*state.band, *band)) {
            // Only the detector is designed here. The sections wait for run_band_controls, which
            // knows the dynamic gain to add.
            state.redesign_mark = 0;
            state.detector = design_detector(*band, rate).value_or(Biquad{});
        }
        state.band = band;
        if (!band->dynamic) {
            state.dyn_gain_db = 0.0f;
        }
    }

    const float auto_db = smoothed_[k_eq_auto_gain] >= 0.5f ? eq_auto_gain(smoothed_, rate) : 0.0f;
    // Decibels to a linear factor: -2 dB of auto gain and +5 dB of output make 3 dB, about 1.41.
    output_gain_ = std::pow(10.0f, (auto_db + smoothed_[k_eq_output]) / 20.0f);

    // Solo counts bands from 1, with 0 for off, so 3 selects index 2. Bypass isn't checked here,
    // so a bypassed band can still be soloed.
    const std::uint32_t solo = eq_choice(smoothed_[k_eq_solo], 16);
    const auto soloed = solo >= 1 ? eq_band(smoothed_, solo - 1) : std::nullopt;
    const auto filter = soloed ? design_detector(*soloed, rate) : std::nullopt;
    // Clears the solo memory only when solo is switched on; moving from one soloed band to another
    // carries it over.
    if (filter && !solo_) {
        solo_state_ = {};
    }
    solo_ = filter;
}

// Glides with a 20 ms time constant, taken in one step per chunk. Raising the per-sample factor to
// the chunk length keeps the speed the same for any chunk size: 64 frames at 48000 Hz cover about
// 6.5 % of the remaining distance.
void Eq::smooth(std::size_t frames) noexcept {
    const double c = std::exp(-1.0 / (0.02 * static_cast<double>(rate_)));
    const auto k = static_cast<float>(1.0 - std::pow(c, static_cast<double>(frames)));
    const auto& rules = smoothing_rules();
    bool moved = false;
    for (std::size_t i = 0; i < k_eq_param_count; ++i) {
        const float target = target_[i];
        float& value = smoothed_[i];
        // An exponential glide never quite arrives, so a value within its tolerance is set to the
        // target. Without this settled_ could stay false and the bands be refreshed for each
        // chunk.
        if (rules[i].instant || std::fabs(target - value) <= rules[i].tolerance) {
            value = target;
        } else {
            value += k * (target - value);
            moved = true;
        }
    }
    settled_ = !moved;
    // Also runs on the pass that settles, so that the bands see the exact final values.
    refresh_bands();
}

// Expects b.band to be set; process checks that. The envelope moves per sample, but the gain is
// taken once, from its value at the end of the chunk.
void Eq::run_band_controls(BandState& b, std::span<const float> left,
                           std::span<const float> right) noexcept {
    const EqBand& band = *b.band;
    if (band.dynamic) {
        const auto coefficient = [&](float ms) {
            // A time of zero or less gives 0, which makes the envelope follow the detector at
            // once.
            return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate_)) : 0.0f;
        };
        const float attack = coefficient(band.attack_ms);
        const float release = coefficient(band.release_ms);
        float e = b.envelope;
        for (std::size_t k = 0; k < left.size(); ++k) {
            float x;
            switch (band.placement) {
            case EqPlacement::left: x = left[k]; break;
            case EqPlacement::right: x = right[k]; break;
            case EqPlacement::side: x = (left[k] - right[k]) * 0.5f; break;
            // Covers stereo as well as mid: both listen to the average of the two channels.
            default: x = (left[k] + right[k]) * 0.5f; break;
            }
            const auto v = static_cast<float>(std::fabs(b.detector.step(b.detector_state, x)));
            e = v + (e - v) * (e < v ? attack : release);
        }
        b.envelope = e;
        b.dyn_gain_db = eq_dynamic_gain(e, band.dynamic->threshold_db, band.dynamic->range_db);
    }
    const float total = b.dyn_gain_db + band.gain_db;
    // Small drifts keep the present sections, which saves a redesign per chunk. With sections made
    // for 3 dB, a total of 3.005 keeps them and 3.02 replaces them.
    if (b.redesign_mark == 0 || std::fabs(b.designed_gain_db - total) > 0.01f) {
        b.sections = design_eq_band(band, total, rate_);
        b.redesign_mark = 1;
        b.designed_gain_db = total;
    }
}

void Eq::filter_stereo_chunk(std::span<float> left, std::span<float> right,
                             std::span<BandState* const> active) noexcept {
    // The usual case, every band on both channels: one flat cascade, the
    // sections copied next to each other and the states worked on in place
    // of their bands' and written back after the chunk. Each sample meets
    // the same sections in the same order as on the general path.
    // Both channels go through a section side by side, as the two lanes of
    // one pair of doubles: each lane is `Biquad::step` to the bit, and the
    // compiler works both in one vector operation.
    constexpr std::size_t most = 4 * k_eq_bands;
    struct Pair {
        double v[2];
    };
    struct Section {
        Pair a1, a2, b0, b1, b2;
    };
    struct States {
        Pair s1, s2;
    };
    // Left uninitialized; the loop below fills the first count entries, and nothing reads past
    // them.
    std::array<Section, most> sections;
    std::array<States, most> states;
    std::size_t count = 0;
    for (const BandState* b : active) {
        for (std::size_t s = 0; s < b->sections.count; ++s) {
            const Biquad& q = b->sections.sections[s];
            sections[count] = { { q.a1, q.a1 }, { q.a2, q.a2 }, { q.b0, q.b0 }, { q.b1, q.b1 }, { q.b2, q.b2 } };
            states[count] = { { b->left[s].s1, b->right[s].s1 }, { b->left[s].s2, b->right[s].s2 } };
            ++count;
        }
    }
    const float gain = output_gain_;
    for (std::size_t k = 0; k < left.size(); ++k) {
        Pair x { { left[k], right[k] } };
        for (std::size_t s = 0; s < count; ++s) {
            const Section& q = sections[s];
            States& st = states[s];
            Pair y;
            for (std::size_t c = 0; c < 2; ++c) {
                // The order matters: y needs the old s1, and s1 needs the old s2, so s2 is written
                // last.
                y.v[c] = q.b0.v[c] * x.v[c] + st.s1.v[c];
                st.s1.v[c] = q.b1.v[c] * x.v[c] - q.a1.v[c] * y.v[c] + st.s2.v[c];
                st.s2.v[c] = q.b2.v[c] * x.v[c] - q.a2.v[c] * y.v[c];
            }
            x = y;
        }
        left[k] = static_cast<float>(x.v[0]) * gain;
        right[k] = static_cast<float>(x.v[1]) * gain;
    }
    // Walks the bands exactly as the loading loop did, so each state returns to the section it
    // came from.
    count = 0;
    for (BandState* b : active) {
        for (std::size_t s = 0; s < b->sections.count; ++s) {
            b->left[s] = { states[count].s1.v[0], states[count].s2.v[0] };
            b->right[s] = { states[count].s1.v[1], states[count].s2.v[1] };
            ++count;
        }
    }
}

void Eq::filter_chunk(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = left.size();
    if (solo_) {
        // The soloed region alone, without the output gain.
        const Biquad s = *solo_;
        for (std::size_t k = 0; k < n; ++k) {
            left[k] = static_cast<float>(s.step(solo_state_[0], left[k]));
        }
        for (std::size_t k = 0; k < n; ++k) {
            right[k] = static_cast<float>(s.step(solo_state_[1], right[k]));
        }
        return;
    }
    // Only bands in use take part; gathered once per chunk.
    std::array<BandState*, k_eq_bands> active{};
    std::size_t active_count = 0;
    for (auto& b : bands_) {
        if (b.band) {
            active[active_count++] = &b;
        }
    }
    const float gain = output_gain_;
    // Also true when no band is in use; the stereo path then applies just the output gain.
    const bool all_stereo = std::all_of(active.begin(), active.begin() + active_count,
                                        [](const BandState* b) {
                                            return b->band->placement == EqPlacement::stereo;
                                        });
    if (all_stereo) {
        filter_stereo_chunk(left, right, std::span(active).first(active_count));
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        double l = left[k];
        double r = right[k];
        for (std::size_t a = 0; a < active_count; ++a) {
            BandState& b = *active[a];
            const auto& sections = b.sections.sections;
            const std::size_t count = b.sections.count;
            const auto run = [&](double x, std::array<BiquadState, 4>& states) {
                for (std::size_t s = 0; s < count; ++s) {
                    x = sections[s].step(states[s], x);
                }
                return x;
            };
            switch (b.band->placement) {
            case EqPlacement::stereo:
                // Both channels section by section: two independent chains
                // of arithmetic for the processor to overlap.
                for (std::size_t s = 0; s < count; ++s) {
                    l = sections[s].step(b.left[s], l);
                    r = sections[s].step(b.right[s], r);
                }
                break;
            case EqPlacement::left: l = run(l, b.left); break;
            case EqPlacement::right: r = run(r, b.right); break;
            // Filters the average and leaves the difference alone. With l = 0.8 and r = 0.2, mid
            // is 0.5 and side 0.3; if the filter halves mid, the outputs are 0.55 and -0.05. A
            // single signal is filtered, so b.left is all the memory needed.
            case EqPlacement::mid: {
                const double m = run((l + r) / 2, b.left);
                const double s = (l - r) / 2;
                l = m + s;
                r = m - s;
                break;
            }
            case EqPlacement::side: {
                const double m = (l + r) / 2;
                const double s = run((l - r) / 2, b.left);
                l = m + s;
                r = m - s;
                break;
            }
            }
        }
        left[k] = static_cast<float>(l) * gain;
        right[k] = static_cast<float>(r) * gain;
    }
}

// Works in place on the length of the shorter channel; samples beyond it stay untouched. The input
// spectrum has to be fed before the loop overwrites the buffers.
void Eq::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    left = left.first(n);
    right = right.first(n);
    if (display_) {
        input_spectrum_.push_block(left, right);
    }
    for (std::size_t at = 0; at < n; at += chunk_frames) {
        const std::size_t m = std::min(chunk_frames, n - at);
        const auto l = left.subspan(at, m);
        const auto r = right.subspan(at, m);
        if (!settled_) {
            smooth(m);
        }
        // All bands read the chunk before filter_chunk changes it, so each detector hears the
        // input and not another band's result.
        for (auto& b : bands_) {
            if (b.band) {
                run_band_controls(b, l, r);
            }
        }
        filter_chunk(l, r);
    }
    if (display_) {
        output_spectrum_.push_block(left, right);
    }
}

// Writes the output spectrum, then the dynamic gain of each band, then the input spectrum. Unused
// and bypassed bands keep their slot and show 0 dB.
void Eq::read_meters(std::span<float> out) const noexcept {
    std::size_t at = 0;
    const auto put = [&](auto first, std::size_t count) {
        // A short buffer gets as much as fits. at never passes out.size(), so the subtraction
        // can't wrap, and later groups copy nothing once it is full.
        const std::size_t fit = std::min(count, out.size() - at);
        std::copy_n(first, fit, out.begin() + static_cast<std::ptrdiff_t>(at));
        at += fit;
    };
    put(output_spectrum_.bands().begin(), SpectrumAnalyzer::band_count);
    std::array<float, k_eq_bands> gains{};
    for (std::size_t i = 0; i < k_eq_bands; ++i) {
        gains[i] = bands_[i].dyn_gain_db;
    }
    put(gains.begin(), gains.size());
    put(input_spectrum_.bands().begin(), SpectrumAnalyzer::band_count);
}

} // namespace orvella::dsp
