/*
 * Drives insert and plug-in nodes block by block and checks what reaches the processor inside, in
 * which order, and what comes out. The scripted processor and plug-in append the calls they get to
 * a log owned by their fixture; `run` empties that log, sends one block through the NodeDriver and
 * returns a copy to compare. The log's capacity is reserved beforehand, because the driver reports
 * allocations made during a block and the recording must not cause one. The compressor test
 * compares real output with a second compressor instead, and the transport test checks a plain
 * conversion without a node.
 */
#include "orvella/engine/nodes/insert.hpp"

#include "orvella/dsp/compressor.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include "nodes/plugin.hpp"
#include "orvella/core/realtime_alloc.hpp"
#include "support/node_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace orvella::engine {
namespace {

using namespace testing;

// What `a` and `b` mean depends on the kind: a frame range for audio and mono, the index for a
// parameter, offset and first data byte for a note, the two side-chain lengths for side, and the
// numbers of changes and events for changes. Equality compares `value` as a float, so it cannot
// tell -0 from +0.
struct Call {
    enum Kind { Param, Audio, Note, Reset, Changes, Side, Mono };
    Kind kind;
    std::size_t a = 0, b = 0;
    float value = 0.0f;
    friend bool operator==(const Call&, const Call&) = default;
};

// GoogleTest finds this function by argument lookup and uses it to print calls in failure
// messages. The names are indexed by kind, so their order has to follow the enum.
void PrintTo(const Call& c, std::ostream* os) {
    static const char* names[] = { "param", "audio", "note", "reset", "changes", "side", "mono" };
    *os << names[c.kind] << "(" << c.a << ", " << c.b << ", " << c.value << ")";
}

/** A processor that writes down what it is asked, multiplies the audio by
    `wet_gain` and can put a NaN into its output once. */
class ScriptedProcessor final : public dsp::Processor {
public:
    // The log is only borrowed and must outlive the processor.
    explicit ScriptedProcessor(std::vector<Call>& log) : log_(log) {}
    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t index, float value) noexcept override { log_.push_back({ Call::Param, index, 0, value }); }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        // Ranges count from the start of the block and exclude their end. A block of 128 frames
        // split at 64 is logged as (0, 64) and (64, 128).
        log_.push_back({ Call::Audio, position_, position_ + left.size() });
        position_ += left.size();
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] *= wet_gain;
            right[i] *= wet_gain;
        }
        // One bad sample in the middle of the left channel is enough for the test. The flag clears
        // itself, so the block after it is processed normally.
        if (nan_once && !left.empty()) {
            left[left.size() / 2] = std::numeric_limits<float>::quiet_NaN();
            nan_once = false;
        }
    }
    bool process_mono(std::span<float> mono) noexcept override {
        // Declining happens before anything is logged or changed, so the node can fall back to the
        // stereo call and the log shows no trace of the attempt.
        if (!takes_mono)
            return false;
        log_.push_back({ Call::Mono, position_, position_ + mono.size() });
        position_ += mono.size();
        for (float& x : mono)
            x *= wet_gain;
        return true;
    }
    void reset() noexcept override { log_.push_back({ Call::Reset }); }
    void note_event(const dsp::MidiEvent& e) noexcept override {
        log_.push_back({ Call::Note, e.frame_offset, e.data1 });
    }
    void process_sidechain(std::span<float> left, std::span<float> right, std::span<const float> side_left,
                           std::span<const float> side_right) noexcept override {
        // Logged before handing on to `process`, so a side-chain block shows up as a side entry
        // followed by an audio entry.
        log_.push_back({ Call::Side, side_left.size(), side_right.size(), side_left.empty() ? 0.0f : side_left[0] });
        process(left, right);
    }
    // Puts the position back to 0. Without this before each block, the logged ranges would run on
    // from the previous one.
    void next_block() { position_ = 0; }

    float wet_gain = 1.0f;
    bool nan_once = false;
    bool takes_mono = false;

private:
    std::vector<Call>& log_;
    std::size_t position_ = 0;
};

