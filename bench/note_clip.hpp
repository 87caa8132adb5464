#pragma once
// What the note editor benchmarks share: a document of one MIDI clip on one
// track, and notes rising through four octaves in turn.

#include "orvella/ui/document/document.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvella::bench {

/** Key 36 to 83, seven keys up from the last each time. */
inline std::uint8_t spread_key(std::size_t i) { return static_cast<std::uint8_t>(36 + (i * 7) % 48); }

struct NoteClipDocument {
    std::shared_ptr<ui::Document> document;
    std::uint64_t clip = 0;
};

/** A 48 kHz project whose track "Keys" holds one clip of `length` samples with `notes`. */
inline NoteClipDocument note_clip_document(NoteList notes, std::uint64_t length) {
    Project p = Project::create("bench", 48000);
    const std::uint64_t track = p.add_track("Keys");
    NoteClipDocument out;
    out.clip = *p.add_midi_clip(track, 0, length, std::move(notes));
    out.document = std::make_shared<ui::Document>(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false));
    return out;
}

} // namespace orvella::bench
