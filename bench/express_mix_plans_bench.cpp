// Turning the proposals of an Express Mix run into track plans: 64 ready
// rows of 12 steps each. BM_BuildTrackPlans builds every row's plan (doses,
// inserts, working level, spread, balance and sends); BM_PeerCopyMoves copies
// the same rows' step lists, the least a plan of each row must do. Read
// ours ÷ peer; the goal is at most 4. BM_CopyPlans copies the finished
// plans (56 named values in four lists, and a ride, a row; only the ride on
// the heap, the strip's values, the inserts and their values inside the
// plan): what merely holding the result costs, for telling the builder's
// share from the record's. BM_WorkingLevels works out the rows' working-level gains as the
// plans do; the 600 windows of each row's level history are summed once, as
// its analysis arrives (in the fixture, as in the program), not here.

#include "orvella/dsp/track_role.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace orvella;

std::vector<ui::ProposedMove> twelve_steps(int seed) {
    const float s = static_cast<float>(seed % 7);
    dsp::ResonanceMove dynamic_cut;
    dynamic_cut.dynamic = true;
    dynamic_cut.threshold_db = -30.0f;
    dynamic_cut.freq_hz = 300.0f + s * 40.0f;
    dynamic_cut.gain_db = -6.0f;
    dsp::ResonanceMove cut;
    cut.freq_hz = 900.0f + s * 50.0f;
    cut.gain_db = -4.0f;
    dsp::PlosivesMove plosives;
    plosives.freq_hz = 90.0f;
    plosives.gain_db = -5.0f;
    dsp::RidingMove ride;
    for (int i = 0; i < 24; ++i)
        ride.points.push_back({ 0.4 * i, std::sin(static_cast<float>(i + seed)) * 3.0f });
    const dsp::MixMoves moves{
        { dsp::FiltersMove{ .slope = 1, .hp_on = true, .hp_hz = 60.0f + s, .lp_on = true, .lp_hz = 16000.0f } },
        { dynamic_cut },
        { cut },
        { plosives },
        { dsp::DeEsserMove{ .voice = true, .freq_hz = 6500.0f, .threshold_db = -24.0f, .range_db = 6.0f } },
        { dsp::GateMove{ .threshold_db = -50.0f, .range_db = -20.0f, .release_ms = 120.0f } },
        { dsp::EqBandMove{ .bell = false, .freq_hz = 80.0f, .gain_db = 2.0f, .q = 0.7f, .band = dsp::StripBand::low, .label = "Weight" } },
        { dsp::EqBandMove{ .bell = true, .freq_hz = 3000.0f, .gain_db = 1.5f, .q = 1.0f, .band = dsp::StripBand::high_mid, .label = "Presence" } },
        { dsp::CompressorMove{ .ratio = 3.0f, .attack_ms = 10.0f, .release_ms = 120.0f, .threshold_db = -22.0f, .reduction_db = 4.0f } },
        { dsp::TransientsMove{ .attack_pct = 20.0f, .sustain_pct = -10.0f } },
        { ride },
        { dsp::StripSilenceMove{ .silent_fraction = 0.3f } },
    };
    std::vector<ui::ProposedMove> out;
    for (const dsp::MixMove& m : moves)
        out.push_back(ui::ProposedMove{ .step = m, .amount = 0.6f, .on = true });
    return out;
}

struct Run {
    Project project = Project::create("Bench", 48000);
    ui::ExpressMixState state;

    Run() {
        constexpr std::array<dsp::TrackRole::Kind, 6> roles{
            dsp::TrackRole::Kind::VocalMale, dsp::TrackRole::Kind::ElectricGuitar, dsp::TrackRole::Kind::Bass,
            dsp::TrackRole::Kind::Kick,      dsp::TrackRole::Kind::Keys,           dsp::TrackRole::Kind::Strings,
        };
        state.settings.balance_dose = 0.8f;
        state.settings.ambience = 0.6f;
        for (int i = 0; i < 64; ++i) {
            const std::string name = "Track " + std::to_string(i) + (i % 2 ? " L" : " R");
            const std::uint64_t id = project.add_track(name);
            ui::ExpressMixRow row;
            row.track_id = id;
            row.name = name;
            row.status = ui::RowStatus::Ready;
            ui::TrackProposal proposal;
            proposal.stem_kind = dsp::TrackRole{ roles[static_cast<std::size_t>(i) % roles.size()] }.index();
            dsp::TrackAnalysis analysis;
            analysis.levels_400ms.assign(600, -24.0f + static_cast<float>(i % 9));
            analysis.report.integrated_lufs = -20.0f - static_cast<float>(i % 5);
            analysis.report.sample_peak_dbfs = -4.0f;
            // As the analysis arrives from its worker: the working-level
            // gain is summed here, once, and the plans only read it.
            proposal.analysis = std::move(analysis);
            proposal.moves = twelve_steps(i);
            row.proposal = std::move(proposal);
            state.rows.push_back(std::move(row));
        }
    }
};

const Run& run() {
    static const Run r;
    return r;
}

void BM_BuildTrackPlans(benchmark::State& state) {
    const Run& r = run();
    for (auto _ : state) {
        std::vector<ui::TrackPlan> plans = ui::build_track_plans(r.state, r.project, ui::ExpressMixMode::Both, {});
        benchmark::DoNotOptimize(plans.data());
    }
}
BENCHMARK(BM_BuildTrackPlans);

void BM_PeerCopyMoves(benchmark::State& state) {
    const Run& r = run();
    for (auto _ : state) {
        std::vector<std::vector<ui::ProposedMove>> copies;
        copies.reserve(r.state.rows.size());
        for (const ui::ExpressMixRow& row : r.state.rows)
            copies.push_back(row.proposal->moves);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_PeerCopyMoves);

void BM_CopyPlans(benchmark::State& state) {
    const Run& r = run();
    const std::vector<ui::TrackPlan> plans = ui::build_track_plans(r.state, r.project, ui::ExpressMixMode::Both, {});
    for (auto _ : state) {
        std::vector<ui::TrackPlan> copy = plans;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyPlans);

void BM_WorkingLevels(benchmark::State& state) {
    const Run& r = run();
    for (auto _ : state)
        for (const ui::ExpressMixRow& row : r.state.rows)
            benchmark::DoNotOptimize(ui::working_level_gain(r.state, row));
}
BENCHMARK(BM_WorkingLevels);

} // namespace
