/*
 * Builds the trigger's ready-made settings as a fresh list on each call, every entry a translated
 * name with the parameter values it sets.
 */
#include "orvella/ui/effect_windows/trigger_presets.hpp"

#include "orvella/editors/text/translation.hpp"

#include <string>

namespace orvella::ui {

std::vector<editors::Preset> drum_trigger_presets() {
    using editors::Preset;
    // Names are looked up when the list is built, so a list kept by a caller keeps the wording of
    // that moment.
    const auto name = [](std::string_view english) { return std::string(editors::tr(english)); };
    // Each preset sets the drum first and then a sound for that same drum, along with both blends,
    // "amount" and "room". None picks kick 6 or snare 7, the choices that stand for the user's own
    // file, so no preset relies on one being loaded.
    return {
        Preset::make(name("Kick: Reinforce"), { { "kind", 0 }, { "kick", 0 }, { "amount", 35 }, { "room", 15 },
                                                { "level", -3 } }),
        Preset::make(name("Kick: Replace"), { { "kind", 0 }, { "kick", 2 }, { "amount", 100 }, { "room", 25 } }),
        Preset::make(name("Kick: Big and open"), { { "kind", 0 }, { "kick", 3 }, { "amount", 60 }, { "room", 40 },
                                                   { "level", -3 } }),
        Preset::make(name("Kick: Fast double pedal"),
                     { { "kind", 0 }, { "kick", 5 }, { "amount", 70 }, { "tolerance", 85 }, { "dynamics", 35 },
                       { "room", 10 }, { "level", -3 } }),
        Preset::make(name("Snare: Reinforce"), { { "kind", 1 }, { "snare", 1 }, { "amount", 35 }, { "room", 20 } }),
        Preset::make(name("Snare: Replace"), { { "kind", 1 }, { "snare", 2 }, { "amount", 100 }, { "room", 30 },
                                               { "level", -4 } }),
        Preset::make(name("Snare: In the room"), { { "kind", 1 }, { "snare", 6 }, { "amount", 60 }, { "room", 75 },
                                                   { "level", -2 } }),
        Preset::make(name("Snare: Tight and dry"), { { "kind", 1 }, { "snare", 3 }, { "amount", 50 }, { "room", 0 },
                                                     { "decay", 60 }, { "level", -3 } }),
    };
}

} // namespace orvella::ui
