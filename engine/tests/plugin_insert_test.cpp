/*
 * Takes scripted plug-ins in an Engine from loading and activation through parameters, requests,
 * crash and restart to release. A test edits the project, and update() turns its inserts into
 * graph nodes and EngineInsert entries; run() plays blocks so that the audio side takes the new
 * schedule and gives the old one back; poll_plugins() serves requests and releases instances. Many
 * tests depend on that order, because an instance must outlive the node that still plays it. The
 * PluginScript is shared with the instances, so it sets what they answer and can still be read
 * after they are gone.
 */
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"

#include "support/project_fixture.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/engine_testing/scripted_plugin.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::engine {
namespace {

using testing::PluginScript;
using testing::ProjectRig;
using testing::CommandTap;
using testing::ScriptedLoader;

constexpr std::string_view k_inserts_log = "orvella_engine::inserts";

/** A project rig whose engine loads scripted plug-ins and runs a processor
    built for 48 kHz and 256-frame blocks before the first update. */
struct PluginRig : ProjectRig {
    // The loader has to be in place before the first update, since that is where inserts are
    // loaded.
    PluginRig() {
        loader = std::make_shared<ScriptedLoader>();
        engine.plugins.loader = loader;
        track_id = add_track("T");
        processor = engine.build_processor(48000, 256);
    }
    // The reference points into the track's vector, so the next add_insert() may leave it
    // dangling; finish with one insert before adding another.
    Insert& add_insert(std::uint64_t id, std::string effect) {
        Insert i;
        i.id = id;
        i.effect = std::move(effect);
        auto& inserts = track(track_id).inserts;
        inserts.push_back(std::move(i));
        return inserts.back();
    }
    // Precondition: the insert exists, as the result of the search is dereferenced unchecked.
    Insert& insert(std::uint64_t id) { return *find_insert_mut(track(track_id).inserts, id); }
    std::vector<EngineInsert>& chain() { return state(track_id).strip.inserts; }
    // Gives null for an insert that has no node, such as one that failed to load. The pointer is
    // into the chain, so ask again after an update.
    EngineInsert* entry(std::uint64_t id) {
        for (EngineInsert& e : chain())
            if (e.insert_id == id)
                return &e;
        return nullptr;
    }
    /** Runs blocks so that the audio side takes in what was sent and hands
        back what it replaced. */
    void run(int blocks = 4) {
        for (int i = 0; i < blocks; ++i)
            processor->process(buffers.block(256));
        // Takes in what the blocks gave back. Plug-in instances are not released here but by the
        // next poll_plugins().
        engine.reclaim_retired();
    }

