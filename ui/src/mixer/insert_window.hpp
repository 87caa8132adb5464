#pragma once
// The body of a built-in effect's insert window, run once per frame inside
// the secondary window the effect editing area asks for: the header over
// the insert, the song strip at the bottom, the editor in a scroll area
// between, and the window kept to the editor's size.
//
// Threads: [ui].

#include "mixer/insert_window_fit.hpp"

#include <orvella/core/insert.hpp>
#include <orvella/editors/geometry.hpp>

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
    FileDialogs* dialogs = nullptr; ///< none: no file rows
    std::optional<editors::Vec2> monitor{};
};

/** What the window tells its opener after a frame. */
struct InsertWindowOutcome {
    /** False on the frame the user closed the window. */
    bool keep_open = true;
    /** The window's outer top-left corner, where a reopened window goes. */
    std::optional<editors::Vec2> position{};
    /** The user resized the window by hand: it no longer follows its editor. */
    bool by_hand = false;
};

/** The song strip's height at the window's bottom, and the room kept above
    it for the frame's bottom panel (listening aid, output, sidechain). */
inline constexpr float k_song_strip_height = 52.0f;
inline constexpr float k_bottom_panel_height = 45.0f;

/** One frame of a built-in effect's insert window. Bypass from the header
    is one undo step "Bypass insert"; an insert that is gone leaves only
    the close to answer.  [ui] */
InsertWindowOutcome builtin_insert_window(editors::SecondaryFrame& frame, const BuiltinInsertWindow& window);

} // namespace orvella::ui
