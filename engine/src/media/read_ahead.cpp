#include "orvella/engine/media/read_ahead.hpp"

#include "log.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>

namespace orvella::engine {
namespace {

using Chunks = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
constexpr std::uint64_t k_chunk = media::Residency::k_chunk_frames;

// Sorted, merged.
Chunks normalized(Chunks chunks) {
    std::sort(chunks.begin(), chunks.end());
    Chunks out;
    for (const auto& [a, b] : chunks) {
        if (a >= b)
            continue;
        if (!out.empty() && a <= out.back().second)
            out.back().second = std::max(out.back().second, b);
        else
            out.emplace_back(a, b);
    }
    return out;
}

// a − b, both sorted and merged.
Chunks subtract(const Chunks& a, const Chunks& b) {
    Chunks out;
    std::size_t j = 0;
    for (auto [first, end] : a) {
        while (j < b.size() && b[j].second <= first)
            ++j;
        std::size_t k = j;
        while (first < end) {
            if (k == b.size() || b[k].first >= end) {
                out.emplace_back(first, end);
                break;
            }
            if (b[k].first > first)
                out.emplace_back(first, b[k].first);
            first = std::max(first, b[k].second);
            ++k;
        }
    }
    return out;
}

// Asks a thread waiting on `wake` to stop, and waits for it.
void stop_and_join(std::mutex& mutex, bool& stop, std::condition_variable& wake, std::thread& thread) {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_one();
    if (thread.joinable())
        thread.join();
}

} // namespace

std::vector<ResidentRange> ranges_ahead(std::span<const MediaReach> reaches, std::uint64_t position,
                                        std::uint64_t window,
                                        std::optional<std::pair<std::uint64_t, std::uint64_t>> loop) {
    // The stretches of the timeline the players will play: one, or two when
    // the loop wraps within the window.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    if (loop && loop->first < loop->second && position < loop->second && position + window > loop->second) {
        spans.emplace_back(position, loop->second);
        const std::uint64_t rest = position + window - loop->second;
        spans.emplace_back(loop->first, loop->first + std::min(rest, loop->second - loop->first));
    } else {
        spans.emplace_back(position, position + window);
    }
    std::vector<ResidentRange> ranges;
    for (const MediaReach& reach : reaches) {
        if (!reach.media || reach.media->residency() == nullptr)
            continue;
        for (const auto& [from, to] : spans) {
            const std::uint64_t a = std::max(from, reach.start);
            const std::uint64_t b = std::min(to, reach.start + reach.length);
            if (a >= b)
                continue;
            const std::uint64_t first = reach.offset + (a - reach.start);
            const std::uint64_t end = std::min(reach.offset + (b - reach.start), reach.media->frames);
            if (first < end)
                ranges.push_back({ reach.media, first, end });
        }
    }
    return ranges;
}

ResidentSet::~ResidentSet() {
    apply({}, true);
}

void ResidentSet::apply(std::span<const ResidentRange> ranges, bool mark) {
    update(ranges, mark, nullptr);
}

std::vector<ResidentRange> ResidentSet::hold(std::span<const ResidentRange> ranges) {
    std::vector<ResidentRange> gone;
    update(ranges, false, &gone);
    return gone;
}

void ResidentSet::update(std::span<const ResidentRange> ranges, bool mark, std::vector<ResidentRange>* gone_out) {
    std::map<const void*, Held> wanted;
    for (const ResidentRange& range : ranges) {
        if (!range.media || !range.media->storage || range.first >= range.end)
            continue;
        Held& held = wanted[range.media->storage.get()];
        held.media = range.media;
        held.chunks.emplace_back(range.first / k_chunk, (range.end + k_chunk - 1) / k_chunk);
    }
    for (auto& [storage, held] : wanted)
        held.chunks = normalized(std::move(held.chunks));

    // Released first, so that the new stretches never wait behind old ones.
    for (auto& [storage, old] : held_) {
        const auto it = wanted.find(storage);
        const Chunks gone = it == wanted.end() ? old.chunks : subtract(old.chunks, it->second.chunks);
        const media::AudioStorage& store = *old.media->storage;
        media::Residency* residency = store.residency();
        for (const auto& [a, b] : gone) {
            if (mark && residency != nullptr)
                for (std::uint64_t c = a; c < b; ++c)
                    residency->unmark(c);
            if (gone_out != nullptr)
                gone_out->push_back({ old.media, a * k_chunk, b * k_chunk });
            else
                store.release(a * k_chunk, b * k_chunk);
        }
    }
    for (auto& [storage, now] : wanted) {
        if (!mark)
            break;
        const auto it = held_.find(storage);
        const Chunks fresh = it == held_.end() ? now.chunks : subtract(now.chunks, it->second.chunks);
        const media::AudioStorage& store = *now.media->storage;
        for (const auto& [a, b] : fresh)
            store.will_need(a * k_chunk, b * k_chunk);
        media::Residency* residency = store.residency();
        for (const auto& [a, b] : fresh) {
            store.touch(a * k_chunk, b * k_chunk);
            if (residency != nullptr)
                for (std::uint64_t c = a; c < b; ++c)
                    residency->mark(c);
        }
    }
    // The records no longer wanted are dropped here, on this thread: for the
    // last holder of a mapping that is its munmap.
    held_ = std::move(wanted);
}

