#pragma once
/** PluginInstance: the interface-thread side of a hosted plug-in, the
    notices it reports, and the stereo mapping that every in-process format
    host uses around its plug-in's processing call.

    An instance is used only on the thread that owns it (the interface
    thread, or the sandbox child's main thread). `activate` hands out at most
    one `PluginProcessor` at a time; while it exists `deactivate` gives false
    and changes nothing. Dropping the instance unloads the plug-in.  [ui] */

#include "orvella/plugins/plugin_processor.hpp"
#include "orvella/plugins/plugin_records.hpp"

#include "orvella/core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvella::plugins {

namespace request {
struct Restart {};         // deactivate and activate again
struct RescanParams {};    // the parameter list or texts changed
struct LatencyChanged {};  // `latency` gives another value now
struct GuiClosed {};       // the editor was closed by the user or the plug-in
struct ParamChanged {      // a change on the plug-in's side, for the interface
    std::uint32_t id = 0;
    double value = 0.0;
    friend bool operator==(const ParamChanged&, const ParamChanged&) = default;
};
struct Crashed {};         // the plug-in is dead; the instance stays, harmless
struct Key {               // a forwarded host shortcut pressed in the editor
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;
    friend bool operator==(const Key&, const Key&) = default;
};
inline bool operator==(Restart, Restart) { return true; }
inline bool operator==(RescanParams, RescanParams) { return true; }
inline bool operator==(LatencyChanged, LatencyChanged) { return true; }
inline bool operator==(GuiClosed, GuiClosed) { return true; }
inline bool operator==(Crashed, Crashed) { return true; }
} // namespace request

/** A notice from a plug-in; the variant index is its tag (0 to 6). */
using PluginRequest = std::variant<request::Restart, request::RescanParams, request::LatencyChanged,
                                   request::GuiClosed, request::ParamChanged, request::Crashed, request::Key>;

class PluginInstance {
public:
    virtual ~PluginInstance() = default;

    virtual std::string debug_description() const = 0;

    /** The descriptor the instance was loaded from (its own copy). */
    virtual const PluginDescriptor& descriptor() const = 0;
    virtual Result<std::unique_ptr<PluginProcessor>> activate(std::uint32_t sample_rate, std::size_t max_frames) = 0;
    /** True when inactive now (or already), false while the processor lives. */
    virtual bool deactivate() = 0;
    virtual std::vector<ParamDesc> params() = 0;
    virtual std::optional<double> param_value(std::uint32_t id) = 0;
    virtual std::optional<std::string> value_text(std::uint32_t id, double value) = 0;
    virtual void set_param(std::uint32_t id, double value) = 0;
    virtual std::uint32_t latency() = 0;
    virtual std::optional<std::vector<std::uint8_t>> save_state() = 0;
    virtual bool load_state(std::span<const std::uint8_t> state) = 0;
    virtual std::vector<PluginRequest> poll() = 0;
    virtual bool has_gui() = 0;
    /** Opening an open editor succeeds and does nothing. */
    virtual Status<> open_gui(const std::string& title) = 0;
    virtual void close_gui() = 0;
    virtual bool is_gui_open() = 0;
    virtual void raise_gui() = 0;
    virtual bool has_sidechain() { return false; }
    virtual void set_sidechain_active(bool active) { (void)active; }
};

/** Fills a plug-in's input buffers from the host pair: none untouched; one
    gets (left + right) * 0.5; two or more get left, then right for every
    further one. Every buffer holds at least `frames`.  [audio] */
void fill_plugin_inputs(std::span<float* const> inputs, const float* left, const float* right,
                        std::size_t frames) noexcept;

/** Copies a plug-in's outputs to the host pair: none leaves the host as it
    is; one goes to both; two or more give left and right, further unused.
    [audio] */
void copy_plugin_outputs(std::span<const float* const> outputs, float* left, float* right,
                         std::size_t frames) noexcept;

} // namespace orvella::plugins
