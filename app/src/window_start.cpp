/*
 * Starts the window mode: turns the options, the preferences and the per-user folders into a
 * WindowStart, then into the AppStart the window runs from. prepare_window_start opens the
 * document and picks the audio back-end; start_window_mode connects the two through a
 * WindowAudioHost, hands everything to the App and runs it. The document moves from WindowStart
 * into the App, so whatever needs it from WindowStart has to come before window_app_start. Plugin
 * scans asked for by the window are followed by a thread of their own, which publishes progress
 * and result in an object shared under its lock.
 */
#include "window_start.hpp"

#include "logging.hpp"
#include "audio/device_probe.hpp"
#include "audio/window_audio_host.hpp"

#include "app_paths.hpp"
#include "audio/play_render.hpp"
#include "plugin_setup.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/core/freed_memory.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/version.hpp"
#include "orvella/midi/midi_ports.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/ui/dialogs/zenity_dialogs.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/crash_capture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvella::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_log_target = "orvella";

} // namespace

// Collects what depends on the process in one value, which prepare_window_start takes as an
// argument. run_program has called choose_profile by now, so a chosen profile folder is already
// set when the paths are looked up.
WindowStartEnvironment WindowStartEnvironment::from_process() {
    WindowStartEnvironment env;
    env.preferences_file = preferences_path();
    env.recovery = recovery_folder();
    env.peaks = untitled_peaks_folder();
    env.decoded = decoded_audio_folder();
    env.recordings = recordings_folder();
    // Being set is what counts: an empty value turns it on too.
    env.screenshot_effect = std::getenv("ORVELLA_SCREENSHOT_EFFECT") != nullptr;
    env.log_off = log_file_off();
    return env;
}

// Without a place for preferences there is no first run to speak of, so the answer is false. A
// status that cannot be read counts as an absent file.
bool is_first_run(const OptionalFolder& preferences_file) {
    if (!preferences_file)
        return false;
    std::error_code error;
    const auto status = fs::status(*preferences_file, error);
    return error || !fs::exists(status);
}

// Unset preferences become 256 frames and 2 channels each way, the defaults the usage text gives.
// save_audio in window_hooks fills in the same values, so a change here belongs there too.
io::StreamConfig stream_config_from(const ui::AudioPrefs& audio) {
    io::StreamConfig config;
    config.input_device = audio.input_device;
    config.output_device = audio.output_device;
    config.sample_rate = audio.sample_rate;
    config.buffer_size = audio.buffer_size.value_or(256);
    config.inputs = audio.inputs.value_or(2);
    config.outputs = audio.outputs.value_or(2);
    return config;
}

// A word that names no known back-end gives nullopt, just as no choice does.
std::optional<io::BackendKind> backend_choice(const ui::AudioPrefs& audio) {
    if (!audio.backend)
        return std::nullopt;
    return io::parse_backend_kind(*audio.backend);
}

