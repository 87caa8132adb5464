#include "limiter_stage.hpp"

#include "all_widths.hpp"
#include "k_weighting_lanes.hpp"
#include "true_peak_lanes.hpp"

#include <orvella/dsp/maximizer.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::dsp::detail {
namespace {

std::uint32_t meter_window_for(std::uint32_t rate_hz) {
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(rate_hz * 40ull / 1000ull), 1u);
}

LoudnessMeter input_meter_for(std::uint32_t rate_hz) {
    return LoudnessMeter(rate_hz, LoudnessMeter::TruePeakReading::not_kept);
}

// The largest gain that keeps a peak at the ceiling.
inline float target_for(float peak, float ceiling) noexcept {
    return peak > ceiling ? ceiling / peak : 1.0f;
}

// The block's plain steps, each a loop the compiler runs in as many lanes
// as the processor has; every lane does the scalar arithmetic, so each
// width gives the same bits.

// keep = in, x = a * in.
ORVELLA_ALL_WIDTHS(void, take_input,
                   (const float* in, float a, float* keep, float* x, std::size_t n),
                   (in, a, keep, x, n)) {
    for (std::size_t i = 0; i < n; ++i) {
        keep[i] = in[i];
        x[i] = a * in[i];
    }
}

ORVELLA_ALL_WIDTHS(void, magnitudes, (const float* x, float* peak, std::size_t n), (x, peak, n)) {
    for (std::size_t i = 0; i < n; ++i) {
        peak[i] = std::fabs(x[i]);
    }
}

// The linked targets for a ceiling c with 0 < c < infinity: c / max(peak, c)
// is c / peak above the ceiling and exactly 1 elsewhere, a target without a
// branch.
ORVELLA_ALL_WIDTHS(void, linked_targets,
                   (const float* peak_l, const float* peak_r, float c, float link, float* g_l,
                    float* g_r, std::size_t n),
                   (peak_l, peak_r, c, link, g_l, g_r, n)) {
    for (std::size_t i = 0; i < n; ++i) {
        const float target_l = c / std::max(c, peak_l[i]);
        const float target_r = c / std::max(c, peak_r[i]);
        const float lower = std::min(target_l, target_r);
        g_l[i] = target_l + (lower - target_l) * link;
        g_r[i] = target_r + (lower - target_r) * link;
    }
}

// The largest 1 - min(left, right) of n gain pairs (0 for none), lane by
// lane in vectors and then across the lanes: the order of a maximum is free.
ORVELLA_ALL_WIDTHS(float, largest_reduction, (const float* left, const float* right, std::size_t n),
                   (left, right, n)) {
    typedef float Lanes __attribute__((vector_size(32)));
    constexpr std::size_t lanes = sizeof(Lanes) / sizeof(float);
    Lanes largest_lanes{};
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        Lanes l, r;
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        const Lanes lower = r < l ? r : l;
        const Lanes reduction = 1.0f - lower;
        largest_lanes = largest_lanes < reduction ? reduction : largest_lanes;
    }
    float largest = 0.0f;
    for (; i < n; ++i) {
        largest = std::max(largest, 1.0f - std::min(left[i], right[i]));
    }
    for (std::size_t k = 0; k < lanes; ++k) {
        largest = std::max(largest, largest_lanes[k]);
    }
    return largest;
}

// One run of frames through the followers, the final clip and both meters'
// filters. Each pointer is at the chunk's first frame; the gains are
// written over the window means they come from.
struct FollowAndWeigh {
    const float* limit_l = nullptr; // what the gain applies to
    const float* limit_r = nullptr;
    const float* dry_l = nullptr; // the delayed signal, for the audition
    const float* dry_r = nullptr;
    const float* in_l = nullptr; // the input meter's frames
    const float* in_r = nullptr;
    float* gain_l = nullptr; // window means in, gains out
    float* gain_r = nullptr;
    float* out_l = nullptr; // the output, the output meter's frames
    float* out_r = nullptr;
    ReleaseSettings release;
    float ceiling = 1.0f;
    float unity = 1.0f;
};

