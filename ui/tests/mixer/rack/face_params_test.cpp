// The pure choices of a Rack module's face: which plug-in parameters it
// shows, which built-in ones, the knob grid, the rail's screw holes and
// the pick after a tick.

#include "mixer/rack/face_params.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/knob.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

// Parameters are told apart by id, so the tests give ids that differ from the position in the list
// to catch a mix-up of the two.
plugins::ParamDesc param(std::uint32_t id, std::string name) {
    plugins::ParamDesc p;
    p.id = id;
    p.name = std::move(name);
    return p;
}

TEST(FaceParams, WithoutAPickTheFirstDryWetNameIsShown) {
    const std::vector<plugins::ParamDesc> params{ param(4, "Gain"), param(0, "Mix"), param(9, "Dry/Wet") };
    EXPECT_EQ(face_param_keys({}, params), std::vector<std::string>{ "0" });
    // The first match in list order wins, not the lowest id: Dry/Wet with id 12 stands before Mix
    // Level with id 5, so the key is "12".
    const std::vector<plugins::ParamDesc> level{ param(3, "Gain"), param(12, "Dry/Wet"), param(5, "Mix Level") };
    EXPECT_EQ(face_param_keys({}, level), std::vector<std::string>{ "12" });
    EXPECT_TRUE(face_param_keys({}, { param(1, "Gain"), param(2, "Mixer") }).empty());
    // A pick wins, even one naming no parameter.
    EXPECT_EQ(face_param_keys({ "77", "4" }, params), (std::vector<std::string>{ "77", "4" }));
}

TEST(FaceParams, MixWordsMatchWholeWordsAtEitherEnd) {
    struct Case {
        const char* name;
        bool mix;
    };
    // Case is ignored and a space ends a word, while a hyphen does not, so "Mix Level" counts and
    // "Mix-Level" fails. Words that only contain a mix word, such as "Remix", fail too.
    for (const Case c : { Case{ "MIX", true }, Case{ "Blend Mode", true }, Case{ "Reverb blend", true },
                          Case{ "Mix Level", true }, Case{ "Dry / Wet", true }, Case{ "drywet", true },
                          Case{ "Crossblend", false }, Case{ "Mixer", false }, Case{ "Remix", false },
                          Case{ "Mix-Level", false }, Case{ "", false } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_mix_name(c.name), c.mix);
    }
}

TEST(FaceParams, KeysNamingNoParameterAreSkippedUpToTheLimit) {
    std::vector<plugins::ParamDesc> params;
    for (std::uint32_t i = 0; i < 12; ++i)
        params.push_back(param(i, "P" + std::to_string(i)));
    // The result follows the order of the keys, not that of the parameters. "999" is a number
    // without a parameter and "x" is no number, and both are passed over without leaving a gap.
    const auto shown = resolve_face_params({ "3", "999", "1", "x", "0" }, params);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->id, 3u);
    EXPECT_EQ(shown[1]->id, 1u);
    EXPECT_EQ(shown[2]->id, 0u);
    std::vector<std::string> all;
    for (std::uint32_t i = 0; i < 12; ++i)
        all.push_back(std::to_string(i));
    // All twelve keys name a parameter, so it is the limit of eight that cuts the list here.
    EXPECT_EQ(resolve_face_params(all, params).size(), 8u);
    EXPECT_EQ(plugin_param_key(0), "0");
    // The largest 32-bit id must be written as unsigned, since a signed conversion would give "-1"
    // and never find its parameter again.
    EXPECT_EQ(plugin_param_key(4294967295u), "4294967295");
}

TEST(FaceParams, TheKnobGridFillsRowsOfAtMostFour) {
    struct Case {
        std::size_t count, rows, columns;
    };
    const editors::Rect area{ { 10, 20 }, { 130, 110 } };
    EXPECT_TRUE(face_knob_grid(area, 0).empty());
    // The expected shapes fit rows = count / 4 rounded up and columns = count / rows rounded up.
    // Five knobs take 2 rows of 3, with one cell left empty, and nine take 3 rows of 3.
    for (const Case c : { Case{ 1, 1, 1 }, Case{ 4, 1, 4 }, Case{ 5, 2, 3 }, Case{ 6, 2, 3 }, Case{ 8, 2, 4 },
                          Case{ 9, 3, 3 } }) {
        SCOPED_TRACE(c.count);
        const auto cells = face_knob_grid(area, c.count);
        ASSERT_EQ(cells.size(), c.count);
        // The cells share the 120 by 90 area evenly and fill row by row. With five knobs a cell is
        // 40 by 45, and the last one, in column 1 of row 1, starts at x = 50 and y = 65.
        const float w = 120.0f / static_cast<float>(c.columns), h = 90.0f / static_cast<float>(c.rows);
        EXPECT_EQ(cells[0], editors::Rect::from_min_size({ 10, 20 }, { w, h }));
        const std::size_t last = c.count - 1;
        EXPECT_FLOAT_EQ(cells[last].min.x, 10 + w * static_cast<float>(last % c.columns));
        EXPECT_FLOAT_EQ(cells[last].min.y, 20 + h * static_cast<float>(last / c.columns));
    }
}

