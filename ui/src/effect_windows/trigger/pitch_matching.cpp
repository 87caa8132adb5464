/*
 * Measures two pitches and writes the interval between them to `tune`. `match_pitch` runs once a
 * frame and compares drum, sound index and slot file with what `state` remembers; only a
 * difference leads on to the track excerpt, the sound's pitch and `folded_shift`. Failed attempts
 * are remembered like successful ones, so neither is repeated on the next frame.
 */
#include "effect_windows/trigger/pitch_matching.hpp"

#include "document/track_audio.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/dsp/trigger_sounds.hpp"
#include "orvella/editors/text/translation.hpp"
#include <orvella/editors/text/shown_numbers.hpp>
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace orvella::ui::trigger {
namespace {

// A missing insert, a missing entry and an empty path all become `nullopt`, so "no file" has a
// single form when slots are compared.
std::optional<FilePath> slot_path(const InsertParamHost& host, std::size_t kind) {
    const Insert* insert = host.document().project().insert(host.owner(), host.id());
    if (insert == nullptr)
        return std::nullopt;
    const auto file = insert->files.find(kind == 0 ? "kick_file" : "snare_file");
    if (file == insert->files.end() || file->second.empty())
        return std::nullopt;
    return file->second;
}

std::optional<float> slot_sound_pitch(const InsertParamHost& host, std::size_t kind,
                                      const std::optional<FilePath>& slot) {
    if (!slot)
        return std::nullopt;
    const auto& project_file = host.document().path;
    // A stored path is resolved against the project file; a project without one has nothing to
    // resolve against, so the path is used as it stands.
    const std::filesystem::path file = project_file ? resolve_media_path(*project_file, slot->fs()) : slot->fs();
    auto decoded = media::decode_file(file);
    if (!decoded)
        return std::nullopt;
    return sound_file_pitch(kind, *decoded);
}

std::string hz_text(float hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(hz));
    return text;
}

} // namespace

// A shift of 19 becomes 7 after `fmod` and then -5. `fmod` keeps the sign and leaves less than 12
// either way, so each loop below runs at most once.
float fold_semitones(double shift) noexcept {
    if (!std::isfinite(shift))
        return 0.0f;
    shift = std::fmod(shift, 12.0); // whole octaves off at once, so no value loops long
    while (shift > 6.0)
        shift -= 12.0;
    while (shift < -6.0)
        shift += 12.0;
    // Adding zero turns a rounded -0.0 into 0.0, which reads "+0.0".
    return static_cast<float>(std::round(shift * 10.0) / 10.0) + 0.0f;
}

// Positive when the track is higher: 65 Hz against 55 Hz gives about 2.89, so 2.9. A zero or
// negative pitch makes the logarithm infinite or NaN, which the folding turns into 0.
float folded_shift(double track_hz, double sound_hz) noexcept {
    return fold_semitones(12.0 * std::log2(track_hz / sound_hz));
}

std::optional<float> sound_file_pitch(std::size_t kind, const media::AudioData& audio) {
    if (audio.channels.empty())
        return std::nullopt;
    return dsp::drum_pitch(audio.channels.front().floats(), audio.sample_rate, kind);
}

void match_pitch(InsertParamHost& host, std::size_t kind, TriggerEditorState& state) {
    // `match_file` is an optional inside an optional: the outer one empty means nothing was
    // measured, the inner one empty means measured with an empty slot. Resetting the outer one
    // makes the next switching on measure again.
    if (!host.index_of("match") || host.get("match") < 0.5f) {
        state.match_file.reset();
        return;
    }
    const float sound_value = host.get(kind == 0 ? "kick" : "snare");
    // Zero, negative values and NaN all give index 0, before the cast to an unsigned type.
    const std::uint64_t sound = sound_value > 0.0f ? static_cast<std::uint64_t>(std::lround(sound_value)) : 0;
    const std::optional<FilePath> slot = slot_path(host, kind);

    if (state.match_file && state.match_kind == kind && state.match_sound == sound && *state.match_file == slot) {
        // The tolerance is half of the 0.1 step that shifts are rounded to: with 2.9 remembered,
        // 2.9 read back is left alone, while 3.0 counts as turned by hand.
        if (std::fabs(host.get("tune") - state.match_tune) > 0.05f) {
            // No control stands behind this write, so a response marked as changed is made up for
            // `insert_param_knob`.
            editors::Response changed;
            changed.changed = true;
            insert_param_knob(host, "match", 0.0f, changed);
            host.edit_done();
            state.match_file.reset();
        }
        return;
    }

    std::optional<float> written{};
    std::string message;
    // Each test runs only if the one before it passed, and `excerpt` stays in scope for the later
    // branches. The sound, whose file may have to be decoded, comes last.
    if (host.owner().kind != ChainOwner::Kind::Track) {
        message = editors::tr("Only on a track");
    } else if (const auto excerpt = track_audio_excerpt(host.document(), host.owner().id); !excerpt) {
        message = editors::tr("No audio on this track yet");
    } else if (const auto track_hz = dsp::drum_pitch(excerpt->samples, excerpt->sample_rate, kind); !track_hz) {
        message = editors::tr("No clear pitch on the track");
    } else {
        const std::size_t builtin = kind == 0 ? dsp::k_kick_sets : dsp::k_snare_sets;
        // Indices below the built-in count name a set; any other index means the slot's file.
        const std::optional<float> sound_hz =
            sound < builtin ? dsp::builtin_drum_pitch(kind, static_cast<std::size_t>(sound))
                            : slot_sound_pitch(host, kind, slot);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // pitches.
        if (!sound_hz || !(*sound_hz > 0.0f)) {
            message = editors::tr("No clear pitch in the sound");
        } else {
            const float shift = folded_shift(*track_hz, *sound_hz);
            char shift_text[32];
            std::snprintf(shift_text, sizeof shift_text, "%+.1f", static_cast<double>(shift));
            message = editors::fill_placeholders(editors::tr("Track {track} Hz, sound {sound} Hz: {shift} st"),
                                                 { { "track", hz_text(*track_hz) },
                                                   { "sound", hz_text(*sound_hz) },
                                                   { "shift", editors::shown_decimals(shift_text) } });
            editors::Response changed;
            changed.changed = true;
            insert_param_knob(host, "tune", shift, changed);
            host.edit_done();
            written = shift;
        }
    }
    state.match_message = std::move(message);
    state.match_kind = kind;
    state.match_sound = sound;
    state.match_file = slot;
    // Without a write the present `tune` becomes the reference, so a later turn by hand is noticed
    // after a failed attempt too.
    state.match_tune = written ? *written : host.get("tune");
}

} // namespace orvella::ui::trigger
