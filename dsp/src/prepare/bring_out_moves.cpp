/*
 * Turns a track's measurements into a list of tonal and dynamic moves, with one entry point for a
 * single track and one for a bus. For a track, the clean-up moves passed in are treated as already
 * applied: their filter and EQ response is added to the measured spectrum, and four bands are then
 * compared in order with per-role targets. An accepted EQ move joins the working list, so later
 * bands are judged with it in place. Compression, transient shaping and level riding follow from
 * loudness, crest and level history. Two factors run through the code: the dose `k`, derived from
 * `amount`, and the depth `d`, which scales the style tables.
 */
#include "orvella/dsp/bring_out_moves.hpp"

#include "orvella/core/numeric.hpp"
#include "prepare/prepare_filters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <optional>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;
using Points = std::vector<std::pair<float, float>>;

// Filter responses are computed at this one rate, whatever the rate of the track, so predicted
// curves do not depend on the source file.
constexpr double k_response_rate = 48000.0;
constexpr std::optional<float> off = std::nullopt;

// Both edges are inclusive when band levels are summed. The bands leave gaps, such as 130 to 155
// Hz, and points in a gap count towards the whole spectrum but towards no band.
struct ToneBand {
    float lo_hz, hi_hz;
};
constexpr std::array<ToneBand, 4> k_bands { { { 60, 130 }, { 155, 410 }, { 1950, 5100 }, { 6200, 16500 } } };

// One role's tonal goal. The array position is the band index used by `k_bands`, `style_value` and
// `band_shape`. A band without a target is skipped before the style is looked at, so its style
// value has no effect either.
struct ToneSetting {
    std::array<std::optional<float>, 4> target; // band level against the whole spectrum, dB
    std::array<float, 4> boost;                  // largest boost at full dose
    std::array<float, 4> cut;                    // largest cut at full dose
    // Centre of the bell when band 2 is boosted; a cut looks for its own frequency in the
    // spectrum.
    float presence_hz;
    // Lift added to the low band whatever its measured level. It is scaled like the correction and
    // still subject to the boost limit.
    float low_extra_db;
};

