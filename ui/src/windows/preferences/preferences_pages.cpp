/*
 * Holds the texts and colours of the preference pages and answers the search over them. A search
 * text is trimmed and lower-cased once, then compared with each page's setting names, its title
 * and, for Keyboard shortcuts, the commands. Names are kept in English and translated at the
 * moment of use, which lets the search match both languages. The last result is remembered per
 * thread, because the same question comes back every frame.
 */
#include "windows/preferences/preferences_pages.hpp"

#include "orvella/ui/menus/command_palette.hpp"
#include "windows/update_window/update_check.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>

#include <cstdlib>

namespace orvella::ui {

namespace {

using editors::tr;

// The texts are views of string literals, which live as long as the program, so the page functions
// can hand them out freely. They are English and double as translation keys.
struct PageText {
    std::string_view title;
    std::string_view description;
    editors::Rgba icon;
};

// By page value.
constexpr std::array<PageText, k_preferences_page_count> k_pages{ {
    { "Appearance", "Language, theme and the size of the interface.", editors::Rgba::rgb(132, 96, 232) },
    { "General", "How playback stops, windows and new versions.", editors::Rgba::rgb(124, 132, 146) },
    { "Audio", "The audio interface, its sample rate and its buffer.", editors::Rgba::rgb(46, 132, 238) },
    { "Recording", "What is heard while recording, and where the takes land.", editors::Rgba::rgb(226, 72, 72) },
    { "MIDI", "Keyboards and controllers that play and control Orvella.", editors::Rgba::rgb(28, 166, 156) },
    { "Keyboard shortcuts", "Every command and its keys. Change records a new key.", editors::Rgba::rgb(96, 108, 138) },
    { "Plugins", "Third-party plugins: where they are found and how they run.", editors::Rgba::rgb(58, 168, 92) },
} };

// The rows follow the enumeration's values, not the page list, which shows MIDI before Recording.
// A value outside the table, negative ones included since the cast makes them huge, gets row 0,
// Appearance.
const PageText& text_of(PreferencesPage page) noexcept {
    const auto at = static_cast<std::size_t>(page);
    return k_pages[at < k_pages.size() ? at : 0];
}

// Declared ahead because setting_search calls it above its definition; both unnamed namespaces of
// a source file are the same one.
std::vector<PageHits> search_pages(std::string_view text, PreferencesEnvironment environment);

// Only the text is lower-cased here. The query must arrive in lower case already, as
// setting_search_query delivers it, or a capital in it would never match.
bool contains_lower(std::string_view text, std::string_view query) {
    return editors::lower_case(text).find(query) != std::string::npos;
}

} // namespace

std::string_view page_title(PreferencesPage page) noexcept { return text_of(page).title; }
std::string_view page_description(PreferencesPage page) noexcept { return text_of(page).description; }
editors::Rgba page_icon_colour(PreferencesPage page) noexcept { return text_of(page).icon; }

PreferencesEnvironment preferences_environment() {
    // Only whether the variable is set counts, not what it holds.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return { .wayland = wayland != nullptr,
             .sandboxed = install_kind().kind == InstallKind::Sandboxed };
}

// The names are literals and serve as translation keys, so one changed here must change in the
// translations too. Nothing ties them to the labels the pages draw: a renamed or added setting has
// to be entered here for the search to find it.
std::vector<std::string_view> page_settings(PreferencesPage page, PreferencesEnvironment environment) {
    switch (page) {
    case PreferencesPage::Appearance:
        return { "Theme",    "Custom theme",  "Language", "Interface scale",
                 "Master",   "Mixer",         "Compact mixer", "Timeline",
                 "Master track in the timeline", "Transport" };
    case PreferencesPage::General: {
        // "Several screens" only where the page shows it. "New versions"
        // also where a Flatpak or Snap installation hides the Updates
        // section: whoever looks for it is led to the page that would hold it.
        std::vector<std::string_view> names{ "Play key" };
        if (environment.wayland)
            names.push_back("Several screens");
        names.push_back("New versions");
        return names;
    }
    case PreferencesPage::Audio:
        return { "Backend", "Input", "Output", "Sample rate", "Buffer size", "Channels", "System check" };
    case PreferencesPage::Recording:
        return { "Input monitoring", "Armed tracks", "Takes", "Recording latency offset" };
    case PreferencesPage::Midi:
        return { "Inputs", "MIDI learn" };
    case PreferencesPage::KeyboardShortcuts:
        return { "Preset" };
    case PreferencesPage::Plugins:
        return { "Third-party plugins", "Sandbox", "Scan", "Standard folders", "Additional folders" };
    }
    return {};
}

