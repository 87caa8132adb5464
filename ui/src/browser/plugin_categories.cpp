/*
 * Sorts plug-ins into families by asking sources in a fixed order: the instrument flag, the user's
 * choice, the extra table, the tags, the known table, then the words of the name; the first answer
 * wins. Table text is parsed into maps keyed by normalised names, and a lookup builds its keys
 * with the same functions, so a change to name_key or loose_key_of moves both sides together.
 * Vendors are compared by prefix, names by exact key. The last functions read and write the user's
 * choices as JSON.
 */
#include "orvella/ui/browser/plugin_categories.hpp"

#include "browser/unicode_text.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

#include <algorithm>
#include <cstdint>

namespace orvella::ui {

namespace {

/** As loose_name_key, given the name_key of the part before "(" when the
    caller has it already. */
std::string loose_key_of(std::string_view name, const std::string* kept_key);

using unicode_text::for_each_code_point;

/** A family with the keywords that place a word in it. */
struct Keywords {
    std::string_view family;
    std::span<const std::string_view> words;
};

// Words are compared whole, so amp and amps are both listed. This family is first in
// k_family_keywords: a tag "Guitar Distortion" yields places 0 and 5, and the smaller one, Amp &
// Cab, wins.
constexpr std::string_view k_amp_words[] = { "amp", "amps", "amplifier", "cab", "cabinet", "guitar" };
// "DeEsser" in a name is split at the capital into de and esser, while a tag keeps it as deesser,
// so both forms are needed.
constexpr std::string_view k_dynamics_words[] = { "compressor", "compression", "limiter", "gate",  "expander",
                                                  "dynamics",   "transient",   "esser",   "deesser", "leveler" };
constexpr std::string_view k_eq_words[] = { "eq",      "equalizer", "equaliser", "equalization", "filter",
                                            "highpass", "lowpass",  "bandpass",  "parametric" };
constexpr std::string_view k_space_words[] = { "reverb", "delay", "echo", "room", "hall", "plate", "convolution" };
constexpr std::string_view k_modulation_words[] = { "chorus",     "flanger",   "phaser", "tremolo", "vibrato",   "modulation",
                                                    "modulator",  "rotary",    "pitch",  "shifter", "harmonizer" };
constexpr std::string_view k_color_words[] = { "distortion", "saturation", "saturator",  "overdrive", "waveshaper",
                                               "fuzz",       "bitcrusher", "crusher",    "tape",      "exciter" };
constexpr std::string_view k_stereo_words[] = { "spatial", "imager", "widener", "panner", "panning", "surround" };
constexpr std::string_view k_utility_words[] = { "utility", "utilities", "tools", "analyzer",   "analyser",
                                                 "analysis", "meter",    "tuner", "restoration" };

/** The order decides between families. */
constexpr Keywords k_family_keywords[] = {
    { "Amp & Cab", k_amp_words },         { "Dynamics", k_dynamics_words }, { "EQ & Filter", k_eq_words },
    { "Space", k_space_words },           { "Modulation", k_modulation_words }, { "Color", k_color_words },
    { "Stereo", k_stereo_words },         { "Utility", k_utility_words },
};

// These count only when no word of the name is in the longer lists: "Drive Delay" gives Space
// through delay, although drive is listed for Color.
constexpr std::string_view k_dynamics_name_words[] = { "comp", "limit", "deess", "clip", "clipper", "leveller" };
constexpr std::string_view k_space_name_words[] = { "verb", "delays" };
constexpr std::string_view k_color_name_words[] = { "sat", "drive", "dist", "crush", "lofi" };
constexpr std::string_view k_utility_name_words[] = { "vu", "scope", "spectrum", "loudness", "lufs" };

/** Short words that only plug-in names are searched for, after the above. */
constexpr Keywords k_name_keywords[] = {
    { "Dynamics", k_dynamics_name_words },
    { "Space", k_space_name_words },
    { "Color", k_color_name_words },
    { "Utility", k_utility_name_words },
};

/** The families a table row may name: the vocabulary without "Other". */
constexpr std::string_view k_table_families[] = { "Chains", "Stereo",      "Utility", "Dynamics", "Amp & Cab",
                                                  "Modulation", "Instrument", "EQ & Filter", "Space", "Color" };

/** A keyword table made searchable: each keyword filed by its first letter
    and its length, so that a word costs a compare or two. Keywords are
    lower-case ASCII letters of at most 12 bytes. */
class KeywordIndex {
public:
    // The largest value, so std::min over places keeps a real place whenever one was found.
    static constexpr std::size_t none = SIZE_MAX;

