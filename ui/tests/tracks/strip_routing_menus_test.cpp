// The routing menus on a real document, drawn and clicked: which buses
// they offer, which row is ticked, and which choices become undo
// steps (a refused routing keeps exactly what it changed before refusing).

#include "orvella/ui/tracks/strip_routing_menus.hpp"

#include "document/track_operations.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;
using test::drawn_text;
using test::Rig;

// Audio tracks A, B, C; bus Reverb fed by A and B; bus Sub routed into bus
// Stem (which the routing order puts first); bus Return sending to C.
struct Mix : test::DrawnFrames {
    Rig rig;
    // Declared before doc on purpose. Members are initialised in order, so these zeros are written
    // first and make() then fills in the real ids; with doc ahead of them, the zeros would
    // overwrite the ids.
    std::uint64_t a = 0, b = 0, c = 0, reverb = 0, sub = 0, stem = 0, ret = 0;
    Document doc;

    Mix() : DrawnFrames({ 600, 500 }), doc(make(rig, *this)) { doc.poll(); }
    // Runs while the Mix is still being built: rig and the ids already exist, but m.doc does not
    // and must not be touched here.
    static Document make(Rig& rig, Mix& m) {
        Project p = Project::create("Mix", 48000);
        m.a = p.add_track("A");
        m.b = p.add_track("B");
        m.c = p.add_track("C");
        const auto bus = [&](const char* name) {
            const std::uint64_t id = p.add_track(name);
            p.track_mut(id)->kind = TrackKind::Bus;
            return id;
        };
        m.reverb = bus("Reverb");
        m.sub = bus("Sub");
        m.stem = bus("Stem");
        m.ret = bus("Return");
        EXPECT_EQ(p.set_outputs({ m.a, m.b }, m.reverb), RoutingError::Ok);
        EXPECT_EQ(p.set_output(m.sub, m.stem), RoutingError::Ok);
        // A send, not an output: it leaves the fed-track count of every bus alone, yet it still
        // makes Return a source of C, which is why C is not offered Return.
        EXPECT_EQ(p.add_send(m.ret, m.c), RoutingError::Ok);
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Project& project() const { return doc.project(); }
    // Dereferences the lookup without a check, so the id must belong to a track that is in the
    // project now.
    const Track& track(std::uint64_t id) const { return *project().track(id); }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    // Needs at least one recorded step, since back() on an empty stack is undefined.
    std::string last_label() const { return doc.history.undo_stack.back().label; }
};

// Reduces the offered rows to their texts, in menu order. The number in brackets is how many
// tracks have the bus as their output, so A and B make "Reverb  (2)".
std::vector<std::string> bus_texts(const Project& p, const std::vector<std::uint64_t>& tracks) {
    std::vector<std::string> out;
    for (const OutputBusRow& row : output_bus_rows(p, tracks))
        out.push_back(row.text);
    return out;
}

TEST(OutputMenu, OffersNoBusTheTracksFeedOrThatIsAmongThemAndCountsEveryMember) {
    Mix m;
    using Texts = std::vector<std::string>;
    const Project& p = m.project();
    EXPECT_EQ(bus_texts(p, { m.a }), (Texts{ "Reverb  (2)", "Stem  (1)", "Sub  (0)", "Return  (0)" }));
    EXPECT_EQ(bus_texts(p, { m.reverb }), (Texts{ "Stem  (1)", "Sub  (0)", "Return  (0)" })) << "not itself";
    EXPECT_EQ(bus_texts(p, { m.stem }), (Texts{ "Reverb  (2)", "Return  (0)" })) << "not what feeds it";
    EXPECT_EQ(bus_texts(p, { m.sub }), (Texts{ "Reverb  (2)", "Stem  (1)", "Return  (0)" })) << "its own output stays";
    EXPECT_EQ(bus_texts(p, { m.c }), (Texts{ "Reverb  (2)", "Stem  (1)", "Sub  (0)" })) << "not a bus sending to it";
    // The exclusions of all the tracks add up: C rules out Return, Stem rules out itself and Sub,
    // and only Reverb is left.
    EXPECT_EQ(bus_texts(p, { m.c, m.stem }), (Texts{ "Reverb  (2)" }));
}

TEST(OutputMenu, OffersNoBusWhoseAudioKeysASidechainOfTheTracks) {
    Mix m;
    // A's compressor listens to Stem, which Sub feeds: routing A into either
    // would close a loop through the key.
    m.doc.history.edit("Key", std::nullopt, [&](Project& p) {
        const std::uint64_t comp = *p.add_insert(ChainOwner::track(m.a), "compressor", {});
        EXPECT_EQ(p.set_sidechain(ChainOwner::track(m.a), comp, m.stem), RoutingError::Ok);
    });
    using Texts = std::vector<std::string>;
    // Reverb and Return stay because neither leads on to Stem, so A's audio cannot come back to
    // its own key through them.
    EXPECT_EQ(bus_texts(m.project(), { m.a }), (Texts{ "Reverb  (2)", "Return  (0)" }));
    EXPECT_EQ(bus_texts(m.project(), { m.b }), (Texts{ "Reverb  (2)", "Stem  (1)", "Sub  (0)", "Return  (0)" }))
        << "a key of A's is no loop for B";
}

TEST(OutputMenu, CountLabelAndTickFollowTheFirstTrack) {
    Mix m;
    std::vector<std::uint64_t> tracks{ m.a };
    // Holds tracks by reference, so assigning a new list before the next draw changes what the
    // menu is about without building another body.
    const Harness::Body body = [&](editors::Ui& ui) { output_menu(ui, m.doc, m.project(), tracks); };
    m.draw(body);
    // The heading with the count is for several tracks only; a single track gets the rows without
    // it.
    EXPECT_FALSE(m.shows("Output of"));
    EXPECT_TRUE(m.shows("New bus for 1 track(s)"));
    tracks = { m.a, m.c, m.b };
    m.draw(body);
    EXPECT_TRUE(m.shows("Output of 3 tracks"));
    EXPECT_TRUE(m.shows("New bus for 3 track(s)"));
    tracks = { 999 };
    m.draw(body);
    EXPECT_FALSE(m.shows("Master")) << "nothing for a track that is gone";
}

TEST(OutputMenu, ChoicesAreOutputStepsAndTheCurrentOnesRecordNothing) {
    Mix m;
    std::vector<std::uint64_t> tracks{ m.a };
    std::optional<std::string> said;
    // Keeps the latest message the menu returned in any frame. It is checked once at the end, so a
    // refusal from any of the choices below would show up there.
    const Harness::Body body = [&](editors::Ui& ui) {
        if (auto text = output_menu(ui, m.doc, m.project(), tracks))
            said = text;
    };
    m.choose(body, "Reverb  (2)");
    EXPECT_EQ(m.steps(), 0u) << "the current output";
    // This choice clears master_send and leaves parent alone, so the track still remembers Reverb
    // while it has no output.
    m.choose(body, "No output");
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_label(), "Output");
    EXPECT_FALSE(m.track(m.a).master_send);
    EXPECT_EQ(m.track(m.a).parent, m.reverb) << "the bus is kept";
    m.choose(body, "No output");
    EXPECT_EQ(m.steps(), 1u) << "already off";
    // Master has two things to change here, dropping the bus and turning master_send back on. The
    // count going from 1 to 2 shows that both land in one undo step.
    m.choose(body, "Master");
    ASSERT_EQ(m.steps(), 2u);
    EXPECT_TRUE(m.track(m.a).master_send) << "turned on in the same step";
    EXPECT_FALSE(m.track(m.a).parent);
    tracks = { m.a, m.c };
    m.choose(body, "New bus for 2 track(s)");
    ASSERT_EQ(m.steps(), 3u);
    EXPECT_EQ(m.last_label(), "New bus");
    // The new bus becomes the whole selection, which is how the test learns its id and can compare
    // it with A's parent.
    ASSERT_EQ(m.doc.selected_tracks.size(), 1u);
    EXPECT_EQ(m.track(m.a).parent, m.doc.selected_tracks[0]);
    EXPECT_FALSE(said);
}

