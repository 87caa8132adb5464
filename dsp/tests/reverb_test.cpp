/*
 * Tests the Reverb processor and the engines behind it by rendering noise, impulses or tones and
 * checking the output by measurement or bit for bit. Helpers build a prepared processor, run it in
 * place over a stereo signal in blocks, and measure decay times and band levels from the result.
 * Two reference classes work through the network and the plate one frame at a time, reading
 * settings live from the engine they are compared with, so both sides must get the same input in
 * the same block lengths. Some tests cap the vector width through detail::limit_lanes, which is
 * shared state and is set to 0 again when their sweep ends.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/dsp/reverb.hpp>
#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include "support/signals.hpp"
#include "true_peak_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;

// The rate that the reverb helper prepares with and that the measuring helpers assume when they
// turn frames into seconds or hertz.
constexpr std::uint32_t k_rate = 48000;

struct Stereo {
    std::vector<float> left, right;
};

// The right channel takes another seed so that the two sides differ, which lets a swap or a wrong
// mono sum show. Tests that compare two renders copy one result of this, because run overwrites
// its signal.
Stereo stereo_noise(std::size_t frames, double amplitude, std::uint32_t seed) {
    return { noise(frames, amplitude, seed), noise(frames, amplitude, seed + 17) };
}

/** Runs `p` over the signal in blocks of `block` frames, in place. */
void run(Reverb& p, Stereo& s, std::size_t block = 256) {
    // The last block takes what is left: 1000 frames in blocks of 256 end with one of 232. The
    // right channel must be as long as the left, and a block of 0 would never advance.
    for (std::size_t start = 0; start < s.left.size(); start += block) {
        const std::size_t n = std::min(block, s.left.size() - start);
        p.process(std::span<float>(s.left).subspan(start, n),
                  std::span<float>(s.right).subspan(start, n));
    }
}

Stereo silence(std::size_t frames) {
    return { std::vector<float>(frames), std::vector<float>(frames) };
}

// Prepares before setting anything, then applies the parameters in the order listed. What a test
// leaves out keeps its default, so each test names the settings its measurement depends on.
std::unique_ptr<Reverb> reverb(std::initializer_list<std::pair<Reverb::Param, float>> params) {
    auto p = std::make_unique<Reverb>();
    p->prepare(k_rate, 256);
    for (const auto& [index, value] : params) {
        p->set_param(index, value);
    }
    return p;
}

/** The octave band around `hz` (two cascaded band passes), in f64. */
std::vector<double> octave_band(const std::vector<float>& x, double hz) {
    // A Q of sqrt 2 is that of a band one octave wide, from hz / sqrt 2 to hz * sqrt 2.
    const Biquad bp = Biquad::design(FilterKind::band_pass, hz, std::numbers::sqrt2, 0.0, k_rate);
    BiquadState s1;
    BiquadState s2;
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The inner step runs first, and each pass keeps a state of its own; sharing one would mix
        // the histories of the two filters.
        out[i] = bp.step(s2, bp.step(s1, static_cast<double>(x[i])));
    }
    return out;
}

/** T60 by Schroeder backward integration of the octave band around `hz`,
    fitted between -5 and -25 dB. */
double t60_seconds(const std::vector<float>& ir, double hz) {
    const auto band = octave_band(ir, hz);
    std::vector<double> energy(band.size());
    double sum = 0.0;
    // Summing from the end makes energy[i] the energy still to come at frame i. That curve never
    // rises, so the two searches below each find a single crossing, where the raw squared signal
    // would cross a level many times.
    for (std::size_t i = band.size(); i-- > 0;) {
        sum += band[i] * band[i];
        energy[i] = sum;
    }
    // The response must not be empty. For a silent one the ratio is 0/0, both comparisons are
    // false at once and the result is 0 seconds, which a test expecting a decay rejects.
    const double total = energy[0];
    std::size_t a = 0;
    while (a < energy.size() && 10.0 * std::log10(energy[a] / total) > -5.0) {
        ++a;
    }
    // The second search goes on from the first crossing. If the response ends before the level is
    // reached, b stops at its end and the time comes out short, so callers render well past the
    // decay they expect.
    std::size_t b = a;
    while (b < energy.size() && 10.0 * std::log10(energy[b] / total) > -25.0) {
        ++b;
    }
    const double seconds = static_cast<double>(b - a) / k_rate;
    // The crossings are 20 dB apart, a third of the 60 dB wanted: 16000 frames between them are
    // 0.333 s, giving a T60 of 1 s.
    return seconds * 3.0;
}

/** The wet impulse response's left channel. */
std::vector<float> impulse_response(Reverb& p, double seconds) {
    // Holds the wet alone only if the caller has set mix to 100. Both channels get the impulse, so
    // a mono sum of half of each still carries a full 1.0.
    auto s = silence(static_cast<std::size_t>(seconds * k_rate));
    s.left[0] = 1.0f;
    s.right[0] = 1.0f;
    run(p, s);
    return s.left;
}

// The caller keeps from + frames within x and frames above 0; neither is checked here.
double rms(const std::vector<double>& x, std::size_t from, std::size_t frames) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + frames; ++i) {
        sum += x[i] * x[i];
    }
    return std::sqrt(sum / static_cast<double>(frames));
}

TEST(Reverb, MixZeroIsTheInputAndMixFullTheWetAlone) {
    const auto input = stereo_noise(4096, 0.5, 3);
    // Counts through the six types as floats because parameters are set as floats; whole numbers
    // this small are exact, so the loop meets 5 and ends after it.
    for (float space = 0; space <= 5; ++space) {
        for (float colour = 0; colour <= 2; ++colour) {
            SCOPED_TRACE(testing::Message() << "space " << space << " colour " << colour);
            auto dry = reverb({ { Reverb::type, space },
                                { Reverb::color, colour },
                                { Reverb::mix, 0 },
                                { Reverb::predelay, 0 } });
            auto s = input;
            // The comparison that follows is exact, so at mix 0 the wet path may not leave even a
            // rounding error in the output.
            run(*dry, s);
            EXPECT_EQ(s.left, input.left);
            EXPECT_EQ(s.right, input.right);

            // Half the mix is half the wet plus half the dry, so the wet
            // alone is twice that less the dry.
            auto full = reverb({ { Reverb::type, space },
                                 { Reverb::color, colour },
                                 { Reverb::mix, 100 },
                                 { Reverb::predelay, 0 } });
            auto half = reverb({ { Reverb::type, space },
                                 { Reverb::color, colour },
                                 { Reverb::mix, 50 },
                                 { Reverb::predelay, 0 } });
            // Both instances start from the same state and get equal input, so their wet signals
            // match and differ only in how they are mixed.
            auto a = input;
            auto b = input;
            run(*full, a);
            run(*half, b);
            double wet_energy = 0.0;
            for (std::size_t i = 0; i < input.left.size(); ++i) {
                // With a dry sample of 0.4 and a wet one of 0.1, the half mix is 0.25, and 2 *
                // 0.25 - 0.4 gives back 0.1.
                const float wet = 2.0f * b.left[i] - input.left[i];
                ASSERT_NEAR(a.left[i], wet, 1e-5f) << i;
                wet_energy += static_cast<double>(a.left[i]) * a.left[i];
            }
            // Keeps the comparison above from passing on silence: a dead reverb would give zero at
            // full mix and half the input at half mix, which agree.
            EXPECT_GT(wet_energy, 1e-3);
        }
    }
}

TEST(Reverb, FullDuckingSilencesTheWetWhileTheDryIsLoud) {
    for (float space = 0; space <= 5; ++space) {
        SCOPED_TRACE(space);
        auto ducked = reverb({ { Reverb::type, space },
                               { Reverb::mix, 100 },
                               { Reverb::duck, 100 },
                               { Reverb::predelay, 0 } });
        // The same settings without ducking, as a control: it shows that the zeros of the ducked
        // run come from the ducking and not from a wet signal that was silent anyway.
        auto open =
            reverb({ { Reverb::type, space }, { Reverb::mix, 100 }, { Reverb::predelay, 0 } });
        // 0.25 and above: fully ducked once the 1 ms attack has caught up.
        Stereo loud{ std::vector<float>(9600, 0.3f), std::vector<float>(9600, -0.25f) };
        // Flipping the sign on every seventh frame gives the left channel changing content while
        // its magnitude stays at 0.3, so the dry level never dips.
        for (std::size_t i = 0; i < 9600; i += 7) {
            loud.left[i] = -0.3f;
        }
        auto a = loud;
        auto b = loud;
        run(*ducked, a);
        run(*open, b);
        double open_energy = 0.0;
        // Starts 100 ms in, far beyond the attack, and asks for exact zeros, so a gain that merely
        // comes close to 0 fails.
        for (std::size_t i = 4800; i < 9600; ++i) {
            ASSERT_EQ(a.left[i], 0.0f) << i;
            ASSERT_EQ(a.right[i], 0.0f) << i;
            open_energy += static_cast<double>(b.left[i]) * b.left[i];
        }
        EXPECT_GT(open_energy, 1e-3);
        // After the dry signal stops, the tail comes back with the release.
        auto tail = silence(48000);
        run(*ducked, tail);
        double back = 0.0;
        // Looks at the second half second of silence, and any sound at all will do, since the
        // spaces die away at different speeds.
        for (std::size_t i = 24000; i < 48000; ++i) {
            back += std::fabs(tail.left[i]);
        }
        EXPECT_GT(back, 0.0);
    }
}

