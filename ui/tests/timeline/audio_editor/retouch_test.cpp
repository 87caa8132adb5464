// The audio editor's requests and tool actions on a headless timeline pane
// with an analysis made by hand (frames of known levels, detections and
// hits in place), and the level scale of its canvas.

#include "orvella/ui/timeline/audio_editor/retouch.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/media/wav_writer.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using timeline_test::TimelinePane;
using Region = AudioEdits::Region;
using Entry = AudioEdits::Entry;

/** Clip 50 of 48000 samples at 0 on track 1 "Vox", source 7 at 48 kHz. */
Project song() {
    Project p = Project::create("Song", 48000);
    // The file's rate equals the project's, so one file frame is one project sample and positions
    // in the clip need no conversion.
    p.sources[7] = Source{ FilePath("/media/vox.wav"), 1, 48000, 48000 };
    Track t = timeline_test::track(1, "Vox");
    Clip a = timeline_test::audio(50, 0, 48000);
    a.source = 7;
    t.clips = { a };
    p.tracks.emplace_back(std::move(t));
    // New ids start above the 1, 7 and 50 handed out here, so an entry made by a test cannot
    // collide with them.
    p.next_id = 100;
    return p;
}

/** 480 frames of 100 samples at `level` dB, the voice's level at -10 dB. */
std::shared_ptr<ClipAnalysis> analysis(float level = -30.0f) {
    auto a = std::make_shared<ClipAnalysis>();
    // 480 frames times the hop of 100 gives the clip's 48000 samples, and these numbers have to
    // stay in step. Sample s lies in frame s / 100, which is how the tests turn a region into an
    // index: the phrase from 1000 to 5000 is frames 10 up to, but not including, 50.
    a->frames.levels_db.assign(480, level);
    a->frames.hop = 100;
    a->frames.length = 48000;
    a->frames.rate = 48000;
    a->frames.loud_db = -10.0f;
    // Clicks are part of the analysis itself, while phrases, pauses and breaths come from the
    // Detections that Editing plants.
    a->clicks = { { 2000, 2010 }, { 30000, 30020 } };
    return a;
}

// Opens the editor on clip 50 and plants finished results in it. `found` and the editor's analysis
// share one object, so a test can rewrite frame levels after construction and the next request
// sees them.
struct Editing {
    TimelinePane pane{ song() };
    std::shared_ptr<ClipAnalysis> found = analysis();

    Editing() {
        // Has to come first: editor() dereferences the view's audio editor, which this call
        // creates.
        open_audio_editor(pane.view, 50);
        AudioEditor& e = editor();
        e.analysis_result = found;
        e.threshold_db = -50.0f;
        // In order: the phrases, the pauses between them, the breaths, and the threshold they were
        // found at. The breath 9000 to 10000 lies inside the first pause.
        e.detections = Detections{ { { 1000, 5000 }, { 10000, 20000 }, { 30000, 40000 } },
                                   { { 5000, 10000 }, { 20000, 30000 } },
                                   { { 9000, 10000 } },
                                   -50.0f };
        // Equal to threshold_db above, so the planted detections agree with the editor's current
        // setting. The cached hit sensitivity below is matched for the same reason.
        e.detections_threshold_db = -50.0f;
        e.hits = std::make_shared<const std::vector<std::uint64_t>>(std::vector<std::uint64_t>{ 12000, 24000, 36000 });
        e.hits_sensitivity_cached = e.hits_sensitivity;
    }
    AudioEditor& editor() { return *pane.view.audio_editor; }
    const Clip& clip() { return *pane.document->project().clip(50); }
    // Returns a copy, so a list read before a later commit keeps its old contents. A clip without
    // edits and a clip whose edits are empty both read as an empty list.
    std::vector<Entry> entries() { return clip().edits ? (**clip().edits).entries : std::vector<Entry>{}; }
    History& history() { return pane.document->history; }
    // The stack is tested first because back() on an empty vector is undefined.
    std::string last_label() { return history().undo_stack.empty() ? "" : history().undo_stack.back().label; }
    void request(ChipKind kind, int action, float value = 0.0f, std::vector<std::uint64_t> magnets = {}) {
        // Stands in for a click on a chip: the request is stored as the canvas would leave it and
        // then run at once. An action of -1 means nothing is waiting, so the check below proves
        // that a request is consumed even when it changes nothing.
        editor().request = { kind, action, value };
        run_editor_request(pane.view, *pane.document, clip(), editor(), pane.settings, magnets);
        EXPECT_EQ(editor().request.action, -1) << "taken";
    }
    // Runs a tool action without drawing a frame. The bands are passed as a span, so the caller's
    // Band has to outlive the call; actions that work on the selection can leave them empty.
    void act(std::uint8_t kind, std::span<const Band> bands = {}, std::uint64_t target = 0, std::uint64_t index = 0) {
        apply_retouch_action(pane.view, *pane.document, clip(), editor(), RetouchView{ bands, {}, {}, 48000 },
                             { kind, target, index });
    }
};

