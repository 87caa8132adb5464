// The engine's controls: playhead conversions, live MIDI and panic, the
// cells automation targets drive, the curves sent at every update, the
// metronome, loop and tempo hand-overs, and the interface's accessors.

#include "orvella/engine/engine.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "support/project_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace orvella::engine {
namespace {

using namespace testing;

// The start index counts words written to the queue, as written() reports them, so a count noted
// earlier selects what came after it.
std::vector<std::uint64_t> words(const SharedMidiQueue& queue, std::uint64_t from = 0) {
    std::vector<std::uint64_t> out;
    queue->read_from(from, [&](std::uint64_t w) { out.push_back(w); });
    return out;
}

Insert insert(std::uint64_t id, std::string effect) {
    Insert i;
    i.id = id;
    i.effect = std::move(effect);
    return i;
}

AutomationLane lane(AutomationTarget target, std::vector<AutomationPoint> points) {
    AutomationLane l;
    l.target = std::move(target);
    l.points = std::move(points);
    return l;
}

/** Commands of one kind, popped from a tap. */
std::vector<EngineCommand> take(CommandTap& tap, EngineCommand::Kind kind) {
    std::vector<EngineCommand> out;
    // Empties the tap and discards commands of other kinds. Two kinds can therefore not be taken
    // from one batch, and the next call sees just what was sent since.
    while (auto c = tap.commands.pop())
        if (c->kind == kind)
            out.push_back(std::move(*c));
    return out;
}

TEST(EngineControls, PlayheadConvertsBetweenProjectAndStreamRates) {
    struct Case {
        std::uint32_t project, stream;
        std::uint64_t seek, stored, position;
    };
    // 48000 project frames at 44100 Hz are 48000 * 48000 / 44100 = 52244.9 stream frames, stored
    // as 52245; converted back that is 48000.09, read as 48000. The last two rows have a rate of 0
    // and must not divide by it: without a project rate the seek is stored as it is and reads back
    // as 0.
    for (Case c : { Case { 44100, 48000, 48000, 52245, 48000 }, Case { 48000, 48000, 12345, 12345, 12345 },
                    Case { 0, 48000, 777, 777, 0 }, Case { 44100, 0, 777, 0, 0 } }) {
        SCOPED_TRACE(c.project);
        Engine e = Engine::create(0);
        e.project_rate = c.project;
        e.stream_rate = c.stream;
        e.seek(c.seek);
        EXPECT_EQ(e.position, c.stored);
        EXPECT_EQ(e.get_position(), c.position);
    }
    Engine e = Engine::create(0);
    e.project_rate = 44100;
    CommandTap tap(e);
    e.seek(48000);
    // The command carries the stream frame, not the project frame given to seek, since the audio
    // thread counts in stream frames.
    const auto seeks = take(tap, EngineCommand::Kind::Seek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].value, 52245u);
}

TEST(EngineControls, LiveMidiReachesInstrumentsAndPanicSilencesThem) {
    ProjectRig r;
    const std::uint64_t keys = r.add_track("Keys");
    r.track(keys).inserts.push_back(insert(r.project.alloc_id(), "synth"));
    const std::uint64_t out_only = r.add_track("Out");
    r.track(out_only).midi_out = "port";
    const std::uint64_t audio = r.add_track("Audio");
    r.update();
    // A MIDI message packed with its first byte lowest: status 0x90, key 0x3C, velocity 0x64.
    const std::uint32_t note_on = 0x643C90;

    EXPECT_FALSE(r.engine.send_midi(999, note_on)) << "unknown track";
    EXPECT_FALSE(r.engine.send_midi(out_only, note_on)) << "a MIDI out is no instrument";
    EXPECT_FALSE(r.engine.send_midi(audio, note_on));
    // Noted before the first accepted note. The read further down starts here and finds one word,
    // which shows that the note sent while the track was unarmed was not captured.
    const std::uint64_t captured = r.engine.capture_queue->written();

    const SharedMidiQueue own = r.state(keys).strip.midi_handle->keys;
    // A message has 24 bits. The capture queue stores the playhead from bit 24 upwards, so stray
    // high bits let through would corrupt the recorded position.
    EXPECT_TRUE(r.engine.send_midi(keys, 0xFF000000u | note_on)) << "high bits are ignored";
    EXPECT_EQ(words(own), std::vector<std::uint64_t> { note_on });

    r.track(keys).armed = true;
    r.update();
    r.engine.position = 1000;
    EXPECT_TRUE(r.engine.send_midi(keys, note_on));
    // Position 1000 above the 24-bit message, in a single word: time and note cannot come apart
    // between writer and reader.
    EXPECT_EQ(words(r.engine.capture_queue, captured), std::vector<std::uint64_t> { (1000ull << 24) | note_on });

    CommandTap tap(r.engine);
    r.engine.panic();
    const auto panic = words(own, 1);
    ASSERT_EQ(panic.size(), 32u);
    EXPECT_EQ(panic.front(), 0x7BB0u);
    EXPECT_EQ(panic.back(), 0x78BFu);
    // Besides the messages to the instrument, one command asks the audio thread to reset its
    // nodes, which also ends sound held in delay lines.
    EXPECT_EQ(take(tap, EngineCommand::Kind::ResetNodes).size(), 1u);
}

