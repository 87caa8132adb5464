#pragma once
/** Keeping room on the master while the Express Mix preview plays: the
    previewed mix is measured on a worker before any master processing and,
    when it would clip, lowered on the master to the tenth of a decibel,
    with a maximizer for monitoring only (left out of exports) that brings
    the level back while listening.  [ui] */

#include "orvella/core/history.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"
#include "windows/prepare_window/workers.hpp"

namespace orvella::ui {

class Document;

/** The lowering in dB for a peak in dBFS: ⌈(peak − reference) × 10⌉ / 10
    with the reference −6.0 dBFS on a master that has a limiter of its own,
    else −1.0 dBFS; not capped. Worked in double from the f32 peak, so that
    a peak an exact tenth above the reference gives that tenth.  [any] */
float guard_amount(float peak_db, bool master_limited) noexcept;

/** 20 log10 of the largest absolute sample of both sides (NaN ignored);
    minus infinity for silence.  [any] */
float rendered_peak_db(const RenderedTrack& rendered) noexcept;

/** The measurement's turn: polls the running measurement (a new peak sets
    `guard_pending`), or starts one when every row is Ready or Failed, the
    mix changed, "After" is on, the preview is not waiting for a rebuild and
    no pointer is held. True while a measurement runs.  [ui] */
bool measure_previewed_mix(ExpressMixState& state, Document& document);

/** The guard's turn: when pending and "After" is on (and not for a single
    track row), lowers the master by `guard_amount` with the monitoring
    maximizer when the known peak is above the threshold, or takes both
    away. One change without an undo step.  [ui] */
void guard_master(ExpressMixState& state, History& history);

} // namespace orvella::ui
