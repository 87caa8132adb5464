// The Strip Silence and Process Clips dialogs: the host's background
// analysis over files the media pool decoded (workers counted and answered
// by the test), what makes an analysis stale, the two windows' contents
// clicked in a headless frame, and the clip tempo detection with its cache.

#include "timeline/processing/processing_dialogs.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/clip_tempo.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/processing/strip_and_heal.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "timeline/processing/processing_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Vec2;
using editors::testing::Harness;
using test::painted_text;
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

/** A mono WAV, silent but for bursts of a square wave over the runs. */
fs::path write_bursts(const fs::path& file, std::size_t frames, const Runs& runs) {
    // The sign flips every 50 samples, which at 48000 Hz makes a 480 Hz square wave. Its level of
    // 0.5 is about -6 dB, well above the thresholds these tests set, and a run reaching past the
    // end of the file is cut off there.
    std::vector<float> samples(frames, 0.0f);
    for (const auto& [from, to] : runs)
        for (std::size_t i = from; i < to && i < frames; ++i)
            samples[i] = (i / 50) % 2 == 0 ? 0.5f : -0.5f;
    // An expectation and not an assertion, because a function that returns a value cannot use the
    // asserting form, which returns nothing.
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, 48000)));
    return file;
}

/** A mono click track at `bpm`: decaying clicks of 10 ms. */
fs::path write_clicks(const fs::path& file, double bpm, std::size_t seconds) {
    constexpr std::uint32_t rate = 48000;
    std::vector<float> x(seconds * rate, 0.0f);
    // At 120 beats per minute this is 60 * 48000 / 120 = 24000 samples from one click to the next.
    // Rounding to whole samples keeps the spacing exactly even.
    const auto period = static_cast<std::size_t>(std::llround(60.0 * rate / bpm));
    // A click is 480 samples long, and the condition lets one start only where it fits whole, so
    // the inner loop cannot write past the end.
    for (std::size_t at = 0; at + 480 < x.size(); at += period)
        for (std::size_t i = 0; i < 480; ++i)
            x[at + i] = 0.8f * std::exp(-static_cast<float>(i) / 80.0f) * ((i % 2) != 0u ? 1.0f : -1.0f);
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ std::move(x) }, rate)));
    return file;
}

// MIDI clips are made with it too: the caller passes source 0 and then sets the notes.
Clip audio_clip(std::uint64_t id, std::uint64_t source, std::uint64_t start, std::uint64_t offset,
                std::uint64_t length) {
    return Clip{ .id = id, .source = source, .name = "c", .start = start, .offset = offset, .length = length };
}

/** Analyses started by the host, answered when the test says. */
struct Starts {
    // This list and the senders grow together, so one index names both the work of a start and the
    // way to answer it.
    std::vector<std::vector<SilenceJob>> jobs{};
    // Optional so that a sender can be destroyed on its own, which is how a worker ending without
    // an answer looks to the receiver.
    std::vector<std::optional<OneShotSender<ClipSoundRanges>>> senders{};

    // The starter refers back to this object, so starters made anew for each frame still count
    // into the same lists. The object must outlive them.
    SilenceStarter starter() {
        return [this](std::vector<SilenceJob> j) {
            auto [sender, receiver] = one_shot_channel<ClipSoundRanges>();
            jobs.push_back(std::move(j));
            senders.emplace_back(std::move(sender));
            // The move has to be written out: a name from a structured binding is not moved
            // implicitly on return.
            return std::move(receiver);
        };
    }
    // Runs the real detection on the test's own thread, so the moment of the answer is fixed.
    // False means that the dialog has dropped its receiver. It may not be called for a start that
    // has been failed, since its sender is gone.
    bool deliver(std::size_t i) { return senders.at(i)->send(detect_silences(jobs.at(i))); }
    /** The worker ends without answering. */
    void fail(std::size_t i) { senders.at(i).reset(); }
};

