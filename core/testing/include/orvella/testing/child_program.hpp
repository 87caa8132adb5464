#pragma once
// A program run to its end from a test, in an environment of the test's
// choosing. Test support only.  [any]

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvella::testing {

/** This process's environment ("NAME=value" entries) with the variables
    `changes` name set to their values there and those `dropped` names
    taken out. */
std::vector<std::string> environment_with(const std::vector<std::string>& changes,
                                          const std::vector<std::string>& dropped = {});

/** Runs `arguments` (the first looked up on PATH unless it holds a slash)
    in `environment`, no shell, its output and errors written to `log` or,
    without one, dropped, and waits for it: its exit status, or -1 when it
    did not start or did not exit. */
int run_program_logged(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       const std::optional<std::filesystem::path>& log);

/** As run_program_logged in this process's environment, what the program
    prints dropped: a tool's chatter is not what a failing test should show. */
int run_quietly(const std::vector<std::string>& arguments);

} // namespace orvella::testing
