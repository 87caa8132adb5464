#pragma once
// The factory presets of the built-in effects: fixed, ordered lists built in
// code, never written to disk. Every call builds new records with the names
// translated at that moment, so a change of interface language shows in the
// next list. A factory preset names only the parameters it sets; applying it
// replaces the insert's whole parameter map, so the others come back to
// their defaults.
//
// Threads: [any] (only the translation catalog is shared, and it is read).

#include <orvella/editors/presets/preset.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** One band of an equalizer preset: the band type's index (0 Bell, 1 Low
    shelf, 2 High shelf, 3 Low cut, 4 High cut, 5 Notch, 6 Band pass, 7 Tilt
    shelf), frequency in Hz, gain in dB and Q. */
struct EqBand {
    float type = 0.0f;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
};

/** Band k of `bands` (from 1) in use with its four values: `bk_used` 1,
    `bk_type`, `bk_freq`, `bk_gain`, `bk_q`.  [any] */
Preset eq_bands_preset(std::string name, std::initializer_list<EqBand> bands);

/** eq_bands_preset, then each pair written over the map in order.  [any] */
Preset eq_preset(std::string name, std::initializer_list<EqBand> bands, std::initializer_list<PresetParam> pairs);

/** Preset::make of the pairs, then `s1` to `s16` from the sixteen characters
    of `pattern`: 1 for "x", 0 for anything else.  [any] */
Preset step_pattern_preset(std::string name, std::initializer_list<PresetParam> pairs, std::string_view pattern);

/** The factory list of a processor identifier (compared byte for byte), in
    table order, names translated; empty for identifiers without one (the
    instruments, the analyzer, the tuner, the trigger, plug-ins, unknown
    text).  [any] */
std::vector<Preset> factory_presets(std::string_view processor_id);

/** factory_presets with "Default" (translated, naming nothing, so applying
    it resets the effect) in front; empty when the processor has no factory
    list.  [any] */
std::vector<Preset> default_preset(std::string_view processor_id);

} // namespace orvella::editors
