/*
 * Turns a project copy into an offline render on an idle worker, and runs the analysis and the
 * loudness match on workers of their own. Both public render starters edit a copy of the project
 * and hand it to one shared starter, which sets the range, creates the render and spawns the
 * thread. The interface thread then polls the job until the answer is something other than
 * `RenderRunning`; that answer consumes the worker, so polling the same job again reports a
 * failure. The audio it yields is what the analysis worker takes over.
 */
#include "windows/prepare_window/workers.hpp"

#include "document/export/render_progress.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/render_jobs.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

/** The end of the last clip of any track, in project samples. */
std::uint64_t content_end(const Project& project) {
    // A clip at 48000 of length 24000 ends at 72000, the first sample after it; 0 means there is
    // nothing to render.
    std::uint64_t end = 0;
    for (const auto& track : project.tracks)
        for (const Clip& clip : track->clips)
            end = std::max(end, clip.start + clip.length);
    return end;
}

std::string nothing_to_play() { return std::string(editors::tr("The track plays nothing")); }
std::string analysis_failed() { return std::string(editors::tr("The analysis failed")); }

Result<RenderJob, std::string> start_render(Document& document, const Project& copy) {
    const std::uint64_t end = content_end(copy);
    if (end == 0)
        return fail(nothing_to_play());
    if (!document.media_pool)
        return fail(analysis_failed());
    auto made = engine::Render::create(copy, *document.media_pool, document.path, engine::RenderRange{ 0, end, 0.0 },
                                       1, document.engine ? plugin_database(*document.engine) : plugins::Database{});
    if (!made)
        return fail(made.error().message);
    RenderJob job;
    job.render = std::shared_ptr<engine::Render>(std::move(*made));
    job.render->set_idle_workers();
    // The worker only drives the processor; the engine beside it stays with
    // the interface thread, which also finishes the render once it is done.
    auto worker = WorkerHandle<bool>::spawn([render = job.render, progress = job.progress] {
        // The captured shared pointers keep the render and the progress alive if the job is
        // dropped and its thread detached. Relaxed stores are enough for a progress figure, since
        // completion is published by the worker slot's own release store.
        while (!render->render(engine::k_render_block)) {
            progress->store(render_progress(*render), std::memory_order_relaxed);
        }
        // The call that ends the loop skips the store in its body, so the full value is set here.
        progress->store(1.0f, std::memory_order_relaxed);
        return true;
    });
    if (!worker)
        return fail(analysis_failed());
    job.worker = std::move(*worker);
    return job;
}

} // namespace

Result<RenderJob, std::string> start_track_render(Document& document, std::uint64_t track_id) {
    std::optional<Project> copy = render_project_for(document, track_id);
    if (!copy)
        return fail(std::string("no such track"));
    // Asked of the document's own track; without an engine the answer is no, and the first insert
    // goes with the others.
    bool keep_first = false;
    if (const Track* track = document.project().track(track_id); track != nullptr && !track->inserts.empty())
        keep_first = document.engine && document.engine->is_instrument_effect(track->inserts.front().effect);
    if (Track* t = copy->track_mut(track_id)) {
        t->inserts.resize(keep_first ? 1 : 0);
        t->automation.clear();
        t->console = Console{ ConsoleModel::Clean, 50.0f };
        // Without a recorded trim the copy keeps the trim it came with.
        if (t->prepared && t->prepared->trim)
            t->trim_db = *t->prepared->trim;
    }
    return start_render(document, *copy);
}

Result<RenderJob, std::string> start_mix_render(Document& document) {
    Project copy = document.project();
    copy.master.gain_db = 0.0f;
    copy.master.inserts.clear();
    copy.master.automation.clear();
    return start_render(document, copy);
}

RenderOutcome poll_render_job(RenderJob& job) {
    if (!job.render)
        return analysis_failed();
    // Runs on every poll, also while the worker is still rendering, so the caller has to keep
    // polling.
    job.render->engine.poll_plugins();
    if (!job.worker.finished())
        return RenderRunning{};
    // Joining comes before `finish`, so the worker no longer drives the render when this thread
    // finishes it.
    if (!job.worker.take())
        return analysis_failed();
    auto finished = job.render->finish();
    if (!finished) // the engine's reason, in English as the render command gives it
        return editors::fill_placeholders(editors::tr("The render was refused: {reason}"),
                                          { { "reason", finished.error().message } });
    engine::RenderResult result = std::move(*finished);
    RenderedTrack out;
    out.rate = result.audio.sample_rate;
    std::vector<std::vector<float>> channels = std::move(result.audio).take_channels();
    if (channels.empty())
        return analysis_failed();
    out.left = std::move(channels[0]);
    // A mono render is copied to the right so both sides have equal length; channels past the
    // second are dropped.
    out.right = channels.size() > 1 ? std::move(channels[1]) : out.left;
    return out;
}

Result<WorkerHandle<dsp::TrackAnalysis>, std::string> start_analysis_worker(RenderedTrack rendered) {
    auto shared = std::make_shared<RenderedTrack>(std::move(rendered));
    return WorkerHandle<dsp::TrackAnalysis>::spawn([shared] {
        dsp::TrackAnalysis analysis = dsp::analyze_for_preparation(shared->left, shared->right, shared->rate);
        shared->left = {};
        shared->right = {};
        return analysis;
    });
}

// Before −18, after −14 and trim 3 give −4 − 3 = −7 dB. The limit applies before the trim is taken
// off, so the result can pass 12 dB: −40, −20 and 6 give −12 − 6 = −18 dB.
float level_match_gain(float before_lufs, float after_lufs, float trim_db) noexcept {
    const auto heard = [](float lufs) { return std::isfinite(lufs) && lufs > -70.0f; };
    if (!heard(before_lufs) || !heard(after_lufs))
        return -trim_db;
    return std::min(12.0f, std::max(-12.0f, before_lufs - after_lufs)) - trim_db;
}

float level_match_db(const dsp::MixMoves& moves, const std::vector<float>& mono, std::uint32_t rate, float trim_db,
                     const dsp::ProcessorMaker& make) {
    // Both measurements use the same trim, so their difference comes from the moves alone.
    const float before = dsp::loudness_with_moves(mono, rate, {}, trim_db, make);
    const float after = dsp::loudness_with_moves(mono, rate, moves, trim_db, make);
    return level_match_gain(before, after, trim_db);
}

Result<WorkerHandle<float>, std::string> start_level_match_worker(dsp::MixMoves moves,
                                                                  std::shared_ptr<const std::vector<float>> mono,
                                                                  std::uint32_t rate, float trim_db) {
    return WorkerHandle<float>::spawn([moves = std::move(moves), mono = std::move(mono), rate, trim_db] {
        // A named empty vector lets both branches yield a reference, so the samples are not
        // copied; a null `mono` is measured as an empty signal.
        static const std::vector<float> none;
        return level_match_db(moves, mono ? *mono : none, rate, trim_db);
    });
}

} // namespace orvella::ui
