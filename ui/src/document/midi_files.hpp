#pragma once
/** Standard MIDI files of a document: the notes and controller points of its
    MIDI clips written out in beats, and a file's tracks read in as new
    instrument tracks at the playhead. Both run on the interface thread and
    hand their failure back as an English text: an assistant's tool gives it
    as it is, the window translates it.  [ui] */

#include "orvella/core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;

/** Writes the MIDI clips of every track (project order), or of the one
    track `track_id` names, to `path` as a format 1 file at the first tempo.
    Notes are cut at their clip's end; "there are no MIDI notes to export"
    when nothing is left, else the writer's or the file system's text.  [ui] */
Status<std::string> export_document_midi_file(const Document& document, const std::filesystem::path& path,
                                              std::optional<std::uint64_t> track_id);

/** Reads the file into one new track per file track, each with the built-in
    synthesizer and one MIDI clip at the playhead, as one undo step "Import
    MIDI"; gives the number of tracks made. A track takes the name the file
    gives it, else the file's name (numbered when several have none); the
    timeline scrolls the first to view. The tempo map stays: notes keep
    the time at which they sound in the file. "the file has no notes" when
    the file holds none, else the reader's or the file system's text.  [ui] */
Result<std::size_t, std::string> import_document_midi_file(Document& document, const std::filesystem::path& path);

} // namespace orvella::ui
