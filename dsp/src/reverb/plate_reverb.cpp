#include <orvella/dsp/reverb_engines.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Lengths in samples at the tank's reference rate.
constexpr std::array<float, 6> k_input_units{ 142, 107, 379, 277, 331, 241 };
constexpr std::array<float, 2> k_modulated_units{ 672, 908 };
constexpr std::array<float, 2> k_first_units{ 4453, 4217 };
constexpr std::array<float, 2> k_tank_units{ 1800, 2656 };
constexpr std::array<float, 2> k_last_units{ 3720, 3163 };
constexpr std::array<float, 7> k_left_taps{ 266, 2974, 1913, 1996, 1990, 187, 1066 };
constexpr std::array<float, 7> k_right_taps{ 353, 3627, 1228, 2673, 2111, 335, 121 };

/** All-pass step: read before the write at distance d (clamped by the read). */
inline float all_pass(ReverbLine& line, float x, float c, float d) noexcept {
    const float v = line.read(d);
    const float u = x + c * v;
    line.write(u);
    return v - c * u;
}

std::size_t whole(float x) {
    return static_cast<std::size_t>(x);
}

} // namespace

ReverbEngine::ReverbEngine() {
    prepare();
}

void ReverbEngine::prepare() {
    scale_ = rate / reference_rate;
    excursion_ = 16.0f * scale_;
    predelay_line_.allocate(static_cast<std::size_t>(std::floor(0.2 * static_cast<double>(rate))) +
                            4);
    for (std::size_t i = 0; i < input_.size(); ++i) {
        input_[i].delay = k_input_units[i] * scale_;
        input_[i].allocate(whole(input_[i].delay) + 4);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        modulated_[i].delay = k_modulated_units[i] * scale_;
        modulated_[i].allocate(whole(excursion_ + modulated_[i].delay) + 4);
        first_[i].allocate(whole(k_first_units[i] * scale_) + 2);
        tank_[i].delay = k_tank_units[i] * scale_;
        tank_[i].allocate(whole(tank_[i].delay) + 4);
        last_[i].allocate(whole(k_last_units[i] * scale_) + 2);
    }
    damping_state_.fill(0.0f);
    low_cut_out_.fill(0.0f);
    low_cut_in_.fill(0.0f);
    bandwidth_state_ = 0.0f;
}

void ReverbEngine::clear() noexcept {
    predelay_line_.clear();
    for (auto& line : input_) {
        line.clear();
    }
    for (std::size_t i = 0; i < 2; ++i) {
        modulated_[i].clear();
        first_[i].clear();
        tank_[i].clear();
        last_[i].clear();
    }
    damping_state_.fill(0.0f);
    low_cut_out_.fill(0.0f);
    low_cut_in_.fill(0.0f);
    bandwidth_state_ = 0.0f;
}

std::size_t ReverbEngine::ring_slots(std::size_t ring) const noexcept {
    if (ring < 6) {
        return input_[ring].buffer.size();
    }
    const std::size_t side = ring % 2;
    switch (ring / 2) {
    case 3:
        return modulated_[side].buffer.size();
    case 4:
        return first_[side].buffer.size();
    case 5:
        return tank_[side].buffer.size();
    case 6:
        return last_[side].buffer.size();
    default:
        return 0;
    }
}

