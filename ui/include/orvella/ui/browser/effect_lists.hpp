#pragma once
/** The lists of effects the picker offers and the opening of the picker.

    `refresh_effect_lists` opens the picker for a target and reloads the
    saved chains and the user's plug-in families from their files; the
    mixer, rack and insert menus and the instrument chooser call it. While
    the picker is open its panel calls `rebuild_effect_items` every frame:
    the built-in effects, the hosted plug-ins (families resolved anew) and
    the saved chains, in the effect order. Nothing here touches a file but
    the opening.  [ui] */

#include "orvella/plugins/plugin_scanner.hpp"
#include "orvella/plugins/scan_database.hpp"
#include "orvella/ui/browser/effect_browser.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

/** The label of a plug-in format ("CLAP", "VST3", "LV2", "AU", "VST2").  [any] */
std::string_view format_label(plugins::Format format) noexcept;

/** The given texts and the family, its translation, its description and
    the translation of that, one space apart, folded.  [any] */
std::string effect_search_text(std::string_view family, std::span<const std::string_view> texts);

/** One item per built-in descriptor in registry order: never the channel
    strip, instruments only when allowed.  [any] */
std::vector<EffectItem> builtin_effect_items(bool instruments_allowed);

/** One item per scanned plug-in, files in path order (failed scans give
    none), instruments only when allowed, each family resolved with the
    user's choices.  [any] */
std::vector<EffectItem> plugin_effect_items(const plugins::Database& database, const UserCategories& user_categories,
                                            bool instruments_allowed);

/** One item per saved chain, in their order, described by the display
    names of its inserts joined by " → ".  [ui] */
std::vector<EffectItem> chain_effect_items(const Document& document, std::span<const SavedChain> chains);

/** What the whole list is made of. */
struct EffectListSources {
    bool instruments_allowed = false;
    /** The scanned plug-ins; none: hosting is off (or nothing is known). */
    const plugins::Database* plugins = nullptr;
    const UserCategories* user_categories = nullptr;
    /** Chain items, in front of the rest in their own order. */
    std::span<const EffectItem> chains{};
};

/** The chains, then the built-ins and plug-ins sorted stably by the effect
    order.  [any] */
std::vector<EffectItem> effect_items(const EffectListSources& sources);

/** Replaces the picker's items for its target, with the document engine's
    scanned plug-ins while hosting is switched on.  [ui] */
void rebuild_effect_items(EffectPickerState& picker, const Document& document);

/** "Scanning plugins: {done} of {total}" with the done count at most the
    total when the total is known, else "Looking for plugins…"; translated.  [any] */
std::string plugin_scan_status_text(std::uint64_t done, std::optional<std::uint64_t> total);

/** The picker's strip for a running scan (null: none runs): the counts once
    the total is known, the status text, and the file being examined as the
    detail.  [ui] */
ScanStatus plugin_scan_status(plugins::ScanProgress* running);

/** Where the picker's opening reads its files. */
struct EffectListFiles {
    std::optional<std::filesystem::path> chains{};
    std::optional<std::filesystem::path> categories{};

    /** The chains folder and plugin_categories.json of the process.  [ui] */
    static EffectListFiles of_process();
};

/** Opens the picker for the target: sets it with the focus requests,
    empties the search and the selection, and reloads the saved chains and
    the user's families (empty when a file is missing or wrong). The tab,
    the filters, the items and a pick waiting are left as they are.  [ui] */
void refresh_effect_lists(EffectPickerState& picker, PickerTarget target,
                          const EffectListFiles& files = EffectListFiles::of_process());

} // namespace orvella::ui
