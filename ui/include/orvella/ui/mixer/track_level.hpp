#pragma once
// How loud a track's recorded audio plays: the estimate gain staging sets
// input gains from. It reads only audio the document's media pool already
// holds, in place, looking at every fourth frame; it never waits for a
// load, so audio still loading simply does not count.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <cstdint>
#include <optional>

namespace orvella::ui {

/** Frames in one measured window, and the mean square below which a window
    is silence (−60 dB) and does not count. */
inline constexpr std::uint64_t k_level_window_frames = 4800;
inline constexpr double k_level_silence = 1e-6;

/** The average level in dB of the windows of 4800 frames that the track's
    unmuted audio clips play from loaded audio, each the mean square of
    every fourth frame over all channels times the clip gain squared; none
    for a track that is not in `project`, or when no window is louder than
    −60 dB (silence, MIDI clips only, audio not loaded, clips too short).  [ui] */
std::optional<float> track_level_db(const Document& document, const Project& project, std::uint64_t track_id);

} // namespace orvella::ui
