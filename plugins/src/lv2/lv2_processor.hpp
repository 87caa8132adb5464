#pragma once
/** Lv2Processor: the audio side of an activated LV2 plug-in, and its worker
    thread. Every buffer (audio, control, scratch, atom, work items) is made
    at activation; a block only copies into them.  [audio] */

#include "lv2/lv2_shared.hpp"

#include "orvella/plugins/plugin_processor.hpp"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace orvella::plugins {

class Lv2Processor final : public PluginProcessor {
public:
    static constexpr std::size_t atom_words = 1024;  // 8192 bytes per atom port

    /** Builds the buffers, starts the worker when the plug-in has one and
        connects every port. `instance` stays owned by the LV2 instance.
        [ui] */
    Lv2Processor(std::vector<Lv2Port> ports, std::shared_ptr<Lv2Cells> cells, lilv::Instance* instance,
                 std::size_t max_frames, std::shared_ptr<WorkRing> requests, std::shared_ptr<WorkRing> responses);
    /** Stops the worker (waiting for a work call in progress) and lets the
        instance be activated again.  [ui] */
    ~Lv2Processor() override;

    std::string debug_description() const override;
    void set_transport(const PluginTransport&) noexcept override {}
    void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept override;
    void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                           std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           ParamOut param_out) noexcept override;

    bool has_worker() const noexcept { return worker_interface_ != nullptr; }

private:
    struct AtomBuffer {
        std::uint32_t index = 0;
        bool input = false;
        bool midi = false;
        std::unique_ptr<std::uint64_t[]> words;
    };

    std::vector<Lv2Port> ports_;
    std::shared_ptr<Lv2Cells> cells_;
    lilv::Instance* instance_;
    std::size_t max_frames_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float*> input_pointers_;
    std::vector<const float*> output_pointers_;
    std::vector<float> controls_;
    std::vector<float> scratch_;
    std::vector<AtomBuffer> atoms_;
    std::uint32_t sequence_urid_ = 0;
    std::uint32_t chunk_urid_ = 0;
    std::uint32_t midi_urid_ = 0;
    int latency_port_ = -1;

    std::shared_ptr<WorkRing> requests_;
    std::shared_ptr<WorkRing> responses_;
    const LV2_Worker_Interface* worker_interface_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread worker_;
    WorkItem response_ {};  // the answer being delivered, off the stack
};

} // namespace orvella::plugins
