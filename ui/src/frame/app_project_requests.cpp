// The App's project requests: New, Open, Save, the answers of its prompts and the tabs' documents.
#include "orvella/ui/frame/app.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "document/notice_text.hpp"
#include "frame/frame_texts.hpp"

#include <algorithm>
#include <iterator>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

using frame_texts::k_log_target;

using detail::notice_text;

} // namespace

// An injected environment wins over the system's one; every document made in this file gets its
// environment here.
DocumentEnv App::make_document_env() const { return document_env_ ? document_env_() : DocumentEnv::system(); }

bool App::active_unsaved() const { return document_ && document_->unsaved(); }

// A recording that is already stopping no longer counts, so it does not hold up a tab change.
bool App::recording() const { return document_ && document_->recording && !document_->recording->stopping; }

Document App::fresh_untitled() const { return Document::untitled(folders_, make_document_env()); }

// Unsaved changes park the request in the single pending slot until answer_unsaved takes it; a
// later request replaces a parked one.
void App::request(OpenRequest request) {
    if (active_unsaved())
        pending_request_ = std::move(request);
    else
        carry_out_request(std::move(request));
}

// The open tabs are stored before the first one closes, since quitting drops them one by one.
// While quitting_ is set a repeated call does not store the shrunken list; a cancelled or failed
// step clears the flag.
void App::quit() {
    if (!quitting_) {
        remember_tabs();
        quitting_ = true;
    }
    request(OpenRequest::quit());
}

// Does the work without asking about unsaved changes, so callers go through request() unless that
// question is settled or does not arise. The parameter hides the method of the same name, hence
// this->request in the Quit case.
void App::carry_out_request(OpenRequest request) {
    switch (request.kind) {
    case OpenRequest::Kind::New:
        if (document_)
            document_->remove_autosave();
        set_document(fresh_untitled());
        return;
    case OpenRequest::Kind::Open: {
        // A newer autosave interrupts the opening: the offer and the tab choice are kept for
        // answer_recovery, which finishes the job.
        if (auto offer = newer_autosave(request.path, folders_)) {
            recovery_ = std::move(offer);
            recovery_in_new_tab_ = request.new_tab;
            return;
        }
        auto opened = Document::open(request.path, folders_, make_document_env());
        // A failed open leaves the current document untouched and only sets the message.
        if (!opened) {
            error_message_ = notice_text("Cannot open {file}: {error}",
                                         { { "file", request.path.string() }, { "error", opened.error().display() } });
            return;
        }
        place_document(std::move(*opened), request.new_tab);
        return;
    }
    case OpenRequest::Kind::CloseTab:
        if (document_)
            document_->remove_autosave();
        // The last tab is never removed; a fresh untitled project takes its place.
        if (tabs_.size() <= 1) {
            set_document(fresh_untitled());
            return;
        }
        // The right neighbour comes forward, or the left one at the end. Of three tabs, closing 1
        // shows 2, and closing 2 shows 1.
        drop_tab(active_tab_ + 1 < tabs_.size() ? active_tab_ + 1 : active_tab_ - 1);
        return;
    case OpenRequest::Kind::Quit:
        if (close_tab()) {
            // Every tab left has unsaved changes: the dialog asks about the
            // one now active.
            this->request(OpenRequest::quit());
            return;
        }
        // Reached once close_tab finds no other tab to bring forward, so no question is left to
        // ask.
        quit_confirmed_ = true;
        close_requested_ = true;
        return;
    }
}

void App::open_or_focus(const fs::path& path, bool new_tab) {
    for (std::size_t place = 0; place < tabs_.size(); ++place) {
        // The active tab's document lives in document_ and its slot in tabs_ is empty. Any walk
        // over tabs_ has to make this choice, or it misses the active one.
        const auto& document = place == active_tab_ ? document_ : tabs_[place].document;
        if (document && document->path && same_file(*document->path, path)) {
            // Returns even if select_tab refuses because of a recording: the file is not opened a
            // second time.
            select_tab(place);
            return;
        }
    }
    // A new tab does not replace unsaved work, so the question is skipped; opening in place has to
    // go through request().
    if (new_tab)
        carry_out_request(OpenRequest::open(path, true));
    else
        request(OpenRequest::open(path, false));
}

