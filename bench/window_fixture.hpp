#pragma once
// What the benchmarks of whole drawn frames share: one window of their own
// on a private X server, drawn with Mesa's software OpenGL.

#include <orvella/core/freed_memory.hpp>
#include <orvella/editors/window/gl_renderer.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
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
    frame the share that drew (`drawn`), that drew only the rectangles that
    changed (`in_part`) and that was shown by copying those onto the window
    without a swap (`in_place`), and the kept pictures painted a frame
    (`layers_painted`), the opaque rectangles cleared into place and the
    pictures copied (`cleared`, `copied`). */
struct FrameCounts {
    std::uint64_t drawn = 0;
    std::uint64_t in_part = 0;
    std::uint64_t in_place = 0;
    std::uint64_t layers_painted = 0;
    std::uint64_t cleared = 0;
    std::uint64_t copied = 0;
    std::uint64_t plain_runs = 0;
    std::uint64_t joined = 0;
    std::uint64_t boxes_drawn = 0;
    std::uint64_t boxes_shown = 0;

    explicit FrameCounts(const editors::GlRenderer& renderer)
        : drawn(renderer.frames_drawn()), in_part(renderer.frames_drawn_in_part()),
          in_place(renderer.frames_shown_in_place()), layers_painted(renderer.layers_painted()),
          cleared(renderer.rectangles_cleared()), copied(renderer.pictures_copied()),
          plain_runs(renderer.plain_runs()), joined(renderer.draws_joined()),
          boxes_drawn(renderer.rectangles_drawn_in_part()), boxes_shown(renderer.rectangles_shown_in_part()) {}

    void report(benchmark::State& state, const editors::GlRenderer& renderer) const {
        const auto share = [](std::uint64_t now, std::uint64_t before) {
            return benchmark::Counter(static_cast<double>(now - before), benchmark::Counter::kAvgIterations);
        };
        state.counters["drawn"] = share(renderer.frames_drawn(), drawn);
        state.counters["in_part"] = share(renderer.frames_drawn_in_part(), in_part);
        state.counters["in_place"] = share(renderer.frames_shown_in_place(), in_place);
        state.counters["layers_painted"] = share(renderer.layers_painted(), layers_painted);
        state.counters["cleared"] = share(renderer.rectangles_cleared(), cleared);
        state.counters["copied"] = share(renderer.pictures_copied(), copied);
        state.counters["plain_runs"] = share(renderer.plain_runs(), plain_runs);
        state.counters["joined"] = share(renderer.draws_joined(), joined);
        state.counters["boxes_drawn"] = share(renderer.rectangles_drawn_in_part(), boxes_drawn);
        state.counters["boxes_shown"] = share(renderer.rectangles_shown_in_part(), boxes_shown);
    }
};

} // namespace orvella::bench
