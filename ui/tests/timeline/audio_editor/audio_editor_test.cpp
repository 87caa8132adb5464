// The audio editor's record, its opening and the single commit road, on a
// headless timeline pane: what AE_SHOW shows, what reopening keeps, how
// levels and hit moves are stored, which commits record a step, and the
// held "Original" list going back onto its clip.

#include "orvella/ui/timeline/audio_editor/audio_editor.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/scoped_env.hpp"
#include "support/timeline_pane.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using timeline_test::TimelinePane;
using Region = AudioEdits::Region;
using Entry = AudioEdits::Entry;

/** Track 1 "Vox" with clips 50 (at 0) and 51 (at 60000) of the 48 kHz source 7. */
Project song() {
    Project p = Project::create("Song", 48000);
    // Source rate and project rate are both 48000, so one source frame counts as one project
    // sample unless a test changes the rate. The source is 96000 frames long, twice what clip 50
    // uses, which leaves material after the clip's end for the tests on hit moves.
    p.sources[7] = Source{ FilePath("/media/vox.wav"), 1, 48000, 96000 };
    Track t = timeline_test::track(1, "Vox");
    Clip a = timeline_test::audio(50, 0, 48000);
    a.source = 7;
    Clip b = timeline_test::audio(51, 60000, 20000);
    b.source = 7;
    t.clips = { a, b };
    p.tracks.emplace_back(std::move(t));
    // Set above the ids given by hand here (1, 7, 50 and 51), so an id taken from it cannot
    // collide with them.
    p.next_id = 100;
    return p;
}

// Dereferences the lookup without a check, so `id` must name a clip of the song. The reference
// points into the project as it stands now; the tests call this again after a commit instead of
// holding on to an earlier result.
const Clip& clip_of(const TimelinePane& pane, std::uint64_t id) { return *pane.document->project().clip(id); }

// Returns a copy, which outlives later edits. A clip without a list and a clip with an empty one
// both read as an empty vector, so tests that care about the difference look at `edits` itself.
std::vector<Entry> stored(const TimelinePane& pane, std::uint64_t id) {
    const Clip& c = clip_of(pane, id);
    return c.edits ? (**c.edits).entries : std::vector<Entry>{};
}

Entry gain(float db) { return { true, AudioEdits::Gain{ { { 100, 200 } }, db } }; }

// The words are matched exactly: a leading space or a capital letter makes a word unknown, and
// unknown or empty pieces are skipped without spoiling the rest. So
// "background,Phrases,phrases,sibilants," gives three chips: the capitalised word and the empty
// piece after the last comma add nothing.
TEST(AudioEditorRecord, AeShowAddsEachKnownWordOnce) {
    const struct {
        const char* text;
        std::vector<ChipKind> shown;
    } cases[] = {
        { "hits,hits,clicks", { ChipKind::Hits, ChipKind::Clicks } },
        { " hits", {} },
        { "", {} },
        { "background,Phrases,phrases,sibilants,", { ChipKind::Background, ChipKind::Phrases, ChipKind::Sibilants } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_from_text(c.text), c.shown) << c.text;
        // A new pane per case, because reopening a clip that is already open keeps its chips. The
        // variable has to be set before the editor opens, since the chips are filled in at the
        // opening.
        TimelinePane pane(song());
        test::ScopedEnv env("AE_SHOW", std::string(c.text));
        open_audio_editor(pane.view, 50);
        EXPECT_EQ(pane.view.audio_editor->shown, c.shown) << c.text;
    }
}

