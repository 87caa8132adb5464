#include <orvella/dsp/reverb_engines.hpp>

#include "all_widths.hpp"
#include "reverb_rings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

namespace {

/** Replaces fmod(phase + step, 2π) to the bit: the sum lies below one turn,
    or below two, where taking a turn off is exact (the two lie within a
    factor of two of each other), as fmod's result always is.  [audio] */
[[gnu::always_inline]] inline float next_phase(float phase, float step) noexcept {
    const float x = phase + step;
    if (x >= 0.0f && x < two_pi) {
        return x;
    }
    if (x >= two_pi && x < 2.0f * two_pi) {
        return x - two_pi;
    }
    return std::fmod(x, two_pi);
}

/** Slots start, start + 1, ... of a ring (modulo its size) over `count`
    frames, count at most the size: copied into `out`, or added to or taken
    from it.  [audio] */
enum class Into { copy, add, subtract };
template <Into into>
[[gnu::always_inline]] inline void take_slots(const FixedTap& ring, std::uint32_t start,
                                              std::size_t count, float* __restrict out) noexcept {
    const float* __restrict from = ring.data;
    const std::size_t first = std::min<std::size_t>(count, ring.size - start);
    const auto run = [&](const float* __restrict slots, float* __restrict to, std::size_t n)
        __attribute__((always_inline)) {
        for (std::size_t k = 0; k < n; ++k) {
            if constexpr (into == Into::copy) {
                to[k] = slots[k];
            } else if constexpr (into == Into::add) {
                to[k] = to[k] + slots[k];
            } else {
                to[k] = to[k] - slots[k];
            }
        }
    };
    run(from + start, out, first);
    run(from, out + first, count - first);
}

} // namespace

/** The plate's block processing, built for each width of vector the
    processor has: the same operations in the same order at every width.  [audio] */
struct PlateTank {
    [[gnu::always_inline]] static inline void run(ReverbEngine& plate, std::span<float> left,
                                                  std::span<float> right) noexcept;
};

