/*
 * Runs SandboxInstance against a real child process, a scripted host whose behaviour is set by a
 * string of rules. A rule names a request, its number as in #5, or * for any, and then an action
 * such as an answer, a delay or an exit. The tests call the instance as the program would and
 * compare results, log lines and the recorded request lines. Numbering starts with Load as 1, so a
 * call that should send nothing shows as a missing line. A stopped child makes later calls fail at
 * once and gives one Crashed notice from poll().
 */
#include "orvella/plugins/sandbox_instance.hpp"

#include "orvella/core/realtime_priority.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_window.hpp"
#include "orvella/plugins/sandbox_exchange.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include "sandbox/test_access.hpp"
#include "support/scripted_host.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <csignal>
#include <tuple>
#include <limits>
#include <thread>

namespace orvella::plugins {
namespace {

using namespace std::chrono_literals;
using log::testing::LogCapture;
using plugins::testing::file_lines;
using plugins::testing::start_scripted;
using plugins::testing::test_timeouts;
using sandbox::SandboxTestAccess;

constexpr const char* k_target = "orvella_plugins::sandbox";

/** Waits, bounded, until `done` holds. */
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it runs at least once, and once more after
    // the last sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The recorded lines show both what is sent and what is answered locally. An added or dropped
// request shifts the numbers after it, so calls and expected lines must be changed together.
TEST(SandboxInstance, EveryOperationIsOneNumberedLine) {
    orvella::testing::TempDir dir;
    const auto record = dir / "requests";
    const std::string script = "*:record=" + record.string();
    auto instance = start_scripted(script);
    ASSERT_TRUE(instance);
    set_host_window_id(77);
    set_forwarded_keys({ { 65, 4 } });

    instance->close_gui();  // closed: nothing is sent
    instance->raise_gui();
    instance->set_param(7, 0.5);
    EXPECT_EQ(instance->params().size(), 2u);
    EXPECT_EQ(instance->param_value(7), 0.25);
    // The scripted host knows no value for id 9, and that answer becomes an empty optional, not an
    // error.
    EXPECT_EQ(instance->param_value(9), std::nullopt);
    EXPECT_EQ(instance->latency(), 64u);
    EXPECT_TRUE(instance->has_gui());
    EXPECT_TRUE(instance->has_sidechain());
    instance->set_sidechain_active(false);
    ASSERT_TRUE(instance->open_gui("Scripted - Drums"));
    EXPECT_TRUE(instance->is_gui_open());
    instance->raise_gui();
    instance->close_gui();
    EXPECT_FALSE(instance->is_gui_open());
    // The bytes are the scripted host's starting state. The second save must return what
    // load_state() put there, which shows that the state went to the child and back.
    EXPECT_EQ(instance->save_state(), (std::vector<std::uint8_t>{ 1, 2, 3 }));
    EXPECT_TRUE(instance->load_state(std::vector<std::uint8_t>{ 255, 0 }));
    EXPECT_EQ(instance->save_state(), (std::vector<std::uint8_t>{ 255, 0 }));
    // Not finite: written as null, read by the child as NaN, answered.
    instance->set_param(7, std::numeric_limits<double>::infinity());
    EXPECT_EQ(instance->latency(), 64u);
    EXPECT_TRUE(instance->poll().empty());

    // The Load line is built with the real writer because its descriptor carries the script, and
    // with it a folder that changes from run to run.
    auto load = sandbox::write_request(1, sandbox::req::Load{ plugins::testing::scripted_descriptor(script) });
    ASSERT_TRUE(load);
    const std::vector<std::string> expected{
        *load,
        R"([2,{"SetParam":[7,0.5]}])",
        R"([3,"Params"])",
        R"([4,{"ParamValue":7}])",
        R"([5,{"ParamValue":9}])",
        R"([6,"Latency"])",
        R"([7,"HasGui"])",
        R"([8,"HasSidechain"])",
        R"([9,{"SetSidechainActive":false}])",
        R"([10,{"OpenGui":["Scripted - Drums",77,[[65,4]]]}])",
        R"([11,"RaiseGui"])",
        R"([12,"CloseGui"])",
        R"([13,"SaveState"])",
        R"([14,{"LoadState":[255,0]}])",
        R"([15,"SaveState"])",
        R"([16,{"SetParam":[7,null]}])",
        R"([17,"Latency"])",
        R"([18,"Poll"])",
    };
    EXPECT_EQ(file_lines(record), expected);
    // The process id differs in each run, so it is taken from the instance.
    EXPECT_EQ(instance->debug_description(), "SandboxInstance { plugin: \"Scripted\", pid: " +
                                                 std::to_string(SandboxTestAccess::child(*instance)) + ", .. }");
}

// The plug-in shares the output stream that carries the answers. Whole lines of its own are
// logged, text in front of an answer on the same line is dropped without a log entry, and overlong
// or unreadable lines are logged as warnings. In each case the request must still get its answer.
TEST(SandboxInstance, PluginOutputAroundTheAnswers) {
    LogCapture log(k_target);
    // Each answer must still arrive after the output in front of it.
    auto instance = start_scripted("Params:prefix=half a line from the plug-in;"
                                   "Latency:say=hello from the plug-in;"
                                   "Latency:prefix=%FF%FE not text;"
                                   "HasGui:say=caf%E9 au lait;"
                                   "HasSidechain:long=5000;"
                                   "ParamValue:say=%1EORVELLA [99,{\"Latency\":1}] %FF;"
                                   "SaveState:say=a line for another system%0D;"
                                   "SaveState:crlf");
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->params().size(), 2u);
    EXPECT_EQ(instance->latency(), 64u);
    EXPECT_TRUE(instance->has_gui());
    EXPECT_TRUE(instance->has_sidechain());
    EXPECT_EQ(instance->param_value(7), 0.25);
    EXPECT_EQ(instance->save_state(), (std::vector<std::uint8_t>{ 1, 2, 3 }));
    // Waits for the five lines before comparing the whole list, so the test does not depend on how
    // soon the output is logged.
    EXPECT_TRUE(eventually([&] { return log.lines().size() >= 5; }));
    // The lone byte E9 is not valid UTF-8 and becomes EF BF BD, the replacement character. The
    // 5000-byte line exceeds the limit of 4096 and is reported without its text. The line that
    // carries the answer mark but is not UTF-8 is reported instead of being read as an answer, and
    // the carriage return is cut from the last line.
    const std::vector<std::string> expected{
        "info Scripted: hello from the plug-in",
        "info Scripted: caf\xEF\xBF\xBD au lait",
        "warning Scripted: bad host message: line longer than 4096 bytes dropped",
        "warning Scripted: bad host message: the answer is not valid UTF-8",
        "info Scripted: a line for another system",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(SandboxInstance, StaleAnswerIsSkippedWithAFreshTimeout) {
    auto timeouts = test_timeouts();
    // One 1.5 s limit over the whole request would run out before the right answer at 2 s, so the
    // test passes only if the stale answer starts the wait afresh.
    timeouts.request = 1500ms;
    // The right answer comes 2 s after the request, but never 1.5 s after
    // the answer before it.
    auto instance = start_scripted("Latency:stale=1000;Latency:delay=1000", timeouts);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->latency(), 64u);
    // Skipping a stale answer is not a failure: the host counts as present and poll() has no
    // Crashed notice.
    EXPECT_FALSE(SandboxTestAccess::flags(*instance).host_gone.load());
    EXPECT_TRUE(instance->poll().empty());
}

// An unreadable answer does not end the request by itself. It is logged and the wait goes on until
// the limit, so the first two cases log their own warning and then the same timeout as the silent
// one.
TEST(SandboxInstance, AnswerThatNeverComesStopsTheChild) {
    struct Case {
        const char* script;
        const char* logged;
    };
    const Case cases[] = {
        { "Poll:bad", "warning Scripted: bad host message: EOF while parsing an object at line 1 column 4" },
        { "Poll:badutf8", "warning Scripted: bad host message: the answer is not valid UTF-8" },
        { "Poll:silent", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log(k_target);
        auto timeouts = test_timeouts();
        timeouts.request = 1s;
        auto instance = start_scripted(c.script, timeouts);
        ASSERT_TRUE(instance);
        // The process id is noted now because the instance is gone when the end of the child is
        // checked.
        const pid_t child = SandboxTestAccess::child(*instance);
        // Fetches the state while the child still answers; the same bytes are expected from
        // save_state() after the stop.
        EXPECT_EQ(instance->save_state(), (std::vector<std::uint8_t>{ 1, 2, 3 }));

        // Calls request() directly, because poll() returns only notices and would hide the error
        // text.
        auto answer = instance->request(sandbox::req::Poll{}, 1s);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "the plugin stopped responding");
        std::vector<std::string> expected;
        if (c.logged != nullptr)
            expected.emplace_back(c.logged);
        expected.emplace_back("warning plugin Scripted stopped: not responding (Poll unanswered after 1s)");
        EXPECT_EQ(log.lines(), expected);

        // Stopped: everything fails at once, nothing more is logged.
        auto later = instance->request(sandbox::req::Latency{}, 1h);
        // The limit of one hour shows that a stopped instance does not wait at all. The request
        // that timed out said "stopped responding", while later ones say "crashed".
        ASSERT_FALSE(later);
        EXPECT_EQ(later.error().message, "the plugin crashed");
        // After the stop the getters fall back to empty values, saving returns the last known
        // state, and loading reports failure.
        EXPECT_TRUE(instance->params().empty());
        EXPECT_EQ(instance->latency(), 0u);
        EXPECT_EQ(instance->save_state(), (std::vector<std::uint8_t>{ 1, 2, 3 }));
        EXPECT_FALSE(instance->load_state(std::vector<std::uint8_t>{ 4 }));
        // The stop is announced by the first poll() only, so the program handles a crash once.
        EXPECT_EQ(instance->poll(), std::vector<PluginRequest>{ request::Crashed{} });
        EXPECT_TRUE(instance->poll().empty());
        EXPECT_EQ(log.lines().size(), expected.size());
        EXPECT_EQ(instance->descriptor().name, "Scripted");
        // The child was killed; the instance reaps it when it goes.
        instance.reset();
        EXPECT_TRUE(eventually([&] { return !plugins::testing::process_exists(child); }));
    }
}

TEST(SandboxInstance, ChildThatEndsIsReportedCrashedOnce) {
    // The request comes before poll() on purpose: in the second case below it is the call that
    // discovers the dead child.
    auto expect_stopped = [](SandboxInstance& instance) {
        auto answer = instance.request(sandbox::req::Params{}, 5s);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "the plugin crashed");
        EXPECT_EQ(instance.poll(), std::vector<PluginRequest>{ request::Crashed{} });
        EXPECT_TRUE(instance.poll().empty());
    };
    {
        SCOPED_TRACE("ends while a request waits: its output closes");
        LogCapture log(k_target);
        auto instance = start_scripted("Latency:exit=3");
        ASSERT_TRUE(instance);
        // The child exits while Latency is pending, so the request ends on the closed output and
        // not on the timeout. The getter hides the error behind 0.
        EXPECT_EQ(instance->latency(), 0u);
        EXPECT_EQ(log.lines(), std::vector<std::string>{ "warning plugin Scripted stopped: host exited" });
        expect_stopped(*instance);
    }
    {
        SCOPED_TRACE("ends between requests: seen when the next one starts");
        LogCapture log(k_target);
        auto instance = start_scripted("");
        ASSERT_TRUE(instance);
        const pid_t child = SandboxTestAccess::child(*instance);
        ::kill(child, SIGTERM);
        // A zombie has ended but has not been reaped, so the next call is sure to meet a finished
        // child. Without this wait the request could still reach a process that is about to die.
        ASSERT_TRUE(eventually([&] { return plugins::testing::process_is_zombie(child); }));
        expect_stopped(*instance);
        // Checked after expect_stopped(), since nothing notices the death until a request starts.
        // The exit status is known here and is logged with the signal.
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{ "warning plugin Scripted stopped: host exited (signal: 15 (SIGTERM))" });
    }
    {
        SCOPED_TRACE("ends between requests: seen by poll");
        auto instance = start_scripted("");
        ASSERT_TRUE(instance);
        const pid_t child = SandboxTestAccess::child(*instance);
        ::kill(child, SIGKILL);
        ASSERT_TRUE(eventually([&] { return plugins::testing::process_is_zombie(child); }));
        // No request is made first, so poll() has to notice the end itself and report it in the
        // same call.
        EXPECT_EQ(instance->poll(), std::vector<PluginRequest>{ request::Crashed{} });
        EXPECT_TRUE(instance->poll().empty());
    }
}

