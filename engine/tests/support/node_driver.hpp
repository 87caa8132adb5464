#pragma once
// Drives a single node by hand: owns its input and output buffers and the
// time record, and runs one process call inside a no-allocation scope.

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/engine/node.hpp"

#include <vector>

namespace orvella::engine::testing {

struct NodeDriver {
    NodeDriver(std::size_t inputs, std::size_t outputs, std::size_t max_frames = 4096)
        : in(inputs, std::vector<float>(max_frames, 0.0f)), out(outputs, std::vector<float>(max_frames, 0.0f)) {
        for (auto& c : in)
            in_ptrs.push_back(c.data());
        for (auto& c : out)
            out_ptrs.push_back(c.data());
        time.playing = true;
    }
    /** Runs one call; returns the heap operations it made. */
    std::uint64_t run(Node& node, std::size_t frames) {
        ProcessContext c;
        c.inputs = in_ptrs.data();
        c.input_count = in_ptrs.size();
        c.outputs = out_ptrs.data();
        c.output_count = out_ptrs.size();
        c.unread_outputs = unread_outputs;
        c.frames = frames;
        c.time = &time;
        c.deferred_gain = deferred_gain;
        const std::uint64_t before = rt::thread_allocation_violations();
        {
            rt::NoAllocScope no_alloc;
            node.process(c);
        }
        return rt::thread_allocation_violations() - before;
    }
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> in_ptrs;
    std::vector<float*> out_ptrs;
    TimeRecord time;
    std::uint64_t unread_outputs = 0;
    DeferredGain* deferred_gain = nullptr;
};

} // namespace orvella::engine::testing
