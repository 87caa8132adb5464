#pragma once
/** Registering the program's MCP server, under the name "orvella", with the
    assistant applications: Claude Code through its `claude` command, Claude
    Desktop, Cursor and Gemini CLI through their JSON settings files. Every
    operation returns a plain result and shows nothing; the AI assistants
    window is the only caller.

    `claude` runs with an argument vector (no shell), an empty standard input
    and both outputs captured, and is waited for without a time-out, so the
    window runs it on a detached worker (`start_claude_code_check`). Settings
    files are read and written on the calling thread.  [ui] unless marked */

#include "orvella/core/result.hpp"
#include "orvella/ui/control/tool_args.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::ui {

enum class AssistantApp : std::uint8_t { ClaudeDesktop, ClaudeCode, Cursor, GeminiCli };
inline constexpr std::array<AssistantApp, 4> k_assistant_apps = {
    AssistantApp::ClaudeDesktop, AssistantApp::ClaudeCode, AssistantApp::Cursor, AssistantApp::GeminiCli
};

/** The product's own name, never translated.  [any] */
std::string_view assistant_app_name(AssistantApp app) noexcept;

enum class IntegrationState : std::uint8_t { Added, OtherPort, NotAdded };

/** A state, or the text saying why the application's settings cannot be read. */
using IntegrationStatus = Result<IntegrationState, std::string>;

struct IntegrationRow {
    bool present = false;
    AssistantApp app = AssistantApp::ClaudeDesktop;
    IntegrationStatus state{ IntegrationState::NotAdded };
};

struct IntegrationNotice {
    bool ok = false;
    std::string text;
    friend bool operator==(const IntegrationNotice&, const IntegrationNotice&) = default;
};

enum class IntegrationAction : std::uint8_t { Remove, Add, CheckOnly };

using IntegrationOutcome = Status<std::string>;

struct ClaudeCodeCheckResult {
    IntegrationAction action = IntegrationAction::CheckOnly;
    std::optional<IntegrationOutcome> action_result{};
    IntegrationStatus state{ IntegrationState::NotAdded };
};

/** The receiving end of one Claude Code check: its worker fills it once.  [any] */
class ClaudeCodeCheck {
public:
    void send(ClaudeCodeCheckResult result);
    /** The result once it has come, without waiting; taken only once. */
    std::optional<ClaudeCodeCheckResult> try_receive();

private:
    std::mutex mutex_;
    std::optional<ClaudeCodeCheckResult> result_;
};

/** What the AI assistants window keeps for the whole run. */
struct AssistantsWindowState {
    std::shared_ptr<ClaudeCodeCheck> check{}; ///< the running check; a dropped one's result is discarded
    std::vector<IntegrationRow> rows{};       ///< empty until the applications are probed
    std::optional<IntegrationNotice> notice{};
    std::uint16_t port = 0; ///< the window's port field; 0 until first shown
    bool open = false;
};

/** The command line with which an assistant starts the MCP server. */
struct McpLaunch {
    std::string command;
    std::array<std::string, 3> args;
};

/** How a worker asks the interface thread to draw again.  [any] */
using RepaintRequest = std::function<void()>;

/** The first `claude` in the folders of PATH, then ~/.local/bin,
    ~/.claude/local and ~/.npm-global/bin. Empty and relative PATH entries
    are skipped: a `claude` planted in whatever folder the program was started
    from must not run when the user connects.  [any] */
std::optional<std::filesystem::path> find_claude_command();

/** The settings file of `app`; none for Claude Code and when the home or
    configuration folder is unknown.  [any] */
std::optional<std::filesystem::path> integration_config_path(AssistantApp app);

/** Claude Code: the command is found; the others: the folder that would hold
    their settings file exists.  [any] */
bool integration_present(AssistantApp app);

/** APPIMAGE when set, else the running executable, else "orvella"; then
    "mcp", "--connect" and the port.  [any] */
McpLaunch mcp_launch_command(std::uint16_t port);

/** The registration entry for the port: {"args": [...], "command": ...}.  [any] */
json mcp_server_entry(std::uint16_t port);

/** The file's JSON value; a missing, empty or white-space file is {}.  [any] */
Result<json, std::string> read_config_json(const std::filesystem::path& path);

/** Writes the value sorted, two-space indented, with a final line feed. The
    first change keeps a backup beside the file ("<name>.orvella-backup");
    the new text goes to a temporary file beside the target, which is synced
    and renamed into place, so a failed write leaves the old file whole. A
    symbolic link is followed and its target replaced.  [any] */
IntegrationOutcome write_config_json(const std::filesystem::path& path, const json& value);

std::filesystem::path config_backup_path(const std::filesystem::path& path);

IntegrationStatus integration_state(AssistantApp app, std::uint16_t port);
IntegrationOutcome add_integration(AssistantApp app, std::uint16_t port);
IntegrationOutcome remove_integration(AssistantApp app);

/** The notice for the outcome of an add (`added`) or a remove.  [ui] */
IntegrationNotice integration_result_text(AssistantApp app, bool added, const IntegrationOutcome& result);

/** Runs the Claude Code action and the state check on a detached worker,
    whose receiver replaces the window's previous one; without a `claude`
    command the running check is dropped and the row keeps its state.  [ui] */
void start_claude_code_check(AssistantsWindowState& state, RepaintRequest repaint, std::uint16_t port,
                             IntegrationAction action);

/** Rebuilds the four rows: the settings files at once, Claude Code on a
    worker (its row reads NotAdded until the check comes back).  [ui] */
void refresh_integrations(AssistantsWindowState& state, RepaintRequest repaint, std::uint16_t port);

/** The terminal line that registers Claude Code by hand; the command is
    quoted when it holds a space.  [any] */
std::string claude_terminal_line(std::uint16_t port);

} // namespace orvella::ui
