/*
 * Derives corrective moves from a track's analysis and a table of per-role limits: edge filters,
 * resonance cuts, plosive and sibilance control, a gate and silence stripping. `clean_up_moves`
 * tests these one after another and appends those whose measurements and dose pass their
 * thresholds, so the output order is fixed by the code. `filter_move` is shared with the bus
 * version, which uses nothing else.
 */
#include "orvella/dsp/clean_up_moves.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace orvella::dsp {
namespace {

// `factor` runs from 0 at the quiet level to 1 at the loud level. `range_db` is negative and is
// the attenuation at full dose.
struct GateSetting {
    float factor = 0.0f; // where between quiet and loud the threshold sits
    float range_db = 0.0f;
    float release_ms = 0.0f;
};

// `high_pass` and `low_pass` bound the cutoff before the dose is applied. Resonances outside
// `resonance_band` are left alone, and a missing `low_pass` or `gate` rules that step out for the
// role.
struct CleanUpSetting {
    HzRange high_pass;
    std::optional<HzRange> low_pass;
    std::uint8_t slope = 12; // dB/oct
    HzRange resonance_band;
    std::optional<GateSetting> gate;
};

// Indexed by TrackRole::index().
const std::array<CleanUpSetting, TrackRole::count> k_clean_up {{
    { { 40, 70 }, {}, 12, { 180, 8000 }, GateSetting { 0.3f, -6, 250 } },         // vocal_male
    { { 60, 90 }, {}, 12, { 250, 9000 }, GateSetting { 0.3f, -6, 250 } },         // vocal_female
    { { 20, 25 }, HzRange { 7000, 10000 }, 12, { 120, 1000 }, GateSetting { 0.35f, -20, 120 } }, // kick
    { { 40, 80 }, {}, 12, { 300, 1500 }, GateSetting { 0.35f, -12, 150 } },      // snare
    { { 35, 60 }, {}, 12, { 150, 1000 }, GateSetting { 0.35f, -15, 250 } },      // toms
    { { 150, 300 }, {}, 24, { 1000, 10000 }, {} },                                // hihat
    { { 60, 120 }, {}, 12, { 300, 8000 }, {} },                                   // overheads
    { { 20, 30 }, {}, 12, { 200, 6000 }, {} },                                    // drums
    { { 25, 35 }, HzRange { 5000, 12000 }, 12, { 150, 3000 }, {} },               // bass
    { { 60, 90 }, HzRange { 8000, 14000 }, 12, { 150, 6000 }, GateSetting { 0.3f, -10, 150 } }, // electric_guitar
    { { 50, 80 }, {}, 12, { 100, 6000 }, GateSetting { 0.3f, -8, 250 } },        // acoustic_guitar
    { { 25, 45 }, {}, 12, { 150, 6000 }, {} },                                    // keys
    { { 25, 60 }, {}, 12, { 150, 8000 }, {} },                                    // synth
    { { 35, 60 }, {}, 12, { 200, 8000 }, {} },                                    // strings
    { { 50, 90 }, {}, 12, { 200, 6000 }, {} },                                    // brass
    { { 25, 40 }, {}, 12, { 150, 8000 }, {} },                                    // other
    { { 70, 110 }, {}, 12, { 200, 9000 }, GateSetting { 0.35f, -12, 250 } },     // backing_vocals
    { { 50, 80 }, {}, 12, { 200, 2000 }, GateSetting { 0.35f, -12, 150 } },      // hand_drums
    { { 30, 45 }, {}, 12, { 150, 1500 }, {} },                                    // cajon
    { { 200, 400 }, {}, 24, { 1500, 10000 }, {} },                                // shaker
    { { 200, 400 }, {}, 24, { 1500, 10000 }, {} },                                // tambourine
    { { 150, 300 }, {}, 24, { 500, 5000 }, {} },                                  // cowbell
    { { 100, 200 }, {}, 12, { 300, 6000 }, {} },                                  // claps
    { { 200, 400 }, {}, 24, { 800, 6000 }, GateSetting { 0.35f, -12, 300 } },    // whistling
}};

float clamp_to(float v, HzRange r) {
    // The ranges are fixed tables of this program; a reversed one is a bug here.
    if (r.min_hz > r.max_hz)
        std::abort();
    return std::clamp(v, r.min_hz, r.max_hz);
}

bool is_voice(TrackRole role) {
    using K = TrackRole::Kind;
    return role.kind == K::VocalMale || role.kind == K::VocalFemale || role.kind == K::BackingVocals;
}

float round_half_db(float g) { return static_cast<float>(round_half_away(2.0 * g)) / 2.0f; }

// Cutoff limits for a bus, kept low because it has no low-pass and no per-role table. With the
// default range the filter switches on only if the scaled cutoff exceeds 21 Hz.
HzRange bus_high_pass(TrackRole role) {
    using K = TrackRole::Kind;
    switch (role.kind) {
    case K::VocalMale: case K::VocalFemale: case K::BackingVocals: case K::Whistling:
        return { 40, 60 };
    case K::ElectricGuitar: case K::AcousticGuitar:
        return { 30, 45 };
    default:
        return { 20, 25 };
    }
}

} // namespace

