// Offline playback of 64 stereo clips through 64 channel strips into the
// master chain, with 0 and 7 workers. The counter x_realtime is seconds of
// audio rendered per second of wall time.
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/nodes/clip_player.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace orvella::engine;

namespace {

// Builds the whole graph first, then creates the processor from the engine, queues the transport
// commands and times nothing but the process calls. Each player feeds its strip's input, which
// goes straight to the strip's fader and on to the master input, with no effects between. One
// block is rendered per iteration, so the playback position carries over from one iteration to the
// next.
constexpr std::size_t k_block = 512;

void BM_Playback64Clips(benchmark::State& state) {
    const auto workers = static_cast<std::size_t>(state.range(0));
    Engine engine = Engine::create(workers);
    Graph& g = engine.graph;
    for (std::size_t c = 0; c < 2; ++c) {
        (void)g.connect(engine.master.input_node, c, engine.master.fader_node, c);
        (void)g.connect(engine.monitor.input_node, c, engine.monitor.fader_node, c);
    }
    std::vector<ClipPlayerHandle> handles;
    // Ten seconds at 48 kHz, 480000 frames. The loop range has the same length, so playback wraps
    // instead of running out of clip; a pass takes 937.5 blocks, so a wrap can fall inside a
    // block.
    const std::size_t length = 48000 * 10;
    for (int t = 0; t < 64; ++t) {
        EngineChannel strip = engine.add_strip(engine.solo_count, engine.console_off, "Track", false);
        auto [player, handle] = ClipPlayerNode::create({});
        NodeId id = g.add_node("player", NodeKind::Processing, 0, 2, std::move(player));
        for (std::size_t c = 0; c < 2; ++c) {
            (void)g.connect(id, c, strip.input_node, c);
            (void)g.connect(strip.input_node, c, strip.fader_node, c);
            (void)g.connect(strip.fader_node, c, engine.master.input_node, c);
        }
        std::vector<std::vector<float>> data(2, std::vector<float>(length));
        for (std::size_t i = 0; i < length; ++i) {
            // At 0.01 peak, 64 clips sum to at most 0.64 before gains and panning.
            data[0][i] = 0.01f * std::sin(0.001f * static_cast<float>(i * (t + 1)));
            data[1][i] = data[0][i];
        }
        ClipEntry clip;
        clip.length = length;
        clip.fade_in = 480;
        clip.fade_out = 480;
        clip.media = std::make_shared<const AudioData>(AudioData::create(std::move(data), 48000));
        handle.update({ clip });
        handles.push_back(std::move(handle));
        // Spreads the pans from -0.5 for the first track to about 0.48 for the last.
        store(strip.cells.pan, -0.5f + static_cast<float>(t) / 64.0f);
    }
    auto processor = EngineProcessor::create(engine, 48000, k_block);
    engine.send(EngineCommand::set_loop(LoopRange { 0, length }));
    engine.send(EngineCommand::play());
    AudioBuffers buffers(2, 2, k_block);
    const BlockBuffers view = buffers.block(k_block);
    for (auto _ : state)
        processor->process(view);
    // A block holds about 10.67 ms of audio, so an iteration of 1 ms reads as about 10.7.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(k_block) / 48000.0,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Playback64Clips)->Arg(0)->Arg(7)->UseRealTime();

} // namespace
