/*
 * Computes coefficients for second-order filter sections, scaled so that the leading denominator
 * coefficient is 1. design applies the bilinear formulas directly. design_matched instead places
 * the poles first and then fits the numerator to the magnitude of an analogue prototype, handing
 * the kinds it does not fit to design. first_order fills the same structure with the second-order
 * terms at zero, and magnitude_db evaluates a finished section. Nothing is stored between calls.
 */
#include <orvella/dsp/biquad.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr double pi = std::numbers::pi;

// Raised to 1 Hz first, then lowered to the top of the band: at absurdly low
// rates the top wins, as it must for a stable section.
double held(double freq_hz, double top_hz) {
    return std::min(std::max(freq_hz, 1.0), top_hz);
}

// The arguments run numerator first, but the initialiser lists a1 and a2 before the b terms;
// mixing up the two orders would compile silently.
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return Biquad{ a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0 };
}

/** The analogue prototype (N2 s^2 + N1 s + N0) / (D2 s^2 + D1 s + D0), with s
    normalised to the centre frequency. */
struct Prototype {
    double n2, n1, n0, d2, d1, d0;

    /** Squared magnitude at the normalised frequency w. */
    double power(double w) const {
        const double w2 = w * w;
        const double num = (n0 - n2 * w2) * (n0 - n2 * w2) + (n1 * w) * (n1 * w);
        const double den = (d0 - d2 * w2) * (d0 - d2 * w2) + (d1 * w) * (d1 * w);
        return num / std::max(den, 1e-300);
    }
};

// With a = 10^(dB/40) the peak's centre gain is (a/q) / (1/(a q)) = a^2, which is the full gain:
// +12 dB gives a = 1.995 and a^2 = 3.98. The default case is the low pass, the one other kind
// design_matched sends here.
Prototype prototype(FilterKind kind, double a, double q) {
    const double sa = std::sqrt(a);
    switch (kind) {
    case FilterKind::peak: return { 1, a / q, 1, 1, 1 / (a * q), 1 };
    case FilterKind::low_shelf: return { a, a * sa / q, a * a, a, sa / q, 1 };
    case FilterKind::high_shelf: return { a * a, a * sa / q, a, 1, sa / q, a };
    default: return { 0, 0, 1, 1, 1 / q, 1 };
    }
}

/** The squared-magnitude basis of a section at angular frequency w:
    phi1 = sin^2(w/2), phi0 = 1 - phi1, phi2 = 4 phi0 phi1. */
struct Phi {
    double p0, p1, p2;
    // At w = 0 the basis is (1, 0, 0) and at w = pi it is (0, 1, 0), so B0 alone sets the response
    // at DC and B1 alone at half the sample rate.
    explicit Phi(double w) {
        const double s = std::sin(w / 2);
        p1 = s * s;
        p0 = 1 - p1;
        p2 = 4 * p0 * p1;
    }
};

} // namespace

