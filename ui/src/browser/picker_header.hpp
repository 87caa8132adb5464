#pragma once
/** The effect picker's header: title and target, search field, format
    segments, vendor chip and Close button; and the choice menu body ("All"
    plus texts) the browser's drop-downs share.

    Immediate mode, inside the picker window's frame; the toolkit keeps the
    vendor pop-up's open state and the search field's focus under fixed ids.  [ui] */

#include "orvella/ui/browser/effect_browser.hpp"

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

inline constexpr float k_picker_header_height = 58.0f;

/** Where the header's pieces go inside its content rectangle (what the
    header band leaves). */
struct PickerHeaderLayout {
    editors::Rect close{};
    editors::Rect chip{};
    /** "All" first, then one per format, adjacent. */
    std::vector<editors::Rect> segments{};
    /** The title block's left edge; the subtitle's room after it. */
    float title_left = 0.0f;
    float subtitle_width = 0.0f;
    editors::Rect search{};
};

/** The layout for a chip text and segment labels of the given widths: the
    search box gives way first (420 down to its free space), then the
    subtitle (190 down to 0); the box never goes below 120.  [any] */
PickerHeaderLayout picker_header_layout(editors::Rect content, float chip_text_width,
                                        std::span<const float> segment_label_widths);

/** The label of a format segment: "Kesto" for the built-ins' format.  [any] */
std::string_view format_segment_label(std::string_view format) noexcept;

/** Draws the header over the full available width at the layout cursor,
    58 points tall; the Close button clears `open`.  [ui] */
void picker_header(EffectPickerState& state, editors::Ui& ui, std::span<const std::string> vendors,
                   std::span<const std::string> formats, bool& open);

/** The vendor chip's pop-up: a scroll area at most 360 points tall with
    the choice menu of the vendors.  [ui] */
void vendor_menu(std::optional<std::string>& vendor_filter, std::span<const std::string> vendors, editors::Ui& ui);

/** "All" (none) then one row per text; a click sets `option` and closes
    the nearest pop-up, if any.  [ui] */
void choice_list_menu(std::optional<std::string>& option, std::span<const std::string> texts, editors::Ui& ui);

} // namespace orvella::ui
