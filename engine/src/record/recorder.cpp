/*
 * Records live audio into one WAV file per track and restores takes that were cut short. The sink
 * copies each run of frames into a sample ring and queues an event for it; a recorder thread takes
 * the events in order, starts new takes wherever the positions jump, and feeds the live peaks.
 * Destroying the sink ends the thread once the queued events are written, and only then does
 * stopping the recorder give a result. A marker file lies beside a take while it is being written,
 * so one that outlives its recording tells the recovery code which take to repair.
 */
#include "orvella/engine/recorder.hpp"

#include "log.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/media/wav_writer.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <utf8proc.h>

namespace orvella::engine {

namespace detail {

inline constexpr std::string_view k_log_recorder = "orvella_engine::record";

/** The two rings of one recording: interleaved samples and the runs they
    belong to. The sink is the only producer, the recorder thread the only
    consumer; a run's samples are published before its event. */
struct RecordRings {
    RecordRings(std::size_t sample_capacity, std::size_t event_capacity)
        : samples(std::make_unique<float[]>(sample_capacity)), sample_capacity(sample_capacity),
          events(std::make_unique<RecordEvent[]>(event_capacity)), event_capacity(event_capacity) {}

    std::unique_ptr<float[]> samples;
    const std::size_t sample_capacity;
    std::unique_ptr<RecordEvent[]> events;
    const std::size_t event_capacity;
    // Ring positions only grow and are reduced modulo the capacity when memory is touched, so tail
    // minus head is the fill level and equal values mean empty. The alignment keeps the counters
    // on separate 64-byte lines, so the two threads do not keep invalidating each other's cache.
    alignas(64) std::atomic<std::size_t> sample_head { 0 };
    alignas(64) std::atomic<std::size_t> sample_tail { 0 };
    alignas(64) std::atomic<std::size_t> event_head { 0 };
    alignas(64) std::atomic<std::size_t> event_tail { 0 };
    // Cleared once, by the sink's destructor. The recorder thread reads it to learn that no
    // further event will come, the handle to learn that a join will not have to wait for the sink.
    alignas(64) std::atomic<bool> producer_alive { true };
};

// Written by the recorder thread and read only after joining it, which is why it needs no lock.
// The flag stays false when the run threw, which tells a crash from an empty recording.
struct RecorderOutcome {
    RecordingResult result;
    bool returned = false;
};

} // namespace detail

namespace {

constexpr std::size_t k_event_capacity = 8192;
// Frames folded into one live peak; at 48000 Hz that makes 187.5 peaks a second for each track.
constexpr std::uint32_t k_peak_group = 256;
// Pause between looks at an empty event ring. The thread polls, so the sink never has to lock or
// wake anything.
constexpr auto k_idle_wait = std::chrono::milliseconds(5);
/** Numbers tried for one take name before giving up on the slot. */
constexpr unsigned k_max_take_number = 100000;

std::string error_line(const std::filesystem::path& path, const std::string& error) {
    return path.string() + ": " + error;
}

// One track's file in the current segment. An empty writer means that the file could not be
// created or failed midway; the slot is kept all the same, so that slot i still belongs to track
// i.
struct TakeSlot {
    std::optional<media::WavWriter> writer;
    std::filesystem::path path;
    std::filesystem::path marker;
    bool has_marker = false;
    std::uint64_t start = 0;
    std::uint64_t clipped = 0;
    std::uint16_t channels = 1;
};

// Consumer side of the rings. After construction its own buffers, slots and results are used by
// the recorder thread alone, so only the live takes need the mutex. It holds shares of the rings,
// the mutex and the live list, so a detached thread can outlive the handle.
class RecorderThread {
public:
    RecorderThread(std::vector<RecordTrack> tracks, std::vector<std::vector<std::size_t>> maps,
                   std::filesystem::path folder, std::uint32_t rate, std::size_t channel_count,
                   std::shared_ptr<detail::RecordRings> rings, std::shared_ptr<std::mutex> live_mutex,
                   std::shared_ptr<std::vector<LiveTake>> live)
        : tracks_(std::move(tracks)), maps_(std::move(maps)), folder_(std::move(folder)), rate_(rate),
          channel_count_(channel_count), rings_(std::move(rings)), live_mutex_(std::move(live_mutex)),
          live_(std::move(live)) {}

