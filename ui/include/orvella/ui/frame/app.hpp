#pragma once
/** The main window's application object: built once at start by
    `App::create`, then owned by the window loop, which runs its hooks on the
    interface thread every frame.

    Holds the pane layout, the interface preferences, the panes shown in
    windows of their own, the shared state other windows reach, the
    assistants' control port, the background plug-in scan and the duties of
    the frame's end.  [ui] */

#include "orvella/editors/native_window.hpp"
#include "orvella/editors/ui.hpp"
#include "orvella/ui/action.hpp"
#include "orvella/ui/control/control_port.hpp"
#include "orvella/ui/frame/end_of_frame.hpp"
#include "orvella/ui/frame/main_window.hpp"
#include "orvella/ui/frame/recovery_offer.hpp"
#include "orvella/ui/frame/ui_shared.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/state/pane_layout.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvella::ui {

/** How far the background plug-in scan has come; filled by the scan's
    threads, read by the frame. */
struct PluginScanProgress {
    std::mutex lock;
    float fraction = 0.0f; ///< guarded by `lock`
    bool finished = false; ///< guarded by `lock`
};

/** What the program entry hands the application object to store its
    settings and start work of its own. */
struct AppHooks {
    std::function<void(const AudioPrefs&)> save_audio{};
    std::function<void(const std::vector<std::filesystem::path>&)> save_recent{};
    std::function<void(const UiPrefs&)> save_ui{};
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
};

class App {
public:
    /** Restores the layout, starts the plug-in scan and the control port when
        the preferences ask for them and prepares the shared state; opens no
        window and cannot fail (a failing control port is one warning).  [ui] */
    static App create(AppStart start);

    /** Edits one window's input before its frame: held modifiers reach wheel
        turns over unfocused windows of the program.  [ui] */
    void raw_input_hook(std::uint64_t window, bool focused, std::vector<editors::InputEvent>& events) {
        modifier_carry_.apply(window, focused, events);
    }

    /** The frame's work before drawing: answers the assistants' calls.  [ui]

        The per-frame document and device work joins with the documents'
        tabs. */
    void logic(editors::Ui& ui, editors::NativeWindow& window);

    /** Runs every call waiting at the control port, in arrival order, on the
        open project, and sends each its answer; never waits for a call.  [ui] */
    void answer_tool_calls();
    /** Draws the main window and ends the frame through `host`.  [ui]

        The panes are not drawn yet; the frame's end runs in full. */
    void ui(editors::Ui& ui, editors::NativeWindow& window, FrameHost& host);
    /** Carries out one chosen command (menu row, key, palette, another
        window, picture automation, assistant) on the open project: the only
        place where actions take effect. Outcomes show in the project, its
        undo history, its notices or the error message. Call it after the
        window has been drawn, with neither the document nor the view
        borrowed.  [ui] */
    void run_action(editors::Ui& ui, Action action);
    /** Runs once after the last frame, before the object is dropped.  [ui] */
    void on_exit();
    /** How soon the next frame is needed with nothing going on.  [ui] */
    std::chrono::milliseconds repaint_delay() const noexcept { return std::chrono::milliseconds(250); }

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
    void set_first_run() noexcept { first_run_ = true; }
    bool first_run() const noexcept { return first_run_; }
    const std::optional<RecoveryOffer>& recovery_offer() const noexcept { return recovery_; }

    /** The window options of the start; sets the maximize countdown.  [ui] */
    MainWindowOptions window_options(std::optional<std::string_view> env_size);

    LayoutTree& layout() noexcept { return layout_; }
    const UiPrefs& prefs() const noexcept { return prefs_; }
    const std::vector<Pane>& detached() const noexcept { return detached_; }
    const std::optional<ControlChannel>& control_port() const noexcept { return control_port_; }
    const std::optional<PluginScan>& plugin_scan() const noexcept { return plugin_scan_; }
    const std::filesystem::path& browser_folder() const noexcept { return browser_folder_; }
    const std::shared_ptr<UiSharedCell>& shared() const noexcept { return shared_; }
    const std::vector<std::filesystem::path>& recent() const noexcept { return recent_; }
    const FrameHousekeeping& housekeeping() const noexcept { return housekeeping_; }

    /** The clear colour of the window, 8-bit (8, 8, 8, 180).  [any] */
    static std::array<float, 4> clear_color() noexcept;

private:
    App() = default;

    LayoutTree layout_{};
    std::optional<ControlChannel> control_port_{};
    UiPrefs prefs_{};
    std::vector<Pane> detached_{};
    std::vector<std::filesystem::path> recent_{};
    AppHooks hooks_{};
    std::optional<PluginScan> plugin_scan_{};
    std::filesystem::path browser_folder_{};
    std::shared_ptr<UiSharedCell> shared_{};
    FrameHousekeeping housekeeping_{};
    ModifierCarry modifier_carry_{};
    std::optional<RecoveryOffer> recovery_{};
    bool first_run_ = false;
    std::shared_ptr<Document> document_{};
};

} // namespace orvella::ui
