#pragma once
/** The LV2 host: plug-ins of that standard loaded in this process through
    lilv, which is opened at run time (never linked), so the program runs
    without it and only LV2 plug-ins are missing.

    `scan_lv2_bundle` lists the plug-ins of one bundle folder (what the
    scanner child calls); `instantiate_lv2_plugin` loads one scanned plug-in
    (what the loading front and the sandbox child call). `Lv2Instance` reads
    only the plug-in's description when it is made; each `activate` creates
    the plug-in anew with that activation's rate and block length, and the
    control values live in the host so they carry over. Its editor is the
    plug-in's X11 UI embedded in a `PluginWindow`.  [ui] */

#include "orvella/plugins/plugin_instance.hpp"

#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::plugins {

namespace lilv {
struct Plugin;
struct Instance;
} // namespace lilv
struct Lv2Port;
struct Lv2Cells;
struct Lv2Features;
struct Lv2Ui;
struct Lv2UiInfo;

class Lv2Instance final : public PluginInstance {
public:
    /** Fails with the lilv text (not installed, poisoned) or "plugin not
        found by lilv". */
    static Result<std::unique_ptr<Lv2Instance>> create(const PluginDescriptor& descriptor);
    ~Lv2Instance() override;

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
    bool is_gui_open() override { return editor_ != nullptr; }
    void raise_gui() override;

private:
    Lv2Instance(PluginDescriptor plugin, std::vector<Lv2Port> ports, const lilv::Plugin* lilv_plugin);

    /** Closes the editor, then deactivates and frees the LV2 instance. */
    void free_instance();

    enum class UiLookup { NotYet, None, Found };

    PluginDescriptor plugin_;
    std::vector<Lv2Port> ports_;
    const lilv::Plugin* lilv_plugin_;  // owned by the world, valid for the run
    std::shared_ptr<Lv2Cells> cells_;
    lilv::Instance* instance_ = nullptr;
    std::unique_ptr<Lv2Features> features_;
    std::unique_ptr<Lv2Ui> editor_;
    UiLookup ui_lookup_ = UiLookup::NotYet;
    std::unique_ptr<Lv2UiInfo> ui_info_;
    std::uint32_t sample_rate_ = 48000;
    bool active_ = false;
    /** The latency the last `poll` saw, so that a change is noticed once. */
    std::uint32_t polled_latency_ = 0;
};

/** The plug-ins of one bundle folder, in lilv's order, each with `path` as
    given.  [any; the scanner child] */
Result<std::vector<PluginDescriptor>> scan_lv2_bundle(const std::filesystem::path& path);

/** The loading front's door to this host: `Lv2Instance::create`.  [ui] */
Result<std::unique_ptr<PluginInstance>> instantiate_lv2_plugin(const PluginDescriptor& descriptor);

} // namespace orvella::plugins
