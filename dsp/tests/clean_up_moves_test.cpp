/*
 * Builds track analyses by hand and checks which mix moves filter_move, clean_up_moves and
 * bus_clean_up_moves derive from them. Most tests start from quiet_analysis(), switch on just the
 * fields one rule reads, and call the function with a role and an amount. The result is first
 * reduced by tags() to its sequence of kinds, then single moves are opened with as<>() to compare
 * their numbers. Amounts reach the rules as a dose k: 0.005 gives 0.01, 0.5 gives 1 and 1.0 gives
 * 1.7. Limits are probed from both sides, so a changed constant in the rules shows up here as a
 * changed number.
 */
#include "orvella/dsp/clean_up_moves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;
using Spectrum = std::vector<std::pair<float, float>>;

/** 24 points per octave from 20 Hz; 0 dB between lo_hz and hi_hz, `rest` elsewhere. */
Spectrum plateau(float lo_hz, float hi_hz, float rest = -60.0f) {
    Spectrum s;
    // 240 points at 24 per octave cover ten octaves, the last one near 19.9 kHz. The grid misses
    // round numbers: around 200 Hz it has 195.8 and 201.6, so expected edges have to be taken from
    // the grid.
    for (int j = 0; j < 240; ++j) {
        const float hz = 20.0f * std::pow(2.0f, static_cast<float>(j) / 24.0f);
        // Both ends of the plateau are inclusive.
        s.emplace_back(hz, hz >= lo_hz && hz <= hi_hz ? 0.0f : rest);
    }
    return s;
}

// Needs the points in rising frequency, since it stops at the first match. On the grid of
// plateau(), 200 Hz gives 201.6 Hz; 0 means that no point lies that high.
float first_at_or_above(const Spectrum& s, float hz) {
    for (const auto& p : s)
        if (p.first >= hz)
            return p.first;
    return 0.0f;
}

// Runs through the whole curve and keeps the latest match, so it also relies on rising
// frequencies. 8000 Hz gives about 7896 Hz here; 0 means no point lies that low.
float last_at_or_below(const Spectrum& s, float hz) {
    float found = 0.0f;
    for (const auto& p : s)
        if (p.first <= hz)
            found = p.first;
    return found;
}

/** An analysis that asks for nothing: no resonances, sibilance, plosives or statistics. */
TrackAnalysis quiet_analysis() {
    TrackAnalysis a;
    // With a silent fraction of 0 the sixty seconds below bring no strip-silence move, although
    // they pass its length limit.
    a.silent_fraction = 0.0f;
    a.report.seconds = 60.0;
    return a;
}

// Keeps the order of the moves, so comparing with a list of tags checks which moves came, how
// many, and in what sequence.
std::vector<std::uint8_t> tags(const MixMoves& moves) {
    std::vector<std::uint8_t> out;
    for (const auto& m : moves)
        out.push_back(m.tag());
    return out;
}