// A document that fails to open is returned as an error; an unavailable back-end is just logged,
// and the window starts without it.
Result<WindowStart, ModeError> prepare_window_start(const WindowOptions& options, const WindowStartEnvironment& env,
                                                    const BackendMaker& backends, std::FILE* out) {
    // Decided before the file is read: only its absence makes a first run.
    const bool first_run = is_first_run(env.preferences_file);
    WindowStart start{ .first_run = first_run, .preferences = PreferencesStore(env.preferences_file) };
    const ui::Preferences& prefs = start.preferences.preferences();

    // newer_autosave is given these folders below, so the screenshot setting also takes the
    // recovery folder out of its sight.
    start.folders.recovery = env.screenshot_effect ? std::nullopt : env.recovery;
    start.folders.peaks = env.peaks;
    start.folders.decoded = env.decoded;
    start.folders.recordings = env.recordings;

    // The first project among the files counts: for `a.wav one.kesto two.kesto` the autosave is
    // looked up for one.kesto.
    std::optional<fs::path> project;
    for (const auto& file : options.files) {
        if (is_project_argument(file)) {
            project = fs::path(file);
            break;
        }
    }
    start.offer = ui::newer_autosave(project, start.folders);

    // Runs before the document is opened, which needs the database. The preferences and the
    // command line each have their own say in what is disabled.
    const plugins::Database database = prepare_plugins(prefs.ui.plugin_sandbox, prefs.ui.disable_plugins,
                                                       options.disable_third_party_plugins);
    if (start.offer) {
        // The files wait until the user has answered the offer.
        start.document = std::make_shared<ui::Document>(
            ui::Document::create(Project::create("Untitled", 48000), std::nullopt, start.folders, false));
    } else {
        auto opened = open_command_line_document(options.files, start.folders, database, out);
        if (!opened)
            return fail(std::move(opened).error());
        start.document = std::make_shared<ui::Document>(std::move(*opened));
    }

    auto backend = select_backend(backend_choice(prefs.audio), backends);
    if (backend)
        start.backend = std::move(*backend);
    else
        log::warn(k_log_target, "no audio back-end: " + backend.error().message());
    start.stream = stream_config_from(prefs.audio);
    start.recent = prefs.recent;
    start.ui = prefs.ui;
    // Changes the list in start, a copy of the stored one, so it has to follow the assignment of
    // start.recent above. A document without a path adds nothing.
    if (const auto& path = start.document->path)
        ui::add_recent_project(start.recent, *path);
    // Said on standard error already; Help › Log has nothing to show.
    if (env.log_off)
        start.document->push_notice(log_off_text(*env.log_off), ui::NoticeKind::Failure);
    return start;
}

// scratch is called just when there is no cache file, and its failure becomes the failure of this
// function.
Result<fs::path> scan_database_file(const OptionalFolder& cache_file, const std::function<Result<fs::path>()>& scratch) {
    if (cache_file)
        return *cache_file;
    auto folder = scratch();
    if (!folder)
        return fail(folder.error().message);
    return *folder / "orvella-plugins.json";
}

// Turns an unknown program path into an error with a text, so that the scan hook can report it
// like a failed database path.
Result<fs::path> scan_program(const std::optional<fs::path>& running_program) {
    if (!running_program)
        return fail("cannot find the orvella executable");
    return *running_program;
}

namespace {

// The watcher owns what the scan shares with it; its thread ends when the
// scan's result is in or the handle is dropped, whichever comes first.
class ScanWatch {
public:
    // The thread starts in the body, once every member it uses has been initialised.
    ScanWatch(plugins::ScanHandle scan, std::shared_ptr<plugins::ScanProgress> progress,
              std::shared_ptr<ui::PluginScanProgress> shown, std::chrono::milliseconds period)
        : scan_(std::move(scan)), progress_(std::move(progress)), shown_(std::move(shown)), period_(period) {
        thread_ = std::thread([this] { run(); });
    }
    // The thread works through this, so the object has to stay at one address; deleting the copies
    // rules out moves as well.
    ScanWatch(const ScanWatch&) = delete;
    ScanWatch& operator=(const ScanWatch&) = delete;
    // Setting stop_ under the mutex keeps the wake-up from falling between the watcher's test and
    // its wait. The join is needed even after run has returned, as destroying a joinable thread
    // ends the program. Whoever drops the handle must not hold shown's lock: the watcher may be
    // waiting for it, and the join would then never return.
    ~ScanWatch() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void show_share() {
        // Until the total is known a share would mean nothing, so the shown fraction is left
        // alone. The acquire load keeps the relaxed loads below from being moved ahead of it.
        if (!progress_->total_known.load(std::memory_order_acquire))
            return;
        const auto total = progress_->files_total.load(std::memory_order_relaxed);
        const auto done = progress_->files_done.load(std::memory_order_relaxed);
        // 3 of 12 files give 0.25. No files at all count as complete, which also avoids dividing
        // by zero, and min keeps the share at 1 or below.
        const float share = total == 0 ? 1.0f : static_cast<float>(std::min(done, total)) / static_cast<float>(total);
        const std::lock_guard lock(shown_->lock);
        shown_->fraction = share;
    }

