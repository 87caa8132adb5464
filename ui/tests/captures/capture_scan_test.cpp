/*
 * Covers the way from single capture records to the list shown, and the cache that holds it.
 * build_capture_library groups records by folder, applies notes by each entry's path, drops hidden
 * entries and sorts by name; scan_capture_library gives such a list from files on disk.
 * CaptureLibraryCache hands out shared lists and asks a callback to start a scan. The callbacks
 * here do no scanning, so the tests play that part themselves through publish and scan_ended,
 * without threads or waiting.
 */
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/captures/capture_library.hpp"
#include "support/capture_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// The subtitle carries the file name, so a test can tell which capture of a group gave the entry
// its subtitle.
CaptureInfo nam(const fs::path& path, std::string title, std::optional<float> gain = {},
                std::string word = "Amps") {
    return CaptureInfo{ path, std::move(title), "sub of " + path.filename().string(), gain, std::move(word) };
}

CaptureInfo wav(const fs::path& path) {
    return CaptureInfo{ path, path.stem().string(), path.parent_path().filename().string(), {}, "Cabinets (IR)" };
}

TEST(CaptureScan, CapturesOfOneGearShareOneEntry) {
    const std::vector<CaptureInfo> same{ nam("/c/Deluxe/Clean.nam", "Fender Deluxe Reverb", 6.5f),
                                         nam("/c/Deluxe/Crunch.nam", "Fender Deluxe Reverb", 8.0f),
                                         nam("/c/Deluxe/Lead.nam", "Fender Deluxe Reverb") };
    const auto one = build_capture_library(same, std::nullopt, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "Fender Deluxe Reverb");
    EXPECT_EQ(one[0].count, 3u);
    EXPECT_EQ(one[0].path, fs::path("/c/Deluxe"));
    EXPECT_EQ(one[0].subtitle, "sub of Clean.nam");
    // The group's gain is 8.0 / 10, neither the first capture's 6.5 nor a mean, and the capture
    // without a gain does not pull it down.
    EXPECT_EQ(one[0].gain, 0.8f);
    EXPECT_EQ(one[0].category, CaptureCategory::Amp);

    auto mixed = same;
    // One differing title breaks up the whole folder: even the two captures that still agree get
    // entries and paths of their own.
    mixed[1].title = "Other amp";
    const auto three = build_capture_library(mixed, std::nullopt, {});
    ASSERT_EQ(three.size(), 3u);
    for (const auto& entry : three) {
        EXPECT_EQ(entry.count, 1u);
        EXPECT_NE(entry.path, fs::path("/c/Deluxe"));
    }
    // Names are sorted, so the second record has moved to the end, behind Clean with 6.5 / 10 and
    // Lead without a gain.
    EXPECT_EQ(three[0].gain, 0.65f);
    EXPECT_EQ(three[1].gain, std::nullopt);
    EXPECT_EQ(three[2].name, "Other amp");
    EXPECT_EQ(three[2].gain, 0.8f);
}

TEST(CaptureScan, ImportedAndToneFoldersAreNamedAfterThemselves) {
    const fs::path library = "/cfg/orvella/nam";
    // Titles A and B differ, yet the folder stays one entry: here its place decides, and its own
    // name X becomes the entry's.
    const auto two = build_capture_library({ nam(library / "Imported/X/a.nam", "A"), nam(library / "Imported/X/b.nam", "B") },
                                           library, {});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].name, "X");
    EXPECT_EQ(two[0].count, 2u);
    EXPECT_TRUE(two[0].in_library);

    // A lone capture in such a folder goes by its file name, extension included, not by its title
    // "A".
    const auto one = build_capture_library({ nam("/elsewhere/TONE3000/X/clean.nam", "A") }, library, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "clean.nam");
    EXPECT_FALSE(one[0].in_library);

    // Impulse responses are never grouped, not even in a tone folder.
    const auto irs = build_capture_library({ wav("/t/TONE3000/T/a.wav"), wav("/t/TONE3000/T/b.WAV"),
                                             wav("/t/TONE3000/T/c.wav") },
                                           library, {});
    ASSERT_EQ(irs.size(), 3u);
    EXPECT_EQ(irs[0].category, CaptureCategory::Cab);
    EXPECT_EQ(irs[0].subtitle, "T");
}