    // The index keeps views of the table and its words, so both must outlive it, as the constexpr
    // arrays do. Words are filed in table order, so one listed under two families would answer
    // with the earlier.
    explicit KeywordIndex(std::span<const Keywords> table) : table_(table) {
        for (std::size_t place = 0; place < table.size(); ++place)
            for (const std::string_view word : table[place].words)
                files_[slot(word)].emplace_back(word, place);
    }
    /** The place of the family the word is a keyword of; none for none. */
    std::size_t place(std::string_view word) const {
        // These tests must come before slot(): an empty word has no front, and a word starting
        // with a digit or a non-ASCII letter would index outside files_.
        if (word.empty() || word.size() > k_longest || word.front() < 'a' || word.front() > 'z')
            return none;
        for (const auto& [keyword, place] : files_[slot(word)])
            if (keyword == word)
                return place;
        return none;
    }
    std::string_view family(std::size_t place) const { return table_[place].family; }

private:
    static constexpr std::size_t k_longest = 12;
    // Lengths 0 to 12 give 13 slots a letter: "gate" goes to 6 * 13 + 4 = 82. A keyword of 13
    // letters would spill into the next letter's slots, and place() would never look for it.
    static std::size_t slot(std::string_view word) {
        return static_cast<std::size_t>(word.front() - 'a') * (k_longest + 1) + word.size();
    }

