#pragma once
// The preset browser popup under the header's name box and the two lists
// inside it. The lists only change the browser's state and leave requests;
// the browser carries them out after drawing, so one frame applies at most
// one change to the insert.  [ui]

#include "effect_frame/header_parts.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvella::editors::frame_detail {

/** Whether the filter shows the preset: favourites by exact name, a
    category by source and `split_preset_name`'s category (none matching
    none).  [any] */
bool preset_matches_filter(const Preset& preset, const PresetFilter& filter, const std::set<std::string>& favourites);

/** The popup's rectangle in the window `screen` under the name box
    `anchor`: at most 628 wide and 12 points inside the window, 10 below
    the box, 160…430 tall (so it may run below a short window).  [any] */
Rect preset_browser_rect(Rect screen, Rect anchor);

/** What the lists ask of the browser this frame; a later row's request
    replaces an earlier one. */
struct BrowserRequests {
    std::optional<std::string> favorite{};
    std::optional<std::string> ear{};
    std::optional<std::string> chosen{};
    std::optional<std::string> deletion{};
};

/** What both lists read and write in one frame. */
struct PresetListContext {
    Ui& ui;
    const Palette& palette;
    float radius = 6.0f;
    const std::vector<Preset>& presets;
    const std::set<std::string>& favourites;
    PresetBrowserState& state;
    const std::vector<std::size_t>& visible;
    /** The search text lower-cased; only its emptiness matters here. */
    const std::string& lowered_query;
    const std::optional<std::string>& loaded_name;
    BrowserRequests& requests;
};

/** The filter list: "All", "Favorites" and each source's categories. */
void preset_filter_list(PresetListContext& context);
void preset_filter_row(PresetListContext& context, std::string_view label, const PresetFilter& filter, bool star);
/** The visible presets, one row each, with ear, star and the user's menu. */
void preset_list_view(PresetListContext& context);

enum class RowAction { None, Rename, Delete };
/** The body of a user preset's context menu. */
void preset_row_menu(Ui& ui, RowAction& action);

/** The browser's frame at the name box `anchor`; draws nothing when the
    browser is closed. */
void preset_browser(HeaderFrame& frame, Rect anchor);

} // namespace orvella::editors::frame_detail
