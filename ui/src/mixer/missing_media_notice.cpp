/*
 * Draws the list of media files that could not be found and carries each row's file dialog from
 * launch to relink. The notice writes the heading and calls the row function once per entry. A row
 * launches its dialog under a key made from its source id and asks for the answer under that same
 * key on each frame it is drawn, so the answer may come many frames after the click.
 */
#include "mixer/missing_media_notice.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <filesystem>
#include <utility>

namespace orvella::ui {

// Source 7 gives "locate:7". The waiting check, the launch and the pick-up of the answer share
// this one text; if they differed, an answer would never reach its row.
std::string locate_dialog_key(std::uint64_t source_id) { return "locate:" + std::to_string(source_id); }

void missing_media_row(editors::Ui& ui, const MissingMedia& missing, Document& document, FileDialogs* dialogs) {
    // The rows share one button text, so the source id keeps the widget ids made inside apart from
    // those of the other rows.
    ImGui::PushID(static_cast<int>(missing.source_id));
    const std::string key = locate_dialog_key(missing.source_id);
    ImGui::BeginGroup();
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response path =
        editors::label(ui, missing.path, ui.style().font(editors::TextStyle::Body), pal.text);
    editors::attach_tooltip(path, detail::load_error_text(missing.error));
    ImGui::SameLine();
    const editors::Response locate = dialog_button_fill(ui, editors::tr("Locate\xE2\x80\xA6"), std::nullopt);
    ImGui::EndGroup();
    ImGui::PopID();
    // The row is drawn in full and the id stack is balanced by now, so a caller without dialogs
    // still shows the path and its error.
    if (dialogs == nullptr)
        return;
    // A second click while this source's dialog is open launches nothing. Other sources have other
    // keys and are checked on their own.
    if (locate.clicked && !dialogs->waiting(key)) {
        FileDialogLaunch launch;
        launch.key = key;
        launch.kind = FileDialogKind::LocateAudio;
        if (const auto opened = dialogs->open(std::move(launch)); !opened)
            document.push_notice(
                detail::notice_text("Cannot open the file dialog: {error}", { { "error", opened.error() } }),
                NoticeKind::Failure);
    }
    // A cancelled dialog leaves its slot empty-handed and changes nothing.
    if (auto answer = dialogs->take_answer(key); answer && *answer)
        document.relink_media(missing.source_id, **answer);
}

void missing_media_notice(editors::Ui& ui, const std::vector<MissingMedia>& missing, Document& document,
                          FileDialogs* dialogs) {
    const std::string heading = editors::fill_placeholders(editors::tr("{count} media file(s) cannot be found"),
                                                           { { "count", std::to_string(missing.size()) } });
    editors::label(ui, heading, ui.style().font(editors::TextStyle::Button), k_missing_media_amber);
    for (const MissingMedia& entry : missing)
        missing_media_row(ui, entry, document, dialogs);
}

} // namespace orvella::ui
