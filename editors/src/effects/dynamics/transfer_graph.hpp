#pragma once
// The square input/output graph of the dynamics editors: the processor's
// static curve from -60 to 0 dB on both axes, the threshold as a vertical
// line dragged sideways (a whole width is 60 dB, right raises it) and the
// live input as a dot riding on the curve. The graph knows no processor:
// it draws whatever curve it is handed, the compressor's or the gate's. It
// keeps nothing between frames and writes only "threshold", leaving the
// range to the access.
//
// Threads: [ui], inside a frame (the curves: [any]).

#include <orvella/dsp/compressor.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvella::editors {

/** Output level in dB of an input level in dB. */
using TransferCurve = std::function<float(float)>;

/** What shapes the compressor's curve: the character (0 Clean .. 3 FET),
    threshold, ratio and knee, the range (dB, positive) and the make-up the
    editor shows (dB). */
struct CompressorTransfer {
    std::uint32_t character = 0;
    dsp::CompressorCurveSettings settings;
    float range = 60.0f;
    float makeup = 0.0f;
};

/** input + the character's gain change (no deeper than the range) +
    make-up.  [any] */
float compressor_transfer(const CompressorTransfer& curve, float input_db) noexcept;

/** What shapes the gate's curve: the mode (0 Gate, 1 Expander, 2 Ducker),
    threshold, close threshold (threshold − hysteresis), range (dB,
    negative) and the expander's ratio. */
struct GateTransfer {
    std::size_t mode = 0;
    float threshold = -40.0f;
    float close = -40.0f;
    float range = -80.0f;
    float ratio = 2.0f;
};

/** Gate: the range below the threshold. Expander: from the close threshold
    down, each dB loses a further ratio − 1 dB, never more than the range.
    Ducker: the range at and above the threshold.  [any] */
float gate_transfer(const GateTransfer& curve, float input_db) noexcept;

/** The graph, `side` × `side` at the cursor. `input_db` is the live input
    reading (-120 without one); no dot at -60 or below. */
void transfer_graph(Ui& ui, ParamAccess& params, const TransferCurve& transfer, float threshold, float input_db,
                    float side);

} // namespace orvella::editors
