// `orvella latency` on a private JACK server whose client's first output is
// wired back to its first input: a real round trip, measured by the program.

#include "support/jack_server.hpp"
#include "support/pipewire_server.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <thread>

extern char** environ;

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using io::testing::JackServer;
using io::testing::PipeWireServer;

TEST(LatencyJack, ASelfConnectionReturnsEveryImpulseWithOneFigure) {
    testing::RunResult result;
    JackServer server;
    ASSERT_TRUE(server.error().empty()) << server.error();
    // The server's name travels in this process's environment.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);

    // The wire is made as soon as the ports exist, while the stream may still
    // be starting: it must run its periods all the same.
    std::thread program(
        [&] { result = testing::run_orvella({ "latency", "--backend", "jack", "--seconds", "3" }, env); });
    const bool up = PipeWireServer::wait_until(
        [&] {
            const auto ports = server.ports();
            return std::find(ports.begin(), ports.end(), "Orvella:out_1") != ports.end() &&
                   std::find(ports.begin(), ports.end(), "Orvella:in_1") != ports.end();
        },
        10s);
    const int connected =
        up ? std::system("JACK_NO_START_SERVER=1 jack_connect Orvella:out_1 Orvella:in_1 >/dev/null 2>&1") : -1;
    program.join();
    ASSERT_TRUE(up) << result.out << result.err;
    ASSERT_EQ(connected, 0);
    EXPECT_EQ(result.status, 0) << result.err;

    const std::regex final_line(R"(Round-trip latency: ([0-9]+) frames \(([0-9.]+) ms\) over ([0-9]+) impulses, ([0-9]+) missed)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(result.out, found, final_line)) << result.out;
    const long frames = std::stol(found[1]);
    EXPECT_GT(frames, 0);
    // Three seconds send six impulses while the server keeps time; a dummy
    // server on a loaded machine falls behind (a sanitizer build beside
    // fifteen others ran two seconds of periods), so only a few are sure.
    EXPECT_GE(std::stol(found[3]), 2) << result.out;
    // Only the impulse sent before the wire was made may go unanswered.
    EXPECT_LE(std::stol(found[4]), 1) << result.out;
    const std::regex progress(R"(\rLast round trip: ([0-9]+) frames)");
    for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), progress); it != std::sregex_iterator();
         ++it)
        EXPECT_EQ(std::stol((*it)[1]), frames) << "a JACK round trip is the same every time";
    EXPECT_TRUE(result.out.ends_with(" 0 allocations on the audio thread\n")) << result.out;
}

} // namespace
} // namespace orvella::app
