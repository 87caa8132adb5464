#pragma once
/** The program entry of `orvella`: parse the command line, prepare the profile
    (window mode only) and logging, run the chosen mode, and turn its outcome into
    the exit status.

    A refused command line prints "error: {message}", a blank line and the usage on
    standard error and ends with status 1 before anything else runs: no folder, no
    file, no log. A mode's error prints "error: {message}: {cause}..." and ends
    with status 1; a mode that returns normally ends with 0.  [ui] (main thread) */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "orvella/core/result.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace orvella::app {

/** Runs the chosen mode. A mode that goes on after a failure of one item reports it on `err`.  */
Status<ModeError> run_mode(CliCommand command, std::FILE* out, std::FILE* err = stderr);

/** Everything `main` does, on the arguments after the program name (raw bytes,
    refused unless UTF-8 text). Returns the exit status, 0 or 1. */
int run_program(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace orvella::app
