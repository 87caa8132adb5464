/*
 * Lays out the search field and the library buttons in one row and turns the answers of the native
 * dialogs into library changes. A click only launches a dialog; its answer is polled under the
 * same key on each later call, whether or not a button was clicked. Results go back through the
 * references in the call: an error line, a status line and the request to rescan.
 */
#include "effect_windows/rig/capture_toolbar.hpp"

#include "captures/capture_import.hpp"

#include "dialogs/dialog_controls.hpp"

#include "orvella/ui/dialogs/file_dialogs.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

namespace orvella::ui {

namespace {

// A key still waiting for its answer makes this return at once, so repeated clicks do not stack up
// dialogs. A failed launch ends up in the error line.
void open_dialog(FileDialogs& dialogs, const char* key, FileDialogKind kind, std::optional<std::string>& error_line) {
    if (dialogs.waiting(key))
        return;
    FileDialogLaunch launch;
    launch.key = key;
    launch.kind = kind;
    if (auto opened = dialogs.open(std::move(launch)); !opened)
        error_line = editors::fill_placeholders(editors::tr("Cannot open the file dialog: {error}"),
                                                { { "error", opened.error() } });
}

} // namespace

void capture_toolbar(editors::Ui& ui, const CaptureToolbarCall& call) {
    ImGui::SetNextItemWidth(200.0f);
    const std::string hint(editors::tr("Search"));
    text_field("##capture-search", call.search, hint.c_str());

    editors::same_line(8.0f);
    editors::Response add = dialog_button_fill(ui, editors::tr("Add captures…"), std::nullopt);
    editors::attach_tooltip(add, editors::tr("Copy .nam files into Orvella's library, sorted by gear"));
    if (add.clicked && call.dialogs != nullptr)
        open_dialog(*call.dialogs, k_nam_captures_dialog, FileDialogKind::NamCaptures, call.error_line);
    if (call.dialogs != nullptr) {
        // An empty answer is a cancelled dialog.
        if (auto files = call.dialogs->take_answers(k_nam_captures_dialog); files && !files->empty()) {
            const CaptureImport done = import_captures(CapturePlaces::from_process(), *files);
            // Assigned before `done` is tested, so an import can leave an error and a notice side
            // by side.
            call.error_line = done.error;
            if (done.done) {
                invalidate_capture_library();
                call.status_line = done.notice;
                call.rescan = true;
            }
        }
    }

    editors::same_line(8.0f);
    editors::Response folder = dialog_button_fill(ui, editors::tr("Add folder…"), std::nullopt);
    editors::attach_tooltip(folder, editors::tr("Use the captures of a folder where they are"));
    if (folder.clicked && call.dialogs != nullptr)
        open_dialog(*call.dialogs, k_nam_folder_dialog, FileDialogKind::NamFolder, call.error_line);
    if (call.dialogs != nullptr) {
        // Two levels of optional: the outer one says that an answer has arrived, the inner one
        // that it names a folder. A cancelled dialog fills only the outer one and changes nothing.
        if (auto chosen = call.dialogs->take_answer(k_nam_folder_dialog); chosen && *chosen) {
            add_capture_folder(CapturePlaces::from_process(), **chosen);
            call.rescan = true;
        }
    }

    editors::same_line(8.0f);
    if (dialog_button_fill(ui, editors::tr("Rescan"), std::nullopt).clicked)
        call.rescan = true;
}

} // namespace orvella::ui
