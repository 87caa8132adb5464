/*
 * Tests the VST2 host from outside and from within: it loads small test libraries, drives them
 * through Vst2Instance and its processor, and compares what the plug-ins noted in their shared
 * record with what was expected. A typical test resets the record, loads a plug-in by id,
 * activates it, processes blocks and reads the record back. Through record.host and
 * record.last_effect a test can also speak to the host as the plug-in would. The editor tests add
 * an X server of their own. Pure functions, such as the id, text, version and category
 * conversions, are checked by tables without a plug-in.
 */
#include "orvella/plugins/vst2_host.hpp"

#include "vst2/test_plugin.hpp"
#include "vst2/vst2_library.hpp"
#include "vst2/vst2_processor.hpp"
#include "support/xvfb.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace orvella::plugins {
namespace {

using testing::Vst2TestRecord;

// The record of a test library. Libraries stay loaded for the whole run, so
// the record outlives every plug-in made from it; it is reset per test.
Vst2TestRecord& record_of(const char* path) {
    // The library the host loads is the same object in memory, since dlopen gives one copy per
    // file, so the host's plug-ins write to this very record. RTLD_LOCAL keeps the equal symbol
    // names of the test libraries apart; dlsym finds the right one through its handle.
    void* dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(dl, nullptr) << dlerror();
    auto function = reinterpret_cast<testing::Vst2RecordFunction>(dlsym(dl, "orvella_test_vst2_record"));
    return *function();
}

PluginDescriptor descriptor(std::string id, const char* path = ORVELLA_TEST_VST2_PLAIN) {
    PluginDescriptor d;
    d.format = Format::Vst2;
    d.id = std::move(id);
    d.name = "Test";
    d.path = path;
    return d;
}

// Buffers that serve as input and output at once: process overwrites them in place, so a test that
// needs the original input makes a new Block.
struct Block {
    std::vector<float> left;
    std::vector<float> right;
    Block(std::size_t frames, float l, float r) : left(frames, l), right(frames, r) {}
};

// Collects the changes a processor reports. ParamOut is given a bare pointer to the sink, which
// must therefore stay in place while it is used. The vector may grow, so a test that forbids
// allocation reserves room first.
struct ParamSink {
    std::vector<std::pair<std::uint32_t, double>> seen;
    static void call(void* context, std::uint32_t id, double value) noexcept {
        static_cast<ParamSink*>(context)->seen.emplace_back(id, value);
    }
    ParamOut out() { return ParamOut(call, this); }
};

class Vst2HostTest : public ::testing::Test {
protected:
    // Wipes host and last_effect too, so both are usable only after a load in the same test.
    void SetUp() override { record = Vst2TestRecord {}; }

    // The id is what makes the one library act as different plug-ins: it becomes the current id
    // that the entry asks the host for. A failure is reported and gives null, so tests assert the
    // pointer.
    std::unique_ptr<Vst2Instance> load(std::int32_t id) {
        auto instance = Vst2Instance::create(descriptor(vst2_id_text(id)));
        EXPECT_TRUE(instance.ok()) << (instance.ok() ? "" : instance.error().message);
        return instance.ok() ? std::move(*instance) : nullptr;
    }

    std::vector<int> opcodes() const { return { record.opcodes, record.opcodes + record.opcode_count }; }

    Vst2TestRecord& record = record_of(ORVELLA_TEST_VST2_PLAIN);
};

// ---- library and host callback ----------------------------------------------

TEST_F(Vst2HostTest, LibraryOpensOncePerPathWhateverItsSpelling) {
    auto first = open_vst2_library(ORVELLA_TEST_VST2_PLAIN);
    const std::filesystem::path plain(ORVELLA_TEST_VST2_PLAIN);
    // Gives "dir//./file", another spelling of the same file, which a lookup by plain text would
    // take for a second library.
    auto second = open_vst2_library(plain.parent_path().string() + "//." + "/" + plain.filename().string());
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first, *second);

    auto a = load(testing::k_vst2_gain);
    auto b = load(testing::k_vst2_gain);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(record.entry_calls, 2) << "one entry call per plug-in, from the one library";
    // 48000 and 1024 are the host's answers before any activation, as the entry runs while no
    // AEffect exists.
    EXPECT_EQ(record.entry_sample_rate, 48000);
    EXPECT_EQ(record.entry_block_size, 1024);
    EXPECT_EQ(record.entry_current_id, testing::k_vst2_gain);
    EXPECT_EQ(record.open_calls, 2);
}

