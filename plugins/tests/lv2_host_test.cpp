/*
 * Checks how the host finds, loads and runs LV2 plug-ins, from the shared lilv world to blocks
 * with parameters, MIDI and worker requests. World tests that need or leave a special process
 * state run in the child process of a death test. Instance tests go through load_lv2, activate and
 * run_block, then compare the channels, the parameter values and what the probe wrote into the
 * shared record. A processor must be dropped before its instance can be deactivated, while
 * parameter values stay with the instance. Tests of installed plug-ins are skipped when their
 * bundle is missing.
 */
#include "orvella/plugins/lv2_host.hpp"

#include "lv2/lv2_fixture.hpp"
#include "lv2/lv2_shared.hpp"
#include "lv2/lv2_processor.hpp"
#include "lv2/lv2_world.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <thread>

namespace orvella::plugins {
namespace {

using namespace testing;

class Lv2HostTest : public ::testing::Test {
protected:
    // The record serves the whole program, so exact counts such as one creation hold only from a
    // fresh start.
    void SetUp() override { reset_lv2_record(); }
    // Getting the record also maps the bundle's library for good, before a test creates any
    // instance.
    Lv2TestRecord& record = lv2_record();
};

// Gives null after noting the failure, so callers assert on the result before they use it.
std::unique_ptr<PluginProcessor> activate(PluginInstance& instance, std::uint32_t rate = 48000,
                                          std::size_t frames = 256) {
    auto processor = instance.activate(rate, frames);
    EXPECT_TRUE(processor.ok()) << (processor.ok() ? "" : processor.error().message);
    return processor.ok() ? std::move(*processor) : nullptr;
}

// Processes one block in place under the rule of the audio thread: no memory may be allocated. The
// other helpers and tests play their blocks through here, so they all check it.
void run(PluginProcessor& processor, std::span<float> left, std::span<float> right,
         std::span<const ParamChange> changes = {}, std::span<const dsp::MidiEvent> events = {}) {
    rt::NoAllocScope no_alloc;
    // The counter is a running total of this thread, so the value before the call is what the one
    // after it is compared with.
    const auto before = rt::thread_allocation_violations();
    processor.process(left, right, changes, events, {});
    EXPECT_EQ(rt::thread_allocation_violations(), before) << "the block allocated";
}

// The two channels are allocated here, before the scope in run begins. The output is dropped, so
// this suits tests that look at the record or at parameters.
void run_block(PluginProcessor& processor, std::size_t frames = 256, std::span<const dsp::MidiEvent> events = {}) {
    StereoBlock block(frames);
    run(processor, block.left, block.right, {}, events);
}

// ---- the world ----------------------------------------------------------------

TEST(Lv2World, WithoutLilvEveryUseGivesTheSameTextAndLoadingIsTriedOnce) {
    // In this style the child runs the test program anew, so it starts without a loaded lilv even
    // when earlier tests have loaded it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Scanning and creating both fail with the same text, and attempts=1 shows that the second use
    // repeats the stored failure and does not search again.
    EXPECT_EXIT(
        {
            lv2_testing::set_lilv_library_names({ "liblilv-orvella-absent.so.0" });
            auto first = scan_lv2_bundle(ORVELLA_TEST_LV2_BUNDLE);
            auto second = Lv2Instance::create(lv2_descriptor("urn:orvella:test:probe"));
            const bool same = !first.ok() && !second.ok() && first.error().message == second.error().message;
            std::fprintf(stderr, "[%s] attempts=%d same=%d\n", first.ok() ? "" : first.error().message.c_str(),
                         lv2_testing::lilv_load_attempts(), same ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        R"(\[the lilv library is not installed \(needed for LV2 plugins\)\] attempts=1 same=1)");
}

TEST(Lv2World, UridsStartAtOneAndOnlyGrow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected numbers need a process in which nothing was mapped before. The URIs get 1 and
    // 2, asking for the first again gives 1, and 3 is the first number beyond; 0 and a null URI
    // stand for nothing.
    EXPECT_EXIT(
        {
            const std::uint32_t a = urid_map("urn:orvella:a");
            const std::uint32_t b = urid_map_callback(nullptr, "urn:orvella:b");
            const std::uint32_t again = urid_map("urn:orvella:a");
            const char* zero = urid_unmap_callback(nullptr, 0);
            const char* beyond = urid_unmap_callback(nullptr, 3);
            const char* first = urid_unmap_callback(nullptr, 1);
            std::fprintf(stderr, "a=%u b=%u again=%u null=%u zero=%s beyond=%s first=%s\n", a, b, again,
                         urid_map_callback(nullptr, nullptr), zero ? zero : "NULL", beyond ? beyond : "NULL",
                         first ? first : "NULL");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "a=1 b=2 again=1 null=0 zero=NULL beyond=NULL first=urn:orvella:a");
}

// The failed state stays for the rest of the process, so this runs in a child and leaves the other
// tests a usable host.
TEST(Lv2World, AHolderThatThrowsPoisonsTheHost) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            try {
                // The lock is held while the exception leaves this block. Its release during
                // unwinding marks the host as poisoned, and the creation that follows reports that
                // instead of using a half-changed world.
                auto locked = lock_lv2_host();
                if (locked.ok())
                    throw std::runtime_error("a holder failed");
            } catch (const std::runtime_error&) {
            }
            auto again = Lv2Instance::create(lv2_descriptor("urn:orvella:test:probe"));
            std::fprintf(stderr, "[%s]\n", again.ok() ? "" : again.error().message.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), R"(\[LV2 host poisoned\])");
}

TEST(Lv2World, ABundleWithAndWithoutItsTrailingSlashLoadsOnce) {
    const std::string path = ORVELLA_TEST_LV2_BUNDLE;
    // Held to the end of the test, so the list of bundles cannot change between the counts.
    auto locked = lock_lv2_host();
    ASSERT_TRUE(locked.ok()) << locked.error().message;
    (*locked)->load_bundle(path + "/");
    // Taken after the first load and not assumed to be 1, as earlier tests in this process may
    // have loaded other bundles.
    const std::size_t loaded = (*locked)->bundles.size();
    (*locked)->load_bundle(path);
    (*locked)->load_bundle(path + "//");
    EXPECT_EQ((*locked)->bundles.size(), loaded);
    // Compares by place and not by text, so a second entry that differs in its slash would be
    // counted.
    EXPECT_EQ(std::count_if((*locked)->bundles.begin(), (*locked)->bundles.end(),
                            [&](const std::filesystem::path& p) { return same_path(p, path); }),
              1);
}

TEST(Lv2World, ScanningOurBundleTagsAndFindsInstruments) {
    auto scanned = scan_lv2_bundle(ORVELLA_TEST_LV2_BUNDLE);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    struct Case {
        const char* id;
        const char* name;
        const char* tag;
        bool instrument;
    };
    // A plug-in is an instrument when it takes MIDI but no audio, or when its class says so. The
    // probe takes both and has an effect class, so it is none; instrument-fx has an audio input
    // and is one by class.
    const Case cases[] = {
        { "urn:orvella:test:probe", "Orvella Probe", "Filter Plugin", false },        // MIDI and audio in, effect class
        { "urn:orvella:test:synth", "Orvella Synth", "Delay Plugin", true },          // MIDI in without audio in
        { "urn:orvella:test:instrument-fx", "Orvella Instrument Effect", "Instrument Plugin", true },  // by class
        { "urn:orvella:test:refuse", "Orvella Refuse", "Plugin", false },
        { "urn:orvella:test:sink", "Orvella Sink", "Analyser Plugin", false },
        { "urn:orvella:test:open", "Orvella Open Gain", "Amplifier Plugin", false },
    };
    // The same number of entries, with each case found by its id, leaves no room for extra
    // plug-ins and does not depend on the order of the scan.
    ASSERT_EQ(scanned->size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto found = std::find_if(scanned->begin(), scanned->end(), [&](const auto& d) { return d.id == c.id; });
        ASSERT_NE(found, scanned->end());
        EXPECT_EQ(found->format, Format::Lv2);
        EXPECT_EQ(found->name, c.name);
        EXPECT_EQ(found->tags, std::vector<std::string> { c.tag });
        EXPECT_EQ(found->instrument, c.instrument);
        // A plug-in that declares no version gives an empty text.
        EXPECT_EQ(found->version, "");
        EXPECT_EQ(found->path, std::filesystem::path(ORVELLA_TEST_LV2_BUNDLE));
    }
    auto probe = std::find_if(scanned->begin(), scanned->end(), [](const auto& d) { return d.id == "urn:orvella:test:probe"; });
    EXPECT_EQ(probe->vendor, "Orvella Tests");
}

// A folder without plug-ins is a success with an empty list and not an error.
TEST(Lv2World, AFolderWithoutItsOwnPluginsScansEmpty) {
    // Every plug-in of the world lives elsewhere: none of them belongs here.
    const auto folder = std::filesystem::path(ORVELLA_TEST_LV2_BUNDLE).parent_path() / "CMakeFiles";
    auto scanned = scan_lv2_bundle(folder);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    EXPECT_TRUE(scanned->empty());
}

TEST(Lv2World, InstalledBundlesScanAsLilvSeesThem) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(nodelay, "nodelay.lv2", "x42-plugins");
    ORVELLA_LV2_BUNDLE_OR_SKIP(amp, "eg-amp.lv2", "lv2-examples");
    // The path is given with a slash at its end, and the descriptors must carry it in that
    // spelling: as filesystem paths, one with and one without the slash are not equal.
    auto delays = scan_lv2_bundle(nodelay.string() + "/");
    ASSERT_TRUE(delays.ok()) << delays.error().message;
    // A lower bound, so that a package with more variants still passes.
    EXPECT_GE(delays->size(), 2u);
    for (const auto& d : *delays)
        EXPECT_EQ(d.path, std::filesystem::path(nodelay.string() + "/")) << d.id;

    auto amps = scan_lv2_bundle(amp);
    ASSERT_TRUE(amps.ok()) << amps.error().message;
    ASSERT_EQ(amps->size(), 1u);
    EXPECT_EQ((*amps)[0].id, "http://lv2plug.in/plugins/eg-amp");
    EXPECT_EQ((*amps)[0].name, "Simple Amplifier");
    EXPECT_EQ((*amps)[0].tags, std::vector<std::string> { "Amplifier Plugin" });
    EXPECT_EQ((*amps)[0].version, "");
    EXPECT_FALSE((*amps)[0].instrument);
}

// lilv keeps the first bundle it meets for a plug-in: a copy in a folder of
// the user's own still scans as the plug-ins it holds, at its own place, and
// the shared world keeps nothing of it.
TEST(Lv2World, ACopyOfALoadedBundleElsewhereScansAsItsPlugins) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(amp, "eg-amp.lv2", "lv2-examples");
    const orvella::testing::TempDir folder;
    // One installed bundle and the test's own, each scanned at its first place and then as a copy.
    for (const std::filesystem::path& original : { amp, std::filesystem::path(ORVELLA_TEST_LV2_BUNDLE) }) {
        SCOPED_TRACE(original.string());
        auto originals = scan_lv2_bundle(original);
        ASSERT_TRUE(originals.ok()) << originals.error().message;
        ASSERT_FALSE(originals->empty());
        const std::filesystem::path copy = folder / original.filename().string();
        std::filesystem::copy(original, copy, std::filesystem::copy_options::recursive);
        // The world already knows these plug-ins from the original bundle, so a scan that relied
        // on it alone would find nothing that belongs to the copy.
        auto copied = scan_lv2_bundle(copy);
        ASSERT_TRUE(copied.ok()) << copied.error().message;
        ASSERT_EQ(copied->size(), originals->size());
        // The entries are compared by position, so the copy must also scan in the same order.
        for (std::size_t i = 0; i < copied->size(); ++i) {
            EXPECT_EQ((*copied)[i].id, (*originals)[i].id);
            EXPECT_EQ((*copied)[i].name, (*originals)[i].name);
            EXPECT_EQ((*copied)[i].path, copy);
        }
    }
    // The copies leave nothing behind: the originals still start once they are gone.
    std::filesystem::remove_all(folder.path());
    using Original = std::pair<std::string, std::filesystem::path>;
    // Runs after the copies are deleted: a world that still pointed into the temporary folder
    // could not start these plug-ins.
    for (const auto& [id, bundle] : { Original { "http://lv2plug.in/plugins/eg-amp", amp },
                                      Original { "urn:orvella:test:sink", ORVELLA_TEST_LV2_BUNDLE } }) {
        auto instance = load_lv2(lv2_descriptor(id, bundle));
        ASSERT_TRUE(instance) << id;
        // The processor is a temporary and is gone at the end of this statement, before its
        // instance.
        EXPECT_TRUE(activate(*instance)) << id;
    }
}

TEST(Lv2World, OneBundleOfManyPluginsKeepsEachClass) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(mda, "mda.lv2", "mda-lv2");
    auto scanned = scan_lv2_bundle(mda);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    // A lower bound, as the number depends on the installed package.
    EXPECT_GE(scanned->size(), 20u);
    struct Case {
        const char* id;
        bool instrument;
    };
    // Two instruments and one effect out of the same bundle, so a class taken once for the whole
    // bundle would fail on one side.
    for (const Case& c : { Case { "http://drobilla.net/plugins/mda/Piano", true },
                          Case { "http://drobilla.net/plugins/mda/JX10", true },
                          Case { "http://drobilla.net/plugins/mda/Delay", false } }) {
        auto found = std::find_if(scanned->begin(), scanned->end(), [&](const auto& d) { return d.id == c.id; });
        ASSERT_NE(found, scanned->end()) << c.id;
        EXPECT_EQ(found->instrument, c.instrument) << c.id;
        EXPECT_EQ(found->path, mda) << c.id;
    }
}

