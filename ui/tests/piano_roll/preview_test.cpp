// The key the note editor sounds, counted as the live MIDI the document's
// engine is sent: keys slid over, a click's timed request, a dragged
// selection, a part without a track, and the stop from outside.
#include "orvella/ui/piano_roll/preview.hpp"

#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/notes_area.hpp"
#include "support/document_fixture.hpp"

namespace orvella::ui {
namespace {

using Sent = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Status 0x90 is a note-on for the first MIDI channel. Velocity 100 is part of the packed word, so
// a preview sent at another velocity fails the comparisons.
std::uint32_t on(std::uint8_t key) { return static_cast<std::uint32_t>(midi::pack_midi_word(0x90, key, 100)); }
// Expects a true note-off with status 0x80; a note-on with velocity 0, which MIDI also reads as an
// end, would not compare equal.
std::uint32_t off(std::uint8_t key) { return static_cast<std::uint32_t>(midi::pack_midi_word(0x80, key, 0)); }

// A grid of 1000 × 400 px at the origin, 100 samples a pixel, 10 px rows.
float y_of(std::uint8_t key) { return static_cast<float>(127 - key) * 10.0f + 5.0f; }

struct NotePreviews : ::testing::Test {
    // Declared before the document because members are built in declaration order and doc is
    // created from rig.env().
    test::Rig rig;
    std::shared_ptr<Document> doc = std::make_shared<Document>(
        Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
    PianoRollView view;
    std::uint64_t track = 0;

    void SetUp() override {
        doc->history.edit("Clip", std::nullopt, [&](Project& p) {
            track = p.add_track("Keys");
            // At 100 samples a pixel this note covers x 100 to 110, so the drag test's press at x
            // 103 lands inside it.
            const std::uint64_t clip = *p.add_midi_clip(
                track, 0, 480000, { Note{ .start = 10000, .length = 1000, .key = 60, .velocity = 100 } });
            view.open_clips = { clip };
            view.active_clip = clip;
        });
        view.document = doc;
        view.snap = false;
        view.canvas.grid_rect = { { 0, 0 }, { 1000, 400 } };
        view.canvas.samples_per_pixel = 100.0;
        view.canvas.row_height = 10.0f;
        view.canvas.scroll_y = 0.0f;
        // The rows have to run down from key 127 without gaps, since y_of puts key 64 at (127 −
        // 64) × 10 + 5 = 635.
        view.canvas.key_rows = all_note_keys();
    }
    NoteEditContext context() const { return *note_edit_context(view); }
    Sent& sent() { return rig.engine->midi; }
};

TEST_F(NotePreviews, SlidingOverTheKeysEndsEachBeforeTheNextAndTheReleaseEndsTheLast) {
    const NoteEditContext c = context();
    // The repeated 60 is a key held over two calls and must send nothing more, so a single note-on
    // for 60 is expected.
    for (const std::uint8_t key : { 60, 60, 59, 58 })
        settle_note_preview(view, c, key, 0.0);
    EXPECT_FALSE(settle_note_preview(view, c, std::nullopt, 0.0));
    EXPECT_EQ(sent(), (Sent{ { track, on(60) }, { track, off(60) }, { track, on(59) }, { track, off(59) },
                             { track, on(58) }, { track, off(58) } }));
    EXPECT_FALSE(view.canvas.sounding_note);
}

TEST_F(NotePreviews, AClickAddedNoteSoundsForItsTimedRequest) {
    add_note_at(view, 100.0, context(), false, { 300.0f, y_of(64) });
    // The click at time 100.0 leaves a request that ends 0.3 later; the settle calls below act on
    // it.
    ASSERT_EQ(view.canvas.note_preview, (NotePreview{ 64, 100.3 }));
    const NoteEditContext c = context();
    // True means the note is still waiting for its end time. The calls at 100.1 and 100.2 together
    // send one note-on, and the one at 100.31 is past the end.
    EXPECT_TRUE(settle_note_preview(view, c, std::nullopt, 100.1));
    EXPECT_TRUE(settle_note_preview(view, c, std::nullopt, 100.2));
    EXPECT_EQ(sent(), (Sent{ { track, on(64) } }));
    EXPECT_FALSE(settle_note_preview(view, c, std::nullopt, 100.31));
    EXPECT_EQ(sent(), (Sent{ { track, on(64) }, { track, off(64) } }));
}

TEST_F(NotePreviews, DraggingTheSelectionSoundsTheFirstSelectedNotesNewKey) {
    const NoteEditContext c = context();
    start_note_gesture(view, c, { 103.0f, y_of(60) }, {});
    update_note_gesture(view, c, { 103.0f, y_of(60) }, false);
    settle_note_preview(view, c, std::nullopt, 0.0);
    update_note_gesture(view, c, { 110.0f, y_of(61) }, false);
    settle_note_preview(view, c, std::nullopt, 0.0);
    EXPECT_EQ(sent(), (Sent{ { track, on(60) }, { track, off(60) }, { track, on(61) } }));
    // With the gesture over no key is requested, so after the next settle the last message is the
    // note-off for 61.
    end_note_gesture(view);
    settle_note_preview(view, context(), std::nullopt, 0.0);
    EXPECT_EQ(sent().back(), (std::pair{ track, off(61) }));
}

TEST_F(NotePreviews, APartWithoutATrackSoundsNothingAndEndsWhatSounded) {
    NoteEditContext c = context();
    settle_note_preview(view, c, 60, 0.0);
    // Only this copy of the context loses its track. The note-off for 60 must still go to the
    // original track, so it cannot be addressed from the context passed in.
    for (OpenMidiClip& o : c.clips)
        o.track = 0;
    c.active_track = 0;
    settle_note_preview(view, c, 62, 0.0);
    EXPECT_EQ(sent(), (Sent{ { track, on(60) }, { track, off(60) } }));
    EXPECT_FALSE(view.canvas.sounding_note);
}

TEST_F(NotePreviews, StoppingSendsTheNoteOffOnceAndDropsTheTimedRequest) {
    view.canvas.note_preview = NotePreview{ 67, 50.0 };
    settle_note_preview(view, context(), std::nullopt, 49.0);
    stop_note_preview(view);
    stop_note_preview(view);
    EXPECT_FALSE(view.canvas.note_preview);
    // 49.5 is still before the request's end at 50.0, so a request left in place would sound key
    // 67 again.
    EXPECT_FALSE(settle_note_preview(view, context(), std::nullopt, 49.5)) << "the request does not start it again";
    EXPECT_EQ(sent(), (Sent{ { track, on(67) }, { track, off(67) } }));
}

} // namespace
} // namespace orvella::ui