TEST_F(Vst2HostTest, LoadFailuresGiveTheirText) {
    orvella::testing::TempDir dir;
    {
        // The length is given because the bytes hold a zero; from the bare pointer the string
        // would end after three bytes, right behind MZ and 0x90.
        std::ofstream(dir / "windows.dll") << std::string("MZ\x90\0 and more", 12);
        std::ofstream(dir / "junk.so") << "not a library at all";
    }
    struct Case {
        std::string id;
        std::filesystem::path path;
        std::string error;
    };
    // The first three ids parse and reach the entry, where the library misbehaves on request. The
    // last seven name a good library, so their error can come only from the id text: a sign other
    // than one leading plus, no digit, a letter past F, nine digits or a blank.
    const Case cases[] = {
        { vst2_id_text(testing::k_vst2_refuses), ORVELLA_TEST_VST2_PLAIN, "the plugin refused to start" },
        { vst2_id_text(testing::k_vst2_bad_magic), ORVELLA_TEST_VST2_PLAIN, "the library returned no VST2 plugin" },
        { vst2_id_text(testing::k_vst2_no_dispatcher), ORVELLA_TEST_VST2_PLAIN, "the plugin has no dispatcher" },
        { "00000001", ORVELLA_TEST_VST2_NO_ENTRY, "not a VST2 plugin" },
        { "00000001", dir / "windows.dll", "this is a Windows plugin, it cannot run on Linux" },
        { "-1", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
        { "+", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
        { "12G", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
        { "123456789", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
        { "", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
        { "++1", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
        { " 1", ORVELLA_TEST_VST2_PLAIN, "invalid VST2 id" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " " + c.path.string());
        PluginDescriptor d = descriptor(c.id);
        d.path = c.path;
        auto instance = Vst2Instance::create(d);
        ASSERT_FALSE(instance.ok());
        EXPECT_EQ(instance.error().message, c.error);
    }

    // Called directly, without the id step. Only the start of the text is compared, the path and a
    // colon: rfind(text, 0) looks at position 0 alone.
    auto junk = load_vst2_effect(dir / "junk.so", 0);
    ASSERT_FALSE(junk.ok());
    EXPECT_EQ(junk.error().message.rfind((dir / "junk.so").string() + ": ", 0), 0u) << junk.error().message;
}

TEST(Vst2Id, TextAndParse) {
    EXPECT_EQ(vst2_id_text(0xABCD), "0000ABCD");
    EXPECT_EQ(vst2_id_text(-1), "FFFFFFFF");
    EXPECT_EQ(vst2_id_text(0x4F476169), "4F476169");
    struct Case {
        const char* text;
        std::optional<std::uint32_t> id;
    };
    // Reading is looser than writing: one leading plus, lower case and fewer than eight digits
    // pass, and "FFFFFFFF" comes back as 0xFFFFFFFF and not as a negative number. A 0x prefix, a
    // minus and a ninth digit do not pass.
    const Case cases[] = {
        { "+0000ABCD", 0xABCD }, { "0000abcd", 0xABCD }, { "FFFFFFFF", 0xFFFFFFFFu }, { "7", 7 },
        { "-1", std::nullopt }, { "+", std::nullopt }, { "12G", std::nullopt }, { "123456789", std::nullopt },
        { "0x12", std::nullopt }, { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_vst2_id(c.text), c.id) << c.text;
}

TEST_F(Vst2HostTest, PlusSignedIdLoadsThatUniqueId) {
    auto instance = Vst2Instance::create(descriptor("+4F476169"));
    ASSERT_TRUE(instance.ok()) << instance.error().message;
    // The entry asks with no AEffect, since it has not made one yet; the wanted number must
    // already be the answer then.
    EXPECT_EQ(record.entry_current_id, testing::k_vst2_gain);
    EXPECT_EQ(record.host(record.last_effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f), testing::k_vst2_gain)
        << "after loading, the answer comes from the instance's record";
}

TEST(Vst2HostCallback, AnswersWithoutARecord) {
    struct Case {
        VstInt32 opcode;
        VstIntPtr answer;
    };
    const Case cases[] = {
        { audioMasterAutomate, 0 }, { audioMasterVersion, 2400 }, { audioMasterCurrentId, 0 },
        { audioMasterWantMidi, 1 }, { audioMasterGetTime, 0 }, { audioMasterIOChanged, 1 },
        { audioMasterNeedIdle, 1 }, { audioMasterSizeWindow, 1 }, { audioMasterGetSampleRate, 48000 },
        { audioMasterGetBlockSize, 1024 }, { audioMasterGetCurrentProcessLevel, 1 },
        { audioMasterGetAutomationState, 1 }, { audioMasterGetVendorVersion, 1 }, { audioMasterGetLanguage, 1 },
        { audioMasterUpdateDisplay, 1 }, { audioMasterBeginEdit, 1 }, { audioMasterEndEdit, 1 },
        { 3, 0 }, { 99, 0 },
    };
    // An effect whose user field is still null must be answered just like no effect at all.
    AEffect no_user {};
    for (const Case& c : cases) {
        EXPECT_EQ(vst2_host_callback(nullptr, c.opcode, 5, 7, nullptr, 0.5f), c.answer) << c.opcode;
        EXPECT_EQ(vst2_host_callback(&no_user, c.opcode, 5, 7, nullptr, 0.5f), c.answer) << c.opcode;
    }

    char name[16];
    // Filled with x first, so the comparison succeeds only if the host also writes the closing
    // zero.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(vst2_host_callback(nullptr, audioMasterGetVendorString, 0, 0, name, 0.0f), 1);
    EXPECT_STREQ(name, "Orvella");
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(vst2_host_callback(nullptr, audioMasterGetProductString, 0, 0, name, 0.0f), 1);
    EXPECT_STREQ(name, "Orvella");
    EXPECT_EQ(vst2_host_callback(nullptr, audioMasterGetProductString, 0, 0, nullptr, 0.0f), 1);
}

TEST(Vst2HostCallback, CanDoAnswersOnlyTheSevenTexts) {
    const char* yes[] = { "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "sizeWindow",
                          "startStopProcess", "supplyIdle", "shellCategory" };
    for (const char* text : yes)
        EXPECT_EQ(vst2_host_callback(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f), 1) << text;
    // Near misses: a longer text, a trailing blank, a mere beginning and another case all fail, so
    // the whole text has to match.
    const char* no[] = { "sendVstEventsX", "sizeWindow ", "sendVst", "receiveVstEvents", "offline", "", "SIZEWINDOW" };
    for (const char* text : no)
        EXPECT_EQ(vst2_host_callback(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f), 0) << text;
    EXPECT_EQ(vst2_host_callback(nullptr, audioMasterCanDo, 0, 0, nullptr, 0.0f), 0);
}

TEST(Vst2HostCallback, AutomateKeepsOnePendingChangePerIndex) {
    Vst2HostState state;
    state.pending.reserve(4);
    AEffect effect {};
    effect.user = &state;
    vst2_host_callback(&effect, audioMasterAutomate, 2, 0, nullptr, 0.25f);
    vst2_host_callback(&effect, audioMasterAutomate, 0, 0, nullptr, 0.5f);
    vst2_host_callback(&effect, audioMasterAutomate, 2, 0, nullptr, 0.75f);
    vst2_host_callback(&effect, audioMasterAutomate, -1, 0, nullptr, 1.0f);
    // The second change of index 2 replaces 0.25 by 0.75 in place, so it still stands before index
    // 0, which came later. Index -1 leaves no entry.
    EXPECT_EQ(state.pending, (std::vector<std::pair<std::uint32_t, double>> { { 2, 0.75 }, { 0, 0.5 } }));

    state.unique_id = 77;
    state.sample_rate = 96000;
    state.block_size = 64;
    EXPECT_EQ(vst2_host_callback(&effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f), 77);
    EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 96000);
    EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 64);
    EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetTime, 0, 0, nullptr, 0.0f),
              reinterpret_cast<VstIntPtr>(&state.time_info));

    // A size with a zero side is not a size.
    vst2_host_callback(&effect, audioMasterSizeWindow, 0, 200, nullptr, 0.0f);
    vst2_host_callback(&effect, audioMasterSizeWindow, 300, 0, nullptr, 0.0f);
    EXPECT_EQ(state.requested_size.load(), 0u);
    vst2_host_callback(&effect, audioMasterSizeWindow, 300, 200, nullptr, 0.0f);
    // Width in the upper and height in the lower 32 bits, so one load gives a pair that belongs
    // together.
    EXPECT_EQ(state.requested_size.load(), (std::uint64_t { 300 } << 32) | 200);

    EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f), 1);
    // Marks the calling thread alone: level 2 here, still 1 on the thread started below. With
    // offline set the level is 4.
    set_vst2_in_audio_processing(true);
    EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f), 2);
    std::thread([&] {
        EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f), 1)
            << "another thread of the plug-in is not the audio thread";
    }).join();
    state.offline = true;
    EXPECT_EQ(vst2_host_callback(&effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f), 4);
    // The mark would otherwise stay on this thread for the tests that follow.
    set_vst2_in_audio_processing(false);
}

