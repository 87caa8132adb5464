// Effect families: the tag rule, the name keys and words, the tables of
// known plug-ins (vendor rule, loose keys, disagreeing entries), the order
// of the rules, and the user's choices file.
#include "orvella/ui/browser/plugin_categories.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Makes a CLAP descriptor that is no instrument unless a test sets the flag. The id follows from
// the name, so plug-ins with different names get different ids.
plugins::PluginDescriptor plugin(std::string name, std::string vendor = {}, std::vector<std::string> tags = {}) {
    plugins::PluginDescriptor p;
    p.format = plugins::Format::Clap;
    // Built before name is moved from in the next line.
    p.id = "test." + name;
    p.name = std::move(name);
    p.vendor = std::move(vendor);
    p.tags = std::move(tags);
    return p;
}

TEST(PluginFamily, TheFirstTagWithAKeywordDecidesByTheTablesOrder) {
    struct Case {
        std::vector<std::string> tags;
        std::string_view family;
    };
    // Tags are tried in turn and those without a keyword are passed over: "Fx" gives nothing, so
    // "Reverb" decides. Once a tag has a keyword the later ones do not count, as in "Delay" before
    // "Amp". Inside one tag the table's order decides, not the order of the words: "EQ Compressor"
    // is Dynamics although "EQ" comes first. Case is ignored, and the plural "Reverbs" is not the
    // keyword.
    const Case cases[] = {
        { {}, "Other" },
        { { "Synth", "Stereo" }, "Other" },
        { { "Reverbs", "Mastering" }, "Other" },
        { { "Fx", "Reverb" }, "Space" },
        { { "Delay", "Amp" }, "Space" },
        { { "Pitch-Shifter" }, "Modulation" },
        { { "De-Esser" }, "Dynamics" },
        { { "Amp Reverb" }, "Amp & Cab" },
        { { "Tape Delay" }, "Space" },
        { { "EQ Compressor" }, "Dynamics" },
        { { "SPATIAL" }, "Stereo" },
        { { "Analyser Plugin" }, "Utility" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags.empty() ? std::string("no tags") : c.tags.front());
        EXPECT_EQ(plugin_family(c.tags), c.family);
    }
    auto synth = plugin("Pad", "", { "Reverb" });
    // The flag outweighs the tags: the same "Reverb" tag gives Space on a plug-in that is no
    // instrument.
    synth.instrument = true;
    EXPECT_EQ(insert_family(synth), "Instrument");
    EXPECT_EQ(insert_family(plugin("Verb", "", { "Reverb" })), "Space");
}

TEST(PluginNames, KeysAndWordsOfNames) {
    // The full key is in lower case without spaces and punctuation, but it keeps the version
    // number. The next check shows that letters outside ASCII are lowered too.
    EXPECT_EQ(name_key("Pro-Q 3"), "proq3");
    EXPECT_EQ(name_key("Ölkännchen ÉQ"), "ölkännchenéq");
    // The loose key also drops a bracketed ending and then a version at the end, be it a bare
    // number or MK or V with a number. In the last case before the marks "(Mono)" goes first,
    // which brings the 2 to the end, where it goes as well.
    const std::pair<std::string_view, std::string_view> loose[] = {
        { "TuBa MK2", "tuba" },
        { "RescueMK3", "rescue" },
        { "AlchemistV3", "alchemist" },
        { "Alchemist V3", "alchemist" },
        { "bx_cleansweep V2", "bxcleansweep" },
        { "Pro-C 2", "proc" },
        { "LowLeveler (x64)", "lowleveler" },
        { "FabFilter Pro-C 2 (Mono)", "fabfilterproc" },
        // No number after the mark: the mark stays.
        { "Plugin MK", "pluginmk" },
        { "Mark V", "markv" },
    };
    for (const auto& [name, key] : loose) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loose_name_key(name), key);
    }
    using Words = std::vector<std::string>;
    // Words are split at anything that is neither letter nor digit, between letters and digits,
    // and where a capital follows a small letter. A run of capitals is not split from the word
    // after it, so "TDRNova" stays one word. A blank name has no words.
    const std::pair<std::string_view, Words> words[] = {
        { "ValhallaVintageVerb", { "valhalla", "vintage", "verb" } },
        { "CompressorX", { "compressor", "x" } },
        { "TDRNova", { "tdrnova" } },
        { "LA-2A", { "la", "2", "a" } },
        { "SpringVerb", { "spring", "verb" } },
        { "  ", {} },
    };
    for (const auto& [name, expected] : words) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name_words(name), expected);
    }
}

