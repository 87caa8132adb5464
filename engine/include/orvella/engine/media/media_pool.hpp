#pragma once
/** The media pool: every audio file the open project plays.

    Per media key (media_key.hpp) the pool holds the audio at the file's own
    rate after the key's edits and stretch, the same audio at the engine rate
    for playback (the very same object when the rates agree) and its waveform
    overview. Loader threads (media_loader.hpp) do all decoding, rendering,
    resampling and peak work and send one LoadResult each through the pool's
    channel; the document calls `poll` once per interface frame to take them
    in. The pool itself lives on the interface thread and takes no lock beyond
    the channel's. Audio and peaks are shared and immutable, so players and
    editors keep what they hold when an entry is replaced or dropped.

    With a decoded-audio cache folder the audio is not held in memory: the
    loaders decode (resample, edit, stretch) into cache files there and the
    records map them read-only; the pool's read-ahead keeps what players
    will read soon resident (read_ahead.hpp). Without one (tests, a system
    with no cache folder) the records own their samples as before.  [ui] */

#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/read_ahead.hpp"
#include "orvella/engine/shared_audio.hpp"

#include "orvella/core/result.hpp"
#include "orvella/media/peaks.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvella::engine {

using media::Peaks;
using media::SharedPeaks;

enum class LoadState : std::uint8_t { Loading, Ready, Failed };

/** Whose a failed load is: the media's (a missing, unreadable or unsupported
    file, bad edits), which a render reports and renders without, or the
    machine's (no loader could run, the cache folder cannot be written, a
    mapping or memory ran out), which no render can go on from. */
enum class LoadFailure : std::uint8_t { Media, System };

struct MediaEntry {
    LoadState state = LoadState::Loading;
    /** Why the load failed, while `state` is Failed. */
    std::string error;
    LoadFailure failure = LoadFailure::Media;
    SharedAudio audio;
    SharedAudio playback;
    /** None while loading, and in a pool that makes no peaks. */
    SharedPeaks peaks;
    /** The engine rate the playback audio is (or is being) made for. */
    std::uint32_t rate = 0;
};

/** What one successful load made. */
struct LoadedMedia {
    SharedAudio audio;
    SharedAudio playback;
    /** None when the job was told to make no peaks. */
    SharedPeaks peaks;
};

/** The one message of a loader job: its key, the rate it was started for,
    and the media or the error text. */
struct LoadResult {
    std::string key;
    std::uint32_t rate = 0;
    Result<LoadedMedia> outcome = fail("not loaded");
    /** Whose the failure is, when the outcome is one. */
    LoadFailure failure = LoadFailure::Media;
};

/** Unbounded many-producer, one-consumer channel of load results. Sending
    never blocks; after `close` (the pool is gone) results are dropped.  [any] */
class LoadResultChannel {
public:
    void send(LoadResult result);
    /** Every waiting result in arrival order, without blocking.  [ui] */
    std::vector<LoadResult> take_all();
    void close();

private:
    std::mutex mutex_;
    std::deque<LoadResult> results_;
    bool closed_ = false;
};

struct LoaderJob;
class LoaderLimit;

/** Starts the work of one job somewhere else; the default is a detached
    thread of its own (start_loader_thread). Tests pass their own.  [ui] */
using LoaderStarter = std::function<void(LoaderJob)>;

class MediaPool {
public:
    /** An empty pool for playback at `sample_rate`, caching peaks in
        `peaks_folder` (none: peaks are never cached on disk).  [ui] */
    MediaPool(std::uint32_t sample_rate, std::optional<std::filesystem::path> peaks_folder,
              LoaderStarter starter = {});
    /** Closes the channel: loaders still running drop their results.  [ui] */
    ~MediaPool();
    MediaPool(const MediaPool&) = delete;
    MediaPool& operator=(const MediaPool&) = delete;

