// The preset report's sounds: the choice of a sound for a preset, the
// library over a folder the tests fill (a voice spoken by espeak-ng, a
// synthesized kick, a mono file and a 44100 Hz file), the synthesized pad
// and keys, and the test tone.
#include "preset_report/test_sounds.hpp"

#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/media/audio_data.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/speech.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// Pins which part of a preset's name decides. The word before the colon outranks later ones:
// "Keys: Synth, make room for the vocal" gives keys and "Drums: Toms" gives drums. "Ducker: Bass
// under the kick" gives kick, not bass. The processor counts too, as "Guitar: Crunch" is guitar
// under eq but guitar_di under drive and amp_rig. Case is ignored, accented letters included, and
// French words are known.
TEST(PresetSounds, APresetPlaysOnASoundOfItsKind) {
    struct Case {
        const char* processor;
        const char* preset;
        const char* sound;
    };
    const Case cases[] = {
        { "eq", "Vocal: Presence", "vocal" },
        { "eq", "Keys: Synth, make room for the vocal", "keys" },
        { "eq", "Drums: Toms, full and clear", "drums" },
        { "compressor", "Ducker: Bass under the kick", "kick" },
        { "drive", "Guitar: Crunch", "guitar_di" },
        { "amp_rig", "Guitar: Crunch", "guitar_di" },
        { "eq", "Guitar: Crunch", "guitar" },
        { "deesser", "Gentle", "vocal" },
        { "pitch_correct", "Hard tune", "vocal" },
        { "amp_rig", "Clean", "guitar_di" },
        { "mastering", "Loud and clear", "mix" },
        { "eq", "Chœur: Backing", "backing" },
        { "reverb", "Ambient wash", "pad" },
        { "eq", "TOM: Floor", "toms" },
        { "eq", "Snare: Crack", "snare" },
        { "eq", "Hi-Hat: Air", "overheads" },
        { "eq", "Acoustic: Body", "acoustic" },
        { "eq", "Voix: Radio", "vocal" },
        { "eq", "ÉLECTRIQUE: Piano", "keys" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.processor) + " " + c.preset);
        EXPECT_EQ(sound_name_for_preset(c.processor, c.preset, std::nullopt), c.sound);
    }
    // A sound named explicitly wins over the preset's own kind.
    EXPECT_EQ(sound_name_for_preset("eq", "Vocal: Presence", std::string("Kick")), "Kick") << "the case is kept";
    // No kind is a valid answer, told apart from a name by the empty optional.
    EXPECT_EQ(sound_kind_for("eq", "nothing here"), std::nullopt);
}

// The samples are compared exactly, so the order of the arithmetic is part of the contract: n
// times the constant is rounded to float before the division. At n = 191999 that product is about
// 5.3e8, where neighbouring floats are 32 apart; computing in double would give other last digits.
TEST(PresetSounds, TheTestToneIsComputedInSinglePrecision) {
    const StereoBuffer tone = test_tone();
    ASSERT_EQ(tone.left.size(), 192000u);
    EXPECT_EQ(tone.left, tone.right);
    // The first and last frames are among those checked, so an error that grows with n shows up as
    // well.
    for (const std::size_t n : { 0u, 1u, 109u, 48000u, 191999u }) {
        SCOPED_TRACE(n);
        const float expected = 0.25f * std::sin(static_cast<float>(n) * 2764.6016f / 48000.0f);
        EXPECT_EQ(tone.left[n], expected);
    }
}

/** One chord event as a recording instrument saw it, with its block's start. */
struct Heard {
    // Counted in frames since the instrument's first block.
    std::size_t block_start;
    dsp::MidiEvent event;
};

/** Records the notes it is given; sounds a fixed level while a note is on. */
struct RecordingSynth final : dsp::Processor {
    std::vector<Heard> heard{};
    // Frames rendered so far. It moves on after a block is filled, so notes delivered before a
    // block are recorded with that block's start.
    std::size_t position = 0;
    int on = 0;

    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t, float) noexcept override {}
    void reset() noexcept override {}
    void note_event(const dsp::MidiEvent& event) noexcept override {
        // Keeps every event in order of arrival, offs included, as the test checks the order of
        // offs and ons.
        heard.push_back({ position, event });
        on += event.is_note_on() ? 1 : 0;
    }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = on > 0 ? 2.0f : 0.0f;
            // The right side is quieter and negative, to show that one common gain serves both
            // sides. The single NaN, at frame 256, would spoil a peak search that let it through.
            right[i] = i == 0 && position == 256 ? std::numeric_limits<float>::quiet_NaN() : -1.0f;
        }
        position += left.size();
    }
};

