/*
 * Checks whether a Linux system is set up for low-latency audio and formats the findings as text.
 * Each check reads its facts through a SystemView, which supplies the folder roots and can replace
 * the environment and the real-time request, so the checks can run against a made-up system. A
 * check reports what it can't find out as a status of its own and does not fail. Most of them
 * attach a hint with commands to run, and the hints for process limits are worked out from the
 * system's limits files and groups.
 */
#include "orvella/io/diagnostics.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/child_output.hpp"
#include "orvella/core/realtime_priority.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace orvella::io {
namespace {

namespace fs = std::filesystem;

// Serves both as the priority that is tried and as the limit it is compared with.
constexpr std::uint64_t k_rtprio_wanted = 70;
// In bytes, the unit in which the kernel lists the locked memory limit; this is 4 MiB.
constexpr std::uint64_t k_memlock_wanted = 4194304;

// The system's own files read here (a kernel configuration, the group list,
// the process status) are well under this.
constexpr std::uint64_t k_max_system_file_bytes = std::uint64_t{ 16 } << 20;

std::optional<std::string> read_text_if_any(const fs::path& path) {
    auto text = read_whole_file(path, k_max_system_file_bytes);
    if (!text)
        return std::nullopt;
    return std::move(text).value();
}

// A missing file and an empty one look the same here; code that must tell them apart calls
// read_text_if_any.
std::string read_text(const fs::path& path) {
    return read_text_if_any(path).value_or(std::string());
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The views point into text, which must outlive them. No word is ever empty, so callers may read
// its first character.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_space(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_space(text[at]))
            ++at;
        if (at > start)
            out.push_back(text.substr(start, at - start));
    }
    return out;
}

// Text that ends in a newline yields one more, empty line at the end, and empty text yields a
// single empty line. The views point into text, so callers keep it in a variable while they loop.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.push_back(text.substr(at, end - at));
        if (end == text.size())
            break;
        at = end + 1;
    }
    return out;
}

template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number that fits T: "12k", a lone "+", a negative number and an
    // overflowing one all give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

AudioCheck record(std::string name, CheckStatus status, std::string message,
                  std::optional<std::string> hint = std::nullopt) {
    return { std::move(name), status, std::move(message), std::move(hint) };
}

AudioCheck check_pipewire_server(const SystemView& view) {
    // PIPEWIRE_RUNTIME_DIR wins whenever it is set; XDG_RUNTIME_DIR is not tried as well if the
    // socket is missing there.
    auto folder = view.variable("PIPEWIRE_RUNTIME_DIR");
    if (!folder)
        folder = view.variable("XDG_RUNTIME_DIR");
    std::error_code error;
    // Only looks for the socket's path and makes no connection. The error_code form keeps an
    // unreadable folder from throwing; it counts as not found.
    if (folder && fs::exists(fs::path(*folder) / "pipewire-0", error))
        return record("PipeWire server", CheckStatus::Ok, "running");
    return record("PipeWire server", CheckStatus::Error, "PipeWire socket not found",
                  "systemctl --user enable --now pipewire pipewire-pulse wireplumber");
}

constexpr std::string_view k_realtime_name = "Real-time priority";
constexpr std::string_view k_switched_off_hint = "Start Orvella without ORVELLA_NO_REALTIME (or with it set to 0).";

/** Without a stream: the request the audio threads make, tried now; a
    refusal says which limit stands in the way. */
AudioCheck check_realtime_request(std::string_view limits, const SystemView& view) {
    const std::string name(k_realtime_name);
    const auto wanted = static_cast<int>(k_rtprio_wanted);
    // The request itself decides, and the limit only explains the result: a privileged process may
    // be granted priority 70 with a limit of 0, which still reads as Ok.
    const Status<> tried = view.try_realtime ? view.try_realtime(wanted) : try_realtime_request(wanted);
    const ProcessLimit limit = read_process_limit(limits, "Max realtime priority");
    if (tried) {
        // Allowed: within the limit, or by the process's privileges over it.
        if (limit.kind == ProcessLimit::Kind::Unlimited ||
            (limit.kind == ProcessLimit::Kind::Number && limit.value >= k_rtprio_wanted))
            return record(name, CheckStatus::Ok, "rtprio limit " + limit.text());
        return record(name, CheckStatus::Ok,
                      "real-time priority " + std::to_string(wanted) + " available" +
                          (limit.kind == ProcessLimit::Kind::Number ? " (rtprio limit " + limit.text() + ")" : ""));
    }
    // Comes before the limit is judged, because with real-time use switched off the limit is not
    // what stands in the way.
    if (tried.error().message == k_realtime_off)
        return record(name, CheckStatus::Warning, std::string(k_realtime_off) + " (ORVELLA_NO_REALTIME)",
                      std::string(k_switched_off_hint));
    if (limit.kind == ProcessLimit::Kind::Unknown)
        return record(name, CheckStatus::Unknown, "cannot read process limits");
    std::error_code error;
    const bool rtkit = fs::exists(view.usr / "share/dbus-1/system-services/org.freedesktop.RealtimeKit1.service", error);
    // With the RTKit service file installed there is still a way to real-time scheduling, so the
    // refusal is a warning and not an error.
    return record(name, rtkit ? CheckStatus::Warning : CheckStatus::Error,
                  "rtprio limit " + limit.text() + ": real-time scheduling " +
                      (rtkit ? "only available through RTKit, which caps priorities and may demote threads"
                             : "not available"),
                  limits_fix_hint("rtprio", view));
}

