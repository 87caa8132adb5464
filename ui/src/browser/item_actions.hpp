#pragma once
/** What the user does on the effect picker's cards: select, pick, star,
    restrict to a vendor, choose a plug-in's family and delete a saved
    chain. A grid row draws its cards and fills one-frame request slots; the
    grid applies the family choice and the deletion once all rows are
    drawn.  [ui] */

#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/state/favorites.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** A plug-in's family as the user chose it; none is "Automatic". */
struct FamilyChoice {
    std::string key{};
    std::optional<std::string_view> family{};

    friend bool operator==(const FamilyChoice&, const FamilyChoice&) = default;
};

/** One frame's requests of the rows; a later write replaces an earlier one. */
struct ItemRequests {
    /** The key of the item to pick. */
    std::optional<std::string> pick{};
    std::optional<FamilyChoice> family{};
    /** The key of a saved chain ("chain:" and its name). */
    std::optional<std::string> deletion{};
};

/** Draws one row of cards, 10 points apart, and turns each card's report
    into a star toggle, a vendor filter, a pick or a selection (in that
    order of precedence); attaches the chain or family context menu.  [ui] */
void item_grid_row(editors::Ui& ui, std::span<const EffectItem* const> row, std::optional<std::string>& selected,
                   std::optional<std::string>& vendor_filter, float card_width, bool scroll_request,
                   ItemRequests& requests, FavoritesCell& favorites);

/** The context menu body of a plug-in card: the families (never
    "Instrument"), then "Automatic".  [ui] */
void family_menu(editors::Ui& ui, const EffectItem& item, std::optional<FamilyChoice>& choice);

/** The context menu body of a saved chain card: "Delete chain".  [ui] */
void chain_menu(editors::Ui& ui, const EffectItem& item, std::optional<std::string>& deletion);

/** Removes the file of the chain named `name` in `folder`: the file
    `chain_file_path` names when it holds a chain of exactly that name, else
    the first file of the folder that does; nothing when none does. True
    when a file was removed.  [ui] */
bool delete_saved_chain(const std::filesystem::path& folder, std::string_view name);

/** Applies and empties the family choice (then rewrites the categories
    file at `categories_path`, when given) and the deletion (in
    `chains_folder`, reloading `saved_chains`); failures are not shown.  [ui] */
void apply_item_requests(EffectPickerState& state, ItemRequests& requests,
                         const std::optional<std::filesystem::path>& categories_path,
                         const std::optional<std::filesystem::path>& chains_folder);

} // namespace orvella::ui
