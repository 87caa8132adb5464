/*
 * Runs the range, new MIDI clip, section, fade and zoom commands on a real Document and
 * TimelineView and checks what they leave behind. A test builds a Project, moves or copies it into
 * a Tab, sets the view's range, selection or the engine's playhead, calls the command and then
 * reads the result. Results show up in four places: the project, the view state, the document's
 * notices and undo history, and the command strings recorded by the engine. Project setup has to
 * come before the Tab, because the Tab takes the project by value and lays out the rows from it at
 * construction.
 */
#include "support/document_fixture.hpp"
#include "support/clip_fixtures.hpp"
#include "support/notice_texts.hpp"

#include "timeline/menus/timeline_commands.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using test::clip_at;
using test::place;

using test::Rig;
using Ids = std::vector<std::uint64_t>;

// Member order matters: members are built top to bottom, so the rig exists before the document
// asks it for its environment, and the document exists before the view is created from it.
// Destruction runs the other way round.
struct Tab {
    Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;

    explicit Tab(Project project)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {
        lay_out_rows(view, document->project());
    }
    const Project& project() const { return document->project(); }
    const History& history() const { return document->history; }
    // The strings recorded by the rig's engine, such as "Seek 0". An empty list shows that a
    // command did not touch the transport.
    const std::vector<std::string>& commands() const { return rig.engine->commands; }
};

// ---- ranges ------------------------------------------------------------------

/** Rows A, B, C and a folded bus holding D. */
struct RangeSong {
    Project p = Project::create("Ranges", 48000);
    // The ids come from calls on p, so p must stay declared above them. The order of the calls
    // also gives the track order that the expected ranges rely on.
    std::uint64_t a = p.add_track("A"), b = p.add_track("B"), c = p.add_track("C");
    std::uint64_t bus = p.add_track("Bus"), d = p.add_track("D");
    RangeSong() {
        p.track_mut(bus)->kind = TrackKind::Bus;
        EXPECT_EQ(p.set_output(d, bus), RoutingError::Ok);
        // Folding the bus hides D, which is routed into it, so these five tracks give only four
        // rows.
        p.track_mut(bus)->collapsed = true;
        place(p, a, { clip_at(10, 1000, 1000) });
        place(p, b, { clip_at(11, 100, 50) });
        // Clip 13 has zero length: it can be selected but spans no time, which the refusal cases
        // use.
        place(p, c, { clip_at(12, 500, 300), clip_at(13, 900, 0) });
        place(p, d, { clip_at(14, 3000, 1000) });
    }
};

TEST(RangeCommand, FromClipsTakesTheirRowsInOrderAndTheirWholeSpan) {
    RangeSong song;
    Tab tab(song.p);
    ASSERT_EQ(tab.view.rows.size(), 4u);
    // Deliberately out of row order and with an unknown id. Clip 10 covers 1000 to 2000, clip 12
    // covers 500 to 800 and clip 14 covers 3000 to 4000, so the span is 500 to 4000. The tracks
    // come out as A then C, whatever the order of selection, and 999 is skipped.
    tab.view.selected_clips = { 14, 12, 999, 10 };

    range_command(tab.view, *tab.document, Action::RangeFromClips);

    ASSERT_TRUE(tab.view.range);
    EXPECT_EQ(*tab.view.range, (TimeRange{ { song.a, song.c }, 500, 4000 }))
        << "the folded track's clip widens the span but adds no track";
    EXPECT_TRUE(tab.view.selected_clips.empty());
    EXPECT_TRUE(tab.document->notices.empty());
}