TEST(SandboxInstance, ValueTextsAreAskedOncePerIdAndValueBits) {
    // Numbers: Load 1, then 2.. in the order below.
    auto instance = start_scripted("#5:answer={\"Text\":null};Poll:answer={\"Requests\":[\"RescanParams\",\"GuiClosed\"]}");
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->value_text(7, 0.0), "text 1");                 // 2
    EXPECT_EQ(instance->value_text(7, 0.0), "text 1");                 // cached
    EXPECT_EQ(instance->value_text(7, -0.0), "text 2");                // 3: other bits
    EXPECT_EQ(instance->value_text(8, 0.0), "text 3");                 // 4
    EXPECT_EQ(instance->value_text(7, 1.0), std::nullopt);             // 5: no text
    // If the missing text were not cached, this would go out as request 6 and come back as "text
    // 4", since the empty answer is scripted for number 5 alone.
    EXPECT_EQ(instance->value_text(7, 1.0), std::nullopt);             // cached too
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(instance->value_text(7, nan), "text 4");                 // 6: null, read as NaN
    EXPECT_EQ(instance->value_text(7, nan), "text 4");
    ASSERT_TRUE(instance->open_gui("x"));                              // 7
    // RescanParams empties the cache, so the text for id 7 at 0.0 is asked again below. GuiClosed
    // marks the window as closed without a CloseGui request.
    EXPECT_EQ(instance->poll(), (std::vector<PluginRequest>{ request::RescanParams{}, request::GuiClosed{} }));
    EXPECT_FALSE(instance->is_gui_open());
    EXPECT_EQ(instance->value_text(7, 0.0), "text 5");
}

