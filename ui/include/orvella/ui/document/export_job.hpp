#pragma once
/** Exports and offline renders of a document: the files a job writes, the
    document's one job slot and its render queue, and the thread that
    renders, normalises, resamples and encodes one file.

    A job is built on the interface thread as a list of files, each with its
    own copy of the project; `poll_export` starts one render at a time on a
    thread of its own (idle scheduling class) and joins a thread only once it
    has handed back its outcome, so the interface never waits.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::ui {

class Document;

/** What a render is for, and so what its file does to the project. */
enum class RenderKind : std::uint8_t { Export, Freeze, Bounce, Consolidate, ConvertToStereo, ProcessClip };

/** A kind with what its result needs to find its place again (zero for
    exports), carried unchanged from the file to the result. */
struct RenderPurpose {
    RenderKind kind = RenderKind::Export;
    std::array<std::uint8_t, 2> flags{};
    std::array<std::uint64_t, 3> values{};
    friend bool operator==(const RenderPurpose&, const RenderPurpose&) = default;
};

/** One file of a job. */
struct ExportFile {
    Project project{};
    std::filesystem::path path{};
    RenderPurpose purpose{};
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    ExportSettings settings{};
    /** What the progress line names while it renders: the clip a render
        makes ("Bass (consolidated)"); empty: the file's name. */
    std::string shown{};
    /** The settings' tail is the longest it may be: it ends once the
        render has fallen silent (engine::RenderRange::until_silent). */
    bool until_silent = false;
};

/** What a finished render thread hands back. */
struct FileRendered {
    std::filesystem::path path{};
    RenderPurpose purpose{};
    std::uint64_t frames = 0;      ///< of the encoded audio
    std::uint32_t sample_rate = 0; ///< of the encoded audio
    /** The hosted plug-ins the render was made without, as the engine's
        render names them. */
    std::vector<std::string> left_out{};    /** The stored values the render's plug-ins' ranges held. */
    std::vector<engine::HeldPluginValue> held{};
    /** The name an export's file, written under a name of its own, takes
        once every file of its job is written; empty: `path` is its name. */
    std::filesystem::path name{};
};

using ExportOutcome = std::variant<FileRendered, std::string>;

/** Who has the last word on a render's file: the render thread, once the
    whole file is written and before it takes its name (Written, then
    Landed once it has), or whoever stops the job (Stopped). Each side
    swaps the value and learns from the one it replaced what the other did,
    so that a file is left only by a render that landed.  [any] */
enum class RenderClaim : std::uint8_t { Open, Written, Landed, Stopped };

/** The cell a render thread leaves its outcome in; `done` is set last. */
struct ExportResultCell {
    std::optional<ExportOutcome> outcome{};
    std::exception_ptr crash{};
    std::atomic<bool> done{ false };
};

struct RunningRender {
    RunningRender() = default;
    RunningRender(RunningRender&&) = default;
    /** The render held before is let go, as by the destructor.  [ui] */
    RunningRender& operator=(RunningRender&& other) noexcept;
    /** A render still held here is let go: it is stopped as a cancel stops
        it, and its thread, whose outcome nobody will take, ends by itself
        and leaves nothing.  [ui] */
    ~RunningRender() { let_go(); }
    void let_go() noexcept;
    std::filesystem::path path{};
    /** The file's `shown`. */
    std::string shown{};
    RenderKind kind = RenderKind::Export;
    /** An export written under a name of its own (`path`), which takes
        its name only once the whole job is written: stopped, it is
        removed as a render for the project is. */
    bool staged = false;
    std::shared_ptr<std::atomic<float>> progress{};
    std::shared_ptr<std::atomic<bool>> cancel{};
    std::shared_ptr<std::atomic<RenderClaim>> claim{};
    std::shared_ptr<ExportResultCell> result{};
    std::thread thread{};
};

/** Stops a running render: true when nothing of it stays (stopped before
    its file was written, or a file of the job's own removed); false when
    it is an export whose file has already taken the user's name, which
    then stays as the job's outcome.  [ui] */
bool stop_render(RunningRender& running);

/** The files of a job's renders that wait for the job's end to be placed
    in the project (consolidated, processed, frozen...) or to take their
    names (the exports of a job of several): a job let go or cancelled
    first removes them, so that no file of its own stays in the
    project's folder unused. Moving the list takes its files along.  [ui] */
class MadeFiles {
public:
    MadeFiles() = default;
    MadeFiles(MadeFiles&& other) noexcept : files_(std::exchange(other.files_, {})) {}
    MadeFiles& operator=(MadeFiles&& other) noexcept;
    MadeFiles(const MadeFiles&) = delete;
    MadeFiles& operator=(const MadeFiles&) = delete;
    ~MadeFiles() { remove_all(); }
    void add(FileRendered rendered) { files_.push_back(std::move(rendered)); }
    /** The files, now the caller's to place.  [ui] */
    std::vector<FileRendered> take() noexcept { return std::exchange(files_, {}); }

private:
    void remove_all() noexcept;
    std::vector<FileRendered> files_{};
};

