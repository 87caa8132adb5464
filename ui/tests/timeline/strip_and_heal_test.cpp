// Strip silence and heal as the timeline, the dialog and the assistant run
// them: jobs built from real files the media pool decoded, the analysis, the
// cuts as one undo step, and the joining of split pieces.

#include "orvella/ui/timeline/processing/strip_and_heal.hpp"

#include "support/document_fixture.hpp"

#include "orvella/ui/document/document.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella::ui {
namespace {

using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

/** A mono WAV of `frames` frames, silent but for square-wave bursts of
    amplitude 0.5 (period 100 frames) over the given runs. */
std::filesystem::path write_bursts(const std::filesystem::path& file, std::uint32_t rate, std::size_t frames,
                                   const Runs& runs) {
    // Frames outside the runs stay exactly zero, so a file with no runs is true silence at any
    // threshold.
    std::vector<float> samples(frames, 0.0f);
    // Runs are half-open, so frame `to` stays silent, and each must end at or before `frames`
    // because the write below has no bounds check. The wave's phase counts from the start of the
    // file: a run from 6000 begins at +0.5, since 6000 / 50 = 120 is even. The magnitude is 0.5 on
    // each burst frame, so a burst has no zero crossing that could pass for silence.
    for (const auto& [from, to] : runs)
        for (std::size_t i = from; i < to; ++i)
            samples[i] = (i / 50) % 2 == 0 ? 0.5f : -0.5f;
    const auto audio = media::AudioData::create({ std::move(samples) }, rate);
    EXPECT_TRUE(media::write_wav_f32(file, audio));
    return file;
}

// `start`, `offset` and `length` are in project samples, even when the source has another rate.
// The source id is not checked here, which lets a test name a source that the project lacks.
Clip audio_clip(std::uint64_t id, std::uint64_t source, std::uint64_t start, std::uint64_t offset,
                std::uint64_t length, float gain_db = 0.0f) {
    return Clip{ .id = id, .source = source, .name = "c", .start = start, .offset = offset, .length = length,
                 .gain_db = gain_db };
}

/** A document of one or more tracks of clips over sources, its files
    loaded by the pool except those the test keeps loading. */
struct Session {
    // The rig has to stay declared before the document, whose initializer calls `rig.env()`.
    // Members are destroyed in reverse order, so the document also goes before the folder and the
    // rig.
    test::Rig rig;
    testing::TempDir dir;
    Document doc = Document::new_untitled(rig.env());

    // Replaces the document, then runs the load jobs on the calling thread, so the media is
    // decoded when this returns. Jobs whose key ends with a name in `still_loading` are put back
    // on the rig's queue in their old order, where a test can run them later.
    void open(Project project, const std::vector<std::string>& still_loading = {}) {
        doc = Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env());
        doc.poll();
        std::deque<engine::LoaderJob> waiting;
        while (!rig.jobs->empty()) {
            engine::LoaderJob job = std::move(rig.jobs->front());
            rig.jobs->pop_front();
            bool keep = false;
            // The folder part of a path differs from run to run, so only the end of the key is
            // compared.
            for (const auto& name : still_loading)
                keep = keep || job.key.ends_with(name);
            if (keep)
                waiting.push_back(std::move(job));
            else
                engine::run_media_load(std::move(job));
        }
        *rig.jobs = std::move(waiting);
        // The first poll comes before the jobs run; this second one lets the document take in the
        // finished loads before the test looks at it.
        doc.poll();
    }
};

std::uint64_t add_track(Project& p, std::vector<Clip> clips, std::string name = "T") {
    Track t;
    t.id = p.alloc_id();
    t.name = std::move(name);
    t.clips = std::move(clips);
    p.tracks.emplace_back(std::move(t));
    // `t` has been moved from by now, so the id is read from the stored track.
    return p.tracks.back()->id;
}

