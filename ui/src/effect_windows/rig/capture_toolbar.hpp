#pragma once
/** The toolbar at the top of the rig picker's library pane: the search
    field over the picker's search text, "Add captures…" (chosen ".nam"
    files copied into the library, one folder per gear), "Add folder…" (a
    folder whose captures are used where they lie) and "Rescan". The native
    dialogs answer in later frames; an answer is acted on in the frame it
    arrives, the import reading and copying its files within that frame.

    Interface thread only, once a frame while the pane shows.  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::ui {

class FileDialogs;

/** The answer keys of the two dialogs: one of each for the whole library. */
inline constexpr const char* k_nam_captures_dialog = "nam-captures";
inline constexpr const char* k_nam_folder_dialog = "nam-folder";

/** The places the pane hands the toolbar each frame. */
struct CaptureToolbarCall {
    std::string& search;
    std::optional<std::string>& error_line;
    std::optional<std::string>& status_line;
    /** False at the start of each frame; set to ask for a new scan. */
    bool& rescan;
    /** The window's file dialogs; null: no button opens one. */
    FileDialogs* dialogs = nullptr;
};

/** The toolbar's row at the layout cursor, then the dialogs' answers.  [ui] */
void capture_toolbar(editors::Ui& ui, const CaptureToolbarCall& call);

} // namespace orvella::ui
