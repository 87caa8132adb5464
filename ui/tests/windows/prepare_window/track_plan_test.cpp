/*
 * Follows proposed mix steps from a row of the window to the plan applied to its track. The first
 * tests take the stages alone: steps turned into effect inserts, steps filtered and scaled by
 * their dose, and the gain that brings a track to working level. The fixture then fills a project
 * and a window state side by side and builds whole plans from both, so a row must carry the id of
 * a track added to that project. One larger mix pins the combined result number by number, which
 * makes a change in any stage show up there.
 */
#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include "orvella/dsp/mix_balance.hpp"
#include "support/prepare_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

using Kind = dsp::TrackRole::Kind;
using Params = std::vector<NamedValue>;
using test::ready_row;

// The optional threshold decides the kind: with a value the resonance is dynamic, without one it
// is fixed. The 0.0 stored for a fixed one never reaches an insert, since fixed bands carry no
// threshold parameter.
dsp::MixMove resonance(float hz, float gain, std::optional<float> threshold) {
    dsp::ResonanceMove r;
    r.freq_hz = hz;
    r.gain_db = gain;
    r.dynamic = threshold.has_value();
    r.threshold_db = threshold.value_or(0.0f);
    return { r };
}

// The dynamic flag keeps its default, and the expected b2_dyn of 0 below relies on that default
// being off.
dsp::MixMove plosives(float hz, float gain) {
    dsp::PlosivesMove p;
    p.freq_hz = hz;
    p.gain_db = gain;
    return { p };
}

// Steps as proposed (dose 0.5, so active_moves keeps them as they are).
std::vector<ProposedMove> on(const dsp::MixMoves& moves) {
    std::vector<ProposedMove> out;
    for (const dsp::MixMove& m : moves)
        out.push_back(ProposedMove{ .step = m, .amount = 0.5f, .on = true });
    return out;
}

// 20 sounding 400 ms windows at `db`: a working-level gain of -18 - db.
dsp::TrackAnalysis levels_at(float db) {
    // The generated analysis supplies the other fields, and only its level history is replaced. At
    // -30 dB the gain is -18 + 30 = 12 dB, at -6 dB it is -12 dB.
    dsp::TrackAnalysis a = test::generated_analysis();
    a.levels_400ms.assign(20, db);
    return a;
}

// Resonances and plosives share one "eq" insert, numbered in step order, while de-esser and
// transient steps each fill an insert of their own, where a later step replaces an earlier one.
TEST(StepInserts, BandsDeEsserAndTransients) {
    struct Case {
        const char* what;
        dsp::MixMoves steps;
        std::vector<StepInsert> inserts;
    };
    // A dynamic band has eight values: its static gain is 0 and the cut moves to the range, so -6
    // dB appears as b1_range. A fixed band has six, with the cut in b1_gain and nothing after
    // b1_dyn. In the third case the de-esser insert comes before the transient one although a
    // transient step opens the list, and the gate adds no insert because it belongs to the strip.
    const std::vector<Case> cases{
        { "dynamic resonance",
          { resonance(340.0f, -6.0f, -30.0f) },
          { { "eq",
              { { "b1_used", 1 }, { "b1_type", 0 }, { "b1_freq", 340 }, { "b1_q", 5 }, { "b1_gain", 0 },
                { "b1_dyn", 1 }, { "b1_thresh", -30 }, { "b1_range", -6 } } } } },
        { "fixed resonance, then plosives as band 2",
          { resonance(340.0f, -6.0f, std::nullopt), plosives(90.0f, -4.0f) },
          { { "eq",
              { { "b1_used", 1 }, { "b1_type", 0 }, { "b1_freq", 340 }, { "b1_q", 5 }, { "b1_gain", -6 },
                { "b1_dyn", 0 }, { "b2_used", 1 }, { "b2_type", 1 }, { "b2_freq", 90 }, { "b2_q", 0.7f },
                { "b2_gain", -4 }, { "b2_dyn", 0 } } } } },
        { "the later de-esser and transient steps win, lists in their order",
          { { dsp::TransientsMove{ .attack_pct = 10, .sustain_pct = -5 } },
            { dsp::DeEsserMove{ .voice = true, .freq_hz = 5000, .threshold_db = -25, .range_db = 4 } },
            { dsp::DeEsserMove{ .voice = true, .freq_hz = 7000, .threshold_db = -20, .range_db = 6 } },
            { dsp::TransientsMove{ .attack_pct = 30, .sustain_pct = 0 } },
            { dsp::GateMove{} } },
          { { "deesser",
              { { "frequency", 7000 }, { "threshold", -20 }, { "range", 6 }, { "mode", 0 }, { "detector", 0 },
                { "relative", 1 }, { "lookahead", 2 } } },
            { "transient", { { "attack", 30 }, { "sustain", 0 }, { "speed", 10 }, { "clip", 1 }, { "sc_hpf", 60 } } } } },
        { "strip settings make no insert", { { dsp::FiltersMove{} }, { dsp::CompressorMove{} } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(step_inserts(c.steps), c.inserts);
    }

    // Numbers restart at 1 on every call and are not limited to 16.
    const dsp::MixMoves many(18, resonance(500.0f, -3.0f, std::nullopt));
    // Eighteen fixed resonances still make a single insert. The last name is "b18_dyn" because a
    // fixed band ends with that value.
    const std::vector<StepInsert> bands = step_inserts(many);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].params.back().first, "b18_dyn");
    EXPECT_EQ(step_inserts(many)[0].params.front().first, "b1_used");
    // Past the bands whose names are written ahead, names are made as they come, the same each time.
    const dsp::MixMoves more(40, resonance(500.0f, -3.0f, -20.0f));
    // Forty dynamic bands of eight values give 320 parameters. Band 40 starts at 39 * 8 = 312, and
    // its threshold is the seventh value, at index 318.
    const std::vector<StepInsert> far = step_inserts(more);
    ASSERT_EQ(far.size(), 1u);
    ASSERT_EQ(far[0].params.size(), 320u);
    EXPECT_EQ(far[0].params[39 * 8 + 6].first, "b40_thresh");
    EXPECT_EQ(far[0].params.back().first, "b40_range");
    // A second call must give equal names, so a name made on demand may not depend on what an
    // earlier call left behind.
    EXPECT_EQ(step_inserts(more), far);
}

