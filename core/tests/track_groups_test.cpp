// Grouped edits and the widening of edit selections.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

using Ids = std::vector<std::uint64_t>;

// Tracks a, b, c, d; a and b (and c) in a group linking everything.
struct Grouped {
    Project p = Project::create("p", 48000);
    std::uint64_t a, b, c, d;

    // `d` stays outside the group, to show that an edit does not spill over. With the properties
    // linked from the start, a test can switch off just the one it is about.
    Grouped() {
        a = p.add_track("a");
        b = p.add_track("b");
        c = p.add_track("c");
        d = p.add_track("d");
        p.groups.push_back(TrackGroup{ .name = "g",
                                       .tracks = { a, b, c },
                                       .active = true,
                                       .gain = true,
                                       .mute = true,
                                       .solo = true,
                                       .arm = true,
                                       .pan = true,
                                       .sends = true,
                                       .fx = true,
                                       .automation = true,
                                       .polarity = true,
                                       .edit = true });
    }
    Track& mut(std::uint64_t id) { return *p.track_mut(id); }
    const Track& at(std::uint64_t id) const { return *p.track(id); }
};

// The first group that holds the track decides alone. If it is inactive or does not link the
// property, a later group that would link it is not tried.
TEST(TrackGroups, LinkedMembersFollowTheFirstGroupOnly) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and get the fixture
        // passed in.
        void (*setup)(Grouped&);
        bool linked;
    };
    const Case cases[] = {
        { "linked", [](Grouped&) {}, true },
        { "groups off", [](Grouped& g) { g.p.groups_off = true; }, false },
        { "inactive", [](Grouped& g) { g.p.groups[0].active = false; }, false },
        { "property not linked", [](Grouped& g) { g.p.groups[0].gain = false; }, false },
        { "second group not consulted",
          [](Grouped& g) {
              g.p.groups[0].active = false;
              // This group would link `a` with `d`, so `d` in the result would mean that the
              // search had gone on past the first group.
              g.p.groups.push_back(TrackGroup{ .tracks = { g.a, g.d }, .active = true, .gain = true });
          },
          false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grouped g;
        c.setup(g);
        // The track asked about is not in its own result, and the others keep the group's order.
        EXPECT_EQ(g.p.linked_group_members(g.a, GroupProperty::Gain),
                  c.linked ? (Ids{ g.b, g.c }) : Ids{});
    }
    Grouped g;
    // `a` is listed twice, and both entries must be left out of its own result.
    g.p.groups[0].tracks = { g.b, g.a, g.c, g.a };
    EXPECT_EQ(g.p.linked_group_members(g.a, GroupProperty::Pan), (Ids{ g.b, g.c }));
    EXPECT_TRUE(g.p.linked_group_members(g.d, GroupProperty::Pan).empty());
}