/** One track with three clips: 10 (1 s of sound in 2 s of a loaded file),
    11 (MIDI) and 12 (a file still loading), and the timeline's dialogs
    drawn in a headless frame. */
struct Desk : ::testing::Test {
    test::Rig rig{};
    orvella::testing::TempDir dir{};
    std::shared_ptr<Document> doc{};
    TimelineView view{};
    Harness h{ Vec2{ 1400, 1000 } };
    Starts starts{};
    // Loads held back by the constructor until finish_loading runs them, which keeps clip 12 in
    // the loading state for as long as a test needs.
    std::deque<engine::LoaderJob> waiting{};

    Desk() {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        // 96000 frames are 2 s with sound from 0.5 s to 1.5 s, leaving half a second of silence on
        // either side to find.
        const auto burst = write_bursts(dir / "burst.wav", 96000, { { 24000, 72000 } });
        const auto late = write_bursts(dir / "late.wav", 48000, { { 0, 48000 } });
        Project p = Project::create("p", 48000);
        p.sources[1] = Source{ FilePath(burst.string()), 1, 48000, 96000 };
        p.sources[2] = Source{ FilePath(late.string()), 1, 48000, 48000 };
        p.next_id = 100;
        Clip midi = audio_clip(11, 0, 100000, 0, 4800);
        // An empty list of notes is enough to make this a MIDI clip, which has no audio to
        // analyse.
        midi.notes = Shared<NoteList>(NoteList{});
        Track t;
        t.id = 1;
        t.name = "Vox";
        t.clips = { audio_clip(10, 1, 0, 0, 96000), midi, audio_clip(12, 2, 200000, 0, 48000) };
        p.tracks.emplace_back(std::move(t));
        doc = std::make_shared<Document>(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        // The jobs run here on the test's thread instead of a loader's, so that burst.wav is
        // certain to be ready before the first frame. The poll after the loop lets the document
        // take in the result.
        while (!rig.jobs->empty()) {
            engine::LoaderJob job = std::move(rig.jobs->front());
            rig.jobs->pop_front();
            if (job.key.ends_with("late.wav"))
                waiting.push_back(std::move(job));
            else
                engine::run_media_load(std::move(job));
        }
        doc->poll();
        view = TimelineView::create(doc);
    }

    StripSilenceState& strip() { return view.processing.strip_silence; }
    Harness::Body body() {
        return [this](editors::Ui& ui) { processing_dialogs(view, ui, *doc, starts.starter()); };
    }
    // Two passes: the first lets the dialog act on changed state, such as starting an analysis or
    // taking in an answer, and the second records what it then shows. Expectations on the
    // recording thus see the settled state.
    PaintRecording frame() {
        h.frame(body());
        return h.record(body());
    }
    void open_on_all() {
        view.selected_clips = { 10, 11, 12 };
        open_strip_silence(view, *doc);
    }
    // Finds a control by the text it paints, so it needs no knowledge of the layout. If the text
    // is missing, the assertion leaves only this helper and the calling test goes on.
    void click(std::string_view text) {
        const PaintRecording rec = frame();
        const editors::Shape* shape = painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        h.click(shape->rect.center());
        h.frames_until_idle(body());
    }
    void finish_loading() {
        while (!waiting.empty()) {
            engine::run_media_load(std::move(waiting.front()));
            waiting.pop_front();
        }
        doc->poll();
    }
    // Compares against the project as it is now, so an edit or undo can turn the answer to false
    // before another frame is drawn.
    bool current() { return strip_analysis_current(strip(), doc->project()); }
};

TEST_F(Desk, OneAnalysisAtATimeRestartedWithTheLatestSettings) {
    open_on_all();
    frame();
    frame();
    ASSERT_EQ(starts.jobs.size(), 1u) << "opening starts one analysis; repainting none";
    // Only the loaded audio clip can be analysed.
    ASSERT_EQ(starts.jobs[0].size(), 1u);
    EXPECT_EQ(starts.jobs[0][0].clip, 10u);

    // Changed while the first analysis is still running with the opening threshold, so that one
    // will answer for settings no longer wanted.
    strip().settings.threshold_db = -30.0f;
    frame();
    EXPECT_EQ(starts.jobs.size(), 1u) << "a slider moved while it runs starts none";

    // A true result shows that the moved slider did not abandon the running worker; its answer is
    // still received.
    ASSERT_TRUE(starts.deliver(0));
    frame();
    ASSERT_EQ(starts.jobs.size(), 2u) << "its delivery starts one with the latest settings";
    // The settings of the running worker are kept apart from those on the sliders, so its answer
    // can later be matched to what it was computed with.
    EXPECT_EQ(strip().worker_settings.threshold_db, -30.0f);
    // The results in hand belong to the threshold the dialog opened with, so they do not count as
    // current while the second analysis runs.
    EXPECT_FALSE(current());

    ASSERT_TRUE(starts.deliver(1));
    frame();
    EXPECT_TRUE(current());
    ASSERT_EQ(strip().results.size(), 1u) << "the MIDI and the loading clip get no entry";
    EXPECT_EQ(strip().results[0].first, 10u);

    // Clip 12 could be analysed from here on, but neither the settings nor the clips have changed,
    // and only those restart the work.
    finish_loading();
    frame();
    EXPECT_EQ(starts.jobs.size(), 2u) << "audio arriving later starts nothing";

    // A worker that ends without answering is replaced at once.
    strip().settings.threshold_db = -20.0f;
    // With no worker running, a changed setting starts one on the next frame, without waiting for
    // a delivery.
    frame();
    ASSERT_EQ(starts.jobs.size(), 3u);
    starts.fail(2);
    frame();
    EXPECT_EQ(starts.jobs.size(), 4u);

    // Closing while it runs leaves nothing behind; the late answer is lost.
    click("Cancel");
    EXPECT_EQ(strip().job, StripSilenceState::Job::Closed);
    EXPECT_FALSE(strip().analysis.has_value());
    EXPECT_TRUE(strip().clip_ids.empty());
    // The fourth worker was still running when the dialog closed. Its receiver went with the
    // state, so the answer has nowhere to go.
    EXPECT_FALSE(starts.deliver(3));
    frame();
    EXPECT_EQ(starts.jobs.size(), 4u);
}

TEST_F(Desk, EditsOfAListedClipMakeTheAnalysisStale) {
    // Only the loaded clip is listed, so each analysis below holds one job and concerns clip 10.
    view.selected_clips = { 10 };
    open_strip_silence(view, *doc);
    frame();
    ASSERT_TRUE(starts.deliver(0));
    frame();
    ASSERT_TRUE(current());
    // A copy, since the results are replaced with each delivery. After all edits are undone, the
    // ranges must equal these again.
    const auto sound_before = strip().results.at(0).second;

    struct Case {
        const char* what;
        std::function<void(Clip&)> edit;
    };
    // Each edit touches another property of the clip: its place, its piece of the file, or its
    // level. The trim moves the offset and the length together, so the end stays at 12000 + 84000
    // = 96000 in the file.
    const Case cases[] = {
        { "moved", [](Clip& c) { c.start += 48000; } },
        { "trimmed", [](Clip& c) { c.offset += 12000, c.length -= 12000; } },
        { "re-gained", [](Clip& c) { c.gain_db = -6.0f; } },
    };
    // Each case adds two starts, one for the edit and one for its undo, so the count runs from 1
    // to 7 over the three cases.
    std::size_t started = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->history.edit("Edit", std::nullopt, [&](Project& p) { c.edit(*p.clip_mut(10)); });
        frame();
        EXPECT_FALSE(current());
        // The count goes up before the comparison, and the job just started then has the index one
        // below it.
        ASSERT_EQ(starts.jobs.size(), ++started);
        ASSERT_TRUE(starts.deliver(started - 1));
        frame();
        EXPECT_TRUE(current());
        // An undo puts the clip back where the new analysis does not hold.
        doc->history.undo();
        frame();
        // The undo restores the very clip analysed before the edit, yet the earlier results were
        // overwritten by the newer ones, so another analysis is needed.
        EXPECT_FALSE(current());
        ASSERT_EQ(starts.jobs.size(), ++started);
        ASSERT_TRUE(starts.deliver(started - 1));
        frame();
        EXPECT_TRUE(current());
    }
    EXPECT_EQ(strip().results.at(0).second, sound_before);

