// What a track or the master can automate: descriptions of built-in and
// hosted targets (with a packaged LV2 plug-in loaded in a real engine), the
// target lists of the track, master and clip menus and the parameters
// offered.

#include "orvella/ui/timeline/automation_targets.hpp"

#include "orvella/engine_testing/lv2_database.hpp"
#include "orvella/engine_testing/scripted_plugin.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace orvella::ui {
namespace {

using Kind = AutomationTarget::Kind;

// Sets only the id and the name. All other fields keep their defaults, so each test states just
// the fields it depends on.
Track track_named(std::uint64_t id, std::string name) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    return t;
}

// The effect is either the id of a built-in processor ("eq") or the key of a hosted plug-in
// ("lv2:...", "clap:..."). A parameter left out of the map has no stored value, which the tests
// use to check the fallback to its default.
Insert insert_of(std::uint64_t id, std::string effect, std::map<std::string, float> params = {}) {
    Insert i;
    i.id = id;
    i.effect = std::move(effect);
    i.params = std::move(params);
    return i;
}

// Returns a reference to the registry's own entry, not a copy, so a test can compare its address
// with the spec pointer in a description. An unknown id throws, so a mistyped id stops the test
// instead of comparing against some other parameter.
const dsp::ParamSpec& eq_spec(std::string_view id) {
    const dsp::ProcessorDescriptor* eq = dsp::find_descriptor("eq");
    for (const dsp::ParamSpec& spec : eq->params) {
        if (spec.id == id) {
            return spec;
        }
    }
    throw std::runtime_error("no such EQ parameter");
}

/** Two tracks: "Vox" (gain, pan, mute, a send to Bass and one to a deleted
    track, an EQ inside a parallel branch) and "Bass". */
struct TargetProject {
    Project project = Project::create("Targets", 48000);
    // Shared by all describe() calls of one fixture, so a test can check afterwards what those
    // calls left in it.
    PluginParamCache cache{};

    TargetProject() {
        Track vox = track_named(1, "Vox");
        vox.gain_db = -4.5f;
        vox.pan = 0.25f;
        vox.mute = true;
        // The project has tracks 1 and 2 only. The send to 99 therefore keeps a level (-3 dB) but
        // has no track to take a name from.
        vox.sends = {{2, -9.0f}, {99, -3.0f}};
        Insert parallel = insert_of(10, "parallel");
        // Only b1_freq is stored, so a query for b1_gain must report the default. The EQ sits one
        // level down, inside insert 10, so finding id 20 requires a search through the branches.
        parallel.branches.push_back(Branch{.inserts = {insert_of(20, "eq", {{"b1_freq", 440.0f}})}});
        vox.inserts = {parallel};
        project.tracks.emplace_back(std::move(vox));
        project.tracks.emplace_back(track_named(2, "Bass"));
        // Differs from the track's -4.5 dB, so a master query that read the track's gain would be
        // noticed.
        project.master.gain_db = 1.5f;
    }
    const Track& vox() const { return *project.tracks[0]; }
    // The null second source means that no engine is available: whatever is described here comes
    // from the project and the processor registry alone.
    AutomationTargetInfo describe(const AutomationTarget& target) {
        return track_target_info(cache, {project, nullptr}, vox(), target);
    }
};

