/*
 * Draws rows of effect cards with their context menus and carries out what the user asked for.
 * Stars, the vendor filter and the selection change at once while a row is drawn. A pick, a family
 * choice and a deletion are only noted in `ItemRequests`, so the picker's chains and categories do
 * not change under the cards still to be drawn. `apply_item_requests` then handles the last two
 * and leaves the pick to its caller.
 */
#include "browser/item_actions.hpp"

#include "orvella/ui/browser/item_card.hpp"
#include "orvella/ui/browser/plugin_categories.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <system_error>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_chain_prefix = "chain:";

// Turns "chain:Vocals" into "Vocals"; a key without the prefix comes back unchanged. The result is
// a view into `key`.
std::string_view chain_name_of_key(std::string_view key) noexcept {
    if (key.size() >= k_chain_prefix.size() && key.starts_with(k_chain_prefix))
        key.remove_prefix(k_chain_prefix.size());
    return key;
}

bool holds_chain_named(const fs::path& path, std::string_view name) {
    const std::optional<ChainPreset> chain = read_chain_file(path);
    return chain && chain->name == name;
}

bool remove_file(const fs::path& path) {
    std::error_code ec;
    // `fs::remove` gives false without an error when the file does not exist, so true means that a
    // file really went away.
    return fs::remove(path, ec) && !ec;
}

void context_menu(editors::Ui& ui, const EffectItem& item, bool open, ItemRequests& requests) {
    const bool chain = item.is_chain;
    // Instrument plugins get no menu, in line with `family_menu`, which does not offer
    // "Instrument" as a choice.
    const bool plugin = !chain && item.is_plugin && item.family != "Instrument";
    if (!chain && !plugin)
        return;
    // The caller has pushed the item's key, so the same label gives each card a popup of its own.
    const ImGuiID id = ImGui::GetID("##card-menu");
    if (open)
        ImGui::OpenPopupEx(id);
    // Runs on every frame, not just the one that opens the popup. `EndPopup` may be called only
    // when this returns true.
    if (ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        if (chain)
            chain_menu(ui, item, requests.deletion);
        else
            family_menu(ui, item, requests.family);
        ImGui::EndPopup();
    }
}

} // namespace

void item_grid_row(editors::Ui& ui, std::span<const EffectItem* const> row, std::optional<std::string>& selected,
                   std::optional<std::string>& vendor_filter, float card_width, bool scroll_request,
                   ItemRequests& requests, FavoritesCell& favorites) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        const EffectItem& item = *row[i];
        if (i > 0)
            ImGui::SameLine(0.0f, 10.0f);
        const bool is_selected = selected && *selected == item.key;
        const CardResponse card = item_card(ui, item, is_selected, card_width, favorites);
        // Scrolls only on request; doing it on each frame would pull the view back whenever the
        // user scrolls away from the selection.
        if (is_selected && scroll_request)
            ImGui::ScrollToRect(ImGui::GetCurrentWindow(),
                                ImRect(card.response.rect.min, card.response.rect.max));
        if (card.star_clicked)
            toggle_favorite_effect(favorites, item.key);
        else if (card.vendor_clicked)
            vendor_filter = item.vendor;
        else if (card.response.double_clicked)
            requests.pick = item.key;
        else if (card.response.clicked)
            selected = item.key;
        // Hashes the key by its range and must enclose the menu call, whose popup id depends on
        // it.
        ImGui::PushID(item.key.data(), item.key.data() + item.key.size());
        context_menu(ui, item, card.response.secondary_clicked, requests);
        ImGui::PopID();
    }
}

void family_menu(editors::Ui& ui, const EffectItem& item, std::optional<FamilyChoice>& choice) {
    menu_caption(ui, editors::tr("Family"));
    auto entry = [&](std::string_view family) {
        ImGui::PushID(family.data(), family.data() + family.size());
        if (menu_row(ui, editors::tr(family), {}, item.family == family, true))
            choice = FamilyChoice{item.key, family};
        ImGui::PopID();
    };
    for (const std::string_view family : FAMILY_ORDER)
        if (family != "Instrument")
            entry(family);
    entry(k_other_family);
    ImGui::Separator();
    // A choice without a family makes `apply_item_requests` erase the user's entry.
    if (menu_row(ui, editors::tr("Automatic"), {}, false, true))
        choice = FamilyChoice{item.key, std::nullopt};
    // Asks about the item drawn last, so it has to follow the "Automatic" row directly.
    if (ImGui::IsItemHovered()) {
        const std::string_view hint =
            editors::tr("The family found from what the plugin declares, its name and a list of known plugins");
        // The length is passed because a view need not end in a null character.
        ImGui::SetTooltip("%.*s", static_cast<int>(hint.size()), hint.data());
    }
}

void chain_menu(editors::Ui& ui, const EffectItem& item, std::optional<std::string>& deletion) {
    if (menu_row(ui, editors::tr("Delete chain"), {}, false, true))
        deletion = item.key;
}

bool delete_saved_chain(const fs::path& folder, std::string_view name) {
    // A chain's file name comes from its name, but a file copied or renamed
    // by hand (or saved by an older version) may hold another chain: only a
    // file whose own record bears the name is removed.
    const fs::path named = chain_file_path(folder, name);
    if (holds_chain_named(named, name))
        return remove_file(named);
    std::error_code ec;
    // An error on opening or advancing the listing ends the loop, so a folder that cannot be read
    // gives false and throws nothing.
    for (fs::directory_iterator listing(folder, ec); !ec && listing != fs::directory_iterator();
         listing.increment(ec)) {
        // Returns right after the first match, so the listing is not advanced once a file has been
        // removed, and a second file with the same name stays.
        if (holds_chain_named(listing->path(), name))
            return remove_file(listing->path());
    }
    return false;
}

void apply_item_requests(EffectPickerState& state, ItemRequests& requests,
                         const std::optional<fs::path>& categories_path, const std::optional<fs::path>& chains_folder) {
    if (requests.family) {
        const FamilyChoice& choice = *requests.family;
        if (choice.family)
            state.user_categories[choice.key] = std::string(*choice.family);
        else
            state.user_categories.erase(choice.key);
        // The choice already holds in memory at this point, whether or not there is a path to save
        // to.
        save_user_categories(categories_path, state.user_categories);
    }
    if (requests.deletion && chains_folder) {
        delete_saved_chain(*chains_folder, chain_name_of_key(*requests.deletion));
        // Reads the folder again even if nothing was removed, so the list shows what is on disk.
        state.saved_chains = list_chains(chains_folder);
    }
    // Without the reset, the same requests would be applied again on the next call. It comes last
    // because `choice` refers into `requests.family`.
    requests.family.reset();
    requests.deletion.reset();
}

} // namespace orvella::ui
