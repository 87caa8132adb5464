/*
 * Drives the chain assistant as a state machine: a start or a change of target sets it going, and
 * then each step takes the meters and a clock that the test advances by hand. Listening collects
 * levels until enough signal was heard, writes its proposals as one step and ends in a result, or
 * for a master without "follow" goes on to a pass that corrects the loudness. The scripted tests
 * set the meters directly, so the output does not react to what the assistant writes. The last
 * test closes that loop by passing the writes to a real mastering chain and reading its meters
 * back.
 */
#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/chain/chain_assistant.hpp>

#include "support/processor_fake.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::ProcessorFake;

// A scripted chain: its meter list and clock, and the assistant over a
// logging access holding the chain's defaults.
struct Script {
    // The members are built in the order they are declared, whatever the order written here. The
    // meter list gets the length the descriptor names and starts at -120, which the assistant
    // takes for silence.
    explicit Script(std::string_view chain)
        : params(testing::registry_access(chain)), vocal(chain == "vocals"),
          meters(dsp::find_descriptor(chain)->meters.size(), -120.0f) {
        set_input(-120.0f);
    }
    ProcessorFake params;
    bool vocal;
    std::vector<float> meters;
    AssistantState state;
    double now = 0.0;

    // Meter 0 is the input loudness, 4 its peak and 7 to 134 the 128 bands; these positions must
    // follow the descriptor. The peak stays 10 dB above the loudness, and equal bands give a
    // spectrum without tilt.
    void set_input(float lufs) {
        meters[0] = lufs;
        meters[4] = lufs + 10.0f;  // input peak
        for (std::size_t k = 0; k < 128; ++k) {
            meters[7 + k] = lufs - 20.0f;
        }
    }
    // `index` counts from the stage's own first meter. at() throws if the sum passes the end of
    // the list, so a wrong index cannot write elsewhere.
    void stage(std::string_view id, std::size_t index, float value) {
        meters.at(dsp::chain_stage_offset(params.info(), id)->meter + index) = value;
    }
    void start() { assistant_start(state, now); }
    // Starts listening to `lufs` at the input for `seconds`.
    void listen_to(float lufs, double seconds = 8.0, double dt = 0.0625) {
        set_input(lufs);
        start();
        run(seconds, dt);
    }
    // Frames `dt` apart for `seconds` of clock.
    void run(double seconds, double dt = 0.0625) {
        // The small allowance keeps rounding in the summed clock from adding a frame: 2 seconds at
        // 0.2 must give 10 frames, not 11.
        const double end = now + seconds - 1e-9;
        while (now < end) {
            // The clock moves before the step, so the first frame already lies `dt` after the
            // start.
            now += dt;
            assistant_step(params, meters, state, vocal, now);
        }
    }
    // A group write is one step for the user. The pointers lead into the log and hold until the
    // next call is logged.
    std::vector<const testing::FakeParamAccess::Call*> steps() const {
        std::vector<const testing::FakeParamAccess::Call*> out;
        for (const auto& c : params.calls) {
            if (c.op == "set_many") {
                out.push_back(&c);
            }
        }
        return out;
    }
    // Keeps the order of the proposals, which the tests compare along with the names.
    std::vector<std::string> proposed() const {
        std::vector<std::string> names;
        for (const auto& [name, value] : state.assistant_values) {
            names.push_back(name);
        }
        return names;
    }
};