// Indexed by TrackRole::index().
const std::array<ToneSetting, TrackRole::count> k_tone { {
    { { -25.0f, -4.0f, -11.0f, -23.0f }, { 0, 1, 3, 2 }, { 3, 3, 3, 3 }, 3500, 0 },          // vocal_male
    { { -35.0f, -5.0f, -10.0f, -21.0f }, { 0, 1.5f, 3, 2 }, { 3, 3, 3, 3 }, 3500, 0 },       // vocal_female
    { { -2.0f, -21.0f, -33.0f, off }, { 3, 0, 6, 0 }, { 2, 4, 2, 0 }, 3000, 2.5f },          // kick
    { { off, -5.5f, -8.5f, off }, { 0, 1, 4, 0 }, { 0, 3, 2, 0 }, 4000, 0 },                 // snare
    { { -3.0f, -6.0f, -28.0f, off }, { 2, 0, 3, 0 }, { 2, 4, 2, 0 }, 3500, 0 },              // toms
    { { off, -30.0f, -6.0f, -5.0f }, { 0, 0, 1, 1.5f }, { 0, 4, 3, 2 }, 4000, 0 },           // hihat
    { { -15.0f, -8.0f, -10.0f, -11.0f }, { 0, 0, 1.5f, 2 }, { 4, 3, 3, 2 }, 4000, 0 },       // overheads
    { { -5.0f, -8.0f, -12.0f, -16.0f }, { 2, 0, 2, 2 }, { 2, 3, 2, 2 }, 3500, 0 },           // drums
    { { -1.0f, -9.0f, off, off }, { 3, 1, 0, 0 }, { 2, 3, 0, 0 }, 1000, 2 },                 // bass
    { { -16.0f, -4.0f, -10.0f, -26.0f }, { 0, 1, 2, 0 }, { 3, 3, 3, 3 }, 2500, 0 },          // electric_guitar
    { { -16.0f, -2.0f, -13.5f, -20.0f }, { 0, 1, 2.5f, 2 }, { 2.5f, 2.5f, 3, 3 }, 3200, 0 }, // acoustic_guitar
    { { -14.0f, -4.0f, -13.0f, -24.0f }, { 1, 1, 2, 1.5f }, { 3, 3, 3, 3 }, 3000, 0 },       // keys
    { { -12.0f, -5.0f, -12.0f, -22.0f }, { 1, 1, 2, 1.5f }, { 3, 3, 3, 3 }, 3000, 0 },       // synth
    { { -18.0f, -5.0f, -12.0f, -22.0f }, { 0, 1, 1.5f, 1.5f }, { 3, 3, 3, 3 }, 3000, 0 },    // strings
    { { -25.0f, -8.0f, -9.0f, -20.0f }, { 0, 0, 1.5f, 1 }, { 3, 3, 3, 3 }, 2500, 0 },        // brass
    { { off, off, off, off }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 3000, 0 },                     // other
    { { -28.0f, -8.0f, -11.0f, -23.0f }, { 0, 1, 1.5f, 1.5f }, { 3, 3, 3, 3 }, 3000, 0 },    // backing_vocals
    { { -10.0f, -4.0f, -14.0f, -22.0f }, { 1.5f, 0, 2, 1.5f }, { 3, 3, 3, 3 }, 3500, 0 },    // hand_drums
    { { -3.0f, -8.0f, -18.0f, off }, { 2, 0, 3, 0 }, { 2, 3, 2, 0 }, 3500, 1.5f },           // cajon
    { { off, -40.0f, -6.0f, -4.0f }, { 0, 0, 0, 1.5f }, { 0, 6, 3, 2 }, 4000, 0 },           // shaker
    { { off, -40.0f, -6.0f, -4.0f }, { 0, 0, 0, 1.5f }, { 0, 6, 3, 2 }, 4000, 0 },           // tambourine
    { { off, -20.0f, -8.0f, -20.0f }, { 0, 0, 0, 0 }, { 0, 4, 3, 3 }, 3000, 0 },             // cowbell
    { { off, -12.0f, -7.0f, -14.0f }, { 0, 1, 2, 1.5f }, { 0, 3, 3, 3 }, 3500, 0 },          // claps
    { { off, off, off, off }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 3000, 0 },                     // whistling
} };

// Percentages at full dose. The attack is further scaled by crest and style, the sustain by the
// dose alone.
struct Transients {
    float attack_pct, sustain_pct;
};

// `reduction_db` is the gain reduction wanted at the track's peak, from which the threshold is
// worked out. `ratio` must stay above 1, because that calculation divides by `ratio - 1`.
struct DynamicsSetting {
    float ratio, reduction_db, attack_ms, release_ms;
    std::optional<float> range_limit_lu; // compress only above this loudness range; none: always
    std::optional<Transients> transients;
};

// Indexed by TrackRole::index().
const std::array<DynamicsSetting, TrackRole::count> k_dynamics { {
    { 3, 4, 10, 100, 4.0f, {} },                              // vocal_male
    { 3, 4, 10, 100, 4.0f, {} },                              // vocal_female
    { 4, 3, 20, 80, {}, Transients { 20, -10 } },             // kick
    { 4, 3, 15, 60, {}, Transients { 20, 0 } },               // snare
    { 3, 3, 15, 120, 4.0f, Transients { 15, -15 } },          // toms
    { 2, 2, 20, 100, 9.0f, {} },                              // hihat
    { 2, 2, 30, 150, 6.0f, {} },                              // overheads
    { 2, 3, 30, 120, 4.0f, {} },                              // drums
    { 4, 4, 25, 120, {}, {} },                                // bass
    { 2.5f, 2.5f, 25, 200, 5.0f, {} },                        // electric_guitar
    { 3, 3, 15, 100, 4.0f, {} },                              // acoustic_guitar
    { 2, 2.5f, 20, 150, 6.0f, {} },                           // keys
    { 2, 2.5f, 20, 150, 7.0f, {} },                           // synth
    { 2, 2, 30, 200, 7.0f, {} },                              // strings
    { 3, 3, 10, 120, 5.0f, {} },                              // brass
    { 2, 2, 20, 150, 6.0f, {} },                              // other
    { 3, 3, 15, 120, 4.0f, {} },                              // backing_vocals
    { 3, 3, 10, 100, {}, Transients { 15, 0 } },              // hand_drums
    { 4, 3, 15, 80, {}, Transients { 20, -10 } },             // cajon
    { 2, 2, 20, 100, 9.0f, {} },                              // shaker
    { 2, 2, 20, 100, 9.0f, {} },                              // tambourine
    { 2, 2, 15, 100, 9.0f, {} },                              // cowbell
    { 3, 3, 10, 100, {}, Transients { 10, 0 } },              // claps
    { 2, 2, 20, 150, 6.0f, {} },                              // whistling
} };

