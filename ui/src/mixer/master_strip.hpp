#pragma once
// The mixer's column for the project's master: in the full layout the
// channel-strip panel, the master's inserts and the monitoring-only inserts
// (heard, never exported), in the compact one the compact channel-strip
// button and the FX and Mon counters; then the gain fader with the master
// meter and the monitor section, the gain read-out and the "Master" plate.
//
// The head (everything above the gain row) raises the pane's
// `measured_top`, which the track strips share, and pads itself to the
// tallest head of this and the last frame, so that every fader starts on
// one line. Everything below the head raises `measured_bottom`; the body
// is padded to the track strips' `measured_extra_previous` (their bodies
// less the fader area) so that the plates line up, and never writes
// `measured_extra` itself.
//
// The strip draws from the caller's copy of the project for the frame and
// keeps nothing between frames beyond the toolkit's scroll and popup
// states and the history's merge window of a fader drag.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/paint_slots.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::ui {

/** The master column's width. */
inline constexpr float k_master_strip_width = 128.0f;

/** The height of the monitoring list when the layout holds none. */
inline constexpr float k_monitor_list_height = 24.0f;

/** What the mixer hands the master strip each frame; valid for the call. */
struct MasterStripContext {
    /** The copy of the document's project the mixer took for this frame. */
    const Project& project;
    Document& document;
    PaneState& view;
    float width = k_master_strip_width;
};

/** What the master strip hands back: the slot of its background for the
    card, and whether the plate was clicked this frame. */
struct MasterStripResult {
    std::optional<PaintSlots> background{};
    bool clicked = false;
};

/** The gain read-out's text: "-∞" at -60 dB or below, else a sign and one
    decimal.  [any] */
std::string master_gain_text(float db);

/** The gain the master's fader and read-out show: the automated value when
    there is one, else the stored gain.  [ui] */
float master_shown_gain(const Document& document, const Master& master);

/** Makes the master the selected strip: no track stays selected.  [ui] */
void select_master(Document& document);

/** Sets the master's gain as the undo step "Master gain" that the moves of
    one drag join.  [ui] */
void move_master_gain(Document& document, float db);

/** The tint of the master's card. */
inline constexpr editors::Rgba k_master_card_tint = editors::Rgba::rgb(200, 200, 200);

/** The gain row: the wide fader (the wheel acting only while the master is
    selected) with its MIDI-learn menu, the master meter and the monitor
    section, all `fader_height` high; `depth` below the card's top.  [ui] */
void master_gain_row(PaneState& view, editors::Ui& ui, Document& document, const Master& master,
                     float fader_height, float depth = 0.0f);

/** The master's body at the cursor, `ctx.width` wide; a click on the plate
    also makes the master the selected strip. The mixer draws it inside
    `strip_card`, handing the card `background`.  [ui] */
MasterStripResult master_strip(editors::Ui& ui, const MasterStripContext& ctx);

} // namespace orvella::ui
