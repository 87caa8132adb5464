// The Express Mix master guard: the lowering to the tenth of a decibel, the
// monitoring maximizer, the master's own limiter, and when the previewed mix
// is measured at all. Also the preview's rebuild while the dummy back-end
// plays, which silences the space returns first.

#include "windows/prepare_window/master_guard.hpp"

#include "support/document_fixture.hpp"
#include "support/engine_stream.hpp"
#include "support/prepare_rows.hpp"

#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/live_preview.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using Kind = dsp::TrackRole::Kind;

// The amount takes the peak down to -1 dBFS, or to -6 dBFS when the master has its own limiter,
// and is then rounded up to the next tenth. A peak of 0.05 needs 1.05 dB and gets 1.1; with a
// limiter, -3.99 needs 2.01 and gets 2.1. Amounts that are already whole tenths, such as 15.3 + 1
// = 16.3, must not be pushed up another tenth by float error, which is why the comparison is
// exact.
TEST(MasterGuard, TheAmountIsRoundedUpToATenth) {
    struct Case {
        float peak;
        bool limited;
        float amount;
    };
    for (const Case& c : std::vector<Case>{ { 0.05f, false, 1.1f },
                                            { 15.3f, false, 16.3f },
                                            { 0.0f, false, 1.0f },
                                            { -1.0f, false, 0.0f },
                                            { -0.95f, false, 0.1f },
                                            { -5.0f, true, 1.0f },
                                            { -4.0f, true, 2.0f },
                                            { -3.99f, true, 2.1f },
                                            { 30.0f, false, 31.0f } })
        EXPECT_EQ(guard_amount(c.peak, c.limited), c.amount) << c.peak << (c.limited ? " limited" : "");

    // The peak is taken over both channels by magnitude, so the -1.0 sample gives 0 dB, and the
    // NaN is passed over instead of spreading into the result.
    EXPECT_EQ(rendered_peak_db(RenderedTrack{ { 0.5f, -1.0f }, { std::nanf(""), 0.25f }, 48000 }), 0.0f);
    // Silence has no level in decibels and reads as minus infinity, which is below every
    // threshold.
    EXPECT_EQ(rendered_peak_db(RenderedTrack{ { 0.0f }, { 0.0f }, 48000 }), -std::numeric_limits<float>::infinity());
}

/** The master's lowering (the utility's cut) and the guard's maximizer. */
struct MasterReading {
    // Empty when the master has no headroom entry or no insert carries the id it names, so a test
    // can tell "not lowered" from "lowered by 0".
    std::optional<float> lowered{};
    std::optional<float> maximizer_gain{};
    std::optional<float> ceiling{};
    bool monitoring = false;
};

MasterReading read_master(const Project& p) {
    MasterReading r;
    for (const Insert& i : p.master.inserts) {
        // The lowering is found through the id stored in headroom, not by the insert's effect
        // name. Its gain is negative, so it is negated to compare directly with the guard's
        // amount.
        if (p.master.headroom && i.id == p.master.headroom->trim)
            r.lowered = -i.params.at("gain");
        // Any maximizer on the master is read, whoever added it; with two of them the later one in
        // the chain would win.
        if (i.effect == "maximizer") {
            r.maximizer_gain = i.params.at("gain");
            r.ceiling = i.params.at("ceiling");
            r.monitoring = i.monitor;
        }
    }
    return r;
}

// A state in which the guard is free to act: two ready rows, room on, plans present and After
// heard. Tests take away one of these conditions at a time.
struct GuardRig {
    History history{ Project::create("song", 48000) };
    ExpressMixState state;

    explicit GuardRig(bool limited) {
        // The limiter in the project and the master_limited flag are set together, so the chain
        // and the state agree.
        if (limited)
            history.project.add_insert(ChainOwner::master(), "limiter", {});
        state.master_limited = limited;
        state.rows = { test::ready_row(1, "A", Kind::Bass), test::ready_row(2, "B", Kind::Keys) };
        state.settings.room = true;
        state.has_plans = true;
        state.after = true;
    }
    // Runs one guard pass for the given peak and reads the master back. Each pass must raise the
    // change counter by exactly one, even one that finds nothing to put in or take out, must leave
    // no undo step and must clear the pending flag.
    MasterReading guard(std::optional<float> peak) {
        state.peak_db = peak;
        state.guard_pending = true;
        // Read just before the call, so edits a test makes to the project between passes don't
        // count.
        const std::uint64_t counter = history.change_count;
        guard_master(state, history);
        EXPECT_EQ(history.change_count, counter + 1);
        EXPECT_TRUE(history.undo_stack.empty());
        EXPECT_FALSE(state.guard_pending);
        return read_master(history.project);
    }
};

