/*
 * Pins down the small helpers behind the interface: name clean-up and lookup, track and take
 * matching, mix settings and their wording, gear categories, stroke and snap geometry, and the
 * search for an executable. The larger tests are tables of cases run by one loop, so a new case is
 * usually one more row. Two tests change state that reaches beyond their own variables, the
 * interface language and the working folder, and each does so under a local object that lives
 * until the test ends.
 */
#include "orvella/testing/temp_dir.hpp"
#include "state/interface_helpers.hpp"
#include "orvella/ui/state/pane_layout.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/english_after.hpp"
#include "orvella/testing/working_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// A mark is a space followed by a star, and marks are removed until none is left at the end: "Song
// * *" loses two. "Song **" keeps both stars, since its last two characters are not a space and a
// star.
TEST(InterfaceHelpers, TrimUnsavedMarks) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = { { "Song *", "Song" }, { "Song * *", "Song" }, { "Song*", "Song*" },
                           { " *", "" },         { "Song", "Song" },      { "Song **", "Song **" } };
    for (const auto& c : cases)
        EXPECT_EQ(trim_unsaved_marks(c.in), c.out) << c.in;
}

TEST(InterfaceHelpers, LookupsByNameMoveThePosition) {
    struct Named {
        std::string name;
    };
    const std::vector<Named> list = { { "Verse" }, { "chorus" }, { "Chorus" }, { "Chorus " }, { "Été" } };
    // The explicit return type makes this hand back a reference; a deduced one would copy each
    // name.
    const auto name_of = [](const Named& n) -> const std::string& { return n.name; };

    auto pos = list.begin();
    // The lookup takes the position by reference and leaves it one past the hit, here hit 2 and
    // position 3. Repeating the call therefore finds the next match, and a failed search leaves
    // the position at the end.
    auto hit = find_by_name(pos, list.end(), "Chorus", name_of);
    ASSERT_NE(hit, list.end());
    EXPECT_EQ(hit - list.begin(), 2);
    EXPECT_EQ(pos - list.begin(), 3);
    EXPECT_EQ(find_by_name(pos, list.end(), "Chorus", name_of), list.end());
    EXPECT_EQ(pos, list.end());

    pos = list.begin();
    EXPECT_EQ(find_by_name_ignoring_case(pos, list.end(), "CHORUS", name_of) - list.begin(), 1);
    EXPECT_EQ(find_by_name_ignoring_case(pos, list.end(), "CHORUS", name_of) - list.begin(), 2);
    EXPECT_EQ(find_by_name_ignoring_case(pos, list.end(), "CHORUS", name_of), list.end())
        << "a trailing space makes a different length";
    pos = list.begin();
    // The capital and small accented letters differ in their UTF-8 bytes, so they do not match
    // even though T and t do.
    EXPECT_EQ(find_by_name_ignoring_case(pos, list.end(), "éTé", name_of), list.end())
        << "only ASCII letters fold";

    testing::TempDir dir;
    std::ofstream(dir / "here.wav") << "x";
    // A link whose target does not exist counts as missing, although the link itself is in the
    // folder.
    fs::create_symlink(dir / "gone.wav", dir / "dangling.wav");
    const std::vector<fs::path> paths = { dir / "here.wav", dir / "missing.wav", dir / "dangling.wav" };
    auto p = paths.begin();
    EXPECT_EQ(find_missing_path(p, paths.end()), dir / "missing.wav");
    EXPECT_EQ(find_missing_path(p, paths.end()), dir / "dangling.wav");
    EXPECT_EQ(find_missing_path(p, paths.end()), std::nullopt);
}

TEST(InterfaceHelpers, TracksPrintedNamesAndRows) {
    Project project;
    for (std::uint64_t id : { 10, 20, 30 }) {
        Track t;
        t.id = id;
        t.name = "Track " + std::to_string(id);
        project.tracks.push_back(Shared<Track>(std::move(t)));
    }
    // Take 10 has a false flag and 99 matches no track, so neither gives an entry. Track 20 comes
    // twice but fills one map key.
    const FinishedTake takes[] = { { 20, true }, { 10, false }, { 20, true }, { 99, true }, { 30, true } };
    const std::map<std::uint64_t, std::string> expect = { { 20, "Track 20 (printed)" },
                                                          { 30, "Track 30 (printed)" } };
    EXPECT_EQ(printed_track_name(takes, project), expect);

    const std::size_t rows[] = { 2, 0, 1 };
    const std::uint64_t ids[] = { 20, 10 };
    EXPECT_EQ(find_track_in_ids(rows, project.tracks, ids), 1u);
    // No track has id 5, and the answer is then nullopt rather than an index.
    const std::uint64_t none[] = { 5 };
    EXPECT_EQ(find_track_in_ids(rows, project.tracks, none), std::nullopt);
}

