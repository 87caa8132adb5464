#pragma once
/** The drum machine editor's picture automation: with
    `ORVELLA_SCREENSHOT_DRUMS` naming a file, every drum editor drawn
    advances one counter of the interface thread; on count 1 the tab of
    `ORVELLA_SCREENSHOT_VIEW` is shown ("pattern", "effects", else the pad
    tab), on count 3 the rhythm named by `ORVELLA_SCREENSHOT_RHYTHM` is
    written into a new four-bar pattern, and on count 60 a picture of the
    editor (12 points around it, or the whole window with
    `ORVELLA_SCREENSHOT_FULL`) is asked for. The App takes the request at
    its frame's end (`take_drum_screenshot_request`) and hands the picture
    of the next frame to `write_drum_screenshot`.

    The counter and the waiting request belong to the interface thread;
    the program never resets the counter.  [ui] */

#include "effect_windows/instrument_editor.hpp"

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** The margin around the editor in its picture, points. */
inline constexpr float k_drum_shot_margin = 12.0f;
/** The counts of the automation's steps. */
inline constexpr std::uint32_t k_drum_shot_view_frame = 1;
inline constexpr std::uint32_t k_drum_shot_rhythm_frame = 3;
inline constexpr std::uint32_t k_drum_shot_frame = 60;

/** What a picture of the drum editor is taken with. */
struct DrumShotRequest {
    std::string path{};
    editors::Rect rect{}; ///< points
    float pixels_per_point = 1.0f;
    friend bool operator==(const DrumShotRequest&, const DrumShotRequest&) = default;
};

/** The tab `ORVELLA_SCREENSHOT_VIEW` asks for: "pattern", "effects", else
    the pad tab (the comparison is exact).  [any] */
DrumTab drum_shot_tab(const std::optional<std::string>& view) noexcept;

/** The file for `request` out of `picture`: the rectangle scaled to pixels,
    truncated (negative edges at 0, an edge before the start raised to it)
    and cut at the picture's size, as "P6\n{w} {h}\n255\n" and each pixel's
    red, green and blue, rows top down.  [any] */
std::vector<std::uint8_t> drum_screenshot_bytes(const DrumShotRequest& request, const editors::RgbaPicture& picture);

/** Writes `drum_screenshot_bytes` to the request's path in one go. A failure
    is logged as the warning "cannot write screenshot {path}: {error}" and
    returned; the run goes on.  [any] */
Status<> write_drum_screenshot(const DrumShotRequest& request, const editors::RgbaPicture& picture);

/** One frame's step of the automation for the editor that drew `editor`
    (points of `ui`) for `host`'s drum machine on a track; nothing while
    `ORVELLA_SCREENSHOT_DRUMS` is unset.  [ui] */
void drum_editor_automation(editors::Ui& ui, InsertParamHost& host, InsertEditorState& state, editors::Rect editor);

/** The frames counted so far on this thread.  [ui] */
std::uint32_t drum_shot_frames() noexcept;

/** Whether a request waits to be taken: the App's frame then runs its
    automation step, which takes it.  [ui] */
bool drum_screenshot_requested() noexcept;

/** Takes the waiting request, if any.  [ui] */
std::optional<DrumShotRequest> take_drum_screenshot_request() noexcept;

/** Puts this thread's count back to 0 and drops a waiting request, as in a
    fresh process, for tests that start a run afresh; a run itself never
    goes back.  [ui] */
void reset_drum_shot() noexcept;

} // namespace orvella::ui::drums
