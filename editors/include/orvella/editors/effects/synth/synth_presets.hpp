#pragma once
// Kesto-Synth's factory presets. Each is a few short lines of preset text
// (a settings line of key=value words, a routings line of "source>target
// amount" pieces, four macro lines "Name[@start]: target amount, ..."),
// turned into a complete `Preset` of the "synth" parameters whenever a
// preset list is built, so the names follow the interface language of the
// moment. Macro lines also rebase what they move: a macro that raises a
// parameter starts where the settings line put it, and the parameter itself
// goes to zero, so the sound is unchanged until the macro is turned.
//
// The texts are the program's own: a line that breaks the language is a
// defect, and parsing it stops the program with a message naming the preset.
//
// Threads: [any]; only the processor registry and the translation catalog
// are shared, and both are only read. The preset menus call it on the
// interface thread, the preset lookups from wherever they are asked.

#include <orvella/editors/presets/preset.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** One factory preset in preset text. */
struct SynthPreset {
    std::string name;                  ///< "Category: name", already translated
    std::string_view settings;         ///< key=value words
    std::string_view routings;         ///< "source>target amount" pieces, may be empty
    std::array<std::string_view, 4> macros; ///< macros 1 to 4 in order
};

/** The preset of one entry: its name and the parameters its text sets or
    its macros rebase, no state. A defective text stops the program.  [any] */
Preset parse_synth_preset(const SynthPreset& entry);

/** The 86 factory presets of "synth": "Init" (no values, so choosing it
    resets the synthesizer) then the 85 sounds in table order, names
    translated at the call. Built anew at every call.  [any] */
std::vector<Preset> synth_presets();

} // namespace orvella::editors
