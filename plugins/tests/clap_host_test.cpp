/*
 * Drives the CLAP host against real shared libraries and checks both sides of the boundary: what
 * the host returns, and what the plug-in noted in its record. A test sets the steering fields,
 * loads a ClapInstance, runs blocks through the processor or calls the host's callbacks as a
 * plug-in would, and then reads the record, the audio block or the notices from `poll`. The record
 * is one static object per library, so the base fixture clears it before anything is loaded.
 * Derived fixtures add an active processor, the host pointer, or a virtual X server for embedded
 * editors.
 */
#include "orvella/plugins/clap_host.hpp"

#include "clap/clap_processor.hpp"
#include "clap/test_plugin.hpp"
#include "support/xvfb.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace orvella::plugins {
namespace {

using testing::ClapTestRecord;
using testing::RecordFunction;

// Keeps a test library mapped for the whole test program so that its record
// survives the host closing it, and gives the record.
ClapTestRecord& record_of(const char* path) {
    // The handle is not closed, and that extra reference keeps the library mapped. Opening the
    // same path again gives the same mapping, so host and test see one record. RTLD_LOCAL keeps
    // the equal symbol names of the three builds apart.
    void* dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(dl, nullptr) << dlerror();
    auto function = reinterpret_cast<RecordFunction>(dlsym(dl, "orvella_test_clap_record"));
    return *function();
}

// The id is a `std::string` and not a C string, so that a case can carry a zero byte inside it.
PluginDescriptor descriptor(std::string id, const char* path = ORVELLA_TEST_CLAP_FULL) {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = std::move(id);
    d.name = "Test";
    d.path = path;
    return d;
}

class ClapHostTest : public ::testing::Test {
protected:
    // Restores the steering defaults and zeroes the counts in the library's own object. It has to
    // run before a plug-in is loaded, or it would wipe `init_calls` and `record.host`; fixtures
    // that override SetUp therefore call this one first.
    void SetUp() override { record = ClapTestRecord {}; }

    // A failed load marks the test as failed but does not stop it; the caller gets null. The
    // message reads `error()` only when there is one.
    std::unique_ptr<ClapInstance> load(const std::string& id) {
        auto instance = ClapInstance::load(descriptor(id));
        EXPECT_TRUE(instance.ok()) << (instance.ok() ? "" : instance.error().message);
        return instance.ok() ? std::move(*instance) : nullptr;
    }

