#pragma once
/** The contents of Kesto-Synth's section cards: the rows of knobs that end
    most cards, the two LFO cards, the oscillator cards and the wavetable
    cards of the Oscillators view.

    - A knob table says, column by column, which parameter a card edits,
      under which caption and with which control; `knob_row` splits the
      card's width into equal columns and draws one table in them.
    - The LFO card: its shape buttons with the live wave and the sounding
      voice's phase, then rate or note value, depth, Sync and Retrigger.
    - The oscillator card's top row: its title, five wave buttons and a
      small animated picture of its wave, level and unison.
    - The wavetable card: the table's choice, the file row of the user's own
      WAV file, the table's frames in depth with the position highlighted,
      and the Position knob; for an oscillator playing another wave, the
      help text and the offer to play it. The card always looks dark.
    - `wavetable_for_slot`: the table of the user's file, decoded once per
      file version into a process-wide cache, for drawing only (the engine
      loads the synthesizer's own copy).

    Nothing here keeps state between frames but that cache: every value is
    read from the host in the frame that draws it and every change is
    written through it at once, as an undo step.

    Interface thread only, inside a frame.  [ui] */

#include "orvella/dsp/wavetable.hpp"
#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::ui {

class FileDialogs;
class InsertParamHost;

/** The knob rows of the cards, by the card they end. */
enum class KnobTable : std::uint8_t {
    Filter,
    Output,
    Envelope,
    Bend,
    Playing,
    Effects,
    EffectsExpert,
    SubNoise,
    FmRing,
    Envelope2,
    Oscillator,
    Macros,
    SubNoiseBig,
    Arpeggiator,
};

/** What the knobs of a row read besides the host: the Expert switch, the
    mono flag (`mode` at 0.5 or more), the card colour of plain knobs and,
    for `Oscillator`, which oscillator (1 or 2). */
struct KnobRowInputs {
    bool expert = false;
    bool mono = false;
    editors::Rgba card_colour;
    int oscillator = 1;
};

/** The number of columns `table` shows.  [any] */
std::size_t knob_table_columns(KnobTable table, bool expert) noexcept;

/** The parameter of column `column` of `table`, empty for a macro column
    or one beyond the table.  [any] */
std::string_view knob_table_param(KnobTable table, std::size_t column, const KnobRowInputs& inputs) noexcept;

/** The x offset and width of column `index` of `count` columns `spacing`
    apart over `width`: (width − spacing (count − 1)) / count each.  [any] */
struct ColumnSpan {
    float x = 0.0f;
    float width = 0.0f;
};
ColumnSpan knob_column_span(float width, std::size_t count, float spacing, std::size_t index) noexcept;

/** A child area at the cursor `width` wide and as high as its content,
    at least `least_height`: the content's height is measured as it is
    drawn and taken from the next frame on (a change asks for that frame).
    The height given to the child.  [ui] */
float fitted_child(editors::Ui& ui, const char* id, float width, float least_height,
                   const std::function<void()>& content);

/** `count` child areas side by side over the width left, the container's
    horizontal item spacing apart, each as high as the tallest content, a
    fresh id per column; `column(i)` draws column i, its content centred in the
    column when it reports its width (none: drawn from the left).  [ui] */
void knob_columns(editors::Ui& ui, std::size_t count,
                  const std::function<void(std::size_t, float column_width)>& column);

/** The card's knob row of `table`: spacing 2 points, then its columns.  [ui] */
void knob_row(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state, KnobTable table,
              const KnobRowInputs& inputs);

/** The value of LFO shape `shape` at phase `t` (0 to 1), 1 at the top; a
    shape above 5 is a sine. `closing_value` is the one of the line's last
    point.  [any] */
float lfo_shape_value(std::uint64_t shape, float t) noexcept;
float lfo_closing_value(std::uint64_t shape) noexcept;

/** The LFO colours, LFO 1 then LFO 2.  [any] */
editors::Rgba lfo_colour(int lfo) noexcept;

/** The top row of LFO `lfo`'s card: its source chip, six shape buttons
    and the live display of the wave and the sounding voice's phase.  [ui] */
void lfo_shape_picker(editors::Ui& ui, int lfo, InsertParamHost& host, editors::SynthEditorState& state);

/** The lower row of LFO `lfo`'s card: Rate (or the note value while
    synced), Depth in Expert, Sync and Retrigger.  [ui] */
void lfo_controls(editors::Ui& ui, int lfo, InsertParamHost& host, editors::SynthEditorState& state,
                  editors::Rgba card_colour, bool expert);

/** The oscillator wave `wave` (0 Saw, 1 Square, 2 Sine, 3 Triangle) at
    phase `t`, 1 at the top; for the wavetable (4) the sample of `frame` at
    t, 0 without one.  [any] */
