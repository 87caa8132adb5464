/*
 * Moves given points of the audio to new times while keeping the total length, by lengthening or
 * shortening what lies between neighbouring anchors. splice_matched filters the anchors, copies
 * the source, derives the mono signals used for matching, and hands each pair of anchors to
 * segment. segment copies the beginning unchanged and, where there is room, rebuilds the rest from
 * overlapping pieces whose joins find_join picks by correlation. Output goes over the caller's
 * channels while source reads come from the copy, so src, w and wd must be ready before the first
 * segment.
 */
#include "orvella/dsp/retouch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <numbers>

namespace orvella::dsp {
namespace {

using i64 = std::int64_t;

// floor of the single-precision product, as the retiming's durations are given.
i64 duration(float seconds, std::uint32_t rate) noexcept {
    return static_cast<i64>(std::floor(seconds * static_cast<float>(rate)));
}

struct Retimer {
    std::vector<std::vector<float>>& out;
    std::vector<std::vector<float>> src;
    std::vector<float> w;
    std::vector<float> wd;
    i64 length = 0;
    i64 decimation = 1;
    i64 piece = 0;
    i64 edge_fade = 0;
    i64 radius = 0;
    i64 radius_weight = 1;
    i64 limit_40 = 0;
    i64 bound_150 = 0;
    i64 bound_600 = 0;

    float source(std::size_t channel, i64 at) const noexcept {
        return at >= 0 && at < length ? src[channel][static_cast<std::size_t>(at)] : 0.0f;
    }

    void copy(i64 from, i64 to, i64 count) {
        for (std::size_t ch = 0; ch < out.size(); ++ch)
            for (i64 k = 0; k < count; ++k)
                out[ch][static_cast<std::size_t>(to + k)] = source(ch, from + k);
    }

    // The position in [lo, hi] whose preceding `len` samples best continue the
    // output at source position c, and how well they match (0..1).
    std::pair<i64, double> find_join(i64 c, i64 len, i64 nominal, i64 lo, i64 hi) const {
        const i64 first = std::clamp(nominal - radius, lo, hi);
        const i64 last = std::clamp(nominal + radius, lo, hi);
        i64 coarse = std::clamp(nominal, first, last);
        const i64 v = std::max<i64>(1, len / decimation);
        const i64 wd_size = static_cast<i64>(wd.size());
        if (c / decimation + v <= wd_size) {
            const float* ref = wd.data() + c / decimation;
            double best = -std::numeric_limits<double>::infinity();
            for (i64 p = first; p <= last; p += decimation) {
                const i64 at = (p - len) / decimation;
                if (at < 0 || at + v > wd_size)
                    continue;
                double dot = 0.0, energy = 0.0;
                for (i64 u = 0; u < v; ++u) {
                    const double cand = wd[static_cast<std::size_t>(at + u)];
                    dot += static_cast<double>(ref[u]) * cand;
                    energy += cand * cand;
                }
                // The reference's energy is the same for each candidate and is left out of the
                // score. Distance from nominal costs up to 5 % at full radius, which favours an
                // even pace among similar matches.
                const double score = dot / (std::sqrt(energy) + 1e-9) *
                                     (1.0 - 0.05 * static_cast<double>(std::abs(p - nominal)) /
                                                static_cast<double>(radius_weight));
                if (score > best) {
                    best = score;
                    coarse = p;
                }
            }
        }
        if (c + len > length)
            return { coarse, 0.0 };
        double best = -std::numeric_limits<double>::infinity();
        i64 chosen = coarse;
        double rho = 0.0;
        // The coarse pass moves in steps of decimation, 6 samples at 48000 Hz; this one tries each
        // sample around its result at full rate.
        for (i64 p = std::max(coarse - decimation, first); p <= std::min(coarse + decimation, last); ++p) {
            double dot = 0.0, energy = 0.0, ref_energy = 0.0;
            for (i64 u = 0; u < len; ++u) {
                const double ref = w[static_cast<std::size_t>(c + u)];
                const double cand = w[static_cast<std::size_t>(p - len + u)];
                dot += ref * cand;
                energy += cand * cand;
                ref_energy += ref * ref;
            }
            const double score = dot / (std::sqrt(energy) + 1e-9);
            if (score > best) {
                best = score;
                chosen = p;
                rho = dot / (std::sqrt(ref_energy * energy) + 1e-12);
            }
        }
        return { chosen, std::clamp(rho, 0.0, 1.0) };
    }