// A dose of 0.5 means the step as proposed, so the scale is twice the dose: 0.25 gives 0.5. A step
// that is on at dose 0 stays in the list, scaled to nothing, whereas one that is off is dropped
// whatever its dose.
TEST(ActiveMoves, OnlySwitchedOnStepsAtTwiceTheirDose) {
    const dsp::MixMove cut = resonance(300.0f, -8.0f, std::nullopt);
    const std::vector<ProposedMove> moves{ { .step = cut, .amount = 0.25f, .on = true },
                                           { .step = plosives(80.0f, -6.0f), .amount = 0.5f, .on = false },
                                           { .step = cut, .amount = 0.0f, .on = true } };
    const dsp::MixMoves expected{ cut.scaled(0.5f), cut.scaled(0.0f) };
    EXPECT_EQ(active_moves(moves), expected);
}

// The first number of the pair is the new trim, held within 24 dB either way. The second is its
// distance from the trim of the earlier preparation, or from the track's own trim when there is
// none.
TEST(WorkingLevelGain, LimitsAndMissingHistory) {
    struct Case {
        const char* what;
        float trim;
        std::optional<float> prepared_trim;
        dsp::TrackAnalysis analysis;
        std::optional<std::pair<float, float>> expected;
    };
    // For the second case, 20 + 12 = 32 is held at 24, so only 4 dB of change remain. With an
    // earlier trim of 3 the result is 3 + 12 = 15, and the track's own 0 plays no part. Without
    // level history the track stays at 2, which is 2 - 5 = -3 from the earlier trim.
    const std::vector<Case> cases{
        { "up to working level", 2.0f, {}, levels_at(-30.0f), std::pair{ 14.0f, 12.0f } },
        { "held at +24", 20.0f, {}, levels_at(-30.0f), std::pair{ 24.0f, 4.0f } },
        { "held at -24", -20.0f, {}, levels_at(-6.0f), std::pair{ -24.0f, -4.0f } },
        { "from the earlier preparation's trim", 0.0f, 3.0f, levels_at(-30.0f), std::pair{ 15.0f, 12.0f } },
        { "no usable history keeps the track's trim", 2.0f, 5.0f, dsp::TrackAnalysis{}, std::pair{ 2.0f, -3.0f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpressMixRow row = ready_row(1, "Bass", Kind::Bass);
        row.proposal->analysis = c.analysis;
        // The row needs a step that really processes sound: with only a hint and no colour, as
        // checked further down, there would be no gain at all.
        row.proposal->moves = on({ resonance(200.0f, -3.0f, std::nullopt) });
        row.baseline.trim_db = c.trim;
        if (c.prepared_trim)
            row.baseline.prepared = Prepared{ .trim = c.prepared_trim };
        ExpressMixState state;
        state.rows = { row };
        EXPECT_EQ(working_level_gain(state, row), c.expected);
    }

    ExpressMixState state;
    ExpressMixRow bus = ready_row(2, "Drums", Kind::Drums);
    bus.proposal->analysis = levels_at(-30.0f);
    bus.proposal->moves = on({ resonance(200.0f, -3.0f, std::nullopt) });
    // Having contents is what marks the row as a bus. Its levels and its step would otherwise earn
    // it a gain of 12 dB.
    bus.bus = BusContents{};
    EXPECT_EQ(working_level_gain(state, bus), std::nullopt) << "a bus row";
    ExpressMixRow hint = ready_row(3, "Bass", Kind::Bass);
    hint.proposal->analysis = levels_at(-30.0f);
    // Strip silence is only a suggestion to the user and changes no sound, so it does not call for
    // a working level by itself.
    hint.proposal->moves = on({ { dsp::StripSilenceMove{ .silent_fraction = 0.5f } } });
    state.rows = { hint, ready_row(4, "Other", Kind::Keys) };
    state.settings.style = 2;
    // A style at intensity 0 colours nothing. Once the intensity rises to 0.5, the same row gets
    // its 12 dB although its steps have not changed.
    state.settings.intensity = 0.0f;
    EXPECT_EQ(working_level_gain(state, hint), std::nullopt) << "only a hint and no colour";
    state.settings.intensity = 0.5f;
    EXPECT_EQ(working_level_gain(state, hint), (std::pair{ 12.0f, 12.0f })) << "only a hint, coloured by the style";
}

// A small mix with every kind of step, levels that are not round numbers
// and every setting away from its default.
void pinned_mix(Project& project, ExpressMixState& state) {
    state.settings = ExpressMixSettings{ .clean = 0.5f, .bring = 0.5f, .depth = 0.45f, .ambience = 0.6f,
                                         .wide = 0.7f, .style = 2, .intensity = 0.4f, .balance_dose = 0.8f };
    // Builds 45 windows that swing around a centre, with windows 3, 14, 25 and 36 at -75 dB as
    // near silence. Loudness and peak follow from the same centre: for the lead, -21.3 - 1.7 =
    // -23.0 LUFS and -21.3 + 5.1 + 4.3 = -11.9 dBFS.
    const auto levels = [](float centre, float swing, float rate) {
        dsp::TrackAnalysis a = test::generated_analysis();
        a.levels_400ms.clear();
        for (int k = 0; k < 45; ++k)
            a.levels_400ms.push_back(k % 11 == 3 ? -75.0f : centre + swing * std::sin(rate * static_cast<float>(k)));
        a.report.integrated_lufs = centre - 1.7f;
        a.report.sample_peak_dbfs = centre + swing + 4.3f;
        return a;
    };
    // Adds a track and its row together so that their ids match. The returned row is finished
    // before the next call, because growing the list may move the rows already in it.
    const auto add = [&](std::string name, Kind role, dsp::TrackAnalysis analysis, std::vector<ProposedMove> moves) -> ExpressMixRow& {
        // The track is added first, as the next line moves the name away.
        const std::uint64_t id = project.add_track(name);
        state.rows.push_back(test::ready_row(id, std::move(name), role));
        state.rows.back().proposal->analysis = std::move(analysis);
        state.rows.back().proposal->moves = std::move(moves);
        return state.rows.back();
    };
    const auto step = [](dsp::MixMove m, float amount, bool on = true) { return ProposedMove{ .step = std::move(m), .amount = amount, .on = on }; };

    // At dose 0.5 the gain stays -5.3 dB, but the threshold is pinned at -29.4, not -31.4: it
    // rises by the 2.0 dB that the lead's trim gains.
    dsp::ResonanceMove ring;
    ring.dynamic = true;
    ring.freq_hz = 2630.0f;
    ring.gain_db = -5.3f;
    ring.threshold_db = -31.4f;
    // The doses scale amounts and leave frequencies and times alone. The de-esser range is 5.5 *
    // 1.24 = 6.82 and the first riding point 1.3 * 0.9 = 1.17 dB. The compressor keeps its ratio
    // and lowers its threshold instead: 4.1 * 1.4 = 5.74 dB of reduction is 1.64 more, which at
    // 3.2:1 takes 1.64 / 0.6875 = 2.39 dB, so -23.7 - 2.39 + 2.0 gives -24.09.
    ExpressMixRow& lead = add("Lead Vox", Kind::VocalFemale, levels(-21.3f, 5.1f, 0.73f),
        { step({ dsp::FiltersMove{ .slope = 1, .hp_on = true, .hp_hz = 87.0f } }, 0.35f),
          step({ ring }, 0.5f),
          step({ dsp::DeEsserMove{ .voice = true, .freq_hz = 6900.0f, .threshold_db = -26.2f, .range_db = 5.5f } }, 0.62f),
          step({ dsp::CompressorMove{ .ratio = 3.2f, .attack_ms = 8.0f, .release_ms = 140.0f, .threshold_db = -23.7f, .reduction_db = 4.1f } }, 0.7f),
          step({ dsp::RidingMove{ .points = { { 0.25, 1.3f }, { 1.75, -2.2f }, { 3.1, 0.6f } } } }, 0.45f) });
    lead.level_offset = 0.7f;
    lead.measured_params = { { "trim", 1.9f } };
    // The planned trim is 3.5, a change of 2.0 dB from here. Thresholds move by that same amount
    // so that they meet the louder signal at the same point.
    lead.baseline.trim_db = 1.5f;
    lead.baseline.gain_db = -2.0f;

    dsp::ResonanceMove mud;
    mud.freq_hz = 410.0f;
    mud.gain_db = -3.8f;
    // This track's trim rises by 8.9 dB, and the gate threshold goes with it from -52.5 to -43.6.
    // The gate range is scaled by 0.8 to -14.4, and the resonance by 1.1 to -4.18 dB.
    add("Gtr L", Kind::ElectricGuitar, levels(-27.6f, 3.9f, 1.1f),
        { step({ mud }, 0.55f),
          step({ dsp::EqBandMove{ .bell = true, .freq_hz = 2200.0f, .gain_db = 1.5f, .q = 1.2f, .band = dsp::StripBand::high_mid, .label = "Bite" } }, 0.6f),
          step({ dsp::GateMove{ .threshold_db = -52.5f, .range_db = -18.0f, .release_ms = 90.0f } }, 0.4f) });
    // The resonance is switched off, so the plan holds no "eq" insert. The transient step is
    // scaled by 1.32: attack 18 becomes 23.76 and sustain -7 becomes -9.24. Its insert is the only
    // one in the mix placed after the strip.
    ExpressMixRow& right = add("Gtr R", Kind::ElectricGuitar, levels(-26.1f, 4.4f, 0.9f),
        { step({ mud }, 0.3f, false),
          step({ dsp::TransientsMove{ .attack_pct = 18.0f, .sustain_pct = -7.0f } }, 0.66f) });
    // The earlier preparation's trim is the reference here: a planned trim of 5.7 is 6.9 dB above
    // -1.2, and the strip gain takes those 6.9 dB back.
    right.baseline.prepared = Prepared{ .trim = -1.2f };

    // The trim goes from 2.0 to 3.4. The compressor asks for 5.2 dB in place of 5.0, so its
    // threshold falls by 0.2 / 0.75 = 0.27 and rises by 1.4: -19 becomes -17.87. The strip silence
    // step leaves no trace in the plan.
    ExpressMixRow& bass = add("Bass", Kind::Bass, levels(-19.8f, 2.7f, 0.41f),
        { step(plosives(95.0f, -4.4f), 0.5f),
          step({ dsp::CompressorMove{ .ratio = 4.0f, .attack_ms = 20.0f, .release_ms = 90.0f, .threshold_db = -19.0f, .reduction_db = 5.0f } }, 0.52f),
          step({ dsp::StripSilenceMove{ .silent_fraction = 0.2f } }, 0.5f) });
    bass.baseline.pan = 0.25f;
    bass.baseline.trim_db = 2.0f;
    // A kept module is listed in the plan's hands, yet the plan still carries the "eq" insert for
    // the plosives.
    bass.kept_modules = { "eq" };

    // The members 90 and 91 are not tracks of this project. As a bus, the row keeps its resonance
    // insert but gets no trim, gain, pan or send.
    ExpressMixRow& drums = add("Drums", Kind::Drums, levels(-18.2f, 3.0f, 1.3f), { step({ mud }, 0.5f) });
    drums.bus_key = "drums";
    drums.bus = BusContents{ .members = { 90, 91 }, .count = 2 };
}

// Each test gets a fresh fixture, so project and rows start empty. The rate of 48000 turns seconds
// of riding into positions: 1.5 s is 72000.
struct PlanFixture : ::testing::Test {
    Project project = Project::create("song", 48000);
    ExpressMixState state;

    // The steps go in at dose 0.5, so plans show their values unscaled. A test changes the
    // returned row before it adds another, since the list may move its rows as it grows.
    ExpressMixRow& add(std::string name, Kind role, dsp::MixMoves steps) {
        const std::uint64_t id = project.add_track(name);
        state.rows.push_back(ready_row(id, std::move(name), role));
        state.rows.back().proposal->moves = on(steps);
        return state.rows.back();
    }
    // Passes no plug-in descriptors; the test that needs one calls the builder directly.
    std::vector<TrackPlan> plans(ExpressMixMode mode) { return build_track_plans(state, project, mode, {}); }
};

// Balance and style are both switched on, so their absence from the plans comes from the clean-up
// mode and not from settings at rest. Of the two rows only the first has a filter step, hence a
// strip for one and none for the other.
TEST_F(PlanFixture, CleanUpLeavesBalanceAndSendsOut) {
    state.settings.balance_dose = 1.0f;
    state.settings.style = 2;
    add("Gtr L", Kind::ElectricGuitar, { resonance(300.0f, -6.0f, std::nullopt), { dsp::FiltersMove{ .hp_on = true, .hp_hz = 80 } } });
    add("Gtr R", Kind::ElectricGuitar, { resonance(300.0f, -6.0f, std::nullopt) });
    const std::vector<TrackPlan> got = plans(ExpressMixMode::CleanUp);
    ASSERT_EQ(got.size(), 2u);
    for (const TrackPlan& p : got) {
        EXPECT_TRUE(p.plan.clean);
        EXPECT_FALSE(p.plan.bring_out);
        EXPECT_FALSE(p.plan.pan);
        EXPECT_FALSE(p.plan.gain);
        EXPECT_FALSE(p.plan.console);
        EXPECT_FALSE(p.send);
        EXPECT_FALSE(p.echo);
        EXPECT_EQ(p.plan.instrument, "electric_guitar");
        ASSERT_EQ(p.plan.inserts.size(), 1u);
        EXPECT_EQ(p.plan.inserts[0].effect, "eq");
        EXPECT_FALSE(p.plan.inserts[0].post);
    }
    EXPECT_EQ(got[0].track_id, state.rows[0].track_id);
    EXPECT_FALSE(got[0].plan.strip.empty());
    EXPECT_TRUE(got[1].plan.strip.empty());
}

TEST_F(PlanFixture, RideSteps) {
    add("Vox", Kind::VocalFemale, { { dsp::RidingMove{} } });
    add("Vox 2", Kind::VocalFemale, { { dsp::RidingMove{ .points = { { 1.5, -3.0f }, { -1.0, 2.0f } } } } });
    const std::vector<TrackPlan> got = plans(ExpressMixMode::BringOut);
    ASSERT_EQ(got.size(), 2u);
    using Ride = std::vector<std::pair<std::uint64_t, float>>;
    // A riding step without points still writes one entry, 0 dB at the start, and the same entry
    // leads every longer ride.
    EXPECT_EQ(got[0].plan.ride, (Ride{ { 0, 0.0f } }));
    // The expected gain goes through the same scaling as the plan, so the two floats agree exactly
    // even if scaling rounds.
    const float g = dsp::MixMove{ dsp::RidingMove{ .points = { { 1.5, -3.0f } } } }.scaled(1.0f).as<dsp::RidingMove>()->points[0].gain_db;
    // Two points plus the leading entry. They keep the order they were given in, so the point at
    // -1 s, held at position 0, comes after the one at 72000.
    ASSERT_EQ(got[1].plan.ride.size(), 3u);
    EXPECT_EQ(got[1].plan.ride[1], (std::pair<std::uint64_t, float>{ 72000, g }));
    EXPECT_EQ(got[1].plan.ride[2].first, 0u) << "a time before the start";
    EXPECT_TRUE(got[1].plan.bring_out);
    EXPECT_FALSE(got[1].plan.clean);
}

// Lists longer than a plan usually holds, and rows in another order than
// their tracks: every value arrives, in order, on the right track's plan.
TEST_F(PlanFixture, LongListsAndRowsOutOfTrackOrder) {
    dsp::MixMoves steps;
    for (int k = 0; k < 20; ++k)
        steps.push_back({ dsp::EqBandMove{ .freq_hz = 100.0f + static_cast<float>(k), .band = dsp::StripBand::low_mid, .label = "Body" } });
    // Frequencies run from 200 to 211 Hz, one apart, so a band that is lost or swapped shows in
    // its number.
    for (int k = 0; k < 12; ++k)
        steps.push_back(resonance(200.0f + static_cast<float>(k), -3.0f, -30.0f));
    dsp::RidingMove ride;
    for (int k = 0; k < 150; ++k)
        ride.points.push_back({ 0.5 * k, 0.0f });
    steps.push_back({ ride });
    add("Synth", Kind::Keys, steps);
    add("Keys", Kind::Keys, { resonance(300.0f, -6.0f, std::nullopt) });
    add("Pad", Kind::Keys, { resonance(300.0f, -6.0f, std::nullopt) });
    // Both instruments are placed before the swap below, while the first row still means "Synth"
    // and the third "Pad".
    project.track_mut(state.rows[0].track_id)->inserts.push_back(Insert{ .effect = "synth" });
    project.track_mut(state.rows[2].track_id)->inserts.push_back(Insert{ .effect = "clap:pad" });
    plugins::PluginDescriptor pad;
    pad.id = "pad";
    pad.instrument = true;
    // The rows now run Pad, Keys, Synth against a track order of Synth, Keys, Pad. A plan that
    // paired rows with tracks by position would get the wrong instrument.
    std::swap(state.rows[0], state.rows[2]);

    // The insert named "clap:pad" counts as an instrument through this descriptor, whose id is the
    // part after the prefix.
    const std::vector<TrackPlan> got = build_track_plans(state, project, ExpressMixMode::CleanUp, { &pad, 1 });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].track_id, state.rows[0].track_id);
    EXPECT_TRUE(got[0].plan.strip_after_first) << "a plug-in instrument first";
    EXPECT_FALSE(got[1].plan.strip_after_first);
    EXPECT_TRUE(got[2].plan.strip_after_first) << "the built-in synthesizer first";

    const PreparationPlan& long_plan = got[2].plan;
    // Twenty steps on the same strip band give four values each. None replaces an earlier one,
    // unlike the de-esser and transient steps.
    ASSERT_EQ(long_plan.strip.size(), 80u);
    for (std::size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(long_plan.strip[4 * k].first, "eq");
        EXPECT_EQ(long_plan.strip[4 * k + 1], (PlanValue{ "lmf_freq", 100.0f + static_cast<float>(k) }));
    }
    ASSERT_EQ(long_plan.inserts.size(), 1u);
    const std::span<const PlanValue> bands = long_plan.inserts[0].params;
    // Twelve dynamic bands of eight values. Index 8 * 11 + 2 is the frequency of band 12, which is
    // 200 + 11 = 211 Hz.
    ASSERT_EQ(bands.size(), 96u);
    EXPECT_EQ(bands[8 * 11 + 2], (PlanValue{ "b12_freq", 211.0f }));
    EXPECT_EQ(bands.back().first, "b12_range");
    // The 150 points follow the leading entry, so entry k holds point k - 1, at half a second or
    // 24000 samples per point.
    ASSERT_EQ(long_plan.ride.size(), 151u);
    for (std::size_t k = 1; k < long_plan.ride.size(); ++k)
        EXPECT_EQ(long_plan.ride[k].first, 24000u * (k - 1));
}

