/*
 * Tests the drum machine from note to kit output. A note event starts the voice of its pad, the
 * voices are summed and pass through the kit's effects and the last stage, and the tests read
 * either the voice's settings right after hit() or the audio from run(). solo() renders a copy of
 * one voice, so a test can compare it with the mix without disturbing the machine. Samples loaded
 * onto a pad serve as known signals, constants and ramps, for measuring envelopes, the crusher and
 * the clipper. Parameters are looked up by id through param().
 */
#include <orvella/dsp/drums.hpp>

#include <orvella/dsp/built_in_effect.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

// Searches the descriptor's list, whose positions are the indices that set_param() takes.
// ADD_FAILURE marks the test as failed but does not leave the function, so it still has to return
// something.
std::size_t param(std::string_view id) {
    const auto& params = find_descriptor("drums")->params;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            return i;
    ADD_FAILURE() << "no parameter " << id;
    return 1000;
}

void hit(Drums& d, int note, int velocity = 127) {
    // 0x99 is a note-on on MIDI channel 10, the customary drum channel.
    d.note_event({ 0, 0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity) });
}

struct Stereo {
    std::vector<float> left, right;
};

// Starts from zeroed buffers and goes on from the machine's present state, so consecutive calls
// give consecutive stretches of sound.
Stereo run(Drums& d, std::size_t frames, std::size_t block = 256) {
    Stereo out{ std::vector<float>(frames), std::vector<float>(frames) };
    for (std::size_t at = 0; at < frames; at += block) {
        const std::size_t n = std::min(block, frames - at);
        d.process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n));
    }
    return out;
}

/** A voice rendered on its own from a copy, with the machine's generator. */
std::vector<float> solo(const Drums& d, std::size_t pad, std::size_t frames) {
    // Voice and generator state are both copies, so rendering here moves neither in the machine.
    // Call it after hit() and before run(), as run() would already have played the start.
    DrumVoice v = d.voice(pad);
    std::uint32_t rng = d.random_state();
    std::vector<float> out;
    // Stops as soon as the voice ends, so the result can be shorter than asked for, and its length
    // shows how long the voice lasted.
    for (std::size_t i = 0; i < frames && v.active; ++i)
        out.push_back(v.render(d.pad_sample(pad), rng, d.sample_rate()));
    return out;
}

LoadedFile audio(std::vector<std::vector<float>> channels, std::uint32_t rate = 48000) {
    return LoadedFile{ LoadedFile::Audio{ std::move(channels), rate } };
}

TEST(DrumNotes, KickAtDefaultsAndWhatNotesDo) {
    Drums d;
    d.prepare(48000, 256);
    hit(d, 36);
    const auto& kick = d.voice(0);
    ASSERT_TRUE(kick.active);
    EXPECT_EQ(kick.kind, DrumVoiceKind::synthesized);
    EXPECT_NEAR(kick.gain, 2.3296f, 1e-5f);
    // The pitch starts at freq × (1 + sweep) = 150 Hz and falls towards freq, 50 Hz. The sweep
    // time is 0.025 × 48000 = 1200 samples.
    EXPECT_FLOAT_EQ(kick.freq * (1 + kick.sweep), 150.0f);
    EXPECT_FLOAT_EQ(kick.freq, 50.0f);
    EXPECT_FLOAT_EQ(kick.sweep_samples, 0.025f * 48000);

    // The dry sum is a quarter of the voice; the kit's last stage gives
    // 2 × 10^(-6/20) = 1.0024 with no effect, shelf, drive or crush on.
    const auto voice = solo(d, 0, 2048);
    // Comes after solo(), so that both start at the first sample of the hit.
    const auto out = run(d, 2048);
    for (std::size_t i = 0; i < 2048; i += 61) {
        EXPECT_NEAR(out.left[i], 0.25f * voice[i] * 1.0024f, 1e-4f) << i;
        EXPECT_EQ(out.left[i], out.right[i]);
    }

    hit(d, 46);
    ASSERT_TRUE(d.voice(5).active);
    hit(d, 44); // the pedal hat chokes the open hat
    EXPECT_TRUE(d.voice(4).active);
    EXPECT_FALSE(d.voice(5).active);
    hit(d, 46); // ... but not the other way round
    EXPECT_TRUE(d.voice(4).active);

    Drums quiet;
    quiet.prepare(48000, 256);
    // Four events that start nothing: a note-off, a note-on with velocity 0, which MIDI defines as
    // a note-off, and two notes, 58 and 60, that have no pad.
    for (const MidiEvent e : { MidiEvent{ 0, 0x89, 36, 100 }, MidiEvent{ 0, 0x99, 36, 0 },
                               MidiEvent{ 0, 0x99, 58, 100 }, MidiEvent{ 0, 0x99, 60, 100 } }) {
        quiet.note_event(e);
    }
    EXPECT_FALSE(quiet.any_active());
    hit(quiet, 38);
    // Controller 123 on channel 1 also stops the hit played on channel 10.
    quiet.note_event({ 0, 0xB0, 123, 0 });
    EXPECT_FALSE(quiet.any_active());
}

