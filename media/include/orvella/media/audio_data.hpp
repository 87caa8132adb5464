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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace orvella::media {

namespace detail {
inline constexpr std::ptrdiff_t k_sample_bytes = sizeof(float);
/** A sample at any byte: a byte copy, which compiles to a plain load. */
inline float load_sample(const unsigned char* at) noexcept {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
} // namespace detail

/** A channel's samples as a span of floats, for code that takes one (the
    processors and analysers of `dsp`): the channel's own samples where they
    sit at a float's alignment, as in every record but a file read in place
    whose samples start at an odd byte, else a copy held here. Movable, not
    copyable: the span may point into the copy.  [any] */
class ChannelFloats {
public:
    ChannelFloats(ChannelFloats&&) noexcept = default;
    ChannelFloats& operator=(ChannelFloats&&) noexcept = default;
    ChannelFloats(const ChannelFloats&) = delete;
    ChannelFloats& operator=(const ChannelFloats&) = delete;

    std::span<const float> span() const noexcept { return span_; }
    operator std::span<const float>() const noexcept { return span_; }

private:
    friend class ChannelSpan;
    ChannelFloats() noexcept = default;
    std::vector<float> copy_;
    std::span<const float> span_;
};

/** One channel's samples, read by value. A WAV file read in place may hold
    its samples at any byte of the file (a data chunk 58 bytes in), so a
    channel never hands out a `float*`: an unaligned one would be undefined
    behaviour to read. Every read goes through a byte copy, which compiles to
    a plain load; a block is read at once with `copy_to`. It compares with
    another channel or with a plain array by value.  [any] */
class ChannelSpan {
public:
    /** The samples one after the other, by value; random access.  [any] */
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = float;
        using difference_type = std::ptrdiff_t;
        using reference = float;
        using pointer = void;

        Iterator() noexcept = default;
        float operator*() const noexcept { return detail::load_sample(at_); }
        float operator[](difference_type i) const noexcept {
            return detail::load_sample(at_ + i * detail::k_sample_bytes);
        }
        Iterator& operator++() noexcept { at_ += detail::k_sample_bytes; return *this; }
        Iterator operator++(int) noexcept { Iterator was = *this; at_ += detail::k_sample_bytes; return was; }
        Iterator& operator--() noexcept { at_ -= detail::k_sample_bytes; return *this; }
        Iterator operator--(int) noexcept { Iterator was = *this; at_ -= detail::k_sample_bytes; return was; }
        Iterator& operator+=(difference_type n) noexcept { at_ += n * detail::k_sample_bytes; return *this; }
        Iterator& operator-=(difference_type n) noexcept { at_ -= n * detail::k_sample_bytes; return *this; }
        friend Iterator operator+(Iterator i, difference_type n) noexcept { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) noexcept { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) noexcept { return i -= n; }
        friend difference_type operator-(Iterator a, Iterator b) noexcept {
            return (a.at_ - b.at_) / detail::k_sample_bytes;
        }
        friend bool operator==(Iterator a, Iterator b) noexcept { return a.at_ == b.at_; }
        friend auto operator<=>(Iterator a, Iterator b) noexcept { return a.at_ <=> b.at_; }

    private:
        friend class ChannelSpan;
        explicit Iterator(const unsigned char* at) noexcept : at_(at) {}
        const unsigned char* at_ = nullptr;
    };

    ChannelSpan() noexcept = default;
    /** Samples at a float's own alignment: owned arrays, cache files.  [any] */
    ChannelSpan(const float* samples, std::size_t count) noexcept
        : bytes_(reinterpret_cast<const unsigned char*>(samples)), size_(count) {}
    ChannelSpan(std::span<const float> samples) noexcept : ChannelSpan(samples.data(), samples.size()) {}
    ChannelSpan(const std::vector<float>& samples) noexcept : ChannelSpan(samples.data(), samples.size()) {}
    /** `count` little-endian floats from `first`, at any byte.  [any] */
    static ChannelSpan at_bytes(const void* first, std::size_t count) noexcept {
        ChannelSpan span;
        span.bytes_ = static_cast<const unsigned char*>(first);
        span.size_ = count;
        return span;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    float operator[](std::size_t i) const noexcept { return detail::load_sample(bytes_ + i * detail::k_sample_bytes); }
    float front() const noexcept { return (*this)[0]; }
    float back() const noexcept { return (*this)[size_ - 1]; }
    Iterator begin() const noexcept { return Iterator(bytes_); }
    Iterator end() const noexcept { return Iterator(bytes_ + size_ * detail::k_sample_bytes); }

    /** `count` samples from `offset` (to the end without a count).  [any] */
    ChannelSpan subspan(std::size_t offset, std::size_t count = std::dynamic_extent) const noexcept {
        const std::size_t n = count == std::dynamic_extent ? size_ - offset : count;
        return at_bytes(bytes_ + offset * detail::k_sample_bytes, n);
    }
    ChannelSpan first(std::size_t count) const noexcept { return subspan(0, count); }
    ChannelSpan last(std::size_t count) const noexcept { return subspan(size_ - count, count); }

    /** The samples as floats in memory: the channel's own or a copy.  [any] */
    ChannelFloats floats() const {
        ChannelFloats out;
        if (reinterpret_cast<std::uintptr_t>(bytes_) % alignof(float) == 0) {
            out.span_ = { reinterpret_cast<const float*>(bytes_), size_ };
        } else {
            out.copy_ = to_vector();
            out.span_ = out.copy_;
        }
        return out;
    }

    /** The samples' bytes, for byte copies (a file write).  [any] */
    const void* bytes() const noexcept { return bytes_; }
    std::size_t size_bytes() const noexcept { return size_ * sizeof(float); }

    /** Copies the first `out.size()` samples into `out`, which must not be
        longer than the channel.  [any] */
    void copy_to(std::span<float> out) const noexcept {
        if (!out.empty())
            std::memcpy(out.data(), bytes_, out.size() * detail::k_sample_bytes);
    }

    /** An owned copy of the samples.  [any] */
    std::vector<float> to_vector() const {
        std::vector<float> copy(size_);
        copy_to(copy);
        return copy;
    }
    /** The same copy where an array is wanted (code written for owned
        channels); never in a path that only reads.  [any] */
    operator std::vector<float>() const { return to_vector(); }

    friend bool operator==(ChannelSpan a, ChannelSpan b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(ChannelSpan a, const std::vector<float>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    const unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

/** The channels of a record: spans, copied out whole where arrays are
    wanted and compared with arrays by value.  [any] */
class ChannelList : public std::vector<ChannelSpan> {
public:
    using std::vector<ChannelSpan>::vector;
    operator std::vector<std::vector<float>>() const {
        return { begin(), end() };
    }
    /** Every channel as floats in memory (ChannelSpan::floats).  [any] */
    std::vector<ChannelFloats> floats() const {
        std::vector<ChannelFloats> out;
        out.reserve(size());
        for (const ChannelSpan& channel : *this)
            out.push_back(channel.floats());
        return out;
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
        read soon, so that it reads in what it does not hold, without
        waiting for it (no-op for owned memory). Never on the audio
        thread.  [worker] */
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
    /** Maps [first, end) of every channel into this process at the least
        cost: one read every 64 KiB, around which the system maps the pages
        it holds with the one that faulted (any it leaves out fault in when
        they are read). Never on the audio thread.  [worker] */
    virtual void map_in(std::uint64_t first, std::uint64_t end) const noexcept {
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