TEST(EngineControls, TargetCellsAndTheirWritingRules) {
    ProjectRig r;
    const std::uint64_t vca = r.add_track("VCA", TrackKind::Vca);
    const std::uint64_t bus = r.add_track("Bus", TrackKind::Bus);
    const std::uint64_t t = r.add_track("T");
    r.track(vca).gain_db = -6.0f;
    r.track(t).vca = vca;
    r.track(t).sends.push_back({ bus, 0.0f, false, false });
    const std::uint64_t eq = r.project.alloc_id();
    r.track(t).inserts.push_back(insert(eq, "eq"));
    r.update();
    Engine& e = r.engine;

    auto gain = e.target_cell(r.project, ChainOwner::track(t), AutomationTarget::gain());
    ASSERT_TRUE(gain);
    gain->write(0.0f);
    // The cell holds the sum the strip plays. The writer passes the track's own 0 dB and the
    // returned target adds the VCA's -6 dB, so automation cannot undo the VCA.
    EXPECT_EQ(load(r.state(t).strip.cells.gain_db), -6.0f) << "0 dB under a VCA at -6 dB";
    auto send = e.target_cell(r.project, ChainOwner::track(t), AutomationTarget::send(bus));
    ASSERT_TRUE(send);
    send->write(-6.0f);
    // A send's cell holds a linear factor, unlike the gain cell above, which holds decibels:
    // 10^(-6/20) = 0.501.
    EXPECT_NEAR(load(r.state(t).sends[0].gain), 0.501f, 0.0005f);
    auto master = e.target_cell(r.project, ChainOwner::master(), AutomationTarget::gain());
    ASSERT_TRUE(master);
    EXPECT_EQ(master->offset, 0.0f);
    // What cannot be resolved gives an empty result, not a cell that goes nowhere: the master has
    // no send to the bus, the track has none to the VCA, and then an unknown parameter name and an
    // unknown insert.
    EXPECT_FALSE(e.target_cell(r.project, ChainOwner::master(), AutomationTarget::send(bus)));
    EXPECT_FALSE(e.target_cell(r.project, ChainOwner::track(t), AutomationTarget::send(vca)));
    EXPECT_FALSE(e.target_cell(r.project, ChainOwner::track(t), AutomationTarget::param_of(eq, "no such")));
    EXPECT_FALSE(e.target_cell(r.project, ChainOwner::track(t), AutomationTarget::param_of(eq + 100, "gain")));

    struct Id {
        const char* name;
        std::optional<std::uint32_t> id;
    };
    // Accepted are decimal digits with an optional plus sign and leading zeros, up to 2^32 - 1.
    // The next number, 4294967296, is refused rather than wrapped to 0, which would address
    // another parameter.
    for (Id c : { Id { "12", 12u }, Id { "+12", 12u }, Id { "012", 12u }, Id { "4294967295", 4294967295u },
                  Id { "-1", std::nullopt }, Id { "1.5", std::nullopt }, Id { "4294967296", std::nullopt },
                  Id { "", std::nullopt }, Id { "+", std::nullopt }, Id { "-", std::nullopt } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_param_id(c.name), c.id);
    }

    // A hosted plug-in's parameters take automation slots on first use.
    EngineInsert plugin;
    plugin.effect = "clap:com.example.synth";
    plugin.insert_id = r.project.alloc_id();
    // The slot table is made by hand, so no plug-in has to be loaded.
    plugin.handle.automation = std::make_shared<std::array<AutomationSlot, k_automation_slots>>();
    // A second owner of the table, taken before the insert is moved into the strip, so the slots
    // can be inspected afterwards. The insert exists in the engine's strip alone, and the lookups
    // below find it there without a project entry.
    const AutomationSlots slots = plugin.handle.automation;
    r.state(t).strip.inserts.push_back(std::move(plugin));
    const std::uint64_t pid = r.state(t).strip.inserts.back().insert_id;
    auto param = [&](std::uint32_t id) {
        return e.target_cell(r.project, ChainOwner::track(t), AutomationTarget::param_of(pid, std::to_string(id)));
    };
    // Ids 100 to 163 are 64 parameters and take the slots in order of first use: 100 lands in slot
    // 0, 163 in slot 63.
    for (std::uint32_t id = 100; id < 164; ++id)
        ASSERT_TRUE(param(id)) << id;
    EXPECT_FALSE(param(164)) << "the 65th parameter has no slot";
    // If a repeated request claimed a fresh slot, asking for the same parameter again would use up
    // the table.
    EXPECT_EQ(param(100)->cell, (*slots)[0].value) << "asking again keeps the slot";
    EXPECT_EQ((*slots)[63].param.load(), 163u);
    EXPECT_TRUE((*slots)[63].enabled.load());
}

