/*
 * Lays out, paints and hit-tests the automation in the timeline's rows: the lanes stacked under a
 * track and the envelopes drawn over its clips. Track lanes are only shown here, and a click on
 * one opens the automation editor for its target, while envelopes are passed to
 * `automation_lane_ui` to be edited in place. Painting and input take their rectangles from the
 * same helpers, `for_each_shown_lane` and `clip_envelopes`, so a change of geometry there reaches
 * both. Scroll, zoom, row positions and label maps come from the view, and must be up to date
 * before these functions run.
 */
#include "timeline/automation/timeline_lanes.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/automation/lane_editor.hpp"
#include "timeline/draw/colors.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;

constexpr editors::Anchor k_lane_left_center{ editors::Align::Min, editors::Align::Center };
constexpr float k_envelope_top_gap = 16.0f;
constexpr float k_envelope_bottom_gap = 3.0f;
constexpr float k_least_envelope_height = 20.0f;

Rgba track_color(const Track& track) {
    return editors::adapt_color_for_light(Rgba::rgb(track.color.r, track.color.g, track.color.b));
}

// An enabled lane still counts as inactive while its track's automation mode is Off; its curve is
// then painted dimmed.
bool lane_active(const Track& track, const AutomationLane& lane) {
    return lane.enabled && track.automation_mode != AutomationMode::Off;
}

/** The lane's identity, from the track id and the lane's index. */
ImGuiID lane_id(std::uint64_t track, std::size_t lane) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const std::uint64_t words[2] = { track, static_cast<std::uint64_t>(lane) };
    // Seeding with the top of the window's ID stack keeps the same lane in two windows apart. The
    // two 64-bit words have no padding, so hashing their raw bytes is well defined.
    return ImHashData(words, sizeof words, ImHashStr("timeline-automation-lane", 0, window->IDStack.back()));
}

const AutomationTargetInfo& label_of(const std::map<std::pair<std::uint64_t, std::size_t>, AutomationTargetInfo>& labels,
                                     std::uint64_t owner, std::size_t lane) {
    // Static because a reference to it is returned. A found label is a reference into the map, so
    // callers may keep its address only while the map is unchanged.
    static const AutomationTargetInfo unknown{};
    const auto it = labels.find({ owner, lane });
    return it == labels.end() ? unknown : it->second;
}

/** Every visible envelope of the clips of the visible rows, with its clip. */
template <class F>
void for_each_envelope(const TimelineView& view, const Project& project, Rect clip_area, F&& f) {
    for (std::size_t r = 0; r < view.rows.size() && r < view.row_tops.size(); ++r) {
        const Track& track = project.tracks[view.rows[r].track_index].get();
        // From content to screen coordinates: with the area's top at 50, a row top of 300 and a
        // scroll of 120, the row starts at 230.
        const float top = clip_area.min.y + view.row_tops[r] - view.scroll_y;
        // A row scrolled out of the area shows none of its envelopes: its
        // clips are not visited.
        if (top + view.row_heights[r] <= clip_area.min.y || top >= clip_area.max.y)
            continue;
        for (const Clip& clip : track.clips)
            for (const ClipEnvelope& envelope : clip_envelopes(view, clip, top, top + view.row_heights[r], clip_area))
                f(clip, envelope);
    }
}

/** The lanes under a track from `top`: each lane's index and rectangle. */
template <class F>
void for_each_shown_lane(const Track& track, float top, Rect clip_area, F&& f) {
    // Lanes span the full width of the area and touch each other vertically. Those outside the
    // area are reported too, so callers must skip them.
    float y = top;
    for (const std::size_t i : visible_lane_indices(track)) {
        const float h = automation_lane_height(track.automation[i]);
        f(i, Rect{ { clip_area.min.x, y }, { clip_area.max.x, y + h } });
        y += h;
    }
}

} // namespace

void open_automation_editor(TimelineView& view, Document& document, std::uint64_t track_id,
                            const AutomationTarget& target) {
    view.lane_targets[track_id] = target;
    auto& selected = document.selected_tracks;
    // A track that is already selected keeps the whole selection as it is. Otherwise it becomes
    // the only selected track, and the master is deselected.
    if (std::find(selected.begin(), selected.end(), track_id) == selected.end()) {
        selected = { track_id };
        document.master_selected = false;
    }
    // A new editor starts with the timeline's zoom and scroll. One that is already open keeps its
    // own and merely changes its target.
    if (!view.automation_editor)
        view.automation_editor = AutomationEditorView{ .samples_per_pixel = view.samples_per_pixel,
                                                        .scroll = view.scroll_samples,
                                                        .scroll_y = 0.0f,
                                                        .band_height = 200.0f,
                                                        .fit_request = false,
                                                        .snap = std::nullopt };
    close_audio_editor(view);
}

