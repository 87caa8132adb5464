#pragma once
// What the benchmarks of whole drawn frames share: one window of their own
// on a private X server, drawn with Mesa's software OpenGL, and the CPU a
// frame's building takes apart from its drawing.

#include <orvella/core/freed_memory.hpp>
#include <orvella/editors/window/gl_renderer.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace orvella::bench {

/** The server and the window; `error` says why there is none. */
struct WindowFixture {
    std::unique_ptr<editors::testing::XServer> server;
    std::unique_ptr<editors::WindowSession> session;
    std::string error;

    WindowFixture(const char* title, editors::Vec2 size) {
        keep_freed_memory_for_reuse(); // as the program does before its window opens
        server = std::make_unique<editors::testing::XServer>();
        if (!server->running()) {
            error = "no private X server: " + server->error();
            return;
        }
        editors::NativeWindowOptions options;
        options.title = title;
        options.size = size;
        auto opened = editors::WindowSession::open(options);
        if (!opened.ok()) {
            error = opened.error().message;
            return;
        }
        session = std::move(*opened);
    }
};

/** The renderer's frame counts as a timed loop starts; `report` prints per
    frame the share that drew (`drawn`; the rest left the last one shown)
    and the kept pictures painted (`layers_painted`). */
struct FrameCounts {
    std::uint64_t drawn = 0;
    std::uint64_t layers_painted = 0;

    explicit FrameCounts(const editors::GlRenderer& renderer)
        : drawn(renderer.frames_drawn()), layers_painted(renderer.layers_painted()) {}

    void report(benchmark::State& state, const editors::GlRenderer& renderer) const {
        const auto share = [](std::uint64_t now, std::uint64_t before) {
            return benchmark::Counter(static_cast<double>(now - before), benchmark::Counter::kAvgIterations);
        };
        state.counters["drawn"] = share(renderer.frames_drawn(), drawn);
        state.counters["layers_painted"] = share(renderer.layers_painted(), layers_painted);
    }
};

/** The calling thread's CPU clock, in milliseconds. */
inline double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

/** The CPU the interface thread spends building frames (running their
    widgets into draw lists), summed apart from the rest of each frame;
    `report` prints it a frame as `build_ms` beside the budget of 8 ms, the
    rest of the frame's time (llvmpipe drawing it, here) without one. */
struct BuildClock {
    double total_ms = 0.0;

    /** Runs `build` on the clock. */
    template <class Build>
    void time(Build&& build) {
        const double start = thread_cpu_ms();
        build();
        total_ms += thread_cpu_ms() - start;
    }
    void report(benchmark::State& state) const {
        const auto frames = static_cast<double>(state.iterations());
        state.counters["build_ms"] = frames > 0 ? total_ms / frames : 0.0;
        state.counters["budget_ms"] = 8.0;
    }
};

} // namespace orvella::bench
