/*
 * Checks how a list of mix moves becomes processors with parameters, and how the render through
 * them is measured. Most render tests pass a maker of spies, which write what they are told into a
 * shared Log that is read once loudness_with_moves has returned. The last two tests pass no maker
 * and so use the default processors. Signals are synthesised, which lets the expected levels be
 * worked out by hand.
 */
#include "orvella/dsp/loudness_with_moves.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "support/pass_through_processor.hpp"
#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orvella::dsp {
namespace {

using Params = std::vector<std::pair<std::string, float>>;

/** What the spies saw, in order. */
struct Log {
    std::vector<std::string> made;
    // Keeps the last value set for each parameter. Looking up a missing one with [] gives 0, so a
    // parameter that was not set fails its comparison rather than crashing.
    std::map<std::string, std::map<std::string, float>> params; // by processor, by parameter id
    std::vector<std::string> order_of_params;                    // "processor/id"
    std::size_t largest_block = 0;
    // Starts true, so false at the end proves that set_display(false) was called.
    bool display_on = true;
    std::uint32_t rate = 0;
};

/** Passes audio through like a stand-in and reports everything it is told. */
class Spy final : public Processor {
public:
    // Descriptor and log are held by reference and must outlive the spy.
    Spy(const ProcessorDescriptor& d, Log& log, float gain) : descriptor_(d), log_(log), gain_(gain) {}
    void prepare(std::uint32_t rate, std::size_t) override { log_.rate = rate; }
    void set_param(std::size_t index, float value) noexcept override {
        log_.params[descriptor_.id][descriptor_.params.at(index).id] = value;
        log_.order_of_params.push_back(descriptor_.id + "/" + descriptor_.params.at(index).id);
    }
    void process(std::span<float> l, std::span<float> r) noexcept override {
        log_.largest_block = std::max(log_.largest_block, l.size());
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] *= gain_;
            r[i] *= gain_;
        }
    }
    void reset() noexcept override {}
    void set_display(bool on) noexcept override { log_.display_on = on; }

private:
    const ProcessorDescriptor& descriptor_;
    Log& log_;
    float gain_;
};

// Captures the log by reference and refuse as a view, so both must outlive the returned maker. A
// refused id gives null and is not entered in made. Each spy applies the gain, so it multiplies
// along the chain.
ProcessorMaker spies(Log& log, float gain = 1.0f, std::string_view refuse = {}) {
    return [&log, gain, refuse](std::string_view id) -> std::unique_ptr<Processor> {
        if (id == refuse)
            return nullptr;
        log.made.emplace_back(id);
        return std::make_unique<Spy>(*find_descriptor(id), log, gain);
    };
}

TEST(ProcessorsForMoves, WhichProcessorsAndParameters) {
    // List order does not decide processor order: the gate is fifth here, yet channel is expected
    // first. The riding and strip silence moves add no processor, and the three eq moves take b1
    // to b3 in list order.
    const MixMove moves[] = {
        { ResonanceMove { { false, 0, 400, -3 } } },
        { RidingMove { { { 0.0, 2.0f } } } },
        { DeEsserMove { true, 6000, -20, 4 } },
        { ResonanceMove { { true, -30, 900, -4.5f } } },
        { GateMove { -50, -10, 150 } },
        { PlosivesMove { { true, -40, 120, -8 } } },
        { DeEsserMove { false, 7000, -12, 6 } },
        { StripSilenceMove { 0.5f } },
        { TransientsMove { 20, -10 } },
    };
    // A static resonance carries its -3 in b1_gain and sets no threshold or range. A dynamic one
    // leaves b2_gain at 0 and carries its -4.5 in b2_range.
    const std::vector<MoveProcessor> expect {
        { "channel",
          { { "gate", 1 }, { "gate_threshold", -50 }, { "gate_range", -10 }, { "gate_attack", 0.5f },
            { "gate_release", 150 } } },
        { "eq",
          { { "b1_used", 1 }, { "b1_type", 0 }, { "b1_freq", 400 }, { "b1_q", 5 }, { "b1_gain", -3 }, { "b1_dyn", 0 },
            { "b2_used", 1 }, { "b2_type", 0 }, { "b2_freq", 900 }, { "b2_q", 5 }, { "b2_gain", 0 }, { "b2_dyn", 1 },
            { "b2_thresh", -30 }, { "b2_range", -4.5f },
            { "b3_used", 1 }, { "b3_type", 1 }, { "b3_freq", 120 }, { "b3_q", 0.7f }, { "b3_gain", 0 }, { "b3_dyn", 1 },
            { "b3_thresh", -40 }, { "b3_range", -8 } } },
        // The second de-esser wins.
        { "deesser",
          { { "frequency", 7000 }, { "threshold", -12 }, { "range", 6 }, { "mode", 0 }, { "detector", 0 },
            { "relative", 1 }, { "lookahead", 2 } } },
        { "transient", { { "attack", 20 }, { "sustain", -10 }, { "speed", 10 }, { "clip", 1 }, { "sc_hpf", 60 } } },
    };
    EXPECT_EQ(processors_for_moves(moves), expect);
    EXPECT_EQ(processors_for_moves({}), (std::vector<MoveProcessor> { { "channel", {} } }));
}

