// The effect browser's lists: the items for a target (instruments, the
// channel strip, hosted plug-ins, failed scans, chains), their order, what
// a search or a tab shows, the scan status text, the opening of the picker,
// and the families a real scan of the packaged plug-ins gets.
#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/browser/effect_lists.hpp"

#include "support/document_fixture.hpp"

#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Builds an LV2 descriptor with fixed vendor and version. Expected texts further down depend on
// these values, such as "hall maker lv2 …" and "LV2 1.2", and an item's key is "lv2:" plus the id,
// so "x:pad" is listed as "lv2:x:pad".
plugins::PluginDescriptor plugin(std::string id, std::string name, bool instrument = false,
                                 std::vector<std::string> tags = {}) {
    plugins::PluginDescriptor p;
    p.format = plugins::Format::Lv2;
    p.id = std::move(id);
    p.name = std::move(name);
    p.vendor = "Maker";
    p.version = "1.2";
    p.instrument = instrument;
    p.tags = std::move(tags);
    return p;
}

// Files each scan result under its path as an LV2 file. A failed scan is passed in the same way as
// a successful one, since the result type carries either the descriptors or the error.
plugins::Database database_of(std::vector<std::pair<fs::path, Result<std::vector<plugins::PluginDescriptor>>>> files) {
    plugins::Database database;
    database.version = 1;
    for (auto& [path, result] : files)
        database.files[path] = plugins::FileEntry{ plugins::Format::Lv2, 1, std::move(result) };
    return database;
}

// Keeps the order of the list, so a comparison of the returned keys also checks sorting.
std::vector<std::string> keys_of(const std::vector<EffectItem>& items) {
    std::vector<std::string> keys;
    for (const EffectItem& item : items)
        keys.push_back(item.key);
    return keys;
}

bool has_key(const std::vector<EffectItem>& items, std::string_view key) {
    return std::any_of(items.begin(), items.end(), [&](const EffectItem& item) { return item.key == key; });
}

/** Keeps the process's hosting switch as it was found. */
struct HostingSwitch {
    // Read when the object is constructed, so it has to be declared before the test's first call
    // to set_plugin_hosting_enabled. The destructor also runs when an ASSERT leaves the test
    // early, which keeps the setting from leaking into later tests in the same process.
    bool before = plugins::plugin_hosting_enabled();
    ~HostingSwitch() { plugins::set_plugin_hosting_enabled(before); }
};

/** A document whose engine knows `database`. */
struct ListRig {
    // Declared before the document, which is created from this rig's environment: members are
    // destroyed in reverse order, so the document goes first.
    test::Rig rig;
    std::optional<Document> doc;

    explicit ListRig(plugins::Database database = {}) {
        DocumentEnv env = rig.env();
        // Has to be set before Document::create, which receives the environment. The database can
        // only follow afterwards, because it is handed to the engine of the finished document.
        env.make_engine = make_engine_link;
        doc.emplace(Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, env));
        doc->engine->set_plugin_database(std::move(database));
    }
};

