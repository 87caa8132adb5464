/*
 * Plays and captures sound through ALSA PCMs with blocking reads and writes on one audio thread
 * per stream. `open` configures the PCMs, checks that both directions agree on rate and period,
 * and moves them with the block callback into an AlsaRun that the thread owns. Each round of the
 * thread reads a period, converts it to float, runs the CallbackGuard, converts the outputs back
 * and writes them. The opening side shares with that thread the StreamStatus it reports through
 * and the `running` flag that ends it. A separate thread per back-end polls the sound cards and
 * bumps the device generation when they change.
 */
#include "orvella/io/alsa_backend.hpp"

#include "orvella/io/audio_buffers.hpp"
#include "orvella/io/callback_guard.hpp"

#include "alsa/device_list.hpp"
#include "alsa/sample_format.hpp"
#include "log.hpp"
#include "thread_stream.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/realtime_priority.hpp"
#include "orvella/core/text.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace orvella::io {
namespace {

using alsa::PcmDirection;
using alsa::SampleFormat;

using detail::k_log_alsa;
// Limits both what `open` accepts and what `probe_max_channels` reports, so a listed channel count
// is one that may be asked for.
constexpr std::uint32_t k_max_channels = 64;
// Only a wish for a stream without a chosen rate: the device may settle on another, and StreamInfo
// carries that one.
constexpr std::uint32_t k_default_rate = 48000;

// Takes the error with either sign, because the text lookup wants it negative and the message
// shows it positive: -32 from snd_pcm_writei ends in 'Broken pipe (32)'.
std::string alsa_failure(const char* function, int error) {
    const int number = error < 0 ? -error : error;
    const char* text = snd_strerror(-number);
    return std::string("ALSA function '") + function + "' failed with error '" +
           (text && *text ? text : "Unknown errno") + " (" + std::to_string(number) + ")'";
}

snd_pcm_format_t alsa_format(SampleFormat format) {
    switch (format) {
    case SampleFormat::F32: return SND_PCM_FORMAT_FLOAT_LE;
    case SampleFormat::S32: return SND_PCM_FORMAT_S32_LE;
    case SampleFormat::S24_3: return SND_PCM_FORMAT_S24_3LE;
    // S16 leaves the switch for the shared return, which gives the function a result on every path
    // without a default label that would hide a newly added format from the compiler's check.
    case SampleFormat::S16: break;
    }
    return SND_PCM_FORMAT_S16_LE;
}

snd_pcm_stream_t alsa_stream(PcmDirection direction) {
    return direction == PcmDirection::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// One open, configured direction; closes its PCM when it goes.
struct AlsaPcm {
    std::vector<std::uint8_t> buffer;
    // Owned; null means there is nothing to close, which is the state after a move out or a failed
    // open.
    snd_pcm_t* pcm = nullptr;
    std::uint32_t channels = 0;
    // Frames per period as the device accepted them, not as they were asked for.
    std::uint64_t period = 0;
    std::uint32_t rate = 0;
    SampleFormat format = SampleFormat::F32;

    AlsaPcm() = default;
    AlsaPcm(AlsaPcm&& other) noexcept { *this = std::move(other); }
    // Swaps the handle and the buffer instead of copying them, so each PCM keeps exactly one
    // owner: a handle held here before goes to `other` and is closed by its destructor. The plain
    // numbers need no swap.
    AlsaPcm& operator=(AlsaPcm&& other) noexcept {
        std::swap(buffer, other.buffer);
        std::swap(pcm, other.pcm);
        channels = other.channels;
        period = other.period;
        rate = other.rate;
        format = other.format;
        return *this;
    }
    ~AlsaPcm() {
        if (pcm)
            snd_pcm_close(pcm);
    }
    // Size of one interleaved frame: two channels of 4-byte samples make 8 bytes.
    std::size_t frame_bytes() const noexcept { return channels * alsa::bytes_per_sample(format); }
};

// Frees the parameter block on every early return of the functions that fill it.
struct HwParams {
    snd_pcm_hw_params_t* params = nullptr;
    ~HwParams() {
        if (params)
            snd_pcm_hw_params_free(params);
    }
};

struct SwParams {
    snd_pcm_sw_params_t* params = nullptr;
    ~SwParams() {
        if (params)
            snd_pcm_sw_params_free(params);
    }
};

// Opens and configures one direction in blocking mode without starting it. Channels, rate and
// period are requests: the result holds what the device accepted, and callers must work with those
// values. On failure the destructor of `out` closes the PCM.
BackendResult<AlsaPcm> open_alsa_pcm(const std::string& name, PcmDirection direction, std::uint32_t channels,
                                     std::uint32_t rate, std::uint64_t period) {
    AlsaPcm out;
    auto failed = [&](const char* function, int error) {
        return fail(BackendError::failure(BackendKind::Alsa, name + ": " + alsa_failure(function, error)));
    };
    if (int e = snd_pcm_open(&out.pcm, name.c_str(), alsa_stream(direction), 0); e < 0) {
        // Keeps the destructor of `out` from closing a handle that was never opened.
        out.pcm = nullptr;
        return failed("snd_pcm_open", e);
    }
    HwParams hw;
    if (int e = snd_pcm_hw_params_malloc(&hw.params); e < 0)
        return failed("snd_pcm_hw_params_malloc", e);
    // Fills the block with everything the device can do; each later call narrows that space, so an
    // earlier choice limits the later ones.
    if (int e = snd_pcm_hw_params_any(out.pcm, hw.params); e < 0)
        return failed("snd_pcm_hw_params_any", e);
    if (int e = snd_pcm_hw_params_set_access(out.pcm, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED); e < 0)
        return failed("snd_pcm_hw_params_set_access", e);
    bool have_format = false;
    // The first format in order of preference that the device takes wins; the sample loops convert
    // to and from float, so the callback is unaffected by the choice.
    for (SampleFormat format : alsa::k_formats_by_preference) {
        if (snd_pcm_hw_params_test_format(out.pcm, hw.params, alsa_format(format)) == 0) {
            if (int e = snd_pcm_hw_params_set_format(out.pcm, hw.params, alsa_format(format)); e < 0)
                return failed("snd_pcm_hw_params_set_format", e);
            out.format = format;
            have_format = true;
            break;
        }
    }
    if (!have_format)
        return fail(BackendError::failure(BackendKind::Alsa, name + ": no supported sample format"));
    // The "near" calls overwrite their argument with the closest value the device offers: a
    // request for 1 channel may come back as 2.
    unsigned int accepted_channels = channels;
    if (int e = snd_pcm_hw_params_set_channels_near(out.pcm, hw.params, &accepted_channels); e < 0)
        return failed("snd_pcm_hw_params_set_channels_near", e);
    unsigned int accepted_rate = rate;
    if (int e = snd_pcm_hw_params_set_rate_near(out.pcm, hw.params, &accepted_rate, nullptr); e < 0)
        return failed("snd_pcm_hw_params_set_rate_near", e);
    snd_pcm_uframes_t accepted_period = period;
    if (int e = snd_pcm_hw_params_set_period_size_near(out.pcm, hw.params, &accepted_period, nullptr); e < 0)
        return failed("snd_pcm_hw_params_set_period_size_near", e);
    // Two periods is the request for the device buffer, to keep latency low; the start also queues
    // two periods of silence.
    unsigned int periods = 2;
    if (int e = snd_pcm_hw_params_set_periods_near(out.pcm, hw.params, &periods, nullptr); e < 0)
        return failed("snd_pcm_hw_params_set_periods_near", e);
    // Installs the configuration. The software parameters below are read and set only after this,
    // since they depend on it.
    if (int e = snd_pcm_hw_params(out.pcm, hw.params); e < 0)
        return failed("snd_pcm_hw_params", e);
    out.channels = accepted_channels;
    out.rate = accepted_rate;
    out.period = accepted_period;

    SwParams sw;
    if (int e = snd_pcm_sw_params_malloc(&sw.params); e < 0)
        return failed("snd_pcm_sw_params_malloc", e);
    if (int e = snd_pcm_sw_params_current(out.pcm, sw.params); e < 0)
        return failed("snd_pcm_sw_params_current", e);
    // The device counts as ready once a whole period can be transferred, which matches the unit
    // the audio thread works in.
    if (int e = snd_pcm_sw_params_set_avail_min(out.pcm, sw.params, accepted_period); e < 0)
        return failed("snd_pcm_sw_params_set_avail_min", e);
    // The devices never start by themselves: start_pcms starts them together.
    if (int e = snd_pcm_sw_params_set_start_threshold(out.pcm, sw.params,
                                                      static_cast<snd_pcm_uframes_t>(std::numeric_limits<std::int64_t>::max()));
        e < 0)
        return failed("snd_pcm_sw_params_set_start_threshold", e);
    if (int e = snd_pcm_sw_params(out.pcm, sw.params); e < 0)
        return failed("snd_pcm_sw_params", e);
    // Room for exactly one interleaved period: 256 frames of two 4-byte channels take 2048 bytes.
    out.buffer.assign(out.frame_bytes() * out.period, 0);
    return out;
}

// Moves one whole period between `buffer` and the device, blocking as needed, and this waiting is
// what paces the stream. Errors are only reported; recovery is left to the audio thread.
Status<std::string> transfer_period(AlsaPcm& device, bool write) {
    std::uint64_t done = 0;
    // ALSA may move fewer frames than asked: if 100 of 256 went through, the next call starts 100
    // frames into the buffer and asks for 156.
    while (done < device.period) {
        std::uint8_t* at = device.buffer.data() + done * device.frame_bytes();
        const snd_pcm_sframes_t got = write ? snd_pcm_writei(device.pcm, at, device.period - done)
                                            : snd_pcm_readi(device.pcm, at, device.period - done);
        // Must be tested before the cast below, which would turn a negative error into a huge
        // frame count.
        if (got < 0)
            return fail(alsa_failure(write ? "snd_pcm_writei" : "snd_pcm_readi", static_cast<int>(got)));
        done += static_cast<std::uint64_t>(got);
    }
    return k_ok;
}

// Brings the devices from any state to running, both for the first start and after an xrun. Either
// pointer may be null; with both null it does nothing and succeeds.
Status<std::string> start_alsa_pcms(AlsaPcm* capture, AlsaPcm* playback) {
    for (AlsaPcm* device : { capture ? capture : playback, capture ? playback : nullptr }) {
        if (!device)
            continue;
        // Discards what is still queued, so that a restart does not continue with old sound; the
        // PCM must then be prepared before it can run again.
        snd_pcm_drop(device->pcm);
        if (int e = snd_pcm_prepare(device->pcm); e < 0)
            return fail(alsa_failure("snd_pcm_prepare", e));
    }
    if (playback) {
        // Queues two silent periods before the start so that playback has something to play while
        // the first block is computed: at 48000 Hz and 256 frames that is 512 frames, about 10.7
        // ms. Overwriting the buffer is harmless, as the loop refills it before its next write.
        std::fill(playback->buffer.begin(), playback->buffer.end(), std::uint8_t{ 0 });
        for (int i = 0; i < 2; ++i)
            if (auto written = transfer_period(*playback, true); !written)
                return written;
        if (int e = snd_pcm_start(playback->pcm); e < 0)
            return fail(alsa_failure("snd_pcm_start", e));
    }
    // A capture PCM linked to playback is already running through the start above, and starting it
    // again would be an error. Unlinked or alone, it is started here.
    if (capture && snd_pcm_state(capture->pcm) != SND_PCM_STATE_RUNNING)
        if (int e = snd_pcm_start(capture->pcm); e < 0)
            return fail(alsa_failure("snd_pcm_start", e));
    return k_ok;
}

// Everything the audio thread owns.
struct AlsaRun {
    AudioBuffers buffers;
    std::optional<AlsaPcm> capture;
    std::optional<AlsaPcm> playback;
    CallbackGuard guard;
    // Channels the callback sees, as requested; the device's own count in AlsaPcm may be higher or
    // lower.
    std::uint32_t inputs;
    std::uint32_t outputs;
    std::uint64_t period;
    std::shared_ptr<StreamStatus> status;
    std::shared_ptr<std::atomic<bool>> running;
};

// Stops at once, without playing out what is queued, then closes the PCMs. Pointers into the two
// optionals dangle afterwards, so the audio thread returns right after calling it.
void stop_devices(AlsaRun& run) {
    AlsaPcm* first = run.capture ? &*run.capture : (run.playback ? &*run.playback : nullptr);
    if (first)
        snd_pcm_drop(first->pcm);
    // Needed when the two PCMs could not be linked, since then dropping the first does not stop
    // the second.
    if (run.capture && run.playback)
        snd_pcm_drop(run.playback->pcm);
    run.capture.reset();
    run.playback.reset();
}

// Body of the audio thread. It owns `run` by value, so the devices, buffers and callback live
// exactly as long as the thread needs them.
void run_alsa_stream(AlsaRun run) {
    log::set_current_thread_name("orvella-alsa-audio");
    constexpr int k_priority = 70;
    // A refusal is not fatal: the stream runs at normal priority and the status keeps the reason.
    // Either branch settles the real-time state once, before the first period.
    if (auto rt = set_realtime_priority(k_priority); !rt) {
        detail::log_to(log::Level::Warn, k_log_alsa, "ALSA audio thread runs without real-time priority: {}",
                       rt.error().message);
        run.status->refuse_realtime(rt.error().message);
    } else {
        run.status->grant_realtime(k_priority);
    }
    // These point into `run` itself, so they may only be taken here, after the last move of `run`.
    AlsaPcm* capture = run.capture ? &*run.capture : nullptr;
    AlsaPcm* playback = run.playback ? &*run.playback : nullptr;
    if (auto started = start_alsa_pcms(capture, playback); !started) {
        detail::log_to(log::Level::Error, k_log_alsa, "cannot start ALSA stream: {}", started.error());
        run.status->failed.store(true);
        stop_devices(run);
        return;
    }
    const auto idle_period = std::chrono::milliseconds(10);
    // Checked once per period, so a stop takes effect after the transfers and the callback of the
    // current round.
    while (run.running->load(std::memory_order_acquire)) {
        if (!capture && !playback) {
            // Nothing paces a stream without devices, and it has nothing to
            // process: it waits for its end instead of spinning.
            std::this_thread::sleep_for(idle_period);
            continue;
        }
        // Starts as success so that a playback-only stream goes straight to the callback.
        Status<std::string> io = k_ok;
        if (capture) {
            io = transfer_period(*capture, false);
            if (io) {
                const std::size_t width = alsa::bytes_per_sample(capture->format);
                // Bridges differing channel counts: device channels beyond the requested inputs
                // are ignored, and no channel is read that the device lacks.
                const std::uint32_t used = std::min(capture->channels, run.inputs);
                for (std::uint32_t c = 0; c < used; ++c) {
                    float* into = run.buffers.inputs[c].data();
                    // Picks one channel out of the interleaved buffer: frame 3 of channel 1 with
                    // two 4-byte channels lies at (3 * 2 + 1) * 4 = byte 28.
                    for (std::uint64_t f = 0; f < run.period; ++f)
                        into[f] = alsa::sample_to_float(capture->format,
                                                        capture->buffer.data() + (f * capture->channels + c) * width);
                }
            }
        }
        // After a failed read the callback is skipped for this round, so it never sees a partly
        // captured period.
        if (io) {
            BlockBuffers block = run.buffers.block(run.period);
            run.guard.run(block);
            if (playback) {
                const std::size_t width = alsa::bytes_per_sample(playback->format);
                // Runs over the device's channels, not the requested outputs, so that the whole
                // buffer is rewritten: with one output on a stereo device, the second channel gets
                // silence instead of old samples.
                for (std::uint32_t c = 0; c < playback->channels; ++c) {
                    const float* from = c < run.outputs ? run.buffers.outputs[c].data() : nullptr;
                    for (std::uint64_t f = 0; f < run.period; ++f)
                        alsa::float_to_sample(playback->format, from ? from[f] : 0.0f,
                                              playback->buffer.data() + (f * playback->channels + c) * width);
                }
                io = transfer_period(*playback, true);
            }
        }
        // A failed transfer in either direction counts as an xrun and restarts both devices
        // together. Only a restart that fails ends the stream.
        if (!io) {
            run.status->xruns.fetch_add(1, std::memory_order_relaxed);
            detail::log_to(log::Level::Debug, k_log_alsa, "ALSA xrun: {}", io.error());
            if (auto restarted = start_alsa_pcms(capture, playback); !restarted) {
                detail::log_to(log::Level::Error, k_log_alsa, "cannot restart ALSA stream: {}", restarted.error());
                run.status->failed.store(true);
                stop_devices(run);
                return;
            }
        }
    }
    stop_devices(run);
}

} // namespace

// Stands outside the unnamed namespace because a qualified definition must sit in a namespace that
// encloses `alsa`. Opens non-blocking, so a device in use is reported as none instead of making
// the listing wait.
std::optional<std::uint32_t> alsa::probe_max_channels(const std::string& name, PcmDirection direction) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), alsa_stream(direction), SND_PCM_NONBLOCK) < 0)
        return std::nullopt;
    std::optional<std::uint32_t> channels;
    HwParams hw;
    unsigned int most = 0;
    // The checks run left to right, as the maximum can only be read from a filled block; if one
    // fails the result stays none. A device that reports 10000 channels is returned as 64.
    if (snd_pcm_hw_params_malloc(&hw.params) >= 0 && snd_pcm_hw_params_any(pcm, hw.params) >= 0 &&
        snd_pcm_hw_params_get_channels_max(hw.params, &most) >= 0)
        channels = std::min<std::uint32_t>(most, k_max_channels);
    snd_pcm_close(pcm);
    return channels;
}

