#pragma once
// What one insert's editor window keeps between its frames, by insert id in
// the view's `insert_windows`: the editor's own memory, the notes it sounds
// and what its body reported last. It outlives the window, so a window
// opened again finds its editor as it was; closing the window ends what it
// still holds (see `close_insert_editor`).
//
// Threads: [ui].

#include "effect_windows/instrument_editor.hpp"
#include "mixer/insert_window.hpp"

#include <cstdint>
#include <optional>

namespace orvella::ui {

struct InsertWindowState {
    InsertEditorState editor{};
    /** The editor holds the insert's live parameter "solo". */
    bool holds_solo = false;
    /** The bottom panel's Match: off in a new window, gone with it. */
    bool match = false;
    /** What the window's body reported since the opener last looked; a
        native window's body runs after the frame that asked for it. */
    std::optional<InsertWindowOutcome> outcome{};
};

} // namespace orvella::ui
