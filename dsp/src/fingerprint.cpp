/*
 * Plays synthetic test signals through a stereo process and measures level, distortion, memory,
 * noise and channel differences from what comes back. Each block of measure_fingerprint builds a
 * Run, plays it in place through Bench and reads windows from the result. The latency block must
 * come first, because Bench::at shifts the later tone windows by the delay it finds. Nothing
 * resets the process between runs, so its internal state carries from one block to the next, and
 * changing their order can change the results.
 */
#include "orvella/dsp/fingerprint.hpp"

#include "orvella/dsp/measure.hpp"
#include "orvella/dsp/real_fft.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr double rate = 48000.0;
constexpr std::size_t block = 256;
constexpr std::size_t segment = 14400;

// Converts an amplitude ratio to decibels with a floor of -200. A NaN ratio also gives -200, so
// broken output reads as silence here; a ratio of 0.5 gives about -6.
float db(double ratio) {
    const double v = 20.0 * std::log10(std::max(ratio, 1e-12));
    return std::isnan(v) ? -200.0f : static_cast<float>(std::max(v, -200.0));
}

double amp(double level_db) { return std::pow(10.0, level_db / 20.0); }

// Adds to what is already there, so repeated calls over one range mix tones. The phase starts from
// zero at each call, and the caller must keep at + count within x.
void add_sine(std::vector<float>& x, std::size_t at, std::size_t count, double hz, double amplitude) {
    for (std::size_t n = 0; n < count; ++n)
        x[at + n] = static_cast<float>(static_cast<double>(x[at + n]) +
                                       amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate));
}

// Amplitude of the tone at hz in x[start, start + n) by one Goertzel filter.
double tone_amplitude(const std::vector<float>& x, std::size_t start, std::size_t n, double hz) {
    const double c = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = start; i < start + n; ++i) {
        const double s = static_cast<double>(x[i]) + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double p = s1 * s1 + s2 * s2 - c * s1 * s2;
    // A sine of amplitude A over whole cycles gives a magnitude of A * n / 2, which this scaling
    // undoes. The max guards the root against a slightly negative p from rounding.
    return 2.0 * std::sqrt(std::max(p, 0.0)) / static_cast<double>(n);
}

struct Run {
    std::vector<float> left, right;
};

class Bench {
public:
    Bench(const StereoProcess& process, std::uint64_t latency) : process_(process), latency_(latency) {}

    std::uint64_t latency() const { return latency_; }
    void set_latency(std::uint64_t latency) { latency_ = latency; }

    /** A signal of `length` frames plus the tail; both channels zero.  [worker] */
    Run signal(std::size_t length, bool tail = true) const {
        // The tail leaves room for windows shifted by the latency, since one that ends at length
        // then ends at length + latency. It also feeds the process silence before the next run.
        const std::size_t total = length + (tail ? static_cast<std::size_t>(latency_) + 4800 : 0);
        return { std::vector<float>(total, 0.0f), std::vector<float>(total, 0.0f) };
    }

    void play(Run& run) const {
        for (std::size_t at = 0; at < run.left.size(); at += block) {
            const std::size_t n = std::min(block, run.left.size() - at);
            process_(std::span(run.left).subspan(at, n), std::span(run.right).subspan(at, n));
        }
    }

    /** The output window at t, shifted by the latency.  [worker] */
    std::size_t at(std::size_t t) const { return static_cast<std::size_t>(latency_) + t; }

private:
    // Held by reference, so the process must outlive the Bench.
    const StereoProcess& process_;
    std::uint64_t latency_;
};

} // namespace

