/*
 * Checks what copy, cut, paste and clone do to a clip clipboard, by running the commands on small
 * projects built in memory. Copy and cut read the view's selection or time range and fill the
 * view's clipboard with rows and times relative to what was taken; paste adds those clips back
 * from a given position and row. Clips name their media by a source id, so the tests also follow
 * how sources travel between saved and unsaved projects. Undo steps, selection and range are
 * checked beside the clips, because the commands change them as well.
 */
#include "support/document_fixture.hpp"
#include "support/clip_fixtures.hpp"

#include "orvella/ui/timeline/menus/clip_clipboard.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using test::place;

namespace fs = std::filesystem;
using test::Rig;

// Highest start a pasted clip may get, in samples. The clamping test further down uses it as the
// expected value, so it must agree with the limit that paste applies.
constexpr std::uint64_t k_cap = std::uint64_t{ 1 } << 40;

// Offset, fades, notes and the rest keep the defaults of Clip. Many tests pass source 0, an id
// with no entry in their project's sources, where the media does not matter.
Clip audio_clip(std::uint64_t id, std::uint64_t source, std::uint64_t start, std::uint64_t length) {
    Clip c;
    c.id = id;
    c.source = source;
    c.start = start;
    c.length = length;
    return c;
}

// A document with the view that shows it, since the commands take both. The order of the members
// matters: they are initialised as declared and the view is created from the document, so swapping
// them would hand an unset pointer to TimelineView::create.
struct Tab {
    std::shared_ptr<Document> document;
    TimelineView view;

    // Takes the project over by move. A path makes the document a saved one, whose folder is where
    // relative source paths start; std::nullopt makes it an unsaved one.
    Tab(Rig& rig, Project project, std::optional<fs::path> file)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::move(file), AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {}
    const Project& project() const { return document->project(); }
    // Takes a position in the track list, not a track id. A position the project lacks makes at()
    // throw, which fails the test instead of reading past the end.
    const Track& track(std::size_t i) const { return *project().tracks.at(i); }
};

// Members are destroyed in reverse order, so the temporary folder is still there while the rig
// goes. PasteTest builds its own paths from dir, which works because a base class is complete
// before the members of a derived one.
class ClipClipboardTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    Rig rig;
};

// ---- copy ------------------------------------------------------------------

TEST_F(ClipClipboardTest, CopyOfTheSelectionKeepsRowsAndTimesRelative) {
    Project p = Project::create("Copy", 48000);
    std::vector<std::uint64_t> t;
    for (int i = 0; i < 5; ++i)
        t.push_back(p.add_track("T" + std::to_string(i)));
    place(p, t[2], { audio_clip(100, 0, 1000, 300), audio_clip(101, 0, 1500, 200) });
    place(p, t[4], { audio_clip(102, 0, 3000, 500) });
    place(p, t[0], { audio_clip(103, 0, 0, 900) }); // not selected
    Tab tab(rig, std::move(p), std::nullopt);
    // Listed in the reverse of the expected order, so a clipboard that merely followed the
    // selection would fail. The clips come out by their place on the timeline.
    tab.view.selected_clips = { 102, 101, 100 };

    copy_command(tab.view, *tab.document);

    const ClipClipboard& b = tab.view.clipboard;
    ASSERT_EQ(b.clips.size(), 3u);
    // The earliest selected start, 1000, becomes 0, so 1500 turns into 500 and 3000 into 2000. The
    // topmost selected row, T2, becomes row 0 and T4 row 2, the empty T3 still counting. T0 has no
    // influence, though it lies higher and starts earlier.
    const std::uint64_t ids[] = { 100, 101, 102 }, rows[] = { 0, 0, 2 }, starts[] = { 0, 500, 2000 };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.clips[i].clip.id, ids[i]);
        EXPECT_EQ(b.clips[i].row_offset, rows[i]);
        EXPECT_EQ(b.clips[i].clip.start, starts[i]);
    }
    // From the earliest start to the latest end: clip 102 ends at 3000 + 500 = 3500, and 3500 -
    // 1000 = 2500.
    EXPECT_EQ(b.span, 2500u);
    EXPECT_EQ(b.sample_rate, 48000u);
    // The clips name source 0, which the project does not hold, so there is no source to carry
    // along.
    EXPECT_TRUE(b.sources.empty());
    EXPECT_TRUE(tab.document->history.undo_stack.empty());
}

