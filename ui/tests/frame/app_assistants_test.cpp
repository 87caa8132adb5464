// The AI assistants window through the real App in a window on a private X
// server: opened by the Help menu's action and the status bar, the control port
// switched on from it (and refused when the port is taken), an assistant
// application set up, the configuration copied for another one, the port
// requests the frame carries out after drawing, and the latest calls.
#include "support/free_port.hpp"
#include "support/scoped_env.hpp"
#include "support/window_rig.hpp"

#include "control/assistant_integrations.hpp"
#include "control/assistants_window.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "orvella/ui/panes/arrangements.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>
#include <sstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own home and configuration folders, a port and a running window. The order
// of the fields matters: the variables are set before `t` builds the App, and since fields are
// destroyed in reverse, the window closes while they still point into `dir`, which goes last.
struct AssistantsRig {
    testing::TempDir dir{};
    ScopedEnv home{ "HOME", (dir / "home").string() };
    ScopedEnv config{ "XDG_CONFIG_HOME", (dir / "config").string() };
    ScopedEnv image{ "APPIMAGE", "/opt/orvella/Orvella.AppImage" };
    // Chosen before the window is built, because the constructor's lambda writes it into the
    // preferences the App starts with. Nothing listens on it until a test starts the control port
    // or takes the number itself.
    std::uint16_t port = free_port();
    // Optional so that the constructor's body can make the configuration folders first and build
    // the window after them.
    std::optional<WindowRig> t{};
    // Set once the X server runs: no claude on PATH.
    std::optional<ScopedEnv> path{};

    // The default size is part of what the tests check: one expects the card to fit into 720
    // points of height, another a picture of exactly 1000 by 720 pixels.
    explicit AssistantsRig(editors::Vec2 size = { 1000, 720 }) {
        // Only Claude Desktop's folder is made, not its configuration file, so a test that finds
        // the file later knows that "Add" wrote it.
        fs::create_directories(dir / "config" / "Claude");
        // The inner lambda is stored in the AppRig and keeps `this`, so the rig has to stay at the
        // address where it was built. It is constructed in place and handed on by reference.
        t.emplace(size, [this](AppRig& r) {
            r.adjust = [this](AppStart& start) { start.prefs.assistants_port = port; };
        });
        path.emplace("PATH", (dir / "bin").string());
    }
    WindowRig& w() { return *t; }

    /** Opens the window through the Help menu's action "AI assistants…". */
    void open_from_help() {
        // Runs the action on the App between two frames, without touching the menu itself; the
        // test with a port given at the start clicks through Help instead. The frames before it
        // let the App draw once, those after it let the card appear and settle before a test reads
        // positions.
        w().frame(2);
        w().app->run_action(w().ui(), Action::Assistants);
        w().frame(3);
    }
    /** Where the button `label` is painted on the line of `row`'s name. */
    std::optional<editors::Rect> button_on_row(std::string_view row, std::string_view label) {
        // Several rows paint a button with the same text, so the text alone does not tell them
        // apart. A match starts right of the name's right edge and has its centre less than 12
        // points above or below the name's. With a name ending at x 300 and centred at y 200, an
        // "Add" at x 560 centred at y 204 is taken, one centred at y 232 belongs to another row.
        // No name or no match gives nullopt.
        const editors::PaintRecording rec = w().record();
        const auto name = WindowRig::painted(rec, row);
        if (!name)
            return std::nullopt;
        for (const editors::Shape& shape : rec)
            if (shape.kind == editors::Shape::Kind::Text && shape.text == label && shape.rect.min.x > name->max.x &&
                std::abs(shape.rect.center().y - name->center().y) < 12.0f)
                return shape.rect;
        return std::nullopt;
    }
    /** Clicks the switch right of its row label "Control". */
    void click_switch() {
        // The click lands 218 points right of the label's left edge, so it does not depend on how
        // wide the word is painted: a label at x 210 is clicked at x 428. A failed ASSERT here
        // leaves only this helper, and the test goes on, so callers check the port's state
        // themselves. The frames afterwards give the App time to carry out the request, which
        // happens after drawing.
        const auto label = WindowRig::painted(w().record(), "Control");
        ASSERT_TRUE(label);
        w().click({ label->min.x + 200.0f + 18.0f, label->center().y });
        w().frame(2);
    }
    /** The main window's pixels as the screen shows them. */
    std::optional<editors::RgbaPicture> picture() {
        // The picture is not returned by the request but arrives as an input event of a later
        // frame. Up to four frames are drawn and the events of each are searched; nullopt means
        // that none of them brought it.
        w().session->window().request_picture();
        for (int i = 0; i < 4; ++i) {
            w().frame();
            for (const editors::InputEvent& e : w().ui().input().events)
                if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                    return *e.picture;
        }
        return std::nullopt;
    }
    // Reads the whole token file that the control channel writes. A file that cannot be opened
    // gives an empty string, so a test has to check for that before it compares two tokens.
    std::string token() {
        std::ifstream in(dir / "config" / "orvella" / "control-token");
        return { std::istreambuf_iterator<char>(in), {} };
    }
};

