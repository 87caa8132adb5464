#pragma once
// The sound of one track as a drum detector hears it: every audio clip of
// the main lane decoded whole, mixed down to one channel and joined in clip
// order.  [ui]

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

class Document;

struct MonoAudio {
    std::vector<float> samples{};
    std::uint32_t sample_rate = 0;
};

/** The track's clips' sources decoded, averaged over their channels and
    joined in clip order; a clip at another rate than the first one decoded,
    a MIDI clip and a file that does not decode are left out. None when no
    track has the id; empty samples when nothing decoded.  [ui] */
std::optional<MonoAudio> track_audio_mono(const Document& document, std::uint64_t track);

} // namespace orvella::ui
