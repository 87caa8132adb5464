#pragma once
// Saving one section of an insert chain as a chain file: the menu row that
// copies the section's effects and opens the dialog, the dialog's state in
// the toolkit's memory of the window it was opened in, and the save itself.
// The dialog is drawn by `save_chain_dialog` (mixer). Interface thread.  [ui]

#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** An open save dialog: the name as edited, the effects copied when the
    row was chosen, the window it belongs to, and whether the name field
    has been given the keyboard. */
struct SaveChainState {
    std::string name{};
    std::vector<Insert> inserts{};
    std::uint64_t viewport = 0;
    bool focus_requested = false;
};

/** The window being drawn, as `SaveChainState::viewport` records it.  [ui] */
std::uint64_t save_chain_viewport(const editors::Ui& ui);

/** The open dialog's state in this window's memory; null when none.  [ui] */
const SaveChainState* save_chain_state(const editors::Ui& ui);
/** Keeps the state under the dialog's id, replacing an earlier one.  [ui] */
void store_save_chain_state(editors::Ui& ui, SaveChainState state);
/** Closes the dialog: its state and the chain names read for it go.  [ui] */
void forget_save_chain_state(editors::Ui& ui);

/** The chain names read for the open dialog, once per opening.  [ui] */
const std::vector<std::string>* save_chain_names(const editors::Ui& ui);
void store_save_chain_names(editors::Ui& ui, std::vector<std::string> names);

/** Copies of the inserts of `chain` whose `monitor` flag is `monitor`, in
    chain order. Once the document has a project file, every file slot,
    those of the effects inside parallel branches too, holds the path as
    opened from that project (absolute), so the chain works from any other
    project; before its first save the paths stay as they are.  [ui] */
std::vector<Insert> chain_section_inserts(const Document& document, const std::vector<Insert>& chain, bool monitor);

/** The menu row "Save effects as a chain…", enabled when the section holds
    an effect; chosen, it opens the dialog in this window on copies of the
    section's effects, named `default_name`.  [ui] */
void save_chain_menu_item(editors::Ui& ui, const Document& document, ChainOwner owner, bool monitor,
                          std::string_view default_name);

/** Writes the chain file of `inserts` under the trimmed `name` in `folder`
    (none: no configuration folder), replacing a chain of that name; the
    trimmed name, or why it was not written.  [ui] */
Result<std::string> save_chain_file(const std::optional<std::filesystem::path>& folder, std::string_view name,
                                    const std::vector<Insert>& inserts);

/** Saves the dialog's chain into `folder` and tells the document: "Chain
    "{name}" saved" or "Cannot save the chain: {e}".  [ui] */
void save_chain_and_report(Document& document, const std::optional<std::filesystem::path>& folder,
                           const SaveChainState& state);

} // namespace orvella::ui
