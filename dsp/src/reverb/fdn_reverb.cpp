#include <orvella/dsp/reverb_engines.hpp>

#include <orvella/core/numeric.hpp>

#include "all_widths.hpp"
#include "reverb_rings.hpp"
#include "true_peak_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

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

// Lines side by side, or neighbouring frames of one line: GCC and Clang vector
// extensions, element-wise the same float operations as one value at a time.
typedef float Four __attribute__((vector_size(16)));
typedef float Eight __attribute__((vector_size(32)));
typedef float Sixteen __attribute__((vector_size(64)));
template <typename V>
constexpr std::size_t width = sizeof(V) / sizeof(float);
template <typename V>
constexpr std::size_t groups = FdnReverb::line_count / width<V>;

// Vectors are taken and given by reference: the helpers are inlined into
// functions of either width, and nothing passes a wide vector by value.
template <typename V>
[[gnu::always_inline]] inline void splat(V& v, float x) noexcept {
    v = V{} + x;
}

template <typename V>
[[gnu::always_inline]] inline void load(V& v, const float* p) noexcept {
    std::memcpy(&v, p, sizeof v);
}

template <typename V>
[[gnu::always_inline]] inline void store(float* p, const V& v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

/** Rows a and b exchange their blocks of d lanes that lie off the
    diagonal: a keeps its lanes whose bit d is clear and takes b's in place
    of the others, b the converse.  [audio] */
template <std::size_t d, typename V, std::size_t... k>
[[gnu::always_inline]] inline void exchange(V& a, V& b, std::index_sequence<k...>) noexcept {
    constexpr std::size_t n = sizeof...(k);
    const V low = __builtin_shufflevector(a, b, ((k & d) == 0 ? k : n + k - d)...);
    const V high = __builtin_shufflevector(a, b, ((k & d) == 0 ? k + d : n + k)...);
    a = low;
    b = high;
}

template <std::size_t d, typename V>
[[gnu::always_inline]] inline void exchange_all(std::array<V, width<V>>& r) noexcept {
    for (std::size_t i = 0; i < width<V>; ++i) {
        if ((i & d) == 0) {
            exchange<d>(r[i], r[i + d], std::make_index_sequence<width<V>>{});
        }
    }
    if constexpr (d > 1) {
        exchange_all<d / 2>(r);
    }
}

/** Lanes become vectors: afterwards r[j] holds lane j of every r[i], in
    order of i (blocks of half the width exchanged, then of a quarter, and
    so on).  [audio] */
template <typename V>
[[gnu::always_inline]] inline void transpose(std::array<V, width<V>>& r) noexcept {
    exchange_all<width<V> / 2>(r);
}

/** One butterfly stage over lanes `half` apart within each vector: a + b
    where the lane's bit is clear, a - b where it is set.  [audio] */
template <std::size_t half, typename V, std::size_t... k>
[[gnu::always_inline]] inline void lane_butterflies(V& x, std::index_sequence<k...>) noexcept {
    constexpr std::size_t n = sizeof...(k);
    const V t = __builtin_shufflevector(x, x, (k ^ half)...);
    x = __builtin_shufflevector(x + t, t - x, ((k & half) == 0 ? k : n + k)...);
}

/** The normalised 16-point Hadamard transform in natural order, in place,
    line w·g + j in lane j of v[g]: entry (i, j) has the sign
    (-1)^popcount(i & j), scaled by 1/4. The butterflies run over the index
    bits from the lowest, each pair as a + b and a - b, as one line at a time
    would; the lowest bits pair lanes within a vector, the others vectors.
    (a + b is b + a to the bit, so a lane may take either order.)  [audio] */
template <typename V>
[[gnu::always_inline]] inline void hadamard16(std::array<V, groups<V>>& v) noexcept {
    for (V& x : v) {
        lane_butterflies<1>(x, std::make_index_sequence<width<V>>{});
        lane_butterflies<2>(x, std::make_index_sequence<width<V>>{});
        if constexpr (width<V> >= 8) {
            lane_butterflies<4>(x, std::make_index_sequence<width<V>>{});
        }
        if constexpr (width<V> >= 16) {
            lane_butterflies<8>(x, std::make_index_sequence<width<V>>{});
        }
    }
    for (std::size_t half = 1; half < groups<V>; half *= 2) {
        for (std::size_t g = 0; g < groups<V>; g += 2 * half) {
            for (std::size_t h = g; h < g + half; ++h) {
                const V a = v[h];
                const V b = v[h + half];
                v[h] = a + b;
                v[h + half] = a - b;
            }
        }
    }
    for (V& x : v) {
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

/** The network's block processing, built once for four-lane and once for
    eight-lane processors: the same operations in the same order, so the
    same bits either way.  [audio] */
struct FdnNetwork {
    template <typename V>
    [[gnu::always_inline]] static inline void run(FdnReverb& r, std::span<float> left,
                                                  std::span<float> right) noexcept;
};

template <typename V>
void FdnNetwork::run(FdnReverb& reverb, std::span<float> left, std::span<float> right) noexcept {
    constexpr std::size_t line_count = FdnReverb::line_count;
    constexpr std::size_t w = width<V>;
    constexpr std::size_t groups = ::orvella::dsp::groups<V>;
    const std::size_t frames = std::min(left.size(), right.size());

    for (std::size_t n = 0; n < line_count; ++n) {
        const float length = std::sqrt(reverb.osc_cos_[n] * reverb.osc_cos_[n] +
                                       reverb.osc_sin_[n] * reverb.osc_sin_[n]);
        const float inv = 1.0f / std::max(length, 1e-6f);
        reverb.osc_cos_[n] *= inv;
        reverb.osc_sin_[n] *= inv;
    }
    const float k = reverb.size_scale();
    const float f0 = reverb.mod_rate / std::sqrt(std::min(k, 1.0f));
    std::array<float, line_count> step_cos{};
    std::array<float, line_count> step_sin{};
    for (std::size_t n = 0; n < line_count; ++n) {
        const float angle = two_pi * f0 * (1.0f + static_cast<float>(n) / 16.0f) / reverb.rate;
        step_cos[n] = std::cos(angle);
        step_sin[n] = std::sin(angle);
    }

    const bool frozen = reverb.freeze >= 0.5f;
    const float c_x =
        1.0f - std::exp(-two_pi * std::min(reverb.crossover, 0.45f * reverb.rate) / reverb.rate);
    const float a_lc = std::exp(-two_pi * reverb.low_cut / reverb.rate);
    const float c_hc =
        1.0f - std::exp(-two_pi * std::min(reverb.high_cut, 0.45f * reverb.rate) / reverb.rate);
    const float d_p = std::max(1.0f, reverb.predelay * 0.001f * reverb.rate);
    const float early_scale = (0.5f + reverb.size / 100.0f) * k * 0.08f * reverb.rate;
    const float depth = reverb.modulation / 100.0f * 0.72f * 0.001f * reverb.rate;
    const float g_d = 0.7f * reverb.diffusion / 100.0f;
    const float g_e = 0.3f * reverb.diffusion / 100.0f;
    const float e = reverb.early / 100.0f;
    const float late_gain = 0.4f * (1.0f - 0.6f * e);
    const float wet = reverb.mix / 100.0f;
    const float dry = 1.0f - wet;
    const float side_scale = reverb.width / 100.0f;

    // The early taps hold their distances and pans over the block: each
    // split into slots and fraction, and each pan into its two weights, once.
    struct Tap {
        std::uint32_t whole;
        float fraction, gain, left, right;
    };
    std::array<Tap, 12> taps{};
    const std::uint32_t early_size = reverb.early_line_.size();
    for (std::size_t t = 0; t < k_early_taps.size(); ++t) {
        const float top = static_cast<float>(early_size - 1);
        const float d = k_early_taps[t].time * early_scale;
        const float x = d < 1.0f ? 1.0f : (d > top ? top : d);
        const auto whole = static_cast<std::uint32_t>(x);
        taps[t] = { whole, x - static_cast<float>(whole), k_early_taps[t].gain,
                    (1.0f - k_early_taps[t].pan) * 0.5f, (1.0f + k_early_taps[t].pan) * 0.5f };
    }

    // The network runs over stretches of frames, each step over the whole
    // stretch before the next. Each line's steps and their order are the ones
    // of frame-by-frame processing: only the lines' and frames' turns
    // interleave. Where a step runs along one line's ring (its reads and
    // writes), the stretch lies in rows, one line's frames side by side; where
    // it runs across the lines (the filters that carry a state from frame to
    // frame, the mixing), in vectors of lines, frame by frame. A stretch
    // ends before any ring wraps, so frame k writes slot position + k of every
    // ring, and is shorter than any distance read, so every read of it comes
    // before every write.
    struct Rings {
        std::array<float*, line_count> data{};
        std::array<std::int32_t, line_count> size{};
        std::array<std::int32_t, line_count> position{};
    };
    const auto rings_of = [](std::array<ReverbLine, line_count>& lines) {
        Rings r;
        for (std::size_t i = 0; i < line_count; ++i) {
            r.data[i] = lines[i].buffer.data();
            r.size[i] = static_cast<std::int32_t>(lines[i].size());
            r.position[i] = static_cast<std::int32_t>(lines[i].position);
        }
        return r;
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
    Rings main_rings = rings_of(reverb.main_);
    Rings echo_rings = rings_of(reverb.echo_);

    // Per line, in vectors of w lines. Vectors and what holds them pass by
    // reference and every step is inlined: a step built for the default
    // processor would not agree with a wide caller on how a wide vector is
    // handed over.
    const auto lanes = [](const std::array<float, line_count>& values, std::array<V, groups>& v)
        __attribute__((always_inline)) {
        for (std::size_t g = 0; g < groups; ++g) {
            for (std::size_t j = 0; j < w; ++j) {
                v[g][j] = values[w * g + j];
            }
        }
    };
    std::array<float, line_count> main_top{};
    std::array<float, line_count> echo_top{};
    std::array<float, line_count> echo_delay{};
    for (std::size_t i = 0; i < line_count; ++i) {
        main_top[i] = static_cast<float>(main_rings.size[i] - 1);
        echo_top[i] = static_cast<float>(echo_rings.size[i] - 1);
        echo_delay[i] = reverb.echo_[i].delay;
    }
    std::array<V, groups> osc_c, osc_s, turn_c, turn_s, main_base, echo_base, main_high, echo_high,
        mid_gain, low_gain, damping;
    lanes(reverb.osc_cos_, osc_c);
    lanes(reverb.osc_sin_, osc_s);
    lanes(step_cos, turn_c);
    lanes(step_sin, turn_s);
    lanes(reverb.length_, main_base);
    lanes(echo_delay, echo_base);
    lanes(main_top, main_high);
    lanes(echo_top, echo_high);
    lanes(reverb.mid_gain_, mid_gain);
    lanes(reverb.low_gain_, low_gain);
    lanes(reverb.damping_, damping);
    if (frozen) {
        V unity;
        splat(unity, 1.0f);
        damping.fill(unity);
    }
    std::array<V, groups> crossed;
    lanes(reverb.crossover_state_, crossed);
    std::array<V, groups> damped;
    lanes(reverb.damping_state_, damped);
    V signs;
    for (std::size_t j = 0; j < w; ++j) {
        signs[j] = j % 2 == 0 ? 1.0f : -1.0f;
    }

    // The pre-delay and the diffusers hold their distances over the block.
    FixedTap pre(reverb.predelay_line_, d_p);
    std::array<FixedTap, 4> diffusers{ FixedTap(reverb.diffusers_[0], reverb.diffusers_[0].delay),
                                       FixedTap(reverb.diffusers_[1], reverb.diffusers_[1].delay),
                                       FixedTap(reverb.diffusers_[2], reverb.diffusers_[2].delay),
                                       FixedTap(reverb.diffusers_[3], reverb.diffusers_[3].delay) };
    FixedTap early_tap(reverb.early_line_, 1.0f);

    constexpr std::size_t stretch = k_stretch;
    // A tap whole slots back reads what frame k wrote whole - 1 and whole
    // frames before; frame k + j overwrites what was written early_size
    // frames before it, which stays clear of those while j < early_size - whole.
    std::uint32_t deepest = 0;
    for (const Tap& tap : taps) {
        deepest = std::max(deepest, tap.whole);
    }
    // Every stretch is shorter than the nearest slot any line reads, whatever
    // its oscillator: the clamped distances are at least 1.
    float nearest = static_cast<float>(stretch);
    const float swing = 2.01f * std::abs(depth);
    for (std::size_t i = 0; i < line_count; ++i) {
        nearest = std::min({ nearest, reverb.length_[i] - swing, echo_delay[i] - swing / 2.0f });
    }
    const std::size_t reach = nearest >= 1.0f ? static_cast<std::size_t>(nearest) : 1;
    // Where no oscillator can take a distance out of its ring, as the rings
    // are sized for the largest room and swing, the clamps change nothing.
    bool within = true;
    for (std::size_t i = 0; i < line_count; ++i) {
        within = within && reverb.length_[i] - swing >= 1.0f &&
                 reverb.length_[i] + swing <= main_top[i] && echo_delay[i] - swing / 2.0f >= 1.0f &&
                 echo_delay[i] + swing / 2.0f <= echo_top[i];
    }
    const std::size_t run =
        std::min({ stretch, static_cast<std::size_t>(early_size - deepest), reach });

    std::array<float, stretch> diffused{};
    std::array<float, stretch> early_l{};
    std::array<float, stretch> early_r{};
    std::array<float, stretch> late_l{};
    std::array<float, stretch> late_r{};
    std::array<float, 2> cut_in = reverb.low_cut_in_;
    std::array<float, 2> cut_out = reverb.low_cut_out_;
    std::array<float, 2> smoothed = reverb.high_cut_out_;
    // Frame-major: tile[k][g] holds frame k of lines w·g .. w·g + w - 1. Rows:
    // row[i][k] holds frame k of line i, padded to whole vectors of frames.
    using Tile = std::array<std::array<V, groups>, stretch>;
    using Rows = std::array<std::array<float, stretch>, line_count>;
    static_assert(stretch % w == 0);
    // Two tiles and three rows serve every step in turn, which keeps the
    // stretch within the first cache.
    Tile main_tile{};
    Tile echo_tile{};
    Rows main_x{};
    Rows echo_x{};
    Rows allpassed{};
    Tile& allpassed_tile = main_tile; // main_tile is in rows by then
    Tile& out_tile = main_tile;       // frame f of it, once its all-passes are read
    Tile& feed_tile = echo_tile;
    // Tile to rows and back, w frames by w lines at a time: r[j] takes line
    // w·g + j over frames f .. f + w - 1.
    const auto lines_of = [](const Tile& tile, std::size_t f, std::size_t g, std::array<V, w>& r)
        __attribute__((always_inline)) {
        for (std::size_t j = 0; j < w; ++j) {
            r[j] = tile[f + j][g];
        }
        transpose(r);
    };
    const auto to_rows = [&](const Tile& tile, Rows& rows, std::size_t count)
        __attribute__((always_inline)) {
        for (std::size_t k = 0; k < count; k += w) {
            for (std::size_t g = 0; g < groups; ++g) {
                std::array<V, w> r;
                lines_of(tile, k, g, r);
                for (std::size_t j = 0; j < w; ++j) {
                    store(&rows[w * g + j][k], r[j]);
                }
            }
        }
    };
    const auto to_tile =
        [](const Rows& rows, Tile& tile, std::size_t count) __attribute__((always_inline)) {
        for (std::size_t k = 0; k < count; k += w) {
            for (std::size_t g = 0; g < groups; ++g) {
                std::array<V, w> r;
                for (std::size_t j = 0; j < w; ++j) {
                    load(r[j], &rows[w * g + j][k]);
                }
                transpose(r);
                for (std::size_t j = 0; j < w; ++j) {
                    tile[k + j][g] = r[j];
                }
            }
        }
    };

    for (std::size_t begin = 0, count = 0; begin < frames; begin += count) {
        count = std::min(
            { run, frames - begin, room_before_wrap(main_rings), room_before_wrap(echo_rings) });
        const std::size_t padded = (count + w - 1) / w * w;

        // The input stages, each over the whole stretch: the pre-delay, the
        // early line it feeds, and the diffusers in series.
        std::array<float, stretch> input;
        for (std::size_t f = 0; f < count; ++f) {
            input[f] = frozen ? 0.0f : (left[begin + f] + right[begin + f]) * 0.5f;
        }
        pre.delay(input.data(), diffused.data(), count);
        early_tap.write(diffused.data(), count);
        for (FixedTap& line : diffusers) {
            line.allpass(g_d, diffused.data(), count);
        }

        // The early taps read the stretch after it is written, tap by tap
        // and each frame's taps in their order; the stretch is short enough
        // that its later frames overwrite nothing an earlier frame's tap reads.
        early_l.fill(0.0f);
        early_r.fill(0.0f);
        const std::uint32_t early_first =
            (early_tap.position + early_size - static_cast<std::uint32_t>(count)) % early_size;
        for (const Tap& tap : taps) {
            // Frame f's newer sample lies at early_first + 1 + f - whole.
            std::array<float, stretch> heard;
            early_tap.fraction = tap.fraction;
            early_tap.interpolate((early_first + 1 + early_size - tap.whole) % early_size, count,
                                  heard.data());
            for (std::size_t f = 0; f < count; ++f) {
                const float v = heard[f] * tap.gain;
                early_l[f] += tap.left * v;
                early_r[f] += tap.right * v;
            }
        }

        // The oscillators turn frame by frame, and each line's two distances
        // are clamped as ReverbLine::read clamps them (NaN to 1); the extremes
        // over the stretch bound the whole parts its reads take.
        std::array<V, groups> main_low = main_high;
        std::array<V, groups> main_most{};
        std::array<V, groups> echo_low = echo_high;
        std::array<V, groups> echo_most{};
        V one;
        splat(one, 1.0f);
        const auto turn = [&](auto clamped) __attribute__((always_inline)) {
            for (std::size_t f = 0; f < count; ++f) {
                for (std::size_t g = 0; g < groups; ++g) {
                    const V c = osc_c[g] * turn_c[g] - osc_s[g] * turn_s[g];
                    const V sn = osc_c[g] * turn_s[g] + osc_s[g] * turn_c[g];
                    osc_c[g] = c;
                    osc_s[g] = sn;
                    V m = main_base[g] + (1.0f + sn) * depth;
                    V y = echo_base[g] + (1.0f + c) * depth / 2.0f;
                    if constexpr (clamped) {
                        // Each a > b ? a : b and a < b ? a : b picks what
                        // the processor's max and min pick, NaN included.
                        m = m > one ? m : one;
                        m = m < main_high[g] ? m : main_high[g];
                        y = y > one ? y : one;
                        y = y < echo_high[g] ? y : echo_high[g];
                    }
                    main_tile[f][g] = m;
                    echo_tile[f][g] = y;
                    main_low[g] = m < main_low[g] ? m : main_low[g];
                    main_most[g] = m > main_most[g] ? m : main_most[g];
                    echo_low[g] = y < echo_low[g] ? y : echo_low[g];
                    echo_most[g] = y > echo_most[g] ? y : echo_most[g];
                }
            }
        };
        if (within) {
            turn(std::false_type{});
        } else {
            turn(std::true_type{});
        }
        to_rows(main_tile, main_x, padded);
        to_rows(echo_tile, echo_x, padded);

        // Line by line: its two reads and its echo all-pass, written back.
        for (std::size_t i = 0; i < line_count; ++i) {
            const std::size_t g = i / w;
            const std::size_t j = i % w;
            std::array<float, stretch> m;
            std::array<float, stretch> y;
            read_stretch(main_rings.data[i], main_rings.size[i], main_rings.position[i],
                         main_x[i].data(), static_cast<std::int32_t>(main_low[g][j]),
                         static_cast<std::int32_t>(main_most[g][j]), count, m.data());
            read_stretch(echo_rings.data[i], echo_rings.size[i], echo_rings.position[i],
                         echo_x[i].data(), static_cast<std::int32_t>(echo_low[g][j]),
                         static_cast<std::int32_t>(echo_most[g][j]), count, y.data());
            float* const echo_in = echo_rings.data[i] + echo_rings.position[i];
            float* const row = allpassed[i].data();
            for (std::size_t f = 0; f < count; ++f) {
                const float v = m[f] + g_e * y[f];
                echo_in[f] = v;
                row[f] = y[f] - g_e * v;
            }
        }
        to_tile(allpassed, allpassed_tile, padded);

        // Frame by frame across the lines: the bass crossover, the mixing
        // and the damping, whose states carry from frame to frame.
        const auto mix_lines = [&](auto still) __attribute__((always_inline)) {
            for (std::size_t f = 0; f < count; ++f) {
                std::array<V, groups> o;
                for (std::size_t g = 0; g < groups; ++g) {
                    const V a = allpassed_tile[f][g];
                    crossed[g] += (a - crossed[g]) * c_x;
                    if constexpr (still) {
                        o[g] = a;
                    } else {
                        o[g] = (a - crossed[g]) * mid_gain[g] + crossed[g] * low_gain[g];
                    }
                    out_tile[f][g] = o[g];
                }
                hadamard16(o);
                const V inject = signs * (diffused[f] * k_injection);
                for (std::size_t g = 0; g < groups; ++g) {
                    damped[g] += (o[g] - damped[g]) * damping[g];
                    feed_tile[f][g] = damped[g] + inject;
                }
            }
        };
        if (frozen) {
            mix_lines(std::true_type{});
        } else {
            mix_lines(std::false_type{});
        }
        // A vector of frames at a time, lanes turned into lines: the feed goes into
        // the main lines, and the late outputs come from the unmixed lines,
        // the signs repeating every four lines, summed over the lines in order.
        for (std::size_t f = 0; f < padded; f += w) {
            V sum_l;
            V sum_r;
            splat(sum_l, 0.0f);
            splat(sum_r, 0.0f);
            for (std::size_t g = 0; g < groups; ++g) {
                std::array<V, w> r;
                lines_of(out_tile, f, g, r);
                for (std::size_t j = 0; j < w; j += 4) {
                    sum_l += r[j] - r[j + 1] + r[j + 2] + r[j + 3];
                    sum_r += r[j] + r[j + 1] - r[j + 2] + r[j + 3];
                }
            }
            store(&late_l[f], sum_l);
            store(&late_r[f], sum_r);
            const std::size_t whole_block = std::min(w, count - f);
            // The output stage for these frames: its filters carry a state
            // from frame to frame, and run here beside the next frames' work.
            for (std::size_t n = 0; n < whole_block; ++n) {
                const std::size_t at = begin + f + n;
                float l = late_l[f + n] * late_gain + early_l[f + n] * e;
                float r = late_r[f + n] * late_gain + early_r[f + n] * e;
                const float mid = (l + r) / 2.0f;
                const float side = (l - r) / 2.0f * side_scale;
                l = mid + side;
                r = mid - side;

                std::array<float, 2> out{ l, r };
                for (std::size_t ch = 0; ch < 2; ++ch) {
                    const float h = (cut_out[ch] + out[ch] - cut_in[ch]) * a_lc;
                    cut_in[ch] = out[ch];
                    cut_out[ch] = h;
                    smoothed[ch] += (h - smoothed[ch]) * c_hc;
                }
                left[at] = smoothed[0] * wet + left[at] * dry;
                right[at] = smoothed[1] * wet + right[at] * dry;
            }
            for (std::size_t g = 0; g < groups; ++g) {
                std::array<V, w> r;
                lines_of(feed_tile, f, g, r);
                for (std::size_t j = 0; j < w; ++j) {
                    float* const into =
                        main_rings.data[w * g + j] + main_rings.position[w * g + j] + f;
                    if (whole_block == w) {
                        store(into, r[j]);
                    } else {
                        for (std::size_t n = 0; n < whole_block; ++n) {
                            into[n] = r[j][n];
                        }
                    }
                }
            }
        }
        advance(main_rings, static_cast<std::int32_t>(count));
        advance(echo_rings, static_cast<std::int32_t>(count));
    }
    const auto unlane = [](const std::array<V, groups>& v, std::array<float, line_count>& values)
        __attribute__((always_inline)) {
        for (std::size_t i = 0; i < line_count; ++i) {
            values[i] = v[i / w][i % w];
        }
    };
    unlane(osc_c, reverb.osc_cos_);
    unlane(osc_s, reverb.osc_sin_);
    unlane(crossed, reverb.crossover_state_);
    unlane(damped, reverb.damping_state_);
    reverb.low_cut_in_ = cut_in;
    reverb.low_cut_out_ = cut_out;
    reverb.high_cut_out_ = smoothed;
    for (std::size_t i = 0; i < line_count; ++i) {
        reverb.main_[i].position = static_cast<std::uint32_t>(main_rings.position[i]);
        reverb.echo_[i].position = static_cast<std::uint32_t>(echo_rings.position[i]);
    }
    reverb.predelay_line_.position = pre.position;
    reverb.early_line_.position = early_tap.position;
    for (std::size_t i = 0; i < diffusers.size(); ++i) {
        reverb.diffusers_[i].position = diffusers[i].position;
    }
}

namespace {

// The network built for each width of vector the processor may have: the
// same operations in the same order, so the same bits at every width.
void process_narrow(FdnReverb& reverb, std::span<float> left, std::span<float> right) noexcept {
    FdnNetwork::run<Four>(reverb, left, right);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void process_wide(FdnReverb& reverb, std::span<float> left,
                                         std::span<float> right) noexcept {
    FdnNetwork::run<Eight>(reverb, left, right);
}

[[gnu::target(ORVELLA_WIDEST_TARGET)]] void process_widest(FdnReverb& reverb, std::span<float> left,
                                                           std::span<float> right) noexcept {
    FdnNetwork::run<Sixteen>(reverb, left, right);
}
#else
void process_wide(FdnReverb& reverb, std::span<float> left, std::span<float> right) noexcept {
    process_narrow(reverb, left, right);
}

void process_widest(FdnReverb& reverb, std::span<float> left, std::span<float> right) noexcept {
    process_narrow(reverb, left, right);
}
#endif

} // namespace

void FdnReverb::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t lanes = detail::lane_floats();
    if (lanes >= 16) {
        process_widest(*this, left, right);
    } else if (lanes >= 8) {
        process_wide(*this, left, right);
    } else {
        process_narrow(*this, left, right);
    }
}

} // namespace orvella::dsp
