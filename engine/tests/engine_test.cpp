/*
 * Checks the audio engine from end to end: the graph a new engine starts with, the levels and
 * routing of its master chain, clip playback through strips, solo, threaded rendering and rate
 * conversion. MasterRig feeds a sine into the master input, while TrackRig feeds clip players
 * through strips into the same master. Both first add the edges from input node to fader that a
 * new engine leaves open, then create the processor, then render by calling it directly. Control
 * changes go in through send() or by storing into shared cells, and are heard in blocks rendered
 * afterwards.
 */
#include "orvella/engine/engine.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/nodes/clip_player.hpp"
#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvella::engine {
namespace {

using namespace testing;

TEST(Engine, NewHoldsTheMasterChain) {
    Engine e = Engine::create(std::nullopt);
    const char* names[] = { "Hardware input", "Hardware output", "Master input", "Master", "Loudness",
                            "Reference", "Monitor input", "Monitor", "Control room", "Preview", "Metronome" };
    ASSERT_EQ(e.graph.nodes().size(), 11u);
    // Ids are handed out in order of creation, so the name table doubles as a check on the order
    // in which the engine builds its nodes.
    for (std::uint64_t id = 0; id < 11; ++id)
        EXPECT_EQ(e.graph.find(NodeId { id })->name, names[id]);
    EXPECT_EQ(e.graph.find(NodeId { 3 })->outputs, 2u) << "the master is solo-exempt";
    EXPECT_EQ(e.master.input_node, NodeId { 2 });
    EXPECT_EQ(e.master.fader_node, NodeId { 3 });
    EXPECT_EQ(e.monitor.input_node, NodeId { 6 });
    EXPECT_EQ(e.monitor.fader_node, NodeId { 7 });
    // Edges are compared as an ordered list, so these calls must follow the order in which the
    // engine connects its nodes. Nothing joins 2 to 3 or 6 to 7: those gaps are where an insert
    // chain goes, and the rigs below have to close them before any sound gets through.
    std::vector<Edge> expected;
    auto stereo = [&](std::uint64_t from, std::uint64_t to) {
        expected.push_back({ NodeId { from }, 0, NodeId { to }, 0 });
        expected.push_back({ NodeId { from }, 1, NodeId { to }, 1 });
    };
    stereo(3, 4);
    stereo(4, 5);
    stereo(5, 6);
    stereo(7, 8);
    stereo(8, 1);
    // Preview and metronome join at the hardware output, past the control room, so its dim, mono
    // and mute do not reach them.
    stereo(9, 1);
    stereo(10, 1);
    EXPECT_EQ(e.graph.edges(), expected);
    EXPECT_EQ(e.graph.add_node("next", NodeKind::Processing, 0, 0, nullptr), NodeId { 11 });
    EXPECT_EQ(e.stream_rate, 48000u);
    EXPECT_EQ(e.project_rate, 48000u);
    EXPECT_EQ(e.max_block, 1024u);
    EXPECT_FALSE(e.commands);
    e.send(EngineCommand::play());  // no processor: dropped
}

TEST(Engine, MetronomeSoundsWhenItShould) {
    struct Case {
        bool on, recording_only, recording;
        float enabled;
    };
    // The metronome sounds if it is on and either is not limited to recording or a recording is
    // running. The third case is the one that separates the two flags: on, limited, but not
    // recording gives 0.
    for (Case c : { Case { false, false, false, 0 }, Case { true, false, false, 1 }, Case { true, true, false, 0 },
                    Case { true, true, true, 1 } }) {
        Engine e = Engine::create(0);
        e.metronome_on = c.on;
        e.metronome_recording_only = c.recording_only;
        e.metronome_recording = c.recording;
        // The three settings are plain fields; the value in the metronome's own cell is refreshed
        // by this call.
        e.update_metronome_enabled();
        EXPECT_EQ(load(e.metronome.enabled), c.enabled);
    }
}

// A sine of amplitude 0.5 on the left and 0.25 on the right.
class ToneNode : public Node {
public:
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t i = 0; i < c.frames; ++i) {
            // The modulo is taken on the integer position, before the conversion to float, so the
            // phase stays exact however far playback has run. One period is 48 frames, 1 kHz at
            // 48000, and frame 12 lands on the crest, so a block's peak equals the amplitude.
            const float s = std::sin(static_cast<float>((c.time->position + i) % 48) * 6.2831855f / 48.0f);
            c.outputs[0][i] = 0.5f * s;
            c.outputs[1][i] = 0.25f * s;
        }
    }
};