// A refused command must leave exactly one notice and keep the old range, the selection and the
// empty undo history as they were.
TEST(RangeCommand, RefusalsSayWhyAndChangeNothing) {
    RangeSong song;
    song.p.loop_range = SampleRange{ 96000, 288000 };
    // Starts and ends at 700, so it counts as no passage for the all-tracks command. It is still a
    // stored value, which shows that a refusal keeps even an empty range instead of resetting it.
    const TimeRange earlier{ { song.b }, 700, 700 };
    struct Case {
        const char* what;
        Action action;
        std::optional<TimeRange> range;
        Ids selected;
        std::optional<SampleRange> loop;
        std::string_view notice;
    };
    const Case cases[] = {
        { "no clip selected", Action::RangeFromClips, std::nullopt, {}, std::nullopt, k_select_clips_first },
        { "only a zero-length clip", Action::RangeFromClips, earlier, { 13 }, std::nullopt, k_select_clips_first },
        { "only unknown ids", Action::RangeFromClips, std::nullopt, { 404 }, std::nullopt, k_select_clips_first },
        { "no loop", Action::RangeFromLoop, earlier, { 10 }, std::nullopt, k_set_loop_first },
        { "an empty loop", Action::RangeFromLoop, std::nullopt, { 10 }, SampleRange{ 5, 5 }, k_set_loop_first },
        { "no range", Action::RangeAllTracks, std::nullopt, { 10 }, SampleRange{ 0, 9 }, k_select_passage_first },
        { "an empty range", Action::RangeAllTracks, earlier, {}, SampleRange{ 0, 9 }, k_select_passage_first },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, because the Tab takes the project over and no state may leak
        // from one case to the next.
        Project p = song.p;
        p.loop_range = c.loop;
        Tab tab(std::move(p));
        tab.view.range = c.range;
        tab.view.selected_clips = c.selected;

        range_command(tab.view, *tab.document, c.action);

        EXPECT_EQ(notice_texts(tab.document->notices), std::vector<std::string>{ std::string(c.notice) });
        EXPECT_EQ(tab.view.range, c.range);
        EXPECT_EQ(tab.view.selected_clips, c.selected);
        EXPECT_TRUE(tab.history().undo_stack.empty());
    }
}