// Measures at 1 kHz with early reflections off and the bass and treble settings at 100, so that
// the plain decay setting is what is heard. The types run from 0 to 2, the three room-shaped
// spaces without shimmer.
TEST(Reverb, NetworkDecayFollowsTheDecaySetting) {
    struct Case {
        float space, size, decay;
    };
    constexpr Case cases[] = {
        { 0, 30, 0.6f },  { 0, 80, 1.5f }, { 1, 20, 1.0f },  { 1, 60, 2.0f },
        { 1, 100, 4.0f }, { 2, 50, 3.0f }, { 2, 100, 6.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "space " << c.space << " size " << c.size << " decay " << c.decay);
        auto p = reverb({ { Reverb::type, c.space },
                          { Reverb::size, c.size },
                          { Reverb::decay, c.decay },
                          { Reverb::mix, 100 },
                          { Reverb::predelay, 0 },
                          { Reverb::early, 0 },
                          { Reverb::treble, 100 },
                          { Reverb::bass, 100 } });
        // The response outlasts the decay by half plus half a second: 1.4 s for a decay of 0.6 and
        // 9.5 s for 6.0. This leaves the -25 dB crossing well inside it.
        const auto ir = impulse_response(*p, c.decay * 1.5 + 0.5);
        // A fifth either way is accepted, so a setting of 1.5 s may measure between 1.2 and 1.8 s.
        EXPECT_NEAR(t60_seconds(ir, 1000.0), c.decay, 0.2 * c.decay);
    }
}

TEST(Reverb, BassDecayLengthensTheLowsOnly) {
    // Builds a fresh processor for each measurement, so no tail of an earlier one is included.
    const auto t60 = [](float bass, double hz) {
        auto p = reverb({ { Reverb::decay, 1.5f },
                          { Reverb::mix, 100 },
                          { Reverb::predelay, 0 },
                          { Reverb::early, 0 },
                          { Reverb::bass, bass },
                          { Reverb::crossover, 250 } });
        return t60_seconds(impulse_response(*p, 5.0), hz);
    };
    // 125 Hz lies an octave below the crossover of 250 Hz and 2 kHz three octaves above it. The
    // lows must ring at least 1.3 times as long, less than the setting's ratio of 1.8, because the
    // band filter also takes in what lies near the crossover.
    EXPECT_GT(t60(180, 125.0), 1.3 * t60(100, 125.0));
    EXPECT_NEAR(t60(180, 2000.0), t60(100, 2000.0), 0.1 * t60(100, 2000.0));
}

TEST(Reverb, FrozenTailHoldsInEverySpace) {
    for (float space = 0; space <= 5; ++space) {
        SCOPED_TRACE(space);
        auto p = reverb({ { Reverb::type, space },
                          { Reverb::decay, 0.5f },
                          { Reverb::mix, 100 },
                          { Reverb::predelay, 0 } });
        // Half a second of noise fills the engine before the freeze; freezing an empty one would
        // hold silence.
        auto fill = stereo_noise(24000, 0.5, 11);
        run(*p, fill);
        p->set_param(Reverb::freeze, 1);
        auto held = silence(6 * k_rate);
        // The frozen input keeps the noise out; the lines hold what they have.
        for (std::size_t i = 0; i < held.left.size(); i += 1000) {
            held.left[i] = 0.9f;
        }
        run(*p, held);
        const auto band = octave_band(held.left, 250.0);
        // The two windows cover 0.5 to 1 s and 5.5 to 6 s, the second ending exactly at the last
        // frame. Unfrozen, a decay of 0.5 s would lose far more than the 3 dB allowed over the 5 s
        // between them.
        const double start = rms(band, k_rate / 2, k_rate / 2);
        const double end = rms(band, 5 * k_rate + k_rate / 2, k_rate / 2);
        // The level ratio below means nothing for a silent tail, so some sound has to be there
        // first.
        EXPECT_GT(start, 1e-4);
        EXPECT_NEAR(20.0 * std::log10(end / start), 0.0, 3.0);
    }
}

// Reads the values the engines hold instead of listening to them, so an error in a mapping shows
// as a number. One processor serves the whole test, and each section sets the parameters it
// depends on.
TEST(Reverb, ParametersReachTheEnginesMapped) {
    auto p = reverb({});
    p->set_param(Reverb::decay, 2.0f);
    // The tank multiplies decay / 100 by 0.98, and the mapping divides that out again: 10 to the
    // power -1.0730486 / 2 is 0.2907, and 0.2907 / 0.98 * 100 is 29.67.
    EXPECT_NEAR(p->plate_engine().decay, 29.7f, 0.05f);
    p->set_param(Reverb::decay, 0.001f); // counts as 0.01 s
    EXPECT_NEAR(p->plate_engine().decay, std::pow(10.0f, -107.30486f) / 0.98f * 100.0f, 1e-6f);

    struct Treble {
        float treble, damping_hz;
    };
    // The three points lie on one line from 10 at 1000 Hz to 100 at 18000 Hz: 55 is halfway, and
    // 1000 + 17000 / 2 is 9500.
    for (const auto& c : { Treble{ 10, 1000 }, Treble{ 100, 18000 }, Treble{ 55, 9500 } }) {
        p->set_param(Reverb::treble, c.treble);
        EXPECT_FLOAT_EQ(p->plate_engine().damping, c.damping_hz) << c.treble;
    }

    struct Colour {
        float colour, modulation, diffusion, engine_modulation, engine_diffusion;
    };
    // Colour 0 passes both settings through. Under colour 1 diffusion comes out at 0.85 of its
    // setting, 68 for 80 and 34 for 40, and modulation is raised but reaches no more than 100.
    // Under colour 2 a modulation of 80 becomes 48 and a diffusion of 80 becomes 44.
    constexpr Colour colours[] = {
        { 0, 80, 80, 80, 80 },
        { 1, 80, 80, 100, 68 },
        { 1, 50, 40, 80, 34 },
        { 2, 80, 80, 48, 44 },
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.colour);
        // The order matters to what is tested: in the second row the settings arrive while colour
        // 0 is in force, so the change of colour has to work them out anew. In the third row the
        // colour is already 1, so the settings themselves must apply it.
        p->set_param(Reverb::modulation, c.modulation);
        p->set_param(Reverb::diffusion, c.diffusion);
        p->set_param(Reverb::color, c.colour);
        EXPECT_FLOAT_EQ(p->hall_engine().modulation, c.engine_modulation);
        EXPECT_FLOAT_EQ(p->plate_engine().modulation, c.engine_modulation);
        EXPECT_FLOAT_EQ(p->hall_engine().diffusion, c.engine_diffusion);
        EXPECT_FLOAT_EQ(p->plate_engine().diffusion, c.engine_diffusion);
        EXPECT_FLOAT_EQ(p->spring_engine().diffusion, c.engine_diffusion);
    }

    struct Sync {
        float note;
        double bpm;
        float predelay_ms;
    };
    // At 120 bpm a beat lasts 500 ms, so choice 0, an eighth of a beat, is 62.5 ms and choice 2, a
    // quarter, is 125 ms. Choice 1 at 100 bpm is a sixth of 600 ms, or 100 ms. The last row works
    // out at 7.5 s and is held to 200 ms, the length of the pre-delay rings.
    constexpr Sync syncs[] = {
        { 0, 120, 62.5f }, { 8, 120, 200 }, { 2, 120, 125 }, { 1, 100, 100 }, { 0, 0, 200 },
    };
    // Set before sync is turned on, to show that the free value counts while sync is off.
    p->set_param(Reverb::predelay, 33);
    EXPECT_FLOAT_EQ(p->predelay_ms(), 33);
    p->set_param(Reverb::predelay_sync, 1);
    for (const auto& c : syncs) {
        p->set_param(Reverb::predelay_note, c.note);
        // The tempo comes after the note, so set_tempo has to pass the new delay on to the engines
        // by itself.
        p->set_tempo(c.bpm);
        EXPECT_FLOAT_EQ(p->predelay_ms(), c.predelay_ms) << c.note << " at " << c.bpm;
        EXPECT_FLOAT_EQ(p->hall_engine().predelay, c.predelay_ms);
        EXPECT_FLOAT_EQ(p->plate_engine().predelay, c.predelay_ms);
        EXPECT_FLOAT_EQ(p->spring_engine().predelay, c.predelay_ms);
    }
    // A tempo of 0 counts as 1 bpm.
    EXPECT_DOUBLE_EQ(sync_note_seconds(0, 0.0), 7.5);
    EXPECT_DOUBLE_EQ(sync_note_seconds(14, -5.0), 480.0);
    // Looked up by choice, not by length: "1/2 T" is choice 12, 4/3 beats.
    EXPECT_NEAR(sync_note_seconds(12, 60.0), 4.0 / 3.0, 1e-6);

    // The plate is sized in units of its reference rate.
    EXPECT_EQ(p->plate_engine().ring_slots(8),
              static_cast<std::size_t>(4453.0f * (48000.0f / 29761.0f)) + 2);
}

