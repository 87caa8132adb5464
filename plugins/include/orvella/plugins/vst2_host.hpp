#pragma once
/** The VST2 host: plug-ins of that standard loaded in this process.

    `Vst2Instance` is the `PluginInstance` of one plug-in, driven through
    its dispatcher; what its processor and the plug-in's host callback share
    with it lives in one reference-counted host record. Libraries, once
    opened, stay loaded until the process ends. `scan_vst2_file` lists the
    plug-ins of one library (several for a shell library).

    The loading front creates instances with `Vst2Instance::create` and
    scans with `scan_vst2_file`.  [ui] */

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include "orvella/core/result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AEffect;

namespace orvella::plugins {

struct Vst2HostState;

class Vst2Instance final : public PluginInstance {
public:
    /** Loads the plug-in the descriptor names: its id is the unique id as
        hexadecimal ("invalid VST2 id" otherwise), its path the library. */
    static Result<std::unique_ptr<Vst2Instance>> create(const PluginDescriptor& descriptor);
    /** Closes an open editor; closes the plug-in unless its processor is
        still alive, in which case the plug-in is left open for good. */
    ~Vst2Instance() override;
    Vst2Instance(const Vst2Instance&) = delete;
    Vst2Instance& operator=(const Vst2Instance&) = delete;

    std::string debug_description() const override;
    const PluginDescriptor& descriptor() const override { return descriptor_; }
    Result<std::unique_ptr<PluginProcessor>> activate(std::uint32_t sample_rate, std::size_t max_frames) override;
    bool deactivate() override;
    std::vector<ParamDesc> params() override;
    std::optional<double> param_value(std::uint32_t id) override;
    /** Only the current value has a text: another value gives nothing. */
    std::optional<std::string> value_text(std::uint32_t id, double value) override;
    /** Does nothing: changes reach a VST2 plug-in only through `process`. */
    void set_param(std::uint32_t id, double value) override;
    std::uint32_t latency() override;
    /** "OV2C" and the plug-in's whole chunk, else "OV2P", the program (i32)
        and every parameter (f32), little-endian. */
    std::optional<std::vector<std::uint8_t>> save_state() override;
    bool load_state(std::span<const std::uint8_t> state) override;
    std::vector<PluginRequest> poll() override;
    bool has_gui() override;
    Status<> open_gui(const std::string& title) override;
    void close_gui() override;
    bool is_gui_open() override { return editor_.has_value(); }
    void raise_gui() override;

private:
    Vst2Instance(PluginDescriptor descriptor, AEffect* effect, std::shared_ptr<Vst2HostState> state);

    std::int32_t param_count() const noexcept;
    double current_value(std::int32_t index) const;
    void stop_plugin();

    PluginDescriptor descriptor_;
    std::vector<float> initial_values_;
    std::optional<PluginWindow> editor_;
    std::shared_ptr<Vst2HostState> state_;
    // The plug-in's own reference to the host record (its `user` field),
    // released after effClose.
    std::shared_ptr<Vst2HostState> plugin_reference_;
    std::shared_ptr<std::atomic<bool>> processor_alive_;
    AEffect* effect_ = nullptr;
    bool active_ = false;
    // The latency `poll` last told of: a change is told once.
    std::uint32_t polled_latency_ = 0;
};

/** The plug-ins that a VST2 library offers: none for a library without an
    entry; one per id for a shell library (at most 4097).  [ui] */
Result<std::vector<PluginDescriptor>> scan_vst2_file(const std::filesystem::path& path);

/** A descriptor id: the unique id as exactly eight upper-case hexadecimal
    digits (two's complement for negative ids).  [any] */
std::string vst2_id_text(std::int32_t unique_id);

/** The unique id of a descriptor id: up to eight hexadecimal digits after
    an optional "+", nothing else.  [any] */
std::optional<std::uint32_t> parse_vst2_id(std::string_view id) noexcept;

/** The version text of effGetVendorVersion: empty for v <= 0, the decimal
    digits joined by "." below 0x10000, else the bytes (the top one only
    when it is not 0, the last dropped when 0 after a non-zero top).  [any] */
std::string vst2_version_text(std::int32_t version);

/** Tags by category; an instrument gets "Instrument" alone.  [any] */
std::vector<std::string> vst2_category_tags(std::int32_t category, bool instrument);

} // namespace orvella::plugins
