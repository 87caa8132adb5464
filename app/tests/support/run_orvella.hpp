#pragma once
// Runs the built `orvella` in a child process with an environment of the test's
// choosing and collects its exit status and both output streams.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::app::testing {

struct RunResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

/** Everything written to `file` so far, read from its start (flushed first). */
std::string read_whole(std::FILE* file);

/** Appends the sanitizers' options of this process to `env`, so that a child
    of a sanitized test reports as the test does. */
void pass_sanitizer_options(std::vector<std::string>& env);

/** A child's environment of its own: HOME in `root`/home and TMPDIR at
    `root`, with the sanitizers' options. */
std::vector<std::string> private_home_environment(const std::filesystem::path& root);

/** `env` is the child's whole environment ("NAME=value" entries). */
RunResult run_orvella(const std::vector<std::string>& args, const std::vector<std::string>& env);

/** The same with `input` (none: nothing) as standard input. */
RunResult run_orvella_with_input(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                 const std::optional<std::string>& input);

/** The same with standard output on `out_fd`, a file or pipe of the test's
    own (the result's `out` stays empty); `meanwhile` runs while the child
    does (to read that pipe), then the child is waited for. */
RunResult run_orvella_into(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
                           const std::function<void()>& meanwhile = {});

/** The program started in the background, with its outputs collected as
    `run_orvella` collects them; killed if it is still running when dropped. */
class StartedOrvella {
public:
    StartedOrvella(const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~StartedOrvella();
    StartedOrvella(const StartedOrvella&) = delete;
    StartedOrvella& operator=(const StartedOrvella&) = delete;

    /** The child's process id; -1 when it could not be started. */
    int pid() const noexcept { return pid_; }
    /** Waits for the end and collects the status and both outputs. */
    RunResult wait();

private:
    int pid_ = -1;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

/** Runs with standard output on a pipe whose reader has already gone, and SIGPIPE
    at its default action in the child, so only the program itself can ignore it.
    Returns the raw wait status, or -1 when the child could not be started. */
int run_orvella_into_closed_pipe(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env);

} // namespace orvella::app::testing