constexpr std::array<float, 5> k_comp_amount { -0.4f, 0.0f, 0.2f, 0.4f, 0.1f };
constexpr std::array<float, 5> k_comp_attack { 0.2f, 0.5f, -0.1f, 0.5f, 0.2f };
constexpr std::array<float, 5> k_transient { -0.5f, -0.5f, 0.0f, 0.8f, 0.2f };
constexpr std::array<float, 5> k_bus_weight { 0.0f, 1.0f, -0.5f, 2.0f, 1.5f };
constexpr std::array<float, 5> k_bus_air { 0.0f, 0.0f, 0.25f, 0.0f, 1.5f };

bool is_one_of(TrackRole role, std::initializer_list<Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), role.kind) != kinds.end();
}

// The style table's low-end roles; only they take a positive low-band style value.
bool is_low_end(TrackRole role) { return is_one_of(role, { Kind::Kick, Kind::Toms, Kind::Drums, Kind::Bass, Kind::Cajon }); }

// Roles whose low band is a bell at their loudest low point rather than a shelf.
bool has_low_bell(TrackRole role) {
    // HandDrums is listed here but not in `is_low_end`: its low band is shaped with a bell, yet a
    // positive low style value is still reduced to zero for it.
    return is_one_of(role, { Kind::Kick, Kind::Toms, Kind::Drums, Kind::Bass, Kind::HandDrums, Kind::Cajon });
}

// Style offset in dB for one band, before depth is applied. The style is limited here too, so a
// larger number reads the last row.
float style_value(TrackRole role, std::uint8_t style, std::size_t band) {
    static constexpr std::array<std::array<float, 4>, 5> table { { { 0, 0, 0, 0 },
                                                                   { 1.0f, 1.0f, -0.5f, 0 },
                                                                   { -0.5f, -1.0f, 0.5f, 0.25f },
                                                                   { 2.0f, -1.5f, 2.5f, 0 },
                                                                   { 1.5f, -0.5f, 0.5f, 1.5f } } };
    float v = table[std::min<std::size_t>(style, 4)][band];
    // Row 3 of the table is meant for the percussive and bass roles listed here; other roles get a
    // milder row, with -0.5 dB instead of -1.5 in band 1 and +0.5 instead of +2.5 in band 2.
    if (style == 3 && !is_one_of(role, { Kind::Kick, Kind::Snare, Kind::Toms, Kind::Drums, Kind::Bass,
                                         Kind::HandDrums, Kind::Cajon }))
        v = std::array<float, 4> { 0, -0.5f, 0.5f, 0 }[band];
    // For a vocal, style 1 would add 1 dB of lows; this drops it to 0, while the -0.5 dB of style
    // 2 passes unchanged.
    if (band == 0 && v > 0.0f && !is_low_end(role))
        v = 0.0f;
    return v;
}

// Rounds to steps of 0.5 dB: 1.3 doubles to 2.6, rounds to 3 and gives 1.5.
float half_db(float g) { return static_cast<float>(round_half_away(2.0 * g)) / 2.0f; }
float whole_hz(float hz) { return static_cast<float>(round_half_away(hz)); }