    // Holds mutex_ except while waiting, so a stop request gets in between two passes. The first
    // pass comes before any wait, and a scan that is already done is reported at once.
    void run() {
        log::set_current_thread_name("plugin scan watch");
        std::unique_lock lock(mutex_);
        while (!stop_) {
            show_share();
            if (scan_.finished()) {
                std::optional<plugins::Database> found;
                // A failed scan leaves found empty but is still reported as finished, so a reader
                // learns the outcome from whether there is a database.
                if (auto database = scan_.join(); database) {
                    log::info(k_log_target, fmt::format("plugin scan finished: {} file(s)", database->files.size()));
                    found = std::move(*database);
                } else {
                    log::warn(k_log_target, "plugin scan: " + database.error().message);
                }
                // The three fields change under one lock, so a reader that holds it and sees
                // finished also sees the matching database.
                const std::lock_guard shown(shown_->lock);
                shown_->fraction = 1.0f;
                shown_->database = std::move(found);
                shown_->finished = true;
                return;
            }
            // Waits one period at most; a stop ends the wait early, and a spurious wake-up goes
            // back to waiting because stop_ is still false.
            wake_.wait_for(lock, period_, [this] { return stop_; });
        }
    }

    plugins::ScanHandle scan_;
    std::shared_ptr<plugins::ScanProgress> progress_;
    // Has a lock of its own for its readers; the watcher takes it while holding mutex_, in that
    // order.
    std::shared_ptr<ui::PluginScanProgress> shown_;
    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_, so a plain bool is enough.
    bool stop_ = false;
    std::thread thread_;
};

// Ends the progress of a scan that could not start; no database is set, so nobody goes on waiting
// for one.
void finish_at_once(ui::PluginScanProgress& progress) {
    const std::lock_guard guard(progress.lock);
    progress.finished = true;
}

} // namespace

// The shared_ptr<void> still runs ~ScanWatch when its last copy goes, so dropping the handle stops
// the watching and blocks until the thread has ended. If that happens before the result is in,
// shown is never marked finished.
std::shared_ptr<void> watch_plugin_scan(plugins::ScanHandle scan, std::shared_ptr<plugins::ScanProgress> progress,
                                        std::shared_ptr<ui::PluginScanProgress> shown,
                                        std::chrono::milliseconds period) {
    return std::make_shared<ScanWatch>(std::move(scan), std::move(progress), std::move(shown), period);
}

ui::AppHooks window_hooks(const PreferencesStore& preferences) {
    const PreferencesHooks store = preferences.hooks();
    ui::AppHooks hooks;
    // The function is copied into the hook because store is a local that is gone by the time the
    // hook runs.
    hooks.save_audio = [audio = store.audio](const ui::AudioPrefs& settings) {
        io::StreamConfig config;
        config.input_device = settings.input_device;
        config.output_device = settings.output_device;
        config.sample_rate = settings.sample_rate;
        config.buffer_size = settings.buffer_size.value_or(256);
        config.inputs = settings.inputs.value_or(2);
        config.outputs = settings.outputs.value_or(2);
        audio(backend_choice(settings), config);
    };
    hooks.save_recent = store.recent;
    hooks.save_ui = store.interface;
    // A null handle means that no scan is running; progress has been marked finished by then, so
    // the window need not tell the two failures apart.
    hooks.scan_plugins = [](std::vector<fs::path> folders, bool rescan,
                            std::shared_ptr<ui::PluginScanProgress> progress) -> std::shared_ptr<void> {
        const auto program = scan_program(plugins::current_exe());
        const auto database = scan_database_file(plugin_database_path(), [] { return scratch_dir(); });
        // If both lookups failed, the program's error is the one logged.
        if (!program || !database) {
            log::warn(k_log_target, "no plug-in scan: " + (!program ? program.error().message : database.error().message));
            finish_at_once(*progress);
            return nullptr;
        }
        plugins::ScanOptions options;
        options.database = *database;
        options.user_folders = std::move(folders);
        options.program = *program;
        options.rescan = rescan;
        auto scan_progress = std::make_shared<plugins::ScanProgress>();
        // scan_progress is passed as a copy, since the watcher below must read the same counters
        // that the scan updates.
        auto started = plugins::start_plugin_scan(std::move(options), scan_progress);
        if (!started) {
            log::warn(k_log_target, "no plug-in scan: " + started.error().message);
            finish_at_once(*progress);
            return nullptr;
        }
        return watch_plugin_scan(std::move(*started), std::move(scan_progress), std::move(progress));
    };
    return hooks;
}

