/*
 * Computes the timeline's zoom and scroll from wheel input, pointer position, project length and
 * playhead. `wheel_input_of` turns a frame's input into a `WheelInput`, and `apply_wheel` spends
 * it on exactly one of row height, waveform zoom, time zoom or scrolling. The row functions share
 * `lowest_scroll_y` as the lower limit, so wheel, scroll bar and scrolling to a row agree on it.
 * `row_scroll_bar` and `scroll_y_for_thumb` are inverses of each other.
 */
#include "timeline/navigation.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella::ui {

double clamp_samples_per_pixel(double spp) {
    return std::clamp(spp, k_min_samples_per_pixel, k_max_samples_per_pixel);
}

void resize_tracks(TimelineView& view, float height, const std::optional<editors::Vec2>& pointer) {
    const float h = view.track_height;
    const float h2 = std::clamp(height, k_min_track_height, k_max_track_height);
    if (pointer && !view.rows.empty() && !view.row_tops.empty()) {
        const float above = pointer->y - view.clip_area.min.y;
        // The pointer's place in content coordinates. Row tops are sorted in that space, so the
        // last top at or above `y` is the row under the pointer; below all rows it is the last
        // one.
        const float y = view.scroll_y + above;
        const auto after = std::upper_bound(view.row_tops.begin(), view.row_tops.end(), y);
        if (after != view.row_tops.begin()) {
            const auto i = static_cast<std::size_t>(after - view.row_tops.begin()) - 1;
            const auto resizable = [&](std::size_t row) {
                return row < view.row_heights.size() ? view.row_heights[row] : h;
            };
            float resizable_above = 0.0f;
            for (std::size_t row = 0; row < i; ++row)
                resizable_above += resizable(row);
            // Taken from the clamped height: at a limit `k` is 1 and the scroll stays where it is.
            const float k = h2 / h;
            const float d = y - view.row_tops[i];
            const float r = resizable(i);
            // Each row above grows by (k - 1) times its scaling part, and the offset inside row
            // `i` scales only up to `r`. With k = 2, a row of 80 plus a lane of 20 above and the
            // pointer 20 into the next row, 120 becomes 100 + 80 + 40 = 220.
            const float moved =
                view.row_tops[i] + (k - 1.0f) * resizable_above + (d <= r ? d * k : d + (k - 1.0f) * r);
            view.scroll_y = std::max(0.0f, moved - above);
        }
    }
    view.track_height = h2;
}

void first_fit(TimelineView& view, std::uint64_t end, bool media_settled) {
    // `fitted` stays unset on these returns, so the fit is still to come once there is a length
    // and the media have settled.
    if (end == 0 || view.fitted || !media_settled)
        return;
    view.fitted = true;
    view.samples_per_pixel =
        clamp_samples_per_pixel(static_cast<double>(end) * 1.05 / std::max(static_cast<double>(view.clip_area_width), 100.0));
    view.scroll_samples = 0.0;
}

void apply_wheel(TimelineView& view, const WheelInput& in) {
    const float sum = in.dx + in.dy;
    // Alt is tested before zoom and Shift, and returns even without a turn, so a frame with Alt
    // held never scrolls.
    if (in.alt) {
        if (sum == 0.0f)
            return;
        const float k = std::exp(0.01f * sum);
        if (in.shift)
            view.waveform_zoom = std::clamp(view.waveform_zoom * k, k_min_waveform_zoom, k_max_waveform_zoom);
        else
            resize_tracks(view, k * view.track_height, in.pointer);
        return;
    }
    if (in.zoom != 1.0) {
        const double x = in.pointer ? in.pointer->x : view.clip_area.center().x;
        const double s2 = clamp_samples_per_pixel(view.samples_per_pixel / in.zoom);
        // Solves for the scroll that keeps the time under `x`, and needs the old zoom, hence
        // before the assignment below. With scroll 1000, x 200 px in and zoom 10 to 5, the scroll
        // becomes 2000; the time there is 3000 before and after. The stop at 0 can break this near
        // the start.
        view.scroll_samples = std::max(
            0.0, view.scroll_samples + (x - view.clip_area.min.x) * (view.samples_per_pixel - s2));
        view.samples_per_pixel = s2;
        return;
    }
    if (in.shift) {
        view.scroll_samples = std::max(0.0, view.scroll_samples - static_cast<double>(sum) * view.samples_per_pixel);
        return;
    }
    view.scroll_samples = std::max(0.0, view.scroll_samples - static_cast<double>(in.dx) * view.samples_per_pixel);
    view.scroll_y = std::min(lowest_scroll_y(view), std::max(0.0f, view.scroll_y - in.dy));
}