    // A reference into the library, bound when the fixture is constructed and therefore valid by
    // the time SetUp assigns to it.
    ClapTestRecord& record = record_of(ORVELLA_TEST_CLAP_FULL);
};

// Filled with 1.0 by default, so after processing each sample equals the gain that was applied.
struct Block {
    std::vector<float> left;
    std::vector<float> right;
    explicit Block(std::size_t frames, float value = 1.0f) : left(frames, value), right(frames, value) {}
};

// Collects what the plug-in sends out. `out()` hands over a plain function with this object as
// context, so the sink must outlive the call to `process`.
struct ParamSink {
    std::vector<std::pair<std::uint32_t, double>> seen;
    static void call(void* context, std::uint32_t id, double value) noexcept {
        static_cast<ParamSink*>(context)->seen.emplace_back(id, value);
    }
    ParamOut out() { return ParamOut(call, this); }
};

TEST_F(ClapHostTest, LoadFailuresGiveTheirText) {
    struct Case {
        std::string id;
        const char* path;
        std::string error;
    };
    // The explicit length 7 keeps the bytes behind the embedded zero, which sits at index 3;
    // without it the string would end at "abc".
    const Case cases[] = {
        { "orvella.test.missing", ORVELLA_TEST_CLAP_FULL, "Specified plugin was not found" },
        { "orvella.test.fail-init", ORVELLA_TEST_CLAP_FULL, "Could not instantiate" },
        { std::string("abc\0def", 7), ORVELLA_TEST_CLAP_FULL, "nul byte found in provided data at position: 3" },
        { "orvella.test.gain", ORVELLA_TEST_CLAP_NO_FACTORY, "No plugin factory was provided" },
    };
    for (const Case& c : cases) {
        auto instance = ClapInstance::load(descriptor(c.id, c.path));
        ASSERT_FALSE(instance.ok()) << c.error;
        EXPECT_EQ(instance.error().message, c.error);
    }
    // The plug-in whose init refused is destroyed, not leaked.
    EXPECT_EQ(record.destroy_calls, 1);

    // The rest of this text depends on the system's loader, so only the file name is looked for.
    auto missing = ClapInstance::load(descriptor("orvella.test.gain", "/nonexistent/none.clap"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("none.clap"), std::string::npos) << missing.error().message;
}

TEST_F(ClapHostTest, EntryIsInitialisedOncePerLibraryAndReleasedAfterItsLastUser) {
    auto instance = load("orvella.test.gain");
    ASSERT_TRUE(instance);
    ASSERT_NE(record.host, nullptr);
    const clap_host& host = *record.host;
    EXPECT_STREQ(host.name, "Orvella");
    EXPECT_STREQ(host.vendor, "Orvella contributors");
    EXPECT_STREQ(host.url, "");
    EXPECT_STREQ(host.version, "0.2.0");
    EXPECT_EQ(host.clap_version.major, 1u);
    EXPECT_EQ(host.clap_version.minor, 2u);
    EXPECT_EQ(host.clap_version.revision, 2u);

    auto second = load("orvella.test.plain");
    // A scan of a library already in use must share its entry and neither initialise it again nor
    // release it.
    auto scanned = scan_clap_file(ORVELLA_TEST_CLAP_FULL);
    ASSERT_TRUE(scanned.ok());
    auto processor = instance->activate(48000, 64);
    ASSERT_TRUE(processor.ok());
    // Destroys the second plug-in while the first still uses the library, so the entry has to
    // stay.
    second.reset();
    EXPECT_EQ(record.init_calls, 1);
    EXPECT_EQ(record.deinit_calls, 0);

    // The processor goes first: an instance dropped while its processor lives leaves the plug-in
    // created, and the counts below would stay at zero.
    processor->reset();
    EXPECT_EQ(record.deinit_calls, 0);
    instance.reset();
    // Still readable after the host has closed the library, thanks to the handle kept by
    // `record_of`.
    EXPECT_EQ(record.deinit_calls, 1);
    EXPECT_EQ(record.deactivate_calls, 1) << "an active plug-in is deactivated before it is destroyed";
    // One for the plain plug-in dropped earlier and one for this instance.
    EXPECT_EQ(record.destroy_calls, 2);
}

TEST_F(ClapHostTest, ParametersTextsLatencyAndState) {
    auto instance = load("orvella.test.gain");
    ASSERT_TRUE(instance);
    const std::vector<ParamDesc> params = instance->params();
    ASSERT_EQ(params.size(), 4u) << "the reserved id is skipped";
    EXPECT_EQ(params[0].id, 1u);
    EXPECT_EQ(params[0].name, "Gain");
    EXPECT_EQ(params[0].module, "Main");
    EXPECT_EQ(params[0].max, 2.0);
    EXPECT_EQ(params[0].default_value, 1.0);
    EXPECT_FALSE(params[0].stepped || params[0].hidden || params[0].read_only);
    EXPECT_EQ(params[1].id, 2u);
    EXPECT_TRUE(params[1].stepped && params[1].hidden && params[1].read_only);
    // The single bad byte 0xFF becomes the replacement character, three bytes in UTF-8, and the
    // 255 letters behind it survive without a terminating zero.
    EXPECT_EQ(params[2].name, "\xEF\xBF\xBD" + std::string(255, 'a')) << "a name filling its room, invalid UTF-8";
    EXPECT_EQ(params[3].id, 4u);
    EXPECT_EQ(params[3].name, "Dry/Wet");

    EXPECT_EQ(instance->param_value(1), 1.0);
    // The parameter is listed, but the plug-in refuses to give its value; that must not turn into
    // 0.
    EXPECT_EQ(instance->param_value(2), std::nullopt);
    EXPECT_EQ(instance->value_text(1, 0.5), "0.50 x");
    EXPECT_EQ(instance->value_text(2, 0.0), std::string(128, 'm')) << "a text without a zero keeps all 128 bytes";
    EXPECT_EQ(instance->value_text(7, 0.0), std::nullopt);
    EXPECT_EQ(instance->param_value(CLAP_INVALID_ID), std::nullopt);
    EXPECT_EQ(instance->latency(), 64u);

    const auto saved = instance->save_state();
    ASSERT_TRUE(saved.has_value());
    // The plug-in writes 3 and then 5 bytes, so the size proves that the host joins the pieces.
    ASSERT_EQ(saved->size(), sizeof(double));
    double value = 1.0;
    // Compared as raw bytes with 1.0, the gain a new plug-in starts with.
    EXPECT_EQ(std::memcmp(saved->data(), &value, sizeof value), 0);

    value = 0.25;
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    EXPECT_TRUE(instance->load_state(bytes));
    EXPECT_EQ(instance->param_value(1), 0.25);
    // A ninth byte behind a valid state: the plug-in's extra read finds it and refuses.
    bytes.push_back(0);
    EXPECT_FALSE(instance->load_state(bytes)) << "the plug-in sees every byte, and the end";
    // Five bytes cannot fill the double, so the first read comes back short.
    EXPECT_FALSE(instance->load_state(std::span(bytes).first(5)));

    // Without extensions the host answers with neutral values: no parameters, latency 0, no state.
    auto plain = load("orvella.test.plain");
    EXPECT_TRUE(plain->params().empty());
    EXPECT_EQ(plain->latency(), 0u);
    EXPECT_EQ(plain->save_state(), std::nullopt);
    EXPECT_FALSE(plain->load_state(bytes));
}

TEST_F(ClapHostTest, ActivationAndDeactivation) {
    auto plain = load("orvella.test.plain");
    EXPECT_FALSE(plain->has_sidechain()) << "without audio ports: one stereo pair each way";
    {
        auto processor = plain->activate(44100, 0);
        ASSERT_TRUE(processor.ok());
        EXPECT_EQ(record.max_frames, 1u) << "a largest block of 0 asks for 1";
        EXPECT_EQ(record.min_frames, 1u);
        EXPECT_EQ(record.sample_rate, 44100.0);
        // The plain plug-in runs with gain 1.0, so the sample comes back unchanged.
        Block block(1, 0.75f);
        (*processor)->process(block.left, block.right, {}, {}, {});
        EXPECT_EQ(block.left[0], 0.75f);
        EXPECT_EQ(record.frames, 1u);
    }

    auto gain = load("orvella.test.gain");
    EXPECT_TRUE(gain->has_sidechain());
    // Chosen before activation; the plug-in hears of it during `activate`, as the single call
    // counted below shows.
    gain->set_sidechain_active(false);
    auto processor = gain->activate(48000, 32);
    ASSERT_TRUE(processor.ok());
    EXPECT_EQ(record.set_active_calls, 1);
    EXPECT_TRUE(record.set_active_input);
    EXPECT_EQ(record.set_active_index, 1u) << "the first input that is not the main one";
    EXPECT_FALSE(record.set_active_state);

    // Only one processor may exist at a time, and the refusal must leave the first one usable.
    auto again = gain->activate(48000, 32);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message, "Plugin was already activated");

    // The plug-in is started by processing, so without this block there would be no stop to count
    // later.
    Block block(4);
    (*processor)->process(block.left, block.right, {}, {}, {});
    // Refused without touching the plug-in: the audio side could still be calling it.
    EXPECT_FALSE(gain->deactivate()) << "the processor still lives";
    EXPECT_EQ(record.deactivate_calls, 0);
    processor->reset();
    EXPECT_TRUE(gain->deactivate());
    EXPECT_EQ(record.stop_calls, 1);
    EXPECT_EQ(record.deactivate_calls, 1);
    // Calling it again succeeds and adds no second call to the plug-in.
    EXPECT_TRUE(gain->deactivate()) << "nothing to do";
    EXPECT_EQ(record.deactivate_calls, 1);
    EXPECT_TRUE(gain->activate(48000, 32).ok()) << "activation again after deactivation";
}

TEST_F(ClapHostTest, SidechainSwitchNamesTheFirstInputThatIsNotMain) {
    auto instance = load("orvella.test.side-first");
    EXPECT_TRUE(instance->has_sidechain());
    auto processor = instance->activate(48000, 8);
    ASSERT_TRUE(processor.ok());
    EXPECT_EQ(record.set_active_calls, 1);
    // Port 1 is flagged main here, so the sidechain is port 0. A host that took index 1 for
    // granted would switch off the main input.
    EXPECT_EQ(record.set_active_index, 0u);
    EXPECT_TRUE(record.set_active_state) << "on unless switched off";
    Block block(4, 0.5f);
    (*processor)->process(block.left, block.right, {}, {}, {});
    // The sidechain port gets silence, so a host that swapped the two inputs would give 0.0 here
    // and not 0.5.
    EXPECT_EQ(block.left[0], 0.5f) << "the main input is the second port";
}

TEST_F(ClapHostTest, InstanceDroppedWhileItsProcessorLivesLeavesThePluginCreated) {
    auto instance = load("orvella.test.gain");
    auto processor = instance->activate(48000, 8);
    ASSERT_TRUE(processor.ok());
    EXPECT_EQ((*processor)->debug_description(), "ClapProcessor { steady: 0, .. }");
    // The wrong order on purpose: normally the processor is released before its instance.
    instance.reset();
    Block block(4, 0.5f);
    (*processor)->process(block.left, block.right, {}, {}, {});
    EXPECT_EQ(record.process_calls, 1) << "the audio thread may still call the plug-in";
    processor->reset();
    // Releasing the processor afterwards does not make up for it; the plug-in is neither
    // deactivated nor destroyed.
    EXPECT_EQ(record.destroy_calls, 0);
    EXPECT_EQ(record.deactivate_calls, 0);
}

TEST(ClapBeatTime, RoundsHalfAwayFromZeroAndSaturates) {
    // The smallest step of CLAP's fixed-point beat time, one part in 2^31 of a beat.
    const double tick = 1.0 / CLAP_BEATTIME_FACTOR;
    // 1.5 beats are 1.5 x 2147483648 = 3221225472. Half a tick rounds to 1 or -1 and 0.49 of a
    // tick to 0. Values beyond 64 bits are clamped, since converting them directly is undefined in
    // C++, and NaN becomes 0.
    const std::pair<double, std::int64_t> cases[] = {
        { 1.5, 3221225472 },
        { 0.0, 0 },
        { 0.5 * tick, 1 },
        { -0.5 * tick, -1 },
        { 0.49 * tick, 0 },
        { std::nan(""), 0 },
        { 1e300, std::numeric_limits<std::int64_t>::max() },
        { -1e300, std::numeric_limits<std::int64_t>::min() },
        { std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max() },
    };
    for (const auto& [beats, expected] : cases)
        EXPECT_EQ(clap_beat_time(beats), expected) << beats;
}

// Starts each test with an active gain plug-in at 48000 Hz and a largest block of 16 frames;
// several tests rely on that 16.
class ClapBlockTest : public ClapHostTest {
protected:
    void SetUp() override {
        ClapHostTest::SetUp();
        instance = load("orvella.test.gain");
        auto made = instance->activate(48000, 16);
        ASSERT_TRUE(made.ok());
        processor = std::move(*made);
    }
    // Processor before instance, so that the plug-in is really deactivated and destroyed and the
    // library can be released between tests.
    void TearDown() override {
        processor.reset();
        instance.reset();
    }

