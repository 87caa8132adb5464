#pragma once
/** The window mode's start: everything the main window needs before it
    opens (preferences, folders, plug-in set-up, the first project or an offer
    to recover unsaved work, the audio back-end and stream, the callbacks that
    store settings, the optional assistants' port), then the window loop.

    The decisions are split from the doing so that a test can run them on
    folders and back-ends of its own. Everything runs on the main thread,
    which becomes the window's interface thread.  [ui] */

#include "orvella/app/command_line.hpp"
#include "audio/window_audio_host.hpp"
#include "mode_error.hpp"
#include "prefs/preferences_store.hpp"
#include "orvella/core/result.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/plugins/plugin_scanner.hpp"
#include "orvella/ui/frame/app.hpp"

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::app {

using OptionalFolder = std::optional<std::filesystem::path>;

/** What a start reads of the world. */
struct WindowStartEnvironment {
    OptionalFolder preferences_file{};
    OptionalFolder recovery{};
    OptionalFolder peaks{};
    OptionalFolder decoded{};
    OptionalFolder recordings{};
    /** ORVELLA_SCREENSHOT_EFFECT is set: a picture run keeps no recovery copies. */
    bool screenshot_effect = false;
    /** Why this run has no log file (log_file_off), for the window's notices. */
    std::optional<std::string> log_off{};

    /** This run's folders and variables.  [ui] */
    static WindowStartEnvironment from_process();
};

/** A first run: there is a preferences path and no file can be found there.
    A file that exists but does not read is no first run.  [ui] */
bool is_first_run(const OptionalFolder& preferences_file);

/** The stream the preferences ask for: devices and rate as stored, else
    256 frames, 2 inputs and 2 outputs.  [any] */
io::StreamConfig stream_config_from(const ui::AudioPrefs& audio);

/** The stored back-end name as a kind; none (the automatic choice) when
    absent or unknown.  [any] */
std::optional<io::BackendKind> backend_choice(const ui::AudioPrefs& audio);

/** Everything decided and made before the window. */
struct WindowStart {
    bool first_run = false;
    PreferencesStore preferences;
    ui::AppFolders folders{};
    std::optional<ui::RecoveryOffer> offer{};
    /** Shared with the window; boxed, so the stream's callback source keeps
        its address. */
    std::shared_ptr<ui::Document> document{};
    /** None when no back-end could be made. */
    std::unique_ptr<io::Backend> backend{};
    io::StreamConfig stream{};
    std::vector<std::filesystem::path> recent{};
    ui::UiPrefs ui{};
};

/** The start up to the stream: first-run test, preferences, folders,
    recovery offer, plug-in set-up, the first document (files opened unless
    an offer comes first), back-end and stream settings, recent list. A
    project argument that cannot be opened ends it with "cannot open {path}:
    ...".  [ui] */
Result<WindowStart, ModeError> prepare_window_start(const WindowOptions& options, const WindowStartEnvironment& env,
                                                    const BackendMaker& backends, std::FILE* out);

/** The file a plug-in scan keeps its findings in: `cache_file` when the
    cache folder is known, else "orvella-plugins.json" in this process's
    private scratch folder: never in the shared temporary folder, where
    another user could plant one and choose which plug-in files load.  [ui] */
Result<std::filesystem::path> scan_database_file(const OptionalFolder& cache_file,
                                                 const std::function<Result<std::filesystem::path>()>& scratch);

/** The program a scan starts its scanner children with: this one. When its
    path is unknown, "cannot find the orvella executable": a bare name would
    be looked up in PATH, which the environment chooses.  [any] */
Result<std::filesystem::path> scan_program(const std::optional<std::filesystem::path>& running_program);

/** Shows a running scan in the window's progress cell: a watcher thread
    copies the share of files examined about every `period` and marks the
    cell finished once the scan's result is in (a failed scan is logged).
    Dropping the returned handle stops the watcher at once; the scan itself
    runs on to its end (each file is bounded by the scanner's limit) and
    saves what it found.  [ui] */
std::shared_ptr<void> watch_plugin_scan(plugins::ScanHandle scan, std::shared_ptr<plugins::ScanProgress> progress,
                                        std::shared_ptr<ui::PluginScanProgress> shown,
                                        std::chrono::milliseconds period = std::chrono::milliseconds(100));

/** The window's callbacks: each store changes its part of the preferences
    and saves the file; a scan finds its program and database file and runs
    the scanner in the background, shown through `watch_plugin_scan` (no
    program or database file: logged, nothing starts).  [ui] */
ui::AppHooks window_hooks(const PreferencesStore& preferences);

/** What the application object starts with after `start` (its document
    taken): the settings, recent list and offer, the window's callbacks,
    whether plug-ins of other makers may load as the plug-in set-up left it,
    `audio` with its device probe, the MIDI inputs and the file dialogs.  [ui] */
ui::AppStart window_app_start(WindowStart& start, std::shared_ptr<WindowAudioHost> audio);

/** The whole window mode: returns when the window closed.  [ui] */
Status<ModeError> start_window_mode(const WindowOptions& options, std::FILE* out);

} // namespace orvella::app
