#pragma once
// Small nodes for engine tests: sources, gains, delays and counters whose
// output is easy to predict sample by sample.

#include "orvella/engine/node.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvella::engine::testing {

/** Copies input c to output c (silence for outputs without an input). */
class PassNode : public Node {
public:
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            for (std::size_t i = 0; i < c.frames; ++i)
                c.outputs[k][i] = k < c.input_count ? c.inputs[k][i] : 0.0f;
    }
};

/** Multiplies input c by a constant gain. */
class GainNode : public Node {
public:
    explicit GainNode(float gain) : gain_(gain) {}
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            for (std::size_t i = 0; i < c.frames; ++i)
                c.outputs[k][i] = k < c.input_count ? c.inputs[k][i] * gain_ : 0.0f;
    }

private:
    float gain_;
};

/** A `GainNode` that lets the schedule hand output c the buffer of input c. */
class InPlaceGainNode : public GainNode {
public:
    using GainNode::GainNode;
    bool processes_in_place() const noexcept override { return true; }
};

/** Writes one constant value to every output. */
class ConstantNode : public Node {
public:
    explicit ConstantNode(float value) : value_(value) {}
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            for (std::size_t i = 0; i < c.frames; ++i)
                c.outputs[k][i] = value_;
    }

private:
    float value_;
};

/** Delays every channel by a fixed number of frames (what a latency-bearing
    insert does to its signal). */
class DelayNode : public Node {
public:
    explicit DelayNode(std::size_t frames, std::size_t channels = 2)
        : lines_(channels, std::vector<float>(frames, 0.0f)), length_(frames) {}
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k) {
            for (std::size_t i = 0; i < c.frames; ++i) {
                const float x = k < c.input_count ? c.inputs[k][i] : 0.0f;
                if (length_ == 0) {
                    c.outputs[k][i] = x;
                    continue;
                }
                c.outputs[k][i] = lines_[k][(pos_ + i) % length_];
                lines_[k][(pos_ + i) % length_] = x;
            }
        }
        if (length_ != 0)
            pos_ = (pos_ + c.frames) % length_;
    }
    void reset() noexcept override {
        for (auto& l : lines_)
            std::fill(l.begin(), l.end(), 0.0f);
    }

private:
    std::vector<std::vector<float>> lines_;
    std::size_t length_;
    std::size_t pos_ = 0;
};

/** Emits 1.0 at one absolute stream frame (while playing or not), else 0. */
class ImpulseNode : public Node {
public:
    explicit ImpulseNode(std::uint64_t at) : at_(at) {}
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            for (std::size_t i = 0; i < c.frames; ++i)
                c.outputs[k][i] = (c.time->position + i == at_) ? 1.0f : 0.0f;
    }

private:
    std::uint64_t at_;
};

/** A deterministic noise source: every sample depends on the seed and the
    absolute frame, so any thread produces the same output. */
class NoiseNode : public Node {
public:
    explicit NoiseNode(std::uint32_t seed) : seed_(seed) {}
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            for (std::size_t i = 0; i < c.frames; ++i) {
                std::uint32_t x = seed_ * 2654435761u + static_cast<std::uint32_t>(c.time->position + i) * 40503u
                    + static_cast<std::uint32_t>(k) * 97u;
                x ^= x >> 13;
                x *= 0x5bd1e995u;
                x ^= x >> 15;
                c.outputs[k][i] = static_cast<float>(x & 0xFFFF) / 65536.0f - 0.5f;
            }
    }

private:
    std::uint32_t seed_;
};

/** Sums its inputs with a non-linear touch, so that summing order and
    rounding show in the output. */
class MixNode : public Node {
public:
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            for (std::size_t i = 0; i < c.frames; ++i) {
                float x = k < c.input_count ? c.inputs[k][i] : 0.0f;
                c.outputs[k][i] = std::tanh(x * 0.7f) + x * 1e-3f;
            }
    }
};

/** A `PassNode` that also keeps its thread busy for `busy_ns` on the chunks
    whose index (position / frames) is in `heavy_every`'s multiples: work that
    comes and goes, as a pool must follow it. Counts its calls, and those made
    on another thread than the one that built it, and which thread ran each
    of the first `k_logged_chunks` chunks. */
class BusyNode : public PassNode {
public:
    static constexpr std::size_t k_logged_chunks = 64;

    BusyNode(std::uint64_t busy_ns, std::uint64_t heavy_every) : busy_ns_(busy_ns), every_(heavy_every) {}
    void process(const ProcessContext& c) noexcept override {
        ++processed;
        if (std::this_thread::get_id() != owner_)
            ++elsewhere;
        const std::uint64_t chunk = c.frames > 0 ? c.time->position / c.frames : 0;
        if (chunk < k_logged_chunks)
            threads[chunk] = std::this_thread::get_id();
        if (every_ != 0 && chunk % every_ == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(busy_ns_);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        PassNode::process(c);
    }
    std::atomic<int> processed { 0 };
    std::atomic<int> elsewhere { 0 };
    std::array<std::thread::id, k_logged_chunks> threads {};

private:
    std::thread::id owner_ = std::this_thread::get_id();
    std::uint64_t busy_ns_;
    std::uint64_t every_;
};

/** Counts calls of process and reset. */
class CountingNode : public PassNode {
public:
    void process(const ProcessContext& c) noexcept override {
        ++processed;
        PassNode::process(c);
    }
    void reset() noexcept override { ++resets; }
    void prepare(std::uint32_t rate, std::size_t max_frames) override {
        ++prepared;
        prepared_rate = rate;
        prepared_frames = max_frames;
    }
    std::atomic<int> processed { 0 };
    int resets = 0;
    int prepared = 0;
    std::uint32_t prepared_rate = 0;
    std::size_t prepared_frames = 0;
};

} // namespace orvella::engine::testing
