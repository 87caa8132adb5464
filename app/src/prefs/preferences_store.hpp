#pragma once
/** Start-up's side of the preferences: the file is loaded once before the
    window opens and the record kept for the run in one cell; the window gets
    copies and three hooks through which every later change is stored and the
    whole file rewritten. The command-line modes that load plug-ins read the
    file for the plug-in settings only and never save it.

    The cell has no lock: it lives on the interface thread, and no two hooks
    run at once.  [ui] */

#include "orvella/io/backend_kind.hpp"
#include "orvella/io/stream.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::app {

/** The three ways the window hands a change back. Each stores its part of the
    record and saves the whole file.  [ui] */
struct PreferencesHooks {
    /** The audio settings just applied: the back-end in use (none: no
        back-end) and the stream asked for. */
    std::function<void(std::optional<io::BackendKind>, const io::StreamConfig&)> audio;
    /** The window's whole recent projects list. */
    std::function<void(const std::vector<std::filesystem::path>&)> recent;
    /** The window's whole interface record. */
    std::function<void(const ui::UiPrefs&)> interface;
};

class PreferencesStore {
public:
    /** Loads the file at `path` (none: defaults, nothing ever saved).  [ui] */
    explicit PreferencesStore(std::optional<std::filesystem::path> path);

    /** Loads the file of this run's configuration folder.  [ui] (start-up) */
    static PreferencesStore load_for_window();

    const ui::Preferences& preferences() const noexcept { return cell_->preferences; }

    /** Hooks that share this store's cell; they stay usable after the store
        object itself is gone.  [ui] */
    PreferencesHooks hooks() const;

private:
    struct Cell {
        ui::PreferencesFile file;
        ui::Preferences preferences;
    };
    std::shared_ptr<Cell> cell_;
};

/** The `audio` part the audio hook stores: the back-end's display name (absent
    without one), the devices and rate as given, and always the buffer size
    and channel counts.  [any] */
ui::AudioPrefs audio_prefs_from(std::optional<io::BackendKind> backend,
                                const io::StreamConfig& config);

/** The plug-in settings of the preferences, for the modes that scan or host
    plug-ins: read, never saved.  [ui] */
struct PluginPreferences {
    bool plugin_sandbox = true;
    bool disable_plugins = false;
    std::vector<std::filesystem::path> plugin_dirs{};
};
PluginPreferences load_plugin_preferences();

} // namespace orvella::app
