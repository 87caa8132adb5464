#include "cache/truncation_guard.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace orvella::media {
namespace {

// As many files as a large session reads in place at once; more are
// decoded into the cache instead.
constexpr std::size_t k_slots = 4096;

struct Slot {
    std::atomic<bool> taken{ false };
    // 0 while the slot is being filled or emptied, so the handler never
    // sees half a range.
    std::atomic<std::uintptr_t> begin{ 0 };
    std::atomic<std::uintptr_t> end{ 0 };
    std::atomic<bool> cut{ false };
};

std::array<Slot, k_slots> g_slots;
struct sigaction g_previous {};
std::once_flag g_installed;
std::atomic<bool> g_handler_set{ false };

std::uintptr_t page_size() noexcept {
    static const std::uintptr_t size = [] {
        const long s = ::sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<std::uintptr_t>(s) : std::uintptr_t{ 4096 };
    }();
    return size;
}

void pass_on(int signal, siginfo_t* info, void* context) {
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction != nullptr) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default action: returning repeats the faulting read, which now
    // ends the process as it would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
    for (Slot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        // Everything from the faulting page on lies past the file's end
        // now: zero pages in its place, once for all later reads.
        const std::uintptr_t from = at / page_size() * page_size();
        // [streams] zero pages of memory in place of a file cut short, no file read.
        void* mapped = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (mapped == MAP_FAILED)
            break;
        slot.cut.store(true, std::memory_order_release);
        return;
    }
    pass_on(signal, info, context);
}

void install() noexcept {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &g_previous) == 0)
        g_handler_set.store(true, std::memory_order_release);
}

} // namespace

int guard_mapping(const void* begin, std::size_t bytes) noexcept {
    try {
        std::call_once(g_installed, install);
    } catch (...) {
        return -1;
    }
    if (!g_handler_set.load(std::memory_order_acquire) || begin == nullptr || bytes == 0)
        return -1;
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t to = (from + bytes + page_size() - 1) / page_size() * page_size();
    for (std::size_t i = 0; i < k_slots; ++i) {
        Slot& slot = g_slots[i];
        bool expected = false;
        if (!slot.taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            continue;
        slot.cut.store(false, std::memory_order_relaxed);
        slot.end.store(to, std::memory_order_release);
        slot.begin.store(from, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void unguard_mapping(int slot) noexcept {
    if (slot < 0 || static_cast<std::size_t>(slot) >= k_slots)
        return;
    Slot& s = g_slots[static_cast<std::size_t>(slot)];
    s.begin.store(0, std::memory_order_release);
    s.end.store(0, std::memory_order_release);
    s.taken.store(false, std::memory_order_release);
}

bool mapping_was_cut(int slot) noexcept {
    if (slot < 0 || static_cast<std::size_t>(slot) >= k_slots)
        return false;
    return g_slots[static_cast<std::size_t>(slot)].cut.load(std::memory_order_acquire);
}

} // namespace orvella::media
