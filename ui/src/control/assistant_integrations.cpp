/*
 * Registers this program as an MCP server with AI assistants, and tells whether a registration
 * fits a given port. Claude Code is handled through its `claude` command, run as a child process;
 * the other assistants through their JSON settings files, which are read, changed in memory and
 * replaced whole. New registrations take their command from mcp_launch_command. Since running
 * `claude` blocks, the window's check of it goes to a detached thread, which leaves its result in
 * a ClaudeCodeCheck for the window to collect.
 */
#include "control/assistant_integrations.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/file_copy.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/core/text.hpp"
#include "orvella/editors/text/translation.hpp"
#include "state/interface_helpers.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; run_command passes it on so that the child gets
// the same environment.
extern char** environ;

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

// Both the key under "mcpServers" and the name given to `claude mcp`. Under a changed name,
// existing registrations would no longer be found or removed.
constexpr std::string_view k_server_name = "orvella";
// 16 shifted left by 20 bits is 16,777,216 bytes, or 16 MiB.
constexpr std::uint64_t k_max_config_bytes = std::uint64_t{ 16 } << 20;

std::string system_error(int code) { return std::error_code(code, std::generic_category()).message(); }

std::optional<fs::path> home_folder() {
    const FolderEnvironment env = FolderEnvironment::from_process();
    // An empty home counts as none; joined with ".cursor" it would give a path relative to the
    // working folder.
    if (!env.home || env.home->empty())
        return std::nullopt;
    return fs::path(*env.home);
}

/** What a finished `claude` left behind. */
struct CommandRun {
    bool succeeded = false;
    std::string out;
    std::string err;
};

// Setting -1 makes a second call harmless; the old number may by then belong to another file.
void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

/** Runs the program with the arguments (no shell), standard input empty and
    both outputs captured, and waits for it to end; an error when it cannot be
    started. Both pipes are drained together so that a chatty child never
    blocks on a full one. */
Result<CommandRun, std::string> run_command(const fs::path& program, const std::vector<std::string>& args) {
    int out_pipe[2] = { -1, -1 };
    int err_pipe[2] = { -1, -1 };
    // With O_CLOEXEC the child keeps no stray pipe ends, nor does a child started by another
    // thread meanwhile. The copies made on 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return fail(system_error(errno));
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        // Saved first, since closing may change errno.
        const int code = errno;
        close_fd(out_pipe[0]);
        close_fd(out_pipe[1]);
        return fail(system_error(code));
    }
    // `argv` points into these strings, so `words` must stay unchanged until the spawn is done.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(program.string());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_t pid = 0;
    // posix_spawn returns its error code rather than setting errno. It does no PATH search, so
    // `program` must be a usable path.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends; while they were open, the reads below would never see
    // the end of the output.
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    if (rc != 0) {
        close_fd(out_pipe[0]);
        close_fd(err_pipe[0]);
        return fail(system_error(rc));
    }

    CommandRun run;
    pollfd fds[2] = { { out_pipe[0], POLLIN, 0 }, { err_pipe[0], POLLIN, 0 } };
    std::string* sinks[2] = { &run.out, &run.err };
    int open_pipes = 2;
    char buffer[4096];
    while (open_pipes > 0) {
        // Waits with no time limit: the call lasts as long as the child, or whoever inherited its
        // outputs, keeps them open.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // [streams] a child's output pipes.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll passes over negative descriptors, so a pipe that has ended does not wake
                // the loop again while the other is still open.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    // Pipes are still open here only when poll itself failed.
    for (pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);

    int status = 0;
    // The child is waited for even after a failed poll, so that it does not remain as a zombie.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return fail(system_error(errno));
    }
    // A child killed by a signal counts as failed, like one with a nonzero exit code.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.out = utf8_lossy(run.out);
    run.err = std::string(trim_white_space(utf8_lossy(run.err)));
    return run;
}

std::vector<std::string> claude_remove_args() { return { "mcp", "remove", "--scope", "user", std::string(k_server_name) }; }

/** Whether the text names the port after "--connect", the port not being
    the start of a longer number (4770 must not match 47700). */
