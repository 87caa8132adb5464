/*
 * Runs the VST3 host against a test module built for it, from loading a bundle through creation,
 * activation, state and audio blocks to teardown, scanning and the crash guard. A test sets
 * steering fields in the shared record, drives the host's interface, and reads back the calls and
 * data the module saw. The record is reset for each fixture test, but the module's entry counters
 * are not, so tests compare differences. Instances come before processors, and a processor has to
 * be dropped before its instance can be deactivated. The block tests also check that processing
 * does not allocate.
 */
#include "orvella/plugins/vst3_host.hpp"

#include "vst3/module_access.hpp"
#include "vst3/vst3_module.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;
using namespace vst3;
using testing::Vst3TestModule;
using testing::Vst3TestRecord;

Vst3TestRecord& record_of() { return testing::vst3_record(); }
Vst3TestModule& module_of() { return testing::vst3_module(); }
PluginDescriptor descriptor(std::string id, fs::path path = ORVELLA_TEST_VST3_BUNDLE) {
    return testing::vst3_descriptor(std::move(id), std::move(path));
}

// Creates missing parent folders first. The text is written by its length, so a zero byte inside
// it does not cut it short.
void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Collects the parameter changes a processor reports. The callback is a plain function with a
// context pointer, so out() hands over this object's address: the sink must outlive the processing
// call and stay where it is.
struct ParamSink {
    std::vector<std::pair<std::uint32_t, double>> seen;
    static void call(void* context, std::uint32_t id, double value) noexcept {
        static_cast<ParamSink*>(context)->seen.emplace_back(id, value);
    }
    ParamOut out() { return ParamOut(call, this); }
};

class Vst3HostTest : public ::testing::Test {
protected:
    void SetUp() override { record = Vst3TestRecord {}; }

    // Forgets the calls made during creation, so that a test sees only those it causes itself. A
    // test of the creation order has to call Vst3Instance::create directly. A failure is recorded
    // without stopping the test and gives null, which the caller must check.
    std::unique_ptr<Vst3Instance> create(const char* id) {
        auto instance = Vst3Instance::create(descriptor(id));
        EXPECT_TRUE(instance.ok()) << (instance.ok() ? "" : instance.error().message);
        record.calls.clear();
        return instance.ok() ? std::move(*instance) : nullptr;
    }

    std::unique_ptr<PluginProcessor> activate(Vst3Instance& instance, std::size_t frames = 256) {
        auto processor = instance.activate(48000, frames);
        EXPECT_TRUE(processor.ok()) << (processor.ok() ? "" : processor.error().message);
        return processor.ok() ? std::move(*processor) : nullptr;
    }

    // Looks for the exact text anywhere in the list, so it proves that a call was made but not
    // when or how often.
    bool called(const std::string& call) const {
        return std::find(record.calls.begin(), record.calls.end(), call) != record.calls.end();
    }

    Vst3TestRecord& record = record_of();
};

// ---- modules ------------------------------------------------------------------------

TEST_F(Vst3HostTest, OnePathLoadedTwiceEntersTheModuleOnce) {
    auto& module = module_of();
    // The counters last as long as the process and other tests raise them too, so only the
    // increase from here is compared.
    const int entries = module.module_entry_calls;
    const int factories = module.get_factory_calls;
    auto first = load_vst3_module(ORVELLA_TEST_VST3_BUNDLE);
    // The same bundle spelled with a doubled slash. It must be recognised as the one already
    // loaded, or the module would be entered twice.
    auto second = load_vst3_module(
        fs::path(fs::path(ORVELLA_TEST_VST3_BUNDLE).parent_path().string() + "//OrvellaTest.vst3"));
    ASSERT_TRUE(first.ok()) << first.error().message;
    ASSERT_TRUE(second.ok());
    auto third = load_vst3_module(ORVELLA_TEST_VST3_BUNDLE);
    EXPECT_EQ(*first, *third);
    // Another test in this process may have loaded the bundle already.
    EXPECT_LE(module.module_entry_calls - entries, 1);
    // The factory is fetched once for each entry, so both counters rise by the same amount: 0 if
    // the bundle was loaded before, otherwise 1.
    EXPECT_EQ(module.module_entry_calls - entries, module.get_factory_calls - factories);
    const int settled = module.module_entry_calls;
    (void)load_vst3_module(ORVELLA_TEST_VST3_BUNDLE);
    EXPECT_EQ(module.module_entry_calls, settled);
}

TEST_F(Vst3HostTest, FailedModuleEntryLeavesNothingSoALaterLoadTriesAgain) {
    orvella::testing::TempDir dir;
    const fs::path bundle = dir / "Again.vst3";
    fs::create_directories(bundle / "Contents" / "x86_64-linux");
    // A new bundle path that leads to the same library file. The path has not been loaded yet, so
    // entry is attempted, while the counters and the failure flag are still the ones of the shared
    // module.
    fs::create_symlink(ORVELLA_TEST_VST3_LIBRARY, bundle / "Contents" / "x86_64-linux" / "Again.so");
    auto& module = module_of();
    const int entries = module.module_entry_calls;
    module.module_entry_fails = true;
    auto failed = load_vst3_module(bundle);
    // Cleared before any assertion can leave the test. The fixture does not reset this flag, so it
    // would otherwise make later loads in this process fail.
    module.module_entry_fails = false;
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "ModuleEntry failed");
    ASSERT_TRUE(load_vst3_module(bundle).ok());
    ASSERT_TRUE(load_vst3_module(bundle).ok());
    // Three loads, two entries: the refused one and the one that succeeded. The last load finds
    // the module already there.
    EXPECT_EQ(module.module_entry_calls - entries, 2);
}

