#pragma once
// A built-in effect's editor over the parameter host of its insert on
// track 1 of a real document, drawn in the headless harness: for the
// editor tests that need the document's undo history behind the access.

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors/effects/editor_state.hpp"
#include "orvella/editors/effects/effect_editor.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui::test {

struct InsertEditorRig {
    static constexpr std::uint64_t insert_id = 10;
    ChainOwner track = ChainOwner::track(1);
    Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 800 } };
    editors::EditorState state;
    std::vector<float> meters;

    InsertEditorRig(std::string effect, std::map<std::string, float> params, std::vector<float> meter_values = {})
        : meters(std::move(meter_values)) {
        Project p = Project::create("Editor", 48000);
        Track t;
        t.id = 1;
        t.inserts.push_back(Insert{ .id = insert_id, .effect = std::move(effect), .params = std::move(params) });
        p.tracks.emplace_back(std::move(t));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    void draw(editors::Ui& ui) {
        InsertParamHost host = *InsertParamHost::of(*doc, track, insert_id);
        editors::effect_editor(ui, host, meters, state);
    }
    editors::PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { draw(ui); });
    }
    void run() {
        const auto body = [&](editors::Ui& ui) { draw(ui); };
        harness.frames_until_idle(body);
        harness.frame(body);
    }
    float param(const std::string& id) const { return doc->project().insert(track, insert_id)->params.at(id); }
};

} // namespace orvella::ui::test
