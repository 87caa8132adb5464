#pragma once
// A track in the compact mixer: a narrow plate on the strip card with the
// pan knob, the name written upwards, the fader with its meter, the gain
// read-out, the switches and a small name plate with the icon. A click
// selects the track and opens its strip in place of the plate, a drag
// moves it (with the selection when it is selected), the right button
// opens the track menu, and while an insert is dragged in this window a
// plate takes it at the end of its track's chain (a VCA's never does).
//
// A plate's head is shorter than a full strip's: the plates line up with
// one another through their own `PlateHeights`, and the fader is
// longer by the difference to the full strips' `measured_top`, so that
// every meter ends on one line.  [ui]

#include "mixer/channel_strip.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/track_icons.hpp"
#include "orvella/ui/mixer/paint_slots.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::ui {

/** The compact plates' own heights, this frame's and the last: the head
    above the fader (the plates line up with each other; the fader takes up
    their difference from the full strips' `measured_top`) and the part from
    the end of the gain row to the name plate; and the lowest bottom edge of
    this frame's plates. */
struct PlateHeights {
    float head = 0.0f;
    float head_previous = 0.0f;
    float readout = 0.0f;
    float readout_previous = 0.0f;
    float bottom = 0.0f;
};

/** The plate heights of the view state (by its id), kept beside it for the
    interface's lifetime.  [ui] */
PlateHeights& plate_heights(const PaneState& view);

/** Makes this frame's plate heights the last frame's, before the mixer
    draws its plates.  [ui] */
void start_plate_frame(const PaneState& view);

/** The plate's width inside its card. */
inline constexpr float k_track_plate_width = 46.0f;

/** What the plate hands its body; valid for the call. */
struct TrackPlateBody {
    PaneState& view;
    Document& document;
    const Track& track;
    float width = k_track_plate_width;
    /** The fader's height: the view's plus the head difference. */
    float fader_height = 160.0f;
    float head_difference = 0.0f;
    /** A copy of the track's meter entry; the meter may clear its clip. */
    MeterReading& meter;
    TrackIcon icon = TrackIcon::Waveform;
};

/** What the body hands back: the slot of its background for the card and
    the response of its name plate. */
struct TrackPlateBodyResult {
    std::optional<PaintSlots> background{};
    std::optional<editors::Response> header{};
};

/** The difference between the full strips' head and the plates' of the
    last frame, in whole pixels, never negative.  [any] */
float plate_head_difference(const PaneState& view);

/** The plate's hover text: "{name}. Click to open the strip".  [ui] */
std::string track_plate_hover_text(std::string_view name);

/** The name cut to `length` with "…" as it is written upwards on the
    plate.  [ui] */
std::string plate_name_text(const editors::Ui& ui, std::string_view name, float length);

/** The plate's content at the cursor, inside the card.  [ui] */
TrackPlateBodyResult track_plate_body(editors::Ui& ui, const TrackPlateBody& body);

/** A track's full strip in its card: the strip body's opening (the
    background slot, handed back for the card, and the card's top band),
    then the channel strip.  [ui] */
std::optional<PaintSlots> channel_strip_body(editors::Ui& ui, const StripContext& ctx);

/** One plate of `track` at the cursor, in its card, with what the user
    does on it; `project` is the caller's copy for the frame.  [ui] */
void track_plate(PaneState& view, editors::Ui& ui, Document& document, const Project& project, const Track& track);

} // namespace orvella::ui