    std::unique_ptr<ClapInstance> instance;
    std::unique_ptr<PluginProcessor> processor;
};

TEST_F(ClapBlockTest, TransportReachesThePluginOnlyOnceSet) {
    Block block(8);
    // Also moves the frame count to 8, which the steady time at the end relies on.
    processor->process(block.left, block.right, {}, {}, {});
    EXPECT_FALSE(record.had_transport);

    PluginTransport transport;
    transport.playing = true;
    transport.beat_position = 1.5;
    transport.bar_start_beats = 1.0;
    transport.bar_number = 3;
    transport.tempo = 93.5;
    // Does not fit the 16-bit field of the CLAP event: only the low half, 7, arrives.
    transport.time_sig_numerator = 0x10007;
    transport.time_sig_denominator = 8;
    processor->set_transport(transport);
    processor->process(block.left, block.right, {}, {}, {});
    ASSERT_TRUE(record.had_transport);
    const clap_event_transport& t = record.transport;
    EXPECT_EQ(t.header.size, 104u);
    EXPECT_EQ(t.header.type, CLAP_EVENT_TRANSPORT);
    // 11 is 1 + 2 + 8: tempo, beats timeline and time signature are present. 16 marks the
    // transport as playing. The seconds timeline, 4, is not claimed.
    EXPECT_EQ(t.flags, 11u | 16u);
    // 1.5 beats in fixed point; the bar start below is one beat, exactly 2^31.
    EXPECT_EQ(t.song_pos_beats, 3221225472);
    EXPECT_EQ(t.bar_start, 2147483648);
    EXPECT_EQ(t.bar_number, 3);
    EXPECT_EQ(t.tempo, 93.5);
    EXPECT_EQ(t.tsig_num, 7);
    EXPECT_EQ(t.tsig_denom, 8);
    EXPECT_EQ(record.steady_time, 8) << "frames processed before this block";
}

TEST_F(ClapBlockTest, ParameterChangesAndMidiBecomeClapEvents) {
    // Of these two changes one reaches the plug-in, so with the four MIDI events the record holds
    // five.
    const ParamChange changes[] = { { 1, 0.5 }, { CLAP_INVALID_ID, 9.0 } };
    const dsp::MidiEvent midi[] = {
        { 3, 0x90, 60, 0 },      // note-on of velocity 0: a note-off
        { 100, 0x92, 64, 127 },  // beyond the block: its last frame
        { 5, 0xE1, 0x12, 0x34 }, // pitch bend, passed as it is
        { 6, 0x83, 61, 40 },
    };
    Block block(12);
    processor->process(block.left, block.right, changes, midi, {});
    ASSERT_EQ(record.event_count, 5u) << "the reserved parameter id never reaches the plug-in";

    const clap_event_param_value& param = record.events[0].param;
    EXPECT_EQ(param.header.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(param.header.size, 56u);
    EXPECT_EQ(param.param_id, 1u);
    EXPECT_EQ(param.value, 0.5);
    EXPECT_EQ(param.note_id, -1);
    EXPECT_EQ(param.port_index, -1);
    EXPECT_EQ(param.channel, -1);
    EXPECT_EQ(param.key, -1);

    struct NoteCase {
        std::uint16_t type;
        std::uint32_t time;
        std::int16_t channel;
        std::int16_t key;
        double velocity;
    };
    // The index is the position in the record: parameters come first, so MIDI event i lands at i +
    // 1. The low half of the status byte is the channel, 0x92 giving 2. Velocity 127 becomes 1.0,
    // time 100 becomes 11 in a block of 12 frames, and the release velocity 40 is not passed on.
    const std::pair<int, NoteCase> notes[] = {
        { 1, { CLAP_EVENT_NOTE_OFF, 3, 0, 60, 0.0 } },
        { 2, { CLAP_EVENT_NOTE_ON, 11, 2, 64, 1.0 } },
        { 4, { CLAP_EVENT_NOTE_OFF, 6, 3, 61, 0.0 } },
    };
    for (const auto& [index, expected] : notes) {
        const clap_event_note& note = record.events[index].note;
        EXPECT_EQ(note.header.size, 40u) << index;
        EXPECT_EQ(note.header.type, expected.type) << index;
        EXPECT_EQ(note.header.time, expected.time) << index;
        EXPECT_EQ(note.channel, expected.channel) << index;
        EXPECT_EQ(note.key, expected.key) << index;
        EXPECT_EQ(note.velocity, expected.velocity) << index;
        EXPECT_EQ(note.note_id, -1) << index;
        // Notes name port 0 explicitly, whereas parameter events use the wildcard -1.
        EXPECT_EQ(note.port_index, 0) << index;
    }
    // Pitch bend has no CLAP note event, so its three bytes travel as raw MIDI.
    const clap_event_midi& bend = record.events[3].midi;
    EXPECT_EQ(bend.header.type, CLAP_EVENT_MIDI);
    EXPECT_EQ(bend.header.size, 24u);
    EXPECT_EQ(bend.header.time, 5u);
    EXPECT_EQ(bend.data[0], 0xE1);
    EXPECT_EQ(bend.data[1], 0x12);
    EXPECT_EQ(bend.data[2], 0x34);

    EXPECT_EQ(block.left[0], 0.5f) << "the gain change applied";
}

TEST_F(ClapBlockTest, FramesBeyondTheLargestBlockKeepTheirInput) {
    const ParamChange half[] = { { 1, 0.5 } };
    // Four frames more than the activation allows; the plug-in must not be given more than 16.
    Block block(20);
    processor->process(block.left, block.right, half, {}, {});
    EXPECT_EQ(record.frames, 16u);
    for (std::size_t f = 0; f < 20; ++f) {
        EXPECT_EQ(block.left[f], f < 16 ? 0.5f : 1.0f) << f;
        EXPECT_EQ(block.right[f], f < 16 ? 0.5f : 1.0f) << f;
    }
}

TEST_F(ClapBlockTest, ErrorStatusAndRefusedStartLeaveTheBlockDry) {
    const ParamChange half[] = { { 1, 0.5 } };
    // Has to be set before the first block, since that is when the host tries to start the
    // plug-in.
    record.start_fails = true;
    Block block(8);
    processor->process(block.left, block.right, half, {}, {});
    processor->process(block.left, block.right, half, {}, {});
    EXPECT_EQ(record.start_calls, 2) << "a refused start is tried again";
    EXPECT_EQ(record.process_calls, 0);
    // With no plug-in running, the block passes through untouched.
    EXPECT_EQ(block.left[0], 1.0f);

    record.start_fails = false;
    // The plug-in still writes its output before returning this status, so the 1.0 below shows
    // that the host throws that output away.
    record.status = CLAP_PROCESS_ERROR;
    processor->process(block.left, block.right, half, {}, {});
    EXPECT_EQ(record.process_calls, 1);
    EXPECT_EQ(block.left[0], 1.0f);
    EXPECT_EQ(block.right[7], 1.0f);

    record.status = CLAP_PROCESS_SLEEP;
    processor->process(block.left, block.right, {}, {}, {});
    // Only the block with the error status counts; the two blocks with a refused start added
    // nothing.
    EXPECT_EQ(record.steady_time, 8) << "the dry block still counts its frames";
    // No change was sent with this block: the gain of 0.5 comes from the block whose audio was
    // dropped. The sleep status counts as success and its output is used.
    EXPECT_EQ(block.left[0], 0.5f);
}

TEST_F(ClapBlockTest, MissingSidechainIsSilence) {
    Block block(8);
    const std::vector<float> side(8, 0.25f);
    processor->process_sidechain(block.left, block.right, { side, side }, {}, {}, {});
    EXPECT_EQ(record.sidechain_first, 0.25f);
    EXPECT_FALSE(record.sidechain_silent);
    // The host has to clear the sidechain left from the block before. The plug-in checks all 16
    // activated frames, so clearing just these 8 would be enough only if the others were already
    // zero.
    processor->process(block.left, block.right, {}, {}, {});
    EXPECT_TRUE(record.sidechain_silent);
}

TEST_F(ClapBlockTest, PluginParameterChangesReachTheEngineWithoutAllocating) {
    // 600 pushed, the list's room is 512: the rest are refused, since growing
    // it would allocate on the audio thread.
    record.out_param_events = 600;
    ParamSink sink;
    // The sink appends inside the guarded scope below, so its room has to be there beforehand.
    sink.seen.reserve(1024);
    // 700 parameter changes and, below, 700 MIDI events, both more than the 512 the host takes of
    // each kind.
    std::vector<ParamChange> changes(700, ParamChange { 1, 0.5 });
    std::vector<dsp::MidiEvent> midi(700, dsp::MidiEvent { 0, 0xB0, 7, 100 });
    Block block(16);
    // The counter belongs to the thread and may already hold earlier violations, so only the
    // difference counts.
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope no_alloc;
        processor->process(block.left, block.right, changes, midi, sink.out());
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
    // 512 parameter changes plus 512 MIDI events, which fits the 1100 slots of the record.
    EXPECT_EQ(record.event_count, 1024u) << "at most 512 of each kind";
    // 600 pushed minus the room of 512.
    EXPECT_EQ(record.pushes_refused, 88u);
    ASSERT_EQ(sink.seen.size(), 512u);
    EXPECT_EQ(sink.seen[0], (std::pair<std::uint32_t, double> { 100, 0.0 }));
    // Pushed event 3 has id 100 + 3 and value 0.5 x 3, so order and values survive the way out.
    EXPECT_EQ(sink.seen[3], (std::pair<std::uint32_t, double> { 103, 1.5 }));

    record.out_param_events = 1;
    sink.seen.clear();
    processor->process(block.left, block.right, {}, {}, sink.out());
    EXPECT_EQ(sink.seen.size(), 1u) << "the output list is emptied after every block";
}

TEST_F(ClapHostTest, PluginWithoutOutputIsNeverStarted) {
    auto instance = load("orvella.test.no-output");
    auto processor = instance->activate(48000, 16);
    ASSERT_TRUE(processor.ok());
    Block block(8, 0.3f);
    (*processor)->process(block.left, block.right, {}, {}, {});
    // Activation succeeds all the same; it is the processor that leaves the plug-in alone and
    // keeps the input.
    EXPECT_EQ(record.start_calls, 0);
    EXPECT_EQ(record.process_calls, 0);
    EXPECT_EQ(block.left[0], 0.3f);
    // Blocks that skip the plug-in do not move the steady time.
    EXPECT_EQ(static_cast<ClapProcessor&>(**processor).steady(), 0u);
}

TEST_F(ClapHostTest, RestartRequestsGiveOneNotice) {
    auto instance = load("orvella.test.gain");
    // Called through the host struct the plug-in was given, just as a plug-in would do it.
    record.host->request_restart(record.host);
    record.host->request_restart(record.host);
    const auto requests = instance->poll();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<request::Restart>(requests[0]));
    EXPECT_TRUE(instance->poll().empty());
}

// Plays the plug-in's part: calls the host's callbacks directly and reads what comes out of
// `poll`.
class ClapCallbackTest : public ClapHostTest {
protected:
    void SetUp() override {
        ClapHostTest::SetUp();
        instance = load("orvella.test.gain");
        ASSERT_TRUE(instance);
        // Filled in by the library's factory during the load, so it can only be read after that,
        // and it is valid only while the instance lives.
        host = record.host;
    }

