/*
 * Checks how a stereo pair is spread over a plugin's input channels and how its output channels
 * are brought back to stereo. Both functions take the channel count from the pointer list and the
 * length from the frame argument, and must not write past that length.
 */
#include "orvella/plugins/plugin_instance.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orvella::plugins {
namespace {

// One input gets the average of both sides: (1 + 3) / 2 = 2, then 1, then 0. From two on, the
// first gets left and every further one gets right.
TEST(StereoMapping, InputsByCount) {
    const float left[3] = { 1.0f, 2.0f, -4.0f };
    const float right[3] = { 3.0f, 0.0f, 4.0f };
    struct Case {
        std::size_t inputs;
        std::vector<std::vector<float>> expected;
    };
    const Case cases[] = {
        { 0, {} },
        { 1, { { 2.0f, 1.0f, 0.0f } } },
        { 2, { { 1.0f, 2.0f, -4.0f }, { 3.0f, 0.0f, 4.0f } } },
        { 4, { { 1.0f, 2.0f, -4.0f }, { 3.0f, 0.0f, 4.0f }, { 3.0f, 0.0f, 4.0f }, { 3.0f, 0.0f, 4.0f } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs);
        // Buffers are one frame longer than the block, and the 9 in the last place reveals a write
        // past the end.
        std::vector<std::vector<float>> buffers(c.inputs, std::vector<float>(4, 9.0f));
        std::vector<float*> pointers;
        for (auto& b : buffers)
            pointers.push_back(b.data());
        fill_plugin_inputs(pointers, left, right, 3);
        for (std::size_t i = 0; i < c.inputs; ++i) {
            EXPECT_EQ(std::vector<float>(buffers[i].begin(), buffers[i].begin() + 3), c.expected[i]);
            EXPECT_EQ(buffers[i][3], 9.0f) << "nothing past the frame count";
        }
    }
}

// A single output feeds both sides, and outputs beyond the second are ignored.
TEST(StereoMapping, OutputsByCount) {
    const std::vector<float> a = { 1.0f, 2.0f }, b = { 3.0f, 4.0f }, c3 = { 5.0f, 6.0f };
    struct Case {
        std::vector<const float*> outputs;
        std::array<float, 2> left, right;
    };
    const Case cases[] = {
        { {}, { 7.0f, 7.0f }, { 8.0f, 8.0f } },  // the host keeps its input
        { { a.data() }, { 1.0f, 2.0f }, { 1.0f, 2.0f } },
        { { a.data(), b.data() }, { 1.0f, 2.0f }, { 3.0f, 4.0f } },
        { { a.data(), b.data(), c3.data() }, { 1.0f, 2.0f }, { 3.0f, 4.0f } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs.size());
        // Starting values that no output contains show whether a side was written at all.
        std::array<float, 2> left{ 7.0f, 7.0f }, right{ 8.0f, 8.0f };
        copy_plugin_outputs(c.outputs, left.data(), right.data(), 2);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// With zero frames, valid pointers must still lead to no write in either direction.
TEST(StereoMapping, ZeroFrameBlockStaysUntouched) {
    std::vector<float> in(2, 9.0f);
    float* inputs[] = { in.data() };
    float left[2] = { 1.0f, 1.0f }, right[2] = { 2.0f, 2.0f };
    fill_plugin_inputs(inputs, left, right, 0);
    EXPECT_EQ(in, std::vector<float>(2, 9.0f));
    const float out[2] = { 5.0f, 5.0f };
    const float* outputs[] = { out, out };
    copy_plugin_outputs(outputs, left, right, 0);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(right[1], 2.0f);
}

} // namespace
} // namespace orvella::plugins