    RecordingResult run() {
        detail::RecordRings& r = *rings_;
        std::optional<std::uint64_t> expected;
        std::size_t event_head = r.event_head.load(std::memory_order_relaxed);
        for (;;) {
            std::size_t event_tail = r.event_tail.load(std::memory_order_acquire);
            if (event_head == event_tail) {
                if (!r.producer_alive.load(std::memory_order_acquire)) {
                    // The producer may have published a last run before it went.
                    event_tail = r.event_tail.load(std::memory_order_acquire);
                    if (event_head == event_tail)
                        break;
                } else {
                    std::this_thread::sleep_for(k_idle_wait);
                    continue;
                }
            }
            const RecordEvent event = r.events[event_head % r.event_capacity];
            // A gap in the positions starts new takes. After 256 frames at position 0 the next run
            // is expected at 256; if it starts at 512 instead, the current files are closed and
            // new ones begin there.
            if (!expected || event.start != *expected)
                begin_segment(event.start);
            const auto frames = static_cast<std::uint32_t>(event.frames);
            write_event(frames);
            ++event_head;
            // Gives the event cell back to the sink; the event was copied out above, and
            // write_event has already released the run's samples.
            r.event_head.store(event_head, std::memory_order_release);
            expected = event.start + frames;
        }
        // Reached with the ring drained and the sink gone. Closes the last segment so that its
        // takes join the result.
        finalize();
        RecordingResult result;
        result.takes = std::move(takes_);
        result.errors = std::move(errors_);
        return result;
    }

private:
    // Closes the previous segment before anything is replaced, then restarts the live list and
    // opens one slot per track, in track order. write_event and finalize match slots, maps and
    // tracks by index and rely on that order.
    void begin_segment(std::uint64_t start) {
        finalize();
        {
            std::lock_guard lock(*live_mutex_);
            live_->clear();
            for (const RecordTrack& t : tracks_) {
                LiveTake take;
                take.track = t.track;
                take.start = start;
                live_->push_back(std::move(take));
            }
        }
        for (std::size_t i = 0; i < tracks_.size(); ++i)
            slots_.push_back(open_take(tracks_[i], start));
    }

    // Finds a free number for the track and creates marker and audio file under it. The search
    // starts at 1 on each call, so with Bass-01.wav on disk the next take becomes Bass-02.wav. A
    // slot is returned even on failure, then without a writer and with the reason in errors_.
    TakeSlot open_take(const RecordTrack& track, std::uint64_t start) {
        TakeSlot slot;
        slot.start = start;
        slot.channels = static_cast<std::uint16_t>(std::max<std::size_t>(1, track.channels.size()));
        const std::string base = take_name_base(track.name);
        for (unsigned n = 1; n <= k_max_take_number; ++n) {
            char number[16];
            std::snprintf(number, sizeof number, "-%02u.wav", n);
            std::filesystem::path path = folder_ / (base + number);
            std::filesystem::path marker = path;
            marker += ".take";
            // Both names must be new: an existing take, marker or link under
            // either is never touched.
            const int marker_fd = create_new_file(marker);
            if (marker_fd < 0 && errno == EEXIST)
                continue;
            // Any other failure to create the marker is tolerated: the take is recorded without
            // one, and recovery has nothing to find it by.
            if (marker_fd >= 0) {
                // Track, start, rate and channel count, in the order check_take_marker reads them,
                // for example "3 96000 48000 2". The longest possible text has 58 characters, so
                // the buffer holds it.
                char text[96];
                const int length = std::snprintf(text, sizeof text, "%llu %llu %u %u",
                                                 static_cast<unsigned long long>(track.track),
                                                 static_cast<unsigned long long>(start), rate_,
                                                 static_cast<unsigned>(slot.channels));
                // A marker that cannot be written only weakens recovery.
                (void)!::write(marker_fd, text, static_cast<std::size_t>(length));
                ::close(marker_fd);
            }
            auto writer = media::WavWriter::create(path, slot.channels, rate_, media::k_wav_format_float, 32,
                                                   media::WavWriter::Existing::Refuse);
            // The name is taken by a file without a marker, such as a finished take. The marker
            // just made is removed before the next number is tried, or a later recovery would pair
            // it with that other file.
            if (!writer && writer.error().os_error == EEXIST) {
                if (marker_fd >= 0)
                    std::filesystem::remove(marker, ignored_);
                continue;
            }
            slot.path = path;
            slot.marker = marker;
            slot.has_marker = marker_fd >= 0;
            if (!writer)
                errors_.push_back(error_line(path, writer.error().message));
            else
                slot.writer.emplace(std::move(writer).value());
            return slot;
        }
        errors_.push_back(error_line(folder_ / base, "no free take name"));
        return slot;
    }

