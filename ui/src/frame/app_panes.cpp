// The App's pane operations: show, hide, detach, attach, reveal and apply a preset layout.
#include "orvella/ui/frame/app.hpp"

#include "orvella/ui/panes/arrangements.hpp"
#include "frame/frame_texts.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

using frame_texts::contains;

} // namespace

bool App::pane_shown(Pane pane) const { return pane_tile_shown(layout_, pane); }

// The tile keeps its place in detached_ out of this: only the shown state in the layout tree
// flips, and nothing is saved here.
void App::toggle_pane(Pane pane) { show_pane_tile(layout_, pane, !pane_shown(pane)); }

// A detached pane has its tile hidden and its name in detached_; the two change together. A pane
// already in the list returns early, so the list holds no duplicates.
void App::detach_pane(Pane pane) {
    if (contains(detached_, pane))
        return;
    show_pane_tile(layout_, pane, false);
    detached_.push_back(pane);
    prefs_.detached = detached_;
    save_layout(write_layout_json(layout_));
}

void App::attach_pane(Pane pane) {
    if (!contains(detached_, pane))
        return;
    std::erase(detached_, pane);
    show_pane_tile(layout_, pane, true);
    activate_pane_path(layout_, pane);
    // A later detach places the window afresh, from the remembered placement.
    pane_window_states_.erase(pane);
    prefs_.detached = detached_;
    save_layout(write_layout_json(layout_));
}

// A detached pane gets a Focus command for its own window; an attached one is shown if hidden and
// then brought forward in the tree. ui may be null, in which case no repaint is asked for.
void App::reveal_pane(editors::Ui* ui, Pane pane) {
    if (contains(detached_, pane)) {
        window_commands_.push_back({ WindowCommand::Kind::Focus, pane, true });
    } else {
        if (!pane_shown(pane))
            toggle_pane(pane);
        activate_pane_path(layout_, pane);
        save_layout(write_layout_json(layout_));
    }
    if (ui != nullptr)
        ui->request_repaint();
}

void App::apply_layout(LayoutPreset preset, std::optional<WindowState> placement) {
    // Iterates over a copy, since attach_pane erases from detached_. Emptying the list first also
    // matters below: detach_pane returns early for a listed pane and would leave the mixer's tile
    // unhidden in the new tree.
    for (const Pane pane : std::vector<Pane>(detached_))
        attach_pane(pane);
    // TwoScreens has no tree of its own here: it is the Classic tree with the mixer detached
    // afterwards.
    layout_ = layout_preset_tree(preset == LayoutPreset::TwoScreens ? LayoutPreset::Classic : preset);
    strip_fit_request_ = preset == LayoutPreset::StripLeft;
    if (preset == LayoutPreset::TwoScreens) {
        if (placement) {
            // The old mixer entry goes first, so the new placement is the single one stored for
            // that pane. Without a placement the remembered one stays.
            std::erase_if(prefs_.pane_windows, [](const auto& entry) { return entry.first == Pane::Mixer; });
            prefs_.pane_windows.emplace_back(Pane::Mixer, *placement);
        }
        detach_pane(Pane::Mixer);
    }
    save_layout(write_layout_json(layout_));
}

std::optional<WindowState> App::two_screen_placement(const editors::Ui& ui,
                                                    const std::vector<editors::Rect>& monitors) const {
    std::optional<editors::Rect> window;
    if (frame_window_ != nullptr)
        window = zoomed_window_rect(frame_window_->outer_rect(), ui.input().native_pixels_per_point, zoom_);
    return second_screen_placement(monitors, zoom_, window);
}

} // namespace orvella::ui
