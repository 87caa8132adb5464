// The Browser pane over real folders: what a folder lists and in which
// order, how moving between folders treats the filter and the selection,
// and what clicking, listening and importing do to the open project.
#include "orvella/ui/browser/media_browser.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <fstream>
#include <set>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// One byte is enough because listing goes by the name and does not open the sound. The parent
// folder has to exist, since a stream does not create it.
void touch_file(const fs::path& file) { std::ofstream(file) << "x"; }

// Keeps the order of the listing and marks folders with a trailing slash, so one comparison covers
// names, kinds and order. The error check is not a fatal one because those cannot be used in a
// function that returns a value.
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
    // Names are compared in lower case, byte by byte. "b.wav" comes before "B2.wav" because the
    // full stop (0x2E) is below "2" (0x32), and the accented name comes last because its first
    // byte, 0xC3, is above "z" (0x7A). A byte that is not UTF-8 is shown as U+FFFD. The accented
    // literals are split because a hex escape would otherwise swallow the following "c" as another
    // digit.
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
        // A new folder for each case, so files from one case cannot show up in the listing of the
        // next.
        testing::TempDir dir;
        for (const auto& f : c.files)
            touch_file(dir / f);
        for (const auto& f : c.folders)
            fs::create_directory(dir / f);
        EXPECT_EQ(names_in(dir.path()), c.listed);
    }
}