// ---- the instance ---------------------------------------------------------------

TEST_F(Lv2HostTest, LoadFailuresGiveTheirText) {
    // The explicit length of 13 keeps the nul after the eleven characters of urn:orvella, and one
    // character more. An id cut at the nul could name something else; here it gives the same text
    // as an unknown plug-in.
    for (const std::string& id : { std::string("urn:orvella:test:absent"), std::string("urn:orvella\0:x", 13) }) {
        auto instance = Lv2Instance::create(lv2_descriptor(id));
        ASSERT_FALSE(instance.ok());
        EXPECT_EQ(instance.error().message, "plugin not found by lilv");
    }
    // Loading succeeds because it reads the description alone. The plug-in's own code is first
    // asked for an instance in activate, where the refusal shows.
    auto refuse = load_lv2(lv2_descriptor("urn:orvella:test:refuse"));
    ASSERT_TRUE(refuse);
    auto processor = refuse->activate(48000, 64);
    ASSERT_FALSE(processor.ok());
    EXPECT_EQ(processor.error().message, "the plugin failed to instantiate (it may need host features Orvella lacks)");
}

// A range goes on as the port declares it, for the engine to tell whether it
// holds: one that bounds nothing was made 0 to 1, so that a gain declared
// without bounds and stored at 100 played at 1, and its default of 5 as 1.
TEST_F(Lv2HostTest, PortsBecomeParametersWithTheirDeclaredRanges) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    auto refuse = load_lv2(lv2_descriptor("urn:orvella:test:refuse"));
    auto open = load_lv2(lv2_descriptor("urn:orvella:test:open"));
    ASSERT_TRUE(probe && refuse && open);
    // A missing bound is passed on as NaN, which keeps it apart from a declared infinity and from
    // 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The open gain declares 1e39, more than a float can hold (about 3.4e38), so its bounds arrive
    // as infinities.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        PluginInstance* instance;
        std::uint32_t id;
        const char* name;
        double min, max, default_value;
        bool stepped, hidden;
    };
    // The id of a parameter is the index of its port. The default is held to a range that works,
    // as 7 becomes 5 for Over, but stays as declared where minimum and maximum are crossed, as 2
    // does for Spread.
    const Case cases[] = {
        { probe.get(), 0, "Gain", 0, 2, 1, false, false },
        { probe.get(), 1, "Toggle", 0, 1, 0, true, false },
        { probe.get(), 2, "Latency to report", -16, 4096, 0, true, true },
        { refuse.get(), 0, "Bare", nan, nan, 0, false, false },  // no range, no default
        { refuse.get(), 1, "Flat", 2, 2, 2, false, false },      // minimum 2 = maximum 2: bounds nothing
        { refuse.get(), 2, "Over", 0, 5, 5, false, false },      // default 7 held to the maximum 5
        { open.get(), open_gain, "Gain", -inf, inf, 5, false, false },
        { open.get(), open_trim, "Trim", 0, nan, 1, false, false },
        { open.get(), open_drive, "Drive", nan, 4, 1, false, false },
        { open.get(), open_spread, "Spread", 4, 1, 2, false, false },  // the default as declared, not 4
        { open.get(), open_bound, "Bound", 0, 2, 1, false, false },
        { open.get(), open_pinned, "Pinned", 1, 1, 1, false, false },
    };
    // NaN is not equal to itself, so a plain comparison would fail where a missing bound is
    // expected.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    // Three of the probe's twelve ports.
    EXPECT_EQ(probe->params().size(), 3u);  // control outputs, audio, atom and CV ports are not parameters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto params = c.instance->params();
        auto p = std::find_if(params.begin(), params.end(), [&](const ParamDesc& d) { return d.id == c.id; });
        ASSERT_NE(p, params.end());
        EXPECT_EQ(p->name, c.name);
        EXPECT_PRED2(same, p->min, c.min);
        EXPECT_PRED2(same, p->max, c.max);
        EXPECT_EQ(p->default_value, c.default_value);
        EXPECT_EQ(p->stepped, c.stepped);
        EXPECT_EQ(p->hidden, c.hidden);
        EXPECT_FALSE(p->read_only);
        EXPECT_EQ(p->module, "");
        // The value starts at the default before any activation.
        EXPECT_EQ(c.instance->param_value(c.id), c.default_value);
    }
    // The first index beyond the ports has no value at all, unlike an audio port, which reads as
    // 0.
    EXPECT_EQ(probe->param_value(probe_port_count), std::nullopt);
}

