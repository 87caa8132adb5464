/*
 * Runs a whole channel strip and compares its audio, filter coefficients, latency and meters with
 * values worked out independently. Most cases build a strip from index and value pairs, prepare
 * it, push audio through in blocks and then read its state through accessors or the meter slice.
 * Some then change a parameter on the running strip, to see which changes take effect at once and
 * which discard state.
 */
#include <orvella/dsp/channel.hpp>
#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// Positions in the "channel" parameter list, passed straight to set_param and used to index the
// descriptor's defaults, so the sequence must follow the descriptor. Inserting a name in the
// middle renumbers the ones after it.
enum : std::size_t {
    filters = 0, hpf, lpf, slope, gate_on, gate_threshold, gate_range, gate_attack, gate_release,
    comp_on, comp_type, comp_threshold, comp_ratio, comp_attack, comp_release, comp_makeup,
    comp_mix, eq_on, low_freq, low_gain, lmf_freq, lmf_gain, lmf_q, hmf_freq, hmf_gain, hmf_q,
    high_freq, high_gain, order, drive_on, drive_amount, output, character, low_bell, high_bell,
    auto_gain
};

// Pairs are applied in list order before prepare, so a later pair for the same index wins; the
// clearing cases further down rely on that. Blocks given to the strip stay within the 512 frames
// announced here.
std::unique_ptr<Channel> strip(std::initializer_list<std::pair<std::size_t, float>> values,
                               std::uint32_t rate = 48000) {
    auto c = Channel::with_analyzers();
    for (const auto& [i, v] : values) {
        c->set_param(i, v);
    }
    c->prepare(rate, 512);
    return c;
}

// Processes both vectors in place. The last block may be shorter: 5000 samples in blocks of 256
// make 19 full blocks and one of 136. The right vector must be at least as long as the left, and
// block must not be 0 or the loop never advances.
void run(Processor& p, std::vector<float>& l, std::vector<float>& r, std::size_t block) {
    for (std::size_t at = 0; at < l.size(); at += block) {
        const std::size_t n = std::min(block, l.size() - at);
        p.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n));
    }
}

TEST(StripOrder, PermutationNumbers) {
    using S = StripSection;
    struct Case {
        float value;
        std::array<S, 5> expect;
    };
    // Same factorial digits as the chain's stage order, over five sections. 24 is 1 * 4!, so the
    // first pick skips filters and takes the gate. 7 is 1 * 3! + 0 * 2! + 1 * 1!: filters stay
    // first, the compressor jumps ahead of the gate, and drive ahead of the EQ.
    const Case cases[] = {
        { 0, { S::filters, S::gate, S::compressor, S::eq, S::drive } },
        { 1, { S::filters, S::gate, S::compressor, S::drive, S::eq } },
        { 24, { S::gate, S::filters, S::compressor, S::eq, S::drive } },
        { 119, { S::drive, S::eq, S::compressor, S::gate, S::filters } },
        { 119.4f, { S::drive, S::eq, S::compressor, S::gate, S::filters } },
        { 200, { S::drive, S::eq, S::compressor, S::gate, S::filters } },
        { -5, { S::filters, S::gate, S::compressor, S::eq, S::drive } },
        { std::numeric_limits<float>::quiet_NaN(),
          { S::filters, S::gate, S::compressor, S::eq, S::drive } },
        { 7, { S::filters, S::compressor, S::gate, S::drive, S::eq } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strip_order_from_index(c.value), c.expect) << c.value;
    }
    // The order parameter has to reach the strip itself, not just the free function.
    auto s = strip({ { order, 24 } });
    EXPECT_EQ(s->order(), cases[2].expect);
}

// Equality rather than a tolerance: a section that is off must not touch the samples at all, not
// even by a multiplication that rounds. Both reductions read 0 and the input and output peaks
// agree.
TEST(Channel, AllSectionsOffPassesBitForBit) {
    auto s = strip({});
    auto l = noise(5000, 0.5, 1), r = noise(5000, 0.5, 2);
    const auto in_l = l, in_r = r;
    run(*s, l, r, 256);
    EXPECT_EQ(l, in_l);
    EXPECT_EQ(r, in_r);
    std::vector<float> meters(4);
    s->read_meters(meters);
    EXPECT_EQ(meters[0], 0.0f);
    EXPECT_EQ(meters[1], 0.0f);
    EXPECT_NEAR(meters[2], meters[3], 1e-6f);
    EXPECT_EQ(s->latency(), 0u);
}

