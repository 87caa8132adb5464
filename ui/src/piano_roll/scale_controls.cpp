/*
 * Draws the scale button with its drop-down, and the chord menu. The button works on copies of
 * three view fields, lets the supplied menu body change them inside a popup, and writes them back
 * on every frame. The chord menu instead changes the caller's settings directly as labels are
 * clicked. Its choices leave the popup open, so several settings can be picked in one visit.
 */
#include "piano_roll/scale_controls.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <imgui.h>

#include <array>

namespace orvella::ui {

namespace {

using editors::tr;

constexpr float k_button_height = 24.0f;
constexpr float k_button_padding = 8.0f;
constexpr editors::FontId k_scale_button_font{ editors::proportional_family, 11.5f };
constexpr editors::FontId k_scale_heading_font{ editors::proportional_family, 10.5f };

// A small heading of the chord menu.
void heading(editors::Ui& ui, std::string_view text) {
    // If the font is missing the heading appears in the current one, and the matching pop is
    // skipped as well.
    ImFont* font = ui.fonts().find(k_scale_heading_font);
    if (font != nullptr)
        ImGui::PushFont(font);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (font != nullptr)
        ImGui::PopFont();
}

// A selectable label on the current row; true when clicked.
bool choice(std::string_view label, bool selected, bool same_line) {
    if (same_line)
        ImGui::SameLine();
    const std::string text(label);
    // Sizing the Selectable to its text is what allows several on one row; by default it would
    // fill the remaining width.
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    return ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_DontClosePopups, size);
}

} // namespace

std::string scale_button_label(const ScaleSetting& scale) {
    if (!scale.active)
        return std::string(tr("No scale"));
    return std::string(pitch_class_name(scale.root)) + " " + std::string(tr(scale_row(scale.scale).name));
}

ScaleButtonColors scale_button_colors(bool dark, bool active) {
    const editors::Palette pal = editors::theme_palette(dark);
    if (active)
        return { pal.text, editors::at_opacity(pal.accent, 0.18f) };
    return { editors::at_opacity(pal.text, 0.8f), pal.widget_fill };
}

// The width is measured in the same font the text is drawn in, plus 8 on either side, so a text 60
// wide gives a button 76 wide. The returned response carries the rectangle that a popup can be
// anchored to.
editors::Response drop_down_button(editors::Ui& ui, std::string_view text, ScaleButtonColors colors,
                                   std::string_view tooltip) {
    const float width = ui.fonts().text_size(text, k_scale_button_font).x + 2.0f * k_button_padding;
    editors::Response r = ui.allocate({ width, k_button_height }, editors::Sense::Click);
    editors::Painter painter = ui.painter();
    painter.rect_filled(r.rect, 6.0f, colors.fill);
    painter.text(r.rect.center(), editors::center_center, text, k_scale_button_font, colors.text);
    editors::attach_tooltip(r, tooltip);
    return r;
}

// The label and colours are drawn from the copy before the menu runs, so a new choice appears on
// the button one frame later.
void scale_button(PianoRollView& view, editors::Ui& ui, std::span<const Note> notes, ScaleMenuBody menu) {
    ScaleSetting scale = view.scale;
    bool fold = view.fold_to_scale;
    bool keep = view.keep_in_scale;

    const editors::Response r =
        drop_down_button(ui, scale_button_label(scale) + "  \u23F7", scale_button_colors(ui.dark_mode(), scale.active),
                         tr("Scale: shades the keys outside it, can fold the keyboard and keep the notes in it"));
    popup_below("##note-scale-menu", r.rect, r.clicked, [&] {
        // A null `menu` is accepted and leaves the popup without content.
        if (menu != nullptr)
            menu(ui, scale, fold, keep, notes);
    });

    view.scale = scale;
    // Neither option can outlast the scale. Choosing "No scale" clears both, and picking a scale
    // again does not bring them back.
    view.fold_to_scale = scale.active && fold;
    view.keep_in_scale = scale.active && keep;
}

// The scale section is shown only with an active scale, but hiding it does not change
// `chord.kind`.
void chord_menu(editors::Ui& ui, ChordSettings& chord, bool scale_active) {
    ImGui::PushID("chord-menu");
    if (scale_active) {
        heading(ui, tr("From the scale"));
        // Kinds below the count are the fixed chords; a larger value means the chord is built from
        // the scale, and then `size` tells triads from sevenths.
        const bool from_scale = chord.kind > k_chord_kind_count - 1;
        bool same_line = false;
        for (std::uint64_t size : { 3u, 4u }) {
            if (choice(tr(size == 3 ? "Triads" : "Sevenths"), from_scale && chord.size == size, same_line)) {
                // Both fields are set together, since `size` alone would leave a fixed chord
                // selected.
                chord.kind = k_chord_from_scale;
                chord.size = size;
            }
            same_line = true;
        }
        ImGui::Separator();
    }

    heading(ui, tr("Chord"));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 4.0f, 4.0f });
    const auto& kinds = chord_kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        // Six labels to a row: 0 to 5 share the first, and 6 starts the second because it skips
        // SameLine.
        if (choice(kinds[k].label, chord.kind == k, k % 6 != 0))
            chord.kind = static_cast<std::uint8_t>(k);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::Separator();

    heading(ui, tr("Inversion"));
    for (std::uint64_t n = 0; n < 4; ++n) {
        ImGui::PushID(static_cast<int>(n));
        // Passing true even for the first label keeps the whole row on the heading's line.
        if (choice(std::to_string(n), chord.inversion == n, true))
            chord.inversion = n;
        ImGui::PopID();
    }

    heading(ui, tr("Voicing"));
    // "Close" and "Open" name voicings here, not what a window or a file does.
    static constexpr std::array<std::string_view, 4> voicings{ "Close##chord voicing", "Open##chord voicing",
                                                               "Drop 2", "Spread" };
    for (std::uint8_t v = 0; v < voicings.size(); ++v) {
        // The offset keeps these IDs apart from the inversion row, which uses 0 to 3 in the same
        // scope.
        ImGui::PushID(100 + v);
        // The position in `voicings` is the value stored, so reordering the names would change
        // what a saved number selects.
        if (choice(editors::tr_sense(voicings[v]), chord.voicing == v, true))
            chord.voicing = v;
        ImGui::PopID();
    }
    ImGui::PopID();
}

} // namespace orvella::ui