TEST(AudioEditorRecord, ReopeningKeepsTheRecordAnotherClipResetsItAndTheOtherEditorsClose) {
    TimelinePane pane(song());
    // Without this a value of AE_SHOW in the surrounding environment could fill `shown`, and the
    // checks for an empty list would fail.
    test::ScopedEnv env("AE_SHOW", std::nullopt);
    open_audio_editor(pane.view, 50);
    ASSERT_TRUE(pane.view.audio_editor);
    EXPECT_TRUE(pane.view.audio_editor->shown.empty());
    // Puts values in the record that differ from the fresh ones, so that keeping and resetting can
    // be told apart. It looks the record up on each call because an opening may have replaced it.
    const auto change = [&] {
        AudioEditor& e = *pane.view.audio_editor;
        e.zoom = 12.0;
        e.scroll = 3000.0;
        e.selection = SampleRange{ 10, 20 };
        e.shown = { ChipKind::Clicks };
    };
    change();
    // The same clip is opened again with two other editors pending. Its own record must survive,
    // yet the other two must still be put away, so the early way out for an open clip may not skip
    // that part.
    pane.view.automation_editor = AutomationEditorView{};
    pane.view.note_editor_request = true;
    open_audio_editor(pane.view, 50);
    EXPECT_EQ(pane.view.audio_editor->zoom, 12.0) << "the open clip keeps its view";
    EXPECT_EQ(pane.view.audio_editor->selection, (SampleRange{ 10, 20 }));
    EXPECT_EQ(pane.view.audio_editor->shown, std::vector<ChipKind>{ ChipKind::Clicks });
    EXPECT_FALSE(pane.view.automation_editor);
    EXPECT_EQ(pane.view.note_editor_request, false);
    EXPECT_EQ(pane.view.selected_clips, std::vector<std::uint64_t>{ 50 });

    // The open clip is 50 before the first round and 51 before the second, so both rounds switch
    // clips. The second shows that going back to 50 also starts afresh: no view is remembered per
    // clip.
    for (const std::uint64_t id : { 51u, 50u }) {
        change();
        pane.view.automation_editor = AutomationEditorView{};
        open_audio_editor(pane.view, id);
        const AudioEditor& e = *pane.view.audio_editor;
        EXPECT_EQ(e.clip, id);
        EXPECT_EQ(e.zoom, 400.0) << id;
        EXPECT_EQ(e.scroll, 0.0);
        EXPECT_FALSE(e.selection);
        EXPECT_TRUE(e.shown.empty());
        EXPECT_EQ(e.hits_sensitivity, 0.5f);
        EXPECT_EQ(e.tool, 1);
        EXPECT_EQ(e.audition, 2);
        EXPECT_FALSE(pane.view.automation_editor);
        EXPECT_EQ(pane.view.selected_clips, std::vector<std::uint64_t>{ id });
    }
}

TEST(AudioEditorRecord, FittingAndZoomingStayWithinTheirBounds) {
    AudioEditor e;
    // One sample with its margins over 500 px would be 1.04 / 500 = 0.00208 samples a pixel, which
    // the lower bound lifts to 0.05. The scroll still leaves the margin of 2 % of the length
    // before the start, here 0.02 of a sample.
    e.fit_view(1000, 0, 500.0f);
    EXPECT_EQ(e.zoom, 0.05) << "a clip of no length fits as one sample";
    EXPECT_TRUE(e.fitted);
    EXPECT_DOUBLE_EQ(e.scroll, 1000.0 - 0.02);

    AudioEditor narrow;
    narrow.fit_view(0, 48000, 10.0f);
    EXPECT_FALSE(narrow.fitted) << "no canvas to fit";
    EXPECT_EQ(narrow.zoom, 400.0);

    // 48000 × 1.04 / 480 gives 104 samples a pixel. The margin before the start would be 960
    // samples, putting the scroll at 100 - 960 = -860, so it is held at 0.
    e.fit_view(100, 48000, 480.0f);
    EXPECT_DOUBLE_EQ(e.zoom, 48000 * 1.04 / 480.0);
    EXPECT_EQ(e.scroll, 0.0) << "never below 0";

    // With the left edge at 10 the pointer is 120 px in, over sample 120 × 104 = 12480. Halving
    // the zoom to 52 must move the scroll to 12480 - 120 × 52 = 6240 for that sample to stay where
    // it is.
    const double under = e.sample_at(130.0f, 10.0f);
    e.zoom_about(130.0f, 10.0f, 0.5);
    EXPECT_NEAR(e.sample_at(130.0f, 10.0f), under, 1e-6) << "the sample under the pointer stays";
    e.zoom_about(130.0f, 10.0f, 1e-12);
    EXPECT_EQ(e.zoom, k_editor_min_zoom);
    // Far out, keeping the sample under the pointer would need a scroll below 0. The bound on the
    // scroll wins there, which is why this step checks the scroll and not the sample.
    e.zoom_about(130.0f, 10.0f, 1e30);
    EXPECT_EQ(e.zoom, k_editor_max_zoom);
    EXPECT_GE(e.scroll, 0.0);
}

