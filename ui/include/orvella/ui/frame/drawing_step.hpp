#pragma once
/** The drawing step of the main window: every piece of the frame in one
    fixed order, each only when its condition holds, and the commands chosen
    while drawing run after the first group of windows, never in the middle
    of drawing.

    The pieces themselves sit behind `FrameParts`, so the order, the
    conditions and the hand-over of the commands are the same with the real
    windows and with recording stand-ins. Interface thread only.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/state/pane_layout.hpp"
#include "orvella/ui/timeline/snapping.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvella::ui {

/** The commands chosen during one frame, in the order chosen; an action
    chosen twice runs twice. */
using FrameActions = std::vector<Action>;

/** The frame's state the step reads to decide which pieces run. */
struct FrameConditions {
    bool files_dropped = false;
    bool close_requested = false;
    bool quit_underway = false;
    bool pointer_pressed = false;
    /** The command palette owns the keyboard. */
    bool palette_open = false;
    /** The Preferences window waits for a new shortcut. */
    bool capturing_shortcut = false;
    /** A modal dialog was up in the previous frame: the key that closed it
        (Escape) must not also run its binding in the main window. */
    bool modal_shown = false;
    std::size_t tab_count = 1;
    bool strip_fit = false;
    bool export_shown = false;
    bool setup_requested = false;
    bool setup_open = false;
    bool preferences_windows_open = false;
    bool newer_release = false;
    bool whats_new_open = false;
    bool assistants_open = false;
    bool crash_reports = false;
    bool feedback_open = false;
    bool automation = false;
};

/** The pieces of one frame, in the order the step calls them. A piece that
    chooses commands appends them to `actions`. */
class FrameParts {
public:
    virtual ~FrameParts() = default;
    virtual void import_dropped_files() = 0;
    virtual void intercept_close() = 0;
    virtual void update_title() = 0;
    virtual void clear_focus_marks() = 0;
    /** Editor keys and the keymap's key presses and clipboard events. */
    virtual void take_bound_keys(FrameActions& actions) = 0;
    virtual void menu_bar(FrameActions& actions) = 0;
    virtual void update_recording_status() = 0;
    virtual void transport(FrameActions& actions) = 0;
    virtual void after_transport() = 0;
    virtual void tab_strip() = 0;
    /** The tile layout with the pane bodies; `settings` are the active tab's
        copy of the shared timeline settings. */
    virtual void panes(TimelineSettings& settings) = 0;
    virtual void fit_track_strip() = 0;
    virtual void effect_browsers() = 0;
    virtual void share_with_other_windows() = 0;
    virtual void pane_windows_and_extensions() = 0;
    virtual void command_palette(FrameActions& actions) = 0;
    virtual void export_window() = 0;
    virtual void open_setup() = 0;
    virtual void setup_window() = 0;
    virtual void preferences_windows() = 0;
    /** Requests of panels and other windows, then the application's dialogs. */
    virtual void handle_requests_and_dialogs() = 0;
    virtual void file_dialog_answers() = 0;
    virtual void update_notice() = 0;
    virtual void whats_new_window() = 0;
    virtual void assistants_window() = 0;
    virtual void update_prompt() = 0;
    virtual void open_whats_new_after_update() = 0;
    virtual void crash_reports() = 0;
    virtual void feedback_window() = 0;
    virtual void update_check() = 0;
    virtual void notices() = 0;
    virtual void end_of_frame() = 0;
    virtual void publish_keyboard() = 0;
    virtual void automation() = 0;
    virtual void ask_next_frame() = 0;
};

/** The window-wide steps that open a frame; an empty one does nothing. */
struct WindowSteps {
    std::function<void()> import_dropped_files{};
    std::function<void()> intercept_close{};
    std::function<void()> update_title{};
    /** The strip of project tabs above the panes. */
    std::function<void()> tab_strip{};
    /** Takes the frame's editor and bound keys. */
    std::function<void(FrameActions&)> keys{};
    /** Clears the keyboard marks a pointer press moves. */
    std::function<void()> focus{};
    /** The menu bar with its status area; appends the rows chosen. */
    std::function<void(FrameActions&)> menu_bar{};
    /** Works out the audio figures the transport shows. */
    std::function<void()> recording_status{};
    /** The transport bar's panel; appends the actions chosen. */
    std::function<void(FrameActions&)> transport{};
    /** The command palette's window; appends the command chosen. */
    std::function<void(FrameActions&)> command_palette{};
    /** The export window and what its body asked for. */
    std::function<void()> export_window{};
    /** Opens the setup assistant that was asked for. */
    std::function<void()> open_setup{};
    /** The setup assistant and what its body asked for. */
    std::function<void()> setup_window{};
    /** The preferences and custom theme windows and what they asked for. */
    std::function<void()> preferences_windows{};
    /** The application's dialogs, after the frame's commands ran. */
    std::function<void()> dialogs{};
    /** The answers of the file dialogs, after the application's dialogs. */
    std::function<void()> file_dialog_answers{};
    /** The notices in the corner. */
    std::function<void()> notices{};
    /** Runs what other windows asked for. */
    std::function<void()> requests{};
    /** Fits the track strip's column to the strip. */
    std::function<void()> fit_track_strip{};
    /** The effect pickers, mixer dialogs and insert windows of the panes. */
    std::function<void()> effect_browsers{};
    /** Brings the state other windows read up to date. */
    std::function<void()> share_with_other_windows{};
    /** Asks for the windows of the panes in windows of their own. */
    std::function<void()> pane_windows{};
    /** The picture and recording automation. */
    std::function<void()> automation{};
    /** The update window, the consent question and the daily check. */
    std::function<void()> update_notice{};
    /** The AI assistants window and its port request. */
    std::function<void()> assistants_window{};
    std::function<void()> update_prompt{};
    std::function<void()> update_check{};
    /** The crash report window and its sending, then the feedback window. */
    std::function<void()> crash_reports{};
    std::function<void()> feedback_window{};
    /** The What's new window while its switch is on. */
    std::function<void()> whats_new_window{};
    /** The once-per-run opening of the notes after an update. */
    std::function<void()> open_whats_new_after_update{};
};

