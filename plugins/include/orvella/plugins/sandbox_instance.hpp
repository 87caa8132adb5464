#pragma once
/** SandboxInstance: a plug-in that runs in a child process of its own (the
    program started as `plugin-host`), so that a plug-in that crashes or
    hangs takes down only that child.

    The instance writes one numbered JSON request line to the child's
    standard input and waits, bounded, for the answer line with that number;
    a reader thread ("plugin-host {name}") takes the answers from the
    child's standard output by their marker, 0x1E and "ORVELLA ", and logs
    any other output as the plug-in's own. A time-out, a dead child or a
    closed pipe stops the instance: every later request fails at once with
    "the plugin crashed", the processor passes audio through, and `poll`
    reports `Crashed` once. Audio runs through `SandboxProcessor`.

    Dropping the instance closes the child's input; a thread ("plugin-host
    reaper") kills the child when it has not ended about 2 s later.

    Used only on the thread that owns it (the interface thread); one request
    is outstanding at a time.  [ui] */

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/plugins/sandbox_messages.hpp"
#include "orvella/plugins/sandbox_processor.hpp"

#include "orvella/core/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

namespace orvella::plugins {

namespace sandbox {
class AnswerChannel;
struct SandboxTestAccess;
} // namespace sandbox

/** The bounds of the conversation with a child. The program always uses
    these values; only the tests shorten them.  [any] */
struct SandboxTimeouts {
    std::chrono::milliseconds request{ 10'000 };
    /** `Load`, `Activate`, `LoadState` and `OpenGui`. */
    std::chrono::milliseconds long_request{ 60'000 };
    /** One wait of an offline block. */
    std::chrono::milliseconds offline_block{ 5'000 };
    /** The reaper asks `reap_checks` times, `reap_interval` apart, before
        it kills a child that ignores the end of its input. */
    std::chrono::milliseconds reap_interval{ 20 };
    int reap_checks = 100;
    /** A longer line from the child is dropped and logged: the pipe is
        outside input and must not exhaust memory. */
    std::size_t max_line_bytes = std::size_t{ 256 } << 20;
};

class SandboxInstance final : public PluginInstance {
public:
    /** Starts `program` with the argument "plugin-host" and loads the
        plug-in in it. Fails with "cannot start the plugin host: {}", "no
        plugin host output", the child's own `Failed` text, a request's
        error or "unexpected answer {}"; a started child is then reaped. */
    static Result<std::unique_ptr<SandboxInstance>> start(const std::filesystem::path& program,
                                                          const PluginDescriptor& descriptor);
    ~SandboxInstance() override;
    SandboxInstance(const SandboxInstance&) = delete;
    SandboxInstance& operator=(const SandboxInstance&) = delete;

    /** Sends one request and waits for its answer, each answer taken from
        the reader counting the time-out afresh. Answers to other numbers
        are dropped. Fails with "the plugin crashed" (stopped child, exited
        child, closed pipe), "the plugin stopped responding" (time-out; the
        child is stopped) or the writer's error for a path that is not
        UTF-8. */
    Result<sandbox::Response> request(const sandbox::Request& request, std::chrono::milliseconds timeout);

    /** Marks the child stopped, once: logs "plugin {} stopped: {}", kills
        the child and closes its input. */
    void stop_host(std::string_view reason);

    /** `SandboxInstance { plugin: "name", pid: 1234, .. }`; pid 0 once the
        child was handed to the reaper. */
    std::string debug_description() const override;
    const PluginDescriptor& descriptor() const override { return descriptor_; }
    /** Makes a new exchange file per call and tells the child its name. */
    Result<std::unique_ptr<PluginProcessor>> activate(std::uint32_t sample_rate, std::size_t max_frames) override;
    bool deactivate() override;
    std::vector<ParamDesc> params() override;
    std::optional<double> param_value(std::uint32_t id) override;
    /** Asks the child once per id and exact value bits until the plug-in
        reports `RescanParams`. */
    std::optional<std::string> value_text(std::uint32_t id, double value) override;
    void set_param(std::uint32_t id, double value) override;
    std::uint32_t latency() override;
    /** Falls back on the last state given or received when the child
        cannot answer. */
    std::optional<std::vector<std::uint8_t>> save_state() override;
    bool load_state(std::span<const std::uint8_t> state) override;
    std::vector<PluginRequest> poll() override;
    bool has_gui() override;
    Status<> open_gui(const std::string& title) override;
    void close_gui() override;
    bool is_gui_open() override { return gui_open_; }
    void raise_gui() override;
    bool has_sidechain() override;
    void set_sidechain_active(bool active) override;

private:
    friend struct sandbox::SandboxTestAccess;

    static Result<std::unique_ptr<SandboxInstance>> start_with(const std::filesystem::path& program,
                                                               const PluginDescriptor& descriptor,
                                                               const SandboxTimeouts& timeouts);
    SandboxInstance(PluginDescriptor descriptor, std::shared_ptr<sandbox::AnswerChannel> answers, pid_t child,
                    int input, const SandboxTimeouts& timeouts);

    /** Whether the child has ended, asked without waiting; remembers the
        status, after which the process id is no longer ours to signal. */
    bool child_ended();
    /** Stops the child when an offline block was lost; true then. */
    bool stop_if_exchange_lost();
    void close_input() noexcept;
    /** Closes the input and hands the child to the reaper thread. */
    void reap_host() noexcept;

    struct ValueKey {
        std::uint32_t id = 0;
        std::uint64_t bits = 0;
        friend bool operator==(const ValueKey&, const ValueKey&) = default;
    };
    struct ValueKeyHash {
        std::size_t operator()(const ValueKey& key) const noexcept;
    };

    PluginDescriptor descriptor_;
    std::shared_ptr<sandbox::AnswerChannel> answers_;
    std::optional<std::vector<std::uint8_t>> last_state_;
    std::shared_ptr<SandboxFlags> flags_;
    std::unordered_map<ValueKey, std::optional<std::string>, ValueKeyHash> value_texts_;
    std::uint64_t next_request_ = 0;
    pid_t child_ = 0;          // 0: handed to the reaper
    bool child_reaped_ = false;  // its status was taken: never signal that id again
    int child_status_ = 0;
    int input_ = -1;
    bool crash_reported_ = false;
    bool active_ = false;
    bool gui_open_ = false;
    SandboxTimeouts timeouts_;
};

} // namespace orvella::plugins