TEST(Channel, FiltersAndBandsAreDesignedAsTheConsoleWould) {
    const double butterworth = 0.7071067811865476;
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, float>> values;
        std::uint32_t rate;
        std::size_t section; // 0..3 EQ, 10 + i filter i
        Biquad expect;
    };
    // Corner frequencies are capped at 0.45 of the rate, 19845 Hz at 44.1 kHz and 21600 Hz at 48
    // kHz. The two Q values at 24 dB/oct are those of a fourth-order Butterworth split into two
    // biquads. American Punch scales Q by 1 + 2 * gain / 15, which is 3 at 15 dB and 2.6 at 12 dB.
    // 0.699999988079071 is 0.7f widened to double; plain 0.7 would miss the 1e-12 tolerance below.
    const Case cases[] = {
        { "lpf 20000 at 44.1 kHz sits at 0.45 of the rate", { { lpf, 20000 } }, 44100, 11,
          Biquad::design(FilterKind::low_pass, 19845, butterworth, 0, 44100) },
        { "hpf beyond its range is held at 0.45 of the rate", { { hpf, 30000 } }, 48000, 10,
          Biquad::design(FilterKind::high_pass, 21600, butterworth, 0, 48000) },
        { "24 dB/oct: the second high-pass", { { slope, 1 }, { hpf, 120 } }, 48000, 11,
          Biquad::design(FilterKind::high_pass, 120, 1.306563, 0, 48000) },
        { "24 dB/oct: the first low-pass", { { slope, 1 }, { lpf, 9000 } }, 48000, 12,
          Biquad::design(FilterKind::low_pass, 9000, 0.5411961, 0, 48000) },
        { "American Punch narrows a +15 dB low mid to 3 q", { { character, 3 }, { lmf_gain, 15 } },
          48000, 1, Biquad::design(FilterKind::peak, 400, 3.0 * double(0.9f), 15, 48000) },
        { "American Punch low bell at +12 dB", { { character, 3 }, { low_bell, 1 }, { low_gain, 12 } },
          48000, 0,
          Biquad::design(FilterKind::peak, 100, (1 + 2.0 * 12 / 15) * 0.699999988079071, 12, 48000) },
        { "Nashville low shelf", { { character, 4 }, { low_gain, 5 } }, 48000, 0,
          Biquad::design(FilterKind::low_shelf, 100, 0.6, 5, 48000) },
        { "British Warm low bell", { { character, 1 }, { low_bell, 1 }, { low_gain, -4 } }, 48000,
          0, Biquad::design(FilterKind::peak, 100, 0.7 * 0.699999988079071, -4, 48000) },
        { "a character outside the list is Soft", { { character, 9 }, { high_gain, 3 } }, 48000,
          3, Biquad::design(FilterKind::high_shelf, 8000, 0.7, 3, 48000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No section is switched on in these cases: coefficients are designed whether or not the
        // audio passes through them.
        auto s = Channel::with_analyzers();
        for (const auto& [i, v] : c.values) {
            s->set_param(i, v);
        }
        s->prepare(c.rate, 256);
        // At 12 dB/oct the filter list is high-pass, low-pass; at 24 dB/oct it is two high-passes,
        // then two low-passes. Index 1 is therefore a low-pass in one case and a high-pass in
        // another.
        const Biquad got = c.section >= 10 ? s->filter_sections()[c.section - 10]
                                           : s->eq_sections()[c.section];
        EXPECT_NEAR(got.a1, c.expect.a1, 1e-12);
        EXPECT_NEAR(got.a2, c.expect.a2, 1e-12);
        EXPECT_NEAR(got.b0, c.expect.b0, 1e-12);
        EXPECT_NEAR(got.b1, c.expect.b1, 1e-12);
        EXPECT_NEAR(got.b2, c.expect.b2, 1e-12);
    }
    EXPECT_NEAR((1 + 2.0 * 12 / 15) * 0.699999988079071, 1.82, 1e-7);
    auto s = strip({ { slope, 1 } });
    EXPECT_EQ(s->filter_sections().size(), 4u);
    // Changing the slope after prepare resizes the list at once, without a new prepare.
    s->set_param(slope, 0);
    EXPECT_EQ(s->filter_sections().size(), 2u);

    // The curve shows only the sections that are on.
    auto curve = strip({ { low_gain, 9 }, { hpf, 500 } });
    EXPECT_EQ(curve->response_db(60), 0.0);
    curve->set_param(eq_on, 1);
    EXPECT_NEAR(curve->response_db(30), 9, 0.2);
    // At 30 Hz the 500 Hz high-pass takes away about 49 dB, which leaves roughly -40 dB even with
    // the shelf's 9 dB.
    curve->set_param(filters, 1);
    EXPECT_LT(curve->response_db(30), -20);
}

TEST(Channel, DriveKeepsAQuarterAndAutoGainHoldsThePower) {
    // Drive at amount 0: tanh(x) * 0.25 / tanh(0.25).
    auto d = strip({ { drive_on, 1 }, { drive_amount, 0 } });
    // A level of 0.25 is the fixed point of the curve, with either sign. Quiet samples come out
    // slightly louder: 0.25 / tanh(0.25) is about 1.02, or 0.18 dB.
    std::vector<float> l{ 0.25f, 0.001f, -0.25f }, r = l;
    d->process(l, r);
    EXPECT_NEAR(l[0], 0.25f, 1e-6f);
    EXPECT_NEAR(l[1], 0.001f * 0.25f / std::tanh(0.25f), 1e-8f);
    EXPECT_NEAR(l[2], -0.25f, 1e-6f);
    // Whatever the character, silence must stay silence, with no constant offset, and 0.25 must
    // keep its level even at a high amount.
    for (const float character_value : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f }) {
        auto dc = strip({ { drive_on, 1 }, { drive_amount, 80 }, { character, character_value } });
        std::vector<float> x{ 0.0f, 0.25f }, y = x;
        dc->process(x, y);
        EXPECT_NEAR(x[0], 0.0f, 1e-7f) << character_value;
        EXPECT_NEAR(x[1], 0.25f, 1e-6f) << character_value;
    }

    // A +6 dB low shelf under a 40 Hz tone: the automatic gain settles near -6 dB.
    auto s = strip({ { eq_on, 1 }, { low_freq, 400 }, { low_gain, 6 }, { auto_gain, 1 } });
    auto tone_l = sine(40, 48000, 48000 * 4, 0.1), tone_r = tone_l;
    run(*s, tone_l, tone_r, 512);
    // 40 Hz lies far below the 400 Hz corner, so the tone gets the full 6 dB and the factor
    // settles near 0.5. Four seconds of tone give it time to get there.
    EXPECT_NEAR(20 * std::log10(s->auto_gain_factor()), -6.0f, 0.1f);
    s->set_param(auto_gain, 0);
    auto more_l = sine(40, 48000, 48000, 0.1), more_r = more_l;
    run(*s, more_l, more_r, 512);
    // One second after switching off, the factor has landed on exactly 1, not merely close to it.
    EXPECT_EQ(s->auto_gain_factor(), 1.0f);

    // Silence keeps the factor where it is.
    auto quiet = strip({ { eq_on, 1 }, { low_freq, 400 }, { low_gain, 6 }, { auto_gain, 1 } });
    auto q_l = sine(40, 48000, 48000 * 2, 0.1), q_r = q_l;
    run(*quiet, q_l, q_r, 512);
    const float held = quiet->auto_gain_factor();
    std::vector<float> silent_l(48000, 0.0f), silent_r(48000, 0.0f);
    run(*quiet, silent_l, silent_r, 512);
    EXPECT_NEAR(quiet->auto_gain_factor(), held, 0.02f);
}

