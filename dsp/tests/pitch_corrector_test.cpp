/*
 * Feeds synthetic tones and noise through PitchCorrector and the PitchCorrect effect, then checks
 * pitch, delay, target note, heard key, meters and allocation. The signal is built by tone(),
 * streamed block by block by correct(), and cut by tail() to its settled end. There heard_note()
 * measures it with a separate Tuner, so the result does not rest on the corrector's own reading.
 * Notes are numbers with fractions: 69 is 440 Hz and 0.01 is one cent. A corrector carries state
 * from block to block, so the table cases each build a new one.
 */
#include "orvella/dsp/pitch_correct.hpp"
#include "orvella/dsp/pitch_corrector.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/dsp/scales.hpp"
#include "orvella/dsp/tuner.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::note_hz;

// A phase-continuous tone that moves through the given notes, one after another.
std::vector<float> tone(std::initializer_list<std::pair<double, double>> notes_and_seconds,
                        double rate = 48000, double amplitude = 0.5) {
    std::vector<float> out;
    // Carried over from note to note, so a change of pitch puts no jump into the waveform.
    double phase = 0;
    for (auto [note, seconds] : notes_and_seconds) {
        const double step = 2 * std::numbers::pi * note_hz(note) / rate;
        for (int i = 0; i < int(seconds * rate); ++i) {
            out.push_back(static_cast<float>(amplitude * std::sin(phase)));
            phase += step;
        }
    }
    return out;
}

// The note heard in x, measured by the tuner from a fresh start.
double heard_note(const std::vector<float>& x, std::uint32_t rate = 48000) {
    Tuner t;
    t.prepare(rate, 512);
    std::vector<float> l(x), r(x);
    t.process(l, r);
    // Twelve notes per doubling of frequency: 440 Hz gives 69 and 880 Hz gives 81. A reading of 0
    // Hz would give minus infinity, which fails the EXPECT_NEAR checks instead of passing
    // unnoticed.
    return 12 * std::log2(t.frequency_hz() / 440.0) + 69;
}

// Streams a mono signal through both channels in place and returns the left one. The output is as
// long as the input, so it starts with the corrector's delay and lacks the same amount at its end.
// The last block may be shorter: 48000 samples in blocks of 256 end with one of 128.
std::vector<float> correct(PitchCorrector& c, const std::vector<float>& in,
                           const CorrectionSettings& s, std::size_t block = 256) {
    std::vector<float> l(in), r(in);
    for (std::size_t at = 0; at < l.size(); at += block) {
        const std::size_t n = std::min(block, l.size() - at);
        c.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n), s);
    }
    return l;
}

// The last part of x, past the silent lead-in and any glide towards the target. x must hold at
// least that many samples, or the first iterator would lie before its start.
std::vector<float> tail(const std::vector<float>& x, double seconds, double rate = 48000) {
    return { x.end() - std::ptrdiff_t(seconds * rate), x.end() };
}