    // The host returns an untyped pointer, so the caller must name the struct that belongs to the
    // id; nothing checks the pair.
    template <typename Extension>
    const Extension& extension(const char* id) {
        const void* found = host->get_extension(host, id);
        EXPECT_NE(found, nullptr) << id;
        return *static_cast<const Extension*>(found);
    }

    std::unique_ptr<ClapInstance> instance;
    const clap_host* host = nullptr;
};

TEST_F(ClapCallbackTest, HostExtensionsMatchTheirIdExactly) {
    for (const char* id : { "clap.log", "clap.gui", "clap.timer-support", "clap.posix-fd-support", "clap.latency",
                            "clap.state", "clap.audio-ports", "clap.params" })
        EXPECT_NE(host->get_extension(host, id), nullptr) << id;
    // One byte more, one byte less, extensions the host does not offer and an empty id all have to
    // miss, which rules out matching by prefix.
    for (const char* id : { "clap.gui\x01", "clap.gu", "clap.thread-check", "clap.note-ports", "" })
        EXPECT_EQ(host->get_extension(host, id), nullptr) << id;
}

TEST_F(ClapCallbackTest, RequestsBecomeOneNoticeEach) {
    const auto& latency = extension<clap_host_latency>("clap.latency");
    const auto& params = extension<clap_host_params>("clap.params");
    const auto& ports = extension<clap_host_audio_ports>("clap.audio-ports");
    latency.changed(host);
    latency.changed(host);
    params.rescan(host, 1);
    // Accepted, but gives no notice: the expected list below has nothing for the ports.
    ports.rescan(host, 0xFF);
    host->request_restart(host);
    host->request_restart(host);
    // Also gives no notice. Instead the next `poll` calls the plug-in's `on_main_thread`, once.
    host->request_callback(host);
    EXPECT_FALSE(ports.is_rescan_flag_supported(host, 1));

    const std::vector<PluginRequest> expected = { request::LatencyChanged {}, request::RescanParams {},
                                                  request::Restart {} };
    EXPECT_EQ(instance->poll(), expected);
    EXPECT_EQ(record.main_thread_calls, 1);
    EXPECT_TRUE(instance->poll().empty()) << "requests are taken by the poll";
    EXPECT_EQ(record.main_thread_calls, 1);
}

TEST_F(ClapCallbackTest, TimersFireOncePerPollAndNeverFasterThan15Ms) {
    const auto& timers = extension<clap_host_timer_support>("clap.timer-support");
    clap_id first = 0;
    clap_id second = 0;
    ASSERT_TRUE(timers.register_timer(host, 1, &first));
    // A period of 1000 seconds, far longer than the test, so only the first timer can fire.
    ASSERT_TRUE(timers.register_timer(host, 1000000, &second));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    instance->poll();
    EXPECT_EQ(record.timer_count, 0u) << "a 1 ms timer waits 15 ms";
    // Covers more than two periods of 15 ms, yet the first poll fires once and the second, right
    // after it, not at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    instance->poll();
    instance->poll();
    ASSERT_EQ(record.timer_count, 1u) << "late polls do not make up missed periods";
    EXPECT_EQ(record.timers[0], first);
    EXPECT_TRUE(timers.unregister_timer(host, first));
    // Removing an unknown timer counts as success.
    EXPECT_TRUE(timers.unregister_timer(host, 77));
    // Longer than the 15 ms period, so a timer that was still registered would fire in this poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    instance->poll();
    EXPECT_EQ(record.timer_count, 1u);
}

TEST_F(ClapCallbackTest, ReadyDescriptorsAreReported) {
    const auto& fds = extension<clap_host_posix_fd_support>("clap.posix-fd-support");
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const int reader = pipe_ends[0];
    ASSERT_TRUE(fds.register_fd(host, reader, CLAP_POSIX_FD_WRITE));
    // Replaces the earlier registration of the same descriptor. Bits unknown to CLAP, here 0xF0,
    // are dropped, as the flags reported below show.
    ASSERT_TRUE(fds.register_fd(host, reader, CLAP_POSIX_FD_READ | 0xF0));
    // An unknown descriptor is no error either.
    EXPECT_TRUE(fds.unregister_fd(host, 12345));
    instance->poll();
    EXPECT_EQ(record.fd_count, 0u) << "nothing to read yet";

    ASSERT_EQ(::write(pipe_ends[1], "x", 1), 1);
    instance->poll();
    ASSERT_EQ(record.fd_count, 1u) << "registering again keeps one watch";
    EXPECT_EQ(record.fds[0], reader);
    EXPECT_EQ(record.fd_flags[0], CLAP_POSIX_FD_READ);

    ::close(pipe_ends[1]);
    char byte = 0;
    // Takes the one byte out again; with the write end closed, the hang-up is what remains to
    // report.
    ASSERT_EQ(::read(reader, &byte, 1), 1);
    instance->poll();
    ASSERT_EQ(record.fd_count, 2u);
    // Tests the one bit only, since other flags may come with it.
    EXPECT_NE(record.fd_flags[1] & CLAP_POSIX_FD_ERROR, 0u) << "a hang-up is an error";

    // Removed from the host before the descriptor is closed, because the system can give the same
    // number to another file.
    EXPECT_TRUE(fds.unregister_fd(host, reader));
    instance->poll();
    EXPECT_EQ(record.fd_count, 2u);
    ::close(reader);
}

TEST_F(ClapCallbackTest, PluginLogNamesItsSeverity) {
    const auto& log = extension<clap_host_log>("clap.log");
    log::testing::LogCapture capture("orvella::plugin");
    // An unknown severity is logged as a warning, followed by a second line that names the number.
    log.log(host, 9, "loud");
    log.log(host, 0, "quiet");
    log.log(host, -1, "negative");
    log.log(host, 3, "bad \xFF byte");
    // Four calls give seven lines: the two unknown severities and the invalid UTF-8 each add a
    // notice after their message.
    const std::vector<std::string> expected = {
        "debug [WARN] loud",
        "debug [PLUGIN_MISBEHAVING] Plugin logged with unknown log level: 9",
        "debug [DEBUG] quiet",
        "debug [WARN] negative",
        "debug [PLUGIN_MISBEHAVING] Plugin logged with unknown log level: -1",
        "debug [ERROR] bad \xEF\xBF\xBD byte",
        "debug [PLUGIN_MISBEHAVING] Plugin logged invalid UTF-8 data. Some characters may be invalid.",
    };
    EXPECT_EQ(capture.lines(), expected);
}

TEST_F(ClapCallbackTest, CallbacksWithoutHostStateDoNothing) {
    clap_host stray = *host;
    // The callbacks find their state through the struct passed in, so the copy must be passed as
    // well. The real instance stays without requests, as its empty poll shows.
    stray.host_data = nullptr;
    stray.request_restart(&stray);
    stray.request_callback(&stray);
    EXPECT_EQ(stray.get_extension(&stray, "clap.log"), nullptr);
    EXPECT_TRUE(instance->poll().empty());
    EXPECT_EQ(record.main_thread_calls, 0);
}

TEST_F(ClapCallbackTest, FloatingEditorWinsAndItsClosedCallbackClosesIt) {
    EXPECT_FALSE(instance->has_gui()) << "no window system offered yet";
    // Changed after loading, and `has_gui` follows, so the answer is not fixed at load time.
    record.gui_floating = true;
    record.gui_embedded = true;
    EXPECT_TRUE(instance->has_gui());
    ASSERT_TRUE(instance->open_gui("Gain 1").ok());
    EXPECT_TRUE(record.gui_created_floating);
    EXPECT_STREQ(record.gui_title, "Gain 1");
    // A floating window belongs to the plug-in, so the host passes no parent even though embedding
    // is offered too.
    EXPECT_EQ(record.gui_parent, 0u);
    EXPECT_TRUE(instance->is_gui_open());
    ASSERT_TRUE(instance->open_gui("again").ok());
    EXPECT_EQ(record.gui_create_calls, 1) << "an open editor is left as it is";

    const auto& gui = extension<clap_host_gui>("clap.gui");
    gui.closed(host, false);
    // Repeated with the destroyed flag set; the poll still gives one notice, and the editor is
    // hidden and destroyed once.
    gui.closed(host, true);
    const std::vector<PluginRequest> expected = { request::GuiClosed {} };
    EXPECT_EQ(instance->poll(), expected);
    EXPECT_EQ(record.gui_hide_calls, 1);
    EXPECT_EQ(record.gui_destroy_calls, 1);
    EXPECT_FALSE(instance->is_gui_open());
    EXPECT_TRUE(instance->poll().empty());
}

TEST_F(ClapCallbackTest, EditorFailuresLeaveItClosed) {
    struct Case {
        bool floating;
        bool create_ok;
        bool show_ok;
        std::string error;
        int destroys;
    };
    // The last column counts destroy calls: a refused creation leaves nothing to destroy, while an
    // editor that was created but would not show must be destroyed.
    const Case cases[] = {
        { false, true, true, "this plugin has no window for this system", 0 },
        { true, false, true, "cannot create the window: CreateError", 0 },
        { true, true, false, "cannot show the window: ShowError", 1 },
    };
    for (const Case& c : cases) {
        record.gui_floating = c.floating;
        record.gui_create_ok = c.create_ok;
        record.gui_show_ok = c.show_ok;
        // All cases share one instance and one record, so the count has to start again for each
        // row.
        record.gui_destroy_calls = 0;
        auto opened = instance->open_gui("x");
        ASSERT_FALSE(opened.ok()) << c.error;
        EXPECT_EQ(opened.error().message, c.error);
        EXPECT_EQ(record.gui_destroy_calls, c.destroys) << c.error;
        EXPECT_FALSE(instance->is_gui_open());
    }
}

// Adds a virtual X server, so that embedded editors get real windows whose size can be measured.
class ClapEditorWindowTest : public ClapCallbackTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.error().empty()) << server_.error();
        // The override has to be in place before an editor opens its window, or that window would
        // go to another display.
        display_.emplace(server_.display());
        set_host_window_id(0);
        ClapCallbackTest::SetUp();
        // Set after the base SetUp, which clears the record.
        record.gui_embedded = true;
    }
    // The instance must go first, while the server and the display override still exist. Left to
    // the destructors, the order would be the reverse: members of the base fixture end after those
    // declared here.
    void TearDown() override {
        instance.reset();
        display_.reset();
    }

    std::pair<int, int> size_of(std::uint32_t window) {
        return testing::window_size(server_.display(), static_cast<std::uint32_t>(window));
    }

    // Declared before the override, so it is destroyed after it.
    testing::Xvfb server_;
    std::optional<testing::DisplayOverride> display_;
};

