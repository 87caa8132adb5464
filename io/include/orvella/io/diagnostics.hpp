#pragma once
/** Audio system diagnostics: whether this Linux system is set up for low
    latency, and how to fix what is not.

    Six checks in a fixed order: the PipeWire server's socket, the real-time
    priority and locked-memory limits of the process, PipeWire's quantum
    settings, the CPU frequency governors and the kernel's preemption model.
    They only read files and environment variables and run "pw-metadata";
    nothing is changed and nothing fails outward: every problem is a record.
    Where the checks look is a SystemView, so tests can hand in fixture
    trees.  [ui] */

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

/** The six checks, in order. Waits for pw-metadata.  [ui] */
std::vector<AudioCheck> diagnose_audio_system(const SystemView& view = {});

/** The records as the diagnose command prints them: "[  ok   ] name:
    message", hints of records that are not Ok below, indented 11 spaces.  [any] */
std::string format_audio_checks(const std::vector<AudioCheck>& checks);

} // namespace orvella::io
