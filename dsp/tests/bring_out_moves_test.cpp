#include "orvella/dsp/bring_out_moves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;
using Points = std::vector<std::pair<float, float>>;

/** Third-octave centres from 25 Hz to 20 kHz. */
std::vector<float> third_octave_centres() {
    std::vector<float> out;
    for (int j = -16; j <= 13; ++j)
        out.push_back(1000.0f * std::pow(2.0f, static_cast<float>(j) / 3.0f));
    return out;
}

/** A third-octave spectrum whose four tone bands hold the given shares (dB of
    the total, spread evenly over the band's points), the rest of the power at
    1 kHz. Bands given as none hold a tiny share. */
Points shares(std::array<std::optional<float>, 4> band_db) {
    const float ranges[4][2] = { { 60, 130 }, { 155, 410 }, { 1950, 5100 }, { 6200, 16500 } };
    const auto centres = third_octave_centres();
    std::vector<double> power(centres.size(), 1e-9);
    double used = 0.0;
    for (int b = 0; b < 4; ++b) {
        const double share = band_db[b] ? std::pow(10.0, *band_db[b] / 10.0) : 1e-6;
        std::vector<std::size_t> in;
        for (std::size_t i = 0; i < centres.size(); ++i)
            if (centres[i] >= ranges[b][0] && centres[i] <= ranges[b][1])
                in.push_back(i);
        for (const std::size_t i : in)
            power[i] = share / static_cast<double>(in.size());
        used += share;
    }
    for (std::size_t i = 0; i < centres.size(); ++i)
        if (std::fabs(centres[i] - 1000.0f) < 1.0f)
            power[i] = 1.0 - used;
    Points out;
    for (std::size_t i = 0; i < centres.size(); ++i)
        out.emplace_back(centres[i], static_cast<float>(10.0 * std::log10(power[i])));
    return out;
}

TrackAnalysis analysis_with(Points third_octaves) {
    TrackAnalysis a;
    a.report.third_octaves = std::move(third_octaves);
    a.report.crest_db = 14.0f;
    a.peak_db = -6.0f;
    return a;
}

std::vector<std::string> labels(const MixMoves& moves) {
    std::vector<std::string> out;
    for (const auto& m : moves)
        if (const auto* e = m.as<EqBandMove>())
            out.emplace_back(e->label);
    return out;
}

const EqBandMove* band(const MixMoves& moves, StripBand b) {
    for (const auto& m : moves)
        if (const auto* e = m.as<EqBandMove>(); e && e->band == b)
            return e;
    return nullptr;
}

TEST(MovesResponse, FiltersAndBands) {
    struct Case { const char* what; MixMove move; double hz, expect_db, tol; };
    const Case cases[] = {
        { "12 dB/oct high-pass corner", { FiltersMove { 0, true, 100, false, 20000 } }, 100, -3.01, 0.01 },
        { "24 dB/oct high-pass corner", { FiltersMove { 1, true, 100, false, 20000 } }, 100, -6.02, 0.01 },
        { "12 dB/oct low-pass corner", { FiltersMove { 0, false, 20, true, 5000 } }, 5000, -3.01, 0.01 },
        { "high-pass an octave down", { FiltersMove { 0, true, 200, false, 20000 } }, 100, -12.3, 0.3 },
        { "filters switched off", { FiltersMove { 1, false, 200, false, 300 } }, 1000, 0.0, 1e-9 },
        { "bell at its frequency", { EqBandMove { true, 250, -4.5f, 1.2f, StripBand::low_mid, "Mud" } }, 250, -4.5, 0.01 },
        { "high bell", { EqBandMove { true, 12000, 3, 0.7f, StripBand::high, "Air" } }, 12000, 3.0, 0.01 },
        { "low shelf far below", { EqBandMove { false, 100, 2, 0.2f, StripBand::low, "Weight" } }, 20, 2.0, 0.05 },
        { "high shelf far above", { EqBandMove { false, 8000, -3, 5, StripBand::high, "Softness" } }, 20000, -3.0, 0.2 },
        { "a cut is no strip band", { ResonanceMove { { false, 0, 1000, -6 } } }, 1000, 0.0, 1e-9 },
    };
    for (const Case& c : cases) {
        const MixMove moves[] = { c.move };
        EXPECT_NEAR(moves_response_db(moves, c.hz), c.expect_db, c.tol) << c.what;
    }
    const MixMove both[] = { { FiltersMove { 0, true, 100, false, 20000 } },
                             { EqBandMove { true, 100, 3, 1, StripBand::low, "Weight" } } };
    EXPECT_NEAR(moves_response_db(both, 100), 3.0 - 3.01, 0.01);
    EXPECT_EQ(moves_response_db({}, 1000), 0.0);
}