TEST(TrackTargetInfo, FixedTargetsSendsAndBranchParameters) {
    TargetProject fx;
    struct Case {
        AutomationTarget target;
        std::string name;
        TargetKind kind;
        float min, max;
        std::optional<float> value;
    };
    // The stored mute flag is expected as the number 1.0. A missing send still counts as a level
    // and reads 0 dB, whereas a missing insert (21) or parameter ("nonesuch") gives the unknown
    // description: "?", range 0 to 1 and no value. The two kinds of missing target are thus
    // handled differently.
    const Case cases[] = {
        {AutomationTarget::gain(), "Volume", TargetKind::Level, -60.0f, 12.0f, -4.5f},
        {AutomationTarget::pan(), "Pan", TargetKind::Pan, -1.0f, 1.0f, 0.25f},
        {AutomationTarget::mute(), "Mute", TargetKind::Toggle, 0.0f, 1.0f, 1.0f},
        {AutomationTarget::send(2), "Send → Bass", TargetKind::Level, -60.0f, 12.0f, -9.0f},
        {AutomationTarget::send(99), "Send → ?", TargetKind::Level, -60.0f, 12.0f, -3.0f},  // the track is gone
        {AutomationTarget::send(77), "Send → ?", TargetKind::Level, -60.0f, 12.0f, 0.0f},   // no such send
        {AutomationTarget::param_of(20, "b1_freq"), "Kesto-EQ: " + eq_spec("b1_freq").name, TargetKind::BuiltinParam,
         20.0f, 20000.0f, 440.0f},
        {AutomationTarget::param_of(20, "b1_gain"), "Kesto-EQ: " + eq_spec("b1_gain").name, TargetKind::BuiltinParam,
         -30.0f, 30.0f, eq_spec("b1_gain").default_value},
        {AutomationTarget::param_of(20, "nonesuch"), "?", TargetKind::Other, 0.0f, 1.0f, std::nullopt},
        {AutomationTarget::param_of(21, "b1_freq"), "?", TargetKind::Other, 0.0f, 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutomationTargetInfo info = fx.describe(c.target);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.min, c.min);
        EXPECT_EQ(info.max, c.max);
        EXPECT_EQ(info.value, c.value);
        // Fixed targets and built-in parameters carry only the number. A ready-made text is
        // expected only for a hosted plug-in, which formats its own values.
        EXPECT_FALSE(info.value_text.has_value());
    }
    const AutomationTargetInfo freq = fx.describe(AutomationTarget::param_of(20, "b1_freq"));
    // Compares addresses: the description must point at the registry entry itself, not at a copy
    // of it.
    EXPECT_EQ(freq.spec, &eq_spec("b1_freq"));
    EXPECT_TRUE(freq.log_scale);
    // The gain runs from -30 to 30, and a range that reaches zero or below cannot be drawn on a
    // logarithmic scale.
    EXPECT_FALSE(fx.describe(AutomationTarget::param_of(20, "b1_gain")).log_scale);
    EXPECT_TRUE(fx.cache.empty()) << "built-in descriptions are not cached";
}

