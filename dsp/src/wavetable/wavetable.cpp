/*
 * Builds wavetables as sets of frames, each stored at several levels with fewer and fewer
 * harmonics. Built-in shapes and audio both become a FrameSpectrum per frame, and from_spectra
 * turns those back into samples and scales them. A spectrum holds sine phases: harmonic k stands
 * for magnitude * sin(2 * pi * k * n / N + phase), and frame_spectrum, resynthesise and the shape
 * functions must agree on this. Bin 0 is left out, so a constant offset does not survive.
 */
#include <orvella/dsp/wavetable.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace orvella::dsp {
namespace {

constexpr std::size_t N = k_wavetable_frame;
constexpr std::size_t K = k_wavetable_harmonics;
constexpr double pi = std::numbers::pi;
/** Louder frames are scaled to a peak of 1 before their spectrum is taken. */
constexpr float k_loudest_unscaled_sample = 1.0e6f;

/** Resynthesises harmonics 1..h of `s` into `out` (2048 samples). */
void resynthesise(const FrameSpectrum& s, std::size_t h, std::vector<double>& re,
                  std::vector<double>& im, float* out) {
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    // Each harmonic goes in as a conjugate pair at k and N - k, which makes the inverse transform
    // real. Half the magnitude in each bin adds up to the full one: magnitude 1 with phase 0 gives
    // exactly a sine of peak 1. The sums use += because at k = N / 2 both halves would fall in one
    // bin.
    for (std::size_t k = 1; k <= std::min(h, K); ++k) {
        const double m = s.magnitude[k];
        const double phase = s.phase[k];
        const double sin_part = 0.5 * m * std::sin(phase);
        const double cos_part = 0.5 * m * std::cos(phase);
        re[k] += sin_part;
        im[k] -= cos_part;
        re[N - k] += sin_part;
        im[N - k] += cos_part;
    }
    fft2048(std::span<double, N>(re.data(), N), std::span<double, N>(im.data(), N), true);
    for (std::size_t n = 0; n < N; ++n) {
        out[n] = static_cast<float>(re[n]);
    }
}

FrameSpectrum empty_spectrum() {
    return FrameSpectrum{};
}

void set_bin(FrameSpectrum& s, std::size_t k, double magnitude, double phase) {
    s.magnitude[k] = static_cast<float>(magnitude);
    s.phase[k] = static_cast<float>(phase);
}

// The four shapes that "Basic shapes" morphs through, in order.
FrameSpectrum basic_shape(int which) {
    FrameSpectrum s = empty_spectrum();
    for (std::size_t k = 1; k <= K; ++k) {
        const double kd = static_cast<double>(k);
        switch (which) {
        case 0: // sine
            if (k == 1)
                set_bin(s, k, 1.0, 0.0);
            break;
        case 1: // triangle
            // Every second odd harmonic (3, 7, 11) is inverted; with all of them in phase the sum
            // would not be a triangle.
            if (k % 2 == 1)
                set_bin(s, k, 8.0 / (pi * pi * kd * kd), k % 4 == 3 ? pi : 0.0);
            break;
        case 2: // saw
            // Phase pi turns the usual falling sine series into a ramp that rises from -1 to 1,
            // the direction sync_frame uses too.
            set_bin(s, k, 2.0 / (pi * kd), pi);
            break;
        default: // square
            if (k % 2 == 1)
                set_bin(s, k, 4.0 / (pi * kd), 0.0);
            break;
        }
    }
    return s;
}

FrameSpectrum basic_shapes_frame(double e, const std::array<FrameSpectrum, 4>& shapes) {
    const double x = 3.0 * e;
    // The cap keeps s + 1 inside the four shapes: e = 1 gives x = 3, so s = 2 and t = 1, the last
    // shape alone. At e = 0.5, x = 1.5 is halfway from triangle to saw.
    const int s = std::min(static_cast<int>(std::floor(x)), 2);
    const double t = x - s;
    const auto& a = shapes[static_cast<std::size_t>(s)];
    const auto& b = shapes[static_cast<std::size_t>(s + 1)];
    FrameSpectrum out = empty_spectrum();
    for (std::size_t k = 1; k <= K; ++k) {
        // Mixing complex values crossfades the waveforms themselves, so opposite phases cancel.
        // From saw to square the first harmonic goes from 0.64 at phase pi to 1.27 at phase 0 and
        // vanishes at t = 1/3. Separate fades of magnitude and phase would give other waves in
        // between.
        const std::complex<double> c = (1.0 - t) * std::polar<double>(a.magnitude[k], a.phase[k]) +
                                       t * std::polar<double>(b.magnitude[k], b.phase[k]);
        set_bin(out, k, std::abs(c), std::atan2(c.imag(), c.real()));
    }
    return out;
}

FrameSpectrum harmonics_frame(double e) {
    const double h = 1.0 + 63.0 * e;
    FrameSpectrum s = empty_spectrum();
    for (std::size_t k = 1; k <= K; ++k) {
        const double kd = static_cast<double>(k);
        // Fades the topmost harmonic in by the fraction of h, so the morph has no steps: at h =
        // 2.5 harmonics 1 and 2 are full, 3 has half its level of 1/3, and 4 is zero.
        set_bin(s, k, std::min(std::max(h - kd + 1.0, 0.0), 1.0) / kd, 0.0);
    }
    return s;
}

// Takes the harmonic levels of a pulse whose width shrinks from 0.5 to 0.05 of the cycle, but as
// sines. At 0.5 the even harmonics vanish, as in a square.
FrameSpectrum pulse_frame(double e) {
    const double w = 0.5 - 0.45 * e;
    FrameSpectrum s = empty_spectrum();
    for (std::size_t k = 1; k <= K; ++k) {
        const double kd = static_cast<double>(k);
        const double v = 2.0 * std::sin(kd * pi * w) / (kd * pi);
        // Magnitudes are kept non-negative, so a negative level becomes phase pi.
        set_bin(s, k, std::abs(v), v < 0.0 ? pi : 0.0);
    }
    return s;
}

// Weights the harmonics of a 110 Hz tone with three bell curves whose centres move through the
// five rows of vowels. For e = 0, harmonic 7 at 770 Hz lies 30 Hz from the first centre and gets
// exp(-(30 / 80)^2), about 0.87, from it.
FrameSpectrum vocal_frame(double e) {
    constexpr double vowels[5][3] = {
        { 800, 1150, 2900 }, { 400, 1600, 2700 }, { 350, 1700, 2700 },
        { 450, 800, 2830 },  { 325, 700, 2530 },
    };
    constexpr double widths[3] = { 80, 140, 200 };
    const double x = 4.0 * e;
    const int s = std::min(static_cast<int>(std::floor(x)), 3);
    const double t = x - s;
    double f[3];
    for (int j = 0; j < 3; ++j) {
        f[j] = vowels[s][j] + (vowels[s + 1][j] - vowels[s][j]) * t;
    }
    FrameSpectrum out = empty_spectrum();
    for (std::size_t k = 1; k <= K; ++k) {
        const double kd = static_cast<double>(k);
        const double h = 110.0 * kd;
        double g[3];
        for (int j = 0; j < 3; ++j) {
            const double d = (h - f[j]) / widths[j];
            g[j] = std::exp(-d * d);
        }
        // The 0.15 keeps harmonics between the bells audible, and the division by kd tilts the
        // whole spectrum downwards.
        set_bin(out, k, (g[0] + 0.5 * g[1] + g[2] / 3.0 + 0.15) / kd, 0.0);
    }
    return out;
}

// Two clusters of harmonics climb together, the second 2.3 times as high: from 3 and 6.9 up to 43
// and 98.9. The extra 0.6 at k = 1 keeps a fundamental when the clusters have moved away from it.
FrameSpectrum metallic_frame(double e) {
    const double c1 = 3.0 + 40.0 * e;
    const double c2 = 2.3 * c1;
    FrameSpectrum s = empty_spectrum();
    for (std::size_t k = 1; k <= K; ++k) {
        const double kd = static_cast<double>(k);
        const double a = (kd - c1) / 2.5;
        const double b = (kd - c2) / 4.0;
        double m = std::exp(-a * a) + 0.6 * std::exp(-b * b);
        if (k == 1)
            m += 0.6;
        // A phase growing with the square of k spreads the harmonics in time, so they do not all
        // peak at one sample.
        set_bin(s, k, m, 0.7 * kd * kd);
    }
    return s;
}

// A saw that runs r times per frame and restarts at the frame's edge: at r = 2.5 the third cycle
// is cut off halfway.
FrameSpectrum sync_frame(double e) {
    const double r = 1.0 + 4.0 * e;
    std::array<float, N> x{};
    for (std::size_t n = 0; n < N; ++n) {
        const double v = r * static_cast<double>(n) / static_cast<double>(N);
        x[n] = static_cast<float>(2.0 * (v - std::trunc(v)) - 1.0);
    }
    return frame_spectrum(x);
}

// At g = 1 the inner sine just reaches the crest of the outer one, so nothing folds. Beyond that
// the wave turns back on itself: at g = 3 its peak arrives at sin(3 * pi / 2) = -1.
FrameSpectrum fold_frame(double e) {
    const double g = 1.0 + 6.0 * e;
    std::array<float, N> x{};
    for (std::size_t n = 0; n < N; ++n) {
        x[n] = static_cast<float>(
            std::sin(g * (pi / 2.0) * std::sin(2.0 * pi * static_cast<double>(n) / N)));
    }
    return frame_spectrum(x);
}

FrameSpectrum organ_frame(double e) {
    const double l = 1.0 + 8.0 * e;
    constexpr std::size_t drawbars[8] = { 2, 3, 4, 6, 8, 10, 12, 16 };
    FrameSpectrum s = empty_spectrum();
    set_bin(s, 1, std::min(l, 1.0), 0.0);
    for (std::size_t j = 0; j < 8; ++j) {
        const double threshold = static_cast<double>(j + 1);
        // The drawbars enter one after another as l grows from 1 to 9. At l = 2.5 harmonic 2 is at
        // its full 0.8, harmonic 3 at 0.4 and the rest are silent.
        set_bin(s, drawbars[j], 0.8 * std::min(std::max(l - threshold, 0.0), 1.0), 0.0);
    }
    return s;
}

std::vector<SharedWavetable> build_builtins() {
    const std::array<FrameSpectrum, 4> shapes{ basic_shape(0), basic_shape(1), basic_shape(2),
                                               basic_shape(3) };
    std::vector<SharedWavetable> tables;
    std::vector<FrameSpectrum> spectra(16);
    // The case numbers fix each table's place in the result. All 16 spectra are rewritten for
    // every table, so the vector can be reused; dividing by 15 makes the last frame land on e = 1.
    for (int table = 0; table < 8; ++table) {
        for (std::size_t d = 0; d < 16; ++d) {
            const double e = static_cast<double>(d) / 15.0;
            switch (table) {
            case 0:
                spectra[d] = basic_shapes_frame(e, shapes);
                break;
            case 1:
                spectra[d] = harmonics_frame(e);
                break;
            case 2:
                spectra[d] = pulse_frame(e);
                break;
            case 3:
                spectra[d] = vocal_frame(e);
                break;
            case 4:
                spectra[d] = metallic_frame(e);
                break;
            case 5:
                spectra[d] = sync_frame(e);
                break;
            case 6:
                spectra[d] = fold_frame(e);
                break;
            default:
                spectra[d] = organ_frame(e);
                break;
            }
        }
        tables.push_back(std::make_shared<const Wavetable>(Wavetable::from_spectra(spectra)));
    }
    return tables;
}

} // namespace

