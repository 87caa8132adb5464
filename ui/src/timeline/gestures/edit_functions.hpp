#pragma once
/** Small pure functions the timeline's pointer gestures, its commands and
    its painters share: which tracks hold a set of clips, the Shuffle ripple
    after a clip's end was trimmed, the fade shape a dragged curve height
    picks, and the points of a fade curve. None keeps state.

    Threads: [ui] for the ones that change a project, [any] for the rest. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

/** The ids of the tracks whose main lane holds any of the clips, in the
    order the clips first name them; unknown ids add nothing.  [any] */
std::vector<std::uint64_t> tracks_of_clips(std::span<const Shared<Track>> tracks,
                                           std::span<const std::uint64_t> clip_ids);

/** After a trim of one clip's end in Shuffle mode: the clips of its track
    that began at or after its end at the press (`before`) move by the change
    of its end, stopping at 0. Nothing happens when the clip is missing from
    either list.  [ui] */
void ripple_after_trim(std::vector<Shared<Track>>& now, std::span<const Shared<Track>> before,
                       std::uint64_t clip_id);

/** The height of a fade curve's middle (0 silence, 1 full level) of each
    shape: EqualPower 0.70710677, Linear 0.5, Fast 0.875, Slow 0.125,
    SCurve 0.5.  [any] */
float fade_midpoint(FadeShape shape) noexcept;

/** The untranslated display name of a shape ("Equal power", "Linear",
    "Fast", "Slow", "S-curve").  [any] */
std::string_view fade_shape_name(FadeShape shape) noexcept;

/** The shape whose curve middle lies nearest to `v`: never SCurve, the
    earlier of Slow, Linear, EqualPower, Fast on a tie.  [any] */
FadeShape fade_shape_from_level(float v) noexcept;

/** The points i = first..last (nothing when last < first) of a fade curve
    across `rect`, i / 32 along it, at the engine's gain of the shape: a
    fade in rises from the bottom left to the top right, a fade out falls
    from the top left.  [any] */
std::vector<editors::Vec2> fade_curve_points(FadeShape shape, bool fade_in, editors::Rect rect, std::int32_t first,
                                             std::int32_t last);

/** The media paths of the clips in order, resolved against the project's
    folder once the document has a file; clips without a media file (MIDI
    clips, unknown sources) are left out.  [ui] */
std::vector<std::string> clip_media_paths(const Document& document, std::span<const Clip> clips);

} // namespace orvella::ui
