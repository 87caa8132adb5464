// Two hundred effect picker cards in one frame, ten to a row: built-ins,
// plug-ins of two formats, built-in and saved chains, descriptions of one to
// four rows, one item in seven a favourite, the first selected. Each frame
// is rendered with Mesa's software OpenGL on a private X server and read
// back, and also built headless without rendering, the interface thread's
// own work. The peer paints the same card bodies, stripes, badges and texts
// from badge sizes, description rows and favourite flags worked out
// beforehand, with one click target a card: no wrapping, no favourites
// lookup, no vendor link or star targets, no tooltips. The goal is at most
// 4 ms of CPU a frame; ours ÷ peer says what the per-frame work costs.

#include "strip_grid.hpp"

#include "orvella/ui/browser/item_card.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using editors::Rect;
using editors::Vec2;

// Must stay a multiple of k_columns: the window height in Fixture uses the integer quotient, 200 /
// 10 = 20 rows, so a remainder would leave the last row without room.
constexpr int k_cards = 200;
constexpr int k_columns = 10;
constexpr float k_width = 180.0f;
// The pitch is the card width plus the gap: 188 - 180 leaves 8 pixels between neighbours.
constexpr float k_pitch_x = 188.0f;
constexpr float k_pitch_y = 126.0f;
// The peer's fonts. The badge and description fonts both measure the text in Fixture and draw it
// in peer_card, so sharing one constant keeps the stored sizes and row breaks right for what is
// painted.
constexpr editors::FontId k_name_font = editors::semibold_font(14.0f);
constexpr editors::FontId k_badge_font = editors::semibold_font(9.5f);
constexpr editors::FontId k_maker_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_description_font{ editors::proportional_family, 11.5f };

constexpr std::array<std::string_view, 6> k_families = { "Dynamics", "EQ & Filter", "Space",
                                                          "Modulation", "Color", "Utility" };
constexpr std::array<const char*, 4> k_descriptions = {
    "Smooths the peaks",
    "Shapes the tone with a gentle curve and a little extra air on top",
    "A wide hall with early reflections, a long tail, damping and a pre-delay that follows the tempo",
    "Saturation modelled on tape: warmth, soft clipping, wow and flutter, hiss and a low end that thickens "
    "as the level rises, with an output trim and a mix control for parallel use",
};

// Builds the same list on each call, since everything follows from the index. The kind repeats
// every 5 cards and the family every 6, so a kind meets all families within 30 cards. Card i = 7
// is kind 2 (CLAP), family 1 ("EQ & Filter") and description 3, with the number 8 in its key and
// name.
std::vector<ui::EffectItem> card_items() {
    std::vector<ui::EffectItem> items;
    for (int i = 0; i < k_cards; ++i) {
        // The number goes into the key, which must be unique: it separates the cards' ImGui ids in
        // peer_card and is what the favourites set holds.
        const std::string n = std::to_string(i + 1);
        const std::string_view family = k_families[static_cast<std::size_t>(i) % k_families.size()];
        const std::string description = k_descriptions[static_cast<std::size_t>(i) % k_descriptions.size()];
        switch (i % 5) {
        case 0:
        case 1:
            items.push_back({ "builtin" + n, "Effect " + n, description, "Orvella", "", family, "Orvella", false,
                              false });
            break;
        case 2:
            items.push_back({ "clap:acme." + n, "Acme Processor " + n, description, "Acme Audio", "", family, "CLAP",
                              false, true });
            break;
        case 3:
            // The longest names of the set, which put the clip beside the badge to work.
            items.push_back({ "lv2:other." + n, "An Unusually Long Plug-in Name " + n, description,
                              "Other Works", "", family, "LV2", false, true });
            break;
        default:
            // Kind 4 alternates: i = 4, 14, 24 are saved chains with a fixed "3 effects" text, i =
            // 9, 19, 29 ready chains with a full description.
            if (i % 10 == 4)
                items.push_back({ "chain:Chain " + n, "Chain " + n, "3 effects", "", "", "Chains", "", true, false });
            else
                items.push_back({ "chain" + n, "Ready chain " + n, description, "Orvella", "", "Chains", "Orvella",
                                  false, false });
        }
    }
    return items;
}

// What the peer would otherwise work out per frame. Filled once in Fixture and indexed in step
// with its items, so both vectors must keep the same order and length.
struct PeerCard {
    std::string badge{};
    Vec2 badge_size{};
    std::string maker{};
    std::vector<std::string> rows{};
    bool favourite = false;
};

// State shared by all four benchmarks, so ours and the peer draw the same items with the same
// favourites. The harness measures 10 × 188 + 8 = 1888 by 20 × 126 + 8 = 2528 pixels, enough for
// the whole grid.
struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x + 8.0f, (k_cards / k_columns) * k_pitch_y + 8.0f } };
    std::vector<ui::EffectItem> items = card_items();
    ui::FavoritesCell favourites{ std::nullopt };
    std::vector<PeerCard> peer_cards;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        // Marks items 0, 7, 14 up to 196, which makes 29 favourites. This has to come before the
        // loop below, which copies the flags into the peer's cards.
        for (std::size_t i = 0; i < items.size(); i += 7)
            favourites.load().effects.insert(items[i].key);
        const editors::FontTable& fonts = harness.ui().fonts();
        for (const ui::EffectItem& item : items) {
            PeerCard& card = peer_cards.emplace_back();
            card.badge = ui::card_badge_text(item);
            const ImVec2 size = fonts.text_size(card.badge, k_badge_font);
            card.badge_size = { size.x, size.y };
            card.maker = ui::card_maker_text(item);
            // Wrapped at 180 - 44 = 136 pixels; a change to k_width changes the row breaks here
            // too.
            card.rows = ui::wrapped_rows_cut(fonts, ui::card_description_text(item), k_description_font,
                                             k_width - 44.0f, 3);
            card.favourite = favourites.load().effects.contains(item.key);
        }
    }
};