TEST(ChainAssistant, ListensOnlyToSignalAndCountsAtMostATenthPerFrame) {
    Script s("vocals");
    // 20 seconds is far more than a listening needs, so staying at zero shows that frames at -55
    // LUFS do not count at all.
    s.listen_to(-55.0f, 20.0);
    EXPECT_EQ(s.state.state, AssistantState::listening);
    EXPECT_EQ(s.state.listened_seconds, 0.0f);
    EXPECT_TRUE(s.state.loudness.empty());

    s.set_input(-49.0f);
    // 7.9375 seconds are 127 frames of a sixteenth. The next one completes 8 seconds and ends the
    // listening.
    s.run(7.9375);
    EXPECT_EQ(s.state.state, AssistantState::listening);
    EXPECT_EQ(s.state.counted_frames, 127u);
    s.run(0.0625);
    EXPECT_EQ(s.state.state, AssistantState::result);
    EXPECT_EQ(s.steps().size(), 1u);
    // The counter is back at zero once the result stands, ready for another start.
    EXPECT_EQ(s.state.listened_seconds, 0.0f);

    Script slow("vocals");
    // Ten frames of 0.2 seconds count as 0.1 each, so 2 seconds of clock give 1 second heard. A
    // slow display thus needs more time, not fewer frames.
    slow.listen_to(-30.0f, 2.0, 0.2);
    EXPECT_NEAR(slow.state.listened_seconds, 1.0f, 1e-5f);
    EXPECT_EQ(slow.state.counted_frames, 10u);
}

TEST(ChainAssistant, AVocalWithoutPitchGetsToneCompressionAndDeEssingOnly) {
    Script s("vocals");
    s.listen_to(-20.0f);
    ASSERT_EQ(s.state.state, AssistantState::result);
    EXPECT_EQ(s.proposed(), (std::vector<std::string>{"tone", "comp", "compressor.threshold"}));
    const auto steps = s.steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->param, "Assistant");
    // One write holds all the proposals, so a single undo step can cover them.
    EXPECT_EQ(steps[0]->values, s.state.assistant_values);
    // The loudness never varies: the range is small and comp light.
    EXPECT_EQ(s.state.assistant_values[1].second, 40.0f);
    EXPECT_EQ(s.state.assistant_values[2].second, -18.0f);
    // Taken from fresh defaults, because the script's own parameters already hold the assistant's
    // value by now.
    const float threshold = testing::registry_access("vocals").values.at("compressor.threshold");
    // The values from before the write, under the same names and in the same order as the
    // proposals.
    EXPECT_EQ(s.state.your_settings,
              (ParamValues{{"tone", 0.0f}, {"comp", 50.0f}, {"compressor.threshold", threshold}}));
    EXPECT_EQ(s.state.message, "Heard the voice at -20.0 LUFS: tone, compression and de-essing set for it.");

    // Sibilance heard adds the de-esser's pair.
    Script sung("vocals");
    sung.set_input(-20.0f);
    sung.stage("deesser", 1, -22.0f);
    sung.start();
    sung.run(8.0);
    EXPECT_EQ(sung.proposed(),
              (std::vector<std::string>{"tone", "comp", "compressor.threshold", "deesser.threshold", "deess"}));
    // The threshold comes out 4 dB below the level of the sibilance: -22 gives -26.
    EXPECT_EQ(sung.state.assistant_values[3].second, -26.0f);
    EXPECT_EQ(sung.state.assistant_values[4].second, 65.0f);
}

TEST(ChainAssistant, SungNotesGiveTheKey) {
    Script s("vocals");
    s.set_input(-20.0f);
    s.start();
    const std::array<float, 3> notes{60.0f, 64.0f, 67.0f};  // C, E, G
    // 128 frames make the 8 seconds. The note changes every 8 frames, so C is held for 48 of them
    // and E and G for 40 each.
    for (int k = 0; k < 128; ++k) {
        s.stage("pitch_correct", 0, notes[static_cast<std::size_t>(k / 8) % 3]);
        s.run(0.0625);
    }
    ASSERT_EQ(s.state.state, AssistantState::result);
    EXPECT_NE(s.state.message.find(" Key: C major."), std::string::npos) << s.state.message;
    ASSERT_EQ(s.proposed().size(), 5u);
    EXPECT_EQ(s.state.assistant_values[3], (std::pair<std::string, float>{"pitch_correct.key", 0.0f}));
    EXPECT_EQ(s.state.assistant_values[4], (std::pair<std::string, float>{"pitch_correct.scale", 1.0f}));

    // Every class alike ties everywhere: the lowest tonic, major.
    std::array<float, 12> even{};
    even.fill(1.0f);
    EXPECT_EQ(find_key(even), (std::pair<int, bool>{0, false}));
    // The index is the pitch class, counted from C: 9 is A, 0 is C and 4 is E. The returned flag
    // is true for minor, whereas the scale parameter above reads 1 for major.
    std::array<float, 12> a_minor{};
    a_minor[9] = 3.0f;
    a_minor[0] = 2.0f;
    a_minor[4] = 2.0f;
    EXPECT_EQ(find_key(a_minor), (std::pair<int, bool>{9, true}));
}

