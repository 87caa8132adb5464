#pragma once
/** Oversampler: runs a nonlinearity at four times the sample rate.

    One 96-tap windowed-sinc low-pass (cutoff 0.95 of the base-rate Nyquist
    frequency, Kaiser window, taps summing to 1) serves as the interpolation
    filter, split into four polyphase branches of 24 taps, and as the
    decimation filter. The histories are doubled rings, so every dot product
    reads contiguous memory. The pair delays the signal by 23.75 base-rate
    samples. A plain value; each user keeps one per channel. Nothing here
    allocates.  [audio] */

#include <array>
#include <cstdint>

namespace orvella::dsp {

struct Oversampler {
    static constexpr std::size_t taps_length = 96;
    static constexpr std::size_t branch_length = taps_length / 4;

    std::array<float, taps_length> taps{};
    std::array<float, 2 * branch_length> up_history{};
    std::uint64_t up_position = 0;
    std::array<float, 2 * taps_length> down_history{};
    std::uint64_t down_position = 0;
    std::uint8_t tap_count = 0;

    /** Designs the taps and clears both histories and positions. The taps do
        not depend on the sample rate.  [any] */
    void design() noexcept;

    /** Zeroes both histories; taps and positions stay.  [audio] */
    void clear() noexcept;

    /** The drive pedals' shorter design in the same record: 32 Blackman-
        windowed taps (cut-off 0.9 of the base-rate Nyquist frequency) in
        the first slots, branches of 8, tap count 32; clears both histories
        and positions. Use the short_ pair with it. The round trip delays 7
        base-rate samples.  [any] */
    void design_short() noexcept;

    static constexpr std::size_t short_taps_length = 32;
    static constexpr std::size_t short_branch_length = short_taps_length / 4;

    /** upsample for the 32-tap design.  [audio] */
    std::array<float, 4> upsample_short(float x) noexcept {
        constexpr std::size_t n = short_branch_length;
        up_position = (up_position + n - 1) % n;
        const std::size_t p = up_position;
        up_history[p] = x;
        up_history[p + n] = x;
        std::array<float, 4> out{};
        for (std::size_t k = 0; k < 4; ++k) {
            out[k] = 4.0f * dot<n>(&up_history[p], &branch_taps[k * n]);
        }
        return out;
    }

    /** downsample for the 32-tap design.  [audio] */
    float downsample_short(const std::array<float, 4>& z) noexcept {
        constexpr std::size_t n = short_taps_length;
        for (const float v : z) {
            down_position = (down_position + n - 1) % n;
            down_history[down_position] = v;
            down_history[down_position + n] = v;
        }
        return dot<n>(&down_history[down_position], taps.data());
    }

    /** One base-rate sample to four values at four times the rate, in time
        order.  [audio] */
    std::array<float, 4> upsample(float x) noexcept {
        up_position = (up_position + branch_length - 1) % branch_length;
        const std::size_t p = up_position;
        up_history[p] = x;
        up_history[p + branch_length] = x;
        std::array<float, 4> out{};
        for (std::size_t k = 0; k < 4; ++k) {
            out[k] = 4.0f * dot<branch_length>(&up_history[p], &branch_taps[k * branch_length]);
        }
        return out;
    }

    /** Four values at four times the rate, in time order, to one base-rate
        sample.  [audio] */
    float downsample(const std::array<float, 4>& z) noexcept {
        for (const float v : z) {
            down_position = (down_position + taps_length - 1) % taps_length;
            down_history[down_position] = v;
            down_history[down_position + taps_length] = v;
        }
        return dot<taps_length>(&down_history[down_position], taps.data());
    }

    /** The taps regrouped by polyphase branch: branch k holds taps[4j + k]
        at k * 24 + j, so that each branch reads contiguous memory. */
    std::array<float, taps_length> branch_taps{};

private:
    /** A dot product summed in eight interleaved partial sums, combined in a
        fixed tree: the same result on every run, and open to vector units
        that a single running sum (strict order, no fast-math) would keep
        out. */
    template <std::size_t N>
    static float dot(const float* x, const float* h) noexcept {
        static_assert(N % 8 == 0);
        std::array<float, 8> acc{};
        for (std::size_t j = 0; j < N; j += 8) {
            for (std::size_t l = 0; l < 8; ++l) {
                acc[l] += x[j + l] * h[j + l];
            }
        }
        return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    }
};

/** A freshly designed oversampler.  [any] */
Oversampler design_oversampling_filter() noexcept;

} // namespace orvella::dsp
