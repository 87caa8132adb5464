// The trigger's pitch matching over real documents whose track plays
// generated kick hits through the media pool: the fold of the interval,
// the message and the tune it writes as an undo step of its own, the
// cached key, the hand-made tune that switches matching off, and every
// failure message.

#include "effect_windows/trigger/pitch_matching.hpp"

#include "document/track_audio.hpp"
#include "support/audio_track_rig.hpp"

#include "orvella/dsp/trigger_sounds.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvella::ui::trigger {
namespace {

using test::AudioTrackRig;

// Two steps are checked apart: folded_shift turns a pair of frequencies into semitones, and
// fold_semitones brings an interval into the range from -6 to 6 and rounds it to tenths.
TEST(TriggerPitchMatching, TheIntervalFoldsIntoOneOctaveBeforeRounding) {
    struct Case {
        double track_hz, sound_hz;
        float shift;
    };
    // Worked through: 60 over 50 Hz is 12 * log2(1.2) = 3.16, shown as 3.2. 50 over 150 Hz is
    // -19.02, and two octaves up makes it 4.98, so 5.0. Whole octaves in either direction fold to
    // 0.
    for (const Case c : { Case{ 60, 50, 3.2f }, Case{ 100, 50, 0.0f }, Case{ 50, 150, 5.0f }, Case{ 50, 100, 0.0f },
                          Case{ 400, 50, 0.0f } }) {
        SCOPED_TRACE(c.track_hz / c.sound_hz);
        EXPECT_EQ(folded_shift(c.track_hz, c.sound_hz), c.shift);
    }
    struct Fold {
        double shift;
        float folded;
    };
    // Both ends of the range stay as they are, and a tenth past either end wraps to the other
    // side. 30.04 shows the order: minus 24 it is 6.04, which wraps to -5.96 and rounds to -6.0;
    // rounding first would have left 30.0 and then +6.0.
    for (const Fold f : { Fold{ 6.0, 6.0f }, Fold{ 6.1, -5.9f }, Fold{ -6.0, -6.0f }, Fold{ -6.1, 5.9f },
                          Fold{ 30.04, -6.0f }, Fold{ -0.04, 0.0f } }) {
        SCOPED_TRACE(f.shift);
        EXPECT_EQ(fold_semitones(f.shift), f.folded);
    }
    // EXPECT_EQ above takes -0.0f and 0.0f as equal, so the sign bit needs a check of its own.
    EXPECT_FALSE(std::signbit(fold_semitones(-0.04))) << "no minus zero";
    EXPECT_EQ(sound_file_pitch(0, engine::AudioData::create({}, 48000)), std::nullopt);
}

// A trigger with "match" switched on unless the test says otherwise. The state outlives the single
// calls of step(), which is what lets a test see the cached key at work.
struct Matching : AudioTrackRig {
    TriggerEditorState state;

