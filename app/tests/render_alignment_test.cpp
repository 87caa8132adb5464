// `orvella render` and the window's renders mix through one render: a click
// stays on its frame through packaged plug-ins that report a latency only
// once they have run, in the command's file and in export_mix's alike, and
// the demo comes out of the command and the export window bit for bit alike.

#include "audio/play_render.hpp"

#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/engine_testing/loudest.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/plugins/clap_host.hpp"
#include "orvella/plugins/lv2_host.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/scan_database.hpp"
#include "orvella/plugins/vst2_host.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <bit>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using json = nlohmann::json;

const std::string k_nodelay = "lv2:http://gareus.org/oss/lv2/nodelay";
const fs::path k_nodelay_bundle = "/usr/lib/lv2/nodelay.lv2";
const fs::path k_lsp_limiter = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
const fs::path k_lsp_lv2_bundle = "/usr/lib/lv2/lsp-plugins.lv2";
const std::string k_lsp_lv2_limiter = "lv2:http://lsp-plug.in/plugins/lv2/limiter_stereo";
const fs::path k_demo = fs::path(ORVELLA_BINARY_DIR) / "demo" / "Demo.kesto";
const fs::path k_amp_bundle = "/usr/lib/lv2/eg-amp.lv2";
const std::string k_amp = "lv2:http://lv2plug.in/plugins/eg-amp";

constexpr std::size_t k_click = 1000;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RenderAlignment : public ::testing::Test {
protected:
    orvella::testing::TempDir dir;

    Args env() const { return testing::private_home_environment(dir.path()); }

    media::AudioData decode(const fs::path& file) const {
        auto decoded = media::decode_file(file);
        EXPECT_TRUE(decoded) << file;
        return decoded ? std::move(*decoded) : media::AudioData{};
    }

    /** The command's render of `project` for one second. */
    media::AudioData command_render(const fs::path& project) const {
        const fs::path out = dir / "command.wav";
        const auto result = testing::run_orvella({ "render", project.string(), "--output", out.string(),
                                                   "--seconds", "1" },
                                                 env());
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.out.find("leaving out"), std::string::npos) << "every plug-in loaded: " << result.out;
        return decode(out);
    }

    /** `project` opened as the window opens it, hosting `database`'s
        plug-ins when given, once its media and plug-ins have loaded. */
    static auto open_settled(const fs::path& project, const plugins::Database* database) {
        auto opened = ui::Document::open(project, ui::AppFolders{});
        EXPECT_TRUE(opened);
        if (opened) {
            if (database)
                opened->engine->set_plugin_database(*database);
            EXPECT_TRUE(ui::run_document_until_idle(*opened, std::chrono::seconds(60)));
        }
        return opened;
    }

    /** The assistant's export_mix of `project` as a 32-bit float WAV. */
    media::AudioData export_mix(const fs::path& project, const plugins::Database& database) const {
        auto opened = open_settled(project, &database);
        if (!opened)
            return {};
        ui::Document& doc = *opened;
        // The export's engine loads what the document's did.
        if (const engine::Engine* handle = doc.engine->handle()) {
            EXPECT_TRUE(handle->plugins.failed.empty()) << "every plug-in loaded";
        }
        const fs::path out = dir / "export_mix.wav";
        ui::ToolContext context{ doc, false, ui::ToolWaitEnv::system(), std::nullopt };
        auto answer = ui::dispatch_tool(context, "export_mix", { { "path", out.string() }, { "format", "wav32" } });
        EXPECT_TRUE(answer) << (answer ? "" : answer.error());
        if (answer && answer->is_object()) {
            EXPECT_FALSE(answer->contains("note")) << "nothing was left out: " << answer->dump();
        }
        return decode(out);
    }

    /** Polls the window's job until it ends (or two minutes pass). */
    static bool job_ended(ui::Document& doc) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (doc.export_job && std::chrono::steady_clock::now() < limit) {
            doc.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !doc.export_job;
    }

    /** The window's freeze of the project's first track. */
    media::AudioData freeze(const fs::path& project, const plugins::Database& database) const {
        auto opened = open_settled(project, &database);
        if (!opened)
            return {};
        ui::Document& doc = *opened;
        const std::uint64_t track = doc.project().tracks.front()->id;
        const auto started =
            ui::freeze_track(doc, track, ui::RenderPurpose{ ui::RenderKind::Freeze, {}, { track, 0, 0 } }, "frozen");
        EXPECT_TRUE(started) << (started ? "" : started.error());
        EXPECT_TRUE(job_ended(doc)) << "the freeze did not end";
        for (const auto& notice : doc.notices)
            EXPECT_EQ(notice.text.find("leaving out"), std::string::npos) << notice.text;
        for (const auto& entry : fs::recursive_directory_iterator(project.parent_path()))
            if (entry.path().filename().string().find("frozen") != std::string::npos)
                return decode(entry.path());
        ADD_FAILURE() << "no frozen file";
        return {};
    }

    /** The export window's mix of `project` as a 32-bit float WAV, without
        a tail, hosting `database`'s plug-ins when given. */
    media::AudioData window_export(const fs::path& project, const plugins::Database* database = nullptr) const {
        auto opened = open_settled(project, database);
        if (!opened)
            return {};
        ui::Document& doc = *opened;
        ui::ExportSettings settings;
        settings.format = media::ExportFormat::Wav32Float;
        settings.mix = true;
        settings.stems = false;
        settings.tail = 0.0f;
        const fs::path out = dir / "window.wav";
        EXPECT_TRUE(ui::start_export(doc, settings, out));
        EXPECT_TRUE(job_ended(doc)) << "the export did not end";
        doc.poll();
        return decode(out);
    }
};