// The followers and the meters' filters are each a chain of dependent
// steps, the filters' the longer. In one loop the processor runs them side
// by side, as long as the filters of a frame need nothing made in the same
// step: so they run `lead` frames behind the gains and the output.
template <bool Audition, bool Plain, bool Weigh>
[[gnu::always_inline]] inline void
follow_and_weigh(const FollowAndWeigh& p, std::size_t at, std::size_t n,
                 LimiterCore::Followers& followers, detail::QuadWeighting& weighting) noexcept {
    constexpr std::size_t lead = 8;
    // The four followers (fast left, slow left, fast right, slow right) in
    // the lanes of one vector, each lane LimiterCore::follow's step: fewer
    // instructions beside the filters' in the same loop.
    typedef float Four __attribute__((vector_size(16)));
    Four state { followers.fast_left, followers.slow_left, followers.fast_right, followers.slow_right };
    const Four coefficient { p.release.fast, p.release.slow, p.release.fast, p.release.slow };
    detail::QuadWeighting w = weighting;
    const float c = p.ceiling, unity = p.unity;
    const float blend = p.release.blend;
    const auto make = [&](std::size_t i) {
        const float mean_l = p.gain_l[i], mean_r = p.gain_r[i];
        const Four mean { mean_l, mean_l, mean_r, mean_r };
        const Four rise = mean + (state - mean) * coefficient;
        state = mean < state ? mean : rise;
        const float fl = state[0], sl = state[1], fr = state[2], sr = state[3];
        // Plain: no blend, where F + (S - F) * 0 is F (both are finite),
        // and no unity scale, where y * 1 is y: the steps that change
        // nothing are left out, for every one counts in this loop.
        const float gl = Plain ? fl : LimiterCore::gain(fl, sl, blend);
        const float gr = Plain ? fr : LimiterCore::gain(fr, sr, blend);
        p.gain_l[i] = gl;
        p.gain_r[i] = gr;
        // The last safety: whatever the gain, no sample passes the ceiling.
        const float yl = std::clamp(gl * p.limit_l[i], -c, c);
        const float yr = std::clamp(gr * p.limit_r[i], -c, c);
        const float ol = Audition ? p.dry_l[i] - yl : yl;
        const float or_ = Audition ? p.dry_r[i] - yr : yr;
        p.out_l[i] = Plain ? ol : ol * unity;
        p.out_r[i] = Plain ? or_ : or_ * unity;
    };
    const auto weigh = [&](std::size_t i) {
        detail::WeightingQuad x { static_cast<double>(p.in_l[i]), static_cast<double>(p.in_r[i]),
                                  static_cast<double>(p.out_l[i]), static_cast<double>(p.out_r[i]) };
        detail::screen_lanes(x);
        detail::weigh(w, x);
    };
    const std::size_t end = at + n;
    if constexpr (!Weigh) {
        for (std::size_t i = at; i < end; ++i) {
            make(i);
        }
        followers = { state[0], state[1], state[2], state[3] };
        return;
    }
    const std::size_t head = at + std::min(lead, n);
    std::size_t i = at;
    for (; i < head; ++i) {
        make(i);
    }
    for (; i < end; ++i) {
        make(i);
        weigh(i - lead);
    }
    for (i = end - (head - at); i < end; ++i) {
        weigh(i);
    }
    followers = { state[0], state[1], state[2], state[3] };
    weighting = w;
}

template <bool Audition, bool Plain, bool Weigh>
void follow_and_weigh_narrow(const FollowAndWeigh& p, std::size_t at, std::size_t n,
                             LimiterCore::Followers& followers,
                             detail::QuadWeighting& weighting) noexcept {
    follow_and_weigh<Audition, Plain, Weigh>(p, at, n, followers, weighting);
}

#if defined(__x86_64__) || defined(__i386__)
template <bool Audition, bool Plain, bool Weigh>
[[gnu::target("avx")]] void follow_and_weigh_wide(const FollowAndWeigh& p, std::size_t at,
                                                  std::size_t n, LimiterCore::Followers& followers,
                                                  detail::QuadWeighting& weighting) noexcept {
    follow_and_weigh<Audition, Plain, Weigh>(p, at, n, followers, weighting);
}

// 512-bit support brings twice the vector registers: the filters'
// coefficients and memories all stay in them.
template <bool Audition, bool Plain, bool Weigh>
[[gnu::target("avx512f,avx512vl")]] void
follow_and_weigh_widest(const FollowAndWeigh& p, std::size_t at, std::size_t n,
                        LimiterCore::Followers& followers,
                        detail::QuadWeighting& weighting) noexcept {
    follow_and_weigh<Audition, Plain, Weigh>(p, at, n, followers, weighting);
}
#endif

template <bool Audition, bool Plain, bool Weigh>
void follow_and_weigh_any(const FollowAndWeigh& p, std::size_t at, std::size_t n,
                          LimiterCore::Followers& followers,
                          detail::QuadWeighting& weighting) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    if (detail::widest_lanes()) {
        follow_and_weigh_widest<Audition, Plain, Weigh>(p, at, n, followers, weighting);
        return;
    }
    if (detail::wide_lanes()) {
        follow_and_weigh_wide<Audition, Plain, Weigh>(p, at, n, followers, weighting);
        return;
    }
