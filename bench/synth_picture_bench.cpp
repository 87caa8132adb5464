// One rendered frame of the tall picture of Kesto-Synth's sound with a full
// history of 30 snapshots, for each of its three kinds, against drawing the
// same 30 lines of 128 points in one colour, without the fills, the fading
// tint and the glow. Both are drawn through OpenGL on a private X server
// (Mesa's llvmpipe without a GPU). Read picture ÷ plain lines; the goal is
// at most 1.5.
#include "rendered_frame.hpp"
#include "effect_windows/synth/synth_picture.hpp"

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <cmath>
#include <vector>

namespace orvella {
namespace {

constexpr float width = 1000.0f;
constexpr float height = 420.0f;

editors::SynthEditorState full_history(std::uint8_t kind) {
    editors::SynthEditorState state;
    state.picture_kind = kind;
    for (int n = 0; n < 30; ++n) {
        std::vector<float> snapshot(128);
        for (std::size_t k = 0; k < snapshot.size(); ++k)
            snapshot[k] = std::sin(static_cast<float>(k) * 0.2f + static_cast<float>(n) * 0.3f);
        state.history.push_back(std::move(snapshot));
    }
    return state;
}

// One untimed frame lets the layout settle before the timed ones.
template <class Body>
void rendered(benchmark::State& state, Body body) {
    bench::rendered_frames(state, { width, height }, body, 1);
}

void BM_TallPictureRendered(benchmark::State& state) {
    editors::SynthEditorState picture = full_history(static_cast<std::uint8_t>(state.range(0)));
    rendered(state, [&](editors::Ui& ui) {
        picture.last_snapshot_time = ImGui::GetTime(); // the history stays full
        const editors::Response area = ui.allocate({ width, height }, editors::Sense::Click);
        (void)ui::tall_picture(ui, area, {}, picture, editors::Rgba::rgb(110, 190, 255));
    });
}
BENCHMARK(BM_TallPictureRendered)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime();

void BM_PlainLinesRendered(benchmark::State& state) {
    const editors::SynthEditorState picture = full_history(0);
    std::array<editors::Vec2, 128> line{};
    rendered(state, [&](editors::Ui& ui) {
        const editors::Response area = ui.allocate({ width, height }, editors::Sense::Hover);
        editors::Painter painter = ui.painter();
        for (std::size_t n = 0; n < picture.history.size(); ++n) {
            const float y0 = area.rect.max.y - 30.0f - static_cast<float>(n) * 8.0f;
            for (std::size_t k = 0; k < line.size(); ++k)
                line[k] = { area.rect.min.x + 24.0f + static_cast<float>(k) / 127.0f * (width - 48.0f),
                            y0 - picture.history[n][k] * 40.0f };
            painter.path(line, false, editors::transparent, editors::Stroke{ 1.0f, editors::Rgba::rgb(110, 190, 255) });
        }
    });
}
BENCHMARK(BM_PlainLinesRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
