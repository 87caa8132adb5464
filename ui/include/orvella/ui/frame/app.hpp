#pragma once
/** The main window's application object: built once at start by
    `App::create`, then owned by the window loop, which runs its hooks on the
    interface thread every frame.

    Holds the pane layout, the interface preferences, the panes shown in
    windows of their own, the shared state other windows reach, the
    assistants' control port, the background plug-in scan and the duties of
    the frame's end.  [ui] */

#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/native_window.hpp"
#include "orvella/midi/midi_inputs.hpp"
#include "orvella/midi/midi_out.hpp"
#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/browser/media_browser.hpp"
#include "orvella/ui/control/control_port.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/frame/app_services.hpp"
#include "orvella/ui/frame/drawing_step.hpp"
#include "orvella/ui/frame/end_of_frame.hpp"
#include "orvella/ui/frame/frame_logic.hpp"
#include "orvella/ui/frame/main_window.hpp"
#include "orvella/ui/frame/notices_overlay.hpp"
#include "orvella/ui/frame/project_requests.hpp"
#include "orvella/ui/frame/recovery_offer.hpp"
#include "orvella/ui/frame/screens.hpp"
#include "orvella/ui/frame/video_capture.hpp"
#include "orvella/ui/keys/ui_shared.hpp"
#include "orvella/ui/menus/command_palette.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/state/pane_layout.hpp"
#include "orvella/ui/tabs/tab_view.hpp"
#include "orvella/ui/transport/transport_status.hpp"
#include "orvella/ui/windows/preferences_state.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"
#include "orvella/ui/windows/whats_new_range.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

/** How far the background plug-in scan has come; filled by the scan's
    threads, read by the frame. */
struct PluginScanProgress {
    std::mutex lock;
    float fraction = 0.0f; ///< guarded by `lock`
    bool finished = false; ///< guarded by `lock`
    /** What a finished scan found; none when it failed. Guarded by `lock`. */
    std::optional<plugins::Database> database{};
};

/** What the program entry hands the application object to store its
    settings and start work of its own. */
struct AppHooks {
    std::function<void(const AudioPrefs&)> save_audio{};
    std::function<void(const std::vector<std::filesystem::path>&)> save_recent{};
    std::function<void(const UiPrefs&)> save_ui{};
    /** Called with the audio host after the App changed the audio
        settings. */
    std::function<void(AudioHost&)> audio_settings{};
    /** Starts the scan of the folders (all files again when `rescan`) and
        returns its handle; dropping the handle ends the scan. */
    std::function<std::shared_ptr<void>(std::vector<std::filesystem::path> folders, bool rescan,
                                        std::shared_ptr<PluginScanProgress> progress)>
        scan_plugins{};
};

struct PluginScan {
    std::shared_ptr<void> handle{};
    std::shared_ptr<PluginScanProgress> progress{};
};

/** Starts a scan through `scan_plugins` with a fresh progress cell.  [ui] */
PluginScan launch_plugin_scan(const AppHooks& hooks, std::vector<std::filesystem::path> folders, bool rescan);

/** The environment a start reads, passed in so a test sets it. */
struct StartEnvironment {
    std::optional<std::filesystem::path> music_folder{}; ///< the XDG user folder MUSIC
    std::optional<std::filesystem::path> home{};
    /** Plug-ins of other makers may load (the program entry's setting). */
    bool plugins_allowed = true;

    /** From the process: XDG_MUSIC_DIR and HOME.  [ui] */
    static StartEnvironment from_process(bool plugins_allowed);
};

struct AppStart {
    UiPrefs prefs{};
    std::vector<std::filesystem::path> recent{};
    AppHooks hooks{};
    StartEnvironment environment{};
    /** Unsaved work to offer before anything else. */
    std::optional<RecoveryOffer> recovery{};
    /** The first project; the audio stream plays it too. */
    std::shared_ptr<Document> document{};
    /** The folders every new or opened document gets. */
    AppFolders folders{};
    /** What documents the App makes or opens take (none: the system's). */
    std::function<DocumentEnv()> document_env{};
    std::shared_ptr<AudioHost> audio_host{};
    std::shared_ptr<FileDialogs> file_dialogs{};
    /** The monotonic clock of the repaint delay (none: the steady clock). */
    std::function<std::chrono::steady_clock::time_point()> clock{};
    /** Opens a web address in the browser (none: the desktop's opener). */
    std::function<void(const std::string&)> open_address{};
    /** The wall clock the age of an autosave is told by (none: the
        system's). */
    std::function<std::chrono::system_clock::time_point()> wall_clock{};
    /** Hands the live MIDI output its routes (none: the App's own sender
        over the system's sequencer, started at the first routes).  [ui] */
    std::function<void(std::vector<midi::MidiRoute>)> midi_routes{};
    /** Reads the sound cards, the stream's figures and the MIDI ports for
        the device watch (none: no watch).  [ui] */
    std::shared_ptr<DeviceProbe> device_probe{};
    /** The sequencer the live MIDI inputs listen through (none: no live
        MIDI input).  [ui] */
    std::optional<midi::MidiSystem> midi_inputs{};
    /** The plug-in that crashed the last run while loading, once (none:
        the crash guard's).  [ui] */
    std::function<std::optional<std::string>()> last_crash{};
    /** Where earlier runs left their crash files (none: nothing is
        offered).  [ui] */
    std::optional<std::filesystem::path> crashes{};
    /** The picture and recording automation's variables (none: the
        process's environment).  [ui] */
    EnvironmentVariable environment_variable{};
    /** Ends the program at the end of a recording (none: the output is
        written out and the process ends at once).  [ui] */
    std::function<void(int status)> exit_process{};
};

/** The one request the tab strip makes in a frame; of several controls
    used in one frame the last wins. */
struct TabRequest {
    enum class Kind : std::uint8_t { Select, Close, New };
    Kind kind = Kind::Select;
    std::size_t place = 0;
    friend bool operator==(const TabRequest&, const TabRequest&) = default;
};

