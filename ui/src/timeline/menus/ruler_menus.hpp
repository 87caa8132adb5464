#pragma once
/** The ruler's context menu: renaming and deleting the clicked marker, a
    new marker, the playhead and dropping the selection at the clicked time,
    then the loop rows and the punch rows, which start, end or remove those
    ranges around it.

    Drawn anew every frame while open, from a copy of the project taken at
    the frame's start; the edits go to the document. A button closes the
    menu; the rename field keeps it open.

    Threads: [ui] only, inside the open context menu. */

#include <orvella/core/project.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;
struct TimelineView;

/** Section indices of the ruler's rows. */
inline constexpr std::size_t k_loop_section = 0;
inline constexpr std::size_t k_punch_section = 1;

/** What the ruler's menu hands its loop and punch rows for one frame. */
struct RulerMenuContext {
    const std::optional<SampleRange>& loop;
    const std::optional<SampleRange>& punch;
    /** The latest clip end, at least `position` + 1. */
    const std::uint64_t& default_end;
    const std::uint64_t& position;
    Document& document;
};

/** The range "Start … here" gives at `position`: from it to the range's
    end, or without a range to `default_end`, at least one sample long.  [any] */
SampleRange ruler_start_range(const std::optional<SampleRange>& range, std::uint64_t default_end,
                              std::uint64_t position) noexcept;
/** The range "End … here" gives: from the range's start, or 0, to
    `position`, the start at least one sample before it (a position of 0
    ends at 1).  [any] */
SampleRange ruler_end_range(const std::optional<SampleRange>& range, std::uint64_t position) noexcept;

/** The latest clip end over every track's main lane, at least
    `position` + 1.  [any] */
std::uint64_t ruler_default_end(const Project& project, std::uint64_t position) noexcept;

/** One undo step "Set loop" (index 0: the loop, switched on) or "Set punch
    range" (index 1), none when nothing changed. The first index picks the
    label, the second the range.  [ui] */
void set_ruler_range(std::size_t label_index, std::size_t range_index, Document& document,
                     std::optional<SampleRange> range);

/** The start, end and (with a range) remove rows of one section.  [ui] */
void ruler_menu(const RulerMenuContext& context, editors::Ui& ui, std::size_t index);

/** The whole ruler menu for the clicked `position` and marker.  [ui] */
void ruler_context_menu(TimelineView& view, Document& document, std::uint64_t position,
                        std::optional<std::uint64_t> marker, editors::Ui& ui);

} // namespace orvella::ui