TEST(RangeCommand, FromTheLoopAndOnEveryTrack) {
    RangeSong song;
    struct Case {
        const char* what;
        Action action;
        std::optional<TimeRange> range;
        bool loop_off;
        TimeRange expect;
    };
    // The ids of the visible rows in order. The bus is in the list but D is not, since its row is
    // folded away.
    const Ids all{ song.a, song.b, song.c, song.bus };
    // The two actions replace opposite halves of a range. Taking the loop sets the span and keeps
    // the tracks: B and C stay while 1 to 2 becomes 96000 to 288000. Taking all tracks sets the
    // tracks and keeps the span: 40 to 50 stays while C grows to the four rows.
    const Case cases[] = {
        { "loop keeps the range's tracks", Action::RangeFromLoop, TimeRange{ { song.b, song.c }, 1, 2 }, false,
          { { song.b, song.c }, 96000, 288000 } },
        { "loop without a range: every row", Action::RangeFromLoop, std::nullopt, false, { all, 96000, 288000 } },
        { "a switched-off loop still counts", Action::RangeFromLoop, std::nullopt, true, { all, 96000, 288000 } },
        { "every track keeps the span", Action::RangeAllTracks, TimeRange{ { song.c }, 40, 50 }, false,
          { all, 40, 50 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = song.p;
        p.loop_range = SampleRange{ 96000, 288000 };
        p.loop_off = c.loop_off;
        Tab tab(std::move(p));
        tab.view.range = c.range;
        tab.view.selected_clips = { 10 };

        range_command(tab.view, *tab.document, c.action);

        EXPECT_EQ(tab.view.range, std::optional<TimeRange>(c.expect));
        EXPECT_TRUE(tab.view.selected_clips.empty());
        EXPECT_TRUE(tab.document->notices.empty());
        // Changing the range is view state only, so it adds no undo step.
        EXPECT_TRUE(tab.history().undo_stack.empty());
    }
}

// ---- new MIDI clips ------------------------------------------------------------

TEST(NewMidiClip, OneBarOfTheSignatureInForceFromTheBarLine) {
    struct Case {
        std::uint32_t numerator, denominator;
        std::uint64_t playhead, start, length;
    };
    // At 48000 Hz and 120 beats per minute a quarter note is 24000 samples, so a 4/4 bar is 96000
    // and a 7/8 bar is 3.5 * 24000 = 84000. The start is the playhead rounded down to a bar line:
    // 120000 in 7/8 gives 84000, and 95999 in 4/4, one sample short of bar 2, gives 0.
    const Case cases[] = {
        { 4, 4, 120000, 96000, 96000 }, // 2.5 s in bar 2
        { 4, 4, 96000, 96000, 96000 },  // exactly on the bar line
        { 4, 4, 95999, 0, 96000 },
        { 3, 4, 120000, 72000, 72000 }, // 3 beats
        { 6, 8, 120000, 72000, 72000 }, // 3 beats
        { 7, 8, 120000, 84000, 84000 }, // 3.5 beats
        { 4, 4, 0, 0, 96000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " at " +
                     std::to_string(c.playhead));
        Project p = Project::create("Midi", 48000);
        p.tempo = TempoMap::constant(c.numerator, c.denominator, 120.0);
        const auto track = p.add_track("Keys");
        Tab tab(std::move(p));
        // With no target given, the command takes its position from the engine's transport, so
        // this must be set before the call.
        tab.rig.engine->transport.position = c.playhead;

        new_midi_clip(tab.view, *tab.document, std::nullopt);

        const auto& lane = tab.project().track(track)->clips;
        ASSERT_EQ(lane.size(), 1u);
        EXPECT_TRUE(lane[0].is_midi());
        // The new clip has a note list, and that list is empty. The line above must hold first, as
        // notes is dereferenced here.
        EXPECT_TRUE(lane[0].notes->get().empty());
        EXPECT_EQ(lane[0].start, c.start);
        EXPECT_EQ(lane[0].length, c.length);
        ASSERT_EQ(tab.history().undo_stack.size(), 1u);
        EXPECT_EQ(tab.history().undo_stack.back().label, "New MIDI clip");
    }
}

TEST(NewMidiClip, GoesOnTheLastSelectedAudioTrackElseTheFirstAndCarvesUnderIt) {
    Project p = Project::create("Midi", 48000);
    const auto bus = p.add_track("Bus");
    p.track_mut(bus)->kind = TrackKind::Bus;
    const auto first = p.add_track("First");
    const auto second = p.add_track("Second");
    // Runs from 90000 to 200000, past both ends of the new bar at 96000 to 192000, so carving has
    // to leave a piece on each side.
    place(p, first, { clip_at(30, 90000, 110000) });
    Tab tab(std::move(p));
    const Project before = tab.project();
    tab.rig.engine->transport.position = 120000;
    // The last selected track is a bus, which cannot take the clip. The fallback is the project's
    // first audio track, not the audio track selected earlier, so the clip lands on "First" and
    // not on "Second".
    tab.document->selected_tracks = { second, bus };
    tab.document->master_selected = true;

    new_midi_clip(tab.view, *tab.document, std::nullopt);

    const auto& lane = tab.project().track(first)->clips;
    ASSERT_EQ(lane.size(), 3u) << "the clip under it is cut around the new one";
    EXPECT_EQ(lane[0].id, 30u);
    EXPECT_EQ(lane[0].start, 90000u);
    // The left piece may reach under the new clip, but no further than the new clip's fade-in. An
    // exact end of 96000 would forbid that overlap.
    EXPECT_LE(lane[0].end(), 96000u + lane[1].fade_in);
    EXPECT_TRUE(lane[1].is_midi());
    EXPECT_EQ(lane[1].start, 96000u);
    EXPECT_EQ(lane[2].start, 192000u);
    EXPECT_EQ(lane[2].end(), 200000u);
    EXPECT_EQ(tab.view.selected_clips, Ids{ lane[1].id });
    // Selection follows the new clip: its track becomes the only selected one and the master is
    // deselected.
    EXPECT_EQ(tab.document->selected_tracks, Ids{ first });
    EXPECT_FALSE(tab.document->master_selected);
    ASSERT_EQ(tab.history().undo_stack.size(), 1u);
    // Adding the clip and cutting the one under it are a single step, so one undo brings back the
    // whole project.
    tab.document->history.undo();
    EXPECT_EQ(tab.project(), before);

    // The last selected track, when it is an audio track, takes it.
    tab.document->selected_tracks = { first, second };
    new_midi_clip(tab.view, *tab.document, std::nullopt);
    EXPECT_EQ(tab.project().track(second)->clips.size(), 1u);

    // A target names its own track and position.
    new_midi_clip(tab.view, *tab.document, TrackPosition{ second, 500000 });
    // The position 500000 lies in the bar from 480000 to 576000, and the playhead, still at
    // 120000, is ignored. The clip made just before starts at 96000, so the new one is second in
    // the lane.
    ASSERT_EQ(tab.project().track(second)->clips.size(), 2u);
    EXPECT_EQ(tab.project().track(second)->clips[1].start, 480000u);
}

// The first call finds only a bus, and the second names a track id that does not exist. Both must
// do nothing at all, even to the selection.
TEST(NewMidiClip, NothingWithoutAnAudioTrackOrForAGoneTrack) {
    Project p = Project::create("Midi", 48000);
    const auto bus = p.add_track("Bus");
    p.track_mut(bus)->kind = TrackKind::Bus;
    Tab tab(std::move(p));
    tab.view.selected_clips = { 77 };

    new_midi_clip(tab.view, *tab.document, std::nullopt);
    new_midi_clip(tab.view, *tab.document, TrackPosition{ 4242, 0 });

    EXPECT_TRUE(tab.history().undo_stack.empty());
    // Adding the bus used one id, so a counter exactly one above a new project's shows that the
    // two calls used none.
    EXPECT_EQ(tab.project().next_id, Project::create("", 48000).next_id + 1);
    EXPECT_EQ(tab.view.selected_clips, Ids{ 77 });
}

// ---- sections --------------------------------------------------------------------

/** One track with a clip over the first ten seconds and one later clip. */
Project section_song() {
    Project p = Project::create("Sections", 48000);
    const auto t = p.add_track("T");
    // Clip 40 covers 0 to 480000, and clip 41 covers 500000 to 501000 so that a shift of later
    // material can be seen.
    place(p, t, { clip_at(40, 0, 480000), clip_at(41, 500000, 1000) });
    return p;
}

TEST(SectionCommand, WithoutAPassageEachOneSaysSo) {
    for (const Action action : { Action::CropToSelection, Action::RemoveSection, Action::ClearSection }) {
        SCOPED_TRACE(action_identifier(action));
        // Two ways to have no passage: neither a range nor a loop, and an empty range while a
        // usable loop exists.
        for (const bool empty_range : { false, true }) {
            Project p = section_song();
            if (empty_range)
                p.loop_range = SampleRange{ 0, 1000 }; // an empty range does not fall back to the loop
            Tab tab(std::move(p));
            const Project before = tab.project();
            if (empty_range)
                tab.view.range = TimeRange{ {}, 300, 300 };
            tab.view.selected_clips = { 40 };

            section_command(tab.view, *tab.document, action);

            EXPECT_EQ(notice_texts(tab.document->notices),
                      std::vector<std::string>{ std::string(k_select_passage_or_loop) });
            EXPECT_EQ(tab.project(), before);
            EXPECT_EQ(tab.view.selected_clips, Ids{ 40 });
            EXPECT_EQ(tab.view.range.has_value(), empty_range);
            // A refusal must not move the playhead either.
            EXPECT_TRUE(tab.commands().empty());
        }
    }
}

TEST(SectionCommand, CropRemoveAndClear) {
    struct Case {
        Action action;
        std::optional<TimeRange> range;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> clips; // start, length
        bool range_after;
        std::vector<std::string> commands;
        const char* label;
    };
    // The track list is empty, yet the sections below still cut the track: the span decides, not
    // the listed tracks.
    const TimeRange r{ {}, 10000, 20000 };
    // Crop keeps 240000 to 384000, 144000 samples moved to 0, and clip 41 falls outside. Remove
    // cuts 10000 to 20000: clip 40 leaves 0 to 10000 and a rest of 460000 samples, which moves
    // from 20000 to 10000, and clip 41 moves from 500000 to 490000. Clear makes the same cut but
    // moves nothing, so it keeps the range and sends no seek.
    const Case cases[] = {
        // The loop 5..8 s: three seconds from 0.
        { Action::CropToSelection, std::nullopt, { { 0, 144000 } }, false, { "Seek 0" }, "Crop project to selection" },
        { Action::RemoveSection, r, { { 0, 10000 }, { 10000, 460000 }, { 490000, 1000 } }, false, { "Seek 10000" },
          "Remove section (close the gap)" },
        { Action::ClearSection, r, { { 0, 10000 }, { 20000, 460000 }, { 500000, 1000 } }, true, {},
          "Clear section (keep the gap)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project p = section_song();
        // The loop is set in all three cases. Only the crop case, which has no range, uses it; in
        // the other two the range wins.
        p.loop_range = SampleRange{ 240000, 384000 };
        Tab tab(std::move(p));
        tab.view.range = c.range;
        tab.view.selected_clips = { 41 };
        // Differs from both seek targets. Removing seeks to the start of the cut even though the
        // playhead lies before it.
        tab.rig.engine->transport.position = 333;

        section_command(tab.view, *tab.document, c.action);

        std::vector<std::pair<std::uint64_t, std::uint64_t>> clips;
        for (const Clip& clip : tab.project().tracks[0]->clips)
            clips.emplace_back(clip.start, clip.length);
        EXPECT_EQ(clips, c.clips);
        EXPECT_EQ(tab.view.range.has_value(), c.range_after);
        EXPECT_TRUE(tab.view.selected_clips.empty());
        EXPECT_EQ(tab.commands(), c.commands);
        ASSERT_EQ(tab.history().undo_stack.size(), 1u);
        EXPECT_EQ(tab.history().undo_stack.back().label, c.label);
        EXPECT_TRUE(tab.document->notices.empty());
    }
}

// ---- fades ------------------------------------------------------------------------

TEST(FadesCommand, ShortFadesOnTheSelectedClipsFitInsideThem) {
    Project p = Project::create("Fades", 48000);
    const auto t = p.add_track("T");
    Clip faded = clip_at(53, 9000, 4000);
    faded.fade_in = 100;
    faded.fade_out = 50;
    Clip long_in = clip_at(52, 5000, 1500);
    // Longer than the clip itself, which is 1500 samples, to show that an existing fade is cut
    // down to fit.
    long_in.fade_in = 2000;
    place(p, t, { clip_at(50, 0, 300), clip_at(51, 1000, 1000), long_in, faded, clip_at(54, 20000, 5000) });
    Tab tab(std::move(p));
    tab.view.selected_clips = { 50, 51, 52, 53, 999 };

    fades_command(tab.view, *tab.document);

    struct Expect {
        std::uint64_t id, fade_in, fade_out;
    };
    // A short fade is 480 samples here, 10 ms at 48000 Hz. Clip 50 has only 300 samples, so the
    // fade-in takes them all and leaves 0 for the fade-out. Clip 51 has room for both. Clip 52's
    // fade-in shrinks from 2000 to 1500, again leaving 0. Clip 53 keeps the fades it had, and clip
    // 54 was not selected.
    const Expect expect[] = { { 50, 300, 0 }, { 51, 480, 480 }, { 52, 1500, 0 }, { 53, 100, 50 }, { 54, 0, 0 } };
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.id);
        const Clip* clip = tab.project().clip(e.id);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->fade_in, e.fade_in);
        EXPECT_EQ(clip->fade_out, e.fade_out);
    }
    // Four clips were handled in one undo step, and the unknown id 999 did no harm.
    ASSERT_EQ(tab.history().undo_stack.size(), 1u);
    EXPECT_EQ(tab.history().undo_stack.back().label, "Fades on the range, or short ones on the selected clips");

    // Nothing selected and no range: nothing recorded.
    tab.view.selected_clips.clear();
    fades_command(tab.view, *tab.document);
    EXPECT_EQ(tab.history().undo_stack.size(), 1u);
}