TEST_F(ClapEditorWindowTest, EmbeddedEditorWithoutASizeOpens640By480) {
    ASSERT_TRUE(instance->open_gui("Gain").ok());
    EXPECT_FALSE(record.gui_created_floating);
    ASSERT_NE(record.gui_parent, 0u);
    // `gui_width` is 0, so the plug-in refuses to tell its size and the host falls back to 640 by
    // 480.
    EXPECT_EQ(size_of(static_cast<std::uint32_t>(record.gui_parent)), (std::pair { 640, 480 }));
    instance->close_gui();
    EXPECT_EQ(record.gui_hide_calls, 1);
    EXPECT_EQ(record.gui_destroy_calls, 1);
    // The record still holds the id of the closed window; -1 by -1 means that no such window
    // exists any more.
    EXPECT_EQ(size_of(static_cast<std::uint32_t>(record.gui_parent)), (std::pair { -1, -1 })) << "window gone";

    record.gui_width = 300;
    record.gui_height = 200;
    // Opening again after closing builds a new window, this time with the size the plug-in gives.
    ASSERT_TRUE(instance->open_gui("Gain").ok());
    EXPECT_EQ(size_of(static_cast<std::uint32_t>(record.gui_parent)), (std::pair { 300, 200 }));
}

TEST_F(ClapEditorWindowTest, SizeAskedByThePluginResizesTheWindow) {
    ASSERT_TRUE(instance->open_gui("Gain").ok());
    const auto& gui = extension<clap_host_gui>("clap.gui");
    EXPECT_TRUE(gui.request_resize(host, 321, 123));
    // The request is carried out by the host itself and gives no notice to the caller.
    EXPECT_TRUE(instance->poll().empty());
    const auto window = static_cast<std::uint32_t>(record.gui_parent);
    std::pair<int, int> size;
    // The X server applies the new size asynchronously, so it is asked again every 10 ms, for
    // about two seconds at most. The condition itself stores the size checked below.
    for (int attempt = 0; attempt < 200 && (size = size_of(window)) != std::pair { 321, 123 }; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(size, (std::pair { 321, 123 }));
    EXPECT_TRUE(instance->is_gui_open());
}

TEST_F(ClapEditorWindowTest, RefusedParentDestroysTheEditor) {
    record.gui_set_parent_ok = false;
    auto opened = instance->open_gui("Gain");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "cannot embed the window: SetParentError");
    // Creation had succeeded before the parent was refused, so the host must undo it.
    EXPECT_EQ(record.gui_destroy_calls, 1);
    EXPECT_FALSE(instance->is_gui_open());
}

