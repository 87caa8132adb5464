#pragma once
/** The device tools of the command line: `devices`, `tone`, `monitor`,
    `latency` and the null test `compare`.

    The stream tools open one stream with a block callback of their own; the
    engine is not involved. The callbacks take no lock and allocate nothing:
    they share only atomic cells with the command's thread.  [ui] */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/io/audio_callback.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/media/audio_data.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::app {

/** "{Kind} devices:" and one line per device with its default marks.  [ui] */
Status<ModeError> run_devices(const AudioOptions& options, std::FILE* out);

/** What `devices` prints of `devices` of the back-end `kind`; a list with
    none says so and why (`chosen`: the automatic choice picked the
    back-end).  [any] */
std::string device_list_text(io::BackendKind kind, const std::vector<io::DeviceInfo>& devices, bool chosen);

/** Refuses a test tone above half of `rate` (none: not known yet).  [any] */
Status<ModeError> check_tone_frequency(float freq, std::optional<std::uint32_t> rate);

/** A sine at -18 dBFS on every output, in single precision. The phase runs
    on from block to block; a block at another rate recomputes the increment
    first, so a device that settles on its own rate still sounds the asked
    frequency.  [audio] */
class ToneGenerator final : public io::AudioCallback {
public:
    static constexpr float k_amplitude = 0.12589255f;

    ToneGenerator(float frequency, std::uint32_t rate) noexcept;
    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) noexcept override;

    float phase() const noexcept { return phase_; }

private:
    std::uint32_t rate_;
    float phase_ = 0.0f;
    float increment_;
    float frequency_;
};

Status<ModeError> run_tone(const AudioOptions& options, std::FILE* out);

/** One peak cell per requested input: a non-negative f32 as its bits. */
using InputMeters = std::vector<std::atomic<std::uint32_t>>;

/** Raises each cell to its input's block peak (NaN skipped) and silences
    the outputs.  [audio] */
void monitor_block(InputMeters& meters, io::BlockBuffers& buffers) noexcept;

/** "\rin1: [####    ]  -12.0 dB  in2: ...": takes (and clears) every cell.  [any] */
std::string monitor_line(InputMeters& meters);

Status<ModeError> run_monitor(const AudioOptions& options, std::FILE* out);

/** What the latency probe found, shared with the command's thread. */
struct LatencyStats {
    std::atomic<std::uint64_t> last{ 0 };
    std::atomic<std::uint64_t> min{ std::numeric_limits<std::uint64_t>::max() };
    std::atomic<std::uint64_t> detections{ 0 };
    std::atomic<std::uint64_t> missed{ 0 };
};

/** Sends a 0.8 impulse on every output every `period` frames and times the
    first sample of input 1 above the threshold after each.  [audio] */
class LatencyProbe final : public io::AudioCallback {
public:
    static constexpr std::size_t k_max_block = 16384;
    static constexpr float k_impulse = 0.8f;

    /** Allocates the scratch copy of input 1.  [ui] */
    LatencyProbe(float threshold, std::uint32_t sample_rate, std::shared_ptr<LatencyStats> stats);
    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) noexcept override;

private:
    std::shared_ptr<LatencyStats> stats_;
    std::vector<float> scratch_;
    std::uint64_t period_;
    std::uint64_t frame_ = 0;
    std::uint64_t last_impulse_ = 0;
    float threshold_;
    bool waiting_ = false;
};

Status<ModeError> run_latency(const AudioOptions& options, std::FILE* out);

/** The lines of the null test of two decoded files: rates, shapes, then
    identical or the largest difference.  [any] */
std::string compare_audio(const media::AudioData& a, const media::AudioData& b);

Status<ModeError> run_compare(const AudioOptions& options, std::FILE* out);

} // namespace orvella::app