// Owns an engine whose master input is fed by a tone, with the processor already playing. The
// processor is declared after the engine and is therefore destroyed before it.
struct MasterRig {
    explicit MasterRig(std::optional<std::size_t> workers = 0) : engine(Engine::create(workers)) {
        NodeId tone = engine.graph.add_node("tone", NodeKind::Processing, 0, 2, std::make_unique<ToneNode>());
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_TRUE(engine.graph.connect(tone, c, engine.master.input_node, c).ok());
            EXPECT_TRUE(engine.graph.connect(engine.master.input_node, c, engine.master.fader_node, c).ok());
            EXPECT_TRUE(engine.graph.connect(engine.monitor.input_node, c, engine.monitor.fader_node, c).ok());
        }
        processor = EngineProcessor::create(engine, 48000, 256);
        // Play has to be sent after the processor exists, because a command sent without one is
        // dropped.
        engine.send(EngineCommand::play());
    }
    /** Peak of each output channel over the last of `blocks` blocks. */
    std::pair<float, float> peaks(int blocks = 3) {
        std::pair<float, float> p;
        for (int b = 0; b < blocks; ++b) {
            {
                // The scope encloses the process() call alone, so allocations made by the test's
                // own code around it are not counted as violations.
                rt::NoAllocScope no_alloc;
                processor->process(buffers.block(480));
            }
            // Resetting per block means only the last one counts; with the default of 3, a control
            // change made just before has two blocks to settle. A block of 480 frames holds ten
            // whole periods of the tone, so the peak does not depend on where the block starts.
            p = { 0.0f, 0.0f };
            for (std::size_t i = 0; i < 480; ++i) {
                p.first = std::max(p.first, std::fabs(buffers.output[0][i]));
                p.second = std::max(p.second, std::fabs(buffers.output[1][i]));
            }
        }
        return p;
    }
    Engine engine;
    std::unique_ptr<EngineProcessor> processor;
    AudioBuffers buffers { 2, 2, 480 };
};

TEST(Engine, ToneThroughTheMasterChain) {
    // The counter is not reset between tests, so only its growth from here on is compared.
    const std::uint64_t before = rt::allocation_violations();
    MasterRig r;
    auto [l, rr] = r.peaks();
    EXPECT_NEAR(l, 0.5f, 1e-5) << "unity from master input to the hardware output";
    EXPECT_NEAR(rr, 0.25f, 1e-5);

    store(r.engine.control_room.dim, true);
    auto dimmed = r.peaks();
    // -20 dB is a factor of 0.1, so the left peak goes from 0.5 to 0.05.
    EXPECT_NEAR(dimmed.first, 0.05f, 1e-6) << "dim is -20 dB";
    store(r.engine.control_room.dim, false);
    store(r.engine.control_room.mono, true);
    auto mono = r.peaks();
    // Both channels carry the same sine in phase, so their average peaks at (0.5 + 0.25) / 2 =
    // 0.375.
    EXPECT_NEAR(mono.first, 0.375f, 1e-5);
    EXPECT_NEAR(mono.second, 0.375f, 1e-5);
    store(r.engine.control_room.mono, false);

    store(r.engine.master.cells.gain_db, -6.0f);
    auto quieter = r.peaks();
    // -6 dB is a factor of about 0.501, giving a peak near 0.2506.
    EXPECT_NEAR(quieter.first, 0.5f * std::pow(10.0f, -6.0f / 20.0f), 1e-5);
    store(r.engine.master.cells.gain_db, 0.0f);

    // The reference replaces the mix; the preview bypasses the control room.
    std::vector<std::vector<float>> flat(2, std::vector<float>(48000, 0.125f));
    auto ref = std::make_shared<const AudioData>(AudioData::create(flat, 48000));
    r.engine.reference.set(ref);
    store(r.engine.reference.on, 1.0f);
    auto referenced = r.peaks();
    EXPECT_FLOAT_EQ(referenced.first, 0.125f);
    store(r.engine.reference.on, 0.0f);
    // Renders three blocks with the reference off, so that it is out of the way before the control
    // room is muted.
    r.peaks();
    store(r.engine.control_room.mute, true);
    // A single-channel source, expected at full level on both outputs. Its 48000 frames far
    // outlast the 1440 that peaks() renders.
    std::vector<std::vector<float>> preview(1, std::vector<float>(48000, 0.3f));
    r.engine.preview.play(std::make_shared<const AudioData>(AudioData::create(preview, 48000)));
    auto previewed = r.peaks();
    EXPECT_FLOAT_EQ(previewed.first, 0.3f) << "the preview is heard with the control room muted";
    EXPECT_FLOAT_EQ(previewed.second, 0.3f);
    EXPECT_EQ(rt::allocation_violations() - before, 0u);

    r.engine.loudness.poll();
    EXPECT_GT(r.engine.loudness.history.size(), 0u) << "the master was measured while playing";
}