TEST(MediaBrowser, ExtensionsAreCheckedByBytesAndAsciiCase) {
    struct Case {
        std::string name;
        bool listed;
    };
    // Only the part after the last full stop counts, and it must match as a whole. "a.txt.wav" is
    // accepted, while "a.wavwavwavwavwav" is not, although it begins with a known kind. ".wav" is
    // a name without an extension. The names with a stray byte or an accented letter show that
    // such bytes are neither dropped nor folded into a match.
    const Case cases[] = {
        { "a.wav", true },         { "a.WaV", true },        { "a.flac", true },      { "a", false },
        { ".wav", false },         { "a.", false },          { "a.wav.txt", false },  { "a.txt.wav", true },
        { "a.w\xFF" "av", false }, { "a.wavwavwavwavwav", false }, { "a.\xC3\x89" "av", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_listed_media_name(c.name), c.listed) << c.name;
}

TEST(MediaBrowser, MovingAboutEmptiesFilterAndSelectionRefreshKeepsThem) {
    testing::TempDir dir;
    fs::create_directory(dir / "Drums");
    touch_file(dir / "Drums" / "kick.wav");
    touch_file(dir / "Take.wav");

    MediaBrowser b;
    b.folder = dir.path();
    b.read_if_needed();
    ASSERT_EQ(b.entries.size(), 2u);
    // Puts visible values into both fields before each move, so that a cleared field can be told
    // from one that was never set. The selected path need not lie in the current folder.
    const auto with_choice = [&] {
        b.filter = "k";
        b.selected = dir / "Take.wav";
    };

    with_choice();
    touch_file(dir / "Later.wav");
    b.refresh();
    // After refresh() this call picks up the new file, giving three entries: the folder,
    // "Take.wav" and "Later.wav". The filter does not reduce `entries`; it matters only in
    // shown().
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
    // enter() changes the folder, and the entries are checked only after this read. Without it
    // they could still be those of the folder just left.
    b.read_if_needed();
    ASSERT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(b.entries[0].path, dir / "Drums" / "kick.wav");

    with_choice();
    b.go_up();
    EXPECT_EQ(b.folder, dir.path());
    EXPECT_TRUE(b.filter.empty());
    EXPECT_FALSE(b.selected);

    with_choice();
    // With no home folder known the call does nothing at all, so the filter is kept as well. Only
    // a real move clears it.
    b.go_home(std::nullopt);
    EXPECT_EQ(b.folder, dir.path());
    EXPECT_EQ(b.filter, "k");
    b.go_home(dir / "Drums");
    EXPECT_EQ(b.folder, dir / "Drums");
    EXPECT_TRUE(b.filter.empty());

    // Assigning the folder directly bypasses the clearing done by enter() and go_up(). At the root
    // there is no parent, and go_up() must leave the folder as it is.
    b.folder = "/";
    EXPECT_FALSE(b.has_parent());
    b.go_up();
    EXPECT_EQ(b.folder, fs::path("/"));
    b.folder = dir / "Drums";
    EXPECT_TRUE(b.has_parent());
}

TEST(MediaBrowser, EmptyUnreadableAndFilteredFolders) {
    testing::TempDir dir;
    MediaBrowser empty;
    empty.folder = dir.path();
    empty.read_if_needed();
    EXPECT_TRUE(empty.says_empty());

    // A folder that cannot be read is kept apart from an empty one: the error is set and
    // says_empty() stays false, so the pane does not call it empty.
    MediaBrowser missing;
    missing.folder = dir / "gone";
    missing.read_if_needed();
    ASSERT_TRUE(missing.listing_error);
    // The expected text is taken from the system's own error code, so the check does not depend on
    // how the platform words it.
    EXPECT_EQ(*missing.listing_error, std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_FALSE(missing.says_empty());

    touch_file(dir / "Take.WAV");
    touch_file(dir / "Vox.wav");
    MediaBrowser filtered;
    filtered.folder = dir.path();
    filtered.read_if_needed();
    // Set after the folder was read: shown() applies the filter to the entries already in memory,
    // so typing needs no new read.
    filtered.filter = "TAKE";
    ASSERT_EQ(filtered.shown().size(), 1u);
    EXPECT_EQ(filtered.shown()[0]->name, "Take.WAV");
    filtered.filter = "nothing";
    EXPECT_TRUE(filtered.shown().empty());
    EXPECT_FALSE(filtered.says_empty());
}

TEST(MediaBrowser, TheFilterIgnoresCaseOnBothSides) {
    testing::TempDir dir;
    touch_file(dir / "Kick.WAV");
    touch_file(dir / "Snare.wav");
    touch_file(dir / "\xC3\x89" "cho.wav");
    MediaBrowser b;
    b.folder = dir.path();
    b.read_if_needed();
    struct Case {
        const char* filter;
        std::vector<std::string> shown;
    };
    // The filter is looked for in the whole name with its extension, so ".WAV" finds all three
    // files and "kick.w" may run across the full stop. Case is also ignored for accented letters:
    // the filter with a small accented letter finds the name with the capital one. An empty filter
    // shows everything.
    const Case cases[] = {
        { "", { "Kick.WAV", "Snare.wav", "\xC3\x89" "cho.wav" } },
        { "kick.w", { "Kick.WAV" } },
        { "KICK", { "Kick.WAV" } },
        { ".WAV", { "Kick.WAV", "Snare.wav", "\xC3\x89" "cho.wav" } },
        { "\xC3\xA9" "CHO", { "\xC3\x89" "cho.wav" } },
        { "kicks", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        b.filter = c.filter;
        std::vector<std::string> names;
        for (const BrowserEntry* entry : b.shown())
            names.push_back(entry->name);
        std::sort(names.begin(), names.end()); // by bytes: the accented name last
        EXPECT_EQ(names, c.shown);
        EXPECT_FALSE(b.says_empty()) << "the empty text is for an empty folder, not an empty filter";
    }
}

TEST(MediaBrowser, TheMarkNeedsTheSamePathAndAPreviewThatLoadsOrSounds) {
    Rig rig;
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    struct Case {
        const char* preview;
        const char* file;
        bool armed;
        bool sounding;
        bool playing;
    };
    // The mark needs an equal path and a preview that is armed or sounding. Doubled slashes, "."
    // parts and a trailing slash do not matter, but upper case and a missing leading slash do. The
    // standard path comparison would not be enough, as it treats "/a/b.wav/" and "/a/./b.wav" as
    // different from "/a/b.wav".
    const Case cases[] = {
        { "/a/b.wav", "/a/b.wav", true, false, true },
        { "/a/b.wav", "/a/b.wav", false, true, true },
        { "/a/b.wav", "/a/b.wav", false, false, false }, // played out
        { "/a//b.wav", "/a/b.wav", false, true, true },
        { "/a/b.wav/", "/a/b.wav", true, false, true },
        { "/a/./b.wav", "/a/b.wav", true, false, true },
        { "/a/b.wav", "/a/c.wav", true, true, false },
        { "/a/b.wav", "/x/b.wav", true, true, false },
        { "a/b.wav", "/a/b.wav", true, true, false },
        { "/a/B.wav", "/a/b.wav", true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preview) + " against " + c.file);
        d.preview_path = c.preview;
        // The two flags cover different stretches of a preview: armed while it is asked for and
        // still loading, sounding while the engine plays it. Either one alone keeps the mark.
        d.preview_armed = c.armed;
        rig.engine->preview_sounding = c.sounding;
        EXPECT_EQ(previewing(d, c.file), c.playing);
        // This one does not look at the file, so it holds even for the cases where another file is
        // being compared.
        EXPECT_EQ(preview_running(d), c.armed || c.sounding);
    }
    // The last case left both flags set, so what ends the preview here is the missing path alone.
    d.preview_path.reset();
    EXPECT_FALSE(previewing(d, "/a/b.wav"));
    EXPECT_FALSE(preview_running(d)) << "no preview, whatever the audio side says";
}

TEST(MediaBrowser, RowIdsFollowThePathByItsComponents) {
    const std::uint32_t seed = 1234;
    // Paths that the pane treats as the same file must give the same id, or a row would lose its
    // identity when its path is spelled differently. The seed goes in as well, so equal paths
    // under different seeds do not collide.
    const auto id = [&](const char* path) { return file_row_id(seed, path); };
    EXPECT_EQ(id("a//b.wav"), id("a/b.wav"));
    EXPECT_EQ(id("/a/b.wav/"), id("/a/b.wav"));
    EXPECT_NE(id("/x/take.wav"), id("/y/take.wav")) << "one name in two folders";
    EXPECT_NE(id("/a/b.wav"), id("a/b.wav"));
    // Both paths have the same letters once the slashes are taken out. The ids differ only if the
    // borders between the components count.
    EXPECT_NE(id("/ab/c.wav"), id("/a/bc.wav"));
    EXPECT_NE(id("/a/b.wav"), file_row_id(seed + 1, "/a/b.wav"));
}

TEST(MediaBrowser, ClickingListeningAndImporting) {
    testing::TempDir dir;
    Rig rig;
    const fs::path take = write_tone(dir / "take.wav", 1, 48000, 4800);
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = dir.path();

    // Nothing is selected yet, so there is nothing to import and the call has to leave the queue
    // empty.
    b.import_selected(d);
    EXPECT_TRUE(d.pending_imports.empty()) << "Import waits for a click";

    b.click_file(take, d);
    EXPECT_EQ(b.selected, take);
    EXPECT_FALSE(preview_running(d));

    b.play_on_select = true;
    // The file is already selected, yet clicking it again starts the preview: what counts is the
    // click and not a change of selection.
    b.click_file(take, d);
    EXPECT_TRUE(preview_running(d)) << "Stop shows while the preview is asked for";
    EXPECT_TRUE(previewing(d, take));
    // Armed at once, although no load has been finished in this test. The pane can therefore show
    // the mark before the sound is there.
    EXPECT_TRUE(d.preview_armed);
    EXPECT_FALSE(previewing(d, dir / "other.wav"));
    // Passing no file stops the preview. The selection is not affected, which the import below
    // relies on.
    d.preview_file(std::nullopt);
    EXPECT_FALSE(preview_running(d));

    b.import_selected(d);
    ASSERT_EQ(d.pending_imports.size(), 1u);
    EXPECT_EQ(d.pending_imports[0].placement, ImportPlacement::new_tracks());
}

/** Two polls: the first takes the finished loads into the pool, the
    second starts what waited for them. */
void take_loads(Document& d) {
    d.poll();
    d.poll();
}

TEST(MediaBrowser, ADoubleClickSelectsListensAndImportsOnce) {
    testing::TempDir dir;
    Rig rig;
    const fs::path take = write_tone(dir / "take.wav", 1, 48000, 4800);
    const fs::path other = write_tone(dir / "other.wav", 1, 48000, 4800);
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    // A new project may already have tracks, so the final count is measured against this number
    // and not against zero.
    const std::size_t tracks = d.project().tracks.size();
    MediaBrowser b;
    b.folder = dir.path();

    // Without play on select: selected and imported in silence.
    b.double_click_file(take, d);
    EXPECT_EQ(b.selected, take);
    EXPECT_FALSE(d.preview_path);
    EXPECT_EQ(d.pending_imports.size(), 1u);

    // The click before the double click started the preview; the double
    // click leaves it running and imports the file once.
    b.play_on_select = true;
    b.click_file(other, d);
    // Taken after the click has started the preview. If the double click asked the engine again,
    // the counter would have moved and the sound would start over.
    const int stops = rig.engine->previews;
    b.double_click_file(other, d);
    EXPECT_EQ(b.selected, other);
    EXPECT_EQ(rig.engine->previews, stops) << "the preview is not started again";
    EXPECT_TRUE(previewing(d, other));
    ASSERT_EQ(d.pending_imports.size(), 2u);
    EXPECT_EQ(d.pending_imports[1].placement, ImportPlacement::new_tracks());

    // Double-clicked straight away (no click first): listened to as well.
    b.double_click_file(take, d);
    EXPECT_TRUE(previewing(d, take));
    EXPECT_EQ(d.pending_imports.size(), 3u);

    rig.load_all();
    take_loads(d);
    // Three imports were queued, two of them for the same file. Each gets its own track, so
    // importing a file twice does not merge the two.
    EXPECT_EQ(d.project().tracks.size(), tracks + 3) << "each double-clicked file on a track of its own";
}

TEST(MediaBrowser, AFileThatCannotBeDecodedIsReportedAndStaysSelected) {
    testing::TempDir dir;
    Rig rig;
    const fs::path bad = dir / "bad.wav";
    std::ofstream(bad) << "not a sound";
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = dir.path();
    b.play_on_select = true;
    b.click_file(bad, d);
    // Finishes the load of this one file. Decoding fails here, but the failure reaches the
    // document only with the polls that follow.
    rig.load("bad.wav");
    take_loads(d);
    ASSERT_EQ(d.notices.size(), 1u);
    EXPECT_TRUE(d.notices[0].text.starts_with("Cannot play " + bad.string() + ": ")) << d.notices[0].text;
    EXPECT_EQ(b.selected, bad);
    // The failed load also ends the armed state, so the row loses its mark and does not wait for a
    // sound that cannot come. The selection is left alone.
    EXPECT_FALSE(previewing(d, bad));
}

TEST(MediaBrowser, TheRealEngineStopsOneFileBeforeTheNextAndDropsTheMarkWhenDone) {
    testing::TempDir dir;
    Rig rig;
    DocumentEnv env = rig.env();
    // Replaces the factory in the rig's environment before the document is created, so the
    // document builds a working engine whose output can be read block by block.
    env.make_engine = [] { return make_engine_link(); };
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, std::move(env));
    ASSERT_NE(d.engine->handle(), nullptr);
    constexpr std::size_t block = 256;
    auto processor = d.build_processor(48000, block);
    ASSERT_NE(processor, nullptr);
    // The engine is given the project before the first block is processed, so that the blocks
    // below run against a known state.
    d.engine->handle()->update_project(d.project(), std::nullopt, *d.media_pool);
    engine::AudioBuffers buffers(2, 2, block);

    // 0.3 s at one level, a longer file at twice it.
    const fs::path first = write_level(dir / "first.wav", 0.125f, 14400);
    const fs::path second = write_level(dir / "second.wav", 0.25f, 48000);
    MediaBrowser b;
    b.folder = dir.path();
    b.play_on_select = true;

    // What a block played: the distinct left-channel values, rounded.
    const auto play_block = [&] {
        processor->process(buffers.block(block));
        std::set<long> values;
        for (std::size_t i = 0; i < block; ++i)
            values.insert(std::lround(buffers.output[0][i] * 1e4f));
        return values;
    };

    b.click_file(first, d);
    EXPECT_TRUE(previewing(d, first)) << "marked while it loads";
    EXPECT_EQ(play_block(), std::set<long>{ 0 });
    rig.load_all();
    take_loads(d);
    EXPECT_TRUE(previewing(d, first));
    // The actual level is read from the output and not assumed, so the test does not depend on the
    // gain between file and output. A single value also shows that the sound fills the block from
    // its first sample.
    const std::set<long> first_block = play_block();
    ASSERT_EQ(first_block.size(), 1u);
    const long first_level = *first_block.begin();
    ASSERT_NE(first_level, 0) << "the first file sounds";

    // With the block before, eleven blocks of 256 make 2816 frames, well inside the 14400 of the
    // file, so the sound must not have ended yet.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(play_block(), std::set<long>{ first_level });
    b.click_file(second, d);
    EXPECT_FALSE(previewing(d, first));
    EXPECT_TRUE(previewing(d, second));
    EXPECT_EQ(play_block(), std::set<long>{ 0 }) << "the first stops before the second has loaded";
    rig.load_all();
    take_loads(d);
    const std::set<long> second_block = play_block();
    ASSERT_EQ(second_block.size(), 1u);
    EXPECT_NE(*second_block.begin(), first_level);
    EXPECT_NE(*second_block.begin(), 0);

    // The short file again, played to its end: the mark goes with the sound.
    b.click_file(first, d);
    rig.load_all();
    take_loads(d);
    std::size_t played = 0;
    // The loop ends when the mark disappears, and no poll is needed for that. The limit of 48000
    // frames keeps it from running forever if the mark should stay.
    while (previewing(d, first) && played < 48000) {
        const std::set<long> values = play_block();
        EXPECT_FALSE(values.count(*second_block.begin())) << "no block holds the other file";
        played += block;
    }
    // 14400 frames fill 56 blocks and 64 frames of another, so the mark has to last 57 blocks:
    // (14400 + 255) / 256 * 256 = 14592.
    EXPECT_EQ(played, (14400 + block - 1) / block * block) << "marked exactly while it sounded";
    EXPECT_FALSE(preview_running(d)) << "Stop goes with it";
    EXPECT_EQ(play_block(), std::set<long>{ 0 });
}

/** Whether the frame drew `glyph`: a vertex at its top-left and one at its
    bottom-right texture corner. */
bool glyph_drawn(const ImDrawData* data, const ImFontGlyph* glyph) {
    // A glyph is drawn as a rectangle whose corners carry its texture coordinates unchanged, so
    // they can be compared for equality. A glyph cut off by the clip area could have other
    // coordinates and would not be found. The two corners are looked for separately across all
    // draw lists.
    bool top_left = false, bottom_right = false;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            top_left = top_left || (v.uv.x == glyph->U0 && v.uv.y == glyph->V0);
            bottom_right = bottom_right || (v.uv.x == glyph->U1 && v.uv.y == glyph->V1);
        }
    return top_left && bottom_right;
}

