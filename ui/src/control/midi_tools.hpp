#pragma once
/** The assistant's MIDI clip tools and their building blocks: notes given
    in quarter-note beats (objects or the compact rows read_midi_clip gives),
    placed through the tempo map so they keep their musical place, and the
    drum map of a track that holds the built-in drum machine.
    Interface thread, with the document held exclusively.  [ui] */

#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/document/document.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

/** One note as an assistant gives it; beats from the anchor. */
struct NoteInput {
    double beat = 0.0;
    double length = 0.25;
    std::uint8_t key = 0;
    std::uint8_t velocity = 100;
    std::uint8_t probability = 100;
    std::optional<std::uint8_t> channel{};
    friend bool operator==(const NoteInput&, const NoteInput&) = default;
};

/** One member of `notes`: an object, or a row [beat, length, key, velocity].  [any] */
ToolResult<NoteInput> read_note_input(const json& member);
/** The `notes` array (none: the key was absent); the first bad note fails the whole list.  [any] */
ToolResult<std::vector<NoteInput>> midi_notes_arg(const json* value);
/** The notes in samples from `material_start`, beats counted from the
    anchor's beat through the tempo map, in input order.  [any] */
NoteList place_notes(const Project& project, std::uint64_t anchor, std::uint64_t material_start,
                     const std::vector<NoteInput>& inputs, std::uint8_t default_channel);
/** Which key plays which drum, when the track holds the drum machine
    anywhere in its chain (bypassed or not).  [any] */
std::optional<json> track_drum_map(const Project& project, std::uint64_t track_id);

ToolResult<json> read_midi_clip_tool(Document& document, std::uint64_t clip_id);
ToolResult<json> write_midi_clip_tool(Document& document, std::uint64_t clip_id, const json* notes, bool add);
ToolResult<json> add_midi_clip_tool(Document& document, std::uint64_t track_id, std::uint64_t at,
                                    const json* notes, double bars);

} // namespace orvella::ui