// Picks red, green and blue out of rows of four-byte pixels and leaves out the alpha byte.
// Fractions are cut off: in a picture 1000 wide, (212.7, 50.2) becomes x 212, y 50 and byte (50 ×
// 1000 + 212) × 4 = 200848. The point has to lie inside the picture, and points have to equal
// pixels.
std::array<int, 3> pixel_at(const editors::RgbaPicture& p, editors::Vec2 at) {
    const auto x = static_cast<std::size_t>(at.x);
    const auto y = static_cast<std::size_t>(at.y);
    const std::size_t i = (y * static_cast<std::size_t>(p.width) + x) * 4;
    return { p.pixels[i], p.pixels[i + 1], p.pixels[i + 2] };
}

// One session in the user's order, where each step builds on the one before: the entry is added
// for the port that was just switched on, and "Done" is found by the status line that only a
// listening port paints.
TEST(AppAssistants, OpenedFromTheHelpMenuItSwitchesThePortOnAndSetsUpClaudeDesktop) {
    AssistantsRig a;
    // Without a window there is nothing to test, so the test is skipped with the rig's reason
    // rather than failed. The check comes first because everything after it uses the App.
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    a.open_from_help();
    ASSERT_TRUE(a.w().app->assistants_state().open);
    EXPECT_TRUE(a.w().paints("AI assistants"));
    ImGuiWindow* card = a.w().shown("###dialog/assistants");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Size.x, 620.0f);
    // The body scrolls: the header and the footer stay on a 720-point screen.
    EXPECT_GE(card->Pos.y, 0.0f);
    EXPECT_LE(card->Pos.y + card->Size.y, 720.0f);
    EXPECT_EQ(a.w().app->assistants_state().port, a.port) << "the field starts at the stored port";
    ASSERT_EQ(a.w().app->assistants_state().rows.size(), 4u);
    EXPECT_TRUE(a.w().paints("Off: assistants cannot reach Orvella"));

    a.click_switch();
    ASSERT_TRUE(a.w().app->control_port());
    EXPECT_EQ(a.w().app->control_port()->port(), a.port);
    // The last stored preferences are looked at, not the first, since the switch may not be the
    // only thing that stores them.
    ASSERT_FALSE(a.w().r.saved_ui.empty());
    EXPECT_TRUE(a.w().r.saved_ui.back().assistants);
    EXPECT_EQ(a.w().r.saved_ui.back().assistants_port, a.port);
    EXPECT_EQ(assistants_tooltip(a.w().app->status().assistants_port),
              "AI assistants: on (port " + std::to_string(a.port) + "). Click to set them up");
    EXPECT_TRUE(a.w().paints("On: listening on this computer, port " + std::to_string(a.port)));

    // The first "Add" is Claude Desktop's row.
    const std::optional<editors::Rect> add = a.button_on_row("Claude Desktop", "Add");
    ASSERT_TRUE(add);
    a.w().click(add->center());
    const fs::path file = a.dir / "config" / "Claude" / "claude_desktop_config.json";
    ASSERT_TRUE(fs::exists(file));
    // A state that could not be read counts as NotAdded, so the comparison fails with a readable
    // value instead of reaching into an empty result.
    EXPECT_EQ(integration_state(AssistantApp::ClaudeDesktop, a.port).value_or(IntegrationState::NotAdded),
              IntegrationState::Added);
    EXPECT_TRUE(a.w().paints("Added to Claude Desktop: restart it to load Orvella."));
    // Without claude the terminal line is offered, its command as registered.
    EXPECT_TRUE(a.w().paints(claude_terminal_line(a.port)));

    // The status text and "Done" are painted at the same height, so the status text serves as the
    // row's name here.
    const auto done = a.button_on_row("On: listening on this computer, port " + std::to_string(a.port), "Done");
    ASSERT_TRUE(done);
    a.w().click(done->center());
    EXPECT_FALSE(a.w().app->assistants_state().open);
    EXPECT_TRUE(a.w().app->control_port()) << "the port outlives the window";
}