ReadAhead::~ReadAhead() {
    stop_and_join(mutex_, stop_, wake_, thread_);
}

void ReadAhead::want(std::vector<ResidentRange> ranges) {
    {
        std::lock_guard lock(mutex_);
        if (failed_)
            return;
        pending_ = std::move(ranges);
        ++asked_;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error& error) {
                failed_ = true;
                pending_.reset();
                applied_ = asked_;
                detail::warn_with(detail::k_log_media, "cannot start media read-ahead: ", error.what());
                return;
            }
        }
    }
    wake_.notify_one();
}

bool ReadAhead::settled() const {
    std::lock_guard lock(mutex_);
    return applied_ == asked_;
}

void ReadAhead::run() {
    try {
        log::set_current_thread_name("orvella-read-ahead");
    } catch (...) {
        // An unnamed read-ahead still reads ahead.
    }
    ResidentSet set;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || pending_.has_value(); });
        if (stop_)
            break;
        std::vector<ResidentRange> ranges = std::move(*pending_);
        pending_.reset();
        const std::uint64_t asked = asked_;
        lock.unlock();
        try {
            set.apply(ranges, true);
        } catch (...) {
            // Out of memory for the bookkeeping: the system keeps the pages.
        }
        ranges.clear();
        lock.lock();
        applied_ = asked;
    }
    lock.unlock();
    // `set` releases all it held as it goes, on this thread.
}

OfflineReadAhead::OfflineReadAhead(std::vector<MediaReach> reaches, std::uint32_t sample_rate)
    : reaches_(std::move(reaches)), window_(std::uint64_t{ sample_rate } * 3), step_(sample_rate) {
    std::erase_if(reaches_, [](const MediaReach& r) { return !r.media || r.media->residency() == nullptr; });
}

OfflineReadAhead::~OfflineReadAhead() {
    try {
        let_go(set_.hold({}));
    } catch (...) {
        // No memory for the list: the set lets go of what it holds as it goes.
    }
    stop_and_join(mutex_, stop_, wake_, thread_);
}

void OfflineReadAhead::let_go(std::vector<ResidentRange> gone) {
    if (gone.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        if (!thread_failed_ && !thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error& error) {
                thread_failed_ = true;
                detail::warn_with(detail::k_log_media, "cannot start media read-ahead: ", error.what());
            }
        }
        if (!thread_failed_) {
            // Appended, never replaced: a range skipped would stay resident.
            gone_.insert(gone_.end(), std::make_move_iterator(gone.begin()), std::make_move_iterator(gone.end()));
            gone.clear();
        }
    }
    wake_.notify_one();
    for (const ResidentRange& r : gone)
        r.media->storage->release(r.first, r.end);
}

void OfflineReadAhead::run() {
    try {
        log::set_current_thread_name("orvella-read-ahead");
    } catch (...) {
        // An unnamed thread lets go all the same.
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !gone_.empty(); });
        if (gone_.empty())
            break;
        std::vector<ResidentRange> gone = std::move(gone_);
        gone_.clear();
        lock.unlock();
        // The last holder of a mapping drops it here: its munmap runs on
        // this thread too.
        for (const ResidentRange& r : gone)
            r.media->storage->release(r.first, r.end);
        gone.clear();
        lock.lock();
    }
}

void OfflineReadAhead::advance(std::uint64_t position) {
    if (reaches_.empty())
        return;
    if (last_ && position >= *last_ && position - *last_ < step_)
        return;
    last_ = position;
    // From a second behind: the block in flight stays mapped.
    const std::uint64_t from = position > step_ ? position - step_ : 0;
    let_go(set_.hold(ranges_ahead(reaches_, from, window_ + (position - from), std::nullopt)));
}

} // namespace orvella::engine