TEST(SpectrumAfterMoves, AddsTheResponseAndRenormalises) {
    const Points flat { { 100, -3.0103f }, { 1000, -3.0103f } };
    const MixMove cut[] = { { EqBandMove { true, 1000, -12, 2, StripBand::high_mid, "Harshness" } } };
    const Points after = spectrum_after_moves(flat, cut);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].first, 100.0f);
    double total = 0.0;
    for (const auto& p : after)
        total += std::pow(10.0, p.second / 10.0);
    EXPECT_NEAR(total, 1.0, 1e-5);
    EXPECT_NEAR(after[0].second - after[1].second, 12.0, 0.1);
    EXPECT_TRUE(spectrum_after_moves({}, cut).empty());
    // Nothing but silence stays finite: the floor keeps the shift at -120 dB.
    const Points silent { { 100, -200.0f } };
    EXPECT_NEAR(spectrum_after_moves(silent, {})[0].second, -80.0f, 1e-3);
}

TEST(BringOutMoves, BandsAtTheirTargetsAreLeftAlone) {
    const TrackAnalysis a = analysis_with(shares({ -25.0f, -4.0f, -11.0f, -23.0f })); // a male vocal's targets
    EXPECT_TRUE(labels(bring_out_moves(a, { Kind::VocalMale }, 0, {}, 0.5f, 0.0f)).empty());
    // Within 1.5 dB of every target still asks for nothing.
    const TrackAnalysis near = analysis_with(shares({ -26.2f, -4.0f, -9.8f, -23.0f }));
    EXPECT_TRUE(labels(bring_out_moves(near, { Kind::VocalMale }, 0, {}, 0.5f, 0.0f)).empty());
    // Only the style moves them then: style 2 lowers the low mids by 1 dB at full depth.
    const MixMoves styled = bring_out_moves(a, { Kind::VocalMale }, 2, {}, 0.5f, 1.0f);
    ASSERT_EQ(labels(styled), std::vector<std::string>({ "Mud" }));
    EXPECT_LE(band(styled, StripBand::low_mid)->gain_db, -1.0f);
}

TEST(BringOutMoves, CorrectsWhatTheCleanUpLeft) {
    // Far too little top end: "Air" for a vocal.
    const TrackAnalysis dull = analysis_with(shares({ -25.0f, -4.0f, -11.0f, -40.0f }));
    const MixMoves moves = bring_out_moves(dull, { Kind::VocalMale }, 0, {}, 0.5f, 0.0f);
    ASSERT_EQ(labels(moves), std::vector<std::string>({ "Air" }));
    const EqBandMove* air = band(moves, StripBand::high);
    EXPECT_FALSE(air->bell);
    EXPECT_EQ(air->freq_hz, 10000.0f);
    // The shelf lifts only part of the band, so the refinement asks for more,
    // up to 1.25 x the largest boost (2 dB at k = 1).
    EXPECT_EQ(air->gain_db, 2.5f);

    // A steep high-pass at 300 Hz from the clean-up takes the low mids away,
    // which the builder sees: it adds warmth, within a male vocal's 1 dB
    // (1.25 dB refined, 1.5 rounded).
    const MixMove high_pass[] = { { FiltersMove { 1, true, 300, false, 20000 } } };
    const MixMoves after_clean = bring_out_moves(dull, { Kind::VocalMale }, 0, high_pass, 0.5f, 0.0f);
    ASSERT_EQ(labels(after_clean), std::vector<std::string>({ "Warmth", "Air" }));
    const EqBandMove* warmth = band(after_clean, StripBand::low_mid);
    EXPECT_EQ(warmth->gain_db, 1.5f);
    EXPECT_EQ(warmth->freq_hz, 250.0f);
    EXPECT_EQ(warmth->q, 1.0f);
}

