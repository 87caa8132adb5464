/*
 * Pins down how user presets are turned into text, parsed, named on disk, saved, deleted, listed
 * and grouped. Most tests walk a table of cases, with SCOPED_TRACE telling which one failed.
 * preset_text is checked byte for byte first, and the saving tests then use it as the expected
 * content of files. Tests that touch the disk work in a temporary folder of their own and often
 * write files by hand, to set up states that save_preset would not produce. The interface language
 * is shared by the whole process, so the one test that changes it sets it back at once. The error
 * cases expect POSIX calls and Linux error numbers.
 */
#include <orvella/editors/presets/preset_store.hpp>

#include <orvella/core/atomic_file.hpp>
#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sys/stat.h>

namespace orvella::editors {
namespace {

namespace fs = std::filesystem;

// Owns a new, uniquely named folder and removes it with all its content at the end of the scope,
// also when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen characters over the six X's in place, so it needs a buffer it
        // may change and not a string literal.
        std::string pattern = (fs::temp_directory_path() / "orvella-presets-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void write_text(const fs::path& file, std::string_view text) {
    // Makes the effect's folder too, so a test can write straight to a path such as "eq/Old.json".
    fs::create_directories(file.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // test goes on to read the file. Binary mode keeps the bytes as given.
    std::ofstream(file, std::ios::binary) << text;
}

std::string read_text(const fs::path& file) {
    // Reads at most 64 MiB (64 shifted left by 20 bits). A failed read gives a marker text, so it
    // shows up as a failed comparison in the test.
    auto text = read_whole_file(file, std::uint64_t{ 64 } << 20);
    return text.ok() ? *text : std::string("<unreadable>");
}

std::vector<std::string> names_of(const std::vector<Preset>& presets) {
    std::vector<std::string> names;
    for (const Preset& p : presets)
        names.push_back(p.name);
    return names;
}

// Leaves the source at its default. The grouping test counts on that being the user's, in contrast
// to Preset::make, whose presets it expects among the factory ones.
Preset user(std::string name, std::map<std::string, float> params = {}) {
    return Preset{ .name = std::move(name), .params = std::move(params) };
}

TEST(PresetText, WritesTheFileByteForByte) {
    struct Case {
        const char* what;
        Preset preset;
        std::string_view text;
    };
    const Case cases[] = {
        { "values sorted by name, then the state",
          Preset{ .name = "Pad", .params = { { "b", 1.0f }, { "a", -12.5f } }, .state = "AAE=" },
          "{\n  \"name\": \"Pad\",\n  \"params\": {\n    \"a\": -12.5,\n    \"b\": 1.0\n  },\n  \"state\": \"AAE=\"\n}" },
        { "an empty map and no state", user("Pad"), "{\n  \"name\": \"Pad\",\n  \"params\": {}\n}" },
        { "shortest round-trip digits",
          user("N", { { "a", 0.001f }, { "b", 1e-7f }, { "c", 100000.0f }, { "d", 0.707f }, { "e", 1.5e13f },
                      { "f", 0.0f }, { "g", 123.456f } }),
          "{\n  \"name\": \"N\",\n  \"params\": {\n    \"a\": 0.001,\n    \"b\": 1e-7,\n    \"c\": 100000.0,\n"
          "    \"d\": 0.707,\n    \"e\": 1.5e13,\n    \"f\": 0.0,\n    \"g\": 123.456\n  }\n}" },
        { "escapes in the name",
          user("a\"b\\c\n\t\x01\x1f\xc3\xa9"),
          "{\n  \"name\": \"a\\\"b\\\\c\\n\\t\\u0001\\u001f\xc3\xa9\",\n  \"params\": {}\n}" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the full text, so the indentation, the order of the keys and the missing line
        // break at the end are all part of the format.
        EXPECT_EQ(preset_text(c.preset), c.text);
    }
}

TEST(ParsePreset, ReadsWhatTheFormatAllowsAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::string_view text;
        std::optional<Preset> expect; // none: refused
    };
    const Preset pad{ .name = "Pad", .params = { { "a", -12.5f }, { "b", 1.0f } }, .state = "AAE=" };
    // Kept in a variable because the case below holds only a string_view of it; a temporary would
    // be gone before the loop reads it.
    const std::string written = preset_text(pad);
    // Both forms are read: an object, or an array of name, values and state with at most three
    // entries. Keys are case-sensitive, so "Params": 3 counts as unknown and is passed over, but a
    // key given twice is refused and neither value wins. Numbers must fit a float: 1e999 is too
    // large even for a double and -1e39 lies beyond the float's limit of about 3.4e38, so both are
    // refused, while 1e-50 is merely too small and is read as 0.
    const Case cases[] = {
        { "the writer's own text", written, pad },
        { "keys in any order, any white space",
          " {\"state\":\"AAE=\" ,\r\n\"params\":{\"b\":1,\"a\":-1.25e1},\t\"name\":\"Pad\"}\n ", pad },
        { "only a name", R"({"name": "Pad"})", user("Pad") },
        { "state null is no state", R"({"name": "Pad", "params": {}, "state": null})", user("Pad") },
        { "unknown keys are passed over", R"({"name": "Pad", "colour": [1, {"x": null}], "Params": 3})",
          user("Pad") },
        { "the array form", R"(["Pad", {"b": 1, "a": -12.5}, "AAE="])", pad },
        { "the array form, a name alone", R"(["Pad"])", user("Pad") },
        { "the array form, four values", R"(["Pad", {}, null, 1])", std::nullopt },
        { "an empty array", R"([])", std::nullopt },
        { "no name", R"({"params": {}})", std::nullopt },
        { "a name that is not a string", R"({"name": 3})", std::nullopt },
        { "a key twice", R"({"name": "Pad", "name": "Lead"})", std::nullopt },
        { "a parameter twice", R"({"name": "Pad", "params": {"a": 1, "a": 2}})", std::nullopt },
        { "a string value in params", R"({"name": "Pad", "params": {"a": "1"}})", std::nullopt },
        { "null in params", R"({"name": "Pad", "params": {"a": null}})", std::nullopt },
        { "a state that is a number", R"({"name": "Pad", "state": 1})", std::nullopt },
        { "trailing text", R"({"name": "Pad"} x)", std::nullopt },
        { "two objects", R"({"name": "Pad"}{"name": "Pad"})", std::nullopt },
        { "bytes that are not UTF-8", "{\"name\": \"P\xff\"}", std::nullopt },
        { "a number beyond any range", R"({"name": "Pad", "params": {"a": 1e999}})", std::nullopt },
        { "a number beyond the float's range", R"({"name": "Pad", "params": {"a": -1e39}})", std::nullopt },
        { "a number below the float's smallest", R"({"name": "Pad", "params": {"a": 1e-50}})",
          user("Pad", { { "a", 0.0f } }) },
        { "not a preset at all", R"("Pad")", std::nullopt },
        { "cut short", R"({"name": "Pad", "params": {"a": 1)", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = parse_preset(c.text);
        // A refusal must carry a message, but its wording is left open. The loop moves on before
        // the empty expectation would be dereferenced.
        if (!c.expect) {
            ASSERT_FALSE(read.ok());
            EXPECT_FALSE(read.error().message.empty());
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, *c.expect);
        // The text says nothing of the source, so whatever is parsed counts as the user's own.
        EXPECT_EQ(read->source, PresetSource::User);
    }
}

TEST(PresetNames, FolderAndFileNamesStayInsideThePresetsFolder) {
    // Only paths are computed and compared here; nothing is created under this folder.
    const fs::path base = "/p";
    EXPECT_EQ(presets_dir("/home/u/.config"), fs::path("/home/u/.config/orvella/presets"));
    struct Folder {
        std::string_view id;
        std::string_view folder;
    };
    // An identifier must end up as a single folder name. The slash and the colon become
    // underscores, and a name that is only "." or ".." has its dots replaced too. "../.." may keep
    // its dots, since ".._.." is an ordinary name once the slash is gone. "/etc" matters because
    // joining an absolute path with operator/ drops the base altogether. Letters beyond ASCII are
    // kept.
    for (const Folder& c : std::initializer_list<Folder>{ { "clap:com.acme.verb", "clap_com.acme.verb" },
                                                           { "..", "__" },
                                                           { ".", "_" },
                                                           { "../..", ".._.." },
                                                           { "/etc", "_etc" },
                                                           { "eq", "eq" },
                                                           { "vst3:Égal-EQ_2", "vst3_Égal-EQ_2" } }) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(effect_presets_dir(base, c.id), base / c.folder);
    }
    struct File {
        std::string_view name;
        std::string_view file;
    };
    // Outer blanks are trimmed first, then each character that may not stay becomes one
    // underscore. Dots count among those here, unlike in folder names, so "../x" gives three
    // underscores and an x, and "a\tb.c" gives "a_b_c". A byte that is not UTF-8 is replaced as
    // well. Different names can share a file: "A/B" and "A?B" both give "A_B.json".
    for (const File& c : std::initializer_list<File>{ { " Lead / Bright ", "Lead _ Bright.json" },
                                                       { "A/B", "A_B.json" },
                                                       { "A?B", "A_B.json" },
                                                       { "  Pad  ", "Pad.json" },
                                                       { "../x", "___x.json" },
                                                       { "a\tb.c", "a_b_c.json" },
                                                       { "Mix bus: Glue", "Mix bus_ Glue.json" },
                                                       { "Réglage 日本", "Réglage 日本.json" },
                                                       { "P\xff", "P_.json" } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preset_file_name(c.name), c.file);
    }
}

TEST(SavePreset, WritesOneFileAndReplacesTheOneOfTheSameName) {
    TempDir dir;
    const fs::path folder = dir.path() / "clap_com.acme.verb";
    // The blanks are trimmed for the file name only; the name stored inside keeps them, as the
    // next check shows.
    ASSERT_TRUE(save_preset(dir.path(), "clap:com.acme.verb", user("  Pad  ", { { "mix", 0.5f } })).ok());
    EXPECT_EQ(read_text(folder / "Pad.json"), preset_text(user("  Pad  ", { { "mix", 0.5f } })));

    // Two names, one file: the second save replaces the first completely.
    ASSERT_TRUE(save_preset(dir.path(), "clap:com.acme.verb", user("A/B", { { "a", 1.0f }, { "b", 2.0f } })).ok());
    ASSERT_TRUE(save_preset(dir.path(), "clap:com.acme.verb", user("A?B", { { "c", 3.0f } })).ok());
    // Only "c" may be left: values of the first preset must not be merged into the second.
    EXPECT_EQ(read_text(folder / "A_B.json"), preset_text(user("A?B", { { "c", 3.0f } })));
    const auto listed = list_presets(dir.path(), "clap:com.acme.verb", {});
    // The blanks in the stored name take part in the sorting, and a space sorts before letters, so
    // "  Pad  " comes ahead of "A?B".
    EXPECT_EQ(names_of(listed), (std::vector<std::string>{ "  Pad  ", "A?B" }));
    // Nothing but the presets themselves is left in the folder.
    std::set<std::string> files;
    // Looks at the folder itself, because a temporary file left behind by a save would not show in
    // the listing.
    for (const auto& entry : fs::directory_iterator(folder))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{ "A_B.json", "Pad.json" }));
}

TEST(SavePreset, RefusesWhatCouldNotBeListedAgainAndWritesNothing) {
    struct Case {
        const char* what;
        Preset preset;
        std::string_view error;
    };
    const Case cases[] = {
        { "an empty name", user(""), "give the preset a name" },
        { "a blank name", user(" \t\u00a0 "), "give the preset a name" },
        { "an infinite value", user("Pad", { { "gain", std::numeric_limits<float>::infinity() } }),
          "the value of gain is not a finite number" },
        { "a value that is not a number", user("Pad", { { "mix", 1.0f }, { "q", std::nanf("") } }),
          "the value of q is not a finite number" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the check that "eq" does not exist cannot be affected by
        // the case before.
        TempDir dir;
        const auto saved = save_preset(dir.path(), "eq", c.preset);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().message, c.error);
        // The preset is refused before any work on the disk, so not even the effect's folder is
        // made.
        EXPECT_FALSE(fs::exists(dir.path() / "eq"));
    }
}

TEST(SavePreset, ReportsTheSystemsTextWhenTheFolderCannotBeMade) {
    TempDir dir;
    // A regular file already holds the name of the effect's folder, so the folder cannot be
    // created.
    write_text(dir.path() / "eq", "a file where the folder should be");
    const auto saved = save_preset(dir.path(), "eq", user("Pad"));
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().message.empty());
}

