/*
 * Tests how the equalizer's flat parameter list becomes bands, filter sections, response curves
 * and gains. Most cases start from the registered defaults, change a few values of band 1, let
 * eq_band decode them and pass the result to a design function. The designed filters are judged by
 * their magnitude in dB at chosen frequencies, or by equality with a directly designed Biquad. The
 * final test covers the detector filters and the gain computed from an envelope.
 */
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

// Half of this is 24 kHz, and the highest probe below, 23000 Hz, has to stay under it.
constexpr double rate = 48000.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<float> eq_defaults() {
    std::vector<float> v;
    for (const auto& p : find_descriptor("eq")->params) {
        v.push_back(p.default_value);
    }
    return v;
}

/** Defaults with band 1 in use and the given band-1 values (index within the band's ten). */
std::vector<float> band1(std::initializer_list<std::pair<std::size_t, float>> values) {
    auto v = eq_defaults();
    // Set before the changes are applied, so a case can still replace it, as the 0.49 and NaN
    // cases do. For band 1 the offset within the band equals the index in the whole list; at()
    // also accepts later indices, such as 162 for its placement.
    v[0] = 1.0f;
    for (const auto& [i, x] : values) {
        v.at(i) = x;
    }
    return v;
}

// Sections run in series, so their magnitudes multiply and their dB values add. With a count of 0
// the sum stays at 0 dB, a flat response.
double sections_db(const EqSections& s, double freq) {
    double db = 0;
    for (std::size_t i = 0; i < s.count; ++i) {
        db += Biquad::magnitude_db(s.sections[i], freq, rate);
    }
    return db;
}

TEST(EqBand, ReadsTheFlatList) {
    const auto defaults = eq_defaults();
    ASSERT_EQ(defaults.size(), k_eq_param_count);
    struct Case {
        const char* what;
        std::vector<float> params;
        bool present;
        // The defaults from here on describe a plain bell, so a case lists only the fields up to
        // the last one that differs.
        EqBandKind kind = EqBandKind::bell;
        float gain = 0;
        bool dynamic = false;
        std::uint32_t slope = 1;
        EqPlacement placement = EqPlacement::stereo;
    };
    // Keeps band 1's ten values and drops everything after them, including the placement at index
    // 162.
    auto short_list = band1({ { 4, 5 } });
    short_list.resize(10);
    // Out-of-range choices are rounded and then clamped: type 7.6 rounds to 8 and is held to 7,
    // and slope 9 is held to 5. Type 2.5 must give 3, low cut; rounding half to even would give 2,
    // a high shelf. NaN counts as not in use for the first value and as 0 for the type.
    const Case cases[] = {
        { "not in use", defaults, false },
        { "used 0.49", band1({ { 0, 0.49f } }), false },
        { "used 0.5", band1({ { 0, 0.5f }, { 4, 3 } }), true, EqBandKind::bell, 3 },
        { "used NaN", band1({ { 0, nan } }), false },
        { "type 7.6 reads 7", band1({ { 2, 7.6f }, { 4, 6 } }), true, EqBandKind::tilt_shelf, 6 },
        { "type -3 reads 0", band1({ { 2, -3 } }), true, EqBandKind::bell },
        { "type 100 reads 7", band1({ { 2, 100 } }), true, EqBandKind::tilt_shelf },
        { "type NaN reads 0", band1({ { 2, nan } }), true, EqBandKind::bell },
        { "type 2.5 rounds away from zero", band1({ { 2, 2.5f } }), true, EqBandKind::low_cut },
        { "notch drops gain and dynamics", band1({ { 2, 5 }, { 4, 12 }, { 7, 1 } }), true,
          EqBandKind::notch, 0, false },
        { "tilt is never dynamic", band1({ { 2, 7 }, { 4, 4 }, { 7, 1 } }), true,
          EqBandKind::tilt_shelf, 4, false },
        { "high shelf can be dynamic", band1({ { 2, 2 }, { 7, 1 } }), true,
          EqBandKind::high_shelf, 0, true },
        { "slope 9 reads 5", band1({ { 6, 9 } }), true, EqBandKind::bell, 0, false, 5 },
        { "placement 7 reads Side", band1({ { 162, 7 } }), true, EqBandKind::bell, 0, false, 1,
          EqPlacement::side },
        { "ten values are enough; placement falls back", short_list, true, EqBandKind::bell, 5,
          false, 1, EqPlacement::stereo },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto b = eq_band(c.params, 0);
        ASSERT_EQ(b.has_value(), c.present);
        // The ASSERT above has already shown that absence was expected here, and there is nothing
        // to dereference.
        if (!b) {
            continue;
        }
        EXPECT_EQ(b->kind, c.kind);
        EXPECT_EQ(b->gain_db, c.gain);
        EXPECT_EQ(b->dynamic.has_value(), c.dynamic);
        EXPECT_EQ(b->slope, c.slope);
        EXPECT_EQ(b->placement, c.placement);
    }
    // Band 2 would start at index 10, just past the end of the ten values, so it reads as absent.
    EXPECT_FALSE(eq_band(short_list, 1).has_value());
    EXPECT_EQ(eq_band(short_list, 0)->release_ms, 120.0f);
}

