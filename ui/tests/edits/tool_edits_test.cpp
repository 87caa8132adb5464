/*
 * Runs the tool edits for automation, sends, routing, inserts, console, snapshots, tracks and song
 * settings from one table, plus a test of labels and names under a French interface. For each case
 * the loop builds a Mix, applies the optional setup, copies the project into a History and opens a
 * merging gesture before the call under test. A case with a label must add exactly one step that
 * closes the gesture and is taken back by one undo; a case without one must leave project and
 * stack as they were. Results that the edits hand back travel through an Answer to the case's
 * check.
 */
#include "orvella/ui/edits/tool_edits.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/english_after.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace orvella::ui {
namespace {

using Ids = std::vector<std::uint64_t>;

// Shape and tension default to a straight, untensioned point, so a case names them only where they
// matter.
AutomationPoint pt(std::uint64_t time, float value, CurveShape shape = CurveShape::Linear, float tension = 0.0f) {
    return { time, value, shape, tension };
}

/** Tracks A and B (audio), a bus fed by a send from B, a VCA; a gain lane on
    A; A in group "G", B in group "H"; snapshots "one" and "two"; on A a
    parallel container whose branch holds the insert `deep`. */
struct Mix {
    Project p = Project::create("Tools", 48000);
    std::uint64_t a = 0, b = 0, bus = 0, vca = 0;
    std::uint64_t container = 0, deep = 0;

