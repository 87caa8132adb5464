// The Express Mix live preview: the plans written into the project with the
// family buses and the space returns, and the way back to the project as
// the run found it, without an undo step.

#include "orvella/ui/windows/prepare_window/live_preview.hpp"

#include "support/prepare_rows.hpp"
#include "windows/prepare_window/proposed_moves.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

using Kind = dsp::TrackRole::Kind;

/** Opens a run on the tracks and makes every row Ready as the role says,
    with the steps the analysis proposes. */
void open_ready(ExpressMixState& state, const Project& project, const std::vector<std::pair<std::uint64_t, Kind>>& tracks) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, role] : tracks)
        ids.push_back(id);
    // Fills state.rows from the project, so it has to run before the loop below can turn the rows
    // Ready.
    open_express_mix(state, project, ids, ExpressMixMode::Both);
    for (ExpressMixRow& row : state.rows)
        for (const auto& [id, role] : tracks)
            if (row.track_id == id) {
                row.status = RowStatus::Ready;
                // Only the proposal is taken from the helper row; the name, baseline and kept
                // modules remain those recorded when the run was opened.
                row.proposal = test::ready_row(id, row.name, role).proposal;
                // Needs the proposal assigned just above, because the analysis and stem kind are
                // read from it.
                row.proposal->moves = build_proposed_moves(row.proposal->analysis, row.proposal->stem_kind,
                                                           ExpressMixMode::Both, ProposalAmounts{}, nullptr,
                                                           row.kept_modules);
            }
}

std::uint64_t track(Project& p, const char* name) { return p.add_track(name); }

// Follows only the first send. Null covers an unknown track, a track without sends and a target
// that is no longer in the project, so a caller that needs one of these cases must check it
// separately.
const Track* send_target(const Project& p, std::uint64_t id) {
    const Track* t = p.track(id);
    if (t == nullptr || t->sends.empty())
        return nullptr;
    return p.track(t->sends.front().target);
}

TEST(LivePreview, AmbienceSteps) {
    // The range 0 to 1 is split into four steps, with the fraction telling how far into the step
    // the value lies. For example 0.6 x 4 = 2.4 gives step 2 and fraction 0.4. The top value 1.0
    // stays in step 3 with fraction 1.0 instead of opening a fifth step; 7.0 is held to that same
    // end, while negative values and NaN fall to the start.
    const std::vector<std::pair<float, AmbienceStep>> cases{
        { 0.0f, { 0, 0.0f } },  { 0.1f, { 0, 0.4f } }, { 0.25f, { 1, 0.0f } }, { 0.3f, { 1, 0.2f } },
        { 0.6f, { 2, 0.4f } },  { 0.8f, { 3, 0.2f } }, { 1.0f, { 3, 1.0f } },  { 7.0f, { 3, 1.0f } },
        { -1.0f, { 0, 0.0f } }, { std::nanf(""), { 0, 0.0f } },
    };
    for (const auto& [ambience, expected] : cases) {
        const AmbienceStep got = ambience_step(ambience);
        EXPECT_EQ(got.step, expected.step) << ambience;
        // Compared with a tolerance because values such as 0.3f have no exact binary form, so the
        // fraction 0.2 carries a rounding error.
        EXPECT_NEAR(got.fraction, expected.fraction, 1e-6f) << ambience;
    }
}

