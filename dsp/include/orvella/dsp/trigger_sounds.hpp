#pragma once
/** The drum trigger's sounds and the analysis its editor draws on.

    Thirteen built-in sets (six kicks, seven snares), each a two-channel
    recording (close and room microphone) cut into ten hits: five velocity
    layers of two alternates, softest first. They are decoded once per process
    on first use from any thread and then shared read-only. The analysis
    functions (hit finder, kick-or-snare guess, drum pitch, waveform, preview)
    allocate and belong off the audio thread.  */

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::dsp {

struct TriggerHit {
    std::uint64_t start = 0;  ///< first frame of the hit in both channels
    std::uint64_t length = 0; ///< frames
    std::uint64_t onset = 0;  ///< offset of the transient from start
};

/** One sound: a built-in set of ten hits, or the user's file with one. */
struct TriggerSound {
    std::vector<float> close;
    std::vector<float> room; ///< for a user file a copy of close
    std::vector<TriggerHit> hits;
    float sample_rate = 48000.0f;
};

inline constexpr std::size_t k_kick_sets = 6;
inline constexpr std::size_t k_snare_sets = 7;

/** Decodes one two-channel FLAC recording held in memory into `close`
    (channel 0) and `room` (channel 1, or channel 0 again for mono). A stream
    that does not decode completely leaves both empty.  [worker] */
void decode_trigger_recording(std::span<const std::uint8_t> flac, std::vector<float>& close,
                              std::vector<float>& room);

/** Cuts `sound`'s channels into consecutive hits of the given lengths from
    frame 0, each with its onset (first frame at 15 % of the hit's peak).  [worker] */
void cut_trigger_hits(TriggerSound& sound, std::span<const std::uint64_t> lengths);

/** The 13 built-in sets in table order; the first call decodes them, callers
    arriving meanwhile wait for that one build.  [any] */
const std::vector<TriggerSound>& builtin_trigger_sounds();
std::span<const TriggerSound> kick_sounds();
std::span<const TriggerSound> snare_sounds();

/** The sound to play for `kind` (0 kick, 1 snare) and `index`: a built-in set,
    or at index 6 (kick) / 7 (snare) and beyond the user's sound of that kind;
    null when there is none.  [audio] */
const TriggerSound* sound_for(const std::optional<TriggerSound> (&user)[2], std::size_t kind,
                              std::size_t index) noexcept;

/** Frame positions of up to 32 hits in a mono signal.  [worker] */
std::vector<std::uint64_t> find_hits(std::span<const float> mono, float sample_rate);

/** 0 when the hits look like a kick, 1 like a snare, none when unclear or
    fewer than two hits.  [worker] */
std::optional<std::size_t> hit_low_share(std::span<const float> mono, std::uint32_t sample_rate);

/** The drum's pitch in Hz from up to 16 hits, searched in 30-150 Hz (kick)
    or 120-400 Hz (snare).  [worker] */
std::optional<float> drum_pitch(std::span<const float> mono, std::uint32_t sample_rate,
                                std::size_t kind);

/** drum_pitch of hit 8 (or the last) of a built-in set at 48000 Hz.  [worker] */
std::optional<float> builtin_drum_pitch(std::size_t kind, std::size_t index);

/** Peak values of hit 8 (or the last) of a built-in set in about `columns`
    slices; empty for an unknown set.  [worker] */
std::vector<float> builtin_drum_waveform(std::size_t kind, std::size_t index, std::size_t columns);

/** One hit of a built-in set at `sample_rate`, at the layer of `velocity`,
    blended towards the room channel by `room_blend`.  [worker] */
std::vector<float> builtin_drum_preview(std::size_t kind, std::size_t index,
                                        std::uint32_t sample_rate, float velocity,
                                        float room_blend);

} // namespace orvella::dsp