TEST(MediaBrowserPane, HeaderAndFolderSymbolsAreTheIconFontsOwnGlyphs) {
    testing::TempDir dir;
    fs::create_directory(dir / "Drums");
    touch_file(dir / "Take.WAV");
    Rig rig;
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = dir.path();
    editors::testing::Harness h({ 600.0f, 400.0f });
    ImFont* font = nullptr;
    const auto body = [&](editors::Ui& ui) {
        // The font is fetched inside the frame because that is when the library has a current
        // font. The pointer is kept for the glyph lookups after the frame.
        font = ImGui::GetFont();
        media_browser_pane(ui, b, d, dir.path());
    };
    const ImDrawData* data = h.frame(body);
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* name;
        ImWchar point;
    };
    const Case cases[] = {
        { "parent", 0x2B06 }, { "refresh", 0x27F3 }, { "home", 0xE90D }, { "folder", 0xE90E },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This lookup returns null for a missing glyph, where the ordinary one returns the
        // fallback. A missing symbol therefore fails here and is not mistaken for the replacement
        // box.
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(c.point);
        ASSERT_NE(glyph, nullptr);
        EXPECT_NE(glyph, font->FallbackGlyph);
        // An invisible glyph produces no vertices, so the search in the draw data would fail for
        // it without saying why.
        EXPECT_TRUE(glyph->Visible);
        EXPECT_TRUE(glyph_drawn(data, glyph));
    }
    // The texts hold exactly those points.
    EXPECT_EQ(std::string(k_parent_symbol), "\u2B06");
    EXPECT_EQ(std::string(k_refresh_symbol), "\u27F3");
    EXPECT_EQ(std::string(editors::house_icon), "\uE90D");
    EXPECT_EQ(std::string(editors::folder_icon), "\uE90E");
}