TEST_F(PlanFixture, BusRowsAndEchoes) {
    state.settings.balance_dose = 1.0f;
    state.settings.depth = 0.5f;
    const dsp::MixMoves cut{ resonance(300.0f, -6.0f, std::nullopt) };
    add("Lead", Kind::VocalMale, cut);
    ExpressMixRow& bus = add("Guitars", Kind::ElectricGuitar, cut);
    bus.bus_key = "guitars";
    bus.bus = BusContents{ .members = { 50, 51 }, .count = 2 };
    add("Gtr L", Kind::ElectricGuitar, cut);

    struct Case {
        float ambience;
        std::optional<float> echo;
    };
    // The echo level follows the depth: 20 * log10(0.5) is about -6.02 dB, which gives -21.02 at
    // ambience 0.5 and -18.02 at 1.0. Below that there is no echo, and the limit of -40 is not
    // reached at this depth.
    const std::vector<Case> cases{
        { 0.0f, std::nullopt },
        { 0.3f, std::nullopt },
        { 0.5f, std::max(20.0f * std::log10(0.5f) - 15.0f, -40.0f) },
        { 1.0f, std::max(20.0f * std::log10(0.5f) - 12.0f, -40.0f) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ambience);
        state.settings.ambience = c.ambience;
        const std::vector<TrackPlan> got = plans(ExpressMixMode::Both);
        ASSERT_EQ(got.size(), 3u);
        // Ambience falls into four steps: 0.3 gives 1, 0.5 gives 2, and 1.0 would give 4 but is
        // held at 3.
        const auto step = static_cast<std::uint8_t>(std::min(std::floor(c.ambience * 4.0f), 3.0f));
        EXPECT_EQ(got[0].echo, c.echo);
        EXPECT_EQ(got[0].send, dsp::space_send_db(dsp::TrackRole{ Kind::VocalMale }, step, 0.5f));
        EXPECT_TRUE(got[0].plan.gain);
        EXPECT_FALSE(got[1].send);
        EXPECT_FALSE(got[1].echo);
        EXPECT_FALSE(got[1].plan.gain) << "a bus takes no part in the balance";
        EXPECT_FALSE(got[1].plan.pan) << "nor in the spread";
        EXPECT_FALSE(got[1].plan.trim);
        EXPECT_FALSE(got[2].echo) << "no echo for a guitar";
    }

    // A depth of 0.01 is -40 dB before the offset is even taken off. The echo must then be left
    // out, not sent at the lower limit.
    state.settings.depth = 0.01f;
    state.settings.ambience = 1.0f;
    EXPECT_FALSE(plans(ExpressMixMode::Both)[0].echo) << "no echo at the smallest depth";
}