TEST(Vst3Modules, BundlesThatCannotRunHereSayWhy) {
    orvella::testing::TempDir dir;
    fs::create_directories(dir / "Win.vst3" / "Contents" / "x86_64-win");
    fs::create_directories(dir / "Empty.vst3" / "Contents" / "x86_64-linux");
    // The length of 8 is given because the text contains a zero byte; built from the literal
    // alone, the string would end after three bytes.
    write_file(dir / "Mz.vst3" / "Contents" / "x86_64-linux" / "Mz.so", std::string("MZ\x90\x00rest", 8));
    write_file(dir / "text.so", "not a library at all");
    struct Case {
        fs::path path;
        std::string starts_with;
    };
    // Two ways of being a Windows plugin are told apart: by the bundle's folders alone, and by the
    // first bytes of a file in the Linux folder. For the other two rows only the path in front of
    // the message is checked, as the reason after it depends on the system's loader. A plain file
    // is named by its own path, without a Contents folder.
    const Case cases[] = {
        { dir / "Win.vst3", "this bundle only holds a Windows plugin, it cannot run on Linux" },
        { dir / "Empty.vst3", (dir / "Empty.vst3" / "Contents" / "x86_64-linux" / "Empty.so").string() + ": " },
        { dir / "Mz.vst3", "this is a Windows plugin, it cannot run on Linux" },
        { dir / "text.so", (dir / "text.so").string() + ": " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto factory = load_vst3_module(c.path);
        ASSERT_FALSE(factory.ok());
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(factory.error().message.rfind(c.starts_with, 0), 0u) << factory.error().message;
    }
}

TEST(Vst3Modules, BundleLibraryIsNamedAfterTheFolderStem) {
    struct Case {
        fs::path bundle;
        std::string library;
    };
    // Only the last extension is removed, so a.b.vst3 gives a.b, and a leading dot does not begin
    // an extension. A byte that is not valid UTF-8 is kept in the folder's name but becomes the
    // replacement character U+FFFD, bytes EF BF BD, in the library's name.
    const Case cases[] = {
        { "/p/Delay.vst3", "/p/Delay.vst3/Contents/x86_64-linux/Delay.so" },
        { "/p/a.b.vst3", "/p/a.b.vst3/Contents/x86_64-linux/a.b.so" },
        { "/p/plain", "/p/plain/Contents/x86_64-linux/plain.so" },
        { "/p/.hidden", "/p/.hidden/Contents/x86_64-linux/.hidden.so" },
        { "/p/Bad\xFF.vst3", "/p/Bad\xFF.vst3/Contents/x86_64-linux/Bad\xEF\xBF\xBD.so" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vst3_library_path(c.bundle).string(), c.library);
}

// ---- creation ------------------------------------------------------------------------

TEST_F(Vst3HostTest, CreationFailuresGiveTheirTextAndReleaseWhatWasMade) {
    struct Case {
        std::string id;
        bool initialize_fails;
        std::string error;
    };
    // The first three ids are one digit short, one digit too long, and of the right length with a
    // character that is not hexadecimal. The fourth is well formed but no class has it, so it gets
    // as far as the factory. The last two fail after objects have been made, once with one object
    // and once with a separate controller.
    const Case cases[] = {
        { "01AB000000000000000000000000000", false, "invalid VST3 class id" },
        { "01AB00000000000000000000000000011", false, "invalid VST3 class id" },
        { "01AB000000000000000000000000000X", false, "invalid VST3 class id" },
        { "01AB0000000000000000000000000077", false, "cannot create the plugin" },
        { testing::single_class, true, "the plugin failed to initialize" },
        { testing::component_class, true, "the plugin failed to initialize" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Taken for each case, so the later comparison shows that this failure left no object
        // behind.
        const int alive = record.objects_alive;
        record.initialize_fails = c.initialize_fails;
        auto instance = Vst3Instance::create(descriptor(c.id));
        ASSERT_FALSE(instance.ok());
        EXPECT_EQ(instance.error().message, c.error);
        EXPECT_EQ(record.objects_alive, alive);
    }
}

TEST_F(Vst3HostTest, OneObjectPluginGivesItsParametersAndTexts) {
    auto instance = create(testing::single_class);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->debug_description(), "Vst3Instance { plugin: Test, .. }");
    const auto params = instance->params();
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].id, 1u);
    EXPECT_EQ(params[0].name, "Gain");
    EXPECT_EQ(params[0].module, "dB");
    EXPECT_EQ(params[0].default_value, 0.5);
    EXPECT_FALSE(params[0].stepped);
    EXPECT_TRUE(params[1].stepped && params[1].hidden && !params[1].read_only);
    // The middle character of the name cannot be converted, so U+FFFD stands in its place and the
    // rest of the name is kept.
    EXPECT_EQ(params[2].name, "M\xEF\xBF\xBDx");
    EXPECT_TRUE(params[2].read_only && !params[2].hidden);
    // The known values start out as the controller's own, before anything has been set by the
    // host.
    EXPECT_EQ(instance->known_values(), (std::map<std::uint32_t, double> { { 1, 0.5 }, { 2, 0.0 }, { 3, 0.25 } }));

    // The module gives the number alone, the unit in the parameter's info,
    // as most plug-ins do: the text shows both. A value past the normalized
    // 0 to 1 is not asked of it: a stored 7 was, before it was held.
    const struct {
        std::uint32_t id;
        double value;
        std::optional<std::string> text;
    } texts[] = {
        { 1, 0.25, "0.25 dB" }, { 1, 0.0, "0.00 dB" }, { 1, 1.0, "1.00 dB" },
        { 2, 0.25, std::nullopt }, { 1, 7.0, std::nullopt }, { 1, -0.5, std::nullopt },
    };
    for (const auto& t : texts)
        EXPECT_EQ(instance->value_text(t.id, t.value), t.text) << t.id << " at " << t.value;
    instance->set_param(1, 0.75);
    EXPECT_EQ(instance->param_value(1), 0.75);
    EXPECT_EQ(instance->known_values().at(1), 0.75);
    // Changed after creation and still seen, so the latency is asked of the plug-in and not
    // remembered from the start.
    record.latency = 64;
    EXPECT_EQ(instance->latency(), 64u);

    // Parameter infos count from 0, so the second one, id 2, now fails. It is left out and the
    // others close up, which puts id 3 at index 1: an index in this list is not the plug-in's own
    // index.
    record.info_fails_index = 1;
    const auto fewer = instance->params();
    ASSERT_EQ(fewer.size(), 2u);
    EXPECT_EQ(fewer[1].id, 3u);
}