TEST(SetTrackOutput, RefusalsKeepOnlyWhatChangedBeforeThem) {
    {
        Mix m;
        // A copy, not a reference, so it still holds the old routing and track count after the
        // refused calls.
        const Project before = m.project();
        // Sub already feeds Stem, so sending Stem into Sub would close a circle. Nothing was
        // changed before the refusal, hence no undo step.
        EXPECT_EQ(set_track_output(m.doc.history, { m.stem }, m.sub), "this routing would create a feedback loop");
        EXPECT_EQ(m.steps(), 0u);
        EXPECT_EQ(m.track(m.stem).parent, before.track(m.stem)->parent);
        EXPECT_EQ(add_bus_for_tracks(m.doc, { 999 }), "unknown track");
        EXPECT_EQ(m.project().tracks.size(), before.tracks.size()) << "no bus made for no track";
        EXPECT_EQ(m.steps(), 0u);
    }
    Mix m;
    // Counts as the first step, so the partly refused routing below is the second. It also gives C
    // a master_send that undo has to bring back as off.
    m.doc.history.edit("Off", std::nullopt, [&](Project& p) { p.track_mut(m.c)->master_send = false; });
    // The tracks are taken in order: C is routed, then 999 stops the call. The error is returned,
    // but C's change stays and is recorded as a step.
    EXPECT_EQ(set_track_output(m.doc.history, { m.c, 999 }, m.reverb), "unknown track");
    ASSERT_EQ(m.steps(), 2u);
    EXPECT_EQ(m.last_label(), "Output");
    EXPECT_EQ(m.track(m.c).parent, m.reverb) << "routed before the refusal";
    // One undo takes back the routing alone. C loses the bus but keeps the master_send set by the
    // step before, and A's output from the fixture is untouched.
    m.doc.history.undo();
    EXPECT_FALSE(m.track(m.c).parent);
    EXPECT_FALSE(m.track(m.c).master_send);
    EXPECT_EQ(m.track(m.a).parent, m.reverb);
}

