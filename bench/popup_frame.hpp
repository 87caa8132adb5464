#pragma once
// A frame body that opens a popup in its first frame and keeps it open, and
// the timing loop of the benchmarks that render a menu's frame.

#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace orvella::bench {

/** `body` in a popup at (100, 100), opened in the first frame.  [ui] */
template <class Body>
editors::testing::Harness::Body in_popup(bool& opened, Body body) {
    return [&opened, body](editors::Ui& ui) {
        if (!opened) {
            ImGui::OpenPopup("menu");
            opened = true;
        }
        ImGui::SetNextWindowPos({ 100, 100 });
        if (ImGui::BeginPopup("menu")) {
            body(ui);
            ImGui::EndPopup();
        }
    };
}

/** Three frames to settle, then one rendered frame per iteration; skipped
    with the renderer's reason when it cannot start.  [ui] */
inline void time_frames(benchmark::State& state, editors::testing::PixelRenderer& renderer,
                        editors::testing::Harness& harness, const editors::testing::Harness::Body& body) {
    if (!renderer.ready()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    for (int i = 0; i < 3; ++i)
        renderer.render(harness, body);
    for (auto _ : state)
        renderer.render(harness, body);
}

} // namespace orvella::bench
