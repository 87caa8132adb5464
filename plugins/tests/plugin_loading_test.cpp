/*
 * Checks how a plug-in load is refused, run in process or handed to a sandbox child, and how files
 * are scanned and plug-ins found by key. The outcome of load_plugin depends on process-wide state:
 * the hosting switch, the sandbox host and the crashed list. The fixture sets that state up and
 * clears the first two afterwards, so a test sets what it needs and then loads. One test passes a
 * scripted starter that records its calls; another leaves it out and gets a real child process.
 * The lookup test works on a hand-built Database and opens no plug-in file.
 */
#include "orvella/plugins/plugin_loading.hpp"

#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;
using Plugins = std::vector<PluginDescriptor>;

// The path defaults to the full CLAP test library, so a test that expects another format to load
// has to pass its own. The name is "Gain" whatever the id, so it cannot tell two of these
// descriptors apart.
PluginDescriptor described(Format format, std::string id, fs::path path = ORVELLA_TEST_CLAP_FULL) {
    PluginDescriptor d;
    d.format = format;
    d.id = std::move(id);
    d.name = "Gain";
    d.path = std::move(path);
    return d;
}

/** Stands in for a plug-in running in a sandbox child. */
class ChildInstance final : public PluginInstance {
public:
    explicit ChildInstance(PluginDescriptor d) : descriptor_(std::move(d)) {}
    // load() recognises the scripted child by this exact text; changing it here alone would turn
    // the "in the child" outcomes into "in process".
    std::string debug_description() const override { return "child"; }
    const PluginDescriptor& descriptor() const override { return descriptor_; }
    Result<std::unique_ptr<PluginProcessor>> activate(std::uint32_t, std::size_t) override { return fail("no"); }
    bool deactivate() override { return true; }
    std::vector<ParamDesc> params() override { return {}; }
    std::optional<double> param_value(std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> value_text(std::uint32_t, double) override { return std::nullopt; }
    void set_param(std::uint32_t, double) override {}
    std::uint32_t latency() override { return 0; }
    std::optional<std::vector<std::uint8_t>> save_state() override { return std::nullopt; }
    bool load_state(std::span<const std::uint8_t>) override { return false; }
    std::vector<PluginRequest> poll() override { return {}; }
    bool has_gui() override { return false; }
    Status<> open_gui(const std::string&) override { return k_ok; }
    void close_gui() override {}
    bool is_gui_open() override { return false; }
    void raise_gui() override {}
    bool has_sidechain() override { return false; }
    void set_sidechain_active(bool) override {}

private:
    PluginDescriptor descriptor_;
};

// Each test starts with one plug-in on the crashed list and has to turn hosting on itself before
// it expects a load to succeed.
class LoadingFront : public ::testing::Test {
protected:
    void SetUp() override {
        // "clap:orvella.test.crasher" took the last run down while loading.
        std::ofstream(markers / "plugin-loading") << "clap:orvella.test.crasher\nCrasher";
        // The temporary stream above closes at the end of its statement, so the marker is complete
        // on disk before it is read here.
        check_crashed_plugins(markers.path());
        (void)take_last_crash();
    }
    void TearDown() override {
        // Both settings outlive the fixture. googletest runs this even after a failed ASSERT, so a
        // host left set cannot send the next test's loads into a child.
        set_plugin_hosting_enabled(false);
        set_sandbox_host(std::nullopt);
    }

    /** Loads as the engine would; the sandbox child is scripted. */
    std::string load(const PluginDescriptor& d) {
        // Takes the place of the real child start and notes what it was given, so a test can see
        // that a child was asked for and for which plug-in.
        auto loaded = load_plugin(d, [this](const fs::path& program, const PluginDescriptor& wanted) -> PluginLoad {
            started.push_back(program.native() + " " + wanted.key());
            return std::unique_ptr<PluginInstance>(std::make_unique<ChildInstance>(wanted));
        });
        // A refusal comes back as its message, so refusals and successes fit in one column of a
        // table.
        if (!loaded)
            return loaded.error().message;
        return loaded.value()->debug_description() == "child" ? "in the child" : "in process";
    }

