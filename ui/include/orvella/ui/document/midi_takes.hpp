#pragma once
/** MIDI takes: the live MIDI that armed instrument tracks received while a
    recording ran, read from the engine's capture queue, paired into notes
    and controller points, and shaped as the take clip each track gets.

    The engine's audio side and its MIDI input callbacks write the capture
    queue; the interface thread reads it with a read count of its own (the
    queue never waits for a reader, so a reader more than 1024 words behind
    loses the oldest). Everything here runs on the interface thread; the
    functions other than the reading touch no shared state.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/midi/midi_queue.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

/** One message read from the capture queue; `position` in project samples. */
struct CapturedMidiEvent {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint64_t position = 0;

    friend bool operator==(const CapturedMidiEvent&, const CapturedMidiEvent&) = default;
};

/** What a run of captured messages amounts to; positions relative to the
    take's start. Notes by start then key, points in message order. */
struct RecordedMidi {
    NoteList notes{};
    ControlList controls{};
};

/** The MIDI part of a recording: present while at least one armed
    instrument track records and its take (or last loop pass) is not made.  */
struct MidiRecording {
    /** The playhead of the previous frame (project samples) once the poll
        follows the loop; none right after the start. */
    std::optional<std::uint64_t> last_position{};
    /** Messages read but not yet given to a take. */
    std::vector<CapturedMidiEvent> pending{};
    /** The armed instrument tracks, in track order. */
    std::vector<std::uint64_t> track_ids{};
    /** (track id, clip id): the take clip this recording made on a track. */
    std::vector<std::pair<std::uint64_t, std::uint64_t>> take_clips{};
    midi::SharedMidiQueue ring{};
    /** The queue's write count up to which it has been read. */
    std::uint64_t read_index = 0;
    /** Notes recorded over all loop passes. */
    std::uint64_t notes_total = 0;
    /** Loop passes closed so far. */
    std::uint32_t passes = 0;
    /** The history's change counter just after the newest pass's step. */
    std::optional<std::uint64_t> pass_step{};
};

/** Appends every word written to `ring` since `read_index` (at most the
    newest 1024) to `out` as a message at project samples, its stream-frame
    position converted from `stream_rate` (0: none) to `project_rate`, and
    advances `read_index`.  [ui] */
void read_capture_ring(const midi::MidiQueue& ring, std::uint64_t& read_index, std::uint32_t stream_rate,
                       std::uint32_t project_rate, std::vector<CapturedMidiEvent>& out);

/** Pairs the messages (in arrival order) of a take from `start` to `end`
    into notes and controller points. A note-on or controller message more
    than `tolerance` samples before `start` is dropped, one within it counts
    from the take's start; a note-off ends the oldest open note of its key
    and channel; notes still open end at the take's end.  [ui] */
RecordedMidi recorded_midi_notes(std::span<const CapturedMidiEvent> events, std::uint64_t start,
                                 std::uint64_t end, std::uint64_t tolerance);

/** How many of the pending messages (oldest first) a loop pass of length
    `loop_length` takes: all when `final` or fewer than two wait; else those
    before the first message stamped more than half a loop earlier than the
    one before it (the playhead wrapped there).  [ui] */
std::size_t loop_pass_size(std::span<const CapturedMidiEvent> pending, std::uint64_t loop_length, bool final);

/** A MIDI take clip: no offset, fades or stretch; no controller list when
    `controls` is empty. Its id is given when it is placed.  [ui] */
Clip add_recorded_midi_clip(std::string name, std::uint64_t start, std::uint64_t length, NoteList notes,
                            ControlList controls);

} // namespace orvella::ui
