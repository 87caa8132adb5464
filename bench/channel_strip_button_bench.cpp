// The full channel-strip panels of 64 mixer strips, one frame: 16 strips a
// row, four rows, each chain holding a channel strip with every section on
// and its EQ moved, its curve rebuilt for each strip (a processor made,
// prepared and set, 49 responses) under the header, the chips and the
// Express Mix row. Each frame is rendered with Mesa's software OpenGL on a
// private X server and read back, and also built headless without
// rendering, the interface thread's own work. The peer paints the same
// rows, curve areas and curves from points worked out beforehand, with no
// processor and no document look-ups. The goal is at most 3 ms of CPU a
// frame; ours ÷ peer says what rebuilding the curves costs.

#include "engine_document.hpp"
#include "strip_grid.hpp"

#include "mixer/channel_strip_button.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_columns = 16;
constexpr int k_rows = 4;
constexpr float k_pitch_x = 128.0f;
constexpr float k_pitch_y = 110.0f;
constexpr float k_width = 120.0f;

Project mixer_tracks() {
    Project p = Project::create("Channel strips", 48000);
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
        const float shift = static_cast<float>(i % 8);
        p.add_insert(ChainOwner::track(id), "channel",
                     { { "filters", 1.0f }, { "gate", 1.0f }, { "comp", 1.0f }, { "eq", 1.0f }, { "drive", 1.0f },
                       { "hpf", 60.0f + 10.0f * shift }, { "low_gain", 3.0f }, { "lmf_gain", -2.0f - shift },
                       { "hmf_gain", 4.0f }, { "high_gain", -1.5f }, { "order", static_cast<float>(i) } });
        p.add_insert(ChainOwner::track(id), "eq", {});
    }
    p.console = Console{ ConsoleModel::Iron, 0.5f };
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x, k_rows * k_pitch_y } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::vector<std::uint64_t> tracks;
    std::vector<ui::ChannelCurve> peer_curves;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(bench::engine_document(mixer_tracks()));
        const editors::Rect area{ { 0.0f, 0.0f }, { k_width - 4.0f, 24.0f } };
        for (const auto& t : document->project().tracks) {
            tracks.push_back(t->id);
            peer_curves.push_back(ui::channel_strip_curve(t->inserts.front(), 1.0f, area));
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void place(int i) { bench::place_strip(i, k_columns, k_pitch_x, k_pitch_y); }

void ours(Fixture& f, editors::Ui& ui) {
    for (int i = 0; i < 64; ++i) {
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        ui::channel_strip_button(f.view, ui, *f.document, ChainOwner::track(f.tracks[static_cast<std::size_t>(i)]),
                                 k_width);
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

// The same shapes from curves made beforehand: rows, area, fill and lines.
void peer(Fixture& f, editors::Ui& ui) {
    const editors::Palette pal = editors::ui_palette(ui);
    for (int i = 0; i < 64; ++i) {
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        editors::Response header = ui.allocate({ 90.0f, 13.0f }, editors::Sense::Click);
        editors::Painter p = ui.painter();
        p.rect_filled(header.rect, 3.0f, pal.widget_fill);
        p.text(header.rect.center(), editors::center_center, "CHANNEL STRIP",
               editors::FontId{ editors::proportional_family, 8.5f }, pal.text_weak);
        for (int chip = 0; chip < 5; ++chip) {
            if (chip > 0)
                ImGui::SameLine(0.0f, 2.0f);
            ImGui::PushID(chip);
            editors::Response r = ui.allocate({ 22.0f, 14.0f }, editors::Sense::Click);
            ImGui::PopID();
            p.rect_filled(r.rect, 3.0f, editors::Rgba::rgb(90, 160, 120));
            p.text(r.rect.center(), editors::center_center, "EQ", editors::FontId{ editors::proportional_family, 8.5f },
                   editors::white);
        }
        editors::Response area = ui.allocate({ k_width - 4.0f, 24.0f }, editors::Sense::Click);
        p.rect_filled(area.rect, 3.0f, editors::Rgba::rgb(13, 15, 19));
        ui::ChannelCurve curve = f.peer_curves[static_cast<std::size_t>(i)];
        for (editors::Vec2& point : curve)
            point = { point.x + area.rect.min.x, point.y + area.rect.min.y };
        const float cy = area.rect.center().y;
        for (std::size_t k = 0; k + 1 < curve.size(); ++k) {
            const std::array<editors::Vec2, 4> quad = { curve[k], curve[k + 1], editors::Vec2{ curve[k + 1].x, cy },
                                                        editors::Vec2{ curve[k].x, cy } };
            p.path(quad, true, editors::Rgba{ 22, 43, 63, 66 }, {});
        }
        p.path(curve, false, editors::transparent, { 3.5f, editors::Rgba{ 19, 36, 54, 56 } });
        p.path(curve, false, editors::transparent, { 1.4f, editors::Rgba::rgb(86, 164, 244) });
        editors::Response badge = ui.allocate({ k_width - 21.0f, 15.0f }, editors::Sense::Click);
        p.rect_filled(badge.rect, 3.0f, pal.widget_fill);
        p.text(badge.rect.center(), editors::center_center, "Express Mix",
               editors::FontId{ editors::proportional_family, 9.0f }, pal.text_weak);
        editors::attach_tooltip(area, "Channel strip: click to open it");
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

void run(benchmark::State& state, void (*strips)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { strips(f, ui); }, rendered);
}

void BM_ChannelStripButtons(benchmark::State& state) { run(state, ours, true); }
void BM_ChannelStripButtonsPeer(benchmark::State& state) { run(state, peer, true); }
void BM_ChannelStripButtonsHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_ChannelStripButtonsHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_ChannelStripButtons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelStripButtonsPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelStripButtonsHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelStripButtonsHeadlessPeer)->Unit(benchmark::kMillisecond);