TEST_F(Lv2HostTest, ValueTextsFollowThePortKind) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    struct Case {
        std::uint32_t id;
        double value;
        std::optional<std::string> text;
    };
    // Toggled and integer ports print without decimals, others with three. The value is not held
    // to the range, as 2 on the toggle shows. A control output has a text too, though it is no
    // parameter, and an index beyond the ports has none.
    const Case cases[] = {
        { probe_toggle, 2.0, "2" },   { probe_gain, 2.0, "2.000" },    { probe_gain, 0.5, "0.500" },
        { probe_latency_in, 63.0, "63" }, { probe_meter, 1.25, "1.250" }, { probe_port_count, 1.0, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe->value_text(c.id, c.value), c.text) << c.id << " " << c.value;
}

// Builds the expected state: four magic bytes, then eight bytes per pair, the port index and the
// bits of the float, both with the low byte first. Gain 0.75 at index 0 gives 00 00 00 00 00 00 40
// 3F. The extra bytes at the end stand for a damaged tail.
std::vector<std::uint8_t> state_bytes(std::initializer_list<std::pair<std::uint32_t, float>> pairs, std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes { 'L', 'V', '2', 'P' };
    for (auto [index, value] : pairs) {
        std::uint32_t bits = 0;
        // Copies the bit pattern; a conversion would turn 0.75 into 0.
        std::memcpy(&bits, &value, 4);
        for (std::uint32_t word : { index, bits })
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    bytes.insert(bytes.end(), extra, 0xAB);
    return bytes;
}

TEST_F(Lv2HostTest, StateIsTheControlInputs) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    probe->set_param(probe_gain, 0.75);
    // Three control inputs give 4 + 3 * 8 = 28 bytes in port order, including those still at their
    // default.
    EXPECT_EQ(probe->save_state(), state_bytes({ { 0, 0.75f }, { 1, 0.0f }, { 2, 0.0f } }));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool taken;
        float gain_after;
    };
    // The cases run in order on one instance, so each expects what the last one left: the gain
    // stays 0.75 through the first three, becomes 1.5 despite the stray bytes, then 0.25, which
    // the last case does not touch.
    const Case cases[] = {
        { "magic alone", state_bytes({}), true, 0.75f },
        { "another magic", { 'L', 'V', '2', 'Q' }, false, 0.75f },
        { "too short", { 'L', 'V', '2' }, false, 0.75f },
        { "a pair and 3 stray bytes", state_bytes({ { 0, 1.5f } }, 3), true, 1.5f },
        { "audio port and beyond the ports skipped", state_bytes({ { probe_in_left, 9.0f }, { 99, 9.0f }, { 0, 0.25f } }), true, 0.25f },
        { "a control output is not state", state_bytes({ { probe_meter, 9.0f } }), true, 0.25f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused state changes nothing, and an accepted one skips the pairs that it cannot use.
        EXPECT_EQ(probe->load_state(c.bytes), c.taken);
        EXPECT_EQ(probe->param_value(probe_gain), static_cast<double>(c.gain_after));
        EXPECT_EQ(probe->param_value(probe_in_left), 0.0);
        EXPECT_EQ(probe->param_value(probe_meter), 0.0);
    }
}