// The range runs from 500 to 3000 and clip 60 starts at 1000, so its start lies inside and the
// fade-in reaches to the range's end: 3000 - 1000 = 2000 samples. Clip 61 has the same place on a
// track outside the range and stays as it was, although it is selected.
TEST(FadesCommand, TheRangeFadesClipEdgesInsideIt) {
    Project p = Project::create("Fades", 44100);
    const auto t = p.add_track("T");
    const auto other = p.add_track("Other");
    place(p, t, { clip_at(60, 1000, 9000) });
    place(p, other, { clip_at(61, 1000, 9000) });
    Tab tab(std::move(p));
    tab.view.range = TimeRange{ { t }, 500, 3000 };
    tab.view.selected_clips = { 61 };

    fades_command(tab.view, *tab.document);

    EXPECT_EQ(tab.project().clip(60)->fade_in, 2000u);
    EXPECT_EQ(tab.project().clip(61)->fade_in, 0u) << "with a range the selection is not faded";
    EXPECT_EQ(tab.history().undo_stack.size(), 1u);
}

// ---- zoom to the selection ----------------------------------------------------------

TEST(ZoomToSelection, FitsTheRangeTheClipsOrTheProject) {
    Project p = Project::create("Zoom", 48000);
    const auto t = p.add_track("T");
    place(p, t, { clip_at(70, 10000, 10000), clip_at(71, 30000, 10000), clip_at(72, 100000, 5000) });
    const Project song = p;
    struct Case {
        const char* what;
        bool empty_project;
        std::optional<TimeRange> range;
        Ids selected;
        float width;
        double spp, scroll;
    };
    // A range or selection gets a margin of 5% on both sides: 48000 samples over 1000 px give 48 *
    // 1.1 = 52.8, scrolled to 48000 - 2400 = 45600. The whole project starts at 0 and gets the
    // margin only at its end: 105000 * 1.05 / 1000 = 110.25. Scroll never goes below 0, so a range
    // from 100 with a margin of 500 starts at 0. Zoom stays within 0.05 to 200000 samples per
    // pixel.
    const Case cases[] = {
        { "the range", false, TimeRange{ {}, 48000, 96000 }, { 70 }, 1000.0f, 52.8, 45600.0 },
        { "the selected clips", false, std::nullopt, { 71, 404, 70 }, 1000.0f, 33.0, 8500.0 },
        { "an empty range fits the project, not the clips", false, TimeRange{ {}, 5, 5 }, { 70 }, 1000.0f,
          110.25, 0.0 },
        { "nothing selected: the project", false, std::nullopt, {}, 1000.0f, 110.25, 0.0 },
        { "a narrow area counts as 100 px", false, std::nullopt, { 70 }, 20.0f, 110.0, 9500.0 },
        { "a range near the start scrolls to 0", false, TimeRange{ {}, 100, 10100 }, {}, 1000.0f, 11.0, 0.0 },
        { "no clips: the smallest zoom", true, std::nullopt, {}, 1000.0f, 0.05, 0.0 },
        { "a huge range: the largest zoom", false, TimeRange{ {}, 0, std::uint64_t{ 1 } << 40 }, {}, 1000.0f,
          200000.0, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tab tab(c.empty_project ? Project::create("Empty", 48000) : song);
        tab.view.range = c.range;
        tab.view.selected_clips = c.selected;
        tab.view.clip_area_width = c.width;
        // Uneven values that no fit in the table produces, so finding them again after the second
        // call proves they were restored and not computed.
        tab.view.samples_per_pixel = 123.456;
        tab.view.scroll_samples = 789.125;

        zoom_to_selection(tab.view, *tab.document);
        EXPECT_NEAR(tab.view.samples_per_pixel, c.spp, 1e-9);
        EXPECT_NEAR(tab.view.scroll_samples, c.scroll, 1e-6);

        // The second call acts as a toggle: it puts back the zoom and scroll saved by the first
        // and empties the saved state, so a further call would fit again. The comparison is exact
        // because stored values are copied back, while the fitted ones above need a tolerance.
        zoom_to_selection(tab.view, *tab.document);
        EXPECT_EQ(tab.view.samples_per_pixel, 123.456) << "again: back exactly";
        EXPECT_EQ(tab.view.scroll_samples, 789.125);
        EXPECT_FALSE(tab.view.saved_zoom.has_value());
    }
}

} // namespace
} // namespace orvella::ui
