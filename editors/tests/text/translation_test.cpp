/*
 * Exercises the translation layer from choosing a language to filling in a finished text.
 * set_language picks English or French, from its argument or from the locale variables, and tr,
 * tr_sense and plural then answer in that language, so a test sets the language before it looks
 * anything up. French texts come from catalogs that parse_catalog reads into a map;
 * fill_placeholders and is_error_text work on the text they are given. Language and environment
 * belong to the whole process, so the tests that change them share a fixture.
 */
#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvella::editors {
namespace {

// SetUp clears all four, so the machine's own locale cannot decide a test.
constexpr const char* locale_variables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

// Saves the locale variables and the language, and puts both back.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : locale_variables) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate the pointer getenv gave.
            // nullopt stands for a variable that was not set, which is not the same as one set to
            // an empty text.
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // English is set outright: SetUp does not record the language that was active before.
        set_language(InterfaceLanguage::English);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(TranslationTest, LanguageFollowsThePreferenceOrTheFirstLocaleVariableSet) {
    struct Case {
        const char* name;
        InterfaceLanguage language;
        std::map<std::string, std::string> env;
        bool french;
    };
    // The first usable variable decides, even when it is not French: LC_ALL=C gives English
    // although LANG holds fr_FR.UTF-8. Empty values and invalid UTF-8 are passed over. French is
    // recognised by a lower-case "fr" at the start, so fr_CA matches and FR_fr does not. An
    // explicit preference overrides the variables.
    const Case cases[] = {
        {"english wins over a French locale", InterfaceLanguage::English, {{"LANG", "fr_FR.UTF-8"}}, false},
        {"french wins over a C locale", InterfaceLanguage::French, {{"LANG", "C"}}, true},
        {"empty LC_ALL is skipped", InterfaceLanguage::Auto, {{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}}, true},
        {"LC_ALL decides first", InterfaceLanguage::Auto, {{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, false},
        {"LC_MESSAGES before LANG", InterfaceLanguage::Auto, {{"LC_MESSAGES", "fr_CA"}, {"LANG", "en_GB"}}, true},
        {"LANGUAGE is read last", InterfaceLanguage::Auto, {{"LANGUAGE", "fr"}}, true},
        {"upper-case FR is not French", InterfaceLanguage::Auto, {{"LANG", "FR_fr"}}, false},
        {"one letter is not French", InterfaceLanguage::Auto, {{"LANG", "f"}}, false},
        {"invalid UTF-8 is skipped", InterfaceLanguage::Auto, {{"LC_ALL", "\xff\xfe"}, {"LANG", "fr_BE"}}, true},
        {"nothing set is English", InterfaceLanguage::Auto, {}, false},
        {"unknown value counts as French", static_cast<InterfaceLanguage>(7), {{"LANG", "C"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, LC_ALL=C from one case would still decide the LC_MESSAGES case after it.
        for (const char* name : locale_variables) {
            unsetenv(name);
        }
        for (const auto& [name, value] : c.env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        EXPECT_EQ(set_language(c.language), c.french);
        EXPECT_EQ(french_active(), c.french);
    }
}

TEST_F(TranslationTest, EnglishReturnsTheVeryInput) {
    set_language(InterfaceLanguage::English);
    const std::string text = "Cannot open {file}: {error}";
    // tr hands back a view, here of the argument itself: comparing the pointers proves that no
    // copy was made. The view lasts no longer than the text, which is therefore a named variable
    // and not a temporary.
    const std::string_view shown = tr(text);
    EXPECT_EQ(shown.data(), text.data());
    EXPECT_EQ(shown.size(), text.size());
}

TEST_F(TranslationTest, FrenchLooksTextsUpInTheCompiledCatalogs) {
    set_language(InterfaceLanguage::French);
    struct Case {
        std::string english;
        std::string french;
    };
    const Case cases[] = {
        {"Cannot open {file}: {error}", "Impossible d'ouvrir {file} : {error}"},
        {"Undo {action}", "Annuler : {action}"},
        {"{count} file(s) copied into the project folder", "{count} fichier(s) copié(s) dans le dossier du projet"},
        {"Solo", "Solo"},
        {" samples", " échantillons"},
        {"samples", "samples"},           // the leading blank is part of the key
        {"My bass track", "My bass track"},  // no entry
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(tr(c.english), c.french);
    }
    const std::string untranslated = "Kick in";
    EXPECT_EQ(tr(untranslated).data(), untranslated.data());
}

// "1 dropouts": a count of one took the plural. English takes the singular
// for 1 alone, French for 0 and 1.
TEST_F(TranslationTest, ACountTakesTheSingularItsLanguageGivesIt) {
    struct Case {
        InterfaceLanguage language;
        std::uint64_t count;
        const char* shown;
    };
    const Case cases[] = {
        { InterfaceLanguage::English, 0, "{count} dropouts" },
        { InterfaceLanguage::English, 1, "{count} dropout" },
        { InterfaceLanguage::English, 2, "{count} dropouts" },
        { InterfaceLanguage::English, 21, "{count} dropouts" },
        { InterfaceLanguage::French, 0, "{count} décrochage" },
        { InterfaceLanguage::French, 1, "{count} décrochage" },
        { InterfaceLanguage::French, 2, "{count} décrochages" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        set_language(c.language);
        // Both forms are translated before plural picks one, so the language must be set first.
        // The count chooses the form but is not written in: "{count}" is still there to be filled.
        EXPECT_EQ(plural(c.count, tr("{count} dropout"), tr("{count} dropouts")), c.shown);
    }
}

TEST_F(TranslationTest, AWordInOneOfItsSensesShowsAloneAndTakesThatSensesFrench) {
    struct Case {
        std::string keyed;
        std::string english;
        std::string french;
    };
    const Case cases[] = {
        {"Close##chord voicing", "Close", "Serrée"},
        // No entry for the sense: the word's own French.
        {"Cannot open {file}: {error}##a sense without entry", "Cannot open {file}: {error}",
         "Impossible d'ouvrir {file} : {error}"},
        {"Kick in##drum", "Kick in", "Kick in"},
        {"Undo {action}", "Undo {action}", "Annuler : {action}"},
        {"##", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyed);
        set_language(InterfaceLanguage::English);
        // In English the part from "##" on is cut off. In French the whole key is tried first,
        // then the text before "##", and failing both that text is shown as it is: "Kick in##drum"
        // ends as "Kick in".
        EXPECT_EQ(tr_sense(c.keyed), c.english);
        set_language(InterfaceLanguage::French);
        EXPECT_EQ(tr_sense(c.keyed), c.french);
    }
    EXPECT_NE(tr_sense("Close##chord voicing"), tr("Close")) << "a window's Close keeps its own French";
}

TEST_F(TranslationTest, LineFeedsMeetTheEscapedKeyAndComeBackAsOneCachedText) {
    set_language(InterfaceLanguage::French);
    // A catalog key is one line, so a line feed is looked up as backslash-n and the French comes
    // back with real line feeds. The argument does not hold that text, so it has to be kept
    // somewhere for the returned view to point at.
    const std::string_view first = tr("Based on the {gear}\nClick to choose the amp");
    EXPECT_EQ(first, "D'après {gear}\nCliquer pour choisir l'ampli");
    // The temporary string is gone after this statement, yet the view must stay good: it points at
    // the kept text, not at the argument.
    const std::string_view again = tr(std::string("Based on the {gear}\nClick to choose the amp"));
    EXPECT_EQ(again.data(), first.data());
    // A backslash-n already in the text meets the same key.
    EXPECT_EQ(tr("Based on the {gear}\\nClick to choose the amp").data(), first.data());
}

TEST(CatalogParse, EntriesAreTwoLineBlocksAfterCommentsAreDropped) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, std::string> entries;
    };
    // A block counts when exactly two lines are left once comments are dropped, so the note inside
    // the first entry does not make it a block of three. A hash marks a comment only as the first
    // character of a line, and the last line needs no line feed.
    const Case cases[] = {
        {"comment inside an entry", "Hello\n# translator's note\nBonjour\n", {{"Hello", "Bonjour"}}},
        {"one-line block ignored", "Lonely\n\nOpen\nOuvrir\n", {{"Open", "Ouvrir"}}},
        {"three-line block ignored", "One\nTwo\nThree\n\nOpen\nOuvrir", {{"Open", "Ouvrir"}}},
        {"carriage returns dropped with the line feed", "Open\r\nOuvrir\r\n", {{"Open", "Ouvrir"}}},
        {"white-space lines separate blocks", "A\nB\n \t\n\nC\nD\n", {{"A", "B"}, {"C", "D"}}},
        {"no-break space line is blank", "A\nB\n\xC2\xA0\nC\nD", {{"A", "B"}, {"C", "D"}}},
        {"indented hash is text", "Sharp\n #dièse\n", {{"Sharp", " #dièse"}}},
        {"blanks at the ends are kept", " samples\n échantillons \n", {{" samples", " échantillons "}}},
        {"last entry wins", "Mute\nSilence\n\nMute\nMuet\n", {{"Mute", "Muet"}}},
        {"comment lines only", "# nothing\n#\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogMap map;
        parse_catalog(c.text, map);
        std::map<std::string, std::string> got;
        for (const auto& [k, v] : map) {
            got.emplace(std::string(k), std::string(v));
        }
        EXPECT_EQ(got, c.entries);
    }
}

TEST(CatalogParse, EveryShippedEntryHasANonEmptyEnglishLineAndPlaceholdersKept) {
    // A French text that loses or renames a placeholder would show "{file}"
    // unfilled, or drop the value, in the French interface only; an unnamed
    // "{}" tells the translator nothing of what it holds, and two of them
    // could not change places.
    for (const auto& [english, french] : build_catalog()) {
        SCOPED_TRACE(std::string(english));
        EXPECT_FALSE(english.empty());
        EXPECT_EQ(english.find("{}"), std::string_view::npos) << "an unnamed placeholder";
        std::size_t at = 0;
        // Walks the English text from brace to brace. In "Cannot open {file}: {error}" the first
        // pair is at 12 and 17, so the six characters "{file}" must occur in the French, at any
        // position; the search then goes on from the closing brace.
        while ((at = english.find('{', at)) != std::string_view::npos) {
            const auto end = english.find('}', at);
            ASSERT_NE(end, std::string_view::npos);
            EXPECT_NE(french.find(english.substr(at, end - at + 1)), std::string_view::npos);
            at = end;
        }
    }
}

TEST(CatalogParse, EveryShippedCatalogFileIsCompiledInWithOneFrenchTextPerEntry) {
    // A catalog file left out of the embedded list parses and passes its own
    // checks, yet none of its French ever shows; and two files giving one
    // English text two French texts leave the table order to pick one.
    const CatalogMap compiled = build_catalog();
    CatalogMap shipped;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVELLA_CATALOG_DIR)) {
        if (entry.path().extension() == ".txt") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // An empty directory would let the loops below pass without checking anything.
    ASSERT_FALSE(files.empty());
    // All texts were read before the first is parsed, so files no longer grows and each text stays
    // in place while shipped holds entries taken from it.
    for (const std::string& text : files) {
        CatalogMap one;
        parse_catalog(text, one);
        for (const auto& [english, french] : one) {
            SCOPED_TRACE(std::string(english));
            const auto seen = shipped.find(english);
            if (seen != shipped.end()) {
                EXPECT_EQ(seen->second, french) << "two French texts for one entry";
            }
            shipped.insert_or_assign(english, french);
            const auto found = compiled.find(english);
            ASSERT_NE(found, compiled.end()) << "not compiled in";
            EXPECT_EQ(found->second, french);
        }
    }
}

TEST(FillPlaceholders, PairsAreAppliedInOrderWithoutRescanningTheirValues) {
    struct Case {
        std::string text;
        std::vector<Placeholder> pairs;
        std::string expected;
    };
    // Pairs are applied one after another to the text so far. With a as "{b}" and then b as "x",
    // "{a} {b}" becomes "{b} {b}" and then "x x"; in the other order the "{b}" put in last stays.
    // A value is not searched again for its own pair, or a as "{a}" would not end.
    const Case cases[] = {
        {"Undo {action}", {{"action", "Cut"}}, "Undo Cut"},
        {"{a} then {a}", {{"a", "x"}}, "x then x"},
        {"{a} {b}", {{"a", "{b}"}, {"b", "x"}}, "x x"},
        {"{a} {b}", {{"b", "x"}, {"a", "{b}"}}, "{b} x"},
        {"{missing} stays", {{"other", "1"}}, "{missing} stays"},
        {"{A}", {{"a", "x"}}, "{A}"},
        {"{a}{a}", {{"a", "{a}"}}, "{a}{a}"},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fill_placeholders(c.text, c.pairs), c.expected);
    }
}

TEST(ErrorText, FailuresAreFoundInEitherLanguageWhateverTheCase) {
    struct Case {
        const char* text;
        bool error;
    };
    // Position matters for some words: "CANNOT open" is an error and "This cannot be undone" is
    // not, though "failed" is found at the end of a text. Ignoring case has to cover accented
    // letters too, as in "ÉCHEC".
    const Case cases[] = {
        {"Cannot save: {error}", true},
        {"Impossible d'exporter : {error}", true},
        {"CANNOT open", true},
        {"Export failed", true},
        {"Render FAILED", true},
        {"Errors: 2", true},
        {"Une erreur est survenue", true},
        {"ÉCHEC de l'export", true},
        {"L'export a échoué", true},
        {"Audio restarted", false},
        {"This cannot be undone", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_error_text(c.text), c.error);
    }
}

} // namespace
} // namespace orvella::editors


namespace orvella::editors {
namespace {

TEST_F(TranslationTest, FirstLookUpsFromSeveralThreadsAgree) {
    set_language(InterfaceLanguage::French);
    // Sized before the threads start: each thread writes its own element and the vector does not
    // move, so no lock is needed.
    std::vector<std::string_view> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = tr("Based on the {gear}\nClick to choose the amp"); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& s : seen) {
        // Equal pointers mean the racing look-ups settled on one kept text, which also outlives
        // the threads that asked for it.
        EXPECT_EQ(s.data(), seen[0].data());
        EXPECT_EQ(s, "D'après {gear}\nCliquer pour choisir l'ampli");
    }
}

} // namespace
} // namespace orvella::editors