void PlateTank::run(ReverbEngine& plate, std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = plate.rate;
    const float d = plate.diffusion / 100.0f;
    const bool frozen = plate.freeze >= 0.5f;
    const float g = frozen ? 1.0f : std::clamp(plate.decay / 100.0f, 0.0f, 1.0f) * 0.98f;
    const float damp =
        frozen ? 1.0f : 1.0f - std::exp(-two_pi * std::min(plate.damping, 0.45f * r) / r);
    const float bandwidth = 1.0f - std::exp(-two_pi * std::min(plate.high_cut, 0.45f * r) / r);
    const float input_diffusion_1 = 0.75f * d;
    const float input_diffusion_2 = 0.625f * d;
    const float decay_diffusion_1 = -0.7f * d;
    const float decay_diffusion_2 = std::max(d, 0.3f) * std::min(std::max(g + 0.15f, 0.25f), 0.5f);
    const float depth = plate.modulation * plate.excursion_ / 100.0f;
    const float lfo_step = two_pi * 0.9f / r;
    const float low_cut_coefficient = std::exp(-two_pi * plate.low_cut / r);
    const float predelay_distance = std::min(std::max(plate.predelay * 0.001f * r, 1.0f),
                                             static_cast<float>(plate.predelay_line_.size() - 1));
    const float wet = plate.mix / 100.0f;
    const float dry = 1.0f - wet;
    const float side_scale = plate.width / 100.0f;

    // Every ring at its distance for the block; the modulated all-passes and
    // the plain delays only for their slots and position.
    FixedTap pre(plate.predelay_line_, predelay_distance);
    std::array<FixedTap, 6> input{ FixedTap(plate.input_[0], plate.input_[0].delay),
                                   FixedTap(plate.input_[1], plate.input_[1].delay),
                                   FixedTap(plate.input_[2], plate.input_[2].delay),
                                   FixedTap(plate.input_[3], plate.input_[3].delay),
                                   FixedTap(plate.input_[4], plate.input_[4].delay),
                                   FixedTap(plate.input_[5], plate.input_[5].delay) };
    std::array<FixedTap, 2> modulated{ FixedTap(plate.modulated_[0], 1.0f),
                                       FixedTap(plate.modulated_[1], 1.0f) };
    std::array<FixedTap, 2> first{ FixedTap(plate.first_[0], 1.0f),
                                   FixedTap(plate.first_[1], 1.0f) };
    std::array<FixedTap, 2> tank{ FixedTap(plate.tank_[0], plate.tank_[0].delay),
                                  FixedTap(plate.tank_[1], plate.tank_[1].delay) };
    std::array<FixedTap, 2> last{ FixedTap(plate.last_[0], 1.0f), FixedTap(plate.last_[1], 1.0f) };

    // The fourteen output taps, each the slot k places behind a ring once a
    // frame's writes are done, k limited to 1..size as ReverbLine::at limits
    // it; left from the right half's rings first, right from the left's.
    struct Tap {
        const FixedTap* ring;
        std::uint32_t back;
    };
    const auto taps_of = [&](const std::array<float, 7>& units, std::size_t a, std::size_t b) {
        const std::array<const FixedTap*, 7> rings{ &first[a], &first[a], &tank[a], &last[a],
                                                    &first[b], &tank[b],  &last[b] };
        std::array<Tap, 7> taps{};
        for (std::size_t i = 0; i < 7; ++i) {
            const auto k = static_cast<std::uint32_t>(units[i] * plate.scale_);
            taps[i] = { rings[i], std::clamp<std::uint32_t>(k, 1, rings[i]->size) };
        }
        return taps;
    };
    const std::array<Tap, 7> left_taps = taps_of(k_left_taps, 1, 0);
    const std::array<Tap, 7> right_taps = taps_of(k_right_taps, 0, 1);

    // The plate runs over stretches of frames, each step over the whole
    // stretch before the next, each ring's reads and writes in the order of
    // one frame at a time. A stretch is shorter than every distance that
    // reads across it: what the first delays give, the other half's last
    // delay, and the output taps all lie before the stretch, so they are read
    // before it writes; the modulated all-passes read nothing they write
    // within it. The rest (pre-delay, the fixed all-passes) look after
    // themselves. Below 16 kHz the nearest output tap shortens a stretch (to
    // 31 frames at 8 kHz); only modulation far past its range shortens it
    // more.
    std::size_t reach = k_stretch;
    const float swing = std::fabs(depth);
    for (std::size_t side = 0; side < 2; ++side) {
        const float nearest = std::max(plate.modulated_[side].delay - swing, 1.0f);
        reach = std::min({ reach, static_cast<std::size_t>(nearest),
                           static_cast<std::size_t>(first[side].size - 2),
                           static_cast<std::size_t>(last[side].size - 1) });
    }
    for (const auto& taps : { left_taps, right_taps }) {
        for (const Tap& tap : taps) {
            reach = std::min<std::size_t>(reach, tap.back - 1);
        }
    }
    reach = std::clamp<std::size_t>(reach, 1, pre.size - 1);

    float bandwidth_state = plate.bandwidth_state_;
    std::array<float, 2> damped = plate.damping_state_;
    std::array<float, 2> cut_in = plate.low_cut_in_;
    std::array<float, 2> cut_out = plate.low_cut_out_;
    float phase = plate.lfo_phase_;

    for (std::size_t begin = 0, count = 0; begin < frames; begin += count) {
        count = std::min(reach, frames - begin);
        float* const out_l = left.data() + begin;
        float* const out_r = right.data() + begin;

        // The input, pre-delayed.
        std::array<float, k_stretch> x;
        for (std::size_t k = 0; k < count; ++k) {
            x[k] = frozen ? 0.0f : (out_l[k] + out_r[k]) / 2.0f;
        }
        std::array<float, k_stretch> p;
        pre.delay(x.data(), p.data(), count);

        // What the stretch hears from before it: the first delays' outputs
        // (written size - 2 frames back), the other half's last delay (size
        // - 1 back, read before either half writes) and the output taps,
        // summed tap by tap in their order.
        std::array<std::array<float, k_stretch>, 2> z;
        std::array<std::array<float, k_stretch>, 2> cross;
        for (std::size_t side = 0; side < 2; ++side) {
            take_slots<Into::copy>(first[side], (first[side].position + 2) % first[side].size,
                                   count, z[side].data());
            const FixedTap& other = last[1 - side];
            take_slots<Into::copy>(other, (other.position + 1) % other.size, count,
                                   cross[side].data());
        }
        const auto tapped = [&](const std::array<Tap, 7>& taps, float* sum)
            __attribute__((always_inline)) {
            const auto start = [](const Tap& tap) {
                return (tap.ring->position + 1 + tap.ring->size - tap.back) % tap.ring->size;
            };
            take_slots<Into::copy>(*taps[0].ring, start(taps[0]), count, sum);
            take_slots<Into::add>(*taps[1].ring, start(taps[1]), count, sum);
            take_slots<Into::subtract>(*taps[2].ring, start(taps[2]), count, sum);
            take_slots<Into::add>(*taps[3].ring, start(taps[3]), count, sum);
            take_slots<Into::subtract>(*taps[4].ring, start(taps[4]), count, sum);
            take_slots<Into::subtract>(*taps[5].ring, start(taps[5]), count, sum);
            take_slots<Into::subtract>(*taps[6].ring, start(taps[6]), count, sum);
        };
        std::array<float, k_stretch> y_l;
        std::array<float, k_stretch> y_r;
        tapped(left_taps, y_l.data());
        tapped(right_taps, y_r.data());
        for (std::size_t k = 0; k < count; ++k) {
            const float wet_l = 0.6f * y_l[k];
            const float wet_r = 0.6f * y_r[k];
            const float mid = (wet_l + wet_r) / 2.0f;
            const float side = (wet_l - wet_r) / 2.0f * side_scale;
            y_l[k] = mid + side;
            y_r[k] = mid - side;
        }

        // The filters that carry a state from frame to frame, in one loop so
        // that their chains of dependent steps run side by side: the input
        // bandwidth, the damping of both halves and the output's low cut,
        // which gives the stretch's output.
        std::array<float, k_stretch> t;
        std::array<std::array<float, k_stretch>, 2> m;
        for (std::size_t k = 0; k < count; ++k) {
            bandwidth_state += (p[k] - bandwidth_state) * bandwidth;
            t[k] = bandwidth_state;
            for (std::size_t side = 0; side < 2; ++side) {
                damped[side] += (z[side][k] - damped[side]) * damp;
                m[side][k] = damped[side] * g;
            }
            const std::array<float, 2> y{ y_l[k], y_r[k] };
            std::array<float, 2> h{};
            for (std::size_t ch = 0; ch < 2; ++ch) {
                h[ch] = (cut_out[ch] + y[ch] - cut_in[ch]) * low_cut_coefficient;
                cut_out[ch] = h[ch];
                cut_in[ch] = y[ch];
            }
            out_l[k] = out_l[k] * dry + h[0] * wet;
            out_r[k] = out_r[k] * dry + h[1] * wet;
        }

        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i].allpass(i < 2 ? input_diffusion_1 : input_diffusion_2, t.data(), count);
        }

        // The LFO frame by frame, then each half's modulated distances,
        // clamped as ReverbLine::read clamps them (NaN to 1); their whole
        // parts bound the slots the reads take.
        std::array<std::array<float, k_stretch>, 2> lfo;
        for (std::size_t k = 0; k < count; ++k) {
            phase = next_phase(phase, lfo_step);
            lfo[0][k] = std::sin(phase);
            lfo[1][k] = std::cos(phase);
        }
        for (std::size_t side = 0; side < 2; ++side) {
            FixedTap& ring = modulated[side];
            const float base = plate.modulated_[side].delay;
            const float top = static_cast<float>(ring.size - 1);
            float* const distances = lfo[side].data();
            std::int32_t lo = std::numeric_limits<std::int32_t>::max();
            std::int32_t hi = 0;
            for (std::size_t k = 0; k < count; ++k) {
                float distance = base + distances[k] * depth;
                distance = distance > 1.0f ? distance : 1.0f;
                distance = distance < top ? distance : top;
                distances[k] = distance;
                const auto w = static_cast<std::int32_t>(distance);
                lo = std::min(lo, w);
                hi = std::max(hi, w);
            }
            // The tank's half: the modulated all-pass on the input and the
            // other half's feedback, the first delay, then (from the damped
            // values above) the fixed all-pass and the last delay. The
            // modulated ring is read in runs that end at its wrap.
            std::array<float, k_stretch> a;
            for (std::size_t done = 0; done < count;) {
                const std::size_t n =
                    std::min<std::size_t>(count - done, ring.size - ring.position);
                std::array<float, k_stretch> heard;
                read_stretch(ring.data, static_cast<std::int32_t>(ring.size),
                             static_cast<std::int32_t>(ring.position), distances + done, lo, hi, n,
                             heard.data());
                float* const into = ring.data + ring.position;
                for (std::size_t k = 0; k < n; ++k) {
                    const float u = t[done + k] + g * cross[side][done + k];
                    const float v = u + decay_diffusion_1 * heard[k];
                    into[k] = v;
                    a[done + k] = heard[k] - decay_diffusion_1 * v;
                }
                ring.position = static_cast<std::uint32_t>((ring.position + n) % ring.size);
                done += n;
            }
            first[side].write(a.data(), count);
            tank[side].allpass(decay_diffusion_2, m[side].data(), count);
            last[side].write(m[side].data(), count);
        }
    }

    plate.bandwidth_state_ = bandwidth_state;
    plate.damping_state_ = damped;
    plate.low_cut_in_ = cut_in;
    plate.low_cut_out_ = cut_out;
    plate.lfo_phase_ = phase;
    plate.predelay_line_.position = pre.position;
    for (std::size_t i = 0; i < input.size(); ++i) {
        plate.input_[i].position = input[i].position;
    }
    for (std::size_t side = 0; side < 2; ++side) {
        plate.modulated_[side].position = modulated[side].position;
        plate.first_[side].position = first[side].position;
        plate.tank_[side].position = tank[side].position;
        plate.last_[side].position = last[side].position;
    }
}

namespace {

ORVELLA_ALL_WIDTHS(void, run_plate,
                   (ReverbEngine & plate, std::span<float> left, std::span<float> right),
                   (plate, left, right)) {
    PlateTank::run(plate, left, right);
}

} // namespace

void ReverbEngine::process(std::span<float> left, std::span<float> right) noexcept {
    run_plate(*this, left, right);
}

} // namespace orvella::dsp
