#pragma once
/** The picture of Kesto-Synth's sound at the top of its editor, made from
    the synthesizer's 256 oscilloscope samples: in views 1 to 5 a compact
    strip with the sounding voices, in the Simple view a tall picture of the
    last moments of the sound (a history of 30 snapshots, sampled at most
    every 35 ms of interface time) drawn as ridges, rings or ribbons in the
    preset's colour, with the preset's category and name. A click shows the
    next kind, a double click gives the picture the whole editor.

    The history and the choices live in the window's `SynthEditorState`;
    nothing here writes a parameter.

    Interface thread, inside a frame ([any] for the colour and sampling
    arithmetic).  [ui] */

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::ui {

/** The kinds of the tall picture, as `picture_kind` stores them. */
enum class PictureKind : std::uint8_t { Ridges = 0, Rings = 1, Ribbons = 2, Automatic = 255 };

/** The kind the category of the matched preset gives; Ridges without one.  [any] */
PictureKind automatic_picture_kind(const std::optional<editors::CurrentPreset>& preset) noexcept;

/** The kind the tall picture shows now.  [any] */
PictureKind shown_picture_kind(const editors::SynthEditorState& state) noexcept;

/** The colour of a history line of `depth` (0 newest, 1 oldest) at `time`
    seconds: the picture colour faded toward (70, 60, 150), or with
    `rainbow` a hue drifting by 0.06 a second. Opaque.  [any] */
editors::Rgba history_line_color(editors::Rgba colour, bool rainbow, float depth, double time) noexcept;

/** The history step of a frame at `time`: at most every 35 ms a snapshot
    of `display`'s samples (an empty one for silence or fewer than 256
    values) goes to the front, 30 kept. Whether the next frame is wanted
    within 35 ms.  [any] */
bool sample_history(editors::SynthEditorState& state, std::span<const float> display, double time);

/** The compact strip of views 1 to 5 over `rect`.  [ui] */
void compact_picture(editors::Ui& ui, editors::Rect rect, std::span<const float> display,
                     const editors::SynthEditorState& state);

/** The tall picture of the Simple view over `response`'s rectangle, its
    clicks applied; samples the history first. Whether the next frame is
    wanted within 35 ms.  [ui] */
bool tall_picture(editors::Ui& ui, const editors::Response& response, std::span<const float> display,
                  editors::SynthEditorState& state, editors::Rgba colour);

} // namespace orvella::ui
