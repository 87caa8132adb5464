/*
 * Keeps two process-wide plug-in settings, an atomic on/off flag for hosting and a mutex-guarded
 * sandbox program path, and answers two questions about files: where the running executable lies,
 * and whether a plug-in binary is a Windows one. The file checks keep no state between calls.
 */
#include "orvella/plugins/plugin_settings.hpp"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orvella::plugins {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_hosting_enabled{ false };

std::mutex& sandbox_mutex() {
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared value, so callers hold sandbox_mutex() for as long as they
// use it.
std::optional<fs::path>& sandbox_setting() {
    static std::optional<fs::path> host;
    return host;
}
} // namespace

void set_plugin_hosting_enabled(bool enabled) noexcept { g_hosting_enabled.store(enabled, std::memory_order_release); }

bool plugin_hosting_enabled() noexcept { return g_hosting_enabled.load(std::memory_order_acquire); }

void set_sandbox_host(std::optional<fs::path> program) {
    std::lock_guard lock(sandbox_mutex());
    sandbox_setting() = std::move(program);
}

std::optional<fs::path> sandbox_host() {
    std::lock_guard lock(sandbox_mutex());
    return sandbox_setting();
}

std::optional<fs::path> current_exe() {
    std::error_code ec;
    fs::path reported = fs::read_symlink("/proc/self/exe", ec);
    if (ec || reported.empty())
        return std::nullopt;
    if (fs::exists(reported, ec))
        return reported;
    // Linux adds this to the link's text once the running file has been unlinked. "/opt/host
    // (deleted)" has 19 characters and the mark 10, so the first 9 remain. The existence check
    // above comes first, so a file really named that way keeps its name.
    constexpr std::string_view deleted = " (deleted)";
    std::string text = reported.native();
    if (text.size() >= deleted.size() && text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0) {
        fs::path shortened(text.substr(0, text.size() - deleted.size()));
        if (fs::exists(shortened, ec))
            return shortened;
    }
    return reported;
}

Status<> reject_windows_binary(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened passes: only a start read as "MZ" is refused.
    if (fd < 0)
        return k_ok;
    unsigned char head[4]{};
    std::size_t got = 0;
    while (got < sizeof head) {
        // [streams] the first four bytes of a plug-in binary.
        ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got == sizeof head && head[0] == 'M' && head[1] == 'Z')
        return fail("this is a Windows plugin, it cannot run on Linux");
    return k_ok;
}

} // namespace orvella::plugins
