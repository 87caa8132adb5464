/*
 * Draws the trigger's controls in immediate mode: the order of calls in trigger_editor is the
 * order on screen, as each piece starts at the layout cursor the last one left. The drum switch
 * and the blend bars share one pattern: reserve a rectangle, paint from the value known at the
 * start, then pass the host an optional new value with the response, so an edit shows from the
 * next frame. The sound list and the pitch message come from the window's state, which lasts
 * between frames.
 */
#include "effect_windows/trigger/trigger_editor.hpp"

#include "effect_windows/trigger/hit_display.hpp"
#include "effect_windows/trigger/pitch_matching.hpp"
#include "effect_windows/trigger/sound_chooser.hpp"

#include "orvella/editors/controls/param_sections.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvella::ui::trigger {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr Rgba k_button_base = Rgba::rgb(25, 29, 38);
constexpr Rgba k_current_label{ 20, 16, 14, 255 };
constexpr Rgba k_label = Rgba::rgb(236, 240, 246);
// The channels are already multiplied by the alpha: the 240 of k_label at alpha 115 becomes 240 ×
// 115 / 255, about 108. Changing the alpha means scaling the channels with it.
constexpr Rgba k_note{ 106, 108, 111, 115 };
constexpr Rgba k_bar_word{ 83, 84, 86, 89 };
constexpr Rgba k_match_text{ 142, 144, 148, 153 };
constexpr float k_knob_diameter = 46.0f;
const editors::FontId k_button_font{ editors::semibold_family, 14.0f };
const editors::FontId k_note_font{ editors::proportional_family, 11.0f };
const editors::FontId k_share_font{ editors::semibold_family, 12.0f };
const editors::FontId k_bar_word_font{ editors::proportional_family, 11.0f };
const editors::FontId k_match_font{ editors::proportional_family, 10.0f };
constexpr editors::Anchor k_left_center{ editors::Align::Min, editors::Align::Center };
constexpr editors::Anchor k_right_center{ editors::Align::Max, editors::Align::Center };
constexpr editors::Anchor k_center_top{ editors::Align::Center, editors::Align::Min };

/** Moves the layout cursor so that the next item starts `gap` below the
    bottom of the last one, whatever the toolkit's item spacing. */
void space_after_item(float gap) {
    // ImGui has already moved the cursor by its item spacing, so just the difference is added, and
    // it may be negative. It is rounded to 1/32 of a pixel: a gap of 10 with spacing 3.3 adds
    // 6.6875.
    const float extra = std::round((gap - ImGui::GetStyle().ItemSpacing.y) * 32.0f) / 32.0f;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + extra);
}

std::string percent(float share) {
    char text[16];
    // A share of 0.7 prints as "70 %". The longest text for shares up to 1 is "100 %", well within
    // the buffer.
    std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(share * 100.0f));
    return text;
}

/** `text` in lines at most `room` wide, each centred on `centre_x`, the
    first with its top at `top`. */
void paint_centred_wrapped(editors::Ui& ui, editors::Painter& painter, std::string_view text, float centre_x,
                           float top, float room, editors::FontId font, Rgba colour) {
    // Without a font there is nothing to measure with, and the text is painted as a single line.
    ImFont* im_font = ui.fonts().find(font);
    const char* s = text.data();
    const char* const end = text.data() + text.size();
    float y = top;
    while (s < end) {
        const char* eol = im_font != nullptr
                              ? im_font->CalcWordWrapPositionA(font.size / im_font->FontSize, s, end,
                                                               std::max(room, 1.0f))
                              : end;
        // Each pass must take at least one byte, or the loop would never end.
        if (eol == s)
            eol = s + 1; // a word wider than the room keeps a line of its own
        std::string_view line(s, static_cast<std::size_t>(eol - s));
        // Blanks at a break are dropped on both sides, here from the end of this line and below
        // from the start of the next. Left in, they would count towards the width and push the
        // centred text sideways.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\n'))
            line.remove_suffix(1);
        painter.text({ centre_x, y }, k_center_top, line, font, colour);
        y += font.size;
        s = eol;
        while (s < end && (*s == ' ' || *s == '\n'))
            ++s;
    }
}

} // namespace

Rgba trigger_accent(std::size_t kind) noexcept {
    return drums::drum_family_colour(kind == 0 ? drums::DrumFamily::Kicks : drums::DrumFamily::Snares);
}

std::size_t trigger_kind_of(float value) noexcept { return value >= 0.5f ? 1 : 0; }

