/*
 * Translates interface texts from English to French, with the English text itself as the key.
 * set_language stores one process-wide flag that the look-ups read; while it is off they return
 * the English unchanged. The first French look-up parses the compiled-in catalogs into a map that
 * is kept for the rest of the run.
 */
#include <orvella/editors/text/translation.hpp>

#include "catalogs.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <orvella/core/text.hpp>

#include <utf8proc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace orvella::editors {
namespace {

// Relaxed order is enough: the flag publishes no other data, and the catalog's static
// initialisation does its own synchronising.
std::atomic<bool> french_flag{false};

bool starts_french(const char* value) {
    // The first non-empty variable decides, as the C library would.
    const std::string_view text(value);
    return text.size() >= 2 && text[0] == 'f' && text[1] == 'r';
}

// An empty line is blank, but one with a malformed byte is not, so it counts as content in a
// catalog block. The control range is tested apart because tabs and line ends are not in the
// Unicode separator categories.
bool is_blank(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(line.data() + i),
                                        static_cast<utf8proc_ssize_t>(line.size() - i), &cp);
        if (n <= 0) {
            return false;
        }
        const auto category = utf8proc_category(cp);
        const bool space = category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
                           category == UTF8PROC_CATEGORY_ZP || (cp >= 0x09 && cp <= 0x0D) ||
                           cp == 0x85;
        if (!space) {
            return false;
        }
        i += static_cast<std::size_t>(n);
    }
    return true;
}

const CatalogMap& catalog() {
    // Built by the first caller; concurrent first callers wait for it.
    static const CatalogMap map = build_catalog();
    return map;
}

// Turns each backslash followed by "n" into a line break and keeps the result for good, because
// callers receive only a view. The lock covers both the search and the insertion, as any thread
// may ask for a text.
std::string_view unescaped(std::string_view french) {
    static std::mutex lock;
    // Node-based: an inserted text never moves, so views handed out stay valid.
    static std::unordered_map<std::string_view, std::unique_ptr<const std::string>> cache;
    const std::lock_guard guard(lock);
    auto found = cache.find(french);
    if (found == cache.end()) {
        std::string text;
        text.reserve(french.size());
        for (std::size_t i = 0; i < french.size(); ++i) {
            if (french[i] == '\\' && i + 1 < french.size() && french[i + 1] == 'n') {
                text.push_back('\n');
                ++i;
            } else {
                text.push_back(french[i]);
            }
        }
        found = cache.emplace(french, std::make_unique<const std::string>(std::move(text))).first;
    }
    return *found->second;
}

} // namespace

// Under Auto the first usable variable settles it even when it is not French: LC_ALL=C with
// LANG=fr_FR.UTF-8 gives English. Unset, empty or malformed values are passed over, and with none
// left the result is English.
bool set_language(InterfaceLanguage language) {
    bool french = false;
    switch (language) {
    case InterfaceLanguage::English:
        french = false;
        break;
    case InterfaceLanguage::Auto:
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* value = std::getenv(name);
            if (value == nullptr || *value == '\0' || !is_valid_utf8(value)) {
                continue;
            }
            french = starts_french(value);
            break;
        }
        break;
    default:
        french = true;
        break;
    }
    french_flag.store(french, std::memory_order_relaxed);
    return french;
}

bool french_active() noexcept { return french_flag.load(std::memory_order_relaxed); }

// A text without an entry comes back as the very view passed in, so the caller's characters must
// outlive the result.
std::string_view tr(std::string_view english) {
    if (!french_flag.load(std::memory_order_relaxed)) {
        return english;
    }
    // A catalog entry holds each text on one line, so line breaks are escaped before the search.
    std::string key;
    key.reserve(english.size() + 8);
    for (const char c : english) {
        if (c == '\n') {
            key += "\\n";
        } else {
            key.push_back(c);
        }
    }
    const auto& map = catalog();
    const auto found = map.find(key);
    if (found == map.end()) {
        return english;
    }
    const std::string_view french = found->second;
    if (french.find("\\n") == std::string_view::npos) {
        return french;
    }
    return unescaped(french);
}

// Lets one English word have several translations: "Off##power" shows "Off" in English, and in
// French tries the whole key first, then plain "Off".
std::string_view tr_sense(std::string_view keyed) {
    const std::size_t mark = keyed.find("##");
    if (mark == std::string_view::npos) {
        return tr(keyed);
    }
    const std::string_view word = keyed.substr(0, mark);
    if (!french_active()) {
        return word;
    }
    const std::string_view french = tr(keyed);
    // tr hands back its input when the catalogs have no entry for it.
    return french.data() == keyed.data() ? tr(word) : french;
}

// French counts zero as singular: a count of 0 picks `one` in French and `many` in English.
std::string_view plural(std::uint64_t count, std::string_view one, std::string_view many) noexcept {
    return (french_active() ? count <= 1 : count == 1) ? one : many;
}

std::string fill_placeholders(std::string_view text, const std::vector<Placeholder>& pairs) {
    std::string out(text);
    std::string mark;
    for (const auto& pair : pairs) {
        mark.assign("{").append(pair.name).append("}");
        std::size_t from = 0;
        while ((from = out.find(mark, from)) != std::string::npos) {
            out.replace(from, mark.size(), pair.value);
            // Skipping past the inserted value keeps a value that contains its own mark from being
            // replaced without end. Marks of later pairs inside it are still filled.
            from += pair.value.size();
        }
    }
    return out;
}

// Looks for words of both languages, as the text may already be translated. Lowering first lets
// "Échec" match too.
bool is_error_text(std::string_view text) {
    const std::string lower = lower_case(text);
    const std::string_view view(lower);
    if (view.starts_with("cannot") || view.starts_with("impossible")) {
        return true;
    }
    for (const std::string_view word : {"failed", "error", "échec", "échoué", "erreur"}) {
        if (view.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void parse_catalog(std::string_view text, CatalogMap& map) {
    std::vector<std::string_view> block;
    auto close_block = [&] {
        // Only a block of exactly two lines, English then French, makes an entry; others are
        // dropped. A repeated key takes the later text, also across catalogs.
        if (block.size() == 2) {
            map.insert_or_assign(block[0], block[1]);
        }
        block.clear();
    };
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!last && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        start = last ? text.size() : end + 1;
        // A comment line is skipped without closing the block, so it may stand between the two
        // lines of an entry.
        if (line.starts_with('#')) {
            continue;
        }
        if (is_blank(line)) {
            close_block();
        } else {
            block.push_back(line);
        }
    }
    // The last block may end with the text, without a blank line after it.
    close_block();
}

CatalogMap build_catalog() {
    CatalogMap map;
    for (const std::string_view text : catalog_texts()) {
        parse_catalog(text, map);
    }
    return map;
}

} // namespace orvella::editors