TEST(TrackTargetInfo, FrenchNamesAreWholeTemplates) {
    // French sets a space before the colon: the name is one translated template.
    TargetProject fx;
    // The language is a global setting, not part of the fixture. ASSERT ends the test here if
    // French cannot be selected, since the names below would then be compared in the wrong
    // language.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const std::string freq = "Kesto-EQ : " + std::string(editors::tr(eq_spec("b1_freq").name));
    EXPECT_EQ(fx.describe(AutomationTarget::param_of(20, "b1_freq")).name, freq);
    EXPECT_EQ(fx.describe(AutomationTarget::send(2)).name, "Départ → Bass");
    // Restores English for the tests that run later in the same process and compare English names.
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // still reached.
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(TrackTargetInfo, LogarithmicOnlyForWideTimeAndFrequencyRanges) {
    struct Case {
        const char* unit;
        float min, max;
        bool log;
    };
    // The cases pin three conditions that must hold together: a unit of Hz, s or ms, a minimum
    // above zero, and a maximum at least 20 times the minimum. So 1 to 20 ms qualifies (ratio 20),
    // 1 to 19.9 ms just misses, and 0.01 to 0.1 s has a ratio of only 10. A range in dB or % stays
    // linear however wide it is.
    const Case cases[] = {
        {"Hz", 20.0f, 20000.0f, true}, {"dB", 20.0f, 20000.0f, false}, {"Hz", 0.0f, 20000.0f, false},
        {"s", 0.01f, 0.1f, false},     {"ms", 1.0f, 20.0f, true},      {"ms", 1.0f, 19.9f, false},
        {"s", 0.1f, 10.0f, true},      {"%", 1.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.unit << " " << c.min << " " << c.max);
        // The spec has no id and belongs to no processor, so the answer can depend only on the
        // unit and the range.
        dsp::ParamSpec spec;
        spec.unit = c.unit;
        spec.min = c.min;
        spec.max = c.max;
        EXPECT_EQ(param_log_scale(spec), c.log);
    }
}

TEST(MasterTargetInfo, VolumeAndParametersOnlyPanIsUnknown) {
    TargetProject fx;
    fx.project.master.inserts = {insert_of(30, "limiter", {{"release", 50.0f}})};
    // Refers to the project rather than holding a copy: insert 31 is added further down and is
    // still found through these same sources.
    const TargetSources sources{fx.project, nullptr};
    const AutomationTargetInfo volume = master_target_info(sources, AutomationTarget::gain());
    EXPECT_EQ(volume.name, "Volume");
    EXPECT_EQ(volume.value, 1.5f);
    EXPECT_EQ(volume.kind, TargetKind::Level);
    // Track 2 exists in this project, so the send is refused because the master has no such
    // target, not because its destination is missing.
    for (const AutomationTarget& t : {AutomationTarget::pan(), AutomationTarget::mute(), AutomationTarget::send(2)}) {
        EXPECT_EQ(master_target_info(sources, t), AutomationTargetInfo{});
    }
    // Ties the comparison above to something visible: a default description is the one shown as
    // "?".
    EXPECT_EQ(AutomationTargetInfo{}.name, "?");
    const AutomationTargetInfo release = master_target_info(sources, AutomationTarget::param_of(30, "release"));
    EXPECT_EQ(release.kind, TargetKind::BuiltinParam);
    EXPECT_EQ(release.value, 50.0f);
    EXPECT_TRUE(release.log_scale);
    // A hosted plug-in on the master that is not loaded: its key and identifier.
    fx.project.master.inserts.push_back(insert_of(31, "lv2:urn:example:comp"));
    // With no engine there is no instance to ask for names, so the text is built from the insert's
    // effect key and the raw parameter id.
    const AutomationTargetInfo hosted = master_target_info(sources, AutomationTarget::param_of(31, "7"));
    EXPECT_EQ(hosted.name, "lv2:urn:example:comp: 7");
    EXPECT_EQ(hosted.kind, TargetKind::Other);
    EXPECT_FALSE(hosted.value.has_value());
}

TEST(PluginParamId, DecimalWithOneOptionalPlus) {
    // The whole text has to be used up: "12a" and " 1" fail instead of yielding 12 and 1. After
    // one plus only digits may follow, which rules out "+", "++1" and "+-1". 4294967295 is the
    // largest 32-bit value, and the next number must give no id rather than wrap round to 0.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"12", 12u},          {"+12", 12u},         {"0", 0u},   {"4294967295", 4294967295u},
        {"4294967296", {}},   {"12a", {}},          {"-12", {}}, {"", {}},
        {"+", {}},            {"++1", {}},          {" 1", {}},  {"+-1", {}},
        {"0x10", {}},
    };
    for (const auto& [text, id] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_plugin_param_id(text), id);
    }
}

