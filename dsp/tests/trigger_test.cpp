/*
 * Drives the Trigger processor with synthetic drum hits, MIDI notes and loaded sounds, and checks
 * what plays, when and how loudly. Audio input is detected, delayed by the latency and mixed with
 * or replaced by a sample, while notes start a sample at once. The helpers set parameters, prepare
 * and then process in place, block by block. Many checks read the meter slots, above all slot 2,
 * which counts the hits played, and several compare two processors that differ in one respect
 * only.
 */
#include <orvella/dsp/trigger.hpp>

#include <orvella/core/realtime_alloc.hpp>
#include <orvella/dsp/processor_factory.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

namespace tp {
// Positions in the processor's parameter list, as set_param takes plain indices. They must follow
// that list's order.
constexpr std::size_t kind = 0, kick = 1, amount = 3, dynamics = 6, room = 7, decay = 9, level = 10,
                      comp = 11, low = 12, drive = 15;
} // namespace tp

constexpr double k_rate = 48000.0;

/** A struck drum at `at`: a decaying low tone with a noisy attack, starting
    at its peak so that the input's onset is exactly `at`. */
void add_hit(std::vector<float>& x, std::size_t at, float amplitude, double hz = 70.0,
             double click = 0.3) {
    // The seed depends on the position, so hits at different places get different noise while each
    // run of the test stays the same.
    std::uint32_t seed = 0x1234567u + static_cast<std::uint32_t>(at);
    // A hit ends after 12000 frames, a quarter of a second, or at the end of the buffer if that
    // comes first.
    for (std::size_t i = 0; at + i < x.size() && i < 12000; ++i) {
        const double t = static_cast<double>(i) / k_rate;
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Maps the 32-bit state to the range from -1 up to just below 1, fading with a time
        // constant of 4 ms.
        const double noise = (2.0 * seed / 4294967296.0 - 1.0) * std::exp(-t / 0.004);
        // The last factor removes the noise from the first frame. The cosine is 1 there, so the
        // hit begins with exactly its amplitude, and adding to the buffer lets hits overlap.
        x[at + i] += static_cast<float>(
            amplitude * (std::cos(2 * std::numbers::pi * hz * t) * std::exp(-t / 0.06) + click * noise * (i > 0)));
    }
}

struct Output {
    std::vector<float> left, right;
};

/** Runs `p` over `input` (both channels) in blocks of `block`. */
Output run(Processor& p, const std::vector<float>& input, std::size_t block) {
    // Both channels begin as copies of the input because process overwrites what it is given.
    Output r { input, input };
    for (std::size_t i = 0; i < input.size(); i += block) {
        // The last block may be shorter than the others. The block size must be above 0, or the
        // loop would not advance.
        const std::size_t n = std::min(block, input.size() - i);
        p.process(std::span(r.left).subspan(i, n), std::span(r.right).subspan(i, n));
    }
    return r;
}

std::unique_ptr<Trigger> make(std::initializer_list<std::pair<std::size_t, float>> params,
                              std::uint32_t rate = 48000, std::size_t block = 512) {
    auto p = std::make_unique<Trigger>();
    // Parameters go in before prepare, so the processor starts out with them instead of moving to
    // them during the first blocks.
    for (const auto& [index, value] : params) p->set_param(index, value);
    p->prepare(rate, block);
    return p;
}

float meter(const Trigger& p, std::size_t index) {
    // Four slots are read, so index must be below 4. Slot 2 is the hit count and slot 3 the
    // strength of the last hit.
    float m[4] {};
    p.read_meters(m);
    return m[index];
}

std::size_t first_at_least(const std::vector<float>& x, float fraction) {
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::abs(v));
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The threshold is relative to the signal's own peak. A silent signal therefore gives 0,
        // as 0 >= 0 holds for its first frame.
        if (std::abs(x[i]) >= fraction * peak) return i;
    }
    return x.size();
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t count) {
    double s = 0;
    // Sums in double so that long windows keep their precision. The window must lie within x, and
    // count must not be 0.
    for (std::size_t i = from; i < from + count; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(count));
}

LoadedFile audio_file(std::vector<float> frames, std::uint32_t rate = 48000) {
    // The inner braces make a list with a single channel, so these are mono files.
    return LoadedFile { LoadedFile::Audio { { std::move(frames) }, rate } };
}

