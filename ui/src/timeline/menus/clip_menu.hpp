#pragma once
/** The timeline's context menu on a clip: a header, the bar a drum
    pattern plays, the rename field, the clip effects rows, "Split here",
    the edit rows, the fade, gain, stretch and pitch submenus, mute, loop,
    and for MIDI clips the piano roll and quantize rows.

    Drawn every frame while the context menu is open; it keeps nothing
    between frames. A right click on a clip that is not selected first makes
    it (with its group-editing partners) the selection. A click on a button
    row carries it out as one undo step (none when nothing changed) and
    closes the whole context menu; the rename field keeps it open.

    Threads: [ui] only, inside the open context menu. */

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella {
struct Clip;
struct Project;
} // namespace orvella

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;
struct TimelineView;

/** The bar of a drum pattern clip under `position`, its variation and the
    variations a pick offers (those in use, ascending, then Fill when no bar
    plays it). Nothing for a clip that is no pattern or a position past its
    bars.  [ui] */
struct BarChoices {
    std::uint64_t bar = 0;
    std::uint8_t current = 0;
    std::vector<std::uint8_t> choices{};
};
std::optional<BarChoices> bar_choices(const Project& project, const Clip& clip, std::uint64_t position);

/** One step "Duplicate": the clips copied right after their block, the
    copies becoming the view's selection.  [ui] */
void duplicate_menu_clips(TimelineView& view, Document& document, std::span<const std::uint64_t> clips);

/** One step "Loop selection": the loop over the clips, switched on; nothing
    when no id names a clip.  [ui] */
void loop_menu_clips(Document& document, std::span<const std::uint64_t> clips);

/** The menu's body for clip `clip_id`, opened at `position` (snapped).  [ui] */
void clip_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t clip_id,
               std::uint64_t position);

} // namespace orvella::ui
