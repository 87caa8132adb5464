#pragma once
// Collects the records written under one log target while alive, for tests of
// code that logs through the program's log front (orvella::log).
//
// The front takes a single dispatcher per process, so the first capture
// installs one capturing dispatcher for the whole test program; each capture
// attaches to it and detaches when it ends, so a test sees only the records
// written while its own capture lived. Records may come from any thread.
// Test support only: linked by test programs (orvella::core_testing), never by
// a library.  [any]

#include "orvella/core/log.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvella::log::testing {

class LogCapture {
public:
    /** Captures every level of `target` exactly (not the targets below it). */
    explicit LogCapture(std::string target);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /** Records as "<level> <message>" ("info PipeWire backend unavailable: ..."),
        oldest first; levels are trace, debug, info, warning, error. */
    std::vector<std::string> lines() const;

    bool contains(std::string_view fragment) const;

    /** How many records so far carry exactly this level and message. */
    int count(Level level, std::string_view message) const;

private:
    friend class CapturingDispatcher;
    std::string target_;
    std::vector<std::string> lines_; ///< guarded by the dispatcher's mutex
};

} // namespace orvella::log::testing