TEST(LoudnessWithMoves, RendersThroughTheProcessorsInOrder) {
    const auto x = test_signals::sine(997.0, 48000, 48000, 0.1);
    const MixMove moves[] = {
        { FiltersMove { 0, true, 80, false, 20000 } },
        { ResonanceMove { { false, 0, 400, -3 } } },
        { TransientsMove { 20, -10 } },
    };
    Log log;
    // Only the log matters here, so the result is dropped and a rate other than the signal's 48000
    // does no harm.
    loudness_with_moves(x, 44100, moves, 0.0f, spies(log));
    EXPECT_EQ(log.made, std::vector<std::string>({ "channel", "eq", "transient" }));
    EXPECT_EQ(log.rate, 44100u);
    EXPECT_FALSE(log.display_on);
    EXPECT_EQ(log.largest_block, 256u);
    EXPECT_EQ(log.params["channel"]["hpf"], 80.0f);
    EXPECT_EQ(log.params["eq"]["b1_freq"], 400.0f);
    EXPECT_EQ(log.params["transient"]["sc_hpf"], 60.0f);
    EXPECT_EQ(log.order_of_params.front(), "channel/filters");

    // The factory may know nothing of a processor: the others still run.
    Log without_eq;
    loudness_with_moves(x, 48000, moves, 0.0f, spies(without_eq, 1.0f, "eq"));
    EXPECT_EQ(without_eq.made, std::vector<std::string>({ "channel", "transient" }));

    // An empty move list still goes through a channel strip.
    Log plain;
    loudness_with_moves(x, 48000, {}, 0.0f, spies(plain));
    EXPECT_EQ(plain.made, std::vector<std::string>({ "channel" }));
    EXPECT_TRUE(plain.params.empty());
}

TEST(LoudnessWithMoves, MeasuresTheGainedSignal) {
    // A 997 Hz sine of peak 0.1 (-20 dBFS) on both channels reads about -20
    // LUFS; +6 dB of gain makes it -14.
    const auto x = test_signals::sine(997.0, 48000, 3 * 48000, 0.1);
    const auto pass_through = [](std::string_view) -> std::unique_ptr<Processor> {
        return std::make_unique<test_support::PassThroughProcessor>();
    };
    EXPECT_NEAR(loudness_with_moves(x, 48000, {}, 6.0f, pass_through), -14.0f, 0.1f);
    Log log;
    const MixMove moves[] = { { DeEsserMove { true, 6000, -20, 4 } } };
    // The chain is channel and deesser, so the 0.5 applies twice: -20 - 6.02 - 6.02 = -32.04.
    EXPECT_NEAR(loudness_with_moves(x, 48000, moves, 0.0f, spies(log, 0.5f)), -20.0f - 6.02f * 2, 0.1f);
}

TEST(LoudnessWithMoves, SilenceAndEmptyInputReadMinus120) {
    const std::vector<float> none, silence(48000, 0.0f);
    const MixMove moves[] = { { GateMove { -50, -10, 150 } }, { ResonanceMove { { false, 0, 400, -3 } } } };
    EXPECT_EQ(loudness_with_moves(none, 48000, moves, 0.0f), -120.0f);
    // Gain cannot lift digital silence, so 12 dB still reads the floor.
    EXPECT_EQ(loudness_with_moves(silence, 48000, moves, 12.0f), -120.0f);
}

TEST(LoudnessWithMoves, BuiltInProcessorsChangeTheLevel) {
    // The real strip: a high-pass far above a 100 Hz tone takes most of it away.
    const auto x = test_signals::sine(100.0, 48000, 2 * 48000, 0.3);
    const float plain = loudness_with_moves(x, 48000, {}, 0.0f);
    const MixMove high_pass[] = { { FiltersMove { 1, true, 800, false, 20000 } } };
    // The tone lies three octaves below the 800 Hz corner. Comparing with the plain render cancels
    // whatever the meter makes of a 100 Hz tone.
    EXPECT_LT(loudness_with_moves(x, 48000, high_pass, 0.0f), plain - 20.0f);
}

} // namespace
} // namespace orvella::dsp
