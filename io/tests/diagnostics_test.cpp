// Audio system diagnostics over fixture /proc, /sys, /etc, /boot and /usr
// trees and a given environment; pw-metadata is the real program against a
// private PipeWire server, or a stand-in script on PATH.

#include "orvella/io/diagnostics.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "support/pipewire_server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include <sched.h>

namespace orvella::io {
namespace {

namespace fs = std::filesystem;
using orvella::testing::TempDir;

// A machine made of a temporary folder, a map of variables and a scripted answer to the real-time
// request. A new one has no files and no variables, so a test adds just what its check should
// find. The functions in the view capture this object's address, so a copied or moved FakeSystem
// would carry a view that still refers to the first one.
struct FakeSystem {
    TempDir dir;
    std::map<std::string, std::string> env;
    SystemView view;

    FakeSystem() {
        view.proc = dir / "proc";
        view.sys = dir / "sys";
        view.etc = dir / "etc";
        view.boot = dir / "boot";
        view.usr = dir / "usr";
        // Looks the name up at each call, so a test may change env between two checks. A variable
        // that is not set gives nullopt, which differs from one set to an empty text.
        view.env = [this](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional(it->second);
        };
        // Notes the priority before it answers, so refused requests are recorded as well as
        // granted ones.
        view.try_realtime = [this](int priority) -> Status<> {
            asked.push_back(priority);
            if (refusal)
                return fail(*refusal);
            return k_ok;
        };
    }
    /** What this system answers the request for real-time scheduling:
        none grants it. */
    std::optional<std::string> refusal = std::string("Operation not permitted (os error 1)");
    // Priorities requested so far, oldest first; tests compare it to prove that a request was made
    // once or not at all.
    std::vector<int> asked;

