/*
 * Turns the level of a key signal into a gain for a stereo signal, as a gate, an expander or a
 * ducker. The key is the input itself or a side chain; it is filtered, followed and compared with
 * an opening and a closing level, and the result moves gain_ towards a target. The audio can be
 * delayed while the key is not, so the gain starts to move before the sound that caused it
 * arrives. update() derives coefficients from the parameters and rate_, so it runs after either
 * changes.
 */
#include <orvella/dsp/gate.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

enum Param : std::size_t {
    threshold = 0, range, attack, hold, release, hysteresis, lookahead, sc_hpf, sc_lpf, listen,
    mode_param, ratio
};

float time_coefficient(float ms, float rate) {
    // The share of the remaining distance kept after one sample: 1 ms at 48 kHz gives exp(-1/48),
    // about 0.979. Zero gives 0, so the gain jumps to its target at once and the division is
    // avoided.
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

} // namespace

Gate::Gate() {
    const auto& params = find_descriptor("gate")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    update();
}

Gate::Mode Gate::mode() const noexcept {
    const double r = round_half_away(static_cast<double>(params_[mode_param]));
    return static_cast<Mode>(std::min<std::uint64_t>(saturate_u64(r), 2));
}

float Gate::range_gain() const noexcept {
    return std::pow(10.0f, params_[range] / 20.0f);
}

void Gate::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    rate_ = static_cast<float>(sample_rate_hz);
    // Room for the longest lookahead that latency() allows. At 48 kHz this is 482 slots, against a
    // delay of 480 samples.
    const auto length = static_cast<std::size_t>(std::floor(0.01 * sample_rate_hz)) + 2;
    for (auto& line : lines_) {
        line.assign(length, 0.0f);
    }
    write_ = 0;
    // The coefficients must follow the new rate_ before audio runs. reset() leaves write_ alone,
    // which is why it is set back above, while the new lines may have another length.
    update();
    reset();
}

void Gate::update() noexcept {
    attack_ = time_coefficient(params_[attack], rate_);
    release_ = time_coefficient(params_[release], rate_);
    follow_ = std::exp(-1.0f / (0.012f * rate_));
    const double rate = rate_;
    // These filters use 1.414 where the compressor's use the exact root.
    const auto design = [&](bool high, double hz) {
        const double f = std::clamp(hz, 1.0, 0.49 * rate);
        const double om = 2 * std::numbers::pi * f / rate;
        const double alpha = std::sin(om) / 1.414;
        const double d = 1 + alpha;
        const double c = std::cos(om);
        Section s;
        s.b0 = (high ? 1 + c : 1 - c) / 2 / d;
        s.b1 = (high ? -(1 + c) : 1 - c) / d;
        s.b2 = s.b0;
        s.a1 = -2 * c / d;
        s.a2 = (1 - alpha) / d;
        return s;
    };
    // gate_block() steps both sections on every sample, so a filter is turned off by giving it a
    // default Section rather than by skipping it. The high pass needs a cutoff above 21 Hz; the
    // low pass needs one below 19900 Hz or 0.45 of the rate, which is 9922.5 Hz at 22050.
    high_pass_ = params_[sc_hpf] > 21.0f ? design(true, params_[sc_hpf]) : Section{};
    lp_on_ = std::min(0.45f * rate_, 19900.0f) > params_[sc_lpf];
    low_pass_ = lp_on_ ? design(false, params_[sc_lpf]) : Section{};
}

void Gate::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
        update();
    }
}

void Gate::reset() noexcept {
    open_ = false;
    hold_ = 0;
    follower_ = 0.0f;
    // Starts where silence would settle: a ducker at full gain, the other modes at the range gain.
    // Otherwise the first block would begin with a fade.
    gain_ = mode() == Mode::ducker ? 1.0f : range_gain();
    hp_state_ = {};
    lp_state_ = {};
    for (auto& line : lines_) {
        std::fill(line.begin(), line.end(), 0.0f);
    }
}

std::uint32_t Gate::latency() const noexcept {
    // The order of the graph builder's own formula.
    return round_to_u32(
        static_cast<double>(std::clamp(params_[lookahead], 0.0f, 10.0f) * 0.001f * rate_));
}

void Gate::read_meters(std::span<float> out) const noexcept {
    if (!out.empty()) {
        out[0] = 20.0f * std::log10(std::max(gain_, 1e-10f));
    }
    if (out.size() >= 2) {
        out[1] = input_db_;
    }
}

