#pragma once
// A note editor on a windowless document holding one 4-bar MIDI clip, its
// grid 1000 × 400 px at the origin: 100 samples a pixel from 0, all 128
// rows of 10 px (key k's row from (127 − k) × 10), snapping off.

#include "orvella/ui/piano_roll/canvas.hpp"
#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orvella::ui::test {

inline constexpr std::uint64_t k_note_beat = 24000; // 120 bpm at 48000 Hz

struct NoteEditorFixture : ::testing::Test {
    Rig rig;
    std::shared_ptr<Document> doc;
    PianoRollView view;
    std::uint64_t clip = 0;

    void SetUp() override { place({}); }

    /** A fresh document holding one 4-bar clip with `notes`. */
    void place(NoteList notes) {
        doc = std::make_shared<Document>(
            Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
        doc->history.edit("Clip", std::nullopt, [&](Project& p) {
            const std::uint64_t track = p.add_track("Keys");
            clip = *p.add_midi_clip(track, 0, 16 * k_note_beat, std::move(notes));
        });
        view = PianoRollView{};
        view.document = doc;
        view.open_clips = { clip };
        view.active_clip = clip;
        view.snap = false;
        view.canvas.grid_rect = { { 0, 0 }, { 1000, 400 } };
        view.canvas.samples_per_pixel = 100.0;
        view.canvas.scroll_x = 0.0;
        view.canvas.row_height = 10.0f;
        view.canvas.scroll_y = 0.0f;
        view.canvas.key_rows = all_note_keys();
    }
    NoteEditContext context() const { return *note_edit_context(view); }
    std::vector<Note> notes() const { return doc->project().clip(clip)->notes->get(); }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    std::string newest() const { return doc->history.undo_stack.back().label; }
};

} // namespace orvella::ui::test