TEST_F(Lv2HostTest, EachActivationCreatesThePluginAnewWithTheValuesKept) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    // Set while no plug-in exists, so the instance has to keep the value and hand it over at
    // activation.
    probe->set_param(probe_gain, 1.5);
    auto processor = activate(*probe, 44100, 512);
    ASSERT_TRUE(processor);
    EXPECT_EQ(record.instantiate_calls, 1);
    EXPECT_EQ(record.activate_calls, 1);
    EXPECT_EQ(record.sample_rate, 44100.0);
    EXPECT_TRUE(record.had_map && record.had_unmap && record.had_schedule && record.had_bounded);
    EXPECT_EQ(record.min_block, 1);
    // The largest block goes out both as maximum and as nominal length, with a minimum of 1.
    EXPECT_EQ(record.max_block, 512);
    EXPECT_EQ(record.nominal_block, 512);
    EXPECT_EQ(record.option_rate, 44100.0f);

    // Refused while the first processor lives, and the running plug-in is left alone.
    auto second = probe->activate(48000, 256);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, "the plugin is still running");
    // Gives false for the same reason: the processor still uses the plug-in, so its deactivate
    // must not be called yet.
    EXPECT_FALSE(probe->deactivate());
    EXPECT_EQ(record.deactivate_calls, 0);

    // Dropping the processor comes first; after that deactivate reaches both the plug-in's
    // deactivate and its cleanup.
    processor.reset();
    EXPECT_TRUE(probe->deactivate());
    EXPECT_EQ(record.deactivate_calls, 1);
    EXPECT_EQ(record.cleanup_calls, 1);
    EXPECT_TRUE(probe->deactivate());  // inactive already
    EXPECT_EQ(record.deactivate_calls, 1);

    processor = activate(*probe, 48000, 0);
    ASSERT_TRUE(processor);
    EXPECT_EQ(record.instantiate_calls, 2);
    EXPECT_EQ(record.max_block, 1);  // a largest block of 0 is announced as 1
    EXPECT_EQ(record.nominal_block, 1);
    std::vector<float> left { 0.5f };
    std::vector<float> right { -0.25f };
    run(*processor, left, right);
    // 0.5 * 1.5 = 0.75, and the right channel gives -0.25 * 1.5 = -0.375, all exact in float. The
    // new plug-in thus got the kept gain and not its default of 1.
    EXPECT_EQ(left[0], 0.75f);  // the gain set before the first activation
    EXPECT_EQ(right[0], -0.375f);
}

