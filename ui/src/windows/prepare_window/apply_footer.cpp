/*
 * Draws the window's bottom row from right to left and turns its clicks into two request flags,
 * apply and close, on the actions object. One x position starts at the area's right end and moves
 * left past each piece, so the order of the steps is the layout: apply button, Cancel, then the
 * master line in the width that is left. The label and the master line come from functions that
 * only read their input, and the count of applicable tracks is handed in by the caller.
 */
#include "windows/prepare_window/apply_footer.hpp"

#include "windows/prepare_window/express_mix_window.hpp"
#include "windows/prepare_window/master_guard.hpp"

#include "dialogs/segmented_control.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

using editors::Rect;
using editors::Vec2;

namespace {

constexpr float k_gap = 8.0f;
constexpr float k_button_height = 28.0f;
constexpr editors::FontId k_line_font{ editors::proportional_family, 11.5f };

// The buttons are placed by this measurement alone, because segment_button is given a cursor
// position and a label but no width. The font and the 26 points of padding must agree with what it
// draws, or the right edges no longer line up.
float button_width(const editors::Ui& ui, std::string_view label) {
    return ui.fonts().text_size(label, editors::semibold_font(k_segment_font_size)).x + 26.0f;
}

} // namespace

std::size_t applicable_track_rows(const ExpressMixState& state) noexcept {
    return static_cast<std::size_t>(std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& row) {
        return !row.bus_key && row.include && row.status == RowStatus::Ready;
    }));
}

std::string apply_button_label(std::size_t rows, std::size_t applicable) {
    if (rows <= 1)
        return std::string(editors::tr("Apply"));
    return editors::fill_placeholders(editors::tr("Apply to {count} tracks"), { { "count", std::to_string(applicable) } });
}

std::optional<MasterLine> master_line(const ExpressMixState& state) {
    if (!state.peak_db || !state.settings.room || !state.has_plans)
        return std::nullopt;
    const float threshold = state.master_limited ? -6.0f : 0.0f;
    // A peak exactly on the threshold gives no line, and the negated comparison also turns away
    // NaN. A peak of -5 dB passes -6 on a limited master and gives the room note; without a
    // limiter it stays under 0 and gives nothing.
    if (!(*state.peak_db > threshold))
        return std::nullopt;
    const std::string db = editors::decimal_text(guard_amount(*state.peak_db, state.master_limited), 1);
    if (state.master_limited)
        return MasterLine{ editors::fill_placeholders(
                               editors::tr("Room: the master's input lowered by {db} dB, its processing raised as much"),
                               { { "db", db } }),
                           false };
    return MasterLine{
        editors::fill_placeholders(editors::tr("The mix would clip: it is lowered by {db} dB on the master"),
                                   { { "db", db } }),
        true
    };
}

void apply_footer(editors::Ui& ui, Rect area, const ExpressMixState& state, std::size_t applicable,
                  const editors::Palette& palette, ExpressMixActions& actions) {
    const std::string apply = apply_button_label(state.rows.size(), applicable);
    const std::string cancel(editors::tr("Cancel"));
    // Centres the buttons on a whole coordinate: an area from y 100 to 144 gives (100 + 144 - 28)
    // / 2 = 108.
    const float top = std::round((area.min.y + area.max.y - k_button_height) / 2.0f);
    float right = area.max.x;

    right -= button_width(ui, apply);
    ImGui::SetCursorScreenPos({ right, top });
    const SegmentFill fill = applicable > 0 ? SegmentFill::of_color(palette.accent) : SegmentFill::plain();
    // The button is drawn and can be clicked even with nothing applicable; the count test is what
    // drops that click.
    if (segment_button(ui, "apply", apply, fill).clicked && applicable > 0)
        actions.apply = true;

    right -= k_gap + button_width(ui, cancel);
    ImGui::SetCursorScreenPos({ right, top });
    if (segment_button(ui, "cancel", cancel, SegmentFill::plain()).clicked)
        actions.close = true;

    if (const std::optional<MasterLine> line = master_line(state)) {
        right -= k_gap;
        const editors::Rgba colour = line->clips ? k_express_mix_clip_colour : palette.text_weak;
        // The text is anchored at its right end and grows leftward, so a line too long for the
        // space loses its beginning at the area's left edge and never runs under Cancel.
        ui.painter()
            .with_clip_rect({ { area.min.x, area.min.y }, { right, area.max.y } })
            .text({ right, (area.min.y + area.max.y) / 2.0f },
                  editors::Anchor{ editors::Align::Max, editors::Align::Center }, line->text, k_line_font, colour);
    }
}

} // namespace orvella::ui
