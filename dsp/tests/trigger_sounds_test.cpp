/*
 * Checks the built-in drum recordings from decoding to playback: hit positions and loudness,
 * damaged data, shared first use, analysis of kind and pitch, waveform, preview and the choice
 * between built-in and user sounds. Synthetic decaying sines give the analysis functions inputs
 * with known answers, while the real sets serve as a check that each one reads as what it is. Two
 * numbering schemes meet here: the full list holds the kicks followed by the snares, while most
 * functions take a kind, 0 for kick and 1 for snare, and an index within it.
 */
#include <orvella/dsp/trigger_sounds.hpp>

#include "trigger/trigger_recordings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

/** Decaying sine hits: `count` of them, `gap_s` apart, from 0.1 s on. */
std::vector<float> hits_track(double hz, std::size_t count, double gap_s, double decay_s = 0.05,
                              double rate = 48000.0) {
    const auto gap = static_cast<std::size_t>(gap_s * rate);
    const std::size_t lead = static_cast<std::size_t>(0.1 * rate);
    // The length counts one gap more than the last start needs, plus the 0.3 s a hit lasts, so the
    // writes below stay inside the buffer for any count.
    std::vector<float> out(lead + count * gap + static_cast<std::size_t>(0.3 * rate), 0.0f);
    for (std::size_t h = 0; h < count; ++h) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.3 * rate); ++i) {
            const double t = static_cast<double>(i) / rate;
            // Hits are added, not copied, so those closer together than 0.3 s overlap as real ones
            // would.
            out[lead + h * gap + i] +=
                static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * hz * t) * std::exp(-t / decay_s));
        }
    }
    return out;
}

TEST(TriggerSounds, BuiltInSetsDecodeIntoTenGaplessHitsFromFrameZero) {
    const auto& sounds = builtin_trigger_sounds();
    ASSERT_EQ(sounds.size(), 13u);
    for (std::size_t set = 0; set < sounds.size(); ++set) {
        SCOPED_TRACE(set);
        const auto& s = sounds[set];
        const auto& lengths = k_trigger_recordings[set].hit_lengths;
        EXPECT_EQ(s.sample_rate, 48000.0f);
        // The 64-bit starting value sets the type of the sum, so adding up the lengths cannot
        // narrow it.
        EXPECT_EQ(s.close.size(), std::accumulate(lengths.begin(), lengths.end(), std::uint64_t { 0 }));
        EXPECT_EQ(s.room.size(), s.close.size());
        // This has to stop the test on a mismatch, because the loop below indexes ten hits.
        ASSERT_EQ(s.hits.size(), 10u);
        // Runs along the recording: each hit must start where the one before ended. As the lengths
        // also add up to the channel size, nothing is left over at the end.
        std::uint64_t next = 0;
        for (std::size_t h = 0; h < 10; ++h) {
            EXPECT_EQ(s.hits[h].start, next);
            EXPECT_EQ(s.hits[h].length, lengths[h]);
            EXPECT_GT(s.hits[h].onset, 0u); // each hit has a little silence before it
            EXPECT_LT(s.hits[h].onset, 200u);
            next += s.hits[h].length;
        }
        // Layers grow about 6 dB each: the loudest pair beats the softest by far.
        const auto peak = [&](const TriggerHit& hit) {
            float p = 0;
            for (std::uint64_t i = hit.start; i < hit.start + hit.length; ++i) p = std::max(p, std::abs(s.close[i]));
            return p;
        };
        // Two hits share a layer, so hits 0 and 9 are four steps or about 24 dB apart, a factor
        // near 16. Asking for 8 leaves room for uneven recordings.
        EXPECT_GT(peak(s.hits[9]), 8.0f * peak(s.hits[0]));
        // Hits 6 and 8 are one layer apart, about a factor of 2, so 1.5 is enough to show the
        // step.
        EXPECT_GT(peak(s.hits[8]), 1.5f * peak(s.hits[6]));
    }
    EXPECT_EQ(kick_sounds().size(), 6u);
    EXPECT_EQ(snare_sounds().size(), 7u);
}