TEST(OutputLabel, NamesTheBusOrTheMasterOrNoOutput) {
    Mix m;
    const Project& p = m.project();
    EXPECT_EQ(output_label(p.tracks, m.track(m.a)), "Reverb");
    EXPECT_EQ(output_label(p.tracks, m.track(m.c)), "Master");
    // A copy, so the made-up parent reaches output_label without changing the document. With no
    // track 999 to name, the label falls back to what master_send says: first Master, then No
    // output.
    Track gone = m.track(m.a);
    gone.parent = 999;
    EXPECT_EQ(output_label(p.tracks, gone), "Master") << "a deleted bus";
    gone.master_send = false;
    EXPECT_EQ(output_label(p.tracks, gone), "No output");
}

TEST(Buses, NumberedNamesFillTheFirstGapAndAnUnanchoredBusGoesLast) {
    Rig rig;
    Project p = Project::create("Buses", 48000);
    // Neither track is turned into a bus here, so the free number is found by name alone: 1 and 3
    // are taken, which makes the new one "Bus 2".
    p.add_track("Bus 1");
    p.add_track("Bus 3");
    p.add_track("Lead");
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    doc.poll();
    // Set so the test can see add_bus clear it. No track is selected, so there is none to place
    // the bus after and it goes to the end of the list.
    doc.master_selected = true;
    add_bus(doc);
    const Project& now = doc.project();
    ASSERT_EQ(now.tracks.size(), 4u);
    EXPECT_EQ(now.tracks.back()->name, "Bus 2");
    EXPECT_EQ(now.tracks.back()->kind, TrackKind::Bus);
    EXPECT_EQ(doc.selected_tracks, std::vector<std::uint64_t>{ now.tracks.back()->id });
    EXPECT_FALSE(doc.master_selected);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Add bus");
}

// VCA 1 and the audio tracks A and B.
struct Vcas : Mix {
    std::uint64_t vca = 0;
    Vcas() {
        // This setup is itself an undo step, so tests on this fixture compare with a count taken
        // beforehand rather than with zero.
        doc.history.edit("Setup", std::nullopt, [&](Project& p) {
            vca = p.add_track("VCA 1");
            p.track_mut(vca)->kind = TrackKind::Vca;
        });
    }
};

