#pragma once
/** Vst3Processor: the audio side of an activated VST3 plug-in. Buffers,
    pointer arrays, both parameter-change lists and the event list are made
    at activation, so a block allocates nothing.  [audio] */

#include "vst3/vst3_objects.hpp"

#include "orvella/plugins/plugin_processor.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::plugins {

/** What activation found out for the processor. */
struct Vst3ProcessorSetup {
    std::size_t input_channels = 0;
    std::size_t output_channels = 0;
    std::size_t sidechain_channels = 0;
    std::size_t max_frames = 1;
    double sample_rate = 48000.0;
    bool has_sidechain = false;
    /** 16 channels × 130 controllers (0-127, 128 channel pressure, 129
        pitch bend); empty without a MIDI mapping. */
    std::vector<std::optional<std::uint32_t>> cc_map;
};

class Vst3Processor final : public PluginProcessor {
public:
    static constexpr std::size_t controllers_per_channel = 130;

    Vst3Processor(Vst3Ref<vst3::IAudioProcessor> processor, Vst3ProcessorSetup setup,
                  std::shared_ptr<std::atomic<bool>> running);
    ~Vst3Processor() override;

    std::string debug_description() const override { return "Vst3Processor { .. }"; }
    void set_transport(const PluginTransport& transport) noexcept override;
    void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept override;
    void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                           std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           ParamOut param_out) noexcept override;

private:
    using Channels = std::vector<std::vector<float>>;

    void block(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
               std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
               ParamOut param_out) noexcept;
    void add_midi(std::span<const dsp::MidiEvent> events, std::size_t frames) noexcept;

    Vst3Ref<vst3::IAudioProcessor> processor_;
    Vst3ProcessorSetup setup_;
    Channels inputs_, outputs_, sidechain_;
    std::vector<float*> input_ptrs_, output_ptrs_, sidechain_ptrs_;
    Vst3ParamChanges* params_in_ = nullptr;
    Vst3ParamChanges* params_out_ = nullptr;
    Vst3Events* events_ = nullptr;
    std::shared_ptr<std::atomic<bool>> running_;
    vst3::ProcessContext context_ {};
    bool sidechain_filled_ = false;
    bool processing_ = false;
};

} // namespace orvella::plugins