TEST(Trigger, DelaysTheDryTrackByItsLatencyAndMixesByAmount) {
    // The latency is 20 ms at either rate: 0.02 × 48000 = 960 and 0.02 × 44100 = 882.
    EXPECT_EQ(make({}, 48000)->latency(), 960u);
    EXPECT_EQ(make({}, 44100)->latency(), 882u);

    std::vector<float> input(24000, 0.0f);
    add_hit(input, 6000, 0.7f);
    struct Case {
        float amount;
        bool dry, triggered;
    };
    const Case cases[] = { { 0, true, false }, { 50, true, true }, { 100, false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        auto p = make({ { tp::amount, c.amount }, { tp::room, 0 } });
        const auto out = run(*p, input, 256);
        std::vector<float> delayed(input.size(), 0.0f);
        // Builds the ideal dry output: 960 zeros, then the input without its last 960 frames,
        // which are still inside the processor when the run ends.
        std::copy(input.begin(), input.end() - 960, delayed.begin() + 960);
        double dry_error = 0, difference = 0;
        for (std::size_t i = 0; i < input.size(); ++i) {
            dry_error = std::max(dry_error, double(std::abs(out.left[i] - delayed[i])));
            difference = std::max(difference, double(std::abs(out.left[i])));
        }
        if (c.dry && !c.triggered) {
            EXPECT_EQ(dry_error, 0.0);
        } else {
            EXPECT_GT(dry_error, 0.05);
        }
        if (!c.dry) {
            // Only the triggered sound: nothing before the hit plays.
            EXPECT_EQ(*std::max_element(out.left.begin(), out.left.begin() + 6000 + 900), 0.0f);
        }
        EXPECT_EQ(out.left, out.right);
        // The hit counts even at amount 0, so detection does not depend on the mix.
        EXPECT_EQ(meter(*p, 2), 1.0f);
    }
}

TEST(Trigger, SampleOnsetSoundsWithTheDelayedInputOnsetForAnyBlockSize) {
    // Not a multiple of 64, 960 or 4096, so the hit falls inside a block and not on its edge.
    constexpr std::size_t onset = 10007;
    std::vector<float> input(30000, 0.0f);
    add_hit(input, onset, 0.6f);
    std::vector<float> inverted(input);
    for (float& x : inverted) x = -x;
    std::vector<float> reference;
    for (const std::size_t block : { 1, 64, 960, 4096 }) {
        SCOPED_TRACE(block);
        auto p = make({ { tp::amount, 100 }, { tp::room, 0 } });
        const auto out = run(*p, input, block);
        EXPECT_EQ(first_at_least(out.left, 0.15f), onset + 960);
        EXPECT_GT(out.left[onset + 960], 0.0f); // the input's own polarity
        // The run with single-frame blocks becomes the reference, and the larger sizes must match
        // it bit for bit.
        if (reference.empty()) reference = out.left;
        EXPECT_EQ(out.left, reference);

        auto q = make({ { tp::amount, 100 }, { tp::room, 0 } });
        const auto flipped = run(*q, inverted, block);
        // The sample follows the polarity of the track: turning the input upside down must turn
        // the output over exactly, with the same timing.
        for (std::size_t i = 0; i < out.left.size(); ++i) ASSERT_EQ(flipped.left[i], -out.left[i]) << i;
    }
}

TEST(Trigger, MidiHitsPickLayerAndAlternate) {
    const auto& studio = kick_sounds()[0];
    struct Case {
        std::uint8_t velocity;
        float dynamics;
        std::size_t first_hit, second_hit;
    };
    // Layers hold two hits each, so layer 4 is hits 8 and 9 and layer 2 is hits 4 and 5. Each 6 dB
    // below full level goes down one layer: -12 dB takes two steps from layer 4 to layer 2.
    const Case cases[] = {
        { 127, 75, 9, 8 }, // full velocity: layer 4, alternating from hit 9
        { 20, 0, 9, 8 },   // no dynamics: always layer 4
        { 20, 75, 5, 4 },  // (20/127)^0.75 is about -12 dB: layer 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.velocity));
        auto p = make({ { tp::amount, 100 }, { tp::room, 0 }, { tp::dynamics, c.dynamics } });
        for (const std::size_t expect : { c.first_hit, c.second_hit }) {
            // Status 0x90 is a MIDI note-on. Nothing has to be detected here, so the sample starts
            // in the very next frame, without the latency of the audio path.
            p->note_event({ 0, 0x90, 36, c.velocity });
            std::vector<float> out(480, 0.0f);
            std::vector<float> right(out);
            p->process(out, right);
            const TriggerHit& hit = studio.hits[expect];
            // Playback begins at the onset, skipping the short silence recorded before each hit.
            const std::size_t first = hit.start + hit.onset;
            // The window is 480 frames measured at a level of 0.25 * velocity.
            EXPECT_NEAR(rms(out, 0, 480), 0.25 * std::pow(c.velocity / 127.0, c.dynamics / 100.0), 1e-4);
            // Takes the gain from the first frame. If the remaining frames follow with the same
            // gain, it is the expected hit, unaltered in shape.
            const float scale = out[0] / studio.close[first];
            for (std::size_t i = 0; i < 480; ++i) {
                ASSERT_NEAR(out[i], studio.close[first + i] * scale, 1e-5) << i;
            }
            // Two seconds of silence, so that the tail of this hit does not mix with the next one
            // under test.
            std::vector<float> rest(96000, 0.0f), rest_right(rest);
            p->process(rest, rest_right); // let it ring out
        }
        const float velocity = float(c.velocity) / 127.0f;
        EXPECT_NEAR(meter(*p, 3), std::pow(velocity, c.dynamics / 100.0f), 1e-6);
    }
    auto p = make({});
    // In MIDI a note-on with velocity 0 means note-off, so neither this event nor the real
    // note-off below may count as a hit.
    p->note_event({ 0, 0x90, 36, 0 });
    p->note_event({ 0, 0x80, 36, 100 });
    EXPECT_EQ(meter(*p, 2), 0.0f);
}

TEST(Trigger, ToleranceSetsTheRiseAndTheRetriggerGuard) {
    // Tolerance 60 %: a 4.8 dB rise and guards of 63 ms (kick) and 43 ms (snare).
    struct Case {
        float kind;
        double gap_ms;
        float hits;
    };
    // Each kind is tried on both sides of its guard: 50 and 100 ms around 63 ms, then 30 and 50 ms
    // around 43 ms.
    const Case cases[] = {
        { 0, 50, 1 }, { 0, 100, 2 }, { 1, 30, 1 }, { 1, 50, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.gap_ms);
        std::vector<float> input(30000, 0.0f);
        add_hit(input, 5000, 0.5f, c.kind == 0 ? 70.0 : 400.0);
        // One millisecond is 48 frames, so a gap of 50 ms puts the second hit 2400 frames after
        // the first.
        add_hit(input, 5000 + static_cast<std::size_t>(c.gap_ms * 48), 0.5f, c.kind == 0 ? 70.0 : 400.0);
        auto p = make({ { tp::kind, c.kind } });
        run(*p, input, 128);
        EXPECT_EQ(meter(*p, 2), c.hits);
    }
    // A level that rises by less than 4.8 dB is no hit.
    struct Step {
        double rise_db;
        float hits;
    };
    // The start of the tone at frame 4800 is the first hit in both cases. The step at frame 24000
    // goes from 0.3 to about 0.42 for 3 dB, which is too little, and to about 1.5 for 14 dB, which
    // adds a second hit.
    for (const Step s : { Step { 3.0, 1 }, Step { 14.0, 2 } }) {
        SCOPED_TRACE(s.rise_db);
        std::vector<float> input(48000, 0.0f);
        const float high = 0.3f * static_cast<float>(std::pow(10.0, s.rise_db / 20.0));
        for (std::size_t i = 4800; i < input.size(); ++i) {
            const float a = i < 24000 ? 0.3f : high;
            input[i] = a * static_cast<float>(std::sin(2 * std::numbers::pi * 60.0 * double(i) / k_rate));
        }
        auto p = make({});
        run(*p, input, 256);
        EXPECT_EQ(meter(*p, 2), s.hits);
    }
}

TEST(Trigger, NewHitsChokeRingingVoicesAndAFifthTakesTheQuietest) {
    std::vector<float> long_tone(96000);
    // The tone fades with a time constant of one second, so a voice that was not cut off would
    // still be plainly audible in the comparisons.
    for (std::size_t i = 0; i < long_tone.size(); ++i) {
        long_tone[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 * double(i) / k_rate) *
                                          std::exp(-double(i) / 48000.0));
    }
    const auto with_sound = [&] {
        // Kick choice 6 is the user's own sound, so the voices play the long tone loaded in the
        // next line.
        auto p = make({ { tp::amount, 100 }, { tp::room, 0 }, { tp::kick, 6 } });
        EXPECT_TRUE(p->load_file("kick_file", audio_file(long_tone)).ok());
        return p;
    };
    const auto play = [](Trigger& p, std::size_t frames, bool hit) {
        if (hit) p.note_event({ 0, 0x90, 36, 127 });
        std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
        p.process(l, r);
        return l;
    };
    // Two hits 100 ms apart against the second alone: the first is gone 25 ms later.
    auto both = with_sound();
    auto second = with_sound();
    play(*both, 4800, true);
    // Runs the same number of silent frames, so both processors are at the same point in time when
    // the shared hit arrives.
    play(*second, 4800, false);
    const auto a = play(*both, 4800, true);
    const auto b = play(*second, 4800, true);
    // At frame 100 the old voice is still fading, which shows that it is faded out and not cut
    // dead. It must be gone from frame 1201, just after 25 ms.
    EXPECT_GT(std::abs(a[100] - b[100]), 0.01f);
    for (std::size_t i = 1201; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 3e-4) << i;

    // Five hits 5 ms apart against the last four: the fifth takes the first's voice.
    auto five = with_sound();
    auto four = with_sound();
    play(*five, 240, true);
    play(*four, 240, false);
    for (int k = 0; k < 3; ++k) {
        play(*five, 240, true);
        play(*four, 240, true);
    }
    const auto x = play(*five, 2400, true);
    const auto y = play(*four, 2400, true);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], y[i], 1e-6) << i;
}

