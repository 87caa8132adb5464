#include "orvella/dsp/retouch_finders.hpp"

#include <gtest/gtest.h>

namespace orvella::dsp {
namespace {

// A frame record of `count` 10 ms frames at 48 kHz, all at `db`, unvoiced and dull.
RetouchFrames record(std::size_t count, float db) {
    RetouchFrames f;
    f.levels_db.assign(count, db);
    f.periodicity.assign(count, 0.0f);
    f.flatness.assign(count, 1.0f);
    f.centroid_hz.assign(count, 0.0f);
    f.high_share.assign(count, 0.0f);
    f.hop = 480;
    f.length = count * 480;
    f.rate = 48000;
    f.floor_db = -70.0f;
    f.loud_db = -10.0f;
    return f;
}

void set(RetouchFrames& f, std::size_t from, std::size_t to, float db, float periodicity = 0.0f,
         float brightness = 0.0f) {
    for (std::size_t i = from; i < to; ++i) {
        f.levels_db[i] = db;
        f.periodicity[i] = periodicity;
        f.high_share[i] = brightness;
    }
}

TEST(RetouchFinders, PausesInsideAPhraseAreBridged) {
    struct Case { std::size_t pause_frames; std::size_t phrases; };
    const Case cases[] = { { 20, 1 }, { 29, 1 }, { 30, 2 }, { 40, 2 } }; // 200 ms joins, 400 ms does not
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause_frames);
        RetouchFrames f = record(400, -70.0f);
        set(f, 50, 150, -12.0f);
        set(f, 150 + c.pause_frames, 300, -12.0f);
        const auto phrases = find_phrases(f, -40.0f);
        EXPECT_EQ(phrases.size(), c.phrases);
        EXPECT_EQ(phrases.front().start, 50u * 480);
        EXPECT_EQ(phrases.back().end, 300u * 480);
    }
}

TEST(RetouchFinders, AShortQuietBlipIsNoPhrase) {
    RetouchFrames f = record(300, -70.0f);
    set(f, 100, 110, -25.0f); // under loud - 10
    EXPECT_TRUE(find_phrases(f, -40.0f).empty());
    set(f, 100, 110, -15.0f); // a loud blip stays in, but a phrase needs 15 frames
    EXPECT_EQ(phrase_mask(f, -40.0f)[105], true);
    EXPECT_TRUE(find_phrases(f, -40.0f).empty());
    // Hysteresis: in above x + 3, stays in down to x.
    RetouchFrames h = record(300, -70.0f);
    set(h, 100, 130, -36.0f);
    set(h, 130, 160, -39.0f);
    set(h, 100, 101, -12.0f);
    const auto mask = phrase_mask(h, -40.0f);
    EXPECT_TRUE(mask[150]);
    EXPECT_FALSE(mask[99]);
}

TEST(RetouchFinders, BackgroundBetweenPhrasesWithMargins) {
    RetouchFrames f = record(400, -60.0f);
    set(f, 100, 200, -12.0f);
    const auto background = find_background(f, -40.0f);
    // Before: frames 0..98 (2 frames back from the phrase); after: 206..400 (6 frames on, to the end).
    EXPECT_EQ(background, (std::vector<SampleRange>{ { 0, 98 * 480 }, { 206 * 480, 400 * 480 } }));
}

TEST(RetouchFinders, ABreathBeforeAVoicedPhrase) {
    RetouchFrames f = record(400, -70.0f);
    set(f, 200, 300, -12.0f, 0.9f);  // the phrase, voiced
    set(f, 170, 190, -40.0f);         // the breath: unvoiced, dull, in the band
    set(f, 120, 125, -40.0f, 0.0f, 0.8f); // too short and bright
    EXPECT_EQ(find_breaths(f, -45.0f), (std::vector<SampleRange>{ { 170 * 480, 190 * 480 } }));
    // A bright run is a hiss, not a breath.
    set(f, 170, 190, -40.0f, 0.0f, 0.8f);
    EXPECT_TRUE(find_breaths(f, -45.0f).empty());
}

TEST(RetouchFinders, SibilantsOfThreeToFortyFrames) {
    struct Case { std::size_t frames; bool found; };
    const Case cases[] = { { 2, false }, { 3, true }, { 40, true }, { 41, false }, { 50, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        RetouchFrames f = record(200, -70.0f);
        set(f, 100, 100 + c.frames, -20.0f, 0.1f, 0.8f);
        const auto found = find_sibilants(f);
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(found[0], (SampleRange{ 99 * 480, (101 + c.frames) * 480 }));
        }
    }
}

TEST(RetouchFinders, AutomaticThreshold) {
    // Few background frames: floor + 5, kept 14..30 dB under the loud level.
    RetouchFrames f = record(100, -70.0f);
    EXPECT_EQ(auto_background_threshold(f), -40.0f); // -65 raised to loud - 30
    f.floor_db = -30.0f;
    EXPECT_EQ(auto_background_threshold(f), -25.0f);
    f.floor_db = -20.0f;
    EXPECT_EQ(auto_background_threshold(f), -24.0f);
    // Enough background frames: their median + 5.
    RetouchFrames g = record(100, -70.0f);
    set(g, 0, 30, -36.0f);
    EXPECT_EQ(auto_background_threshold(g), -31.0f);
}

} // namespace
} // namespace orvella::dsp
