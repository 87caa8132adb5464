#pragma once
/** The cards of one row of the rig picker's library pane: each card shows a
    library entry (figure, title, subtitle, badge, star) and carries out what
    the user does on it: a click chooses it, the star toggles the favourite
    mark, the card's menu renames, recategorises, hides or deletes it.
    Notes go to captures.json and into the shared list at once; a deletion
    drops the list so that the library is scanned again.

    Interface thread only, inside the picker's drawing.  [ui] */

#include "captures/capture_category_name.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What one card asks for in one frame. */
enum class CardActionKind : std::uint8_t { None, Choose, ToggleFavorite, Rename, SetCategory, Remove };
struct CardAction {
    CardActionKind kind = CardActionKind::None;
    /** `SetCategory` only. */
    CaptureCategory category = CaptureCategory::Other;

    friend bool operator==(const CardAction&, const CardAction&) = default;
};

inline constexpr float k_capture_card_height = 84.0f;

/** What the row writes besides the notes file and the shared list. */
struct CardRowOutputs {
    std::optional<PickedCapture>& chosen;
    std::optional<std::string>& error_line;
    std::optional<CaptureRename>& rename;
};

/** "{category} · 1 capture" or "{category} · {n} captures", translated.  [ui] */
std::string capture_badge_text(const CaptureEntry& entry);

/** An unhovered card's fill: the well, mixed 82 % toward white under a
    light palette.  [any] */
editors::Rgba capture_card_fill(const editors::Palette& palette, bool hovered) noexcept;

/** `text` in rows at most `room` wide, broken at any character, at most
    `max_rows`; a longer text ends its last row with "…".  [ui] */
std::vector<std::string> wrap_rows_anywhere(const editors::FontTable& fonts, std::string_view text,
                                            editors::FontId font, float room, std::size_t max_rows);

/** Draws the row's cards left to right, each `card_width` wide, and carries
    out each card's action right after drawing it.  [ui] */
void capture_card_row(editors::Ui& ui, std::span<const CaptureEntry* const> entries, float card_width,
                      const CardRowOutputs& out);

/** Carries out one card's action on `entry`.  [ui] */
void apply_card_action(const CaptureEntry& entry, const CardAction& action, const CardRowOutputs& out);

/** Removes a library capture from disk: a folder with everything in it, a
    file, or a link as the link itself (never what it points at); the
    system's text and number on failure.  [ui] */
Status<> delete_capture_path(const std::filesystem::path& path);

} // namespace orvella::ui
