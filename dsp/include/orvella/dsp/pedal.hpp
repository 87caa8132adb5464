#pragma once
/** Pedal: one of the amp rig's eight pedal slots, as the rig drives it.
    Temporary seam until the pedal board lands: it keeps the slot's capture
    set and passes the signal through unchanged in both passes.  */

#include <orvella/dsp/capture_set.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orvella::dsp {

/** The five rig parameters of one slot, as stored (no clamping). */
struct PedalControls {
    float kind = 0.0f;
    float on = 1.0f; ///< on at 0.5 or more
    float knob1 = 5.0f;
    float knob2 = 5.0f;
    float knob3 = 5.0f;
};

/** Values the rig computes once per block for all eight slots. */
struct PedalBlockConstants {
    std::uint32_t rate = 48000;
    float wah_attack = 0.0f;
    float wah_release = 0.0f;
    float wah_smoothing = 0.0f;
    double shelf_w = 0.0;
    double shelf_cos = 1.0;
    double shelf_alpha = 0.0;

    static PedalBlockConstants for_rate(std::uint32_t rate) noexcept {
        PedalBlockConstants c;
        c.rate = rate < 1 ? 1 : rate;
        return c;
    }
};

struct Pedal {
    std::optional<CaptureSet> capture_set;

    void prepare(std::uint32_t rate, std::size_t max_block_frames) {
        if (capture_set) capture_set->prepare(rate, max_block_frames);
    }
    void reset() noexcept {}
    void first_pass(const PedalControls&, std::span<float>, std::span<float>, bool,
                    const PedalBlockConstants&) noexcept {}
    void second_pass(const PedalControls&, std::span<float>, std::span<float>) noexcept {}
};

} // namespace orvella::dsp