TEST(Channel, DynamicsSectionsAndLatency) {
    struct Case {
        float comp, type_value, gate;
        std::uint32_t expect;
    };
    // Compressor types 1 and 3 cost 24 samples here and type 0 none. The gate adds nothing, a
    // compressor that is off costs nothing whatever its type, and a type of 0.4 rounds to 0.
    constexpr Case cases[] = { { 1, 0, 0, 0 }, { 1, 1, 0, 24 }, { 1, 3, 1, 24 },
                               { 0, 3, 1, 0 }, { 1, 0.4f, 1, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.comp << " " << c.type_value);
        auto s = strip({ { comp_on, c.comp }, { comp_type, c.type_value }, { gate_on, c.gate } });
        EXPECT_EQ(s->latency(), c.expect);
        // effect_latency works from a plain list of values with no strip built, so its answer has
        // to agree with the one the strip reports.
        std::vector<float> values;
        for (const auto& p : find_descriptor("channel")->params) {
            values.push_back(p.default_value);
        }
        values[comp_on] = c.comp;
        values[comp_type] = c.type_value;
        values[gate_on] = c.gate;
        EXPECT_EQ(effect_latency("channel", values, 48000), c.expect);
    }

    // The strip's own fixed settings in the embedded sections.
    auto s = strip({ { gate_threshold, -30 }, { comp_ratio, 5 } });
    // These numbers index the embedded processors' own parameter lists, not the enum above.
    EXPECT_EQ(s->gate().param(3), 30.0f);       // hold
    EXPECT_EQ(s->gate().param(0), -30.0f);      // threshold
    EXPECT_EQ(s->compressor().param(5), 0.0f);  // auto release off
    EXPECT_EQ(s->compressor().param(6), 6.0f);  // knee
    EXPECT_EQ(s->compressor().param(2), 5.0f);  // ratio

    struct ClearCase {
        std::size_t param;
        float from, to;
        bool cleared;
    };
    // Only a real change of type drops the compressor's state. 3 to 3.4 still rounds to type 3,
    // and a threshold move must not let the reduction jump.
    constexpr ClearCase clears[] = { { comp_threshold, -40, -39, false },
                                     { comp_type, 0, 1, true },
                                     { comp_type, 3, 3.4f, false } };
    for (const auto& c : clears) {
        SCOPED_TRACE(testing::Message() << c.param << " " << c.to);
        auto x = strip({ { comp_on, 1 }, { comp_threshold, -40 }, { comp_release, 1200 },
                         { c.param, c.from } });
        std::vector<float> l(4800, 0.5f), r = l;
        run(*x, l, r, 480);
        // Makes sure there is a reduction to lose; otherwise the clearing case would pass without
        // showing anything.
        ASSERT_LT(x->compressor().gain_reduction_db(), -10.0f);
        x->set_param(c.param, c.to);
        // A single silent sample is too short for the slow release to recover noticeably, so a
        // reading above -1 dB means the state was cleared.
        float a = 0, b = 0;
        x->process(std::span(&a, 1), std::span(&b, 1));
        std::vector<float> meters(2);
        x->read_meters(meters);
        EXPECT_EQ(meters[1] > -1.0f, c.cleared);
    }
}