TEST(SilenceJobs, FromTheFilesThePoolDecoded) {
    Session s;
    const auto burst = write_bursts(s.dir / "burst.wav", 48000, 48000, { { 6000, 18000 } });
    const auto slow = write_bursts(s.dir / "slow.wav", 44100, 88200, { { 0, 100 } });
    const auto late = write_bursts(s.dir / "late.wav", 48000, 4800, {});
    Project p = Project::create("p", 48000);
    p.sources[1] = Source{ FilePath(burst.string()), 1, 48000, 48000 };
    p.sources[2] = Source{ FilePath(slow.string()), 1, 44100, 88200 };
    p.sources[3] = Source{ FilePath(late.string()), 1, 48000, 4800 };
    // The clips below carry fixed ids under 100, so ids handed out from here on cannot collide
    // with them.
    p.next_id = 100;
    Clip midi = audio_clip(24, 0, 0, 0, 4800);
    // Even an empty note list makes this a MIDI clip, which has no audio to analyse and must give
    // no job.
    midi.notes = Shared<NoteList>(NoteList{});
    add_track(p, { audio_clip(20, 1, 1000, 0, 48000, 6.0f), audio_clip(21, 1, 50000, 100, 2000, -3.0f),
                   audio_clip(22, 1, 60000, 40000, 20000) });
    add_track(p, { audio_clip(23, 2, 0, 48000, 4800), midi, audio_clip(25, 9, 0, 0, 4800),
                   audio_clip(26, 3, 0, 0, 4800) });
    s.open(std::move(p), { "late.wav" });

    // 35.5 ms and 71 ms differ by a frame when counted in f64 instead of f32.
    const StripSilenceSettings settings{ -48.0f, 35.5f, -5.0f, 71.0f };
    // The ids run against the order on the tracks, and the jobs must come back in the order asked
    // for. Four ids give none: 26 is still loading, 25 names source 9, which the project does not
    // have, 24 is MIDI, and 99 is no clip at all.
    const auto jobs = silence_jobs(s.doc, { 26, 25, 24, 23, 99, 22, 21, 20 }, settings);

    struct Expect {
        // `first` and `end` count frames of the file, while `start` and `stop` are project
        // samples. The silence and padding lengths are file frames too, so the same settings give
        // other counts for the 44100 Hz file.
        std::uint64_t clip, first, end;
        double ratio;
        std::uint64_t min_silence, pad_before, pad_after;
        float threshold;
        std::uint64_t start, stop;
    };
    // The threshold moves against the clip's gain: +6 dB gives -54 and -3 dB gives -45, so the
    // file's own samples can be compared without applying the gain. Milliseconds become whole
    // frames by dropping the fraction: 35.5 ms at 44100 Hz is 1565.55, hence 1565. The negative
    // padding of -5 ms counts as 0. Clip 22 would end at frame 60000 and is limited to 48000, but
    // its `stop` keeps the full 80000.
    const Expect expected[] = {
        // 48000 x 0.91875 = 44100; 4800 project samples are 4410 file frames.
        { 23, 44100, 48510, 0.91875, 1565, 0, 3131, -48.0f, 0, 4800 },
        // Reaches past its file: ends at the file's frame count.
        { 22, 40000, 48000, 1.0, 1704, 0, 3408, -48.0f, 60000, 80000 },
        { 21, 100, 2100, 1.0, 1704, 0, 3408, -45.0f, 50000, 52000 },
        { 20, 0, 48000, 1.0, 1704, 0, 3408, -54.0f, 1000, 49000 },
    };
    // Fatal on a mismatch, because the loop indexes `expected` by the number of jobs.
    ASSERT_EQ(jobs.size(), std::size(expected));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.clip);
        EXPECT_EQ(jobs[i].clip, e.clip);
        EXPECT_EQ(jobs[i].first, e.first);
        EXPECT_EQ(jobs[i].end, e.end);
        EXPECT_EQ(jobs[i].ratio, e.ratio);
        EXPECT_EQ(jobs[i].min_silence, e.min_silence);
        EXPECT_EQ(jobs[i].pad_before, e.pad_before);
        EXPECT_EQ(jobs[i].pad_after, e.pad_after);
        EXPECT_EQ(jobs[i].threshold, e.threshold);
        EXPECT_EQ(jobs[i].start, e.start);
        EXPECT_EQ(jobs[i].stop, e.stop);
        ASSERT_TRUE(jobs[i].audio);
        // A job carries the audio of the whole file, not an excerpt; `first` and `end` mark the
        // clip's part in it.
        EXPECT_EQ(jobs[i].audio->frames, e.clip == 23 ? 88200u : 48000u);
    }

    // The loading file answers once it is decoded; nothing else changed.
    EXPECT_TRUE(analyze_silences(s.doc, { 26 }, settings).empty());
    // Runs the job that `open` put back. The poll after it is needed before the document can offer
    // the audio to `silence_jobs`.
    s.rig.load("late.wav");
    s.doc.poll();
    ASSERT_EQ(silence_jobs(s.doc, { 26 }, settings).size(), 1u);
    EXPECT_TRUE(silence_jobs(s.doc, {}, settings).empty());
}