TEST_F(Lv2HostTest, ABlockRunsInPlaceWithItsParameterChanges) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    // The largest block is 128 frames, fewer than the 200 played below.
    auto processor = activate(*probe, 48000, 128);
    ASSERT_TRUE(processor);

    // An untouched copy of the input, since the block is overwritten in place.
    StereoBlock in(200);
    StereoBlock block(200);
    // The second change names port 15, beyond the probe's twelve, and must pass without effect.
    const ParamChange changes[] = { { probe_gain, 0.5 }, { probe_port_count + 3, 7.0 } };
    run(*processor, block.left, block.right, changes);
    EXPECT_EQ(record.last_frames, 128u);
    EXPECT_TRUE(record.cv_connected);
    for (std::size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        // Two inputs get left and right; beyond the largest block the host keeps its input.
        ASSERT_EQ(block.left[i], i < 128 ? in.left[i] * 0.5f : in.left[i]);
        ASSERT_EQ(block.right[i], i < 128 ? in.right[i] * 0.5f : in.right[i]);
    }
    // A change that arrives with a block is also seen from outside through the instance.
    EXPECT_EQ(probe->param_value(probe_gain), 0.5);

    const auto runs = record.runs.load();
    std::vector<float> empty;
    // The left channel is empty while the right still has 200 frames; the shorter one decides.
    run(*processor, empty, block.right);
    EXPECT_EQ(record.runs.load(), runs);  // an empty block does not run the plug-in
}

