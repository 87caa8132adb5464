// The Express Mix workers on real projects: WAV clips through the document's
// media pool, built-in and packaged LV2 instruments, renders of one track
// and of the whole mix, a mix refused for samples that are not finite, and
// workers that throw or are still running.

#include "windows/prepare_window/workers.hpp"

#include "support/address_sanitizer.hpp"
#include "support/document_fixture.hpp"

#include "orvella/dsp/processor_factory.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/engine/plugin_loader.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/engine_testing/lv2_database.hpp>
#include <orvella/engine_testing/scripted_plugin.hpp>

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <cmath>
#include <thread>


namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// In frames: half a second at the 48000 Hz used throughout, short enough that a render takes
// little time.
constexpr std::uint64_t k_len = 24000;

// A sine with a step of 0.05 radians a sample, about 382 Hz at 48000 Hz. It has no random part, so
// two renders of it can be compared sample by sample.
std::vector<float> tone(std::size_t frames, float amplitude) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    return out;
}

// The largest absolute value. An empty vector gives 0, the same as silence, so tests that need to
// tell them apart look at the size too.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float x : samples)
        p = std::max(p, std::fabs(x));
    return p;
}

/** Polls until the job ends, keeping each progress value it saw. */
RenderOutcome run(RenderJob& job, std::vector<float>* progress = nullptr) {
    // A worker that hangs makes the test fail after a minute instead of blocking the whole run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        // Progress is read before the poll, so at least one value is kept even when the job has
        // ended by the first poll.
        if (progress)
            progress->push_back(job.progress_now());
        RenderOutcome outcome = poll_render_job(job);
        if (!std::holds_alternative<RenderRunning>(outcome))
            return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The timeout is returned as a failure text, the same alternative of the outcome that a failed
    // render uses, so callers need no extra case.
    return std::string("timed out");
}

// Runs a started job to its end. A failure is recorded and an empty track returned, because the
// ASSERT macros cannot be used in a function that returns a value. Callers that index the samples
// must look at their size first.
RenderedTrack rendered(Result<RenderJob, std::string> started) {
    EXPECT_TRUE(started) << (started ? "" : started.error());
    if (!started)
        return {};
    RenderOutcome outcome = run(*started);
    if (auto* text = std::get_if<std::string>(&outcome))
        ADD_FAILURE() << *text;
    auto* out = std::get_if<RenderedTrack>(&outcome);
    return out ? std::move(*out) : RenderedTrack{};
}

// Gives the word "started" when there is no error, so a comparison with an expected error fails
// with a readable text.
std::string failure(const Result<RenderJob, std::string>& started) {
    return started ? std::string("started") : started.error();
}

struct WorkersFixture : ::testing::Test {
    test::Rig rig{};
    testing::TempDir dir{};
    // Built from `dir`, which has to stay declared above it, as members are initialised in the
    // order of their declaration.
    fs::path file = dir / "media" / "tone.wav";

    WorkersFixture() {
        fs::create_directories(file.parent_path());
        // One channel only, so the clips are mono. EXPECT is used because ASSERT does not work in
        // a constructor.
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ tone(k_len, 0.5f) }, 48000)));
    }
    /** A project with the tone as source 1. */
    Project base() const {
        Project p = Project::create("song", 48000);
        p.sources[1] = Source{ FilePath(file.string()), 1, 48000, k_len };
        // Source 1 is entered by hand, so the id counter is moved past it before tracks and clips
        // take their ids.
        p.next_id = 10;
        return p;
    }
    // Adds a track that plays source 1 from the start of the project and returns the track's id.
    std::uint64_t audio_track(Project& p, std::string name) {
        const std::uint64_t id = p.add_track(std::move(name));
        EXPECT_TRUE(p.add_audio_clip(id, 1, 0));
        return id;
    }
    // Takes the project over and loads its media before handing the document out, so the clips
    // have their samples when a render starts.
    Document open(Project p, DocumentEnv env) {
        Document d = Document::create(std::move(p), dir / "song.kesto", AppFolders{}, false, std::move(env));
        rig.load_media(d);
        return d;
    }
    Document open(Project p) { return open(std::move(p), rig.env()); }
};