TEST(Vst2Text, BytesBeforeTheZeroDecodedAndTrimmed) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The em space (E2 80 83) and the no-break space (C2 A0) are trimmed like ASCII blanks, and
    // the invalid byte 0xFF becomes U+FFFD. That literal is split because a hex escape would
    // swallow the b after it.
    const Case cases[] = {
        { std::string("  Gain \t\0 junk", 14), "Gain" },
        { "\xE2\x80\x83Wide\xC2\xA0", "Wide" },
        { "a\xFF" "b", "a\xEF\xBF\xBD" "b" },
        { "", "" },
        { " \n ", "" },
        { "x y", "x y" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vst2_text(c.bytes.data(), c.bytes.size()), c.text) << c.bytes;
}

// ---- instance -----------------------------------------------------------------

TEST_F(Vst2HostTest, ParametersTextsAndLatency) {
    auto instance = load(testing::k_vst2_gain);
    ASSERT_TRUE(instance);
    const std::vector<ParamDesc> params = instance->params();
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].id, 0u);
    EXPECT_EQ(params[0].name, "Gain");
    EXPECT_EQ(params[0].default_value, 0.5);
    EXPECT_EQ(params[0].min, 0.0);
    EXPECT_EQ(params[0].max, 1.0);
    EXPECT_EQ(params[1].default_value, 0.25);
    EXPECT_EQ(params[2].name, "Drive") << "white space, an em space among it, trimmed";

    EXPECT_EQ(instance->param_value(1), 0.25);
    EXPECT_EQ(instance->param_value(3), std::nullopt);
    // The plug-in shows parameter 0 as its gain, 0.5 * 2 = "1.00", and only that index has the
    // label x.
    EXPECT_EQ(instance->value_text(0, 0.5), "1.00 x");
    EXPECT_EQ(instance->value_text(0, 0.500001), "1.00 x") << "within 1e-5 of the current value";
    EXPECT_EQ(instance->value_text(0, 0.6), std::nullopt) << "only the current value has a text";
    EXPECT_EQ(instance->value_text(1, 0.25), "0.25") << "no label, no space";
    // The first byte is 0xFF, which decodes to U+FFFD, and 255 letters follow; with no zero byte
    // in the room the text has to end at its size of 256.
    EXPECT_EQ(instance->value_text(2, 0.75), "\xEF\xBF\xBD" + std::string(255, 'm')) << "all 256 bytes without a zero";
    EXPECT_EQ(instance->value_text(3, 0.0), std::nullopt);
    EXPECT_EQ(instance->latency(), 12u);
    EXPECT_TRUE(instance->has_gui());
    EXPECT_FALSE(instance->has_sidechain());

    instance->set_param(0, 1.0);
    EXPECT_EQ(instance->param_value(0), 0.5) << "changes go through process only";
}