TEST_F(Vst3HostTest, SeparateControllerIsConnectedAndGivenTheComponentState) {
    record.component_state = { 4, 5, 6, 7 };
    // Created without the fixture's helper, which would clear the very calls compared here.
    auto made = Vst3Instance::create(descriptor(testing::component_class));
    ASSERT_TRUE(made.ok());
    // Both halves are initialized before they are connected, and connected in both directions. The
    // component's state is handed to the controller last, so that its values agree with the
    // processor from the start.
    const std::vector<std::string> expected {
        "component.initialize", "controller.initialize", "component.connect", "controller.connect",
        "controller.setComponentHandler", "component.getState", "controller.setComponentState",
    };
    EXPECT_EQ(record.calls, expected);
    EXPECT_EQ(record.controller_component_state, (std::vector<std::uint8_t> { 4, 5, 6, 7 }));
    EXPECT_EQ((*made)->params().size(), 3u);

    record.calls.clear();
    const int alive = record.objects_alive;
    made->reset();
    // Teardown undoes the connection before either half is terminated, and the controller goes
    // before the component. The component handler is taken back after the controller has been
    // terminated.
    const std::vector<std::string> teardown {
        "component.disconnect", "controller.disconnect", "controller.terminate",
        "controller.setComponentHandler none", "component.terminate",
    };
    EXPECT_EQ(record.calls, teardown);
    EXPECT_EQ(record.objects_alive, alive - 2) << "component and controller are released";
}

TEST_F(Vst3HostTest, WithoutACreatableControllerThereAreNoParameters) {
    auto instance = create(testing::no_controller_class);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->params().empty());
    EXPECT_EQ(instance->param_value(1), std::nullopt);
    EXPECT_EQ(instance->value_text(1, 0.5), std::nullopt);
    // With no controller to tell, the value is still remembered, so known_values() has it although
    // param_value() gives nothing.
    instance->set_param(1, 0.5);
    EXPECT_EQ(instance->known_values().at(1), 0.5);
    EXPECT_FALSE(called("controller.setParamNormalized 1"));
    EXPECT_FALSE(instance->has_gui());
}

// ---- activation --------------------------------------------------------------------

TEST_F(Vst3HostTest, SidechainBusIsActivatedUntilSwitchedOff) {
    auto instance = create(testing::single_class);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->has_sidechain());
    // A block size of 0 is raised to 1 before the plug-in hears of it, as the setup check below
    // shows.
    auto processor = activate(*instance, 0);
    ASSERT_TRUE(processor);
    for (const char* call : { "component.activateBus audio in 0 on", "component.activateBus audio in 1 on",
                              "component.activateBus audio out 0 on", "component.activateBus event in 0 on",
                              "component.setActive on" })
        EXPECT_TRUE(called(call)) << call;
    EXPECT_EQ(record.arranged_inputs, (std::vector<SpeakerArrangement> { kStereo, kStereo }));
    EXPECT_EQ(record.arranged_outputs, (std::vector<SpeakerArrangement> { kStereo }));
    EXPECT_EQ(record.setup.processMode, kRealtime);
    EXPECT_EQ(record.setup.symbolicSampleSize, kSample32);
    EXPECT_EQ(record.setup.maxSamplesPerBlock, 1);
    EXPECT_EQ(record.setup.sampleRate, 48000.0);

    // Deactivation is refused while a processor exists, because that processor could still call
    // into the component. The plug-in is not touched until the processor is gone.
    EXPECT_FALSE(instance->deactivate()) << "the processor still lives";
    EXPECT_FALSE(called("component.setActive off"));
    processor.reset();
    // Processing is switched on by the first block and not by activation. No block has run here,
    // so there is nothing to switch off.
    EXPECT_EQ(record.set_processing_false, 0) << "a processor that never ran is not stopped";
    EXPECT_TRUE(instance->deactivate());
    EXPECT_TRUE(called("component.setActive off"));
    // With the list cleared, the second deactivation can be seen to succeed without calling the
    // plug-in again.
    record.calls.clear();
    EXPECT_TRUE(instance->deactivate());
    EXPECT_FALSE(called("component.setActive off"));

    // Switching the sidechain off turns its bus off but keeps its place: both inputs are still
    // arranged as stereo, so the number and order of buses stay the same for the plug-in.
    instance->set_sidechain_active(false);
    processor = activate(*instance);
    EXPECT_TRUE(called("component.activateBus audio in 0 on"));
    EXPECT_TRUE(called("component.activateBus audio in 1 off"));
    EXPECT_EQ(record.arranged_inputs, (std::vector<SpeakerArrangement> { kStereo, kStereo }));
}

