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
    that is no longer wanted. Offline renders feed ReadAheads of their own
    the same way from their thread, once a second of output, and let go of
    what their players passed themselves, between blocks; their players ask
    for nothing and wait for the disk instead of playing silence. No call
    here ever runs on the audio thread or a render's workers: live, madvise,
    the touching and the last release of a mapping (munmap) happen on the
    read-ahead thread.  [ui] want, [worker] the thread and offline renders */

#include "orvella/engine/shared_audio.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
    /** Only asked of the system, ahead of what is held: an offline set
        neither maps nor holds it (a live one ignores it). */
    bool ask_only = false;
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

/** Whom a read-ahead serves: live players play only the chunks it marked
    resident; offline players read their media wherever it is, waiting for
    the disk if they must. */
enum class Readers : std::uint8_t { Live, Offline };

/** What one thread holds resident: per record the chunks it last wanted.
    `apply` releases what is no longer wanted (a live set unmarks it in the
    record's Residency first), unless the set never `lets_go` (another
    thread lets go of those pages); with `ask`, it also brings in what is
    new: a live set asks the system for it, touches it and marks it; an
    offline one asks for it and for the ranges that are only to be asked
    for, then maps it in, and stops once `newer` is set (what is left is
    held, and read when it is reached). Owned by one thread.  [worker] */
class ResidentSet {
public:
    explicit ResidentSet(Readers readers = Readers::Live, bool lets_go = true)
        : readers_(readers), lets_go_(lets_go) {}
    ResidentSet(const ResidentSet&) = delete;
    ResidentSet& operator=(const ResidentSet&) = delete;
    /** Releases everything still held.  [worker] */
    ~ResidentSet();

    void apply(std::span<const ResidentRange> ranges, bool ask, const std::atomic<bool>* newer = nullptr);
    /** Records held now (tests).  [worker] */
    std::size_t held() const noexcept { return held_.size(); }

private:
    using Chunks = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    struct Held {
        SharedAudio media;
        Chunks chunks;
    };
    /** False when a newer want stopped it before it had asked the system
        for all it was to ask for. */
    bool bring_in(const std::map<const void*, Held>& wanted, const std::map<const void*, Held>& asking,
                  const std::atomic<bool>* newer) const;

    Readers readers_;
    bool lets_go_;
    std::map<const void*, Held> held_;
    /** What an offline set last asked for beyond what it holds. */
    std::map<const void*, Chunks> asked_;
};

/** The read-ahead thread of a media pool or of an offline render, started
    on the first `want` and joined when its owner goes.  [ui] or the
    render's thread */
class ReadAhead {
public:
    /** It applies only the latest ranges it was handed: live players read
        nothing it did not mark, and offline ones read what it did not ask
        for. An offline one only brings pages in: the render's thread lets
        go of what its players passed.  [any] */
    explicit ReadAhead(Readers readers = Readers::Live) : readers_(readers) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    /** Hands over the wanted ranges; returns at once. A thread that cannot
        start leaves the pages to the system (live players then play silence
        for unmarked chunks).  [ui] or the render's thread */
    void want(std::vector<ResidentRange> ranges);
    /** Whether the ranges of the latest `want` are all applied.  [any] */
    bool settled() const;

private:
    void run();

    Readers readers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    /** Handed over and not applied yet, oldest first. */
    std::vector<std::vector<ResidentRange>> pending_;
    /** Set with every want, cleared when the thread takes them. */
    std::atomic<bool> newer_{ false };
    std::uint64_t asked_ = 0;
    std::uint64_t applied_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_;
};

/** The read-ahead of an offline render, fed by the render's own thread
    between blocks: once a second of output it hands ReadAhead threads of
    its own (two, each its share of the reaches) what each reach reads from
    a second behind the block to two seconds ahead of it, and the second
    after that to be asked for only. They bring in the pages ahead; the
    render's threads only read them (a page not in yet is read when it is
    reached). What lies behind is let go a few seconds of a record at a
    time, each record at its own moment, by the render's thread itself
    between blocks: every letting go makes each processor that ran the
    render forget the pages' addresses, and sent from another thread while
    the render runs, it interrupts the render's processors each time, a
    third of the render's processor time. All that is still held goes when
    this does, on the render's thread; a read-ahead thread that cannot
    start leaves the pages ahead to the players' faults.  [worker] */
class OfflineReadAhead {
public:
    explicit OfflineReadAhead(std::vector<MediaReach> reaches, std::uint32_t sample_rate);
    OfflineReadAhead(const OfflineReadAhead&) = delete;
    OfflineReadAhead& operator=(const OfflineReadAhead&) = delete;
    /** Called before the block that starts at `position` (stream frames).  [worker] */
    void advance(std::uint64_t position);

private:
    std::vector<MediaReach> reaches_;
    std::uint64_t ahead_;
    std::uint64_t step_;
    std::uint64_t let_go_;
    std::optional<std::uint64_t> last_;
    /** What the render's thread has not let go of yet; after the threads
        in destruction, so that nothing is brought in again behind it. */
    ResidentSet behind_{ Readers::Offline };
    /** Reach i is brought in by thread i % size: from a disk that answers
        several readers at once, one thread asking for the pages of every
        track is what a fresh render waits for. */
    std::deque<ReadAhead> threads_;
};

} // namespace orvella::engine
