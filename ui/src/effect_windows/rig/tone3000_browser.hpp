#pragma once
/** The online capture browser's dialog body and the records it shares with
    the rig editor: one tone of an online list, the cached lists, the
    signed-in user's slot. The body itself comes with the browser window;
    until then the dialog shows its frame only.

    Interface thread (the slots are also written by workers).  [ui] */

#include "effect_editors/rig/tone3000/job_slot.hpp"
#include "orvella/ui/effect_editors/rig/online_answers.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

struct RigEditorState;

/** One cached list of tones. */
struct ToneListEntry {
    std::vector<RemoteTone> tones{};
    bool more = false;
};
/** The cached lists by (gear tab, list tab). */
using ToneLists = std::map<std::pair<std::uint8_t, std::uint8_t>, ToneListEntry>;

/** What the editor hands the browser each frame. */
struct BrowserView {
    RigEditorState* state = nullptr;
    bool signed_in = false;
    std::uint8_t gear = 0;
    std::uint8_t list = 0;
    /** Filled by a click on a tone's card. */
    std::optional<RemoteTone> picked{};
    bool close_requested = false;
};

/** Which part of the dialog is drawn. */
enum class BrowserPart : std::uint8_t { Body, Footer };

/** The online service's status: while a job runs, a spinner and its
    progress ("TONE3000: finish in your browser…" while it waits); then the
    error line in red and the notice line in the accent colour.  [ui] */
void online_status_strip(editors::Ui& ui, RigEditorState& state);

/** Starts a sign-in in the web browser (signed in already: the service's
    tone picker, whose tone is downloaded): clears the error line, then
    either sets it to why the sign-in cannot start or makes the sign-in the
    running online job. Does nothing without a capture library folder.  [ui] */
void start_sign_in(RigEditorState& state);

/** One part of the browser window.  [ui] */
void tone3000_browser(editors::Ui& ui, BrowserView& view, BrowserPart part);

} // namespace orvella::ui