TEST(MasterGuard, LowersTheMasterWithAMonitoringMaximizerAndTakesItAway) {
    GuardRig rig(false);
    MasterReading m = rig.guard(0.05f);
    EXPECT_EQ(m.lowered, 1.1f);
    EXPECT_EQ(m.maximizer_gain, 1.1f);
    EXPECT_EQ(m.ceiling, -1.0f);
    EXPECT_TRUE(m.monitoring) << "heard while listening, left out of an export";
    const std::optional<std::uint64_t> maximizer = rig.state.guard_insert;
    ASSERT_TRUE(maximizer);

    // The cut follows the whole amount, 15.3 + 1 = 16.3 dB, while the maximizer gives back no more
    // than 12, so the two gains differ from here on.
    m = rig.guard(15.3f);
    EXPECT_EQ(m.lowered, 16.3f);
    EXPECT_EQ(m.maximizer_gain, 12.0f) << "at most 12 dB back";
    EXPECT_EQ(rig.state.guard_insert, maximizer) << "the same insert";

    // guard_amount alone would still ask for 1 dB here (-0.05 + 1 = 0.95, rounded up). Whether to
    // lower at all is a separate test: the peak has to be above 0 dBFS.
    m = rig.guard(-0.05f);
    EXPECT_FALSE(m.lowered);
    EXPECT_FALSE(m.maximizer_gain);
    // Puts a guard in again, so that the next pass has something to take away at exactly 0.0.
    rig.guard(2.0f);
    m = rig.guard(0.0f);
    EXPECT_FALSE(m.lowered) << "0.0 dBFS is not above the threshold";
    EXPECT_FALSE(m.maximizer_gain);
    EXPECT_FALSE(rig.history.project.master.headroom);
    EXPECT_FALSE(rig.state.guard_insert);
    EXPECT_TRUE(rig.history.project.master.inserts.empty());

    // A maximizer the user took away is forgotten and made anew.
    rig.guard(3.0f);
    // The insert is removed behind the guard's back, which leaves guard_insert holding an id that
    // no longer exists. The next pass has to notice this and add a new maximizer with 3 + 1 = 4
    // dB.
    rig.history.project.remove_insert(ChainOwner::master(), *rig.state.guard_insert);
    m = rig.guard(3.0f);
    EXPECT_EQ(m.maximizer_gain, 4.0f);

    // With room off, or without plans, a guard that is already in place is taken out even though
    // the peak still calls for one.
    for (const auto& off : std::vector<std::function<void(ExpressMixState&)>>{
             [](ExpressMixState& s) { s.settings.room = false; }, [](ExpressMixState& s) { s.has_plans = false; } }) {
        rig.guard(3.0f);
        off(rig.state);
        m = rig.guard(3.0f);
        EXPECT_FALSE(m.lowered);
        EXPECT_FALSE(m.maximizer_gain);
        // Both switches are set back, so the next round starts with a working guard and tests its
        // own condition alone.
        rig.state.settings.room = true;
        rig.state.has_plans = true;
    }
    // The loop's last pass left the master bare, so this shows that an unknown peak adds nothing.
    m = rig.guard(std::nullopt);
    EXPECT_FALSE(m.lowered) << "no peak known";
}

TEST(MasterGuard, AMasterWithItsOwnLimiterIsLoweredFromMinusSix) {
    GuardRig rig(true);
    // A monitoring maximizer is set up by hand and its id stored in guard_insert, as if an earlier
    // pass had added it before the master got its limiter.
    const std::optional<std::uint64_t> earlier
        = rig.history.project.add_insert(ChainOwner::master(), "maximizer", { { "ceiling", -1.0f }, { "gain", 2.0f } });
    rig.history.project.insert_mut(ChainOwner::master(), *earlier)->monitor = true;
    rig.state.guard_insert = earlier;
    // The limit is now -6 dBFS, so -5 asks for 1 dB. The cut stays but no maximizer goes with it,
    // and the stored one is removed.
    const MasterReading m = rig.guard(-5.0f);
    EXPECT_EQ(m.lowered, 1.0f);
    EXPECT_FALSE(m.maximizer_gain) << "the guard's earlier maximizer is removed";
    EXPECT_FALSE(rig.state.guard_insert);
    // Exactly -6 is not above the limit, so the cut from the previous pass goes too.
    EXPECT_FALSE(rig.guard(-6.0f).lowered);
}