void fft2048(std::span<double, k_wavetable_frame> re, std::span<double, k_wavetable_frame> im,
             bool inverse) noexcept {
    // Bit-reversal reordering.
    for (std::size_t i = 1, j = 0; i < N; ++i) {
        // Adds 1 to j from the top bit downwards, so j is i with its 11 bits reversed: i = 1, 2, 3
        // give 1024, 512, 1536. Swapping only when i < j keeps a pair from being swapped back.
        std::size_t bit = N >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Neither direction scales its result, so forward followed by inverse multiplies by N. The
    // callers account for this with their own factors.
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t span = 2; span <= N; span <<= 1) {
        const double angle = sign * 2.0 * pi / static_cast<double>(span);
        const double step_re = std::cos(angle);
        const double step_im = std::sin(angle);
        const std::size_t half = span >> 1;
        for (std::size_t start = 0; start < N; start += span) {
            double w_re = 1.0;
            double w_im = 0.0;
            for (std::size_t k = 0; k < half; ++k) {
                const std::size_t a = start + k;
                const std::size_t b = a + half;
                const double t_re = re[b] * w_re - im[b] * w_im;
                const double t_im = re[b] * w_im + im[b] * w_re;
                // Bin b must be written before a, since it needs a's old value.
                re[b] = re[a] - t_re;
                im[b] = im[a] - t_im;
                re[a] += t_re;
                im[a] += t_im;
                // The old w_re is still needed for w_im, hence the temporary.
                const double next_re = w_re * step_re - w_im * step_im;
                w_im = w_re * step_im + w_im * step_re;
                w_re = next_re;
            }
        }
    }
}