TEST(Engine, WorkerCountZeroStartsNoThreads) {
    MasterRig r(0);
    EXPECT_EQ(r.processor->pool->worker_count(), 0u);
}

// One track: clip player → strip input → fader → master, as the graph
// builder wires it.
struct TrackRig {
    // Unlike MasterRig, this leaves the transport stopped, so a test can place its clips and seek
    // before it sends play.
    explicit TrackRig(std::optional<std::size_t> workers, int tracks = 1) : engine(Engine::create(workers)) {
        Graph& g = engine.graph;
        // The graph builder wires each strip's (empty) insert chain.
        for (std::size_t c = 0; c < 2; ++c) {
            (void)g.connect(engine.master.input_node, c, engine.master.fader_node, c);
            (void)g.connect(engine.monitor.input_node, c, engine.monitor.fader_node, c);
        }
        for (int t = 0; t < tracks; ++t) {
            // Each strip is given the engine's shared solo count, which is how one strip learns
            // that another is soloed.
            EngineChannel strip = engine.add_strip(engine.solo_count, engine.console_off, "Track", false);
            // The node moves into the graph, while the handle stays with the rig and is the way to
            // change the clips later, even once the processor has been built.
            auto [player, handle] = ClipPlayerNode::create({});
            NodeId player_id = g.add_node("player", NodeKind::Processing, 0, 2, std::move(player));
            for (std::size_t c = 0; c < 2; ++c) {
                (void)g.connect(player_id, c, strip.input_node, c);
                (void)g.connect(strip.input_node, c, strip.fader_node, c);
                (void)g.connect(strip.fader_node, c, engine.master.input_node, c);
            }
            strips.push_back(std::move(strip));
            handles.push_back(std::move(handle));
        }
        processor = EngineProcessor::create(engine, 48000, 256);
    }
    // Renders whole blocks and returns one output channel. `frames` should be a multiple of
    // `block`, otherwise the result runs on to the end of the last block. The processor keeps its
    // position between calls, so a second call continues where the first stopped, and `violations`
    // covers the latest call only.
    std::vector<float> play(std::size_t frames, std::size_t block, int channel = 0) {
        AudioBuffers buffers(2, 2, block);
        std::vector<float> out;
        out.reserve(frames);
        const std::uint64_t before = rt::allocation_violations();
        for (std::size_t done = 0; done < frames; done += block) {
            {
                rt::NoAllocScope no_alloc;
                processor->process(buffers.block(block));
            }
            out.insert(out.end(), buffers.output[channel].begin(), buffers.output[channel].end());
        }
        violations = rt::allocation_violations() - before;
        return out;
    }
    Engine engine;
    std::vector<EngineChannel> strips;
    std::vector<ClipPlayerHandle> handles;
    std::unique_ptr<EngineProcessor> processor;
    std::uint64_t violations = 0;
};

SharedAudio ones(std::size_t frames) {
    std::vector<std::vector<float>> data(2, std::vector<float>(frames, 1.0f));
    return std::make_shared<const AudioData>(AudioData::create(std::move(data), 48000));
}

TEST(Engine, ClipPlaysThroughAStripIntoTheOutput) {
    TrackRig r(0);
    // Playback starts at 900, so output index n is timeline frame 900 + n: the clip's first frame,
    // 1000, is at index 100 and its last, 1499, at index 599.
    ClipEntry clip;
    clip.start = 1000;
    clip.length = 500;
    clip.fade_in = 4;
    clip.fade_out = 4;
    clip.fade_in_shape = FadeShape::Linear;
    clip.fade_out_shape = FadeShape::Linear;
    clip.gain = 0.5f;
    clip.media = ones(2000);
    r.handles[0].update({ clip });
    store(r.strips[0].cells.pan, 1.0f);
    r.engine.send(EngineCommand::seek(900));
    r.engine.send(EngineCommand::play());
    auto left = r.play(768, 128, 0);
    EXPECT_EQ(r.violations, 0u);
    for (float x : left)
        ASSERT_EQ(x, 0.0f) << "hard right pan";

    // A second rig with the pan left at its centre default, where the strip passes the clip at
    // unity.
    TrackRig r2(0);
    r2.handles[0].update({ clip });
    r2.engine.send(EngineCommand::seek(900));
    r2.engine.send(EngineCommand::play());
    auto right = r2.play(768, 128, 1);
    const float s2 = std::sqrt(2.0f);
    EXPECT_EQ(right[99], 0.0f);
    EXPECT_EQ(right[100], 0.0f) << "the fade-in starts at 0";
    // One frame into a four-frame linear fade gives 1/4, times the clip gain of 0.5: 0.125. Index
    // 104 is the first at full gain, and 599, one frame from the end, is back at 1/4.
    EXPECT_FLOAT_EQ(right[101], 0.5f * 0.25f * 1.0f);
    EXPECT_FLOAT_EQ(right[104], 0.5f);
    EXPECT_FLOAT_EQ(right[599], 0.5f * 0.25f);
    EXPECT_EQ(right[600], 0.0f);
    store(r2.strips[0].cells.pan, 1.0f);
    r2.engine.send(EngineCommand::seek(1100));
    auto panned = r2.play(256, 128, 1);
    // Index 200 is timeline frame 1300, clear of both fades, and lies in the second block, after
    // the pan change has had a full block to take effect. The expected value is 0.5 * 1.414, about
    // 0.707.
    EXPECT_FLOAT_EQ(panned[200], 0.5f * s2) << "pan law: hard right is +3 dB";
    store(r2.strips[0].cells.mute, true);
    auto muted = r2.play(256, 128, 1);
    EXPECT_EQ(muted[200], 0.0f);
}

