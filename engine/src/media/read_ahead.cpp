#include "orvella/engine/media/read_ahead.hpp"

#include "log.hpp"

#include <algorithm>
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
    apply({}, false);
}

void ResidentSet::apply(std::span<const ResidentRange> ranges, bool ask, const std::atomic<bool>* newer) {
    const bool mark = readers_ == Readers::Live;
    std::map<const void*, Held> wanted;
    std::map<const void*, Held> asking;
    for (const ResidentRange& range : ranges) {
        if (!range.media || !range.media->storage || range.first >= range.end || (range.ask_only && mark))
            continue;
        Held& held = (range.ask_only ? asking : wanted)[range.media->storage.get()];
        held.media = range.media;
        held.chunks.emplace_back(range.first / k_chunk, (range.end + k_chunk - 1) / k_chunk);
    }
    for (auto* records : { &wanted, &asking })
        for (auto& [storage, held] : *records)
            held.chunks = normalized(std::move(held.chunks));

    // Released first, so that the new stretches never wait behind old ones.
    for (auto& [storage, old] : held_) {
        if (!lets_go_)
            break;
        const auto it = wanted.find(storage);
        const Chunks gone = it == wanted.end() ? old.chunks : subtract(old.chunks, it->second.chunks);
        const media::AudioStorage& store = *old.media->storage;
        media::Residency* residency = store.residency();
        for (const auto& [a, b] : gone) {
            if (mark && residency != nullptr)
                for (std::uint64_t c = a; c < b; ++c)
                    residency->unmark(c);
            store.release(a * k_chunk, b * k_chunk);
        }
    }
    if (ask && !mark) {
        const bool asked = bring_in(wanted, asking, newer);
        asked_.clear();
        if (asked)
            for (auto& [storage, held] : asking)
                asked_.emplace(storage, std::move(held.chunks));
    }
    for (auto& [storage, now] : wanted) {
        if (!ask || !mark)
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

bool ResidentSet::bring_in(const std::map<const void*, Held>& wanted, const std::map<const void*, Held>& asking,
                           const std::atomic<bool>* newer) const {
    // What is new of every record is asked for before any is mapped in: the
    // system then reads the tracks side by side instead of one fault after
    // another, and ahead of the players, whose faults would read it in
    // large pieces that stay mapped past the releases. Mapped in here, the
    // pages cost the render's threads no fault. Once another want waits,
    // what is left is read when it is reached: the letting go it brings
    // must not wait behind a disk slow to answer.
    std::vector<ResidentRange> fresh, asks;
    const auto add = [](std::vector<ResidentRange>& to, const SharedAudio& media, const Chunks& chunks) {
        for (const auto& [a, b] : chunks)
            to.push_back({ media, a * k_chunk, b * k_chunk });
    };
    for (const auto& [storage, now] : wanted) {
        const auto held = held_.find(storage);
        const Chunks chunks = held == held_.end() ? now.chunks : subtract(now.chunks, held->second.chunks);
        add(fresh, now.media, chunks);
        // What the last want asked for is on its way: asked again, every
        // page of it still being read would be looked up once more.
        const auto asked = asked_.find(storage);
        add(asks, now.media, asked == asked_.end() ? chunks : subtract(chunks, asked->second));
    }
    // Then what the next want will map in, before this mapping in waits
    // for the disk: it is read meanwhile, and that mapping in finds it read.
    for (const auto& [storage, next] : asking)
        add(asks, next.media, next.chunks);
    const auto waits = [newer] { return newer != nullptr && newer->load(std::memory_order_relaxed); };
    for (const ResidentRange& r : asks) {
        if (waits())
            return false;
        r.media->storage->will_need(r.first, r.end);
    }
    for (const ResidentRange& r : fresh) {
        if (waits())
            return true;
        r.media->storage->map_in(r.first, r.end);
    }
    return true;
}

ReadAhead::~ReadAhead() {
    stop_and_join(mutex_, stop_, wake_, thread_);
}

void ReadAhead::want(std::vector<ResidentRange> ranges) {
    {
        std::lock_guard lock(mutex_);
        if (failed_)
            return;
        pending_.clear();
        pending_.push_back(std::move(ranges));
        newer_.store(true, std::memory_order_relaxed);
        ++asked_;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error& error) {
                failed_ = true;
                pending_.clear();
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
    // Offline, the render's thread lets go of what its players passed.
    ResidentSet set(readers_, readers_ == Readers::Live);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
        if (stop_)
            break;
        std::vector<std::vector<ResidentRange>> wants = std::move(pending_);
        pending_.clear();
        newer_.store(false, std::memory_order_relaxed);
        const std::uint64_t asked = asked_;
        lock.unlock();
        try {
            const std::atomic<bool>* newer = readers_ == Readers::Offline ? &newer_ : nullptr;
            for (std::size_t i = 0; i < wants.size(); ++i)
                set.apply(wants[i], i + 1 == wants.size(), newer);
        } catch (...) {
            // Out of memory for the bookkeeping: the system keeps the pages.
        }
        wants.clear();
        lock.lock();
        applied_ = asked;
    }
    lock.unlock();
    // `set` releases all it held as it goes, on this thread.
}

namespace {

// What an offline render holds of each reach: from a second behind the
// block (the block in flight stays mapped) to two seconds ahead, brought in
// a second at a time. The start moves on four seconds at a time, in one
// release of the record's pages, each reach at its own moment: together
// they hold about two of those seconds behind, not four all at once.
constexpr std::uint64_t k_offline_ahead_seconds = 2;
constexpr std::uint64_t k_offline_let_go_seconds = 4;
// A fresh render reads its inputs at the pace the system fills its cache
// for the threads asking: two read a render's disk in four fifths of the
// time one does; more spend their time waiting on each other's locks.
constexpr std::size_t k_offline_read_ahead_threads = 2;

} // namespace

OfflineReadAhead::OfflineReadAhead(std::vector<MediaReach> reaches, std::uint32_t sample_rate)
    : reaches_(std::move(reaches)), ahead_(std::uint64_t{ sample_rate } * k_offline_ahead_seconds),
      step_(std::max<std::uint64_t>(sample_rate, 1)),
      let_go_(std::max<std::uint64_t>(std::uint64_t{ sample_rate } * k_offline_let_go_seconds, 1)) {
    std::erase_if(reaches_, [](const MediaReach& r) { return !r.media || r.media->residency() == nullptr; });
    for (std::size_t i = 0; i < std::min(k_offline_read_ahead_threads, reaches_.size()); ++i)
        threads_.emplace_back(Readers::Offline);
}

void OfflineReadAhead::advance(std::uint64_t position) {
    if (reaches_.empty())
        return;
    if (last_ && position >= *last_ && position - *last_ < step_)
        return;
    last_ = position;
    const std::uint64_t behind = position > step_ ? position - step_ : 0;
    std::vector<ResidentRange> ranges;
    std::vector<std::vector<ResidentRange>> shares(threads_.size());
    for (std::size_t i = 0; i < reaches_.size(); ++i) {
        const std::uint64_t phase = let_go_ * i / reaches_.size();
        const std::uint64_t moved = (behind + phase) / let_go_ * let_go_;
        const std::uint64_t from = moved > phase ? moved - phase : 0;
        const std::vector<ResidentRange> reach
            = ranges_ahead({ &reaches_[i], 1 }, from, position - from + ahead_, std::nullopt);
        ranges.insert(ranges.end(), reach.begin(), reach.end());
        auto& share = shares[i % shares.size()];
        share.insert(share.end(), reach.begin(), reach.end());
        // The second past the window is only asked of the system: mapping
        // in what it had just asked for, each thread waited for the disk
        // while the render caught up with it and read the pages itself.
        for (ResidentRange next : ranges_ahead({ &reaches_[i], 1 }, position + ahead_, step_, std::nullopt)) {
            next.ask_only = true;
            share.push_back(std::move(next));
        }
    }
    // Let go here, between blocks: from the read-ahead thread, each letting
    // go interrupted the processors running the render to make them forget
    // the pages, where here it only costs this one what it costs.
    try {
        behind_.apply(ranges, false);
    } catch (...) {
        // Out of memory for the bookkeeping: the system keeps the pages.
    }
    for (std::size_t k = 0; k < threads_.size(); ++k)
        threads_[k].want(std::move(shares[k]));
}

} // namespace orvella::engine