TEST(CaptureScan, NotesApplyByTheEntrysPathAndNamesSort) {
    const std::vector<CaptureInfo> records{ nam("/c/G/a.nam", "Gear"), nam("/c/G/b.nam", "Gear"),
                                            nam("/c/solo.nam", "beta"), wav("/c/Alpha.wav") };
    CaptureNotes notes;
    notes["/c/G/a.nam"].hidden = true; // grouped: the folder's note counts
    notes["/c/solo.nam"] = { "Zed", CaptureCategory::Effect, true, false };
    auto list = build_capture_library(records, std::nullopt, notes);
    ASSERT_EQ(list.size(), 3u);
    // Sorting comes after the notes: solo.nam, titled "beta", would stand before Gear, but as
    // "Zed" it comes last.
    EXPECT_EQ(list[0].name, "Alpha");
    EXPECT_EQ(list[1].name, "Gear");
    EXPECT_EQ(list[2].name, "Zed");
    EXPECT_TRUE(list[2].favorite);
    EXPECT_EQ(list[2].category, CaptureCategory::Effect);

    // The double and the trailing slash still lead to the note for /c/G, and the hidden group
    // leaves the list altogether.
    notes["/c//G/"].hidden = true;
    list = build_capture_library(records, std::nullopt, notes);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Alpha");
}

TEST(CaptureScan, CategoryWords) {
    const std::vector<std::pair<const char*, CaptureCategory>> cases{
        { "Amps", CaptureCategory::Amp },        { "Preamps", CaptureCategory::Amp },
        { "Full rigs", CaptureCategory::FullRig }, { "Pedals", CaptureCategory::Effect },
        { "Outboard", CaptureCategory::Effect }, { "Cabinets (IR)", CaptureCategory::Cab },
        { "amps", CaptureCategory::Other },      { "Other", CaptureCategory::Other },
    };
    for (const auto& [word, category] : cases)
        EXPECT_EQ(category_from_word(word), category) << word;
}

TEST(CaptureScan, ScansTheFoldersOnDisk) {
    testing::TempDir dir;
    const CapturePlaces places{ dir / "config", std::nullopt };
    // The two files written below share one title, so they become one entry whose path is this
    // folder. That is why a note keyed by the folder makes the entry a favorite.
    const fs::path gear = dir / "caps/Deluxe";
    fs::create_directories(gear);
    // Each stream is a temporary, closed at the end of its statement, so the file is complete
    // before the scan reads it.
    for (const char* name : { "Clean.nam", "Crunch.nam" })
        std::ofstream(gear / name) << test::small_capture(R"("gear_make": "Fender", "gear_model": "Deluxe", "gain": 4)");
    // A model the rig cannot run is no card, not even one of its own.
    std::ofstream(gear / "Linear.nam") << test::k_linear_capture;
    fs::create_directories(dir / "config/orvella");
    std::ofstream(dir / "config/orvella/captures.json") << "{\"" << gear.string() << "\": {\"favorite\": true}}";
    std::ofstream(dir / "config/orvella/nam-folders.json") << "[]";
    const auto list = scan_capture_library(places, { dir / "caps" });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Fender Deluxe");
    EXPECT_TRUE(list[0].favorite);
    EXPECT_EQ(list[0].gain, 0.4f);
    // The library folder joined the list file for the next scan.
    EXPECT_EQ(read_capture_folders(places), std::vector<fs::path>{ dir / "config/orvella/nam" });
}

