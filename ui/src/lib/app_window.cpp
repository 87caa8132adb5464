/*
 * Handles what the system window reports to the app: dropped files, a request to close, and the
 * title to show. Closing may take several calls, with `quitting_` and `pending_request_` carrying
 * the state between them.
 */
#include "orvella/ui/frame/app.hpp"

#include "orvella/editors/translation.hpp"
#include "orvella/ui/frame/window_events.hpp"

#include <algorithm>

namespace orvella::ui {

void App::import_dropped_files(const std::vector<std::string>& paths, std::optional<editors::Vec2> pointer) {
    if (paths.empty() || !document_)
        return;
    // A copy, so the current snap, edit mode and grid shape this drop without changing the frame's
    // settings.
    TimelineSettings settings = timeline_settings_;
    settings.snap = snap_;
    settings.edit_mode = edit_mode_;
    settings.division = static_cast<GridDivision>(grid_);
    const ImportPlacement place = drop_placement(pointer, view_.timeline, document_->project(), settings);
    std::vector<std::filesystem::path> files(paths.begin(), paths.end());
    document_->import_media(files, place);
}

// True keeps the window open. While a request is pending, repeated calls only hold it.
bool App::hold_window_close() {
    if (quit_confirmed_)
        return false;
    const bool stored_unsaved = std::any_of(tabs_.begin(), tabs_.end(), [](const StoredTab& tab) {
        return tab.document && tab.document->unsaved();
    });
    if (active_unsaved() || stored_unsaved) {
        if (!pending_request_) {
            // The tabs are remembered once per quit, before any of them is closed along the way.
            if (!quitting_) {
                remember_changed_tabs();
                quitting_ = true;
            }
            // The active document is asked about first; stored tabs are left to
            // `carry_out_request`.
            if (active_unsaved())
                pending_request_ = OpenRequest::quit();
            else
                carry_out_request(OpenRequest::quit());
        }
        return true;
    }
    // Preferences that hold these tabs already are not written again.
    remember_changed_tabs();
    quitting_ = true;
    close_tab();
    return false;
}

std::optional<std::string> App::new_window_title() {
    if (!document_)
        return std::nullopt;
    std::string title = editors::fill_placeholders(editors::tr("{title} — Orvella"), { { "title", document_->title() } });
    // Nothing is returned for an unchanged title, so the window is renamed only when needed.
    if (title == last_title_)
        return std::nullopt;
    last_title_ = title;
    return title;
}

} // namespace orvella::ui