TEST(EngineControls, CurvesFollowLanesModesAndVcas) {
    ProjectRig r;
    // With a constant signal an output sample is proportional to the gain, so the ratio of two
    // renders gives the gain between them.
    const std::uint64_t source = r.add_source("/media/dc.wav", 96000, 0.5f);
    const std::uint64_t t = r.add_track("T");
    r.add_clip(t, source, 0, 96000);
    r.track(t).gain_db = 0.0f;
    r.track(t).automation.push_back(lane(AutomationTarget::gain(), { { 0, -6.0f } }));
    r.update();
    ASSERT_EQ(r.engine.automation.size(), 1u);
    // Binding a lane leaves the cell alone; the curve's -6 dB arrives once blocks are rendered.
    EXPECT_EQ(load(r.state(t).strip.cells.gain_db), 0.0f) << "not written before playback";
    const float automated = r.render(2048)[0][2000];

    r.track(t).automation_mode = AutomationMode::Off;
    r.update();
    EXPECT_TRUE(r.engine.automation.empty()) << "mode Off removes the track's curves";
    const float plain = r.render(2048)[0][2000];
    // -6 dB against the static 0 dB is a factor of 0.501. Were the cell left at its last automated
    // value, the ratio would be 1.
    EXPECT_NEAR(automated / plain, std::pow(10.0f, -6.0f / 20.0f), 1e-4f) << "heard: the static gain returns";

    // A Mute lane removed: the automated mute is cleared.
    r.track(t).automation_mode = AutomationMode::Read;
    r.track(t).automation = { lane(AutomationTarget::mute(), { { 0, 1.0f } }) };
    r.update();
    // Written by hand in place of a played curve. With the lane gone no curve writes this cell any
    // more, so the update has to clear it or the track would stay muted.
    store(r.state(t).strip.cells.mute_automation, 1.0f);
    r.track(t).automation.clear();
    r.update();
    EXPECT_EQ(load(r.state(t).strip.cells.mute_automation), 0.0f);

    // A clip lane moves with its clip onto the time line.
    Clip& clip = r.add_clip(t, source, 48000, 24000);
    clip.offset = 12000;
    clip.inserts.push_back(insert(r.project.alloc_id(), "eq"));
    clip.automation.push_back(lane(AutomationTarget::gain(), { { 6000, -3.0f }, { 6000, -3.0f } }));
    clip.automation.back().points.pop_back();
    r.update();
    ASSERT_EQ(r.engine.automation.size(), 1u);
    // Lane points count from the start of the clip's source, not from the clip's edge: 48000 (clip
    // start) - 12000 (offset) + 6000 (point) = 42000. The point lies before the clip begins and is
    // kept all the same.
    EXPECT_EQ(r.engine.automation[0].curve->at(0).time, 42000u);

    // A VCA's gain lane folds into its member, sampled every 960 frames
    // along a curved segment; the member's own lane is not bound apart.
    const std::uint64_t vca = r.add_track("VCA", TrackKind::Vca);
    r.track(t).vca = vca;
    r.track(t).automation = { lane(AutomationTarget::gain(), { { 0, -1.0f } }) };
    r.track(vca).automation = { lane(AutomationTarget::gain(), { { 0, 0.0f, CurveShape::Smooth }, { 4800, -12.0f } }) };
    r.update();
    const AutomationBinding* merged = nullptr;
    // Two bindings on one cell would overwrite each other in turn, so a second match is reported
    // as a failure and the first is kept. The pointer leads into the engine's list and holds until
    // the next update rebuilds it.
    for (const AutomationBinding& b : r.engine.automation)
        if (b.target == r.state(t).strip.cells.gain_db)
            merged = merged ? (ADD_FAILURE() << "bound twice", merged) : &b;
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->conversion, 1);
    // The VCA's share is already in the points; a bias on top would count it twice.
    EXPECT_EQ(merged->bias, 0.0f);
    std::vector<std::uint64_t> times;
    for (const AutomationPoint& p : *merged->curve)
        times.push_back(p.time);
    // 4800 frames in steps of 960 are five steps, hence six points with both ends included.
    EXPECT_EQ(times, (std::vector<std::uint64_t> { 0, 960, 1920, 2880, 3840, 4800 }));
    // Decibels add: the member's -1 and the VCA's final -12 make -13.
    EXPECT_FLOAT_EQ(merged->curve->back().value, -13.0f);
}