TEST_F(Vst3HostTest, ActivationFailuresLeaveTheInstanceReadyToTryAgain) {
    auto instance = create(testing::component_class);
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->has_sidechain());
    struct Case {
        bool setup_fails;
        bool activate_fails;
        std::string error;
    };
    const Case cases[] = {
        { true, false, "the plugin refused the audio format" },
        { false, true, "the plugin failed to activate" },
    };
    // The two failures come at different steps, the audio format and then the activation itself.
    // The same instance is used for both cases and for the success after them, so a leftover from
    // either would show up later.
    for (const auto& c : cases) {
        record.setup_fails = c.setup_fails;
        record.activate_fails = c.activate_fails;
        auto processor = instance->activate(44100, 128);
        ASSERT_FALSE(processor.ok());
        EXPECT_EQ(processor.error().message, c.error);
        EXPECT_TRUE(instance->deactivate());
    }
    record.setup_fails = record.activate_fails = false;
    EXPECT_TRUE(activate(*instance));
}

// ---- state -----------------------------------------------------------------------------

TEST_F(Vst3HostTest, OneObjectStateIsTheHeaderAndTheComponentBytes) {
    auto instance = create(testing::single_class);
    ASSERT_TRUE(instance);
    const auto blob = instance->save_state();
    ASSERT_TRUE(blob);
    // The blob begins with the magic K V 3 and a zero, followed by the length of the component's
    // state as four bytes, lowest first. Here 3, 0, 0, 0 announces the bytes 1, 2, 3.
    EXPECT_EQ(*blob, (std::vector<std::uint8_t> { 'K', 'V', '3', 0, 3, 0, 0, 0, 1, 2, 3 }));
    record.calls.clear();
    // The length of 2 ends the component's state after 9, 9. The 5 behind it belongs to the
    // controller's part, which one object does not have, so it is accepted and ignored.
    EXPECT_TRUE(instance->load_state(std::vector<std::uint8_t> { 'K', 'V', '3', 0, 2, 0, 0, 0, 9, 9, 5 }));
    EXPECT_EQ(record.calls, (std::vector<std::string> { "component.setState" }));
    EXPECT_EQ(record.loaded_component_state, (std::vector<std::uint8_t> { 9, 9 }));
}

TEST_F(Vst3HostTest, BrokenStateIsRefusedWithoutCallingThePlugin) {
    auto instance = create(testing::component_class);
    ASSERT_TRUE(instance);
    // The header is judged before the plug-in is called, so a refused blob leaves its present
    // state alone. The short body announces 4 bytes and holds 3. The last length is the largest
    // 32-bit value: added to the 8 bytes of the header in 32 bits it would wrap round to 7 and
    // seem to fit.
    const std::vector<std::vector<std::uint8_t>> cases {
        { 'K', 'V', '3', 0, 0, 0, 0 },                  // 7 bytes
        { 'K', 'V', '2', 0, 0, 0, 0, 0 },               // another magic
        { 'K', 'V', '3', 1, 0, 0, 0, 0 },               // magic without its zero
        { 'K', 'V', '3', 0, 4, 0, 0, 0, 1, 2, 3 },      // a short body
        { 'K', 'V', '3', 0, 0xFF, 0xFF, 0xFF, 0xFF },   // a huge length
    };
    for (const auto& state : cases) {
        EXPECT_FALSE(instance->load_state(state));
        EXPECT_TRUE(record.calls.empty());
    }
}

