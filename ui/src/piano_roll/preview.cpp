// One sounding key per editor. The canvas settles it at the end of every
// frame, so a key left on the keyboard, a finished timed request or a
// moved note each end with their note-off before the next key starts.
#include "orvella/ui/piano_roll/preview.hpp"

#include "orvella/midi/midi_queue.hpp"

#include <utility>

namespace orvella::ui {

namespace {

void send(const PianoRollView& view, std::uint64_t track, std::array<std::uint8_t, 3> bytes) {
    // Without a document or an engine the message is dropped silently, so callers need no check of
    // their own.
    if (view.document && view.document->engine)
        view.document->engine->send_midi(
            track, static_cast<std::uint32_t>(midi::pack_midi_word(bytes[0], bytes[1], bytes[2])));
}

// A request ends at the very moment `until` is reached. It is not cleared here, merely ignored
// from then on.
std::optional<std::uint8_t> timed_key(const PianoRollView& view, double now) {
    const auto& preview = view.canvas.note_preview;
    if (preview && preview->until > now)
        return preview->key;
    return std::nullopt;
}

/** The track of the first selected note's part, else the active part's;
    none when that part has no track. */
std::optional<std::uint64_t> target_track(const PianoRollView& view, const NoteEditContext& context) {
    const PianoRollCanvasState& c = view.canvas;
    // The selection decides the track only while a gesture or a timed request exists. During a
    // gesture with a result, its own owner list is used, since the selected index then refers to
    // that result's notes.
    if (!view.selection.empty() && (c.gesture || c.note_preview)) {
        const std::vector<std::size_t>& owners =
            c.gesture_result ? c.gesture_result->clip_indexes : context.clip_indexes;
        const std::size_t first = view.selection.front();
        if (first < owners.size() && owners[first] < context.clips.size()) {
            const std::uint64_t track = context.clips[owners[first]].track;
            // Track 0 means no track, and this returns without falling back to the active part.
            return track != 0 ? std::optional(track) : std::nullopt;
        }
    }
    return context.active_track != 0 ? std::optional(context.active_track) : std::nullopt;
}

} // namespace

// A held keyboard key wins over a gesture, and a gesture over a timed request. Paint follows the
// last note added, Move and Create follow the first selected note as the gesture has it now, and
// other gestures leave the timed request in charge.
std::optional<std::uint8_t> wanted_preview_key(const PianoRollView& view, std::optional<std::uint8_t> keyboard,
                                               double now) {
    if (keyboard)
        return keyboard;
    const PianoRollCanvasState& c = view.canvas;
    if (!c.gesture)
        return timed_key(view, now);
    switch (c.gesture->kind) {
    case NoteGestureKind::Paint:
        if (c.gesture->added.empty())
            return std::nullopt;
        return c.gesture->added.back().key;
    case NoteGestureKind::Move:
    case NoteGestureKind::Create:
        if (!view.selection.empty() && c.gesture_result && view.selection.front() < c.gesture_result->notes.size())
            return c.gesture_result->notes[view.selection.front()].key;
        return std::nullopt;
    default:
        return timed_key(view, now);
    }
}

// Returns whether a key is sounding afterwards. Dragging a note from key 60 to 62 sends the off
// for 60, then the on for 62, and records 62 with its track.
bool settle_note_preview(PianoRollView& view, const NoteEditContext& context, std::optional<std::uint8_t> keyboard,
                         double now) {
    PianoRollCanvasState& c = view.canvas;
    const std::optional<std::uint8_t> wanted = wanted_preview_key(view, keyboard, now);
    if (!c.sounding_note && !wanted)
        return false;
    // The same key is left ringing; without this test it would restart on every frame.
    if (c.sounding_note && wanted && c.sounding_note->key == *wanted)
        return true;
    // The note-off goes to the track recorded at note-on, because the selection or active part may
    // have changed since.
    if (const std::optional<SoundingNote> left = std::exchange(c.sounding_note, std::nullopt))
        send(view, left->track, note_off_message(left->key));
    if (!wanted)
        return false;
    const std::optional<std::uint64_t> track = target_track(view, context);
    if (!track)
        return false;
    send(view, *track, note_on_message(*wanted));
    c.sounding_note = SoundingNote{ *track, *wanted };
    return true;
}

// The timed request is dropped too, or the next settle could start the key again.
void stop_note_preview(PianoRollView& view) {
    if (const std::optional<SoundingNote> left = std::exchange(view.canvas.sounding_note, std::nullopt))
        send(view, left->track, note_off_message(left->key));
    view.canvas.note_preview.reset();
}

} // namespace orvella::ui
