#pragma once
/** The navigation column of the preferences window: the "Find a setting"
    field over the list of pages, which shrinks to the pages that hold a
    matching setting and lists the matches under each. A click on a page
    or a match, or Enter in the field, goes to that page.  [ui] */

#include "orvella/ui/windows/preferences_state.hpp"
#include "windows/preferences/preferences_pages.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::ui {

/** The column's inner width and height. */
inline constexpr float k_navigation_width = 194.0f;
inline constexpr float k_navigation_height = 544.0f;

/** The fill of the column the navigation is drawn on.  [any] */
editors::Rgba navigation_column_fill(const editors::Palette& palette) noexcept;

/** Goes to `page` as the list does: from a search, Keyboard shortcuts gets
    the trimmed search as its command search; another page than the current
    one ends a running key capture.  [any] */
void go_to_page(PreferencesWindowState& state, PreferencesPage page);

/** The white glyph of a page's icon in the square `inside` (the tile less 5
    points on every side).  [ui] */
void paint_page_glyph(editors::Painter& painter, PreferencesPage page, editors::Rect inside);

/** The field and the list, 194 points wide.  [ui] */
void preferences_navigation(editors::Ui& ui, PreferencesWindowState& state, PreferencesEnvironment environment);

} // namespace orvella::ui