    // The kinds, the send, the lane, the groups and both snapshots are in place before the inserts
    // are added, so the snapshots are taken without the parallel container. Both also hold the
    // master gain at 0 dB, which the snapshot cases rely on.
    Mix() {
        a = p.add_track("A");
        b = p.add_track("B");
        bus = p.add_track("Bus");
        p.track_mut(bus)->kind = TrackKind::Bus;
        vca = p.add_track("VCA");
        p.track_mut(vca)->kind = TrackKind::Vca;
        EXPECT_EQ(p.add_send(b, bus), RoutingError::Ok);
        AutomationLane& lane = p.track_mut(a)->automation_lane_or_add(AutomationTarget::gain());
        // The times sit close around 1000 and 2000 so that a range off by one shows. Values are
        // time / 4000, so an untouched point can be told by its value: 2002 gives 0.5005.
        for (std::uint64_t t : { 999, 1000, 1500, 2000, 2001, 2002 })
            lane.points.push_back(pt(t, static_cast<float>(t) / 4000.0f));
        p.groups.push_back(TrackGroup{ .name = "G", .tracks = { a } });
        // A is in both groups and B in this one alone, so leaving the groups has to change two
        // lists for A.
        p.groups.push_back(TrackGroup{ .name = "H", .tracks = { b, a } });
        p.snapshots.push_back(p.capture_mix_snapshot("one"));
        p.snapshots.push_back(p.capture_mix_snapshot("two"));
        // Both ids are allocated before the inserts are built. The inner insert is copied into the
        // branch and the container into the track, so later lookups go by id and not through these
        // locals.
        container = p.alloc_id();
        deep = p.alloc_id();
        Insert inner{ .id = deep, .effect = "compressor" };
        Insert parallel{ .id = container, .effect = "parallel" };
        parallel.branches.push_back(Branch{ .name = "A", .inserts = { inner } });
        p.track_mut(a)->inserts.push_back(parallel);
    }
};

// Returns a pointer into the given list, or null if no lane has the target. It holds only as long
// as that list is not changed.
const AutomationLane* lane_of(const std::vector<AutomationLane>& lanes, const AutomationTarget& target) {
    for (const auto& lane : lanes)
        if (lane.target == target)
            return &lane;
    return nullptr;
}

// A null lane gives an empty list, so a comparison with expected times fails instead of crashing.
// A case that expects an empty lane must therefore test the pointer itself.
std::vector<std::uint64_t> times(const AutomationLane* lane) {
    std::vector<std::uint64_t> out;
    if (lane != nullptr)
        for (const auto& point : lane->points)
            out.push_back(point.time);
    return out;
}

// The source track must exist, as it is dereferenced without a test. A missing send gives null,
// which the delete case uses to show that the send is gone.
const TrackSend* send_of(const Project& p, std::uint64_t from, std::uint64_t to) {
    for (const auto& s : p.track(from)->sends)
        if (s.target == to)
            return &s;
    return nullptr;
}

std::vector<std::string> snapshot_names(const Project& p) {
    std::vector<std::string> out;
    for (const auto& s : p.snapshots)
        out.push_back(s.name);
    return out;
}

/** The places the edits answer through. */
struct Answer {
    std::optional<std::string> message{};
    RoutingError routing = RoutingError::Ok;
    std::optional<std::uint64_t> id{};
    Ids ids{};
};

TEST(ToolEdits, EachChangingCallIsOneStepThatUndoRestores) {
    // run gets the Mix as const, for its ids and snapshots; the edits go to the history's copy of
    // the project. check sees the project after the call and before the undo.
    struct Case {
        const char* name;
        std::function<void(Mix&)> setup; ///< may be empty
        std::function<void(History&, const Mix&, Answer&)> run;
        std::optional<std::string> label; ///< none: no step recorded
        std::function<void(const Project&, const Mix&, const Answer&)> check;
    };
    // The automation lambdas capture this by reference, so it has to live as long as the table.
    const auto gain = AutomationTarget::gain();
    const Case cases[] = {
        // Automation ----------------------------------------------------------
        { "replace drops from the first given time to one past the last", {},
          [&](History& h, const Mix& m, Answer&) {
              // The range dropped runs from 1000 to 2001 with both ends included. The old points
              // at 1000, 1500, 2000 and 2001 go, 999 and 2002 stay, and the two given points fill
              // in between.
              const AutomationPoint given[] = { pt(1000, 0.5f), pt(2000, 0.7f) };
              edit_write_automation(h, ChainOwner::track(m.a), gain, "replace", given);
          },
          "Write automation",
          [&](const Project& p, const Mix& m, const Answer&) {
              const AutomationLane* lane = lane_of(p.track(m.a)->automation, gain);
              EXPECT_EQ(times(lane), (Ids{ 999, 1000, 2000, 2002 }));
              EXPECT_EQ(lane->points[1].value, 0.5f);
              EXPECT_EQ(lane->points[2].value, 0.7f);
              EXPECT_EQ(lane->points[3].value, 2002.0f / 4000.0f);
              EXPECT_TRUE(lane->enabled);
              EXPECT_TRUE(lane->visible);
          } },
        { "a point at an existing time takes its value, shape and tension", {},
          [&](History& h, const Mix& m, Answer&) {
              // The old point at 1500 is replaced whole and not doubled, so the lane keeps six
              // points.
              const AutomationPoint given[] = { pt(1500, 0.9f, CurveShape::Step, 0.3f) };
              edit_write_automation(h, ChainOwner::track(m.a), gain, "add", given);
          },
          "Write automation",
          [&](const Project& p, const Mix& m, const Answer&) {
              const AutomationLane* lane = lane_of(p.track(m.a)->automation, gain);
              EXPECT_EQ(times(lane), (Ids{ 999, 1000, 1500, 2000, 2001, 2002 }));
              EXPECT_EQ(lane->points[2], pt(1500, 0.9f, CurveShape::Step, 0.3f));
          } },
        { "add keeps the old points; of two given at one time the later wins", {},
          [&](History& h, const Mix& m, Answer&) {
              // The given points are out of order and the lane must end up sorted. Of the two at
              // 3000 the later in the list, 0.3, wins; 2001 overwrites an old point, and 500
              // becomes the new first one.
              const AutomationPoint given[] = { pt(3000, 0.1f), pt(500, 0.2f), pt(3000, 0.3f), pt(2001, 0.4f) };
              edit_write_automation(h, ChainOwner::track(m.a), gain, "add", given);
          },
          "Write automation",
          [&](const Project& p, const Mix& m, const Answer&) {
              const AutomationLane* lane = lane_of(p.track(m.a)->automation, gain);
              EXPECT_EQ(times(lane), (Ids{ 500, 999, 1000, 1500, 2000, 2001, 2002, 3000 }));
              EXPECT_EQ(lane->points[0].value, 0.2f);
              EXPECT_EQ(lane->points[5].value, 0.4f);
              EXPECT_EQ(lane->points[7].value, 0.3f);
          } },
        { "replace with unsorted points at one time keeps the later",
          {},
          [&](History& h, const Mix& m, Answer&) {
              // Sorted, the given times are 1000 and 1500, so old points up to 1501 are dropped
              // and 2000 and later stay. Of the two given at 1500 the later in the list, 0.3, is
              // kept.
              const AutomationPoint given[] = { pt(1500, 0.1f), pt(1000, 0.2f), pt(1500, 0.3f) };
              edit_write_automation(h, ChainOwner::track(m.a), gain, "replace", given);
          },
          "Write automation",
          [&](const Project& p, const Mix& m, const Answer&) {
              const AutomationLane* lane = lane_of(p.track(m.a)->automation, gain);
              EXPECT_EQ(times(lane), (Ids{ 999, 1000, 1500, 2000, 2001, 2002 }));
              EXPECT_EQ(lane->points[1].value, 0.2f);
              EXPECT_EQ(lane->points[2].value, 0.3f);
          } },
        { "clear without points empties the lane and shows it",
          [](Mix& m) {
              // The gain lane is A's one lane, so front() is the lane the call clears. Both
              // switches start off to show that clear turns them on even without points to write.
              auto& lane = m.p.track_mut(m.a)->automation.front();
              lane.enabled = false;
              lane.visible = false;
          },
          [&](History& h, const Mix& m, Answer&) {
              edit_write_automation(h, ChainOwner::track(m.a), gain, "clear", {});
          },
          "Write automation",
          [&](const Project& p, const Mix& m, const Answer&) {
              const AutomationLane* lane = lane_of(p.track(m.a)->automation, gain);
              ASSERT_NE(lane, nullptr);
              EXPECT_TRUE(lane->points.empty());
              EXPECT_TRUE(lane->enabled);
              EXPECT_TRUE(lane->visible);
          } },
        { "clear on an empty, enabled, visible lane records nothing",
          [](Mix& m) {
              // With no points and both switches on there is nothing left for clear to alter, so
              // it must not leave an empty step behind.
              auto& lane = m.p.track_mut(m.b)->automation_lane_or_add(AutomationTarget::pan());
              lane.visible = true;
          },
          [&](History& h, const Mix& m, Answer&) {
              edit_write_automation(h, ChainOwner::track(m.b), AutomationTarget::pan(), "clear", {});
          },
          std::nullopt, {} },
        { "a missing lane is added on the master", {},
          [&](History& h, const Mix&, Answer&) {
              // The master has no pan lane in the Mix, so the edit creates one, shown, with the
              // given point as its only content.
              const AutomationPoint given[] = { pt(10, 0.25f) };
              edit_write_automation(h, ChainOwner::master(), AutomationTarget::pan(), "replace", given);
          },
          "Write automation",
          [&](const Project& p, const Mix&, const Answer&) {
              const AutomationLane* lane = lane_of(p.master.automation, AutomationTarget::pan());
              ASSERT_NE(lane, nullptr);
              EXPECT_EQ(lane->points, (std::vector<AutomationPoint>{ pt(10, 0.25f) }));
              EXPECT_TRUE(lane->visible);
          } },
        { "a missing track records nothing", {},
          [&](History& h, const Mix&, Answer&) {
              // No track has the id 9999. The points are valid, so the missing owner alone is what
              // stops the edit.
              const AutomationPoint given[] = { pt(10, 0.25f) };
              edit_write_automation(h, ChainOwner::track(9999), gain, "replace", given);
          },
          std::nullopt, {} },

        // Sends -----------------------------------------------------------------
        { "a send gain above the range stores 12 dB", {},
          [](History& h, const Mix& m, Answer&) { edit_send_settings(h, m.b, m.bus, { .gain_db = 30.0f }); },
          "Change send",
          [](const Project& p, const Mix& m, const Answer&) {
              // 30 dB is held to the upper limit of 12. The settings not given, pre-fader and
              // mute, keep their values.
              EXPECT_EQ(*send_of(p, m.b, m.bus), (TrackSend{ m.bus, 12.0f, false, false }));
          } },
        { "a send gain below the range stores -120 dB; switches are taken", {},
          [](History& h, const Mix& m, Answer&) {
              edit_send_settings(h, m.b, m.bus, { .gain_db = -200.0f, .pre_fader = true, .mute = true });
          },
          "Change send",
          [](const Project& p, const Mix& m, const Answer&) {
              EXPECT_EQ(*send_of(p, m.b, m.bus), (TrackSend{ m.bus, -120.0f, true, true }));
          } },
        { "settings of a send that does not exist record nothing", {},
          [](History& h, const Mix& m, Answer&) { edit_send_settings(h, m.a, m.bus, { .gain_db = -6.0f }); },
          std::nullopt, {} },
        { "adding an existing send answers Duplicate", {},
          [](History& h, const Mix& m, Answer& out) {
              // The answer starts as Ok, so Duplicate can come only from the call. B already sends
              // to the bus in the Mix.
              out.routing = RoutingError::Ok;
              edit_add_send(h, out.routing, m.b, m.bus);
              out.message = std::string(routing_error_name(out.routing));
          },
          std::nullopt,
          [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.message, "Duplicate"); } },
        { "a send back into its source answers Cycle", {},
          [](History& h, const Mix& m, Answer& out) {
              // B already feeds the bus, so a send from the bus to B would close a loop. It is
              // refused before anything is recorded.
              edit_tool_add_send(h, "Add send", out.routing, m.bus, m.b);
              out.message = std::string(routing_error_name(out.routing));
          },
          std::nullopt,
          [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.message, "Cycle"); } },
        { "a new send is added at 0 dB", {},
          [](History& h, const Mix& m, Answer& out) {
              // Starts from an error value, so the Ok expected below must have been written by the
              // call and not left over.
              out.routing = RoutingError::FeedbackLoop;
              edit_add_send(h, out.routing, m.a, m.bus);
          },
          "Add send",
          [](const Project& p, const Mix& m, const Answer& out) {
              EXPECT_EQ(out.routing, RoutingError::Ok);
              EXPECT_EQ(*send_of(p, m.a, m.bus), (TrackSend{ m.bus, 0.0f, false, false }));
          } },
        { "removing a send", {}, [](History& h, const Mix& m, Answer&) { edit_remove_send(h, m.b, m.bus); },
          "Remove send",
          [](const Project& p, const Mix& m, const Answer&) { EXPECT_TRUE(p.track(m.b)->sends.empty()); } },