    void segment(i64 a0, i64 b0, i64 a1, i64 b1) {
        const i64 s_len = a1 - a0, t_len = b1 - b0;
        i64 keep = s_len;
        if (t_len != s_len) {
            // Caps the untouched part when shortening, so the rest is squeezed about 3 to 1 at
            // most, unless the whole segment already needs more: 3000 samples into 1800 give k3 =
            // 1200, leaving 1800 source samples for 600.
            const i64 k3 = 3 * t_len < s_len ? 0 : (3 * t_len - s_len) / 2;
            // The change is spread over eight times its size, within 0.15 to 0.6 s. At 48000 Hz,
            // 48000 samples into 50400 differ by 2400, so 19200 are reworked and the first 28800
            // copied.
            const i64 worked = std::clamp<i64>(8 * std::abs(s_len - t_len), bound_150, bound_600);
            keep = std::min(std::max(std::min(limit_40, s_len / 2), s_len - worked), k3);
        }
        copy(a0, b0, keep);
        if (t_len == s_len || b0 + keep == b1)
            return;
        const i64 p = b0 + keep, s = a0 + keep;
        const i64 x = b1 - p, o = a1 - s;
        // Too little room for overlapping pieces: copies what fits, then writes silence if the
        // source runs out, fading into it to avoid a step.
        if (x < piece || o < 2 * piece) {
            const i64 span = std::min(o, x);
            copy(s, p, span);
            for (auto& channel : out)
                std::fill(channel.begin() + p + span, channel.begin() + b1, 0.0f);
            if (o < x && s < a1) {
                const i64 f = std::min(edge_fade, span);
                for (auto& channel : out)
                    for (i64 k = 0; k < f; ++k)
                        channel[static_cast<std::size_t>(p + span - f + k)] *=
                            static_cast<float>(1.0 - (static_cast<double>(k) + 0.5) / static_cast<double>(f));
            }
        } else {
            const i64 n = std::max<i64>(1, x / piece);
            // Computed from the total each time, so rounding does not add up and offset(n) is
            // exactly x.
            const auto offset = [&](i64 j) { return x * j / n; };
            i64 c = s;
            for (i64 j = 1; j < n; ++j) {
                const i64 len = offset(j) - offset(j - 1);
                const i64 start = p + offset(j - 1);
                const i64 nominal = s + j * o / n;
                // find_join reads len samples before the join, so a join cannot lie below len; hi
                // leaves enough source before a1 for the next piece. If the two cross, lo is used
                // with rho = 0.
                const i64 lo = std::max(len, s);
                const i64 hi = std::max<i64>(0, a1 - (offset(j + 1) - offset(j)));
                i64 next = lo;
                double rho = 0.0;
                if (hi >= lo)
                    std::tie(next, rho) = find_join(c, len, nominal, lo, hi);
                for (std::size_t ch = 0; ch < out.size(); ++ch)
                    for (i64 k = 0; k < len; ++k) {
                        // The piece at c fades into the one ending at next, after which reading
                        // goes on from next. Dividing by the root keeps the power level: at the
                        // midpoint a perfect match, rho = 1, divides by 1, while rho = 0 divides
                        // by about 0.707.
                        const double g = 0.5 - 0.5 * std::cos((static_cast<double>(k) + 0.5) * std::numbers::pi /
                                                              static_cast<double>(len));
                        const double mixed = g * source(ch, next - len + k) + (1.0 - g) * source(ch, c + k);
                        out[ch][static_cast<std::size_t>(start + k)] = static_cast<float>(
                            mixed / std::sqrt(g * g + (1.0 - g) * (1.0 - g) + 2.0 * g * (1.0 - g) * rho));
                    }
                c = next;
            }
            copy(c, p + offset(n - 1), offset(n) - offset(n - 1));
        }
        // Leads the output back to the source samples just before a1, because the next segment
        // starts there or the audio ends.
        const i64 f = std::min({ edge_fade, x, a1, b1 });
        for (std::size_t ch = 0; ch < out.size(); ++ch)
            for (i64 k = 0; k < f; ++k) {
                const double u = (static_cast<double>(k) + 0.5) / static_cast<double>(f);
                float& y = out[ch][static_cast<std::size_t>(b1 - f + k)];
                y = static_cast<float>(u * source(ch, a1 - f + k) + (1.0 - u) * y);
            }
    }
};

} // namespace

void splice_matched(std::vector<std::vector<float>>& channels, std::uint32_t rate, std::span<const Anchor> anchors) {
    if (channels.empty())
        return;
    // Samples past the shortest channel's length are neither read nor written.
    std::size_t shortest = channels.front().size();
    for (const auto& c : channels)
        shortest = std::min(shortest, c.size());
    const auto length = static_cast<std::uint64_t>(shortest);
    std::vector<Anchor> accepted{ { 0, 0 } };
    // Keeps anchors that move forward in both positions from the last one accepted: after {100,
    // 120}, {200, 110} is dropped. The pairs at 0 and length pin both ends, so an anchor with a 0
    // is dropped too.
    for (const Anchor& a : anchors)
        if (a.from < length && a.to < length && a.from > accepted.back().from && a.to > accepted.back().to)
            accepted.push_back(a);
    accepted.push_back({ length, length });
    bool unchanged = true;
    for (std::size_t i = 1; i < accepted.size(); ++i)
        unchanged = unchanged && accepted[i].from - accepted[i - 1].from == accepted[i].to - accepted[i - 1].to;
    // Equal spacing everywhere means nothing moves, and the samples stay untouched; an empty
    // recording also leaves here.
    if (unchanged)
        return;

    Retimer r{ channels, {}, {}, {} };
    r.length = static_cast<i64>(shortest);
    for (const auto& c : channels)
        r.src.emplace_back(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(shortest));
    r.w = mono_mix(r.src);
    r.decimation = std::max<i64>(1, rate / 8000);
    r.wd.resize(static_cast<std::size_t>((r.length + r.decimation - 1) / r.decimation));
    // Each value averages one block; the last block may be shorter, hence the division by its real
    // size.
    for (std::size_t i = 0; i < r.wd.size(); ++i) {
        const i64 a = static_cast<i64>(i) * r.decimation, b = std::min(a + r.decimation, r.length);
        double sum = 0.0;
        for (i64 j = a; j < b; ++j)
            sum += r.w[static_cast<std::size_t>(j)];
        r.wd[i] = static_cast<float>(sum / static_cast<double>(b - a));
    }
    r.limit_40 = duration(0.04f, rate);
    r.piece = std::max<i64>(8, duration(0.025f, rate));
    r.edge_fade = std::max<i64>(2, duration(0.004f, rate));
    r.radius = duration(0.013f, rate);
    r.radius_weight = std::max<i64>(1, r.radius);
    r.bound_150 = duration(0.15f, rate);
    r.bound_600 = duration(0.6f, rate);
    for (std::size_t i = 0; i + 1 < accepted.size(); ++i)
        r.segment(static_cast<i64>(accepted[i].from), static_cast<i64>(accepted[i].to),
                  static_cast<i64>(accepted[i + 1].from), static_cast<i64>(accepted[i + 1].to));
}

} // namespace orvella::dsp
