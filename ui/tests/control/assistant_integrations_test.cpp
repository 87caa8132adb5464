// The registrations with the assistant applications, in a home and a
// configuration folder of the test's own: the JSON settings files as the
// applications would find them afterwards, and Claude Code through a
// `claude` stand-in that records its arguments and keeps a registry file.
#include "control/assistant_integrations.hpp"
#include "support/scoped_env.hpp"
#include "orvella/testing/working_folder.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ScopedEnv;

// The fixture puts this path into APPIMAGE, and the launch command is built from that variable, so
// the entries written and the texts expected here do not depend on where the test program lies.
constexpr const char* k_image = "/opt/orvella/Orvella.AppImage";

// Binary mode keeps every byte, as the tests compare whole files. A file that cannot be opened
// reads as an empty string, so a test that must tell a missing file from an empty one asks
// fs::exists as well.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the folders above the file first and replaces what the file held. The stream is a
// temporary, closed at the end of its statement, so the text is in the file before the caller goes
// on.
void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sets the mode to exactly rwx for the owner. The execute bit matters twice: the search for
// `claude` passes over a plain file, and the system would not start one.
void write_script(const fs::path& path, std::string_view text) {
    write_text(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

// The order of the members counts: `dir` comes first because the folders are built from it, and
// the environment values from those folders. Destruction runs the other way, so the environment
// guards go before the folder they point into.
struct IntegrationsFixture : ::testing::Test {
    testing::TempDir dir{};
    fs::path home = dir / "home";
    fs::path config = dir / "config";
    fs::path bin = dir / "bin";
    ScopedEnv home_env{ "HOME", home.string() };
    ScopedEnv config_env{ "XDG_CONFIG_HOME", config.string() };
    // PATH holds the test's own folder alone, so a `claude` installed on the machine is not picked
    // up from there. It also means that a script run from here has to name tools such as /bin/cat
    // by their full path.
    ScopedEnv path_env{ "PATH", bin.string() };
    ScopedEnv image_env{ "APPIMAGE", std::string(k_image) };

    // The configuration folder is not made here. A test that wants Claude Desktop to count as
    // present, or wants to list its folder, creates config/Claude itself.
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(bin);
    }

    fs::path desktop_file() const { return config / "Claude" / "claude_desktop_config.json"; }
};

/** The file after an Add for 47700 when it held `members` besides mcpServers
    (already written sorted, two spaces in) and `others` in mcpServers. */
std::string added_file(std::string_view others = "", std::string_view members = "") {
    // Keys are written in sorted order, so "args" comes before "command". Both parameters are
    // pasted in after the part they follow and must bring their own leading comma; their names
    // must sort after "orvella" and "mcpServers", as "other" and "theme" do.
    return std::string("{\n  \"mcpServers\": {\n    \"orvella\": {\n      \"args\": [\n        \"mcp\",\n"
                       "        \"--connect\",\n        \"47700\"\n      ],\n      \"command\": \"") +
        k_image + "\"\n    }" + std::string(others) + "\n  }" + std::string(members) + "\n}\n";
}

// The same registration as added_file() describes, but on one line and with "command" before
// "args". A file that was written again can therefore be told from one left untouched, although
// both mean the same.
constexpr const char* k_entry_47700 =
    R"({"mcpServers": {"orvella": {"command": "/opt/orvella/Orvella.AppImage", "args": ["mcp", "--connect", "47700"]}}})";

// Each row gets a fresh folder, asks for the state, then adds and compares the bytes of the file,
// its backup and the number of files left. The state and the add are judged apart: a top level
// array reads as NotAdded, yet the add refuses it.
TEST_F(IntegrationsFixture, SettingsFilesAreReadAndAddedToAsTheApplicationsExpect) {
    struct Case {
        const char* name;
        std::optional<std::string> before; // none: the folder exists, the file does not
        // Used for the first state question only; the add further down always registers 47700, the
        // port added_file() spells out.
        std::uint16_t port;
        std::optional<IntegrationState> state; // none: the settings cannot be read
        std::optional<std::string> add_error;  // none: the add succeeds
        std::optional<std::string> after;      // none: left byte for byte
        // True wherever an add writes over an existing file, even one that already held the right
        // entry or only white space. With no file before there is nothing to keep, so it is false.
        bool backup;
    };
    // An entry counts as Added when its command and arguments match, whatever else it holds: the
    // row with "env" is Added, and the add then drops that table. An entry that is present but
    // different in any way, even the bare string "yes", is OtherPort, not NotAdded.
    const std::vector<Case> cases = {
        { "no file yet", std::nullopt, 47700, IntegrationState::NotAdded, std::nullopt, added_file(), false },
        { "white space only", " \n\t", 47700, IntegrationState::NotAdded, std::nullopt, added_file(), true },
        { "other settings kept",
          R"({"theme":"dark","mcpServers":{"other":{"command":"x"}}})", 47700, IntegrationState::NotAdded, std::nullopt,
          added_file(",\n    \"other\": {\n      \"command\": \"x\"\n    }", ",\n  \"theme\": \"dark\""), true },
        { "comments", "{\n  // mine\n  \"theme\": \"dark\"\n}\n", 47700, std::nullopt, "is not valid JSON", std::nullopt,
          false },
        { "trailing comma", R"({"theme": "dark",})", 47700, std::nullopt, "is not valid JSON", std::nullopt, false },
        { "ours at this port", k_entry_47700, 47700, IntegrationState::Added, std::nullopt, added_file(), true },
        { "ours at another port", k_entry_47700, 47701, IntegrationState::OtherPort, std::nullopt, std::nullopt, false },
        { "ours with an environment table",
          R"({"mcpServers": {"orvella": {"env": {"A": "1"}, "command": "/opt/orvella/Orvella.AppImage", "args": ["mcp", "--connect", "47700"]}}})",
          47700, IntegrationState::Added, std::nullopt, added_file(), true },
        { "another command", R"({"mcpServers": {"orvella": {"command": "/usr/bin/orvella", "args": ["mcp", "--connect", "47700"]}}})",
          47700, IntegrationState::OtherPort, std::nullopt, added_file(), true },
        { "not an object", R"({"mcpServers": {"orvella": "yes"}})", 47700, IntegrationState::OtherPort, std::nullopt,
          added_file(), true },
        { "top level array", R"([1, 2])", 47700, IntegrationState::NotAdded, "the file holds no JSON object", std::nullopt,
          false },
        { "servers not an object", R"({"mcpServers": [1]})", 47700, IntegrationState::NotAdded,
          "mcpServers is not an object", std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the backup of the row before. An existing backup is not written again, so a
        // leftover would fail both the check that none exists and the comparison with this row's
        // text.
        fs::remove_all(config);
        // Needed in the row without a file too: the directory_iterator at the end of the loop
        // throws if the folder is missing.
        fs::create_directories(desktop_file().parent_path());
        if (c.before)
            write_text(desktop_file(), *c.before);

        // Asked before the add, which would change the answer.
        const IntegrationStatus state = integration_state(AssistantApp::ClaudeDesktop, c.port);
        if (c.state) {
            ASSERT_TRUE(state.ok()) << state.error();
            EXPECT_EQ(state.value(), *c.state);
        } else {
            ASSERT_FALSE(state.ok());
            // A file that cannot be parsed gives an error instead of a state, and the text has to
            // name the file and say that it was not touched.
            EXPECT_NE(state.error().find(desktop_file().string()), std::string::npos) << state.error();
            EXPECT_NE(state.error().find("left as it is"), std::string::npos) << state.error();
        }

        // Holds for "ours at another port" alone, where neither a resulting text nor an error is
        // given.
        if (!c.after && !c.add_error)
            continue; // a state question only
        const IntegrationOutcome added = add_integration(AssistantApp::ClaudeDesktop, 47700);
        if (c.add_error) {
            ASSERT_FALSE(added.ok());
            EXPECT_NE(added.error().find(*c.add_error), std::string::npos) << added.error();
        } else {
            EXPECT_TRUE(added.ok()) << added.error();
        }
        if (c.after) {
            EXPECT_EQ(read_text(desktop_file()), *c.after);
            // The fallback of value_or is picked to differ from the expected state, so a failed
            // read shows up as a mismatch and needs no check of its own. The other tests do the
            // same.
            EXPECT_EQ(integration_state(AssistantApp::ClaudeDesktop, 47700).value_or(IntegrationState::NotAdded),
                      IntegrationState::Added);
        } else if (c.before) {
            EXPECT_EQ(read_text(desktop_file()), *c.before);
        } else {
            EXPECT_FALSE(fs::exists(desktop_file()));
        }
        const fs::path backup = config_backup_path(desktop_file());
        EXPECT_EQ(fs::exists(backup), c.backup);
        if (c.backup) {
            // Reads `before` without asking whether it is set, so a row that expects a backup must
            // also give a text to start from.
            EXPECT_EQ(read_text(backup), *c.before);
        }
        // Nothing but the file and its backup: no temporary file left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(desktop_file().parent_path()), fs::directory_iterator{}),
                  (fs::exists(desktop_file()) ? 1 : 0) + (c.backup ? 1 : 0));
    }
}

// Three writes follow one another, and the backup must still hold the text from before the first.
// Were it renewed at each write, it would end up holding the registration for 47701.
TEST_F(IntegrationsFixture, TheBackupKeepsTheFileAsItWasBeforeTheFirstChange) {
    const std::string first = R"({"theme": "dark"})";
    write_text(desktop_file(), first);
    ASSERT_TRUE(add_integration(AssistantApp::ClaudeDesktop, 47700).ok());
    ASSERT_TRUE(add_integration(AssistantApp::ClaudeDesktop, 47701).ok());
    ASSERT_TRUE(remove_integration(AssistantApp::ClaudeDesktop).ok());
    EXPECT_EQ(read_text(config_backup_path(desktop_file())), first);
    // The suffix goes after the full file name, so ".json" stays inside it and is no longer the
    // extension.
    EXPECT_EQ(config_backup_path(desktop_file()).filename(), "claude_desktop_config.json.orvella-backup");
    // The emptied servers object stays, as an empty object.
    EXPECT_EQ(read_text(desktop_file()), "{\n  \"mcpServers\": {},\n  \"theme\": \"dark\"\n}\n");
}

// Removing what is not there succeeds without a write, for a file without our entry as well as for
// no file. A file that cannot be parsed is a failure instead, since nobody can tell whether the
// entry is in it.
TEST_F(IntegrationsFixture, RemoveWritesOnlyWhenThereIsARegistration) {
    const fs::path cursor = home / ".cursor" / "mcp.json";
    // The uneven spaces and "z" before "a" are deliberate: any rewrite would sort and indent the
    // text, so equal bytes prove that nothing was written.
    const std::string without = R"({"mcpServers": {"other": {}}, "z": 1,   "a": 2})";
    write_text(cursor, without);
    ASSERT_TRUE(remove_integration(AssistantApp::Cursor).ok());
    EXPECT_EQ(read_text(cursor), without);
    EXPECT_FALSE(fs::exists(config_backup_path(cursor)));

    ASSERT_TRUE(remove_integration(AssistantApp::GeminiCli).ok()); // no file at all
    // A remove must not create the application's folder on the way to finding no file.
    EXPECT_FALSE(fs::exists(home / ".gemini"));

    write_text(cursor, "{ broken");
    EXPECT_FALSE(remove_integration(AssistantApp::Cursor).ok());
    EXPECT_EQ(read_text(cursor), "{ broken");
}

// Renaming a new file over the path in the home folder would replace the link and leave the linked
// file with its old text. The test therefore looks at the link and at its target.
TEST_F(IntegrationsFixture, ALinkedSettingsFileStaysALinkAndKeepsItsMode) {
    const fs::path kept = dir / "dotfiles" / "settings.json";
    write_text(kept, R"({"theme": "light"})");
    // Sets the mode explicitly to 0600, which a newly created file would not have under a usual
    // umask such as 022, where it gets 0644.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path gemini = home / ".gemini" / "settings.json";
    fs::create_directories(gemini.parent_path());
    fs::create_symlink(kept, gemini);

    ASSERT_TRUE(add_integration(AssistantApp::GeminiCli, 47700).ok());
    EXPECT_TRUE(fs::is_symlink(gemini));
    EXPECT_EQ(read_text(kept), added_file("", ",\n  \"theme\": \"light\""));
    // Masking with perms::all leaves the nine read, write and execute bits to compare.
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(integration_state(AssistantApp::GeminiCli, 47700).value_or(IntegrationState::NotAdded),
              IntegrationState::Added);
}

TEST_F(IntegrationsFixture, PlacesPresenceAndTheLaunchCommand) {
    EXPECT_EQ(integration_config_path(AssistantApp::ClaudeDesktop), desktop_file());
    EXPECT_EQ(integration_config_path(AssistantApp::Cursor), home / ".cursor" / "mcp.json");
    EXPECT_EQ(integration_config_path(AssistantApp::GeminiCli), home / ".gemini" / "settings.json");
    // Claude Code is registered through its own command, so there is no settings file to name.
    EXPECT_EQ(integration_config_path(AssistantApp::ClaudeCode), std::nullopt);
    {
        // The XDG rules accept absolute paths only; a relative value is ignored and the place
        // falls back to .config in the home folder.
        ScopedEnv relative{ "XDG_CONFIG_HOME", "relative/config" };
        EXPECT_EQ(integration_config_path(AssistantApp::ClaudeDesktop), home / ".config" / "Claude" / "claude_desktop_config.json");
    }

    EXPECT_FALSE(integration_present(AssistantApp::Cursor));
    // The folder alone makes Cursor count as present; no settings file is needed.
    fs::create_directories(home / ".cursor");
    EXPECT_TRUE(integration_present(AssistantApp::Cursor));
    // Neither the empty bin folder nor the home folder holds a `claude`, and the command is what
    // counts for this application.
    EXPECT_FALSE(integration_present(AssistantApp::ClaudeCode));

    const McpLaunch image = mcp_launch_command(47700);
    EXPECT_EQ(image.command, k_image);
    EXPECT_EQ(image.args, (std::array<std::string, 3>{ "mcp", "--connect", "47700" }));
    // The port is a string among the arguments, not a JSON number.
    EXPECT_EQ(mcp_server_entry(1024).dump(), R"({"args":["mcp","--connect","1024"],"command":"/opt/orvella/Orvella.AppImage"})");
    // The "--" ends the options of `claude mcp add`, so "--connect" goes to the registered command
    // instead of being read as an option of `claude`.
    EXPECT_EQ(claude_terminal_line(47700), "claude mcp add --scope user orvella -- /opt/orvella/Orvella.AppImage mcp --connect 47700");
    {
        ScopedEnv spaced{ "APPIMAGE", "/opt/My Apps/Orvella.AppImage" };
        // Without the quotes a shell would split the path at the space and take /opt/My for the
        // command.
        EXPECT_EQ(claude_terminal_line(47701),
                  "claude mcp add --scope user orvella -- \"/opt/My Apps/Orvella.AppImage\" mcp --connect 47701");
    }
    // With the variable unset the command is the running program itself, found through the Linux
    // link /proc/self/exe. This guard lasts to the end of the test, so checks that need the image
    // path come before it.
    ScopedEnv no_image{ "APPIMAGE", std::nullopt };
    EXPECT_EQ(fs::path(mcp_launch_command(47700).command), fs::read_symlink("/proc/self/exe"));
}

TEST(IntegrationNotices, SayWhatHappenedToWhichApplication) {
    EXPECT_EQ(integration_result_text(AssistantApp::Cursor, true, k_ok),
              (IntegrationNotice{ true, "Added to Cursor: restart it to load Orvella." }));
    EXPECT_EQ(integration_result_text(AssistantApp::GeminiCli, false, k_ok), (IntegrationNotice{ true, "Removed from Gemini CLI." }));
    // A failure's text is passed on as it is, without the application's name around it.
    EXPECT_EQ(integration_result_text(AssistantApp::ClaudeDesktop, true, IntegrationOutcome(fail(std::string("disk full")))),
              (IntegrationNotice{ false, "disk full" }));
}

// The search goes through PATH in order and then through .local/bin, .claude/local and
// .npm-global/bin in the home folder, taking the first executable file.
TEST_F(IntegrationsFixture, FindsClaudeInPathThenInTheHomeFolders) {
    const std::string script = "#!/bin/sh\nexit 0\n";
    const fs::path first = dir / "first";
    const fs::path second = dir / "second";
    write_text(first / "claude", script); // not executable: skipped
    write_script(second / "claude", script);
    write_script(home / ".claude" / "local" / "claude", script);
    write_script(home / ".npm-global" / "bin" / "claude", script);
    // The folder the program was started from holds a planted claude.
    const fs::path cwd = dir / "cwd";
    write_script(cwd / "claude", script);
    write_script(cwd / "rel" / "claude", script);
    // Makes `cwd` the working folder. By the usual PATH rules an empty entry means the working
    // folder and "rel" a folder inside it, so a search that followed them would find one of the
    // two scripts just written.
    const orvella::testing::WorkingFolder in(cwd);

    struct Case {
        const char* name;
        std::optional<std::string> path;
        fs::path expect;
    };
    // The second value splits into an empty entry, "rel", `first` and another empty entry. The
    // empty and relative ones are skipped and the file in `first` is not executable, so the home
    // folders decide.
    const std::vector<Case> cases = {
        { "first executable in PATH order", first.string() + ":" + second.string(), second / "claude" },
        { "empty and relative entries skipped", ":rel:" + first.string() + ":", home / ".claude" / "local" / "claude" },
        { "PATH unset", std::nullopt, home / ".claude" / "local" / "claude" },
    };
    for (const Case& c : cases) {
        ScopedEnv path{ "PATH", c.path };
        EXPECT_EQ(find_claude_command(), std::optional(c.expect)) << c.name;
    }
    {
        // Written only now because it comes ahead of .claude/local, and would have changed the
        // answers of the rows above.
        write_script(home / ".local" / "bin" / "claude", script);
        ScopedEnv path{ "PATH", std::nullopt };
        EXPECT_EQ(find_claude_command(), std::optional(home / ".local" / "bin" / "claude"));
    }
    fs::remove_all(home);
    {
        ScopedEnv path{ "PATH", first.string() };
        EXPECT_EQ(find_claude_command(), std::nullopt);
    }
}

/** A `claude` stand-in: every run appends its arguments, one a line, and a
    line "::end::"; "mcp add" keeps the registration in a file that "mcp get"
    prints and "mcp remove" deletes. A file "fail" makes add fail with a
    message, a file "signal" makes every run kill itself. */
struct ClaudeCodeFixture : IntegrationsFixture {
    // Both lie beside the bin folder. The log grows through the whole test, while the registry's
    // mere existence means that the server is registered.
    fs::path log = dir / "claude.log";
    fs::path registry = dir / "registry";

    void SetUp() override {
        // GoogleTest calls only this override, so the base version has to be called for the home
        // folder to exist.
        IntegrationsFixture::SetUp();
        const std::string d = dir.path().string();
        // "$1" is always "mcp", so the case looks at "$2". The arguments are logged before the
        // signal check, so a killed run is still recorded. For add, `shift 6` drops "mcp add
        // --scope user orvella --", which leaves the command as "$1" and its three arguments as
        // "$2" to "$4"; get then prints them as "Args: mcp --connect 47700".
        write_script(bin / "claude",
                     "#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() + "'; done\n"
                     "echo ::end:: >> '" + log.string() + "'\n"
                     "[ -f '" + d + "/signal' ] && /bin/kill -9 $$\n"
                     "case \"$2\" in\n"
                     "get) [ -f '" + registry.string() + "' ] || { echo 'No MCP server found' >&2; exit 1; }\n"
                     "     /bin/cat '" + registry.string() + "' ;;\n"
                     "remove) [ -f '" + registry.string() + "' ] || { echo 'not found' >&2; exit 1; }\n"
                     "     /bin/rm '" + registry.string() + "' ;;\n"
                     "add) [ -f '" + d + "/fail' ] && { printf '\\n  Error: scope is locked  \\n' >&2; exit 3; }\n"
                     "     shift 6; printf 'orvella:\\n  Command: %s\\n  Args: %s %s %s\\n' \"$1\" \"$2\" \"$3\" \"$4\""
                     " > '" + registry.string() + "' ;;\n"
                     "esac\n");
    }

    // Gives one string for each finished run since the start of the test, the arguments joined by
    // "|". An argument with a space stays in one piece, as each is logged on its own line; lines
    // after the last "::end::" are left out.
    std::vector<std::string> runs() {
        std::vector<std::string> out;
        std::ifstream in(log);
        std::string line;
        std::string run;
        while (std::getline(in, line)) {
            if (line == "::end::") {
                out.push_back(run);
                run.clear();
            } else {
                run += (run.empty() ? "" : "|") + line;
            }
        }
        return out;
    }
};

TEST_F(ClaudeCodeFixture, AddRemovesThenAddsWithEachArgumentApart) {
    ScopedEnv spaced{ "APPIMAGE", "/opt/My Apps/Orvella.AppImage" };
    ASSERT_TRUE(add_integration(AssistantApp::ClaudeCode, 47700).ok());
    // Read before the state questions, since each of them runs "mcp get" and would add to the log.
    EXPECT_EQ(runs(), (std::vector<std::string>{
                          "mcp|remove|--scope|user|orvella",
                          "mcp|add|--scope|user|orvella|--|/opt/My Apps/Orvella.AppImage|mcp|--connect|47700",
                      }));
    EXPECT_EQ(integration_state(AssistantApp::ClaudeCode, 47700).value_or(IntegrationState::NotAdded), IntegrationState::Added);
    EXPECT_EQ(integration_state(AssistantApp::ClaudeCode, 47701).value_or(IntegrationState::NotAdded), IntegrationState::OtherPort);
    // A shorter port is not found inside a longer one.
    EXPECT_EQ(integration_state(AssistantApp::ClaudeCode, 4770).value_or(IntegrationState::NotAdded), IntegrationState::OtherPort);

    ASSERT_TRUE(remove_integration(AssistantApp::ClaudeCode).ok());
    EXPECT_EQ(integration_state(AssistantApp::ClaudeCode, 47700).value_or(IntegrationState::Added), IntegrationState::NotAdded);
    // Unlike a settings file without our entry, a second remove here is a failure, and its text is
    // what the command wrote to its error output.
    const IntegrationOutcome again = remove_integration(AssistantApp::ClaudeCode);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "not found");
}