TEST(InterfaceHelpers, ExpressMixWordsAndMembers) {
    const ExpressMixStyle all[] = { ExpressMixStyle::Transparent, ExpressMixStyle::Warm,
                                    ExpressMixStyle::Clean, ExpressMixStyle::Punchy,
                                    ExpressMixStyle::Big };
    struct Case {
        const char* text;
        std::optional<ExpressMixStyle> style;
    };
    const Case cases[] = { { "PUNCHY", ExpressMixStyle::Punchy }, { "punchy", ExpressMixStyle::Punchy },
                           { "Punch", std::nullopt }, { "big", ExpressMixStyle::Big }, { "", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(express_mix_style_from_name(all, c.text), c.style) << c.text;

    // Each call sets its own member: room is overwritten, style is added and clean stays as it
    // was. The dump lists keys alphabetically because the JSON object is a sorted map.
    nlohmann::json settings = { { "clean", 0.5 }, { "room", false } };
    express_mix_entry_room(settings, true);
    express_mix_entry_style(settings, ExpressMixStyle::Punchy);
    EXPECT_EQ(settings.dump(), R"({"clean":0.5,"room":true,"style":3})");
    // A signed 3 would give the same dump, so the number type is checked separately.
    EXPECT_TRUE(settings["style"].is_number_unsigned());
}

TEST(InterfaceHelpers, ExpressMixAmountWords) {
    using Words = std::string (*)(float);
    struct Case {
        const char* control;
        Words words;
        float amount;
        const char* word;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // A limit belongs to the word above it: 0.0099 is still "Off" and 0.01 is "A touch". Amounts
    // outside 0 to 1 give the nearest end word for ambience. NaN compares false with every limit;
    // the first three controls answer it with their top word, ambience with its lowest, so
    // reordering the comparisons in a helper can change that row.
    const Case cases[] = {
        { "space", space_amount_text, 0.0f, "Off" },
        { "space", space_amount_text, 0.0099f, "Off" },
        { "space", space_amount_text, 0.01f, "A touch" },
        { "space", space_amount_text, 0.35f, "Some room" },
        { "space", space_amount_text, 0.7f, "Generous" },
        { "space", space_amount_text, nan, "Generous" },
        { "balance", balance_amount_text, 0.2f, "A little" },
        { "balance", balance_amount_text, 0.7f, "Halfway" },
        { "balance", balance_amount_text, 0.75f, "Balanced" },
        { "balance", balance_amount_text, nan, "Balanced" },
        { "width", width_amount_text, 0.005f, "Off" },
        { "width", width_amount_text, 0.34f, "Subtle" },
        { "width", width_amount_text, 0.5f, "Open" },
        { "width", width_amount_text, 0.7f, "Wide open" },
        { "width", width_amount_text, nan, "Wide open" },
        { "ambience", ambience_text, 0.24f, "Studio" },
        { "ambience", ambience_text, 0.25f, "Natural" },
        { "ambience", ambience_text, 0.5f, "Live" },
        { "ambience", ambience_text, 0.75f, "Spatial" },
        { "ambience", ambience_text, 1.0f, "Spatial" },
        { "ambience", ambience_text, -1.0f, "Studio" },
        { "ambience", ambience_text, 2.0f, "Spatial" },
        { "ambience", ambience_text, nan, "Studio" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words(c.amount), c.word) << c.control << " at " << c.amount;

    // The word functions take just an amount, so the language is shared state. This object is
    // declared before the switch so that it also covers an early return from the ASSERT.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    EXPECT_EQ(space_amount_text(0.5f), "De l'espace");
    EXPECT_EQ(balance_amount_text(1.0f), "Équilibré");
    EXPECT_EQ(width_amount_text(0.9f), "Grand ouvert");
    EXPECT_EQ(ambience_text(0.3f), "Naturel");
    EXPECT_EQ(ambience_text(0.0f), "Studio");
}

TEST(InterfaceHelpers, GearCategories) {
    struct Case {
        nlohmann::json value;
        bool ok;
        std::optional<GearCategory> category;
    };
    // Null reads successfully as no category, which differs from a failed read. A name may also be
    // the key of an object with a null value, which the nested braces build as {"Cab":null}; any
    // other value there, such as 1, fails. "Pedal" is a second spelling of Effect, and names are
    // case-sensitive.
    const Case cases[] = {
        { nullptr, true, std::nullopt },
        { "Pedal", true, GearCategory::Effect },
        { "Effect", true, GearCategory::Effect },
        { "FullRig", true, GearCategory::FullRig },
        { { { "Cab", nullptr } }, true, GearCategory::Cab },
        { { { "Cab", 1 } }, false, std::nullopt },
        { "amp", false, std::nullopt },
        { 3, false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto read = read_gear_category(c.value);
        ASSERT_EQ(read.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*read, c.category);
        }
    }
    EXPECT_EQ(gear_category_word(*gear_category_from_name("Pedal")), "Effect");
    EXPECT_EQ(gear_category_from_name("amp").error().message,
              "unknown variant `amp`, expected one of `Amp`, `FullRig`, `Effect`, `Pedal`, `Cab`, `Other`");
}

TEST(InterfaceHelpers, SmallOperationsOfTheEditors) {
    // A lane whose values 0..1 span heights 107 down to 7, one sample a
    // point from x = 0: the point (50, 0.5) sits at (50, 57).
    const StrokeLane lane{ 0.0f, 114.0f, 0.0f, 0.0, 1.0, 0, StrokeLane::Range{ 0.0f, 1.0f, false } };
    // Puts flag and distance in one string, with the distance in rounded tenths: "swept 100" means
    // 10.0 points away.
    const auto stroke = [](StrokeLane l, editors::Vec2 from, editors::Vec2 to, std::uint64_t time, float value) {
        const StrokeDistance d = point_clear_of_stroke(l, from, to, time, value);
        return std::string(d.clear ? "clear " : "swept ") + std::to_string(static_cast<int>(std::lround(d.distance * 10)));
    };
    const auto snap = [](std::vector<ToolSnapCandidate> c, std::int64_t pointer, std::int64_t limit) {
        const ToolSnapCandidate got = nearest_snap_candidate(std::move(c), pointer, limit, pointer);
        return std::to_string(got.position) + " kind " + std::to_string(got.kind);
    };
    const auto clip = [](std::uint64_t start, std::uint64_t length) {
        Clip c;
        c.start = start;
        c.length = length;
        return c;
    };
    const auto latest = [](std::vector<Clip> clips) {
        const auto end = clips_latest_end(clips);
        return end ? std::to_string(*end) : std::string("none");
    };
    // The dropped tiles are strings while the entries are JSON, so the number 7 matches "7" but
    // the JSON string "7" does not.
    const std::vector<std::string> dropped = { "3", "7" };
    const auto keep = [&](const char* entry) {
        return keep_invisible_tile(dropped, nlohmann::json::parse(entry)) ? std::string("keep") : std::string("drop");
    };
    // Each variant moves the point back to a known place. On the logarithmic range 10 lies halfway
    // between 1 and 100, so it sits at height 57. Without a range the fader law puts value 0 at
    // height 29. In the shifted lane, time 40 plus offset 10 minus first sample 20 is 30, and left
    // 20 brings it to x = 50.
    StrokeLane log_lane = lane;
    log_lane.range = StrokeLane::Range{ 1.0f, 100.0f, true };
    StrokeLane volume = lane;
    volume.range.reset();
    StrokeLane later = lane;
    later.time_offset = 10;
    later.first_sample = 20.0;
    later.left = 20.0f;

    struct Case {
        const char* name;
        std::function<std::string()> run;
        const char* expect;
    };
    // Snap distances count up to and including the limit: 58 is 8 from 50 and is taken. In a tie
    // the candidate earlier in the list wins, so 10 beats -10. For strokes, the point at height 57
    // is 10 from 47 and swept, but 17 from 40 and clear. Distance is measured to the segment, not
    // its line: a stroke ending at x = 30 is 20 from x = 50. The latest end is 100 + 50 = 150,
    // although the other clip starts later.
    const Case cases[] = {
        { "snap: all beyond the limit", [&] { return snap({ { 100, 0 }, { -100, 1 } }, 0, 99); }, "0 kind 2" },
        { "snap: the earlier of two equally near", [&] { return snap({ { 20, 1 }, { 10, 0 }, { -10, 1 } }, 0, 50); },
          "10 kind 0" },
        { "snap: at the limit counts", [&] { return snap({ { 58, 1 } }, 50, 8); }, "58 kind 1" },
        { "snap: no candidates", [&] { return snap({}, 5, 8); }, "0 kind 2" },
        { "stroke: one pointer position, 10 away is swept", [&] { return stroke(lane, { 50, 47 }, { 50, 47 }, 50, 0.5f); },
          "swept 100" },
        { "stroke: 17 away is clear", [&] { return stroke(lane, { 50, 40 }, { 50, 40 }, 50, 0.5f); }, "clear 170" },
        { "stroke: measured to the segment", [&] { return stroke(lane, { 0, 52 }, { 100, 52 }, 50, 0.5f); }, "swept 50" },
        { "stroke: past the segment's end", [&] { return stroke(lane, { 0, 57 }, { 30, 57 }, 50, 0.5f); }, "clear 200" },
        { "stroke: logarithmic range", [&] { return stroke(log_lane, { 50, 57 }, { 50, 57 }, 50, 10.0f); }, "swept 0" },
        { "stroke: volume on the fader law", [&] { return stroke(volume, { 50, 29 }, { 50, 29 }, 50, 0.0f); },
          "swept 0" },
        { "stroke: values clamp to the lane", [&] { return stroke(lane, { 50, 7 }, { 50, 7 }, 50, 4.0f); }, "swept 0" },
        { "stroke: time offset and view start", [&] { return stroke(later, { 50, 57 }, { 50, 57 }, 40, 0.5f); },
          "swept 0" },
        { "latest end of two clips", [&] { return latest({ clip(100, 50), clip(120, 10) }); }, "150" },
        { "latest end of none", [&] { return latest({}); }, "none" },
        { "tile 7 dropped", [&] { return keep("7"); }, "drop" },
        { "tile 8 kept", [&] { return keep("8"); }, "keep" },
        { "tile -7 kept", [&] { return keep("-7"); }, "keep" },
        { "tile 7.5 kept", [&] { return keep("7.5"); }, "keep" },
        { "tile \"7\" kept", [&] { return keep("\"7\""); }, "keep" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expect) << c.name;
}

TEST(InterfaceHelpers, FindExecutableTakesTheFirstExecutableRegularFile) {
    testing::TempDir dir;
    // The temporary stream closes at the end of its statement, so the content is written before
    // the permissions are replaced.
    const auto file = [&](const char* name, fs::perms perms) {
        std::ofstream(dir / name) << "#!/bin/sh\n";
        fs::permissions(dir / name, perms);
    };
    file("plain", fs::perms::owner_read | fs::perms::owner_write);
    file("tool", fs::perms::owner_all);
    // The owner may not execute this file, yet it qualifies: the mode bits decide, not whether the
    // current user could run it.
    file("other", fs::perms::owner_read | fs::perms::others_exec);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "tool", dir / "link");
    // Links are judged by their target, so this one fails for lack of an execute bit and the next
    // for lack of a target.
    fs::create_symlink(dir / "plain", dir / "link-to-plain");
    fs::create_symlink(dir / "gone", dir / "dangling");

    struct Case {
        const char* name;
        fs::path folder;
        std::vector<std::string> names;
        std::optional<fs::path> expect;
    };
    // The order of the names decides, not the order in the folder. A link that qualifies is
    // returned under its own path, not that of its target.
    const Case cases[] = {
        { "a directory is skipped", dir.path(), { "folder", "tool" }, dir / "tool" },
        { "no execute bit is skipped", dir.path(), { "plain", "link-to-plain", "dangling", "missing" }, std::nullopt },
        { "a link to one counts", dir.path(), { "link", "tool" }, dir / "link" },
        { "any execute bit", dir.path(), { "other" }, dir / "other" },
        { "the first qualifying name wins", dir.path(), { "tool", "other" }, dir / "tool" },
        { "no names", dir.path(), {}, std::nullopt },
        { "a missing folder", dir / "nowhere", { "tool" }, std::nullopt },
        { "the working folder is never searched", "", { "tool" }, std::nullopt },
        { "nor a relative folder", fs::path("."), { "tool" }, std::nullopt },
    };
    // The relative cases would find the tool if the folder were honoured.
    const orvella::testing::WorkingFolder in(dir.path());
    // The working folder object was made after dir and is destroyed before it, so the temporary
    // folder outlives its use as working folder.
    for (const auto& c : cases)
        EXPECT_EQ(find_executable(c.folder, c.names), c.expect) << c.name;
}

} // namespace
} // namespace orvella::ui