// JSON has no NaN, so null stands for it. A change notice keeps its id and carries NaN, while
// param_value() turns the same null into an empty optional.
TEST(SandboxInstance, NotFiniteNumbersFromTheChildReadAsNaN) {
    auto instance = start_scripted("Poll:answer={\"Requests\":[{\"ParamChanged\":[3,null]}]};"
                                   "ParamValue:answer={\"Value\":null}");
    ASSERT_TRUE(instance);
    auto notices = instance->poll();
    ASSERT_EQ(notices.size(), 1u);
    const auto* changed = std::get_if<request::ParamChanged>(&notices[0]);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->id, 3u);
    EXPECT_TRUE(std::isnan(changed->value));
    EXPECT_EQ(instance->param_value(3), std::nullopt);
}

TEST(SandboxInstance, ChildRunsWithoutRealTimeWhenTheProgramDoes) {
    // The switch is read once per process: set it before anything reads it.
    const char* old = std::getenv("ORVELLA_NO_REALTIME");
    // Copied into a string before setenv, which may invalidate the pointer from getenv.
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("ORVELLA_NO_REALTIME", "yes", 1);
    const bool disabled = realtime_disabled();
    // Kept outside the block so that the final check runs after the environment has been restored.
    std::optional<std::string> seen;
    if (disabled) {
        auto instance = start_scripted("ValueText:env=ORVELLA_NO_REALTIME");
        ASSERT_TRUE(instance);
        seen = instance->value_text(1, 0.0);
    }
    if (saved)
        ::setenv("ORVELLA_NO_REALTIME", saved->c_str(), 1);
    else
        ::unsetenv("ORVELLA_NO_REALTIME");
    // If something in this process read the switch earlier and found it off, setting the variable
    // now has no effect and there is nothing to test.
    if (!disabled)
        GTEST_SKIP() << "real-time scheduling was decided earlier in this process";
    // The program had "yes" but the child sees "1", so the instance sets the variable for the
    // child itself instead of leaving it to inheritance.
    EXPECT_EQ(seen, "1");
}

