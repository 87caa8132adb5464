#pragma once
// The "Save effects as a chain" dialog: drawn once a frame in every window
// (the main one and each detached pane), shown only in the window its menu
// row was chosen in; naming the chain and writing its file.  [ui]

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/ui.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** What the form reads and edits in one frame. */
struct SaveChainForm {
    std::string& name;
    bool& focus_requested;
    const std::vector<std::string>& chain_names;
    const std::vector<std::string>& effect_names;
    bool save_requested = false;
    bool cancel_requested = false;
};

/** The dialog's body: the name field (given the keyboard once), a warning
    when the trimmed name is that of a saved chain, the numbered effects;
    in the footer Cancel and Save (Enter in the field saves too).  [ui] */
void save_chain_form(editors::Ui& ui, SaveChainForm& form, bool footer);

/** Draws the open dialog of this window and carries out its save, cancel
    or dismissal, all of which close it.  [ui] */
void save_chain_dialog(editors::Ui& ui, Document& document);
/** The same with the chains kept in `folder` (none: no configuration
    folder) instead of the configuration's.  [ui] */
void save_chain_dialog(editors::Ui& ui, Document& document, const std::optional<std::filesystem::path>& folder);

} // namespace orvella::ui
