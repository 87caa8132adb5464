// The shipped capture container: what scripts/train-amp-captures trained from
// our own simulated amps, checked through the runtime the rig plays it with.

#include <orvella/dsp/amp_captures.hpp>
#include <orvella/dsp/amp_models.hpp>
#include <orvella/dsp/nam_model.hpp>
#include <orvella/dsp/simulated_amp.hpp>

#include "support/guitar_signal.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

// Captures per catalogue row as shipped, in row order.
constexpr std::array<std::size_t, k_amp_model_rows> k_shipped = { 2, 0, 0, 0, 0, 4, 0, 5, 8, 1, 3, 0, 0 };

// The trainer's record of each blob: the row (from 1) and the Gain it learnt.
struct Trained {
    std::size_t row;
    float gain;
    std::size_t channels;
};

std::vector<Trained> trained() {
    std::ifstream in(ORVELLA_TEST_DATA_DIR "/amp_captures.tsv");
    std::string line;
    std::getline(in, line); // the column names
    std::vector<Trained> out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Trained t {};
        fields >> t.row >> t.gain >> t.channels;
        if (fields) out.push_back(t);
    }
    return out;
}

TEST(BuiltinCaptures, CountsPerRowMatchTheTrainersRecord) {
    const auto& lists = builtin_amp_captures();
    const auto record = trained();
    std::size_t total = 0;
    for (std::size_t row = 0; row < k_amp_model_rows; ++row) {
        SCOPED_TRACE(AMP_MODELS[row].name);
        EXPECT_EQ(lists[row].size(), k_shipped[row]);
        const auto in_record = std::count_if(record.begin(), record.end(), [&](const Trained& t) { return t.row == row + 1; });
        EXPECT_EQ(lists[row].size(), static_cast<std::size_t>(in_record));
        total += lists[row].size();
    }
    EXPECT_EQ(total, record.size());
}

TEST(BuiltinCaptures, EveryBlobIsACaptureOfTheBuiltInShape) {
    const auto& lists = builtin_amp_captures();
    const auto record = trained();
    std::size_t at = 0;
    for (std::size_t row = 0; row < k_amp_model_rows; ++row) {
        for (std::size_t i = 0; i < lists[row].size(); ++i, ++at) {
            SCOPED_TRACE(testing::Message() << AMP_MODELS[row].name << " capture " << i);
            const NamRecord& r = lists[row][i];
            EXPECT_EQ(r.version, "0.5.0");
            EXPECT_EQ(r.architecture, "WaveNet");
            ASSERT_LT(at, record.size());
            const std::size_t channels = record[at].channels;
            EXPECT_EQ(r.config["layers"][0]["channels"], channels);
            EXPECT_EQ(r.weights.size(), channels == 24 ? 26978u : 13802u);
            EXPECT_EQ(r.config["layers"][0]["dilations"].size(), 10u);
            EXPECT_EQ(r.config["head_scale"], 0.02);
            EXPECT_FALSE(r.sample_rate.has_value());
            // No "gain": the knob walks the captures in container order.
            EXPECT_FALSE(r.metadata_number("gain").has_value());
            const auto loudness = r.metadata_number("loudness");
            ASSERT_TRUE(loudness.has_value());
            EXPECT_GT(*loudness, -40.0f);
            EXPECT_LT(*loudness, 0.0f);
            EXPECT_TRUE(NamModel::build(r).ok());
            if (i > 0) {
                EXPECT_GT(record[at].gain, record[at - 1].gain);
            }
        }
    }
}

// One case per captured row, so that slow builds (sanitizers) keep each
// case short and run them side by side.
class BuiltinCaptureRow : public testing::TestWithParam<std::size_t> {};

TEST_P(BuiltinCaptureRow, EachCaptureFollowsItsSimulatedAmpOnUnseenPlaying) {
    // A signal of the training's kind from a seed the trainer never used,
    // its level swept faster so that a short excerpt spans the whole range.
    const auto input = test_signals::guitar(1.0, 0xC0FFEEu, 1.0);
    const std::size_t row = GetParam() - 1;
    const auto& lists = builtin_amp_captures();
    const auto record = trained();
    std::size_t at = 0;
    for (std::size_t r = 0; r < row; ++r) at += lists[r].size();
    ASSERT_FALSE(lists[row].empty());
    for (std::size_t i = 0; i < lists[row].size(); ++i, ++at) {
        ASSERT_LT(at, record.size());
        const float gain = record[at].gain;
        SCOPED_TRACE(testing::Message() << AMP_MODELS[row].name << " capture " << i << " at Gain " << gain);
        SimulatedAmp amp;
        amp.configure(row, gain, 5.0f, 5.0f, 5.0f, 5.0f, 48000.0);
        auto model = NamModel::build(lists[row][i]);
        ASSERT_TRUE(model.ok());
        auto expect = input;
        auto got = input;
        for (std::size_t n = 0; n < input.size(); n += 512) {
            const std::size_t len = std::min<std::size_t>(512, input.size() - n);
            amp.process(std::span(expect).subspan(n, len));
            model->process(std::span(got).subspan(n, len));
        }
        // From 0.1 s on: the network's start from empty layers has passed.
        double error = 0.0, power = 0.0;
        for (std::size_t n = 4800; n < input.size(); ++n) {
            error += std::pow(double(got[n]) - expect[n], 2.0);
            power += double(expect[n]) * expect[n];
        }
        EXPECT_LE(error / power, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(CapturedRows, BuiltinCaptureRow, testing::Values(1u, 6u, 8u, 9u, 10u, 11u),
                         [](const auto& info) { return "row" + std::to_string(info.param); });

} // namespace
} // namespace orvella::dsp
