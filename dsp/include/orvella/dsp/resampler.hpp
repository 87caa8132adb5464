#pragma once
/** Resampler: polyphase windowed-sinc sample-rate conversion of a mono signal.

    24 taps and 513 phases (Kaiser window, beta 8, cutoff at 0.91 of the lower
    Nyquist frequency), nearest phase without interpolation, zero delay: the
    first output falls on the first input sample.

    Streaming: one Resampler per direction, made when its owner is prepared
    (the taps and history are allocated then), then process() on the audio
    thread allocates nothing. One-shot: resample_buffer() converts a whole
    buffer and allocates its result (never on the audio thread).  [any] */

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class Resampler {
public:
    static constexpr int taps = 24;
    static constexpr int phases = 513;

    /** A converter from from_hz to to_hz (a rate of 0 counts as 1). chunk is
        the most input samples the owner will pass to one process() call.
        Allocates.  [any] */
    Resampler(std::uint32_t from_hz, std::uint32_t to_hz, std::size_t chunk);

    /** Converts input and writes outputs at the front of output; returns how
        many. Input not yet used stays in the history for the next call.
        Pass at most chunk samples and room for at least
        ceil((chunk + 24) / step) + 2 outputs. Input beyond the history's free
        room is dropped rather than overrunning it.  [audio] */
    std::size_t process(std::span<const float> input, std::span<float> output) noexcept;

    /** Input samples per output sample: from / to.  [any] */
    double step() const noexcept { return step_; }

    /** The tap table, phase after phase (513 x 24).  [any] */
    std::span<const float> tap_table() const noexcept { return taps_; }

private:
    std::vector<float> taps_;
    std::vector<float> history_;
    std::size_t fill_ = 12; // twelve zeros of lead-in
    double position_ = 12.0;
    double step_ = 1.0;
};

/** A whole buffer converted from from_hz to to_hz: round(n * to / from)
    samples, a copy at equal rates. Allocates.  [worker] */
std::vector<float> resample_buffer(std::span<const float> samples, std::uint32_t from_hz,
                                   std::uint32_t to_hz);

} // namespace orvella::dsp
