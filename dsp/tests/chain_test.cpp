#include <orvella/dsp/chain.hpp>
#include <orvella/dsp/chain_descriptor.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

/** What the spy stages of one chain saw. */
struct SpyLog {
    struct Sent {
        std::string stage;
        std::size_t index;
        float value;
        friend bool operator==(const Sent&, const Sent&) = default;
    };
    std::vector<Sent> sent;
    std::vector<std::string> processed; // stage ids in processing order
    std::vector<bool> display;
};

/** A stage that records what reaches it. The maximizer applies its "gain"
    (dB), so that the chain's loudness control changes the chain's gain. */
class SpyStage final : public Processor {
public:
    SpyStage(std::string id, SpyLog& log, std::uint32_t latency, float meter_mark)
        : id_(std::move(id)), log_(&log), latency_(latency), meter_mark_(meter_mark) {}

    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t index, float value) noexcept override {
        log_->sent.push_back({ id_, index, value });
        if (id_ == "maximizer" && index == 0) {
            gain_ = std::pow(10.0f, value / 20.0f);
        }
    }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        log_->processed.push_back(id_);
        for (auto* channel : { &left, &right }) {
            for (auto& x : *channel) {
                x *= gain_;
            }
        }
    }
    void reset() noexcept override {}
    std::uint32_t latency() const noexcept override { return latency_; }
    void read_meters(std::span<float> out) const noexcept override {
        std::fill(out.begin(), out.end(), meter_mark_);
    }
    void set_display(bool on) noexcept override { log_->display.push_back(on); }

private:
    std::string id_;
    SpyLog* log_;
    std::uint32_t latency_;
    float meter_mark_;
    float gain_ = 1.0f;
};

/** A chain over spy stages; stage s has latency `latency_of(s)` and writes
    s + 1 into its meters. */
std::unique_ptr<Chain> spy_chain(ChainKind kind, SpyLog& log,
                                 std::function<std::uint32_t(std::size_t)> latency_of =
                                     [](std::size_t) { return 0u; }) {
    const bool mastering = kind == ChainKind::mastering;
    const std::span<const std::string_view> stages =
        mastering ? std::span<const std::string_view>(k_mastering_stages)
                  : std::span<const std::string_view>(k_vocals_stages);
    auto make = [&log, stages, latency_of](std::string_view id) -> std::unique_ptr<Processor> {
        const auto s = static_cast<std::size_t>(std::find(stages.begin(), stages.end(), id) -
                                                stages.begin());
        return std::make_unique<SpyStage>(std::string(id), log, latency_of(s),
                                          static_cast<float>(s + 1));
    };
    return std::make_unique<Chain>(kind, *find_descriptor(mastering ? "mastering" : "vocals"),
                                   stages,
                                   mastering ? k_mastering_reorderable : k_vocals_reorderable,
                                   make);
}

std::size_t index_of(std::string_view chain, std::string_view param) {
    const auto& params = find_descriptor(chain)->params;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].id == param) {
            return i;
        }
    }
    ADD_FAILURE() << chain << " has no " << param;
    return 0;
}

std::size_t stage_index_of(std::string_view stage, std::string_view param) {
    const auto& params = find_descriptor(stage)->params;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].id == param) {
            return i;
        }
    }
    ADD_FAILURE() << stage << " has no " << param;
    return 0;
}

TEST(Chain, StagesStartAtTheirEffectiveDefaults) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    std::map<std::pair<std::string, std::size_t>, float> first;
    for (const auto& s : log.sent) {
        EXPECT_TRUE(first.emplace(std::pair{ s.stage, s.index }, s.value).second)
            << s.stage << " " << s.index << " sent twice";
    }
    EXPECT_EQ(first.size(), find_descriptor("mastering")->params.size() - 12);
    EXPECT_EQ((first[{ "limiter", stage_index_of("limiter", "ceiling") }]), -1.0f);
    EXPECT_EQ((first[{ "eq", stage_index_of("eq", "b16_freq") }]), 70.0f);
    // The loudness control (4 dB) lifts the maximizer from its stored 0.
    EXPECT_EQ((first[{ "maximizer", stage_index_of("maximizer", "gain") }]), 4.0f);
}