/** 20 log10 |H| on the unit circle at `hz`, the squared denominator at least 1e-30. */
double section_db(const Biquad& s, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / k_response_rate;
    // These stand for delays of one and two samples at `hz`. The leading denominator coefficient
    // is taken as 1, so the section must be normalised.
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const double num = std::norm(s.b0 + s.b1 * z1 + s.b2 * z2);
    const double den = std::max(std::norm(1.0 + s.a1 * z1 + s.a2 * z2), 1e-30);
    // The floor of 1e-12 limits the result to -240 dB, which keeps the logarithm finite where the
    // filter has an exact zero, such as a high-pass at 0 Hz.
    return 20.0 * std::log10(std::max(std::sqrt(num / den), 1e-12));
}

/** The loudest point of a curve within [lo, hi] Hz (the later of equals), or `none_hz`. */
float loudest_between(const Points& curve, float lo, float hi, float none_hz) {
    std::optional<std::pair<float, float>> best;
    for (const auto& p : curve)
        if (p.first >= lo && p.first <= hi && (!best || p.second >= best->second))
            best = p;
    return best ? best->first : none_hz;
}

/** The point standing out most from its neighbourhood within [lo, hi] Hz (the later of equals). */
float most_prominent_between(const Points& curve, float lo, float hi, float none_hz) {
    // The detrended values are read by the curve's own index, so a broad slope does not decide the
    // winner and the frequency still comes from the original point.
    const std::vector<float> flat = detrend_spectrum(curve);
    std::optional<float> best;
    float hz = none_hz;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (curve[i].first >= lo && curve[i].first <= hi && (!best || flat[i] >= *best)) {
            best = flat[i];
            hz = curve[i].first;
        }
    return hz;
}

// Sums power, not decibels, over the points inside the band: two points at -10 dB give about -7
// dB. The result is relative to the whole spectrum only if the points were first normalised by
// `spectrum_after_moves`. A band that no point falls into gives -120 dB, the same as an empty
// curve.
float band_level_db(const Points& points, std::size_t band) {
    if (points.empty())
        return -120.0f;
    double sum = 0.0;
    for (const auto& [hz, db] : points)
        if (hz >= k_bands[band].lo_hz && hz <= k_bands[band].hi_hz)
            sum += std::pow(10.0, static_cast<double>(db) / 10.0);
    return static_cast<float>(10.0 * std::log10(std::max(sum, 1e-12)));
}

// Chooses shape, frequency and label from the band and the sign of `g`; a zero would be handled as
// a cut. Boosts mostly use fixed frequencies, while cuts in the two middle bands go to the most
// prominent peak in the measured curve. The caller may replace the gain afterwards, but must keep
// its sign or frequency and label no longer fit.
EqBandMove band_shape(const TrackAnalysis& a, TrackRole role, std::uint8_t style, std::size_t band, float g,
                      float presence_hz) {
    const Points& fine = a.report.spectrum_curve;
    EqBandMove m;
    m.band = static_cast<StripBand>(band);
    m.gain_db = g;
    const bool up = g > 0.0f;
    switch (band) {
    case 0:
        if (has_low_bell(role)) {
            m.bell = true;
            m.q = 1.0f;
            // The last argument is the fallback when the curve has no point in the range. Style 2
            // searches a slightly lower range than the others.
            m.freq_hz = style == 2 ? loudest_between(fine, 40, 90, 40) : loudest_between(fine, 45, 120, 45);
        } else {
            m.bell = false;
            m.q = 0.7f;
            m.freq_hz = up ? 100.0f : 150.0f;
        }
        m.label = up ? "Weight" : "Boom";
        break;
    case 1:
        m.bell = true;
        m.q = up ? 1.0f : 1.2f;
        m.freq_hz = up ? 250.0f : most_prominent_between(fine, 160, 450, 300);
        m.label = up ? "Warmth" : "Mud";
        break;
    case 2:
        m.bell = true;
        m.q = up ? 0.8f : 1.2f;
        m.freq_hz = up ? presence_hz : most_prominent_between(fine, 2000, 5000, 3500);
        m.label = up ? "Presence" : "Harshness";
        break;
    default:
        m.bell = false;
        m.q = 0.7f;
        m.freq_hz = up ? 10000.0f : 8000.0f;
        m.label = up ? "Air" : "Softness";
        break;
    }
    m.freq_hz = whole_hz(m.freq_hz);
    return m;
}