TEST(MasterGuard, ASingleTrackOrBeforeIsNeverGuarded) {
    GuardRig rig(false);
    rig.state.rows.pop_back();
    // This peak would call for 4 dB, so only the missing second row, and later Before, can hold
    // the guard back.
    rig.state.peak_db = 3.0f;
    rig.state.guard_pending = true;
    const Project before = rig.history.project;
    guard_master(rig.state, rig.history);
    EXPECT_TRUE(rig.history.project == before);
    // Unlike a pass that takes the guard out, a held pass leaves the flag set, so the same peak
    // can still be acted on once the conditions are met.
    EXPECT_TRUE(rig.state.guard_pending) << "kept for later";
    rig.state.rows.push_back(test::ready_row(2, "B", Kind::Keys));
    rig.state.after = false;
    guard_master(rig.state, rig.history);
    EXPECT_TRUE(rig.history.project == before);
}

// A sine that moves 0.05 rad per frame, about 382 Hz at 48 kHz. The 12000 frames used below hold
// some 95 cycles, so the sampled peak comes within a fraction of a percent of the amplitude.
std::vector<float> tone(std::size_t frames, float amplitude) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    return out;
}

struct MixFixture : ::testing::Test {
    test::Rig rig{};
    testing::TempDir dir{};

    Document open(Project p, bool real_engine = false) {
        DocumentEnv env = rig.env();
        if (real_engine)
            env.make_engine = [] { return make_engine_link(); };
        Document d = Document::create(std::move(p), dir / "song.kesto", AppFolders{}, false, env);
        rig.load_media(d);
        return d;
    }
    // Two tracks play the same file from frame 0, so their tones add in phase: 0.9 + 0.9 = 1.8,
    // about 5.1 dB over full scale if nothing else scales them.
    Project song(float amplitude) {
        const fs::path file = dir / "media" / "tone.wav";
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ tone(12000, amplitude) }, 48000)));
        Project p = Project::create("song", 48000);
        p.sources[1] = Source{ FilePath(file.string()), 1, 48000, 12000 };
        // Source 1 is entered by hand, so the id counter is moved past it before tracks and clips
        // are added.
        p.next_id = 10;
        for (const char* name : { "A", "B" }) {
            const std::uint64_t id = p.add_track(name);
            EXPECT_TRUE(p.add_audio_clip(id, 1, 0));
        }
        // A measurement taken after this fader would read about 30 dB lower, well below 0 dBFS, so
        // the test can tell which side of the fader is measured.
        p.master.gain_db = -30.0f;
        return p;
    }
};

TEST_F(MixFixture, ThePreviewedMixIsMeasuredOnlyOnceEverythingSettled) {
    Document doc = open(song(0.9f));
    ExpressMixState state;
    state.rows = { test::ready_row(doc.project().tracks[0]->id, "A", Kind::Bass),
                   test::ready_row(doc.project().tracks[1]->id, "B", Kind::Keys) };
    state.measure_pending = true;
    state.after = true;

    // Every entry breaks one condition of a state that would otherwise be measured, which pins
    // each condition separately.
    const std::vector<std::pair<const char*, std::function<void(ExpressMixState&)>>> holds{
        { "a row still listening", [](ExpressMixState& s) { s.rows[1].status = RowStatus::Listening; } },
        { "a bus row waiting", [](ExpressMixState& s) { s.rows[1].bus = BusContents{}; s.rows[1].status = RowStatus::Waiting; } },
        { "the preview is dirty", [](ExpressMixState& s) { s.preview_dirty = true; } },
        { "a pointer is held", [](ExpressMixState& s) { s.pointer_held = true; } },
        { "Before is heard", [](ExpressMixState& s) { s.after = false; } },
        { "nothing changed", [](ExpressMixState& s) { s.measure_pending = false; } },
    };
    for (const auto& [what, hold] : holds) {
        // A fresh copy each time, so that the holds don't add up and the original stays ready for
        // the real measurement below.
        ExpressMixState held = state;
        hold(held);
        EXPECT_FALSE(measure_previewed_mix(held, doc)) << what;
        EXPECT_FALSE(held.job) << what;
    }

    // A failed row is finished as well. Only rows still listening or waiting hold the measurement
    // back, otherwise one bad track would block it for good.
    state.rows[1].status = RowStatus::Failed;
    // The first call starts the job and uses up measure_pending; later calls only look after the
    // running job and return true until it ends. The finished job leaves the peak and sets
    // guard_pending, which is the input guard_master works from.
    ASSERT_TRUE(measure_previewed_mix(state, doc));
    EXPECT_TRUE(state.job);
    EXPECT_FALSE(state.measure_pending);
    // The deadline turns a job that never ends into a failed check instead of a hanging test run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (measure_previewed_mix(state, doc) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(state.job);
    ASSERT_TRUE(state.peak_db);
    EXPECT_GT(*state.peak_db, 0.0f) << "two tracks of 0.9 clip before the master fader";
    EXPECT_TRUE(state.guard_pending);
}

