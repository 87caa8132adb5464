#include "orvella/engine/media/media_loader.hpp"

#include "media/edited_media.hpp"

#include "log.hpp"
#include "orvella/core/media_key.hpp"
#include "orvella/core/siphash.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/stretch.hpp"
#include "orvella/media/audio_cache.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/peak_file.hpp"
#include "orvella/media/resample.hpp"
#include "orvella/media/wav_in_place.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::engine {
namespace {

// Raised whenever what the decoded cache holds for a key changes meaning (a
// new decoder, resampler, edit or stretch algorithm): old files get other
// names and are rebuilt.
constexpr std::uint64_t k_decoded_cache_version = 1;

// Releases the job's slot on every way out of run_media_load.
class SlotGuard {
public:
    explicit SlotGuard(LoaderLimit* limit) : limit_(limit) {
        if (limit_)
            limit_->acquire();
    }
    ~SlotGuard() {
        if (limit_)
            limit_->release();
    }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    LoaderLimit* limit_;
};

/** A failure and whose it is: the file's, or the machine's. */
struct LoadError {
    LoadError(std::string text, LoadFailure cause = LoadFailure::Media) : message(std::move(text)), failure(cause) {}
    std::string message;
    LoadFailure failure;
};

using SharedResult = Result<SharedAudio, LoadError>;

LoadError system_error_of(const media::MediaError& error) { return { error.text(), LoadFailure::System }; }

SharedAudio share(AudioData audio) { return std::make_shared<const AudioData>(std::move(audio)); }

/** Digest of a key's path components, its base file's size and time, and
    whatever `extra` adds: the names of the peak and decoded caches. */
std::optional<std::uint64_t> key_digest(std::string_view key, const struct stat& info,
                                        const std::function<void(orvella::detail::SipHasher13&)>& extra) {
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
    if (extra)
        extra(hasher);
    return hasher.finish();
}

std::string hex16(std::uint64_t value) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

/** Where the decoded audio of a key at a rate (0: the file's own) lives, and
    the text its header must carry. */
struct CacheSlot {
    std::filesystem::path path;
    std::string header_key;
};

std::optional<CacheSlot> cache_slot(const std::filesystem::path& folder, std::string_view key, std::uint32_t rate) {
    const std::string base = split_media_key(key).path;
    struct stat info {};
    if (::stat(base.c_str(), &info) != 0)
        return std::nullopt;
    const FilePath base_path(base);
    std::string stem = utf8_lossy(file_stem(base_path.file_name()));
    if (stem.empty())
        stem = "audio";
    const auto digest = key_digest(key, info, [&](orvella::detail::SipHasher13& hasher) {
        hasher.write_u64(k_decoded_cache_version);
        hasher.write_u32(rate);
    });
    CacheSlot slot;
    slot.path = folder / (stem + "-" + hex16(*digest) + ".f32");
    slot.header_key = std::string(key) + "\nsize " + std::to_string(info.st_size) + "\ntime " +
                      std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) +
                      "\nrate " + std::to_string(rate) + "\nversion " + std::to_string(k_decoded_cache_version);
    return slot;
}

/** The mapped cache file of a slot; none when it must be (re)built. */
SharedResult map_slot(const CacheSlot& slot) {
    auto mapped = media::map_audio_cache(slot.path, slot.header_key);
    if (mapped)
        return share(std::move(mapped).value());
    const media::CacheOpenError& error = mapped.error();
    if (error.kind == media::CacheOpenError::Kind::Failed)
        return fail(system_error_of(error.error));
    if (error.kind == media::CacheOpenError::Kind::Damaged) {
        if (log::log_enabled(log::Level::Debug, detail::k_log_media))
            log::debug(detail::k_log_media, "rebuilding " + slot.path.string() + ": " + error.error.message);
        ::unlink(slot.path.c_str());
    }
    return SharedAudio{};
}

/** Decoded samples straight into a cache file; remembers whether it was the
    file's writing that failed, which is the machine's failure. */
class CacheSink final : public media::DecodeSink {
public:
    explicit CacheSink(media::AudioCacheWriter writer) : writer(std::move(writer)) {}
    Status<media::MediaError> append(std::size_t channel, std::span<const float> samples) override {
        auto wrote = writer.append(channel, samples);
        if (!wrote)
            write_failed = true;
        return wrote;
    }
    void keep_channels(std::size_t count) override { writer.keep_channels(count); }
    void set_sample_rate(std::uint32_t rate) override { writer.set_sample_rate(rate); }

    media::AudioCacheWriter writer;
    bool write_failed = false;
};

SharedResult finish_cache(media::AudioCacheWriter writer) {
    auto finished = std::move(writer).finish();
    if (!finished)
        return fail(system_error_of(finished.error()));
    return share(std::move(finished).value());
}

