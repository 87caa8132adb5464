/*
 * Convolves a stream with a fixed impulse response by uniformly partitioned overlap-save. The
 * constructor cuts the response into pieces of k_block samples and keeps one spectrum for each;
 * process gathers input and, whenever a block is full, has transform_block put its spectrum into a
 * ring and multiply that ring against the partitions. The time and bins buffers of the FFT object
 * are scratch space shared by the constructor and transform_block, and each new transform
 * overwrites them.
 */
#include <orvella/dsp/convolver.hpp>

#include <algorithm>
#include <complex>
#include <cstring>

namespace orvella::dsp {
namespace {

// Four floats as one SSE register (gcc and clang vector extension).
typedef float Lanes __attribute__((vector_size(16)));

// Going through memcpy puts no alignment demand on p and avoids reading floats through a pointer
// of another type.
Lanes load(const float* p) noexcept {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(float* p, Lanes v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

} // namespace

Convolver::Convolver(std::span<const float> response) : fft_(k_size) {
    const std::size_t length = response.size();
    // Rounds up, so a response of k_block + 1 samples takes two partitions. An empty response
    // still gets one all-zero partition, which gives silence and keeps the modulo in
    // transform_block away from zero.
    partitions_count_ = std::max<std::size_t>((length + k_block - 1) / k_block, 1);
    const std::size_t spectrum = 2 * k_stride;
    partitions_.assign(partitions_count_ * spectrum, 0.0f);
    history_.assign(partitions_count_ * spectrum, 0.0f);
    accumulator_.assign(spectrum, 0.0f);
    window_.assign(k_size, 0.0f);
    input_block_.assign(k_block, 0.0f);
    output_block_.assign(k_block, 0.0f);

    const auto time = fft_.time();
    const auto bins = fft_.bins();
    for (std::size_t j = 0; j < partitions_count_; ++j) {
        std::fill(time.begin(), time.end(), 0.0f);
        const std::size_t begin = std::min(j * k_block, length);
        const std::size_t end = std::min(begin + k_block, length);
        std::copy(response.begin() + static_cast<std::ptrdiff_t>(begin),
                  response.begin() + static_cast<std::ptrdiff_t>(end), time.begin());
        fft_.forward();
        // Each spectrum is stored split: k_stride real parts, then k_stride imaginary parts, so
        // that four bins of one kind load in one go.
        float* re = partitions_.data() + j * spectrum;
        float* im = re + k_stride;
        for (std::size_t k = 0; k < k_bins; ++k) {
            re[k] = bins[k].real();
            im[k] = bins[k].imag();
        }
    }
}

void Convolver::process(std::span<float> buffer) noexcept {
    for (float& x : buffer) {
        // The output slot is read before the block is complete, so it still holds the previous
        // result. A sample's first response therefore appears exactly k_block samples after it
        // went in.
        input_block_[position_] = x;
        x = output_block_[position_];
        if (++position_ == k_block) {
            position_ = 0;
            transform_block();
        }
    }
}

void Convolver::transform_block() noexcept {
    // The window slides by one block: the older half is the previous input, the newer half the
    // block just gathered.
    std::copy(window_.begin() + k_block, window_.end(), window_.begin());
    std::copy(input_block_.begin(), input_block_.end(), window_.begin() + k_block);

    const auto time = fft_.time();
    std::copy(window_.begin(), window_.end(), time.begin());
    fft_.forward();

    const std::size_t spectrum = 2 * k_stride;
    const std::size_t count = partitions_count_;
    // The ring is filled backwards, so slot newest_ + j holds the block j steps old. With four
    // partitions newest_ goes 0, 3, 2, 1, and at 3 the previous block is found at 3 + 1 - 4 = 0.
    newest_ = (newest_ + count - 1) % count;
    {
        const auto bins = fft_.bins();
        float* re = history_.data() + newest_ * spectrum;
        float* im = re + k_stride;
        for (std::size_t k = 0; k < k_bins; ++k) {
            re[k] = bins[k].real();
            im[k] = bins[k].imag();
        }
    }

    // The newest spectrum meets partition 0, the one j blocks old partition j.
    // Eight bins at a time stay in registers over all partitions; each lane
    // does exactly the scalar sum in partition order, so the result does not
    // depend on the vector width.
    float* acc_re = accumulator_.data();
    float* acc_im = acc_re + k_stride;
    // k_stride has to be a multiple of 8 and at least k_bins. Bins past k_bins are padding that
    // stays zero from the constructor on.
    for (std::size_t k = 0; k < k_stride; k += 8) {
        Lanes re0 {}, re1 {}, im0 {}, im1 {};
        for (std::size_t j = 0; j < count; ++j) {
            std::size_t slot = newest_ + j;
            if (slot >= count) slot -= count;
            const float* x = history_.data() + slot * spectrum + k;
            const float* h = partitions_.data() + j * spectrum + k;
            const Lanes xr0 = load(x), xr1 = load(x + 4);
            const Lanes xi0 = load(x + k_stride), xi1 = load(x + k_stride + 4);
            const Lanes hr0 = load(h), hr1 = load(h + 4);
            const Lanes hi0 = load(h + k_stride), hi1 = load(h + k_stride + 4);
            re0 += xr0 * hr0 - xi0 * hi0;
            re1 += xr1 * hr1 - xi1 * hi1;
            im0 += xr0 * hi0 + xi0 * hr0;
            im1 += xr1 * hi1 + xi1 * hr1;
        }
        store(acc_re + k, re0);
        store(acc_re + k + 4, re1);
        store(acc_im + k, im0);
        store(acc_im + k + 4, im1);
    }

    const auto bins = fft_.bins();
    for (std::size_t k = 0; k < k_bins; ++k)
        bins[k] = { acc_re[k], acc_im[k] };
    // The inverse real transform assumes a real DC and Nyquist bin.
    bins[0] = { bins[0].real(), 0.0f };
    bins[k_bins - 1] = { bins[k_bins - 1].real(), 0.0f };
    fft_.inverse();

    // The second half is free of circular wrap-around.
    constexpr float scale = 1.0f / static_cast<float>(k_size);
    for (std::size_t i = 0; i < k_block; ++i)
        output_block_[i] = time[k_block + i] * scale;
}

// input_block_ and newest_ can keep their values: each input slot is rewritten before the next
// transform, and in an all-zero ring the starting slot makes no difference.
void Convolver::reset() noexcept {
    std::fill(history_.begin(), history_.end(), 0.0f);
    std::fill(window_.begin(), window_.end(), 0.0f);
    std::fill(output_block_.begin(), output_block_.end(), 0.0f);
    position_ = 0;
}

} // namespace orvella::dsp
