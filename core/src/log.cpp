/*
 * Routes log records to one process-wide dispatcher and keeps a name for each thread. Installing
 * publishes the dispatcher's address once; each logging call loads it and drops the record while
 * none is set or the level is off. Names are thread-local, with the system's thread name as the
 * fallback.
 */
#include "orvella/core/log.hpp"
#include "orvella/core/signal_safe.hpp"

#include <array>
#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace orvella::log {

namespace {

std::atomic<LogDispatcher*> g_dispatcher{ nullptr };

thread_local std::string t_thread_name;

} // namespace

// The exchange expects null, so only the first dispatcher gets in; later calls return false and
// change nothing. It is held by address and must outlive all logging.
bool install_dispatcher(LogDispatcher& dispatcher) {
    LogDispatcher* expected = nullptr;
    return g_dispatcher.compare_exchange_strong(expected, &dispatcher, std::memory_order_acq_rel);
}

bool log_enabled(Level level, std::string_view target) noexcept {
    const LogDispatcher* dispatcher = g_dispatcher.load(std::memory_order_acquire);
    return dispatcher != nullptr && dispatcher->enabled(level, target);
}

void log_record(Level level, std::string_view target, std::string_view message) noexcept {
    LogDispatcher* dispatcher = g_dispatcher.load(std::memory_order_acquire);
    if (dispatcher != nullptr && dispatcher->enabled(level, target)) {
        dispatcher->write(level, target, message);
    }
}

void set_current_thread_name(std::string_view name) {
    t_thread_name.assign(name);
    // The main thread's system name is the program's name in process lists; keep it.
    if (::gettid() == ::getpid()) {
        return;
    }
    // The kernel keeps at most 15 bytes plus the terminator.
    const std::string short_name(name.substr(0, 15));
    pthread_setname_np(pthread_self(), short_name.c_str());
}

// The pointer leads into the calling thread's own string, so it ends with that thread or its next
// renaming.
const char* given_thread_name() noexcept {
    return t_thread_name.empty() ? nullptr : t_thread_name.c_str();
}

std::string current_thread_name() {
    if (!t_thread_name.empty()) {
        return t_thread_name;
    }
    std::array<char, 16> buffer{};
    if (pthread_getname_np(pthread_self(), buffer.data(), buffer.size()) == 0 &&
        buffer[0] != '\0') {
        return std::string(buffer.data());
    }
    return "<unnamed>";
}

} // namespace orvella::log
