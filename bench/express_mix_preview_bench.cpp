// Rebuilding the Express Mix live preview of 64 planned tracks (steps,
// strip, inserts, pan, level and sends to the space returns, grouped into
// family buses): BM_ComposePreview is one rebuild as a settings change
// makes it; BM_PeerCloneAndCompare copies the previewed project and
// compares the copy with it, which an undo step of the same edit would do
// at the least. Read ours ÷ peer; the goal is at most 4.

#include "orvella/core/history.hpp"
#include "orvella/dsp/track_role.hpp"
#include "orvella/ui/windows/prepare_window/live_preview.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using Kind = dsp::TrackRole::Kind;

std::vector<ui::ProposedMove> steps_for(int seed) {
    const float s = static_cast<float>(seed % 5);
    dsp::ResonanceMove cut;
    cut.freq_hz = 400.0f + 30.0f * s;
    cut.gain_db = -5.0f;
    const dsp::MixMoves moves{
        { dsp::FiltersMove{ .slope = 0, .hp_on = true, .hp_hz = 70.0f + s, .lp_on = false, .lp_hz = 20000.0f } },
        { cut },
        { dsp::DeEsserMove{ .voice = seed % 2 == 0, .freq_hz = 7000.0f, .threshold_db = -20.0f, .range_db = 5.0f } },
        { dsp::GateMove{ .threshold_db = -55.0f, .range_db = -15.0f, .release_ms = 90.0f } },
        { dsp::EqBandMove{ .bell = true, .freq_hz = 2500.0f + 100.0f * s, .gain_db = 2.0f, .q = 1.2f,
                           .band = dsp::StripBand::high_mid, .label = "Presence" } },
        { dsp::CompressorMove{ .ratio = 4.0f, .attack_ms = 8.0f, .release_ms = 100.0f, .threshold_db = -20.0f,
                               .reduction_db = 3.0f } },
        { dsp::TransientsMove{ .attack_pct = 15.0f, .sustain_pct = -5.0f } },
    };
    std::vector<ui::ProposedMove> out;
    for (const dsp::MixMove& m : moves)
        out.push_back(ui::ProposedMove{ .step = m, .amount = 0.5f, .on = true });
    return out;
}

struct Preview {
    History history{ Project::create("Bench", 48000) };
    ui::ExpressMixState state;

    Preview() {
        constexpr std::array<Kind, 8> roles{ Kind::VocalFemale, Kind::ElectricGuitar, Kind::Bass,  Kind::Snare,
                                             Kind::Keys,        Kind::Strings,        Kind::Toms, Kind::Brass };
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < 64; ++i)
            ids.push_back(history.project.add_track("Track " + std::to_string(i)));
        ui::open_express_mix(state, history.project, ids, ui::ExpressMixMode::Both);
        state.group_buses = true;
        state.settings.ambience = 0.3f;
        state.settings.depth = 0.5f;
        state.settings.style = 1;
        for (std::size_t i = 0; i < state.rows.size(); ++i) {
            ui::ExpressMixRow& row = state.rows[i];
            row.status = ui::RowStatus::Ready;
            ui::TrackProposal proposal;
            proposal.stem_kind = dsp::TrackRole{ roles[i % roles.size()] }.index();
            dsp::TrackAnalysis analysis;
            analysis.levels_400ms.assign(300, -22.0f + static_cast<float>(i % 7));
            analysis.report.integrated_lufs = -20.0f;
            proposal.analysis = std::move(analysis); // as it arrives from its worker
            proposal.moves = steps_for(static_cast<int>(i));
            row.proposal = std::move(proposal);
        }
        // The first rebuild makes the buses and returns; the measured ones
        // find them in place, as every later settings change does.
        ui::compose_live_preview(state, history, {});
    }
};

Preview& preview() {
    static Preview p;
    return p;
}

void BM_ComposePreview(benchmark::State& state) {
    Preview& p = preview();
    for (auto _ : state) {
        ui::compose_live_preview(p.state, p.history, {});
        benchmark::DoNotOptimize(p.history.change_count);
    }
}
BENCHMARK(BM_ComposePreview);

void BM_PeerCloneAndCompare(benchmark::State& state) {
    const Project& project = preview().history.project;
    for (auto _ : state) {
        Project copy = project;
        const bool same = copy == project;
        benchmark::DoNotOptimize(same);
        benchmark::DoNotOptimize(copy.tracks.data());
    }
}
BENCHMARK(BM_PeerCloneAndCompare);

// The same with every track in a box of its own, so that the comparison
// walks each track's contents as it would after an edit.
void BM_PeerDeepCloneAndCompare(benchmark::State& state) {
    const Project& project = preview().history.project;
    for (auto _ : state) {
        Project copy = project;
        for (Shared<Track>& track : copy.tracks)
            track.reset(Track(*track));
        const bool same = copy == project;
        benchmark::DoNotOptimize(same);
        benchmark::DoNotOptimize(copy.tracks.data());
    }
}
BENCHMARK(BM_PeerDeepCloneAndCompare);

void BM_PlansAlone(benchmark::State& state) {
    Preview& p = preview();
    for (auto _ : state) {
        auto plans = ui::build_track_plans(p.state, p.history.project, ui::ExpressMixMode::Both, {});
        benchmark::DoNotOptimize(plans.data());
    }
}
BENCHMARK(BM_PlansAlone);

} // namespace