/** The grid step, coarsest first. */
enum class GridStep : std::uint8_t { Bar, Half, Quarter, Eighth, Sixteenth, ThirtySecond };

/** A command for the main window (no pane) or a pane's own window. */
struct WindowCommand {
    enum class Kind : std::uint8_t { Restore, Focus, Fullscreen };
    Kind kind = Kind::Focus;
    std::optional<Pane> window{};
    bool on = true; ///< Fullscreen: the new state
    friend bool operator==(const WindowCommand&, const WindowCommand&) = default;
};

/** The open flags and small state of the windows the actions open. */
struct WindowFlags {
    bool export_open = false;
    std::optional<std::string> export_message{};
    /** The What's new window shows while on. */
    bool whats_new_open = false;
    /** Its notes; kept as it was when the window closes. */
    WhatsNewRange whats_new_range{};
    /** The command palette: open switch, query, selected row, recent commands. */
    PaletteState palette{};
    bool show_about = false;
    /** The track whose instrument choice is open. */
    std::optional<std::uint64_t> instrument_choice{};
    /** The Express Mix window's waiting request: at most one, the later
        wins; its driver takes it in the next frame. */
    std::optional<ExpressMixRequest> express_mix{};
    /** The Express Mix window's state, kept from one run to the next. */
    ExpressMixState express_mix_state{};
};

struct UpdateState;
struct ReportForms;
struct AssistantsWindowState;
struct AssistantsWindowInputs;
/** The AI assistants window's state with the wake its Claude Code checks call. */
struct AssistantsFrame;

class App {
public:
    /** Restores the layout, starts the plug-in scan and the control port when
        the preferences ask for them and prepares the shared state; opens no
        window and cannot fail (a failing control port is one warning).  [ui] */
    static App create(AppStart start);

    /** Edits one window's input before its frame: in the main window the
        automation first (delivered pictures to their writers, the picture
        run's click, the recording script), then for every window held
        modifiers reach wheel turns over unfocused windows of the program.  [ui] */
    void raw_input_hook(std::uint64_t window, bool focused, std::vector<editors::InputEvent>& events,
                        bool main_window) {
        if (main_window) {
            automation_input(events);
            take_shortcut_capture(events);
        }
        modifier_carry_.apply(window, focused, events);
    }
    /** The main window's input as the automation edits it: pictures that
        arrived go to the writers that asked for them (those of one frame
        share its picture); once an effect window's picture is written, or
        failed to be, the program ends with status 0, or 1; then the plans
        add their pointer and key events.  [ui] */
    void automation_input(std::vector<editors::InputEvent>& events);
    /** While the preferences window waits for a new shortcut, the first key
        press of the main window's input is taken out for it, so that it
        reaches no control.  [ui] */
    void take_shortcut_capture(std::vector<editors::InputEvent>& events);

    /** The frame's work before drawing: hands plug-in windows the main
        window's id, applies the interface settings on the first frame and
        on the frame after each store of the layout, then `tab_logic`.  [ui] */
    void logic(editors::Ui& ui, editors::NativeWindow& window);
    /** The frame's work on the tabs, in this order: the last run's tabs
        reopen (first frame only), the devices are watched, a finished
        plug-in scan is taken, the active document gets the stream's input
        channel count, the note-editing request is taken, the selected track
        is followed, the assistants' calls are answered, their clients'
        cancellations carried out, the active document polls, the answers
        that waited are sent, playback stops at the project's end and
        the live MIDI output follows the active tab's routes.  [ui] */
    void tab_logic();
    /** Reopens the tabs the last run remembered, once per run.  [ui] */
    void reopen_last_tabs();
    /** The devices of the frame, in this order: the audio host's changes
        ("Audio device connected: {name}", "Audio device disconnected:
        {name}", "Audio restarted"), the device watch's MIDI port notices
        (ports read at most every 2 s; changed outputs are routed anew,
        changed inputs connected anew),
        all on the active document; then a dropout of the stream while the
        active document records notes the playhead.  [ui] */
    void watch_devices();
    /** When the scan has finished: its catalogue replaces the active
        engine's (failed inserts forgotten) and the files newly failing give
        the notice "{count} plugin file(s) could not be loaded and are
        ignored: see Preferences, Plugins".  [ui] */
    void take_plugin_scan_result();
    /** The active document's request to edit a clip's notes: the clip
        becomes the active timeline's only selected clip and, unless the
        timeline shows its own note editor, the Piano roll pane comes
        forward.  [ui] */
    void take_note_edit_request();
    /** Hands the live MIDI output the active engine's routes when they
        differ from those last handed (names and queues, in order).  [ui] */
    void route_midi_output();
    /** Stops playback when it reached the end of the active project.  [ui] */
    void stop_at_project_end();
    /** Applies the interface settings when they are due; true when it did.  [ui] */
    bool apply_settings_if_due(InterfaceToolkit& toolkit);
    /** What follows each applying of the settings: the notice of a plug-in
        that crashed the last run while loading, the automatic-monitoring
        switch handed to the active engine, and the live MIDI inputs
        connected anew.  [ui] */
    void after_settings_applied();
    /** Gives the active document the open stream's input channel count (0
        without a stream).  [ui] */
    void hand_input_channels();
    /** Follows the newest selected track: while the Mixer has a window of
        its own, the Piano roll (a track playing an instrument) or the Rack
        (another audio track) becomes the shown tab of its group when the
        layout shows it.  [ui] */
    void follow_selected_track();
    /** Closes every live MIDI input, then listens to each system port not
        switched off in the preferences, delivering its channel messages to
        the active engine's capture queue; refusals are logged as "MIDI
        input: {port}: {error}".  [ui] */
    void connect_midi_inputs();
    /** The ports the live MIDI inputs listen to, in connection order.  [ui] */
    const std::vector<std::string>& midi_input_names() const noexcept { return midi_input_names_; }

