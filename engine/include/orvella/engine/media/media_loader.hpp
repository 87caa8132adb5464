#pragma once
/** Loading one media key on a loader thread of its own.

    A job decodes the file (or reuses the pool's decoded base file), renders
    the key's audio edits, applies its stretch, makes the waveform overview
    (from the peak cache file when one matches; not at all for a pool that
    makes no peaks), resamples to the engine rate on a second thread
    meanwhile, and sends exactly one LoadResult. With a cache folder the
    decoded, resampled, edited and stretched audio go chunk by chunk into
    mapped cache files named by key (audio_cache.hpp): a later load of the
    same key maps its file and decodes nothing. A
    process-wide LoaderLimit lets only a few jobs work at once; the others
    wait for a slot. Loader threads are detached: everything a job touches is
    owned by the job or shared, and the limit is never destroyed, so the
    program may exit with loads running.  [worker] */

#include "orvella/engine/media/media_pool.hpp"

#include "orvella/media/media_error.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orvella::engine {

/** How many loader jobs may work at once: a third of the processors the
    process may run on, kept within 2..6; 2 when that number is unknown.  [any] */
unsigned loader_limit_for(std::optional<unsigned> processors) noexcept;

/** How many loader jobs of a pool that only feeds an offline render may work
    at once: every processor the process may run on but one, at least 2; 2
    when that number is unknown. The render is then the process's one work,
    and it waits for every load before its first frame.  [any] */
unsigned offline_loader_limit_for(std::optional<unsigned> processors) noexcept;

/** The processors this process may run on, when the system says.  [any] */
std::optional<unsigned> usable_processors() noexcept;

/** A counter of working jobs under a mutex, with a condition variable for the
    jobs waiting for a slot.  [any] */
class LoaderLimit {
public:
    /** A limit computed by each job when it starts (loader_limit_for). */
    LoaderLimit() = default;
    /** A fixed limit, for tests. */
    explicit LoaderLimit(unsigned fixed_limit) : fixed_limit_(fixed_limit) {}

    /** Waits until fewer jobs than the limit work, then counts this one.  [worker] */
    void acquire();
    /** Counts one job less and wakes one waiting job.  [worker] */
    void release();
    /** Jobs working now.  [any] */
    unsigned running() const;

    /** The one limit shared by every pool of the process; never destroyed.  [any] */
    static const std::shared_ptr<LoaderLimit>& process_wide();

private:
    mutable std::mutex mutex_;
    std::condition_variable slot_free_;
    unsigned running_ = 0;
    std::optional<unsigned> fixed_limit_;
};

/** Everything a loader thread owns, captured when the pool starts it. */
struct LoaderJob {
    std::string key;
    /** Present when the pool reloads for a new rate: decoding, edits and
        stretch are skipped. */
    SharedAudio given;
    /** The pool's decoded file of the key's base path, when the key is a
        derived one and the base was loaded. */
    SharedAudio base;
    std::uint32_t rate = 0;
    std::optional<std::filesystem::path> peaks_folder;
    /** Where decoded audio goes as cache files to be mapped; none: in
        memory. */
    std::optional<std::filesystem::path> cache_folder;
    /** False: no peaks are made and no peak cache is touched; the result
        carries none. */
    bool make_peaks = true;
    std::shared_ptr<LoadResultChannel> results;
    /** None: the job runs at once (the thread that could not start one). */
    std::shared_ptr<LoaderLimit> limit;
};

/** The peak cache file of a key: "<stem>-<16 hex digits>.peaks" in the
    folder, the digits a SipHash-1-3 (zero keys) of the key's path components,
    the base file's size and modification time, so a changed file gets a new
    name. None when the key has edits, the base file cannot be inspected or
    its name has no stem.  [worker] */
std::optional<std::filesystem::path> peak_cache_path(const std::filesystem::path& peaks_folder,
                                                     std::string_view key);

/** resample of the audio to the rate, its error as display text.  [worker] */
Result<AudioData> resample_for_playback(const AudioData& audio, std::uint32_t rate);

/** The body of a loader thread: waits for a slot, loads, sends exactly one
    result and frees the slot, whatever fails on the way.  [worker] */
void run_media_load(LoaderJob job) noexcept;

/** Starts run_media_load on a detached thread named "orvella-load-{file}".
    When no thread can be started it logs "cannot start media loader: {}"
    (once per process) and loads on the calling thread
    instead, without waiting for a slot, so that the entry still ends Ready
    or Failed with its reason instead of staying Loading.  [ui] */
void start_loader_thread(LoaderJob job);

} // namespace orvella::engine
