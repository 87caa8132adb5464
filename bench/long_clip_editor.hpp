/*
 * Builds a document with one evenly filled clip, then hands that document to a piano roll view and
 * puts the clip's id in a one-element list, so a default-constructed editor comes ready to draw.
 */
#pragma once
// The note editor the canvas benchmarks draw: a ten-minute MIDI clip of
// 20,000 evenly spaced notes at 48 kHz, shown in a 1920 × 1080 canvas.

#include "note_clip.hpp"

#include "orvella/ui/piano_roll/canvas.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::bench {

inline constexpr std::uint32_t k_editor_rate = 48000;
// 28,800,000 frames. The product is formed in 32 bits before it is widened, so a length past about
// 24 hours at this rate would wrap.
inline constexpr std::uint64_t k_editor_length = 10 * 60 * k_editor_rate;
inline constexpr std::size_t k_editor_notes = 20000;
inline constexpr float k_editor_width = 1920.0f;
inline constexpr float k_editor_height = 1080.0f;
inline constexpr editors::Rect k_editor_area{ { 0, 0 }, { k_editor_width, k_editor_height } };

struct LongClipEditor {
    LongClipEditor() {
        NoteList notes;
        notes.reserve(k_editor_notes);
        // Starts lie 28,800,000 / 20,000 = 1440 frames apart, so each 1000-frame note ends 440
        // before the next starts; the last ends at 28,799,560, inside the clip.
        for (std::size_t i = 0; i < k_editor_notes; ++i)
            notes.push_back(Note{ .start = i * (k_editor_length / k_editor_notes), .length = 1000,
                                  .key = spread_key(i), .velocity = 100 });
        NoteClipDocument made = note_clip_document(std::move(notes), k_editor_length);
        document = made.document;
        clip = made.clip;
        view.document = document;
        ids = { clip };
    }

    std::shared_ptr<ui::Document> document;
    ui::PianoRollView view;
    std::uint64_t clip = 0;
    std::vector<std::uint64_t> ids;
};

} // namespace orvella::bench
