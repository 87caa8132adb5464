#pragma once
/** Vst2Processor: the audio side of an activated VST2 plug-in. Buffers, the
    512 MIDI records and their event list are made at activation and reused,
    so a block allocates nothing.  [audio] */

#include "vst2/vst2_library.hpp"

#include "orvella/plugins/plugin_processor.hpp"

#include <atomic>
#include <memory>
#include <vector>

namespace orvella::plugins {

class Vst2Processor final : public PluginProcessor {
public:
    static constexpr std::size_t event_room = 512;

    /** Negative channel counts are taken as 0; buffers hold `block_size`
        frames (at least 1).  [ui] */
    Vst2Processor(AEffect* effect, AEffectProcessProc process_function, bool accumulating,
                  std::shared_ptr<Vst2HostState> state, std::shared_ptr<std::atomic<bool>> alive,
                  std::int32_t inputs, std::int32_t outputs, std::size_t block_size);
    /** Clears the alive flag, so that the instance may stop the plug-in.  [ui] */
    ~Vst2Processor() override;
    Vst2Processor(const Vst2Processor&) = delete;
    Vst2Processor& operator=(const Vst2Processor&) = delete;

    std::string debug_description() const override;
    void set_transport(const PluginTransport& transport) noexcept override;
    void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept override;
    /** The same as `process`: a VST2 plug-in here has no sidechain. */
    void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                           std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           ParamOut param_out) noexcept override;
    void set_offline(bool offline) noexcept override;

private:
    AEffect* effect_;
    AEffectProcessProc process_function_;
    bool accumulating_;
    std::shared_ptr<Vst2HostState> state_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float*> input_pointers_;
    std::vector<float*> output_pointers_;
    std::vector<VstMidiEvent> events_;
    std::unique_ptr<VstEventsOf<event_room>> event_list_;
    bool last_playing_ = false;
};

} // namespace orvella::plugins
