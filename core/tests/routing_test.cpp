// Routing: outputs, sends, the feedback rule, the routing order of the track
// list, moving tracks and the rows of the track list.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orvella {
namespace {

// A project whose tracks are named by one letter; buses are given by name.
struct Mixer {
    Project p = Project::create("mix", 48000);
    // Maps each one-letter name to the id the project gave its track.
    std::map<std::string, std::uint64_t> id;

    // Tracks are added in the order of names, which is the starting order of the list. Each bus
    // must also be in names: id[b] on an unknown name would add an entry with id 0.
    Mixer(std::initializer_list<const char*> names, std::initializer_list<const char*> buses = {}) {
        for (const char* n : names)
            id[n] = p.add_track(n);
        for (const char* b : buses)
            p.track_mut(id[b])->kind = TrackKind::Bus;
    }
    // Uses at(), so a mistyped name throws instead of adding an entry to the map.
    Track& mut(const char* n) { return *p.track_mut(id.at(n)); }
    // Sets a parent directly, as a loaded file may hold it.
    void parent(const char* n, const char* bus) { mut(n).parent = id.at(bus); }

    // Joins the names in list order, so that a whole track order can be checked as one string such
    // as "BXAC".
    std::string order() const {
        std::string out;
        for (const auto& t : p.tracks)
            out += t->name;
        return out;
    }
};

TEST(Routing, SetOutputResults) {
    struct Case {
        const char* what;
        const char* track;
        std::optional<const char*> output;
        RoutingError expect;
    };
    // Each row runs on the project built below, where D goes into C, C into B, and E sends to both
    // A and M. A into E would close the loop A, E, A. The row "missing track first" has two
    // faults, an unknown track and an output that is no bus, and shows that the track is checked
    // first.
    const Case cases[] = {
        { "into a bus", "A", "B", RoutingError::Ok },
        { "to the master", "X", std::nullopt, RoutingError::Ok },
        { "bus into itself", "B", "B", RoutingError::FeedbackLoop },
        { "bus into its member bus", "B", "C", RoutingError::FeedbackLoop },
        { "bus into a nested member", "B", "D", RoutingError::FeedbackLoop },
        { "to an audio track", "A", "X", RoutingError::NotABus },
        { "to a missing track", "A", "?", RoutingError::NotABus },
        { "missing track first", "?", "X", RoutingError::UnknownTrack },
        { "A into E while E sends to A", "A", "E", RoutingError::FeedbackLoop },
        { "through a muted send", "M", "E", RoutingError::FeedbackLoop },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh project for each row keeps an accepted change from affecting the rows after it.
        Mixer m({ "A", "B", "C", "D", "E", "X", "M" }, { "B", "C", "D", "E" });
        m.parent("C", "B");
        m.parent("D", "C");
        m.mut("E").sends.push_back({ m.id["A"], 0.0f, true, false });
        m.mut("E").sends.push_back({ m.id["M"], 0.0f, false, true });
        // Setting parents directly does not sort the list, so it is put in routing order before
        // the snapshot is taken.
        m.p.sort_tracks_by_routing();
        const Project before = m.p;
        // An empty optional means the master. The count is checked before the lookup because []
        // would add the missing name; 999 and 998 stand for ids that no track has.
        auto output = c.output ? std::optional(m.id.count(*c.output) ? m.id[*c.output] : 999)
                               : std::nullopt;
        const std::uint64_t track = m.id.count(c.track) ? m.id[c.track] : 998;
        EXPECT_EQ(m.p.set_output(track, output), c.expect);
        if (c.expect != RoutingError::Ok)
            EXPECT_EQ(m.p, before);
        else
            EXPECT_EQ(m.p.track(track)->parent, output);
    }
}

TEST(Routing, OutputOffOrVcaSkipsTheLoopTestAgainstTheBus) {
    Mixer m({ "A", "E", "V" }, { "E" });
    // This send is what turns A into E into a loop; the parent of A plays no part in it.
    m.mut("E").sends.push_back({ m.id["A"] });
    m.mut("V").kind = TrackKind::Vca;
    m.mut("V").sends.push_back({ m.id["A"] }); // as a damaged file might hold
    EXPECT_EQ(m.p.set_output(m.id["A"], m.id["E"]), RoutingError::FeedbackLoop);
    // With its output off, A passes nothing on to E, so the send from E back to A closes no loop.
    // The routing is still stored, and A moves below its bus: AEV becomes EAV.
    m.mut("A").master_send = false;
    EXPECT_EQ(m.p.set_output(m.id["A"], m.id["E"]), RoutingError::Ok);
    EXPECT_EQ(m.order(), "EAV");
}

// The edits of the sidechain table. A holds one insert on its own chain
// (id 500) and one on its clip 700 (id 501); the master holds insert 502.
RoutingError key_a_from_b(Mixer& m) { return m.p.set_sidechain(ChainOwner::track(m.id["A"]), 500, m.id["B"]); }
RoutingError key_clip_from_b(Mixer& m) { return m.p.set_sidechain(ChainOwner::clip(700), 501, m.id["B"]); }
RoutingError key_a_from_x(Mixer& m) { return m.p.set_sidechain(ChainOwner::track(m.id["A"]), 500, m.id["X"]); }
RoutingError key_a_from_a(Mixer& m) { return m.p.set_sidechain(ChainOwner::track(m.id["A"]), 500, m.id["A"]); }
RoutingError key_a_from_missing(Mixer& m) { return m.p.set_sidechain(ChainOwner::track(m.id["A"]), 500, 999); }
RoutingError key_master_from_a(Mixer& m) { return m.p.set_sidechain(ChainOwner::master(), 502, m.id["A"]); }
RoutingError a_into_b(Mixer& m) { return m.p.set_output(m.id["A"], m.id["B"]); }
RoutingError c_into_b(Mixer& m) { return m.p.set_output(m.id["C"], m.id["B"]); }
RoutingError a_sends_to_b(Mixer& m) { return m.p.add_send(m.id["A"], m.id["B"]); }
RoutingError b_sends_to_x(Mixer& m) { return m.p.add_send(m.id["B"], m.id["X"]); }
// Two edits in one step, for a loop that needs three. It stops at the first refusal, so that the
// caller does not take a failed key for success.
RoutingError key_from_x_and_send(Mixer& m) {
    const RoutingError keyed = key_a_from_x(m);
    return keyed != RoutingError::Ok ? keyed : a_sends_to_b(m);
}
// Stands in as the first edit where the second is to be tested on an untouched project.
RoutingError nothing(Mixer&) { return RoutingError::Ok; }

// A sidechain key is wired as a feed into the keyed insert's track: a loop
// through one is refused whichever edit closes it, and the refusal leaves
// the project as it was.
TEST(Routing, LoopsThroughSidechainKeysAreRefusedInEitherOrder) {
    using Edit = RoutingError (*)(Mixer&);
    // The edits are plain function pointers, so a row can pair them in either order.
    struct Case {
        const char* what;
        Edit first, second;
        RoutingError expect;
    };
    // In "a key and two sends, closed", X feeds A through the key, A sends to B, and B sending to
    // X closes the ring. A key on a clip's insert counts as a feed into the track that holds the
    // clip. The master feeds no track, so keying it from A cannot close a loop, although A reaches
    // it through B.
    const Case cases[] = {
        { "sidechain, then routing into the key", key_a_from_b, a_into_b, RoutingError::FeedbackLoop },
        { "routing, then the bus as key", a_into_b, key_a_from_b, RoutingError::FeedbackLoop },
        { "a send, then its target as key", a_sends_to_b, key_a_from_b, RoutingError::FeedbackLoop },
        { "sidechain, then a send to the key", key_a_from_b, a_sends_to_b, RoutingError::FeedbackLoop },
        { "a clip's key, then its track into the key", key_clip_from_b, a_into_b, RoutingError::FeedbackLoop },
        { "routing, then a clip's key", a_into_b, key_clip_from_b, RoutingError::FeedbackLoop },
        { "a key and a send, no loop", key_a_from_x, a_sends_to_b, RoutingError::Ok },
        { "a key and two sends, closed", key_from_x_and_send, b_sends_to_x, RoutingError::FeedbackLoop },
        { "the track's own audio as key", nothing, key_a_from_a, RoutingError::FeedbackLoop },
        { "a missing track as key", nothing, key_a_from_missing, RoutingError::UnknownTrack },
        { "the master keyed by a track feeding it", a_into_b, key_master_from_a, RoutingError::Ok },
        { "another track into the key", key_a_from_b, c_into_b, RoutingError::Ok },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m({ "A", "B", "C", "X" }, { "B" });
        m.mut("A").inserts.push_back(Insert{ .id = 500, .effect = "compressor" });
        m.mut("A").clips.push_back(Clip{ .id = 700, .length = 100 });
        m.mut("A").clips.back().inserts.push_back(Insert{ .id = 501, .effect = "compressor" });
        m.p.master.inserts.push_back(Insert{ .id = 502, .effect = "compressor" });
        // The first edit must succeed, or the second would be judged on a project that lacks half
        // of the loop.
        ASSERT_EQ(c.first(m), RoutingError::Ok);
        // Taken after the first edit, so a refusal is compared with the state that edit left.
        const Project before = m.p;
        EXPECT_EQ(c.second(m), c.expect);
        if (c.expect != RoutingError::Ok) {
            EXPECT_EQ(m.p, before);
        }
    }
}

TEST(Routing, ErrorTexts) {
    EXPECT_EQ(routing_error_text(RoutingError::UnknownTrack), "unknown track");
    EXPECT_EQ(routing_error_text(RoutingError::FeedbackLoop), "this routing would create a feedback loop");
    EXPECT_EQ(routing_error_text(RoutingError::VcaTrack), "VCA tracks carry no audio");
    EXPECT_EQ(routing_error_text(RoutingError::SendExists), "the send already exists");
    EXPECT_EQ(routing_error_text(RoutingError::NotABus), "tracks can only be routed to a bus");
    // Success is 255 and not 0, so code that passes the result on as a number must not read 0 as
    // success.
    EXPECT_EQ(static_cast<int>(RoutingError::Ok), 255);
}

// Runs the same change with the ids in both orders, because the order of the request must not
// matter. X is in B already and stays first, then A and C follow in list order: BXAC. Sorting by
// list position alone would put A before X and give BAXC.
TEST(Routing, SetOutputsAppendsNewMembersInListOrder) {
    for (bool reversed : { false, true }) {
        SCOPED_TRACE(reversed);
        Mixer m({ "A", "B", "X", "C" }, { "B" });
        m.parent("X", "B");
        m.p.sort_tracks_by_routing();
        std::vector<std::uint64_t> ids{ m.id["A"], m.id["C"] };
        if (reversed)
            std::swap(ids[0], ids[1]);
        EXPECT_EQ(m.p.set_outputs(ids, m.id["B"]), RoutingError::Ok);
        EXPECT_EQ(m.order(), "BXAC");
    }

    // Nothing differs: on the master nothing is sorted; for a bus it is.
    Mixer m({ "A", "B", "X" }, { "B" });
    // The parent is set without sorting, so the list still reads ABX although A belongs below B.
    // That makes it visible whether a call sorts.
    m.parent("A", "B");
    const Project before = m.p;
    EXPECT_EQ(m.p.set_outputs({ m.id["X"] }, std::nullopt), RoutingError::Ok);
    EXPECT_EQ(m.p, before);
    // A is in B already, so no parent changes, yet the list is sorted from ABX to BAX.
    EXPECT_EQ(m.p.set_outputs({ m.id["A"] }, m.id["B"]), RoutingError::Ok);
    EXPECT_EQ(m.order(), "BAX");

    // Every track is tried; the first refusal is reported.
    Mixer n({ "A", "B", "C" }, { "B" });
    // B cannot go into itself, but that refusal does not stop A, which comes after it in the
    // request. A result other than Ok therefore does not mean that nothing changed.
    EXPECT_EQ(n.p.set_outputs({ n.id["B"], n.id["A"] }, n.id["B"]), RoutingError::FeedbackLoop);
    EXPECT_EQ(n.p.track(n.id["A"])->parent, n.id["B"]);
}

TEST(Routing, CyclicParentsFromADamagedFileStayBounded) {
    Mixer m({ "A", "P", "Q", "Z" }, { "P", "Q" });
    // P and Q are each other's parent, a state set_output would refuse. Walks along the parents
    // have to end all the same.
    m.parent("P", "Q");
    m.parent("Q", "P");
    // Neither P nor Q can be reached from a track at the top level, so they are placed after A and
    // Z instead of being lost. Sorting again must not move them.
    m.p.sort_tracks_by_routing();
    EXPECT_EQ(m.order(), "AZPQ");
    m.p.sort_tracks_by_routing();
    EXPECT_EQ(m.order(), "AZPQ");
    // The search has to give up after going round the cycle, not run on.
    EXPECT_FALSE(m.p.reaches(m.id["P"], m.id["A"]));
    EXPECT_TRUE(m.p.reaches(m.id["P"], m.id["Q"]));
    // The result includes the starting track itself, and each member of the cycle appears once.
    EXPECT_EQ(Project::routed_into(m.p.tracks, m.id["P"]), (std::vector{ m.id["P"], m.id["Q"] }));
    // A row is a pair of list index and depth. With four tracks the depth of P and Q stops at 5.
    const auto rows = m.p.visible_track_rows();
    using Rows = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // Shown, with the depth walk stopped one past the track count.
    EXPECT_EQ(rows, (Rows{ { 0, 0 }, { 1, 0 }, { 2, 5 }, { 3, 5 } }));
}

TEST(Routing, RowsUnderCollapsedBuses) {
    Mixer m({ "O", "I", "x", "y", "L" }, { "O", "I" });
    m.parent("I", "O");
    m.parent("x", "I");
    m.parent("y", "O");
    m.mut("I").collapsed = true;
    m.mut("L").parent = 777; // a missing bus counts as one level
    m.p.sort_tracks_by_routing();
    ASSERT_EQ(m.order(), "OIxyL");
    using Rows = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(m.p.visible_track_rows(), (Rows{ { 0, 0 }, { 1, 1 }, { 3, 1 }, { 4, 1 } }));
}

TEST(Routing, MovingOneTrackAmongSiblings) {
    Mixer m({ "A", "B", "x", "y", "C" }, { "B" });
    m.parent("x", "B");
    m.parent("y", "B");
    const Project before = m.p;
    // True moves a track up and false moves it down, among tracks with the same parent. These
    // calls change nothing: A and x are already first among their siblings, C and y already last,
    // and 999 is no track.
    m.p.move_track(m.id["A"], true);
    m.p.move_track(m.id["C"], false);
    m.p.move_track(m.id["x"], true);
    m.p.move_track(m.id["y"], false);
    m.p.move_track(999, true);
    EXPECT_EQ(m.p, before);
    // B trades places with its sibling C and takes x and y along, so ABxyC becomes ACBxy.
    m.p.move_track(m.id["B"], false);
    EXPECT_EQ(m.order(), "ACBxy");
    m.p.move_track(m.id["y"], true);
    EXPECT_EQ(m.order(), "ACByx");
}

TEST(Routing, MovingTracksWithTheirMembers) {
    struct Case {
        const char* what;
        std::vector<const char*> moving;
        const char* target;
        bool after;
        const char* order;
    };
    // Start: A, B(x, y), C(z), D
    const Case cases[] = {
        { "bus before a track", { "B" }, "D", false, "ACzBxyD" },
        { "bus after a bus and its members", { "B" }, "C", true, "ACzBxyD" },
        { "track into a bus by its member", { "D" }, "z", false, "ABxyCDz" },
        { "member out to the top", { "x" }, "A", false, "xAByCzD" },
        { "onto a moving member: nothing", { "B" }, "x", false, "ABxyCzD" },
        { "missing target: nothing", { "A" }, "?", false, "ABxyCzD" },
        { "empty list only sorts", {}, "A", false, "ABxyCzD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m({ "A", "B", "x", "y", "C", "z", "D" }, { "B", "C" });
        m.parent("x", "B");
        m.parent("y", "B");
        m.parent("z", "C");
        std::vector<std::uint64_t> ids;
        for (const char* n : c.moving)
            ids.push_back(m.id[n]);
        m.p.move_tracks(ids, m.id.count(c.target) ? m.id[c.target] : 999, c.after);
        std::string expect = c.order;
        std::erase(expect, ' ');
        EXPECT_EQ(m.order(), expect);
    }
}

TEST(Routing, RouteToNewBus) {
    Mixer m({ "V", "A", "B", "x", "C" }, { "B" });
    m.mut("V").kind = TrackKind::Vca;
    m.parent("x", "B");
    m.mut("C").master_send = false;
    m.mut("B").color = { 1, 2, 3 };

    const Project before = m.p;
    // A VCA cannot go into a bus, and with nothing else to route the call fails before it adds
    // one.
    EXPECT_EQ(m.p.route_to_new_bus({ m.id["V"] }, "N").error(), RoutingError::UnknownTrack);
    EXPECT_EQ(m.p, before); // no bus made

    // V is skipped, and x stays in B because B is moved as well. N takes the place of B, and its
    // members follow in list order, not in the order asked for: B with x, then C.
    auto bus = m.p.route_to_new_bus({ m.id["C"], m.id["x"], m.id["B"], m.id["V"] }, "N");
    ASSERT_TRUE(bus);
    m.id["N"] = *bus;
    EXPECT_EQ(m.order(), "VANBxC");
    const Track& n = *m.p.track(*bus);
    EXPECT_EQ(n.kind, TrackKind::Bus);
    // The colour comes from B, although C is named first in the request.
    EXPECT_EQ(n.color, (Color{ 1, 2, 3 }));
    EXPECT_EQ(m.p.track(m.id["x"])->parent, m.id["B"]); // came along with its bus
    // C had its output off; routing it into the new bus switches it on again, or nothing of C
    // would arrive there.
    EXPECT_TRUE(m.p.track(m.id["C"])->master_send);
}

TEST(Routing, Sends) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        RoutingError expect;
    };
    // Unlike an output, a send may go to a track that is not a bus. Rows with two faults show the
    // order of the checks: an unknown source comes first, then a VCA as source, and only then the
    // target. So "V" to "?" reports the VCA, while "A" to "?" reports the unknown track.
    const Case cases[] = {
        { "plain", "A", "C", RoutingError::Ok },
        { "to any audio track", "C", "D", RoutingError::Ok },
        { "to itself", "A", "A", RoutingError::FeedbackLoop },
        { "back up the chain", "B", "A", RoutingError::FeedbackLoop },
        { "again", "A", "B", RoutingError::SendExists },
        { "from a VCA", "V", "A", RoutingError::VcaTrack },
        { "to a VCA", "A", "V", RoutingError::VcaTrack },
        { "from a missing track", "?", "V", RoutingError::UnknownTrack },
        { "to a missing track", "V", "?", RoutingError::VcaTrack },
        { "to a missing track from audio", "A", "?", RoutingError::UnknownTrack },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m({ "A", "B", "C", "D", "V" });
        m.mut("V").kind = TrackKind::Vca;
        m.mut("A").sends.push_back({ m.id["B"], 0.0f, false, true }); // muted still counts
        const Project before = m.p;
        auto id = [&](const char* n) { return m.id.count(n) ? m.id[n] : 999; };
        EXPECT_EQ(m.p.add_send(id(c.from), id(c.to)), c.expect);
        // A new send goes to the end of the list with a level of 0 and both flags off. After a
        // refusal the whole project must be unchanged.
        if (c.expect == RoutingError::Ok)
            EXPECT_EQ(m.p.track(id(c.from))->sends.back(), (TrackSend{ id(c.to), 0.0f, false, false }));
        else
            EXPECT_EQ(m.p, before);
    }
}