    // Copies one run out of the ring into block_, updates the live peaks, appends the run to the
    // tracks' files and then frees the ring space. The sink publishes samples before their event,
    // so they are in place when the event is seen.
    void write_event(std::uint32_t frames) {
        detail::RecordRings& r = *rings_;
        const std::size_t n = channel_count_;
        const std::size_t head = r.sample_head.load(std::memory_order_relaxed);
        const std::size_t tail = r.sample_tail.load(std::memory_order_acquire);
        // The event's frames, contiguous; values missing from the ring read as 0.
        const std::size_t wanted = std::size_t { frames } * n;
        const std::size_t present = std::min(wanted, tail - head);
        block_.assign(wanted, 0.0f);
        // The run may wrap round the end of the ring, hence two copies. With capacity 8, head at 6
        // and 4 values, two come from the end and two from the start; without a wrap the second
        // copy has length zero.
        const std::size_t at = head % r.sample_capacity;
        const std::size_t first_part = std::min(present, r.sample_capacity - at);
        std::copy_n(r.samples.get() + at, first_part, block_.begin());
        std::copy_n(r.samples.get(), present - first_part, block_.begin() + static_cast<std::ptrdiff_t>(first_part));

        {
            // Held for the arithmetic on this run but not for the file writes below, so a reader
            // of the live takes never waits for the disk.
            std::lock_guard lock(*live_mutex_);
            const std::size_t live_count = std::min(live_->size(), tracks_.size());
            for (std::size_t i = 0; i < live_count; ++i) {
                LiveTake& live = (*live_)[i];
                for (std::uint32_t f = 0; f < frames; ++f) {
                    const float* frame = block_.data() + std::size_t { f } * n;
                    float peak = 0.0f;
                    // The channels of a track share one peak, the largest absolute value in the
                    // frame.
                    for (std::size_t position : maps_[i]) {
                        const float v = std::fabs(frame[position]);
                        if (v > peak) // NaN compares false and is skipped
                            peak = v;
                    }
                    live.max = std::max(live.max, peak);
                    // Count and maximum stay in the live take between runs, so a group may span
                    // them: a run of 200 frames leaves the count at 200, and the peak is pushed 56
                    // frames into the next run.
                    if (++live.count == k_peak_group) {
                        live.peaks.push_back(live.max);
                        live.max = 0.0f;
                        live.count = 0;
                    }
                }
            }
        }
        const std::size_t slot_count = std::min(slots_.size(), tracks_.size());
        for (std::size_t i = 0; i < slot_count; ++i)
            write_take(slots_[i], maps_[i], frames);
        // Advances by the values actually read, so the head cannot pass the tail.
        r.sample_head.store(head + present, std::memory_order_release);
    }

    /** Appends the event's frames of one track, gathered in its channel order. */
    void write_take(TakeSlot& slot, const std::vector<std::size_t>& map, std::uint32_t frames) {
        if (!slot.writer)
            return;
        const std::size_t n = channel_count_;
        // A track without channels still writes one silent channel.
        const std::size_t width = std::max<std::size_t>(1, map.size());
        gathered_.assign(std::size_t { frames } * width, 0.0f);
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float* frame = block_.data() + std::size_t { f } * n;
            float* out = gathered_.data() + std::size_t { f } * width;
            for (std::size_t k = 0; k < map.size(); ++k) {
                // The map turns ring order into the track's own order. With channels 1 and 3 in
                // the ring and a track listing 3 then 1, the map is 1, 0 and channel 3 comes first
                // in the file.
                out[k] = frame[map[k]];
                // Full scale itself counts as clipped. The count is of samples, not frames, so a
                // stereo frame with both channels at 1.0 adds 2; NaN fails the comparison and adds
                // nothing.
                if (std::fabs(out[k]) >= 1.0f)
                    ++slot.clipped;
            }
        }
        // A failing take reports one error: with its writer gone, later runs skip the slot and
        // finalize does not list it among the takes.
        if (auto written = slot.writer->write_float_frames(gathered_.data(), frames); !written) {
            errors_.push_back(error_line(slot.path, written.error().message));
            // Closed unfinished: header and marker stay for recovery.
            slot.writer.reset();
        }
    }