// Covers the ways a start can fail: no program to run, a refusal by the host, an answer of the
// wrong kind, and a host that exits during Load. The host's own message is passed on unchanged,
// and a wrong answer is quoted by name and value.
TEST(SandboxInstance, StartFailures) {
    struct Case {
        const char* program;
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        { "/nonexistent/orvella", "", "cannot start the plugin host: No such file or directory (os error 2)" },
        { ORVELLA_SCRIPTED_HOST, "Load:answer={\"Failed\":\"cannot open the library\"}", "cannot open the library" },
        { ORVELLA_SCRIPTED_HOST, "Load:answer={\"Flag\":true}", "unexpected answer Flag(true)" },
        { ORVELLA_SCRIPTED_HOST, "Load:exit=1", "the plugin crashed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto started = SandboxTestAccess::start(c.program, plugins::testing::scripted_descriptor(c.script),
                                                test_timeouts());
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().message, c.error);
    }
}

// Walks through two activations. deactivate() succeeds without a request when nothing is active,
// and refuses while a processor is alive.
TEST(SandboxInstance, ActivationAndDeactivation) {
    orvella::testing::TempDir dir;
    const auto record = dir / "requests";
    // The child's answer to a deactivation does not matter.
    auto instance = start_scripted("*:record=" + record.string() + ";#3:answer={\"Failed\":\"busy\"}");
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->deactivate());  // never active: nothing sent
    // The single line is the Load request from the start.
    EXPECT_EQ(file_lines(record).size(), 1u);

    auto first = instance->activate(48000, 0);  // 2
    ASSERT_TRUE(first) << first.error().message;
    // Destroys the processor and not the result around it. Without this, the deactivation below
    // would be refused.
    first->reset();
    EXPECT_TRUE(instance->deactivate());  // 3

    auto second = instance->activate(44100, 256);  // 4
    ASSERT_TRUE(second) << second.error().message;
    // Moving the processor into its own variable leaves `second` empty, so one owner decides how
    // long it lives.
    auto processor = std::move(*second);
    EXPECT_FALSE(instance->deactivate());  // the processor lives: nothing sent
    processor.reset();
    EXPECT_TRUE(instance->deactivate());  // 5
    EXPECT_TRUE(instance->deactivate());  // inactive: nothing sent

    auto lines = file_lines(record);
    // Load, then two pairs of Activate and Deactivate. The refused call and the two calls while
    // inactive left no line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], R"([3,"Deactivate"])");
    EXPECT_EQ(lines[4], R"([5,"Deactivate"])");
    // Each activation names a file of its own, with one frame at least, and
    // the file goes with its processor.
    const std::string prefix2 = R"([2,{"Activate":{"shm":")";
    const std::string prefix4 = R"([4,{"Activate":{"shm":")";
    const std::string suffix2 = R"(","sample_rate":48000,"max_frames":1}}])";
    const std::string suffix4 = R"(","sample_rate":44100,"max_frames":256}}])";
    std::vector<std::string> names;
    // The file name is the text between the known prefix and suffix. The suffix also shows that
    // the 0 frames asked for in the first activation were sent as 1.
    for (const auto& [line, prefix, suffix] :
         { std::tuple{ lines[1], prefix2, suffix2 }, std::tuple{ lines[3], prefix4, suffix4 } }) {
        ASSERT_TRUE(line.starts_with(prefix)) << line;
        ASSERT_TRUE(line.ends_with(suffix)) << line;
        names.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
        EXPECT_TRUE(names.back().starts_with("orvella-")) << names.back();
        EXPECT_FALSE(std::filesystem::exists(sandbox::shm_path(names.back()))) << names.back();
    }
    EXPECT_NE(names[0], names[1]);
}