TEST_F(Lv2HostTest, APluginWithoutAudioOutputsLeavesTheChannelsAlone) {
    auto sink = load_lv2(lv2_descriptor("urn:orvella:test:sink"));
    ASSERT_TRUE(sink);
    // The level it reports is a control output, so there is nothing to set.
    EXPECT_TRUE(sink->params().empty());
    EXPECT_EQ(sink->save_state(), state_bytes({}));  // no control inputs: the magic alone
    auto processor = activate(*sink);
    ASSERT_TRUE(processor);
    StereoBlock in(256);
    StereoBlock block(256);
    // The mean at frame i is (-0.369 + 0.0017 * i) / 2. It starts at -0.1845 and ends near 0.032
    // at frame 255, so the largest absolute value is about 0.1845, from frame 0.
    run(*processor, block.left, block.right);
    EXPECT_EQ(block.left, in.left);
    EXPECT_EQ(block.right, in.right);
    // The one input got the mean of the two channels: its peak is at frame 0.
    EXPECT_EQ(sink->param_value(1), std::fabs((in.left[0] + in.right[0]) * 0.5f));
}

TEST_F(Lv2HostTest, MidiEventsArriveAsAnAtomSequence) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    auto processor = activate(*probe);
    ASSERT_TRUE(processor);

    // The second event lies beyond the block of 256 frames and the third is earlier than the
    // second, so both the limit and the order are put to the test.
    const dsp::MidiEvent events[] = { { 10, 0x90, 60, 100 }, { 600, 0xC3, 5, 0 }, { 20, 0xD1, 64, 0 } };
    run_block(*processor, 256, events);
    ASSERT_EQ(record.event_count, 3u);
    struct Seen {
        std::int64_t time;
        std::uint32_t size;
        std::uint8_t status, data1;
    };
    // Frame 600 is held to the last frame, 255, and the events keep the order in which they were
    // given, not that of time. Program change and channel pressure (0xC and 0xD) carry one data
    // byte and so have size 2.
    const Seen expected[] = { { 10, 3, 0x90, 60 }, { 255, 2, 0xC3, 5 }, { 20, 2, 0xD1, 64 } };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.events[i].time, expected[i].time);
        EXPECT_EQ(record.events[i].size, expected[i].size);
        // The type must be the number that the probe itself got when it mapped the MIDI event URI.
        EXPECT_EQ(record.events[i].type, record.midi_urid);
        EXPECT_EQ(record.events[i].bytes[0], expected[i].status);
        EXPECT_EQ(record.events[i].bytes[1], expected[i].data1);
    }
    run_block(*processor, 256);
    EXPECT_EQ(record.event_count, 0u);  // the next block starts empty

    std::vector<dsp::MidiEvent> many;
    // The frames wrap at 256 and the notes at 128, so each event is valid by itself and only their
    // number is too large.
    for (std::uint32_t i = 0; i < 400; ++i)
        many.push_back({ i % 256, 0x90, static_cast<std::uint8_t>(i % 128), 1 });
    run_block(*processor, 256, many);
    // Further events are dropped and the block still runs. A three-byte event takes 24 bytes in a
    // sequence, so 340 of them fill 8160. The record could hold all 400 and is not what limits the
    // count.
    EXPECT_EQ(record.event_count, 340u);
    EXPECT_EQ(probe->param_value(probe_meter), 340.0);  // the control output comes back to its cell
}

TEST_F(Lv2HostTest, LatencyIsTheReportingOutputAfterABlock) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    auto processor = activate(*probe);
    ASSERT_TRUE(processor);
    struct Case {
        float reported;
        std::uint32_t latency;
    };
    // The probe copies this input to its latency output. A negative report counts as 0, and 12.75
    // is cut to 12.
    for (const Case c : { Case { 64.0f, 64 }, Case { -3.0f, 0 }, Case { 12.75f, 12 } }) {
        // The value reaches the plug-in with the next block, so the latency is read after one.
        probe->set_param(probe_latency_in, c.reported);
        run_block(*processor);
        EXPECT_EQ(probe->latency(), c.latency) << c.reported;
    }
}

// ---- the worker -------------------------------------------------------------------

