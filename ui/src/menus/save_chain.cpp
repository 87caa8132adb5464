/*
 * Holds the state of the dialog that saves a chain of effects, kept in the toolkit's memory, and
 * does the saving. Clicking the menu item copies one section of the owner's inserts into that
 * state, so what is saved later is the chain as it was at the click. `save_chain_and_report` then
 * stores it as a preset and turns the result into a notice on the document.
 */
#include "menus/save_chain.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

namespace orvella::ui {

namespace {

// Fixed keys of the toolkit's memory: the open dialog and, derived from
// it, the names of the chains already saved.
constexpr ImGuiID k_state_key = 0x53764368u;
// XOR with a non-zero constant always gives a different value, so the two entries cannot share a
// key.
constexpr ImGuiID k_names_key = k_state_key ^ 0x4e616d65u;

// Rewrites the paths in place, so it must be given copies and not the project's own inserts. A
// path relative to the project would lose its base in a preset used from elsewhere.
void absolute_files(const std::filesystem::path& project_file, std::vector<Insert>& inserts) {
    for (Insert& insert : inserts) {
        for (auto& [slot, path] : insert.files)
            path = FilePath(resolve_media_path(project_file, path.fs()));
        // Branch effects load their files from the same project folder.
        for (Branch& branch : insert.branches)
            absolute_files(project_file, branch.inserts);
    }
}

} // namespace

// The context's address serves as a plain number to tell contexts apart; it identifies one only
// while that context lives.
std::uint64_t save_chain_viewport(const editors::Ui& ui) {
    return reinterpret_cast<std::uintptr_t>(ui.context());
}

const SaveChainState* save_chain_state(const editors::Ui& ui) { return ui.find_memory<SaveChainState>(k_state_key); }

void store_save_chain_state(editors::Ui& ui, SaveChainState state) { ui.store_memory(k_state_key, std::move(state)); }

void forget_save_chain_state(editors::Ui& ui) {
    ui.remove_memory(k_state_key);
    ui.remove_memory(k_names_key);
}

const std::vector<std::string>* save_chain_names(const editors::Ui& ui) {
    return ui.find_memory<std::vector<std::string>>(k_names_key);
}

void store_save_chain_names(editors::Ui& ui, std::vector<std::string> names) {
    ui.store_memory(k_names_key, std::move(names));
}

// Keeps the order of the chain: from A, B (monitor) and C, `monitor` false gives A and C. In a
// document without a path there is no folder to resolve against, and file paths stay as they are.
std::vector<Insert> chain_section_inserts(const Document& document, const std::vector<Insert>& chain, bool monitor) {
    std::vector<Insert> out;
    for (const Insert& insert : chain)
        if (insert.monitor == monitor)
            out.push_back(insert);
    if (document.path)
        absolute_files(*document.path, out);
    return out;
}

void save_chain_menu_item(editors::Ui& ui, const Document& document, ChainOwner owner, bool monitor,
                          std::string_view default_name) {
    // Built every time the row is drawn, not just on a click, because an empty section greys the
    // row.
    std::vector<Insert> inserts = chain_section_inserts(document, document.project().inserts(owner), monitor);
    if (!menu_row(ui, editors::tr("Save effects as a chain…"), {}, false, !inserts.empty()))
        return;
    store_save_chain_state(ui, SaveChainState{ std::string(default_name), std::move(inserts), save_chain_viewport(ui),
                                               false });
    // A new opening reads the saved chains afresh.
    ui.remove_memory(k_names_key);
}

// The first failed check decides the message. The name is stored and returned trimmed: "  Warm  "
// becomes "Warm", and a name of spaces alone is refused.
Result<std::string> save_chain_file(const std::optional<std::filesystem::path>& folder, std::string_view name,
                                    const std::vector<Insert>& inserts) {
    if (!folder)
        return fail(std::string(editors::tr("no configuration folder")));
    const std::string trimmed(trim_white_space(name));
    if (trimmed.empty())
        return fail(std::string(editors::tr("give the chain a name")));
    if (inserts.empty())
        return fail(std::string(editors::tr("there are no effects to save")));
    auto stored = store_chain_preset(*folder, trimmed, inserts);
    if (!stored.ok())
        return fail(stored.error().message);
    return trimmed;
}

void save_chain_and_report(Document& document, const std::optional<std::filesystem::path>& folder,
                           const SaveChainState& state) {
    // The success notice shows the returned, trimmed name, not `state.name`. A failure's message
    // fills {e}, as in "Cannot save the chain: give the chain a name".
    const Result<std::string> saved = save_chain_file(folder, state.name, state.inserts);
    if (saved.ok())
        document.push_notice(editors::fill_placeholders(editors::tr("Chain \"{name}\" saved"), { { "name", *saved } }),
                             NoticeKind::Info);
    else
        document.push_notice(editors::fill_placeholders(editors::tr("Cannot save the chain: {e}"),
                                                        { { "e", saved.error().message } }),
                             NoticeKind::Failure);
}

} // namespace orvella::ui
