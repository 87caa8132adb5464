/*
 * Chooses which effects the picker shows and supplies the texts that describe and label their
 * families. In `visible_items` a search with at least one word goes over all items and leaves the
 * tab aside; without one, the tab decides. The search works on bytes, since the query and each
 * item's `search_text` are folded in the same way. The result points into the caller's items, so
 * that list must stay alive and unchanged while the pointers are used. The vendor and format
 * filters are applied apart from this, by `next_filtered_item`.
 */
#include "orvella/ui/browser/effect_browser.hpp"

#include "browser/unicode_text.hpp"
#include "orvella/editors/text/translation.hpp"

#include <algorithm>
#include <utility>

namespace orvella::ui {

namespace {

/** The query's words, split at Unicode white space. */
std::vector<std::string_view> query_words(std::string_view query) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t at = 0;
    unicode_text::for_each_code_point(query, [&](std::int32_t c, std::string_view bytes) {
        if (unicode_text::is_white_space(c)) {
            // Leading, doubled or trailing white space leaves `at` equal to `start`, so no empty
            // word is stored.
            if (at > start)
                words.push_back(query.substr(start, at - start));
            start = at + bytes.size();
        }
        // Counts bytes, not code points, because `substr` cuts by byte offset.
        at += bytes.size();
    });
    if (at > start)
        words.push_back(query.substr(start, at - start));
    return words;
}

struct Description {
    std::string_view key;
    std::string_view text;
};

// Searched from the top by `family_description`; a key without an entry, such as "Other", gets
// that function's fallback text.
constexpr Description k_descriptions[] = {
    { "Recent", "the effects added lately" },
    { "Favorites", "the effects you starred" },
    { "Plugins", "the plugins installed on this computer" },
    { "Chains", "your effect chains, saved from the rack" },
    { "Dynamics", "compressors, gates, limiters, de-essers" },
    { "EQ & Filter", "equalizers and filters" },
    { "Space", "reverbs and delays" },
    { "Modulation", "chorus, flanger, phaser, pitch" },
    { "Color", "saturation, distortion, tape" },
    { "Stereo", "width, panning, imaging" },
    { "Amp & Cab", "guitar and bass amps, cabinets" },
    { "Utility", "gain, meters, tuners, analyzers" },
    { "Instrument", "synths, samplers and drum machines" },
};

// The keys `section_label` translates under their own name; a key left out here is labelled as the
// other family.
constexpr std::string_view k_labelled_keys[] = {
    "Recent", "Chains", "Plugins", "Favorites", "Instrument", "Dynamics", "EQ & Filter",
    "Space",  "Modulation", "Color", "Stereo", "Amp & Cab", "Utility", "Other",
};

} // namespace

// Must fold just as `append_folded` does when the items are built, or a plain substring search
// would miss matches.
std::string fold_search_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    unicode_text::append_lower_text(out, text, true);
    return out;
}

// Resumes at `cursor` and leaves it just past the item returned, so repeated calls walk the list.
// With vendors A, B, A and a filter on A, the calls give items 0 and 2, then nothing, with the
// cursor at 1, 3 and 3.
std::optional<EffectItem> next_filtered_item(const EffectPickerState& state, std::span<const EffectItem> items,
                                             std::size_t& cursor) {
    while (cursor < items.size()) {
        const EffectItem& item = items[cursor++];
        if (state.vendor_filter && item.vendor != *state.vendor_filter)
            continue;
        if (state.format_filter && item.format != *state.format_filter)
            continue;
        return item;
    }
    return std::nullopt;
}

std::vector<const EffectItem*> visible_items(const EffectPickerState& state, std::span<const EffectItem> items,
                                             const Favorites& favorites) {
    std::vector<const EffectItem*> shown;
    const std::string query = fold_search_text(state.search);
    // A search of white space alone has no words and falls through to the tab. The words are views
    // into `query`, which lets `whole` run from the first word's start to the last word's end.
    if (const std::vector<std::string_view> words = query_words(query); !words.empty()) {
        for (const EffectItem& item : items)
            if (std::all_of(words.begin(), words.end(), [&](std::string_view word) {
                    // Each word may match anywhere and in any order, even inside a longer word.
                    return item.search_text.find(word) != std::string::npos;
                }))
                shown.push_back(&item);
        // The effect the user names comes first, so that Enter adds it: the
        // name (or a built-in's identifier, "reverb") that is the query, then
        // one that starts with it, then matches in descriptions and later
        // words, each group in the effect order.
        const std::string_view whole(words.front().data(),
                                     static_cast<std::size_t>(words.back().data() + words.back().size() -
                                                              words.front().data()));
        std::vector<std::pair<int, const EffectItem*>> met;
        met.reserve(shown.size());
        for (const EffectItem* item : shown) {
            const bool builtin = !item->is_plugin && !item->is_chain;
            const std::string name = fold_search_text(item->name);
            // For the query "comp", the name "Comp" gets 0, "Compressor" 1 and "Bus Compressor" 2.
            const int meet = name == whole || (builtin && item->key == whole)                     ? 0
                             : name.starts_with(whole) || (builtin && item->key.starts_with(whole)) ? 1
                                                                                                    : 2;
            met.emplace_back(meet, item);
        }
        std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < met.size(); ++i)
            shown[i] = met[i].second;
        return shown;
    }
    const auto every = [&](auto&& keep) {
        for (const EffectItem& item : items)
            if (keep(item))
                shown.push_back(&item);
    };
    if (!state.tab) {
        every([](const EffectItem&) { return true; });
    } else if (*state.tab == "Recent") {
        // Follows the order of the recent keys, not that of the items; a key that no item bears is
        // skipped.
        for (const std::string& key : favorites.recent) {
            const auto found = std::find_if(items.begin(), items.end(), [&](const EffectItem& item) { return item.key == key; });
            if (found != items.end())
                shown.push_back(&*found);
        }
    } else if (*state.tab == "Favorites") {
        every([&](const EffectItem& item) { return favorites.effects.contains(item.key); });
    } else if (*state.tab == "Plugins") {
        every([](const EffectItem& item) { return item.is_plugin; });
    } else {
        every([&](const EffectItem& item) { return item.family == *state.tab; });
    }
    return shown;
}

// Holds the lowered name, so that a sort lowers each name once and not at each comparison.
EffectOrderKey effect_order_key(const EffectItem& item) {
    return { family_rank(item.family), item.is_plugin, unicode_text::lower(item.name) };
}

// The text comes back untranslated; `family_suffix` needs it both as it stands and translated.
std::string_view family_description(std::optional<std::string_view> key) noexcept {
    if (!key)
        return "every effect and plugin";
    for (const Description& entry : k_descriptions)
        if (entry.key == *key)
            return entry.text;
    return "plugins of another kind";
}

std::string_view section_label(std::string_view key) {
    for (const std::string_view known : k_labelled_keys)
        if (known == key)
            return editors::tr(known);
    return editors::tr(k_other_family);
}

} // namespace orvella::ui
