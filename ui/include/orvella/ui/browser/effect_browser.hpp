#pragma once
/** The effect browser's shared records and its list rules: the picker state
    that the opening commands, the panel of the Mixer and Track strip panes
    and the picker window share, the items the picker offers, the effect
    handed back, and which items a list shows, in which order, and how
    search words meet item texts.

    One `EffectPickerState` per panel, reference counted; everything runs
    on the interface thread, inside one frame's drawing.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/ui/browser/plugin_categories.hpp"
#include "orvella/ui/keys/borrow_cell.hpp"
#include "orvella/ui/state/favorites.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** One insert of a chain owner. */
struct InsertRef {
    ChainOwner owner{};
    std::uint64_t insert = 0;

    friend bool operator==(const InsertRef&, const InsertRef&) = default;
};

/** A place in a chain: the owner's main chain (`in_branch` 0) or a parallel
    branch of the insert `parent`, and the position in that list. */
struct InsertPlace {
    std::uint64_t in_branch = 0;
    std::uint64_t parent = 0;
    std::uint64_t branch = 0;
    ChainOwner owner{};
    std::uint64_t index = 0;

    friend bool operator==(const InsertPlace&, const InsertPlace&) = default;
};

/** Where a picked effect goes; `monitor` is the monitoring part of the
    master chain (heard, not exported). */
struct PickerTarget {
    ChainOwner owner{};
    bool monitor = false;

    /** Instruments go only into a track's own chain.  [any] */
    bool allows_instruments() const noexcept { return owner.kind == ChainOwner::Kind::Track && !monitor; }

    friend bool operator==(const PickerTarget&, const PickerTarget&) = default;
};

/** One entry of the picker's lists; copied freely. */
struct EffectItem {
    /** A built-in processor identifier, "chain:{name}" or "{format}:{id}";
        compared byte for byte. */
    std::string key{};
    std::string name{};
    std::string description{};
    /** "Orvella" for built-in effects. */
    std::string vendor{};
    /** Folded by fold_search_text. */
    std::string search_text{};
    /** A static family name. */
    std::string_view family{};
    /** The format label ("CLAP", "LV2"...), "Orvella" for built-ins, empty
        for chains. */
    std::string_view format{};
    bool is_chain = false;
    bool is_plugin = false;

    friend bool operator==(const EffectItem&, const EffectItem&) = default;
};

/** The choice the picker hands back to its panel. */
struct PickedEffect {
    /** The target as it was when the choice was made. */
    PickerTarget target{};
    std::string key{};
    std::string name{};

    friend bool operator==(const PickedEffect&, const PickedEffect&) = default;
};

/** The plug-in scan strip above the lists. */
struct ScanStatus {
    enum class Kind : std::uint8_t { None, Counted, Running };
    Kind kind = Kind::None;
    std::uint64_t done = 0;  ///< with counts known
    std::uint64_t total = 0; ///< with counts known
    /** Translated by its writer. */
    std::string text{};
    /** A tooltip when present and not empty. */
    std::optional<std::string> detail{};

    friend bool operator==(const ScanStatus&, const ScanStatus&) = default;
};

/** A saved chain: its name and its inserts, as list_chains gives them. */
using SavedChain = std::pair<std::string, std::vector<Insert>>;

/** What the opening commands, the panel and the picker window share. */
struct EffectPickerState {
    /** Set by refresh_effect_lists; none: the picker is closed. */
    std::optional<PickerTarget> target{};
    /** Written by the picker, taken by the panel. */
    std::optional<PickedEffect> picked{};
    /** Names the target, under the title. */
    std::string subtitle{};
    /** Every item, in the effect order (rebuilt by the panel each frame). */
    std::vector<EffectItem> items{};
    /** As typed. */
    std::string search{};
    /** None (all), "Recent", "Favorites", "Plugins" or a family name. */
    std::optional<std::string> tab{};
    std::optional<std::string> vendor_filter{};
    std::optional<std::string> format_filter{};
    /** The key of the selected item. */
    std::optional<std::string> selected{};
    /** Items per row of the list grid: the step of Up and Down. */
    std::size_t columns = 1;
    /** One-shot: the search field takes the keyboard focus. */
    bool focus_search = false;
    /** The window closed; the panel clears it when it shows the window again. */
    bool hide_requested = false;
    /** One-shot: the list scrolls the selected item into view. */
    bool scroll_to_selected = false;
    /** One-shot: the panel asks the window system to focus the picker. */
    bool focus_requested = false;
    ScanStatus scan{};
    std::vector<SavedChain> saved_chains{};
    UserCategories user_categories{};
    /** The item key and preset count the footer computed last. */
    std::optional<std::pair<std::string, std::size_t>> preset_count_cache{};
};

/** The picker state as the panel, the opening commands and the picker
    window share it: one piece holds it at a time, and a piece that finds it
    held gives up for the frame. */
using PickerCell = BorrowCell<EffectPickerState>;

/** The picker-related state of one pane hosting the effect browser (Mixer,
    Track strip). The pane's document, its open insert editor windows and
    its routing notice are the mixer pane state's own (`PaneState`), and the
    effect windows' per-insert memory is the document's
    (`effect_frame_states`), so they are not repeated here. */
struct EffectPanelState {
    std::shared_ptr<PickerCell> picker = std::make_shared<PickerCell>();
    /** The insert the next picked effect replaces. */
    std::optional<InsertRef> replace_target{};
    /** The next picked instrument takes the place of the track's first one. */
    bool change_instrument = false;
    /** Where the next picked effect is moved once added. */
    std::optional<InsertPlace> drop_place{};
    /** Inserts whose plug-in windows open (and are selected) next frame. */
    std::vector<InsertRef> pending_plugin_windows{};
};

// ---- search and order ----------------------------------------------------------------

/** The form in which search words and item texts meet: Unicode lower case,
    then the Latin-1 accented small letters on their base letter (é e, ñ n,
    ÿ y); æ ð ø ý þ ÷ stay.  [any] */
std::string fold_search_text(std::string_view text);

/** The items that pass the vendor and format filters, from `cursor` on: the
    next one as a copy, the cursor moved past it; none at the end.  [any] */
std::optional<EffectItem> next_filtered_item(const EffectPickerState& state, std::span<const EffectItem> items,
                                             std::size_t& cursor);

/** The items a list shows, in display order: with a search, every item
    holding each word of the folded query (tab ignored), those whose name (a
    built-in's identifier too) is the query first, then those whose name
    starts with it, each group in item order; else by tab — all,
    "Recent" (the favourites' recent keys in order, keys without an item
    skipped), "Favorites", "Plugins", or one family.  [ui] */
std::vector<const EffectItem*> visible_items(const EffectPickerState& state, std::span<const EffectItem> items,
                                             const Favorites& favorites);

/** The sort key of the effect order: family rank, built-ins and chains
    before plug-ins, lower-cased name byte by byte.  [any] */
struct EffectOrderKey {
    std::size_t family_rank = 0;
    bool is_plugin = false;
    std::string name{};

    friend auto operator<=>(const EffectOrderKey&, const EffectOrderKey&) = default;
};
EffectOrderKey effect_order_key(const EffectItem& item);

/** The English description of a tab (none: "All"); callers translate it.  [any] */
std::string_view family_description(std::optional<std::string_view> key) noexcept;

/** The translated display name of a tab key or family; any unknown key
    shows as "Other".  [any] */
std::string_view section_label(std::string_view key);

} // namespace orvella::ui
