#pragma once
/** The frame every transformation of the open clips' notes runs in: the
    flattened notes are cut into their clips, each clip's notes are changed
    with the targets that belong to it, and the clips are put back one after
    another in ascending clip index.  [any] */

#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/transform.hpp"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace orvella::ui {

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

/** One clip's share while it is being worked on. */
struct ClipWork {
    /** The clip's notes in list order; the run changes them in place. */
    std::vector<Note> notes{};
    /** Positions in `notes` of the targets of this clip, in target order. */
    std::vector<std::size_t> targets{};
    /** Starts as a copy of `targets`; the run may extend or replace it. */
    std::vector<std::size_t> selection{};
    /** Left empty, a clip's note k stays at position k while the list is that
        long. A run that removes notes fills it with each old position's new
        one, npos for a note gone. */
    std::vector<std::size_t> moved{};
};

inline constexpr std::size_t k_note_gone = static_cast<std::size_t>(-1);

/** Runs `run` once per clip that holds notes; the result's selection is each
    clip's selection in result indexes.  [any] */
TransformResult transform_each_clip(std::span<const Note> notes, std::span<const std::size_t> clip_indexes,
                                    std::span<const std::size_t> targets,
                                    const std::function<void(ClipWork&)>& run);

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
