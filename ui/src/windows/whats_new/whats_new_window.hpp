#pragma once
/** The What's new window: its dialog settings, the items its notes are
    drawn as, and its body, which shows the sections it is given inside a
    scroll area and a "Close" button at the foot. The frame decides which
    sections and when the window shows.  [ui] */

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "windows/whats_new/whats_new_notes.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The scroll area of the notes is never taller than this. */
inline constexpr float k_whats_new_max_height = 420.0f;

/** One block of notes (the text between two blank lines) as drawn: one
    wrapping label per item. */
struct WhatsNewBlock {
    std::vector<std::string> items{};
    /** The block holds a bullet item; a paragraph gets a little space after it. */
    bool bullets = false;
    friend bool operator==(const WhatsNewBlock&, const WhatsNewBlock&) = default;
};

/** The blocks of one section's notes: lines trimmed (a CR before the line
    end dropped), an empty line ending a block; a line beginning with "- "
    starts an item "•  " + the rest, any other line joins the item above
    with one blank, or starts one. Asterisks and backquotes stay as
    written.  [any] */
std::vector<WhatsNewBlock> whats_new_blocks(std::string_view notes);

/** "What's new", subtitle "Orvella {version}" with the running version,
    id "whats-new", 520 wide, floating.  [ui] */
DialogSpec whats_new_spec();

/** The content (each section headed "Version {version}", its blocks below)
    or the footer's "Close", which sets `close`.  [ui] */
void whats_new_body(editors::Ui& ui, DialogPart part, const std::vector<WhatsNewSection>& sections, bool& close);

} // namespace orvella::ui
