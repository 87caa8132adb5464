#pragma once
/** AudioEdits: the non-destructive audio repairs of one clip, as a list of
    entries of ten kinds, each with the time ranges it works on; the plan the
    renderer applies after the entries (time-warp points and cut ranges), and
    the maps between source positions and positions in the edited audio.

    A clip holds its AudioEdits in a shared box (Shared<AudioEdits>): copies
    of the clip share it and a change gives the clip a new record. Positions
    are sample positions in the clip's source, before any of its moves.  [ui] */

#include "orvella/core/enum_names.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace orvella {

/** The records of one repair, kept in their own namespace so that their
    default member initialisers are usable before AudioEdits is complete. */
namespace audio_edit {

/** A time range of a repair, with optional values of its own. */
struct Region {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::optional<float> db{};
    std::optional<std::uint64_t> keep{};
    friend bool operator==(const Region&, const Region&) = default;
};

/** A time range that is measured and normalised. */
struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

/** One time move of the clip's material: position `at` goes to `to`. */
struct Moved {
    std::uint64_t at = 0;
    std::uint64_t to = 0;
    friend bool operator==(const Moved&, const Moved&) = default;
};

/** The target of a normalisation: a peak level in dB or a loudness in LUFS. */
struct Level {
    enum class Kind : std::uint8_t { Peak, Loudness };
    Kind kind = Kind::Peak;
    float value = 0.0f;
    friend bool operator==(const Level&, const Level&) = default;
};

// The ten kinds of repair, in declaration (and file) order.
struct Background {
    std::vector<Region> regions{};
    float db = 0.0f;
    float threshold_db = 0.0f;
    friend bool operator==(const Background&, const Background&) = default;
};
struct Phrases {
    std::vector<Region> regions{};
    friend bool operator==(const Phrases&, const Phrases&) = default;
};
struct Breaths {
    std::vector<Region> regions{};
    float db = 0.0f;
    friend bool operator==(const Breaths&, const Breaths&) = default;
};
struct Gain {
    std::vector<Region> regions{};
    float db = 0.0f;
    friend bool operator==(const Gain&, const Gain&) = default;
};
struct Normalize {
    Span span{};
    Level level{};
    friend bool operator==(const Normalize&, const Normalize&) = default;
};
struct Clicks {
    std::vector<Region> regions{};
    friend bool operator==(const Clicks&, const Clicks&) = default;
};
struct Clipping {
    std::vector<Region> regions{};
    friend bool operator==(const Clipping&, const Clipping&) = default;
};
struct Sibilants {
    std::vector<Region> regions{};
    float db = 0.0f;
    friend bool operator==(const Sibilants&, const Sibilants&) = default;
};
struct Shorten {
    std::vector<Region> regions{};
    std::uint64_t keep = 0;
    friend bool operator==(const Shorten&, const Shorten&) = default;
};
struct Moves {
    std::vector<Moved> hits{};
    friend bool operator==(const Moves&, const Moves&) = default;
};

/** Which repair an entry holds; the variant index is the kind's place. */
using Repair = std::variant<Background, Phrases, Breaths, Gain, Normalize, Clicks, Clipping,
                            Sibilants, Shorten, Moves>;

/** One repair and whether it is applied. */
struct Entry {
    bool on = true;
    Repair repair{};
    friend bool operator==(const Entry&, const Entry&) = default;
};

} // namespace audio_edit

/** A time-warp point (at, to): source position `at` sounds at `to`. */
using WarpPoint = std::pair<std::uint64_t, std::uint64_t>;
/** A removed range (start, end). */
using CutRange = std::pair<std::uint64_t, std::uint64_t>;

/** What the renderer applies after the entries: warp the audio through
    (0, 0) and every point (both members strictly increasing, none 0), then
    remove the cuts, given in warped positions, sorted and apart. */
struct EditPlan {
    std::vector<WarpPoint> warp{};
    std::vector<CutRange> cuts{};
    friend bool operator==(const EditPlan&, const EditPlan&) = default;
};

struct AudioEdits {
    using Region = audio_edit::Region;
    using Span = audio_edit::Span;
    using Moved = audio_edit::Moved;
    using Level = audio_edit::Level;
    using Background = audio_edit::Background;
    using Phrases = audio_edit::Phrases;
    using Breaths = audio_edit::Breaths;
    using Gain = audio_edit::Gain;
    using Normalize = audio_edit::Normalize;
    using Clicks = audio_edit::Clicks;
    using Clipping = audio_edit::Clipping;
    using Sibilants = audio_edit::Sibilants;
    using Shorten = audio_edit::Shorten;
    using Moves = audio_edit::Moves;
    using Repair = audio_edit::Repair;
    using Entry = audio_edit::Entry;

    std::vector<Entry> entries{};
    friend bool operator==(const AudioEdits&, const AudioEdits&) = default;

    /** The hits of the applied `moves` entries, sorted, keeping only points
        with no member 0 that rise in both members.  [any] */
    std::vector<WarpPoint> warp_points() const;
    /** The ranges the applied `shorten` entries remove, in source positions,
        sorted by start and merged where they touch.  [any] */
    std::vector<CutRange> cuts() const;
    /** The warp points and the cuts mapped through them.  [any] */
    EditPlan plan() const;
    /** A source position in the edited audio; inside a cut, the cut's start.  [any] */
    std::uint64_t map_to_edited(std::uint64_t source) const;
    /** An edited position in the source; at a cut's start, its end.  [any] */
    std::uint64_t map_to_source(std::uint64_t edited) const;
};

/** The regions an entry works on: a normalise span as one region, none for
    moves, else the entry's own regions.  [any] */
std::vector<AudioEdits::Region> entry_regions(const AudioEdits::Entry& entry);

/** The edited position of a source position under a plan.  [any] */
std::uint64_t edited_position(const EditPlan& plan, std::uint64_t source) noexcept;
/** The source position of an edited position under a plan.  [any] */
std::uint64_t source_position(const EditPlan& plan, std::uint64_t edited) noexcept;
/** A warped position back in the source, the warp read from `to` to `at`.  [any] */
std::uint64_t moves_inverse_map(std::span<const WarpPoint> warp, std::uint64_t warped) noexcept;

/** The file names of the repair kinds, by variant index ("background" ... "moves").  [any] */
inline constexpr std::array<std::string_view, 10> k_audio_edit_kind_names{
    "background", "phrases",  "breaths",   "gain",    "normalize",
    "clicks",     "clipping", "sibilants", "shorten", "moves"
};

/** The file name of an entry's kind.  [any] */
inline std::string_view audio_edit_kind_name(const AudioEdits::Entry& entry) noexcept {
    return k_audio_edit_kind_names[entry.repair.index()];
}

template <>
struct EnumNames<audio_edit::Level::Kind> {
    static constexpr std::array<std::string_view, 2> names{ "Peak", "Loudness" };
};

} // namespace orvella
