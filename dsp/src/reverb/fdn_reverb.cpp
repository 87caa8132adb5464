#include <orvella/dsp/reverb_engines.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Nominal line times in ms; mutually prime-ish so the echoes never line up.
constexpr std::array<float, FdnReverb::line_count> k_times_ms{
    23.3f, 26.9f, 29.7f, 33.1f, 36.7f, 40.9f, 44.3f, 48.7f,
    53.9f, 58.1f, 63.7f, 69.1f, 74.3f, 80.9f, 87.7f, 95.3f,
};
constexpr std::array<float, 3> k_size_factors{ 0.35f, 1.0f, 1.6f };
constexpr std::array<float, 4> k_diffuser_ms{ 4.7f, 3.6f, 12.7f, 9.3f };
constexpr std::array<float, 4> k_diffuser_alloc_s{ 0.01128f, 0.00864f, 0.03048f, 0.02232f };

struct EarlyTap {
    float time, gain, pan;
};
constexpr std::array<EarlyTap, 12> k_early_taps{ {
    { 0.043f, 0.84f, -0.6f },
    { 0.077f, 0.75f, 0.7f },
    { 0.112f, 0.68f, -0.2f },
    { 0.159f, 0.62f, 0.4f },
    { 0.197f, 0.55f, -0.9f },
    { 0.243f, 0.5f, 0.9f },
    { 0.302f, 0.44f, -0.4f },
    { 0.361f, 0.4f, 0.2f },
    { 0.42f, 0.34f, -0.7f },
    { 0.503f, 0.3f, 0.6f },
    { 0.611f, 0.25f, -0.1f },
    { 0.733f, 0.2f, 0.3f },
} };

constexpr float k_injection = 0.35355338f;

std::size_t slots(double seconds, float rate, std::size_t extra) {
    return static_cast<std::size_t>(std::floor(seconds * static_cast<double>(rate))) + extra;
}

/** One butterfly stage of hadamard16, its span fixed so that the compiler
    unrolls it and runs the butterflies several to an instruction. */
template <std::size_t half>
void butterflies(std::array<float, 16>& v) noexcept {
    for (std::size_t i = 0; i < 16; i += 2 * half) {
        for (std::size_t j = i; j < i + half; ++j) {
            const float a = v[j];
            const float b = v[j + half];
            v[j] = a + b;
            v[j + half] = a - b;
        }
    }
}

/** The normalised 16-point Hadamard transform in natural order, in place:
    entry (i, j) has the sign (-1)^popcount(i & j), scaled by 1/4. */
void hadamard16(std::array<float, 16>& v) noexcept {
    butterflies<1>(v);
    butterflies<2>(v);
    butterflies<4>(v);
    butterflies<8>(v);
    for (auto& x : v) {
        x *= 0.25f;
    }
}

} // namespace

void ReverbLine::allocate(std::size_t slots) {
    buffer.assign(std::max<std::size_t>(slots, 2), 0.0f);
    position = 0;
}