// Builds a gain curve that pulls the level towards the track's median. It returns nothing if fewer
// than ten entries are above -60 dB, or if no stored point reaches 1 dB in either direction.
std::optional<MixMove> riding_move(std::span<const float> history, float k) {
    std::vector<float> sounding;
    for (const float v : history)
        if (v > -60.0f)
            sounding.push_back(v);
    if (sounding.size() < 10)
        return std::nullopt;
    // The percentile is taken from sorted values. `sounding` is a separate list, so `history`
    // keeps its time order for the loops below.
    std::sort(sounding.begin(), sounding.end());
    const float median = preparation_percentile(sounding, 0.5);
    std::vector<float> r(history.size());
    // Only 70 percent of the distance is corrected, at most 6 dB. With a median of -20 and a dose
    // of 1, an entry at -26 gets +4.2 dB. Entries 20 dB or more below the median get 0, so pauses
    // are not lifted.
    for (std::size_t t = 0; t < history.size(); ++t)
        r[t] = history[t] > median - 20.0f ? std::clamp((median - history[t]) * 0.7f * k, -6.0f, 6.0f) : 0.0f;
    RidingMove riding;
    bool audible = false;
    for (std::size_t t = 0; t < r.size(); ++t) {
        // Averages up to five entries centred on `t`, fewer at the ends: the first entry uses
        // three. Dividing by the real count keeps the edges from being pulled towards zero.
        const std::size_t lo = t >= 2 ? t - 2 : 0, hi = std::min(t + 3, r.size());
        float sum = 0.0f;
        for (std::size_t j = lo; j < hi; ++j)
            sum += r[j];
        const float s = sum / static_cast<float>(hi - lo);
        // Compares with the last stored point, not the previous entry, so a slow drift still
        // produces a new point once it adds up to 0.5 dB. The first entry is stored
        // unconditionally.
        if (!riding.points.empty() && std::fabs(s - riding.points.back().gain_db) < 0.5f)
            continue;
        const float value = static_cast<float>(round_half_away(10.0 * s)) / 10.0f;
        riding.points.push_back({ 0.2 * static_cast<double>(t) + 0.2, value });
        audible = audible || std::fabs(value) >= 1.0f;
    }
    if (!audible)
        return std::nullopt;
    return MixMove { std::move(riding) };
}

} // namespace

// Adds up the decibel response of the filter and EQ moves at one frequency, as for filters in
// series. Other kinds of move contribute nothing, so compression or resonance cuts in the list do
// not alter the prediction.
double moves_response_db(std::span<const MixMove> moves, double hz) {
    using prepare_detail::butterworth;
    double sum = 0.0;
    for (const MixMove& move : moves) {
        if (const auto* f = move.as<FiltersMove>()) {
            // Slope 0 runs the second-order section once, other values twice, which doubles its
            // decibels.
            const int passes = f->slope == 0 ? 1 : 2;
            if (f->hp_on)
                sum += passes * section_db(butterworth(true, f->hp_hz, k_response_rate), hz);
            if (f->lp_on)
                sum += passes * section_db(butterworth(false, f->lp_hz, k_response_rate), hz);
        } else if (const auto* e = move.as<EqBandMove>()) {
            const bool low = e->band == StripBand::low, high = static_cast<std::uint64_t>(e->band) >= 3;
            Biquad s;
            if (low && !e->bell)
                s = Biquad::design(FilterKind::low_shelf, e->freq_hz, 0.7, e->gain_db, k_response_rate);
            else if (high && !e->bell)
                s = Biquad::design(FilterKind::high_shelf, e->freq_hz, 0.7, e->gain_db, k_response_rate);
            else
                s = Biquad::design(FilterKind::peak, e->freq_hz, e->q, e->gain_db, k_response_rate);
            sum += section_db(s, hz);
        }
    }
    return sum;
}