TEST(Channel, MetersAndSpectra) {
    auto s = strip({ { gate_on, 1 }, { output, -6 } });
    s->set_display(true);
    auto l = sine(1000, 48000, 9600, 0.5), r = l;
    run(*s, l, r, 512);
    // The 7.0 fill marks slots that were not written. Four single values come first, then two
    // spectra of 128 bins each at 4 and 132, so the strip's meters end before slot 260.
    std::vector<float> meters(300, 7.0f);
    s->read_meters(meters);
    EXPECT_NEAR(meters[0], 0.0f, 0.001f);       // gate open
    // A peak of 0.5 is -6.02 dB, and the output control takes off another 6.
    EXPECT_NEAR(meters[2], -6.02f, 0.01f);      // input peak
    EXPECT_NEAR(meters[3], -12.02f, 0.01f);     // output peak
    EXPECT_GT(meters[4 + 64], -120.0f);         // output spectrum
    EXPECT_GT(*std::max_element(meters.begin() + 132, meters.begin() + 260), -20.0f);
    EXPECT_EQ(meters[260], 7.0f);

    // Without analyzers, or with a slice too short for them, the spectra are not written.
    Channel plain;
    plain.prepare(48000, 512);
    // 131 slots are one short of the four values plus a whole spectrum, so a spectrum is left out
    // entirely rather than cut. The plain channel has room for both but no analyzers, and still
    // writes its first four values.
    std::vector<float> short_meters(131, 7.0f), full(260, 7.0f);
    s->read_meters(short_meters);
    plain.read_meters(full);
    EXPECT_EQ(short_meters[4], 7.0f);
    EXPECT_EQ(full[4], 7.0f);
    EXPECT_NE(full[3], 7.0f);
}

} // namespace
} // namespace orvella::dsp
