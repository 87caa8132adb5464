#pragma once
// The notice over the Mixer pane's strips when media files of the project
// cannot be found: a heading with their count and one row per file, whose
// "Locate…" button asks for the file in a native dialog and relinks the
// source to the answer as one undo step.  [ui]

#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** The heading's amber. */
inline constexpr editors::Rgba k_missing_media_amber = editors::Rgba::rgb(230, 170, 40);

/** The answer slot of the "Locate…" dialog of one source.  [any] */
std::string locate_dialog_key(std::uint64_t source_id);

/** One missing file: its path with the error as tooltip, and "Locate…",
    which launches the dialog unless one waits for this source; an answer
    relinks the source, a cancel changes nothing. Without `dialogs` the
    button does nothing.  [ui] */
void missing_media_row(editors::Ui& ui, const MissingMedia& missing, Document& document, FileDialogs* dialogs);

/** "{count} media file(s) cannot be found" in amber, then a row per file
    in list order, at the layout cursor.  [ui] */
void missing_media_notice(editors::Ui& ui, const std::vector<MissingMedia>& missing, Document& document,
                          FileDialogs* dialogs);

} // namespace orvella::ui
