// The graph update: a project becomes strips, sends, routing edges and clip
// players; later updates touch only what changed.

#include "orvella/engine/engine.hpp"

#include "orvella/testing/log_capture.hpp"
#include "support/project_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::engine {
namespace {

using namespace testing;
using log::testing::LogCapture;

// Sets the id and effect and leaves the rest of the insert at its defaults, so a test adds a
// sidechain, branches or a bypass afterwards. Callers take the id from project.alloc_id(), since
// insert_node later finds the loaded insert by that id.
Insert insert(std::uint64_t id, std::string effect) {
    Insert i;
    i.id = id;
    i.effect = std::move(effect);
    return i;
}

// Translates a project insert id into the graph node the engine made for it, by a search of this
// channel's own insert list. When the id is absent the failure is recorded without stopping the
// test, and a default NodeId goes back, so edge checks that use it may fail as well.
NodeId insert_node(const EngineChannel& channel, std::uint64_t insert_id) {
    for (const EngineInsert& e : channel.inserts)
        if (e.insert_id == insert_id)
            return e.node;
    ADD_FAILURE() << "insert " << insert_id << " not loaded";
    return {};
}

// Drums (a clip, a pre-fader send to the bus), Bus, Vox (under the bus, a
// post-fader send to the bus, a compressor keyed by Drums), Keys (an
// instrument, a MIDI out, a MIDI clip), Fx (a clip with an equaliser),
// Frozen (a frozen render).
struct MixRig : ProjectRig {
    // Tracks are created before anything refers to them, because parents, sends and the sidechain
    // hold track ids. Each insert or clip id that a test needs later is kept in a member, as
    // inserts are copied into their track.
    explicit MixRig(std::optional<std::size_t> workers = 0) : ProjectRig(workers) {
        tone = add_source("/media/tone.wav", 48000, 0.25f);
        // The render differs from the track's own clip in both ways a test can see: it is silent
        // where the clip has level 0.25, and 24000 frames long where the clip has 48000. Were the
        // clip played by mistake, the render test would hear it from frame 0.
        render_source = add_source("/media/frozen.wav", 24000, 0.0f);
        drums = add_track("Drums");
        bus = add_track("Bus", TrackKind::Bus);
        vox = add_track("Vox");
        keys = add_track("Keys");
        fx = add_track("Fx");
        frozen = add_track("Frozen");
        // Covers frames 1000 to 2999, the one stretch of the first 4096 frames in which the mix
        // makes sound.
        add_clip(drums, tone, 1000, 2000);
        // The values after the target are the level in dB, the pre-fader flag and the mute.
        track(drums).sends.push_back({ bus, -6.0f, true, false });
        track(vox).parent = bus;
        track(vox).sends.push_back({ bus, 0.0f, false, false });
        Insert comp = insert(project.alloc_id(), "compressor");
        comp.sidechain = drums;
        compressor = comp.id;
        track(vox).inserts.push_back(comp);
        synth = project.alloc_id();
        track(keys).inserts.push_back(insert(synth, "synth"));
        track(keys).midi_out = "Synth port";
        Clip notes;
        notes.id = project.alloc_id();
        notes.length = 48000;
        notes.notes = Shared<NoteList> {};
        track(keys).clips.push_back(notes);
        // Starts at frame 40000, well past the 4096 frames that the render test checks, so it
        // cannot break the silence expected there. The reference is used up before another clip
        // joins this track, since growing the list could move the clip.
        Clip& c = add_clip(fx, tone, 40000, 1000);
        eq = project.alloc_id();
        c.inserts.push_back(insert(eq, "eq"));
        fx_clip = c.id;
        track(frozen).frozen = Frozen { render_source, 0 };
        add_clip(frozen, tone, 0, 48000);
    }
    // None of these has a value until the constructor body assigns it, so a new id must be set
    // there before any line that reads it.
    std::uint64_t tone, render_source, drums, bus, vox, keys, fx, frozen, compressor, synth, eq, fx_clip;
};

// A track carries a monitor node only while it can hear or meter its
// hardware input: armed (it records, and the mixer shows its input meter)
// or monitoring Input; never in an offline render, which has no device
// input. Without it the strip input reads the player alone and nothing
// leaves the hardware input for it. The node comes and goes with the
// track's state, wired to the track's input channels of that moment.
TEST(GraphUpdate, MonitorNodeOnlyWhileTheTrackCanHearOrMeterItsInput) {
    struct Case {
        const char* what;
        bool offline;
        bool armed;
        MonitorMode monitor;
        bool has_monitor;
    };
    const Case cases[] = {
        { "idle", false, false, MonitorMode::Auto, false },
        { "armed", false, true, MonitorMode::Auto, true },
        { "armed, monitor off", false, true, MonitorMode::Off, true },
        { "monitor input", false, false, MonitorMode::Input, true },
        { "monitor off", false, false, MonitorMode::Off, false },
        { "offline, armed and monitoring", true, true, MonitorMode::Input, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixRig r;
        // Must be set before the first update, which is where the monitor node is made or left
        // out.
        r.engine.offline = c.offline;
        r.track(r.drums).input = 3;
        r.track(r.drums).armed = c.armed;
        r.track(r.drums).monitor = c.monitor;
        r.update();
        const Engine& e = r.engine;
        // Counts afresh on each call, so it has to be called again after every update. One stereo
        // connection counts as two edges. Without a monitor node the from_input count means
        // nothing, and the checks then leave it alone.
        auto wiring = [&](std::size_t& from_input, std::size_t& into_strip) {
            from_input = into_strip = 0;
            for (const Edge& edge : e.graph.edges()) {
                from_input += edge.from == e.graph.input() && edge.to == r.state(r.drums).monitor_node ? 1 : 0;
                into_strip += edge.to == r.state(r.drums).strip.input_node ? 1 : 0;
            }
        };
        // This reference is read again after the updates below and then shows the new monitor node
        // and flag. It is good only while the engine keeps the track, which is why the checks
        // after the track is erased go through r.engine.
        const TrackState& drums = r.state(r.drums);
        EXPECT_EQ(drums.has_monitor, c.has_monitor);
        EXPECT_TRUE(r.has_pair(drums.player_node, drums.strip.input_node));
        std::size_t from_input = 0, into_strip = 0;
        wiring(from_input, into_strip);
        // Two edges come from the player and two more from the monitor, so 4 with it and 2
        // without.
        EXPECT_EQ(into_strip, c.has_monitor ? 4u : 2u) << "the player, and the monitor when there is one";
        if (c.has_monitor) {
            EXPECT_EQ(from_input, 2u);
            EXPECT_TRUE(r.has_edge(e.graph.input(), 3, drums.monitor_node, 0));
            EXPECT_TRUE(r.has_edge(e.graph.input(), 3, drums.monitor_node, 1));
            EXPECT_TRUE(e.graph.find(drums.monitor_node)->latency_exempt);
        }

        // An offline engine has no monitor node whatever the track's state, so there is nothing to
        // turn.
        if (!c.offline) {
            // Turned the other way, and back, on another input channel.
            for (const bool back : { false, true }) {
                SCOPED_TRACE(back ? "back" : "turned");
                // The first pass asks for the opposite of the starting state and the second
                // returns to it. For "armed" that is false, then true; for "idle" it is true, then
                // false.
                const bool wanted = back == c.has_monitor;
                // Copied before the update, because drums.monitor_node is a live view and may name
                // something else afterwards.
                const NodeId old = drums.monitor_node;
                CommandTap tap(r.engine);
                r.track(r.drums).armed = wanted;
                // With Auto the armed flag alone decides, which also cancels the Input or Off that
                // some cases start with.
                r.track(r.drums).monitor = MonitorMode::Auto;
                // The channel moves from 3 to 5 on the way back, so a node wired to a remembered
                // channel would show up in the edge checks.
                r.track(r.drums).input = back ? 5 : 3;
                r.update();
                EXPECT_EQ(drums.has_monitor, wanted);
                EXPECT_EQ(tap.schedules(), 1);
                wiring(from_input, into_strip);
                EXPECT_EQ(into_strip, wanted ? 4u : 2u);
                if (wanted) {
                    EXPECT_TRUE(r.has_edge(e.graph.input(), back ? 5 : 3, drums.monitor_node, 0));
                    EXPECT_EQ(from_input, 2u);
                } else if (c.has_monitor) {
                    // Reached in the first pass of a case that began with a monitor, where old
                    // named a node that was in the graph before this update.
                    EXPECT_EQ(e.graph.find(old), nullptr) << "the node went with its edges";
                }
            }
        }
        std::erase_if(r.project.tracks, [&](const Shared<Track>& t) { return t->id == r.drums; });
        r.update();
        EXPECT_EQ(r.engine.tracks.count(r.drums), 0u);
        // The hardware input node belongs to the graph and not to the track, so removing a track
        // that was or had been wired to it must leave it in place.
        EXPECT_NE(r.engine.graph.find(r.engine.graph.input()), nullptr);
    }
}

TEST(GraphUpdate, MixBecomesStripsSendsAndEdges) {
    MixRig r;
    r.track(r.drums).armed = true;  // and so it has a monitor node
    r.update();
    const Engine& e = r.engine;
    const TrackState& drums = r.state(r.drums);
    const TrackState& bus = r.state(r.bus);
    const TrackState& vox = r.state(r.vox);
    const TrackState& keys = r.state(r.keys);
    const TrackState& fx = r.state(r.fx);

    struct Named {
        NodeId id;
        const char* name;
    };
    for (Named n : { Named { drums.strip.input_node, "Drums input" }, Named { drums.strip.fader_node, "Drums" },
                     Named { drums.player_node, "Drums" }, Named { drums.monitor_node, "Drums" },
                     Named { drums.sends.at(0).node, "Drums send" }, Named { vox.sends.at(0).node, "Vox send" },
                     Named { keys.midi_out->node, "MIDI out" },
                     Named { fx.clip_strips.at(r.fx_clip).strip.input_node, "Fx clip input" },
                     Named { fx.clip_strips.at(r.fx_clip).strip.fader_node, "Fx clip" },
                     Named { fx.clip_strips.at(r.fx_clip).player_node, "Fx clip" } }) {
        SCOPED_TRACE(n.name);
        // Stops the test here, since the next line reads the name through the same pointer.
        ASSERT_NE(e.graph.find(n.id), nullptr);
        EXPECT_EQ(e.graph.find(n.id)->name, n.name);
    }
    // A track fader has two output pairs: 0 and 1 go on to the parent or the master, while 2 and 3
    // feed post-fader sends and sidechain inputs. A clip strip has no such taps and needs the
    // first pair alone.
    EXPECT_EQ(e.graph.find(drums.strip.fader_node)->outputs, 4u);
    EXPECT_EQ(e.graph.find(fx.clip_strips.at(r.fx_clip).strip.fader_node)->outputs, 2u);
    EXPECT_TRUE(e.graph.find(drums.monitor_node)->latency_exempt);
    EXPECT_FALSE(e.tracks.count(r.project.tracks.size() + 100));

    // Direct edges of a new track.
    EXPECT_TRUE(r.has_pair(drums.player_node, drums.strip.input_node));
    EXPECT_TRUE(r.has_pair(drums.monitor_node, drums.strip.input_node));
    // Drums keeps its default input, channel 0 in mono, so that one channel feeds both sides of
    // the monitor.
    EXPECT_TRUE(r.has_edge(e.graph.input(), 0, drums.monitor_node, 0));
    EXPECT_TRUE(r.has_edge(e.graph.input(), 0, drums.monitor_node, 1));

    // Strips, outputs and sends.
    EXPECT_TRUE(r.has_pair(e.master.input_node, e.master.fader_node));
    EXPECT_TRUE(r.has_pair(e.monitor.input_node, e.monitor.fader_node));
    EXPECT_TRUE(r.has_pair(drums.strip.input_node, drums.strip.fader_node));
    EXPECT_TRUE(r.has_pair(drums.strip.fader_node, e.master.input_node));
    EXPECT_TRUE(r.has_pair(vox.strip.fader_node, bus.strip.input_node)) << "a child feeds its bus";
    EXPECT_TRUE(r.has_pair(bus.strip.fader_node, e.master.input_node));
    EXPECT_TRUE(r.has_pair(drums.strip.input_node, drums.sends[0].node)) << "pre-fader, empty chain";
    EXPECT_TRUE(r.has_pair(drums.sends[0].node, bus.strip.input_node));
    EXPECT_TRUE(r.has_edge(vox.strip.fader_node, 2, vox.sends[0].node, 0)) << "post-fader";
    EXPECT_TRUE(r.has_edge(vox.strip.fader_node, 3, vox.sends[0].node, 1));
    EXPECT_TRUE(r.has_pair(vox.sends[0].node, bus.strip.input_node));

    // Chains, the sidechain, MIDI out, the clip strip.
    const NodeId comp = insert_node(vox.strip, r.compressor);
    EXPECT_TRUE(r.has_pair(vox.strip.input_node, comp));
    EXPECT_TRUE(r.has_pair(comp, vox.strip.fader_node));
    // The compressor hears its own track on inputs 0 and 1 and its key on 2 and 3. The key is
    // taken after the Drums fader, so the level of Drums affects how Vox is compressed.
    EXPECT_TRUE(r.has_edge(drums.strip.fader_node, 2, comp, 2));
    EXPECT_TRUE(r.has_edge(drums.strip.fader_node, 3, comp, 3));
    const NodeId synth = insert_node(keys.strip, r.synth);
    EXPECT_TRUE(r.has_pair(keys.strip.input_node, synth));
    EXPECT_TRUE(r.has_pair(keys.midi_out->node, keys.strip.input_node));
    EXPECT_EQ(keys.midi_out->port, "Synth port");
    ASSERT_NE(keys.strip.midi_handle, nullptr) << "the instrument plays the track's MIDI";
    const ClipStrip& clip = fx.clip_strips.at(r.fx_clip);
    // The sound goes from the clip's player through the clip strip's input and its equaliser
    // straight into the input of the track strip. The end of the clip's chain feeds the track,
    // which leaves the clip fader out of the path.
    EXPECT_TRUE(r.has_pair(clip.player_node, clip.strip.input_node));
    EXPECT_TRUE(r.has_pair(clip.strip.input_node, insert_node(clip.strip, r.eq)));
    EXPECT_TRUE(r.has_pair(insert_node(clip.strip, r.eq), fx.strip.input_node));
    EXPECT_FALSE(r.feeds(clip.strip.fader_node)) << "a clip strip's fader stays unconnected";

    // The frozen track plays its render instead of its clip.
    const TrackState& frozen = r.state(r.frozen);
    ASSERT_TRUE(frozen.clips.has_value());
    ASSERT_EQ(frozen.clips->size(), 1u);
    // The engine makes up a single clip for the render, marked with the highest possible id, and
    // it runs for the render's 24000 frames and not for the 48000 of the track's own clip.
    EXPECT_EQ(frozen.clips->front().id, UINT64_MAX);
    EXPECT_EQ(frozen.clips->front().source, r.render_source);
    EXPECT_EQ(frozen.clips->front().length, 24000u);
    EXPECT_EQ(fx.clips->size(), 0u) << "a clip with effects leaves the track's own player";
}

TEST(GraphUpdate, ClipsSoundWhereTheyLieAndAlikeWithWorkers) {
    std::vector<std::vector<float>> outputs[2];
    // Renders the same project once without workers and once with three, each from a fresh rig,
    // and keeps both results for the comparison at the end.
    for (std::size_t workers : { 0u, 3u }) {
        MixRig r(workers);
        r.update();
        outputs[workers == 0 ? 0 : 1] = r.render(4096);
    }
    const auto& left = outputs[0][0];
    // ASSERT ends the test at the first wrong frame instead of reporting up to a thousand of them.
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(left[i], 0.0f) << i;
    // The clip starts at 1000 and is 2000 long, so frame 2999 is its last. The floor of 0.1 proves
    // that it sounds without fixing the level, to which both the direct path and the send through
    // Bus contribute.
    for (std::size_t i = 1000; i < 3000; ++i)
        ASSERT_GT(std::fabs(left[i]), 0.1f) << i;
    for (std::size_t i = 3000; i < 4096; ++i)
        ASSERT_EQ(left[i], 0.0f) << i;
    // Compared with no tolerance: floating-point sums depend on their order, so the order in which
    // signals are mixed must not change with the number of threads.
    EXPECT_EQ(outputs[0], outputs[1]) << "the worker count changes no bit";
}

TEST(GraphUpdate, SameProjectTwiceBuildsNothingAndValueEditsTouchCellsOnly) {
    struct Case {
        const char* what;
        void (*edit)(MixRig&);
        float (*read)(MixRig&);
        float expected;
    };
    // Strip cells hold the fader in dB, while a send cell holds a linear factor: a send at 0 dB
    // reads 1.0. A muted send has no separate cell here and reads as a factor of 0.0.
    const Case cases[] = {
        { "nothing", [](MixRig&) {}, [](MixRig& r) { return load(r.state(r.drums).strip.cells.gain_db); }, 0.0f },
        { "fader", [](MixRig& r) { r.track(r.drums).gain_db = -3.0f; },
          [](MixRig& r) { return load(r.state(r.drums).strip.cells.gain_db); }, -3.0f },
        { "pan", [](MixRig& r) { r.track(r.vox).pan = 0.5f; },
          [](MixRig& r) { return load(r.state(r.vox).strip.cells.pan); }, 0.5f },
        { "send level", [](MixRig& r) { r.track(r.drums).sends[0].gain_db = 0.0f; },
          [](MixRig& r) { return load(r.state(r.drums).sends[0].gain); }, 1.0f },
        { "send mute", [](MixRig& r) { r.track(r.drums).sends[0].mute = true; },
          [](MixRig& r) { return load(r.state(r.drums).sends[0].gain); }, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixRig r;
        r.update();
        // The taps go in after the first update, whose schedule and clip lists are expected and
        // must not be counted.
        CommandTap tap(r.engine);
        PlayerTap drums_player(r.state(r.drums).player);
        // The id counter can reveal a node that was made and dropped again within the update,
        // which a comparison of the edges could miss.
        const std::uint64_t next_id = r.engine.graph.next_id();
        const std::vector<Edge> edges = r.engine.graph.edges();
        c.edit(r);
        r.update();
        EXPECT_EQ(tap.schedules(), 0);
        EXPECT_EQ(r.engine.graph.next_id(), next_id) << "no node made";
        EXPECT_EQ(r.engine.graph.edges(), edges);
        EXPECT_TRUE(drums_player.take().empty()) << "no clip list sent";
        EXPECT_FLOAT_EQ(c.read(r), c.expected);
    }
}

TEST(GraphUpdate, VanishingTracksLeaveNothingBehind) {
    for (bool to_vca : { false, true }) {
        SCOPED_TRACE(to_vca ? "turned VCA" : "deleted");
        MixRig r;
        r.track(r.drums).solo = true;
        r.track(r.drums).armed = true;  // and so it has a monitor node
        r.update();
        // Bus is counted although its own solo is off: without it the soloed track's send would
        // lead into a silenced bus.
        EXPECT_EQ(load(r.engine.solo_count), 2u) << "Drums and the bus its send feeds";
        // A copy of the cells still reads the current values, as silent() gives true here and
        // false after the next update.
        const StripCells vox = r.state(r.vox).strip.cells;
        EXPECT_TRUE(vox.silent(false)) << "another track is soloed";
        // Collected now because the track's state is gone after the update. node_ids() leaves out
        // the monitor node, which is added by hand: two strip nodes, player and send make 4, the
        // monitor makes 5.
        std::vector<NodeId> owned = r.state(r.drums).node_ids();
        owned.push_back(r.state(r.drums).monitor_node);
        EXPECT_EQ(owned.size(), 5u) << "strip, player, send and monitor";
        CommandTap tap(r.engine);

        // As a VCA the track stays in the project but has no strip, so the engine must drop its
        // nodes just as it does for an erased track.
        if (to_vca)
            r.track(r.drums).kind = TrackKind::Vca;
        else
            std::erase_if(r.project.tracks, [&](const Shared<Track>& t) { return t->id == r.drums; });
        r.update();
        EXPECT_EQ(r.engine.tracks.count(r.drums), 0u);
        EXPECT_EQ(load(r.engine.solo_count), 0u);
        EXPECT_FALSE(vox.silent(false)) << "the others sound again";
        for (NodeId id : owned)
            EXPECT_EQ(r.engine.graph.find(id), nullptr) << id.value;
        for (const Edge& edge : r.engine.graph.edges())
            for (NodeId id : owned)
                EXPECT_TRUE(edge.from != id && edge.to != id);
        // The engine keeps its own record of edges beside the graph's. A stale entry here would
        // name a node that no longer exists, so both lists have to be cleared.
        for (const Edge& edge : r.engine.built_edges.items())
            for (NodeId id : owned)
                EXPECT_TRUE(edge.from != id && edge.to != id);
        // Nodes, edges and solo state all go in one update, and the audio side receives one new
        // schedule for it.
        EXPECT_EQ(tap.schedules(), 1);
    }
}

TEST(GraphUpdate, RoutingFollowsParentsSendsAndRefusesFeedback) {
    MixRig r;
    r.track(r.drums).master_send = false;
    r.update();
    const Engine& e = r.engine;
    EXPECT_FALSE(r.has_edge(r.state(r.drums).strip.fader_node, 0, e.master.input_node, 0))
        << "no master send, no output edge";
    EXPECT_TRUE(r.has_pair(r.state(r.drums).sends[0].node, r.state(r.bus).strip.input_node))
        << "heard only through its send";

    // A pre-fader send leaves from the end of the chain, a parallel
    // container's sum included.
    Insert parallel = insert(r.project.alloc_id(), "parallel");
    parallel.branches.push_back(Branch {});
    parallel.branches.back().inserts.push_back(insert(r.project.alloc_id(), "eq"));
    r.track(r.drums).inserts = { insert(r.project.alloc_id(), "eq"), parallel };
    r.update();
    // Refers to the strip after the update that loaded the new chain, so parallels already holds
    // the container.
    const EngineChannel& drums = r.state(r.drums).strip;
    ASSERT_EQ(drums.parallels.size(), 1u);
    // The chain now ends at the node that sums the container's branches, so the pre-fader send
    // moves there from the strip input it used while the chain was empty.
    EXPECT_TRUE(r.has_pair(drums.parallels[0].node, r.state(r.drums).sends[0].node));
    EXPECT_FALSE(r.has_pair(drums.input_node, r.state(r.drums).sends[0].node)) << "the old source edge went";

    // The parent bus deleted: Vox goes to the master.
    std::erase_if(r.project.tracks, [&](const Shared<Track>& t) { return t->id == r.bus; });
    r.update();
    // The parent field of Vox still holds the deleted bus's id. An id that matches no track counts
    // as having no parent, so the fader output falls back to the master.
    EXPECT_TRUE(r.has_pair(r.state(r.vox).strip.fader_node, e.master.input_node));
    EXPECT_TRUE(r.state(r.vox).sends.empty()) << "a send to a missing track is skipped";

    // A send back into Drums from a bus Drums feeds closes a loop: skipped
    // and logged, the rest applies, and it is tried again later.
    const std::uint64_t bus2 = r.add_track("Bus 2", TrackKind::Bus);
    // Drums now lists two sends in the project, the first still aimed at the deleted bus.
    r.track(r.drums).sends.push_back({ bus2, 0.0f, false, false });
    r.track(bus2).sends.push_back({ r.drums, 0.0f, true, false });
    // An edit unrelated to the loop, which shows that a refused edge does not stop the rest of the
    // update.
    r.track(r.vox).pan = -1.0f;
    LogCapture log("orvella_engine::engine");
    r.update();
    // One stereo connection is refused, and its left and right edges are logged separately, which
    // makes 2.
    EXPECT_EQ(log.count(log::Level::Warn, "routing edge skipped: connection would create a cycle"), 2);
    // Skipped sends leave no gap, so engine and project indices can differ: sends[0] in the state
    // below is the second send in the project's list.
    ASSERT_EQ(r.state(r.drums).sends.size(), 1u) << "the send to the deleted bus is skipped";
    EXPECT_TRUE(r.has_pair(r.state(r.drums).sends[0].node, r.state(bus2).strip.input_node));
    EXPECT_TRUE(r.has_pair(r.state(bus2).sends[0].node, r.state(r.drums).strip.input_node));
    EXPECT_FALSE(r.has_edge(r.state(r.drums).strip.fader_node, 2, r.state(r.drums).sends[0].node, 0))
        << "the post-fader edge, gathered last, is the one that would close the loop";
    EXPECT_EQ(load(r.state(r.vox).strip.cells.pan), -1.0f);
    // Nothing was edited, yet the same two edges are tried and refused again, taking the count
    // from 2 to 4. A refused edge is therefore not recorded as built, and it can succeed once the
    // loop is gone.
    r.update();
    EXPECT_EQ(log.count(log::Level::Warn, "routing edge skipped: connection would create a cycle"), 4);
}

TEST(GraphUpdate, StripInputsVcaAndFrozenBuses) {
    struct Input {
        std::uint16_t input;
        bool stereo;
        std::uint64_t first, second;
    };
    // Mono reads one channel on both sides, stereo a channel and its right neighbour. Numbers too
    // high are pulled back so that a pair still fits: stereo 63 becomes 62 and 63, and input 200
    // starts at 62 whether mono or stereo.
    for (Input c : { Input { 0, false, 0, 0 }, Input { 0, true, 0, 1 }, Input { 5, false, 5, 5 },
                     Input { 63, true, 62, 63 }, Input { 200, false, 62, 62 }, Input { 200, true, 62, 63 } }) {
        SCOPED_TRACE(c.input);
        ProjectRig r;
        const std::uint64_t id = r.add_track("In");
        r.track(id).monitor = MonitorMode::Input;  // and so it has a monitor node
        // Wires the default channel first, so the next update has to replace edges and not merely
        // add them.
        r.update();
        r.track(id).input = c.input;
        r.track(id).stereo = c.stereo;
        r.update();
        const NodeId monitor = r.state(id).monitor_node;
        const NodeId hw = r.engine.graph.input();
        EXPECT_TRUE(r.has_edge(hw, c.first, monitor, 0));
        EXPECT_TRUE(r.has_edge(hw, c.second, monitor, 1));
        std::size_t wired = 0;
        for (const Edge& e : r.engine.graph.edges())
            wired += e.to == monitor ? 1 : 0;
        // Adding the new channels without removing the old ones would leave up to 4 edges here and
        // mix two inputs.
        EXPECT_EQ(wired, 2u) << "old channels are unwired";
    }

    struct Mute {
        const char* what;
        bool own, vca;
        bool muted;
    };
    // Either mute silences the member, while the two levels add up in dB: -2 and -6 give -8.
    for (Mute c : { Mute { "neither", false, false, false }, Mute { "muted VCA", false, true, true },
                    Mute { "own mute", true, false, true } }) {
        SCOPED_TRACE(c.what);
        ProjectRig r;
        const std::uint64_t vca = r.add_track("VCA", TrackKind::Vca);
        const std::uint64_t member = r.add_track("Member");
        r.track(member).vca = vca;
        r.track(member).mute = c.own;
        r.track(member).gain_db = -2.0f;
        r.track(vca).mute = c.vca;
        r.track(vca).gain_db = -6.0f;
        r.update();
        EXPECT_EQ(r.engine.tracks.count(vca), 0u) << "a VCA has no strip";
        EXPECT_EQ(load(r.state(member).strip.cells.mute), c.muted);
        EXPECT_EQ(load(r.state(member).strip.cells.gain_db), -8.0f);
    }

    ProjectRig r;
    const std::uint64_t top = r.add_track("Top", TrackKind::Bus);
    const std::uint64_t middle = r.add_track("Middle", TrackKind::Bus);
    const std::uint64_t leaf = r.add_track("Leaf");
    r.track(middle).parent = top;
    r.track(leaf).parent = middle;
    r.update();
    EXPECT_FALSE(load(r.state(leaf).strip.cells.mute));
    // The rig has no source for id 999, so this shows that the mute depends on the bus being
    // frozen and not on a usable render.
    r.track(top).frozen = Frozen { 999, 0 };
    r.update();
    EXPECT_TRUE(load(r.state(leaf).strip.cells.mute)) << "under a frozen bus two levels up";
    EXPECT_TRUE(load(r.state(middle).strip.cells.mute));
    // The frozen bus itself must stay open, because its own strip carries the render that replaces
    // everything beneath it.
    EXPECT_FALSE(load(r.state(top).strip.cells.mute));
}

TEST(GraphUpdate, SendNodesFollowTargetAndPreFaderFlag) {
    struct Case {
        const char* what;
        void (*edit)(MixRig&);
        // A level change is written to a cell, but a new source or target changes the wiring, and
        // the send then gets a new node.
        bool new_node;
    };
    const Case cases[] = {
        { "level", [](MixRig& r) { r.track(r.drums).sends[0].gain_db = -12.0f; }, false },
        { "pre-fader flag", [](MixRig& r) { r.track(r.drums).sends[0].pre_fader = false; }, true },
        { "target", [](MixRig& r) { r.track(r.drums).sends[0].target = r.vox; }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixRig r;
        r.update();
        const NodeId before = r.state(r.drums).sends[0].node;
        c.edit(r);
        r.update();
        const NodeId after = r.state(r.drums).sends[0].node;
        EXPECT_EQ(after != before, c.new_node);
        // The old node must go exactly when a new one takes its place, or the send would be heard
        // twice.
        EXPECT_EQ(r.engine.graph.find(before) != nullptr, !c.new_node);
    }
}

TEST(GraphUpdate, ClipEditsSendListsOnlyWhereNeeded) {
    MixRig r;
    r.update();
    PlayerTap drums(r.state(r.drums).player);
    PlayerTap fx(r.state(r.fx).player);

    r.track(r.drums).clips[0].start = 5000;
    r.update();
    // take() empties the tap, so each later call shows just the lists sent since the one before.
    const auto lists = drums.take();
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0]->size(), 1u);
    EXPECT_EQ(lists[0]->front().start, 5000u);
    EXPECT_TRUE(fx.take().empty()) << "other tracks get nothing";

    // The first effect moves a clip to a strip of its own in the same update.
    r.track(r.drums).clips[0].inserts.push_back(insert(r.project.alloc_id(), "eq"));
    r.update();
    const auto emptied = drums.take();
    // An empty list has to be sent: without it the track's player would keep the old one and the
    // clip would sound both there and in its own strip.
    ASSERT_EQ(emptied.size(), 1u);
    EXPECT_TRUE(emptied[0]->empty());
    const std::uint64_t clip_id = r.track(r.drums).clips[0].id;
    ASSERT_EQ(r.state(r.drums).clip_strips.count(clip_id), 1u);
    EXPECT_EQ(r.engine.graph.find(r.state(r.drums).clip_strips.at(clip_id).player_node)->name, "Drums clip");

    // Without it the clip returns and its strip goes.
    const std::vector<NodeId> before = r.state(r.drums).node_ids();
    r.track(r.drums).clips[0].inserts.clear();
    r.update();
    EXPECT_TRUE(r.state(r.drums).clip_strips.empty());
    ASSERT_EQ(drums.take().size(), 1u);
    std::size_t gone = 0;
    for (NodeId id : before)
        gone += r.engine.graph.find(id) == nullptr ? 1 : 0;
    EXPECT_EQ(gone, 4u) << "clip input, fader, eq and player";
}

// A clip whose media are still loading plays nothing; once they have
// loaded, the next update hands the player the clip, whether the track
// plays it or a strip of its own does.
TEST(GraphUpdate, MediaLoadedAfterTheFirstGraphReachTheirPlayer) {
    for (const bool with_effect : { false, true }) {
        SCOPED_TRACE(with_effect ? "clip with an effect" : "plain clip");
        ProjectRig rig;
        const std::string path = "/media/late.wav";
        const std::uint64_t source = rig.project.alloc_id();
        rig.project.sources[source] = orvella::Source { FilePath(path), 1, 48000, 48000 };
        // The path is made known to the pool but no audio is delivered yet, which leaves the
        // source loading during the first update.
        rig.pool.add(path);
        const std::uint64_t track = rig.add_track("T");
        Clip& clip = rig.add_clip(track, source, 0, 48000);
        if (with_effect)
            clip.inserts.push_back(insert(rig.project.alloc_id(), "utility"));
        rig.update();

        auto processor = rig.engine.build_processor(48000, 512);
        rig.engine.send(EngineCommand::play());
        AudioBuffers buffers(2, 2, 512);
        // Runs one block through the processor and returns its highest absolute sample over both
        // outputs. Each call also moves playback on: the four blocks of this test take 2048
        // frames, well within the clip's 48000.
        const auto block_peak = [&] {
            processor->process(buffers.block(512));
            float peak = 0.0f;
            for (std::size_t c = 0; c < 2; ++c)
                for (float v : buffers.output[c])
                    peak = std::max(peak, std::fabs(v));
            return peak;
        };
        EXPECT_EQ(block_peak(), 0.0f) << "nothing to play while loading";
        EXPECT_EQ(block_peak(), 0.0f);

        auto audio = std::make_shared<const AudioData>(AudioData::create({ std::vector<float>(48000, 0.5f) }, 48000));
        LoadResult loaded;
        // The key has to equal the path given to pool.add, as it is what ties the result to the
        // waiting entry.
        loaded.key = path;
        loaded.rate = 48000;
        loaded.outcome = LoadedMedia { audio, audio, nullptr };
        rig.pool.channel()->send(std::move(loaded));
        // The result waits in the channel until poll() takes it in, so this must come before the
        // update that is to find the audio.
        ASSERT_TRUE(rig.pool.poll());
        // The project has not changed since the last update. The engine has to notice the loaded
        // media by itself, or the player would keep its silent list.
        rig.update();
        block_peak();  // the block that takes the new list
        EXPECT_NEAR(block_peak(), 0.5f, 1e-4f) << "the clip's samples";
        // The processor goes first, so that nothing on the audio side still holds what the engine
        // is about to reclaim.
        processor.reset();
        rig.engine.reclaim_retired();
    }
}

TEST(GraphUpdate, FrozenSourceAtAnotherRateIsScaled) {
    struct Case {
        std::uint32_t source_rate;
        std::uint64_t frames, length;
    };
    // Lengths are converted to the project's 48000: 44100 frames at 44100 become 48000, 1 frame
    // gives 1.09 and stays 1, and 3 give 3.27 and stay 3. A source rate of 0 cannot be used as a
    // divisor, so the 1000 frames pass through unscaled.
    for (Case c : { Case { 44100, 44100, 48000 }, Case { 44100, 1, 1 }, Case { 44100, 3, 3 },
                    Case { 0, 1000, 1000 }, Case { 48000, 777, 777 } }) {
        SCOPED_TRACE(c.frames);
        ProjectRig r;
        const std::uint64_t source = r.add_source("/media/f.wav", 16, 0.5f, c.source_rate);
        // The frame count in the project decides the length, whatever the 16 samples made above.
        r.project.sources[source].frames = c.frames;
        const std::uint64_t t = r.add_track("F");
        r.track(t).frozen = Frozen { source, 100 };
        r.update();
        ASSERT_TRUE(r.state(t).clips.has_value());
        EXPECT_EQ(r.state(t).clips->at(0).length, c.length);
        // The start is already a project position, so it stays 100 even where the length is
        // scaled.
        EXPECT_EQ(r.state(t).clips->at(0).start, 100u);
    }
}

TEST(GraphUpdate, MidiScheduleLeavesMutedClipsOut) {
    MixRig r;
    r.update();
    const auto& handle = r.state(r.keys).strip.midi_handle;
    ASSERT_TRUE(handle->last_sent.has_value());
    EXPECT_EQ(handle->last_sent->clips.size(), 1u);
    // The MIDI out has a source of its own beside the instrument's handle, so a schedule must
    // reach both.
    ASSERT_TRUE(r.state(r.keys).midi_out->source->last_sent.has_value());
    r.track(r.keys).clips[0].muted = true;
    r.track(r.keys).armed = true;
    r.update();
    // Muting the last clip sends an empty schedule. If nothing were sent, the instrument would go
    // on playing the notes it already had.
    EXPECT_TRUE(handle->last_sent->clips.empty());
    EXPECT_TRUE(r.state(r.keys).midi_out->source->last_sent->clips.empty());
    EXPECT_TRUE(load(handle->input_enabled)) << "arming opens live input";
}

TEST(GraphUpdate, RateChangeRebuildsEveryPlayerList) {
    MixRig r;
    r.update();
    PlayerTap drums(r.state(r.drums).player);
    PlayerTap frozen(r.state(r.frozen).player);
    // No clip is edited, but lists made for the old rate no longer fit, so both the ordinary and
    // the frozen player need a new one.
    r.project.sample_rate = 44100;
    r.update();
    ASSERT_EQ(drums.take().size(), 1u);
    EXPECT_EQ(frozen.take().size(), 1u);
    EXPECT_EQ(r.engine.project_rate, 44100u);
}

TEST(GraphUpdate, DroppedHandOversAreOwedNotForgotten) {
    MixRig r;
    r.update();
    // A player ring that is full: the change is not cached, so the next
    // update sends it once there is room.
    PlayerTap drums(r.state(r.drums).player, 1);
    r.track(r.drums).clips[0].start = 100;
    r.update();
    r.track(r.drums).clips[0].start = 200;
    r.update();
    EXPECT_EQ(drums.take().front()->front().start, 100u);
    r.update();
    const auto resent = drums.take();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0]->front().start, 200u);

