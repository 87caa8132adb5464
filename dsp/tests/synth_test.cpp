/*
 * Drives the synthesizer as a host would, setting parameters by name and sending channel messages
 * as note events, then checks the rendered samples or the state of its voices and arpeggiator.
 * Parameters set before prepare are in force from the first sample, while later changes to
 * smoothed ones glide, so tests that want a new value at once call prepare again. Audio comes from
 * successive process calls that carry on from the state the last one left. Pitch and level are
 * measured on the later part of a render, after the attack has settled. Arpeggio timing is read by
 * stepping one frame at a time.
 */
#include <orvella/dsp/synth.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string_view>
#include <vector>

namespace orvella::dsp {
namespace {

constexpr double pi = std::numbers::pi;

// Looks the index up in the registry's descriptor, so the tests don't depend on the parameters'
// order. ADD_FAILURE marks the test as failed without ending it, and a function that returns a
// value cannot use the fatal ASSERT macros, so an index far out of the usual range is returned.
std::size_t param(std::string_view id) {
    const auto& params = find_descriptor("synth")->params;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            return i;
    ADD_FAILURE() << "no parameter " << id;
    return 1000;
}

struct Rendered {
    std::vector<float> left, right;
};

// Carries on from the synthesizer's present state, so two calls in a row give consecutive audio.
// The last block is cut to fit: 100 frames in blocks of 64 run as 64 and 36. A block of 0 would
// never advance.
Rendered render(Synth& s, std::size_t frames, std::size_t block = 64) {
    Rendered out{ std::vector<float>(frames), std::vector<float>(frames) };
    for (std::size_t at = 0; at < frames; at += block) {
        const std::size_t n = std::min(block, frames - at);
        s.process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n));
    }
    return out;
}

/** Amplitude of the component at `hz` (a long window keeps leakage small). */
double amplitude_at(const std::vector<float>& x, double hz, double rate, std::size_t from) {
    // Correlates the signal with a single complex tone, a one-bin Fourier transform. A real sine
    // of amplitude A splits evenly between positive and negative frequency, so the sum comes to
    // A·N/2 and the factor 2/N restores A. The signal must be longer than `from`, or the division
    // is by zero.
    std::complex<double> sum;
    for (std::size_t n = from; n < x.size(); ++n)
        sum += static_cast<double>(x[n]) *
               std::polar(1.0, -2.0 * pi * hz * static_cast<double>(n) / rate);
    return 2.0 * std::abs(sum) / static_cast<double>(x.size() - from);
}

// The status byte is 0x90 with the channel in its low four bits, so the channel must be 0 to 15.
void note_on(Synth& s, int note, int channel = 0, int velocity = 127) {
    s.note_event({ 0, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
                   static_cast<std::uint8_t>(velocity) });
}

// A channel of 16 would set bit 4 and turn 0x80 into 0x90, which is a note-on.
void note_off(Synth& s, int note, int channel = 0) {
    s.note_event(
        { 0, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 0 });
}

// Controller numbers used below are the standard MIDI ones: 64 is the sustain pedal, 120 is all
// sound off and 123 is all notes off.
void cc(Synth& s, int controller, int value, int channel = 0) {
    s.note_event({ 0, static_cast<std::uint8_t>(0xB0 | channel),
                   static_cast<std::uint8_t>(controller), static_cast<std::uint8_t>(value) });
}

/** A synthesizer whose voice is one plain oscillator: no drift, open filter,
    flat envelope, unity volume. */
void make_plain(Synth& s, float wave) {
    // Only these nine parameters are touched, so tuning set by the caller beforehand survives. A
    // caller that changes more afterwards prepares again.
    s.set_param(param("wave"), wave);
    s.set_param(param("osc1_voices"), 1);
    s.set_param(param("drift"), 0);
    s.set_param(param("cutoff"), 18000);
    s.set_param(param("resonance"), 0);
    s.set_param(param("env_amount"), 0);
    s.set_param(param("attack"), 0.5f);
    s.set_param(param("sustain"), 100);
    s.set_param(param("volume"), 0);
    s.prepare(48000, 512);
}

// A voice in its release still counts as sounding and is found here. The pointer names a voice
// slot, not a note: after a steal it shows the new note, which the stealing test relies on.
const SynthVoice* voice_playing(const Synth& s, int note) {
    for (std::size_t i = 0; i < k_synth_voices; ++i)
        if (s.voice(i).sounding() && s.voice(i).note == note)
            return &s.voice(i);
    return nullptr;
}