TEST(ParamOffered, EachEffectsRule) {
    // A band counts as used from 0.5 upwards: band 3 sits exactly on the limit, band 4 just below
    // it, and band 5 has no entry and so is unused. Band 12 checks that two-digit numbers are read
    // in full.
    const std::map<std::string, float> eq_values{{"b3_used", 0.5f}, {"b4_used", 0.4f}, {"b12_used", 1.0f}};
    struct Case {
        const char* effect;
        const char* name;
        bool offered;
    };
    // For the EQ, a band's parameters depend on its "used" value, but the type and the used switch
    // itself are refused even for a band in use. Names that merely start with "b", such as
    // "bypass" or "b", are not band names and stay offered. The used-band rule is the EQ's alone:
    // mb_comp offers b3_freq with no values given. Likewise "solo" and "compare" are refused only
    // for particular effects, and "comp" offers both.
    const Case cases[] = {
        {"eq", "b3_freq", true},      {"eq", "b4_freq", false},    {"eq", "b5_freq", false},
        {"eq", "b3_type", false},     {"eq", "b3_used", false},    {"eq", "solo", false},
        {"eq", "output", true},       {"eq", "", true},            {"eq", "b12_release", true},
        {"eq", "b3_attack", true},    {"eq", "bypass", true},      {"eq", "b", true},
        {"mb_comp", "solo", false},   {"mb_comp", "b3_freq", true}, {"limiter", "compare", false},
        {"maximizer", "compare", false}, {"limiter", "release", true}, {"vocals", "eq.b1_freq", false},
        {"mastering", "assisted", false}, {"vocals", "order", false}, {"mastering", "compare", false},
        {"vocals", "tune", true},     {"comp", "compare", true},   {"comp", "solo", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.effect << " " << c.name);
        // The effect is a C string, so one side is turned into std::string to compare the
        // characters and not the pointers. Effects other than the EQ get an empty map.
        EXPECT_EQ(param_offered_for_automation(c.effect, c.effect == std::string("eq") ? eq_values
                                                                                      : std::map<std::string, float>{},
                                               c.name),
                  c.offered);
    }
}

TEST(TrackAutomationTargets, FixedTargetsSendsAndBuiltInParametersInOrder) {
    Track vca = track_named(3, "VCA");
    vca.kind = TrackKind::Vca;
    // The send is there to be ignored: a VCA track offers its volume and nothing else.
    vca.sends = {{1, 0.0f}};
    EXPECT_EQ(track_automation_targets(nullptr, vca), (std::vector<AutomationTarget>{AutomationTarget::gain()}));

    Track audio = track_named(1, "Vox");
    // The ids are in descending order on purpose. The list must follow the track's own order of
    // sends, not sort them.
    audio.sends = {{7, 0.0f}, {5, 0.0f}};
    EXPECT_EQ(track_automation_targets(nullptr, audio),
              (std::vector<AutomationTarget>{AutomationTarget::gain(), AutomationTarget::pan(),
                                             AutomationTarget::mute(), AutomationTarget::send(7),
                                             AutomationTarget::send(5)}));

    // An EQ with bands 1 and 2 in use, band 3 not; a plug-in that is not
    // loaded; and a branch holding another EQ, which is not visited.
    Insert parallel = insert_of(12, "parallel");
    // Band 1 is marked as used here, so this EQ would add targets if branches were visited. The
    // menu list leaves branches out, although track_target_info does describe a parameter inside
    // one.
    parallel.branches.push_back(Branch{.inserts = {insert_of(13, "eq", {{"b1_used", 1.0f}})}});
    audio.inserts = {insert_of(10, "eq", {{"b1_used", 1.0f}, {"b2_used", 1.0f}, {"b3_used", 0.0f}}),
                     insert_of(11, "lv2:urn:example:missing"), parallel};
    const std::vector<AutomationTarget> targets = track_automation_targets(nullptr, audio);
    std::vector<AutomationTarget> expected{AutomationTarget::gain(), AutomationTarget::pan(), AutomationTarget::mute(),
                                           AutomationTarget::send(7), AutomationTarget::send(5)};
    // The expected list follows the descriptor's order and uses the same offering rule as the code
    // under test, so it keeps up when the EQ gains parameters. The fixed names checked afterwards
    // catch an error in the rule itself, which would otherwise appear on both sides.
    for (const dsp::ParamSpec& spec : dsp::find_descriptor("eq")->params) {
        if (param_offered_for_automation("eq", audio.inserts[0].params, spec.id)) {
            expected.push_back(AutomationTarget::param_of(10, spec.id));
        }
    }
    EXPECT_EQ(targets, expected);
    // Compares the parameter name only and ignores the insert id. That is enough here because
    // insert 10 is the only one expected to offer parameters.
    const auto has = [&](std::string_view id) {
        return std::any_of(targets.begin(), targets.end(),
                           [&](const AutomationTarget& t) { return t.param == id; });
    };
    EXPECT_TRUE(has("b1_freq"));
    EXPECT_TRUE(has("b2_gain"));
    EXPECT_FALSE(has("b3_freq"));
    EXPECT_FALSE(has("b1_type"));
    EXPECT_FALSE(has("solo"));
    EXPECT_TRUE(std::none_of(targets.begin(), targets.end(),
                             [](const AutomationTarget& t) { return t.id == 11 || t.id == 13; }));
}

