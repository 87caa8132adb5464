/*
 * Drives a clip player node through NodeDriver and compares its output with values computed from
 * the clip list: placement, offset, gain, fades, overlaps, a stopped transport and the range being
 * recorded. create returns the node together with a handle; the handle queues new clip lists, the
 * node picks them up when it runs, and old lists travel back through a second ring to be released.
 * Media are mostly ramps or constant ones, so a sample's value tells which media frame was read or
 * which gain was applied.
 */
#include "orvella/engine/nodes/clip_player.hpp"

#include "orvella/testing/log_capture.hpp"
#include "support/node_driver.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>

namespace orvella::engine {
namespace {

using namespace testing;
using log::testing::LogCapture;

// Frame i holds scale x (i + 1), negated on odd channels. Starting at 1 instead of 0 keeps the
// first frame distinct from silence, and the sign tells left from right.
SharedAudio ramp_audio(std::size_t channels, std::size_t frames, float scale = 1.0f) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            data[c][i] = scale * static_cast<float>(i + 1) * (c % 2 ? -1.0f : 1.0f);
    return std::make_shared<const AudioData>(AudioData::create(std::move(data), 48000));
}

// Sets position, length and media only; offset, gain and fades keep their defaults, which play the
// media unchanged from its first frame.
ClipEntry clip(std::uint64_t start, std::uint64_t length, SharedAudio media) {
    ClipEntry e;
    e.start = start;
    e.length = length;
    e.media = std::move(media);
    return e;
}

TEST(ClipPlayer, PlaysTheClipAtItsPosition) {
    auto media = ramp_audio(2, 1000);
    auto [node, handle] = ClipPlayerNode::create({ clip(1000, 500, media) });
    NodeDriver d(0, 2);
    // The call covers frames 900 to 1027, so the clip enters 100 frames into it: output 99 is
    // silent, 100 holds media frame 0 (value 1) and 127 holds 28.
    d.time.position = 900;
    EXPECT_EQ(d.run(*node, 128), 0u);
    for (std::size_t i = 0; i < 128; ++i) {
        const float expected = i < 100 ? 0.0f : static_cast<float>(i - 100 + 1);
        ASSERT_EQ(d.out[0][i], expected) << i;
        ASSERT_EQ(d.out[1][i], -expected) << i;
    }
}

TEST(ClipPlayer, OffsetGainAndShortMedia) {
    auto media = ramp_audio(1, 50);
    ClipEntry e = clip(10, 100, media);
    // Of the 50 media frames 30 remain after the offset, fewer than the clip's length of 100. The
    // first one heard is media frame 20, 0.5 x 21 = 10.5, and the last is frame 49, 0.5 x 50 = 25.
    e.offset = 20;
    e.gain = 0.5f;
    auto [node, handle] = ClipPlayerNode::create({ e });
    NodeDriver d(0, 2);
    d.time.position = 0;
    d.run(*node, 128);
    for (std::size_t i = 0; i < 128; ++i) {
        // Media frames 20..49 play at 10..39; the clip then ends early.
        const float expected = (i >= 10 && i < 40) ? 0.5f * static_cast<float>(i - 10 + 20 + 1) : 0.0f;
        ASSERT_EQ(d.out[0][i], expected) << i;
        ASSERT_EQ(d.out[1][i], expected) << "mono plays on both outputs";
    }
}

TEST(ClipPlayer, FadesFollowTheirShapes) {
    std::vector<std::vector<float>> ones(1, std::vector<float>(64, 1.0f));
    auto media = std::make_shared<const AudioData>(AudioData::create(ones, 48000));
    ClipEntry e = clip(0, 12, media);
    e.fade_in = 4;
    e.fade_out = 4;
    e.fade_in_shape = FadeShape::Linear;
    e.fade_out_shape = FadeShape::Linear;
    auto [node, handle] = ClipPlayerNode::create({ e });
    NodeDriver d(0, 2);
    d.run(*node, 16);
    // The ends are not mirror images. The fade-in starts at gain 0 on the clip's first frame,
    // while the fade-out is (12 - i) / 4: still 1 at frame 8, 0.25 at the last frame 11, and 0
    // only at frame 12, just past the clip.
    const float expected[16] = { 0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0, 0, 0, 0 };
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(d.out[0][i], expected[i]) << i;

    // The midpoint separates most of the shapes; Linear and SCurve share 0.5 there. The zero end
    // is compared exactly, while the upper end may be off by rounding.
    struct Case {
        FadeShape shape;
        float half;
    };
    for (Case c : { Case { FadeShape::EqualPower, 0.70710677f }, Case { FadeShape::Linear, 0.5f },
                    Case { FadeShape::Fast, 0.875f }, Case { FadeShape::Slow, 0.125f },
                    Case { FadeShape::SCurve, 0.5f } }) {
        EXPECT_NEAR(fade_gain(c.shape, 0.5f), c.half, 1e-6);
        EXPECT_EQ(fade_gain(c.shape, 0.0f), 0.0f);
        EXPECT_NEAR(fade_gain(c.shape, 1.0f), 1.0f, 1e-6);
    }
}

TEST(ClipPlayer, ChannelsAndOverlaps) {
    auto quad = ramp_audio(4, 100);
    // The second clip starts at frame 50, so at frame 55 it adds its own media frame 5, value 6,
    // to the 56 of the first.
    auto [node, handle] = ClipPlayerNode::create({ clip(0, 100, quad), clip(50, 10, quad) });
    NodeDriver d(0, 2);
    d.run(*node, 64);
    EXPECT_EQ(d.out[0][10], 11.0f) << "channel 0";
    EXPECT_EQ(d.out[1][10], -11.0f) << "channel 1; channels 2 and 3 are not played";
    EXPECT_EQ(d.out[0][55], 56.0f + 6.0f) << "overlapping clips add up";
}

// A clip that covers the whole call is summed onto silence like any other:
// its samples arrive as 0 + gain x sample (a negative zero comes out
// positive), a later clip adds on top in list order, and an earlier clip
// that starts inside the call keeps the list order of the sums.
TEST(ClipPlayer, AWholeCallClipSumsOntoSilenceInListOrder) {
    std::vector<std::vector<float>> data { std::vector<float>(256), std::vector<float>(256) };
    for (std::size_t i = 0; i < 256; ++i) {
        data[0][i] = 0.1f * static_cast<float>(i % 7) - 0.3f;
        data[1][i] = 0.2f * static_cast<float>(i % 5) - 0.25f;
    }
    // Both negative zeros lie inside the rendered frames 64 to 191, at outputs 6 and 36.
    data[0][70] = -0.0f;
    data[1][100] = -0.0f;
    auto stereo = std::make_shared<const AudioData>(AudioData::create(std::move(data), 48000));
    auto mono = ramp_audio(1, 256, 0.01f);
    struct Case {
        const char* what;
        std::vector<ClipEntry> clips;
    };
    ClipEntry whole = clip(0, 256, stereo);
    // Gains such as 0.7 and 1.3 have no exact binary form, so a different order of sums or an
    // extra rounding step can show in the last bit.
    whole.gain = 0.7f;
    ClipEntry late = clip(30, 100, mono);
    late.gain = 1.3f;
    ClipEntry early_inside = clip(10, 200, mono);
    const std::vector<Case> cases = {
        { "one clip over the whole call", { whole } },
        { "a later clip on top", { whole, late } },
        { "a clip inside the call listed first", { early_inside, whole } },
        { "mono over the whole call", { clip(0, 256, mono) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [node, handle] = ClipPlayerNode::create(c.clips);
        NodeDriver d(0, 3, 128);
        // The node writes its clips to the first two outputs; the stale 9 shows whether the third
        // is really cleared.
        std::fill(d.out[2].begin(), d.out[2].end(), 9.0f);
        d.time.position = 64;
        EXPECT_EQ(d.run(*node, 128), 0u);
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < 128; ++i) {
                const std::uint64_t f = 64 + i;
                // The reference sum starts at positive zero and walks the clips in list order,
                // with the end of a clip exclusive. The late clip covers frames 30 to 129, so its
                // last contribution is at output 65.
                float sum = 0.0f;
                for (const ClipEntry& e : c.clips) {
                    if (f < e.start || f >= e.start + e.length)
                        continue;
                    const auto& channels = e.media->channels;
                    sum += e.gain * channels[channels.size() == 1 ? 0 : ch][f - e.start];
                }
                // Compared as bits because 0 and -0 are equal as floats, and a plain comparison
                // would let a negative zero through.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(d.out[ch][i]), std::bit_cast<std::uint32_t>(sum))
                    << ch << " " << i;
            }
        EXPECT_EQ(d.out[2][0], 0.0f) << "outputs past the pair are cleared";
    }
}

TEST(ClipPlayer, StoppedTransportIsSilent) {
    auto [node, handle] = ClipPlayerNode::create({ clip(0, 100, ramp_audio(2, 100)) });
    NodeDriver d(0, 2);
    // Filled with 9 so that a node which just returns fails: silence has to be written. The
    // count-in flag is set as well and must not start playback.
    d.out[0].assign(4096, 9.0f);
    d.time.playing = false;
    d.time.count_in = true;
    d.run(*node, 64);
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(d.out[0][i], 0.0f);
}

TEST(ClipPlayer, RecordedRangeIsSilencedWithRamps) {
    std::vector<std::vector<float>> ones(2, std::vector<float>(200000, 1.0f));
    auto media = std::make_shared<const AudioData>(AudioData::create(ones, 48000));
    auto [node, handle] = ClipPlayerNode::create({ clip(0, 200000, media) });
    node->record_cell = std::make_shared<RecordCell>();
    // With media of constant 1 the output is the gain itself. It falls as (48000 - f) / 240 before
    // the range and rises as (f - 95999) / 240 after it, so full level ends at 47760 and returns
    // at 96239.
    node->record_cell->start = 48000;
    node->record_cell->end = 96000;
    node->record_cell->recording = true;
    NodeDriver d(0, 2, 1024);
    std::vector<float> out;
    // Calls of 1000 frames put 48000 on a call boundary. The fade down therefore lies wholly in
    // the call before the recorded range, and the node has to look ahead of its own block to apply
    // it.
    for (std::uint64_t p = 47000; p < 97000; p += 1000) {
        d.time.position = p;
        d.run(*node, 1000);
        out.insert(out.end(), d.out[0].begin(), d.out[0].begin() + 1000);
    }
    auto at = [&](std::uint64_t frame) { return out[frame - 47000]; };
    EXPECT_EQ(at(47760), 1.0f);
    EXPECT_FLOAT_EQ(at(47761), 239.0f / 240.0f);
    EXPECT_NEAR(at(47999), 1.0f / 240.0f, 1e-6);
    EXPECT_EQ(at(48000), 0.0f);
    EXPECT_EQ(at(95999), 0.0f);
    EXPECT_NEAR(at(96000), 1.0f / 240.0f, 1e-6);
    EXPECT_FLOAT_EQ(at(96238), 239.0f / 240.0f);
    EXPECT_EQ(at(96239), 1.0f);
}

TEST(ClipPlayer, UpdatesTravelThroughTheRings) {
    LogCapture log("orvella_engine::nodes::clip_player");
    auto [node, handle] = ClipPlayerNode::create({});
    NodeDriver d(0, 2);
    d.run(*node, 32);
    EXPECT_EQ(d.out[0][5], 0.0f) << "silent until the first list arrives";

    auto media = ramp_audio(2, 100);
    // Sixteen lists fill the update queue before the node runs again. The next one is refused with
    // a warning instead of waiting; had it played, output 5 would be 12 instead of 6.
    for (int i = 0; i < 16; ++i)
        handle.update({ clip(0, 100, media) });
    handle.update({ clip(0, 100, ramp_audio(2, 100, 2.0f)) });
    EXPECT_EQ(log.count(log::Level::Warn, "player update queue full, clip change dropped"), 1);
    // One run takes the 16 queued lists and retires 16: the empty one from create and the first 15
    // of the new ones.
    EXPECT_EQ(d.run(*node, 32), 0u) << "the returns ring has room for all 16 old lists";
    EXPECT_EQ(d.out[0][5], 6.0f) << "the dropped list never plays";

    // The returns ring is now full; the next swap releases on the audio thread
    // (inside the allocation permit).
    handle.updates.push(std::make_shared<const std::vector<ClipEntry>>(std::vector<ClipEntry> { clip(0, 100, ramp_audio(2, 100, 3.0f)) }));
    EXPECT_EQ(d.run(*node, 32), 0u) << "a permitted release is not a violation";
    EXPECT_EQ(d.out[0][5], 18.0f);
    // Going through update empties the returns ring on this side, which the direct push above did
    // not do. The 15 retired lists that still held media are freed here; the sixteenth was already
    // released in the run before, leaving the local pointer as the only owner.
    handle.update({});
    d.run(*node, 32);
    EXPECT_EQ(d.out[0][5], 0.0f);
    EXPECT_EQ(media.use_count(), 1) << "old lists released on the interface side";
}

} // namespace
} // namespace orvella::engine
