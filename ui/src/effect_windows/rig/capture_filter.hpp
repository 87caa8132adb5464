#pragma once
/** Which library captures the rig picker lists: each capture belongs to the
    picker mode of its category (effects, cabinets, everything else with the
    amps) and is kept by the favourites switch, the category filter and the
    search text; and the sidebar that counts them and sets the filter.

    The predicate is pure over the shared list's entries  [any]; the
    sidebar draws on the interface thread  [ui]. */

#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The picker mode a category is listed in.  [any] */
PickerMode capture_tab(CaptureCategory category) noexcept;

/** What the picker filters by; `search` already lower-cased. */
struct CaptureFilter {
    PickerMode mode = PickerMode::Amp;
    bool favorites_only = false;
    std::optional<CaptureCategory> category{};
    std::string_view search{};
};

/** Whether the list shows `entry`: its tab is the mode, it is a favourite
    when only favourites show, its category is the filter's when there is
    one, and its lower-cased name or subtitle holds the search text.  [any] */
bool capture_accepted(const CaptureEntry& entry, const CaptureFilter& filter);

/** The accepted entries of `list` in list order, as pointers into it.  [any] */
std::vector<const CaptureEntry*> filtered_captures(const CaptureLibrary& list, const CaptureFilter& filter);

/** The filter column, 140 points wide: "All  {n}", "★ Favorites  {n}"
    and each category of the mode with its count, counted over the whole
    `list`; a click sets the category filter and the favourites switch.  [ui] */
void capture_filter_sidebar(editors::Ui& ui, const CaptureLibrary& list, PickerMode mode,
                            std::optional<CaptureCategory>& category_filter, bool& favorites_only);

} // namespace orvella::ui