float peak_of(const media::AudioData& audio) {
    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (const float v : channel)
            peak = std::max(peak, std::fabs(v));
    return peak;
}

/** A scan of the packaged plug-ins the table uses; none when one is missing. */
std::optional<plugins::Database> packaged_plugins() {
    if (!fs::exists(k_nodelay_bundle) || !fs::exists(k_lsp_limiter))
        return std::nullopt;
    plugins::Database database;
    database.version = 1;
    auto lv2 = plugins::scan_lv2_bundle(k_nodelay_bundle);
    auto vst2 = plugins::scan_vst2_file(k_lsp_limiter);
    if (!lv2 || !vst2 || vst2->size() != 1)
        return std::nullopt;
    database.files.emplace(k_nodelay_bundle, plugins::FileEntry{ .format = plugins::Format::Lv2, .result = *lv2 });
    database.files.emplace(k_lsp_limiter, plugins::FileEntry{ .format = plugins::Format::Vst2, .result = *vst2 });
    return database;
}

/** The LSP limiter's VST2 key in a database of packaged_plugins. */
std::string lsp_vst2_key(const plugins::Database& database) {
    for (const auto& [path, entry] : database.files)
        if (entry.format == plugins::Format::Vst2)
            return entry.result.value().front().key();
    return {};
}

/** packaged_plugins with the LV2 bundle `bundle` scanned in; none when
    one is missing. */
std::optional<plugins::Database> packaged_plugins_with(const fs::path& bundle) {
    std::optional<plugins::Database> database = packaged_plugins();
    if (!database || !fs::exists(bundle))
        return std::nullopt;
    auto scanned = plugins::scan_lv2_bundle(bundle);
    EXPECT_TRUE(scanned) << bundle;
    if (!scanned)
        return std::nullopt;
    database->files.emplace(bundle, plugins::FileEntry{ .format = plugins::Format::Lv2, .result = *scanned });
    return database;
}

/** A second of a stereo sine of `hz` at `amplitude` as a float WAV. */
bool write_sine(const fs::path& file, double hz, double amplitude) {
    std::vector<float> sine(48000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / 48000.0));
    return static_cast<bool>(media::write_wav_f32(file, media::AudioData::create({ sine, sine }, 48000)));
}

/** Makes the program's and the window's renders host `database`'s
    plug-ins in this process, the program reading it from the private home.  */
void host_in_process(const plugins::Database& database, const fs::path& home_root) {
    ASSERT_TRUE(database.save(home_root / "home" / ".cache" / "orvella" / "plugins.json"));
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    if (!engine::default_plugin_loader())
        engine::set_default_plugin_loader(std::make_shared<engine::HostLoader>());
}

