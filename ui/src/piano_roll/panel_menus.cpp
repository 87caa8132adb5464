/*
 * Draws the menu bodies and right-hand buttons of the note editor's tool bar, all in ImGui's
 * immediate mode. A menu body edits the values its caller passes by reference, while the view
 * buttons set flags on `view.canvas` for the canvas to act on. The one piece of real calculation
 * is the scale search, which reads the notes alone and runs when its button in the scale menu is
 * pressed. ID scopes, fonts and style colours are pushed and popped in pairs, so an early return
 * added between them would unbalance ImGui's stacks.
 */
#include "piano_roll/panel_menus.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/scale_controls.hpp"
#include "piano_roll/transform_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::tr;
using editors::Vec2;

constexpr editors::FontId k_heading_font{ editors::proportional_family, 10.5f };
constexpr Vec2 k_view_button_size{ 28.0f, 24.0f };

/** Holds a menu at least `width` wide, padding included. */
void min_width(float width) { ImGui::Dummy({ width - 2.0f * ImGui::GetStyle().WindowPadding.x, 0.0f }); }

// The current font serves when the heading font is not found, which is why push and pop both hang
// on the same null test. The end pointer is passed because a string_view need not end in a zero.
void weak_heading(editors::Ui& ui, std::string_view text) {
    ImFont* font = ui.fonts().find(k_heading_font);
    if (font != nullptr)
        ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, ui.painter().to_toolkit(editors::ui_palette(ui).text_weak));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    if (font != nullptr)
        ImGui::PopFont();
}

/** A selectable label as wide as its text that leaves the menu open. */
bool kept_choice(const std::string& label, bool selected) {
    // The last argument leaves out any "##" suffix when measuring. An explicit size is needed
    // because a Selectable of zero width takes the rest of the row, leaving no room for a
    // neighbour.
    const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, true);
    return ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_DontClosePopups, size);
}

/** The box a view button's icon is drawn in: 7 in from the sides, 5 from
    the top and bottom. */
Rect icon_box(Rect button) {
    return { { button.min.x + 7.0f, button.min.y + 5.0f }, { button.max.x - 7.0f, button.max.y - 5.0f } };
}

// The icon is four corner brackets, each a three-point path that runs through its corner and has
// arms pointing inwards. For a 28 by 24 button at the origin the icon box is (7, 5) to (21, 19),
// and the top left bracket goes (12, 5), (7, 5), (7, 10).
void frame_button(PianoRollView& view, editors::Ui& ui, Rect rect, const editors::Palette& palette) {
    editors::Response r = ui.interact(rect, ui.make_id("note-frame-notes"), editors::Sense::Click);
    editors::Painter painter = ui.painter();
    if (r.hovered)
        painter.rect_filled(rect, 5.0f, palette.widget_hover_fill);
    const Rgba ink = r.hovered ? palette.text : editors::scale_opacity(palette.text, 0.7f);
    const Rect box = icon_box(rect);
    constexpr float arm = 5.0f;
    for (const bool right : { false, true })
        for (const bool bottom : { false, true }) {
            const Vec2 corner{ right ? box.max.x : box.min.x, bottom ? box.max.y : box.min.y };
            const std::array<Vec2, 3> points{ Vec2{ corner.x + (right ? -arm : arm), corner.y }, corner,
                                              Vec2{ corner.x, corner.y + (bottom ? -arm : arm) } };
            painter.path(points, false, editors::transparent, { 1.5f, ink });
        }
    editors::attach_tooltip(r, tr("Frame the notes"));
    if (r.clicked)
        view.canvas.frame_request = true;
}

void ghost_switch(PianoRollView& view, editors::Ui& ui, Rect rect, const editors::Palette& palette) {
    editors::Response r = ui.interact(rect, ui.make_id("note-ghost-notes"), editors::Sense::Click);
    // Read before the click is handled below, so a toggle shows in the button's look on the next
    // frame.
    const bool on = view.canvas.show_other_tracks;
    editors::Painter painter = ui.painter();
    if (on)
        painter.rect(rect, 5.0f, editors::scale_opacity(palette.accent, 0.28f),
                     { 1.0f, editors::scale_opacity(palette.accent, 0.8f) });
    else if (r.hovered)
        painter.rect_filled(rect, 5.0f, palette.widget_hover_fill);
    const Rgba ink = on || r.hovered ? palette.text : editors::scale_opacity(palette.text, 0.7f);
    const Rect box = icon_box(rect);
    const float w = box.width();
    const float h = box.height();
    // Two overlapping-in-x notes, the outlined one standing behind: in a 14 by 14 box it is 9.8 by
    // 6.3, and the filled one starts at (4.2, 7.7), which leaves 1.4 between them vertically.
    painter.rect_stroke({ box.min, { box.min.x + 0.7f * w, box.min.y + 0.45f * h } }, 2.0f,
                        { 1.2f, editors::scale_opacity(ink, 0.6f) });
    painter.rect_filled({ { box.min.x + 0.3f * w, box.min.y + 0.55f * h }, box.max }, 2.0f, ink);
    editors::attach_tooltip(r, tr("Ghost notes: the other MIDI clips, faint (double-click one to edit its clip)"));
    if (r.clicked)
        view.canvas.show_other_tracks = !view.canvas.show_other_tracks;
}

} // namespace

