#include "effects/kit/section_cards.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvella::editors {
namespace {

constexpr float card_radius = 8.0f;

// What a row keeps in the context: its memory, and the splitter its cards
// paint their frames under their bodies with, kept so that the channels'
// buffers grown for a card's body are there again for the next one.
struct RowStore {
    CardRowMemory memory;
    ImDrawListSplitter splitter;
};

// The row's store, made empty on first use; the context keeps it.
RowStore& row_store(Ui& ui, ImGuiID key) {
    using Stored = std::shared_ptr<RowStore>;
    if (const Stored* found = ui.find_memory<Stored>(key)) {
        return **found;
    }
    auto made = std::make_shared<RowStore>();
    RowStore& store = *made;
    ui.store_memory(key, Stored(std::move(made)));
    return store;
}

// Lists this card under the current pass (starting a new pass when the
// memory is older) and returns its position.
std::size_t enter_card(Ui& ui, CardRowMemory& memory, std::string_view title) {
    if (memory.pass != ui.pass()) {
        memory.previous_titles = std::move(memory.titles);
        memory.previous_sizes = std::move(memory.sizes);
        memory.titles.clear();
        memory.sizes.clear();
        memory.available_width = ui.available_width();
        memory.changed = false;
        memory.pass = ui.pass();
    }
    const std::size_t n = memory.titles.size();
    memory.titles.emplace_back(title);
    memory.sizes.push_back({0.0f, 0.0f});
    if (n >= memory.previous_titles.size() || memory.previous_titles[n] != title) {
        memory.changed = true;
    }
    return n;
}

void paint_card_frame(Ui& ui, Rect rect) {
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    if (pal.dark) {
        p.rect_filled(rect, card_radius, pal.well);
    } else {
        // widget_fill is the light palette's surface 2, line its deepest shade.
        p.rect(rect, card_radius, pal.widget_fill, {1.0f, mix(pal.line, pal.widget_fill, 0.45f)});
    }
}

} // namespace

Vec2 card_target(const CardRowMemory& memory, std::size_t position, CardFlow flow, float available_width,
                 float gap) noexcept {
    const std::vector<Vec2>& previous = memory.previous_sizes;
    if (flow == CardFlow::column) {
        return {available_width, position < previous.size() ? previous[position].y : 0.0f};
    }
    if (memory.changed || previous.empty() || position >= previous.size()) {
        return {0.0f, 0.0f};
    }
    const auto count = static_cast<float>(previous.size());
    float sum = 0.0f;
    float tallest = 0.0f;
    for (const Vec2& s : previous) {
        sum += s.x;
        tallest = std::max(tallest, s.y);
    }
    const float share = std::max(0.0f, (memory.available_width - sum - gap * (count - 1.0f)) / count);
    return {previous[position].x + share, tallest};
}

CardLayout::CardLayout(Ui& ui, ImGuiID key, CardFlow flow, float gap)
    : ui_(ui), key_(key), flow_(flow), gap_(gap) {
    ImGui::BeginGroup();
}

CardLayout::~CardLayout() { ImGui::EndGroup(); }

void CardLayout::next_card() {
    if (flow_ == CardFlow::row && placed_ > 0) {
        same_line(gap_);
    }
    ++placed_;
}

