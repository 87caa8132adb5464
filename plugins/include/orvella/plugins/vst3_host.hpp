#pragma once
/** The VST3 host: plug-ins of that standard loaded in this process (the
    program itself or the sandbox child, which runs the same code).

    `Vst3Instance` is the `PluginInstance` of one component with its edit
    controller, when it has one; its `Vst3Processor` and the instance share
    only the "running" flag, and an instance dropped while its processor
    lives leaves the plug-in alive for that processor. Modules stay loaded
    for the rest of the process.  [ui] */

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include "orvella/core/result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::plugins {

namespace vst3 {
class IComponent;
class IEditController;
class IPlugView;
} // namespace vst3
class Vst3HostApp;
class Vst3Handler;
class Vst3Frame;

class Vst3Instance final : public PluginInstance {
public:
    /** Loads the module of `descriptor.path` and creates the class whose id
        `descriptor.id` writes in hexadecimal.  [ui] */
    static Result<std::unique_ptr<Vst3Instance>> create(const PluginDescriptor& descriptor);
    ~Vst3Instance() override;
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    std::string debug_description() const override;
    const PluginDescriptor& descriptor() const override { return plugin_; }
    Result<std::unique_ptr<PluginProcessor>> activate(std::uint32_t sample_rate, std::size_t max_frames) override;
    bool deactivate() override;
    std::vector<ParamDesc> params() override;
    std::optional<double> param_value(std::uint32_t id) override;
    std::optional<std::string> value_text(std::uint32_t id, double value) override;
    void set_param(std::uint32_t id, double value) override;
    std::uint32_t latency() override;
    std::optional<std::vector<std::uint8_t>> save_state() override;
    bool load_state(std::span<const std::uint8_t> state) override;
    std::vector<PluginRequest> poll() override;
    bool has_gui() override;
    Status<> open_gui(const std::string& title) override;
    void close_gui() override;
    bool is_gui_open() override { return editor_.has_value(); }
    void raise_gui() override;
    bool has_sidechain() override;
    void set_sidechain_active(bool active) override { sidechain_active_ = active; }

    /** The last known normalized value of every parameter, by id. */
    const std::map<std::uint32_t, double>& known_values() const noexcept { return values_; }

private:
    Vst3Instance() = default;

    /** The open editor: its window, the plug-in's view (one reference) and
        the frame given to the view (one reference). */
    struct Editor {
        PluginWindow window;
        vst3::IPlugView* view = nullptr;
        Vst3Frame* frame = nullptr;
    };

    /** (id, normalized value) of every parameter, in index order. */
    std::vector<std::pair<std::uint32_t, double>> read_param_values();
    /** Runs the due timers and ready descriptors, carries out a resize and
        serves the window; true when the user closed it. */
    bool serve_editor(std::vector<PluginRequest>& out);

    PluginDescriptor plugin_;
    std::optional<Editor> editor_;
    std::optional<bool> gui_support_;
    vst3::IComponent* component_ = nullptr;
    Vst3HostApp* host_app_ = nullptr;
    Vst3Handler* handler_ = nullptr;
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
    std::map<std::uint32_t, double> values_;
    // The unit each parameter's info gives, as `params` last read them.
    std::map<std::uint32_t, std::string> units_;
    bool units_read_ = false;
    vst3::IEditController* controller_ = nullptr;
    bool separate_controller_ = false;
    bool active_ = false;
    bool sidechain_active_ = true;
};

/** The loading front's entry for VST3: `Vst3Instance::create` behind the
    common interface.  [ui] */
Result<std::unique_ptr<PluginInstance>> instantiate_vst3(const PluginDescriptor& descriptor);

/** The audio classes that the module at `path` offers, in its factory's
    order; the module stays loaded. Fails only when the module cannot be
    loaded.  [any] */
Result<std::vector<PluginDescriptor>> scan_vst3_module(const std::filesystem::path& path);

} // namespace orvella::plugins
