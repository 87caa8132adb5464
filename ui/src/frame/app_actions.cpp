// The App's actions: what each action of the menus, keys and palette does.
#include "orvella/ui/frame/app.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "document/track_operations.hpp"
#include "tracks/add_tracks.hpp"
#include "transport/transport_context.hpp"
#include "transport/versions_window.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/preview.hpp"
#include "orvella/ui/piano_roll/transform.hpp"
#include "windows/prepare_window/express_mix_commands.hpp"
#include "windows/reports/report_send.hpp"
#include "dialogs/open_in_browser.hpp"
#include "frame/timeline_actions.hpp"
#include "timeline/processing/processing_commands.hpp"
#include "document/notice_text.hpp"
#include "frame/frame_texts.hpp"

#include <imgui.h>


#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#ifndef ORVELLA_MANUAL_BASE
#error "the build sets ORVELLA_MANUAL_BASE, the secure address of the manual's web pages"
#endif

namespace orvella::ui {

namespace {

using frame_texts::k_log_target;
// dispatch puts a slash after this base, so the value needs none of its own at the end.
constexpr std::string_view k_manual_base = ORVELLA_MANUAL_BASE;
static_assert(k_manual_base.starts_with("https://"), "the manual's address must be a secure web address");

using frame_texts::text;

using detail::notice_text;

// Rate ÷ 1000 in 32-bit floating point, truncated: negative gives 0, beyond
// the 32-bit range the largest value.
std::uint32_t latency_threshold_of(std::uint32_t stream_rate) {
    // A rate of 48000 gives 48 frames and 44100 gives 44, the fraction dropped, which is about one
    // millisecond of sound. A rate of 0 gives 0.
    const float frames = static_cast<float>(stream_rate) / 1000.0f;
    if (!(frames > 0.0f))
        return 0;
    if (frames >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(frames);
}

void copy_to_clipboard(editors::Ui* ui, const std::string& value) {
    if (ui == nullptr)
        return;
    // ImGui's clipboard call works on the current context, which may belong to another window. The
    // earlier context is put back, or the drawing that follows would land in the wrong one.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui->context());
    ImGui::SetClipboardText(value.c_str());
    ImGui::SetCurrentContext(previous);
}

// New tracks go below the selected track that stands lowest in the list,
// whichever was selected last.
std::optional<TrackPlacement> after_last_selected(const Document& d) {
    // Without a selection there is no anchor, and nullopt leaves the place of the new track to the
    // edit.
    const auto anchor = last_selected_track(d);
    if (!anchor)
        return std::nullopt;
    return TrackPlacement{ *anchor, true };
}

// Keeps the order of the visible rows, so that SelectPreviousTrack and SelectNextTrack step
// through the tracks as they are listed.
std::vector<std::uint64_t> visible_track_ids(const Project& p) {
    std::vector<std::uint64_t> ids;
    for (const auto& [index, depth] : p.visible_track_rows()) {
        (void)depth;
        if (index < p.tracks.size())
            ids.push_back(p.tracks[index]->id);
    }
    return ids;
}

bool plays(const Document& d) { return d.engine->transport().playing; }

// A recording that is still finishing has `stopping` set and no longer counts. frame_activity asks
// for that state separately, because it still needs frames.
bool recording_running(const Document& d) { return d.recording && !d.recording->stopping; }

// A note editor action on the view it goes to; false when it did nothing,
// so that the action falls through to the timeline.
bool note_edit(PianoRollView& editor, Action action, std::uint64_t playhead) {
    switch (action) {
    case Action::SelectAll:
        select_all_notes(editor);
        return true;
    case Action::Delete:
        return delete_notes(editor);
    case Action::Copy:
        return copy_notes(editor);
    case Action::Paste:
        paste_notes(editor, playhead);
        return true;
    case Action::Duplicate:
        return duplicate_notes(editor);
    case Action::NudgeLeft:
    case Action::NudgeRight:
        return nudge_notes(editor, action == Action::NudgeRight);
    // Cut ends up here as well: dispatch puts it together from Copy and Delete instead.
    default:
        return false;
    }
}

// The timeline's editor when it is open and has the focus, else the piano
// roll pane's when it has.
PianoRollView* focused_note_editor(TabView& view) {
    // The open flag is tested too, so a focus mark left on a closed timeline editor is ignored.
    // The pointer leads into `view` and must not be kept beyond it.
    if (view.timeline_notes_open && view.timeline_notes.focused)
        return &view.timeline_notes;
    if (view.roll_notes.focused)
        return &view.roll_notes;
    return nullptr;
}

// Decides what the first switch in dispatch gets to see. An editing action missing here goes past
// the note editors straight to the later switches.
bool is_note_editor_action(Action action) {
    switch (action) {
    case Action::SelectAll:
    case Action::Delete:
    case Action::Copy:
    case Action::Cut:
    case Action::Paste:
    case Action::Duplicate:
    case Action::NudgeLeft:
    case Action::NudgeRight:
        return true;
    default:
        return false;
    }
}

// The pane each Show action stands for.
std::optional<Pane> shown_pane_of(Action action) {
    // dispatch uses the result for its Show cases without testing it, so a Show action added there
    // needs its pane here too.
    switch (action) {
    case Action::ShowTimeline: return Pane::Timeline;
    case Action::ShowMixer: return Pane::Mixer;
    case Action::ShowBrowser: return Pane::Browser;
    case Action::ShowInspector: return Pane::Inspector;
    case Action::ShowMarkers: return Pane::Markers;
    case Action::ShowPianoRoll: return Pane::PianoRoll;
    case Action::ShowRack: return Pane::Rack;
    case Action::ShowStrip: return Pane::Strip;
    default: return std::nullopt;
    }
}

} // namespace

void App::show_pane_action(Pane pane) {
    if (std::find(detached_.begin(), detached_.end(), pane) != detached_.end()) {
        // Its own window only comes forward; the layout stays as it is.
        window_commands_.push_back({ WindowCommand::Kind::Restore, pane, true });
        // Queued after Restore, so a minimised window comes back first and then gets the focus. ui
        // carries out the queue once the frame is drawn.
        window_commands_.push_back({ WindowCommand::Kind::Focus, pane, true });
        return;
    }
    toggle_pane(pane);
    // The strip's width is fitted only when the toggle has just brought it out, not when it hid
    // it. The request reaches the frame's steps through conditions.strip_fit.
    if (pane == Pane::Strip && pane_shown(Pane::Strip))
        strip_fit_request_ = true;
    save_layout(write_layout_json(layout_));
}

// Here a Ui is always at hand, whereas run_assistant_action may pass dispatch a null one.
void App::run_action(editors::Ui& ui, Action action) { dispatch(&ui, action); }

// Keep in step with the cases of dispatch that do nothing without `ui`.
bool App::opens_a_window(Action action) const {
    switch (action) {
    case Action::ProjectVersions:
    case Action::MetronomeSettings:
    case Action::ReferenceTrack:
    case Action::AddTracks:
        return true;
    // Depends on the project: without a reference song the action opens the window to choose one,
    // and with a song it only switches the listening.
    case Action::ListenToReference:
        return document_ && !document_->project().reference;
    default:
        return false;
    }
}

void App::run_assistant_action(editors::Ui* ui, Action action) {
    // An assistant's Show action reveals the pane instead of toggling it, so asking for a pane
    // that is already on screen does not hide it.
    if (const std::optional<Pane> pane = shown_pane_of(action)) {
        reveal_pane(ui, *pane);
        return;
    }
    dispatch(ui, action);
}

// Works in three stages. Editing actions go to a focused note editor first and fall back to the
// timeline. Next come the actions that can do without a document. The rest need one, and what no
// case claims goes to run_timeline_action. `ui` may be null, so a case that needs a window has to
// test it.
void App::dispatch(editors::Ui* ui, Action action) {
    // Done before it is known who takes the action, so the text reaches the clipboard even when a
    // note editor does the copying.
    if (action == Action::Copy || action == Action::Cut)
        copy_to_clipboard(ui, text("Orvella clips"));

    // Reads the edit mode and the grid at each call, so an action uses the settings of that
    // moment.
    const auto on_timeline = [&](Action a) {
        run_timeline_action({ view_, document_, note_editor_, edit_mode(), grid() }, a);
    };

    if (is_note_editor_action(action)) {
        PianoRollView* editor = focused_note_editor(view_);
        // With no editor focused the timeline gets the action, and the return keeps editing
        // actions out of the switches below.
        if (editor == nullptr) {
            on_timeline(action);
            return;
        }
        const std::uint64_t playhead = document_ ? document_->engine->transport().position : 0;
        switch (action) {
        case Action::SelectAll:
        case Action::Paste:
            // Done by the editor whatever it answers.
            note_edit(*editor, action, playhead);
            return;
        case Action::Cut:
            // Delete runs only after Copy has reported success, so notes that were not copied are
            // not removed. If either reports false, the timeline gets the Cut.
            if (!note_edit(*editor, Action::Copy, playhead) || !note_edit(*editor, Action::Delete, playhead))
                on_timeline(action);
            return;
        default:
            if (!note_edit(*editor, action, playhead))
                on_timeline(action);
            return;
        }
    }

    // document_ is tested only after this switch, so a case here must work without a document or
    // check for one itself.
    switch (action) {
    // ---- file and tabs ----------------------------------------------------
    case Action::NewProject:
        request(OpenRequest::create());
        return;
    case Action::OpenProject:
    case Action::OpenProjectInTab:
        open_file_dialog_for(action);
        return;
    case Action::NewProjectTab:
        add_tab(Document::untitled(folders_, make_document_env()));
        return;
    case Action::CloseTab:
        close_tab_request(active_tab_);
        return;
    case Action::NextTab:
        cycle_tab(1);
        return;
    case Action::PreviousTab:
        cycle_tab(-1);
        return;
    case Action::Save:
        save_as(false);
        return;
    case Action::SaveAs:
        save_as(true);
        return;
    case Action::ArchiveProject: {
        if (!document_)
            return;
        // A project without a file is saved first, and AfterSave::archive() carries the request on
        // once that is done.
        if (!document_->path) {
            save_then_continue(AfterSave::archive());
            return;
        }
        std::string name = document_->title();
        // The title can end in " *", which does not belong in a file name. "Song *" becomes
        // "Song", and the loop takes off repeated marks as well.
        while (name.ends_with(" *"))
            name.resize(name.size() - 2);
        if (file_dialogs_)
            report_dialog_error(open_archive_dialog(*file_dialogs_, std::move(name)));
        return;
    }
    case Action::Quit:
        quit();
        return;
    case Action::Export:
        windows_.export_open = true;
        // Clears the message of an earlier export, so the window does not open with it.
        windows_.export_message.reset();
        return;
    case Action::ImportAudio:
    case Action::ImportMidi:
    case Action::ExportMidi:
        open_file_dialog_for(action);
        return;
    case Action::ProjectVersions:
        if (ui != nullptr)
            open_versions_window(*ui);
        return;

    // ---- help ---------------------------------------------------------------
    case Action::Manual: {
        // The manual's address is the base plus "/fr/manual/" while French is active, and the base
        // plus "/manual/" for any other language.
        std::string address(k_manual_base);
        address += '/';
        address += editors::french_active() ? "fr/manual/" : "manual/";
        open_web_address(address);
        return;
    }
    case Action::WhatsNew:
        windows_.whats_new_open = true;
        windows_.whats_new_range = WhatsNewRange{ WhatsNewRange::Kind::All, {} };
        return;
    case Action::KeyboardShortcuts:
        preferences_.open = true;
        preferences_.page = PreferencesPage::KeyboardShortcuts;
        return;
    case Action::Preferences:
        // Leaves the page as it was last set, unlike KeyboardShortcuts, which chooses its own.
        preferences_.open = true;
        return;
    case Action::About:
        windows_.show_about = true;
        return;
    case Action::CommandPalette:
        windows_.palette.open_palette();
        return;
    case Action::Setup:
        // Without a Ui the setup still opens, only with empty values. That is why opens_a_window
        // does not list this action.
        if (ui != nullptr)
            start_setup(*ui);
        else
            open_setup(setup_, {});
        return;
    case Action::ReportIssue:
        report_forms().feedback.open();
        return;
    case Action::Assistants:
        open_assistants();
        return;

    // ---- edit settings ------------------------------------------------------
    // The timeline's own settings, which its bar shows and its gestures,
    // editors and drops snap by.
    case Action::ModeSlip:
        timeline_settings_.edit_mode = EditMode::Slip;
        return;
    case Action::ModeShuffle:
        timeline_settings_.edit_mode = EditMode::Shuffle;
        return;
    case Action::ModeGrid:
        timeline_settings_.edit_mode = EditMode::Grid;
        return;
    case Action::ToggleSnap:
        timeline_settings_.snap = !timeline_settings_.snap;
        return;
    case Action::GridFiner:
        // The cast steps to the neighbouring value, so GridStep has to run in order from coarse to
        // fine without gaps. ThirtySecond is the fine end, and a finer step would need this check
        // moved.
        if (grid() != GridStep::ThirtySecond)
            set_grid(static_cast<GridStep>(static_cast<int>(grid()) + 1));
        return;
    case Action::GridCoarser:
        // Bar is the coarse end; one step below it would be no GridStep value.
        if (grid() != GridStep::Bar)
            set_grid(static_cast<GridStep>(static_cast<int>(grid()) - 1));
        return;

    // ---- view ---------------------------------------------------------------
    case Action::CompactMixer:
        // The view is switched first and the preference copies it, so the two cannot drift apart.
        // save_layout is called to store the preferences, as the layout itself has not changed.
        view_.compact_mixer = !view_.compact_mixer;
        prefs_.mixer_compact = view_.compact_mixer;
        save_layout(write_layout_json(layout_));
        return;
    case Action::MasterOnLeft:
        view_.master_left = !view_.master_left;
        prefs_.master_left = view_.master_left;
        save_layout(write_layout_json(layout_));
        return;
    case Action::MasterTrack:
        view_.master_track = !view_.master_track;
        prefs_.timeline_master = view_.master_track;
        save_layout(write_layout_json(layout_));
        return;
    case Action::TransportAtBottom:
        // Only the preference is switched. The tab strip step in ui reads it directly when it
        // places the strip.
        prefs_.transport_bottom = !prefs_.transport_bottom;
        save_layout(write_layout_json(layout_));
        return;
    case Action::LargeTransport:
        prefs_.transport_large = !prefs_.transport_large;
        save_layout(write_layout_json(layout_));
        return;
    case Action::ShowTimeline:
    case Action::ShowMixer:
    case Action::ShowBrowser:
    case Action::ShowInspector:
    case Action::ShowMarkers:
    case Action::ShowPianoRoll:
    case Action::ShowRack:
    case Action::ShowStrip:
        show_pane_action(*shown_pane_of(action));
        return;
    case Action::RevealRack:
        // Goes through reveal_pane, whereas ShowRack toggles the pane and can hide it.
        reveal_pane(ui, Pane::Rack);
        return;
    case Action::LayoutClassic:
        apply_layout(LayoutPreset::Classic, std::nullopt);
        return;
    case Action::LayoutStrip:
        apply_layout(LayoutPreset::StripLeft, std::nullopt);
        return;
    case Action::LayoutUncluttered:
        apply_layout(LayoutPreset::Uncluttered, std::nullopt);
        return;
    case Action::LayoutTwoScreens:
        // Without a second monitor the Mixer's window keeps the placement it had.
        apply_layout(LayoutPreset::TwoScreens, ui != nullptr ? two_screen_placement(*ui) : std::nullopt);
        return;
    case Action::ToggleFullscreen: {
        // The main window decides for all windows: if it fills the screen they all leave
        // fullscreen, otherwise they all enter it. Without a Ui its state is unknown and counts as
        // not fullscreen, so the answer is on.
        const bool on = !(ui != nullptr && viewport_fullscreen(*ui));
        // No pane stands for the main window; the detached ones are named one by one below.
        window_commands_.push_back({ WindowCommand::Kind::Fullscreen, std::nullopt, on });
        for (const Pane pane : detached_)
            window_commands_.push_back({ WindowCommand::Kind::Fullscreen, pane, on });
        return;
    }
    case Action::DetachMixer:
    case Action::DetachPianoRoll: {
        const Pane pane = action == Action::DetachMixer ? Pane::Mixer : Pane::PianoRoll;
        // The action works as a switch: a pane that has its own window goes back into the layout.
        if (std::find(detached_.begin(), detached_.end(), pane) != detached_.end())
            attach_pane(pane);
        else
            detach_pane(pane);
        return;
    }

    default:
        break;
    }

    if (!document_)
        return;
    // d, h and p all refer into the active document, so a case must not use them after something
    // that replaces document_.
    Document& d = *document_;
    History& h = d.history;
    const Project& p = d.project();

    switch (action) {
    case Action::CollectMedia:
        run_collect_media(d);
        return;
    case Action::Heal:
        heal_command(view_.timeline, d);
        return;
    case Action::Consolidate:
        consolidate_command(view_.timeline, d);
        return;
    case Action::StripSilence:
        open_strip_silence(view_.timeline, d);
        return;
    case Action::ProcessClips:
        open_process_clips(view_.timeline, d);
        return;
    case Action::Undo:
        h.undo();
        return;
    case Action::Redo:
        h.redo();
        return;

    // ---- transport ----------------------------------------------------------
    case Action::PlayPause:
        if (plays(d)) {
            d.engine->set_playing(false);
            d.engine->send_transport(TransportCommand::Stop);
            // While a recording runs the playhead stays where it stopped, even if the preference
            // asks for a return.
            if (prefs_.return_on_stop && !recording_running(d))
                d.engine->seek(play_start_);
        } else {
            // Kept before playback begins, so that both this action and stop_at_project_end can
            // come back to it.
            play_start_ = d.engine->transport().position;
            d.engine->set_playing(true);
            d.engine->send_transport(TransportCommand::Play);
        }
        return;
    case Action::Stop:
        // A Stop while nothing plays sends ResetNodes in place of the Stop command. In both cases
        // the playhead goes to the start.
        if (plays(d)) {
            d.engine->set_playing(false);
            d.engine->send_transport(TransportCommand::Stop);
        } else {
            d.engine->send_transport(TransportCommand::ResetNodes);
        }
        d.engine->seek(0);
        return;
    case Action::Panic:
        d.engine->panic();
        // The previews of both editors are stopped, whichever of them has the focus.
        stop_note_preview(view_.roll_notes);
        stop_note_preview(view_.timeline_notes);
        return;
    case Action::Record: {
        // The same action starts and ends a recording. One that is already stopping does not count
        // as running, so the call then goes on to start_recording, which may refuse.
        if (recording_running(d)) {
            d.finish_midi_recording();
            return;
        }
        // Without an audio host or an open stream the recording is told that there are 0 inputs.
        const auto stream = audio_host_ ? audio_host_->stream() : std::nullopt;
        // A negative offset is raised to 0 before the cast, since -1 as an unsigned number would
        // be enormous.
        const auto offset = static_cast<std::uint64_t>(std::max<std::int64_t>(prefs_.record_offset, 0));
        if (auto refusal = d.start_recording(stream ? stream->inputs : 0, offset))
            error_message_ = std::move(refusal);
        return;
    }
    case Action::GoToStart:
        d.engine->seek(0);
        view_.timeline.follow_request = true;
        return;
    case Action::GoToEnd:
        d.engine->seek(p.end());
        view_.timeline.follow_request = true;
        return;
    case Action::ToggleLoop:
        // Three sources are tried in order: the loop range the project already has, the range
        // selected in the timeline, and the whole project. An existing range is kept when the loop
        // goes off, so the next switch brings the same loop back.
        if (p.loop_range) {
            // loop_off holds the state before the switch, so its value is also the new "on".
            const bool on = p.loop_off;
            edit_loop_range(h, text(on ? "Loop on" : "Loop off"), p.loop_range->first, p.loop_range->second, on);
        } else if (view_.timeline.range && view_.timeline.range->counts()) {
            edit_loop_range(h, text("Loop on"), view_.timeline.range->start, view_.timeline.range->end, true);
        } else {
            // The lower limit of 1 keeps the loop from being empty: a project that ends at 0 gets
            // the range 0 to 1.
            edit_loop_range(h, text("Loop on"), 0, std::max<std::uint64_t>(p.end(), 1), true);
        }
        return;
    case Action::TogglePunch:
        // Unlike the loop, switching the punch off drops its range. The next switch starts again
        // from the loop range, or from the playhead if there is none.
        if (p.punch_range) {
            edit_punch_range(h, text("Punch off"), std::nullopt);
        } else if (p.loop_range) {
            edit_punch_range(h, text("Punch on"), p.loop_range);
        } else {
            const std::uint64_t head = d.engine->transport().position;
            const double beat = p.tempo.sample_to_beat(head, p.sample_rate);
            const TimeSignature sig = p.tempo.signature_at(beat);
            // The length of a bar in quarter notes: 4/4 gives 4 and 6/8 gives 3. The signature at
            // the playhead is used for all four bars, so in 4/4 a playhead at beat 8 punches out
            // at beat 24.
            const double bar = static_cast<double>(sig.numerator) * 4.0 / static_cast<double>(sig.denominator);
            const std::uint64_t end = p.tempo.beat_to_sample(p.sample_rate, beat + 4.0 * bar);
            edit_punch_range(h, text("Punch on"), SampleRange{ head, end });
        }
        return;
    case Action::ToggleMetronome:
        // Set straight on the project and not through an edit function, so the change count has to
        // be raised by hand.
        h.project.metronome.enabled = !h.project.metronome.enabled;
        ++h.change_count;
        return;
    case Action::LowLatency:
        // A set threshold is what marks the mode as on. The document and the engine each hold it,
        // so both are changed together.
        if (d.latency_threshold) {
            d.latency_threshold.reset();
            d.engine->set_latency_threshold(std::nullopt);
            d.push_notice(text("Low latency mode off"), NoticeKind::Info);
        } else {
            // Taken from the stream's rate at this moment: at 48000 it is 48 frames.
            d.latency_threshold = latency_threshold_of(d.engine->stream_rate());
            d.engine->set_latency_threshold(d.latency_threshold);
            d.push_notice(text("Low latency mode: effects adding more than 1 ms on the master and on the folders "
                               "of the tracks being played are bypassed"),
                          NoticeKind::Info);
        }
        return;
    case Action::ReduceLatency:
        reduce_latency();
        return;
    case Action::MetronomeSettings:
        if (ui != nullptr)
            set_window_flag(*ui, k_metronome_window_open, true);
        return;
    case Action::ReferenceTrack:
        if (ui != nullptr)
            set_window_flag(*ui, k_reference_window_open, true);
        return;
    case Action::ListenToReference:
        // Without a song there is nothing to hear: the window to choose one.
        if (!p.reference) {
            if (ui != nullptr)
                set_window_flag(*ui, k_reference_window_open, true);
        } else {
            set_reference_listening(d, !reference_listening(d));
        }
        return;

    // ---- tracks ---------------------------------------------------------------
    case Action::AddInstrumentTrack:
    case Action::AddDrumTrack: {
        const bool drums = action == Action::AddDrumTrack;
        // Counts all tracks, not only those of the same kind, so in a project with three tracks
        // the next drum track is called "Drums 4".
        const std::string n = std::to_string(p.tracks.size() + 1);
        std::optional<std::uint64_t> new_id;
        edit_add_drum_track(h, text(drums ? "Add drum machine track" : "Add instrument track"),
                            notice_text(drums ? "Drums {n}" : "Instrument {n}", { { "n", n } }), drums,
                            after_last_selected(d), new_id);
        // The edit fills new_id when it has added a track. If it stays empty, the selection is
        // left alone and no instrument is asked for.
        if (new_id) {
            d.select_track(*new_id, 0);
            if (!drums)
                windows_.instrument_choice = new_id;
        }
        return;
    }
    case Action::RemovePreparation:
        remove_express_mix(h, d.selected_tracks);
        return;
    case Action::MoveTrackUp:
    case Action::MoveTrackDown:
        // Moves only the track selected last, even when several are selected.
        if (!d.selected_tracks.empty())
            edit_move_track(h, text("Move track"), d.selected_tracks.back(), action == Action::MoveTrackUp);
        return;
    case Action::DuplicateTracks: {
        Ids copies;
        edit_duplicate_tracks(h, text("Duplicate track"), d.selected_tracks, copies);
        // The copies become the selection, so the next action works on them. If none were made the
        // old selection stays.
        if (!copies.empty())
            d.selected_tracks = std::move(copies);
        return;
    }
    case Action::DeleteTracks:
        if (!d.selected_tracks.empty())
            edit_delete_tracks(h, text("Delete track"), d.selected_tracks);
        return;
    case Action::SelectPreviousTrack:
    case Action::SelectNextTrack: {
        const auto ids = visible_track_ids(p);
        if (ids.empty())
            return;
        // With nothing selected, or with the last selected track not visible, the first visible
        // track is chosen.
        std::size_t target = 0;
        if (!d.selected_tracks.empty()) {
            const auto at = std::find(ids.begin(), ids.end(), d.selected_tracks.back());
            if (at != ids.end()) {
                const auto place = static_cast<std::size_t>(at - ids.begin());
                // Both ends hold. Among five rows Next at place 4 stays at 4, and Previous at
                // place 0 stays at 0; without that test the unsigned 0 - 1 would wrap to a huge
                // index.
                target = action == Action::SelectNextTrack ? std::min(place + 1, ids.size() - 1)
                                                           : (place == 0 ? 0 : place - 1);
            }
        }
        d.select_track(ids[target], 0);
        return;
    }
    case Action::MuteTracks:
    case Action::SoloTracks:
    case Action::ArmTracks: {
        if (d.selected_tracks.empty())
            return;
        // The first selected track decides for the whole selection: its switch is reversed and the
        // result is given to all, so a mixed selection ends up alike.
        const Track* first = p.track(d.selected_tracks.front());
        if (first == nullptr)
            return;
        if (action == Action::ArmTracks) {
            // Read once before the loop, because the loop changes `first` too and later tracks
            // would otherwise get the opposite value.
            const bool value = !first->armed;
            for (const auto id : d.selected_tracks)
                h.project.set_grouped_flag(id, GroupProperty::Arm, value);
            ++h.change_count;
        } else if (action == Action::MuteTracks) {
            edit_track_switch(h, text("Mute"), d.selected_tracks, GroupProperty::Mute, !first->mute);
        } else {
            edit_track_switch(h, text("Solo"), d.selected_tracks, GroupProperty::Solo, !first->solo);
        }
        return;
    }
    case Action::ToggleGroups:
        h.project.groups_off = !h.project.groups_off;
        ++h.change_count;
        d.push_notice(h.project.groups_off ? text("Groups off: every track behaves on its own")
                                           : text("Groups on"),
                      NoticeKind::Info);
        return;
    case Action::RouteToNewBus: {
        Ids ids;
        for (const auto id : d.selected_tracks) {
            const Track* t = p.track(id);
            // VCA tracks are not routed to the bus. A selection of nothing else therefore counts
            // as empty and gives the notice below.
            if (t != nullptr && t->kind != TrackKind::Vca)
                ids.push_back(id);
        }
        if (ids.empty()) {
            d.push_notice(text("Select the tracks to route to a new bus"), NoticeKind::Info);
            return;
        }
        if (auto refusal = add_bus_for_tracks(d, ids))
            d.push_notice(std::move(*refusal));
        return;
    }
    case Action::AddTrack:
    case Action::AddStereoTrack: {
        // Without a selection the id passed is 0 together with TrackSide::None, so the number then
        // stands for no track.
        const auto anchor = last_selected_track(d);
        add_audio_track(d, action == Action::AddStereoTrack, anchor.value_or(0),
                        anchor ? TrackSide::Below : TrackSide::None);
        return;
    }
    case Action::AddTracks: {
        // The dialog lives in the window whose context asks for it.
        const auto anchor = last_selected_track(d);
        if (ui != nullptr)
            open_add_tracks_dialog(*ui, anchor.value_or(0), anchor ? TrackSide::Below : TrackSide::None);
        return;
    }
    case Action::Quantize:
        // The editor the edit actions go to; without one, the timeline's
        // editor while it is open, else the pane's.
        if (PianoRollView* editor = focused_note_editor(view_))
            quantize_notes(*editor);
        else
            quantize_notes(view_.timeline_notes_open ? view_.timeline_notes : view_.roll_notes);
        return;
    case Action::AddVca:
        add_vca(d);
        return;
    case Action::AddBus:
        add_bus(d);
        return;
    case Action::GroupTracks:
        group_selected_tracks(d);
        return;
    case Action::CleanUpTracks:
    case Action::BringOutTracks:
    case Action::PrepareTracks: {
        const ExpressMixMode mode = action == Action::CleanUpTracks    ? ExpressMixMode::CleanUp
                                    : action == Action::BringOutTracks ? ExpressMixMode::BringOut
                                                                       : ExpressMixMode::Both;
        // With nothing selected, the tracks that express_mix_default_tracks picks from the project
        // are used.
        request_express_mix(windows_.express_mix, d.selected_tracks.empty() ? express_mix_default_tracks(p) : d.selected_tracks,
                            mode);
        return;
    }

    default:
        // An action without a case above goes on to the timeline, so it needs a case in this
        // function only when the App itself has to act.
        on_timeline(action);
        return;
    }
}

void App::reduce_latency() {
    if (!document_)
        return;
    Document& d = *document_;
    if (audio_host_) {
        const AudioPrefs& audio = audio_host_->prefs();
        // The buffer is only ever made smaller: 256 becomes 64, while 32 stays as it is. An unset
        // size counts as 256. Nothing is reopened during a recording, which the change would
        // interrupt, or when no stream is open.
        if (audio.buffer_size.value_or(256) > 64 && !recording_running(d) && audio_host_->stream()) {
            // A copy, because `audio` refers to the host's own preferences while open_stream is
            // about to be given changed ones.
            AudioPrefs config = audio;
            config.buffer_size = 64;
            audio_host_->open_stream(config);
            if (hooks_.audio_settings)
                hooks_.audio_settings(*audio_host_);
        }
    }
    // Read after the stream may have been reopened, since the new stream can run at another rate.
    const std::uint32_t threshold = latency_threshold_of(d.engine->stream_rate());
    // Holds as well when no threshold is set, so this turns the mode on. Unlike the LowLatency
    // action it does not turn the mode off, and running it twice keeps the same threshold.
    if (d.latency_threshold != threshold) {
        d.latency_threshold = threshold;
        d.engine->set_latency_threshold(threshold);
    }
    // Asked of the host again, so the notice names the size its preferences hold now. Without a
    // host it names 256.
    const std::uint32_t frames = audio_host_ ? audio_host_->prefs().buffer_size.value_or(256) : 256;
    d.push_notice(notice_text("Audio buffer of {frames} samples, low latency mode on",
                              { { "frames", std::to_string(frames) } }),
                  NoticeKind::Info);
}

std::chrono::milliseconds App::repaint_delay() {
    // Uses the App's own clock when there is one, the same source that timed its start, so the
    // pacer compares times that belong together.
    return repaint_delay(clock_ ? clock_() : std::chrono::steady_clock::now(), frame_activity());
}

// Collects what the pacer needs to choose a delay. Without a document the fields about sound,
// recording and plugins keep their default values.
FrameActivity App::frame_activity() const {
    FrameActivity activity;
    if (document_) {
        const Document& d = *document_;
        activity.loudest_meter = d.engine->meter_level();
        activity.playing = plays(d);
        activity.recording_stopping = d.recording && d.recording->stopping;
        // A recording that is stopping still counts as one here, unlike in recording_running, so
        // that its last part is also paced as recording.
        activity.recording = recording_running(d) || activity.recording_stopping;
        activity.any_armed =
            std::any_of(d.project().tracks.begin(), d.project().tracks.end(), [](const auto& t) { return t->armed; });
        activity.plugin_window_open = d.engine->any_plugin_window_open();
    }
    activity.picture_plan = automation_running_;
    // Only a call that reports progress counts as a job. assistant_work_line names the others, so
    // each running call is covered by one of the two.
    activity.assistant_job =
        std::any_of(waiting_tool_calls_.begin(), waiting_tool_calls_.end(), [](const WaitingToolCall& waiting) {
            const std::shared_ptr<Document> document = waiting.document.lock();
            return document && !waiting.stopped && waiting.pending.progress(*document).has_value();
        });
    return activity;
}

// A handler given at the start replaces the system's browser. A failure is logged only for the
// browser, and the user sees no message from here.
void App::open_web_address(const std::string& address) {
    if (open_address_)
        open_address_(address);
    else if (auto failure = open_in_browser(address))
        log::warn(k_log_target, "cannot open " + address + ": " + *failure);
}

} // namespace orvella::ui
