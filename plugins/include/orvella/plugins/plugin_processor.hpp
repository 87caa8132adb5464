#pragma once
/** PluginProcessor: the audio side of a hosted plug-in, and the records that
    cross it.

    A processor is created on the interface thread when its plug-in is
    activated, moved into the engine's plug-in node and called only from the
    audio thread, once per block: `set_transport`, then `process` or
    `process_sidechain`. It comes back to the interface thread only to be
    dropped. Every operation here runs within the audio callback: no
    allocation, no blocking call, no file or window-system access.

    `process` rules: the block is the shorter of the two channels (and never
    longer than the largest block given at activation); processing is in
    place; parameter changes (at most 256 a block) apply before the block;
    MIDI events carry frame offsets within the block.  [audio] */

#include "orvella/dsp/processor.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace orvella::plugins {

/** The transport state of one block. */
struct PluginTransport {
    bool playing = false;
    std::int64_t sample_position = 0;  // play position of the block's first frame
    double beat_position = 0.0;        // the same in quarter notes
    double bar_start_beats = 0.0;      // start of the bar holding the position
    std::int32_t bar_number = 0;
    double tempo = 120.0;              // beats per minute
    std::uint32_t time_sig_numerator = 4;
    std::uint32_t time_sig_denominator = 4;
    friend bool operator==(const PluginTransport&, const PluginTransport&) = default;
};

/** One parameter change for the coming block, on the scale of the
    instance's `param_value`. */
struct ParamChange {
    std::uint32_t id = 0;
    double value = 0.0;
    friend bool operator==(const ParamChange&, const ParamChange&) = default;
};

/** The stereo sidechain input of a block, read only. */
struct SidechainBuffers {
    std::span<const float> left;
    std::span<const float> right;
};

/** Called by a processor during `process` for every parameter value that
    the plug-in changed itself. A plain function and its context, so that
    calling it allocates nothing.  [audio] */
class ParamOut {
public:
    using Function = void (*)(void* context, std::uint32_t id, double value) noexcept;
    ParamOut() = default;
    ParamOut(Function function, void* context) : function_(function), context_(context) {}
    void operator()(std::uint32_t id, double value) const noexcept {
        if (function_ != nullptr)
            function_(context_, id, value);
    }

private:
    Function function_ = nullptr;
    void* context_ = nullptr;
};

class PluginProcessor {
public:
    virtual ~PluginProcessor() = default;

    /** What the processor is, for logs and diagnostics.  [any] */
    virtual std::string debug_description() const = 0;

    virtual void set_transport(const PluginTransport& transport) noexcept = 0;

    virtual void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                         std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept = 0;

    virtual void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                                   std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                   ParamOut param_out) noexcept = 0;

    /** True when the blocks run outside this process (a sandbox child): a
        caller may then hand a block over with `post`, do other work, and
        take it back with `collect`, so that the blocks of several such
        processors run at the same time.  [any] */
    virtual bool runs_elsewhere() const noexcept { return false; }

    /** Hands a block over as `process` (no sidechain) or
        `process_sidechain` takes it, and returns without waiting for it.
        `collect` with the same channels must follow before the channels
        are read or the processor is called again; until then the channels
        are not touched. Here: the whole block at once. */
    virtual void post(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
                      std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                      ParamOut param_out) noexcept {
        if (sidechain != nullptr)
            process_sidechain(left, right, *sidechain, changes, events, param_out);
        else
            process(left, right, changes, events, param_out);
    }

    /** Takes the block `post` handed over back into the channels, waiting
        for it as `process` would, and reports the plug-in's own changes.
        Here: nothing, `post` did it all. */
    virtual void collect(std::span<float> left, std::span<float> right, ParamOut param_out) noexcept {
        (void)left;
        (void)right;
        (void)param_out;
    }

    /** True when `collect` would return without waiting: nothing is
        posted, the answer is in, or its wait is over. */
    virtual bool collect_ready() const noexcept { return true; }

    /** Clears running state (tails, delay lines); does nothing unless a
        format says otherwise. */
    virtual void reset() noexcept {}

    /** Whether blocks come from an offline render (true) or in real time. */
    virtual void set_offline(bool offline) noexcept { (void)offline; }
};

} // namespace orvella::plugins