void trigger_kind_switch(editors::Ui& ui, std::size_t kind, InsertParamHost& host, Rgba accent) {
    static constexpr std::array<std::string_view, 2> labels{ "Kick", "Snare" };
    editors::Painter painter = ui.painter();
    Rect last{};
    ImGui::PushID("trigger-kind");
    for (std::size_t drum = 0; drum < labels.size(); ++drum) {
        if (drum > 0)
            editors::same_line(-1.0f);
        // Both buttons are the same size and come from the same call, so the index is what tells
        // their ids apart.
        ImGui::PushID(static_cast<int>(drum));
        editors::Response response = ui.allocate(k_kind_button, editors::Sense::Click);
        ImGui::PopID();
        last = response.rect;
        const bool current = drum == kind;
        Rgba fill = k_button_base;
        // The accent at 85 % opacity in premultiplied form: the three channels are scaled by 0.85
        // and the alpha is 0.85 × 255, rounded to 217.
        if (current)
            fill = Rgba{ static_cast<std::uint8_t>(std::lround(accent.r * 0.85f)),
                         static_cast<std::uint8_t>(std::lround(accent.g * 0.85f)),
                         static_cast<std::uint8_t>(std::lround(accent.b * 0.85f)), 217 };
        else if (response.hovered)
            fill = editors::move_toward(k_button_base, accent, 0.25);
        painter.rect_filled(response.rect, 16.0f, fill);
        painter.text(response.rect.center(), editors::center_center, editors::tr(labels[drum]), k_button_font,
                     current ? k_current_label : k_label);
        std::optional<float> value{};
        // A click on the drum already shown writes nothing and so leaves no undo step.
        if (response.clicked && !current) {
            value = static_cast<float>(drum);
            response.changed = true;
        }
        // Called for both buttons in each frame, mostly with no value. When there is one,
        // edit_done follows at once, which keeps the switch apart from any edit that comes after
        // it.
        insert_param_knob(host, "kind", value, response);
        if (value)
            host.edit_done();
    }
    ImGui::PopID();
    // Placed from the last button's rectangle, two item spacings to its right and level with its
    // middle.
    painter.text({ last.max.x + 2.0f * ImGui::GetStyle().ItemSpacing.x, last.center().y }, k_left_center,
                 editors::tr("Plays 20 ms ahead: the mix delays the rest to stay in time"), k_note_font, k_note);
}

void blend_bar(editors::Ui& ui, InsertParamHost& host, std::string_view id, std::string_view left,
               std::string_view right, Rgba colour, float bar_height) {
    const auto index = host.index_of(id);
    if (!index)
        return;
    const dsp::ParamSpec& spec = host.info().params[*index];
    // A parameter the processor describes but has no current value for is drawn as 0.
    const float value = *index < host.values().size() ? host.values()[*index] : 0.0f;
    const float width = ui.available_width();
    ImGui::PushID(std::string(id).c_str());
    editors::Response response = ui.allocate({ width, bar_height + 18.0f }, editors::Sense::ClickAndDrag);
    ImGui::PopID();
    const Rect area = response.rect;
    const float range = spec.max - spec.min;
    // The position along the bar, 0 to 1. A parameter whose range is empty stays at the left end
    // and avoids a division by zero.
    const float p = range > 0.0f ? std::clamp((value - spec.min) / range, 0.0f, 1.0f) : 0.0f;
    float d = p;
    float e = 1.0f - p;
    // For this blend both sides are full in the middle and only one falls towards each end. At p =
    // 0.35 the right share is 70 % and the left, 130 % before the cap, is 100 %. Other parameters
    // show plain shares that add up to 100 %.
    if (id == "amount") {
        d = std::min(2.0f * d, 1.0f);
        e = std::min(2.0f * e, 1.0f);
    }

    editors::Painter painter = ui.painter();
    const float label_y = area.min.y + 8.0f;
    // The left end takes the share that shrinks as the value grows. Its opacity follows the share,
    // from 0.45 at nothing to 1 at full, so the fainter label is the quieter side.
    painter.text({ area.min.x, label_y }, k_left_center, std::string(left) + "  " + percent(e), k_share_font,
                 editors::scale_opacity(k_label, 0.45f + 0.55f * e));
    painter.text({ area.max.x, label_y }, k_right_center, percent(d) + "  " + std::string(right), k_share_font,
                 editors::scale_opacity(k_label, 0.45f + 0.55f * d));

    // The bar starts 20 below the top of an area bar_height + 18 high, so it is 2 less than
    // bar_height. For 44 it is 42 high, and the handle's radius of 19 leaves a margin of 2 above
    // and below.
    const Rect bar{ { area.min.x, area.min.y + 20.0f }, area.max };
    const float r = bar.height() / 2.0f;
    const float rounding = std::round(r);
    // The handle's centre stays half a bar height away from both ends, so the circle never sticks
    // out. With a bar 400 wide and 42 high, p = 0.35 puts it at 21 + 0.35 × 358 = 146.3.
    const float handle_x = bar.min.x + r + p * (bar.width() - 2.0f * r);
    painter.rect_filled(bar, rounding, k_button_base);
    painter.rect_filled({ bar.min, { handle_x, bar.max.y } }, rounding,
                        editors::scale_opacity(colour, 0.35f + 0.4f * p));
    painter.text(bar.center(), editors::center_center, editors::tr(id == "amount" ? "Blend" : "Room"),
                 k_bar_word_font, k_bar_word);
    const Vec2 handle{ handle_x, bar.center().y };
    const float radius = (bar_height - 6.0f) / 2.0f;
    painter.circle_filled(handle, radius, k_label);
    painter.circle_stroke(handle, radius, { 2.0f, colour });
    editors::attach_tooltip(response, editors::tr("Drag, or click a point; double-click to reset"));

    std::optional<float> set{};
    const auto& pointer = ui.input().pointer;
    // Tested before the click, because a double click that also reports a click would otherwise
    // set the value under the pointer instead of the default.
    if (response.double_clicked) {
        set = spec.default_value;
    } else if ((response.dragged || response.clicked) && pointer) {
        const float travel = bar.width() - 2.0f * r;
        // The inverse of the handle's position, and it must use the same inset: 146.3 from the
        // left end gives (146.3 - 21) / 358 = 0.35. Presses in the rounded ends clamp to 0 or 1.
        const float t = travel > 0.0f ? std::clamp((pointer->x - bar.min.x - r) / travel, 0.0f, 1.0f) : 0.0f;
        set = std::round(spec.min + range * t);
    }
    // The host gets the response in each frame, with or without a value. Unlike the drum switch,
    // the bar does not call edit_done itself.
    insert_param_knob(host, id, set, response);
}