TEST(MasterAutomationTargets, BuiltInsOfferedParametersPluginsFirstTwoHundredWritableMonitorsNothing) {
    auto loader = std::make_shared<engine::testing::ScriptedLoader>();
    auto big = loader->add("clap:test.big", "Big");
    // Of the 260 parameters, ten are read-only (3, 29, 55 and so on up to 237) and number 1 is
    // hidden. That leaves 249 to offer, enough to reach the limit of 200.
    for (std::uint32_t i = 0; i < 260; ++i) {
        plugins::ParamDesc p;
        p.id = i;
        p.read_only = i % 26 == 3;
        p.hidden = i == 1;
        big->params.push_back(p);
    }
    // Both settings are global rather than part of the engine, so they are made before the engine
    // loads any plug-in.
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    Project project = Project::create("Master", 48000);
    Insert monitor = insert_of(33, "utility");
    monitor.monitor = true;
    project.master.inserts = {insert_of(30, "eq", {{"b2_used", 1.0f}}), insert_of(31, "clap:test.big"), monitor,
                              insert_of(32, "clap:test.unknown")};
    // The callback drops every job it is given, so no media is loaded. The test needs only the
    // plug-in chains.
    engine::MediaPool pool{48000, std::nullopt, [](engine::LoaderJob) {}};
    engine::Engine engine = engine::Engine::create(0);
    // Has to come before update_project, which gives the engine the inserts to load. The scripted
    // loader knows "clap:test.big" but was never given "clap:test.unknown".
    engine.plugins.loader = loader;
    auto processor = engine.build_processor(48000, 256);
    engine.update_project(project, std::nullopt, pool);
    ASSERT_NE(engine.plugin_instance(ChainOwner::master(), 31), nullptr);

    std::vector<AutomationTarget> expected;
    for (const dsp::ParamSpec& spec : dsp::find_descriptor("eq")->params) {
        if (param_offered_for_automation("eq", project.master.inserts[0].params, spec.id)) {
            expected.push_back(AutomationTarget::param_of(30, spec.id));
        }
    }
    // Counts the parameters offered, not those looked at: hidden and read-only ones must not use
    // up the limit. Nine are skipped on the way (1, 3, 29 and so on up to 185), so the 200th
    // target is id 208.
    for (std::uint32_t i = 0, offered = 0; offered < 200; ++i) {
        if (i % 26 != 3 && i != 1) {
            expected.push_back(AutomationTarget::param_of(31, std::to_string(i)));
            ++offered;
        }
    }
    const std::vector<AutomationTarget> targets = master_automation_targets(&engine, project.master);
    EXPECT_EQ(targets, expected);
    EXPECT_NE(std::find(targets.begin(), targets.end(), AutomationTarget::param_of(30, "b2_freq")), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), AutomationTarget::param_of(30, "b3_freq")), targets.end())
        << "a band not in use is not offered";
    EXPECT_TRUE(std::none_of(targets.begin(), targets.end(), [](const AutomationTarget& t) { return t.id == 33; }))
        << "a monitor-only insert offers nothing";
    // The difference of exactly 200 is the share of the hosted plug-in, whose parameters are known
    // only through its loaded instance.
    EXPECT_EQ(master_automation_targets(nullptr, project.master).size(), expected.size() - 200)
        << "without the engine only the built-in processors are offered";
}

