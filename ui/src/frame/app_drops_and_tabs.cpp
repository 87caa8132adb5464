// The App's drops and tabs: dropped files, the tab strip and its requests, the window's title.
#include "orvella/ui/frame/app.hpp"

#include "orvella/editors/text/translation.hpp"
#include "frame/window_events.hpp"
#include "orvella/core/log.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

void App::import_dropped_files(const std::vector<std::string>& paths, std::optional<editors::Vec2> pointer) {
    if (paths.empty() || !document_)
        return;
    const ImportPlacement place = drop_placement(pointer, view_.timeline, document_->project(), timeline_settings_);
    std::vector<std::filesystem::path> files(paths.begin(), paths.end());
    document_->import_media(files, place);
}

// Returns true while the window has to stay open. With unsaved work in any tab, the first close
// attempt records the tabs and starts the quit: as a pending request if the active tab is unsaved,
// otherwise by carrying the request out at once. Another attempt while a request is pending
// changes nothing and is held too.
bool App::hold_window_close() {
    if (quit_confirmed_)
        return false;
    const bool stored_unsaved = std::any_of(tabs_.begin(), tabs_.end(), [](const StoredTab& tab) {
        return tab.document && tab.document->unsaved();
    });
    if (active_unsaved() || stored_unsaved) {
        if (!pending_request_) {
            if (!quitting_) {
                remember_changed_tabs();
                quitting_ = true;
            }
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

// The window is gone, so no question is put: each unsaved document has its autosave written and
// the outcome logged.
void App::keep_work_of_a_lost_window() {
    const auto keep = [](Document& document) {
        if (!document.unsaved())
            return;
        const auto written = document.write_autosave_now();
        if (written && !*written)
            log::error("ui", "the unsaved changes of " + document.title() +
                                 " could not be kept: " + written->error().display());
        else
            log::warn("ui", "the main window was destroyed by another program: the unsaved changes of " +
                                document.title() + " are kept in its autosave, offered at the next start");
    };
    if (document_)
        keep(*document_);
    // A tab entry may hold the same document as document_; comparing the pointers keeps it from
    // being written twice.
    for (const StoredTab& tab : tabs_)
        if (tab.document && tab.document.get() != document_.get())
            keep(*tab.document);
    // From here hold_window_close answers false at once, whatever the documents' unsaved state.
    quit_confirmed_ = true;
}

// Gives a title only when it differs from the last one given: a document shown as Demo yields
// "Demo — Orvella" once, then nullopt until its shown title or the translated pattern changes.
std::optional<std::string> App::new_window_title() {
    if (!document_)
        return std::nullopt;
    std::string title = editors::fill_placeholders(editors::tr("{title} — Orvella"),
                                                   { { "title", document_->shown_title() } });
    if (title == last_title_)
        return std::nullopt;
    last_title_ = title;
    return title;
}

// Draws the strip and hands back at most one request, the last one made in drawing order. Nothing
// is carried out here, since the loop still indexes tabs_ and a request may change it.
std::optional<TabRequest> App::tab_strip() {
    std::optional<TabRequest> made;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, ImGui::GetStyle().ItemSpacing.y });
    const std::string close_tip(editors::tr("Close tab"));
    for (std::size_t place = 0; place < tabs_.size(); ++place) {
        const auto& document = place == active_tab_ ? document_ : tabs_[place].document;
        const std::string title = document ? document->shown_title() : std::string();
        // Titles can repeat and each tab has the same close button and menu, so the index keeps
        // their ImGui ids apart.
        ImGui::PushID(static_cast<int>(place));
        if (place > 0)
            ImGui::SameLine();
        const ImVec2 size = ImGui::CalcTextSize(title.c_str());
        if (ImGui::Selectable(title.c_str(), place == active_tab_, 0, size))
            made = TabRequest{ TabRequest::Kind::Select, place };
        // This test and the context menu below refer to the item drawn last, so both have to come
        // before the close button.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Middle))
            made = TabRequest{ TabRequest::Kind::Close, place };
        if (ImGui::BeginPopupContextItem("tab-menu")) {
            if (ImGui::MenuItem(close_tip.c_str())) {
                made = TabRequest{ TabRequest::Kind::Close, place };
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        ImGui::SameLine();
        if (ImGui::SmallButton("\xC3\x97")) // ×
            made = TabRequest{ TabRequest::Kind::Close, place };
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", close_tip.c_str());
        ImGui::SameLine();
        // With the item spacing of 2, a close button and the next tab stand 2 + 8 + 2 = 12 pixels
        // apart.
        ImGui::Dummy({ 8.0f, 0.0f });
        ImGui::PopID();
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("+"))
        made = TabRequest{ TabRequest::Kind::New, 0 };
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(editors::tr("New project tab")).c_str());
    ImGui::PopStyleVar();
    return made;
}

// The place is an index into tabs_ as the strip drew it, so a request has to be carried out before
// the tabs change. New does not read it.
void App::carry_out_tab_request(const TabRequest& request) {
    switch (request.kind) {
    case TabRequest::Kind::Select:
        select_tab(request.place);
        return;
    case TabRequest::Kind::Close:
        close_tab_request(request.place);
        return;
    case TabRequest::Kind::New:
        add_tab(Document::create(Project::create("Untitled", 48000), std::nullopt, folders_, false,
                                 make_document_env()));
        return;
    }
}

} // namespace orvella::ui