// Places the filters just outside the strong part of the spectrum, whose points must be in rising
// frequency order. Returns nothing if there is no usable point from 20 to 2000 Hz or if neither
// filter would be on.
std::optional<MixMove> filter_move(std::span<const std::pair<float, float>> spectrum,
                                   std::optional<HzRange> low_pass, std::uint8_t slope, HzRange high_pass,
                                   float k) {
    std::optional<float> peak;
    for (const auto& [hz, db] : spectrum)
        if (hz >= 20.0f && hz <= 2000.0f && !std::isnan(db))
            peak = peak ? std::max(*peak, db) : db;
    if (!peak)
        return std::nullopt;
    // A smaller dose moves the cutoffs outwards: `c` is 1 from full dose up and 0.75 at half. A 55
    // Hz high-pass then drops to about 41 Hz, and a 9000 Hz low-pass rises to 12000 Hz, possibly
    // beyond the table range.
    const float c = std::min(k, 1.0f) * 0.5f + 0.5f;

    std::optional<float> lo, hi;
    for (const auto& [hz, db] : spectrum) {
        // `lo` keeps the first point within 24 dB of the peak, an octave lower; `hi` is
        // overwritten until the last point within 40 dB.
        if (!lo && db >= *peak - 24.0f)
            lo = 0.5f * hz;
        if (db >= *peak - 40.0f)
            hi = 1.5f * hz;
    }
    FiltersMove f;
    f.slope = slope;
    // The peak point itself is strong, so a low edge always exists.
    f.hp_hz = clamp_to(*lo, high_pass) * c;
    f.hp_on = f.hp_hz > 21.0f;
    if (low_pass && hi) {
        f.lp_hz = clamp_to(*hi, *low_pass) / c;
        f.lp_on = f.lp_hz < 19000.0f;
    }
    if (!f.hp_on && !f.lp_on)
        return std::nullopt;
    return MixMove { f };
}

