#pragma once
/** The pages of the preferences window as the user meets them: title,
    description, place in the page list and icon colour; the names of the
    settings each page shows, as the search finds them; and the search
    itself over those names, the page titles and the commands.  [any] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/preferences_page.hpp"

#include <orvella/editors/theme/rgba.hpp>

#include <array>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The pages in the order of the page list. */
inline constexpr std::array<PreferencesPage, k_preferences_page_count> k_page_list_order{
    PreferencesPage::Appearance, PreferencesPage::General,           PreferencesPage::Audio,
    PreferencesPage::Midi,       PreferencesPage::Recording,         PreferencesPage::KeyboardShortcuts,
    PreferencesPage::Plugins,
};

/** The English title ("Appearance", ... "Plugins").  [any] */
std::string_view page_title(PreferencesPage page) noexcept;
/** The English one-line description under the title.  [any] */
std::string_view page_description(PreferencesPage page) noexcept;
/** The opaque colour of the page's icon tile.  [any] */
editors::Rgba page_icon_colour(PreferencesPage page) noexcept;

/** What decides which sections a page shows: the environment of the
    session, read once a frame by the caller. */
struct PreferencesEnvironment {
    /** `WAYLAND_DISPLAY` is set: the General page shows "Windows". */
    bool wayland = false;
    /** A Flatpak or Snap installation: the General page has no "Updates". */
    bool sandboxed = false;
    friend bool operator==(const PreferencesEnvironment&, const PreferencesEnvironment&) = default;
};

/** The environment of this process.  [any] */
PreferencesEnvironment preferences_environment();

/** The English names of the settings the search finds on `page` under
    `environment`, in the page's order: those the page shows, and "New
    versions" also where it hides its Updates section.  [any] */
std::vector<std::string_view> page_settings(PreferencesPage page, PreferencesEnvironment environment);

/** Whether `query` matches the command's menu and label, translated or in
    English, the way the command palette matches.  [any] */
bool command_matches(Action command, std::string_view query);

/** The number of commands `command_matches` finds.  [any] */
std::size_t matching_command_count(std::string_view query);

/** One page the search lists, with the lines shown under it: the matching
    setting names translated, then "{count} commands" when commands
    matched. */
struct PageHits {
    PreferencesPage page = PreferencesPage::Appearance;
    std::vector<std::string> lines{};
    friend bool operator==(const PageHits&, const PageHits&) = default;
};

/** The search text trimmed of white space at both ends and lower-cased;
    empty means no search.  [any] */
std::string setting_search_query(std::string_view text);

/** The pages listed for `text` in list order: those with a setting whose
    translated or English name contains the query, those whose translated
    title contains it, and Keyboard shortcuts when a command matches. Every
    page, without lines, for a blank text.  [any] */
std::vector<PageHits> setting_search(std::string_view text, PreferencesEnvironment environment);

} // namespace orvella::ui
