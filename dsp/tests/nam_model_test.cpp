/*
 * Checks how NamModel loads, counts, runs and refuses WaveNet captures given as JSON text. Small
 * builders make the JSON in memory, and each test that builds a model asserts that it loaded
 * before using it. Two tests recompute the output from written-out formulas, one compares a stored
 * capture with golden samples, and the last expects an exact message for each broken model.
 * process overwrites its buffer and keeps history between calls, so a signal is replayed only
 * after reset.
 */
#include <orvella/dsp/nam_model.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using Json = nlohmann::json;

Json layer_array(int input, int head, int channels, int kernel, std::vector<int> dilations,
                 bool head_bias) {
    return { { "input_size", input }, { "condition_size", 1 }, { "head_size", head },
             { "channels", channels }, { "kernel_size", kernel }, { "dilations", dilations },
             { "activation", "Tanh" }, { "gated", false }, { "head_bias", head_bias } };
}

// The arrays chain: the second takes the first's channels as its input, and the first's head size
// of 8 equals the second's channel count, because the first's head sum is added to the second's.
Json capture_config(int channels) {
    const std::vector<int> dilations { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
    return { { "layers", { layer_array(1, 8, channels, 3, dilations, false),
                           layer_array(channels, 1, 8, 3, dilations, true) } },
             { "head", nullptr },
             { "head_scale", 0.02 } };
}

// weights is one flat list without names, so only the order tells the values apart, and a missing
// one shifts all that follow. The first test reads the loudness of -20 back.
Json model_with(const Json& config, std::vector<float> weights) {
    return { { "version", "0.5.0" }, { "architecture", "WaveNet" }, { "config", config },
             { "metadata", { { "loudness", -20.0 } } }, { "weights", weights } };
}

// A path that cannot be opened gives an empty string; the caller's check of the loaded model is
// what reports it.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NamModel, CaptureConfigsNeedTheirWeightCountsAndField) {
    struct Case {
        int channels;
        std::size_t weights;
    };
    // For 16 channels the first array needs 16 (rechannel) + 10 * (768 + 16 + 16 + 256 + 16)
    // (conv, bias, mixin, 1x1, 1x1 bias) + 128 (head) = 10864. The second needs 128 + 10 * 280 + 9
    // = 2937, its head having a bias. The head scale adds one: 13802.
    for (const Case c : { Case { 16, 13802 }, Case { 24, 26978 } }) {
        SCOPED_TRACE(c.channels);
        const auto count = nam_weight_count(capture_config(c.channels).dump());
        ASSERT_TRUE(count.ok());
        EXPECT_EQ(*count, c.weights);
        const auto model = NamModel::from_json(
            model_with(capture_config(c.channels), std::vector<float>(c.weights, 0.01f)).dump());
        ASSERT_TRUE(model.ok()) << model.error().message;
        // Each array looks back (3 - 1) * 1023 = 2046 samples, 1023 being the sum of its
        // dilations. Two arrays and the current sample make 4093, whatever the channel count.
        EXPECT_EQ(model->receptive_field(), 4093u);
        EXPECT_EQ(model->loudness(), -20.0);
    }
}

TEST(NamModel, OneLayerByHand) {
    // One channel, kernel 2, dilation 3:
    // y[t] = s * (h * tanh(b + w0 * r * u[t-3] + w1 * r * u[t] + m * u[t]) + hb);
    // the residual path does not reach a one-array head.
    const float r = 0.5f, w0 = 0.8f, w1 = -0.3f, b = 0.1f, m = 0.25f, one = 0.7f, one_b = 0.2f,
                h = 1.5f, hb = -0.05f, s = 2.0f;
    const Json config { { "layers", { layer_array(1, 1, 1, 2, { 3 }, true) } },
                        { "head", nullptr },
                        { "head_scale", s } };
    // The conv weights go oldest tap first. one and one_b have no part in the expected output but
    // must be there for the count to match.
    auto model = NamModel::from_json(model_with(config, { r, w0, w1, b, m, one, one_b, h, hb, s }).dump());
    ASSERT_TRUE(model.ok()) << model.error().message;
    EXPECT_EQ(model->receptive_field(), 4u);
    std::vector<float> u { 1.0f, -0.5f, 0.25f, 0.75f, -1.0f, 0.0f, 0.5f };
    std::vector<float> y(u);
    model->process(y);
    for (std::size_t t = 0; t < u.size(); ++t) {
        // At t = 3 the tanh argument is 0.1 + 0.4 * 1 - 0.15 * 0.75 + 0.25 * 0.75 = 0.575, so y is
        // 2 * (1.5 * 0.519 - 0.05), about 1.457.
        const double past = t >= 3 ? u[t - 3] : 0.0;
        const double expect = s * (h * std::tanh(b + w0 * r * past + w1 * r * u[t] + m * u[t]) + hb);
        EXPECT_NEAR(y[t], expect, 1e-6) << t;
    }
    // Reset forgets the past: the first three outputs repeat.
    model->reset();
    std::vector<float> again(u);
    // Without the reset, t = 0 would see u[4] = -1 of the first run as its past instead of zero.
    model->process(again);
    for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(again[t], y[t]);
}