// No tempo is set here, so the default one counts; a delay of 62.5 ms for choice 0 corresponds to
// 120 bpm, and at 48 kHz it is 3000 frames.
TEST(Reverb, TempoSyncedPredelayDelaysTheWet) {
    auto p = reverb({ { Reverb::type, 3 },
                      { Reverb::mix, 100 },
                      { Reverb::predelay_sync, 1 },
                      { Reverb::predelay_note, 0 } });
    const auto ir = impulse_response(*p, 0.2);
    std::size_t first = 0;
    // The bound on the index ends the search when the response is silent, and the last check then
    // fails, because first equals the size.
    while (first < ir.size() && std::fabs(ir[first]) < 1e-9f) {
        ++first;
    }
    // 62.5 ms of pre-delay come before the first tank output.
    EXPECT_GE(first, 3000u);
    EXPECT_LT(first, ir.size());
}

// Feeds silence, so whatever comes out was stored in the engine beforehand. It looks at the left
// channel alone and moves p on by the frames it renders.
float tail_energy(Reverb& p, std::size_t frames = 4800) {
    auto s = silence(frames);
    run(p, s);
    double e = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        e += static_cast<double>(s.left[i]) * s.left[i];
    }
    return static_cast<float>(e);
}

TEST(Reverb, ChangingTheSpaceClearsOnlyTheEngineThatTakesOver) {
    struct Case {
        float from, via, to;
        bool tail_survives;
    };
    // Types 0, 1, 2 and 5 run on one shared network, while 3 and 4 have engines of their own. An
    // engine is emptied when it takes over from another one, so a tail survives just where the
    // network stays in charge throughout.
    constexpr Case cases[] = {
        { 0, 3, 0, false }, // Room -> Plate -> Room: the network starts empty
        { 0, 1, 1, true },  // Room -> Hall keeps the tail
        { 1, 0, 0, true },  // and back
        { 2, 5, 5, true },  // Space -> Shimmer keeps the network's tail
        { 5, 2, 2, true },  // Shimmer -> Space clears nothing
        { 3, 4, 3, false }, // Plate -> Spring -> Plate: the plate starts empty
        { 4, 0, 4, false }, // Spring -> Room -> Spring: the spring starts empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.via << " -> " << c.to);
        // A decay of 5 s keeps the tail loud through the 100 ms that tail_energy listens to, so
        // silence there can only come from clearing.
        auto p = reverb({ { Reverb::type, c.from }, { Reverb::mix, 100 }, { Reverb::decay, 5 } });
        auto fill = stereo_noise(9600, 0.5, 5);
        run(*p, fill);
        // No block runs between the two changes, so the space in the middle never sounds and only
        // the clearing done by the changes themselves is observed. Where via equals to, the second
        // call sets the type it already has, which must clear nothing.
        p->set_param(Reverb::type, c.via);
        p->set_param(Reverb::type, c.to);
        const float e = tail_energy(*p);
        if (c.tail_survives) {
            EXPECT_GT(e, 1e-3f);
        } else {
            // Exactly zero, not merely quiet: a ring or filter state left uncleared would show.
            EXPECT_EQ(e, 0.0f);
        }
    }

    // Into Shimmer the octave ring starts empty: with no shimmer return the
    // network alone sounds, so a detour through Space changes nothing; with
    // a return, the emptied ring is heard.
    for (const float amount : { 0.0f, 50.0f }) {
        SCOPED_TRACE(amount);
        auto stay =
            reverb({ { Reverb::type, 5 }, { Reverb::mix, 100 }, { Reverb::shimmer, amount } });
        auto detour =
            reverb({ { Reverb::type, 5 }, { Reverb::mix, 100 }, { Reverb::shimmer, amount } });
        // The noise is copied before either run, so up to the detour both processors have had the
        // same history and hold the same state.
        auto a = stereo_noise(9600, 0.5, 9);
        auto b = a;
        run(*stay, a);
        run(*detour, b);
        detour->set_param(Reverb::type, 2);
        detour->set_param(Reverb::type, 5);
        auto ta = silence(9600);
        auto tb = silence(9600);
        run(*stay, ta);
        run(*detour, tb);
        if (amount == 0.0f) {
            EXPECT_EQ(ta.left, tb.left);
        } else {
            EXPECT_NE(ta.left, tb.left);
        }
    }
}

