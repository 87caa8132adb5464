/*
 * Drives a screenshot run from inside the editor's own drawing and turns the captured picture into
 * a binary PPM file. Each drawn editor steps a per-thread counter, and fixed counts change the
 * editor's state or store a request in the slot beside that counter. The request leaves the slot
 * through the take function. Cutting and writing then need only the request and a picture, not the
 * slot. The accessors see the automation's state only when called on the thread that draws the
 * editor.
 */
#include "effect_windows/drums/drum_shot.hpp"

#include "effect_windows/effect_shot.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/new_pattern.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/core/log.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace orvella::ui::drums {

namespace {

constexpr std::string_view k_log_target = "ui";

struct ShotSlot {
    std::uint32_t frames = 0;
    std::optional<DrumShotRequest> request{};
};

// Created at a thread's first call; a call from another thread gets its own slot with count 0 and
// no request.
ShotSlot& slot() {
    thread_local ShotSlot s;
    return s;
}

// Copies the text at once, because a later environment call may overwrite the buffer getenv points
// to.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

/** A point value in pixels, truncated; negative values give 0. */
std::size_t pixel(float points, float scale) {
    const float v = points * scale;
    return v > 0.0f ? static_cast<std::size_t>(v) : 0;
}

} // namespace

// An unset variable compares unequal to both names and so falls through to the pad tab.
DrumTab drum_shot_tab(const std::optional<std::string>& view) noexcept {
    if (view == "pattern")
        return DrumTab::Pattern;
    if (view == "effects")
        return DrumTab::KitEffects;
    return DrumTab::PadSound;
}

// With a scale of 2, a picture 30 pixels wide and a rectangle from x 10 to 20.6, the edges become
// 20 and 41; the right one is cut to 30, which leaves 10 columns.
std::vector<std::uint8_t> drum_screenshot_bytes(const DrumShotRequest& request, const editors::RgbaPicture& picture) {
    const std::size_t W = static_cast<std::size_t>(std::max(picture.width, 0));
    const std::size_t H = static_cast<std::size_t>(std::max(picture.height, 0));
    const float s = request.pixels_per_point;
    const std::size_t left = pixel(request.rect.min.x, s);
    const std::size_t top = pixel(request.rect.min.y, s);
    const std::size_t x0 = std::min(left, W);
    const std::size_t x1 = std::min(std::max(pixel(request.rect.max.x, s), left), W);
    const std::size_t y0 = std::min(top, H);
    const std::size_t y1 = std::min(std::max(pixel(request.rect.max.y, s), top), H);
    const std::size_t w = x1 > x0 ? x1 - x0 : 0;
    const std::size_t h = y1 > y0 ? y1 - y0 : 0;
    // A picture shorter than its size says holds no rows to cut.
    const bool whole = picture.pixels.size() >= W * H * 4;
    const std::string header = "P6\n" + std::to_string(whole ? w : 0) + " " + std::to_string(whole ? h : 0) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    if (!whole)
        return bytes;
    bytes.reserve(header.size() + w * h * 3);
    for (std::size_t y = y0; y < y1; ++y) {
        // The source has four bytes a pixel, so the start offset is multiplied by 4 and the fourth
        // byte is skipped when copying.
        const std::uint8_t* in = picture.pixels.data() + (y * W + x0) * 4;
        for (std::size_t x = x0; x < x1; ++x, in += 4)
            bytes.insert(bytes.end(), { in[0], in[1], in[2] });
    }
    return bytes;
}

Status<> write_drum_screenshot(const DrumShotRequest& request, const editors::RgbaPicture& picture) {
    const auto error = write_picture_file(request.path, drum_screenshot_bytes(request, picture));
    if (!error)
        return k_ok;
    // A documentation run that cannot write its picture must not look as
    // if it had.
    std::string message = "cannot write screenshot " + request.path + ": " + *error;
    // Logged before the return, since fail takes the message's text by move.
    log::warn(k_log_target, message);
    return fail(std::move(message));
}

void drum_editor_automation(editors::Ui& ui, InsertParamHost& host, InsertEditorState& state, editors::Rect editor) {
    if (host.owner().kind != ChainOwner::Kind::Track)
        return;
    const std::optional<std::string> path = variable("ORVELLA_SCREENSHOT_DRUMS");
    if (!path)
        return;
    ShotSlot& s = slot();
    // Stops at the largest value instead of wrapping to 0, which would run every step a second
    // time.
    if (s.frames != UINT32_MAX)
        ++s.frames;
    // Asks for another frame even without input, so that the count keeps advancing.
    ui.request_repaint();
    if (s.frames == k_drum_shot_view_frame)
        state.drum_tab = drum_shot_tab(variable("ORVELLA_SCREENSHOT_VIEW"));
    if (s.frames == k_drum_shot_rhythm_frame)
        if (const auto name = variable("ORVELLA_SCREENSHOT_RHYTHM"))
            if (const auto index = find_rhythm(*name)) {
                state.pattern.shown_clip = new_drum_pattern(host.document(), host.owner().id, 4);
                state.pattern.pending_rhythm = *index;
            }
    if (s.frames == k_drum_shot_frame) {
        editors::Rect rect{ { editor.min.x - k_drum_shot_margin, editor.min.y - k_drum_shot_margin },
                            { editor.max.x + k_drum_shot_margin, editor.max.y + k_drum_shot_margin } };
        if (variable("ORVELLA_SCREENSHOT_FULL")) {
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            rect = { { 0.0f, 0.0f }, { display.x, display.y } };
        }
        // The rectangle stays in points and the scale travels with it: an editor starting at x 100
        // gives 88 after the margin, which is pixel 176 at scale 2.
        s.request = DrumShotRequest{ *path, rect, ImGui::GetIO().DisplayFramebufferScale.x };
    }
}

std::uint32_t drum_shot_frames() noexcept { return slot().frames; }

bool drum_screenshot_requested() noexcept { return slot().request.has_value(); }

// The exchange empties the slot, so one request is handed out once.
std::optional<DrumShotRequest> take_drum_screenshot_request() noexcept { return std::exchange(slot().request, std::nullopt); }

void reset_drum_shot() noexcept { slot() = ShotSlot{}; }

} // namespace orvella::ui::drums