TEST(CaptureLibraryCache, OneScanAtATimeAndTheOldListMeanwhile) {
    int started = 0;
    // Returning true tells the cache that a scan is under way, so further calls of get start no
    // second one.
    CaptureLibraryCache cache([&](CaptureLibraryCache&) {
        ++started;
        return true;
    });
    int woken = 0;
    EXPECT_EQ(cache.get(false, [&] { ++woken; }), nullptr);
    EXPECT_EQ(cache.get(false), nullptr);
    EXPECT_EQ(started, 1);

    auto first = std::make_shared<const CaptureLibrary>(CaptureLibrary{ CaptureEntry{ "/a.nam", "A" } });
    cache.publish(first);
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(cache.get(false), first);
    EXPECT_EQ(started, 1);

    EXPECT_EQ(cache.get(true), first);
    EXPECT_EQ(cache.get(true), first);
    EXPECT_EQ(started, 2);
    // This scan ends without a new list, which leaves the cache free to start the third one below.
    cache.scan_ended();

    cache.invalidate();
    EXPECT_EQ(cache.get(false, [&] { ++woken; }), nullptr);
    EXPECT_EQ(cache.get(false), nullptr);
    EXPECT_EQ(started, 3);
    cache.publish(first);
    // A callback is used up by one publish: had the first stayed registered, woken would be 3
    // here.
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(cache.get(false), first);
}

TEST(CaptureLibraryCache, FilesAddedDuringAScanAreScannedAgain) {
    int started = 0;
    CaptureLibraryCache cache([&](CaptureLibraryCache&) {
        ++started;
        return true;
    });
    EXPECT_EQ(cache.get(false), nullptr);
    cache.invalidate(); // files were imported while that scan walked
    const auto walked = std::make_shared<const CaptureLibrary>(CaptureLibrary{ CaptureEntry{ "/a.nam", "A" } });
    cache.publish(walked);
    EXPECT_EQ(cache.get(false), walked) << "shown meanwhile";
    EXPECT_EQ(started, 2) << "and scanned again";
    EXPECT_EQ(cache.get(false), walked);
    EXPECT_EQ(started, 2) << "once";
    const auto again = std::make_shared<const CaptureLibrary>(
        CaptureLibrary{ CaptureEntry{ "/a.nam", "A" }, CaptureEntry{ "/b.nam", "B" } });
    // No invalidate came during this second scan, so its list counts as current and no third scan
    // follows.
    cache.publish(again);
    EXPECT_EQ(cache.get(false), again);
    EXPECT_EQ(started, 2);
}

TEST(CaptureLibraryCache, NoteChangesRepublishInPlace) {
    CaptureLibraryCache cache([](CaptureLibraryCache&) { return true; });
    cache.update("/a.nam", {}); // nothing cached: nothing to change
    cache.get(false);
    const auto first = std::make_shared<const CaptureLibrary>(
        CaptureLibrary{ CaptureEntry{ "/a.nam", "A" }, CaptureEntry{ "/b.nam", "B" }, CaptureEntry{ "/c.nam", "C" } });
    cache.publish(first);

    cache.update("/c.nam", { "0 first by name", std::nullopt, true, false });
    auto renamed = cache.get(false);
    ASSERT_EQ(renamed->size(), 3u);
    // The new name would sort first, but the entry keeps index 2: an update does not sort the list
    // again.
    EXPECT_EQ((*renamed)[2].name, "0 first by name");
    EXPECT_TRUE((*renamed)[2].favorite);
    // The change went into a new list; whoever still holds the first one sees it unaltered.
    EXPECT_EQ((*first)[2].name, "C");

    cache.update("//b.nam", { std::nullopt, std::nullopt, false, true });
    // Hiding takes the entry out of the list instead of marking it, so /c.nam moves up from index
    // 2 to 1.
    const auto hidden = cache.get(false);
    ASSERT_EQ(hidden->size(), 2u);
    EXPECT_EQ((*hidden)[1].path, fs::path("/c.nam"));
}

TEST(CaptureLibraryCache, AScanThatCannotStartIsNotLeftRunning) {
    int attempts = 0;
    CaptureLibraryCache cache([&](CaptureLibraryCache&) {
        ++attempts;
        return false;
    });
    // After the callback's false no scan may count as running, so the second get tries again;
    // otherwise attempts would stay at 1 and no list could ever arrive.
    EXPECT_EQ(cache.get(false), nullptr);
    EXPECT_EQ(cache.get(false), nullptr);
    EXPECT_EQ(attempts, 2);
}

} // namespace
} // namespace orvella::ui
