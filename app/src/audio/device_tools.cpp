/*
 * Runs the audio commands that list devices, play a tone, meter inputs, measure loopback latency
 * and compare two files. The three commands that open a stream check the wait, choose a back-end,
 * open the stream with a callback, wait on the calling thread, then print the stream's status and
 * close it. Meanwhile the callback fills or reads the blocks. The monitor and the latency probe
 * share atomic cells with their command through shared pointers, and the waiting loop reads and
 * prints those cells. Failures come back as ModeError, while result text goes to the caller's file
 * handle.
 */
#include "audio/device_tools.hpp"

#include "audio/play_render.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/media/decode_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <thread>

namespace orvella::app {

using namespace std::chrono_literals;

namespace {

void write_out(std::FILE* out, std::string_view text) {
    // Result and progress lines: a failed write changes nothing of the run.
    (void)std::fwrite(text.data(), 1, text.size(), out);
}

// A back-end named in the options is the one tried, with no fallback to another; the default
// opener decides only when none was named.
io::BackendResult<std::unique_ptr<io::Backend>> choose_backend(const AudioOptions& options) {
    return options.backend ? io::Backend::create(*options.backend) : io::open_default_backend();
}

// Drops what is finer than a clock tick. The seconds must be finite and fit the clock's range,
// since converting an out-of-range double to an integer is undefined; the callers run
// check_wait_seconds first.
std::chrono::steady_clock::duration wait_duration(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

/** Calls `step` every `interval` until `seconds` have passed.  [ui] */
template <class Step>
void timed_wait(double seconds, std::chrono::milliseconds interval, Step step) {
    // The deadline is fixed once on the steady clock, so neither slow steps nor a change of the
    // wall clock lengthens the wait by accumulation. With 0.25 s and a 100 ms interval the steps
    // come after about 100, 200 and 250 ms; with 0 s no step runs.
    const auto deadline = std::chrono::steady_clock::now() + wait_duration(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The last sleep is cut to the time left. If the deadline passes between the loop test and
        // this line, the duration is negative and the sleep returns at once.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            interval, deadline - std::chrono::steady_clock::now()));
        step();
    }
}

// Holds its own share of the meters, so the cells stay valid whichever of the command and the
// stream lets go first.
class MonitorCallback final : public io::AudioCallback {
public:
    explicit MonitorCallback(std::shared_ptr<InputMeters> meters) : meters_(std::move(meters)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) noexcept override { monitor_block(*meters_, buffers); }

private:
    std::shared_ptr<InputMeters> meters_;
};

/** Makes the probe once the stream's real rate is known and hands its
    stats to the command.  [ui] */
class LatencyProbeSource final : public io::CallbackSource {
public:
    LatencyProbeSource(float threshold, std::shared_ptr<LatencyStats>& slot) : threshold_(threshold), slot_(slot) {}
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override {
        slot_ = std::make_shared<LatencyStats>();
        return std::make_unique<LatencyProbe>(threshold_, info.sample_rate, slot_);
    }

private:
    float threshold_;
    // A reference to the command's own pointer, which must outlive this source. It stays null
    // until take runs, and a second take would point it at the newer probe's counters.
    std::shared_ptr<LatencyStats>& slot_;
};

} // namespace

Status<ModeError> run_devices(const AudioOptions& options, std::FILE* out) {
    auto backend = choose_backend(options);
    if (!backend)
        return fail(ModeError(backend.error().message()));
    auto devices = (*backend)->devices();
    if (!devices) {
        // The heading is written even though the listing failed, so the output still names the
        // back-end that was asked.
        write_out(out, fmt::format("{} devices:\n", io::display_name((*backend)->kind())));
        return fail(ModeError(devices.error().message()));
    }
    write_out(out, device_list_text((*backend)->kind(), *devices, !options.backend.has_value()));
    return k_ok;
}

// `chosen` means the back-end came from the automatic choice; it only affects the explanation
// given for an empty ALSA list.
std::string device_list_text(io::BackendKind kind, const std::vector<io::DeviceInfo>& devices, bool chosen) {
    std::string text = fmt::format("{} devices:\n", io::display_name(kind));
    for (const io::DeviceInfo& device : devices) {
        const char* mark = device.default_input && device.default_output ? " (default input and output)"
                           : device.default_input                        ? " (default input)"
                           : device.default_output                       ? " (default output)"
                                                                         : "";
        text += fmt::format("  {}  {}  in:{} out:{}{}\n", device.id, device.name, device.inputs, device.outputs,
                            mark);
    }
    if (!devices.empty())
        return text;
    // The automatic choice falls back to ALSA only when no sound server runs.
    const bool alsa = kind == io::BackendKind::Alsa;
    const std::string why = alsa ? "no sound card is there, or this user may not open /dev/snd"
                                 : fmt::format("{} offers no device", io::display_name(kind));
    text += fmt::format("  None found: {}{}.\n", why,
                        alsa && chosen ? " (and neither PipeWire nor JACK is running)" : "");
    return text;
}

// An absent or zero rate passes, because there is no limit to compare with yet. At 44100 Hz, 22050
// is accepted and 22051 refused. The message halves the rate in double, so 11025 Hz shows its
// limit as 5512.5.
Status<ModeError> check_tone_frequency(float freq, std::optional<std::uint32_t> rate) {
    if (!rate || *rate == 0 || freq <= static_cast<float>(*rate) / 2.0f)
        return k_ok;
    return fail(ModeError(fmt::format("--freq must be at most half the sample rate: {} Hz at {} Hz (not {})",
                                      *rate / 2.0, *rate, freq)));
}

// The phase is counted in cycles, not radians: 440 Hz at 48000 Hz advances it by about 0.00917 a
// frame, which makes one period about 109 frames.
ToneGenerator::ToneGenerator(float frequency, std::uint32_t rate) noexcept
    : rate_(rate), increment_(frequency / static_cast<float>(rate)), frequency_(frequency) {}

void ToneGenerator::process(io::BlockBuffers& buffers, const io::BlockInfo& info) noexcept {
    // The rate given at construction may be only a guess, so the block's own rate wins. The phase
    // is kept, so the wave continues without a jump; a reported rate of 0 is ignored, as it would
    // divide by zero.
    if (info.sample_rate != rate_ && info.sample_rate != 0) {
        rate_ = info.sample_rate;
        increment_ = frequency_ / static_cast<float>(rate_);
    }
    if (buffers.outputs.empty())
        return;
    float* first = buffers.outputs[0];
    // Only the first output is computed and the others are copied from it, so the phase advances
    // once per frame however many channels there are.
    for (std::uint64_t i = 0; i < buffers.frames; ++i) {
        first[i] = std::sin(6.2831855f * phase_) * k_amplitude;
        phase_ += increment_;
        // Wrapping keeps the phase small, where a float still resolves the increment finely. One
        // subtraction is enough because the frequency limit holds the increment to half a cycle.
        if (phase_ >= 1.0f)
            phase_ -= 1.0f;
    }
    for (std::size_t c = 1; c < buffers.outputs.size(); ++c)
        std::copy_n(first, buffers.frames, buffers.outputs[c]);
}

Status<ModeError> run_tone(const AudioOptions& options, std::FILE* out) {
    // A non-finite frequency would send NaN to the device.
    if (!std::isfinite(options.freq))
        return fail(ModeError(fmt::format("--freq must be a finite number of hertz (not {})", options.freq)));
    if (auto checked = check_wait_seconds(options.seconds); !checked)
        return checked;
    const double seconds = options.seconds.value_or(5.0);
    auto backend = choose_backend(options);
    if (!backend)
        return fail(ModeError(backend.error().message()));
    // A requested rate is checked before the device is opened: 30000 Hz with a rate of 48000 is
    // refused here, since the limit is 24000.
    if (auto checked = check_tone_frequency(options.freq, options.stream.sample_rate); !checked)
        return checked;
    // 48000 only fills in until the first block reports the real rate.
    auto generator = std::make_unique<ToneGenerator>(options.freq, options.stream.sample_rate.value_or(48000));
    // The stream is declared after the back-end, so on an early return it is destroyed first.
    auto stream = io::open_stream(**backend, options.stream, std::move(generator));
    if (!stream)
        return fail(ModeError(stream.error().message()));
    // Without --rate the device's rate is known only now.
    if (auto checked = check_tone_frequency(options.freq, (*stream)->info().sample_rate); !checked) {
        stream->reset();
        return checked;
    }
    write_out(out, stream_info_line((*stream)->info()) + "\n");
    write_out(out, fmt::format("Playing {} Hz at -18 dBFS for {} s\n", options.freq, seconds));
    std::fflush(out);
    std::this_thread::sleep_for(wait_duration(seconds));
    write_out(out, stream_status_line((*stream)->status()) + "\n");
    stream->reset();
    return k_ok;
}

// Raises each cell to the block's peak and never lowers it, so a peak survives until monitor_line
// takes it, however many blocks pass in between. Channels beyond the cells or the inputs are left
// out.
void monitor_block(InputMeters& meters, io::BlockBuffers& buffers) noexcept {
    const std::size_t channels = std::min(buffers.inputs.size(), meters.size());
    for (std::size_t c = 0; c < channels; ++c) {
        const float* in = buffers.inputs[c];
        float peak = 0.0f;
        for (std::uint64_t i = 0; i < buffers.frames; ++i) {
            const float magnitude = std::fabs(in[i]);
            if (magnitude > peak) // NaN never compares greater
                peak = magnitude;
        }
        // Non-negative floats order like their bit patterns as unsigned integers.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(peak);
        std::uint32_t stored = meters[c].load(std::memory_order_relaxed);
        // A failed exchange reloads `stored`, so the loop ends once another value is at least as
        // high. If the reader resets the cell to 0 between the load and the exchange, the retry
        // still records this peak.
        while (bits > stored && !meters[c].compare_exchange_weak(stored, bits, std::memory_order_relaxed)) {
        }
    }
    // Must come after the inputs are read, because the outputs may share their storage.
    buffers.silence_outputs();
}

// Starts with a carriage return, so each line overwrites the one before on a terminal.
std::string monitor_line(InputMeters& meters) {
    std::string line = "\r";
    for (std::size_t c = 0; c < meters.size(); ++c) {
        // Reading and clearing are one atomic step, so a peak stored in between is not lost; each
        // line shows the highest sample since the previous line.
        const float peak = std::bit_cast<float>(meters[c].exchange(0, std::memory_order_relaxed));
        // Zero has no logarithm and shows as the floor of -60 dB. A peak of 0.1 is -20 dB, and
        // (-20 + 60) / 60 * 40 is 26.7, drawn as 26 marks and 14 spaces. Levels above 0 dB fill
        // the bar at 40 while the number still shows the excess.
        const float level = peak > 0.0f ? std::max(20.0f * std::log10(peak), -60.0f) : -60.0f;
        const float length = std::max((level + 60.0f) / 60.0f * 40.0f, 0.0f);
        const std::size_t bar = std::min<std::size_t>(static_cast<std::size_t>(length), 40);
        line += fmt::format("in{}: [{}{}] {:>6.1f} dB  ", c + 1, std::string(bar, '#'), std::string(40 - bar, ' '),
                            level);
    }
    return line;
}

Status<ModeError> run_monitor(const AudioOptions& options, std::FILE* out) {
    if (auto checked = check_wait_seconds(options.seconds); !checked)
        return checked;
    auto backend = choose_backend(options);
    if (!backend)
        return fail(ModeError(backend.error().message()));
    auto meters = std::make_shared<InputMeters>(options.stream.inputs);
    auto stream = io::open_stream(**backend, options.stream, std::make_unique<MonitorCallback>(meters));
    if (!stream)
        return fail(ModeError(stream.error().message()));
    write_out(out, stream_info_line((*stream)->info()) + "\n");
    std::fflush(out);
    timed_wait(options.seconds.value_or(5.0), 100ms, [&] {
        write_out(out, monitor_line(*meters));
        std::fflush(out);
    });
    write_out(out, "\n" + stream_status_line((*stream)->status()) + "\n");
    stream->reset();
    return k_ok;
}

// The scratch buffer is allocated here so that process needs no allocation. The period is half a
// second of frames, 24000 at 48000 Hz, and at least 1 because process takes a remainder by it.
LatencyProbe::LatencyProbe(float threshold, std::uint32_t sample_rate, std::shared_ptr<LatencyStats> stats)
    : stats_(std::move(stats)), scratch_(k_max_block, 0.0f), period_(std::max<std::uint64_t>(sample_rate / 2, 1)),
      threshold_(threshold) {}

void LatencyProbe::process(io::BlockBuffers& buffers, const io::BlockInfo&) noexcept {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffers.frames, k_max_block));
    const bool detect = !buffers.inputs.empty();
    if (detect)
        std::copy_n(buffers.inputs[0], n, scratch_.begin()); // the outputs may share the inputs' storage
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t t = frame_ + i;
        // Detection comes before sending, so an echo arriving on the very frame of the next
        // impulse still counts for the previous one. An impulse sent at frame 24000 and heard at
        // 24480 gives 480 frames, or 10 ms at 48000 Hz.
        if (detect && waiting_ && std::fabs(scratch_[i]) > threshold_) {
            const std::uint64_t round_trip = t - last_impulse_;
            stats_->last.store(round_trip, std::memory_order_relaxed);
            std::uint64_t shortest = stats_->min.load(std::memory_order_relaxed);
            // Lowers the shared minimum only; a failed exchange reloads `shortest` and the
            // comparison is made again.
            while (round_trip < shortest &&
                   !stats_->min.compare_exchange_weak(shortest, round_trip, std::memory_order_relaxed)) {
            }
            stats_->detections.fetch_add(1, std::memory_order_relaxed);
            // Later samples above the threshold, such as the echo's tail, are ignored until the
            // next impulse.
            waiting_ = false;
        }
        float value = 0.0f;
        if (t % period_ == 0) {
            // Still waiting here means the previous impulse was not heard within a whole period,
            // so the longest measurable round trip is one period.
            if (waiting_)
                stats_->missed.fetch_add(1, std::memory_order_relaxed);
            waiting_ = true;
            last_impulse_ = t;
            value = k_impulse;
        }
        for (float* channel : buffers.outputs)
            channel[i] = value;
    }
    // Frames past the examined ones still reach the device: keep them silent
    // rather than let whatever the buffer held play.
    for (float* channel : buffers.outputs)
        std::fill(channel + n, channel + buffers.frames, 0.0f);
    // The count runs on across blocks, so the impulse spacing does not depend on the block size.
    frame_ += n;
}

