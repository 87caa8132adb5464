// The send settings dialog and "Cannot do this" on a real document: the
// destinations offered, a missing destination, one undo step per level
// drag, the position and its note, a retarget that keeps the send's
// settings and place, and the ways the dialog closes.

#include "mixer/send_settings.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"

#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;
using test::Rig;

// The choices as a set, and whether the buses come before the rest.
std::pair<std::set<std::uint64_t>, bool> choices(const Project& p, std::uint64_t source, std::uint64_t current) {
    const std::vector<std::uint64_t> list = send_destination_choices(p, source, current);
    const bool buses_first = std::is_partitioned(list.begin(), list.end(),
                                                 [&](std::uint64_t id) { return p.track(id)->kind == TrackKind::Bus; });
    return { { list.begin(), list.end() }, buses_first };
}

// Kick sends to Reverb (pre-fader, muted, at -12 dB) and to Delay; Snare
// is routed into Group, which Kick may not feed back; a VCA and an Echo
// bus are there to be left out or chosen.
struct Dialog : test::DrawnFrames {
    Rig rig;
    std::uint64_t kick = 0, snare = 0, group = 0, reverb = 0, delay = 0, echo = 0, vca = 0;
    Document doc;
    PaneState view;

    Dialog() : DrawnFrames({ 900, 700 }), doc(make(rig, *this)) {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        doc.poll();
    }
    static Document make(Rig& rig, Dialog& d) {
        Project p = Project::create("Dialog", 48000);
        d.kick = p.add_track("Kick");
        d.snare = p.add_track("Snare");
        d.group = p.add_track("Group");
        d.reverb = p.add_track("Reverb");
        d.delay = p.add_track("Delay");
        d.echo = p.add_track("Echo");
        d.vca = p.add_track("VCA 1");
        for (const std::uint64_t bus : { d.group, d.reverb, d.delay, d.echo })
            p.track_mut(bus)->kind = TrackKind::Bus;
        p.track_mut(d.vca)->kind = TrackKind::Vca;
        EXPECT_EQ(p.set_output(d.kick, d.group), RoutingError::Ok);
        EXPECT_EQ(p.add_send(d.kick, d.reverb), RoutingError::Ok);
        EXPECT_EQ(p.add_send(d.kick, d.delay), RoutingError::Ok);
        TrackSend& s = p.track_mut(d.kick)->sends.front();
        s.pre_fader = s.mute = true;
        s.gain_db = -12.0f;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    Harness::Body body() {
        return [this](editors::Ui& ui) { mixer_dialogs(view, ui, doc); };
    }
    void draw() { DrawnFrames::draw(body()); }
    void choose(std::string_view text) { DrawnFrames::choose(body(), text); }
    std::string last_label() const { return doc.history.undo_stack.empty() ? "" : doc.history.undo_stack.back().label; }
};

TEST(SendSettings, TheDestinationListLeavesOutVcasTheSourceItsFeedersAndOtherTargets) {
    Dialog d;
    // Kick feeds Group; Snare feeds nothing of Kick's; Delay is another send.
    using Set = std::set<std::uint64_t>;
    EXPECT_EQ(choices(d.doc.project(), d.kick, d.reverb), std::pair(Set{ d.group, d.reverb, d.echo, d.snare }, true));
    // Group's choices: Kick feeds it, so Kick is out.
    EXPECT_EQ(choices(d.doc.project(), d.group, d.echo), std::pair(Set{ d.reverb, d.delay, d.echo, d.snare }, true));

    const std::pair<const char*, const char*> messages[] = {
        { "this routing would create a feedback loop", "This routing would create a feedback loop" },
        { "the send already exists", "The send already exists" },
        { "", "" },
        { "\xC3\xA9tat", "\xC3\xA9tat" },
    };
    for (const auto& [refusal, shown] : messages)
        EXPECT_EQ(routing_error_message(refusal), shown);
}

TEST(SendSettings, TheDialogShowsTheRouteAndAMissingDestinationAsAQuestionMark) {
    Dialog d;
    d.view.send_settings = { d.kick, d.reverb };
    d.draw();
    EXPECT_TRUE(d.shows("Send of Kick"));
    EXPECT_TRUE(d.shows("Part of the signal of Kick, sent to Reverb"));
    EXPECT_TRUE(d.shows("PRE"));
    EXPECT_TRUE(d.shows("The level does not follow the fader"));
    EXPECT_TRUE(d.shows("-12.0 dB"));

    d.doc.history.edit("Orphan", std::nullopt,
                       [&](Project& p) { p.track_mut(d.kick)->sends.push_back({ 999, -3.0f, false, false }); });
    ASSERT_EQ(d.track(d.kick).sends.size(), 3u) << "a send to a track that is gone";
    d.view.send_settings = { d.kick, 999 };
    d.draw();
    EXPECT_TRUE(d.shows("Part of the signal of Kick, sent to ?"));
    EXPECT_GE(test::drawn_text(d.last, "?").size(), 2u) << "in the route box and the combo box";
}

TEST(SendSettings, EachLevelDragIsOneStep) {
    Dialog d;
    d.doc.history.edit("Level", std::nullopt, [&](Project& p) { p.track_mut(d.kick)->sends[1].gain_db = -10.0f; });
    d.view.send_settings = { d.kick, d.delay };
    d.draw();
    ASSERT_TRUE(d.shows("-10.0 dB"));
    // The slider follows its 200 × 24 label cell and 8 points of space;
    // its grab runs over the middle 178 points of its 200.
    const Vec2 text = test::text_point(d.last, "-10.0 dB");
    const float left = test::drawn_text(d.last, "Level").back().x + 208.0f;
    const auto x_of = [&](float db) { return left + 11.0f + 178.0f * (db + 60.0f) / 72.0f; };
    const std::size_t before = d.doc.history.undo_stack.size();
    d.h.drag({ x_of(-10.0f), text.y }, { x_of(-3.0f), text.y }, 12);
    d.draw();
    EXPECT_EQ(d.doc.history.undo_stack.size(), before + 1);
    EXPECT_EQ(d.last_label(), "Send level");
    EXPECT_NEAR(d.track(d.kick).sends[1].gain_db, -3.0f, 1.0f);
    d.h.time_step(1.0f);
    d.draw();
    d.h.time_step(1.0f / 60.0f);
    d.h.drag({ x_of(-3.0f), text.y }, { x_of(-20.0f), text.y }, 12);
    d.draw();
    EXPECT_EQ(d.doc.history.undo_stack.size(), before + 2) << "a second drag, a second step";
}

TEST(SendSettings, PositionMuteAndARetargetThatKeepsTheSendsSettingsAndPlace) {
    Dialog d;
    d.view.send_settings = { d.kick, d.delay };
    d.draw();
    EXPECT_FALSE(d.shows("PRE"));
    EXPECT_TRUE(d.shows("The level follows the fader"));
    d.choose("Pre-fader");
    EXPECT_EQ(d.last_label(), "Send position");
    EXPECT_TRUE(d.track(d.kick).sends[1].pre_fader);
    d.draw();
    EXPECT_TRUE(d.shows("PRE"));
    EXPECT_TRUE(d.shows("The level does not follow the fader"));
    d.choose("Muted");
    EXPECT_EQ(d.last_label(), "Mute send");
    EXPECT_TRUE(d.track(d.kick).sends[1].mute);

    // Reverb's send (pre-fader, muted, -12 dB, first) moves to Echo.
    d.view.send_settings = { d.kick, d.reverb };
    d.draw();
    const Vec2 combo = test::drawn_text(d.last, "Reverb").back();
    d.h.click(combo);
    d.draw();
    d.choose("Echo");
    EXPECT_EQ(d.last_label(), "Send destination");
    ASSERT_EQ(d.track(d.kick).sends.size(), 2u);
    EXPECT_EQ(d.track(d.kick).sends.front(), (TrackSend{ d.echo, -12.0f, true, true }));
    ASSERT_TRUE(d.view.send_settings);
    EXPECT_EQ(d.view.send_settings->second, d.echo) << "the dialog follows the send";
    EXPECT_FALSE(d.view.mixer_notice);
}

TEST(SendSettings, RemovingTheSendOrUndoingItAwayClosesTheDialog) {
    Dialog d;
    d.view.send_settings = { d.kick, d.delay };
    d.choose("Remove the send");
    EXPECT_EQ(d.last_label(), "Remove send");
    EXPECT_EQ(d.track(d.kick).sends.size(), 1u);
    EXPECT_FALSE(d.view.send_settings);

    d.doc.history.edit("Add send", std::nullopt, [&](Project& p) { return p.add_send(d.snare, d.echo); });
    d.view.send_settings = { d.snare, d.echo };
    d.draw();
    EXPECT_TRUE(d.shows("Send of Snare"));
    d.doc.history.undo();
    d.draw();
    EXPECT_FALSE(d.view.send_settings);
    EXPECT_FALSE(d.shows("Send of Snare"));

    d.view.mixer_notice = "this routing would create a feedback loop";
    d.choose("OK");
    EXPECT_FALSE(d.view.mixer_notice);
    EXPECT_FALSE(d.shows("Cannot do this"));
}

} // namespace
} // namespace orvella::ui
