/*
 * Draws the drum machine's window from top to bottom: the pad grid, the tab strip, then the body
 * of the chosen tab. The grid fills a PadPress that lives for one frame, and audition_pads
 * compares it with the note held since earlier frames to decide which MIDI messages to send. The
 * selected pad, the open tab and the held note live in InsertEditorState, so a pad picked in the
 * grid already names the first tab and feeds the body in the same frame.
 */
#include "effect_windows/drums/drum_machine_editor.hpp"

#include "effect_windows/drums/drum_shot.hpp"
#include "effect_windows/drums/kit_effects_tab.hpp"
#include "effect_windows/drums/pad_cells.hpp"
#include "effect_windows/drums/pad_sound_tab.hpp"
#include "effect_windows/editor_card.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

namespace orvella::ui::drums {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr Rgba k_current_label = Rgba::rgb(236, 240, 246);
constexpr float k_grid_margin = 10.0f;
constexpr float k_body_margin = 12.0f;
constexpr float k_block_gap = 8.0f;
constexpr float k_tab_inset = 3.0f;
const editors::FontId k_tab_font{ editors::semibold_family, 13.0f };

struct TabText {
    DrumTab tab;
    std::string_view label;
    std::string_view hover;
};
// The first label is empty because tab_strip shows the selected pad's name in its place.
constexpr std::array<TabText, 3> k_tabs{ {
    { DrumTab::PadSound, "", "The selected pad's sound: tune, envelope, filter and sends" },
    { DrumTab::Pattern, "Pattern", "Steps of the MIDI clip under the playhead" },
    { DrumTab::KitEffects, "Kit effects", "Compression, color, EQ, delay and reverb of the whole kit" },
} };

/** Moves the layout cursor down so that the next item starts `gap` below
    the bottom of the last one, whatever the toolkit's item spacing. */
void space_after_item(float gap) {
    // The toolkit has already added its own spacing after the item, so only the difference is
    // applied, rounded to 1/32 of a pixel. With a spacing of 3, a gap of 8 moves the cursor down
    // by 5; a gap smaller than the spacing moves it back up.
    const float extra = std::round((gap - ImGui::GetStyle().ItemSpacing.y) * 32.0f) / 32.0f;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + extra);
}

void drum_pad_grid(editors::Ui& ui, const InsertParamHost& host, std::span<const float> meters, float width,
                   std::uint64_t& selected, PadPress& press) {
    const Vec2 size{ pad_cell_width(width), k_pad_height };
    for (std::size_t row = 0; row < 4; ++row) {
        // Each row takes four consecutive entries of drum_row_order: row 2 shows entries 8 to 11.
        pad_cell(ui, host, meters, std::span<const std::uint8_t>(drum_row_order).subspan(row * 4, 4), size,
                 k_pad_gap, selected, press);
        space_after_item(k_pad_gap);
    }
}

void tab_strip(editors::Ui& ui, InsertEditorState& state) {
    const editors::Palette palette = editors::ui_palette(ui);
    const float width = ui.available_width();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({ width, k_tab_strip_height });
    const Rect strip = Rect::from_min_size({ at.x, at.y }, { width, k_tab_strip_height });
    editors::Painter painter = ui.painter();
    painter.rect_filled(strip, 8.0f, editors::mix(palette.well, palette.surface, 0.5f));
    // Limits the index to the last voice, since it is used below to look up a name and a colour.
    const std::size_t pad = std::min<std::uint64_t>(state.selected_pad, k_voice_count - 1);
    const float cell = width / static_cast<float>(k_tabs.size());
    ImGui::PushID("drums-tab");
    for (std::size_t i = 0; i < k_tabs.size(); ++i) {
        const TabText& t = k_tabs[i];
        const float left = strip.min.x + static_cast<float>(i) * cell;
        const Rect r = Rect{ { left, strip.min.y }, { left + cell, strip.max.y } }.shrink(k_tab_inset);
        editors::Response response = ui.interact(r, ui.make_id(std::to_string(i)), editors::Sense::Click);
        if (response.clicked)
            state.drum_tab = t.tab;
        // Read after the click is handled, so a clicked tab is drawn as current in the same frame.
        const bool current = state.drum_tab == t.tab;
        if (current)
            painter.rect_filled(r, 6.0f, k_editor_card_fill);
        else if (response.hovered)
            painter.rect_filled(r, 6.0f, palette.widget_hover_fill);
        const std::string_view label =
            t.tab == DrumTab::PadSound ? editors::tr(drum_voices[pad].name) : editors::tr(t.label);
        const Rgba colour = !current                     ? palette.text_weak
                            : t.tab == DrumTab::PadSound ? drum_pad_colour(pad)
                                                         : k_current_label;
        painter.text(r.center(), editors::center_center, label, k_tab_font, colour);
        if (response.hovered)
            editors::attach_tooltip(response, editors::tr(t.hover));
    }
    ImGui::PopID();
}

