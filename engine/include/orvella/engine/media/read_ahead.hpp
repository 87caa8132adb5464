#pragma once
/** Read-ahead: the pages players will read soon are made resident before
    they read them, and those they are done with are let go, so that mapped
    media never make the audio thread wait for the disk and a long project
    keeps a bounded resident size.

    The interface computes, each frame, where every audio clip will read in
    the next seconds from the transport's position (and from the loop start
    when the loop wraps within them) and hands the list to the pool's
    ReadAhead thread, which asks the system for those pages, touches them,
    marks their chunks in the records' Residency (live players play only
    marked chunks), and releases the pages of everything it held before
    that is no longer wanted. Offline renders use an OfflineReadAhead on
    their own thread only to release what lies behind: each offline player
    brings in its own stretch ahead on whichever worker runs it, so that
    the pages of many tracks are not mapped by one thread for all, and
    waits for the disk instead of playing silence. No call here ever runs
    on the audio thread: madvise, the touching and the last release of a
    mapping (munmap) happen on the read-ahead or render thread.  [ui] want,
    [worker] the thread and offline renders */

#include "orvella/engine/shared_audio.hpp"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace orvella {
struct Project;
}

namespace orvella::engine {

class Engine;
class MediaPool;

/** Where one clip reads its playback audio, in stream frames: from `offset`
    of the media for `length` frames starting at `start`. */
struct MediaReach {
    SharedAudio media;
    std::uint64_t start = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

/** Frames [first, end) of one record. */
struct ResidentRange {
    SharedAudio media;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

/** Seconds ahead of the playhead the live read-ahead keeps resident. */
inline constexpr double k_read_ahead_seconds = 4.0;

/** The clips the engine's players play, with the media they read: every
    unmuted audio clip of every track (a frozen track's render instead of its
    clips), as the graph builder hands them to the players.  [ui] */
std::vector<MediaReach> media_reaches(const Engine& engine, const Project& project, const MediaPool& pool);

/** The frames each reach reads from `position` for `window` frames and,
    when `loop` = [start, end) ends within that stretch, from the loop start
    for the frames left. Mapped media only; owned ones need nothing.  [any] */
std::vector<ResidentRange> ranges_ahead(std::span<const MediaReach> reaches, std::uint64_t position,
                                        std::uint64_t window,
                                        std::optional<std::pair<std::uint64_t, std::uint64_t>> loop);

/** What one thread holds resident: per record the chunks it last wanted.
    `apply` releases what is no longer wanted; with `mark`, it also asks
    for what is new, touches the new chunks and marks them in the record's
    Residency (unmarking before it releases). Without, it only holds: an
    offline render's players ask for their own. Owned by one thread.  [worker] */
class ResidentSet {
public:
    ResidentSet() = default;
    ResidentSet(const ResidentSet&) = delete;
    ResidentSet& operator=(const ResidentSet&) = delete;
    /** Releases everything still held.  [worker] */
    ~ResidentSet();

    void apply(std::span<const ResidentRange> ranges, bool mark);
    /** Holds `ranges` as `apply` without `mark` does, but gives what is no
        longer wanted instead of letting it go: the caller does.  [worker] */
    std::vector<ResidentRange> hold(std::span<const ResidentRange> ranges);
    /** Records held now (tests).  [worker] */
    std::size_t held() const noexcept { return held_.size(); }

private:
    void update(std::span<const ResidentRange> ranges, bool mark, std::vector<ResidentRange>* gone);

    using Chunks = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    struct Held {
        SharedAudio media;
        Chunks chunks;
    };
    std::map<const void*, Held> held_;
};

/** The live read-ahead thread of a media pool, started on the first `want`
    and joined when the pool goes.  [ui] */
class ReadAhead {
public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    /** Replaces the wanted ranges; returns at once. A thread that cannot
        start leaves the pages to the system (players then play silence for
        unmarked chunks).  [ui] */
    void want(std::vector<ResidentRange> ranges);
    /** Whether the ranges of the latest `want` are all applied.  [any] */
    bool settled() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::vector<ResidentRange>> pending_;
    std::uint64_t asked_ = 0;
    std::uint64_t applied_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_;
};

/** The read-ahead of an offline render, fed by the render's own thread
    between blocks: every second of output it works out what each reach has
    left behind (its players bring in what lies ahead), and a thread of its
    own lets that go alongside the blocks. Done between them, the letting
    go held up every worker of the render: a hundred tracks take about a
    millisecond. Where that thread cannot start, the render's thread lets
    go itself. All that is still held goes when this does.  [worker] */
class OfflineReadAhead {
public:
    explicit OfflineReadAhead(std::vector<MediaReach> reaches, std::uint32_t sample_rate);
    OfflineReadAhead(const OfflineReadAhead&) = delete;
    OfflineReadAhead& operator=(const OfflineReadAhead&) = delete;
    ~OfflineReadAhead();
    /** Called before the block that starts at `position` (stream frames).  [worker] */
    void advance(std::uint64_t position);

private:
    void let_go(std::vector<ResidentRange> gone);
    void run();

    std::vector<MediaReach> reaches_;
    ResidentSet set_;
    std::uint64_t window_;
    std::uint64_t step_;
    std::optional<std::uint64_t> last_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<ResidentRange> gone_;
    bool stop_ = false;
    bool thread_failed_ = false;
    std::thread thread_;
};

} // namespace orvella::engine
