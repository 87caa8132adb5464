// The device tools: the tone generator, the monitor's meters, the latency
// probe and the null test as units, and the commands as the built program on
// the dummy back-end.

#include "audio/device_tools.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/io/audio_buffers.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The first member stays 0 even in runs of many blocks, so whatever continues from one block to
// the next in these tests is state kept by the processor itself.
io::BlockInfo at_rate(std::uint32_t rate) { return io::BlockInfo{ 0, rate }; }

// --- tone ---

TEST(ToneGenerator, StartsAtZeroAndSoundsTheSameSineOnEveryOutput) {
    ToneGenerator tone(440.0f, 48000);
    io::AudioBuffers buffers(0, 4, 256);
    auto block = buffers.block(256);
    // Compared as a difference, since the count belongs to the thread and may hold violations from
    // before this test.
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        // The scope closes before the checks, because GoogleTest may allocate and must not be
        // counted.
        rt::NoAllocScope audio_thread;
        tone.process(block, at_rate(48000));
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    EXPECT_EQ(buffers.outputs[0][0], 0.0f);
    // The reference repeats the phase steps in float, with the same wrap by subtraction, so that
    // rounding builds up alike and the samples can be compared exactly. The factor 0.12589255 is
    // 10^(-18/20), the tone's -18 dBFS.
    float phase = 0.0f;
    const float increment = 440.0f / 48000.0f;
    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(buffers.outputs[0][i], std::sin(6.2831855f * phase) * 0.12589255f) << i;
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    for (std::size_t c = 1; c < 4; ++c)
        EXPECT_EQ(buffers.outputs[c], buffers.outputs[0]) << c;
}

TEST(ToneGenerator, FollowsTheRateOfTheBlocksFromTheFirst) {
    // Made for 48000 Hz, the device runs at 44100 Hz: the first block already
    // carries 441 Hz-per-44100 steps, i.e. exactly one cycle per 100 frames.
    ToneGenerator tone(441.0f, 48000);
    io::AudioBuffers buffers(0, 1, 400);
    auto block = buffers.block(400);
    // Had the first block kept the 48000 Hz of the constructor, a cycle would last about 108.8
    // frames and the comparison 100 frames apart would fail.
    tone.process(block, at_rate(44100));
    const auto& out = buffers.outputs[0];
    // The 400 frames hold four cycles, which gives 300 pairs one cycle apart. The tolerance covers
    // the rounding gathered in the float phase.
    for (std::size_t i = 0; i < 300; ++i)
        EXPECT_NEAR(out[i], out[i + 100], 2e-5f) << i;
    EXPECT_NEAR(out[25], 0.12589255f, 1e-5f); // a quarter cycle in
}

TEST(ToneGenerator, PhaseWrapsOncePerSampleAboveTheRate) {
    // An increment of 1.5 loses only 1 per sample, so the phase creeps up.
    ToneGenerator tone(72000.0f, 48000);
    io::AudioBuffers buffers(0, 1, 4);
    auto block = buffers.block(4);
    tone.process(block, at_rate(48000));
    // Pins one subtraction per sample. Wrapping fully below 1 would give 0.5, 0, 0.5, 0 instead.
    EXPECT_FLOAT_EQ(tone.phase(), 2.0f); // 0 → 0.5 → 1.0 → 1.5 → 2.0
}

// --- monitor ---

struct MeterCase {
    const char* name;
    std::vector<float> samples;
    // The 40 characters between the brackets, spaces included.
    std::string bar;
    // Already padded to the six characters of the printed field.
    const char* level;
};