    std::shared_ptr<ScriptedLoader> loader;
    std::uint64_t track_id = 0;
    // Members of this struct are destroyed before those of the base, so the processor goes before
    // the engine.
    std::unique_ptr<EngineProcessor> processor;
    AudioBuffers buffers { 2, 2, 256 };
};

TEST(PluginInsert, AnUnlistedPluginIsNotCalledMissingBeforeAnyScan) {
    // An empty list is a profile never scanned; a list without the key is a
    // scan that did not find it.
    for (const bool scanned : { false, true }) {
        SCOPED_TRACE(scanned);
        PluginRig rig;
        plugins::Database database;
        if (scanned)
            database.files.emplace("/usr/lib/clap/other.clap", plugins::FileEntry{});
        rig.engine.set_plugin_database(std::move(database));
        rig.add_insert(10, "clap:org.example.missing");
        rig.update();
        ASSERT_EQ(rig.engine.plugins.failed.count(10), 1u);
        EXPECT_EQ(rig.engine.plugins.failed.at(10),
                  scanned ? "plugin clap:org.example.missing is not installed"
                          : "plugin clap:org.example.missing is not in the plug-in list yet: `orvella plugins` scans");
    }
}

TEST(PluginInsert, UnknownPluginFailsOnceAndIsRememberedUntilCleared) {
    PluginRig rig;
    log::testing::LogCapture log(std::string { k_inserts_log });
    rig.add_insert(10, "clap:org.example.missing");
    rig.update();
    EXPECT_TRUE(rig.chain().empty());
    const std::string reason = "plugin clap:org.example.missing is not in the plug-in list yet: `orvella plugins` scans";
    EXPECT_TRUE(log.contains("cannot load clap:org.example.missing: " + reason));
    ASSERT_EQ(rig.engine.plugins.failed.count(10), 1u);
    EXPECT_EQ(rig.engine.plugins.failed.at(10), reason);
    // An edit that has nothing to do with the plug-in, so that the update has a change to apply
    // while the failure is still remembered.
    rig.track(rig.track_id).gain_db = -1.0f;
    rig.update();
    EXPECT_EQ(log.count(log::Level::Warn, "cannot load clap:org.example.missing: " + reason), 1)
        << "a known failure is not tried again";

    // Installed now: a new database and a retry each bring it back.
    rig.loader->add("clap:org.example.missing", "Found");
    // Forgets this one failure; the new database further down forgets them all.
    rig.engine.retry_plugin(10);
    EXPECT_TRUE(rig.engine.plugins.failed.empty());
    rig.update();
    EXPECT_NE(rig.entry(10), nullptr);

    rig.add_insert(11, "clap:org.example.other");
    rig.update();
    ASSERT_EQ(rig.engine.plugins.failed.count(11), 1u);
    rig.loader->add("clap:org.example.other", "Other");
    // The list handed over is empty, yet the plug-in loads: the scripted loader finds it among its
    // own entries.
    rig.engine.set_plugin_database({});
    EXPECT_TRUE(rig.engine.plugins.failed.empty());
    EXPECT_TRUE(rig.engine.update_wanted()) << "the next update tries every plug-in again";
    rig.update();
    EXPECT_NE(rig.entry(11), nullptr);
}

TEST(PluginInsert, ANewPluginTableSwapsTheScheduleOnlyWhenItChangesTheGraph) {
    // Each swap fades the playing output: the end of a scan that makes
    // nothing new loadable must not reach the audio side at all.
    struct Case {
        const char* name;
        bool with_insert;      // the track holds a hosted insert
        bool loaded_before;    // it was installed before the new table
        bool installed_after;  // the new table finds it
        int schedules;
    };
    const Case cases[] = {
        { "no plug-in in the project", false, false, false, 0 },
        { "a loaded plug-in stays loaded", true, true, true, 0 },
        { "a missing plug-in stays missing", true, false, false, 0 },
        { "a missing plug-in becomes loadable", true, false, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginRig rig;
        if (c.loaded_before)
            rig.loader->add("clap:org.example.fx", "Fx");
        if (c.with_insert)
            rig.add_insert(30, "clap:org.example.fx");
        // The first schedule is sent and taken in before the tap is set, so that the tap counts
        // what the new table causes and nothing earlier.
        rig.update();
        rig.run();
        ASSERT_EQ(rig.entry(30) != nullptr, c.loaded_before);
        if (c.installed_after)
            rig.loader->add("clap:org.example.fx", "Fx");

        CommandTap tap(rig.engine);
        rig.engine.set_plugin_database({});
        ASSERT_TRUE(rig.engine.update_wanted());
        // The document's frames: apply while asked, then serve the plug-ins.
        for (int frame = 0; frame < 4; ++frame) {
            // One frame is enough to apply the table; the others show that no further update or
            // schedule follows from it.
            if (rig.engine.update_wanted())
                rig.update();
            rig.engine.poll_plugins();
        }
        EXPECT_EQ(tap.schedules(), c.schedules);
        EXPECT_FALSE(rig.engine.update_wanted()) << "asked once, answered once";
        EXPECT_EQ(rig.entry(30) != nullptr, c.installed_after);
    }
}

TEST(PluginInsert, LoadAndActivationErrorsAreRememberedAndTheMarkerAlwaysGoes) {
    struct Case {
        const char* name;
        std::optional<std::string> load_error;
        std::optional<std::string> activate_error;
        std::string expected;
    };
    // The first two cases fail at different stages: a refused load makes no instance, whereas a
    // failed activation already has one, which must be dropped too.
    const Case cases[] = {
        { "load refused", "third-party plugins are disabled", std::nullopt, "third-party plugins are disabled" },
        { "activation failed", std::nullopt, "the plugin cannot run at 48000 Hz", "the plugin cannot run at 48000 Hz" },
        { "loaded", std::nullopt, std::nullopt, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvella::testing::TempDir dir;
        PluginRig rig;
        auto script = rig.loader->add("clap:org.example.fx", "Fx");
        rig.loader->marker = dir.path() / "plugin-loading";
        rig.loader->load_error = c.load_error;
        script->activate_error = c.activate_error;
        rig.add_insert(20, "clap:org.example.fx");
        rig.update();
        // One entry means one load, and its value says whether the marker file existed while the
        // loader ran.
        ASSERT_EQ(rig.loader->marker_seen, std::vector<bool> { true }) << "the marker is written before the load";
        EXPECT_FALSE(std::filesystem::exists(rig.loader->marker)) << "and removed when it returns";
        if (c.expected.empty()) {
            EXPECT_NE(rig.entry(20), nullptr);
            EXPECT_TRUE(rig.engine.plugins.failed.empty());
        } else {
            EXPECT_EQ(rig.entry(20), nullptr);
            EXPECT_EQ(rig.engine.plugins.failed.at(20), c.expected);
        }
        if (c.activate_error) {
            EXPECT_TRUE(script->destroyed) << "an instance that cannot be activated is dropped";
        }
    }
}

TEST(PluginInsert, SidechainPluginHasFourInputsWithoutASource) {
    for (bool with_source : { false, true }) {
        SCOPED_TRACE(with_source);
        PluginRig rig;
        auto script = rig.loader->add("clap:org.example.duck", "Duck");
        script->sidechain = true;
        auto plain = rig.loader->add("clap:org.example.plain", "Plain");
        const std::uint64_t key = rig.add_track("Key");
        Insert& duck = rig.add_insert(30, "clap:org.example.duck");
        if (with_source)
            duck.sidechain = key;
        rig.add_insert(31, "clap:org.example.plain");
        rig.update();
        ASSERT_NE(rig.entry(30), nullptr);
        // Two inputs for the main signal and two for the sidechain, whether or not a source is
        // chosen; the choice itself reaches the plug-in separately, as sidechain_choices shows.
        EXPECT_EQ(rig.engine.graph.find(rig.entry(30)->node)->inputs, 4u);
        EXPECT_EQ(rig.engine.graph.find(rig.entry(31)->node)->inputs, 2u);
        EXPECT_EQ(script->sidechain_choices, std::vector<bool> { with_source });
        EXPECT_TRUE(plain->sidechain_choices.empty());
        EXPECT_EQ(rig.engine.graph.find(rig.entry(30)->node)->name, "Duck");
    }
}

// Three loads, each with its own origin for the state: the project text, then the bytes kept by an
// unload with true, then the project text again, because the kept bytes were used up and the last
// unload kept none.
TEST(PluginInsert, SavedStateWinsOnceOverTheProjectText) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    const std::vector<std::uint8_t> project_state { 1, 2, 3 };
    const std::vector<std::uint8_t> saved_state { 9, 8 };
    Insert& fx = rig.add_insert(40, "clap:org.example.fx");
    fx.state = base64_encode(project_state);
    rig.update();
    ASSERT_EQ(script->loaded_states.size(), 1u);
    EXPECT_EQ(script->loaded_states.back(), project_state);

    // What the instance answers when it is asked for its state, here by the unload below.
    script->state = saved_state;
    rig.engine.unload_insert(ChainOwner::track(rig.track_id), 40, true);
    EXPECT_EQ(rig.engine.plugins.saved_states.at(40), saved_state);
    rig.update();
    ASSERT_EQ(script->loaded_states.size(), 2u);
    EXPECT_EQ(script->loaded_states.back(), saved_state);
    EXPECT_EQ(rig.engine.plugins.saved_states.count(40), 0u) << "the saved state is consumed";

    rig.engine.unload_insert(ChainOwner::track(rig.track_id), 40, false);
    rig.update();
    ASSERT_EQ(script->loaded_states.size(), 3u);
    EXPECT_EQ(script->loaded_states.back(), project_state);

    // A text that is not base64 leaves the plug-in at its defaults, silently.
    rig.engine.unload_insert(ChainOwner::track(rig.track_id), 40, false);
    rig.insert(40).state = "not base64!";
    // Opened after the unload, so the empty log speaks for the load with the bad text.
    log::testing::LogCapture log(std::string { k_inserts_log });
    rig.update();
    EXPECT_NE(rig.entry(40), nullptr);
    EXPECT_EQ(script->loaded_states.size(), 3u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(PluginInsert, ParametersAreSentOnceByNumericKeyAndAFullRingLosesNothing) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    Insert& fx = rig.add_insert(50, "clap:org.example.fx");
    // Keys that read as a 32-bit number are sent: "12" gives 12 and "+7" gives 7. "gain" is no
    // number and 4294967296 is 2^32, one past the largest 32-bit value, so both are skipped.
    fx.params = { { "12", 0.5f }, { "gain", 0.25f }, { "+7", 1.0f }, { "4294967296", 1.0f } };
    rig.update();
    using plugins::ParamChange;
    EXPECT_EQ(script->set_params, (std::vector<ParamChange> { { 7, 1.0 }, { 12, 0.5 } }));
    rig.track(rig.track_id).gain_db = -2.0f;
    rig.update();
    EXPECT_EQ(script->set_params.size(), 2u) << "unchanged values are not sent again";

    // Fill the ring to the node: the new value waits for a later update.
    EngineInsert* entry = rig.entry(50);
    int filled = 0;
    while (entry->handle.from_interface.push(ParamChange { 99, 0.0 }))
        ++filled;
    EXPECT_GT(filled, 0);
    rig.insert(50).params["12"] = 0.75f;
    rig.update();
    // The refused value must not be noted as sent, or the update after the ring has emptied would
    // skip it as unchanged.
    EXPECT_EQ(script->set_params.size(), 2u);
    rig.run(8);  // the node takes 256 changes a block
    rig.update();
    EXPECT_EQ(script->set_params.back(), (ParamChange { 12, 0.75 }));
    // set_params grows when an update sends a value; received grows when the node hands it to the
    // plug-in, which takes a block.
    rig.run(1);
    ASSERT_FALSE(script->received.empty());
    EXPECT_EQ(script->received.back(), (ParamChange { 12, 0.75 }));
}

TEST(PluginInsert, HostedInstrumentFromTheDatabasePlaysTheTrackMidi) {
    PluginRig rig;
    rig.loader->add("clap:org.example.synth", "Synth", true);
    rig.loader->add("clap:org.example.fx", "Fx", false);
    rig.add_insert(60, "clap:org.example.synth");
    rig.add_insert(61, "clap:org.example.fx");
    rig.update();
    EXPECT_TRUE(rig.state(rig.track_id).first_is_instrument);
    ASSERT_NE(rig.entry(60), nullptr);
    EXPECT_TRUE(rig.entry(60)->instrument_slot);
    // The bytes are packed from the low end: 0x90 note-on, 0x3C key 60, 0x64 velocity 100.
    EXPECT_TRUE(rig.engine.send_midi(rig.track_id, 0x643C90));

    // With the effect in first place the track has no instrument.
    PluginRig fx_first;
    fx_first.loader->add("clap:org.example.fx", "Fx", false);
    fx_first.add_insert(62, "clap:org.example.fx");
    fx_first.update();
    EXPECT_FALSE(fx_first.state(fx_first.track_id).first_is_instrument);
}

// ---- retiring -------------------------------------------------------------------

TEST(RetireInsert, StatesAreKeptOnlyWhenAskedAndNewestWins) {
    // Saving replaces the kept bytes when the instance has a state to give. With no state, or
    // without save, the older bytes stay: { a, true } then { b, false } leaves a.
    struct Case {
        const char* name;
        std::vector<std::pair<std::optional<std::vector<std::uint8_t>>, bool>> retirements;  // state, save
        std::optional<std::vector<std::uint8_t>> expected;
    };
    const std::vector<std::uint8_t> a { 1 }, b { 2 };
    const Case cases[] = {
        { "save keeps the state", { { a, true } }, a },
        { "no state keeps the older one", { { a, true }, { std::nullopt, true } }, a },
        { "the second save wins", { { a, true }, { b, true } }, b },
        { "save false touches nothing", { { a, true }, { b, false } }, a },
        { "save false alone stores nothing", { { a, false } }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginRig rig;
        auto script = rig.loader->add("clap:org.example.fx", "Fx");
        const plugins::PluginDescriptor descriptor = rig.loader->entries.begin()->second.first;
        for (const auto& [state, save] : c.retirements) {
            // The entry is built by hand, not by an update, so that several instances can be
            // retired in turn under the same insert id.
            EngineInsert entry;
            entry.insert_id = 70;
            entry.node = rig.engine.graph.add_node("Fx", NodeKind::Processing, 2, 2, nullptr);
            entry.plugin.emplace();
            entry.plugin->instance = std::make_unique<testing::ScriptedInstance>(descriptor, script);
            script->state = state;
            // Read before the move, as the entry is given away.
            const NodeId node = entry.node;
            EXPECT_EQ(rig.engine.retire_insert(std::move(entry), save), node);
        }
        const auto& saved = rig.engine.plugins.saved_states;
        if (c.expected)
            EXPECT_EQ(saved.at(70), *c.expected);
        else
            EXPECT_EQ(saved.count(70), 0u);
        // The instances share one script, so the count adds up over the retirements; the window
        // closes with or without save.
        EXPECT_EQ(script->closed_windows, static_cast<int>(c.retirements.size()));
        EXPECT_FALSE(rig.engine.plugins.retired.empty()) << "instances wait to be released";
    }
}

TEST(RetireInsert, BuiltInStoresNothingAndInstancesGoOnlyOnceDeactivated) {
    PluginRig rig;
    rig.add_insert(80, "compressor");
    rig.update();
    ASSERT_NE(rig.entry(80), nullptr);
    const NodeId node = rig.entry(80)->node;
    EngineInsert entry = std::move(*rig.entry(80));
    EXPECT_EQ(rig.engine.retire_insert(std::move(entry), true), node);
    // A built-in effect has no plug-in instance, so asking to save leaves nothing behind and
    // nothing waits for release.
    EXPECT_TRUE(rig.engine.plugins.saved_states.empty());
    EXPECT_TRUE(rig.engine.plugins.retired.empty());

    // A plug-in removed while its node runs on the audio side stays until
    // the replaced schedule came back and its processor is gone.
    PluginRig live;
    auto script = live.loader->add("clap:org.example.fx", "Fx");
    live.add_insert(81, "clap:org.example.fx");
    live.update();
    live.run();
    live.track(live.track_id).inserts.clear();
    live.update();
    // The update takes the insert out of the graph, but the audio side still holds the old
    // schedule, so the instance is parked in retired.
    ASSERT_EQ(live.engine.plugins.retired.size(), 1u);
    EXPECT_TRUE(script->processing);
    live.engine.poll_plugins();
    EXPECT_EQ(live.engine.plugins.retired.size(), 1u) << "still processing: asked again later";
    EXPECT_FALSE(script->destroyed);
    // These blocks take in the new schedule and give the old one back; reclaiming it ends the
    // processor, and the poll can then release the instance.
    live.run();
    live.engine.poll_plugins();
    EXPECT_TRUE(live.engine.plugins.retired.empty());
    EXPECT_TRUE(script->destroyed);
}

// ---- the per-frame service ----------------------------------------------------------

TEST(ShortTermLoudness, NewestThirtyBlocks) {
    struct Case {
        std::vector<double> history;
        std::optional<double> expected;
    };
    // Oldest value first: 31 values with a zero in front. Were it counted, the mean would be 30/31
    // and the result about -0.833, not -0.691.
    std::vector<double> ones_then_zero(31, 1.0);
    ones_then_zero.front() = 0.0;
    // The result is -0.691 + 10 * log10(mean of the newest 30). 29 values give none, a mean of 0.1
    // gives -10.691 and a mean of 0 gives minus infinity.
    const Case cases[] = {
        { std::vector<double>(29, 1.0), std::nullopt },
        { std::vector<double>(30, 0.0), -HUGE_VAL },
        { std::vector<double>(30, 1.0), -0.691 },
        { ones_then_zero, -0.691 },
        { std::vector<double>(30, 0.1), -10.691 },
    };
    for (const Case& c : cases) {
        const std::optional<double> got = short_term_loudness(c.history);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got && std::isinf(*c.expected)) {
            // Infinities are compared directly: their difference is NaN, which EXPECT_NEAR would
            // reject.
            EXPECT_EQ(*got, *c.expected);
        } else if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9);
        }
    }
}

TEST(PollPlugins, LoudnessHistoryKeepsTheNewestValuesAndThePeakIsHeld) {
    PluginRig rig;
    auto& history = rig.engine.loudness.history;
    // The values equal their index, so after five are cut from the front the list must run from 5
    // to the limit + 4.
    for (std::size_t i = 0; i < k_loudness_history_limit + 5; ++i)
        history.push_back(static_cast<double>(i));
    rig.engine.poll_plugins();
    ASSERT_EQ(history.size(), k_loudness_history_limit);
    EXPECT_EQ(history.front(), 5.0);
    EXPECT_EQ(history.back(), static_cast<double>(k_loudness_history_limit + 4));

    store(rig.engine.loudness.peak, 0.5f);
    rig.engine.poll_plugins();
    EXPECT_EQ(rig.engine.peak_hold, 0.5f);
    EXPECT_EQ(load(rig.engine.loudness.peak), 0.0f) << "taken from the cell";
    store(rig.engine.loudness.peak, 0.25f);
    rig.engine.poll_plugins();
    // The hold keeps the larger value: 0.25 was taken from the cell but does not lower 0.5.
    EXPECT_EQ(rig.engine.peak_hold, 0.5f);
    store(rig.engine.loudness.peak, std::nanf(""));
    rig.engine.poll_plugins();
    EXPECT_EQ(rig.engine.peak_hold, 0.5f) << "a NaN peak leaves the hold";
}

TEST(PollPlugins, LatencyNoticesRebuildOnlyWhenTheCompensatedLatencyChanges) {
    struct Case {
        const char* name;
        std::uint32_t new_latency;
        bool bypassed;
        // shown is the plug-in's own latency; effective is what the graph compensates, 0 while
        // bypassed. A bypassed plug-in going from 64 to 128 stays at 0 for the graph, so no new
        // schedule is sent.
        std::uint32_t shown, effective;
        int schedules;
    };
    const Case cases[] = {
        { "same latency", 64, false, 64, 64, 0 },
        { "new latency", 128, false, 128, 128, 1 },
        { "bypassed", 128, true, 128, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginRig rig;
        auto script = rig.loader->add("clap:org.example.fx", "Fx");
        script->latency = 64;
        rig.add_insert(90, "clap:org.example.fx").bypass = c.bypassed;
        rig.update();
        rig.run();
        CommandTap tap(rig.engine);
        // Compared after the poll: a new latency is dealt with there and leaves the flag as it
        // was.
        const bool dirty = rig.engine.graph_dirty;
        script->latency = c.new_latency;
        script->requests = { plugins::request::LatencyChanged {} };
        rig.engine.poll_plugins();
        EXPECT_EQ(rig.engine.insert_latency(ChainOwner::track(rig.track_id), 90), c.shown);
        EXPECT_EQ(rig.entry(90)->reported_latency, c.effective);
        EXPECT_EQ(rig.engine.graph.find(rig.entry(90)->node)->latency, c.effective);
        EXPECT_EQ(tap.schedules(), c.schedules);
        EXPECT_EQ(rig.engine.graph_dirty, dirty);
    }
}

TEST(PollPlugins, ValuesFromTheWindowWaitForRoomAndKeepTheirOrder) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    rig.add_insert(100, "clap:org.example.fx");
    rig.update();
    rig.run();
    // Good for the whole test, as no update follows to rebuild the chain.
    EngineInsert* entry = rig.entry(100);
    using plugins::ParamChange;
    // A full ring: the notices stay pending.
    while (entry->handle.from_interface.push(ParamChange { 999, 0.0 })) {
    }
    // Parameter 3 changes twice. The pending list keeps one entry per parameter with the newest
    // value, in the order of first change: 3 at 0.2, then 5 at 0.3. param_changes keeps all three
    // changes.
    script->requests = { plugins::request::ParamChanged { 3, 0.1 }, plugins::request::ParamChanged { 3, 0.2 },
                         plugins::request::ParamChanged { 5, 0.3 },
                         plugins::request::Key { 0xffbe, 4 } };
    rig.engine.poll_plugins();
    const ChainOwner owner = ChainOwner::track(rig.track_id);
    EXPECT_EQ(entry->plugin->pending_values, (std::vector<PluginValue> { { 3, 0.2 }, { 5, 0.3 } }));
    EXPECT_EQ(rig.engine.param_changes,
              (std::vector<PluginParamReport> { { owner, 100, 3, 0.1 }, { owner, 100, 3, 0.2 },
                                                { owner, 100, 5, 0.3 } }));
    EXPECT_EQ(rig.engine.forwarded_keys, (std::vector<plugins::ForwardedKey> { { 0xffbe, 4 } }));

    script->received.clear();
    // The blocks empty the ring, the poll moves the pending values into it, and one more block
    // brings them to the plug-in.
    rig.run(8);
    rig.engine.poll_plugins();
    EXPECT_TRUE(entry->plugin->pending_values.empty());
    EXPECT_EQ(entry->plugin->known_values.at(3), 0.2);
    rig.run(1);
    ASSERT_GE(script->received.size(), 2u);
    // Compares the tail, since received also holds the 999 values that filled the ring.
    EXPECT_EQ(std::vector<ParamChange>(script->received.end() - 2, script->received.end()),
              (std::vector<ParamChange> { { 3, 0.2 }, { 5, 0.3 } }));
}

TEST(PollPlugins, CrashedPluginIsUnloadedWithItsStatusUntilRetried) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    rig.add_insert(110, "clap:org.example.fx");
    rig.update();
    ASSERT_NE(rig.entry(110), nullptr);
    // Kept because the entry is gone once the crash has been served.
    const NodeId node = rig.entry(110)->node;
    script->requests = { plugins::request::Crashed {} };
    rig.engine.poll_plugins();
    EXPECT_EQ(rig.engine.insert_status.at(110), "the plugin crashed; right-click to reload it");
    EXPECT_EQ(rig.engine.graph.find(node), nullptr);
    EXPECT_TRUE(rig.engine.graph_dirty);
    // An unchanged count shows that the update did not even try to load: the insert is held back
    // until retry_plugin() is called for it.
    const int loads = rig.loader->loads;
    rig.update();
    EXPECT_EQ(rig.entry(110), nullptr) << "no node after the next update";
    EXPECT_EQ(rig.loader->loads, loads);