TEST(EffectItems, WhatATargetListsOfInstrumentsPluginsAndChains) {
    HostingSwitch keep;
    const plugins::Database database = database_of({
        { "/plugins/a.lv2", std::vector{ plugin("x:verb", "Hall", false, { "Reverb" }), plugin("x:pad", "Pad", true) } },
        { "/plugins/broken.lv2", fail("the scanner crashed") },
    });
    ListRig r(database);

    struct Case {
        const char* what;
        PickerTarget target;
        bool hosting;
        bool instruments;
    };
    // Instruments are expected only in a track's own chain, not in its monitoring chain, on a clip
    // or on the master. Turning hosting off removes the plug-ins but leaves the built-in synth and
    // drums on a track.
    const Case cases[] = {
        { "a track", { ChainOwner::track(1), false }, true, true },
        { "a clip", { ChainOwner::clip(5), false }, true, false },
        { "the master", { ChainOwner::master(), false }, true, false },
        { "the master's monitoring", { ChainOwner::master(), true }, true, false },
        { "a track's monitoring", { ChainOwner::track(1), true }, true, false },
        { "a track, hosting off", { ChainOwner::track(1), false }, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the rebuild, because the list is made according to the switch as it stands at
        // that moment.
        plugins::set_plugin_hosting_enabled(c.hosting);
        EffectPickerState picker;
        picker.target = c.target;
        picker.saved_chains = { SavedChain{ "Vox", { Insert{ .id = 1, .effect = "compressor" },
                                                      Insert{ .id = 2, .effect = "eq" } } } };
        rebuild_effect_items(picker, *r.doc);
        const auto& items = picker.items;
        EXPECT_EQ(has_key(items, "synth"), c.instruments);
        EXPECT_EQ(has_key(items, "drums"), c.instruments);
        // The instrument plug-in needs both conditions, a target that takes instruments and
        // hosting switched on; the effect plug-in in the next check needs hosting alone.
        EXPECT_EQ(has_key(items, "lv2:x:pad"), c.instruments && c.hosting);
        EXPECT_EQ(has_key(items, "lv2:x:verb"), c.hosting);
        EXPECT_FALSE(has_key(items, "channel"));
        EXPECT_TRUE(has_key(items, "eq"));
        // Worked through: a track with hosting gets Hall and Pad, so 2; a clip or the master gets
        // only Hall, so 1; with hosting off the count is 0.
        EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const EffectItem& i) { return i.is_plugin; }),
                  c.hosting ? (c.instruments ? 2 : 1) : 0)
            << "the failed scan gives nothing";
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().key, "chain:Vox") << "chains lead, whatever the order";
        // The description of a chain is built from the display names of its inserts in order, so
        // "compressor" and "eq" appear as Kesto-Comp and Kesto-EQ.
        EXPECT_EQ(items.front().description, "Kesto-Comp \u2192 Kesto-EQ");
        EXPECT_EQ(items.front().family, "Chains");
        EXPECT_TRUE(items.front().is_chain);
    }

    // The last case above left hosting off, and without this the plug-in looked up next would not
    // be listed.
    plugins::set_plugin_hosting_enabled(true);
    EffectPickerState picker;
    picker.target = PickerTarget{ ChainOwner::track(1), false };
    rebuild_effect_items(picker, *r.doc);
    const auto hall = std::find_if(picker.items.begin(), picker.items.end(),
                                   [](const EffectItem& i) { return i.key == "lv2:x:verb"; });
    ASSERT_NE(hall, picker.items.end());
    EXPECT_EQ(hall->description, " \u00B7 LV2 1.2");
    EXPECT_EQ(hall->vendor, "Maker");
    EXPECT_EQ(hall->format, "LV2");
    EXPECT_EQ(hall->family, "Space");
    // The exact text a search runs against: name, vendor, format and tags in lower case, then the
    // family and its description, each twice. The tag "Reverb" is also what puts Hall in the Space
    // family.
    EXPECT_EQ(hall->search_text, "hall maker lv2 reverb space space reverbs and delays reverbs and delays");
    const auto eq = std::find_if(picker.items.begin(), picker.items.end(), [](const EffectItem& i) { return i.key == "eq"; });
    ASSERT_NE(eq, picker.items.end());
    EXPECT_EQ(eq->name, "Kesto-EQ");
    EXPECT_EQ(eq->vendor, "Orvella");
    EXPECT_EQ(eq->format, "Orvella");
    EXPECT_EQ(eq->family, "EQ & Filter");
    // A built-in starts with its key, followed by its name twice. Only the two ends are compared,
    // so the wording in between can change without breaking the test.
    EXPECT_TRUE(eq->search_text.starts_with("eq kesto-eq kesto-eq ")) << eq->search_text;
    EXPECT_TRUE(eq->search_text.ends_with(" orvella eq & filter eq & filter equalizers and filters equalizers and filters"));

    // The user's choice moves a plug-in to another family.
    picker.user_categories = { { "lv2:x:verb", "Color" } };
    // The family is stored in the item, so a changed user category shows only after a rebuild. The
    // item is then searched for again, as the iterators taken earlier may no longer be valid.
    rebuild_effect_items(picker, *r.doc);
    EXPECT_EQ(std::find_if(picker.items.begin(), picker.items.end(),
                           [](const EffectItem& i) { return i.key == "lv2:x:verb"; })->family,
              "Color");
}

