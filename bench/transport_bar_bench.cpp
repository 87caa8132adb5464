// One frame of the transport row with every status chip and both meter
// wells, rendered through llvmpipe, against the same frame with nothing
// drawn in its window (what any frame costs).
#include "transport/transport_bar.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace orvella;

namespace {

// Both benchmarks draw through one renderer and one 1900 by 60 harness kept here, so their
// difference is the cost of the row itself. The constructor fills the document, engine and status
// once, outside the timed loops. The row benchmark then sets its levels again in each frame
// through raise(), while the empty one draws nothing.
struct RowFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 1900, 60 } };
    ui::Document document = ui::Document::untitled(ui::AppFolders{});
    std::unique_ptr<engine::EngineProcessor> processor{};
    ui::Counter counter{};
    std::vector<ui::Binding> bindings{};
    std::vector<ui::Action> actions{};
    ui::TransportStatus status{};

    RowFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        // A stereo and a mono track armed for recording.
        document.history.edit("Arm", std::nullopt, [](Project& p) {
            // The stereo track comes first, then the mono one; each takes the current next_id and
            // moves it on, so the two ids differ.
            for (const bool stereo : { true, false }) {
                Track& t = p.tracks.emplace_back(Track{}).make_mut();
                t.id = p.next_id++;
                t.stereo = stereo;
                t.armed = true;
            }
        });
        // Held in the fixture so that the processor lives on through all the frames, not just this
        // constructor.
        processor = document.build_processor(48000, 128);
        document.poll();
        engine::Engine* engine = document.engine->handle();
        engine->loudness.history.assign(30, 0.05);
        status.mode = 1;
        status.monitoring_latency_ms = 7.0f;
        status.seconds_left = 7200;
        status.dropouts = 2;
        status.buffer_size = 256;
        status.stream = ui::StreamLoad{ 3, 0.45f, 0.6f };
    }
    // Called from inside the frame body, so the levels 0.5 and 0.4 are stored anew before each
    // drawing of the bar, warm-up frames included.
    void raise() {
        engine::Engine* engine = document.engine->handle();
        engine->master.cells.levels[0]->store(0.5f);
        engine->master.cells.levels[2]->store(0.4f);
    }
};

// Built on the first call and then shared, so status and engine state carry over between
// benchmarks.
RowFixture& fixture() {
    static RowFixture f;
    return f;
}

void BM_TransportRow(benchmark::State& state) {
    RowFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    const auto body = [&](editors::Ui& ui) {
        f.raise();
        ui::transport_bar(ui, { &f.document, &f.bindings, false, &f.actions, &f.status, &f.counter, 1.0f });
    };
    // Three untimed frames first, so that one-time work of the first drawings stays out of the
    // measurement.
    for (int i = 0; i < 3; ++i)
        f.renderer->render(f.harness, body);
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}
BENCHMARK(BM_TransportRow)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
    RowFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    // Same renderer and harness as the row, with an empty body: what is left is the fixed cost of
    // a frame.
    const auto body = [](editors::Ui&) {};
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

} // namespace