    rig.engine.retry_plugin(110);
    EXPECT_EQ(rig.engine.insert_status.count(110), 0u);
    rig.update();
    EXPECT_NE(rig.entry(110), nullptr);
}

// A restart keeps the instance: the poll takes it out of the chain into detached, the audio side
// gives back the old node, and a later update activates the instance again under the same insert.
TEST(PollPlugins, RestartActivatesTheSameInstanceAgainWithoutReloading) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    script->sidechain = true;
    // The state text makes a load visible: loaded_states would grow to 2 if the second activation
    // loaded it again.
    rig.add_insert(120, "clap:org.example.fx").state = base64_encode(std::vector<std::uint8_t> { 4 });
    rig.update();
    rig.run();
    ASSERT_EQ(script->activations, 1);

    script->requests = { plugins::request::Restart {} };
    rig.engine.poll_plugins();
    EXPECT_EQ(rig.entry(120), nullptr);
    ASSERT_EQ(rig.engine.plugins.detached.size(), 1u);
    EXPECT_TRUE(rig.engine.graph_dirty);

    // The old node still runs on the audio side: not this update.
    rig.update();
    EXPECT_EQ(rig.entry(120), nullptr);
    EXPECT_EQ(rig.engine.plugins.detached.size(), 1u);
    EXPECT_TRUE(rig.engine.update_wanted()) << "asked again";
    rig.run();
    rig.update();
    ASSERT_NE(rig.entry(120), nullptr);
    EXPECT_EQ(script->activations, 2);
    EXPECT_EQ(rig.loader->loads, 1) << "the instance itself comes back";
    EXPECT_EQ(script->loaded_states.size(), 1u) << "its state is not loaded again";
    EXPECT_TRUE(rig.engine.plugins.detached.empty());

    // A sidechain source set later activates it again with the new choice.
    const std::uint64_t key = rig.add_track("Key");
    rig.insert(120).sidechain = key;
    rig.update();
    // A new source needs another activation, so the same wait applies: blocks have to run between
    // the updates for the old node to come back.
    rig.run();
    rig.engine.poll_plugins();
    rig.update();
    rig.run();
    rig.update();
    // One entry per activation: the first, the restart, and the one with the key track.
    EXPECT_EQ(script->sidechain_choices, (std::vector<bool> { false, false, true }));
}