    explicit Matching(std::map<std::string, float> params = { { "match", 1.0f } })
        : AudioTrackRig(48000, std::move(params)) {}
    // An id other than trigger_id is looked up in the master's chain. The optional is dereferenced
    // unchecked, so the document must be open and hold that insert.
    InsertParamHost host(std::uint64_t id = trigger_id) {
        return *InsertParamHost::of(*doc, id == trigger_id ? ChainOwner::track(track_id) : ChainOwner::master(), id);
    }
    void step(std::uint64_t id = trigger_id) {
        InsertParamHost h = host(id);
        match_pitch(h, 0, state);
    }
    float param(const std::string& name, std::uint64_t id = trigger_id) {
        return host(id).get(name);
    }
    /** A turn of a knob by hand: one closed undo step. */
    void turn(const std::string& name, float value) {
        InsertParamHost h = host();
        editors::Response r;
        // The rest of the response keeps its defaults, so two turns of the same knob in a row stay
        // two undo steps; the counts in the tests rely on that.
        r.changed = true;
        set_insert_param(h, name, value, r);
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    // Builds the text from the same measurements the trigger uses, so the test pins the wording
    // and the choice of sound, not a measured frequency. The track's audio must be loaded by then,
    // because the excerpt is dereferenced.
    std::string expected_message(std::size_t sound) {
        const auto excerpt = track_audio_excerpt(*doc, track_id);
        const auto track_hz = dsp::drum_pitch(excerpt->samples, excerpt->sample_rate, 0);
        const auto sound_hz = dsp::builtin_drum_pitch(0, sound);
        EXPECT_TRUE(track_hz && sound_hz);
        char text[96];
        std::snprintf(text, sizeof text, "Track %.0f Hz, sound %.0f Hz: %+.1f st", static_cast<double>(*track_hz),
                      static_cast<double>(*sound_hz), static_cast<double>(folded_shift(*track_hz, *sound_hz)));
        return text;
    }
};

TEST(TriggerPitchMatching, AMatchTunesAsItsOwnStepAndAHandTurnSwitchesItOff) {
    Matching m;
    m.add_clip("kicks.wav", { test::drum_hits(58.0, 48000) }, 48000);
    m.open();
    m.load_all();
    const std::size_t before = m.steps();
    m.step();
    ASSERT_TRUE(m.state.match_message);
    EXPECT_EQ(*m.state.match_message, m.expected_message(0));
    const float tune = m.param("tune");
    EXPECT_EQ(tune, m.state.match_tune);
    EXPECT_EQ(m.steps(), before + 1);
    InsertParamHost h = m.host();
    // A response without `changed` could still join an open step, so a count of two shows that the
    // match closed its own.
    set_insert_param(h, "threshold", -20.0f, editors::Response{});
    EXPECT_EQ(m.steps(), before + 2) << "the next knob turn does not merge into the tuning";

    m.step();
    EXPECT_EQ(m.steps(), before + 2) << "the same key measures nothing again";
    // The tune is compared with the value the match wrote, with some tolerance: 0.03 semitones
    // away leaves the switch on, 0.1 away turns it off.
    m.turn("tune", tune + 0.03f);
    m.step();
    EXPECT_EQ(m.param("match"), 1.0f) << "0.03 st is no hand-made tuning";
    const std::size_t turned = m.steps();
    m.turn("tune", tune + 0.1f);
    m.step();
    EXPECT_EQ(m.param("match"), 0.0f);
    EXPECT_EQ(m.steps(), turned + 2) << "the switch-off is a step of its own";
    EXPECT_EQ(m.state.match_file, std::nullopt);

    m.turn("match", 1.0f);
    // Kick values 0 to 5 are the built-in sounds and 6 stands for the file in the slot, which is
    // empty here.
    m.turn("kick", 6.0f);
    m.step();
    EXPECT_EQ(m.state.match_message, "No clear pitch in the sound") << "Your sound with an empty slot";
    EXPECT_EQ(m.param("tune"), tune + 0.1f) << "a failed match leaves the tune";
}

TEST(TriggerPitchMatching, OnTheMasterOrWithoutTrackAudioEachFailureSays) {
    Matching m;
    // Neither this clip nor the MIDI clip gives the track audio to measure, although the file is
    // loaded and holds the same clear hits as in the test above.
    m.add_clip("muted.wav", { test::drum_hits(58.0, 48000) }, 48000, 0, 0, true);
    m.add_midi_clip();
    m.open();
    m.load_all();
    const std::size_t before = m.steps();
    m.step(AudioTrackRig::master_trigger_id);
    EXPECT_EQ(m.state.match_message, "Only on a track");
    EXPECT_EQ(m.param("tune", AudioTrackRig::master_trigger_id), 0.0f);
    // A fresh state, so the second message cannot be a leftover of the first.
    m.state = {};
    m.step();
    EXPECT_EQ(m.state.match_message, "No audio on this track yet");
    EXPECT_EQ(m.steps(), before);
}

TEST(TriggerPitchMatching, AResultWhileTheAudioLoadsStaysUntilTheKeyChanges) {
    Matching m;
    m.add_clip("kicks.wav", { test::drum_hits(58.0, 48000) }, 48000);
    m.open();
    // The step runs before load_all, so the failure itself is what gets cached; the end of loading
    // is not part of the key, and choosing another kick is.
    m.step();
    EXPECT_EQ(m.state.match_message, "No audio on this track yet");
    m.load_all();
    m.step();
    EXPECT_EQ(m.state.match_message, "No audio on this track yet") << "kept for the same key";
    m.turn("kick", 2.0f);
    m.step();
    EXPECT_EQ(m.state.match_message, m.expected_message(2));
}

} // namespace
} // namespace orvella::ui::trigger
