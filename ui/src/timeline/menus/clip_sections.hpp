#pragma once
/** The four sections the clip context menu opens as submenus:

    - `clip_variation_menu`: the variations a drum pattern's bar can play;
      a click only reports the pick, the clip menu applies it;
    - `clip_gain_menu`: ±1 dB, back to 0 dB, and normalising to a peak;
    - `clip_stretch_menu`: five speeds and matching the clicked clip's
      detected tempo to the project's;
    - `clip_transpose_menu`: five pitch steps counted from the clicked clip.

    Each edit row is one undo step on the document (none when nothing
    changed) and then closes the whole context menu. Listed ids that name no
    clip are passed over; MIDI clips keep their speed and pitch.

    Threads: [ui] only, inside a frame; the edits are plain functions of
    the project for any thread that owns it. */

#include <orvella/core/project.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;

/** The first clip with the id in a main lane, tracks in project order.  [any] */
const Clip* find_main_lane_clip(const Project& project, std::uint64_t id) noexcept;

/** A new gain in dB from the old one. */
using GainAdjuster = float (*)(float) noexcept;

inline float gain_plus_one(float old_db) noexcept { return old_db + 1.0f; }
inline float gain_minus_one(float old_db) noexcept { return old_db - 1.0f; }
inline float gain_zero(float) noexcept { return 0.0f; }

inline constexpr float k_clip_gain_min_db = -144.0f;
inline constexpr float k_clip_gain_max_db = 24.0f;

/** Every listed clip's gain through `adjust`, kept within -144..+24 dB;
    MIDI clips too.  [any] */
void adjust_clip_gain(Project& project, std::span<const std::uint64_t> clips, GainAdjuster adjust);

/** Every listed audio clip played at `factor` times its unstretched
    length (at least 16 samples, stretch within 0.1..10), its offset and
    fades following; lengths round half away from zero, fades truncate.  [any] */
void stretch_clips(Project& project, std::span<const std::uint64_t> clips, double factor);

/** Every listed audio clip at `base + step` semitones (0 for a step of 0),
    within -24..+24.  [any] */
void transpose_clips(Project& project, std::span<const std::uint64_t> clips, float base, float step);

/** The tempo in force at the project's start: the last tempo point at or
    before beat 0, else the first.  [any] */
double project_start_tempo(const Project& project) noexcept;

/** The text of a value with its sign and one decimal: "+1.5", "-3.0",
    "+0.0".  [any] */
std::string format_signed_tenth(double value);

/** "Match project tempo ({found} → {bpm} BPM)" translated, both tempos
    with one decimal.  [ui] */
std::string tempo_match_text(double found, double bpm);

/** The shortest text that reads back as the same f32: "0", "-1", "-6".  [any] */
std::string shortest_f32(float value);

/** One selectable row per offered variation, labelled by name and letter,
    the bar's current one selected; a click fills `pick` and closes the
    context menu.  [ui] */
void clip_variation_menu(editors::Ui& ui, std::span<const std::uint8_t> choices, const Clip& clip,
                         std::uint8_t current, std::optional<std::uint8_t>& pick);

/** One gain row: a click is the step "Clip gain" with `adjust`.  [ui] */
void clip_gain_row(editors::Ui& ui, Document& document, std::span<const std::uint64_t> clips, std::string_view text,
                   GainAdjuster adjust);

/** "+1 dB", "-1 dB", "Reset to 0 dB", then "Normalize to {target} dBFS"
    for 0, -1 and -6.  [ui] */
void clip_gain_menu(editors::Ui& ui, Document& document, std::span<const std::uint64_t> clips);

/** "50 %", "75 %", "Original speed", "150 %", "200 %", then the tempo
    match of `clicked` and the hint on Alt-dragging.  [ui] */
void clip_stretch_menu(editors::Ui& ui, Document& document, std::span<const std::uint64_t> clips,
                       std::uint64_t clicked);

/** "+12 st", "+1 st", "Original pitch", "-1 st", "-12 st" counted from
    `base`, the clicked clip's pitch.  [ui] */
void clip_transpose_menu(editors::Ui& ui, float base, Document& document, std::span<const std::uint64_t> clips);

} // namespace orvella::ui
