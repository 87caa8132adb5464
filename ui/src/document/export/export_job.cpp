/*
 * Renders the mix, stems or single tracks to files on background threads while the interface goes
 * on. Settings become ExportFile values, each with its own project copy; these form the document's
 * one ExportJob. Repeated poll_export() calls start its files one at a time, collect those that
 * ended and, after the last, place the results and push notices. Interface and thread share a
 * cancel flag, a progress value, a claim and a result cell, so either may outlive the other. The
 * claim settles which side removes a file when a stop meets its writing.
 */
#include "orvella/ui/document/export_job.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/editors/text/file_names.hpp"
#include "orvella/media/export_encoding.hpp"
#include "orvella/media/resample.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "document/export/render_progress.hpp"
#include "document/notice_text.hpp"

#include <fmt/format.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>

namespace orvella::ui {

namespace fs = std::filesystem;
using detail::notice_text;

namespace {

// The export thread looks at the cancel flag and reports its progress between blocks of this size.
constexpr std::uint64_t k_export_block = engine::k_render_block;
constexpr std::uint64_t k_loudness_block = 65536;

constexpr std::string_view k_export_cancelled = "Export cancelled";

/** The render threads of jobs that have not yet ended, for the program's
    end to wait for. */
struct RenderThreads {
    std::mutex lock;
    std::condition_variable ended;
    // Guarded by lock. It goes up before a thread is created and down by the thread itself, or by
    // start_next() when the thread could not be created.
    int running = 0;
};

RenderThreads& render_threads() {
    // Never destroyed: a thread the program's end stopped waiting for may
    // still count itself out while the statics go.
    static RenderThreads* const threads = new RenderThreads;
    return *threads;
}

/** The renders let go while their threads still ran, until those threads
    have finished what they were writing and removed it. */
struct LetGoRenders {
    std::mutex lock;
    // Shared with the threads, so a cell can still be asked whether it is done after its
    // RunningRender is gone.
    std::vector<std::shared_ptr<const ExportResultCell>> cells;
};

LetGoRenders& let_go_renders() {
    static LetGoRenders* const renders = new LetGoRenders;
    return *renders;
}

/** Removes a file a job made and no one uses; one already gone is fine.  [any] */
void remove_made_file(const fs::path& path) noexcept {
    // The overload with an error code is needed: a throwing remove would end the program from this
    // noexcept function.
    std::error_code ignored;
    fs::remove(path, ignored);
}

fs::path with_extension(fs::path chosen, media::ExportFormat format) {
    // A path that ends in a slash names only a folder, and replacing its extension would make a
    // file called ".wav" in it. With a name, "song.wav" and Flac24 give "song.flac".
    if (chosen.has_filename())
        chosen.replace_extension(export_format_extension(format));
    return chosen;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> export_range(const Project& project, ExportRange range) {
    std::uint64_t start = 0;
    std::uint64_t end = project.end();
    // A loop export of a project without a loop range falls back to the whole project. An empty
    // range, such as a loop from 4800 to 4800, gives no value, which callers report as nothing to
    // export.
    if (range == ExportRange::Loop && project.loop_range) {
        start = project.loop_range->first;
        end = project.loop_range->second;
    }
    if (start >= end)
        return std::nullopt;
    return std::pair{ start, end };
}

void solo_only(Project& project, std::uint64_t track_id) {
    for (auto& box : project.tracks) {
        const bool wanted = box->id == track_id;
        if (box->solo != wanted)
            box.make_mut().solo = wanted;
    }
}

/** Joins a finished thread and files its outcome in the job.  [ui] */
void collect(Document& document, ExportJob& job, EndedRender& ended) {
    // Only renders whose result is marked done get here, so the join waits at most for the
    // thread's last steps, such as counting itself out.
    if (ended.thread.joinable())
        ended.thread.join();
    // A cell that is done but holds no outcome is counted as a crash as well, which keeps the
    // accesses below from reading an empty optional.
    if (ended.result->crash || !ended.result->outcome) {
        job.errors.push_back(notice_text("the export thread crashed"));
        return;
    }
    if (auto* error = std::get_if<std::string>(&*ended.result->outcome)) {
        job.errors.push_back(std::move(*error));
        return;
    }
    ++job.succeeded;
    const auto& rendered = std::get<FileRendered>(*ended.result->outcome);
    // Stems render the same plug-in once each: it is named once.
    for (const std::string& insert : rendered.left_out)
        if (std::find(job.left_out.begin(), job.left_out.end(), insert) == job.left_out.end())
            job.left_out.push_back(insert);
    for (const engine::HeldPluginValue& held : rendered.held)
        if (std::string note = held_value_note(document.project(), held);
            std::find(job.held_values.begin(), job.held_values.end(), note) == job.held_values.end())
            job.held_values.push_back(std::move(note));
    // Placed once the whole job has ended, so that a job stopped halfway
    // leaves the project as it was.
    if (rendered.purpose.kind != RenderKind::Export || !rendered.name.empty())
        job.made.add(rendered);
}

/** Starts the render of the job's next file; a failure to create the render
    or the thread counts as a failed file in its own words.  [ui] */
void start_next(Document& document, ExportJob& job) {
    // The caller has made sure that a file is pending and none is running. The file leaves the
    // queue before anything can fail, so one that cannot be started is not tried again.
    ExportFile file = std::move(job.pending.front());
    job.pending.pop_front();
    auto render = engine::Render::create(file.project, *document.media_pool, document.path,
                                         engine::RenderRange{ file.start, file.end, static_cast<double>(file.settings.tail),
                                                             file.until_silent },
                                         engine::render_worker_count(), plugin_database(*document.engine));
    if (!render) {
        job.errors.push_back(render.error().message);
        // A file that never started still counts as rendered; otherwise the job's progress would
        // stop short of its total.
        ++job.rendered;
        return;
    }
    RunningRender running;
    running.path = file.path;
    running.shown = file.shown;
    running.kind = file.purpose.kind;
    // The files of a job of several exports take their names together once
    // the last is written, each written under a name of its own until then:
    // a job stopped halfway replaces no file and leaves none.
    fs::path name;
    if (running.kind == RenderKind::Export && job.total > 1) {
        running.staged = true;
        // Set from the final name while it is still at hand: the progress text would otherwise
        // fall back to the path, which is about to become the ".part" one.
        if (running.shown.empty())
            running.shown = file.path.filename().string();
        name = file.path;
        running.path = first_free(file.path.parent_path(), file.path.filename().string() + ".", ".part", {});
    }
    // The thread gets references of its own to these four, so the job can be dropped while the
    // thread is still rendering.
    running.progress = std::make_shared<std::atomic<float>>(0.0f);
    running.cancel = std::make_shared<std::atomic<bool>>(false);
    running.claim = std::make_shared<std::atomic<RenderClaim>>(RenderClaim::Open);
    running.result = std::make_shared<ExportResultCell>();
    ExportThreadInput input{ std::move(*render), running.path, file.purpose, running.cancel, running.progress,
                             file.settings, running.claim, std::move(name) };
    RenderThreads& threads = render_threads();
    {
        const std::lock_guard held(threads.lock);
        // Counted before the thread exists. Counting afterwards would let a quick thread count
        // itself out first, and would let wait_for_render_threads() see 0 while one is starting.
        ++threads.running;
    }
    try {
        running.thread = std::thread([input = std::move(input), cell = running.result]() mutable {
            // The body ends before the count goes down, so a count of 0 means that no export
            // thread is still at work on its file.
            run_export_body(*cell, [&] { return export_thread_main(std::move(input)); });
            RenderThreads& counted = render_threads();
            const std::lock_guard held(counted.lock);
            --counted.running;
            counted.ended.notify_all();
        });
    } catch (const std::system_error& e) {
        {
            // The thread never ran and cannot count itself out, so it is taken back here.
            const std::lock_guard held(threads.lock);
            --threads.running;
        }
        job.errors.push_back(notice_text("cannot start the export thread: {error}", { { "error", e.what() } }));
        ++job.rendered;
        return;
    }
    job.running.emplace(std::move(running));
}

/** Every name an export will write, checked before any is written or
    rendered: a stem's name too long for its folder, or a pipe or folder
    under a name, would otherwise fail after the mix and the stems before
    it were written, or hold the export thread on a pipe's reader.  [ui] */
Status<std::string> check_export_names(const std::vector<ExportFile>& files) {
    for (const ExportFile& file : files)
        if (auto checked = check_write_target(file.path); !checked)
            return fail(checked.error().about(file.path).display());
    return k_ok;
}

} // namespace

// True means the render is stopped or there was none to stop; false means the user's file is
// already written and stays. The claim's old value decides: from Open the thread can no longer
// take the name, from Written the thread removes the file itself, and from Landed it is removed
// here.
bool stop_render(RunningRender& running) {
    if (!running.claim)
        return true;
    // The flag ends the render at the thread's next look; the exchange below settles the race over
    // the file.
    running.cancel->store(true, std::memory_order_release);
    const RenderClaim before = running.claim->exchange(RenderClaim::Stopped, std::memory_order_acq_rel);
    if (before == RenderClaim::Written || before == RenderClaim::Landed) {
        // An export's file under the user's name is what was asked for.
        if (running.kind == RenderKind::Export && !running.staged) {
            // Put back so that a later stop gives the same answer. Should the thread see Stopped
            // in between, it still keeps the file, as its own test removes only staged exports and
            // other kinds of render.
            running.claim->store(before, std::memory_order_release);
            return false;
        }
        // Written: the thread, about to give it its name, sees the stop
        // and removes it itself.
        if (before == RenderClaim::Landed)
            remove_made_file(running.path);
    }
    return true;
}

RunningRender& RunningRender::operator=(RunningRender&& other) noexcept {
    if (this != &other) {
        // The render held so far is let go first: assigning over a std::thread that is still
        // joinable ends the program. The self-assignment test keeps a render from stopping itself.
        let_go();
        path = std::move(other.path);
        shown = std::move(other.shown);
        kind = other.kind;
        staged = other.staged;
        progress = std::move(other.progress);
        cancel = std::move(other.cancel);
        claim = std::move(other.claim);
        result = std::move(other.result);
        thread = std::move(other.thread);
    }
    return *this;
}

// Stops the render without waiting for it. Resetting the claim makes a second call harmless, since
// stop_render() then finds nothing to stop.
void RunningRender::let_go() noexcept {
    (void)stop_render(*this);
    claim.reset();
    // A thread still at work may yet write or remove its file, so its cell is kept where
    // renders_let_go_running() can see it, and poll_export() starts no new file until then.
    if (result && !result->done.load(std::memory_order_acquire)) {
        LetGoRenders& renders = let_go_renders();
        const std::lock_guard held(renders.lock);
        try {
            renders.cells.push_back(result);
        } catch (const std::bad_alloc&) {
            // Unwatched, its end is only not waited for.
        }
    }
    // Joining would hold the interface until the thread ends, and destroying a joinable thread
    // ends the program.
    if (thread.joinable())
        thread.detach();
}

bool renders_let_go_running() {
    LetGoRenders& renders = let_go_renders();
    const std::lock_guard held(renders.lock);
    // The question also clears the list: finished cells are dropped here, and what remains is
    // still running.
    std::erase_if(renders.cells,
                  [](const auto& cell) { return cell->done.load(std::memory_order_acquire); });
    return !renders.cells.empty();
}

MadeFiles& MadeFiles::operator=(MadeFiles&& other) noexcept {
    if (this != &other) {
        // Files held so far are removed before the new list replaces them. The exchange leaves the
        // other side empty, so two objects never own the same files.
        remove_all();
        files_ = std::exchange(other.files_, {});
    }
    return *this;
}

void MadeFiles::remove_all() noexcept {
    for (const FileRendered& file : files_)
        remove_made_file(file.path);
    files_.clear();
}

void wait_for_render_threads(std::chrono::milliseconds limit) {
    RenderThreads& threads = render_threads();
    std::unique_lock held(threads.lock);
    // Returns when the count is 0 or the limit has passed, without saying which. The condition is
    // tested before waiting, so with no threads running the call returns at once.
    threads.ended.wait_for(held, limit, [&threads] { return threads.running == 0; });
}

std::string_view export_format_extension(media::ExportFormat format) noexcept {
    switch (format) {
    case media::ExportFormat::Flac16:
    case media::ExportFormat::Flac24:
        return "flac";
    case media::ExportFormat::Mp3:
        return "mp3";
    case media::ExportFormat::Opus:
        return "opus";
    default:
        // Formats without a case of their own, 32-bit float among them, are written as WAV.
        return "wav";
    }
}

// Acts on the calling thread, so each render thread has to call it for itself. SCHED_IDLE gives it
// processor time that ordinary threads leave over, and accepts no priority but 0.
void enter_idle_scheduling() noexcept {
    sched_param param{};
    param.sched_priority = 0;
    // Refused (some containers): the render simply keeps the ordinary class.
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

// Returns a linear factor. A peak of 0.5 brought to -1 dB gives 0.891 / 0.5, about 1.78; a
// loudness of -20 brought to -14 gives 6 dB, about 2.0. Silence with a peak of 0 or without a
// measured loudness keeps 1, which also avoids a division by zero.
float normalize_gain(const ExportNormalize& normalize, float peak, std::optional<double> loudness) {
    switch (normalize.kind) {
    case ExportNormalize::Kind::Peak:
        return peak > 0.0f ? std::pow(10.0f, normalize.level / 20.0f) / peak : 1.0f;
    case ExportNormalize::Kind::Loudness:
        return loudness ? std::pow(10.0f, (normalize.level - static_cast<float>(*loudness)) / 20.0f) : 1.0f;
    default:
        return 1.0f;
    }
}

// Dither covers the rounding to integer samples, which 32-bit float does not need. For that format
// and for Opus the user's dither setting has no effect.
bool format_takes_dither(media::ExportFormat format) noexcept {
    return format != media::ExportFormat::Wav32Float && format != media::ExportFormat::Opus;
}

std::string safe_file_name(std::string_view name) {
    std::string stem = editors::file_name_stem(name);
    if (stem.empty())
        return "Track"; // a name of nothing but spaces still names a file
    return stem;
}

// Runs on the render's own thread and returns either the finished file or a message; a cancelled
// render comes back as a message too. The order is render, normalise, resample, encode, then
// settle the claim with stop_render().
ExportOutcome export_thread_main(ExportThreadInput input) {
    enter_idle_scheduling();
    const auto stopped = [&input] { return input.cancel->load(std::memory_order_acquire); };
    engine::Render& render = *input.render;
    while (!render.render(k_export_block)) {
        if (stopped())
            return std::string(k_export_cancelled);
        input.progress->store(render_progress(render), std::memory_order_relaxed);
    }
    // Seen after the last block too, and between the steps that follow:
    // normalising, resampling and encoding a long mix take seconds.
    if (stopped())
        return std::string(k_export_cancelled);
    auto finished = render.finish();
    if (!finished)
        return std::move(finished).error().message;
    engine::RenderResult rendered = std::move(*finished);
    std::vector<std::string> left_out = std::move(rendered.left_out);
    std::vector<engine::HeldPluginValue> held = std::move(rendered.held);
    // Kept apart because the audio gives up its channels before the scaled audio is built from
    // them.
    const std::uint32_t rendered_rate = rendered.audio.sample_rate;
    const float gain = normalize_gain(input.settings.normalize, rendered.peak, rendered.loudness);
    media::AudioData audio = std::move(rendered.audio);
    // A gain of 1, as when nothing is to be normalised, skips the pass over each sample. The peak
    // and loudness were measured on the render, so the gain is applied before the rate is changed.
    if (std::fabs(gain - 1.0f) > 1e-6f) {
        auto channels = std::move(audio).take_channels();
        for (auto& channel : channels)
            for (float& sample : channel)
                sample *= gain;
        audio = media::AudioData::create(std::move(channels), rendered_rate);
    }

    // Without a rate in the settings, or with the same one, the render's own rate is kept and no
    // resampling is done.
    if (input.settings.sample_rate && *input.settings.sample_rate != audio.sample_rate) {
        auto resampled = media::resample(audio, *input.settings.sample_rate);
        if (!resampled)
            return resampled.error().text();
        audio = std::move(*resampled);
    }
    if (stopped())
        return std::string(k_export_cancelled);

    const bool dither = input.settings.dither && format_takes_dither(input.settings.format);
    bool claimed = false;
    bool refused = false;
    // Given to the encoder to ask whether the file may take its name. The claim moves to Written
    // only from Open, so once stop_render() has put Stopped there the answer is no. A stop that
    // comes just after the claim was won does not refuse the name here; the exchange below deals
    // with it.
    const auto may_take_name = [&] {
        if (!stopped() && input.claim) {
            RenderClaim open = RenderClaim::Open;
            claimed = input.claim->compare_exchange_strong(open, RenderClaim::Written, std::memory_order_acq_rel);
        }
        refused = stopped() ? !claimed : input.claim && !claimed;
        return !refused;
    };
    auto written = media::encode_export(input.path, audio, input.settings.format, dither, may_take_name);
    // Both sides exchange the claim, so just one of them removes the file. If this finds Stopped,
    // stop_render() saw Written and left the removal to this thread; if Landed goes in first,
    // stop_render() finds that and removes the file itself.
    if (claimed && input.claim->exchange(RenderClaim::Landed, std::memory_order_acq_rel) == RenderClaim::Stopped &&
        (input.purpose.kind != RenderKind::Export || !input.name.empty())) {
        // Stopped while the file took its name: no one will place it, or
        // give it the user's name. An export's file under the user's name
        // has landed and stays.
        if (written)
            remove_made_file(input.path);
        return std::string(k_export_cancelled);
    }
    if (!written) {
        // A refused name makes the encoder fail as well, so this is told apart from a real write
        // error and reported as a cancel.
        if (refused)
            return std::string(k_export_cancelled);
        // Told of the name asked for, not the one it is written under.
        return fmt::format("{}: {}", (input.name.empty() ? input.path : input.name).string(), written.error().text());
    }
    // The frames and the rate are those of the file as written, after any resampling, and not
    // those of the render.
    return FileRendered{ input.path,           input.purpose,   audio.frames,           audio.sample_rate,
                         std::move(left_out), std::move(held), std::move(input.name) };
}

StereoAudio stereo_audio_of(engine::RenderResult rendered) {
    StereoAudio out;
    out.sample_rate = rendered.audio.sample_rate;
    auto channels = std::move(rendered.audio).take_channels();
    if (!channels.empty()) {
        // The right side is filled first: for mono it is a copy of channel 0, which the next line
        // moves away. Channels beyond the second are dropped, and audio without channels leaves
        // both sides empty.
        out.right = channels.size() > 1 ? std::move(channels[1]) : channels[0];
        out.left = std::move(channels[0]);
    }
    return out;
}

Result<StereoAudio, std::string> stereo_render_thread_main(std::unique_ptr<engine::Render> render,
                                                           std::shared_ptr<std::atomic<float>> progress) {
    enter_idle_scheduling();
    while (!render->render(k_export_block)) {
        progress->store(render_progress(*render), std::memory_order_relaxed);
    }
    // Set once the last block is done, before finish(), which may still fail: full progress alone
    // does not mean success.
    progress->store(1.0f, std::memory_order_relaxed);
    auto finished = render->finish();
    if (!finished)
        return fail(std::move(finished).error().message);
    return stereo_audio_of(std::move(*finished));
}

std::optional<double> loudness_render_thread_main(std::unique_ptr<engine::Render> render) {
    enter_idle_scheduling();
    // Neither progress nor a cancel flag is attended to between blocks, so the loop has no body
    // and runs to the end.
    while (!render->render(k_loudness_block)) {
    }
    auto finished = render->finish();
    if (!finished)
        return std::nullopt;
    return finished->loudness;
}

// Gives a finished render's answer once: the cell is taken out, and later calls return the default
// answer, as they do before the render is done. The acquiring load makes the values written before
// the flag visible here.
BackgroundRender::Answer BackgroundRender::poll() {
    if (!cell_ || !cell_->done.load(std::memory_order_acquire))
        return {};
    std::shared_ptr<LoudnessResultCell> cell = std::move(cell_);
    cell_.reset();
    if (thread_.joinable())
        thread_.join();
    // A loudness that is not finite, which silence can give, counts as failed, so a caller that
    // sees Finished always gets a usable number.
    if (cell->crashed || !cell->loudness || !std::isfinite(*cell->loudness))
        return { State::Failed, 0.0 };
    return { State::Finished, *cell->loudness };
}

BackgroundRender start_background_render(Document& document, const Project& project) {
    auto cell = std::make_shared<LoudnessResultCell>();
    auto render = engine::Render::create(project, *document.media_pool, document.path,
                                         engine::RenderRange{ 0, project.end(), 0.0 }, 1, plugin_database(*document.engine));
    if (!render) {
        // A render that could not be created returns a cell that is done but empty, so the caller
        // learns of it from poll() as Failed and needs no second way of handling errors.
        cell->done.store(true, std::memory_order_release);
        return BackgroundRender({}, std::move(cell));
    }
    try {
        std::thread thread([render = std::move(*render), cell]() mutable {
            try {
                cell->loudness = loudness_render_thread_main(std::move(render));
            } catch (...) {
                cell->crashed = true;
            }
            // Stored last and with release: poll() reads the other fields without a lock as soon
            // as it sees this flag.
            cell->done.store(true, std::memory_order_release);
        });
        return BackgroundRender(std::move(thread), std::move(cell));
    } catch (const std::system_error&) {
        cell->crashed = true;
        cell->done.store(true, std::memory_order_release);
        return BackgroundRender({}, std::move(cell));
    }
}

Result<std::vector<ExportFile>, std::string> export_job_list(Document& document, const ExportSettings& settings,
                                                             const fs::path& chosen) {
    // The plug-ins' present states are stored in the project before it is copied; otherwise the
    // files would be rendered with older ones.
    document.store_plugin_states();
    Project copy = document.project();
    if (settings.without_master_fx)
        copy.master.fx_off = true;
    const auto range = export_range(copy, settings.range);
    if (!range)
        return fail(std::string("there is nothing to export"));

    const fs::path base = with_extension(chosen, settings.format);
    // Choosing "Song.wav" names a stem "Song - Bass.wav". A choice that is only a folder has no
    // name to offer, so "Mix" takes its place.
    const std::string word = base.has_filename() ? base.stem().string() : std::string("Mix");
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path();
    const std::string extension(export_format_extension(settings.format));

    std::vector<ExportFile> files;
    if (settings.mix) {
        // The user's own name is written where it leads: a link to a file
        // keeps its place, the file it leads to takes the mix.
        auto mix = chosen_file_target(base);
        if (!mix)
            return fail(mix.error().about(base).display());
        files.push_back(ExportFile{ copy, std::move(mix).value(), {}, range->first, range->second, settings });
    }
    if (settings.stems) {
        // Equal names (or names equal once made safe) would write one file
        // over the other: a repeated name gets " 2", " 3" ...
        std::map<std::string, int> seen;
        for (const auto& track : copy.tracks) {
            // Only audio tracks that hold clips get a stem.
            if (track->kind != TrackKind::Audio || track->clips.empty())
                continue;
            const std::string safe = safe_file_name(track->name);
            const int n = ++seen[safe];
            const std::string name = n == 1 ? safe : fmt::format("{} {}", safe, n);
            // Each stem has its own copy of the project in which only its track is soloed. The
            // master settings of the copy, including effects switched off above, apply to it as to
            // the mix.
            Project stem = copy;
            solo_only(stem, track->id);
            files.push_back(ExportFile{ std::move(stem), folder / fmt::format("{} - {}.{}", word, name, extension),
                                        {}, range->first, range->second, settings });
        }
    }
    if (files.empty())
        return fail(std::string("choose the mix, the stems or both"));
    if (auto checked = check_export_names(files); !checked)
        return fail(std::move(checked).error());
    return files;
}

Status<std::string> start_export(Document& document, const ExportSettings& settings, const fs::path& chosen) {
    if (document.export_job)
        return fail(std::string("an export is already running"));
    auto files = export_job_list(document, settings, chosen);
    if (!files)
        return fail(std::move(files).error());
    ExportJob job;
    job.total = files->size();
    job.pending.assign(std::make_move_iterator(files->begin()), std::make_move_iterator(files->end()));
    // Only files the job: no thread is started here, and the first file begins with a later
    // poll_export().
    document.export_job = std::move(job);
    return k_ok;
}

Status<std::string> export_track(Document& document, std::uint64_t track_id, const ExportSettings& settings,
                                 const fs::path& chosen) {
    if (document.export_job)
        return fail(std::string("an export is already running"));
    document.store_plugin_states();
    Project copy = document.project();
    const auto range = export_range(copy, settings.range);
    if (!range)
        return fail(std::string("there is nothing to export"));
    solo_only(copy, track_id);
    if (settings.without_master_fx)
        copy.master.fx_off = true;
    const fs::path named = with_extension(chosen, settings.format);
    auto target = chosen_file_target(named);
    if (!target)
        return fail(target.error().about(named).display());
    std::vector<ExportFile> files;
    files.push_back(ExportFile{ std::move(copy), std::move(target).value(), {}, range->first, range->second,
                                settings });
    if (auto checked = check_export_names(files); !checked)
        return fail(std::move(checked).error());
    ExportJob job;
    // A job of one file is not staged: it is written straight under its target name, without a
    // ".part" file.
    job.total = 1;
    job.pending.push_back(std::move(files.front()));
    document.export_job = std::move(job);
    return k_ok;
}

Status<std::string> add_to_render_queue(Document& document, const ExportSettings& settings, const fs::path& chosen) {
    const fs::path base = with_extension(chosen, settings.format);
    const std::string format(editors::tr(media::export_format_label(settings.format)));
    std::string label = notice_text(settings.stems ? "{file} ({format}, stems)" : "{file} ({format})",
                                    { { "file", base.has_filename() ? base.filename().string() : std::string() },
                                      { "format", format } });
    // The list holds copies of the project as it is now, so edits made after queueing do not reach
    // the render. Names are checked now as well, and a bad one keeps the entry out of the queue.
    auto files = export_job_list(document, settings, chosen);
    if (!files)
        return fail(std::move(files).error());
    document.render_queue.entries.push_back(RenderQueueEntry{ std::move(label), std::move(*files) });
    return k_ok;
}

std::vector<std::pair<std::string, std::size_t>> render_queue_labels(const Document& document) {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const auto& entry : document.render_queue.entries)
        out.emplace_back(entry.label, entry.files.size());
    return out;
}

void remove_from_render_queue(Document& document, std::size_t index) {
    auto& entries = document.render_queue.entries;
    // An index past the end is ignored, so a choice made from an older list of labels does no
    // harm.
    if (index < entries.size())
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

Status<std::string> start_render_queue(Document& document) {
    if (document.export_job)
        return fail(std::string("an export is already running"));
    if (document.render_queue.entries.empty())
        return fail(std::string("the render queue is empty"));
    ExportJob job;
    // The files of the queued entries become one job. With more than one file in it they are
    // staged and take their names together at the end. The queue is emptied here, so a cancelled
    // job does not return to it.
    for (auto& entry : std::exchange(document.render_queue.entries, {}))
        for (auto& file : entry.files)
            job.pending.push_back(std::move(file));
    job.total = job.pending.size();
    document.export_job = std::move(job);
    return k_ok;
}

// Does not ask whether a job is there already: the caller must have done so, or that job is
// replaced and its render let go. The files' names are not checked here either.
void start_render_job(Document& document, std::vector<ExportFile> files) {
    ExportJob job;
    job.total = files.size();
    // Suppresses the notice that counts exported files; failures and plug-ins left out are still
    // told.
    job.quiet = true;
    job.pending.assign(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    document.export_job = std::move(job);
}

bool cancel_export(Document& document) {
    if (!document.export_job)
        return false;
    ExportJob& job = *document.export_job;
    // Only the last file can make a cancel come too late. If it already stands under the user's
    // name the job is kept, and poll_export() reports it as a success. With files still pending,
    // the job is dropped and its render stopped along with it.
    if (job.running && job.pending.empty() && !stop_render(*job.running))
        return false;
    std::optional<ExportJob> dropped = std::exchange(document.export_job, std::nullopt);
    // Watchers share this object with the job, so they can still read how it ended after the job
    // is gone.
    if (dropped->ending)
        *dropped->ending = JobEnding{ true, true };
    document.push_notice(notice_text("Export cancelled"), NoticeKind::Info);
    // Dropping the job stops its render and removes what it made; its
    // thread ends by itself.
    return true;
}

std::shared_ptr<const JobEnding> watch_job(Document& document) {
    if (!document.export_job)
        return nullptr;
    auto& ending = document.export_job->ending;
    // Made at the first request and shared by later ones. It is filled in by poll_export() or
    // cancel_export(), whichever ends the job.
    if (!ending)
        ending = std::make_shared<JobEnding>();
    return ending;
}

std::optional<std::pair<float, std::string>> export_progress_text(const Document& document) {
    if (!document.export_job)
        return std::nullopt;
    const ExportJob& job = *document.export_job;
    const double p = job.running ? static_cast<double>(job.running->progress->load(std::memory_order_relaxed)) : 0.0;
    // Finished files plus the running one's share, over the total: 1 of 4 done and the next at 0.5
    // gives 1.5 / 4 = 0.375. The total is taken as at least 1 to avoid dividing by zero.
    const double fraction =
        std::min((static_cast<double>(job.rendered) + p) / static_cast<double>(std::max<std::uint64_t>(job.total, 1)),
                 1.0);
    std::string text;
    if (job.running) {
        const std::string name =
            job.running->shown.empty() ? job.running->path.filename().string() : job.running->shown;
        text = notice_text("Rendering {file}", { { "file", name } });
    } else {
        text = notice_text("Writing files");
    }
    return std::pair{ static_cast<float>(fraction), std::move(text) };
}

std::optional<RenderKind> export_job_kind(const Document& document) {
    if (!document.export_job)
        return std::nullopt;
    const ExportJob& job = *document.export_job;
    if (job.running)
        return job.running->kind;
    // The running file has already left the queue, so the first pending one speaks for the job
    // only between two files.
    if (!job.pending.empty())
        return job.pending.front().purpose.kind;
    return RenderKind::Export;
}

void poll_export(Document& document) {
    // The job is out of the document while this runs and is put back below if work remains; a
    // return without that step ends it.
    std::optional<ExportJob> taken = std::exchange(document.export_job, std::nullopt);
    if (!taken)
        return;
    ExportJob& job = *taken;
    if (job.running && job.running->result->done.load(std::memory_order_acquire)) {
        EndedRender ended;
        // Moved out so that resetting the running render does not detach the thread; collect()
        // joins it.
        ended.thread = std::move(job.running->thread);
        ended.result = job.running->result;
        job.ended.push_back(std::move(ended));
        ++job.rendered;
        // Its outcome is taken: nothing is left to stop.
        job.running->claim.reset();
        job.running.reset();
    }
    // Nor while a render let go still writes: its names and a new one's
    // (the same export asked for again, the next free name in Audio Files)
    // could meet, and each would then remove what the other made.
    if (!job.running && !job.pending.empty() && !(document.media_pool && document.media_pool->any_loading()) &&
        !renders_let_go_running())
        start_next(document, job);
    // Done after the next file was started, so that one is already rendering while the ended
    // thread is joined and its notes are gathered.
    for (auto& ended : job.ended)
        collect(document, job, ended);
    job.ended.clear();

    if (job.running || !job.pending.empty()) {
        document.export_job = std::move(job);
        return;
    }
    // take() hands the files over, so dropping the job no longer removes them. Those without a
    // name to take are applied to the project; the staged exports are moved to their names.
    for (const FileRendered& rendered : job.made.take()) {
        if (rendered.name.empty()) {
            apply_render_result(document, rendered);
            continue;
        }
        if (auto moved = move_made_file(rendered.path, rendered.name); !moved) {
            // The file could not take its name, so the temporary one is removed and its success
            // taken back: three files with one failed move are reported as 2 exported and one
            // failure.
            remove_made_file(rendered.path);
            job.errors.push_back(fmt::format("{}: {}", rendered.name.string(), moved.error().message));
            --job.succeeded;
        }
    }
    for (const auto& error : job.errors)
        document.push_notice(notice_text("Export failed: {error}", { { "error", error } }), NoticeKind::Failure);
    const std::string count = std::to_string(job.succeeded);
    const std::string inserts = fmt::format("{}", fmt::join(job.left_out, ", "));
    // A file made without a plug-in is no plain success: the notice says
    // what is missing from it.
    if (job.succeeded > 0 && !job.quiet && job.left_out.empty())
        document.push_notice(notice_text("Exported {count} file(s)", { { "count", count } }), NoticeKind::Info);
    else if (job.succeeded > 0 && !job.quiet)
        document.push_notice(notice_text("Exported {count} file(s), leaving out what did not load: {inserts}",
                                         { { "count", count }, { "inserts", inserts } }),
                             NoticeKind::Info);
    else if (!job.left_out.empty())
        document.push_notice(notice_text("Rendered leaving out what did not load: {inserts}",
                                         { { "inserts", inserts } }),
                             NoticeKind::Info);
    // Stored even when empty, which clears what an earlier job left there.
    document.export_left_out = std::move(job.left_out);
    document.export_held_values = std::move(job.held_values);
    // Set last, so a watcher that sees the job ended finds its files placed and its notices
    // pushed.
    if (job.ending)
        job.ending->ended = true;
}

} // namespace orvella::ui