// Polls the document until the engine reports the wanted transport state or 20 seconds have
// passed. It returns the outcome, so the caller can stop the test with its own assertion.
bool until(Document& doc, bool playing) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (doc.engine->playing_now() != playing && std::chrono::steady_clock::now() < limit) {
        doc.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return doc.engine->playing_now() == playing;
}

// Names and gains in the order space_buses gives them. The comparisons below therefore check the
// order of the returns too.
std::vector<std::pair<std::string, float>> returns(const Project& p) {
    std::vector<std::pair<std::string, float>> out;
    for (std::uint64_t id : p.space_buses())
        out.emplace_back(p.track(id)->name, p.track(id)->gain_db);
    return out;
}

TEST_F(MixFixture, WhilePlayingANewSpaceIsSwappedInOnSilentReturns) {
    Project p = Project::create("song", 48000);
    std::vector<std::pair<std::uint64_t, Kind>> tracks;
    for (const auto& [name, role] :
         std::vector<std::pair<const char*, Kind>>{ { "Vocal", Kind::VocalFemale }, { "Strings", Kind::Strings } })
        tracks.emplace_back(p.add_track(name), role);
    Document doc = open(std::move(p), true);
    ExpressMixState state;
    open_express_mix(state, doc.project(), { tracks[0].first, tracks[1].first }, ExpressMixMode::Both);
    // Rows and tracks are paired by index, which relies on open_express_mix keeping the order of
    // the ids it was given. The ready proposals are put in directly, so nothing has to be listened
    // to first.
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        state.rows[i].status = RowStatus::Ready;
        state.rows[i].proposal = test::ready_row(tracks[i].first, state.rows[i].name, tracks[i].second).proposal;
    }
    state.settings.depth = 0.6f;
    state.settings.ambience = 0.3f;
    state.preview_dirty = true;
    // No stream is open yet and nothing plays, so this single call rebuilds at once and the
    // returns stand at full gain.
    refresh_live_preview(state, doc, {});
    EXPECT_FALSE(state.preview_dirty);
    EXPECT_EQ(state.space_step_applied, 1);
    EXPECT_EQ(returns(doc.project()), (std::vector<std::pair<std::string, float>>{ { "Plate", 0.0f }, { "Hall", 0.0f } }));

    io::DummyBackend backend;
    test::EngineSource source(doc);
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    auto stream = backend.open(config, source);
    ASSERT_TRUE(stream) << stream.error().message();
    doc.engine->send_transport(TransportCommand::Play);
    ASSERT_TRUE(until(doc, true));

    const std::uint64_t counter = doc.history.change_count;
    // The higher ambience asks for a different pair of spaces, so returns that are sounding have
    // to be replaced.
    state.settings.ambience = 0.6f;
    state.preview_dirty = true;
    // The first call while playing only pulls the old returns down to -80 dB. The swap comes on
    // the third call, which gives the engine time to play the silenced returns before their
    // effects change.
    refresh_live_preview(state, doc, {});
    EXPECT_EQ(returns(doc.project()),
              (std::vector<std::pair<std::string, float>>{ { "Plate", -80.0f }, { "Hall", -80.0f } }));
    EXPECT_TRUE(state.preview_dirty) << "not rebuilt yet";
    refresh_live_preview(state, doc, {});
    EXPECT_TRUE(state.preview_dirty) << "one call later: still waiting";
    refresh_live_preview(state, doc, {});
    EXPECT_FALSE(state.preview_dirty) << "rebuilt two calls later";
    EXPECT_EQ(returns(doc.project()),
              (std::vector<std::pair<std::string, float>>{ { "Live", 0.0f }, { "Echo", 0.0f } }))
        << "the hall kept, renamed, its gain given back; the plate nothing sends to is gone; an echo for the lead";
    // The list of silenced buses has to be empty after the rebuild, and the gains back at 0.0, or
    // a return would stay at -80 dB.
    EXPECT_TRUE(state.silenced_space_buses.empty());
    EXPECT_GT(doc.history.change_count, counter);
    EXPECT_TRUE(doc.history.undo_stack.empty());

    // Once the transport has stopped there is nothing to silence, so one call both rebuilds and
    // clears the flag.
    doc.engine->send_transport(TransportCommand::Stop);
    ASSERT_TRUE(until(doc, false));
    state.settings.ambience = 0.3f;
    state.preview_dirty = true;
    refresh_live_preview(state, doc, {});
    EXPECT_FALSE(state.preview_dirty) << "stopped: at once";
    EXPECT_EQ(returns(doc.project()), (std::vector<std::pair<std::string, float>>{ { "Hall", 0.0f }, { "Plate", 0.0f } }));
    // Closes the stream while the source and the document it reads from still exist.
    stream->reset();
}

} // namespace
} // namespace orvella::ui
