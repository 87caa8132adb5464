#pragma once
/** The offline render: a project played through an engine of its own,
    faster than real time and exactly, into stereo audio in memory with its
    peak and loudness. Exports, freezes, bounces and the command-line
    renders use it.

    A render is made with `Render::create`, driven by `render` in slices of
    any size from one background thread (progress is done ÷ total between
    slices), and ended once with `finish`. Its engine has a fixed worker
    count without real-time priority; every block runs the processor
    directly (no stream fade), so the same project renders to the same bits
    whatever the worker count. Its audio lines up with the timeline: the
    latency the schedule compensates is rendered past the end and dropped at
    the start.  [worker] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"
#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/export/frame_follower.hpp"
#include "orvella/engine/export/loudness_history.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/engine/media/read_ahead.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::engine {

/** What to render: [start, end) in project frames, then `tail_seconds` more
    so that effects ring out (negative or NaN: none). With `until_silent`
    the tail is the longest it may be: it ends once the output has stayed
    at or below `k_ring_out_floor` for `k_ring_out_hold_seconds`, and the
    audio then ends with its last sample that is not zero, never before
    the range's end. */
struct RenderRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    double tail_seconds = 0.0;
    bool until_silent = false;
};

/** The level (linear, -120 dBFS) at or below which a tail rendered until
    silent counts as fallen silent: far under what any fixed-point export
    keeps audible, yet above the faint residue a feedback loop leaves for
    seconds on its way to zero. */
inline constexpr float k_ring_out_floor = 1e-6f;
/** How long the output must stay under the floor before such a tail ends:
    longer than the gaps between the echoes of a tempo-synced delay (a bar
    at 120 bpm), so that an echo still to come is not cut off. */
inline constexpr double k_ring_out_hold_seconds = 2.0;

struct RenderResult {
    std::optional<double> loudness;  ///< integrated, LUFS
    AudioData audio;
    float peak = 0.0f;  ///< linear
    /** The hosted plug-ins the mix was made without (their load failed,
        they crashed, or they kept asking to be restarted), in the project's
        order, each as "{key} (insert {id}) on {place}"; empty when every
        one of them played. */
    std::vector<std::string> left_out;
    /** The project's values that a hosted plug-in's range held as the
        render's engine sent them, each once, in the order sent; empty when
        every value lay within its range. */
    std::vector<HeldPluginValue> held;
};

/** The names of a project's tracks by id, for the texts that name them. */
using TrackNames = std::map<std::uint64_t, std::string>;
TrackNames track_names(const Project& project);

/** Where an insert sits, as a render's report names it: "the master",
    "track \"Bass\"" (or "track 12" when it has no name here), "clip 7".  [any] */
std::string place_name(const TrackNames& names, ChainOwner owner);

/** A hosted plug-in insert of a project: where it sits, its id and key. */
struct HostedInsert {
    ChainOwner owner;
    std::uint64_t insert_id = 0;
    std::string effect;
};

/** Why a render whose output held samples that are not finite cannot be
    used: "samples that are not finite came out of {inserts}", naming each
    insert of `engine` that put them out (the engine silenced those blocks,
    so the mix would be quietly wrong rather than loud), or else, with
    `in_mix`, "the mix held samples that are not finite"; none when
    neither.  [ui] or the render's thread, once its processor is gone */
std::optional<std::string> non_finite_failure(const Engine& engine, const TrackNames& names, bool in_mix);

/** Frames a render asks of its processor per block. */
inline constexpr std::size_t k_render_block = 4096;

/** The latency by which a render's output lags the timeline, and what of it
    is still to be dropped: that many frames are rendered past the end and
    dropped from the start, so that the audio lines up with the project and
    keeps its length. Each offline render loop holds one, taken from the
    schedule it renders before its first block.  [worker] */
class OutputLag {
public:
    OutputLag() = default;
    explicit OutputLag(std::uint64_t frames) noexcept : lag_(frames), left_(frames) {}

    /** Frames the next block asks of the processor with `wanted` frames
        still to keep: those still to drop come first, and the whole is at
        most `max_block`. */
    std::size_t block_length(std::uint64_t wanted, std::size_t max_block) const noexcept;
    /** How many frames at the start of a block of `n` just rendered are
        dropped, counted off what is left; the other n - drop(n) are kept. */
    std::size_t drop(std::size_t n) noexcept;

private:
    std::uint64_t lag_ = 0;
    std::uint64_t left_ = 0;
};

/** The worker count a render is made with: one fewer than the processors
    this process may use, at most 7; 0 when that cannot be told.  [any] */
std::size_t render_worker_count() noexcept;

