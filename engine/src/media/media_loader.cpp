#include "orvella/engine/media/media_loader.hpp"

#include "media/edited_media.hpp"

#include "log.hpp"
#include "orvella/core/media_key.hpp"
#include "orvella/core/siphash.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/stretch.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/peak_file.hpp"
#include "orvella/media/resample.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include <sched.h>
#include <sys/stat.h>

namespace orvella::engine {
namespace {

// Releases the job's slot on every way out of run_media_load.
class SlotGuard {
public:
    explicit SlotGuard(LoaderLimit& limit) : limit_(limit) { limit_.acquire(); }
    ~SlotGuard() { limit_.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    LoaderLimit& limit_;
};

using SharedResult = Result<SharedAudio>;

SharedResult source_audio(const LoaderJob& job) {
    if (job.given)
        return job.given;
    const SplitMediaKey split = split_media_key(job.key);
    SharedAudio audio = job.base;
    if (!audio) {
        auto decoded = media::decode_file(split.path);
        if (!decoded)
            return fail(decoded.error().text());
        audio = std::make_shared<const AudioData>(std::move(decoded).value());
    }
    auto edits = lookup_edited_source(job.key);
    if (!edits)
        return fail(std::move(edits).error());
    if (*edits)
        audio = std::make_shared<const AudioData>(render_edited_audio(*audio, (**edits)->entries));
    if (split.stretch) {
        std::vector<std::vector<float>> channels;
        channels.reserve(audio->channels.size());
        for (const auto& channel : audio->channels)
            channels.push_back(dsp::stretch_and_pitch(channel, audio->sample_rate, split.stretch->first,
                                                      split.stretch->second));
        audio = std::make_shared<const AudioData>(AudioData::create(std::move(channels), audio->sample_rate));
    }
    return audio;
}

// The resampling of step 4, run on its own thread while the loader makes the
// peaks; falls back to the loader thread when no thread can be started.
class PlaybackResampling {
public:
    PlaybackResampling(SharedAudio audio, std::uint32_t rate) : audio_(std::move(audio)), rate_(rate) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Run in join() instead: the job must still end with a result.
        }
    }
    ~PlaybackResampling() {
        if (thread_.joinable())
            thread_.join();
    }
    PlaybackResampling(const PlaybackResampling&) = delete;
    PlaybackResampling& operator=(const PlaybackResampling&) = delete;

    SharedResult join() {
        if (thread_.joinable())
            thread_.join();
        else
            run();
        if (panicked_)
            return fail("resampling panicked");
        return std::move(result_);
    }

private:
    void run() noexcept {
        try {
            auto resampled = resample_for_playback(*audio_, rate_);
            if (resampled)
                result_ = SharedAudio(std::make_shared<const AudioData>(std::move(resampled).value()));
            else
                result_ = fail(std::move(resampled).error());
        } catch (...) {
            panicked_ = true;
        }
    }

    SharedAudio audio_;
    std::uint32_t rate_;
    SharedResult result_ = fail("resampling panicked");
    bool panicked_ = false;
    std::thread thread_;
};

SharedPeaks make_peaks(const AudioData& audio, const std::optional<std::filesystem::path>& cache) {
    if (cache) {
        auto cached = media::read_peak_file(*cache);
        if (cached)
            return std::make_shared<const Peaks>(std::move(cached).value());
    }
    auto peaks = std::make_shared<const Peaks>(media::compute_peaks(audio));
    if (cache) {
        auto written = media::write_peak_file(*peaks, *cache);
        if (!written)
            detail::warn_with(detail::k_log_media, "cannot write peak cache " + cache->string() + ": ",
                              written.error().message);
    }
    return peaks;
}

Result<LoadedMedia> load(const LoaderJob& job) {
    auto audio = source_audio(job);
    if (!audio)
        return fail(std::move(audio).error());
    LoadedMedia media;
    media.audio = std::move(audio).value();

    const std::optional<std::filesystem::path> cache =
        job.make_peaks && job.peaks_folder ? peak_cache_path(*job.peaks_folder, job.key) : std::nullopt;

    if (media.audio->sample_rate == job.rate) {
        media.playback = media.audio;
        if (job.make_peaks)
            media.peaks = make_peaks(*media.audio, cache);
        return media;
    }
    PlaybackResampling resampling(media.audio, job.rate);
    if (job.make_peaks)
        media.peaks = make_peaks(*media.audio, cache);
    auto playback = resampling.join();
    if (!playback)
        return fail(std::move(playback).error());
    media.playback = std::move(playback).value();
    return media;
}

} // namespace