TEST(PollPlugins, UnclaimedDetachedInstanceIsRetiredAfterOneUpdate) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    rig.add_insert(130, "clap:org.example.fx");
    rig.update();
    script->requests = { plugins::request::Restart {} };
    rig.engine.poll_plugins();
    // The insert is gone, so no update can claim the detached instance; it lasts through one, and
    // the second retires it and closes its window.
    rig.track(rig.track_id).inserts.clear();
    rig.update();
    EXPECT_EQ(rig.engine.plugins.detached.size(), 1u) << "survives the first update";
    rig.update();
    EXPECT_TRUE(rig.engine.plugins.detached.empty());
    EXPECT_EQ(script->closed_windows, 1);
    // Retiring is not yet the release: as with a removed insert, that comes with the poll after
    // the audio side has moved on.
    rig.run();
    rig.engine.poll_plugins();
    EXPECT_TRUE(script->destroyed);
}

TEST(PluginAccessors, StatesOfEveryChainIncludingClipsAndTheInstanceOfAnInsert) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    // Set through the shared script, so the instances on track, master and clip all answer with {
    // 7 }.
    script->state = std::vector<std::uint8_t> { 7 };
    rig.add_insert(140, "clap:org.example.fx");
    rig.add_insert(141, "compressor");
    Insert master_fx;
    master_fx.id = 142;
    master_fx.effect = "clap:org.example.fx";
    rig.project.master.inserts.push_back(master_fx);
    const std::uint64_t source = rig.add_source("/media/a.wav", 4800, 0.5f);
    Clip& clip = rig.add_clip(rig.track_id, source, 0, 4800);
    Insert clip_fx;
    clip_fx.id = 143;
    clip_fx.effect = "clap:org.example.fx";
    clip.inserts.push_back(clip_fx);
    const std::uint64_t clip_id = clip.id;
    rig.update();

    std::vector<std::pair<std::uint64_t, ChainOwner>> listed;
    for (const PluginState& s : rig.engine.save_plugin_states()) {
        EXPECT_EQ(s.bytes, std::vector<std::uint8_t> { 7 });
        listed.emplace_back(s.insert_id, s.owner);
    }
    // The master comes first, then the track and then the clip; the compressor has no plug-in
    // state to list.
    EXPECT_EQ(listed, (std::vector<std::pair<std::uint64_t, ChainOwner>> {
                          { 142, ChainOwner::master() },
                          { 140, ChainOwner::track(rig.track_id) },
                          { 143, ChainOwner::clip(clip_id) } }));

    EXPECT_NE(rig.engine.plugin_instance(ChainOwner::track(rig.track_id), 140), nullptr);
    EXPECT_EQ(rig.engine.plugin_instance(ChainOwner::track(rig.track_id), 141), nullptr) << "built-in";
    EXPECT_EQ(rig.engine.plugin_instance(ChainOwner::track(rig.track_id), 999), nullptr);
    // Owner and insert id must both match: 140 exists, but not on this track.
    EXPECT_EQ(rig.engine.plugin_instance(ChainOwner::track(424242), 140), nullptr);
    EXPECT_NE(rig.engine.plugin_instance(ChainOwner::clip(clip_id), 143), nullptr);
}

