/*
 * Draws one frame of the dialog that names a chain of effects and saves it. What the dialog knows
 * between frames is state stored with the Ui: each call copies it, lets the form change its fields
 * through the body callback, then stores the copy again or drops it. A window whose viewport is
 * not the stored one returns before drawing anything.
 */
#include "mixer/save_chain_dialog.hpp"

#include "browser/save_chain_form.hpp"
#include "dialogs/dialog_controls.hpp"
#include "effect_windows/effect_names.hpp"
#include "menus/save_chain.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr float k_dialog_width = 460.0f;

std::vector<std::string> saved_chain_names(const std::optional<std::filesystem::path>& folder) {
    std::vector<std::string> names;
    for (auto& [name, inserts] : list_chains(folder))
        names.push_back(std::move(name));
    return names;
}

} // namespace

void save_chain_dialog(editors::Ui& ui, Document& document) { save_chain_dialog(ui, document, chains_folder()); }

void save_chain_dialog(editors::Ui& ui, Document& document, const std::optional<std::filesystem::path>& folder) {
    const SaveChainState* open = save_chain_state(ui);
    if (open == nullptr || open->viewport != save_chain_viewport(ui))
        return;
    SaveChainState state = *open;
    // The folder is listed only while no names are stored; later frames draw from the stored list.
    if (save_chain_names(ui) == nullptr)
        store_save_chain_names(ui, saved_chain_names(folder));
    const std::vector<std::string> chain_names = *save_chain_names(ui);
    std::vector<std::string> effect_names;
    for (const Insert& insert : state.inserts)
        effect_names.push_back(effect_display_name(document, insert.effect));

    DialogSpec spec;
    spec.id = "save-chain";
    spec.title = editors::tr("Save effects as a chain");
    spec.subtitle = editors::tr("To add the same effects, with their settings, to any track");
    spec.width = k_dialog_width; // narrowed to the screen by the frame
    SaveChainForm form{ state.name, state.focus_requested, false, chain_names, effect_names };
    bool cancelled = false;
    const bool dismissed = show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) {
        if (part != DialogPart::Footer) {
            save_chain_form(form, inner, false);
            return;
        }
        move_to_footer_right(inner, { std::string(editors::tr("Save")), std::string(editors::tr("Cancel")) });
        // The form call stands first so that it draws even when cancelled is already true, and the
        // "or" keeps a later call from clearing an earlier cancel.
        cancelled = save_chain_form(form, inner, true) || cancelled;
    });
    state.name = form.name;
    state.focus_requested = form.focused;
    // Needs the name copied back from the form just above, and runs before the stored state is
    // dropped.
    if (form.save_requested)
        save_chain_and_report(document, folder, state);
    if (form.save_requested || cancelled || dismissed)
        forget_save_chain_state(ui);
    else
        store_save_chain_state(ui, std::move(state));
}

} // namespace orvella::ui
