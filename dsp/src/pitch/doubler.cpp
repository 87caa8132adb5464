/*
 * Thickens a stereo signal with two or four copies of its mono sum, each delayed, slightly
 * detuned, low-cut and panned. For each sample a voice updates its slow random drift, writes its
 * ring, reads it back at the drifting distance and passes the result through its pitch core.
 * prepare() sizes the rings and cores for the rate, so it must run again when the rate changes.
 */
#include <orvella/dsp/doubler.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include "pitch/sample_ring.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum Doubler::Param;

// Multipliers for the shared settings: detune, delay and width are scaled per voice.
struct VoiceShape {
    float detune_sign;
    float delay_factor;
    float pan;
};

// Opposite detunes and sides in pairs; the delays avoid simple ratios.
constexpr std::array<VoiceShape, Doubler::max_voices> k_shapes{ {
    { 1.0f, 1.0f, -1.0f },
    { -1.0f, 0.72f, 1.0f },
    { 0.55f, 1.6f, -0.5f },
    { -0.55f, 1.3f, 0.5f },
} };

constexpr std::uint64_t hold_step = 997; // later voices hold a little longer

// Room for the 22 ms window that process() hands to the core, plus 976 samples.
std::size_t core_length(double rate) {
    return static_cast<std::size_t>(0.022 * rate) + 976;
}

std::size_t ring_length(double rate) {
    return static_cast<std::size_t>(0.066 * rate) + 8;
}

// Zero maps to itself, so the state must start from another value; it then never becomes zero.
std::uint32_t xorshift32(std::uint32_t x) noexcept {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

} // namespace

Doubler::Doubler() : rings_(std::make_unique<detail::SampleRing[]>(max_voices)) {
    // The defaults must be in place before prepare(), which designs the low cut from params_.
    const auto& params = find_descriptor("doubler")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    prepare(48000, 0);
}

Doubler::~Doubler() = default;

void Doubler::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    for (std::size_t v = 0; v < max_voices; ++v) {
        voices_[v].core = PitchCore(core_length(sample_rate_hz));
        rings_[v].resize(ring_length(sample_rate_hz));
    }
    design_low_cut();
    reset();
}

void Doubler::design_low_cut() noexcept {
    // std::max with the floor first: a NaN takes the floor.
    const float cutoff = std::max(1.0f, params_[low_cut]);
    low_cut_ = Biquad::design(FilterKind::high_pass, cutoff, 0.707, 0.0, rate_);
}

void Doubler::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    params_[index] = value;
    // The low cut is the one setting with coefficients derived from it here; process() reads the
    // others afresh on each call.
    if (index == low_cut) {
        design_low_cut();
    }
}

void Doubler::reset() noexcept {
    // The targets and the generator run on: a reset never repeats a drift.
    for (std::size_t v = 0; v < max_voices; ++v) {
        Voice& voice = voices_[v];
        voice.core.reset();
        rings_[v].clear();
        voice.drift = 0.0f;
        voice.filter = {};
        // Zero makes process() draw a new target on the next sample.
        voice.hold = 0;
    }
}

float Doubler::drift_target(std::size_t voice) const noexcept {
    return voice < max_voices ? voices_[voice].target : 0.0f;
}

float Doubler::smoothed_drift(std::size_t voice) const noexcept {
    return voice < max_voices ? voices_[voice].drift : 0.0f;
}

void Doubler::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t count = params_[voices] >= 0.5f ? 4 : 2;
    const float g_out = std::pow(10.0f, params_[output] / 20.0f);
    const auto hold = static_cast<std::uint64_t>(0.35 * static_cast<double>(rate_));
    // The drift approaches its target with a time constant of a quarter second, so a new target
    // causes no jump.
    const float smoothing = std::exp(-1.0f / (0.25f * rate_));
    const float d = params_[delay] * 0.001f * rate_;
    const float w = params_[width] / 100.0f;
    const float dr = params_[drift] / 100.0f;
    // Even without drift every copy lags a little, so none sits on the dry signal.
    const float dm = std::max(dr, 0.05f);
    // Four voices are turned down by the square root of 2 against two, which keeps their summed
    // power about level.
    const float g = (params_[mix] / 100.0f) / std::sqrt(static_cast<float>(count) * 0.5f);
    const float window = 0.022f * rate_;
    const float cents = params_[detune];

    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float u = (left[i] + right[i]) * 0.5f;
        float acc_left = 0.0f;
        float acc_right = 0.0f;
        for (std::size_t v = 0; v < count; ++v) {
            Voice& voice = voices_[v];
            const VoiceShape& shape = k_shapes[v];
            if (voice.hold == 0) {
                random_ = xorshift32(random_);
                // Maps the 32-bit state to the range -1 to 1; 2147483648 gives 0.
                voice.target = static_cast<float>(random_ * 0x1p-32 * 2.0 - 1.0);
                // The differing hold times keep the voices from changing targets together: at 48
                // kHz voice 0 holds 16800 samples and voice 3 holds 19791.
                voice.hold = hold + hold_step * v;
            }
            --voice.hold;
            voice.drift += (voice.target - voice.drift) * (1.0f - smoothing);

            auto& ring = rings_[v];
            ring.write(u);
            const float e = voice.drift * dr;
            // Since e + 1 is not negative for a drift up to 100, drift only adds delay. At 48 kHz
            // with a 10 ms delay, factor 1, drift 50 and e = 0 the distance is 480 + 1 + 72 = 553
            // samples. The clamp keeps the read inside the ring.
            const float distance =
                std::clamp(shape.delay_factor * d + 1.0f + (e + 1.0f) * 3.0f * 0.001f * rate_ * dm,
                           1.0f, static_cast<float>(ring.length() - 1));
            const float input = ring.read(distance);
            // Cents to a ratio: 12 cents gives 2 to the power 0.01, about 1.007. Full drift adds
            // up to 6 cents either way.
            const float ratio = std::exp2((shape.detune_sign * cents + 6.0f * e) / 100.0f / 12.0f);
            const float y = voice.core.process(input, ratio, window);
            const float h = static_cast<float>(low_cut_.step(voice.filter, y)) * g;
            const float pan = shape.pan * w;
            // The near side stays at 1 and only the far side drops: pan 0.5 gives 0.5 left and 1
            // right.
            acc_left += h * std::min(1.0f - pan, 1.0f);
            acc_right += h * std::min(1.0f + pan, 1.0f);
        }
        // The dry signal stays at full level; mix scales only the copies.
        left[i] = (left[i] + acc_left) * g_out;
        right[i] = (right[i] + acc_right) * g_out;
    }
}

} // namespace orvella::dsp
