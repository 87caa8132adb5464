/*
 * Pins down how rows become family buses in three steps: planning which tracks belong together,
 * wording that plan for the user, and creating the buses in a project. The planning and summary
 * tests wrap hand-made rows with grouped() and read the result without touching a Project. The
 * last test skips planning and hands a written plan to create_family_buses, so the new buses and
 * the parents of their members can be checked directly. The tests share no state, since each one
 * builds its own rows or project.
 */
#include "windows/prepare_window/families.hpp"

#include "support/prepare_rows.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Kind = dsp::TrackRole::Kind;
using test::ready_row;

// Switches grouping on and leaves the other fields at their defaults, including the bus_order that
// OrderAndGroupingSwitch edits later.
ExpressMixState grouped(std::vector<ExpressMixRow> rows) {
    ExpressMixState state;
    state.group_buses = true;
    state.rows = std::move(rows);
    return state;
}

TEST(FamilyBuses, PlanGathersFamiliesOfTwoOrMore) {
    struct Case {
        const char* what;
        std::vector<ExpressMixRow> rows;
        std::vector<PlannedBus> plan;
    };
    ExpressMixRow off = ready_row(12, "Gtr 3", Kind::AcousticGuitar);
    off.include = false;
    ExpressMixRow in_bus = ready_row(21, "Pad", Kind::Synth);
    // A baseline parent marks the track as already sitting in a bus, so Synth 20 is left alone and
    // one free track makes no family.
    in_bus.baseline.parent = 99;
    ExpressMixRow waiting = ready_row(22, "Lead synth", Kind::Synth);
    // Listened is not yet Ready, so this row must not count towards the two tracks a family needs.
    waiting.status = RowStatus::Listened;
    ExpressMixRow bus_row = ready_row(23, "Keys bus", Kind::Keys);
    // Keys and synths share a family, so without its bus contents this row would pair with Synth
    // 20 and produce a plan.
    bus_row.bus = BusContents{ .members = { 1, 2 }, .count = 0 };
    // Expected ids follow the plan's order, not the row order: the drum rows arrive as 7, 5, 6 and
    // come out as kick 6, snare 5, overheads 7. Electric and acoustic guitars count as one family,
    // while the lead and backing vocals each stay alone and give an empty plan.
    const std::vector<Case> cases{
        { "two guitars, a bass and a vocal",
          { ready_row(1, "Gtr L", Kind::ElectricGuitar), ready_row(2, "Bass", Kind::Bass),
            ready_row(3, "Gtr R", Kind::ElectricGuitar), ready_row(4, "Lead", Kind::VocalFemale) },
          { { "guitars", { 1, 3 } } } },
        { "drum pieces in role order",
          { ready_row(7, "OH", Kind::Overheads), ready_row(5, "Snare", Kind::Snare), ready_row(6, "Kick", Kind::Kick) },
          { { "drums", { 6, 5, 7 } } } },
        { "lead and backing vocals are two families",
          { ready_row(1, "Lead", Kind::VocalMale), ready_row(2, "Choir", Kind::BackingVocals) },
          {} },
        { "a guitar switched off",
          { ready_row(10, "Gtr 1", Kind::ElectricGuitar), off, ready_row(11, "Gtr 2", Kind::AcousticGuitar) },
          { { "guitars", { 10, 11 } } } },
        { "a synth already in the user's bus", { ready_row(20, "Synth", Kind::Synth), in_bus }, {} },
        { "a synth still listening", { ready_row(20, "Synth", Kind::Synth), waiting }, {} },
        { "a bus row is not a member", { ready_row(20, "Synth", Kind::Synth), bus_row }, {} },
        { "other belongs to no family",
          { ready_row(30, "Thing", Kind::Other), ready_row(31, "Thing 2", Kind::Other) },
          {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plan_family_buses(grouped(c.rows)), c.plan);
    }
}

TEST(FamilyBuses, OrderAndGroupingSwitch) {
    ExpressMixState state = grouped({ ready_row(1, "Kick", Kind::Kick), ready_row(2, "Bass DI", Kind::Bass),
                                      ready_row(3, "Snare", Kind::Snare), ready_row(4, "Bass amp", Kind::Bass) });
    const std::vector<PlannedBus> by_default{ { "drums", { 1, 3 } }, { "bass", { 2, 4 } } };
    EXPECT_EQ(plan_family_buses(state), by_default);

    // Erasing before inserting keeps the key from being listed twice; the rows stay the same, so
    // only the order of the two buses may change.
    std::erase(state.bus_order, "bass");
    state.bus_order.insert(state.bus_order.begin(), "bass");
    const std::vector<PlannedBus> bass_first{ { "bass", { 2, 4 } }, { "drums", { 1, 3 } } };
    EXPECT_EQ(plan_family_buses(state), bass_first);

    // The rows could still form two buses, so the empty plan comes from the switch alone, and the
    // summary differs from the one for rows without a family.
    state.group_buses = false;
    EXPECT_TRUE(plan_family_buses(state).empty());
    EXPECT_EQ(bus_plan_summary(state, true), "The tracks stay where they are.");
}

TEST(FamilyBuses, Summary) {
    ExpressMixState state = grouped({ ready_row(1, "Gtr L", Kind::ElectricGuitar), ready_row(2, "Bass", Kind::Bass),
                                      ready_row(3, "Gtr R", Kind::ElectricGuitar), ready_row(4, "Vox", Kind::VocalMale) });
    // The flag decides whether member names follow each family in brackets.
    EXPECT_EQ(bus_plan_summary(state, true), "1 bus(es): Guitars (Gtr L, Gtr R)");
    EXPECT_EQ(bus_plan_summary(state, false), "1 bus(es): Guitars");

    state.rows.push_back(ready_row(5, "Keys", Kind::Keys));
    state.rows.push_back(ready_row(6, "Synth", Kind::Synth));
    EXPECT_EQ(bus_plan_summary(state, true), "2 bus(es): Guitars (Gtr L, Gtr R) \u00b7 Keys and synths (Keys, Synth)");
    EXPECT_EQ(bus_plan_summary(state, false), "2 bus(es): Guitars, Keys and synths");

    // Leaves Gtr L and Bass, one track in each of two families, so neither reaches two.
    state.rows.resize(2);
    EXPECT_EQ(bus_plan_summary(state, false), "No family has two tracks or more outside a bus yet.");
}

TEST(FamilyBuses, CreatedBusesCarryTheGroupRoleOfTheirFirstMember) {
    Project project = Project::create("song", 48000);
    const std::uint64_t lead = project.add_track("Lead");
    const std::uint64_t lead2 = project.add_track("Double");
    const std::uint64_t oh = project.add_track("OH");
    const std::uint64_t snare = project.add_track("Snare");
    // Snare comes before OH although OH was added first: the first member is the first in the
    // plan, not in the project.
    const std::vector<PlannedBus> plan{ { "vocals", { lead, lead2 } }, { "drums", { snare, oh } } };
    // Only the first members have a role here, so neither bus can take its tag from its second
    // member.
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> roles{
        { lead, dsp::TrackRole{ Kind::VocalFemale }.index() },
        { snare, dsp::TrackRole{ Kind::Snare }.index() },
    };

    const auto made = create_family_buses(project, plan, roles);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].first, "vocals");
    EXPECT_EQ(made[1].first, "drums");
    const Track* vocals = project.track(made[0].second);
    ASSERT_NE(vocals, nullptr);
    EXPECT_EQ(vocals->kind, TrackKind::Bus);
    EXPECT_EQ(vocals->name, "Vocals");
    ASSERT_TRUE(vocals->prepared);
    EXPECT_EQ(vocals->prepared->instrument, "backing_vocals");
    EXPECT_EQ(project.track(lead2)->parent, made[0].second);
    const Track* drums = project.track(made[1].second);
    ASSERT_TRUE(drums && drums->prepared);
    EXPECT_EQ(drums->prepared->instrument, "drums");
    EXPECT_EQ(project.track(oh)->parent, made[1].second);

    // A first member missing from the ready roles tags its bus "other".
    Project second = Project::create("song", 48000);
    const std::uint64_t a = second.add_track("A");
    const std::uint64_t b = second.add_track("B");
    // The key "keys" does not supply a role: with no roles passed, the tag falls back to "other".
    const auto other = create_family_buses(second, { { "keys", { a, b } } }, {});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(second.track(other[0].second)->prepared->instrument, "other");
}

} // namespace
} // namespace orvella::ui
