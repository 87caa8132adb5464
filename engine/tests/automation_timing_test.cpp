// Automation follows its curve at every frame whatever the block size: a
// ramping target (a gain, a pan, a send, a VCA, a built-in's parameter)
// ramps through knots inside each chunk, so a corner stays a corner, the
// first frames are on the curve and a step lands on its frame with a short
// ramp that starts there. A value that holds for the whole chunk from its
// start (a mute, a hosted plug-in's parameter) steps at a chunk's start and
// is not moved earlier.

#include "project/solo_state.hpp"
#include "support/project_fixture.hpp"

#include "orvella/engine_testing/scripted_plugin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace orvella::engine {
namespace {

using testing::ProjectRig;

constexpr std::size_t k_frames = 20480;
constexpr std::size_t k_block_sizes[] = { 64, 1024, 4096 };
constexpr std::uint64_t k_step = 10000;  // on no block boundary
constexpr std::uint64_t k_boundary = 8192;  // a boundary of every block size
constexpr std::uint32_t k_param = 3;

/** A DC track, hard left, with a pre-fader send to a bus hard right (the
    right channel holds only what the send carries), a utility on the track
    and a VCA leading it. */
struct TimingRig : ProjectRig {
    std::uint64_t source = add_source("/media/dc.wav", k_frames + 8192, 0.25f);
    std::uint64_t track_id = add_track("Source");
    std::uint64_t bus = add_track("Bus", TrackKind::Bus);
    std::uint64_t vca = add_track("VCA", TrackKind::Vca);
    std::uint64_t utility = 0;

    TimingRig() {
        add_clip(track_id, source, 0, k_frames + 8192);
        Insert insert;
        insert.id = project.alloc_id();
        insert.effect = "utility";
        utility = insert.id;
        track(track_id).inserts.push_back(insert);
        track(track_id).pan = -1.0f;
        track(track_id).vca = vca;
        track(bus).pan = 1.0f;
        track(track_id).sends.push_back({ bus, 0.0f, true, false });
    }

