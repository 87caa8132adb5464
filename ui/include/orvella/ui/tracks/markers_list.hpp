#pragma once
/** The list of the Markers pane: one row per marker with its bar and beat
    (a click moves the playhead there), its name in a text field, its time
    and a button that deletes it. Everything shown is read from the frame's
    snapshot of the project; a rename or a delete is one undo step on the
    document's history, so it shows from the next frame on. Only the rows in
    view are built.

    Interface thread, inside the drawing step.  [ui] */

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"
#include "orvella/core/tempo_map.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** Draws the rows of `markers` at the layout cursor, in the order given;
    `tempo` and `sample_rate` are the snapshot's. Holds no state of its own
    beyond the toolkit's memory of the focused field.  [ui] */
void markers_list(editors::Ui& ui, const std::vector<Marker>& markers, const TempoMap& tempo,
                  std::uint32_t sample_rate, Document& document);

/** A marker's bar and beat, both counted from 1, as "2.3" (a rate of 0
    counts as 1).  [any] */
std::string marker_bar_text(std::uint64_t position, const TempoMap& tempo, std::uint32_t sample_rate);

} // namespace orvella::ui