TEST(Monitor, BarsAndLevelsOfOneBlock) {
    // The bar spreads -60 to 0 dB over 40 characters and rounds down: 0.5 is -6.02 dB, and 53.98 /
    // 60 * 40 = 35.99 gives 35. A peak of 2.0 fills the bar, but its number goes on to 6.0. The
    // value 1e-5 is -100 dB and is held at -60. The NaN comes first to show that the samples after
    // it still count.
    const std::vector<MeterCase> cases = {
        { "silent", { 0.0f, -0.0f }, std::string(40, ' '), " -60.0" },
        { "full scale", { 0.2f, -1.0f }, std::string(40, '#'), "   0.0" },
        { "clipping", { 2.0f }, std::string(40, '#'), "   6.0" },
        { "half", { 0.5f, -0.25f }, std::string(35, '#') + std::string(5, ' '), "  -6.0" },
        { "NaN skipped", { std::nanf(""), 0.5f }, std::string(35, '#') + std::string(5, ' '), "  -6.0" },
        { "below the floor", { 1e-5f }, std::string(40, ' '), " -60.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputMeters meters(1);
        io::AudioBuffers buffers(1, 2, c.samples.size());
        buffers.inputs[0] = c.samples;
        // The outputs start out non-zero, so the zeros checked at the end must have been written
        // by monitor_block.
        buffers.outputs[0].assign(c.samples.size(), 0.7f);
        buffers.outputs[1].assign(c.samples.size(), 0.7f);
        auto block = buffers.block(c.samples.size());
        const std::uint64_t before = rt::thread_allocation_violations();
        {
            rt::NoAllocScope audio_thread;
            monitor_block(meters, block);
        }
        EXPECT_EQ(rt::thread_allocation_violations(), before);
        EXPECT_EQ(monitor_line(meters), "\rin1: [" + c.bar + "] " + c.level + " dB  ");
        for (const auto& out : buffers.outputs)
            EXPECT_EQ(out, std::vector<float>(c.samples.size(), 0.0f));
    }
}

TEST(Monitor, KeepsTheHighestPeakUntilReadAndIgnoresInputsBeyondItsCells) {
    // Four cells for a block of two inputs: the cells of inputs 3 and 4 are never fed and read as
    // the floor.
    InputMeters meters(4);
    io::AudioBuffers buffers(2, 0, 2);
    buffers.inputs[0] = { 0.5f, 0.0f };
    buffers.inputs[1] = { 1.0f, 0.0f };
    auto block = buffers.block(2);
    monitor_block(meters, block);
    buffers.inputs[0] = { 0.25f, 0.0f }; // lower: the earlier peak holds
    buffers.inputs[1] = { 0.0f, 0.0f };
    // No line was read between the two blocks, so input 1 still shows 0.5 and input 2 still shows
    // 1.0.
    monitor_block(meters, block);
    const std::string empty = "[" + std::string(40, ' ') + "]  -60.0 dB  ";
    EXPECT_EQ(monitor_line(meters), "\rin1: [" + std::string(35, '#') + std::string(5, ' ') + "]   -6.0 dB  in2: [" +
                                        std::string(40, '#') + "]    0.0 dB  in3: " + empty + "in4: " + empty);
    // Taken by the read: the next line starts from nothing.
    EXPECT_EQ(monitor_line(meters), "\rin1: " + empty + "in2: " + empty + "in3: " + empty + "in4: " + empty);

    InputMeters one(1);
    monitor_block(one, block); // the second input has no cell
    // A cell keeps the bits of a linear float peak in an atomic integer. Loading it directly,
    // unlike monitor_line, does not reset it.
    EXPECT_EQ(std::bit_cast<float>(one[0].load()), 0.25f);
}

// --- latency ---

/** Runs the probe in blocks of `block` frames with output 1 looped back to
    input 1 after `delay` frames at `gain`.  [test] */
std::shared_ptr<LatencyStats> loop_back(float threshold, std::uint64_t delay, float gain, std::uint64_t frames,
                                        std::uint32_t block = 256) {
    // Shared with the probe, so the counters can still be read after the probe has gone out of
    // scope with this function.
    auto stats = std::make_shared<LatencyStats>();
    LatencyProbe probe(threshold, 48000, stats);
    io::AudioBuffers buffers(1, 2, block);
    // Holds exactly `delay` samples between frames, as each pop is matched by a push. `delay` must
    // not be smaller than `block`, or the index into the tail below would wrap.
    std::deque<float> line(delay, 0.0f);
    // Runs whole blocks only. The 96000 frames used by the tests are exactly 375 blocks of 256.
    for (std::uint64_t done = 0; done < frames; done += block) {
        for (std::uint32_t i = 0; i < block; ++i) {
            // Input i returns what left output 1 `delay` frames earlier; the
            // line is fed after the block, as a device would.
            buffers.inputs[0][i] = line.front() * gain;
            line.pop_front();
            line.push_back(0.0f);
        }
        // The line's tail holds this block's outputs once they are written.
        auto view = buffers.block(block);
        const std::uint64_t before = rt::thread_allocation_violations();
        {
            rt::NoAllocScope audio_thread;
            probe.process(view, at_rate(48000));
        }
        EXPECT_EQ(rt::thread_allocation_violations(), before);
        // With a delay of 480, frame 0 of the first block lands at index 480 - 256 = 224. It
        // reaches the front after 224 more frames of the next block, at frame 256 + 224 = 480.
        for (std::uint32_t i = 0; i < block; ++i)
            line[line.size() - block + i] = buffers.outputs[0][i];
    }
    return stats;
}

TEST(LatencyProbe, TimesALoopback) {
    // Two seconds hold impulses at frames 0, 24000, 48000 and 72000. The last one returns at
    // 72480, still inside the run, so all four are detected.
    const auto stats = loop_back(0.1f, 480, 1.0f, 48000 * 2);
    EXPECT_EQ(stats->last.load(), 480u);
    EXPECT_EQ(stats->min.load(), 480u);
    EXPECT_EQ(stats->detections.load(), 4u);
    EXPECT_EQ(stats->missed.load(), 0u);
}

TEST(LatencyProbe, TheThresholdIsExclusive) {
    // The impulse has a level of 0.8 and comes back at a gain of 1, so it equals the threshold
    // without exceeding it.
    const auto stats = loop_back(0.8f, 480, 1.0f, 48000 * 2);
    EXPECT_EQ(stats->detections.load(), 0u);
    // A miss is counted when the next impulse goes out, here at 24000, 48000 and 72000. The
    // impulse of 72000 is still open when the run ends.
    EXPECT_EQ(stats->missed.load(), 3u); // every impulse but the first
    // The minimum starts at the largest value so that the first detection replaces it. With no
    // detection it stays there.
    EXPECT_EQ(stats->min.load(), std::numeric_limits<std::uint64_t>::max());
}

TEST(LatencyProbe, AReturnOnAnImpulseFrameClosesThePreviousImpulse) {
    // A loop of exactly one period: the return meets the next impulse.
    const auto stats = loop_back(0.1f, 24000, 1.0f, 48000 * 2);
    EXPECT_EQ(stats->last.load(), 24000u);
    // The return has to be judged before the impulse of the same frame goes out. The other order
    // would count a miss and time the return as 0 frames against the new impulse.
    EXPECT_EQ(stats->missed.load(), 0u);
    // The returns come at 24000, 48000 and 72000. The fourth would come at 96000, just past the
    // end of the run.
    EXPECT_EQ(stats->detections.load(), 3u);
}

TEST(LatencyProbe, WithoutInputsItSendsAndCountsMisses) {
    auto stats = std::make_shared<LatencyStats>();
    LatencyProbe probe(0.1f, 48000, stats);
    // Blocks of 12000 frames are half a period, so the impulses fall on the first frame of blocks
    // 0, 2 and 4.
    io::AudioBuffers buffers(0, 2, 12000);
    auto view = buffers.block(12000);
    for (int n = 0; n < 5; ++n) {
        probe.process(view, at_rate(48000));
        // Reads the second output, since the impulse goes to every output and not just to the one
        // that is looped back.
        EXPECT_EQ(buffers.outputs[1][0], n % 2 == 0 ? 0.8f : 0.0f) << n;
        EXPECT_EQ(buffers.outputs[1][1], 0.0f);
    }
    EXPECT_EQ(stats->detections.load(), 0u);
    // The impulses at 24000 and 48000 each close an unanswered one. The third is still waiting.
    EXPECT_EQ(stats->missed.load(), 2u);
}

TEST(LatencyProbe, SilencesFramesBeyondWhatItExamines) {
    auto stats = std::make_shared<LatencyStats>();
    LatencyProbe probe(0.1f, 48000, stats);
    io::AudioBuffers buffers(1, 1, 20000);
    buffers.outputs[0].assign(20000, 0.5f); // stale content of the device buffer
    auto view = buffers.block(20000);
    probe.process(view, at_rate(48000));
    EXPECT_EQ(buffers.outputs[0][0], 0.8f);
    // Covers the frames past 16384 too: they are not examined, yet the stale 0.5 must not reach
    // the device.
    for (std::size_t i = 1; i < 20000; ++i)
        ASSERT_EQ(buffers.outputs[0][i], 0.0f) << i;
    // Only 16384 frames went by: the next impulse is due 24000 - 16384 frames on.
    auto next = buffers.block(24000 - 16384 + 1);
    // The impulse lands at index 7616 of this block. Had the probe counted all 20000 frames of the
    // first block, it would land at 4000.
    probe.process(next, at_rate(48000));
    EXPECT_EQ(buffers.outputs[0][24000 - 16384 - 1], 0.0f);
    EXPECT_EQ(buffers.outputs[0][24000 - 16384], 0.8f);
}

TEST(LatencyProbe, ReadsItsInputBeforeWritingSharedStorage) {
    // A back-end may hand the same buffer as input 1 and output 1.
    auto stats = std::make_shared<LatencyStats>();
    LatencyProbe probe(0.1f, 48000, stats);
    std::vector<float> shared(512, 0.0f);
    // If the probe wrote its impulse and silence first, this sample would be zeroed before it was
    // read and nothing would be detected.
    shared[100] = 0.5f; // the return, 100 frames after the impulse at 0
    float* in[] = { shared.data() };
    float* out[] = { shared.data() };
    io::BlockBuffers view{ in, out, 512 };
    probe.process(view, at_rate(48000));
    EXPECT_EQ(stats->last.load(), 100u);
}

// --- compare ---

media::AudioData audio(std::vector<std::vector<float>> channels, std::uint32_t rate = 48000) {
    return media::AudioData::create(std::move(channels), rate);
}

TEST(Compare, ReportsTheLargestDifference) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string same = "Identical (bit-exact) over the compared samples.\n";
    struct Case {
        const char* name;
        media::AudioData a, b;
        std::string text;
    };
    // Channels are counted from 1 and frames from 0 in the texts. One step of 16 bits is 1/32768,
    // or -90.3 dB, and the sum with 0.5 is exact in float. Zeros of either sign compare equal
    // although their bits differ, and so do two NaNs. A NaN on one side counts as infinite: it
    // outranks the difference of 2.0 at frame 1, and the first of the two such frames is named.
    // With no channels there is nothing in common to differ.
    const std::vector<Case> cases = {
        { "itself", audio({ { 0.1f, -0.2f }, { 0.3f, 0.4f } }), audio({ { 0.1f, -0.2f }, { 0.3f, 0.4f } }), same },
        { "length only", audio({ { 0.1f, 0.2f, 0.3f } }), audio({ { 0.1f, 0.2f } }),
          "Shapes differ: 1 ch x 3 frames vs 1 ch x 2 frames (comparing the common part)\n" + same },
        { "stereo against mono", audio({ { 0.1f }, { 0.9f } }), audio({ { 0.1f } }),
          "Shapes differ: 2 ch x 1 frames vs 1 ch x 1 frames (comparing the common part)\n" + same },
        { "one bit of 16", audio({ { 0.0f, 0.0f }, { 0.0f, 0.5f } }),
          audio({ { 0.0f, 0.0f }, { 0.0f, 0.5f + 1.0f / 32768.0f } }),
          "Largest difference: -90.3 dBFS at channel 2, frame 1 (0.000 s)\n" },
        { "signed zeros and both NaN", audio({ { 0.0f, nan } }), audio({ { -0.0f, nan } }), same },
        { "rates", audio({ { 0.5f } }, 44100), audio({ { 0.5f } }, 48000),
          "Sample rates differ: 44100 Hz vs 48000 Hz\n" + same },
        { "NaN on one side", audio({ { 0.0f, 1.0f, nan, nan } }), audio({ { 0.0f, -1.0f, 0.0f, 0.5f } }),
          "Largest difference: inf dBFS at channel 1, frame 2 (0.000 s)\n" },
        { "no channels", audio({}), audio({ { 1.0f } }),
          "Shapes differ: 0 ch x 0 frames vs 1 ch x 1 frames (comparing the common part)\n" + same },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare_audio(c.a, c.b), c.text);
    }

    // Opposite full-scale samples differ by 2.0, so the result can lie above 0 dBFS: 20 * log10(2)
    // = 6.02. Frame 24000 at 48000 Hz is 0.5 s.
    std::vector<float> plus(48000, 0.0f), minus(48000, 0.0f);
    plus[24000] = 1.0f;
    minus[24000] = -1.0f;
    EXPECT_EQ(compare_audio(audio({ plus }), audio({ minus })),
              "Largest difference: 6.0 dBFS at channel 1, frame 24000 (0.500 s)\n");
    // Equal differences: the first in channel, then frame order.
    EXPECT_EQ(compare_audio(audio({ { 0.0f, 0.5f, 0.5f }, { 0.5f, 0.0f, 0.0f } }),
                            audio({ { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } })),
              "Largest difference: -6.0 dBFS at channel 1, frame 1 (0.000 s)\n");
}

