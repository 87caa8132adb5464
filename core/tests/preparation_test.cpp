// The automatic track preparation in the model: applying a plan, bypassing,
// restoring and removing it, the buses it makes and the master headroom.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

using Ids = std::vector<std::uint64_t>;

// The ids come in track order, which lets a test check order and content in one comparison.
Ids track_ids(const Project& p) {
    Ids out;
    for (const auto& t : p.tracks)
        out.push_back(t->id);
    return out;
}

Ids insert_ids(const Project& p, std::uint64_t track) {
    Ids out;
    for (const auto& i : p.track(track)->inserts)
        out.push_back(i.id);
    return out;
}

// A vocal track with a reverb and an echo bus, and a plan using both parts.
struct Prep {
    Project p = Project::create("p", 48000);
    std::uint64_t vox, hall, echo;

    Prep() {
        vox = p.add_track("Vox");
        Track& t = *p.track_mut(vox);
        // Pan, trim and gain start away from zero, so going back to the user's values cannot be
        // mistaken for a reset to defaults.
        t.pan = -0.25f;
        t.trim_db = 1.0f;
        t.gain_db = -2.0f;
        hall = p.space_bus_or_add("space", "Hall", "reverb", { { "size", 0.5f } });
        echo = p.space_bus_or_add("space_echo", "Echo", "delay", {});
    }
    // A new plan is built on each call, so a test may change its copy and still get the full plan
    // again. Inserts marked post belong to the bring-out part and the others to the clean-up part.
    PreparationPlan plan() const {
        PreparationPlan plan;
        plan.space_send = std::pair{ hall, -12.0f };
        plan.echo_send = std::pair{ echo, -18.0f };
        plan.instrument = "lead_vocal";
        plan.strip = { { "hpf", 80.0f },     { "gate", 1.0f }, { "gate_threshold", -40.0f },
                       { "eq", 1.0f },       { "low_gain", -2.0f }, { "comp", 1.0f },
                       { "comp_ratio", 3.0f }, { "output", 0.5f } };
        plan.inserts = { PlannedInsert{ .effect = "deesser", .params = { { "range", 6.0f } } },
                         PlannedInsert{ .effect = "eq",
                                        .params = { { "b1_used", 1.0f }, { "b1_gain", 2.0f } },
                                        .gain_db = 1.5f,
                                        .post = true },
                         PlannedInsert{ .effect = "compressor",
                                        .params = { { "ratio", 4.0f } },
                                        .post = true } };
        // These points become an automation lane on the strip's "output" parameter.
        plan.ride = { { 0, 0.5f }, { 48000, 0.25f } };
        plan.pan = 0.5f;
        plan.trim = 2.5f;
        plan.gain = -4.0f;
        plan.console = Console{ .model = ConsoleModel::Iron, .amount = 30.0f };
        plan.strip_gain = 1.5f;
        plan.clean = true;
        plan.bring_out = true;
        return plan;
    }
    const Track& track() const { return *p.track(vox); }
    // The record is dereferenced unchecked, so it is valid only after a plan was applied and until
    // the preparation is removed.
    const Prepared& record() const { return *track().prepared; }
    // The strip is taken by position, which holds only while nothing stands before it in the
    // chain.
    const Insert& strip() const { return track().inserts.at(0); }
};