    /** Plays the project from frame 0 in blocks of `block`. */
    std::vector<std::vector<float>> play(std::size_t block) {
        // Built first, so that plug-ins start at this block size.
        auto processor = engine.build_processor(48000, block);
        update();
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

/** Where a lane goes, and how the value in force is read from the mix. */
struct Target {
    const char* name;
    std::function<void(TimingRig&, std::vector<AutomationPoint>)> place;
    std::size_t channel;
    bool pan = false;  ///< read as a pan position, else as dB
    /** The curve the target plays for a lane's points: a VCA's reaches its
        member as one straight line through 20 ms stretches. */
    std::function<std::vector<AutomationPoint>(const std::vector<AutomationPoint>&)> played
        = [](const std::vector<AutomationPoint>& points) { return points; };

    /** The value in force at each frame, against the mix without the lane. */
    std::vector<double> in_force(const std::vector<float>& with, const std::vector<float>& without) const {
        std::vector<double> v(with.size());
        for (std::size_t i = 0; i < with.size(); ++i) {
            if (pan) {
                // Hard left is sin(π/2) of the law; a position p plays sin((1 − p) π / 4).
                const double s = std::clamp(static_cast<double>(with[i]) / without[i], -1.0, 1.0);
                v[i] = 1.0 - 4.0 / std::numbers::pi * std::asin(s);
            } else {
                v[i] = db(with[i]) - db(without[i]);
            }
        }
        return v;
    }
};

AutomationLane lane_of(AutomationTarget target, std::vector<AutomationPoint> points) {
    AutomationLane lane { .target = std::move(target) };
    lane.points = std::move(points);
    return lane;
}

std::vector<Target> ramping_targets() {
    return {
        { "track gain",
          [](TimingRig& r, auto p) { r.track(r.track_id).automation = { lane_of(AutomationTarget::gain(), p) }; }, 0 },
        { "master gain",
          [](TimingRig& r, auto p) { r.project.master.automation = { lane_of(AutomationTarget::gain(), p) }; }, 0 },
        { "pan",
          [](TimingRig& r, auto p) { r.track(r.track_id).automation = { lane_of(AutomationTarget::pan(), p) }; }, 0,
          true },
        { "send level",
          [](TimingRig& r, auto p) {
              r.track(r.track_id).automation = { lane_of(AutomationTarget::send(r.bus), p) };
          },
          1 },
        { "VCA gain",
          [](TimingRig& r, auto p) { r.track(r.vca).automation = { lane_of(AutomationTarget::gain(), p) }; }, 0,
          false,
          [](const std::vector<AutomationPoint>& points) {
              return automation_points_for_engine(nullptr, points, 48000 / 50, 0.0f);
          } },
        { "the utility's gain",
          [](TimingRig& r, auto p) {
              r.track(r.track_id).automation = { lane_of(AutomationTarget::param_of(r.utility, "gain"), p) };
          },
          0 },
    };
}

AutomationPoint pt(std::uint64_t t, float v, CurveShape shape = CurveShape::Linear) { return { t, v, shape, 0.0f }; }

/** Where the value in force lies farthest off the curve, and how far. */
struct Worst {
    double off = 0.0;
    std::size_t at = 0;
    void add(double o, std::size_t i) {
        if (!(o <= off))
            off = o, at = i;
    }
};

/** A curve of the table, from `low` to `high` on the target's scale. */
struct Curve {
    const char* name;
    std::function<std::vector<AutomationPoint>(float low, float high)> points;
    bool step = false;
};

const Curve k_curves[] = {
    // From frame 0, so the first frames of the render are on it.
    { "a ramp", [](float low, float high) { return std::vector { pt(0, low), pt(16384, high) }; } },
    { "a ramp with corners",
      [](float low, float high) {
          return std::vector { pt(0, low), pt(3000, low), pt(9100, high), pt(15000, (low + high) / 2) };
      } },
    { "a step",
      [](float low, float high) { return std::vector { pt(0, high, CurveShape::Step), pt(k_step, low) }; }, true },
    // Curved stretches, bent enough that knots far apart cut their corners.
    { "a bend with tension",
      [](float low, float high) {
          return std::vector { pt(0, low), AutomationPoint { 2000, low, CurveShape::Linear, 0.5f }, pt(8000, high),
                               AutomationPoint { 9000, high, CurveShape::Linear, -0.5f }, pt(15000, low) };
      } },
    { "an S-curve",
      [](float low, float high) {
          return std::vector { pt(0, low), pt(3000, low, CurveShape::Smooth), pt(5048, high),
                               pt(11000, high, CurveShape::Smooth), pt(13048, low) };
      } },
    // Steep enough that knots 64 frames apart cut the bend's corner by a dB.
    { "a steep bend",
      [](float low, float high) {
          return std::vector { pt(0, low), AutomationPoint { 2000, low, CurveShape::Linear, 0.9f }, pt(3024, high),
                               AutomationPoint { 9000, high, CurveShape::Linear, -0.9f }, pt(10024, low) };
      } },
    // Up, down and up again inside the chunk of 4096 from frame 4096: more
    // knots than one chunk held before, and bends that meet on a point,
    // which must not read as a jump.
    { "steep bends in one chunk",
      [](float low, float high) {
          return std::vector { pt(0, low), AutomationPoint { 4160, low, CurveShape::Linear, 0.9f },
                               AutomationPoint { 5120, high, CurveShape::Linear, -0.9f },
                               AutomationPoint { 6080, low, CurveShape::Linear, 0.9f }, pt(7040, high) };
      } },
    // A point every 8 frames, as written by a controller: more than one
    // chunk of 4096 holds knots for.
    { "a dense line of points",
      [](float low, float high) {
          std::vector<AutomationPoint> points;
          for (std::uint64_t t = 0; t <= k_frames; t += 8)
              points.push_back(pt(t, (low + high) / 2 + (high - low) / 2 * std::sin(static_cast<float>(t) * 0.0015f)));
          return points;
      } },
};

TEST(AutomationTiming, EveryRampingTargetFollowsItsCurveAtEveryFrame) {
    for (const Target& target : ramping_targets()) {
        SCOPED_TRACE(target.name);
        const float low = target.pan ? -0.8f : -20.0f, high = target.pan ? 0.8f : 0.0f;
        const double tolerance = target.pan ? 0.005 : 0.05;
        const double before_step = target.pan ? 0.005 : 0.01;
        TimingRig plain;
        const std::vector<float> without = plain.play(1024)[target.channel];
        for (const Curve& curve : k_curves) {
            SCOPED_TRACE(curve.name);
            const std::vector<AutomationPoint> points = curve.points(low, high);
            const std::vector<AutomationPoint> played = target.played(points);
            for (std::size_t block : k_block_sizes) {
                SCOPED_TRACE(block);
                TimingRig rig;
                target.place(rig, points);
                const std::vector<double> v = target.in_force(rig.play(block)[target.channel], without);
                Worst worst, before;
                for (std::size_t i = 0; i < k_frames; ++i) {
                    if (curve.step && i >= k_step && i < k_step + k_step_ramp_frames)
                        continue;
                    const double off = std::fabs(v[i] - *automation_value_at(played, i));
                    (curve.step && i < k_step ? before : worst).add(off, i);
                }
                EXPECT_LE(worst.off, tolerance) << "off the curve most at frame " << worst.at;
                if (curve.step) {
                    EXPECT_LE(before.off, before_step) << "left the old value early, most at frame " << before.at;
                }
            }
        }
    }
}

// Bends that need more knots than a chunk holds (eight steep ones in one
// chunk of 4096, a gate drawn with tension, as an export plays it) are
// followed less closely, but along the whole chunk, each point still on
// time.
TEST(AutomationTiming, BendsNeedingMoreKnotsThanAChunkHoldsAreFollowedLessClosely) {
    constexpr std::size_t k_bends = 8;
    for (const Target& target : ramping_targets()) {
        SCOPED_TRACE(target.name);
        const float low = target.pan ? -0.8f : -20.0f, high = target.pan ? 0.8f : 0.0f;
        const double tolerance = target.pan ? 0.015 : 0.15;
        std::vector<AutomationPoint> points { pt(0, low) };
        for (std::uint64_t k = 0; k < k_bends; ++k) {
            const bool up = k % 2 == 0;
            points.push_back({ 4160 + k * 480, up ? low : high, CurveShape::Linear, up ? 0.9f : -0.9f });
        }
        points.push_back(pt(4160 + k_bends * 480, low));
        const std::vector<AutomationPoint> played = target.played(points);
        TimingRig plain, rig;
        target.place(rig, points);
        const std::vector<double> v = target.in_force(rig.play(4096)[target.channel], plain.play(4096)[target.channel]);
        Worst worst;
        for (std::size_t i = 0; i < k_frames; ++i)
            worst.add(std::fabs(v[i] - *automation_value_at(played, i)), i);
        EXPECT_LE(worst.off, tolerance) << "off the curve most at frame " << worst.at;
    }
}

// A mute and a hosted plug-in's parameter take effect for the whole chunk
// from its start: read at a chunk's end they would begin a chunk early, so
// they are read at the start, where a step on a boundary is on time. (A
// plug-in's parameter changed inside a chunk would cut every plug-in's
// block.)
TEST(AutomationTiming, ValuesHeldForAChunkStepAtItsStartNotEarlier) {
    struct Case {
        const char* name;
        std::function<void(TimingRig&)> place;
    };
    const Case cases[] = {
        { "a mute",
          [](TimingRig& r) {
              r.track(r.track_id).automation = { lane_of(
                  AutomationTarget::mute(), { pt(0, 0.0f, CurveShape::Step), pt(k_boundary, 1.0f) }) };
          } },
        { "a hosted plug-in's parameter",
          [](TimingRig& r) {
              auto loader = std::make_shared<testing::ScriptedLoader>();
              auto script = loader->add("clap:org.example.gain", "Gain");
              script->gain_param = k_param;
              plugins::ParamDesc level;
              level.id = k_param;
              level.name = "Level";
              script->params = { level };
              r.engine.plugins.loader = loader;
              Insert insert;
              insert.id = r.project.alloc_id();
              insert.effect = "clap:org.example.gain";
              r.track(r.track_id).inserts.push_back(insert);
              r.track(r.track_id).automation = { lane_of(
                  AutomationTarget::param_of(insert.id, std::to_string(k_param)),
                  { pt(0, 1.0f, CurveShape::Step), pt(k_boundary, 0.0f) }) };
          } },
    };
    TimingRig plain;
    const float open = plain.play(1024)[0][8000];
    ASSERT_GT(open, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t block : k_block_sizes) {
            SCOPED_TRACE(block);
            TimingRig rig;
            c.place(rig);
            const auto out = rig.play(block);
            EXPECT_FLOAT_EQ(out[0][k_boundary - 1], open) << "sounding up to the step";
            EXPECT_EQ(out[0][k_boundary + block], 0.0f) << "silent a block after it";
        }
    }
}

} // namespace
} // namespace orvella::engine