// All Sound Off and All Notes Off, on any channel, end every sounding voice
// before the next block: with the kit's effects off it is silent.
TEST(DrumNotes, AllSoundOffAndAllNotesOffSilenceTheNextBlock) {
    struct Case {
        std::uint8_t status, controller;
    };
    // Covers controllers 120 and 123, each on channel 1 and on channel 10.
    for (const Case c : { Case{ 0xB0, 120 }, Case{ 0xB9, 120 }, Case{ 0xB0, 123 }, Case{ 0xB9, 123 } }) {
        SCOPED_TRACE(::testing::Message() << "status " << int(c.status) << ", controller " << int(c.controller));
        auto processor = create_processor("drums");
        ASSERT_NE(processor, nullptr);
        processor->prepare(48000, 256);
        for (const int note : { 36, 38, 42, 49 })
            processor->note_event({ 0, 0x99, static_cast<std::uint8_t>(note), 127 });
        std::vector<float> left(256), right(256);
        processor->process(left, right);
        // Makes sure that there is sound to stop; without it the silence below would prove
        // nothing.
        ASSERT_GT(*std::max_element(left.begin(), left.end()), 0.01f) << "the hits sound";
        processor->note_event({ 0, c.status, c.controller, 0 });
        processor->process(left, right);
        // Exact zeros from the first sample: the voices end at once, with no fade running into the
        // block.
        EXPECT_EQ(left, std::vector<float>(256, 0.0f));
        EXPECT_EQ(right, std::vector<float>(256, 0.0f));
    }
}

TEST(DrumVoices, HitSettings) {
    // Accent: velocity sensitivity of the gain.
    struct AccentCase {
        float accent;
        float ratio; // gain at velocity 64 over gain at 127
    };
    // At accent 0 velocity does not matter. At 100 the gain is proportional to it, so velocity 64
    // gives 64/127 = 0.504 of the full gain.
    for (const AccentCase c : { AccentCase{ 0, 1.0f }, AccentCase{ 100, 64.0f / 127.0f } }) {
        Drums d;
        d.set_param(param("accent"), c.accent);
        d.prepare(48000, 256);
        hit(d, 36, 127);
        // Has to be read before the second hit, which reuses the pad's voice and overwrites its
        // gain.
        const float loud = d.voice(0).gain;
        hit(d, 36, 64);
        EXPECT_NEAR(d.voice(0).gain / loud, c.ratio, 1e-6f) << c.accent;
    }

    // Character: rounded and clamped; the kick's gain names the recipe.
    const float kick_gain[3] = { 2.6f * 1.0f, 2.3f * 0.912f, 2.2f * 1.012f };
    struct CharacterCase {
        float value;
        int character;
    };
    // 1.4 rounds to 1 and 1.6 to 2; 7 and -3 are held at the ends of the range, 2 and 0.
    for (const CharacterCase c : { CharacterCase{ 1.4f, 1 }, CharacterCase{ 1.6f, 2 },
                                   CharacterCase{ 7, 2 }, CharacterCase{ -3, 0 } }) {
        Drums d;
        d.set_param(param("kick_model"), c.value);
        d.set_param(param("accent"), 0);
        d.set_param(param("kick_level"), 100);
        d.prepare(48000, 256);
        hit(d, 36);
        // Accent 0 takes velocity out of the gain, and full level contributes the factor 1.4.
        // Character 0, for example, gives 1.4 × 2.6 = 3.64.
        EXPECT_NEAR(d.voice(0).gain, 1.4f * kick_gain[c.character], 1e-5f) << c.value;
    }

    // Low and high cut switch on only inside 21 Hz .. 19900 Hz.
    struct CutCase {
        float low, high;
        bool low_on, high_on;
    };
    for (const CutCase c :
         { CutCase{ 21, 19900, false, false }, CutCase{ 21.5f, 19899, true, true } }) {
        Drums d;
        d.set_param(param("snare_low_cut"), c.low);
        d.set_param(param("snare_high_cut"), c.high);
        d.prepare(48000, 256);
        hit(d, 38);
        EXPECT_EQ(d.voice(2).low_cut_on, c.low_on) << c.low;
        EXPECT_EQ(d.voice(2).high_cut_on, c.high_on) << c.high;
    }

    // The "808" cowbell plays the two highest metal oscillators, 540 and 800 Hz.
    Drums bell;
    bell.prepare(48000, 256);
    hit(bell, 56);
    const auto& v = bell.voice(10);
    // First 4 and count 2 select oscillators 4 and 5. An increment is the part of a cycle made per
    // sample, so 540 Hz is 540 / 48000 = 0.01125.
    EXPECT_EQ(v.metal_first, 4u);
    EXPECT_EQ(v.metal_count, 2u);
    EXPECT_FLOAT_EQ(v.metal_increment[4] * 48000, 540.0f);
    EXPECT_FLOAT_EQ(v.metal_increment[5] * 48000, 800.0f);
}

