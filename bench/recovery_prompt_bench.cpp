// The recovery prompt as the window shows it, its naming and age texts
// rebuilt and the autosave's modification time read from the file system
// every frame, against the same card with fixed texts. Read ours ÷ peer;
// the goal is at most 1.3.
#include "orvella/ui/dialogs/document_dialogs.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace orvella;
namespace fs = std::filesystem;

constexpr float width = 1000.0f;
constexpr float height = 700.0f;

editors::Ui& bench_ui() {
    static editors::Ui* ui = bench::dark_ui_pointing_at({ width / 2, height / 2 });
    return *ui;
}

/** A project file's path and its autosave five minutes old, in a folder of
    their own removed at the end. */
struct Autosave {
    fs::path folder;
    fs::path project;
    fs::path file;
    Autosave() {
        char pattern[] = "/tmp/orvella-recovery-bench-XXXXXX";
        folder = mkdtemp(pattern);
        project = folder / "my.song.kesto";
        file = folder / "my.song.kesto.autosave";
        std::ofstream(file) << "{}";
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    ~Autosave() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Autosave& autosave() {
    static const Autosave made;
    return made;
}

template <typename Build>
void prompt_frames(benchmark::State& state, Build build) {
    editors::Ui& ui = bench_ui();
    const ui::DialogSpec spec = ui::recovery_dialog_spec();
    for (auto _ : state) {
        ui::RecoveryPrompt prompt = build();
        bench::run_frame(ui, width, height, [&] {
            benchmark::DoNotOptimize(
                ui::show_dialog(ui, spec, [&](editors::Ui& body, ui::DialogPart part) {
                    ui::recovery_prompt(prompt, body, part);
                }));
        });
    }
}

void BM_RecoveryPromptReadingTheFile(benchmark::State& state) {
    const Autosave& a = autosave();
    prompt_frames(state, [&] {
        return ui::RecoveryPrompt{ ui::recovery_what(a.project),
                                   ui::recovery_age(a.file, std::chrono::system_clock::now()) };
    });
}
BENCHMARK(BM_RecoveryPromptReadingTheFile);

void BM_RecoveryPromptFixedTexts(benchmark::State& state) {
    const std::string what = "\"my.song\"";
    const std::string age = "5 min ago";
    prompt_frames(state, [&] { return ui::RecoveryPrompt{ what, age }; });
}
BENCHMARK(BM_RecoveryPromptFixedTexts);

} // namespace
