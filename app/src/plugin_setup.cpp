#include "orvella/app/plugin_setup.hpp"

#include "orvella/app/app_paths.hpp"

#include <mutex>
#include <string_view>
#include <system_error>

namespace orvella::app {

namespace fs = std::filesystem;

namespace {

std::mutex& settings_mutex() {
    static std::mutex m;
    return m;
}

PluginLoading& settings() {
    static PluginLoading s;
    return s;
}

/** Stand-in until the plug-in hosts exist: there is no crash marker to read yet. */
void check_crashed_plugins(const fs::path&) {}

} // namespace

PluginDatabase PluginDatabase::load(const fs::path& path) {
    return PluginDatabase{ path };
}

PluginLoading plugin_loading() {
    std::lock_guard lock(settings_mutex());
    return settings();
}

std::optional<fs::path> current_exe() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return std::nullopt;
    }
    constexpr std::string_view deleted = " (deleted)";
    std::string text = exe.string();
    if (text.size() > deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0) {
        text.resize(text.size() - deleted.size());
    }
    return fs::path(text);
}

PluginDatabase prepare_plugins(bool sandbox, bool disable_plugins, bool command_line_switch) {
    {
        std::lock_guard lock(settings_mutex());
        settings().sandbox_host = sandbox ? current_exe() : std::nullopt;
    }
    if (auto markers = plugin_marker_folder()) {
        check_crashed_plugins(*markers);
    }
    {
        std::lock_guard lock(settings_mutex());
        settings().third_party_allowed = !disable_plugins && !command_line_switch;
    }
    if (auto path = plugin_database_path()) {
        return PluginDatabase::load(*path);
    }
    return PluginDatabase{};
}

} // namespace orvella::app