// `--control` starts the port before the first frame, whatever port the
// preferences keep: the window offers the one that listens.
TEST(AppAssistants, StartedWithAControlPortTheWindowOffersThatPort) {
    AssistantsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    // A second number, different from the one in the preferences, is what lets the test tell which
    // of the two the window shows. The check after it stops the test if both calls gave the same
    // one.
    const std::uint16_t given = free_port();
    ASSERT_NE(given, a.port);
    const auto listening = a.w().app->restart_control_port(given);
    ASSERT_TRUE(listening.ok()) << listening.error().message;
    a.w().frame(2);
    ASSERT_TRUE(a.w().click_text("Help"));
    ASSERT_TRUE(a.w().click_text("AI assistants…"));
    a.w().frame(2);
    ASSERT_TRUE(a.w().app->assistants_state().open);
    EXPECT_EQ(a.w().app->assistants_state().port, given) << "the Port field";
    // One recording serves the next three checks, so the status, the command for the listening
    // port and the missing command for the stored port are all read from the same frame.
    const editors::PaintRecording rec = a.w().record();
    EXPECT_TRUE(WindowRig::painted(rec, "On: listening on this computer, port " + std::to_string(given)));
    EXPECT_TRUE(WindowRig::painted(rec, claude_terminal_line(given))) << "the command connects to it";
    EXPECT_FALSE(WindowRig::painted(rec, claude_terminal_line(a.port)));
    // The clipboard is compared as parsed JSON, so spacing and key order play no part here. The
    // expected value stands in parentheses because the commas between its braces would otherwise
    // split the macro's arguments.
    ASSERT_TRUE(a.w().click_text("Copy its configuration"));
    EXPECT_EQ(json::parse(ImGui::GetClipboardText()),
              (json{ { "mcpServers", { { "orvella", mcp_server_entry(given) } } } }));
}

TEST(AppAssistants, TheStatusBarOpensItAndATakenPortIsRefused) {
    AssistantsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    // A real control channel of the test's own occupies the port. `held` has to live until the
    // test ends, or the port would be free again when the switch is clicked.
    auto held = start_control_channel(a.port);
    ASSERT_TRUE(held.ok()) << held.error().message;
    a.w().app->status().assistants_window_open = true; // the indicator's click
    a.w().frame(3);
    ASSERT_TRUE(a.w().app->assistants_state().open);
    EXPECT_EQ(a.w().app->assistants_state().rows.size(), 4u);

    // Only what is stored after this point counts. The loop at the end also passes when the
    // refused start stored nothing at all; it fails only if one of the new entries has the switch
    // on.
    const std::size_t saved = a.w().r.saved_ui.size();
    a.click_switch();
    EXPECT_FALSE(a.w().app->control_port()) << "the box stays unticked";
    ASSERT_TRUE(a.w().app->error_message());
    // Only the beginning of the message is fixed; the reason after the colon comes from the failed
    // attempt to listen and is shown if the check fails.
    EXPECT_TRUE(a.w().app->error_message()->starts_with("cannot listen on port " + std::to_string(a.port) + ": "))
        << *a.w().app->error_message();
    for (std::size_t i = saved; i < a.w().r.saved_ui.size(); ++i)
        EXPECT_FALSE(a.w().r.saved_ui[i].assistants) << "the switch is not stored on";
}

TEST(AppAssistants, AnotherPortTypedWhileOnRestartsThePortAndTheRowsCompareWithIt) {
    AssistantsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    // The entry is written for the first port before the window opens, so the row starts as Added.
    // Nothing rewrites the file later: when the port changes, the same entry has to be reported as
    // OtherPort.
    ASSERT_TRUE(add_integration(AssistantApp::ClaudeDesktop, a.port).ok());
    a.open_from_help();
    a.click_switch();
    ASSERT_TRUE(a.w().app->control_port());
    ASSERT_EQ(a.w().app->assistants_state().rows[0].state.value_or(IntegrationState::NotAdded), IntegrationState::Added);

    const std::uint16_t next = free_port();
    const auto label = WindowRig::painted(a.w().record(), "Port");
    ASSERT_TRUE(label);
    // Counted from the label's left edge like the switch, 200 points to the column and 30 more
    // into the field.
    const editors::Vec2 field{ label->min.x + 200.0f + 30.0f, label->center().y };
    // A double click makes the drag field a text field with its text chosen.
    a.w().pointer(field);
    a.w().pointer(field, true);
    a.w().pointer(field, false);
    a.w().frame();
    a.w().pointer(field, true);
    a.w().pointer(field, false);
    a.w().frame(3);
    // The double click left the old number selected, so the typed digits replace it instead of
    // being added to it. The port changes after Enter.
    a.w().type(std::to_string(next));
    a.w().frame();
    a.w().key(editors::Key::Enter);
    a.w().frame(3);
    ASSERT_TRUE(a.w().app->control_port());
    EXPECT_EQ(a.w().app->control_port()->port(), next);
    EXPECT_EQ(a.w().r.saved_ui.back().assistants_port, next);
    EXPECT_EQ(a.w().app->assistants_state().rows[0].state.value_or(IntegrationState::NotAdded), IntegrationState::OtherPort);
}

