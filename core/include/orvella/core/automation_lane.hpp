#pragma once
/** Automation records: what a lane moves (AutomationTarget), its breakpoints
    (AutomationPoint with a CurveShape per segment), the lane itself, and how
    a track or the master treats its automation (AutomationMode), and the
    operations every user of lanes shares: evaluation at a time, the point
    edits of drawing, erasing and writing, thinning, and finding the lane of
    a target.

    Plain values owned by a track, the master or a clip. The operations take
    no locks and do no I/O; evaluation and point lookup allocate nothing and
    may run on the audio thread, the edits run on the document's thread.  [ui] */

#include "orvella/core/enum_names.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella {

/** Shape of the curve from a point to the next. */
enum class CurveShape : std::uint8_t { Linear, Step, Smooth };
template <>
struct EnumNames<CurveShape> {
    static constexpr std::array<std::string_view, 3> names{ "Linear", "Step", "Smooth" };
};

/** How a track or the master plays and records its automation. */
enum class AutomationMode : std::uint8_t { Off, Read, Touch, Latch, Write, Trim };
template <>
struct EnumNames<AutomationMode> {
    static constexpr std::array<std::string_view, 6> names{ "Off",   "Read",  "Touch",
                                                            "Latch", "Write", "Trim" };
};

/** What a lane moves: the fader, the pan, the mute, the send to a track, or a
    parameter of an insert. Two targets are the same when their kinds match
    and, for Send, the track ids, for Param, the insert ids and parameter
    names (byte for byte); fields a kind does not use take no part. */
struct AutomationTarget {
    enum class Kind : std::uint8_t { Gain, Pan, Mute, Send, Param };

    Kind kind = Kind::Gain;
    /** Send: the receiving track's id. Param: the insert's id. */
    std::uint64_t id = 0;
    /** Param: the parameter's name. */
    std::string param{};

    static AutomationTarget gain() { return { Kind::Gain, 0, {} }; }
    static AutomationTarget pan() { return { Kind::Pan, 0, {} }; }
    static AutomationTarget mute() { return { Kind::Mute, 0, {} }; }
    static AutomationTarget send(std::uint64_t track) { return { Kind::Send, track, {} }; }
    static AutomationTarget param_of(std::uint64_t insert, std::string name) {
        return { Kind::Param, insert, std::move(name) };
    }

    bool is_send_to(std::uint64_t track) const noexcept {
        return kind == Kind::Send && id == track;
    }
    bool is_param_of(std::uint64_t insert) const noexcept {
        return kind == Kind::Param && id == insert;
    }

    friend bool operator==(const AutomationTarget& a, const AutomationTarget& b) noexcept {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::Send:
            return a.id == b.id;
        case Kind::Param:
            return a.id == b.id && a.param == b.param;
        default:
            return true;
        }
    }
};
template <>
struct EnumNames<AutomationTarget::Kind> {
    static constexpr std::array<std::string_view, 5> names{ "Gain", "Pan", "Mute", "Send",
                                                            "Param" };
};

/** The values a lane of `kind` moves its target through: Gain and Send
    -120..+24 dB, Pan -1..+1, Mute 0..1; Param any finite value (an insert's
    own range is its processor's to know).  [any] */
struct AutomationValueRange {
    float min = 0.0f;
    float max = 0.0f;
};
AutomationValueRange automation_value_range(AutomationTarget::Kind kind) noexcept;

/** One breakpoint. */
struct AutomationPoint {
    std::uint64_t time = 0; ///< samples
    float value = 0.0f;     ///< on the target's own scale
    CurveShape shape = CurveShape::Linear;
    float tension = 0.0f; ///< bend of a Linear segment, -1..1

    friend bool operator==(const AutomationPoint&, const AutomationPoint&) = default;
};

/** The automation of one target; points sorted by time. */
struct AutomationLane {
    AutomationTarget target{};
    std::vector<AutomationPoint> points{};
    bool enabled = true;
    bool visible = false;
    float height = 1.0f;

    friend bool operator==(const AutomationLane&, const AutomationLane&) = default;

    // Point edits. Each keeps the list sorted by time and sorts nothing that
    // was not sorted; they run on the document's thread.

    /** Where a point at `time` is or would be inserted, and whether one is
        there: the last point at or before `time` (the first point when all
        are later), its index plus one when it lies before.  [any] */
    static std::pair<bool, std::size_t> find_point(std::span<const AutomationPoint> points,
                                                   std::uint64_t time) noexcept;
    /** Overwrites the last point at `time` or inserts one in order, with
        tension 0.  [ui] */
    static void set_point(std::vector<AutomationPoint>& points, std::uint64_t time,
                          CurveShape shape, float value);
    /** Inserts a point on the curve as it stands, splitting the segment's
        tension so the curve keeps its course; the index of the point at
        `time`, or none on an empty lane.  [ui] */
    static std::optional<std::size_t> add_point_on_curve(std::vector<AutomationPoint>& points,
                                                         std::uint64_t time);
    /** One span of a pass written while the transport runs: clears the
        points in (from, to] when from < to, then sets a Linear point without
        tension at `to`, replacing one at exactly that time.  [ui] */
    static void write_span(std::vector<AutomationPoint>& points, std::uint64_t from,
                             std::uint64_t to, float value);
    /** Replaces every point from the smallest to the largest listed time
        (both included) by the listed Linear points.  [ui] */
    static void replace_range(std::vector<AutomationPoint>& points,
                              const std::vector<std::pair<std::uint64_t, float>>& drawn);
    /** Removes the points at the listed times. Several times must be sorted
        ascending: each point is looked up by binary search.  [ui] */
    static void remove_points(std::vector<AutomationPoint>& points,
                              const std::vector<std::uint64_t>& times);
    /** Removes interior tension-free Linear points in [from, to] that lie
        within `tolerance` of the line through their neighbours; the first
        and last points always stay.  [ui] */
    static void simplify(std::vector<AutomationPoint>& points, std::uint64_t from,
                         std::uint64_t to, float tolerance);
};

/** The value of a curve of points sorted by time at sample time `t`; none
    for no points. Computed in 32-bit floats so that every caller hears and
    draws the same value.  [audio] */
std::optional<float> automation_value_at(std::span<const AutomationPoint> points,
                                         std::uint64_t t) noexcept;

/** The value a curve approaches at `t` from earlier times: the value at `t`
    except where the curve jumps at `t` (a step's end, two points at one
    time), where it is the value just before the jump. None for no points.
    [audio] */
std::optional<float> automation_value_before(std::span<const AutomationPoint> points,
                                             std::uint64_t t) noexcept;

/** The first lane of the list for the target, appended (enabled, visible,
    no points) when there is none. The reference lasts until the list
    changes.  [ui] */
AutomationLane& automation_lane_or_add(std::vector<AutomationLane>& lanes,
                                       const AutomationTarget& target);

/** The first lane at or after `cursor` whose target equals `target`; the
    cursor is left just past that lane. None, with the cursor at the end, when
    the target is absent or no lane matches.  [ui] */
AutomationLane* find_entry_by_key(std::vector<AutomationLane>& lanes, std::size_t& cursor,
                                  const std::optional<AutomationTarget>& target) noexcept;

/** The first lane of the list whose target equals `target`; none when the
    target is absent or no lane matches.  [ui] */
AutomationLane* find_entry_by_key(std::vector<AutomationLane>& lanes,
                                  const std::optional<AutomationTarget>& target) noexcept;
const AutomationLane* find_entry_by_key(const std::vector<AutomationLane>& lanes,
                                        const std::optional<AutomationTarget>& target) noexcept;

} // namespace orvella
