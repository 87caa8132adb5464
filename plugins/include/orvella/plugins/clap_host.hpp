#pragma once
/** The CLAP host: plug-ins of that standard loaded in this process.

    `ClapInstance` is the `PluginInstance` of one created plug-in; its
    processor and the instance share the plug-in through a reference-counted
    handle, so that the plug-in is never destroyed while the audio thread may
    still call it. `scan_clap_file` lists a file's plug-ins without creating
    any.  [ui] */

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include "orvella/core/result.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::plugins {

struct ClapPlugin;

class ClapInstance final : public PluginInstance {
public:
    static Result<std::unique_ptr<ClapInstance>> load(const PluginDescriptor& descriptor);
    ~ClapInstance() override;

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
    bool is_gui_open() override { return gui_open_; }
    void raise_gui() override;
    bool has_sidechain() override;
    void set_sidechain_active(bool active) override { sidechain_active_ = active; }

private:
    ClapInstance(PluginDescriptor plugin, std::shared_ptr<ClapPlugin> handle);

    enum class GuiConfig { Unprobed, EmbeddedX11, FloatingX11 };

    /** Hides and destroys the plug-in's editor and drops the window. */
    void close_editor();

    PluginDescriptor plugin_;
    std::optional<PluginWindow> window_;
    GuiConfig gui_config_ = GuiConfig::Unprobed;
    std::shared_ptr<ClapPlugin> handle_;
    bool gui_open_ = false;
    bool sidechain_active_ = true;
};

/** The plug-ins that a CLAP file offers, in the order of its factory. */
Result<std::vector<PluginDescriptor>> scan_clap_file(const std::filesystem::path& path);

} // namespace orvella::plugins
