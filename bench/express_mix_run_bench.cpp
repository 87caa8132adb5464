// One step of an Express Mix run once everything is measured: 32 ready rows
// whose loudness matches are up to date, nothing to start, the preview and
// the guard at rest. BM_FinishAnalysis makes the window's per-frame call;
// BM_PeerFingerprints walks the same rows and compares each row's loudness
// fingerprint with the one measured, the least such a step must do. Read
// ours ÷ peer; the goal is at most 2.

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/analysis_run.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

// The seed varies the steps a little from row to row. Seed 7 gives s = 2, so the high-pass lies at
// 72 Hz, the cut at 460 Hz and the EQ band at 2700 Hz, and the cut is static because 7 is odd. The
// frequencies repeat every five seeds, the dynamic flag every two.
std::vector<ui::ProposedMove> steps_of(int seed) {
    const float s = static_cast<float>(seed % 5);
    dsp::ResonanceMove cut;
    cut.dynamic = seed % 2 == 0;
    cut.threshold_db = -28.0f;
    cut.freq_hz = 400.0f + 30.0f * s;
    cut.gain_db = -5.0f;
    const dsp::MixMoves moves{
        { dsp::FiltersMove{ .slope = 1, .hp_on = true, .hp_hz = 70.0f + s, .lp_on = false, .lp_hz = 18000.0f } },
        { cut },
        { dsp::DeEsserMove{ .voice = true, .freq_hz = 7000.0f, .threshold_db = -26.0f, .range_db = 5.0f } },
        { dsp::GateMove{ .threshold_db = -48.0f, .range_db = -18.0f, .release_ms = 100.0f } },
        { dsp::EqBandMove{ .bell = true, .freq_hz = 2500.0f + 100.0f * s, .gain_db = 1.0f, .q = 1.2f,
                           .band = dsp::StripBand::high_mid, .label = "Presence" } },
        { dsp::CompressorMove{ .ratio = 2.5f, .attack_ms = 15.0f, .release_ms = 150.0f, .threshold_db = -20.0f,
                               .reduction_db = 3.0f } },
        { dsp::TransientsMove{ .attack_pct = 15.0f, .sustain_pct = -5.0f } },
        { dsp::StripSilenceMove{ .silent_fraction = 0.2f } },
    };
    std::vector<ui::ProposedMove> out;
    for (const dsp::MixMove& m : moves)
        out.push_back(ui::ProposedMove{ .step = m, .amount = 0.55f, .on = true });
    return out;
}

// The constructor brings the state to the point where a run has finished, so that the measured
// call has nothing left to start. The document is held by pointer because it can only be created
// after the project has its tracks.
struct Run {
    std::unique_ptr<ui::Document> document;
    ui::ExpressMixState state;

    Run() {
        Project project = Project::create("Bench", 48000);
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < 32; ++i)
            ids.push_back(project.add_track("Track " + std::to_string(i)));
        document = std::make_unique<ui::Document>(
            ui::Document::create(project, std::nullopt, ui::AppFolders{}, false, ui::DocumentEnv::system()));
        // The rows are made from the document's own project, not the local one it was created
        // from; the ids collected above are valid in both. The loop below fills in the rows this
        // call made.
        ui::open_express_mix(state, document->project(), ids, ui::ExpressMixMode::Both);
        for (std::size_t i = 0; i < state.rows.size(); ++i) {
            ui::ExpressMixRow& row = state.rows[i];
            ui::TrackProposal proposal;
            proposal.stem_kind = static_cast<std::uint8_t>(i % 15);
            dsp::TrackAnalysis analysis;
            // Loudness runs from -18 LUFS down to -24 at row 6 and starts again at row 7.
            analysis.report.integrated_lufs = -18.0f - static_cast<float>(i % 7);
            analysis.report.sample_peak_dbfs = -3.0f;
            analysis.levels_400ms.assign(300, -20.0f);
            proposal.analysis = std::move(analysis); // as it arrives from its worker
            proposal.moves = steps_of(static_cast<int>(i));
            row.proposal = std::move(proposal);
            row.status = ui::RowStatus::Ready;
            row.applied = true;
            // Taken last, when the proposal and status are in place, because the fingerprint is
            // worked out from the state and the row. Changing either after this line can make the
            // stored value out of date, and the run would then see a loudness match to redo. The
            // result is dereferenced unchecked, so each row must yield an input.
            row.measured_params = ui::level_match_input(state, row)->fingerprint;
        }
        // Cleared after the rows are filled, so no preview rebuild or measurement is left waiting
        // for the first timed call.
        state.preview_dirty = false;
        state.measure_pending = false;
        state.guard_pending = false;
    }
};

// Both benchmarks share this one fixture, and the timed call receives it by mutable reference, so
// any change it made would be seen by the peer too.
Run& run() {
    static Run r;
    return r;
}

void BM_FinishAnalysis(benchmark::State& state) {
    Run& r = run();
    for (auto _ : state) {
        const bool busy = ui::finish_express_mix_analysis(r.state, *r.document, ui::ExpressMixMode::Both);
        benchmark::DoNotOptimize(busy);
    }
    // Checked once after the loop, outside the timing: a job on the first row or a dirty preview
    // means the call did more than look. The benchmark is then reported as an error instead of
    // giving a misleading time.
    if (r.state.rows.front().level_job != nullptr || r.state.preview_dirty)
        state.SkipWithError("the run found work to do");
}
BENCHMARK(BM_FinishAnalysis);

void BM_PeerFingerprints(benchmark::State& state) {
    Run& r = run();
    for (auto _ : state) {
        std::size_t changed = 0;
        // Adds 1 for each row whose fresh fingerprint differs from the stored one; with the
        // fixture as built the sum is 0. Handing the sum to DoNotOptimize keeps the compiler from
        // dropping the comparisons.
        for (const ui::ExpressMixRow& row : r.state.rows)
            changed += ui::level_match_input(r.state, row)->fingerprint != row.measured_params ? 1 : 0;
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_PeerFingerprints);

} // namespace
