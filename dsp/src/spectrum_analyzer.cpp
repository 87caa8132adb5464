/*
 * Collects samples into a frame, transforms it and keeps one decibel level per logarithmic band
 * between 20 Hz and 20 kHz. push fills the ring and, once it is full, runs refresh, which windows
 * the frame, calls fft and updates the bands; the newest part of the frame then stays for the next
 * one. All work buffers share one allocation, reached through raw pointers that must be set again
 * whenever the storage changes hands. The band mapping is rebuilt only when the rate has changed.
 */
#include "orvella/dsp/spectrum_analyzer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace orvella::dsp {

namespace {

// Float to bin index: negative and NaN give 0, values beyond the range the
// largest index instead of undefined behaviour.
unsigned to_index(float x) noexcept {
    // Written as a negation so that NaN, which fails every comparison, also leaves here before the
    // cast.
    if (!(x > 0.0f))
        return 0;
    if (x >= 4294967040.0f)
        return 4294967040u;
    return static_cast<unsigned>(x);
}

} // namespace

// The pointers must be set before the twiddles and window are written through them. Four buffers
// take one fft_size each and the twiddles the remaining two.
SpectrumAnalyzer::SpectrumAnalyzer() : storage_(6 * fft_size, 0.0f) {
    point_into_storage();
    make_twiddles();
    for (int i = 0; i < fft_size; ++i)
        window_[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / fft_size);
    bands_.fill(floor_db);
}

void SpectrumAnalyzer::point_into_storage() noexcept {
    ring_ = storage_.data();
    window_ = ring_ + fft_size;
    real_ = window_ + fft_size;
    imag_ = real_ + fft_size;
    twiddles_ = imag_ + fft_size; // 2 x 4095 values, (re, im) pairs stage after stage
}

// Copying the pointers would leave them aimed at the other object's buffer. The window and
// twiddles arrive with the storage, so neither is computed again.
SpectrumAnalyzer::SpectrumAnalyzer(const SpectrumAnalyzer& other)
    : storage_(other.storage_), fill_(other.fill_), bands_(other.bands_),
      mapping_(other.mapping_), mapped_rate_(other.mapped_rate_), rate_(other.rate_),
      fall_speed_(other.fall_speed_), source_(other.source_) {
    point_into_storage();
}