TEST(MediaBrowserPane, ParentIsDisabledAtTheRootAndFoldersOpenOnAClick) {
    testing::TempDir dir;
    fs::create_directory(dir / "Drums");
    Rig rig;
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = "/";
    editors::testing::Harness h({ 600.0f, 400.0f });
    const auto body = [&](editors::Ui& ui) { media_browser_pane(ui, b, d, dir.path()); };
    // One frame has to run before the click so that the button has been laid out and can receive
    // the pointer.
    h.frame(body);
    h.click({ 6.0f, 6.0f }); // ⬆, the first button
    h.frames_until_idle(body);
    EXPECT_EQ(b.folder, fs::path("/"));

    // The same point is clicked again, now in a folder with a parent. The move then shows that the
    // first click was ignored because of the root and not because it missed the button.
    b.folder = dir / "Drums";
    b.filter = "x";
    h.click({ 6.0f, 6.0f });
    h.frames_until_idle(body);
    EXPECT_EQ(b.folder, dir.path());
    EXPECT_TRUE(b.filter.empty());
}

TEST(MediaBrowserPane, AnUnreadableFolderShowsItsErrorInTheErrorColour) {
    testing::TempDir dir;
    Rig rig;
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = dir / "gone";
    editors::testing::Harness h({ 600.0f, 400.0f });
    const auto body = [&](editors::Ui& ui) { media_browser_pane(ui, b, d, std::nullopt); };
    // The first frame lets the pane try to read the folder, and the recorded frame after it shows
    // the outcome.
    h.frame(body);
    const std::string message = std::make_error_code(std::errc::no_such_file_or_directory).message();
    std::vector<editors::Rgba> colors;
    for (const auto& shape : h.record(body))
        if (shape.kind == editors::Shape::Kind::Text && shape.text == message)
            colors.push_back(shape.fill);
    // Comparing the whole list checks two things at once: the message is painted exactly once, and
    // in the error colour.
    EXPECT_EQ(colors, std::vector<editors::Rgba>{ h.ui().style().visuals.error });
}