TEST_F(ClaudeCodeFixture, FailuresComeBackAsText) {
    write_text(dir / "fail", "");
    const IntegrationOutcome refused = add_integration(AssistantApp::ClaudeCode, 47700);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Error: scope is locked");
    fs::remove(dir / "fail");

    ASSERT_TRUE(add_integration(AssistantApp::ClaudeCode, 47700).ok());
    write_text(dir / "signal", "");
    // The registry is there, but a get killed by a signal has failed.
    EXPECT_EQ(integration_state(AssistantApp::ClaudeCode, 47700).value_or(IntegrationState::Added), IntegrationState::NotAdded);
    EXPECT_FALSE(add_integration(AssistantApp::ClaudeCode, 47700).ok());

    // Both places of the search are closed: PATH names a folder that does not exist, and the home
    // folder is removed.
    ScopedEnv nowhere{ "PATH", (dir / "empty").string() };
    fs::remove_all(home);
    const IntegrationOutcome add = add_integration(AssistantApp::ClaudeCode, 47700);
    ASSERT_FALSE(add.ok());
    // Only the add points to the line to copy; the remove gives the bare message, and the state is
    // simply NotAdded.
    EXPECT_EQ(add.error(), "the `claude` command was not found: copy the line below into a terminal");
    const IntegrationOutcome remove = remove_integration(AssistantApp::ClaudeCode);
    ASSERT_FALSE(remove.ok());
    EXPECT_EQ(remove.error(), "the `claude` command was not found");
    EXPECT_EQ(integration_state(AssistantApp::ClaudeCode, 47700).value_or(IntegrationState::Added), IntegrationState::NotAdded);
}

