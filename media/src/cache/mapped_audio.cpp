#include "cache/mapped_audio.hpp"

#include <orvella/core/log.hpp>

#include <algorithm>
#include <sys/mman.h>

namespace orvella::media {
namespace {

#ifdef MADV_POPULATE_READ
constexpr int k_populate_read = MADV_POPULATE_READ;
#else
// Linux 5.14 on; an older kernel refuses it and the pages fault in as read.
constexpr int k_populate_read = 22;
#endif

constexpr std::string_view k_log_target = "orvella_media::mapped";

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// Where the touched bytes go, so that the reads are not optimised away.
std::atomic<std::uint8_t> g_touch_sink{ 0 };

} // namespace

MappedAudio::MappedAudio(void* base, std::uint64_t bytes, std::uint64_t header_bytes, std::uint64_t stride,
                         std::size_t channels, std::uint64_t frames, std::string guarded_name)
    : base_(static_cast<std::uint8_t*>(base)), bytes_(bytes), header_(header_bytes), stride_(stride),
      channels_(channels), frames_(frames), residency_(frames), name_(std::move(guarded_name)) {
    if (!name_.empty())
        guard_ = guard_mapping(base_, bytes_);
}

MappedAudio::~MappedAudio() {
    warn_if_cut();
    unguard_mapping(guard_);
    ::munmap(base_, bytes_);
}

void MappedAudio::warn_if_cut() const noexcept {
    if (!mapping_was_cut(guard_) || warned_.exchange(true))
        return;
    try {
        log::warn(k_log_target, name_ + " was cut short while it was read: what lies past its new end plays as silence");
    } catch (...) {
        // No memory for the text: the audio is silent all the same.
    }
}

void MappedAudio::will_need(std::uint64_t first, std::uint64_t end) const noexcept {
    // No warning here: offline players call this from the block loop, where
    // nothing may allocate; the release behind them says it.
    // Read in and mapped in one call where the system can (a page fault
    // each costs more than the copy): what is asked for is read soon.
    each_range(first, end, true, [](std::uint8_t* at, std::uint64_t n) {
        ::madvise(at, n, MADV_WILLNEED);
        ::madvise(at, n, k_populate_read);
    });
}

void MappedAudio::release(std::uint64_t first, std::uint64_t end) const noexcept {
    warn_if_cut();
    // Only whole pages inside the range: a neighbour may still be wanted.
    each_range(first, end, false, [](std::uint8_t* at, std::uint64_t n) { ::madvise(at, n, MADV_DONTNEED); });
}

void MappedAudio::touch(std::uint64_t first, std::uint64_t end) const noexcept {
    each_range(first, end, true, [](std::uint8_t* at, std::uint64_t n) {
        std::uint8_t sum = 0;
        for (std::uint64_t i = 0; i < n; i += k_page_bytes)
            sum = static_cast<std::uint8_t>(sum + *static_cast<volatile std::uint8_t*>(at + i));
        g_touch_sink.fetch_add(sum, std::memory_order_relaxed);
    });
    warn_if_cut();
}

template <class Call>
void MappedAudio::each_range(std::uint64_t first, std::uint64_t end, bool outward, Call call) const noexcept {
    end = std::min(end, frames_);
    if (first >= end)
        return;
    for (std::size_t c = 0; c < channels_; ++c) {
        const std::uint64_t from = header_ + (c * stride_ + first) * sizeof(float);
        const std::uint64_t to = header_ + (c * stride_ + end) * sizeof(float);
        std::uint64_t a = outward ? from / k_page_bytes * k_page_bytes : round_up(from, k_page_bytes);
        std::uint64_t b = outward ? std::min(round_up(to, k_page_bytes), bytes_) : to / k_page_bytes * k_page_bytes;
        if (!outward && end == frames_)
            b = std::min(round_up(to, k_page_bytes), round_up(bytes_, k_page_bytes));
        if (a < b)
            call(base_ + a, b - a);
    }
}

} // namespace orvella::media