TEST(AudioEditorRecord, TheMappingFollowsRateStretchCutsAndTheProjectStart) {
    Project p = song();
    p.sources[7].sample_rate = 24000; // two project samples per source frame
    // The clip starts at 1000 and its offset of 4000 project samples is 2000 source frames at
    // ratio 2. Project sample 0 lies 1000 before the start and so maps to frame (4000 - 1000) / 2
    // = 1500. Frame 100 would land at 1000 - 4000 + 200 = -2800 and is held at 0.
    Clip clip = timeline_test::audio(50, 1000, 48000, 4000);
    clip.source = 7;
    PositionMapping m = PositionMapping::of(p, clip);
    EXPECT_DOUBLE_EQ(m.ratio, 2.0);
    EXPECT_EQ(m.project_sample(2000), 1000u) << "the clip's first frame at its start";
    EXPECT_EQ(m.project_sample(100), 0u) << "before the project's start: 0";
    EXPECT_EQ(m.source_frame(1000), 2000u);
    EXPECT_EQ(m.source_frame(0), 1500u);
    EXPECT_EQ(m.used_span(), (EditorSpan{ 2000, 26000 }));

    // A shortened pause [5000, 7000) keeping nothing: the material after it moves up.
    clip.edits = Shared<AudioEdits>(AudioEdits{ { { true, AudioEdits::Shorten{ { { 5000, 7000 } }, 0 } } } });
    m = PositionMapping::of(p, clip);
    // Of the 8000 frames 2000 are cut, leaving 6000, so the sum is 9000. The unsigned subtraction
    // wraps below 0 on the way, and the addition brings it back.
    EXPECT_EQ(m.project_sample(8000), 1000u - 4000u + 2u * 6000u);
    EXPECT_EQ(m.source_frame(m.project_sample(8000)), 8000u);
    // The list holds no hit moves, so the moved place of a frame is the frame itself and both ways
    // of mapping must agree.
    EXPECT_EQ(m.moved_to_project(8000), m.project_sample(8000));
    EXPECT_EQ(m.project_to_moved(m.project_sample(8000)), 8000u);

    // A held list never moves the mapping: it reads the stored one.
    clip.stretch = 0.5;
    // The rates give 2 project samples a frame, and the stretch of 0.5 multiplies that down to 1.
    EXPECT_DOUBLE_EQ(PositionMapping::of(p, clip).ratio, 1.0);
}

TEST(AudioEditorCommits, LevelsAtOrBelowMinusSixtySilence) {
    const struct {
        float asked;
        float stored;
    } cases[] = { { -60.0f, -80.0f }, { -59.9f, -59.9f }, { -75.0f, -80.0f }, { 3.0f, 3.0f } };
    for (const auto& c : cases) {
        TimelinePane pane(song());
        open_audio_editor(pane.view, 50);
        // A band from a detection, on a clip that has no list yet: setting its level has to create
        // the entry. With the flag in the request false, the value goes into the entry's own `db`
        // and not into a region's.
        const Band band{ { { 100, 200 } }, BandOrigin::Detection, ChipKind::Breaths, 0 };
        AudioEditor::set_level(pane.view, pane.document->history, 50, &clip_of(pane, 50), *pane.view.audio_editor,
                               band, -50.0f, { 0, false, c.asked }, false);
        const std::vector<Entry> entries = stored(pane, 50);
        ASSERT_EQ(entries.size(), 1u) << c.asked;
        const auto* breaths = std::get_if<AudioEdits::Breaths>(&entries[0].repair);
        ASSERT_NE(breaths, nullptr);
        EXPECT_EQ(breaths->db, c.stored) << c.asked;
        EXPECT_EQ(pane.document->history.undo_stack.back().label, "Set a level");
    }
}