bool names_port(std::string_view text, std::uint16_t port) {
    const std::string needle = "--connect " + std::to_string(port);
    // A rejected match does not end the search: for port 4770 in "--connect 47700 --connect 4770"
    // the first hit is followed by a digit, and the second, at the end of the text, is accepted.
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        const std::size_t end = at + needle.size();
        if (end == text.size() || text[end] < '0' || text[end] > '9')
            return true;
    }
    return false;
}

// Only a `claude` that cannot be run or waited for is an error; a nonzero exit of `mcp get` is
// read as not added. Just the port is compared, not the program's path, and output that names no
// port at all gives OtherPort.
IntegrationStatus claude_code_state(std::uint16_t port) {
    const std::optional<fs::path> claude = find_claude_command();
    if (!claude)
        return IntegrationState::NotAdded;
    auto run = run_command(*claude, { "mcp", "get", std::string(k_server_name) });
    if (!run)
        return fail(run.error());
    if (!run->succeeded)
        return IntegrationState::NotAdded;
    return names_port(run->out, port) ? IntegrationState::Added : IntegrationState::OtherPort;
}

IntegrationOutcome claude_code_add(std::uint16_t port) {
    const std::optional<fs::path> claude = find_claude_command();
    if (!claude)
        return fail(std::string("the `claude` command was not found: copy the line below into a terminal"));
    // A stale registration would make the add fail; whether there was one does not matter.
    (void)run_command(*claude, claude_remove_args());
    const McpLaunch launch = mcp_launch_command(port);
    // The "--" ends the options of `claude` itself, so that "--connect" goes to the launched
    // command.
    std::vector<std::string> args = { "mcp", "add", "--scope", "user", std::string(k_server_name), "--", launch.command };
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    auto run = run_command(*claude, args);
    if (!run)
        return fail(run.error());
    if (!run->succeeded)
        return fail(run->err);
    return k_ok;
}

// Unlike the removal inside claude_code_add, a failure here is reported, with what the command
// wrote to standard error.
IntegrationOutcome claude_code_remove() {
    const std::optional<fs::path> claude = find_claude_command();
    if (!claude)
        return fail(std::string("the `claude` command was not found"));
    auto run = run_command(*claude, claude_remove_args());
    if (!run)
        return fail(run.error());
    if (!run->succeeded)
        return fail(run->err);
    return k_ok;
}

/** Writes all of the text to the descriptor; errno describes a failure. */
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/** Puts the text in place of the file through a temporary file beside it,
    so that a failure (a full disk) leaves the old settings whole. */
IntegrationOutcome replace_file(const fs::path& target, std::string_view text) {
    // The process id keeps the temporary names of two running programs apart, and the counter
    // those of two writes within one.
    static std::atomic<unsigned> counter{ 0 };
    struct stat old_info {};
    const bool existed = ::stat(target.c_str(), &old_info) == 0;
    // It must be in the target's own folder, as rename cannot cross file systems. For "mcp.json"
    // the name is like ".mcp.json.orvella-812-0".
    const fs::path temp = target.parent_path() /
        ("." + target.filename().string() + ".orvella-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const int fd = create_new_file(temp);
    if (fd < 0)
        return fail(system_error(errno));
    // Holds the first failure; the later steps are then skipped, except for the close and the
    // removal of the temporary file.
    int code = 0;
    // The new file takes over the old one's permissions, so settings only their owner may read
    // stay that way. The mask drops the file type bits: 0100600 becomes 0600.
    if (existed && ::fchmod(fd, old_info.st_mode & 07777) != 0)
        code = errno;
    if (code == 0 && !write_all(fd, text))
        code = errno;
    // The data must reach the disk before the rename, or a crash could leave the settings' name on
    // an incomplete file.
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    // [in place] the temporary file made above takes the settings file's name whole.
    if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temp.c_str());
        return fail(system_error(code));
    }
    return k_ok;
}

