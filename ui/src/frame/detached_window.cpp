/*
 * Runs one frame of a detached pane's window and works out the placement to record for it. The
 * shared state is borrowed twice, before and after the drawing, and each borrow ends with its
 * block. Keys, placement and closing go to the main window through that state, while `activity`
 * gathers every reason to wake it.
 */
#include "frame/detached_window.hpp"

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "keys/keyboard_filters.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

bool repaints_by_time(Pane kind) noexcept {
    return kind == Pane::Mixer || kind == Pane::PianoRoll || kind == Pane::Rack;
}

} // namespace

std::optional<WindowState> viewport_window_state(const editors::SecondaryFrame& frame, const WindowState& previous) {
    const auto& placement = frame.placement();
    if (!placement)
        return std::nullopt;
    WindowState state;
    state.maximized = placement->maximized;
    // A maximized window's own size is not recorded, so the earlier size stays in the record
    // beside the maximized flag.
    state.size = placement->maximized ? previous.size
                                      : std::pair{ std::round(placement->inner_size.x), std::round(placement->inner_size.y) };
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(state.size.first > 0.0f && state.size.second > 0.0f))
        return std::nullopt;
    state.position = placement->position ? std::optional(std::pair{ placement->position->x, placement->position->y })
                                         : previous.position;
    return state;
}

void detached_window_viewport(const DetachedPaneWindow& window, editors::SecondaryFrame& frame) {
    editors::Ui& ui = frame.ui();
    bool activity = false;
    std::chrono::milliseconds delay{ 0 };
    // This borrow must end before `draw` runs, since the drawing may need the shared state itself.
    if (window.shared) {
        if (auto shared = window.shared->try_borrow()) {
            delay = shared->repaint_delay;
            if (!shared->keyboard_taken) {
                const auto actions = take_bound_keys(ui, shared->keymap, dialog_has_keyboard(ui.context()));
                activity = !actions.empty();
                shared->queued_actions.insert(shared->queued_actions.end(), actions.begin(), actions.end());
            }
        }
    }

    const editors::Rect area = frame.area();
    if (window.draw)
        window.draw(ui, TileRect{ area.min.x, area.min.y, area.width(), area.height() }, activity);

    if (window.shared) {
        if (auto shared = window.shared->try_borrow()) {
            auto& reports = shared->placement_reports;
            const auto mine = [&](const auto& entry) { return entry.first == window.kind; };
            const auto first = std::find_if(reports.begin(), reports.end(), mine);
            // `previous` may refer to an entry inside `reports`, so the new placement is computed
            // before `erase_if` removes that entry.
            const WindowState& previous = first != reports.end() ? first->second : window.initial_placement;
            if (auto now = viewport_window_state(frame, previous)) {
                std::erase_if(reports, mine);
                reports.emplace_back(window.kind, *now);
            }
            if (frame.close_requested()) {
                shared->closed_panes.push_back(window.kind);
                activity = true;
            }
        }
    }

    if (activity)
        if (const auto& wake = ui_shared_slot().repaint_main)
            wake();
    // A delay still at zero, because nothing was written or the first borrow failed, gives the
    // fallback.
    if (repaints_by_time(window.kind))
        frame.request_repaint_after(delay.count() > 0 ? delay : k_detached_repaint_fallback);
}

} // namespace orvella::ui