bool command_matches(Action command, std::string_view query) {
    const std::string_view menu = action_menu_name(command);
    const std::string_view label = action_label(command);
    // Menu and label are joined by a space and matched as one text, so a query may take words from
    // both.
    const auto joined = [](std::string_view a, std::string_view b) {
        std::string text(a);
        text += ' ';
        text += b;
        return text;
    };
    // The translated pair is tried first and the English one only if that fails. The two are never
    // mixed, so a query with one word from each language is not matched across them.
    if (palette_match(query, joined(tr(menu), tr(label))).matched)
        return true;
    return palette_match(query, joined(menu, label)).matched;
}

std::size_t matching_command_count(std::string_view query) {
    // The palette's search matches the same two texts of every command, with
    // the query read once.
    return palette_matches(query).size();
}

// The navigation and the search both use this, so they agree on which text counts as blank. "
// Theme " becomes "theme".
std::string setting_search_query(std::string_view text) {
    return editors::lower_case(trim_white_space(text));
}

std::vector<PageHits> setting_search(std::string_view text, PreferencesEnvironment environment) {
    // The window asks every frame with the same text: the last answer is
    // kept for as long as the text, the language and the environment stay.
    struct Last {
        // An owned copy, since the caller's text may change or go away before the next call
        // compares against it.
        std::string text;
        bool french = false;
        PreferencesEnvironment environment;
        std::vector<PageHits> listed;
    };
    // Each thread keeps its own last answer, so no lock is needed.
    thread_local std::optional<Last> last;
    const bool french = editors::french_active();
    // The raw text is compared, before trimming: adding a space to the same word searches once
    // more and finds the same. The result is returned as a copy, so callers cannot alter the kept
    // one.
    if (last && last->text == text && last->french == french && last->environment == environment)
        return last->listed;
    std::vector<PageHits> listed = search_pages(text, environment);
    last = Last{ std::string(text), french, environment, listed };
    return listed;
}

namespace {

std::vector<PageHits> search_pages(std::string_view text, PreferencesEnvironment environment) {
    const std::string query = setting_search_query(text);
    std::vector<PageHits> listed;
    for (const PreferencesPage page : k_page_list_order) {
        PageHits hits{ page, {} };
        // A blank query has to be handled apart: an empty text is contained in every name, and
        // each page would list all its settings.
        if (query.empty()) {
            listed.push_back(std::move(hits));
            continue;
        }
        for (const std::string_view name : page_settings(page, environment)) {
            // Either language may match, but the line shown is the translated name, and a setting
            // that matches in both is listed once.
            const std::string_view shown = tr(name);
            if (contains_lower(shown, query) || contains_lower(name, query))
                hits.lines.emplace_back(shown);
        }
        // Matching commands are shown as a single line with their number, after the setting names,
        // and not one by one.
        if (page == PreferencesPage::KeyboardShortcuts)
            if (const std::size_t count = matching_command_count(query); count > 0)
                hits.lines.push_back(
                    editors::fill_placeholders(tr("{count} commands"), { { "count", std::to_string(count) } }));
        // A page found by its title alone is listed without lines. Here only the translated title
        // is compared, unlike the setting names.
        if (!hits.lines.empty() || contains_lower(tr(page_title(page)), query))
            listed.push_back(std::move(hits));
    }
    return listed;
}

} // namespace

} // namespace orvella::ui