struct EndedRender {
    EndedRender() = default;
    EndedRender(EndedRender&&) = default;
    EndedRender& operator=(EndedRender&&) = default;
    /** A thread still held here is one whose outcome nobody will take. */
    ~EndedRender() {
        if (thread.joinable())
            thread.detach();
    }
    std::thread thread{};
    std::shared_ptr<ExportResultCell> result{};
};

/** How a job ended, for whoever started it and waits to answer: set once
    the slot lets the job go, by its end or by a cancel. */
struct JobEnding {
    bool ended = false;
    bool cancelled = false;
};

struct ExportJob {
    std::optional<RunningRender> running{};
    std::deque<ExportFile> pending{};
    std::vector<EndedRender> ended{};
    std::vector<std::string> errors{};
    std::uint64_t total = 0;
    std::uint64_t rendered = 0;
    std::uint64_t succeeded = 0;
    /** What the files written so far were rendered without, each once. */
    std::vector<std::string> left_out{};
    /** What the files written so far were told of stored values held to a
        plug-in's range (held_value_note), each once. */
    std::vector<std::string> held_values{};
    bool quiet = false;
    /** What the job's renders made for the project, placed when it ends. */
    MadeFiles made{};
    /** Told how the job ends (see `watch_job`); none when nobody asked. */
    std::shared_ptr<JobEnding> ending{};
};

struct RenderQueueEntry {
    /** "mix.wav (WAV 24-bit, stems)", translated when the entry is added. */
    std::string label{};
    std::vector<ExportFile> files{};
};

struct RenderQueue {
    std::vector<RenderQueueEntry> entries{};
};

/** Runs a render thread's body into its result cell: a throw becomes the
    cell's crash, and `done` is set last whatever happened.  [worker] */
template <typename Body>
void run_export_body(ExportResultCell& cell, Body&& body) noexcept {
    try {
        cell.outcome = std::forward<Body>(body)();
    } catch (...) {
        cell.crash = std::current_exception();
    }
    cell.done.store(true, std::memory_order_release);
}

/** The input of one render thread. */
struct ExportThreadInput {
    std::unique_ptr<engine::Render> render{};
    std::filesystem::path path{};
    RenderPurpose purpose{};
    std::shared_ptr<std::atomic<bool>> cancel{};
    std::shared_ptr<std::atomic<float>> progress{};
    ExportSettings settings{};
    /** Shared with whoever may stop the render; none: the cancel alone
        decides, up to the file taking its name. */
    std::shared_ptr<std::atomic<RenderClaim>> claim{};
    /** The outcome's `name`: the file's name once its job is written,
        `path` being one of its own; empty: `path` is its name. */
    std::filesystem::path name{};
};

/** The gain that brings a render to the normalise target (1 for Off, for
    silence, and for a loudness that could not be measured).  [any] */
float normalize_gain(const ExportNormalize& normalize, float peak, std::optional<double> loudness);

/** Whether `format` takes dither when it is asked for (never the float
    formats).  [any] */
bool format_takes_dither(media::ExportFormat format) noexcept;

/** A track name made fit for a file name: path separators and characters
    file systems refuse become "_".  [any] */
std::string safe_file_name(std::string_view name);

/** Moves the calling thread into the idle scheduling class; a refusal
    leaves it where it is.  [worker] */
void enter_idle_scheduling() noexcept;

/** Renders, normalises, resamples and encodes one file; the body of every
    render thread. Moves its own thread to the idle class first. A cancel
    or a stop is seen between blocks and between the steps, and a file
    whose claim was lost before it took its name is removed, as is the
    file of a render other than an export stopped after it had.  [worker] */
ExportOutcome export_thread_main(ExportThreadInput input);

/** A stereo render held in memory. */
struct StereoAudio {
    std::vector<float> left{};
    std::vector<float> right{};
    std::uint32_t sample_rate = 0;
};

/** The two channels of a finished render (a mono render gives its one
    channel twice).  [any] */
StereoAudio stereo_audio_of(engine::RenderResult rendered);

/** Renders to the end in blocks of 4096 frames, storing the progress after
    each, and hands back the two channels, or the render's failure. No
    cancel: its starter drops the handle instead. Moves its own thread to
    the idle class first.  [worker] */
Result<StereoAudio, std::string> stereo_render_thread_main(std::unique_ptr<engine::Render> render,
                                                           std::shared_ptr<std::atomic<float>> progress);

/** Renders to the end in blocks of 65536 frames and keeps only the
    integrated loudness (none for silence, and none for a render that
    failed). Idle class.  [worker] */
std::optional<double> loudness_render_thread_main(std::unique_ptr<engine::Render> render);

/** The cell a loudness thread leaves its measurement in; `done` last. */
struct LoudnessResultCell {
    std::optional<double> loudness{};
    bool crashed = false;
    std::atomic<bool> done{ false };
};

/** A loudness measurement running on a thread of its own. Dropping it lets
    the thread finish by itself; its measurement is then lost. */
class BackgroundRender {
public:
    enum class State : std::uint8_t { Running, Finished, Failed };
    struct Answer {
        State state = State::Running;
        double loudness = 0.0; ///< LUFS, when Finished
    };