FrameSpectrum frame_spectrum(std::span<const float, k_wavetable_frame> samples) {
    std::vector<double> re(samples.begin(), samples.end());
    std::vector<double> im(N, 0.0);
    fft2048(std::span<double, N>(re.data(), N), std::span<double, N>(im.data(), N), false);
    FrameSpectrum s{};
    for (std::size_t k = 1; k <= K; ++k) {
        const double a = re[k] / 1024.0;
        const double b = im[k] / 1024.0;
        s.magnitude[k] = static_cast<float>(std::sqrt(a * a + b * b));
        // The forward bin of m * sin(x + p) is 1024 * m * (sin(p) - i * cos(p)), so a is m *
        // sin(p) and -b is m * cos(p), which gives back the sine phase that resynthesise expects.
        s.phase[k] = static_cast<float>(std::atan2(a, -b));
    }
    return s;
}

Wavetable Wavetable::from_spectra(std::span<const FrameSpectrum> spectra) {
    Wavetable table;
    table.frames_ = spectra.size();
    for (auto& level : table.levels_) {
        level.assign(table.frames_ * N, 0.0f);
    }
    std::vector<double> re(N);
    std::vector<double> im(N);
    for (std::size_t f = 0; f < spectra.size(); ++f) {
        for (std::size_t level = 0; level < k_wavetable_levels; ++level) {
            // Each level keeps half the harmonics of the one before it, and frame f starts at
            // sample f * N in every level.
            resynthesise(spectra[f], K >> level, re, im, table.levels_[level].data() + f * N);
        }
        float peak = 0.0f;
        for (float x : table.frame(0, f)) {
            if (!std::isnan(x))
                peak = std::max(peak, std::abs(x));
        }
        // One peak, measured at level 0, scales all levels of the frame, so the harmonics they
        // share keep the same strength from level to level. The floor keeps a silent frame from
        // being divided by zero.
        const float divisor = std::max(peak, 0.000001f);
        for (auto& level : table.levels_) {
            for (std::size_t n = 0; n < N; ++n) {
                level[f * N + n] /= divisor;
            }
        }
    }
    return table;
}