/** The Listen button's symbol as painted: the play triangle (a closed
    three-point path) or the stop square (a filled rectangle), its colour
    and its bounds. */
struct ListenSymbol {
    editors::Symbol symbol = editors::Symbol::GoToStart;
    editors::Rgba color{};
    editors::Rect bounds{};
};

std::optional<ListenSymbol> listen_symbol(const editors::PaintRecording& shapes) {
    // Returns the first match in paint order, which is enough because the test's folder holds a
    // single file. The square is recognised by its green fill, since the pane may paint other
    // rectangles, while the triangle is recognised by its form in whatever colour it has.
    for (const auto& shape : shapes) {
        if (shape.kind == editors::Shape::Kind::Path && shape.closed && shape.points.size() == 3) {
            // Starts as an empty rectangle at the first point and grows over the others. Starting
            // at the origin would stretch the bounds up to the corner of the window.
            editors::Rect r{ shape.points[0], shape.points[0] };
            for (const auto& p : shape.points)
                r = { { std::min(r.min.x, p.x), std::min(r.min.y, p.y) }, { std::max(r.max.x, p.x), std::max(r.max.y, p.y) } };
            return ListenSymbol{ editors::Symbol::Play, shape.fill, r };
        }
        if (shape.kind == editors::Shape::Kind::Rect && shape.fill == editors::Rgba::rgb(86, 196, 110))
            return ListenSymbol{ editors::Symbol::Stop, shape.fill, shape.rect };
    }
    return std::nullopt;
}