void ReverbEngine::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = rate;
    const float d = diffusion / 100.0f;
    const bool frozen = freeze >= 0.5f;
    const float g = frozen ? 1.0f : std::clamp(decay / 100.0f, 0.0f, 1.0f) * 0.98f;
    const float damp = frozen ? 1.0f : 1.0f - std::exp(-two_pi * std::min(damping, 0.45f * r) / r);
    const float bandwidth = 1.0f - std::exp(-two_pi * std::min(high_cut, 0.45f * r) / r);
    const float input_diffusion_1 = 0.75f * d;
    const float input_diffusion_2 = 0.625f * d;
    const float decay_diffusion_1 = -0.7f * d;
    const float decay_diffusion_2 = std::max(d, 0.3f) * std::min(std::max(g + 0.15f, 0.25f), 0.5f);
    const float depth = modulation * excursion_ / 100.0f;
    const float lfo_step = two_pi * 0.9f / r;
    const float low_cut_coefficient = std::exp(-two_pi * low_cut / r);
    const float predelay_distance = std::min(std::max(predelay * 0.001f * r, 1.0f),
                                             static_cast<float>(predelay_line_.size() - 1));
    std::array<std::uint32_t, 7> left_taps{};
    std::array<std::uint32_t, 7> right_taps{};
    for (std::size_t i = 0; i < 7; ++i) {
        left_taps[i] = static_cast<std::uint32_t>(k_left_taps[i] * scale_);
        right_taps[i] = static_cast<std::uint32_t>(k_right_taps[i] * scale_);
    }
    const float wet = mix / 100.0f;
    const float dry = 1.0f - wet;
    const float side_scale = width / 100.0f;

    for (std::size_t f = 0; f < frames; ++f) {
        const float x = frozen ? 0.0f : (left[f] + right[f]) / 2.0f;
        predelay_line_.write(x);
        const float p = predelay_line_.read(predelay_distance);
        bandwidth_state_ += (p - bandwidth_state_) * bandwidth;

        float t = bandwidth_state_;
        for (std::size_t i = 0; i < input_.size(); ++i) {
            t = all_pass(input_[i], t, i < 2 ? input_diffusion_1 : input_diffusion_2,
                         input_[i].delay);
        }

        lfo_phase_ = std::fmod(lfo_phase_ + lfo_step, two_pi);
        const std::array<float, 2> lfo{ std::sin(lfo_phase_), std::cos(lfo_phase_) };
        // Each half is fed by the other half's last delay, read before either
        // half writes this frame.
        const std::array<float, 2> cross{ last_[1].at(last_[1].size() - 1),
                                          last_[0].at(last_[0].size() - 1) };
        for (std::size_t side = 0; side < 2; ++side) {
            const float u = t + g * cross[side];
            const float a = all_pass(modulated_[side], u, decay_diffusion_1,
                                     modulated_[side].delay + lfo[side] * depth);
            first_[side].write(a);
            const float z = first_[side].at(first_[side].size() - 1);
            damping_state_[side] += (z - damping_state_[side]) * damp;
            const float b = all_pass(tank_[side], damping_state_[side] * g, decay_diffusion_2,
                                     tank_[side].delay);
            last_[side].write(b);
        }

        const auto& ra = first_[1];
        const auto& rb = tank_[1];
        const auto& rc = last_[1];
        const auto& ld = first_[0];
        const auto& le = tank_[0];
        const auto& lf = last_[0];
        const float wet_l =
            0.6f *
            (ra.at(left_taps[0]) + ra.at(left_taps[1]) - rb.at(left_taps[2]) + rc.at(left_taps[3]) -
             ld.at(left_taps[4]) - le.at(left_taps[5]) - lf.at(left_taps[6]));
        const float wet_r =
            0.6f * (ld.at(right_taps[0]) + ld.at(right_taps[1]) - le.at(right_taps[2]) +
                    lf.at(right_taps[3]) - ra.at(right_taps[4]) - rb.at(right_taps[5]) -
                    rc.at(right_taps[6]));
        const float mid = (wet_l + wet_r) / 2.0f;
        const float side = (wet_l - wet_r) / 2.0f * side_scale;
        const std::array<float, 2> y{ mid + side, mid - side };
        std::array<float, 2> h{};
        for (std::size_t ch = 0; ch < 2; ++ch) {
            h[ch] = (low_cut_out_[ch] + y[ch] - low_cut_in_[ch]) * low_cut_coefficient;
            low_cut_out_[ch] = h[ch];
            low_cut_in_[ch] = y[ch];
        }
        left[f] = left[f] * dry + h[0] * wet;
        right[f] = right[f] * dry + h[1] * wet;
    }
}

} // namespace orvella::dsp