    // Closes the files still open in this segment and turns them into results. Runs before each
    // new segment and once at the end; with no slots it does nothing. Slots without a writer are
    // skipped, as their failure was reported when it happened.
    void finalize() {
        for (TakeSlot& slot : slots_) {
            if (!slot.writer)
                continue;
            // Read before the writer is moved out and consumed by finish.
            const std::uint64_t frames = slot.writer->frames_written();
            media::WavWriter writer = std::move(*slot.writer);
            slot.writer.reset();
            auto finished = std::move(writer).finish();
            if (!finished) {
                // The marker stays: the next opening repairs what was written.
                errors_.push_back(error_line(slot.path, finished.error().message));
                continue;
            }
            // Removed only once the file is finished, so an interruption before this point leaves
            // the marker for read_takes_in_folder.
            if (slot.has_marker)
                std::filesystem::remove(slot.marker, ignored_);
            // The slot's index is also its track's index. A file that received no frames is
            // deleted instead of being reported as a take.
            if (frames > 0)
                takes_.push_back({ slot.path, tracks_[static_cast<std::size_t>(&slot - slots_.data())].track,
                                   slot.start, frames, slot.clipped, slot.channels });
            else
                std::filesystem::remove(slot.path, ignored_);
        }
        slots_.clear();
    }

    std::vector<RecordTrack> tracks_;
    // For each track, the positions of its channels within one interleaved frame of the ring.
    std::vector<std::vector<std::size_t>> maps_;
    std::filesystem::path folder_;
    std::uint32_t rate_;
    std::size_t channel_count_;
    std::shared_ptr<detail::RecordRings> rings_;
    std::shared_ptr<std::mutex> live_mutex_;
    std::shared_ptr<std::vector<LiveTake>> live_;
    // Scratch space for one run, kept as members so that the memory is reused from run to run.
    std::vector<float> block_;
    std::vector<float> gathered_;
    std::vector<TakeSlot> slots_;
    std::vector<RecordedTake> takes_;
    std::vector<std::string> errors_;
    // Passed to remove so that a failed deletion does not throw; its value is not looked at.
    std::error_code ignored_;
};

} // namespace

// ---- sink -----------------------------------------------------------------------

RecordingSink::RecordingSink(std::optional<RecordRange> range, std::vector<std::uint32_t> channels,
                             std::shared_ptr<detail::RecordRings> rings,
                             std::shared_ptr<std::atomic<std::uint64_t>> dropped)
    : range_(range), channels_(std::move(channels)), rings_(std::move(rings)), dropped_(std::move(dropped)) {}

// The release pairs with the acquire loads in run and sink_released: a thread that reads false
// also sees the events pushed before it. No push may overlap or follow the destructor.
RecordingSink::~RecordingSink() { rings_->producer_alive.store(false, std::memory_order_release); }

