#pragma once
/** ClapProcessor: the audio side of an activated CLAP plug-in. Buffers and
    event lists are made at activation and only cleared between blocks, so a
    block allocates nothing.  [audio] */

#include "clap/clap_plugin.hpp"

#include "orvella/plugins/plugin_processor.hpp"

#include <memory>
#include <vector>

namespace orvella::plugins {

/** Room of every kind of event this host makes or reads. */
union ClapAnyEvent {
    clap_event_header header;
    clap_event_param_value param;
    clap_event_note note;
    clap_event_midi midi;
};

class ClapProcessor final : public PluginProcessor {
public:
    static constexpr std::size_t input_room = 1024;
    static constexpr std::size_t output_room = 512;
    static constexpr std::size_t per_kind_limit = 512;

    ClapProcessor(std::shared_ptr<ClapPlugin> handle, const ClapPorts& ports, std::size_t max_frames);
    ~ClapProcessor() override;

    std::string debug_description() const override;
    void set_transport(const PluginTransport& transport) noexcept override;
    void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept override;
    void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                           std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           ParamOut param_out) noexcept override;
    void reset() noexcept override;

    std::uint64_t steady() const noexcept { return steady_; }

private:
    struct Port {
        std::vector<std::vector<float>> channels;
        std::vector<float*> pointers;
    };

    void block(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
               std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
               ParamOut param_out) noexcept;

    static std::uint32_t input_size(const clap_input_events* list);
    static const clap_event_header* input_get(const clap_input_events* list, std::uint32_t index);
    static bool output_push(const clap_output_events* list, const clap_event_header* event);

    std::shared_ptr<ClapPlugin> handle_;
    bool started_ = false;
    bool has_sidechain_port_ = false;
    std::size_t sidechain_port_ = 0;
    bool transport_set_ = false;
    clap_event_transport transport_ {};
    std::vector<Port> inputs_;
    std::vector<Port> outputs_;
    std::vector<clap_audio_buffer> input_descriptions_;
    std::vector<clap_audio_buffer> output_descriptions_;
    std::vector<ClapAnyEvent> input_events_;
    std::size_t input_count_ = 0;
    std::vector<ClapAnyEvent> output_events_;
    std::size_t output_count_ = 0;
    clap_input_events input_list_ {};
    clap_output_events output_list_ {};
    std::size_t main_input_ = 0;
    std::size_t main_output_ = 0;
    std::uint64_t steady_ = 0;
    bool sidechain_dirty_ = false;
};

/** A beat position as CLAP beat time: rounded half away from zero, NaN as
    0, held within the signed 64-bit range. */
std::int64_t clap_beat_time(double beats) noexcept;

} // namespace orvella::plugins
