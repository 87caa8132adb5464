#pragma once
// The sound of one track as a drum detector hears it: the audio clips of
// its main lane as the media pool plays them, each cut to the part the
// clip plays, mixed down to one channel and joined in clip order, up to a
// little over 30 seconds. Nothing is decoded here: a clip whose audio the
// pool has not loaded yet is left out of this frame's excerpt.  [ui]

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

class Document;

struct MonoAudio {
    std::vector<float> samples{};
    std::uint32_t sample_rate = 0;
};

/** The excerpt of track `track`: muted clips and MIDI clips skipped, each
    other clip's playback audio from the pool (its offset and length turned
    from project frames to the audio's rate), averaged over its channels
    and appended; the first clip with audio fixes the rate and a clip of
    another rate is left out; it stops after the clip that passes 30
    seconds. None when no track has the id or no clip gave audio.  [ui] */
std::optional<MonoAudio> track_audio_excerpt(const Document& document, std::uint64_t track);

} // namespace orvella::ui