TEST(Chain, AMacroResendsOnlyTheParametersItMoves) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    log.sent.clear();
    chain->set_param(index_of("mastering", "sub"), 50.0f);
    const std::vector<SpyLog::Sent> expect{
        { "eq", stage_index_of("eq", "b16_gain"), 4.0f },
        { "imager", stage_index_of("imager", "mono_bass"), 135.0f },
    };
    EXPECT_EQ(log.sent, expect);

    // The same value again, or a stored change that clamps to what the stage
    // already has, sends nothing. Loudness 18 leaves the imager's output at
    // 0 (only cuts lower it), so only the maximizer hears it.
    log.sent.clear();
    chain->set_param(index_of("mastering", "sub"), 50.0f);
    const auto gain = index_of("mastering", "maximizer.gain");
    chain->set_param(index_of("mastering", "loudness"), 18.0f);
    chain->set_param(gain, 10.0f); // 10 + 18 clamps to 24
    chain->set_param(gain, 12.0f); // still 24
    const std::vector<SpyLog::Sent> clamped{ { "maximizer", 0, 18.0f }, { "maximizer", 0, 24.0f } };
    EXPECT_EQ(log.sent, clamped);

    // -0.0 differs from 0.0 by its bits and is sent; the index past the end is ignored.
    log.sent.clear();
    const auto tape_output = index_of("mastering", "tape.output");
    chain->set_param(tape_output, -0.0f);
    chain->set_param(find_descriptor("mastering")->params.size(), 1.0f);
    ASSERT_EQ(log.sent.size(), 1u);
    EXPECT_TRUE(std::signbit(log.sent[0].value));
}

TEST(Chain, OrderPermutesTheLeadingStagesAndKeepsTheLimiterLast) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    chain->prepare(48000, 16);
    std::vector<float> left(16), right(16);
    const auto order = index_of("mastering", "order");
    for (int value = 0; value <= 119; ++value) {
        chain->set_param(order, static_cast<float>(value));
        log.processed.clear();
        chain->process(left, right);
        const auto expect = stage_order_from_index(5, static_cast<float>(value));
        ASSERT_EQ(log.processed.size(), 6u);
        for (std::size_t p = 0; p < 5; ++p) {
            EXPECT_EQ(log.processed[p], k_mastering_stages[expect[p]]) << value;
        }
        EXPECT_EQ(log.processed[5], "limiter") << value;
    }
    // The vocal chain reorders all eight.
    SpyLog vocal_log;
    auto vocals = spy_chain(ChainKind::vocals, vocal_log);
    vocals->prepare(48000, 16);
    vocals->set_param(index_of("vocals", "order"), 40319.0f);
    vocals->process(left, right);
    const std::vector<std::string> reversed{ "reverb",  "delay",      "doubler", "deesser",
                                             "drive",   "compressor", "eq",      "pitch_correct" };
    EXPECT_EQ(vocal_log.processed, reversed);
}

TEST(Chain, TakeSkipsTuningAndSpaceAndTheirLatency) {
    SpyLog log;
    // Stage s reports 2^s samples, so the sum tells which stages count.
    auto chain = spy_chain(ChainKind::vocals, log, [](std::size_t s) { return 1u << s; });
    chain->prepare(48000, 32);
    EXPECT_EQ(chain->latency(), 255u);
    chain->set_param(index_of("vocals", "take"), 1.0f);
    EXPECT_EQ(chain->latency(), 255u - 1u - 64u - 128u);
    std::vector<float> left(32, 0.1f), right(32, 0.1f);
    log.processed.clear();
    chain->process(left, right);
    const std::vector<std::string> expect{ "eq", "compressor", "drive", "deesser", "doubler" };
    EXPECT_EQ(log.processed, expect);
    // Skipped stages still follow their parameters.
    log.sent.clear();
    chain->set_param(index_of("vocals", "reverb.decay"), 3.0f);
    ASSERT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.sent[0].stage, "reverb");

    // The mastering chain has no take switch: its control 9 is the order.
    SpyLog master_log;
    auto master = spy_chain(ChainKind::mastering, master_log, [](std::size_t) { return 10u; });
    master->set_param(9, 1.0f);
    EXPECT_EQ(master->latency(), 60u);
}

