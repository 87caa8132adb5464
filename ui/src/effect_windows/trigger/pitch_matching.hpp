#pragma once
/** The trigger's "match the track": while the switch `match` is on, the
    editor measures the pitch of the drum on the insert's track and of the
    chosen sound, sets `tune` to the interval between them folded into one
    octave, and keeps the result with the key it was made for (drum, sound
    index, slot file), so that the measuring runs again only when the key
    changes. A later turn of Tune by hand switches `match` off. Each
    automatic write is an undo step of its own.

    Interface thread, inside the editor's frame: a sound file is decoded
    there, the track's audio is what the media pool has loaded.  [ui] */

#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/media/audio_data.hpp"

#include <cstddef>
#include <optional>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::trigger {

/** A shift in semitones folded into one octave: above 6 it drops by
    octaves, then below -6 it rises by octaves (6.0 stays), then it is
    rounded to one decimal; 0 for a shift that is not finite.  [any] */
float fold_semitones(double shift) noexcept;

/** The interval from the sound's pitch to the track's, folded.  [any] */
float folded_shift(double track_hz, double sound_hz) noexcept;

/** The pitch of decoded audio for a drum (0 kick, 1 snare): `drum_pitch`
    of its first channel at its rate; none without a channel.  [any] */
std::optional<float> sound_file_pitch(std::size_t kind, const media::AudioData& audio);

/** One frame's matching step for `host`'s insert showing drum `kind`:
    nothing while `match` is off (the key is forgotten); with the key
    unchanged, a hand-made change of `tune` over 0.05 st switches `match`
    off; otherwise measures anew, writes `tune` on success and keeps the
    message and key. Draws nothing.  [ui] */
void match_pitch(InsertParamHost& host, std::size_t kind, TriggerEditorState& state);

} // namespace orvella::ui::trigger