// A small table in the shipped format, with the shapes the rules must meet.
constexpr std::string_view k_table = "# known plug-ins for the tests\r\n"
                                     "\n"
                                     "Analog Obsession\tDynamics\tRescueMK2\r\n"
                                     "Analog Obsession\tDynamics\tTuBa\n"
                                     "Analog Obsession\tColor\tTuBa MK2|Analog Obsession TuBa MK2\n"
                                     "kiloHearts\tDynamics\tLimiter\n"
                                     "Acme Audio (Plugin Alliance)\tUtility\tLimiter\n"
                                     "Weiss Engineering (Softube)\tEQ & Filter\tWeiss EQ1\n"
                                     "FabFilter\tDynamics\tPro-C 2\textra column\n"
                                     "Teletronix\tDynamics\tLA|Q|Teletronix LA\n"
                                     "abcdefghijklmnopqrstuvwxy\tSpace\tWidget\n"
                                     "Nobody\tOther\tLost One\n"
                                     "Nobody\tSpace \tLost Two\n"
                                     "Nobody\tSpace\n"
                                     "# vendor<TAB>family<TAB>name|alias|...\n";

TEST(KnownPlugins, FindsAPluginByVendorAndNameKeys) {
    // The table mixes both kinds of line end, comments, an empty line, a row with a column too
    // many and one without names, so the cases below also show that such lines do not disturb
    // their neighbours.
    const KnownPlugins table = parse_known_plugins(k_table);
    struct Case {
        std::string_view vendor;
        std::string_view name;
        std::optional<std::string_view> family;
    };
    // The full key is tried first and the loose key only after it. A loose key shared by entries
    // of different families gives no answer, since either could be wrong. The vendor has to agree
    // as well: a shorter or longer form of the table's name is accepted, but a name found only in
    // the brackets is not. For vendors that differ otherwise the limit lies between 15 / 25 =
    // 0.60, which fails, and 16 / 25 = 0.64, which passes.
    const Case cases[] = {
        { "Analog Obsession", "RescueMK3", "Dynamics" }, // through the loose key "rescue"
        { "Analog Obsession", "TuBa MK4", std::nullopt }, // "tuba" leads to two families
        { "Analog Obsession", "TuBa", "Dynamics" },       // the full key decides first
        { "Analog Obsession", "Analog Obsession TuBa MK2", "Color" },
        { "", "TuBa", std::nullopt },                     // an empty vendor never matches
        { "kiloHearts", "Limiter", "Dynamics" },          // of two vendors' "limiter", the matching one
        { "Acme Sound", "Limiter", std::nullopt },
        { "Weiss", "Weiss EQ1", "EQ & Filter" },
        { "Weiss Engineering Ltd", "Weiss EQ1", "EQ & Filter" },
        { "Softube", "Weiss EQ1", std::nullopt },
        { "FabFilter Software Instruments", "Pro-C 2", "Dynamics" },
        { "Teletronix", "LA", std::nullopt }, // keys of two bytes are never looked up
        { "Teletronix", "Q", std::nullopt },
        { "Teletronix", "Teletronix LA", "Dynamics" },
        { "abcdefghijklmnoZZZZZZZZZZ", "Widget", std::nullopt }, // 15 of 25 bytes
        { "abcdefghijklmnopZZZZZZZZZ", "Widget", "Space" },      // 16 of 25 bytes
        { "Nobody", "Lost One", std::nullopt },                  // "Other" is no table family
        { "Nobody", "Lost Two", std::nullopt },                  // nor one with a space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " / " + std::string(c.name));
        EXPECT_EQ(known_family(table, c.vendor, c.name), c.family);
    }
    // An empty table is valid and simply knows no plug-in.
    EXPECT_FALSE(known_family(parse_known_plugins(""), "Analog Obsession", "TuBa"));
}

TEST(ResolveFamily, RulesApplyInTheirOrder) {
    // Stands in for the table that is asked before the tags; k_table takes the place of the one
    // asked after them.
    const KnownPlugins extra = parse_known_plugins("Orvella\tAmp & Cab\tPlate Amp\n");
    const KnownPlugins known = parse_known_plugins(k_table);
    const FamilyTables tables{ extra, known };
    // Leaving out the second argument means that the user has chosen nothing.
    const auto resolve = [&](const plugins::PluginDescriptor& p, const UserCategories& chosen = {}) {
        return resolve_family(p, chosen, tables);
    };

    auto instrument = plugin("Keys", "", { "Reverb" });
    instrument.instrument = true;
    // An instrument stays one even when the user has filed it elsewhere.
    EXPECT_EQ(resolve(instrument, { { instrument.key(), "Space" } }), "Instrument");

    const auto comp = plugin("Glue", "", { "Compressor" });
    EXPECT_EQ(resolve(comp, { { comp.key(), "Space" } }), "Space");
    // "Other" is accepted as a choice and hides the tag's family, although the tables may not use
    // it.
    EXPECT_EQ(resolve(comp, { { comp.key(), "Other" } }), "Other");
    EXPECT_EQ(resolve(comp, { { comp.key(), "space" } }), "Dynamics") << "a wrong case is no family";
    // A choice counts only for the plug-in with exactly that key.
    EXPECT_EQ(resolve(comp, { { "clap:someone.else", "Space" } }), "Dynamics");

    EXPECT_EQ(resolve(plugin("Plate Amp", "Orvella", { "Reverb" })), "Amp & Cab") << "the extra table wins over tags";
    EXPECT_EQ(resolve(plugin("TuBa", "Analog Obsession", { "Delay" })), "Space") << "tags win over the known table";
    // "Synth" leads to no family, so the tags have no say and the known table answers.
    EXPECT_EQ(resolve(plugin("TuBa", "Analog Obsession", { "Synth" })), "Dynamics");
    EXPECT_EQ(resolve(plugin("SpringVerb")), "Space") << "the name's words";
    EXPECT_EQ(resolve(plugin("Tape Comp")), "Color") << "the long keywords before the short ones";
    // Shows that "Comp" alone means Dynamics, so the Color above must come from "Tape", the longer
    // keyword.
    EXPECT_EQ(resolve(plugin("Bus Comp")), "Dynamics");
    // No choice, no tag, no table row and no keyword in the name: what remains is "Other".
    EXPECT_EQ(resolve(plugin("Nova")), "Other");

    // The compiled-in tables.
    EXPECT_EQ(resolve_family(plugin("TONE3000", "TONE3000", { "Reverb" }), {}), "Amp & Cab");
    EXPECT_EQ(resolve_family(plugin("FabFilter Pro-C 2 (Mono)", "FabFilter"), {}), "Dynamics");
    EXPECT_EQ(resolve_family(plugin("SpringVerb"), {}), "Space");
    EXPECT_FALSE(builtin_known_table_text().empty());
    EXPECT_TRUE(builtin_known_table_text().ends_with('\n')) << "the data file, without the assembler's zero";
}

