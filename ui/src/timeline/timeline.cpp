#include "orvella/ui/timeline/timeline.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/navigation.hpp"

#include <orvella/editors/translation.hpp>

#include <utility>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Vec2;

std::string lane_label(const Project& project, const AutomationTarget& target) {
    using editors::fill_placeholders;
    using editors::tr;
    switch (target.kind) {
    case AutomationTarget::Kind::Gain:
        return std::string(tr("Volume"));
    case AutomationTarget::Kind::Pan:
        return std::string(tr("Pan"));
    case AutomationTarget::Kind::Mute:
        return std::string(tr("Mute"));
    case AutomationTarget::Kind::Send: {
        const Track* to = project.track(target.id);
        return fill_placeholders(tr("Send → {name}"), { { "name", to != nullptr ? to->name : "?" } });
    }
    case AutomationTarget::Kind::Param:
        break;
    }
    // Parameter names come with the automation lanes' own work; until then
    // the lane shows a generic name.
    return std::string(tr("Parameter"));
}

void build_lane_labels(TimelineView& view, const Project& project) {
    view.lane_labels.clear();
    for (const auto& row : view.rows) {
        const Track& track = project.tracks[row.track_index].get();
        for (const std::size_t i : visible_lane_indices(track))
            view.lane_labels[{ track.id, i }] = lane_label(project, track.automation[i].target);
    }
}

void paint_toolbar_row(editors::Painter& painter, Rect row, const editors::Palette& palette) {
    painter.rect_filled(row, 0.0f, palette.surface);
    painter.line_segment({ row.min.x, row.max.y - 0.5f }, { row.max.x, row.max.y - 0.5f }, { 1.0f, palette.line });
}

} // namespace

bool media_settled(const Document& document) {
    return document.pending_imports.empty() &&
           (document.media_pool == nullptr || !document.media_pool->any_loading());
}

void timeline_ui(TimelineView& view, editors::Ui& ui, Rect pane, const TimelineSettings& settings) {
    (void)settings;
    // 1. The request is consumed before the document is held, whether or not
    // it creates anything; making the clip joins with the clip creation
    // commands.
    (void)std::exchange(view.new_midi_clip_request, std::nullopt);

    // 2. Everything below works on this one held document.
    if (view.document == nullptr)
        return;
    Document& document = *view.document;
    const Project project = view.preview_project ? *view.preview_project : document.project();

    // 3, 4, 5. Project end, rows, lane labels.
    const std::uint64_t end = project.end();
    lay_out_rows(view, project);
    build_lane_labels(view, project);

    // 7. The playhead at the project's rate.
    const TransportView transport = document.engine != nullptr ? document.engine->transport() : document.transport;
    const std::uint64_t playhead = playhead_at_project_rate(transport, project.sample_rate);

    // 8, 9. Palette and the tool bar row.
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    const Rect toolbar{ pane.min, { pane.max.x, pane.min.y + k_toolbar_height } };
    paint_toolbar_row(painter, toolbar, palette);

    // 10. Shaping selected automation points joins with the automation
    // editor; the request lives one frame either way.
    view.automation_shape_request = 254;

    // 11. Layout.
    const Rect area{ { pane.min.x, toolbar.max.y }, pane.max };
    const float master = view.show_master_lanes ? master_lanes_height(project.master) : 0.0f;
    const TimelineLayout layout = timeline_layout(area, view.header_width, master);
    view.clip_area = layout.clip_area;
    view.ruler_rect = layout.ruler;
    view.clip_area_width = layout.clip_area.width();
    const editors::FrameInput& input = ui.input();
    view.pointer_pos = input.pointer;
    view.pointer_in_clip_area = input.pointer && layout.clip_area.contains(*input.pointer);

    // 12. First fit, wheel input over the pane, playhead follow.
    first_fit(view, end, media_settled(document));
    if (input.pointer && pane.contains(*input.pointer)) {
        const WheelInput wheel = wheel_input_of(input);
        if (wheel.dx != 0.0f || wheel.dy != 0.0f || wheel.zoom != 1.0) {
            apply_wheel(view, wheel);
            ui.consume_scroll();
        }
    }
    follow_playhead(view, playhead, transport.playing);

    // 25. The hint of an empty project.
    if (project.tracks.empty()) {
        painter.text(layout.clip_area.center(), editors::center_center, editors::tr(k_empty_project_hint),
                     editors::FontId{ editors::proportional_family, 15.0f }, palette.text_weak);
    }
}

} // namespace orvella::ui
