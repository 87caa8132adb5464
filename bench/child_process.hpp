#pragma once
// What the benchmarks that time a peer program share: where an installed
// program lives, and one run of a program as a process of its own, with
// its wall time and its own processor time and peak memory.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvella::bench {

/** The path of `name` in the system's program folders, when installed. */
inline std::optional<std::string> installed_program(std::string_view name) {
    for (const char* dir : { "/usr/bin", "/usr/local/bin", "/bin" }) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return std::nullopt;
}

inline double cpu_seconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Run {
    bool ok = false;
    double wall_s = 0.0;
    double cpu_s = 0.0;
    double peak_rss_mb = 0.0;
};

// One child process without a shell, its output to /dev/null; its own
// resource use through wait4.
inline Run run_child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool overridden = std::any_of(extra_env.begin(), extra_env.end(), [&](const std::string& x) {
            return entry.substr(0, entry.find('=')) == std::string_view(x).substr(0, x.find('='));
        });
        if (!overridden)
            env_text.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // fork, not posix_spawn: a child made with vfork shares this process's
    // memory until it runs the program, and would report this process's
    // peak as its own.
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpu_s = cpu_seconds(usage);
    run.peak_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

} // namespace orvella::bench