Fingerprint measure_fingerprint(std::string name, const StereoProcess& process, std::uint64_t latency) {
    Fingerprint fp;
    fp.name = std::move(name);
    Bench bench(process, latency);

    {
        Run run = bench.signal(57600);
        run.left[9600] = run.right[9600] = 0.25f;
        bench.play(run);
        std::size_t best = 9600;
        float largest = -1.0f;
        // Takes the largest left output sample after the impulse as its arrival, the earliest one
        // on a tie: a peak at 9664 means 64 frames. If nothing rises above 0.0001, the latency
        // given by the caller stays in use.
        for (std::size_t i = 9600; i < 57600; ++i)
            if (std::abs(run.left[i]) > largest) {
                largest = std::abs(run.left[i]);
                best = i;
            }
        if (largest > 0.0001f)
            bench.set_latency(best - 9600);
    }
    fp.latency = bench.latency();

    const double levels[] = { -36, -30, -24, -18, -12, -6, 0 };
    const double freqs[] = { 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    {
        Run run = bench.signal(63 * segment);
        std::size_t j = 0;
        for (double level : levels)
            for (double f : freqs) {
                add_sine(run.left, j * segment, segment, f, amp(level));
                add_sine(run.right, j * segment, segment, f, amp(level));
                ++j;
            }
        bench.play(run);
        // The reading loops must visit levels and frequencies in the same order as the writing
        // loops, as j alone ties a segment to its tone.
        j = 0;
        for (double level : levels)
            for (double f : freqs) {
                const std::size_t start = bench.at(j * segment + 9600);
                Fingerprint::Tone tone;
                tone.freq = static_cast<float>(f);
                tone.level = static_cast<float>(level);
                const double a1 = tone_amplitude(run.left, start, 4800, f);
                const double a1c = std::max(a1, 1e-12);
                tone.gain_db = db(a1 / amp(level));
                double sum = 0.0;
                for (int k = 2; k <= 5; ++k) {
                    // Skips harmonics at or above 22800 Hz, close to half the sample rate. For
                    // 10000 Hz only the second harmonic is measured, and the skipped ones add
                    // nothing to the distortion sum and keep the default of their slot.
                    if (!(k * f < 22800.0))
                        continue;
                    const double ak = tone_amplitude(run.left, start, 4800, k * f);
                    tone.harmonics[static_cast<std::size_t>(k - 2)] = db(ak / a1c);
                    sum += ak * ak;
                }
                tone.thd_db = db(std::sqrt(sum) / a1c);
                fp.tones.push_back(tone);
                ++j;
            }
    }

    {
        const double imd_levels[] = { -24, -18, -12, -6, 0 };
        Run run = bench.signal(10 * segment);
        for (std::size_t i = 0; i < 5; ++i) {
            const double p = amp(imd_levels[i]);
            for (auto* ch : { &run.left, &run.right }) {
                // Each pair of amplitudes adds up to p, so the mixed peak cannot exceed the stated
                // level.
                add_sine(*ch, 2 * i * segment, segment, 60, 0.8 * p);
                add_sine(*ch, 2 * i * segment, segment, 7000, 0.2 * p);
                add_sine(*ch, (2 * i + 1) * segment, segment, 19000, 0.5 * p);
                add_sine(*ch, (2 * i + 1) * segment, segment, 20000, 0.5 * p);
            }
        }
        bench.play(run);
        for (std::size_t i = 0; i < 5; ++i) {
            const auto a = [&](std::size_t t, double hz) { return tone_amplitude(run.left, bench.at(t), 4800, hz); };
            // Each level fills two segments, 28800 frames. The first holds the 60 and 7000 Hz
            // pair, the second the 19000 and 20000 Hz pair, and both windows start 9600 frames
            // into their own segment.
            const std::size_t smpte = i * 28800 + 9600, ccif = i * 28800 + 24000;
            Fingerprint::Intermodulation im;
            im.level = static_cast<float>(imd_levels[i]);
            const double sidebands = std::sqrt(std::pow(a(smpte, 6880), 2) + std::pow(a(smpte, 6940), 2) +
                                               std::pow(a(smpte, 7060), 2) + std::pow(a(smpte, 7120), 2));
            im.smpte_db = db(sidebands / std::max(a(smpte, 7000), 1e-12));
            const double r = std::max(a(ccif, 19000), 1e-12);
            im.ccif_d2_db = db(a(ccif, 1000) / r);
            // Third-order products of 19000 and 20000 Hz fall at 2 * 19000 - 20000 = 18000 and 2 *
            // 20000 - 19000 = 21000.
            im.ccif_d3_db = db(std::sqrt(std::pow(a(ccif, 18000), 2) + std::pow(a(ccif, 21000), 2)) / r);
            fp.imd.push_back(im);
        }
    }

    {
        constexpr double loud = 0.7079457640647888, quiet = 0.06309572607278824;
        Run run = bench.signal(96000);
        for (auto* ch : { &run.left, &run.right }) {
            add_sine(*ch, 0, 48000, 100, loud);
            // The level drops by 21 dB at frame 48000. The loud part ends after exactly 100
            // cycles, so the quiet one starts at a zero crossing without a jump in value.
            add_sine(*ch, 48000, 48000, 100, quiet);
        }
        bench.play(run);
        const auto window = [&](std::size_t t, std::size_t n) {
            return tone_harmonics(run.left, bench.at(t), n, static_cast<float>(quiet));
        };
        const auto after = window(48000, 480);
        const auto settled = window(91200, 4800);
        fp.memory.gain_after_db = after[0];
        fp.memory.h2_after_db = after[1];
        fp.memory.h3_after_db = after[2];
        fp.memory.gain_settled_db = settled[0];
        fp.memory.h2_settled_db = settled[1];
        fp.memory.h3_settled_db = settled[2];
        // Steps through 90 windows of 10 ms, one cycle each, up to where the settled window
        // begins. Later hits overwrite earlier ones, so the result is the end of the last window
        // more than 0.1 dB off: if that is the seventh, 70 ms. With no such window the default
        // stays.
        for (std::size_t k = 1; k <= 90; ++k)
            if (std::abs(window(48000 + (k - 1) * 480, 480)[0] - settled[0]) > 0.1f)
                fp.memory.recovery_ms = 10.0f * static_cast<float>(k);
    }

    {
        constexpr std::size_t n = 48000;
        Run run = bench.signal(72000, false);
        bench.play(run);
        double squares = 0.0;
        RealFft fft(n);
        auto x = fft.time();
        for (std::size_t i = 0; i < n; ++i) {
            // Skips the first half second so that what earlier runs left in the process can die
            // away.
            x[i] = run.left[24000 + i];
            squares += static_cast<double>(x[i]) * x[i];
        }
        fp.noise.rms_db = db(std::sqrt(squares / static_cast<double>(n)));
        fft.forward();
        const auto bins = fft.bins();
        // This is 48000 squared. For an unscaled transform, twice the bin power over it is the
        // mean square, the factor 2 standing for the mirrored negative frequencies.
        constexpr double n2 = 2.304e9;
        const auto power = [&](std::size_t k) { return 2.0 * static_cast<double>(std::norm(bins[k])); };
        for (float fc : { 31.5f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f }) {
            // One second of signal puts the bins 1 Hz apart, so a bin index is its frequency in
            // Hz. The octave around 1000 Hz sums bins 707 to 1413.
            const auto lo = static_cast<std::size_t>(std::floor(fc / 1.4142135f));
            const auto hi = std::min<std::size_t>(static_cast<std::size_t>(std::floor(fc * 1.4142135f)), 24000);
            float level = -200.0f;
            if (lo < hi) {
                double s = 0.0;
                for (std::size_t k = lo; k < hi; ++k)
                    s += power(k);
                level = db(std::sqrt(s / n2));
            }
            fp.noise.bands.emplace_back(fc, level);
        }
        float hum = -200.0f;
        for (std::size_t k : { 50u, 100u, 150u, 200u, 60u, 120u, 180u, 240u })
            hum = std::max(hum, db(std::sqrt(power(k) / n2)));
        fp.noise.hum_db = hum;
    }

    {
        constexpr double level = 0.1258925497531891;
        const double tones[] = { 100, 1000, 10000 };
        Run run = bench.signal(3 * segment);
        // Only the left channel is driven, so what appears on the right is leakage, given relative
        // to the input level.
        for (std::size_t i = 0; i < 3; ++i)
            add_sine(run.left, i * segment, segment, tones[i], level);
        bench.play(run);
        for (std::size_t i = 0; i < 3; ++i)
            fp.crosstalk.emplace_back(static_cast<float>(tones[i]),
                                      db(tone_amplitude(run.right, bench.at(i * segment + 9600), 4800, tones[i]) / level));
    }

    {
        Run run = bench.signal(segment);
        add_sine(run.left, 0, segment, 1000, 0.1258925497531891);
        add_sine(run.right, 0, segment, 1000, 0.1258925497531891);
        bench.play(run);
        const double left = tone_amplitude(run.left, bench.at(9600), 4800, 1000);
        const double right = tone_amplitude(run.right, bench.at(9600), 4800, 1000);
        // Positive when the right channel comes out louder than the left for equal input.
        fp.balance_db = db(right / std::max(left, 1e-12));
    }
    return fp;
}

} // namespace orvella::dsp
