// Capture files copied into the library's "Imported" folder by gear, the
// notice and the error line, files that are no captures, failures halfway,
// and folders added to the capture folder list.

#include "captures/capture_import.hpp"

#include "orvella/testing/planted_names.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/capture_files.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// The variant changes the text of the capture but not its metadata, so a test can tell which of
// several like-named files ended up at a path. Name and gear type go into the JSON unescaped and
// must hold no quotes or backslashes.
std::string capture(std::string_view name, std::string_view gear_type = "amp", int variant = 1) {
    return test::small_capture(R"("name": ")" + std::string(name) + R"(", "gear_type": ")" + std::string(gear_type) + '"',
                               variant);
}

struct ImportRig {
    testing::TempDir dir;
    CapturePlaces places{ dir / "config", dir / "home" };
    fs::path imported() const { return dir / "config/orvella/nam/Imported"; }
    // The name may include a subfolder, as in "later/a.nam", which lets two chosen files share a
    // file name.
    fs::path chosen(std::string name, std::string_view bytes) const {
        const fs::path p = dir / "chosen" / name;
        test::write_text(p, bytes);
        return p;
    }
};

TEST(CaptureImport, OneFolderPerGearTitleAndTheLaterOfOneNameWins) {
    ImportRig r;
    const fs::path a = r.chosen("a.nam", capture("Plexi", "amp", 1));
    const fs::path b = r.chosen("b.nam", capture("Plexi", "amp", 2));
    const fs::path again = r.chosen("later/a.nam", capture("Plexi", "amp", 3));
    // All three share the title Plexi and so one folder, where the two files called a.nam meet.
    // They are copied in the order given, so variant 3 replaces variant 1.
    const CaptureImport done = import_captures(r.places, std::vector<fs::path>{ a, b, again });
    EXPECT_TRUE(done.done);
    EXPECT_FALSE(done.error);
    EXPECT_EQ(test::read_text(r.imported() / "Plexi/a.nam"), capture("Plexi", "amp", 3));
    EXPECT_EQ(test::read_text(r.imported() / "Plexi/b.nam"), capture("Plexi", "amp", 2));
    // The copy is written under this name first and then takes its final one, so nothing may be
    // left here after success.
    EXPECT_FALSE(fs::exists(r.imported() / "Plexi/a.nam.tmp"));
}

