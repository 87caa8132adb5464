// One rendered frame of the tall picture of Kesto-Synth's sound with a full
// history of 30 snapshots, for each of its three kinds, against drawing the
// same polylines of that kind (the ridge lines, the rings or the ribbons'
// edges, glow strokes included) in one colour: without the tint of the fills
// and the fading lines, and without the history scale. Both are drawn
// through OpenGL on a private X server (Mesa's llvmpipe without a GPU). Read
// picture ÷ its polylines; the goal is at most 1.5.
#include "rendered_frame.hpp"
#include "effect_windows/synth/synth_picture.hpp"

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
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

/** The polylines `kind` draws for `history`, each with the widths it is
    stroked at, from the stored samples as they are.  */
struct Polyline {
    std::vector<editors::Vec2> points;
    std::vector<float> widths;
};
std::vector<Polyline> polylines(std::uint8_t kind, const editors::SynthEditorState& picture, editors::Rect rect) {
    constexpr float pi = 3.14159265f;
    const auto sample = [](const std::vector<float>& s, std::size_t k) {
        return k < s.size() ? std::clamp(s[k], -1.2f, 1.2f) : 0.0f;
    };
    std::vector<Polyline> out;
    const std::size_t shown = kind == 2 ? std::min<std::size_t>(picture.history.size(), 10) : picture.history.size();
    for (std::size_t n = shown; n-- > 0;) {
        const std::vector<float>& s = picture.history[n];
        const std::vector<float> newest{ 8.0f, 4.0f, 1.8f };
        if (kind == 0) {
            const float d = static_cast<float>(n) / 29.0f;
            const float left = rect.min.x + 24.0f;
            const float w = rect.width() - 48.0f;
            const float inset = w * d * 0.14f;
            const float y0 = rect.max.y - 30.0f - std::pow(d, 0.85f) * rect.height() * 0.5f;
            const float a = (1.0f - 0.5f * d) * 0.3f * rect.height();
            Polyline line{ {}, n == 0 ? newest : std::vector<float>{ 1.0f } };
            for (std::size_t k = 0; k < 128; ++k) {
                const float t = static_cast<float>(k) / 127.0f;
                const float g = std::pow(std::max(std::sin(pi * t), 0.0f), 0.7f);
                line.points.push_back({ left + inset + t * (w - 2.0f * inset), y0 - g * sample(s, k) * a });
            }
            out.push_back(std::move(line));
        } else if (kind == 1) {
            const float d = static_cast<float>(n) / 29.0f;
            const float r0 = std::pow(d, 0.8f) * 0.92f + 0.08f;
            const float a = ((1.0f - d) * 0.65f + 0.35f) * 0.22f;
            const editors::Vec2 c{ rect.center().x, rect.center().y + 8.0f };
            Polyline ring{ {}, n == 0 ? std::vector<float>{ 6.0f, 1.8f } : std::vector<float>{ 1.0f } };
            for (std::size_t k = 0; k <= 128; ++k) {
                const float t = static_cast<float>(k) / 128.0f;
                const float q = std::min(2.0f * (0.5f - std::abs(t - 0.5f)), 1.0f);
                const float v = k == 128 ? sample(s, 127) : q * sample(s, k) + (1.0f - q) * sample(s, 127 - k);
                const float r = r0 + v * a;
                const float theta = 2.0f * pi * (k == 128 ? 0.0f : t) - pi / 2.0f;
                ring.points.push_back({ c.x + std::cos(theta) * r * 0.46f * rect.width(),
                                        c.y + std::sin(theta) * r * 0.44f * rect.height() });
            }
            out.push_back(std::move(ring));
        } else {
            const float d = static_cast<float>(n) / 9.0f;
            const float a = (1.0f + 0.35f * d) * 0.36f * rect.height();
            const float cy = rect.center().y + 10.0f;
            for (const float side : { -1.0f, 1.0f }) {
                Polyline edge{ {}, n == 0 ? std::vector<float>{ 6.0f, 1.8f } : std::vector<float>{ 1.0f } };
                for (std::size_t k = 0; k < 128; ++k) {
                    const float t = static_cast<float>(k) / 127.0f;
                    const float e = std::sqrt(std::max(std::sin(pi * t), 0.0f));
                    edge.points.push_back({ rect.min.x + 24.0f + t * (rect.width() - 48.0f), cy + side * sample(s, k) * e * a });
                }
                out.push_back(std::move(edge));
            }
        }
    }
    return out;
}

void BM_SamePolylinesRendered(benchmark::State& state) {
    const auto kind = static_cast<std::uint8_t>(state.range(0));
    const editors::SynthEditorState picture = full_history(kind);
    rendered(state, [&](editors::Ui& ui) {
        const editors::Response area = ui.allocate({ width, height }, editors::Sense::Hover);
        editors::Painter painter = ui.painter();
        painter.rect_filled(area.rect, 12.0f, editors::Rgba::rgb(12, 16, 22));
        for (const Polyline& line : polylines(kind, picture, area.rect))
            for (const float w : line.widths)
                painter.path(line.points, false, editors::transparent, editors::Stroke{ w, editors::Rgba::rgb(110, 190, 255) });
    });
}
BENCHMARK(BM_SamePolylinesRendered)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
