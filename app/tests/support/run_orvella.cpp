/*
 * Starts the built program with `posix_spawn`, gives it exactly the arguments and environment it
 * is handed, and turns its end into a status and captured text. Every run goes through `spawn` and
 * then `wait_for`, where -1 stands for a child that never started. Captured streams go to
 * temporary files that are read only after the child has ended, so a child with much output cannot
 * block on them. `run_orvella_into` writes to the caller's descriptor instead, and
 * `StartedOrvella` splits start and wait so that a test can act in between.
 */
#include "support/run_orvella.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace orvella::app::testing {

namespace {

/** Starts the program with standard input from `in_fd` (-1: /dev/null) and
    the given standard output and error; its process id, or -1 when it could
    not be started. */
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd, int err_fd,
            int in_fd = -1) {
    static const std::string program = ORVELLA_BINARY_DIR "/app/orvella";
    // The arrays hold pointers into the caller's strings, which must stay unchanged until
    // `posix_spawn` has returned. The casts only satisfy its signature; it does not write to the
    // strings.
    std::vector<char*> argv{ const_cast<char*>(program.c_str()) };
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // Both arrays need a closing null pointer, since no length is passed along.
    argv.push_back(nullptr);
    // Nothing is inherited from the test's own environment: a variable missing from `env` is
    // missing in the child.
    std::vector<char*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    // The actions run in the child in the order they are added. `out_fd` must therefore not be 0
    // and `err_fd` neither 0 nor 1, as those numbers already name the new streams when their turn
    // comes.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in_fd < 0)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    // A descriptor made by dup2 loses the close-on-exec flag, so a pipe end opened with O_CLOEXEC
    // still reaches the child, but only as its standard stream.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // The child starts with SIGPIPE at its default action and unblocked,
    // whatever the test runner did with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal and a blocked one both survive exec, so the disposition and the mask are
    // each reset.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two sets above would have no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // `posix_spawn` returns an error number instead of setting errno, and `pid` means something
    // only when that number is zero.
    return spawned == 0 ? pid : -1;
}

/** The raw wait status of a started child, -1 when there is none. */
int wait_for(pid_t pid) {
    // A negative id must not reach `waitpid`, where -1 means any child and would reap one that
    // belongs to someone else.
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

/** Starts the program as `spawn` does, waits for it and returns the raw wait
    status (-1 when it could not be started). */
int spawn_and_wait(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   int out_fd, int err_fd, int in_fd = -1) {
    return wait_for(spawn(args, env, out_fd, err_fd, in_fd));
}

/** The exit status, if any, and both outputs of a child that has ended. */
RunResult collected(int status, std::FILE* out, std::FILE* err) {
    // The status stays at -1 unless the child exited by itself: an exit with 3 gives 3, a death by
    // SIGKILL leaves -1. Both files are closed here, so the caller must not use them again.
    RunResult result;
    if (status != -1 && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = read_whole(out);
    result.err = read_whole(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

} // namespace

std::string read_whole(std::FILE* file) {
    // The child wrote through a duplicate that shares this file's offset, which now stands at the
    // end; without the rewind nothing would be read.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Appending by count keeps zero bytes in the output.
        text.append(buffer, n);
    }
    return text;
}

void pass_sanitizer_options(std::vector<std::string>& env) {
    // A variable that is not set is left out instead of being passed on empty.
    for (const char* pass : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
        if (const char* value = std::getenv(pass))
            env.push_back(std::string(pass) + "=" + value);
}

std::vector<std::string> private_home_environment(const std::filesystem::path& root) {
    // With `root` at /tmp/t this gives HOME=/tmp/t/home and TMPDIR=/tmp/t. The directories are
    // only named here, not created.
    std::vector<std::string> env{ "HOME=" + (root / "home").string(), "TMPDIR=" + root.string() };
    pass_sanitizer_options(env);
    return env;
}

RunResult run_orvella(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return run_orvella_with_input(args, env, std::nullopt);
}

RunResult run_orvella_with_input(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                 const std::optional<std::string>& input) {
    // Temporary files rather than pipes: nothing to pump while the child runs.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = input ? std::tmpfile() : nullptr;
    RunResult result;
    if (out == nullptr || err == nullptr || (input && in == nullptr)) {
        return result;
    }
    if (in != nullptr) {
        // The child reads through the same file offset. The flush hands the bytes to the system
        // and the rewind puts the offset back to 0; without it the child would start at the end
        // and see no input.
        std::fwrite(input->data(), 1, input->size(), in);
        std::fflush(in);
        std::rewind(in);
    }
    const int status = spawn_and_wait(args, env, fileno(out), fileno(err), in ? fileno(in) : -1);
    if (in != nullptr)
        std::fclose(in);
    return collected(status, out, err);
}

RunResult run_orvella_into(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
                           const std::function<void()>& meanwhile) {
    RunResult result;
    std::FILE* err = std::tmpfile();
    if (err == nullptr)
        return result;
    const pid_t pid = spawn(args, env, out_fd, fileno(err));
    // This has to come before the wait: a child that fills a pipe blocks until someone reads it,
    // and would never end. `out_fd` stays open in this process, so a reader that waits for end of
    // file must close it first.
    if (meanwhile)
        meanwhile();
    const int status = wait_for(pid);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.err = read_whole(err);
    std::fclose(err);
    return result;
}

StartedOrvella::StartedOrvella(const std::vector<std::string>& args, const std::vector<std::string>& env)
    : out_(std::tmpfile()), err_(std::tmpfile()) {
    // Without both files no child is started and `pid_` keeps its -1.
    if (out_ != nullptr && err_ != nullptr)
        pid_ = spawn(args, env, fileno(out_), fileno(err_));
}

StartedOrvella::~StartedOrvella() {
    // After `wait` the id is -1 and nothing is signalled; `kill` with -1 would reach every process
    // the user may signal. The wait after the kill reaps the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        (void)wait_for(pid_);
    }
    for (std::FILE* file : { out_, err_ })
        if (file != nullptr)
            std::fclose(file);
}

RunResult StartedOrvella::wait() {
    if (out_ == nullptr || err_ == nullptr)
        return {};
    // The members are cleared as they are handed over, so the destructor neither signals a reaped
    // id nor closes a file twice. A second call finds no files and returns the default result.
    const int status = wait_for(std::exchange(pid_, -1));
    return collected(status, std::exchange(out_, nullptr), std::exchange(err_, nullptr));
}

int run_orvella_into_closed_pipe(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    ::close(ends[0]);
    // Standard error is discarded, so only standard output meets the closed pipe.
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int status = null_fd < 0 ? -1 : spawn_and_wait(args, env, ends[1], null_fd);
    if (null_fd >= 0) {
        ::close(null_fd);
    }
    ::close(ends[1]);
    // The raw status lets a test tell a death by SIGPIPE from an ordinary exit.
    return status;
}

} // namespace orvella::app::testing