TEST(SynthNotes, SeventeenthNoteStealsTheOldestAndRepeatsRetrigger) {
    Synth s;
    s.prepare(48000, 512);
    // Sixteen notes, 40 to 55, take every voice. The 64 frames after each one give the voices
    // distinct ages and let the envelopes rise, so the level read below is above zero.
    for (int n = 40; n < 56; ++n) {
        note_on(s, n);
        render(s, 64);
    }
    const SynthVoice* oldest = voice_playing(s, 40);
    ASSERT_NE(oldest, nullptr);
    const float level = oldest->env1;
    ASSERT_GT(level, 0.0f);

    note_on(s, 70);
    // No audio is rendered between the note-on and these checks, so they see exactly what the
    // steal did to the voice.
    EXPECT_EQ(oldest->note, 70);
    // The stolen voice restarts its attack from where it was: no click.
    EXPECT_EQ(oldest->env1, level);
    EXPECT_EQ(oldest->env1_stage, EnvStage::attack);
    EXPECT_EQ(voice_playing(s, 40), nullptr);

    const SynthVoice* repeated = voice_playing(s, 45);
    note_on(s, 45);
    // Repeating a note that already sounds must reuse its voice. Had it taken another, note 41, by
    // now the oldest, would have been the one to go.
    EXPECT_EQ(voice_playing(s, 45), repeated);
    EXPECT_NE(voice_playing(s, 41), nullptr); // nothing else was stolen

    std::vector<float> meters(k_synth_meters);
    s.read_meters(meters);
    // The sixteen are notes 41 to 55 and note 70.
    EXPECT_EQ(meters[264], 16.0f);
    // A buffer one value too short must be left alone, so the marker -5 is still there afterwards.
    std::vector<float> short_meters(k_synth_meters - 1, -5.0f);
    s.read_meters(short_meters);
    EXPECT_EQ(short_meters.front(), -5.0f);
}

TEST(SynthNotes, MonoReturnsToTheHeldNoteWithoutAttack) {
    Synth s;
    s.set_param(param("mode"), 1);
    s.prepare(48000, 512);
    // Half a second per note is enough for the envelope to reach sustain, so a new attack on a key
    // release would show as a change of stage.
    for (int n : { 60, 64, 67 }) {
        note_on(s, n);
        render(s, 24000);
    }
    const SynthVoice& v = s.voice(0);
    ASSERT_EQ(v.note, 67);
    ASSERT_EQ(v.env1_stage, EnvStage::sustain);
    // With 60, 64 and 67 held, letting go of the newest falls back to the next newest, and only
    // the last key up starts the release.
    note_off(s, 67);
    EXPECT_EQ(v.note, 64);
    // Pitch is held in semitones from A4, so note 64 is -5. The exact comparison also shows that
    // the change is immediate, with no glide.
    EXPECT_EQ(v.pitch, 64.0f - 69.0f);
    EXPECT_EQ(v.env1_stage, EnvStage::sustain);
    note_off(s, 64);
    EXPECT_EQ(v.note, 60);
    note_off(s, 60);
    EXPECT_EQ(v.env1_stage, EnvStage::release);

    // Legato brings a releasing voice back to its decay.
    Synth legato;
    legato.set_param(param("mode"), 2);
    legato.prepare(48000, 512);
    note_on(legato, 60);
    render(legato, 24000);
    note_off(legato, 60);
    // Only 64 frames, so that the voice is still in its release when the next key arrives.
    render(legato, 64);
    ASSERT_EQ(legato.voice(0).env1_stage, EnvStage::release);
    note_on(legato, 62);
    EXPECT_EQ(legato.voice(0).env1_stage, EnvStage::decay);
    EXPECT_EQ(legato.voice(0).note, 62);
}

