#pragma once
/** The "Add audio tracks" dialog: several empty audio tracks at once, named
    by the user or taken from a template, with their channels, inputs,
    arming, colour and place, added as one undo step and then selected.
    The open dialog and the settings of its last closing live in the
    toolkit's per-context memory for as long as the program runs; nothing
    is written to a file.

    Interface thread only, inside a frame (the list and text builders: any
    thread).  [ui] */

#include "document/track_operations.hpp"
#include "orvella/ui/document/document.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** One track of a template, its name in English. */
struct TemplateTrack {
    std::string_view name;
    bool stereo = false;
};

/** A fixed set of tracks for one kind of recording, texts in English. */
struct TrackTemplate {
    std::string_view name;
    std::string_view description;
    std::span<const TemplateTrack> tracks;
};

/** Drum kit, Guitar, Bass guitar and Vocals, in that order.  [any] */
const std::array<TrackTemplate, 4>& track_templates() noexcept;

/** Both the open dialog and the settings remembered from its last closing. */
struct AddTracksState {
    /** Into `track_templates`; none (or 4 and above) is "Your own". */
    std::optional<std::size_t> template_index{};
    std::string name{};
    std::uint64_t anchor = 0;
    TrackSide side = TrackSide::None;
    /** The viewport the dialog was opened in; all bits set for none. */
    std::uint64_t viewport = ~std::uint64_t{ 0 };
    bool inputs_in_order = false;
    /** Zero-based; used while `inputs_in_order`. */
    std::uint16_t first_input = 0;
    /** One colour for every new track; false is "Varied". */
    bool color_set = false;
    Color color{};
    /** "Your own" tracks, 1 to 64. */
    std::uint32_t count = 4;
    bool stereo = false;
    bool next_to_anchor = false;
    /** False until the body has been drawn once. */
    bool opened = false;
    bool arm = false;
    friend bool operator==(const AddTracksState&, const AddTracksState&) = default;
};

/** One track the dialog would add. */
struct NewTrack {
    std::string name;
    bool stereo = false;
    friend bool operator==(const NewTrack&, const NewTrack&) = default;
};

/** The tracks `state` adds to a project of `track_count` tracks: the
    template's, translated, or `count` "Your own" tracks named after the
    trimmed name ("Audio {n}" counting on from the project's tracks when it
    is blank; "{name} {k}" when there are several).  [ui] */
std::vector<NewTrack> new_track_list(const AddTracksState& state, std::size_t track_count);

/** The zero-based input of each entry: one after the other from
    `first_input` (a stereo entry takes a pair) while `inputs_in_order`,
    else all on the first input.  [any] */
std::vector<std::uint16_t> new_track_inputs(const AddTracksState& state, const std::vector<NewTrack>& list);

/** "In {input}" for a zero-based input, translated.  [ui] */
std::string input_number_format(std::uint32_t input);
/** A one-based number typed with or without the label's prefix: every
    character before the first digit is skipped; none without a digit.  [any] */
std::optional<std::uint32_t> input_number_parse(std::string_view text);

/** The line under the Inputs row. */
struct InputsLine {
    std::string text;
    /** Shown in the warning colour: the range goes past the device. */
    bool warning = false;
};

/** With inputs in order, "In a to In b", turned into the warning
    "{range}: the audio device has {count} inputs" when the device has
    inputs and the range reaches past them; else the note that all go on
    In 1.  [ui] */
InputsLine inputs_line(const AddTracksState& state, const std::vector<NewTrack>& list, std::uint32_t input_count);

/** The footer's "{summary} · {names}" of the list.  [ui] */
std::string add_tracks_summary(const std::vector<NewTrack>& list);

/** The undo step's label: "Add track" for one, else "Add {count} tracks".  [ui] */
std::string add_tracks_label(std::size_t count);

/** Adds the state's tracks as one undo step (when the project changed),
    next to the anchor when asked and it still exists, and selects exactly
    them, the master not.  [ui] */
void add_tracks(Document& document, const AddTracksState& state);

/** Opens the dialog in the viewport being drawn (or over an open one),
    placing the tracks beside `anchor` on `side` (none: after the last
    track), with everything else as it was left the last time.  [ui] */
void open_add_tracks_dialog(editors::Ui& ui, std::uint64_t anchor, TrackSide side);

/** The open dialog's state; null when it is closed.  [ui] */
const AddTracksState* open_add_tracks_state(const editors::Ui& ui);
/** The settings of the last closing; null before the first.  [ui] */
const AddTracksState* remembered_add_tracks_state(const editors::Ui& ui);

/** Every viewport's dialog pass calls this once a frame: draws the open
    dialog where it was opened and carries out Add, Cancel and closing.  [ui] */
void add_audio_tracks_dialog(editors::Ui& ui, Document& document);

} // namespace orvella::ui
