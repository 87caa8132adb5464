#pragma once
// What "Save effects as a chain…" shows inside its dialog: the chain's name
// with a warning when a saved chain would be replaced, the numbered effects
// to be saved, and the Save and Cancel buttons. The dialog owns the record
// and writes the file once `save_requested` is set.  [ui]

#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

struct SaveChainForm {
    /** As typed. */
    std::string name{};
    /** The name field was given the keyboard focus once. */
    bool focused = false;
    /** Enter in the name field or Save; the dialog acts on it. */
    bool save_requested = false;
    /** The names of the saved chains as saved. */
    std::vector<std::string> existing{};
    /** The display names of the inserts to save, in chain order. */
    std::vector<std::string> effects{};
};

/** Empty after trimming Unicode white space at both ends.  [any] */
bool chain_name_blank(std::string_view name) noexcept;

/** Whether saving under `name` replaces one of `existing`: the two names
    give the same chain file (so "Vocal?chain" meets "Vocal/chain", while
    "Vox" and "vox" are two files).  [any] */
bool chain_name_taken(std::string_view name, std::span<const std::string> existing);

/** The numbered rows "1. {name}" of the effects, as wide as the space.  [ui] */
void chain_effect_rows(editors::Ui& ui, std::span<const std::string> effects);

/** The form (`buttons` false) or its button row (`buttons` true), which
    returns whether "Cancel" was clicked.  [ui] */
bool save_chain_form(SaveChainForm& form, editors::Ui& ui, bool buttons);

} // namespace orvella::ui
