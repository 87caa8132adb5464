#pragma once
// An engine link that runs a stream of a given rate and keeps every buffer
// it was asked to preview, for tests of what the editors let the user hear.

#include "orvella/ui/document/document.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::ui::test {

using PreviewLog = std::shared_ptr<std::vector<engine::SharedAudio>>;

class PreviewEngine final : public EngineLink {
public:
    PreviewEngine(PreviewLog played, std::uint32_t rate) : played_(std::move(played)), rate_(rate) {}
    void update_project(const Project&, const std::optional<std::filesystem::path>&, engine::MediaPool&) override {}
    void poll_plugins() override {}
    std::vector<PluginStateEntry> save_plugin_states() override { return {}; }
    std::vector<PluginParamChange> take_plugin_param_changes() override { return {}; }
    bool take_rebuild_request() override { return false; }
    TransportView transport() const override { return {}; }
    std::optional<double> mix_loudness() const override { return std::nullopt; }
    void set_reference_offset_db(float) override {}
    void play_preview(engine::SharedAudio audio) override { played_->push_back(std::move(audio)); }
    std::uint32_t stream_rate() const override { return rate_; }

private:
    PreviewLog played_;
    std::uint32_t rate_;
};

/** `env` with an engine of `rate` whose previews land in the log given back.  */
inline PreviewLog with_preview_engine(DocumentEnv& env, std::uint32_t rate = 48000) {
    auto played = std::make_shared<std::vector<engine::SharedAudio>>();
    env.make_engine = [played, rate] { return std::make_unique<PreviewEngine>(played, rate); };
    return played;
}

} // namespace orvella::ui::test