// nodelay reports no latency after its first run and its delay from the
// second on; the LSP limiter looks ahead 240 frames. The command took its
// latency before the plug-ins had run and started that much late (1300,
// 1240), and with nodelay on one of two tracks its mix held two clicks.
TEST_F(RenderAlignment, TheClickKeepsItsFrameThroughPlugInsThatReportTheirLatencyLate) {
    const std::optional<plugins::Database> database = packaged_plugins();
    if (!database)
        GTEST_SKIP() << "packaged plug-ins missing: install x42-plugins and lsp-plugins-vst";
    std::string lsp_key;
    for (const auto& [path, entry] : database->files)
        if (entry.format == plugins::Format::Vst2)
            lsp_key = entry.result.value().front().key();
    ASSERT_TRUE(database->save(dir / "home" / ".cache" / "orvella" / "plugins.json"));
    // The window's renders host the plug-ins in this process.
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    if (!engine::default_plugin_loader())
        engine::set_default_plugin_loader(std::make_shared<engine::HostLoader>());

    std::vector<float> samples(48000, 0.0f);
    samples[k_click] = 0.5f;
    const fs::path click = dir / "click.wav";
    ASSERT_TRUE(media::write_wav_f32(click, media::AudioData::create({ samples, samples }, 48000)));

    const Insert nodelay{ .id = 100, .effect = k_nodelay, .params = { { "0", 300.0f } } };
    const Insert limiter{ .id = 101, .effect = "limiter" };
    const Insert lsp{ .id = 102, .effect = lsp_key };
    struct Case {
        const char* name;
        std::vector<Insert> track;
        std::vector<Insert> master;
        bool dry_track;  ///< the click on a second track without inserts
    };
    const Case cases[] = {
        { "the built-in limiter on the master", {}, { limiter }, false },
        { "nodelay on the track", { nodelay }, {}, false },
        { "nodelay on the master", {}, { nodelay }, false },
        { "nodelay on the track and the limiter on the master", { nodelay }, { limiter }, false },
        { "the LSP limiter on the track", { lsp }, {}, false },
        { "nodelay on one of two tracks", { nodelay }, {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = Project::create("Song", 48000);
        p.sources[1] = Source{ FilePath(click), 2, 48000, samples.size() };
        p.next_id = 10;
        const auto wet = p.add_track("Wet");
        ASSERT_TRUE(p.add_audio_clip(wet, 1, 0));
        p.track_mut(wet)->inserts = c.track;
        if (c.dry_track) {
            const auto dry = p.add_track("Dry");
            ASSERT_TRUE(p.add_audio_clip(dry, 1, 0));
        }
        p.master.inserts = c.master;
        p.next_id = 200;
        const fs::path file = dir / "song" / "Song.kesto";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(save_project_file(p, file));

        for (const auto& [how, mix] : { std::pair{ "render", command_render(file) },
                                        std::pair{ "export_mix", export_mix(file, *database) } }) {
            SCOPED_TRACE(how);
            ASSERT_EQ(mix.channels.size(), 2u);
            ASSERT_GE(mix.frames, 48000u) << "a second, and export_mix's tail";
            for (const auto& channel : mix.channels) {
                const std::size_t loudest = engine::testing::loudest(channel);
                EXPECT_EQ(loudest, k_click);
                EXPECT_GT(std::fabs(channel[loudest]), 0.1f);
                // One click: nothing else of it anywhere, 300 frames on least of all.
                float rest = 0.0f;
                for (std::size_t i = 0; i < channel.size(); ++i)
                    if (i + 16 < k_click || i > k_click + 16)
                        rest = std::max(rest, std::fabs(channel[i]));
                EXPECT_LT(rest, 0.05f * std::fabs(channel[loudest]));
            }
        }
    }
}

// Plug-ins built on a common framework set the VST2 initialDelay only once
// they have processed a block, and never send audioMasterIOChanged: such a
// plug-in came out late by its whole delay in `render` and export_mix. The
// program's own test delay behaves so (4800 frames); with a dry track
// beside it the click must stay one click, on its frame, in every render.
TEST_F(RenderAlignment, AVst2DelayToldOnlyOnceItHasRunKeepsTheClickOnItsFrame) {
    plugins::Database database;
    database.version = 1;
    auto scanned = plugins::scan_vst2_file(ORVELLA_TEST_VST2_LATE_DELAY);
    ASSERT_TRUE(scanned) << scanned.error().message;
    ASSERT_EQ(scanned->size(), 1u);
    const std::string key = scanned->front().key();
    database.files.emplace(ORVELLA_TEST_VST2_LATE_DELAY,
                           plugins::FileEntry{ .format = plugins::Format::Vst2, .result = *scanned });
    host_in_process(database, dir.path());

    std::vector<float> samples(48000, 0.0f);
    samples[k_click] = 0.5f;
    const fs::path click = dir / "click.wav";
    ASSERT_TRUE(media::write_wav_f32(click, media::AudioData::create({ samples, samples }, 48000)));
    for (const bool dry_track : { false, true }) {
        SCOPED_TRACE(dry_track ? "beside a dry track" : "alone");
        Project p = Project::create("Song", 48000);
        p.sources[1] = Source{ FilePath(click), 2, 48000, samples.size() };
        p.next_id = 10;
        const auto wet = p.add_track("Wet");
        ASSERT_TRUE(p.add_audio_clip(wet, 1, 0));
        // At its full gain (2) the delayed click stands out over the dry one.
        p.track_mut(wet)->inserts = { Insert{ .id = 100, .effect = key, .params = { { "0", 1.0f } } } };
        if (dry_track) {
            const auto dry = p.add_track("Dry");
            ASSERT_TRUE(p.add_audio_clip(dry, 1, 0));
        }
        p.next_id = 200;
        const fs::path file = dir / (dry_track ? "two" : "one") / "Song.kesto";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(save_project_file(p, file));

        using Way = std::pair<const char*, std::function<media::AudioData()>>;
        const Way ways[] = {
            { "render", [&] { return command_render(file); } },
            { "export_mix", [&] { return export_mix(file, database); } },
            { "the export window", [&] { return window_export(file, &database); } },
        };
        for (const auto& [how, render] : ways) {
            SCOPED_TRACE(how);
            const media::AudioData mix = render();
            ASSERT_EQ(mix.channels.size(), 2u);
            ASSERT_GE(mix.frames, 48000u);
            for (const auto& channel : mix.channels) {
                const std::size_t loudest = engine::testing::loudest(channel);
                EXPECT_EQ(loudest, k_click) << "not 4800 frames late";
                EXPECT_GT(std::fabs(channel[loudest]), 0.1f);
                float rest = 0.0f;
                for (std::size_t i = 0; i < channel.size(); ++i)
                    if (i + 16 < k_click || i > k_click + 16)
                        rest = std::max(rest, std::fabs(channel[i]));
                EXPECT_LT(rest, 0.05f * std::fabs(channel[loudest])) << "one click";
            }
        }
    }
}

/** A project "Song" whose track "Wet" plays a click through the CLAP test
    gain (declared from 0 to 2) stored at 300, with the gain's key; the gain
    hosted in process. */
struct StoredAboveRange {
    fs::path file;
    std::string key;
    plugins::Database database;
    /** What the user is told of it, wherever it is played: the plug-in and
        its parameter by their names, both values as the plug-in writes them. */
    std::string told() const {
        return "Gain on track \"Wet\": the stored value 300.00 x of Gain lies outside the plug-in's range and was "
               "held to 2.00 x";
    }
};

/** Saves root/song/Song.kesto: one track named `track` playing a second
    of silence with a click of `level` at k_click, through `insert`. The
    file's path, or nothing when it could not be made.  */
fs::path save_click_song(const fs::path& root, float level, const char* track, Insert insert) {
    std::vector<float> samples(48000, 0.0f);
    samples[k_click] = level;
    const fs::path click = root / "click.wav";
    if (!media::write_wav_f32(click, media::AudioData::create({ samples, samples }, 48000)))
        return {};
    Project p = Project::create("Song", 48000);
    p.sources[1] = Source{ FilePath(click), 2, 48000, samples.size() };
    p.next_id = 10;
    const auto id = p.add_track(track);
    if (!p.add_audio_clip(id, 1, 0))
        return {};
    p.track_mut(id)->inserts = { std::move(insert) };
    p.next_id = 200;
    const fs::path file = root / "song" / "Song.kesto";
    fs::create_directories(file.parent_path());
    if (!save_project_file(p, file))
        return {};
    return file;
}

StoredAboveRange stored_above_range(const fs::path& root) {
    StoredAboveRange made;
    made.database.version = 1;
    auto scanned = plugins::scan_clap_file(ORVELLA_TEST_CLAP_FULL);
    EXPECT_TRUE(scanned) << scanned.error().message;
    if (!scanned)
        return made;
    for (const plugins::PluginDescriptor& d : *scanned)
        if (d.id == "orvella.test.gain")
            made.key = d.key();
    EXPECT_FALSE(made.key.empty());
    made.database.files.emplace(ORVELLA_TEST_CLAP_FULL,
                                plugins::FileEntry{ .format = plugins::Format::Clap, .result = *scanned });
    host_in_process(made.database, root);

    // A second of a quiet click, so that there is a mix to export.
    made.file = save_click_song(root, 0.1f, "Wet", Insert{ .id = 100, .effect = made.key, .params = { { "1", 300.0f } } });
    EXPECT_FALSE(made.file.empty());
    return made;
}

// A project storing a value outside a hosted plug-in's range opened and
// played without a word of it. The plug-in gets the value held to its range,
// and the opened document says so, naming the plug-in, its parameter and
// both values, once; saved, the file holds what plays.
TEST_F(RenderAlignment, OpeningAProjectTellsWhichStoredValueAPlugInsRangeHeld) {
    const StoredAboveRange stored = stored_above_range(dir.path());
    ASSERT_FALSE(stored.key.empty());
    const plugins::Database& database = stored.database;
    const fs::path& file = stored.file;

    auto opened = ui::Document::open(file, ui::AppFolders{});
    ASSERT_TRUE(opened);
    ui::Document& doc = *opened;
    doc.engine->set_plugin_database(database);
    // As the window plays it: the engine loads its plug-ins once it has a
    // processor to run them.
    const auto processor = doc.build_processor(48000, 256);
    ASSERT_TRUE(processor);
    ASSERT_TRUE(ui::run_document_until_idle(doc, std::chrono::seconds(60)));
    const std::string told = stored.told();
    EXPECT_EQ(doc.held_value_notes, std::vector<std::string>{ told });
    const auto shown = std::count_if(doc.notices.begin(), doc.notices.end(),
                                     [&](const ui::Notice& n) { return n.text == told && !n.failure(); });
    EXPECT_EQ(shown, 1) << "the window shows it once, as no failure";
    doc.poll();
    EXPECT_EQ(doc.held_value_notes.size(), 1u) << "not told again while the value stays";

    // The file keeps what the plug-in holds, not the 300 it never played.
    ASSERT_TRUE(doc.save());
    const auto saved = read_project_file(file);
    ASSERT_TRUE(saved);
    const Insert* gain = saved->insert(ChainOwner::track(saved->tracks.front()->id), 100);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->params.at("1"), 2.0f);
}

// Where no window plays the project, only a render's own engine sends the
// stored values: `render` and the headless export_mix brought the gain's
// 300 into its range without a word. The command's last line and the
// assistant's answer say it, once each.
TEST_F(RenderAlignment, RenderingWithoutAWindowTellsWhichStoredValueAPlugInsRangeHeld) {
    const StoredAboveRange stored = stored_above_range(dir.path());
    ASSERT_FALSE(stored.key.empty());
    const std::string told = stored.told();

    const fs::path out = dir / "command.wav";
    const auto rendered =
        testing::run_orvella({ "render", stored.file.string(), "--output", out.string(), "--seconds", "1" }, env());
    ASSERT_EQ(rendered.status, 0) << rendered.out << rendered.err;
    std::string last = rendered.out.substr(0, rendered.out.find_last_not_of('\n') + 1);
    last = last.substr(last.find_last_of('\n') + 1);
    EXPECT_EQ(last, "Rendered 1.0 s at 48000 Hz to " + out.string() + "; " + told) << rendered.out;

    const fs::path mix = dir / "mix.wav";
    std::string input;
    const std::pair<const char*, json> calls[] = {
        { "open_project", { { "path", stored.file.string() } } },
        { "export_mix", { { "path", mix.string() }, { "format", "wav32" } } },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i)
        input += json{ { "jsonrpc", "2.0" },
                       { "id", i },
                       { "method", "tools/call" },
                       { "params", { { "name", calls[i].first }, { "arguments", calls[i].second } } } }
                     .dump() +
                 "\n";
    Args session = env();
    session.push_back("ORVELLA_LOG=error");
    const auto served = testing::run_orvella_with_input({ "mcp" }, session, input);
    ASSERT_EQ(served.status, 0) << served.err;
    std::istringstream lines(served.out);
    std::optional<json> answer;
    for (std::string line; std::getline(lines, line);)
        if (const json reply = json::parse(line); reply.at("id") == 1) {
            ASSERT_FALSE(reply["result"].value("isError", true)) << line;
            answer = json::parse(reply["result"]["content"].at(0)["text"].get<std::string>());
        }
    ASSERT_TRUE(answer) << served.out;
    EXPECT_EQ(answer->value("note", ""), told) << answer->dump();
    // Both mixes play the click at the gain's top, not 300 times over.
    for (const fs::path& file : { out, mix })
        EXPECT_NEAR(peak_of(decode(file)), 0.2f, 1e-4f) << file;
}

// An LV2 gain declared without bounds, stored at 100, rendered 100 times
// quieter than asked (held to 1) and the command's last line said the value
// lay outside the plug-in's range. The program renders it as given, the
// other factors at their declared defaults, and says nothing of it. Stored
// as 1e308, which no float holds, it played at +731 dBFS without a word: it
// plays at its default of 5, and the last line tells it.
TEST_F(RenderAlignment, TheCommandRendersAnLv2GainWithoutBoundsAsStoredAndSaysNothingOfIt) {
    plugins::Database database;
    database.version = 1;
    auto scanned = plugins::scan_lv2_bundle(ORVELLA_TEST_LV2_BUNDLE);
    ASSERT_TRUE(scanned) << scanned.error().message;
    std::string key;
    for (const plugins::PluginDescriptor& d : *scanned)
        if (d.id == "urn:orvella:test:open")
            key = d.key();
    ASSERT_FALSE(key.empty());
    database.files.emplace(ORVELLA_TEST_LV2_BUNDLE, plugins::FileEntry{ .format = plugins::Format::Lv2, .result = *scanned });
    host_in_process(database, dir.path());

    const struct {
        const char* name;
        const char* gain; ///< the gain's number as the file holds it
        float peak;
        std::string told;
    } cases[] = {
        { "stored at 100", "100", 0.01f * 100.0f * 0.5f, "" },
        { "stored at 1e308", "1e308", 0.01f * 5.0f * 0.5f,
          "; Orvella Open Gain on track \"Open\": the stored value 3.40282347e+38 of Gain lies outside the "
          "plug-in's range and was held to 5.000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gain unbounded and the minimum-above-maximum Spread at 0.5;
        // Trim, Drive, Bound and Pinned stay at their declared 1.
        const fs::path root = dir / c.name;
        fs::create_directories(root);
        const fs::path file = save_click_song(
            root, 0.01f, "Open", Insert{ .id = 100, .effect = key, .params = { { "0", 123.5f }, { "3", 0.5f } } });
        ASSERT_FALSE(file.empty());
        std::string text = read_text(file);
        const std::size_t at = text.find("123.5");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 5, c.gain);
        std::ofstream(file, std::ios::binary) << text;

        const fs::path out = root / "open.wav";
        const auto rendered =
            testing::run_orvella({ "render", file.string(), "--output", out.string(), "--seconds", "1" }, env());
        ASSERT_EQ(rendered.status, 0) << rendered.out << rendered.err;
        std::string last = rendered.out.substr(0, rendered.out.find_last_not_of('\n') + 1);
        last = last.substr(last.find_last_of('\n') + 1);
        EXPECT_EQ(last, "Rendered 1.0 s at 48000 Hz to " + out.string() + c.told);
        EXPECT_NEAR(peak_of(decode(out)), c.peak, 1e-5f);
    }
}

// The packaged VST2 LSP limiters ask to be restarted while a render warms
// up. The render took them out for the restart and never back: with the
// stereo limiter's input gain at the top (+24 dB) every render came out as
// its input, peaking at -6.02 dBFS, where the limiter's LV2 build holds its
// 0 dBFS ceiling, and each said it had succeeded.
TEST_F(RenderAlignment, ThePackagedVst2LimiterLimitsInEveryRenderAsItsLv2BuildDoes) {
    std::optional<plugins::Database> database = packaged_plugins_with(k_lsp_lv2_bundle);
    if (!database)
        GTEST_SKIP() << "packaged plug-ins missing: install x42-plugins, lsp-plugins-vst and lsp-plugins-lv2";
    host_in_process(*database, dir.path());

    const fs::path tone = dir / "tone.wav";
    ASSERT_TRUE(write_sine(tone, 1000.0, 0.5));
    const auto song = [&](const std::string& name, Insert limiter) {
        Project p = Project::create("Song", 48000);
        p.sources[1] = Source{ FilePath(tone), 2, 48000, 48000 };
        p.next_id = 10;
        const auto track = p.add_track("Wet");
        EXPECT_TRUE(p.add_audio_clip(track, 1, 0));
        limiter.id = 100;
        p.track_mut(track)->inserts = { limiter };
        p.next_id = 200;
        const fs::path file = dir / name / "Song.kesto";
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(save_project_file(p, file));
        return file;
    };
    // The VST2 build's input gain runs 0 to 1 over its range, the LV2 build's
    // is a factor: +24 dB.
    const fs::path vst2 = song("vst2", Insert{ .effect = lsp_vst2_key(*database), .params = { { "1", 1.0f } } });
    const fs::path lv2_song = song("lv2", Insert{ .effect = k_lsp_lv2_limiter, .params = { { "5", 15.848932f } } });

    const float ceiling = peak_of(command_render(lv2_song));
    ASSERT_GT(ceiling, 0.9f) << "the LV2 build limits at its ceiling, far above the input's 0.5";
    for (const auto& [how, mix] : { std::pair{ "render", command_render(vst2) },
                                    std::pair{ "export_mix", export_mix(vst2, *database) },
                                    std::pair{ "freeze", freeze(vst2, *database) } }) {
        SCOPED_TRACE(how);
        const float peak = peak_of(mix);
        EXPECT_NEAR(20.0f * std::log10(peak), 20.0f * std::log10(ceiling), 0.5f)
            << "peak " << peak << ", the LV2 build's " << ceiling;
    }
}

// The demo's Bass gain ramps: read per block, a ramp differs by block size,
// and the command (1024) and the window's export (4096) differed by up to
// -26.6 dBFS. Both now run the one render.
TEST_F(RenderAlignment, TheDemoRendersToTheSameSamplesThroughTheCommandAndTheExportWindow) {
    const fs::path command = dir / "command.wav";
    const auto result = testing::run_orvella({ "render", k_demo.string(), "--output", command.string() }, env());
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const media::AudioData a = decode(command);
    const media::AudioData b = window_export(k_demo);
    ASSERT_EQ(a.frames, b.frames);
    ASSERT_EQ(a.channels.size(), b.channels.size());
    for (std::size_t c = 0; c < a.channels.size(); ++c)
        for (std::size_t i = 0; i < a.frames; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.channels[c][i]), std::bit_cast<std::uint32_t>(b.channels[c][i]))
                << "channel " << c << " frame " << i;
}