    BackgroundRender() = default;
    BackgroundRender(std::thread thread, std::shared_ptr<LoudnessResultCell> cell)
        : thread_(std::move(thread)), cell_(std::move(cell)) {}
    BackgroundRender(BackgroundRender&&) noexcept = default;
    BackgroundRender& operator=(BackgroundRender&& other) noexcept {
        if (this != &other) {
            release();
            thread_ = std::move(other.thread_);
            cell_ = std::move(other.cell_);
        }
        return *this;
    }
    ~BackgroundRender() { release(); }

    /** Running while the thread works (and once its answer was taken);
        otherwise joins it, which no longer waits, and answers once.  [ui] */
    Answer poll();

private:
    void release() {
        if (thread_.joinable())
            thread_.detach();
    }
    std::thread thread_{};
    std::shared_ptr<LoudnessResultCell> cell_{};
};

/** Measures the integrated loudness of `project` as the whole mix, from 0
    to the end of its last clip, on a thread of its own with one engine
    worker. A render that cannot be made answers Failed at the first poll.  [ui] */
BackgroundRender start_background_render(Document& document, const Project& project);

/** The files an export of the document writes, or why there are none.  [ui] */
Result<std::vector<ExportFile>, std::string> export_job_list(Document& document, const ExportSettings& settings,
                                                             const std::filesystem::path& chosen);

/** Puts an export in the job slot; "an export is already running" when it
    holds a job.  [ui] */
Status<std::string> start_export(Document& document, const ExportSettings& settings,
                                 const std::filesystem::path& chosen);
/** The file extension of a format, without the dot: "wav", "flac", "mp3"
    or "opus".  [any] */
std::string_view export_format_extension(media::ExportFormat format) noexcept;
/** The export of one track as heard in the mix, to `chosen` with the
    format's extension.  [ui] */
Status<std::string> export_track(Document& document, std::uint64_t track_id, const ExportSettings& settings,
                                 const std::filesystem::path& chosen);
/** Appends the export to the render queue (the project as it is now);
    whatever the job slot holds.  [ui] */
Status<std::string> add_to_render_queue(Document& document, const ExportSettings& settings,
                                        const std::filesystem::path& chosen);
/** The queue's labels with their file counts.  [ui] */
std::vector<std::pair<std::string, std::size_t>> render_queue_labels(const Document& document);
/** Removes one queued entry; past the end: nothing.  [ui] */
void remove_from_render_queue(Document& document, std::size_t index);
/** Runs the whole queue as one job and empties it.  [ui] */
Status<std::string> start_render_queue(Document& document);
/** Replaces whatever job the slot holds with a quiet one of `files`.  [ui] */
void start_render_job(Document& document, std::vector<ExportFile> files);
/** Drops the job, with the notice "Export cancelled"; a running render
    stops by itself within one block, and nothing the job made stays (the
    files of a job of several exports take their names only as it ends,
    so a file there before under one stays as it was). True when it
    stopped the job; false when there was none, or when the job's one
    export file had already taken its name: the job is then kept and
    ends as done.  [ui] */
bool cancel_export(Document& document);
/** Whether a render let go (its job cancelled or dropped) is still
    ending: its thread finishes the block or the encoding it was in and
    removes what it wrote. No job's next render starts meanwhile, and a
    call that stopped a job is answered only once none is.  [ui] */
bool renders_let_go_running();
/** Waits, at most `limit`, until the render threads that were let go have
    ended and removed what they were writing; for the program's end, so
    that an exit does not cut a thread off halfway through its file.  [ui] */
void wait_for_render_threads(std::chrono::milliseconds limit);
/** How long a program's end waits for them: a block of a render, an
    encoding that sees the stop only once it is over, and the removal of
    its file, with room for a slow disk. */
inline constexpr std::chrono::seconds k_render_stop_limit{ 20 };
/** The cell that learns how the job now in the slot ends; none when the
    slot holds none.  [ui] */
std::shared_ptr<const JobEnding> watch_job(Document& document);
/** The job's progress, 0 to 1, with its line ("Rendering {file}", the
    file's `shown` name in place of its own when it has one; "Writing
    files"), translated.  [ui] */
std::optional<std::pair<float, std::string>> export_progress_text(const Document& document);
/** What the job in the slot does (its file rendering now, else its next);
    none without a job.  [ui] */
std::optional<RenderKind> export_job_kind(const Document& document);
/** The per-frame driver of the job slot. A job that ends leaves a notice
    per failed file ("Export failed: {error}") and, unless quiet, one for
    the files written ("Exported {count} file(s)", with ", leaving out what
    did not load: {inserts}" when a render played without a plug-in); a
    quiet job that did says "Rendered leaving out what did not load:
    {inserts}". Translated: the assistants read them only from sessions
    without a window, which stay English. What the job left out is kept in
    the document's `export_left_out`, what it told of stored values held to
    a plug-in's range in its `export_held_values`.  [ui] */
void poll_export(Document& document);

} // namespace orvella::ui
