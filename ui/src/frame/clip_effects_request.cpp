/*
 * Turns a request for a clip's effects into changes of the Mixer pane's view. The clip's chain is
 * selected before the clip is looked up, so that selection also stands on the paths that open
 * nothing more.
 */
#include "frame/clip_effects_request.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/ui/document/document.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_inserts.hpp"

#include <algorithm>

namespace orvella::ui {

void carry_out_clip_effects(PaneState& mixer, Document* document, std::uint64_t clip, bool add,
                            const EffectListFiles& files) {
    if (document == nullptr)
        return;
    const ChainOwner owner = ChainOwner::clip(clip);
    select_only(mixer, *document, owner);
    const Clip* found = document->project().clip(clip);
    // The null test comes before `inserts` is read; past this branch the clip exists and holds at
    // least one insert.
    if (add || found == nullptr || found->inserts.empty()) {
        open_effect_browser(mixer, PickerTarget{ owner, false }, files);
        return;
    }
    if (found->inserts.size() != 1 || found->inserts.front().effect == "parallel")
        return;
    const Insert& only = found->inserts.front();
    if (dsp::find_descriptor(only.effect) != nullptr) {
        select_item(mixer, owner, only.id);
        return;
    }
    const SelectedInsert entry{ owner, only.id };
    // Asking twice for the same insert leaves one entry, as `same_as` finds the first.
    if (std::none_of(mixer.selected_inserts.begin(), mixer.selected_inserts.end(),
                     [&](const SelectedInsert& open) { return open.same_as(entry); }))
        mixer.selected_inserts.push_back(entry);
}

} // namespace orvella::ui