// Automation now moves inside each render block (a ramp's corners, a step
// on its frame, from the first frame on): the command, export_mix and the
// export window still mix it through the one render, bit for bit alike.
TEST_F(RenderAlignment, AutomationInsideBlocksRendersAlikeThroughEveryPath) {
    std::vector<float> samples(48000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
    const fs::path tone = dir / "tone.wav";
    ASSERT_TRUE(media::write_wav_f32(tone, media::AudioData::create({ samples, samples }, 48000)));

    auto lane = [](AutomationTarget target, std::vector<AutomationPoint> points) {
        AutomationLane l{ .target = std::move(target) };
        l.points = std::move(points);
        return l;
    };
    constexpr auto step = CurveShape::Step;
    Project p = Project::create("Song", 48000);
    p.sources[1] = Source{ FilePath(tone), 2, 48000, 48000 };
    p.next_id = 10;
    const auto lead = p.add_track("Lead");
    ASSERT_TRUE(p.add_audio_clip(lead, 1, 0));
    const auto bus = p.add_track("Bus");
    p.track_mut(bus)->kind = TrackKind::Bus;
    const auto vca = p.add_track("VCA");
    p.track_mut(vca)->kind = TrackKind::Vca;
    Track& t = *p.track_mut(lead);
    t.vca = vca;
    t.sends.push_back(TrackSend{ .target = bus, .gain_db = -6.0f, .pre_fader = true });
    t.inserts = { Insert{ .id = 100, .effect = "utility" } };
    t.automation = {
        lane(AutomationTarget::gain(), { { 0, -20.0f }, { 9000, -20.0f }, { 30000, 0.0f }, { 40000, -6.0f } }),
        lane(AutomationTarget::pan(), { { 0, -0.5f, step }, { 24001, 0.5f } }),
        lane(AutomationTarget::send(bus), { { 0, -30.0f }, { 48000, 0.0f } }),
        lane(AutomationTarget::param_of(100, "gain"), { { 0, 0.0f, step }, { 20000, -12.0f } }),
    };
    p.track_mut(vca)->automation = { lane(AutomationTarget::gain(), { { 0, 0.0f }, { 48000, -10.0f } }) };
    p.master.automation = { lane(AutomationTarget::gain(), { { 0, 0.0f, step }, { 36001, -6.0f } }) };
    p.next_id = 200;
    const fs::path file = dir / "song" / "Song.kesto";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(save_project_file(p, file));

    const media::AudioData command = command_render(file);
    ASSERT_EQ(command.channels.size(), 2u);
    ASSERT_GE(command.frames, 48000u);
    for (const auto& channel : command.channels)
        ASSERT_GT(std::fabs(channel[engine::testing::loudest(channel)]), 0.01f) << "the mix sounds";
    for (const auto& [how, mix] : { std::pair{ "export_mix", export_mix(file, plugins::Database{}) },
                                    std::pair{ "the export window", window_export(file) } }) {
        SCOPED_TRACE(how);
        ASSERT_EQ(mix.channels.size(), 2u);
        ASSERT_GE(mix.frames, command.frames);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < command.frames; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(mix.channels[c][i]),
                          std::bit_cast<std::uint32_t>(command.channels[c][i]))
                    << "channel " << c << " frame " << i;
    }
}