// Renders tracks that differ in one thing each and compares them with a plain one: effects and
// console must not be heard, the recorded trim must be, and an instrument must stay while the
// effect after it goes.
TEST_F(WorkersFixture, ATrackIsHeardAloneDryAndAtItsRecordedTrim) {
    Project p = base();
    const std::uint64_t plain = audio_track(p, "Plain");
    const std::uint64_t effects = audio_track(p, "Effects");
    // The two inserts would lower the track by 40 dB together, so a single one left in place would
    // already break the exact comparison below.
    p.add_insert(ChainOwner::track(effects), "utility", { { "gain", -20.0f } });
    p.add_insert(ChainOwner::track(effects), "utility", { { "gain", -20.0f } });
    p.track_mut(effects)->console = Console{ ConsoleModel::Iron, 100.0f };
    const std::uint64_t trimmed = audio_track(p, "Trimmed");
    p.track_mut(trimmed)->trim_db = 0.0f;
    // The trim in the track and the recorded one differ, 0 against -6 dB, so the result shows
    // which of them the render used.
    p.track_mut(trimmed)->prepared = Prepared{ .instrument = "keys", .trim = -6.0f };
    const std::uint64_t synth = p.add_track("Synth");
    p.add_insert(ChainOwner::track(synth), "synth", {});
    // After 90 dB of cut the synth would peak far below 0.01. The later test for a peak above that
    // can pass only if this insert is left out.
    p.add_insert(ChainOwner::track(synth), "utility", { { "gain", -90.0f } });
    ASSERT_TRUE(p.add_midi_clip(synth, 0, k_len, NoteList{ Note{ 0, k_len, 60, 100, 0, 100, false } }));
    const std::uint64_t empty = p.add_track("Empty");
    Document doc = open(std::move(p));

    std::vector<float> progress;
    auto started = start_track_render(doc, plain);
    ASSERT_TRUE(started) << started.error();
    RenderOutcome outcome = run(*started, &progress);
    ASSERT_TRUE(std::holds_alternative<RenderedTrack>(outcome));
    const RenderedTrack dry = std::get<RenderedTrack>(std::move(outcome));
    EXPECT_EQ(dry.rate, 48000u);
    ASSERT_EQ(dry.left.size(), k_len);
    EXPECT_EQ(dry.left, dry.right) << "a mono clip in the centre is the same on both sides";
    EXPECT_GT(peak(dry.left), 0.1f);
    EXPECT_GE(progress.front(), 0.0f);
    // Equal neighbours count as sorted, so progress may stand still between two polls but must not
    // fall.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress only rises";
    EXPECT_EQ(started->progress_now(), 1.0f);

    const RenderedTrack without = rendered(start_track_render(doc, effects));
    // Compared sample for sample, with no tolerance: the inserts must be absent altogether, not
    // merely set to do nothing audible.
    EXPECT_EQ(without.left, dry.left) << "an effect first: no insert, no console colour";

    const RenderedTrack trim = rendered(start_track_render(doc, trimmed));
    ASSERT_EQ(trim.left.size(), dry.left.size());
    // A trim of -6 dB is a factor of 10^(-6/20), about 0.501.
    EXPECT_NEAR(peak(trim.left) / peak(dry.left), std::pow(10.0f, -6.0f / 20.0f), 1e-3f) << "at the recorded trim";

    const RenderedTrack instrument = rendered(start_track_render(doc, synth));
    EXPECT_GT(peak(instrument.left), 0.01f) << "the synth sounds; the utility after it is gone";

    EXPECT_EQ(failure(start_track_render(doc, 999)), "no such track");
    Project nothing = base();
    const std::uint64_t lone = nothing.add_track("Lone");
    Document silent = open(std::move(nothing));
    EXPECT_EQ(failure(start_track_render(silent, lone)), "The track plays nothing");
    // A mix without anything to play is turned down when it is started, with the same words as a
    // single track, and no worker result has to be awaited.
    EXPECT_EQ(failure(start_mix_render(silent)), "The track plays nothing");
    (void)empty;
}

TEST_F(WorkersFixture, TheMixIsRenderedBeforeTheMaster) {
    Project p = base();
    const std::uint64_t track = audio_track(p, "Tone");
    // Copied after the track was added, so both projects hold the same track and clip and differ
    // only in the master.
    Project processed = p;
    processed.master.gain_db = -20.0f;
    processed.add_insert(ChainOwner::master(), "utility", { { "gain", -20.0f } });
    AutomationLane lane;
    lane.target = AutomationTarget{};
    lane.points = { AutomationPoint{ 0, 0.0f } };
    processed.master.automation.push_back(lane);
    Document plain_doc = open(std::move(p));
    Document processed_doc = open(std::move(processed));

    const RenderedTrack one = rendered(start_track_render(plain_doc, track));
    const RenderedTrack mix = rendered(start_mix_render(processed_doc));
    ASSERT_FALSE(mix.left.empty());
    // The project has one track without effects, so its own render is what the mix must equal if
    // nothing of the master is applied.
    EXPECT_EQ(mix.left, one.left) << "no master fader, inserts or automation";
    EXPECT_EQ(mix.right, one.right);
    // The render leaves the master out on its own side. The project in the document must come
    // through unchanged.
    EXPECT_EQ(processed_doc.project().master.gain_db, -20.0f) << "the document keeps its master";
}

