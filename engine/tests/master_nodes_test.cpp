/*
 * Runs four kinds of audio node block by block through a NodeDriver: a loudness meter, a reference
 * player, a monitor gain stage and a one-shot preview player. The node tests fill the driver's
 * inputs and time state, call run, then read the output buffers and whatever the node reports
 * through its handle. Control changes are stored between runs and show up in the next one, so the
 * order of store, run and check is part of the expected numbers. Metering results are read after
 * handle.poll(). A separate test compares the K-weighting coefficients without running a node.
 */
#include "orvella/engine/nodes/master.hpp"

#include "orvella/testing/log_capture.hpp"
#include "support/node_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::engine {
namespace {

using namespace testing;
using log::testing::LogCapture;

// f returns the sample for a channel and frame. Being a plain function pointer, it accepts only
// lambdas without captures.
SharedAudio audio(std::size_t channels, std::size_t frames, float (*f)(std::size_t, std::size_t)) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            data[c][i] = f(c, i);
    return std::make_shared<const AudioData>(AudioData::create(std::move(data), 48000));
}

TEST(Loudness, BlocksOnlyWhilePlaying) {
    auto [node, handle] = LoudnessNode::create();
    node->prepare(48000, 1200);
    EXPECT_EQ(node->block_length(), 4800u);
    NodeDriver d(2, 2, 1200);
    // The louder channel is the right one: the peak is taken over both.
    for (std::size_t i = 0; i < 1200; ++i) {
        d.in[0][i] = 0.25f * std::sin(0.13f * static_cast<float>(i));
        d.in[1][i] = 0.5f * std::sin(0.13f * static_cast<float>(i));
    }
    d.time.playing = false;
    // Eight runs of 1200 frames would fill two blocks of 4800. If stopped frames were counted, the
    // later check would find four values instead of two.
    for (int i = 0; i < 8; ++i)
        d.run(*node, 1200);
    handle.poll();
    EXPECT_TRUE(handle.history.empty());
    EXPECT_EQ(load(handle.peak), 0.0f);
    EXPECT_EQ(d.out[0][7], d.in[0][7]) << "the master passes through";
    d.time.playing = true;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.run(*node, 1200), 0u);
    handle.poll();
    ASSERT_EQ(handle.history.size(), 2u) << "one value per 4800 played frames";
    EXPECT_GT(handle.history[1], 0.1);
    EXPECT_NEAR(load(handle.peak), 0.5f, 1e-3);
}

// A render's private engine reads neither the blocks nor the peak: the node
// passes the master through, in place too, and measures nothing.
TEST(Loudness, MeasuresNothingWithoutMetering) {
    for (bool in_place : { false, true }) {
        SCOPED_TRACE(in_place);
        auto [node, handle] = LoudnessNode::create();
        node->prepare(48000, 1200);
        EXPECT_TRUE(node->processes_in_place());
        NodeDriver d(2, 2, 1200);
        for (std::size_t i = 0; i < 1200; ++i) {
            d.in[0][i] = 0.25f * std::sin(0.13f * static_cast<float>(i));
            d.in[1][i] = -0.5f;
        }
        if (in_place)
            for (std::size_t k = 0; k < 2; ++k)
                d.out_ptrs[k] = d.in[k].data();
        d.time.metering = false;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(d.run(*node, 1200), 0u);
        handle.poll();
        EXPECT_TRUE(handle.history.empty());
        EXPECT_EQ(load(handle.peak), 0.0f);
        // The expected samples are computed afresh because in the in-place pass d.in and
        // d.out_ptrs name the same memory, and comparing them would compare a buffer with itself.
        EXPECT_EQ(d.out_ptrs[0][7], 0.25f * std::sin(0.13f * 7.0f));
        EXPECT_EQ(d.out_ptrs[1][1199], -0.5f);
    }
}

