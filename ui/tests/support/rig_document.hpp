#pragma once
// A real document whose track 1 holds one Kesto-Amp insert (id 10), for the
// amp rig editor's tests: its parameter host, its undo steps and notices,
// optionally a real engine (the load results of its file slots) and a
// saved project (loaded files are copied beside it).

#include "support/document_fixture.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine/engine.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::test {

struct RigOptions {
    std::map<std::string, float> params{};
    std::map<std::string, FilePath> files{};
    /** The engine of the program, built at 48 kHz. */
    bool real_engine = false;
    /** Saved in the test's folder, so that loads copy their files. */
    bool saved = false;
};

struct RigDocument {
    static constexpr std::uint64_t insert_id = 10;
    testing::TempDir dir{};
    Rig rig{};
    std::optional<Document> doc{};
    std::unique_ptr<engine::EngineProcessor> processor{};
    ChainOwner owner = ChainOwner::track(1);

    using Options = RigOptions;

    explicit RigDocument(Options options = {}) {
        Project p = Project::create("Rig", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(
            Insert{ .id = insert_id, .effect = "amp_rig", .params = std::move(options.params) });
        track.inserts.back().files = std::move(options.files);
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        DocumentEnv env = rig.env();
        if (options.real_engine)
            env.make_engine = make_engine_link;
        std::optional<std::filesystem::path> path;
        if (options.saved)
            path = dir.path() / "rig.orvella";
        doc.emplace(Document::create(std::move(p), path, AppFolders{}, false, env));
        if (options.real_engine) {
            processor = doc->build_processor(48000, 256);
            doc->poll();
        }
    }
    InsertParamHost host() { return *InsertParamHost::of(*doc, owner, insert_id); }
    float param(const std::string& name) { return host().get(name); }
    const Insert& insert() const { return *doc->project().insert(owner, insert_id); }
    std::optional<std::string> file(const std::string& slot) const {
        const auto it = insert().files.find(slot);
        return it == insert().files.end() ? std::nullopt : std::optional<std::string>(std::string(it->second.str()));
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& step : doc->history.undo_stack)
            out.push_back(step.label);
        return out;
    }
};

} // namespace orvella::ui::test
