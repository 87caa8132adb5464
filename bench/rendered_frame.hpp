#pragma once
// Timing frames drawn through OpenGL on the test renderer's private X server
// (Mesa's llvmpipe without a GPU), for benchmarks that compare a rendered
// frame against a plainer peer in the same run. Everything here runs on the
// benchmark's own thread.

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <benchmark/benchmark.h>

namespace orvella::bench {

/** The renderer every rendered benchmark of one program shares: its X
    server starts once. Never freed, so nothing left at exit meets it gone.  [ui] */
inline editors::testing::PixelRenderer& pixel_renderer() {
    static editors::testing::PixelRenderer* made = new editors::testing::PixelRenderer();
    return *made;
}

/** True, with the run marked skipped for the renderer's reason, when
    `renderer` could not start. Call before anything is timed.  [ui] */
inline bool renderer_missing(benchmark::State& state, const editors::testing::PixelRenderer& renderer) {
    if (renderer.ready())
        return false;
    state.SkipWithError(renderer.error().c_str());
    return true;
}

/** Renders `untimed` frames of `frame` (those that fill caches or let rows
    settle), then one per iteration. The renderer must be ready.  [ui] */
template <class Frame>
void time_renders(benchmark::State& state, editors::testing::PixelRenderer& renderer,
                  editors::testing::Harness& harness, Frame& frame, int untimed = 0) {
    for (int i = 0; i < untimed; ++i)
        renderer.render(harness, frame);
    for (auto _ : state)
        renderer.render(harness, frame);
}

/** Three frames to settle, then one rendered frame per iteration; skipped
    with the renderer's reason when it cannot start.  [ui] */
inline void time_frames(benchmark::State& state, editors::testing::PixelRenderer& renderer,
                        editors::testing::Harness& harness, const editors::testing::Harness::Body& body) {
    if (renderer_missing(state, renderer))
        return;
    time_renders(state, renderer, harness, body, 3);
}

/** Times `frame` in a dark harness of `size` points through the shared
    renderer, after `untimed` frames, and labels the run with the renderer's
    name; skips the run when there is no renderer.  [ui] */
template <class Frame>
void rendered_frames(benchmark::State& state, editors::Vec2 size, Frame frame, int untimed = 0) {
    editors::testing::PixelRenderer& renderer = pixel_renderer();
    if (renderer_missing(state, renderer))
        return;
    editors::testing::Harness harness(size);
    harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    time_renders(state, renderer, harness, frame, untimed);
    state.SetLabel(renderer.renderer_name());
}

} // namespace orvella::bench
