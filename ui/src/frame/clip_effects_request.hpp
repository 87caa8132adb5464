#pragma once
/** What the timeline's "Clip effects" and "Add effects to the clip" rows and
    its effect drops on a clip ask of the Mixer pane: the clip becomes the
    Rack's chain, and then either the effect browser opens on it or the one
    effect it holds is opened.  [ui] */

#include "orvella/ui/browser/effect_lists.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <cstdint>

namespace orvella::ui {

class Document;

/** Carries out one request on the Mixer pane's view: nothing when `document`
    is none (no project, or one another piece of the frame holds this
    moment: the request is dropped, never kept). Otherwise the clip is
    selected alone and RevealRack queued; with `add`, or when the clip is
    gone or holds no effect, the effect browser opens on the clip's chain;
    a clip with exactly one effect that is not a parallel container has
    that effect opened (a built-in's editor selected, a plug-in's window
    listed once). Two effects or more, or one container, are left to the
    Rack.  [ui] */
void carry_out_clip_effects(PaneState& mixer, Document* document, std::uint64_t clip, bool add,
                            const EffectListFiles& files = EffectListFiles::of_process());

} // namespace orvella::ui