TEST(ApplyPreparation, SetsTheTrackAndRecordsWhatItChanged) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    const Track& t = s.track();
    // The chain is the channel strip, then the clean-up insert, then the two post inserts in plan
    // order.
    ASSERT_EQ(t.inserts.size(), 4u);
    EXPECT_EQ(s.strip().effect, "channel");
    EXPECT_EQ(s.strip().gain_db, 1.5f);
    EXPECT_EQ(s.strip().params.at("gate_threshold"), -40.0f);
    EXPECT_EQ(t.inserts[1].effect, "deesser");
    EXPECT_EQ(t.inserts[2].effect, "eq");
    EXPECT_EQ(t.inserts[2].gain_db, 1.5f);
    EXPECT_EQ(t.inserts[3].effect, "compressor");
    EXPECT_EQ(t.pan, 0.5f);
    EXPECT_EQ(t.trim_db, 2.5f);
    EXPECT_EQ(t.gain_db, -4.0f);
    ASSERT_EQ(t.sends.size(), 2u);
    EXPECT_EQ(t.sends[0].gain_db, -12.0f);
    EXPECT_EQ(t.sends[1].gain_db, -18.0f);
    ASSERT_EQ(t.automation.size(), 1u);
    // The lane is tied to the strip's id, so it keeps its target if the strip changes position.
    EXPECT_EQ(t.automation[0].target, AutomationTarget::param_of(s.strip().id, "output"));
    EXPECT_EQ(t.automation[0].points.size(), 2u);

    const Prepared& r = s.record();
    EXPECT_EQ(r.instrument, "lead_vocal");
    EXPECT_TRUE(r.cleaned && r.brought_out && r.space && r.console_set);
    // The two parts list their inserts separately, which is what allows one part to be removed or
    // renewed without the other.
    EXPECT_EQ(r.inserts, Ids{ t.inserts[1].id });
    EXPECT_EQ(r.out_inserts, (Ids{ t.inserts[2].id, t.inserts[3].id }));
    // The record keeps what the track had before the plan, not what the plan set. These are the
    // values that bypassing and removing go back to.
    EXPECT_EQ(r.pan, -0.25f);
    EXPECT_EQ(r.trim, 1.0f);
    EXPECT_EQ(r.gain, -2.0f);
    // No console before and no console change would look alike here, so console_set tells that the
    // plan did set one.
    EXPECT_EQ(r.console, std::nullopt);
    EXPECT_EQ(r.strip_gain, 1.5f);
    // Switched off first, then set by the plan; one entry per name.
    EXPECT_EQ(r.strip.size(), 12u);
}

TEST(ApplyPreparation, SamePlanTwiceIsTheSame) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    Project once = s.p;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    EXPECT_EQ(s.p, once);
    // The second application finds pan at 0.5 but must keep the -0.25 recorded the first time.
    // Taking 0.5 as the original would lose the user's setting for good.
    EXPECT_EQ(s.record().pan, -0.25f);
    EXPECT_EQ(s.record().trim, 1.0f);
    EXPECT_EQ(s.record().gain, -2.0f);
}

TEST(ApplyPreparation, CleanUpOnlyPlanKeepsTheBringOutPart) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    const Prepared full = s.record();
    // Only the clean-up part is planned. The pan, sends, ride and post inserts of the earlier full
    // plan have to stay in place.
    PreparationPlan clean;
    clean.instrument = "lead_vocal";
    clean.clean = true;
    clean.inserts = { PlannedInsert{ .effect = "deesser", .params = { { "range", 3.0f } } } };
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, clean));
    const Prepared& r = s.record();
    EXPECT_TRUE(r.cleaned && r.brought_out && r.space);
    EXPECT_EQ(r.inserts, full.inserts); // the deesser reused
    EXPECT_EQ(r.out_inserts, full.out_inserts);
    EXPECT_EQ(r.pan, full.pan);
    // This plan sets no trim, so the track gets its own 1.0 back and the record of it is dropped.
    EXPECT_EQ(r.trim, std::nullopt);
    EXPECT_EQ(r.gain, std::nullopt);
    EXPECT_EQ(s.track().trim_db, 1.0f); // back to before the first application
    EXPECT_EQ(s.track().gain_db, -4.0f);
    EXPECT_EQ(s.track().pan, 0.5f);
    EXPECT_EQ(s.track().automation.size(), 1u);
    EXPECT_EQ(s.track().sends.size(), 2u);
    EXPECT_EQ(s.track().inserts[1].params.at("range"), 3.0f);
    // The strip gain of 1.5 came from the full plan. The new one sets none, so it returns to 0.
    EXPECT_EQ(s.strip().gain_db, 0.0f);
}

