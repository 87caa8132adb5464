/*
 * Hooks a ring-buffer sink into the logger of one target and lowers that logger's level to trace,
 * so a test can read back what was logged. The logger is shared with the code under test, so the
 * destructor takes out this sink alone and restores the earlier level; nested captures must end in
 * reverse order for that level to come out right.
 */
#pragma once
// Collects the lines logged under one target while alive.

#include "log.hpp"

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::io::testing {

class LogCapture {
public:
    explicit LogCapture(const char* target)
        : logger_(detail::log_target(target)),
          sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)) {
        sink_->set_pattern("%l %v");
        previous_level_ = logger_->level();
        logger_->set_level(spdlog::level::trace);
        logger_->sinks().push_back(sink_);
    }
    ~LogCapture() {
        auto& sinks = logger_->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        logger_->set_level(previous_level_);
    }

    /** Lines as "<level> <message>". */
    std::vector<std::string> lines() const {
        // The formatter ends each record with a line break, which is stripped here.
        auto lines = sink_->last_formatted();
        for (auto& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
        }
        return lines;
    }

    bool contains(const std::string& fragment) const {
        for (const auto& line : lines()) {
            if (line.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    spdlog::level::level_enum previous_level_;
};

} // namespace orvella::io::testing