TEST(Reverb, MetersFillWhatFitsAndOddIndicesAreHarmless) {
    auto p = reverb({ { Reverb::mix, 100 } });
    auto s = stereo_noise(8192, 0.5, 1);
    run(*p, s);

    // Lies far above the levels in decibels that read_meters writes, so a slot that still holds it
    // was not written.
    constexpr float sentinel = 12345.0f;
    struct Case {
        std::size_t slice, written;
    };
    // The full list has 258 values: the input peak, the tail level and two groups of 128. A
    // shorter slice gets its first values, and of a slice of 300 the last 42 stay untouched.
    for (const auto& c : { Case{ 1, 1 }, Case{ 130, 130 }, Case{ 258, 258 }, Case{ 300, 258 } }) {
        SCOPED_TRACE(c.slice);
        std::vector<float> out(c.slice, sentinel);
        p->read_meters(out);
        for (std::size_t i = 0; i < c.slice; ++i) {
            // Fails both ways: for a slot that should have been written and was not, and for one
            // written beyond the end of the list.
            EXPECT_EQ(out[i] == sentinel, i >= c.written) << i;
        }
    }
    std::vector<float> meters(258);
    p->read_meters(meters);
    EXPECT_NEAR(meters[0], 20.0f * std::log10(0.5f), 0.5f); // input peak
    EXPECT_GT(meters[1], -60.0f);                           // tail
    EXPECT_GT(*std::max_element(meters.begin() + 2, meters.begin() + 130), -40.0f);
    EXPECT_GT(*std::max_element(meters.begin() + 130, meters.end()), -60.0f);

    // An index past the list changes nothing; a NaN choice reads as the first.
    const auto input = stereo_noise(2048, 0.5, 4);
    // Two processors get one setting each and must sound the same: one takes the odd index or
    // value, its twin the ordinary setting that the odd one should amount to.
    struct Variant {
        std::size_t index;
        float value;
        Reverb::Param twin_index;
        float twin_value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The row whose index lies past the list needs a twin that changes nothing, so it sets mix to
    // 25, the value mix already has by default.
    constexpr auto same = Reverb::mix;
    for (const auto& v :
         { Variant{ 22, 5.0f, same, 25.0f }, Variant{ 0, nan, Reverb::type, 0.0f },
           Variant{ 21, nan, Reverb::color, 0.0f }, Variant{ 17, nan, Reverb::predelay_note, 0.0f },
           Variant{ 0, 7.4f, Reverb::type, 5.0f } }) {
        SCOPED_TRACE(v.index);
        // Sync is on in both, since the note choice has no effect on the pre-delay without it and
        // its row would pass whatever a NaN did.
        auto a = reverb({ { Reverb::predelay_sync, 1 } });
        auto b = reverb({ { Reverb::predelay_sync, 1 } });
        a->set_param(v.index, v.value);
        b->set_param(v.twin_index, v.twin_value);
        auto x = input;
        auto y = input;
        run(*a, x);
        run(*b, y);
        EXPECT_EQ(x.left, y.left);
    }
}

TEST(Reverb, LongBlocksRunInChunksWithoutAllocating) {
    for (float space = 0; space <= 5; ++space) {
        SCOPED_TRACE(space);
        auto chunked = std::make_unique<Reverb>();
        auto whole = std::make_unique<Reverb>();
        // Both are prepared for at most 100 frames. The first is handed blocks of that length, the
        // second 1000 frames at once, which it must cut up itself.
        chunked->prepare(k_rate, 100);
        whole->prepare(k_rate, 100);
        for (auto* p : { chunked.get(), whole.get() }) {
            p->set_param(Reverb::type, space);
            // Colour and a partial mix bring those stages into the comparison too, for they also
            // carry state or buffers from one chunk to the next.
            p->set_param(Reverb::color, 2);
            p->set_param(Reverb::mix, 60);
        }
        auto a = stereo_noise(1000, 0.5, 21);
        auto b = a;
        run(*chunked, a, 100);
        // Read before the scope opens, so that only violations during the one process call count,
        // not those of earlier tests on this thread.
        const auto before = rt::thread_allocation_violations();
        {
            // The inner braces end the scope before the checks below, because the test macros may
            // allocate.
            rt::NoAllocScope real_time;
            whole->process(b.left, b.right);
        }
        EXPECT_EQ(rt::thread_allocation_violations(), before);
        // Equal to the bit, so the long call has to be cut at the same frames as the short ones.
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(Reverb, ColourStageDesign) {
    struct Case {
        std::uint32_t mode;
        float rate, increment, step;
        double cutoff;
    };
    // The increment is the hold rate over the sample rate, at most 1: 32000 / 22050 would be 1.45
    // and becomes 1. The steps divide the range from -1 to 1 into 4096 or 2048 parts. At 22050 Hz
    // the cutoff of 11000 Hz is lowered to 0.49 of the rate, 10804.5 Hz.
    constexpr Case cases[] = {
        { 0, 48000, 0, 0, 20000 },
        { 1, 48000, 32000.0f / 48000.0f, 2.0f / 4096, 11000 },
        { 2, 48000, 20000.0f / 48000.0f, 2.0f / 2048, 7000 },
        { 1, 22050, 1, 2.0f / 4096, 10804.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ReverbColor colour;
        colour.set_mode(c.mode, c.rate);
        EXPECT_FLOAT_EQ(colour.hold_increment(), c.increment);
        EXPECT_FLOAT_EQ(colour.step(), c.step);
        // -3 dB at the cutoff (Q = 1/sqrt 2).
        EXPECT_NEAR(Biquad::magnitude_db(colour.low_pass(), c.cutoff, c.rate), -3.01, 0.02);
    }
}

TEST(Reverb, EightiesColourHoldsAndQuantisesTheWet) {
    auto p = reverb({ { Reverb::type, 3 }, { Reverb::mix, 100 }, { Reverb::color, 1 } });
    auto clean = reverb({ { Reverb::type, 3 }, { Reverb::mix, 100 } });
    auto a = stereo_noise(9600, 0.5, 2);
    auto b = a;
    run(*p, a);
    run(*clean, b);
    // The colour darkens the tail: less energy in the top octave.
    const auto top = [](const std::vector<float>& x) {
        const auto band = octave_band(x, 14000.0);
        // Skips the first 100 ms, where the tail is still building up, and measures the next 100
        // ms.
        return rms(band, 4800, 4800);
    };
    // Half the level is 6 dB down. The clean twin leaves the colour at its default and otherwise
    // has the same settings and input.
    EXPECT_LT(top(a.left), 0.5 * top(b.left));
}

TEST(Reverb, PlateLengthsAtTheReferenceRateAreTheTableValues) {
    ReverbEngine plate;
    // The rate has to be set before prepare, which sizes the rings from it. At 29761 Hz the scale
    // is 1, so lengths are the plain units plus slack.
    plate.rate = 29761.0f;
    plate.prepare();
    // The six input rings have 4 slots over their delay, 142 becoming 146. The two modulated ones
    // add the excursion of 16 as well, so 672 becomes 692. The next pair has 2 extra, the pair
    // after that 4 and the last pair 2.
    constexpr std::size_t expected[] = { 146, 111,  383,  281,  335,  245,  692,
                                         928, 4455, 4219, 1804, 2660, 3722, 3165 };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(plate.ring_slots(i), expected[i]) << i;
    }
}

TEST(Reverb, NetworkOutputDoesNotDependOnHowTheBlocksAreCut) {
    // Without modulation nothing in the network is worked out per block
    // but its coefficients, so frame by frame and long blocks (which cross
    // every ring's end, and stretches cut short by deep early taps) give
    // the same samples to the bit.
    struct Case {
        float size_class, size;
    };
    for (const Case c : { Case{ 0, 0 }, Case{ 1, 60 }, Case{ 2, 100 }, Case{ 2, 250 } }) {
        SCOPED_TRACE(testing::Message() << c.size_class << " " << c.size);
        const auto render = [&](std::size_t block) {
            // Each render starts with a new network, so nothing of the previous block length
            // remains in its rings.
            FdnReverb hall;
            hall.size_class = c.size_class;
            hall.size = c.size;
            hall.modulation = 0.0f;
            hall.predelay = 200.0f;
            hall.early = 70.0f;
            hall.mix = 100.0f;
            // Needed after the fields are set, because the line lengths and gains are derived from
            // them here and not when a field is assigned.
            hall.update();
            Stereo s = stereo_noise(30000, 0.5, 7);
            for (std::size_t start = 0; start < s.left.size(); start += block) {
                const std::size_t n = std::min(block, s.left.size() - start);
                hall.process(std::span<float>(s.left).subspan(start, n),
                             std::span<float>(s.right).subspan(start, n));
            }
            return s;
        };
        // Single frames serve as the base, since with them no stretch can be cut short or cross
        // the end of a ring.
        const Stereo by_frame = render(1);
        for (const std::size_t block : { std::size_t{ 4099 }, std::size_t{ 30000 } }) {
            const Stereo by_block = render(block);
            // Counts the differing frames and checks once, so a mismatch gives one figure and not
            // thousands of failures.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < by_frame.left.size(); ++i) {
                differing +=
                    by_frame.left[i] != by_block.left[i] || by_frame.right[i] != by_block.right[i];
            }
            EXPECT_EQ(differing, 0u) << "blocks of " << block;
        }
    }
}

// The sixteen-line network one frame at a time, as its steps read: each
// ring a plain vector read with ReverbLine's clamp and interpolation, and
// the engine's own derived values (line lengths, gains, damping) so that
// only the processing is compared.
class FrameByFrameNetwork {
public:
    // Keeps a reference to the engine, which must outlive this object and be prepared at its final
    // rate, because the rings are sized here once.
    explicit FrameByFrameNetwork(const FdnReverb& e) : e_(e) {
        const auto ring = [&](double seconds, std::size_t extra) {
            // Rounds the length down and adds slack for the interpolation: 0.192 s at 48 kHz is
            // 9216 slots plus 8.
            return Ring{ std::vector<float>(static_cast<std::size_t>(std::floor(seconds * e.rate)) +
                                            extra),
                         0 };
        };
        pre_ = ring(0.2, 4);
        early_ = ring(0.192, 8);
        // The diffusers' times in process multiplied by 2.4, the largest size factor: 4.7 ms
        // becomes 11.28 ms. Size 100 in class 2 gives that factor, (0.5 + 1) * 1.6.
        constexpr std::array<double, 4> diffuser_s{ 0.01128, 0.00864, 0.03048, 0.02232 };
        for (std::size_t i = 0; i < 4; ++i) {
            diffusers_[i] = ring(diffuser_s[i], 8);
        }
        for (std::size_t i = 0; i < 16; ++i) {
            const double t = times_ms[i];
            // Room for the line at the size factor 2.4, plus 0.72 ms, the modulation depth at a
            // setting of 100. Distances that reach further are held to the ring by Ring::read.
            main_[i] = ring((t * 2.4 + 0.72) * 0.001, 8);
            echo_[i] = ring((t * 0.45 * 2.4 + 0.72) * 0.001, 8);
            // Each line starts about an eighth of a turn after the one before, so the lines are
            // not all stretched at the same moment.
            osc_c_[i] = std::cos(0.785f * static_cast<float>(i));
            osc_s_[i] = std::sin(0.785f * static_cast<float>(i));
        }
    }

    void process(std::span<float> left, std::span<float> right) {
        // The coefficients are worked out once per call from the engine's current fields. A change
        // such as freezing therefore counts from the next block on, as the test needs it to.
        const FdnReverb& e = e_;
        const float two_pi = 2.0f * std::numbers::pi_v<float>;
        // The class is rounded and then held to 0..2, so the index is valid for a setting beyond
        // the range as well.
        const float k = std::array<float, 3>{
            0.35f, 1.0f, 1.6f
        }[static_cast<std::size_t>(std::clamp(std::round(e.size_class), 0.0f, 2.0f))];
        // Scales the delay times: class 1 at size 60 gives 1.1, and class 0 at size 0 gives 0.175.
        const float g = (0.5f + e.size / 100.0f) * k;
        std::array<float, 16> step_c{};
        std::array<float, 16> step_s{};
        for (std::size_t n = 0; n < 16; ++n) {
            // Turning the pair once a frame lets rounding change its length slowly, so each call
            // brings it back to 1. This happens once per block and affects the last bits, which is
            // why the reference must be given the same blocks as the engine. The lower bound
            // avoids a division by zero.
            const float length = std::sqrt(osc_c_[n] * osc_c_[n] + osc_s_[n] * osc_s_[n]);
            const float inv = 1.0f / std::max(length, 1e-6f);
            osc_c_[n] *= inv;
            osc_s_[n] *= inv;
            const float angle = two_pi * (e.mod_rate / std::sqrt(std::min(k, 1.0f))) *
                                (1.0f + static_cast<float>(n) / 16.0f) / e.rate;
            step_c[n] = std::cos(angle);
            step_s[n] = std::sin(angle);
        }
        const bool frozen = e.freeze >= 0.5f;
        // The step of a one-pole low pass: 250 Hz at 48 kHz gives about 0.032. The frequency is
        // kept to 0.45 of the rate. The low cut below uses the exponential itself, since its
        // recurrence multiplies by the pole.
        const float c_x = 1.0f - std::exp(-two_pi * std::min(e.crossover, 0.45f * e.rate) / e.rate);
        const float a_lc = std::exp(-two_pi * e.low_cut / e.rate);
        const float c_hc = 1.0f - std::exp(-two_pi * std::min(e.high_cut, 0.45f * e.rate) / e.rate);
        // A distance of 1 is the sample just written, so a pre-delay of 0 reads the current input
        // without delay.
        const float d_p = std::max(1.0f, e.predelay * 0.001f * e.rate);
        // The distance in slots that a tap time of 1.0 stands for. Class 1 at size 60 and 48 kHz
        // gives 4224, which puts the last tap, at 0.733, about 3096 slots back.
        const float early_scale = (0.5f + e.size / 100.0f) * k * 0.08f * e.rate;
        // In slots: a modulation of 40 at 48 kHz is 13.8. A negative setting makes it negative and
        // shortens the lines instead.
        const float depth = e.modulation / 100.0f * 0.72f * 0.001f * e.rate;
        const float g_d = 0.7f * e.diffusion / 100.0f;
        const float g_e = 0.3f * e.diffusion / 100.0f;
        const float early = e.early / 100.0f;
        const float wet = e.mix / 100.0f;
        constexpr std::array<float, 4> diffuser_ms{ 4.7f, 3.6f, 12.7f, 9.3f };
        // Each tap is a time, a gain and a pan from -1 for left to 1 for right. A pan of -0.6
        // sends 0.8 of the tap to the left and 0.2 to the right.
        constexpr std::array<std::array<float, 3>, 12> taps{ { { 0.043f, 0.84f, -0.6f },
                                                               { 0.077f, 0.75f, 0.7f },
                                                               { 0.112f, 0.68f, -0.2f },
                                                               { 0.159f, 0.62f, 0.4f },
                                                               { 0.197f, 0.55f, -0.9f },
                                                               { 0.243f, 0.5f, 0.9f },
                                                               { 0.302f, 0.44f, -0.4f },
                                                               { 0.361f, 0.4f, 0.2f },
                                                               { 0.42f, 0.34f, -0.7f },
                                                               { 0.503f, 0.3f, 0.6f },
                                                               { 0.611f, 0.25f, -0.1f },
                                                               { 0.733f, 0.2f, 0.3f } } };
        for (std::size_t f = 0; f < std::min(left.size(), right.size()); ++f) {
            // Freezing stops new input here, ahead of the pre-delay; what that ring already holds
            // still plays into the network.
            const float s = frozen ? 0.0f : (left[f] + right[f]) * 0.5f;
            pre_.write(s);
            const float p = pre_.read(d_p);
            // The taps read after this write and take the pre-delayed signal, so the early
            // reflections move with the pre-delay as the tail does.
            early_.write(p);
            float er_l = 0.0f;
            float er_r = 0.0f;
            for (const auto& [time, gain, pan] : taps) {
                const float v = early_.read(time * early_scale) * gain;
                er_l += (1.0f - pan) * 0.5f * v;
                er_r += (1.0f + pan) * 0.5f * v;
            }
            float x_d = p;
            for (std::size_t i = 0; i < 4; ++i) {
                // Four all-passes in series. Each reads its ring before writing it, so a distance
                // of d gives the value written d frames earlier; writing first would shorten every
                // delay by one.
                const float y = diffusers_[i].read(diffuser_ms[i] * g * 0.001f * e.rate);
                const float v = x_d + g_d * y;
                diffusers_[i].write(v);
                x_d = y - g_d * v;
            }
            std::array<float, 16> o{};
            for (std::size_t i = 0; i < 16; ++i) {
                // Turns the pair by its step using the angle sums. Both new values are computed
                // before either is stored, because each needs the old two.
                const float c = osc_c_[i] * step_c[i] - osc_s_[i] * step_s[i];
                const float sn = osc_c_[i] * step_s[i] + osc_s_[i] * step_c[i];
                osc_c_[i] = c;
                osc_s_[i] = sn;
                // 1 + sn runs from 0 to 2, so with a positive depth the line is only ever read at
                // its length or beyond. The echo ring below follows the cosine, a quarter turn
                // apart, at half the depth.
                const float m = main_[i].read(e.line_length(i) + (1.0f + sn) * depth);
                const float y = echo_[i].read(0.45f * e.line_length(i) + (1.0f + c) * depth / 2.0f);
                // The line's output passes through an all-pass at 0.45 of its length, so a trip
                // round the loop takes 1.45 line lengths.
                const float v = m + g_e * y;
                echo_[i].write(v);
                const float a = y - g_e * v;
                // The low pass holds the part below the crossover and the remainder is the part
                // above it, so each can have its own gain and decay. When frozen, the signal
                // passes with no gain at all and so loses nothing.
                crossed_[i] += (a - crossed_[i]) * c_x;
                o[i] = frozen ? a : (a - crossed_[i]) * e.mid_gain(i) + crossed_[i] * e.low_gain(i);
            }
            // The sixteen-point Hadamard transform, butterflies over the
            // bits of the index from the lowest.
            std::array<float, 16> h = o;
            // An addition and a subtraction for each pair, in four passes for 16 lines. Order and
            // grouping of the sums decide the rounding, so another arrangement, though equal on
            // paper, could break the match to the bit.
            for (std::size_t half = 1; half < 16; half *= 2) {
                for (std::size_t i = 0; i < 16; i += 2 * half) {
                    for (std::size_t j = i; j < i + half; ++j) {
                        const float a = h[j];
                        const float b = h[j + half];
                        h[j] = a + b;
                        h[j + half] = a - b;
                    }
                }
            }
            for (std::size_t i = 0; i < 16; ++i) {
                // The factor 0.25 is 1 / sqrt 16 and makes the transform keep the energy: a single
                // 1 becomes sixteen values of 0.25, whose squares add up to 1 again. A damping
                // coefficient of 1, as used when frozen, passes the value through unfiltered.
                damped_[i] +=
                    (h[i] * 0.25f - damped_[i]) * (frozen ? 1.0f : e.damping_coefficient(i));
                // Each ring gets the fed-back mix plus the diffused input, with the sign
                // alternating from line to line.
                main_[i].write(damped_[i] +
                               (i % 2 == 0 ? x_d * 0.35355338f : -(x_d * 0.35355338f)));
            }
            float late_l = 0.0f;
            float late_r = 0.0f;
            // Taps the lines before they are mixed. In each group of four the left subtracts the
            // second and the right the third, which makes the two sides differ.
            for (std::size_t j = 0; j < 16; j += 4) {
                late_l += o[j] - o[j + 1] + o[j + 2] + o[j + 3];
                late_r += o[j] + o[j + 1] - o[j + 2] + o[j + 3];
            }
            // Raising the early level also lowers the tail, from 0.4 with no early part to 0.16
            // with early at 100.
            std::array<float, 2> out{ late_l * (0.4f * (1.0f - 0.6f * early)) + er_l * early,
                                      late_r * (0.4f * (1.0f - 0.6f * early)) + er_r * early };
            const float mid = (out[0] + out[1]) / 2.0f;
            // Width scales the difference of the channels: 0 gives mono and 100 leaves both as
            // they were.
            const float side = (out[0] - out[1]) / 2.0f * (e.width / 100.0f);
            out = { mid + side, mid - side };
            for (std::size_t ch = 0; ch < 2; ++ch) {
                // A one-pole high pass needs the previous input, so cut_in_ is replaced only after
                // it has been used. The low pass for the high cut follows, and both act on the wet
                // alone.
                cut_out_[ch] = (cut_out_[ch] + out[ch] - cut_in_[ch]) * a_lc;
                cut_in_[ch] = out[ch];
                high_[ch] += (cut_out_[ch] - high_[ch]) * c_hc;
            }
            // The channel still holds its dry sample here, so mixing and overwriting work in
            // place.
            left[f] = high_[0] * wet + left[f] * (1.0f - wet);
            right[f] = high_[1] * wet + right[f] * (1.0f - wet);
        }
    }

private:
    static constexpr std::array<float, 16> times_ms{ 23.3f, 26.9f, 29.7f, 33.1f, 36.7f, 40.9f,
                                                     44.3f, 48.7f, 53.9f, 58.1f, 63.7f, 69.1f,
                                                     74.3f, 80.9f, 87.7f, 95.3f };
    // A circular buffer whose position is the slot to be written next, which is also the oldest
    // one.
    struct Ring {
        std::vector<float> slots;
        std::size_t position;
        void write(float x) {
            slots[position] = x;
            position = (position + 1) % slots.size();
        }
        // Distance 1 is the newest sample. The clamp to 1..size - 1 keeps both neighbours inside
        // the ring, whatever the modulation asks for. A distance of 2.25 gives three quarters of
        // the sample two back and one quarter of that three back.
        float read(float d) const {
            const float top = static_cast<float>(slots.size() - 1);
            d = d < 1.0f ? 1.0f : (d > top ? top : d);
            const auto i = static_cast<std::size_t>(d);
            const float a = slots[(position + slots.size() - i) % slots.size()];
            const float b = slots[(position + slots.size() - i - 1) % slots.size()];
            return a + (b - a) * (d - static_cast<float>(i));
        }
    };
    // Read live, so that setting freeze on the engine halfway through a run reaches this class
    // too.
    const FdnReverb& e_;
    Ring pre_, early_;
    std::array<Ring, 4> diffusers_;
    std::array<Ring, 16> main_, echo_;
    // State that lasts across calls: the oscillator pairs, the low pass at the crossover and the
    // damping filter, one of each per line.
    std::array<float, 16> osc_c_{}, osc_s_{}, crossed_{}, damped_{};
    std::array<float, 2> cut_in_{}, cut_out_{}, high_{};
};

TEST(Reverb, NetworkIsItsStepsFrameByFrameAtEveryVectorWidth) {
    // Every frame of the block form against the steps one frame at a time,
    // to the bit, over settings that cut its stretches short (a small room,
    // deep and fast modulation, a pre-delay longer than the early line's
    // room) or drive its distances against their clamps (modulation far
    // beyond its range, either way), at several rates and block lengths,
    // freezing halfway, and at each width of vector the processor has.
    struct Case {
        float size_class, size, predelay, modulation, mod_rate, diffusion, rate;
        std::size_t block;
        bool freeze_halfway;
    };
    // In the rows with modulation 1000 and -300 the depth is 346 and about -104 slots at 48 kHz,
    // which drives reads towards the clamps. Blocks of 17 and 333 frames do not line up with the
    // vector widths.
    constexpr Case cases[] = {
        { 1, 60, 30, 40, 0.37f, 80, 48000, 512, false },
        { 0, 0, 0, 100, 5, 100, 48000, 333, false },
        { 2, 100, 200, 100, 5, 100, 44100, 1024, true },
        { 0, 0, 0, 100, 5, 0, 22050, 64, false },
        { 1, 30, 5, 0, 0.1f, 50, 96000, 17, false },
        { 2, 100, 0, 160, 9, 100, 8000, 480, false },
        { 0, 0, 0, 1000, 50, 100, 48000, 256, false },
        { 1, 60, 30, -300, 3, 80, 48000, 4096, false },
        { 1, 60, 20, 40, 0.37f, 80, 48000, 1, true },
    };
    for (const std::size_t lanes : { std::size_t{ 4 }, std::size_t{ 8 }, std::size_t{ 16 } }) {
        // Set before the network is built and prepared, so the whole run uses this width. The
        // trace prints lane_floats, the width in effect, which may be less than the one asked for.
        detail::limit_lanes(lanes);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "lanes " << detail::lane_floats() << ", class " << c.size_class
                         << ", size " << c.size << ", modulation " << c.modulation << ", rate "
                         << c.rate << ", block " << c.block);
            FdnReverb hall;
            hall.rate = c.rate;
            hall.prepare();
            hall.size_class = c.size_class;
            hall.size = c.size;
            hall.predelay = c.predelay;
            hall.modulation = c.modulation;
            hall.mod_rate = c.mod_rate;
            hall.diffusion = c.diffusion;
            hall.mix = 60;
            hall.update();
            // Built after prepare and update, because it takes the rate and later the line lengths
            // and gains from the engine.
            FrameByFrameNetwork reference(hall);
            Stereo ours = stereo_noise(static_cast<std::size_t>(c.rate * 0.75), 0.5, 11);
            Stereo theirs = ours;
            std::size_t differing = 0;
            for (std::size_t start = 0; start < ours.left.size(); start += c.block) {
                // Takes effect at the first block that starts in the second half. Both sides see
                // it in the same block, since the reference reads the engine's field.
                if (c.freeze_halfway && start >= ours.left.size() / 2) {
                    hall.freeze = 1.0f;
                }
                const std::size_t n = std::min(c.block, ours.left.size() - start);
                hall.process(std::span<float>(ours.left).subspan(start, n),
                             std::span<float>(ours.right).subspan(start, n));
                reference.process(std::span<float>(theirs.left).subspan(start, n),
                                  std::span<float>(theirs.right).subspan(start, n));
            }
            for (std::size_t i = 0; i < ours.left.size(); ++i) {
                differing += ours.left[i] != theirs.left[i] || ours.right[i] != theirs.right[i];
            }
            // An expectation and not an assertion, so a failure does not leave the test before the
            // lane limit is put back below.
            EXPECT_EQ(differing, 0u);
        }
    }
    detail::limit_lanes(0);
}