// --- the commands ---

class DeviceTools : public ::testing::Test {
protected:
    // New for each test, as it is part of the fixture. It serves as the private home and holds the
    // audio files.
    orvella::testing::TempDir dir;

    Args env() const {
        Args e = testing::private_home_environment(dir.path());
        // A server name that includes the process id matches no running JACK server, so the tests
        // for a missing one also hold on a machine where JACK runs.
        e.push_back("JACK_DEFAULT_SERVER=orvella-none-" + std::to_string(::getpid()));
        return e;
    }
    testing::RunResult run(const Args& args) const { return testing::run_orvella(args, env()); }

    fs::path wav(const std::string& name, std::vector<std::vector<float>> channels, std::uint32_t rate = 48000) const {
        const fs::path file = dir / name;
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns a
        // path, so a failed write is recorded and the test goes on.
        EXPECT_TRUE(media::write_wav_f32(file, audio(std::move(channels), rate)));
        return file;
    }
};

TEST_F(DeviceTools, DevicesOfTheDummyAndOfAMissingJackServer) {
    const auto dummy = run({ "devices", "--backend", "dummy" });
    EXPECT_EQ(dummy.status, 0) << dummy.err;
    EXPECT_EQ(dummy.out, "Dummy devices:\n  dummy  Dummy device  in:64 out:64 (default input and output)\n");

    // Asking for a back-end by name makes its absence an error, with nothing on standard output.
    const auto jack = run({ "devices", "--backend", "jack" });
    EXPECT_EQ(jack.status, 1);
    EXPECT_EQ(jack.out, "");
    // Only the end is compared, which leaves room for log lines before the error.
    EXPECT_TRUE(jack.err.ends_with("error: JACK backend is not available on this system\n")) << jack.err;
}