TEST_F(PlanFixture, AMixPinnedExactly) {
    // Every number as the plans were first built, kept through any rework of
    // how they are computed (the level sums, the balance, the step passes).
    pinned_mix(project, state);
    // Nine significant digits are enough to restore a float exactly, so these values can be
    // compared without a tolerance. The lead's echo, for example, is 20 * log10(0.45) - 15 =
    // -21.94, and the guitars spread to equal pans on opposite sides. A deliberate change to
    // scaling, trim or balance will alter several rows at once, because thresholds and strip gain
    // both follow the trim.
    const std::vector<TrackPlan> expected{
        { .plan = { .instrument = "vocal_female",
          .strip = { { "filters", 1.0f }, { "hpf", 87.0f }, { "lpf", 20000.0f }, { "slope", 1.0f }, { "comp", 1.0f }, { "comp_ratio", 3.20000005f }, { "comp_attack", 8.0f }, { "comp_release", 140.0f }, { "comp_threshold", -24.0854549f }, { "comp_makeup", 0.0f }, { "comp_mix", 100.0f } },
          .inserts = { { .effect = "eq", .params = { { "b1_used", 1.0f }, { "b1_type", 0.0f }, { "b1_freq", 2630.0f }, { "b1_q", 5.0f }, { "b1_gain", 0.0f }, { "b1_dyn", 1.0f }, { "b1_thresh", -29.3999996f }, { "b1_range", -5.30000019f } }, .gain_db = 0.0f, .post = false },
         { .effect = "deesser", .params = { { "frequency", 6900.0f }, { "threshold", -24.2000008f }, { "range", 6.82000017f }, { "mode", 0.0f }, { "detector", 0.0f }, { "relative", 1.0f }, { "lookahead", 2.0f } }, .gain_db = 0.0f, .post = false },
        },
          .ride = { { 0, 0.0f }, { 12000, 1.16999996f }, { 84000, -1.98000002f }, { 148800, 0.540000021f }, },
          .hands = { },
          .pan = std::nullopt, .trim = 3.5f, .gain = 0.0f,
          .strip_gain = 0.599999964f, .clean = true, .bring_out = true, .strip_after_first = false, .keep_leftovers = false },
          .track_id = 1, .send = -18.9357491f, .echo = -21.9357491f },
        { .plan = { .instrument = "electric_guitar",
          .strip = { { "eq", 1.0f }, { "hmf_freq", 2200.0f }, { "hmf_gain", 2.0f }, { "hmf_q", 1.20000005f }, { "gate", 1.0f }, { "gate_threshold", -43.5999985f }, { "gate_range", -14.4000006f }, { "gate_attack", 0.5f }, { "gate_release", 90.0f } },
          .inserts = { { .effect = "eq", .params = { { "b1_used", 1.0f }, { "b1_type", 0.0f }, { "b1_freq", 410.0f }, { "b1_q", 5.0f }, { "b1_gain", -4.17999983f }, { "b1_dyn", 0.0f } }, .gain_db = 0.0f, .post = false },
        },
          .ride = { },
          .hands = { },
          .pan = -0.560000002f, .trim = 8.89999962f, .gain = -0.5f,
          .strip_gain = -8.89999962f, .clean = true, .bring_out = true, .strip_after_first = false, .keep_leftovers = false },
          .track_id = 2, .send = -22.9357491f, .echo = std::nullopt },
        { .plan = { .instrument = "electric_guitar",
          .strip = {},
          .inserts = { { .effect = "transient", .params = { { "attack", 23.7600002f }, { "sustain", -9.24000072f }, { "speed", 10.0f }, { "clip", 1.0f }, { "sc_hpf", 60.0f } }, .gain_db = 0.0f, .post = true },
        },
          .ride = { },
          .hands = { },
          .pan = 0.560000002f, .trim = 5.69999981f, .gain = -1.70000005f,
          .strip_gain = -6.89999962f, .clean = true, .bring_out = true, .strip_after_first = false, .keep_leftovers = false },
          .track_id = 3, .send = -22.9357491f, .echo = std::nullopt },
        { .plan = { .instrument = "bass",
          .strip = { { "comp", 1.0f }, { "comp_ratio", 4.0f }, { "comp_attack", 20.0f }, { "comp_release", 90.0f }, { "comp_threshold", -17.8666668f }, { "comp_makeup", 0.0f }, { "comp_mix", 100.0f } },
          .inserts = { { .effect = "eq", .params = { { "b1_used", 1.0f }, { "b1_type", 1.0f }, { "b1_freq", 95.0f }, { "b1_q", 0.699999988f }, { "b1_gain", -4.4000001f }, { "b1_dyn", 0.0f } }, .gain_db = 0.0f, .post = false },
        },
          .ride = { },
          .hands = { "eq", },
          .pan = std::nullopt, .trim = 3.4000001f, .gain = -0.899999976f,
          .strip_gain = -1.4000001f, .clean = true, .bring_out = true, .strip_after_first = false, .keep_leftovers = false },
          .track_id = 4, .send = std::nullopt, .echo = std::nullopt },
        { .plan = { .instrument = "drums",
          .strip = {},
          .inserts = { { .effect = "eq", .params = { { "b1_used", 1.0f }, { "b1_type", 0.0f }, { "b1_freq", 410.0f }, { "b1_q", 5.0f }, { "b1_gain", -3.79999995f }, { "b1_dyn", 0.0f } }, .gain_db = 0.0f, .post = false },
        },
          .ride = { },
          .hands = { },
          .pan = std::nullopt, .trim = std::nullopt, .gain = std::nullopt,
          .strip_gain = 0.0f, .clean = true, .bring_out = true, .strip_after_first = false, .keep_leftovers = false },
          .track_id = 5, .send = std::nullopt, .echo = std::nullopt },
    };
    EXPECT_EQ(plans(ExpressMixMode::Both), expected);
}

