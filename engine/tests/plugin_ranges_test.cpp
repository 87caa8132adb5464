// Values that reach a hosted plug-in from outside it, held to the range the
// plug-in declares, over the program's own test plug-ins of the four
// formats: a stored value and an automation lane below, inside and above
// the range. And a VST2 plug-in that tells its delay only once it has run,
// compensated in live playback.

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/engine/host_loader.hpp"

#include "support/finished_render.hpp"
#include "support/project_fixture.hpp"

#include "orvella/plugins/clap_host.hpp"
#include "orvella/plugins/lv2_host.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/plugins/vst2_host.hpp"
#include "orvella/plugins/vst3_host.hpp"
#include "vst3/test_module.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace orvella::engine {
namespace {

using testing::ProjectRig;

constexpr std::uint64_t k_frames = 4096;

/** One test plug-in: its file, the format, which of the file's plug-ins,
    and the parameter a gain rides on with the range it declares. */
struct Hosted {
    const char* name;
    plugins::Format format;
    const char* path;
    const char* id;  ///< the descriptor id; empty: the file's only plug-in
    std::string param;
    double min, max;
    /** Whether the parameter changes the sound (the VST3 module's gain is fixed). */
    bool audible;
};

const Hosted k_hosted[] = {
    { "LV2", plugins::Format::Lv2, ORVELLA_TEST_LV2_BUNDLE, "urn:orvella:test:probe", "0", 0.0, 2.0, true },
    { "CLAP", plugins::Format::Clap, ORVELLA_TEST_CLAP_FULL, "orvella.test.gain", "1", 0.0, 2.0, true },
    { "VST2", plugins::Format::Vst2, ORVELLA_TEST_VST2_PLAIN, "", "0", 0.0, 1.0, true },
    { "VST3", plugins::Format::Vst3, ORVELLA_TEST_VST3_BUNDLE, "01AB0000000000000000000000000001", "1", 0.0, 1.0,
      false },
};

Result<std::vector<plugins::PluginDescriptor>> scan(const Hosted& h) {
    switch (h.format) {
    case plugins::Format::Lv2: return plugins::scan_lv2_bundle(h.path);
    case plugins::Format::Clap: return plugins::scan_clap_file(h.path);
    case plugins::Format::Vst2: return plugins::scan_vst2_file(h.path);
    case plugins::Format::Vst3: return plugins::scan_vst3_module(h.path);
    case plugins::Format::Au: break;
    }
    return fail("no such format");
}

/** What the VST3 test module's processor was handed, kept in its record. */
plugins::testing::Vst3TestRecord& vst3_record() {
    static void* library = dlopen(ORVELLA_TEST_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    auto function = reinterpret_cast<plugins::testing::RecordFunction>(dlsym(library, "orvella_test_vst3_record"));
    return *function();
}

/** A database of the one file, and the key of the plug-in in it. */
std::pair<plugins::Database, std::string> database_of(const Hosted& h) {
    plugins::Database database;
    database.version = 1;
    auto scanned = scan(h);
    EXPECT_TRUE(scanned) << (scanned ? "" : scanned.error().message);
    std::string key;
    if (scanned) {
        for (const plugins::PluginDescriptor& d : *scanned)
            if (std::string_view(h.id).empty() || d.id == h.id)
                key = d.key();
        database.files.emplace(h.path, plugins::FileEntry { .format = h.format, .result = *scanned });
    }
    EXPECT_FALSE(key.empty()) << "the scan lists " << h.id;
    return { std::move(database), key };
}

/** A track playing a constant 0.25 through one hosted insert, on an engine
    that loads plug-ins in this process. */
struct HostedRig : ProjectRig {
    explicit HostedRig(const plugins::Database& database) {
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        if (!default_plugin_loader())
            set_default_plugin_loader(std::make_shared<HostLoader>());
        engine.plugins.loader = default_plugin_loader();
        engine.set_plugin_database(database);
        track_id = add_track("T");
        add_clip(track_id, add_source("/media/quarter.wav", k_frames, 0.25f), 0, k_frames);
        processor = engine.build_processor(48000, 256);
    }
    Insert& add_insert(std::string effect) { return ProjectRig::add_insert(track_id, std::move(effect)); }
    void run(int blocks) {
        for (int i = 0; i < blocks; ++i)
            processor->process(buffers.block(256));
        engine.reclaim_retired();
    }
    RenderResult render(const plugins::Database& database) {
        auto r = Render::create(project, pool, std::nullopt, { 0, k_frames, 0.0 }, 0, database);
        EXPECT_TRUE(r) << (r ? "" : r.error().message);
        if (!r)
            return {};
        while (!(*r)->render(k_frames)) {
        }
        return testing::finished(**r);
    }

    std::uint64_t track_id = 0;
    std::unique_ptr<EngineProcessor> processor;
    AudioBuffers buffers { 2, 2, 256 };
};

enum class Way { Stored, Automated };

// A project (or an assistant, a preset) may store any number for a hosted
// parameter. It was handed over as it was: an LV2 gain declared 0 to 2 set
// to 300 rendered at +285 dBFS, and a VST3 normalized value of 7 reached
// the plug-in as 7. Each plug-in now gets the value held to its own range,
// whether it comes stored or from an automation lane, and renders as it
// does at the range's edge; a value inside the range passes untouched.
TEST(PluginRanges, EveryFormatGetsValuesHeldToItsDeclaredRange) {
    for (const Hosted& h : k_hosted) {
        SCOPED_TRACE(h.name);
        const auto scanned = database_of(h);
        const plugins::Database& database = scanned.first;
        const std::string& key = scanned.second;
        ASSERT_FALSE(key.empty());
        const double inside = h.min + 0.3 * (h.max - h.min);
        const struct {
            const char* name;
            double given, held;
        } values[] = { { "below", h.min - 5.0, h.min }, { "inside", inside, inside }, { "above", 300.0, h.max } };
        for (const Way way : { Way::Stored, Way::Automated }) {
            SCOPED_TRACE(way == Way::Stored ? "stored" : "automated");
            for (const auto& v : values) {
                SCOPED_TRACE(v.name);
                const auto rig_with = [&](double value) {
                    auto rig = std::make_unique<HostedRig>(database);
                    Insert& insert = rig->add_insert(key);
                    if (way == Way::Stored) {
                        insert.params = { { h.param, static_cast<float>(value) } };
                    } else {
                        AutomationLane lane;
                        lane.target = AutomationTarget::param_of(insert.id, h.param);
                        lane.points = { AutomationPoint { .time = 0, .value = static_cast<float>(value) } };
                        rig->track(rig->track_id).automation.push_back(std::move(lane));
                    }
                    return rig;
                };
                auto rig = rig_with(v.given);
                if (h.format == plugins::Format::Vst3)
                    vst3_record().queues[0] = {};
                rig->update();
                rig->run(4);
                rig->engine.poll_plugins();
                plugins::PluginInstance* instance = rig->engine.plugin_instance(
                    ChainOwner::track(rig->track_id), rig->track(rig->track_id).inserts.front().id);
                ASSERT_NE(instance, nullptr) << "the plug-in loaded";
                const auto id = static_cast<std::uint32_t>(std::stoul(h.param));
                if (way == Way::Stored) {
                    const std::optional<double> holds = instance->param_value(id);
                    ASSERT_TRUE(holds);
                    EXPECT_NEAR(*holds, v.held, 1e-6) << "what the plug-in holds";
                }
                if (h.format == plugins::Format::Vst3) {
                    // Its sound ignores the value: what its processor was handed tells.
                    const plugins::testing::ParamQueueSeen& queue = vst3_record().queues[0];
                    ASSERT_EQ(queue.id, id);
                    ASSERT_GT(queue.count, 0);
                    EXPECT_NEAR(queue.values[queue.count - 1], v.held, 1e-6) << "what the processor received";
                }
                const std::vector<HeldPluginValue>& told = rig->engine.plugins.held_values;
                if (way == Way::Stored && v.held != v.given) {
                    ASSERT_EQ(told.size(), 1u) << "a stored value held is told once";
                    EXPECT_EQ(told.front().param, id);
                    EXPECT_EQ(told.front().given, static_cast<double>(static_cast<float>(v.given)));
                    EXPECT_EQ(told.front().held, v.held);
                    rig->update();
                    EXPECT_EQ(told.size(), 1u) << "and not again while unchanged";
                } else {
                    EXPECT_TRUE(told.empty());
                }

                const RenderResult given = rig->render(database);
                const RenderResult edge = rig_with(v.held)->render(database);
                ASSERT_EQ(given.audio.channels.size(), 2u);
                EXPECT_EQ(given.audio.channels, edge.audio.channels) << "it renders as at " << v.held;
                if (h.audible && v.held > 0.0) {
                    float peak = 0.0f;
                    for (const auto& channel : given.audio.channels)
                        for (const float x : channel)
                            peak = std::max(peak, std::fabs(x));
                    EXPECT_GT(peak, 0.01f);
                    EXPECT_LE(peak, 0.25f * 2.0f * 1.001f) << "no gain beyond the range's";
                }
            }
        }
    }
}

// A controller (MIDI learn, a knob held in the window) writes its value
// straight to the parameter's cell; held past the range it reached the
// plug-in as it came, and on release the stored value came back unheld.
TEST(PluginRanges, AValueHeldByAControllerIsKeptWithinTheRangeAndSoIsTheStoredOneItReturnsTo) {
    const Hosted& clap = k_hosted[1];
    const auto scanned = database_of(clap);
    ASSERT_FALSE(scanned.second.empty());
    HostedRig rig(scanned.first);
    Insert& insert = rig.add_insert(scanned.second);
    insert.params = { { clap.param, 300.0f } };
    const std::uint64_t id = insert.id;
    rig.update();
    const ChainOwner owner = ChainOwner::track(rig.track_id);
    const AutomationTarget target = AutomationTarget::param_of(id, clap.param);
    const struct {
        const char* name;
        bool held;
        float value, expected;
    } steps[] = {
        { "held above", true, 50.0f, 2.0f },
        { "held below", true, -1.0f, 0.0f },
        { "held inside", true, 0.5f, 0.5f },
        { "released to the stored 300", false, 0.0f, 2.0f },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        rig.engine.set_live_value(rig.project, owner, target, step.held, step.value);
        const std::optional<TargetCell> cell = rig.engine.target_cell(rig.project, owner, target);
        ASSERT_TRUE(cell);
        EXPECT_EQ(load(cell->cell), step.expected);
    }
}

// A VST2 plug-in that sets initialDelay only after its first block and
// tells nothing played late by its delay: the engine kept the latency it
// read at activation (0). Once a block has run the plug-in service reads the
// delay and the graph compensates it.
TEST(PluginRanges, AVst2DelayToldOnlyAfterItsFirstBlockIsCompensatedLive) {
    const Hosted late { "VST2 late delay", plugins::Format::Vst2, ORVELLA_TEST_VST2_LATE_DELAY, "", "0", 0.0, 1.0,
                        true };
    const auto scanned = database_of(late);
    const plugins::Database& database = scanned.first;
    const std::string& key = scanned.second;
    ASSERT_FALSE(key.empty());
    HostedRig rig(database);
    const std::uint64_t insert = rig.add_insert(key).id;
    rig.update();
    const ChainOwner owner = ChainOwner::track(rig.track_id);
    EXPECT_EQ(rig.engine.insert_latency(owner, insert), 0u) << "nothing told before it runs";
    rig.run(1);
    rig.engine.poll_plugins();
    EXPECT_EQ(rig.engine.insert_latency(owner, insert), 4800u);
    const EngineInsert* entry = nullptr;
    for (const EngineInsert& e : rig.state(rig.track_id).strip.inserts)
        if (e.insert_id == insert)
            entry = &e;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->reported_latency, 4800u);
    EXPECT_EQ(rig.engine.graph.find(entry->node)->latency, 4800u) << "the graph compensates it";
}

} // namespace
} // namespace orvella::engine
