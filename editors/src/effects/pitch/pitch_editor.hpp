#pragma once
// The editors of the pitch shifter ("pitch") and the doubler ("doubler"),
// both always in the dark look: the shifter's interval keyboard and voice
// cards over its knob groups, the doubler's stereo field of draggable,
// drifting doubles over its groups. The pieces are split out for their
// tests.
//
// Threads: [ui], inside a frame (`interval_words`, `interval_key_layout`,
// `interval_key_at`, `doubler_label`: [any]).

#include "orvella/editors/controls/param_sections.hpp"

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {

inline constexpr Rgba pitch_voice_a = Rgba::rgb(242, 150, 70);
inline constexpr Rgba pitch_voice_b = Rgba::rgb(90, 200, 230);

/** The lowest and highest interval of the keyboard, in semitones. */
inline constexpr std::int32_t interval_lowest = -24;
inline constexpr std::int32_t interval_highest = 24;

/** A group of knobs with its English title and (id, English caption)
    items, translated. */
ParamSection translated_group(std::string_view title,
                              std::initializer_list<std::pair<std::string, std::string_view>> items);

/** A whole number with an explicit sign: "+8", "-12", "+0".  [any] */
std::string with_sign(std::int32_t n);

/** The interval names by semitones 0..11, English (translated when shown). */
extern const std::array<const char*, 12> INTERVAL_NAMES;

/** One key of the interval keyboard: its interval and its painted (and
    clickable) rectangle, the 1 px gap to its neighbours left out. */
struct IntervalKey {
    std::int32_t semis = 0;
    Rect rect;
    bool black = false;
};

/** The 29 white keys, lowest first, then the 20 black keys, lowest first,
    over the key area `area`.  [any] */
std::vector<IntervalKey> interval_key_layout(Rect area);

/** The key under `point`: the black keys first, then the white ones, edges
    included; none in a gap or outside.  [any] */
std::optional<std::int32_t> interval_key_at(const std::vector<IntervalKey>& keys, Vec2 point);

/** An interval in words, translated: "fifth + 1 octave(s) up", "2 octaves
    down", "unison".  [ui] */
std::string interval_words(std::int32_t semis);

/** The 112 px keyboard: voice A on a click, voice B on a right-click. */
void interval_keyboard(Ui& ui, ParamAccess& params);

/** One card per voice with its interval in words, its value and steps. */
void interval_cards(Ui& ui, ParamAccess& params);

/** The editor of "pitch". */
void show_pitch_editor(Ui& ui, ParamAccess& params);

/** One double of the doubler: its detune and delay factors and its side
    (-1 left .. +1 right). */
struct DoublerVoice {
    float detune = 0.0f;
    float delay = 0.0f;
    float side = 0.0f;
};

/** The doubles in drawing order; the first two are used with 2 doubles. */
extern const std::array<DoublerVoice, 4> DOUBLER_VOICES;

/** A double's label: "+8 ct · 10 ms".  [any] */
std::string doubler_label(float detune_cents, float delay_ms);

/** The 220 px stereo field of the doubles. */
void doubler_field(Ui& ui, ParamAccess& params);

/** The editor of "doubler". */
void show_doubler_editor(Ui& ui, ParamAccess& params);

} // namespace orvella::editors