Rect section_card(CardLayout& row, std::string_view english_title, float min_content_height,
                  const std::function<void(const CardBody&)>& body) {
    Ui& ui = row.ui();
    const std::string_view title = tr(english_title);
    RowStore& store = row_store(ui, row.key());
    CardRowMemory& memory = store.memory;
    row.next_card();
    const std::size_t n = enter_card(ui, memory, title);
    const Vec2 target = card_target(memory, n, row.flow(), row.flow() == CardFlow::row ? memory.available_width
                                                                                       : ui.available_width(),
                                    row.gap());

    const Palette pal = ui_palette(ui);
    CardBody card{min_content_height, target, card_margins, title, pal.text_weak, pal.accent};
    const Vec2 origin = ImGui::GetCursorScreenPos();
    // A shared row puts cards at fractional positions, and the toolkit
    // starts every line after a group's first on a whole pixel. Measured
    // from the fractional edge, a card's own width would then change with
    // its position, the next pass would share the row out anew, and the
    // row would never settle (widgets moving by a pixel between frames lose
    // the clicks whose press and release fall on either side). So the
    // content starts on the whole pixel itself, and the card's edges stay
    // where the row's share puts them.
    const Vec2 inner{std::floor(origin.x + card_margins.x / 2.0f), origin.y + card_margins.y / 2.0f};
    const float shift = origin.x + card_margins.x / 2.0f - inner.x;
    const Vec2 least{std::max(target.x - card_margins.x, 0.0f),
                     std::max(min_content_height, target.y - card_margins.y)};

    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter& splitter = store.splitter;
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    ImGui::PushID(static_cast<int>(n));
    ImGui::SetCursorScreenPos(inner);
    ImGui::BeginGroup();
    body(card);
    // The card's own size is what its body drew; the row's stretching is
    // left out of it, so that a row can also grow narrower again.
    const Vec2 drawn = ImGui::GetCurrentWindow()->DC.CursorMaxPos;
    const Vec2 natural{std::max(drawn.x - inner.x, 0.0f) + card_margins.x,
                       std::max(drawn.y - inner.y, min_content_height) + card_margins.y};
    ImGui::SetCursorScreenPos(inner);
    ImGui::Dummy(least);
    ImGui::EndGroup();
    ImGui::PopID();
    const Vec2 content = ImGui::GetItemRectMax();
    const Rect outer{origin, {content.x + shift + card_margins.x / 2.0f, content.y + card_margins.y / 2.0f}};
    splitter.SetCurrentChannel(list, 0);
    paint_card_frame(ui, outer);
    splitter.Merge(list);
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(outer.size());

    memory.sizes[n] = natural;
    return outer;
}

void knob_section_cards(CardLayout& row, ParamAccess& params, const std::vector<KnobSection>& sections,
                        const ParamApplies& applies) {
    for (const KnobSection& section : sections) {
        section_card(row, section.title, knob_card_min_height, [&](const CardBody& card) {
            knob_section_body(row.ui(), card, params, section, applies);
        });
    }
}

void listen_card(CardLayout& row, ParamAccess& params, ListenView& listen) {
    section_card(row, "Listen", listen_card_min_height,
                 [&](const CardBody& card) { listen_card_body(row.ui(), card, params, listen); });
}

void section_rows(Ui& ui, ParamAccess& params, const std::vector<KnobSection>& sections,
                  const ParamApplies& applies) {
    CardLayout row(ui, access_widget_id(ui, "section-rows", params), CardFlow::row, 8.0f);
    knob_section_cards(row, params, sections, applies);
}

void limiter_card_row(Ui& ui, ParamAccess& params, ListenView& listen) {
    static const std::vector<KnobSection> sections{
        {"Time",
         {"release", "lookahead"},
         SectionToggle{"auto", "Auto release", "Fast recovery after short peaks, slow on dense passages"}},
        {"Stereo",
         {"link"},
         SectionToggle{"true_peak", "True peak",
                       "Also catches the peaks between the samples, which converters and encoders bring back"}},
    };
    CardLayout row(ui, access_widget_id(ui, "limiter-cards", params), CardFlow::row, 8.0f);
    knob_section_cards(row, params, sections, param_applies);
    listen_card(row, params, listen);
}

void maximizer_card_row(Ui& ui, ParamAccess& params, ListenView& listen) {
    static const std::vector<KnobSection> sections{{"Release", {"release", "link"}, std::nullopt}};
    CardLayout row(ui, access_widget_id(ui, "maximizer-cards", params), CardFlow::row, 8.0f);
    knob_section_cards(row, params, sections, param_applies);
    listen_card(row, params, listen);
}

} // namespace orvella::editors