TEST(Chain, ReadMetersFillsOnlyWhatFitsWhole) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    chain->prepare(48000, 64);
    const auto& d = *find_descriptor("mastering");

    std::vector<float> own(7, 99.0f);
    chain->read_meters(own);
    EXPECT_EQ(own[0], -120.0f); // no signal yet
    EXPECT_EQ(own[6], 0.0f);    // nothing followed

    struct Case {
        std::size_t size;
        bool input_spectrum, output_spectrum;
        std::size_t stages_written; // leading stages whose whole range fits
    };
    const Case cases[] = {
        { 134, false, false, 0 }, { 135, true, false, 0 }, { 262, true, false, 0 },
        { 263, true, true, 0 },   { 534, true, true, 0 },  { 535, true, true, 1 },
        { d.meters.size() - 1, true, true, 5 },            { d.meters.size(), true, true, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<float> out(c.size, 99.0f);
        chain->read_meters(out);
        EXPECT_EQ(out[7] == -120.0f, c.input_spectrum);
        if (c.size > 135) {
            EXPECT_EQ(out[135] == -120.0f, c.output_spectrum);
        }
        std::size_t offset = 263;
        for (std::size_t s = 0; s < k_mastering_stages.size(); ++s) {
            const auto count = find_descriptor(k_mastering_stages[s])->meters.size();
            if (offset < out.size()) {
                EXPECT_EQ(out[offset] == static_cast<float>(s + 1), s < c.stages_written) << s;
            }
            offset += count;
        }
    }
}

TEST(Chain, DisplayOffClearsTheSpectraAndReachesTheStages) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    chain->prepare(48000, 512);
    chain->set_display(true);
    auto left = test_signals::sine(1000.0, 48000.0, 512, 0.5);
    for (int block = 0; block < 12; ++block) {
        auto l = left, r = left;
        chain->process(l, r);
    }
    std::vector<float> meters(263);
    chain->read_meters(meters);
    EXPECT_GT(*std::max_element(meters.begin() + 7, meters.begin() + 135), -30.0f);
    EXPECT_GT(*std::max_element(meters.begin() + 135, meters.end()), -30.0f);
    chain->set_display(false);
    chain->read_meters(meters);
    EXPECT_EQ(*std::max_element(meters.begin() + 7, meters.end()), -120.0f);
    std::vector<bool> expect(6, true);
    expect.resize(12, false);
    EXPECT_EQ(log.display, expect);
}

/** Feeds the chain noise of a fixed amplitude in 10 ms blocks for `seconds`,
    calling `each` with the time after every block. */
template <typename Each>
void feed(Chain& chain, float amplitude, double seconds, std::uint32_t seed, Each each) {
    constexpr std::size_t block = 480;
    const auto blocks = static_cast<std::size_t>(seconds * 100.0);
    for (std::size_t b = 0; b < blocks; ++b) {
        auto left = test_signals::noise(block, amplitude, seed + static_cast<std::uint32_t>(b));
        auto right = test_signals::noise(block, amplitude, ~seed - static_cast<std::uint32_t>(b));
        chain.process(left, right);
        each(static_cast<double>(b + 1) / 100.0);
    }
}

TEST(ChainFollow, WaitsMeasuresAndCorrectsAtMostThreeTimesWithinTwelveDecibels) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    chain->prepare(48000, 480);
    chain->set_param(index_of("mastering", "follow"), 1.0f);
    // Input near -40 LUFS wants about 26 dB, far beyond what 12 dB of
    // offset over the 4 dB loudness control can give.
    float previous = 0.0f;
    double first_move = -1.0;
    feed(*chain, 0.01f, 30.0, 11, [&](double t) {
        const float offset = chain->follow_offset_db();
        ASSERT_LE(std::fabs(offset - previous), 3.0f * 0.01f + 1e-5f) << t;
        ASSERT_LE(std::fabs(offset), 12.0f) << t;
        if (offset != 0.0f && first_move < 0.0) {
            first_move = t;
        }
        previous = offset;
    });
    // Half a second of warm-up, four seconds of measurement, and the ramp
    // starts with the block after the decision (10 ms blocks, f32 times).
    EXPECT_GE(first_move, 4.5);
    EXPECT_LE(first_move, 4.55);
    EXPECT_EQ(chain->follow_corrections(), 3u);
    EXPECT_NEAR(chain->follow_offset_db(), 12.0f, 1e-3f);
    std::vector<float> meters(7);
    chain->read_meters(meters);
    EXPECT_EQ(meters[6], chain->follow_offset_db());
    // The stages hear loudness + offset.
    float maximizer_gain = 0.0f;
    for (const auto& s : log.sent) {
        if (s.stage == "maximizer" && s.index == 0) {
            maximizer_gain = s.value;
        }
    }
    EXPECT_NEAR(maximizer_gain, 16.0f, 1e-3f);

    // Switching follow off brings the offset back at the same speed.
    chain->set_param(index_of("mastering", "follow"), 0.0f);
    feed(*chain, 0.01f, 2.0, 500, [](double) {});
    EXPECT_NEAR(chain->follow_offset_db(), 6.0f, 0.05f);
}