TEST(TriggerSounds, DamagedStreamGivesEmptyChannels) {
    const auto good = k_trigger_recordings[9].bytes();
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> flipped(good.begin(), good.end());
    // The length stays right and just a few bits in the middle differ. FLAC frames carry
    // checksums, which is how a decoder can tell.
    flipped[flipped.size() / 2] ^= 0x5A;
    std::vector<std::uint8_t> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::vector<std::uint8_t> empty;
    struct Case {
        const char* name;
        std::span<const std::uint8_t> bytes;
        bool decodes;
    };
    // The table holds views, not copies, so the vectors above must live as long as it does.
    const Case cases[] = {
        { "whole", good, true },
        { "cut in half", cut, false },
        { "one byte changed", flipped, false },
        { "not flac", garbage, false },
        { "empty", empty, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both channels start with one sample in them. A failed decode that left its outputs
        // untouched would show up as not empty.
        std::vector<float> close { 1.0f }, room { 1.0f };
        decode_trigger_recording(c.bytes, close, room);
        EXPECT_EQ(!close.empty(), c.decodes);
        EXPECT_EQ(room.size(), close.size());
    }
}

TEST(TriggerSounds, ConcurrentFirstUseSharesOneList) {
    std::vector<const std::vector<TriggerSound>*> seen(6, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own element of a vector that is already full size, so the
        // writes need no lock. The join below makes them visible before they are compared.
        threads.emplace_back([&seen, i] { seen[i] = &builtin_trigger_sounds(); });
    }
    for (auto& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(TriggerSounds, EachSetReadsAsItsOwnKindAndPitch) {
    const auto& sounds = builtin_trigger_sounds();
    for (std::size_t set = 0; set < sounds.size(); ++set) {
        SCOPED_TRACE(set);
        // Turns the position in the full list into a kind. With six kick sets, position 8 is a
        // snare, and its index further down is 8 - 6 = 2.
        const std::size_t kind = set < k_kick_sets ? 0 : 1;
        EXPECT_EQ(hit_low_share(sounds[set].close, 48000), std::optional<std::size_t>(kind));
        const auto pitch = drum_pitch(sounds[set].close, 48000, kind);
        ASSERT_TRUE(pitch.has_value());
        EXPECT_GE(*pitch, kind == 0 ? 30.0f : 120.0f);
        EXPECT_LE(*pitch, kind == 0 ? 150.0f : 400.0f);
        const auto index = kind == 0 ? set : set - k_kick_sets;
        EXPECT_TRUE(builtin_drum_pitch(kind, index).has_value());
    }
    // Index 6 for kicks and 7 for snares are one past the last built-in set, so there is no
    // recording to take a pitch from.
    EXPECT_FALSE(builtin_drum_pitch(0, 6).has_value());
    EXPECT_FALSE(builtin_drum_pitch(1, 7).has_value());
}

TEST(TriggerSounds, HitFinderAndKindGuess) {
    // A steady tone after silence rises once.
    std::vector<float> steady(48000, 0.0f);
    for (std::size_t i = 12000; i < steady.size(); ++i) {
        steady[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 48000.0));
    }
    struct Case {
        const char* name;
        std::vector<float> signal;
        std::size_t hits;
    };
    // Hits 50 ms apart merge into one, and the list of finds stops at 32 although the signal holds
    // 40. A level that stays up counts once, for its rise.
    const Case cases[] = {
        { "steady level", steady, 1 },
        { "two hits 50 ms apart", hits_track(200, 2, 0.05, 0.005), 1 },
        { "40 hits 200 ms apart", hits_track(200, 40, 0.2, 0.01), 32 },
        { "silence", std::vector<float>(4800, 0.0f), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = find_hits(c.signal, 48000.0f);
        EXPECT_EQ(hits.size(), c.hits);
    }
    // The tone starts at frame 12000 and the reported position is 48 frames, or 1 ms, earlier, so
    // the rise itself is inside what follows.
    EXPECT_EQ(find_hits(steady, 48000.0f).front(), 11952u); // the block before the rise
    // One hit is too little evidence for a guess, and four are enough. Low energy then reads as a
    // kick and high energy as a snare.
    EXPECT_EQ(hit_low_share(hits_track(60, 1, 0.3), 48000), std::nullopt);
    EXPECT_EQ(hit_low_share(hits_track(60, 4, 0.3), 48000), std::optional<std::size_t>(0));
    EXPECT_EQ(hit_low_share(hits_track(1000, 4, 0.3), 48000), std::optional<std::size_t>(1));
}

TEST(TriggerSounds, DrumPitchSearchesItsKindsBins) {
    // At 48 kHz a bin is 5.86 Hz: the kick searches bins 6-26, the snare 21-69.
    struct Case {
        std::size_t kind;
        double hz;
        bool found;
    };
    // Those bins span about 35 to 152 Hz for the kick and 123 to 404 Hz for the snare. Each kind
    // has one tone beyond either end, such as 165 Hz or 100 Hz, which must give no pitch instead
    // of the nearest edge.
    const Case cases[] = {
        { 0, 25, false }, { 0, 45, true }, { 0, 140, true }, { 0, 165, false },
        { 1, 100, false }, { 1, 130, true }, { 1, 390, true }, { 1, 420, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const auto pitch = drum_pitch(hits_track(c.hz, 4, 0.4, 0.1), 48000, c.kind);
        ASSERT_EQ(pitch.has_value(), c.found);
        if (c.found) {
            // The tolerance is about half a bin of 5.86 Hz.
            EXPECT_NEAR(*pitch, c.hz, 3.0);
        }
    }
    EXPECT_EQ(drum_pitch(std::vector<float>(9000, 0.0f), 48000, 0), std::nullopt);
}

TEST(TriggerSounds, WaveformAndPreviewOfABuiltInHit) {
    const auto& studio = kick_sounds()[0];
    const TriggerHit& hit = studio.hits[8];
    const auto frames = std::span(studio.close).subspan(hit.start, hit.length);
    // Compares by absolute value, because the largest swing of a drum may be negative.
    const float peak = std::abs(*std::max_element(frames.begin(), frames.end(),
                                                  [](float a, float b) { return std::abs(a) < std::abs(b); }));
    struct Case {
        std::size_t columns;
        std::size_t values;
    };
    const std::size_t slice = hit.length / 100;
    // The slice length is rounded down, so a remainder adds columns: 12345 frames in slices of 123
    // give 101 values, not 100. Zero columns are treated as one.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 100, (hit.length + slice - 1) / slice } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const auto wave = builtin_drum_waveform(0, 0, c.columns);
        ASSERT_EQ(wave.size(), c.values);
        // The exact match means that no frame is dropped, not even those in a short last slice.
        EXPECT_EQ(*std::max_element(wave.begin(), wave.end()), peak);
    }
    EXPECT_GE(builtin_drum_waveform(0, 0, 100).size(), 100u);
    EXPECT_TRUE(builtin_drum_waveform(0, 6, 10).empty());
    EXPECT_TRUE(builtin_drum_waveform(1, 7, 10).empty());

    // Velocity 1 is layer 4, whose first alternate is hit 8; step 1 copies it.
    const auto same = builtin_drum_preview(0, 0, 48000, 1.0f, 0.0f);
    ASSERT_EQ(same.size(), hit.length - 1);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), frames.begin()));
    const auto room = builtin_drum_preview(0, 0, 48000, 0.5f, 1.0f); // -6 dB: layer 3, hit 6
    const TriggerHit& soft = studio.hits[6];
    ASSERT_EQ(room.size(), soft.length - 1);
    // With the room setting at 1 only the room channel is heard, scaled by the velocity of 0.5.
    // The index includes the onset because the preview begins at the start of the hit, silence
    // included.
    EXPECT_EQ(room[soft.onset + 300], studio.room[soft.start + soft.onset + 300] * 0.5f);
    const auto doubled = builtin_drum_preview(0, 0, 96000, 1.0f, 0.0f);
    // At twice the output rate the recording is read in half steps, so about twice as many frames
    // come out. The margin covers rounding at the end.
    EXPECT_NEAR(static_cast<double>(doubled.size()), 2.0 * static_cast<double>(hit.length), 3.0);
    EXPECT_TRUE(builtin_drum_preview(1, 7, 48000, 1.0f, 0.0f).empty());
}

