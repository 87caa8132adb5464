#pragma once
// A private PipeWire server for one test: a session dbus-daemon, pipewire and
// wireplumber in a fresh runtime folder, started by the constructor and
// stopped by the destructor by their process ids (also when the test fails;
// they die with the test process should it crash). Every wait is bounded.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella::io::testing {

/** Output and exit status of a helper program run to completion. */
struct CommandResult {
    bool finished = false; ///< false when it was killed at the time limit
    int status = -1;
    std::string output;
};

/** The channels of a 32-bit float WAV that may still be unfinished (its
    sizes not yet written), as pw-record leaves it while it runs or when it
    is stopped; empty lists when the file is none. */
std::vector<std::vector<float>> float_wav_channels(const std::string& path, std::size_t channels);

/** Whether this system lets a thread of this process take real-time
    scheduling itself, as PipeWire's real-time module tries first. */
bool system_allows_realtime();

class PipeWireServer {
public:
    PipeWireServer();
    ~PipeWireServer();
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    /** Empty when the server came up and answers; else why not. */
    const std::string& error() const { return error_; }
    const std::string& root() const { return root_; }

    /** Runs a PipeWire tool (pw-cli, pw-metadata, ...) against this server. */
    CommandResult run(const std::vector<std::string>& args,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    /** Starts a program in the background with this server's environment. */
    pid_t spawn(const std::vector<std::string>& args, const std::string& log_file) const;

    /** Creates a null device node: media_class "Audio/Sink" or "Audio/Source". */
    bool create_null_node(const std::string& name, const std::string& description,
                          const std::string& media_class, int channels = 2) const;

    /** The value of a key in the "default" metadata, when set. */
    std::optional<std::string> default_metadata(const std::string& key) const;

    /** Waits until `done()` holds, polling every 20 ms, at most `limit`. */
    template <class Pred>
    static bool wait_until(Pred done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            sleep_ms(20);
        }
        return true;
    }

    /** Stops pipewire itself (to test a lost server). */
    void kill_pipewire();

    /** Ends a process this server started, by its id: SIGTERM, then SIGKILL. */
    static void stop(pid_t pid);

private:
    static void sleep_ms(int ms);
    std::vector<std::string> environment() const;

    std::string root_;
    std::string error_;
    pid_t dbus_ = -1;
    pid_t pipewire_ = -1;
    pid_t wireplumber_ = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

} // namespace orvella::io::testing