TEST(EffectItems, OrderIsFamilyThenBuiltInsThenLowerCasedNameAndStable) {
    // The input is out of order on purpose: beta comp comes before Alpha Comp, and the tag
    // "Nothing" belongs to no family, so Zeta ends up in Other together with the untagged AAA.
    const plugins::Database database = database_of({
        { "/a.lv2", std::vector{ plugin("zz", "Zeta", false, { "Nothing" }), plugin("b", "beta comp", false, { "Compressor" }),
                                 plugin("a", "Alpha Comp", false, { "Compressor" }) } },
        { "/b.lv2", std::vector{ plugin("twin1", "Twin", false, { "Delay" }), plugin("twin2", "Twin", false, { "Delay" }),
                                 plugin("aa", "AAA", false, {}) } },
    });
    // Given as Z before A, so that sorting the saved chains by name would be noticed.
    const std::vector<EffectItem> chains = { EffectItem{ .key = "chain:Z", .name = "Z", .family = "Chains", .is_chain = true },
                                             EffectItem{ .key = "chain:A", .name = "A", .family = "Chains", .is_chain = true } };
    const UserCategories none;
    const std::vector<EffectItem> items = effect_items({ true, &database, &none, chains });
    const std::vector<std::string> keys = keys_of(items);
    // Gives the position of a key in the sorted list; for a key that is not there, it gives the
    // length of the list.
    const auto at = [&](std::string_view key) {
        return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    };
    EXPECT_EQ(at("chain:Z"), 0u) << "chains keep their own order in front";
    EXPECT_EQ(at("chain:A"), 1u);
    EXPECT_EQ(at("mastering"), 2u) << "the chain processors rank with the chains, after the saved ones";
    EXPECT_LT(at("compressor"), at("lv2:a")) << "a built-in precedes a plug-in of its family";
    EXPECT_LT(at("trigger"), at("lv2:a"));
    EXPECT_EQ(at("lv2:b"), at("lv2:a") + 1) << "plug-ins by lower-cased name";
    // The family outranks the built-in rule: a plug-in in Dynamics still comes before the built-in
    // eq, because EQ & Filter is a later family.
    EXPECT_LT(at("lv2:b"), at("eq"));
    // Both twins have the same name, family and format, so nothing but a stable sort keeps twin1
    // in front of twin2.
    EXPECT_EQ(at("lv2:twin2"), at("lv2:twin1") + 1) << "equal keys keep the scan order";
    EXPECT_LT(at("synth"), at("lv2:aa"));
    EXPECT_EQ(keys.back(), "lv2:zz") << "Other sorts after every named family, whatever the name";
    EXPECT_EQ(keys[keys.size() - 2], "lv2:aa");
    // Starts at 3 so that the first pair compared is items 2 and 3. The saved chains at 0 and 1
    // keep their given order and are left out. Equal neighbours such as the twins are allowed.
    for (std::size_t i = 3; i < items.size(); ++i)
        EXPECT_LE(effect_order_key(items[i - 1]), effect_order_key(items[i])) << items[i].key;
}

TEST(EffectSearch, FoldingIgnoresCaseAndLatinOneAccents) {
    // Not every accent goes: Ñ becomes n and Ÿ becomes y, but Ý is only lower-cased to ý, and Æ,
    // Ø, Ð and Þ keep their own letters. The signs × and ÷ stay as they are, a final Σ becomes
    // plain σ, İ turns into i plus a combining dot, and an invalid byte passes through. The
    // literal is split after \xFF because a following b would be read as another hex digit.
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "ÉCLAIR", "eclair" }, { "Ñandú", "nandu" }, { "ÆØÐÞ", "æøðþ" },   { "Ýý ÿŸ", "ýý yy" },
        { "À×÷Ç", "a×÷c" },     { "ΣΑΣ", "σασ" },     { "İ", "i\xCC\x87" }, { "a\xFF" "b", "a\xFF" "b" },
    };
    for (const auto& [text, folded] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fold_search_text(text), folded);
    }
}