TEST(ApplyPreparation, ReusesInsertsOfOneEffectInOrder) {
    Prep s;
    PreparationPlan plan;
    plan.bring_out = true;
    plan.inserts = { PlannedInsert{ .effect = "eq", .params = { { "a", 1.0f } }, .post = true },
                     PlannedInsert{ .effect = "eq", .params = { { "b", 1.0f } }, .post = true } };
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, plan));
    const Ids first = s.record().out_inserts;
    ASSERT_EQ(first.size(), 2u);
    // Planned inserts are paired with recorded ones of the same effect from the front. The first
    // two eqs keep their ids and only the third is new, so automation aimed at the first two still
    // finds them.
    plan.inserts.push_back(PlannedInsert{ .effect = "eq", .params = { { "c", 1.0f } }, .post = true });
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, plan));
    const Ids second = s.record().out_inserts;
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[1], first[1]);
    // The plan has no strip settings, and the chain holds nothing but the three eqs, so no channel
    // strip was made.
    EXPECT_EQ(insert_ids(s.p, s.vox), second);
    // A reused insert starts from zero before taking the planned settings.
    EXPECT_EQ(s.track().inserts[0].params, (std::map<std::string, float>{ { "a", 1.0f } }));
}

TEST(ApplyPreparation, LeftoversNeutralisedOrRemoved) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    const Ids out = s.record().out_inserts; // eq, compressor
    PreparationPlan plan = s.plan();
    // Only the deesser is still planned, which makes the eq and the compressor leftovers.
    plan.inserts = { plan.inserts[0] };
    plan.keep_leftovers = true;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, plan));
    // The eq stays in the chain and in the record, with its band switched off and its gain at 0
    // while the band's own setting of 2 is kept. The compressor is removed even though leftovers
    // are to be kept.
    EXPECT_EQ(s.record().out_inserts, Ids{ out[0] });
    const Insert* eq = s.p.insert(ChainOwner::track(s.vox), out[0]);
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->params.at("b1_used"), 0.0f);
    EXPECT_EQ(eq->params.at("b1_gain"), 2.0f);
    EXPECT_EQ(eq->gain_db, 0.0f);
    EXPECT_EQ(s.p.insert(ChainOwner::track(s.vox), out[1]), nullptr);
}

TEST(ApplyPreparation, ClampsPanAndGain) {
    // The fader is limited to -60..12 dB, so 20 becomes 12 and -80 becomes -60, while -3 passes
    // unchanged. A pan of 1.5 ends at 1.
    const std::pair<float, float> gains[] = { { 20.0f, 12.0f }, { -80.0f, -60.0f }, { -3.0f, -3.0f } };
    for (const auto& [asked, set] : gains) {
        Prep s;
        PreparationPlan plan;
        plan.gain = asked;
        plan.pan = 1.5f;
        ASSERT_TRUE(s.p.apply_track_preparation(s.vox, plan));
        EXPECT_EQ(s.track().gain_db, set);
        EXPECT_EQ(s.track().pan, 1.0f);
    }
}

TEST(ApplyPreparation, OnABypassedPreparationEqualsOnTheRestoredTrack) {
    // Both fixtures go through the same steps and so hold the same ids, which makes it possible to
    // compare whole projects at the end.
    Prep bypassed, restored;
    for (Prep* s : { &bypassed, &restored })
        ASSERT_TRUE(s->p.apply_track_preparation(s->vox, s->plan()));
    bypassed.p.bypass_preparation(bypassed.vox, true);
    PreparationPlan plan = bypassed.plan();
    plan.pan = -1.0f;
    // Applying to a bypassed track must first undo the bypass. Otherwise the bypassed values or
    // muted sends would leak into the new state.
    ASSERT_TRUE(bypassed.p.apply_track_preparation(bypassed.vox, plan));
    ASSERT_TRUE(restored.p.apply_track_preparation(restored.vox, plan));
    EXPECT_EQ(bypassed.p, restored.p);
}

TEST(ApplyPreparation, StripAfterTheInstrumentAndRefusals) {
    Prep s;
    std::uint64_t synth = *s.p.add_insert(ChainOwner::track(s.vox), "synth", {});
    PreparationPlan plan;
    plan.strip = { { "comp", 1.0f } };
    // The strip goes behind the first insert, because here that is the instrument that makes the
    // sound the strip works on.
    plan.strip_after_first = true;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, plan));
    EXPECT_EQ(s.track().inserts[0].id, synth);
    EXPECT_EQ(s.track().inserts[1].effect, "channel");

    std::uint64_t vca = s.p.add_track("VCA");
    s.p.track_mut(vca)->kind = TrackKind::Vca;
    // A VCA track and an unknown id are refused with false.
    EXPECT_FALSE(s.p.apply_track_preparation(vca, plan));
    EXPECT_FALSE(s.p.apply_track_preparation(999, plan));
}

