#pragma once
// The pitch correction editor: the mode cards, the display of the sung and
// corrected pitch over the rows of the scale, and the card row whose first
// card picks the scale. The pieces are split out for their tests.
//
// Threads: [ui], inside a frame (`heard_key`, `rounded_key`,
// `rounded_index`, `scale_note_set`: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace orvella::editors {

/** (input pitch, output pitch) per drawn frame, oldest first. */
using PitchHistory = std::deque<std::pair<float, float>>;
inline constexpr std::size_t pitch_history_length = 240;

/** The key and scale the processor reports having heard. */
struct HeardKey {
    std::int32_t key = 0;       // pitch class 0..11
    std::uint32_t scale = 0;    // index of the `scale` choices
    float certainty = -1.0f;    // 0..1; -1 unknown
};

/** The heard key from the meter values: only with at least 6 of them, a key
    reading of 0 or more and a scale reading of 1 or more.  [any] */
std::optional<HeardKey> heard_key(std::span<const float> meters) noexcept;

/** The heard label's hover text; none while the certainty is unknown. */
std::string heard_key_tooltip(const HeardKey& heard);

/** Rounded half away from zero, saturating; NaN gives 0.  [any] */
std::int32_t rounded_key(float value) noexcept;
/** The heard label's hover text; none while the certainty is unknown. */
std::string heard_key_tooltip(const HeardKey& heard);

/** Rounded half away from zero, negative and NaN give 0, saturating.  [any] */
std::uint32_t rounded_index(float value) noexcept;

/** The twelve pitch classes (bit 0 = C) of the scale, key and custom set.
    [any] */
std::uint32_t scale_note_set(std::int32_t key, std::uint32_t scale, std::uint32_t notes) noexcept;

/** What the cards below the display are handed. */
struct ScaleCardInput {
    Rgba text;
    Rgba text_weak;
    Rgba accent;
    std::int32_t key = 0;
    std::uint32_t scale = 0;
    std::uint32_t notes = 0;
    std::optional<HeardKey> heard;
};

/** The plot of the sung and corrected pitch with its read-out, 230 high:
    adds this frame's readings to `history` and eases `view_centre`. */
void pitch_display(Ui& ui, std::span<const float> meters, PitchHistory& history, float& view_centre,
                   std::int32_t key, std::uint32_t scale, std::uint32_t notes);

/** The "Scale" card's body: the key and scale drop-downs, the keyboard
    that makes a custom scale, and the heard key with "Use this key". */
void scale_card(Ui& ui, std::string_view title, ParamAccess& params, const ScaleCardInput& in);

/** The editor of "pitch_correct". */
void pitch_correct_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, PitchHistory& history,
                          float& view_centre);

} // namespace orvella::editors
