/*
 * Draws a generic editor for a processor from its descriptor alone: switches on top, then named
 * meters, then the remaining parameters as knobs in rows of up to six. fallback_editor walks the
 * descriptor and hands each part to a row function, which reads values through ParamAccess and
 * places its items with ImGui's cursor. Edits go back through the same ParamAccess during that
 * pass, so the order of calls is also the order on screen.
 */
#include "effects/fallback_rows.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace orvella::editors {
namespace {

constexpr FontId meter_name_font{proportional_family, 10.5f};
constexpr FontId meter_value_font{proportional_family, 11.0f};
constexpr float meter_bar_height = 8.0f;

// Places an item `height` tall centred in a row `row_height` tall whose top
// is `top`, right of the row's previous item.
void centre_in_row(float top, float row_height, float height) {
    // Only y is replaced and x comes from the cursor, so same_line has to run before this. In a
    // row of 20, an item 8 tall starts 6 below `top`.
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + (row_height - height) / 2.0f});
}

} // namespace

void fallback_switch_row(Ui& ui, ParamAccess& params) {
    const dsp::ProcessorDescriptor& d = params.info();
    const ToolkitStyle& style = ui.style();
    const FontId font = style.font(TextStyle::Button);
    const float spacing = style.spacing.item_spacing.x;
    // Taken before the first button, because the cursor and the width left both change as buttons
    // are placed.
    const float right = ImGui::GetCursorScreenPos().x + ui.available_width();
    bool first = true;
    for (const dsp::ParamSpec& spec : d.params) {
        if (!spec.is_switch()) {
            continue;
        }
        const std::string_view name = tr(spec.name);
        const float w = ui.fonts().text_size(name, font).x + 2.0f * style.spacing.button_padding.x;
        // The last item is still the one before this button, so its right edge tells whether the
        // new one fits. With `right` at 300, a spacing of 8 and `w` at 60, a button ending at 230
        // leaves room (298) and one ending at 235 does not (303); without same_line the button
        // starts a new line.
        if (!first && ImGui::GetItemRectMax().x + spacing + w <= right) {
            same_line(spacing);
        }
        first = false;
        const bool on = params.get(spec.id) >= 0.5f;
        ImGui::PushID(spec.id.c_str());
        Response r = selectable_label(ui, name, on);
        ImGui::PopID();
        // The label gets a constant `on` and cannot flip it, so a click is marked as the change
        // and the new state is worked out from the value read before it.
        r.changed = r.clicked;
        const bool now_on = r.changed ? !on : on;
        params.edit_widget(spec.id, changed_value(r.changed, now_on ? 1.0f : 0.0f), r, no_extra_menu());
        if (r.changed) {
            // A click is a finished step: without this it would join the
            // next drag of the same insert.
            params.edit_done();
        }
    }
}

// A reading of -12 dB gives half the width, 110, and -6 dB gives 165; the clamp holds readings off
// the scale at 0 or 220.
float fallback_meter_fill(float reading) noexcept {
    // A reading that is not finite would give a rectangle of no width.
    if (!std::isfinite(reading)) {
        // std::clamp would pass a NaN through and turn positive infinity into a full bar; both end
        // as an empty bar here.
        return 0.0f;
    }
    // The bar grows with the reading over the 24 dB below full scale, so a
    // silent input (-200 dB) shows an empty bar and 0 dB a full one.
    return fallback_meter_width * std::clamp((reading + 24.0f) / 24.0f, 0.0f, 1.0f);
}

