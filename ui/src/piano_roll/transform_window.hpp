#pragma once
/** The transform window of the note editor: a transformation chosen from a
    menu is previewed on copies of the notes while its settings panel is
    open, then applied as one undo step named after it or dropped; the
    Transform menus that start a preview, with the quick transform rows
    that apply at once.  [ui] unless marked otherwise. */
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/transform.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

inline constexpr float k_transform_panel_width = 270.0f;
inline constexpr float k_transform_menu_min_width = 240.0f;

/** Puts a preview of `params` in the view's slot, replacing any there: the
    context's notes copied, targeting the selection, or every note when
    none is selected. The project and the history stay as they are.  [any] */
void begin_note_transform(PianoRollView& view, TransformParams params, const NoteEditContext& context);

/** The preview's result with the context's tempo and rate, at offset 0
    (the context's starts are timeline positions), in the view's scale.  [any] */
TransformResult preview_result(const TransformPreview& preview, const NoteEditContext& context,
                               const ScaleSetting& scale);

/** A share 0..1 as a whole percentage, exact halves to the even neighbour:
    0.125 → "12 %".  [any] */
std::string percent_text(double value);

/** The seed "Another draw" gives: s × 1103515245 + 12345 on 32 bits, 1
    instead of 0.  [any] */
std::uint32_t next_seed(std::uint32_t seed) noexcept;

/** Where the settings panel sits: 270 px wide, its top left corner 300 px
    left of the grid's right edge and 10 px below its top.  [any] */
editors::Vec2 transform_panel_corner(editors::Rect grid) noexcept;

/** What the panel's buttons asked for in one frame. */
struct PanelChoice {
    bool apply = false;
    bool cancel = false;
};

/** The settings panel at the layout cursor: name and target count, help,
    the kind's controls (editing `params` in place), "Apply", "Cancel" and
    the hint line.  [ui] */
PanelChoice transform_panel(editors::Ui& ui, TransformParams& params, std::size_t target_count, bool has_scale);

/** The canvas's part of a frame with a preview: takes it out of the slot,
    shows the panel near the grid's top right, then applies it (Enter while
    the view takes the keys and no field holds the keyboard, or "Apply"),
    drops it ("Cancel", or Escape without modifiers) or puts it back.  [ui] */
void transform_window(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, editors::Rect grid);

/** The ten transformation rows of a menu, each starting its preview with
    fresh defaults whose grid fields take `grid_step` beats.  [ui] */
void note_transform_menu(editors::Ui& ui, PianoRollView& view, const NoteEditContext& context, double grid_step);

/** The six quick transform rows, each applied at once as one undo step.  [ui] */
void quick_transform_items(editors::Ui& ui, PianoRollView& view);

/** The tool bar's Transform menu: at least 240 px wide, the ten rows, a
    separator and the quick rows.  [ui] */
void transform_popup_menu(editors::Ui& ui, PianoRollView& view, const NoteEditContext& context, double grid_step);

/** The tool bar's "Transform ⏷" button with its menu.  [ui] */
void transform_menu_button(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context);

/** The size `transform_menu_button` takes, for rows laid out from the
    right.  [ui] */
editors::Vec2 transform_menu_button_size(editors::Ui& ui);

} // namespace orvella::ui
