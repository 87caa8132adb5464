// One frame of the drum trigger's sound grid with 16 cards (the six
// built-in kicks with thumbnails made every frame, nine own kicks whose
// thumbnails come from the file cache, the add card), the host built as
// the window builds it, against the same frame with 16 plain filled cards
// where the cards lie. Both are drawn through OpenGL on a private X server
// (Mesa's llvmpipe without a GPU). Read grid ÷ plain; the goal is at most 2.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/trigger/sound_chooser.hpp"
#include "effect_windows/trigger/trigger_editor.hpp"

#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace orvella {
namespace {

using namespace orvella::ui::trigger;

constexpr std::uint64_t k_trigger = 10;
constexpr float width = 1000.0f;

ui::Document trigger_document() {
    Project p = Project::create("Sounds", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_trigger, .effect = "trigger" });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

/** Nine short kick files of the user's own, written once. */
const std::vector<ui::OwnSound>& own_kicks() {
    static const std::vector<ui::OwnSound> sounds = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvella-trigger-grid-bench";
        std::filesystem::create_directories(folder);
        std::vector<ui::OwnSound> out;
        for (int k = 0; k < 9; ++k) {
            std::vector<float> hit(9600);
            for (std::size_t i = 0; i < hit.size(); ++i)
                hit[i] = static_cast<float>(std::exp(-static_cast<double>(i) / (600.0 + 100.0 * k)) *
                                            std::sin(0.01 * (1 + k) * static_cast<double>(i)));
            const std::filesystem::path file = folder / ("kick " + std::to_string(k) + ".wav");
            (void)media::write_wav_f32(file, media::AudioData::create({ hit }, 48000));
            out.push_back({ "Kick " + std::to_string(k), file, 0 });
        }
        return out;
    }();
    return sounds;
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = trigger_document();
    // The first frame fills the thumbnail cache; the timed ones hit it.
    bench::rendered_frames(state, { width, 400.0f }, [&](editors::Ui& ui) { body(ui, doc); }, 1);
}

void BM_SoundGridRendered(benchmark::State& state) {
    std::optional<ui::trigger::NewOwnSound> adding;
    rendered(state, [&](editors::Ui& ui, ui::Document& doc) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_trigger);
        std::optional<std::size_t> removal;
        trigger_sound_grid(ui, host, 0, own_kicks(), trigger_accent(0), adding, removal);
    });
}
BENCHMARK(BM_SoundGridRendered)->MeasureProcessCPUTime();

void BM_PlainCardsRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::Document&) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float card = sound_card_width(ui.available_width(), 8);
        editors::Painter painter = ui.painter();
        for (std::size_t i = 0; i < 16; ++i) {
            const float x = at.x + static_cast<float>(i % 8) * (card + k_sound_card_gap);
            const float y = at.y + static_cast<float>(i / 8) * (k_sound_card_height + k_sound_card_gap);
            painter.rect_filled({ { x, y }, { x + card, y + k_sound_card_height } }, 8.0f,
                                editors::Rgba::rgb(35, 33, 40));
        }
    });
}
BENCHMARK(BM_PlainCardsRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