TEST(ApplyPreparation, HandsAreLeftAlone) {
    Prep s;
    // The user's strip exists before the plan, which has to reuse it: the settings checked below
    // are read from the first insert of the chain.
    s.p.channel_strip_insert(ChainOwner::track(s.vox), false);
    s.p.set_insert_param(ChainOwner::track(s.vox), s.strip().id, "comp", 1.0f);
    s.p.set_insert_param(ChainOwner::track(s.vox), s.strip().id, "comp_ratio", 8.0f);
    PreparationPlan plan = s.plan();
    // Modules named in hands belong to the user. The plan asks for a comp_ratio of 3, but the
    // user's 8 must stay.
    plan.hands = { "comp" };
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, plan));
    // The record must not mention the module at all, since bypassing and removing act on what is
    // recorded.
    for (const auto& [name, value] : s.record().strip)
        EXPECT_NE(strip_module_of(name), "comp") << name;
    auto comp_settings = [&] {
        return std::pair{ s.strip().params.at("comp"), s.strip().params.at("comp_ratio") };
    };
    EXPECT_EQ(comp_settings(), (std::pair{ 1.0f, 8.0f }));
    s.p.bypass_preparation(s.vox, true);
    EXPECT_EQ(comp_settings(), (std::pair{ 1.0f, 8.0f }));
    s.p.bypass_preparation(s.vox, false);
    s.p.remove_preparation(s.vox);
    EXPECT_EQ(comp_settings(), (std::pair{ 1.0f, 8.0f }));
    // The eq was the plan's own, so the removal switches it off while comp stays on.
    EXPECT_EQ(s.strip().params.at("eq"), 0.0f);
}

TEST(BypassPreparation, RestoreGivesBackThePreparedState) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    const Project prepared = s.p;
    s.p.bypass_preparation(s.vox, true);
    const Track& t = s.track();
    EXPECT_EQ(t.pan, -0.25f);
    EXPECT_EQ(t.trim_db, 1.0f);
    EXPECT_EQ(t.gain_db, -2.0f);
    EXPECT_EQ(t.console, std::nullopt);
    EXPECT_EQ(s.strip().gain_db, 0.0f);
    // A switch that was never written is missing from the map, and missing counts as off here.
    for (const char* module : { "filters", "gate", "eq", "comp" })
        EXPECT_EQ(s.strip().params.count(module) ? s.strip().params.at(module) : 0.0f, 0.0f);
    // The inserts, the ride and the sends are switched off and not deleted, so restoring can bring
    // back the exact state with the same ids.
    EXPECT_TRUE(t.inserts[1].bypass && t.inserts[2].bypass && t.inserts[3].bypass);
    EXPECT_FALSE(t.automation[0].enabled);
    EXPECT_TRUE(t.sends[0].mute && t.sends[1].mute);

    const Project once = s.p;
    // A second bypass must do nothing. If it stored the state again, the bypassed values would
    // replace the prepared ones and the restore would have nothing to go back to.
    s.p.bypass_preparation(s.vox, true);
    EXPECT_EQ(s.p, once);
    s.p.bypass_preparation(s.vox, false);
    EXPECT_EQ(s.p, prepared);
    s.p.bypass_preparation(s.vox, false);
    EXPECT_EQ(s.p, prepared);
}

TEST(BypassPreparation, InsertsTheUserBypassedStayBypassed) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    s.p.track_mut(s.vox)->inserts[2].bypass = true;
    s.p.track_mut(s.vox)->sends[1].mute = true;
    const Project prepared = s.p;
    s.p.bypass_preparation(s.vox, true);
    // Only the inserts that the bypass itself switched off are listed. The one the user had
    // bypassed is left out, so the restore does not turn it on.
    EXPECT_EQ(s.record().bypassed->inserts, (Ids{ s.track().inserts[1].id, s.track().inserts[3].id }));
    s.p.bypass_preparation(s.vox, false);
    EXPECT_TRUE(s.track().inserts[2].bypass);
    EXPECT_FALSE(s.track().sends[1].mute); // the send switch restores every space send
}