TEST(MediaBrowserPane, TheListenButtonPaintsPlayOrStopAndSwitchesThePreview) {
    editors::set_theme(editors::dark_palette());
    testing::TempDir dir;
    const fs::path take = write_tone(dir / "Take.WAV", 1, 48000, 480);
    Rig rig;
    Document d = Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, rig.env());
    MediaBrowser b;
    b.folder = dir.path();
    struct Case {
        const char* name;
        bool dark;
        bool previewed;
        editors::Symbol symbol;
        editors::Rgba color;
    };
    // The idle colour depends on the theme, but the green of the stop square does not, so both
    // themes expect the same value for it.
    const Case cases[] = {
        { "dark, idle: grey play", true, false, editors::Symbol::Play, editors::Rgba::rgb(134, 142, 156) },
        { "light, idle: dark grey play", false, false, editors::Symbol::Play, editors::Rgba::rgb(52, 56, 64) },
        { "previewed: green stop", true, true, editors::Symbol::Stop, editors::Rgba::rgb(86, 196, 110) },
        { "previewed on a light theme: green stop", false, true, editors::Symbol::Stop,
          editors::Rgba::rgb(86, 196, 110) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editors::testing::Harness h({ 600.0f, 400.0f });
        h.ui().set_visuals(editors::apply_visuals(c.dark ? editors::dark_palette() : editors::light_palette()));
        // The document is shared by all cases, and the click at the end of each one switches the
        // preview. Every case therefore sets its own starting state. No load is finished in this
        // test, so the armed state alone must bring up the stop square.
        d.preview_file(c.previewed ? std::optional<fs::path>(take) : std::nullopt);
        const auto body = [&](editors::Ui& ui) { media_browser_pane(ui, b, d, std::nullopt); };
        h.frame(body);
        const auto painted = listen_symbol(h.record(body));
        ASSERT_TRUE(painted);
        EXPECT_EQ(painted->symbol, c.symbol);
        EXPECT_EQ(painted->color, c.color);
        // Inside the 18-point square less 4 points each side.
        EXPECT_LE(painted->bounds.width(), 10.0f);
        EXPECT_LE(painted->bounds.height(), 10.0f);

        // A click on the button switches the preview.
        h.click(painted->bounds.center());
        h.frames_until_idle(body);
        // The click turns an idle file on and a previewed one off, so the result is the opposite
        // of the state the case began with.
        EXPECT_EQ(previewing(d, take), !c.previewed);
    }
}

} // namespace
} // namespace orvella::ui::test