// The plate one frame at a time, as its steps read: each ring a plain
// vector, read at a fractional distance with ReverbLine's clamp and
// interpolation or at a whole number of slots, and the LFO's phase kept
// below a turn with fmod.
class FrameByFramePlate {
public:
    // The engine must already have its final rate, which sizes the rings, and has to outlive this
    // object, which reads the other settings from it in process.
    explicit FrameByFramePlate(const ReverbEngine& e) : e_(e) {
        const float scale = e.rate / 29761.0f;
        // The largest swing of the modulated lines in slots, reached at a modulation of 100: 16 at
        // the reference rate and about 25.8 at 48 kHz.
        excursion_ = 16.0f * scale;
        const auto ring = [](std::size_t slots) { return Ring{ std::vector<float>(slots), 0 }; };
        const auto whole = [](float x) { return static_cast<std::size_t>(x); };
        pre_ = ring(static_cast<std::size_t>(std::floor(0.2 * static_cast<double>(e.rate))) + 4);
        constexpr std::array<float, 6> input_units{ 142, 107, 379, 277, 331, 241 };
        for (std::size_t i = 0; i < 6; ++i) {
            input_delay_[i] = input_units[i] * scale;
            input_[i] = ring(whole(input_delay_[i]) + 4);
        }
        constexpr std::array<float, 2> modulated_units{ 672, 908 };
        constexpr std::array<float, 2> first_units{ 4453, 4217 };
        constexpr std::array<float, 2> tank_units{ 1800, 2656 };
        constexpr std::array<float, 2> last_units{ 3720, 3163 };
        for (std::size_t s = 0; s < 2; ++s) {
            modulated_delay_[s] = modulated_units[s] * scale;
            // Has room for the full excursion on top of the delay, so a modulation of up to 100
            // stays inside the ring.
            modulated_[s] = ring(whole(excursion_ + modulated_delay_[s]) + 4);
            // This ring and last_ are read at a whole number of slots, so they need no slack for
            // modulation. process reads first_ at size - 1 just after a write, which at the
            // reference rate is 4455 - 1 slots back and thus 4453 frames ago.
            first_[s] = ring(whole(first_units[s] * scale) + 2);
            tank_delay_[s] = tank_units[s] * scale;
            tank_[s] = ring(whole(tank_delay_[s]) + 4);
            last_[s] = ring(whole(last_units[s] * scale) + 2);
        }
        // The output taps, scaled and cut to whole slots: 266 units at 48 kHz come to slot 429.
        // The order is the one that sum expects in process.
        constexpr std::array<float, 7> left_units{ 266, 2974, 1913, 1996, 1990, 187, 1066 };
        constexpr std::array<float, 7> right_units{ 353, 3627, 1228, 2673, 2111, 335, 121 };
        for (std::size_t i = 0; i < 7; ++i) {
            left_taps_[i] = static_cast<std::uint32_t>(left_units[i] * scale);
            right_taps_[i] = static_cast<std::uint32_t>(right_units[i] * scale);
        }
    }