// Applies the moves to the curve and then shifts it so that its total power is 0 dB. Because of
// that shift, boosting one band lowers the relative level of the others, and band levels can be
// compared with the targets in `k_tone`. An empty input gives an empty result.
std::vector<std::pair<float, float>> spectrum_after_moves(std::span<const std::pair<float, float>> points,
                                                          std::span<const MixMove> moves) {
    Points out;
    out.reserve(points.size());
    double total = 0.0;
    for (const auto& [hz, db] : points) {
        const float level = static_cast<float>(db + moves_response_db(moves, hz));
        out.emplace_back(hz, level);
        total += std::pow(10.0, static_cast<double>(level) / 10.0);
    }
    const auto shift = static_cast<float>(10.0 * std::log10(std::max(total, 1e-12)));
    for (auto& p : out)
        p.second -= shift;
    return out;
}

// Returns only the new moves, in the order EQ, compressor, transients, riding; the clean-up moves
// influence the result but are not repeated in it. An amount below the minimum gives an empty
// list.
MixMoves bring_out_moves(const TrackAnalysis& a, TrackRole role, std::uint8_t style,
                         std::span<const MixMove> clean_moves, float amount, float depth) {
    MixMoves out;
    if (amount < min_move_amount)
        return out;
    style = std::min<std::uint8_t>(style, 4);
    const float k = dose(amount);
    const float d = std::clamp(depth, 0.0f, 1.0f);
    // Style 0 weakens the correction as depth grows, to 60 percent of the dose at full depth. The
    // other styles leave it alone and add their own offsets.
    const float m = style == 0 ? (1.0f - 0.4f * d) * k : k;
    // Used for the cut limit only: at a small dose a cut may still reach half of its table value,
    // while the boost limit shrinks with the dose.
    const float kmin = std::max(k, 0.5f);
    const ToneSetting& tone = k_tone[role.index()];

    MixMoves working(clean_moves.begin(), clean_moves.end());
    for (std::size_t band = 0; band < 4; ++band) {
        if (!tone.target[band])
            continue;
        const Points w = spectrum_after_moves(a.report.third_octaves, working);
        const float level = band_level_db(w, band);
        const float e = *tone.target[band] - level;
        // Deviations under 1.5 dB are ignored. Beyond that only the excess counts, at 60 percent,
        // so the correction starts from zero without a jump: 4 dB too low gives (4 - 1.5) * 0.6 =
        // 1.5 dB.
        const float c = std::fabs(e) < 1.5f ? 0.0f : (e - std::copysign(1.5f, e)) * 0.6f;
        const float sv = style_value(role, style, band);
        // A kick at dose 1, style 0 and depth 0 whose low band sits at -6 dB against a target of
        // -2 gets 2.5 extra plus 1.5 correction, 4 dB in all, which the limit of 3 dB then holds
        // back.
        float g = (band == 0 ? tone.low_extra_db : 0.0f) * m + c * m + sv * d;
        const float lo = -tone.cut[band] * kmin, hi = (std::max(sv, 0.0f) + tone.boost[band]) * k;
        g = std::clamp(g, lo, hi);
        // 0.75 is the smallest gain that `half_db` rounds up to 1 dB; anything less is dropped
        // before a trial is computed.
        if (std::fabs(g) < 0.75f)
            continue;
        EqBandMove shape = band_shape(a, role, style, band, g, tone.presence_hz);
        if (!(band == 0 && has_low_bell(role))) {
            // How far the band really moves with this move: a bell or shelf
            // covers only part of the band, so ask for more to reach the goal.
            const MixMove trial[] = { MixMove { shape } };
            const float moved = band_level_db(spectrum_after_moves(w, trial), band) - level;
            // If 2 dB moves the band by only 1 dB, the gain becomes 2 * 2 / 1 = 4 dB, within
            // slightly wider limits. A tiny shift would make the quotient explode and one of
            // opposite sign would flip it, so in both cases the first gain stays.
            if (std::fabs(moved) > 0.1f && (moved > 0.0f) == (g > 0.0f))
                g = std::clamp(g * g / moved, 1.5f * lo, 1.25f * hi);
        }
        g = half_db(g);
        if (std::fabs(g) < 1.0f)
            continue;
        shape.gain_db = g;
        out.push_back(MixMove { shape });
        working.push_back(out.back());
    }

    const DynamicsSetting& dyn = k_dynamics[role.index()];
    const float f = (k_comp_amount[style] * d + 1.0f) * dyn.reduction_db * k;
    // Without a measured loudness range, a crest above 20 dB stands in for it.
    const bool dynamic_enough = !dyn.range_limit_lu ||
                                (a.report.range_lu ? *a.report.range_lu > *dyn.range_limit_lu
                                                   : a.report.crest_db > 20.0f);
    // The threshold is set so that the peak is reduced by `f`. With ratio 3 and `f` 4 it lies 4 *
    // 3 / 2 = 6 dB below the peak; those 6 dB come out as 2, which leaves 4 dB of reduction.
    if (f >= 0.5f && a.report.integrated_lufs && dynamic_enough)
        out.push_back(MixMove { CompressorMove {
            dyn.ratio, dyn.attack_ms * (k_comp_attack[style] * d + 1.0f), dyn.release_ms,
            std::clamp(a.peak_db - f * dyn.ratio / (dyn.ratio - 1.0f), -60.0f, -1.0f), f } });

    if (dyn.transients) {
        // A low crest means flattened hits and asks for more attack: a crest of 14 gives a factor
        // of 1, 11 or less gives 1.5, and 17.6 or more gives 0.4.
        const float x = std::clamp((20.0f - a.report.crest_db) / 6.0f, 0.4f, 1.5f);
        const auto attack = static_cast<float>(
            round_half_away(dyn.transients->attack_pct * x * k * (k_transient[style] * d + 1.0f)));
        // Below 5 percent the whole move is dropped, including its sustain part.
        if (attack >= 5.0f)
            out.push_back(MixMove { TransientsMove {
                attack, static_cast<float>(round_half_away(dyn.transients->sustain_pct * k)) } });
    }

    if (auto riding = riding_move(a.levels_400ms, k))
        out.push_back(std::move(*riding));
    return out;
}

