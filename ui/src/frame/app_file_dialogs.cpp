// The App's file dialogs: launched for the actions, their answers carried out once a frame.
#include "orvella/ui/frame/app.hpp"

#include "document/midi_files.hpp"
#include "document/notice_text.hpp"
#include "orvella/ui/document/export_job.hpp"

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

/** The track the last selection names, when it is still in the project. */
const Track* last_selected(const Document& document) {
    if (document.selected_tracks.empty())
        return nullptr;
    return document.project().track(document.selected_tracks.back());
}

/** Imported audio goes onto the audio track selected last, at the playhead;
    with none (or a bus, a VCA, a track gone) into tracks of its own. */
ImportPlacement import_target(const Document& document) {
    const Track* track = last_selected(document);
    if (track == nullptr || track->kind != TrackKind::Audio)
        return ImportPlacement::new_tracks();
    return ImportPlacement::on_track(track->id, document.engine->transport().position);
}

} // namespace

// Passes the outcome on: true once the dialog is open, otherwise false with the reason left in
// error_message_. export_track_dialog acts on the result; the actions below need just the message.
bool App::report_dialog_error(const Status<std::string>& opened) {
    if (opened)
        return true;
    error_message_ = detail::notice_text("Cannot open the file dialog: {error}", { { "error", opened.error() } });
    return false;
}

// Opens the dialog without waiting; poll_file_dialogs takes the answer later. The two project
// dialogs differ in their name alone, and that name tells the poll whether to open a new tab.
void App::open_file_dialog_for(Action action) {
    if (!file_dialogs_)
        return;
    FileDialogs& dialogs = *file_dialogs_;
    switch (action) {
    case Action::OpenProject:
        report_dialog_error(file_dialog_open_project(dialogs, "open-project"));
        return;
    case Action::OpenProjectInTab:
        report_dialog_error(file_dialog_open_project(dialogs, "open-project-tab"));
        return;
    case Action::ImportAudio:
        report_dialog_error(open_import_audio_dialog(dialogs));
        return;
    case Action::ImportMidi:
        report_dialog_error(open_import_midi_dialog(dialogs));
        return;
    case Action::ExportMidi:
        if (document_)
            report_dialog_error(open_export_midi_dialog(dialogs, document_->project().name));
        return;
    default:
        return;
    }
}

// The name handed to the dialog joins project and track: "Demo - Bass" for the track Bass of the
// project Demo, or "Demo - Track" when the id finds no track.
void App::export_track_dialog(std::uint64_t track_id) {
    if (!file_dialogs_ || !document_)
        return;
    const Track* track = document_->project().track(track_id);
    std::string name = document_->project().name + " - " + (track != nullptr ? track->name : std::string("Track"));
    // A dialog already open keeps the track it was opened for.
    if (file_dialogs_->waiting("export-track"))
        return;
    // The answer brings a path but no track, so the id is kept for poll_file_dialogs to pair with
    // it. A dialog that failed to open leaves the id as it was.
    if (report_dialog_error(open_export_track_dialog(*file_dialogs_, std::move(name),
                                                     export_format_extension(prefs_.export_settings.format))))
        export_track_id_ = track_id;
}

// The outer optional says whether an answer has come, the inner one whether it holds a path. An
// answer without a path is passed on as well, because finish_save_dialog has to report that
// nothing was saved.
void App::poll_save_dialog() {
    if (!file_dialogs_)
        return;
    if (auto answer = file_dialogs_->take_answer("save-project"))
        finish_save_dialog(*answer);
}

// Each answer ends in continue_after_save, with false when no path was chosen, no document is open
// or the save failed. The path joins the recent ones only after a successful save.
void App::finish_save_dialog(const std::optional<fs::path>& chosen) {
    bool saved = false;
    if (chosen && document_) {
        saved = report_save_error(document_->save_as(*chosen));
        if (saved)
            add_recent(*chosen);
    }
    continue_after_save(saved);
}

// document_ is tested anew for each answer that needs it, as a finished save or an opened project
// may change it. The answer is taken before that test, so one that arrives without a document is
// used up and dropped.
void App::poll_file_dialogs() {
    if (!file_dialogs_)
        return;
    FileDialogs& dialogs = *file_dialogs_;
    poll_save_dialog();
    for (const bool new_tab : { false, true }) {
        if (auto answer = dialogs.take_answer(new_tab ? "open-project-tab" : "open-project"); answer && *answer)
            open_or_focus(**answer, new_tab);
    }
    if (auto answer = dialogs.take_answer("archive"); answer && *answer && document_)
        start_archive(*document_, **answer);
    // Several files may be chosen, and an empty list imports nothing. The selected track and the
    // playhead are read as the answer arrives, not when the dialog was opened.
    if (auto answer = dialogs.take_answers("import-audio"); answer && !answer->empty() && document_)
        document_->import_media(*answer, import_target(*document_));
    if (auto answer = dialogs.take_answer("import-midi"); answer && *answer && document_) {
        if (auto imported = import_document_midi_file(*document_, **answer); !imported)
            error_message_ = detail::notice_text(
                "Cannot import {file}: {error}",
                { { "file", (*answer)->string() }, { "error", std::string(editors::tr(imported.error())) } });
    }
    if (auto answer = dialogs.take_answer("export-midi"); answer && *answer && document_) {
        const Track* track = last_selected(*document_);
        const auto written = export_document_midi_file(*document_, **answer,
                                                       track != nullptr ? std::optional(track->id) : std::nullopt);
        if (!written)
            error_message_ = detail::notice_text("Cannot export MIDI: {error}",
                                                 { { "error", std::string(editors::tr(written.error())) } });
    }
    if (auto answer = dialogs.take_answer("export-track")) {
        // Cleared for an answer without a path too, so the id cannot be paired with the answer of
        // a later dialog.
        const auto track = std::exchange(export_track_id_, std::nullopt);
        if (*answer && track && document_) {
            const auto exported = export_track(*document_, *track, prefs_.export_settings, **answer);
            if (!exported)
                error_message_ = detail::notice_text("Cannot export: {error}", { { "error", exported.error() } });
        }
    }
}

} // namespace orvella::ui
