/*
 * Captures log output for tests through one recorder shared by the whole process. Creating or
 * ending a LogRecords calls listen, which sets the flag and empties the list under the same lock
 * that enabled and write take, so other threads may log meanwhile. Because that state is shared,
 * two LogRecords must not overlap in time.
 */
#include "support/log_records.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace orvella::testing {
namespace {

class Recorder final : public log::LogDispatcher {
public:
    bool enabled(log::Level, std::string_view) const noexcept override {
        std::lock_guard lock(mutex);
        return listening;
    }

    void write(log::Level level, std::string_view target,
               std::string_view message) noexcept override {
        std::lock_guard lock(mutex);
        // Recording may have stopped between a caller's enabled check and this call, so the flag
        // is tested again under the lock.
        if (listening)
            records.push_back({ level, std::string(target), std::string(message) });
    }

    mutable std::mutex mutex;
    bool listening = false;
    std::vector<LogRecord> records;
};

// Never freed: another thread may still log while statics are destroyed.
Recorder& recorder() {
    static Recorder* installed = [] {
        auto* made = new Recorder;
        if (!log::install_dispatcher(*made))
            ADD_FAILURE() << "another log dispatcher is installed; nothing can be recorded";
        return made;
    }();
    return *installed;
}

void listen(bool on) {
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    r.listening = on;
    r.records.clear();
}

} // namespace

LogRecords::LogRecords() {
    listen(true);
}

LogRecords::~LogRecords() {
    listen(false);
}

std::vector<LogRecord> LogRecords::records() const {
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    return r.records;
}

} // namespace orvella::testing
