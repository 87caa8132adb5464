/*
 * Tests export and import of MIDI files against midicsv and csvmidi, so that expected files can be
 * stated as readable CSV and both directions are checked by an independent program. Tables of
 * named cases drive most tests. Tests that need the converters use a fixture that skips them when
 * the tools are missing; damaged data and the track limit are tested without them.
 */
#include "orvella/midi/midi_file.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvella::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The shell returns 0 only if both commands are found.
bool have_tools() { return std::system("command -v midicsv >/dev/null 2>&1 && command -v csvmidi >/dev/null 2>&1") == 0; }

/** Runs one of the CSV converters on `input` and returns its output file. */
std::string convert(const char* tool, const std::string& input) {
    testing::TempDir dir;
    {
        // The unnamed stream is closed at the end of the statement, so the input is complete on
        // disk before the tool runs.
        std::ofstream(dir / "in", std::ios::binary) << input;
    }
    const std::string command = std::string(tool) + " '" + (dir / "in").string() + "' '" + (dir / "out").string()
        + "' 2>/dev/null";
    // A failing tool is recorded but does not stop the test here; the caller then compares
    // whatever output there is.
    EXPECT_EQ(std::system(command.c_str()), 0) << tool;
    std::ifstream in(dir / "out", std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string as_csv(const Bytes& file) { return convert("midicsv", std::string(file.begin(), file.end())); }
Bytes from_csv(const std::string& csv) {
    const std::string bytes = convert("csvmidi", csv);
    return { bytes.begin(), bytes.end() };
}

// Skipping in SetUp() keeps the test body from running at all.
class MidiFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tools())
            GTEST_SKIP() << "midicsv and csvmidi are not installed";
    }
};

// Start and length are beats in tracks given to the exporter and seconds in tracks that the
// importer returns.
MidiFileNote note(double start, double length, std::uint8_t key = 60, std::uint8_t velocity = 100,
                  std::uint8_t channel = 0) {
    return { start, length, key, velocity, channel };
}