SharedResult write_slot(const CacheSlot& slot, const AudioData& audio) {
    auto written = media::write_audio_cache(slot.path, slot.header_key, audio);
    if (!written)
        return fail(system_error_of(written.error()));
    return share(std::move(written).value());
}

SharedResult decode_to_slot(const std::string& path, const CacheSlot& slot) {
    auto writer = media::AudioCacheWriter::create(slot.path, slot.header_key, 0, 0);
    if (!writer)
        return fail(system_error_of(writer.error()));
    CacheSink sink(std::move(writer).value());
    if (auto decoded = media::decode_file_into(path, sink); !decoded) {
        if (sink.write_failed)
            return fail(system_error_of(decoded.error()));
        return fail(LoadError(decoded.error().text()));
    }
    return finish_cache(std::move(sink.writer));
}

/** Edits and stretch of a key applied to its base audio; the base itself
    when the key asks for neither. */
Result<AudioData, LoadError> derived_audio(const std::string& key, const SplitMediaKey& split,
                                           const AudioData& base, bool& changed) {
    changed = false;
    auto edits = lookup_edited_source(key);
    if (!edits)
        return fail(LoadError(std::move(edits).error().message));
    std::optional<AudioData> audio;
    if (*edits) {
        audio = render_edited_audio(base, (**edits)->entries);
        changed = true;
    }
    if (split.stretch) {
        const AudioData& from = audio ? *audio : base;
        std::vector<std::vector<float>> channels;
        channels.reserve(from.channels.size());
        // One channel at a time: the stretch is the only copy held.
        for (const auto& channel : from.channels)
            channels.push_back(dsp::stretch_and_pitch(channel.floats(), from.sample_rate, split.stretch->first,
                                                      split.stretch->second));
        audio = AudioData::create(std::move(channels), from.sample_rate);
        changed = true;
    }
    if (!audio)
        return base;
    return std::move(*audio);
}

/** The key's audio at the file's rate from the decoded cache: mapped when
    its file is there, else built into it. None when the key's file cannot be
    inspected (the in-memory path then reports why it cannot load). */
SharedResult cached_source(const LoaderJob& job, const std::string& key, const SharedAudio& base_given) {
    const SplitMediaKey split = split_media_key(key);
    const bool plain = MediaKeyEqual{}(split.path, key);
    if (plain) {
        // Samples the file already holds as a record would are read where
        // they are: a copy in the cache would only be written to be read.
        auto in_place = media::map_wav_in_place(split.path);
        if (in_place && *in_place)
            return share(std::move(**in_place));
        if (!in_place && log::log_enabled(log::Level::Debug, detail::k_log_media))
            log::debug(detail::k_log_media, "decoding " + split.path + ": " + in_place.error().text());
    }
    const auto slot = cache_slot(*job.cache_folder, key, 0);
    if (!slot)
        return SharedAudio{};
    if (auto folder = media::make_cache_folder(*job.cache_folder); !folder)
        return fail(system_error_of(folder.error()));
    auto mapped = map_slot(*slot);
    if (!mapped || *mapped)
        return mapped;
    if (plain)
        return decode_to_slot(split.path, *slot);

    SharedAudio base = base_given;
    if (!base) {
        auto made = cached_source(job, split.path, nullptr);
        if (!made)
            return made;
        base = std::move(made).value();
    }
    if (!base) {
        auto decoded = media::decode_file(split.path);
        if (!decoded)
            return fail(LoadError(decoded.error().text()));
        base = share(std::move(decoded).value());
    }
    bool changed = false;
    auto derived = derived_audio(key, split, *base, changed);
    if (!derived)
        return fail(std::move(derived).error());
    if (!changed)
        return base;
    return write_slot(*slot, *derived);
}

SharedResult source_audio(const LoaderJob& job) {
    if (job.given)
        return job.given;
    if (job.cache_folder) {
        auto cached = cached_source(job, job.key, job.base);
        if (!cached || *cached)
            return cached;
    }
    const SplitMediaKey split = split_media_key(job.key);
    SharedAudio audio = job.base;
    if (!audio) {
        auto decoded = media::decode_file(split.path);
        if (!decoded)
            return fail(LoadError(decoded.error().text()));
        audio = share(std::move(decoded).value());
    }
    bool changed = false;
    auto derived = derived_audio(job.key, split, *audio, changed);
    if (!derived)
        return fail(std::move(derived).error());
    return changed ? share(std::move(derived).value()) : audio;
}

/** The playback audio at `rate`: resampled into the decoded cache (mapped
    when there already) with a cache folder, in memory without. */