TEST(TrackAutomationTargets, LoadedPluginsOfferAtMostTwoHundredVisibleWritableParametersEach) {
    auto loader = std::make_shared<engine::testing::ScriptedLoader>();
    auto many = loader->add("clap:test.many", "Many");
    // The ids start at 1000, so using a parameter's position in place of its id would show up. The
    // first ten are hidden, which leaves 440, well over the limit.
    for (std::uint32_t i = 0; i < 450; ++i) {
        plugins::ParamDesc p;
        p.id = 1000 + i;
        p.name = "P" + std::to_string(i);
        p.hidden = i < 10;
        many->params.push_back(p);
    }
    auto meter = loader->add("clap:test.meter", "Meter");
    // Gives the ids 7, 6, 5 and 4 in that order, with 6 read-only. The expected "7", "5", "4"
    // shows that the plug-in's own order is kept and not sorted by id.
    for (std::uint32_t i = 0; i < 4; ++i) {
        plugins::ParamDesc p;
        p.id = 7 - i;
        p.read_only = i == 1;
        meter->params.push_back(p);
    }
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    Project project = Project::create("Scripted", 48000);
    engine::MediaPool pool{48000, std::nullopt, [](engine::LoaderJob) {}};
    engine::Engine engine = engine::Engine::create(0);
    engine.plugins.loader = loader;
    Track track = track_named(1, "Synth");
    track.inserts = {insert_of(40, "clap:test.many"), insert_of(41, "clap:test.meter")};
    project.tracks.emplace_back(track);
    auto processor = engine.build_processor(48000, 256);
    engine.update_project(project, std::nullopt, pool);
    // Stops here if the plug-in did not load, since the list below would then fail without showing
    // the reason.
    ASSERT_NE(engine.plugin_instance(ChainOwner::track(1), 40), nullptr);

    std::vector<AutomationTarget> expected{AutomationTarget::gain(), AutomationTarget::pan(), AutomationTarget::mute()};
    // Ids 1000 to 1009 are hidden, so the 200 offered run from 1010 to 1209. The second plug-in
    // still lists its parameters after the first has reached 200, so the limit applies to each
    // plug-in separately.
    for (std::uint32_t id = 1010; id < 1210; ++id) {
        expected.push_back(AutomationTarget::param_of(40, std::to_string(id)));
    }
    for (const char* id : {"7", "5", "4"}) {
        expected.push_back(AutomationTarget::param_of(41, id));
    }
    EXPECT_EQ(track_automation_targets(&engine, track), expected);
}

// ---- a packaged LV2 plug-in loaded in a real engine -------------------------

const std::string k_lsp_eq = "lv2:http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";

// Loads the same equalizer in three places, on the track (insert 50), on its clip (55) and on the
// master (60), so that a lookup has to use the right owner and id. The processor is declared after
// the engine and is therefore destroyed before it.
struct LoadedPlugin : ::testing::Test {
    Project project = Project::create("Hosted", 48000);
    engine::MediaPool pool{48000, std::nullopt, [](engine::LoaderJob) {}};
    engine::Engine engine = engine::Engine::create(0);
    std::unique_ptr<engine::EngineProcessor> processor{};
    // Looked up from the engine in SetUp and not owned by the fixture. It refers to the track's
    // copy of the plug-in, insert 50.
    plugins::PluginInstance* instance = nullptr;
    plugins::Database database{};
    std::string plugin_name{};

    void SetUp() override {
        auto found = engine::testing::lv2_database({"lsp-plugins.lv2"});
        if (!found) {
            // Skipping in SetUp also keeps the test body from running, so the tests can rely on a
            // loaded instance.
            GTEST_SKIP() << "packaged LV2 bundle missing (lsp-plugins-lv2)";
        }
        database = *found;
        const plugins::PluginDescriptor* descriptor = plugins::find_plugin(database, k_lsp_eq);
        ASSERT_NE(descriptor, nullptr);
        plugin_name = descriptor->name;
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        // The real loader and the database are both put in place before update_project, because
        // that call hands over the project whose plug-ins are to be loaded.
        engine.plugins.loader = std::make_shared<engine::HostLoader>();
        engine.set_plugin_database(database);

        Track track = track_named(1, "EQ'd");
        track.inserts = {insert_of(50, k_lsp_eq)};
        Clip clip;
        clip.id = 70;
        clip.length = 48000;
        clip.inserts = {insert_of(55, k_lsp_eq), insert_of(56, "lv2:urn:example:missing")};
        track.clips.push_back(clip);
        project.tracks.emplace_back(std::move(track));
        project.master.inserts = {insert_of(60, k_lsp_eq)};
        processor = engine.build_processor(48000, 256);
        engine.update_project(project, std::nullopt, pool);
        // The clip's effect of an unknown key (56) is meant not to load.
        for (const auto& [id, why] : engine.plugins.failed) {
            if (id != 56) {
                // Reports the failure and carries on, so one run lists every plug-in that did not
                // load, each with its reason.
                ADD_FAILURE() << id << ": " << why;
            }
        }
        instance = engine.plugin_instance(ChainOwner::track(1), 50);
        ASSERT_NE(instance, nullptr);
    }