// The script is found, being an executable file, but the system cannot start it without its
// interpreter. That gives an error, whereas a run that starts and is then killed reads as
// NotAdded. The wording belongs to the system, so only its presence is checked.
TEST_F(ClaudeCodeFixture, ACommandThatCannotStartGivesTheSystemsMessage) {
    write_script(bin / "claude", "#!/nonexistent/interpreter\n");
    const IntegrationStatus state = integration_state(AssistantApp::ClaudeCode, 47700);
    ASSERT_FALSE(state.ok());
    EXPECT_FALSE(state.error().empty());
}

// Asks every 5 ms for up to 30 s and returns nothing when time runs out, so a worker that never
// answers fails the test instead of stopping it. The steady clock is not moved by changes to the
// system time.
std::optional<ClaudeCodeCheckResult> wait_for(ClaudeCodeCheck& check) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        if (auto result = check.try_receive())
            return result;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

TEST_F(ClaudeCodeFixture, TheWorkerAddsChecksAndAsksForARepaint) {
    fs::create_directories(config / "Claude");
    AssistantsWindowState window;
    // Atomic because the worker may call the repaint function on its own thread while the test
    // reads the count.
    std::atomic<int> repaints{ 0 };
    refresh_integrations(window, [&] { ++repaints; }, 47700);
    ASSERT_EQ(window.rows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(window.rows[i].app, k_assistant_apps[i]);
    EXPECT_TRUE(window.rows[0].present);
    EXPECT_TRUE(window.rows[1].present);
    EXPECT_FALSE(window.rows[2].present);
    ASSERT_TRUE(window.check);
    auto checked = wait_for(*window.check);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->action, IntegrationAction::CheckOnly);
    // A plain check carries no outcome, only a state; that is how the receiver knows there is
    // nothing to announce.
    EXPECT_FALSE(checked->action_result);
    EXPECT_EQ(checked->state.value_or(IntegrationState::Added), IntegrationState::NotAdded);

    start_claude_code_check(window, [&] { ++repaints; }, 47700, IntegrationAction::Add);
    auto added = wait_for(*window.check);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->action, IntegrationAction::Add);
    ASSERT_TRUE(added->action_result);
    EXPECT_TRUE(added->action_result->ok());
    // The state is read after the action, so one answer brings both the outcome and what it led
    // to.
    EXPECT_EQ(added->state.value_or(IntegrationState::NotAdded), IntegrationState::Added);
    // An answer can be received before its repaint call has run. Waiting for both calls also keeps
    // the counter alive for as long as the callbacks refer to it.
    while (repaints.load() < 2)
        std::this_thread::sleep_for(1ms);

    // Without the command the running check is dropped.
    ScopedEnv nowhere{ "PATH", (dir / "empty").string() };
    start_claude_code_check(window, {}, 47700, IntegrationAction::CheckOnly);
    EXPECT_FALSE(window.check);
}

} // namespace
} // namespace orvella::ui