unsigned loader_limit_for(std::optional<unsigned> processors) noexcept {
    if (!processors)
        return 2;
    return std::clamp(*processors / 3, 2u, 6u);
}

unsigned offline_loader_limit_for(std::optional<unsigned> processors) noexcept {
    if (!processors || *processors < 3)
        return 2;
    return *processors - 1;
}

std::optional<unsigned> usable_processors() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return std::nullopt;
    const int count = CPU_COUNT(&set);
    if (count <= 0)
        return std::nullopt;
    return static_cast<unsigned>(count);
}

void LoaderLimit::acquire() {
    const unsigned limit = fixed_limit_ ? *fixed_limit_ : loader_limit_for(usable_processors());
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [&] { return running_ < limit; });
    ++running_;
}

void LoaderLimit::release() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    slot_free_.notify_one();
}

unsigned LoaderLimit::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

const std::shared_ptr<LoaderLimit>& LoaderLimit::process_wide() {
    // Never destroyed: detached loaders may still use it while the program exits.
    static const auto* const limit = new std::shared_ptr<LoaderLimit>(std::make_shared<LoaderLimit>());
    return *limit;
}

std::optional<std::filesystem::path> peak_cache_path(const std::filesystem::path& peaks_folder,
                                                     std::string_view key) {
    // Edited variants are rendered in memory only.
    if (edits_media_key(key) != key)
        return std::nullopt;
    const std::string base = split_media_key(key).path;
    struct stat info {};
    if (::stat(base.c_str(), &info) != 0)
        return std::nullopt;
    const FilePath base_path(base);
    const std::string_view stem = file_stem(base_path.file_name());
    if (stem.empty())
        return std::nullopt;

    orvella::detail::SipHasher13 hasher;
    std::size_t at = 0;
    while (at < key.size()) {
        const std::size_t end = std::min(key.find('/', at), key.size());
        const std::string_view component = key.substr(at, end - at);
        if (!component.empty() && component != ".") {
            hasher.write_u64(component.size());
            hasher.write(component);
        }
        at = end + 1;
    }
    hasher.write_u64(static_cast<std::uint64_t>(info.st_size));
    hasher.write_u64(1); // the modification time is present
    hasher.write_i64(static_cast<std::int64_t>(info.st_mtim.tv_sec));
    hasher.write_u32(static_cast<std::uint32_t>(info.st_mtim.tv_nsec));

    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hasher.finish()));
    std::string name = utf8_lossy(stem);
    name.append("-").append(digits).append(".peaks");
    return peaks_folder / name;
}

Result<AudioData> resample_for_playback(const AudioData& audio, std::uint32_t rate) {
    auto resampled = media::resample(audio, rate);
    if (!resampled)
        return fail(resampled.error().text());
    return std::move(resampled).value();
}

void run_media_load(LoaderJob job) noexcept {
    try {
        SlotGuard slot(*job.limit);
        LoadResult result;
        result.key = job.key;
        result.rate = job.rate;
        try {
            result.outcome = load(job);
        } catch (const std::exception& error) {
            result.outcome = fail(std::string("loading failed: ") + error.what());
        }
        job.results->send(std::move(result));
    } catch (...) {
        // Out of memory even for the result: the entry stays Loading.
    }
}

void start_loader_thread(LoaderJob job) {
    std::string name = "orvella-load-" + utf8_lossy(FilePath(job.key).file_name());
    try {
        std::thread([job = std::move(job), name = std::move(name)]() mutable {
            try {
                log::set_current_thread_name(name);
            } catch (...) {
                // An unnamed loader still loads.
            }
            run_media_load(std::move(job));
        }).detach();
    } catch (const std::system_error& error) {
        if (log::log_enabled(log::Level::Error, detail::k_log_media))
            log::error(detail::k_log_media, std::string("cannot start media loader: ") + error.what());
    }
}

} // namespace orvella::engine