TEST(TriggerSounds, SoundForPicksABuiltInSetOrTheUsersSound) {
    std::optional<TriggerSound> none[2];
    std::optional<TriggerSound> user[2];
    user[0] = TriggerSound { { 1.0f }, { 1.0f }, { { 0, 1, 0 } }, 44100.0f };
    user[1] = user[0];
    const auto& kicks = kick_sounds();
    const auto& snares = snare_sounds();
    struct Case {
        // Held by reference because the test compares addresses: a copy of the user's sound would
        // never match.
        const std::optional<TriggerSound> (&user)[2];
        std::size_t kind, index;
        const TriggerSound* expect;
    };
    // The index just past the built-in sets, 6 for kicks and 7 for snares, stands for the user's
    // sound, and gives null if none is loaded. Index 6 is therefore still a built-in set for
    // snares, and a loaded sound does not replace any lower index.
    const Case cases[] = {
        { none, 0, 0, &kicks[0] },   { none, 0, 5, &kicks[5] },     { none, 0, 6, nullptr },
        { user, 0, 6, &*user[0] },   { none, 1, 6, &snares[6] },    { user, 1, 6, &snares[6] },
        { none, 1, 7, nullptr },     { user, 1, 7, &*user[1] },     { user, 1, 0, &snares[0] },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.index);
        EXPECT_EQ(sound_for(c.user, c.kind, c.index), c.expect);
    }
}

} // namespace
} // namespace orvella::dsp