    /** Starts every call waiting at the control port, in arrival order, on
        the open project, and sends each its answer; a call whose answer
        waits for a job is kept, and told its connection by when it answers
        at the latest. Never waits for a call or a job.  [ui] */
    void answer_tool_calls();
    /** Looks once at each kept call, on the document it started on, and
        sends the answers that are there (the project's tab closed gives
        "the project was closed before the call was answered"); the others
        wait for the next frame.  [ui] */
    void answer_waiting_tool_calls();
    /** Carries out the cancellation of each kept call whose client asked
        to stop it: its job, not yet landed, is stopped and leaves nothing,
        and the call is answered "cancelled" (an answer nobody reads) once
        the renders it let go have removed what they wrote, so that the
        client's next call meets none of it; a job that had already landed
        is kept and its call answered as done. Runs before the active
        document polls.  [ui] */
    void take_tool_cancellations();
    /** How many kept calls their client asked to stop whose cancellation
        no frame has carried out yet.  [ui] */
    std::size_t cancelled_tool_calls() const noexcept;
    /** How many calls wait for their answer.  [ui] */
    std::size_t waiting_tool_calls() const noexcept { return waiting_tool_calls_.size(); }
    /** The lasting line the notices show while assistants' calls wait on
        work that no window of its own shows (an analysis, media that
        load): "An assistant's {tools} is running…", the tools named in
        the order they came; none when no such call waits. A job's wait is
        the Export window's to show.  [ui] */
    std::optional<std::string> assistant_work_line() const;
    /** One assistant call, noted first among the recent calls (eight at
        most, newest first): "list_actions", "run_action" (through
        `run_action` with the logic step's toolkit context: an action that
        opens a window answers an error without one) and "show" are the
        window's own; every other tool is started through the dispatcher
        with the active document, and may leave a wait.  [ui] */
    ToolStart answer_tool_call(const std::string& tool, const json& args);
    /** The assistants' recent calls, newest first.  [ui] */
    const std::deque<RecentToolCall>& recent_tool_calls() const noexcept { return recent_tool_calls_; }
    /** Draws the main window in the frame's fixed order and ends the frame
        through `host`.  [ui]

        The menu bar, the transport bar, the tab strip, the panes, the
        command palette, the App's dialogs and the notices are drawn; the
        other windows are not yet. */
    void ui(editors::Ui& ui, editors::NativeWindow& window, FrameHost& host);
    /** What other windows learn in each frame: whether the main window holds
        the keyboard, the keymap, the Transport keys plug-in windows grab
        (handed on when they changed) and the placements the pane windows
        reported, merged into `pane_windows` (stored with the next store of
        the preferences). A busy shared state waits for the next frame.  [ui] */
    void share_with_other_windows(bool main_keyboard_taken);
    /** Asks for the window of every pane in a window of its own, in the
        detached list's order: titled "{pane} — Orvella", placed as it first
        opened in this run, else as remembered in `pane_windows`, else at
        its kind's default size; its body is `detached_window_viewport`.
        The list is kept in the toolkit's memory (`shown_pane_windows`).  [ui] */
    void show_pane_windows(editors::Ui& ui);
    /** The automation's part of the frame's end, in this order: the picture
        run's action (at `ORVELLA_SCREENSHOT_ACTION_FRAME`, 5 by default);
        the recording: the next frame at once, window mode drawing other
        windows inside the main one, the end of the program once its time is
        over, the scripted pointer, the frame's picture, the script's
        actions; the picture run: its frame counted, its picture asked for
        at its frame, and the window closed without asking once the picture
        was written; then an effect window's picture asked for in the frame
        before (`screenshot_effect_window`).  [ui] */
    void automation(editors::Ui& ui, editors::NativeWindow& window, FrameHost& host);
    /** The picture run's and the recording run's plans; none when off.  [ui] */
    const std::optional<ScreenshotPlan>& screenshot_plan() const noexcept { return screenshot_; }
    const std::optional<RecordingPlan>& recording_plan() const noexcept { return recording_; }
    /** The picture run's picture could not be written: the program ends
        with a failure.  [ui] */
    bool picture_failed() const noexcept { return screenshot_ && screenshot_->outcome->failed; }
    /** The central area: the pane layout with each pane's body; a pane
        asked into its own window is hidden. Media files dragged from the
        Browser onto the timeline are then imported as dropped files.  [ui] */
    void draw_panes(editors::Ui& ui, TimelineSettings& settings);
    /** The number of the main window's frame under way: 1 in the first
        frame drawn. Preview notes record it.  [ui] */
    std::uint64_t frame_number() const noexcept { return frame_number_; }
    /** The frame's editor keys, then its key presses and clipboard events
        bound in the keymap, appended to `actions`. The note editor's keys
        follow the floating note editor's open switch.  [ui] */
    void take_keys(editors::Ui& ui, std::vector<Action>& actions);
    /** A pointer press in the main window: no note editor holds the
        keyboard (the keys' marks and those the edit commands read) until
        one is clicked again.  [ui] */
    void clear_focus_marks();
    /** Runs what other windows and the panes asked for, once per frame
        after the window has been drawn, through `run_action` in this
        order: the actions other windows queued, those of the keys plug-in
        editor windows handed back (dropped while the palette holds the
        keyboard), then the timeline's queue; before them the panes whose
        own windows were closed go back into the layout (`attach_pane`).
        The main window is then repainted so their effects show. A busy
        shared state leaves its queues for the next frame.  [ui] */
    void run_queued_actions(editors::Ui& ui, FrameHost& host);
    /** Keeps the track header width the user dragged, and the tool and the
        waveform display the timeline uses, as the ones every new tab starts
        with, saving the preferences after each change.  [ui] */
    void remember_timeline_settings();
    /** Carries out one chosen command (menu row, key, palette, another
        window, picture automation, assistant) on the open project: the only
        place where actions take effect. Outcomes show in the project, its
        undo history, its notices or the error message. Call it after the
        window has been drawn, with neither the document nor the view
        borrowed.  [ui] */
    void run_action(editors::Ui& ui, Action action);
    // ---- project requests ------------------------------------------------
    // These borrow the active document themselves: never call them while
    // it is held.