    // A processor dropped by a full command ring is handed over later.
    auto [producer, consumer] = make_ring<EngineCommand>(2);
    r.engine.commands = std::move(producer);
    ASSERT_TRUE(r.engine.commands.push(EngineCommand::play()));
    ASSERT_TRUE(r.engine.commands.push(EngineCommand::play()));
    r.track(r.vox).inserts.push_back(insert(r.project.alloc_id(), "eq"));
    r.update();
    // The flag stays set after the failed push, and it is what makes a later update try again
    // although the project is the same.
    EXPECT_TRUE(r.engine.graph_dirty);
    while (consumer.pop()) {
    }
    r.update();
    bool handed = false;
    // Reads the ring to its end, because the new schedule may not be the first command in it.
    while (auto command = consumer.pop())
        handed = handed || command->kind == EngineCommand::Kind::NewSchedule;
    EXPECT_TRUE(handed);
    EXPECT_FALSE(r.engine.graph_dirty);
}

TEST(GraphUpdate, EffectsOffKeepOnlyALeadingInstrument) {
    struct Case {
        const char* what;
        std::vector<const char*> effects;
        bool track_off, all_off;
        std::vector<bool> bypassed;
    };
    // Switching effects off spares an instrument in first place, since bypassing it would silence
    // the track; a synth further down is bypassed like any effect. An unknown plug-in is not
    // loaded, so that case expects one entry, and the equaliser is bypassed although it is now
    // first in the loaded list.
    const Case cases[] = {
        { "on", { "synth", "eq", "compressor" }, false, false, { false, false, false } },
        { "track off", { "synth", "eq", "synth" }, true, false, { false, true, true } },
        { "project off", { "eq", "compressor" }, false, true, { true, true } },
        { "unknown plug-in first", { "clap:com.example.unknown", "eq" }, true, false, { true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRig r;
        const std::uint64_t t = r.add_track("T");
        for (const char* effect : c.effects)
            r.track(t).inserts.push_back(insert(r.project.alloc_id(), effect));
        r.track(t).inserts[0].bypass = false;
        r.track(t).fx_off = c.track_off;
        r.project.all_fx_off = c.all_off;
        r.update();
        const auto& loaded = r.state(t).strip.inserts;
        // Guards the loop below, which indexes both lists by the position among loaded inserts and
        // not by that in the project.
        ASSERT_EQ(loaded.size(), c.bypassed.size());
        for (std::size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(load(loaded[i].handle.bypassed), c.bypassed[i]) << i;
    }
}

TEST(GraphUpdate, LivePathFlagsFollowArmAndMonitoring) {
    struct Case {
        TrackKind kind;
        bool armed;
        MonitorMode monitor;
        bool live;
        bool monitor_node;
    };
    // The last case separates the two results: an armed bus gets a monitor node, but its own nodes
    // are not marked live.
    for (Case c : { Case { TrackKind::Audio, false, MonitorMode::Auto, false, false },
                    Case { TrackKind::Audio, true, MonitorMode::Auto, true, true },
                    Case { TrackKind::Audio, false, MonitorMode::Input, true, true },
                    Case { TrackKind::Bus, true, MonitorMode::Input, false, true } }) {
        ProjectRig r;
        const std::uint64_t t = r.add_track("T", c.kind);
        r.track(t).inserts.push_back(insert(r.project.alloc_id(), "eq"));
        r.update();
        CommandTap tap(r.engine);
        r.track(t).armed = c.armed;
        r.track(t).monitor = c.monitor;
        r.update();
        // node_ids() does not contain the monitor node, which is why that one is checked
        // separately below.
        for (NodeId id : r.state(t).node_ids())
            EXPECT_EQ(r.engine.graph.find(id)->live, c.live);
        ASSERT_EQ(r.state(t).has_monitor, c.monitor_node);
        if (c.monitor_node) {
            EXPECT_FALSE(r.engine.graph.find(r.state(t).monitor_node)->live) << "the monitor node is never marked";
        }
        // The condition reads as (live or monitor node) ? 1 : 0. The idle case changes nothing and
        // sends no schedule, while the bus sends one for its new node alone.
        EXPECT_EQ(tap.schedules(), c.live || c.monitor_node ? 1 : 0);
    }
}

} // namespace
} // namespace orvella::engine
