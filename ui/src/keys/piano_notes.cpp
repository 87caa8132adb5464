/*
 * Turns the letter keys collected for a window into MIDI notes and keeps track of which key
 * started which note. `piano_editor_frame` runs once a frame: it updates the switch, ends held
 * notes when the window flag is off, then feeds the listed keys to `play_piano_key`. The `held`
 * list links a press to its release.
 */
#include "keys/piano_notes.hpp"

#include <algorithm>

namespace orvella::ui {

using editors::Key;

namespace {

std::optional<std::uint32_t> semitone(Key key) noexcept {
    // The order carries the meaning: a key's index is its semitone, so moving an entry retunes the
    // piano.
    static constexpr Key k_row[] = { Key::A, Key::W, Key::S, Key::E, Key::D, Key::F, Key::T, Key::G,
                                     Key::Y, Key::H, Key::U, Key::J, Key::K, Key::O, Key::L, Key::P };
    for (std::uint32_t i = 0; i < std::size(k_row); ++i)
        if (k_row[i] == key)
            return i;
    return std::nullopt;
}

void release_all(PianoNotes& notes, const MidiSend& send) {
    for (const auto& [key, note] : notes.held)
        if (send)
            send({ 0x80, note, 0 });
    notes.held.clear();
}

} // namespace

void play_piano_key(PianoNotes& notes, PianoKey key, const MidiSend& send) {
    if (key.key == Key::Z || key.key == Key::X) {
        if (!key.pressed)
            return;
        // The note is unsigned, so it is compared before the subtraction: 5 goes to 0 instead of
        // wrapping. The upper stop of 96 lets P reach 96 + 15 = 111.
        if (key.key == Key::Z)
            notes.base_note = notes.base_note >= 12 ? notes.base_note - 12 : 0;
        else
            notes.base_note = std::min<std::uint32_t>(notes.base_note + 12, 96);
        return;
    }
    const auto step = semitone(key.key);
    if (!step)
        return;
    const auto held = std::find_if(notes.held.begin(), notes.held.end(),
                                   [&](const auto& h) { return h.first == key.key; });
    if (key.pressed) {
        const std::uint32_t note = notes.base_note + *step;
        // A repeated press of a held key must not start a second note, since one release ends one
        // entry.
        if (held != notes.held.end() || note > 127)
            return;
        notes.held.emplace_back(key.key, static_cast<std::uint8_t>(note));
        if (send)
            send({ 0x90, static_cast<std::uint8_t>(note), 100 });
        return;
    }
    // The note the key started, even when the octave moved since.
    if (held == notes.held.end())
        return;
    if (send)
        send({ 0x80, held->second, 0 });
    notes.held.erase(held);
}

void piano_editor_frame(editors::Ui& ui, PianoNotes& notes, bool piano_on, bool window_flag, const MidiSend& send) {
    if (piano_on && window_flag)
        ui.store_memory(piano_switch_key(), true);
    else
        ui.remove_memory(piano_switch_key());
    if (!window_flag)
        release_all(notes, send);
    const auto* keys = ui.find_memory<std::vector<PianoKey>>(piano_keys_key());
    if (keys == nullptr)
        return;
    // Copied first, because `keys` points into the memory entry that the next line removes.
    const std::vector<PianoKey> taken = *keys;
    ui.remove_memory(piano_keys_key());
    for (const PianoKey& k : taken)
        play_piano_key(notes, k, send);
}

} // namespace orvella::ui
