/*
 * Checks three small JSON files of user state: favourites, learned MIDI controllers and own drum
 * sounds. For each, the exact text is pinned, then what a reader makes of odd or broken text, then
 * how the object that holds the list in memory keeps it in step with the disk. Favourites and
 * learned controllers are written with each change, while the drum sounds change in memory through
 * the list that load() returns and reach the disk only on save(). The tests work in temporary
 * folders, so they share no files.
 */
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/state/favorites.hpp"
#include "orvella/ui/state/midi_learn.hpp"
#include "state/trigger_sounds.hpp"
#include "state/state_file.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// ---- favourites ----------------------------------------------------------------

TEST(FavoritesFile, EmptyRecordIsFiveLines) {
    EXPECT_EQ(favorites_text(Favorites{}), "{\n  \"effects\": [],\n  \"presets\": {},\n  \"recent\": []\n}");
    Favorites f;
    f.effects = { "eq", "clap:com.x" };
    f.presets = { { "eq", { "Vocal: Presence", "Air" } } };
    f.recent = { "reverb", "eq" };
    // Effects and preset names come out sorted, "clap:com.x" before "eq" and "Air" before "Vocal:
    // Presence", whatever order they were given in; the recent list keeps its order, because there
    // the order is the content.
    EXPECT_EQ(favorites_text(f), "{\n  \"effects\": [\n    \"clap:com.x\",\n    \"eq\"\n  ],\n"
                                 "  \"presets\": {\n    \"eq\": [\n      \"Air\",\n      \"Vocal: "
                                 "Presence\"\n    ]\n  },\n  \"recent\": [\n    \"reverb\",\n    \"eq\"\n  ]\n}");
    EXPECT_EQ(parse_favorites(favorites_text(f)), f);
}

TEST(FavoritesFile, ReadingKeepsWhatItCanOnlyWhenAllIsValid) {
    struct Case {
        const char* name;
        const char* text;
        Favorites expect;
    };
    // One invalid part empties the whole record: a number among the effects also loses the valid
    // recent list. Repeats are judged by where they stand. A repeated name in the effects
    // collapses, a repeated preset key keeps its later value, but a repeated top-level member
    // makes the text invalid.
    const Case cases[] = {
        { "only recent", R"({"recent": ["b", "a", "b"]})", { {}, {}, { "b", "a", "b" } } },
        { "effects twice in a set", R"({"effects": ["eq", "eq"], "other": {"x": 1}})", { { "eq" }, {}, {} } },
        { "a preset key twice keeps the later",
          R"({"presets": {"eq": ["A"], "eq": ["B"]}})", { {}, { { "eq", { "B" } } }, {} } },
        { "effects holding a number", R"({"effects": [1], "recent": ["eq"]})", {} },
        { "effects twice", R"({"effects": ["eq"], "effects": ["eq"], "recent": ["eq"]})", {} },
        { "trailing text", R"({"recent": ["eq"]} {})", {} },
        { "not an object", R"(["eq"])", {} },
        { "not JSON", "{recent}", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_favorites(c.text), c.expect);
    }
}

TEST(FavoritesFile, ChangesSaveAtOnceAndKeepTheirRules) {
    testing::TempDir dir;
    const fs::path path = dir / "orvella/favorites.json";
    // More than twelve recent in the file are read as they are.
    test::write_text(path, R"({"recent": ["e1","e2","e3","e4","e5","e6","e7","e8","e9","e10","e11","e12","e13"]})");
    FavoritesCell cell(path);
    EXPECT_EQ(cell.load().recent.size(), 13u);
    // The effect moves to the front and the list is then cut to twelve: e5, e1 to e4 and e6 to e13
    // make thirteen, so e13 goes and e12 is last. The trimming comes with the first change, not
    // with the reading.
    note_recent_effect(cell, "e5");
    EXPECT_EQ(cell.load().recent.size(), 12u);
    EXPECT_EQ(cell.load().recent.front(), "e5");
    EXPECT_EQ(cell.load().recent.back(), "e12");
    note_recent_effect(cell, "new");
    EXPECT_EQ(cell.load().recent.back(), "e11") << "a 13th effect drops the oldest";

    toggle_favorite_effect(cell, "eq");
    toggle_favorite_preset(cell, "eq", "Air");
    EXPECT_EQ(favorite_presets(cell, "eq"), std::set<std::string>{ "Air" });
    EXPECT_EQ(parse_favorites(test::read_text(path)), cell.load()) << "each change is on disk";

    toggle_favorite_preset(cell, "eq", "Air");
    toggle_favorite_effect(cell, "eq");
    // Both searches must hit the same place, so the presets object has to be empty: removing the
    // last preset of an effect also removes the effect's key and does not leave an empty list
    // behind.
    EXPECT_EQ(test::read_text(path).find("\"presets\": {}"), test::read_text(path).find("\"presets\"")) << test::read_text(path);
    EXPECT_TRUE(favorite_presets(cell, "eq").empty());

    // Read once per run: a later change of the file is not seen.
    test::write_text(path, R"({"effects": ["other"]})");
    // The cell still answers from memory, where the second toggle removed "eq", and not with the
    // "other" now in the file.
    EXPECT_TRUE(cell.load().effects.empty());
    EXPECT_FALSE(fs::exists(dir / "orvella/favorites.json.tmp"));
}

