#pragma once
// The rotary knob and its binding to processor parameters. `knob_core` turns
// a value by vertical drag (150 points for the whole range, 1000 with Shift),
// the wheel (2 % a frame, 0.2 % with Shift; the wheel is left for the
// enclosing scroll area) and a double click to the default. `param_knob`
// places a captioned knob for a parameter named by identifier, working on
// the normalised travel 0..1 (logarithmic for "Hz" and "ms" above 0), and
// hands every frame to the ParamAccess, which owns the undo gesture; knobs
// never call `edit_done`. `format_param_value` is the one text form of a
// parameter value. Nothing here keeps state between frames.
//
// Threads: [ui], inside a frame (the mapping and formatting: [any]).

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>

namespace orvella::editors {

struct KnobResponse {
    /** The value differs from the one passed in (NaN on either side counts). */
    bool changed = false;
    float value = 0.0f;
    Response response;
};

/** A knob `diameter` square; requires min < max. `bipolar` starts the value
    arc at the top. A double click returns `default_value` unclamped. */
KnobResponse knob_core(Ui& ui, bool bipolar, Rgba arc_color, float value, float min, float max,
                       float default_value, float diameter);

/** Track arc, value arc, body and pointer of a knob at `normalized` (clamped
    to 0..1) travel. */
void paint_knob(Painter& painter, Rect rect, bool bipolar, Rgba arc_color, const Palette& palette, bool hovered,
                float normalized);

/** Knob travel of a value; not clamped.  [any] */
float param_to_normalized(const dsp::ParamSpec& spec, float value);
/** Value of a knob travel; not clamped.  [any] */
float param_from_normalized(const dsp::ParamSpec& spec, float normalized);

/** The display text of a value: the choice's translated text, else the
    number formatted by the unit ("1.00 kHz", "+3.0 dB", "-7 st").  [any] */
std::string format_param_value(const dsp::ParamSpec& spec, float value);

/** A caption, a knob and the value text in a centred column as wide as the
    widest of them; a choice parameter gets its caption and `choice_param`
    instead; an unknown identifier draws nothing. `extra` adds rows below the
    MIDI learn entries of the knob's right-click menu. The knob's response,
    its tooltip included (empty when no knob was drawn). */
Response param_knob(Ui& ui, ParamAccess& access, std::string_view id, std::string_view caption, float diameter,
                    Rgba arc_color, const ExtraMenu& extra = no_extra_menu());

/** The width of `param_knob`'s column for a knob parameter showing
    `value`: the widest of the diameter + 18, the caption + 6 and the value
    texts at the minimum, the maximum and `value` + 6. */
float knob_column_width(const Ui& ui, const dsp::ParamSpec& spec, float value, std::string_view caption,
                        float diameter);

/** `param_knob` in a column of diameter + 18 whose caption and value wrap. */
void param_knob_compact(Ui& ui, ParamAccess& access, std::string_view id, std::string_view caption,
                        float diameter, Rgba arc_color);

} // namespace orvella::editors
