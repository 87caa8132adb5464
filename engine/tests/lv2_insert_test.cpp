// Packaged LV2 plug-ins (x42-plugins, mda-lv2) as inserts of offline renders:
// latency compensation, an instrument playing a clip, worker-count
// independence and state carried through the project file.

#include "orvella/engine/export/render.hpp"
#include "orvella/engine/host_loader.hpp"

#include "orvella/engine_testing/lv2_database.hpp"
#include "orvella/engine_testing/loudest.hpp"
#include "support/finished_render.hpp"
#include "support/project_fixture.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella::engine {
namespace {

using testing::loudest;
using testing::ProjectRig;

const std::string k_nodelay = "lv2:http://gareus.org/oss/lv2/nodelay";
const std::string k_piano = "lv2:http://drobilla.net/plugins/mda/Piano";

#define ORVELLA_LV2_DATABASE_OR_SKIP(var, ...)                                   \
    auto var##_found = testing::lv2_database({ __VA_ARGS__ });                    \
    if (!var##_found)                                                            \
        GTEST_SKIP() << "packaged LV2 bundles missing (x42-plugins, mda-lv2)";    \
    const plugins::Database& var = *var##_found

struct Lv2Rig : ProjectRig {
    Lv2Rig() {
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        // Renders make engines of their own, which take the default loader.
        if (!default_plugin_loader())
            set_default_plugin_loader(std::make_shared<HostLoader>());
        engine.plugins.loader = default_plugin_loader();
    }
    std::uint64_t add_audio(const std::string& path, std::vector<float> samples) {
        const std::uint64_t id = project.alloc_id();
        project.sources[id] = orvella::Source { FilePath(path), 1, 48000, samples.size() };
        auto audio = std::make_shared<const AudioData>(AudioData::create({ std::move(samples) }, 48000));
        pool.add(path);
        LoadResult r;
        r.key = path;
        r.rate = 48000;
        r.outcome = LoadedMedia { audio, audio, nullptr };
        pool.channel()->send(std::move(r));
        (void)pool.poll();
        return id;
    }
    /** Two tracks playing `source` from 0 for `frames`: "Wet" panned hard
        left, "Dry" hard right, so each side of the mix is one of them. */
    std::pair<std::uint64_t, std::uint64_t> wet_and_dry(std::uint64_t source, std::uint64_t frames) {
        const std::uint64_t wet = add_track("Wet");
        const std::uint64_t dry = add_track("Dry");
        add_clip(wet, source, 0, frames);
        add_clip(dry, source, 0, frames);
        track(wet).pan = -1.0f;
        track(dry).pan = 1.0f;
        return { wet, dry };
    }
    RenderResult render(std::uint64_t frames, std::size_t workers, const plugins::Database& database) {
        auto r = Render::create(project, pool, std::nullopt, { 0, frames, 0.0 }, workers, database);
        EXPECT_TRUE(r) << (r ? "" : r.error().message);
        if (!r)
            return {};
        while (!(*r)->render(frames)) {
        }
        return testing::finished(**r);
    }
};

TEST(Lv2Insert, ReportedLatencyIsCompensatedAgainstADryTrack) {
    ORVELLA_LV2_DATABASE_OR_SKIP(database, "nodelay.lv2");
    Lv2Rig rig;
    std::vector<float> impulse(24000, 0.0f);
    impulse[1000] = 0.5f;
    const std::uint64_t source = rig.add_audio("/media/impulse.wav", impulse);
    const auto [wet, dry] = rig.wet_and_dry(source, 24000);
    rig.add_insert(wet, k_nodelay).params = { { "0", 300.0f } };  // delay time in frames

    for (std::size_t workers : { 0u, 7u }) {
        SCOPED_TRACE(workers);
        const RenderResult out = rig.render(20000, workers, database);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        const std::size_t left = loudest(out.audio.channels[0]);
        const std::size_t right = loudest(out.audio.channels[1]);
        EXPECT_GT(std::fabs(out.audio.channels[0][left]), 0.1f) << "the delayed impulse is there";
        EXPECT_EQ(left, right) << "the dry track waits for the plug-in";
        // Both paths carry the plug-in's 300 frames, and the render drops
        // them at its start: the impulse stays where the timeline has it.
        EXPECT_EQ(right, 1000u);
        EXPECT_EQ(out.audio.channels[0].size(), 20000u) << "and renders them past the end instead";
    }
}

// On a clip's own effects the plug-in's latency was not dropped when the
// render gave only the inserts of tracks and the master time to report it:
// the clip came out 300 frames late against a dry track beside it. And a
// plug-in that reports its latency only once it has run (nodelay: none on
// its first block, its delay from the next) is taken in only if the render
// services it after its warm-up and rebuilds the schedule before the first
// kept frame.
TEST(Lv2Insert, ALatencyReportedLateOnATrackOrAClipKeepsTheClickOnItsFrame) {
    ORVELLA_LV2_DATABASE_OR_SKIP(database, "nodelay.lv2");
    // Past the first blocks, where the plug-in's delay has reached its 300.
    constexpr std::size_t k_click = 10000;
    for (const bool on_clip : { false, true }) {
        SCOPED_TRACE(on_clip ? "on the clip" : "on the track");
        Lv2Rig rig;
        std::vector<float> impulse(24000, 0.0f);
        impulse[k_click] = 0.5f;
        const std::uint64_t source = rig.add_audio("/media/impulse.wav", impulse);
        const auto [wet, dry] = rig.wet_and_dry(source, 24000);
        Insert nodelay;
        nodelay.id = rig.project.alloc_id();
        nodelay.effect = k_nodelay;
        nodelay.params = { { "0", 300.0f } };
        if (on_clip)
            rig.track(wet).clips.front().inserts.push_back(nodelay);
        else
            rig.track(wet).inserts.push_back(nodelay);

        const RenderResult out = rig.render(20000, 0, database);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        EXPECT_GT(std::fabs(out.audio.channels[0][k_click]), 0.1f) << "the delayed click, its latency dropped";
        EXPECT_EQ(loudest(out.audio.channels[0]), k_click);
        EXPECT_EQ(loudest(out.audio.channels[1]), k_click) << "the dry track waits for it";
        EXPECT_TRUE(out.left_out.empty());
    }
}

// The plug-in's delay goes from 300 to 500 frames a third of the way in and
// the render's caller services it between slices, as the renderers do: the
// schedule is rebuilt for 500, both tracks stay together, and from then on
// the mix sounds 200 frames later. The start keeps its place (the render
// dropped the 300 it began with), and the render is no failure.
TEST(Lv2Insert, ALatencyChangedDuringTheRenderMovesWhatFollowsButNotTheStart) {
    ORVELLA_LV2_DATABASE_OR_SKIP(database, "nodelay.lv2");
    Lv2Rig rig;
    constexpr std::uint64_t k_frames = 48000, k_later = 30000;
    std::vector<float> impulses(k_frames, 0.0f);
    impulses[1000] = 0.5f;
    impulses[k_later] = 0.5f;
    const std::uint64_t source = rig.add_audio("/media/impulses.wav", impulses);
    const auto [wet, dry] = rig.wet_and_dry(source, k_frames);
    const std::uint64_t insert = rig.add_insert(wet, k_nodelay).id;
    rig.track(wet).inserts.back().params = { { "0", 300.0f } };

    auto r = Render::create(rig.project, rig.pool, std::nullopt, { 0, k_frames, 0.0 }, 0, database);
    ASSERT_TRUE(r) << r.error().message;
    Engine& engine = (*r)->engine;
    while (!(*r)->render(4096)) {
        if ((*r)->done() >= k_frames / 3 && (*r)->done() < k_frames / 3 + 4096) {
            plugins::PluginInstance* instance = engine.plugin_instance(ChainOwner::track(wet), insert);
            ASSERT_NE(instance, nullptr);
            instance->set_param(0, 500.0);
        }
        engine.poll_plugins();
    }
    EXPECT_EQ(engine.insert_latency(ChainOwner::track(wet), insert), 500u) << "the new latency was taken in";
    const RenderResult out = testing::finished(**r);
    ASSERT_EQ(out.audio.channels.size(), 2u);
    for (const auto& channel : out.audio.channels) {
        ASSERT_EQ(channel.size(), k_frames);
        const std::vector<float> first(channel.begin(), channel.begin() + k_frames / 3);
        const std::vector<float> second(channel.begin() + k_later - 1000, channel.end());
        EXPECT_EQ(loudest(first), 1000u) << "the start keeps its place";
        EXPECT_EQ(loudest(second) + k_later - 1000, k_later + 200) << "what follows is 200 frames later";
    }
}

TEST(Lv2Insert, InstrumentPlaysAMidiClipIdenticallyWithAnyWorkerCount) {
    ORVELLA_LV2_DATABASE_OR_SKIP(database, "mda.lv2", "nodelay.lv2");
    Lv2Rig rig;
    const std::uint64_t keys = rig.add_track("Keys");
    rig.add_insert(keys, k_piano);
    Clip clip;
    clip.id = rig.project.alloc_id();
    clip.length = 48000;
    clip.notes = Shared<NoteList>(NoteList { Note { 12000, 12000, 60, 100, 0, 100, false } });
    rig.track(keys).clips.push_back(clip);
    // A second track with a plug-in effect runs beside it on the workers.
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const std::uint64_t audio = rig.add_track("Tone");
    rig.add_clip(audio, rig.add_audio("/media/tone.wav", tone), 0, 48000);
    rig.add_insert(audio, k_nodelay).params = { { "0", 100.0f } };

    std::vector<std::vector<float>> first;
    for (std::size_t workers : { 0u, 7u }) {
        SCOPED_TRACE(workers);
        const RenderResult out = rig.render(36000, workers, database);
        ASSERT_EQ(out.audio.channels.size(), 2u);
        if (first.empty())
            first = out.audio.channels;
        else
            EXPECT_TRUE(out.audio.channels == first) << "bit-identical";
    }

    // Without the tone, the piano alone: silent before its note, sounding after.
    rig.track(audio).mute = true;
    const RenderResult piano = rig.render(36000, 0, database);
    const auto& left = piano.audio.channels[0];
    EXPECT_TRUE(std::all_of(left.begin(), left.begin() + 12000, [](float v) { return v == 0.0f; }));
    float peak = 0.0f;
    for (std::size_t i = 12000; i < 20000; ++i)
        peak = std::max(peak, std::fabs(left[i]));
    EXPECT_GT(peak, 0.01f) << "the note sounds";
}

TEST(Lv2Insert, StateSurvivesSavingAndReopeningTheProject) {
    ORVELLA_LV2_DATABASE_OR_SKIP(database, "nodelay.lv2");
    std::string json;
    std::uint64_t track_id = 0, insert_id = 0;
    {
        Lv2Rig rig;
        rig.engine.set_plugin_database(database);
        track_id = rig.add_track("T");
        insert_id = rig.add_insert(track_id, k_nodelay).id;
        auto processor = rig.engine.build_processor(48000, 256);
        rig.update();
        plugins::PluginInstance* instance = rig.engine.plugin_instance(ChainOwner::track(track_id), insert_id);
        for (const auto& [id, why] : rig.engine.plugins.failed)
            ADD_FAILURE() << why;
        ASSERT_NE(instance, nullptr);
        instance->set_param(0, 777.0);  // as its own window would
        for (const PluginState& state : rig.engine.save_plugin_states())
            find_insert_mut(rig.track(state.owner.id).inserts, state.insert_id)->state = base64_encode(state.bytes);
        auto written = project_to_json(rig.project);
        ASSERT_TRUE(written);
        json = *written;
    }
    auto reopened = project_from_json(json);
    ASSERT_TRUE(reopened);
    Lv2Rig rig;
    rig.project = std::move(*reopened);
    rig.engine.set_plugin_database(database);
    auto processor = rig.engine.build_processor(48000, 256);
    rig.update();
    plugins::PluginInstance* instance = rig.engine.plugin_instance(ChainOwner::track(track_id), insert_id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->param_value(0), 777.0);
}

} // namespace
} // namespace orvella::engine
