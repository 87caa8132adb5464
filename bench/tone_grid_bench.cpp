// One frame of the online capture browser's tone list with 300 cards, each
// with a picture (20 pictures, served once from a local HTTPS server, then
// taken from the picture cache), against the toolkit drawing the same cards
// (fill, textured picture, title, chips, avatar disc, creator and count)
// from texts handed ready-made. Both are drawn through OpenGL on a private
// X server (Mesa's llvmpipe without a GPU). Read list ÷ plain; the goal is
// at most 2.
#include "rendered_frame.hpp"
#include "support/https_test_server.hpp"

#include "dialogs/site_http.hpp"
#include "effect_windows/rig/remote_image.hpp"
#include "effect_windows/rig/tone_card_row.hpp"
#include "effect_windows/rig/tone_list_area.hpp"

#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/window_icon.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <thread>

namespace orvella {
namespace {

constexpr std::size_t k_cards = 300;
// The test server answers one request at a time: a few pictures, each on
// many cards, so they all arrive before the timing starts.
constexpr std::size_t k_pictures = 20;
constexpr editors::Vec2 k_size{ 1000.0f, 700.0f };

std::string png_bytes(std::uint8_t shade) {
    const auto png = editors::encode_png({ 160, 90, std::vector<std::uint8_t>(std::size_t{ 4 } * 160 * 90, shade) });
    return png ? std::string(png->begin(), png->end()) : std::string();
}

/** 300 tones, their pictures on the server. */
struct Catalog {
    ui::test::HttpsTestServer server{};
    std::vector<ui::RemoteTone> tones{};
    Catalog() {
        ui::override_trusted_authorities(server.certificate().string());
        for (std::size_t i = 0; i < k_pictures; ++i)
            server.answer("/p/" + std::to_string(i) + ".png", { 200, png_bytes(static_cast<std::uint8_t>(i * 12)) });
        for (std::size_t i = 0; i < k_cards; ++i) {
            const std::string path = "/p/" + std::to_string(i % k_pictures) + ".png";
            ui::RemoteTone t;
            t.id = static_cast<std::int64_t>(i + 1);
            t.title = "Captured amp number " + std::to_string(i) + " with a title of two lines";
            t.gear = i % 2 ? "amp" : "amp-cab";
            t.license = "cc-by";
            t.creator = "Maker " + std::to_string(i);
            t.image_url = server.address() + path;
            t.models_count = i % 5;
            t.downloads_count = i * 997;
            tones.push_back(std::move(t));
        }
    }
};

Catalog& catalog() {
    static Catalog* c = new Catalog();
    return *c;
}

/** Renders until every picture is a texture of this window, then times. */
template <class Frame>
void timed(benchmark::State& state, Frame frame) {
    editors::testing::PixelRenderer& renderer = bench::pixel_renderer();
    if (bench::renderer_missing(state, renderer))
        return;
    editors::testing::Harness harness(k_size);
    harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    std::size_t ready = 0;
    const editors::testing::Harness::Body settle = [&](editors::Ui& ui) {
        ready = 0;
        for (const ui::RemoteTone& t : catalog().tones)
            ready += ui::remote_image(ui, *t.image_url) != nullptr ? 1 : 0;
    };
    for (int i = 0; i < 1000 && ready < k_cards; ++i) {
        renderer.render(harness, settle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ready < k_cards) {
        state.SkipWithError(("the pictures did not arrive: " + std::to_string(ready) + " of " + std::to_string(k_cards) + ", " + std::to_string(catalog().server.all_requests()) + " requests").c_str());
        return;
    }
    const editors::testing::Harness::Body body = frame;
    bench::time_renders(state, renderer, harness, body, 3);
    state.SetLabel(renderer.renderer_name());
}

void BM_ToneListRendered(benchmark::State& state) {
    ui::ToneLists lists;
    ui::ToneListEntry& entry = lists[{ 0, 0 }];
    entry.tones = catalog().tones;
    entry.complete = true;
    std::string filter;
    timed(state, [&](editors::Ui& ui) {
        std::optional<ui::RemoteTone> picked;
        ImGui::BeginChild("list", { 0.0f, 0.0f });
        ui::tone_list_area(ui, filter, lists, 0, ui::ListTab::Trending, picked);
        ImGui::EndChild();
    });
}
BENCHMARK(BM_ToneListRendered)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

/** What a card shows, laid out and worded before the frame. */
struct PlainCard {
    std::string title;
    std::vector<std::string> chips;
    std::string creator;
    std::string count;
};

void BM_PlainTexturedCards(benchmark::State& state) {
    std::vector<PlainCard> cards;
    for (const ui::RemoteTone& t : catalog().tones)
        cards.push_back({ t.title, ui::tone_chip_texts(t), t.creator, ui::download_count_text(t.downloads_count) });
    timed(state, [&](editors::Ui& ui) {
        ImGui::BeginChild("list", { 0.0f, 0.0f });
        ImGui::Dummy({ 0.0f, 36.0f });
        ImGui::BeginChild("grid", { 0.0f, ImGui::GetContentRegionAvail().y });
        const ui::ToneGrid grid = ui::tone_grid(ImGui::GetContentRegionAvail().x);
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImFont* font = ImGui::GetFont();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const float x = origin.x + static_cast<float>(i % grid.columns) * (grid.card_width + 10.0f);
            const float y = origin.y + static_cast<float>(i / grid.columns) * (ui::k_tone_card_height + 10.0f);
            const ImVec2 min{ x, y };
            const ImVec2 max{ x + grid.card_width, y + ui::k_tone_card_height };
            list->AddRectFilled(min, max, IM_COL32(20, 22, 26, 255), 8.0f);
            auto texture = ui::remote_image(ui, *catalog().tones[i].image_url);
            list->AddImage(texture->id, { x + 1, y + 1 }, { max.x - 1, y + 129 }, { 0.0f, 0.1f }, { 1.0f, 0.9f });
            list->AddText(font, 13.0f, { x + 10, y + 137 }, IM_COL32(222, 226, 233, 255), cards[i].title.c_str());
            float cx = x + 10;
            for (const std::string& chip : cards[i].chips) {
                list->AddRectFilled({ cx, max.y - 56 }, { cx + 60, max.y - 40 }, IM_COL32(30, 33, 38, 255), 9.0f);
                list->AddText(font, 10.0f, { cx + 6, max.y - 53 }, IM_COL32(222, 226, 233, 255), chip.c_str());
                cx += 65;
            }
            list->AddCircleFilled({ x + 19, max.y - 17 }, 9.0f, IM_COL32(54, 59, 68, 255));
            list->AddText(font, 11.0f, { x + 34, max.y - 23 }, IM_COL32(222, 226, 233, 255), cards[i].creator.c_str());
            list->AddText(font, 10.5f, { max.x - 50, max.y - 18 }, IM_COL32(134, 142, 156, 255), cards[i].count.c_str());
        }
        const std::size_t rows = (cards.size() + grid.columns - 1) / grid.columns;
        ImGui::Dummy({ 1.0f, static_cast<float>(rows) * (ui::k_tone_card_height + 10.0f) });
        ImGui::EndChild();
        ImGui::EndChild();
    });
}
BENCHMARK(BM_PlainTexturedCards)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