TEST(NamModel, TwoArraysByHand) {
    // The second array takes the first's residual output and head sum.
    const Json config { { "layers", { layer_array(1, 1, 1, 1, { 1 }, false), layer_array(1, 1, 1, 1, { 1 }, true) } },
                        { "head", nullptr },
                        { "head_scale", 1.0 } };
    const std::vector<float> w {
        0.5f,                            // first: rechannel
        0.4f, 0.1f, 0.2f, 0.6f, -0.1f,   // conv, bias, mixin, 1x1, 1x1 bias
        0.9f,                            // head (no bias)
        -0.7f,                           // second: rechannel
        0.3f, 0.0f, 0.5f, 0.8f, 0.05f,   // conv, bias, mixin, 1x1, 1x1 bias
        1.2f, 0.01f,                     // head, head bias
        1.0f,                            // head scale
    };
    auto model = NamModel::from_json(model_with(config, w).dump());
    ASSERT_TRUE(model.ok()) << model.error().message;
    // With kernel 1 no sample has a past, so the second value needs no reset.
    for (const float u : { 0.3f, -0.8f }) {
        std::vector<float> y { u };
        model->process(y);
        const double x1 = 0.5 * u;
        const double a1 = std::tanh(0.4 * x1 + 0.1 + 0.2 * u);
        const double res1 = x1 + 0.6 * a1 - 0.1;
        const double head1 = 0.9 * a1;
        const double x2 = -0.7 * res1;
        const double a2 = std::tanh(0.3 * x2 + 0.0 + 0.5 * u);
        // For u = 0.3: a1 = 0.2165, res1 = 0.1799, head1 = 0.1949, a2 = 0.1118 and y is about
        // 0.378. The second array's 1x1 weights, 0.8 and 0.05, have no effect because no array
        // follows to take its residual.
        EXPECT_NEAR(y[0], 1.2 * (head1 + a2) + 0.01, 1e-6);
    }
}

TEST(NamModel, SeededCaptureMatchesTheIndependentScriptForAnyBlockSize) {
    const std::string dir = ORVELLA_TEST_DATA_DIR;
    auto model = NamModel::from_json(read_text(dir + "/nam_seeded_16.nam"));
    ASSERT_TRUE(model.ok()) << model.error().message;
    EXPECT_EQ(model->sample_rate(), 48000.0);
    std::vector<float> input;
    std::vector<double> golden;
    std::ifstream in(dir + "/nam_seeded_16_golden.txt");
    // Reading stops at the first pair that does not parse, so the size check below also catches a
    // missing or shortened file.
    for (double u, y; in >> u >> y;) {
        input.push_back(static_cast<float>(u));
        golden.push_back(y);
    }
    ASSERT_EQ(input.size(), 6000u);
    std::vector<float> first;
    for (const std::size_t block : { 1, 7, 64, 4096 }) {
        SCOPED_TRACE(block);
        model->reset();
        std::vector<float> out(input);
        {
            // The copy into out allocates, so it is made before this scope opens; the comparisons
            // come after it closes.
            rt::NoAllocScope real_time;
            for (std::size_t i = 0; i < out.size(); i += block) {
                // The last block is cut to what is left: 1 sample for blocks of 7, 1904 for blocks
                // of 4096.
                model->process(std::span(out).subspan(i, std::min(block, out.size() - i)));
            }
        }
        double worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - golden[i]));
        EXPECT_LT(worst, 1e-5);
        // The golden values allow 1e-5, but the block sizes must agree with each other exactly;
        // blocks of 1 set the reference.
        if (first.empty()) first = out;
        EXPECT_EQ(out, first);
    }
}

