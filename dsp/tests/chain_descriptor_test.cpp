/*
 * Checks the descriptors of the two effect chains, which are put together from the chain's own
 * controls and meters followed by a block for each stage in order. The tests pin absolute
 * positions, so a stage that gains or loses an entry shifts everything behind it and shows up
 * here. Stage parameters are also compared with the descriptors of the stages themselves, looked
 * up by id in the same way as the chains.
 */
#include <orvella/dsp/chain_descriptor.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

// The id must be a registered one, since the result of the lookup is dereferenced straight away.
const ProcessorDescriptor& chain(std::string_view id) {
    return *find_descriptor(id);
}

std::size_t index_of(const ProcessorDescriptor& d, std::string_view param_id) {
    for (std::size_t i = 0; i < d.params.size(); ++i) {
        if (d.params[i].id == param_id) {
            return i;
        }
    }
    ADD_FAILURE() << "no parameter " << param_id << " in " << d.id;
    // Index 0 only keeps the test running once the failure is recorded; a value read through it is
    // that of the first parameter.
    return 0;
}

float default_of(const ProcessorDescriptor& d, std::string_view param_id) {
    return d.params.at(index_of(d, param_id)).default_value;
}

TEST(ChainDescriptor, ControlsThenEveryStageParameterPrefixed) {
    struct Case {
        const char* chain;
        std::size_t index;
        const char* id;
    };
    // Both chains have twelve controls, at 0 to 11, so the first stage begins at 12. One more
    // parameter in eq would move mb_comp.count from 223 to 224.
    constexpr Case cases[] = {
        { "mastering", 0, "tone" },
        { "mastering", 11, "compare" },
        { "mastering", 12, "eq.b1_used" },
        { "mastering", 223, "mb_comp.count" },
        { "mastering", 290, "limiter.input" },
        { "mastering", 299, "limiter.compare" },
        { "vocals", 0, "tune" },
        { "vocals", 10, "order" },
        { "vocals", 12, "pitch_correct.key" },
        { "vocals", 317, "reverb.color" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chain) + " #" + std::to_string(c.index));
        EXPECT_EQ(chain(c.chain).params.at(c.index).id, c.id);
    }
}

TEST(ChainDescriptor, StageCopiesKeepEverythingButIdAndOverriddenDefault) {
    for (const auto* chain_id : { "mastering", "vocals" }) {
        const auto& c = chain(chain_id);
        // Runs on across all the stages, so each copy is matched by position as well as by
        // content. The check after the loop then catches parameters left over at the end.
        std::size_t index = k_chain_control_count;
        const auto stages =
            std::string_view(chain_id) == "mastering"
                ? std::vector<std::string_view>(k_mastering_stages.begin(),
                                                k_mastering_stages.end())
                : std::vector<std::string_view>(k_vocals_stages.begin(), k_vocals_stages.end());
        for (const auto stage_id : stages) {
            const auto& stage = *find_descriptor(stage_id);
            for (const auto& p : stage.params) {
                const auto& copy = c.params.at(index++);
                SCOPED_TRACE(copy.id);
                EXPECT_EQ(copy.id, std::string(stage_id) + "." + p.id);
                EXPECT_EQ(copy.name, p.name);
                EXPECT_EQ(copy.unit, p.unit);
                EXPECT_EQ(copy.choices, p.choices);
                EXPECT_EQ(copy.min, p.min);
                EXPECT_EQ(copy.max, p.max);
                EXPECT_EQ(copy.flag, p.flag);
            }
        }
        EXPECT_EQ(index, c.params.size());
    }
}