    // While stale, Strip does nothing; once current it cuts at the clip's
    // own silences as one step and selects what remains.
    doc->history.edit("Move", std::nullopt, [&](Project& p) { p.clip_mut(10)->start = 48000; });
    click("Strip");
    // The dialog stays open and its analysis goes on: the click was ignored and not kept for
    // later.
    EXPECT_EQ(strip().job, StripSilenceState::Job::Analysing);
    ASSERT_TRUE(starts.deliver(starts.jobs.size() - 1));
    frame();
    // Counted after the move above, so the difference of one belongs to the strip alone.
    const std::size_t steps = doc->history.undo_stack.size();
    click("Strip");
    EXPECT_EQ(strip().job, StripSilenceState::Job::Closed);
    ASSERT_EQ(doc->history.undo_stack.size(), steps + 1);
    EXPECT_EQ(doc->history.undo_stack.back().label, "Strip silence");
    ASSERT_EQ(view.selected_clips.size(), 1u);
    // Looked up through the selection rather than as clip 10, since the command decides which id
    // the remaining part has.
    const Clip* kept = doc->project().clip(view.selected_clips[0]);
    ASSERT_NE(kept, nullptr);
    // The sound lies at 0.5..1.5 s of the file and the clip now starts at
    // 1 s: kept with its 5 ms before and 30 ms after, not where it was.
    EXPECT_NEAR(static_cast<double>(kept->start), 48000.0 + 24000.0 - 240.0, 50.0);
    // The end is 48000 + 72000 + 1440 = 121440, with 30 ms being 1440 frames at 48000 Hz. The
    // tolerance of 50 frames, about 1 ms, leaves room for the detection to place an edge slightly
    // off the exact sample.
    EXPECT_NEAR(static_cast<double>(kept->start + kept->length), 48000.0 + 72000.0 + 1440.0, 50.0);
}

