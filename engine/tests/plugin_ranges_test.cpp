// Values that reach a hosted plug-in from outside it, held to the range the
// plug-in declares, over the program's own test plug-ins of the four
// formats: a stored value and an automation lane below, inside and above
// the range; and an LV2 plug-in whose ranges bound nothing, whose values
// pass as given. And a VST2 plug-in that tells its delay only once it has
// run, compensated in live playback.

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
#include "lv2/test_bundle.hpp"
#include "vst3/test_module.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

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

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

float peak_of(const RenderResult& result) {
    float peak = 0.0f;
    for (const auto& channel : result.audio.channels)
        for (const float x : channel)
            peak = std::max(peak, std::fabs(x));
    return peak;
}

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
        } values[] = { { "below", h.min - 5.0, h.min },
                       { "inside", inside, inside },
                       { "above", 300.0, h.max },
                       // A file or a preset may hold one; the low end is the quiet one.
                       { "not a number", std::numeric_limits<double>::quiet_NaN(), h.min } };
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
                if (!same(v.held, v.given)) {
                    ASSERT_EQ(told.size(), 1u) << "a value held is told once, a lane's by its first point";
                    EXPECT_EQ(told.front().param, id);
                    EXPECT_EQ(told.front().automated, way == Way::Automated);
                    EXPECT_PRED2(same, told.front().given, static_cast<double>(static_cast<float>(v.given)));
                    EXPECT_EQ(told.front().held, v.held);
                    rig->update();
                    EXPECT_EQ(told.size(), 1u) << "and not again while unchanged";
                } else {
                    EXPECT_TRUE(told.empty());
                }

                const RenderResult given = rig->render(database);
                // The render tells it once, a lane as a lane, for its notes.
                ASSERT_EQ(given.held.size(), same(v.held, v.given) ? 0u : 1u);
                if (!given.held.empty()) {
                    EXPECT_EQ(given.held.front().automated, way == Way::Automated);
                    EXPECT_FALSE(given.held.front().plugin_name.empty());
                    EXPECT_FALSE(given.held.front().held_text.empty());
                }
                const RenderResult edge = rig_with(v.held)->render(database);
                ASSERT_EQ(given.audio.channels.size(), 2u);
                EXPECT_EQ(given.audio.channels, edge.audio.channels) << "it renders as at " << v.held;
                if (h.audible && v.held > 0.0) {
                    const float peak = peak_of(given);
                    EXPECT_GT(peak, 0.01f);
                    EXPECT_LE(peak, 0.25f * 2.0f * 1.001f) << "no gain beyond the range's";
                }
            }
        }
    }
}

