#pragma once
/** The effect picker's middle area and footer: the strip of a running
    plug-in scan, the side panel of tabs with their counts, the results
    panel with its title line and grid of cards, and the footer naming the
    selection with its presets, the Add button and the keyboard hints.

    Drawn inside the picker window's frame, which holds the picker state for
    the whole frame and has already applied the vendor and format filters.  [ui] */

#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/browser/effect_picker.hpp"
#include "orvella/ui/state/favorites.hpp"

#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

inline constexpr float k_picker_footer_height = 49.0f;
inline constexpr float k_scan_strip_height = 50.0f;
inline constexpr float k_tab_panel_width = 210.0f;
/** Between the parts of a one-line description: " · ". */
inline constexpr std::string_view k_picker_joiner = " \xC2\xB7 ";

/** A borderless child window of the toolkit at `rect` with the toolkit's
    window `flags`; the caller ends it whatever this returns.  [ui] */
bool begin_picker_area(const char* id, editors::Rect rect, int flags = 0);

/** Cards per row and their width for a grid `width` points wide: as many
    290-point steps as fit with 10 points between cards, at least one.  [any] */
struct GridColumns {
    std::size_t count = 1;
    float width = 0.0f;
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};
GridColumns grid_columns(float width) noexcept;

/** What the tab rows count over: the filtered items and one frame's copy
    of the favourites. */
struct TabContext {
    std::span<const EffectItem> items{};
    std::set<std::string> effects{};
    std::vector<std::string> recent{};
    std::string_view search{};
    std::optional<std::string_view> tab{};
};

/** The number a tab row shows for `key` (none: "All").  [any] */
std::size_t tab_count(const TabContext& context, std::optional<std::string_view> key);

/** The family rows of the side panel, in display order: the families
    (Other last) that hold at least one filtered item.  [any] */
std::vector<std::string_view> family_rows(const TabContext& context);

/** The results panel's title: "Search" while a search is typed (even of
    spaces only), else the tab's label, else "All"; translated.  [any] */
std::string results_title(const EffectPickerState& state);

/** "1 effect" or "{count} effects", then " · " and the tab's translated
    description when no search is typed and there is one.  [any] */
std::string results_subtitle(const EffectPickerState& state, std::size_t visible_count);

/** The grid's text when nothing is visible.  [any] */
std::string_view empty_grid_text(const EffectPickerState& state);

/** The middle area: the scan strip while a scan runs, the tab panel and
    the results panel; a pick by double click lands in `pick`.  [ui] */
void picker_body(editors::Ui& ui, EffectPickerState& state, std::span<const EffectItem> filtered,
                 std::optional<std::string>& pick, const PickerPlaces& places);

/** The running scan's strip over the full available width, 50 points tall.  [ui] */
void scan_strip(editors::Ui& ui, const ScanStatus& scan);

/** The selected item's details line: its family, its maker and its preset
    count, joined by " · ".  [any] */
std::string footer_details(const EffectItem& item, std::size_t preset_count);

/** The selected item's preset count, recomputed only when the selected key
    changed since the last count (chains have none).  [ui] */
std::size_t footer_preset_count(EffectPickerState& state, const EffectItem& item,
                                const std::optional<std::filesystem::path>& presets);

/** The keyboard hints' width, from the key caps' and labels' widths.  [ui] */
float footer_hints_width(const editors::FontTable& fonts);

/** The footer over the available width, 49 points tall; Add puts the
    selected item's key into `pick`.  [ui] */
void picker_footer(editors::Ui& ui, EffectPickerState& state, const EffectItem* selected,
                   std::optional<std::string>& pick, const PickerPlaces& places);

} // namespace orvella::ui