float oscillator_wave_value(std::uint64_t wave, float t, std::span<const float> frame) noexcept;

/** The five wave buttons of the parameter `wave_id`, `current` selected;
    a click writes its wave and ends the gesture.  [ui] */
void wave_buttons(editors::Ui& ui, std::uint64_t current, InsertParamHost& host, std::string_view wave_id);

/** The identifiers of one oscillator's parameters. */
struct OscillatorIds {
    std::string_view wave;
    std::string_view voices;
    std::string_view level;
    std::string_view table;
    std::string_view position;
    int number = 1;
};
/** Oscillator 1's (`wave`, `osc1_voices`, ...) or 2's.  [any] */
OscillatorIds oscillator_ids(int oscillator) noexcept;

/** The top row of an oscillator card: `title` in `title_colour`, the wave
    buttons and the animated picture of the wave.  [ui] */
void oscillator_section(editors::Ui& ui, std::string_view title, editors::Rgba title_colour,
                        InsertParamHost& host, const OscillatorIds& ids);

/** The fill of the wavetable cards in every theme.  [any] */
inline constexpr editors::Rgba k_screen_card_fill = editors::Rgba::rgb(12, 16, 22);

/** The content of wavetable card `column` (0 or 1, oscillator column + 1).
    `dialogs` may be null: the file row then has no "Load…".  [ui] */
void wavetable_card(editors::Ui& ui, int column, InsertParamHost& host, editors::SynthEditorState& state,
                    FileDialogs* dialogs);

/** The help card that stands beside the wavetable cards without Expert.  [ui] */
void wavetable_help_card(editors::Ui& ui);

/** The table oscillator `slot` (1 or 2) draws from its file slot: none
    without a file, for a file that cannot be read or holds fewer than 2048
    samples. Decodes at most 256 frames of the first channel, once per
    file version (path, size and modification time).  [ui] */
dsp::SharedWavetable wavetable_for_slot(const InsertParamHost& host, std::size_t slot);

/** The table of the file at `path`, through the same cache.  [ui] */
dsp::SharedWavetable wavetable_of_file(const std::filesystem::path& path);

/** A synthesizer switch: `led_toggle` on at 0.5 or more (off for a
    missing parameter, which is never written); a click writes the other
    state. `label` and `hover` are translated here.  [ui] */
void synth_toggle(editors::Ui& ui, InsertParamHost& host, std::string_view id, std::string_view label,
                  std::string_view hover);

/** A section heading: `text` translated, in the secondary text colour.  [ui] */
void section_heading(editors::Ui& ui, std::string_view text);

/** The header rows of the cards: the voice mode, the Controller's MPE
    switch, "Sub and noise" with its octave, "Osc 2 → Osc 1" with Sync and
    the arpeggiator's On and Hold.  [ui] */
void voice_mode_row(editors::Ui& ui, InsertParamHost& host);
void controller_row(editors::Ui& ui, InsertParamHost& host);
void sub_noise_header(editors::Ui& ui, InsertParamHost& host);
void sync_header(editors::Ui& ui, InsertParamHost& host);

/** The voice card's knobs: Glide, and with `count` 3 Stereo and Drift.  [ui] */
void voice_knobs_row(editors::Ui& ui, std::size_t count, InsertParamHost& host, editors::SynthEditorState& state);

/** The arpeggiator card: its header row and its four knobs in
    `knob_colour`.  [ui] */
void arpeggiator_card(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state,
                      editors::Rgba knob_colour);

/** The fill of a routing card of `source`: its colour at 12 %; a source
    beyond 1 to 6 takes the default colour's.  [any] */
editors::Rgba routing_card_fill(std::uint64_t source) noexcept;

/** The drop-down width of a routing card `width` wide.  [any] */
float routing_drop_down_width(float width) noexcept;

/** The routing list of the Modulation view: the heading "LFOs, envelope
    and playing", then the slots moved by sources 1 to 6 in slot order, two
    cards to a row.  [ui] */
void routing_list(editors::Ui& ui, InsertParamHost& host);

/** The oscillator's Wave choice that plays its wavetable. */
inline constexpr std::uint64_t k_wavetable_wave = 4;

/** `r` moved in by `x` at the left and right and `y` at the top and
    bottom.  [any] */
inline editors::Rect inset(editors::Rect r, float x, float y) {
    return editors::Rect{ { r.min.x + x, r.min.y + y }, { r.max.x - x, r.max.y - y } };
}

/** The parameter's value, 0 when the host has no such parameter.  [ui] */
inline float param_or_zero(const InsertParamHost& host, std::string_view id) {
    return host.index_of(id) ? host.get(id) : 0.0f;
}

} // namespace orvella::ui
