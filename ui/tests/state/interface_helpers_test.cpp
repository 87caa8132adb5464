#include "orvella/testing/temp_dir.hpp"
#include "state/interface_helpers.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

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
    const auto name_of = [](const Named& n) -> const std::string& { return n.name; };

    auto pos = list.begin();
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
    EXPECT_EQ(find_by_name_ignoring_case(pos, list.end(), "éTé", name_of), list.end())
        << "only ASCII letters fold";

    testing::TempDir dir;
    std::ofstream(dir / "here.wav") << "x";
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
    const FinishedTake takes[] = { { 20, true }, { 10, false }, { 20, true }, { 99, true }, { 30, true } };
    const std::map<std::uint64_t, std::string> expect = { { 20, "Track 20 (printed)" },
                                                          { 30, "Track 30 (printed)" } };
    EXPECT_EQ(printed_track_name(takes, project), expect);

    const std::size_t rows[] = { 2, 0, 1 };
    const std::uint64_t ids[] = { 20, 10 };
    EXPECT_EQ(find_track_in_ids(rows, project.tracks, ids), 1u);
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

    nlohmann::json settings = { { "clean", 0.5 }, { "room", false } };
    express_mix_entry_room(settings, true);
    express_mix_entry_style(settings, ExpressMixStyle::Punchy);
    EXPECT_EQ(settings.dump(), R"({"clean":0.5,"room":true,"style":3})");
    EXPECT_TRUE(settings["style"].is_number_unsigned());
}

TEST(InterfaceHelpers, GearCategories) {
    struct Case {
        nlohmann::json value;
        bool ok;
        std::optional<GearCategory> category;
    };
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

} // namespace
} // namespace orvella::ui