// Takes no lock and allocates nothing. The run is cut to the range, then stored whole or dropped
// whole, so an event never describes samples that were left out of the ring. position is the
// timeline position of the frame at offset in the buffers.
void RecordingSink::push(const float* const* buffers, std::size_t buffer_count, std::size_t offset,
                         std::size_t frames_in, std::uint64_t position) noexcept {
    std::uint64_t first = position;
    std::uint64_t frames = frames_in;
    if (range_) {
        // The range's end is exclusive. With a range of 1000 to 2000 and 256 frames at 900, first
        // becomes 1000 and end 1156; the remaining 156 frames are read from offset + 100.
        first = std::max(range_->start, position);
        const std::uint64_t run_end =
            frames > UINT64_MAX - position ? UINT64_MAX : position + frames;
        const std::uint64_t end = std::min(run_end, range_->end);
        if (first >= end)
            return;
        frames = end - first;
    } else if (frames == 0 || frames > UINT64_MAX - position) {
        // Without a range, an empty run or one whose end would overflow is ignored and not counted
        // as dropped.
        return;
    }

    detail::RecordRings& r = *rings_;
    const std::size_t n = channels_.size();
    const std::size_t tail = r.sample_tail.load(std::memory_order_relaxed);
    // The sink is the only writer of both tails and can read them relaxed. The acquire on the
    // heads makes sure that the recorder thread is done with the space before it is written again.
    const std::size_t free_samples = r.sample_capacity - (tail - r.sample_head.load(std::memory_order_acquire));
    const std::size_t event_tail = r.event_tail.load(std::memory_order_relaxed);
    const bool event_room = event_tail - r.event_head.load(std::memory_order_acquire) < r.event_capacity;
    // Dividing the free space avoids an overflow in frames times channels. With 1000 free values
    // and 3 channels 333 frames fit, while a run of 334 is dropped whole.
    if (!event_room || frames > free_samples / std::max<std::size_t>(n, 1)) {
        // Counted in frames, not samples. The next run that is stored starts past the expected
        // position, which makes the recorder thread open new takes.
        dropped_->fetch_add(frames, std::memory_order_relaxed);
        return;
    }

    std::size_t at = tail % r.sample_capacity;
    const std::size_t from = offset + static_cast<std::size_t>(first - position);
    if (at + frames * n <= r.sample_capacity) {
        // The usual case, the run not wrapping: one channel at a time reads
        // each buffer straight through.
        float* out = r.samples.get() + at;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t c = channels_[k];
            // A channel number beyond the buffers supplied is recorded as silence, which keeps the
            // frame width at n.
            if (c < buffer_count) {
                const float* in = buffers[c] + from;
                for (std::size_t i = 0; i < frames; ++i)
                    out[i * n + k] = in[i];
            } else {
                for (std::size_t i = 0; i < frames; ++i)
                    out[i * n + k] = 0.0f;
            }
        }
    } else {
        // A wrapping run is written in ring order instead, so that the index can go back to 0
        // exactly where the ring ends.
        for (std::size_t i = from; i < from + frames; ++i) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t c = channels_[k];
                r.samples[at] = c < buffer_count ? buffers[c][i] : 0.0f;
                if (++at == r.sample_capacity)
                    at = 0;
            }
        }
    }
    // Samples are released before their event. In the other order the recorder thread could pick
    // up an event whose samples are not visible yet and write zeros in their place.
    r.sample_tail.store(tail + frames * n, std::memory_order_release);
    r.events[event_tail % r.event_capacity] = RecordEvent { first, frames };
    r.event_tail.store(event_tail + 1, std::memory_order_release);
}

// ---- handle ---------------------------------------------------------------------

namespace {

/** Never blocks on a sink still on the audio side: the thread then finishes
    by itself, holding its own share of everything it touches. */
void let_go(std::optional<std::thread>& thread, bool sink_released) noexcept {
    // Destroying or assigning over a joinable std::thread ends the process, so it has to be joined
    // or detached first. With the sink gone, the join lasts only until the queued runs are written
    // and the files closed.
    if (!thread || !thread->joinable())
        return;
    if (sink_released)
        thread->join();
    else
        thread->detach();
}

} // namespace

RecorderHandle& RecorderHandle::operator=(RecorderHandle&& other) noexcept {
    if (this != &other) {
        // Must come before the moves below, since sink_released looks at the rings that belong to
        // the old thread.
        let_go(thread_, sink_released());
        dropped_ = std::move(other.dropped_);
        live_mutex_ = std::move(other.live_mutex_);
        live_ = std::move(other.live_);
        rings_ = std::move(other.rings_);
        outcome_ = std::move(other.outcome_);
        thread_ = std::move(other.thread_);
        // A moved-from optional still holds its emptied thread. Without the reset, stop on the
        // other handle would find a thread but no outcome and report a crash.
        other.thread_.reset();
    }
    return *this;
}

// Dropping the handle while the sink is alive lets the recording go on and finish its files, but
// the result can no longer be fetched.
RecorderHandle::~RecorderHandle() { let_go(thread_, sink_released()); }

std::uint64_t RecorderHandle::dropped() const noexcept {
    return dropped_ ? dropped_->load(std::memory_order_relaxed) : 0;
}

