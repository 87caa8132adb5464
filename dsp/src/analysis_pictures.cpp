/*
 * Reduces a stereo signal to arrays for drawing: a spectrogram on a logarithmic frequency scale, a
 * curve of short-term loudness, and the lowest and highest mid sample per column. The three
 * functions are independent and keep no state between calls. Each reads only as many frames as the
 * shorter channel holds and returns an array of the requested size even when there is too little
 * signal to measure.
 */
#include "orvella/dsp/analysis_pictures.hpp"

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/real_fft.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {

// Cell (c, r) sits at c + columns * r, with row 0 starting at low_hz. Values are dB relative to
// the loudest cell; fewer than 4096 frames leave the grid at -120.
std::vector<float> spectrogram_grid(std::span<const float> left, std::span<const float> right, std::uint32_t rate,
                                    float low_hz, float high_hz, std::size_t columns, std::size_t rows) {
    constexpr std::size_t size = 4096;
    std::vector<float> grid(columns * rows, -120.0f);
    const std::size_t n = std::min(left.size(), right.size());
    if (columns == 0 || rows == 0 || n < size)
        return grid;
    std::vector<std::size_t> edge(rows + 1);
    const float bin_hz = static_cast<float>(rate) / static_cast<float>(size);
    const float octaves = std::log2(high_hz / low_hz);
    for (std::size_t j = 0; j <= rows; ++j) {
        const float hz = low_hz * std::exp2(static_cast<float>(j) * octaves / static_cast<float>(rows));
        edge[j] = static_cast<std::size_t>(saturate_u64(round_half_away(static_cast<double>(hz / bin_hz))));
    }
    std::vector<float> window(size);
    for (std::size_t i = 0; i < size; ++i)
        window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / static_cast<float>(size));
    RealFft fft(size);
    const std::size_t d = columns > 1 ? columns - 1 : 1;
    for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t start = std::min(c * (n - size) / d, n - size);
        auto x = fft.time();
        for (std::size_t i = 0; i < size; ++i)
            x[i] = (left[start + i] + right[start + i]) * 0.5f * window[i];
        fft.forward();
        const auto bins = fft.bins();
        for (std::size_t r = 0; r < rows; ++r) {
            // Bin 0 is skipped as DC, and a row takes at least one bin because low rows can be
            // narrower than a bin. At 48000 Hz a bin is 11.72 Hz, so edges at 20 and 21 Hz both
            // round to 2 and the row reads bin 2 alone.
            const std::size_t first = std::min<std::size_t>(std::max<std::size_t>(edge[r], 1), 2048);
            const std::size_t end = std::min<std::size_t>(std::max(edge[r + 1], first + 1), 2049);
            float most = 0.0f;
            for (std::size_t k = first; k < end; ++k)
                most = std::max(most, bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag());
            grid[c + columns * r] = static_cast<float>(10.0 * std::log10(std::max(static_cast<double>(most), 1e-20)));
        }
    }
    // The floor of -120 keeps digital silence from being lifted to 0 dB: a grid of -200 becomes
    // -80.
    const float loudest = std::max(*std::max_element(grid.begin(), grid.end()), -120.0f);
    for (float& v : grid)
        v -= loudest;
    return grid;
}

std::vector<float> waveform_with_loudness(std::span<const float> left, std::span<const float> right,
                                          std::uint32_t rate, std::size_t points) {
    std::vector<float> out(points, -120.0f);
    const std::size_t n = std::min(left.size(), right.size());
    LoudnessMeter meter(rate);
    std::size_t next = 0; // the next point (counting from 0) still to fill
    for (std::size_t i = 1; i <= n && next < points; ++i) {
        meter.push(left[i - 1], right[i - 1]);
        // Several points can fall due at one frame, hence the loop: with 2 frames and 4 points,
        // frame 1 fills three points and frame 2 the last.
        while (next < points && static_cast<std::uint64_t>(n) * (next + 1) / points <= i)
            out[next++] = meter.short_term();
    }
    return out;
}

std::vector<std::pair<float, float>> waveform_columns(std::span<const float> left, std::span<const float> right,
                                                      std::size_t columns) {
    std::vector<std::pair<float, float>> out(columns, { 0.0f, 0.0f });
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return out;
    for (std::size_t i = 0; i < columns; ++i) {
        const std::size_t s = static_cast<std::size_t>(static_cast<std::uint64_t>(n) * i / columns);
        // With more columns than frames, neighbours share a frame instead of staying empty.
        const std::size_t e = std::min(std::max<std::size_t>(static_cast<std::uint64_t>(n) * (i + 1) / columns, s + 1), n);
        for (std::size_t j = s; j < e; ++j) {
            const float mid = (left[j] + right[j]) * 0.5f;
            if (std::isnan(mid))
                continue;
            // Both ends start at 0, so the pair includes zero even when the column's samples are
            // all positive.
            out[i].first = std::min(out[i].first, mid);
            out[i].second = std::max(out[i].second, mid);
        }
    }
    return out;
}

} // namespace orvella::dsp