namespace {

std::vector<std::string> card_names() {
    std::vector<std::string> names;
    int card = -1;
    // Starting from -1 asks for the first card; ALSA sets the index back to -1 after the last one.
    while (snd_card_next(&card) >= 0 && card >= 0) {
        char* name = nullptr;
        if (snd_card_get_longname(card, &name) >= 0 && name) {
            if (is_valid_utf8(name))
                names.emplace_back(name);
            // ALSA allocates the name and the caller must free it, also when it is skipped for not
            // being UTF-8.
            std::free(name);
        }
    }
    return names;
}

class AlsaBackend final : public Backend {
public:
    AlsaBackend() : stop_(std::make_shared<std::atomic<bool>>(false)) {
        try {
            // The thread gets its own copies of the flag's pointer and the watcher, so it never
            // touches the back-end object.
            watch_ = std::thread([stop = stop_, watcher = watcher_] { watch(*stop, watcher); });
        } catch (const std::system_error&) {
            // No watching: the device generation simply never changes.
        }
    }
    ~AlsaBackend() override {
        // The flag must be set before the join, or the join would never return; the watcher sees
        // it within about 100 ms unless it is listing cards.
        stop_->store(true);
        if (watch_.joinable())
            watch_.join();
    }

    std::string debug_text() const override { return "AlsaBackend { watcher: " + watcher_.debug_text() + " }"; }
    BackendKind kind() const override { return BackendKind::Alsa; }
    std::uint64_t device_generation() const override { return watcher_.generation(); }

