#pragma once
/** The strip of seven chips across the top of the audio editor: per kind
    of detector result its count, a switch of its overlay and a menu of what
    applies to all of them. The panel never edits the clip: a chosen row
    becomes the editor's request, carried out later in the same frame.

    Threads: [ui] only. */

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What a chip's menu needs to know. `entry_state`: 2 no entry of the
    kind, else that entry's on (1) or off (0). */
struct ChipMenuArgs {
    std::optional<std::string> under_track_name{};
    float hits_sensitivity = 0.5f;
    bool has_shorten = false;
    std::uint8_t entry_state = 2;
};

/** A menu's choice this frame; action -1 is none. */
struct ChipChoice {
    std::int32_t action = -1;
    float value = 0.0f;
};

/** The kind's translated label; a kind outside the seven gives "Phrases".  [ui] */
std::string_view chip_kind_name(ChipKind kind);

/** The rows of a chip's menu (inside an open popup) and the row chosen.  [ui] */
ChipChoice retouch_chip_menu(editors::Ui& ui, ChipKind kind, const ChipMenuArgs& args);

/** What one chip shows: its count (none while the clip has no analysis)
    and whether it is dimmed (counted nothing, not shown).  [ui] */
struct ChipCount {
    std::optional<std::size_t> count{};
    bool dimmed = false;
};

/** The count of every kind, in chip order, computing the editor's
    detections and hits when the analysis is there.  [ui] */
std::array<ChipCount, k_chip_kind_count> chip_counts(const TimelineView& view, const Document& document,
                                                     const Clip& clip, AudioEditor& editor);

/** Draws the strip in `strip` and handles its input for one frame.  [ui] */
void chips_panel(TimelineView& view, editors::Ui& ui, const Document& document, const Clip& clip,
                 AudioEditor& editor, editors::Rect strip);

} // namespace orvella::ui