TEST(ChainDescriptor, ChainDefaultsOverrideStageDefaults) {
    struct Case {
        const char* chain;
        const char* id;
        float value;
    };
    // Ids with a dot are stage parameters, those without are the chain's own controls. The rows
    // marked as not overridden check that a stage's default survives next to overridden
    // neighbours.
    constexpr Case cases[] = {
        { "mastering", "limiter.ceiling", -1 }, // the limiter's own is -0.3
        { "mastering", "eq.b16_freq", 70 },
        { "mastering", "eq.b16_q", 0.7f },
        { "mastering", "mb_comp.b3_ratio", 1.8f },
        { "mastering", "mb_comp.b4_thresh", -18 }, // not overridden
        { "mastering", "tape.speed", 2 },
        { "mastering", "limiter.auto", 1 },
        { "mastering", "loudness", 4 },
        { "vocals", "pitch_correct.speed", 40 },
        { "vocals", "eq.b1_type", 3 },
        { "vocals", "reverb.decay", 1.4f },
        { "vocals", "reverb.predelay", 30 },
        { "vocals", "delay.high_cut", 5000 },
        { "vocals", "compressor.ratio", 3 },
        { "vocals", "compressor.knee", 6 }, // not overridden
        { "vocals", "room", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chain) + " " + c.id);
        EXPECT_EQ(default_of(chain(c.chain), c.id), c.value);
    }
}

TEST(ChainDescriptor, OwnMetersThenStageMetersAtTheirOffsets) {
    const auto& m = chain("mastering");
    EXPECT_EQ(m.meters[0], "Input loudness");
    EXPECT_EQ(m.meters[6], "Followed");
    // An unnamed meter still takes up a slot with an empty name, which keeps the offsets of the
    // later blocks fixed.
    EXPECT_EQ(m.meters[7], "");
    // eq's 272 unnamed meters start at 263, mb_comp's at 535, then tape's two.
    EXPECT_EQ(m.meters[535 + 136], "Input");
    EXPECT_EQ(m.meters[535 + 137], "Output");
    // The limiter's block closes the list.
    EXPECT_EQ(m.meters[813], "Gain reduction");
    EXPECT_EQ(m.meters.back(), "True peak");

    const auto& v = chain("vocals");
    // The first stage starts at 263 here too. pitch_correct has 7 meters, so eq starts at 270 and
    // the compressor at 270 + 272 = 542.
    EXPECT_EQ(v.meters[263], "Input pitch");
    EXPECT_EQ(v.meters[270 + 272], "Gain reduction");     // compressor after pitch_correct and eq
    // A last block of 258 meters starting at 933 makes 1191 in all.
    EXPECT_EQ(v.meters.size() - 258, std::size_t{ 933 }); // reverb's block last
    EXPECT_EQ(v.meters[933], "Input");
    EXPECT_EQ(v.meters[934], "Tail");
}

TEST(ChainDescriptor, ChainsAreNeitherInstrumentsNorLoadFiles) {
    for (const auto* id : { "mastering", "vocals" }) {
        EXPECT_EQ(chain(id).category, "Chains");
        EXPECT_FALSE(chain(id).instrument);
        EXPECT_TRUE(chain(id).files.empty());
    }
}

// Each expectation runs its call in a child process, which must die with the given message on
// standard error, so the test program itself carries on.
TEST(ChainDescriptorDeathTest, UnknownStageEndsTheProgram) {
    const std::vector<ParamSpec> controls;
    // "eq" is a valid stage, so it is the second name that ends the program.
    const std::string_view stages[] = { "eq", "not_an_effect" };
    // Leaves out the first two descriptors; the last expectation relies on "mastering" not being
    // among the rest.
    const auto processors = builtin_descriptors().subspan(2);
    EXPECT_DEATH(build_chain_descriptor("x", "X", controls, stages, {}, "", processors),
                 "a chain stage is a built-in effect");
    // The chains themselves are no stages.
    const std::string_view chain_stage[] = { "mastering" };
    EXPECT_DEATH(build_chain_descriptor("x", "X", controls, chain_stage, {}, "", processors),
                 "a chain stage is a built-in effect");
}

} // namespace
} // namespace orvella::dsp
