/*
 * Builds the App from its start values and runs it frame by frame. logic applies due settings and
 * then runs tab_logic, which starts assistants' tool calls before the document polls and answers
 * them after it. ui gathers conditions and step callbacks, hands them to run_drawing_step and then
 * carries out the window commands queued meanwhile. A waiting tool call holds its document weakly,
 * so closing the project ends the call. The main window and the detached pane windows exchange
 * keys, repaint delay and placements through one shared cell, and each use is skipped when the
 * cell cannot be borrowed.
 */
#include "orvella/ui/frame/app.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/plugins/plugin_window.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "keys/keyboard_filters.hpp"
#include "orvella/ui/browser/media_browser.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "frame/detached_window.hpp"
#include "frame/pane_windows.hpp"
#include "frame/window_commands.hpp"
#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/ui/panes/show_panes.hpp"
#include "windows/export_window/export_window.hpp"
#include "effect_windows/drums/drum_shot.hpp"
#include "effect_windows/effect_shot.hpp"
#include "frame/frame_texts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>

namespace orvella::ui {

namespace {

using frame_texts::k_log_target;

// An unset variable and one set to an empty text both give nullopt, so a caller moves on to its
// next choice instead of working with an empty path.
std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

/** The window's toolkit as the settings reach it. */
class WindowToolkit final : public InterfaceToolkit {
public:
    // Both references must outlive the toolkit. logic makes one on its stack for each call, over
    // that frame's Ui and the App's own zoom_.
    WindowToolkit(editors::Ui& ui, float& zoom) : ui_(ui), zoom_(zoom) {}
    void apply_look(InterfaceLanguage language, const editors::Palette& palette) override {
        editors::set_language(language);
        editors::install_fonts(ui_);
        editors::set_theme(palette);
        ui_.set_visuals(editors::apply_visuals(palette));
        // The dark and the light style both get the text styles, after the visuals are set, so the
        // text does not depend on which of the two is in use.
        editors::text_styles(ui_.dark_style());
        editors::text_styles(ui_.light_style());
    }
    float zoom() const override { return ui_.zoom(); }
    // The new zoom goes to the App's field as well as to the Ui, which keeps the two equal; zoom()
    // reads back from the Ui alone.
    void set_zoom(float zoom) override {
        zoom_ = zoom;
        ui_.set_zoom(zoom);
    }
    void repaint_all_viewports() override { ui_.request_repaint(); }

private:
    editors::Ui& ui_;
    float& zoom_;
};

} // namespace

StartEnvironment StartEnvironment::from_process(bool plugins_allowed) {
    return { env_path("XDG_MUSIC_DIR"), env_path("HOME"), plugins_allowed };
}

PluginScan launch_plugin_scan(const AppHooks& hooks, std::vector<std::filesystem::path> folders, bool rescan) {
    PluginScan scan;
    // The progress object is shared: the hook gets a copy of the pointer, and
    // take_plugin_scan_result reads the result from it under its lock. Without a hook the scan has
    // progress but no handle.
    scan.progress = std::make_shared<PluginScanProgress>();
    if (hooks.scan_plugins)
        scan.handle = hooks.scan_plugins(std::move(folders), rescan, scan.progress);
    return scan;
}

// Moves the start values into a new App. The order matters where one value is built from another:
// the clock comes before `created`, the environment reader before the automation plans, and the
// document before the first tab's view.
App App::create(AppStart start) {
    App app;
    app.prefs_ = std::move(start.prefs);
    // The remembered tabs and recent projects come in from the preferences
    // file: made whole here, they compare with the open tabs' files and
    // open the same file whatever folder a later start runs in.
    for (auto& tab : app.prefs_.tabs)
        tab = whole_path(tab);
    for (auto& recent : start.recent)
        recent = whole_path(recent);
    app.layout_ = restore_pane_layout(app.prefs_);
    app.detached_ = app.prefs_.detached;

    app.plugins_allowed_ = start.environment.plugins_allowed;
    // Where plugins are not allowed plugin_scan_ stays empty, and take_plugin_scan_result then
    // returns at once.
    if (start.environment.plugins_allowed)
        app.plugin_scan_ = launch_plugin_scan(start.hooks, app.prefs_.plugin_dirs, false);

    // A control channel that cannot start does not stop the App: the reason is logged,
    // control_port_ stays empty and answer_tool_calls has nothing to do.
    if (app.prefs_.assistants) {
        auto port = start_control_channel(app.prefs_.assistants_port);
        if (port.ok())
            app.control_port_ = std::move(*port);
        else
            log::warn(k_log_target, "AI assistants: " + port.error().message);
    }

    const auto& env = start.environment;
    // The first folder that is set wins. With no music folder and a home of /home/u the browser
    // starts in /home/u, and with neither it starts at the root.
    app.browser_folder_ = env.music_folder ? *env.music_folder : env.home ? *env.home : std::filesystem::path("/");
    app.browser_.folder = app.browser_folder_;
    app.home_folder_ = env.home;

    app.shared_ = std::make_shared<UiSharedCell>();
    app.recent_ = std::move(start.recent);
    // Moved only now, because the plugin scan above still needed start.hooks.
    app.hooks_ = std::move(start.hooks);
    app.recovery_ = std::move(start.recovery);
    app.document_ = std::move(start.document);
    if (app.document_)
        app.view_.timeline = TimelineView::create(app.document_);
    app.folders_ = std::move(start.folders);
    app.document_env_ = std::move(start.document_env);
    app.audio_host_ = std::move(start.audio_host);
    app.file_dialogs_ = std::move(start.file_dialogs);
    app.clock_ = std::move(start.clock);
    // The quiet start is measured on the App's own clock.
    if (app.clock_)
        app.pacer_ = RepaintPacer(app.clock_());
    app.open_address_ = std::move(start.open_address);
    // The wall clock always has a source, the system's if none was given. clock_ may stay empty
    // instead, so code that reads it has to check first.
    app.wall_clock_ = start.wall_clock ? std::move(start.wall_clock)
                                       : [] { return std::chrono::system_clock::now(); };
    app.midi_routes_ = std::move(start.midi_routes);
    // One reading serves the pacer, the device watch and the automation plans, so all three count
    // from the same moment.
    const FrameClock::time_point created = app.clock_ ? app.clock_() : FrameClock::now();
    app.pacer_ = RepaintPacer(created);
    app.device_probe_ = std::move(start.device_probe);
    app.midi_system_ = std::move(start.midi_inputs);
    app.last_crash_ = std::move(start.last_crash);
    app.crashes_folder_ = std::move(start.crashes);
    app.list_crash_reports();
    if (app.device_probe_)
        app.device_watch_.emplace(created, app.device_probe_->midi_inputs(), app.device_probe_->midi_outputs());
    // Uses app.document_, since start.document has been moved from by now. The pointer may be null
    // here.
    app.view_ = app.new_tab_view(app.document_);
    app.environment_variable_ =
        start.environment_variable ? std::move(start.environment_variable) : process_environment();
    app.exit_process_ = std::move(start.exit_process);
    // Reads through the App's own environment_variable_, so a reader given at the start also
    // decides the screenshot and recording plans.
    auto plans = read_automation_plans(app.environment_variable_, created);
    app.screenshot_ = std::move(plans.screenshot);
    app.recording_ = std::move(plans.recording);
    app.automation_running_ = app.screenshot_ || app.recording_;
    // The text as read counts as saved: a start that only repaired the
    // layout stores it at the first check, one that changed nothing never.
    app.housekeeping_.saved_layout_text = app.prefs_.layout;
    app.housekeeping_.last_layout_check = FrameHost::Clock::now();
    return app;
}

// More than a query: the countdown found with the options is also kept in housekeeping_, so the
// window should be made from the options of the latest call.
MainWindowOptions App::window_options(std::optional<std::string_view> env_size) {
    auto options = main_window_options(prefs_, env_size);
    housekeeping_.maximize_countdown = options.maximize_countdown;
    return options;
}

// Stores all the preferences, not only the layout. Code that changed another field, such as
// prefs_.transport_bottom, calls this with the current layout text to have that field written.
void App::save_layout(std::optional<std::string> text) {
    // The stored settings are applied again on the next frame.
    settings_applied_ = false;
    prefs_.layout = text;
    // Has to follow prefs_.layout, or on_exit would find a difference and store the same layout
    // again. The text is copied above and moved here, as this is its last use.
    housekeeping_.saved_layout_text = std::move(text);
    if (hooks_.save_ui)
        hooks_.save_ui(prefs_);
}

// Starts the calls that have come in. A call is either answered at once or put in
// waiting_tool_calls_, where answer_waiting_tool_calls finishes it after the poll of this or a
// later frame.
void App::answer_tool_calls() {
    if (!control_port_)
        return;
    for (auto& call : control_port_->take_calls()) {
        // The document the call starts on, which its answer waits on.
        std::weak_ptr<Document> started_on = document_;
        // The weak pointer was taken before this line, so even a call that changes the active
        // document waits on the one it began with.
        ToolStart started = answer_tool_call(call.tool(), call.arguments());
        if (auto* answer = std::get_if<ToolResult<json>>(&started)) {
            call.answer(std::move(*answer));
            continue;
        }
        PendingTool& pending = std::get<PendingTool>(started);
        call.answer_by(pending.deadline());
        // Read before `pending` is moved into the list. It is the deadline the client has been
        // told, kept so that a later change can be noticed.
        const auto promised = pending.deadline();
        waiting_tool_calls_.push_back(WaitingToolCall{ std::move(call), std::move(started_on),
                                                       std::move(pending), promised });
    }
}

// Returns true once the call has been answered and can leave the list. cancel_taken makes the
// cancel run a single time, and `stopped` keeps whether it took hold; if it did not, the call goes
// on to be polled as usual.
bool App::take_tool_cancellation(WaitingToolCall& waiting, Document& document) {
    if (waiting.call.cancelled() && !waiting.cancel_taken) {
        waiting.cancel_taken = true;
        // Stopped as the Export window's Cancel stops it. A job that had
        // landed is kept, and answered as done.
        waiting.stopped = waiting.pending.cancel(document);
    }
    // The client wants no answer, but the connection waits for one: it
    // comes once what the job was writing is gone, which the client's
    // next call may look for.
    if (!waiting.stopped || renders_let_go_running())
        return false;
    waiting.call.answer(fail(std::string("cancelled")));
    return true;
}

// A call whose document is gone stays in the list here, because answer_waiting_tool_calls has an
// error answer for that case.
void App::take_tool_cancellations() {
    std::erase_if(waiting_tool_calls_, [](WaitingToolCall& waiting) {
        const std::shared_ptr<Document> document = waiting.document.lock();
        return document && take_tool_cancellation(waiting, *document);
    });
}

// Counts the cancellations not acted on yet. Once take_tool_cancellation has taken one it no
// longer counts, even while its answer is still held back.
std::size_t App::cancelled_tool_calls() const noexcept {
    return static_cast<std::size_t>(std::count_if(waiting_tool_calls_.begin(), waiting_tool_calls_.end(),
                                                  [](const WaitingToolCall& waiting) {
                                                      return waiting.call.cancelled() && !waiting.cancel_taken;
                                                  }));
}

// The predicate returns true only on paths where the call has been answered, so no call leaves the
// list without an answer. A new path has to keep to that.
void App::answer_waiting_tool_calls() {
    std::erase_if(waiting_tool_calls_, [](WaitingToolCall& waiting) {
        const std::shared_ptr<Document> document = waiting.document.lock();
        if (!document) {
            waiting.call.answer(
                fail(std::string("the project was closed before the call was answered")));
            return true;
        }
        // One that came while the document polled.
        if (take_tool_cancellation(waiting, *document))
            return true;
        // A stopped call is not polled again. Its one answer is the "cancelled" that
        // take_tool_cancellation gives when the renders have let go.
        if (waiting.stopped)
            return false;
        auto answer = waiting.pending.poll(*document);
        if (!answer) {
            if (auto progress = waiting.pending.progress(*document))
                waiting.call.tell_progress(std::move(*progress));
            // A wait that follows another has a limit of its own.
            if (waiting.pending.deadline() != waiting.promised) {
                // Keeps the new deadline as the promised one, so the client is told once for each
                // change. If a first wait ends at 10 s and the next at 30 s, answer_by gets 30 s
                // once and is then left alone until the deadline moves again.
                waiting.promised = waiting.pending.deadline();
                waiting.call.answer_by(waiting.promised);
            }
            return false;
        }
        waiting.call.answer(std::move(*answer));
        return true;
    });
}

// Names the waiting calls that report no progress. With two of them, "a" and "b", the tools part
// reads "a, b"; with none the result is nullopt and there is no line to show.
std::optional<std::string> App::assistant_work_line() const {
    std::string tools;
    for (const WaitingToolCall& waiting : waiting_tool_calls_) {
        const std::shared_ptr<Document> document = waiting.document.lock();
        // A job tells its progress, and its window shows it; a stopped one
        // only ends.
        if (!document || waiting.stopped || waiting.pending.progress(*document))
            continue;
        if (!tools.empty())
            tools += ", ";
        tools += waiting.call.tool();
    }
    if (tools.empty())
        return std::nullopt;
    // Translated first and filled afterwards, so the lookup uses the fixed sentence and a
    // translation can put the names where it needs them.
    return editors::fill_placeholders(editors::tr("An assistant's {tools} is running…"), { { "tools", tools } });
}

void App::logic(editors::Ui& ui, editors::NativeWindow& window) {
    // Every frame: the window can be made anew by the window system.
    plugins::set_host_window_id(window.host_window_id());
    WindowToolkit toolkit(ui, zoom_);
    apply_settings_if_due(toolkit);
    // Points at this frame's Ui only while tab_logic runs and is null again right after, so no
    // pointer to it is kept past the call.
    tool_call_ui_ = &ui;
    tab_logic();
    tool_call_ui_ = nullptr;
}

// Runs with or without an open document: the poll is guarded here, and the steps shown below check
// document_ themselves. Reopening comes first because it can change the tabs the later steps work
// on.
void App::tab_logic() {
    reopen_last_tabs();
    watch_devices();
    take_plugin_scan_result();
    hand_input_channels();
    take_note_edit_request();
    follow_selected_track();
    answer_tool_calls();
    // Before the poll, which lands what the jobs finished: a job its
    // client gave up on is stopped, not placed and then answered as done.
    take_tool_cancellations();
    if (document_)
        document_->poll();
    // After the poll, which takes in what the jobs finished.
    answer_waiting_tool_calls();
    stop_at_project_end();
    route_midi_output();
}

void App::reopen_last_tabs() {
    if (reopened_)
        return;
    // Set before the work starts, so the reopening is tried once, even if no tab could be opened.
    reopened_ = true;
    // The file of the document already open is passed along, so reopen_tabs can tell it from the
    // remembered tabs.
    std::vector<std::filesystem::path> open_paths;
    if (document_ && document_->path)
        open_paths.push_back(*document_->path);
    auto outcome = reopen_tabs(prefs_.tabs, prefs_.tab, open_paths, folders_, make_document_env());
    if (outcome.tabs.empty())
        return;
    const std::size_t first = tabs_.size();
    for (auto& reopened : outcome.tabs) {
        if (document_)
            reopened.document.engine->take_over_from(*document_->engine);
        auto document = std::make_shared<Document>(std::move(reopened.document));
        StoredTab tab;
        tab.view = new_tab_view(document);
        tab.document = std::move(document);
        tabs_.push_back(std::move(tab));
    }
    if (document_ && outcome.chosen && reopened_tabs_replace_first(outcome, *document_, recovery_.has_value())) {
        document_->remove_autosave();
        // outcome.chosen counts from the first reopened tab, while tabs_ may have held others
        // before. With one tab there already and a chosen value of 2, the index passed is 3.
        drop_tab(first + *outcome.chosen);
    }
}

void App::take_plugin_scan_result() {
    if (!plugin_scan_ || !plugin_scan_->progress)
        return;
    std::optional<plugins::Database> database;
    {
        // The lock lives inside the progress object, so it has to be released before plugin_scan_
        // is reset below, which may destroy that object. The inner block ends the lock's life in
        // time.
        const std::lock_guard lock(plugin_scan_->progress->lock);
        if (!plugin_scan_->progress->finished)
            return;
        database = std::move(plugin_scan_->progress->database);
    }
    // The scan is over: its handle goes, and with it the scan's threads.
    plugin_scan_.reset();
    if (!database || !document_)
        return;
    // Compares with the engine's present database, so it must run before set_plugin_database
    // replaces it.
    const std::size_t failed = newly_failed_plugin_files(plugin_database(*document_->engine), *database);
    document_->engine->set_plugin_database(std::move(*database));
    if (auto notice = failed_plugin_files_notice(failed))
        document_->push_notice(std::move(*notice), NoticeKind::Info);
}

void App::take_note_edit_request() {
    if (!document_)
        return;
    // Takes the request and clears it in one step, so it is acted on in one frame and not in each
    // one after.
    const auto clip = std::exchange(document_->note_edit_request, std::nullopt);
    if (!clip)
        return;
    // The clip is selected in any case. The docked Piano Roll is revealed only if neither the
    // timeline's own note editor nor a detached window is there to show it.
    view_.timeline.selected_clips = { *clip };
    if (view_.timeline_notes_open)
        return;
    if (std::find(detached_.begin(), detached_.end(), Pane::PianoRoll) != detached_.end())
        return; // shown in its own window already
    reveal_pane_tile(layout_, Pane::PianoRoll);
}

void App::stop_at_project_end() {
    if (!document_)
        return;
    Document& d = *document_;
    // A recording that is already stopping does not count as running when the end of the project
    // is judged.
    const bool recording_running = d.recording && !d.recording->stopping;
    const auto transport = d.engine->transport();
    const std::uint64_t position = playhead_at_project_rate(transport, d.project().sample_rate);
    if (!stops_at_project_end(d.project(), transport.playing, recording_running, position))
        return;
    // Stops in the same order as the PlayPause action: the playing flag, the Stop command, then
    // the seek back. play_start_ is the position at which that action last began to play.
    d.engine->set_playing(false);
    d.engine->send_transport(TransportCommand::Stop);
    if (prefs_.return_on_stop)
        d.engine->seek(play_start_);
}

void App::route_midi_output() {
    if (!document_)
        return;
    // No value means there is nothing to pass on. An empty list is different: it is an update, and
    // a sender already running must get it to let go of its old routes.
    auto routes = midi_routing_.update(document_->engine->midi_output_routes());
    if (!routes)
        return;
    // A route hook given at the start takes every update itself, and then no MidiOut is started.
    if (midi_routes_) {
        midi_routes_(std::move(*routes));
        return;
    }
    if (!midi_out_) {
        if (routes->empty())
            return; // no sender thread until a track sends out
        midi_out_ = midi::MidiOut::start();
    }
    midi_out_->set_routes(std::move(*routes));
}

// Returns true only when it applied the settings. save_layout clears settings_applied_, so each
// stored change brings the settings back through here at the next call.
bool App::apply_settings_if_due(InterfaceToolkit& toolkit) {
    if (settings_applied_)
        return false;
    // Upgraded in place before anything is applied, so the later steps work with the upgraded
    // keymap.
    Keymap::upgrade(prefs_.keymap);
    apply_interface_prefs(prefs_, toolkit);
    settings_applied_ = true;
    prefs_applied_ = true;
    after_settings_applied();
    return true;
}

std::chrono::milliseconds App::repaint_delay(FrameClock::time_point now, const FrameActivity& activity) {
    const auto delay = pacer_.delay(now, activity);
    // The other windows read the delay from the shared cell. If the cell is in use this copy is
    // skipped, and end_frame tries again with the final value.
    if (auto shared = shared_->try_borrow())
        shared->repaint_delay = delay;
    return delay;
}

void App::ui(editors::Ui& ui, editors::NativeWindow& window, FrameHost& host) {
    ++frame_number_;
    frame_window_ = &window;
    // On the App's own clock, which also timed its start.
    auto delay = repaint_delay();
    // The conditions are read before any drawing, so the steps are chosen from the state at the
    // start of the frame. The steps capture this call's locals by reference and must not be kept
    // after it returns.
    FrameConditions conditions;
    conditions.pointer_pressed =
        std::any_of(ui.input().events.begin(), ui.input().events.end(), [](const editors::InputEvent& e) {
            return e.kind == editors::InputEvent::Kind::Button && e.pressed;
        });
    for (const auto& event : ui.input().events)
        conditions.files_dropped = conditions.files_dropped || event.kind == editors::InputEvent::Kind::Drop;
    conditions.close_requested = window.close_requested();
    conditions.quit_underway = quit_confirmed_;
    conditions.tab_count = tabs_.size();
    conditions.palette_open = windows_.palette.open;
    conditions.modal_shown = modal_shown_last_frame(ui.context());
    conditions.strip_fit = strip_fit_request_;
    conditions.export_shown = document_ && export_window_shown(windows_.export_open, *document_);
    conditions.setup_open = setup_.open;
    conditions.setup_requested = setup_requested_;
    conditions.capturing_shortcut = preferences_.open && preferences_.capturing.has_value();
    conditions.preferences_windows_open =
        preferences_.open || preferences_.custom_theme_open || preferences_.capturing.has_value();
    conditions.whats_new_open = windows_.whats_new_open;
    conditions.assistants_open = assistants_open();
    WindowSteps steps;
    steps.import_dropped_files = [&] {
        // The layer gives each drop the pointer's last position.
        for (const auto& event : ui.input().events)
            if (event.kind == editors::InputEvent::Kind::Drop)
                import_dropped_files(event.paths, event.pos);
    };
    steps.intercept_close = [&] {
        // A window that is gone cannot be held open, so its work is kept instead. A close that is
        // only asked for can be called off.
        if (window.gone()) {
            keep_work_of_a_lost_window();
            return;
        }
        if (hold_window_close())
            window.cancel_close();
    };
    steps.update_title = [&] {
        if (auto title = new_window_title())
            window.set_title(*title);
    };
    steps.tab_strip = [&] {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // The strip sits under the menu, and under the transport too unless that is at the bottom.
        // With a menu 20 high and a transport 60 high it starts at 80, or at 20 with the transport
        // below.
        ImGui::SetNextWindowPos({ 0, menu_height_ + (prefs_.transport_bottom ? 0.0f : transport_height_) });
        ImGui::SetNextWindowSize({ display.x, ImGui::GetFrameHeightWithSpacing() + 8.0f });
        std::optional<TabRequest> made;
        if (ImGui::Begin("##tab-strip", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                                     ImGuiWindowFlags_NoSavedSettings))
            made = tab_strip();
        // Dear ImGui needs End after Begin whatever Begin returned. The tab request waits until
        // after it, so tabs do not change while the strip's window is still open.
        ImGui::End();
        strip_height_ = ImGui::GetFrameHeightWithSpacing() + 8.0f;
        if (made)
            carry_out_tab_request(*made);
    };
    steps.keys = [&](FrameActions& actions) { take_keys(ui, actions); };
    steps.recording_status = [this] { update_transport_status(); };
    steps.transport = [&](FrameActions& actions) { transport_panel(ui, actions); };
    steps.focus = [this] { clear_focus_marks(); };
    steps.requests = [&] { run_queued_actions(ui, host); };
    steps.file_dialog_answers = [this] { poll_file_dialogs(); };
    steps.fit_track_strip = [this] { fit_strip_to_content(central_area()); };
    steps.effect_browsers = [&] {
        const auto detached = [&](Pane pane) {
            return std::find(detached_.begin(), detached_.end(), pane) != detached_.end();
        };
        pane_effect_browsers(ui, rack_, detached(Pane::Mixer), strip_, detached(Pane::Strip));
    };
    steps.share_with_other_windows = [&] {
        share_with_other_windows(conditions.palette_open || conditions.capturing_shortcut);
    };
    steps.pane_windows = [&] { show_pane_windows(ui); };
    steps.export_window = [&] { export_window_step(ui); };
    steps.open_setup = [&] {
        // Cleared before the setup starts, so one request starts it once.
        setup_requested_ = false;
        start_setup(ui);
    };
    steps.setup_window = [&] { setup_window_step(ui); };
    steps.preferences_windows = [&] { preferences_step(ui); };
    steps.automation = [&] { automation(ui, window, host); };
    conditions.automation = screenshot_.has_value() || recording_.has_value() || effect_screenshot_requested() ||
                            drums::drum_screenshot_requested();
    conditions.newer_release = status_.update_window_open && status_.newer_version.has_value();
    steps.update_notice = [&] { update_window(ui, delay); };
    steps.update_prompt = [&] { update_question(ui); };
    conditions.crash_reports = crash_reports_due();
    conditions.feedback_open = feedback_open();
    steps.crash_reports = [&] { crash_reports_step(ui, delay); };
    steps.feedback_window = [&] { feedback_step(ui, delay); };
    steps.whats_new_window = [&] { whats_new_window(ui); };
    steps.open_whats_new_after_update = [this] { open_whats_new_after_update(); };
    steps.assistants_window = [&] { assistants_window(ui); };
    steps.update_check = [this] {
        poll_update_check();
        maybe_start_update_check();
    };
    add_bar_and_overlay_steps(ui, host, delay, steps);
    // Reset for each frame and set again by the tab strip step, so a frame that draws no strip
    // does not keep the last one's height.
    strip_height_ = 0.0f;
    // The second callback reads `delay` when it runs, so end_frame gets the value as the steps
    // have left it.
    PanesOnlyFrameParts parts([&](TimelineSettings& settings) { draw_panes(ui, settings); },
                              [&] { end_frame(host, delay); },
                              std::move(steps));
    run_drawing_step(parts, conditions, timeline_settings_, view_timeline_settings_,
                     [&](Action action) { run_action(ui, action); });
    // May be null, and the lookup below then answers null for each pane.
    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    // Comes after the drawing step, so the commands that actions queued during it, such as the
    // restore and focus of a detached pane, are carried out in the same frame.
    apply_window_commands(take_window_commands(), window,
                          [layer](Pane pane) { return layer ? layer->native_window(pane_window_id(pane)) : nullptr; },
                          window_on_x11());
    if (close_requested_)
        window.close();
    // The pointer is good only during this call, since the window belongs to the caller.
    frame_window_ = nullptr;
}

void App::share_with_other_windows(bool main_keyboard_taken) {
    auto shared = shared_->try_borrow();
    if (!shared)
        return;
    // Other windows stop playing and forwarding keys while the main window
    // waits for typed keys of its own, not whenever one of its fields is edited.
    share_keys(*shared, prefs_.keymap, main_keyboard_taken);
    merge_placement_reports(prefs_.pane_windows, shared->placement_reports);
}

namespace {

ImGuiID shown_pane_windows_key() {
    static const ImGuiID key = ImHashStr("shown-pane-windows");
    return key;
}

} // namespace

// Answers from the Ui's memory, which show_pane_windows fills, so code that has a Ui but no App
// can ask. Before the first store the list is empty.
std::vector<Pane> shown_pane_windows(const editors::Ui& ui) {
    const auto* shown = ui.find_memory<std::vector<Pane>>(shown_pane_windows_key());
    return shown != nullptr ? *shown : std::vector<Pane>{};
}

void App::show_pane_windows(editors::Ui& ui) {
    // Stored before the early return, so an empty list replaces the last one and panes that were
    // attached again are no longer reported.
    ui.store_memory(shown_pane_windows_key(), detached_);
    if (detached_.empty())
        return;
    // The windows draw between the main window's frames too: they hold the
    // views through a cell of their own, never through this frame's stack.
    auto views = std::make_shared<PaneViewCell>(PaneViews{ view_, timeline_settings_, note_editor_, rack_, false, &strip_, false,
                                                                    file_dialogs_.get() });
    for (const Pane pane : detached_) {
        const WindowState& state = pane_window_state(pane_window_states_, prefs_.pane_windows, pane);
        // The draw callback holds `this` and a share of the views. The App must therefore stay at
        // its address for as long as such a window can still draw.
        DetachedPaneWindow window{ state,
                                   [this, views, pane](editors::Ui& ui, TileRect area, bool& activity) {
                                       draw_detached_pane(ui, *views, pane, area, activity);
                                   },
                                   shared_, pane };
        editors::secondary_window(ui, pane_window_id(pane), pane_window_description(pane, state),
                                  [window = std::move(window)](editors::SecondaryFrame& frame) {
                                      detached_window_viewport(window, frame);
                                  });
    }
}

void App::browser_pane(editors::Ui& ui, TileRect area) {
    if (!document_)
        return;
    ImGui::SetCursorScreenPos({ area.x, area.y });
    if (ImGui::BeginChild("##browser-pane", { area.width, area.height }))
        media_browser_pane(ui, browser_, *document_, home_folder_);
    ImGui::EndChild();
}

void App::draw_detached_pane(editors::Ui& ui, PaneViewCell& views, Pane pane, TileRect area, bool& activity) {
    // The Browser draws from browser_ and home_folder_, which the views do not carry, so the App
    // draws this pane itself.
    if (pane == Pane::Browser) {
        browser_pane(ui, area);
        return;
    }
    detached_pane_ui(views, ui, pane, area, activity);
}

void App::draw_panes(editors::Ui& ui, TimelineSettings& settings) {
    const TileRect central = central_area();
    ImGui::SetNextWindowPos({ central.x, central.y });
    ImGui::SetNextWindowSize({ central.width, central.height });
    ImGui::Begin("##central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    // The mixer and the strip each keep a copy of the key bindings. Comparing first means the copy
    // is made only after the keymap has changed.
    for (PaneState* mixer : { &rack_, &strip_ })
        if (mixer->menu_bindings != prefs_.keymap.bindings)
            mixer->menu_bindings = prefs_.keymap.bindings;
    PaneViews views{ view_, settings, note_editor_, rack_, false, &strip_, false, file_dialogs_.get() };
    const auto own_window = show_panes(layout_, central,
                                       [&](Pane pane, TileRect area) {
        // Without a document the tile goes to pane_ui like the others, because browser_pane would
        // leave it blank.
        if (pane == Pane::Browser && document_) {
            browser_pane(ui, area);
            return;
        }
        pane_ui(views, ui, pane, area);
    });
    ImGui::End();
    // Waits until show_panes has returned and the window is ended, so a pane is not detached while
    // layout_ is still being walked.
    if (own_window)
        detach_pane(*own_window);
    // Files dragged from the Browser land as files dropped on the window do.
    if (auto drop = std::exchange(view_.timeline.media_drop, std::nullopt))
        import_dropped_files(drop->files, drop->pointer);
}

void App::on_exit() {
    // A quit remembered its tabs already; a close of the window did too,
    // and tabs the preferences hold already are not written again.
    if (!quitting_)
        remember_changed_tabs();
    // The layout is checked every 2 s while the window runs: a border moved
    // just before closing is kept too.
    if (auto text = write_layout_json(layout_); text != housekeeping_.saved_layout_text)
        save_layout(std::move(text));
}

void App::end_frame(FrameHost& host, std::chrono::milliseconds repaint_delay) {
    // Gives the free end_frame the current layout text and a way to store it. Saving through
    // save_layout keeps saved_layout_text in step.
    const LayoutStore store{ [this]() -> std::optional<std::string> { return write_layout_json(layout_); },
                             [this](std::optional<std::string> text) { save_layout(std::move(text)); } };
    ui::end_frame(housekeeping_, prefs_.window, host, store, repaint_delay);
    if (auto shared = shared_->try_borrow())
        shared->repaint_delay = repaint_delay;
}

// The parts are fractions of 255: 8 gives about 0.03, nearly black, and 180 gives about 0.71, so
// what lies behind shows through a little.
std::array<float, 4> App::clear_color() noexcept {
    return { 8.0f / 255.0f, 8.0f / 255.0f, 8.0f / 255.0f, 180.0f / 255.0f };
}

} // namespace orvella::ui
