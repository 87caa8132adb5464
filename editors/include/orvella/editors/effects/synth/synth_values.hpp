#pragma once
// The value lists of Kesto-Synth's modulation routings and macros, and the
// note values of its tempo-synced controls. Routings and macros are plain
// parameters of the "synth" insert (sixteen slots of source, target and
// amount; four macros of level and name), so they are saved, undone,
// automated and set by presets like any other; these lists say what their
// stored values mean.
//
// Display names are the registry's English choice labels (translate with
// `tr` when showing them) and stay valid for the whole process. A stored
// value comes from a project or an automation lane and is only known to be
// a finite float, so every lookup by stored value checks the table's bounds:
// a source beyond the list takes the default colour, a target beyond it is
// no target, a macro name beyond it is "Auto".
//
// Threads: [any]; the first call reads the processor registry, which builds
// itself once.

#include <orvella/editors/theme/rgba.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::editors {

inline constexpr std::size_t k_synth_mod_slots = 16;
inline constexpr std::size_t k_synth_macros = 4;
inline constexpr std::size_t k_mod_source_count = 11;
inline constexpr std::size_t k_mod_target_count = 28;
inline constexpr std::size_t k_macro_name_count = 56;
inline constexpr std::size_t k_note_value_count = 15;

/** The stored value of a `mod{n}_source`. */
enum class ModSource : std::uint8_t {
    None = 0,
    Lfo1 = 1,
    Lfo2 = 2,
    Envelope2 = 3,
    Velocity = 4,
    ModWheel = 5,
    Pressure = 6,
    Macro1 = 7,
    Macro2 = 8,
    Macro3 = 9,
    Macro4 = 10,
};

/** The colour of every source that has none of its own (the macros, None,
    a stored value beyond the list). */
inline constexpr Rgba k_default_source_colour = Rgba::rgb(235, 200, 80);

struct ModSourceInfo {
    std::string_view name; ///< English display name ("Envelope 2")
    Rgba colour;           ///< opaque; chips, knob arcs and drag feedback
    /** The mod wheel and the macros; the other sources belong to one note
        and never move a whole-instrument target. */
    bool moves_whole_instrument = false;
};

struct ModTargetInfo {
    std::string_view name; ///< English display name ("Filter envelope")
    /** The parameters whose knob shows and edits this target, empty for a
        target reached only through macro cards and presets. "Detune" has
        two (`detune`, `osc2_detune`). */
    std::array<std::string_view, 2> knobs{};
    bool whole_instrument = false; ///< 15 to 24: the instrument's, not a note's
};

/** A choice parameter's stored value as the synthesizer reads it: rounded
    half away from zero; negative and NaN read 0, a value beyond the
    unsigned 64-bit range the largest one. Not limited to any list.  [any] */
std::uint64_t stored_choice(float value) noexcept;

/** The eleven sources in value order.  [any] */
std::span<const ModSourceInfo, k_mod_source_count> mod_sources();

/** The source of a stored value, or none beyond the list.  [any] */
std::optional<ModSourceInfo> mod_source(float stored);

/** A source's colour by stored value; beyond the list the default.  [any] */
Rgba mod_source_colour(float stored);

/** The 28 targets in value order.  [any] */
std::span<const ModTargetInfo, k_mod_target_count> mod_targets();

/** The target of a stored value, or none beyond the list (a slot holding
    it is skipped).  [any] */
std::optional<ModTargetInfo> mod_target(float stored);

/** False exactly for a note source (0 to 6 except the mod wheel) moving a
    whole-instrument target; values beyond either list are refused too.
    [any] */
bool routing_allowed(std::uint64_t source, std::uint64_t target) noexcept;

/** The 56 macro names in value order, 0 "Auto" first.  [any] */
std::span<const std::string_view, k_macro_name_count> macro_names();

/** The English macro name of a stored value; beyond the list "Auto".  [any] */
std::string_view macro_name(float stored);

/** The index of an English macro name, compared exactly, or none.  [any] */
std::optional<std::size_t> find_macro_name(std::string_view name);

/** "mod{n}_source", "mod{n}_target", "mod{n}_amount" for slot n (1 to 16).
    [any] */
std::string mod_source_id(std::size_t slot);
std::string mod_target_id(std::size_t slot);
std::string mod_amount_id(std::size_t slot);

/** "macro{n}" and "macro{n}_name" for macro n (1 to 4).  [any] */
std::string macro_id(std::size_t macro);
std::string macro_name_id(std::size_t macro);

/** One note value of `lfo1_note`, `lfo2_note`, `arp_note` and
    `fx_delay_note`; its stored value is its place in `note_values`. */
struct NoteValue {
    std::string_view label; ///< display text ("1/16 T")
    float beats = 0.0f;     ///< length in quarter notes
};

/** The fifteen note values in stored order ("1 bar" at 11, "2 bars" last),
    as the tempo-sync divisions list them.  [any] */
std::span<const NoteValue, k_note_value_count> note_values();

/** The stored value of a preset word: a display text with its spaces left
    out ("1/16T", "1bar"), compared exactly; none for any other text.
    [any] */
std::optional<std::size_t> note_value_from_word(std::string_view word);

/** The linear magnitude of the synthesizer's filter of `type` (the stored
    `filter_type`: 0 low-pass 12 dB, 1 low-pass 24 dB, 2 ladder, 3 high-pass,
    4 band-pass, 5 and above notch) at `frequency`, with the damping `g`
    (2 x max(1 - 0.95 k, 0.05)) and the resonance fraction `k` (resonance /
    95), which only the ladder's gain takes. Every denominator is kept at
    1e-6 or above, so a frequency at a notch gives 0, never NaN.  [any] */
float filter_response(float frequency, float cutoff, std::uint64_t type, float g, float k) noexcept;

} // namespace orvella::editors