TEST(Lv2WorkRing, ScheduleRefusesWhatDoesNotFit) {
    // The ring is used alone, without a plug-in or a worker thread, so nothing empties it behind
    // the test's back.
    WorkRing ring;
    // One byte more than the largest payload, and the first byte marks it.
    std::uint8_t data[1025] = { 7 };
    struct Case {
        void* handle;
        std::uint32_t size;
        const void* data;
        LV2_Worker_Status status;
    };
    // The refused cases take no place in the ring, while the last two fill the first two slots.
    // Null data is fine for a request of size 0, but not for one that claims five bytes.
    const Case cases[] = {
        { nullptr, 4, data, LV2_WORKER_ERR_UNKNOWN },
        { &ring, 1025, data, LV2_WORKER_ERR_NO_SPACE },
        { &ring, 5, nullptr, LV2_WORKER_ERR_NO_SPACE },
        { &ring, 0, nullptr, LV2_WORKER_SUCCESS },
        { &ring, 1024, data, LV2_WORKER_SUCCESS },
    };
    for (const Case& c : cases)
        EXPECT_EQ(schedule_work(c.handle, c.size, c.data), c.status) << c.size;
    // Starts at 2 for the slots already taken, so 62 more make 64.
    for (int i = 2; i < 64; ++i)
        ASSERT_EQ(schedule_work(&ring, 1, data), LV2_WORKER_SUCCESS) << i;
    EXPECT_EQ(schedule_work(&ring, 1, data), LV2_WORKER_ERR_NO_SPACE);  // the 65th

    WorkItem item {};
    // Requests leave in the order they came: first the empty one, then the one of 1024 bytes with
    // its marker 7.
    ASSERT_TRUE(ring.pop(item));
    EXPECT_EQ(item.length, 0u);
    ASSERT_TRUE(ring.pop(item));
    EXPECT_EQ(item.length, 1024u);
    EXPECT_EQ(item.payload[0], 7);
    // Two were taken out, so the ring that refused a moment ago accepts again.
    EXPECT_EQ(schedule_work(&ring, 1, data), LV2_WORKER_SUCCESS);  // room again
}

TEST_F(Lv2HostTest, WorkAnswersComeAfterALaterRunOldestFirst) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    auto processor = activate(*probe);
    ASSERT_TRUE(processor);

    record.schedule_count = 4;
    // The second is one byte over the limit and is refused, while the requests after it still go
    // through.
    const std::uint32_t sizes[] = { 8, 1025, 0, 1024 };
    std::copy(std::begin(sizes), std::end(sizes), record.schedule_sizes);
    run_block(*processor);
    EXPECT_EQ(record.schedule_results[0], LV2_WORKER_SUCCESS);
    EXPECT_EQ(record.schedule_results[1], LV2_WORKER_ERR_NO_SPACE);
    EXPECT_EQ(record.schedule_results[2], LV2_WORKER_SUCCESS);
    EXPECT_EQ(record.schedule_results[3], LV2_WORKER_SUCCESS);
    // Three, as the refused request never reaches the worker.
    ASSERT_TRUE(wait_for([&] { return record.work_done.load() == 3; }));
    // The worker has finished, yet its answers wait: they are handed over by a block on the
    // caller's thread.
    EXPECT_EQ(record.response_count, 0u);
    // The end of the run is announced even though no answer was delivered.
    EXPECT_EQ(record.end_runs, 1u);

    run_block(*processor);
    ASSERT_EQ(record.response_count, 3u);
    // Size, first byte and finished runs. The first byte is the request's index plus one, so 1 and
    // 4 show that the payloads were not mixed up; the empty one has 0. All three came after run 2.
    const Lv2WorkSeen expected[] = { { 8, 1, 2 }, { 0, 0, 2 }, { 1024, 4, 2 } };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.responses[i].size, expected[i].size);
        EXPECT_EQ(record.responses[i].first, expected[i].first);
        EXPECT_EQ(record.responses[i].run, expected[i].run);  // after the second block's run
    }
    EXPECT_EQ(record.end_runs, 2u);
}

TEST_F(Lv2HostTest, TheSixtyFifthUnansweredRequestIsRefused) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    auto processor = activate(*probe);
    ASSERT_TRUE(processor);

    record.hold_work = true;
    // Keeps the worker inside its first request, so it takes nothing more from the queue while the
    // second block fills it.
    record.schedule_count = 1;
    record.schedule_sizes[0] = 4;
    run_block(*processor);
    // Until the worker has taken this request it would still fill a slot, and the count below
    // would be one off.
    ASSERT_TRUE(wait_for([&] { return record.work_running.load() == 1; }));

    // The 64 slots take requests 0 to 63, and the last of the 65 finds no room.
    record.schedule_count = 65;
    std::fill(record.schedule_sizes, record.schedule_sizes + 65, 4u);
    run_block(*processor);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(record.schedule_results[i], LV2_WORKER_SUCCESS) << i;
    EXPECT_EQ(record.schedule_results[64], LV2_WORKER_ERR_NO_SPACE);
    // Let go before the test ends, because dropping the processor waits for the call in progress.
    record.hold_work = false;
    // The held request plus the 64 queued ones; the refused one is never done.
    ASSERT_TRUE(wait_for([&] { return record.work_done.load() == 65; }));
}

TEST_F(Lv2HostTest, DroppingTheProcessorWaitsForAWorkCallInProgress) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    auto processor = activate(*probe);
    ASSERT_TRUE(processor);
    record.hold_work = true;
    record.schedule_count = 1;
    record.schedule_sizes[0] = 16;
    run_block(*processor);
    ASSERT_TRUE(wait_for([&] { return record.work_running.load() == 1; }));

    // A thread of its own lifts the hold, since the reset below blocks this one until the work
    // call returns.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        record.hold_work = false;
    });
    // The two checks that follow do not wait: the call must already be finished when the reset
    // returns, or the plug-in could be cleaned up under it.
    processor.reset();
    EXPECT_EQ(record.work_running.load(), 0);
    EXPECT_EQ(record.work_done.load(), 1);
    // A thread must be joined before its object is destroyed, and the lambda uses this test's
    // locals.
    release.join();
    EXPECT_TRUE(probe->deactivate());
}

