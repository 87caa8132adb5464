#pragma once
/** Float to integer conversion for every integer export, with optional
    triangular (TPDF) dither from a fixed-seed generator, so that the same
    audio and settings always give the same bytes.  [any] */

#include <cstdint>

namespace orvella::media {

/** xorshift64 (13, 7, 17) noise; each export call starts from the same seed. */
class DitherNoise {
public:
    static constexpr std::uint64_t k_seed = 0x9e3779b97f4a7c15ULL;

    /** One draw: the top 24 bits of the next state as a fraction in [0, 1).  [any] */
    float next_uniform() noexcept {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<float>(state_ >> 40) * 0x1p-24f;
    }

    /** Triangular noise in (-1, +1) LSB: the difference of two draws.  [any] */
    float next_dither() noexcept {
        const float u1 = next_uniform();
        const float u2 = next_uniform();
        return u1 - u2;
    }

private:
    std::uint64_t state_ = k_seed;
};

/** x scaled to `bits` (16 or 24) plus `dither_lsb`, rounded half away from
    zero and clamped to the integer range; NaN gives 0.  [any] */
std::int32_t quantize_sample(float x, int bits, float dither_lsb) noexcept;

} // namespace orvella::media
