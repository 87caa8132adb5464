/*
 * Checks two small queries on the processor's input types: whether a MIDI event starts a note, and
 * whether a loaded file holds decoded audio or raw bytes.
 */
#include <orvella/dsp/processor.hpp>

#include <gtest/gtest.h>

namespace orvella::dsp {
namespace {

TEST(MidiEvent, NoteOnNeedsANoteOnStatusAndAVelocity) {
    struct Case {
        std::uint8_t status, velocity;
        bool note_on;
    };
    // The cases sit on both edges of the range: 0x8F and 0xA0 lie just outside 0x90..0x9F, and
    // velocity 1 is the smallest that counts.
    constexpr Case cases[] = {
        { 0x90, 100, true },  { 0x9F, 1, true },    // any channel
        { 0x90, 0, false },                         // velocity 0 releases the note
        { 0x80, 100, false }, { 0xA0, 100, false }, // note-off, aftertouch
        { 0x8F, 100, false }, { 0xB0, 127, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.status) << " " << std::dec << int(c.velocity));
        // The inner parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((MidiEvent{ 0, c.status, 60, c.velocity }.is_note_on()), c.note_on);
    }
}

TEST(LoadedFile, TellsAudioFromFileBytes) {
    EXPECT_TRUE((LoadedFile{ LoadedFile::Audio{ { { 0.1f } }, 44100 } }.is_audio()));
    EXPECT_FALSE((LoadedFile{ LoadedFile::Bytes{ { 0x7B } } }.is_audio()));
    EXPECT_FALSE((LoadedFile{ LoadedFile::ManyBytes{ { { 0x7B }, { 0x7D } } } }.is_audio()));
}

} // namespace
} // namespace orvella::dsp