TEST(FilterMove, EdgesRangesAndDose) {
    const Spectrum mids = plateau(200.0f, 8000.0f);
    // The low-pass is expected at 1.5 times the last strong point: 1.5 x 7896 is about 11844 Hz,
    // which lies inside the range 5000 to 16000 and is therefore not held.
    const float high_edge = 1.5f * last_at_or_below(mids, 8000.0f);
    struct Case {
        const char* what;
        std::optional<HzRange> low_pass;
        HzRange high_pass;
        float k;
        std::optional<FiltersMove> expect;
    };
    // The expected values follow c = 0.5 + k / 2, held at 1: the high-pass is multiplied by c and
    // the low-pass divided by it, so a smaller dose moves both away from the signal. At k = 0.5, c
    // is 0.75 and 70 Hz becomes 52.5 Hz. At k = 1.7, c stays 1 and the edge is half of 201.6 Hz.
    const Case cases[] = {
        // The lowest strong point is at 200 Hz: an octave below is 100, held to 70.
        { "high-pass only", {}, { 40, 70 }, 1.0f, FiltersMove { 0, true, 70.0f, false, 20000.0f } },
        { "high-pass at c 0.75", {}, { 40, 70 }, 0.5f, FiltersMove { 0, true, 70.0f * 0.75f, false, 20000.0f } },
        { "high-pass inside its range", {}, { 40, 150 }, 1.7f,
          FiltersMove { 0, true, 0.5f * first_at_or_above(mids, 200.0f), false, 20000.0f } },
        { "both", HzRange { 7000, 10000 }, { 20, 25 }, 1.0f, FiltersMove { 0, true, 25.0f, true, 10000.0f } },
        { "low-pass inside its range", HzRange { 5000, 16000 }, { 40, 70 }, 1.0f,
          FiltersMove { 0, true, 70.0f, true, high_edge } },
        // c = 0.6: the low-pass rises to 16667 Hz, still on; the high-pass falls to 15 Hz, off.
        { "low-pass raised", HzRange { 7000, 10000 }, { 20, 25 }, 0.2f,
          FiltersMove { 0, false, 25.0f * 0.6f, true, 10000.0f / 0.6f } },
        // c = 0.5: 20000 Hz is no low-pass and 12.5 Hz no high-pass.
        { "nothing left at k 0", HzRange { 7000, 10000 }, { 20, 25 }, 0.0f, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto move = filter_move(mids, c.low_pass, 0, c.high_pass, c.k);
        // Has to be an assertion, because the checks below read c.expect whenever a move came
        // back.
        ASSERT_EQ(move.has_value(), c.expect.has_value());
        if (!move)
            continue;
        const FiltersMove* f = move->as<FiltersMove>();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->hp_on, c.expect->hp_on);
        EXPECT_FLOAT_EQ(f->hp_hz, c.expect->hp_hz);
        EXPECT_EQ(f->lp_on, c.expect->lp_on);
        // The frequency of a low-pass that is off is left open; the 20000 in those rows is not
        // compared. The high-pass frequency is compared even when off, as in the row that ends at
        // 15 Hz.
        if (f->lp_on) {
            EXPECT_FLOAT_EQ(f->lp_hz, c.expect->lp_hz);
        }
    }
}

TEST(FilterMove, IgnoresNaNAndNeedsAPointBetween20HzAnd2kHz) {
    Spectrum s = plateau(200.0f, 8000.0f);
    // Point 10 sits near 26.7 Hz, well under the plateau, so leaving it out must not change the
    // edge.
    s[10].second = std::numeric_limits<float>::quiet_NaN(); // would poison a plain maximum
    const auto move = filter_move(s, {}, 1, { 40, 70 }, 1.0f);
    ASSERT_TRUE(move);
    // Same result as with a whole curve: an octave below 201.6 Hz is 100.8 Hz, held to 70.
    EXPECT_FLOAT_EQ(move->as<FiltersMove>()->hp_hz, 70.0f);
    EXPECT_EQ(move->as<FiltersMove>()->slope, 1);

    // Both points lie above 2 kHz. Without a usable point below that there is no move at all, not
    // even the low-pass whose range is passed in.
    const Spectrum highs { { 2500.0f, 0.0f }, { 5000.0f, -3.0f } };
    EXPECT_FALSE(filter_move(highs, HzRange { 7000, 10000 }, 0, { 40, 70 }, 1.0f));
    EXPECT_FALSE(filter_move({}, {}, 0, { 40, 70 }, 1.0f));
}

TEST(CleanUpMoves, AmountBelowTheThresholdGivesNothing) {
    TrackAnalysis a = quiet_analysis();
    a.report.spectrum_curve = plateau(200.0f, 8000.0f);
    a.resonance_dynamics = { { 500.0f, 12.0f, -30.0f, 2.0f } };
    EXPECT_TRUE(clean_up_moves(a, { Kind::VocalMale }, 0.004f).empty());
    EXPECT_TRUE(bus_clean_up_moves(a, { Kind::VocalMale }, 0.004f).empty());

    // 0.005 works with k = 0.01, c = 0.505: only the filter survives.
    const MixMoves moves = clean_up_moves(a, { Kind::VocalMale }, 0.005f);
    // The 12 dB resonance would get 6 x -0.8 x 0.01 = -0.048 dB, which rounds to nothing, so no
    // cut accompanies the filter.
    ASSERT_EQ(tags(moves), std::vector<std::uint8_t>({ 0 }));
    EXPECT_FLOAT_EQ(moves[0].as<FiltersMove>()->hp_hz, 70.0f * 0.505f);
}

