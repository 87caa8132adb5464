#include "cache/mapped_audio.hpp"

#include <orvella/core/log.hpp>

#include <algorithm>
#include <array>
#include <sys/mman.h>

namespace orvella::media {
namespace {

constexpr std::string_view k_log_target = "orvella_media::mapped";

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// The stretch of a file the system maps around one read fault.
constexpr std::uint64_t k_fault_around_bytes = 16 * k_page_bytes;

// Pages whose residency is asked for at once.
constexpr std::uint64_t k_residency_pages = 256;

// Where the touched bytes go, so that the reads are not optimised away.
std::atomic<std::uint8_t> g_touch_sink{ 0 };

} // namespace

MappedAudio::MappedAudio(void* base, std::uint64_t bytes, std::uint64_t header_bytes, std::uint64_t stride,
                         std::size_t channels, std::uint64_t frames, std::string guarded_name)
    : base_(static_cast<std::uint8_t*>(base)), bytes_(bytes), header_(header_bytes), stride_(stride),
      channels_(channels), frames_(frames), residency_(frames), name_(std::move(guarded_name)) {
    if (!name_.empty())
        guard_ = guard_mapping(base_, bytes_);
    // Mapped in 2 MiB at once from a large page of the page cache, a mono
    // track would hold ten seconds of itself that no release behind the
    // players lets go of: the read-ahead maps and releases pages.
    ::madvise(base_, bytes_, MADV_NOHUGEPAGE);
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
    // Only the reading is started: the touch or the mapping in that follows
    // maps the pages, and populating them here (MADV_POPULATE_READ) would
    // walk every page once more. Read in ahead of any fault, the pages
    // come in the small pieces the releases behind the players let go of.
    // Asked for pages already in memory, the system looks each one up at
    // more cost than telling which are in: a warm file asks for nothing.
    each_range(first, end, true, [](std::uint8_t* at, std::uint64_t n) {
        std::array<unsigned char, k_residency_pages> in{};
        for (std::uint64_t done = 0; done < n; done += k_residency_pages * k_page_bytes) {
            const std::uint64_t length = std::min(n - done, k_residency_pages * k_page_bytes);
            std::uint8_t* const part = at + done;
            // Not told (the mapping shrank under us, say): ask for it all.
            if (::mincore(part, length, in.data()) != 0) {
                ::madvise(part, length, MADV_WILLNEED);
                continue;
            }
            const std::uint64_t pages = (length + k_page_bytes - 1) / k_page_bytes;
            for (std::uint64_t p = 0; p < pages;) {
                if ((in[p] & 1) != 0) {
                    ++p;
                    continue;
                }
                std::uint64_t q = p + 1;
                while (q < pages && (in[q] & 1) == 0)
                    ++q;
                ::madvise(part + p * k_page_bytes, (q - p) * k_page_bytes, MADV_WILLNEED);
                p = q;
            }
        }
    });
}

void MappedAudio::release(std::uint64_t first, std::uint64_t end) const noexcept {
    warn_if_cut();
    // Only whole pages inside the range: a neighbour may still be wanted.
    each_range(first, end, false, [](std::uint8_t* at, std::uint64_t n) { ::madvise(at, n, MADV_DONTNEED); });
}

void MappedAudio::touch(std::uint64_t first, std::uint64_t end) const noexcept {
    read_every(first, end, k_page_bytes);
}

void MappedAudio::map_in(std::uint64_t first, std::uint64_t end) const noexcept {
    // The system maps 64 KiB around a fault (fault-around): a read on every
    // page would fetch a line of each from memory for nothing.
    read_every(first, end, k_fault_around_bytes);
}

void MappedAudio::read_every(std::uint64_t first, std::uint64_t end, std::uint64_t stride) const noexcept {
    each_range(first, end, true, [stride](std::uint8_t* at, std::uint64_t n) {
        std::uint8_t sum = 0;
        for (std::uint64_t i = 0; i < n; i += stride)
            sum = static_cast<std::uint8_t>(sum + *static_cast<volatile std::uint8_t*>(at + i));
        // The reads need not line up with the system's spans: the last
        // page may lie in one that none of them fell in.
        sum = static_cast<std::uint8_t>(sum + *static_cast<volatile std::uint8_t*>(at + n - 1));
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