TEST(LivePreview, SendsGoToTheReturnOfTheInstrumentsSpace) {
    Project p = Project::create("song", 48000);
    // Roles are given as text, so an unknown one such as "not_a_role" can be tried; like "other",
    // it must end without a reverb send.
    const std::vector<std::pair<const char*, std::string>> roles{
        { "Vocal", "vocal_male" }, { "Toms", "toms" },          { "Snare", "snare" }, { "Kick", "kick" },
        { "Hats", "hihat" },       { "OH", "overheads" },       { "Bass", "bass" },   { "Misc", "other" },
        { "Odd", "not_a_role" },   { "Strings", "strings" },
    };
    std::vector<TrackPlan> plans;
    for (const auto& [name, role] : roles) {
        TrackPlan plan;
        plan.track_id = track(p, name);
        plan.plan.instrument = role;
        // Every plan asks for the same send level, even the kick and the bass, so a missing reverb
        // send in the results is decided by the instrument and not by the plan.
        plan.send = -12.0f;
        plans.push_back(plan);
    }
    // The vocal alone also asks for echo. It therefore has a second kind of send, which the reverb
    // lookup below has to step over.
    plans.front().echo = -15.0f;
    // Taken before any plan is applied: each case starts from this copy, so returns created for
    // one ambience cannot be found and reused by the next.
    const Project before = p;

    struct Case {
        float ambience;
        std::vector<std::pair<const char*, const char*>> expected; // track name, bus name (empty: no send)
    };
    // 0.3 falls in step 1, where the instruments split between Plate, Room and Hall. 0.1 (step 0)
    // and 0.6 (step 2) send every listed instrument that gets reverb to one common space, Studio
    // or Live.
    const std::vector<Case> cases{
        { 0.3f,
          { { "Vocal", "Plate" },
            { "Toms", "Room" },
            { "Snare", "Plate" },
            { "Strings", "Hall" },
            { "Kick", "" },
            { "Hats", "" },
            { "OH", "" },
            { "Bass", "" },
            { "Misc", "" },
            { "Odd", "" } } },
        { 0.1f, { { "Vocal", "Studio" }, { "Toms", "Studio" }, { "Strings", "Studio" }, { "Kick", "" } } },
        { 0.6f, { { "Vocal", "Live" }, { "Toms", "Live" }, { "Bass", "" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ambience);
        Project project = before;
        SpaceContext context;
        context.ambience = ambience_step(c.ambience);
        apply_track_plans(project, plans, context, std::nullopt);
        for (const auto& [name, bus] : c.expected) {
            const auto at = std::find_if(project.tracks.begin(), project.tracks.end(),
                                         [&](const Shared<Track>& t) { return t->name == name; });
            ASSERT_NE(at, project.tracks.end());
            const Track& t = **at;
            // Picks the first send whose target exists, is prepared and is not the echo return. A
            // match therefore guarantees a non-null target, which the checks below dereference.
            const auto reverb = std::find_if(t.sends.begin(), t.sends.end(), [&](const TrackSend& s) {
                const Track* target = project.track(s.target);
                return target != nullptr && target->prepared && target->prepared->instrument != "space_echo";
            });
            // An empty bus name means no reverb send at all; an echo send would not count against
            // it.
            if (std::string_view(bus).empty()) {
                EXPECT_EQ(reverb, t.sends.end()) << name << " gets no reverb";
                continue;
            }
            ASSERT_NE(reverb, t.sends.end()) << name;
            const Track* target = project.track(reverb->target);
            EXPECT_EQ(target->name, bus) << name;
            EXPECT_EQ(target->kind, TrackKind::Bus);
            ASSERT_EQ(target->inserts.size(), 1u);
            EXPECT_EQ(target->inserts.front().effect, "reverb");
            EXPECT_FALSE(target->inserts.front().params.empty()) << "the space's settings";
        }
        // Searched by its tag rather than its name, so the name can then be checked on its own. It
        // must exist in every case, since the vocal's echo does not depend on ambience.
        const auto echo = std::find_if(project.tracks.begin(), project.tracks.end(), [](const Shared<Track>& t) {
            return t->prepared && t->prepared->instrument == "space_echo";
        });
        ASSERT_NE(echo, project.tracks.end());
        EXPECT_EQ((*echo)->name, "Echo");
        EXPECT_EQ((*echo)->inserts.front().effect, "delay");
    }
}

TEST(LivePreview, AReturnTheUserHadIsUsedUntouched) {
    Project p = Project::create("song", 48000);
    const std::uint64_t vocal = track(p, "Vocal");
    const std::uint64_t plate = track(p, "My plate");
    p.track_mut(plate)->kind = TrackKind::Bus;
    // The tag marks the bus as a plate return although its name is the user's own, so the later
    // comparison would reveal a rename to "Plate".
    p.track_mut(plate)->prepared = Prepared{ .instrument = "space_plate" };
    p.add_insert(ChainOwner::track(plate), "reverb", { { "mix", 0.3f } });
    // A copy by value, taken once the return is fully set up; a pointer would follow the changes
    // and compare equal to itself.
    const Track kept = *p.track(plate);

    TrackPlan plan;
    plan.track_id = vocal;
    plan.plan.instrument = "vocal_female";
    plan.send = -10.0f;
    SpaceContext context;
    // Step 1, the one that sends vocals to a plate, so the user's return is the matching space.
    context.ambience = ambience_step(0.3f);
    // Lists the return as present before the run, which sets it apart from returns that the
    // preview adds itself.
    context.baseline_space_buses = { plate };
    apply_track_plans(p, std::vector<TrackPlan>{ plan }, context, std::nullopt);
    ASSERT_EQ(p.track(vocal)->sends.size(), 1u);
    EXPECT_EQ(p.track(vocal)->sends.front().target, plate);
    EXPECT_EQ(*p.track(plate), kept) << "neither renamed nor set";

    // Nothing sends to it any more: the user's own return stays.
    plan.send.reset();
    // Applying the plan again without a send must remove the one written earlier, not merely
    // refrain from adding another.
    apply_track_plans(p, std::vector<TrackPlan>{ plan }, context, std::nullopt);
    EXPECT_TRUE(p.track(vocal)->sends.empty());
    ASSERT_NE(p.track(plate), nullptr);
}

// A project with enough unusual state that an incomplete restore would show: a master limiter, a
// console that is set but switched off, and a panned Keys track with its own chorus. Kick and Toms
// make a drum family and the two guitars another; vocal, bass and keys stay single. Tests address
// tracks by position, so the order of the list matters: 0 is the vocal, 1 the kick, 2 the toms, 3
// the bass and 6 the keys.
struct Song {
    Project project = Project::create("song", 48000);
    std::vector<std::pair<std::uint64_t, Kind>> tracks;

    Song() {
        project.add_insert(ChainOwner::master(), "limiter", {});
        project.console = Console{ ConsoleModel::Discrete, 30.0f };
        project.console_off = true;
        for (const auto& [name, role] : std::vector<std::pair<const char*, Kind>>{ { "Lead Vocal", Kind::VocalMale },
                                                                                 { "Kick", Kind::Kick },
                                                                                 { "Toms", Kind::Toms },
                                                                                 { "Bass", Kind::Bass },
                                                                                 { "Gtr L", Kind::ElectricGuitar },
                                                                                 { "Gtr R", Kind::ElectricGuitar },
                                                                                 { "Keys", Kind::Keys } })
            tracks.emplace_back(project.add_track(name), role);
        project.track_mut(tracks[6].first)->pan = 0.3f;
        project.add_insert(ChainOwner::track(tracks[6].first), "chorus", {});
    }
};

TEST(LivePreview, ComposeThenRevertGivesBackTheOpeningWithoutAnUndoStep) {
    Song song;
    History history(song.project);
    // Kept by value, because history.project is rewritten in place by each compose and by the
    // revert.
    const Project opening = history.project;
    const std::uint64_t counter = history.change_count;

    ExpressMixState state;
    open_ready(state, history.project, song.tracks);
    state.group_buses = true;
    state.settings.style = 2;
    state.settings.intensity = 0.6f;
    state.settings.ambience = 0.3f;
    state.settings.depth = 0.6f;
    state.settings.wide = 0.5f;
    compose_live_preview(state, history, {});

    // A reference to the live project and not a snapshot, so the checks through it come before the
    // second rebuild.
    const Project& composed = history.project;
    // The counter moves although nothing lands on the undo stack: the project changed, yet there
    // is no step for the user to undo.
    EXPECT_EQ(history.change_count, counter + 1);
    EXPECT_TRUE(history.undo_stack.empty());
    EXPECT_TRUE(state.has_plans);
    ASSERT_EQ(state.created_buses.size(), 2u) << "drums and guitars";
    EXPECT_EQ(state.buses.size(), 2u);
    // Each created bus also gains a row of its own, tied to it by key and track id, which starts
    // as Waiting because it has no proposal yet.
    for (const auto& [key, id] : state.created_buses) {
        const auto row = std::find_if(state.rows.begin(), state.rows.end(),
                                      [&](const ExpressMixRow& r) { return r.bus_key == key; });
        ASSERT_NE(row, state.rows.end()) << key;
        EXPECT_EQ(row->track_id, id);
        EXPECT_EQ(row->status, RowStatus::Waiting);
    }
    // The opening amount was already 30, so the changed model and the cleared console_off are what
    // show that the style was written.
    EXPECT_EQ(composed.console.model, ConsoleModel::Imperial) << "style 2 at round(0.6 x 50)";
    EXPECT_EQ(composed.console.amount, 30.0f);
    EXPECT_FALSE(composed.console_off);
    EXPECT_FALSE(composed.space_buses().empty());
    ASSERT_NE(send_target(composed, song.tracks[0].first), nullptr);
    EXPECT_EQ(send_target(composed, song.tracks[0].first)->name, "Plate");
    EXPECT_EQ(send_target(composed, song.tracks[2].first)->name, "Room");
    EXPECT_EQ(send_target(composed, song.tracks[1].first), nullptr) << "no reverb for the kick";
    EXPECT_EQ(send_target(composed, song.tracks[3].first), nullptr) << "nor for the bass";
    // Checks both directions: the Ready tracks are applied, and the new Waiting bus rows are not.
    EXPECT_TRUE(std::all_of(state.rows.begin(), state.rows.end(),
                            [](const ExpressMixRow& r) { return r.applied == (r.status == RowStatus::Ready); }));

    // A second rebuild with the same plan keeps the buses.
    const auto created = state.created_buses;
    compose_live_preview(state, history, {});
    // The pairs hold track ids as well as keys, so equality proves that the same buses were reused
    // and not removed and built again under new ids.
    EXPECT_EQ(state.created_buses, created);

    revert_live_preview(state, history);
    // Two rebuilds and one revert, each counted as one change.
    EXPECT_EQ(history.change_count, counter + 3);
    EXPECT_TRUE(history.undo_stack.empty());
    EXPECT_TRUE(state.created_buses.empty());
    EXPECT_TRUE(state.buses.empty());
    Project back = history.project;
    EXPECT_GT(back.next_id, opening.next_id) << "the id counter never goes back";
    // The counter is the one permitted difference. Levelling it on the copy lets the next line
    // compare everything else at once.
    back.next_id = opening.next_id;
    EXPECT_TRUE(back == opening);
    ASSERT_EQ(back.tracks.size(), opening.tracks.size());
    for (std::size_t i = 0; i < back.tracks.size(); ++i)
        EXPECT_EQ(back.tracks[i]->id, opening.tracks[i]->id) << "the opening's order";
    EXPECT_EQ(back.master, opening.master);
}

TEST(LivePreview, TracksWithoutAPlanGoBackAndASingleTrackKeepsTheConsole) {
    Song song;
    History history(song.project);
    ExpressMixState state;
    // Two tracks of different families, so state.rows[1] is the Keys track that is left out
    // further down.
    open_ready(state, history.project, { song.tracks[0], song.tracks[6] });
    state.settings.style = 3;
    compose_live_preview(state, history, {});
    EXPECT_EQ(history.project.console.model, ConsoleModel::Discrete);
    EXPECT_NE(*history.project.track(song.tracks[6].first), *song.project.track(song.tracks[6].first));

    state.rows[1].include = false;
    compose_live_preview(state, history, {});
    // Compares against the baseline recorded when the run opened, so pan and chorus must return to
    // the user's values rather than to defaults.
    EXPECT_EQ(capture_track_baseline(*history.project.track(song.tracks[6].first)), state.rows[1].baseline)
        << "left out: back as it was";
    ExpressMixState single;
    // Starts from song.project, which the first run left unchanged because its History works on a
    // project of its own.
    History alone(song.project);
    open_ready(single, alone.project, { song.tracks[0] });
    single.settings.style = 3;
    compose_live_preview(single, alone, {});
    EXPECT_EQ(alone.project.console, song.project.console) << "a single track keeps the project's colour";
}

TEST(LivePreview, ReadyRolesAreEmptyWhenARowHasNoRole) {
    std::vector<ExpressMixRow> rows{ test::ready_row(1, "A", Kind::Bass), test::ready_row(2, "B", Kind::Keys) };
    // A default-built row has no proposal. It is skipped and does not disturb the two rows before
    // it, as the expected pairs for tracks 1 and 2 show.
    rows.push_back(ExpressMixRow{});
    rows.back().track_id = 3;
    EXPECT_EQ(ready_roles(rows), (std::vector<std::pair<std::uint64_t, std::uint8_t>>{ { 1, 8 }, { 2, 11 } }));
    // 255 is no valid role. Unlike the skipped row above, a ready row without a role empties the
    // whole result, including the valid entry for track 1, so callers get either every ready role
    // or none.
    rows[1].proposal->stem_kind = 255;
    EXPECT_TRUE(ready_roles(rows).empty());
}

} // namespace
} // namespace orvella::ui
