/*
 * Draws a knob that steps through note lengths while the parameter stores each length's choice
 * number. note_list collects the allowed lengths, and position_of turns a stored number into a
 * place in that list. note_knob maps this place to a travel from 0 to 1 for knob_core, then maps
 * the result back to a choice. During a drag the exact travel is kept in the Ui's memory under a
 * key made from the parameter id; otherwise the travel follows the stored value.
 */
#include "effects/kit/note_knob.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/chain_params.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace orvella::editors {
namespace {

constexpr FontId caption_font{proportional_family, 10.5f};
constexpr FontId name_font{proportional_family, 11.0f};

// Points at the entries of dsp::sync_divisions() instead of copying them. There is room for 15, so
// that table must not grow past this without enlarging the array.
struct NoteList {
    std::array<const dsp::SyncDivision*, 15> entries{};
    std::size_t count = 0;

    // The position of the first entry storing the rounded `value`; the
    // first entry when none does.
    std::size_t position_of(float value) const {
        const std::size_t index = round_to_u64(static_cast<double>(value));
        for (std::size_t p = 0; p < count; ++p) {
            if (entries[p]->choice == index) {
                return p;
            }
        }
        // A stored choice that the beat limit left out is therefore shown as the first entry;
        // nothing is written until the knob moves.
        return 0;
    }
};

NoteList note_list(std::optional<float> max_beats) {
    NoteList list;
    for (const dsp::SyncDivision& d : dsp::sync_divisions()) {
        // The limit is inclusive. Leaving entries out makes list positions differ from choice
        // numbers, so the two must not be mixed.
        if (!max_beats || d.beats <= *max_beats) {
            list.entries[list.count++] = &d;
        }
    }
    return list;
}

void centred_text(Ui& ui, std::string_view text, FontId font, Rgba color, float x0, float width) {
    Painter painter = ui.painter();
    const Rect box = painter.text({x0 + width / 2, ImGui::GetCursorScreenPos().y}, {Align::Center, Align::Min},
                                  text, font, color);
    // The painter only draws. Allocating the same box makes the layout count the text, so the next
    // item goes below it.
    ImGui::SetCursorScreenPos(box.min);
    ui.allocate(box.size(), Sense::Hover);
}

} // namespace

void note_knob(Ui& ui, ParamAccess& params, std::string_view id, std::string_view caption, Rgba color,
               std::optional<float> max_beats, float diameter) {
    const dsp::ParamSpec* spec = find_param(params, id);
    if (spec == nullptr) {
        return;
    }
    const NoteList list = note_list(max_beats);
    if (list.count == 0) {
        return;
    }
    const std::size_t n = list.position_of(params.get(id));
    const std::size_t fallback = list.position_of(spec->default_value);
    // Number of steps between the first and last entry, held at 1 or more so that a single entry
    // does not divide by zero. With 9 entries, position 2 is a travel of 0.25.
    const float d = static_cast<float>(std::max<std::size_t>(list.count - 1, 1));

    const Palette pal = ui_palette(ui);
    const FontTable& fonts = ui.fonts();
    float width = std::max(diameter + 18.0f, fonts.text_size(caption, caption_font).x + 6.0f);
    // Every name that can appear is measured, so the width stays the same while the knob runs
    // through them.
    for (std::size_t p = 0; p < list.count; ++p) {
        width = std::max(width, fonts.text_size(tr(list.entries[p]->label), name_font).x + 6.0f);
    }

    ImGui::BeginGroup();
    const float x0 = ImGui::GetCursorScreenPos().x;
    centred_text(ui, caption, caption_font, pal.text_weak, x0, width);

    const ImGuiID key = ImHashStr(id.data(), id.size(), ui.make_id("note-knob"));
    // Without the remembered travel each frame would start again from the snapped position, and a
    // slow drag would never reach the next note.
    const float* remembered = ui.find_memory<float>(key);
    const float travel = remembered != nullptr ? *remembered : static_cast<float>(n) / d;
    ImGui::SetCursorScreenPos({x0 + (width - diameter) / 2, ImGui::GetCursorScreenPos().y});
    KnobResponse k = knob_core(ui, false, color, travel, 0.0f, 1.0f, static_cast<float>(fallback) / d, diameter);

    std::optional<std::size_t> moved;
    const bool reset = k.response.double_clicked;
    if (reset) {
        moved = fallback;
    } else if (k.changed) {
        if (k.response.dragged) {
            ui.store_memory(key, k.value);
            // With 9 entries a travel of 0.30 gives 2.4 and stays on position 2, while 0.32 gives
            // 2.56 and moves to 3.
            moved = std::min<std::size_t>(round_to_u64(static_cast<double>(d * k.value)), list.count - 1);
        } else if (k.value > static_cast<float>(n) / d) {
            // A change without a drag moves one whole entry, however small it is: from position 2
            // of 9, 0.26 would round back to 2. Both directions stop at the ends, and the test for
            // n > 0 keeps the unsigned index from wrapping.
            moved = std::min(n + 1, list.count - 1);
        } else if (k.value < static_cast<float>(n) / d) {
            moved = n > 0 ? n - 1 : 0;
        }
    }
    if (!k.response.dragged) {
        // Once the drag ends, the knob settles on the exact position of its note.
        ui.remove_memory(key);
    }
    // Uses the new position when there is one, so the name under the knob changes in the same
    // frame as the move.
    const dsp::SyncDivision& shown = *list.entries[moved.value_or(n)];
    const std::string name(tr(shown.label));

    attach_tooltip(k.response, fill_placeholders(tr("{name}: {value}. Drag, Shift for fine, double-click to reset"),
                                                 {{"name", std::string(tr(spec->name))}, {"value", name}}));
    // A drag within the same note moves the knob but writes nothing.
    const bool writes = moved && *moved != n;
    params.edit_widget(id, changed_value(writes, static_cast<float>(shown.choice)), k.response, no_extra_menu());
    if (reset && writes) {
        // Knobs leave the gesture open for the next frame to merge into; a
        // reset is a step of its own.
        params.edit_done();
    }

    centred_text(ui, name, name_font, pal.text, x0, width);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The centred items may end short of the full width. EndGroup measures the group up to this
    // maximum, so it has to be raised first for neighbours to keep their distance.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x0 + width);
    ImGui::EndGroup();
}

} // namespace orvella::editors
