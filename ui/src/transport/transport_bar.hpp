#pragma once
/** The transport bar: each frame it builds the transport context from the
    active document and draws the transport row between two side spaces,
    then the transport's windows that are open. It never runs an action: the
    row's choices are appended to the frame's list. The bar holds the
    document for the whole call; nothing it calls borrows it again.  [ui] */

#include "transport/transport_context.hpp"
#include "orvella/ui/transport/transport_status.hpp"

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace orvella::ui {

class Document;
class FileDialogs;

/** What the frame hands the bar. */
struct TransportBarInputs {
    Document* document = nullptr;
    const std::vector<Binding>* bindings = nullptr;
    bool symbols = false;
    /** The frame's action list, only appended to. */
    std::vector<Action>* actions = nullptr;
    TransportStatus* status = nullptr;
    /** A copy of the counter preferences; the frame stores it back when
        the bar changed it. */
    Counter* counter = nullptr;
    /** 1.4 with the large transport, else 1. */
    float scale = 1.0f;
    /** An audio stream runs: without one nothing moves, so Play does not
        show playing. */
    bool stream_running = true;
    /** The App's file dialogs, which the reference window asks for a song;
        none: nothing can be chosen. */
    FileDialogs* dialogs = nullptr;
    /** The active document's owner, which the Express Mix window's body
        shares; none: that window is not driven. */
    std::shared_ptr<Document> document_owner{};
    /** The App's Express Mix state and its waiting request. */
    ExpressMixState* express_mix = nullptr;
    std::optional<ExpressMixRequest>* express_mix_request = nullptr;
};

/** round(5 × scale × 32) / 32: the space on each side of the row.  [any] */
float transport_side_space(float scale) noexcept;

/** The context of one frame: palette colours, flags (playing only while
    a stream runs), the playhead at the
    project's rate (from the engine's cells, else the document's kept
    playhead) and a copy of the tempo map.  [ui] */
TransportContext make_transport_context(const editors::Ui& ui, const TransportBarInputs& in);

/** The bar's row and windows.  [ui] */
void transport_bar(editors::Ui& ui, const TransportBarInputs& in);

/** The metronome, versions, Express Mix and reference windows, each when
    open, in that order.  [ui] */
void transport_windows(editors::Ui& ui, TransportContext& context);

/** The height of the bar's panel: the row with its side spaces, at least
    20 points.  [any] */
float transport_panel_height(float scale) noexcept;

} // namespace orvella::ui
