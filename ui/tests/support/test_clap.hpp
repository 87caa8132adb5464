#pragma once
// The plug-in library's test CLAP "orvella.test.gain" on a real engine: a
// document whose track 1 holds it as one insert, and its load.

#include "support/document_fixture.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/plugins/scan_database.hpp"

#include <memory>
#include <string>

namespace orvella::ui::test {

/** Track 1 with the test CLAP as insert `insert_id`, not loaded yet; a
    real engine loading plug-ins in this process. */
inline Document test_clap_document(Rig& rig, std::uint64_t insert_id) {
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    DocumentEnv env = rig.env();
    env.make_engine = make_engine_link;
    Project p = Project::create("Plug-in", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = insert_id, .effect = "clap:orvella.test.gain" });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    if (engine::Engine* engine = doc.engine->handle())
        engine->plugins.loader = std::make_shared<engine::HostLoader>();
    return doc;
}

/** Names the plug-in's file (`path`) to the engine and loads it; the
    processor keeps the engine running.  [ui] */
inline std::unique_ptr<engine::EngineProcessor> load_test_clap(Document& doc, const std::string& path) {
    plugins::PluginDescriptor gain;
    gain.format = plugins::Format::Clap;
    gain.id = "orvella.test.gain";
    gain.name = "Gain";
    gain.path = path;
    plugins::Database database;
    database.version = 1;
    database.files.emplace(path, plugins::FileEntry{ plugins::Format::Clap, 1, std::vector{ gain } });
    doc.engine->set_plugin_database(database);
    auto processor = doc.build_processor(48000, 256);
    doc.poll();
    return processor;
}

} // namespace orvella::ui::test
