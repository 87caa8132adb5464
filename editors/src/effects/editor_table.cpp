/*
 * Maps processor identifiers to the functions that draw their editors, as a constant array built
 * at compile time. A caller gets a pointer to an entry from `find_editor`, then calls its `draw`
 * with an `EditorCall`, which the entry unpacks into the arguments its editor takes. Nothing is
 * kept here between calls: what an editor must remember lives in the caller's `EditorState`,
 * reached by reference. Entries that need work around the drawing name a function instead of a
 * lambda.
 */
#include "effects/editor_table.hpp"

#include <orvella/editors/effects/chain/chain_editor.hpp>
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>
#include <orvella/editors/effects/eq/eq_editor.hpp>

#include "effects/analysis/analyzer_editor.hpp"
#include "effects/analysis/tuner_editor.hpp"
#include "effects/delay/delay_parts.hpp"
#include "effects/drive/drive_graph.hpp"
#include "effects/dynamics/dynamics_editors.hpp"
#include "effects/editor_entries.hpp"
#include "effects/filter/filter_editor.hpp"
#include "effects/modulation/lfo_display.hpp"
#include "effects/pitch/pitch_correct_editor.hpp"
#include "effects/reverb/reverb_parts.hpp"
#include "effects/stereo/stereo_editors.hpp"
#include "effects/tape/tape_editor.hpp"
#include "effects/tube_eq/tube_eq_editor.hpp"

#include <algorithm>

namespace orvella::editors {
namespace {

// Giving a processor its own editor: add one line below, its identifier and
// a lambda that hands the editor the parts of `c` it takes (the meter
// values, its parts of the `EditorState`), and include the editor's header
// above. Identifiers absent here (the
// instruments, the channel strip, the amp rig, the drum trigger, anything
// unknown) get the fallback editor.
using C = const EditorCall&;
// A lambda here must capture nothing, since only then does it convert to the plain function
// pointer in `EditorEntry`. Identifiers may share one editor, as "chorus", "flanger" and "phaser"
// do. Editors may also share a part of the state: "compressor", "gate", "transient" and "deesser"
// all take `dynamics_history`, so one `EditorState` used for two of them would mix their
// histories.
constexpr EditorEntry table[] = {
    {"eq", [](C c) { show_eq_editor(c.ui, c.params, c.meters, c.state.eq_view); }},
    {"vintage_eq", [](C c) { tube_eq_editor(c.ui, c.params); }},
    {"filter", [](C c) { show_filter_editor(c.ui, c.params, c.meters); }},
    {"compressor", [](C c) { compressor_editor(c.ui, c.params, c.meters, c.state.dynamics_history, c.state.vu_needle); }},
    {"gate", [](C c) { gate_editor(c.ui, c.params, c.meters, c.state.dynamics_history); }},
    {"transient", [](C c) { show_transient_editor(c.ui, c.params, c.meters, c.state.dynamics_history); }},
    {"deesser", [](C c) { show_deesser_editor(c.ui, c.params, c.meters, c.state.dynamics_history); }},
    {"limiter", [](C c) { limiter_editor(c.ui, c.params, c.meters, c.state.loudness_learning, c.state.listen_view); }},
    {"maximizer", [](C c) { maximizer_editor(c.ui, c.params, c.meters, c.state.loudness_learning, c.state.listen_view); }},
    {"mb_comp", multiband_editor_entry},
    {"reverb", [](C c) { show_reverb_editor(c.ui, c.params, c.meters, c.state.reverb_view); }},
    {"delay", [](C c) { show_delay_editor(c.ui, c.params, c.meters, c.state.delay_view); }},
    {"tape", [](C c) { show_tape_editor(c.ui, c.params, c.meters, c.state.tape); }},
    {"drive", [](C c) { show_drive_editor(c.ui, c.params, c.meters, c.state.drive_view); }},
    {"imager", [](C c) { show_imager_editor(c.ui, c.params, c.meters); }},
    {"utility", [](C c) { show_utility_editor(c.ui, c.params, c.meters); }},
    {"analyzer", [](C c) { analyzer_editor(c.ui, c.params, c.meters, c.state.analyzer_view, c.state.spectrogram_rows); }},
    {"tuner", [](C c) { tuner_editor(c.ui, c.params, c.meters); }},
    {"pitch_correct", [](C c) { pitch_correct_editor(c.ui, c.params, c.meters, c.state.pitch_history, c.state.pitch_view_centre); }},
    {"pitch", pitch_editor_entry},
    {"doubler", doubler_editor_entry},
    {"modulator", modulator_editor_entry},
    {"chorus", [](C c) { modulation_lfo_display(c.ui, c.params); }},
    {"flanger", [](C c) { modulation_lfo_display(c.ui, c.params); }},
    {"phaser", [](C c) { modulation_lfo_display(c.ui, c.params); }},
    {"mastering", [](C c) { show_chain_editor(c.ui, c.params, c.meters, c.state.chain_view); }},
    {"vocals", [](C c) { show_chain_editor(c.ui, c.params, c.meters, c.state.chain_view); }},
};

} // namespace

// The span refers to an array that lasts as long as the program, so it can be kept.
std::span<const EditorEntry> editor_table() noexcept { return table; }

// The result points into the table, so the caller neither frees it nor needs to copy it.
const EditorEntry* find_editor(std::string_view id) noexcept {
    // The scan stops at the first match, so a second entry with the same identifier would never be
    // reached.
    const auto it = std::find_if(std::begin(table), std::end(table), [&](const EditorEntry& e) { return e.id == id; });
    return it == std::end(table) ? nullptr : &*it;
}

} // namespace orvella::editors