    void process(std::span<float> left, std::span<float> right) {
        const ReverbEngine& e = e_;
        const float two_pi = 2.0f * std::numbers::pi_v<float>;
        const float r = e.rate;
        const float d = e.diffusion / 100.0f;
        const bool frozen = e.freeze >= 0.5f;
        // A decay of 55 gives a gain of 0.539. The factor 0.98 keeps the loop losing energy even
        // at 100; only freezing sets the gain to 1, and damping is then bypassed as well.
        const float g = frozen ? 1.0f : std::clamp(e.decay / 100.0f, 0.0f, 1.0f) * 0.98f;
        const float damp =
            frozen ? 1.0f : 1.0f - std::exp(-two_pi * std::min(e.damping, 0.45f * r) / r);
        const float bandwidth = 1.0f - std::exp(-two_pi * std::min(e.high_cut, 0.45f * r) / r);
        // Follows the loop gain within 0.25..0.5: at decay 55 the sum 0.689 is held to 0.5, and a
        // diffusion of 75 makes that 0.375. Diffusion counts as at least 0.3, so this all-pass is
        // never switched off.
        const float decay_diffusion_2 =
            std::max(d, 0.3f) * std::min(std::max(g + 0.15f, 0.25f), 0.5f);
        const float depth = e.modulation * excursion_ / 100.0f;
        const float low_cut = std::exp(-two_pi * e.low_cut / r);
        // Not limited here, since Ring::read does it. 300 ms at 8 kHz asks for 2400 slots of a
        // ring of 1604 and gets 1603.
        const float predelay = e.predelay * 0.001f * r;
        // Reads before it writes, so the distance counts from the sample of the previous frame.
        // The coefficient may be negative, as it is for the modulated lines.
        const auto all_pass = [](Ring& line, float x, float c, float distance) {
            const float y = line.read(distance);
            const float v = x + c * y;
            line.write(v);
            return y - c * v;
        };
        for (std::size_t f = 0; f < std::min(left.size(), right.size()); ++f) {
            pre_.write(frozen ? 0.0f : (left[f] + right[f]) / 2.0f);
            // The high cut works on the input, ahead of the tank, so it shapes what enters the
            // loop and does not shorten the decay.
            bandwidth_ += (pre_.read(predelay) - bandwidth_) * bandwidth;
            float t = bandwidth_;
            for (std::size_t i = 0; i < 6; ++i) {
                t = all_pass(input_[i], t, (i < 2 ? 0.75f : 0.625f) * d, input_delay_[i]);
            }
            // One slow oscillator of 0.9 Hz serves both halves, the first with its sine and the
            // second with its cosine, so their lines move a quarter turn apart.
            phase_ = std::fmod(phase_ + two_pi * 0.9f / r, two_pi);
            const std::array<float, 2> lfo{ std::sin(phase_), std::cos(phase_) };
            // Each half is fed by the end of the other. Both ends are read before either half
            // writes; reading inside the loop would give the second half a value one frame newer.
            const std::array<float, 2> cross{ last_[1].at(last_[1].size() - 1),
                                              last_[0].at(last_[0].size() - 1) };
            for (std::size_t s = 0; s < 2; ++s) {
                // The path of one half: modulated all-pass, long ring, damping, gain, second
                // all-pass, last ring. The gain is applied twice on the way, to the cross feed and
                // after the damping.
                first_[s].write(all_pass(modulated_[s], t + g * cross[s], -0.7f * d,
                                         modulated_delay_[s] + lfo[s] * depth));
                damped_[s] += (first_[s].at(first_[s].size() - 1) - damped_[s]) * damp;
                last_[s].write(
                    all_pass(tank_[s], damped_[s] * g, decay_diffusion_2, tank_delay_[s]));
            }
            // Left from the right half's rings and then the left's, right the converse.
            const auto sum = [&](std::size_t a, std::size_t b,
                                 const std::array<std::uint32_t, 7>& k) {
                // Adds and subtracts seven taps, four from half a and three from half b. They are
                // read after both halves have written, so a distance of 1 would be this frame's
                // value.
                return 0.6f * (first_[a].at(k[0]) + first_[a].at(k[1]) - tank_[a].at(k[2]) +
                               last_[a].at(k[3]) - first_[b].at(k[4]) - tank_[b].at(k[5]) -
                               last_[b].at(k[6]));
            };
            const float wet_l = sum(1, 0, left_taps_);
            const float wet_r = sum(0, 1, right_taps_);
            const float mid = (wet_l + wet_r) / 2.0f;
            const float side = (wet_l - wet_r) / 2.0f * (e.width / 100.0f);
            const std::array<float, 2> y{ mid + side, mid - side };
            for (std::size_t ch = 0; ch < 2; ++ch) {
                // The low cut is the only filter on the output; the width has been applied before
                // it.
                cut_out_[ch] = (cut_out_[ch] + y[ch] - cut_in_[ch]) * low_cut;
                cut_in_[ch] = y[ch];
            }
            left[f] = left[f] * (1.0f - e.mix / 100.0f) + cut_out_[0] * (e.mix / 100.0f);
            right[f] = right[f] * (1.0f - e.mix / 100.0f) + cut_out_[1] * (e.mix / 100.0f);
        }
    }

private:
    struct Ring {
        std::vector<float> slots;
        std::size_t position;
        std::size_t size() const { return slots.size(); }
        void write(float x) {
            slots[position] = x;
            position = (position + 1) % slots.size();
        }
        // Used where the distance has a fraction or is modulated, while at reads whole slots
        // without interpolation. A distance on either side of the range is held to its end.
        float read(float distance) const {
            const float top = static_cast<float>(slots.size() - 1);
            distance = distance < 1.0f ? 1.0f : (distance > top ? top : distance);
            const auto i = static_cast<std::size_t>(distance);
            const float a = slots[(position + slots.size() - i) % slots.size()];
            const float b = slots[(position + slots.size() - i - 1) % slots.size()];
            return a + (b - a) * (distance - static_cast<float>(i));
        }
        /** The slot k places back, k limited to 1..size. */
        float at(std::size_t k) const {
            k = std::clamp<std::size_t>(k, 1, slots.size());
            return slots[(position + slots.size() - k) % slots.size()];
        }
    };
    // Held by reference so that a freeze set on the plate between blocks is seen by the next call
    // here.
    const ReverbEngine& e_;
    float excursion_ = 0.0f;
    Ring pre_;
    std::array<Ring, 6> input_;
    std::array<Ring, 2> modulated_, first_, tank_, last_;
    std::array<float, 6> input_delay_{};
    std::array<float, 2> modulated_delay_{}, tank_delay_{};
    std::array<std::uint32_t, 7> left_taps_{}, right_taps_{};
    std::array<float, 2> damped_{}, cut_in_{}, cut_out_{};
    // The input low pass and the oscillator's phase, both of which run on from block to block.
    float bandwidth_ = 0.0f;
    float phase_ = 0.0f;
};

