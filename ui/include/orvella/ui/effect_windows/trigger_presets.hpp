#pragma once
/** The drum trigger's eight factory presets: four jobs for a kick, then
    four for a snare, each setting the drum, its sound, the blend and a few
    of the tone controls, nothing else. The program registers them at start
    beside the synthesizer's, so that every preset list of "trigger" (the
    insert window, the effect browser, the assistants, the preset report)
    sees the same eight.  [any] */

#include "orvella/editors/presets/preset.hpp"

#include <vector>

namespace orvella::ui {

/** The eight presets in table order, names translated now.  [any] */
std::vector<editors::Preset> drum_trigger_presets();

} // namespace orvella::ui
