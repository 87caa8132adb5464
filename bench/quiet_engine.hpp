#pragma once
// An engine link that plays nothing, and documents over it, for benchmarks
// that draw a document without running its audio.

#include <orvella/ui/document/document.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::bench {

class QuietEngine final : public ui::EngineLink {
public:
    void update_project(const Project&, const std::optional<std::filesystem::path>&, engine::MediaPool&) override {}
    void poll_plugins() override {}
    std::vector<ui::PluginStateEntry> save_plugin_states() override { return {}; }
    std::vector<ui::PluginParamChange> take_plugin_param_changes() override { return {}; }
    bool take_rebuild_request() override { return false; }
    ui::TransportView transport() const override { return shown; }
    std::optional<double> mix_loudness() const override { return std::nullopt; }
    void set_reference_offset_db(float) override {}
    void play_preview(engine::SharedAudio) override {}

    /** The transport it reports: stopped at 0 unless a benchmark says. */
    ui::TransportView shown{};
};

/** An unsaved document of `project` over a QuietEngine, with the system's
    environment otherwise.  [ui] */
inline ui::Document quiet_document(Project project) {
    ui::DocumentEnv env = ui::DocumentEnv::system();
    env.make_engine = [] { return std::make_unique<QuietEngine>(); };
    return ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false, env);
}

} // namespace orvella::bench