// The JACK client library and alsa-lib print lines of their own on every
// probe that finds no server or device; they belong in the log, at debug
// level, and standard error carries only the program's lines.
TEST_F(DeviceTools, TheSoundLibrariesLinesGoToTheLogNotToStandardError) {
    // A line passes as a whole or not at all: either a log record with a time ending in Z, a
    // level, a target and a place, or a line that begins with "error: ".
    const std::regex ours(R"((\S+Z +(ERROR|WARN|INFO|DEBUG|TRACE) \S+ \S+: .*|error: .*))");
    struct Case {
        Args args;
        std::string target; // whose lines the debug log holds
        std::string line;
    };
    // The first case names no back-end, so the JACK probe must be quiet there too, not only when
    // JACK is asked for.
    const Case cases[] = {
        { { "devices" }, "orvella_io::jack", "Cannot connect to server socket" },
        { { "devices", "--backend", "jack" }, "orvella_io::jack", "Cannot connect to server socket" },
        { { "tone", "--backend", "alsa", "--device", "orvella-no-such-pcm", "--seconds", "0.1" }, "orvella_io::alsa",
          "ALSA lib pcm.c:" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Both levels are needed: info shows that the library's line is held back, debug that it
        // was caught and not just dropped.
        for (const char* level : { "info", "debug" }) {
            Args e = env();
            // Colour codes would break both the pattern and the search for the target.
            e.push_back("NO_COLOR=1");
            e.push_back(std::string("ORVELLA_LOG=") + level);
            const auto result = testing::run_orvella(c.args, e);
            std::istringstream lines(result.err);
            for (std::string line; std::getline(lines, line);)
                EXPECT_TRUE(std::regex_match(line, ours)) << line;
            const bool logged = result.err.find(c.target + ": " + c.line) != std::string::npos;
            // Checks both directions at once: the line must be there at debug and must be absent
            // at info.
            EXPECT_EQ(logged, std::string(level) == "debug") << result.err;
        }
    }
}

TEST_F(DeviceTools, ToneMonitorAndLatencyOnTheDummy) {
    const std::string status_end = " 0 allocations on the audio thread\n";
    const auto tone = run({ "tone", "--backend", "dummy", "--seconds", "0.2" });
    EXPECT_EQ(tone.status, 0) << tone.err;
    // 256 frames at 48000 Hz are 5.33 ms. The tone's two start lines and the buffer line must
    // follow each other with nothing in between.
    EXPECT_NE(tone.out.find("Dummy on dummy: 48000 Hz, 256 frames (5.3 ms), 2 in / 2 out\n"
                            "Playing 440 Hz at -18 dBFS for 0.2 s\nActual buffer: 256 frames at 48000 Hz. "),
              std::string::npos)
        << tone.out;
    EXPECT_TRUE(tone.out.ends_with(status_end)) << tone.out;

    const auto monitor = run({ "monitor", "--backend", "dummy", "--seconds", "0.3", "--inputs", "4" });
    EXPECT_EQ(monitor.status, 0) << monitor.err;
    const std::string empty = "[" + std::string(40, ' ') + "]  -60.0 dB  ";
    // The carriage return after in4 shows that the line ends there, with as many meters as the
    // inputs asked for.
    EXPECT_NE(monitor.out.find("\rin1: " + empty + "in2: " + empty + "in3: " + empty + "in4: " + empty + "\r"),
              std::string::npos)
        << monitor.out;
    EXPECT_TRUE(monitor.out.ends_with(status_end)) << monitor.out;

    // A run of 0.3 s is shorter than the 0.5 s between impulses. Nothing comes back from the
    // dummy, so the run ends with the hint.
    const auto latency = run({ "latency", "--backend", "dummy", "--seconds", "0.3" });
    EXPECT_EQ(latency.status, 0) << latency.err;
    EXPECT_NE(latency.out.find("Sending an impulse every 0.5 s on every output, listening on input 1.\n"
                               "Connect output 1 to input 1 with a cable (or hold a microphone near a speaker).\n"
                               "\nNo impulse detected. Check the loopback connection and input level, or lower "
                               "--threshold.\nActual buffer: "),
              std::string::npos)
        << latency.out;
    EXPECT_TRUE(latency.out.ends_with(status_end)) << latency.out;
}

TEST_F(DeviceTools, RefusesWhatCannotPlayBeforeOpeningAStream) {
    const std::vector<Args> refused = {
        { "tone", "--backend", "dummy", "--freq", "nan" },   { "tone", "--backend", "dummy", "--freq", "inf" },
        { "tone", "--backend", "dummy", "--seconds", "-1" }, { "monitor", "--backend", "dummy", "--seconds", "inf" },
        { "latency", "--backend", "dummy", "--seconds", "1e300" },
    };
    for (const auto& args : refused) {
        // Index 4 is the refused value, so each list above needs five entries.
        SCOPED_TRACE(args[0] + " " + args[4]);
        const auto result = run(args);
        EXPECT_EQ(result.status, 1);
        // The commands describe the stream on standard output once it is open, so empty output
        // shows that the refusal came earlier.
        EXPECT_EQ(result.out, "") << "no stream opened";
        EXPECT_TRUE(result.err.starts_with("error: --")) << result.err;
    }
}

// A tone above half the rate would fold back as another pitch: refused with
// --rate before a stream opens, and without it once the device's rate is known.
TEST_F(DeviceTools, RefusesAToneAboveHalfTheRate) {
    struct Case {
        Args args;
        std::string error;
    };
    // The first case gives no rate and is judged by the 48000 Hz of the dummy. In the second,
    // 22100 is just above 44100 / 2 = 22050 but would pass at 48000, so the rate that was asked
    // for must be the one used.
    const Case cases[] = {
        { { "tone", "--backend", "dummy", "--freq", "30000" },
          "error: --freq must be at most half the sample rate: 24000 Hz at 48000 Hz (not 30000)\n" },
        { { "tone", "--backend", "dummy", "--rate", "44100", "--freq", "22100" },
          "error: --freq must be at most half the sample rate: 22050 Hz at 44100 Hz (not 22100)\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto result = run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.ends_with(c.error)) << result.err;
    }
    // Exactly half the rate is still accepted: the limit is inclusive.
    const auto nyquist = run({ "tone", "--backend", "dummy", "--freq", "24000", "--seconds", "0.1" });
    EXPECT_EQ(nyquist.status, 0) << nyquist.err;
}

TEST(DeviceList, SaysWhenThereIsNoDeviceAndWhy) {
    EXPECT_EQ(device_list_text(io::BackendKind::Alsa, {}, true),
              "ALSA devices:\n  None found: no sound card is there, or this user may not open /dev/snd (and neither "
              "PipeWire nor JACK is running).\n");
    EXPECT_EQ(device_list_text(io::BackendKind::Alsa, {}, false),
              "ALSA devices:\n  None found: no sound card is there, or this user may not open /dev/snd.\n");
    EXPECT_EQ(device_list_text(io::BackendKind::Jack, {}, false),
              "JACK devices:\n  None found: JACK offers no device.\n");
    // Inputs and the default input mark are left as they are constructed, and the line shows them
    // as in:0 and as no mark.
    io::DeviceInfo card;
    card.id = "hw:0";
    card.name = "Card";
    card.outputs = 2;
    card.default_output = true;
    // The flag is true here as in the first call, but it only adds to the text for an empty list.
    EXPECT_EQ(device_list_text(io::BackendKind::Alsa, { card }, true),
              "ALSA devices:\n  hw:0  Card  in:0 out:2 (default output)\n");
}

TEST_F(DeviceTools, CompareReadsBothFilesAndAlwaysSucceeds) {
    const fs::path a = wav("a.wav", { { 0.0f, 0.5f } });
    const fs::path b = wav("b.wav", { { 0.0f, 0.5f, 0.0f } });
    // The status tells whether both files could be read, not whether they match. Scripts have to
    // look at the text for that.
    const auto differs = run({ "compare", a.string(), b.string() });
    EXPECT_EQ(differs.status, 0) << differs.err;
    EXPECT_EQ(differs.out, "Shapes differ: 1 ch x 2 frames vs 1 ch x 3 frames (comparing the common part)\n"
                           "Identical (bit-exact) over the compared samples.\n");

    const fs::path bad = dir / "bad.wav";
    { std::ofstream(bad) << "not audio at all"; }
    const fs::path missing = dir / "missing.wav";
    struct Case {
        fs::path first, second, named;
    };
    // In the first case neither file can be loaded and the error names the first argument, which
    // pins the order of loading. In the second only the second argument is bad, and it must be the
    // one named.
    for (const auto& [first, second, named] : std::vector<Case>{ { missing, bad, missing }, { a, bad, bad } }) {
        SCOPED_TRACE(first.string() + " " + second.string());
        const auto failed = run({ "compare", first.string(), second.string() });
        EXPECT_EQ(failed.status, 1);
        EXPECT_TRUE(failed.err.starts_with("error: cannot load " + named.string() + ": ")) << failed.err;
        // Longer than the bare prefix with its newline, so some reason must follow the file name.
        // The wording of the reason is left open.
        EXPECT_GT(failed.err.size(), ("error: cannot load " + named.string() + ": \n").size());
    }
}

} // namespace
} // namespace orvella::app