    /** Starts loading a key that has no entry; a present key (in any state,
        Failed too) starts nothing.  [ui] */
    void add(std::string_view key);
    /** Drops the entry; a load still running for it is ignored later.  [ui] */
    void remove(std::string_view key);
    /** Keeps exactly the listed keys: drops every other entry, then adds the
        listed ones in order. Entries present keep their state and audio.  [ui] */
    void sync(std::span<const std::string> keys);
    /** Takes in every waiting result; true when one was applied, and then
        `revision` has risen by one. Results for removed keys or an old rate
        are dropped; a failure is logged once as "cannot load {}: {}" and
        keeps the entry's earlier audio. Never blocks.  [ui] */
    bool poll();
    /** Makes playback audio for a new engine rate: every entry that has not
        failed and is of another rate goes back to Loading without playback
        audio and is reloaded from its own audio. 0 or the current rate change
        nothing.  [ui] */
    void set_sample_rate(std::uint32_t rate);

    /** Caches peaks of later loads in another folder (a project saved under
        a new name); entries already loaded keep theirs.  [ui] */
    void set_peaks_folder(std::optional<std::filesystem::path> folder) { peaks_folder_ = std::move(folder); }
    /** Decodes the media of loads started from now on into cache files in
        `folder` and maps them (none: records own their samples).  [ui] */
    void set_cache_folder(std::optional<std::filesystem::path> folder) { cache_folder_ = std::move(folder); }
    const std::optional<std::filesystem::path>& cache_folder() const noexcept { return cache_folder_; }
    /** Whether loads started from now on make waveform overviews. A pool
        that only feeds an offline render, which draws nothing, turns them
        off: its loads neither compute peaks nor read or write a peak cache,
        and its entries become Ready with `peaks` empty. On by default.  [ui] */
    void set_make_peaks(bool make) noexcept { make_peaks_ = make; }
    bool make_peaks() const noexcept { return make_peaks_; }
    /** Lets loads started from now on work as many at once as a pool that
        only feeds an offline render may (offline_loader_limit_for), counted
        apart from the process-wide slots the interactive program shares.  [ui] */
    void use_offline_loader_limit();
    /** Whether some entry is still loading (a failed one is not).  [ui] */
    bool any_loading() const noexcept;
    /** The key and error text of the first load that failed for the
        machine's reasons (LoadFailure::System), kept when its entry is
        dropped (an import that failed).  [ui] */
    const std::optional<std::pair<std::string, std::string>>& system_failure() const noexcept {
        return system_failure_;
    }
    /** The thread that keeps what players read next resident.  [ui] */
    ReadAhead& read_ahead() const noexcept { return *read_ahead_; }

    const MediaEntry* entry(std::string_view key) const;
    SharedAudio audio(std::string_view key) const;
    SharedAudio playback_audio(std::string_view key) const;
    SharedPeaks peaks(std::string_view key) const;

    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    const std::optional<std::filesystem::path>& peaks_folder() const noexcept { return peaks_folder_; }
    /** Raised by each poll that applied a result and each rate change.  [ui] */
    std::uint64_t revision() const noexcept { return revision_; }
    std::size_t size() const noexcept { return entries_.size(); }
    /** The sending end the loaders get; tests feed results through it.  [ui] */
    const std::shared_ptr<LoadResultChannel>& channel() const noexcept { return channel_; }

private:
    void spawn_loader(const std::string& key, SharedAudio given);

    std::unordered_map<std::string, MediaEntry, MediaKeyHash, MediaKeyEqual> entries_;
    std::uint32_t sample_rate_;
    std::optional<std::filesystem::path> peaks_folder_;
    std::optional<std::filesystem::path> cache_folder_;
    bool make_peaks_ = true;
    std::shared_ptr<LoaderLimit> limit_;  // none: the process-wide one
    std::uint64_t revision_ = 0;
    std::optional<std::pair<std::string, std::string>> system_failure_;
    std::shared_ptr<LoadResultChannel> channel_;
    LoaderStarter starter_;
    std::unique_ptr<ReadAhead> read_ahead_ = std::make_unique<ReadAhead>();
};

/** The playback audio of an audio clip, the media step of its player entry:
    the audio of the clip's key, else, while an edited variant is still
    rendering, that of the same clip without edits; none when neither is
    loaded or the clip's source is missing.  [ui] */
SharedAudio clip_playback_audio(const MediaPool& pool, const Project& project,
                                const std::optional<std::filesystem::path>& project_file,
                                const Clip& clip);

} // namespace orvella::engine
