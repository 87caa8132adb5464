/*
 * Builds the picker's items from the built-in processors, the plugin scan database and the saved
 * chains, and reports the progress of a plugin scan. `refresh_effect_lists` stores the target, the
 * saved chains and the user's categories in the picker; `rebuild_effect_items` reads these, so a
 * refresh has to come before the rebuild that should show it. Each item gets its folded search
 * text as it is made, so a search has nothing left to fold but the query and the names it ranks.
 * `effect_items` puts the chains first and sorts the rest.
 */
#include "orvella/ui/browser/effect_lists.hpp"

#include "browser/unicode_text.hpp"
#include "effect_windows/effect_names.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <algorithm>
#include <array>

namespace orvella::ui {

namespace {

// Serves as both vendor and format of the built-ins; the card code compares the format with this
// same text to choose the badge.
constexpr std::string_view k_product = "Orvella";

/** Each text folded, one space apart. */
void append_folded(std::string& out, std::string_view text) {
    if (!out.empty())
        out.push_back(' ');
    unicode_text::append_lower_text(out, text, true);
}

/** The folded family part that ends every search text: the family, its
    translation, its description and the translation of that. */
std::string family_suffix(std::string_view family) {
    std::string suffix;
    const std::string_view description = family_description(family);
    for (const std::string_view text : { family, editors::tr(family), description, editors::tr(description) })
        append_folded(suffix, text);
    return suffix;
}

/** The family parts of one list's build, each made once: the list holds a
    few families and hundreds of items. */
class FamilySuffixes {
public:
    // The reference may point to `other_`, which the next uncached family overwrites, so use it
    // before calling again.
    const std::string& of(std::string_view family) {
        // The ranks index the first slots, and the extra slot at `FAMILY_ORDER.size()` belongs to
        // `k_other_family`.
        const std::size_t rank = family == k_other_family ? FAMILY_ORDER.size() : family_rank(family);
        // Keeps the index within `made_`; a family ranked past the last slot is built anew on each
        // call.
        if (rank > FAMILY_ORDER.size()) {
            other_ = family_suffix(family);
            return other_;
        }
        auto& slot = made_[rank];
        if (!slot)
            slot = family_suffix(family);
        return *slot;
    }

private:
    std::array<std::optional<std::string>, FAMILY_ORDER.size() + 1> made_{};
    std::string other_{};
};

// Joins the folded `texts`, then `more`, then the suffix, which must be folded already because it
// is appended as it is.
std::string search_text(const std::string& suffix, std::initializer_list<std::string_view> texts,
                        std::span<const std::string> more = {}) {
    std::string folded;
    // The 96 is room for the texts before the suffix; longer ones just make the string grow.
    folded.reserve(96 + suffix.size());
    for (const std::string_view text : texts)
        append_folded(folded, text);
    for (const std::string& text : more)
        append_folded(folded, text);
    // The space keeps the last text and the family from running into one word, and is left out
    // when either side is empty.
    if (!folded.empty() && !suffix.empty())
        folded.push_back(' ');
    folded += suffix;
    return folded;
}

} // namespace

std::string_view format_label(plugins::Format format) noexcept {
    switch (format) {
    case plugins::Format::Clap: return "CLAP";
    case plugins::Format::Vst3: return "VST3";
    case plugins::Format::Lv2: return "LV2";
    case plugins::Format::Au: return "AU";
    case plugins::Format::Vst2: return "VST2";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new format lacks a case.
    return "CLAP";
}

// The texts are joined first because `search_text` takes an initializer list, which cannot be made
// from a span. Its family part is built on each call, without the cache the list builders use.
std::string effect_search_text(std::string_view family, std::span<const std::string_view> texts) {
    std::string joined;
    for (const std::string_view text : texts) {
        if (!joined.empty())
            joined.push_back(' ');
        joined += text;
    }
    return search_text(family_suffix(family), { joined });
}

namespace {

void append_builtin_items(std::vector<EffectItem>& items, bool instruments_allowed) {
    FamilySuffixes suffixes;
    for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors()) {
        // The "channel" processor is never offered, and instruments only where the caller allows
        // them.
        if (d.id == "channel" || (d.instrument && !instruments_allowed))
            continue;
        const std::string_view name = editors::tr(d.name);
        const std::string_view description = editors::tr(d.description);
        EffectItem item;
        item.key = d.id;
        item.name = name;
        item.description = description;
        item.vendor = k_product;
        // Both the registry's name and its translation go in, so an effect is found by either one,
        // and by its identifier.
        item.search_text = search_text(suffixes.of(d.category), { d.id, d.name, name, d.description, description, k_product });
        // The registry's descriptors live for the whole process.
        item.family = d.category;
        item.format = k_product;
        items.push_back(std::move(item));
    }
}

// Gives an upper bound for `reserve`: instruments that the list later leaves out are counted too.
// A file without a result counts as 0.
std::size_t plugin_count(const plugins::Database& database) {
    std::size_t count = 0;
    for (const auto& [path, entry] : database.files)
        count += entry.result ? entry.result.value().size() : 0;
    return count;
}

void append_plugin_items(std::vector<EffectItem>& items, const plugins::Database& database,
                         const UserCategories& user_categories, bool instruments_allowed) {
    FamilySuffixes suffixes;
    for (const auto& [path, entry] : database.files) {
        if (!entry.result)
            continue;
        // One plugin file can hold several plugins, and each becomes an item of its own.
        for (const plugins::PluginDescriptor& plugin : entry.result.value()) {
            if (plugin.instrument && !instruments_allowed)
                continue;
            const std::string_view label = format_label(plugin.format);
            EffectItem item;
            item.key = plugin.key();
            item.name = plugin.name;
            item.description.reserve(5 + label.size() + plugin.version.size());
            item.description += " \u00B7 ";
            item.description += label;
            item.description += ' ';
            item.description += plugin.version;
            item.vendor = plugin.vendor;
            item.family = resolve_family(plugin, user_categories);
            // Needs the family set just above, since the family's words end the search text.
            item.search_text = search_text(suffixes.of(item.family), { plugin.name, plugin.vendor, label }, plugin.tags);
            item.format = label;
            item.is_plugin = true;
            items.push_back(std::move(item));
        }
    }
}

} // namespace

std::vector<EffectItem> builtin_effect_items(bool instruments_allowed) {
    std::vector<EffectItem> items;
    append_builtin_items(items, instruments_allowed);
    return items;
}

std::vector<EffectItem> plugin_effect_items(const plugins::Database& database, const UserCategories& user_categories,
                                            bool instruments_allowed) {
    std::vector<EffectItem> items;
    items.reserve(plugin_count(database));
    append_plugin_items(items, database, user_categories, instruments_allowed);
    return items;
}

std::vector<EffectItem> chain_effect_items(const Document& document, std::span<const SavedChain> chains) {
    std::vector<EffectItem> items;
    items.reserve(chains.size());
    // Every chain is put in the first family, so one suffix serves them all.
    const std::string suffix = family_suffix(FAMILY_ORDER[0]);
    for (const auto& [name, inserts] : chains) {
        EffectItem item;
        // `chain_name_of_key` strips this prefix again to delete a chain, so the two spellings
        // must agree.
        item.key = "chain:" + name;
        item.name = name;
        for (const Insert& insert : inserts) {
            if (!item.description.empty())
                item.description += " \u2192 ";
            item.description += effect_display_name(document, insert.effect);
        }
        item.search_text = search_text(suffix, { name, name, item.description });
        item.family = FAMILY_ORDER[0];
        item.is_chain = true;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<EffectItem> effect_items(const EffectListSources& sources) {
    // One list for both kinds, made in place: this runs every frame.
    std::vector<EffectItem> listed;
    listed.reserve(dsp::builtin_descriptors().size() + (sources.plugins ? plugin_count(*sources.plugins) : 0));
    append_builtin_items(listed, sources.instruments_allowed);
    if (sources.plugins != nullptr) {
        // Static, so that no empty set of categories is made on each call.
        static const UserCategories k_none;
        append_plugin_items(listed, *sources.plugins, sources.user_categories ? *sources.user_categories : k_none,
                            sources.instruments_allowed);
    }
    // Each key once; the place breaks ties, which makes the sort stable
    // without the merge buffer of a stable sort.
    struct Placed {
        EffectOrderKey key;
        std::size_t at;
    };
    std::vector<Placed> order;
    order.reserve(listed.size());
    // Sorts small records, not the items: the keys are made once, and the items stay in place
    // until the order is known.
    for (std::size_t at = 0; at < listed.size(); ++at)
        order.push_back({ effect_order_key(listed[at]), at });
    std::sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
        if (a.key.family_rank != b.key.family_rank)
            return a.key.family_rank < b.key.family_rank;
        // When just one of the two is a plugin, the built-in comes first: this is true exactly
        // when `b` is the plugin.
        if (a.key.is_plugin != b.key.is_plugin)
            return b.key.is_plugin;
        if (const int c = a.key.name.compare(b.key.name); c != 0)
            return c < 0;
        return a.at < b.at;
    });

    std::vector<EffectItem> items;
    items.reserve(sources.chains.size() + listed.size());
    // The chains are copied in the order given and take no part in the sort; the listed items are
    // moved.
    items.insert(items.end(), sources.chains.begin(), sources.chains.end());
    for (const Placed& placed : order)
        items.push_back(std::move(listed[placed.at]));
    return items;
}

// Replaces the whole list, so pointers that `visible_items` gave for the old one are no longer
// valid.
void rebuild_effect_items(EffectPickerState& picker, const Document& document) {
    const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    const std::vector<EffectItem> chains = chain_effect_items(document, picker.saved_chains);
    EffectListSources sources;
    // Without a target, instruments are left out.
    sources.instruments_allowed = picker.target && picker.target->allows_instruments();
    // A null database drops the plugins from the list; this happens when hosting is disabled or
    // the document has no engine.
    sources.plugins = plugins::plugin_hosting_enabled() && engine != nullptr ? &engine->plugins.scan_database : nullptr;
    sources.user_categories = &picker.user_categories;
    sources.chains = chains;
    picker.items = effect_items(sources);
}

std::string plugin_scan_status_text(std::uint64_t done, std::optional<std::uint64_t> total) {
    if (!total)
        return std::string(editors::tr("Looking for plugins…"));
    // The count is capped at the total, so 13 files done of 12 reads "12 of 12". Named
    // placeholders let a translation put the numbers in another order.
    return editors::fill_placeholders(editors::tr("Scanning plugins: {done} of {total}"),
                                      { { "done", std::to_string(std::min(done, *total)) },
                                        { "total", std::to_string(*total) } });
}

ScanStatus plugin_scan_status(plugins::ScanProgress* running) {
    if (running == nullptr)
        return {};
    ScanStatus status;
    const std::size_t done = running->files_done.load(std::memory_order_acquire);
    std::optional<std::uint64_t> total{};
    // The total is read only once the flag is seen. The acquire load makes the relaxed read below
    // enough, provided the scanner stores the total before it releases the flag.
    if (running->total_known.load(std::memory_order_acquire)) {
        total = running->files_total.load(std::memory_order_relaxed);
        status.kind = ScanStatus::Kind::Counted;
        status.done = done;
        status.total = *total;
    } else {
        status.kind = ScanStatus::Kind::Running;
    }
    status.text = plugin_scan_status_text(done, total);
    status.detail = running->current();
    return status;
}

EffectListFiles EffectListFiles::of_process() { return { chains_folder(), plugin_categories_path() }; }

// Starts a fresh visit to the picker: asks for focus, empties the search and the selection, and
// reads chains and categories again. The tab and the vendor and format filters stay as they were,
// and `items` is not rebuilt here.
void refresh_effect_lists(EffectPickerState& picker, PickerTarget target, const EffectListFiles& files) {
    picker.target = target;
    picker.focus_requested = true;
    picker.focus_search = true;
    picker.search.clear();
    picker.selected.reset();
    picker.saved_chains = list_chains(files.chains);
    picker.user_categories = load_user_categories(files.categories);
}

} // namespace orvella::ui