TEST(DeletePreset, RemovesTheFileItsNameGives) {
    TempDir dir;
    const fs::path folder = dir.path() / "eq";
    // The name inside the file is not what deletion goes by.
    write_text(folder / "Old.json", R"({"name": "Renamed"})");
    // Deletion derives the file from the name it is given: "Renamed" leads to Renamed.json, which
    // does not exist, although Old.json holds that very name.
    const auto missing = delete_preset(dir.path(), "eq", "Renamed");
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().message.empty());
    EXPECT_TRUE(fs::exists(folder / "Old.json"));

    EXPECT_TRUE(delete_preset(dir.path(), "eq", "Old").ok());
    EXPECT_FALSE(fs::exists(folder / "Old.json"));

    // A folder that happens to carry a preset's file name is left alone.
    fs::create_directories(folder / "Dir.json");
    // The folder is empty, and std::filesystem::remove would delete an empty folder without
    // complaint, so the refusal depends on a check for the kind of entry.
    EXPECT_FALSE(delete_preset(dir.path(), "eq", "Dir").ok());
    EXPECT_TRUE(fs::is_directory(folder / "Dir.json"));
}

// Each failure names the file or folder it is about, as the user would look
// for it, before the system's reason in the interface's language.
TEST(PresetFileErrors, TheFileItIsAboutThenTheSystemsReasonInTheInterfacesLanguage) {
    TempDir dir;
    // A folder under the file name that the preset "Pad" would get, so saving has to fail at the
    // last step.
    fs::create_directories(dir.path() / "eq" / "Pad.json");
    write_text(dir.path() / "comp", "a file where the folder should be");
    // A pipe can block whoever opens it until the other end is opened too, so the save has to
    // notice what it is and not simply open it.
    ASSERT_EQ(::mkfifo((dir.path() / "eq" / "Pipe.json").c_str(), 0600), 0);
    // The target does not exist. Making the folder then fails because the link itself already
    // holds the name, which explains the "File exists" text expected below.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "verb");
    // With ".json" this makes 305 bytes, above the 255 that common Linux file systems allow for
    // one name.
    const std::string long_name(300, 'x');
    struct Case {
        const char* what;
        // Called a second time for the French text, so an action must fail without changing what
        // is on the disk. It captures local variables by reference and may not outlive this test.
        std::function<Status<>()> act;
        // The path the message has to start with. When the effect's folder is the obstacle, this
        // is the folder and not the preset file inside it.
        fs::path file;
        const char* english;
        // nullptr where the French text is not checked.
        const char* french;
    };
    const Case cases[] = {
        { "a preset that is not there", [&] { return delete_preset(dir.path(), "eq", "Gone"); },
          dir.path() / "eq" / "Gone.json", "No such file or directory (os error 2)",
          "Aucun fichier ou dossier de ce nom (erreur système 2)" },
        { "a folder where the file goes", [&] { return save_preset(dir.path(), "eq", user("Pad")); },
          dir.path() / "eq" / "Pad.json", "Is a directory (os error 21)", "Est un dossier (erreur système 21)" },
        { "a pipe where the file goes", [&] { return save_preset(dir.path(), "eq", user("Pipe")); },
          dir.path() / "eq" / "Pipe.json", "not a regular file (a folder, device, pipe or socket)", nullptr },
        { "a name too long for the folder", [&] { return save_preset(dir.path(), "eq", user(long_name)); },
          dir.path() / "eq" / (long_name + ".json"), "File name too long (os error 36)", nullptr },
        { "a file where the folder goes", [&] { return save_preset(dir.path(), "comp", user("Pad")); },
          dir.path() / "comp", "Not a directory (os error 20)", nullptr },
        { "a link to nothing where the folder goes", [&] { return save_preset(dir.path(), "verb", user("Pad")); },
          dir.path() / "verb", "File exists (os error 17)", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string named = c.file.string() + ": ";
        const Status<> english = c.act();
        ASSERT_FALSE(english.ok());
        EXPECT_EQ(english.error().message, named + c.english);
        if (c.french == nullptr)
            continue;
        ASSERT_TRUE(set_language(InterfaceLanguage::French));
        const Status<> french = c.act();
        // Set back before the ASSERT below, which would otherwise return and leave later tests
        // running in French. The message is read only after this, so its language must be fixed
        // when the error is made, not when it is shown.
        set_language(InterfaceLanguage::English);
        ASSERT_FALSE(french.ok());
        EXPECT_EQ(french.error().message, named + c.french);
    }
}

TEST(ListPresets, AppendsTheReadableUserPresetsSortedByLowerCaseName) {
    TempDir dir;
    const fs::path folder = dir.path() / "compressor";
    // What is listed is the name inside the file, not the file's own. "b" and "B" are kept in
    // b.json and B2.json, so they stay two files even on a disk that ignores case.
    write_text(folder / "b.json", R"({"name": "b"})");
    write_text(folder / "B2.json", R"({"name": "B"})");
    write_text(folder / "a.json", R"({"name": "a", "params": {"ratio": 4}})");
    write_text(folder / "Ä.json", R"({"name": "Ä"})");
    // None of the files from here on may be listed. The extension must be ".json" in lower case,
    // and a file called just ".json" has no extension as std::filesystem sees it.
    write_text(folder / "Upper.JSON", R"({"name": "upper case extension"})");
    write_text(folder / ".json", R"({"name": "no extension"})");
    write_text(folder / "x.json.bak", R"({"name": "other extension"})");
    write_text(folder / "noext", R"({"name": "none at all"})");
    write_text(folder / "broken.json", R"({"name": )");
    // The byte \xe9 is é in Latin-1 but not valid UTF-8 here, so parsing refuses the file. One bad
    // file is left out and does not spoil the rest of the listing.
    write_text(folder / "latin1.json", "{\"name\": \"caf\xe9\"}");
    fs::create_directories(folder / "x.json");

    const std::vector<Preset> factory{ Preset::make("Default", {}), Preset::make("Vocal: Air", { { "ratio", 2 } }) };
    const auto listed = list_presets(dir.path(), "compressor", factory);
    // Two given presets and four from the folder: a, b, B and Ä.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], factory[0]);
    // The given list stays in front in its own order and is not sorted in: "Vocal: Air" still
    // precedes the user's "a".
    EXPECT_EQ(listed[1], factory[1]);
    EXPECT_EQ(listed[2], user("a", { { "ratio", 4.0f } }));
    // "b" and "B" share a key and keep the folder's order between them.
    EXPECT_EQ((std::set<std::string>{ listed[3].name, listed[4].name }), (std::set<std::string>{ "b", "B" }));
    // Not sorted next to "a": the letter's UTF-8 bytes, like its code point, lie above all of
    // ASCII.
    EXPECT_EQ(listed[5].name, "Ä");
    for (std::size_t i = 2; i < listed.size(); ++i)
        EXPECT_EQ(listed[i].source, PresetSource::User);
}

TEST(ListPresets, GivesTheGivenListAloneWithoutAReadableFolder) {
    const std::vector<Preset> factory{ Preset::make("Default", {}) };
    // Three ways to have no user presets: no folder at all, a folder that was never made, and a
    // file in its place. None is reported as an error, and the given list comes back unchanged.
    EXPECT_EQ(list_presets(std::nullopt, "eq", factory), factory);
    TempDir dir;
    EXPECT_EQ(list_presets(dir.path(), "eq", factory), factory);
    write_text(dir.path() / "eq", "a file, not a folder");
    EXPECT_EQ(list_presets(dir.path(), "eq", factory), factory);
}

TEST(ListPresets, OldEqualizerAndAmpRigPresetsComeWithTodaysNames) {
    TempDir dir;
    // Old names are converted while listing: hp_freq 80 has to arrive as b1_freq 80 and hp_on 1 as
    // b1_used 1, with the old keys gone.
    write_text(dir.path() / "eq" / "Old.json", R"({"name": "Old", "params": {"hp_on": 1, "hp_freq": 80}})");
    write_text(dir.path() / "amp_rig" / "Old.json", R"({"name": "Old", "params": {"model": 3, "gain": 6}})");
    write_text(dir.path() / "tape" / "Old.json", R"({"name": "Old", "params": {"hp_freq": 80, "model": 3}})");

    const auto eq = list_presets(dir.path(), "eq", {});
    ASSERT_EQ(eq.size(), 1u);
    EXPECT_EQ(eq[0].params.count("hp_freq"), 0u);
    EXPECT_EQ(eq[0].params.count("hp_on"), 0u);
    EXPECT_EQ(eq[0].params.at("b1_freq"), 80.0f);
    EXPECT_EQ(eq[0].params.at("b1_used"), 1.0f);

    const auto amp = list_presets(dir.path(), "amp_rig", {});
    ASSERT_EQ(amp.size(), 1u);
    EXPECT_EQ(amp[0].params.count("model"), 0u);
    // Only the presence of the new key is checked, not the value that model 3 turns into. "gain"
    // has the same name in both and keeps its value.
    EXPECT_EQ(amp[0].params.count("amp"), 1u);
    EXPECT_EQ(amp[0].params.at("gain"), 6.0f);

    // Other processors keep what they read.
    const auto tape = list_presets(dir.path(), "tape", {});
    ASSERT_EQ(tape.size(), 1u);
    // The conversion goes by the effect's identifier and not by the keys, so "tape" may use
    // hp_freq and model as names of its own.
    EXPECT_EQ(tape[0].params, (std::map<std::string, float>{ { "hp_freq", 80.0f }, { "model", 3.0f } }));
}

TEST(SplitPresetName, SplitsAtTheFirstColonAndSpace) {
    struct Case {
        std::string_view name;
        std::optional<PresetNameParts> parts;
    };
    // The separator is a colon followed by a space, and just the first one counts, so "Vocal:
    // Lead: Bright" keeps "Lead: Bright" as its second part. Both parts are trimmed, and if either
    // is then empty there is no split at all: ": Glue" lacks a category and "Mix bus:  \t" lacks a
    // name.
    const Case cases[] = {
        { "Mix bus: Glue", PresetNameParts{ "Mix bus", "Glue" } },
        { "Vocal: Lead: Bright", PresetNameParts{ "Vocal", "Lead: Bright" } },
        { "  Drums :   Punch  ", PresetNameParts{ "Drums", "Punch" } },
        { "Glue:soft", std::nullopt },
        { ": Glue", std::nullopt },
        { "Mix bus: ", std::nullopt },
        { "Mix bus:  \t", std::nullopt },
        { "Glue", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_preset_name(c.name), c.parts);
    }
}

TEST(GroupPresets, FactoryBeforeUserAndCategoriesApartBySource) {
    std::vector<Preset> presets{
        Preset::make("Default", {}),      Preset::make("Vocal: Air", {}), Preset::make("Drums: Punch", {}),
        Preset::make("Vocal: Warm", {}),  user("zeta"),                   user("Vocal: Mine"),
        user("Alpha"),
    };
    std::vector<std::string> grouped;
    // The result holds indexes into the given list, so callers look up the presets themselves and
    // the list is not reordered.
    for (const std::size_t i : group_presets(presets))
        grouped.push_back(presets[i].name);
    // Within each source the presets without a category come first, then the categories in the
    // order they first appear. "Vocal: Warm" is thus pulled up to "Vocal: Air", ahead of "Drums:
    // Punch". "zeta" stays before "Alpha", as grouping does not sort by name.
    EXPECT_EQ(grouped, (std::vector<std::string>{ "Default", "Vocal: Air", "Vocal: Warm", "Drums: Punch", "zeta",
                                                  "Alpha", "Vocal: Mine" }));
    // The listing sorts the user presets first, which gives the shown order.
    presets[4] = user("Alpha");
    presets[5] = user("zeta");
    presets[6] = user("Vocal: Mine");
    grouped.clear();
    for (const std::size_t i : group_presets(presets))
        grouped.push_back(presets[i].name);
    EXPECT_EQ(grouped, (std::vector<std::string>{ "Default", "Vocal: Air", "Vocal: Warm", "Drums: Punch", "Alpha",
                                                  "zeta", "Vocal: Mine" }));

    // A user category of the same name as a factory one forms its own group.
    const std::vector<Preset> mixed{ user("Drums: Mine"), Preset::make("Drums: Punch", {}), user("Plain"),
                                     Preset::make("Drums: Room", {}) };
    // The factory's "Drums" presets, 1 and 3, come first. Of the user's, "Plain" at 2 has no
    // category and goes ahead of "Drums: Mine" at 0, which does not join the factory group.
    EXPECT_EQ(group_presets(mixed), (std::vector<std::size_t>{ 1, 3, 2, 0 }));
}

} // namespace
} // namespace orvella::editors