    const Track& track() const { return *project.tracks[0]; }
    // Builds the expected side of the comparisons: the parameters neither hidden nor read-only, in
    // the plug-in's order and without any limit. With no argument it reads the track's instance.
    std::vector<plugins::ParamDesc> writable(plugins::PluginInstance* of = nullptr) const {
        std::vector<plugins::ParamDesc> out;
        for (const plugins::ParamDesc& p : (of != nullptr ? of : instance)->params()) {
            if (!p.hidden && !p.read_only) {
                out.push_back(p);
            }
        }
        return out;
    }
};

TEST_F(LoadedPlugin, OffersTheFirstTwoHundredWritableControlsInTheirOrder) {
    const std::vector<plugins::ParamDesc> all = instance->params();
    const std::vector<plugins::ParamDesc> open = writable();
    // Without more than 200 controls the limit would never take effect, and the loop below would
    // read past the end of the list.
    ASSERT_GT(open.size(), 200u) << "the 32-band equalizer has more controls than are offered";

    const std::vector<AutomationTarget> targets = track_automation_targets(&engine, track());
    // The three extra targets are volume, pan and mute. The track has no sends, so the plug-in's
    // controls start at index 3.
    ASSERT_EQ(targets.size(), 3u + 200u);
    for (std::size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[3 + i], AutomationTarget::param_of(50, std::to_string(open[i].id)));
    }
    // Goes through all parameters, including those beyond the first 200, so a read-only one is
    // noticed wherever it stands.
    for (const plugins::ParamDesc& p : all) {
        if (p.read_only) {
            EXPECT_EQ(std::count(targets.begin(), targets.end(), AutomationTarget::param_of(50, std::to_string(p.id))), 0)
                << p.name;
        }
    }
}

TEST_F(LoadedPlugin, ParameterIdsNameThePluginsParameterOrFallBackToTheIdentifier) {
    const plugins::ParamDesc p = writable().at(3);
    const std::string n = std::to_string(p.id);
    PluginParamCache cache;
    const TargetSources sources{project, &engine};
    // Both spellings parse to the same number and so must describe the same parameter.
    for (const std::string& id : {n, "+" + n}) {
        SCOPED_TRACE(id);
        const AutomationTargetInfo info = track_target_info(cache, sources, track(), AutomationTarget::param_of(50, id));
        EXPECT_EQ(info.name, plugin_name + ": " + p.name);
        EXPECT_EQ(info.kind, TargetKind::Other);
        EXPECT_EQ(info.min, static_cast<float>(p.min));
        EXPECT_EQ(info.max, static_cast<float>(p.max));
        ASSERT_TRUE(info.value.has_value());
        EXPECT_EQ(*info.value, static_cast<float>(*instance->param_value(p.id)));
        // The text must be the plug-in's own formatting of its current value.
        EXPECT_EQ(info.value_text, instance->value_text(p.id, *instance->param_value(p.id)));
        EXPECT_FALSE(info.log_scale);
    }
    // None of these parses as a 32-bit id: a trailing letter, a minus sign and a number one above
    // the maximum. The raw text then takes the place of the parameter name, with the range 0 to 1
    // and no value.
    for (const std::string& id : {n + "a", "-" + n, std::string("4294967296")}) {
        SCOPED_TRACE(id);
        const AutomationTargetInfo info = track_target_info(cache, sources, track(), AutomationTarget::param_of(50, id));
        EXPECT_EQ(info.name, plugin_name + ": " + id);
        EXPECT_EQ(info.min, 0.0f);
        EXPECT_EQ(info.max, 1.0f);
        EXPECT_FALSE(info.value.has_value());
    }
    // Two spellings of the valid id and three invalid ones make five, so failed lookups are cached
    // as well.
    EXPECT_EQ(cache.size(), 5u) << "one entry per target: \"n\" and \"+n\" are two identifiers";

    // The master version takes no cache. It finds the name and range through the engine but leaves
    // the value out.
    const AutomationTargetInfo master = master_target_info(sources, AutomationTarget::param_of(60, n));
    EXPECT_EQ(master.name, plugin_name + ": " + p.name);
    EXPECT_EQ(master.max, static_cast<float>(p.max));
    EXPECT_FALSE(master.value.has_value()) << "master plug-in lanes show no value";
}

