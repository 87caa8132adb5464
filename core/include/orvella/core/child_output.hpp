#pragma once
/** Runs another program to its end for what it prints: started from an
    argument vector (no shell reads any argument), with the process's
    environment, standard input and error on /dev/null.  [any: blocks until
    the program ends] */

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

/** The standard output of `program` (looked up on the search path when it
    names no folder) run with `args`, when it ends with status 0; none when
    it cannot start or ends otherwise.  [any] */
std::optional<std::string> run_for_output(const std::filesystem::path& program, const std::vector<std::string>& args);

} // namespace orvella