TEST(ClapScan, ListsTheFactorysUsableDescriptorsInOrder) {
    // Called only to keep the library mapped; the record itself is not used here.
    record_of(ORVELLA_TEST_CLAP_SCAN);
    auto found = scan_clap_file(ORVELLA_TEST_CLAP_SCAN);
    ASSERT_TRUE(found.ok()) << found.error().message;
    // Two of the factory's three entries.
    ASSERT_EQ(found->size(), 2u) << "the descriptor with an empty id is skipped";
    const PluginDescriptor& first = (*found)[0];
    EXPECT_EQ(first.format, Format::Clap);
    EXPECT_EQ(first.id, "orvella.test.first");
    EXPECT_EQ(first.name, "First");
    EXPECT_EQ(first.vendor, "Orvella tests");
    EXPECT_EQ(first.version, "1.0");
    EXPECT_EQ(first.path, ORVELLA_TEST_CLAP_SCAN);
    EXPECT_EQ(first.tags, (std::vector<std::string> { "audio-effect", "instrument", "stereo" }));
    // Comes from the exact tag "instrument"; the third entry's "instruments" must not count.
    EXPECT_TRUE(first.instrument);
    const PluginDescriptor& third = (*found)[1];
    EXPECT_EQ(third.id, "orvella.test.third");
    EXPECT_EQ(third.name, "") << "a null name";
    EXPECT_EQ(third.tags, (std::vector<std::string> { "instruments" }));
    EXPECT_FALSE(third.instrument);

    // The library opens normally but gives no factory, which is an error and not an empty list.
    auto none = scan_clap_file(ORVELLA_TEST_CLAP_NO_FACTORY);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "the file has no plugin factory");
}

} // namespace
} // namespace orvella::plugins
