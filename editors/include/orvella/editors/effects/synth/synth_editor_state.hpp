#pragma once
// What Kesto-Synth's editor keeps for one insert window between frames, and
// the pieces of its frame that need no window: reading the running
// synthesizer's display values, recognising a factory sound by its
// fingerprint, and the widths and heights its rows are laid out with.
//
// The fingerprint covers the sound, not the playing: it skips the macro
// levels, the arpeggiator's playing switches, the effect sends, volume,
// attack, release, glide, sub and noise, so a factory sound stays recognised
// while those are played with. Each other parameter counts in hundredths
// (round half away from zero, NaN 0, saturating), so a knob nudged by less
// than half a hundredth keeps the match.
//
// Threads: [ui] for the state; the functions: [any].

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/dsp/synth.hpp>
#include <orvella/editors/presets/preset.hpp>
#include <orvella/editors/theme/rgba.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {

class ParamAccess;

/** The colours of the preset categories, by category index mod 13. */
inline constexpr std::array<Rgba, 13> k_category_colours{
    Rgba::rgb(255, 122, 69), Rgba::rgb(255, 205, 64), Rgba::rgb(110, 190, 255), Rgba::rgb(150, 130, 255),
    Rgba::rgb(255, 140, 165), Rgba::rgb(255, 172, 60), Rgba::rgb(105, 230, 160), Rgba::rgb(95, 225, 235),
    Rgba::rgb(205, 140, 255), Rgba::rgb(255, 110, 200), Rgba::rgb(85, 205, 190), Rgba::rgb(245, 95, 115),
    Rgba::rgb(190, 222, 90),
};

/** The editor's views, in tab order. */
enum class SynthView : std::uint8_t {
    Simple = 0,
    Oscillators = 1,
    FilterEnvelope = 2,
    Modulation = 3,
    Effects = 4,
    Macros = 5,
};

/** A stored view as the editor reads it: none is Simple, above 5 is Macros. */
SynthView synth_view_of(std::optional<std::uint64_t> stored) noexcept;

/** The view a screenshot word asks for ("oscillators", "filter",
    "modulation", "effects", "macros"); anything else is Simple. */
SynthView synth_view_of_word(std::string_view word) noexcept;

/** A modulatable knob's screen rectangle (left, top, right, bottom) and its
    `ModTarget` value, for the drop of a dragged source. */
struct KnobDropTarget {
    std::array<float, 4> rect{};
    std::uint64_t target = 0;
};

/** The factory sound the current one matches. */
struct CurrentPreset {
    std::string category;
    std::string name;
    std::uint64_t category_index = 0;
    Rgba colour;

    friend bool operator==(const CurrentPreset&, const CurrentPreset&) = default;
};

/** One factory preset as the editor recognises it. */
struct PresetCatalogEntry {
    std::uint64_t fingerprint = 0;
    CurrentPreset preset;
};

/** One synthesizer insert window's editor memory; the defaults are those of
    a window just opened. */
struct SynthEditorState {
    std::optional<std::uint64_t> keyboard_track;
    std::uint64_t drag_active = 0;
    std::uint64_t drag_source = 0;
    /** (envelope value, stage 0 to 4) while a voice sounds. */
    std::optional<std::pair<float, std::uint64_t>> envelope_view;
    std::vector<float> live_offsets;  // 28 once a frame was drawn
    std::optional<float> voice_value;
    std::array<float, 2> lfo_phases{};
    std::uint64_t voice_count = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> held_keys;  // (key code, note)
    std::vector<KnobDropTarget> drop_targets;
    std::deque<std::vector<float>> history;  // newest first, at most 30
    std::optional<std::vector<PresetCatalogEntry>> catalog;
    std::optional<CurrentPreset> current_preset;
    double last_snapshot_time = 0.0;
    std::int32_t keyboard_base = 48;
    float rest_height = 0.0f;
    float history_scale = 0.02f;
    bool mouse_note_on = false;
    std::uint8_t mouse_note = 0;
    std::uint8_t last_view = 0;
    std::uint8_t last_whole_window = 2;  // 2: never drawn
    bool computer_keyboard = false;
    bool whole_window = false;
    std::uint8_t picture_kind = 255;  // 255: automatic
    std::uint8_t previous_picture_kind = 255;
};

/** The display values the editor reads: how many there are complete, and
    where the live modulation offsets start. */
inline constexpr std::size_t k_synth_display_values = dsp::k_synth_meters;
inline constexpr std::size_t k_synth_live_offsets = dsp::k_synth_targets;
inline constexpr std::size_t k_synth_live_offsets_at = k_synth_display_values - k_synth_live_offsets;

/** Step of a frame that copies the running synthesizer's display values
    into `state`: voice count, the sounding voice's envelope and value, the
    LFO phases and the 28 live offsets. A shorter list reads as far as it
    goes, the rest as 0; without a voice count there is no voice. */
void read_display_values(SynthEditorState& state, std::span<const float> values);

/** A value in hundredths as the fingerprint counts it. */
std::int64_t fingerprint_hundredths(float value) noexcept;

/** Whether the fingerprint passes over the parameter. */
bool fingerprint_skips(std::string_view id) noexcept;

/** The fingerprint of the sound whose values are `values`, in the order of
    `descriptor`'s parameters (a shorter list counts 0 for the rest).
    Allocates nothing. */
std::uint64_t synth_fingerprint(const dsp::ProcessorDescriptor& descriptor, std::span<const float> values) noexcept;

/** The fingerprint of a preset: its own values, each parameter it lacks at
    its default. */
std::uint64_t preset_fingerprint(const dsp::ProcessorDescriptor& descriptor, const Preset& preset);

/** The catalogue of `presets` in their order, those without a category
    left out; categories are numbered in order of first appearance. */
std::vector<PresetCatalogEntry> build_preset_catalog(const dsp::ProcessorDescriptor& descriptor,
                                                     const std::vector<Preset>& presets);

/** The first entry with `fingerprint`, or none. */
const CurrentPreset* match_preset(std::span<const PresetCatalogEntry> catalog, std::uint64_t fingerprint) noexcept;

/** The widths of a row of three columns in a `width` wide container: two
    wide ones, then a narrow one, 8 points apart. */
std::array<float, 3> synth_column_widths(float width) noexcept;

/** The width of each of the Macros view's four cards. */
float macro_card_width(float width) noexcept;

/** The height of the Macros view's cards: room for the longest list of
    slots in use that one macro drives, plus one. */
float macro_card_height(const ParamAccess& params);

} // namespace orvella::editors
