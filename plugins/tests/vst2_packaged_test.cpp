// The VST2 host against plug-ins packaged for Debian (dpf-plugins-vst and
// lsp-plugins-vst, added by scripts/install-deps), as installed. Each test
// skips, saying which package is missing, when its library is not there.

#include "orvella/plugins/vst2_host.hpp"

#include "support/xvfb.hpp"

#include "orvella/core/realtime_alloc.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, while Clang answers through
// __has_feature, so both are asked and either one leads to the same switch.
#define ORVELLA_VST2_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits inside the check that __has_feature exists: a compiler without it could
// not parse the call if both stood in one condition.
#define ORVELLA_VST2_LSAN 1
#endif
#endif
#ifdef ORVELLA_VST2_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace orvella::plugins {
namespace {

// The packaged plug-ins and the OpenGL drivers their editors load keep some
// memory of their own to the end of the process; in sanitizer builds that
// is not ours to report. Our own code is checked by the tests with our own
// plug-ins, where nothing is exempt.
class ThirdPartyAllocations {
public:
    ThirdPartyAllocations() {
#ifdef ORVELLA_VST2_LSAN
        // The leak checker counts disables for each thread, so this object must be destroyed on
        // the thread that made it. What that thread allocates in between is not reported as
        // leaked.
        __lsan_disable();
#endif
    }
    ~ThirdPartyAllocations() {
#ifdef ORVELLA_VST2_LSAN
        __lsan_enable();
#endif
    }
    // A copy would enable the checker once more in its destructor without having disabled it, and
    // the pairs would no longer balance.
    ThirdPartyAllocations(const ThirdPartyAllocations&) = delete;
    ThirdPartyAllocations& operator=(const ThirdPartyAllocations&) = delete;
};

// GoogleTest builds a new fixture for each test and destroys it after the body, so the exemption
// spans the whole body, including the release of the instances made there.
class Vst2Packaged : public ::testing::Test {
    ThirdPartyAllocations exempt_;
};

const char* const k_eq = "/usr/lib/vst/3BandEQ-vst.so";
const char* const k_kars = "/usr/lib/vst/Kars-vst.so";
const char* const k_lsp_compressor = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
// The version is part of the file name, so with another release of the package installed the test
// that requires this path skips.
const char* const k_lsp_core = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body; inside
// a helper it would leave the helper alone. The package must be a string literal, because it is
// joined to the literals on both sides of it.
#define REQUIRE_PACKAGED(path, package)                                                              \
    if (!std::filesystem::exists(path))                                                              \
    GTEST_SKIP() << path << " is missing: install " package " (scripts/install-deps adds it)"

// Uses EXPECT and not ASSERT because a fatal assertion cannot return a value. After a failed or
// empty scan the caller gets an empty descriptor and runs on with the failure already recorded.
PluginDescriptor only_plugin(const char* path) {
    auto found = scan_vst2_file(path);
    EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
    EXPECT_EQ(found.ok() ? found->size() : 0u, 1u);
    return found.ok() && !found->empty() ? found->front() : PluginDescriptor {};
}

// A sine on the left, a sine of another pitch on the right, in blocks of
// 256, through a fresh processor; the whole output, both channels in turn.
std::vector<float> run_sines(PluginInstance& instance, const std::vector<ParamChange>& first_block = {}) {
    // Sixteen blocks of 256 are 4096 frames, about 85 ms at 48 kHz, and the result holds 8192
    // floats for the two channels.
    constexpr std::size_t block = 256;
    constexpr std::size_t blocks = 16;
    auto processor = instance.activate(48000, block);
    EXPECT_TRUE(processor.ok()) << (processor.ok() ? "" : processor.error().message);
    // Stays empty when activation fails, which is why callers check for an empty result before
    // they index into it.
    std::vector<float> out;
    if (!processor.ok())
        return out;
    std::vector<float> left(block);
    std::vector<float> right(block);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < block; ++i) {
            // Time runs on across the blocks: block 1 starts at 256 / 48000 s. Restarting it in
            // each block would put a jump in the sines at the block edges.
            const double t = static_cast<double>(b * block + i) / 48000.0;
            left[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 110.0 * t));
            right[i] = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 3000.0 * t));
        }
        (*processor)->process(left, right, b == 0 ? std::span<const ParamChange>(first_block) : std::span<const ParamChange>(), {}, {});
        // The processor works in place, so the buffers now hold output and are filled anew in the
        // next round. Block b has its left channel at b * 512 and its right channel at b * 512 +
        // 256.
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
    }
    // A single arrow acts on the handle inside the result and not on the processor behind it, so
    // the processor is let go before the instance is deactivated.
    processor->reset();
    EXPECT_TRUE(instance.deactivate());
    return out;
}