// Returns a copy and waits if the recorder thread is just updating the peaks.
std::vector<LiveTake> RecorderHandle::live_takes() const {
    if (!live_)
        return {};
    std::lock_guard lock(*live_mutex_);
    return *live_;
}

// For callers that must not wait. On false, out keeps its former content, whether the lock was
// taken or the handle is empty.
bool RecorderHandle::try_live_takes(std::vector<LiveTake>& out) const {
    if (!live_)
        return false;
    std::unique_lock lock(*live_mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    out = *live_;
    return true;
}

// A handle without rings counts as released, there being no sink to wait for.
bool RecorderHandle::sink_released() const noexcept {
    return !rings_ || !rings_->producer_alive.load(std::memory_order_acquire);
}

// ---- recorder -------------------------------------------------------------------

Result<Recorder::Started, media::IoError> Recorder::start(std::vector<RecordTrack> tracks,
                                                          const std::filesystem::path& folder, std::uint32_t rate,
                                                          std::optional<RecordRange> range) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail(media::IoError { ec.value(), ec.message() });

    // Each distinct input channel is stored in the ring once, however many tracks use it. One
    // track on channels 3 and 1 and another on 1 give the sorted list 1, 3 and the maps 1, 0 and
    // 0.
    std::vector<std::uint32_t> channels;
    for (const RecordTrack& t : tracks)
        channels.insert(channels.end(), t.channels.begin(), t.channels.end());
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    std::vector<std::vector<std::size_t>> maps;
    for (const RecordTrack& t : tracks) {
        std::vector<std::size_t> map;
        for (std::uint32_t c : t.channels)
            map.push_back(static_cast<std::size_t>(std::lower_bound(channels.begin(), channels.end(), c) -
                                                   channels.begin()));
        maps.push_back(std::move(map));
    }

    // Room for four seconds, which is how long the disk may stall before runs are dropped: 48000
    // Hz with 2 channels gives 384000 values. The lower bounds keep the capacity above zero, as it
    // is used as a divisor.
    const std::size_t capacity = 4 * std::size_t { rate } * std::max<std::size_t>(1, channels.size());
    auto rings = std::make_shared<detail::RecordRings>(std::max<std::size_t>(capacity, 1), k_event_capacity);
    auto dropped = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto live_mutex = std::make_shared<std::mutex>();
    auto live = std::make_shared<std::vector<LiveTake>>();
    auto outcome = std::make_shared<detail::RecorderOutcome>();

    // The thread's lambda captures shares of this state and of the outcome, so both live on if the
    // handle detaches the thread.
    auto state = std::make_shared<RecorderThread>(std::move(tracks), std::move(maps), folder, rate,
                                                  channels.size(), rings, live_mutex, live);
    Started started;
    try {
        started.handle.thread_.emplace([state, outcome] {
            log::set_current_thread_name("orvella-recorder");
            pthread_setname_np(pthread_self(), "orvella-recorder");
            // An exception leaving the thread function would end the process, so it is caught here
            // and shows only as an outcome that never returned.
            try {
                outcome->result = state->run();
                outcome->returned = true;
            } catch (...) {
                // Reported by Recorder::stop as a crashed thread.
            }
        });
    } catch (const std::system_error& e) {
        return fail(media::IoError { e.code().value(), e.code().message() });
    }
    // The thread may be polling already. producer_alive starts out true, so it waits for the sink
    // instead of finishing at once.
    started.sink = std::make_unique<RecordingSink>(range, std::move(channels), rings, dropped);
    started.handle.dropped_ = std::move(dropped);
    started.handle.live_mutex_ = std::move(live_mutex);
    started.handle.live_ = std::move(live);
    started.handle.rings_ = std::move(rings);
    started.handle.outcome_ = std::move(outcome);
    return started;
}

// Gives nullopt while the sink exists, because a join would then last as long as the sink does;
// destroy the sink and call again. Once the thread has been collected, further calls return a
// result with nothing but the dropped count.
std::optional<RecordingResult> Recorder::stop(RecorderHandle& handle) {
    RecordingResult result;
    if (handle.thread_) {
        if (!handle.sink_released())
            return std::nullopt;
        if (handle.thread_->joinable())
            handle.thread_->join();
        handle.thread_.reset();
        if (handle.outcome_ && handle.outcome_->returned)
            result = std::move(handle.outcome_->result);
        else
            result.errors.emplace_back("the recording thread crashed");
    }
    result.dropped_frames = handle.dropped();
    return result;
}

