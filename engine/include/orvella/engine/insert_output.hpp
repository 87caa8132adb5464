#pragma once
/** InsertOutput: the output stage every insert and plug-in node ends with:
    a ramped output gain, an optional loudness match that makes the insert's
    output as loud as its input, and the seven insert meters the interface
    shows (input and output sample peaks, input and output short-term
    loudness, the match amount). The meters and the match run only while the
    metering switch is on.  [ui] construction, [audio] process */

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/engine/cell.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvella::engine {

class InsertOutput {
public:
    InsertOutput();

    /** Re-creates both meters for the rate (the owning node's prepare).  [ui] */
    void prepare(std::uint32_t sample_rate);
    /** Clears both meters (the owning node's reset) except the values of
        their last completed peak windows. Gains and cells stay.  [audio] */
    void reset() noexcept;

    /** Feeds the signal entering the processor (while metering).  [audio] */
    void meter_input(const float* left, const float* right, std::size_t frames) noexcept;
    /** Gain, meters and match on the processed block, in place.  [audio] */
    void process(float* left, float* right, std::size_t frames) noexcept;
    /** Meters a steadily bypassed insert; applies no gain.  [audio] */
    void meter_bypassed(const float* left, const float* right, std::size_t frames) noexcept;

    std::array<F32Cell, 7> meters;
    F32Cell gain_db = make_cell(0.0f);
    F32Cell match = make_cell(0.0f);
    F32Cell metering = make_cell(0.0f);
    float match_db = 0.0f;

private:
    void ramp(float* left, float* right, std::size_t frames, bool& ready, float& state, float target) noexcept;

    bool gain_ready_ = false;
    float gain_ = 1.0f;
    bool match_ready_ = false;
    float match_gain_ = 1.0f;
    std::uint32_t rate_ = 48000;
    dsp::LoudnessMeter input_meter_;
    dsp::LoudnessMeter output_meter_;
};

} // namespace orvella::engine