TEST_F(WorkersFixture, APackagedLv2InstrumentFirstIsKept) {
    const std::string piano = "lv2:http://drobilla.net/plugins/mda/Piano";
    const std::optional<plugins::Database> database = engine::testing::lv2_database({ "mda.lv2" });
    // The test needs the packaged bundle on the machine and is skipped where it is not found,
    // before any global plug-in setting is touched.
    if (!database || plugins::find_plugin(*database, piano) == nullptr)
        GTEST_SKIP() << "packaged LV2 bundle missing (mda-lv2)";
    // The packaged bundle keeps memory of its own past its unloading.
    const test::LeaksUnchecked unchecked;
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    // The render makes an engine of its own, which takes the default loader.
    if (!engine::default_plugin_loader())
        engine::set_default_plugin_loader(std::make_shared<engine::HostLoader>());

    Project p = base();
    const std::uint64_t keys = p.add_track("Keys");
    p.add_insert(ChainOwner::track(keys), piano, {});
    p.add_insert(ChainOwner::track(keys), "utility", { { "gain", -90.0f } });
    ASSERT_TRUE(p.add_midi_clip(keys, 0, k_len, NoteList{ Note{ 0, k_len / 2, 60, 100, 0, 100, false } }));
    DocumentEnv env = rig.env();
    // Replaces the engine of the test rig with one made by make_engine_link, as the plug-in
    // database is set on the engine further down.
    env.make_engine = [] { return make_engine_link(); };
    Document doc = open(std::move(p), env);
    ASSERT_NE(doc.engine->handle(), nullptr);

    // Rendered before the database is set. The piano is then not known as an instrument and is
    // dropped like an effect, which leaves a track that renders to silence.
    const RenderedTrack unknown = rendered(start_track_render(doc, keys));
    EXPECT_EQ(peak(unknown.left), 0.0f) << "not in the scan database: not an instrument, left out";

    // The same document and track are rendered a second time, so the database is the only thing
    // that differs between silence and sound.
    doc.engine->set_plugin_database(*database);
    const RenderedTrack played = rendered(start_track_render(doc, keys));
    EXPECT_GT(peak(played.left), 0.01f) << "the piano sounds, the utility after it is gone";
}

// The window services a render's plug-ins between its slices. A restart
// one asks for meanwhile waits for the render's end, as in every render:
// the plug-in processes the whole mix as it was, none of it measured dry.
TEST_F(WorkersFixture, APlugInAskingForARestartMidRenderProcessesTheWholeMix) {
    const std::string key = "clap:org.example.half";
    // The loader is global to the engine, so the one in use is kept here and put back right after
    // the render, before an assertion can end the test.
    const auto before = engine::default_plugin_loader();
    auto loader = std::make_shared<engine::testing::ScriptedLoader>();
    const std::shared_ptr<engine::testing::PluginScript> script = loader->add(key, "Half");
    // Halving a float is exact, so the result can be compared with half of the dry sample without
    // a tolerance.
    script->gain = 0.5f;
    engine::set_default_plugin_loader(loader);
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);

    // Long enough that the worker is still rendering when the window
    // first services the render.
    constexpr std::uint64_t frames = 48000 * 20;
    const fs::path long_file = dir / "media" / "long.wav";
    ASSERT_TRUE(media::write_wav_f32(long_file, media::AudioData::create({ tone(frames, 0.5f) }, 48000)));
    const auto project = [&](bool with_plugin) {
        Project p = base();
        p.sources[2] = Source{ FilePath(long_file.string()), 1, 48000, frames };
        const std::uint64_t id = p.add_track("Tone");
        EXPECT_TRUE(p.add_audio_clip(id, 2, 0));
        if (with_plugin)
            p.add_insert(ChainOwner::track(id), key, {});
        return p;
    };
    // The same tone without the plug-in gives the reference for each frame.
    Document dry_doc = open(project(false));
    const RenderedTrack dry = rendered(start_mix_render(dry_doc));

    Document doc = open(project(true));
    auto started = start_mix_render(doc);
    ASSERT_TRUE(started) << started.error();
    // Placed after the start so that the request arrives while the worker renders. The polling in
    // `run` is what services it.
    script->requests = { plugins::request::Restart{} };
    RenderOutcome outcome = run(*started);
    engine::set_default_plugin_loader(before);
    ASSERT_TRUE(std::holds_alternative<RenderedTrack>(outcome));
    const RenderedTrack mix = std::get<RenderedTrack>(std::move(outcome));
    EXPECT_TRUE(script->requests.empty()) << "the service took the request while the worker rendered";
    // The loop below indexes both renders with one counter, so their lengths must agree first.
    ASSERT_EQ(mix.left.size(), dry.left.size());
    std::size_t dry_frames = 0;
    // Counts frames instead of stopping at the first, so a failure shows how much of the mix went
    // past the plug-in.
    for (std::size_t i = 0; i < mix.left.size(); ++i)
        if (mix.left[i] != 0.5f * dry.left[i])
            ++dry_frames;
    EXPECT_EQ(dry_frames, 0u) << "frames the plug-in did not process, of " << mix.left.size();
}

