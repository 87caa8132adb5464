/*
 * Hands each log record to the live captures whose target equals the record's. One dispatcher for
 * the whole process holds pointers to them; a capture attaches in its constructor and detaches in
 * its destructor. A single mutex guards that list and the lines of every capture, so queries work
 * on a copy taken under the lock.
 */
#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace orvella::log::testing {

class CapturingDispatcher final : public LogDispatcher {
public:
    bool enabled(Level, std::string_view target) const noexcept override {
        std::lock_guard lock(mutex_);
        return std::any_of(captures_.begin(), captures_.end(),
                           [&](const LogCapture* c) { return c->target_ == target; });
    }

    // Each matching capture gets its own copy, so two on one target both see the record. As this
    // is noexcept, a failed allocation ends the program.
    void write(Level level, std::string_view target, std::string_view message) noexcept override {
        std::lock_guard lock(mutex_);
        for (LogCapture* capture : captures_) {
            if (capture->target_ == target)
                capture->lines_.push_back(line(level, message));
        }
    }

    void attach(LogCapture& capture) {
        std::lock_guard lock(mutex_);
        captures_.push_back(&capture);
    }

    // Waits for a write in progress; once it returns, no thread reaches the capture through the
    // list.
    void detach(LogCapture& capture) {
        std::lock_guard lock(mutex_);
        captures_.erase(std::remove(captures_.begin(), captures_.end(), &capture), captures_.end());
    }

    std::vector<std::string> lines(const LogCapture& capture) const {
        std::lock_guard lock(mutex_);
        return capture.lines_;
    }

    /** The one dispatcher of this test program, installed on first use. Never
        freed: a thread may still log while static objects are destroyed. */
    static CapturingDispatcher& instance() {
        static CapturingDispatcher* dispatcher = [] {
            auto* made = new CapturingDispatcher;
            // Tried once per process: a refusal is reported in whichever test makes the first
            // capture, and later captures attach without a further failure.
            if (!install_dispatcher(*made))
                ADD_FAILURE() << "another log dispatcher is installed; nothing can be captured";
            return made;
        }();
        return *dispatcher;
    }

    // Used by both write and count, so a stored record and the text it is compared with are formed
    // alike.
    static std::string line(Level level, std::string_view message) {
        return std::string(level_word(level)) + " " + std::string(message);
    }

private:
    static std::string_view level_word(Level level) {
        switch (level) {
        case Level::Error:
            return "error";
        case Level::Warn:
            return "warning";
        case Level::Info:
            return "info";
        case Level::Debug:
            return "debug";
        case Level::Trace:
            return "trace";
        }
        return "?";
    }

    mutable std::mutex mutex_;
    std::vector<LogCapture*> captures_;
};

LogCapture::LogCapture(std::string target) : target_(std::move(target)) {
    // target_ must be set before this: another thread may read it as soon as the capture is in the
    // list.
    CapturingDispatcher::instance().attach(*this);
}

LogCapture::~LogCapture() {
    CapturingDispatcher::instance().detach(*this);
}

std::vector<std::string> LogCapture::lines() const {
    return CapturingDispatcher::instance().lines(*this);
}

bool LogCapture::contains(std::string_view fragment) const {
    const auto all = lines();
    // An empty fragment is found in any record, yet the answer is false while there are none.
    return std::any_of(all.begin(), all.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    });
}

int LogCapture::count(Level level, std::string_view message) const {
    const auto all = lines();
    // Whole lines are compared: a stored "info ready" does not count for the message "read".
    return static_cast<int>(
        std::count(all.begin(), all.end(), CapturingDispatcher::line(level, message)));
}

} // namespace orvella::log::testing
