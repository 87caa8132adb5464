// The Browser pane over real folders: what a folder lists and in which
// order, how moving between folders treats the filter and the selection,
// and what clicking, listening and importing do to the open project.
#include "orvella/ui/frame/media_browser.hpp"

#include "document_fixture.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns.
void touch_file(const fs::path& file) { std::ofstream(file) << "x"; }

// Marks folders with a trailing "/" so that one list of strings checks name, kind and order
// together. An ASSERT cannot be used in a function that returns a value, hence the separate check
// before the loop.
std::vector<std::string> names_in(const fs::path& folder) {
    auto listed = list_media_folder(folder);
    EXPECT_TRUE(listed);
    std::vector<std::string> names;
    if (listed)
        for (const auto& entry : *listed)
            names.push_back(entry.name + (entry.is_folder ? "/" : ""));
    return names;
}

TEST(MediaBrowser, ListsFoldersThenMediaFilesInLowerCaseOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> listed;
    };
    // Order is by the bytes of the lower-cased name: "b.wav" precedes "B2.wav" because "." (0x2E)
    // is below "2" (0x32), and an accented first letter starts with 0xC3, above "z" (0x7A). The
    // invalid byte 0xFF is listed as U+FFFD, the bytes EF BF BD. Literals are split after a hex
    // escape where the next letter would be read as another hex digit.
    const Case cases[] = {
        { "hidden and other files left out", { "Take.WAV", "notes.txt", ".hidden.wav", "a.Mp3" }, { "Drums", ".cache" },
          { "Drums/", "a.Mp3", "Take.WAV" } },
        { "case does not order", { "b.wav", "B2.wav", "a.wav" }, {}, { "a.wav", "b.wav", "B2.wav" } },
        { "lower-cased accents sort by their bytes", { "zed.flac", "\xC3\x89" "clair.wav", "eclair.ogg" }, {},
          { "eclair.ogg", "zed.flac", "\xC3\x89" "clair.wav" } },
        { "every accepted kind", { "1.wave", "2.aif", "3.aiff", "4.aifc", "5.mp2", "6.oga", "7.caf", "8.m4a", "9.m4b" },
          {}, { "1.wave", "2.aif", "3.aiff", "4.aifc", "5.mp2", "6.oga", "7.caf", "8.m4a", "9.m4b" } },
        { "more kinds", { "a.aac", "b.mp4", "c.MOV", "d.mka", "e.mkv", "f.webm", "g.wav.bak", "h.wav2", ".wav" }, {},
          { "a.aac", "b.mp4", "c.MOV", "d.mka", "e.mkv", "f.webm" } },
        { "a name that is not UTF-8", { "take\xFF.wav" }, {}, { "take\xEF\xBF\xBD.wav" } },
        { "an empty folder", {}, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so files of one case never show up in the next.
        testing::TempDir dir;
        for (const auto& f : c.files)
            touch_file(dir / f);
        for (const auto& f : c.folders)
            fs::create_directory(dir / f);
        EXPECT_EQ(names_in(dir.path()), c.listed);
    }
}