    std::span<const Keywords> table_;
    std::array<std::vector<std::pair<std::string_view, std::size_t>>, 26 * (k_longest + 1)> files_{};
};

const KeywordIndex& family_keywords() {
    static const KeywordIndex index(k_family_keywords);
    return index;
}

const KeywordIndex& name_keywords() {
    static const KeywordIndex index(k_name_keywords);
    return index;
}

/** Calls f(word) for each lower-cased run of letters and digits of a tag;
    `word` is the caller's buffer, reused.  [any] */
template <class F>
void for_each_tag_word(std::string_view tag, std::string& word, F&& f) {
    // A tag is cut only at characters that are neither letter nor digit, so "Lo-Fi 2" gives lo, fi
    // and 2, and "DeEsser" stays whole. A negative c also ends a word.
    word.clear();
    for_each_code_point(tag, [&](std::int32_t c, std::string_view) {
        if (c >= 0 && (unicode_text::is_letter(c) || unicode_text::is_number(c))) {
            unicode_text::append_lower(word, c);
        } else if (!word.empty()) {
            // The view points into the buffer cleared on the next line, so f must copy what it
            // wants to keep.
            f(std::string_view(word));
            word.clear();
        }
    });
    if (!word.empty())
        f(std::string_view(word));
}

/** Calls f(word) for each of name_words, without making the list. */
template <class F>
void for_each_name_word(std::string_view name, std::string& word, F&& f) {
    word.clear();
    std::int32_t previous = -1;
    const auto end_word = [&] {
        if (!word.empty()) {
            f(std::string_view(word));
            word.clear();
        }
    };
    for_each_code_point(name, [&](std::int32_t c, std::string_view) {
        const bool letter = c >= 0 && unicode_text::is_letter(c);
        const bool number = c >= 0 && unicode_text::is_number(c);
        if (!letter && !number) {
            end_word();
        } else {
            // A name is also cut between letter and digit and between small letter and capital:
            // "ProQ3" gives pro, q and 3. There is no cut inside a run of capitals, so "EQComp"
            // stays eqcomp.
            const bool previous_letter = previous >= 0 && unicode_text::is_letter(previous);
            const bool previous_number = previous >= 0 && unicode_text::is_number(previous);
            if ((previous_letter && number) || (previous_number && letter) ||
                (previous >= 0 && unicode_text::is_lower(previous) && unicode_text::is_upper(c)))
                end_word();
            unicode_text::append_lower(word, c);
        }
        previous = c;
    });
    end_word();
}

/** Whether the text, trailing white space left out, ends with "0" to "9". */
bool ends_with_ascii_digit(std::string_view text) {
    // Each character that is not white space overwrites the flag, so the last one decides: "Comp 2
    // " is true, "Comp 2+" and empty text are false.
    bool digit = false;
    for_each_code_point(text, [&](std::int32_t c, std::string_view) {
        if (!unicode_text::is_white_space(c))
            digit = c >= '0' && c <= '9';
    });
    return digit;
}

/** The vendor rule: common bytes at the front, at least min(m, 4) of them
    and at least 0.6 m, the product taken in single precision (m = 25 asks
    for 16 bytes, not 15). */
bool vendor_matches(std::string_view entry_vendor, std::string_view vendor) noexcept {
    // Short names need almost everything: m = 3 asks for 3 bytes, m = 5 for 4, m = 8 for 5 because
    // 4 is below 4.8. So "acme" matches "acmeaudio" in either order.
    const std::size_t m = std::min(entry_vendor.size(), vendor.size());
    // Without this an empty vendor would pass both tests below, 0 against 0, and match every
    // entry.
    if (m == 0)
        return false;
    std::size_t common = 0;
    while (common < m && entry_vendor[common] == vendor[common])
        ++common;
    return common >= std::min<std::size_t>(m, 4) &&
           static_cast<float>(common) >= static_cast<float>(m) * 0.6f;
}

void add_entry(KnownPlugins::Map& map, std::string key, const KnownEntry& entry) {
    auto& list = map[std::move(key)];
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

/** Inserts under the key, and under the key without the vendor in front. */
void add_keys(KnownPlugins::Map& map, const std::string& key, const KnownEntry& entry) {
    // For vendor key acme, acmecomp is also filed as comp, so a plug-in whose name leaves the
    // vendor out is still found.
    add_entry(map, key, entry);
    if (key.starts_with(entry.vendor_key))
        add_entry(map, key.substr(entry.vendor_key.size()), entry);
}

// The result is a view of the constant, not of the parsed text. "Other" is not in the list, so a
// row that names it is skipped.
std::optional<std::string_view> static_table_family(std::string_view text) {
    for (const std::string_view family : k_table_families)
        if (family == text)
            return family;
    return std::nullopt;
}

/** Entries of the key that a vendor matches: none when the key is too short
    or absent, or no entry's vendor matches. */
std::optional<std::optional<std::string_view>> candidate_family(const KnownPlugins::Map& map, std::string_view key,
                                                                std::string_view vendor) {
    // The two levels of optional differ: an empty outer one means the key says nothing and the
    // next may be tried, an empty inner one means that matching entries disagree. Keys of up to
    // two bytes count as absent.
    if (key.size() <= 2 || map.empty())
        return std::nullopt;
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    std::optional<std::string_view> family;
    bool matched = false;
    bool agree = true;
    for (const KnownEntry& entry : found->second) {
        if (!vendor_matches(entry.vendor_key, vendor))
            continue;
        if (matched && entry.family != *family)
            agree = false;
        family = entry.family;
        matched = true;
    }
    if (!matched)
        return std::nullopt;
    return agree ? family : std::optional<std::string_view>{};
}

/** The keys a plug-in is looked up by, made once for both tables. */
struct NameKeys {
    std::string vendor;
    std::string full;
    std::string loose;
};

NameKeys name_keys(std::string_view vendor, std::string_view name) {
    NameKeys keys{ name_key(vendor), name_key(name), {} };
    keys.loose = loose_key_of(name, name.find('(') == std::string_view::npos ? &keys.full : nullptr);
    return keys;
}

std::optional<std::string_view> family_by_keys(const KnownPlugins& table, const NameKeys& keys) {
    const std::string_view v(keys.vendor);
    const std::string_view full(keys.full);
    const std::string_view loose(keys.loose);
    // The order is the full key, then the full key without the vendor, then the same pair loose,
    // each pair against its own map. The views point into keys, which must live through the
    // search.
    const std::optional<std::string_view> candidates[][2] = {
        { full, full.starts_with(v) ? std::optional(full.substr(v.size())) : std::nullopt },
        { loose, loose.starts_with(v) ? std::optional(loose.substr(v.size())) : std::nullopt },
    };
    const KnownPlugins::Map* maps[] = { &table.by_name, &table.by_loose_name };
    // The first key with a vendor match ends the search even when its entries disagree: *found is
    // then empty and looser keys are not asked.
    for (std::size_t m = 0; m < 2; ++m)
        for (const auto& key : candidates[m])
            if (key)
                if (const auto found = candidate_family(*maps[m], *key, v))
                    return *found;
    return std::nullopt;
}

std::string_view resolve_from_tables(const plugins::PluginDescriptor& plugin, const FamilyTables& tables) {
    const NameKeys keys = name_keys(plugin.vendor, plugin.name);
    // The extra table stands before the tags and can overrule them; the known table below is asked
    // only when the tags give nothing.
    if (const auto family = family_by_keys(tables.extra, keys))
        return *family;
    if (const std::string_view family = plugin_family(plugin.tags); family != k_other_family)
        return family;
    if (const auto family = family_by_keys(tables.known, keys))
        return *family;
    // A hit in the long lists beats one in the short lists whatever their places, so two minima
    // are kept. In "Verb Drive" only short words hit, at places 1 and 2, and Space wins.
    std::size_t long_place = KeywordIndex::none;
    std::size_t short_place = KeywordIndex::none;
    std::string word;
    for_each_name_word(plugin.name, word, [&](std::string_view w) {
        long_place = std::min(long_place, family_keywords().place(w));
        short_place = std::min(short_place, name_keywords().place(w));
    });
    if (long_place != KeywordIndex::none)
        return family_keywords().family(long_place);
    if (short_place != KeywordIndex::none)
        return name_keywords().family(short_place);
    return k_other_family;
}

/** What no table can change: an instrument, or the user's choice when it is
    one of the vocabulary's names. */
std::optional<std::string_view> fixed_family(const plugins::PluginDescriptor& plugin,
                                             const UserCategories& user_categories) {
    // Tested first, so a user's choice stored for an instrument has no effect.
    if (plugin.instrument)
        return "Instrument";
    if (user_categories.empty())
        return std::nullopt;
    // The key is made in a buffer of the thread: this runs for every
    // plug-in on every frame of an open picker.
    thread_local std::string key;
    // The stored choices are looked up by format, colon and id joined in this order. assign reuses
    // the buffer's capacity, so repeated calls seldom allocate.
    key.assign(plugins::format_as_str(plugin.format));
    key += ':';
    key += plugin.id;
    const auto found = user_categories.find(key);
    if (found == user_categories.end())
        return std::nullopt;
    // A stored name outside the vocabulary gives nothing and the other sources decide. "Other" is
    // accepted here, so a user can put a plug-in there on purpose.
    return family_static_name(found->second);
}

} // namespace

std::size_t family_rank(std::string_view family) noexcept {
    const auto found = std::find(FAMILY_ORDER.begin(), FAMILY_ORDER.end(), family);
    return static_cast<std::size_t>(found - FAMILY_ORDER.begin());
}

std::optional<std::string_view> family_static_name(std::string_view text) noexcept {
    if (const std::size_t rank = family_rank(text); rank < FAMILY_ORDER.size())
        return FAMILY_ORDER[rank];
    if (text == k_other_family)
        return k_other_family;
    return std::nullopt;
}

// Keeps letters and digits, lower-cased, and drops the rest: "Acme Comp-2" gives acmecomp2.
std::string name_key(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char byte = text[at];
        if (static_cast<unsigned char>(byte) < 0x80) {
            if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
                key.push_back(byte);
            else if (byte >= 'A' && byte <= 'Z')
                key.push_back(static_cast<char>(byte + 32));
            ++at;
            continue;
        }
        std::size_t length = 0;
        const std::int32_t c = unicode_text::decode(text, at, length);
        // An undecodable byte is skipped alone; without this step the loop would stay at the same
        // place for ever.
        if (length == 0) {
            ++at;
            continue;
        }
        at += length;
        if (unicode_text::is_letter(c) || unicode_text::is_number(c))
            unicode_text::append_lower(key, c);
    }
    return key;
}

std::string loose_name_key(std::string_view name) { return loose_key_of(name, nullptr); }

namespace {

// Takes the name up to "(" and strips a version: "Limiter V3 (Stereo)" gives limiterv3, then
// limiterv, then limiter. A kept_key must be the name_key of that same part.
std::string loose_key_of(std::string_view name, const std::string* kept_key) {
    const std::string_view kept = name.substr(0, name.find('('));
    std::string key = kept_key != nullptr ? *kept_key : name_key(kept);
    while (!key.empty() && key.back() >= '0' && key.back() <= '9')
        key.pop_back();
    // Asked of the raw text, since the key has already lost its last digits and its punctuation.
    // Without a number a final mk or v belongs to the name and stays.
    const bool numbered = ends_with_ascii_digit(kept);
    // The size limits leave at least 4 bytes: compmk and compv both become comp, while dev from
    // "Dev 2" keeps its v.
    if (numbered && key.size() >= 6 && key.ends_with("mk")) {
        key.resize(key.size() - 2);
        if (key.size() < 5)
            return key;
    }
    if (numbered && key.size() >= 5 && key.ends_with("v"))
        key.pop_back();
    return key;
}

} // namespace

std::vector<std::string> name_words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    for_each_name_word(name, word, [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

std::string_view plugin_family(std::span<const std::string> tags) {
    std::string word;
    // The first tag with a keyword decides, and inside one tag the family order does: the tags
    // "Stereo" and "Delay" give Stereo, the single tag "Stereo Delay" gives Space.
    for (const std::string& tag : tags) {
        std::size_t place = KeywordIndex::none;
        for_each_tag_word(tag, word, [&](std::string_view w) { place = std::min(place, family_keywords().place(w)); });
        if (place != KeywordIndex::none)
            return family_keywords().family(place);
    }
    return k_other_family;
}

std::string_view insert_family(const plugins::PluginDescriptor& plugin) {
    return plugin.instrument ? std::string_view("Instrument") : plugin_family(plugin.tags);
}

// A row is vendor, tab, family, tab, names joined by "|"; rows that do not fit are passed over
// silently. Vendor Acme with the name "Acme Hall 2" files acmehall2 and hall2 by name, acmehall
// and hall by loose name.
KnownPlugins parse_known_plugins(std::string_view text) {
    KnownPlugins table;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t first_tab = line.find('\t');
        if (first_tab == std::string_view::npos)
            continue;
        const std::size_t second_tab = line.find('\t', first_tab + 1);
        if (second_tab == std::string_view::npos)
            continue;
        const std::string_view vendor = line.substr(0, first_tab);
        const auto family = static_table_family(line.substr(first_tab + 1, second_tab - first_tab - 1));
        std::string_view names = line.substr(second_tab + 1);
        names = names.substr(0, names.find('\t')); // a fourth column is not ours
        if (vendor.empty() || !family)
            continue;
        const KnownEntry entry{ name_key(vendor), *family };
        std::size_t from = 0;
        // The <= lets the loop see an empty last name, as in "A|"; its empty key is filed, but
        // candidate_family refuses keys that short.
        while (from <= names.size()) {
            std::size_t bar = names.find('|', from);
            if (bar == std::string_view::npos)
                bar = names.size();
            const std::string_view one = names.substr(from, bar - from);
            add_keys(table.by_name, name_key(one), entry);
            add_keys(table.by_loose_name, loose_name_key(one), entry);
            from = bar + 1;
        }
    }
    return table;
}

std::optional<std::string_view> known_family(const KnownPlugins& table, std::string_view vendor,
                                             std::string_view name) {
    return family_by_keys(table, name_keys(vendor, name));
}

FamilyTables builtin_family_tables() {
    // Both tables together, once per process; the lazy static is the
    // thread-safe one-time initialisation.
    static const KnownPlugins extra = parse_known_plugins(builtin_extra_table_text());
    // Both tables are parsed on the first call, even if the extra one would have been enough.
    static const KnownPlugins known = parse_known_plugins(builtin_known_table_text());
    return { extra, known };
}

std::string_view resolve_family(const plugins::PluginDescriptor& plugin, const UserCategories& user_categories) {
    // The tables are parsed only once a plug-in needs them.
    if (const auto fixed = fixed_family(plugin, user_categories))
        return *fixed;
    return resolve_from_tables(plugin, builtin_family_tables());
}

std::string_view resolve_family(const plugins::PluginDescriptor& plugin, const UserCategories& user_categories,
                                const FamilyTables& tables) {
    if (const auto fixed = fixed_family(plugin, user_categories))
        return *fixed;
    return resolve_from_tables(plugin, tables);
}

std::optional<std::filesystem::path> plugin_categories_path() { return state_file_path("plugin_categories.json"); }

UserCategories parse_user_categories(std::string_view text) {
    using namespace state_json;
    // A StateFault anywhere in the text loses all choices together and gives an empty map. Other
    // exceptions pass through.
    try {
        return read_map<std::string>(parse(text), [](const Value& value) { return read_string(value); });
    } catch (const StateFault&) {
        return {};
    }
}

std::string user_categories_text(const UserCategories& categories) {
    if (categories.empty())
        return "{}";
    std::string text = "{";
    bool first = true;
    for (const auto& [key, family] : categories) {
        // The comma goes before an entry, not after, so the last one leaves no trailing comma,
        // which JSON forbids.
        text += first ? "\n  " : ",\n  ";
        first = false;
        project_file::append_json_string(text, key);
        text += ": ";
        project_file::append_json_string(text, family);
    }
    text += "\n}";
    return text;
}

UserCategories load_user_categories(const std::optional<std::filesystem::path>& path) {
    const std::optional<std::string> text = read_state_text(path);
    return text ? parse_user_categories(*text) : UserCategories{};
}

void save_user_categories(const std::optional<std::filesystem::path>& path, const UserCategories& categories) {
    // The text is the whole map and not a change to it, so pass every choice that should remain.
    store_state_text(path, user_categories_text(categories));
}

} // namespace orvella::ui