TEST(SynthNotes, PedalAndPanicControllers) {
    Synth s;
    s.prepare(48000, 512);
    // The pedal goes down on channel 0 only. Note 60 on that channel is kept by it, while note 62
    // on channel 1 releases as soon as its key is up.
    cc(s, 64, 127, 0);
    note_on(s, 60, 0);
    note_on(s, 62, 1);
    render(s, 64);
    note_off(s, 60, 0);
    note_off(s, 62, 1);
    const SynthVoice* held = voice_playing(s, 60);
    const SynthVoice* other = voice_playing(s, 62);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(held->pedal_held);
    EXPECT_NE(held->env1_stage, EnvStage::release);
    EXPECT_EQ(other->env1_stage, EnvStage::release);
    cc(s, 64, 0, 0);
    EXPECT_FALSE(held->pedal_held);
    EXPECT_EQ(held->env1_stage, EnvStage::release);

    struct Case {
        int controller;
        EnvStage stage;
    };
    // All notes off lets the voices fade through their release; all sound off silences them at
    // once. The stages are read straight after the message, before any audio is rendered.
    for (const Case c : { Case{ 123, EnvStage::release }, Case{ 120, EnvStage::idle } }) {
        SCOPED_TRACE(c.controller);
        Synth panic;
        panic.prepare(48000, 512);
        note_on(panic, 60);
        note_on(panic, 64);
        render(panic, 256);
        cc(panic, c.controller, 0);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(panic.voice(i).env1_stage, c.stage);
    }
}

TEST(SynthFiles, SlotsErrorsAndTableSelection) {
    Synth s;
    const Wavetable* basic = s.oscillator_table(1);
    // One channel of a constant value is enough, as only the number of samples matters to these
    // checks.
    const auto audio = [](std::size_t samples) {
        return LoadedFile{ LoadedFile::Audio{ { std::vector<float>(samples, 0.25f) }, 48000 } };
    };
    struct Case {
        const char* slot;
        LoadedFile file;
        const char* error;
    };
    const Case failures[] = {
        { "table3", audio(4096), "no file slot table3" },
        { "table1", LoadedFile{ LoadedFile::Bytes{ { 1, 2, 3 } } },
          "a wavetable is an audio file" },
        { "table1", LoadedFile{ LoadedFile::Audio{ {}, 48000 } }, "the file is empty" },
        { "table2", audio(100), "a wavetable needs at least one frame of 2048 samples" },
    };
    // The whole message is compared, so rewording an error in the synthesizer means changing it
    // here too.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.error);
        const auto r = s.load_file(c.slot, c.file);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.error);
    }

    const auto loaded = s.load_file("table2", audio(4096));
    ASSERT_TRUE(loaded.ok());
    // 4096 samples make two frames of 2048.
    EXPECT_EQ(*loaded, "2 frames");
    EXPECT_EQ(s.oscillator_table(1), basic); // only "Loaded file" uses it
    // Choice 8 is "Loaded file". Until it is selected, the load above leaves the oscillator's
    // table pointer unchanged.
    s.set_param(param("osc2_table"), 8);
    ASSERT_EQ(s.oscillator_table(1)->frames(), 2u);

    // A failed load keeps the slot's table.
    EXPECT_FALSE(s.load_file("table2", audio(10)).ok());
    EXPECT_EQ(s.oscillator_table(1)->frames(), 2u);

    // "Loaded file" with nothing loaded keeps the oscillator's table.
    s.set_param(param("osc1_table"), 3);
    // The first slot has seen nothing but failed loads in this test, so choosing "Loaded file" for
    // the first oscillator has no table to switch to.
    const Wavetable* vocal = s.oscillator_table(0);
    s.set_param(param("osc1_table"), 8);
    EXPECT_EQ(s.oscillator_table(0), vocal);
}

/** The pitch of a rendered sine from its rising zero crossings after
    `from`, interpolated; 0 when it crosses too rarely to tell. */
