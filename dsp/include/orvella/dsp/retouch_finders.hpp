#pragma once
/** Retouch finders: where a clip's phrases are, the background between them,
    the breaths before them and its sibilants, read from the clip's frame
    record (analyze_retouch_frames in retouch.hpp; `high_share` is the
    brightness). The audio editor recomputes them whenever the threshold
    changes, on its analysis worker. Regions are sample ranges in time order,
    clamped to the clip's length. Pure; each call allocates its result.  [any] */

#include "orvella/dsp/retouch.hpp"

#include <vector>

namespace orvella::dsp {

/** The automatic background threshold in dB: 5 dB above the typical level
    between phrases, kept 14 to 30 dB below the loud level.  [any] */
float auto_background_threshold(const RetouchFrames& frames);

/** One flag per frame: inside a phrase at threshold_db (3 dB hysteresis,
    lone short blips dropped, pauses under 30 frames bridged).  [any] */
std::vector<bool> phrase_mask(const RetouchFrames& frames, float threshold_db);

std::vector<SampleRange> find_phrases(const RetouchFrames& frames, float threshold_db);
std::vector<SampleRange> find_background(const RetouchFrames& frames, float threshold_db);
/** At most one breath before each phrase start.  [any] */
std::vector<SampleRange> find_breaths(const RetouchFrames& frames, float threshold_db);
std::vector<SampleRange> find_sibilants(const RetouchFrames& frames);

} // namespace orvella::dsp