// A project may hold any number in a point; at 1e30 dB the utility's gain
// puts out infinity. What the audio thread plays is the value brought into
// the parameter's range, and a value inside the range stays bit for bit.
TEST(EngineControls, ParameterCurvesAreClampedToTheParameterRange) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("utility");
    ASSERT_NE(d, nullptr);
    const dsp::ParamSpec& gain = d->params.at(0);
    // The index matters as well as the name: the test reads the value back from handle.params[0]
    // below.
    ASSERT_EQ(gain.id, "gain");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The closest float below the maximum. A clamp that went through another precision or a scaled
    // range would move it by a bit.
    const float inside = std::nextafter(gain.max, gain.min);
    struct Case {
        float stored, applied;
    };
    // NaN needs a rule of its own: comparisons with it are false, so a plain minimum and maximum
    // would let it through. It becomes the default value.
    for (const Case c : { Case { 1e30f, gain.max }, Case { -1e30f, gain.min }, Case { nan, gain.default_value },
                          Case { inside, inside } }) {
        SCOPED_TRACE(c.stored);
        ProjectRig r;
        const std::uint64_t t = r.add_track("T");
        r.add_clip(t, r.add_source("/media/dc.wav", 4096, 0.5f), 0, 4096);
        const std::uint64_t utility = r.project.alloc_id();
        r.track(t).inserts.push_back(insert(utility, "utility"));
        const AutomationTarget target = AutomationTarget::param_of(utility, "gain");
        // Two equal points make a segment, so the interpolated values between them have to keep
        // the same bits too.
        r.track(t).automation.push_back(lane(target, { { 0, c.stored }, { 2048, c.stored } }));
        r.update();
        ASSERT_EQ(r.engine.automation.size(), 1u);
        // Kept to be compared after the next update, which must hand back the same curve object
        // and not an equal new one.
        const auto curve = r.engine.automation[0].curve;
        for (const AutomationPoint& p : *curve)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(p.value), std::bit_cast<std::uint32_t>(c.applied));

        const std::vector<std::vector<float>> out = r.render(4096);
        for (const std::vector<float>& channel : out)
            ASSERT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return std::isfinite(v); }));
        // The insert node silences a block that is not finite; none was.
        EXPECT_TRUE(r.engine.non_finite_inserts().empty());
        // Bits are compared because == takes 0.0 and -0.0 for equal. This is the cell after
        // playback, where the checks above looked at the curve.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(load(r.state(t).strip.inserts[0].handle.params[0])),
                  std::bit_cast<std::uint32_t>(c.applied));

        r.update();
        EXPECT_EQ(r.engine.automation[0].curve, curve) << "an unchanged lane keeps its copy";

        // Released, the parameter returns to its stored value, brought into
        // the range as well.
        r.track(t).inserts[0].params["gain"] = c.stored;
        // The project still holds the raw number, for example 1e30, so this path needs the clamp
        // as much as the curve does.
        r.engine.set_live_value(r.project, ChainOwner::track(t), target, false, 0.0f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(load(r.state(t).strip.inserts[0].handle.params[0])),
                  std::bit_cast<std::uint32_t>(c.applied));
    }
}