Status<ModeError> run_latency(const AudioOptions& options, std::FILE* out) {
    if (auto checked = check_wait_seconds(options.seconds); !checked)
        return checked;
    auto backend = choose_backend(options);
    if (!backend)
        return fail(ModeError(backend.error().message()));
    std::shared_ptr<LatencyStats> stats;
    LatencyProbeSource source(options.threshold, stats);
    // Opened through a source rather than a finished callback, because the probe's period needs
    // the stream's real rate.
    auto stream = (*backend)->open(options.stream, source);
    if (!stream)
        return fail(ModeError(stream.error().message()));
    write_out(out, stream_info_line((*stream)->info()) + "\n");
    write_out(out, "Sending an impulse every 0.5 s on every output, listening on input 1.\n"
                   "Connect output 1 to input 1 with a cable (or hold a microphone near a speaker).\n");
    std::fflush(out);
    // The counters exist only if the back-end called the source during open.
    if (!stats)
        return fail(ModeError("latency probe not created"));
    const double rate = static_cast<double>((*stream)->info().sample_rate);
    const auto ms = [&](std::uint64_t frames) { return rate > 0.0 ? static_cast<double>(frames) * 1000.0 / rate : 0.0; };

    timed_wait(options.seconds.value_or(5.0), 250ms, [&] {
        const std::uint64_t detections = stats->detections.load(std::memory_order_relaxed);
        // Nothing is printed before the first detection, as there is no round trip to show yet.
        if (detections == 0)
            return;
        const std::uint64_t last = stats->last.load(std::memory_order_relaxed);
        write_out(out, fmt::format("\rLast round trip: {} frames ({:.2f} ms), {} detections ", last, ms(last),
                                   detections));
        std::fflush(out);
    });
    write_out(out, "\n");
    const std::uint64_t detections = stats->detections.load(std::memory_order_relaxed);
    if (detections > 0) {
        const std::uint64_t shortest = stats->min.load(std::memory_order_relaxed);
        write_out(out, fmt::format("Round-trip latency: {} frames ({:.2f} ms) over {} impulses, {} missed\n",
                                   shortest, ms(shortest), detections,
                                   stats->missed.load(std::memory_order_relaxed)));
    } else {
        write_out(out, "No impulse detected. Check the loopback connection and input level, or lower --threshold.\n");
    }
    write_out(out, stream_status_line((*stream)->status()) + "\n");
    // Drops only the command's share; the probe holds its own until its callback is destroyed.
    stats.reset();
    stream->reset();
    return k_ok;
}

