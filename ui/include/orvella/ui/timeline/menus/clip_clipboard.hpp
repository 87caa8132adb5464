#pragma once
/** The clip clipboard of the main window: copies of timeline clips with
    the media records they play, to be pasted later at another time, on
    other rows, in another project tab and even into a project of another
    sample rate.

    The active tab's `TimelineView` holds the window's `ClipClipboard`; it
    moves to the next active view when tabs switch, and never leaves the
    window (the system clipboard only gets a text from the action
    dispatcher) nor is written to a file. Copy and cut fill it from the view's range, else
    from the selected clips; paste reads a copy of it. Every command works on
    the tab's open document, on the interface thread, within one frame.

    Threads: [ui]. */

#include <orvella/core/project.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;
struct TimelineView;

/** One copied clip: the whole clip (its id and source id as in the project
    it came from, its `start` relative to the copied material) and how many
    visible rows below the topmost copied row its track lay. */
struct CopiedClip {
    std::uint64_t row_offset = 0;
    Clip clip{};
    friend bool operator==(const CopiedClip&, const CopiedClip&) = default;
};

struct ClipClipboard {
    /** In copy order. */
    std::vector<CopiedClip> clips{};
    /** The media the clips play, by their id in the project copied from;
        paths absolute. */
    std::map<std::uint64_t, Source> sources{};
    /** Samples from the earliest copied start to the latest copied end, or
        the length of the copied range. */
    std::uint64_t span = 0;
    /** The project's rate at the copy; 0 while nothing was ever copied. */
    std::uint32_t sample_rate = 0;
    friend bool operator==(const ClipClipboard&, const ClipClipboard&) = default;
};

/** A whole copy of the clipboard (clips and media map).  [ui] */
ClipClipboard clone_copied_clips(const ClipClipboard& clipboard);

/** Fills the view's clipboard from its range (the parts of the range
    tracks' clips inside it, cut at its edges; the project is not changed),
    else from the selected clips. Only clips on visible rows are copied;
    when none is, the clipboard keeps what it held. No undo step.  [ui] */
void copy_command(TimelineView& view, Document& document);

/** Copies, then removes as one undo step "Cut": the range (which the view
    then no longer has) on its tracks, even when nothing was copied; else
    every selected clip, hidden rows included (the selection empties).
    `close_gaps` (the Shuffle edit mode) pulls later clips left.  [ui] */
void cut_command(TimelineView& view, Document& document, bool close_gaps);

/** Pastes the clipboard with its earliest point at `position` and its top
    row on visible row `first_row`, as one undo step named `label` (already
    translated): positions scaled to the project's rate, media mapped onto
    the project's sources (added when missing), fresh clip ids, what lies
    under the pasted clips carved away. Clips whose row is missing or not an
    audio track are dropped. The pasted clips become the selection and the
    range is cleared. Returns position + span at the project's rate, none
    when the clipboard is empty.  [ui] */
std::optional<std::uint64_t> paste_command(TimelineView& view, Document& document, std::uint64_t position,
                                           std::uint64_t first_row, const std::string& label);

} // namespace orvella::ui