class Render {
public:
    /** A render of `project` at the pool's rate (the pool's audio is what
        plays; relative media paths resolve against `project_file`). The
        project is applied and the playhead set to the range start; nothing
        is rendered yet. Fails with "not enough memory to render {} frames"
        when the output cannot be held, before anything else happens.
        Hosted plug-ins are looked up in `database` and told they render
        offline; with any loaded, they first run warm-up blocks of silence
        with the transport stopped, serviced as live playback services its
        plug-ins, until every restart a plug-in asked for is done (one still
        asking after a few rounds is left out and named in the result), so
        that a latency they only report once running is compensated from the
        first frame. Nothing else runs in those blocks: every built-in
        processor starts the render as it was built. The
        latency of the schedule that then renders is what the render drops;
        one reported later, while it runs, moves what follows but not the
        start.  [worker] */
    static Result<std::unique_ptr<Render>> create(const Project& project, const MediaPool& pool,
                                                 const std::optional<std::filesystem::path>& project_file,
                                                 RenderRange range, std::size_t workers,
                                                 plugins::Database database = {});
    ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    /** Renders up to `frames` more frames; true once all are done. The
        processor runs blocks of 4096 frames from the render's start, the
        one where the range and tail end cut short, whatever the slices:
        what a block made past a slice's end waits for the next slice, so
        that a render comes out the same however it is sliced and whatever
        latency it drops. A tail rendered until silent ends on the frame
        its rule gives, however it is sliced. After completion, or after
        `finish`, it does nothing and answers true.  [worker] */
    bool render(std::uint64_t frames);

    /** The rendered audio, its integrated loudness, its peak (of the kept
        frames), the plug-ins it was made without and the stored values
        their ranges held; stops the processor. A tail rendered until
        silent loses here the zeros after its last sound (a follower was
        handed them).
        The channels move into the result: the mix is held once. Fails
        with the text of `non_finite_failure` when the mix or an insert put
        out samples that are not finite. Once.  [worker] */
    Result<RenderResult> finish();

    /** Hands the rendered frames of both channels to `take` as the render
        goes, on a thread of its own named after `name` (a FrameFollower),
        in order and each frame once; all of them by the end of `finish`,
        before the channels move into the result. Before the first
        `render`, once.  [worker] */
    void follow(std::string name, FrameFollower::Take take);

    /** Makes the engine's workers lower themselves to the idle class at
        their next job, for renders that must never compete with the audio
        threads. Before the first `render`.  [ui] */
    void set_idle_workers() noexcept;

    std::uint64_t total() const noexcept { return total_; }
    std::uint64_t done() const noexcept { return done_; }
    std::uint32_t sample_rate() const noexcept { return sample_rate_; }

    /** The render's own engine; it outlives the processor. */
    Engine engine;

private:
    explicit Render(Engine engine, std::uint32_t sample_rate);
    /** Runs the processor's next block into the pair of buffers that does
        not hold the last one, dropping what of the latency it still must.
        Beside the block's nodes it asks for the media's pages ahead and
        lets go of those behind, and with `take_held` takes all that is
        still held of the last block.  [worker] */
    void run_block(bool take_held) noexcept;
    /** Appends the next `kept` of the held frames to the channels, fewer
        where a tail rendered until silent ends within them (the render's
        total is then what it took).  [worker] */
    void take(std::size_t kept) noexcept;
    /** Follows a tail rendered until silent over the `n` frames about to
        be kept: true when it ends within them, `n` then cut to the frames
        up to its end.  [worker] */
    bool ring_out(const float* left, const float* right, std::size_t& n) noexcept;

    std::unique_ptr<EngineProcessor> processor_;
    /** Blocks go to each pair in turn: one is taken out of while the
        processor writes the next into the other. */
    AudioBuffers buffers_[2]{ { 0, 2, k_render_block }, { 0, 2, k_render_block } };
    /** The pair that holds the last block. */
    std::size_t last_ = 0;
    std::vector<float> left_;
    std::vector<float> right_;
    /** Made once the channels have their room; after them, so that it
        stops reading them before they go. */
    std::optional<LoudnessFollower> history_;
    /** What `follow` asked for; after the channels as well. */
    std::optional<FrameFollower> followed_;
    /** Asks for the mapped media ahead and lets go of what lies behind. */
    std::optional<OfflineReadAhead> read_ahead_;
    TrackNames track_names_;
    /** The project's hosted plug-in inserts, for naming those left out. */
    std::vector<HostedInsert> hosted_;
    std::uint64_t start_ = 0;
    /** The range's frames, before the tail. */
    std::uint64_t length_ = 0;
    /** Until silent: the hold in frames (0: the tail is rendered whole),
        and past how many kept frames the output last rose above the floor
        and was last not zero. */
    std::uint64_t hold_ = 0;
    std::uint64_t sounding_to_ = 0;
    std::uint64_t nonzero_to_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    /** Frames the processor has run, dropped ones included. */
    std::uint64_t processed_ = 0;
    /** The kept frames of the last block not yet taken, from `held_at_`
        on. */
    std::size_t held_at_ = 0;
    std::size_t held_ = 0;
    /** The output latency the render started with. */
    OutputLag lag_;
    float peak_ = 0.0f;
    bool non_finite_ = false;
    std::uint32_t sample_rate_ = 48000;
};

} // namespace orvella::engine
