// The AI assistants window's own rules: the ages of the latest calls, the
// configuration offered to other assistants, and what a row's button and a
// Claude Code check's answer leave in the window's state.
#include "control/assistants_window.hpp"
#include "support/scoped_env.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ScopedEnv;

// The current time is a parameter, so the ages are exact. Units round down: 3599 s is 59 whole
// minutes, and 90000 s stays at 25 h because no unit above the hour is used. A call dated 5 s
// ahead of now counts as 0 s old.
TEST(AssistantsWindow, CallAgesInWholeUnits) {
    const auto now = std::chrono::system_clock::now();
    const std::vector<std::pair<std::chrono::seconds, std::string>> cases = {
        { 0s, "0 s ago" },       { 59s, "59 s ago" },     { 60s, "1 min ago" }, { 3599s, "59 min ago" },
        { 3600s, "1 h ago" },    { 90000s, "25 h ago" },  { -5s, "0 s ago" },
    };
    for (const auto& [age, expect] : cases)
        EXPECT_EQ(call_age_text(now - age, now), expect) << age.count();
}

TEST(AssistantsWindow, TheConfigurationForOtherAssistants) {
    ScopedEnv image{ "APPIMAGE", "/opt/orvella/Orvella.AppImage" };
    // The same entry as the settings files get, but without a line break at the end.
    EXPECT_EQ(assistant_configuration_text(47700), "{\n  \"mcpServers\": {\n    \"orvella\": {\n      \"args\": [\n"
                                                   "        \"mcp\",\n        \"--connect\",\n        \"47700\"\n      ],\n"
                                                   "      \"command\": \"/opt/orvella/Orvella.AppImage\"\n    }\n  }\n}");
}

// `state` is declared after the environment guards and so is destroyed before them. The bin folder
// in PATH is never created, which keeps Claude Code from being found and any check from starting.
struct WindowStateFixture : ::testing::Test {
    testing::TempDir dir{};
    ScopedEnv home{ "HOME", (dir / "home").string() };
    ScopedEnv config{ "XDG_CONFIG_HOME", (dir / "config").string() };
    ScopedEnv path{ "PATH", (dir / "bin").string() };
    ScopedEnv image{ "APPIMAGE", "/opt/orvella/Orvella.AppImage" };
    AssistantsWindowState state{};

    void SetUp() override {
        fs::create_directories(dir / "home" / ".cursor");
        // Set first, because the rows are judged against the port handed to the refresh.
        state.port = 47700;
        refresh_integrations(state, {}, state.port);
    }
};

TEST_F(WindowStateFixture, AFileRowsButtonRunsAtOnceAndShowsItsOutcome) {
    ASSERT_EQ(state.rows.size(), 4u);
    EXPECT_FALSE(state.check) << "no claude: no check runs";
    // For an application with a settings file the work is done within the call: the notice and
    // Cursor's row, at index 2, are both ready when it returns.
    press_integration_button(state, {}, AssistantApp::Cursor, true);
    EXPECT_EQ(state.notice, (IntegrationNotice{ true, "Added to Cursor: restart it to load Orvella." }));
    EXPECT_EQ(state.rows[2].state.value_or(IntegrationState::NotAdded), IntegrationState::Added);

    state.port = 47701;
    press_integration_button(state, {}, AssistantApp::GeminiCli, false);
    EXPECT_EQ(state.notice, (IntegrationNotice{ true, "Removed from Gemini CLI." }));
    // Cursor's file still names 47700 while the window's port is now 47701, so the refreshed row
    // reads OtherPort.
    refresh_integrations(state, {}, state.port);
    EXPECT_EQ(state.rows[2].state.value_or(IntegrationState::NotAdded), IntegrationState::OtherPort);

    // The temporary stream is closed at the end of this statement, so the button below reads
    // "[1]", which is valid JSON but no object.
    std::ofstream(dir / "home" / ".cursor" / "mcp.json") << "[1]";
    press_integration_button(state, {}, AssistantApp::Cursor, true);
    EXPECT_EQ(state.notice, (IntegrationNotice{ false, "the file holds no JSON object" }));

    // Opening the window drops the old rows and notice, so nothing from an earlier visit is shown.
    open_assistants_window(state);
    EXPECT_TRUE(state.open);
    EXPECT_TRUE(state.rows.empty());
    EXPECT_FALSE(state.notice);
}

// An answer is read only from the check held in `state.check`. One sent to a replaced check stays
// there unread, so it can change neither the row nor the notice.
TEST_F(WindowStateFixture, OnlyTheNewestChecksAnswerIsAppliedWithItsNotice) {
    auto older = std::make_shared<ClaudeCodeCheck>();
    auto newer = std::make_shared<ClaudeCodeCheck>();
    state.check = newer;
    older->send({ IntegrationAction::Add, IntegrationOutcome(fail(std::string("old"))), IntegrationState::NotAdded });
    apply_claude_code_check(state);
    EXPECT_EQ(state.check, newer) << "nothing came yet";
    EXPECT_FALSE(state.notice);

    newer->send({ IntegrationAction::Add, IntegrationOutcome(k_ok), IntegrationState::Added });
    // Applying an answer empties `check`, fills Claude Code's row at index 1 and, as an action was
    // run, sets the notice.
    apply_claude_code_check(state);
    EXPECT_FALSE(state.check);
    EXPECT_EQ(state.rows[1].state.value_or(IntegrationState::NotAdded), IntegrationState::Added);
    EXPECT_EQ(state.notice, (IntegrationNotice{ true, "Added to Claude Code: restart it to load Orvella." }));

    // A plain check leaves the notice alone.
    state.check = std::make_shared<ClaudeCodeCheck>();
    state.check->send({ IntegrationAction::CheckOnly, std::nullopt, IntegrationState::OtherPort });
    apply_claude_code_check(state);
    EXPECT_EQ(state.rows[1].state.value_or(IntegrationState::NotAdded), IntegrationState::OtherPort);
    EXPECT_EQ(state.notice, (IntegrationNotice{ true, "Added to Claude Code: restart it to load Orvella." }));
}

} // namespace
} // namespace orvella::ui