// ---- MIDI learn ------------------------------------------------------------------

FolderEnvironment environment(std::optional<std::string> home, std::optional<std::string> xdg_config_home) {
    FolderEnvironment env;
    env.home = std::move(home);
    env.xdg_config_home = std::move(xdg_config_home);
    return env;
}

TEST(MidiLearnFile, PathFollowsTheProfileOrTheConfigurationFolder) {
    struct Case {
        const char* what;
        FolderEnvironment env;
        std::optional<fs::path> profile;
        std::optional<fs::path> path;
    };
    // A relative XDG_CONFIG_HOME is ignored, not joined to anything: with a home folder the path
    // falls back to .config below it, and without one there is no path at all. The profile's
    // folder is named config, without the dot.
    const Case cases[] = {
        { "a profile wins", environment("/home/ann", "/xdg"), fs::path("/p"),
          fs::path("/p/config/orvella/midi_learn.json") },
        { "absolute XDG_CONFIG_HOME", environment("/home/ann", "/xdg"), std::nullopt,
          fs::path("/xdg/orvella/midi_learn.json") },
        { "relative XDG_CONFIG_HOME", environment("/home/ann", "xdg"), std::nullopt,
          fs::path("/home/ann/.config/orvella/midi_learn.json") },
        { "nothing known", environment(std::nullopt, "xdg"), std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(midi_learn_path_for(c.env, c.profile), c.path) << c.what;
}

TEST(MidiLearnFile, LearnKeepsOneEntryPerControllerAndPerParameter) {
    testing::TempDir dir;
    const fs::path path = dir / "orvella/midi_learn.json";
    MidiLearnCell cell(path);
    EXPECT_TRUE(cell.load().empty());
    cell.learn({ 0, 10, "eq", "gain", 0.0f, 1.0f });
    cell.learn({ 0, 11, "comp", "ratio", 1.0f, 20.0f });
    // The same parameter learned from controller 74 replaces its entry for controller 10. The new
    // entry goes to the end, so the one for "comp" is now first.
    cell.learn({ 0, 74, "eq", "gain", -12.0f, 12.0f });
    const std::vector<Learned> after_relearn = { { 0, 11, "comp", "ratio", 1.0f, 20.0f },
                                                 { 0, 74, "eq", "gain", -12.0f, 12.0f } };
    EXPECT_EQ(cell.load(), after_relearn);
    cell.learn({ 0, 11, "delay", "mix", 0.0f, 100.0f });
    ASSERT_EQ(cell.load().size(), 2u);
    EXPECT_EQ(cell.load().back().effect, "delay") << "a controller moves to its new parameter";
    EXPECT_EQ(cell.find("delay", "mix"), (std::pair<std::uint8_t, std::uint8_t>(0, 11)));
    // Controller 11 was the only one for this parameter, so moving it to "delay" leaves "ratio"
    // with none.
    EXPECT_EQ(cell.find("comp", "ratio"), std::nullopt);
    EXPECT_EQ(parse_midi_learn(test::read_text(path)), cell.load());

    cell.forget("eq", "gain");
    cell.forget("delay", "mix");
    EXPECT_EQ(test::read_text(path), "{\n  \"learned\": []\n}");
}

TEST(MidiLearnFile, TextAndStrictReading) {
    const std::vector<Learned> one = { { 3, 74, "eq", "band1.gain", 0.0f, 1e-7f } };
    // The floats are written with few digits but stay recognisable as floats: 0 becomes 0.0, and
    // the float nearest to 1e-7 is written as 1e-7 and reads back equal.
    EXPECT_EQ(midi_learn_text(one),
              "{\n  \"learned\": [\n    {\n      \"channel\": 3,\n      \"controller\": 74,\n"
              "      \"effect\": \"eq\",\n      \"param\": \"band1.gain\",\n      \"min\": 0.0,\n"
              "      \"max\": 1e-7\n    }\n  ]\n}");
    EXPECT_EQ(parse_midi_learn(midi_learn_text(one)), one);

    // Leaves out the channel and the maximum, which the cases add around it, so each can spoil one
    // of them while the rest of the entry stays valid.
    const char* entry_fields = R"("controller": 1, "effect": "eq", "param": "p", "min": 0)";
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
    };
    // The channel only has to fit a byte: 255 is kept though MIDI has sixteen channels, while 300
    // and -1 are refused. An integer is accepted where a float is due, as in the minimum 0, but
    // 1.0 is not accepted as a channel.
    const Case cases[] = {
        { "integer min", std::string(R"({"learned": [{"channel": 0, )") + entry_fields + R"(, "max": 1}]})", 1 },
        { "no learned member", R"({"other": 1})", 0 },
        { "channel 255", std::string(R"({"learned": [{"channel": 255, )") + entry_fields + R"(, "max": 1}]})", 1 },
        { "channel 300", std::string(R"({"learned": [{"channel": 300, )") + entry_fields + R"(, "max": 1}]})", 0 },
        { "channel -1", std::string(R"({"learned": [{"channel": -1, )") + entry_fields + R"(, "max": 1}]})", 0 },
        { "channel 1.0", std::string(R"({"learned": [{"channel": 1.0, )") + entry_fields + R"(, "max": 1}]})", 0 },
        { "no max", std::string(R"({"learned": [{"channel": 0, )") + entry_fields + "}]}", 0 },
        { "max twice", std::string(R"({"learned": [{"channel": 0, )") + entry_fields + R"(, "max": 1, "max": 2}]})", 0 },
        { "learned twice", R"({"learned": [], "learned": []})", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_midi_learn(c.text).size(), c.count);
    }
    EXPECT_NE(midi_learn_text(parse_midi_learn(cases[0].text)).find("\"min\": 0.0,"), std::string::npos);
    EXPECT_NE(midi_learn_text({ { 0, 1, "e", "p", std::numeric_limits<float>::infinity(), 1.0f } })
                  .find("\"min\": 0.0,"),
              std::string::npos)
        << "a non-finite end is written so that the file reads back";
}

// ---- own drum sounds ---------------------------------------------------------------

TEST(TriggerSoundsFile, TextReadingAndUnwritablePaths) {
    const std::vector<OwnSound> one = { { "My kick", "/samples/kick.wav", 0 } };
    EXPECT_EQ(*trigger_sounds_text(one), "[\n  {\n    \"name\": \"My kick\",\n    \"path\": "
                                         "\"/samples/kick.wav\",\n    \"kind\": 0\n  }\n]");
    EXPECT_EQ(*trigger_sounds_text({}), "[]");

    struct Case {
        const char* name;
        const char* text;
        std::vector<OwnSound> expect;
    };
    // An entry without a kind empties the whole list, so the valid "a" before it is lost as well.
    // An unknown member such as "gain" is skipped.
    const Case cases[] = {
        { "empty", "[]", {} },
        { "an object", R"({"name": "a", "path": "/a", "kind": 0})", {} },
        { "no kind", R"([{"name": "a", "path": "/a", "kind": 1}, {"name": "b", "path": "/b"}])", {} },
        { "kind 1.5", R"([{"name": "a", "path": "/a", "kind": 1.5}])", {} },
        { "kind twice", R"([{"name": "a", "path": "/a", "kind": 1, "kind": 1}])", {} },
        { "kind 7 kept, repeats kept",
          R"([{"name": "a", "path": "/a", "kind": 7, "gain": 2}, {"name": "a", "path": "/a", "kind": 7}])",
          { { "a", "/a", 7 }, { "a", "/a", 7 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_trigger_sounds(c.text), c.expect);
    }

    testing::TempDir dir;
    const fs::path path = dir / "orvella/trigger_sounds.json";
    TriggerSoundsSlot slot(path);
    slot.load().push_back({ "Snare", "/s.wav", 1 });
    ASSERT_TRUE(slot.save().ok());
    const std::string before = test::read_text(path);
    // The byte e9 followed by a dot is not valid UTF-8, and JSON text has to be Unicode, so this
    // path cannot be written. The save must fail before it touches the file, or the good list from
    // the save before would be lost.
    slot.load().push_back({ "Bad", fs::path("/caf\xe9.wav"), 0 });
    auto saved = slot.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "path contains invalid UTF-8 characters");
    EXPECT_EQ(test::read_text(path), before) << "the file keeps its text";
    EXPECT_EQ(TriggerSoundsSlot(path).load(), (std::vector<OwnSound>{ { "Snare", "/s.wav", 1 } }));
}

// An editor's slot over the list file of a real configuration folder:
// what it writes back, and a file that did not read kept aside.
struct OwnSoundsFolder {
    // Has to stay above the file path, whose initialiser uses it: members are initialised in the
    // order they are declared.
    testing::TempDir dir;
    fs::path file = *state_file_path_in(dir.path(), "trigger_sounds.json");
    // Each call gives a new slot that has not read the file yet, so loading through it shows what
    // is on disk and not what another slot holds in memory.
    TriggerSoundsSlot slot() const { return TriggerSoundsSlot(file); }
};

TEST(TriggerSoundsFile, TheSlotKeepsTheListInTheConfigurationFolder) {
    OwnSoundsFolder f;
    {
        TriggerSoundsSlot slot = f.slot();
        EXPECT_TRUE(slot.load().empty());
        ASSERT_TRUE(slot.save().ok());
        EXPECT_EQ(test::read_text(f.file), "[]");
    }
    test::write_text(f.file, R"([{"name": "Odd", "path": "/odd.wav", "kind": 7}])");
    TriggerSoundsSlot slot = f.slot();
    const std::string tricky = "Kick \"big\"\nsecond line";
    slot.load().push_back({ tricky, "/k.wav", 0 });
    ASSERT_TRUE(slot.save().ok());
    EXPECT_EQ(f.slot().load(),
              (std::vector<OwnSound>{ { "Odd", "/odd.wav", 7 }, { tricky, "/k.wav", 0 } }))
        << "a kind no grid shows is kept and written back";
    test::write_text(f.file, "[]");
    EXPECT_EQ(slot.load().size(), 2u) << "a slot reads its file once";
}

TEST(TriggerSoundsFile, AListThatDidNotReadIsKeptAsideBeforeTheFirstSave) {
    OwnSoundsFolder f;
    // Breaks off after a comma, so the text as a whole is not JSON and even its complete first
    // entry is not taken over.
    const std::string bad = "[{\"name\": \"Mine\", \"path\": \"/m.wav\", \"kind\": 0},";
    test::write_text(f.file, bad);
    TriggerSoundsSlot slot = f.slot();
    EXPECT_TRUE(slot.load().empty());
    slot.load().push_back({ "New", "/n.wav", 1 });
    ASSERT_TRUE(slot.save().ok());
    EXPECT_EQ(test::read_text(fs::path(f.file.string() + ".invalid")), bad) << "kept byte for byte";
    EXPECT_EQ(parse_trigger_sounds(test::read_text(f.file)), (std::vector<OwnSound>{ { "New", "/n.wav", 1 } }));
    test::write_text(fs::path(f.file.string() + ".invalid"), "mended by hand");
    ASSERT_TRUE(slot.save().ok());
    EXPECT_EQ(test::read_text(fs::path(f.file.string() + ".invalid")), "mended by hand") << "set aside once only";

    // Setting aside once holds for one slot only. A new slot that meets another unreadable file
    // puts that one aside and replaces the older ".invalid" file.
    test::write_text(f.file, "\xff\xfe not UTF-8");
    TriggerSoundsSlot other = f.slot();
    other.load();
    ASSERT_TRUE(other.save().ok());
    EXPECT_EQ(test::read_text(fs::path(f.file.string() + ".invalid")), "\xff\xfe not UTF-8");
}

TEST(TriggerSoundsFile, AFolderThatCannotBeWrittenLogsAndKeepsTheList) {
    OwnSoundsFolder f;
    // A plain file takes the folder's name, so the folder cannot be created and the save has to
    // fail.
    test::write_text(f.dir / "orvella", "a file where the folder should be");
    log::testing::LogCapture log("ui");
    TriggerSoundsSlot slot = f.slot();
    slot.load().push_back({ "Kick", "/k.wav", 0 });
    EXPECT_FALSE(slot.save().ok());
    ASSERT_EQ(log.lines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    // The reason after the colon is left open.
    EXPECT_EQ(log.lines()[0].rfind("warning cannot save own sounds to " + f.file.string() + ": ", 0), 0u)
        << log.lines()[0];
    EXPECT_EQ(slot.load(), (std::vector<OwnSound>{ { "Kick", "/k.wav", 0 } }));
}

} // namespace
} // namespace orvella::ui
