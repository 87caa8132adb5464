#pragma once
/** The sounds the factory preset report plays presets on: the choice of a
    sound for a preset (a vocal preset on a voice, a mastering preset on a
    mix), the library that reads the user's WAV files from the `--audio`
    folder (and synthesizes pads and keys when their files are missing),
    and the fixed 440 Hz test tone.

    Everything runs on the calling thread.  [main thread] */

#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "preset_report/preset_render.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::app {

/** C major, A minor, F major and G major, four notes each. */
inline constexpr std::array<std::array<std::uint8_t, 4>, 4> k_synth_chords{ {
    { 48, 60, 64, 67 },
    { 45, 60, 64, 69 },
    { 41, 57, 60, 65 },
    { 43, 59, 62, 67 },
} };

inline constexpr std::size_t k_test_tone_frames = 192000;

/** 4 s of a 440 Hz sine at a quarter of full scale on both channels,
    computed in f32: 0.25 sin(n 2764.6016 / 48000).  [any] */
StereoBuffer test_tone();

/** The sound of the rules below found in a lower-cased text: "backing",
    "vocal", "kick", "snare", "toms", "overheads", "drums", "bass",
    "acoustic", "guitar" ("guitar_di" on "drive" and "amp_rig"), "pad",
    "keys"; none when no rule matches.  [any] */
std::optional<std::string> sound_kind_for(std::string_view processor_id, std::string_view lowered);

/** The `--source` text as given; else the sound of the preset name's part
    before its first ":", then of the whole name (both lower-cased); else
    "vocal" for the voice processors, "guitar_di" for "amp_rig", "mix" for
    the rest.  [any] */
std::string sound_name_for_preset(std::string_view processor_id, std::string_view preset_name,
                                  const std::optional<std::string>& source);

/** 12 s of the four chords played on a prepared instrument, block by block:
    sustained, a note-off of the chord before and four note-ons at velocity
    90 every 2 s; else every half second note-offs of the chord before and
    of this one, then note-ons at velocity 80, 95, 110 in turn (the upper
    three notes in odd half seconds). Normalized to a peak of 0.5, NaN
    left out of the peak.  [main thread] */
StereoBuffer play_synth_chords(dsp::Processor& synth, bool sustained);

/** 12 s of chords through the synthesizer set to its factory preset
    `preset_name`: sustained, a chord held 2 s; else struck every half
    second. Normalized to a peak of 0.5. Fails with "no synth" or "no synth
    sound '{}'".  [main thread] */
Result<StereoBuffer, ModeError> render_synth_sound(std::string_view preset_name, bool sustained);

/** The sounds of one folder, each read (or synthesized) once. */
class SoundLibrary {
public:
    explicit SoundLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /** "{name}.wav" of the folder at 48000 Hz, a mono file on both sides;
        without the file "pad" and "keys" are synthesized, any other name
        fails with "no {path}". A failure is not kept: asking again tries
        again. The buffer lives as long as the library.  [main thread] */
    Result<const StereoBuffer*, ModeError> get(const std::string& name);

    const std::filesystem::path& folder() const noexcept { return folder_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, StereoBuffer, std::less<>> cache_{};
};

} // namespace orvella::app