TEST(AppAssistants, CopyItsConfigurationPutsTheEntryOnTheClipboard) {
    AssistantsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    a.open_from_help();
    ASSERT_TRUE(a.w().click_text("Copy its configuration"));
    const char* copied = ImGui::GetClipboardText();
    ASSERT_NE(copied, nullptr);
    const json value = json::parse(copied);
    EXPECT_EQ(value, (json{ { "mcpServers", { { "orvella", mcp_server_entry(a.port) } } } }));
    const std::string text = copied;
    // Parsed objects are equal whatever the order of their keys, so the order in the text is
    // checked separately. A missing "args" would give npos and fail; a missing "command" is
    // already caught by the comparison above.
    EXPECT_LT(text.find("\"args\""), text.find("\"command\""));
    EXPECT_NE(text.back(), '\n');
    EXPECT_TRUE(a.w().paints("Copied: paste it into the assistant's MCP settings."));
}

TEST(AppAssistants, AStartOnTheRunningPortStoresTheSwitchAndKeepsTheChannel) {
    AssistantsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    a.open_from_help();
    // The channel is started directly on the App, so the Start request below meets a port that
    // already runs.
    ASSERT_TRUE(a.w().app->restart_control_port(a.port).ok());
    const std::string token = a.token();
    ASSERT_FALSE(token.empty());
    const std::size_t saved = a.w().r.saved_ui.size();

    // The request is handed over as the window would leave it after drawing, without a click,
    // because the test needs a Start for the very port that listens. The second argument says
    // whether the window was closed in that frame.
    AssistantsWindowInputs inputs{ a.w().app->assistants_state() };
    inputs.action = { ControlAction::Kind::Start, a.port };
    a.w().app->carry_out_assistants_window(inputs, false);
    ASSERT_TRUE(a.w().app->control_port());
    EXPECT_EQ(a.w().app->control_port()->port(), a.port);
    // A restart would write a new token, so an unchanged one shows that the channel was left
    // running. Exactly one more stored entry shows that the switch was still saved.
    EXPECT_EQ(a.token(), token) << "the running channel stays: no new token";
    ASSERT_EQ(a.w().r.saved_ui.size(), saved + 1);
    EXPECT_TRUE(a.w().r.saved_ui.back().assistants);
    EXPECT_EQ(a.w().r.saved_ui.back().assistants_port, a.port);
    EXPECT_TRUE(a.w().app->assistants_state().open);
    EXPECT_FALSE(a.w().app->error_message());
}

