#pragma once
/** Meter ballistics: what the meters of the mixer, the track headers and
    the transport show, made from the peaks the audio thread leaves in the
    engine's level cells. A level bar falls at 24 dB/s, a held peak stays
    1.5 s and then drops to the bar, and the clip light stays lit until the
    meter that shows it is clicked. Every meter view of a frame calls
    `update_master_meters`; calls closer than 4 ms together count once.

    Threads: [ui]; the cells are shared with the audio thread, which raises
    them by compare-exchange, and are read here by exchanging them with 0. */

#include "orvella/ui/document/document.hpp"

#include <array>
#include <chrono>

namespace orvella::ui {

/** The floor of every meter, dB. */
inline constexpr float k_meter_floor_db = -60.0f;
/** How fast a level bar falls, dB per second. */
inline constexpr float k_meter_fall_db_per_s = 24.0f;
/** How long a held peak stays before it drops to the bar, seconds. */
inline constexpr float k_meter_hold_s = 1.5f;
/** A channel above this lights the clip light, dB. */
inline constexpr float k_meter_clip_db = -0.05f;

/** Moves a reading on by `dt` seconds with these inputs (dB).  [any] */
void advance_meter(MeterReading& reading, std::array<float, 2> input_db, float dt) noexcept;

/** Advances the master's and every metered track's reading from the
    engine's cells, drops the readings of deleted tracks; an armed audio
    track that no instrument leads shows its input and loses its output
    peaks meanwhile. Nothing when the last advance was less than 4 ms ago.
    A document without an engine handle has no cells: the master falls to
    -60 and no track is metered.  [ui] */
void update_master_meters(Document& document, std::chrono::steady_clock::time_point now);
void update_master_meters(Document& document);

} // namespace orvella::ui