TEST(ChainAssistant, AMasterGetsFourValuesWithFollowAndFiveAndThePassWithout) {
    struct Case {
        float l90;
        float loudness;
    };
    // The proposed loudness is the distance from the input to the -14 target: -20 needs 6, -30
    // needs 16. An input at 0 would need -14 but is held at -12.
    for (const Case c : {Case{-20.0f, 6.0f}, Case{-30.0f, 16.0f}, Case{0.0f, -12.0f}}) {
        SCOPED_TRACE(c.l90);
        Script s("mastering");
        s.set_input(c.l90);
        s.start();
        s.run(8.0);
        EXPECT_EQ(s.state.state, AssistantState::loudness_pass);
        ASSERT_EQ(s.proposed(), (std::vector<std::string>{"tone", "glue", "width", "sub", "loudness"}));
        EXPECT_EQ(s.state.assistant_values[4].second, c.loudness);
    }
    Script follow("mastering");
    // With "follow" on, the loudness is not the assistant's to set, so there is nothing to correct
    // and the listening ends in a result directly.
    follow.params.values["follow"] = 1.0f;
    follow.listen_to(-20.0f);
    EXPECT_EQ(follow.state.state, AssistantState::result);
    EXPECT_EQ(follow.proposed(), (std::vector<std::string>{"tone", "glue", "width", "sub"}));
    EXPECT_EQ(follow.state.message,
              "Heard -20.0 LUFS, peaks 10 dB above: tone, glue, width, sub and loudness set for this mix.");
}

TEST(ChainAssistant, TheLoudnessPassCorrectsUntilCloseOrThreeWindows) {
    // 0.6 dB short of the -14 target: corrected once, and close enough.
    Script s("mastering");
    // The stored control is the starting point: 4.0 plus the missing 0.6 gives 4.6.
    s.params.values["loudness"] = 4.0f;
    s.set_input(-20.0f);
    s.meters[1] = -14.6f;
    s.stage("maximizer", 0, 0.0f);  // no reduction: the output follows the control 1:1
    // Enters the loudness pass without a listening before it, so no proposals exist.
    assistant_target_change(s.state, s.now);
    s.run(6.0);
    auto steps = s.steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->param, "Assistant");
    ASSERT_EQ(steps[0]->values.size(), 1u);
    EXPECT_EQ(steps[0]->values[0].first, "loudness");
    EXPECT_NEAR(steps[0]->values[0].second, 4.6f, 1e-4f);
    EXPECT_EQ(s.state.state, AssistantState::idle) << "nothing to show after a target pick";

    // An output that never moves: three corrections, then the pass gives up.
    Script stuck("mastering");
    stuck.set_input(-20.0f);
    stuck.meters[1] = -16.0f;
    assistant_target_change(stuck.state, stuck.now);
    // Three windows of 6 seconds. The scripted output stays 2 dB short whatever is written, so
    // each window ends in a correction.
    stuck.run(18.0);
    EXPECT_EQ(stuck.steps().size(), 3u);
    EXPECT_EQ(stuck.state.passes, 3u);
    EXPECT_EQ(stuck.state.state, AssistantState::idle);

    // After a listening, the correction joins the assistant's values.
    Script after("mastering");
    after.set_input(-20.0f);
    after.meters[1] = -16.0f;
    after.start();
    after.run(8.0);
    ASSERT_EQ(after.state.state, AssistantState::loudness_pass);
    after.run(6.0);
    // The correction replaces the last proposal instead of adding another. Both lists keep the
    // same length, as blending needs a pair for each name.
    EXPECT_EQ(after.state.assistant_values.back().first, "loudness");
    EXPECT_EQ(after.state.assistant_values.back().second, after.params.values.at("loudness"));
    EXPECT_EQ(after.state.your_settings.size(), after.state.assistant_values.size());
}

