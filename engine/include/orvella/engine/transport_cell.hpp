#pragma once
/** The transport state shared by the `Engine` and its running processor:
    the audio thread writes position and playing after every block, the
    interface writes the output latency when it hands over a schedule, and
    the interface reads all three at any time, accepting a block-old value.  [any] */

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvella::engine {

struct TransportCell {
    std::atomic<std::uint64_t> position { 0 };
    std::atomic<std::uint32_t> output_latency { 0 };
    std::atomic<bool> playing { false };
};

using SharedTransport = std::shared_ptr<TransportCell>;

} // namespace orvella::engine