TEST_F(MidiFileTest, ExportReadsBackThroughMidicsv) {
    struct Case {
        std::string name;
        std::vector<MidiFileTrack> tracks;
        double bpm;
        std::string csv;
    };
    // At 120 beats per minute a quarter lasts 60,000,000 / 120 = 500,000 microseconds.
    const std::string tempo_track = "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n";
    // Export uses 960 ticks per beat, so beat 0.25 is tick 240. The second case lists its controls
    // out of order and expects them sorted, with the program change 0xC0 left out; a pitch bend of
    // 0, 64 reads as 64 * 128 = 8192. In the third, key 200 is masked to 72 and channel 17 to 1,
    // while velocity 200 is limited to 127. The tempo limit 16777215 is the largest three-byte
    // number.
    const std::vector<Case> cases = {
        { "a zero-length note lasts one tick and velocity 0 plays as 1",
          { { "Keys", { note(1.0, 0.0, 60, 0) }, {} } }, 120.0,
          "0, 0, Header, 1, 2, 960\n" + tempo_track
              + "2, 0, Start_track\n2, 0, Title_t, \"Keys\"\n2, 960, Note_on_c, 0, 60, 1\n"
                "2, 961, Note_off_c, 0, 60, 0\n2, 961, End_track\n0, 0, End_of_file\n" },
        { "at one tick: controllers, then note offs, then note ons",
          { { "Bass",
              { note(1.0, 1.0), note(2.0, 0.5) },
              { { 2.0, 0xB1, 7, 100 }, { 0.5, 0xC0, 5, 0 }, { 0.25, 0xE0, 0, 64 }, { 3.0, 0xD2, 50, 9 } } } },
          120.0,
          "0, 0, Header, 1, 2, 960\n" + tempo_track
              + "2, 0, Start_track\n2, 0, Title_t, \"Bass\"\n2, 240, Pitch_bend_c, 0, 8192\n"
                "2, 960, Note_on_c, 0, 60, 100\n2, 1920, Control_c, 1, 7, 100\n2, 1920, Note_off_c, 0, 60, 0\n"
                "2, 1920, Note_on_c, 0, 60, 100\n2, 2400, Note_off_c, 0, 60, 0\n"
                "2, 2880, Channel_aftertouch_c, 2, 50\n2, 2880, End_track\n0, 0, End_of_file\n" },
        { "bytes out of range are masked or limited; negative beats start at 0",
          { { "", { note(-2.0, 3.0, 200, 200, 17) }, {} } }, 60.0,
          "0, 0, Header, 1, 2, 960\n1, 0, Start_track\n1, 0, Tempo, 1000000\n1, 0, End_track\n"
          "2, 0, Start_track\n2, 0, Title_t, \"\"\n2, 0, Note_on_c, 1, 72, 127\n2, 960, Note_off_c, 1, 72, 0\n"
          "2, 960, End_track\n0, 0, End_of_file\n" },
        { "a tempo of 1 or less writes the largest tempo value", { { "Empty", {}, {} } }, 1.0,
          "0, 0, Header, 1, 2, 960\n1, 0, Start_track\n1, 0, Tempo, 16777215\n1, 0, End_track\n"
          "2, 0, Start_track\n2, 0, Title_t, \"Empty\"\n2, 0, End_track\n0, 0, End_of_file\n" },
        { "no tracks and a negative tempo", {}, -5.0,
          "0, 0, Header, 1, 1, 960\n1, 0, Start_track\n1, 0, Tempo, 16777215\n1, 0, End_track\n"
          "0, 0, End_of_file\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = export_midi_file(c.tracks, c.bpm);
        ASSERT_TRUE(file.ok()) << file.error().message;
        EXPECT_EQ(as_csv(file.value()), c.csv);
    }
}

TEST_F(MidiFileTest, ImportGivesSecondsNotesAndControls) {
    struct Case {
        std::string name;
        std::string csv;
        std::vector<MidiFileTrack> expected;
    };
    // Without a tempo event a quarter lasts half a second. In the tempo case, 960 ticks take 1.0 s
    // and the next 480 take 0.25 s at the doubled speed, so the note starts at 1.25 s. An empty
    // title falls back to the numbered name, whereas a title of spaces counts as a given, empty
    // name. Of two held notes on one key, the first release ends the earlier one: velocity 10
    // lasts from 0 to 1.0 s, velocity 20 from 0.5 to 1.5 s.
    const std::vector<Case> cases = {
        { "tick 480 at division 480 without tempo is half a second",
          "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 480, Note_on_c, 0, 60, 100\n"
          "1, 960, Note_off_c, 0, 60, 0\n1, 960, End_track\n0, 0, End_of_file\n",
          { { "MIDI 1", { note(0.5, 0.5) }, {} } } },
        { "a track of name and tempo only is left out; the next keeps its number",
          "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Title_t, \"Tempo\"\n1, 0, Tempo, 500000\n"
          "1, 0, End_track\n2, 0, Start_track\n2, 0, Title_t, \"\"\n2, 480, Note_on_c, 3, 64, 90\n"
          "2, 480, Note_on_c, 3, 64, 0\n2, 480, End_track\n0, 0, End_of_file\n",
          { { "MIDI 2", { note(0.5, 0.001, 64, 90, 3) }, {} } } },
        { "names are trimmed; spaces only give an empty name",
          "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Title_t, \"  Lead \"\n"
          "1, 0, Control_c, 0, 7, 100\n1, 0, End_track\n2, 0, Start_track\n2, 0, Title_t, \"   \"\n"
          "2, 0, Control_c, 0, 7, 90\n2, 0, End_track\n0, 0, End_of_file\n",
          { { "Lead", {}, { { 0.0, 0xB0, 7, 100 } }, true }, { "", {}, { { 0.0, 0xB0, 7, 90 } }, true } } },
        { "tempo changes of any track time every track",
          "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 960, Tempo, 250000\n1, 960, End_track\n"
          "2, 0, Start_track\n2, 1440, Note_on_c, 0, 60, 100\n2, 1920, Note_off_c, 0, 60, 0\n"
          "2, 1920, End_track\n0, 0, End_of_file\n",
          { { "MIDI 2", { note(1.25, 0.25) }, {} } } },
        { "controls, repeated keys in starting order, notes sorted by start, held notes end with the track",
          "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 0, 5\n"
          "1, 0, Note_on_c, 0, 60, 10\n1, 240, Note_on_c, 0, 62, 30\n1, 300, Note_off_c, 0, 62, 0\n"
          "1, 480, Note_on_c, 0, 60, 20\n1, 480, Pitch_bend_c, 2, 8192\n1, 480, Channel_aftertouch_c, 1, 33\n"
          "1, 960, Note_off_c, 0, 60, 0\n1, 1440, Note_off_c, 0, 60, 0\n1, 1440, Note_on_c, 0, 70, 50\n"
          "1, 1920, End_track\n0, 0, End_of_file\n",
          { { "MIDI 1",
              { note(0.0, 1.0, 60, 10), note(0.25, 0.0625, 62, 30), note(0.5, 1.0, 60, 20),
                note(1.5, 0.5, 70, 50) },
              { { 0.5, 0xE2, 0, 64 }, { 0.5, 0xD1, 33, 0 } } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tracks = import_midi_file(from_csv(c.csv));
        ASSERT_TRUE(tracks.ok()) << tracks.error().message;
        EXPECT_EQ(tracks.value(), c.expected);
    }
}

TEST_F(MidiFileTest, TimeCodeFilesCountFramesOfTheFileRate) {
    struct Case {
        int code;
        double fps;
    };
    // Code 29 stands for a fractional rate near 29.97, not for 29 whole frames.
    const Case cases[] = { { 24, 24.0 }, { 25, 25.0 }, { 29, 29.970027923583984 }, { 30, 30.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Puts the negated rate in the upper byte and 80 ticks per frame in the lower: code 25
        // gives 231 * 256 + 80 = 59216.
        const int division = ((256 - c.code) << 8) | 80;
        const std::string csv = "0, 0, Header, 0, 1, " + std::to_string(division)
            + "\n1, 0, Start_track\n1, 1000, Note_on_c, 0, 60, 100\n1, 3000, Note_off_c, 0, 60, 0\n"
              "1, 3000, End_track\n0, 0, End_of_file\n";
        auto tracks = import_midi_file(from_csv(csv));
        ASSERT_TRUE(tracks.ok()) << tracks.error().message;
        ASSERT_EQ(tracks.value().size(), 1u);
        const MidiFileNote& n = tracks.value()[0].notes.at(0);
        // At 25 frames, tick 1000 falls at 1000 / 2000 = 0.5 s. The doubles are compared exactly,
        // so the length is computed here as end minus start, too.
        EXPECT_EQ(n.start, 1000.0 / (c.fps * 80.0));
        EXPECT_EQ(n.length, 3000.0 / (c.fps * 80.0) - n.start);
    }
}

TEST_F(MidiFileTest, ExportedFilesImportAtTheirTempo) {
    const std::vector<MidiFileTrack> tracks = {
        { "Piano", { note(0.0, 1.0), note(1.5, 0.0, 61) }, { { 0.5, 0xB0, 64, 127 } } },
        { "Strings", { note(4.0, 2.0, 48, 64, 2) }, {} },
    };
    auto file = export_midi_file(tracks, 120.0);
    ASSERT_TRUE(file.ok());
    auto back = import_midi_file(file.value());
    ASSERT_TRUE(back.ok()) << back.error().message;
    // At 120 beats per minute each beat becomes half a second. The zero-length note is exported as
    // one tick, about 0.0005 s, and import raises it to 0.001 s. The tempo track holds no notes
    // and does not come back.
    const std::vector<MidiFileTrack> expected = {
        { "Piano", { note(0.0, 0.5), note(0.75, 0.001, 61) }, { { 0.25, 0xB0, 64, 127 } }, true },
        { "Strings", { note(2.0, 1.0, 48, 64, 2) }, {}, true },
    };
    EXPECT_EQ(back.value(), expected);
}

TEST(MidiFile, DamagedDataIsMalformedOrInvalid) {
    auto good = export_midi_file(std::vector<MidiFileTrack> { { "T", { note(0, 1) }, {} } }, 120.0);
    ASSERT_TRUE(good.ok());
    const Bytes whole = good.value();
    // Changes one byte in a copy, so the cases do not affect each other.
    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes b = whole;
        b.at(at) = value;
        return b;
    };
    struct Case {
        std::string name;
        Bytes bytes;
        std::string expected;
    };
    // Byte 9 is the low half of the format and byte 12 the high half of the division, where 0xE5
    // means -27. The missing-track case keeps the 14-byte header and the tempo track: 8 bytes of
    // chunk head, 7 of tempo event and 4 of End of Track.
    const std::vector<Case> cases = {
        { "empty", {}, "malformed midi: no MThd header" },
        { "cut short", Bytes(whole.begin(), whole.end() - 6), "malformed midi: chunk runs past the end of the data" },
        { "missing track", Bytes(whole.begin(), whole.begin() + 14 + 8 + 11), "malformed midi: expected 2 tracks, found 1" },
        { "format 3", with(9, 3), "invalid midi: unsupported file format 3" },
        { "format 0 with two tracks", with(9, 0), "invalid midi: format 0 with 2 tracks" },
        { "unknown time code", with(12, 0xE5), "invalid midi: unknown time code of 27 frames per second" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tracks = import_midi_file(c.bytes);
        ASSERT_FALSE(tracks.ok());
        EXPECT_EQ(tracks.error().message, c.expected);
    }

    // A data byte where a status must be, inside an otherwise sound track.
    const Bytes stray = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4,
                          0x00, 0x3C, 0x00, 0x00 };
    // After a delta of 0 the track begins with 0x3C while no status is in force. Only the start of
    // the message is compared, since track and position follow it.
    auto tracks = import_midi_file(stray);
    ASSERT_FALSE(tracks.ok());
    EXPECT_TRUE(tracks.error().message.starts_with("malformed midi: data byte without a status"))
        << tracks.error().message;
}

TEST(MidiFile, ExportRefusesMoreTracksThanTheFormatCounts) {
    // The count alone would fit in 16 bits, but export adds a tempo track, which makes 65,536.
    const std::vector<MidiFileTrack> tracks(65535);
    auto file = export_midi_file(tracks, 120.0);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().message, "track count exceeds 16 bit range");
}

} // namespace
} // namespace orvella::midi
