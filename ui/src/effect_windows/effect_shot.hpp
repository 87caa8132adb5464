#pragma once
/** The effect windows' share of the picture automation: with
    `ORVELLA_SCREENSHOT_EFFECT` naming a file, the insert window that the
    effect editing area opened last asks once for a picture of itself, and
    the window's area of that picture is written to the file as a binary
    PPM; the program then ends.

    The effect editing area records which window that is
    (`record_effect_picture_target`); the insert window calls
    `screenshot_effect_window` once per frame after drawing its content; the
    App takes the request at its frame's end (`take_effect_screenshot_request`),
    asks the main window for the picture, hands the picture that the next
    frame delivers to `write_effect_screenshot` and ends the program, with
    status 1 when the file could not be written. Effect windows are drawn
    inside the main window during such a run, so its picture holds them.

    The record and the waiting request belong to the interface thread.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

/** What a picture of an effect window is taken with; kept from the frame
    that asks until the picture arrives a frame later. */
struct EffectShotRequest {
    std::string path{};
    /** The window's content, points of the context that asked. */
    editors::Rect content{};
    /** The display's pixels per point when asked. */
    float pixels_per_point = 1.0f;
    friend bool operator==(const EffectShotRequest&, const EffectShotRequest&) = default;
};

/** The window the automation is to picture and the toolkit's frame number
    when its editor was opened; window 0: none chosen. */
struct EffectPictureTarget {
    std::uint64_t window = 0;
    int frame = 0;
    friend bool operator==(const EffectPictureTarget&, const EffectPictureTarget&) = default;
};

/** The frames between opening the chosen editor and taking its picture,
    enough for its window to settle and its displays to fill. */
inline constexpr int k_effect_shot_delay_frames = 240;

/** The file for `request` out of `picture`: the content scaled to pixels
    (rounded, halves away from zero; negative edges at 0) and cut at the
    picture's right and bottom edges, as "P6\n{w} {h}\n255\n" and then each
    pixel's red, green and blue, rows top down; the header alone when
    nothing of the content is left.  [any] */
std::vector<std::uint8_t> effect_screenshot_bytes(const EffectShotRequest& request,
                                                  const editors::RgbaPicture& picture);

/** Writes `bytes` to `path`, a name the user gave in the environment, in
    one go through core's open_named_output: a file or link there replaced,
    a device or pipe written as it is; its folder must exist. The system's
    text for the error when that fails.  [any] */
std::optional<std::string> write_picture_file(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes);

/** Writes `effect_screenshot_bytes` to the request's path in one go,
    creating or replacing the file. A failure is logged at error level as
    "cannot write screenshot {path}: {error}" and returned.  [any] */
Status<> write_effect_screenshot(const EffectShotRequest& request, const editors::RgbaPicture& picture);

/** The effect editing area chose the window to picture; replaces any
    earlier choice.  [ui] */
void record_effect_picture_target(EffectPictureTarget target) noexcept;
/** The interface thread's recorded choice.  [ui] */
EffectPictureTarget effect_picture_target() noexcept;

/** Called by an insert window once per frame with its window id and its
    content (points of `ui`): when `ORVELLA_SCREENSHOT_EFFECT` holds a
    UTF-8 path, `window` is the recorded target and this is the frame
    `k_effect_shot_delay_frames` after the recorded one, asks for the
    picture with that path, `content` and the pixels per point of `ui`, and
    for another frame. Otherwise nothing.  [ui] */
void screenshot_effect_window(editors::Ui& ui, std::uint64_t window, editors::Rect content);

/** Whether a picture was asked for and not taken yet.  [ui] */
bool effect_screenshot_requested() noexcept;
/** Takes the waiting request, if any.  [ui] */
std::optional<EffectShotRequest> take_effect_screenshot_request() noexcept;

} // namespace orvella::ui
