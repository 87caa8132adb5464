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
#include <string>
#include <vector>

namespace {

/** The Xorg dummy server with both outputs on, for the whole program. */
struct TwoMonitors {
    orvella::editors::testing::DummyXorg server;
    std::string error;

    TwoMonitors() {
        if (!server.running())
            error = "no Xorg dummy server: " + server.error();
        else if (!server.two_outputs() || orvella::ui::list_monitors().size() != 2)
            error = "the second output did not come on";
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