TEST(BringOutMoves, OtherAndWhistlingGetNoEq) {
    TrackAnalysis a = analysis_with(shares({ -60.0f, -1.0f, -40.0f, -60.0f }));
    a.report.integrated_lufs = -20.0f;
    a.report.range_lu = 10.0f;
    for (const Kind role : { Kind::Other, Kind::Whistling }) {
        const MixMoves moves = bring_out_moves(a, { role }, 3, {}, 1.0f, 1.0f);
        EXPECT_TRUE(labels(moves).empty()) << TrackRole{ role }.id();
        ASSERT_FALSE(moves.empty());
        EXPECT_TRUE(moves[0].as<CompressorMove>()); // range 10 LU is above their 6
    }
}

TEST(BringOutMoves, LowExtraDepthAndRounding) {
    // A kick at its targets: only its low extra (2.5 dB) moves the low band,
    // a bell at the loudest fine-spectrum point between 45 and 120 Hz.
    TrackAnalysis a = analysis_with(shares({ -2.0f, -21.0f, -33.0f, {} }));
    a.report.spectrum_curve = { { 40, 0 }, { 55, -3 }, { 63, -3 }, { 70, -3.5f }, { 130, 0 } };
    struct Case { float amount, depth; std::optional<float> gain; };
    const Case cases[] = {
        { 0.25f, 0.0f, 1.5f },  // k = 0.5: 1.25 rounds to 1.5
        { 0.5f, 0.0f, 2.5f },   // k = 1
        { 0.5f, 1.0f, 1.5f },   // style 0 at full depth: m = 0.6 k
        { 0.16f, 0.0f, 1.0f },  // 0.8 rounds to 1.0 and is made
        { 0.14f, 0.0f, {} },    // 0.7: below 0.75, skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        SCOPED_TRACE(c.depth);
        const MixMoves moves = bring_out_moves(a, { Kind::Kick }, 0, {}, c.amount, c.depth);
        const EqBandMove* low = band(moves, StripBand::low);
        ASSERT_EQ(low != nullptr, c.gain.has_value());
        if (!low)
            continue;
        EXPECT_EQ(low->gain_db, *c.gain);
        EXPECT_TRUE(low->bell);
        EXPECT_EQ(low->q, 1.0f);
        EXPECT_EQ(low->freq_hz, 63.0f); // equal levels: the later point
        EXPECT_EQ(low->label, "Weight");
    }
}

