// The add-send menu on a real document: whose sends it adds and what it
// counts, which destinations it lists or disables, the new effect bus with
// its name, sends, selection and cut outputs undone in one step, the cut
// switch shared by every strip's menu, and a refused sender keeping its
// output.

#include "mixer/add_send_menu.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/popup_rig.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using test::Rig;

// Kick, Snare, Bus 1, Bus 3 and a VCA; Snare is routed into Bus 3, and
// Kick already sends to Bus 1.
struct Menu {
    Rig rig;
    std::uint64_t kick = 0, snare = 0, bus1 = 0, bus3 = 0, vca = 0;
    Document doc;
    PaneState view;
    test::PopupRig popup;
    std::uint64_t clicked = 0;

    Menu() : doc(make(rig, *this)) {
        doc.poll();
        clicked = kick;
        popup.draw = [this](editors::Ui& ui) { add_send_menu(view, ui, doc, doc.project(), clicked); };
    }
    static Document make(Rig& rig, Menu& m) {
        Project p = Project::create("Menu", 48000);
        m.kick = p.add_track("Kick");
        m.snare = p.add_track("Snare");
        m.bus1 = p.add_track("Bus 1");
        m.bus3 = p.add_track("Bus 3");
        m.vca = p.add_track("VCA 1");
        p.track_mut(m.bus1)->kind = TrackKind::Bus;
        p.track_mut(m.bus3)->kind = TrackKind::Bus;
        p.track_mut(m.vca)->kind = TrackKind::Vca;
        EXPECT_EQ(p.set_output(m.snare, m.bus3), RoutingError::Ok);
        EXPECT_EQ(p.add_send(m.kick, m.bus1), RoutingError::Ok);
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    bool shows(std::string_view text) {
        popup.settle();
        return test::painted_text(popup.h.record(popup.body()), text) != nullptr;
    }
};

std::vector<std::uint64_t> ids(const std::vector<SendCandidate>& list) {
    std::vector<std::uint64_t> out;
    for (const SendCandidate& c : list)
        out.push_back(c.track);
    return out;
}

TEST(AddSendMenu, SourcesAndTheirCount) {
    Menu m;
    EXPECT_EQ(add_send_sources(m.doc, m.doc.project(), m.kick), std::vector<std::uint64_t>{ m.kick });
    EXPECT_FALSE(m.shows("tracks selected"));
    m.doc.selected_tracks = { m.kick, m.vca, m.snare };
    EXPECT_EQ(add_send_sources(m.doc, m.doc.project(), m.kick), (std::vector<std::uint64_t>{ m.kick, m.snare }));
    EXPECT_TRUE(m.shows("2 tracks selected"));
    EXPECT_EQ(add_send_sources(m.doc, m.doc.project(), m.bus1), std::vector<std::uint64_t>{ m.bus1 })
        << "a click outside the selection acts on its own track";
}

TEST(AddSendMenu, CandidatesPutBusesFirstSkipFullySentOnesAndDisableLoops) {
    Menu m;
    // Kick alone: Bus 1 already has its send; the VCA is never listed.
    EXPECT_EQ(ids(send_candidates(m.doc.project(), { m.kick })), (std::vector<std::uint64_t>{ m.bus3, m.snare }));
    // Kick and Snare: Bus 1 still takes Snare; Bus 3 reaches... nothing,
    // but Snare feeds it, and a send from Snare to Bus 3 is fine.
    const std::vector<SendCandidate> both = send_candidates(m.doc.project(), { m.kick, m.snare });
    ASSERT_EQ(ids(both), (std::vector<std::uint64_t>{ m.bus1, m.bus3 }));
    EXPECT_EQ(both[0].senders, std::vector<std::uint64_t>{ m.snare });
    // From Bus 3, Snare (which feeds it) is listed but every sender would
    // close a loop.
    const std::vector<SendCandidate> from_bus = send_candidates(m.doc.project(), { m.bus3 });
    const auto snare = std::find_if(from_bus.begin(), from_bus.end(), [&](const SendCandidate& c) { return c.track == m.snare; });
    ASSERT_NE(snare, from_bus.end());
    EXPECT_TRUE(snare->senders.empty());
    m.clicked = m.bus3;
    EXPECT_TRUE(m.shows("Snare"));
    m.popup.h.move_to(m.popup.at("Snare").center());
    m.popup.h.frames_until_idle(m.popup.body());
    const ImDrawData* d = m.popup.h.frame(m.popup.body());
    EXPECT_FALSE(test::drawn_text(d, "Would create a feedback loop").empty());
    m.popup.click("Snare");
    EXPECT_TRUE(m.track(m.bus3).sends.empty()) << "disabled";
}

TEST(AddSendMenu, ASendIntoWhatKeysTheSendersSidechainIsDisabled) {
    Menu m;
    // Kick's compressor listens to Bus 3, which Snare feeds.
    m.doc.history.edit("Key", std::nullopt, [&](Project& p) {
        const std::uint64_t comp = *p.add_insert(ChainOwner::track(m.kick), "compressor", {});
        EXPECT_EQ(p.set_sidechain(ChainOwner::track(m.kick), comp, m.bus3), RoutingError::Ok);
    });
    const std::vector<SendCandidate> from_kick = send_candidates(m.doc.project(), { m.kick });
    ASSERT_EQ(ids(from_kick), (std::vector<std::uint64_t>{ m.bus3, m.snare }));
    EXPECT_TRUE(from_kick[0].senders.empty());
    EXPECT_TRUE(from_kick[1].senders.empty());
    EXPECT_TRUE(m.shows("Bus 3"));
    m.popup.click("Bus 3");
    EXPECT_EQ(m.track(m.kick).sends.size(), 1u) << "disabled: only the send to Bus 1";
}

TEST(AddSendMenu, NewEffectBusTakesTheFreeNameSendsFromEverySourceAndIsSelectedAlone) {
    Menu m;
    m.doc.selected_tracks = { m.kick, m.snare };
    m.doc.master_selected = true;
    m.popup.settle();
    m.popup.click("New effect bus");
    EXPECT_FALSE(m.popup.shown) << "the menu closes";
    ASSERT_EQ(m.doc.history.undo_stack.back().label, "New effect bus");
    ASSERT_EQ(m.doc.selected_tracks.size(), 1u);
    const Track& bus = m.track(m.doc.selected_tracks.front());
    EXPECT_EQ(bus.name, "Bus 2");
    EXPECT_EQ(bus.kind, TrackKind::Bus);
    EXPECT_FALSE(m.doc.master_selected);
    for (const std::uint64_t source : { m.kick, m.snare }) {
        ASSERT_FALSE(m.track(source).sends.empty());
        EXPECT_EQ(m.track(source).sends.back(), (TrackSend{ bus.id, 0.0f, false, false }));
        EXPECT_TRUE(m.track(source).master_send) << "the cut switch is off";
    }
}

TEST(AddSendMenu, TheCutSwitchIsSharedAndOneUndoTakesBackTheBusAndTheOutputs) {
    Menu m;
    m.popup.settle();
    const ImDrawData* d = m.popup.h.frame(m.popup.body());
    const editors::Vec2 box = test::text_point(d, "Cut the output to the master");
    m.popup.h.click({ box.x + 5.0f, box.y + 4.0f });
    m.popup.h.frames_until_idle(m.popup.body());
    EXPECT_TRUE(add_send_cut_switch(m.popup.h.ui()));
    // Another strip's menu shows it set.
    m.clicked = m.snare;
    m.popup.open_once = true;
    m.popup.settle();
    EXPECT_TRUE(add_send_cut_switch(m.popup.h.ui()));

    m.doc.selected_tracks = { m.kick, m.snare };
    const Project before = m.doc.project();
    m.popup.click("New effect bus");
    EXPECT_FALSE(m.track(m.kick).master_send);
    EXPECT_FALSE(m.track(m.snare).master_send);
    EXPECT_EQ(m.doc.history.undo(), "New effect bus");
    EXPECT_TRUE(m.doc.project() == before) << "outputs back, bus gone, in one step";
}

TEST(AddSendMenu, ARefusedSenderKeepsItsOutputToTheMaster) {
    Menu m;
    // Bus 3 sends into Snare, which feeds Bus 3: refused, and Kick's send
    // goes in. Only Kick loses its output.
    add_sends(m.view, m.doc, m.snare, { m.bus3, m.kick }, true);
    EXPECT_EQ(m.view.mixer_notice.value_or(""), "this routing would create a feedback loop");
    EXPECT_TRUE(m.track(m.bus3).master_send) << "it would have gone silent";
    EXPECT_TRUE(m.track(m.bus3).sends.empty());
    EXPECT_FALSE(m.track(m.kick).master_send);
    EXPECT_EQ(m.doc.history.undo_stack.back().label, "Add send");
}

TEST(AddSendMenu, AListClickSendsFromEverySenderAndCloses) {
    Menu m;
    m.doc.selected_tracks = { m.kick, m.snare };
    m.popup.settle();
    m.popup.click("Bus 1");
    EXPECT_FALSE(m.popup.shown);
    EXPECT_EQ(m.doc.history.undo_stack.back().label, "Add send");
    EXPECT_EQ(m.track(m.snare).sends.size(), 1u);
    EXPECT_EQ(m.track(m.kick).sends.size(), 1u) << "Kick already sent there";
    EXPECT_FALSE(m.view.mixer_notice);
}

} // namespace
} // namespace orvella::ui