    /** Carries `request` out at once when the active project has no unsaved
        changes, else parks it for the "Unsaved changes" dialog (replacing
        an older parked one).  [ui] */
    void request(OpenRequest request);
    /** The Quit action: the tabs are remembered once per quit.  [ui] */
    void quit();

    /** The daily update check, once the user agreed: at most one request a
        UTC day, its date saved before the answer comes.  [ui] */
    void maybe_start_update_check();
    /** Takes the check's answer when it has come; a newer release shows in
        the menu bar's status area.  [ui] */
    void poll_update_check();
    /** The download of the newer release for this installation's kind, the
        look at its result (asking for a repaint while it runs), its cancel
        when the window closes, and the opening of the checked file.  [ui] */
    void start_update_download();
    void poll_update_download(std::chrono::milliseconds& repaint_delay);
    void cancel_update_download();
    void open_downloaded_update();
    /** The update window while its notice asked for it, and the consent
        question while it is due.  [ui] */
    void update_window(editors::Ui& ui, std::chrono::milliseconds& repaint_delay);
    void update_question(editors::Ui& ui);
    UpdateState& update_state() noexcept { return *update_; }
    /** The crash report step: the files of earlier runs, listed when the
        App was made, sent at once at the first frame under the standing
        choice, else offered in the crash report window; and the feedback
        window while it is open. Both poll their sends, asking for a frame
        within 100 ms while one runs.  [ui] */
    void crash_reports_step(editors::Ui& ui, std::chrono::milliseconds& repaint_delay);
    void feedback_step(editors::Ui& ui, std::chrono::milliseconds& repaint_delay);
    ReportForms& report_forms() noexcept { return *reports_; }
    /** The first frame's look at the files is still to come, or files
        wait.  [ui] */
    bool crash_reports_due() const noexcept;
    bool feedback_open() const noexcept;
    /** Opens the AI assistants window (the Assistants action and the status
        bar's indicator): its applications are probed again.  [ui] */
    void open_assistants();
    /** The AI assistants window while it is open: its probes and check
        answers, the dialog, then the port request it made.  [ui] */
    void assistants_window(editors::Ui& ui);
    /** What the frame does after the window's drawing with its answers:
        "Check again", the close (`closed`: the dialog's own control) and
        the port request, which holds even in the frame that closed the
        window; the preferences are saved after any request.  [ui] */
    void carry_out_assistants_window(const AssistantsWindowInputs& inputs, bool closed);
    AssistantsWindowState& assistants_state() noexcept;
    bool assistants_open() const noexcept;
    /** The first-run setup window's switch: while it shows or is about to,
        the consent question waits for it.  [ui] */
    void set_setup_window(bool open, bool requested) noexcept {
        setup_.open = open;
        setup_requested_ = requested;
    }
    /** The what's-new window waits while the setup assistant shows or is
        about to.  [ui] */
    bool whats_new_may_show() const noexcept { return !setup_.open && !setup_requested_; }
    /** The What's new window with the notes of its range in the interface's
        language; its close or "Close" turns the switch off.  [ui] */
    void whats_new_window(editors::Ui& ui);
    /** Once per run, on the first frame: when `seen_version` is not the
        running version, the notes since it open (unless the setup
        assistant shows or is about to, or no note qualifies) and the running
        version is stored as seen.  [ui] */
    void open_whats_new_after_update();
    /** The setup assistant's frame while it is open: drawn on its page, its
        page answer taken, its other answers carried out after it
        (`carry_out_setup`).  [ui] */
    void setup_window_step(editors::Ui& ui);
    /** What the assistant's body asked for, in this order: the MIDI inputs
        connected anew; on "Finish" the update choice stored (unless a
        sandbox updates the program) and the chosen layout applied even when
        unchanged, the two-screen one on the monitors the assistant opened
        on; else a requested save stored; then the audio change. `ui` gives
        the main window's frame (none: no placement for the Mixer).  [ui] */
    void carry_out_setup(const SetupResults& results, const editors::Ui* ui, bool sandboxed);
    /** The preferences window's frame: the captured shortcut first, then
        the window and the custom theme window, then their answers
        (`carry_out_preferences`). While the window is closed the capture
        ends and the custom theme window closes.  [ui] */
    void preferences_step(editors::Ui& ui);
    /** What the preferences asked for, in this order: the MIDI inputs
        connected anew; a save (the layout switches copied into the active
        tab's view first); a plug-in scan of the preferences' folders,
        unless one runs or plug-ins of other makers are off for this run;
        the audio change.  [ui] */
    void carry_out_preferences(const PreferencesReport& report);
    /** Another back-end (`AudioHost::change_device`) or a new configuration
        (`AudioHost::open_stream`), then the audio settings hook; nothing for
        no change.  [ui] */
    void change_audio(const AudioChange& change);
    PreferencesWindowState& preferences() noexcept { return preferences_; }
    /** Carries `request` out without asking.  [ui] */
    void carry_out_request(OpenRequest request);
    /** Switches to the tab holding `path` (compared component by
        component), else opens it: at once in a new tab, else as a
        request.  [ui] */
    void open_or_focus(const std::filesystem::path& path, bool new_tab);
    /** Saves the active project; without a file, or with `save_as`, opens
        the "save-project" dialog (once) and gives Pending.  [ui] */
    SaveOutcome save_as(bool save_as);
    /** Saves, then goes on with `after` once the save is done.  [ui] */
    void save_then_continue(AfterSave after);
    /** True for a made save, with a notice when it could not keep the
        previous file as a version; else the error message "Cannot save:
        {error}" and false.  [ui] */
    bool report_save_error(const Result<SaveReport>& saved);
    /** Takes the "save-project" dialog's answer when there is one and
        finishes the save that waited for it.  [ui] */
    void poll_save_dialog();
    /** The frame's turn with the file dialogs the actions opened, each
        answer carried out once, in this order: a saved project goes on with
        what waited; a chosen project file opens (or its tab comes forward);
        a chosen archive file starts the archive ("Cannot archive the
        project: {error}" in the project's messages); imported audio goes
        onto the audio track selected last at the playhead, else into new
        tracks; a MIDI file is imported ("Cannot import {file}: {error}"),
        MIDI exported ("Cannot export MIDI: {error}") and a track exported
        ("Cannot export: {error}"), those failures in the Error dialog.  [ui] */
    void poll_file_dialogs();
    /** The export window's frame over the active document; a change of the
        export settings stores the interface preferences.  [ui] */
    void export_window_step(editors::Ui& ui);
    /** Opens the "export-track" dialog for a track, proposing
        "{project} - {track}" (or "Track" when it is gone) with the export
        format's extension; while one is open nothing changes.  [ui] */
    void export_track_dialog(std::uint64_t track_id);
    /** True for a launched dialog; else the error message "Cannot open the
        file dialog: {error}" and false.  [ui] */
    bool report_dialog_error(const Status<std::string>& opened);
    /** How the file dialogs' workers wake the window; an empty function
        once the window is gone.  [ui] */
    void set_file_dialog_wake(std::function<void()> wake) {
        set_assistants_wake(wake);
        if (file_dialogs_)
            file_dialogs_->set_wake(std::move(wake));
    }
    /** How the assistants window's Claude Code checks wake the window.  [ui] */
    void set_assistants_wake(std::function<void()> wake);
    /** Finishes a save whose dialog answered: saves under the chosen path
        (none: not saved) and goes on with what waited.  [ui] */
    void finish_save_dialog(const std::optional<std::filesystem::path>& chosen);
    /** The answer of the "Unsaved changes" dialog to the parked request.  [ui] */
    void answer_unsaved(UnsavedChoice choice);
    /** The answer of the "Recover unsaved work?" dialog; the offer goes
        first. Recover opens the autosave's project (untitled: tied to the
        autosave itself), in a new tab when the request that found it asked
        for one, else "Cannot recover: {error}" with the file left alone.
        Discard deletes the autosave and, for a project file, opens that
        file as a request would.  [ui] */
    void answer_recovery(RecoveryChoice choice);
    /** Puts a document in a new tab, or in place of the active one (whose
        autosave goes).  [ui] */
    void place_document(Document document, bool new_tab);
    /** Replaces the active document; the view starts afresh.  [ui] */
    void set_document(Document document);
    /** Hands the active document's engine to the stream and lists its file
        in the recent projects.  [ui] */
    void activate_document();
    /** Puts `path` first in the recent projects (ten at most) and hands the
        list to the recent-list hook.  [ui] */
    void add_recent(const std::filesystem::path& path);