void ReverbLine::clear() noexcept {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

FdnReverb::FdnReverb() {
    for (std::size_t k = 0; k < line_count; ++k) {
        const float phase = 0.785f * static_cast<float>(k);
        osc_cos_[k] = std::cos(phase);
        osc_sin_[k] = std::sin(phase);
    }
    prepare();
}

float FdnReverb::size_scale() const noexcept {
    const double m = std::min(round_half_away(static_cast<double>(size_class)), 2.0);
    return k_size_factors[m > 0.0 ? static_cast<std::size_t>(m) : 0];
}

void FdnReverb::prepare() {
    predelay_line_.allocate(slots(0.2, rate, 4));
    early_line_.allocate(slots(0.192, rate, 8));
    for (std::size_t i = 0; i < diffusers_.size(); ++i) {
        diffusers_[i].allocate(slots(k_diffuser_alloc_s[i], rate, 8));
    }
    for (std::size_t i = 0; i < line_count; ++i) {
        const double t = static_cast<double>(k_times_ms[i]);
        main_[i].allocate(slots((t * 2.4 + 0.72) * 0.001, rate, 8));
        echo_[i].allocate(slots((t * 0.45 * 2.4 + 0.72) * 0.001, rate, 8));
    }
    update();
    clear();
}

void FdnReverb::update() noexcept {
    const float g = (0.5f + size / 100.0f) * size_scale();
    for (std::size_t i = 0; i < diffusers_.size(); ++i) {
        diffusers_[i].delay = k_diffuser_ms[i] * g * 0.001f * rate;
    }
    const float t_low = std::max(bass / 100.0f * decay, 0.05f);
    const float t_high = std::max(decay * treble / 100.0f, 0.05f);
    const float t_mid = std::max(decay, 0.05f);
    const float omega = two_pi * std::min(0.45f * rate, 8000.0f) / rate;
    const float cos_omega = std::cos(omega);
    for (std::size_t i = 0; i < line_count; ++i) {
        const float length = k_times_ms[i] * g * 0.001f * rate;
        length_[i] = length;
        echo_[i].delay = 0.45f * length;
        const float x = -3.0f * 1.45f * length / rate;
        low_gain_[i] = std::pow(10.0f, x / t_low);
        mid_gain_[i] = std::pow(10.0f, x / t_mid);
        const float high_gain = std::pow(10.0f, x / t_high);
        const float r = std::clamp(high_gain / mid_gain_[i], 0.05f, 1.0f);
        // The one-pole low pass whose magnitude at omega is r.
        float lo = 0.001f;
        float hi = 1.0f;
        for (int step = 0; step < 24; ++step) {
            const float mid = (hi + lo) / 2.0f;
            const float one_minus = 1.0f - mid;
            const float m =
                mid / std::sqrt(one_minus * one_minus + 1.0f - 2.0f * one_minus * cos_omega);
            if (m < r) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        damping_[i] = hi;
    }
}

void FdnReverb::clear() noexcept {
    predelay_line_.clear();
    early_line_.clear();
    for (auto& d : diffusers_) {
        d.clear();
    }
    for (std::size_t i = 0; i < line_count; ++i) {
        main_[i].clear();
        echo_[i].clear();
    }
    crossover_state_.fill(0.0f);
    damping_state_.fill(0.0f);
    low_cut_in_.fill(0.0f);
    low_cut_out_.fill(0.0f);
    high_cut_out_.fill(0.0f);
}

void FdnReverb::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());

    for (std::size_t n = 0; n < line_count; ++n) {
        const float length = std::sqrt(osc_cos_[n] * osc_cos_[n] + osc_sin_[n] * osc_sin_[n]);
        const float inv = 1.0f / std::max(length, 1e-6f);
        osc_cos_[n] *= inv;
        osc_sin_[n] *= inv;
    }
    const float k = size_scale();
    const float f0 = mod_rate / std::sqrt(std::min(k, 1.0f));
    std::array<float, line_count> step_cos{};
    std::array<float, line_count> step_sin{};
    for (std::size_t n = 0; n < line_count; ++n) {
        const float angle = two_pi * f0 * (1.0f + static_cast<float>(n) / 16.0f) / rate;
        step_cos[n] = std::cos(angle);
        step_sin[n] = std::sin(angle);
    }

    const bool frozen = freeze >= 0.5f;
    const float c_x = 1.0f - std::exp(-two_pi * std::min(crossover, 0.45f * rate) / rate);
    const float a_lc = std::exp(-two_pi * low_cut / rate);
    const float c_hc = 1.0f - std::exp(-two_pi * std::min(high_cut, 0.45f * rate) / rate);
    const float d_p = std::max(1.0f, predelay * 0.001f * rate);
    const float early_scale = (0.5f + size / 100.0f) * k * 0.08f * rate;
    const float depth = modulation / 100.0f * 0.72f * 0.001f * rate;
    const float g_d = 0.7f * diffusion / 100.0f;
    const float g_e = 0.3f * diffusion / 100.0f;
    const float e = early / 100.0f;
    const float late_gain = 0.4f * (1.0f - 0.6f * e);
    const float wet = mix / 100.0f;
    const float dry = 1.0f - wet;
    const float side_scale = width / 100.0f;

    // The early taps hold their distances and pans over the block: each
    // split into slots and fraction, and each pan into its two weights, once.
    struct Tap {
        std::uint32_t whole;
        float fraction, gain, left, right;
    };
    std::array<Tap, 12> taps{};
    const std::uint32_t early_size = early_line_.size();
    for (std::size_t t = 0; t < k_early_taps.size(); ++t) {
        const float top = static_cast<float>(early_size - 1);
        const float d = k_early_taps[t].time * early_scale;
        const float x = d < 1.0f ? 1.0f : (d > top ? top : d);
        const auto whole = static_cast<std::uint32_t>(x);
        taps[t] = { whole, x - static_cast<float>(whole), k_early_taps[t].gain,
                    (1.0f - k_early_taps[t].pan) * 0.5f, (1.0f + k_early_taps[t].pan) * 0.5f };
    }

    // The sixteen lines side by side: their oscillators, distances and
    // arithmetic in loops over plain arrays, which the compiler runs several
    // lines to an instruction, and only the loads and stores of the rings one
    // line at a time. Each line's steps and their order are the ones of one
    // line alone; only the lines' turns interleave, and no line reads
    // another's ring within a frame. A stretch ends before any ring wraps,
    // so within it frame k writes slot position + k of every ring; slots are
    // signed so that a read's wrap is a mask added, not a branch per line.
    struct Rings {
        std::array<float*, line_count> data{};
        std::array<std::int32_t, line_count> size{};
        std::array<std::int32_t, line_count> position{};
        std::array<float, line_count> top{};
    };
    const auto rings_of = [](std::array<ReverbLine, line_count>& lines) {
        Rings r;
        for (std::size_t i = 0; i < line_count; ++i) {
            r.data[i] = lines[i].buffer.data();
            r.size[i] = static_cast<std::int32_t>(lines[i].size());
            r.position[i] = static_cast<std::int32_t>(lines[i].position);
            r.top[i] = static_cast<float>(lines[i].size() - 1);
        }
        return r;
    };
    Rings main_rings = rings_of(main_);
    Rings echo_rings = rings_of(echo_);
    std::array<float, line_count> echo_delay{};
    for (std::size_t i = 0; i < line_count; ++i) {
        echo_delay[i] = echo_[i].delay;
    }
    std::array<float, line_count> osc_c = osc_cos_;
    std::array<float, line_count> osc_s = osc_sin_;
    // Reading at a distance d clamped to [1, size - 1], as ReverbLine::read.
    const auto read_all = [](const Rings& r, std::int32_t k, const std::array<float, line_count>& d,
                             std::array<float, line_count>& out) {
        std::array<std::int32_t, line_count> ia{};
        std::array<std::int32_t, line_count> ib{};
        std::array<float, line_count> fraction{};
        for (std::size_t i = 0; i < line_count; ++i) {
            // max then min picks what the two comparisons of read pick, NaN
            // included, and needs no branch.
            const float x = std::min(std::max(d[i], 1.0f), r.top[i]);
            const auto whole = static_cast<std::int32_t>(x); // 1 .. size - 1
            fraction[i] = x - static_cast<float>(whole);
            const std::int32_t a = r.position[i] + k - whole;
            ia[i] = a + ((a >> 31) & r.size[i]);
            const std::int32_t b = ia[i] - 1;
            ib[i] = b + ((b >> 31) & r.size[i]);
        }
        for (std::size_t i = 0; i < line_count; ++i) {
            const float a = r.data[i][ia[i]];
            const float b = r.data[i][ib[i]];
            out[i] = a + (b - a) * fraction[i];
        }
    };
    const auto write_all = [](Rings& r, std::int32_t k, const std::array<float, line_count>& x) {
        for (std::size_t i = 0; i < line_count; ++i) {
            r.data[i][r.position[i] + k] = x[i];
        }
    };
    const auto room_before_wrap = [](const Rings& r) {
        std::int32_t room = r.size[0] - r.position[0];
        for (std::size_t i = 1; i < line_count; ++i) {
            room = std::min(room, r.size[i] - r.position[i]);
        }
        return static_cast<std::size_t>(room);
    };
    const auto advance = [](Rings& r, std::int32_t count) {
        for (std::size_t i = 0; i < line_count; ++i) {
            const std::int32_t next = r.position[i] + count;
            r.position[i] = next == r.size[i] ? 0 : next;
        }
    };

    // A ring with a fixed distance over the block: the pre-delay and the
    // diffusers, split into slots and fraction once.
    struct FixedTap {
        float* data;
        std::uint32_t size, position, whole;
        float fraction;
    };
    const auto fixed_tap = [](ReverbLine& line, float d) {
        const float top = static_cast<float>(line.size() - 1);
        const float x = d < 1.0f ? 1.0f : (d > top ? top : d);
        const auto whole = static_cast<std::uint32_t>(x);
        return FixedTap{ line.buffer.data(), line.size(), line.position, whole,
                         x - static_cast<float>(whole) };
    };
    const auto tap_read = [](const FixedTap& t) {
        const std::uint32_t ia =
            t.position >= t.whole ? t.position - t.whole : t.position + t.size - t.whole;
        const std::uint32_t ib = ia == 0 ? t.size - 1 : ia - 1;
        return t.data[ia] + (t.data[ib] - t.data[ia]) * t.fraction;
    };
    const auto tap_write = [](FixedTap& t, float x) {
        t.data[t.position] = x;
        t.position = t.position + 1 == t.size ? 0 : t.position + 1;
    };
    FixedTap pre = fixed_tap(predelay_line_, d_p);
    std::array<FixedTap, 4> diffusers{};
    for (std::size_t i = 0; i < diffusers.size(); ++i) {
        diffusers[i] = fixed_tap(diffusers_[i], diffusers_[i].delay);
    }
    float* const early_ring = early_line_.buffer.data();
    std::uint32_t early_at = early_line_.position;

    // The frames run in short stretches, each stage over the whole stretch
    // before the next: the input stages feed the network and the network the
    // output, and none feeds back into an earlier one, so every sample sees
    // the same arithmetic in the same order as frame by frame.
    constexpr std::size_t stretch = 64;
    // A tap whole slots back reads what frame k wrote whole - 1 and whole
    // frames before; frame k + j overwrites what was written early_size
    // frames before it, which stays clear of those while j < early_size - whole.
    std::uint32_t deepest = 0;
    for (const Tap& tap : taps) {
        deepest = std::max(deepest, tap.whole);
    }
    const std::size_t run = std::min<std::size_t>(stretch, early_size - deepest);
    std::array<float, stretch> diffused{};
    std::array<float, stretch> early_l{};
    std::array<float, stretch> early_r{};
    std::array<float, stretch> late_l{};
    std::array<float, stretch> late_r{};
    std::array<float, line_count> o{};
    std::array<float, line_count> q{};
    for (std::size_t begin = 0, count = 0; begin < frames; begin += count) {
        count =
            std::min({ run, frames - begin, room_before_wrap(main_rings), room_before_wrap(echo_rings) });

        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t f = begin + k;
            const float s = frozen ? 0.0f : (left[f] + right[f]) * 0.5f;
            tap_write(pre, s);
            const float p = tap_read(pre);

            early_ring[early_at] = p;
            early_at = early_at + 1 == early_size ? 0 : early_at + 1;
            float x_d = p;
            for (FixedTap& line : diffusers) {
                const float y = tap_read(line);
                const float v = x_d + g_d * y;
                tap_write(line, v);
                x_d = y - g_d * v;
            }
            diffused[k] = x_d;
        }

        // The early taps read the stretch after it is written, tap by tap
        // and each frame's taps in their order; the stretch is short enough
        // that its later frames overwrite nothing an earlier frame's tap reads.
        early_l.fill(0.0f);
        early_r.fill(0.0f);
        const std::uint32_t early_end = early_at;
        const std::uint32_t early_first =
            early_end >= count ? early_end - static_cast<std::uint32_t>(count)
                               : early_end + early_size - static_cast<std::uint32_t>(count);
        for (const Tap& tap : taps) {
            // The slot of frame k's newer sample runs on from `slot`; it and
            // the slot before it are contiguous except where it wraps to 0.
            std::uint32_t slot = early_first + 1 >= tap.whole
                                     ? early_first + 1 - tap.whole
                                     : early_first + 1 + early_size - tap.whole;
            std::size_t k = 0;
            while (k < count) {
                if (slot == 0) {
                    const float v =
                        (early_ring[0] + (early_ring[early_size - 1] - early_ring[0]) * tap.fraction) *
                        tap.gain;
                    early_l[k] += tap.left * v;
                    early_r[k] += tap.right * v;
                    ++k;
                    slot = 1;
                    continue;
                }
                const std::size_t n = std::min<std::size_t>(count - k, early_size - slot);
                const float* newer = early_ring + slot;
                for (std::size_t j = 0; j < n; ++j) {
                    const float v = (newer[j] + (newer[j - 1] - newer[j]) * tap.fraction) * tap.gain;
                    early_l[k + j] += tap.left * v;
                    early_r[k + j] += tap.right * v;
                }
                k += n;
                slot += static_cast<std::uint32_t>(n);
                slot = slot == early_size ? 0 : slot;
            }
        }

        for (std::size_t k = 0; k < count; ++k) {
            std::array<float, line_count> main_distance{};
            std::array<float, line_count> echo_distance{};
            for (std::size_t i = 0; i < line_count; ++i) {
                const float c = osc_c[i] * step_cos[i] - osc_s[i] * step_sin[i];
                const float sn = osc_c[i] * step_sin[i] + osc_s[i] * step_cos[i];
                osc_c[i] = c;
                osc_s[i] = sn;
                main_distance[i] = length_[i] + (1.0f + sn) * depth;
                echo_distance[i] = echo_delay[i] + (1.0f + c) * depth / 2.0f;
            }
            std::array<float, line_count> m{};
            std::array<float, line_count> y{};
            read_all(main_rings, static_cast<std::int32_t>(k), main_distance, m);
            read_all(echo_rings, static_cast<std::int32_t>(k), echo_distance, y);
            std::array<float, line_count> v{};
            for (std::size_t i = 0; i < line_count; ++i) {
                v[i] = m[i] + g_e * y[i];
                const float a = y[i] - g_e * v[i];
                crossover_state_[i] += (a - crossover_state_[i]) * c_x;
                o[i] = frozen ? a
                              : (a - crossover_state_[i]) * mid_gain_[i] +
                                    crossover_state_[i] * low_gain_[i];
            }
            write_all(echo_rings, static_cast<std::int32_t>(k), v);

            q = o;
            hadamard16(q);
            const float inject = diffused[k] * k_injection;
            std::array<float, line_count> feed{};
            for (std::size_t i = 0; i < line_count; ++i) {
                const float coefficient = frozen ? 1.0f : damping_[i];
                damping_state_[i] += (q[i] - damping_state_[i]) * coefficient;
                feed[i] = damping_state_[i] + ((i % 2 == 0) ? inject : -inject);
            }
            write_all(main_rings, static_cast<std::int32_t>(k), feed);

            float sum_l = 0.0f;
            float sum_r = 0.0f;
            for (std::size_t j = 0; j < line_count; j += 4) {
                sum_l += o[j] - o[j + 1] + o[j + 2] + o[j + 3];
                sum_r += o[j] + o[j + 1] - o[j + 2] + o[j + 3];
            }
            late_l[k] = sum_l;
            late_r[k] = sum_r;
        }
        advance(main_rings, static_cast<std::int32_t>(count));
        advance(echo_rings, static_cast<std::int32_t>(count));

        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t f = begin + k;
            float l = late_l[k] * late_gain + early_l[k] * e;
            float r = late_r[k] * late_gain + early_r[k] * e;
            const float mid = (l + r) / 2.0f;
            const float side = (l - r) / 2.0f * side_scale;
            l = mid + side;
            r = mid - side;

            std::array<float, 2> out{ l, r };
            for (std::size_t ch = 0; ch < 2; ++ch) {
                const float h = (low_cut_out_[ch] + out[ch] - low_cut_in_[ch]) * a_lc;
                low_cut_in_[ch] = out[ch];
                low_cut_out_[ch] = h;
                high_cut_out_[ch] += (h - high_cut_out_[ch]) * c_hc;
            }
            left[f] = high_cut_out_[0] * wet + left[f] * dry;
            right[f] = high_cut_out_[1] * wet + right[f] * dry;
        }
    }
    osc_cos_ = osc_c;
    osc_sin_ = osc_s;
    for (std::size_t i = 0; i < line_count; ++i) {
        main_[i].position = static_cast<std::uint32_t>(main_rings.position[i]);
        echo_[i].position = static_cast<std::uint32_t>(echo_rings.position[i]);
    }
    predelay_line_.position = pre.position;
    early_line_.position = early_at;
    for (std::size_t i = 0; i < diffusers.size(); ++i) {
        diffusers_[i].position = diffusers[i].position;
    }
}

} // namespace orvella::dsp