#endif
    follow_and_weigh_narrow<Audition, Plain, Weigh>(p, at, n, followers, weighting);
}

template <bool Weigh>
void follow_and_weigh(const FollowAndWeigh& p, bool audition, std::size_t at, std::size_t n,
                      LimiterCore::Followers& followers,
                      detail::QuadWeighting& weighting) noexcept {
    const bool plain = p.release.blend == 0.0f && p.unity == 1.0f;
    if (audition) {
        if (plain) {
            follow_and_weigh_any<true, true, Weigh>(p, at, n, followers, weighting);
        } else {
            follow_and_weigh_any<true, false, Weigh>(p, at, n, followers, weighting);
        }
    } else if (plain) {
        follow_and_weigh_any<false, true, Weigh>(p, at, n, followers, weighting);
    } else {
        follow_and_weigh_any<false, false, Weigh>(p, at, n, followers, weighting);
    }
}

} // namespace

float next_compare_gain(float gain, float input_lufs, float output_lufs) noexcept {
    if (!(input_lufs > -70.0f && output_lufs > -70.0f)) {
        return gain;
    }
    const float difference_db = std::clamp(output_lufs - input_lufs, -24.0f, 24.0f);
    return gain + (std::pow(10.0f, difference_db / 20.0f) - gain) * 0.2f;
}