TEST(BypassPreparation, SpaceBusesAreNeverBypassed) {
    Prep s;
    // The bus already has a record, which marks it as a space bus. Setting cleaned makes it look
    // like a prepared track as well, and it must still be left alone.
    s.p.track_mut(s.hall)->prepared->cleaned = true;
    const Project before = s.p;
    s.p.bypass_preparation(s.hall, true);
    s.p.bypass_preparation(999, true);
    EXPECT_EQ(s.p, before);
}

TEST(RemovePreparation, KeepsModulesTheUserMoved) {
    struct Case {
        float moved_by;
        bool gate_on;
    };
    // A small tolerance decides whether the user moved a setting: 0.0005 counts as unmoved, while
    // 0.0015 counts as moved in either direction. One moved setting keeps its whole module
    // switched on.
    const Case cases[] = { { 0.002f, true }, { 0.0005f, false }, { -0.0015f, true }, { 0.0f, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved_by);
        Prep s;
        ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
        const std::uint64_t strip = s.strip().id;
        s.p.set_insert_param(ChainOwner::track(s.vox), strip, "gate_threshold", -40.0f + c.moved_by);
        s.p.remove_preparation(s.vox);
        EXPECT_EQ(s.strip().params.at("gate"), c.gate_on ? 1.0f : 0.0f);
        // The user did not touch comp, so it is switched off in each case, whatever happens to the
        // gate.
        EXPECT_EQ(s.strip().params.at("comp"), 0.0f);
        EXPECT_EQ(s.track().prepared, std::nullopt);
    }
}

TEST(RemovePreparation, WithoutTheChannelStripTheRestStillGoes) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    // The strip is deleted by hand, so its recorded settings have nothing to act on. Bypassing and
    // removing must still handle the other inserts, the sends and the track values.
    s.p.remove_insert(ChainOwner::track(s.vox), s.strip().id);
    s.p.bypass_preparation(s.vox, true);
    s.p.remove_preparation(s.vox);
    const Track& t = s.track();
    EXPECT_TRUE(t.inserts.empty());
    EXPECT_TRUE(t.sends.empty());
    EXPECT_EQ(t.pan, -0.25f);
    EXPECT_EQ(t.trim_db, 1.0f);
    EXPECT_EQ(t.gain_db, -2.0f);
    EXPECT_EQ(t.console, std::nullopt);
    EXPECT_EQ(t.prepared, std::nullopt);
    // With the vocal's sends gone nothing feeds the two space buses, so both are removed and only
    // the vocal track is left.
    s.p.remove_unused_space_buses();
    EXPECT_EQ(track_ids(s.p), Ids{ s.vox });
}

TEST(RemovePreparation, CleanUpPartOnly) {
    Prep s;
    ASSERT_TRUE(s.p.apply_track_preparation(s.vox, s.plan()));
    const Prepared full = s.record();
    const std::uint64_t deesser = full.inserts.at(0);
    // The first flag takes off the clean-up part and the second leaves the bring-out part alone.
    s.p.remove_preparation_parts(s.vox, true, false, {}, {}, {});
    const Prepared& r = s.record();
    EXPECT_FALSE(r.cleaned);
    EXPECT_TRUE(r.brought_out);
    EXPECT_TRUE(r.inserts.empty());
    EXPECT_EQ(r.out_inserts, full.out_inserts);
    EXPECT_EQ(r.pan, full.pan);
    EXPECT_EQ(r.gain, full.gain);
    EXPECT_TRUE(r.console_set);
    EXPECT_TRUE(r.space);
    EXPECT_EQ(r.trim, full.trim);
    EXPECT_EQ(r.strip, full.strip);
    EXPECT_EQ(r.strip_gain, 0.0f);
    EXPECT_EQ(s.strip().gain_db, 0.0f);
    // Within the one shared strip the gate goes off with the clean-up part, while the eq stays on
    // for the bring-out part.
    EXPECT_EQ(s.strip().params.at("gate"), 0.0f);
    EXPECT_EQ(s.strip().params.at("eq"), 1.0f);
    EXPECT_EQ(s.p.insert(ChainOwner::track(s.vox), deesser), nullptr);
}

