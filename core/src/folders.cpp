#include "orvella/core/folders.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvella {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> home_from_password_database() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

/** An XDG variable counts only when it holds an absolute path; otherwise the home
    folder with the given suffix, or none without a home folder. */
std::optional<fs::path> xdg_folder(const std::optional<std::string>& variable,
                                   const std::optional<std::string>& home, const char* suffix) {
    if (variable && !variable->empty() && (*variable)[0] == '/') {
        return fs::path(*variable);
    }
    if (home) {
        return fs::path(*home) / suffix;
    }
    return std::nullopt;
}

std::mutex& profile_mutex() {
    static std::mutex m;
    return m;
}

std::optional<fs::path>& profile_cell() {
    static std::optional<fs::path> cell;
    return cell;
}

// Read at each call rather than once per process: a copy taken by whichever
// caller came first would keep one environment for every later caller, so
// a program (a test run) that sets its own XDG folders after that first call
// would still read and write the folders of the environment it started with.
// The program itself never sets these variables, and the calls are few.
FolderEnvironment process_environment() { return FolderEnvironment::from_process(); }

std::optional<std::uint32_t> parse_process_id(const std::string& name) {
    std::string_view text = name;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

/** Makes `path` a private folder of the current user, or says why it cannot be
    trusted. A folder that already exists must be a real folder (not a symbolic
    link) owned by us; its permissions are then narrowed to the owner. */
Status<> ensure_private_folder(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail("cannot create " + path.string() + ": " + errno_text(errno));
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return fail("cannot read " + path.string() + ": " + errno_text(errno));
    }
    if (S_ISLNK(info.st_mode)) {
        return fail(path.string() + " is a symbolic link");
    }
    if (!S_ISDIR(info.st_mode)) {
        return fail(path.string() + " is not a folder");
    }
    if (info.st_uid != ::geteuid()) {
        return fail(path.string() + " belongs to another user");
    }
    if ((info.st_mode & 077) != 0) {
        // Changed through the folder itself, so that a link put in its place
        // since it was looked at is never followed.
        const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool made = folder >= 0 && ::fchmod(folder, 0700) == 0;
        const int error = errno;
        if (folder >= 0)
            ::close(folder);
        if (!made)
            return fail("cannot make " + path.string() + " private: " + errno_text(error));
    }
    return k_ok;
}

void clear_stale_scratch(const fs::path& parent, std::uint32_t pid,
                         const std::function<bool(std::uint32_t)>& runs) {
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    if (ec) {
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return;
        }
        const auto other = parse_process_id(it->path().filename().string());
        if (!other || *other == pid || runs(*other)) {
            continue;
        }
        // remove_all deletes a symbolic link itself and never descends through one.
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

} // namespace

FolderEnvironment FolderEnvironment::from_process() {
    FolderEnvironment env;
    env.home = env_value("HOME");
    if (!env.home || env.home->empty()) {
        env.home = home_from_password_database();
    }
    env.xdg_config_home = env_value("XDG_CONFIG_HOME");
    env.xdg_data_home = env_value("XDG_DATA_HOME");
    env.xdg_cache_home = env_value("XDG_CACHE_HOME");
    env.xdg_state_home = env_value("XDG_STATE_HOME");
    return env;
}

std::optional<fs::path> config_dir_for(const FolderEnvironment& env,
                                       const std::optional<fs::path>& profile) {
    if (profile) {
        return *profile / "config";
    }
    return xdg_folder(env.xdg_config_home, env.home, ".config");
}

std::optional<fs::path> data_dir_for(const FolderEnvironment& env,
                                     const std::optional<fs::path>& profile) {
    if (profile) {
        return *profile / "data";
    }
    return xdg_folder(env.xdg_data_home, env.home, ".local/share");
}

std::optional<fs::path> cache_dir_for(const FolderEnvironment& env,
                                      const std::optional<fs::path>& profile) {
    if (profile) {
        return *profile / "cache";
    }
    return xdg_folder(env.xdg_cache_home, env.home, ".cache");
}

std::optional<fs::path> state_dir_for(const FolderEnvironment& env,
                                      const std::optional<fs::path>& profile) {
    if (profile) {
        return *profile / "state";
    }
    if (auto state = xdg_folder(env.xdg_state_home, env.home, ".local/state")) {
        return state;
    }
    return cache_dir_for(env, std::nullopt);
}

bool set_profile_folder(fs::path folder) {
    std::lock_guard lock(profile_mutex());
    auto& cell = profile_cell();
    if (cell) {
        return false;
    }
    cell = std::move(folder);
    return true;
}

std::optional<fs::path> profile_folder() {
    std::lock_guard lock(profile_mutex());
    return profile_cell();
}

std::optional<fs::path> config_dir() {
    return config_dir_for(process_environment(), profile_folder());
}
std::optional<fs::path> data_dir() {
    return data_dir_for(process_environment(), profile_folder());
}
std::optional<fs::path> cache_dir() {
    return cache_dir_for(process_environment(), profile_folder());
}
std::optional<fs::path> state_dir() {
    return state_dir_for(process_environment(), profile_folder());
}

fs::path temp_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] != '\0') {
        return fs::path(tmpdir);
    }
    return fs::path("/tmp");
}

bool process_runs(std::uint32_t pid) {
    struct stat info {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

Result<fs::path> make_scratch_dir(const fs::path& temp, std::uint32_t pid,
                                  const std::function<bool(std::uint32_t)>& runs) {
    std::error_code ignored;
    fs::create_directories(temp, ignored);
    const fs::path parent = temp / "orvella";
    if (auto checked = ensure_private_folder(parent); !checked) {
        return fail(checked.error());
    }
    // Only a parent that is ours is swept: deleting inside a folder someone else
    // controls could be steered at files we never made.
    clear_stale_scratch(parent, pid, runs);
    const fs::path own = parent / std::to_string(pid);
    if (auto checked = ensure_private_folder(own); !checked) {
        return fail(checked.error());
    }
    return own;
}

Result<fs::path> scratch_dir() {
    static std::once_flag once;
    static std::optional<Result<fs::path>> made;
    std::call_once(once, [] {
        made.emplace(
            make_scratch_dir(temp_folder(), static_cast<std::uint32_t>(::getpid()), process_runs));
    });
    return *made;
}

} // namespace orvella
