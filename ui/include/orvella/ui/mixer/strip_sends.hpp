#pragma once
// The sends section of a track's strip: one row per send with its
// destination, level, PRE mark and mute, where a send is opened, muted,
// removed, levelled with the wheel, reordered and copied or moved to another
// track by dragging; the empty slots after the rows open the add-send menu.
// Every change is one undo step of the document.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>

namespace orvella::ui {

/** The toolkit's drag-and-drop type of a dragged send; its data is a
    `SendPayload`. */
inline constexpr char k_send_payload_type[] = "orvella-send";

/** A dragged send: the track that owns it and its destination. */
struct SendPayload {
    std::uint64_t source = 0;
    std::uint64_t destination = 0;
    friend bool operator==(const SendPayload&, const SendPayload&) = default;
};

/** The send being dragged in the current toolkit context, null when none
    is (or the drag carries something else).  [ui] */
const SendPayload* dragged_send();

/** The amber of a send's "PRE" mark. */
inline constexpr editors::Rgba k_pre_fader_amber = editors::Rgba::rgb(230, 170, 40);

/** The grey of a destination that names no track. */
inline constexpr editors::Rgba k_missing_track_grey = editors::Rgba::rgb(160, 160, 160);

/** The name of the destination track, "?" when there is none.  [any] */
std::string send_destination_name(const Project& project, std::uint64_t destination);
/** Its colour as the mixer shows it (readable on a light theme, opaque);
    grey when it is missing.  [any] */
editors::Rgba send_destination_colour(const Project& project, std::uint64_t destination);

/** A send's level as its row reads: "-∞" at or below -59.95 dB, else one
    decimal without a unit or plus sign.  [any] */
std::string send_level_text(float db);

/** The merge id of a send level's undo steps, "send:{source}:{target}",
    shared by the row's wheel and the settings dialog's slider.  [any] */
std::string send_level_merge_id(std::uint64_t source, std::uint64_t target);

/** How many empty slots a strip's sends area of `height` shows after rows
    that took `used` of it: as many 18-point slots 2 apart as fit, at least
    one.  [any] */
int empty_send_slots(float height, float used);

/** The level a send shows: its lane's value at the play position while the
    lane is read, else the stored level.  [ui] */
float shown_send_level(const Document& document, std::uint64_t source, const TrackSend& send);

/** Moves the send of `source` to `target` by `lines` wheel lines from its
    shown level (0.1 dB a line when `fine`, else 0.5 dB), held within
    -60..+12 dB, as the merged undo step "Send level". With `alone` the
    linked group members keep their levels.  [ui] */
void wheel_send_level(Document& document, std::uint64_t source, std::uint64_t target, float lines, bool fine,
                      bool alone);

/** Removes the send and its lanes as the undo step "Remove send".  [ui] */
void remove_send_with_undo(Document& document, std::uint64_t source, std::uint64_t target);

/** The section of `track`'s sends in the layout: the compact rows of a
    strip (92 × 18, as many empty slots as fit `height`, at least one) or,
    unless `compact`, the full-width rows of a sends list and its
    "+ Add a send" button. A click on a row opens the send's settings
    (`view.send_settings`); a refused drop becomes `view.mixer_notice`.  [ui] */
void strip_sends_section(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                         const Track& track, bool compact, float height);

/** A strip's sends area of height `height`: a scroll area holding the
    compact section, scrolling when the rows need more room.  [ui] */
void strip_sends_scroll(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                        const Track& track, float height);

} // namespace orvella::ui