TEST_F(Vst2HostTest, StateInChunkAndParameterLayouts) {
    auto instance = load(testing::k_vst2_gain);
    ASSERT_TRUE(instance);
    {
        auto processor = instance->activate(48000, 16);
        ASSERT_TRUE(processor.ok());
        Block block(4, 1.0f, 1.0f);
        // Parameter 1 is left out and keeps 0.25, which the layouts below must show. The processor
        // goes at the end of this scope, before the state is saved.
        const ParamChange changes[] = { { 0, 0.125 }, { 2, 1.0 } };
        (*processor)->process(block.left, block.right, changes, {}, {});
    }
    auto chunk = instance->save_state();
    ASSERT_TRUE(chunk.has_value());
    // A four-byte tag, then the plug-in's chunk as it is: three floats and the program number, 16
    // bytes. The parameters start at offset 4.
    ASSERT_EQ(chunk->size(), 4u + 16u);
    EXPECT_EQ(std::string(chunk->begin(), chunk->begin() + 4), "OV2C");
    float first = 0.0f;
    std::memcpy(&first, chunk->data() + 4, 4);
    EXPECT_EQ(first, 0.125f);

    auto other = load(testing::k_vst2_gain);
    EXPECT_TRUE(other->load_state(*chunk));
    EXPECT_EQ(record.set_chunk_size, 16);
    EXPECT_EQ(other->param_value(0), 0.125);
    EXPECT_EQ(other->param_value(2), 1.0);

    // An empty chunk falls back to the parameters.
    record.empty_chunk = true;
    const auto params = instance->save_state();
    ASSERT_TRUE(params.has_value());
    // Tag, program as a little-endian 32-bit number, then one little-endian float per parameter.
    const std::vector<std::uint8_t> expected = {
        'O', 'V', '2', 'P', 0, 0, 0, 0,
        0x00, 0x00, 0x00, 0x3E,  // 0.125f
        0x00, 0x00, 0x80, 0x3E,  // 0.25f
        0x00, 0x00, 0x80, 0x3F,  // 1.0f
    };
    EXPECT_EQ(*params, expected);

    // Program 2 and more values than parameters: only the existing ones.
    std::vector<std::uint8_t> longer = { 'O', 'V', '2', 'P', 2, 0, 0, 0,
                                         0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F,
                                         0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00 };
    auto third = load(testing::k_vst2_gain);
    // The fourth value, 1.0, and the two stray bytes at the end have no parameter to go to.
    EXPECT_TRUE(third->load_state(longer));
    EXPECT_EQ(third->param_value(0), 0.5);
    EXPECT_EQ(third->param_value(2), 0.5);
    const auto saved = third->save_state();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((*saved)[4], 2) << "the program was set";

    const int set_programs = record.set_program_calls;
    // Empty, a cut tag, a program number one byte short and an unknown tag.
    const std::vector<std::vector<std::uint8_t>> refused = {
        {}, { 'O', 'V', '2' }, { 'O', 'V', '2', 'P', 1, 0, 0 }, { 'O', 'V', '2', 'X', 0, 0, 0, 0 },
    };
    for (const auto& bytes : refused)
        EXPECT_FALSE(third->load_state(bytes)) << bytes.size();
    EXPECT_EQ(record.set_program_calls, set_programs) << "a refused state changes nothing";
    EXPECT_EQ(third->param_value(0), 0.5);
}

