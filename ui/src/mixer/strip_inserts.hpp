#pragma once
// A strip's INSERTS section: one row per effect of one section of a chain
// (its ordinary effects or the master's monitoring effects), the empty slots
// or the add button that open the effect browser on that chain, and the two
// halves of dragging an insert between places and strips. Clicks edit the
// project at once, each as one undo step; what a drag is over lives in the
// pane state for the one call per window that finishes it.  [ui]

#include "orvella/ui/browser/effect_lists.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"
#include "mixer/insert_slots.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** A listed place of one section of one owner's chain. */
struct InsertSectionSlot {
    ChainOwner owner{};
    bool monitor = false;
    std::uint64_t index = 0;
};

/** The latency of an insert as its row shows it: none for 0 frames; one
    decimal below 10 ms, whole milliseconds from there ("0.1 ms", "20 ms").
    A rate of 0 counts as 1.  [any] */
std::optional<std::string> insert_latency_text(std::uint32_t frames, std::uint32_t sample_rate);

/** The English category whose colour an effect's row carries: "Utility"
    for a parallel container, a built-in's own, a scanned plug-in's family
    ("Instrument" for an instrument); empty for anything unknown.  [ui] */
std::string insert_category(const Document& document, std::string_view effect);

/** What the row of `insert` shows; `forced_off` is the section's own and
    the global bypass.  [ui] */
InsertRowState insert_row_state(const Document& document, ChainOwner owner, const Insert& insert, bool forced_off);

/** The name of a dragged insert on a small plate beside the pointer,
    above everything the window draws.  [ui] */
void paint_dragged_label(editors::Ui& ui, std::string_view text);

/** Forgets both drop candidates; each window does so before drawing its
    strips.  [ui] */
void clear_insert_drop_targets(PaneState& view);

/** While an insert dragged in this window is over `row` (edges included,
    inside the drawable area): records the slot as the row candidate, its
    position after the row when `after` and the pointer is in the lower half,
    with the insertion line just outside the row, at least 92 long.  [ui] */
void insert_drop_target(PaneState& view, editors::Ui& ui, const InsertSectionSlot& slot, editors::Rect row, bool after);

/** While an insert dragged in this window is over `box` (edges included,
    inside the drawable area): records the whole strip or plate of `track`
    as the strip candidate, the insert going to the end of its chain
    (`position`, the chain's length) with `box` outlined.  [ui] */
void strip_drop_target(PaneState& view, editors::Ui& ui, std::uint64_t track, std::uint64_t position,
                       editors::Rect box);

/** Removes the insert with its lanes and mappings as the undo step "Remove
    insert" (none when nothing changed), and closes its editor windows.  [ui] */
void remove_insert(PaneState& view, Document& document, ChainOwner owner, std::uint64_t insert);

/** Finishes this window's insert drag: while a button is held paints the
    label and the drop marker above everything; on release ends the drag and
    copies (Alt or within the owner: moves) the insert onto the drop place as
    one undo step, or says "This track cannot hold effects". Call once per
    frame after the window's strips.  [ui] */
void apply_insert_drop(PaneState& view, editors::Ui& ui, Document& document);

/** Aims the effect browser at the target chain: the pending replacement and
    drop place go, and the picker opens with its lists reloaded.  [ui] */
void open_effect_browser(PaneState& view, PickerTarget target,
                         const EffectListFiles& files = EffectListFiles::of_process());

/** Opens the effect browser on the instruments for the track's chain:
    `replace` takes the place of the track's instrument, else the pick is
    added beside it.  [ui] */
void choose_instrument(PaneState& view, std::uint64_t track, bool replace,
                       const EffectListFiles& files = EffectListFiles::of_process());

/** The section of `chain` whose inserts have `monitor` set as given, in the
    strip form (rows of 92 × 18 and empty slots filling `height`) or the list
    form (numbered rows with a remove button, the caption and the add
    button). `owner_label` names the owner in tooltips.  [ui] */
void strip_inserts_section(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                           const std::vector<Insert>& chain, float height, std::string_view owner_label, bool monitor,
                           bool strip_form);

} // namespace orvella::ui