TEST(Routing, RetargetRemoveAndReorderSends) {
    Mixer m({ "A", "B", "C", "D", "E" });
    Track& a = m.mut("A");
    a.sends = { { m.id["B"], -3.0f, true, false }, { m.id["C"], -6.0f, false, true } };
    // This lane is tied to the send by the id of its target, which is what a retarget changes.
    a.automation.push_back({ AutomationTarget::send(m.id["B"]), {} });
    a.automation.push_back({ AutomationTarget::gain(), {} });
    // Makes E feed A, so that pointing a send of A at E closes a loop.
    m.mut("E").sends.push_back({ m.id["A"] });

    Project before = m.p;
    // Retargeting to the same track succeeds without touching the send or its lane. The three
    // calls after it are refused: there is no send to D, E feeds A, and C already has a send.
    EXPECT_EQ(m.p.retarget_send(m.id["A"], m.id["B"], m.id["B"]), RoutingError::Ok);
    EXPECT_EQ(m.p.retarget_send(m.id["A"], m.id["D"], m.id["B"]), RoutingError::UnknownTrack);
    EXPECT_EQ(m.p.retarget_send(m.id["A"], m.id["B"], m.id["E"]), RoutingError::FeedbackLoop);
    EXPECT_EQ(m.p.retarget_send(m.id["A"], m.id["B"], m.id["C"]), RoutingError::SendExists);
    EXPECT_EQ(m.p, before);

    EXPECT_EQ(m.p.retarget_send(m.id["A"], m.id["B"], m.id["D"]), RoutingError::Ok);
    const Track& after = *m.p.track(m.id["A"]);
    // The send keeps its position, level and flags; only the target is new.
    EXPECT_EQ(after.sends, (std::vector<TrackSend>{ { m.id["D"], -3.0f, true, false },
                                                   { m.id["C"], -6.0f, false, true } }));
    ASSERT_EQ(after.automation.size(), 1u); // the old send's lane went with it
    EXPECT_EQ(after.automation[0].target, AutomationTarget::gain());

    // Moves the send to C in front of the send to D. An empty third argument moves it to the end.
    m.p.reorder_send(m.id["A"], m.id["C"], m.id["D"]);
    EXPECT_EQ(m.p.track(m.id["A"])->sends[0].target, m.id["C"]);
    m.p.reorder_send(m.id["A"], m.id["C"], std::nullopt);
    EXPECT_EQ(m.p.track(m.id["A"])->sends[1].target, m.id["C"]);
    // The send to B is gone since the retarget, so the next three calls name a send or a track
    // that does not exist and must change nothing.
    before = m.p;
    m.p.reorder_send(m.id["A"], m.id["B"], std::nullopt);
    m.p.remove_send(m.id["A"], m.id["B"]);
    m.p.remove_send(999, m.id["C"]);
    EXPECT_EQ(m.p, before);
    m.p.remove_send(m.id["A"], m.id["D"]);
    EXPECT_EQ(m.p.track(m.id["A"])->sends.size(), 1u);
}

} // namespace
} // namespace orvella