TEST(AudioEditorRequests, ALevelCreatesTheKindsEntryAtTheFrontThenOnlyChangesItsLevel) {
    Editing t;
    // A gain entry is there beforehand, so that the new breaths entry landing at index 0 can be
    // told from one appended at the end.
    AudioEditor::commit_edits(t.pane.view, t.history(), 50, { { true, AudioEdits::Gain{ { { 0, 10 } }, -6.0f } } },
                              "Set a level");
    t.request(ChipKind::Breaths, 0, -9.0f);
    std::vector<Entry> entries = t.entries();
    ASSERT_EQ(entries.size(), 2u);
    // A copy on purpose: it is changed below and put back into the entry. std::get throws when the
    // entry holds another kind of repair, which fails the test.
    auto breaths = std::get<AudioEdits::Breaths>(entries[0].repair);
    EXPECT_TRUE(entries[0].on);
    EXPECT_EQ(breaths.db, -9.0f);
    EXPECT_EQ(breaths.regions, (std::vector<Region>{ { 9000, 10000 } })) << "the detected breaths";
    EXPECT_EQ(t.last_label(), "Set a level");

    // Switched off and a region levelled on its own: the next level switches
    // it on, and every region follows the entry again.
    breaths.regions[0].db = -3.0f;
    entries[0] = { false, breaths };
    AudioEditor::commit_edits(t.pane.view, t.history(), 50, entries, "Set a level");
    t.request(ChipKind::Breaths, 0, -80.0f);
    entries = t.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].on);
    EXPECT_EQ(std::get<AudioEdits::Breaths>(entries[0].repair),
              (AudioEdits::Breaths{ { { 9000, 10000 } }, -80.0f }));
}