// Built on the first call and kept until the program ends, so the peer's text measuring is paid
// once and later benchmarks reuse the same harness.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void place(int i) { bench::place_strip(i, k_columns, k_pitch_x, k_pitch_y); }

// Hands over the favourites themselves rather than a ready flag, so the lookup is part of the
// measured work; the peer gets its flag from PeerCard.
void ours(Fixture& f, editors::Ui& ui) {
    for (int i = 0; i < k_cards; ++i) {
        place(i);
        benchmark::DoNotOptimize(
            ui::item_card(ui, f.items[static_cast<std::size_t>(i)], i == 0, k_width, f.favourites));
    }
}

// Takes its top left corner from ImGui's cursor, so place() must run first. It claims the layout
// space and click target, then paints from back to front: body, stripe, badge, texts and star.
void peer_card(editors::Ui& ui, const editors::Palette& palette, const ui::EffectItem& item, const PeerCard& c,
               bool selected) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect card = Rect::from_min_size(window->DC.CursorPos, { k_width, ui::k_item_card_height });
    ImGui::ItemSize(ImVec2(k_width, ui::k_item_card_height));
    // All cards use the id "card", so the item's key on the id stack is what tells them apart.
    // Passing begin and end means the key needs no terminating null.
    ImGui::PushID(item.key.data(), item.key.data() + item.key.size());
    const editors::Response response = ui.interact(card, ui.make_id("card"), editors::Sense::Click);
    ImGui::PopID();
    benchmark::DoNotOptimize(response);

    editors::Painter body = ui.painter();
    body.rect(card, 8.0f, palette.surface,
              selected ? editors::Stroke{ 2.0f, palette.accent } : editors::Stroke{ 1.0f, palette.line });
    // The one-pixel inset keeps the stripe and the texts off the card's border.
    editors::Painter painter = body.with_clip_rect(card.shrink(1.0f));
    painter.rect({ card.min, { card.max.x, card.min.y + 3.0f } }, 8.0f, editors::Corners::top,
                 editors::category_color(item.family), {});
    // The text size plus 12 across and 4 down, ending 12 pixels from the right edge. A 40 × 10
    // text gives a 52 × 14 badge, from x = 116 to 168 within the 180-pixel card.
    const Rect badge{ { card.max.x - 12.0f - (c.badge_size.x + 12.0f), card.min.y + 13.0f },
                      { card.max.x - 12.0f, card.min.y + 13.0f + c.badge_size.y + 4.0f } };
    painter.rect_filled(badge, 4.0f, palette.widget_fill);
    painter.text(badge.center(), { editors::Align::Center, editors::Align::Center }, c.badge, k_badge_font,
                 palette.text_weak);
    // The name is cut 8 pixels before the badge, so a long one cannot run beneath it; with the
    // badge at x = 116 it ends at 108. The intersection also keeps it inside the border.
    painter.with_clip_rect(Rect{ card.min, { badge.min.x - 8.0f, card.max.y } }.intersect(card.shrink(1.0f)))
        .text({ card.min.x + 12.0f, card.min.y + 12.0f }, editors::left_top, item.name, k_name_font, palette.text);
    if (!c.maker.empty())
        painter.text({ card.min.x + 12.0f, card.min.y + 34.0f }, editors::left_top, c.maker, k_maker_font,
                     item.is_plugin ? palette.accent : palette.text_weak);
    float y = card.min.y + 54.0f;
    for (const std::string& row : c.rows) {
        painter.text({ card.min.x + 12.0f, y }, editors::left_top, row, k_description_font, palette.text_weak);
        // Rows follow at the font size with no extra leading: 54, 65.5 and 77 pixels below the
        // card's top.
        y += k_description_font.size;
    }
    if (c.favourite) {
        const Vec2 centre{ card.max.x - 17.0f, card.max.y - 17.0f };
        editors::paint_icon(painter, { { centre.x - 6.5f, centre.y - 6.5f }, { centre.x + 6.5f, centre.y + 6.5f } },
                            editors::Icon(editors::IconKind::Star, true), editors::Rgba::rgb(232, 200, 64));
    }
}

void peer(Fixture& f, editors::Ui& ui) {
    // Looked up once per frame and shared by the 200 cards.
    const editors::Palette palette = editors::ui_palette(ui);
    for (int i = 0; i < k_cards; ++i) {
        place(i);
        const auto at = static_cast<std::size_t>(i);
        peer_card(ui, palette, f.items[at], f.peer_cards[at], i == 0);
    }
}

// Rendered and read back, or (headless) only the frame built.
void run(benchmark::State& state, void (*cards)(Fixture&, editors::Ui&), bool rendered) {
    // Fetched before the frames start, so building the fixture does not fall into them.
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { cards(f, ui); }, rendered);
}

void BM_EffectCards(benchmark::State& state) { run(state, ours, true); }
void BM_EffectCardsPeer(benchmark::State& state) { run(state, peer, true); }
void BM_EffectCardsHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_EffectCardsHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

// Milliseconds, so the results read directly against the goal of 4 ms.
BENCHMARK(BM_EffectCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectCardsPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectCardsHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectCardsHeadlessPeer)->Unit(benchmark::kMillisecond);
