#pragma once
/** Audio system diagnostics: whether this Linux system is set up for low
    latency, and how to fix what is not.

    Six checks in a fixed order: the PipeWire server's socket, the real-time
    priority of the audio thread and the locked-memory limit of the process,
    PipeWire's quantum settings, the CPU frequency governors and the
    kernel's preemption model. They read files and environment variables,
    run "pw-metadata" and, without a running stream to ask, make the
    request for real-time scheduling on a thread of their own that ends at
    once; nothing is changed and nothing fails outward: every problem is a
    record.
    Where the checks look is a SystemView, so tests can hand in fixture
    trees.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/io/stream.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::io {

enum class CheckStatus : std::uint8_t { Ok, Warning, Error, Unknown };

/** "ok", "warning", "error", "unknown".  [any] */
std::string_view check_status_word(CheckStatus status) noexcept;

/** One finding. Ok records have no hint; Warning and Error records have
    one (possibly several lines); Unknown records have none. */
struct AudioCheck {
    std::string name;
    CheckStatus status = CheckStatus::Unknown;
    std::string message;
    std::optional<std::string> hint;
    friend bool operator==(const AudioCheck&, const AudioCheck&) = default;
};

/** A soft limit of the process: a number, unlimited, or unknown. */
struct ProcessLimit {
    enum class Kind : std::uint8_t { Number, Unlimited, Unknown };
    Kind kind = Kind::Unknown;
    std::uint64_t value = 0;
    /** The number in decimal, or "unlimited".  [any] */
    std::string text() const;
    friend bool operator==(const ProcessLimit&, const ProcessLimit&) = default;
};

/** Where the checks look: the roots of /proc, /sys, /etc, /boot and /usr,
    and the environment.  [any] */
struct SystemView {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
    std::filesystem::path etc = "/etc";
    std::filesystem::path boot = "/boot";
    std::filesystem::path usr = "/usr";
    /** The value of an environment variable; the process's own by default. */
    std::function<std::optional<std::string>(const std::string&)> env;
    /** Asks for SCHED_FIFO at a priority as the audio threads do, with the
        system's answer; by default on a thread of its own that ends at once
        (`try_realtime_request`). */
    std::function<Status<>(int priority)> try_realtime;

    std::optional<std::string> variable(const std::string& name) const;
};

/** The soft limit of the first line of a /proc/<pid>/limits text that begins
    with `title`.  [any] */
ProcessLimit read_process_limit(std::string_view limits_text, std::string_view title);

/** How to get the "rtprio" or "memlock" limit: join the group that the
    limits files grant it to (or log in again when already a member), or set
    it up for the group audio.  [ui] */
std::string limits_fix_hint(std::string_view item, const SystemView& view = {});

/** The first regular file called `program` in the folders of PATH.  [any] */
std::optional<std::filesystem::path> find_on_path(std::string_view program, const SystemView& view = {});

/** The CPUs' frequency governors, sorted by bytes, each once.  [ui] */
std::vector<std::string> cpu_governors(const SystemView& view = {});

/** SCHED_FIFO at `priority` asked for on a new thread, which then ends:
    whether the system grants the audio threads' request now (through the
    limits or the process's privileges), without raising a thread that
    stays. Fails as `set_realtime_priority` does.  [any] */
Status<> try_realtime_request(int priority);

/** The "Real-time priority" record. With a running stream whose back-end
    has settled it, what the stream's audio thread got: its priority, or
    why it runs without; otherwise the request the stream would make, tried
    (`SystemView::try_realtime`), with the limit that explains a refusal.
    Only a refusal asks for a fix.  [ui] */
AudioCheck check_realtime(std::string_view limits_text, const SystemView& view, const StreamStatus* stream);

/** The six checks, in order, the real-time one about `stream` when one
    runs. Waits for pw-metadata.  [ui] */
std::vector<AudioCheck> diagnose_audio_system(const SystemView& view = {}, const StreamStatus* stream = nullptr);

/** The records as the diagnose command prints them: "[  ok   ] name:
    message", hints of records that are not Ok below, indented 11 spaces.  [any] */
std::string format_audio_checks(const std::vector<AudioCheck>& checks);

} // namespace orvella::io