TEST(CleanUpMoves, ResonanceCutsFollowTheDose) {
    struct Case { float amount, db_above; std::optional<float> gain; };
    // Gains come in steps of 0.5 dB. A resonance 7 dB above counts as 3, one 20 dB above as 6,
    // each times -0.8 and k: 3 x -0.8 x 0.6 = -1.44 becomes -1.5. At 6.9 dB the same sum would
    // still round to -2.5, so that row shows a separate limit at 7 dB.
    const Case cases[] = {
        { 0.5f, 7.0f, -2.5f }, // -2.4
        { 0.3f, 7.0f, -1.5f }, // -1.44
        { 0.25f, 7.0f, {} },   // -1.2 rounds to -1
        { 0.5f, 6.9f, {} },
        { 1.0f, 20.0f, -8.0f }, // 6 x -0.8 x 1.7 = -8.16, held at -8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        TrackAnalysis a = quiet_analysis();
        a.resonance_dynamics = { { 500.0f, c.db_above, -30.0f, 2.0f } };
        const MixMoves moves = clean_up_moves(a, { Kind::VocalMale }, c.amount);
        ASSERT_EQ(moves.size(), c.gain ? 1u : 0u);
        if (c.gain) {
            const auto* cut = moves[0].as<ResonanceMove>();
            ASSERT_TRUE(cut);
            // Exact comparison works because multiples of 0.5 have no rounding error in a float.
            EXPECT_EQ(cut->gain_db, *c.gain);
            EXPECT_EQ(cut->freq_hz, 500.0f);
            EXPECT_FALSE(cut->dynamic);
        }
    }
}

TEST(CleanUpMoves, AtMostThreeResonancesInsideTheRoleBand) {
    TrackAnalysis a = quiet_analysis();
    a.resonance_dynamics = {
        { 150.0f, 10.0f, -30.0f, 2.0f },  // below the male vocal band (180..8000)
        { 180.0f, 10.0f, -30.0f, 6.0f },  // dynamic: spread above 4
        { 900.0f, 10.0f, 5.0f, 8.0f },    // dynamic, threshold held at 0
        { 2000.0f, 10.0f, -30.0f, 4.0f }, // a spread of exactly 4 is fixed
        { 4000.0f, 10.0f, -30.0f, 2.0f }, // a fourth one
    };
    const MixMoves moves = clean_up_moves(a, { Kind::VocalMale }, 0.5f);
    // 150 Hz is outside the band and takes up none of the three places; 180 Hz, right on its edge,
    // counts as inside. 4000 Hz would qualify but comes fourth.
    ASSERT_EQ(tags(moves), std::vector<std::uint8_t>({ 1, 1, 1 }));
    const float freqs[] = { 180.0f, 900.0f, 2000.0f };
    const bool dynamic[] = { true, true, false };
    // The first threshold is 2 dB above the resonance's level of -30. The last entry belongs to a
    // fixed cut and is never compared.
    const float thresholds[] = { -28.0f, 0.0f, 0.0f };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* cut = moves[i].as<ResonanceMove>();
        EXPECT_EQ(cut->freq_hz, freqs[i]);
        EXPECT_EQ(cut->dynamic, dynamic[i]);
        if (cut->dynamic) {
            EXPECT_EQ(cut->threshold_db, thresholds[i]);
        }
        EXPECT_EQ(cut->gain_db, -5.0f); // 6 x -0.8 = -4.8
    }
}