TEST_F(Desk, StripSilenceWindowPresetsModesAndTheFooter) {
    open_on_all();
    PaintRecording rec = frame();
    // A freshly opened dialog already matches a preset, so that preset's description is shown
    // without a click on it.
    EXPECT_NE(painted_text(rec, "Takes off what is clearly silent, with short margins"), nullptr);
    EXPECT_NE(painted_text(rec, "Looking for the silences…"), nullptr);

    // Without an analysis the primary button does nothing.
    const std::size_t steps = doc->history.undo_stack.size();
    // The analysis started by the first frame has not been answered, so there are no silences to
    // cut at yet.
    click("Strip");
    EXPECT_EQ(strip().job, StripSilenceState::Job::Analysing);
    EXPECT_EQ(doc->history.undo_stack.size(), steps);

    // Half a millisecond off is enough to match no preset. Setting it back brings the description
    // back, so the text follows from the values and not from a remembered choice.
    strip().settings.keep_after_ms = 30.5f;
    EXPECT_NE(painted_text(frame(), "Your own settings"), nullptr);
    strip().settings.keep_after_ms = 30.0f;
    EXPECT_NE(painted_text(frame(), "Takes off what is clearly silent, with short margins"), nullptr);

    click("Toms");
    EXPECT_EQ(strip().settings, (StripSilenceSettings{ -36.0f, 60.0f, 2.0f, 300.0f }));
    EXPECT_EQ(starts.jobs.size(), 1u) << "a preset is one change, analysed once the running one delivers";
    // The first analysis was started before the preset was clicked, so its answer is outdated on
    // arrival and the next frame starts the second with a threshold of -36 dB.
    ASSERT_TRUE(starts.deliver(0));
    frame();
    EXPECT_EQ(starts.jobs.size(), 2u);
    EXPECT_EQ(starts.jobs[1][0].threshold, -36.0f);

    // Keep: the label and the preview follow at once; nothing is analysed.
    ASSERT_TRUE(starts.deliver(1));
    frame();
    const std::size_t analyses = starts.jobs.size();
    // The dialog opens in the strip mode, so that one comes last: every click in the list then
    // really changes the mode.
    const struct {
        const char* segment;
        const char* primary;
        timeline::SilenceResult preview;
    } modes[] = {
        { "The silences", "Remove the sound", timeline::SilenceResult::Extract },
        { "Both, cut", "Cut", timeline::SilenceResult::Separate },
        { "The sound", "Strip", timeline::SilenceResult::Strip },
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.segment);
        click(m.segment);
        EXPECT_NE(painted_text(frame(), m.primary), nullptr);
        // The previews are keyed by clip id and computed from the dialog's state alone, so they
        // can be read without looking at the drawing.
        const auto previews = silence_previews(strip());
        ASSERT_EQ(previews.count(10), 1u);
        EXPECT_EQ(previews.at(10).result, m.preview);
    }
    // The mode decides what is done with the silences, not where they are, so the same analysis
    // serves all three.
    EXPECT_EQ(starts.jobs.size(), analyses);
}

