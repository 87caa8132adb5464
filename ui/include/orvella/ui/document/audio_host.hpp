#pragma once
/** The interface side of the audio stream: a small interface so that a
    test, the window and a later back-end each give their own; the App holds
    it shared, the audio settings pages read it, all on the interface thread
    only.

    What the frame reads of the audio stream each frame, and who writes it:
    - `AudioHost::stream` and `AudioHost::stream_status`: the running
      stream's format (fixed while it runs) and its health (dropouts, load,
      failed), written by the audio thread and read with plain atomic loads;
      `AudioHost::take_load_peak` reads the highest load and resets it in one
      exchange, so each peak is seen by exactly one reader.
    - `AudioHost::input_meters` and `AudioHost::output_meters`: one peak cell
      per channel of the running stream, raised by the audio thread every
      period and taken by a reader with `PeakCells::take`. A new stream brings
      new arrays with its own channel counts; the old ones stay valid for
      whoever still holds them but are no longer written.
    - `AudioHost::test_tone`: the switch of the 440 Hz test tone at
      -18 dBFS, read by the audio thread once a period.
    - `AudioHost::last_error` and `AudioHost::devices`: interface-side
      records, changed only by the host's own calls.
    - `AudioHost::system_checks`: the audio system check, run on the
      calling thread whenever asked.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

/** The running stream as the interface sees it. */
struct StreamInfo {
    std::uint32_t sample_rate = 0;
    std::uint32_t buffer_size = 0;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    /** The back-end's display name ("PipeWire", "Dummy", ...). */
    std::string backend{};
    /** The devices in use as the back-end names them ("in: …, out: …"). */
    std::string device{};
    /** The capture and playback devices of that text, none for a side not
        opened; both none when the back-end names no device. */
    std::optional<std::string> capture_device{};
    std::optional<std::string> playback_device{};

    friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

/** The running stream's health as the audio side last wrote it. */
struct StreamHealth {
    /** Dropouts (over- and underruns) since the stream opened. */
    std::uint64_t xruns = 0;
    /** The smoothed share of each period's time spent processing; 1.0 is
        all of it. */
    float load = 0.0f;
    /** The stream stopped for good (its device went away); the host opens
        it again at the next tab switch or when a device comes back. */
    bool failed = false;
    /** Heap use the audio thread attempted since the stream opened. */
    std::uint64_t alloc_violations = 0;
    /** Frames of the latest period and its rate; 0 before the first one. */
    std::uint32_t frames = 0;
    std::uint32_t sample_rate = 0;
    /** The processing failed and the stream plays silence from then on. */
    bool panicked = false;
    /** Frames the clip players played as silence because their media was
        not read in time, since the stream opened. */
    std::uint64_t late_media_frames = 0;
    /** Why the thread that runs the audio has no real-time priority, when
        the system refused it; none while granted or not known. */
    std::optional<std::string> realtime_refusal{};
    /** The real-time priority of that thread, once the system granted
        one; none while refused or not known. */
    std::optional<int> realtime_priority{};
};

/** The verdict of one audio system check. */
enum class CheckStatus : std::uint8_t { Ok, Warning, Error, Unknown };

/** One finding of the audio system check: what was looked at, what was
    found and, where something can be done, the command or instruction. */
struct SystemCheck {
    std::string name{};
    CheckStatus status = CheckStatus::Unknown;
    std::string detail{};
    std::optional<std::string> fix{};

    friend bool operator==(const SystemCheck&, const SystemCheck&) = default;
};

/** One device of the back-end's list. */
struct AudioDevice {
    /** What the audio preferences' `input_device` and `output_device` name. */
    std::string id;
    /** Shown to the user. */
    std::string name;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    bool default_input = false;
    bool default_output = false;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

/** Peak meter cells shared between the audio thread and the interface, one
    per channel: the audio thread raises a cell to each period's peak, a
    reader takes the highest peak since its last take. A cell holds the bit
    pattern of a float that is never negative and never NaN, so comparing
    the patterns as integers orders them as the floats.  [any] */
class PeakCells {
public:
    /** `channels` cells at 0.0.  [ui] */
    explicit PeakCells(std::size_t channels)
        : cells_(std::make_unique<std::atomic<std::uint32_t>[]>(channels)), size_(channels) {}

