/*
 * Imitates a tape machine on a stereo signal. For each sample, process drives the input, lifts its
 * treble, dulls it as strong treble builds up, saturates it at four times the rate, takes the lift
 * back out and reads it through a delay whose length wobbles. Hiss is added, and the result is
 * mixed with a delayed copy of the dry input. update derives the shared filters from parameters
 * and sample rate, so it has to follow a change of either; set_param calls it directly, the
 * constructor and prepare through resize.
 */
#include <orvella/dsp/tape.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "tone_sections.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using enum Tape::Param;
// These values index both the shared coefficients in filters_ and each channel's own states, so a
// filter and its memory stay paired.
enum Filter : std::size_t { bump_peak, bump_dip, playback_loss, emphasis, de_emphasis };

// One row of k_machines per machine setting. The three-element arrays are indexed by the speed
// setting, and the chosen Formulation multiplies the row's headroom and hysteresis.
struct Machine {
    float wow_hz, wow_ms, flutter_hz, flutter_ms;
    float hiss_db, hiss_white;
    double emphasis_db;
    std::array<double, 3> bump_hz;
    double bump_scale;
    std::array<double, 3> loss_hz;
    float headroom, hysteresis, hf_compression;
};

// clang-format off
constexpr std::array<Machine, 4> k_machines { {
    { 0.55f, 4, 6.5f, 0.8f, -34, 0.6f, 6, { 35, 55, 100 }, 1.0, { 11000, 18000, 22000 }, 1.6f, 0.05f, 0.5f },
    { 0.4f, 2.5f, 8, 0.5f, -40, 0.7f, 5, { 30, 45, 80 }, 0.7, { 13000, 20000, 23000 }, 2.0f, 0.03f, 0.3f },
    { 0.7f, 6, 5.5f, 1.4f, -30, 0.45f, 7, { 45, 70, 110 }, 1.25, { 8000, 12500, 15000 }, 1.2f, 0.08f, 0.8f },
    { 1.1f, 9, 12, 2, -24, 0.85f, 8, { 70, 80, 90 }, 0.8, { 7000, 9500, 12000 }, 0.85f, 0.1f, 1.2f },
} };
// clang-format on

struct Formulation {
    float headroom, hysteresis;
};
constexpr std::array<Formulation, 3> k_tapes{
    { { 1.35f, 0.7f }, { 1.0f, 1.0f }, { 0.75f, 1.4f } }
};
constexpr std::array<float, 3> k_speed_hf{ 1.5f, 1.0f, 0.6f };

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

std::size_t choice(float value, std::size_t last) noexcept {
    return std::min<std::size_t>(round_to_u32(static_cast<double>(value)), last);
}

// Zero maps to zero, so random_ must start from a nonzero value to produce noise at all.
std::uint32_t xorshift(std::uint32_t s) noexcept {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Spreads the 32-bit range over -1 to 1: 0 gives -1 and 2^31 gives 0.
float unit(std::uint32_t x) noexcept {
    return static_cast<float>(static_cast<double>(x) * (1.0 / 4294967296.0) * 2.0 - 1.0);
}

} // namespace

Tape::Tape() {
    const auto& params = find_descriptor("tape")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    for (auto& o : oversamplers_) {
        o = design_oversampling_filter();
    }
    // Comes last because it calls update, which reads the parameter defaults set above.
    resize();
}

void Tape::update() noexcept {
    const double r = static_cast<double>(rate_);
    const Machine& m = k_machines[choice(params_[machine], 3)];
    const std::size_t s = choice(params_[speed], 2);
    const double top = 0.49 * r;
    const double bump_db = static_cast<double>(params_[bump]) * m.bump_scale;
    filters_[bump_peak] = tone_sections::peaking(std::clamp(m.bump_hz[s], 1.0, top), bump_db, 0.9, r);
    // The dip sits below the bump and scales with it: a 6 dB bump at 55 Hz brings a 3.6 dB dip at
    // 24.75 Hz.
    filters_[bump_dip] = tone_sections::peaking(std::clamp(0.45 * m.bump_hz[s], 1.0, top), -0.6 * bump_db, 1.1, r);
    const double loss = std::min(std::max(std::min(m.loss_hz[s], 0.45 * r), 1.0), top);
    {
        const double w = 2.0 * std::numbers::pi * loss / r;
        // The usual sin(w) / (2Q) of a second-order low-pass with Q = 0.6, which rolls off without
        // a resonant peak.
        const double alpha = std::sin(w) / 1.2;
        const double a0 = 1.0 + alpha;
        const double cw = std::cos(w);
        Biquad& lp = filters_[playback_loss];
        lp.b0 = lp.b2 = (1.0 - cw) / 2.0 / a0;
        lp.b1 = (1.0 - cw) / a0;
        lp.a1 = -2.0 * cw / a0;
        lp.a2 = (1.0 - alpha) / a0;
    }
    const double shelf = std::min(top, 3000.0);
    filters_[emphasis] = tone_sections::high_shelf(shelf, m.emphasis_db, r);
    // Same corner as the emphasis with the opposite gain. The treble thus meets the saturation
    // stage louder than the rest and is brought back down afterwards.
    filters_[de_emphasis] = tone_sections::high_shelf(shelf, -m.emphasis_db, r);
}