TEST(AudioEditorCommits, PhrasesWithoutLevelsArePrunedAndRecordNoStep) {
    TimelinePane pane(song());
    open_audio_editor(pane.view, 50);
    History& history = pane.document->history;
    AudioEditor& editor = *pane.view.audio_editor;
    // Two proposed phrases with nothing stored behind them. The requests below name region 1 with
    // the flag true, so the level belongs to that region and the one at index 0 stays without.
    const Band proposal{ { { 100, 200 }, { 300, 400 } }, BandOrigin::Detection, ChipKind::Phrases, 0 };

    // A line left at 0.04 dB: no level, so the new entry prunes away.
    AudioEditor::set_level(pane.view, history, 50, &clip_of(pane, 50), editor, proposal, 0.0f, { 1, true, 0.04f },
                           false);
    EXPECT_TRUE(history.undo_stack.empty());
    EXPECT_FALSE(clip_of(pane, 50).edits);

    AudioEditor::set_level(pane.view, history, 50, &clip_of(pane, 50), editor, proposal, 0.0f, { 1, true, 3.0f },
                           false);
    ASSERT_EQ(history.undo_stack.size(), 1u);
    ASSERT_EQ(stored(pane, 50).size(), 1u);
    EXPECT_EQ(std::get<AudioEdits::Phrases>(stored(pane, 50)[0].repair).regions[1].db, 3.0f);

    // Resetting the last levelled region drops the entry with it.
    const Band entry_band{ { { 100, 200 }, { 300, 400 } }, BandOrigin::Entry, ChipKind::Phrases, 0 };
    AudioEditor::set_level(pane.view, history, 50, &clip_of(pane, 50), editor, entry_band, 0.0f, { 1, true, 0.0f },
                           true);
    // The clip goes back to having no list at all, not to an empty one. This is a real change from
    // what was stored, so unlike the first call it does record a step.
    EXPECT_FALSE(clip_of(pane, 50).edits);
    EXPECT_EQ(history.undo_stack.size(), 2u);

    // An index outside the band changes nothing, and records nothing.
    AudioEditor::set_level(pane.view, history, 50, &clip_of(pane, 50), editor, entry_band, 0.0f, { 9, true, 2.0f },
                           false);
    EXPECT_EQ(history.undo_stack.size(), 2u);
}

TEST(AudioEditorCommits, IdenticalCommitsRecordOneStepAndNeverMerge) {
    TimelinePane pane(song());
    History& history = pane.document->history;
    // An edit with a merge key leaves its step open, so that a further edit with the same key
    // could join it. The commits that follow have to close it.
    history.edit("Drag", std::string("automation-gesture"), [](Project& p) { p.tracks[0].make_mut().gain_db = -3.0f; });
    ASSERT_TRUE(history.merge_open);
    AudioEditor::commit_edits(pane.view, history, 50, { gain(-6.0f) }, "Set a level");
    // Asks for what is already stored, so nothing changes and no step may appear.
    AudioEditor::commit_edits(pane.view, history, 50, { gain(-6.0f) }, "Set a level");
    ASSERT_EQ(history.undo_stack.size(), 2u) << "its own step, and only one";
    EXPECT_EQ(history.undo_stack.back().label, "Set a level");
    EXPECT_FALSE(history.merge_open);
    history.edit("Drag", std::string("automation-gesture"), [](Project& p) { p.tracks[0].make_mut().gain_db = -4.0f; });
    EXPECT_EQ(history.undo_stack.size(), 3u) << "the gesture after a commit starts its own step";
}

TEST(AudioEditorCommits, HitMovesKeepWhatMattersAndAnchorTheEnd) {
    TimelinePane pane(song());
    History& history = pane.document->history;
    const Clip& clip = clip_of(pane, 50);
    const PositionMapping mapping = PositionMapping::of(pane.document->project(), clip);
    // A pair outside the used span [0, 48000) survives; those inside are replaced.
    AudioEditor::commit_edits(pane.view, history, 50,
                              { { true, AudioEdits::Moves{ { { 60000, 61000 }, { 1000, 1500 } } } } }, "Move a hit");
    // The pair at 9000 is the one that moves. Its direct neighbours 5000 and 20000 stay as anchors
    // that confine the shift, while 1000 and 30000 are next to no moved pair and are dropped. The
    // stored pair at 1000 lies in the used span and gives way to the new ones.
    AudioEditor::set_hit_moves(pane.view, history, 50, &clip_of(pane, 50), mapping, 96000,
                               { { 1000, 1000 }, { 5000, 5000 }, { 9000, 9200 }, { 20000, 20000 }, { 30000, 30000 } },
                               "Move a hit");
    const std::vector<Entry> entries = stored(pane, 50);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<AudioEdits::Moves>(entries[0].repair).hits,
              (std::vector<HitMove>{ { 5000, 5000 }, { 9000, 9200 }, { 20000, 20000 }, { 60000, 61000 } }));

    // Here the last pair given is itself moved, so nothing after it would hold the rest in place.
    // The source's last frame, 96000 - 1 = 95999, is pinned for that; in the call before, the
    // unmoved 20000 did that work.
    AudioEditor::set_hit_moves(pane.view, history, 50, &clip_of(pane, 50), mapping, 96000, { { 30000, 31000 } },
                               "Move a hit");
    EXPECT_EQ(std::get<AudioEdits::Moves>(stored(pane, 50)[0].repair).hits,
              (std::vector<HitMove>{ { 30000, 31000 }, { 60000, 61000 }, { 95999, 95999 } }))
        << "the end anchored after a moved last pair";
}