// Saves in place when the document has a path and no new name is asked for; otherwise it opens a
// file dialog. Pending means the dialog is open and the outcome is not known yet.
SaveOutcome App::save_as(bool save_as) {
    if (!document_)
        return SaveOutcome::NotSaved;
    if (!save_as && document_->path)
        return report_save_error(document_->save()) ? SaveOutcome::Saved : SaveOutcome::NotSaved;
    if (!file_dialogs_) {
        log::warn(k_log_target, "no file dialogs: the project cannot be saved under a new name");
        return SaveOutcome::NotSaved;
    }
    if (!report_dialog_error(open_save_project_dialog(*file_dialogs_, document_->project().name)))
        return SaveOutcome::NotSaved;
    return SaveOutcome::Pending;
}

void App::save_then_continue(AfterSave after) {
    // Stored before saving, because with a Pending outcome the follow-up has to wait here until
    // continue_after_save is called.
    after_save_ = std::move(after);
    const SaveOutcome outcome = save_as(false);
    if (outcome == SaveOutcome::Pending)
        return;
    continue_after_save(outcome == SaveOutcome::Saved);
}

void App::continue_after_save(bool saved) {
    // Taken out before it runs, so a follow-up happens once, and one stored by the step itself is
    // not wiped afterwards.
    AfterSave after = std::exchange(after_save_, AfterSave::nothing());
    switch (after.kind) {
    case AfterSave::Kind::Nothing:
        quitting_ = false;
        return;
    case AfterSave::Kind::Archive:
        if (saved) {
            dispatch(nullptr, Action::ArchiveProject);
        } else {
            quitting_ = false;
        }
        return;
    case AfterSave::Kind::Continue:
        // A failed or abandoned save drops the request and ends the quitting, so nothing unsaved
        // is closed.
        if (saved && after.request)
            carry_out_request(std::move(*after.request));
        else
            quitting_ = false;
        return;
    }
}

// Returns true when the save succeeded, despite its name. A version not kept or media left out
// gives notices but still counts as saved; only a failure sets error_message_.
bool App::report_save_error(const Result<SaveReport>& saved) {
    if (saved) {
        if (const auto& missing = saved->version_not_kept; missing && document_)
            document_->push_notice(version_not_kept_notice(*missing, true), NoticeKind::Info);
        if (document_)
            for (const MediaLeftOut& left : saved->media_left_out)
                document_->push_notice(media_left_out_notice(left, true), NoticeKind::Info);
        return true;
    }
    error_message_ = notice_text("Cannot save: {error}", { { "error", saved.error().message } });
    return false;
}

void App::answer_unsaved(UnsavedChoice choice) {
    // Emptied before acting, because carrying out a quit can park a new request for the next
    // unsaved tab, which a later reset would lose.
    auto parked = std::exchange(pending_request_, std::nullopt);
    if (!parked)
        return;
    switch (choice) {
    case UnsavedChoice::Save:
        save_then_continue(AfterSave::then(std::move(*parked)));
        return;
    case UnsavedChoice::DontSave:
        // Goes past request(), which would find the same unsaved changes and ask again.
        carry_out_request(std::move(*parked));
        return;
    case UnsavedChoice::Cancel:
        // Clearing the flag lets the next quit store the open tabs afresh.
        quitting_ = false;
        return;
    }
}