TEST(Trigger, YourSoundWithoutAFileStaysSilentAndUncounted) {
    std::vector<float> input(24000, 0.0f);
    add_hit(input, 4000, 0.7f);
    auto p = make({ { tp::kick, 6 }, { tp::amount, 50 } });
    // With no sound to play, the dry track must pass at full level although the amount is 50, so
    // that an empty slot does not make the track quieter.
    const auto out = run(*p, input, 512);
    EXPECT_EQ(meter(*p, 2), 0.0f);
    EXPECT_GT(meter(*p, 1), 0.0f);
    for (std::size_t i = 960; i < input.size(); ++i) ASSERT_EQ(out.left[i], input[i - 960]);
}

TEST(Trigger, RepeatedHitsLearnTheTracksLevelAndResetKeepsIt) {
    constexpr std::size_t gap = 19200; // 400 ms
    std::vector<float> input(gap * 12, 0.0f);
    // The click is ten times stronger than the default, so the first frames of a hit say little
    // about the level of its body.
    for (std::size_t h = 0; h < 12; ++h) add_hit(input, 4800 + h * gap, 0.5f, 70.0, 3.0);
    auto p = make({ { tp::amount, 100 }, { tp::room, 0 } });
    const auto out = run(*p, input, 512);
    const std::size_t window = 3840; // 80 ms
    // Compares the output with the input over 80 ms from the onset of each, shifted by the
    // latency. 0 dB means the sample is as loud as the hit it replaces.
    const auto error_db = [&](const std::vector<float>& o, std::size_t onset) {
        return 20.0 * std::log10(rms(o, onset + 960, window) / rms(input, onset, window));
    };
    const double first = error_db(out.left, 4800);
    const double last = error_db(out.left, 4800 + 11 * gap);
    EXPECT_LT(std::abs(last), 0.5) << "first hit was " << first << " dB off";
    EXPECT_GT(std::abs(first), 2.0); // a loud click at the onset misleads the first hit

    // After the reset a single hit must already be within 0.5 dB, which only works if the learned
    // level is kept, as a first hit without it is more than 2 dB off.
    p->reset();
    std::vector<float> again(gap, 0.0f);
    add_hit(again, 4800, 0.5f, 70.0, 3.0);
    Output r { again, again };
    p->process(r.left, r.right);
    EXPECT_LT(std::abs(20.0 * std::log10(rms(r.left, 4800 + 960, window) / rms(again, 4800, window))), 0.5);
}