float release_coefficient(float ms, float rate) noexcept {
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

LimiterStage::LimiterStage(std::size_t core_size, std::uint32_t rate_hz)
    : core_(core_size), meter_window_(meter_window_for(rate_hz)), input_meter_(input_meter_for(rate_hz)),
      output_meter_(rate_hz), blank_input_meter_(input_meter_), blank_meter_(rate_hz),
      rate_(static_cast<float>(rate_hz)) {}

void LimiterStage::prepare(std::size_t core_size, std::uint32_t rate_hz) {
    rate_ = static_cast<float>(rate_hz);
    core_ = LimiterCore(core_size);
    blank_input_meter_ = input_meter_for(rate_hz);
    blank_meter_ = LoudnessMeter(rate_hz);
    input_meter_ = blank_input_meter_;
    output_meter_ = blank_meter_;
    meter_window_ = meter_window_for(rate_hz);
    running_reduction_ = 0.0f;
    held_reduction_ = 0.0f;
    meter_count_ = 0;
    true_peak_.reset();
}

void LimiterStage::configure(std::uint64_t window, std::uint64_t extra_delay) noexcept {
    core_.configure(window, extra_delay);
    true_peak_.reset();
}

void LimiterStage::clear() noexcept {
    core_.clear();
    true_peak_.reset();
    running_reduction_ = 0.0f;
    held_reduction_ = 0.0f;
    meter_count_ = 0;
    input_meter_ = blank_input_meter_;
    output_meter_ = blank_meter_;
}

void LimiterStage::process(std::span<float> left, std::span<float> right,
                           const LimiterStageSettings& s) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float old_gain = compare_gain_;
    const float new_gain =
        next_compare_gain(old_gain, input_meter_.short_term(), output_meter_.short_term());
    compare_gain_ = new_gain;
    const float a = s.input_gain;
    const float c = s.ceiling;
    const float k = s.clip_amount;
    const float link = s.link;
    const float unity = s.unity;

    // A chunk at a time, each step a loop over the whole chunk with its
    // settings decided once: loops the compiler can hold in registers and
    // run several samples at a time.
    constexpr std::size_t chunk = 256;
    float in_l[chunk], in_r[chunk], x_l[chunk], x_r[chunk], g_l[chunk], g_r[chunk];
    float shaped_l[chunk], shaped_r[chunk], peak_l[chunk], peak_r[chunk];
    float running = running_reduction_;
    float held = held_reduction_;
    std::uint32_t count = meter_count_;
    for (std::size_t done = 0; done < n; done += chunk) {
        const std::size_t m = std::min(chunk, n - done);
        float* const out_l = left.data() + done;
        float* const out_r = right.data() + done;
        take_input(out_l, a, in_l, x_l, m);
        take_input(out_r, a, in_r, x_r, m);
        // The detection copy, soft-clipped when the owner asks for it.
        const float* detect_l = x_l;
        const float* detect_r = x_r;
        if (k != 0.0f) {
            for (std::size_t i = 0; i < m; ++i) {
                shaped_l[i] = maximizer_soft_clip(x_l[i], k, c);
                shaped_r[i] = maximizer_soft_clip(x_r[i], k, c);
            }
            detect_l = shaped_l;
            detect_r = shaped_r;
        }
        if (s.true_peak) {
            for (std::size_t i = 0; i < m; ++i) {
                const StereoPeak peak = true_peak_.push(detect_l[i], detect_r[i]);
                peak_l[i] = peak.left;
                peak_r[i] = peak.right;
            }
        } else {
            magnitudes(detect_l, peak_l, m);
            magnitudes(detect_r, peak_r, m);
        }
        if (c > 0.0f && c < std::numeric_limits<float>::infinity()) {
            linked_targets(peak_l, peak_r, c, link, g_l, g_r, m);
        } else {
            for (std::size_t i = 0; i < m; ++i) {
                const float target_l = target_for(peak_l[i], c);
                const float target_r = target_for(peak_r[i], c);
                const float lower = std::min(target_l, target_r);
                g_l[i] = target_l + (lower - target_l) * link;
                g_r[i] = target_r + (lower - target_r) * link;
            }
        }

        // The core gets the unclipped signal: only the detection copy was
        // shaped. The targets become the window means, the audio is delayed.
        core_.window_means(x_l, x_r, g_l, g_r, m);
        if (k != 0.0f) {
            for (std::size_t i = 0; i < m; ++i) {
                shaped_l[i] = maximizer_soft_clip(x_l[i], k, c);
                shaped_r[i] = maximizer_soft_clip(x_r[i], k, c);
            }
        }
        // The comparison writes something else, so the output goes to the
        // meter from its own buffers then.
        float* const o_l = s.compare ? peak_l : out_l;
        float* const o_r = s.compare ? peak_r : out_r;
        FollowAndWeigh pass;
        pass.limit_l = k != 0.0f ? shaped_l : x_l;
        pass.limit_r = k != 0.0f ? shaped_r : x_r;
        pass.dry_l = x_l;
        pass.dry_r = x_r;
        pass.in_l = in_l;
        pass.in_r = in_r;
        pass.gain_l = g_l;
        pass.gain_r = g_r;
        pass.out_l = o_l;
        pass.out_r = o_r;
        pass.release = s.release;
        pass.ceiling = c;
        pass.unity = unity;
        LimiterCore::Followers followers = core_.followers();
        if (!s.loudness) {
            // The followers alone; the meters keep what they last had.
            detail::QuadWeighting unused(input_meter_.weighting(), output_meter_.weighting());
            follow_and_weigh<false>(pass, s.audition, 0, m, followers, unused);
        }
        // Runs that end where the meters' energy blocks end.
        for (std::size_t at = 0; s.loudness && at < m;) {
            const std::size_t run = std::min<std::size_t>(
                { m - at, input_meter_.frames_to_block_end(), output_meter_.frames_to_block_end() });
            LoudnessMeter::Weighting in_weighting = input_meter_.weighting();
            LoudnessMeter::Weighting out_weighting = output_meter_.weighting();
            detail::QuadWeighting weighting(in_weighting, out_weighting);
            follow_and_weigh<true>(pass, s.audition, at, run, followers, weighting);
            weighting.store(in_weighting, out_weighting);
            LoudnessMeter::push_weighted(input_meter_, std::span<const float>(in_l + at, run),
                                         std::span<const float>(in_r + at, run), in_weighting,
                                         output_meter_, std::span<const float>(o_l + at, run),
                                         std::span<const float>(o_r + at, run), out_weighting);
            at += run;
        }
        core_.set_followers(followers);

        // The largest reduction of each window's part of the chunk at once:
        // a maximum does not depend on the order.
        for (std::size_t at = 0; at < m;) {
            const std::size_t part = std::min<std::size_t>(m - at, meter_window_ - count);
            running = std::max(running, largest_reduction(g_l + at, g_r + at, part));
            count += static_cast<std::uint32_t>(part);
            if (count >= meter_window_) {
                held = running;
                running = 0.0f;
                count = 0;
            }
            at += part;
        }
        if (s.compare) {
            for (std::size_t i = 0; i < m; ++i) {
                const float ramp = old_gain + static_cast<float>(done + i) * (new_gain - old_gain) /
                                                  static_cast<float>(n);
                out_l[i] = x_l[i] * ramp / a;
                out_r[i] = x_r[i] * ramp / a;
            }
        }
    }
    running_reduction_ = running;
    held_reduction_ = held;
    meter_count_ = count;
}

void LimiterStage::read_meters(std::span<float> out) const noexcept {
    limiter_meters(out, input_meter_, output_meter_, running_reduction_, held_reduction_);
}

} // namespace orvella::dsp::detail