void Tape::resize() {
    // The largest wow and flutter depths in k_machines add up to 11 ms, and the delay swings that
    // far to either side of its centre, so about 22 ms plus a few samples are needed. At 48 kHz
    // this gives 1152 + 8 slots.
    const auto slots = static_cast<std::size_t>(std::floor(0.024 * static_cast<double>(rate_))) + 8;
    for (auto& c : channels_) {
        c.wow.allocate(slots);
    }
    update();
}

void Tape::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    // The rate has to be set first, since resize takes both the delay length and the filter
    // coefficients from it.
    rate_ = static_cast<float>(sample_rate_hz);
    resize();
    reset();
}

void Tape::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
        update();
    }
}

// Clears signal memory only. Parameters, filter coefficients and the phases of wow, flutter and
// drift stay as they are.
void Tape::reset() noexcept {
    for (auto& o : oversamplers_) {
        o.clear();
    }
    for (auto& c : channels_) {
        c.wow.clear();
        c.dry = {};
        c.saturator = 0.0f;
        c.states = {};
        c.hf_envelope = c.hf_low_pass = c.dynamic_low_pass = c.hiss = 0.0f;
    }
    dry_index_ = 0;
    drift_noise_ = 0.0f;
    p_in_ = p_out_ = 0.0f;
}