// Each phrase is moved by the median minus its own level. In the first case the median is -20.3:
// 0.3 dB is too little to store, and 20 dB is held at 12. In the second the median is -26.04, so
// the phrases need -6.04, 0 and 13.96, which are stored as -6, nothing and 12.
TEST(AudioEditorRequests, EvenOutThePhrasesAroundTheMedian) {
    const struct {
        std::vector<float> levels; // of the phrases at 1000, 10000 and 30000
        std::vector<std::optional<float>> own;
    } cases[] = {
        { { -20.0f, -20.3f, -40.3f }, { std::nullopt, std::nullopt, 12.0f } },
        { { -20.0f, -26.04f, -40.0f }, { -6.0f, std::nullopt, 12.0f } },
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, so the entry and levels of the one before cannot leak in.
        Editing t;
        const std::uint64_t starts[] = { 1000, 10000, 30000 };
        const std::uint64_t ends[] = { 5000, 20000, 40000 };
        for (std::size_t i = 0; i < 3; ++i)
            std::fill(t.found->frames.levels_db.begin() + static_cast<std::ptrdiff_t>(starts[i] / 100),
                      t.found->frames.levels_db.begin() + static_cast<std::ptrdiff_t>(ends[i] / 100), c.levels[i]);
        t.request(ChipKind::Phrases, 2);
        const std::vector<Entry> entries = t.entries();
        ASSERT_EQ(entries.size(), 1u);
        const auto& regions = std::get<AudioEdits::Phrases>(entries[0].repair).regions;
        ASSERT_EQ(regions.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(regions[i].db, c.own[i]) << i;
        EXPECT_EQ(t.last_label(), "Even out the phrases");
    }

    // Of two phrases the louder is the median.
    Editing two;
    // With an even count the upper of the two middle levels is taken. The levels are -20 and -30,
    // the median is -20, so the quieter phrase gets 10 dB and the louder one stays without a level
    // of its own.
    two.editor().detections->phrases = { { 1000, 5000 }, { 10000, 20000 } };
    std::fill(two.found->frames.levels_db.begin() + 10, two.found->frames.levels_db.begin() + 50, -20.0f);
    two.request(ChipKind::Phrases, 2);
    const std::vector<Region> regions = std::get<AudioEdits::Phrases>(two.entries()[0].repair).regions;
    EXPECT_EQ(regions[0].db, std::nullopt);
    EXPECT_EQ(regions[1].db, 10.0f);

    // Without an analysis nothing happens.
    Editing none;
    // The detections are still in place here; without the frame levels there is nothing to measure
    // the phrases by, so no step is made.
    none.editor().analysis_result.reset();
    none.request(ChipKind::Phrases, 2);
    EXPECT_TRUE(none.history().undo_stack.empty());
}

TEST(AudioEditorRequests, PausesShortenOnceAndComeBack) {
    Editing t;
    t.request(ChipKind::Background, 3, 0.3f);
    // The value is in seconds: 0.5 s at 48 kHz is the 24000 samples expected below. The second
    // request replaces the 0.3 s in the existing entry instead of adding another.
    t.request(ChipKind::Background, 3, 0.5f);
    std::vector<Entry> entries = t.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<AudioEdits::Shorten>(entries[0].repair),
              (AudioEdits::Shorten{ { { 5000, 10000 }, { 20000, 30000 } }, 24000 }));
    EXPECT_EQ(t.last_label(), "Shorten the pauses");
    t.request(ChipKind::Background, 4);
    EXPECT_TRUE(t.entries().empty());
    // Counted after the entry has gone, so the repeated request has to leave the history exactly
    // as it is.
    const std::size_t steps = t.history().undo_stack.size();
    t.request(ChipKind::Background, 4);
    EXPECT_EQ(t.history().undo_stack.size(), steps) << "nothing left to give back";
}

TEST(AudioEditorRequests, SwitchTakeOutAndRepairTheKindsEntry) {
    Editing t;
    // Action 1 writes an entry from the detected clicks, 9 toggles it and 10 removes it. The steps
    // depend on this order, since 9 and 10 work on the entry that 1 has made.
    t.request(ChipKind::Clicks, 1);
    ASSERT_EQ(t.entries().size(), 1u);
    EXPECT_EQ(std::get<AudioEdits::Clicks>(t.entries()[0].repair).regions,
              (std::vector<Region>{ { 2000, 2010 }, { 30000, 30020 } }));
    EXPECT_EQ(t.last_label(), "Repair the audio");
    t.request(ChipKind::Clicks, 9);
    EXPECT_FALSE(t.entries()[0].on);
    EXPECT_EQ(t.last_label(), "Switch a retouch");
    t.request(ChipKind::Clicks, 10);
    EXPECT_TRUE(t.entries().empty());
    EXPECT_EQ(t.last_label(), "Take a retouch out");
    const std::size_t steps = t.history().undo_stack.size();
    // The entry was removed just above, so 9 finds nothing to toggle; 11 is unknown. Both are
    // still taken, as request() checks, but neither may leave an undo step.
    t.request(ChipKind::Clicks, 9);
    t.request(ChipKind::Clicks, 11);
    EXPECT_EQ(t.history().undo_stack.size(), steps) << "no entry to switch; no such action";
}

