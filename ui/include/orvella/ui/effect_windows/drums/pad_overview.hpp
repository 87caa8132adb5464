#pragma once
/** The small picture of a drum pad's sound: a short list of levels 0 to 1
    taken from the pad's sample or, for a synthesized pad, from an offline
    rendering of its voice, and the painter that draws such a list as a
    symmetric filled envelope (the trigger editors draw their sounds with
    it too).

    Overviews are kept in one process-wide cache, one entry per pad, keyed
    by the pad and a fingerprint of what shapes its sound most: the pad's
    tune, decay, tone and model, the kit's drive and crush, and its sample
    file (path, size and modification time, so that a file replaced on disk
    under the same name is read again). Level, pan, cuts, sends and the
    other kit effects leave the overview alone. A miss decodes the file or
    renders up to 2 seconds under the cache's lock; a file that does not
    decode caches an empty overview and is not read again until its key
    changes. Nothing here is saved or reaches the audio path.
    Interface thread only.  [ui] */

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::editors {
class Painter;
}

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** An overview: levels 0 to 1, at most a few hundred, shared and never
    changed once made. Never null when handed out. */
using PadEnvelope = std::shared_ptr<const std::vector<float>>;

/** The sample file of `pad` (0 to 15) as the insert stores it (relative to
    the project's folder or absolute); none when the insert, its owner or
    the pad's file slot entry is missing. Parallel branches are searched.  [ui] */
std::optional<std::string> pad_sample_path(const InsertParamHost& host, std::size_t pad);

/** The overview of `signal`: cut after its last sample beyond ±0.002 (an
    empty list when there is none), the largest absolute sample of each of
    its buckets (max(1, n / 160) samples each), widened over ±3 buckets,
    smoothed over ±1 and scaled so that the largest level is 1.  [any] */
std::vector<float> overview_levels(std::span<const float> signal);

/** The overview of `pad` (0 to 15) with `sample` (as `pad_sample_path`
    gives it) or, without one, of its synthesized voice: from the cache
    when its key is there, else made now and replacing the pad's entry.  [ui] */
PadEnvelope pad_envelope(const InsertParamHost& host, std::size_t pad, const std::optional<std::string>& sample);

/** Draws `levels` across `rect` around its vertical middle, each at half
    height sqrt(level) × height / 2: a fill fading from `colour` on the
    middle line to 18 % of it at the edge, and a 1.3 px outline above and
    below in `colour` (none when it is transparent). Fewer than two levels
    draw nothing.  [ui] */
void paint_wave_samples(editors::Painter& painter, editors::Rect rect, std::span<const float> levels,
                        editors::Rgba colour);

} // namespace orvella::ui::drums
