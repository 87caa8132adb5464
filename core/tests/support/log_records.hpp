#pragma once
// The log records written while a test looks, for code that warns through the
// program's log front (orvella::log). The front takes one dispatcher per
// process, so the first LogRecords installs a recording one for the whole core
// test program; each LogRecords starts empty and records only while it lives.

#include "orvella/core/log.hpp"

#include <string>
#include <vector>

namespace orvella::testing {

struct LogRecord {
    log::Level level;
    std::string target;
    std::string message;
};

class LogRecords {
public:
    LogRecords();
    ~LogRecords();
    LogRecords(const LogRecords&) = delete;
    LogRecords& operator=(const LogRecords&) = delete;

    /** Every record written since this object was made, oldest first. */
    std::vector<LogRecord> records() const;
};

} // namespace orvella::testing
