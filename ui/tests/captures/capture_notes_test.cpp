/*
 * Checks the notes kept per capture path as text, as a map and as a file on disk.
 * read_capture_notes refuses a faulty text with an error, whereas load_capture_meta_from turns the
 * same fault into an empty map. Callers load, change one note and save the whole map back, so a
 * damaged file would be lost at the next save; the last test holds the save to putting the old
 * text aside first.
 */
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/captures/capture_library.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// The exact form the writer gives: two blanks per level, members in this order, no line break at
// the end. A change of layout breaks the byte comparisons below.
const std::string plexi_file = "{\n"
                               "  \"/home/user/captures/plexi.nam\": {\n"
                               "    \"name\": \"Plexi crunch\",\n"
                               "    \"category\": \"FullRig\",\n"
                               "    \"favorite\": true,\n"
                               "    \"hidden\": false\n"
                               "  }\n"
                               "}";

TEST(CaptureNotes, TextRoundTripsByteForByte) {
    const auto notes = read_capture_notes(plexi_file);
    ASSERT_TRUE(notes.ok()) << notes.error().message;
    ASSERT_EQ(notes->size(), 1u);
    const CaptureMeta& note = notes->begin()->second;
    EXPECT_EQ(note, (CaptureMeta{ "Plexi crunch", CaptureCategory::FullRig, true, false }));
    EXPECT_EQ(capture_notes_text(*notes).value(), plexi_file);

    EXPECT_EQ(capture_notes_text({}).value(), "{}");
    EXPECT_TRUE(read_capture_notes(" {} \n").value().empty());

    // "Pedal" is read as an effect and written under its own word; other
    // members are passed over and not written back; defaults fill the rest.
    const auto pedal = read_capture_notes(R"({"/p.nam": {"category": "Pedal", "stars": [1, {"a": 2}]}})");
    ASSERT_TRUE(pedal.ok());
    EXPECT_EQ(pedal->at("/p.nam"), (CaptureMeta{ std::nullopt, CaptureCategory::Effect, false, false }));
    EXPECT_EQ(capture_notes_text(*pedal).value(), "{\n  \"/p.nam\": {\n    \"name\": null,\n    \"category\": "
                                                 "\"Effect\",\n    \"favorite\": false,\n    \"hidden\": false\n  }\n}");
}

TEST(CaptureNotes, OnePathHowEverItIsSpelled) {
    // Both keys name one path, and the later note replaces the earlier one whole: the name "first"
    // is gone, not merged with the hidden flag.
    const auto notes = read_capture_notes(R"({"/a/b.nam": {"name": "first"}, "/a//b.nam": {"hidden": true}})");
    ASSERT_TRUE(notes.ok());
    ASSERT_EQ(notes->size(), 1u);
    // Plain std::filesystem::path values differ when one has a trailing slash, so the lookup in
    // the map has to look past it.
    EXPECT_EQ(notes->at("/a/b.nam/"), (CaptureMeta{ std::nullopt, std::nullopt, false, true }));

    // Components order the map, not the plain text.
    const auto ordered = read_capture_notes(R"({"/x/a-b.nam": {}, "/x/a/b.nam": {}})");
    // As text "/x/a-b.nam" would come first, since - sorts before /; by components "a" comes
    // before "a-b.nam".
    ASSERT_TRUE(ordered.ok());
    EXPECT_EQ(ordered->begin()->first, fs::path("/x/a/b.nam"));

    CaptureNotes bad{ { fs::path("/x/\xff.nam"), {} } };
    EXPECT_EQ(capture_notes_text(bad).error().message, "path contains invalid UTF-8 characters");
}

// A member given twice inside one note is a fault, though a path given twice is not. One bad note
// is enough to lose the others, since no partial map is returned.
TEST(CaptureNotes, AnyFaultRefusesTheWholeText) {
    for (const char* text : {
             R"({"/a.nam": {"favorite": true, "favorite": false}})",
             R"({"/a.nam": {"category": "Preamp"}})",
             R"({"/a.nam": {"favorite": 1}})",
             R"({"/a.nam": {"name": 3}})",
             R"({"/a.nam": []})",
             R"([])",
             R"({"/a.nam": {}} x)",
             "{\"/a.nam\": {\"name\": \"\xff\"}}",
         })
        EXPECT_FALSE(read_capture_notes(text).ok()) << text;
    EXPECT_EQ(read_capture_notes("{}\n x").error().message, "trailing characters at line 2 column 2");
}

TEST(CaptureNotes, FileLoadsAndSaves) {
    testing::TempDir dir;
    const fs::path file = dir / "config/orvella/captures.json";
    EXPECT_TRUE(load_capture_meta_from(file).empty());
    EXPECT_TRUE(load_capture_meta_from(std::nullopt).empty());
    save_capture_meta_to(std::nullopt, {});

    auto notes = read_capture_notes(plexi_file).value();
    // The test has not made config/orvella, so the save has to create the folders itself.
    save_capture_meta_to(file, notes);
    EXPECT_EQ(test::read_text(file), plexi_file);
    EXPECT_EQ(load_capture_meta_from(file), notes);

    test::write_text(file, R"({"/a.nam": {"hidden": true, "hidden": true}})");
    EXPECT_TRUE(load_capture_meta_from(file).empty());
}

TEST(CaptureNotes, DamagedFileIsSetAsideBeforeTheFirstSave) {
    testing::TempDir dir;
    const fs::path file = dir / "orvella/captures.json";
    // Only the last brace is cut and "x}" put in its place, so the note itself is whole but the
    // text no longer parses.
    const std::string damaged = plexi_file.substr(0, plexi_file.size() - 1) + "x}";
    test::write_text(file, damaged);

    // One note changed in the order every caller keeps.
    auto notes = load_capture_meta_from(file);
    ASSERT_TRUE(notes.empty());
    notes["/c/clean.nam"].favorite = true;
    save_capture_meta_to(file, notes);

    EXPECT_EQ(test::read_text(dir / "orvella/captures.json.invalid"), damaged);
    EXPECT_EQ(load_capture_meta_from(file), notes);

    // A readable file is written over, nothing more is set aside.
    fs::remove(dir / "orvella/captures.json.invalid");
    save_capture_meta_to(file, {});
    EXPECT_EQ(test::read_text(file), "{}");
    EXPECT_FALSE(fs::exists(dir / "orvella/captures.json.invalid"));
}

} // namespace
} // namespace orvella::ui