TEST(Trigger, LoadFileKeepsFourSecondsFromJustBeforeTheSound) {
    auto p = make({ { tp::kick, 6 } });
    const auto with_sound_at = [](std::size_t frames, std::size_t first) {
        std::vector<float> x(frames, 0.0f);
        // A faint sample ahead of the loud part: the kept stretch is meant to be measured from the
        // first sound, not from the peak.
        x[first] = 0.02f; // 2 % of the peak
        for (std::size_t i = first + 1; i < frames; ++i) x[i] = std::sin(double(i)) > 0 ? 1.0f : -0.5f;
        return x;
    };
    struct Case {
        const char* slot;
        LoadedFile file;
        const char* result;
        bool ok;
    };
    // The accepted files report the length that is kept. Ten seconds are cut to 4.00 s, and the
    // snare file starts with its sound, so there is nothing before it to keep and its 44100 frames
    // make 1.00 s at its own rate.
    Case cases[] = {
        { "tom_file", audio_file(with_sound_at(4800, 10)), "no slot tom_file", false },
        { "kick_file", LoadedFile { LoadedFile::Bytes { { 1, 2, 3 } } }, "a drum plays an audio file", false },
        { "kick_file", audio_file(std::vector<float>(4800, 0.00005f)), "the file is silent", false },
        { "kick_file", audio_file({}), "the file is silent", false },
        { "kick_file", audio_file(with_sound_at(480000, 1000)), "4.00 s", true },
        // 1.0051 s when the 12 frames before the sound are kept, 1.0049 s when not.
        { "kick_file", audio_file(with_sound_at(49233, 1000)), "1.01 s", true },
        { "snare_file", audio_file(with_sound_at(44100, 0), 44100), "1.00 s", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.result);
        const auto result = p->load_file(c.slot, std::move(c.file));
        ASSERT_EQ(result.ok(), c.ok);
        // A failure carries a message and a success a length text, so one column of the table
        // serves both.
        EXPECT_EQ(c.ok ? *result : result.error().message, c.result);
    }
    // The failures kept the slot: the kick file still plays.
    p->note_event({ 0, 0x90, 36, 127 });
    // A count of 1 shows that a sound is loaded, because a hit on an empty slot is not counted.
    EXPECT_EQ(meter(*p, 2), 1.0f);
}