TEST(FamilyNames, RankAndStaticNames) {
    EXPECT_EQ(family_rank("Chains"), 0u);
    EXPECT_EQ(family_rank("Instrument"), 9u);
    // "Other" is not part of FAMILY_ORDER. It gets the rank after the last family, as does any
    // unknown or wrongly cased name.
    EXPECT_EQ(family_rank("Other"), FAMILY_ORDER.size());
    EXPECT_EQ(family_rank("space"), FAMILY_ORDER.size());
    // A string of the test's own, so that its address can be told from that of the static text.
    const std::string owned = "EQ & Filter";
    const auto name = family_static_name(owned);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "EQ & Filter");
    // The view returned must lead to the static text. One into owned would dangle as soon as the
    // caller's string is gone.
    EXPECT_NE(name->data(), owned.data());
    EXPECT_EQ(family_static_name("Other"), "Other");
    // "Reverb" is a keyword of the tag rule but no family, so there is no name to return.
    EXPECT_FALSE(family_static_name("Reverb"));
}

TEST(UserCategories, FileTextAndReading) {
    EXPECT_EQ(user_categories_text({}), "{}");
    // Given out of order on purpose: the text lists the keys by byte value, which puts the capital
    // in "Zed" before the small letters. The quote inside one key has to be escaped.
    const UserCategories two{ { "vst3:b\"x", "Space" }, { "clap:a", "Dynamics" }, { "Zed", "Color" } };
    EXPECT_EQ(user_categories_text(two),
              "{\n  \"Zed\": \"Color\",\n  \"clap:a\": \"Dynamics\",\n  \"vst3:b\\\"x\": \"Space\"\n}");
    // What is written has to read back as the same choices, the escaped quote included.
    EXPECT_EQ(parse_user_categories(user_categories_text(two)), two);

    // Reading takes all or nothing: a value that is no string, or text after the closing brace,
    // discards the good entries along with the bad.
    const std::pair<std::string_view, UserCategories> texts[] = {
        { "{}", {} },
        { " {\"clap:a\": \"space\"}\n ", { { "clap:a", "space" } } }, // kept; resolving ignores it
        { "[\"clap:a\"]", {} },
        { "{\"clap:a\": 3}", {} },
        { "{\"clap:a\": \"Space\"} x", {} },
        { "{\"clap:a\": \"Space\", \"clap:b\": null}", {} },
        { "", {} },
    };
    for (const auto& [text, expected] : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_user_categories(text), expected);
    }

    testing::TempDir dir;
    const fs::path file = dir / "config" / "orvella" / "plugin_categories.json";
    // The file and its folders do not exist yet; that reads as no choices and is no error.
    EXPECT_TRUE(load_user_categories(file).empty());
    EXPECT_TRUE(load_user_categories(std::nullopt).empty());
    // Has to create "config" and "orvella" on the way to the file.
    save_user_categories(file, two);
    EXPECT_EQ(load_user_categories(file), two);
    save_user_categories(std::nullopt, two); // nowhere to write: nothing happens
    // The temporary stream is closed at the end of this statement, so "blocked" exists as a file
    // before the next line tries to use it as a folder.
    std::ofstream(dir / "blocked") << "a file where a folder should be";
    // The folder cannot be made, so nothing is stored. The call still returns normally, and
    // reading the path afterwards gives no choices.
    save_user_categories(dir / "blocked" / "plugin_categories.json", two);
    EXPECT_TRUE(load_user_categories(dir / "blocked" / "plugin_categories.json").empty());
}

} // namespace
} // namespace orvella::ui
