/*
 * Runs the setup assistant and the preferences window one frame at a time and applies what they
 * report. Each step gathers pointers and flags into an inputs struct, lets the dialog body fill in
 * results, and hands those to a carry_out method after drawing. Both paths edit prefs_ directly
 * and meet in change_audio, which acts on the audio host. A shortcut press travels separately: it
 * is taken from the input events, waits in preferences_.captured and is consumed by the next
 * preferences step.
 */
#include "orvella/ui/frame/app.hpp"

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/document.hpp"
#include "windows/preferences/preferences_pages.hpp"
#include "windows/preferences/preferences_window.hpp"
#include "windows/setup_assistant/setup_assistant.hpp"
#include "windows/update_window/update_check.hpp"

#include <algorithm>
#include <mutex>

namespace orvella::ui {

// A press already waiting in captured blocks another capture until preferences_step has taken it,
// so it cannot be overwritten.
void App::take_shortcut_capture(std::vector<editors::InputEvent>& events) {
    if (!preferences_.open || !preferences_.capturing || preferences_.captured)
        return;
    preferences_.captured = take_capture_press(events);
}

void App::setup_window_step(editors::Ui& ui) {
    if (!setup_.open)
        return;
    SetupInputs in{ setup_, prefs_ };
    in.audio_host = audio_host_.get();
    if (midi_system_)
        in.midi_system = *midi_system_;
    in.sandboxed = install_kind().kind == InstallKind::Sandboxed;
    const bool closed = show_dialog(ui, setup_dialog_spec(setup_.step),
                                    [&](editors::Ui& body, DialogPart part) { setup_window_ui(body, part, in); });
    // Either the dialog's own closing or the body's request ends the assistant. The page turn
    // below comes after drawing, so the dialog spec and the body see the same step within a frame.
    setup_.open = !closed && !in.results.close;
    if (in.results.page)
        setup_.step = *in.results.page;
    // Runs on the closing frame too, so results given together with the close still take effect.
    carry_out_setup(in.results, &ui, in.sandboxed);
}

// Works without a frame: with a null ui the two-screen layout is applied without a placement.
void App::carry_out_setup(const SetupResults& results, const editors::Ui* ui, bool sandboxed) {
    if (results.finished) {
        // A sandboxed install runs no update check of its own, so its preference is left as it
        // was.
        if (!sandboxed)
            prefs_.check_updates = setup_.check_updates;
        setup_.open = false;
    }
    if (results.midi_inputs_changed)
        connect_midi_inputs();
    // Finishing always stores the layout through apply_layout; a plain save request is therefore
    // needed only when the assistant has not finished.
    if (results.finished) {
        std::optional<WindowState> placement;
        if (setup_.layout == LayoutPreset::TwoScreens && ui != nullptr)
            placement = two_screen_placement(*ui, setup_.monitors);
        // Applied even when unchanged: the tree is rebuilt and stored.
        apply_layout(setup_.layout, placement);
    } else if (results.save) {
        save_layout(prefs_.layout);
    }
    change_audio(results.audio);
}

void App::preferences_step(editors::Ui& ui) {
    PreferencesWindowState& state = preferences_;
    // A closed window drops any half-done capture, so reopening it does not resume waiting for a
    // key.
    if (!state.open) {
        state.capturing.reset();
        state.captured.reset();
        state.custom_theme_open = false;
        return;
    }
    bool captured_save = false;
    // The exchange consumes the press, so it is bound once. The keymap changes before drawing, and
    // the result is merged into settings_changed further down so that the new binding is saved.
    if (const std::optional<KeyPress> press = std::exchange(state.captured, std::nullopt))
        captured_save = finish_capture(state, prefs_.keymap, *press);

    PreferencesInputs in{ state, prefs_, preferences_environment() };
    in.audio_host = audio_host_.get();
    if (midi_system_)
        in.midi_system = &*midi_system_;
    in.connected_midi_ports = &midi_input_names_;
    in.plugins_enabled = plugins_allowed_;
    in.file_dialogs = file_dialogs_.get();
    // Declared outside the branch because in.plugin_database points into it and must stay valid
    // until the dialog has been drawn.
    std::optional<plugins::Database> scanned;
    if (state.page == PreferencesPage::Plugins && document_) {
        scanned = plugin_database(*document_->engine);
        in.plugin_database = &*scanned;
    }
    if (plugin_scan_ && plugin_scan_->progress) {
        // The fraction is copied under the lock, which is released at the end of this block and so
        // is not held while the dialog draws.
        const std::lock_guard lock(plugin_scan_->progress->lock);
        in.scan_progress = plugin_scan_->progress->fraction;
    }
    const bool closed = show_dialog(ui, preferences_dialog_spec(),
                                    [&](editors::Ui& body, DialogPart part) { preferences_dialog_body(body, part, in); });
    // Closing keeps every change: they are the live preferences already.
    state.open = !closed && !in.done;
    PreferencesReport report = std::move(in.report);
    report.settings_changed = report.settings_changed || captured_save;

    // The custom theme window goes with the preferences.
    if (!state.open)
        state.custom_theme_open = false;
    if (state.custom_theme_open) {
        CustomThemeResults theme;
        const bool theme_closed =
            show_dialog(ui, custom_theme_dialog_spec(), [&](editors::Ui& body, DialogPart part) {
                custom_theme_dialog(body, part, prefs_.custom, theme);
            });
        if (theme_closed || theme.done)
            state.custom_theme_open = false;
        // Editing the custom colours also selects the custom theme, whatever theme was chosen
        // before.
        if (theme.changed) {
            prefs_.theme = ThemeChoice::Custom;
            report.settings_changed = true;
        }
    }
    carry_out_preferences(report);
}

void App::carry_out_preferences(const PreferencesReport& report) {
    if (report.midi_inputs_changed)
        connect_midi_inputs();
    // The settings are already in prefs_; the view keeps its own copies of these three, which have
    // to be refreshed before the change shows.
    if (report.settings_changed) {
        view_.compact_mixer = prefs_.mixer_compact;
        view_.master_left = prefs_.master_left;
        view_.master_track = prefs_.timeline_master;
        save_layout(prefs_.layout);
    }
    // One scan at a time: a request made while plugin_scan_ is set is dropped, not queued.
    if (report.scan_request && !plugin_scan_ && plugins_allowed_)
        plugin_scan_ = launch_plugin_scan(hooks_, prefs_.plugin_dirs,
                                          *report.scan_request == PluginScanRequest::RescanAll);
    change_audio(report.audio_change);
}

// An empty choice (monostate) means no audio change. Otherwise the host is changed first and the
// hook is then given the host in its new state.
void App::change_audio(const AudioChange& change) {
    if (!audio_host_ || std::holds_alternative<std::monostate>(change))
        return;
    if (const auto* backend = std::get_if<BackendChoice>(&change))
        audio_host_->change_device(backend->index);
    else
        audio_host_->open_stream(std::get<AudioPrefs>(change));
    if (hooks_.audio_settings)
        hooks_.audio_settings(*audio_host_);
}

} // namespace orvella::ui
