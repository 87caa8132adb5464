#pragma once
/** The recorder: audio handed over by the audio thread becomes 32-bit float
    WAV takes, one file per recorded track and take segment, written by a
    thread of its own ("orvella-recorder").

    Three ends: the sink (`RecorderSink`, audio side) only copies whole runs
    into two bounded rings, never waiting; the thread does all file work; the
    handle (interface side) shows live peaks and dropped frames and collects
    the result. Releasing the sink ends the recording: the thread drains the
    rings, closes the last takes and ends.

    Beside each take, while it is written, lies a marker ("{take}.take") with
    track id, start frame, rate and channel count; a marker found later marks
    a take a crash cut short, which `read_takes_in_folder` repairs.  [ui] */

#include "orvella/engine/recorder_sink.hpp"
#include "orvella/media/media_error.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orvella::engine {

/** One recorded track: the base of its take names, the indices of its
    channels in the buffers the sink is given, and its id. */
struct RecordTrack {
    std::string name;
    std::vector<std::uint32_t> channels;
    std::uint64_t track = 0;
};

/** Stream frames [start, end) to record. */
struct RecordRange {
    std::uint64_t start = 0;
    std::uint64_t end = UINT64_MAX;
    friend bool operator==(const RecordRange&, const RecordRange&) = default;
};

struct RecordedTake {
    std::filesystem::path path;
    std::uint64_t track = 0;
    std::uint64_t start = 0;   // stream frame
    std::uint64_t frames = 0;
    std::uint64_t clipped = 0; // samples that reached full scale
    std::uint16_t channels = 0;
};

/** A take a crash cut short, repaired; `rate` comes from its marker. */
struct RestoredTake : RecordedTake {
    std::uint32_t rate = 0;
};

struct RecordingResult {
    std::vector<RecordedTake> takes;
    std::vector<std::string> errors;
    std::uint64_t dropped_frames = 0;
};

/** The growing take of one track: one peak per 256 frames. */
struct LiveTake {
    std::vector<float> peaks;
    std::uint64_t track = 0;
    std::uint64_t start = 0;
    float max = 0.0f;
    std::uint32_t count = 0;
};

struct RecordEvent {
    std::uint64_t start = 0;
    std::uint64_t frames = 0;
};

namespace detail {
struct RecordRings;
struct RecorderOutcome;
} // namespace detail

/** The audio-side producer of one recording.  [audio] push */
class RecordingSink final : public RecorderSink {
public:
    RecordingSink(std::optional<RecordRange> range, std::vector<std::uint32_t> channels,
                  std::shared_ptr<detail::RecordRings> rings,
                  std::shared_ptr<std::atomic<std::uint64_t>> dropped);
    ~RecordingSink() override;
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    /** Copies one run into the rings, or drops it whole (counting its
        frames) when either ring lacks room.  [audio] */
    void push(const float* const* channels, std::size_t channel_count, std::size_t offset,
              std::size_t frames, std::uint64_t position) noexcept override;

    const std::vector<std::uint32_t>& channels() const noexcept { return channels_; }

private:
    std::optional<RecordRange> range_;
    std::vector<std::uint32_t> channels_;
    std::shared_ptr<detail::RecordRings> rings_;
    std::shared_ptr<std::atomic<std::uint64_t>> dropped_;
};

/** The interface's end of one recording.  [ui] */
class RecorderHandle {
public:
    RecorderHandle() = default;
    RecorderHandle(RecorderHandle&& other) noexcept { *this = std::move(other); }
    RecorderHandle& operator=(RecorderHandle&&) noexcept;
    /** A thread never collected is waited for when its sink is gone, else
        left to end on its own once the sink is released. */
    ~RecorderHandle();