// Doubles its input and logs the numbers of changes and events ahead of the audio. With
// `elsewhere` set, the same work is divided: `post` logs the counts and leaves the audio alone,
// and `collect` does the doubling and the reports.
class ScriptedPlugin final : public plugins::PluginProcessor {
public:
    explicit ScriptedPlugin(std::vector<Call>& log) : log_(log) {}
    std::string debug_description() const override { return "scripted"; }
    void set_transport(const plugins::PluginTransport&) noexcept override {}
    void process(std::span<float> left, std::span<float> right, std::span<const plugins::ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, plugins::ParamOut out) noexcept override {
        log_.push_back({ Call::Changes, changes.size(), events.size() });
        log_.push_back({ Call::Audio, 0, left.size() });
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] *= 2.0f;
            right[i] *= 2.0f;
        }
        if (nan_once && !left.empty()) {
            // Infinity in the first right sample, where the scripted processor uses a NaN in the
            // middle of the left, so between them both kinds of non-finite value and both channels
            // are covered.
            right[0] = std::numeric_limits<float>::infinity();
            nan_once = false;
        }
        // Reports the value 0.5 for the parameters 0 up to `reports` - 1, which the node has to
        // pass back to the interface.
        for (std::uint32_t i = 0; i < reports; ++i)
            out(i, 0.5);
    }
    void process_sidechain(std::span<float> left, std::span<float> right, plugins::SidechainBuffers,
                           std::span<const plugins::ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           plugins::ParamOut out) noexcept override {
        process(left, right, changes, events, out);
    }
    void reset() noexcept override { log_.push_back({ Call::Reset }); }

    // With `elsewhere`, a block posted is only written down; collecting it
    // processes it, as a sandbox child's answer would.
    bool runs_elsewhere() const noexcept override { return elsewhere; }
    void post(std::span<float> left, std::span<float> right, const plugins::SidechainBuffers* sidechain,
              std::span<const plugins::ParamChange> changes, std::span<const dsp::MidiEvent> events,
              plugins::ParamOut out) noexcept override {
        if (!elsewhere)
            return PluginProcessor::post(left, right, sidechain, changes, events, out);
        log_.push_back({ Call::Changes, changes.size(), events.size() });
        posted_ = true;
    }
    void collect(std::span<float> left, std::span<float> right, plugins::ParamOut out) noexcept override {
        // Collecting without a posted block does nothing and logs nothing. A block is also
        // collected only once, because the flag is cleared before the work.
        if (!posted_)
            return;
        posted_ = false;
        log_.push_back({ Call::Audio, 0, left.size() });
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] *= 2.0f;
            right[i] *= 2.0f;
        }
        for (std::uint32_t i = 0; i < reports; ++i)
            out(i, 0.5);
    }
    // With nothing posted there is nothing to wait for, so the answer is yes; otherwise it depends
    // on `answered`, which the test sets by hand.
    bool collect_ready() const noexcept override { return !posted_ || answered; }

    bool nan_once = false;
    std::uint32_t reports = 0;
    bool elsewhere = false;
    bool answered = false;

private:
    std::vector<Call>& log_;
    bool posted_ = false;
};

struct InsertFixture {
    explicit InsertFixture(std::vector<float> values = {}, std::size_t frames = 1024, std::size_t inputs = 2)
        : driver(inputs, 2) {
        // Clearing keeps this capacity, so up to 4096 calls can be logged in a block without an
        // allocation being blamed on the node.
        log.reserve(4096);
        auto made = std::make_unique<ScriptedProcessor>(log);
        // Ownership moves into the node on the next line. The raw pointer stays usable for as long
        // as the node lives and lets a test change the script between blocks.
        processor = made.get();
        auto [n, h] = InsertNode::create(std::move(made), values, 0);
        node = std::move(n);
        handle = std::move(h);
        node->prepare(48000, frames);
        // Drops whatever creating and preparing the node may have logged, so a test starts from an
        // empty record.
        log.clear();
    }
    std::vector<Call> run(std::size_t frames) {
        log.clear();
        processor->next_block();
        EXPECT_EQ(driver.run(*node, frames), 0u) << "the block allocated";
        return log;
    }
    // Declared before the node, and therefore destroyed after it, because the processor inside the
    // node holds a reference to this vector.
    std::vector<Call> log;
    ScriptedProcessor* processor = nullptr;
    std::unique_ptr<InsertNode> node;
    InsertHandle handle;
    NodeDriver driver;
};

