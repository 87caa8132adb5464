// A track's audio as the drum trigger hears it: the clips the media pool
// has loaded, cut to what each plays, mixed to one channel, one rate, and
// no more than a little over 30 seconds.

#include "document/track_audio.hpp"

#include "support/audio_track_rig.hpp"

#include "orvella/engine/media/media_key.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace orvella::ui {
namespace {

using test::AudioTrackRig;

std::vector<float> ramp(std::size_t frames, float step = 1e-6f) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(i) * step;
    return out;
}

TEST(TrackAudioExcerpt, AClipGivesThePartItPlaysAtThePoolsRate) {
    AudioTrackRig t(48000);
    // The 44.1 kHz file plays from its second 1 for 2 seconds of the
    // 48 kHz project; both channels hold the ramp, so their mean does too.
    const std::vector<float> samples = ramp(4 * 44100);
    t.add_clip("ramp.wav", { samples, samples }, 44100, 48000, 96000);
    Document& doc = t.open(44100);
    EXPECT_EQ(track_audio_excerpt(doc, AudioTrackRig::track_id), std::nullopt) << "nothing loaded yet";
    t.load_all();
    const auto excerpt = track_audio_excerpt(doc, AudioTrackRig::track_id);
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->sample_rate, 44100u);
    ASSERT_EQ(excerpt->samples.size(), 88200u);
    EXPECT_FLOAT_EQ(excerpt->samples.front(), samples[44100]);
    EXPECT_FLOAT_EQ(excerpt->samples.back(), samples[44100 + 88200 - 1]);
    EXPECT_EQ(track_audio_excerpt(doc, 999), std::nullopt) << "no such track";
}

TEST(TrackAudioExcerpt, MutedMidiAndOtherRatesAreLeftOutAndTheEndIsClamped) {
    AudioTrackRig t(48000);
    t.add_clip("a.wav", { std::vector<float>(4800, 0.25f) }, 48000);
    t.add_clip("muted.wav", { std::vector<float>(4800, 0.9f) }, 48000, 0, 0, true);
    t.add_midi_clip();
    t.add_clip("b.wav", { std::vector<float>(4800, 0.5f) }, 48000);
    t.add_clip("c.wav", { std::vector<float>(4800, 0.75f) }, 48000, 2400, 48000); // runs past the file's end
    Document& doc = t.open(48000);
    t.rig.load("a.wav");
    t.rig.load("muted.wav");
    t.rig.load("c.wav");
    // b.wav comes in at another rate than the first clip's, as while the
    // pool moves to a new rate.
    const auto b_key = engine::clip_media_path(doc.project(), std::nullopt,
                                               doc.project().track(AudioTrackRig::track_id)->clips[3]);
    ASSERT_TRUE(b_key);
    auto other_rate = std::make_shared<const engine::AudioData>(
        engine::AudioData::create({ std::vector<float>(4410, 0.5f) }, 44100));
    engine::LoadResult result;
    result.key = *b_key;
    result.rate = doc.media_pool->sample_rate();
    result.outcome = engine::LoadedMedia{ other_rate, other_rate, nullptr };
    doc.media_pool->channel()->send(std::move(result));
    doc.poll();

    const auto excerpt = track_audio_excerpt(doc, AudioTrackRig::track_id);
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->sample_rate, 48000u);
    ASSERT_EQ(excerpt->samples.size(), 4800u + 2400u);
    EXPECT_EQ(excerpt->samples[0], 0.25f);
    EXPECT_EQ(excerpt->samples[4799], 0.25f);
    EXPECT_EQ(excerpt->samples[4800], 0.75f) << "the muted, MIDI and 44.1 kHz clips are left out";
}

TEST(TrackAudioExcerpt, StopsAfterTheClipThatPassesThirtySeconds) {
    AudioTrackRig t(8000);
    for (const char* name : { "one.wav", "two.wav", "three.wav" })
        t.add_clip(name, { std::vector<float>(20 * 8000, 0.1f) }, 8000);
    Document& doc = t.open(8000);
    t.load_all();
    const auto excerpt = track_audio_excerpt(doc, AudioTrackRig::track_id);
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->samples.size(), 2u * 20u * 8000u);
}

TEST(TrackAudioExcerpt, OnlyMutedOrMidiClipsGiveNothing) {
    AudioTrackRig t(48000);
    t.add_clip("muted.wav", { std::vector<float>(4800, 0.9f) }, 48000, 0, 0, true);
    t.add_midi_clip();
    Document& doc = t.open(48000);
    t.load_all();
    EXPECT_EQ(track_audio_excerpt(doc, AudioTrackRig::track_id), std::nullopt);
}

} // namespace
} // namespace orvella::ui