TEST(AppAssistants, AStartInTheFrameThatClosesTheWindowStillStarts) {
    // The two ways of closing reach the App differently: `closed` is passed as the second
    // argument, `done` is a field of the inputs.
    struct Case {
        const char* name;
        bool closed, done;
    };
    const Case cases[] = { { "its own close", true, false }, { "Done", false, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own window and folders, so the port started by the first is gone
        // before the second checks that none runs.
        AssistantsRig a;
        if (!a.w().ready())
            GTEST_SKIP() << a.w().error;
        a.open_from_help();
        ASSERT_FALSE(a.w().app->control_port());
        AssistantsWindowInputs inputs{ a.w().app->assistants_state() };
        inputs.action = { ControlAction::Kind::Start, a.port };
        inputs.done = c.done;
        a.w().app->carry_out_assistants_window(inputs, c.closed);
        // Both halves of the request are checked right after the one call, before another frame
        // runs: the window is closed and the port started. The frames below then show that the
        // card does not come back.
        EXPECT_FALSE(a.w().app->assistants_state().open);
        ASSERT_TRUE(a.w().app->control_port());
        EXPECT_EQ(a.w().app->control_port()->port(), a.port);
        ASSERT_FALSE(a.w().r.saved_ui.empty());
        EXPECT_TRUE(a.w().r.saved_ui.back().assistants);
        a.w().frame(2);
        EXPECT_FALSE(a.w().shown("###dialog/assistants"));
        EXPECT_TRUE(a.w().app->control_port()) << "the port outlives the window";
    }
}

/** The pane's tile is shown and the one in front of every tab group
    around it. */
bool in_front(const LayoutTree& tree, Pane pane) {
    if (!pane_tile_shown(tree, pane))
        return false;
    // Climbs from the pane's tile to the root. In a tab group, the child it came from has to be
    // the active tab; other kinds of parents are passed through. A group without an active tab
    // shows its first child: with children 7 and 9 and none active, coming from 7 goes on and
    // coming from 9 returns false.
    for (std::optional<TileId> child = tile_of(tree, pane); child;) {
        const std::optional<TileId> parent = parent_of(tree, *child);
        if (!parent)
            break;
        const auto* tabs = std::get_if<TabsTile>(find_tile(tree, *parent));
        if (tabs != nullptr && tabs->active.value_or(tabs->children.empty() ? 0 : tabs->children.front()) != *child)
            return false;
        child = parent;
    }
    return true;
}

/** One call through the window's control port, as `orvella mcp --connect`
    makes it, with frames drawn until it is answered. */
ToolResult<json> call_through_port(AssistantsRig& a, const std::string& tool, const json& args) {
    // The token is read from the file written when the port starts, so the port has to be running
    // before this is called.
    WindowBridge bridge(a.port, a.dir / "config" / "orvella" / "control-token");
    // The call waits for an answer that the App gives while frames are drawn, so it needs a thread
    // of its own while this one draws. With a deferred launch it would start only in get(), when
    // no more frames come. The thread uses the bridge and the arguments by reference; get() waits
    // for it before they go.
    auto answer = std::async(std::launch::async, [&] { return bridge.call(tool, args); });
    // Gives up drawing after 600 rounds of at least 5 ms each, about three seconds or more.
    for (int i = 0; i < 600 && answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
        a.w().frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answer.get();
}

TEST(AppAssistants, RunActionOpensWhatTheMenuOpensOrSaysWhyNot) {
    AssistantsRig a{ { 1280, 800 } };
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    a.w().frame(2);
    ASSERT_TRUE(a.w().app->restart_control_port(a.port).ok());
    struct Case {
        const char* name;
        std::function<bool(AssistantsRig&)> opened;
        std::string answer;
    };
    const Case cases[] = {
        { "Project versions…", [](AssistantsRig& r) { return r.w().shown("###dialog/versions") != nullptr; }, "\"ok\"" },
        { "Metronome settings…", [](AssistantsRig& r) { return r.w().shown("###dialog/metronome") != nullptr; }, "\"ok\"" },
        // In the Classic layout its tab lies behind the Mixer's: a toggle
        // would hide it.
        { "Show piano roll", [](AssistantsRig& r) { return in_front(r.w().app->layout(), Pane::PianoRoll); }, "\"ok\"" },
        { "Rewind", nullptr, "error: no action Rewind (see list_actions)" },
    };
    // Every action that opens something is first seen closed, so finding it open afterwards is the
    // work of the call. The answer is compared as dumped JSON, which is why a plain ok appears
    // with its quotes; the unknown action has no `opened` and is judged by its answer alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.opened) {
            EXPECT_FALSE(c.opened(a)) << "open before the call";
        }
        const auto answer = call_through_port(a, "run_action", { { "name", c.name } });
        EXPECT_EQ(answer ? answer->dump() : "error: " + answer.error(), c.answer);
        a.w().frame(3);
        if (c.opened) {
            EXPECT_TRUE(c.opened(a));
        }
    }
}

// Outside a frame's logic step there is no window to open one in: every menu
// item that only opens a window says so rather than answering "ok" for
// nothing, and the others still run there.
TEST(AppAssistants, EveryActionThatOpensAWindowIsRefusedOutsideAFrame) {
    AssistantsRig a{ { 1280, 800 } };
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    a.w().frame(2);
    struct Case {
        Action action;
        bool opens_a_window;
    };
    const Case cases[] = {
        { Action::ProjectVersions, true },
        { Action::MetronomeSettings, true },
        { Action::ReferenceTrack, true },
        { Action::AddTracks, true },
        // With no reference track yet, it opens the window to choose one.
        { Action::ListenToReference, true },
        { Action::ToggleMetronome, false },
        { Action::Preferences, false },
    };
    for (const Case& c : cases) {
        const std::string label(action_label(c.action));
        SCOPED_TRACE(label);
        // Called straight on the App between frames, unlike call_through_port, which lets the App
        // answer while it draws. The name is taken from action_label, so it follows the menu's
        // wording.
        const auto answer =
            answered_at_once(a.w().app->answer_tool_call("run_action", { { "name", label } }));
        if (c.opens_a_window)
            EXPECT_EQ(answer ? answer->dump() : answer.error(), label + " opens a window, and none is being drawn");
        else
            EXPECT_EQ(answer ? answer->dump() : "error: " + answer.error(), "\"ok\"");
    }
}