/** The registration member of the file's value, when there is one. */
const json* registration_of(const json& value) {
    // The pointer leads into `value` and holds only while that lives unchanged. The entry may be
    // of any JSON kind, so callers must check it before reading members.
    if (!value.is_object())
        return nullptr;
    const auto servers = value.find("mcpServers");
    if (servers == value.end() || !servers->is_object())
        return nullptr;
    const auto entry = servers->find(k_server_name);
    return entry == servers->end() ? nullptr : &*entry;
}

} // namespace

std::string_view assistant_app_name(AssistantApp app) noexcept {
    switch (app) {
    case AssistantApp::ClaudeDesktop: return "Claude Desktop";
    case AssistantApp::ClaudeCode: return "Claude Code";
    case AssistantApp::Cursor: return "Cursor";
    case AssistantApp::GeminiCli: return "Gemini CLI";
    }
    return "Claude Desktop";
}

// There is one slot: a newer result replaces one not yet collected.
void ClaudeCodeCheck::send(ClaudeCodeCheckResult result) {
    const std::lock_guard lock(mutex_);
    result_ = std::move(result);
}

std::optional<ClaudeCodeCheckResult> ClaudeCodeCheck::try_receive() {
    const std::lock_guard lock(mutex_);
    std::optional<ClaudeCodeCheckResult> taken = std::move(result_);
    // Moving from an optional leaves it engaged, so without the reset the same check would be
    // received twice.
    result_.reset();
    return taken;
}

// The first hit wins: the PATH folders in their order, then a few usual install folders under the
// home folder, which a program started outside a shell may not have in its PATH.
std::optional<fs::path> find_claude_command() {
    const std::vector<std::string> names = { "claude" };
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (true) {
            // For "/a:/b" the first round tries "/a" and leaves "/b"; the second finds no colon,
            // tries all that is left and stops.
            const std::size_t colon = rest.find(':');
            // find_executable refuses the empty and relative entries.
            if (auto found = find_executable(fs::path(rest.substr(0, colon)), names))
                return found;
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (const auto home = home_folder()) {
        for (const char* sub : { ".local/bin", ".claude/local", ".npm-global/bin" })
            if (auto found = find_executable(*home / sub, names))
                return found;
    }
    return std::nullopt;
}

// None for Claude Code, whose registration goes through its command, and none when the base folder
// is unknown.
std::optional<fs::path> integration_config_path(AssistantApp app) {
    switch (app) {
    case AssistantApp::ClaudeCode: return std::nullopt;
    case AssistantApp::ClaudeDesktop: {
        const auto config = config_dir_for(FolderEnvironment::from_process(), std::nullopt);
        if (!config || config->empty())
            return std::nullopt;
        return *config / "Claude" / "claude_desktop_config.json";
    }
    case AssistantApp::Cursor: {
        const auto home = home_folder();
        return home ? std::optional(*home / ".cursor" / "mcp.json") : std::nullopt;
    }
    case AssistantApp::GeminiCli: {
        const auto home = home_folder();
        return home ? std::optional(*home / ".gemini" / "settings.json") : std::nullopt;
    }
    }
    return std::nullopt;
}

// A file-based assistant counts as present when its settings folder exists, even if the settings
// file does not yet.
bool integration_present(AssistantApp app) {
    if (app == AssistantApp::ClaudeCode)
        return find_claude_command().has_value();
    const auto path = integration_config_path(app);
    std::error_code ec;
    return path && fs::is_directory(path->parent_path(), ec);
}

McpLaunch mcp_launch_command(std::uint16_t port) {
    std::string command;
    // Inside an AppImage the running program lies in a temporary mount that is gone after exit, so
    // the image file's own path is registered instead.
    if (const char* image = std::getenv("APPIMAGE")) {
        command = image;
    } else {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        command = ec || self.empty() ? std::string("orvella") : self.string();
    }
    // Made valid UTF-8 because the command goes into JSON, whose writer throws on other bytes.
    // Port 4770 gives the arguments mcp, --connect and 4770.
    return { utf8_lossy(command), { "mcp", "--connect", std::to_string(port) } };
}

json mcp_server_entry(std::uint16_t port) {
    const McpLaunch launch = mcp_launch_command(port);
    return json{ { "args", json(launch.args) }, { "command", launch.command } };
}

// A missing or blank file reads as an empty object, so that a first registration can create it.
// Every other problem is an error, which keeps add_integration from writing over settings it could
// not read. The value need not be an object; callers check that.
Result<json, std::string> read_config_json(const fs::path& path) {
    // An assistant's settings are a few kilobytes; past this it is no such file.
    auto read = read_whole_file(path, k_max_config_bytes);
    if (!read) {
        const int error = read.error().os_error;
        if (error == ENOENT)
            return json::object();
        if (error == EFBIG)
            return fail(read.error().display());
        // A failure without a system code gets one here, to have a text to show: a folder in the
        // file's place is told apart from the rest.
        if (error == 0) {
            std::error_code ec;
            return fail(system_error(fs::is_directory(path, ec) ? EISDIR : EINVAL));
        }
        return fail(system_error(error));
    }
    const std::string& text = *read;
    if (!is_valid_utf8(text))
        return fail(system_error(EILSEQ));
    if (trim_white_space(text).empty())
        return json::object();
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        return fail(path.string() + " is not valid JSON (" + e.what() + "): left as it is");
    }
}