// The bus version has no targets and no spectrum prediction. Drum buses get a low bell and a high
// shelf from dose and style alone, and any role with a measured loudness may get gentle
// compression.
MixMoves bus_bring_out_moves(const TrackAnalysis& a, TrackRole role, std::uint8_t style, float amount, float depth) {
    MixMoves out;
    if (amount < min_move_amount)
        return out;
    style = std::min<std::uint8_t>(style, 4);
    const float k = dose(amount);
    const float d = std::clamp(depth, 0.0f, 1.0f);
    if (role.family() == "Drums") {
        const float weight = half_db(std::clamp(k_bus_weight[style] * d + 1.5f * k, 0.0f, 4.0f));
        if (std::fabs(weight) >= 1.0f)
            out.push_back(MixMove { EqBandMove { true, whole_hz(loudest_between(a.report.spectrum_curve, 45, 90, 60)),
                                                 weight, 0.8f, StripBand::low, "Weight" } });
        const float air = half_db(std::clamp(k_bus_air[style] * d + k, -2.0f, 3.0f));
        if (std::fabs(air) >= 1.0f)
            out.push_back(MixMove { EqBandMove { false, 10000.0f, air, 0.8f, StripBand::high, "Air" } });
    }
    // With a fixed ratio of 2 the threshold lies 2 * `f` below the peak, the same relation as for
    // single tracks.
    if (a.report.integrated_lufs) {
        const float f = 1.5f * k * (k_comp_amount[style] * d + 1.0f);
        if (f >= 0.5f)
            out.push_back(MixMove { CompressorMove { 2.0f, (k_comp_attack[style] * d + 1.0f) * 30.0f, 200.0f,
                                                     std::clamp(a.peak_db - 2.0f * f, -60.0f, -1.0f), f } });
    }
    return out;
}

} // namespace orvella::dsp