Result<Wavetable> Wavetable::from_audio(std::span<const float> samples) {
    if (samples.size() < N) {
        return fail("a wavetable needs at least one frame of " + std::to_string(N) + " samples");
    }
    // Only whole frames count: 5000 samples give 2 frames and the last 904 are ignored. Samples
    // past the frame limit are not checked either.
    const std::size_t frames = std::min(samples.size() / N, k_wavetable_max_frames);
    for (std::size_t i = 0; i < frames * N; ++i) {
        // One NaN spreads through its frame's spectrum and leaves a table
        // that plays silence.
        if (!std::isfinite(samples[i])) {
            return fail("the wavetable holds a sample that is not a finite number (at sample " +
                        std::to_string(i) + ")");
        }
    }
    std::vector<FrameSpectrum> spectra;
    spectra.reserve(frames);
    std::array<float, N> scaled;
    for (std::size_t f = 0; f < frames; ++f) {
        const auto frame = samples.subspan(f * N).first<N>();
        float peak = 0.0f;
        for (const float x : frame) {
            peak = std::max(peak, std::abs(x));
        }
        // Every frame is brought to a peak of 1 afterwards, so scaling a very
        // loud one first changes nothing audible; without it, harmonics of
        // samples near the float limit overflow to infinity.
        if (peak > k_loudest_unscaled_sample) {
            for (std::size_t n = 0; n < N; ++n) {
                scaled[n] = frame[n] / peak;
            }
            spectra.push_back(frame_spectrum(scaled));
        } else {
            spectra.push_back(frame_spectrum(frame));
        }
    }
    return from_spectra(spectra);
}

const std::vector<SharedWavetable>& builtin_wavetables() {
    // A function-local static: the first caller builds, concurrent callers wait.
    static const std::vector<SharedWavetable> tables = build_builtins();
    return tables;
}

} // namespace orvella::dsp
