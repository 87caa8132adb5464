#pragma once
/** Convolver: a mono signal convolved with an impulse response of any length
    by uniformly partitioned fast convolution, 128-sample partitions through
    256-point real transforms (overlap-save), with a fixed latency of 128
    samples.

    Made off the audio thread (the transform plans and every buffer are made
    by the constructor, under the shared FFT planner lock); process and reset
    run on the audio thread and never allocate. One thread at a time.  */

#include <orvella/dsp/real_fft.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace orvella::dsp {

class Convolver {
public:
    static constexpr std::size_t k_block = 128;      ///< samples per partition and latency
    static constexpr std::size_t k_size = 256;       ///< transform length
    static constexpr std::size_t k_bins = 129;       ///< k_size / 2 + 1
    static constexpr std::size_t k_latency = k_block;

    /** One partition per 128 samples of `response` (one of zeros when it is
        empty). Allocates.  [worker] */
    explicit Convolver(std::span<const float> response);
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    /** Replaces every sample of `buffer` by the convolution, 128 samples
        late. Any block length, 0 and 1 included, gives the same output as one
        long block.  [audio] */
    void process(std::span<float> buffer) noexcept;

    /** Forgets every past input; the response stays.  [audio] */
    void reset() noexcept;

    std::size_t partitions() const noexcept { return partitions_count_; }

private:
    void transform_block() noexcept;

    // Spectra in split form (all real parts, then all imaginary parts), each
    // k_stride floats with the padding past bin 128 kept at zero, so the
    // multiply-add over the bins is one plain loop the compiler vectorises.
    static constexpr std::size_t k_stride = 136;

    std::size_t partitions_count_ = 1;
    std::vector<float> partitions_; ///< P x (re, im) x k_stride
    std::vector<float> history_;    ///< P x (re, im) x k_stride; the input spectra
    std::vector<float> accumulator_;
    std::size_t newest_ = 0;
    std::vector<float> window_;
    std::vector<float> input_block_;
    std::vector<float> output_block_;
    std::size_t position_ = 0;
    RealFft fft_;
};

} // namespace orvella::dsp