    BackendResult<std::vector<DeviceInfo>> devices() override {
        void** hints = nullptr;
        if (int e = snd_device_name_hint(-1, "pcm", &hints); e < 0)
            return fail(BackendError::failure(BackendKind::Alsa, alsa_failure("snd_device_name_hint", e)));
        std::vector<alsa::DeviceHint> list;
        // The hint array ends with a null pointer. A hint without one of the three values leaves
        // that field as it was made; ALSA omits IOID for devices that do both directions.
        for (void** hint = hints; *hint; ++hint) {
            alsa::DeviceHint h;
            for (auto [id, slot] : { std::pair("NAME", &h.name), std::pair("DESC", &h.description),
                                     std::pair("IOID", &h.ioid) }) {
                if (char* value = snd_device_name_get_hint(*hint, id)) {
                    *slot = value;
                    std::free(value);
                }
            }
            list.push_back(std::move(h));
        }
        // Frees the array only after its values have been copied into `list`.
        snd_device_name_free_hint(hints);
        return alsa::devices_from_hints(list, alsa::probe_max_channels);
    }

    BackendResult<std::unique_ptr<Stream>> open(const StreamConfig& config, CallbackSource& source) override;

private:
    static void watch(std::atomic<bool>& stop, DeviceWatcher watcher) {
        log::set_current_thread_name("device-watch");
        // The first listing is the baseline, so cards present at the start do not count as a
        // change.
        std::vector<std::string> kept = card_names();
        while (!stop.load()) {
            // Waits 20 times 100 ms, two seconds between listings, in short steps so that the
            // destructor is not held up for the whole interval.
            for (int step = 0; step < 20 && !stop.load(); ++step)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (stop.load())
                break;
            std::vector<std::string> now = card_names();
            if (now != kept) {
                kept = std::move(now);
                watcher.bump();
            }
        }
    }

