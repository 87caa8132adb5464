#pragma once
/** The drum machine's 38 factory kits: named presets of the processor
    "drums" that turn the sixteen pads and the kit effects into a typical
    kit of a genre. A kit holds a common base, the model and the delay send
    of every pad, then its own settings, which replace earlier values of
    the same name. Registered as the built-in presets of "drums" when the
    program starts.

    Pure; the names come translated.  [ui] */

#include "orvella/editors/presets/preset.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::drums {

/** One parameter of a kit. */
struct KitSetting {
    std::string_view name;
    float value = 0.0f;
};

/** The kit named `name` (shown as given): the base, every pad's `_model`
    at `model` (0 "808", 1 "909") and `_delay` send, then `settings` in
    order.  [ui] */
editors::Preset kit_preset(std::string name, std::initializer_list<KitSetting> settings, std::uint8_t model);

/** The 38 kits in table order, built anew at each call, names translated.  [ui] */
std::vector<editors::Preset> drum_kit_presets();

} // namespace orvella::ui::drums