TEST_F(Vst3HostTest, SeparateControllerStateRoundTrips) {
    auto instance = create(testing::component_class);
    ASSERT_TRUE(instance);
    const auto blob = instance->save_state();
    ASSERT_TRUE(blob);
    // The controller's state follows the component's with no length of its own: whatever lies
    // behind the first 3 bytes, here 9 and 8, is the controller's.
    EXPECT_EQ(*blob, (std::vector<std::uint8_t> { 'K', 'V', '3', 0, 3, 0, 0, 0, 1, 2, 3, 9, 8 }));
    record.calls.clear();
    ASSERT_TRUE(instance->load_state(*blob));
    // The controller is given the component's state before its own, so that its own state has the
    // last word.
    const std::vector<std::string> expected { "component.setState", "controller.setComponentState",
                                              "controller.setState" };
    EXPECT_EQ(record.calls, expected);
    EXPECT_EQ(record.loaded_component_state, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(record.controller_component_state, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(record.loaded_controller_state, (std::vector<std::uint8_t> { 9, 8 }));

    record.calls.clear();
    // When the component refuses its state, loading ends there and the controller gets neither
    // part. The two halves are not left with states from different blobs.
    record.set_state_fails = true;
    EXPECT_FALSE(instance->load_state(*blob));
    EXPECT_EQ(record.calls, (std::vector<std::string> { "component.setState" }));
}

// ---- teardown --------------------------------------------------------------------------

TEST_F(Vst3HostTest, DroppingTheInstanceWhileItsProcessorLivesTerminatesNothing) {
    // The processor outlives the instance here. Terminating the plug-in would pull it from under
    // the processor, so the instance makes no calls and leaves the objects alive.
    auto instance = create(testing::single_class);
    ASSERT_TRUE(instance);
    auto processor = activate(*instance);
    ASSERT_TRUE(processor);
    const int alive = record.objects_alive;
    record.calls.clear();
    instance.reset();
    EXPECT_EQ(record.terminate_calls, 0);
    EXPECT_TRUE(record.calls.empty());
    EXPECT_EQ(record.objects_alive, alive);

    std::vector<float> left(64, 1.0f), right(64, 2.0f);
    // The processor still works without its instance: 1.0 times the module's gain of 2 gives 2.0.
    // Dropping it later stops processing, but the objects remain, as no one is left to terminate
    // them.
    processor->process(left, right, {}, {}, {});
    EXPECT_EQ(record.process_calls, 1);
    EXPECT_EQ(left[0], 2.0f);
    processor.reset();
    EXPECT_EQ(record.set_processing_false, 1);
    EXPECT_EQ(record.objects_alive, alive) << "the plug-in stays for good";
}

// ---- blocks ------------------------------------------------------------------------------

class Vst3BlockTest : public Vst3HostTest {
protected:
    void SetUp() override {
        Vst3HostTest::SetUp();
        instance = create(testing::single_class);
        ASSERT_TRUE(instance);
        processor = activate(*instance);
        ASSERT_TRUE(processor);
        // Room is made beforehand because the sink is filled while blocks run, where an allocation
        // would count as a violation. More than 64 changes in one test would need a larger
        // reserve.
        sink.seen.reserve(64);
    }

    // Processes one block of constant input, 1.0 on the left and 2.0 on the right, so the module's
    // gain of 2 gives 2.0 and 4.0. The buffers are filled before the allocation check begins,
    // since resizing them may allocate. The violation count is compared with its earlier value, so
    // violations from before this block do not matter.
    void run(std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> midi, std::size_t frames = 256) {
        left.assign(frames, 1.0f);
        right.assign(frames, 2.0f);
        rt::NoAllocScope no_alloc;
        const auto before = rt::thread_allocation_violations();
        processor->process(left, right, changes, midi, sink.out());
        EXPECT_EQ(rt::thread_allocation_violations(), before);
    }

    std::unique_ptr<Vst3Instance> instance;
    // Declared after the instance and so destroyed before it, which lets the instance deactivate
    // and terminate the plug-in normally.
    std::unique_ptr<PluginProcessor> processor;
    std::vector<float> left, right;
    ParamSink sink;
};

TEST_F(Vst3BlockTest, NoteEventsMatchTheEventRecordByteForByte) {
    // Six messages give three events. They keep the order in which they came in and not the order
    // of their times, so the first message, moved from frame 300 to the last frame 255, is still
    // event 0.
    const dsp::MidiEvent midi[] = {
        { 300, 0x93, 60, 127 },  // beyond the block: the last frame
        { 10, 0x90, 61, 0 },     // velocity 0 is a note-off
        { 20, 0x85, 62, 99 },
        { 30, 0xC0, 5, 0 },      // program change: ignored
        { 40, 0xA0, 60, 10 },    // poly pressure: ignored
        { 50, 0x7F, 1, 1 },      // running data: ignored
    };
    run({}, midi);
    ASSERT_EQ(record.event_count, 3);

    // A run of bytes expected at an offset within one event. Only the listed runs are compared;
    // bytes that no run covers, such as the padding at offset 20, may hold anything.
    struct Bytes {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    const auto f32 = [](float value) {
        std::vector<std::uint8_t> out(4);
        std::memcpy(out.data(), &value, 4);
        return out;
    };
    const std::vector<std::uint8_t> minus_one { 0xFF, 0xFF, 0xFF, 0xFF };
    const std::vector<std::uint8_t> zero4 { 0, 0, 0, 0 };
    // Offset 0 holds the bus and 4 the frame, 8 the musical position, 16 the flags and 18 the
    // type, where 0 is a note-on. From 24 come channel 3 and pitch 60 as 16-bit numbers, then
    // tuning, velocity 127 / 127 = 1.0, length, and a note id of -1 for none.
    const std::vector<Bytes> note_on {
        { 0, { 0, 0, 0, 0, 255, 0, 0, 0 } }, { 8, std::vector<std::uint8_t>(8, 0) }, { 16, { 1, 0, 0, 0 } },
        { 24, { 3, 0, 60, 0 } }, { 28, zero4 }, { 32, f32(1.0f) }, { 36, zero4 }, { 40, minus_one },
    };
    // Type 1 at offset 18 shows that a note-on with velocity 0 was turned into a note-off. A
    // note-off is laid out differently: the velocity is at 28, the note id at 32 and the tuning at
    // 36.
    const std::vector<Bytes> note_off_61 {
        { 0, { 0, 0, 0, 0, 10, 0, 0, 0 } }, { 8, std::vector<std::uint8_t>(8, 0) }, { 16, { 1, 0, 1, 0 } },
        { 24, { 0, 0, 61, 0 } }, { 28, zero4 }, { 32, minus_one }, { 36, zero4 },
    };
    // The release velocity of 99 is not passed on: the four bytes at 28 are zero.
    const std::vector<Bytes> note_off_62 {
        { 4, { 20, 0, 0, 0 } }, { 16, { 1, 0, 1, 0 } }, { 24, { 5, 0, 62, 0 } }, { 28, zero4 }, { 32, minus_one },
    };
    const std::vector<Bytes>* expected[] = { &note_on, &note_off_61, &note_off_62 };
    for (int e = 0; e < 3; ++e)
        for (const auto& part : *expected[e]) {
            SCOPED_TRACE(::testing::Message() << "event " << e << " offset " << part.offset);
            EXPECT_EQ(std::vector<std::uint8_t>(record.events[e] + part.offset,
                                                record.events[e] + part.offset + part.bytes.size()),
                      part.bytes);
        }

    // A velocity in the middle shows that the scale is division by 127. The event is again number
    // 0, so the list of the previous block was emptied.
    const dsp::MidiEvent velocity[] = { { 0, 0x90, 60, 64 } };
    run({}, velocity);
    float seen = 0.0f;
    std::memcpy(&seen, record.events[0] + 32, 4);
    EXPECT_EQ(seen, 64.0f / 127.0f);
}

TEST_F(Vst3BlockTest, ControllersBecomeParameterPointsOnlyThroughTheMapping) {
    struct Case {
        dsp::MidiEvent midi;
        bool mapped;
        std::uint32_t id;
        std::int32_t offset;
        double value;
    };
    // Values are scaled to the range 0 to 1. Pitch bend joins two 7-bit halves with the low one
    // first, so 0x00, 0x40 is 0x40 * 128 = 8192 out of 16383. Channel pressure has its value in
    // the first data byte. The channel takes part in the mapping, so the same controller on
    // another channel gives nothing, and frame 900 is held to the last frame, 255.
    const Case cases[] = {
        { { 12, 0xB2, 7, 100 }, true, 2, 12, 100 / 127.0 },
        { { 12, 0xB1, 7, 100 }, false, 0, 0, 0.0 },     // channel 1: not mapped
        { { 12, 0xB2, 8, 100 }, false, 0, 0, 0.0 },     // controller 8: not mapped
        { { 5, 0xE0, 0x7F, 0x7F }, true, 3, 5, 1.0 },   // pitch bend at the top
        { { 5, 0xE0, 0x00, 0x40 }, true, 3, 5, 8192 / 16383.0 },
        { { 0, 0xE0, 0x00, 0x00 }, true, 3, 0, 0.0 },
        { { 900, 0xD0, 64, 0 }, true, 1, 255, 64 / 127.0 },  // channel pressure
        { { 1, 0xD1, 64, 0 }, false, 0, 0, 0.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.midi.status) << " " << int(c.midi.data1));
        const dsp::MidiEvent midi[] = { c.midi };
        run({}, midi);
        // Neither kind of message turns into an event: a mapped one becomes a parameter point and
        // an unmapped one is dropped.
        EXPECT_EQ(record.event_count, 0);
        ASSERT_EQ(record.queue_count, c.mapped ? 1 : 0);
        if (!c.mapped)
            continue;
        EXPECT_EQ(record.queues[0].id, c.id);
        ASSERT_EQ(record.queues[0].count, 1);
        EXPECT_EQ(record.queues[0].offsets[0], c.offset);
        EXPECT_EQ(record.queues[0].values[0], c.value);
    }
}

TEST_F(Vst3BlockTest, HostChangesLeaveOnePointPerParameter) {
    // Parameter 1 is changed twice. Its later value, 0.75, replaces the first one at frame 0, and
    // its queue keeps the place of its first appearance, before parameter 2.
    const ParamChange changes[] = { { 1, 0.25 }, { 2, 0.5 }, { 1, 0.75 } };
    const dsp::MidiEvent midi[] = { { 9, 0xB2, 7, 127 } };
    run(changes, midi);
    ASSERT_EQ(record.queue_count, 2);
    EXPECT_EQ(record.queues[0].id, 1u);
    ASSERT_EQ(record.queues[0].count, 1);
    EXPECT_EQ(record.queues[0].offsets[0], 0);
    EXPECT_EQ(record.queues[0].values[0], 0.75);
    // The mapped controller joins the host's queue of the same parameter.
    EXPECT_EQ(record.queues[1].id, 2u);
    // The host's 0.5 comes first at frame 0 and the controller's 127 / 127 = 1.0 follows at frame
    // 9. A second queue for the same parameter would leave the plug-in with two competing lists.
    ASSERT_EQ(record.queues[1].count, 2);
    EXPECT_EQ(record.queues[1].values[0], 0.5);
    EXPECT_EQ(record.queues[1].offsets[1], 9);
    EXPECT_EQ(record.queues[1].values[1], 1.0);

    run({}, {});
    EXPECT_EQ(record.queue_count, 0) << "each block starts with empty lists";
}

TEST_F(Vst3BlockTest, PluginChangesAreReportedOncePerParameterEvenWhenProcessFails) {
    // Parameter 5 has two points in the block, at frames 0 and 10. Only the later one, 0.3, is
    // reported, so the host gets the value the block ended with.
    record.out_changes[0] = { 5, 0, 0.1 };
    record.out_changes[1] = { 5, 10, 0.3 };
    record.out_changes[2] = { 6, 0, 0.7 };
    record.out_change_count = 3;
    run({}, {});
    using Seen = std::vector<std::pair<std::uint32_t, double>>;
    EXPECT_EQ(sink.seen, (Seen { { 5, 0.3 }, { 6, 0.7 } }));
    EXPECT_EQ(left[0], 2.0f);
    EXPECT_EQ(right[0], 4.0f);

    // The sink gathers over blocks, so it is emptied to show that the failing block reports the
    // changes by itself.
    sink.seen.clear();
    record.process_fails = true;
    run({}, {});
    EXPECT_EQ(sink.seen, (Seen { { 5, 0.3 }, { 6, 0.7 } }));
    EXPECT_EQ(left[0], 1.0f) << "a failed block leaves the dry input";
    EXPECT_EQ(right[0], 2.0f);
}

TEST_F(Vst3BlockTest, SidechainIsClearedOnceWhenItStopsFeeding) {
    std::vector<float> sc_left(256, 0.5f), sc_right(256, 0.25f);
    left.assign(256, 1.0f);
    right.assign(256, 2.0f);
    processor->process_sidechain(left, right, { sc_left, sc_right }, {}, {}, sink.out());
    EXPECT_EQ(record.num_inputs, 2);
    EXPECT_EQ(record.sidechain_channels, 2);
    EXPECT_EQ(record.sidechain_first, 0.5f);
    // The module adds the sidechain to its amplified input: 1.0 * 2 + 0.5 = 2.5 on the left and
    // 2.0 * 2 + 0.25 = 4.25 on the right.
    EXPECT_EQ(left[10], 2.5f);
    EXPECT_EQ(right[10], 4.25f);

    record.scribble_sidechain = true;  // the plug-in writes into its sidechain input
    // The first block without a sidechain clears the old samples, so the plug-in sees silence and
    // then writes its 7. The next block does not clear again, so that 7 is still there.
    run({}, {});
    EXPECT_TRUE(record.sidechain_silent);
    run({}, {});
    EXPECT_EQ(record.sidechain_first, 7.0f) << "a sidechain cleared once is not cleared again";
}

TEST_F(Vst3BlockTest, EmptyBlocksCallNothing) {
    std::vector<float> some(16, 1.0f);
    // One empty side is enough to skip the block. Processing is not even switched on, which
    // happens at the first block that has frames.
    processor->process(std::span<float>(), some, {}, {}, {});
    processor->process(some, std::span<float>(), {}, {}, {});
    EXPECT_EQ(record.process_calls, 0);
    EXPECT_EQ(record.set_processing_true, 0);
    EXPECT_EQ(some[0], 1.0f);
    // The processor was activated for 256 frames and is given 300. Only the first 256 are
    // processed, so frame 255 is doubled and frame 256 keeps its input.
    run({}, {}, 300);
    EXPECT_EQ(record.num_samples, 256) << "never more than the largest block";
    EXPECT_EQ(record.set_processing_true, 1);
    EXPECT_EQ(left[255], 2.0f);
    EXPECT_EQ(left[256], 1.0f);
}

TEST_F(Vst3BlockTest, ContextFollowsTheTransportAndCountsFrames) {
    // No transport has been set, so the defaults apply: 120 beats per minute, not playing, and a
    // position that counts the frames processed so far. The context describes the start of a
    // block, hence 0 first and 100 for the second.
    run({}, {}, 100);
    EXPECT_EQ(record.context.state, context::kTempoValid);
    EXPECT_EQ(record.context.sampleRate, 48000.0);
    EXPECT_EQ(record.context.tempo, 120.0);
    EXPECT_EQ(record.context.timeSigNumerator, 4);
    EXPECT_EQ(record.context.projectTimeSamples, 0);
    run({}, {}, 100);
    EXPECT_EQ(record.context.projectTimeSamples, 100);

    PluginTransport transport;
    transport.playing = true;
    transport.sample_position = 96000;
    transport.beat_position = 4.5;
    transport.bar_start_beats = 4.0;
    transport.tempo = 90.0;
    transport.time_sig_numerator = 7;
    transport.time_sig_denominator = 8;
    processor->set_transport(transport);
    run({}, {}, 64);
    // In the VST3 context, 0x2 means playing. The rest mark fields as valid: 0x200 the musical
    // position, 0x400 the tempo, 0x800 the bar position and 0x2000 the time signature.
    EXPECT_EQ(record.context.state, 0x2E02u);
    EXPECT_EQ(record.context.projectTimeSamples, 96000);
    EXPECT_EQ(record.context.projectTimeMusic, 4.5);
    EXPECT_EQ(record.context.barPositionMusic, 4.0);
    EXPECT_EQ(record.context.tempo, 90.0);
    EXPECT_EQ(record.context.timeSigNumerator, 7);
    EXPECT_EQ(record.context.timeSigDenominator, 8);
    // No new transport is given, so the position moves on by the last block, 96000 + 64. The
    // continuous count ignores the jump and adds up all earlier blocks: 100 + 100 + 64 = 264.
    run({}, {}, 64);
    EXPECT_EQ(record.context.projectTimeSamples, 96064);
    EXPECT_EQ(record.context.continousTimeSamples, 264);
}

TEST_F(Vst3HostTest, OutputChannelsTheyKeptDecideWhatTheHostHears) {
    struct Case {
        SpeakerArrangement kept;
        int process_calls;
        float left, right;
    };
    // Each set bit of an arrangement is one speaker, so 0x7 has three channels. The input is 1.0
    // and 3.0, which makes 2.0 and 6.0 after the gain; 2.0 on both sides therefore comes from the
    // left channel alone. Without an output channel the input stays as it was.
    const Case cases[] = {
        { 0x1, 1, 2.0f, 2.0f },  // one channel goes to both sides
        { 0x7, 1, 2.0f, 6.0f },  // a third channel is not used
        { 0x0, 0, 1.0f, 3.0f },  // no output channel: nothing is called
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // Reset for each case, as the counts would otherwise add up. The previous case's processor
        // and instance are already gone, since both are local to the loop body.
        record = Vst3TestRecord {};
        // A plug-in may refuse the stereo arrangement. Activation still succeeds and goes on with
        // the output the plug-in kept.
        record.refuse_arrangements = true;
        record.own_output = c.kept;
        auto instance = create(testing::component_class);
        ASSERT_TRUE(instance);
        auto processor = activate(*instance);
        ASSERT_TRUE(processor);
        std::vector<float> left(32, 1.0f), right(32, 3.0f);
        processor->process(left, right, {}, {}, {});
        EXPECT_EQ(record.process_calls, c.process_calls);
        EXPECT_EQ(left[5], c.left);
        EXPECT_EQ(right[5], c.right);
    }
}

// ---- scan --------------------------------------------------------------------------------

TEST(Vst3Scan, ListsTheAudioClassesWithTheirCategoriesAsTags) {
    auto found = scan_vst3_module(ORVELLA_TEST_VST3_BUNDLE);
    ASSERT_TRUE(found.ok()) << found.error().message;
    struct Expected {
        std::string id;
        std::string name;
        bool instrument;
        std::vector<std::string> tags;
    };
    // Ids come out in upper case, also for the class that the test's own constant spells in lower
    // case. An empty part of the category text is kept as an empty tag.
    const Expected expected[] = {
        { "01AB0000000000000000000000000001", "Single", false, { "Fx", "EQ" } },
        { "01AB0000000000000000000000000002", "Split", true, { "Instrument", "Synth" } },
        { "01AB0000000000000000000000000004", "Lonely", false, { "Fx", "" } },
        { "01AB0000000000000000000000000005", "Crasher", false, { "Fx" } },
    };
    ASSERT_EQ(found->size(), std::size(expected)) << "the controller class is no plug-in";
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const auto& d = (*found)[k];
        SCOPED_TRACE(d.id);
        EXPECT_EQ(d.format, Format::Vst3);
        EXPECT_EQ(d.id, expected[k].id);
        EXPECT_EQ(d.name, expected[k].name);
        EXPECT_EQ(d.vendor, "Orvella Tests");
        EXPECT_EQ(d.version, "1.0.0");
        EXPECT_EQ(d.path, fs::path(ORVELLA_TEST_VST3_BUNDLE));
        EXPECT_EQ(d.instrument, expected[k].instrument);
        EXPECT_EQ(d.tags, expected[k].tags);
    }
    // What the scan lists, an instance can be made from.
    EXPECT_TRUE(Vst3Instance::create((*found)[0]).ok());
}

TEST(Vst3Scan, FirstGenerationFactoryGivesTheFactoryVendorAndOneEmptyTag) {
    auto found = scan_vst3_module(ORVELLA_TEST_VST3_PLAIN_BUNDLE);
    ASSERT_TRUE(found.ok()) << found.error().message;
    ASSERT_EQ(found->size(), 1u);
    const auto& d = (*found)[0];
    EXPECT_EQ(d.id, "01AB0000000000000000000000000002");
    // The name takes up all 64 characters of its field with no terminating zero, so reading it
    // must stop at the field's end.
    EXPECT_EQ(d.name, std::string(64, 'N')) << "a name filling its field is kept whole";
    EXPECT_EQ(d.vendor, "Orvella Tests");
    EXPECT_EQ(d.version, "");
    // The factory gives no categories for its classes, and splitting an empty text leaves one
    // empty tag, not an empty list.
    EXPECT_EQ(d.tags, std::vector<std::string> { "" });
    EXPECT_FALSE(d.instrument);

    // The bundle does not exist, yet the message names the library that was looked for inside it,
    // worked out from the path alone.
    auto missing = scan_vst3_module("/nonexistent/Nothing.vst3");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message.rfind("/nonexistent/Nothing.vst3/Contents/x86_64-linux/Nothing.so: ", 0), 0u);
}

// ---- crash guard -------------------------------------------------------------------------

TEST_F(Vst3HostTest, PluginThatEndsTheProgramWhileLoadingIsRefusedNextTime) {
    orvella::testing::TempDir dir;
    const auto crasher = descriptor(testing::crashing_class);
    // The block runs in a child process. What it changes in memory is lost to this one, and only
    // files in the shared temporary folder carry over.
    EXPECT_DEATH(
        {
            check_crashed_plugins(dir.path());
            auto guard = guard_plugin_load(crasher);
            (void)Vst3Instance::create(crasher);
        },
        "");
    EXPECT_TRUE(fs::exists(dir / "plugin-loading"));
    // This process reads the folder for itself here. The check gives the plug-in's name, and only
    // after it is the descriptor asked about.
    EXPECT_EQ(check_crashed_plugins(dir.path()), "Test");
    EXPECT_TRUE(is_crashed(crasher));
}

} // namespace
} // namespace orvella::plugins
