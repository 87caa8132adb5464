/*
 * guitar() picks notes, chords and pauses at random, renders each string with pluck() and adds it
 * to one buffer at 48 kHz. A single GuitarRandom serves all of it, so a seed always gives the same
 * signal, but adding, dropping or reordering one draw changes everything after it.
 */
#pragma once
// A guitar-like test signal: plucked strings (single notes, chords, muted
// notes) under a level that sweeps from about -34 to -2 dBFS and back. The
// recipe of the capture trainer (scripts/train-amp-captures), so a seed of
// our own gives a held-out signal of the kind the captures learnt from.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvella::dsp::test_signals {

class GuitarRandom {
public:
    // A state of zero would stay zero for ever, so seed 0 becomes 1 and gives the same sequence as
    // seed 1.
    explicit GuitarRandom(std::uint32_t seed) : x_(seed ? seed : 1) {}
    std::uint32_t next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    // Dividing by 2^32 keeps the factor below 1, so a cast of uniform(0, 3) to int yields 0, 1 or
    // 2.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 4294967296.0); }

private:
    std::uint32_t x_;
};

/** One Karplus-Strong string at 48 kHz. */
inline std::vector<double> pluck(GuitarRandom& rng, double hz, double seconds, double damping, double level) {
    const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(48000.0 / hz)));
    const auto n = static_cast<std::size_t>(seconds * 48000.0);
    std::vector<double> burst(period);
    for (double& b : burst) b = rng.uniform(-1.0, 1.0);
    const int softening = static_cast<int>(rng.uniform(0, 3));
    for (int pass = 0; pass < softening; ++pass) {
        std::vector<double> soft(period);
        // Averages around the ring; adding period - 1 stands in for a subtraction that would wrap
        // at i = 0.
        for (std::size_t i = 0; i < period; ++i) soft[i] = 0.5 * (burst[i] + burst[(i + period - 1) % period]);
        burst = soft;
    }
    double mean = 0.0, peak = 1e-9;
    for (const double b : burst) mean += b / static_cast<double>(period);
    // Removes the mean and finds the peak in one pass. The peak starts at 1e-9, so the division
    // below never meets zero.
    for (double& b : burst) peak = std::max(peak, std::fabs(b -= mean));
    // y[0] is a spare zero: the first recursive sample, at period + 1, reads back to it.
    std::vector<double> y(n + period + 1, 0.0);
    for (std::size_t i = 0; i < period; ++i) y[i + 1] = burst[i] / peak;
    // Averaging two neighbours one period back makes high partials die sooner than low ones, and
    // damping scales the whole string once per period.
    for (std::size_t k = period + 1; k < y.size(); ++k) y[k] = damping * 0.5 * (y[k - period] + y[k - period - 1]);
    std::vector<double> out(y.begin() + 1, y.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    const std::size_t fade = std::min<std::size_t>(n, 480);
    for (std::size_t i = 0; i < fade; ++i) {
        // Fades the last 10 ms from 1 to exactly 0; a fade of one sample divides by 1 instead of
        // 0.
        out[n - fade + i] *= 1.0 - static_cast<double>(i) / static_cast<double>(fade > 1 ? fade - 1 : 1);
    }
    for (double& v : out) v *= level;
    return out;
}

/** `seconds` of the signal at 48 kHz; the level sweeps up and down once per
    `sweep_seconds`. */
inline std::vector<float> guitar(double seconds, std::uint32_t seed, double sweep_seconds = 8.0) {
    GuitarRandom rng(seed);
    const auto n = static_cast<std::size_t>(seconds * 48000.0);
    std::vector<double> out(n, 0.0);
    std::size_t t = 2400;
    while (t < n) {
        const double phase = std::fmod(static_cast<double>(t) / 48000.0 / sweep_seconds, 1.0);
        const double sweep = 1.0 - std::fabs(2.0 * phase - 1.0);
        // The sweep is a triangle from 0 to 1 and back. Two seconds into an 8-second sweep it is
        // 0.5, so the level is -18 dB, give or take the random 3.
        double level = std::pow(10.0, (-34.0 + 32.0 * sweep + rng.uniform(-3.0, 3.0)) / 20.0);
        const std::uint32_t kind = rng.next() % 4;
        double dur = 0.0, damping = 0.0, strum = 0.0;
        std::vector<int> semis;
        if (kind == 3) {
            dur = rng.uniform(0.1, 0.25);
            semis = { static_cast<int>(rng.uniform(0, 24)) };
            damping = 0.97;
        } else if (kind == 2) {
            dur = rng.uniform(0.6, 2.0);
            const int root = static_cast<int>(rng.uniform(0, 12));
            const int shape[] = { 0, 7, 12, 16, 19, 24 };
            // Three to six strings, which must not exceed the six entries of shape.
            const std::uint32_t strings = 3 + rng.next() % 4;
            for (std::uint32_t i = 0; i < strings; ++i) semis.push_back(root + shape[i]);
            damping = rng.uniform(0.996, 0.9995);
            strum = rng.uniform(0.008, 0.025);
            level *= 0.6;
        } else {
            dur = rng.uniform(0.25, 1.5);
            semis = { static_cast<int>(rng.uniform(0, 36)) };
            damping = rng.uniform(0.996, 0.9995);
        }
        for (std::size_t i = 0; i < semis.size(); ++i) {
            const std::size_t start = t + static_cast<std::size_t>(static_cast<double>(i) * strum * 48000.0);
            // Later strings start no earlier, so none of them would fit either.
            if (start >= n) break;
            const auto note = pluck(rng, 82.41 * std::pow(2.0, semis[i] / 12.0), dur, damping, level);
            for (std::size_t k = 0; k < note.size() && start + k < n; ++k) out[start + k] += note[k];
        }
        // The next event begins after half to all of this duration, so tails overlap. The step is
        // at least 2400 samples, which guarantees that the loop ends.
        t += static_cast<std::size_t>(dur * rng.uniform(0.5, 1.0) * 48000.0);
        if (rng.next() % 7 == 0) t += static_cast<std::size_t>(rng.uniform(0.1, 0.6) * 48000.0);
    }
    return { out.begin(), out.end() };
}

} // namespace orvella::dsp::test_signals