void paint_track_lanes(editors::Painter& painter, const TimelineView& view, const Track& track, float top,
                       Rect clip_area, const editors::Visuals& visuals) {
    const Rgba color = track_color(track);
    for_each_shown_lane(track, top, clip_area, [&](std::size_t i, Rect lane) {
        if (lane.max.y < clip_area.min.y || lane.min.y > clip_area.max.y)
            return;
        const AutomationLane& automation = track.automation[i];
        const AutomationTargetInfo& info = label_of(view.lane_labels, track.id, i);
        // Half a pixel is left out at the top and the bottom, which leaves a one-pixel line
        // between neighbouring lanes.
        painter.rect_filled({ { lane.min.x, lane.min.y + 0.5f }, { lane.max.x, lane.max.y - 0.5f } }, 0.0f,
                            visuals.panel_fill);
        // Scaled as a premultiplied colour: 35 % of each channel, alpha 89.
        const Rgba curve = lane_active(track, automation) ? color : timeline::scaled(color, 0.35f);
        timeline::automation_lane_scale(painter, lane, info, visuals);
        // A lane without points shows its scale and a hint in place of a curve.
        if (automation.points.empty()) {
            painter.text({ clip_area.min.x + 70.0f, lane.center().y }, k_lane_left_center, editors::tr(k_empty_lane_hint),
                         { editors::proportional_family, 11.0f }, visuals.weak_text);
            return;
        }
        const AutomationLaneView lane_view{ .key = AutomationLaneKey::track(track.id, automation.target),
                                            .info = &info,
                                            .rect = lane,
                                            .clip = lane.intersect(clip_area),
                                            .scroll = view.scroll_samples,
                                            .samples_per_pixel = view.samples_per_pixel,
                                            .left = clip_area.min.x };
        timeline::paint_automation_curve(painter, lane, automation.points, lane_time_mapping(lane_view), info, curve);
    });
}

// Each view returned holds a pointer into `view.envelope_labels`, so the result must not outlive a
// change of that map. The envelopes of one clip all share the same rectangle and lie over each
// other.
std::vector<ClipEnvelope> clip_envelopes(const TimelineView& view, const Clip& clip, float row_top, float own_bottom,
                                         Rect clip_area) {
    std::vector<ClipEnvelope> out;
    // Most clips have none: told before any measuring.
    if (clip.automation.empty())
        return out;
    // The subtraction is done in double and only the pixel distance becomes a float, which keeps
    // late positions exact. A start of 48000 with a scroll of 24000 and 100 samples per pixel lies
    // 240 pixels from the area's left edge.
    const float x0 = clip_area.min.x +
                     static_cast<float>((static_cast<double>(clip.start) - view.scroll_samples) / view.samples_per_pixel);
    const float x1 = clip_area.min.x + static_cast<float>((static_cast<double>(clip.start + clip.length) -
                                                            view.scroll_samples) /
                                                           view.samples_per_pixel);
    // Cut to the visible part of the clip, so an envelope's name stays in sight when the clip
    // begins left of the area.
    const Rect area{ { std::max(x0, clip_area.min.x), row_top + k_envelope_top_gap },
                     { std::min(x1, clip_area.max.x), own_bottom - k_envelope_bottom_gap } };
    // The two gaps take 19 pixels, so a row lower than 39 pixels shows no envelopes and takes no
    // input for them.
    if (x1 < clip_area.min.x || x0 > clip_area.max.x ||
        area.height() < k_least_envelope_height)
        return out;
    // Envelope times count from the source's first sample, which lies
    // `offset` samples before the clip's start: before time 0 when the clip
    // plays its source from further in than its own start.
    const std::int64_t origin = static_cast<std::int64_t>(clip.start) - static_cast<std::int64_t>(clip.offset);
    for (std::size_t i = 0; i < clip.automation.size(); ++i) {
        if (!clip.automation[i].visible)
            continue;
        // An envelope without a label is left out, as its view needs the target's info. The stored
        // index remains the one in `clip.automation`, so skipped envelopes do not shift it.
        const auto label = view.envelope_labels.find({ clip.id, i });
        if (label == view.envelope_labels.end())
            continue;
        // The offset may be negative: a clip that starts at 1000 and plays its source from 5000
        // has its origin at -4000.
        out.push_back({ i, AutomationLaneView{ .key = AutomationLaneKey::clip(clip.id, clip.automation[i].target),
                                               .info = &label->second,
                                               .rect = area,
                                               .clip = area.intersect(clip_area),
                                               .scroll = view.scroll_samples,
                                               .samples_per_pixel = view.samples_per_pixel,
                                               .left = clip_area.min.x,
                                               .offset = origin,
                                               .over_clip = true } });
    }
    return out;
}