// The dot is added by replace_extension: "settings.json" becomes "settings.json.orvella-backup".
fs::path config_backup_path(const fs::path& path) {
    fs::path backup = path;
    backup.replace_extension("json.orvella-backup");
    return backup;
}

IntegrationOutcome write_config_json(const fs::path& path, const json& value) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return fail(ec.message());
    const fs::path backup = config_backup_path(path);
    // The backup is made once and never overwritten, so it keeps the settings from before the
    // first write here. Its link status is looked at, so even a dangling link by that name counts
    // as there.
    if (fs::exists(path, ec) && !fs::exists(fs::symlink_status(backup, ec))) {
        ec = copy_file_bytes(path, backup, false);
        if (ec)
            return fail(ec.message());
    }
    std::string text;
    try {
        // The text is complete before the settings file is touched; dump throws on a string that
        // is not UTF-8.
        text = value.dump(2) + "\n";
    } catch (const json::exception& e) {
        return fail(std::string(e.what()));
    }
    // A settings file kept as a link elsewhere (a dotfiles folder) stays a link.
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        // A rename onto the link would put a plain file in its place, so replace_file gets the
        // resolved path, and its temporary file lands in that folder.
        target = fs::weakly_canonical(path, ec);
        if (ec)
            return fail(ec.message());
    }
    return replace_file(target, text);
}

IntegrationStatus integration_state(AssistantApp app, std::uint16_t port) {
    if (app == AssistantApp::ClaudeCode)
        return claude_code_state(port);
    const auto path = integration_config_path(app);
    if (!path)
        return IntegrationState::NotAdded;
    auto value = read_config_json(*path);
    if (!value)
        return fail(value.error());
    const json* entry = registration_of(*value);
    if (entry == nullptr)
        return IntegrationState::NotAdded;
    if (!entry->is_object())
        return IntegrationState::OtherPort;
    const McpLaunch launch = mcp_launch_command(port);
    const auto command = entry->find("command");
    const auto args = entry->find("args");
    // Command and arguments must both match exactly, so the right port with a different program
    // path still gives OtherPort. Further members of the entry are ignored.
    const bool same = command != entry->end() && command->is_string() && command->get_ref<const std::string&>() == launch.command &&
        args != entry->end() && *args == json(launch.args);
    return same ? IntegrationState::Added : IntegrationState::OtherPort;
}

// Only this program's entry under "mcpServers" changes; the other settings are written back with
// their values.
IntegrationOutcome add_integration(AssistantApp app, std::uint16_t port) {
    if (app == AssistantApp::ClaudeCode)
        return claude_code_add(port);
    const auto path = integration_config_path(app);
    if (!path)
        return fail(std::string("no configuration folder"));
    auto value = read_config_json(*path);
    if (!value)
        return fail(value.error());
    json& root = *value;
    if (!root.is_object())
        return fail(std::string("the file holds no JSON object"));
    // The index inserts null for a missing key, so a missing and a null "mcpServers" both become
    // an empty object. Any other kind is refused rather than overwritten.
    json& servers = root["mcpServers"];
    if (servers.is_null())
        servers = json::object();
    if (!servers.is_object())
        return fail(std::string("mcpServers is not an object"));
    servers[std::string(k_server_name)] = mcp_server_entry(port);
    return write_config_json(*path, root);
}