TEST(VcaMenu, ExplainsWithoutVcasAndAssignsOnlyTracksThatAreNotVcas) {
    {
        Mix m;
        m.draw([&](editors::Ui&) { vca_menu({}, std::nullopt, m.doc.history, { m.a }); });
        EXPECT_TRUE(m.shows("No VCA yet: Track \xE2\x80\xBA Add VCA"));
    }
    Vcas m;
    const Harness::Body body = [&](editors::Ui&) {
        // Reads the project again in each frame, so the current VCA follows the last edit. The
        // targets mix in the VCA itself and an unknown id; both are passed over while A and B are
        // assigned in a single step.
        vca_menu({ m.project().track(m.vca) }, m.track(m.a).vca, m.doc.history, { m.vca, m.a, 999, m.b });
    };
    m.draw(body);
    EXPECT_FALSE(m.shows("No VCA yet"));
    const std::size_t before = m.steps();
    m.choose(body, "VCA 1");
    ASSERT_EQ(m.steps(), before + 1);
    EXPECT_EQ(m.last_label(), "Assign VCA");
    EXPECT_EQ(m.track(m.a).vca, m.vca);
    EXPECT_EQ(m.track(m.b).vca, m.vca);
    EXPECT_FALSE(m.track(m.vca).vca) << "a VCA never on itself";
    m.choose(body, "None");
    EXPECT_FALSE(m.track(m.a).vca);
    EXPECT_FALSE(m.track(m.b).vca);
}

TEST(GroupMenu, NewGroupJoinMovesAndLeavingKeepsTheEmptyGroup) {
    Mix m;
    m.doc.history.edit("Setup", std::nullopt, [&](Project& p) {
        p.groups.push_back(TrackGroup{});
        p.groups.back().name = "Alpha";
        p.groups.back().tracks = { m.a };
        p.groups.push_back(TrackGroup{});
        p.groups.back().name = "Beta";
    });
    std::vector<std::uint64_t> targets{ m.a };
    // The index of the first group that holds A, or nothing when it is in none. The menu takes it
    // as the current group, so it has to be worked out again after each edit.
    const auto clicked_group = [&]() -> std::optional<std::size_t> {
        const auto& g = m.project().groups;
        for (std::size_t i = 0; i < g.size(); ++i)
            if (std::find(g[i].tracks.begin(), g[i].tracks.end(), m.a) != g[i].tracks.end())
                return i;
        return std::nullopt;
    };
    const Harness::Body body = [&](editors::Ui&) {
        // Rebuilt in every frame from the document, so the names stay in step with the group
        // indices that clicked_group returns.
        std::vector<std::string> names;
        for (const TrackGroup& g : m.project().groups)
            names.push_back(g.name);
        group_menu(targets, m.doc, names, clicked_group());
    };
    m.draw(body);
    EXPECT_TRUE(m.shows("New group with this track"));
    m.choose(body, "Beta");
    EXPECT_EQ(m.last_label(), "Join group");
    // Joining Beta also removes A from Alpha, so the track is never in both groups after the move.
    EXPECT_TRUE(m.project().groups[0].tracks.empty()) << "out of Alpha";
    EXPECT_EQ(m.project().groups[1].tracks, std::vector<std::uint64_t>{ m.a });
    m.choose(body, "No group");
    EXPECT_EQ(m.last_label(), "Leave group");
    ASSERT_EQ(m.project().groups.size(), 2u) << "the emptied group stays";
    EXPECT_TRUE(m.project().groups[1].tracks.empty());
    // The body sees this through its reference. With two targets the row for a new group changes
    // its text, and the group made holds both tracks in the given order.
    targets = { m.a, m.b };
    m.choose(body, "New group from the selected tracks");
    ASSERT_EQ(m.project().groups.size(), 3u);
    EXPECT_EQ(m.project().groups[2].tracks, targets);
}

} // namespace
} // namespace orvella::ui