MixMoves clean_up_moves(const TrackAnalysis& a, TrackRole role, float amount) {
    MixMoves moves;
    if (amount < min_move_amount)
        return moves;
    const float k = dose(amount);
    const CleanUpSetting& s = k_clean_up[role.index()];

    if (auto f = filter_move(a.report.spectrum_curve, s.low_pass, s.slope == 24 ? 1 : 0, s.high_pass, k))
        moves.push_back(std::move(*f));

    int resonances = 0;
    for (const ResonanceDynamics& r : a.resonance_dynamics) {
        if (resonances == 3)
            break;
        // The negated comparison also rejects a NaN, which `r.db_above < 7.0f` would let through.
        if (r.freq_hz < s.resonance_band.min_hz || r.freq_hz > s.resonance_band.max_hz || !(r.db_above >= 7.0f))
            continue;
        // A resonance 9 dB above its surroundings gives (9 - 4) * -0.8 = -4 dB at dose 1. Cuts
        // weaker than 1.5 dB after rounding are skipped and do not use up one of the three places,
        // which go to the first matches in list order.
        const float g = round_half_db(std::max(std::clamp(r.db_above - 4.0f, 1.5f, 6.0f) * -0.8f * k, -8.0f));
        if (!(g <= -1.5f))
            continue;
        ResonanceMove cut;
        // A resonance whose level varies by more than 4 dB is cut only when it rises above its
        // median by 2 dB; a steady one gets a constant cut and needs no threshold.
        cut.dynamic = r.spread_db > 4.0f;
        cut.threshold_db = cut.dynamic ? std::clamp(r.median_db + 2.0f, -60.0f, 0.0f) : 0.0f;
        cut.freq_hz = r.freq_hz;
        cut.gain_db = g;
        moves.push_back(MixMove { cut });
        ++resonances;
    }

    if (is_voice(role) && k >= 0.125f && a.has_plosives) {
        PlosivesMove cut;
        cut.dynamic = true;
        cut.threshold_db = std::clamp(a.plosive_threshold_db, -60.0f, 0.0f);
        cut.freq_hz = 120.0f;
        cut.gain_db = std::max(-8.0f * k, -12.0f);
        moves.push_back(MixMove { cut });
    }

    if (a.has_sibilance && k >= 0.125f) {
        // Empty means no de-esser; otherwise the value is the voice flag handed to the move. A
        // voice whose sibilance fraction is outside 0.005 to 0.4 stays empty, since the second
        // branch accepts only hihat and overheads.
        std::optional<bool> voice;
        if (is_voice(role) && a.sibilance_fraction >= 0.005f && a.sibilance_fraction < 0.4f)
            voice = true;
        else if (role.kind == TrackRole::Kind::Hihat || role.kind == TrackRole::Kind::Overheads)
            voice = false;
        if (voice)
            moves.push_back(MixMove { DeEsserMove { *voice, std::clamp(0.85f * a.sibilance_hz, 4000.0f, 9000.0f),
                                                    std::clamp(a.sibilance_db - 4.0f * k, -30.0f, -1.0f),
                                                    std::min(6.0f * k, 12.0f) } });
    }

    // With quiet at -50, loud at -20 and a factor of 0.3, the threshold is -50 + 0.3 * 30 = -41
    // dB. The gate needs more than 12 dB between the two levels and at least 3 dB of range, so a
    // role with -6 dB gets none below half dose.
    if (s.gate && a.has_level_stats && a.quiet_db > -80.0f) {
        const float spread = a.loud_db - a.quiet_db;
        const float r = std::min(k, 1.0f) * s.gate->range_db;
        if (spread > 12.0f && r <= -3.0f)
            moves.push_back(MixMove { GateMove { std::clamp(a.quiet_db + s.gate->factor * spread, -80.0f, 0.0f),
                                                 static_cast<float>(round_half_away(r)), s.gate->release_ms } });
    }

    // Depends on the analysis alone; the dose does not scale it.
    if (a.silent_fraction > 0.25f && a.report.seconds > 10.0)
        moves.push_back(MixMove { StripSilenceMove { a.silent_fraction } });
    return moves;
}

MixMoves bus_clean_up_moves(const TrackAnalysis& a, TrackRole role, float amount) {
    MixMoves moves;
    if (amount < min_move_amount)
        return moves;
    if (auto f = filter_move(a.report.spectrum_curve, std::nullopt, 0, bus_high_pass(role), dose(amount)))
        moves.push_back(std::move(*f));
    return moves;
}

} // namespace orvella::dsp