// The file is created before the child is asked, since the request has to name it, so a refusal
// must remove it again.
TEST(SandboxInstance, FailedActivationRemovesItsFile) {
    orvella::testing::TempDir dir;
    const auto record = dir / "requests";
    auto instance = start_scripted("*:record=" + record.string() + ";Activate:answer={\"Failed\":\"no audio ports\"}");
    ASSERT_TRUE(instance);
    auto processor = instance->activate(48000, 512);
    ASSERT_FALSE(processor);
    EXPECT_EQ(processor.error().message, "no audio ports");
    EXPECT_TRUE(instance->deactivate());  // never became active: nothing sent
    auto lines = file_lines(record);
    // Load and Activate only: the failed activation left nothing to deactivate.
    ASSERT_EQ(lines.size(), 2u);
    const std::string prefix = R"([2,{"Activate":{"shm":")";
    ASSERT_TRUE(lines[1].starts_with(prefix));
    // Takes the name from the end of the prefix up to the next quote.
    const std::string name = lines[1].substr(prefix.size(), lines[1].find('"', prefix.size()) - prefix.size());
    EXPECT_FALSE(std::filesystem::exists(sandbox::shm_path(name))) << name;
}

// An ordinary child leaves when its input closes; one that ignores this is killed after a grace
// period. In both cases it must also be reaped, or a zombie would remain.
TEST(SandboxInstance, DroppedInstanceEndsItsChild) {
    struct Case {
        const char* script;
        bool killed;
    };
    // A child that ignores the end of its input is killed after about 2 s.
    const Case cases[] = { { "", false }, { "*:ignore-eof", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        SandboxTimeouts timeouts = test_timeouts();
        // The default reaping times replace those of test_timeouts(), because the length of the
        // grace period is what the second case measures.
        timeouts.reap_interval = SandboxTimeouts{}.reap_interval;
        timeouts.reap_checks = SandboxTimeouts{}.reap_checks;
        auto instance = start_scripted(c.script, timeouts);
        ASSERT_TRUE(instance);
        const pid_t child = SandboxTestAccess::child(*instance);
        instance.reset();
        if (c.killed) {
            // One second lies well inside the grace period of about two, so the child must still
            // be running and not just waiting to be reaped. It also shows that reset() does not
            // block until the child has gone.
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(plugins::testing::process_exists(child));
            EXPECT_FALSE(plugins::testing::process_is_zombie(child));
        }
        EXPECT_TRUE(eventually([&] { return !plugins::testing::process_exists(child); }));
    }
}

} // namespace
} // namespace orvella::plugins
