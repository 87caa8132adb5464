// One frame of the audio page with 64 channel meters (32 inputs and 32
// outputs of a running stream, every cell raised before each frame),
// rendered through llvmpipe, against the same frame drawing 64 plain bars
// of the meters' size and nothing else. Read meters ÷ bars; the goal is at
// most 2.
#include "orvella/ui/windows/preferences/audio_page.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

using namespace orvella;

namespace {

// Channels per direction; the page shows 32 inputs and 32 outputs, so the plain bars have to
// number 2 × 32.
constexpr std::size_t k_channels = 32;

/** A running stream of 32 inputs and 32 outputs on a device list of two. */
class BenchHost final : public ui::AudioHost {
public:
    void replace_processor(ui::Document&) override {}
    // Opens nothing; it stores the settings so that `prefs` returns them from then on.
    void open_stream(const ui::AudioPrefs& config) override { audio = config; }
    std::vector<std::string> backends() const override { return { "PipeWire", "JACK", "ALSA", "Dummy" }; }
    std::optional<std::string> backend() const override { return std::string("PipeWire"); }
    const ui::AudioPrefs& prefs() const override { return audio; }
    std::optional<ui::StreamInfo> stream() const override {
        return ui::StreamInfo{ 48000, 256, k_channels, k_channels, "PipeWire", "in: Card, out: Card" };
    }
    std::optional<ui::StreamHealth> stream_status() const override {
        return ui::StreamHealth{ .xruns = 2, .frames = 256, .sample_rate = 48000 };
    }
    // Shares the very cells that `raise` writes to, so the page sees the new levels without any
    // stream running.
    std::shared_ptr<const ui::PeakCells> input_meters() const override { return inputs; }
    std::shared_ptr<const ui::PeakCells> output_meters() const override { return outputs; }
    std::vector<ui::AudioDevice> devices() const override {
        return { { "card", "Card", 32, 32, true, true }, { "mic", "USB Mic", 2, 0, false, false } };
    }

    // Can be const because it changes the shared cells and not the pointers to them. Inputs go
    // from 0.02 to 0.64 and outputs from 0.03 to 0.96, so the channels of a side all differ and
    // stay below 1.
    void raise() const {
        for (std::size_t i = 0; i < k_channels; ++i) {
            inputs->raise(i, 0.02f * static_cast<float>(i + 1));
            outputs->raise(i, 0.03f * static_cast<float>(i + 1));
        }
    }

    ui::AudioPrefs audio{ .backend = "PipeWire", .buffer_size = 256, .inputs = 32, .outputs = 32 };
    std::shared_ptr<ui::PeakCells> inputs = std::make_shared<ui::PeakCells>(k_channels);
    std::shared_ptr<ui::PeakCells> outputs = std::make_shared<ui::PeakCells>(k_channels);
};

// Shared by both benchmarks, so the meters and the bars are rendered by one renderer, at one
// window size and with the same visuals. `state` lives on between frames, as the panel's state
// does in a real window.
struct PageFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 900, 1800 } };
    BenchHost host{};
    ui::AudioPanelState state{};

    PageFixture() { harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }
};

PageFixture& fixture() {
    static PageFixture f;
    return f;
}

// Renders `body` as a whole frame per iteration. A renderer that is not ready skips the benchmark
// with its own error, before any frame is tried.
template <typename Body>
void run(benchmark::State& state, Body&& body) {
    PageFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    // Three frames off the clock, so that first-frame work does not count towards the timing.
    for (int i = 0; i < 3; ++i)
        f.renderer->render(f.harness, body);
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

void BM_AudioPageMeters(benchmark::State& state) {
    PageFixture& f = fixture();
    run(state, [&](editors::Ui& ui) {
        // Runs inside the timed frame, so the 64 raises are part of the meters' time and the ratio
        // slightly overstates the drawing.
        f.host.raise();
        benchmark::DoNotOptimize(ui::system_check_panel(ui, f.state, f.host));
    });
    // Guards against timing a page without meters, which would look fast: the panel must have left
    // one level per output channel in its state.
    if (f.state.output_levels.size() != k_channels)
        state.SkipWithError("the page drew no meters");
}
BENCHMARK(BM_AudioPageMeters)->Unit(benchmark::kMillisecond);

// The floor: 64 layout slots of 260 × 10, each with one rounded rectangle, without labels, levels
// or host calls.
void BM_PlainBars(benchmark::State& state) {
    run(state, [](editors::Ui& ui) {
        const editors::Palette palette = editors::ui_palette(ui);
        for (std::size_t i = 0; i < 2 * k_channels; ++i) {
            // Takes its place through the layout, as a widget would, so the peer pays for placing
            // the bars as well as for painting them.
            const editors::Response bar = ui.allocate({ 260.0f, 10.0f }, editors::Sense::Hover);
            ui.painter().rect_filled(bar.rect, 2.0f, palette.well);
        }
    });
}
BENCHMARK(BM_PlainBars)->Unit(benchmark::kMillisecond);

} // namespace