IntegrationOutcome remove_integration(AssistantApp app) {
    if (app == AssistantApp::ClaudeCode)
        return claude_code_remove();
    const auto path = integration_config_path(app);
    if (!path)
        return fail(std::string("no configuration folder"));
    auto value = read_config_json(*path);
    if (!value)
        return fail(value.error());
    // With nothing registered there is no write, and so no backup or new folder either. Past this
    // test "mcpServers" is known to be an object, which the erase relies on.
    if (registration_of(*value) == nullptr)
        return k_ok;
    (*value)["mcpServers"].erase(std::string(k_server_name));
    return write_config_json(*path, *value);
}

IntegrationNotice integration_result_text(AssistantApp app, bool added, const IntegrationOutcome& result) {
    if (!result)
        return { false, result.error() };
    // The text is looked up with {name} still in it and filled in afterwards; filled in first, it
    // would no longer match its translation key.
    const std::string_view english = added ? "Added to {name}: restart it to load Orvella." : "Removed from {name}.";
    return { true, editors::fill_placeholders(editors::tr(english), { { "name", std::string(assistant_app_name(app)) } }) };
}

void start_claude_code_check(AssistantsWindowState& state, RepaintRequest repaint, std::uint16_t port,
                             IntegrationAction action) {
    // Without the command no thread starts, the requested action is not carried out and `repaint`
    // is not called.
    if (!find_claude_command()) {
        state.check.reset();
        return;
    }
    auto check = std::make_shared<ClaudeCodeCheck>();
    // The state holds the check and the thread only a weak pointer, so a check replaced by a newer
    // one, or dropped with its window, takes its late result with it.
    state.check = check;
    std::thread([receiver = std::weak_ptr<ClaudeCodeCheck>(check), repaint = std::move(repaint), port, action] {
        ClaudeCodeCheckResult result;
        result.action = action;
        // The action comes before the state query, so the reported state already shows its effect.
        if (action == IntegrationAction::Add)
            result.action_result = add_integration(AssistantApp::ClaudeCode, port);
        else if (action == IntegrationAction::Remove)
            result.action_result = remove_integration(AssistantApp::ClaudeCode);
        result.state = integration_state(AssistantApp::ClaudeCode, port);
        if (auto alive = receiver.lock())
            alive->send(std::move(result));
        // Called after the result is sent, so that the repaint can find it, and from this worker
        // thread, so it must be callable there.
        if (repaint)
            repaint();
    }).detach();
}

void refresh_integrations(AssistantsWindowState& state, RepaintRequest repaint, std::uint16_t port) {
    std::vector<IntegrationRow> rows;
    rows.reserve(k_assistant_apps.size());
    for (const AssistantApp app : k_assistant_apps) {
        // Asking `claude` here would block the caller, so its row starts as NotAdded and the real
        // state comes with the check started below.
        if (app == AssistantApp::ClaudeCode)
            rows.push_back({ find_claude_command().has_value(), app, IntegrationState::NotAdded });
        else
            rows.push_back({ integration_present(app), app, integration_state(app, port) });
    }
    state.rows = std::move(rows);
    start_claude_code_check(state, std::move(repaint), port, IntegrationAction::CheckOnly);
}

std::string claude_terminal_line(std::uint16_t port) {
    const McpLaunch launch = mcp_launch_command(port);
    // Quoted only when it holds a space, so that a shell reads "/opt/My Apps/orvella" as one word.
    // The arguments are fixed words and a number and need no quotes.
    const std::string command = launch.command.find(' ') != std::string::npos ? "\"" + launch.command + "\"" : launch.command;
    std::string line = "claude mcp add --scope user " + std::string(k_server_name) + " -- " + command;
    for (const std::string& arg : launch.args)
        line += " " + arg;
    return line;
}

} // namespace orvella::ui
