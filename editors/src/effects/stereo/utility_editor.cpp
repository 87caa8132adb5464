/*
 * Draws one frame of the utility editor: a card with two meter rows, a row of four parameter cards
 * and a line of advice. The meter values are turned into a scale position, a text and a warning
 * flag before the shared row painter sees them, so that painter knows nothing of decibels or
 * correlation. The parameter cards are described by a constant table, and one body function builds
 * their knobs and switches from it through the parameter access.
 */
#include "effects/stereo/stereo_editors.hpp"

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

// Has to hold both meter rows: their centres lie 30 and 68 below the top, and the lower dot
// reaches down to 74. A third row would need 38 more.
constexpr float meter_card_height = 86.0f;
constexpr float balance_span_db = 12.0f;  // the balance scale's ends
constexpr float balance_warning_db = 3.0f;
// The limit itself still counts as centred, since the comparisons are strict.
constexpr float centred_within_db = 0.5f;
constexpr float knob_diameter = 44.0f;
constexpr float item_gap = 4.0f;
constexpr FontId end_font{proportional_family, 10.0f};
constexpr FontId value_font{proportional_family, 11.0f};
constexpr FontId title_font{proportional_family, 11.5f};
constexpr FontId hint_font{proportional_family, 10.5f};

// Titles are translated when the cards are drawn. The views point at string literals, so they stay
// valid for the whole run.
struct UtilityCard {
    std::string_view title;
    std::vector<std::string_view> knobs;
    std::vector<std::pair<std::string_view, std::string_view>> toggles;  // id, English label
};

const std::array<UtilityCard, 4> utility_cards{{
    {"Level", {"gain", "balance"}, {{"dc", "DC filter"}}},
    {"Stereo", {"width", "bass_mono"}, {{"mono", "Mono"}, {"swap", "Swap channels"}}},
    {"Phase", {"rotation", "rotation_freq"}, {{"invert_left", "Invert left"}, {"invert_right", "Invert right"}}},
    {"Alignment", {"delay_left", "delay_right"}, {}},
}};

// The scale's two ends are views whose text must outlive the painting; the value owns its text
// because it is joined anew for the call.
struct MeterRow {
    std::string_view left;
    std::string_view right;
    float u = 0.0f;  // along the scale, 0..1 (clamped when painted)
    std::string value;
    bool warning = false;
};

// The margins of 60 leave room for the end labels, which are set outward from the scale. The
// painting order matters: the centre mark lies over the bar, and the dot covers both.
void utility_meter_row(Painter& p, Rect card, int row, const MeterRow& m, const Palette& pal) {
    const float y = card.min.y + 30.0f + 38.0f * static_cast<float>(row);
    const float left = card.min.x + 60.0f;
    const float right = card.max.x - 60.0f;
    const float middle = (left + right) / 2.0f;
    p.rect_filled({{left, y - 3.0f}, {right, y + 3.0f}}, 3.0f, pal.surface);
    p.line_segment({middle, y - 4.0f}, {middle, y + 4.0f}, {1.0f, scale_opacity(pal.text_weak, 0.5f)});
    // A reading beyond the scale stops at its end: a balance of 18 dB gives u = 1.25 and is
    // painted at 1, while the text still says 18.0.
    p.circle_filled({left + std::clamp(m.u, 0.0f, 1.0f) * (right - left), y}, 6.0f,
                    m.warning ? signal_red : signal_green);
    p.text({left - 10.0f, y}, {Align::Max, Align::Center}, m.left, end_font, pal.text_weak);
    p.text({right + 10.0f, y}, {Align::Min, Align::Center}, m.right, end_font, pal.text_weak);
    p.text({middle, y - 6.0f}, {Align::Center, Align::Max}, m.value, value_font, pal.text);
}