TEST_F(PlanFixture, RowsWithNothingToDo) {
    EXPECT_TRUE(plans(ExpressMixMode::Both).empty()) << "no rows";
    // This row has a working step and is left out by its include flag alone; the next one is
    // included but has failed. Either condition is enough to yield no plan.
    ExpressMixRow& off = add("Bass", Kind::Bass, { resonance(300.0f, -6.0f, std::nullopt) });
    off.include = false;
    ExpressMixRow& failed = add("Keys", Kind::Keys, { resonance(300.0f, -6.0f, std::nullopt) });
    failed.status = RowStatus::Failed;
    EXPECT_TRUE(plans(ExpressMixMode::Both).empty()) << "no included ready row";

    ExpressMixRow& quiet = add("Other", Kind::Other, {});
    quiet.proposal->moves = { ProposedMove{ .step = resonance(300.0f, -6.0f, std::nullopt), .amount = 0.5f, .on = false } };
    EXPECT_TRUE(plans(ExpressMixMode::CleanUp).empty()) << "a switched-off step does nothing";

    state.baseline_console = Console{ .model = ConsoleModel::Iron, .amount = 40.0f };
    EXPECT_TRUE(plans(ExpressMixMode::CleanUp).empty()) << "no colour in a clean-up";
    // Colour alone now earns a plan for the row whose only step is off. The excluded row and the
    // failed one still get none, which is why the count is one.
    const std::vector<TrackPlan> coloured = plans(ExpressMixMode::Both);
    ASSERT_EQ(coloured.size(), 1u) << "the project's colour reaches every track";
    EXPECT_EQ(coloured[0].track_id, quiet.track_id);
}

} // namespace
} // namespace orvella::ui
