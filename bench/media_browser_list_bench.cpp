// One frame of the Browser pane over a folder of 5000 audio files with a
// filter typed (every name lower-cased again, as each frame does), rendered
// through llvmpipe, against the same pane without a filter and against a
// frame with nothing drawn in its window (what any frame costs).
#include "orvella/ui/browser/media_browser.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace orvella;

namespace {

namespace fs = std::filesystem;

struct ListFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 420, 900 } };
    ui::Document document = ui::Document::untitled(ui::AppFolders{});
    fs::path folder = fs::temp_directory_path() / ("orvella-browser-bench-" + std::to_string(::getpid()));
    ui::MediaBrowser browser{};

    ListFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        fs::create_directories(folder);
        for (int i = 0; i < 5000; ++i)
            std::ofstream(folder / ("Take " + std::to_string(i) + (i % 2 ? ".WAV" : ".flac")));
        browser.folder = folder;
        browser.read_if_needed();
    }
    ~ListFixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

ListFixture& fixture() {
    static ListFixture f;
    return f;
}

template <typename Body>
void run(benchmark::State& state, Body&& body) {
    ListFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    for (int i = 0; i < 3; ++i)
        f.renderer->render(f.harness, body);
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

void run_list(benchmark::State& state, const std::string& filter) {
    ListFixture& f = fixture();
    f.browser.filter = filter;
    run(state, [&](editors::Ui& ui) { ui::media_browser_pane(ui, f.browser, f.document, std::nullopt); });
    state.counters["shown"] = static_cast<double>(f.browser.shown().size());
}

// "take 12" leaves 111 rows; the frame still lower-cases all 5000 names.
void BM_FilteredList(benchmark::State& state) { run_list(state, "take 12"); }
BENCHMARK(BM_FilteredList)->Unit(benchmark::kMillisecond);

void BM_UnfilteredList(benchmark::State& state) { run_list(state, ""); }
BENCHMARK(BM_UnfilteredList)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
    run(state, [](editors::Ui&) {});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

} // namespace