void paint_clip_envelopes(editors::Painter& painter, const TimelineView& view, const Track& track, float row_top,
                          float own_bottom, Rect clip_area, const editors::Visuals& visuals) {
    (void)visuals;
    const Rgba base = track_color(track);
    // Weighted brightness from 0 to 255, which picks dark or white ink to contrast with the
    // track's colour. A base of 200, 200, 60 gives about 190, above 150, and so gets dark ink.
    const float luminance = 0.2126f * static_cast<float>(base.r) + 0.7152f * static_cast<float>(base.g) +
                            0.0722f * static_cast<float>(base.b);
    const Rgba ink = luminance > 150.0f ? Rgba::rgb(20, 20, 20) : editors::white;
    for (const Clip& clip : track.clips) {
        for (const ClipEnvelope& envelope : clip_envelopes(view, clip, row_top, own_bottom, clip_area)) {
            const AutomationLaneView& v = envelope.view;
            editors::Painter inside = painter.with_clip_rect(v.clip);
            inside.text({ v.rect.min.x + 4.0f, v.rect.min.y + 2.0f }, editors::left_top, v.info->name,
                        { editors::proportional_family, 10.0f }, ink);
            timeline::paint_automation_curve(inside, v.rect, clip.automation[envelope.lane].points,
                                             lane_time_mapping(v), *v.info, ink);
        }
    }
}

void clip_envelopes_ui(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                       Rect clip_area, const TimelineSettings& settings, std::uint64_t playhead) {
    // While another gesture runs in the timeline, envelopes take no input.
    if (view.gesture)
        return;
    // One context serves every lane in this call. The views hold its address, so it must live
    // until the last lane is handled.
    SnapContext snap(settings, project, playhead, {}, view.samples_per_pixel);
    std::vector<AutomationLaneView> lanes;
    for_each_envelope(view, project, clip_area, [&](const Clip&, const ClipEnvelope& envelope) {
        lanes.push_back(envelope.view);
        lanes.back().snap = &snap;
    });
    // The lanes are collected first and handled afterwards, because handling one may edit the
    // project, which must not happen while its clips are being walked.
    for (const AutomationLaneView& lane : lanes)
        automation_lane_ui(view, ui, document.history, lane);
}

bool clip_envelope_takes(const TimelineView& view, const Project& project, Rect clip_area, editors::Vec2 pos) {
    bool takes = false;
    for_each_envelope(view, project, clip_area, [&](const Clip& clip, const ClipEnvelope& envelope) {
        const AutomationLaneView& lane = envelope.view;
        // The walk cannot be stopped early, so once an envelope has taken the position the
        // remaining ones are passed over.
        if (takes || !lane.rect.intersect(lane.clip).contains(pos))
            return;
        // A lane that is being dragged or has its menu open takes its whole visible rectangle. Any
        // other takes only what the hit test finds, which leaves the rest of the clip to other
        // uses.
        const bool open = (view.automation_drag && view.automation_drag->key == lane.key) ||
                          (view.automation_menu.kind != AutomationMenuTarget::Kind::None &&
                           view.automation_menu.key == lane.key);
        const std::vector<AutomationPoint>& points = clip.automation[envelope.lane].points;
        takes = open || lane_hit_test(lane, points, pos.x, pos.y).kind != AutomationHit::Kind::Nothing;
    });
    return takes;
}

void timeline_lanes_ui(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                       Rect clip_area) {
    // Rebuilt on each call, so the list holds just the lanes in sight.
    view.lane_hits.clear();
    const editors::Palette palette = editors::ui_palette(ui);
    std::optional<std::pair<std::uint64_t, AutomationTarget>> open;
    for (std::size_t r = 0; r < view.rows.size(); ++r) {
        const Track& track = project.tracks[view.rows[r].track_index].get();
        // The lanes start below the row and, when its takes are shown, below one take lane for
        // each take. A row at 230 with a height of 60 and no takes shown has its first lane at
        // 290.
        const float top = clip_area.min.y + view.row_tops[r] - view.scroll_y + view.row_heights[r] +
                          (track.show_takes ? k_take_lane_height * static_cast<float>(track.takes.size()) : 0.0f);
        for_each_shown_lane(track, top, clip_area, [&](std::size_t i, Rect lane) {
            if (lane.max.y <= clip_area.min.y || lane.min.y >= clip_area.max.y)
                return;
            const AutomationTarget& target = track.automation[i].target;
            // The stored rectangle is the whole lane, whereas the click area below is cut to the
            // clip area, so a partly scrolled lane takes no clicks beyond it.
            view.lane_hits.push_back({ AutomationLaneKey::track(track.id, target), lane });
            editors::Response response =
                ui.interact_under(lane.intersect(clip_area), lane_id(track.id, i), editors::Sense::Click);
            if (response.hovered) {
                ui.set_cursor(editors::CursorIcon::PointingHand);
                editors::attach_tooltip(response, editors::tr(k_lane_hover_text));
                ui.painter().with_clip_rect(clip_area).rect_stroke(lane.shrink(1.0f), 3.0f,
                                                                   { 1.0f, timeline::scaled(palette.accent, 0.7f) });
            }
            if (response.clicked || response.double_clicked)
                open = { track.id, target };
        });
    }
    // Opened only after the loop, since this changes the view and the selection while the rows are
    // still being read above.
    if (open)
        open_automation_editor(view, document, open->first, open->second);
}

} // namespace orvella::ui
