/*
 * Loads the preferences into a shared cell that holds both the file object and the record, and
 * builds the hooks that edit it. Each hook replaces one part of the record and then saves the
 * whole of it. The parts it leaves alone are therefore written back as the cell holds them.
 */
#include "prefs/preferences_store.hpp"

#include "app_paths.hpp"

namespace orvella::app {

namespace fs = std::filesystem;

PreferencesStore::PreferencesStore(std::optional<fs::path> path)
    : cell_(std::make_shared<Cell>(Cell{ ui::PreferencesFile(std::move(path)), {} })) {
    // `path` was moved from in the initializer, so from here on the file is reached through the
    // cell.
    cell_->preferences = cell_->file.load();
}

PreferencesStore PreferencesStore::load_for_window() {
    return PreferencesStore(preferences_path());
}

ui::AudioPrefs audio_prefs_from(std::optional<io::BackendKind> backend,
                                const io::StreamConfig& config) {
    ui::AudioPrefs audio;
    if (backend)
        audio.backend = std::string(io::display_name(*backend));
    audio.input_device = config.input_device;
    audio.output_device = config.output_device;
    audio.sample_rate = config.sample_rate;
    audio.buffer_size = config.buffer_size;
    audio.inputs = config.inputs;
    audio.outputs = config.outputs;
    return audio;
}

PreferencesHooks PreferencesStore::hooks() const {
    // The lambdas capture this copy of the pointer and not `this`, so each hook keeps the cell
    // alive by itself.
    std::shared_ptr<Cell> cell = cell_;
    PreferencesHooks h;
    h.audio = [cell](std::optional<io::BackendKind> backend, const io::StreamConfig& config) {
        cell->preferences.audio = audio_prefs_from(backend, config);
        cell->file.save(cell->preferences);
    };
    h.recent = [cell](const std::vector<fs::path>& recent) {
        cell->preferences.recent = recent;
        cell->file.save(cell->preferences);
    };
    h.interface = [cell](const ui::UiPrefs& prefs) {
        cell->preferences.ui = prefs;
        cell->file.save(cell->preferences);
    };
    return h;
}

PluginPreferences load_plugin_preferences() {
    ui::PreferencesFile file(preferences_path());
    ui::UiPrefs prefs = file.load().ui;
    return PluginPreferences{ prefs.plugin_sandbox, prefs.disable_plugins,
                              std::move(prefs.plugin_dirs) };
}

} // namespace orvella::app