TEST(StripSummary, CountsPartsAndNeverGoesBelowNoSilence) {
    EXPECT_EQ(strip_summary({}, 480000, 48000.0f), "0 part(s) with sound · 10.0 s of silence");
    // The first clip holds two parts of 24000 frames each. Of 96000 frames 48000 remain, which is
    // 1.0 s, and a clip without sound adds no part.
    const ClipSoundRanges two{ { 1, { { 0, 24000 }, { 48000, 72000 } } }, { 2, {} } };
    EXPECT_EQ(strip_summary(two, 96000, 48000.0f), "2 part(s) with sound · 1.0 s of silence");
    // The first range is longer than the whole, so the silence stops at 0.0 s instead of turning
    // negative. The second ends before it starts: it still counts as a part.
    const ClipSoundRanges over{ { 1, { { 0, 200000 }, { 10, 5 } } } };
    EXPECT_EQ(strip_summary(over, 96000, 48000.0f), "2 part(s) with sound · 0.0 s of silence");
    EXPECT_EQ(matching_strip_preset({ -45.0f, 250.0f, 20.0f, 150.0f }), 1u);
    // Values are compared exactly; 0.5 ms in one field already means no preset.
    EXPECT_EQ(matching_strip_preset({ -45.0f, 250.0f, 20.0f, 150.5f }), std::nullopt);
}

// Effects that need files, instruments, the tuner and the analyzer must not be offered, and a
// family left with no processors is not listed at all.
TEST(ProcessFamilies, OnlyEffectsThatCanRenderAClip) {
    bool amp_offered = false, instrument_offered = false;
    std::size_t listed = 0;
    for (const ProcessFamily& family : offered_process_families()) {
        EXPECT_FALSE(family.processors.empty()) << family.name;
        amp_offered = amp_offered || family.name == "Amp & Cab";
        instrument_offered = instrument_offered || family.name == "Instrument";
        for (const dsp::ProcessorDescriptor* d : family.processors) {
            ++listed;
            EXPECT_TRUE(d->files.empty()) << d->id;
            EXPECT_FALSE(d->instrument) << d->id;
            EXPECT_NE(d->id, "tuner");
            EXPECT_NE(d->id, "analyzer");
            EXPECT_EQ(d->category, family.name);
        }
    }
    // The checks in the loop would also pass on an empty list, so a reasonable number of effects
    // is required.
    EXPECT_GT(listed, 10u);
    // Whether a family shows follows from its processors alone.
    const auto qualifies = [](std::string_view family) {
        // Applies the same conditions to the registry itself, so the two expectations below hold
        // whether or not a family has a processor that qualifies.
        for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors())
            if (d.category == family && d.files.empty() && !d.instrument && d.id != "tuner" && d.id != "analyzer")
                return true;
        return false;
    };
    EXPECT_EQ(amp_offered, qualifies("Amp & Cab"));
    EXPECT_EQ(instrument_offered, qualifies("Instrument"));
    EXPECT_FALSE(instrument_offered);
}

