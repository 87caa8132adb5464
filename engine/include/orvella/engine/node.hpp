#pragma once
/** The node interface: what every processing object of the engine graph offers.

    A node is built and prepared on the interface thread, moved to the audio
    side inside a compiled schedule, processed there chunk after chunk (on the
    audio thread or on one worker at a time, never on two threads at once),
    and freed back on the interface thread. `process` must write the first
    `frames` samples of every output on every call (a gain it may leave to
    its readers aside, `ProcessContext::deferred_gain`): the engine never
    clears node outputs.  [any] */

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvella::engine {

/** Transport and musical time of one chunk, computed once per chunk and
    shared read-only by every node of it. */
struct TimeRecord {
    std::uint64_t position = 0;  // stream frames of the chunk's first frame
    double beat = 0.0;           // quarter-note beat at `position`
    double tempo = 120.0;        // bpm in force at `beat`
    double beat_phase = 0.0;     // 0 to 1 within the current beat
    double beat_length = 1.0;    // quarter notes per beat of the signature
    std::uint32_t beat_in_bar = 1;
    std::uint32_t numerator = 4;
    std::uint32_t sample_rate = 48000;
    bool playing = false;        // transport plays and no count-in runs
    bool count_in = false;
    /** False where nothing reads the level meters of the strips nor the
        master's loudness blocks (an offline render's private engine): the
        meter cells are left as they are and no block is measured. */
    bool metering = true;
    /** True in offline renders: players read mapped media whether or not
        the read-ahead made it resident, waiting for the disk if they must.
        Live, they play silence instead for what is not resident yet. */
    bool waits_for_media = false;
    /** Where live players count the frames they played as silence because
        their media was not resident yet; none: not counted. */
    std::atomic<std::uint64_t>* late_media_frames = nullptr;
};

/** The samples of outputs 0 and 1 a clip player left unwritten for the
    nodes after it (`ProcessContext::deferred_samples`): sample i of output
    k is `gain` × the float at `bytes[k]` + 4i (at any byte: a WAV file read
    in place), + 0, what the player would have stored.  [audio] */
struct DeferredSamples {
    bool on = false;
    const unsigned char* bytes[2] = { nullptr, nullptr };
    float gain = 1.0f;

    /** Stores what was left into `outputs` 0 and 1 and turns `on` off.  [audio] */
    void write(float* const* outputs, std::size_t frames) noexcept;
};

/** The gains a node left for the readers of its outputs 0 and 1 to apply
    (`ProcessContext::deferred_gain`).  [audio] */
struct DeferredGain {
    /** This chunk's outputs 0 and 1 hold inputs 0 and 1 as they came: each
        reader takes sample i × the gain of a `RampGains` from `gain[k]` by
        `step[k]` over the chunk's `frames`, as it would have read it (a
        step of 0: × `gain[k]`). */
    bool on = false;
    float gain[2] = { 1.0f, 1.0f };
    float step[2] = { 0.0f, 0.0f };
    std::size_t frames = 0;
    /** Where output k was left unwritten by a player before (`DeferredSamples`):
        its samples, `sample_gain` × each + 0 before the gain above; none:
        the buffer holds them. */
    const unsigned char* bytes[2] = { nullptr, nullptr };
    float sample_gain = 1.0f;
};

/** What `Node::process` receives for one chunk. Buffers hold the schedule's
    maximum chunk length; only the first `frames` samples are meaningful. */
struct ProcessContext {
    const float* const* inputs = nullptr;
    std::size_t input_count = 0;
    float* const* outputs = nullptr;
    std::size_t output_count = 0;
    /** Bit k set: nothing reads output k (k < 64). The node still owns the
        buffer and may write it, but need not. */
    std::uint64_t unread_outputs = 0;
    std::size_t frames = 0;
    const TimeRecord* time = nullptr;
    /** Given to a node that `defers_gain` where every reader of its outputs
        0 and 1 is a sum that can take their gain: the node may then leave
        those outputs as its inputs (the same buffers, in place) and set the
        gain of each here instead of applying it, which spares a pass over
        both and is the same to the bit. It sets `on` every chunk. */
    DeferredGain* deferred_gain = nullptr;
    /** Given along a track's chain (a player's outputs 0 and 1, through
        nodes that `pass_samples`, in place, to one that leaves its gain to
        sums) where nothing else reads them: the player may leave its clip's
        samples here instead of writing them, and each node after it either
        leaves them so or, before it reads inputs 0 and 1, writes them
        (`DeferredSamples::write`). A chunk's player sets `on` every time. */
    DeferredSamples* deferred_samples = nullptr;
};

class Node {
public:
    virtual ~Node() = default;

    /** Sizes buffers and computes rate-dependent state. Called before the node
        is shipped to the audio side, and again whenever it comes back.  [ui] */
    virtual void prepare(std::uint32_t sample_rate, std::size_t max_frames) {
        (void)sample_rate;
        (void)max_frames;
    }

    /** Processes one chunk. No allocation, lock or wait.  [audio] */
    virtual void process(const ProcessContext& context) noexcept = 0;

    /** True when the node's work runs outside this process (a sandboxed
        plug-in's child): a schedule then calls `start` as soon as the
        node's inputs are ready and `finish` once nothing else is ready or
        something needs the outputs, running other nodes in between, so
        that the work of several such nodes overlaps. `process` still does
        both at once. Asked when the node is compiled into a schedule.  [any] */
    virtual bool works_elsewhere() const noexcept { return false; }
    /** Hands the chunk's work over without waiting for it.  [audio] */
    virtual void start(const ProcessContext& context) noexcept { process(context); }
    /** Waits for the work `start` handed over, within that work's own
        bound, and writes the outputs; the same context as `start`.  [audio] */
    virtual void finish(const ProcessContext& context) noexcept { (void)context; }
    /** True when `finish` would not wait.  [audio] */
    virtual bool work_done() const noexcept { return true; }

    /** Drops all history so the next chunk starts from silence.  [audio] */
    virtual void reset() noexcept {}

    /** One block of a render's warm-up, before its first frame, over silent
        inputs with the transport stopped. A node that must have run before
        it tells its latency or asks to be restarted (a hosted plug-in's)
        runs it as a block; the others keep their state as it is, so that a
        render starts them from one state whatever is hosted beside them and
        however long the hosted ones took to settle.  [worker] */
    virtual void warm_up(const ProcessContext& context) noexcept { (void)context; }

    /** True when output k may be handed the very buffer of input k (for k
        below both counts): the node then reads each sample of an input
        before it writes that sample of the same-numbered output, and reads
        no input after it wrote another output it may share a buffer with.
        The schedule does so only where nothing else reads that input.  [any] */
    virtual bool processes_in_place() const noexcept { return false; }

    /** True when the node may leave the gain of its outputs 0 and 1 to their
        readers (`ProcessContext::deferred_gain`).  [any] */
    virtual bool defers_gain() const noexcept { return false; }

    /** True when the node may leave its outputs 0 and 1 unwritten for the
        nodes after it (`ProcessContext::deferred_samples`).  [any] */
    virtual bool defers_samples() const noexcept { return false; }

    /** True when the node may be handed its inputs 0 and 1 unwritten
        (`ProcessContext::deferred_samples`): it writes them before it reads
        them, or leaves them so; one that also `defers_gain` hands them on to
        its readers in its `DeferredGain`.  [any] */
    virtual bool passes_samples() const noexcept { return false; }

    /** Asks the processor for what the node's next `process` will read that
        no other node has just written (its cells, a player's media), so
        that the wait for memory overlaps the work of the nodes before it. A
        schedule run in order on one thread asks it a few entries before the
        node's turn in the same chunk, never while `process` may run. A
        hint: it changes nothing.  [audio] */
    virtual void look_ahead(std::size_t frames, const TimeRecord& time) const noexcept {
        (void)frames;
        (void)time;
    }
};

} // namespace orvella::engine
