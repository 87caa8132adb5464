#pragma once
/** The project's reference track as the reference window and its file
    dialog change it: chosen, removed, or matched in level to the mix. Each
    change is one undo step; an edit that leaves the project as it was
    records nothing.  [ui] */

#include "orvella/ui/document/document.hpp"

#include <filesystem>
#include <optional>

namespace orvella::ui {

/** With a file: makes it the reference track ("Reference track"), stored
    relative to the project file's folder when it lies inside it, matched as
    the replaced reference was (a first one is matched). Without one: removes
    the reference track ("Remove reference track") and, step or not, sets
    the engine's listening switch back to the mix; undo brings the track
    back but never touches that switch.  [ui] */
void set_reference_track(Document& document, const std::optional<std::filesystem::path>& file);

/** Whether the present reference track plays at the mix's loudness
    ("Reference loudness"); nothing without a reference track.  [ui] */
void set_reference_loudness(Document& document, bool matched);

} // namespace orvella::ui