// The number is printed without its sign because the words tell the side: -3.24 becomes "3.2 dB to
// the left". Filling a placeholder lets a translation put the number where its grammar wants it.
std::string balance_text(float b) {
    char db[32];
    std::snprintf(db, sizeof db, "%.1f", static_cast<double>(std::abs(b)));
    if (b > centred_within_db) {
        return fill_placeholders(tr("{db} dB to the right"), {{"db", shown_decimals(db)}});
    }
    if (b < -centred_within_db) {
        return fill_placeholders(tr("{db} dB to the left"), {{"db", shown_decimals(db)}});
    }
    return std::string(tr("Centered"));
}

void meter_card(Ui& ui, const Palette& pal, float c, float b) {
    SectionFrame frame = section_frame(ui, meter_card_height);
    // The scale ends of the correlation are numbers, the same in every language.
    utility_meter_row(frame.painter, frame.rect, 0,
                      {"-1", "+1", (c + 1.0f) / 2.0f,
                       std::string(tr("Correlation")) + " " + signed_correlation_text(c), c < 0.0f},
                      pal);
    // Maps -12..+12 dB onto 0..1 with zero in the middle, so +6 dB gives (0.5 + 1) / 2 = 0.75. The
    // dot turns red beyond 3 dB to either side, not at exactly 3.
    utility_meter_row(frame.painter, frame.rect, 1,
                      {tr("L"), tr("R"), (b / balance_span_db + 1.0f) / 2.0f,
                       std::string(tr("Balance")) + " " + balance_text(b), std::abs(b) > balance_warning_db},
                      pal);
}

/** A row at least the toolkit's interaction height tall, even when empty. */
void row_floor(bool empty) {
    if (empty) {
        ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
    }
}

// Each item after the first is pulled up onto the line of the one before it; the flag is set again
// for the switches so that they begin a line of their own.
void card_body(Ui& ui, const CardBody& card, ParamAccess& params, const UtilityCard& u) {
    label(ui, card.title, title_font, card.title_color);
    add_space(2.0f);
    bool first = true;
    for (const std::string_view id : u.knobs) {
        if (!first) {
            same_line(item_gap);
        }
        first = false;
        // Both ends of the id are passed because a string view need not end in a zero. Every push
        // needs its pop, or later widgets would get different ids.
        ImGui::PushID(id.data(), id.data() + id.size());
        param_knob(ui, params, id, knob_caption(params, id), knob_diameter, card.accent);
        ImGui::PopID();
    }
    row_floor(u.knobs.empty());
    add_space(4.0f);
    first = true;
    for (const auto& [id, text] : u.toggles) {
        if (!first) {
            same_line(item_gap);
        }
        first = false;
        // A click is its own undo step, as every switch of the editors.
        stored_switch(ui, params, id, text, {});
    }
    // The Alignment card has no switches; the floor keeps the space of that row there.
    row_floor(u.toggles.empty());
}

} // namespace

// The first reading is the correlation and the second the balance in dB. Missing ones are taken as
// 1 and 0, which shows two green dots and "Centered".
void show_utility_editor(Ui& ui, ParamAccess& params, std::span<const float> meters) {
    const float c = meters.empty() ? 1.0f : meters[0];
    const float b = meters.size() >= 2 ? meters[1] : 0.0f;
    const Palette pal = ui_palette(ui);
    meter_card(ui, pal, c, b);
    add_space(8.0f);
    {
        // The inner block ends the layout object before the space and the advice below are added.
        CardLayout row(ui, access_widget_id(ui, "utility-cards", params), CardFlow::row, 8.0f);
        for (const UtilityCard& u : utility_cards) {
            section_card(row, tr(u.title), knob_card_min_height,
                         [&](const CardBody& card) { card_body(ui, card, params, u); });
        }
    }
    add_space(4.0f);
    label(ui,
          tr("Delay a side to line up two microphones; turn the phase to match the lows of two sources (DI and "
             "amp, two kick mics) where polarity alone is too much."),
          hint_font, pal.text_weak);
}

} // namespace orvella::editors
