#pragma once
/** Loudness range (EBU Tech 3342) of a series of short-term loudness values.

    The series is what a LoudnessMeter's short_term() read every 100 ms
    (usually from 3 s on); the offline analysis builds it and passes it here.
    Pure function: it allocates its own sorted copy, so never on the audio
    thread.  [worker] */

#include <optional>
#include <span>

namespace orvella::dsp {

/** The loudness range in LU: values above -70 LUFS are candidates, gated
    20 LU below their energy mean, then the spread between the 10th and 95th
    percentiles. No result with fewer than 10 values left at either gate.  [worker] */
std::optional<float> loudness_range_lu(std::span<const float> short_term_lufs);

} // namespace orvella::dsp