// An order N cut needs N / 2 sections rounded up: 18 dB per octave is order 3 and takes two, 48 dB
// is order 8 and takes four.
TEST(EqBand, CutsAreCascadesOfTheRightOrder) {
    // type 3 low cut, 4 high cut; slope index; q.
    struct Case {
        const char* what;
        float type, slope, q;
        std::size_t count;
        double order; // dB per octave / 6 far from the corner
    };
    const Case cases[] = {
        { "low cut 6 dB/oct", 3, 0, 1, 1, 1 },   { "low cut 12 dB/oct", 3, 1, 0.7071f, 1, 2 },
        { "low cut 18 dB/oct", 3, 2, 1, 2, 3 },  { "low cut 24 dB/oct", 3, 3, 1, 2, 4 },
        { "low cut 36 dB/oct", 3, 4, 1, 3, 6 },  { "low cut 48 dB/oct", 3, 5, 1, 4, 8 },
        { "high cut 6 dB/oct", 4, 0, 1, 1, 1 },  { "high cut 24 dB/oct", 4, 3, 1, 2, 4 },
        { "high cut 48 dB/oct", 4, 5, 1, 4, 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool low_cut = c.type == 3;
        // The corner leaves room for both probes. A low cut at 2000 Hz is measured at 125 and 62.5
        // Hz, a high cut at 200 Hz at 800 and 1600 Hz, well below half the sample rate.
        const float freq = low_cut ? 2000.0f : 200.0f;
        const auto b = eq_band(band1({ { 2, c.type }, { 3, freq }, { 5, c.q }, { 6, c.slope } }), 0);
        const auto s = design_eq_band(*b, 0.0f, rate);
        ASSERT_EQ(s.count, c.count);
        // Slots beyond count must equal a default Biquad, so no coefficients are left in them.
        for (std::size_t i = s.count; i < 4; ++i) {
            EXPECT_EQ(s.sections[i], Biquad{});
        }
        // Half power at the corner is 10 * log10(0.5) = -3.0103 dB, and it must hold for every
        // order in the table.
        EXPECT_NEAR(sections_db(s, freq), -3.0103, 0.05);
        // Far from the corner the slope is 6N dB per octave.
        const double a = low_cut ? freq / 16.0 : freq * 4.0;
        const double b2 = low_cut ? freq / 32.0 : freq * 8.0;
        // The probes are one octave apart, so order 4 should differ by about 24.08 dB. The
        // tolerance grows with the order as well.
        EXPECT_NEAR(sections_db(s, a) - sections_db(s, b2), 6.02 * c.order, 0.35 * c.order);
    }
    // Leaves the frequency at its default, which the comparisons below expect to be 1000 Hz.
    const auto with_q = [](float slope, float q) {
        return design_eq_band(*eq_band(band1({ { 2, 3 }, { 5, q }, { 6, slope } }), 0), 0, rate);
    };
    EXPECT_EQ(with_q(0, 1).sections[0], Biquad::first_order(true, 1000, rate));
    // Butterworth's 1.0 for the third order, as sin(pi / 6) gives it.
    const double third_q = 1 / (2 * std::sin(std::numbers::pi / 6));
    EXPECT_NEAR(third_q, 1.0, 1e-15);
    // A q of 5 goes in, yet the section has the Butterworth value: at this slope the band's q is
    // not used. The computed third_q is passed instead of a literal 1.0 because the comparison is
    // exact.
    EXPECT_EQ(with_q(2, 5).sections[1],
              Biquad::design(FilterKind::high_pass, 1000, third_q, 0, rate));
    // The 12 dB slope does use the band's q, held to 10 here.
    EXPECT_EQ(with_q(1, 30).sections[0], Biquad::design(FilterKind::high_pass, 1000, 10, 0, rate));
    // The slope stays at its default of 1, so this is a single second-order section; the high cut
    // is expected from design_matched, not design.
    const auto high_cut = design_eq_band(*eq_band(band1({ { 2, 4 }, { 5, 0.8f } }), 0), 0, rate);
    EXPECT_EQ(high_cut.sections[0],
              Biquad::design_matched(FilterKind::low_pass, 1000, 0.8f, 0, rate));
}

TEST(EqBand, ResponsesAndAutoGain) {
    const double low = 20, high = 20000;
    // A +6 dB tilt: half down below, half up above.
    const auto tilt = band1({ { 2, 7 }, { 4, 6 }, { 5, 0.7f } });
    EXPECT_NEAR(eq_band_response(tilt, 0, 0, low, rate).db, -3.0, 0.1);
    EXPECT_NEAR(eq_band_response(tilt, 0, 0, high, rate).db, 3.0, 0.1);

    // Responses: a short list is flat; the output gain adds; a bypassed band is flat.
    std::vector<float> short_list(210, 1.0f);
    EXPECT_EQ(eq_response_db(short_list, {}, 1000, rate).total_db, 0.0);
    auto bell = band1({ { 4, 6 } });
    bell[k_eq_output] = -2;
    // The bell gives 6 dB at its centre and the output gain takes off 2, so the bands read 6 and
    // the total 4. The dynamic offset of -2 below moves the bands themselves to 4.
    const auto r = eq_response_db(bell, {}, 1000, rate);
    EXPECT_NEAR(r.bands_db, 6, 1e-9);
    EXPECT_NEAR(r.total_db, 4, 1e-9);
    const float dyn[] = { -2.0f };
    EXPECT_NEAR(eq_response_db(bell, dyn, 1000, rate).bands_db, 4, 1e-9);
    auto bypassed = bell;
    bypassed[1] = 1;
    EXPECT_EQ(eq_band_response(bypassed, 0, 0, 1000, rate).db, 0.0);
    // A bypassed band is flat but still present, while a band not in use is flat and absent.
    EXPECT_TRUE(eq_band_response(bypassed, 0, 0, 1000, rate).present);
    EXPECT_FALSE(eq_band_response(eq_defaults(), 0, 0, 1000, rate).present);

    // Auto gain works against the bands: a boost gives a negative value, a cut a positive one, and
    // unused or bypassed bands give exactly 0.
    EXPECT_LT(eq_auto_gain(bell, rate), 0.0f);
    EXPECT_GT(eq_auto_gain(band1({ { 4, -6 } }), rate), 0.0f);
    EXPECT_EQ(eq_auto_gain(eq_defaults(), rate), 0.0f);
    EXPECT_EQ(eq_auto_gain(bypassed, rate), 0.0f);
    // These types add nothing to the auto gain, even with 12 dB in their gain value.
    for (const float type : { 3.0f, 4.0f, 5.0f, 6.0f }) {
        EXPECT_EQ(eq_auto_gain(band1({ { 2, type }, { 4, 12 } }), rate), 0.0f) << type;
    }
    EXPECT_NE(eq_auto_gain(tilt, rate), 0.0f);
}

TEST(EqBand, DetectorsAndDynamicGain) {
    const auto detector = [](float type) {
        return design_detector(*eq_band(band1({ { 2, type }, { 3, 1000 } }), 0), rate);
    };
    // A tilt has no detector, which fits eq_band refusing to make it dynamic.
    EXPECT_FALSE(detector(7).has_value());
    for (const float type : { 0.0f, 5.0f, 6.0f }) { // band passes
        EXPECT_NEAR(Biquad::magnitude_db(*detector(type), 1000, rate), 0, 1e-9);
        EXPECT_LT(Biquad::magnitude_db(*detector(type), 50, rate), -20);
    }
    // The detector listens on the side of the corner that the band acts on: types 1 and 3 below
    // it, types 2 and 4 above it.
    for (const float type : { 1.0f, 3.0f }) { // low passes
        EXPECT_NEAR(Biquad::magnitude_db(*detector(type), 10, rate), 0, 1e-3);
        EXPECT_LT(Biquad::magnitude_db(*detector(type), 16000, rate), -40);
    }
    for (const float type : { 2.0f, 4.0f }) { // high passes
        EXPECT_LT(Biquad::magnitude_db(*detector(type), 60, rate), -40);
        EXPECT_NEAR(Biquad::magnitude_db(*detector(type), 23000, rate), 0, 0.1);
    }

    struct Case {
        float envelope_db, threshold, range, expect;
    };
    // The gain is the envelope's excess over the threshold, limited to the size of the range and
    // given its sign: -21 against -24 is 3 dB over, so -3 or +3. At -6 the excess of 18 stops at
    // the range of 6. A range of 0.009 counts as none, since the tolerance is too tight to let
    // 0.009 pass as 0.
    constexpr Case cases[] = {
        { -30, -24, -6, 0 },  { -24, -24, -6, 0 },  { -21, -24, -6, -3 },
        { -18, -24, -6, -6 }, { -6, -24, -6, -6 },  { -21, -24, 6, 3 },
        { -10, -24, 0.009f, 0 }, { -200, -24, -6, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.envelope_db << " " << c.range);
        // The envelope is linear, not dB. The -200 row is turned into exactly 0, whose logarithm
        // is not finite, and must still give 0.
        const float envelope = c.envelope_db < -190 ? 0.0f : std::pow(10.0f, c.envelope_db / 20);
        EXPECT_NEAR(eq_dynamic_gain(envelope, c.threshold, c.range), c.expect, 1e-4);
    }
    // Band indices start at 0 but the ids count from 1, so index 15 is b16.
    EXPECT_EQ(eq_band_param_id(0, "used"), "b1_used");
    EXPECT_EQ(eq_band_param_id(15, "release"), "b16_release");
}

} // namespace
} // namespace orvella::dsp