void trigger_editor(editors::Ui& ui, InsertParamHost& host, std::size_t kind, TriggerEditorState& state,
                    Rgba accent) {
    ImGui::PushID("trigger-editor");
    trigger_kind_switch(ui, kind, host, accent);
    space_after_item(10.0f);

    // A copy: taking a sound off the list changes the list only after the
    // whole grid is drawn, so that every card of the frame reads one list.
    const std::vector<OwnSound> own = state.own_sounds.load();
    std::optional<std::size_t> removal{};
    trigger_sound_grid(ui, host, kind, own, accent, state.new_own_sound, removal);
    if (removal) {
        // This is the stored list itself, not the copy the grid drew from. The index was chosen
        // against the copy, so it is checked against this list before erasing.
        std::vector<OwnSound>& list = state.own_sounds.load();
        if (*removal < list.size()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(*removal));
            (void)state.own_sounds.save(); // a failure is logged; the list stays in memory
        }
    }
    space_after_item(12.0f);

    trigger_hit_display(ui, host, state, accent);
    space_after_item(12.0f);
    // Runs ahead of the knob row and the message below it, so that both can show the outcome of
    // this frame's match.
    match_pitch(host, kind, state);

    using editors::ParamCell;
    using editors::ParamSection;
    const auto tr = [](std::string_view text) { return std::string(editors::tr(text)); };
    const std::vector<ParamSection> first{
        { tr("Detection"),
          { ParamCell{ "threshold", tr("Threshold") }, ParamCell{ "tolerance", tr("Tolerance") },
            ParamCell{ "dynamics", tr("Dynamics") } } },
        { tr("Sound"),
          { ParamCell{ "tune", tr("Tune") }, ParamCell{ "match", tr("On the track") },
            ParamCell{ "decay", tr("Decay") }, ParamCell{ "level", tr("Level") } } },
    };
    const std::vector<Rect> cells = editors::param_sections(ui, host, first, k_knob_diameter, accent);
    if (host.get("match") >= 0.5f && cells.size() >= 5 && state.match_message) {
        // Cells are counted across both sections: three under Detection, then "tune" at 3 and
        // "match" at 4. A cell added or moved ahead of "match" needs this index and the size check
        // changed too.
        const Rect& cell = cells[4];
        editors::Painter painter = ui.painter();
        paint_centred_wrapped(ui, painter, *state.match_message, cell.center().x, cell.max.y + 4.0f,
                              cell.width() - 4.0f, k_match_font, k_match_text);
    }
    space_after_item(8.0f);

    const std::vector<ParamSection> second{
        { tr("Compression"), { ParamCell{ "comp", tr("Amount") } } },
        { tr("EQ"),
          { ParamCell{ "low", tr("Bass") }, ParamCell{ "mid", tr("Mid range") }, ParamCell{ "high", tr("Treble") } } },
        { tr("Drive"), { ParamCell{ "drive", tr("Amount") } } },
    };
    (void)editors::param_sections(ui, host, second, k_knob_diameter, accent);
    space_after_item(14.0f);
    blend_bar(ui, host, "room", editors::tr("Close mics"), editors::tr("Room mics"), accent, 30.0f);
    space_after_item(12.0f);
    blend_bar(ui, host, "amount", editors::tr("Track"), editors::tr("Triggered sound"), accent, 44.0f);
    ImGui::PopID();
}

} // namespace orvella::ui::trigger