TEST(FaceParams, ScrewHolesSitOnTheWindowsGrid) {
    EXPECT_FLOAT_EQ(rail_screw_centres(0, 100).front(), 9);
    // Centres lie at 9, 27, 45 and so on, counted from 0 and not from the start of the rail. A
    // rail starting at 10 has passed the one at 9, so its first is 27, and neighbouring rails keep
    // a common rhythm.
    EXPECT_FLOAT_EQ(rail_screw_centres(10, 100).front(), 27);
    EXPECT_FLOAT_EQ(rail_screw_centres(18, 100).front(), 27);
    // The last centre stays left of the end less 4 points.
    EXPECT_EQ(rail_screw_centres(0, 67).back(), 45.0f);
    // The limit is strict: an end of 67 gives 63, which the centre at 63 does not stay below,
    // while an end of 68 gives 64 and lets it in.
    EXPECT_EQ(rail_screw_centres(0, 68).back(), 63.0f);
    EXPECT_EQ(rail_screw_centres(0, 85).back(), 63.0f);
    EXPECT_EQ(rail_screw_centres(0, 86).back(), 81.0f);
    EXPECT_TRUE(rail_screw_centres(0, 13).empty());
}

TEST(FaceParams, BuiltInFacesReadTheirTabledParametersInDescriptorOrder) {
    const auto ids = [](std::string_view effect) {
        const dsp::ProcessorDescriptor* d = dsp::find_descriptor(effect);
        std::vector<std::string> out;
        // The function returns indexes into the descriptor's parameters, which are turned into ids
        // here to make a failure readable.
        for (const std::size_t i : builtin_face_params(*d))
            out.push_back(d->params[i].id);
        return out;
    };
    EXPECT_EQ(ids("reverb"), (std::vector<std::string>{ "decay", "predelay", "mix", "size" }));
    EXPECT_TRUE(ids("eq").empty());
    const dsp::ProcessorDescriptor* gate = dsp::find_descriptor("gate");
    ASSERT_NE(gate, nullptr);
    const auto gate_params = builtin_face_params(*gate);
    EXPECT_LE(gate_params.size(), 4u);
    // Choices and parameters with a flag have no place on a knob face, whichever ones the gate's
    // descriptor lists.
    for (const std::size_t i : gate_params) {
        EXPECT_FALSE(gate->params[i].is_choice());
        EXPECT_EQ(gate->params[i].flag, 0u);
    }
}

TEST(FaceParams, MillisecondsAboveZeroTurnOnALogScale) {
    const dsp::ProcessorDescriptor* delay = dsp::find_descriptor("delay");
    const dsp::ProcessorDescriptor* reverb = dsp::find_descriptor("reverb");
    const auto spec = [](const dsp::ProcessorDescriptor* d, std::string_view id) {
        return *std::find_if(d->params.begin(), d->params.end(), [&](const dsp::ParamSpec& s) { return s.id == id; });
    };
    const dsp::ParamSpec time = spec(delay, "time");
    // The expected value below is worked out for this range, so a change of the descriptor should
    // stop the test here and not show up as a scaling error.
    ASSERT_EQ(time.min, 1.0f);
    ASSERT_EQ(time.max, 4000.0f);
    // With a minimum of 1 the logarithm of the low end is 0, so the position is ln 375 / ln 4000,
    // about 0.71. A linear scale would put 375 ms near 0.09.
    EXPECT_NEAR(editors::param_to_normalized(time, 375.0f), std::log(375.0) / std::log(4000.0), 1e-6);
    // A range that starts at 0 has no logarithm at its low end, so it stays linear, and 50 ms lies
    // at a quarter.
    EXPECT_FLOAT_EQ(editors::param_to_normalized(spec(reverb, "predelay"), 50.0f), 0.25f);
}

TEST(FaceParams, ATickAppendsBelowTheLimitAndKeepsStaleKeys) {
    const std::vector<std::string> eight{ "1", "2", "3", "4", "5", "6", "7", "gone" };
    // The key "gone" counts towards the limit of eight although it may name no parameter, so a
    // ninth key is refused and the list comes back unchanged.
    EXPECT_EQ(toggled_face_keys(eight, "9", true), eight);
    EXPECT_EQ(toggled_face_keys(eight, "3", false), (std::vector<std::string>{ "1", "2", "4", "5", "6", "7", "gone" }));
    EXPECT_EQ(toggled_face_keys({ "0" }, "5", true), (std::vector<std::string>{ "0", "5" }));
    EXPECT_TRUE(toggled_face_keys({ "0" }, "0", false).empty());
}

} // namespace
} // namespace orvella::ui