    std::size_t size() const noexcept { return size_; }

    /** Raises cell `channel` to `peak` unless it already holds as much;
        `peak` is an absolute value, never NaN.  [audio] */
    void raise(std::size_t channel, float peak) const noexcept {
        const auto bits = std::bit_cast<std::uint32_t>(peak);
        std::atomic<std::uint32_t>& cell = cells_[channel];
        std::uint32_t held = cell.load(std::memory_order_relaxed);
        while (bits > held && !cell.compare_exchange_weak(held, bits, std::memory_order_relaxed)) {
        }
    }

    /** The highest peak since the last take; the cell is left at 0.0.  [any] */
    float take(std::size_t channel) const noexcept {
        return std::bit_cast<float>(cells_[channel].exchange(0, std::memory_order_relaxed));
    }

private:
    std::unique_ptr<std::atomic<std::uint32_t>[]> cells_;
    std::size_t size_;
};

/** What a look at the audio devices found since the last one. */
struct AudioHostChanges {
    /** Names of the devices that appeared, in the new list's order. */
    std::vector<std::string> connected{};
    /** Names of the devices that went away, in the old list's order. */
    std::vector<std::string> disconnected{};
    /** A broken stream was opened again and runs now. */
    bool restarted = false;
};

/** The interface side of the audio stream. */
class AudioHost {
public:
    virtual ~AudioHost() = default;
    /** Hands the document's engine to the running stream, which keeps
        playing; a missing or failed stream is opened again instead.  [ui] */
    virtual void replace_processor(Document& document) = 0;
    /** Stops a running stream and opens one with `config`, which becomes
        the audio preferences; a failure is kept as the host's message.  [ui] */
    virtual void open_stream(const AudioPrefs& config) = 0;
    /** Takes the back-end at `backend` in `backends`, keeping the stream's
        rate, period and channel counts, and opens the stream on it; an
        index past the list changes nothing.  [ui] */
    virtual void change_device(std::uint8_t backend) { (void)backend; }
    /** The back-ends the host can change to, by display name, in the order
        `change_device` counts them; empty for a host without back-ends of
        its own.  [ui] */
    virtual std::vector<std::string> backends() const { return {}; }
    virtual const AudioPrefs& prefs() const = 0;
    /** The running stream; none while none is open.  [ui] */
    virtual std::optional<StreamInfo> stream() const = 0;
    /** The frame's look at the devices: none while the back-end's device
        list did not change; else the names that came and went, a stream
        that a lost device broke opened again when its devices are back.
        A host without devices of its own never reports anything.  [ui] */
    virtual std::optional<AudioHostChanges> poll() { return std::nullopt; }
    /** The running stream's dropout counter; none while no stream is
        open.  [ui] */
    virtual std::optional<std::uint64_t> dropouts() const { return std::nullopt; }
    /** The running stream's dropouts, load and failure; none while no
        stream is open.  [ui] */
    virtual std::optional<StreamHealth> stream_status() const { return std::nullopt; }
    /** The running stream's highest load since the last call, reset to 0 by
        the same exchange; 0 without a stream.  [ui] */
    virtual float take_load_peak() { return 0.0f; }
    /** The peak cells of the running stream's inputs and outputs (after a
        stop, the last stream's); none before the first stream.  [ui] */
    virtual std::shared_ptr<const PeakCells> input_meters() const { return nullptr; }
    virtual std::shared_ptr<const PeakCells> output_meters() const { return nullptr; }
    /** Whether the stream plays the test tone instead of the project; the
        switch survives a reopen.  [ui] */
    virtual bool test_tone() const { return false; }
    virtual void set_test_tone(bool) {}
    /** Why the back-end or the stream last failed; none once a stream
        started.  [ui] */
    virtual std::optional<std::string> last_error() const { return std::nullopt; }
    /** The back-end's devices as last listed; empty without a back-end.  [ui] */
    virtual std::vector<AudioDevice> devices() const { return {}; }
    /** The display name of the back-end in use; none without one.  [ui] */
    virtual std::optional<std::string> backend() const { return std::nullopt; }
    /** Runs the audio system checks now, on the calling thread (they read
        system files and may wait for a helper program); empty where the
        platform has none.  [ui] */
    virtual std::vector<SystemCheck> system_checks() { return {}; }
};

} // namespace orvella::ui