// Members move by the change in the edited track, not to its value. Going from 0 to 6 is +6, so a
// member at 10 would reach 16 and stops at 12; going from 0 to -10 takes -140 to -150, which stops
// at -144.
TEST(TrackGroups, GainMovesMembersByTheSameAmountClampingOnlyThem) {
    struct Case {
        float track, member, set;
        float member_after;
    };
    const Case cases[] = {
        { 0.0f, 10.0f, 6.0f, 12.0f },    // +6 stops at 12
        { 0.0f, -3.0f, 20.0f, 12.0f },   // the track itself keeps 20
        { 0.0f, -140.0f, -10.0f, -144.0f },
        { -6.0f, -6.0f, -3.0f, -3.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Grouped g;
        g.mut(g.a).gain_db = c.track;
        g.mut(g.b).gain_db = c.member;
        // A value other than the default on the outsider makes an unwanted change to it visible.
        g.mut(g.d).gain_db = 1.0f;
        g.p.set_gain_grouped(g.a, {}, c.set);
        EXPECT_EQ(g.at(g.a).gain_db, c.set);
        EXPECT_EQ(g.at(g.b).gain_db, c.member_after);
        EXPECT_EQ(g.at(g.d).gain_db, 1.0f);
    }

    Grouped g;
    // With groups off, only the tracks passed in the list follow, so `b` stays at 0.
    g.p.groups_off = true;
    // The list names the edited track itself, one track twice and an unknown id. `d` goes from 0
    // to 3; applying the change per entry would give 6.
    g.p.set_gain_grouped(g.a, { g.d, g.a, g.d, 999 }, 3.0f);
    EXPECT_EQ(g.at(g.a).gain_db, 3.0f);
    EXPECT_EQ(g.at(g.b).gain_db, 0.0f);
    EXPECT_EQ(g.at(g.d).gain_db, 3.0f); // once, though named twice
}

// The shift is 1.5 from the centre. `b` would reach 2.3 and `d` 1.5, so both stop at 1, while `c`
// lands on 1 exactly. The edited track keeps the value it was given, even outside the range.
TEST(TrackGroups, PanMovesMembersWithinTheRange) {
    Grouped g;
    g.mut(g.b).pan = 0.8f;
    g.mut(g.c).pan = -0.5f;
    g.p.set_pan_grouped(g.a, { g.d }, 1.5f);
    EXPECT_EQ(g.at(g.a).pan, 1.5f);
    EXPECT_EQ(g.at(g.b).pan, 1.0f);
    EXPECT_EQ(g.at(g.c).pan, 1.0f);
    EXPECT_EQ(g.at(g.d).pan, 1.0f);
    Project before = g.p;
    // Without a valid edited track there is no difference to apply, so the listed `b` does not
    // move either.
    g.p.set_pan_grouped(999, { g.b }, 0.0f);
    EXPECT_EQ(g.p, before);
}

// The level rises by 6, from -10 to -4, and `b` goes from 8 to 14 and stops at 12. `c` is in the
// group but sends to a different target, so its level stays.
TEST(TrackGroups, SendLevelReachesMembersSendingToTheSameTarget) {
    Grouped g;
    g.mut(g.a).sends = { TrackSend{ .target = g.d, .gain_db = -10.0f } };
    g.mut(g.b).sends = { TrackSend{ .target = g.d, .gain_db = 8.0f } };
    g.mut(g.c).sends = { TrackSend{ .target = 77, .gain_db = -20.0f } };
    g.p.set_send_level(g.a, g.d, -4.0f);
    EXPECT_EQ(g.at(g.a).sends[0].gain_db, -4.0f);
    EXPECT_EQ(g.at(g.b).sends[0].gain_db, 12.0f);
    EXPECT_EQ(g.at(g.c).sends[0].gain_db, -20.0f);

    Project before = g.p;
    g.p.set_send_level(g.c, g.d, 0.0f); // no send there: nothing moves
    EXPECT_EQ(g.p, before);
    g.p.groups_off = true;
    g.p.set_send_level(g.a, g.d, 0.0f);
    EXPECT_EQ(g.at(g.a).sends[0].gain_db, 0.0f);
    EXPECT_EQ(g.at(g.b).sends[0].gain_db, 12.0f);
}

TEST(TrackGroups, SwitchesAndAutomationMode) {
    struct Case {
        GroupProperty property;
        // A pointer to the member lets one loop check which field of the track a property
        // switches.
        bool Track::*field;
    };
    const Case cases[] = {
        { GroupProperty::Mute, &Track::mute },   { GroupProperty::Solo, &Track::solo },
        { GroupProperty::Arm, &Track::armed },   { GroupProperty::Fx, &Track::fx_off },
        { GroupProperty::Polarity, &Track::invert },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.property));
        Grouped g;
        // Set through `b`, the second member, to show that the edit need not start at the group's
        // first track.
        g.p.set_grouped_flag(g.b, c.property, true);
        EXPECT_TRUE(g.at(g.a).*c.field);
        EXPECT_TRUE(g.at(g.b).*c.field);
        EXPECT_TRUE(g.at(g.c).*c.field);
        EXPECT_FALSE(g.at(g.d).*c.field);
        // With groups off the switch reaches `b` alone, and the others keep the state set before.
        g.p.groups_off = true;
        g.p.set_grouped_flag(g.b, c.property, false);
        EXPECT_TRUE(g.at(g.a).*c.field);
        EXPECT_FALSE(g.at(g.b).*c.field);
    }
    Grouped g;
    Project before = g.p;
    // Gain and Edit are group properties with no on/off field on the track, so the call ignores
    // them.
    g.p.set_grouped_flag(g.a, GroupProperty::Gain, true);
    g.p.set_grouped_flag(g.a, GroupProperty::Edit, true);
    EXPECT_EQ(g.p, before);

    // Automation mode follows its own link: with it off only `a` changes, and with it on an edit
    // to `c` reaches both other members.
    g.p.groups[0].automation = false;
    g.p.set_automation_mode(g.a, AutomationMode::Touch);
    EXPECT_EQ(g.at(g.a).automation_mode, AutomationMode::Touch);
    EXPECT_EQ(g.at(g.b).automation_mode, AutomationMode::Read);
    g.p.groups[0].automation = true;
    g.p.set_automation_mode(g.c, AutomationMode::Latch);
    EXPECT_EQ(g.at(g.a).automation_mode, AutomationMode::Latch);
    EXPECT_EQ(g.at(g.b).automation_mode, AutomationMode::Latch);
}