TEST(PresetSounds, StruckKeysAndHeldPadChords) {
    RecordingSynth keys;
    const StereoBuffer struck = play_synth_chords(keys, false);
    // 12 s at 48000 Hz: six chords of 96000 frames each.
    ASSERT_EQ(struck.left.size(), 576000u);
    // The left level of 2.0 is the peak, so the gain is 0.25; the right side's -1.0 becomes -0.25
    // by the same gain.
    EXPECT_EQ(struck.left[0], 0.5f) << "normalised to a 0.5 peak, the NaN left out";
    EXPECT_EQ(struck.right[1], -0.25f);
    std::vector<std::size_t> starts;
    std::vector<int> velocities;
    // Takes the first note-on of each block, so a chord of several notes counts as one strike.
    for (const Heard& h : keys.heard)
        if (h.event.is_note_on() && (starts.empty() || starts.back() != h.block_start)) {
            starts.push_back(h.block_start);
            velocities.push_back(h.event.data2);
        }
    // Has to be fatal, since the ranges below reach up to five entries past the beginning.
    ASSERT_GE(starts.size(), 5u);
    // Strikes are due every 24000 frames but wait for the next block of 256: 24000 / 256 is 93.75,
    // so the second one comes at 94 * 256 = 24064. 96000 is 375 whole blocks and is met exactly.
    EXPECT_EQ(std::vector<std::size_t>(starts.begin(), starts.begin() + 5),
              (std::vector<std::size_t>{ 0, 24064, 48128, 72192, 96000 }));
    EXPECT_EQ(std::vector<int>(velocities.begin(), velocities.begin() + 4), (std::vector<int>{ 80, 95, 110, 80 }));
    // Slot 0: the fourth chord off, the first off, its four notes on; slot 1
    // strikes the upper three only.
    ASSERT_GE(keys.heard.size(), 12u);
    // 0x80 is a MIDI note-off and 0x90 a note-on. Four offs for each of the two chords take
    // indexes 0 to 7, so the first note struck is at 8. The fourth chord is let go at the very
    // start because the chords run in a cycle and it precedes the first.
    EXPECT_EQ(keys.heard[0].event, (dsp::MidiEvent{ 0, 0x80, 43, 0 }));
    EXPECT_EQ(keys.heard[4].event, (dsp::MidiEvent{ 0, 0x80, 48, 0 }));
    EXPECT_EQ(keys.heard[8].event, (dsp::MidiEvent{ 0, 0x90, 48, 80 }));
    const auto slot_one = std::ranges::count_if(keys.heard, [](const Heard& h) {
        return h.block_start == 24064 && h.event.is_note_on();
    });
    EXPECT_EQ(slot_one, 3);

    RecordingSynth pad;
    (void)play_synth_chords(pad, true);
    // Pairs each strike's block with the first note sent in it. The pad strikes once per chord,
    // and the fifth entry returns to note 48, as the cycle has four chords.
    std::vector<std::pair<std::size_t, int>> chords;
    for (const Heard& h : pad.heard)
        if (h.event.is_note_on() && (chords.empty() || chords.back().first != h.block_start))
            chords.emplace_back(h.block_start, h.event.data1);
    EXPECT_EQ(chords, (std::vector<std::pair<std::size_t, int>>{ { 0, 48 }, { 96000, 45 }, { 192000, 41 },
                                                                  { 288000, 43 }, { 384000, 48 }, { 480000, 45 } }));
    EXPECT_EQ(pad.heard[0].event, (dsp::MidiEvent{ 0, 0x80, 43, 0 }));
    // A pad chord is preceded by the offs of the previous chord alone, so its first note-on is
    // already at index 4.
    EXPECT_EQ(pad.heard[4].event.data2, 90);
}

// It returns void because a fatal gtest assertion needs that; a failed write is reported but ends
// just this helper. The channels come by value, so a caller's own samples survive the move.
void write_wav(const fs::path& path, std::vector<std::vector<float>> channels, std::uint32_t rate) {
    ASSERT_TRUE(media::write_wav_f32(path, media::AudioData::create(std::move(channels), rate)));
}

// Half a second: 24000 samples at 48000 Hz, 22050 at 44100 Hz. The result depends on the rate
// alone, so a test can call it again and compare with what was read from a file.
std::vector<float> kick(std::uint32_t rate) {
    // A falling sine with a quick decay.
    std::vector<float> x(rate / 2);
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch falls from 200 Hz towards 50 Hz and is near 57.5 Hz after 0.1 s. Adding up the
        // phase step by step keeps the wave continuous while the frequency changes.
        phase += 2.0 * M_PI * (50.0 + 150.0 * std::exp(-t * 30.0)) / rate;
        x[i] = static_cast<float>(0.8 * std::exp(-t * 8.0) * std::sin(phase));
    }
    return x;
}