TEST(EngineControls, HeldControlsWinAndReleasedParametersReturn) {
    ProjectRig r;
    const std::uint64_t t = r.add_track("T");
    const std::uint64_t eq = r.project.alloc_id();
    r.track(t).inserts.push_back(insert(eq, "eq"));
    r.update();
    const ChainOwner owner = ChainOwner::track(t);
    const AutomationTarget pan = AutomationTarget::pan();
    r.engine.set_live_value(r.project, owner, pan, true, 0.75f);
    // Touching a control writes its cell at once, with no update in between.
    EXPECT_EQ(load(r.state(t).strip.cells.pan), 0.75f);
    r.track(t).pan = -0.5f;
    r.update();
    EXPECT_EQ(load(r.state(t).strip.cells.pan), 0.75f) << "the held control wins over the project";
    // The 0.0f passed with a release is not a new setting. The update that follows writes the
    // project's -0.5, which had been held back until now.
    r.engine.set_live_value(r.project, owner, pan, false, 0.0f);
    r.update();
    EXPECT_EQ(load(r.state(t).strip.cells.pan), -0.5f);
    // Entries left behind would pile up and would go on overriding the project for a control
    // nobody holds.
    EXPECT_EQ(r.engine.live_values.count({ owner, pan }), 0u) << "pruned once released and not automated";

    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("eq");
    ASSERT_NE(d, nullptr);
    // The position in the descriptor is also the index into handle.params, so spec 1 is read from
    // params[1].
    const dsp::ParamSpec& spec = d->params.at(1);
    const AutomationTarget param = AutomationTarget::param_of(eq, spec.id);
    r.engine.set_live_value(r.project, owner, param, true, spec.max);
    EXPECT_EQ(load(r.state(t).strip.inserts[0].handle.params[1]), spec.max);
    r.engine.set_live_value(r.project, owner, param, false, 0.0f);
    // No update runs between the release and this read: the release itself puts the default back.
    EXPECT_EQ(load(r.state(t).strip.inserts[0].handle.params[1]), spec.default_value)
        << "a parameter the insert does not store returns to its default";
}

TEST(EngineControls, MetronomeLoopAndTempoHandOvers) {
    struct Gate {
        bool recording_only, offline, gate;
        float enabled;
    };
    // The click sounds when the metronome is on, the engine is not offline, and either
    // recording_only is off or the recording gate is open. The last row shows offline winning over
    // an open gate.
    for (Gate c : { Gate { false, false, false, 1 }, Gate { true, false, false, 0 }, Gate { true, false, true, 1 },
                    Gate { false, true, false, 0 }, Gate { true, true, true, 0 } }) {
        ProjectRig r;
        r.engine.offline = c.offline;
        r.engine.metronome_recording = c.gate;
        r.project.metronome.enabled = true;
        r.project.metronome.recording_only = c.recording_only;
        r.project.metronome.gain_db = -6.0f;
        r.update();
        EXPECT_EQ(load(r.engine.metronome.enabled), c.enabled);
        EXPECT_NEAR(load(r.engine.metronome.gain), 0.501f, 0.0005f);
    }

    ProjectRig r;
    r.project.tempo = TempoMap::constant(7, 8, 120.0);
    r.project.metronome.groups = "2+2+3";
    r.update();
    // Groups of 2, 2 and 3 begin on beats 0, 2 and 4 of the bar, and with one bit per beat 1 + 4 +
    // 16 = 21.
    EXPECT_EQ(load(r.engine.metronome.groups), 21.0f);

    CommandTap tap(r.engine);
    r.project.sample_rate = 44100;
    r.project.loop_range = SampleRange { 44100, 88200 };
    r.update();
    auto loops = take(tap, EngineCommand::Kind::SetLoop);
    ASSERT_EQ(loops.size(), 1u);
    // One second to two seconds at the project's 44100 Hz, sent in stream frames at 48000 Hz. The
    // update after it sends nothing because the loop has not changed.
    EXPECT_EQ(loops[0].loop, (LoopRange { 48000, 96000 }));
    r.update();
    EXPECT_TRUE(take(tap, EngineCommand::Kind::SetLoop).empty());
    // loop_range stays in the project; the flag alone makes the engine send an empty loop.
    // Clearing it later brings the same range back.
    r.project.loop_off = true;
    r.update();
    loops = take(tap, EngineCommand::Kind::SetLoop);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_FALSE(loops[0].loop.has_value());
    r.update();
    EXPECT_TRUE(take(tap, EngineCommand::Kind::SetLoop).empty()) << "loop off sends once";

    r.engine.seek(1000);
    r.update();
    EXPECT_TRUE(take(tap, EngineCommand::Kind::SetTempoMap).empty()) << "a playhead move sends no map";
    r.project.tempo = TempoMap::constant(7, 8, 90.0);
    r.update();
    EXPECT_EQ(take(tap, EngineCommand::Kind::SetTempoMap).size(), 1u);

    // A loop change dropped by a full ring is sent again by the next update.
    auto [producer, consumer] = make_ring<EngineCommand>(4);
    // Replaces the tap's ring with one of four places, filled by the plays below, so the next
    // update finds no room for its loop command.
    r.engine.commands = std::move(producer);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(r.engine.commands.push(EngineCommand::play()));
    r.project.loop_off = false;
    r.update();
    while (consumer.pop()) {
    }
    // The project has not changed since the failed push. The loop goes out again only if the
    // engine did not note the dropped command as sent.
    r.update();
    bool resent = false;
    // Reads the ring to its end, since other commands may stand before or after the loop.
    while (auto c = consumer.pop())
        resent = resent || (c->kind == EngineCommand::Kind::SetLoop && c->loop == LoopRange { 48000, 96000 });
    EXPECT_TRUE(resent);
}

