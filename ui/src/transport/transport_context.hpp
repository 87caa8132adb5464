#pragma once
/** The record the transport bar builds each frame for the transport display
    and its groups, the open flags of the transport's windows (kept in the
    toolkit's per-window memory, lost when the program ends), and two small
    pieces of the display: status chips and the tooltips of controls that
    run an action.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/transport/transport_status.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/core/history.hpp>
#include <orvella/core/tempo_map.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;
class FileDialogs;

struct TransportContext {
    /** 1.4 with the large transport, else 1. */
    float scale = 1.0f;
    const std::vector<Binding>* bindings = nullptr;
    /** The shortcut notation with symbols. */
    bool symbols = false;
    editors::Rgba well{};
    editors::Rgba deepest{};
    editors::Rgba accent{};
    /** Appended to the frame's action list after the display returns. */
    std::vector<Action> actions{};
    bool playing = false;
    /** An active recording that is not stopping. */
    bool recording = false;
    /** A loop range that is not switched off. */
    bool loop_active = false;
    /** The document's history: the display edits the tempo through it. */
    History* history = nullptr;
    Counter* counter = nullptr;
    /** Project samples. */
    std::uint64_t playhead = 0;
    TempoMap tempo_map{};
    bool low_latency = false;
    /** Effects bypassed while low latency is on. */
    std::uint32_t bypassed_effects = 0;
    /** 1 while the reference is heard instead of the mix, else 0. */
    float reference_level = 0.0f;
    /** The active document, held by the bar for the whole call: the
        meter advances and clears its master reading. */
    Document* document = nullptr;
    /** The frame's audio figures with the buffer size, the stream's load
        and the audio-settings request the meter raises. */
    TransportStatus* status = nullptr;
    /** The App's file dialogs, for the reference window; may be null. */
    FileDialogs* dialogs = nullptr;
    /** The document's owner and the Express Mix state with its waiting
        request, for that window's driver; null: not driven. */
    std::shared_ptr<Document> document_owner{};
    ExpressMixState* express_mix = nullptr;
    std::optional<ExpressMixRequest>* express_mix_request = nullptr;
};

/** The ids of the transport windows' open flags in the toolkit's temporary
    memory; an absent entry means closed.  [any] */
inline constexpr std::string_view k_metronome_window_open = "metronome_window_open";
inline constexpr std::string_view k_versions_window_open = "versions_window_open";
inline constexpr std::string_view k_reference_window_open = "reference_window_open";

/** The memory key of a window flag, the same in every window.  [any] */
ImGuiID window_flag_key(std::string_view key);
/** Whether the window flag under `key` is set.  [ui] */
bool window_flag(const editors::Ui& ui, std::string_view key);
void set_window_flag(editors::Ui& ui, std::string_view key, bool open);

/** Whether the engine plays the reference instead of the mix (its shared
    listening value at 0.5 or above); false without an engine.  [ui] */
bool reference_listening(const Document& document);
/** The one switch between the reference and the mix, for the action, the
    reference window and the monitor section alike: 1.0 or 0.0 into the
    engine's shared value, no undo step. Nothing without an engine.  [ui] */
void set_reference_listening(Document& document, bool on);

/** The translated label of `action`, then its first binding's shortcut in
    parentheses when it has one.  [any] */
std::string action_tooltip(const std::vector<Binding>& bindings, bool symbols, Action action);

/** The transport's text colour (or secondary text colour): the stored
    palette's when it matches the mode, else the transport's own built-in
    ones of that mode.  [ui] */
editors::Rgba transport_text_colour(const editors::Ui& ui, bool secondary);

/** The fill of a status chip: each channel of the status colour at 0.14.  [any] */
editors::Rgba status_chip_fill(editors::Rgba colour) noexcept;

/** A short text in `colour` on a rounded faint fill of the same colour, with
    a hover text.  [ui] */
void status_chip(editors::Ui& ui, const std::string& text, editors::Rgba colour, std::string_view tooltip);

} // namespace orvella::ui