TEST(AudioEditorRequests, HitsLineUpWithTheMagnetsWithinReach) {
    Editing t;
    // Magnets exactly on the hits: a distance of zero counts as in place, not as a move.
    t.request(ChipKind::Hits, 5, 0.0f, { 12000, 24000, 36000 });
    EXPECT_EQ(t.pane.document->notices.back().text, "Every hit is in place already");
    t.request(ChipKind::Hits, 5, 0.0f, {});
    EXPECT_EQ(t.pane.document->notices.back().text, "Every hit is in place already") << "no Under track";
    // The nearest hit, at 24000, is 4800 samples away, which is 100 ms at 48 kHz and out of reach.
    // The hit at 36000 is farther still, at 7200.
    t.request(ChipKind::Hits, 5, 0.0f, { 28800 }); // 100 ms off every hit
    EXPECT_EQ(t.pane.document->notices.back().text, "Every hit is in place already");
    EXPECT_TRUE(t.history().undo_stack.empty());

    t.request(ChipKind::Hits, 5, 0.0f, { 24960 }); // 20 ms after the second hit
    EXPECT_EQ(t.pane.document->notices.back().text, "1 hits lined up");
    ASSERT_EQ(t.entries().size(), 1u);
    // The entry lists the hits that stay put as well, with their target equal to their source. The
    // notice counts just the one that really moved, by 960 samples.
    EXPECT_EQ(std::get<AudioEdits::Moves>(t.entries()[0].repair).hits,
              (std::vector<HitMove>{ { 12000, 12000 }, { 24000, 24960 }, { 36000, 36000 } }));
    EXPECT_EQ(t.last_label(), "Line up the hits");
    t.request(ChipKind::Hits, 7);
    EXPECT_TRUE(t.entries().empty());
    EXPECT_EQ(t.last_label(), "Hits back in place");
}

TEST(AudioEditorActions, SelectionActionsWriteOneEntryEachAndClearTheSelection) {
    // Half the selection 30 dB under the rest: the quiet half is not measured.
    Editing t;
    // Frames 0 to 4 are samples 0 to 500 and frames 5 to 9 the rest of the selection. Measured on
    // the loud half alone, -20 dB needs 4 dB to reach -16, which is 6 dB under the voice's -10.
    // Averaging the power of both halves would read about -23 and give some 7 dB instead.
    std::fill(t.found->frames.levels_db.begin(), t.found->frames.levels_db.begin() + 5, -20.0f);
    std::fill(t.found->frames.levels_db.begin() + 5, t.found->frames.levels_db.begin() + 10, -50.0f);
    // The first selection runs backwards and the second lies wholly past the clip's 48000 samples.
    // The second therefore holds no frames to measure, and its level comes out at 24 dB.
    const struct {
        std::uint8_t kind;
        SampleRange selection;
        Entry entry;
        const char* label;
    } cases[] = {
        { 0, { 1000, 0 }, { true, AudioEdits::Gain{ { { 0, 1000 } }, 4.0f } }, "Set a level" },
        { 0, { 60000, 70000 }, { true, AudioEdits::Gain{ { { 48000, 48000 } }, 24.0f } }, "Set a level" },
        { 1, { 0, 1000 }, { true, AudioEdits::Normalize{ { 0, 1000 }, { AudioEdits::Level::Kind::Peak, -1.0f } } },
          "Normalize" },
        { 2, { 0, 1000 }, { true, AudioEdits::Gain{ { { 0, 1000 } }, -6.0f } }, "Set a level" },
        { 3, { 0, 1000 }, { true, AudioEdits::Gain{ { { 0, 1000 } }, -80.0f } }, "Erase a noise" },
    };
    for (const auto& c : cases) {
        // Emptying the list makes the size check below meaningful, and the "Clear" step keeps a
        // label left by the previous case from passing for the new one.
        AudioEditor::commit_edits(t.pane.view, t.history(), 50, {}, "Clear");
        t.editor().selection = c.selection;
        t.act(c.kind);
        ASSERT_EQ(t.entries().size(), 1u) << int(c.kind);
        // entries() returns a temporary, so the entry is copied before get_if takes a pointer into
        // it.
        const Entry got = t.entries()[0];
        // Kind 0 computes its level from measured frames and needs a tolerance; the other kinds
        // write constants and compare exactly.
        if (const auto* g = std::get_if<AudioEdits::Gain>(&got.repair); g != nullptr && c.kind == 0)
            EXPECT_NEAR(g->db, std::get<AudioEdits::Gain>(c.entry.repair).db, 1e-4);
        else
            EXPECT_EQ(got, c.entry) << int(c.kind);
        EXPECT_EQ(t.last_label(), c.label);
        EXPECT_FALSE(t.editor().selection);
    }
    // The last case has cleared the selection, so the same erase action now has nothing to work
    // on.
    const std::size_t steps = t.history().undo_stack.size();
    t.act(3);
    EXPECT_EQ(t.history().undo_stack.size(), steps) << "no selection, nothing";
}