void Gate::process(std::span<float> left, std::span<float> right) noexcept {
    gate_block(left, right, nullptr);
}

void Gate::process_sidechain(std::span<float> left, std::span<float> right,
                             std::span<const float> side_left,
                             std::span<const float> side_right) noexcept {
    const SidechainInput side{ side_left, side_right };
    gate_block(left, right, &side);
}

void Gate::gate_block(std::span<float> left, std::span<float> right,
                      const SidechainInput* side) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    if (frames == 0) {
        input_db_ = -200.0f;
        return;
    }
    const float open_db = params_[threshold];
    const float close_db = open_db - params_[hysteresis];
    const float closed_gain = range_gain();
    const float range_db = params_[range];
    const float expand = params_[ratio] - 1.0f;
    const std::uint32_t hold_length =
        saturate_u32(static_cast<double>(params_[hold] * 0.001f * rate_));
    const Mode m = mode();
    const bool listening = params_[listen] >= 0.5f;
    const std::size_t line = lines_[0].size();
    const std::size_t n = std::max<std::size_t>(line, 1);
    const std::uint32_t wanted = latency();
    const std::size_t delay = line == 0 ? 0 : std::min<std::size_t>(wanted, line - 1);

    float loudest = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        float key[2];
        if (side) {
            key[0] = i < side->left.size() ? side->left[i] : 0.0f;
            // A key with no right channel is used as mono; a key that ends early on both sides
            // counts as silence.
            key[1] = i < side->right.size() ? side->right[i] : key[0];
        } else {
            key[0] = left[i];
            key[1] = right[i];
        }
        float filtered[2];
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const double y = step(low_pass_, lp_state_[ch],
                                  step(high_pass_, hp_state_[ch], key[ch]));
            filtered[ch] = static_cast<float>(y);
        }
        const float v = std::max(std::fabs(filtered[0]), std::fabs(filtered[1]));
        loudest = std::max(loudest, v);
        // Rises at once to a new peak and falls back with a 12 ms time constant, so the level does
        // not dip at each zero crossing of the key.
        follower_ = v > follower_ ? v : v + (follower_ - v) * follow_;
        const float level_db = 20.0f * std::log10(std::max(follower_, 1e-10f));

        // With threshold -40 and hysteresis 6 the gate opens above -40 dB and can close only below
        // -46. The hold is refilled above the upper level and counted down below the lower one;
        // between them both open_ and hold_ stay as they are.
        if (level_db > open_db) {
            open_ = true;
            hold_ = hold_length;
        } else if (level_db < close_db && open_) {
            if (hold_ > 0) {
                --hold_;
            } else {
                open_ = false;
            }
        }

        float target;
        switch (m) {
        case Mode::gate: target = open_ ? 1.0f : closed_gain; break;
        case Mode::expander: {
            if (open_) {
                target = 1.0f;
                break;
            }
            // Each dB below the closing level becomes ratio - 1 dB of reduction, limited by the
            // range. Ratio 4, 10 dB under, gives -30 dB; a range of -20 would stop it there.
            const float expansion = std::min(level_db - close_db, 0.0f) * expand;
            const float floor_db = std::isnan(range_db) ? expansion : std::max(expansion, range_db);
            target = std::pow(10.0f, floor_db / 20.0f);
            break;
        }
        default: target = open_ ? closed_gain : 1.0f; break;
        }
        // Attack is the time of the move that a loud key causes, which is upwards for a gate or
        // expander and downwards for a ducker.
        const bool reacting = m == Mode::ducker ? gain_ > target : target > gain_;
        gain_ = target + (gain_ - target) * (reacting ? attack_ : release_);

        float delayed[2] = { left[i], right[i] };
        if (delay > 0) {
            const std::size_t at = static_cast<std::size_t>(write_);
            // The delay is at most n - 1, so the wrapped index stays inside the line: with n 482,
            // delay 240 and at 100 it reads slot 342. The old sample is read before the new one is
            // stored.
            const std::size_t read = at >= delay ? at - delay : at + n - delay;
            for (std::size_t ch = 0; ch < 2; ++ch) {
                const float in = delayed[ch];
                delayed[ch] = lines_[ch][read];
                lines_[ch][at] = in;
            }
            write_ = at + 1 == n ? 0 : at + 1;
        }
        left[i] = listening ? filtered[0] : delayed[0] * gain_;
        right[i] = listening ? filtered[1] : delayed[1] * gain_;
    }
    input_db_ = 20.0f * std::log10(std::max(loudest, 1e-10f));
}

} // namespace orvella::dsp
