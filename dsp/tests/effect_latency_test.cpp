/*
 * Checks the latency in samples that effect_latency predicts from an effect id, a flat value list
 * and a sample rate. A table of cases pins single effects to fixed numbers. Whole chains are
 * instead compared with the latency that a processor built with the same values reports. The last
 * test follows the cache behind the chain answers, which outlives a single call and is shared
 * between tests, so its calls depend on their order. Two helpers build value lists from the
 * registered descriptors.
 */
#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

/** The values of `id` at their defaults, with some replaced by index. */
std::vector<float> defaults_with(std::string_view id,
                                 std::initializer_list<std::pair<std::size_t, float>> changes) {
    // The id must be registered, because the descriptor is dereferenced unchecked. That is why the
    // "Gate" case below builds its values from "gate" and misspells only the id it asks about.
    std::vector<float> values;
    for (const auto& p : find_descriptor(id)->params) {
        values.push_back(p.default_value);
    }
    // Changes apply in list order, so the last one wins for a repeated index. An index past the
    // parameter list makes at() throw instead of growing the list.
    for (const auto& [index, value] : changes) {
        values.at(index) = value;
    }
    return values;
}

// Looks the position up by name, so cases that use it survive a reordering of the parameters. The
// cases with literal indices do not.
std::size_t index_of(std::string_view id, std::string_view param) {
    const auto& params = find_descriptor(id)->params;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].id == param) {
            return i;
        }
    }
    // ADD_FAILURE marks the test as failed but lets it run on, and unlike ASSERT_* it may be used
    // in a function that returns a value. The 0 only keeps the caller going.
    ADD_FAILURE() << id << " has no " << param;
    return 0;
}