TEST_F(LoadedPlugin, AClipEffectsGroupListsItsWritableControlsByDecimalId) {
    plugins::PluginInstance* hosted = engine.plugin_instance(ChainOwner::clip(70), 55);
    ASSERT_NE(hosted, nullptr) << "the engine loads the clip's own effect";
    const std::vector<ClipAutomationGroup> groups = clip_automation_groups(&engine, track().clips.front());
    // Insert 56 did not load, yet it still gets a group of its own, with no parameters in it.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].text, plugin_name);
    const std::vector<plugins::ParamDesc> open = writable(hosted);
    ASSERT_EQ(groups[0].params.size(), open.size()) << "every writable control, no limit of 200";
    bool seven = false;
    for (std::size_t i = 0; i < open.size(); ++i) {
        SCOPED_TRACE(open[i].name);
        const ClipAutomationParam& row = groups[0].params[i];
        EXPECT_EQ(row.text, open[i].name);
        EXPECT_EQ(row.target, AutomationTarget::param_of(55, std::to_string(open[i].id)));
        // If the plug-in reports no current value, the row shows the parameter's default.
        EXPECT_EQ(row.value, static_cast<float>(hosted->param_value(open[i].id).value_or(open[i].default_value)));
        // Compares with the literal "7", not with another std::to_string result, and also proves
        // that a control with this id exists, so the check cannot pass on an empty match.
        seven = seven || (open[i].id == 7 && row.target.param == "7");
    }
    EXPECT_TRUE(seven) << "the control numbered 7 is targeted by \"7\"";
    EXPECT_EQ(groups[1].text, "lv2:urn:example:missing") << "an unknown key names its group";
    EXPECT_TRUE(groups[1].params.empty());
}

TEST_F(LoadedPlugin, ALaneDescribedWhileItsPluginLoadedGetsTheRealRangeOnceLoaded) {
    const plugins::ParamDesc p = writable().at(5);
    const AutomationTarget target = AutomationTarget::param_of(50, std::to_string(p.id));
    PluginParamCache cache;
    // A null engine plays the part of a plug-in that has not finished loading. The description
    // falls back to the key, the raw id and the range 0 to 1.
    const AutomationTargetInfo early = track_target_info(cache, {project, nullptr}, track(), target);
    EXPECT_EQ(early.name, k_lsp_eq + ": " + std::to_string(p.id));
    EXPECT_EQ(early.max, 1.0f);
    EXPECT_FALSE(early.value.has_value());

    // Uses the same cache and the same target as before. If the earlier placeholder were served
    // again, the lane would keep the range 0 to 1 after the plug-in had loaded.
    const AutomationTargetInfo loaded = track_target_info(cache, {project, &engine}, track(), target);
    EXPECT_EQ(loaded.name, plugin_name + ": " + p.name);
    EXPECT_EQ(loaded.max, static_cast<float>(p.max));
    EXPECT_TRUE(loaded.value.has_value());
    // One entry shows that the description was replaced under the same key, not added beside the
    // old one.
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.begin()->second.loaded);
}

} // namespace
} // namespace orvella::ui