// Sums note lengths per pitch class, then scores 24 candidates, two scales on twelve roots, by the
// weight their keys cover. With C held for 100 and G for 300, C major scores 400 first; G major
// also scores 400 and takes over because its root weighs 300 against 100. G minor then ties on
// both counts and changes nothing.
ScaleSetting detect_scale(std::span<const Note> notes) {
    if (notes.empty())
        return {};
    std::array<std::uint64_t, 12> weight{};
    // Octaves fold together through the modulo, and a note of length zero still counts as 1.
    for (const Note& n : notes)
        weight[n.key % 12] += std::max<std::uint64_t>(n.length, 1);
    ScaleSetting best{ true, 0, 0 };
    std::uint64_t best_score = 0;
    bool first = true;
    for (std::uint64_t scale : { 0u, 1u })
        for (std::uint8_t root = 0; root < 12; ++root) {
            std::uint64_t score = 0;
            // `degrees` is indexed by semitones above the root, so for root 7 the entry at 5
            // stands for pitch class 0.
            const ScaleRow& row = scale_row(scale);
            for (std::size_t s = 0; s < 12; ++s)
                if (row.degrees[s])
                    score += weight[(root + s) % 12];
            // Both comparisons are strict, so on a full tie the earlier candidate stays; the loop
            // order therefore decides the result.
            if (first || score > best_score || (score == best_score && weight[root] > weight[best.root])) {
                best = { true, scale, root };
                best_score = score;
                first = false;
            }
        }
    return best;
}

void scale_menu(editors::Ui& ui, ScaleSetting& scale, bool& fold, bool& keep, std::span<const Note> notes) {
    ImGui::PushID("scale-menu");
    min_width(k_panel_menu_min_width);
    weak_heading(ui, tr("Root"));
    for (std::uint8_t root = 0; root < 12; ++root) {
        if (root > 0)
            ImGui::SameLine(0.0f, 2.0f);
        ImGui::PushID(root);
        // Picking a root with no scale active switches on scale 0; otherwise the chosen scale is
        // kept and only the root moves.
        if (kept_choice(std::string(pitch_class_name(root)), scale.active && scale.root == root))
            scale = { true, scale.active ? scale.scale : 0, root };
        ImGui::PopID();
    }
    ImGui::Separator();
    if (kept_choice(std::string(tr("No scale")), !scale.active))
        scale = {};
    for (std::uint64_t i = 0; i < k_scale_count; ++i) {
        // Starting at 100 keeps these IDs clear of the root row's 0 to 11 in the same ID scope.
        ImGui::PushID(static_cast<int>(100 + i));
        if (kept_choice(std::string(tr(scale_row(i).name)), scale.active && scale.scale == i))
            scale = { true, i, static_cast<std::uint8_t>(scale.active ? scale.root : 0) };
        ImGui::PopID();
    }
    ImGui::Separator();
    // The options are only greyed out here, not cleared; `scale_button` drops both when it writes
    // the copies back without an active scale.
    ImGui::BeginDisabled(!scale.active);
    ImGui::Checkbox(std::string(tr("Fold: only the scale's keys and those in use")).c_str(), &fold);
    ImGui::Checkbox(std::string(tr("Keep the notes in the scale")).c_str(), &keep);
    ImGui::EndDisabled();
    // With no notes the search returns an empty setting, so pressing this then clears the current
    // scale.
    if (ImGui::Button(std::string(tr("Detect from the notes")).c_str()))
        scale = detect_scale(notes);
    ImGui::PopID();
}

void grid_menu_body(editors::Ui&, std::uint8_t& grid, bool& snap) {
    ImGui::PushID("grid-menu");
    min_width(k_panel_menu_min_width);
    for (std::uint8_t d = 0; d < 9; ++d) {
        ImGui::PushID(d);
        // The row index is the stored value itself. Without the DontClosePopups flag a click also
        // closes the popup, unlike the checkbox below.
        if (ImGui::Selectable(grid_division_name(d).c_str(), grid == d))
            grid = d;
        ImGui::PopID();
    }
    ImGui::Separator();
    ImGui::Checkbox(std::string(tr("Snap to the grid")).c_str(), &snap);
    ImGui::PopID();
}

void chord_menu_body(editors::Ui& ui, ChordSettings& chord, bool scale_active) {
    min_width(k_panel_menu_min_width);
    chord_menu(ui, chord, scale_active);
}

// Each rectangle is derived from the left edge of the one before it. With `right` 500 and `mid`
// 20, the frame button spans x 472 to 500, the ghost switch 440 to 468, and the Transform button
// ends at 436.
void note_view_buttons(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, float right, float mid) {
    const editors::Palette palette = editors::ui_palette(ui);
    constexpr float gap = 4.0f;
    const Rect frame{ { right - k_view_button_size.x, mid - k_view_button_size.y / 2.0f },
                      { right, mid + k_view_button_size.y / 2.0f } };
    frame_button(view, ui, frame, palette);
    const Rect ghost{ { frame.min.x - gap - k_view_button_size.x, frame.min.y }, { frame.min.x - gap, frame.max.y } };
    ghost_switch(view, ui, ghost, palette);
    // The size is needed first, because this button is placed by its top left corner through
    // ImGui's cursor while its right edge is the fixed one.
    const Vec2 size = transform_menu_button_size(ui);
    ImGui::SetCursorScreenPos({ ghost.min.x - gap - size.x, mid - size.y / 2.0f });
    transform_menu_button(view, ui, context);
}

} // namespace orvella::ui