    // ---- the window as a whole --------------------------------------------

    /** Imports files dropped on the window into the active project, placed
        by `drop_placement` at the pointer.  [ui] */
    void import_dropped_files(const std::vector<std::string>& paths, std::optional<editors::Vec2> pointer);
    /** The window's close was asked for: while a tab has unsaved changes
        the close is held back (true) and the quit goes tab by tab through
        the "Unsaved changes" dialog, the tabs remembered once; with every
        tab saved the tabs are remembered, the autosaves go and the window
        may close (false).  [ui] */
    bool hold_window_close();
    /** The main window was destroyed by another program, so no dialog can
        ask about unsaved changes: every unsaved tab's autosave is written
        now, to be offered for recovery at the next start, and the quit goes
        on without deleting them.  [ui] */
    void keep_work_of_a_lost_window();
    /** "{title} — Orvella" of the active document when it differs from the
        title last given; none when unchanged.  [ui] */
    std::optional<std::string> new_window_title();

    // ---- tabs ------------------------------------------------------------

    /** Whether the active tab may be left: not while a recording runs (the
        notice "Stop recording before changing tabs" says so).  [ui] */
    bool can_change_tab();
    /** Readies the active document to be stored: the preview stops and is
        forgotten, playback stops.  [ui] */
    void park_document();
    /** A new view of `document` whose timeline takes the stored header
        width.  [ui] */
    TabView new_tab_view(std::shared_ptr<Document> document) const;
    /** An empty untitled active project gives way to `document`; else the
        active tab is parked and `document` opens in a new tab right of it;
        refused while recording.  [ui] */
    void add_tab(Document document);
    /** Switches to the tab at `place`; refused while recording.  [ui] */
    void select_tab(std::size_t place);
    /** The next (+1) or previous (-1) tab, wrapping around.  [ui] */
    void cycle_tab(int step);
    /** Closes a stored tab without unsaved changes at once; else makes it
        active and requests CloseTab (not while recording).  [ui] */
    void close_tab_request(std::size_t place);
    /** Drops the active tab and makes the tab at `place` active.  [ui] */
    void drop_tab(std::size_t place);
    /** The first step of a quit: deletes the active autosave and every
        stored tab without unsaved changes; true when a stored tab is left
        (it is now active).  [ui] */
    bool close_tab();
    /** Draws the strip of tabs (titles, "×" and "+") into the current row
        and gives the request made, if any.  [ui] */
    std::optional<TabRequest> tab_strip();
    /** Carries out the strip's request: Select, Close (as the "×"), or New
        (an "Untitled" project at 48000 Hz without a file, in a new tab).  [ui] */
    void carry_out_tab_request(const TabRequest& request);
    /** Writes the open tabs' project files and the active one into the
        preferences (`tabs`, `tab`) and stores them.  [ui] */
    void remember_tabs();