TEST_F(Vst2Packaged, ScansGiveIdsNamesVendorsAndTags) {
    REQUIRE_PACKAGED(k_eq, "dpf-plugins-vst");
    struct Case {
        const char* path;
        const char* id;
        const char* name;
        const char* vendor;
        const char* version;
        bool instrument;
        std::vector<std::string> tags;
    };
    // The texts and versions are compared exactly, so a package update that changes one of them
    // fails here.
    const Case cases[] = {
        { k_eq, "44334551", "3 Band EQ", "DISTRHO", "1.0.0", false, { "Fx" } },
        { k_kars, "444B7273", "Kars", "falkTX", "1.1.0", true, { "Instrument" } },
        { k_lsp_compressor, "756E7363", "Compressor Stereo", "LSP VST", "1.0.1.2", false, { "Fx", "Mastering" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Past the guard above, a missing library is a failure and not a skip; the loop still goes
        // on to the remaining cases.
        if (!std::filesystem::exists(c.path)) {
            ADD_FAILURE() << c.path << " is missing although its collection is installed";
            continue;
        }
        const PluginDescriptor plugin = only_plugin(c.path);
        EXPECT_EQ(plugin.format, Format::Vst2);
        EXPECT_EQ(plugin.id, c.id);
        EXPECT_EQ(plugin.name, c.name);
        EXPECT_EQ(plugin.vendor, c.vendor);
        EXPECT_EQ(plugin.version, c.version);
        EXPECT_EQ(plugin.instrument, c.instrument);
        EXPECT_EQ(plugin.tags, c.tags);
        EXPECT_EQ(plugin.path, c.path);
    }
}

TEST_F(Vst2Packaged, EveryDpfLibraryScansToOneEightDigitUpperCaseId) {
    REQUIRE_PACKAGED(k_eq, "dpf-plugins-vst");
    int scanned = 0;
    // The iterator does not descend, so the libraries in the lsp-plugins folder below this one are
    // not part of the scan.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/vst")) {
        if (entry.path().extension() != ".so")
            continue;
        SCOPED_TRACE(entry.path().string());
        auto found = scan_vst2_file(entry.path());
        ASSERT_TRUE(found.ok()) << found.error().message;
        ASSERT_EQ(found->size(), 1u);
        const std::string& id = found->front().id;
        EXPECT_EQ(id.size(), 8u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        EXPECT_FALSE(found->front().name.empty());
        ++scanned;
    }
    // Keeps the test from passing because the loop found next to nothing to check.
    EXPECT_GE(scanned, 10);
}

TEST_F(Vst2Packaged, LibraryWithoutEntryScansToNothing) {
    REQUIRE_PACKAGED(k_lsp_core, "lsp-plugins-vst");
    auto found = scan_vst2_file(k_lsp_core);
    // Success and emptiness are checked apart: a library that offers no plug-in is an ordinary
    // result with an empty list and not an error.
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_TRUE(found->empty());
}

TEST_F(Vst2Packaged, EqProcessesASineAndItsStateGivesTheSameOutput) {
    REQUIRE_PACKAGED(k_eq, "dpf-plugins-vst");
    const PluginDescriptor plugin = only_plugin(k_eq);
    auto first = Vst2Instance::create(plugin);
    ASSERT_TRUE(first.ok()) << first.error().message;
    const std::vector<ParamDesc> params = (*first)->params();
    // The changes below single out ids 0 and 2, so at least three parameters have to exist.
    ASSERT_GE(params.size(), 3u);

    // Low band up, high band down, every other parameter sent as it is (the
    // plug-in's own value round trip is not exact, so a restored instance
    // compares with one that got every value the same way).
    std::vector<ParamChange> changes;
    for (const ParamDesc& param : params)
        changes.push_back({ param.id, param.id == 0 ? 0.9 : param.id == 2 ? 0.1 : *(*first)->param_value(param.id) });
    const std::vector<float> shaped = run_sines(**first, changes);
    ASSERT_FALSE(shaped.empty());
    double low_in = 0.0, low_out = 0.0;
    // Measures the second half alone, which leaves the first 2048 frames, about 43 ms, for the
    // changed parameters to settle. The index b * 512 + i picks the left channel, so block 8
    // starts at 4096.
    for (std::size_t b = 8; b < 16; ++b) {
        for (std::size_t i = 0; i < 256; ++i) {
            const float v = shaped[b * 512 + i];
            ASSERT_TRUE(std::isfinite(v));
            low_out += static_cast<double>(v) * v;
            // The input was overwritten in place, so it is computed again with the formula of
            // run_sines; the two must stay the same for the comparison to mean anything.
            const double t = static_cast<double>(b * 256 + i) / 48000.0;
            const double x = 0.5 * std::sin(2.0 * std::numbers::pi * 110.0 * t);
            low_in += x * x;
        }
    }
    // These are sums of squares: a factor of 1.5 in energy is about 1.22 in amplitude, or 1.8 dB.
    EXPECT_GT(low_out, low_in * 1.5) << "the low band was raised";
    // The value was sent through the processor's change list, and here it is read from the
    // instance after that processor is gone.
    EXPECT_NEAR(*(*first)->param_value(0), 0.9, 1e-6);

    // Passes the value just read back, because text is given for the current value alone, as the
    // query with 0.2 below shows.
    const auto text = (*first)->value_text(0, *(*first)->param_value(0));
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
    EXPECT_EQ((*first)->value_text(0, 0.2), std::nullopt) << "a value other than the current one";

    const auto state = (*first)->save_state();
    ASSERT_TRUE(state.has_value());
    // The first four bytes tell which form the state has; the compressor's test expects the other
    // one, OV2C.
    EXPECT_EQ(std::string(state->begin(), state->begin() + 4), "OV2P");
    auto second = Vst2Instance::create(plugin);
    ASSERT_TRUE(second.ok()) << second.error().message;
    // Loaded before activation, and the run that follows sends no changes, so its output rests on
    // the state alone.
    ASSERT_TRUE((*second)->load_state(*state));
    EXPECT_EQ(run_sines(**second), shaped) << "the restored instance sounds as the first, sample for sample";
    // Without this, a plug-in that ignored both the changes and the state would pass the check
    // above. The temporary instance lives until the end of the full expression, so it outlasts the
    // run.
    EXPECT_NE(shaped, run_sines(**Vst2Instance::create(plugin))) << "and unlike a fresh one";
}

TEST_F(Vst2Packaged, LspCompressorChunkStateGivesTheSameOutput) {
    REQUIRE_PACKAGED(k_lsp_compressor, "lsp-plugins-vst");
    const PluginDescriptor plugin = only_plugin(k_lsp_compressor);
    auto first = Vst2Instance::create(plugin);
    ASSERT_TRUE(first.ok()) << first.error().message;
    const std::size_t count = (*first)->params().size();
    ASSERT_GT(count, 10u);
    std::vector<ParamChange> changes;
    // Takes the ids to be the plain indices from 0 to count - 1. The nudge is clamped: 0.98
    // becomes 1.0, and a parameter already at 1.0 stays there.
    for (std::uint32_t id = 0; id < count; ++id) {
        const auto value = (*first)->param_value(id);
        ASSERT_TRUE(value.has_value());
        // Every parameter nudged, so that the state differs from a fresh one.
        changes.push_back({ id, std::clamp(*value + 0.05, 0.0, 1.0) });
    }
    const std::vector<float> warm = run_sines(**first, changes);
    ASSERT_FALSE(warm.empty());
    for (float v : warm)
        ASSERT_TRUE(std::isfinite(v));

    const auto state = (*first)->save_state();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(std::string(state->begin(), state->begin() + 4), "OV2C");
    auto second = Vst2Instance::create(plugin);
    ASSERT_TRUE(second.ok()) << second.error().message;
    ASSERT_TRUE((*second)->load_state(*state));
    const std::vector<float> restored = run_sines(**second);
    // Both states are taken after a run of the same length, so the comparison also covers anything
    // that processing might change in the chunk.
    EXPECT_EQ((*second)->save_state(), state) << "the chunk comes back as it went in";
    EXPECT_EQ(restored, warm) << "the restored instance sounds as the first did, sample for sample";
}

// The event list's layout is our own declaration: a packaged synth playing
// the note it is sent proves it.
TEST_F(Vst2Packaged, SynthPlaysTheNoteItIsSent) {
    REQUIRE_PACKAGED(k_kars, "dpf-plugins-vst");
    auto instance = Vst2Instance::create(only_plugin(k_kars));
    ASSERT_TRUE(instance.ok()) << instance.error().message;
    auto processor = (*instance)->activate(48000, 256);
    ASSERT_TRUE(processor.ok()) << processor.error().message;
    // Sends eight blocks through the one processor, with events in the first block alone. The
    // processor's state carries over from call to call, so the silent pass has to come before the
    // note, for which no note-off is sent.
    auto peak_of_blocks = [&](std::span<const dsp::MidiEvent> first_events) {
        float peak = 0.0f;
        for (int b = 0; b < 8; ++b) {
            // Zeroed anew for each block: processing is in place, so old output would otherwise be
            // fed back in and could pass for sound from the synth.
            std::vector<float> left(256, 0.0f), right(256, 0.0f);
            (*processor)->process(left, right, {}, b == 0 ? first_events : std::span<const dsp::MidiEvent>(), {});
            for (std::size_t i = 0; i < 256; ++i)
                peak = std::max({ peak, std::abs(left[i]), std::abs(right[i]) });
        }
        return peak;
    };
    EXPECT_EQ(peak_of_blocks({}), 0.0f) << "silent without a note";
    // In MIDI 0x90 is note-on for the first channel, followed by note number 57 and velocity 110.
    const dsp::MidiEvent note_on[] = { { 10, 0x90, 57, 110 } };
    EXPECT_GT(peak_of_blocks(note_on), 0.01f) << "the note sounds";
}

TEST_F(Vst2Packaged, ProcessingAllocatesNothing) {
    REQUIRE_PACKAGED(k_eq, "dpf-plugins-vst");
    auto instance = Vst2Instance::create(only_plugin(k_eq));
    ASSERT_TRUE(instance.ok()) << instance.error().message;
    auto processor = (*instance)->activate(48000, 256);
    ASSERT_TRUE(processor.ok());
    // Everything that needs the heap is made before the scope below opens, so what is counted
    // comes from the two calls in the loop.
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    const ParamChange changes[] = { { 1, 0.75 } };
    // The equalizer is no instrument, yet it gets a note as well, so the path that hands events
    // over is covered by the count too.
    const dsp::MidiEvent midi[] = { { 3, 0x90, 60, 100 } };
    PluginTransport transport;
    transport.playing = true;
    // The count is read before and after and only the difference judged, so violations from
    // earlier on this thread do not matter.
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        // The braces end this scope before the EXPECT below, which may allocate itself.
        rt::NoAllocScope no_alloc;
        for (int i = 0; i < 8; ++i) {
            (*processor)->set_transport(transport);
            (*processor)->process(left, right, changes, midi, {});
        }
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
}

class Vst2PackagedEditorTest : public ::testing::Test {
    ThirdPartyAllocations exempt_;

protected:
    void SetUp() override {
        // The editors allocate on threads of their own too, which the
        // exemption above (this thread's) does not cover.
        testing::keep_editor_libraries_mapped({ k_eq, k_lsp_compressor, k_lsp_core });
        // A fatal failure here keeps the test body from running; TearDown still runs and then
        // resets an empty optional, which does nothing.
        ASSERT_TRUE(server_.error().empty()) << server_.error();
        display_.emplace(server_.display());
        set_host_window_id(0);
    }
    void TearDown() override {
        // Ends the display override while the server still runs; the server itself goes later,
        // with the fixture's members.
        display_.reset();
    }

    testing::Xvfb server_;
    // Optional because the override can be made only once the server is known to be up and has a
    // display to name.
    std::optional<testing::DisplayOverride> display_;
};

TEST_F(Vst2PackagedEditorTest, EditorsOpenInAPluginWindowAndClose) {
    REQUIRE_PACKAGED(k_eq, "dpf-plugins-vst");
    for (const char* path : { k_eq, k_lsp_compressor }) {
        SCOPED_TRACE(path);
        if (!std::filesystem::exists(path))
            continue;
        auto instance = Vst2Instance::create(only_plugin(path));
        ASSERT_TRUE(instance.ok()) << instance.error().message;
        ASSERT_TRUE((*instance)->has_gui());
        auto opened = (*instance)->open_gui("Editor");
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        EXPECT_TRUE((*instance)->is_gui_open());
        // Ten rounds of 10 ms give the editor about 100 ms of polling, in which it must not report
        // itself closed.
        for (int i = 0; i < 10; ++i) {
            for (const PluginRequest& request : (*instance)->poll())
                EXPECT_FALSE(std::holds_alternative<request::GuiClosed>(request));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE((*instance)->is_gui_open());
        (*instance)->close_gui();
        EXPECT_FALSE((*instance)->is_gui_open());
        // A close that the host asks for leaves no request behind, so GuiClosed does not answer
        // the host's own call.
        EXPECT_TRUE((*instance)->poll().empty());
    }
}

} // namespace
} // namespace orvella::plugins