TEST(Reverb, PlateIsItsStepsFrameByFrameAtEveryVectorWidth) {
    // Every frame of the block form against the steps one frame at a time,
    // to the bit: at rates from 8 to 96 kHz (the lowest shortens the
    // stretches to its nearest output tap), pre-delays from none to beyond
    // the ring, modulation from none to far past the shortest tank line
    // either way (its distances against their clamps, the stretches one
    // frame long), decay and diffusion at their ends, freezing halfway, in
    // blocks of 1 to 4096 frames, at each width of vector the processor has.
    struct Case {
        float rate, predelay, decay, damping, high_cut, diffusion, modulation, low_cut, width;
        std::size_t block;
        bool freeze_halfway;
    };
    // In the row with modulation 5000 at 22050 Hz the depth is about 593 slots against a line of
    // 498, so the reads swing into both clamps. The row at 8 kHz asks for a pre-delay longer than
    // the ring.
    constexpr Case cases[] = {
        { 48000, 12, 55, 7000, 12000, 75, 35, 150, 100, 512, false },
        { 44100, 0, 100, 20000, 30000, 100, 100, 20, 150, 1, true },
        { 96000, 200, 0, 1000, 500, 0, 0, 500, 0, 4096, false },
        { 8000, 300, 80, 3000, 3000, 50, 100, 80, 60, 4096, false },
        { 22050, 5, 70, 9000, 8000, 90, 5000, 150, 100, 64, false },
        { 48000, 12, 55, 7000, 12000, 75, -4000, 150, 100, 333, true },
        { 88200, 30, 90, 18000, 12000, 30, 100, 0, 100, 17, false },
    };
    for (const std::size_t lanes : { std::size_t{ 4 }, std::size_t{ 8 }, std::size_t{ 16 } }) {
        detail::limit_lanes(lanes);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "lanes " << detail::lane_floats() << ", rate " << c.rate
                         << ", predelay " << c.predelay << ", modulation " << c.modulation
                         << ", block " << c.block);
            // The rate comes before prepare and the settings after it. Unlike the network, the
            // plate needs no update call, and freeze too is simply assigned while it runs.
            ReverbEngine plate;
            plate.rate = c.rate;
            plate.prepare();
            plate.predelay = c.predelay;
            plate.decay = c.decay;
            plate.damping = c.damping;
            plate.high_cut = c.high_cut;
            plate.diffusion = c.diffusion;
            plate.modulation = c.modulation;
            plate.low_cut = c.low_cut;
            plate.width = c.width;
            plate.mix = 60;
            FrameByFramePlate reference(plate);
            // Three quarters of a second at the row's own rate, so a render covers the same time
            // at 8 kHz as at 96 kHz.
            Stereo ours = stereo_noise(static_cast<std::size_t>(c.rate * 0.75), 0.5, 13);
            Stereo theirs = ours;
            for (std::size_t start = 0; start < ours.left.size(); start += c.block) {
                if (c.freeze_halfway && start >= ours.left.size() / 2) {
                    plate.freeze = 1.0f;
                }
                const std::size_t n = std::min(c.block, ours.left.size() - start);
                plate.process(std::span<float>(ours.left).subspan(start, n),
                              std::span<float>(ours.right).subspan(start, n));
                reference.process(std::span<float>(theirs.left).subspan(start, n),
                                  std::span<float>(theirs.right).subspan(start, n));
            }
            std::size_t differing = 0;
            for (std::size_t i = 0; i < ours.left.size(); ++i) {
                differing += ours.left[i] != theirs.left[i] || ours.right[i] != theirs.right[i];
            }
            EXPECT_EQ(differing, 0u);
        }
    }
    // Puts the shared limit back, so the tests that run after this one do not keep the width of 16
    // set last.
    detail::limit_lanes(0);
}