    std::size_t tab_count() const noexcept { return tabs_.size(); }
    std::size_t active_tab() const noexcept { return active_tab_; }
    /** The parked document of a stored tab; null for the active slot.  [ui] */
    const std::shared_ptr<Document>& tab_document(std::size_t place) const { return tabs_.at(place).document; }
    /** The view of the tab at `place`: the active one's for the active slot.  [ui] */
    TabView& tab_view(std::size_t place) { return place == active_tab_ ? view_ : tabs_.at(place).view; }
    const std::shared_ptr<Document>& document() const noexcept { return document_; }
    TabView& view() noexcept { return view_; }
    /** The Rack pane's state (its pin, fold and queued actions).  [ui] */
    PaneState& rack_view() noexcept { return rack_; }
    const std::optional<OpenRequest>& pending_request() const noexcept { return pending_request_; }
    const AfterSave& after_save() const noexcept { return after_save_; }
    bool quitting() const noexcept { return quitting_; }
    bool quit_confirmed() const noexcept { return quit_confirmed_; }
    /** Set when a quit has closed every tab: the frame closes the window.  [ui] */
    bool close_requested() const noexcept { return close_requested_; }
    const std::optional<std::string>& error_message() const noexcept { return error_message_; }
    void clear_error_message() noexcept { error_message_.reset(); }
    bool recovery_in_new_tab() const noexcept { return recovery_in_new_tab_; }
    const AppFolders& folders() const noexcept { return folders_; }

    // ---- the dispatcher's window-wide state -------------------------------
    /** The timeline's editing settings, the one home of the edit mode, the
        snap switch and the grid that the menus, the keys, the bar and the
        gestures share. */
    EditMode edit_mode() const noexcept { return timeline_settings_.edit_mode; }
    GridStep grid() const noexcept {
        return static_cast<GridStep>(std::min<GridDivision>(timeline_settings_.division, 5));
    }
    void set_grid(GridStep step) noexcept { timeline_settings_.division = static_cast<GridDivision>(step); }
    bool snap() const noexcept { return timeline_settings_.snap; }
    std::uint64_t play_start() const noexcept { return play_start_; }
    WindowFlags& windows() noexcept { return windows_; }
    UiPrefs& prefs_mut() noexcept { return prefs_; }
    /** The picture automation runs: frames come quickly.  [ui] */
    void set_automation_running(bool running) noexcept { automation_running_ = running; }

    /** Runs once after the last frame, before the object is dropped.  [ui] */
    void on_exit();
    /** How soon the next frame is needed, from what is active now; stored in
        the shared state for other windows.  [ui] */
    std::chrono::milliseconds repaint_delay(FrameClock::time_point now, const FrameActivity& activity);
    /** The toolkit zoom last applied.  [ui] */
    float zoom() const noexcept { return zoom_; }
    /** How soon the next frame is needed: 33 ms while the project is busy
        (a meter above 1e-5, playing, recording, an armed track) and for
        1.5 s after, or while the picture automation runs; else 50 ms while
        a plug-in window is open, else 250 ms. Also written into the shared
        interface cell.  [ui] */
    std::chrono::milliseconds repaint_delay();
    /** The body of Reduce latency: a 64-frame buffer when the stream allows
        it, low latency mode on, and a notice saying so.  [ui] */
    void reduce_latency();

    /** The last duties of a frame of the main window.  [ui] */
    void end_frame(FrameHost& host, std::chrono::milliseconds repaint_delay);

    /** Stores the layout text in the preferences and writes them.  [ui] */
    void save_layout(std::optional<std::string> text);

    /** Makes the assistants' control port listen on `port`: nothing when it
        already does, else the running port (if any) is stopped and a new one
        started; on failure no port runs and the error is returned.  [ui] */
    Status<> restart_control_port(std::uint16_t port) { return ui::restart_control_port(control_port_, port); }

    /** Set before the window opens: the window starts with the first-run
        set-up.  [ui] */
    void set_first_run() noexcept {
        first_run_ = true;
        setup_requested_ = true;
    }
    bool first_run() const noexcept { return first_run_; }
    const std::optional<RecoveryOffer>& recovery_offer() const noexcept { return recovery_; }

    // ---- pane layouts -------------------------------------------------------

    /** The pane has a tile in the layout and the tile is not hidden.  [any] */
    bool pane_shown(Pane pane) const;
    /** Hides the pane's tile when shown, shows it when hidden; does not
        store the layout.  [ui] */
    void toggle_pane(Pane pane);
    /** Moves `pane` into a window of its own: its tile turns invisible,
        `detached` lists it and the layout is stored. A pane already in a
        window of its own is left alone.  [ui] */
    void detach_pane(Pane pane);
    /** Brings a pane shown in a window of its own back into the layout,
        shown and the active tab along its path, and stores the layout. A
        pane in the layout is left alone.  [ui] */
    void attach_pane(Pane pane);
    /** Brings the pane into view: its own window is asked to take the
        focus, else its tile is shown and made the active tab along its path
        and the layout stored; the main window repaints.  [ui] */
    void reveal_pane(editors::Ui* ui, Pane pane);
    /** Replaces the layout by the preset, every detached pane back in it;
        TwoScreens then moves the Mixer into its own window, placed at
        `placement` when given.  [ui] */
    void apply_layout(LayoutPreset preset, std::optional<WindowState> placement);
    /** Opens the setup assistant afresh on the monitors `screens` lists
        now: the two-screen layout proposed with more than one.  [ui] */
    void start_setup(const editors::Ui& ui) { open_setup(setup_, screens(ui)); }
    const SetupAssistantState& setup() const noexcept { return setup_; }
    SetupAssistantState& setup_mut() noexcept { return setup_; }
    /** The Mixer's placement for the two-screen layout from the monitors
        `screens` lists and the main window drawn in this frame (its
        rectangle unknown outside a frame); none with fewer than two.  [ui] */
    std::optional<WindowState> two_screen_placement(const editors::Ui& ui) const {
        return two_screen_placement(ui, screens(ui));
    }
    /** The same on `monitors` (unzoomed points).  [ui] */
    std::optional<WindowState> two_screen_placement(const editors::Ui& ui, const std::vector<editors::Rect>& monitors) const;
    /** Asks the frame to fit the Track strip's column to the strip; the
        frame clears it.  [ui] */
    bool strip_fit_request() const noexcept { return strip_fit_request_; }
    void clear_strip_fit_request() noexcept { strip_fit_request_ = false; }
    /** The frame's fit of the track strip's column: its row, as laid out in
        `central`, gives the strip's tab group the width the active tab's
        strip measured + 12 points; the request is then cleared. Nothing
        measured yet, or no row to fit, leaves the request for a later
        frame.  [ui] */
    void fit_strip_to_content(TileRect central);
    /** Where the panes lie this frame: below the menu bar and the tab
        strip, to the window's edges.  [ui] */
    TileRect central_area() const;
    /** The commands for the main window and the panes' own windows made
        since the last call, in order.  [ui] */
    std::vector<WindowCommand> take_window_commands() { return std::exchange(window_commands_, {}); }