double sine_hz(const std::vector<float>& x, std::size_t from) {
    std::vector<double> crossings;
    // A crossing is placed where the straight line between two samples meets zero: -0.1 followed
    // by 0.3 gives n + 0.25. This fraction is what makes hundredths of a hertz measurable.
    for (std::size_t n = from; n + 1 < x.size(); ++n)
        if (x[n] < 0.0f && x[n + 1] >= 0.0f)
            crossings.push_back(static_cast<double>(n) + x[n] / (x[n] - x[n + 1]));
    // A quarter second at 440 Hz holds about 110 crossings, just over this limit, so the drift
    // test's windows cannot be made much shorter.
    if (crossings.size() < 100)
        return 0.0;
    // N crossings span N - 1 periods. The sample rate is fixed at 48000, so audio rendered at
    // another rate would read wrong.
    return 48000.0 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

TEST(SynthVoices, SineVoicePlaysConcertPitch) {
    Synth s;
    make_plain(s, 2);
    note_on(s, 69);
    const auto out = render(s, 48000);
    EXPECT_NEAR(sine_hz(out.left, 24000), 440.0, 0.01);
}

// A4 played with the first oscillator's octave, semitones and fine tuning:
// it sounds at 440 Hz times two to the (12 octave + semitones + cents/100)/12.
TEST(SynthVoices, CoarseAndFineTuningMoveThePitchOfTheRenderedVoice) {
    struct Case {
        float octave, semi, fine_cents;
    };
    // The pair octave 1 and semitones -12 must cancel to 440 Hz. The last case is -24 + 5 - 0.3 =
    // -19.3 semitones, about 144.3 Hz.
    const Case cases[] = { { 0, 0, 50 },  { 0, 0, -50 }, { 0, 0, 10 },  { 0, 7, 0 },
                           { -1, 0, 0 },  { 1, -12, 0 }, { 0, 12, 25 }, { -2, 5, -30 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "octave " << c.octave << ", semitones " << c.semi << ", cents "
                                        << c.fine_cents);
        Synth s;
        s.set_param(param("osc1_octave"), c.octave);
        s.set_param(param("osc1_semi"), c.semi);
        s.set_param(param("osc1_fine"), c.fine_cents);
        make_plain(s, 2);
        note_on(s, 69);
        // At 144 Hz the 72000 samples after the skipped start hold about 216 crossings. A
        // one-second render would leave only about 72, and sine_hz would return 0.
        const auto out = render(s, 96000);  // the lowest case crosses zero 144 times a second
        const double expected =
            440.0 * std::exp2((12.0 * c.octave + c.semi + static_cast<double>(c.fine_cents) / 100.0) / 12.0);
        EXPECT_NEAR(sine_hz(out.left, 24000), expected, 0.1);
    }
}

// Analog drift at 100 % tunes each voice off by a fixed amount drawn from
// ±12 cents, around which it wanders ±3 cents at 0.1 to 0.3 Hz. A sine is
// played and retriggered, each note drawing a new voice offset; its pitch is
// read in quarter seconds over ten, a whole cycle of the slowest wander.
TEST(SynthVoices, DriftGivesEachVoiceAFixedOffsetAndASlowWander) {
    Synth s;
    make_plain(s, 2);
    s.set_param(param("drift"), 100);
    // Prepared again because make_plain has already prepared the synthesizer with drift at 0.
    s.prepare(48000, 512);
    constexpr std::size_t k_window = 12000;
    double largest = 0.0;
    std::vector<double> offsets;
    for (int note = 0; note < 12; ++note) {
        SCOPED_TRACE(note);
        note_on(s, 69);
        const auto out = render(s, 10 * 48000);
        double low = 1e9, high = -1e9;
        // The first window is skipped as it holds the note's start, which leaves 39 windows of a
        // quarter second. A window that sine_hz cannot read gives minus infinity cents and so
        // fails the offset check.
        for (std::size_t from = k_window; from + k_window <= out.left.size(); from += k_window) {
            const std::vector<float> window(out.left.begin() + static_cast<std::ptrdiff_t>(from),
                                            out.left.begin() + static_cast<std::ptrdiff_t>(from + k_window));
            const double cents = 1200.0 * std::log2(sine_hz(window, 0) / 440.0);
            low = std::min(low, cents);
            high = std::max(high, cents);
        }
        // The wander swings evenly about the offset, so the midpoint is the offset and half the
        // span is the depth: readings from 2 to 8 cents mean an offset of 5 and a wander of 3.
        const double offset = (high + low) / 2.0, wander = (high - low) / 2.0;
        EXPECT_LE(std::fabs(offset), 12.05) << "a fixed offset within 12 cents";
        EXPECT_NEAR(wander, 3.0, 0.15) << "a wander of 3 cents either way";
        largest = std::max(largest, std::fabs(offset));
        offsets.push_back(offset);
    }
    EXPECT_GT(largest, 8.0) << "twelve voices' offsets reach toward 12 cents";
    std::sort(offsets.begin(), offsets.end());
    EXPECT_GT(offsets.back() - offsets.front(), 10.0) << "each voice has its own offset";
}

TEST(SynthVoices, DefaultUnisonIsTwoDetunedVoicesPannedApart) {
    // Sines in place of the default saws make each voice one clean partial.
    Synth s;
    make_plain(s, 2);
    s.set_param(param("osc1_voices"), 2);
    s.prepare(48000, 512);
    note_on(s, 69);
    // The two partials lie at about 438 and 442 Hz. The three seconds measured span some twelve of
    // their beats, enough to tell them apart.
    const auto out = render(s, 4 * 48000);
    // Dividing by the root of two keeps the power of two voices equal to that of one.
    const double per_voice = 0.5 / std::sqrt(2.0); // volume 0 dB gives 0.5
    struct Case {
        double cents, angle;
    };
    // Equal-power panning, with angles from 0 (left) to pi/2 (right). The lower voice sits at 22.5
    // degrees, giving 0.5 · 0.924 = 0.46 on the left and 0.5 · 0.383 = 0.19 on the right; the
    // upper voice mirrors it.
    for (const Case c : { Case{ -8, 0.5 * pi / 4 }, Case{ 8, 1.5 * pi / 4 } }) {
        SCOPED_TRACE(c.cents);
        const double hz = 440.0 * std::pow(2.0, c.cents / 1200.0);
        EXPECT_NEAR(amplitude_at(out.left, hz, 48000, 48000),
                    per_voice * std::sqrt(2.0) * std::cos(c.angle), 0.01);
        EXPECT_NEAR(amplitude_at(out.right, hz, 48000, 48000),
                    per_voice * std::sqrt(2.0) * std::sin(c.angle), 0.01);
    }
}

TEST(SynthVoices, RingAndSyncUseTheSecondOscillatorEvenWhenSilent) {
    const double f1 = 440.0;
    const double f2 = 440.0 * std::pow(2.0, 7.0 / 12.0);
    Synth ring;
    make_plain(ring, 2);
    ring.set_param(param("osc2_wave"), 2);
    ring.set_param(param("osc2_semi"), 7);
    // With the first oscillator's own level at zero, what is left to hear is the ring product. Its
    // expected 0.25 is the 0.5 output level times the half from the product of sines.
    ring.set_param(param("osc1_level"), 0);
    ring.set_param(param("ring"), 100);
    ring.prepare(48000, 512);
    note_on(ring, 69);
    const auto r = render(ring, 96000);
    // sin·sin: half amplitude at the sum and the difference, nothing at either tone.
    EXPECT_NEAR(amplitude_at(r.left, f1 + f2, 48000, 24000), 0.25, 0.01);
    EXPECT_NEAR(amplitude_at(r.left, f2 - f1, 48000, 24000), 0.25, 0.01);
    EXPECT_LT(amplitude_at(r.left, f1, 48000, 24000), 0.005);
    EXPECT_LT(amplitude_at(r.left, f2, 48000, 24000), 0.005);

    // A saw at 440 Hz synced to a silent oscillator five semitones down
    // repeats at the lower pitch.
    const double f_sync = 440.0 * std::pow(2.0, -5.0 / 12.0);
    // The run without sync is the control: 329.6 Hz is no harmonic of 440 Hz, so energy there can
    // come only from the sync.
    for (const bool sync : { false, true }) {
        SCOPED_TRACE(sync);
        Synth s;
        make_plain(s, 0);
        s.set_param(param("osc2_semi"), -5);
        s.set_param(param("sync"), sync ? 1.0f : 0.0f);
        s.prepare(48000, 512);
        note_on(s, 69);
        const auto out = render(s, 96000);
        const double sub = amplitude_at(out.left, f_sync, 48000, 24000);
        if (sync)
            EXPECT_GT(sub, 0.05);
        else
            EXPECT_LT(sub, 0.005);
    }
}

TEST(SynthVoices, CutoffStopsBelowNyquist) {
    Synth s;
    s.set_param(param("cutoff"), 18000);
    s.set_param(param("env_amount"), 100);
    s.set_param(param("key_track"), 100);
    s.prepare(44100, 512);
    note_on(s, 100);
    render(s, 512);
    // The high note, full envelope amount and full key tracking push the cutoff up from 18000 Hz.
    // The result stops at 0.45 times the sample rate, 0.45 · 44100 = 19845, under the Nyquist
    // frequency of 22050.
    EXPECT_EQ(voice_playing(s, 100)->cutoff_hz, 19845.0f);
}

TEST(SynthBlock, SmoothingLawsPerChunk) {
    Synth s;
    s.set_param(param("cutoff"), 200);
    s.set_param(param("volume"), -12);
    // Settles the smoothers at 200 and -12, the starting points stored below. The changes after it
    // are then the targets they glide towards.
    s.prepare(48000, 512);
    s.set_param(param("cutoff"), 2000);
    s.set_param(param("volume"), 0);
    s.set_param(param("osc1_voices"), 7);
    std::vector<float> cutoff{ 200 }, volume{ -12 };
    for (int chunk = 0; chunk < 3; ++chunk) {
        // 32 frames are one smoothing chunk, so each pass records one step.
        render(s, 32, 32);
        cutoff.push_back(s.smoothed(param("cutoff")));
        volume.push_back(s.smoothed(param("volume")));
        // A voice count has no useful values in between, so it takes its new value at the first
        // chunk.
        EXPECT_EQ(s.smoothed(param("osc1_voices")), 7.0f);
    }
    const double ratio = cutoff[1] / cutoff[0];
    const double step = volume[1] - volume[0];
    // Without these two checks a smoother that never moved would pass the loop below, as zero
    // progress is also a constant share.
    EXPECT_GT(ratio, 1.05);
    EXPECT_GT(step, 0.2);
    // Each step must cover the same share of what remains. If the volume first moved 3 of its 12
    // dB, a quarter, the next step would be a quarter of 9, or 2.25.
    for (std::size_t i = 2; i < cutoff.size(); ++i) {
        // Equal ratios (equal steps in octaves) for the cutoff...
        EXPECT_NEAR(std::log(cutoff[i] / cutoff[i - 1]) / std::log(2000.0 / cutoff[i - 1]),
                    std::log(ratio) / std::log(2000.0 / cutoff[0]), 1e-4);
        // ...and the same share of the remaining distance for the volume.
        EXPECT_NEAR((volume[i] - volume[i - 1]) / (0.0 - volume[i - 1]), step / 12.0, 1e-4);
    }
}

TEST(SynthBlock, ReverbStartsCleanAndStopsAtZero) {
    Synth s;
    s.prepare(48000, 512);
    note_on(s, 60);
    s.set_param(param("fx_reverb"), 30);
    render(s, 32, 32);
    EXPECT_GT(s.applied_mix(2), 0.0f); // the mix follows the smoothed value
    // After 0.2 s the mix must equal its target exactly, not just come close; the later check for
    // exact silence needs the same of zero.
    render(s, 9600);
    EXPECT_EQ(s.applied_mix(2), 30.0f);
    note_off(s, 60);
    render(s, 48000); // the voice has ended, the reverb still rings
    const auto tail = render(s, 512);
    EXPECT_GT(std::abs(tail.left[100]) + std::abs(tail.right[100]), 0.0f);

    s.set_param(param("fx_reverb"), 0);
    const auto stopped = render(s, 9600, 256);
    EXPECT_EQ(stopped.left.back(), 0.0f);
    EXPECT_EQ(s.applied_mix(2), 0.0f);

    // Turned on again, the old tail is gone.
    s.set_param(param("fx_reverb"), 30);
    const auto restarted = render(s, 4096, 256);
    // No note is playing here, so any sample other than zero could only be left over from the old
    // reverb tail.
    for (float x : restarted.left)
        ASSERT_EQ(x, 0.0f);
}

TEST(SynthBlock, MacroRouteDrivesTheDelayMix) {
    Synth s;
    s.set_param(param("mod1_source"), 7);  // "Macro 1"
    s.set_param(param("mod1_target"), 16); // "Delay"
    s.set_param(param("mod1_amount"), 100);
    s.set_param(param("macro1"), 50);
    s.prepare(48000, 512);
    render(s, 32);
    // A macro at 50 through a route of amount 100 adds 50 to the delay mix. The macro was set
    // before prepare, so one chunk is enough to see it in full.
    EXPECT_FLOAT_EQ(s.applied_mix(1), 50.0f);

    // An LFO on an effect target does nothing.
    Synth lfo;
    lfo.set_param(param("mod1_source"), 1);
    lfo.set_param(param("mod1_target"), 17);
    lfo.set_param(param("mod1_amount"), 100);
    lfo.prepare(48000, 512);
    note_on(lfo, 60);
    render(lfo, 4800);
    // Target 17 is the reverb, whose mix has index 2, just as target 16 above goes with index 1.
    EXPECT_EQ(lfo.applied_mix(2), 0.0f);
}

TEST(SynthBlock, ShorterRightSliceLimitsTheBlock) {
    Synth s;
    s.prepare(48000, 512);
    note_on(s, 60);
    // The marker 9 shows which samples were written: frames 0 to 99 exist in both channels, and
    // from 100 on the left one must stay untouched.
    std::vector<float> left(256, 9.0f), right(100, 9.0f);
    s.process(left, right);
    EXPECT_NE(left[99], 9.0f);
    EXPECT_EQ(left[100], 9.0f);
}

/** Frame-by-frame run of an arpeggio: the sample positions where steps and
    note ends happen, and the notes played. An event seen after frame i lies at
    position i + 1 (the first step, before frame 0, also shows as 1). */
struct ArpTrace {
    std::vector<std::size_t> steps, ends;
    std::vector<int> notes;
};

// Starts from the arpeggiator's current state, so steps taken before the call are not reported. A
// `tempo_change_at` of 0 means no change.
ArpTrace trace(Synth& s, std::size_t frames, std::size_t tempo_change_at = 0) {
    ArpTrace t;
    std::uint64_t last_step = s.arp().step;
    bool sounding = s.arp().sounding;
    float l = 0, r = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        if (tempo_change_at && i == tempo_change_at)
            s.set_tempo(60);
        // One-frame blocks allow the state to be read after every sample.
        s.process(std::span(&l, 1), std::span(&r, 1));
        // The step is tested first, so a note that ends on the same frame as the next step is not
        // listed among the ends.
        if (s.arp().step != last_step) {
            t.steps.push_back(i + 1);
            t.notes.push_back(s.arp().sounding_note);
            last_step = s.arp().step;
        } else if (sounding && !s.arp().sounding) {
            t.ends.push_back(i + 1);
        }
        sounding = s.arp().sounding;
    }
    return t;
}