TEST_F(ClipClipboardTest, CopyOfARangeTakesOnlyWhatLiesInsideAndLeavesTheProject) {
    Project p = Project::create("Copy", 48000);
    const auto a = p.add_track("A");
    const auto b = p.add_track("B");
    // Clip 50 runs from 5000 to 15000, so the range from 10000 to 20000 holds its last 5000
    // samples. Clip 51 starts past the end of the range.
    place(p, b, { audio_clip(50, 0, 5000, 10000), audio_clip(51, 0, 30000, 100) });
    Tab tab(rig, std::move(p), std::nullopt);
    const Project before = tab.project();
    tab.view.range = TimeRange{ { a, b }, 10000, 20000 };

    copy_command(tab.view, *tab.document);

    const ClipClipboard& c = tab.view.clipboard;
    ASSERT_EQ(c.clips.size(), 1u);
    EXPECT_EQ(c.clips[0].clip.start, 0u);
    EXPECT_EQ(c.clips[0].clip.length, 5000u);
    EXPECT_EQ(c.clips[0].clip.offset, 5000u) << "the copy plays the clip's second half";
    EXPECT_EQ(c.clips[0].row_offset, 1u) << "rows count from the range's top track, A";
    // With a range, the span is the width of the range, 20000 - 10000, and not the 5000 samples of
    // clip found in it. Paste works out its end from the span, so the empty tail of a range
    // counts.
    EXPECT_EQ(c.span, 10000u);
    // The clip that sticks out of the range is cut to size in the clipboard alone; the one in the
    // project is not split.
    EXPECT_EQ(tab.project(), before);
    EXPECT_TRUE(tab.document->history.undo_stack.empty());
    EXPECT_TRUE(tab.view.range.has_value());
}