    /** The window options of the start; sets the maximize countdown.  [ui] */
    MainWindowOptions window_options(std::optional<std::string_view> env_size);

    LayoutTree& layout() noexcept { return layout_; }
    const UiPrefs& prefs() const noexcept { return prefs_; }
    const std::vector<Pane>& detached() const noexcept { return detached_; }
    const std::optional<ControlChannel>& control_port() const noexcept { return control_port_; }
    const std::optional<PluginScan>& plugin_scan() const noexcept { return plugin_scan_; }
    const std::filesystem::path& browser_folder() const noexcept { return browser_folder_; }
    /** The Browser pane's state; it stays with the window when tabs change.  [ui] */
    MediaBrowser& browser() noexcept { return browser_; }
    const std::shared_ptr<UiSharedCell>& shared() const noexcept { return shared_; }
    const std::vector<std::filesystem::path>& recent() const noexcept { return recent_; }
    const FrameHousekeeping& housekeeping() const noexcept { return housekeeping_; }
    /** The notices on screen; they stay while the tabs change.  [ui] */
    const NoticeBoard& notice_board() const noexcept { return notice_board_; }
    /** What the menu bar's status area shows and the switches it sets.  [ui] */
    StatusArea& status() noexcept { return status_; }

    /** The clear colour of the window, 8-bit (8, 8, 8, 180).  [any] */
    static std::array<float, 4> clear_color() noexcept;

private:
    App() = default;
    /** Gives `steps` the menu bar, the command palette, the dialogs and the
        notices; the notices lower `delay` while they show.  [ui] */
    void add_bar_and_overlay_steps(editors::Ui& ui, FrameHost& host, std::chrono::milliseconds& delay,
                                   WindowSteps& steps);
    /** The Browser pane's body in `area`.  [ui] */
    void browser_pane(editors::Ui& ui, TileRect area);
    /** The body of a pane in a window of its own.  [ui] */
    void draw_detached_pane(editors::Ui& ui, PaneViewCell& views, Pane pane, TileRect area, bool& activity);
    /** The App's clock now.  [ui] */
    FrameClock::time_point clock_now() const { return clock_ ? clock_() : FrameClock::now(); }
    /** The menu bar panel along the top of the window.  [ui] */
    void menu_bar_panel(editors::Ui& ui, FrameActions& actions);
    /** The menus' marks and greyed rows as this frame's state has them. */
    void fill_menu_marks(const editors::Ui& ui, MenuBarValues& values) const;
    /** The transport's audio figures of this frame (app_transport.cpp).  [ui] */
    void update_transport_status();
    /** The transport bar in its full-width panel, at the top below the menu
        bar or at the bottom of the window; acts on the audio-settings
        request and stores a changed counter choice.  [ui] */
    void transport_panel(editors::Ui& ui, FrameActions& actions);
    /** The unsaved-changes, recovery, About and Error dialogs, in this
        order, each while its field says so.  [ui] */
    void dialogs(editors::Ui& ui);
    /** Hands a web address to the start's opener, else to the desktop's.  [ui] */
    void open_web_address(const std::string& address);

    LayoutTree layout_{};
    std::optional<ControlChannel> control_port_{};
    UiPrefs prefs_{};
    std::vector<Pane> detached_{};
    std::vector<std::filesystem::path> recent_{};
    AppHooks hooks_{};
    std::optional<PluginScan> plugin_scan_{};
    std::filesystem::path browser_folder_{};
    MediaBrowser browser_{};
    std::optional<std::filesystem::path> home_folder_{};
    std::shared_ptr<UiSharedCell> shared_{};
    FrameHousekeeping housekeeping_{};
    ModifierCarry modifier_carry_{};
    std::optional<RecoveryOffer> recovery_{};
    bool first_run_ = false;
    std::shared_ptr<Document> document_{};
    bool settings_applied_ = false;
    float zoom_ = 1.0f;
    RepaintPacer pacer_{ FrameClock::now() };
    TimelineSettings timeline_settings_{};
    TimelineSettings view_timeline_settings_{};
    FloatingNoteEditor note_editor_{};
    PaneState rack_{};
    /** The Track strip pane's state. */
    PaneState strip_{ .strip_view = true };

    /** One tab: a parked document with its view, or (null) the active slot. */
    struct StoredTab {
        std::shared_ptr<Document> document{};
        TabView view{};
    };
    /** `run_action` with the toolkit context when there is one (a save
        finishing in a later frame continues without it).  [ui] */
    void dispatch(editors::Ui* ui, Action action);
    /** Whether `dispatch` carries the action out only with a toolkit
        context: it opens a window or dialog and does nothing else.  [ui] */
    bool opens_a_window(Action action) const;
    /** An action an assistant runs by name: as `dispatch`, but a Show
        action brings its pane forward where the menu item would hide a
        pane already shown, since the assistant sees no check mark.  [ui] */
    void run_assistant_action(editors::Ui* ui, Action action);
    /** A Show action: a pane in its own window comes forward, else it is
        shown or hidden in the layout, which is stored.  [ui] */
    void show_pane_action(Pane pane);
    DocumentEnv make_document_env() const;
    /** What of the active project keeps the frames coming now.  [ui] */
    FrameActivity frame_activity() const;
    bool active_unsaved() const;
    bool recording() const;
    Document fresh_untitled() const;
    void continue_after_save(bool saved);
    /** Launches the file dialog of an action that asks for a file.  [ui] */
    void open_file_dialog_for(Action action);
    /** `remember_tabs` unless the preferences hold these tabs already.  [ui] */
    void remember_changed_tabs();
    /** The project files of the open tabs in strip order (untitled ones
        left out) and the active one's place among them (0 when untitled).  [ui] */
    std::pair<std::vector<std::filesystem::path>, std::uint64_t> open_tab_files() const;