TEST(Loudness, OneNonFiniteSampleDoesNotSilenceTheMeter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float left, right;
    };
    const Case cases[] = { { "NaN left", nan, 0.0f },
                           { "NaN right", 0.0f, nan },
                           { "+inf left", inf, 0.0f },
                           { "-inf right", 0.0f, -inf } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [node, handle] = LoudnessNode::create();
        node->prepare(48000, 4800);
        NodeDriver d(2, 2, 4800);
        d.time.playing = true;
        std::fill(d.in[0].begin(), d.in[0].end(), 0.0f);
        std::fill(d.in[1].begin(), d.in[1].end(), 0.0f);
        d.in[0][0] = c.left;
        d.in[1][0] = c.right;
        // One run here is exactly one metering block, so the bad sample falls into the first
        // history value. A recursive filter that let NaN or infinity into its state would carry it
        // into every later block.
        d.run(*node, 4800);
        // Then 4 s of a full-scale 997 Hz sine on both channels.
        for (int block = 0; block < 40; ++block) {
            for (std::size_t i = 0; i < 4800; ++i) {
                // Counting frames across runs keeps the sine's phase continuous; restarting at 0
                // for each run would put a jump at every block edge.
                const double n = static_cast<double>(block * 4800 + i);
                d.in[0][i] = d.in[1][i] =
                    static_cast<float>(std::sin(2.0 * 3.141592653589793 * 997.0 * n / 48000.0));
            }
            d.run(*node, 4800);
        }
        handle.poll();
        // The block with the bad sample still yields a value: 1 + 40 = 41.
        ASSERT_EQ(handle.history.size(), 41u);
        // Mean square of both K-weighted channels: 0 LUFS is 10^(0.0691).
        EXPECT_NEAR(10.0 * std::log10(handle.history.back()) - 0.691, 0.0, 0.05);
        EXPECT_NEAR(load(handle.peak), 1.0f, 1e-3);
    }
}