TEST(AppAssistants, NineCallsShowTheEightNewestNewestFirst) {
    AssistantsRig a{ { 1000, 1000 } };
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    // The names belong to no real tool and the answers are dropped: a call is listed whether or
    // not it succeeded.
    for (int i = 1; i <= 9; ++i)
        (void)a.w().app->answer_tool_call("tool_" + std::to_string(i), json::object());
    a.open_from_help();
    const editors::PaintRecording rec = a.w().record();
    EXPECT_FALSE(WindowRig::painted(rec, "tool_1")) << "the oldest is dropped";
    // Starts above the window so that the newest line passes at every height. From then on each
    // older line has to lie lower than the one before it.
    float above = -1.0f;
    for (int i = 9; i >= 2; --i) {
        SCOPED_TRACE(i);
        const auto line = WindowRig::painted(rec, "tool_" + std::to_string(i));
        ASSERT_TRUE(line);
        EXPECT_GT(line->min.y, above) << "newest at the top";
        above = line->min.y;
    }
    EXPECT_FALSE(WindowRig::painted(rec, "No assistant has called Orvella since it started."));
}

TEST(AppAssistants, APictureOfTheWindowSwitchedOnWithClaudeDesktopAdded) {
    AssistantsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    a.open_from_help();
    a.click_switch();
    const auto add = a.button_on_row("Claude Desktop", "Add");
    ASSERT_TRUE(add);
    a.w().click(add->center());
    a.w().frame(2);
    const std::optional<editors::RgbaPicture> shot = a.picture();
    ASSERT_TRUE(shot);
    // Set this variable to a file name to keep the picture for looking at. It is written as a
    // binary PPM, which has three bytes per pixel, so every fourth byte, the alpha, is left out.
    if (const char* keep = std::getenv("ORVELLA_TEST_PICTURE")) {
        std::ofstream out(keep, std::ios::binary);
        out << "P6\n" << shot->width << " " << shot->height << "\n255\n";
        for (std::size_t i = 0; i < shot->pixels.size(); i += 4)
            out.write(reinterpret_cast<const char*>(&shot->pixels[i]), 3);
    }
    ImGuiWindow* card = a.w().shown("###dialog/assistants");
    ASSERT_NE(card, nullptr);
    // The exact size also establishes that one point is one pixel, which the positions given to
    // pixel_at below rely on.
    ASSERT_EQ(shot->width, 1000);
    ASSERT_EQ(shot->height, 720);
    const editors::PaintRecording rec = a.w().record();
    const float right = card->Pos.x + card->Size.x;
    // The terminal line's "Copy" is the only button painted on the line's
    // height or under it, the footer's aside.
    const auto line = WindowRig::painted(rec, claude_terminal_line(a.port));
    ASSERT_TRUE(line);
    EXPECT_LE(line->max.x, right - 10.0f) << "the command is seen whole";
    const auto copy = WindowRig::painted(rec, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_LE(copy->max.x, right - 10.0f) << "its button is not cut by the card's edge";
    // The pixels as the user sees them: the ticked switch's box is filled,
    // unlike the card's surface beside it.
    const auto control = WindowRig::painted(rec, "Control");
    ASSERT_TRUE(control);
    // The first sample lies 40 points right of the word, in the gap before the switch; the second
    // lies inside the box, 6 points above its middle. For a label from x 210 to 255 these are x
    // 295 and x 422. An unfilled box would give the same colour twice.
    const std::array<int, 3> card_surface = pixel_at(*shot, { control->max.x + 40.0f, control->center().y });
    const std::array<int, 3> box = pixel_at(*shot, { control->min.x + 200.0f + 12.0f, control->center().y - 6.0f });
    EXPECT_NE(box, card_surface) << "the ticked box shows";
}

} // namespace
} // namespace orvella::ui::test
