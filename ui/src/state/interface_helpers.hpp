#pragma once
/** Small operations several windows share: names of printed tracks, the
    archive name of a project, lookups by name, the end of a set of clips,
    the words of the Express Mix styles and of the capture categories, and
    two members of the Express Mix settings object. Each keeps no state;
    they run on their caller's thread (the interface thread, or the one
    running the assistants' tools).  [any] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/state/gear_category.hpp"

#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvella::ui {

/** What `printed_track_name` reads of a finished recording's take. The
    recorder's own take record takes its place when it exists. */
struct FinishedTake {
    std::uint64_t track_id = 0;
    bool printed = false; ///< recorded from a track's output
};

/** For each printed take whose track still exists, "{name} (printed)" with the
    track's name, by track id (a later take of the same track replaces an
    earlier one).  [ui] */
std::map<std::uint64_t, std::string> printed_track_name(std::span<const FinishedTake> takes,
                                                        const Project& project);

/** The text without its trailing " *" marks, however many ("Song * *" gives
    "Song"; "Song*" stays).  [any] */
std::string trim_unsaved_marks(std::string_view text);

/** The next record from `position` whose name equals `text` byte for byte;
    `position` is left just past it, or at the end.  [any] */
template <class It, class NameOf>
It find_by_name(It& position, It end, std::string_view text, NameOf&& name_of) {
    for (; position != end; ++position)
        if (std::string_view(name_of(*position)) == text)
            return position++;
    return end;
}

/** As find_by_name, ignoring the case of ASCII letters.  [any] */
template <class It, class NameOf>
It find_by_name_ignoring_case(It& position, It end, std::string_view text, NameOf&& name_of) {
    for (; position != end; ++position)
        if (equal_ignoring_ascii_case(name_of(*position), text))
            return position++;
    return end;
}

/** The next path from `position` whose file information cannot be read
    (links followed); `position` is left just past it.  [any] */
template <class It>
std::optional<std::filesystem::path> find_missing_path(It& position, It end) {
    for (; position != end; ++position) {
        std::error_code ec;
        (void)std::filesystem::status(*position, ec);
        if (ec)
            return std::filesystem::path(*position++);
    }
    return std::nullopt;
}

/** The latest end (start + length) of the clips; none for no clips.  [any] */
std::optional<std::uint64_t> clips_latest_end(std::span<const Clip> clips);

/** A place a drag of the audio editor's tools may snap to, of a kind the
    caller numbers; kind 2 means none. */
struct ToolSnapCandidate {
    std::int64_t position = 0;
    std::uint8_t kind = 2;
    friend bool operator==(const ToolSnapCandidate&, const ToolSnapCandidate&) = default;
};
inline constexpr std::uint8_t k_no_snap_kind = 2;

/** Of the candidates at most `limit` from `reference`, the one nearest
    `position`, the earliest of equally near ones; kind 2 when none is that
    close.  [any] */
ToolSnapCandidate nearest_snap_candidate(std::vector<ToolSnapCandidate> candidates, std::int64_t reference,
                                         std::int64_t limit, std::int64_t position);

/** Where an automation lane lies on screen and how its values map to
    heights, as its eraser measures points. */
struct StrokeLane {
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;               ///< the timeline's left edge
    double first_sample = 0.0;       ///< the view's first visible sample
    double samples_per_pixel = 1.0;
    std::int64_t time_offset = 0;    ///< added to every point's time
    struct Range {
        float min = 0.0f;
        float max = 1.0f;
        bool log = false;
    };
    std::optional<Range> range{};    ///< none: a volume curve in dB on the fader law
};

struct StrokeDistance {
    bool clear = true;     ///< farther than 10 points from the stroke
    float distance = 0.0f; ///< in points
};

/** How far the point (time, value) lies on screen from the pointer's
    stroke since the previous frame, `from` to `to`; a point exactly 10
    points away is swept. Inline: the eraser runs it over every point of a
    lane each frame, with the lane and the stroke the same throughout.  [any] */
inline StrokeDistance point_clear_of_stroke(const StrokeLane& lane, editors::Vec2 from, editors::Vec2 to,
                                            std::uint64_t time, float value) noexcept {
    const double at = static_cast<double>(static_cast<std::int64_t>(time + static_cast<std::uint64_t>(lane.time_offset)));
    const float x = static_cast<float>(static_cast<double>(lane.left) +
                                       (at - lane.first_sample) / lane.samples_per_pixel);
    float f = 0.0f;
    if (!lane.range) {
        f = editors::fader_position(value);
    } else if (lane.range->log) {
        f = std::log(std::max(value, lane.range->min) / lane.range->min) / std::log(lane.range->max / lane.range->min);
    } else {
        f = (value - lane.range->min) / std::max(lane.range->max - lane.range->min, 1e-9f);
    }
    f = std::clamp(f, 0.0f, 1.0f);
    const float y = lane.bottom - 7.0f - (lane.bottom - lane.top - 14.0f) * f;
    const editors::Vec2 d{ to.x - from.x, to.y - from.y };
    const float length2 = d.x * d.x + d.y * d.y;
    const float t = length2 > 0.0f ? std::clamp(((x - from.x) * d.x + (y - from.y) * d.y) / length2, 0.0f, 1.0f) : 0.0f;
    const float distance = std::hypot(from.x + d.x * t - x, from.y + d.y * t - y);
    return { distance > 10.0f, distance };
}