Synth& arp_synth(Synth& s, float mode, float octaves) {
    s.set_param(param("arp"), 1);
    s.set_param(param("arp_mode"), mode);
    s.set_param(param("arp_octaves"), octaves);
    s.prepare(48000, 512);
    // At 120 beats a minute a beat lasts 24000 samples, and the steps expected below are a quarter
    // of that, 6000.
    s.set_tempo(120);
    return s;
}

TEST(SynthArpeggiator, StepsAndGatesOnTheSampleGrid) {
    Synth s;
    arp_synth(s, 0, 1);
    for (int n : { 64, 60, 67 })
        note_on(s, n);
    const auto t = trace(s, 20000);
    // The keys went down as 64, 60, 67 but play in rising order. Each note ends 3600 samples after
    // its step, 60 % of the step; the fourth would end at 21600, past the trace.
    EXPECT_EQ(t.steps, (std::vector<std::size_t>{ 1, 6000, 12000, 18000 }));
    EXPECT_EQ(t.ends, (std::vector<std::size_t>{ 3600, 9600, 15600 }));
    EXPECT_EQ(t.notes, (std::vector<int>{ 60, 64, 67, 60 }));

    // The same arpeggio in host blocks of any size sounds the same.
    Synth a, b;
    for (Synth* x : { &a, &b }) {
        arp_synth(*x, 0, 1);
        for (int n : { 64, 60, 67 })
            note_on(*x, n);
    }
    const auto one = render(a, 20000, 1);
    // 37 does not divide 6000, so steps and note ends fall inside blocks. The output must still
    // match the one-frame run bit for bit.
    const auto odd = render(b, 20000, 37);
    EXPECT_EQ(one.left, odd.left);
    EXPECT_NE(one.left[0], 0.0f); // the first note sounds at once

    // Releasing every key stops the sounding note and empties the list.
    for (int n : { 64, 60, 67 })
        note_off(s, n);
    // The trace stopped at 20000, between the step at 18000 and its end at 21600, so a note was
    // sounding when the keys came up.
    EXPECT_EQ(s.arp().count, 0u);
    EXPECT_FALSE(s.arp().sounding);
}

