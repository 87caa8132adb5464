/*
 * Checks the lookups that gather presets from three places: tables registered for instruments, the
 * factory library for effects, and the user's saved files. The fixture registers small tables
 * before a test and takes them away after it, since registration goes through free functions and
 * is not tied to the fixture object. Tests then save presets into a temporary folder where they
 * need user entries and compare what preset_names and factory_preset_table return. The main
 * contrast is that effects with factory presets get a "Default" entry in front, while instruments
 * do not.
 */
#include <orvella/editors/presets/preset_lookups.hpp>

#include <orvella/editors/presets/factory_presets.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvella::editors {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the list, so comparing the result checks the sorting as well as the names.
std::vector<std::string> names_of(const std::vector<Preset>& presets) {
    std::vector<std::string> names;
    for (const Preset& p : presets)
        names.push_back(p.name);
    return names;
}

// Small stand-ins for the instruments' own tables, which live in the
// interface; one carries extra state to show the table drops it.
std::vector<Preset> synth_fixture() {
    Preset pad = Preset::make("Pads: Warm", { { "cutoff", 0.4f } });
    pad.state = "AAEC";
    pad.source = PresetSource::Factory;
    return { pad, Preset::make("Leads: Saw", { { "cutoff", 0.9f } }) };
}
std::vector<Preset> drums_fixture() { return { Preset::make("Kit: Dry", { { "tone", 0.5f } }) }; }
std::vector<Preset> trigger_fixture() { return { Preset::make("Snare: Tight", { { "attack", 0.1f } }) }; }

/** Registers the fixtures for one test and takes them away after it. */
class PresetLookups : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(register_instrument_presets("synth", synth_fixture));
        ASSERT_TRUE(register_instrument_presets("drums", drums_fixture));
        ASSERT_TRUE(register_instrument_presets("trigger", trigger_fixture));
    }
    void TearDown() override {
        // Registering nullptr takes a table away. The result is not checked, as a test may already
        // have removed one itself, as "drums" is below.
        for (const char* id : { "synth", "drums", "trigger" })
            register_instrument_presets(id, nullptr);
    }
    // GoogleTest builds a new fixture object for each test, so no saved preset is carried from one
    // test to the next.
    orvella::testing::TempDir folder;
};

TEST_F(PresetLookups, InstrumentsGiveTheirOwnTablesWithoutDefault) {
    struct Case {
        const char* id;
        std::vector<Preset> table;
    };
    const Case cases[] = { { "synth", synth_fixture() }, { "drums", drums_fixture() }, { "trigger", trigger_fixture() } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The whole list has to match the table, so an added "Default" in front would fail here.
        EXPECT_EQ(preset_names(std::nullopt, c.id), c.table);
        std::vector<FactoryPresetEntry> expected;
        // An entry is just the name with its values: "Pads: Warm" is expected with cutoff 0.4 and
        // nothing else.
        for (const Preset& p : c.table)
            expected.emplace_back(p.name, p.params);
        EXPECT_EQ(factory_preset_table(c.id), expected);
    }
}

TEST_F(PresetLookups, IdentifiersMatchExactly) {
    // A letter case away from an instrument is an effect's identifier: the
    // factory library has none of that name.
    for (const char* id : { "Synth", "DRUMS", "trigger " }) {
        SCOPED_TRACE(id);
        // The capitals rule out case folding in the lookup, and the trailing blank in "trigger "
        // rules out trimming.
        EXPECT_TRUE(factory_preset_table(id).empty());
        EXPECT_TRUE(preset_names(std::nullopt, id).empty());
    }
    // Registration is refused both for a near miss and for a real effect's identifier, so these
    // calls leave nothing for TearDown to remove.
    EXPECT_FALSE(register_instrument_presets("Synth", synth_fixture));
    EXPECT_FALSE(register_instrument_presets("eq", synth_fixture));
    // After the refusal "eq" still lists its built-in presets and not the synth's.
    EXPECT_EQ(names_of(default_preset("eq")), names_of(preset_names(std::nullopt, "eq")));
}