// Gives each test a folder and a library of its own. The leading colons on the base class are
// needed, because a plain `testing` here means the one inside orvella.
struct SoundFolder : ::testing::Test {
    testing::TempDir dir;
    // Has to stay below `dir`, as members are built in order of declaration and this one takes the
    // folder's path.
    SoundLibrary library{ dir.path() };
    // Runs once, before the first test of this fixture, since registering is not tied to a single
    // test's folder.
    static void SetUpTestSuite() { editors::register_instrument_presets("synth", editors::synth_presets); }
};

TEST_F(SoundFolder, FilesAreReadAtTheRenderRateOnBothSidesAndKept) {
    const std::vector<float> mono = kick(48000);
    write_wav(dir / "kick.wav", { mono }, 48000);
    // 22050 frames at 44100 Hz last half a second, which is 24000 at 48000 Hz; the check below
    // leaves 2 frames for the resampler's rounding.
    write_wav(dir / "bass.wav", { kick(44100), kick(44100) }, 44100);

    auto read = library.get("kick");
    ASSERT_TRUE(read) << read.error().full_text();
    // Exact equality holds because the file is already at the render rate and is stored as 32-bit
    // floats.
    EXPECT_EQ((*read)->left, mono);
    EXPECT_EQ((*read)->right, mono) << "a mono file plays on both sides";
    auto again = library.get("kick");
    ASSERT_TRUE(again);
    // This compares the pointers, not the samples: the second call has to hand out the same
    // buffer.
    EXPECT_EQ(*again, *read) << "read once";

    auto bass = library.get("bass");
    ASSERT_TRUE(bass) << bass.error().full_text();
    EXPECT_NEAR(static_cast<double>((*bass)->left.size()), 24000.0, 2.0) << "resampled to 48000 Hz";

    auto missing = library.get("snare");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full_text(), "no " + (dir / "snare.wav").string());
    // The file arrives after the failed call, and the same library has to find it then.
    write_wav(dir / "snare.wav", { mono }, 48000);
    EXPECT_TRUE(library.get("snare")) << "a failure is not kept";

    // Also shows that the buffer kept for "kick" does not answer for "Kick". This relies on a file
    // system that tells upper from lower case.
    auto source = library.get("Kick");
    EXPECT_FALSE(source) << "Kick.wav is not kick.wav";
}

TEST_F(SoundFolder, AVoiceSpokenByEspeak) {
    // A status of 0 means the shell found the program. Without it the test is skipped instead of
    // failed.
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(orvella::testing::speak_into(dir / "vocal.wav", "The quick brown fox sings over the lazy dog"));
    auto vocal = library.get("vocal");
    ASSERT_TRUE(vocal) << vocal.error().full_text();
    EXPECT_EQ((*vocal)->left, (*vocal)->right) << "espeak-ng speaks in mono";
    // More than one second at the render rate, so a file cut short would be noticed.
    EXPECT_GT((*vocal)->left.size(), 48000u);
}

TEST_F(SoundFolder, PadAndKeysAreSynthesizedWithoutTheirFiles) {
    auto pad = library.get("pad");
    ASSERT_TRUE(pad) << pad.error().full_text();
    const auto warm = render_synth_sound("Pad: Warm", true);
    ASSERT_TRUE(warm) << warm.error().full_text();
    // Both sides are dereferenced to compare samples. The two renders are separate, so this also
    // requires the synth to give the same output every time.
    EXPECT_EQ(**pad, *warm);
    // The peak may lie on either side, as the gain is common to both, so both are searched.
    float peak = 0.0f;
    for (const float x : (*pad)->left)
        peak = std::max(peak, std::fabs(x));
    for (const float x : (*pad)->right)
        peak = std::max(peak, std::fabs(x));
    EXPECT_FLOAT_EQ(peak, 0.5f);
    auto keys = library.get("keys");
    ASSERT_TRUE(keys) << keys.error().full_text();
    EXPECT_EQ((*keys)->left.size(), 576000u);
    EXPECT_NE(**keys, **pad);

    const auto unknown = render_synth_sound("Pad: Cold", true);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().full_text(), "no synth sound 'Pad: Cold'");

    // A new library is needed: the first has already answered "pad" and keeps what it gave. It is
    // created before the file is written, which shows that the folder is looked at on request and
    // not on creation.
    SoundLibrary with_file{ dir.path() };
    write_wav(dir / "pad.wav", { kick(48000) }, 48000);
    auto file = with_file.get("pad");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->left, kick(48000)) << "with pad.wav the file is used";
}

} // namespace
} // namespace orvella::app