TEST_F(Desk, ProcessClipsRendersOnceAndReportsARefusalPerClick) {
    // The document needs a project file for the media it writes, and a
    // render waits for every file to be loaded.
    doc->path = dir / "p.kesto";
    // Clip 12 plays no part in the render, but its file would hold it up if it were left loading.
    finish_loading();
    view.selected_clips = { 10 };
    open_process_clips(view, *doc);
    PaintRecording rec = frame();
    EXPECT_NE(painted_text(rec, "Brings the loudest peak of each clip to a level."), nullptr);
    EXPECT_NE(painted_text(rec, "1 clip(s) replaced by the result; undo restores them"), nullptr);
    EXPECT_EQ(view.processing.process_clips.peak_db, -1.0f);

    // A first Render starts the render job and closes the dialog.
    click("Render");
    // Starting the job is enough to close the dialog; the result arrives later, through polling.
    EXPECT_EQ(view.processing.process_clips.choice, ProcessClipsState::Choice::Closed);
    ASSERT_TRUE(doc->export_job.has_value());

    // A second one while it runs is refused once per click; the dialog stays.
    open_process_clips(view, *doc);
    // Set directly, so that the second attempt differs from the Normalize which opening selects
    // and the unchanged dialog can be told from a reset one.
    view.processing.process_clips.choice = ProcessClipsState::Choice::Reverse;
    const std::size_t notices = doc->notices.size();
    click("Render");
    click("Render");
    EXPECT_EQ(view.processing.process_clips.choice, ProcessClipsState::Choice::Reverse);
    // Each click also runs several frames afterwards. Two notices in total show that the refusal
    // is tied to the click and not repeated per frame.
    ASSERT_EQ(doc->notices.size(), notices + 2);
    EXPECT_EQ(doc->notices.back().text, "Cannot process: wait for the current render to finish");

    // The first render replaces the clip.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The render runs in the background, so the test has to poll for it. The limit of 60 s turns a
    // render that never ends into a failed assertion instead of a hang.
    while (doc->export_job && std::chrono::steady_clock::now() < limit) {
        rig.load_all();
        doc->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(doc->export_job.has_value());
    const Clip* rendered = doc->project().clip(10);
    ASSERT_NE(rendered, nullptr);
    // The clip keeps its id and changes its source, so whatever refers to clip 10 still finds it
    // after the render.
    EXPECT_NE(rendered->source, 1u);
    EXPECT_NE(doc->project().sources.at(rendered->source).path.str().find("Normalize"), std::string::npos);
    EXPECT_EQ(doc->history.undo_stack.back().label, "Process clip");
}

TEST_F(Desk, ProcessClipsEffectRowsAndDefaults) {
    // Clip 11 is MIDI and still counts in the footer, which goes by the clips listed.
    view.selected_clips = { 10, 11 };
    open_process_clips(view, *doc);
    ProcessClipsState& s = view.processing.process_clips;
    const dsp::ProcessorDescriptor* comp = dsp::find_descriptor("compressor");
    ASSERT_NE(comp, nullptr);
    s.choice = ProcessClipsState::Choice::Effect;
    s.effect = "compressor";
    s.params = default_param_values(comp->params);
    const auto defaults = s.params;
    // Moves one parameter off its default so that the click on Defaults has something to restore;
    // the copy above holds the expected values.
    s.params.begin()->second += 1.0f;
    PaintRecording rec = frame();
    EXPECT_NE(painted_text(rec, "2 clip(s) replaced by the result; undo restores them"), nullptr);
    EXPECT_NE(painted_text(rec, "For reverbs and delays: the clip grows by their tail."), nullptr);
    click("Defaults");
    EXPECT_EQ(s.params, defaults);

    s.choice = ProcessClipsState::Choice::Reverse;
    rec = frame();
    // The button and the tail option belong to effects alone and must vanish as soon as the choice
    // is another one.
    EXPECT_EQ(painted_text(rec, "Defaults"), nullptr);
    EXPECT_EQ(painted_text(rec, "For reverbs and delays: the clip grows by their tail."), nullptr);
    EXPECT_NE(painted_text(rec, "Plays the clips backwards."), nullptr);
}

/** Tempo detections started, through the real worker or not at all. */
struct TempoStarts {
    // Counts attempts, refused and dropped ones included, so a test can tell a cached answer from
    // a new start.
    int count = 0;
    bool refuse = false;
    bool drop = false;
    TempoStarter starter() {
        return [this](engine::SharedAudio audio, std::uint64_t first, std::uint64_t end) {
            ++count;
            // The same error the standard library's thread constructor throws when the system
            // cannot provide another thread.
            if (refuse)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            // The sender is destroyed when this block ends, so the receiver handed back belongs to
            // a worker that has already ended without an answer.
            if (drop) {
                auto [sender, receiver] = one_shot_channel<std::optional<double>>();
                return std::move(receiver);
            }
            return start_tempo_detection(std::move(audio), first, end);
        };
    }
};

TEST(ClipTempo, DetectedOnceAndCachedByWhatWasAnalysed) {
    test::Rig rig;
    orvella::testing::TempDir dir;
    const auto clicks = write_clicks(dir / "clicks.wav", 120.0, 12);
    const auto late = write_clicks(dir / "late.wav", 120.0, 2);
    Project p = Project::create("p", 48000);
    p.sources[1] = Source{ FilePath(clicks.string()), 1, 48000, 12 * 48000 };
    p.sources[2] = Source{ FilePath(late.string()), 1, 48000, 2 * 48000 };
    p.next_id = 100;
    Clip midi = audio_clip(22, 0, 0, 0, 4800);
    midi.notes = Shared<NoteList>(NoteList{});
    Track t;
    t.id = 1;
    // Clips 20 and 21 play the same span of source 1 at different places. The others cover what
    // cannot be answered: 22 is MIDI, 23 names source 9, which the project lacks, and 24 uses the
    // file still loading.
    t.clips = { audio_clip(20, 1, 0, 0, 12 * 48000), audio_clip(21, 1, 700000, 0, 12 * 48000), midi,
                audio_clip(23, 9, 0, 0, 4800), audio_clip(24, 2, 0, 0, 4800) };
    p.tracks.emplace_back(std::move(t));
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    doc.poll();
    std::deque<engine::LoaderJob> waiting;
    while (!rig.jobs->empty()) {
        engine::LoaderJob job = std::move(rig.jobs->front());
        rig.jobs->pop_front();
        if (job.key.ends_with("late.wav"))
            waiting.push_back(std::move(job));
        else
            engine::run_media_load(std::move(job));
    }
    doc.poll();

    TempoStarts starts;
    using Kind = TempoAnswer::Kind;
    const auto ask = [&](std::uint64_t clip) { return detect_clip_tempo(doc, clip, nullptr, starts.starter()); };
    // Undetermined also means that the detection is still running, so it asks again every 5 ms. It
    // is meant for clips that will get an answer; for the others it would only use up the 60 s.
    const auto wait_for = [&](std::uint64_t clip) {
        TempoAnswer a = ask(clip);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (a.kind == Kind::Undetermined && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            a = ask(clip);
        }
        return a;
    };

    // The first ask starts the worker and the second meets it, or its answer, without starting
    // another. The count of 1 below confirms this even after all the asks of the wait.
    EXPECT_EQ(ask(20).kind, Kind::Undetermined);
    EXPECT_EQ(ask(20).kind, Kind::Undetermined);
    const TempoAnswer found = wait_for(20);
    ASSERT_EQ(found.kind, Kind::Tempo);
    // The tolerance is one percent of the tempo, since the detection estimates it from the sound
    // and need not hit 120 exactly.
    EXPECT_NEAR(found.bpm, 120.0, 1.2);
    EXPECT_EQ(starts.count, 1);
    EXPECT_EQ(ask(20), found);
    EXPECT_EQ(ask(21), found) << "a clip of the same span shares the answer";
    EXPECT_EQ(starts.count, 1);

    // Moving asks nothing new; trimming does.
    doc.history.edit("Move", std::nullopt, [](Project& q) { q.clip_mut(20)->start = 48000; });
    // The start on the timeline is not part of what was analysed, so the moved clip finds its
    // earlier answer at once.
    EXPECT_EQ(ask(20), found);
    EXPECT_EQ(starts.count, 1);
    // The span shrinks from 12 s to 10 s of the file, which is different audio to analyse, so the
    // cached answer no longer applies.
    doc.history.edit("Trim", std::nullopt, [](Project& q) { q.clip_mut(20)->length = 10 * 48000; });
    EXPECT_EQ(wait_for(20).kind, Kind::Tempo);
    EXPECT_EQ(starts.count, 2);

    // Nothing to analyse.
    EXPECT_EQ(ask(22).kind, Kind::Undetermined) << "MIDI";
    EXPECT_EQ(ask(23).kind, Kind::Undetermined) << "a source the project does not list";
    EXPECT_EQ(ask(999).kind, Kind::Undetermined) << "no such clip";
    // The clip and its source exist but the audio is not there yet, and the answer differs from
    // that for clips with nothing to analyse. It is not kept either: the same clip is analysed
    // further down.
    EXPECT_EQ(ask(24).kind, Kind::NoTempo) << "still loading";
    EXPECT_EQ(starts.count, 2);

    // Loaded now; a refused thread and a worker ending without an answer
    // keep nothing, so the next ask tries again.
    while (!waiting.empty()) {
        engine::run_media_load(std::move(waiting.front()));
        waiting.pop_front();
    }
    doc.poll();
    starts.refuse = true;
    // The exception from the starter does not reach the caller; it turns into an answer, and no
    // pending entry is left to block later asks.
    EXPECT_EQ(ask(24).kind, Kind::NoTempo);
    EXPECT_TRUE(doc.tempo_pending.empty());
    starts.refuse = false;
    starts.drop = true;
    // The first ask only records the pending detection. The second finds its channel ended,
    // answers that there is no tempo and removes the entry.
    EXPECT_EQ(ask(24).kind, Kind::Undetermined);
    EXPECT_EQ(ask(24).kind, Kind::NoTempo);
    EXPECT_TRUE(doc.tempo_pending.empty());
    starts.drop = false;
    // The clip is just 4800 frames, a tenth of a second, so the test accepts a tempo or none; what
    // matters is that a real answer arrives after the failures.
    EXPECT_NE(wait_for(24).kind, Kind::Undetermined);
    // Two starts came from clip 20 before and after its trim, and three from clip 24: one refused,
    // one dropped and one answered.
    EXPECT_EQ(starts.count, 5);
}

TEST(ClipTempo, SaturatingFrames) {
    // Converting a negative, undefined or too large floating-point value to an unsigned integer is
    // undefined in C++, so such values are settled beforehand. 1e30 lies far beyond the 64-bit
    // limit of about 1.8e19 and gives the maximum, while 44100.9 fits and loses its fraction.
    EXPECT_EQ(saturating_frame(-1.0), 0u);
    EXPECT_EQ(saturating_frame(std::nan("")), 0u);
    EXPECT_EQ(saturating_frame(1e30), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturating_frame(44100.9), 44100u);
}

} // namespace
} // namespace orvella::ui