TEST(AudioEditorActions, SettingAsideDropsEmptiedEntriesButNotNormalizeOrMoves) {
    Editing t;
    // A Normalize holds a single range, not a list of regions that could run empty, so it has to
    // survive while the clicks entry beside it goes.
    const Entry normalize{ true, AudioEdits::Normalize{ { 0, 100 }, {} } };
    AudioEditor::commit_edits(t.pane.view, t.history(), 50,
                              { { true, AudioEdits::Clicks{ { { 2000, 2010 } } } }, normalize }, "Repair the audio");
    // The clicks entry has just this one region. Taking it away leaves the entry with nothing to
    // repair, so the entry is dropped as a whole.
    const Band entry_band{ { { 2000, 2010 } }, BandOrigin::Entry, ChipKind::Clicks, 0 };
    t.act(6, std::span(&entry_band, 1), 0, 0);
    EXPECT_EQ(t.entries(), std::vector<Entry>{ normalize });
    EXPECT_EQ(t.last_label(), "Set a region aside");

    // A proposal only joins the set-aside list and is proposed no more.
    const std::size_t steps = t.history().undo_stack.size();
    // The same action on a band of detected origin. Nothing in the project changes, because the
    // list belongs to the editor, hence no undo step; detected_regions then leaves out the click
    // with the matching kind and bounds.
    const Band proposal{ { { 30000, 30020 } }, BandOrigin::Detection, ChipKind::Clicks, 0 };
    t.act(6, std::span(&proposal, 1), 0, 0);
    EXPECT_EQ(t.history().undo_stack.size(), steps);
    EXPECT_EQ(t.editor().aside_regions, (std::vector<AsideRegion>{ { ChipKind::Clicks, 30000, 30020 } }));
    EXPECT_EQ(detected_regions(*t.found, ChipKind::Clicks, *t.editor().detections, 0, 48000, t.editor().aside_regions),
              (std::vector<Region>{ { 2000, 2010 } }));
}

TEST(AudioEditorActions, LoopRemovalIsAStepOnlyWithALoop) {
    Editing t;
    // Setting the loop goes through the history and is a step of its own, so the label check after
    // the action proves that a second step was made.
    t.history().edit("Loop", std::nullopt, [](Project& p) { p.loop_range = SampleRange{ 0, 1000 }; });
    t.editor().selection = SampleRange{ 0, 1000 };
    t.act(10);
    EXPECT_FALSE(t.pane.document->project().loop_range);
    EXPECT_EQ(t.last_label(), "Clear loop");
    EXPECT_FALSE(t.editor().selection);
    // The loop and the selection are both gone by now, so repeating the action must not add an
    // empty step.
    const std::size_t steps = t.history().undo_stack.size();
    t.act(10);
    EXPECT_EQ(t.history().undo_stack.size(), steps);
}