TEST_F(PresetLookups, EffectsListDefaultThenFactoryThenTheUsersOwn) {
    const fs::path presets = folder.path();
    ASSERT_TRUE(save_preset(presets, "eq", Preset::make("Mine: Bright", { { "b1_gain", 3.0f } })).ok());
    ASSERT_TRUE(save_preset(presets, "eq", Preset::make("Another", {})).ok());
    // Saved for another effect; if it leaked into the "eq" list, the size below would be one too
    // high.
    ASSERT_TRUE(save_preset(presets, "compressor", Preset::make("Not for the eq", {})).ok());

    const std::vector<Preset> factory = factory_presets("eq");
    ASSERT_FALSE(factory.empty());
    const std::vector<Preset> listed = preset_names(presets, "eq");
    // The three extra entries are "Default" and the two presets saved for "eq". This is an ASSERT
    // because the indexing below relies on the size.
    ASSERT_EQ(listed.size(), factory.size() + 3);
    EXPECT_EQ(listed.front().name, "Default");
    EXPECT_TRUE(listed.front().params.empty());
    EXPECT_EQ(listed.front().source, PresetSource::Factory);
    // Factory presets sit one place further on in the listing, behind "Default" at index 0.
    for (std::size_t i = 0; i < factory.size(); ++i)
        EXPECT_EQ(listed[i + 1], factory[i]) << factory[i].name;
    // "Another" was saved second but is listed first, so the order comes from the name and not
    // from the time of saving.
    EXPECT_EQ(listed[listed.size() - 2].name, "Another");
    EXPECT_EQ(listed.back().name, "Mine: Bright");
    EXPECT_EQ(listed.back().params, (std::map<std::string, float>{ { "b1_gain", 3.0f } }));
    EXPECT_EQ(listed.back().source, PresetSource::User);

    // No folder: the built-in presets alone.
    EXPECT_EQ(preset_names(std::nullopt, "eq"), default_preset("eq"));

    // The table is the factory list without "Default", as names and values.
    const std::vector<FactoryPresetEntry> table = factory_preset_table("eq");
    ASSERT_EQ(table.size(), factory.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i], FactoryPresetEntry(factory[i].name, factory[i].params));
}

TEST_F(PresetLookups, WithoutFactoryPresetsOnlyTheUsersOwnAndNoDefault) {
    const fs::path presets = folder.path();
    // The test rests on "tuner" having no factory presets, so it stops here if the library gains
    // some.
    ASSERT_TRUE(factory_presets("tuner").empty());
    // "Default" comes only with factory presets; without them an empty folder gives an empty list.
    EXPECT_TRUE(preset_names(presets, "tuner").empty());
    ASSERT_TRUE(save_preset(presets, "tuner", Preset::make("Drop D", { { "reference", 440.0f } })).ok());
    EXPECT_EQ(names_of(preset_names(presets, "tuner")), std::vector<std::string>{ "Drop D" });

    // An instrument whose table has not been registered lists the user's alone too.
    register_instrument_presets("drums", nullptr);
    EXPECT_TRUE(factory_preset_table("drums").empty());
    ASSERT_TRUE(save_preset(presets, "drums", Preset::make("My kit", {})).ok());
    EXPECT_EQ(names_of(preset_names(presets, "drums")), std::vector<std::string>{ "My kit" });
}

TEST_F(PresetLookups, DefaultIsTranslated) {
    // A scope object is used because the ASSERTs below can leave the test early, past any closing
    // call.
    testing::EnglishAfter restore;
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const std::vector<Preset> listed = preset_names(std::nullopt, "eq");
    ASSERT_FALSE(listed.empty());
    // The name follows the interface language at the time of the call, while the entry still
    // carries no values.
    EXPECT_EQ(listed.front().name, "Par défaut");
    EXPECT_TRUE(listed.front().params.empty());
}

} // namespace
} // namespace orvella::editors
