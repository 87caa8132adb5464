#pragma once
// The row of graphs between the character or mode cards and the knob
// sections of the compressor and gate editors: the wide level history
// takes what the fixed-width widgets at its right leave of the available
// width, so the row ends flush with it (or overflows once the history is
// at its least). Also the gain-change scale the de-esser shows too, and
// what the dynamics editors share in reading their meters.
//
// Threads: [ui], inside a frame (the numbers: [any]).

#include <orvella/dsp/compressor.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvella::editors {

/** The height of the graph rows of the dynamics editors. */
inline constexpr float dynamics_row_height = 230.0f;
/** The least width of the level history in a row. */
inline constexpr float least_history_width = 260.0f;
inline constexpr float gain_bar_width = 36.0f;
inline constexpr float gate_indicator_width = 44.0f;

/** The width the history gets in a row where `fixed` is taken by the
    widgets after it and the 8 px gaps between them.  [any] */
float history_width(float available, float fixed) noexcept;

/** What the compressor editor hands its row each frame. */
struct CompressorRow {
    std::size_t character = 0;  // 0 Clean, 1 Bus, 2 Opto, 3 FET
    float height = dynamics_row_height;
    dsp::CompressorCurveSettings curve;  // threshold, ratio, knee
    float gain_reduction = 0.0f;  // reading, dB (0 or negative)
    float range = 60.0f;  // dB, positive
    float makeup = 0.0f;  // as shown, auto gain included
    float input = -120.0f;  // reading, dB
};

/** The width of the compressor's middle widget: the square transfer graph
    for Clean, the wider needle meter otherwise.  [any] */
float compressor_middle_width(std::size_t character, float height) noexcept;

/** The needle meter's face: amber for FET, the interface's own look for
    Bus and Opto.  [any] */
std::uint8_t compressor_vu_face(std::size_t character) noexcept;

/** History, then the transfer graph (Clean) or the "GAIN REDUCTION" needle
    meter moving `vu_needle` (amber face for FET, the interface's own for
    Bus and Opto), then the gain bar; items 8 apart, left to right from the
    cursor. */
void compressor_graph_row(Ui& ui, ParamAccess& params, const DynamicsHistory& history, float& vu_needle,
                          const CompressorRow& row);

/** What the gate editor hands its row each frame. */
struct GateRow {
    float height = dynamics_row_height;
    std::size_t mode = 0;  // 0 Gate, 1 Expander, 2 Ducker
    float threshold = -40.0f;  // opening
    float close = -40.0f;  // threshold − hysteresis
    float gain = 0.0f;  // reading, dB (0 or negative)
    float range = -80.0f;  // dB, negative
    float ratio = 2.0f;
    float input = -120.0f;  // reading, dB
};

/** How far the gate has closed, 0 fully open to 1 down by the whole range
    (a range above -1 dB counts as -1).  [any] */
float gate_closed_amount(float gain, float range) noexcept;

/** Whether the gate's light is lit: a gate or expander while it lets the
    signal through (closed amount under one half), a ducker while it ducks
    (over one half).  [any] */
bool gate_light_lit(std::size_t mode, float closed_amount) noexcept;

/** A reading rounded to a whole dB, without decimals or a minus zero.
    [any] */
std::string whole_db_text(float db);

/** History with the open and close thresholds, the gate's transfer graph,
    then the open/closed light over a bar of how open it is and the
    reading; items 8 apart, left to right from the cursor. */
void gate_graph_row(Ui& ui, ParamAccess& params, const DynamicsHistory& history, const GateRow& row);

/** The 36 px wide vertical gain-change scale: a red fill growing down a
    track as `gain_db` deepens (24 dB fills it), with 0..24 dB marks. Senses
    hovering only. */
void gain_reduction_bar(Ui& ui, float gain_db, float height);

} // namespace orvella::editors