    orvella::testing::TempDir markers;
    // One entry for each child start, in call order, such as "/opt/orvella
    // clap:orvella.test.gain".
    std::vector<std::string> started;
};

TEST_F(LoadingFront, RefusesOrChoosesWhereThePluginRuns) {
    const auto gain = described(Format::Clap, "orvella.test.gain");
    const auto crasher = described(Format::Clap, "orvella.test.crasher");
    // The crasher rows below rest on this. It also shows that take_last_crash() in SetUp leaves
    // the crashed list in place.
    ASSERT_TRUE(is_crashed(crasher));
    struct Case {
        bool hosting;
        bool sandbox;
        PluginDescriptor plugin;
        std::string outcome;
    };
    // The rows pin which check wins. Hosting off beats everything, even for the crasher with a
    // sandbox set. With a sandbox the crasher may load, as a crash there ends the child and not
    // this process; without one it is refused. The Au and Vst2 rows carry the path of a CLAP file,
    // yet fail on the format or the id.
    const Case cases[] = {
        { false, false, gain, "third-party plugins are disabled" },
        { false, true, gain, "third-party plugins are disabled" },
        { false, true, crasher, "third-party plugins are disabled" },
        { true, true, crasher, "in the child" },
        { true, true, gain, "in the child" },
        { true, false, crasher, "this plugin crashed Orvella while loading; turn the plugin sandbox on to use it" },
        { true, false, gain, "in process" },
        { true, false, described(Format::Au, "x"), "AU plugins are not supported yet" },
        { true, false, described(Format::Vst3, "01AB0000000000000000000000000001", ORVELLA_TEST_VST3_BUNDLE),
          "in process" },
        { true, false, described(Format::Vst3, "x", ORVELLA_TEST_VST3_BUNDLE), "invalid VST3 class id" },
        { true, false, described(Format::Vst2, "x"), "invalid VST2 id" },
        { true, false, described(Format::Clap, "orvella.test.missing"), "Specified plugin was not found" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hosting << c.sandbox << " " << c.plugin.key());
        set_plugin_hosting_enabled(c.hosting);
        // The path need not exist, because the scripted starter only records it.
        set_sandbox_host(c.sandbox ? std::optional<fs::path>("/opt/orvella") : std::nullopt);
        // The vector belongs to the fixture and would otherwise carry the previous row's start
        // into this one.
        started.clear();
        EXPECT_EQ(load(c.plugin), c.outcome);
        const bool in_child = c.outcome == "in the child";
        // Exactly one start for a sandboxed row and none for the others, so a refused load that
        // still started a child fails here.
        EXPECT_EQ(started, in_child ? std::vector<std::string>{ "/opt/orvella " + c.plugin.key() }
                                    : std::vector<std::string>{});
    }
}

TEST_F(LoadingFront, LoadedInstancesKeepTheirOwnDescriptor) {
    set_plugin_hosting_enabled(true);
    auto gain = described(Format::Clap, "orvella.test.gain");
    gain.tags = { "Audio Effect" };
    auto loaded = load_plugin(gain);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // Changing the caller's descriptor after the load shows that the instance does not refer back
    // to it.
    gain.tags.clear();
    EXPECT_EQ((*loaded)->descriptor().tags, std::vector<std::string>{ "Audio Effect" });

    auto direct = instantiate_plugin(described(Format::Clap, "orvella.test.crasher", ORVELLA_TEST_CLAP_NO_FACTORY));
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error().message, "No plugin factory was provided")
        << "instantiating skips the crashed list and goes straight to the host";
}

TEST_F(LoadingFront, SandboxedLoadsRunInTheHostChild) {
    // No starter is passed to load_plugin in this test, so the default one has to run this
    // program.
    set_sandbox_host(fs::path(ORVELLA_SCRIPTED_HOST));
    const auto crasher = described(Format::Clap, "orvella.test.crasher");

    // A working host is set while hosting is off, so the refusal can come only from the switch.
    set_plugin_hosting_enabled(false);
    auto refused = load_plugin(crasher);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "third-party plugins are disabled");

    set_plugin_hosting_enabled(true);
    auto loaded = load_plugin(crasher);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // The prefix tells a sandboxed instance from an in-process one, whose description starts with
    // its own host's name, as "Vst2Instance" does.
    EXPECT_TRUE((*loaded)->debug_description().starts_with("SandboxInstance")) << (*loaded)->debug_description();
    EXPECT_EQ((*loaded)->descriptor(), crasher);

    // The child cannot start now. The system's error has to reach the caller, with no quiet return
    // to in-process loading.
    set_sandbox_host(fs::path("/nonexistent/orvella"));
    auto unstarted = load_plugin(crasher);
    ASSERT_FALSE(unstarted.ok());
    EXPECT_EQ(unstarted.error().message, "cannot start the plugin host: No such file or directory (os error 2)");
}

TEST(PluginFileScan, DispatchesByStandard) {
    auto clap = scan_plugin_file(Format::Clap, ORVELLA_TEST_CLAP_SCAN);
    ASSERT_TRUE(clap.ok()) << clap.error().message;
    // Calling front() on an empty vector is undefined, so this check has to end the test first.
    ASSERT_FALSE(clap->empty());
    EXPECT_EQ(clap->front().path, ORVELLA_TEST_CLAP_SCAN);

    auto vst3 = scan_plugin_file(Format::Vst3, ORVELLA_TEST_VST3_BUNDLE);
    ASSERT_TRUE(vst3.ok()) << vst3.error().message;
    ASSERT_FALSE(vst3->empty());
    EXPECT_EQ(vst3->front().key(), "vst3:01AB0000000000000000000000000001");
    EXPECT_EQ(vst3->front().path, ORVELLA_TEST_VST3_BUNDLE);

    // A VST2 library scans by the VST2 host, and what it lists loads there.
    auto vst2 = scan_plugin_file(Format::Vst2, ORVELLA_TEST_VST2_PLAIN);
    ASSERT_TRUE(vst2.ok()) << vst2.error().message;
    ASSERT_EQ(vst2->size(), 1u);
    EXPECT_EQ(vst2->front().format, Format::Vst2);
    auto loaded = instantiate_plugin(vst2->front());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_TRUE((*loaded)->debug_description().starts_with("Vst2Instance")) << (*loaded)->debug_description();
    EXPECT_EQ((*loaded)->descriptor(), vst2->front());
    // Finding no plug-in is a success with an empty list, which keeps it apart from a scan that
    // failed.
    auto none = scan_plugin_file(Format::Vst2, ORVELLA_TEST_VST2_NO_ENTRY);
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_TRUE(none->empty());

    const std::pair<Format, const char*> unsupported[] = {
        { Format::Au, "AU plugins are not supported yet" },
    };
    for (const auto& [format, text] : unsupported) {
        // The file is the one that scanned well as CLAP above, so the refusal comes from the
        // format alone.
        auto scanned = scan_plugin_file(format, ORVELLA_TEST_CLAP_SCAN);
        ASSERT_FALSE(scanned.ok());
        EXPECT_EQ(scanned.error().message, text);
    }
}

