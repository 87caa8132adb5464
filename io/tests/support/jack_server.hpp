#pragma once
// A private JACK server for one test: jackd with the dummy driver under a
// server name of its own (JACK_DEFAULT_SERVER, set for this process too),
// started by the constructor and stopped by the destructor by its process id,
// also when the test fails; it dies with the test process should that crash.
// Test servers of all test processes take turns (see jack_server.cpp). Every
// wait is bounded.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella::io::testing {

class JackServer {
public:
    /** A server at 48 kHz with 256-frame periods and the given physical ports. */
    explicit JackServer(int capture_ports = 2, int playback_ports = 2, int period = 256);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    /** Empty when the server came up and takes clients; else why not. */
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }

    /** Stops the server now (to test a lost server). */
    void stop();

    /** `jack_lsp -c` against this server: each port followed by its
        connections, as pairs (port, connected port). */
    std::vector<std::pair<std::string, std::string>> connections() const;
    /** Every port name the server lists. */
    std::vector<std::string> ports() const;

private:
    std::string run_lsp(const std::vector<std::string>& args) const;

    int turn_ = -1; ///< the lock file, held while this server lives
    std::string name_;
    std::string log_;
    std::string error_;
    pid_t pid_ = -1;
    std::string saved_server_;
    bool had_saved_server_ = false;
};

} // namespace orvella::io::testing