TEST(EffectSearch, VisibleItemsBySearchWordsOrTab) {
    // The text is folded when the item is made, so "Filtre égaliseur Maker" is held as "filtre
    // egaliseur maker".
    const auto item = [](std::string key, std::string_view family, std::string text, bool plugin = false) {
        return EffectItem{ .key = std::move(key), .search_text = fold_search_text(text), .family = family, .is_plugin = plugin };
    };
    const std::vector<EffectItem> items = {
        item("eq", "EQ & Filter", "eq Kesto-EQ equalizers"),
        item("compressor", "Dynamics", "compressor Kesto-Comp Orvella"),
        item("lv2:fil", "EQ & Filter", "Filtre égaliseur Maker", true),
        item("lv2:sp", "Space", "Espace Señal Maker", true),
    };
    Favorites favorites;
    favorites.effects = { "compressor", "lv2:sp" };
    // Contains a key that no item has, and lists lv2:sp before eq, the reverse of the item list.
    favorites.recent = { "lv2:sp", "gone", "eq" };
    const auto shown = [&](std::string search, std::optional<std::string> tab) {
        EffectPickerState state;
        state.search = std::move(search);
        state.tab = std::move(tab);
        std::vector<std::string> keys;
        for (const EffectItem* i : visible_items(state, items, favorites))
            keys.push_back(i->key);
        return keys;
    };
    using Keys = std::vector<std::string>;
    EXPECT_EQ(shown("", std::nullopt), (Keys{ "eq", "compressor", "lv2:fil", "lv2:sp" }));
    // A search of nothing but white space counts as no search; the ideographic space U+3000 is
    // white space here too.
    EXPECT_EQ(shown("  \t\u3000", std::nullopt), (Keys{ "eq", "compressor", "lv2:fil", "lv2:sp" }));
    // The Recent tab follows the order of the recent list rather than that of the items, and skips
    // "gone", which has no item.
    EXPECT_EQ(shown("", "Recent"), (Keys{ "lv2:sp", "eq" }));
    EXPECT_EQ(shown("", "Favorites"), (Keys{ "compressor", "lv2:sp" }));
    EXPECT_EQ(shown("", "Plugins"), (Keys{ "lv2:fil", "lv2:sp" }));
    EXPECT_EQ(shown("", "EQ & Filter"), (Keys{ "eq", "lv2:fil" }));
    // A tab without items shows an empty list and does not fall back to showing everything.
    EXPECT_EQ(shown("", "Stereo"), Keys{});
    EXPECT_EQ(shown("OMP", "Space"), Keys{ "compressor" }) << "a search ignores the tab and matches inside words";
    EXPECT_EQ(shown("ÉGAL", std::nullopt), Keys{ "lv2:fil" });
    EXPECT_EQ(shown("senal", std::nullopt), Keys{ "lv2:sp" });
    // The search is folded as well, so SEÑAL and senal both come down to the same letters and find
    // Señal.
    EXPECT_EQ(shown("SEÑAL", std::nullopt), Keys{ "lv2:sp" });
    EXPECT_EQ(shown("maker  filtre", std::nullopt), Keys{ "lv2:fil" }) << "every word must be found";
    // A no-break space separates words like an ordinary one, so this is a search for two words and
    // their order in the text does not matter.
    EXPECT_EQ(shown("maker\u00A0espace", std::nullopt), Keys{ "lv2:sp" });
    EXPECT_EQ(shown("reverb", std::nullopt), Keys{});

    EffectPickerState filters;
    std::vector<EffectItem> made = items;
    made[0].vendor = "Orvella";
    made[0].format = "Orvella";
    made[2].vendor = "Maker";
    made[2].format = "LV2";
    made[3].vendor = "Maker";
    made[3].format = "CLAP";
    // An item must pass both filters. Item 2 is Maker and LV2 and passes, item 3 has the right
    // vendor but is CLAP, item 0 is Orvella on both counts, and item 1 has neither field set.
    filters.vendor_filter = "Maker";
    filters.format_filter = "LV2";
    std::size_t cursor = 0;
    std::vector<std::string> passed;
    // The cursor is carried from call to call and moved on by each, so one pass over the list
    // yields the matches in turn until nothing is left.
    while (const auto next = next_filtered_item(filters, made, cursor))
        passed.push_back(next->key);
    EXPECT_EQ(passed, Keys{ "lv2:fil" });
}