AudioCheck check_memlock(std::string_view limits, const SystemView& view) {
    const std::string name = "Locked memory";
    const ProcessLimit limit = read_process_limit(limits, "Max locked memory");
    if (limit.kind == ProcessLimit::Kind::Unknown)
        return record(name, CheckStatus::Unknown, "cannot read process limits");
    if (limit.kind == ProcessLimit::Kind::Unlimited || limit.value >= k_memlock_wanted)
        return record(name, CheckStatus::Ok, "memlock limit " + limit.text());
    return record(name, CheckStatus::Warning,
                  "memlock limit " + limit.text() + " is below " + std::to_string(k_memlock_wanted) + " bytes",
                  limits_fix_hint("memlock", view));
}

// Returns the text between marker and the next single quote. found is only ever set to false, so
// the caller starts it as true and can test several lookups with one flag.
std::string quoted_after(std::string_view line, std::string_view marker, bool& found) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) {
        found = false;
        return {};
    }
    std::string_view rest = line.substr(at + marker.size());
    return std::string(rest.substr(0, rest.find('\'')));
}

AudioCheck check_quantum(const SystemView& view) {
    const std::string name = "PipeWire buffer size";
    const auto program = find_on_path("pw-metadata", view);
    const auto output = program ? run_for_output(*program, { "-n", "settings" }) : std::nullopt;
    if (!output)
        return record(name, CheckStatus::Unknown, "cannot run pw-metadata");
    std::map<std::string, std::string> settings;
    const std::string text = utf8_lossy(*output);
    for (std::string_view line : lines(text)) {
        // From a line with key:'clock.rate' value:'48000' this stores "48000" under "clock.rate";
        // a line lacking either part is skipped.
        bool found = true;
        std::string key = quoted_after(line, "key:'", found);
        std::string value = quoted_after(line, "value:'", found);
        if (found)
            settings[std::move(key)] = std::move(value);
    }
    auto number = [&](const char* key) -> std::optional<std::uint64_t> {
        const auto it = settings.find(key);
        return it == settings.end() ? std::nullopt : parse_unsigned<std::uint64_t>(it->second);
    };
    const auto rate = number("clock.rate");
    const auto quantum = number("clock.quantum");
    const auto minimum = number("clock.min-quantum");
    if (!rate || !quantum || !minimum)
        return record(name, CheckStatus::Unknown, "clock settings not found");
    // A missing or unreadable entry counts as 0, which means that no quantum is forced.
    const std::uint64_t forced = number("clock.force-quantum").value_or(0);

    char millis[64];
    // A quantum of 1024 at 48000 Hz is shown as 21.3 ms.
    std::snprintf(millis, sizeof millis, "%.1f",
                  static_cast<double>(*quantum) * 1000.0 / static_cast<double>(*rate));
    const std::string base = "rate " + std::to_string(*rate) + " Hz, default quantum " + std::to_string(*quantum) +
                             " (" + millis + " ms), minimum " + std::to_string(*minimum);
    // Tested before the minimum, since a forced quantum applies whatever the minimum allows.
    if (forced != 0)
        return record(name, CheckStatus::Warning,
                      base + "; quantum forced to " + std::to_string(forced) + ", Orvella cannot choose its buffer size",
                      "pw-metadata -n settings 0 clock.force-quantum 0");
    if (*minimum <= 256)
        return record(name, CheckStatus::Ok, base);
    return record(name, CheckStatus::Warning, base + "; low latency buffers are not allowed",
                  "pw-metadata -n settings 0 clock.min-quantum 64\n"
                  "To make it permanent: mkdir -p ~/.config/pipewire/pipewire.conf.d && printf "
                  "'context.properties = { default.clock.min-quantum = 64 }\\n' > "
                  "~/.config/pipewire/pipewire.conf.d/orvella.conf");
}

