#pragma once
/** What the preferences pages lay out alike: the space between blocks,
    the gap between the items of a row, the font of strong text and a check
    box with a translated label. Brought into each page's file with
    using-declarations.  [ui] */

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <string>
#include <string_view>

namespace orvella::ui::preferences_layout {

inline constexpr float k_item_gap = 6.0f;
inline constexpr editors::FontId k_strong_font{ editors::semibold_family, 13.0f };

/** Empty space of `points` height at the layout cursor.  [ui] */
inline void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

/** A check box labelled with `english` translated; true when clicked.  [ui] */
inline bool check_box(std::string_view english, bool& value) {
    return editors::check_box(std::string(editors::tr(english)).c_str(), &value);
}

} // namespace orvella::ui::preferences_layout
