// Hearing the global bypass at the same loudness: a master with a +6 dB
// gain insert, its mix measured with and without the effects, the measured
// gain handed to the control room. The bypassed mix comes up to the effected
// one's loudness by a glide, and with no gain the heard mix is bit for bit
// what it was.

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/engine/export/render.hpp"

#include "support/finished_render.hpp"
#include "support/project_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvella::engine {
namespace {

using namespace testing;

constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_block = 512;

struct SameLoudness : ::testing::Test {
    ProjectRig rig{};
    std::uint64_t frames = 10 * k_rate;

    void SetUp() override {
        std::vector<float> tone(frames);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 997.0 * static_cast<double>(i) / k_rate));
        const std::uint64_t track = rig.add_track("Tone");
        rig.add_clip(track, rig.add_samples("tone.wav", std::move(tone)), 0, frames);
        rig.project.master.inserts.push_back(
            Insert{ .id = rig.project.alloc_id(), .effect = "utility", .params = { { "gain", 6.0f } } });
    }

    /** The integrated loudness of an offline render of the whole song. */
    double rendered_loudness(bool all_fx_off) {
        Project p = rig.project;
        p.all_fx_off = all_fx_off;
        auto render = Render::create(p, rig.pool, std::nullopt, RenderRange{ 0, frames, 0.0 }, 0);
        EXPECT_TRUE(render);
        if (!render)
            return 0.0;
        while (!(*render)->render(65536)) {
        }
        const auto loudness = testing::finished(**render).loudness;
        EXPECT_TRUE(loudness);
        return loudness.value_or(0.0);
    }

    /** What the hardware output plays, block by block from 0; `at` is called
        before each block with its first frame, to move the cells. */
    template <class At>
    std::vector<std::vector<float>> heard(std::uint64_t count, At at) {
        rig.update();
        auto processor = rig.engine.build_processor(k_rate, k_block);
        rig.engine.seek(0);
        rig.engine.send(EngineCommand::play());
        AudioBuffers buffers(2, 2, k_block);
        std::vector<std::vector<float>> out(2);
        for (std::uint64_t done = 0; done < count; done += k_block) {
            at(done);
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(k_block, count - done));
            processor->process(buffers.block(n));
            for (std::size_t c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), buffers.output[c].begin(),
                              buffers.output[c].begin() + static_cast<std::ptrdiff_t>(n));
        }
        processor.reset();
        rig.engine.reclaim_retired();
        return out;
    }
    /** The global bypass on, its fade into the bypassed chain run out, so
        that every later run starts alike. */
    void bypass_all() {
        rig.project.all_fx_off = true;
        heard(k_rate / 2, [](std::uint64_t) {});
    }
};

double loudness_of(const std::vector<std::vector<float>>& audio, std::size_t from, std::size_t to) {
    dsp::LoudnessMeter meter(k_rate);
    meter.push_block(std::span(audio[0]).subspan(from, to - from), std::span(audio[1]).subspan(from, to - from));
    return meter.integrated();
}

TEST_F(SameLoudness, TheBypassedMixGlidesUpToTheEffectedLoudness) {
    const double with_effects = rendered_loudness(false);
    const double without = rendered_loudness(true);
    ASSERT_NEAR(with_effects - without, 6.0, 0.05) << "the bypass takes the master's +6 dB away";
    const auto gain = static_cast<float>(with_effects - without);

    bypass_all();
    const std::uint64_t second = k_rate;
    const auto plain = heard(8 * second, [](std::uint64_t) {});
    EXPECT_NEAR(loudness_of(plain, 0, 8 * second), without, 0.05) << "heard as rendered without the measure";

    // The measure lands at 2 s and is taken away at 5 s.
    const auto matched = heard(8 * second, [&](std::uint64_t at) {
        store(rig.engine.control_room.match_db, at < 2 * second ? 0.0f : at < 5 * second ? gain : 0.0f);
    });
    ASSERT_EQ(matched[0].size(), plain[0].size());
    EXPECT_NEAR(loudness_of(matched, 3 * second + second / 2, 5 * second), with_effects, 0.5)
        << "settled once the glide is over";

    // The gain, read where the plain mix is loud enough to divide by, moves
    // no faster than the glide allows: its dB per sample.
    const double most_per_sample = k_match_slew_db_per_second / static_cast<double>(k_rate);
    double steepest = 0.0;
    std::optional<std::pair<std::size_t, double>> last;
    for (std::size_t i = 0; i < plain[0].size(); ++i) {
        if (std::fabs(plain[0][i]) < 0.05f)
            continue;
        const double db = 20.0 * std::log10(static_cast<double>(matched[0][i]) / plain[0][i]);
        if (last)
            steepest = std::max(steepest, std::fabs(db - last->second) / static_cast<double>(i - last->first));
        last = std::pair{ i, db };
    }
    EXPECT_GT(steepest, 0.5 * most_per_sample) << "the gain did move";
    EXPECT_LE(steepest, 1.05 * most_per_sample) << "a glide, never a step";

    // Before the measure and once the gain has glided back to none, the
    // heard mix is bit for bit the one without a measure.
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < 2 * second; ++i)
            ASSERT_EQ(matched[c][i], plain[c][i]) << "channel " << c << " frame " << i;
        for (std::size_t i = 6 * second + second / 2; i < 8 * second; ++i)
            ASSERT_EQ(matched[c][i], plain[c][i]) << "channel " << c << " frame " << i;
    }
}

TEST_F(SameLoudness, AGainOutOfRangeOrNotANumberIsNotHeard) {
    bypass_all();
    const auto plain = heard(k_rate, [](std::uint64_t) {});
    for (const float wild : { 40.0f, -30.0f, NAN, INFINITY }) {
        SCOPED_TRACE(wild);
        const auto out = heard(k_rate, [&](std::uint64_t) { store(rig.engine.control_room.match_db, wild); });
        EXPECT_EQ(out, plain);
    }
}

} // namespace
} // namespace orvella::engine