TEST(Loudness, KWeightingMatchesThePublishedFilterAt48k) {
    // The 1e-9 tolerance needs coefficients in double precision, since neighbouring floats near
    // 1.5 are about 1.2e-7 apart.
    auto [shelf, high_pass] = k_weighting(48000);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    EXPECT_NEAR(high_pass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(high_pass.a2, 0.99007225036621, 1e-9);
}

TEST(Reference, PlaysAtTheSongPositionAndCrossfades) {
    LogCapture log("orvella_engine::nodes::reference");
    auto [node, handle] = ReferenceNode::create();
    NodeDriver d(2, 2, 480);
    std::fill(d.in[0].begin(), d.in[0].end(), 0.25f);
    std::fill(d.in[1].begin(), d.in[1].end(), 0.25f);
    // 10 s of reference whose sample value is its own frame index.
    auto ref = audio(1, 480000, [](std::size_t, std::size_t i) { return static_cast<float>(i); });
    handle.set(ref);
    // The position lies beyond the 480000-frame reference, so it wraps: 1200000 mod 480000 =
    // 240000, the 5 s point. Indexes of this size are exact in a float, which allows the equality
    // checks below.
    d.time.position = 25 * 48000;
    d.run(*node, 480);
    EXPECT_EQ(d.out[0][10], 0.25f) << "off: the mix passes";
    store(handle.on, 1.0f);
    EXPECT_EQ(d.run(*node, 480), 0u);
    EXPECT_EQ(d.out[0][0], 0.25f) << "the switch ramps over one block";
    // Frame 240 of a 480-frame ramp has weight 0.5, and the reference there is worth 240240, so
    // the mix is about 120120.125. Floats of that size are about 0.008 apart, hence the 1e-2
    // tolerance. The next run is past the ramp and gives the reference alone.
    const float mid = 0.25f + (static_cast<float>(5 * 48000 + 240) - 0.25f) * 0.5f;
    EXPECT_NEAR(d.out[1][240], mid, 1e-2);
    d.time.position = 25 * 48000 + 480;
    d.run(*node, 480);
    EXPECT_EQ(d.out[0][0], static_cast<float>(5 * 48000 + 480)) << "from its 5 s point";
    d.time.playing = false;
    d.run(*node, 480);
    EXPECT_EQ(d.out[0][0], 0.0f) << "on while stopped: silence";
    // No run comes between these calls, so the node cannot take anything from the queue; five
    // changes in a row must give exactly one warning.
    for (int i = 0; i < 5; ++i)
        handle.set(nullptr);
    EXPECT_EQ(log.count(log::Level::Warn, "reference update queue full, change dropped"), 1);
}

TEST(ControlRoom, DimMuteMonoAndLevel) {
    struct Case {
        bool mute, dim, mono;
        float level_db, left, right;
    };
    // Dim multiplies by 0.1, a level of -6 dB by 10^(-6/20) = 0.50118727, and mono puts the
    // average (1 + 0.5) / 2 = 0.75 on both sides.
    const Case cases[] = {
        { false, false, false, 0.0f, 1.0f, 0.5f },
        { false, true, false, 0.0f, 0.1f, 0.05f },
        { false, false, false, -6.0f, 0.50118727f, 0.25059363f },
        { true, false, false, 0.0f, 0.0f, 0.0f },
        { false, false, true, 0.0f, 0.75f, 0.75f },
    };
    for (const Case& c : cases) {
        ControlRoomHandle cells;
        store(cells.mute, c.mute);
        store(cells.dim, c.dim);
        store(cells.mono, c.mono);
        store(cells.level_db, c.level_db);
        // The cells are set before the node is built, and frame 5 of the first run already has the
        // final gain: the starting settings apply without a ramp.
        ControlRoomNode node(cells);
        NodeDriver d(2, 2);
        std::fill(d.in[0].begin(), d.in[0].end(), 1.0f);
        std::fill(d.in[1].begin(), d.in[1].end(), 0.5f);
        d.run(node, 64);
        EXPECT_NEAR(d.out[0][5], c.left, 1e-6);
        EXPECT_NEAR(d.out[1][5], c.right, 1e-6);
    }
    ControlRoomHandle cells;
    ControlRoomNode node(cells);
    NodeDriver d(2, 2);
    std::fill(d.in[0].begin(), d.in[0].end(), 1.0f);
    d.run(node, 64);
    store(cells.mute, true);
    d.run(node, 64);
    // The ramp to mute starts at full gain and loses 1/64 per frame, so frame 63 still has 1 -
    // 63/64 = 1/64. Zero is reached on the first frame of the next run.
    EXPECT_NEAR(d.out[0][63], 1.0f / 64.0f, 1e-6);
    d.run(node, 64);
    EXPECT_EQ(d.out[0][0], 0.0f) << "silent after one block";
}

TEST(Preview, PlaysToTheEndAndStops) {
    auto [node, handle] = PreviewNode::create();
    NodeDriver d(0, 2, 256);
    // Values start at 1 so that no clip sample can be mistaken for silence.
    auto clip = audio(1, 1000, [](std::size_t, std::size_t i) { return static_cast<float>(i + 1); });
    handle.play(clip);
    EXPECT_TRUE(load(handle.previewing));
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ(d.run(*node, 256), 0u);
    // The fourth run starts at frame 768, so index 231 is frame 999, the clip's last, and index
    // 232 must already be silent.
    EXPECT_EQ(d.out[1][231], 1000.0f) << "mono plays on both sides";
    EXPECT_EQ(d.out[0][232], 0.0f);
    EXPECT_FALSE(load(handle.previewing));
    handle.play(nullptr);
    // The count falls to the test's own reference only if the node has handed the finished clip
    // back and this play call has dropped it.
    EXPECT_EQ(clip.use_count(), 1) << "the handle released what came back";
    d.run(*node, 256);
    EXPECT_EQ(d.out[0][0], 0.0f);
}

} // namespace
} // namespace orvella::engine
