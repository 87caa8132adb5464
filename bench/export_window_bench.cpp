// One frame of the export window's body and footer with a render queue of
// 20 rows: BM_ExportWindow draws it with the window's own code (ready-made
// settings matched, master effects listed, texts translated and filled,
// painted captions and rows), BM_PeerExportWindow the same sections as the
// toolkit's own texts, checkboxes, combo boxes, drag values and buttons with
// their texts made once. Read ours ÷ peer; the goal is at most 2.

#include "interface_frame.hpp"

#include "windows/export_window/export_window.hpp"

#include <orvella/ui/document/document.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvella;

// Both benchmarks pass this size to run_frame, so a change here moves the two sides of the ratio
// together.
constexpr float k_width = 560.0f;
constexpr float k_height = 1400.0f;

// The document is built by the lambda on the first call and kept until the program ends.
// BM_ExportWindow first asks for it inside its timed loop, so one iteration pays for the building
// and the later ones only fetch the reference.
ui::Document& document() {
    static ui::Document doc = [] {
        Project p = Project::create("Bench", 48000);
        p.next_id = 2;
        // These three master inserts have their counterpart in the peer's fixed line "Compressor,
        // EQ, Limiter"; change the two together, or the sides no longer draw the same list.
        for (const char* effect : { "compressor", "eq", "limiter" }) {
            Insert insert;
            insert.id = p.alloc_id();
            insert.effect = effect;
            p.master.inserts.push_back(insert);
        }
        for (int t = 0; t < 8; ++t) {
            Track track;
            track.id = p.alloc_id();
            track.name = "T" + std::to_string(t);
            p.tracks.emplace_back(std::move(track));
        }
        return ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false);
    }();
    return doc;
}

// The file count cycles through 1, 2 and 3: row 0 gets 1, row 2 gets 3, row 3 is back to 1 and row
// 19 gets 2. Both benchmarks take their rows from here, but the peer's "Render queue (20)" caption
// is written by hand and has to follow the number of rows.
std::vector<std::pair<std::string, std::size_t>> queue_rows() {
    std::vector<std::pair<std::string, std::size_t>> rows;
    for (int i = 0; i < 20; ++i)
        rows.emplace_back("Bench " + std::to_string(i) + ".wav", static_cast<std::size_t>(1 + i % 3));
    return rows;
}

// The pointer sits at negative coordinates, outside the drawn area, so no control is hovered or
// pressed while frames are timed. The context is made current because the peer calls ImGui
// directly, and those calls act on whichever context is current.
editors::Ui& fresh_ui() {
    editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    ImGui::SetCurrentContext(ui->context());
    return *ui;
}

void BM_ExportWindow(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static reference makes the interface once and reuses it in each call.
    static editors::Ui& ui = fresh_ui();
    ui::ExportSettings settings;
    const auto queue = queue_rows();
    // Both optionals stay empty, so the measured frame is the one with no export error and no
    // export in progress.
    const std::optional<std::string> error;
    const std::optional<std::pair<float, std::string>> progress;
    for (auto _ : state) {
        // Each iteration starts with an empty request object, so nothing asked for in one frame
        // carries over into the next.
        ui::ExportWindowRequests requests;
        const ui::ExportWindowInputs in{ document(), settings, queue, requests, error, progress };
        bench::run_frame(ui, k_width, k_height, [&] {
            // Body and footer are drawn inside one run_frame call, as the peer does, so each side
            // pays for starting and ending a frame once.
            ui::export_window_ui(ui, in, ui::DialogPart::Content);
            ui::export_window_ui(ui, in, ui::DialogPart::Footer);
        });
        benchmark::DoNotOptimize(requests);
    }
}
BENCHMARK(BM_ExportWindow);

