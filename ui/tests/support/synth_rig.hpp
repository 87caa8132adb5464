#pragma once
// Kesto-Synth's editor over the parameter host of a real "synth" insert
// (id 10) on track 1 or the master, drawn in the headless harness through
// the insert editors' body, and what its tests read of a recording: the
// wells and the knob below a caption.

#include "effect_windows/instrument_editor.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::test {

inline constexpr std::uint64_t k_synth = 10;

struct SynthRig {
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 900 } };
    InsertEditorState state;
    std::vector<float> display;
    ChainOwner owner;
    /** The file dialogs the editor's rows open; null offers no "Load…". */
    FileDialogs* dialogs = nullptr;

    explicit SynthRig(ChainOwner where = ChainOwner::track(1), bool real_engine = false) : owner(where) {
        synth_shared_choices() = {};
        Project p = Project::create("Synth", 48000);
        Track track;
        track.id = 1;
        const Insert insert{ .id = k_synth, .effect = "synth", .params = {} };
        if (where.kind == ChainOwner::Kind::Track)
            track.inserts.push_back(insert);
        else
            p.master.inserts.push_back(insert);
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        DocumentEnv env = rig.env();
        if (real_engine)
            env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        doc->poll();
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            InsertParamHost host = *InsertParamHost::of(*doc, owner, k_synth);
            insert_editor_body(ui, host, display, state, dialogs);
        };
    }
    editors::PaintRecording record() { return harness.record(body()); }
    void choose(const editors::Preset& preset) {
        InsertWindowHost window(*doc, owner, *doc->project().insert(owner, k_synth), EffectHostPlaces{});
        editors::EffectSettings settings;
        settings.params = preset.params;
        window.apply_settings(settings, preset.name);
    }
    void set(const std::string& id, float value) {
        doc->history.edit("Set", std::nullopt,
                          [&](Project& p) { p.insert_mut(owner, k_synth)->params[id] = value; });
    }
    float param(const std::string& id) const {
        const auto& params = doc->project().insert(owner, k_synth)->params;
        const auto found = params.find(id);
        return found != params.end() ? found->second : NAN;
    }
};

/** The sound's picture (its dark fill, corners of 10 or 12) and the
    rectangles painted with the well colour, in painting order; the small
    pictures inside the cards (corners of 5 and 6, or 40 points high) are
    left out. */
inline std::vector<editors::Rect> wells(const editors::PaintRecording& rec) {
    std::vector<editors::Rect> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding != 5.0f && s.rounding != 6.0f && s.rect.height() != 40.0f &&
            (s.fill == editors::dark_palette().well || (s.fill == editors::Rgba::rgb(12, 16, 22) && s.rounding >= 10.0f)))
            out.push_back(s.rect);
    return out;
}

/** The centre of the knob body just below `caption`'s text (the knob's
    caption or a macro's name). */
inline std::optional<editors::Vec2> knob_below(const editors::PaintRecording& rec, const char* caption) {
    const editors::Shape* text = test::painted_text(rec, caption);
    if (text == nullptr)
        return std::nullopt;
    std::optional<editors::Vec2> best;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Circle && s.rounding >= 12.0f &&
            std::abs(s.rect.center().x - text->rect.center().x) < 12.0f && s.rect.center().y > text->rect.max.y &&
            (!best || s.rect.center().y < best->y))
            best = s.rect.center();
    return best;
}

} // namespace orvella::ui::test
