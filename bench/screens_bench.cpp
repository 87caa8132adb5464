// Listing the desktop's monitors (`list_monitors`: a connection, the RandR
// extension's presence, the screen's resources, then every CRTC asked at
// once) against the least any listing needs: a connection and one bare
// GetScreenResourcesCurrent round trip, closed again. Both on an Xorg server
// with the dummy driver and two outputs switched on. Read ours ÷ peer; the
// goal is at most 4.
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/frame/screens.hpp>

#include <benchmark/benchmark.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool xrandr(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{ const_cast<char*>("xrandr") };
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xrandr", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/** An Xorg dummy server with two 1920 × 1080 outputs side by side, for the
    whole program. */
struct TwoMonitors {
    std::filesystem::path dir;
    std::unique_ptr<orvella::editors::testing::XServer> server;
    std::string error;

    TwoMonitors() {
        dir = std::filesystem::temp_directory_path() / ("orvella-screens-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "conf.d");
        std::ofstream(dir / "dummy.conf")
            << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
               "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n"
               "  VertRefresh 5.0 - 200.0\nEndSection\n"
               "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
               "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual 3840 1080\n"
               "  EndSubSection\nEndSection\n";
        server = std::make_unique<orvella::editors::testing::XServer>(
            "Xorg", std::vector<std::string>{ "-config", (dir / "dummy.conf").string(), "-configdir",
                                              (dir / "conf.d").string(), "-logfile", (dir / "xorg.log").string(),
                                              "-novtswitch", "-sharevts" });
        if (!server->running()) {
            error = "no Xorg dummy server: " + server->error();
            return;
        }
        const bool on = xrandr({ "--newmode", "bench-1920", "173.00", "1920", "2048", "2248", "2576", "1080", "1083",
                                 "1088", "1120", "-hsync", "+vsync" }) &&
                        xrandr({ "--addmode", "DUMMY0", "bench-1920" }) &&
                        xrandr({ "--addmode", "DUMMY1", "bench-1920" }) &&
                        xrandr({ "--output", "DUMMY0", "--mode", "bench-1920", "--pos", "0x0", "--output", "DUMMY1",
                                 "--mode", "bench-1920", "--pos", "1920x0" });
        if (!on || orvella::ui::list_monitors().size() != 2)
            error = "the second output did not come on";
    }
    ~TwoMonitors() {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

TwoMonitors& desktop() {
    static TwoMonitors d;
    return d;
}

void BM_ListMonitors(benchmark::State& state) {
    if (!desktop().error.empty()) {
        state.SkipWithError(desktop().error.c_str());
        return;
    }
    for (auto _ : state) {
        auto monitors = orvella::ui::list_monitors();
        benchmark::DoNotOptimize(monitors.data());
    }
}
BENCHMARK(BM_ListMonitors)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareScreenResources(benchmark::State& state) {
    if (!desktop().error.empty()) {
        state.SkipWithError(desktop().error.c_str());
        return;
    }
    for (auto _ : state) {
        int number = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &number);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_randr_get_screen_resources_current_reply_t* reply = xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, screen->root), nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
        xcb_disconnect(c);
    }
}
BENCHMARK(BM_BareScreenResources)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
