#pragma once
/** Decoded audio: the currency of the media subsystem.

    An AudioData is a read-only view of planar 32-bit float samples, one span
    per channel, all of the same length, and the sample rate. The samples live
    either in memory the record owns (small sources, renders, tests) or in a
    cache file mapped read-only (audio_cache.hpp); readers cannot tell the
    two apart. A record never changes once built and is shared read-only
    between threads (media pool, clip players, editors, encoders) through a
    std::shared_ptr<const AudioData>; the last holder releases the samples,
    which for a mapping means an munmap, so the audio thread hands its records
    back instead of dropping them.  [any] */

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvella::media {

/** One channel's samples: a span that also compares with another channel
    or with a plain array by value.  [any] */
class ChannelSpan : public std::span<const float> {
public:
    using std::span<const float>::span;
    ChannelSpan(std::span<const float> samples) noexcept : std::span<const float>(samples) {}

    /** An owned copy of the samples.  [any] */
    std::vector<float> to_vector() const { return { begin(), end() }; }
    /** The same copy where an array is wanted (code written for owned
        channels); never in a path that only reads.  [any] */
    operator std::vector<float>() const { return to_vector(); }

    friend bool operator==(ChannelSpan a, ChannelSpan b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(ChannelSpan a, const std::vector<float>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

/** The channels of a record: spans, copied out whole where arrays are
    wanted and compared with arrays by value.  [any] */
class ChannelList : public std::vector<ChannelSpan> {
public:
    using std::vector<ChannelSpan>::vector;
    operator std::vector<std::vector<float>>() const {
        return { begin(), end() };
    }
    friend bool operator==(const ChannelList& a, const ChannelList& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const ChannelList& a, const std::vector<std::vector<float>>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](ChannelSpan x, const std::vector<float>& y) { return x == y; });
    }
};

/** Which stretches of a mapped record are known to be in memory, in chunks of
    k_resident_chunk_frames frames of every channel. The read-ahead side sets
    a chunk's bit once it made the chunk's pages resident and clears it before
    it lets them go; a live player reads only chunks whose bits are set, so it
    never waits for the disk. Owned records have none: always resident.  [any] */
class Residency {
public:
    static constexpr std::uint64_t k_chunk_frames = 8192;

    explicit Residency(std::uint64_t frames);
    Residency(const Residency&) = delete;
    Residency& operator=(const Residency&) = delete;

    /** Whether every chunk touching [first, end) is marked.  [audio] */
    bool covers(std::uint64_t first, std::uint64_t end) const noexcept;
    void mark(std::uint64_t chunk) noexcept;
    void unmark(std::uint64_t chunk) noexcept;
    bool marked(std::uint64_t chunk) const noexcept;
    std::uint64_t chunk_count() const noexcept { return chunks_; }

private:
    std::uint64_t chunks_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> bits_;
};

/** What keeps a record's samples alive: owned arrays or a mapped cache file.
    Destroyed by the last record that shares it.  [any] */
class AudioStorage {
public:
    virtual ~AudioStorage() = default;
    /** The mapping's residency, none for owned memory.  [any] */
    virtual Residency* residency() const noexcept { return nullptr; }
    /** Tells the system that [first, end) frames of every channel will be
        read soon (no-op for owned memory). Never on the audio thread.  [worker] */
    virtual void will_need(std::uint64_t first, std::uint64_t end) const noexcept {
        (void)first;
        (void)end;
    }
    /** Lets the pages of [first, end) go from this process; the next read
        finds them in the page cache or on disk again. Never on the audio
        thread.  [worker] */
    virtual void release(std::uint64_t first, std::uint64_t end) const noexcept {
        (void)first;
        (void)end;
    }
    /** Reads one value of every page of [first, end) so that they are
        resident when this returns. Never on the audio thread.  [worker] */
    virtual void touch(std::uint64_t first, std::uint64_t end) const noexcept {
        (void)first;
        (void)end;
    }
};

struct AudioData {
    /** One span per channel in the decoder's order; nominal full scale is
        -1.0 to +1.0, values beyond it are kept. */
    ChannelList channels;
    /** Samples per channel; every span in `channels` has this length. */
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;
    /** Holds the samples the spans point into. */
    std::shared_ptr<const AudioStorage> storage;

    /** Builds a record owning its channels, of possibly different lengths:
        shorter channels are padded with silence at their end up to the
        longest one, and each array's storage is trimmed to its length.
        Never fails.  [any] */
    static AudioData create(std::vector<std::vector<float>> channels, std::uint32_t sample_rate);

    /** A record over samples that `storage` keeps alive.  [any] */
    static AudioData view(ChannelList channels, std::uint64_t frames, std::uint32_t sample_rate,
                          std::shared_ptr<const AudioStorage> storage);

    /** Owned copies of every channel.  [any] */
    std::vector<std::vector<float>> copy_channels() const;
    /** The channels as arrays to change: moved out of a record that alone
        owns them (a render's result), copied otherwise. The record is left
        empty.  [any] */
    std::vector<std::vector<float>> take_channels() &&;

    std::size_t channel_count() const noexcept { return channels.size(); }

    /** The residency of a mapped record; none when owned.  [any] */
    const Residency* residency() const noexcept { return storage ? storage->residency() : nullptr; }

    /** Whether frames [first, end) can be read without waiting for the disk
        as far as the read-ahead knows: always for owned records.  [audio] */
    bool resident(std::uint64_t first, std::uint64_t end) const noexcept {
        const Residency* r = residency();
        return r == nullptr || r->covers(first, end);
    }

    /** Same rate, same frame count and the same samples, bit for bit as
        floats compare, wherever they live.  [any] */
    friend bool operator==(const AudioData& a, const AudioData& b) noexcept {
        return a.frames == b.frames && a.sample_rate == b.sample_rate && a.channels == b.channels;
    }
};

} // namespace orvella::media
