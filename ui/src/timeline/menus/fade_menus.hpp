#pragma once
/** The fade rows of the timeline's menus and the fade popup:

    - `fade_shape_row`: five fade pictures; a click gives the fade-in or the
      fade-out of the target clips that shape ("Fade shape");
    - `fade_length_row`: one button per standard length; a click sets that
      fade's length on the target clips ("Fade in" / "Fade out");
    - `crossfade_shape_row`: five crossfade pictures; a click shapes the left
      clip's fade-out and the right clip's fade-in ("Crossfade shape");
    - `fade_length_menu`: the popup on a clip's fade, the shape row above
      the six lengths measured at the clip's start.

    Every row is drawn anew each frame from the values handed in; a click is
    one undo step on the document (none when nothing changed) and then
    closes the enclosing menu. Ids that name no clip are skipped.

    Threads: [ui] only, inside a frame. */

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;

/** The four colours of the shape rows. */
struct FadeRowColors {
    editors::Rgba button{};         ///< a button's fill
    editors::Rgba button_hovered{}; ///< its fill under the pointer
    editors::Rgba curve{};          ///< the pictures of the shapes not chosen
    editors::Rgba accent{};         ///< the chosen shape
    friend bool operator==(const FadeRowColors&, const FadeRowColors&) = default;
};

/** The row colours of a palette: the second and third surface shades, the
    text and the accent.  [any] */
FadeRowColors fade_row_colors(const editors::Palette& palette) noexcept;

/** The row colours of the palette of the window's current mode (the
    built-in one when the stored theme is for the other mode).  [ui] */
FadeRowColors fade_row_colors(const editors::Ui& ui);

/** One standard fade length of the popup. */
struct FadeLengthChoice {
    std::string label;
    std::uint64_t samples = 0;
    friend bool operator==(const FadeLengthChoice&, const FadeLengthChoice&) = default;
};

/** The popup's six lengths: "None", "10 ms", "50 ms", "250 ms" (at the
    project's rate, truncated), then "1 beat" and "1 bar" measured from the
    beat at `clip_start` through the tempo map, the bar in the signature in
    force there. A rate of 0 gives 0 for all of them.  [any] */
std::vector<FadeLengthChoice> fade_length_choices(const Project& project, std::uint64_t clip_start);

/** The shape a fade popup shows as chosen: the fade-in's, or the fade-out's
    own, falling back to the fade-in's.  [any] */
FadeShape shown_fade_shape(const Clip& clip, bool fade_in) noexcept;

/** Gives the fade of each clip the shape. A new fade-in shape first stores
    the fade-out's shape as it looked (its own, else the fade-in's) so the
    fade-out keeps its look.  [ui] */
void set_fade_shape(Project& project, std::span<const std::uint64_t> clips, bool fade_in, FadeShape shape);

/** Sets the fade of each clip to `length`, within the clip: the fade-in is
    set first and the fade-out fitted in what it leaves, whichever of the
    two was chosen.  [ui] */
void set_fade_length(Project& project, std::span<const std::uint64_t> clips, bool fade_in, std::uint64_t length);

/** Shapes a crossfade: the left clip's fade-out and the right clip's fade-in
    (whose fade-out keeps its look).  [ui] */
void set_crossfade_shape(Project& project, std::uint64_t left, std::uint64_t right, FadeShape shape);

/** Five 54 × 40 buttons with the fade pictures, the current shape filled
    with the accent at a quarter and outlined in it.  [ui] */
void fade_shape_row(editors::Ui& ui, FadeShape current, const FadeRowColors& colors, bool fade_in,
                    Document& document, std::span<const std::uint64_t> clips);

/** One button per choice, wrapping onto further lines.  [ui] */
void fade_length_row(editors::Ui& ui, std::span<const FadeLengthChoice> choices, bool fade_in, Document& document,
                     std::span<const std::uint64_t> clips);

/** Five 54 × 40 buttons, each with the falling and the rising curve of a
    crossfade of that shape.  [ui] */
void crossfade_shape_row(editors::Ui& ui, FadeShape current, const FadeRowColors& colors, Document& document,
                         std::uint64_t left, std::uint64_t right);

/** The fade popup of `clip` (a copy of the clicked clip) about its fade-in
    or fade-out, acting on `clips`: "Shape" and the shape row, then "Length"
    and the length row.  [ui] */
void fade_length_menu(editors::Ui& ui, Document& document, const Clip& clip, std::span<const std::uint64_t> clips,
                      bool fade_in);

} // namespace orvella::ui
