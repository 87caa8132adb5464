#pragma once
// An Engine with hand-built graphs and a processor driven block by block.

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"

#include <vector>

namespace orvella::engine::testing {

struct Rig {
    explicit Rig(std::optional<std::size_t> workers = 0) : engine(Engine::initial_state(workers)) {}

    NodeId add(std::unique_ptr<Node> node, std::size_t ins, std::size_t outs, std::uint32_t latency = 0) {
        NodeId id = engine.graph.add_node("n", NodeKind::Processing, ins, outs, std::move(node));
        engine.graph.find(id)->latency = latency;
        return id;
    }
    void stereo(NodeId from, NodeId to) {
        for (std::size_t c = 0; c < 2; ++c)
            (void)engine.graph.connect(from, c, to, c);
    }
    void start(std::uint32_t rate = 48000, std::size_t max_block = 256) {
        processor = EngineProcessor::create(engine, rate, max_block);
        buffers = std::make_unique<AudioBuffers>(2, 2, 8192);
        // Collecting the output must not count as heap use of the block.
        out[0].reserve(1 << 20);
        out[1].reserve(1 << 20);
    }
    /** One block of `frames`; appends the outputs. */
    void block(std::size_t frames, bool stream = false) {
        BlockBuffers view = buffers->block(frames);
        if (stream)
            processor->process_stream(view);
        else
            processor->process(view);
        for (std::size_t c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), buffers->output[c].begin(),
                          buffers->output[c].begin() + static_cast<std::ptrdiff_t>(frames));
    }

    Engine engine;
    std::unique_ptr<EngineProcessor> processor;
    std::unique_ptr<AudioBuffers> buffers;
    std::vector<float> out[2];
};

} // namespace orvella::engine::testing