TEST(AudioEditorCommits, HitTargetsListEachHitOnceWithRisingTargets) {
    // A stored pair replaces a detected hit within the tolerance: 1200 is 200 from 1000, and 5100
    // is 100 from 5000. 8500 is 500 from 9000, too far to belong to it, and its own target of 8500
    // would come after that pair's 8000, so it is left out.
    const std::vector<Entry> entries{ { true, AudioEdits::Moves{ { { 1000, 1400 }, { 5000, 5000 }, { 9000, 8000 } } } } };
    // 480 frames of tolerance: the hit at 1200 belongs to the moved pair at 1000.
    const std::vector<std::uint64_t> hits{ 1200, 3000, 5100, 8500, 20000 };
    EXPECT_EQ(hit_targets(hits, entries, 0, 48000, 480),
              (std::vector<HitMove>{ { 1000, 1400 }, { 3000, 3000 }, { 5000, 5000 }, { 9000, 8000 }, { 20000, 20000 } }))
        << "8500 would sound after 9000's target";
    // The end of the range is exclusive, so the pair at 9000 is not listed. It still rules out
    // 8500, which lies within the range.
    EXPECT_EQ(hit_targets(hits, entries, 2000, 9000, 480), (std::vector<HitMove>{ { 3000, 3000 }, { 5000, 5000 } }));
}

TEST(AudioEditorCommits, AHeldOriginalListGoesBackOntoItsClip) {
    TimelinePane pane(song());
    History& history = pane.document->history;
    AudioEditor::commit_edits(pane.view, history, 50, { gain(-6.0f) }, "Set a level");
    open_audio_editor(pane.view, 50);
    // "Original": the list moves aside without a step.
    pane.view.pending_edits = PendingEdits{ 50, stored(pane, 50) };
    // The list was copied into `pending_edits` first; cleared in the other order, there would be
    // nothing left to put back.
    history.change_without_step([](Project& p) { p.set_clip_edits(50, std::nullopt); });
    ASSERT_FALSE(clip_of(pane, 50).edits);
    const std::size_t steps = history.undo_stack.size();

    open_audio_editor(pane.view, 51);
    EXPECT_FALSE(pane.view.pending_edits);
    EXPECT_EQ(stored(pane, 50), std::vector<Entry>{ gain(-6.0f) }) << "back on its clip as B opens";
    EXPECT_EQ(history.undo_stack.size(), steps) << "without a step";
    AudioEditor::commit_edits(pane.view, history, 51, { gain(-3.0f) }, "Set a level");
    // Nothing is held any more, so closing must leave clip 50's restored list as it is.
    close_audio_editor(pane.view);
    EXPECT_EQ(stored(pane, 50), std::vector<Entry>{ gain(-6.0f) });

    // A commit on another clip leaves a held list alone; closing puts it back.
    open_audio_editor(pane.view, 50);
    pane.view.pending_edits = PendingEdits{ 50, stored(pane, 50) };
    history.change_without_step([](Project& p) { p.set_clip_edits(50, std::nullopt); });
    AudioEditor::commit_edits(pane.view, history, 51, { gain(-2.0f) }, "Set a level");
    ASSERT_TRUE(pane.view.pending_edits);
    close_audio_editor(pane.view);
    EXPECT_EQ(stored(pane, 50), std::vector<Entry>{ gain(-6.0f) });
    EXPECT_FALSE(pane.view.audio_editor);
}

} // namespace
} // namespace orvella::ui