// Follows a handle through four states: running, finished, thrown and dropped. Taking from a
// running worker gives nothing at once, and an exception shows up as a missing value, not as a
// throw in the caller.
TEST(ExpressMixWorkers, AWorkerIsJoinedOnlyOnceFinishedAndAThrowIsAFailure) {
    // Shared ownership keeps the flag alive for as long as the worker reads it, whichever side
    // ends first.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto held = WorkerHandle<int>::spawn([release] {
        while (!release->load())
            std::this_thread::yield();
        // A pid of 0 asks for the calling thread's own policy, which the worker hands back as its
        // result.
        return sched_getscheduler(0);
    });
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->finished());
    EXPECT_FALSE(held->take()) << "nothing while it runs, and no wait";
    EXPECT_TRUE(held->running());
    release->store(true);
    while (!held->finished())
        std::this_thread::yield();
    const std::optional<int> policy = held->take();
    ASSERT_TRUE(policy);
    // SCHED_IDLE threads run when the processor has little else to do, which keeps a long render
    // from slowing down the window.
    EXPECT_EQ(*policy, SCHED_IDLE);
    EXPECT_FALSE(held->running());

    // The return type is spelled out because the lambda has no return statement and would
    // otherwise give void.
    auto thrown = WorkerHandle<int>::spawn([]() -> int { throw std::runtime_error("broken"); });
    ASSERT_TRUE(thrown);
    while (!thrown->finished())
        std::this_thread::yield();
    EXPECT_FALSE(thrown->take());

    // Let go while running: it finishes alone.
    auto release_later = std::make_shared<std::atomic<bool>>(false);
    {
        // The flag is set only after this block has ended. A handle that waited for its worker on
        // destruction would therefore hang here for good.
        auto dropped = WorkerHandle<int>::spawn([release_later] {
            while (!release_later->load())
                std::this_thread::yield();
            return 1;
        });
        ASSERT_TRUE(dropped);
    }
    release_later->store(true);
}

TEST_F(WorkersFixture, ARenderWorkerThatThrowsIsTheAnalysisFailing) {
    Project p = base();
    const std::uint64_t track = audio_track(p, "Tone");
    Document doc = open(std::move(p));
    auto started = start_track_render(doc, track);
    ASSERT_TRUE(started);
    // Puts a worker that throws into a job that was started normally, so the failure goes through
    // the same polling as a real render.
    auto broken = WorkerHandle<bool>::spawn([]() -> bool { throw std::runtime_error("broken"); });
    ASSERT_TRUE(broken);
    started->worker = std::move(*broken);
    const RenderOutcome outcome = run(*started);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    // The exception's own text, "broken", does not reach the user. A fixed sentence takes its
    // place.
    EXPECT_EQ(std::get<std::string>(outcome), "The analysis failed");
}