/** Of `names` in order, the first that names an executable regular file in
    `folder` (links followed, any execute bit); none for an empty or relative
    folder, which would offer a program planted in whatever folder the
    program was started from.  [any] */
std::optional<std::filesystem::path> find_executable(const std::filesystem::path& folder,
                                                     std::span<const std::string> names);

/** The first of the visible rows (each an index into `tracks`) whose track's
    id is among `ids`, as a position among the rows.  [ui] */
std::optional<std::size_t> find_track_in_ids(std::span<const std::size_t> rows,
                                             const std::vector<Shared<Track>>& tracks,
                                             std::span<const std::uint64_t> ids);

// ---- Express Mix ------------------------------------------------------------------

enum class ExpressMixStyle : std::uint8_t { Transparent, Warm, Clean, Punchy, Big };

/** One style as the window shows it: its name, what it sounds like, the
    console colour it brings and its own colour (opaque). */
struct ExpressMixStyleLook {
    std::string_view name;
    std::string_view description;
    std::string_view console;
    editors::Rgba colour;
};

/** The one table of the five styles, by style index. */
inline constexpr std::array<ExpressMixStyleLook, 5> k_express_mix_style_looks = { {
    { "Transparent", "As in the room, nothing pushed", "No console color", editors::Rgba::rgb(154, 156, 163) },
    { "Warm", "Round and soft, vintage", "British Warm", editors::Rgba::rgb(217, 138, 74) },
    { "Clean", "Defined and modern, never harsh", "British Bright", editors::Rgba::rgb(95, 184, 230) },
    { "Punchy", "The rhythm up front, energy", "American Punch", editors::Rgba::rgb(224, 85, 85) },
    { "Big", "Large, wide and airy", "Nashville", editors::Rgba::rgb(155, 127, 217) },
} };

inline constexpr std::array<std::string_view, 5> k_express_mix_style_words = {
    k_express_mix_style_looks[0].name, k_express_mix_style_looks[1].name, k_express_mix_style_looks[2].name,
    k_express_mix_style_looks[3].name, k_express_mix_style_looks[4].name
};

/** The first of `styles` whose word equals `text` ignoring ASCII case.  [any] */
std::optional<ExpressMixStyle> express_mix_style_from_name(std::span<const ExpressMixStyle> styles,
                                                           std::string_view text);

/** Sets "room" of the settings object to the flag.  [any] */
void express_mix_entry_room(nlohmann::json& settings, bool room);
/** Sets "style" of the settings object to the style's number.  [any] */
void express_mix_entry_style(nlohmann::json& settings, ExpressMixStyle style);

// ---- Express Mix amount words ---------------------------------------------------------
// What four amount controls of the Express Mix window show instead of their
// position (0 to 1), translated. A position that is not a number fails every
// threshold and gets the last word, except the ambience, which counts it as 0.

/** "Off" below 0.005, "Barely" below 0.12, "Gentle" below 0.38, "Normal"
    below 0.63, "Bold" below 0.88, else "All the way": the clean-up and
    bring-out doses.  [any] */
std::string dose_amount_text(float amount);
/** "Off" below 0.01, "A touch" below 0.35, "Some room" below 0.7, else "Generous".  [any] */
std::string space_amount_text(float amount);
/** "Off" below 0.01, "A little" below 0.35, "Halfway" below 0.75, else "Balanced".  [any] */
std::string balance_amount_text(float amount);
/** "Off" below 0.01, "Subtle" below 0.35, "Open" below 0.7, else "Wide open".  [any] */
std::string width_amount_text(float amount);
/** "Studio", "Natural", "Live" or "Spatial" by quarters of the position
    clamped to 0..1, 1 itself included in the last.  [any] */
std::string ambience_text(float amount);

// ---- capture categories -------------------------------------------------------------

/** An optional category as stored: null for none, a word, or an object with
    the word as its single member holding null.  [any] */
Result<std::optional<GearCategory>> read_gear_category(const nlohmann::json& value);

} // namespace orvella::ui