SharedResult playback_audio(const LoaderJob& job, const SharedAudio& audio) {
    if (job.cache_folder) {
        if (const auto slot = cache_slot(*job.cache_folder, job.key, job.rate)) {
            auto mapped = map_slot(*slot);
            if (!mapped || *mapped)
                return mapped;
            // A source read in place never made the folder on its way here.
            if (auto folder = media::make_cache_folder(*job.cache_folder); !folder)
                return fail(system_error_of(folder.error()));
            auto writer = media::AudioCacheWriter::create(slot->path, slot->header_key, job.rate,
                                                          media::resampled_length(audio->frames,
                                                                                  audio->sample_rate, job.rate));
            if (!writer)
                return fail(system_error_of(writer.error()));
            auto resampled = media::resample_into(*audio, job.rate, *writer);
            if (!resampled)
                return fail(LoadError(resampled.error().text()));
            auto finished = finish_cache(std::move(writer).value());
            if (audio->storage)
                audio->storage->release(0, audio->frames);
            return finished;
        }
    }
    auto resampled = resample_for_playback(*audio, job.rate);
    if (!resampled)
        return fail(LoadError(std::move(resampled).error().message));
    return share(std::move(resampled).value());
}

// The resampling of step 4, run on its own thread while the loader makes the
// peaks; falls back to the loader thread when no thread can be started.
class PlaybackResampling {
public:
    PlaybackResampling(const LoaderJob& job, SharedAudio audio) : job_(job), audio_(std::move(audio)) {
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
            return fail(LoadError("resampling panicked"));
        return std::move(result_);
    }

private:
    void run() noexcept {
        try {
            result_ = playback_audio(job_, audio_);
        } catch (...) {
            panicked_ = true;
        }
    }

    const LoaderJob& job_;
    SharedAudio audio_;
    SharedResult result_ = fail(LoadError("resampling panicked"));
    bool panicked_ = false;
    std::thread thread_;
};

SharedPeaks make_peaks(const AudioData& audio, const std::optional<std::filesystem::path>& cache) {
    if (cache) {
        // Past the size its audio gives, or not parsing, a cache is absent:
        // computed again and written over.
        auto cached = media::read_peak_file(*cache, media::peak_file_max_bytes(audio.frames, audio.channels.size()));
        if (cached)
            return std::make_shared<const Peaks>(std::move(cached).value());
    }
    auto peaks = std::make_shared<const Peaks>(media::compute_peaks(audio));
    // The pass read every page of a mapped record: let them go again, the
    // read-ahead brings back what plays.
    if (audio.storage)
        audio.storage->release(0, audio.frames);
    if (cache) {
        auto written = media::write_peak_file(*peaks, *cache);
        if (!written)
            detail::warn_with(detail::k_log_media, "cannot write peak cache " + cache->string() + ": ",
                              written.error().message);
    }
    return peaks;
}

Result<LoadedMedia, LoadError> load(const LoaderJob& job) {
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
    PlaybackResampling resampling(job, media.audio);
    if (job.make_peaks)
        media.peaks = make_peaks(*media.audio, cache);
    auto playback = resampling.join();
    if (!playback)
        return fail(std::move(playback).error());
    media.playback = std::move(playback).value();
    return media;
}

// Set once loader threads could not be started: a machine out of threads
// fails every start after, and says so once.
std::atomic<bool> g_start_failed{ false };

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
    const auto digest = key_digest(key, info, {});
    std::string name = utf8_lossy(stem);
    name.append("-").append(hex16(*digest)).append(".peaks");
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
        SlotGuard slot(job.limit.get());
        LoadResult result;
        result.key = job.key;
        result.rate = job.rate;
        try {
            auto loaded = load(job);
            if (loaded) {
                result.outcome = std::move(loaded).value();
            } else {
                result.failure = loaded.error().failure;
                result.outcome = fail(std::move(loaded).error().message);
            }
        } catch (const std::bad_alloc& error) {
            result.failure = LoadFailure::System;
            result.outcome = fail(std::string("loading failed: ") + error.what());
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
    // The thread gets its own copy, so that the job is still here to load on
    // this thread when the thread cannot start.
    try {
        std::thread([job, name = std::move(name)]() mutable {
            try {
                log::set_current_thread_name(name);
            } catch (...) {
                // An unnamed loader still loads.
            }
            run_media_load(std::move(job));
        }).detach();
        return;
    } catch (const std::system_error& error) {
        if (!g_start_failed.exchange(true, std::memory_order_relaxed) &&
            log::log_enabled(log::Level::Error, detail::k_log_media)) {
            try {
                log::error(detail::k_log_media, std::string("cannot start media loader: ") + error.what());
            } catch (...) {
                // No memory for the record either: the load below still reports.
            }
        }
    } catch (const std::bad_alloc&) {
        g_start_failed.store(true, std::memory_order_relaxed);
    }
    // No loader can run: this thread loads, without a slot (it would wait
    // for loaders that may never come). Whatever fails, the job still ends
    // with one result, so its entry does not stay Loading.
    job.limit.reset();
    run_media_load(std::move(job));
}

} // namespace orvella::engine