// The controls are listed by hand in the order of the window's sections. A control added to the
// real window needs a partner here, otherwise the ratio compares different amounts of drawing.
void BM_PeerExportWindow(benchmark::State& state) {
    static editors::Ui& ui = fresh_ui();
    const std::vector<std::string> presets{ "Streaming", "CD", "Mastering", "Stems" };
    const std::vector<std::string> formats{ "WAV 16-bit", "WAV 24-bit", "WAV 32-bit float", "FLAC 16-bit",
                                            "FLAC 24-bit", "MP3 320 kbps", "Opus 192 kbps" };
    const auto queue = queue_rows();
    // Filled in queue order, so files[i] belongs to queue[i]; row 2, with a count of 3, reads "3
    // files".
    std::vector<std::string> files;
    for (const auto& row : queue)
        files.push_back(std::to_string(row.second) + " files");
    // The widgets edit these values through pointers, so they live outside the loop and keep their
    // state from frame to frame, as ImGui expects of its caller.
    bool mix = true, stems = false, without = false, dither = true;
    float level = -14.0f, tail = 2.0f;
    // Lowers the caption to the text line of a framed control, then leaves the cursor on the same
    // line at x = 200. The control has to be the very next item, or something else lands in its
    // column.
    const auto label = [](const char* text) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text);
        ImGui::SameLine(200.0f);
    };
    for (auto _ : state) {
        bench::run_frame(ui, k_width, k_height, [&] {
            ImGui::TextDisabled("Ready-made settings");
            for (const auto& p : presets) {
                ImGui::Button(p.c_str());
                ImGui::SameLine(0, 0);
            }
            // The last button's SameLine leaves the row open; without this the next heading would
            // be drawn beside "Stems".
            ImGui::NewLine();
            ImGui::TextDisabled("Your own settings");
            ImGui::TextDisabled("Files");
            label("The mix");
            ImGui::Checkbox("One file of the whole mix", &mix);
            label("Stems");
            ImGui::Checkbox("One file per track, soloed", &stems);
            label("Master effects");
            ImGui::Checkbox("Export without them", &without);
            ImGui::TextWrapped("The files go through the master's effects: Compressor, EQ, Limiter");
            ImGui::TextDisabled("Format");
            label("File");
            ImGui::SetNextItemWidth(200.0f);
            // The text after ## is only an identifier and is not shown, so it must differ between
            // the controls of this window. EndCombo may be called only when BeginCombo returned
            // true, and a closed list draws just its preview text, here "WAV 24-bit".
            if (ImGui::BeginCombo("##f", formats[1].c_str()))
                ImGui::EndCombo();
            label("Sample rate");
            ImGui::SetNextItemWidth(200.0f);
            if (ImGui::BeginCombo("##r", "Stream rate"))
                ImGui::EndCombo();
            label("Dither");
            ImGui::Checkbox("Triangular (TPDF)", &dither);
            ImGui::TextDisabled("Level");
            label("Normalize");
            ImGui::Button("Off");
            ImGui::SameLine(0, 0);
            ImGui::Button("Peak");
            ImGui::SameLine(0, 0);
            ImGui::Button("Loudness");
            label("Loudness");
            ImGui::SetNextItemWidth(200.0f);
            ImGui::DragFloat("##l", &level, 0.1f, -40.0f, 0.0f, "%.1f LUFS");
            ImGui::TextDisabled("Range");
            label("Tail");
            ImGui::SetNextItemWidth(200.0f);
            ImGui::DragFloat("##t", &tail, 0.1f, 0.0f, 30.0f, "%.1f s");
            ImGui::TextDisabled("Render queue");
            for (std::size_t i = 0; i < queue.size(); ++i) {
                // Every row has a button labelled "Remove", and ImGui derives a control's identity
                // from its label; the row index on the ID stack keeps the 20 buttons apart. Each
                // PushID needs its PopID before the next row.
                ImGui::PushID(static_cast<int>(i));
                ImGui::TextUnformatted(queue[i].first.c_str());
                ImGui::SameLine();
                ImGui::TextDisabled("%s", files[i].c_str());
                ImGui::SameLine();
                ImGui::SmallButton("Remove");
                ImGui::PopID();
            }
            ImGui::Button("Render queue (20)");
            ImGui::TextDisabled("WAV 24-bit · Stream rate · 0:02 · 1 files");
            ImGui::Button("Export…");
            ImGui::SameLine();
            ImGui::Button("Add to queue…");
        });
    }
}
BENCHMARK(BM_PeerExportWindow);

} // namespace