        // Routing -------------------------------------------------------------
        { "a parent that is no bus fails alone; the VCA is still one step", {},
          [](History& h, const Mix& m, Answer& out) {
              // The settings are applied one by one: B is an audio track and is refused as parent,
              // while the VCA is still taken. One step is recorded for what succeeded, and the
              // message names the setting that failed.
              edit_set_routing(h, m.a, { .parent = std::optional<std::uint64_t>(m.b), .vca = std::optional(m.vca) },
                               out.message);
          },
          "Routing",
          [](const Project& p, const Mix& m, const Answer& out) {
              EXPECT_EQ(out.message, "parent: NotBus");
              EXPECT_EQ(p.track(m.a)->vca, m.vca);
              EXPECT_EQ(p.track(m.a)->parent, std::nullopt);
          } },
        { "the later failure's message replaces the earlier", {},
          [](History& h, const Mix& m, Answer& out) {
              // Both settings fail. There is room for one message, so the VCA's, handled after the
              // parent's, is the one left, and with nothing changed no step appears.
              edit_set_routing(h, m.a, { .parent = std::optional<std::uint64_t>(m.b), .vca = std::optional(m.b) },
                               out.message);
          },
          std::nullopt,
          [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.message, "vca: NotAudio"); } },
        { "to master on under a bus that feeds back leaves master_send",
          [](Mix& m) {
              // A feeds the bus through its parent, and the bus is given a send back to A, put
              // straight into the list instead of through add_send. Switching the master output on
              // is then refused as a cycle, and master_send stays false.
              Track* a = m.p.track_mut(m.a);
              a->parent = m.bus;
              a->master_send = false;
              m.p.track_mut(m.bus)->sends.push_back(TrackSend{ .target = m.a });
          },
          [](History& h, const Mix& m, Answer& out) {
              edit_set_routing(h, m.a, { .to_master = true }, out.message);
          },
          std::nullopt,
          [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.message, "to_master: Cycle"); } },
        { "to master off is taken", {},
          [](History& h, const Mix& m, Answer& out) {
              edit_set_routing(h, m.b, { .to_master = false }, out.message);
          },
          "Routing",
          [](const Project& p, const Mix& m, const Answer& out) {
              EXPECT_EQ(out.message, std::nullopt);
              EXPECT_FALSE(p.track(m.b)->master_send);
          } },
        { "a VCA given to a VCA track", {},
          [](History& h, const Mix& m, Answer& out) {
              // The VCA exists, but the track it is given to is a VCA itself, and NotAudio is the
              // answer for that.
              edit_set_routing(h, m.vca, { .vca = std::optional(m.vca) }, out.message);
          },
          std::nullopt,
          [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.message, "vca: NotAudio"); } },
        { "routing an unknown track", {},
          [](History& h, const Mix&, Answer& out) {
              // Two settings are given for a track that does not exist. The message left is that
              // of to_master, which is handled last.
              edit_set_routing(h, 9999, { .vca = std::optional<std::uint64_t>(), .to_master = true }, out.message);
          },
          std::nullopt,
          [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.message, "to_master: UnknownTrack"); } },
        { "a group index past the list only leaves every group", {},
          [](History& h, const Mix& m, Answer& out) {
              // There are two groups, so index 7 names none. A is first taken out of both lists
              // and then put into no other, and that still counts as a change worth a step.
              edit_set_routing(h, m.a, { .group = std::optional<std::size_t>(7) }, out.message);
          },
          "Routing",
          [](const Project& p, const Mix& m, const Answer& out) {
              EXPECT_EQ(out.message, std::nullopt);
              EXPECT_EQ(p.groups[0].tracks, Ids{});
              EXPECT_EQ(p.groups[1].tracks, Ids{ m.b });
          } },
        { "a group index moves the track to that group", {},
          [](History& h, const Mix& m, Answer& out) {
              // B leaves group 1 and is appended to group 0 after A. A's own memberships are not
              // touched, so group 1 keeps it.
              edit_set_routing(h, m.b, { .group = std::optional<std::size_t>(0) }, out.message);
          },
          "Routing",
          [](const Project& p, const Mix& m, const Answer&) {
              EXPECT_EQ(p.groups[0].tracks, (Ids{ m.a, m.b }));
              EXPECT_EQ(p.groups[1].tracks, Ids{ m.a });
          } },

        // Inserts -------------------------------------------------------------
        { "a sidechain is found inside a parallel branch", {},
          [](History& h, const Mix& m, Answer&) { edit_set_sidechain(h, ChainOwner::track(m.a), m.deep, m.b); },
          "Sidechain",
          [](const Project& p, const Mix& m, const Answer&) {
              // Both the edit and this lookup search below the container, since deep is not in the
              // track's own list of inserts.
              EXPECT_EQ(p.insert(ChainOwner::track(m.a), m.deep)->sidechain, m.b);
          } },
        { "a sidechain on a missing insert records nothing", {},
          [](History& h, const Mix& m, Answer&) { edit_set_sidechain(h, ChainOwner::track(m.a), 9999, m.b); },
          std::nullopt, {} },
        { "an insert refused by a VCA track leaves no id", {},
          [](History& h, const Mix& m, Answer& out) {
              // Starts with an id, so the empty result shows that a refused insert clears what the
              // caller had.
              out.id = 1;
              edit_tool_add_insert(h, "Add insert", out.id, ChainOwner::track(m.vca), "eq", {});
          },
          std::nullopt, [](const Project&, const Mix&, const Answer& out) { EXPECT_EQ(out.id, std::nullopt); } },
        { "an insert with a file goes last in the chain", {},
          [](History& h, const Mix&, Answer& out) {
              // The file is given under a slot name and must come back under the same key. The
              // master starts without inserts, so the new one is alone in the chain.
              edit_tool_add_insert(h, "Add insert", out.id, ChainOwner::master(), "convolver",
                                   { { "impulse", FilePath("Impulses/hall.wav") } });
          },
          "Add insert",
          [](const Project& p, const Mix&, const Answer& out) {
              ASSERT_TRUE(out.id);
              ASSERT_EQ(p.master.inserts.size(), 1u);
              EXPECT_EQ(p.master.inserts[0].id, *out.id);
              EXPECT_EQ(p.master.inserts[0].effect, "convolver");
              EXPECT_EQ(p.master.inserts[0].files.at("impulse"), FilePath("Impulses/hall.wav"));
          } },
        { "removing an insert inside a branch", {},
          [](History& h, const Mix& m, Answer&) {
              edit_tool_remove_insert(h, "Remove insert", ChainOwner::track(m.a), m.deep);
          },
          "Remove insert",
          [](const Project& p, const Mix& m, const Answer&) {
              // The container must outlive its last insert: removing deep empties the branch but
              // leaves the parallel insert in the chain.
              EXPECT_EQ(p.insert(ChainOwner::track(m.a), m.deep), nullptr);
              EXPECT_NE(p.insert(ChainOwner::track(m.a), m.container), nullptr);
          } },
        { "parameters and bypass of an insert inside a branch", {},
          [](History& h, const Mix& m, Answer&) {
              // deep starts without parameters, so the two given here are the whole map
              // afterwards.
              edit_tool_set_insert(h, "Change insert", ChainOwner::track(m.a), m.deep,
                                   { { "ratio", 4.0f }, { "threshold", -20.0f } }, true);
          },
          "Change insert",
          [](const Project& p, const Mix& m, const Answer&) {
              const Insert* insert = p.insert(ChainOwner::track(m.a), m.deep);
              EXPECT_EQ(insert->params, (std::map<std::string, float>{ { "ratio", 4.0f }, { "threshold", -20.0f } }));
              EXPECT_TRUE(insert->bypass);
          } },
        { "a chain is pasted insert by insert and keeps its name in the label", {},
          [](History& h, const Mix& m, Answer& out) {
              // The ids 5 and 6 are those inside the preset. The check compares the returned ids
              // with the inserts now on the track, in chain order, and {name} in the label is
              // replaced by the preset's name.
              ChainPreset chain{ .name = "Vocal Chain" };
              chain.inserts.push_back(Insert{ .id = 5, .effect = "eq" });
              chain.inserts.push_back(Insert{ .id = 6, .effect = "compressor", .sidechain = m.b });
              edit_add_chain(h, "Add chain {name}", chain, ChainOwner::track(m.b), out.ids);
          },
          "Add chain Vocal Chain",
          [](const Project& p, const Mix& m, const Answer& out) {
              const auto& chain = p.track(m.b)->inserts;
              ASSERT_EQ(chain.size(), 2u);
              EXPECT_EQ(out.ids, (Ids{ chain[0].id, chain[1].id }));
              EXPECT_EQ(chain[0].effect, "eq");
              EXPECT_EQ(chain[1].effect, "compressor");
          } },

        // Console ---------------------------------------------------------------
        { "a track without console given only an amount gets Clean", {},
          [](History& h, const Mix& m, Answer&) { edit_set_console(h, { .track = m.a, .amount = 30.0f }); },
          "Console",
          [](const Project& p, const Mix& m, const Answer&) {
              // A has no console of its own in the Mix, so there is no model to keep and Clean is
              // filled in beside the given amount.
              EXPECT_EQ(p.track(m.a)->console, (Console{ ConsoleModel::Clean, 30.0f }));
          } },
        { "a given model keeps the track's amount",
          [](Mix& m) { m.p.track_mut(m.a)->console = Console{ ConsoleModel::Iron, 70.0f }; },
          [](History& h, const Mix& m, Answer&) {
              edit_set_console(h, { .track = m.a, .model = ConsoleModel::Velvet });
          },
          "Console",
          [](const Project& p, const Mix& m, const Answer&) {
              EXPECT_EQ(p.track(m.a)->console, (Console{ ConsoleModel::Velvet, 70.0f }));
          } },
        { "model text none removes the track's console",
          [](Mix& m) { m.p.track_mut(m.a)->console = Console{ ConsoleModel::Iron, 70.0f }; },
          [](History& h, const Mix& m, Answer&) {
              // The text none wins over the amount given with it: the console is removed and not
              // stored again with 20.
              edit_set_console(h, { .track = m.a, .amount = 20.0f, .model_text = "none" });
          },
          "Console",
          [](const Project& p, const Mix& m, const Answer&) { EXPECT_EQ(p.track(m.a)->console, std::nullopt); } },
        { "the off switch acts even for a missing track", {},
          [](History& h, const Mix&, Answer&) {
              // off belongs to the project and not to a track, so it takes effect although the
              // track is missing. The Iron model has nowhere to go, and it must not end up in the
              // project's console instead.
              edit_set_console(h, { .off = true, .track = 9999, .model = ConsoleModel::Iron });
          },
          "Console",
          [](const Project& p, const Mix&, const Answer&) {
              EXPECT_TRUE(p.console_off);
              EXPECT_EQ(p.console, Console{});
          } },
        { "the project's console", {},
          [](History& h, const Mix&, Answer&) {
              // Without a track the model and amount go to the project's own console.
              edit_set_console(h, { .model = ConsoleModel::Imperial, .amount = 80.0f });
          },
          "Console",
          [](const Project& p, const Mix&, const Answer&) {
              EXPECT_EQ(p.console, (Console{ ConsoleModel::Imperial, 80.0f }));
          } },
        { "a track console with nothing given records nothing", {},
          [](History& h, const Mix& m, Answer&) { edit_set_console(h, { .track = m.a }); }, std::nullopt, {} },

        // Snapshots -------------------------------------------------------------
        { "saving under an existing name replaces it and moves it last",
          [](Mix& m) { m.p.master.gain_db = -6.0f; },
          [](History& h, const Mix&, Answer&) { edit_save_snapshot(h, "one"); }, "Save snapshot",
          [](const Project& p, const Mix&, const Answer&) {
              // Replacing means removing the old entry and appending the new one, so one comes
              // after two. The setup lowered the master after both snapshots were taken, so the
              // new one holds -6 dB and the old one still 0.
              EXPECT_EQ(snapshot_names(p), (std::vector<std::string>{ "two", "one" }));
              EXPECT_EQ(p.snapshots[1].master_gain_db, -6.0f);
              EXPECT_EQ(p.snapshots[0].master_gain_db, 0.0f);
          } },
        { "recalling a snapshot", [](Mix& m) { m.p.master.gain_db = -6.0f; },
          [](History& h, const Mix& m, Answer&) { edit_recall_snapshot(h, m.p.snapshots[0]); },
          "Recall snapshot",
          [](const Project& p, const Mix&, const Answer&) { EXPECT_EQ(p.master.gain_db, 0.0f); } },

        // Tracks ----------------------------------------------------------------
        { "kind VCA in capitals gives an audio track", {},
          [](History& h, const Mix&, Answer& out) {
              // The kind is compared with its case: VCA is not vca and falls back to audio, with
              // the default name and the output to the master that go with it.
              edit_tool_add_track(h, "Add track", out.id, "VCA", nlohmann::json::object(), 5);
          },
          "Add track",
          [](const Project& p, const Mix&, const Answer& out) {
              const Track* t = p.track(*out.id);
              EXPECT_EQ(t->name, "Audio 5");
              EXPECT_EQ(t->kind, TrackKind::Audio);
              EXPECT_TRUE(t->master_send);
          } },
        { "kind vca without a name", {},
          [](History& h, const Mix&, Answer& out) {
              // The number 5 is passed here too but does not enter the name of a VCA.
              edit_tool_add_track(h, "Add track", out.id, "vca", nlohmann::json::object(), 5);
          },
          "Add track",
          [](const Project& p, const Mix&, const Answer& out) {
              const Track* t = p.track(*out.id);
              EXPECT_EQ(t->name, "VCA");
              EXPECT_EQ(t->kind, TrackKind::Vca);
              EXPECT_FALSE(t->master_send);
              EXPECT_EQ(t->color, (Color{ 150, 150, 150 }));
              EXPECT_EQ(p.tracks.back()->id, *out.id);
          } },
        { "kind bus with three tracks", {},
          [](History& h, const Mix&, Answer& out) {
              // The number in the name is the argument and not a count of the project's tracks:
              // the Mix already has four, and the name still ends in 4.
              edit_tool_add_track(h, "Add track", out.id, "bus", nlohmann::json::object(), 4);
          },
          "Add track",
          [](const Project& p, const Mix&, const Answer& out) {
              const Track* t = p.track(*out.id);
              EXPECT_EQ(t->name, "Bus 4");
              EXPECT_EQ(t->kind, TrackKind::Bus);
          } },
        { "an instrument carries the synth", {},
          [](History& h, const Mix&, Answer& out) {
              // The braces make a JSON object with the key name, so the given name is used and the
              // number 5 is not.
              edit_tool_add_track(h, "Add track", out.id, "instrument", { { "name", "Keys" } }, 5);
          },
          "Add track",
          [](const Project& p, const Mix&, const Answer& out) {
              const Track* t = p.track(*out.id);
              EXPECT_EQ(t->name, "Keys");
              ASSERT_EQ(t->inserts.size(), 1u);
              EXPECT_EQ(t->inserts[0].effect, "synth");
          } },
        { "a name that is not a JSON string falls back to the default", {},
          [](History& h, const Mix&, Answer& out) {
              // The key is there but holds a number. It is passed over without an error, as if no
              // name had been given.
              edit_tool_add_track(h, "Add track", out.id, "audio", { { "name", 5 } }, 7);
          },
          "Add track",
          [](const Project& p, const Mix&, const Answer& out) { EXPECT_EQ(p.track(*out.id)->name, "Audio 7"); } },
        { "the master takes only the gain", {},
          [](History& h, const Mix&, Answer&) {
              // No track id means the master. Name, pan and mute are given as well and must have
              // no effect, neither there nor on a track.
              edit_tool_set_track(h, "Change track", std::nullopt,
                                  { .name = "X", .gain_db = -3.0f, .pan = 0.5f, .mute = true });
          },
          "Change track",
          [](const Project& p, const Mix& m, const Answer&) {
              EXPECT_EQ(p.master.gain_db, -3.0f);
              // The list holds pointers, so the tracks themselves are dereferenced and compared;
              // comparing the pointers would tell nothing about their contents.
              for (std::size_t i = 0; i < p.tracks.size(); ++i)
                  EXPECT_EQ(*p.tracks[i], *m.p.tracks[i]);
          } },
        { "track values are stored unchanged", {},
          [](History& h, const Mix& m, Answer&) {
              // The gain of 50 and the pan of -3 come back as given. Unlike the gain of a send,
              // which is held between -120 and 12 dB, they are not limited here.
              edit_tool_set_track(h, "Change track", m.b,
                                  { .name = "Lead", .gain_db = 50.0f, .pan = -3.0f, .mute = true, .solo = true });
          },
          "Change track",
          [](const Project& p, const Mix& m, const Answer&) {
              const Track* t = p.track(m.b);
              EXPECT_EQ(t->name, "Lead");
              EXPECT_EQ(t->gain_db, 50.0f);
              EXPECT_EQ(t->pan, -3.0f);
              EXPECT_TRUE(t->mute);
              EXPECT_TRUE(t->solo);
          } },
        { "changing a missing track records nothing", {},
          [](History& h, const Mix&, Answer&) { edit_tool_set_track(h, "Change track", 9999, { .mute = true }); },
          std::nullopt, {} },
        { "deleting a track repairs what pointed at it", {},
          [](History& h, const Mix& m, Answer&) { edit_tool_delete_track(h, "Delete track", m.bus); },
          "Delete track",
          [](const Project& p, const Mix& m, const Answer&) {
              // The bus must go together with the send from B that pointed at it; a send left
              // behind would have a target that no longer exists.
              EXPECT_EQ(p.track(m.bus), nullptr);
              EXPECT_EQ(send_of(p, m.b, m.bus), nullptr);
          } },

        // Song ------------------------------------------------------------------
        { "loop off keeps the range", [](Mix& m) { m.p.loop_range = SampleRange{ 100, 200 }; },
          [](History& h, const Mix&, Answer&) { edit_loop_off(h); }, "Loop off",
          [](const Project& p, const Mix&, const Answer&) {
              EXPECT_TRUE(p.loop_off);
              EXPECT_EQ(p.loop_range, (SampleRange{ 100, 200 }));
          } },
        { "a loop range switches the loop on", [](Mix& m) { m.p.loop_off = true; },
          [](History& h, const Mix&, Answer&) { edit_set_loop(h, 10, 20); }, "Loop",
          [](const Project& p, const Mix&, const Answer&) {
              // The setup switched the loop off, so giving a range has to clear loop_off as well
              // as store the range.
              EXPECT_FALSE(p.loop_off);
              EXPECT_EQ(p.loop_range, (SampleRange{ 10, 20 }));
          } },
        { "a tempo map", {}, [](History& h, const Mix&, Answer&) { edit_tempo_map(h, TempoMap::constant(7, 8, 100.0)); },
          "Tempo map",
          [](const Project& p, const Mix&, const Answer&) { EXPECT_EQ(p.tempo, TempoMap::constant(7, 8, 100.0)); } },
        { "one tempo and signature", {},
          [](History& h, const Mix&, Answer&) { edit_tool_set_tempo(h, "Tempo", 90.0, 3, 4); }, "Tempo",
          [](const Project& p, const Mix&, const Answer&) { EXPECT_EQ(p.tempo, TempoMap::constant(3, 4, 90.0)); } },
        { "a named marker", {},
          [](History& h, const Mix&, Answer&) { edit_tool_add_marker(h, "Add marker", 4800, "Chorus"); },
          "Add marker",
          [](const Project& p, const Mix&, const Answer&) {
              ASSERT_EQ(p.markers.size(), 1u);
              EXPECT_EQ(p.markers[0].position, 4800u);
              EXPECT_EQ(p.markers[0].name, "Chorus");
          } },
        { "a marker without a name keeps the default", {},
          [](History& h, const Mix&, Answer&) { edit_tool_add_marker(h, "Add marker", 0, std::nullopt); },
          "Add marker",
          [](const Project& p, const Mix&, const Answer&) { EXPECT_EQ(p.markers.at(0).name, "Marker 1"); } },
        { "deleting a range with ripple",
          [](Mix& m) {
              auto& clips = m.p.track_mut(m.a)->clips;
              // The first clip ends at 1000, just where the deleted range begins, and the second
              // starts at 2000, where it ends. Neither is cut, so both remain, and ripple moves
              // the second left by the 1000 removed, from 2000 to 1000.
              clips.push_back(Clip{ .id = m.p.alloc_id(), .name = "one", .start = 0, .offset = 0, .length = 1000 });
              clips.push_back(Clip{ .id = m.p.alloc_id(), .name = "two", .start = 2000, .offset = 0, .length = 1000 });
          },
          [](History& h, const Mix& m, Answer&) { edit_tool_delete_range(h, "Delete range", { m.a }, 1000, 2000, true); },
          "Delete range",
          [](const Project& p, const Mix& m, const Answer&) {
              const auto& clips = p.track(m.a)->clips;
              ASSERT_EQ(clips.size(), 2u);
              EXPECT_EQ(clips[1].start, 1000u);
          } },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Mix per case keeps setups apart. The setup has to run before the History below,
        // because that takes a copy and would not see later changes to m.p.
        Mix m;
        if (c.setup)
            c.setup(m);
        History h(m.p);
        // An open gesture: any recorded call must close it.
        h.edit("Drag", std::string("drag"), [](Project& p) { p.name = "Dragged"; });
        // Without an open gesture the later test that the call closed it would prove nothing.
        ASSERT_TRUE(h.merge_open);
        // Copied after the gesture edit, so it already carries the new name. One undo of the
        // case's step must lead back to here and not to the fresh Mix.
        const Project before = h.project;
        const std::size_t steps = h.undo_stack.size();

        Answer out;
        c.run(h, m, out);
        // Runs before the undo below, while the project still shows the result. A failing ASSERT
        // inside it ends the check alone, and the step tests still run.
        if (c.check)
            c.check(h.project, m, out);

        if (c.label) {
            // One more than the gesture's step: a call that merged into the gesture would leave
            // the count the same. ASSERT, since the lines below read that new step and undo it.
            ASSERT_EQ(h.undo_stack.size(), steps + 1);
            EXPECT_EQ(h.undo_stack.back().label, *c.label);
            EXPECT_EQ(h.undo_stack.back().merge_id, std::nullopt);
            EXPECT_FALSE(h.merge_open);
            // Guards the undo test: if the call had changed nothing, returning to before would
            // hold even without a working undo.
            EXPECT_NE(h.project, before);
            EXPECT_EQ(h.undo(), *c.label);
        } else {
            EXPECT_EQ(h.undo_stack.size(), steps);
        }
        // Serves both branches. With a label the undo has just run; without one the call itself
        // must have left the project alone, which also catches a change slipped into the open
        // gesture's step, where the stack size would not show it.
        EXPECT_EQ(h.project, before);
    }
}

