#pragma once
// The "Save effects as a chain" dialog: drawn once a frame in every window
// (the main one and each detached pane), shown only in the window its menu
// row was chosen in; naming the chain and writing its file.  [ui]

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** Draws the open dialog of this window and carries out its save, cancel
    or dismissal, all of which close it.  [ui] */
void save_chain_dialog(editors::Ui& ui, Document& document);
/** The same with the chains kept in `folder` (none: no configuration
    folder) instead of the configuration's.  [ui] */
void save_chain_dialog(editors::Ui& ui, Document& document, const std::optional<std::filesystem::path>& folder);

} // namespace orvella::ui