void Tape::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float r = rate_;
    const Machine& mc = k_machines[choice(params_[machine], 3)];
    const Formulation& tf = k_tapes[choice(params_[tape], 2)];
    const std::size_t s = choice(params_[speed], 2);

    const float gi = std::pow(10.0f, params_[drive] / 20.0f);
    const float go = std::pow(10.0f, params_[output] / 20.0f);
    // Takes the drive back out after the tape stage, so drive changes the saturation more than the
    // level: at 12 dB of drive and 0 dB of output the wet gain is 0.25.
    const float wet_gain = go / gi;
    const float headroom = mc.headroom * tf.headroom;
    const float hysteresis = mc.hysteresis * tf.hysteresis;
    const float b = params_[bias] / 100.0f * 0.3f;
    // The bias shifts the working point on the tanh curve and makes it asymmetric. Subtracting
    // tanh(b) keeps silence at zero.
    const float tanh_b = std::tanh(b);
    const float sensitivity = mc.hf_compression * k_speed_hf[s];
    const auto top_hz = static_cast<float>(mc.loss_hz[s] * 1.4);
    const float hiss_share = params_[hiss] / 100.0f;
    const float noise = hiss_share * hiss_share * std::pow(10.0f, (mc.hiss_db - 12.0f) / 20.0f);
    const float white = mc.hiss_white;
    // Squaring gives finer control at low settings: at 50 the depth is a quarter of the maximum,
    // so 4 ms of wow becomes 1 ms, 48 samples at 48 kHz.
    const float u = (params_[wow] / 100.0f) * (params_[wow] / 100.0f);
    const float dw = mc.wow_ms * u * 0.001f * r;
    const float df = mc.flutter_ms * u * 0.001f * r;
    const float centre = dw + df + 2.0f;
    const float wow_step = two_pi * mc.wow_hz / r;
    const float flutter_step = two_pi * mc.flutter_hz / r;
    const float drift_step = two_pi * 0.37f * mc.wow_hz / r;
    const float c4 = 1.0f - std::exp(-two_pi * 4000.0f / r);
    const float attack = std::exp(-1.0f / (0.002f * r));
    const float release = std::exp(-1.0f / (0.08f * r));
    const float km = 1.0f - std::exp(-1.0f / (0.3f * r));
    const float wet_share = params_[mix] / 100.0f;
    const std::array<std::span<float>, 2> io{ left, right };

    for (std::size_t i = 0; i < n; ++i) {
        wow_phase_ = std::fmod(wow_phase_ + wow_step, two_pi);
        flutter_phase_ = std::fmod(flutter_phase_ + flutter_step, two_pi);
        drift_phase_ = std::fmod(drift_phase_ + drift_step, two_pi);
        random_ = xorshift(random_);
        drift_noise_ += (unit(random_) - drift_noise_) * 0.0005f;
        // The sines take away at most dw + df, and centre exceeds that by 2, so without drift
        // noise the delay stays at 3 samples or more. The max covers the noise on top.
        const float d =
            std::max(1.0f, centre + 1.0f +
                               dw * (0.7f * std::sin(wow_phase_) + 0.3f * std::sin(drift_phase_) +
                                     4.0f * drift_noise_) +
                               df * std::sin(flutter_phase_));

        std::array<float, 2> wet{};
        float in_power = 0.0f;
        for (std::size_t c = 0; c < 2; ++c) {
            Channel& ch = channels_[c];
            const float v = io[c][i] * gi;
            in_power += 0.5f * v * v;
            const auto e = static_cast<float>(
                filters_[emphasis].step(ch.states[emphasis], static_cast<double>(v)));
            // Subtracting the 4 kHz low-pass leaves the treble. Its envelope rises within about 2
            // ms and falls over about 80 ms, and it sets the cutoff below.
            ch.hf_low_pass += (e - ch.hf_low_pass) * c4;
            const float h = std::fabs(e - ch.hf_low_pass);
            ch.hf_envelope +=
                (h - ch.hf_envelope) * (1.0f - (h > ch.hf_envelope ? attack : release));
            const float g = std::min(ch.hf_envelope * sensitivity / headroom, 0.85f);
            // With a top of 25200 Hz, g = 0.5 brings the cutoff down to 12600 Hz. The cap on g and
            // the floor of 1500 Hz limit how dull loud treble can make the sound.
            const float fc = std::max((1.0f - g) * top_hz, 1500.0f);
            ch.dynamic_low_pass += (e - ch.dynamic_low_pass) * (1.0f - std::exp(-two_pi * fc / r));

            std::array<float, 4> up = oversamplers_[c].upsample(ch.dynamic_low_pass);
            for (float& value : up) {
                // Part of the previous output is fed back into the curve, so the result depends on
                // where the signal came from. This runs on all four oversampled values, in order,
                // and the state carries over to the next sample.
                ch.saturator =
                    headroom *
                    (std::tanh((value + hysteresis * ch.saturator) / headroom + b) - tanh_b);
                value = ch.saturator;
            }
            double y = static_cast<double>(oversamplers_[c].downsample(up));
            for (const Filter f : { de_emphasis, bump_peak, bump_dip, playback_loss }) {
                y = filters_[f].step(ch.states[f], y);
            }
            ch.wow.write(static_cast<float>(y));
            // One sample more than the wow centre: the oversampling pair
            // delays 23 samples, not 23.75, and the wet path must meet the
            // dry one at 26.
            const float top = static_cast<float>(ch.wow.size() - 1);
            wet[c] = ch.wow.read(std::min(d + 1.0f, top));
        }

        if (noise > 0.0f) {
            for (std::size_t c = 0; c < 2; ++c) {
                random_ = xorshift(random_);
                const float rc = unit(random_);
                channels_[c].hiss += (rc - channels_[c].hiss) * 0.35f;
                wet[c] += noise * (white * rc + (1.0f - white) * channels_[c].hiss);
            }
        }

        // Both meters average power over about 0.3 s. The input is measured after the drive gain,
        // the output before wet_gain.
        p_in_ += (in_power - p_in_) * km;
        p_out_ += (0.5f * (wet[0] * wet[0] + wet[1] * wet[1]) - p_out_) * km;

        // In a ring of 64, 38 slots ahead is 26 slots back: at index 0 this reads slot 38, written
        // 26 samples earlier.
        const std::uint32_t older = (dry_index_ + 38) & 63u;
        for (std::size_t c = 0; c < 2; ++c) {
            Channel& ch = channels_[c];
            ch.dry[dry_index_] = io[c][i];
            const float dry = ch.dry[older];
            io[c][i] = wet[c] * wet_gain * wet_share + dry * (1.0f - wet_share);
        }
        dry_index_ = (dry_index_ + 1) & 63u;
    }
}

void Tape::read_meters(std::span<float> out) const noexcept {
    // Converts mean power to decibels, with 0 dB at an RMS of 0.1259; an RMS of 1 reads 18 dB. The
    // floor of 1e-12 keeps silence finite, at about -102 dB.
    const auto level = [](float p) {
        return 20.0f * std::log10(std::max(std::sqrt(std::max(p, 1e-12f)) / 0.1259f, 1e-10f));
    };
    const std::array<float, 2> all{ level(p_in_), level(p_out_) };
    std::copy_n(all.begin(), std::min(out.size(), all.size()), out.begin());
}

} // namespace orvella::dsp
