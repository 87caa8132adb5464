#pragma once
// A private X server for the window tests: Xvfb on a free display that it
// names itself (-displayfd), stopped by its process id when the object goes.

#include <string>

#include <sys/types.h>

namespace orvella::plugins::testing {

class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    /** ":N", or empty with `error` saying why. */
    const std::string& display() const noexcept { return display_; }
    const std::string& error() const noexcept { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

} // namespace orvella::plugins::testing
