/*
 * Swaps spdlog's process-wide default logger for one that writes to a single in-memory sink, and
 * puts the previous logger back on destruction. Messages pass through the sink's mutex into a
 * list, and queries work on a copy of it, so reading while other threads log is sound.
 */
#pragma once
// Collects what the engine logs while a LogCapture is alive.

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::engine::testing {

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;
};

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    /** A copy taken under the sink's lock: workers may be logging.  */
    std::vector<LogLine> snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    std::vector<LogLine> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is only a view during this call, so it is copied; it holds the message
        // without pattern or timestamp, which lets count() compare whole texts.
        lines.push_back({ msg.level, std::string(msg.payload.data(), msg.payload.size()) });
    }
    void flush_() override {}
};

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<CaptureSink>()) {
        previous_ = spdlog::default_logger();
        // A new spdlog logger starts at info level, so debug and trace messages do not reach the
        // sink.
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink_));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }

    std::vector<LogLine> lines() const { return sink_->snapshot(); }
    int count(const std::string& text, spdlog::level::level_enum level) const {
        int n = 0;
        for (const auto& l : sink_->snapshot())
            n += (l.text == text && l.level == level);
        return n;
    }

private:
    std::shared_ptr<CaptureSink> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

} // namespace orvella::engine::testing