TEST(NamModel, BadModelsAreRefusedWithAMessage) {
    const Json good = model_with(capture_config(16), std::vector<float>(13802, 0.0f));
    ASSERT_TRUE(NamModel::from_json(good.dump()).ok());
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Each edit starts from a fresh copy of the model that was just shown to load, so a refusal
    // can come only from that edit.
    const auto edit = [&](auto change) {
        Json j = good;
        change(j);
        return j.dump();
    };
    // The written return type keeps this a reference. A deduced one would copy the layer, and the
    // edit would be lost.
    const auto first = [](Json& j) -> Json& { return j["config"]["layers"][0]; };
    // The messages also fix the order of the checks: an input_size of 15 changes the needed weight
    // count too, yet the answer must be about chaining. 18446744073709551615 would turn into -1 if
    // read as signed 64-bit, and -1e39 lies beyond the float limit of about 3.4e38.
    const Case cases[] = {
        { "one weight short", edit([](Json& j) { j["weights"].erase(j["weights"].size() - 1); }),
          "the model has 13801 weights where its layers need 13802" },
        { "one weight more", edit([](Json& j) { j["weights"].push_back(0.0f); }),
          "the model has 13803 weights where its layers need 13802" },
        { "negative channels", edit([&](Json& j) { first(j)["channels"] = -16; }),
          "the model's \"channels\" is out of range" },
        { "huge kernel", edit([&](Json& j) { first(j)["kernel_size"] = 9223372036854775807LL; }),
          "the model's \"kernel_size\" is out of range" },
        { "huge unsigned", edit([&](Json& j) { first(j)["channels"] = 18446744073709551615ULL; }),
          "the model's \"channels\" is out of range" },
        { "channels as text", edit([&](Json& j) { first(j)["channels"] = "16"; }),
          "the model's \"channels\" is not a whole number" },
        { "fractional size", edit([&](Json& j) { first(j)["head_size"] = 8.5; }),
          "the model's \"head_size\" is not a whole number" },
        { "dilation zero", edit([&](Json& j) { first(j)["dilations"][3] = 0; }),
          "the model's \"dilations\" is not a list of whole numbers" },
        { "dilations not a list", edit([&](Json& j) { first(j)["dilations"] = 4; }),
          "the model's \"dilations\" is not a list of whole numbers" },
        { "weight as text", edit([](Json& j) { j["weights"][5] = "x"; }), "a weight of the model is not a number" },
        { "weight below any float", edit([](Json& j) { j["weights"][5] = -1e39; }),
          "a weight of the model is a number no 32-bit float holds (-1e+39)" },
        { "weights not a list", edit([](Json& j) { j["weights"] = 1; }), "the model has no weights" },
        { "other activation", edit([&](Json& j) { first(j)["activation"] = "ReLU"; }),
          "the activation \"ReLU\" is not supported" },
        { "gated", edit([&](Json& j) { first(j)["gated"] = true; }), "gated layers are not supported" },
        { "gated as number", edit([&](Json& j) { first(j)["gated"] = 0; }), "the model's \"gated\" is not true or false" },
        { "arrays that do not chain", edit([](Json& j) { j["config"]["layers"][1]["input_size"] = 15; }),
          "the model's layer arrays do not fit together" },
        { "head network", edit([](Json& j) { j["config"]["head"] = Json::object(); }),
          "the model's separate head network is not supported" },
        { "recurrent", edit([](Json& j) { j["architecture"] = "LSTM"; }), "the architecture \"LSTM\" is not supported" },
        { "no architecture", edit([](Json& j) { j.erase("architecture"); }), "the model names no architecture" },
        { "not json", "{\"architecture\": ", "the file is not a NAM model" },
        { "not an object", "[1, 2]", "the file is not a NAM model" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = NamModel::from_json(c.text);
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().message, c.message);
    }
}

} // namespace
} // namespace orvella::dsp