    DeviceWatcher watcher_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread watch_;
};

// Refuses impossible requests before touching a device. Every failure up to `source.take` leaves
// the callback with its source, and PCMs opened so far are closed by their destructors.
BackendResult<std::unique_ptr<Stream>> AlsaBackend::open(const StreamConfig& config, CallbackSource& source) {
    if (config.inputs > k_max_channels || config.outputs > k_max_channels || config.buffer_size == 0)
        return fail(BackendError::unsupported_config(config));
    const std::string playback_name = config.output_device.value_or("default");
    const std::string capture_name = config.input_device.value_or("default");
    const std::uint32_t rate = config.sample_rate.value_or(k_default_rate);

    std::optional<AlsaPcm> playback;
    if (config.outputs > 0) {
        auto opened = open_alsa_pcm(playback_name, PcmDirection::Playback, config.outputs, rate, config.buffer_size);
        if (!opened)
            return fail(std::move(opened).error());
        playback = std::move(opened).value();
    }
    std::optional<AlsaPcm> capture;
    if (config.inputs > 0) {
        // Capture is asked for the rate playback really got: if playback turned 48000 into 44100,
        // capture is asked for 44100, which gives the two the best chance to match.
        auto opened = open_alsa_pcm(capture_name, PcmDirection::Capture, config.inputs,
                                    playback ? playback->rate : rate, config.buffer_size);
        if (!opened)
            return fail(std::move(opened).error());
        capture = std::move(opened).value();
    }
    if (capture && playback) {
        // One loop reads a period, runs the callback and writes a period, so both sides must
        // agree: 256 frames in and 512 out is refused.
        if (capture->rate != playback->rate || capture->period != playback->period)
            return fail(BackendError{ BackendError::Kind::UnsupportedConfig, BackendKind::Alsa,
                                      "capture runs at " + std::to_string(capture->rate) + " Hz / " +
                                          std::to_string(capture->period) + " frames, playback at " +
                                          std::to_string(playback->rate) + " Hz / " +
                                          std::to_string(playback->period) + " frames" });
        // Linked PCMs start and stop together. Without the link the stream still works, as
        // `start_alsa_pcms` then starts capture by itself.
        if (int e = snd_pcm_link(capture->pcm, playback->pcm); e < 0)
            detail::log_to(log::Level::Debug, k_log_alsa, "ALSA capture and playback not linked: {}",
                           alsa_failure("snd_pcm_link", e));
    }

    StreamInfo info;
    info.backend = BackendKind::Alsa;
    set_devices(info, capture ? std::optional(capture_name) : std::nullopt,
                playback ? std::optional(playback_name) : std::nullopt);
    // Playback and capture agree by now, so either may speak for both. Without any device the
    // requested rate stands and the buffer size is 0.
    info.sample_rate = playback ? playback->rate : capture ? capture->rate : rate;
    info.buffer_size = static_cast<std::uint32_t>(playback ? playback->period : capture ? capture->period : 0);
    info.inputs = config.inputs;
    info.outputs = config.outputs;

    auto status = std::make_shared<StreamStatus>();
    auto running = std::make_shared<std::atomic<bool>>(true);
    // The guard is a placeholder without callback or status and must not run; it is replaced below
    // once the buffers exist.
    AlsaRun run{ AudioBuffers(config.inputs, config.outputs, info.buffer_size),
                 std::move(capture),
                 std::move(playback),
                 CallbackGuard(nullptr, nullptr, info.sample_rate),
                 config.inputs,
                 config.outputs,
                 info.buffer_size,
                 status,
                 running };
    // Taken late, when only the start of the thread can still fail, and with `info` complete, so
    // the callback learns the real rate and period.
    run.guard = CallbackGuard(source.take(info), status, info.sample_rate);
    std::thread thread;
    try {
        thread = std::thread(run_alsa_stream, std::move(run));
    } catch (const std::system_error& error) {
        // The callback has already left its source here; it is destroyed along with the devices
        // that were moved towards the thread.
        return fail(BackendError::failure(BackendKind::Alsa, error.what()));
    }
    return std::unique_ptr<Stream>(
        std::make_unique<ThreadStream>(std::move(info), std::move(status), std::move(running), std::move(thread)));
}

} // namespace

// Reports no error itself: an ALSA system without usable devices shows only in `devices` or
// `open`.
BackendResult<std::unique_ptr<Backend>> create_alsa_backend() {
    return std::unique_ptr<Backend>(std::make_unique<AlsaBackend>());
}

} // namespace orvella::io