TEST_F(ClipClipboardTest, CopyingNothingKeepsTheClipboard) {
    Project p = Project::create("Copy", 48000);
    const auto bus = p.add_track("Bus");
    p.track_mut(bus)->kind = TrackKind::Bus;
    const auto inner = p.add_track("Inner");
    ASSERT_EQ(p.set_output(inner, bus), RoutingError::Ok);
    // Inner is routed to Bus, so folding Bus hides Inner's row. Copy goes by the rows in view and
    // passes over clips on hidden ones.
    p.track_mut(bus)->collapsed = true;
    const auto open = p.add_track("Open");
    place(p, inner, { audio_clip(60, 0, 0, 1000) });
    place(p, open, { audio_clip(61, 0, 50000, 1000) });
    Tab tab(rig, std::move(p), std::nullopt);

    ClipClipboard earlier;
    // Row 3, span 77 and a rate unlike the project's make a clipboard that none of the cases could
    // produce, so even a partial rewrite shows up in the comparison.
    earlier.clips.push_back({ 3, audio_clip(9, 0, 7, 8) });
    earlier.span = 77;
    earlier.sample_rate = 44100;

    struct Case {
        const char* what;
        std::optional<TimeRange> range;
        std::vector<std::uint64_t> selected;
    };
    // In the fourth case clip 61 is selected but starts at 50000, outside the range. The range
    // takes precedence, and finding nothing in it does not fall back to the selection.
    const Case cases[] = {
        { "nothing selected, no range", std::nullopt, {} },
        { "only a clip inside a folded bus", std::nullopt, { 60 } },
        { "a selected id that names no clip", std::nullopt, { 999 } },
        { "a range with no clip inside", TimeRange{ { open }, 1000, 2000 }, { 61 } },
        { "a range over the folded track only", TimeRange{ { inner }, 0, 1000 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, or one case that overwrote it would make the following ones
        // fail too.
        tab.view.clipboard = earlier;
        tab.view.range = c.range;
        tab.view.selected_clips = c.selected;
        copy_command(tab.view, *tab.document);
        EXPECT_EQ(tab.view.clipboard, earlier);
    }
}

// ---- cut -------------------------------------------------------------------

TEST_F(ClipClipboardTest, CutOfAnEmptyRangeInShuffleStillClosesTheGap) {
    Project p = Project::create("Cut", 48000);
    const auto a = p.add_track("A");
    const auto b = p.add_track("B");
    place(p, a, { audio_clip(70, 0, 30000, 1000) });
    place(p, b, { audio_clip(71, 0, 30000, 1000) });
    Tab tab(rig, std::move(p), std::nullopt);
    tab.view.range = TimeRange{ { a }, 10000, 20000 };

    // The last argument turns on shuffle, where later material on the range's tracks moves left.
    // The range is 10000 wide, so A's clip goes from 30000 to 20000, and the edit makes an undo
    // step even though there was no clip to take.
    cut_command(tab.view, *tab.document, true);

    EXPECT_FALSE(tab.view.range.has_value());
    EXPECT_TRUE(tab.view.clipboard.clips.empty());
    EXPECT_EQ(tab.track(0).clips.at(0).start, 20000u);
    EXPECT_EQ(tab.track(1).clips.at(0).start, 30000u) << "B is not a range track";
    ASSERT_EQ(tab.document->history.undo_stack.size(), 1u);
    EXPECT_EQ(tab.document->history.undo_stack.back().label, "Cut");
}

TEST_F(ClipClipboardTest, CutRemovesEverySelectedClipAlsoOnFoldedTracks) {
    Project p = Project::create("Cut", 48000);
    const auto bus = p.add_track("Bus");
    p.track_mut(bus)->kind = TrackKind::Bus;
    const auto inner = p.add_track("Inner");
    ASSERT_EQ(p.set_output(inner, bus), RoutingError::Ok);
    p.track_mut(bus)->collapsed = true;
    const auto open = p.add_track("Open");
    place(p, inner, { audio_clip(80, 0, 0, 1000) });
    place(p, open, { audio_clip(81, 0, 1000, 500), audio_clip(82, 0, 4000, 500) });
    Tab tab(rig, std::move(p), std::nullopt);
    // Clip 80 sits on the folded track, clip 81 on the open one. Cut copies by the rows in view
    // but removes by the selection, so 80 leaves the project without reaching the clipboard.
    tab.view.selected_clips = { 80, 81 };

    cut_command(tab.view, *tab.document, true);

    ASSERT_EQ(tab.view.clipboard.clips.size(), 1u) << "the folded clip is not copied";
    EXPECT_EQ(tab.view.clipboard.clips[0].clip.id, 81u);
    EXPECT_TRUE(tab.view.selected_clips.empty());
    EXPECT_TRUE(tab.project().track(inner)->clips.empty());
    ASSERT_EQ(tab.project().track(open)->clips.size(), 1u);
    // Clip 81 covered 1000 to 1500, so clip 82 moves left by those 500 samples, from 4000 to 3500.
    EXPECT_EQ(tab.project().track(open)->clips[0].start, 3500u) << "shuffle closes the cut clip's gap";
    EXPECT_EQ(tab.document->history.undo_stack.size(), 1u);

    // Nothing selected: nothing happens, the clipboard stays.
    cut_command(tab.view, *tab.document, false);
    EXPECT_EQ(tab.document->history.undo_stack.size(), 1u);
    EXPECT_EQ(tab.view.clipboard.clips.size(), 1u);
}

// ---- paste -------------------------------------------------------------------

/** A song with one real file, copied from a project of `rate`. */
class PasteTest : public ClipClipboardTest {
protected:
    // Names where the song would be saved. Of the two tones below, one lies under this folder, so
    // a saved song can name it relatively, and the other lies outside. The numbers given to
    // write_tone are channels, rate and frames, the same order as in the Source entries built from
    // them.
    fs::path song_file = dir / "Song" / "Song.kesto";
    fs::path inside = test::write_tone(dir / "Song" / "Audio Files" / "loop.wav", 2, 44100, 44100);
    fs::path outside = test::write_tone(dir / "elsewhere" / "hit.wav", 1, 44100, 4410);

    /** Copies a clip of `inside` (start 1000) and one of `outside` (start
        3000, one row down) from an unsaved project of `rate`. */
    ClipClipboard copied_from(std::uint32_t rate) {
        // The clipboard keeps 5 and 6, the ids of this project, as keys for its sources; paste
        // finds or makes ids in the target project. The clips reach from 1000 to 4000, so the
        // clipboard holds starts 0 and 2000 and a span of 3000.
        Project p = Project::create("Source", rate);
        const auto a = p.add_track("A");
        const auto b = p.add_track("B");
        p.sources[5] = Source{ FilePath(inside), 2, 44100, 44100 };
        p.sources[6] = Source{ FilePath(outside), 1, 44100, 4410 };
        place(p, a, { audio_clip(20, 5, 1000, 2000) });
        place(p, b, { audio_clip(21, 6, 3000, 1000) });
        Tab tab(rig, std::move(p), std::nullopt);
        tab.view.selected_clips = { 20, 21 };
        copy_command(tab.view, *tab.document);
        // Returned by value, as the tab and its unsaved document end with this function. What a
        // paste needs must therefore be in the clipboard itself, the paths of the sources
        // included.
        return tab.view.clipboard;
    }
};

// A file a render made goes with its project when that ends without a save
// naming it. Copied out, a clip of it may have been pasted into another
// project, which plays it from there: the copy keeps the file.
TEST_F(PasteTest, ACopiedClipKeepsTheRenderedFileItPlaysWhenItsProjectEndsUnsaved) {
    // The file is written anew in both rounds, because the first round, without a copy, ends with
    // it deleted.
    for (const bool copied : { false, true }) {
        SCOPED_TRACE(copied ? "copied" : "not copied");
        const fs::path made = test::write_tone(
            dir / "Song" / "Audio Files" / "Keys _consolidated_ 1.wav", 2, 44100, 4410);
        {
            Project p = Project::create("Song", 44100);
            const auto a = p.add_track("A");
            p.sources[5] =
                Source{ FilePath("Audio Files/Keys _consolidated_ 1.wav"), 2, 44100, 4410 };
            place(p, a, { audio_clip(20, 5, 0, 4410) });
            Tab from(rig, std::move(p), song_file);
            // Registers the file as a render that no save has named yet, which makes the document
            // remove it on ending. The document ends with the block around it, so the check for
            // the file has to come after that block.
            from.document->unsaved_renders.add(made);
            from.view.selected_clips = { 20 };
            if (copied)
                copy_command(from.view, *from.document);
        }
        EXPECT_EQ(fs::exists(made), copied);
    }
}

TEST_F(PasteTest, SourcesAreStoredRelativeInASavedProjectAbsoluteInAnUnsavedOneAndAddedOnce) {
    const ClipClipboard board = copied_from(48000);
    ASSERT_EQ(board.sources.size(), 2u);
    EXPECT_EQ(board.sources.at(5).path, FilePath(inside));

    struct Case {
        const char* what;
        std::optional<fs::path> file;
        FilePath inside_as, outside_as;
    };
    // The saved project names loop.wav from its own folder, while hit.wav lies elsewhere and keeps
    // its absolute path. An unsaved project has no folder to start from, so both stay absolute.
    const Case cases[] = {
        { "saved", song_file, FilePath("Audio Files/loop.wav"), FilePath(outside) },
        { "unsaved", std::nullopt, FilePath(inside), FilePath(outside) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = Project::create("Song", 48000);
        p.add_track("One");
        p.add_track("Two");
        Tab tab(rig, std::move(p), c.file);
        tab.view.clipboard = board;

        const auto end = paste_command(tab.view, *tab.document, 48000, 0, "Paste");
        ASSERT_EQ(end, std::optional<std::uint64_t>(48000 + 3000));
        // Pasting at the returned end puts the second copy straight behind the first: it starts at
        // 48000 + 3000 = 51000 and ends at 54000.
        const auto again = paste_command(tab.view, *tab.document, *end, 0, "Paste");
        EXPECT_EQ(again, std::optional<std::uint64_t>(48000 + 6000));

        const Project& pr = tab.project();
        ASSERT_EQ(pr.sources.size(), 2u) << "the second paste reuses both sources";
        // Walked in map order instead of by fixed ids, as the ids come from the target project.
        // The first entry belongs to the clip on row 0, since sources are added while the clips
        // are taken in order.
        const auto& first = *pr.sources.begin();
        const auto& second = *std::next(pr.sources.begin());
        EXPECT_EQ(first.second.path, c.inside_as);
        EXPECT_EQ(second.second.path, c.outside_as);
        EXPECT_EQ(first.second.frames, 44100u);
        EXPECT_EQ(first.second.channels, 2u);
        EXPECT_EQ(second.second.sample_rate, 44100u);

        ASSERT_EQ(tab.track(0).clips.size(), 2u);
        ASSERT_EQ(tab.track(1).clips.size(), 2u);
        EXPECT_EQ(tab.track(0).clips[0].source, first.first);
        EXPECT_EQ(tab.track(0).clips[1].source, first.first);
        EXPECT_EQ(tab.track(1).clips[1].source, second.first);
        EXPECT_EQ(tab.track(0).clips[0].start, 48000u);
        EXPECT_EQ(tab.track(1).clips[0].start, 50000u);
        EXPECT_EQ(tab.track(0).clips[1].start, 51000u);
        EXPECT_EQ(tab.document->history.undo_stack.size(), 2u);
        EXPECT_EQ(tab.view.clipboard, board) << "paste never changes the clipboard";
    }
}

TEST_F(PasteTest, AProjectHoldingTheFileUnderARelativePathKeepsItsSource) {
    Project p = Project::create("Song", 48000);
    p.add_track("One");
    p.add_track("Two");
    // The same file as the clipboard's loop.wav, spelled with an extra dot. Comparing the path
    // texts would miss the match and add a second entry; the paths have to be resolved against the
    // song's folder first.
    p.sources[3] = Source{ FilePath("Audio Files/./loop.wav"), 2, 44100, 44100 };
    // Keeps new ids clear of source 3 and makes those checked below predictable. Clips and sources
    // draw from this one counter.
    p.next_id = 4;
    Tab tab(rig, std::move(p), song_file);
    tab.view.clipboard = copied_from(48000);

    ASSERT_TRUE(paste_command(tab.view, *tab.document, 0, 0, "Paste"));
    const Project& pr = tab.project();
    ASSERT_EQ(pr.sources.size(), 2u);
    EXPECT_EQ(tab.track(0).clips.at(0).source, 3u);
    // Ids in the order the paste takes them: clip 1's id, then the new
    // source of clip 2, then clip 2's id.
    EXPECT_EQ(tab.track(0).clips.at(0).id, 4u);
    EXPECT_EQ(tab.track(1).clips.at(0).source, 5u);
    EXPECT_EQ(tab.track(1).clips.at(0).id, 6u);
    EXPECT_EQ(tab.view.selected_clips, (std::vector<std::uint64_t>{ 4, 6 }));
}

TEST_F(PasteTest, ACopyFromASavedProjectCarriesAbsolutePathsToAnotherFolder) {
    Project p = Project::create("Song", 48000);
    const auto a = p.add_track("A");
    p.sources[5] = Source{ FilePath("Audio Files/loop.wav"), 2, 44100, 44100 };
    place(p, a, { audio_clip(20, 5, 0, 2000) });
    Tab from(rig, std::move(p), song_file);
    // Takes 1000 samples out of the middle of the clip. Its start becomes 0 in the clipboard and
    // its offset 500, and the paste below has to carry both over.
    from.view.range = TimeRange{ { a }, 500, 1500 };
    copy_command(from.view, *from.document);
    ASSERT_EQ(from.view.clipboard.sources.size(), 1u);
    // The project stores this path relative to the song's folder. Copy resolves it, because a
    // relative path would point somewhere else once pasted into a project saved in another folder.
    EXPECT_EQ(from.view.clipboard.sources.at(5).path, FilePath(inside));
    EXPECT_EQ(from.view.clipboard.span, 1000u);

    Project q = Project::create("Other", 48000);
    q.add_track("One");
    Tab to(rig, std::move(q), dir / "Other" / "Other.kesto");
    to.view.clipboard = from.view.clipboard;
    EXPECT_EQ(paste_command(to.view, *to.document, 0, 0, "Paste"), std::optional<std::uint64_t>(1000));
    ASSERT_EQ(to.project().sources.size(), 1u);
    EXPECT_EQ(to.project().sources.begin()->second.path, FilePath(inside)) << "outside its folder: absolute";
    const Clip& pasted = to.track(0).clips.at(0);
    EXPECT_EQ(pasted.start, 0u);
    EXPECT_EQ(pasted.offset, 500u);
    EXPECT_EQ(pasted.length, 1000u);
}

TEST_F(PasteTest, ARateChangeScalesEveryPositionRoundingHalvesAwayAndTruncatesTheSpan) {
    // The clipboard is built by hand so that every scaled field has a known value.
    auto board_at = [](std::uint32_t rate, std::uint64_t v, std::uint64_t length, std::uint64_t span) {
        // One value v goes into many fields, so a single expected number serves them. The span is
        // given apart because it is truncated where positions are rounded.
        ClipClipboard b;
        Clip audio = audio_clip(1, 0, v, length);
        audio.offset = v;
        audio.fade_in = v;
        audio.fade_out = v;
        Clip midi = audio_clip(2, 0, v, v);
        // The second note has length 0. It tells a rescaled paste, which lifts it to 1, from one
        // at an equal or unrecorded rate, which keeps it.
        midi.notes = Shared<NoteList>(NoteList{ Note{ v, v, 60, 100 }, Note{ v, 0, 61, 100 } });
        midi.controls = Shared<ControlList>(ControlList{ ControlPoint{ v, 7, 0.5f, 0 } });
        b.clips = { { 0, audio }, { 1, midi } };
        b.span = span;
        b.sample_rate = rate;
        return b;
    };
    struct Case {
        std::uint32_t from, to;
        std::uint64_t v, length, span;
        std::uint64_t v_scaled, length_scaled, span_scaled;
    };
    // A value scales by to / from. With 240 from 48000 to 44100 that is 220.5, giving 221 for the
    // fields and 220 for the span. In the last two rows nothing is scaled: a rate of 0 gives no
    // ratio, and equal rates need none.
    const Case cases[] = {
        { 44100, 48000, 44100, 441000, 44106, 48000, 480000, 48006 }, // span 48006.53 truncated
        { 44100, 48000, 6, 441000, 6, 7, 480000, 6 },                 // 6.53 rounds up, truncates down
        { 48000, 44100, 240, 480000, 240, 221, 441000, 220 },         // 220.5: half away from zero
        { 48000, 44100, 0, 0, 0, 0, 1, 0 },                           // lengths of 0 become 1
        { 0, 44100, 240, 1000, 240, 240, 1000, 240 },                 // no rate recorded: as stored
        { 48000, 48000, 241, 1000, 17, 241, 1000, 17 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + ", v " + std::to_string(c.v));
        Project p = Project::create("Song", c.to);
        p.add_track("One");
        p.add_track("Two");
        Tab tab(rig, std::move(p), std::nullopt);
        tab.view.clipboard = board_at(c.from, c.v, c.length, c.span);
        const bool rescaled = c.from != 0 && c.from != c.to;

        const auto end = paste_command(tab.view, *tab.document, 1000, 0, "Paste");
        // The returned end is position plus span and takes no account of the clips. In the last
        // case the span is 17 while the clips reach well past it, and the result is still 1017.
        EXPECT_EQ(end, std::optional<std::uint64_t>(1000 + c.span_scaled));
        // Expected length of the MIDI clip and its first note, both stored as v. The floor of 1
        // matters in the case where v is 0.
        const std::uint64_t length = std::max<std::uint64_t>(c.v_scaled, 1);
        const Clip& audio = tab.track(0).clips.at(0);
        EXPECT_EQ(audio.start, 1000 + c.v_scaled);
        EXPECT_EQ(audio.offset, c.v_scaled);
        EXPECT_EQ(audio.length, c.length_scaled);
        EXPECT_EQ(audio.fade_in, c.v_scaled);
        EXPECT_EQ(audio.fade_out, c.v_scaled);
        const Clip& midi = tab.track(1).clips.at(0);
        EXPECT_EQ(midi.start, 1000 + c.v_scaled);
        EXPECT_EQ(midi.length, length);
        ASSERT_TRUE(midi.notes && midi.controls);
        const NoteList& notes = midi.notes->get();
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].start, c.v_scaled);
        EXPECT_EQ(notes[0].length, length);
        EXPECT_EQ(notes[1].length, rescaled ? 1u : 0u) << "a rescaled note never becomes 0 long";
        EXPECT_EQ(midi.controls->get().at(0).time, c.v_scaled);
    }
}

TEST_F(PasteTest, ClipsForBusRowsOrRowsPastTheEndAreDropped) {
    Project p = Project::create("Song", 48000);
    const auto audio = p.add_track("Audio");
    const auto bus = p.add_track("Bus");
    p.track_mut(bus)->kind = TrackKind::Bus;
    Tab tab(rig, std::move(p), std::nullopt);
    tab.view.clipboard = copied_from(48000); // rows 0 and 1, span 3000

    // From the bus row: one clip on the bus, one past the last row.
    tab.view.selected_clips = { 1234 };
    tab.view.range = TimeRange{ { audio }, 0, 10 };
    // Row 1 is the bus and row 2 does not exist, so neither clip lands. Paste still returns 500 +
    // 3000 and clears selection and range, but adds no source and records no undo step.
    const auto end = paste_command(tab.view, *tab.document, 500, 1, "Paste");
    EXPECT_EQ(end, std::optional<std::uint64_t>(3500));
    EXPECT_TRUE(tab.view.selected_clips.empty());
    EXPECT_FALSE(tab.view.range.has_value());
    EXPECT_TRUE(tab.document->history.undo_stack.empty());
    EXPECT_TRUE(tab.project().sources.empty());

    // From the top row: the first clip lands, the second (bus) is dropped.
    ASSERT_TRUE(paste_command(tab.view, *tab.document, 500, 0, "Paste"));
    EXPECT_EQ(tab.track(0).clips.size(), 1u);
    EXPECT_TRUE(tab.track(1).clips.empty());
    EXPECT_EQ(tab.project().sources.size(), 1u) << "only the landed clip's media";
    EXPECT_EQ(tab.view.selected_clips.size(), 1u);

    // An empty clipboard: nothing at all.
    tab.view.clipboard = {};
    // Unlike the paste that found no row to land on, this one returns no end and leaves the
    // selection as it was.
    EXPECT_EQ(paste_command(tab.view, *tab.document, 500, 0, "Paste"), std::nullopt);
    EXPECT_EQ(tab.view.selected_clips.size(), 1u);
}

TEST_F(PasteTest, PastedClipsCarveWhatLiesUnderThemAndOneUndoRestoresIt) {
    Project p = Project::create("Song", 48000);
    const auto one = p.add_track("One");
    p.add_track("Two");
    p.sources[9] = Source{ FilePath(inside), 2, 44100, 44100 };
    // One clip from 0 to 40000. The paste lays a clip from 9000 to 11000 over it, so the lane ends
    // up with a left piece, the pasted clip and a right piece, whose offset equals its start
    // because the clip began at 0.
    place(p, one, { audio_clip(10, 9, 0, 40000) });
    Tab tab(rig, std::move(p), std::nullopt);
    const Project before = tab.project();
    tab.view.clipboard = copied_from(48000);

    ASSERT_TRUE(paste_command(tab.view, *tab.document, 9000, 0, "Paste"));
    const auto& lane = tab.track(0).clips;
    ASSERT_EQ(lane.size(), 3u);
    EXPECT_EQ(lane[0].id, 10u);
    EXPECT_EQ(lane[0].start, 0u);
    EXPECT_EQ(lane[1].start, 9000u);
    EXPECT_EQ(lane[1].source, 9u) << "the file the project already had";
    EXPECT_EQ(lane[2].start, 11000u);
    EXPECT_EQ(lane[2].offset, 11000u) << "the right piece keeps playing where it was";
    // Limits how far the left piece may run on under the pasted clip: up to the end of its fade
    // in, which allows a crossfade at the edge but no longer overlap.
    EXPECT_LE(lane[0].end(), lane[1].start + lane[1].fade_in);
    EXPECT_EQ(lane[2].end(), 40000u);

    ASSERT_EQ(tab.document->history.undo_stack.size(), 1u);
    EXPECT_EQ(tab.document->history.undo_stack.back().label, "Paste");
    tab.document->history.undo();
    EXPECT_EQ(tab.project(), before);
}

// A paste replaces what it lands on: a clip it covers in part is trimmed
// back to the pasted clip's edge, its material left in place in time.
TEST_F(PasteTest, APasteTrimsWhatItCoversInPartAndRemovesWhatItCoversWhole) {
    // Offsets follow a trim at the start: a clip from 2500 loses 500 samples there, so its offset
    // goes from 100 to 600. A trim at the end leaves the offset at 100.
    struct Case {
        const char* what;
        std::uint64_t start, length;     // the clip already there, offset 100
        std::optional<std::uint64_t> start_after, end_after, offset_after; // none: removed
    };
    // The pasted clip lies from 2000 to 3000.
    const Case cases[] = {
        { "paste covers its start", 2500, 1000, 3000, 3500, 600 },
        { "paste covers its end", 1500, 1000, 1500, 2000, 100 },
        { "paste covers it whole", 2200, 500, std::nullopt, std::nullopt, std::nullopt },
        { "paste starts where it starts", 2000, 1500, 3000, 3500, 1100 },
        { "paste ends where it ends", 1000, 2000, 1000, 2000, 100 },
        // Under 16 samples sticking out is no clip worth keeping.
        { "paste leaves fifteen samples on the left", 1985, 500, std::nullopt, std::nullopt, std::nullopt },
        { "paste leaves sixteen samples on the left", 1984, 500, 1984, 2000, 100 },
        { "paste leaves fifteen samples on the right", 2500, 515, std::nullopt, std::nullopt, std::nullopt },
        { "paste leaves sixteen samples on the right", 2500, 516, 3000, 3016, 600 },
    };
    // The copy is made once, as the cases differ only in what already lies in the target project.
    Project from = Project::create("Source", 48000);
    const auto a = from.add_track("A");
    from.sources[5] = Source{ FilePath(inside), 2, 44100, 44100 };
    place(from, a, { audio_clip(20, 5, 0, 1000) });
    Tab source(rig, std::move(from), std::nullopt);
    source.view.selected_clips = { 20 };
    copy_command(source.view, *source.document);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = Project::create("Song", 48000);
        const auto one = p.add_track("One");
        p.sources[9] = Source{ FilePath(inside), 2, 44100, 44100 };
        Clip there = audio_clip(10, 9, c.start, c.length);
        there.offset = 100;
        place(p, one, { there });
        Tab tab(rig, std::move(p), std::nullopt);
        tab.view.clipboard = source.view.clipboard;
        ASSERT_TRUE(paste_command(tab.view, *tab.document, 2000, 0, "Paste"));
        const auto& lane = tab.track(0).clips;
        // Compares neighbours, which relies on the lane being sorted by start. Beginning at 1 lets
        // a lane with the pasted clip alone pass.
        for (std::size_t i = 1; i < lane.size(); ++i)
            EXPECT_LE(lane[i - 1].end(), lane[i].start) << "clips overlap on one track";
        const Clip* pasted = nullptr;
        // What remains of the clip that was there, on either side of the pasted one. It stays null
        // when that clip was removed.
        const Clip* left = nullptr;
        // The pasted clip is told apart by start and length together, a pair that no remainder in
        // the cases shares.
        for (const Clip& clip : lane)
            (clip.start == 2000 && clip.length == 1000 ? pasted : left) = &clip;
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->fade_in + pasted->fade_out, 0u) << "no crossfade with a trimmed clip";
        ASSERT_EQ(lane.size(), c.start_after ? 2u : 1u);
        if (!c.start_after)
            continue;
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->start, *c.start_after);
        EXPECT_EQ(left->end(), *c.end_after);
        EXPECT_EQ(left->offset, *c.offset_after);
    }
}