// Only the part after the last dot counts, and a leading dot alone makes no extension: "a.txt.wav"
// is listed, "a.wav.txt" and ".wav" are not.
TEST(MediaBrowser, ExtensionsAreCheckedByBytesAndAsciiCase) {
    struct Case {
        std::string name;
        bool listed;
    };
    const Case cases[] = {
        { "a.wav", true },         { "a.WaV", true },        { "a.flac", true },      { "a", false },
        { ".wav", false },         { "a.", false },          { "a.wav.txt", false },  { "a.txt.wav", true },
        { "a.w\xFF" "av", false }, { "a.wavwavwavwavwav", false }, { "a.\xC3\x89" "av", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_listed_media_name(c.name), c.listed) << c.name;
}

// Walks one browser through refresh, enter, go_up and go_home. Since the listing is read lazily,
// read_if_needed has to follow a move before `entries` can be checked.
TEST(MediaBrowser, MovingAboutEmptiesFilterAndSelectionRefreshKeepsThem) {
    testing::TempDir dir;
    fs::create_directory(dir / "Drums");
    touch_file(dir / "Drums" / "kick.wav");
    touch_file(dir / "Take.wav");

    MediaBrowser b;
    b.folder = dir.path();
    b.read_if_needed();
    ASSERT_EQ(b.entries.size(), 2u);
    // Sets a filter and a selection directly, so that whatever is empty afterwards was emptied by
    // the call under test.
    const auto with_choice = [&] {
        b.filter = "k";
        b.selected = dir / "Take.wav";
    };

    with_choice();
    touch_file(dir / "Later.wav");
    // Marks the listing for reading again without counting as a move: Drums, Take.wav and
    // Later.wav make three entries, while the filter and the selection stay.
    b.refresh();
    b.read_if_needed();
    EXPECT_EQ(b.filter, "k");
    EXPECT_EQ(b.selected, dir / "Take.wav");
    EXPECT_EQ(b.entries.size(), 3u);

    // Read once per folder, not per frame.
    touch_file(dir / "Unseen.wav");
    b.read_if_needed();
    EXPECT_EQ(b.entries.size(), 3u);

    b.enter(dir / "Drums");
    EXPECT_TRUE(b.filter.empty());
    EXPECT_FALSE(b.selected);
    b.read_if_needed();
    ASSERT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(b.entries[0].path, dir / "Drums" / "kick.wav");

    with_choice();
    b.go_up();
    EXPECT_EQ(b.folder, dir.path());
    EXPECT_TRUE(b.filter.empty());
    EXPECT_FALSE(b.selected);

    with_choice();
    // Without a home folder nothing moves, so the filter is not emptied either.
    b.go_home(std::nullopt);
    EXPECT_EQ(b.folder, dir.path());
    EXPECT_EQ(b.filter, "k");
    b.go_home(dir / "Drums");
    EXPECT_EQ(b.folder, dir / "Drums");
    EXPECT_TRUE(b.filter.empty());

    // The root has no parent, and go_up there leaves the folder unchanged.
    b.folder = "/";
    EXPECT_FALSE(b.has_parent());
    b.go_up();
    EXPECT_EQ(b.folder, fs::path("/"));
    b.folder = dir / "Drums";
    EXPECT_TRUE(b.has_parent());
}

// Separates three reasons for a blank list: a folder with nothing in it, one that cannot be read,
// and a filter that matches nothing. Only the first may say that the folder is empty.
TEST(MediaBrowser, EmptyUnreadableAndFilteredFolders) {
    testing::TempDir dir;
    MediaBrowser empty;
    empty.folder = dir.path();
    empty.read_if_needed();
    EXPECT_TRUE(empty.says_empty());

    MediaBrowser missing;
    missing.folder = dir / "gone";
    missing.read_if_needed();
    ASSERT_TRUE(missing.listing_error);
    // Compared with the standard library's own message, since its wording differs between
    // platforms.
    EXPECT_EQ(*missing.listing_error, std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_FALSE(missing.says_empty());

    touch_file(dir / "Take.WAV");
    touch_file(dir / "Vox.wav");
    MediaBrowser filtered;
    filtered.folder = dir.path();
    filtered.read_if_needed();
    // The filter is set after reading and works on the entries already held; "TAKE" finds
    // "Take.WAV" because case is ignored.
    filtered.filter = "TAKE";
    ASSERT_EQ(filtered.shown().size(), 1u);
    EXPECT_EQ(filtered.shown()[0]->name, "Take.WAV");
    filtered.filter = "nothing";
    EXPECT_TRUE(filtered.shown().empty());
    EXPECT_FALSE(filtered.says_empty());
}

// Follows one file through the document: a click selects, a click with play_on_select also starts
// a preview, and importing adds to pending_imports.
TEST(MediaBrowser, ClickingListeningAndImporting) {
    testing::TempDir dir;
    Rig rig;
    const fs::path take = write_tone(dir / "take.wav", 1, 48000, 4800);
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = dir.path();

    b.import_selected(d);
    EXPECT_TRUE(d.pending_imports.empty()) << "Import waits for a click";

    b.click_file(take, d);
    EXPECT_EQ(b.selected, take);
    // play_on_select has not been turned on yet, so the click only selects.
    EXPECT_FALSE(preview_running(d));

    b.play_on_select = true;
    b.click_file(take, d);
    EXPECT_TRUE(preview_running(d)) << "Stop shows while the preview is asked for";
    EXPECT_TRUE(previewing(d, take));
    EXPECT_TRUE(d.preview_armed);
    EXPECT_FALSE(previewing(d, dir / "other.wav"));
    // Passing no file stops the preview. The selection remains, which is what the import below
    // relies on.
    d.preview_file(std::nullopt);
    EXPECT_FALSE(preview_running(d));

    b.import_selected(d);
    ASSERT_EQ(d.pending_imports.size(), 1u);
    EXPECT_EQ(d.pending_imports[0].placement, ImportPlacement::new_tracks());
    // A double click queues an import by itself. The same file is already waiting, and it is added
    // again rather than merged.
    b.double_click_file(take, d);
    EXPECT_EQ(d.pending_imports.size(), 2u);
}

} // namespace
} // namespace orvella::ui::test