// The effect a user names comes first, so that Enter adds it, ahead of the
// ones that only mention it in their descriptions or chains.
TEST(EffectSearch, TheNamedEffectComesFirst) {
    const plugins::Database database = database_of({
        { "/a.lv2", std::vector{ plugin("v", "Verb Tail", false, { "Reverb" }), plugin("r", "Reverb Room", false, { "Reverb" }) } },
    });
    const UserCategories none;
    const std::vector<EffectItem> items = effect_items({ true, &database, &none, {} });
    // Returns the key of the first hit, or an empty string when the search finds nothing, so a
    // failed search shows up as a mismatch instead of reading past an empty list.
    const auto first = [&](std::string search) {
        EffectPickerState state;
        state.search = std::move(search);
        const std::vector<const EffectItem*> shown = visible_items(state, items, Favorites{});
        return shown.empty() ? std::string() : shown.front()->key;
    };
    struct Case {
        const char* search;
        const char* first;
    };
    // "reverb" is the key of a built-in, which beats Reverb Room although that name begins with
    // the same word. One more letter, "reverb r", and the plug-in comes first. The beginning of a
    // name is enough, as "kesto-del" shows, and surrounding spaces are ignored.
    for (const Case& c : { Case{ "Kesto-EQ", "eq" }, Case{ "  kesto-eq ", "eq" }, Case{ "reverb", "reverb" },
                           Case{ "Kesto-Verb", "reverb" }, Case{ "kesto-del", "delay" }, Case{ "delay", "delay" },
                           Case{ "reverb r", "lv2:r" }, Case{ "verb t", "lv2:v" } }) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(first(c.search), c.first);
    }
}

TEST(EffectSearch, TabDescriptionsAndLabels) {
    EXPECT_EQ(family_description(std::nullopt), "every effect and plugin");
    EXPECT_EQ(family_description("Recent"), "the effects added lately");
    EXPECT_EQ(family_description("Amp & Cab"), "guitar and bass amps, cabinets");
    EXPECT_EQ(family_description("Other"), "plugins of another kind");
    // "Reverb" is a plug-in tag, not a family, so it gets the same description as Other. In the
    // same way, section_label turns the unknown "Channel" into "Other".
    EXPECT_EQ(family_description("Reverb"), "plugins of another kind");
    EXPECT_EQ(section_label("Favorites"), "Favorites");
    EXPECT_EQ(section_label("EQ & Filter"), "EQ & Filter");
    EXPECT_EQ(section_label("Channel"), "Other");
}

TEST(EffectLists, ScanStatusText) {
    EXPECT_EQ(plugin_scan_status_text(3, 10), "Scanning plugins: 3 of 10");
    // The count is capped at the total, so 12 of 10 is shown as 10 of 10. Without a total, as in
    // the last check, the count is not shown at all.
    EXPECT_EQ(plugin_scan_status_text(12, 10), "Scanning plugins: 10 of 10");
    EXPECT_EQ(plugin_scan_status_text(0, 0), "Scanning plugins: 0 of 0");
    EXPECT_EQ(plugin_scan_status_text(4, std::nullopt), "Looking for plugins…");
}

TEST(EffectLists, OpeningSetsTheTargetAndReloadsChainsAndFamilies) {
    testing::TempDir dir;
    const fs::path chains = dir / "chains";
    const fs::path categories = dir / "plugin_categories.json";
    ASSERT_TRUE(store_chain_preset(chains, "Drums", { Insert{ .id = 1, .effect = "gate" } }));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before refresh_effect_lists reads it.
    std::ofstream(categories) << "{\"lv2:x:verb\": \"Color\"}";

    EffectPickerState picker;
    // Each field starts with a value that differs from its default, so the checks below can tell
    // what opening resets from what it leaves alone.
    picker.search = "old";
    picker.selected = "eq";
    picker.tab = "Space";
    picker.vendor_filter = "Maker";
    picker.format_filter = "LV2";
    picker.items = { EffectItem{ .key = "kept" } };
    picker.picked = PickedEffect{ .key = "waiting" };
    picker.user_categories = { { "stale", "Space" } };
    const PickerTarget target{ ChainOwner::clip(7), false };
    refresh_effect_lists(picker, target, { chains, categories });
    EXPECT_EQ(picker.target, target);
    EXPECT_TRUE(picker.focus_requested);
    EXPECT_TRUE(picker.focus_search);
    EXPECT_EQ(picker.search, "");
    EXPECT_FALSE(picker.selected);
    ASSERT_EQ(picker.saved_chains.size(), 1u);
    EXPECT_EQ(picker.saved_chains[0].first, "Drums");
    // The stored categories replace the old ones: "stale" is gone, not merged with the entry from
    // the file.
    EXPECT_EQ(picker.user_categories, (UserCategories{ { "lv2:x:verb", "Color" } }));
    // Tab, filters, items and a pending pick survive the opening; only the search text and the
    // selection are cleared. The items are not rebuilt here either, which is left to
    // rebuild_effect_items.
    EXPECT_EQ(picker.tab, "Space");
    EXPECT_EQ(picker.vendor_filter, "Maker");
    EXPECT_EQ(picker.format_filter, "LV2");
    EXPECT_EQ(keys_of(picker.items), std::vector<std::string>{ "kept" });
    ASSERT_TRUE(picker.picked);
    EXPECT_EQ(picker.picked->key, "waiting");

    // Opening the file again truncates it. The text after the closing brace makes the whole file
    // invalid, so the valid entry in front of it is not used, and the categories loaded before are
    // dropped too.
    std::ofstream(categories) << "{\"lv2:x:verb\": \"Color\"} trailing";
    refresh_effect_lists(picker, target, { std::nullopt, categories });
    EXPECT_TRUE(picker.saved_chains.empty());
    EXPECT_TRUE(picker.user_categories.empty());
}

