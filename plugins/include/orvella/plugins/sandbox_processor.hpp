#pragma once
/** SandboxProcessor: the audio side of a plug-in that runs in a sandbox
    child. Each block goes through the shared-memory exchange to the child's
    audio thread and back; the wait for the child is bounded by about a
    block's duration (at least 2 ms; 5 s offline), so a slow or dead child
    costs one bounded wait and a dry block, never a hang.

    Created by `SandboxInstance::activate` on the interface thread, moved to
    the audio thread, dropped wherever the engine frees retired processors;
    the drop clears `processor_alive` so that the instance may deactivate.
    Every block operation is [audio]: no allocation, no lock, no log. */

#include "orvella/plugins/plugin_processor.hpp"
#include "orvella/plugins/sandbox_exchange.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvella::plugins {

/** What a sandboxed instance and its processor share.  [any] */
struct SandboxFlags {
    /** The child is considered stopped: blocks pass through at once. */
    std::atomic<bool> host_gone{ false };
    /** True from a successful `activate` until its processor is dropped. */
    std::atomic<bool> processor_alive{ false };
    /** An offline block went unanswered for the whole offline wait. Later
        blocks pass at once; the instance stops the child at its next
        request or poll, so that a render learns of the failure instead of
        spending the wait on every block. */
    std::atomic<bool> exchange_lost{ false };
};

class SandboxProcessor final : public PluginProcessor {
public:
    /** `exchange` is the creating side, just answered by the child's
        `Activate`; `sample_rate` 0 is taken as 1. `offline_wait` is the
        bound of one wait after `set_offline(true)`.  [ui] */
    SandboxProcessor(sandbox::AudioExchange exchange, std::shared_ptr<SandboxFlags> flags, std::uint32_t sample_rate,
                     std::chrono::nanoseconds offline_wait = std::chrono::seconds(5));
    ~SandboxProcessor() override;
    SandboxProcessor(const SandboxProcessor&) = delete;
    SandboxProcessor& operator=(const SandboxProcessor&) = delete;

    /** The real-time bound of one wait: the block's duration, raised to
        2 ms when shorter.  [any] */
    static std::chrono::nanoseconds block_timeout(std::size_t frames, std::uint32_t sample_rate) noexcept;

    std::string debug_description() const override { return "SandboxProcessor { .. }"; }
    void set_transport(const PluginTransport& transport) noexcept override { transport_ = transport; }
    void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept override;
    void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                           std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           ParamOut param_out) noexcept override;
    /** The child is not told: its plug-in keeps its running state. */
    void reset() noexcept override {}
    void set_offline(bool offline) noexcept override { offline_ = offline; }

    bool runs_elsewhere() const noexcept override { return true; }
    /** The block's first half: the wait for the previous answer, the copy
        into the exchange and the child's wake-up; nothing waits for the
        child's answer.  [audio] */
    void post(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
              std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
              ParamOut param_out) noexcept override;
    /** Its second half: the wait for the answer and the copy back. The
        wait ends when the time-out has passed since the block was handed
        over, so that the blocks of many instances collected one after
        another never wait longer together than one of them could. A block
        given up in either half keeps its input and reports no changes.  [audio] */
    void collect(std::span<float> left, std::span<float> right, ParamOut param_out) noexcept override;
    bool collect_ready() const noexcept override;

    /** One block through the child, both halves at once.  [audio] */
    void run_block(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
                   std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                   ParamOut param_out) noexcept;

private:
    void give_up() noexcept;

    sandbox::AudioExchange exchange_;
    PluginTransport transport_;
    std::shared_ptr<SandboxFlags> flags_;
    std::uint32_t counter_ = 0;  // number of the last block handed over
    std::uint32_t sample_rate_ = 1;
    bool offline_ = false;
    std::chrono::nanoseconds offline_wait_;
    // The block handed over by `post` and not collected yet.
    bool posted_ = false;
    std::size_t posted_frames_ = 0;
    std::chrono::steady_clock::time_point collect_by_{};
};

} // namespace orvella::plugins