TEST(SilenceJobs, AProjectRateOfZeroCountsAsOne) {
    Session s;
    const auto burst = write_bursts(s.dir / "burst.wav", 8000, 8000, {});
    Project p = Project::create("p", 48000);
    p.sources[1] = Source{ FilePath(burst.string()), 1, 8000, 8000 };
    add_track(p, { audio_clip(7, 1, 0, 0, 1) });
    s.open(std::move(p));
    // The rate is cleared only after opening, so the file is loaded under the normal 48000. With
    // the rate counted as 1 the ratio is 8000 / 1, and the clip's single sample spans the whole
    // file instead of dividing by zero.
    s.doc.history.project.sample_rate = 0;
    const auto jobs = silence_jobs(s.doc, { 7 }, StripSilenceSettings{});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].ratio, 8000.0);
    EXPECT_EQ(jobs[0].first, 0u);
    EXPECT_EQ(jobs[0].end, 8000u); // 8000 frames per sample, limited to the file
}

TEST(SilenceJobs, AStretchedClipIsAnalysedInItsStretchedAudio) {
    Session s;
    const auto burst = write_bursts(s.dir / "burst.wav", 48000, 4800, { { 1000, 2000 } });
    Project p = Project::create("p", 48000);
    p.sources[1] = Source{ FilePath(burst.string()), 1, 48000, 4800 };
    Clip stretched = audio_clip(7, 1, 0, 0, 9600);
    // Stretching by 2 turns the 4800 file frames into 9600, which is why the clip can be 9600
    // long. The job has to point at that longer audio: positions in it already match the timeline,
    // so the ratio stays 1.
    stretched.stretch = 2.0;
    add_track(p, { stretched });
    s.open(std::move(p));
    const auto jobs = silence_jobs(s.doc, { 7 }, StripSilenceSettings{});
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_TRUE(jobs[0].audio);
    EXPECT_EQ(jobs[0].audio->frames, 9600u);
    EXPECT_EQ(jobs[0].ratio, 1.0);
    EXPECT_EQ(jobs[0].end, 9600u);
}

// Bursts at 6000..18000 and 30000..42000 of a 48000-frame file; the clip
// plays it from 1000 on the timeline, so the sound lies at 7000..19000 and
// 31000..43000.
struct BurstTrack {
    Session s;
    std::uint64_t track = 0;
    std::vector<std::uint64_t> silent_clips{};

    explicit BurstTrack(bool with_silent_clip = false) {
        const auto burst =
            write_bursts(s.dir / "burst.wav", 48000, 48000, { { 6000, 18000 }, { 30000, 42000 } });
        Project p = Project::create("p", 48000);
        p.sources[1] = Source{ FilePath(burst.string()), 1, 48000, 48000 };
        std::vector<Clip> clips{ audio_clip(10, 1, 1000, 0, 48000) };
        // Offset 43000 lies behind the last burst, which ends at 42000, so this clip holds silence
        // only. It covers 60000 to 65000 on the timeline, clear of clip 10.
        if (with_silent_clip)
            clips.push_back(audio_clip(11, 1, 60000, 43000, 5000)); // the file's silent tail
        track = add_track(p, std::move(clips));
        // Set after the track has taken its id, so that the first piece cut in a test gets id 100.
        // The expected ids below depend on it.
        p.next_id = 100;
        s.open(std::move(p));
    }
};

using Layout = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>>;

// One tuple per clip in stored order: id, start, offset, length.
Layout layout(const Project& p) {
    Layout out;
    for (const auto& track : p.tracks)
        for (const Clip& c : track->clips)
            out.emplace_back(c.id, c.start, c.offset, c.length);
    return out;
}

TEST(StripSilence, AnalysisFindsTheBurstsOnTheTimeline) {
    BurstTrack b(true);
    const StripSilenceSettings tight{ -48.0f, 100.0f, 0.0f, 0.0f };
    const auto results = analyze_silences(b.s.doc, { 11, 10 }, tight);
    // A clip without sound still gets an entry, with an empty list. `apply_strip_silence` needs
    // that entry to tell a silent clip, which Strip removes, from one that was not analysed.
    EXPECT_EQ(results, (ClipSoundRanges{ { 11, {} }, { 10, { { 7000, 19000 }, { 31000, 43000 } } } }));

    // The dialog's usual settings keep 5 ms before and 30 ms after.
    const auto padded = analyze_silences(b.s.doc, { 10 }, StripSilenceSettings{});
    // At 48000 Hz, 5 ms are 240 samples and 30 ms are 1440: 7000 - 240 = 6760 and 19000 + 1440 =
    // 20440. The second burst moves the same way.
    EXPECT_EQ(padded, (ClipSoundRanges{ { 10, { { 6760, 20440 }, { 30760, 44440 } } } }));

    // A silence shorter than the shortest one allowed joins the bursts.
    const StripSilenceSettings long_silences{ -48.0f, 300.0f, 0.0f, 0.0f };
    // The gap between the bursts is 12000 samples, or 250 ms. That is less than 300 ms, so one
    // range covers both bursts, whereas the 100 ms setting above keeps them apart.
    EXPECT_EQ(analyze_silences(b.s.doc, { 10 }, long_silences),
              (ClipSoundRanges{ { 10, { { 7000, 43000 } } } }));
}