TEST(ChainAssistant, BlendJumpsChoicesAtHalfAndMovesTheRest) {
    const dsp::ProcessorDescriptor& vocals = *dsp::find_descriptor("vocals");
    AssistantState state;
    state.your_settings = {{"pitch_correct.key", 2.0f}, {"tone", 0.0f}, {"comp", 40.0f}};
    state.assistant_values = {{"pitch_correct.key", 7.0f}, {"tone", 20.0f}};
    // "comp" has no assistant value and so drops out of the blend. The key is a choice and takes 7
    // from 50 on, while tone goes half of the way from 0 to 20.
    EXPECT_EQ(blended_settings(vocals, state, 50.0f), (ParamValues{{"pitch_correct.key", 7.0f}, {"tone", 10.0f}}));
    const ParamValues at49 = blended_settings(vocals, state, 49.0f);
    // One percent short of half, the key is still the user's 2, but tone has moved to 9.8.
    EXPECT_EQ(at49[0].second, 2.0f);
    EXPECT_FLOAT_EQ(at49[1].second, 9.8f);
}

TEST(ChainAssistant, PercentilesTiltAndTheOfferedMark) {
    const std::vector<float> three{3, 1, 2};
    // The result is an element of the sorted list, not a value in between: 0.9 gives 3, not 2.8.
    EXPECT_EQ(list_percentile(three, 0.5f), 2.0f);
    EXPECT_EQ(list_percentile(three, 0.9f), 3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values that are not finite are dropped before ranking, which leaves 1 and 5. If nothing is
    // left, the answer is -120.
    const std::vector<float> odd{nan, 5.0f, inf, -inf, 1.0f};
    EXPECT_EQ(list_percentile(odd, 1.0f), 5.0f);
    EXPECT_EQ(list_percentile(std::vector<float>{nan}, 0.5f), -120.0f);

    // A spectrum falling 3 dB per octave reads as such; nothing reads 0.
    std::array<double, 128> sums{};
    // Zero frames must not be divided by, so the tilt is 0 before anything was heard.
    EXPECT_EQ(spectral_tilt(sums, 0, 100.0f, 10000.0f), 0.0f);
    for (std::size_t k = 0; k < 128; ++k) {
        const double hz = 20.0 * std::pow(1000.0, (k + 0.5) / 128.0);
        // Power summed over 4 frames, the count passed below. At 2 kHz, one octave up, the mean is
        // 10 to the power of -0.3, about half of that at 1 kHz.
        sums[k] = 4.0 * std::pow(10.0, -3.0 * std::log2(hz / 1000.0) / 10.0);
    }
    EXPECT_NEAR(spectral_tilt(sums, 4, 100.0f, 10000.0f), -3.0f, 1e-4f);

    ProcessorFake params = testing::registry_access("mastering");
    // Returns the value from before the call. The first call finds 0 and writes 1; the second
    // finds 1 and writes nothing, hence a single step in the log.
    EXPECT_EQ(mark_assistant_offered(params), 0.0f);
    EXPECT_EQ(mark_assistant_offered(params), 1.0f);
    std::size_t steps = 0;
    for (const auto& c : params.calls) {
        steps += c.op == "set_many" ? 1 : 0;
    }
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(params.values.at("assisted"), 1.0f);
}

// A mix of bass, chords, kick and hats, two seconds long, at gain 1.
std::vector<float> mix_loop() {
    constexpr std::size_t n = 96000;
    std::vector<float> out(n);
    // A fixed seed makes the noise, and with it the test, the same on every run.
    std::uint32_t noise = 12345;
    for (std::size_t t = 0; t < n; ++t) {
        const double s = static_cast<double>(t) / 48000.0;
        const double beat = std::fmod(s, 0.5);
        double v = 0.3 * std::sin(2 * M_PI * 55.0 * s);
        for (const double f : {220.0, 277.2, 329.6}) {
            v += 0.08 * std::sin(2 * M_PI * f * s);
        }
        // The kick: a sine whose pitch drops quickly after each beat, fading within the half
        // second between beats.
        v += 0.3 * std::exp(-beat * 30.0) * std::sin(2 * M_PI * (50.0 + 80.0 * std::exp(-beat * 40.0)) * beat);
        // The unsigned product wraps at 32 bits, as this kind of generator needs. The upper 24
        // bits are then scaled to the range from -1 to just below 1.
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        v += 0.05 * white * std::exp(-std::fmod(s, 0.25) * 60.0);
        out[t] = static_cast<float>(v);
    }
    return out;
}

// The real mastering chain playing a looped mix near -24 LUFS, its meters
// read each frame of a 30 Hz display: "Listen and set" and the loudness
// pass that follows bring the output to the Streaming target.
TEST(ChainAssistant, ListenAndSetBringsARealMasterToItsTarget) {
    const dsp::ProcessorDescriptor& d = *dsp::find_descriptor("mastering");
    auto chain = dsp::create_processor("mastering");
    ASSERT_TRUE(chain);
    // Four blocks of 400 are 1600 samples, a thirtieth of a second at 48 kHz, so the audio keeps
    // pace with the clock below.
    constexpr std::size_t block = 400;  // four blocks a frame
    chain->prepare(48000, block);
    chain->set_display(true);
    const std::vector<float> loop = mix_loop();
    std::size_t at = 0;
    float gain = 1.0f;
    std::vector<float> meters(d.meters.size(), -120.0f);
    std::vector<float> left(block), right(block);
    const auto play_frame = [&] {
        for (int b = 0; b < 4; ++b) {
            // `at` lives outside the lambda, so the loop goes on seamlessly from block to block
            // and starts over at its end.
            for (std::size_t k = 0; k < block; ++k, at = (at + 1) % loop.size()) {
                left[k] = right[k] = loop[at] * gain;
            }
            chain->process(left, right);
        }
        chain->read_meters(meters);
    };
    for (int f = 0; f < 120; ++f) {  // four seconds to read the input's loudness
        play_frame();
    }
    // Turns the measured distance to -24 LUFS into a factor: 6 dB too loud gives about 0.5. The
    // frames after it let the meter forget the old level.
    gain = std::pow(10.0f, (-24.0f - meters[0]) / 20.0f);
    for (int f = 0; f < 120; ++f) {
        play_frame();
    }
    ASSERT_NEAR(meters[0], -24.0f, 0.5f);

    ProcessorFake params = testing::registry_access("mastering");
    AssistantState state;
    double now = 0.0;
    assistant_start(state, now);
    std::size_t seen = 0;
    // 1200 frames are 40 seconds, more than the 8 of listening and three windows of 6, so a pass
    // that never ends fails the test instead of hanging it.
    for (int f = 0; f < 30 * 40 && state.state != AssistantState::idle && state.state != AssistantState::result; ++f) {
        play_frame();
        now += 1.0 / 30.0;
        assistant_step(params, meters, state, false, now);
        // The chain does not share the fake's values, so new writes are carried over by name.
        // `seen` stays behind the log's end just once per call, which keeps old values from being
        // sent again over newer ones.
        for (; seen < params.calls.size(); ++seen) {
            for (const auto& [name, value] : params.calls[seen].values) {
                for (std::size_t i = 0; i < d.params.size(); ++i) {
                    if (d.params[i].id == name) {
                        chain->set_param(i, value);
                    }
                }
            }
        }
    }
    ASSERT_EQ(state.state, AssistantState::result);
    // At least one window was measured, so the result does not rest on the first estimate alone.
    EXPECT_GE(state.passes, 1u);
    for (int f = 0; f < 120; ++f) {  // the short-term loudness settles
        play_frame();
    }
    EXPECT_NEAR(meters[1], -14.0f, 0.7f) << "loudness " << params.values.at("loudness");
}

} // namespace
} // namespace orvella::editors