// ---- names and recovery ---------------------------------------------------------

std::string take_name_base(std::string_view name) {
    // Letters and numbers of any script, spaces, hyphens and underscores are kept; each other
    // character becomes one underscore, so a track name cannot bring in a folder separator or an
    // extension. "Bass/DI 2" becomes "Bass_DI 2".
    std::string base;
    base.reserve(name.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    auto left = static_cast<utf8proc_ssize_t>(name.size());
    while (left > 0) {
        utf8proc_int32_t cp = -1;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &cp);
        if (length <= 0) {
            // A stray byte is one character of its own.
            base.push_back('_');
            ++bytes;
            --left;
            continue;
        }
        const utf8proc_category_t category = utf8proc_category(cp);
        // Testing ranges relies on the order of utf8proc's categories: LU to LO are the letters,
        // ND to NO the numbers. Combining marks lie between the two and become underscores.
        const bool alphanumeric = (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) ||
                                  (category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_NO);
        if (alphanumeric || cp == ' ' || cp == '-' || cp == '_')
            base.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        else
            base.push_back('_');
        bytes += length;
        left -= length;
    }
    // Only the space survives the mapping as white space.
    const auto first = base.find_first_not_of(' ');
    // The name was empty or all spaces. One made of symbols does not end here, as its underscores
    // remain.
    if (first == std::string::npos)
        return "Take";
    const auto last = base.find_last_not_of(' ');
    return base.substr(first, last - first + 1);
}

// Splits the text at white space. Whole numbers get a value, other numbers keep only their text,
// and words are dropped, so "3 take 96000" yields two entries.
std::vector<TakeMarkerNumber> take_marker_numbers(std::string_view text) {
    std::vector<TakeMarkerNumber> numbers;
    std::size_t at = 0;
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (at < text.size()) {
        while (at < text.size() && blank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !blank(text[end]))
            ++end;
        if (end == at)
            break;
        const char* first = text.data() + at;
        const char* last = text.data() + end;
        std::uint64_t value = 0;
        // The whole word must be used up; otherwise "48000Hz" would pass for 48000.
        if (const auto [stop, err] = std::from_chars(first, last, value); err == std::errc() && stop == last) {
            numbers.push_back({ value, std::string(first, last) });
        } else {
            // A number of another kind ("-1", "4.8e4", 2^64) keeps its place,
            // to be passed over as out of its field's range; dropped, it
            // would shift the numbers after it and lose the take. "inf" and
            // "nan" are words here.
            const char* digits = first + (*first == '-');
            double ignored = 0.0;
            const auto [stop_any, err_any] = std::from_chars(first, last, ignored);
            // Accepting result_out_of_range lets a number too large for a double, such as "1e999",
            // keep its place as well.
            const bool numeric = digits < last && (std::isdigit(static_cast<unsigned char>(*digits)) != 0 || *digits == '.') &&
                                 stop_any == last && (err_any == std::errc() || err_any == std::errc::result_out_of_range);
            if (numeric)
                numbers.push_back({ std::nullopt, std::string(first, last) });
        }
        at = end;
    }
    return numbers;
}

// Needs exactly four numbers, in the order open_take writes them. One outside its range leaves its
// field empty and adds a line to passed_over, while the others still count: a start of -1 costs
// only the start.
std::optional<TakeMarker> check_take_marker(const std::vector<TakeMarkerNumber>& numbers) {
    if (numbers.size() != 4)
        return std::nullopt;
    TakeMarker marker;
    const auto outside = [&](std::string_view what, const TakeMarkerNumber& number, std::uint64_t low,
                             std::uint64_t high, std::string_view unit) {
        const std::string shown = number.value ? std::to_string(*number.value) : number.text;
        marker.passed_over.push_back(std::string(what) + " " + shown + " is outside " + std::to_string(low) + " to " +
                                     std::to_string(high) + std::string(unit));
    };
    const auto within = [](const TakeMarkerNumber& number, std::uint64_t low, std::uint64_t high) {
        return number.value && *number.value >= low && *number.value <= high;
    };
    if (numbers[0].value)
        marker.track = numbers[0].value;
    else
        outside("track", numbers[0], 0, std::numeric_limits<std::uint64_t>::max(), "");
    if (within(numbers[1], 0, k_max_position))
        marker.start = numbers[1].value;
    else
        outside("start", numbers[1], 0, k_max_position, "");
    // The range is tested on the 64-bit value, before the narrowing cast, which by itself would
    // turn 4294967296 + 48000 into 48000.
    if (within(numbers[2], k_lowest_project_rate, k_highest_project_rate))
        marker.rate = static_cast<std::uint32_t>(*numbers[2].value);
    else
        outside("rate", numbers[2], k_lowest_project_rate, k_highest_project_rate, " Hz");
    if (within(numbers[3], 1, k_max_take_channels))
        marker.channels = static_cast<std::uint16_t>(*numbers[3].value);
    else
        outside("channel count", numbers[3], 1, k_max_take_channels, "");
    return marker;
}

