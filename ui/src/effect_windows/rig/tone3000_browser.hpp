#pragma once
/** The online capture browser, the dialog "TONE3000" of the amp rig
    editor: the sign-in prompt while signed out; once signed in, the gear
    and list tabs beside the tone list, and the bottom row with the user,
    "Sign out" and the hint. The status strip of the online service at its
    top is shared with the rig picker.

    The window keeps nothing of its own between frames: the lists, the
    user's slot and the filter live in the rig editor's state, so closing
    keeps them. Interface thread (the slots are also written by workers).  [ui] */

#include "tone3000/job_slot.hpp"
#include "effect_windows/rig/tone_list_area.hpp"
#include "orvella/ui/tone3000/online_answers.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>

namespace orvella::ui {

struct RigEditorState;

/** What the editor hands the browser each frame. */
struct BrowserView {
    RigEditorState* state = nullptr;
    /** A session is stored (worked out by the editor each frame). */
    bool signed_in = false;
    GearTab gear = 0;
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

/** A tab of the sidebar, the full width and 30 points high; whether it
    was clicked.  [ui] */
bool nav_tab(editors::Ui& ui, bool selected, std::string_view label);

/** One part of the browser window.  [ui] */
void tone3000_browser(editors::Ui& ui, BrowserView& view, BrowserPart part);

} // namespace orvella::ui
