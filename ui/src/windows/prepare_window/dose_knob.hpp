#pragma once
/** The Express Mix settings' own controls: the dose knob, a 270-degree arc
    over 0..1 with its usual dose marked on the scale, in its framed cell of
    the Mix page or its compact column of the one-track band; and the
    intensity slider, a full-width row over 0..100 %. They keep no state of
    their own: the values are the settings', the drags the toolkit's under
    each control's key.  [ui] */

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What one dose control shows and edits. */
struct DoseDefinition {
    std::string_view label{};
    /** Unique among the window's knobs: the knob's identity is ("knob", key). */
    std::string_view key{};
    editors::Rgba colour{};
    float usual = 0.5f;
    std::string (*words)(float) = nullptr;
    std::string description{}; ///< translated; the page's cells only
    float* target = nullptr;
};

/** A control's outcome in one frame: the value moved (NaN on either side
    counts), and the change came to rest (not dragged, or its drag let go). */
struct DoseOutcome {
    bool changed = false;
    bool settled = false;
};

/** The knob at the layout cursor, `size` square: its new value, clamped to
    0..1, and its response.  [ui] */
struct KnobTurn {
    float value = 0.0f;
    editors::Response response{};
};
KnobTurn dose_knob(editors::Ui& ui, const editors::Palette& palette, const DoseDefinition& dose, float value,
                   float size);

/** The tick that marks the usual dose: round(usual × 10), halves away
    from zero.  [any] */
int usual_dose_tick(float usual) noexcept;

/** The points of the value arc at radius `radius` around `centre`; empty at
    0.005 or less.  [any] */
std::vector<editors::Vec2> dose_arc_points(editors::Vec2 centre, float radius, float value);

/** The framed cell of the Mix page, `width` wide.  [ui] */
DoseOutcome dose_cell(editors::Ui& ui, const editors::Palette& palette, const DoseDefinition& dose, float width);

/** The 104-high column of the one-track band, `width` wide.  [ui] */
DoseOutcome dose_column(editors::Ui& ui, const editors::Palette& palette, const DoseDefinition& dose, float width);

/** The intensity row, full width and 26 high, over `percent` (0..100),
    tinted with `style`; its response, marked changed when the value
    moved.  [ui] */
editors::Response intensity_slider(editors::Ui& ui, const editors::Palette& palette, std::string_view label,
                                   std::string_view key, float& percent, editors::Rgba style);

/** `text` broken at spaces into lines no wider than `width` in `font` (a
    word longer than the width stands alone on its line).  [ui] */
std::vector<std::string> wrapped_lines(const editors::FontTable& fonts, std::string_view text, float width,
                                       editors::FontId font);

/** Paints the wrapped lines of `text` from `at` down, one line height
    apart; the height they take.  [ui] */
float paint_wrapped(editors::Painter& painter, const editors::FontTable& fonts, editors::Vec2 at, std::string_view text,
                    float width, editors::FontId font, editors::Rgba colour);

/** A horizontal gradient over `rect` closed by a half disc at each end.  [ui] */
void gradient_capsule(editors::Painter& painter, editors::Rect rect, editors::Rgba left, editors::Rgba right);

} // namespace orvella::ui
