#include "orvella/ui/document/document.hpp"

#include "orvella/engine/engine.hpp"

namespace orvella::ui {

namespace {

// The document's side of a real engine. The graph update from the project and
// the plug-in services are being added to the engine now; until they land this
// link holds the engine, reads its transport and plays previews, and leaves
// the graph as it is.
class EngineHandleLink final : public EngineLink {
public:
    EngineHandleLink() : engine_(engine::Engine::create(std::nullopt)) {}

    void update_project(const Project& project, const std::optional<std::filesystem::path>&,
                        engine::MediaPool&) override {
        engine_.project_rate = project.sample_rate;
    }
    void poll_plugins() override {}
    std::vector<PluginStateEntry> save_plugin_states() override { return {}; }
    std::vector<PluginParamChange> take_plugin_param_changes() override { return {}; }
    bool take_rebuild_request() override { return false; }
    TransportView transport() const override {
        // get_position already answers in project frames.
        return { engine_.playing, engine_.get_position(), 0 };
    }
    std::optional<double> mix_loudness() const override { return std::nullopt; }
    void set_reference_offset_db(float) override {}
    void play_preview(engine::SharedAudio audio) override { engine_.preview.play(std::move(audio)); }

private:
    engine::Engine engine_;
};

} // namespace

std::unique_ptr<EngineLink> make_engine_link() { return std::make_unique<EngineHandleLink>(); }

} // namespace orvella::ui
