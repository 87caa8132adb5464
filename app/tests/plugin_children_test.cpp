// The program's plug-in children run for real: `orvella plugin-host` driven
// by request lines and through the sandbox, `orvella plugin-scan` through
// the scanner, with test plug-ins that behave, crash, hang or print to
// standard output.

#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_scanner.hpp"
#include "orvella/plugins/sandbox_exchange.hpp"
#include "orvella/plugins/sandbox_messages.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program. HostChild hands it to posix_spawn
// so that the child gets the test's own environment.
extern char** environ;

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sandbox::Request;
using sandbox::Response;
namespace req = sandbox::req;
namespace resp = sandbox::resp;

const fs::path k_program = ORVELLA_PROGRAM;
// Stands before each answer the host is expected to print. The hex escape ends at the O, which is
// no hex digit; a letter from A to F in its place would be taken into the escape.
const std::string k_marker = "\x1EORVELLA ";

PluginDescriptor clap_plugin(const fs::path& file, std::string id) {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = std::move(id);
    // The parameter has been moved from by now, so the name has to be copied from the member.
    d.name = d.id;
    d.path = file;
    return d;
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. A request that
// cannot be written fails the test and yields an empty string, so nothing is sent for it.
std::string request_line(std::uint64_t number, const Request& request) {
    auto line = sandbox::write_request(number, request);
    EXPECT_TRUE(line.ok());
    return line.ok() ? *line + "\n" : std::string();
}

// The expected text goes through the program's own writer, so a comparison checks the marker,
// number, order and content of the answers without spelling out their encoding here.
std::string answer_line(std::uint64_t number, const Response& response) {
    return k_marker + sandbox::write_response(number, response) + "\n";
}

/** `orvella plugin-host` with its three standard streams on pipes. */
class HostChild {
public:
    // A failed pipe or spawn leaves pid_ at -1, which started() reports. Tests must check that
    // first, since after a failed pipe neither future holds anything to get.
    HostChild() {
        int in[2];
        int out[2];
        int err[2];
        // Without close-on-exec the child would inherit the write end of its own input pipe, and
        // closing input_ here would then not give it an end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A duplicate made by dup2 does not carry the close-on-exec flag, so descriptors 0, 1 and
        // 2 survive the exec while the originals close.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        char* argv[] = { const_cast<char*>(k_program.c_str()), const_cast<char*>("plugin-host"), nullptr };
        // posix_spawn returns the error number and may leave the pid unspecified on failure, hence
        // the explicit reset to -1.
        if (::posix_spawn(&pid_, k_program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        // Both outputs are drained on threads of their own from the start, so a child that fills
        // one pipe cannot block while the test is writing or waiting. Each reader ends at end of
        // file, which can come only because this process closed its copies of the write ends just
        // above.
        out_ = read_all(out[0]);
        err_ = read_all(err[0]);
    }
    // A child already reaped must not be signalled, since its pid may belong to another process by
    // now, and kill with -1 would address every process the test may signal. Killing a running
    // child also closes its pipe ends, which lets the reader threads finish; the futures'
    // destructors wait for them after this body.
    ~HostChild() {
        close_input();
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }
    // The text must go out in one call: a short write counts as a failure. The fatal assertion
    // leaves just this function, so the calling test goes on to its next statement.
    void write(const std::string& text) { ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void close_input() {
        // Swapping in -1 makes a second call harmless. The destructor calls this again after tests
        // that closed the input themselves, and the number may have been reused for another
        // descriptor.
        if (input_ >= 0)
            ::close(std::exchange(input_, -1));
    }
    /** The exit status once the child ended, waiting at most `limit`. */
    std::optional<int> wait(std::chrono::milliseconds limit) {
        // Polls every 5 ms rather than blocking, so that a child that hangs costs the limit and
        // not the whole test run. The result is the raw wait status, to be read with WIFEXITED and
        // WEXITSTATUS; it is kept because a child can be reaped just once. After a time-out it is
        // empty, and the destructor ends the child.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the call gives 0 while the child still runs, so only the pid itself
            // means that status was filled in.
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else
                std::this_thread::sleep_for(5ms);
        }
        return status_;
    }
    // Blocks until the child's standard output is closed, so it belongs after wait(). A future
    // gives its value once; a second call for the same child is not allowed. The same holds for
    // err().
    std::string out() { return out_.get(); }
    std::string err() { return err_.get(); }

private:
    // Takes over the descriptor and closes it when done. The launch policy matters: a deferred
    // task would not read until get() was called.
    static std::future<std::string> read_all(int fd) {
        return std::async(std::launch::async, [fd] {
            std::string text;
            char buffer[4096];
            // Zero bytes is the end of the stream, reached once no process holds the write end. An
            // interrupted read is tried again; another error ends the loop and keeps the text read
            // so far.
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    break;
                text.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
            return text;
        });
    }

    pid_t pid_ = -1;
    int input_ = -1;
    std::future<std::string> out_;
    std::future<std::string> err_;
    // Set once the child has been reaped. This, not pid_, tells the destructor whether there is
    // still a process to end.
    std::optional<int> status_;
};

class PluginChildren : public ::testing::Test {
protected:
    // Both settings apply to the whole process and are inherited through exec, so one call before
    // the suite's first test covers the children too.
    static void SetUpTestSuite() {
        // Writing to a child that has already ended then fails with EPIPE, which HostChild::write
        // can report, instead of killing the test program.
        std::signal(SIGPIPE, SIG_IGN);
        // A crashing child must be reported as such, not as "core dumped".
        const rlimit no_core{ 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
    }

    /** The misbehaving library under the name that picks its behaviour. */
    fs::path misbehaving(const std::string& name) {
        const fs::path file = folder / name;
        fs::copy_file(ORVELLA_TEST_CLAP_MISBEHAVING, file, fs::copy_options::overwrite_existing);
        return file;
    }

    // googletest builds a new fixture for each test, so copies of the misbehaving library made by
    // one test are not seen by another.
    orvella::testing::TempDir folder;
};

TEST_F(PluginChildren, HostChildAnswersAScriptOfRequests) {
    HostChild child;
    ASSERT_TRUE(child.started());
    // Only the name is made; no memory is opened under it, which is what makes request 8 fail.
    const std::string missing_shm = sandbox::make_shm_name();
    const auto gain = clap_plugin(ORVELLA_TEST_CLAP_FULL, "orvella.test.gain");
    child.write(request_line(1, req::Params{}));
    // Deactivating with nothing loaded counts as done, while the requests for parameters and
    // latency before a load are refused.
    child.write(request_line(2, req::Deactivate{}));
    child.write("[3, not a request]\n");
    // This line is well-formed but names no known request. It is refused like the one before,
    // number and all, and its carriage return must not upset the lines after it.
    child.write("[4,\"Unknown\"]\r\n");
    child.write(request_line(5, req::Latency{}));
    // The library exists but holds no such id. The failed load must leave the host able to accept
    // the next one.
    child.write(request_line(6, req::Load{ clap_plugin(ORVELLA_TEST_CLAP_FULL, "orvella.test.absent") }));
    child.write(request_line(7, req::Load{ gain }));
    child.write(request_line(8, req::Activate{ missing_shm, 48000, 256 }));
    // The plug-in stays loaded although its activation failed, so its gain can still be read: the
    // expected 1.0 is the value before any change.
    child.write(request_line(9, req::ParamValue{ 1 }));
    child.write(request_line(10, req::Deactivate{}));
    child.write("  [ 11 , \"Latency\" ]  ");  // the last line may lack its end
    child.close_input();

    const auto status = child.wait(10s);
    ASSERT_TRUE(status.has_value()) << "the child must end when its input does";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const std::string expected = answer_line(1, resp::Failed{ "no plugin loaded" }) +
                                 answer_line(2, resp::Done{}) +
                                 answer_line(5, resp::Failed{ "no plugin loaded" }) +
                                 answer_line(6, resp::Failed{ "Specified plugin was not found" }) +
                                 answer_line(7, resp::Done{}) +
                                 answer_line(8, resp::Failed{ "shared memory " + sandbox::shm_path(missing_shm).string() +
                                                              ": No such file or directory" }) +
                                 answer_line(9, resp::Value{ 1.0 }) +
                                 answer_line(10, resp::Done{}) +
                                 answer_line(11, resp::Latency{ 64 });
    // Comparing the whole text also proves that nothing else reached standard output and that no
    // bad line was answered.
    EXPECT_EQ(child.out(), expected);
    const std::string err = child.err();
    std::size_t bad = 0;
    for (std::size_t at = err.find("plugin host: bad request: "); at != std::string::npos;
         at = err.find("plugin host: bad request: ", at + 1))
        ++bad;
    EXPECT_EQ(bad, 2u) << err;
}

TEST_F(PluginChildren, HostChildEndsCleanlyWhenItsInputClosesWhileAudioRuns) {
    const std::string name = sandbox::make_shm_name();
    // The memory has to exist before the child is told its name, and has to stay open while both
    // cases use it. Its size is worked out for 128 frames, the same block size the Activate
    // request gives.
    auto exchange = sandbox::SharedMemory::open(name, sandbox::ExchangeLayout::for_frames(128).size, true);
    ASSERT_TRUE(exchange.ok()) << exchange.error().message;
    const fs::path library = misbehaving("pass.clap");

    struct Case {
        const char* plugin;
        const char* why;
    };
    const Case cases[] = {
        { "orvella.misbehave.pass", "the audio thread stops and the plug-in is destroyed" },
        { "orvella.misbehave.hang-at-shutdown", "the watchdog ends a plug-in hanging at shutdown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        HostChild child;
        ASSERT_TRUE(child.started());
        child.write(request_line(1, req::Load{ clap_plugin(library, c.plugin) }));
        child.write(request_line(2, req::Activate{ name, 48000, 128 }));
        // The input ends right behind the two requests, possibly before the child has read them.
        // Both must still be answered before it shuts down.
        child.close_input();
        // The limit must outlast the watchdog in the second case. That case also has to end with
        // status 0, so a hang at shutdown does not look like a failed child.
        const auto status = child.wait(15s);
        ASSERT_TRUE(status.has_value()) << c.why;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.why << ": " << *status;
        EXPECT_EQ(child.out(), answer_line(1, resp::Done{}) + answer_line(2, resp::Done{}));
    }
}

/** Runs one block of a ramp through the processor; gives the output. */
std::pair<std::vector<float>, std::vector<float>> one_block(PluginProcessor& processor, std::size_t frames,
                                                            std::span<const ParamChange> changes = {}) {
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    // The channels start at different values and run in opposite directions, left from -0.7 up and
    // right from 0.9 down, so that swapped channels or shifted frames change the result.
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = 0.013f * static_cast<float>(i) - 0.7f;
        right[i] = 0.9f - 0.0071f * static_cast<float>(i);
    }
    processor.set_transport(PluginTransport{});
    // The vectors are input and output at once: the processor overwrites the ramp in place.
    processor.process(left, right, changes, {}, {});
    return { left, right };
}

TEST_F(PluginChildren, ASandboxedPluginSoundsAsInProcessAndKeepsItsState) {
    const auto gain = clap_plugin(ORVELLA_TEST_CLAP_FULL, "orvella.test.gain");
    auto local = instantiate_plugin(gain);
    ASSERT_TRUE(local.ok()) << local.error().message;
    auto boxed = start_sandboxed_plugin(k_program, gain);
    ASSERT_TRUE(boxed.ok()) << boxed.error().message;

    auto local_audio = (*local)->activate(48000, 256);
    auto boxed_audio = (*boxed)->activate(48000, 256);
    ASSERT_TRUE(local_audio.ok()) << local_audio.error().message;
    ASSERT_TRUE(boxed_audio.ok()) << boxed_audio.error().message;
    (*boxed_audio)->set_offline(true);
    // The gain reaches the plug-in with the block, as the engine sends it.
    const std::vector<ParamChange> gain_change{ { 1, 0.37 } };
    const auto expected = one_block(**local_audio, 256, gain_change);
    // Anchors the in-process result to a number worked out by hand before it serves as the
    // reference: frame 10 is 0.13 - 0.7 = -0.57, times 0.37 about -0.211.
    EXPECT_EQ(expected.first[10], (0.013f * 10.0f - 0.7f) * 0.37f);
    EXPECT_EQ(one_block(**boxed_audio, 256, gain_change), expected) << "bit-identical through the exchange";

    const auto state = (*boxed)->save_state();
    ASSERT_TRUE(state.has_value());
    // The state was taken while the instance was still there. Teardown then goes from the inside
    // out: the processor, the activation, and last the instance.
    boxed_audio->reset();
    EXPECT_TRUE((*boxed)->deactivate());
    boxed->reset();

    auto reloaded = start_sandboxed_plugin(k_program, gain);
    ASSERT_TRUE(reloaded.ok()) << reloaded.error().message;
    // The state goes into a fresh instance before it is activated, so the gain of 0.37 must come
    // from the saved bytes alone.
    EXPECT_TRUE((*reloaded)->load_state(*state));
    EXPECT_EQ((*reloaded)->param_value(1), std::optional<double>(0.37));
    auto reloaded_audio = (*reloaded)->activate(48000, 256);
    ASSERT_TRUE(reloaded_audio.ok()) << reloaded_audio.error().message;
    (*reloaded_audio)->set_offline(true);
    // No change is sent with this block. Equal samples therefore show that the restored value
    // reaches the audio side and not just param_value().
    EXPECT_EQ(one_block(**reloaded_audio, 256), expected);
}

TEST_F(PluginChildren, AnLv2PluginRunsSandboxedAsInProcess) {
    const fs::path bundle = "/usr/lib/lv2/eg-amp.lv2";
    if (!fs::exists(bundle / "manifest.ttl"))
        GTEST_SKIP() << "the LV2 bundle eg-amp.lv2 is not installed (Debian package lv2-examples)";
    PluginDescriptor amp;
    amp.format = Format::Lv2;
    amp.id = "http://lv2plug.in/plugins/eg-amp";
    amp.name = "Simple Amplifier";
    amp.path = bundle;
    auto local = instantiate_plugin(amp);
    ASSERT_TRUE(local.ok()) << local.error().message;
    auto boxed = start_sandboxed_plugin(k_program, amp);
    ASSERT_TRUE(boxed.ok()) << boxed.error().message;
    EXPECT_EQ((*boxed)->params().size(), (*local)->params().size());
    auto local_audio = (*local)->activate(44100, 128);
    auto boxed_audio = (*boxed)->activate(44100, 128);
    ASSERT_TRUE(local_audio.ok()) << local_audio.error().message;
    ASSERT_TRUE(boxed_audio.ok()) << boxed_audio.error().message;
    (*boxed_audio)->set_offline(true);
    const std::vector<ParamChange> louder{ { 0, 6.0 } };
    const auto expected = one_block(**local_audio, 128, louder);
    EXPECT_EQ(one_block(**boxed_audio, 128, louder), expected);
    // The second block carries no change, so both instances have to remember the 6.0 from the
    // block before. Each has now processed the same two blocks, which keeps any inner state in
    // step.
    EXPECT_EQ(one_block(**boxed_audio, 128), one_block(**local_audio, 128));
}

// Every format host runs in the child exactly as in the program: the same
// samples for the same block and parameter change, and a state saved by one
// child restores the parameter in the next.
TEST_F(PluginChildren, EveryFormatRunsSandboxedAsInProcess) {
    struct Case {
        Format format;
        fs::path file;
        bool block_sets_value; // the instance reports a value a block changed
    };
    const Case cases[] = {
        { Format::Vst2, ORVELLA_TEST_VST2_PLAIN, true },
        { Format::Vst3, ORVELLA_TEST_VST3_BUNDLE, false },
        { Format::Lv2, ORVELLA_TEST_LV2_BUNDLE, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // The descriptor comes from a real scan instead of being built by hand, so the id has
        // whatever form the format's own scanner gives it.
        auto scanned = scan_plugin_file(c.format, c.file);
        ASSERT_TRUE(scanned.ok()) << scanned.error().message;
        ASSERT_FALSE(scanned->empty());
        const PluginDescriptor plugin = scanned->front();
        auto local = instantiate_plugin(plugin);
        ASSERT_TRUE(local.ok()) << local.error().message;
        auto boxed = start_sandboxed_plugin(k_program, plugin);
        ASSERT_TRUE(boxed.ok()) << boxed.error().message;
        const auto params = (*local)->params();
        ASSERT_EQ((*boxed)->params().size(), params.size());

        auto local_audio = (*local)->activate(48000, 256);
        auto boxed_audio = (*boxed)->activate(48000, 256);
        ASSERT_TRUE(local_audio.ok()) << local_audio.error().message;
        ASSERT_TRUE(boxed_audio.ok()) << boxed_audio.error().message;
        (*boxed_audio)->set_offline(true);
        // The value sent is half the middle of the range: for 0 to 2 it is 0.5. A plug-in without
        // parameters gets an empty list and is compared on its audio alone.
        std::vector<ParamChange> change;
        if (!params.empty())
            change.push_back({ params.front().id, (params.front().min + params.front().max) * 0.25 });
        const auto expected = one_block(**local_audio, 256, change);
        EXPECT_EQ(one_block(**boxed_audio, 256, change), expected);
        EXPECT_EQ(one_block(**boxed_audio, 256), one_block(**local_audio, 256));
        // Without a parameter there is nothing to read back after a reload, so the state part is
        // left out.
        if (params.empty())
            continue;

        const auto state = (*boxed)->save_state();
        ASSERT_TRUE(state.has_value());
        boxed_audio->reset();
        (*boxed)->deactivate();
        boxed->reset();
        auto reloaded = start_sandboxed_plugin(k_program, plugin);
        ASSERT_TRUE(reloaded.ok()) << reloaded.error().message;
        (*reloaded)->load_state(*state);
        const auto restored = (*reloaded)->param_value(params.front().id);
        ASSERT_TRUE(restored.has_value());
        // The in-process instance has processed the same blocks, so it is the reference even for a
        // format whose instance does not report a value set by a block.
        EXPECT_EQ(restored, (*local)->param_value(params.front().id));
        // For the other formats the value itself is checked as well. The tolerance leaves room for
        // rounding on its way through the plug-in and its state.
        if (c.block_sets_value) {
            EXPECT_NEAR(*restored, change.front().value, 1e-6) << "the state carries the value the block set";
        }
    }
}

TEST_F(PluginChildren, APluginCrashingInProcessEndsOnlyItsChild) {
    auto crasher = start_sandboxed_plugin(k_program, clap_plugin(misbehaving("crash.clap"),
                                                                "orvella.misbehave.crash-in-process"));
    ASSERT_TRUE(crasher.ok()) << crasher.error().message;
    auto audio = (*crasher)->activate(48000, 64);
    ASSERT_TRUE(audio.ok()) << audio.error().message;

    // Constant samples make a dry pass easy to recognise, and because the block comes back
    // unchanged the same buffers serve for each round.
    std::vector<float> left(64, 0.25f);
    std::vector<float> right(64, -0.5f);
    int crashed = 0;
    // The crash is noticed at some time after the block that caused it, so the loop keeps
    // processing and polling. 500 rounds of 10 ms bound the wait to about five seconds.
    for (int i = 0; i < 500 && crashed == 0; ++i) {
        (*audio)->process(left, right, {}, {}, {});
        EXPECT_EQ(left, std::vector<float>(64, 0.25f)) << "the block passes dry";
        EXPECT_EQ(right, std::vector<float>(64, -0.5f));
        // Notices of other kinds may arrive too and are passed over.
        for (const auto& notice : (*crasher)->poll())
            crashed += std::holds_alternative<request::Crashed>(notice) ? 1 : 0;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(crashed, 1);
    for (const auto& notice : (*crasher)->poll())
        EXPECT_FALSE(std::holds_alternative<request::Crashed>(notice)) << "reported once";
    (*audio)->process(left, right, {}, {}, {});
    // With the child gone for good, processing must still be possible and leave the input as it
    // is.
    EXPECT_EQ(left, std::vector<float>(64, 0.25f));
}

TEST_F(PluginChildren, APluginPrintingToStandardOutputStillGetsAnswers) {
    auto chatty = start_sandboxed_plugin(k_program, clap_plugin(misbehaving("chatty-host.clap"),
                                                               "orvella.misbehave.chatty"));
    ASSERT_TRUE(chatty.ok()) << chatty.error().message;
    auto audio = (*chatty)->activate(48000, 64);
    ASSERT_TRUE(audio.ok()) << audio.error().message;
    (*audio)->set_offline(true);
    // Audio blocks alternate with latency requests, so printed text has several chances to land
    // between a request and its answer.
    for (int block = 0; block < 5; ++block) {
        const auto out = one_block(**audio, 64);
        std::vector<float> in_left(64);
        // Repeats the left ramp of one_block, since this plug-in passes audio through. The two
        // formulas have to be changed together.
        for (std::size_t i = 0; i < 64; ++i)
            in_left[i] = 0.013f * static_cast<float>(i) - 0.7f;
        ASSERT_EQ(out.first, in_left) << "block " << block;
        EXPECT_EQ((*chatty)->latency(), 0u);
    }
    EXPECT_TRUE((*chatty)->params().empty());
    // An empty poll also means that no crash was reported.
    EXPECT_TRUE((*chatty)->poll().empty());
}

TEST_F(PluginChildren, ScannerChildOutcomes) {
    struct Case {
        fs::path file;
        std::string outcome;  // "" for the plug-ins found
        std::size_t plugins = 0;
        // Only the hanging plug-in is about the time limit; the others get
        // room for a loaded machine (16 MiB through a pipe under the address
        // sanitizer can take longer than a second).
        std::chrono::milliseconds limit = 30s;
    };
    // The file is not created, so the dynamic loader's own message is what comes back.
    const fs::path absent = folder / "absent.clap";
    // A case that names no count expects 0 and one that names no limit gets 30 s. Failures are
    // compared by their full message, so the wording is part of what is tested.
    const Case cases[] = {
        { misbehaving("good.clap"), "", 4 },
        { misbehaving("empty.clap"), "", 0 },
        // A time-out of 1.5 s is told in its whole seconds.
        { misbehaving("hang.clap"), "scanning took more than 1 s", 0, 1500ms },
        { misbehaving("segv.clap"), "the plugin crashed the scanner (signal: 11 (SIGSEGV))" },
        { misbehaving("complain.clap"), "the licence file is missing" },
        { misbehaving("chatty.clap"), "invalid scanner output: expected value at line 1 column 1" },
        // The pipes are outside input: bounded on both streams.
        { misbehaving("flood.clap"), "invalid scanner output: more than 16 MiB" },
        { misbehaving("verbose.clap"), "the last words" },
        // The program entry's "error: " is the child's protocol, not the user's text.
        { absent, absent.string() + ": cannot open shared object file: No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        auto scanned = scan_in_child(k_program, Format::Clap, c.file, c.limit);
        if (c.outcome.empty()) {
            ASSERT_TRUE(scanned.ok()) << scanned.error().message;
            ASSERT_EQ(scanned->size(), c.plugins);
            // Each plug-in must carry the path that was asked for, whatever the library says about
            // itself.
            for (const auto& plugin : *scanned)
                EXPECT_EQ(plugin.path, c.file);
        } else {
            ASSERT_FALSE(scanned.ok());
            EXPECT_EQ(scanned.error().message, c.outcome);
        }
    }

    // A program that cannot be started is told apart from a scanner that starts and then fails.
    auto unstarted = scan_in_child(folder / "no-such-program", Format::Clap, absent, 1s);
    ASSERT_FALSE(unstarted.ok());
    EXPECT_EQ(unstarted.error().message, "cannot start the scanner: No such file or directory");
    // A refusal comes back at once; the limit only has to outlast an
    // instrumented child starting on a loaded machine.
    auto unknown = scan_in_child(k_program, Format::Au, absent, 30s);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "AU plugins are not supported yet");
}

TEST_F(PluginChildren, ScanModeWritesOnlyTheArrayOnStandardOutput) {
    // Home and temporary folder point into the test's own folder, which keeps the runs away from
    // the user's files.
    const std::vector<std::string> env{ "HOME=" + (folder / "home").string(), "TMPDIR=" + folder.path().string() };
    const fs::path good = misbehaving("listed.clap");
    const auto listed = app::testing::run_orvella({ "plugin-scan", "clap", good.string() }, env);
    EXPECT_EQ(listed.status, 0);
    const auto in_process = scan_plugin_file(Format::Clap, good);
    ASSERT_TRUE(in_process.ok()) << in_process.error().message;
    // The same file scanned in this process gives the expected text, so the output must be exactly
    // that array and one newline.
    EXPECT_EQ(listed.out, write_plugin_descriptors(*in_process).value() + "\n");

    const auto empty = app::testing::run_orvella({ "plugin-scan", "clap", misbehaving("empty.clap").string() }, env);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "[]\n");

    struct Refused {
        std::vector<std::string> args;
        std::string err;
    };
    // A refusal leaves standard output empty, so a reader of the array cannot mistake the message
    // for a result.
    const Refused refused[] = {
        { { "plugin-scan", "vst4", good.string() }, "error: unknown plugin format 'vst4'\n" },
        { { "plugin-scan", "CLAP", good.string() }, "error: unknown plugin format 'CLAP'\n" },  // words are exact
        { { "plugin-scan", "au", good.string() }, "error: AU plugins are not supported yet\n" },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args[1]);
        const auto run = app::testing::run_orvella(r.args, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, r.err);
    }

    // An input that is closed from the start ends the host child at once.
    const auto host = app::testing::run_orvella({ "plugin-host" }, env);
    EXPECT_EQ(host.status, 0);
    EXPECT_EQ(host.out, "");
}

TEST_F(PluginChildren, ScanModeListsAnInstalledLv2Bundle) {
    const fs::path bundle = "/usr/lib/lv2/eg-amp.lv2";
    if (!fs::exists(bundle / "manifest.ttl"))
        GTEST_SKIP() << "the LV2 bundle eg-amp.lv2 is not installed (Debian package lv2-examples)";
    const std::vector<std::string> env{ "HOME=" + (folder / "home").string(), "TMPDIR=" + folder.path().string() };
    const auto run = app::testing::run_orvella({ "plugin-scan", "lv2", bundle.string() }, env);
    EXPECT_EQ(run.status, 0) << run.err;
    // Spelled out in full to pin the field names, their order and the empty strings for a vendor
    // and version the bundle does not give.
    EXPECT_EQ(run.out, "[{\"format\":\"Lv2\",\"id\":\"http://lv2plug.in/plugins/eg-amp\",\"name\":\"Simple Amplifier\","
                       "\"vendor\":\"\",\"version\":\"\",\"path\":\"/usr/lib/lv2/eg-amp.lv2\",\"instrument\":false,"
                       "\"tags\":[\"Amplifier Plugin\"]}]\n");
}

} // namespace
} // namespace orvella::plugins
