/*
 * Keeps one recorded target and at most one waiting request per thread, and turns a delivered RGBA
 * picture into a cropped PPM file. Recording a target only stores it; the per-frame call compares
 * the window and frame number with it and fills the request, and taking the request empties the
 * slot again. Recording, asking and taking must happen on the same thread, since another thread
 * would see its own empty slot. Building and writing the bytes use none of that state.
 */
#include "effect_windows/effect_shot.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/file_copy.hpp"
#include "orvella/core/text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace orvella::ui {

namespace {

constexpr std::string_view k_log_target = "ui";

struct EffectShotSlot {
    EffectPictureTarget target{};
    std::optional<EffectShotRequest> waiting{};
};

EffectShotSlot& slot() noexcept {
    thread_local EffectShotSlot s;
    return s;
}

/** One edge in pixels: rounded, never below 0 (nor NaN), at most `limit`.
    The product stays in single precision, as the request's figures are. */
int pixel_edge(float points, float pixels_per_point, int limit) noexcept {
    // For example, 10.25 points at 2 pixels per point give 20.5, which rounds to 21. The limit is
    // compared in double before the cast, because converting a value too large for int would be
    // undefined.
    const double rounded = std::round(static_cast<double>(points * pixels_per_point));
    if (!(rounded > 0.0))
        return 0;
    return rounded >= static_cast<double>(limit) ? limit : static_cast<int>(rounded);
}

} // namespace

std::vector<std::uint8_t> effect_screenshot_bytes(const EffectShotRequest& request,
                                                  const editors::RgbaPicture& picture) {
    int width = std::max(picture.width, 0);
    int height = std::max(picture.height, 0);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // A picture shorter than its size says counts as empty rather than
    // being read past its end.
    if (picture.pixels.size() < stride * static_cast<std::size_t>(height))
        width = height = 0;
    const float scale = request.pixels_per_point;
    const int x0 = pixel_edge(request.content.min.x, scale, width);
    const int y0 = pixel_edge(request.content.min.y, scale, height);
    // Raising the far edge to the near one keeps the unsigned sizes below from wrapping. In a
    // picture 800 wide, content from 900 to 1000 gives x0 = 800 and x1 = 800, so a width of 0.
    const int x1 = std::max(pixel_edge(request.content.max.x, scale, width), x0);
    const int y1 = std::max(pixel_edge(request.content.max.y, scale, height), y0);
    const std::size_t w = static_cast<std::size_t>(x1 - x0);
    const std::size_t h = static_cast<std::size_t>(y1 - y0);

    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.size() + w * h * 3);
    std::memcpy(bytes.data(), header.data(), header.size());
    std::uint8_t* out = bytes.data() + header.size();
    for (std::size_t y = 0; y < h; ++y) {
        // Skips y0 whole rows and x0 pixels of four bytes. With a width of 100, x0 = 10 and y0 =
        // 2, the first byte read is 2 * 400 + 40 = 840. The fourth byte of each pixel is stepped
        // over, as the output has no alpha.
        const std::uint8_t* in = picture.pixels.data() + (static_cast<std::size_t>(y0) + y) * stride +
                                 static_cast<std::size_t>(x0) * 4;
        for (std::size_t x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return bytes;
}

std::optional<std::string> write_picture_file(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes) {
    // The user's own name: a link under it is replaced, never written
    // through, a device or pipe written as it is; a missing folder is not
    // made.
    const int fd = open_named_output(path);
    if (fd < 0)
        return std::strerror(errno);
    const WriteOutcome wrote = write_all(fd, std::as_bytes(bytes));
    // The result of close counts too, since a file system may report a failed write only there. A
    // write error comes first because it happened first.
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (wrote.error)
        return wrote.error.message();
    if (closed != 0)
        return std::strerror(closed);
    return std::nullopt;
}

Status<> write_effect_screenshot(const EffectShotRequest& request, const editors::RgbaPicture& picture) {
    const auto error = write_picture_file(request.path, effect_screenshot_bytes(request, picture));
    if (!error)
        return k_ok;
    std::string message = "cannot write screenshot " + request.path + ": " + *error;
    log::error(k_log_target, message);
    return fail(std::move(message));
}

void record_effect_picture_target(EffectPictureTarget target) noexcept { slot().target = target; }

EffectPictureTarget effect_picture_target() noexcept { return slot().target; }

void screenshot_effect_window(editors::Ui& ui, std::uint64_t window, editors::Rect content) {
    const char* path = std::getenv("ORVELLA_SCREENSHOT_EFFECT");
    if (path == nullptr || !is_valid_utf8(path))
        return;
    const EffectPictureTarget target = slot().target;
    ImGuiContext* context = ui.context();
    if (window == 0 || window != target.window || context == nullptr)
        return;
    // An exact match, so that one recording asks on one frame only: recorded at frame 100, it asks
    // at 340. Both sides are widened so that the sum cannot overflow an int.
    if (static_cast<long long>(context->FrameCount) != static_cast<long long>(target.frame) + k_effect_shot_delay_frames)
        return;
    slot().waiting = EffectShotRequest{ path, content, context->IO.DisplayFramebufferScale.x };
    ui.request_repaint();
}

bool effect_screenshot_requested() noexcept { return slot().waiting.has_value(); }

std::optional<EffectShotRequest> take_effect_screenshot_request() noexcept {
    return std::exchange(slot().waiting, std::nullopt);
}

} // namespace orvella::ui
