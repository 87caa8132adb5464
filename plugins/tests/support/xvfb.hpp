#pragma once
// A private X server for the window tests: Xvfb on a free display that it
// names itself (-displayfd), stopped by its process id when the object goes.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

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

/** Points DISPLAY at a test server while it lives, then puts back what was
    there before (or nothing), so editor code under test finds the server
    the way it finds a user's. */
class DisplayOverride {
public:
    explicit DisplayOverride(const std::string& display);
    ~DisplayOverride();
    DisplayOverride(const DisplayOverride&) = delete;
    DisplayOverride& operator=(const DisplayOverride&) = delete;

private:
    std::optional<std::string> before_;
};

/** Keeps the editor libraries named and the OpenGL driver they draw with
    mapped for the rest of the process. What an editor keeps for good, on
    its own threads too, then stays held by the libraries' globals, or named
    by the leak suppressions, when the sanitizer run's leak checker looks
    after the instances that loaded them are gone. */
void keep_editor_libraries_mapped(std::initializer_list<std::string> libraries);

/** The size of an X window on `display`, or {-1, -1} when it is gone. */
std::pair<int, int> window_size(const std::string& display, std::uint32_t window);

} // namespace orvella::plugins::testing
