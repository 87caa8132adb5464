// Automation lands on its frame whatever the block size: a node ramps across
// each chunk from the value the last one reached, so the value in force at
// every block boundary is the curve's there, and between boundaries only the
// node's straight ramp differs from the curve. A value that steps at a
// chunk's start for the whole chunk is not moved earlier.

#include "support/project_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace orvella::engine {
namespace {

using testing::ProjectRig;

constexpr std::uint64_t k_ramp = 16384;  // frames from the first point to the second
constexpr std::size_t k_frames = 20480;
constexpr std::size_t k_block_sizes[] = { 64, 1024, 4096 };
// Boundaries of every block size above, inside the ramp.
constexpr std::uint64_t k_boundaries[] = { 4096, 8192, 12288 };

/** A DC track, hard left, with a send (pre-fader) to a bus hard right: the
    right channel holds only what the send carries. */
struct TimingRig : ProjectRig {
    std::uint64_t source = add_source("/media/dc.wav", k_frames + 8192, 0.25f);
    std::uint64_t track_id = add_track("Source");
    std::uint64_t bus = add_track("Bus", TrackKind::Bus);
    std::uint64_t utility = 0;

    TimingRig() {
        add_clip(track_id, source, 0, k_frames + 8192);
        Insert insert;
        insert.id = project.alloc_id();
        insert.effect = "utility";
        utility = insert.id;
        track(track_id).inserts.push_back(insert);
        track(bus).pan = 1.0f;
        track(track_id).sends.push_back({ bus, 0.0f, true, false });
    }
    /** Renders with the lane on the source track, in blocks of `block`. */
    std::vector<std::vector<float>> render_with(AutomationLane lane, float pan, std::size_t block) {
        track(track_id).pan = pan;
        track(track_id).automation = { std::move(lane) };
        update();
        auto processor = engine.build_processor(48000, block);
        engine.position = 0;
        engine.send(EngineCommand::seek(0));
        engine.send(EngineCommand::play());
        AudioBuffers buffers(0, 2, block);
        std::vector<std::vector<float>> out(2);
        for (std::size_t done = 0; done < k_frames; done += block) {
            processor->process(buffers.block(block));
            for (std::size_t c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), buffers.output[c].begin(),
                              buffers.output[c].begin() + static_cast<std::ptrdiff_t>(block));
        }
        processor.reset();
        engine.reclaim_retired();
        return out;
    }
};

double db(float x) { return 20.0 * std::log10(std::fabs(static_cast<double>(x))); }

AutomationLane ramp(AutomationTarget target, float from, float to) {
    AutomationLane lane{ .target = target };
    AutomationLane::set_point(lane.points, 0, CurveShape::Linear, from);
    AutomationLane::set_point(lane.points, k_ramp, CurveShape::Linear, to);
    return lane;
}

AutomationLane constant(AutomationTarget target, float value) {
    AutomationLane lane{ .target = target };
    AutomationLane::set_point(lane.points, 0, CurveShape::Linear, value);
    return lane;
}

float curve_at(float from, float to, std::uint64_t frame) {
    return from + (to - from) * static_cast<float>(frame) / static_cast<float>(k_ramp);
}

TEST(AutomationTiming, EveryRampingTargetMeetsTheCurveAtEachBlockBoundary) {
    struct Case {
        const char* name;
        std::function<AutomationTarget(const TimingRig&)> target;
        float from, to;
        float pan;             ///< of the source track
        std::size_t channel;   ///< the channel the target moves
    };
    const Case cases[] = {
        { "track gain", [](const TimingRig&) { return AutomationTarget::gain(); }, -24.0f, 0.0f, -1.0f, 0 },
        { "pan", [](const TimingRig&) { return AutomationTarget::pan(); }, -0.8f, 0.8f, 0.0f, 0 },
        { "send level", [](const TimingRig& r) { return AutomationTarget::send(r.bus); }, -24.0f, 0.0f, -1.0f, 1 },
        { "the utility's gain", [](const TimingRig& r) { return AutomationTarget::param_of(r.utility, "gain"); },
          -24.0f, 0.0f, -1.0f, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimingRig rig;
        const AutomationTarget target = c.target(rig);
        // What the channel holds once the target has stood at a value.
        std::map<std::uint64_t, double> held_db;
        for (std::uint64_t frame : k_boundaries) {
            const auto out = rig.render_with(constant(target, curve_at(c.from, c.to, frame)), c.pan, 1024);
            held_db[frame] = db(out[c.channel][8000]);
        }
        for (std::size_t block : k_block_sizes) {
            SCOPED_TRACE(block);
            const auto out = rig.render_with(ramp(target, c.from, c.to), c.pan, block);
            const std::vector<float>& channel = out[c.channel];
            for (std::uint64_t frame : k_boundaries) {
                SCOPED_TRACE(frame);
                EXPECT_NEAR(db(channel[frame]), held_db[frame], 0.01) << "the ramp is late or early";
                // Within the block the node's straight ramp runs from this
                // boundary's value to the next one's.
                const std::size_t half = block / 2;
                const float straight = channel[frame] + (channel[frame + block] - channel[frame]) * 0.5f;
                EXPECT_NEAR(db(channel[frame + half]), db(straight), 0.01);
            }
        }
    }
}

// A mute takes effect for the whole chunk from its start: read at a chunk's
// end it would begin a chunk early, so it is read at the start, where the
// step is on time.
TEST(AutomationTiming, AMuteStepIsNotTakenEarly) {
    constexpr std::uint64_t k_step = 8192;
    TimingRig rig;
    AutomationLane lane{ .target = AutomationTarget::mute() };
    AutomationLane::set_point(lane.points, 0, CurveShape::Step, 0.0f);
    AutomationLane::set_point(lane.points, k_step, CurveShape::Step, 1.0f);
    const float open = rig.render_with(AutomationLane{ .target = AutomationTarget::gain() }, -1.0f, 1024)[0][8000];
    ASSERT_GT(open, 0.0f);
    for (std::size_t block : k_block_sizes) {
        SCOPED_TRACE(block);
        const auto out = rig.render_with(lane, -1.0f, block);
        EXPECT_FLOAT_EQ(out[0][k_step - 1], open) << "sounding up to the step";
        EXPECT_EQ(out[0][k_step + block], 0.0f) << "silent a block after it";
    }
}

} // namespace
} // namespace orvella::engine