TEST(PreparationModules, StripModuleNames) {
    // A setting belongs to a module through its exact name or a prefix ending in an underscore. So
    // "gate_range" is part of the gate but "gates" is not, and "low_gain" is part of the eq while
    // "low" alone is nothing.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "hpf", "filters" },   { "slope", "filters" }, { "filters", "filters" },
        { "gate", "gate" },     { "gate_range", "gate" }, { "gates", std::nullopt },
        { "eq", "eq" },         { "low_gain", "eq" },   { "lmf_freq", "eq" },
        { "high_q", "eq" },     { "low", std::nullopt }, { "comp", "comp" },
        { "comp_ratio", "comp" }, { "output", std::nullopt }, { "auto_gain", std::nullopt },
    };
    for (const auto& [name, module] : cases)
        EXPECT_EQ(strip_module_of(name), module) << name;

    std::vector<Insert> chain{ Insert{ .id = 1, .effect = "channel",
                                       .params = { { "gate", 1.0f }, { "eq", 0.0f }, { "comp", 2.0f } } } };
    // Without a record there is nothing to compare with, so each module that is switched on is
    // kept: gate at 1 and comp at 2, but not eq at 0.
    EXPECT_EQ(preparation_modules_to_keep(chain, std::nullopt),
              (std::vector<std::string>{ "gate", "comp" }));
    // With a record the gate matches its recorded 1 and is not kept. The eq is kept because it is
    // named in hands, even though it is off.
    Prepared r{ .cleaned = true,
                .hands = { "eq" },
                .strip = { { "gate", 1.0f }, { "comp", 1.0f }, { "hpf", 80.0f } } };
    // comp moved from 1 to 2; hpf found nowhere does not count.
    EXPECT_EQ(preparation_modules_to_keep(chain, r), (std::vector<std::string>{ "eq", "comp" }));
    // While bypassed, the stored switch value is what counts. The gate at 1 equals the recorded
    // strip value but not this 0.5, so it now counts as moved.
    r.bypassed = Bypassed{ .switches = { { "gate", 0.5f } } };
    EXPECT_EQ(preparation_modules_to_keep(chain, r),
              (std::vector<std::string>{ "gate", "eq", "comp" }));
    // Without a channel strip in the chain there are no modules to keep, not even the one in
    // hands.
    EXPECT_TRUE(preparation_modules_to_keep({}, r).empty());
}

TEST(PreparationBuses, GroupingPlacesEachBusBeforeItsMembers) {
    Project p = Project::create("p", 48000);
    std::uint64_t a = p.add_track("A"), x = p.add_track("X"), b = p.add_track("B");
    std::uint64_t c = p.add_track("C"), d = p.add_track("D");
    p.track_mut(a)->color = { 9, 8, 7 };
    p.track_mut(b)->master_send = false;
    const Project untouched = p;
    // No groups, or a group whose members are all unknown, must make no bus and change nothing.
    EXPECT_TRUE(p.group_into_buses({}).empty());
    EXPECT_TRUE(p.group_into_buses({ BusGroup{ .key = "drums", .name = "Drums", .members = { 999 } } }).empty());
    EXPECT_EQ(p, untouched);

    auto buses = p.group_into_buses({ BusGroup{ .key = "drums", .name = "Drums", .members = { a, b } },
                                      BusGroup{ .key = "keys", .name = "Keys", .members = { d, 999, c } } });
    ASSERT_EQ(buses.size(), 2u);
    // Members follow their bus in the order the group lists them, so d comes before c, and the
    // unknown 999 is skipped. X is in no group and ends up behind both.
    EXPECT_EQ(track_ids(p), (Ids{ buses[0], a, b, buses[1], d, c, x }));
    const Track& drums = *p.track(buses[0]);
    EXPECT_EQ(drums.name, "Drums");
    EXPECT_EQ(drums.kind, TrackKind::Bus);
    // The bus takes the colour of its first member.
    EXPECT_EQ(drums.color, (Color{ 9, 8, 7 }));
    EXPECT_EQ(drums.prepared, Prepared{ .instrument = "drums" });
    EXPECT_EQ(p.track(b)->parent, buses[0]);
    // This send was off before the grouping. Joining a bus turns it on, so the track is still
    // heard through its new output.
    EXPECT_TRUE(p.track(b)->master_send);
    EXPECT_EQ(p.track(c)->parent, buses[1]);
}