TEST(SynthArpeggiator, ModeOrders) {
    struct Case {
        float mode, octaves;
        std::vector<int> held;
        std::vector<int> played;
    };
    // Mode 0 runs up, 1 down, 2 up and back without repeating the end notes, and 4 follows the
    // order the keys were pressed. In the last case 120 raised by one and two octaves would be 132
    // and 144, and both are held at 127.
    const Case cases[] = {
        { 2, 2, { 60, 64, 67 }, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64 } },
        { 2, 1, { 67, 60, 64 }, { 60, 64, 67, 64, 60, 64 } },
        { 1, 1, { 60, 64, 67 }, { 67, 64, 60, 67 } },
        { 4, 1, { 67, 60, 64 }, { 67, 60, 64, 67 } },
        { 0, 3, { 120 }, { 120, 127, 127, 120 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " octaves " << c.octaves);
        Synth s;
        arp_synth(s, c.mode, c.octaves);
        for (int n : c.held)
            note_on(s, n);
        // The last of N notes starts at position 6000 · (N - 1), so this length takes it in and
        // stops well before another.
        const auto t = trace(s, 6000 * (c.played.size() - 1) + 1);
        EXPECT_EQ(t.notes, c.played);
    }
}

TEST(SynthArpeggiator, HoldAndTempoChange) {
    Synth s;
    arp_synth(s, 0, 1);
    s.set_param(param("arp_hold"), 1);
    for (int n : { 60, 64, 67 })
        note_on(s, n);
    trace(s, 100);
    for (int n : { 60, 64, 67 })
        note_off(s, n);
    EXPECT_EQ(s.arp().count, 3u);
    note_on(s, 62); // a new key replaces the held chord
    EXPECT_EQ(s.arp().count, 1u);
    EXPECT_EQ(s.arp().entries[0].note, 62);
    // Turning hold off drops only notes whose keys are up.
    s.set_param(param("arp_hold"), 0); // key still down: kept
    EXPECT_EQ(s.arp().count, 1u);

    Synth slow;
    arp_synth(slow, 0, 1);
    note_on(slow, 60);
    const auto t = trace(slow, 30001, 3000);
    // The tempo halves at frame 3000, in the middle of a step. That step keeps its old length and
    // ends at 6000; the ones after it last 12000 samples.
    EXPECT_EQ(t.steps, (std::vector<std::size_t>{ 1, 6000, 18000, 30000 }));
}

