#pragma once
// The correction that takes the alias out of a naive saw or square edge.

namespace orvella::dsp {

/** The two-sample polynomial band-limited step at `phase` in [0, 1) for a
    phase step of `dt` per sample; zero away from the edge.  [any] */
inline float blep(float phase, float dt) noexcept {
    if (phase < dt) {
        const float x = phase / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (phase > 1.0f - dt) {
        const float x = (phase - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

} // namespace orvella::dsp