TEST(PreparationBuses, SpaceBusesMadeOnceAndRemovedWhenUnfed) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("t");
    // The setting is named twice on purpose: the later 0.3 wins.
    std::uint64_t echo = p.space_bus_or_add("space_echo", "Echo", "delay", { { "mix", 0.2f }, { "mix", 0.3f } });
    // A bus is looked up by its key alone. The other name, effect and settings are ignored once
    // the bus exists.
    EXPECT_EQ(p.space_bus_or_add("space_echo", "Other", "reverb", { { "mix", 0.9f } }), echo);
    const Track& bus = *p.track(echo);
    EXPECT_EQ(bus.name, "Echo");
    ASSERT_EQ(bus.inserts.size(), 1u);
    EXPECT_EQ(bus.inserts[0].effect, "delay");
    EXPECT_EQ(bus.inserts[0].params, (std::map<std::string, float>{ { "mix", 0.3f } }));
    EXPECT_EQ(p.track(echo)->prepared, Prepared{ .instrument = "space_echo" });

    std::uint64_t room = p.space_bus_or_add("space_room", "Room", "reverb", {});
    std::uint64_t tagged = p.add_track("not a bus");
    p.track_mut(tagged)->prepared = Prepared{ .instrument = "space" };
    // The third track carries a space key but is not of the bus kind, so it is not listed and
    // cannot be removed as a bus.
    EXPECT_EQ(p.space_buses(), (Ids{ echo, room }));
    p.add_send(t, room);
    // Only sends count as feeding a space bus. A track routed into the echo does not save it, and
    // when the bus goes the track's output is set back to none.
    p.set_output(tagged, echo);
    p.remove_unused_space_buses();
    EXPECT_EQ(p.track(echo), nullptr);
    EXPECT_NE(p.track(room), nullptr);
    EXPECT_NE(p.track(tagged), nullptr);
    EXPECT_EQ(p.track(tagged)->parent, std::nullopt);
}

struct Headroomed {
    Project p = Project::create("p", 48000);
    const std::vector<Insert>& chain() const { return p.master.inserts; }
    const Insert& by_id(std::uint64_t id) const { return *p.insert(ChainOwner::master(), id); }
    // The insert gets just the settings passed in, so a level that is not given is absent from the
    // map and its default has to be supplied when it is raised.
    std::uint64_t add(const char* effect, std::map<std::string, float> params = {}) {
        return *p.add_insert(ChainOwner::master(), effect, std::move(params));
    }
};

