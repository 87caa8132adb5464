// The value a mixer control shows at the playhead: a written value beats a
// held one, a held one beats the lane, and only an enabled lane with points
// under an automation mode other than Off is read, clip envelopes relative
// to the clip and the stream's position at the project's rate.

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using test::Rig;

AutomationPoint pt(std::uint64_t time, float value) { return { time, value, CurveShape::Linear, 0.0f }; }

AutomationLane lane_of(AutomationTarget target, std::vector<AutomationPoint> points, bool enabled = true) {
    AutomationLane lane;
    lane.target = std::move(target);
    lane.points = std::move(points);
    lane.enabled = enabled;
    return lane;
}

// Gain rises from -20 dB at 0 to 0 dB at 48000 frames; the clip's envelope
// from -10 at material frame 0 to +10 at 96000.
Project project_of() {
    Project p = Project::create("Values", 48000);
    Track read;
    read.id = 1;
    read.automation_mode = AutomationMode::Read;
    read.automation = { lane_of(AutomationTarget::gain(), { pt(0, -20.0f), pt(48000, 0.0f) }),
                        lane_of(AutomationTarget::pan(), { pt(0, 0.5f) }, false),
                        lane_of(AutomationTarget::send(2), {}) };
    Clip clip;
    clip.id = 7;
    clip.start = 48000;
    clip.length = 4 * 48000;
    clip.offset = 24000;
    clip.inserts.push_back(Insert{ .id = 8, .effect = "utility" });
    clip.automation = { lane_of(AutomationTarget::param_of(8, "gain"), { pt(0, -10.0f), pt(96000, 10.0f) }) };
    read.clips.push_back(clip);
    Track off = read;
    off.id = 2;
    off.clips.clear();
    off.automation_mode = AutomationMode::Off;
    p.tracks.emplace_back(std::move(read));
    p.tracks.emplace_back(std::move(off));
    p.master.automation_mode = AutomationMode::Touch;
    p.master.automation = { lane_of(AutomationTarget::gain(), { pt(0, -6.0f) }) };
    p.next_id = 100;
    return p;
}

TEST(AutomationValueNow, WrittenBeatsHeldBeatsTheLaneAndOnlyReadLanesGiveAValue) {
    Rig rig;
    Document doc = Document::create(project_of(), std::nullopt, AppFolders{}, false, rig.env());
    const AutomationTarget gain = AutomationTarget::gain();
    const ChainOwner track = ChainOwner::track(1);
    const ChainOwner clip = ChainOwner::clip(7);
    const AutomationTarget clip_gain = AutomationTarget::param_of(8, "gain");

    struct Case {
        const char* name;
        TransportView transport;
        ChainOwner owner;
        AutomationTarget target;
        std::optional<float> expected;
    };
    const Case cases[] = {
        { "the lane at the playhead", { false, 24000, 0 }, track, gain, -10.0f },
        { "a disabled lane", { false, 0, 0 }, track, AutomationTarget::pan(), std::nullopt },
        { "an empty lane", { false, 0, 0 }, track, AutomationTarget::send(2), std::nullopt },
        { "no lane for the target", { false, 0, 0 }, track, AutomationTarget::mute(), std::nullopt },
        { "mode Off", { false, 24000, 0 }, ChainOwner::track(2), gain, std::nullopt },
        { "a track that is gone", { false, 0, 0 }, ChainOwner::track(9), gain, std::nullopt },
        { "the master, its id ignored", { false, 0, 0 }, ChainOwner{ ChainOwner::Kind::Master, 55 }, gain, -6.0f },
        { "a clip: playhead + offset - start", { false, 72000, 0 }, clip, clip_gain, -10.0f + 20.0f * 0.5f },
        { "a clip before start - offset reads at 0", { false, 12000, 0 }, clip, clip_gain, -10.0f },
        { "a clip at start - offset", { false, 24000, 0 }, clip, clip_gain, -10.0f },
        { "a clip that is gone", { false, 72000, 0 }, ChainOwner::clip(70), clip_gain, std::nullopt },
        { "stream 44100, project 48000", { true, 22050, 44100 }, track, gain, -10.0f },
        { "stream frame 44100 reads frame 48000", { true, 44100, 44100 }, track, gain, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.engine->transport = c.transport;
        EXPECT_EQ(automation_value_now(doc, c.owner, c.target), c.expected);
    }

    // A held control shows its value over the lane; a written one beats both.
    rig.engine->transport = { false, 24000, 0 };
    doc.held_controls[ControlKey{ track, gain }] = -3.0f;
    EXPECT_EQ(automation_value_now(doc, track, gain), -3.0f);
    WrittenControl written;
    written.value = -1.5f;
    doc.written_controls[ControlKey{ track, gain }] = written;
    EXPECT_EQ(automation_value_now(doc, track, gain), -1.5f);
    doc.held_controls[ControlKey{ ChainOwner::master(), gain }] = 2.0f;
    EXPECT_EQ(automation_value_now(doc, ChainOwner{ ChainOwner::Kind::Master, 3 }, gain), 2.0f)
        << "the master's key ignores its id";
    // Held and written values show even where no lane is read.
    doc.held_controls[ControlKey{ ChainOwner::track(2), gain }] = 4.0f;
    EXPECT_EQ(automation_value_now(doc, ChainOwner::track(2), gain), 4.0f);
}

} // namespace
} // namespace orvella::ui