void App::answer_recovery(RecoveryChoice choice) {
    // Taking the offer out first leaves room for a new one, and a second answer finds nothing to
    // do.
    auto offer = std::exchange(recovery_, std::nullopt);
    if (!offer)
        return;
    switch (choice) {
    case RecoveryChoice::Recover: {
        auto recovered =
            Document::from_autosave(offer->file, offer->project, folders_, make_document_env());
        // The autosave file is not removed on this path, so a failed recovery does not delete it.
        if (!recovered) {
            error_message_ =
                notice_text("Cannot recover: {error}", { { "error", recovered.error().display() } });
            return;
        }
        place_document(std::move(*recovered), recovery_in_new_tab_);
        return;
    }
    case RecoveryChoice::Discard:
        // An offer without a project path ends here, and the current document stays as it is.
        remove_autosave(offer->file);
        // Opened as if chosen anew: its autosave is gone, so no offer follows.
        if (offer->project)
            carry_out_request(OpenRequest::open(*offer->project, recovery_in_new_tab_));
        return;
    }
}

// Replacing a document removes its autosave here, since set_document does not do so.
void App::place_document(Document document, bool new_tab) {
    if (new_tab) {
        add_tab(std::move(document));
        return;
    }
    if (document_)
        document_->remove_autosave();
    set_document(std::move(document));
}

// Swaps the active tab's document while keeping the tab. The old document is held until the views
// and the audio host have been given the new one, and is let go last.
void App::set_document(Document document) {
    // Must come before the exchange below, which moves document away and replaces document_.
    if (document_)
        document.engine->take_over_from(*document_->engine);
    auto old = std::exchange(document_, std::make_shared<Document>(std::move(document)));
    // The clip clipboard outlives the project: clips copied in one paste
    // into the next, with their media. The old view lets go of the old
    // document before it goes.
    ClipClipboard clipboard = std::move(view_.timeline.clipboard);
    // Only the timeline is taken from the fresh view. The two note editors are reset and pointed
    // at the new document one by one, so the rest of the tab's view stays.
    view_.timeline = new_tab_view(document_).timeline;
    view_.timeline.clipboard = std::move(clipboard);
    for (PianoRollView* notes : { &view_.timeline_notes, &view_.roll_notes }) {
        reset_note_editor_view(*notes);
        notes->document = document_;
    }
    activate_document();
    old.reset();
}

// Builds a view from the preferences, but takes the mixer's compact state and the master's side
// from the view now in front.
TabView App::new_tab_view(std::shared_ptr<Document> document) const {
    TabView view;
    view.timeline_notes.document = document;
    view.roll_notes.document = document;
    // The full-window editor starts drawing notes; the pane's selecting them.
    view.timeline_notes.canvas.full_window = true;
    view.editor_keys.note_editor.tool = NoteTool::Pencil;
    // The shared pointer is moved here, so the note editors above have to take their copies first.
    view.timeline = TimelineView::create(std::move(document));
    view.timeline.header_width = prefs_.header_width;
    view.timeline.tool = static_cast<std::uint8_t>(prefs_.timeline_tool);
    view.timeline.wave_view = prefs_.waveforms;
    view.compact_mixer = view_.compact_mixer;
    view.master_left = view_.master_left;
    view.master_track = prefs_.timeline_master;
    return view;
}

// Expects document_ and view_ to belong to the same tab already. Taking the window keys out leaves
// the list empty for park_document to fill again. Each activation of a saved project, a tab change
// included, also enters it in the recent list.
void App::activate_document() {
    if (!document_)
        return;
    // The windows the tab had open when it was parked come back with it.
    for (const PluginWindowKey& key : std::exchange(view_.plugin_windows, {}))
        document_->engine->open_plugin_window(key);
    if (audio_host_)
        audio_host_->replace_processor(*document_);
    // The inputs follow the active engine once the first frame has connected them.
    if (prefs_applied_)
        connect_midi_inputs();
    document_->engine->set_auto_monitoring(prefs_.auto_monitoring);
    if (document_->path)
        add_recent(*document_->path);
}

void App::add_recent(const fs::path& path) {
    add_recent_project(recent_, path);
    if (hooks_.save_recent)
        hooks_.save_recent(recent_);
}

// ---- tabs -------------------------------------------------------------------