// Pairs samples by channel and frame index without resampling, so files of different rates are not
// aligned in time.
std::string compare_audio(const media::AudioData& a, const media::AudioData& b) {
    std::string text;
    if (a.sample_rate != b.sample_rate)
        text += fmt::format("Sample rates differ: {} Hz vs {} Hz\n", a.sample_rate, b.sample_rate);
    if (a.channel_count() != b.channel_count() || a.frames != b.frames)
        text += fmt::format("Shapes differ: {} ch x {} frames vs {} ch x {} frames (comparing the common part)\n",
                            a.channel_count(), a.frames, b.channel_count(), b.frames);
    float largest = 0.0f;
    std::size_t at_channel = 0;
    std::size_t at_frame = 0;
    const std::size_t channels = std::min(a.channel_count(), b.channel_count());
    for (std::size_t c = 0; c < channels; ++c) {
        const auto& x = a.channels[c];
        const auto& y = b.channels[c];
        const std::size_t frames = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < frames; ++i) {
            float d = std::fabs(x[i] - y[i]);
            // A render that turned to NaN on one side only differs more than
            // any finite sample can; NaN on both sides is the same value.
            if (std::isnan(x[i]) != std::isnan(y[i]))
                d = std::numeric_limits<float>::infinity();
            // The strict comparison keeps the first place where the largest difference occurs,
            // going through channel 1 completely before channel 2. A NaN difference never passes
            // it.
            if (d > largest) {
                largest = d;
                at_channel = c;
                at_frame = i;
            }
        }
    }
    if (!(largest > 0.0f)) {
        text += "Identical (bit-exact) over the compared samples.\n";
        return text;
    }
    // The time uses the first file's rate: frame 24000 at 48000 Hz is 0.500 s. The channel is
    // printed counting from 1, the frame from 0. A difference of 0.001 prints as -60.0 dBFS.
    const double time = a.sample_rate != 0 ? static_cast<double>(at_frame) / a.sample_rate : 0.0;
    text += fmt::format("Largest difference: {:.1f} dBFS at channel {}, frame {} ({:.3f} s)\n",
                        20.0f * std::log10(largest), at_channel + 1, at_frame, time);
    return text;
}

Status<ModeError> run_compare(const AudioOptions& options, std::FILE* out) {
    // Expects two files in the options; at() throws when there are fewer.
    const std::string& first = options.files.at(0);
    const std::string& second = options.files.at(1);
    // Both are decoded before either failure is reported.
    auto a = media::decode_file(first);
    auto b = media::decode_file(second);
    if (!a)
        return fail(ModeError(a.error().text()).within(fmt::format("cannot load {}", first)));
    if (!b)
        return fail(ModeError(b.error().text()).within(fmt::format("cannot load {}", second)));
    write_out(out, compare_audio(*a, *b));
    return k_ok;
}

} // namespace orvella::app
