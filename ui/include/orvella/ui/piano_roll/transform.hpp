#pragma once
/** The ten note transformations of the note editor (Quantize, Humanize,
    Strum, Arpeggiate, Harmonize, Chords from notes, Variation, Randomize,
    Velocity shape, Stretch), their names and help texts, and the Quantize
    command.

    The transformations are pure: they read the values handed to them and
    change only the note lists they are given, never a project. The caller
    (the transform preview, the Quantize command) turns the result into one
    undo step through commit_note_edit. Every random draw comes from a
    generator seeded by the parameters and restarted for each clip, so a
    transformation with the same parameters always gives the same notes.
    [any] unless marked otherwise. */

#include "orvella/core/clip.hpp"
#include "orvella/core/tempo_map.hpp"
#include "orvella/ui/piano_roll/music.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::ui {

struct PianoRollView;

/** The ten transformations, in menu order; the value is what is stored. */
enum class TransformKind : std::uint8_t {
    Quantize = 0,
    Humanize = 1,
    Strum = 2,
    Arpeggiate = 3,
    Harmonize = 4,
    ChordsFromNotes = 5,
    Variation = 6,
    Randomize = 7,
    VelocityShape = 8,
    Stretch = 9,
};
inline constexpr std::size_t k_transform_kind_count = 10;

/** The translated name, also the undo step's label; a value past Stretch
    gives Quantize's.  [any] */
std::string_view transform_name(TransformKind kind);
/** The translated one-line help shown as the menu row's hover text; a value
    past Stretch gives Quantize's.  [any] */
std::string_view transform_help(TransformKind kind);

/** What the transformations need to go between samples and beats. */
struct TempoContext {
    TempoMap tempo{};
    /** Added to every start before it becomes a beat, taken off (not below
        0) after a beat becomes a sample; 0 for timeline positions. */
    std::uint64_t offset = 0;
    std::uint32_t sample_rate = 48000;
};

struct QuantizeFields {
    double grid = 1.0;     ///< beats
    double strength = 1.0; ///< 0 leaves notes, 1 puts them on the grid
    double swing = 0.0;    ///< delay of the odd grid positions, in thirds of the grid
    bool ends = false;     ///< the ends are quantized too
};

struct HumanizeFields {
    std::uint32_t seed = 1;
    double timing_ms = 10.0; ///< largest shift of a start
    double velocity = 10.0;  ///< largest change of a velocity
    double length = 0.1;     ///< largest relative change of a length
};

enum class StrumDirection : std::uint8_t { Up = 0, Down = 1, Alternate = 2 };

struct StrumFields {
    StrumDirection direction = StrumDirection::Up;
    double spread_ms = 25.0; ///< between two successive notes of a chord
};

enum class ArpeggioPattern : std::uint8_t { Up = 0, Down = 1, UpAndDown = 2, Random = 3, AsPlayed = 4 };

struct ArpeggiateFields {
    double step = 1.0;       ///< beats between two arpeggio notes
    double gate = 0.8;       ///< note length as a share of the step, 0.05..1 when used
    std::uint32_t seed = 1;  ///< for the Random pattern
    std::uint8_t octaves = 1; ///< past 4 acts as 4
    ArpeggioPattern pattern = ArpeggioPattern::Up;
};

struct HarmonizeFields {
    /** Semitones without an active scale, scale degrees with one. */
    std::int32_t interval = 2;
};

struct ChordsFromNotesFields {
    std::uint8_t voicing = 0; ///< a Voicing
    std::uint64_t size = 3;   ///< notes of a chord built in the scale
};

struct VariationFields {
    double rhythm = 0.3; ///< chance that a note moves by one grid step
    double melody = 0.3; ///< chance that a note changes key
    double grid = 1.0;   ///< beats of a rhythm move
    std::uint32_t seed = 1;
};

struct RandomizeFields {
    std::uint8_t lowest_chance = 100; ///< percent; 100 or more leaves probabilities alone
    std::uint32_t seed = 1;
    double velocity_range = 20.0;
};