    std::vector<StoredTab> tabs_ = std::vector<StoredTab>(1);
    std::size_t active_tab_ = 0;
    TabView view_{};
    AppFolders folders_{};
    std::function<DocumentEnv()> document_env_{};
    std::shared_ptr<AudioHost> audio_host_{};
    std::shared_ptr<FileDialogs> file_dialogs_{};
    std::optional<OpenRequest> pending_request_{};
    AfterSave after_save_{};
    bool quitting_ = false;
    bool quit_confirmed_ = false;
    bool close_requested_ = false;
    bool recovery_in_new_tab_ = false;
    bool prefs_applied_ = false;
    std::optional<std::string> error_message_{};
    /** The track the open "export-track" dialog exports. */
    std::optional<std::uint64_t> export_track_id_{};

    std::uint64_t play_start_ = 0;
    bool automation_running_ = false;
    WindowFlags windows_{};
    std::function<std::chrono::steady_clock::time_point()> clock_{};
    std::function<void(const std::string&)> open_address_{};
    std::function<std::chrono::system_clock::time_point()> wall_clock_{};
    std::function<void(std::vector<midi::MidiRoute>)> midi_routes_{};
    std::optional<midi::MidiOut> midi_out_{};
    MidiOutputRouting midi_routing_{};
    std::shared_ptr<DeviceProbe> device_probe_{};
    std::optional<DeviceWatch> device_watch_{};
    bool reopened_ = false;
    std::string last_title_{};
    /** The height the tab strip took this frame (0 without one). */
    float strip_height_ = 0.0f;
    /** The height of the menu bar panel, above the tab strip. */
    float menu_height_ = 0.0f;
    /** The transport panel's height this frame, above the tab strip or
        at the bottom of the window (0 without one). */
    float transport_height_ = 0.0f;
    TransportStatusKeeper transport_status_{};
    StatusArea status_{};
    std::shared_ptr<UpdateState> update_ = make_update_state();
    std::shared_ptr<AssistantsFrame> assistants_ = make_assistants_frame();
    static std::shared_ptr<AssistantsFrame> make_assistants_frame();
    bool setup_requested_ = false;
    bool whats_new_checked_ = false;
    PreferencesWindowState preferences_{};
    /** Plug-ins of other makers may load in this run. */
    bool plugins_allowed_ = true;
    static std::shared_ptr<UpdateState> make_update_state();
    std::shared_ptr<ReportForms> reports_ = make_report_forms();
    static std::shared_ptr<ReportForms> make_report_forms();
    /** Lists the crash files of earlier runs and reads the newest once, as
        the App is made, so that no frame reads them.  [ui] */
    void list_crash_reports();
    /** Where earlier runs left their crash files (none: no reports). */
    std::optional<std::filesystem::path> crashes_folder_{};
    NoticeBoard notice_board_{};
    std::uint64_t frame_number_ = 0;
    bool strip_fit_request_ = false;
    std::vector<WindowCommand> window_commands_{};
    std::optional<midi::MidiSystem> midi_system_{};
    std::vector<midi::MidiInputConnection> midi_inputs_{};
    std::vector<std::string> midi_input_names_{};
    std::function<std::optional<std::string>()> last_crash_{};
    std::deque<RecentToolCall> recent_tool_calls_{};
    /** A call whose answer waits for a job of its document. */
    struct WaitingToolCall {
        ToolCall call;
        std::weak_ptr<Document> document;
        PendingTool pending;
        PendingTool::Clock::time_point promised{};
        /** The client's cancellation was carried out; the work had
            already landed, and its answer is still due. */
        bool cancel_taken = false;
        /** The cancellation stopped the work: the call is answered once
            the renders it let go have removed what they wrote. */
        bool stopped = false;
    };
    std::vector<WaitingToolCall> waiting_tool_calls_{};
    /** Carries out the call's cancellation when its client asked for one
        not yet carried out, and answers a call it stopped once the renders
        let go have ended; true when the call is answered and done.  [ui] */
    static bool take_tool_cancellation(WaitingToolCall& waiting, Document& document);
    /** The newest selected track the frame has followed. */
    std::optional<std::uint64_t> followed_track_{};
    /** The placement each pane's window first opened with in this run. */
    std::map<Pane, WindowState> pane_window_states_{};
    SetupAssistantState setup_{};
    /** The main window while its frame is drawn; null between frames. */
    editors::NativeWindow* frame_window_ = nullptr;
    /** The toolkit context while the logic step answers the assistants'
        calls, so that run_action opens windows as the menus do; null
        otherwise. */
    editors::Ui* tool_call_ui_ = nullptr;
    EnvironmentVariable environment_variable_{};
    std::function<void(int)> exit_process_{};
    std::optional<ScreenshotPlan> screenshot_{};
    std::optional<RecordingPlan> recording_{};
    /** The writers of the pictures asked for, one group per frame, oldest first. */
    std::deque<std::vector<PictureWriter>> picture_writers_{};
    /** An effect window's picture was written (or failed): the program ends. */
    std::shared_ptr<PictureOutcome> effect_shot_ = std::make_shared<PictureOutcome>();

    /** Ends the program with `status` once what it wrote is out: through
        `exit_process_` when set, else at once without running destructors
        (other threads may still be at work).  [ui] */
    void end_program(int status);
};

/** The detached panes whose windows the last frame asked for, as kept in
    the toolkit's memory of the main window.  [ui] */
std::vector<Pane> shown_pane_windows(const editors::Ui& ui);

} // namespace orvella::ui