void drum_tab_body(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                   InsertEditorState& state, FileDialogs* dialogs) {
    editor_card(ui, k_body_margin, [&](float) {
        if (state.drum_tab == DrumTab::PadSound)
            pad_sound_tab(ui, host, meters, state.selected_pad, dialogs);
        else if (state.drum_tab == DrumTab::Pattern)
            pattern_tab(ui, host, state.pattern, state.selected_pad, meters);
        else if (state.drum_tab == DrumTab::KitEffects)
            kit_effects_tab(ui, host);
    });
}

void send(InsertParamHost& host, std::uint64_t track, std::uint32_t status, std::uint8_t key,
          std::uint8_t velocity) {
    // A full queue drops the message; the held note is kept as if it went.
    (void)host.document().engine->send_midi(track, status | (std::uint32_t{ key } << 8) |
                                                       (std::uint32_t{ velocity } << 16));
}

} // namespace

// Keeps at most one note held. Staying on the same key sends nothing; sliding from key 36 to 38
// sends note-off for 36, then note-on for 38; letting go sends the last note-off. The note-off
// goes to the track stored with the held note, so it reaches the place where the note began even
// if the host's owner has changed since.
void audition_pads(InsertParamHost& host, const PadPress& press, std::optional<HeldNote>& held) {
    if (press.pressed) {
        if (held && held->key == press.key)
            return;
        if (held)
            send(host, held->track_id, 0x89u, held->key, 0);
        const std::uint64_t track = host.owner().id;
        send(host, track, 0x99u, press.key, press.velocity);
        held = HeldNote{ track, press.key };
    } else if (held) {
        send(host, held->track_id, 0x89u, held->key, 0);
        held.reset();
    }
}

float pad_cell_width(float width) noexcept {
    // Three gaps lie between four cells. Rounding down keeps the row from exceeding the width, and
    // a width smaller than the gaps gives 0 instead of a negative size. If the gap were 6, a width
    // of 400 would give 95.
    return std::max(0.0f, std::floor((width - 3.0f * k_pad_gap) / 4.0f));
}

void drum_machine_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                         InsertEditorState& state, FileDialogs* dialogs) {
    PadPress press;
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    editor_card(ui, k_grid_margin,
         [&](float width) { drum_pad_grid(ui, host, meters, width, state.selected_pad, press); });
    space_after_item(k_block_gap);
    tab_strip(ui, state);
    space_after_item(k_block_gap);
    drum_tab_body(ui, host, meters, state, dialogs);
    const Rect editor{ { top_left.x, top_left.y }, { top_left.x + width, ImGui::GetItemRectMax().y } };

    if (host.owner().kind != ChainOwner::Kind::Track)
        return;
    // Runs on frames without a press too, because that is how a release is noticed.
    audition_pads(host, press, state.held_note);
    const bool sounding = std::any_of(meters.begin(), meters.end(), [](float m) { return m > 0.0f; });
    // Asks for another frame while a meter is above zero or a note is held, so that the meters
    // keep moving and the release is handled without waiting for other input.
    if (sounding || state.held_note)
        ui.request_repaint();
    drum_editor_automation(ui, host, state, editor);
}

} // namespace orvella::ui::drums