// An LV2 port declared -inf to inf, with one side of its range missing, or
// with its minimum above its maximum, was held to 0 to 1: a stored gain of
// 100 played as 1, a default of 5 as 1, and the render said the value lay
// outside the plug-in's range. Such a range bounds nothing, and neither do
// equal ends: stored, automated and controller values reach the plug-in as
// given, the defaults stay as declared, nothing is told. A finite range
// still holds. A number no float holds (a file's 1e308, read as the largest
// float) was handed on as it came and played at +731 dBFS without a word;
// it plays at the port's default, told.
TEST(PluginRanges, AnLv2PortWithoutAFiniteRangeTakesEveryValueAsGiven) {
    using namespace plugins::testing;
    const Hosted open { "LV2 open", plugins::Format::Lv2, ORVELLA_TEST_LV2_BUNDLE, "urn:orvella:test:open", "0",
                        0.0, 0.0, true };
    const auto scanned = database_of(open);
    const plugins::Database& database = scanned.first;
    const std::string& key = scanned.second;
    ASSERT_FALSE(key.empty());
    const double defaults[open_factor_count] = { 5, 1, 1, 2, 1, 1 };
    const double float_limit = std::numeric_limits<float>::max();
    const auto factor_product = [&](std::uint32_t port, double value) {
        double product = 1.0;
        for (std::uint32_t i = 0; i < open_factor_count; ++i)
            product *= i == port ? value : defaults[i];
        return product;
    };

    HostedRig plain(database);
    const std::uint64_t plain_insert = plain.add_insert(key).id;
    plain.update();
    plugins::PluginInstance* fresh = plain.engine.plugin_instance(ChainOwner::track(plain.track_id), plain_insert);
    ASSERT_NE(fresh, nullptr);
    for (std::uint32_t port = 0; port < open_factor_count; ++port)
        EXPECT_EQ(fresh->param_value(port), defaults[port]) << "the default of port " << port << " as declared";
    const float unity = peak_of(plain.render(database)) / static_cast<float>(factor_product(open_factor_count, 0.0));
    EXPECT_NEAR(unity, 0.25f, 1e-6f) << "all five defaults played";
    EXPECT_TRUE(plain.engine.plugins.held_values.empty());

    const struct {
        const char* name;
        std::uint32_t port;
        double given, held;
    } rows[] = {
        { "unbounded, far above 1", open_gain, 100.0, 100.0 },
        { "unbounded, below 0", open_gain, -3.0, -3.0 },
        { "a minimum alone, far above it", open_trim, 50.0, 50.0 },
        { "a maximum alone, far below it", open_drive, -7.0, -7.0 },
        { "a maximum alone, above it", open_drive, 9.0, 9.0 },
        { "the minimum above the maximum, between", open_spread, 2.5, 2.5 },
        { "the minimum above the maximum, beyond both", open_spread, 30.0, 30.0 },
        { "a finite range, above it", open_bound, 300.0, 2.0 },
        { "a minimum equal to the maximum, away from it", open_pinned, 7.0, 7.0 },
        { "unbounded, at the float's limit", open_gain, float_limit, 5.0 },
        { "a maximum alone, at the float's lower limit", open_drive, -float_limit, 1.0 },
    };
    for (const Way way : { Way::Stored, Way::Automated }) {
        SCOPED_TRACE(way == Way::Stored ? "stored" : "automated");
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            HostedRig rig(database);
            Insert& insert = rig.add_insert(key);
            const std::string param = std::to_string(row.port);
            if (way == Way::Stored) {
                insert.params = { { param, static_cast<float>(row.given) } };
            } else {
                AutomationLane lane;
                lane.target = AutomationTarget::param_of(insert.id, param);
                lane.points = { AutomationPoint { .time = 0, .value = static_cast<float>(row.given) } };
                rig.track(rig.track_id).automation.push_back(std::move(lane));
            }
            rig.update();
            rig.run(4);
            plugins::PluginInstance* instance =
                rig.engine.plugin_instance(ChainOwner::track(rig.track_id), rig.track(rig.track_id).inserts.front().id);
            ASSERT_NE(instance, nullptr);
            if (way == Way::Stored) {
                EXPECT_EQ(instance->param_value(row.port), row.held) << "what the plug-in holds";
            }
            EXPECT_EQ(rig.engine.plugins.held_values.size(), row.held == row.given ? 0u : 1u);
            const float peak = peak_of(rig.render(database));
            EXPECT_NEAR(peak, unity * std::fabs(static_cast<float>(factor_product(row.port, row.held))),
                        1e-5f * peak) << "it plays at " << row.held;
        }
    }

    // A controller writes straight to the parameter's cell.
    HostedRig rig(database);
    const std::uint64_t id = rig.add_insert(key).id;
    rig.update();
    const ChainOwner owner = ChainOwner::track(rig.track_id);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const AutomationTarget target = AutomationTarget::param_of(id, std::to_string(row.port));
        rig.engine.set_live_value(rig.project, owner, target, true, static_cast<float>(row.given));
        const std::optional<TargetCell> cell = rig.engine.target_cell(rig.project, owner, target);
        ASSERT_TRUE(cell);
        EXPECT_EQ(load(cell->cell), static_cast<float>(row.held)) << "by a controller";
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