// The copy is made first, so a failed allocation throws before this object has changed.
SpectrumAnalyzer& SpectrumAnalyzer::operator=(const SpectrumAnalyzer& other) {
    if (this != &other) {
        SpectrumAnalyzer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source is left with null pointers and must be assigned to again before it can take samples.
SpectrumAnalyzer::SpectrumAnalyzer(SpectrumAnalyzer&& other) noexcept
    : storage_(std::move(other.storage_)), fill_(other.fill_), bands_(other.bands_),
      mapping_(other.mapping_), mapped_rate_(other.mapped_rate_), rate_(other.rate_),
      fall_speed_(other.fall_speed_), source_(other.source_) {
    point_into_storage(); // a moved vector keeps its buffer
    other.ring_ = other.window_ = other.real_ = other.imag_ = other.twiddles_ = nullptr;
}

SpectrumAnalyzer& SpectrumAnalyzer::operator=(SpectrumAnalyzer&& other) noexcept {
    storage_ = std::move(other.storage_);
    fill_ = other.fill_;
    bands_ = other.bands_;
    mapping_ = other.mapping_;
    mapped_rate_ = other.mapped_rate_;
    rate_ = other.rate_;
    fall_speed_ = other.fall_speed_;
    source_ = other.source_;
    point_into_storage();
    other.ring_ = other.window_ = other.real_ = other.imag_ = other.twiddles_ = nullptr;
    return *this;
}

// Rounds to the nearest code and limits it before the cast: 1.4 gives 1, 7 gives side, and
// negative values or NaN give stereo.
unsigned SpectrumAnalyzer::source_from_param(float value) noexcept {
    const float r = std::round(value);
    if (!(r > 0.0f))
        return stereo;
    return r >= 3.0f ? side : static_cast<unsigned>(r);
}

// Old samples may stay in the ring, because refresh runs only after all of them are overwritten.
// The band levels are kept; reset clears those.
void SpectrumAnalyzer::prepare(float rate_hz) noexcept {
    rate_ = rate_hz;
    fill_ = 0;
}

void SpectrumAnalyzer::reset() noexcept {
    std::fill(ring_, ring_ + fft_size, 0.0f);
    fill_ = 0;
    bands_.fill(floor_db);
}

// Between calls fill_ stays below fft_size, so the write is in range. The push that completes a
// frame also bears the cost of the whole transform.
void SpectrumAnalyzer::push(float left, float right) noexcept {
    float x;
    switch (source_) {
    case 1: x = left; break;
    case 2: x = right; break;
    case 3: x = (left - right) * 0.5f; break;
    default: x = (left + right) * 0.5f; break;
    }
    ring_[fill_++] = x;
    if (fill_ < fft_size)
        return;
    refresh();
    // Source and destination overlap, which memmove allows and memcpy does not.
    std::memmove(ring_, ring_ + hop, sizeof(float) * (fft_size - hop));
    fill_ = fft_size - hop;
}

// Frames beyond the shorter channel are dropped.
void SpectrumAnalyzer::push_block(std::span<const float> left,
                                  std::span<const float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i)
        push(left[i], right[i]);
}

void SpectrumAnalyzer::make_twiddles() noexcept {
    // Every group of a stage walks the same twiddle sequence: (1, 0) rotated
    // by the stage's step after each butterfly, in single precision. Walking it
    // once here gives bit-identical values to walking it in every group, and
    // frees the butterflies of the serial rotation.
    float* table = twiddles_;
    for (int len = 2; len <= fft_size; len <<= 1) {
        const float angle = -6.2831855f / static_cast<float>(len);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        float wr = 1.0f, wi = 0.0f;
        for (int k = 0; k < len / 2; ++k) {
            table[2 * k] = wr;
            table[2 * k + 1] = wi;
            const float nr = wr * c - wi * s;
            wi = wr * s + wi * c;
            wr = nr;
        }
        // A stage holds len / 2 pairs, thus len floats; fft steps through the table in the same
        // way.
        table += len;
    }
}

void SpectrumAnalyzer::fft() noexcept {
    // Puts the input in bit-reversed order, with j counting from the top bit down: for 4096 points
    // i = 1 pairs with 2048 and i = 3 with 3072. Testing i < j swaps each pair once; without it a
    // second swap would undo the first.
    for (int i = 1, j = 0; i < fft_size; ++i) {
        int bit = fft_size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(real_[i], real_[j]);
            std::swap(imag_[i], imag_[j]);
        }
    }
    const float* table = twiddles_;
    for (int len = 2; len <= fft_size; len <<= 1) {
        const int half = len >> 1;
        for (int start = 0; start < fft_size; start += len) {
            float* ar = real_ + start;
            float* ai = imag_ + start;
            float* br = ar + half;
            float* bi = ai + half;
            for (int k = 0; k < half; ++k) {
                const float wr = table[2 * k];
                const float wi = table[2 * k + 1];
                const float tr = wr * br[k] - wi * bi[k];
                const float ti = wr * bi[k] + wi * br[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
        table += len;
    }
}

void SpectrumAnalyzer::map_bands() noexcept {
    const float bin_width = rate_ / fft_size;
    const float nyquist = rate_ * 0.5f;
    for (int b = 0; b < band_count; ++b) {
        const float f_lo = 20.0f * std::pow(1000.0f, static_cast<float>(b) / band_count);
        const float f_hi = 20.0f * std::pow(1000.0f, static_cast<float>(b + 1) / band_count);
        const float f_mid = 20.0f * std::pow(1000.0f, (static_cast<float>(b) + 0.5f) / band_count);
        BandBins& m = mapping_[b];
        // Starting at bin 1 leaves out DC. Capping the centre at 2046 lets refresh read the next
        // bin too.
        m.lo = std::max(1u, to_index(std::ceil(f_lo / bin_width)));
        m.hi = std::min(2047u, to_index(std::floor(f_hi / bin_width)));
        m.centre_bin = std::clamp(f_mid / bin_width, 1.0f, 2046.0f);
        if (std::isnan(m.centre_bin))
            m.centre_bin = 1.0f;
        // A band wholly above Nyquist holds no signal; without this it would
        // repeat the level of the last bin.
        m.above_nyquist = f_lo >= nyquist;
    }
    mapped_rate_ = rate_;
}

void SpectrumAnalyzer::refresh() noexcept {
    for (int i = 0; i < fft_size; ++i) {
        real_[i] = ring_[i] * window_[i];
        imag_[i] = 0.0f;
    }
    fft();
    float* magnitude = real_; // bins 0..2047, written over the real parts
    // A full-scale sine centred on a bin reaches 4096 / 2, halved by the window's mean of 0.5, so
    // dividing by 1024 gives 1.0, or 0 dB. Each step reads only its own bin, so writing in place
    // is sound.
    for (int k = 0; k < fft_size / 2; ++k)
        magnitude[k] = std::sqrt(real_[k] * real_[k] + imag_[k] * imag_[k]) / 1024.0f;

    if (mapped_rate_ != rate_)
        map_bands();
    // hop / rate_ is the time between refreshes, which turns dB per second into dB per refresh.
    const float fall = fall_speed_ * static_cast<float>(hop) / rate_;
    for (int b = 0; b < band_count; ++b) {
        const BandBins& m = mapping_[b];
        float v;
        if (m.above_nyquist) {
            v = 0.0f;
        } else if (m.hi > m.lo) {
            v = magnitude[m.lo];
            for (unsigned k = m.lo + 1; k <= m.hi; ++k)
                v = std::max(v, magnitude[k]);
        } else {
            // Narrow low bands may hold one bin or none, so the level is interpolated: a centre of
            // 2.25 takes bin 2 plus a quarter of the step to bin 3.
            const auto i = static_cast<unsigned>(m.centre_bin);
            v = magnitude[i] + (magnitude[i + 1] - magnitude[i]) * (m.centre_bin - i);
        }
        // The 1e-10 limit keeps log10 away from zero on silence.
        const float level = std::max(floor_db, 20.0f * std::log10(std::max(v, 1e-10f)));
        // Rises at once but drops by at most fall, and never goes below floor_db.
        bands_[b] = std::max(bands_[b] - fall, level);
    }
}

} // namespace orvella::dsp