TEST_F(PasteTest, StartsPastTwoToTheFortyAreClamped) {
    Project p = Project::create("Song", 48000);
    p.add_track("One");
    p.add_track("Two");
    Tab tab(rig, std::move(p), std::nullopt);
    tab.view.clipboard = copied_from(48000); // starts 0 and 2000

    struct Case {
        std::uint64_t position, first, second;
    };
    // The second clip starts 2000 after the first. In the first case its start would pass the cap
    // by 1000. In the second a plain 64-bit sum would wrap round to 1999, so the limit must not be
    // applied to a wrapped result.
    const Case cases[] = {
        { k_cap - 1000, k_cap - 1000, k_cap },
        { std::numeric_limits<std::uint64_t>::max(), k_cap, k_cap },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(paste_command(tab.view, *tab.document, c.position, 0, "Paste"));
        // Both rounds paste into the same tab, so the clips are looked up through the selection,
        // which paste sets to the ones it has just added.
        const auto& ids = tab.view.selected_clips;
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(tab.project().clip(ids[0])->start, c.first);
        EXPECT_EQ(tab.project().clip(ids[1])->start, c.second);
    }
}

TEST_F(ClipClipboardTest, ACloneOwnsItsNotes) {
    ClipClipboard b;
    Clip midi = audio_clip(1, 0, 0, 100);
    midi.notes = Shared<NoteList>(NoteList{ Note{ 0, 10, 60, 100 } });
    b.clips = { { 0, midi } };
    b.sample_rate = 48000;
    ClipClipboard copy = clone_copied_clips(b);
    EXPECT_EQ(copy, b);
    // Edits the clone's list in place. Key 61 here against 60 in the original shows that the two
    // do not share their notes, although they compared equal before.
    notes_make_mut(*copy.clips[0].clip.notes)[0].key = 61;
    EXPECT_EQ(b.clips[0].clip.notes->get()[0].key, 60);
}

} // namespace
} // namespace orvella::ui