/** The frame's pieces as far as they are built: the window-wide steps, the
    menu bar, the transport with its audio figures, the panes, the track
    strip's fit, the effect browsers, the shared state, the pane windows, the command palette, the
    export window, the setup assistant, the preferences windows, the dialogs,
    the file dialogs' answers, the notices, the update window, question and
    check, the What's new window and its opening after an update, the crash
    report and feedback windows,
    the end of the frame and the automation run through the functions given,
    the others draw nothing yet.  [ui] */
class PanesOnlyFrameParts final : public FrameParts {
public:
    PanesOnlyFrameParts(std::function<void(TimelineSettings&)> panes, std::function<void()> end,
                        WindowSteps window = {})
        : panes_(std::move(panes)), end_(std::move(end)), window_(std::move(window)) {}
    void import_dropped_files() override { run(window_.import_dropped_files); }
    void intercept_close() override { run(window_.intercept_close); }
    void update_title() override { run(window_.update_title); }
    void clear_focus_marks() override { run(window_.focus); }
    void take_bound_keys(FrameActions& actions) override {
        if (window_.keys)
            window_.keys(actions);
    }
    void menu_bar(FrameActions& actions) override { run(window_.menu_bar, actions); }
    void update_recording_status() override { run(window_.recording_status); }
    void transport(FrameActions& actions) override { run(window_.transport, actions); }
    void after_transport() override {}
    void tab_strip() override { run(window_.tab_strip); }
    void panes(TimelineSettings& settings) override { panes_(settings); }
    void fit_track_strip() override { run(window_.fit_track_strip); }
    void effect_browsers() override { run(window_.effect_browsers); }
    void share_with_other_windows() override { run(window_.share_with_other_windows); }
    void pane_windows_and_extensions() override { run(window_.pane_windows); }
    void command_palette(FrameActions& actions) override { run(window_.command_palette, actions); }
    void export_window() override { run(window_.export_window); }
    void open_setup() override { run(window_.open_setup); }
    void setup_window() override { run(window_.setup_window); }
    void preferences_windows() override { run(window_.preferences_windows); }
    void handle_requests_and_dialogs() override {
        run(window_.requests);
        run(window_.dialogs);
    }
    void file_dialog_answers() override { run(window_.file_dialog_answers); }
    void update_notice() override { run(window_.update_notice); }
    void whats_new_window() override { run(window_.whats_new_window); }
    void assistants_window() override { run(window_.assistants_window); }
    void update_prompt() override { run(window_.update_prompt); }
    void open_whats_new_after_update() override { run(window_.open_whats_new_after_update); }
    void crash_reports() override { run(window_.crash_reports); }
    void feedback_window() override { run(window_.feedback_window); }
    void update_check() override { run(window_.update_check); }
    void notices() override { run(window_.notices); }
    // The end of the frame publishes the keyboard and asks for the next frame too.
    void end_of_frame() override { end_(); }
    void publish_keyboard() override {}
    void automation() override { run(window_.automation); }
    void ask_next_frame() override {}

private:
    static void run(const std::function<void()>& step) {
        if (step)
            step();
    }
    static void run(const std::function<void(FrameActions&)>& step, FrameActions& actions) {
        if (step)
            step(actions);
    }
    std::function<void(TimelineSettings&)> panes_;
    std::function<void()> end_;
    WindowSteps window_;
};

/** Runs one frame's drawing: the pieces in order, those whose condition
    fails skipped; `shared_settings` go into the active tab's copy before the
    panes and come back after them, so a change in one tab holds in every
    tab; the chosen commands run through `run_action` after the preferences
    windows, in the order chosen, with nothing of the frame borrowed.  [ui] */
void run_drawing_step(FrameParts& parts, const FrameConditions& conditions, TimelineSettings& shared_settings,
                      TimelineSettings& active_tab_settings, const std::function<void(Action)>& run_action);

/** The share that gives the track strip's group `measured_width` + 12 points
    in its row: the other children's shares × width ÷ (available − width),
    where available is the row's width less 3 points per gap. None when
    nothing was measured yet (width not above 12), the row has fewer than two
    children or the width does not fit.  [any] */
std::optional<float> track_strip_share(float measured_width, float row_width, float other_shares,
                                       std::size_t children) noexcept;

/** Applies the strip fit to the tree: finds the Strip pane, the tab group
    that holds it and a horizontal row holding that group, and gives the
    group the share `track_strip_share` makes of the row's laid-out width
    and its children that take room this frame: those `laid_out_width`
    gives a width (the others have nothing visible). True when the share
    was set (the fit is done); false leaves the tree as it was and the fit
    waits.  [ui] */
bool fit_track_strip(LayoutTree& tree, float measured_width,
                     const std::function<std::optional<float>(TileId)>& laid_out_width);

} // namespace orvella::ui