bool App::can_change_tab() {
    if (!recording())
        return true;
    document_->push_notice(std::string(editors::tr("Stop recording before changing tabs")), NoticeKind::Info);
    return false;
}

// Silences the document and closes its plugin windows, noting their keys in view_ for
// activate_document. It must run before document_ and view_ are moved into a slot, or the keys
// would land in the wrong view.
void App::park_document() {
    if (!document_)
        return;
    Document& d = *document_;
    d.preview_file(std::nullopt);
    d.engine->set_playing(false);
    d.engine->send_transport(TransportCommand::Stop);
    // Keys already listed are skipped, so a window is not noted twice.
    for (const PluginWindowKey& key : d.engine->close_plugin_windows())
        if (std::find(view_.plugin_windows.begin(), view_.plugin_windows.end(), key) == view_.plugin_windows.end())
            view_.plugin_windows.push_back(key);
}

void App::add_tab(Document document) {
    if (document_ && !document_->path && !document_->unsaved() && document_->project().tracks.empty()) {
        // An empty untitled project never stays beside a new tab.
        document_->remove_autosave();
        set_document(std::move(document));
        return;
    }
    // Checked before anything moves, so during a recording the new document is dropped and the
    // tabs stay unchanged.
    if (!can_change_tab())
        return;
    if (document_)
        document.engine->take_over_from(*document_->engine);
    park_document();
    // Taken out before the view is stored, so the clipboard follows the front tab instead of
    // staying with the parked one.
    ClipClipboard clipboard = std::exchange(view_.timeline.clipboard, {});
    tabs_[active_tab_].document = std::move(document_);
    tabs_[active_tab_].view = std::move(view_);
    document_ = std::make_shared<Document>(std::move(document));
    view_ = new_tab_view(document_);
    view_.timeline.clipboard = std::move(clipboard);
    // The new tab goes directly right of the old one: with three tabs and 0 active it becomes 1,
    // and the former 1 and 2 become 2 and 3. Its slot is inserted empty, as the active tab's slot
    // must be.
    active_tab_ += 1;
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(active_tab_), StoredTab{});
    activate_document();
}

void App::select_tab(std::size_t place) {
    if (place >= tabs_.size() || place == active_tab_ || !tabs_[place].document)
        return;
    if (!can_change_tab())
        return;
    park_document();
    // The clip clipboard belongs to the window: clips copied in one tab
    // paste into the next.
    ClipClipboard clipboard = std::exchange(view_.timeline.clipboard, {});
    // Each exchange parks the outgoing half in its own slot and brings the incoming one forward.
    tabs_[active_tab_].document = std::exchange(document_, std::move(tabs_[place].document));
    tabs_[active_tab_].view = std::exchange(view_, std::move(tabs_[place].view));
    // Restores the rule that the active tab's slot is empty.
    tabs_[place] = StoredTab{};
    // The header width is shared by the tabs, so a parked view may hold an outdated one.
    view_.timeline.header_width = prefs_.header_width;
    view_.timeline.clipboard = std::move(clipboard);
    active_tab_ = place;
    activate_document();
}

void App::cycle_tab(int step) {
    const auto n = static_cast<std::ptrdiff_t>(tabs_.size());
    if (n < 2)
        return;
    // The second modulo is needed because % keeps the sign: with three tabs, 0 active and step -1,
    // -1 % 3 is -1, plus 3 is 2. The signed casts keep -1 from wrapping.
    const std::ptrdiff_t next = ((static_cast<std::ptrdiff_t>(active_tab_) + step) % n + n) % n;
    select_tab(static_cast<std::size_t>(next));
}

// A parked tab without unsaved changes closes where it is. One with changes is brought to the
// front first, so that the question concerns the project the user sees.
void App::close_tab_request(std::size_t place) {
    if (place >= tabs_.size())
        return;
    if (place != active_tab_) {
        const auto& parked = tabs_[place].document;
        if (!parked || !parked->unsaved()) {
            if (parked)
                parked->remove_autosave();
            tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(place));
            // Erasing a slot to the left moves the active one down by one.
            if (place < active_tab_)
                --active_tab_;
            return;
        }
        select_tab(place);
        // select_tab refuses during a recording; going on would close the active tab instead of
        // the chosen one.
        if (active_tab_ != place)
            return;
    } else if (!can_change_tab()) {
        return;
    }
    request(OpenRequest::close_tab());
}