TEST(MasterHeadroom, RaisesTheLastActiveDynamicsAndTakesItBack) {
    struct Case {
        const char* effect;
        std::map<std::string, float> params;
        float db;
        const char* level;
        float raised, before;
    };
    // The raise is added to the present level and held within the effect's range. The maximizer
    // has no gain set and starts from its default 4, giving 7; 20 + 10 stops at 24, and -11 - 3
    // stops at -12.
    const Case cases[] = {
        { "maximizer", {}, 3.0f, "gain", 7.0f, 4.0f },
        { "limiter", { { "input", 20.0f } }, 10.0f, "input", 24.0f, 20.0f },
        { "mastering", { { "loudness", -11.0f } }, -3.0f, "loudness", -12.0f, -11.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        Headroomed h;
        h.add("eq");
        std::uint64_t makeup = h.add(c.effect, c.params);
        h.p.set_master_headroom(true, c.db);
        ASSERT_TRUE(h.p.master.headroom);
        // The utility goes to the very front, so the level is lowered before the whole chain and
        // made up at the later dynamics insert.
        const Insert& utility = h.chain()[0];
        EXPECT_EQ(utility.effect, "utility");
        EXPECT_EQ(utility.params.at("gain"), -c.db);
        EXPECT_EQ(h.by_id(makeup).params.at(c.level), c.raised);
        EXPECT_EQ(*h.p.master.headroom,
                  (Headroom{ .trim = utility.id, .makeup = makeup, .makeup_gain = c.before }));
        h.p.set_master_headroom(false, 0.0f);
        EXPECT_EQ(h.p.master.headroom, std::nullopt);
        // Only the utility was added, so the eq and the makeup insert remain and the level goes
        // back to the recorded one.
        EXPECT_EQ(h.chain().size(), 2u);
        EXPECT_EQ(h.by_id(makeup).params.at(c.level), c.before);
    }
}

TEST(MasterHeadroom, ChoosesTheLaterActiveLimiterAndNeverAccumulates) {
    Headroomed h;
    std::uint64_t first = h.add("limiter", { { "input", 1.0f } });
    std::uint64_t second = h.add("limiter", { { "input", 2.0f } });
    // Both inserts after the second limiter come later in the chain but must be passed over, one
    // because it is bypassed and the other because it is a monitor insert.
    std::uint64_t off = h.add("limiter");
    h.p.insert_mut(ChainOwner::master(), off)->bypass = true;
    std::uint64_t monitor = h.add("maximizer");
    h.p.insert_mut(ChainOwner::master(), monitor)->monitor = true;
    h.p.set_master_headroom(true, 3.0f);
    // The second call takes back the first raise before adding its own. The input is 2 + 2 = 4,
    // not 2 + 3 + 2 = 7, and there is still one utility, now at -2.
    h.p.set_master_headroom(true, 2.0f);
    EXPECT_EQ(h.p.master.headroom->makeup, second);
    EXPECT_EQ(h.by_id(second).params.at("input"), 4.0f);
    EXPECT_EQ(h.by_id(first).params.at("input"), 1.0f);
    std::size_t utilities = 0;
    for (const auto& insert : h.chain())
        utilities += insert.effect == "utility";
    EXPECT_EQ(utilities, 1u);
    EXPECT_EQ(h.chain()[0].params.at("gain"), -2.0f);
    // The skipped inserts have no level written to them at all, not even their default.
    EXPECT_EQ(h.by_id(off).params.count("input"), 0u);
    EXPECT_EQ(h.by_id(monitor).params.count("gain"), 0u);
}

TEST(MasterHeadroom, WithoutAMakeupOnlyTheUtility) {
    Headroomed h;
    // Switching off when no headroom was set leaves the empty chain empty.
    h.p.set_master_headroom(false, 3.0f);
    EXPECT_TRUE(h.chain().empty());
    h.p.set_master_headroom(true, 3.0f);
    ASSERT_EQ(h.chain().size(), 1u);
    // With no dynamics insert to raise, the level is only lowered and the record has no makeup.
    EXPECT_EQ(h.p.master.headroom->makeup, std::nullopt);
    // The user removed the utility: off only forgets the record.
    h.p.remove_insert(ChainOwner::master(), h.chain()[0].id);
    h.p.set_master_headroom(false, 0.0f);
    EXPECT_EQ(h.p.master.headroom, std::nullopt);
}

TEST(MasterHeadroom, AMakeupThatCannotBeSetBackIsNotDeleted) {
    // The makeup insert is the user's own effect: moved into a branch, or
    // without a recorded level, it stays with its lanes; only the raise stays.
    for (bool into_branch : { true, false }) {
        SCOPED_TRACE(into_branch);
        Headroomed h;
        std::uint64_t chain = *h.p.add_parallel_chain(ChainOwner::master(), 0);
        std::uint64_t limiter = h.add("limiter", { { "input", 5.0f } });
        // The lane is there to show that the insert's automation survives along with it, since
        // removing an insert may take its lanes too.
        h.p.master.automation.push_back(
            AutomationLane{ .target = AutomationTarget::param_of(limiter, "input") });
        // This raises the input from 5 to 8, and 8 is what remains when the level cannot be set
        // back.
        h.p.set_master_headroom(true, 3.0f);
        if (into_branch)
            ASSERT_TRUE(h.p.move_insert(ChainOwner::master(), limiter, 0, std::pair{ chain, std::size_t{ 0 } }));
        else
            h.p.master.headroom->makeup_gain.reset();
        h.p.set_master_headroom(false, 0.0f);
        // The lookup by id also finds the limiter inside the branch, so the same checks serve both
        // cases.
        const Insert* kept = h.p.insert(ChainOwner::master(), limiter);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->params.at("input"), 8.0f);
        EXPECT_EQ(h.p.master.automation.size(), 1u);
        EXPECT_EQ(h.p.master.headroom, std::nullopt);
        // The utility is the headroom's own insert and is removed in both cases, whatever became
        // of the makeup.
        for (const auto& insert : h.chain())
            EXPECT_NE(insert.effect, "utility");
    }
}

} // namespace
} // namespace orvella