// Widening keeps the given ids first, in their order, and appends what the groups add. For `b` and
// `d` that means `a` from the first group, then `c` from the second.
TEST(TrackGroups, EditWidening) {
    Grouped g;
    g.p.groups[0].tracks = { g.a, g.b };
    g.p.groups.push_back(TrackGroup{ .tracks = { g.c, g.d }, .active = true, .edit = true });
    EXPECT_EQ(g.p.group_edit_tracks({ g.b, g.d }), (Ids{ g.b, g.d, g.a, g.c }));
    // Without its edit link the second group adds nothing, but `d` stays because it was asked for.
    g.p.groups[1].edit = false;
    EXPECT_EQ(g.p.group_edit_tracks({ g.d, g.b }), (Ids{ g.d, g.b, g.a }));

    // a: 1000..2000 selected; b holds clips touching it on both sides and overlapping ones.
    auto lay = [&](std::uint64_t track, std::uint64_t start, std::uint64_t length) {
        return *g.p.add_midi_clip(track, start, length, {});
    };
    std::uint64_t chosen = lay(g.a, 1000, 1000);
    lay(g.b, 0, 1000);
    std::uint64_t inner = lay(g.b, 1500, 100);
    lay(g.b, 2000, 500);
    // This clip runs from 999 to 1001 and overlaps the selection by one sample, which is enough.
    // Clips that end at 1000 or start at 2000 only touch it and are left out.
    std::uint64_t across = lay(g.b, 999, 2);
    std::uint64_t elsewhere = lay(g.c, 1000, 1000);
    // The added clips come in lane order, so `across` precedes `inner` although it was made later.
    // The unknown id 12345 is kept and adds nothing.
    EXPECT_EQ(g.p.group_edit_selection({ chosen, 12345 }), (Ids{ chosen, 12345, across, inner }));
    // `inner` is already selected, so it is not added a second time.
    EXPECT_EQ(g.p.group_edit_selection({ chosen, inner }), (Ids{ chosen, inner, across }));
    // The clip's track is in the second group, whose edit link is now off, so the selection stays
    // as given.
    EXPECT_EQ(g.p.group_edit_selection({ elsewhere }), Ids{ elsewhere });
    // With groups off, both calls return just what they were given.
    g.p.groups_off = true;
    EXPECT_EQ(g.p.group_edit_selection({ chosen }), Ids{ chosen });
    EXPECT_EQ(g.p.group_edit_tracks({ g.a }), Ids{ g.a });
}

} // namespace
} // namespace orvella
