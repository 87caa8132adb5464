#pragma once
/** The frame every transformation of the open clips' notes runs in: the
    flattened notes are cut into their clips, each clip's notes are changed
    with the targets that belong to it, and the clips are put back one after
    another in ascending clip index.  [any] */

#include "orvella/core/numeric.hpp"
#include "orvella/core/tempo_map.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/transform.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** std::round's value, without its library call: the transformations
    round every position and velocity they write. Below 2^52 the whole part
    and the fraction come apart exactly; from 2^52 on, and for NaN and the
    infinities, the value is its own rounding. The sign goes back on last,
    so -0.3 gives -0 as std::round does.  [any] */
inline double round_half_away_inline(double x) noexcept {
    const double magnitude = std::fabs(x);
    if (!(magnitude < 4503599627370496.0))
        return x;
    const double whole = static_cast<double>(static_cast<std::int64_t>(magnitude));
    // Added as a number, not chosen by a branch: fractions fall either way
    // at random, and a mispredicted branch costs more than the rounding.
    const double up = static_cast<double>(magnitude - whole >= 0.5);
    return std::copysign(whole + up, x);
}

/** saturate_u64(round_half_away_inline(x)), which every position a
    transformation writes goes through: from one half up to 2^52 it is the
    truncation of x + 0.5, a sum exact within x's binade and, past it, too
    far below the next whole number to round up to it. Below one half
    (0.5 - 2^-54 sums to 1) and for the rest, the full rounding.  [any] */
inline std::uint64_t rounded_u64(double x) noexcept {
    if (x >= 0.5 && x < 4503599627370496.0)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(x + 0.5));
    return saturate_u64(round_half_away_inline(x));
}

/** TempoMap::beat_to_sample for beats that move a little at a time, as an
    arpeggio's do: the tempo in force is kept from one beat to the next
    instead of searched for. The same arithmetic on the same tempo, so the
    same positions, for any beat but NaN.  [any] */
class BeatToSample {
public:
    BeatToSample(const TempoMap& map, std::uint32_t sample_rate)
        : points_(map.tempos()), seconds_(map.tempo_seconds()), rate_(sample_rate) {
        enter(0);
    }

    std::uint64_t operator()(double beat) noexcept {
        if (!(beat >= lowest_ && beat < below_)) {
            std::size_t t = tempo_;
            while (t + 1 < points_.size() && points_[t + 1].beat <= beat)
                ++t;
            while (t > 0 && points_[t].beat > beat)
                --t;
            enter(t);
        }
        const double seconds = seconds_at_ + (beat - beat_at_) * 60.0 / bpm_;
        return rounded_u64(rate_ * seconds);
    }

private:
    // The tempo in force and the beats it holds for, kept at hand: most
    // beats fall in the tempo of the one before.
    void enter(std::size_t t) noexcept {
        tempo_ = t;
        beat_at_ = points_[t].beat;
        bpm_ = points_[t].bpm;
        seconds_at_ = seconds_[t];
        lowest_ = t == 0 ? -HUGE_VAL : beat_at_;
        below_ = t + 1 < points_.size() ? points_[t + 1].beat : HUGE_VAL;
    }

    const std::vector<TempoPoint>& points_;
    const std::vector<double>& seconds_;
    double rate_;
    std::size_t tempo_ = 0;
    double beat_at_ = 0.0;
    double bpm_ = 0.0;
    double seconds_at_ = 0.0;
    double lowest_ = 0.0;
    double below_ = 0.0;
};

/** TempoMap::sample_to_beat for samples that move a little at a time, as a
    clip's notes do: the tempo in force is kept from one sample to the next
    instead of searched for. The same arithmetic on the same tempo, so the
    same beats.  [any] */
class SampleToBeat {
public:
    SampleToBeat(const TempoMap& map, std::uint32_t sample_rate)
        : points_(map.tempos()), seconds_(map.tempo_seconds()), rate_(sample_rate) {}