void fallback_meter_row(Ui& ui, std::string_view name, const Palette& palette, float reading) {
    const float row_height = ui.style().spacing.interact_size.y;
    const float spacing = ui.style().spacing.item_spacing.x;
    // Kept for the whole row: the name, bar and value are centred against this top, and the
    // closing Dummy starts from it.
    const Vec2 origin = ImGui::GetCursorScreenPos();

    const std::string_view caption = tr(name);
    centre_in_row(origin.y, row_height, ui.fonts().text_size(caption, meter_name_font).y);
    label(ui, caption, meter_name_font, palette.text_weak);

    same_line(spacing);
    centre_in_row(origin.y, row_height, meter_bar_height);
    const Response bar = ui.allocate({fallback_meter_width, meter_bar_height}, Sense::Hover);
    Painter painter = ui.painter();
    painter.rect_filled(bar.rect, 3.0f, graph_well(palette));
    if (const float fill = fallback_meter_fill(reading); fill > 0.0f) {
        painter.rect_filled(Rect::from_min_size(bar.rect.min, {fill, meter_bar_height}), 3.0f,
                            fallback_meter_red);
    }

    char text[32];
    // snprintf cuts an extremely large reading to the 31 characters that fit. An infinite reading
    // still gets its text, although its bar stays empty.
    std::snprintf(text, sizeof text, "%.1f dB", static_cast<double>(reading));
    const std::string shown = shown_decimals(text);
    same_line(spacing);
    centre_in_row(origin.y, row_height, ui.fonts().text_size(shown, meter_value_font).y);
    label(ui, shown, meter_value_font, ui.style().visuals.noninteractive.fg_stroke.color);

    // Read while the value label is still the last item. The Dummy then covers the row from its
    // origin as a single item, so what follows starts below the full row height and not below a
    // label that was shifted to be centred.
    const float end = ImGui::GetItemRectMax().x;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({end - origin.x, row_height});
}

void fallback_knob_row(Ui& ui, ParamAccess& params, std::span<const std::string_view> ids, Rgba accent) {
    // The ids of a row usually follow each other in the descriptor, so each
    // search starts after the last one found and wraps round.
    const std::vector<dsp::ParamSpec>& specs = params.info().params;
    std::size_t from = 0;
    bool first = true;
    for (const std::string_view id : ids) {
        const dsp::ParamSpec* spec = nullptr;
        for (std::size_t k = 0; k < specs.size() && spec == nullptr; ++k) {
            // After a match on the last entry `from` equals the size, and the remainder brings it
            // back to 0. An empty descriptor never gets here, so nothing is divided by zero. For
            // ids in descriptor order the match comes at k = 0.
            const std::size_t i = (from + k) % specs.size();
            if (specs[i].id == id) {
                spec = &specs[i];
                from = i + 1;
            }
        }
        // An unknown id leaves both `first` and `from` as they were, so it adds no gap and the
        // next search starts from the same place.
        if (spec == nullptr) {
            continue;
        }
        if (!first) {
            same_line(ui.style().spacing.item_spacing.x);
        }
        first = false;
        // The end pointer is passed because a string_view need not end in a null character.
        ImGui::PushID(id.data(), id.data() + id.size());
        param_knob_compact(ui, params, id, tr(spec->name), fallback_knob_diameter, accent);
        ImGui::PopID();
    }
}

void fallback_editor(Ui& ui, ParamAccess& params, std::span<const float> meters) {
    const dsp::ProcessorDescriptor& d = params.info();
    const Palette palette = ui_palette(ui);

    // Checked first so that a processor without switches gets no empty gap above its meters.
    if (std::any_of(d.params.begin(), d.params.end(), [](const dsp::ParamSpec& s) { return s.is_switch(); })) {
        fallback_switch_row(ui, params);
        add_space(6.0f);
    }

    // The names and the readings come from different places and may differ in number; only indices
    // present in both are drawn. An unnamed meter is skipped without shifting the pairing of those
    // after it.
    const std::size_t named = std::min(d.meters.size(), meters.size());
    for (std::size_t i = 0; i < named; ++i) {
        if (!d.meters[i].empty()) {
            ImGui::PushID(static_cast<int>(i));
            fallback_meter_row(ui, d.meters[i], palette, meters[i]);
            ImGui::PopID();
        }
    }

    // Groups of six in descriptor order, gathered without copying the ids.
    std::array<std::string_view, fallback_knobs_per_row> group;
    std::size_t count = 0;
    // Draws the first `count` entries and empties the group, so entries left from an earlier row
    // are never shown again. Fourteen knobs give rows of 6, 6 and 2.
    const auto flush = [&] {
        fallback_knob_row(ui, params, std::span<const std::string_view>(group.data(), count), palette.accent);
        add_space(4.0f);
        count = 0;
    };
    for (const dsp::ParamSpec& s : d.params) {
        if (!s.is_switch()) {
            // The view points into the descriptor's own string, which is why the loop takes `s` by
            // reference: a view into a copy would dangle by the time the row is drawn. Flushing as
            // soon as the group is full keeps this index in range.
            group[count++] = s.id;
            if (count == group.size()) {
                flush();
            }
        }
    }
    if (count > 0) {
        flush();
    }
}

} // namespace orvella::editors