TEST(PluginInsert, RemovedTrackKeepsItsPluginStateForAnUndo) {
    PluginRig rig;
    auto script = rig.loader->add("clap:org.example.fx", "Fx");
    rig.add_insert(150, "clap:org.example.fx");
    rig.update();
    script->state = std::vector<std::uint8_t> { 5, 5 };
    // This copy holds no state text for the insert, so the bytes loaded after the undo can only be
    // those kept when the track went.
    const Project before = rig.project;
    rig.project.tracks.clear();
    rig.update();
    EXPECT_EQ(rig.engine.plugins.retired.size(), 1u);
    rig.project = before;
    rig.update();
    ASSERT_NE(rig.entry(150), nullptr);
    EXPECT_EQ(script->loaded_states.back(), (std::vector<std::uint8_t> { 5, 5 }));
}

TEST(PluginInsert, AnEngineEndsItsPluginProcessorsBeforeTheirInstances) {
    // The node sits in the graph, or in the schedule a stopped processor
    // handed back and nobody took in yet.
    for (bool with_processor : { false, true }) {
        SCOPED_TRACE(with_processor);
        // Declared outside the inner block, to be read after the engine and its instances are
        // gone.
        std::shared_ptr<PluginScript> script;
        {
            ProjectRig rig;
            auto loader = std::make_shared<ScriptedLoader>();
            rig.engine.plugins.loader = loader;
            script = loader->add("clap:org.example.fx", "Fx");
            std::unique_ptr<EngineProcessor> processor;
            if (with_processor)
                processor = rig.engine.build_processor(48000, 256);
            const std::uint64_t t = rig.add_track("T");
            Insert fx;
            fx.id = 160;
            fx.effect = "clap:org.example.fx";
            rig.track(t).inserts.push_back(fx);
            rig.update();
            // The plug-in is processing once the update has built its node, even with no processor
            // to play it.
            ASSERT_TRUE(script->processing);
            if (processor) {
                AudioBuffers buffers(2, 2, 256);
                processor->process(buffers.block(256));
                // Ends the processor with no reclaim_retired() afterwards, so the engine is
                // destroyed while the handed-back schedule is still waiting.
                processor.reset();
            }
        }
        EXPECT_TRUE(script->destroyed);
        EXPECT_FALSE(script->destroyed_while_processing);
    }
}

} // namespace
} // namespace orvella::engine
