#pragma once
// The column of a track's channel strip that holds the gain fader with the
// track's peak meter and a narrow column of switches beside it: mute, solo
// and arm at its bottom, the compact channel-strip button and the FX and
// Sends counters above them. A VCA carries no audio: it gets the fader and a
// row of its switches only. The height of the switch block is the one value
// kept between frames, in the toolkit's memory per track.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>

namespace orvella::ui {

/** The width of the switches column beside the meter. */
inline constexpr float k_switches_column_width = 51.0f;

/** The height the switch block of `track` starts with before it was
    measured: 42 for a bus, 63 for any other track.  [any] */
float initial_switches_height(const Track& track) noexcept;

/** The remembered height of the track's switch block, or its initial
    height.  [ui] */
float switches_height(const editors::Ui& ui, const Track& track);

/** The shortest fader beside which every track's switches column of
    `project` holds its counters above its switch block (VCAs, which have
    none, left out); 0 without such tracks.  [ui] */
float switches_column_height(const editors::Ui& ui, const Project& project);

/** The fader column of `track` (taken from the caller's copy of the project
    for the frame, `project`): the wide gain fader at `effective_db`, and for
    a track that is no VCA its meter (`meter`) and, unless the view is tall,
    the switches column; for a VCA its switches centred in `available_height`
    beside the fader. The fader's scale and the switches that paint no fill
    of their own read on each of `scale_grounds`, what the column lies on.  [ui] */
void strip_fader_column(PaneState& view, editors::Ui& ui, Document& document,
                        const Project& project, const Track& track, float effective_db,
                        float fader_height, bool vca, editors::StereoMeter& meter,
                        float available_height, std::span<const editors::Rgba> scale_grounds = {});

} // namespace orvella::ui