TEST(PitchCorrector, LatencyAndSilentLeadIn) {
    struct Case {
        float rate;
        std::uint32_t latency;
    };
    // The delay stays near 36 ms as the rate changes: 1719 / 48000 is 35.8 ms and 290 / 8000 is
    // 36.3 ms.
    constexpr Case cases[] = { { 48000, 1719 }, { 44100, 1579 }, { 96000, 3433 }, { 8000, 290 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        PitchCorrector pc;
        pc.prepare(c.rate);
        EXPECT_EQ(pc.latency(), c.latency);
        const auto x = tone({ { 60, 0.2 } }, c.rate);
        const auto y = correct(pc, x, {});
        for (std::uint32_t i = 0; i < c.latency; ++i)
            ASSERT_EQ(y[i], 0.0f) << i;
        // Looks a little past the delay because the tone starts at phase 0, so its very first
        // sample is zero anyway.
        EXPECT_NE(y[c.latency + 200], 0.0f);
    }
}

TEST(PitchCorrector, UnpitchedInputComesOutDelayedAndUnchanged) {
    // Far below the detection level: rebuilt from unvoiced grains with no shift.
    const auto x = noise(48000, 1e-4, 17);
    // Used without prepare(): a newly built corrector must already work at 48 kHz, which is why
    // the delay below is 1719.
    PitchCorrector pc;
    const auto y = correct(pc, x, {}, 100);
    // Compares each output sample with the input 1719 samples earlier. The bound of 1e-9 is a
    // hundred-thousandth of the 1e-4 noise level, so even a slight shift or gain change would
    // fail.
    for (std::size_t i = 0; i + 1719 < x.size(); ++i)
        ASSERT_NEAR(y[i + 1719], x[i], 1e-9) << i;
    // Zero stands for no pitch detected so far.
    EXPECT_EQ(pc.newest_note(), 0.0f);
}

TEST(PitchCorrector, PullsDetunedTonesToTheirScaleNotes) {
    struct Case {
        const char* name;
        double in_note;
        CorrectionSettings settings;
        double expect_note;
    };
    // Starts from speed 0, where the shift jumps straight to its goal, and lets the case override
    // it. The edit runs last, so the cases that set their own speed keep it.
    auto with = [](auto edit) {
        CorrectionSettings s;
        s.speed = 0;
        edit(s);
        return s;
    };
    // The expected notes follow from distances. In C major 70.2 is 1.2 from A but 0.8 from B, so
    // it goes to 71. With only G allowed, 64.2 is 2.8 below 67 and 9.2 above 55, so it goes up. A
    // transpose of 12.4 counts as 12 whole semitones: 57.2 snaps to 57 and lands on 69. An amount
    // of 50 takes away half of the 0.4 error, leaving 69.2, and 25 cents off is within a tolerance
    // of 30, so that tone stays put.
    const Case cases[] = {
        { "A 30 cents sharp, chromatic", 69.3, with([](auto&) {}), 69 },
        { "A 40 cents flat, chromatic, 44.1 kHz reading", 68.6, with([](auto&) {}), 69 },
        { "A# not in C major goes to B", 70.2, with([](auto& s) { s.scale = 1; }), 71 },
        { "F#+50 in C major goes to G", 66.5, with([](auto& s) { s.scale = 1; }), 67 },
        { "F# is in D major", 66.4, with([](auto& s) { s.scale = 1, s.key = 2; }), 66 },
        { "C minor blues from Eb-30", 62.7, with([](auto& s) { s.scale = 7; }), 63 },
        { "custom mask: only G", 64.2, with([](auto& s) { s.scale = 8, s.notes = 1u << 7; }), 67 },
        { "transpose an octave up", 57.2, with([](auto& s) { s.transpose = 12.4f; }), 69 },
        { "half the correction", 69.4, with([](auto& s) { s.amount = 50; }), 69.2 },
        { "inside the tolerance", 69.25, with([](auto& s) { s.tolerance = 30; }), 69.25 },
        { "staircase", 69.3, with([](auto& s) { s.staircase = true, s.speed = 200; }), 69 },
        { "smoothed by speed", 69.3, with([](auto& s) { s.speed = 50; }), 69 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PitchCorrector pc;
        const auto y = correct(pc, tone({ { c.in_note, 1.5 } }), c.settings);
        EXPECT_NEAR(heard_note(tail(y, 0.6)), c.expect_note, 0.05); // 5 cents
        // newest_note() reports the pitch before correction, so it must match the tone that went
        // in, even where the output is an octave higher.
        EXPECT_NEAR(pc.newest_note(), c.in_note, 0.02) << "the input pitch is read";
        EXPECT_GT(pc.clarity(), 0.9f);
    }
}

TEST(PitchCorrector, SpeedZeroReachesTheGoalAtTheFirstDetection) {
    for (const float speed : { 0.0f, 100.0f }) {
        SCOPED_TRACE(speed);
        PitchCorrector pc;
        CorrectionSettings s;
        s.speed = speed;
        const auto x = tone({ { 69.3, 0.5 } });
        std::vector<float> l(x), r(x);
        std::size_t at = 0;
        // One sample at a time, so the loop stops right at the first detection. Larger blocks
        // could hold several detections, and newest_shift() would then show more than one
        // smoothing step.
        while (pc.newest_note() <= 0.0f && at < l.size()) {
            pc.process(std::span(l).subspan(at, 1), std::span(r).subspan(at, 1), s);
            ++at;
        }
        ASSERT_GT(pc.newest_note(), 0.0f);
        const float goal = 69.0f - pc.newest_note();
        // The goal is about -0.3 here. Speed 0 must take all of it at once, while speed 100 takes
        // 1 - exp(-1/20), or 4.9 percent, about -0.015.
        if (speed == 0.0f) {
            EXPECT_FLOAT_EQ(pc.newest_shift(), goal);
        } else {
            // One step of a 100 ms time constant at 200 detections per second.
            EXPECT_NEAR(pc.newest_shift(), goal * (1 - std::exp(-1.0 / 20)), 1e-5);
        }
    }
}

TEST(PitchCorrector, HysteresisKeepsTheTargetUntilClearlyCloserToAnother) {
    struct Case {
        double from, to;
        bool staircase;
        std::int32_t expect;
    };
    constexpr Case cases[] = {
        { 69.4, 69.55, false, 69 }, // 0.1 closer to 70: kept
        { 69.4, 69.6, false, 70 },  // 0.2 closer: switches
        { 69.4, 69.6, true, 69 },   // staircase holds to 0.25
        { 69.4, 69.7, true, 70 },
        { 69.0, 69.5, false, 69 },  // halfway from a held 69: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " staircase " << c.staircase);
        PitchCorrector pc;
        CorrectionSettings s;
        s.staircase = c.staircase;
        // The first tone makes 69 the held note, since 69.4 is nearer to it than to 70. The second
        // then tests how far the pitch must move to release it: at 69.7 the distances are 0.7 and
        // 0.3, a lead of 0.4 for note 70.
        correct(pc, tone({ { c.from, 0.5 }, { c.to, 0.5 } }), s);
        ASSERT_TRUE(pc.has_target());
        EXPECT_EQ(pc.target(), c.expect);
    }
}

TEST(PitchCorrector, HarmonyVoiceStepsThroughTheScale) {
    struct Case {
        const char* name;
        std::uint64_t scale;
        std::uint32_t notes;
        std::int32_t steps;
        double expect_note;
    };
    // Steps count allowed notes starting from the target E, 64. Two steps up in C major pass F and
    // reach G, 67, but with all twelve mask bits set they reach only 66. Three steps down pass D
    // and C and reach B, 59. Seven steps down ask for 52, which is 12.1 below the 64.1 input, so
    // the limit of 12 leaves 52.1.
    constexpr Case cases[] = {
        { "third above E in chromatic walks C major", 0, 0, 2, 67 },
        { "third above E with every note allowed", 8, 4095, 2, 66 },
        // 12.1 semitones down, but a shift is limited to an octave.
        { "octave below in C major", 1, 0, -7, 52.1 },
        { "fourth below in C major", 1, 0, -3, 59 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectionSettings s;
        s.scale = c.scale;
        s.notes = c.notes;
        s.harmony_steps = c.steps;
        s.tolerance = 1000; // the harmony voice ignores tolerance
        s.amount = 0;       // and amount
        PitchCorrector pc;
        const auto y = correct(pc, tone({ { 64.1, 1.5 } }), s);
        // The target stays the main note; the harmony steps show up in the sound but not here.
        EXPECT_EQ(pc.target(), 64);
        EXPECT_NEAR(heard_note(tail(y, 0.6)), c.expect_note, 0.05);
    }
}

TEST(PitchCorrector, HearsTheKey) {
    PitchCorrector pc;
    std::vector<float> x;
    for (int i = 0; i < 6; ++i) {
        // The C, E and G of a C major chord, six times over, make 6.3 seconds of evidence for the
        // key. The phase is continuous within one part and starts again at 0 with the next.
        const auto part = tone({ { 60, 0.35 }, { 64, 0.35 }, { 67, 0.35 } });
        x.insert(x.end(), part.begin(), part.end());
    }
    correct(pc, x, {});
    const HeardKey k = pc.heard_key();
    EXPECT_EQ(k.key, 0);
    EXPECT_EQ(k.mode, 0) << "C major";
    EXPECT_NEAR(k.certainty, 0.834f, 0.02f);
}

TEST(ScaleNotes, AllowedNotes) {
    struct Case {
        std::uint64_t scale;
        std::int32_t key;
        std::uint32_t notes;
        std::array<int, 12> allowed; // C .. B
    };
    // For the named scales the key moves the pattern, and it wraps around the octave: -10 and 2
    // both mean D. Scale 8 reads the mask instead, with bit 0 for C, so 0b101 allows C and D.
    // Index 9, past the last choice, allows every note.
    constexpr Case cases[] = {
        { 0, 5, 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 1, 2, 0, { 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1 } },  // D major: C# D E F# G A B
        { 2, 9, 0, { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 } },  // A minor
        { 1, -10, 0, { 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1 } }, // key -10 is D
        { 8, 3, 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },  // empty mask: every note
        { 8, 3, 0b101, { 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 } }, // absolute, key ignored
        { 9, 0, 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " key " << c.key);
        CorrectionSettings s;
        s.scale = c.scale;
        s.key = c.key;
        s.notes = c.notes;
        for (int pc = 0; pc < 12; ++pc) {
            // Both 60 and 12 are a C, so the answer must depend on the note's place in the octave
            // and not on the octave itself.
            EXPECT_EQ(note_allowed(s, 60 + pc), c.allowed[pc] == 1) << pc;
            EXPECT_EQ(note_allowed(s, 12 + pc), c.allowed[pc] == 1) << pc;
        }
    }
}

// The editor shows these names and flags, the processor corrects by them:
// they must stay the descriptor's `scale` choices between Chromatic and Custom.
TEST(ScaleNotes, NamedScalesAreTheScaleChoices) {
    const ProcessorDescriptor* d = find_descriptor("pitch_correct");
    ASSERT_NE(d, nullptr);
    const auto at = find_param(*d, "scale");
    ASSERT_TRUE(at.has_value());
    const std::vector<std::string>& choices = d->params[*at].choices;
    // Chromatic comes first and Custom last, which accounts for the two extra choices and puts
    // SCALES[i] at choice i + 1. The size must hold before the loop indexes choices.
    ASSERT_EQ(choices.size(), SCALES.size() + 2);
    for (std::size_t i = 0; i < SCALES.size(); ++i) {
        EXPECT_EQ(SCALES[i].name, choices[i + 1]);
        EXPECT_TRUE(SCALES[i].flags[0]) << SCALES[i].name; // every scale holds its key
    }
}

// ---------------------------------------------------------------------------
// The effect's operations.

TEST(PitchCorrect, HarmonyModeMixesBothVoicesAtTheirLevel) {
    PitchCorrect effect;
    effect.set_param(8, 2.0f);   // Harmony
    effect.set_param(9, 1.0f);   // "Fifth above"
    effect.set_param(10, 50.0f); // level
    effect.set_param(11, 9.0f);  // ignored
    effect.prepare(48000, 256);
    // Two separate correctors act as the reference: one with the effect's own settings, the other
    // four scale steps up, which is what "Fifth above" selects. Both get the same blocks as the
    // effect, so their state moves in step with it.
    PitchCorrector main, harmony;
    CorrectionSettings s = effect.settings();
    CorrectionSettings h = s;
    h.harmony_steps = 4;

    const auto x = tone({ { 64.1, 0.5 } });
    for (std::size_t at = 0; at + 256 <= x.size(); at += 256) {
        std::vector<float> l(x.begin() + std::ptrdiff_t(at), x.begin() + std::ptrdiff_t(at + 256));
        // Processing overwrites its buffers, so each corrector needs its own copy of the input
        // taken before the effect runs.
        std::vector<float> r = l, ml = l, mr = l, hl = l, hr = l;
        effect.process(l, r);
        main.process(ml, mr, s);
        harmony.process(hl, hr, h);
        // The harmony enters at 50 percent, and the sum is divided by sqrt(1 + 0.5 * 0.5), which
        // keeps the power of two unrelated voices at that of one.
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ(l[i], (ml[i] + 0.5f * hl[i]) / std::sqrt(1.25f)) << at + i;
    }
    EXPECT_TRUE(effect.harmony_active());
    // A block longer than the prepared copies is corrected by the main voice alone.
    std::vector<float> big(512, 0.1f), big_r(512, 0.1f);
    effect.process(big, big_r);
    EXPECT_FALSE(effect.harmony_active());
}

TEST(PitchCorrect, SettingsFromParameters) {
    struct Case {
        std::size_t index;
        float value;
        std::uint64_t scale;
        std::int32_t key;
        std::uint32_t notes;
        bool staircase;
    };
    // Choice values are rounded to the nearest index, so scale 2.5 becomes 3 and mode 1.4 becomes
    // 1, the staircase. Negative values end at 0, which for the note mask means no bit set.
    constexpr Case cases[] = {
        { 1, -2.0f, 0, 0, 4095, false }, { 1, 2.5f, 3, 0, 4095, false },
        { 0, 4.4f, 0, 4, 4095, false },  { 6, -5.0f, 0, 0, 0, false },
        { 6, 5.5f, 0, 0, 6, false },     { 8, 1.4f, 0, 0, 4095, true },
        { 8, 0.4f, 0, 0, 4095, false },  { 8, 2.0f, 0, 0, 4095, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        PitchCorrect effect;
        effect.set_param(c.index, c.value);
        const CorrectionSettings s = effect.settings();
        EXPECT_EQ(s.scale, c.scale);
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.notes, c.notes);
        EXPECT_EQ(s.staircase, c.staircase);
        // Setting one parameter must leave speed and amount at their defaults.
        EXPECT_EQ(s.speed, 25.0f);
        EXPECT_EQ(s.amount, 100.0f);
    }
}

TEST(PitchCorrect, MetersAndLatency) {
    PitchCorrect effect;
    EXPECT_EQ(effect.latency(), 1719u);
    float m[8];
    // The marker value shows which slots are written: seven meters are filled and the eighth must
    // still read 99.
    std::fill(std::begin(m), std::end(m), 99.0f);
    EXPECT_EQ(effect.read_meters(m), 7u);
    const float silent[8] = { 0, 0, 0, 0, -1, 0, 0, 99 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m[i], silent[i]) << i;

    effect.set_param(2, 0.0f); // speed 0
    auto x = tone({ { 69.3, 0.5 } });
    auto r = x;
    effect.process(x, r);
    EXPECT_EQ(effect.read_meters(m), 7u);
    EXPECT_NEAR(m[0], 69.3, 0.02);  // input pitch
    EXPECT_NEAR(m[1], 69.0, 0.02);  // output pitch
    EXPECT_EQ(m[2], 69.0f);         // target
    EXPECT_GT(m[3], 0.9f);          // clarity
    // Preparing at another rate must update the reported delay as well.
    effect.prepare(44100, 128);
    EXPECT_EQ(effect.latency(), 1579u);
}

TEST(PitchCorrect, ProcessAllocatesNothing) {
    PitchCorrect effect;
    effect.prepare(48000, 512);
    effect.set_param(8, 2.0f);
    auto x = tone({ { 64, 0.5 }, { 67, 0.5 } });
    auto r = x;
    // The buffers are built before this point, because only the work inside the scope below has to
    // be free of allocation.
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope scope;
        for (std::size_t at = 0; at + 512 <= x.size(); at += 512) {
            effect.process(std::span(x).subspan(at, 512), std::span(r).subspan(at, 512));
            // This is 48 blocks of 512, so the loop meets it exactly once, about halfway. A value
            // that is no multiple of the block size would never match, and the mode change and
            // reset would go untested.
            if (at == 24576) {
                effect.set_param(8, 1.0f);
                effect.reset();
            }
        }
        float m[7];
        effect.read_meters(m);
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
}

} // namespace
} // namespace orvella::dsp
