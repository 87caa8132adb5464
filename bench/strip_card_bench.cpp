// The cards and name plates of 64 mixer strips, one frame each: 16 strips a
// row, four rows, every strip a card with its tinted sheen around a flat
// name plate (icon, name, a "BUS" badge on every fourth) above an empty body.
// Each frame is rendered with Mesa's software OpenGL on a private X server
// and read back. The peer draws the same rectangles, gradients and texts
// with the toolkit's own draw-list calls through the same renderer. Read
// ours ÷ peer; the goal is at most 1.5.

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/mixer/strip_card.hpp>
#include <orvella/ui/mixer/strip_painters.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>
#include <string>

namespace {

using namespace orvella;
using editors::Rgba;

constexpr int k_columns = 16;
constexpr int k_rows = 4;
constexpr float k_content = 96.0f;
// A card is 8 wider than its content, so 104 of this pitch is card and 8 is gap. In height, 25 of
// name plate, the 120 body and 6 below make 151 of the 160 pitch.
constexpr float k_pitch_x = 112.0f;
constexpr float k_pitch_y = 160.0f;
constexpr float k_body = 120.0f;

// Picked by strip index modulo 4. Since 16 columns divide by 4, a column keeps one colour in all
// four rows, and the badged strips all take the first.
const std::array<Rgba, 4> k_colours{ Rgba::rgb(214, 88, 72), Rgba::rgb(88, 170, 110), Rgba::rgb(70, 130, 220),
                                     Rgba::rgb(220, 190, 80) };

// Strips 0, 5, 10 and so on get a long name, so both text lengths are laid out in a frame.
std::string name_of(int i) { return i % 5 == 0 ? "Backing vocals " + std::to_string(i) : "Track " + std::to_string(i); }

// The names are formatted once here, which keeps that work out of the timed frames of both
// benchmarks.
struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x, k_rows * k_pitch_y } };
    std::array<std::string, 64> names;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        for (int i = 0; i < 64; ++i)
            names[static_cast<std::size_t>(i)] = name_of(i);
    }
};

// Built on the first call, which both benchmarks make before their timing loop, and then shared by
// them.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void strips(Fixture& f, editors::Ui& ui) {
    const ui::StripNameStyle plain{};
    const ui::StripNameStyle bus{ false, std::string("BUS") };
    for (int i = 0; i < 64; ++i) {
        // Placed absolutely, so the size of one strip can't shift the next: strip 17 is column 1,
        // row 1, at (112, 160).
        ImGui::SetCursorScreenPos({ static_cast<float>(i % k_columns) * k_pitch_x,
                                    static_cast<float>(i / k_columns) * k_pitch_y });
        const Rgba colour = k_colours[static_cast<std::size_t>(i) % k_colours.size()];
        // The strips run the same code, so the index keeps their ImGui IDs apart.
        ImGui::PushID(i);
        ui::strip_card(ui, k_content, colour, i == 3, [&](editors::Ui& inner) -> std::optional<ui::PaintSlots> {
            // Taken before the header draws and handed back to strip_card, which gets the slots
            // only once the contents are laid out.
            ui::PaintSlots background = ui::PaintSlots::reserve(inner);
            ui::strip_name_header(inner, k_content, f.names[static_cast<std::size_t>(i)], colour,
                                  i % 4 == 0 ? bus : plain, ui::TrackIcon::Vocals, false);
            // Draws nothing, but advances the layout by the body's height.
            ImGui::Dummy({ k_content, k_body });
            return background;
        });
        ImGui::PopID();
    }
}

void BM_StripCards(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    const auto body = [&](editors::Ui& ui) { strips(f, ui); };
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

// Replaces the colour's own alpha with k, rounded: 0.12 gives 31 and 0.30 gives 77. Nothing clamps
// k, so keep it within 0 to 1.
ImU32 col(Rgba c, float k = 1.0f) {
    return IM_COL32(c.r, c.g, c.b, static_cast<int>(255 * k + 0.5f));
}

/** The peer: the same shapes, straight into the draw list. */
void peer_strips(Fixture& f, editors::Ui& ui) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* semibold = ui.fonts().find({ editors::semibold_family, 13.5f });
    ImFont* badge = ui.fonts().find({ editors::semibold_family, 8.5f });
    ImFont* icons = ui.fonts().find({ editors::proportional_family, 15.3f });
    const std::string glyph(ui::track_icon_glyph(ui::TrackIcon::Vocals));
    const ImU32 fill = IM_COL32(34, 37, 43, 255);
    const ImU32 edge = IM_COL32(14, 15, 18, 255);
    for (int i = 0; i < 64; ++i) {
        const float x = static_cast<float>(i % k_columns) * k_pitch_x;
        const float y = static_cast<float>(i / k_columns) * k_pitch_y;
        // Right and bottom edges: strip 17 starts at (112, 160) and ends at (216, 311).
        const float r = x + k_content + 8;
        const float b = y + 25 + k_body + 6;
        const Rgba c = k_colours[static_cast<std::size_t>(i) % k_colours.size()];
        list->AddRectFilled({ x, y }, { r, b }, fill, 6.0f);
        list->AddRect({ x + 0.5f, y + 0.5f }, { r - 0.5f, b - 0.5f }, edge, 5.5f);
        // The three fades start at the same height and stack, so their tint there is 1 - 0.88 ×
        // 0.84 × 0.70, about 0.48, before each runs out to transparent at its own depth.
        for (const auto& [depth, k] : { std::pair{ 224.0f, 0.12f }, { 52.0f, 0.16f }, { 12.0f, 0.30f } })
            list->AddRectFilledMultiColor({ x + 1, y + 4 }, { r - 1, y + depth }, col(c, k), col(c, k), 0, 0);
        list->AddRectFilled({ x + 1, y + 1 }, { r - 1, y + 4 }, col(c), 5.0f, ImDrawFlags_RoundCornersTop);
        list->AddRectFilled({ x + 5, y + 1 }, { r - 5, y + 2 }, col(editors::mix(c, editors::white, 0.4f)));
        // Opaque and drawn after the fades, so the plate stays flat; draw-list order is paint
        // order.
        list->AddRectFilled({ x + 4, y }, { x + 4 + k_content, y + 25 }, col(c), 4.0f);
        list->AddText(icons, 15.3f, { x + 18, y + 5 }, IM_COL32_WHITE, glyph.c_str());
        const std::string& name = f.names[static_cast<std::size_t>(i)];
        list->AddText(semibold, 13.5f, { x + 37, y + 5 }, IM_COL32_WHITE, name.c_str());
        if (i % 4 == 0) {
            // Translucent black darkens the plate beneath, from x + 70 to x + 93, inside the
            // plate's end at x + 100.
            list->AddRectFilled({ r - 34, y + 6 }, { r - 11, y + 19 }, IM_COL32(0, 0, 0, 70), 3.0f);
            list->AddText(badge, 8.5f, { r - 31, y + 8 }, IM_COL32_WHITE, "BUS");
        }
    }
}

void BM_ImGuiPeer(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    // Same renderer, harness and names as the other benchmark, so the two differ only in how the
    // strips are drawn.
    const auto body = [&](editors::Ui& ui) { peer_strips(f, ui); };
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

} // namespace

BENCHMARK(BM_StripCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiPeer)->Unit(benchmark::kMillisecond);