TEST(Engine, SoloSilencesTheOtherTracks) {
    TrackRig r(0, 2);
    ClipEntry clip;
    clip.length = 100000;
    clip.media = ones(100000);
    r.handles[0].update({ clip });
    clip.gain = 0.25f;
    r.handles[1].update({ clip });
    r.engine.send(EngineCommand::play());
    // Both clips are constant, so the tracks simply add up: 1.0 + 0.25.
    EXPECT_FLOAT_EQ(r.play(256, 128)[200], 1.25f);
    store(r.strips[1].cells.soloed, true);
    // The flag in the strip and the engine's count are separate values, and the test has to set
    // both: the count tells the other strip to go silent, the flag keeps this one open.
    store(r.engine.solo_count, 1u);
    auto soloed = r.play(256, 128);
    EXPECT_FLOAT_EQ(soloed[200], 0.25f) << "only the soloed track; the master stays open";
}

// Float addition gives different low bits when terms are added in another order, so equal output
// means the mix does not depend on which worker finishes first. Sixteen tracks with differing
// signals, starts, pans and gains make a change of order likely to show.
TEST(Engine, PlaybackIsBitIdenticalWithSevenWorkers) {
    std::vector<float> reference;
    // Zero workers must come first, since that pass supplies the reference for the other.
    for (std::size_t workers : { 0u, 7u }) {
        TrackRig r(workers, 16);
        for (int t = 0; t < 16; ++t) {
            std::vector<std::vector<float>> data(2, std::vector<float>(20000));
            for (std::size_t i = 0; i < 20000; ++i) {
                data[0][i] = std::sin(0.001f * static_cast<float>(i * (t + 1)));
                data[1][i] = std::cos(0.0013f * static_cast<float>(i * (t + 2)));
            }
            ClipEntry clip;
            clip.start = static_cast<std::uint64_t>(t) * 500;
            clip.length = 20000;
            clip.fade_in = 300;
            clip.fade_out = 1000;
            clip.media = std::make_shared<const AudioData>(AudioData::create(std::move(data), 48000));
            r.handles[t].update({ clip });
            store(r.strips[t].cells.pan, -1.0f + 0.13f * static_cast<float>(t));
            store(r.strips[t].cells.gain_db, -0.7f * static_cast<float>(t));
        }
        r.engine.send(EngineCommand::play());
        auto out = r.play(24000, 300);
        EXPECT_EQ(r.violations, 0u);
        // memcmp compares bit patterns, which is stricter than float equality: 0.0 and -0.0 would
        // count as different.
        if (workers == 0)
            reference = out;
        else
            EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);
    }
}

} // namespace
} // namespace orvella::engine

namespace orvella::engine {
namespace {

// One second is 44100 project frames and 48000 stream frames. The engine stores stream frames and
// converts at its interface, so seek(44100) is kept as 48000 and read back as 44100.
TEST(Engine, PositionsConvertBetweenProjectAndStreamRates) {
    Engine e = Engine::create(0);
    e.project_rate = 44100;
    e.seek(44100);
    EXPECT_EQ(e.position, 48000u);
    EXPECT_EQ(e.get_position(), 44100u);
    auto p = e.build_processor(48000, 256);
    // With a processor built, the seek takes effect on the audio side when the next block is
    // processed: 22050 * 48000 / 44100 = 24000. No play was sent, so the block of 64 frames does
    // not move the position on.
    e.seek(22050);
    AudioBuffers buffers(2, 2, 64);
    p->process(buffers.block(64));
    EXPECT_EQ(e.transport->position.load(), 24000u);
    EXPECT_EQ(e.get_position(), 22050u) << "read back from the audio side";
    // 1 * 3 / 2 is 1.5, which becomes 2; plain integer division would give 1.
    EXPECT_EQ(convert_frames(1, 3, 2), 2u) << "halves round away from zero";
}

} // namespace
} // namespace orvella::engine
