// One frame of the project versions window over 30 kept versions, what was
// read of them already cached, against listing the same Versions folder with
// std::filesystem::directory_iterator in the same run: read ours ÷ listing;
// the goal is at most 2. The owner's frame looks at the folder's time, lists
// the folder again only when it moved, and draws the card; the drawing
// alone is measured too.
#include "transport/transport_context.hpp"
#include "transport/versions_window.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/core/project_file/project_writer.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace orvella;
namespace fs = std::filesystem;

constexpr float width = 1000.0f;
constexpr float height = 700.0f;

struct Folder {
    fs::path root = fs::temp_directory_path() / ("orvella-versions-bench-" + std::to_string(::getpid()));
    ui::Document document = ui::Document::untitled(ui::AppFolders{});
    ui::VersionFiles files{};

    Folder() {
        fs::create_directories(root / "Versions");
        Project p = Project::create("Song", 48000);
        for (int i = 0; i < 8; ++i)
            p.add_track("Track " + std::to_string(i + 1));
        const std::string json = project_to_json(p).value();
        for (int n = 1; n <= 30; ++n)
            std::ofstream(root / "Versions" / ("Song v" + std::to_string(n) + ".kesto"), std::ios::binary) << json;
        // The last save was a while ago, as when the window is opened to
        // look back: in the two seconds after a save the folder is listed
        // again every frame.
        fs::last_write_time(root / "Versions", fs::file_time_type::clock::now() - std::chrono::hours(1));
        document.path = root / "Song.kesto";
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Folder& folder() {
    static Folder made;
    return made;
}

editors::Ui& bench_ui() {
    static editors::Ui* ui = bench::dark_ui_pointing_at({ 20, 20 });
    return *ui;
}

void BM_VersionsWindowFrame(benchmark::State& state) {
    Folder& f = folder();
    editors::Ui& ui = bench_ui();
    ui::set_window_flag(ui, ui::k_versions_window_open, true);
    // The first frames read every file; the measured ones find them cached.
    for (int i = 0; i < 3; ++i)
        bench::run_frame(ui, width, height, [&] { ui::versions_window_host(ui, f.document, f.files); });
    for (auto _ : state)
        bench::run_frame(ui, width, height, [&] { ui::versions_window_host(ui, f.document, f.files); });
}
BENCHMARK(BM_VersionsWindowFrame);

// The card alone over the listed versions and the warm cache, as the owner
// hands them to it: what drawing the window adds to the listing.
void BM_VersionsWindowDrawing(benchmark::State& state) {
    Folder& f = folder();
    editors::Ui& ui = bench_ui();
    const std::vector<VersionEntry> versions = list_project_versions(*f.document.path);
    ui::VersionInfoCache infos;
    ui::refresh_version_infos(infos, versions, ui::VersionFiles{}.read, true);
    std::optional<fs::path> selected = versions[3].path;
    std::optional<ui::VersionRestoreRequest> request;
    bool close = false;
    ui::VersionsWindow window{ true, versions, infos, selected, request, close, ui::WallClock::now() };
    ui::DialogSpec spec;
    spec.id = "versions-drawing";
    spec.title = "Project versions";
    spec.subtitle = "Song: the file as it was at each save";
    spec.width = 540.0f;
    spec.modal = false;
    const ui::DialogBody body = [&](editors::Ui& inner, ui::DialogPart part) {
        ui::versions_window(inner, window, part);
    };
    for (auto _ : state)
        bench::run_frame(ui, width, height, [&] { benchmark::DoNotOptimize(ui::show_dialog(ui, spec, body)); });
}
BENCHMARK(BM_VersionsWindowDrawing);

void BM_ListVersionsFolder(benchmark::State& state) {
    const fs::path versions = folder().root / "Versions";
    for (auto _ : state) {
        std::size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(versions)) {
            benchmark::DoNotOptimize(entry.path());
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ListVersionsFolder);

} // namespace