struct VelocityShapeFields {
    std::uint8_t from = 50;
    std::uint8_t to = 120;
    double curve = 1.0;    ///< exponent of the ramp
    double contrast = 1.0; ///< scale of the distances from the mean
};

struct StretchFields {
    double factor = 2.0;
};

/** One transformation with its settings; the alternative's index is its
    TransformKind. */
using TransformParams =
    std::variant<QuantizeFields, HumanizeFields, StrumFields, ArpeggiateFields, HarmonizeFields,
                 ChordsFromNotesFields, VariationFields, RandomizeFields, VelocityShapeFields, StretchFields>;

/** The kind of a parameter record.  [any] */
TransformKind transform_kind(const TransformParams& params) noexcept;
/** The record the transform menus start a kind with; its grid fields take
    the given step in beats (a value past Stretch gives Quantize).  [any] */
TransformParams default_transform_params(TransformKind kind, double grid_step);
/** The step in beats the note editor's grid division gives the
    transformations' grid fields ("1 bar" gives 1).  [any] */
double transform_grid_step(std::uint8_t grid_division) noexcept;
/** The grid in beats the Quantize command uses ("1 bar" is 4 beats,
    whatever the time signature).  [any] */
double quantize_grid_beats(std::uint8_t grid_division) noexcept;

/** What a transformation works on: copies of the open clips' flattened
    notes, and the notes it targets (indexes past the end are ignored). */
struct TransformPreview {
    std::vector<Note> notes{};
    std::vector<std::size_t> clip_indexes{};
    std::vector<std::size_t> targets{};
    TransformParams params{};
};

/** Where a note of the preview went: its clip position maps to `index` of
    the result while the clip still has that many notes. */
struct NotePlacement {
    bool present = false;
    std::size_t index = 0;
    friend bool operator==(const NotePlacement&, const NotePlacement&) = default;
};

struct TransformResult {
    std::vector<Note> notes{};              ///< clip after clip, ascending clip index
    std::vector<std::size_t> clip_indexes{};
    std::vector<NotePlacement> placements{}; ///< one per note of the preview
    /** Indexes of `notes` to select; absent only when the preview has no notes. */
    std::optional<std::vector<std::size_t>> selection{};
};

/** Runs the preview's transformation over each clip's notes in turn, with
    the targets that belong to that clip.  [any] */
TransformResult apply_note_transform(const TransformPreview& preview, const TempoContext& tempo,
                                     const ScaleSetting& scale);

/** The valid targets sorted by start (stably), cut into chords: a note joins
    the chord whose first note starts at most `tolerance` samples before it.  [any] */
std::vector<std::vector<std::size_t>> group_into_chords(std::span<const Note> notes,
                                                        std::span<const std::size_t> targets,
                                                        std::uint64_t tolerance);

/** Moves the target notes towards the grid in place.  [any] */
void quantize_note_list(std::vector<Note>& notes, std::span<const std::size_t> targets,
                        const TempoContext& tempo, const QuantizeFields& fields);

enum class VelocityShapeMode : std::uint8_t { Set = 0, Contrast = 1, Ramp = 2 };

struct VelocityShape {
    VelocityShapeMode mode = VelocityShapeMode::Set;
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    double amount = 1.0; ///< the contrast's scale, or the ramp's exponent
};

/** Sets the target notes' velocities: all to `from`, their distances from
    the mean scaled, or a ramp from `from` to `to` over their starts.  [any] */
void shape_velocities(std::vector<Note>& notes, std::span<const std::size_t> targets,
                      const VelocityShape& shape);

/** The Quantize command: the selected notes (all when none is) of the open
    clips to the grid of the view's division, full strength, one undo step
    "Quantize notes" that keeps the selection on the same notes.  [ui] */
void quantize_notes(PianoRollView& view);

} // namespace orvella::ui
