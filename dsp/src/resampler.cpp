/*
 * Converts sample rates with a windowed-sinc filter whose coefficients are tabulated in steps of
 * 1/512 of an input sample. Streaming calls append input to a history buffer, emit output while
 * enough look-ahead is present, then discard what no later output needs. The read position and the
 * history survive between calls, so a signal can arrive in pieces. The whole-buffer function
 * drives the same path in chunks and then trims the result.
 */
#include "orvella/dsp/resampler.hpp"

#include "bessel_i0.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvella::dsp {

namespace {
constexpr double kaiser_beta8_norm = 427.56411572180474; // I0(8)
constexpr int bessel_terms = 31;
constexpr int half_taps = 12;
} // namespace

Resampler::Resampler(std::uint32_t from_hz, std::uint32_t to_hz, std::size_t chunk)
    : taps_(static_cast<std::size_t>(phases) * taps), history_(chunk + 48, 0.0f) {
    // A rate of zero counts as 1 Hz, so neither ratio divides by zero.
    const double from = from_hz == 0 ? 1.0 : from_hz;
    const double to = to_hz == 0 ? 1.0 : to_hz;
    step_ = from / to;
    // Relative to the input's Nyquist frequency. Going from 96000 to 48000 gives 0.455, which
    // holds back content the lower rate would alias.
    const double cutoff = 0.91 * std::min(1.0, to / from);
    for (int i = 0; i < phases; ++i) {
        for (int j = 0; j < taps; ++j) {
            // Tap 11 sits on the integer read position. For i = 256, taps 11 and 12 lie at 0.5 and
            // -0.5, evenly around the output instant.
            const double x = 11.0 + i / 512.0 - j;
            const double arg = std::numbers::pi * cutoff * x;
            const double s = std::abs(arg) < 1e-9 ? cutoff : cutoff * std::sin(arg) / arg;
            const double u = x / half_taps;
            const double window =
                std::abs(u) >= 1.0
                    ? 0.0
                    : detail::bessel_i0(8.0 * std::sqrt(1.0 - u * u), bessel_terms) /
                          kaiser_beta8_norm;
            taps_[static_cast<std::size_t>(i) * taps + j] = static_cast<float>(s * window);
        }
    }
}

std::size_t Resampler::process(std::span<const float> input, std::span<float> output) noexcept {
    const std::size_t capacity = history_.size();
    const std::size_t piece_length = capacity - std::min(fill_, capacity);
    std::size_t written = 0;
    std::size_t used = 0;
    // Runs at least once, so even an empty input can draw output still waiting in the history.
    do {
        // A caller that overfills the history loses the surplus, never memory.
        const std::size_t room = capacity - fill_;
        const std::size_t piece = std::min({ input.size() - used, piece_length, room });
        if (piece == 0 && used < input.size())
            break;
        std::copy_n(input.data() + used, piece, history_.data() + fill_);
        fill_ += piece;
        used += piece;

        while (written < output.size()) {
            const auto m = static_cast<std::size_t>(position_);
            if (m + half_taps >= fill_)
                break;
            // A fraction close to one rounds up to 512, so the table needs that row as well.
            const auto phase = static_cast<std::size_t>(std::round((position_ - m) * 512.0));
            const float* t = taps_.data() + phase * taps;
            const float* h = history_.data() + (m - 11);
            float y = 0.0f;
            for (int j = 0; j < taps; ++j)
                y += t[j] * h[j];
            output[written++] = y;
            position_ += step_;
        }

        const auto whole = static_cast<std::size_t>(position_);
        if (whole >= static_cast<std::size_t>(half_taps)) {
            // Keeps the eleven samples before the read position, which the filter reaches back to.
            // Position 100.25 drops 89 samples and becomes 11.25.
            const std::size_t drop = std::min(whole - 11, fill_);
            std::memmove(history_.data(), history_.data() + drop, (fill_ - drop) * sizeof(float));
            fill_ -= drop;
            position_ -= static_cast<double>(drop);
        }
    } while (used < input.size());
    return written;
}

std::vector<float> resample_buffer(std::span<const float> samples, std::uint32_t from_hz,
                                   std::uint32_t to_hz) {
    if (from_hz == to_hz)
        return { samples.begin(), samples.end() };
    constexpr std::size_t chunk = 4096;
    Resampler r(from_hz, to_hz, chunk);
    const double step = r.step();
    std::vector<float> scratch(static_cast<std::size_t>(std::ceil(4120.0 / step)) + 2);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(samples.size() / step) + 4);
    auto run = [&](std::span<const float> piece) {
        const std::size_t n = r.process(piece, scratch);
        out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
    };
    for (std::size_t at = 0; at < samples.size(); at += chunk)
        run(samples.subspan(at, std::min(chunk, samples.size() - at)));
    const float tail[24] = {}; // pushes the last samples through the filter
    run(tail);
    const auto length = static_cast<std::size_t>(std::round(samples.size() / step));
    // Only ever shortens, because the tail may have produced more than the rounded length.
    out.resize(std::min(out.size(), length));
    return out;
}

} // namespace orvella::dsp