TEST(DrumVoices, AnalogDriftDrawsFourValuesPerHit) {
    // Repeats the machine's generator step, so the test can tell how many values a hit has drawn
    // from the state that is left.
    const auto xorshift = [](std::uint32_t s) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    for (const float analog : { 0.0f, 40.0f }) {
        SCOPED_TRACE(analog);
        Drums d;
        d.set_param(param("analog"), analog);
        d.prepare(48000, 256);
        const std::uint32_t before = d.random_state();
        hit(d, 50);
        std::uint32_t expected = before;
        // With no drift the hit may not draw at all. With drift it takes exactly four values,
        // which keeps later random sounds reproducible.
        if (analog > 0)
            for (int i = 0; i < 4; ++i)
                expected = xorshift(expected);
        EXPECT_EQ(d.random_state(), expected);
    }
    // Without drift two hits sound the same (the noise differs, the tom's body does not).
    Drums d;
    d.set_param(param("low_tom_model"), 0);
    d.prepare(48000, 256);
    hit(d, 41);
    // A copy and not a reference, since the next hit writes into the same voice.
    const DrumVoice first = d.voice(6);
    hit(d, 41);
    EXPECT_EQ(first.freq, d.voice(6).freq);
    EXPECT_EQ(first.gain, d.voice(6).gain);
    EXPECT_EQ(first.a1_coef, d.voice(6).a1_coef);
}

TEST(DrumVoices, ClapBurstsThreeTimes) {
    Drums d;
    d.prepare(48000, 256);
    hit(d, 39);
    const auto out = solo(d, 3, 4000);
    const auto peak = [&](std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::abs(out[i]));
        return p;
    };
    const std::size_t spacing = 528; // 11 ms
    // Compares the first 2 ms of each burst with its last 108 samples. For the second burst that
    // is 528 to 623 against 948 to 1055, and the start must be more than three times as loud.
    for (std::size_t burst = 0; burst < 3; ++burst) {
        SCOPED_TRACE(burst);
        // Each burst restarts loud and has fallen well before the next one.
        EXPECT_GT(peak(burst * spacing, burst * spacing + 96),
                  3 * peak(burst * spacing + 420, burst * spacing + 528));
    }
}

