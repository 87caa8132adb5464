#pragma once
// The EQ's curve canvas: what it paints each frame, in layer order, and
// how it answers the pointer. The painting is rebuilt from the values, the
// meters and the selection every frame; only the spectrum hold lives on in
// the editor state.
//
// Threads: [ui], inside a frame (the texts and the hovered band: [any]).

#include "text/note_names.hpp"
#include <orvella/editors/effects/eq/eq_model.hpp>

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** The canvas's height; its width is the area's, at least 600. */
inline constexpr float eq_canvas_height = 340.0f;
inline constexpr float eq_canvas_min_width = 600.0f;

/** What the band layers of one frame draw from. */
struct EqCanvasFrame {
    EqAxes axes;
    Palette palette;
    std::span<const float> values;  // the whole parameter list
    const EqUsedBands& used;
    std::span<const float> dynamic_gains;  // 16, dB
    std::span<const Vec2> handles;  // one per band of `used`
    std::size_t selected = 0;
    std::optional<std::size_t> hovered;  // a band index
    double rate_hz = 1.0;
};

/** The rounded well, the frequency lines with their labels and the level
    lines of the display range (0 dB brighter). */
void paint_eq_backdrop(Painter& p, const EqAxes& axes, const Palette& pal, std::size_t db_range);

/** The input line (In + out with a full meter list), the hold line (which
    is raised to the output spectrum here first) and the filled output
    spectrum (unless the analyzer is off). */
void paint_eq_spectra(Painter& p, Rect rect, const Palette& pal, std::span<const float> meters,
                      std::size_t analyzer, std::optional<std::vector<float>>& hold);

/** Each band's filled area (not bypassed), the selected band's line, the
    total response, then the handles or the empty hint. */
void paint_eq_curves(Painter& p, const EqCanvasFrame& f);

/** The frequency, note and level under the pointer, with a line at it. */
void paint_eq_readout(Painter& p, const EqAxes& axes, const Palette& pal, Vec2 pointer);

/** "C#3"-style name of the note nearest to `freq_hz` (A4 = 440 Hz).  [any] */
std::string eq_note_name(float freq_hz);

/** "1.00 kHz  B5  +3.0 dB".  [any] */
std::string eq_readout_text(float freq_hz, float level_db);

/** The band in use whose handle is nearest to `pointer` within 18 px, the
    earlier on a tie; none without a pointer.  [any] */
std::optional<std::size_t> eq_hovered_band(const EqUsedBands& used, std::span<const Vec2> handles,
                                           std::optional<Vec2> pointer) noexcept;

/** The hover text of band `band`: "Band 3: Bell, 1.00 kHz, +3.0 dB, Q 0.71"
    and the gesture line under it (translated).  [ui] */
std::string eq_band_tooltip(const ParamAccess& params, std::size_t band, const dsp::EqBand& b);

/** The canvas's answer to the pointer this frame: drags through `set`
    (Ctrl: Q), the wheel over a band, clicks, double-clicks and the band
    menu, with `values` read this frame. */
void eq_canvas_gestures(Ui& ui, Response& canvas, ParamAccess& params, EqEditorState& state,
                        const EqCanvasFrame& f);

} // namespace orvella::editors
