#pragma once
/** Bypass: the 10 ms crossfade between an insert's dry input and its wet
    output, shared by the insert and plug-in nodes.

    States: active (mix 1), fading out, bypassed (mix 0: the node takes its
    steady path and runs no processor), fading in. A switch in the middle of
    a crossfade reverses it from the current mix; a new node starts active,
    so one created bypassed fades out over its first 10 ms.  [ui] prepare,
    [audio] the rest */

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvella::engine {

struct Bypass {
    std::vector<float> dry_left;
    std::vector<float> dry_right;
    float mix = 1.0f;            // 0 dry, 1 wet
    float step = 1.0f / 480.0f;  // mix change per sample while fading
    bool pending = false;        // a crossfade runs in this block

    /** 10 ms at the rate; dry buffers of `max_frames` zeros. Mix and
        pending stay.  [ui] */
    void prepare(std::uint32_t sample_rate, std::size_t max_frames);

    /** True when the insert rests bypassed: no processing at all.  [audio] */
    bool steady(bool bypassed) const noexcept { return bypassed && mix == 0.0f; }

    /** Before processing: starts or continues a crossfade towards the
        switch, keeping the dry block; a block longer than the dry buffers
        jumps to the target instead.  [audio] */
    void decide(bool bypassed, const float* left, const float* right, std::size_t frames) noexcept;

    /** After processing: mixes dry and wet along the fade and moves `mix`
        on by the block.  [audio] */
    void crossfade(bool bypassed, float* left, float* right, std::size_t frames) noexcept;
};

} // namespace orvella::engine