TEST(Reverb, EverySpaceGivesTheSameBitsAtEveryVectorWidth) {
    // Every space the registry offers, through the processor as an insert
    // runs it, at each width of vector the block forms can choose: the same
    // bits at every width, all finite. Under the sanitizers this is the run
    // that reaches every engine's block form at every width.
    const ProcessorDescriptor* descriptor = find_descriptor("reverb");
    // The assertions in this test come before the first limit_lanes call, so leaving early cannot
    // leave a limit in force.
    ASSERT_NE(descriptor, nullptr);
    const auto type_index = find_param(*descriptor, "type");
    ASSERT_TRUE(type_index.has_value());
    // Taking the spaces from the registry means that a type added there is covered without a
    // change here. The position in the list is the value set for the type.
    const std::vector<std::string>& spaces = descriptor->params[*type_index].choices;
    ASSERT_FALSE(spaces.empty());
    struct Setting {
        float size, predelay, modulation, diffusion;
        std::size_t block;
    };
    // The defaults, and a small room with no pre-delay and the most
    // modulation and diffusion: the shortest lines and stretches.
    constexpr Setting settings[] = { { 60, 20, 40, 80, 256 }, { 0, 0, 100, 100, 333 } };
    const Stereo input = stereo_noise(k_rate / 2, 0.5, 23);
    for (std::size_t space = 0; space < spaces.size(); ++space) {
        for (const Setting& setting : settings) {
            // Starts empty for every space and setting; the run at the first width fills it and
            // the other two are compared with it.
            Stereo first;
            for (const std::size_t lanes :
                 { std::size_t{ 4 }, std::size_t{ 8 }, std::size_t{ 16 } }) {
                detail::limit_lanes(lanes);
                SCOPED_TRACE(testing::Message() << spaces[space] << ", size " << setting.size
                                                << ", lanes " << detail::lane_floats());
                auto p = reverb({ { Reverb::type, static_cast<float>(space) },
                                  { Reverb::mix, 100 },
                                  { Reverb::size, setting.size },
                                  { Reverb::predelay, setting.predelay },
                                  { Reverb::modulation, setting.modulation },
                                  { Reverb::diffusion, setting.diffusion } });
                Stereo out = input;
                run(*p, out, setting.block);
                const auto finite = [](const std::vector<float>& x) {
                    return std::all_of(x.begin(), x.end(),
                                       [](float v) { return std::isfinite(v); });
                };
                // Needed besides the comparison: the first width has nothing to be compared with,
                // and an infinity that came out alike at every width would count as equal.
                EXPECT_TRUE(finite(out.left) && finite(out.right));
                if (first.left.empty()) {
                    first = out;
                    continue;
                }
                std::size_t differing = 0;
                for (std::size_t i = 0; i < out.left.size(); ++i) {
                    differing += out.left[i] != first.left[i] || out.right[i] != first.right[i];
                }
                EXPECT_EQ(differing, 0u);
            }
        }
    }
    // Ends the limit that the loops left at 16.
    detail::limit_lanes(0);
}

TEST(Reverb, NetworkDampingMeetsTheTrebleDecay) {
    FdnReverb hall;
    struct Case {
        float treble;
        bool damped;
    };
    for (const auto& c :
         { Case{ 45, true }, Case{ 10, true }, Case{ 100, false }, Case{ 150, false } }) {
        SCOPED_TRACE(c.treble);
        hall.treble = c.treble;
        // The damping coefficients are derived here, so without this call a new treble value would
        // leave the old ones in place.
        hall.update();
        for (std::size_t i = 0; i < FdnReverb::line_count; ++i) {
            const float a = hall.damping_coefficient(i);
            // With the treble decay equal to or above the mid decay there is nothing to damp, and
            // a coefficient of 1 passes the signal unchanged.
            if (!c.damped) {
                EXPECT_FLOAT_EQ(a, 1.0f);
                continue;
            }
            // The one-pole's gain at 8 kHz is the treble gain over the mid gain.
            const double w = 2.0 * std::numbers::pi * 8000.0 / 48000.0;
            // The gain of a one-pole low pass with step a at the angle w, which for 8 kHz at 48
            // kHz is 60 degrees.
            const double m = a / std::sqrt((1 - a) * (1 - a) + 1 - 2 * (1 - a) * std::cos(w));
            // The power of ten for one trip round the loop, 1.45 line lengths, at a decay of 1 s;
            // dividing by a decay gives the gain for it. A line of 2000 slots has x = -0.181, so
            // the mid gain at 2.4 s is 0.840. A treble of 45 means 1.08 s and 0.680, and the ratio
            // wanted is 0.81.
            const double x = -3.0 * 1.45 * hall.line_length(i) / 48000.0;
            const double want = std::clamp(
                std::pow(10.0, x / (2.4 * c.treble / 100.0)) / std::pow(10.0, x / 2.4), 0.05, 1.0);
            EXPECT_NEAR(m, want, 1e-4);
        }
    }
}

TEST(Reverb, SpringAndPlateTailsFollowTheDecay) {
    // The spring's loop gains give -60 dB per decay time; the plate's tank
    // gain comes from the decay through its own mapping, so only its order
    // is checked.
    struct Case {
        float space, decay;
        double low, high;
    };
    // The bounds are a quarter below and above the decay that is set.
    constexpr Case cases[] = {
        { 4, 1.0f, 0.75, 1.25 },
        { 4, 3.0f, 2.25, 3.75 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.space << " " << c.decay);
        auto p = reverb({ { Reverb::type, c.space },
                          { Reverb::decay, c.decay },
                          { Reverb::mix, 100 },
                          { Reverb::predelay, 0 },
                          { Reverb::treble, 100 } });
        // Rendered for half as long again as the decay plus half a second, 5 s for the second row,
        // so t60_seconds finds its lower crossing.
        const double t60 = t60_seconds(impulse_response(*p, c.decay * 1.5 + 0.5), 1000.0);
        EXPECT_GT(t60, c.low);
        EXPECT_LT(t60, c.high);
    }
    const auto plate_t60 = [](float decay) {
        auto p = reverb({ { Reverb::type, 3 },
                          { Reverb::decay, decay },
                          { Reverb::mix, 100 },
                          { Reverb::predelay, 0 } });
        return t60_seconds(impulse_response(*p, 8.0), 1000.0);
    };
    // Six times the decay setting has to give at least one and a half times the measured decay, a
    // loose bound that still fails if the setting does not reach the tank.
    EXPECT_GT(plate_t60(6.0f), 1.5 * plate_t60(1.0f));
}

/** Root of the summed squared amplitudes of the whole-cycle frequencies
    within ±60 Hz of `hz`, over one second from `from` (Goertzel per bin). */
double band_amplitude(const std::vector<float>& x, std::size_t from, double hz) {
    double energy = 0.0;
    for (double f = hz - 60.0; f <= hz + 60.0; f += 1.0) {
        const double c = 2.0 * std::cos(2.0 * std::numbers::pi * f / k_rate);
        double s1 = 0.0;
        double s2 = 0.0;
        for (std::size_t i = 0; i < k_rate; ++i) {
            // The Goertzel recurrence: a resonator tuned to f, whose last two states hold the
            // amplitude at that frequency.
            const double s0 = x[from + i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Rounding can push the power slightly below zero when the bin is nearly empty, and the
        // root would then be a NaN. Scaling by 2 / k_rate turns the result into an amplitude, 0.3
        // for a sine of 0.3.
        const double a = 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / k_rate;
        energy += a * a;
    }
    return std::sqrt(energy);
}

TEST(Reverb, ShimmerReturnsAnOctaveUp) {
    // A 500 Hz tone into the shimmer: with the return the tail carries
    // 1 kHz and 2 kHz (spread by the shifter's 20 Hz window), which the
    // network alone does not make.
    const auto octaves = [](float amount) {
        auto p = reverb({ { Reverb::type, 5 },
                          { Reverb::mix, 100 },
                          { Reverb::shimmer, amount },
                          { Reverb::decay, 4 },
                          { Reverb::predelay, 0 } });
        Stereo s{ test_signals::sine(500.0, k_rate, 3 * k_rate, 0.3),
                  test_signals::sine(500.0, k_rate, 3 * k_rate, 0.3) };
        run(*p, s);
        // Starts at frame 95000, almost 2 s in, when the tail has built up, and ends at 143000 of
        // the 144000 frames. The tone is still playing, but at mix 100 the dry signal is not in
        // the output.
        const double base = band_amplitude(s.left, 2 * k_rate - 1000, 500.0);
        // Dividing by the level at 500 Hz makes the two runs comparable even if their tails differ
        // in loudness.
        return std::pair{ band_amplitude(s.left, 2 * k_rate - 1000, 1000.0) / base,
                          band_amplitude(s.left, 2 * k_rate - 1000, 2000.0) / base };
    };
    const auto with = octaves(100);
    const auto without = octaves(0);
    // The first check asks for a clear octave and the other two compare with the run that has no
    // return, so leakage of the 500 Hz tone into the upper bands cannot pass for shimmer. 2 kHz is
    // the octave of the 1 kHz already returned.
    EXPECT_GT(with.first, 0.1);
    EXPECT_GT(with.first, 30.0 * without.first);
    EXPECT_GT(with.second, 20.0 * without.second);
}

} // namespace
} // namespace orvella::dsp
