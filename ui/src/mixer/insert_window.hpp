#pragma once
// The insert windows live here, in mixer/, rather than in effect_windows/:
// they are part of the mixer pane's state and use its slot menu, rack faces
// and song strip, and the mixer's strips and rack use effect_windows/, which
// may therefore not use them back.
//
// The body of a built-in effect's insert window, run once per frame inside
// the secondary window the effect editing area asks for: the header over
// the insert, the song strip at the bottom, the editor in a scroll area
// between, and the window kept to the editor's size.
//
// Threads: [ui].

#include "mixer/insert_window_fit.hpp"
#include "mixer/insert_window_parts.hpp"
#include "mixer/plugin_params.hpp"
#include "mixer/song_overview.hpp"

#include <orvella/core/insert.hpp>
#include <orvella/editors/effect_frame/effect_bottom_panel.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::editors {
class SecondaryFrame;
}

namespace orvella::ui {

class Document;
class FileDialogs;
struct InsertEditorState;

/** What the opener hands the body each frame; borrowed for the call. */
struct BuiltinInsertWindow {
    Document* document = nullptr;
    ChainOwner owner{};
    std::uint64_t insert_id = 0;
    /** The window's id for the effect screenshot. */
    std::uint64_t viewport = 0;
    /** The window's own editor memory, one per window. */
    InsertEditorState* editor = nullptr;
    /** The engine's meter values of the insert this frame (may be empty). */
    std::span<const float> meters{};
    /** For the file rows under the editor; none: no file rows. The amp
        rig's window never shows them, like the synthesizer's, the drum
        machine's and the drum trigger's. */
    FileDialogs* dialogs = nullptr;
    std::optional<editors::Vec2> monitor{};
    /** The window's Match switch, which its bottom panel turns on and off;
        none: Match stays off. */
    bool* match = nullptr;
};

/** What the window tells its opener after a frame. */
struct InsertWindowOutcome {
    /** False on the frame the user closed the window. */
    bool keep_open = true;
    /** The window's outer top-left corner, where a reopened window goes. */
    std::optional<editors::Vec2> position{};
    /** The user resized the window by hand: it no longer follows its editor. */
    bool by_hand = false;
    /** The header's "Interface" button was pressed: the opener opens the
        plug-in's own window, or closes it when open. */
    bool toggle_plugin_window = false;
    /** The lower parts drawn this frame, the bottom panel's sidechain choice
        included; none drawn for a gone insert. */
    InsertWindowParts parts{};
};

/** What the opener hands a plug-in's window each frame; borrowed for the
    call. The facts' loaded flag is the absence of a load failure. */
struct PluginInsertWindow {
    PluginParamsInputs params{};
    PluginWindowFacts facts{};
    std::uint64_t viewport = 0;
    std::optional<editors::Vec2> monitor{};
    /** As a built-in effect's window's. */
    bool* match = nullptr;
};

/** A plug-in window's inner size before it fits its list. */
inline constexpr editors::Vec2 k_plugin_window_size{ 640.0f, 560.0f };

/** The room kept above the song strip for the frame's bottom panel
    (sidechain, meters, output, listening aid). */
inline constexpr float k_bottom_panel_height = editors::effect_bottom_panel_height;

/** One frame of a built-in effect's insert window. Bypass from the header
    is one undo step "Bypass insert"; an insert that is gone leaves only
    the close to answer. While the bottom panel shows, the window asks for
    its next frame within 50 ms so that the meters move.  [ui] */
InsertWindowOutcome builtin_insert_window(editors::SecondaryFrame& frame, const BuiltinInsertWindow& window);

/** One frame of a plug-in's insert window: the header (the "Interface"
    button only once loaded), the parameter list or the load failure, and
    once loaded the bottom panel (with the sidechain choice when the
    engine's chain entry takes a sidechain) and the song strip. A plug-in
    that failed to load takes no keys.  [ui] */
InsertWindowOutcome plugin_insert_window(editors::SecondaryFrame& frame, const PluginInsertWindow& window);

} // namespace orvella::ui