    // Creates the parent folders and replaces a file that is already there. Binary mode keeps the
    // bytes as given, which matters for fixtures with "\r\n" or without a final newline.
    fs::path write(const std::string& relative, const std::string& text) {
        const fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A program on this system's PATH that prints `output` and exits with `status`.
    void program(const std::string& name, const std::string& output, int status = 0) {
        // The quoted 'EOF' stops the shell from expanding anything in the output, so quotes and
        // dollar signs arrive unchanged. The script adds a newline after it, so an empty output
        // prints one blank line.
        const fs::path path = write("bin/" + name, "#!/bin/sh\ncat <<'EOF'\n" + output + "\nEOF\nexit " +
                                                       std::to_string(status) + "\n");
        // A newly written file is not executable, and the program could not be started without
        // this.
        fs::permissions(path, fs::perms::owner_all);
        // The search path begins with a folder that does not exist and an empty entry, so a lookup
        // has to get past both to reach bin. Only this system's variables change, not those of the
        // test process.
        env["PATH"] = (dir / "empty").string() + "::" + (dir / "bin").string();
    }

    // Writes each word as both soft and hard limit, unchecked, so a test can pass "lots" or an
    // empty text to get a row that cannot be read.
    void limits(const std::string& rtprio, const std::string& memlock) {
        write("proc/self/limits",
              "Limit                     Soft Limit           Hard Limit           Units\n"
              "Max locked memory         " + memlock + "                 " + memlock + "                 bytes\n"
              "Max realtime priority     " + rtprio + "                    " + rtprio + "                    \n");
    }

    // Runs the diagnosis afresh on each call and picks one result by its position: 0 PipeWire
    // server, 1 real-time priority, 2 locked memory, 3 buffer size, 4 governor, 5 preemption.
    // Reordering the checks breaks these indices; one past the end throws.
    AudioCheck check(std::size_t index) const { return diagnose_audio_system(view).at(index); }
};

// With neither variable set the socket is not found. XDG_RUNTIME_DIR then leads to it, and a plain
// file of the right name is enough. Once PIPEWIRE_RUNTIME_DIR names a folder without the socket,
// the result is an error again: that variable goes first and there is no falling back to the
// other.
TEST(Diagnostics, PipeWireSocketIsLookedForInTheFirstFolderSet) {
    FakeSystem s;
    s.write("xdg/pipewire-0", "");
    fs::create_directories(s.dir / "pw");
    EXPECT_EQ(s.check(0).status, CheckStatus::Error);
    s.env["XDG_RUNTIME_DIR"] = (s.dir / "xdg").string();
    EXPECT_EQ(s.check(0), (AudioCheck{ "PipeWire server", CheckStatus::Ok, "running", std::nullopt }));
    s.env["PIPEWIRE_RUNTIME_DIR"] = (s.dir / "pw").string();
    EXPECT_EQ(s.check(0), (AudioCheck{ "PipeWire server", CheckStatus::Error, "PipeWire socket not found",
                                       "systemctl --user enable --now pipewire pipewire-pulse wireplumber" }));
}

// The check read the limit alone: "rtprio limit 0: real-time scheduling not
// available" in red beside a stream at priority 88. Without a stream it
// makes the request the audio threads make; the limit explains a refusal.
TEST(Diagnostics, TheRealTimeRequestAndTheLimitsDecideRealTimeAndLockedMemory) {
    const std::string refused = "Operation not permitted (os error 1)";
    struct Case {
        std::string rtprio, memlock;
        bool rtkit;
        // nullopt means that the request is granted.
        std::optional<std::string> refusal;
        CheckStatus rt_status;
        std::string rt_message;
        CheckStatus mem_status;
        std::string mem_message;
    };
    // The values sit on the edges. A limit of 69 is one short of the priority 70 that is
    // requested, and 70 suffices. For locked memory 65536 is too low, while exactly 4194304
    // passes. "+8388608" is accepted and printed without its sign. With an unreadable limit a
    // refusal gives Unknown, because nothing explains it, but a granted request is still Ok.
    const Case cases[] = {
        { "69", "65536", true, refused, CheckStatus::Warning,
          "rtprio limit 69: real-time scheduling only available through RTKit, which caps priorities and may "
          "demote threads",
          CheckStatus::Warning, "memlock limit 65536 is below 4194304 bytes" },
        { "0", "4194304", false, refused, CheckStatus::Error, "rtprio limit 0: real-time scheduling not available",
          CheckStatus::Ok, "memlock limit 4194304" },
        // Granted over the limit by the process's privileges: available.
        { "0", "4194304", false, std::nullopt, CheckStatus::Ok, "real-time priority 70 available (rtprio limit 0)",
          CheckStatus::Ok, "memlock limit 4194304" },
        { "70", "unlimited", false, std::nullopt, CheckStatus::Ok, "rtprio limit 70", CheckStatus::Ok,
          "memlock limit unlimited" },
        { "unlimited", "+8388608", false, std::nullopt, CheckStatus::Ok, "rtprio limit unlimited", CheckStatus::Ok,
          "memlock limit 8388608" },
        { "lots", "", false, refused, CheckStatus::Unknown, "cannot read process limits", CheckStatus::Unknown,
          "cannot read process limits" },
        { "lots", "", false, std::nullopt, CheckStatus::Ok, "real-time priority 70 available", CheckStatus::Unknown,
          "cannot read process limits" },
        // Switched off for the process: said so, whatever the limit.
        { "95", "unlimited", false, "real-time scheduling is off", CheckStatus::Warning,
          "real-time scheduling is off (ORVELLA_NO_REALTIME)", CheckStatus::Ok, "memlock limit unlimited" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtprio + " " + c.rt_message);
        FakeSystem s;
        s.limits(c.rtprio, c.memlock);
        s.refusal = c.refusal;
        if (c.rtkit)
            s.write("usr/share/dbus-1/system-services/org.freedesktop.RealtimeKit1.service", "");
        // Called once and kept, since each further diagnosis would add another entry to asked.
        const auto checks = diagnose_audio_system(s.view);
        EXPECT_EQ(s.asked, std::vector<int>{ 70 }) << "the audio threads' priority, asked once";
        EXPECT_EQ(checks[1].name, "Real-time priority");
        EXPECT_EQ(checks[1].status, c.rt_status);
        EXPECT_EQ(checks[1].message, c.rt_message);
        // A hint comes with a warning or an error and with nothing else; for locked memory,
        // Warning is the one state in these rows that has a hint.
        EXPECT_EQ(checks[1].hint.has_value(), c.rt_status == CheckStatus::Warning || c.rt_status == CheckStatus::Error);
        EXPECT_EQ(checks[2].name, "Locked memory");
        EXPECT_EQ(checks[2].status, c.mem_status);
        EXPECT_EQ(checks[2].message, c.mem_message);
        EXPECT_EQ(checks[2].hint.has_value(), c.mem_status == CheckStatus::Warning);
    }
    // The default refusal applies here too, so without a limits file a refused request is Unknown,
    // not Error.
    FakeSystem none; // no limits file at all
    EXPECT_EQ(none.check(1).status, CheckStatus::Unknown);
}

// With a stream running, the check tells what its audio thread got, in
// agreement with the stream, and asks to fix only a refusal.
TEST(Diagnostics, WithAStreamTheRealTimeCheckIsWhatItsAudioThreadGot) {
    // The limit of 0 and the refusal stay in force throughout, so a result that says otherwise can
    // only come from the stream's status.
    FakeSystem s;
    s.limits("0", "unlimited");
    // A new status holds neither a grant nor a refusal, so the check falls back to making the
    // request itself.
    StreamStatus unsettled;
    EXPECT_EQ(diagnose_audio_system(s.view, &unsettled)[1].message, "rtprio limit 0: real-time scheduling not available")
        << "not known yet: the request is tried";

    StreamStatus granted;
    granted.grant_realtime(88);
    // The diagnosis above has already asked for 70; without clearing, the check for an empty list
    // would fail.
    s.asked.clear();
    EXPECT_EQ(diagnose_audio_system(s.view, &granted)[1],
              (AudioCheck{ "Real-time priority", CheckStatus::Ok, "the audio thread runs at real-time priority 88",
                           std::nullopt }));
    EXPECT_TRUE(s.asked.empty()) << "nothing asked beside a stream that answers";

    StreamStatus refused;
    // The reason given here appears word for word after the colon in the message.
    refused.refuse_realtime("the system refused it (rtprio limit 0)");
    const AudioCheck by_system = diagnose_audio_system(s.view, &refused)[1];
    EXPECT_EQ(by_system.status, CheckStatus::Error);
    EXPECT_EQ(by_system.message, "the audio thread runs without real-time priority: the system refused it (rtprio limit 0)");
    EXPECT_EQ(by_system.hint, limits_fix_hint("rtprio", s.view));

    StreamStatus off;
    // This reason selects a warning with a hint about the variable, where the reason above gave an
    // error. It is the text try_realtime_request returns when scheduling is switched off, so the
    // wording has to stay the same in both places.
    off.refuse_realtime("real-time scheduling is off");
    EXPECT_EQ(diagnose_audio_system(s.view, &off)[1],
              (AudioCheck{ "Real-time priority", CheckStatus::Warning,
                           "the audio thread runs without real-time priority: real-time scheduling is off",
                           "Start Orvella without ORVELLA_NO_REALTIME (or with it set to 0)." }));
}

// The request is made on a thread that ends: the caller's own thread keeps
// its scheduling, granted or not.
TEST(Diagnostics, TheRealTimeRequestLeavesTheCallingThreadAsItWas) {
    // An id of 0 means the calling thread, whose scheduling policy is read before and after the
    // request.
    const int before = sched_getscheduler(0);
    const Status<> tried = try_realtime_request(70);
    // Compared before the assertion on the result, so the policy is checked even if the request
    // was granted.
    EXPECT_EQ(sched_getscheduler(0), before);
    // This test program switches real-time scheduling off for itself.
    ASSERT_FALSE(tried);
    EXPECT_EQ(tried.error().message, "real-time scheduling is off");
}

TEST(Diagnostics, LimitsHintFollowsTheGroupThatGrantsTheLimit) {
    // Expected when no usable group rule grants the limit: it writes a new rule file and then adds
    // the user to the group.
    const std::string fallback =
        "printf '@audio - rtprio 95\\n@audio - memlock unlimited\\n' | sudo tee "
        "/etc/security/limits.d/95-orvella.conf\nsudo usermod -aG audio $USER\nThen log out and back in.";
    struct Case {
        const char* name;
        std::string limits_conf;
        std::string limits_d;
        // Stands for the line in /proc/self/status that lists the process's groups by number; the
        // numbers are matched to names through etc/group.
        std::string groups_line;
        std::string hint;
    };
    // Group audio is 29 and realtime is 130. Groups 4, 29 and 100 include audio, so only a new
    // login is missing; 4 and 100 do not, so the user must be added. In the third row the process
    // is in group 29, yet none of the lines is a group rule for rtprio, so the fallback applies.
    // In the last row the first rule names a group that etc/group lacks, and the next rule is
    // used.
    const Case cases[] = {
        { "member already", "@audio - rtprio 95\n", "", "Groups:\t4 29 100\n",
          "You are in group 'audio' but the limit is not applied yet: log out and back in." },
        { "not a member", "", "@audio - rtprio 95 # from the package\n", "Groups:\t4 100\n",
          "sudo usermod -aG audio $USER\nThen log out and back in." },
        { "three words, no @, other item, comment", "@audio - rtprio\naudio - rtprio 95\n@audio - memlock 1\n#@audio - rtprio 9\n",
          "", "Groups:\t29\n", fallback },
        { "unknown group skipped", "@nobodyhere - rtprio 95\n@realtime - rtprio 99\n", "", "Groups: 4\n",
          "sudo usermod -aG realtime $USER\nThen log out and back in." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem s;
        // The first line ends in "\r\n" and must not disturb the groups after it. Group audio
        // lists only pulse as a member, yet the first row counts as being in it: the process's own
        // group numbers decide.
        s.write("etc/group", "root:x:0:\r\naudio:x:29:pulse\nrealtime:x:130:\n");
        s.write("etc/security/limits.conf", c.limits_conf);
        // Without text for it the limits.d folder does not exist at all, which the search has to
        // tolerate.
        if (!c.limits_d.empty())
            s.write("etc/security/limits.d/20-audio.conf", c.limits_d);
        s.write("proc/self/status", "Name:\ttest\n" + c.groups_line);
        EXPECT_EQ(limits_fix_hint("rtprio", s.view), c.hint);
    }
}

TEST(Diagnostics, QuantumSettingsFromPwMetadata) {
    // Leaves out the minimum and forced quantum, which each row adds as it needs. The log.level
    // line is there to be passed over.
    const std::string settings =
        "Found \"settings\" metadata 31\n"
        "update: id:0 key:'log.level' value:'2' type:''\n"
        "update: id:0 key:'clock.rate' value:'48000' type:''\n"
        "update: id:0 key:'clock.quantum' value:'1024' type:''\n";
    struct Case {
        const char* name;
        std::string extra;
        int exit_status;
        CheckStatus status;
        std::string message;
        std::optional<std::string> hint;
    };
    // 1024 frames at 48000 Hz last 1024 / 48000 = 0.02133 s, printed as 21.3 ms.
    const std::string base = "rate 48000 Hz, default quantum 1024 (21.3 ms), minimum ";
    // A forced quantum of 0 means none is forced, and so does a missing line, as the third row
    // shows; a missing minimum makes the whole result Unknown. The last two rows print the same
    // settings and differ only in exit status, so a non-zero status discards whatever was printed.
    const Case cases[] = {
        { "defaults", "update: id:0 key:'clock.min-quantum' value:'32' type:''\n"
                      "update: id:0 key:'clock.force-quantum' value:'0' type:''",
          0, CheckStatus::Ok, base + "32", std::nullopt },
        { "forced", "update: id:0 key:'clock.min-quantum' value:'32' type:''\n"
                    "update: id:0 key:'clock.force-quantum' value:'+256' type:''",
          0, CheckStatus::Warning, base + "32; quantum forced to 256, Orvella cannot choose its buffer size",
          "pw-metadata -n settings 0 clock.force-quantum 0" },
        { "high minimum, later line wins", "update: id:0 key:'clock.min-quantum' value:'32' type:''\n"
                                           "update: id:0 key:'clock.min-quantum' value:'1024' type:''",
          0, CheckStatus::Warning, base + "1024; low latency buffers are not allowed",
          "pw-metadata -n settings 0 clock.min-quantum 64\nTo make it permanent: mkdir -p "
          "~/.config/pipewire/pipewire.conf.d && printf 'context.properties = { default.clock.min-quantum = 64 "
          "}\\n' > ~/.config/pipewire/pipewire.conf.d/orvella.conf" },
        { "missing minimum", "", 0, CheckStatus::Unknown, "clock settings not found", std::nullopt },
        { "failing program", "", 1, CheckStatus::Unknown, "cannot run pw-metadata", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem s;
        s.program("pw-metadata", settings + c.extra, c.exit_status);
        const AudioCheck check = s.check(3);
        EXPECT_EQ(check, (AudioCheck{ "PipeWire buffer size", c.status, c.message, c.hint }));
    }
    // With no PATH and no program the message is the same as for a program that fails.
    FakeSystem nowhere;
    EXPECT_EQ(nowhere.check(3).message, "cannot run pw-metadata");
}

// Called without a view, the diagnosis looks at the real system, so the server object has to stay
// alive until it returns. The numbers belong to that server's configuration, so only the form of
// the message is checked; the open end of the pattern admits a warning after the minimum.
TEST(Diagnostics, RealPwMetadataOfAPrivateServer) {
    testing::PipeWireServer server;
    ASSERT_EQ(server.error(), "");
    const auto checks = diagnose_audio_system();
    EXPECT_EQ(checks[0].status, CheckStatus::Ok);
    EXPECT_TRUE(std::regex_match(checks[3].message,
                                 std::regex(R"(rate \d+ Hz, default quantum \d+ \(\d+\.\d ms\), minimum \d+.*)")))
        << checks[3].message;
}

TEST(Diagnostics, GovernorsAreListedOnceInByteOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> governors; // one CPU each; "" = no cpufreq file
        std::vector<std::string> programs;
        CheckStatus status;
        std::string message;
        std::optional<std::string> hint;
    };
    const std::string dropouts = "; frequency changes can cause dropouts at small buffer sizes";
    // Powersave, performance, powersave becomes "performance, powersave": line ends are stripped,
    // repeats dropped and the names sorted. A CPU without a governor file does not spoil an Ok
    // from the others, but if none has one the result is Unknown. With both tools installed,
    // cpupower is the one suggested.
    const Case cases[] = {
        { "all performance", { "performance\n", "performance", "" }, {}, CheckStatus::Ok, "performance", std::nullopt },
        { "mixed, cpupower", { "powersave\n", "performance", "powersave" }, { "cpupower", "powerprofilesctl" },
          CheckStatus::Warning, "performance, powersave" + dropouts, "sudo cpupower frequency-set -g performance" },
        { "powerprofilesctl", { "schedutil" }, { "powerprofilesctl" }, CheckStatus::Warning, "schedutil" + dropouts,
          "powerprofilesctl set performance" },
        { "no tool", { "ondemand" }, {}, CheckStatus::Warning, "ondemand" + dropouts,
          "echo performance | sudo tee /sys/devices/system/cpu/cpu*/cpufreq/scaling_governor" },
        { "not exposed", { "" }, {}, CheckStatus::Unknown, "CPU frequency scaling not exposed", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem s;
        for (std::size_t i = 0; i < c.governors.size(); ++i) {
            const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i);
            // The CPU folder is made even for an empty governor, which gives a CPU that exists
            // without frequency scaling.
            fs::create_directories(s.dir / cpu);
            if (!c.governors[i].empty())
                s.write(cpu + "/cpufreq/scaling_governor", c.governors[i]);
        }
        // These programs print nothing useful; being found on PATH is what selects the hint.
        for (const auto& program : c.programs)
            s.program(program, "");
        EXPECT_EQ(s.check(4), (AudioCheck{ "CPU frequency governor", c.status, c.message, c.hint }));
    }
}

TEST(Diagnostics, PreemptionModelFromVersionCommandLineAndConfig) {
    const std::string grub =
        "Add preempt=full to GRUB_CMDLINE_LINUX_DEFAULT in /etc/default/grub, then: sudo update-grub && reboot";
    const std::string kernel = "Install a low-latency or PREEMPT_RT kernel from your distribution.";
    const std::string risk = ": higher risk of dropouts at small buffer sizes";
    struct Case {
        const char* name;
        std::string version, cmdline, config;
        CheckStatus status;
        std::string message;
        std::optional<std::string> hint;
    };
    // Sources are consulted in order: the kernel version, the command line, then the build
    // configuration. PREEMPT_RT wins over preempt=none, and preempt=voluntary wins over
    // CONFIG_PREEMPT=y. An unknown value such as preempt=dynamic ends the search with Unknown,
    // although the configuration would say full. In the configuration, comment lines are ignored
    // and spaces around an entry are allowed. The boot option is suggested in the row with
    // PREEMPT_DYNAMIC, another kernel in the row without it.
    const Case cases[] = {
        { "rt kernel", "#1 SMP PREEMPT_RT Tue", "preempt=none", "", CheckStatus::Ok, "rt", std::nullopt },
        { "command line decides", "#1 SMP PREEMPT_DYNAMIC", "ro preempt=voluntary quiet", "CONFIG_PREEMPT=y",
          CheckStatus::Warning, "voluntary" + risk, grub },
        { "unknown rest", "#1 SMP", "preempt=dynamic", "CONFIG_PREEMPT=y", CheckStatus::Unknown,
          "cannot determine preemption model", std::nullopt },
        { "config full", "#1 SMP", "ro", "# CONFIG_PREEMPT_NONE is not set\n  CONFIG_PREEMPT=y  \n",
          CheckStatus::Ok, "full", std::nullopt },
        { "config voluntary", "#1 SMP", "ro", "CONFIG_PREEMPT_VOLUNTARY=y\nCONFIG_PREEMPT_NONE=y\n",
          CheckStatus::Warning, "voluntary" + risk, kernel },
        { "nothing", "#1 SMP", "ro", "", CheckStatus::Unknown, "cannot determine preemption model", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem s;
        s.write("proc/sys/kernel/version", c.version + "\n");
        // The release names the configuration file to read, so it has to match the
        // "config-6.1.0-test" written below.
        s.write("proc/sys/kernel/osrelease", "6.1.0-test\n");
        s.write("proc/cmdline", c.cmdline + "\n");
        s.write("boot/config-6.1.0-test", c.config);
        EXPECT_EQ(s.check(5), (AudioCheck{ "Kernel preemption", c.status, c.message, c.hint }));
    }
}

// The status is padded to seven characters, the length of "warning" and "unknown". For "ok" five
// spaces remain, two before and three after, so an odd one goes to the right. A hint on an Ok
// check is dropped, and each line of a longer hint is indented by itself.
TEST(Diagnostics, PrintedFormCentresTheStatusAndIndentsHints) {
    const std::vector<AudioCheck> checks = {
        { "A", CheckStatus::Ok, "fine", "never shown" },
        { "B", CheckStatus::Warning, "hmm", "first\nsecond" },
        { "C", CheckStatus::Error, "bad", "fix" },
        { "D", CheckStatus::Unknown, "no idea", std::nullopt },
    };
    EXPECT_EQ(format_audio_checks(checks), "[  ok   ] A: fine\n"
                                           "[warning] B: hmm\n"
                                           "           first\n"
                                           "           second\n"
                                           "[ error ] C: bad\n"
                                           "           fix\n"
                                           "[unknown] D: no idea\n");
}

TEST(Diagnostics, ProcessLimitWords) {
    // The first value after the name, the soft limit, is the one read: "+1024" gives 1024, not the
    // 4096 beside it. The last row has a name without values.
    const std::string text = "Max cpu time              unlimited            unlimited            seconds\n"
                             "Max open files            +1024                 4096                 files\n"
                             "Max processes\n";
    EXPECT_EQ(read_process_limit(text, "Max cpu time"), (ProcessLimit{ ProcessLimit::Kind::Unlimited, 0 }));
    EXPECT_EQ(read_process_limit(text, "Max open files"), (ProcessLimit{ ProcessLimit::Kind::Number, 1024 }));
    EXPECT_EQ(read_process_limit(text, "Max processes").kind, ProcessLimit::Kind::Unknown);
    // A name that does not occur gives Unknown, just like a row without a value.
    EXPECT_EQ(read_process_limit(text, "Max nice").kind, ProcessLimit::Kind::Unknown);
}

} // namespace
} // namespace orvella::io