    /** Frames lost to full rings so far.  [ui] */
    std::uint64_t dropped() const noexcept;
    /** A copy of the takes growing now.  [ui] */
    std::vector<LiveTake> live_takes() const;
    /** The same into `out` without waiting: false, `out` untouched, while
        the recorder thread holds the takes.  [ui] */
    bool try_live_takes(std::vector<LiveTake>& out) const;
    /** True once the sink is gone: the thread then ends on its own after
        draining the rings.  [ui] */
    bool sink_released() const noexcept;

private:
    friend class Recorder;
    std::shared_ptr<std::atomic<std::uint64_t>> dropped_;
    std::shared_ptr<std::mutex> live_mutex_;
    std::shared_ptr<std::vector<LiveTake>> live_;
    std::shared_ptr<detail::RecordRings> rings_;
    std::shared_ptr<detail::RecorderOutcome> outcome_;
    std::optional<std::thread> thread_;
};

class Recorder {
public:
    struct Started {
        std::unique_ptr<RecordingSink> sink;
        RecorderHandle handle;
    };

    /** Creates the takes folder (with missing parents) and starts the
        thread. `rate` is the stream's.  [ui] */
    static Result<Started, media::IoError> start(std::vector<RecordTrack> tracks, const std::filesystem::path& folder,
                                                 std::uint32_t rate, std::optional<RecordRange> range);

    /** Collects the recording once its sink is released: waits for the
        thread to drain the rings and returns the takes, errors and dropped
        frames. While the engine still holds the sink nothing is collected
        and the result is none (the sink comes back through the engine's
        return ring; ask again after `Engine::reclaim_retired`). A handle
        already collected gives an empty result.  [ui] */
    static std::optional<RecordingResult> stop(RecorderHandle& handle);
};

/** The file name base of a track's takes: characters other than letters,
    digits, space, "-" and "_" become "_", then surrounding white space goes;
    an empty result is "Take".  [any] */
std::string take_name_base(std::string_view name);

/** Bound of a take marker: four numbers of at most 20 digits fill 83 bytes,
    the rest is room for stray white space. */
inline constexpr std::uint64_t k_max_take_marker_bytes = 256;

/** One number of a take marker as written: its value when the token reads
    whole as a u64, none for a number of another kind (negative, with a
    fraction or an exponent, past 2^64 - 1), which its field then passes
    over as outside its range. */
struct TakeMarkerNumber {
    std::optional<std::uint64_t> value;
    std::string text;

    /** The number `value`, as the program writes it.  [any] */
    static TakeMarkerNumber of(std::uint64_t value) { return { value, std::to_string(value) }; }
};

/** The numbers of a take marker's text: split at white space, the tokens
    that read whole as numbers, in order; others (a word) are skipped.  [any] */
std::vector<TakeMarkerNumber> take_marker_numbers(std::string_view text);

/** The most channels one take can have: a track records at most every
    input of its device, and the audio back ends open at most 64. */
inline constexpr std::uint64_t k_max_take_channels = 64;

/** The four numbers of a take marker, each checked before it is narrowed
    to its field: the rate within the project rates, the channels from 1 to
    k_max_take_channels, the start within the positions a project holds.
    A number outside its range is none, with a line in `passed_over` naming
    it, its value and its range ("rate 0 is outside 8000 to 768000 Hz").  [any] */
struct TakeMarker {
    std::optional<std::uint64_t> track;
    std::optional<std::uint64_t> start;
    std::optional<std::uint32_t> rate;
    std::optional<std::uint16_t> channels;
    std::vector<std::string> passed_over;
};

/** Checks the numbers of a marker holding exactly four (track, start, rate,
    channels), or none for any other count; a track that is no u64 is
    passed over like a number outside its range.  [any] */
std::optional<TakeMarker> check_take_marker(const std::vector<TakeMarkerNumber>& numbers);

/** Repairs the takes a cut-short recording left in `folder` (each marked by
    a "{take}.take" file holding track, start, rate and channels), removing
    every marker. Takes without frames are deleted; unreadable takes are
    logged and skipped; a marker past k_max_take_marker_bytes reads as empty,
    with a warning. A marker number outside its range (check_take_marker) is
    passed over with a warning: the rate and channels then come from the
    take's own header (a take whose header has no usable rate or channels is
    logged and skipped), a start from 0; a take whose track was passed over
    is logged and skipped. A take that is no regular file of
    the folder (a link) is never written: logged and skipped. Directory
    order.  [ui] */
std::vector<RestoredTake> read_takes_in_folder(const std::filesystem::path& folder);

} // namespace orvella::engine