// The engine's refusal comes in English, as the render command prints it;
// the window says in its own language that the render was refused.
TEST_F(WorkersFixture, AMixThatIsNotFiniteIsRefusedInTheWindowsLanguage) {
    Project p = base();
    const std::uint64_t track = audio_track(p, "Tone");
    AutomationLane gain{ .target = AutomationTarget::gain() };
    // A gain point this high drives the samples out of the range of a float, and that is what the
    // render must notice.
    AutomationLane::set_point(gain.points, 0, CurveShape::Linear, 1e30f);
    p.track_mut(track)->automation.push_back(std::move(gain));
    Document doc = open(std::move(p));
    // Only the sentence around the reason is translated. The reason itself stays in English in
    // both cases.
    const struct {
        editors::InterfaceLanguage language;
        const char* text;
    } cases[] = {
        { editors::InterfaceLanguage::English, "The render was refused: the mix held samples that are not finite" },
        { editors::InterfaceLanguage::French, "Le rendu a été refusé : the mix held samples that are not finite" },
    };
    for (const auto& c : cases) {
        // set_language is expected to give true for French and false for English here, so the
        // result is compared with the language and not simply with true.
        ASSERT_EQ(editors::set_language(c.language), c.language == editors::InterfaceLanguage::French);
        auto started = start_mix_render(doc);
        ASSERT_TRUE(started) << started.error();
        const RenderOutcome outcome = run(*started);
        const std::string* text = std::get_if<std::string>(&outcome);
        EXPECT_EQ(text ? *text : std::string("no failure"), c.text);
    }
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST_F(WorkersFixture, ARenderedTrackIsAnalysed) {
    Project p = base();
    const std::uint64_t track = audio_track(p, "Tone");
    Document doc = open(std::move(p));
    // The rendered samples are handed over to the worker, so nothing on this side has to stay
    // alive while it runs.
    auto worker = start_analysis_worker(rendered(start_track_render(doc, track)));
    ASSERT_TRUE(worker);
    while (!worker->finished())
        std::this_thread::yield();
    const std::optional<dsp::TrackAnalysis> analysis = worker->take();
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->sample_rate, 48000u);
    // The tone peaks at 0.5, about -6 dBFS. The limit of -12 leaves room for level lost on the way
    // to the stereo sides.
    EXPECT_GT(analysis->report.sample_peak_dbfs, -12.0f);
}

/** Lowers by 20 dB wherever a transient move is carried out. */
class Quieter final : public dsp::Processor {
public:
    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t, float) noexcept override {}
    void process(std::span<float> left, std::span<float> right) noexcept override {
        // A factor of 0.1 is -20 dB. The processor keeps no state and ignores its parameters, so
        // the change in level is the same for any move and any block size.
        for (float& x : left)
            x *= 0.1f;
        for (float& x : right)
            x *= 0.1f;
    }
    void reset() noexcept override {}
};

TEST(ExpressMixWorkers, TheLevelMatchBringsAProposalBackWithinTwelveDecibels) {
    struct Case {
        float before, after, trim, expected;
    };
    // The gain is before minus after, held within 12 dB either way, less the trim. First case: -20
    // + 40 = 20, held to 12, less 3 is 9. Third: -30 + 10 = -20, held to -12, plus 2 is -10. With
    // a level at -70 or below, or one that is not a number, the match counts as 0 and only the
    // trim is taken off.
    for (const Case& c : std::vector<Case>{ { -20.0f, -40.0f, 3.0f, 9.0f },
                                            { -20.0f, -25.0f, 3.0f, 2.0f },
                                            { -30.0f, -10.0f, -2.0f, -10.0f },
                                            { -80.0f, -20.0f, 3.0f, -3.0f },
                                            { -20.0f, -70.0f, 3.0f, -3.0f },
                                            { std::nanf(""), -20.0f, 1.5f, -1.5f } })
        EXPECT_EQ(level_match_gain(c.before, c.after, c.trim), c.expected) << c.before << " " << c.after;

    const std::vector<float> mono = tone(48000, 0.3f);
    const dsp::MixMoves moves{ dsp::MixMove{ dsp::TransientsMove{ 20.0f, 0.0f } } };
    // Swaps out the "transient" processor alone. Any other id gets its normal processor, so the
    // known drop of 20 dB comes from one place.
    const dsp::ProcessorMaker quieter = [](std::string_view id) -> std::unique_ptr<dsp::Processor> {
        if (id == "transient")
            return std::make_unique<Quieter>();
        return dsp::create_processor(id);
    };
    EXPECT_NEAR(level_match_db(moves, mono, 48000, 2.0f, quieter), 12.0f - 2.0f, 1e-3f) << "20 dB quieter";
    // The peak is at -80 dBFS, so the loudness is too low for a match and the result is the
    // negated trim.
    const std::vector<float> faint = tone(48000, 0.0001f);
    EXPECT_EQ(level_match_db(moves, faint, 48000, 2.0f, quieter), -2.0f) << "below -70 LUFS";

    // The worker shares the samples through a pointer to const and does not need them copied. With
    // a faint signal the expected result is again the trim alone, -4.
    auto worker = start_level_match_worker({}, std::make_shared<const std::vector<float>>(faint), 48000, 4.0f);
    ASSERT_TRUE(worker);
    while (!worker->finished())
        std::this_thread::yield();
    EXPECT_EQ(worker->take(), std::optional<float>(-4.0f));
}

} // namespace
} // namespace orvella::ui