std::vector<Call> without(std::vector<Call> calls, Call::Kind kind) {
    std::erase_if(calls, [&](const Call& c) { return c.kind == kind; });
    return calls;
}

TEST(InsertNode, EventsSplitTheBlockAtTheirOffsets) {
    struct Case {
        std::string name;
        std::vector<std::uint32_t> offsets;
        std::vector<Call> expected;
    };
    // Events at frame 0 come before any audio and cause no empty call. An event at 500 lies
    // outside the 128 frames, but it is still delivered after the audio with its offset unchanged,
    // so it is not lost.
    const std::vector<Case> cases = {
        { "0, 0 and 64 in 128", { 0, 0, 64 },
          { { Call::Note, 0, 0 }, { Call::Note, 0, 1 }, { Call::Audio, 0, 64 }, { Call::Note, 64, 2 },
            { Call::Audio, 64, 128 } } },
        { "an event beyond the block comes after all of it", { 500 },
          { { Call::Audio, 0, 128 }, { Call::Note, 500, 0 } } },
        { "events at one later frame share one split", { 127, 127 },
          { { Call::Audio, 0, 127 }, { Call::Note, 127, 0 }, { Call::Note, 127, 1 }, { Call::Audio, 127, 128 } } },
        { "no events: one call", {}, { { Call::Audio, 0, 128 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertFixture f;
        auto share = std::make_shared<MidiShare>();
        f.node->shared_midi.emplace(share);
        std::vector<MidiEvent> events;
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            events.push_back({ c.offsets[i], 0x90, static_cast<std::uint8_t>(i), 100 });
        share->publish(events);
        EXPECT_EQ(without(f.run(128), Call::Param), c.expected);
    }
}

TEST(InsertNode, TheTracksOwnSourceSplitsAtItsNotes) {
    InsertFixture f;
    auto [source, handle] = MidiSource::create(MidiQueue::create(), 0);
    MidiClipList list;
    // The note starts at frame 64 and lasts 10 frames, so its on falls at 64 and its off at 74.
    // Both are logged as note 60, since the log does not keep the status byte, and they cut the
    // block into three audio calls.
    list.clips.push_back({ Shared<NoteList>(NoteList { Note { 64, 10, 60, 100 } }), Shared<ControlList>(), 0, 0, 1000 });
    handle.set_clips(list);
    f.node->midi.emplace(std::move(source));
    EXPECT_EQ(without(f.run(128), Call::Param),
              (std::vector<Call> { { Call::Audio, 0, 64 }, { Call::Note, 64, 60 }, { Call::Audio, 64, 74 },
                                   { Call::Note, 74, 60 }, { Call::Audio, 74, 128 } }));
}

TEST(InsertNode, ParametersArePushedOnceAfterEachPrepareAndOnEveryChangeOfBits) {
    InsertFixture f({ 0.0f, 0.5f, 2.0f });
    const std::vector<Call> all = { { Call::Param, 0, 0, 0.0f }, { Call::Param, 1, 0, 0.5f },
                                    { Call::Param, 2, 0, 2.0f } };
    auto params = [](const std::vector<Call>& calls) {
        std::vector<Call> p;
        for (const Call& c : calls)
            if (c.kind == Call::Param)
                p.push_back(c);
        return p;
    };
    EXPECT_EQ(params(f.run(64)), all);
    EXPECT_TRUE(params(f.run(64)).empty());
    // As floats -0 and +0 compare equal, so only a comparison of bits notices this change. The 0.5
    // stored next is already what the processor has and must not be sent again.
    store(f.handle.params[0], -0.0f);
    store(f.handle.params[1], 0.5f);
    const std::vector<Call> changed = params(f.run(64));
    ASSERT_EQ(changed.size(), 1u) << "-0 is not +0; an unchanged value is not pushed";
    // The sign bit is tested directly because comparing two calls would accept either zero.
    EXPECT_TRUE(std::signbit(changed[0].value));
    // Preparing makes the node forget what it has sent, so the three values go out again although
    // none of them changed.
    f.node->prepare(48000, 1024);
    EXPECT_EQ(params(f.run(64)).size(), 3u);
}

TEST(InsertNode, ANonFiniteSampleSilencesTheBlockAndResetsABuiltIn) {
    InsertFixture f;
    f.driver.in[0].assign(4096, 0.25f);
    f.driver.in[1].assign(4096, -0.25f);
    f.run(128);
    EXPECT_FALSE(load(f.handle.non_finite));
    f.processor->nan_once = true;
    const std::vector<Call> calls = f.run(128);
    EXPECT_EQ(calls.back().kind, Call::Reset);
    // The NaN was a single sample on the left, yet both channels are silent for the whole block.
    // The reset is the last call logged, after the audio that went wrong.
    for (std::size_t i = 0; i < 128; ++i)
        ASSERT_TRUE(f.driver.out[0][i] == 0.0f && f.driver.out[1][i] == 0.0f) << i;
    f.run(128);
    EXPECT_EQ(f.driver.out[1][5], -0.25f) << "the next block runs normally";
    EXPECT_TRUE(load(f.handle.non_finite)) << "the insert stays named for an offline render";
}

TEST(InsertNode, BypassCrossfadesOverTenMilliseconds) {
    struct Case {
        std::string name;
        std::vector<bool> bypass_per_block;
        float last_block_value;
    };
    // Wet is twice the dry input; 240-frame blocks at 48 kHz, a 480-frame fade.
    const std::vector<Case> cases = {
        { "bypassed: dry after two blocks", { true, true, true }, 1.0f },
        { "back after one block: wet again one block later", { true, false, false }, 2.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertFixture f;
        f.processor->wet_gain = 2.0f;
        f.driver.in[0].assign(4096, 1.0f);
        f.driver.in[1].assign(4096, 1.0f);
        // One block without bypass first, so that the fades below start from a fully wet output.
        f.run(240);
        ASSERT_EQ(f.driver.out[0][0], 2.0f);
        std::vector<Call> calls;
        std::vector<float> block_ends;
        for (bool b : c.bypass_per_block) {
            store(f.handle.bypassed, b);
            calls = f.run(240);
            block_ends.push_back(f.driver.out[0][239]);
        }
        EXPECT_NEAR(block_ends[0], 1.5f, 1e-4f) << "half way after the first 5 ms";
        for (std::size_t i = 0; i < 240; ++i)
            ASSERT_EQ(f.driver.out[0][i], c.last_block_value) << i;
        if (c.bypass_per_block.back()) {
            EXPECT_TRUE(calls.empty()) << "a steadily bypassed insert runs no processor";
        }
    }
}

TEST(InsertNode, TheSidechainPairReachesTheProcessorOnlyWhenSwitchedOn) {
    struct Case {
        std::string name;
        std::size_t inputs;
        bool switched_on;
        std::vector<Call> expected;
    };
    // The logged 0.75 is the first sample of the third input, the left side-chain channel. With
    // only two inputs the switch has nothing to feed, so the plain call is used.
    const std::vector<Case> cases = {
        { "four inputs, switched on", 4, true, { { Call::Side, 96, 96, 0.75f }, { Call::Audio, 0, 96 } } },
        { "four inputs, switched off", 4, false, { { Call::Audio, 0, 96 } } },
        { "two inputs, switched on", 2, true, { { Call::Audio, 0, 96 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertFixture f({}, 1024, c.inputs);
        // The driver has a third input only when it was built with four.
        if (c.inputs == 4)
            f.driver.in[2].assign(4096, 0.75f);
        store(f.handle.sidechain, c.switched_on);
        EXPECT_EQ(f.run(96), c.expected);
    }
}

TEST(InsertNode, EqualChannelsGoOnceToAProcessorThatTakesThemAndBothComeOut) {
    struct Case {
        std::string name;
        bool takes_mono;
        float right; // the right input; the left one is 0.5
        bool sidechain;
        std::vector<Call> expected;
    };
    const std::vector<Case> cases = {
        { "equal, taken", true, 0.5f, false, { { Call::Mono, 0, 96 } } },
        { "equal, declined", false, 0.5f, false, { { Call::Audio, 0, 96 } } },
        { "different", true, -0.5f, false, { { Call::Audio, 0, 96 } } },
        { "-0 is not +0", true, 0.0f, false, { { Call::Audio, 0, 96 } } },
        { "equal, with a sidechain",
          true,
          0.5f,
          true,
          { { Call::Side, 96, 96, 0.75f }, { Call::Audio, 0, 96 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertFixture f({}, 1024, 4);
        f.processor->takes_mono = c.takes_mono;
        f.processor->wet_gain = 3.0f;
        // In the zero case the left input becomes -0, so the channels are equal as floats but
        // differ in their bits. They must then take the stereo path, or one of the two would lose
        // its sign.
        const float left = c.right == 0.0f ? -0.0f : 0.5f;
        f.driver.in[0].assign(4096, left);
        f.driver.in[1].assign(4096, c.right);
        f.driver.in[2].assign(4096, 0.75f);
        store(f.handle.sidechain, c.sidechain);
        EXPECT_EQ(f.run(96), c.expected);
        // Both outputs are checked whichever path was taken. After a mono call the right one can
        // only be correct if the node copied the result across.
        for (std::size_t i = 0; i < 96; ++i) {
            ASSERT_EQ(f.driver.out[0][i], left * 3.0f) << i;
            ASSERT_EQ(f.driver.out[1][i], c.right * 3.0f) << i;
        }
    }
}

TEST(InsertNode, AMonoTrackThroughTheCompressorIsBothChannelsWorkedToTheBit) {
    // The node works the compressor on one channel of a mono track and
    // copies it; a stereo clip after it goes to both. Every sample must be
    // what the compressor gives both channels, block by block.
    struct Case {
        const char* name;
        // Pairs of parameter index and value that replace the defaults; parameters not named keep
        // theirs.
        std::vector<std::pair<std::size_t, float>> params;
    };
    const Case cases[] = {
        { "defaults", {} },
        { "bus, colour, look-ahead", { { 0, 1 }, { 8, 80 }, { 11, 5 }, { 1, -30 } } },
        { "opto, hold", { { 0, 2 }, { 2, 12 }, { 12, 50 }, { 1, -30 } } },
        { "fet, side-chain filter, half link", { { 0, 3 }, { 2, 20 }, { 9, 200 }, { 15, 50 } } },
    };
    constexpr std::size_t mono_frames = 96000, stereo_frames = 48000;
    std::vector<float> mono(mono_frames), left(stereo_frames), right(stereo_frames);
    for (std::size_t i = 0; i < mono_frames; ++i) {
        // The level jumps between 0.9 and 0.03, about 29.5 dB, every 4500 samples, so the
        // compressor keeps moving between working and letting go.
        const float swell = i % 9000 < 4500 ? 0.9f : 0.03f;
        mono[i] = swell * std::sin(0.031f * static_cast<float>(i)) *
                  std::cos(0.0007f * static_cast<float>(i));
    }
    for (std::size_t i = 0; i < stereo_frames; ++i) {
        left[i] = 0.8f * std::sin(0.021f * static_cast<float>(i));
        right[i] = 0.5f * std::sin(0.047f * static_cast<float>(i) + 1.0f);
    }
    const auto& specs = dsp::find_descriptor("compressor")->params;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values;
        for (const auto& spec : specs)
            values.push_back(spec.default_value);
        for (const auto& [index, value] : c.params)
            values[index] = value;
        auto [node, handle] = InsertNode::create(std::make_unique<dsp::Compressor>(), values, 3);
        node->prepare(48000, 4096);
        // The reference gets the same values in the same order and is called with both channels
        // throughout. When the stereo part begins, the node's compressor must have the state this
        // one has, although it worked only one channel until then.
        dsp::Compressor both;
        both.prepare(48000, 4096);
        for (std::size_t i = 0; i < values.size(); ++i)
            both.set_param(i, values[i]);
        NodeDriver driver(2, 2);
        std::size_t block = 0;
        for (std::size_t at = 0; at < mono_frames + stereo_frames; at += block) {
            const bool stereo = at >= mono_frames;
            // A block may not cross from the mono part into the stereo part, so its length is cut
            // off at the end of the current part.
            const std::size_t end = stereo ? mono_frames + stereo_frames : mono_frames;
            // Uneven but repeatable lengths from 1 to 2000 frames, within the prepared 4096. At 0
            // the length is 1, and at 1 it is 1 + 7919 % 2000 = 1920 frames.
            block = std::min<std::size_t>(1 + (at * 7919) % 2000, end - at);
            std::vector<float> l(block), r(block);
            for (std::size_t i = 0; i < block; ++i) {
                l[i] = stereo ? left[at - mono_frames + i] : mono[at + i];
                r[i] = stereo ? right[at - mono_frames + i] : mono[at + i];
            }
            // The input has to be copied to the driver before the reference runs, because
            // `both.process` overwrites `l` and `r` with its result.
            std::copy(l.begin(), l.end(), driver.in[0].begin());
            std::copy(r.begin(), r.end(), driver.in[1].begin());
            ASSERT_EQ(driver.run(*node, block), 0u) << "the block allocated";
            both.process(l, r);
            // Comparing memory instead of floats also catches a difference in the sign of zero.
            ASSERT_EQ(std::memcmp(driver.out[0].data(), l.data(), block * sizeof(float)), 0)
                << "left at " << at;
            ASSERT_EQ(std::memcmp(driver.out[1].data(), r.data(), block * sizeof(float)), 0)
                << "right at " << at;
        }
    }
}

TEST(InsertNode, ComingBackFromSteadyBypassStartsFromSilence) {
    InsertFixture f;
    store(f.handle.bypassed, true);
    // Two blocks of 240 frames complete the 480-frame fade and the third rests. The reset has to
    // come before the first audio, or state from before the bypass would be heard again.
    for (int i = 0; i < 3; ++i)
        f.run(240);
    store(f.handle.bypassed, false);
    EXPECT_EQ(f.run(240).front().kind, Call::Reset);
}

struct PluginFixture {
    explicit PluginFixture(bool elsewhere = false) {
        log.reserve(4096);
        auto made = std::make_unique<ScriptedPlugin>(log);
        made->elsewhere = elsewhere;
        plugin = made.get();
        auto [n, h] = PluginNode::create(std::move(made));
        node = std::move(n);
        handle = std::move(h);
        node->prepare(48000, 1024);
        driver.in[0].assign(4096, 1.0f);
        driver.in[1].assign(4096, 1.0f);
    }
    std::vector<Call> run(std::size_t frames) {
        log.clear();
        EXPECT_EQ(driver.run(*node, frames), 0u) << "the block allocated";
        return log;
    }
    // Number of changes in the first call to the plug-in. A result of 0 can also mean that the
    // plug-in was not called at all, so a test that cares about the difference checks the log
    // itself.
    std::size_t changes_of(std::size_t frames) {
        for (const Call& c : run(frames))
            if (c.kind == Call::Changes)
                return c.a;
        return 0;
    }
    std::vector<Call> log;
    ScriptedPlugin* plugin = nullptr;
    std::unique_ptr<PluginNode> node;
    InsertHandle handle;
    NodeDriver driver { 2, 2 };
};

TEST(PluginNode, ChangesReachThePluginAtMost256ABlock) {
    PluginFixture f;
    // The first block takes 256 of these 300 changes and leaves 44 in the queue. The second takes
    // those and the automated value, which makes 45, and the third finds nothing new.
    for (std::uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(f.handle.from_interface.push({ i, 0.25 }));
    AutomationSlot& slot = (*f.handle.automation)[3];
    slot.param = 77;
    slot.enabled = true;
    store(slot.value, 0.5f);
    EXPECT_EQ(f.changes_of(128), 256u) << "automation waits while the list is full";
    EXPECT_EQ(f.changes_of(128), 45u) << "the other 44 and the automated value";
    EXPECT_EQ(f.changes_of(128), 0u) << "an unchanged slot sends nothing";
}

TEST(PluginNode, ChangesMadeWhileRestingBypassedArriveWhenItComesBack) {
    PluginFixture f;
    store(f.handle.bypassed, true);
    for (int i = 0; i < 3; ++i)
        f.run(240);
    // The node does not call the plug-in while resting, so these changes stay in the queue and
    // must arrive together in the first block after the bypass ends.
    for (std::uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(f.handle.from_interface.push({ i, 1.0 }));
    EXPECT_TRUE(f.run(240).empty()) << "resting bypassed: the plug-in is not called";
    store(f.handle.bypassed, false);
    EXPECT_EQ(f.changes_of(240), 5u);
}

TEST(PluginNode, NonFiniteOutputIsSilencedWithoutAResetAndReportsGoBack) {
    PluginFixture f;
    f.plugin->nan_once = true;
    f.plugin->reports = 3;
    EXPECT_FALSE(load(f.handle.non_finite));
    const std::vector<Call> calls = f.run(64);
    // Unlike a built-in processor, a plug-in is not reset after bad output. The block is silenced
    // and the flag set just the same.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const Call& c) { return c.kind == Call::Reset; }));
    EXPECT_TRUE(load(f.handle.non_finite));
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_TRUE(f.driver.out[0][i] == 0.0f && f.driver.out[1][i] == 0.0f) << i;
    std::size_t reported = 0;
    // Popping until the queue is empty counts the reports for parameters 0, 1 and 2, which come
    // through even though the audio of that block was thrown away.
    while (f.handle.to_interface.pop())
        ++reported;
    EXPECT_EQ(reported, 3u);
}

TEST(PluginNode, TheWholeEventListGoesWithTheUnsplitBlock) {
    PluginFixture f;
    auto share = std::make_shared<MidiShare>();
    f.node->shared_midi.emplace(share);
    const std::vector<MidiEvent> events = { { 0, 0x90, 1, 1 }, { 64, 0x80, 1, 0 } };
    share->publish(events);
    // A plug-in receives events with their offsets, so the one at frame 64 does not split the
    // block: both go along with a single call for 128 frames. An InsertNode would have made two
    // audio calls here.
    EXPECT_EQ(f.run(128), (std::vector<Call> { { Call::Changes, 0, 2 }, { Call::Audio, 0, 128 } }));
}

// A plug-in whose blocks run elsewhere (a sandbox child) makes its node one
// whose work runs elsewhere: the node's start hands the block over and
// leaves the outputs as the input, its finish takes the block back and runs
// its own stages after it (here the output gain), its process does both.
// A block resting bypassed is neither handed over nor waited for.
TEST(PluginNode, APluginRunningElsewhereIsPostedAtTheStartAndCollectedAtTheFinish) {
    EXPECT_FALSE(PluginFixture().node->works_elsewhere());
    PluginFixture f(true);
    ASSERT_TRUE(f.node->works_elsewhere());
    f.plugin->reports = 2;
    // A linear gain of 1.5 in decibels, about 3.52 dB. The input of 1 is doubled by the plug-in
    // and then raised by this, which gives the 3.0 expected after the finish.
    store(f.handle.gain_db, 20.0f * std::log10(1.5f));
    // Built by hand because `start` and `finish` are called one at a time here, with checks in
    // between.
    ProcessContext c;
    c.inputs = f.driver.in_ptrs.data();
    c.input_count = 2;
    c.outputs = f.driver.out_ptrs.data();
    c.output_count = 2;
    c.frames = 64;
    c.time = &f.driver.time;
    const std::uint64_t before = rt::thread_allocation_violations();
    // The starting values are the opposite of what is expected, so a result that was never written
    // would fail the test.
    bool done_before = true, done_after = false;
    float started = 0.0f;
    {
        // Covers only the node calls. The expectations come after the scope, since a failing one
        // may allocate for its message.
        rt::NoAllocScope no_alloc;
        f.node->start(c);
        started = f.driver.out[0][10];
        done_before = f.node->work_done();
        f.plugin->answered = true;
        done_after = f.node->work_done();
        f.node->finish(c);
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    EXPECT_EQ(started, 1.0f) << "the input, not processed yet";
    EXPECT_FALSE(done_before);
    EXPECT_TRUE(done_after);
    EXPECT_EQ(f.log, (std::vector<Call> { { Call::Changes, 0, 0 }, { Call::Audio, 0, 64 } }));
    EXPECT_NEAR(f.driver.out[0][10], 3.0f, 1e-5f) << "twice the input, then the output gain";
    EXPECT_NEAR(f.driver.out[1][63], 3.0f, 1e-5f);
    std::size_t reported = 0;
    while (f.handle.to_interface.pop())
        ++reported;
    EXPECT_EQ(reported, 2u);
    // A normal run must give the same two entries, as `process` posts and collects within one
    // call.
    EXPECT_EQ(f.run(64), (std::vector<Call> { { Call::Changes, 0, 0 }, { Call::Audio, 0, 64 } })) << "process";

    store(f.handle.bypassed, true);
    // Completes the fade and leaves the node resting, so the `start` and `finish` below must leave
    // the log empty.
    for (int i = 0; i < 3; ++i)
        f.run(240);
    f.log.clear();
    f.node->start(c);
    EXPECT_TRUE(f.node->work_done());
    f.node->finish(c);
    EXPECT_TRUE(f.log.empty());
}

TEST(PluginTransport, BarAndSignatureFromTheTimeRecord) {
    struct Case {
        double beat, phase, beat_length;
        std::uint32_t beat_in_bar, numerator;
        double bar_start;
        std::int32_t bar;
        std::uint32_t denominator;
    };
    // In the first row the beat began at 6.5 - 0.5 = 6 and is the third of its bar, so the bar
    // starts at 4 and is number 4 / 4 = 1. In the second, beats last 0.5: the beat began at 7.25 -
    // 0.25 = 7, the bar at 7 - 2 * 0.5 = 6, and with 6 * 0.5 = 3 per bar that is number 2, with a
    // denominator of 4 / 0.5 = 8. In the last row the sum gives 1 - 4 = -3, which is held at 0.
    const Case cases[] = {
        { 6.5, 0.5, 1.0, 3, 4, 4.0, 1, 4 },      // 4/4, bar 2 counted from 0
        { 7.25, 0.5, 0.5, 3, 6, 6.0, 2, 8 },     // 6/8
        { 0.5, 0.5, 1.0, 1, 0, 0.0, 0, 4 },      // numerator taken as 1
        { 1.0, 0.0, 1.0, 5, 4, 0.0, 0, 4 },      // never before 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        TimeRecord t;
        t.beat = c.beat;
        t.beat_phase = c.phase;
        t.beat_length = c.beat_length;
        t.beat_in_bar = c.beat_in_bar;
        t.numerator = c.numerator;
        t.position = 12345;
        const plugins::PluginTransport p = plugin_transport(t);
        EXPECT_EQ(p.bar_start_beats, c.bar_start);
        EXPECT_EQ(p.bar_number, c.bar);
        EXPECT_EQ(p.time_sig_denominator, c.denominator);
        // A numerator of 0 is raised to 1, which also keeps the length of a bar from being zero.
        EXPECT_EQ(p.time_sig_numerator, std::max<std::uint32_t>(c.numerator, 1));
        EXPECT_EQ(p.sample_position, 12345);
    }
}

} // namespace
} // namespace orvella::engine