TEST(CleanUpMoves, PlosivesAndSibilanceByRole) {
    // In voice, an empty value means that no de-esser is expected; true or false is the flag the
    // de-esser must carry.
    struct Case { Kind role; float amount, fraction; bool plosives; std::optional<bool> voice; };
    // For the vocal roles the sibilant fraction must be neither too small nor too large. Hi-hat
    // and overheads get their de-esser at 0.9 and at 0.0 alike, so there the fraction plays no
    // part.
    const Case cases[] = {
        { Kind::VocalFemale, 0.5f, 0.2f, true, true },
        { Kind::BackingVocals, 0.5f, 0.39f, true, true },
        { Kind::VocalMale, 0.5f, 0.4f, true, {} },     // too much hiss to be sibilants
        { Kind::VocalMale, 0.5f, 0.004f, true, {} },
        { Kind::VocalMale, 0.06f, 0.2f, false, {} },   // k = 0.12, below 0.125
        { Kind::Hihat, 0.5f, 0.9f, false, false },
        { Kind::Overheads, 0.5f, 0.0f, false, false },
        { Kind::ElectricGuitar, 0.5f, 0.2f, false, {} },
        { Kind::Whistling, 0.5f, 0.2f, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TrackRole{ c.role }.id());
        TrackAnalysis a = quiet_analysis();
        a.has_plosives = true;
        a.plosive_threshold_db = -70.0f;
        a.has_sibilance = true;
        a.sibilance_fraction = c.fraction;
        a.sibilance_hz = 6500.0f;
        a.sibilance_db = -8.0f;
        const MixMoves moves = clean_up_moves(a, { c.role }, c.amount);
        std::vector<std::uint8_t> expect;
        if (c.plosives)
            expect.push_back(2);
        if (c.voice)
            expect.push_back(3);
        ASSERT_EQ(tags(moves), expect);
        if (c.plosives) {
            const auto* p = moves[0].as<PlosivesMove>();
            EXPECT_TRUE(p->dynamic);
            // Measured at -70 dB and held at the lower limit of -60.
            EXPECT_EQ(p->threshold_db, -60.0f);
            EXPECT_EQ(p->freq_hz, 120.0f);
            EXPECT_EQ(p->gain_db, -8.0f);
        }
        if (c.voice) {
            const auto* d = moves.back().as<DeEsserMove>();
            EXPECT_EQ(d->voice, *c.voice);
            // 0.85 x 6500 Hz. The numbers in this block fit k = 1, so a row that expects moves
            // must keep the amount 0.5.
            EXPECT_FLOAT_EQ(d->freq_hz, 5525.0f);
            EXPECT_FLOAT_EQ(d->threshold_db, -12.0f);
            EXPECT_FLOAT_EQ(d->range_db, 6.0f);
        }
    }
}

TEST(CleanUpMoves, DeEsserAndPlosiveLimits) {
    TrackAnalysis a = quiet_analysis();
    a.has_plosives = true;
    a.plosive_threshold_db = 3.0f;
    a.has_sibilance = true;
    a.sibilance_fraction = 0.1f;
    a.sibilance_hz = 12000.0f;
    a.sibilance_db = 2.0f;
    // At k = 1.7 the values run into their limits: 0.85 x 12000 = 10200 Hz is held at 9000. The
    // de-esser's threshold and range scale without being held: 2 - 4 x 1.7 = -4.8 and 6 x 1.7 =
    // 10.2.
    const MixMoves moves = clean_up_moves(a, { Kind::VocalMale }, 1.0f); // k = 1.7
    ASSERT_EQ(tags(moves), std::vector<std::uint8_t>({ 2, 3 }));
    EXPECT_EQ(moves[0].as<PlosivesMove>()->threshold_db, 0.0f);
    EXPECT_FLOAT_EQ(moves[0].as<PlosivesMove>()->gain_db, -12.0f); // -13.6 held
    EXPECT_EQ(moves[1].as<DeEsserMove>()->freq_hz, 9000.0f);
    EXPECT_FLOAT_EQ(moves[1].as<DeEsserMove>()->threshold_db, -4.8f);
    EXPECT_FLOAT_EQ(moves[1].as<DeEsserMove>()->range_db, 10.2f);
}

TEST(CleanUpMoves, GateNeedsAWideSpreadAndThreeDecibels) {
    struct Case { Kind role; float amount, quiet, loud; std::optional<GateMove> expect; };
    // The vocal threshold of -41 is 9 dB above the quiet level, 0.3 of the 30 dB spread; for the
    // kick it is 17.5 dB, 0.35 of 50 dB. A range weaker than 3 dB gives no gate, while exactly -3
    // still does.
    const Case cases[] = {
        { Kind::VocalMale, 0.2f, -50, -20, {} },                          // r = -2.4
        { Kind::VocalMale, 0.25f, -50, -20, GateMove { -41, -3, 250 } },  // r = -3
        { Kind::VocalMale, 1.0f, -50, -20, GateMove { -41, -6, 250 } },   // k held at 1
        { Kind::Kick, 0.4f, -60, -10, GateMove { -42.5f, -16, 120 } },    // -16 from -16
        { Kind::Snare, 0.5f, -50, -38, {} },                              // spread 12
        { Kind::Snare, 0.5f, -81, -20, {} },                              // quiet at the floor
        { Kind::Bass, 0.5f, -50, -10, {} },                               // no gate for bass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TrackRole{ c.role }.id());
        TrackAnalysis a = quiet_analysis();
        a.has_level_stats = true;
        a.quiet_db = c.quiet;
        a.loud_db = c.loud;
        const MixMoves moves = clean_up_moves(a, { c.role }, c.amount);
        if (!c.expect) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        ASSERT_EQ(moves.size(), 1u);
        const auto* g = moves[0].as<GateMove>();
        ASSERT_TRUE(g);
        EXPECT_FLOAT_EQ(g->threshold_db, c.expect->threshold_db);
        EXPECT_EQ(g->range_db, c.expect->range_db);
        EXPECT_EQ(g->release_ms, c.expect->release_ms);
    }
}

