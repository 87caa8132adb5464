#pragma once
/** The background work of an Express Mix run: offline renders of one track
    heard alone and dry, or of the whole mix before the master; the analysis
    of a rendered track; the loudness match of a proposal. Every worker
    lowers itself to the idle scheduling class first, and the interface
    thread never waits for one: it asks whether the worker has finished and
    only then joins it. A worker that throws leaves a failure, never an
    exception.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/dsp/loudness_with_moves.hpp"
#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::engine {
class Render;
}

namespace orvella::ui {

class Document;

/** Where a worker leaves its value or its failure; `done` is stored last. */
template <class T>
struct WorkerSlot {
    std::optional<T> value{};
    bool failed = false;
    std::atomic<bool> done{ false };
};

/** A worker thread and the slot it fills. Dropping a handle whose worker
    still runs lets the worker go on alone; its value is then discarded.  [ui] */
template <class T>
class WorkerHandle {
public:
    WorkerHandle() = default;
    WorkerHandle(WorkerHandle&&) noexcept = default;
    WorkerHandle& operator=(WorkerHandle&& other) noexcept {
        if (this != &other) {
            let_go();
            thread_ = std::move(other.thread_);
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    WorkerHandle(const WorkerHandle&) = delete;
    WorkerHandle& operator=(const WorkerHandle&) = delete;
    ~WorkerHandle() { let_go(); }

    /** Runs `body` on a new thread at the idle class; the text of the
        system's refusal when no thread can be made.  [ui] */
    static Result<WorkerHandle, std::string> spawn(std::function<T()> body) {
        WorkerHandle handle;
        handle.slot_ = std::make_shared<WorkerSlot<T>>();
        try {
            handle.thread_ = std::thread([slot = handle.slot_, body = std::move(body)]() noexcept {
                try {
                    enter_idle_scheduling();
                    slot->value.emplace(body());
                } catch (...) {
                    slot->value.reset();
                    slot->failed = true;
                }
                slot->done.store(true, std::memory_order_release);
            });
        } catch (const std::system_error& e) {
            return fail(std::string(e.what()));
        }
        return handle;
    }

    /** Whether the worker has finished (never blocks); a handle without a
        worker counts as finished.  [ui] */
    bool finished() const noexcept { return !slot_ || slot_->done.load(std::memory_order_acquire); }

    /** The outcome of a finished worker, joined: its value, or none when it
        threw (or there was no worker). Only once `finished()`; before that
        it answers none and leaves the worker running.  [ui] */
    std::optional<T> take() {
        if (!slot_ || !finished())
            return std::nullopt;
        if (thread_.joinable())
            thread_.join();
        // Swapped out rather than moved into a new optional: g++ 12 at -O3
        // takes the move of an engaged optional for a read of unset fields.
        std::optional<T> out;
        if (!slot_->failed)
            out.swap(slot_->value);
        slot_.reset();
        return out;
    }

    /** Whether a worker was started and not yet taken.  [ui] */
    bool running() const noexcept { return slot_ != nullptr; }

private:
    void let_go() noexcept {
        if (thread_.joinable()) {
            if (finished())
                thread_.join();
            else
                thread_.detach();
        }
        slot_.reset();
    }

    std::thread thread_{};
    std::shared_ptr<WorkerSlot<T>> slot_{};
};

/** A rendered track or mix: both sides of equal length at a rate. */
struct RenderedTrack {
    std::vector<float> left{};
    std::vector<float> right{};
    std::uint32_t rate = 0;
};

/** One offline render running on a worker. The render's engine stays on
    the interface thread, which services its plug-ins while the worker
    drives its processor; the render is finished on the interface thread
    once the worker is done. Boxed by its owner (a row or the state).  [ui] */
struct RenderJob {
    std::shared_ptr<engine::Render> render{};
    std::shared_ptr<std::atomic<float>> progress{ std::make_shared<std::atomic<float>>(0.0f) };
    WorkerHandle<bool> worker{};

    /** Done ÷ total frames as the worker last stored it, 0..1.  [ui] */
    float progress_now() const noexcept { return progress ? progress->load(std::memory_order_relaxed) : 0.0f; }
};

/** The job is still running. */
struct RenderRunning {};

/** What polling a render job finds: still running, failed with the text to
    show, or finished with the rendered audio. */
using RenderOutcome = std::variant<RenderRunning, std::string, RenderedTrack>;

/** Starts the render of one track as the run listens to it: alone, with
    only its first insert when that is an instrument (built-in or a scanned
    plug-in), no automation, the clean console colour, and at the trim an
    earlier Express Mix recorded. "no such track" for an unknown id,
    "The track plays nothing" when nothing has a clip.  [ui] */
Result<RenderJob, std::string> start_track_render(Document& document, std::uint64_t track_id);

/** Starts the render of the whole mix as the project plays it now, with
    the master at 0 dB, without master inserts or master automation.  [ui] */
Result<RenderJob, std::string> start_mix_render(Document& document);

/** Services the render's plug-ins and, once its worker has finished, joins
    it and gives the audio ("The analysis failed" when the worker threw or
    the render gave no channel, "The render was refused: {reason}" with the
    render's own text when it refused samples that are not finite). Never
    waits for the worker.  [ui] */
RenderOutcome poll_render_job(RenderJob& job);

/** Analyses a rendered track on a worker; the rendered audio is freed
    there once measured.  [ui] */
Result<WorkerHandle<dsp::TrackAnalysis>, std::string> start_analysis_worker(RenderedTrack rendered);

/** The output gain in dB that brings a track processed by `moves` back to
    its loudness unprocessed at the input gain `trim_db`: min(12, max(−12,
    before − after)) − trim, or −trim when either loudness is not finite or
    not above −70 LUFS.  [any] */
float level_match_gain(float before_lufs, float after_lufs, float trim_db) noexcept;

/** Measures the track's mono signal at `trim_db` without and with the
    moves (each already shifted by the trim) and gives `level_match_gain`
    of the two; `make` builds the processors (the built-in ones when
    empty).  [worker] */
float level_match_db(const dsp::MixMoves& moves, const std::vector<float>& mono, std::uint32_t rate, float trim_db,
                     const dsp::ProcessorMaker& make = {});

/** `level_match_db` on a worker; the caller reads a worker that threw as
    0 dB.  [ui] */
Result<WorkerHandle<float>, std::string> start_level_match_worker(dsp::MixMoves moves,
                                                                  std::shared_ptr<const std::vector<float>> mono,
                                                                  std::uint32_t rate, float trim_db);

} // namespace orvella::ui
