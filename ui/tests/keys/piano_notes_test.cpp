/*
 * Turns computer key presses and releases into three-byte MIDI messages, first through
 * play_piano_key directly and then through the per-frame calls of an instrument window. PianoNotes
 * carries the state between calls: the base note that Z and X move, and the notes still held. A
 * release is answered from the held notes and not from the current base, which is why the same
 * object has to see both press and release. The window test also depends on the shared UI state,
 * which it lends before the first frame and clears at the end.
 */
#include "keys/piano_notes.hpp"
#include "orvella/ui/keys/ui_shared.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Key;
using Bytes = std::array<std::uint8_t, 3>;

// Each case feeds a list of key events to a fresh PianoNotes and compares the messages sent and
// the base note left behind.
TEST(PianoNotes, KeysPlayFromTheBaseAndOctavesMove) {
    struct Case {
        const char* name;
        std::uint32_t base;
        std::vector<PianoKey> keys;
        std::vector<Bytes> sent;
        std::uint32_t base_after;
    };
    // A key's note is the base plus its place in the row: A is +0, W +1, D +4, K +12, L +14, P
    // +15. With base 120, D gives 124, but L would give 134, above 127, so neither its press nor
    // its release sends anything. X moves up 12 and is held at 96: 90 + 12 = 102 becomes 96, and P
    // then plays 96 + 15 = 111. Z from 5 stops at 0.
    const Case cases[] = {
        { "A and its release", 48, { { Key::A, true }, { Key::A, false } }, { { 0x90, 48, 100 }, { 0x80, 48, 0 } }, 48 },
        { "the row of sixteen", 60,
          { { Key::W, true }, { Key::S, true }, { Key::E, true }, { Key::D, true }, { Key::F, true }, { Key::T, true },
            { Key::G, true }, { Key::Y, true }, { Key::H, true }, { Key::U, true }, { Key::J, true }, { Key::K, true },
            { Key::O, true }, { Key::L, true }, { Key::P, true } },
          { { 0x90, 61, 100 }, { 0x90, 62, 100 }, { 0x90, 63, 100 }, { 0x90, 64, 100 }, { 0x90, 65, 100 },
            { 0x90, 66, 100 }, { 0x90, 67, 100 }, { 0x90, 68, 100 }, { 0x90, 69, 100 }, { 0x90, 70, 100 },
            { 0x90, 71, 100 }, { 0x90, 72, 100 }, { 0x90, 73, 100 }, { 0x90, 74, 100 }, { 0x90, 75, 100 } },
          60 },
        { "a held key plays once", 48, { { Key::A, true }, { Key::A, true } }, { { 0x90, 48, 100 } }, 48 },
        { "release ends the note it started across an octave shift", 48,
          { { Key::A, true }, { Key::X, true }, { Key::A, false }, { Key::A, true } },
          { { 0x90, 48, 100 }, { 0x80, 48, 0 }, { 0x90, 60, 100 } }, 60 },
        { "Z stops at 0", 5, { { Key::Z, true }, { Key::Z, false }, { Key::A, true } }, { { 0x90, 0, 100 } }, 0 },
        { "X stops at 96", 90, { { Key::X, true }, { Key::P, true } }, { { 0x90, 111, 100 } }, 96 },
        { "nothing above 127", 120, { { Key::D, true }, { Key::L, true }, { Key::L, false } }, { { 0x90, 124, 100 } }, 120 },
        { "release without note", 48, { { Key::D, false } }, {}, 48 },
        { "other keys play nothing", 48, { { Key::B, true }, { Key::Num1, true } }, {}, 48 },
    };
    for (const auto& c : cases) {
        // A new object per case, so no held note or moved base leaks into the next.
        PianoNotes notes;
        notes.base_note = c.base;
        std::vector<Bytes> sent;
        for (const auto& k : c.keys)
            play_piano_key(notes, k, [&](Bytes b) { sent.push_back(b); });
        EXPECT_EQ(sent, c.sent) << c.name;
        EXPECT_EQ(notes.base_note, c.base_after) << c.name;
    }
}

TEST(PianoNotes, AnInstrumentWindowPlaysTheLettersItsFilterTook) {
    // The lent state outlives a test unless it is cleared, so the test starts by clearing it and
    // ends the same way.
    clear_ui_shared();
    lend_ui_shared({ std::make_shared<UiSharedCell>(), {} });
    editors::testing::Harness window;
    PianoNotes notes;
    std::vector<Bytes> sent;
    const MidiSend send = [&](Bytes b) { sent.push_back(b); };
    // Events are pushed before the frame starts so that this frame sees them. Inside it
    // computer_piano runs ahead of piano_editor_frame, the call that is given `notes` and `send`.
    const auto frame = [&](std::vector<editors::InputEvent> events, bool window_flag) {
        for (auto& e : events)
            window.ui().push_event(e);
        window.frame([&](editors::Ui& ui) {
            computer_piano(ui);
            piano_editor_frame(ui, notes, true, window_flag, send);
        });
    };
    const auto key = [](Key k, bool pressed) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Key;
        e.key = k;
        e.pressed = pressed;
        return e;
    };
    // A frame without keys comes first, so both piano calls have run once with the flag set when
    // the letters arrive.
    frame({}, true);
    frame({ key(Key::A, true), key(Key::E, true) }, true);
    // From the base of 48, A plays 48 and E, three semitones up, plays 51.
    EXPECT_EQ(sent, (std::vector<Bytes>{ { 0x90, 48, 100 }, { 0x90, 51, 100 } }));
    // The window loses the keyboard: the held notes end and the switch goes.
    frame({}, false);
    EXPECT_EQ(sent, (std::vector<Bytes>{ { 0x90, 48, 100 }, { 0x90, 51, 100 }, { 0x80, 48, 0 }, { 0x80, 51, 0 } }));
    EXPECT_TRUE(notes.held.empty());
    // The switch's entry is removed from the UI memory, not merely set to false.
    EXPECT_EQ(window.ui().find_memory<bool>(piano_switch_key()), nullptr);
    // The late release of A finds no held note, so 48 is not ended twice, and D starts nothing
    // while the flag is off. The count stays at four.
    frame({ key(Key::A, false), key(Key::D, true) }, false);
    EXPECT_EQ(sent.size(), 4u);
    clear_ui_shared();
}

} // namespace
} // namespace orvella::ui