TEST_F(LoadingFront, Lv2BundlesScanAndLoadThroughTheFront) {
    auto scanned = scan_plugin_file(Format::Lv2, ORVELLA_TEST_LV2_BUNDLE);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    // Looked up by id and not by position, so the bundle may list its plug-ins in any order.
    const auto probe = std::find_if(scanned->begin(), scanned->end(),
                                    [](const PluginDescriptor& d) { return d.id == "urn:orvella:test:probe"; });
    ASSERT_NE(probe, scanned->end());
    EXPECT_EQ(probe->format, Format::Lv2);
    EXPECT_EQ(probe->name, "Orvella Probe");

    set_plugin_hosting_enabled(true);
    auto loaded = load_plugin(*probe);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ((*loaded)->descriptor(), *probe);
    const auto params = (*loaded)->params();
    EXPECT_TRUE(std::any_of(params.begin(), params.end(), [](const ParamDesc& p) { return p.name == "Gain"; }));

    // The bundle is the one that loaded above; only the id is wrong, so the failure is in the
    // lookup and not in the path.
    auto missing = load_plugin(described(Format::Lv2, "urn:orvella:test:absent", ORVELLA_TEST_LV2_BUNDLE));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "plugin not found by lilv");

    auto not_a_bundle = scan_plugin_file(Format::Lv2, ORVELLA_TEST_CLAP_SCAN);
    ASSERT_TRUE(not_a_bundle.ok()) << not_a_bundle.error().message;
    EXPECT_EQ(not_a_bundle->size(), 0u);
}

TEST(FindPlugin, FirstFileInPathOrderWinsAndFailedFilesAreSkipped) {
    Database db;
    db.version = 1;
    // The path doubles as the name, so the checks below can tell which of two files with the same
    // id was picked. It is copied into described() and not moved, because the name still needs it.
    auto from = [](fs::path path, std::string id, Format format = Format::Clap) {
        auto d = described(format, std::move(id), path);
        d.name = path.native();
        return d;
    };
    // "/a/c/x.clap" sorts before "/a/c.clap" by components, after it as text.
    db.files.emplace("/a/c.clap", FileEntry{ Format::Clap, 1, Plugins{ from("/a/c.clap", "dup") } });
    // As text, '.' (0x2E) comes before '/' (0x2F), while the component "c" comes before "c.clap".
    // "dup" is second in this list, so the search has to look past a file's first plug-in.
    db.files.emplace("/a/c/x.clap", FileEntry{ Format::Clap, 1, Plugins{ from("/a/c/x.clap", "other"),
                                                                          from("/a/c/x.clap", "dup") } });
    // Sorts ahead of the other files, so a search in path order meets this error before any match
    // and has to step over it.
    db.files.emplace("/a/broken.clap", FileEntry{ Format::Clap, 1, fail("error: the plugin refused to start") });
    db.files.emplace("/a/z.vst3", FileEntry{ Format::Vst3, 1, Plugins{ from("/a/z.vst3", "A:B", Format::Vst3) } });

    struct Case {
        const char* key;
        const char* found_in;  // nullptr: nothing
    };
    // An id may itself hold a colon, so "vst3:A" must not match "A:B". Case and a trailing space
    // count as differences, and "lv2:dup" shows that the format has to match along with the id.
    const Case cases[] = {
        { "clap:dup", "/a/c/x.clap" },
        { "clap:other", "/a/c/x.clap" },
        { "vst3:A:B", "/a/z.vst3" },
        { "vst3:A", nullptr },
        { "CLAP:dup", nullptr },
        { "clap:dup ", nullptr },
        { "clap:", nullptr },
        { "lv2:dup", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const PluginDescriptor* found = find_plugin(db, c.key);
        if (!c.found_in) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, c.found_in);
        EXPECT_EQ(found->key(), c.key);
    }
    EXPECT_EQ(find_plugin(Database{}, "clap:dup"), nullptr);
}

} // namespace
} // namespace orvella::plugins
