#pragma once
// What the mixer strip benchmarks share: strips placed on a grid, and one
// frame of them either rendered with the software renderer and read back or
// only built headless (the interface thread's own work).

#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>

namespace orvella::bench {

/** The eight built-in effects each benchmarked strip's chain holds. */
inline constexpr std::array<const char*, 8> k_strip_effects = { "eq", "compressor", "filter", "delay",
                                                               "reverb", "utility", "chorus", "tape" };

/** Moves the layout cursor to strip `i` of a grid `columns` wide.  */
inline void place_strip(int i, int columns, float pitch_x, float pitch_y) {
    ImGui::SetCursorScreenPos({ static_cast<float>(i % columns) * pitch_x + 4.0f,
                                static_cast<float>(i / columns) * pitch_y + 4.0f });
}

/** Times frames of `body`: rendered and read back, or headless.  */
inline void run_strip_frames(benchmark::State& state, editors::testing::PixelRenderer& renderer,
                             editors::testing::Harness& harness, const editors::testing::Harness::Body& body,
                             bool rendered) {
    if (rendered && !renderer.ready()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    for (auto _ : state) {
        if (rendered)
            renderer.render(harness, body);
        else
            benchmark::DoNotOptimize(harness.frame(body));
    }
}

} // namespace orvella::bench