TEST(Trigger, ProcessingNeverAllocatesEvenForLongBlocks) {
    auto p = make({ { tp::amount, 80 }, { tp::room, 60 }, { tp::comp, 50 }, { tp::low, 4 },
                    { tp::drive, 30 }, { tp::decay, 40 }, { tp::level, -3 } },
                  48000, 256);
    std::vector<float> input(48000, 0.0f);
    // Hits 5000 frames apart are 104 ms from each other, beyond the 63 ms guard, so all eight can
    // be detected.
    for (std::size_t h = 0; h < 8; ++h) add_hit(input, 2000 + h * 5000, 0.4f + 0.05f * h);
    std::vector<float> left(input), right(input);
    // The counter belongs to the thread and may already hold earlier violations, so only the
    // difference counts.
    const auto before = rt::thread_allocation_violations();
    {
        // The scope covers just the calls that would run on the audio thread and ends before the
        // checks, which may allocate themselves.
        rt::NoAllocScope real_time;
        p->process(left, right); // one block far beyond the prepared 256 frames
        p->note_event({ 0, 0x90, 38, 90 });
        // Switching from kick to snare while running must get by with memory that is already
        // there, like the other calls in this scope.
        p->set_param(tp::kind, 1);
        p->process(std::span(left).first(300), std::span(right).first(300));
        p->reset();
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
    // Read after the reset, so this also shows that a reset does not clear the hit count.
    EXPECT_GE(meter(*p, 2), 8.0f);
    for (float x : left) ASSERT_TRUE(std::isfinite(x));
}

} // namespace
} // namespace orvella::dsp