TEST(BringOutMoves, CompressorAndTransients) {
    TrackAnalysis a = analysis_with({});
    a.report.integrated_lufs = -18.0f;
    a.report.crest_db = 12.0f;
    a.peak_db = -6.0f;
    const MixMoves kick = bring_out_moves(a, { Kind::Kick }, 0, {}, 0.5f, 0.0f);
    const TransientsMove* t = nullptr;
    const CompressorMove* c = nullptr;
    for (const auto& m : kick) {
        t = t ? t : m.as<TransientsMove>();
        c = c ? c : m.as<CompressorMove>();
    }
    ASSERT_TRUE(t);
    EXPECT_EQ(t->attack_pct, 27.0f); // round(20 x 8/6)
    EXPECT_EQ(t->sustain_pct, -10.0f);
    ASSERT_TRUE(c); // a kick is always compressed
    EXPECT_EQ(c->ratio, 4.0f);
    EXPECT_FLOAT_EQ(c->reduction_db, 3.0f);
    EXPECT_FLOAT_EQ(c->threshold_db, -6.0f - 3.0f * 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(c->attack_ms, 20.0f);

    // A vocal is compressed only when its loudness range calls for it; the
    // compressor comes after the EQ bands and before riding.
    struct Case { std::optional<float> range; float crest; bool compressed; };
    const Case cases[] = { { 5.0f, 12, true }, { 4.0f, 30, false }, { {}, 21, true }, { {}, 20, false } };
    for (const Case& k : cases) {
        a.report.range_lu = k.range;
        a.report.crest_db = k.crest;
        const MixMoves vocal = bring_out_moves(a, { Kind::VocalFemale }, 0, {}, 0.5f, 0.0f);
        const bool found = std::any_of(vocal.begin(), vocal.end(), [](const MixMove& m) { return m.as<CompressorMove>(); });
        EXPECT_EQ(found, k.compressed) << k.crest;
    }
    a.report.integrated_lufs.reset();
    const MixMoves unmeasured = bring_out_moves(a, { Kind::Kick }, 0, {}, 0.5f, 0.0f);
    EXPECT_FALSE(std::any_of(unmeasured.begin(), unmeasured.end(), [](const MixMove& m) { return m.as<CompressorMove>(); }));
}

TEST(BringOutMoves, RidingEvensOutLevelChanges) {
    TrackAnalysis a = analysis_with({});
    a.levels_400ms.assign(40, -20.0f);
    const auto riding = [&] {
        for (const auto& m : bring_out_moves(a, { Kind::Other }, 0, {}, 0.5f, 0.0f))
            if (const auto* r = m.as<RidingMove>())
                return std::optional<RidingMove>(*r);
        return std::optional<RidingMove>();
    };
    EXPECT_FALSE(riding()); // perfectly steady

    std::fill(a.levels_400ms.begin() + 20, a.levels_400ms.begin() + 30, -30.0f);
    const auto r = riding();
    ASSERT_TRUE(r);
    ASSERT_GE(r->points.size(), 3u);
    EXPECT_EQ(r->points.front().time, 0.2);
    EXPECT_EQ(r->points.front().gain_db, 0.0f);
    float most = 0.0f;
    for (const auto& p : r->points)
        most = std::max(most, p.gain_db);
    EXPECT_EQ(most, 6.0f); // (-20 + 30) x 0.7 held at 6
    EXPECT_EQ(r->points.back().gain_db, 0.0f);

    // Fewer than ten values above -60 dB: nothing to ride.
    a.levels_400ms = { -20, -30, -20, -30, -20, -30, -20, -30, -20, -70, -70 };
    EXPECT_FALSE(riding());
}

TEST(BusBringOutMoves, DrumBusWeightAirAndGlue) {
    TrackAnalysis a = analysis_with({});
    a.report.integrated_lufs = -16.0f;
    a.peak_db = -4.0f;
    a.report.spectrum_curve = { { 40, 10 }, { 50, -6 }, { 80.4f, -2 }, { 95, 5 } };
    const MixMoves moves = bus_bring_out_moves(a, { Kind::Drums }, 0, 0.5f, 0.0f);
    ASSERT_EQ(moves.size(), 3u);
    const auto* weight = moves[0].as<EqBandMove>();
    ASSERT_TRUE(weight);
    EXPECT_EQ(weight->label, "Weight");
    EXPECT_EQ(weight->gain_db, 1.5f);
    EXPECT_EQ(weight->freq_hz, 80.0f);
    EXPECT_TRUE(weight->bell);
    const auto* air = moves[1].as<EqBandMove>();
    ASSERT_TRUE(air);
    EXPECT_EQ(air->label, "Air");
    EXPECT_EQ(air->gain_db, 1.0f);
    EXPECT_FALSE(air->bell);
    const auto* glue = moves[2].as<CompressorMove>();
    ASSERT_TRUE(glue);
    EXPECT_FLOAT_EQ(glue->reduction_db, 1.5f);
    EXPECT_FLOAT_EQ(glue->threshold_db, -7.0f);
    EXPECT_EQ(glue->ratio, 2.0f);
    EXPECT_FLOAT_EQ(glue->attack_ms, 30.0f);

    // Other buses only get the glue; no weight point falls back to 60 Hz.
    EXPECT_EQ(bus_bring_out_moves(a, { Kind::Keys }, 0, 0.5f, 0.0f).size(), 1u);
    a.report.spectrum_curve.clear();
    EXPECT_EQ(bus_bring_out_moves(a, { Kind::Snare }, 0, 0.5f, 0.0f)[0].as<EqBandMove>()->freq_hz, 60.0f);
    EXPECT_TRUE(bus_bring_out_moves(a, { Kind::Drums }, 0, 0.004f, 0.0f).empty());
}

} // namespace
} // namespace orvella::dsp
