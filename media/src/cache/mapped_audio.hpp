#pragma once
// The storage of records whose samples are read from a file mapped
// read-only: the decoded cache's files and WAV files read in place. A
// mapping of a file that another program may cut short (a WAV file read in
// place) is guarded: a read past the file's new end finds silence instead of
// ending the process, and the record says so in the log once, off the audio
// thread.  [any] records, [worker] the calls of AudioStorage

#include <orvella/media/audio_data.hpp>

#include "cache/truncation_guard.hpp"

#include <atomic>
#include <cstdint>
#include <string>

namespace orvella::media {

inline constexpr std::uint64_t k_page_bytes = 4096;

/** A file mapped read-only; unmapped by the last record holding it. Channel
    c starts `header + c * stride` samples into the file's bytes. */
class MappedAudio final : public AudioStorage {
public:
    /** Takes over the mapping [base, base + bytes). With a `guarded_name`
        (the file's path, for the warning) the mapping is registered with the
        truncation guard; when the guard has no room the caller gets
        `guarded() == false` and should not read the file in place.  [worker] */
    MappedAudio(void* base, std::uint64_t bytes, std::uint64_t header_bytes, std::uint64_t stride,
                std::size_t channels, std::uint64_t frames, std::string guarded_name = {});
    ~MappedAudio() override;
    MappedAudio(const MappedAudio&) = delete;
    MappedAudio& operator=(const MappedAudio&) = delete;

    /** Channel c's samples; at any byte of the file, so read by value.  [any] */
    ChannelSpan channel(std::size_t c) const noexcept {
        return ChannelSpan::at_bytes(base_ + header_ + c * stride_ * sizeof(float), static_cast<std::size_t>(frames_));
    }
    bool guarded() const noexcept { return guard_ >= 0; }

    Residency* residency() const noexcept override { return &residency_; }
    void will_need(std::uint64_t first, std::uint64_t end) const noexcept override;
    void release(std::uint64_t first, std::uint64_t end) const noexcept override;
    void touch(std::uint64_t first, std::uint64_t end) const noexcept override;
    void map_in(std::uint64_t first, std::uint64_t end) const noexcept override;

private:
    template <class Call>
    void each_range(std::uint64_t first, std::uint64_t end, bool outward, Call call) const noexcept;
    /** Reads one byte every `stride` bytes of [first, end) of every
        channel, and its last byte.  [worker] */
    void read_every(std::uint64_t first, std::uint64_t end, std::uint64_t stride) const noexcept;
    /** Logs once that the file was cut short under it.  [worker] */
    void warn_if_cut() const noexcept;

    std::uint8_t* base_;
    std::uint64_t bytes_;
    std::uint64_t header_;
    std::uint64_t stride_;
    std::size_t channels_;
    std::uint64_t frames_;
    mutable Residency residency_;
    int guard_ = -1;
    std::string name_;
    mutable std::atomic<bool> warned_{ false };
};

} // namespace orvella::media
