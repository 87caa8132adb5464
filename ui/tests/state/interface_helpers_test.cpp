#include "orvella/testing/temp_dir.hpp"
#include "state/interface_helpers.hpp"

#include "orvella/editors/translation.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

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

TEST(InterfaceHelpers, ExpressMixAmountWords) {
    using Words = std::string (*)(float);
    struct Case {
        const char* control;
        Words words;
        float amount;
        const char* word;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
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

    struct English {
        ~English() { editors::set_language(editors::InterfaceLanguage::English); }
    } restore;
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