// Goes through the markers left in a folder and repairs the file each usable one belongs to. A
// take is returned only if it has frames, a track, a rate and a channel count; trouble with one
// marker does not stop the others. A folder that cannot be opened gives an empty list.
std::vector<RestoredTake> read_takes_in_folder(const std::filesystem::path& folder) {
    std::vector<RestoredTake> restored;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return restored;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::filesystem::path marker = it->path();
        if (marker.extension() != ".take" || marker.stem().empty())
            continue;
        // A marker from elsewhere may be anything; past its bound it reads as
        // empty, is passed over with a notice and removed like any other.
        std::string text;
        if (auto read = read_whole_file(marker, k_max_take_marker_bytes); read)
            text = std::move(read).value();
        else if (read.error().os_error == EFBIG)
            detail::warn_with(detail::k_log_recorder, "passing over a take marker: ", read.error().display());
        const std::optional<TakeMarker> checked = check_take_marker(take_marker_numbers(text));
        // The marker is removed whatever it held; the steps below need only the numbers already
        // read and its path.
        std::error_code removed;
        std::filesystem::remove(marker, removed);
        if (!checked)
            continue;
        for (const std::string& line : checked->passed_over)
            detail::warn_with(detail::k_log_recorder, "passing over a number of take marker " + marker.string() + ": ",
                              line);
        std::filesystem::path take = marker;
        // Strips the last extension alone, undoing the naming in open_take: Bass-01.wav.take gives
        // Bass-01.wav.
        take.replace_extension();
        auto repaired = media::repair_recording_take(take);
        if (!repaired) {
            detail::warn_with(detail::k_log_recorder, take.string() + ": ", repaired.error().message);
            continue;
        }
        // Nothing was recorded, so the file goes, just as finalize deletes a take without frames.
        if (repaired->frames == 0) {
            std::filesystem::remove(take, removed);
            continue;
        }
        // The take's own header stands in for a number passed over; it came
        // with the folder too, so it is held to the same ranges.
        const std::optional<TakeMarker> header = check_take_marker(
            { TakeMarkerNumber::of(0), TakeMarkerNumber::of(0), TakeMarkerNumber::of(repaired->rate),
              TakeMarkerNumber::of(repaired->channels) });
        // The marker's value wins and the header fills in. The zeros given above for track and
        // start only make up the four numbers and are not used from here.
        const std::optional<std::uint32_t> rate = checked->rate ? checked->rate : header->rate;
        const std::optional<std::uint16_t> channels = checked->channels ? checked->channels : header->channels;
        if (!rate || !channels) {
            detail::warn_with(detail::k_log_recorder, take.string() + ": ",
                              "its header gives no usable " + std::string(rate ? "channel count" : "rate") +
                                  " either; the take is left out");
            continue;
        }
        // No header names a track: without the marker's, the take has no place.
        if (!checked->track) {
            detail::warn_with(detail::k_log_recorder, take.string() + ": ", "its marker names no track; the take is left out");
            continue;
        }
        RestoredTake t;
        t.path = take;
        t.track = *checked->track;
        // A start that was passed over places the take at position 0 rather than losing it.
        t.start = checked->start.value_or(0);
        t.frames = repaired->frames;
        t.channels = *channels;
        t.rate = *rate;
        restored.push_back(std::move(t));
    }
    return restored;
}

} // namespace orvella::engine