Biquad Biquad::design(FilterKind kind, double freq_hz, double q, double gain_db,
                      double rate_hz) noexcept {
    // Staying below half the rate keeps sin(w) above zero, and with it alpha; at alpha = 0 the
    // poles would lie on the unit circle.
    const double f = held(freq_hz, 0.49 * rate_hz);
    const double a = std::pow(10.0, gain_db / 40);
    const double w = 2 * pi * f / rate_hz;
    const double c = std::cos(w);
    const double s = std::sin(w);
    const double alpha = s / (2 * std::max(q, 0.05));
    const double sa2 = 2 * std::sqrt(a) * alpha;
    switch (kind) {
    case FilterKind::peak:
        return normalised(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c,
                          1 - alpha / a);
    case FilterKind::low_shelf:
        return normalised(a * ((a + 1) - (a - 1) * c + sa2), 2 * a * ((a - 1) - (a + 1) * c),
                          a * ((a + 1) - (a - 1) * c - sa2), (a + 1) + (a - 1) * c + sa2,
                          -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - sa2);
    case FilterKind::high_shelf:
        return normalised(a * ((a + 1) + (a - 1) * c + sa2), -2 * a * ((a - 1) + (a + 1) * c),
                          a * ((a + 1) + (a - 1) * c - sa2), (a + 1) - (a - 1) * c + sa2,
                          2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sa2);
    case FilterKind::low_pass:
        return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    case FilterKind::high_pass:
        return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    case FilterKind::notch:
        return normalised(1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha);
    case FilterKind::band_pass:
        return normalised(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    case FilterKind::all_pass:
        // The numerator is the denominator reversed, so the magnitude is 1 throughout and only the
        // phase changes.
        return normalised(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha);
    }
    return Biquad{};
}

Biquad Biquad::design_matched(FilterKind kind, double freq_hz, double q, double gain_db,
                              double rate_hz) noexcept {
    if (kind != FilterKind::peak && kind != FilterKind::low_shelf &&
        kind != FilterKind::high_shelf && kind != FilterKind::low_pass) {
        return design(kind, freq_hz, q, gain_db, rate_hz);
    }
    const double amp = std::pow(10.0, gain_db / 40);
    const Prototype p = prototype(kind, amp, std::max(q, 0.05));
    const double f = held(freq_hz, 0.499 * rate_hz);
    const double w0 = 2 * pi * f / rate_hz;

    // Poles by impulse invariance.
    const double wp = w0 * std::sqrt(p.d0 / p.d2);
    const double zeta = p.d1 / (2 * std::sqrt(p.d2 * p.d0));
    const double e = std::exp(-zeta * wp);
    Biquad out;
    // Up to zeta = 1 the poles are a complex pair at the damped frequency, above it two real
    // poles, hence cosh. The cap at pi matters for boosted high shelves, whose poles lie above w0
    // by sqrt(a).
    out.a1 = zeta <= 1 ? -2 * e * std::cos(std::min(wp * std::sqrt(1 - zeta * zeta), pi))
                       : -2 * e * std::cosh(wp * std::sqrt(zeta * zeta - 1));
    out.a2 = e * e;

    // Denominator's squared magnitude in the phi basis; the numerator's
    // coefficients B0..B2 are fitted to the prototype in the same basis.
    const double a0 = (1 + out.a1 + out.a2) * (1 + out.a1 + out.a2);
    const double a1 = (1 - out.a1 + out.a2) * (1 - out.a1 + out.a2);
    const double a2 = -4 * out.a2;
    const auto den = [&](const Phi& phi) { return a0 * phi.p0 + a1 * phi.p1 + a2 * phi.p2; };

    const double big_b0 = a0 * p.power(0);
    double big_b1 = a1 * p.power(pi / w0);
    double big_b2 = 0;
    if (kind == FilterKind::peak) {
        // Value and slope matched at the centre.
        const double g = p.power(1);
        const Phi phi(w0);
        const double r1 = den(phi) * g;
        const double r2 = (-a0 + a1 + 4 * (phi.p0 - phi.p1) * a2) * g;
        // Two linear equations, value and slope at w0, are solved for B2 first because B1 depends
        // on it. The prototype's peak is flat at its centre, so its own slope adds no term. This
        // B1 replaces the one taken from half the sample rate.
        big_b2 = (r1 - r2 * phi.p1 - big_b0) / (4 * phi.p1 * phi.p1);
        big_b1 = r2 + big_b0 + 4 * (phi.p1 - phi.p0) * big_b2;
    } else {
        // Weighted least squares over 24 points from w0/16 to 16 w0.
        double s1 = 0;
        double s2 = 0;
        for (int i = 0; i < 24; ++i) {
            const double wi = std::min(w0 / 16 * std::pow(2.0, 8.0 * i / 23), 0.98 * pi);
            const Phi phi(wi);
            const double t = p.power(wi / w0) * den(phi);
            // Dividing by the squared target makes the errors relative, so a deep stopband counts
            // as much as the passband. B0 and B1 stay fixed and only B2 is fitted.
            const double weight = 1 / std::max(t * t, 1e-24);
            const double r = t - phi.p0 * big_b0 - phi.p1 * big_b1;
            s1 += weight * r * phi.p2;
            s2 += weight * phi.p2 * phi.p2;
        }
        big_b2 = s1 / std::max(s2, 1e-30);
    }

    // Undoes the basis: r0 and r1 are the numerator's values at z = 1 and z = -1, so mid is b0 +
    // b2, while B2 is -4 b0 b2. b0 is then the larger root of a quadratic. The floors at 0 catch a
    // fit that comes out negative.
    const double r0 = std::sqrt(std::max(big_b0, 0.0));
    const double r1 = std::sqrt(std::max(big_b1, 0.0));
    const double mid = (r0 + r1) / 2;
    out.b0 = (mid + std::sqrt(std::max(mid * mid + big_b2, 0.0))) / 2;
    out.b1 = (r0 - r1) / 2;
    out.b2 = out.b0 > 1e-30 ? -big_b2 / (4 * out.b0) : 0;
    return out;
}

// Low and high pass share the denominator and their numerators add up to it, so the two outputs
// sum to the input. At a quarter of the sample rate k is 1, a1 is 0 and the low pass averages two
// neighbouring samples.
Biquad Biquad::first_order(bool high_pass, double freq_hz, double rate_hz) noexcept {
    const double k = std::tan(pi * held(freq_hz, 0.49 * rate_hz) / rate_hz);
    Biquad out;
    out.a1 = (k - 1) / (k + 1);
    out.a2 = 0;
    out.b0 = high_pass ? 1 / (1 + k) : k / (1 + k);
    out.b1 = high_pass ? -1 / (1 + k) : k / (1 + k);
    out.b2 = 0;
    return out;
}

double Biquad::magnitude_db(const Biquad& s, double freq_hz, double rate_hz) noexcept {
    const double w = 2 * pi * freq_hz / rate_hz;
    const double c1 = std::cos(w), s1 = std::sin(w);
    const double c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    const double num_re = s.b0 + s.b1 * c1 + s.b2 * c2;
    const double num_im = -(s.b1 * s1 + s.b2 * s2);
    const double den_re = 1 + s.a1 * c1 + s.a2 * c2;
    const double den_im = -(s.a1 * s1 + s.a2 * s2);
    const double num = num_re * num_re + num_im * num_im;
    const double den = den_re * den_re + den_im * den_im;
    const double m = std::sqrt(num / std::max(den, 1e-30));
    // The floor makes an exact zero, such as a notch's centre, read -240 dB.
    return 20 * std::log10(std::max(m, 1e-12));
}

} // namespace orvella::dsp