TEST(EffectLatency, Formulas) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const std::size_t comp = index_of("channel", "comp");
    const std::size_t comp_type = index_of("channel", "comp_type");
    struct Case {
        const char* what;
        std::string id;
        std::vector<float> values;
        std::uint32_t rate;
        // An empty optional means there is no answer for this id, while 0 is a real answer of no
        // delay. The eq, reverb, analyzer and unknown ids expect the former.
        std::optional<std::uint32_t> expect;
    };
    // Worked numbers: a 12 ms gate lookahead is held to 10 ms, and 0.010 * 48000 = 480; 3 ms at
    // 44100 is 132.3, which reads 132. True peak adds six samples to the limiter at both lengths,
    // 95 to 101 and 3 to 9. The Bus compressor has 24 samples of its own, so 5 ms of lookahead
    // gives 240 + 24 = 264. Short and empty lists are valid input and fall back per effect.
    const Case cases[] = {
        { "gate lookahead clamped to 10 ms", "gate", defaults_with("gate", { { 6, 12 } }), 48000,
          480 },
        { "gate 3 ms", "gate", defaults_with("gate", { { 6, 3 } }), 44100, 132 },
        { "gate without a lookahead value", "gate", { 0, 0, 0, 0, 0, 0 }, 48000, 0 },
        { "gate NaN lookahead", "gate", defaults_with("gate", { { 6, nan } }), 48000, 0 },
        { "pitch 40 ms window", "pitch", defaults_with("pitch", { { 8, 40 } }), 48000, 1348 },
        { "pitch window missing", "pitch", { 0, 0, 0, 0, 0, 0, 0, 0 }, 48000, 1348 },
        { "pitch at 44.1 kHz", "pitch", defaults_with("pitch", { { 8, 40 } }), 44100, 1270 },
        { "pitch short window, below the cap", "pitch", defaults_with("pitch", { { 8, 10 } }),
          48000, 364 },
        { "deesser clamped to 15 ms", "deesser", defaults_with("deesser", { { 9, 99 } }), 48000,
          720 },
        { "limiter 2 ms", "limiter", defaults_with("limiter", { { 3, 2 }, { 6, 0 } }), 48000,
          95 },
        { "limiter 2 ms true peak", "limiter", defaults_with("limiter", { { 3, 2 }, { 6, 1 } }),
          48000, 101 },
        { "limiter 0.01 ms", "limiter", defaults_with("limiter", { { 3, 0.01f }, { 6, 0 } }),
          48000, 3 },
        { "limiter 0.01 ms true peak", "limiter",
          defaults_with("limiter", { { 3, 0.01f }, { 6, 1 } }), 48000, 9 },
        { "limiter empty list takes 2 ms", "limiter", {}, 48000, 95 },
        { "limiter at a tiny rate keeps one sample", "limiter", {}, 100, 0 },
        { "flanger through zero", "flanger", defaults_with("flanger", { { 9, 1 } }), 44100, 221 },
        { "flanger nine values", "flanger", { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 44100, 0 },
        { "flanger without through zero", "flanger", defaults_with("flanger", { { 9, 0 } }),
          44100, 0 },
        { "channel comp on, Clean character", "channel",
          defaults_with("channel", { { comp, 1 }, { comp_type, 0 } }), 48000, 0 },
        { "channel comp on, character 2", "channel",
          defaults_with("channel", { { comp, 1 }, { comp_type, 2 } }), 48000, 24 },
        { "channel comp off", "channel",
          defaults_with("channel", { { comp, 0 }, { comp_type, 2 } }), 48000, 0 },
        { "channel list too short", "channel", { 1, 1 }, 48000, 0 },
        { "compressor Bus", "compressor", defaults_with("compressor", { { 0, 1 }, { 11, 0 } }),
          48000, 24 },
        { "compressor type 0.4", "compressor",
          defaults_with("compressor", { { 0, 0.4f }, { 11, 0 } }), 48000, 0 },
        { "compressor Bus with 5 ms lookahead", "compressor",
          defaults_with("compressor", { { 0, 1 }, { 11, 5 } }), 48000, 264 },
        { "compressor empty list", "compressor", {}, 48000, 0 },
        { "eq", "eq", defaults_with("eq", {}), 48000, std::nullopt },
        { "reverb", "reverb", {}, 48000, std::nullopt },
        { "analyzer", "analyzer", {}, 48000, std::nullopt },
        { "unknown", "foo", { 1, 2, 3 }, 48000, std::nullopt },
        { "case matters", "Gate", defaults_with("gate", { { 6, 10 } }), 48000, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(effect_latency(c.id, c.values, c.rate), c.expect);
    }
}

// Takes the expected value from a real chain, so a change to a chain's stages needs no new number
// here. Both take settings run at both rates, four combinations in all.
TEST(EffectLatency, ChainAnswersWhatABuiltChainReports) {
    const std::size_t take = index_of("vocals", "take");
    for (const float take_value : { 0.0f, 1.0f }) {
        for (const std::uint32_t rate : { 44100u, 48000u }) {
            SCOPED_TRACE(testing::Message() << "take " << take_value << " rate " << rate);
            const auto values = defaults_with("vocals", { { take, take_value } });
            auto chain = create_processor("vocals");
            // Values go in by index before prepare, and the latency is read only after it, once
            // the chain knows its rate.
            for (std::size_t i = 0; i < values.size(); ++i) {
                chain->set_param(i, values[i]);
            }
            chain->prepare(rate, 64);
            EXPECT_EQ(effect_latency("vocals", values, rate), chain->latency());
            // The second answer comes from the cache and must not differ.
            EXPECT_EQ(effect_latency("vocals", values, rate), chain->latency());
        }
    }
}

TEST(EffectLatency, ChainCacheKeepsTheSixteenNewestKeysByBits) {
    // A rate no other test uses keeps these keys apart from theirs.
    constexpr std::uint32_t rate = 22051;
    // Lists of two values that differ only in the second, so each i gives a distinct key.
    const auto key = [](int i) { return std::vector<float>{ 0.0f, static_cast<float>(i) }; };
    ASSERT_TRUE(effect_latency("mastering", key(0), rate).has_value());
    EXPECT_TRUE(chain_latency_cached("mastering", key(0), rate));
    // The same values under the other chain, another rate or a negative zero
    // are other keys.
    EXPECT_FALSE(chain_latency_cached("vocals", key(0), rate));
    EXPECT_FALSE(chain_latency_cached("mastering", key(0), rate + 1));
    // -0.0f == 0.0f holds for floats, so this passes only if keys are compared by their bits. The
    // next check shows that the list's length counts too.
    EXPECT_FALSE(chain_latency_cached("mastering", std::vector<float>{ -0.0f, 0.0f }, rate));
    EXPECT_FALSE(chain_latency_cached("mastering", std::vector<float>{ 0.0f }, rate));

    // Sixteen newer keys push key 0 out, whatever earlier tests left in the cache.
    for (int i = 1; i <= 16; ++i) {
        ASSERT_TRUE(effect_latency("mastering", key(i), rate).has_value());
    }
    EXPECT_FALSE(chain_latency_cached("mastering", key(0), rate));
    // Looks the keys up in the order they were added, so key 1 remains the oldest whether or not a
    // look-up counts as a use.
    for (int i = 1; i <= 16; ++i) {
        EXPECT_TRUE(chain_latency_cached("mastering", key(i), rate)) << i;
    }
    // Asking the first one again measures it anew and pushes out the oldest.
    ASSERT_TRUE(effect_latency("mastering", key(0), rate).has_value());
    EXPECT_TRUE(chain_latency_cached("mastering", key(0), rate));
    EXPECT_FALSE(chain_latency_cached("mastering", key(1), rate));
}

} // namespace
} // namespace orvella::dsp