// Leaves start without its document, which is moved out; the folders, the recent list and the
// other values are copied.
ui::AppStart window_app_start(WindowStart& start, std::shared_ptr<WindowAudioHost> audio) {
    ui::AppStart app_start;
    app_start.prefs = start.ui;
    app_start.recent = start.recent;
    app_start.hooks = window_hooks(start.preferences);
    app_start.environment = ui::StartEnvironment::from_process(plugin_loading().third_party_allowed);
    app_start.recovery = start.offer;
    app_start.document = std::move(start.document);
    app_start.folders = start.folders;
    app_start.crashes = ui::crashes_folder();
    // The probe gets its copy of audio before the pointer is moved into audio_host below; in the
    // other order it would receive null.
    app_start.device_probe = std::make_shared<SystemDeviceProbe>(audio);
    app_start.midi_inputs = midi::alsa_midi_system();
    app_start.audio_host = std::move(audio);
    app_start.file_dialogs = std::make_shared<ui::FileDialogService>(
        ui::FileDialogService::Options{ std::make_shared<ui::ZenityDialogs>() });
    return app_start;
}

Status<ModeError> start_window_mode(const WindowOptions& options, std::FILE* out) {
    log::info(k_log_target, std::string("Orvella starting version=") + k_version);
    // Before the preferences are read, so a failure from here on leaves a crash file.
    ui::install_panic_hook(log_file_path());
    // Before any thread starts: the window's frames drawn in software take and
    // free their scene memory each frame.
    keep_freed_memory_for_reuse();

    auto prepared = prepare_window_start(options, WindowStartEnvironment::from_process(), BackendMaker::system(), out);
    if (!prepared)
        return fail(std::move(prepared).error());
    // Refers into prepared, which lives until the function returns.
    WindowStart& start = *prepared;

    // The App holds the host and drops it before its documents, so the
    // stream never outlives the document it plays.
    auto audio = std::make_shared<WindowAudioHost>(window_processor_factory(), start.document.get());
    // Without a back-end the settings are still kept, so that the window
    // shows and saves what the preferences hold.
    audio->use_backend(std::move(start.backend));
    // Follows use_backend, so that the host has its back-end when it is asked for a stream.
    audio->open_stream(start.preferences.preferences().audio);

    // The host already holds the document's plain address. Moving the shared_ptr from start into
    // the App passes on the ownership and leaves the document where it is, so that address stays
    // valid.
    auto app = ui::App::create(window_app_start(start, std::move(audio)));
    // A control port that cannot be opened ends the start with an error before the window runs.
    if (options.control) {
        if (auto listening = app.restart_control_port(*options.control); !listening)
            return fail(ModeError(listening.error().message));
    }
    // Has to come before run_window, which takes the App over.
    if (start.first_run)
        app.set_first_run();

    auto ran = ui::run_window(std::move(app));
    // The tabs are closed, and the jobs they held let go: their renders
    // remove what they were writing before the program ends.
    ui::wait_for_render_threads(ui::k_render_stop_limit);
    // Looked at after the wait, so that renders are also given time to stop when the window ended
    // with an error.
    if (!ran)
        return fail(ModeError(ran.error().message));
    return k_ok;
}

} // namespace orvella::app