// The plug-ins the program's packages bring, scanned as the scanner child
// scans them: each gets the family its tags or its name give.
TEST(EffectItems, PackagedPluginsGetTheFamilyOfTheirTagsOrName) {
    struct Case {
        plugins::Format format;
        const char* file;
        const char* name;
        std::string_view family;
    };
    // The names must match exactly what the scan reports. MVerb is expected in Other even though
    // "Verb" is part of its name.
    const Case cases[] = {
        { plugins::Format::Lv2, "/usr/lib/lv2/fil4.lv2", "x42-eq - Parametric Equalizer Stereo", "EQ & Filter" },
        { plugins::Format::Lv2, "/usr/lib/lv2/darc.lv2", "x42-comp - Dynamic Compressor Stereo", "Dynamics" },
        { plugins::Format::Lv2, "/usr/lib/lv2/dpl.lv2", "x42-dpl - Digital Peak Limiter Stereo", "Dynamics" },
        { plugins::Format::Lv2, "/usr/lib/lv2/balance.lv2", "Stereo Balance Control", "Stereo" },
        { plugins::Format::Lv2, "/usr/lib/lv2/eg-amp.lv2", "Simple Amplifier", "Amp & Cab" },
        { plugins::Format::Lv2, "/usr/lib/lv2/eg-sampler.lv2", "Exampler", "Instrument" },
        { plugins::Format::Vst2, "/usr/lib/vst/3BandEQ-vst.so", "3 Band EQ", "EQ & Filter" },
        { plugins::Format::Vst2, "/usr/lib/vst/MVerb-vst.so", "MVerb", "Other" },
        { plugins::Format::Vst2, "/usr/lib/vst/Kars-vst.so", "Kars", "Instrument" },
    };
    plugins::Database database;
    database.version = 1;
    for (const Case& c : cases) {
        // One missing file skips the whole test, including the plug-ins already scanned.
        if (!fs::exists(c.file))
            GTEST_SKIP() << c.file << " is not installed";
        database.files[c.file] = plugins::FileEntry{ c.format, 1, plugins::scan_plugin_file(c.format, c.file) };
        ASSERT_TRUE(database.files[c.file].result) << c.file;
    }
    const UserCategories none;
    // Takes only the plug-in items, so no built-in can be mistaken for a scanned one when the
    // search below goes by name.
    const std::vector<EffectItem> items = plugin_effect_items(database, none, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const EffectItem& item) { return item.name == c.name; });
        ASSERT_NE(found, items.end());
        EXPECT_EQ(found->family, c.family);
        EXPECT_EQ(found->format, c.format == plugins::Format::Lv2 ? "LV2" : "VST2");
    }
    // Covers each scanned item, including those not named in the cases. Comparing two booleans for
    // inequality means exactly one holds: either the family has a rank within FAMILY_ORDER, or it
    // is Other.
    for (const EffectItem& item : items)
        EXPECT_NE(family_rank(item.family) < FAMILY_ORDER.size(), item.family == "Other") << item.name;
}

} // namespace
} // namespace orvella::ui
