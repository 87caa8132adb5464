#pragma once
/** The audio figures the transport shows while a track is armed: the
    monitoring latency, the dropouts since arming and the recording time
    left on the disk, worked out at most once per whole second; and the
    running stream's health, which the master meter shows every frame.
    The frame computes them before the transport draws.  [ui] */

#include <orvella/core/insert.hpp>
#include <orvella/core/project.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace orvella::ui {

/** The running stream as the frame read it this frame. */
struct StreamLoad {
    /** Dropouts since the stream opened. */
    std::uint64_t xruns = 0;
    /** The average share of each period's time spent processing. */
    float load = 0.0f;
    /** The highest load since the frame before, taken (and reset) once a
        frame, by the frame, for the meter alone. */
    float load_peak = 0.0f;
    /** The holes of what was played or recorded: the dropouts since the
        current play or take started, or of the last one while stopped. */
    std::uint64_t played_dropouts = 0;
    friend bool operator==(const StreamLoad&, const StreamLoad&) = default;
};

/** What the transport shows of the audio side. */
struct TransportStatus {
    /** 2: nothing armed and no recording under way; 1: the disk figure was
        read; 0: it could not be. */
    std::uint64_t mode = 2;
    std::uint64_t seconds_left = 0;
    std::uint64_t dropouts = 0;
    /** From an input to the headphones, milliseconds. */
    float monitoring_latency_ms = 0.0f;
    std::uint32_t sample_rate = 0;
    /** Present only while a stream is open. */
    std::optional<StreamLoad> stream{};
    std::uint32_t buffer_size = 0;
    /** Raised by the meter's load readout: the frame opens the audio
        settings; cleared each frame. */
    bool audio_settings_request = false;
};

/** What one computation reads. */
struct StatusInputs {
    const Project* project = nullptr;
    /** A recording runs and is not being finished. */
    bool recording = false;
    /** The transport plays (a recording plays too). */
    bool playing = false;
    /** The stream's rate and period; rate 0 without a stream. */
    std::uint32_t sample_rate = 0;
    std::uint32_t buffer_size = 0;
    std::optional<StreamLoad> stream{};
    /** The rate the engine runs at (0 before its first processor): the
        chains' latencies and the recording time are in its frames. */
    std::uint32_t engine_rate = 0;
    /** The recording latency offset of the preferences, frames; from 1 on
        it stands for the interface's share of the monitoring latency. */
    std::uint64_t record_offset = 0;
    /** The latency (frames) an insert adds while heard live: 0 when the
        low latency mode bypasses it. Bypassed inserts are never asked. */
    std::function<std::uint32_t(ChainOwner, const Insert&)> insert_latency{};
    /** Where takes go; none when nothing says (an untitled project
        without a recordings folder): the space is unknown then. */
    std::optional<std::filesystem::path> recording_folder{};
    /** Free bytes for unprivileged users on the file system of a folder
        (none when unreadable); none: `free_bytes_for`. */
    std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)> free_bytes{};
    /** Monotonic seconds. */
    double now = 0.0;
};

/** The free bytes for unprivileged users on the file system that holds
    `folder`, asked of the nearest existing folder on its path; none when
    even that cannot be read.  [any] */
std::optional<std::uintmax_t> free_bytes_for(const std::filesystem::path& folder);

/** The latency (frames) of a chain heard live: its inserts and those of
    their branches that are not bypassed, added without wrapping.  [any] */
std::uint32_t live_chain_latency(ChainOwner owner, const std::vector<Insert>& inserts,
                                 const std::function<std::uint32_t(ChainOwner, const Insert&)>& latency);

/** The monitoring latency, ms: the slowest armed or input-monitored audio
    track's chain plus the master chain, over the engine's rate (1 when
    0), plus the interface's share: the recording offset over the engine's
    rate when there is one, else two of the stream's buffers over the
    stream's rate (0 while that rate is unknown).  [any] */
float monitoring_latency_ms(const StatusInputs& in);

/** Seconds of recording left: free bytes over (rate × channels × 4), the
    channels being 2 per stereo and 1 per mono armed audio track, at least
    1.  [any] */
std::uint64_t recording_seconds_left(std::uintmax_t free_bytes, std::uint32_t sample_rate, const Project& project);

/** Keeps the transport's figures from frame to frame, with the dropout
    count at the first computation after arming.  [ui] */
class TransportStatusKeeper {
public:
    /** The stream's health, rate and period every frame, with the
        dropouts of the current or last play or take: counted from the
        frame a play or a take starts, what the stream lost while stopped
        left out. The other
        figures are worked out at once when a track is armed or a recording
        starts, then again once a whole second has passed since the last
        time; nothing armed and no recording hides them. The request flag
        is cleared.  [ui] */
    TransportStatus& update(const StatusInputs& in);
    TransportStatus& status() noexcept { return status_; }

private:
    void count_played_dropouts(const StatusInputs& in);

    TransportStatus status_{};
    std::optional<std::uint64_t> baseline_{};
    /** Whether the last frame played and whether it recorded, the stream's count it
        saw, and the holes of the play or take it belonged to. */
    bool rolling_ = false;
    bool recording_ = false;
    std::uint64_t seen_xruns_ = 0;
    std::uint64_t played_dropouts_ = 0;
    /** When the figures were last worked out; none after a reset. */
    std::optional<double> measured_at_{};
};

} // namespace orvella::ui
