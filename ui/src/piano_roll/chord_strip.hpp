#pragma once
/** The chord strip over the note grid: the chords the notes form over time,
    found by a sweep over their starts and ends, and the boxes that name
    them.  [ui] */
#include "orvella/core/clip.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/geometry.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::editors {
class Painter;
struct Palette;
} // namespace orvella::editors

namespace orvella::ui {

struct CanvasMapping;

/** A stretch of time where the held notes form one chord. */
struct ChordSegment {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string label{};
    friend bool operator==(const ChordSegment&, const ChordSegment&) = default;
};

/** The chord symbol of the held keys (any order): the bass tried as the
    root first, then the other pitch classes rising; none with fewer than
    three keys or two pitch classes, or when no chord kind fits.  [any] */
std::optional<std::string> chord_label(std::span<const std::uint8_t> held);

/** The chords of the unmuted notes that overlap [from, to), one segment
    per run of the same name; runs shorter than `shortest` samples are left
    out.  [any] */
std::vector<ChordSegment> chord_segments(std::span<const Note> notes, std::uint64_t from, std::uint64_t to,
                                         std::uint64_t shortest);

/** The strip's background over the grid's width and a box per segment at
    least 6 px wide, in the active part's colour.  [ui] */
void paint_chord_strip(editors::Painter& painter, const editors::Palette& palette, editors::Rect strip,
                       const CanvasMapping& map, std::span<const ChordSegment> segments, editors::Rgba color);

} // namespace orvella::ui