AudioCheck check_governor(const SystemView& view) {
    const std::string name = "CPU frequency governor";
    const std::vector<std::string> governors = cpu_governors(view);
    if (governors.empty())
        return record(name, CheckStatus::Unknown, "CPU frequency scaling not exposed");
    std::string joined;
    for (const auto& g : governors)
        joined += (joined.empty() ? "" : ", ") + g;
    // The list holds distinct names, so this is true only if every governor that was read is
    // "performance"; a mix such as "performance, powersave" gets the warning.
    if (governors.size() == 1 && governors.front() == "performance")
        return record(name, CheckStatus::Ok, joined);
    // Writing to sysfs works without extra tools, so it is the fallback; a tool found on the path
    // replaces it, cpupower before powerprofilesctl.
    std::string hint = "echo performance | sudo tee /sys/devices/system/cpu/cpu*/cpufreq/scaling_governor";
    if (find_on_path("cpupower", view))
        hint = "sudo cpupower frequency-set -g performance";
    else if (find_on_path("powerprofilesctl", view))
        hint = "powerprofilesctl set performance";
    return record(name, CheckStatus::Warning, joined + "; frequency changes can cause dropouts at small buffer sizes",
                  hint);
}

// Looks in three places and takes the first answer: the kernel's version text, the boot command
// line, then the build configuration. The boot option goes before the configuration because it
// overrides the built-in default.
std::optional<std::string> preemption_model(const std::string& version, std::string_view cmdline,
                                            const std::string& config) {
    if (version.find("PREEMPT_RT") != std::string::npos)
        return "rt";
    for (std::string_view word : words(cmdline)) {
        if (word.rfind("preempt=", 0) != 0)
            continue;
        const std::string_view rest = word.substr(8);
        for (const char* model : { "none", "voluntary", "full", "lazy" })
            if (rest == model)
                return std::string(model);
        // The first preempt= word settles the matter. With a value not in the list the model is
        // unknown, and the configuration is not consulted, as it would only give the default.
        return std::nullopt;
    }
    const std::pair<const char*, const char*> options[] = {
        { "CONFIG_PREEMPT_RT=y", "rt" },          { "CONFIG_PREEMPT=y", "full" },
        { "CONFIG_PREEMPT_LAZY=y", "lazy" },      { "CONFIG_PREEMPT_VOLUNTARY=y", "voluntary" },
        { "CONFIG_PREEMPT_NONE=y", "none" },
    };
    const auto config_lines = lines(config);
    // The order of the options decides, not the order of lines in the file: a configuration with
    // both CONFIG_PREEMPT_RT=y and CONFIG_PREEMPT_LAZY=y gives "rt". Whole lines are compared, so
    // CONFIG_PREEMPT_DYNAMIC=y is not taken for CONFIG_PREEMPT=y.
    for (const auto& [option, model] : options)
        for (std::string_view line : config_lines)
            if (trim_blanks(line) == option)
                return std::string(model);
    return std::nullopt;
}

AudioCheck check_preemption(const SystemView& view) {
    const std::string name = "Kernel preemption";
    const std::string version = read_text(view.proc / "sys/kernel/version");
    // Trimmed because the file ends in a newline, which would otherwise become part of the
    // configuration file's name.
    const std::string release(trim_blanks(read_text(view.proc / "sys/kernel/osrelease")));
    const std::string cmdline = read_text(view.proc / "cmdline");
    const std::string config = read_text(view.boot / ("config-" + release));
    const auto model = preemption_model(version, cmdline, config);
    if (!model)
        return record(name, CheckStatus::Unknown, "cannot determine preemption model");
    if (*model == "rt" || *model == "full" || *model == "lazy")
        return record(name, CheckStatus::Ok, *model);
    // A kernel whose version text has PREEMPT_DYNAMIC can change its model by a boot option, so
    // that hint avoids installing another kernel.
    return record(name, CheckStatus::Warning, *model + ": higher risk of dropouts at small buffer sizes",
                  version.find("PREEMPT_DYNAMIC") != std::string::npos
                      ? "Add preempt=full to GRUB_CMDLINE_LINUX_DEFAULT in /etc/default/grub, then: sudo "
                        "update-grub && reboot"
                      : "Install a low-latency or PREEMPT_RT kernel from your distribution.");
}

} // namespace