// ---- installed plug-ins ----------------------------------------------------------------

TEST_F(Lv2HostTest, AmpAtZeroDecibelsIsTheMeanOnBothChannels) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(bundle, "eg-amp.lv2", "lv2-examples");
    auto amp = load_lv2(lv2_descriptor("http://lv2plug.in/plugins/eg-amp", bundle));
    ASSERT_TRUE(amp);
    // One control input at index 0 with 0 decibels, a gain factor of 1.
    EXPECT_EQ(amp->save_state(), state_bytes({ { 0, 0.0f } }));
    EXPECT_EQ(amp->value_text(0, 0.5), "0.500");
    auto processor = activate(*amp);
    ASSERT_TRUE(processor);
    StereoBlock in(256);
    StereoBlock block(256);
    run(*processor, block.left, block.right);
    for (std::size_t i = 0; i < 256; ++i) {
        // The plug-in has one input and one output, so the host feeds it the mean of the channels
        // and copies the result to both.
        const float mean = (in.left[i] + in.right[i]) * 0.5f;
        // Compared bit by bit, so even a difference in the last place of the rounding fails.
        ASSERT_EQ(std::memcmp(&block.left[i], &mean, 4), 0) << i;
        ASSERT_EQ(std::memcmp(&block.right[i], &mean, 4), 0) << i;
    }
}

TEST_F(Lv2HostTest, NodelayReportsItsDelayOnceItsOutputSaysSo) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(bundle, "nodelay.lv2", "x42-plugins");
    auto delay = load_lv2(lv2_descriptor("http://gareus.org/oss/lv2/nodelay", bundle));
    ASSERT_TRUE(delay);
    delay->set_param(0, 64.0);
    auto processor = activate(*delay);
    ASSERT_TRUE(processor);
    // No block has run yet, so there is no report, although the delay is already set.
    EXPECT_EQ(delay->latency(), 0u);
    // This plug-in moves its latency output to a new delay one block late:
    // the host reports what the output reads after each block.
    for (const std::uint32_t expected : { 0u, 64u, 64u }) {
        // The three blocks read 0, 64 and 64, and the latency follows the output at port 2 each
        // time.
        run_block(*processor);
        EXPECT_EQ(delay->param_value(2), static_cast<double>(expected));
        EXPECT_EQ(delay->latency(), expected);
    }
    // The engine learns of it through one notice, not one per poll.
    EXPECT_EQ(delay->poll(), std::vector<PluginRequest> { request::LatencyChanged {} });
    EXPECT_TRUE(delay->poll().empty());
}

TEST_F(Lv2HostTest, MidigateSwitchesExactlyAtTheEventFrames) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(bundle, "eg-midigate.lv2", "lv2-examples");
    auto gate = load_lv2(lv2_descriptor("http://lv2plug.in/plugins/eg-midigate", bundle));
    ASSERT_TRUE(gate);
    auto processor = activate(*gate);
    ASSERT_TRUE(processor);
    // Different channels with an exact mean, 0.375, which is what an open gate plays on both.
    std::vector<float> left(256, 0.5f);
    std::vector<float> right(256, 0.25f);
    run(*processor, left, right);
    EXPECT_EQ(left, std::vector<float>(256, 0.0f));  // no note: closed

    // This version applies each event to the stretch of frames before it, so
    // a note held from frame 100 to 200 opens the gate for frames 0 to 99.
    std::fill(left.begin(), left.end(), 0.5f);
    // The first run overwrote both channels with silence, so they are filled again.
    std::fill(right.begin(), right.end(), 0.25f);
    const dsp::MidiEvent notes[] = { { 100, 0x90, 64, 100 }, { 200, 0x80, 64, 0 } };
    run(*processor, left, right, {}, notes);
    for (std::size_t i = 0; i < 256; ++i) {
        // Frames 0 to 99 carry (0.5 + 0.25) / 2 = 0.375 and the rest is silent, so an event that
        // is off by one frame fails at 99 or 100.
        ASSERT_EQ(left[i], i < 100 ? 0.375f : 0.0f) << i;
        ASSERT_EQ(right[i], left[i]) << i;
    }
}

TEST_F(Lv2HostTest, TheConvolverInstantiatesWithOurFeatures) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(bundle, "convo.lv2", "x42-plugins");
    auto scanned = scan_lv2_bundle(bundle);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    ASSERT_FALSE(scanned->empty());
    // Every plug-in of the bundle must load, start with the features the host offers and play one
    // block without allocating. Each is dropped before the next one is loaded.
    for (const PluginDescriptor& d : *scanned) {
        SCOPED_TRACE(d.id);
        auto convolver = load_lv2(d);
        ASSERT_TRUE(convolver);
        auto processor = activate(*convolver, 48000, 256);
        ASSERT_TRUE(processor);
        run_block(*processor);
    }
}

} // namespace
} // namespace orvella::plugins
