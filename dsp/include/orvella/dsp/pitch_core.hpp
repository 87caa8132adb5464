#pragma once
/** PitchCore: the two-head time-domain pitch shifter of the pitch processor
    and the doubler.

    A history line and two read heads that slide through it at 1 - ratio
    samples per sample. Each head fades in and out with a sin^2 window, half a
    cycle apart from the other, so the two weights always sum to 1; when a
    head's window ends (the head is silent) it jumps back to a place chosen
    by a correlation search against the other head, so that the splice falls
    where the waveforms agree. Heads are read with four-point cubic
    interpolation.

    At ratio 1 the heads stand still and the output is the input 963 samples
    late. Construction allocates the line; process and reset never do.
    Owned by one processor, used by one thread at a time.  [audio] */

#include <cstdint>
#include <vector>

namespace orvella::dsp {

class PitchCore {
public:
    /** The samples a core needs beyond its longest window. */
    static constexpr std::size_t extra_samples = 972;

    /** A core whose line holds `length` samples (at least extra_samples +
        16): windows up to length - 972 samples.  [ui] [worker] */
    explicit PitchCore(std::size_t length = extra_samples + 16);

    /** Writes x, moves and if needed re-places both heads, and returns the
        cross-faded heads. `ratio` 2 is an octave up; `window` in samples is
        held within 16 .. length - 972.  [audio] */
    float process(float x, float ratio, float window) noexcept;

    /** Silences the line and puts the heads back at rest (delays 4 and 964,
        phases 0 and 0.5); the write position stays.  [audio] */
    void reset() noexcept;

    float head_delay(int head) const noexcept { return head == 0 ? delay1_ : delay2_; }
    float head_phase(int head) const noexcept { return head == 0 ? phase1_ : phase2_; }

private:
    const float* newest() const noexcept;
    float read(float delay) const noexcept;
    std::size_t best_offset(std::size_t base, std::size_t span, std::size_t other) const noexcept;

    std::size_t length_;
    std::vector<float> line_; // twice the length: every sample written twice
    std::size_t write_ = 0;
    float delay1_ = 4.0f;
    float phase1_ = 0.0f;
    float delay2_ = 964.0f;
    float phase2_ = 0.5f;
};

} // namespace orvella::dsp