TEST_F(Vst2HostTest, ActivationOrderAndProcessorLifetime) {
    auto instance = load(testing::k_vst2_gain);
    ASSERT_TRUE(instance);
    // Drops the opcodes of loading from the log, so the list below is exactly what activation
    // sends.
    record.opcode_count = 0;
    auto processor = instance->activate(44100, 0);
    ASSERT_TRUE(processor.ok());
    EXPECT_EQ(opcodes(), (std::vector<int> { effSetSampleRate, effSetBlockSize, effSetProcessPrecision,
                                             effMainsChanged, effStartProcess }));
    EXPECT_EQ(record.sample_rate, 44100.0f);
    EXPECT_EQ(record.block_size, 1) << "a largest block of 0 is taken as 1";
    EXPECT_EQ(record.host(record.last_effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    EXPECT_EQ(record.host(record.last_effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 1);

    EXPECT_FALSE(instance->deactivate()) << "the processor still lives";
    record.opcode_count = 0;
    processor->reset();
    EXPECT_TRUE(instance->deactivate());
    EXPECT_EQ(opcodes(), (std::vector<int> { effStopProcess, effMainsChanged }));
    EXPECT_TRUE(instance->deactivate());
    EXPECT_EQ(record.opcode_count, 2) << "stopped once";

    // Dropped while its processor lives: the plug-in stays open.
    auto again = instance->activate(48000, 8);
    ASSERT_TRUE(again.ok());
    // Closing is put off while the processor holds on to the plug-in. The block then still passes
    // unchanged, since parameter 0 at 0.5 means a gain of 1.
    instance.reset();
    EXPECT_EQ(record.close_calls, 0);
    Block block(8, 0.5f, 0.25f);
    (*again)->process(block.left, block.right, {}, {}, {});
    EXPECT_EQ(block.left[7], 0.5f);
    EXPECT_EQ(block.right[7], 0.25f);

    auto closed = load(testing::k_vst2_gain);
    record.opcode_count = 0;
    // The processor is a temporary and dies within this statement, before the log is cleared. The
    // two stopping opcodes still appear below, so it is the instance's end that stops the plug-in,
    // and effClose comes last.
    ASSERT_TRUE(closed->activate(48000, 8).ok());
    record.opcode_count = 0;
    closed.reset();
    EXPECT_EQ(opcodes(), (std::vector<int> { effStopProcess, effMainsChanged, effClose }));

    auto none = load(testing::k_vst2_no_process);
    auto refused = none->activate(48000, 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "the plugin cannot process audio");
    EXPECT_TRUE(none->deactivate());
}

TEST_F(Vst2HostTest, OwnChangesReachPollWhileNoProcessorLives) {
    auto instance = load(testing::k_vst2_gain);
    ASSERT_TRUE(instance);
    AEffect* effect = record.last_effect;
    EXPECT_TRUE(instance->poll().empty());

    record.host(effect, audioMasterAutomate, 1, 0, nullptr, 0.5f);
    record.host(effect, audioMasterAutomate, 1, 0, nullptr, 0.875f);
    record.host(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    record.host(effect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    // The two changes of parameter 1 merge into the last value, 0.875. Restart and rescan come
    // before the parameter change, although the change was reported first. Reading empties the
    // list, as the next poll shows.
    EXPECT_EQ(instance->poll(), (std::vector<PluginRequest> { request::Restart {}, request::RescanParams {},
                                                              request::ParamChanged { 1, 0.875 } }));
    EXPECT_TRUE(instance->poll().empty());

    // With a processor alive, the processor hands them over.
    auto processor = instance->activate(48000, 8);
    ASSERT_TRUE(processor.ok());
    record.host(effect, audioMasterAutomate, 0, 0, nullptr, 0.25f);
    EXPECT_TRUE(instance->poll().empty());
    ParamSink sink;
    Block block(8, 0.0f, 0.0f);
    (*processor)->process(block.left, block.right, {}, {}, sink.out());
    EXPECT_EQ(sink.seen, (std::vector<std::pair<std::uint32_t, double>> { { 0, 0.25 } }));

    // A change made on the audio thread, with the lock held elsewhere, waits
    // for a later block.
    Vst2TestRecord& r = record;
    r.automate_in_process = 0.625f;
    sink.seen.clear();
    {
        auto* state = static_cast<Vst2HostState*>(effect->user);
        std::unique_lock lock(state->pending_mutex);
        // This thread holds the lock until the block has been processed, since join comes first.
        // The block needs its own thread because a thread may not try a standard mutex it already
        // holds. A processor that waited for the lock would hang the test here.
        std::thread([&] {
            r.automate_in_process = -1.0f;
            ParamSink inner;
            Block b(8, 0.0f, 0.0f);
            (*processor)->process(b.left, b.right, {}, {}, inner.out());
            EXPECT_TRUE(inner.seen.empty()) << "the processor only tries the lock";
        }).join();
        // Queued by hand while the lock is held; with the lock free again the next block delivers
        // it.
        state->pending.emplace_back(1, 0.625);
    }
    (*processor)->process(block.left, block.right, {}, {}, sink.out());
    EXPECT_EQ(sink.seen, (std::vector<std::pair<std::uint32_t, double>> { { 1, 0.625 } }));
}

// Plug-ins of a common framework set initialDelay once they have processed
// a block and send no audioMasterIOChanged: the host told no one, and such
// a plug-in played late by its whole delay.
TEST(Vst2Latency, ADelaySetInTheFirstBlockIsToldOnceByPoll) {
    auto instance = Vst2Instance::create(
        descriptor(vst2_id_text(testing::k_vst2_late_delay), ORVELLA_TEST_VST2_LATE_DELAY));
    ASSERT_TRUE(instance.ok()) << (instance.ok() ? "" : instance.error().message);
    Vst2Instance& late = **instance;
    EXPECT_EQ(late.latency(), 0u) << "nothing told before it runs";
    auto processor = late.activate(48000, 64);
    ASSERT_TRUE(processor.ok());
    EXPECT_TRUE(late.poll().empty());
    EXPECT_EQ(late.latency(), 0u);

    // The plug-in sets initialDelay at the end of its first block, so 64 frames suffice, long
    // before frame 4800 brings the first delayed sample. Latency then reads 4800, and one poll
    // reports the change; the second block sets the same number and nothing is reported.
    Block block(64, 0.5f, 0.5f);
    (*processor)->process(block.left, block.right, {}, {}, ParamOut());
    EXPECT_EQ(late.latency(), static_cast<std::uint32_t>(testing::k_vst2_late_frames));
    EXPECT_EQ(late.poll(), (std::vector<PluginRequest> { request::LatencyChanged {} }));
    (*processor)->process(block.left, block.right, {}, {}, ParamOut());
    EXPECT_TRUE(late.poll().empty()) << "an unchanged delay is told once";
    processor->reset();
    EXPECT_TRUE(late.deactivate());
}

// ---- processing ---------------------------------------------------------------

TEST_F(Vst2HostTest, BlockHandsOverChangesMidiAndTimeWithoutAllocating) {
    auto instance = load(testing::k_vst2_gain);
    ASSERT_TRUE(instance);
    auto processor = instance->activate(48000, 64);
    ASSERT_TRUE(processor.ok());
    record.automate_in_process = 0.375f;

    std::vector<dsp::MidiEvent> midi;
    // More events than the 512 that pass, at frames 0 to 39 although the block has 32. Event 511
    // is the last to pass and gets its own bytes and frame 1000, so the record's last event shows
    // both the cut and the move to frame 31.
    for (std::uint32_t i = 0; i < 600; ++i)
        midi.push_back({ i % 40, 0x90, static_cast<std::uint8_t>(i % 128), 100 });
    midi[511] = { 1000, 0x80, 60, 0 };
    // The plug-in has parameters 0 to 2. Read as signed 32-bit numbers, the two large ids would be
    // -1 and the lowest value, which a check against the upper end alone would let by. Only the
    // last entry counts: 0.25 * 2 gives a gain of 0.5.
    const ParamChange changes[] = { { 3, 0.5 }, { 0xFFFFFFFFu, 0.5 }, { 0x80000000u, 0.5 }, { 0, 0.25 } };
    Block block(32, 1.0f, -1.0f);
    ParamSink sink;
    // Growth of the sink inside the guarded scope would count against the processor.
    sink.seen.reserve(4);
    PluginTransport transport;
    transport.playing = true;
    transport.sample_position = 96000;
    transport.beat_position = 8.5;
    transport.bar_start_beats = 8.0;
    transport.bar_number = 2;
    transport.tempo = 90.0;
    transport.time_sig_numerator = 6;
    transport.time_sig_denominator = 8;

    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope no_alloc;
        (*processor)->set_transport(transport);
        (*processor)->process(block.left, block.right, changes, midi, sink.out());
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);

    EXPECT_EQ(record.events_seen, 512) << "600 events pass as 512";
    EXPECT_EQ(record.first_type, kVstMidiType);
    EXPECT_EQ(record.first_byte_size, 32);
    EXPECT_EQ(record.first_delta, 0);
    EXPECT_EQ(record.last_delta, 31) << "an event past the block lands on its last frame";
    EXPECT_EQ(std::vector<int>(record.last_midi, record.last_midi + 4), (std::vector<int> { 0x80, 60, 0, 0 }));
    EXPECT_EQ(record.last_frames, 32);
    EXPECT_EQ(record.process_level, kVstProcessLevelRealtime);
    EXPECT_EQ(block.left[0], 0.5f) << "the change applied before the block";
    EXPECT_EQ(record.set_out_of_range, 0) << "ids beyond the plug-in's parameters are not passed on";
    EXPECT_EQ(block.right[31], -0.5f);
    // The change that the plug-in announces from inside its processing call is handed out by the
    // end of the same block.
    EXPECT_EQ(sink.seen, (std::vector<std::pair<std::uint32_t, double>> { { 1, 0.375 } }));

    ASSERT_TRUE(record.time_given);
    const VstTimeInfo& time = record.time;
    EXPECT_EQ(time.samplePos, 96000.0);
    EXPECT_EQ(time.sampleRate, 48000.0);
    EXPECT_EQ(time.ppqPos, 8.5);
    EXPECT_EQ(time.barStartPos, 8.0);
    EXPECT_EQ(time.tempo, 90.0);
    EXPECT_EQ(time.timeSigNumerator, 6);
    EXPECT_EQ(time.timeSigDenominator, 8);
    EXPECT_EQ(time.flags, 0x2E00 | kVstTransportPlaying | kVstTransportChanged);

    // Without events, effProcessEvents is not sent; the position advances
    // by the frames of the block.
    record.automate_in_process = -1.0f;
    const int event_calls = record.event_calls;
    (*processor)->process(block.left, block.right, {}, {}, sink.out());
    EXPECT_EQ(record.event_calls, event_calls);
    // No new transport was set: 96000 + 32 = 96032 is the processor's own count.
    EXPECT_EQ(record.time.samplePos, 96032.0);

    // Zero frames: nothing is called and nothing touched.
    const int calls = record.replacing_calls;
    // One empty channel is enough, though the right one still has 32 frames.
    std::vector<float> empty;
    (*processor)->process(empty, block.right, changes, midi, sink.out());
    EXPECT_EQ(record.replacing_calls, calls);
    EXPECT_EQ(record.event_calls, event_calls);

    (*processor)->set_offline(true);
    (*processor)->process(block.left, block.right, {}, {}, {});
    EXPECT_EQ(record.process_level, kVstProcessLevelOffline);
    EXPECT_EQ(record.host(record.last_effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f),
              kVstProcessLevelOffline);
}

TEST_F(Vst2HostTest, TransportChangedOnlyWhereThePlayingStateFlips) {
    auto instance = load(testing::k_vst2_gain);
    auto processor = instance->activate(48000, 8);
    ASSERT_TRUE(processor.ok());
    const bool playing[] = { false, false, true, true, false, false, true };
    // The two lowest bits tell the story: 2 is playing and 1 is changed. Blocks 2 and 3 end in 3
    // and 2, blocks 4 and 5 in 1 and 0, and the first block is unchanged because the state before
    // it counts as stopped.
    const VstInt32 expected[] = { 0x2E00, 0x2E00, 0x2E03, 0x2E02, 0x2E01, 0x2E00, 0x2E03 };
    Block block(8, 0.0f, 0.0f);
    for (std::size_t i = 0; i < std::size(playing); ++i) {
        PluginTransport transport;
        transport.playing = playing[i];
        (*processor)->set_transport(transport);
        (*processor)->process(block.left, block.right, {}, {}, {});
        EXPECT_EQ(record.time.flags, expected[i]) << "block " << i;
    }
}

TEST_F(Vst2HostTest, ProcessingFunctionAndOutputs) {
    // The accumulating process gets zeroed outputs every block: no build-up.
    auto accumulating = load(testing::k_vst2_accumulating);
    auto processor = accumulating->activate(48000, 8);
    ASSERT_TRUE(processor.ok());
    // The same processor runs three times while the test's buffers are new, so anything carried
    // over could only come from the processor: without clearing, 0.5 from one block plus 0.5 from
    // the next would give 1.0.
    for (int i = 0; i < 3; ++i) {
        Block block(8, 0.5f, 0.25f);
        (*processor)->process(block.left, block.right, {}, {}, {});
        EXPECT_EQ(block.left, std::vector<float>(8, 0.5f)) << "block " << i;
        EXPECT_EQ(block.right, std::vector<float>(8, 0.25f)) << "block " << i;
        // Without a transport the time info is what activation set.
        EXPECT_EQ(record.time.flags, kVstTempoValid | kVstTimeSigValid);
        EXPECT_EQ(record.time.tempo, 120.0);
        EXPECT_EQ(record.time.timeSigNumerator, 4);
        EXPECT_EQ(record.time.timeSigDenominator, 4);
        EXPECT_EQ(record.time.samplePos, 8.0 * i);
    }
    EXPECT_EQ(record.accumulating_calls, 3);
    EXPECT_EQ(record.replacing_calls, 0);

    // Both functions without effFlagsCanReplacing: the accumulating one.
    auto both = load(testing::k_vst2_both);
    auto both_processor = both->activate(48000, 8);
    ASSERT_TRUE(both_processor.ok());
    Block block(8, 1.0f, 1.0f);
    (*both_processor)->process(block.left, block.right, {}, {}, {});
    // The record is shared by the plug-ins of the library, so this is the three calls above plus
    // one.
    EXPECT_EQ(record.accumulating_calls, 4);
    EXPECT_EQ(record.replacing_calls, 0);

    // No outputs: silence on both host channels.
    auto silent = load(testing::k_vst2_no_outputs);
    auto silent_processor = silent->activate(48000, 8);
    ASSERT_TRUE(silent_processor.ok());
    Block loud(8, 1.0f, -1.0f);
    (*silent_processor)->process(loud.left, loud.right, {}, {}, {});
    // The plug-in is still called; the host writes the silence itself, over samples that were 1.0
    // and -1.0.
    EXPECT_EQ(record.replacing_calls, 1);
    EXPECT_EQ(loud.left, std::vector<float>(8, 0.0f));
    EXPECT_EQ(loud.right, std::vector<float>(8, 0.0f));

    // Blocks longer than the largest one are cut to it.
    Block longer(20, 1.0f, 1.0f);
    (*both_processor)->process(longer.left, longer.right, {}, {}, {});
    // This processor was activated for 8 frames, so 12 of the 20 never reach the plug-in.
    EXPECT_EQ(record.last_frames, 8);
    EXPECT_EQ(longer.left[8], 1.0f);
}

// ---- editor -----------------------------------------------------------------

class Vst2EditorTest : public Vst2HostTest {
protected:
    // The server must answer before DISPLAY points to it, and DISPLAY must be set before a plug-in
    // opens an editor. A failed assertion leaves display_ empty, which TearDown accepts.
    void SetUp() override {
        ASSERT_TRUE(server_.error().empty()) << server_.error();
        display_.emplace(server_.display());
        set_host_window_id(0);
        Vst2HostTest::SetUp();
    }
    void TearDown() override {
        display_.reset();
    }

    std::pair<int, int> size_of(std::uintptr_t window) {
        return testing::window_size(server_.display(), static_cast<std::uint32_t>(window));
    }

    // Resizes go out unchecked: the server may take a moment.
    std::pair<int, int> settled_size_of(std::uintptr_t window, std::pair<int, int> expected) {
        std::pair<int, int> size;
        // Stops as soon as the size fits; after 200 tries of 10 ms, about two seconds, the last
        // size seen goes back, so the failed comparison shows it.
        for (int attempt = 0; attempt < 200 && (size = size_of(window)) != expected; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return size;
    }

    testing::Xvfb server_;
    std::optional<testing::DisplayOverride> display_;
};

TEST_F(Vst2EditorTest, EditorOpensInAPluginWindowOfItsRectangle) {
    auto instance = load(testing::k_vst2_gain);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->open_gui("Gain").ok());
    EXPECT_EQ(record.edit_open_calls, 1);
    ASSERT_NE(record.editor_parent, 0u);
    EXPECT_EQ(size_of(record.editor_parent), (std::pair { 640, 480 })) << "no valid rectangle: 640 x 480";
    EXPECT_TRUE(instance->open_gui("Gain").ok());
    EXPECT_EQ(record.edit_open_calls, 1) << "an open editor is not opened twice";

    EXPECT_TRUE(instance->poll().empty());
    EXPECT_EQ(record.edit_idle_calls, 1);
    // The size asked for is applied to the window without showing up among the requests that poll
    // gives.
    record.host(record.last_effect, audioMasterSizeWindow, 321, 123, nullptr, 0.0f);
    EXPECT_TRUE(instance->poll().empty());
    EXPECT_EQ(settled_size_of(record.editor_parent, { 321, 123 }), (std::pair { 321, 123 }));

    const std::uintptr_t first = record.editor_parent;
    instance->close_gui();
    EXPECT_EQ(record.edit_close_calls, 1);
    EXPECT_FALSE(instance->is_gui_open());
    EXPECT_EQ(size_of(first), (std::pair { -1, -1 })) << "window gone";
    instance->close_gui();
    EXPECT_EQ(record.edit_close_calls, 1);

    // A rectangle before opening sizes the window; one that changes while
    // opening resizes it.
    record.rect = { 10, 20, 210, 320 };
    ASSERT_TRUE(instance->open_gui("Gain").ok());
    EXPECT_EQ(size_of(record.editor_parent), (std::pair { 300, 200 }));
    instance->close_gui();
    // The plug-in puts this rectangle in place of the first while it handles effEditOpen, so a
    // window made for 300 x 200 has to follow to 250 x 150.
    record.rect_after_open = { 0, 0, 150, 250 };
    ASSERT_TRUE(instance->open_gui("Gain").ok());
    EXPECT_EQ(settled_size_of(record.editor_parent, { 250, 150 }), (std::pair { 250, 150 }));

    // Dropping the instance closes the editor first.
    const int closes = record.edit_close_calls;
    instance.reset();
    EXPECT_EQ(record.edit_close_calls, closes + 1);
}

TEST_F(Vst2EditorTest, PluginWithoutEditorSaysSo) {
    auto instance = load(testing::k_vst2_accumulating);
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->has_gui());
    auto opened = instance->open_gui("x");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "this plugin has no editor");
    EXPECT_EQ(record.edit_open_calls, 0);
}

TEST_F(Vst2HostTest, EditorWindowThatCannotOpenNeverReachesThePlugin) {
    const char* before = std::getenv("DISPLAY");
    // Copied, because setenv may invalidate the pointer that getenv gave.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("DISPLAY", ":2147483", 1);
    auto instance = load(testing::k_vst2_gain);
    auto opened = instance->open_gui("x");
    // Put back before the first assertion that can leave the test, so a failure does not pass the
    // bad display on to later tests.
    if (saved)
        ::setenv("DISPLAY", saved->c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message.rfind("no X11 display", 0), 0u) << opened.error().message;
    EXPECT_EQ(record.edit_open_calls, 0);
    EXPECT_FALSE(instance->is_gui_open());
}

// ---- scan -----------------------------------------------------------------------

TEST(Vst2VersionText, Table) {
    struct Case {
        std::int32_t version;
        const char* text;
    };
    // Up to 65535 the decimal digits are parted by dots. Larger numbers go by bytes: a zero top
    // byte is left out, otherwise a zero lowest byte is, so 0x00010000 gives 1.0.0 and 0x7F000000
    // gives 127.0.0. Zero and negative numbers give no text.
    const Case cases[] = {
        { 1234, "1.2.3.4" }, { 7, "7" }, { 0, "" }, { -5, "" }, { 65535, "6.5.5.3.5" },
        { 0x01020300, "1.2.3" }, { 0x00010203, "1.2.3" }, { 0x01020304, "1.2.3.4" }, { 0x00010000, "1.0.0" },
        { 0x7F000000, "127.0.0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vst2_version_text(c.version), c.text) << c.version;
}

TEST(Vst2CategoryTags, Table) {
    using Tags = std::vector<std::string>;
    struct Case {
        std::int32_t category;
        bool instrument;
        Tags tags;
    };
    // The instrument flag outweighs the category, so a room effect with it is an instrument only;
    // the synth category needs no flag. Number 12 and categories without a tag of their own fall
    // back to Fx.
    const Case cases[] = {
        { kPlugCategUnknown, false, { "Fx" } }, { kPlugCategEffect, false, { "Fx" } },
        { kPlugCategSynth, false, { "Instrument" } }, { kPlugCategAnalysis, false, { "Fx", "Analyzer" } },
        { kPlugCategMastering, false, { "Fx", "Mastering" } }, { kPlugCategSpacializer, false, { "Fx", "Spatial" } },
        { kPlugCategRoomFx, false, { "Fx", "Reverb" } }, { kPlugCategSurroundFx, false, { "Fx", "Surround" } },
        { kPlugCategRestoration, false, { "Fx", "Restoration" } }, { kPlugCategOfflineProcess, false, { "Fx" } },
        { kPlugCategShell, false, { "Fx" } }, { kPlugCategGenerator, false, { "Generator" } },
        { 12, false, { "Fx" } }, { kPlugCategRoomFx, true, { "Instrument" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vst2_category_tags(c.category, c.instrument), c.tags) << c.category;
}

TEST(Vst2Scan, PlainLibraryNoEntryAndSynthWithoutNames) {
    record_of(ORVELLA_TEST_VST2_PLAIN) = Vst2TestRecord {};
    auto plain = scan_vst2_file(ORVELLA_TEST_VST2_PLAIN);
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    ASSERT_EQ(plain->size(), 1u);
    PluginDescriptor expected;
    expected.format = Format::Vst2;
    expected.id = "4F476169";
    // The effect name is taken although the product name, "Orvella Gain", differs.
    expected.name = "Test Gain";
    expected.vendor = "Orvella tests";
    expected.version = "1.2.3";
    expected.path = ORVELLA_TEST_VST2_PLAIN;
    expected.tags = { "Fx" };
    EXPECT_EQ((*plain)[0], expected);
    EXPECT_EQ(record_of(ORVELLA_TEST_VST2_PLAIN).entry_current_id, 0) << "the scan asks for no id";
    EXPECT_EQ(record_of(ORVELLA_TEST_VST2_PLAIN).close_calls, 1);

    auto none = scan_vst2_file(ORVELLA_TEST_VST2_NO_ENTRY);
    ASSERT_TRUE(none.ok()) << none.error().message;
    // A library without an entry is an empty result for the scan, while loading a plug-in from it
    // is an error.
    EXPECT_TRUE(none->empty());

    auto synth = scan_vst2_file(ORVELLA_TEST_VST2_MAIN_ONLY);
    ASSERT_TRUE(synth.ok()) << synth.error().message;
    ASSERT_EQ(synth->size(), 1u);
    EXPECT_EQ((*synth)[0].name, "orvella_test_vst2_main_only") << "empty names give the file stem";
    EXPECT_TRUE((*synth)[0].instrument) << "effFlagsIsSynth in the effect category";
    EXPECT_EQ((*synth)[0].tags, (std::vector<std::string> { "Instrument" }));

    auto missing = scan_vst2_file("/nonexistent/none.so");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message.rfind("/nonexistent/none.so: ", 0), 0u) << missing.error().message;
}

TEST(Vst2Scan, ShellListsEachPluginAndStopsAfter4097) {
    Vst2TestRecord& record = record_of(ORVELLA_TEST_VST2_SHELL);
    record = Vst2TestRecord {};
    record.shell_count = 3;
    auto found = scan_vst2_file(ORVELLA_TEST_VST2_SHELL);
    ASSERT_TRUE(found.ok()) << found.error().message;
    ASSERT_EQ(found->size(), 3u);
    EXPECT_EQ((*found)[0].id, "53000001");
    // The shell gives "  Shell 0 ", so the blanks are trimmed here too.
    EXPECT_EQ((*found)[0].name, "Shell 0");
    EXPECT_EQ((*found)[1].name, "53000002") << "an empty name gives the id";
    EXPECT_EQ((*found)[2].name, "Shell 2");
    for (const PluginDescriptor& plugin : *found) {
        EXPECT_EQ(plugin.vendor, "Orvella tests");
        EXPECT_EQ(plugin.version, "1.2.3");
        EXPECT_EQ(plugin.tags, (std::vector<std::string> { "Fx" }));
        EXPECT_FALSE(plugin.instrument);
        EXPECT_EQ(plugin.format, Format::Vst2);
    }

    // A shell that never ends its list must not hold the scan; it stops with 4097 plug-ins. The
    // two closes are one per scan, since one shell instance lists them all.
    record.shell_count = -1;
    auto endless = scan_vst2_file(ORVELLA_TEST_VST2_SHELL);
    ASSERT_TRUE(endless.ok());
    EXPECT_EQ(endless->size(), 4097u);
    EXPECT_EQ(record.close_calls, 2);

    // A plug-in of the shell loads by its id, which the entry asks for.
    auto instance = Vst2Instance::create(
        PluginDescriptor { Format::Vst2, (*found)[2].id, "Shell 2", "", "", ORVELLA_TEST_VST2_SHELL, false, {} });
    ASSERT_TRUE(instance.ok()) << instance.error().message;
    // The id taken from the scan, "53000003", goes back to the entry as a number; the library then
    // builds that plug-in instead of the shell.
    EXPECT_EQ(record.entry_current_id, 0x53000003);
}

} // namespace
} // namespace orvella::plugins