    double operator()(std::uint64_t sample) noexcept {
        const double seconds = static_cast<double>(sample) / rate_;
        // A search puts a time that is not a number (no sample rate) under
        // the last tempo; the map's times only rise, so a walk finds the
        // tempo the search finds for every other time.
        if (seconds != seconds) {
            tempo_ = points_.size() - 1;
        } else {
            while (tempo_ + 1 < points_.size() && seconds_[tempo_ + 1] <= seconds)
                ++tempo_;
            while (tempo_ > 0 && seconds_[tempo_] > seconds)
                --tempo_;
        }
        return (seconds - seconds_[tempo_]) * points_[tempo_].bpm / 60.0 + points_[tempo_].beat;
    }

private:
    const std::vector<TempoPoint>& points_;
    const std::vector<double>& seconds_;
    std::uint32_t rate_;
    std::size_t tempo_ = 0;
};

/** No transformation writes a note shorter than this, in samples. */
inline constexpr std::uint64_t k_shortest_note = 16;

/** The English name and help text of one transformation's menu row. */
struct NameAndHelp {
    std::string_view name;
    std::string_view help;
};

/** The row of a value; values past the table read its first row.  [any] */
template <std::size_t N>
const NameAndHelp& row_of(const std::array<NameAndHelp, N>& rows, std::size_t value) {
    return rows[value < N ? value : 0];
}

/** One clip's share while it is being worked on, where it lands in the
    result: no copy in and out per clip. */
struct ClipWork {
    /** The result's notes: the earlier clips', then this clip's from `base`
        on, in list order. The run changes the clip's notes in place,
        appends to them or replaces them, and leaves those before `base`
        alone. */
    std::vector<Note>& notes;
    std::size_t base = 0;
    /** Positions in `notes` of the clip's targets, in target order. */
    std::vector<std::size_t> targets{};
    /** The targets are the clip's notes, each once and in list order. */
    bool all_targeted = false;
    /** The result's selection, positions in `notes`: the clip's share, from
        `selection_base` on, starts as a copy of `targets`; the run may
        extend or replace it. */
    std::vector<std::size_t>& selection;
    std::size_t selection_base = 0;
    /** Left empty, the clip's note k stays at position base + k while the
        clip is that long. A run that removes notes fills it with each old
        clip position's new one, k_note_gone for a note gone. */
    std::vector<std::size_t> moved{};
    /** How many notes the clip held when the run started, and how many
        the clips after it hold, for make_room. */
    std::size_t read = 0;
    std::size_t to_come = 0;
};

/** Room in the result for the clip's notes and selection once they number
    `clip_notes` and `clip_selected`, and for the clips to come growing as
    much: a run that writes more notes than it reads then moves the result
    once, not at every doubling, and leaves it about as long as it is.  [any] */
void make_room(ClipWork& work, std::size_t clip_notes, std::size_t clip_selected);

inline constexpr std::size_t k_note_gone = static_cast<std::size_t>(-1);

/** Runs `run` once per clip that holds notes, in ascending clip index; the
    result's selection is each clip's selection in result indexes.  [any] */
TransformResult transform_each_clip(std::span<const Note> notes, std::span<const std::size_t> clip_indexes,
                                    std::span<const std::size_t> targets, const std::function<void(ClipWork&)>& run);

/** The indexes a selection of the old list points to in the result: the
    placements of those still present, in selection order.  [any] */
std::vector<std::size_t> placed_selection(std::span<const std::size_t> selection,
                                          std::span<const NotePlacement> placements);

/** A note edit of the view's open clips made clip by clip: the selected
    notes are the targets (all notes when none is), the notes still there
    stay selected, and the result is committed as one step named `label`.
    Nothing happens without an open MIDI clip.  [ui] */
void commit_each_clip(PianoRollView& view, std::string label,
                      const std::function<void(ClipWork&, const NoteEditContext&)>& run);

} // namespace orvella::ui
