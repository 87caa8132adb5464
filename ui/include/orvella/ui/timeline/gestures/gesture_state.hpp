#pragma once
/** The records of a pointer gesture on the timeline, kept in the tab's
    `TimelineView`: what kind of gesture runs, the project copy taken at the
    press, and what the pointer did since its primary button went down.

    Threads: [ui]. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvella::ui {

/** The gestures of the timeline; the number is also the `ClipZone` kind that
    starts one. */
enum class GestureKind : std::uint8_t {
    MoveClips = 0,
    TrimStart = 1,
    TrimEnd = 2,
    Stretch = 3,
    FadeIn = 4,
    FadeOut = 5,
    ClipGain = 6,
    LoopRange = 7,
    MoveMarker = 8,
    Marquee = 9,
    RangeSelect = 10,
    RangeEdge = 11,
    RulerRange = 12,
    CompTakes = 13,
    Sweep = 14,
    FadeShapeDrag = 15,
    CrossfadeLength = 16,
    MoveCrossfade = 17,
    SlipContent = 18,
};

/** The kind number that means "nothing hit". */
inline constexpr std::uint8_t k_no_hit = 255;

/** What part of a clip lies under the pointer. */
struct ClipZone {
    std::uint8_t kind = k_no_hit; ///< a `GestureKind` number, or 255
    std::uint8_t flag = 0;        ///< MoveClips: copy (Alt); FadeShapeDrag: 1 for the fade-in handle
    float clip_top = 0.0f;        ///< FadeShapeDrag only
    float clip_height = 0.0f;     ///< FadeShapeDrag only
    std::uint64_t clip = 0;
    bool hit() const noexcept { return kind != k_no_hit; }
    friend bool operator==(const ClipZone&, const ClipZone&) = default;
};

/** An overlap of two neighbouring clips under the pointer. */
struct CrossfadeHit {
    std::uint8_t kind = k_no_hit; ///< 16 CrossfadeLength, 17 MoveCrossfade, or 255
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    /** The overlap's length (16) or the left clip's end (17). */
    std::uint64_t value = 0;
    bool hit() const noexcept { return kind != k_no_hit; }
    friend bool operator==(const CrossfadeHit&, const CrossfadeHit&) = default;
};

/** One running gesture. */
struct TimelineGesture {
    GestureKind kind = GestureKind::MoveClips;
    std::uint8_t flag = 0;
    /** The clip the gesture started on, when it has one. */
    std::optional<std::uint64_t> anchor{};
    /** The document's project at the start; every drag frame starts from it. */
    Project origin{};
    ClipZone zone{};
    /** CrossfadeLength and MoveCrossfade: the two clips, and for the length
        the overlap at the press. */
    CrossfadeHit crossfade{};
    editors::Vec2 press{};
    /** The time the ruler, range and take gestures keep still. */
    std::uint64_t anchor_time = 0;
    /** MoveMarker: the marker; CompTakes: the track. */
    std::uint64_t target = 0;
    /** CompTakes: the take lane's index. */
    std::size_t take = 0;
};

/** The primary button as the gestures follow it across frames: the toolkit
    keeps only button states, so the press point and the drag threshold are
    taken from the frame's event list here. */
struct GesturePointer {
    bool down = false;
    /** Where the button went down. */
    editors::Vec2 origin{};
    /** The button went down on the canvas (else on the ruler or elsewhere). */
    bool on_canvas = false;
    bool on_ruler = false;
    /** The pointer left the threshold around the press since it went down. */
    bool dragging = false;
    /** The press completed a double click. */
    bool double_press = false;
    /** Alt, the command modifier and Shift as they were at the press. */
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

} // namespace orvella::ui
