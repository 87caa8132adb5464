/*
 * Keeps one entry per media key and fills it from loader jobs that report back through a shared,
 * locked channel. Adding a key or changing the sample rate starts jobs; their results wait in the
 * channel until poll matches them to entries by key and rate. The entries themselves have no lock,
 * so calls on the pool must not overlap across threads.
 */
#include "orvella/engine/media/media_pool.hpp"

#include "orvella/engine/media/media_loader.hpp"

#include "log.hpp"
#include "orvella/core/media_key.hpp"

#include <unordered_set>
#include <utility>

namespace orvella::engine {

void LoadResultChannel::send(LoadResult result) {
    std::lock_guard lock(mutex_);
    if (!closed_)
        results_.push_back(std::move(result));
}

std::vector<LoadResult> LoadResultChannel::take_all() {
    std::lock_guard lock(mutex_);
    std::vector<LoadResult> taken(std::make_move_iterator(results_.begin()),
                                  std::make_move_iterator(results_.end()));
    results_.clear();
    return taken;
}

// Jobs share ownership of the channel, so it can outlive the pool. A send after closing takes the
// lock, sees closed_ and drops its result.
void LoadResultChannel::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    results_.clear();
}

MediaPool::MediaPool(std::uint32_t sample_rate, std::optional<std::filesystem::path> peaks_folder,
                     LoaderStarter starter)
    : sample_rate_(sample_rate), peaks_folder_(std::move(peaks_folder)),
      channel_(std::make_shared<LoadResultChannel>()),
      starter_(starter ? std::move(starter) : LoaderStarter(start_loader_thread)) {}

MediaPool::~MediaPool() {
    channel_->close();
}

void MediaPool::add(std::string_view key) {
    if (entries_.find(key) != entries_.end())
        return;
    const auto [it, inserted] = entries_.emplace(std::string(key), MediaEntry{});
    it->second.rate = sample_rate_;
    spawn_loader(it->first, nullptr);
}

// A load already running is not stopped. Its result finds no entry in poll and is dropped, unless
// the key was added again at the same rate, in which case it is applied.
void MediaPool::remove(std::string_view key) {
    if (const auto it = entries_.find(key); it != entries_.end())
        entries_.erase(it);
}

void MediaPool::sync(std::span<const std::string> keys) {
    const std::unordered_set<std::string_view, MediaKeyHash, MediaKeyEqual> wanted(keys.begin(),
                                                                                  keys.end());
    // Erasing comes first, so a derived key added below cannot borrow audio from a base that is no
    // longer wanted. Entries that stay keep their audio, and duplicate keys fall out in add.
    std::erase_if(entries_, [&](const auto& item) { return !wanted.contains(item.first); });
    for (const std::string& key : keys)
        add(key);
}

bool MediaPool::poll() {
    bool applied = false;
    for (LoadResult& result : channel_->take_all()) {
        const auto it = entries_.find(result.key);
        if (it == entries_.end())
            continue;
        MediaEntry& entry = it->second;
        // The rate tells stale results apart: after a change from 44100 to 48000 the entry holds
        // 48000, so a late 44100 result is skipped and the reload's result is awaited.
        if (entry.rate != result.rate)
            continue;
        applied = true;
        if (result.outcome.ok()) {
            LoadedMedia& media = result.outcome.value();
            entry.audio = std::move(media.audio);
            entry.playback = std::move(media.playback);
            entry.peaks = std::move(media.peaks);
            entry.state = LoadState::Ready;
            entry.error.clear();
            entry.failure = LoadFailure::Media;
        } else {
            entry.error = std::move(result.outcome).error().message;
            entry.state = LoadState::Failed;
            entry.failure = result.failure;
            // An earlier recorded system failure is not overwritten, so the first key and message
            // stay.
            if (entry.failure == LoadFailure::System && !system_failure_)
                system_failure_ = std::pair{ it->first, entry.error };
            detail::warn_with(detail::k_log_media, "cannot load " + it->first + ": ", entry.error);
        }
    }
    // One step per call however many results were applied; failures count as well.
    if (applied)
        ++revision_;
    return applied;
}

void MediaPool::set_sample_rate(std::uint32_t rate) {
    if (rate == 0 || rate == sample_rate_)
        return;
    sample_rate_ = rate;
    std::vector<std::pair<std::string, SharedAudio>> reload;
    for (auto& [key, entry] : entries_) {
        // Failed entries are not retried and keep their old rate.
        if (entry.state == LoadState::Failed || entry.rate == rate)
            continue;
        entry.rate = rate;
        // Playback audio belongs to the old rate and goes at once, while the decoded audio stays
        // and is handed to the new job. If decoding had not finished, that audio is null and the
        // job starts from the key again.
        entry.playback.reset();
        entry.state = LoadState::Loading;
        reload.emplace_back(key, entry.audio);
    }
    for (auto& [key, audio] : reload)
        spawn_loader(key, std::move(audio));
    ++revision_;
}

void MediaPool::spawn_loader(const std::string& key, SharedAudio given) {
    LoaderJob job;
    job.key = key;
    if (!given) {
        // A derived key reuses the decoded file when the pool holds it.
        const std::string base = split_media_key(key).path;
        // A key equal to its own path is not derived and has no base to look up. A base that is
        // still loading has no audio yet, so job.base stays unset.
        if (!MediaKeyEqual{}(base, key))
            if (const auto it = entries_.find(base); it != entries_.end() && it->second.audio)
                job.base = it->second.audio;
    }
    job.given = std::move(given);
    job.rate = sample_rate_;
    job.peaks_folder = peaks_folder_;
    job.cache_folder = cache_folder_;
    job.make_peaks = make_peaks_;
    job.results = channel_;
    job.limit = limit_ ? limit_ : LoaderLimit::process_wide();
    starter_(std::move(job));
}

// Only jobs started after this call use the new limit; earlier ones keep the one they were given.
void MediaPool::use_offline_loader_limit() {
    limit_ = std::make_shared<LoaderLimit>(offline_loader_limit_for(usable_processors()));
}

bool MediaPool::any_loading() const noexcept {
    for (const auto& [key, entry] : entries_)
        if (entry.state == LoadState::Loading)
            return true;
    return false;
}

// The pointer leads into the pool's own entry, so it must not be used after remove or sync erases
// the key.
const MediaEntry* MediaPool::entry(std::string_view key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

SharedAudio MediaPool::audio(std::string_view key) const {
    const MediaEntry* found = entry(key);
    return found ? found->audio : nullptr;
}

SharedAudio MediaPool::playback_audio(std::string_view key) const {
    const MediaEntry* found = entry(key);
    return found ? found->playback : nullptr;
}

SharedPeaks MediaPool::peaks(std::string_view key) const {
    const MediaEntry* found = entry(key);
    return found ? found->peaks : nullptr;
}

SharedAudio clip_playback_audio(const MediaPool& pool, const Project& project,
                                const std::optional<std::filesystem::path>& project_file,
                                const Clip& clip) {
    const auto key = clip_media_path(project, project_file, clip);
    if (!key)
        return nullptr;
    if (SharedAudio audio = pool.playback_audio(*key))
        return audio;
    // Without edits the plain key would be the same one just tried.
    if (!clip.edits)
        return nullptr;
    // While the edited variant renders, the clip plays its unedited media.
    Clip plain = clip;
    plain.edits.reset();
    const auto plain_key = clip_media_path(project, project_file, plain);
    return plain_key ? pool.playback_audio(*plain_key) : nullptr;
}

} // namespace orvella::engine
