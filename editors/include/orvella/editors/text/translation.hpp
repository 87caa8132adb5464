#pragma once
// Room text/: the interface's texts: translation and its catalogs, letter
// case, note names, file names and numbers as shown. No drawing; the fonts
// are toolkit/.
//
// Translation of interface texts. Every text is written in English in the code
// and passed through `tr` just before it is shown; with French active, `tr`
// returns the French wording from catalogs compiled into the program. Texts
// with variable parts carry named placeholders ({name}): translate first, then
// fill with `fill_placeholders`, so the French template keeps its own order.
//
// Threads: `set_language` runs on the interface thread; `tr`, `fill_placeholders`
// and `is_error_text` may be called from any thread.

#include <orvella/editors/text/interface_language.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvella::editors {

/** Decides whether French is active from the language preference (`Auto` reads
    LC_ALL, LC_MESSAGES, LANG, LANGUAGE in this order) and returns the flag.
    Called when the window prepares its first frame and at each re-application
    of the appearance settings.  [ui] */
bool set_language(InterfaceLanguage language);

/** The French flag as `set_language` last set it (false before).  [any] */
bool french_active() noexcept;

/** The text to show for an English interface text: the input itself when the
    interface is English or the text has no entry, else the French text, which
    lives until the process ends. Never fails.  [any] */
std::string_view tr(std::string_view english);

/** The text to show for an English word the interface uses in more than one
    sense, where one French word cannot serve them all (a window's "Close" is
    "Fermer", a chord's "Close" voicing is "Serrée"). `keyed` is the word, "##"
    and a few words naming this sense: "Close##chord voicing". In English the
    word alone; in French the catalogs' entry for the whole of `keyed`, else
    `tr` of the word. A text without "##" is `tr` of it.  [any] */
std::string_view tr_sense(std::string_view keyed);

/** The form of a count's text for `count`, of its two translated forms:
    `one` where the interface's language takes the singular (English: 1;
    French: 0 and 1), else `many`. Both are `tr` of their English, so the
    call reads `plural(n, tr("{count} take"), tr("{count} takes"))`.  [any] */
std::string_view plural(std::uint64_t count, std::string_view one, std::string_view many) noexcept;

/** One placeholder of a template: `{name}` is replaced by `value`. */
struct Placeholder {
    std::string_view name;
    std::string value;
};

/** The template with each pair's placeholder replaced, pair after pair (a value
    holding "{other}" is filled by a later pair named other). Does not
    translate.  [any] */
std::string fill_placeholders(std::string_view text, const std::vector<Placeholder>& pairs);

/** Whether a status text, English or French, reports a failure: it begins with
    "cannot"/"impossible" or holds "failed", "error", "échec", "échoué" or
    "erreur", whatever the letter case.  [any] */
bool is_error_text(std::string_view text);

/** English line to French line; both views into the compiled-in catalogs. */
using CatalogMap = std::unordered_map<std::string_view, std::string_view>;

/** Adds the entries of one catalog text to `map`; a later entry replaces an
    earlier one with the same English line. Lines starting with "#" are
    dropped first; blocks of two lines (English, French) are entries, blocks of
    any other length are ignored. The views point into `text`.  [any] */
void parse_catalog(std::string_view text, CatalogMap& map);

/** The map of every compiled-in catalog, in table order. Built once by the
    first `tr` that finds French active.  [any] */
CatalogMap build_catalog();

} // namespace orvella::editors