TEST(CleanUpMoves, StripSilenceForLongSparseTracksAndOrder) {
    TrackAnalysis a = quiet_analysis();
    a.report.spectrum_curve = plateau(200.0f, 8000.0f);
    a.resonance_dynamics = { { 500.0f, 12.0f, -30.0f, 2.0f } };
    a.has_plosives = true;
    a.plosive_threshold_db = -30.0f;
    a.has_sibilance = true;
    a.sibilance_fraction = 0.1f;
    a.sibilance_hz = 7000.0f;
    a.sibilance_db = -10.0f;
    a.has_level_stats = true;
    a.quiet_db = -50.0f;
    a.loud_db = -20.0f;
    a.silent_fraction = 0.3f;
    // Strip silence, tag 9, needs more than 10 seconds and a silent fraction above 0.25. The two
    // later calls sit exactly on one limit each and lose just that move.
    a.report.seconds = 10.5;
    EXPECT_EQ(tags(clean_up_moves(a, { Kind::VocalMale }, 0.5f)), std::vector<std::uint8_t>({ 0, 1, 2, 3, 4, 9 }));
    a.report.seconds = 10.0;
    EXPECT_EQ(tags(clean_up_moves(a, { Kind::VocalMale }, 0.5f)), std::vector<std::uint8_t>({ 0, 1, 2, 3, 4 }));
    a.report.seconds = 30.0;
    a.silent_fraction = 0.25f;
    EXPECT_EQ(tags(clean_up_moves(a, { Kind::VocalMale }, 0.5f)), std::vector<std::uint8_t>({ 0, 1, 2, 3, 4 }));
}

TEST(CleanUpMoves, TableSlopesAndLowPasses) {
    TrackAnalysis a = quiet_analysis();
    // The last strong point is near 15.8 kHz, and 1.5 times that is past 20 kHz. A low-pass that
    // is on must therefore have been pulled down by the role's own range.
    a.report.spectrum_curve = plateau(400.0f, 16000.0f);
    struct Case { Kind role; std::uint8_t slope; bool lp_on; };
    const Case cases[] = { { Kind::Hihat, 1, false }, { Kind::Shaker, 1, false }, { Kind::Snare, 0, false },
                           { Kind::Bass, 0, true },   { Kind::Kick, 0, true },    { Kind::ElectricGuitar, 0, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(TrackRole{ c.role }.id());
        const MixMoves moves = clean_up_moves(a, { c.role }, 0.5f);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].as<FiltersMove>()->slope, c.slope);
        EXPECT_EQ(moves[0].as<FiltersMove>()->lp_on, c.lp_on);
    }
}

TEST(BusCleanUpMoves, OnlyAHighPassPerFamily) {
    TrackAnalysis a = quiet_analysis();
    a.report.spectrum_curve = plateau(400.0f, 16000.0f);
    // The resonance and the sibilance flag are there to be ignored: the same cut appears on a
    // track, but a bus must return the filter alone.
    a.resonance_dynamics = { { 500.0f, 12.0f, -30.0f, 2.0f } };
    a.has_sibilance = true;
    struct Case { Kind role; float hp_hz; };
    // An octave below the first strong point would be about 201.6 Hz, so these values are the
    // upper limits of the families and not taken from the spectrum.
    const Case cases[] = { { Kind::Whistling, 60 }, { Kind::AcousticGuitar, 45 }, { Kind::Bass, 25 }, { Kind::Kick, 25 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(TrackRole{ c.role }.id());
        const MixMoves moves = bus_clean_up_moves(a, { c.role }, 0.5f);
        ASSERT_EQ(moves.size(), 1u);
        const auto* f = moves[0].as<FiltersMove>();
        EXPECT_EQ(f->hp_hz, c.hp_hz);
        EXPECT_FALSE(f->lp_on);
        EXPECT_EQ(f->slope, 0);
    }
}

} // namespace
} // namespace orvella::dsp