// A render does not depend on what else the project hosts. The warm-up that
// lets hosted plug-ins tell their latency and take their restarts ran every
// processor on, so that the reverb's modulation, the tape delay's wow and the
// synth's free LFO stood elsewhere at the first frame once a plug-in sat on
// a track with no clips: with eg-amp at 0 dB (a multiplication by one) the
// demo moved by up to -42 dB from frame 31 on, in the command, export_mix
// and the export window alike. A plug-in that asks for a restart while the
// render warms up (the LSP limiter's VST2 build) takes more rounds of it.
TEST_F(RenderAlignment, APlugInOnATrackWithoutClipsLeavesEveryRenderAsItWas) {
    std::optional<plugins::Database> database = packaged_plugins_with(k_amp_bundle);
    if (!database)
        GTEST_SKIP() << "packaged plug-ins missing: install x42-plugins, lsp-plugins-vst and lv2-examples";
    host_in_process(*database, dir.path());

    const fs::path tone = dir / "tone.wav";
    ASSERT_TRUE(write_sine(tone, 220.0, 0.4));
    const auto one_track = [&](Insert insert, bool midi) {
        Project p = Project::create("Song", 48000);
        p.next_id = 10;
        const auto track = p.add_track("Lead");
        if (midi) {
            EXPECT_TRUE(p.add_midi_clip(track, 0, 48000, NoteList{ Note{ 0, 24000, 48, 100, 0, 100, false } }));
        } else {
            p.sources[1] = Source{ FilePath(tone), 2, 48000, 48000 };
            EXPECT_TRUE(p.add_audio_clip(track, 1, 0));
        }
        insert.id = p.alloc_id();
        p.track_mut(track)->inserts = { insert };
        return p;
    };
    const auto demo = [] {
        auto loaded = read_project_file(k_demo);
        EXPECT_TRUE(loaded);
        Project p = loaded ? std::move(*loaded) : Project::create("Demo", 48000);
        // Saved elsewhere, it finds its audio where the demo keeps it.
        for (auto& [id, source] : p.sources)
            source.path = FilePath(k_demo.parent_path() / source.path.fs());
        return p;
    };
    struct Song {
        const char* name;
        Project project;
    };
    const Song songs[] = {
        { "the demo", demo() },
        { "the reverb alone",
          one_track(Insert{ .effect = "reverb", .params = { { "mix", 50.0f }, { "modulation", 100.0f } } }, false) },
        { "a synth with a free LFO on its cutoff",
          one_track(Insert{ .effect = "synth",
                            .params = { { "lfo1_retrig", 0.0f }, { "mod1_source", 1.0f }, { "mod1_target", 8.0f },
                                        { "mod1_amount", 80.0f }, { "fx_chorus", 50.0f } } },
                    true) },
        { "a tape delay", one_track(Insert{ .effect = "delay", .params = { { "model", 1.0f }, { "wow", 100.0f } } }, false) },
    };
    struct Beside {
        const char* what;
        std::optional<Insert> plugin;
    };
    const Beside besides[] = {
        { "nothing", std::nullopt },
        { "eg-amp at 0 dB", Insert{ .effect = k_amp, .params = { { "0", 0.0f } } } },
        { "a plug-in that restarts while the render warms up", Insert{ .effect = lsp_vst2_key(*database) } },
    };
    // Each way renders the song as it is first; beside each plug-in it
    // renders the same frames to the bit. (The ways differ in length, and
    // a render's last block with them.)
    using Way = std::pair<const char*, std::function<media::AudioData(const fs::path&)>>;
    const Way ways[] = {
        { "render", [&](const fs::path& file) { return command_render(file); } },
        { "export_mix", [&](const fs::path& file) { return export_mix(file, *database); } },
        { "the export window", [&](const fs::path& file) { return window_export(file, &*database); } },
    };
    for (const Song& song : songs) {
        SCOPED_TRACE(song.name);
        std::vector<fs::path> files;
        for (const Beside& beside : besides) {
            Project p = song.project;
            if (beside.plugin) {
                const auto empty = p.add_track("Empty");
                Insert plugin = *beside.plugin;
                plugin.id = p.alloc_id();
                p.track_mut(empty)->inserts = { plugin };
            }
            files.push_back(dir / "songs" / (std::to_string(&song - songs) + "-" + std::to_string(files.size())) /
                            "Song.kesto");
            fs::create_directories(files.back().parent_path());
            ASSERT_TRUE(save_project_file(p, files.back()));
        }
        for (const auto& [how, render] : ways) {
            SCOPED_TRACE(how);
            const media::AudioData alone = render(files[0]);
            ASSERT_EQ(alone.channels.size(), 2u);
            ASSERT_GE(alone.frames, 48000u);
            ASSERT_GT(peak_of(alone), 0.01f) << "the song sounds";
            for (std::size_t b = 1; b < files.size(); ++b) {
                SCOPED_TRACE(besides[b].what);
                const media::AudioData mix = render(files[b]);
                ASSERT_EQ(mix.channels.size(), 2u);
                ASSERT_EQ(mix.frames, alone.frames);
                for (std::size_t c = 0; c < 2; ++c)
                    for (std::size_t i = 0; i < alone.frames; ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(mix.channels[c][i]),
                                  std::bit_cast<std::uint32_t>(alone.channels[c][i]))
                            << "channel " << c << " frame " << i;
            }
        }
    }
}

} // namespace
} // namespace orvella::app