TEST(CaptureImport, GearFolderNamesAndTheNoticeInTitleOrder) {
    struct Case {
        std::string file;
        std::string text;
        std::string folder;
    };
    // The folder is named by the capture's title, with a slash turned into "_" so that it stays
    // one folder. A title of dots alone can't serve as a name and falls back to "Captures", and a
    // capture without a name uses its file stem.
    const Case cases[] = {
        { "x.nam", capture("Fender Deluxe / 1965"), "Fender Deluxe _ 1965" },
        { "y.nam", capture("..."), "Captures" },
        { "Bare Stem.nam", test::small_capture(), "Bare Stem" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ImportRig r;
        const CaptureImport done = import_captures(r.places, std::vector<fs::path>{ r.chosen(c.file, c.text) });
        EXPECT_TRUE(done.done);
        EXPECT_TRUE(fs::exists(r.imported() / c.folder / c.file));
    }

    ImportRig r;
    const std::vector<fs::path> files{ r.chosen("b.nam", capture("B", "pedal")), r.chosen("a1.nam", capture("A", "amp")),
                                       r.chosen("a2.nam", capture("A", "amp")) };
    const CaptureImport done = import_captures(r.places, files);
    // B was chosen first, but the notice goes by title. The two files titled A make one group and
    // are named once.
    EXPECT_EQ(done.notice, "Added: A (Amps), B (Effects). Right-click a card to rename it or change its category.");
    EXPECT_FALSE(done.error);
}

TEST(CaptureImport, NoConfigurationNoCapturesAndFilesThatAreNoCaptures) {
    ImportRig r;
    const fs::path good = r.chosen("good.nam", capture("Good"));
    // Without a configuration folder there is no library to copy into, so even a good capture ends
    // in an error, and nothing is created elsewhere.
    const CaptureImport nowhere = import_captures(CapturePlaces{ std::nullopt, std::nullopt }, std::vector<fs::path>{ good });
    EXPECT_EQ(nowhere.error, "no configuration folder");
    EXPECT_FALSE(nowhere.done);
    EXPECT_FALSE(fs::exists(r.dir / "config/orvella/nam"));

    const CaptureImport empty = import_captures(r.places, std::vector<fs::path>{});
    EXPECT_EQ(empty.error, "no NAM captures among these files");
    EXPECT_FALSE(empty.done);

    // Refused by the scan's own reader, each with its reason, nothing copied.
    const fs::path text = r.chosen("notes.nam", "just some notes");
    const fs::path linear = r.chosen("bogus.nam", test::k_linear_capture);
    const fs::path missing = r.dir / "chosen/gone.nam";
    struct Case {
        std::vector<fs::path> files;
        std::string error;
    };
    // Only the first refused file is given with its full path and reason; the rest follow by file
    // name alone, in the order chosen. This keeps the line short for a large batch.
    const Case cases[] = {
        { { linear }, "Not a capture: " + linear.string() + ": the architecture \"Linear\" is not supported" },
        { { linear, text, missing },
          "Not a capture: " + linear.string() +
              ": the architecture \"Linear\" is not supported. Not captures either: notes.nam, gone.nam" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const CaptureImport none = import_captures(r.places, c.files);
        EXPECT_EQ(none.error, c.error);
        EXPECT_FALSE(none.done);
        EXPECT_FALSE(none.notice);
        EXPECT_FALSE(fs::exists(r.imported()));
    }

    // A batch adds its captures and names the files it refused.
    const fs::path other = r.chosen("other.nam", capture("Other"));
    // An error and success can go together: done and the notice tell of the two good files, while
    // the error names the two refused. The caller must not take a set error to mean that nothing
    // was added.
    const CaptureImport some = import_captures(r.places, std::vector<fs::path>{ good, text, other, linear });
    EXPECT_TRUE(some.done);
    EXPECT_TRUE(fs::exists(r.imported() / "Good/good.nam"));
    EXPECT_TRUE(fs::exists(r.imported() / "Other/other.nam"));
    EXPECT_FALSE(fs::exists(r.imported() / "bogus"));
    ASSERT_TRUE(some.error);
    EXPECT_TRUE(some.error->starts_with("Not a capture: " + text.string() + ": ")) << *some.error;
    EXPECT_TRUE(some.error->ends_with(". Not captures either: bogus.nam")) << *some.error;
    EXPECT_EQ(some.notice, "Added: Good (Amps), Other (Amps). Right-click a card to rename it or change its category.");

    // What was added is what the scan lists.
    const CaptureLibrary scanned = scan_capture_library(r.places, read_capture_folders(r.places));
    std::vector<std::string> names;
    for (const CaptureEntry& entry : scanned)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{ "good.nam", "other.nam" }));
}

TEST(CaptureImport, AFailureInTheSecondGroupKeepsTheFirstAndAFailedCopyTheOlderFile) {
    ImportRig r;
    // A plain file in the place of the gear folder makes creating that folder fail, whatever
    // rights the test runs with.
    test::write_text(r.imported() / "B", "a file where the gear folder goes");
    const std::vector<fs::path> files{ r.chosen("a.nam", capture("A")), r.chosen("b.nam", capture("B")),
                                       r.chosen("c.nam", capture("C")) };
    // Groups are copied in title order. A is done before B fails, and C is never begun. The copied
    // A stays, yet done is false and there is no notice.
    const CaptureImport done = import_captures(r.places, files);
    EXPECT_FALSE(done.done);
    EXPECT_FALSE(done.notice);
    // Error 20 is ENOTDIR on Linux, so the expected text is tied to that platform.
    EXPECT_EQ(done.error, (r.imported() / "B").string() + ": Not a directory (os error 20)");
    EXPECT_TRUE(fs::exists(r.imported() / "A/a.nam"));
    EXPECT_FALSE(fs::exists(r.imported() / "C"));

    // The copy's own name beside the older file cannot be made: the older one stays whole.
    ImportRig old;
    test::write_text(old.imported() / "A/a.nam", capture("A", "amp", 7));
    // A folder under the temporary name stops the copy before it reaches a.nam, so variant 7 must
    // still be there afterwards.
    fs::create_directories(old.imported() / "A/a.nam.tmp");
    const CaptureImport failed = import_captures(old.places, std::vector<fs::path>{ old.chosen("a.nam", capture("A")) });
    EXPECT_FALSE(failed.done);
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(test::read_text(old.imported() / "A/a.nam"), capture("A", "amp", 7));
}