TEST(SynthArpeggiator, ResetForgetsTheArpeggio) {
    Synth s;
    arp_synth(s, 0, 1);
    for (int n : { 60, 64 })
        note_on(s, n);
    // 7000 lies between the second step at 6000 and its note's end at 9600, so the reset has a
    // sounding note to cut off. The keys are never released, yet nothing may play afterwards.
    trace(s, 7000);
    s.reset();
    EXPECT_EQ(s.arp().count, 0u);
    EXPECT_FALSE(s.arp().sounding);
    const auto quiet = render(s, 20000, 64);
    EXPECT_TRUE(std::all_of(quiet.left.begin(), quiet.left.end(), [](float x) { return x == 0.0f; }));

    // A key pressed after the reset starts its own arpeggio at once.
    note_on(s, 67);
    // The step is taken while the first frame is processed, not in the note-on, so a trace begun
    // after the key press still sees it.
    const auto t = trace(s, 1);
    EXPECT_EQ(t.notes, (std::vector<int>{ 67 }));
}

TEST(SynthArpeggiator, TurningOnArpeggiatesTheSoundingChordOldestFirst) {
    Synth s;
    s.set_param(param("arp_mode"), 4);
    s.prepare(48000, 512);
    for (int n : { 67, 60, 64 })
        note_on(s, n);
    render(s, 64);
    s.set_param(param("arp"), 1);
    // Each chord note must already be in release before any more audio is rendered, so the
    // arpeggio takes over from the chord without any new key press.
    for (int n : { 67, 60, 64 })
        EXPECT_EQ(voice_playing(s, n)->env1_stage, EnvStage::release);
    // 12001 frames take in the steps at 1, 6000 and 12000, one for each note of the chord.
    const auto t = trace(s, 12001);
    EXPECT_EQ(t.notes, (std::vector<int>{ 67, 60, 64 }));
}

} // namespace
} // namespace orvella::dsp