std::string_view check_status_word(CheckStatus status) noexcept {
    switch (status) {
    case CheckStatus::Ok: return "ok";
    case CheckStatus::Warning: return "warning";
    case CheckStatus::Error: return "error";
    case CheckStatus::Unknown: break;
    }
    return "unknown";
}

// An Unknown limit would print its number as well, so the checks test the kind before they use
// this text.
std::string ProcessLimit::text() const {
    return kind == Kind::Unlimited ? "unlimited" : std::to_string(value);
}

std::optional<std::string> SystemView::variable(const std::string& name) const {
    // When env is set it replaces the process environment completely; a name it doesn't know is
    // not looked up with getenv.
    if (env)
        return env(name);
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Reads the first column after the title, which is the soft limit, the one in force. "Max realtime
// priority 95 99 " gives the number 95. The first line with the title decides, even if its value
// can't be read.
ProcessLimit read_process_limit(std::string_view limits_text, std::string_view title) {
    for (std::string_view line : lines(limits_text)) {
        if (line.rfind(title, 0) != 0)
            continue;
        const auto after = words(line.substr(title.size()));
        if (after.empty())
            return {};
        if (after.front() == "unlimited")
            return { ProcessLimit::Kind::Unlimited, 0 };
        if (const auto number = parse_unsigned<std::uint64_t>(after.front()))
            return { ProcessLimit::Kind::Number, *number };
        return {};
    }
    return {};
}

// Finds the shortest way to the limit for this user. It collects the group rules from the limits
// files, then takes the first rule for item whose group exists. If the process already has that
// group the advice is to log in again, otherwise to join the group. Without such a rule, the hint
// creates one for the audio group.
std::string limits_fix_hint(std::string_view item, const SystemView& view) {
    const std::string groups_file = read_text(view.etc / "group");
    std::vector<fs::path> files = { view.etc / "security/limits.conf" };
    {
        std::vector<fs::path> extra;
        std::error_code error;
        for (fs::directory_iterator it(view.etc / "security/limits.d", error), end; !error && it != end;
             it.increment(error))
            extra.push_back(it->path());
        // Directory order is unspecified; sorting makes the choice of the first matching rule
        // repeatable.
        std::sort(extra.begin(), extra.end());
        files.insert(files.end(), extra.begin(), extra.end());
    }
    std::vector<std::pair<std::string, std::string>> entries; // (group, item)
    for (const fs::path& file : files) {
        const auto text = read_text_if_any(file);
        if (!text)
            continue;
        for (std::string_view line : lines(*text)) {
            // Cuts off comments, so a rule that is commented out leaves too few words and is
            // ignored.
            line = line.substr(0, line.find('#'));
            const auto w = words(line);
            // A rule has four fields: domain, type, item and value. From "@audio - rtprio 95" this
            // keeps the pair audio and rtprio.
            if (w.size() >= 4 && w[0].front() == '@')
                entries.emplace_back(std::string(w[0].substr(1)), std::string(w[2]));
        }
    }
    std::vector<std::uint32_t> own_groups;
    // These are the groups the running process holds, as numbers, which is why the group's name
    // has to be turned into its gid below.
    const std::string status = read_text(view.proc / "self/status");
    for (std::string_view line : lines(status)) {
        if (line.rfind("Groups:", 0) != 0)
            continue;
        for (std::string_view w : words(line.substr(7)))
            if (const auto id = parse_unsigned<std::uint32_t>(w))
                own_groups.push_back(*id);
        break;
    }
    for (const auto& [group, entry_item] : entries) {
        if (entry_item != item)
            continue;
        std::optional<std::uint32_t> gid;
        for (std::string_view line : lines(groups_file)) {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            std::vector<std::string_view> fields;
            std::size_t at = 0;
            // Only the first three fields matter: "audio:x:29:ann" gives audio, x and 29, so the
            // gid is 29. The list of members is never split off.
            while (fields.size() < 3) {
                const std::size_t colon = line.find(':', at);
                fields.push_back(line.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
                if (colon == std::string_view::npos)
                    break;
                at = colon + 1;
            }
            if (fields.size() == 3 && fields[0] == group)
                if ((gid = parse_unsigned<std::uint32_t>(fields[2])))
                    break;
        }
        // A rule may name a group that this system doesn't have; the next rule is tried then.
        if (!gid)
            continue;
        if (std::find(own_groups.begin(), own_groups.end(), *gid) != own_groups.end())
            return "You are in group '" + group + "' but the limit is not applied yet: log out and back in.";
        return "sudo usermod -aG " + group + " $USER\nThen log out and back in.";
    }
    return "printf '@audio - rtprio 95\\n@audio - memlock unlimited\\n' | sudo tee "
           "/etc/security/limits.d/95-orvella.conf\nsudo usermod -aG audio $USER\nThen log out and back in.";
}

// Returns the first regular file with that name, in the order of PATH. Empty entries are skipped,
// so the current folder is not searched on their account.
std::optional<fs::path> find_on_path(std::string_view program, const SystemView& view) {
    const auto path = view.variable("PATH");
    if (!path)
        return std::nullopt;
    std::string_view rest = *path;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty()) {
            const fs::path candidate = fs::path(folder) / program;
            std::error_code error;
            if (fs::is_regular_file(candidate, error))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

std::vector<std::string> cpu_governors(const SystemView& view) {
    std::vector<std::string> governors;
    std::error_code error;
    for (fs::directory_iterator it(view.sys / "devices/system/cpu", error), end; !error && it != end;
         it.increment(error)) {
        // The folder also holds entries that are not processors; they have no such file and drop
        // out here.
        if (auto text = read_text_if_any(it->path() / "cpufreq/scaling_governor"))
            governors.emplace_back(trim_blanks(*text));
    }
    std::sort(governors.begin(), governors.end());
    // unique removes only neighbouring duplicates, so it relies on the sort: eight cores on
    // "powersave" become one entry.
    governors.erase(std::unique(governors.begin(), governors.end()), governors.end());
    return governors;
}

Status<> try_realtime_request(int priority) {
    Status<> result = k_ok;
    // The request runs on a short-lived thread, so it is not made on the caller's own. The join
    // comes before the return, so result is complete when read and outlives the reference the
    // thread holds.
    std::thread([&] { result = set_realtime_priority(priority); }).join();
    return result;
}

AudioCheck check_realtime(std::string_view limits_text, const SystemView& view, const StreamStatus* stream) {
    const std::string name(k_realtime_name);
    // What the running stream's audio thread got is the answer; the limit
    // alone does not say it (privileges, the desktop's real-time service
    // and the sound server's module may grant it over the limit).
    if (stream != nullptr) {
        if (const std::optional<int> priority = stream->realtime_priority())
            return record(name, CheckStatus::Ok, "the audio thread runs at real-time priority " + std::to_string(*priority));
        if (const std::optional<std::string> refusal = stream->realtime_refusal()) {
            const std::string message = "the audio thread runs without real-time priority: " + *refusal;
            if (*refusal == k_realtime_off)
                return record(name, CheckStatus::Warning, message, std::string(k_switched_off_hint));
            return record(name, CheckStatus::Error, message, limits_fix_hint("rtprio", view));
        }
    }
    // Reached without a stream, and also when the stream has reported neither a priority nor a
    // refusal so far.
    return check_realtime_request(limits_text, view);
}

std::vector<AudioCheck> diagnose_audio_system(const SystemView& view, const StreamStatus* stream) {
    // Read once and shared, so both limit checks judge the same snapshot.
    const std::string limits = read_text(view.proc / "self/limits");
    return { check_pipewire_server(view), check_realtime(limits, view, stream), check_memlock(limits, view),
             check_quantum(view),         check_governor(view),                  check_preemption(view) };
}

std::string format_audio_checks(const std::vector<AudioCheck>& checks) {
    std::string out;
    for (const AudioCheck& check : checks) {
        const std::string_view word = check_status_word(check.status);
        // Centres the word in seven columns, the length of "warning" and "unknown", with the odd
        // blank on the right: "ok" leaves 5 blanks, 2 before and 3 after.
        const std::size_t pad = 7 - std::min<std::size_t>(7, word.size());
        out += "[" + std::string(pad / 2, ' ') + std::string(word) + std::string(pad - pad / 2, ' ') + "] " +
               check.name + ": " + check.message + "\n";
        // A hint may hold several lines, and each is indented by itself to stay clear of the
        // status column. A hint on an Ok check is not printed.
        if (check.hint && check.status != CheckStatus::Ok)
            for (std::string_view line : lines(*check.hint))
                out += std::string(11, ' ') + std::string(line) + "\n";
    }
    return out;
}

} // namespace orvella::io
