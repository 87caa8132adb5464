#include "mixer/save_chain_dialog.hpp"

#include "dialogs/dialog_controls.hpp"
#include "effect_editors/effect_names.hpp"
#include "menus/save_chain.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/palette.hpp>
#include <orvella/editors/translation.hpp>
#include <orvella/editors/widgets.hpp>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr float k_dialog_width = 460.0f;
constexpr editors::Rgba k_warning = editors::Rgba::rgb(230, 170, 40);

std::vector<std::string> saved_chain_names(const std::optional<std::filesystem::path>& folder) {
    std::vector<std::string> names;
    for (auto& [name, inserts] : list_chains(folder))
        names.push_back(std::move(name));
    return names;
}

/** What the dialog's form reads and edits in one frame. */
struct ChainNameFields {
    std::string& name;
    bool& focus_requested;
    const std::vector<std::string>& chain_names;
    const std::vector<std::string>& effect_names;
    bool save_requested = false;
    bool cancel_requested = false;
};

// A plain form until the effect browser's own save-chain form is shared here:
// the name field (given the keyboard once), a warning when the trimmed name is
// that of a saved chain, the numbered effects; in the footer Cancel and Save
// (Enter in the field saves too).
void plain_save_chain_form(editors::Ui& ui, ChainNameFields& form, bool footer) {
    if (footer) {
        const std::string cancel(editors::tr("Cancel"));
        const std::string save(editors::tr("Save"));
        move_to_footer_right(ui, { cancel, save });
        if (dialog_button_fill(ui, cancel, std::nullopt).clicked)
            form.cancel_requested = true;
        editors::same_line(k_dialog_button_gap);
        const bool ready = !trim_white_space(form.name).empty();
        if (dialog_button(ui, save, ready).clicked && ready)
            form.save_requested = true;
        return;
    }
    dialog_row_label(ui, "Name");
    editors::same_line(0.0f);
    if (!form.focus_requested) {
        ImGui::SetKeyboardFocusHere();
        form.focus_requested = true;
    }
    ImGui::SetNextItemWidth(std::max(ui.available_width(), 80.0f));
    text_field("##save-chain-name", form.name);
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGuiKey_Enter, false) &&
        !trim_white_space(form.name).empty())
        form.save_requested = true;
    const std::string_view trimmed = trim_white_space(form.name);
    if (std::find(form.chain_names.begin(), form.chain_names.end(), trimmed) != form.chain_names.end())
        dialog_text_colored(ui, editors::tr("A chain of this name exists: saving replaces it"), k_warning);
    dialog_section_heading(ui, "Effects");
    for (std::size_t i = 0; i < form.effect_names.size(); ++i)
        dialog_text(ui, std::to_string(i + 1) + ". " + form.effect_names[i]);
    dialog_section_end();
}

} // namespace

void save_chain_dialog(editors::Ui& ui, Document& document) { save_chain_dialog(ui, document, chains_folder()); }

void save_chain_dialog(editors::Ui& ui, Document& document, const std::optional<std::filesystem::path>& folder) {
    const SaveChainState* open = save_chain_state(ui);
    if (open == nullptr || open->viewport != save_chain_viewport(ui))
        return;
    SaveChainState state = *open;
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
    ChainNameFields form{ state.name, state.focus_requested, chain_names, effect_names };
    const bool dismissed = show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) {
        plain_save_chain_form(inner, form, part == DialogPart::Footer);
    });
    if (form.save_requested)
        save_chain_and_report(document, folder, state);
    if (form.save_requested || form.cancel_requested || dismissed)
        forget_save_chain_state(ui);
    else
        store_save_chain_state(ui, std::move(state));
}

} // namespace orvella::ui