TEST(StripSilence, EachModeIsOneStepThatUndoesExactly) {
    struct Case {
        StripMode mode;
        const char* label;
        // The ids show that each mode makes the same four cuts and then drops the pieces it does
        // not want: Strip returns 100 and 102, although 101 and 103 were used up as well. Offsets
        // trail the starts by 1000 throughout, so no piece slips against its audio.
        std::vector<std::uint64_t> remaining;
        Layout after;
    };
    // Cuts at 7000, 19000, 31000 and 43000: clip 10 keeps the first piece,
    // the next ones get 100, 101, 102 and 103.
    const Case cases[] = {
        { StripMode::Strip, "Strip silence", { 100, 102 },
          { { 100, 7000, 6000, 12000 }, { 102, 31000, 30000, 12000 } } },
        { StripMode::Extract, "Extract silence", { 10, 101, 103 },
          { { 10, 1000, 0, 6000 }, { 101, 19000, 18000, 12000 }, { 103, 43000, 42000, 6000 } } },
        { StripMode::Separate, "Separate at silences", { 10, 100, 101, 102, 103 },
          { { 10, 1000, 0, 6000 },
            { 100, 7000, 6000, 12000 },
            { 101, 19000, 18000, 12000 },
            { 102, 31000, 30000, 12000 },
            { 103, 43000, 42000, 6000 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new document for each mode, so that piece ids start at 100 again and the undo stack is
        // empty.
        BurstTrack b;
        const Project before = b.s.doc.project();
        const auto results = analyze_silences(b.s.doc, { 10 }, StripSilenceSettings{ -48.0f, 100.0f, 0.0f, 0.0f });
        const auto remaining = apply_strip_silence(b.s.doc, results, c.mode);
        EXPECT_EQ(remaining, c.remaining);
        Layout after = layout(b.s.doc.project());
        // Sorted by start, so the comparison does not depend on the order in which the track
        // stores its pieces.
        std::sort(after.begin(), after.end(), [](const auto& x, const auto& y) { return std::get<1>(x) < std::get<1>(y); });
        EXPECT_EQ(after, c.after);
        // Four cuts and the removals must share one entry; otherwise a single undo would bring
        // back only part of the clip.
        ASSERT_EQ(b.s.doc.history.undo_stack.size(), 1u);
        EXPECT_EQ(b.s.doc.history.undo_stack.back().label, c.label);
        EXPECT_FALSE(b.s.doc.history.undo_stack.back().merge_id);
        EXPECT_EQ(b.s.doc.history.undo(), c.label);
        EXPECT_EQ(b.s.doc.project(), before);
    }
}

TEST(StripSilence, ClipsWithoutSoundAndResultsWithoutClips) {
    struct Case {
        StripMode mode;
        std::vector<std::uint64_t> remaining;
        bool clip_stays;
    };
    const Case cases[] = {
        { StripMode::Strip, {}, false },
        { StripMode::Extract, { 11 }, true },
        { StripMode::Separate, { 11 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        BurstTrack b(true);
        // Copied by value, because applying the mode may remove the clip or move it in memory.
        const Clip silent = *b.s.doc.project().clip(11);
        // Clip 99 is gone meanwhile: it adds nothing.
        const auto remaining = apply_strip_silence(b.s.doc, { { 99, { { 0, 10 } } }, { 11, {} } }, c.mode);
        EXPECT_EQ(remaining, c.remaining);
        const Clip* after = b.s.doc.project().clip(11);
        EXPECT_EQ(after != nullptr, c.clip_stays);
        if (after != nullptr) {
            EXPECT_EQ(*after, silent);
        }
        // Only Strip changes anything here, by deleting the silent clip. The other modes leave the
        // project alone and must not add an undo step that does nothing.
        EXPECT_EQ(b.s.doc.history.undo_stack.size(), c.clip_stays ? 0u : 1u);
    }

    BurstTrack b;
    // Comparing the counter as well catches a change that is counted without leaving an undo
    // entry.
    const auto counter = b.s.doc.history.change_count;
    EXPECT_TRUE(apply_strip_silence(b.s.doc, {}, StripMode::Strip).empty());
    EXPECT_TRUE(apply_strip_silence(b.s.doc, { { 99, { { 0, 10 } } } }, StripMode::Strip).empty());
    EXPECT_TRUE(b.s.doc.history.undo_stack.empty());
    EXPECT_EQ(b.s.doc.history.change_count, counter);
}

TEST(StripSilence, ResultsAreAppliedInTheirOrder) {
    BurstTrack b(true);
    // Clip 11 first: its cut takes id 100, then clip 10's pieces follow.
    const auto remaining = apply_strip_silence(
        b.s.doc, { { 11, { { 60000, 62000 } } }, { 10, { { 7000, 19000 }, { 31000, 43000 } } } }, StripMode::Separate);
    // Clip 11 starts at 60000, exactly where its sound starts, so only the cut at 62000 makes a
    // new piece, 100. The four cuts of clip 10 then take 101 to 104. Both clips together are still
    // one undo step.
    EXPECT_EQ(remaining, (std::vector<std::uint64_t>{ 11, 100, 10, 101, 102, 103, 104 }));
    EXPECT_EQ(b.s.doc.history.undo_stack.size(), 1u);
}

// Three pieces cut from one take at 0..1000, 1000..2000 and 2000..3000, the
// middle one deleted; each case changes the third piece or the span.
TEST(HealClips, JoinsOnlyPiecesStillInPlace) {
    struct Case {
        const char* what;
        // A piece is in place when its start minus its offset equals that of the first piece, here
        // 0. At start 2100 with offset 2000 the difference is 100, and joining would shift the
        // audio.
        std::uint64_t third_start, third_offset;
        float third_gain;
        // The deleted middle leaves a gap from 1000 to 2000. Spans 0..2000 and 1000..3000 still
        // join across it, while 0..999 and 2001..3000 do not.
        std::uint64_t span_start, span_end;
        std::uint64_t joins;
    };
    const Case cases[] = {
        { "in place", 2000, 2000, 0.0f, 0, 3000, 1 },
        { "boundary at the span's end", 2000, 2000, 0.0f, 0, 2000, 1 },
        { "boundary at the span's start", 2000, 2000, 0.0f, 1000, 3000, 1 },
        { "different gain", 2000, 2000, -2.0f, 0, 3000, 0 },
        { "moved in time", 2100, 2000, 0.0f, 0, 3000, 0 },
        { "boundary after the span", 2000, 2000, 0.0f, 0, 999, 0 },
        { "boundary before the span", 2000, 2000, 0.0f, 2001, 3000, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Rig rig;
        Project p = Project::create("p", 48000);
        // No load job is run in this test, so healing has to work from the clips' numbers alone,
        // without decoded audio.
        p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 48000 };
        p.next_id = 50;
        Clip first = audio_clip(1, 1, 0, 0, 1000);
        first.fade_in = 10;
        first.fade_out = 20;
        Clip third = audio_clip(3, 1, c.third_start, c.third_offset, 1000, c.third_gain);
        third.fade_out = 300;
        third.fade_out_shape = FadeShape::SCurve;
        const std::uint64_t track = add_track(p, { first, third });
        // These two clips fit together perfectly, so they would be joined if `heal_clips` looked
        // beyond the tracks it is given.
        const std::uint64_t other = add_track(p, { audio_clip(4, 1, 0, 0, 1000), audio_clip(5, 1, 1000, 1000, 1000) });
        Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
        const Project before = doc.project();

        // Track 77 does not exist and has to be skipped without stopping the work on the track
        // after it.
        EXPECT_EQ(heal_clips(doc, { 77, track }, c.span_start, c.span_end), c.joins);
        // The other track was not asked for.
        EXPECT_EQ(doc.project().track(other)->clips.size(), 2u);
        if (c.joins == 0) {
            EXPECT_EQ(doc.project(), before);
            EXPECT_TRUE(doc.history.undo_stack.empty());
            continue;
        }
        const auto& clips = doc.project().track(track)->clips;
        ASSERT_EQ(clips.size(), 1u);
        // The joined clip keeps the first piece's id and fade in, and takes its fade out, with the
        // shape, from the last piece. The first piece's own fade out of 20 lay at the cut and
        // disappears.
        Clip expected = first;
        expected.length = 3000; // the deleted middle plays again
        expected.fade_out = 300;
        expected.fade_out_shape = FadeShape::SCurve;
        EXPECT_EQ(clips[0], expected);
        ASSERT_EQ(doc.history.undo_stack.size(), 1u);
        EXPECT_EQ(doc.history.undo_stack.back().label, "Heal");
        doc.history.undo();
        EXPECT_EQ(doc.project(), before);
    }
}

} // namespace
} // namespace orvella::ui