TEST(DrumSamples, LengthToneAndAttack) {
    const std::size_t frames = 4800;
    // A constant signal makes the output equal to the envelope times the gain, so the envelope can
    // be read off directly.
    const auto dc = [&](float value) { return audio({ std::vector<float>(frames, value) }); };

    // Decay 100 % plays every frame pair; 50 % holds 30 % and falls 60 dB over 12.5 %.
    struct Case {
        float decay;
        std::size_t length;
    };
    // At 50 % the 4800 frames are held for 1440 and then fall 60 dB over 600. The sample 600 after
    // the fall begins is therefore down to 0.001. Length 0 selects that branch of the checks.
    for (const Case c : { Case{ 100, frames }, Case{ 50, 0 } }) {
        SCOPED_TRACE(c.decay);
        Drums d;
        d.set_param(param("kick_decay"), c.decay);
        d.prepare(48000, 256);
        ASSERT_TRUE(d.load_file("kick", dc(0.5f)).ok());
        hit(d, 36);
        const float gain = d.voice(0).gain;
        // Asks for more than twice the sample's length, so the voice has to end on its own.
        const auto out = solo(d, 0, 10000);
        if (c.length) {
            // Every frame that has a next one sounds; the voice ends after them.
            ASSERT_EQ(out.size(), c.length);
            EXPECT_FLOAT_EQ(out[frames - 2], 0.5f * gain);
            // Interpolation needs a following frame. The last frame has none, so the voice gives
            // zero there and ends.
            EXPECT_EQ(out.back(), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(out[1440], 0.5f * gain);
            EXPECT_LT(out[1442], 0.5f * gain);
            EXPECT_NEAR(out[1441 + 600] / (0.5f * gain), 0.001f, 0.0002f);
        }
    }

    // Tone: 50 % unfiltered, 0 % low pass at 800 Hz, 100 % high pass at 2000 Hz.
    struct ToneCase {
        float tone;
        std::uint8_t mode;
        float hz;
    };
    for (const ToneCase c :
         { ToneCase{ 50, 255, 0 }, ToneCase{ 0, 0, 800 }, ToneCase{ 100, 2, 2000 } }) {
        SCOPED_TRACE(c.tone);
        Drums d;
        d.set_param(param("snare_tone"), c.tone);
        d.prepare(48000, 256);
        ASSERT_TRUE(d.load_file("snare", dc(0.5f)).ok());
        hit(d, 38);
        // Mode 255 stands for no filter, which is why the coefficients are compared in the other
        // two cases only.
        EXPECT_EQ(d.voice(2).tone_mode, c.mode);
        if (c.mode != 255) {
            const auto expected = DrumSvf::design(c.hz, 0.7f, 48000);
            EXPECT_FLOAT_EQ(d.voice(2).tone_filter.a1, expected.a1);
        }
    }

    // Attack 10 ms: the first 480 samples rise linearly.
    Drums d;
    d.set_param(param("clap_attack"), 10);
    d.prepare(48000, 256);
    ASSERT_TRUE(d.load_file("clap", dc(0.5f)).ok());
    hit(d, 39);
    const float full = 0.5f * d.voice(3).gain;
    const auto out = solo(d, 3, 600);
    // Sample i has the gain (i + 1) / 480, so the ramp starts at 1/480 and not at zero. Sample 239
    // is at exactly half and 479 reaches full level.
    for (std::size_t i : { 0u, 1u, 239u, 478u }) {
        EXPECT_NEAR(out[i], full * static_cast<float>(i + 1) / 480.0f, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(out[479], full);
}

TEST(DrumSamples, LoadFile) {
    Drums d;
    struct Case {
        const char* slot;
        LoadedFile file;
        const char* error;
    };
    const Case failures[] = {
        { "bongo", audio({ { 0.1f } }), "no pad bongo" },
        { "snare", LoadedFile{ LoadedFile::Bytes{ { 1 } } }, "a pad plays an audio file" },
        { "snare", audio({}), "the file is empty" },
        { "snare", audio({ {}, {} }), "the file is empty" },
    };
    // A good sample goes in first, so that the failed loads that follow have something to leave
    // alone.
    ASSERT_TRUE(d.load_file("snare", audio({ { 0.2f, 0.4f }, { 0.6f } })).ok());
    // Keeps the handle to the frames, so the later comparison shows that the pad still holds the
    // same buffer and not an equal copy.
    const auto kept = d.pad_sample(2).frames;
    for (const auto& c : failures) {
        const auto r = d.load_file(c.slot, c.file);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.error);
    }
    // The pad keeps its sample; the short right channel was mixed as silence.
    ASSERT_EQ(d.pad_sample(2).frames, kept);
    // Stereo is averaged to mono: (0.2 + 0.6) / 2 = 0.4, then (0.4 + 0) / 2 = 0.2, where the right
    // side has run out.
    EXPECT_EQ(*kept, (std::vector<float>{ 0.4f, 0.2f }));

    const auto described = d.load_file("ride", audio({ std::vector<float>(36000) }, 48000));
    ASSERT_TRUE(described.ok());
    // 36000 frames at 48000 a second.
    EXPECT_EQ(*described, "0.75 s");
}

TEST(DrumSamples, HostileSamplesAreMadeFiniteAndBoundedAtLoad) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Each value fits a float, whose limit is about 3.4e38, but the difference between two
    // neighbours, 6e38, does not. Interpolating between them would give infinity.
    std::vector<float> alternating(4800);
    for (std::size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 == 0 ? 3e38f : -3e38f;
    std::vector<float> one_nan(4800, 0.25f);
    one_nan[10] = nan;
    struct Case {
        const char* name;
        std::vector<std::vector<float>> channels;
        const char* status;
    };
    // The status gives the length and how many mono frames were replaced. In the two-channel case
    // the sum 6e38 overflows in the first frame and the second is fine, so one is counted.
    const Case cases[] = {
        { "one NaN", { one_nan }, "0.10 s, 1 sample not finite or too loud, replaced" },
        { "infinities", { { inf, -inf, 0.5f } }, "0.00 s, 2 samples not finite or too loud, replaced" },
        { "alternating 3e38", { alternating }, "0.10 s, 4800 samples not finite or too loud, replaced" },
        // Each channel fits a float, their sum does not.
        { "a sum past the float limit", { { 3e38f, 0.5f }, { 3e38f, 0.5f } },
          "0.00 s, 1 sample not finite or too loud, replaced" },
        { "loud but ordinary", { { 2.0f, -4.0f } }, "0.00 s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drums d;
        d.prepare(48000, 256);
        const auto loaded = d.load_file("kick", audio(c.channels));
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(*loaded, c.status);
        // What the pad keeps must be finite and at most 16 in magnitude, so interpolation and the
        // kit's sums stay far from the float limit.
        for (const float x : *d.pad_sample(0).frames) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LE(std::abs(x), 16.0f);
        }
        // Struck tuned off its own pitch, so that the interpolation runs between samples.
        for (const float tune : { 0.0f, 5.5f, -7.25f }) {
            // Set before the hit, so that the new voice starts with this tuning.
            d.set_param(param("kick_tune"), tune);
            hit(d, 36);
            const auto out = run(d, 9600);
            for (std::size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
        }
    }
    // Ordinary samples keep their values exactly.
    Drums d;
    ASSERT_TRUE(d.load_file("kick", audio({ { 2.0f, -4.0f, 0.125f } })).ok());
    EXPECT_EQ(*d.pad_sample(0).frames, (std::vector<float>{ 2.0f, -4.0f, 0.125f }));
}

TEST(DrumKit, CrusherStepsAndHold) {
    struct Case {
        float crush;
        double steps;
        std::size_t hold;
    };
    // The step counts follow 2^(15 - 0.09 × crush): 2^6 = 64, 2^10.5 = 1448.15 and 2^12.3 =
    // 5042.77. Heavier crushing also holds each value for more samples.
    for (const Case c : { Case{ 100, 64, 8 }, Case{ 50, 1448.15, 2 }, Case{ 30, 5042.77, 1 } }) {
        SCOPED_TRACE(c.crush);
        Drums d;
        d.set_param(param("crush"), c.crush);
        d.set_param(param("volume"), 0);
        d.prepare(48000, 256);
        std::vector<float> ramp(2000);
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<float>(i) / 2000.0f;
        ASSERT_TRUE(d.load_file("clave", audio({ ramp })).ok());
        hit(d, 75);
        const auto out = run(d, 1024);
        std::size_t changes = 0;
        for (std::size_t i = 1; i < 1024; ++i) {
            // Undoes the last stage's factor of 2 and counts in steps; a quantised value lands on
            // a whole number.
            const double held = out.left[i] / 2.0 * c.steps;
            EXPECT_NEAR(held, std::round(held), 0.02) << i;
            if (out.left[i] != out.left[i - 1]) {
                ++changes;
                // A new value may appear at multiples of the hold length and nowhere between, for
                // instance at 8, 16 and 24 with full crush.
                EXPECT_EQ(i % c.hold, 0u) << i;
            }
        }
        // A constant output would pass the checks above, so the ramp must be seen to climb.
        EXPECT_GT(changes, 4u);
    }
}

TEST(DrumKit, SoftClipper) {
    struct Case {
        float in, out;
    };
    // 0.5 passes unchanged, 0.95 and 1.0 are already bent, and both 1.6 and 50 end at the ceiling
    // of 0.989.
    for (const Case c : { Case{ 1.0f, 0.9699f }, Case{ 0.95f, 0.9438f }, Case{ 1.6f, 0.989f },
                          Case{ 50.0f, 0.989f }, Case{ 0.5f, 0.5f } }) {
        SCOPED_TRACE(c.in);
        Drums d;
        d.set_param(param("volume"), 0);
        d.prepare(48000, 256);
        // This first load and hit serve to learn the voice's gain, from which the real test sample
        // is sized.
        ASSERT_TRUE(d.load_file("clave", audio({ { 1.0f, 1.0f } })).ok());
        hit(d, 75);
        const float gain = d.voice(11).gain;
        // A constant sample sized to reach the clipper at `in`: dry is a
        // quarter of the voice and the last stage doubles it.
        ASSERT_TRUE(
            d.load_file("clave", audio({ std::vector<float>(512, c.in / (0.5f * gain)) })).ok());
        // The pad has to be struck again for the new sample to play. For an input of 1 the sample
        // is 2 / gain: the voice gives 2, the dry sum 0.5 and the last stage 1.
        hit(d, 75);
        const auto out = run(d, 64);
        EXPECT_NEAR(out.left[10], c.out, 1e-4f);
        EXPECT_LE(out.left[10], 0.989f);
    }
}

TEST(DrumKit, RoomDelayCompressorAndShelves) {
    // Room 100 with a full send leaves 0.4 of the dry sound before the reverb returns.
    Drums plain, roomy;
    roomy.set_param(param("room"), 100);
    for (Drums* d : { &plain, &roomy }) {
        // The low volume keeps the output well under the level where the clipper starts to bend,
        // so the two kits differ by a plain factor.
        d->set_param(param("volume"), -24);
        d->prepare(48000, 256);
        hit(*d, 38);
    }
    // 128 frames are short enough to end before the first reverb return, which leaves the dry
    // share alone.
    const auto a = run(plain, 128);
    const auto b = run(roomy, 128);
    for (std::size_t i = 0; i < 128; i += 9)
        EXPECT_NEAR(b.left[i], 0.4f * a.left[i], 1e-6f) << i;

    // Compression 100 % is the bus compressor at -30 dB, 6:1 and 13 dB.
    Drums dry, squeezed;
    squeezed.set_param(param("comp"), 100);
    for (Drums* d : { &dry, &squeezed }) {
        d->set_param(param("volume"), -40);
        d->prepare(48000, 256);
        hit(*d, 36);
    }
    auto reference = create_processor("compressor");
    for (const auto& [id, value] : { std::pair<std::string_view, float>{ "type", 1 },
                                     { "attack", 8 },
                                     { "release", 120 },
                                     { "knee", 6 },
                                     { "threshold", -30 },
                                     { "ratio", 6 },
                                     { "makeup", 13 } })
        set_param_by_name(*reference, "compressor", id, value);
    reference->prepare(48000, 256);
    // The last stage's gain at this volume: 2 × 0.01 = 0.02.
    const float g = 2.0f * std::pow(10.0f, -40.0f / 20.0f);
    auto dry_out = run(dry, 4096);
    const auto squeezed_out = run(squeezed, 4096);
    // Dividing by the last stage's gain recovers the signal ahead of it, which is the level the
    // compressor works on. The reference processes that, and the gain is put back for the
    // comparison.
    for (auto* side : { &dry_out.left, &dry_out.right })
        for (auto& x : *side)
            x /= g;
    for (std::size_t at = 0; at < 4096; at += 256)
        reference->process(std::span(dry_out.left).subspan(at, 256),
                           std::span(dry_out.right).subspan(at, 256));
    for (std::size_t i = 0; i < 4096; i += 37)
        EXPECT_NEAR(squeezed_out.left[i], dry_out.left[i] * g, 1e-5f) << i;

    // The echo tail pauses at delay 0 and resumes when it comes back.
    Drums echo;
    echo.set_param(param("delay"), 30);
    echo.prepare(48000, 256);
    echo.set_tempo(120);
    hit(echo, 37);
    run(echo, 4800);
    // The voice has ended by now, so any later sound can come from the echo alone.
    ASSERT_FALSE(echo.any_active());
    echo.set_param(param("delay"), 0);
    const auto paused = run(echo, 4800);
    EXPECT_EQ(paused.left.back(), 0.0f);
    echo.set_param(param("delay"), 30);
    // No new hit is played: the tail must come from what the delay line still held when it was
    // paused.
    const auto resumed = run(echo, 24000);
    float tail = 0;
    for (float x : resumed.left)
        tail = std::max(tail, std::abs(x));
    EXPECT_GT(tail, 1e-4f);

    // At 8 kHz the treble shelf moves down to 0.49 of the rate.
    Drums low_rate;
    low_rate.set_param(param("high"), 6);
    low_rate.prepare(8000, 256);
    run(low_rate, 16);
    // 0.49 × 8000 = 3920 Hz. A shelf has to stay below half the sample rate, 4000 Hz here, to be
    // designed at all.
    EXPECT_EQ(low_rate.shelf(true), Biquad::design(FilterKind::high_shelf, 3920, 0.7, 6, 8000));
    EXPECT_EQ(low_rate.shelf(false), Biquad::design(FilterKind::low_shelf, 110, 0.7, 0, 8000));
}

TEST(DrumKit, LongBlocksAllocateNothing) {
    Drums d;
    d.set_param(param("room"), 50);
    d.set_param(param("delay"), 50);
    d.set_param(param("comp"), 50);
    // Prepared for 64 frames but given 1000 at once below, so the kit has to split the block
    // itself and not grow its buffers.
    d.prepare(48000, 64);
    std::vector<float> left(1000), right(1000);
    std::uint64_t violations = 0;
    std::thread audio_thread([&] {
        // The count belongs to the calling thread, so it is read before and after on the audio
        // thread itself, and the difference is handed out.
        const auto before = rt::thread_allocation_violations();
        {
            // Allocations are counted while this scope lives. It covers a hit and a parameter
            // change as well as the processing.
            rt::NoAllocScope real_time;
            hit(d, 36);
            d.set_param(param("comp"), 80);
            d.process(left, right);
        }
        violations = rt::thread_allocation_violations() - before;
    });
    // Joining first makes it valid to read the count and the buffers that the other thread wrote.
    audio_thread.join();
    EXPECT_EQ(violations, 0u);
    EXPECT_NE(left[500], 0.0f);
}

TEST(DrumPreview, LengthPadAndRepeatability) {
    EXPECT_TRUE(render_pad_preview({}, 0, 0).empty());
    const auto crash = render_pad_preview({}, 9, 2.0f);
    // Two seconds are 96000 frames, or 187.5 blocks of 512. Rounded up to 188 whole blocks that is
    // 96256.
    EXPECT_LE(crash.size(), 96256u);
    EXPECT_EQ(crash.size() % 512, 0u);
    EXPECT_FALSE(crash.empty());

    std::vector<float> params(221);
    for (std::size_t i = 0; i < params.size(); ++i)
        params[i] = find_descriptor("drums")->params[i].default_value;
    // Drift makes each hit draw random values, so equal previews show that a preview starts its
    // generator from the same state each time.
    params[param("analog")] = 80;
    // A pad number past the end is held at the last pad, 15.
    EXPECT_EQ(render_pad_preview(params, 40, 1.0f), render_pad_preview(params, 15, 1.0f));
    EXPECT_EQ(render_pad_preview(params, 2, 1.0f), render_pad_preview(params, 2, 1.0f));
    // Kit volume and room are not previewed; drive is.
    const auto plain = render_pad_preview(params, 2, 1.0f);
    auto quiet = params;
    quiet[param("volume")] = -40;
    quiet[param("room")] = 100;
    // Neither the lower volume nor the full room may change a single sample, whereas the drive
    // setting below has to.
    EXPECT_EQ(render_pad_preview(quiet, 2, 1.0f), plain);
    auto driven = params;
    driven[param("drive")] = 80;
    EXPECT_NE(render_pad_preview(driven, 2, 1.0f), plain);
}

} // namespace
} // namespace orvella::dsp