float lowest_scroll_y(const TimelineView& view) {
    // Content of 500 in an area of 400 scrolls down to 140; content up to 360 does not scroll at
    // all.
    return std::max(0.0f, view.content_height - view.clip_area.height() + 40.0f);
}

void scroll_row_into_view(TimelineView& view, std::size_t row) {
    if (row >= view.row_tops.size() || row >= view.row_heights.size())
        return;
    const float top = view.row_tops[row];
    const float bottom = top + view.row_heights[row];
    const float shown = view.clip_area.height();
    float y = view.scroll_y;
    if (bottom > y + shown)
        y = bottom - shown;
    // Tested after the bottom so that the top wins when the row does not fit.
    if (top < y)
        y = top;
    view.scroll_y = std::clamp(y, 0.0f, lowest_scroll_y(view));
}

std::optional<RowScrollBar> row_scroll_bar(const TimelineView& view) {
    const float lowest = lowest_scroll_y(view);
    const editors::Rect area = view.clip_area;
    if (!(lowest > 0.0f) || !(area.height() > 0.0f))
        return std::nullopt;
    RowScrollBar bar;
    bar.trough = { { area.max.x - k_row_scroll_bar_width, area.min.y }, area.max };
    // For an area of 400 and a lowest scroll of 400 the thumb is 200 long, and a scroll of 100
    // puts it 50 below the trough's top.
    const float length = std::min(area.height(), std::max(24.0f, area.height() * area.height() / (area.height() + lowest)));
    const float top = area.min.y + (area.height() - length) * std::clamp(view.scroll_y / lowest, 0.0f, 1.0f);
    bar.thumb = { { bar.trough.min.x, top }, { bar.trough.max.x, top + length } };
    return bar;
}

float scroll_y_for_thumb(const TimelineView& view, const RowScrollBar& bar, float pointer_y, float grab) {
    const float room = bar.trough.height() - bar.thumb.height();
    // A thumb that fills the trough has no room to travel, and dividing by it would be
    // meaningless.
    if (!(room > 0.0f))
        return 0.0f;
    const float share = (pointer_y - grab - bar.trough.min.y) / room;
    return lowest_scroll_y(view) * std::clamp(share, 0.0f, 1.0f);
}

WheelInput wheel_input_of(const editors::FrameInput& input) {
    WheelInput w;
    w.pointer = input.pointer;
    w.alt = input.modifiers.alt;
    w.shift = input.modifiers.shift;
    // Alt keeps its meaning with Ctrl held too. The early return leaves `dx` and `dy` at 0, so a
    // zooming wheel does not scroll as well.
    if (input.modifiers.ctrl && !w.alt) {
        if (input.scroll_delta.y != 0.0f)
            w.zoom = std::exp(static_cast<double>(input.scroll_delta.y) / 200.0);
        return w;
    }
    w.dx = input.scroll_delta.x;
    w.dy = input.scroll_delta.y;
    return w;
}

void follow_playhead(TimelineView& view, std::uint64_t playhead, bool playing) {
    // Both exchanges run before the return below, so a request or a move made during a gesture is
    // used up and does not make the view jump when the gesture ends.
    const bool asked = std::exchange(view.follow_request, false);
    const std::uint64_t previous = std::exchange(view.last_playhead, playhead);
    if (!(playhead != previous || asked || playing) || view.gesture_active)
        return;
    const double width = static_cast<double>(view.clip_area_width) * view.samples_per_pixel;
    const auto p = static_cast<double>(playhead);
    // In a view 100000 samples wide with scroll 0, a playhead at 96000 is past 95000 and moves the
    // scroll to 91000.
    if (p < view.scroll_samples || p > view.scroll_samples + 0.95 * width)
        view.scroll_samples = std::max(0.0, p - 0.05 * width);
}

} // namespace orvella::ui
