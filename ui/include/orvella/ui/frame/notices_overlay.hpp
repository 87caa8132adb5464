#pragma once
/** Short messages of the open project shown for a few seconds in the bottom
    right corner (above the mixer when it lies there), above two lasting
    lines while the project is archived or plug-ins are scanned. The App keeps the shown notices, so they survive
    tab switches; each frame moves the active document's new notices in.

    Interface thread only; the board's clock is handed in, so the fading is
    tested with a fake clock.  [ui] */

#include "orvella/ui/document/notice.hpp"
#include "orvella/ui/panes/tile_layout.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

using NoticeClock = std::chrono::steady_clock;

/** How long a notice lives, and the repaint pace while any shows. */
inline constexpr std::chrono::seconds k_notice_life{8};
inline constexpr std::chrono::milliseconds k_notice_repaint{250};
/** Notices that report failures. */
inline constexpr editors::Rgba k_error_text_color = editors::Rgba::rgb(220, 70, 60);

struct ShownNotice {
    std::string text;
    NoticeClock::time_point received;
    NoticeKind kind = NoticeKind::Info;
};

/** The notices on screen, oldest first. */
class NoticeBoard {
public:
    /** Moves the document's notices, in order, to the end of the shown ones
        with the time `now` (the document's list is left empty), then drops
        every notice 8 whole seconds old or more; a notice received after
        `now` (the clock went back) stays.  [ui] */
    void take(std::vector<Notice>& document_notices, NoticeClock::time_point now);
    const std::vector<ShownNotice>& shown() const noexcept { return shown_; }

private:
    std::vector<ShownNotice> shown_;
};

/** clamp(8 − age in seconds, 0, 1): opaque for 7 seconds, fading in the
    eighth. A negative age counts as new.  [any] */
float notice_opacity(NoticeClock::time_point received, NoticeClock::time_point now) noexcept;

/** How far a plug-in scan has come, in files. */
struct ScanCount {
    bool running = false;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

/** "Looking for plugins…" before the files are counted, else "Scanning
    plugins: {done} of {total}", translated.  [ui] */
std::string plugin_scan_status_text(const ScanCount& count);

/** The scan line: only while the scan runs and fewer files are done than
    there are.  [ui] */
std::optional<std::string> plugin_scan_line(const std::optional<ScanCount>& count);

/** One row of the overlay, top to bottom. */
struct NoticeRow {
    enum class Kind { Archive, Scan, Assistant, Notice };
    Kind kind = Kind::Notice;
    std::string text;
    editors::Rgba color;
    float opacity = 1.0f;
    friend bool operator==(const NoticeRow&, const NoticeRow&) = default;
};

/** The rows: the archive line, the scan line, the line of assistants'
    work, then each notice oldest first in the error colour when it reports
    a failure, else in `accent`.  [ui] */
std::vector<NoticeRow> notice_rows(const NoticeBoard& board, bool archiving, const std::optional<std::string>& scan_line,
                                   editors::Rgba accent, NoticeClock::time_point now,
                                   const std::optional<std::string>& assistant_line = std::nullopt);

/** The opaque plate a notice stands on: the palette's deepest shade halfway
    to black in a dark theme, white in a light one.  [any] */
editors::Rgba notice_plate(const editors::Palette& palette) noexcept;

/** A notice's frame: the area's opacity times `opacity` when it is finite,
    margins 12 by 8, corners from the style, filled with the plate, its
    1-point edge `color` at half strength, around `content`.  [ui] */
void notice_frame(editors::Ui& ui, float opacity, editors::Rgba color, const std::function<void()>& content);

/** Room the notices keep under the top of the panes' area when the mixer
    takes all of it. */
inline constexpr float k_notices_room_above = 96.0f;

/** The corner the notices' column keeps 16 points left of and above: the
    bottom right corner of the `display`, or, while the Mixer pane shows
    along the bottom right of the panes' `area`, the top right of its tab
    group, so that the name plates along the mixer's bottom (the master's
    among them) stay in view; never within `k_notices_room_above` of the
    area's top.  [ui] */
editors::Vec2 notices_corner(const LayoutTree& tree, TileRect area, editors::Vec2 display);

/** The overlay for one frame: takes the document's notices into the board
    and draws the rows up from `corner` (none: the display's bottom right
    corner), on top of everything. Returns the repaint delay while
    something shows, none when nothing does.  [ui] */
std::optional<std::chrono::milliseconds> notices_overlay(editors::Ui& ui, NoticeBoard& board,
                                                         std::vector<Notice>& document_notices, bool archiving,
                                                         const std::optional<ScanCount>& scan,
                                                         NoticeClock::time_point now,
                                                         std::optional<editors::Vec2> corner = std::nullopt,
                                                         const std::optional<std::string>& assistant_line = std::nullopt);

} // namespace orvella::ui
