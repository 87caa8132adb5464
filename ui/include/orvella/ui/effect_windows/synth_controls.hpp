#pragma once
/** The shared controls and pictures of Kesto-Synth's editor, each drawn at the layout
    cursor and writing through the insert's parameter access:

    - the parameter columns: a caption over a choice, or a caption, a knob
      and its value text in a column as wide as the widest of them, whose
      right-click menu ends with the "Modulate by" submenu;
    - the modulation slot row: source, target, amount and "✕";
    - the Filter card's body (heading, type, the response curve with a dot
      at the cutoff the sounding voice uses) and the Envelope card's body
      (heading, the envelope's picture with three handles and a dot where
      the sounding voice's envelope is).

    Nothing here keeps state between frames: values come from the access
    each frame, the menus' open state is the toolkit's, and a handle's drag
    is the toolkit's active item.

    Interface thread only, inside a frame.  [ui] */

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/controls/param_access.hpp"
#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace orvella::ui {

class InsertParamHost;

/** What a knob's "Modulate by" submenu holds and where its choice goes:
    `sources` draws the submenu's body and answers the source clicked, if
    any; the source chosen is left in `chosen` (none leaves it as it was;
    a null `chosen` drops it). */
struct ModulationContext {
    std::function<std::optional<editors::ModSource>(editors::Ui&)> sources;
    std::optional<editors::ModSource>* chosen = nullptr;
};

/** One entry "Modulate by" of a knob's right-click menu; its submenu is
    `context.sources`, and a source chosen there closes the whole menu.  [ui] */
void modulate_by_menu(editors::Ui& ui, const ModulationContext& context);

/** A heading line of a synthesizer card: `text` in 11.5-point proportional
    type in `colour`, sensing nothing.  [ui] */
void small_text_job(editors::Ui& ui, std::string_view text, editors::Rgba colour);

/** A choice parameter's column: `caption` in the muted caption colour over
    `choice_param`.  [ui] */
void synth_column_choice(editors::Ui& ui, editors::ParamAccess& access, std::string_view id,
                         std::string_view caption);

/** A knob parameter's column (`param_knob`: logarithmic travel for "Hz" and
    "ms" above 0, bipolar below and above 0), its menu the MIDI learn rows
    and then "Modulate by". The knob's response, none for an identifier the
    access lacks.  [ui] */
editors::Response synth_column_knob(editors::Ui& ui, editors::ParamAccess& access, std::string_view id,
                                    std::string_view caption, float diameter, editors::Rgba accent,
                                    const ModulationContext& modulation);

/** `content` in a column `width` wide whatever its own width, so that
    columns side by side keep their centres.  [ui] */
void synth_column_fixed(float width, const std::function<void()>& content);

/** One parameter column: `synth_column_choice` for a parameter with
    choices, else `synth_column_knob` in `synth_column_fixed` of the knob
    column's width. Nothing for an identifier the access lacks.  [ui] */
void synth_param_column(editors::Ui& ui, editors::ParamAccess& access, std::string_view id,
                        std::string_view caption, float diameter, editors::Rgba accent,
                        const ModulationContext& modulation);

/** The "✕" of a routing row: a small button with the hover text "Remove";
    its response, `clicked` set on a click.  [ui] */
editors::Response remove_cross(editors::Ui& ui);

/** Modulation slot `slot` (from 1) of the synthesizer behind `host`, whose
    source is `source`: the source's dot, the source choice, "→", the target
    choice, the amount in % and "✕", which sets the source and the amount to
    0 as one undo step and leaves the target. Laid out by the caller. The
    two drop-downs share what the row's other items leave, at least 72
    points each, unless `choice_width` fixes them.  [ui] */
void mod_slot_row(editors::Ui& ui, std::uint64_t source, InsertParamHost& host, std::uint64_t slot,
                  std::optional<float> choice_width = std::nullopt);

/** `mod_slot_row` in a left-to-right row as wide as the space left and one
    control high.  [ui] */
void mod_slot_row_frame(editors::Ui& ui, std::uint64_t source, InsertParamHost& host, std::uint64_t slot);

/** The cutoff the sounding voice uses, when the engine reports one. */
struct LiveCutoff {
    bool present = false;
    float hz = 0.0f;
};

/** The amplitude envelope of the sounding voice, when the engine reports
    one: its level 0 to 1 and its stage (1 attack, 2 decay, 3 sustain, any
    other release). */
struct LiveEnvelope {
    bool present = false;
    float level = 0.0f;
    std::uint32_t stage = 0;
};

/** The rows' live inputs from what the editor read of the frame's display
    values: the sounding voice's cutoff and its envelope (level and stage),
    none while no voice sounds.  [any] */
LiveCutoff live_cutoff(const editors::SynthEditorState& state) noexcept;
LiveEnvelope live_envelope(const editors::SynthEditorState& state) noexcept;

/** The background and curve colours of the two pictures for the light or
    dark mode: a stored theme of that mode gives its well (moved 82 %
    toward white in light mode) and accent.  [any] */
struct PictureColours {
    editors::Rgba background;
    editors::Rgba curve;
};
PictureColours synth_picture_colours(bool dark);

/** The Filter card's body: the heading "Filter", the type choice and the
    response curve over the space left, 40 points high, following `live`
    when it reports a cutoff above 0, else "cutoff".  [ui] */
void synth_filter_row(editors::Ui& ui, editors::Rgba heading, InsertParamHost& host, LiveCutoff live);

/** The Envelope card's body: the heading "Envelope" and the envelope's
    picture over the space left, 40 points high, whose handles drag attack,
    decay with sustain, and release, one undo step a drag; the dot of `live`
    when it reports one.  [ui] */
void synth_envelope_row(editors::Ui& ui, editors::Rgba heading, InsertParamHost& host, LiveEnvelope live);

} // namespace orvella::ui
