// The App's keys: the frame's keys, the queued actions, note previews and focus marks.
#include "orvella/ui/frame/app.hpp"

#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "frame/clip_effects_request.hpp"
#include "keys/keyboard_filters.hpp"
#include "timeline/editors/editor_windows.hpp"

#include <algorithm>
#include <utility>

namespace orvella::ui {

void App::take_keys(editors::Ui& ui, std::vector<Action>& actions) {
    view_.editor_keys.note_editor.open = view_.timeline_notes_open;
    view_.editor_keys.piano_roll.previewing = view_.roll_notes.transform_preview.has_value() && view_.roll_notes.focused;
    // The letters typed while a dialog, a popover or a clicked box has the
    // keyboard are theirs, not the window's behind them nor an editor's.
    const bool dialog = dialog_has_keyboard(ui.context());
    view_.editor_keys.dialog_has_keyboard = dialog;
    timeline_editor_keys(ui, view_.timeline, view_.editor_keys);
    const auto bound = take_bound_keys(ui, prefs_.keymap, dialog);
    actions.insert(actions.end(), bound.begin(), bound.end());
}

void App::clear_focus_marks() {
    ui::clear_focus_marks(view_.editor_keys);
    // The edit commands read these: a click elsewhere sends Copy and the
    // like back to the timeline.
    view_.roll_notes.focused = false;
    view_.timeline_notes.focused = false;
}

void App::remember_timeline_settings() {
    TimelineView& timeline = view_.timeline;
    if (std::exchange(timeline.header_width_changed, false)) {
        prefs_.header_width = timeline.header_width;
        if (hooks_.save_ui)
            hooks_.save_ui(prefs_);
    }
    const auto tool = static_cast<TimelineTool>(std::min<std::uint8_t>(timeline.tool, 4));
    if (tool == prefs_.timeline_tool && timeline.wave_view == prefs_.waveforms)
        return;
    prefs_.timeline_tool = tool;
    prefs_.waveforms = timeline.wave_view;
    if (hooks_.save_ui)
        hooks_.save_ui(prefs_);
}

void App::run_queued_actions(editors::Ui& ui, FrameHost& host) {
    std::vector<Action> actions;
    // Taken every frame, so keys pressed while the palette is open do not
    // act once it closes.
    const auto presses = document_ && document_->engine ? document_->engine->take_plugin_key_presses()
                                                        : std::vector<std::pair<std::uint32_t, std::uint16_t>>{};
    std::vector<Pane> closed;
    if (auto shared = shared_->try_borrow()) {
        actions = std::exchange(shared->queued_actions, {});
        closed = std::exchange(shared->closed_panes, {});
    }
    // A pane whose own window the user closed goes back into the layout.
    for (const Pane pane : closed)
        attach_pane(pane);
    if (!windows_.palette.open)
        for (const auto& [keysym, state] : presses)
            if (const auto action = plugin_key_action(prefs_.keymap, keysym, state))
                actions.push_back(*action);
    remember_timeline_settings();
    if (const auto clip = std::exchange(view_.timeline.clip_effects_request, std::nullopt))
        carry_out_clip_effects(rack_, document_.get(), clip->first, clip->second);
    // Requests of the timeline's menus and headers, made while drawing.
    auto& panes = view_.timeline.pending_actions;
    actions.insert(actions.end(), panes.begin(), panes.end());
    panes.clear();
    // And those the Rack's pieces queued in its own pane state.
    auto& rack = rack_.pending_actions;
    actions.insert(actions.end(), rack.begin(), rack.end());
    rack.clear();
    if (const auto track = std::exchange(view_.timeline.export_track_request, std::nullopt))
        export_track_dialog(*track);
    if (auto mix = std::exchange(view_.timeline.express_mix_request, std::nullopt))
        windows_.express_mix = std::move(mix);
    // The same requests of the mixer panes' strips and menus.
    for (PaneState* mixer : { &rack_, &strip_ }) {
        actions.insert(actions.end(), mixer->pending_actions.begin(), mixer->pending_actions.end());
        mixer->pending_actions.clear();
        if (const auto track = std::exchange(mixer->export_track_request, std::nullopt))
            export_track_dialog(*track);
        if (auto mix = std::exchange(mixer->express_mix_request, std::nullopt))
            windows_.express_mix = std::move(mix);
    }
    // A double-click on a clip opens the note editor or moves to the audio editor.
    if (const auto notes = std::exchange(view_.timeline.note_editor_request, std::nullopt);
        notes && *notes != view_.timeline_notes_open)
        actions.push_back(Action::NoteEditor);
    if (actions.empty()) {
        if (!closed.empty())
            host.repaint();
        return;
    }
    for (const Action action : actions)
        run_action(ui, action);
    host.repaint();
}

} // namespace orvella::ui