// Brings the tab at place forward and removes the one that was active, without asking about its
// changes. The caller must choose another filled slot.
void App::drop_tab(std::size_t place) {
    park_document();
    if (place >= tabs_.size() || place == active_tab_ || !tabs_[place].document)
        return;
    ClipClipboard clipboard = std::exchange(view_.timeline.clipboard, {});
    auto old = std::exchange(document_, std::move(tabs_[place].document));
    auto old_view = std::exchange(view_, std::move(tabs_[place].view));
    view_.timeline.header_width = prefs_.header_width;
    view_.timeline.clipboard = std::move(clipboard);
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(active_tab_));
    // The index is corrected for the erased slot: with 1 active and place 2, the chosen tab now
    // sits at 1; with place 0 it stays at 0.
    active_tab_ = place > active_tab_ ? place - 1 : place;
    tabs_[active_tab_] = StoredTab{};
    activate_document();
    // Notices the closed tab got this frame were not shown yet: they go to
    // the tab now in front, ahead of its own (a start's notices would be
    // lost with the untitled project the reopened tabs replace).
    if (old && !old->notices.empty() && document_)
        document_->notices.insert(document_->notices.begin(), std::make_move_iterator(old->notices.begin()),
                                  std::make_move_iterator(old->notices.end()));
    // The old view refers to the old document, so it is cleared before the document is let go.
    old_view = TabView{};
    old.reset();
}

// Quitting's step: drops the active tab and every parked one without unsaved changes. It returns
// true when an unsaved tab has come to the front, false when at most one slot is left and there is
// nothing to switch to.
bool App::close_tab() {
    if (document_)
        document_->remove_autosave();
    for (std::size_t place = 0; place < tabs_.size();) {
        const auto& parked = tabs_[place].document;
        if (place != active_tab_ && (!parked || !parked->unsaved())) {
            if (parked)
                parked->remove_autosave();
            // After an erase the next tab has moved into this place, so the loop goes on without
            // advancing.
            tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(place));
            if (place < active_tab_)
                --active_tab_;
            continue;
        }
        ++place;
    }
    if (tabs_.size() <= 1)
        return false;
    // The loop kept only the active slot and unsaved ones, so the neighbour chosen here always has
    // a document.
    drop_tab(active_tab_ == 0 ? 1 : 0);
    return true;
}

void App::remember_tabs() {
    auto [files, active] = open_tab_files();
    prefs_.tabs = std::move(files);
    prefs_.tab = active;
    if (hooks_.save_ui)
        hooks_.save_ui(prefs_);
}

void App::remember_changed_tabs() {
    const auto [files, active] = open_tab_files();
    // Compares first, so unchanged tabs do not cause a write of the preferences.
    if (files != prefs_.tabs || active != prefs_.tab)
        remember_tabs();
}

// Tabs without a path are left out, so the active index counts files and not tabs. With an
// untitled project at 0 and saved ones at 1 and 2, 2 being active, the result is two files and
// index 1. If the active tab is untitled, the index is 0.
std::pair<std::vector<fs::path>, std::uint64_t> App::open_tab_files() const {
    std::vector<fs::path> files;
    std::uint64_t active = 0;
    for (std::size_t place = 0; place < tabs_.size(); ++place) {
        const auto& document = place == active_tab_ ? document_ : tabs_[place].document;
        if (!document || !document->path)
            continue;
        if (place == active_tab_)
            active = files.size();
        // Pushed after the index was taken: the size before the push is this file's position.
        files.push_back(*document->path);
    }
    return { std::move(files), active };
}

} // namespace orvella::ui