TEST(EngineControls, InterfaceAccessors) {
    ProjectRig r;
    const std::uint64_t t = r.add_track("T");
    const std::uint64_t eq = r.project.alloc_id();
    r.track(t).inserts.push_back(insert(eq, "eq"));
    const std::uint64_t monitor_eq = r.project.alloc_id();
    r.project.master.inserts.push_back(insert(monitor_eq, "eq"));
    r.project.master.inserts.back().monitor = true;
    r.update();
    Engine& e = r.engine;
    EXPECT_EQ(e.chain(ChainOwner::master(), 424242), &e.monitor.inserts) << "unknown master insert: monitor chain";
    EXPECT_EQ(e.chain(ChainOwner::master(), monitor_eq), &e.monitor.inserts);
    EXPECT_EQ(e.chain(ChainOwner::track(999), eq), nullptr);
    // An unknown insert counts as no latency, so a caller can add the number up without a test.
    // insert_levels answers with an empty result instead, because zeros there would pass for a
    // reading.
    EXPECT_EQ(e.insert_latency(ChainOwner::track(t), 424242), 0u);
    const auto levels = e.insert_levels(ChainOwner::track(t), eq);
    ASSERT_TRUE(levels);
    EXPECT_EQ(*levels, (std::array<float, 7> { -120, -120, -120, -120, -120, -120, 0 })) << "fresh meters";
    EXPECT_FALSE(e.insert_levels(ChainOwner::track(t), 424242));

    // Off mutes and Input opens. Auto needs an armed track and, while auto_monitoring is on, a
    // transport that is stopped or recording. An instrument on the track forces 0 whatever the
    // mode.
    struct Case {
        MonitorMode mode;
        bool armed, instrument, auto_monitoring, playing, recording;
        float gain;
    };
    const Case cases[] = {
        { MonitorMode::Auto, true, false, true, false, false, 1 },   // stopped: hears its input
        { MonitorMode::Auto, true, false, true, true, false, 0 },    // playing back: not
        { MonitorMode::Auto, true, false, true, true, true, 1 },     // recording: again
        { MonitorMode::Auto, true, false, false, true, false, 1 },   // without auto-monitoring
        { MonitorMode::Auto, false, false, false, false, false, 0 },
        { MonitorMode::Input, false, false, true, true, false, 1 },  // Input always
        { MonitorMode::Off, true, false, false, false, false, 0 },
        { MonitorMode::Input, true, true, false, false, false, 0 },  // instruments never
    };
    for (const Case& c : cases) {
        // A new rig per row, with the transport flags set before the update, because the update
        // works out the monitor gain from them.
        ProjectRig rig;
        const std::uint64_t id = rig.add_track("M");
        rig.track(id).monitor = c.mode;
        rig.track(id).armed = c.armed;
        if (c.instrument)
            rig.track(id).inserts.push_back(insert(rig.project.alloc_id(), "synth"));
        rig.engine.auto_monitoring = c.auto_monitoring;
        rig.engine.playing = c.playing;
        rig.engine.recording = c.recording;
        rig.update();
        EXPECT_EQ(load(rig.state(id).monitor_gain), c.gain)
            << static_cast<int>(c.mode) << c.armed << c.instrument << c.auto_monitoring << c.playing << c.recording;
    }
}

} // namespace
} // namespace orvella::engine
