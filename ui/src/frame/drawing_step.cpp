/*
 * Runs the parts of one frame in a fixed order and fits the track strip's width within the layout
 * tree. `run_drawing_step` decides only which parts run and when, from conditions gathered
 * beforehand; the parts do the work. Actions from keys, menu, transport and palette collect in one
 * list and run after the panes and the windows up to the preferences are drawn. `fit_track_strip`
 * finds the row to change, and `track_strip_share` does its arithmetic.
 */
#include "orvella/ui/frame/drawing_step.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr float k_strip_margin = 12.0f;
constexpr float k_gap = 3.0f;

bool lists(const std::vector<TileId>& children, TileId id) {
    return std::find(children.begin(), children.end(), id) != children.end();
}

} // namespace

void run_drawing_step(FrameParts& parts, const FrameConditions& c, TimelineSettings& shared_settings,
                      TimelineSettings& active_tab_settings, const std::function<void(Action)>& run_action) {
    if (c.files_dropped)
        parts.import_dropped_files();
    if (c.close_requested && !c.quit_underway)
        parts.intercept_close();
    parts.update_title();
    if (c.pointer_pressed)
        parts.clear_focus_marks();

    FrameActions actions;
    // While the palette, a shortcut capture or a modal has the keyboard, bound keys stay in the
    // input and start no action.
    if (!c.palette_open && !c.capturing_shortcut && !c.modal_shown)
        parts.take_bound_keys(actions);
    parts.menu_bar(actions);
    parts.update_recording_status();
    parts.transport(actions);
    parts.after_transport();
    if (c.tab_count >= 2)
        parts.tab_strip();

    // The panes work on the active tab's copy, which is refreshed from the shared settings first
    // and copied back afterwards. Whatever the panes change therefore reaches the shared settings
    // in the same frame.
    active_tab_settings = shared_settings;
    parts.panes(active_tab_settings);
    shared_settings = active_tab_settings;

    if (c.strip_fit)
        parts.fit_track_strip();
    parts.effect_browsers();
    parts.share_with_other_windows();
    parts.pane_windows_and_extensions();
    if (c.palette_open)
        parts.command_palette(actions);
    if (c.export_shown)
        parts.export_window();
    if (c.setup_requested)
        parts.open_setup();
    // The conditions are constant here, so `setup_open` need not show yet what `open_setup` just
    // did; testing the request as well draws the window in the same frame.
    if (c.setup_open || c.setup_requested)
        parts.setup_window();
    if (c.preferences_windows_open)
        parts.preferences_windows();

    // Running the actions here keeps them from changing the project or the layout halfway through
    // the drawing above. They run in the order they were collected.
    if (run_action)
        for (Action action : actions)
            run_action(action);

    parts.handle_requests_and_dialogs();
    parts.file_dialog_answers();
    if (c.newer_release)
        parts.update_notice();
    if (c.whats_new_open)
        parts.whats_new_window();
    if (c.assistants_open)
        parts.assistants_window();
    parts.update_prompt();
    parts.open_whats_new_after_update();
    if (c.crash_reports)
        parts.crash_reports();
    if (c.feedback_open)
        parts.feedback_window();
    parts.update_check();
    parts.notices();
    parts.end_of_frame();
    parts.publish_keyboard();
    if (c.automation)
        parts.automation();
    parts.ask_next_frame();
}

// Solves share / (share + other_shares) = width / available for the share. Measured 188 gives
// width 200; a row of 1006 with three children loses two gaps of 3, leaving 1000. With other
// shares of 4 the result is 4 * 200 / 800 = 1, and 1/5 of 1000 is 200 again.
std::optional<float> track_strip_share(float measured_width, float row_width, float other_shares,
                                       std::size_t children) noexcept {
    const float width = measured_width + k_strip_margin;
    // The negated test refuses a NaN measurement as well as zero and negative ones. A lone child
    // fills its row whatever its share.
    if (!(width > k_strip_margin) || children < 2)
        return std::nullopt;
    const float available = row_width - k_gap * static_cast<float>(children - 1);
    // Keeps the divisor below positive; a strip as wide as the room left has no finite share.
    if (!(width < available))
        return std::nullopt;
    return other_shares * width / (available - width);
}

// Climbs the tree from the strip's pane to the tab group listing it, then to the horizontal row
// listing that group. A missing link returns false, and the tree is written only once a share is
// known.
bool fit_track_strip(LayoutTree& tree, float measured_width,
                     const std::function<std::optional<float>(TileId)>& laid_out_width) {
    std::optional<TileId> strip;
    for (const auto& [id, tile] : tree.tiles)
        if (const Pane* pane = std::get_if<Pane>(&tile); pane && *pane == Pane::Strip)
            strip = id;
    if (!strip || !laid_out_width)
        return false;
    std::optional<TileId> group;
    for (const auto& [id, tile] : tree.tiles)
        if (const auto* tabs = std::get_if<TabsTile>(&tile); tabs && lists(tabs->children, *strip))
            group = id;
    if (!group)
        return false;
    for (auto& [id, tile] : tree.tiles) {
        auto* row = std::get_if<LinearTile>(&tile);
        if (row == nullptr || row->dir != LinearDir::Horizontal || !lists(row->children, *group))
            continue;
        const auto width = laid_out_width(id);
        if (!width)
            return false;
        // Children with nothing visible take no room in the row (the strip
        // layout hides the whole group at its right), so they neither count
        // as gaps nor take a part of the width: counted, the strip would end
        // up wider than measured.
        std::vector<TileId> placed;
        for (TileId child : row->children)
            if (laid_out_width(child))
                placed.push_back(child);
        if (!lists(placed, *group))
            return false;
        const auto share = track_strip_share(measured_width, *width, sum_other_shares(placed, *group, row->shares),
                                             placed.size());
        if (!share)
            return false;
        auto entry = std::find_if(row->shares.begin(), row->shares.end(),
                                  [&](const auto& pair) { return pair.first == *group; });
        // A row may hold no share for the group yet; one is then added rather than changed.
        if (entry != row->shares.end())
            entry->second = *share;
        else
            row->shares.emplace_back(*group, *share);
        return true;
    }
    return false;
}

} // namespace orvella::ui