TEST(ToolEdits, SongAndMixLabelsStayEnglishUnderFrench) {
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // Makes sure the interface really translates this label. Otherwise the English text expected
    // below would appear with or without the rule being kept.
    ASSERT_NE(editors::tr("Loop off"), "Loop off");

    Mix m;
    m.p.loop_range = SampleRange{ 100, 200 };
    History h(m.p);
    edit_loop_off(h);
    const AutomationPoint given[] = { pt(5, 1.0f) };
    edit_write_automation(h, ChainOwner::master(), AutomationTarget::gain(), "add", given);
    Ids ids;
    // The name holds a letter outside ASCII and must reach the label unbroken when it replaces
    // {name}.
    edit_add_chain(h, "Add chain {name}", ChainPreset{ .name = "Ma chaîne", .inserts = { Insert{ .effect = "eq" } } },
                   ChainOwner::master(), ids);
    std::optional<std::uint64_t> id;
    // Here the caller passes a label that is already translated, and it is recorded as given. The
    // default name of the track is built inside the edit and follows the interface language, hence
    // Piste audio 5.
    edit_tool_add_track(h, std::string(editors::tr("Add track")), id, "audio", nlohmann::json::object(), 5);

    std::vector<std::string> labels;
    for (const auto& step : h.undo_stack)
        labels.push_back(step.label);
    // The first two labels come from the edits themselves and stay English, the third comes from
    // the English text passed in, and the last one is in French because the caller translated it.
    EXPECT_EQ(labels, (std::vector<std::string>{ "Loop off", "Write automation", "Add chain Ma chaîne",
                                                 std::string(editors::tr("Add track")) }));
    EXPECT_EQ(h.project.track(*id)->name, "Piste audio 5");
    EXPECT_EQ(ids.size(), 1u);
}

} // namespace
} // namespace orvella::ui
