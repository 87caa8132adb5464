#pragma once
// The controls that move a track's mix from its strip: the gain fader with
// its readout and VCA and group badges, the pan knob, and the switches (mute,
// solo, record arm, input monitoring, automation mode). A continuous move is
// offered to automation first and is otherwise one undo step per gesture;
// a move on one of several selected tracks moves the whole selection, and
// Ctrl keeps it to the one track, its linked group included. Nothing is kept
// between frames. The edits replace the document's track, so a caller that
// draws several controls takes the track from its own copy of the project
// for the frame, not from the document's.  [ui]

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

/** A lit mute and a lit solo switch, wherever the mixer draws one. */
inline constexpr editors::Rgba k_mute_on = editors::Rgba::rgb(232, 140, 50);
inline constexpr editors::Rgba k_solo_on = editors::Rgba::rgb(232, 200, 64);

/** The own gain a track may store: what the project reader keeps. */
inline constexpr float k_own_gain_min_db = -144.0f;
inline constexpr float k_own_gain_max_db = 12.0f;

/** The gain of the track's VCA (automated or stored); 0 without one or
    when its VCA is not found.  [ui] */
float vca_share_db(const Document& document, const Track& track);

/** What the fader shows: the track's own gain (automated or stored) plus
    its VCA's share.  [ui] */
float effective_gain_db(const Document& document, const Track& track);

/** The readout of a gain: a sign and one decimal, "-∞" at -60 dB and
    below.  [any] */
std::string gain_text(float db);

/** The tracks a move on `track` carries along besides its linked group:
    the whole selection when the track is one of two or more selected and
    not `alone`, else none.  [ui] */
std::vector<std::uint64_t> spread_tracks(const Document& document, std::uint64_t track, bool alone);

/** Gives the track the own gain (clamped to what a project keeps), moving
    `spread` and its gain-linked group (unless `alone`) by as much, as the
    undo step "Gain {name}" that a drag's later moves join.  [ui] */
void move_track_gain(Document& document, std::uint64_t track, const std::vector<std::uint64_t>& spread,
                     float own_db, bool alone);

/** Gives the track the pan, moving `spread` and its pan-linked group
    (unless `alone`) by as much, as the undo step "Pan {name}" that a drag's
    later moves join.  [ui] */
void move_track_pan(Document& document, std::uint64_t track, const std::vector<std::uint64_t>& spread, float pan,
                    bool alone);

/** The track's gain fader, 40 wide with its scale (`wide`) or 22, `height`
    high, showing `effective_db`; the wheel only on a selected track. With a
    VCA its tooltip tells the two shares apart. The scale reads on each of
    `scale_grounds` (`gain_fader`).  [ui] */
editors::Response strip_gain_fader(editors::Ui& ui, Document& document, const Track& track,
                                   bool wide, float effective_db, float height,
                                   std::span<const editors::Rgba> scale_grounds = {});

/** The row above the fader: the VCA badge and the group badge (each selects
    what it names) and the readout of `effective_db` in the rest.  [ui] */
void strip_gain_readout(editors::Ui& ui, Document& document, const Track& track, float effective_db);

/** The knob and, `wide`, the pan text under it (a space at the centre):
    whether it changed, the new pan and the knob's response.  [ui] */
editors::KnobResponse pan_knob_with_value(editors::Ui& ui, float shown, float size, bool wheel_allowed, bool wide);

/** The track's pan control in a column `width` wide, the knob 40 (wide) or
    32 across.  [ui] */
editors::Response strip_pan_control(editors::Ui& ui, Document& document, const Track& track, bool wide, float width);

/** Whether the track records audio: an Audio track whose first insert, if
    any, is no instrument.  [ui] */
bool records_audio(Document& document, const Track& track);

/** How switches follow one another: one under the other, or side by side
    between `left` and `right` (screen x), wrapping to a new line at the
    right, `spacing` apart both ways. */
struct SwitchFlow {
    bool row = false;
    float left = 0.0f;
    float right = 0.0f;
    float spacing = 3.0f;
};

/** The track's switches at `width` by `height` each, laid out by `flow`:
    M and S, the record-arm dot on Audio tracks, the monitoring button on
    tracks that record audio, and the automation mode button when asked.
    Those that paint no fill of their own while off read on each of
    `grounds`, what they lie on. The response of the last one drawn.  [ui] */
editors::Response strip_switches(editors::Ui& ui, Document& document, const Track& track,
                                 bool with_automation, float width, float height,
                                 const SwitchFlow& flow = {},
                                 std::span<const editors::Rgba> grounds = {});

} // namespace orvella::ui