TEST(ChainFollow, IgnoresQuietInput) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    chain->prepare(48000, 480);
    chain->set_param(index_of("mastering", "follow"), 1.0f);
    feed(*chain, 0.001f, 10.0, 3, [](double) {}); // about -60 LUFS
    EXPECT_EQ(chain->follow_offset_db(), 0.0f);
    EXPECT_EQ(chain->follow_corrections(), 0u);
}

TEST(ChainFollow, MovingTheLoudnessControlMovesTheGoalWithIt) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log);
    chain->prepare(48000, 480);
    chain->set_param(index_of("mastering", "follow"), 1.0f);
    // Input near -26 LUFS: one correction of about 8 dB settles it.
    feed(*chain, 0.05f, 16.0, 21, [](double) {});
    const float settled = chain->follow_offset_db();
    ASSERT_GT(settled, 3.0f);
    ASSERT_LT(settled, 11.0f);
    ASSERT_EQ(chain->follow_corrections(), 1u);

    // A user raising the loudness wants it louder: following must not take
    // the 3 dB back.
    chain->set_param(index_of("mastering", "loudness"), 7.0f);
    feed(*chain, 0.05f, 8.0, 900, [](double) {});
    EXPECT_NEAR(chain->follow_offset_db(), settled, 0.3f);
    EXPECT_EQ(chain->follow_corrections(), 0u);
}

TEST(ChainCompare, PlaysTheDryInputDelayedAtTheMatchedRampedGain) {
    SpyLog log;
    // Only the limiter reports latency; the maximizer's 4 dB is the chain's gain.
    auto chain = spy_chain(ChainKind::mastering, log,
                           [](std::size_t s) { return s == 5 ? 100u : 0u; });
    chain->prepare(48000, 256);
    constexpr std::size_t block = 256;
    const auto input = test_signals::noise(block * 1000, 0.2, 77);
    std::size_t at = 0;
    const auto next = [&](std::vector<float>& l, std::vector<float>& r) {
        l.assign(input.begin() + static_cast<std::ptrdiff_t>(at),
                 input.begin() + static_cast<std::ptrdiff_t>(at + block));
        r = l;
        at += block;
    };
    std::vector<float> l, r;
    while (at < block * 800) { // a little over 4 s, compare off
        next(l, r);
        chain->process(l, r);
    }
    EXPECT_NEAR(chain->compare_gain(), std::pow(10.0f, 4.0f / 20.0f), 0.01f);

    chain->set_param(11, 1.0f);
    while (at < input.size()) {
        const std::size_t start = at;
        next(l, r);
        const float old_gain = chain->compare_gain();
        chain->process(l, r);
        const float new_gain = chain->compare_gain();
        for (std::size_t k = 0; k < block; ++k) {
            const float gain = old_gain + (new_gain - old_gain) / static_cast<float>(block) *
                                              static_cast<float>(k);
            ASSERT_NEAR(l[k], gain * input[start + k - 100], 1e-6f) << start + k;
            ASSERT_EQ(r[k], l[k]);
        }
    }
}

TEST(ChainCompare, ABlockAsLongAsTheRingBypassesIt) {
    SpyLog log;
    auto chain = spy_chain(ChainKind::mastering, log,
                           [](std::size_t s) { return s == 5 ? 100u : 0u; });
    chain->prepare(1000, 64); // ring of 1064 frames
    chain->set_param(11, 1.0f);
    std::vector<float> l(1064, 0.5f), r(1064, 0.5f);
    chain->process(l, r);
    // Processed, not compared: the maximizer's 4 dB is there.
    EXPECT_NEAR(l[500], 0.5f * std::pow(10.0f, 4.0f / 20.0f), 1e-6f);
    // The long block left the ring silent and its position at 0, so the next
    // block plays the silence written 100 frames before it.
    std::vector<float> sl(64, 0.5f), sr(64, 0.5f);
    chain->process(sl, sr);
    EXPECT_EQ(sl, std::vector<float>(64, 0.0f));
}

} // namespace
} // namespace orvella::dsp