TEST(AudioEditorActions, LevelAtHeightFollowsTheCanvasScale) {
    // Canvas 0 .. 132: the scale runs over the 100 pixels from 16 to 116.
    const struct {
        float y;
        float db;
    } cases[] = { { 0.0f, 18.0f }, { 16.0f, 18.0f }, { 44.0f, 0.0f }, { 43.5f, 0.0f }, { 111.68f, -48.0f },
                  { 112.0f, -60.1f }, { 200.0f, -60.1f }, { 30.0f, 9.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR(level_at_height(0.0f, 132.0f, c.y), c.db, 1e-3) << c.y;
    // The scale leaves 16 pixels free above and below, so a canvas 10 high has a negative scale
    // height. The result must still be a finite level, here the top one.
    EXPECT_EQ(level_at_height(0.0f, 10.0f, 5.0f), 18.0f) << "a squashed canvas still gives a level";
}

TEST(AudioEditorCanvasValues, ShortenedPausesAreTheAppliedOnesThatKeepLess) {
    // The entry keeps 50 samples of a pause. The first is 100 long and gets shorter; the second is
    // exactly 50 and stays whole; the third is 100 long, but its own keep of 100 overrides the
    // entry's.
    const std::vector<Entry> entries{
        { true, AudioEdits::Shorten{ { { 0, 100 }, { 200, 250 }, { 300, 400, std::nullopt, 100 } }, 50 } },
        { false, AudioEdits::Shorten{ { { 500, 900 } }, 0 } },
        { true, AudioEdits::Gain{ { { 0, 1000 } }, -6.0f } },
    };
    // Pauses handed in besides the entries are returned after those found in them.
    const std::vector<Region> further{ { 2000, 3000 } };
    EXPECT_EQ(shortened_pauses(entries, further), (std::vector<Region>{ { 0, 100 }, { 2000, 3000 } }))
        << "a pause kept whole (its own keep or the entry's) and a switched-off entry shorten nothing";
}

TEST(AudioEditorCanvasValues, SnapToGridOnlyWhileSnappingOrInGridMode) {
    const Project p = song(); // 120 bpm at 48 kHz: a beat is 24000 samples
    TimelineSettings settings;
    // With snapping off and the default edit mode the position comes back unchanged. Either
    // condition is enough by itself: Grid mode snaps below with snap still off, and Slip mode
    // snaps once it is on.
    settings.snap = false;
    EXPECT_EQ(snap_to_grid(settings, p, 30000), 30000u);
    settings.edit_mode = EditMode::Grid;
    settings.division = 2;
    EXPECT_EQ(snap_to_grid(settings, p, 30000), 24000u);
    settings.edit_mode = EditMode::Slip;
    settings.snap = true;
    settings.division = 0;
    EXPECT_EQ(snap_to_grid(settings, p, 30000), 0u) << "the nearer bar line";
    // 36000 is one and a half beats, a line the beat grid of division 2 does not have.
    settings.division = 3;
    EXPECT_EQ(snap_to_grid(settings, p, 30000), 36000u);
}

TEST(AudioEditorCanvasValues, TheDecimatedMixTakesWholeBinsOfEachLoadedClip) {
    orvella::testing::TempDir dir;
    // 96 kHz file: two file frames per project sample; channels 0.5 and 0.1.
    std::vector<float> left(96000, 0.5f), right(96000, 0.1f);
    // 200 file frames are 100 project samples, exactly one bin of the mix below, so this stretch
    // shows up in a single bin.
    for (std::size_t i = 0; i < 200; ++i)
        left[i] = -1.0f;
    const std::filesystem::path file = dir / "mix.wav";
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({ left, right }, 96000)));
    Project p = song();
    p.sources[7] = Source{ FilePath(file.string()), 2, 96000, 96000 };
    TimelinePane pane(std::move(p));
    // The mix reads loaded media, so the file is loaded and a frame run before it is asked for.
    pane.rig.load_all();
    pane.frame();
    // A copy, so the new start, length and gain do not touch the project. The mix takes its clips
    // as an argument and works from these values.
    Clip clip = *pane.document->project().clip(50);
    clip.start = 1000;
    clip.length = 4000;
    // About 6.02 dB, a factor of exactly two, which cancels the division by the two channels in
    // the expected values.
    clip.gain_db = 20.0f * std::log10(2.0f);
    const std::vector<Clip> clips{ clip };
    // 45 bins of 100 samples from 900 cover 900 to 5400. The clip runs from 1000 to 5000 and so
    // fills bins 1 to 40; bin 0 ends where it starts and bin 41 begins where it ends.
    const std::vector<float> mix = decimated_clip_mix(*pane.document, pane.document->project(), clips, 900, 100, 45);
    ASSERT_EQ(mix.size(), 45u);
    EXPECT_EQ(mix[0], 0.0f) << "before the clip";
    EXPECT_NEAR(mix[1], (-1.0f + 0.1f) * 2.0f / 2.0f, 1e-6) << "the file's first 200 frames";
    EXPECT_NEAR(mix[2], (0.5f + 0.1f) * 2.0f / 2.0f, 1e-6);
    EXPECT_EQ(mix[41], 0.0f) << "past the clip's end";
    EXPECT_NEAR(mix[40], 0.6f, 1e-6);

    // A bin straddling the clip's start takes nothing from it; an unloaded file adds nothing.
    EXPECT_EQ(decimated_clip_mix(*pane.document, pane.document->project(), clips, 950, 100, 1)[0], 0.0f);
    // The project has no source 99. The result still has the two bins asked for, silent, rather
    // than being empty.
    Clip missing = clip;
    missing.source = 99;
    EXPECT_EQ(decimated_clip_mix(*pane.document, pane.document->project(), std::vector<Clip>{ missing }, 1000, 100, 2),
              (std::vector<float>{ 0.0f, 0.0f }));
}

} // namespace
} // namespace orvella::ui