// A library copied from elsewhere may hold anything under the copy's names:
// the copy once went through a link at "{name}.tmp" into the file it led to
// (35 bytes became 349), and the library entry became that link. Each link
// is replaced by the capture, a pipe or folder refused by name, and nothing
// outside changes or waits.
TEST(CaptureImport, WhatLiesUnderTheCopysNamesIsReplacedOrRefusedAndNothingOutsideChanges) {
    using testing::Planted;
    // Both names that the copy touches are tried with each kind: the entry itself and the
    // temporary one beside it.
    for (const bool temporary : { false, true }) {
        for (const Planted kind : testing::k_planted) {
            SCOPED_TRACE(std::string(temporary ? "{name}.tmp over " : "the entry over ") +
                         std::string(testing::planted_name(kind)));
            ImportRig r;
            const fs::path entry = r.imported() / "A" / "a.nam";
            const fs::path name = temporary ? fs::path(entry.string() + ".tmp") : entry;
            const testing::PlantedName planted(kind, name, r.dir / "outside");
            CaptureImport done;
            // Opening a pipe with nobody at its other end can block for good, so the import gets
            // 20 seconds and the test fails instead of hanging.
            ASSERT_TRUE(planted.ends_within(
                20.0, [&] { done = import_captures(r.places, std::vector<fs::path>{ r.chosen("a.nam", capture("A")) }); }));
            EXPECT_TRUE(planted.outside_unchanged());
            // At the entry every special kind is refused. At the temporary name only a folder is:
            // for another special kind the bracket is false || false, so the import has to clear
            // it away and succeed.
            const bool refused = testing::is_special(kind) && (!temporary || kind == Planted::Folder);
            if (refused) {
                ASSERT_TRUE(done.error);
                EXPECT_NE(done.error->find(name.string()), std::string::npos) << *done.error;
                EXPECT_TRUE(planted.left_as_planted());
                continue;
            }
            EXPECT_TRUE(done.done) << done.error.value_or("");
            EXPECT_EQ(test::read_text(entry), capture("A"));
            // symlink_status looks at the link itself. The plain status would follow a link to a
            // regular file and pass even if the entry had become one.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
            // Here too the link isn't followed, so a leftover link that leads nowhere would still
            // be noticed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(entry.string() + ".tmp")));
        }
    }
}

TEST(CaptureImport, ACaptureChosenFromItsOwnGearFolderIsLeftAsItIs) {
    ImportRig r;
    // Source and target are the same path here, since the title A and the file name lead back to
    // this very file. The import must report success and keep the content whole.
    const fs::path own = r.imported() / "A/a.nam";
    test::write_text(own, capture("A", "amp", 5));
    const CaptureImport done = import_captures(r.places, std::vector<fs::path>{ own });
    EXPECT_TRUE(done.done);
    EXPECT_EQ(test::read_text(own), capture("A", "amp", 5));
}

TEST(CaptureFolderAdd, ListedAlreadyOrAppendedToTheDefaultsAndScannedWhereItLies) {
    ImportRig r;
    const fs::path folder = r.dir / "mine";
    test::write_text(folder / "m.nam", capture("Mine"));
    const fs::path list = r.dir / "config/orvella/nam-folders.json";
    // With no list file yet, the new folder is added behind the defaults and the whole list is
    // written, so the library stays listed.
    add_capture_folder(r.places, folder);
    const std::vector<fs::path> expected{ r.dir / "config/orvella/nam", folder };
    EXPECT_EQ(read_capture_folders(r.places), expected);

    const std::string before = test::read_text(list);
    // The same text could also come from writing the file again; the unchanged time shows that it
    // wasn't written at all. The trailing slash names a folder already listed.
    const auto written = fs::last_write_time(list);
    add_capture_folder(r.places, fs::path(folder.string() + "/"));
    EXPECT_EQ(test::read_text(list), before);
    EXPECT_EQ(fs::last_write_time(list), written);

    const CaptureLibrary scanned = scan_capture_library(r.places, read_capture_folders(r.places));
    // Asserted before the index is used. A single entry, at its own path, also shows that adding a
    // folder copies nothing into the library.
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].path, folder / "m.nam");
    EXPECT_FALSE(scanned[0].in_library);
}

} // namespace
} // namespace orvella::ui
