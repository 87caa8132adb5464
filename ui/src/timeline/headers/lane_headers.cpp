// The headers of the lanes under a track row: its take lanes (swatch, label,
// stars, warning badge, "Use" and delete) and its shown automation lanes
// (name and set value, hide, play, draw in the large editor, delete, and the
// resize edge).

#include "timeline/headers/header_row.hpp"

#include "orvella/ui/timeline/automation_values.hpp"
#include "orvella/ui/timeline/track_area.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/headers/header_menus.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui::headers {

namespace {

using editors::FontId;
using editors::Response;
using editors::Sense;

// Serves both as the ink of a lit star and as the milder of the two warning colours, so a change
// here shows in `take_warning` too.
constexpr Rgba k_star_gold = Rgba::rgb(230, 170, 40);
constexpr Rgba k_warning_red = Rgba::rgb(220, 70, 60);
constexpr Rgba k_lane_on = Rgba::rgb(86, 196, 110);
constexpr editors::Anchor k_left_center{ editors::Align::Min, editors::Align::Center };

/** A widget id of a word, a track and one or two more numbers. */
ImGuiID lane_id(std::string_view word, std::uint64_t track, std::size_t a, std::size_t b = 0) {
    // Both numbers are hashed on top of the id of word and track: star 2 of take 1 gets { 1, 2 },
    // a widget with one number gets { k, 0 }. The word keeps widgets of different kinds apart when
    // their numbers agree.
    const std::uint64_t parts[2] = { a, b };
    return ImHashData(parts, sizeof parts, widget_id(word, track));
}

// Takes the record of the first clip that carries one. Null when no clip does, and the lane then
// shows neither stars nor warning. The pointer leads into the take's own clip, so it must not be
// kept past a change of the project.
const TakeInfo* take_info_of(const Playlist& take) {
    for (const Clip& c : take.clips)
        if (c.take)
            return &*c.take;
    return nullptr;
}

// Three boxes of 13 px stand side by side, starting 112, 99 and 86 px left of the lane's right
// edge. The last ends at 73 px, which leaves 5 px before the "Use" button at 68.
void take_stars(RowContext& row, std::size_t k, const TakeInfo& info, float right, float mid) {
    editors::Painter p = row.ui.painter();
    for (std::uint8_t s = 1; s <= 3; ++s) {
        const float x = right - 112.0f + 13.0f * static_cast<float>(s - 1);
        const Rect box{ { x, mid - 9.0f }, { x + 13.0f, mid + 9.0f } };
        Response r = row.ui.interact(box, lane_id("take-star", row.id, k, s), Sense::Click);
        editors::attach_tooltip(r, editors::tr("Rate this take"));
        // Stars fill from the left: a rating of 2 lights stars 1 and 2.
        const bool lit = info.rating >= s;
        p.text(box.center(), editors::center_center, lit ? "\xE2\x98\x85" : "\xE2\x98\x86",
               FontId{ editors::proportional_family, 11.0f }, lit ? k_star_gold : row.colors.weak);
        if (r.clicked) {
            // The edit captures copies, and it names the take by the number in its info, not by
            // the lane index `k`.
            const std::uint64_t id = row.id;
            const std::uint32_t number = info.number;
            // A click on the star that equals the rating clears it: with a rating of 2, star 2
            // gives 0, while star 3 gives 3 and star 1 gives 1.
            const std::uint8_t rating = s == info.rating ? std::uint8_t{ 0 } : s;
            edit_step(row.document, "Rate take", [=](Project& project) { project.rate_take(id, number, rating); });
        }
    }
}

// The badge stands 2 px left of the first star. It needs at least one clipped count or one
// dropout, so the text for its tooltip is never empty.
void take_warning(RowContext& row, std::size_t k, const TakeInfo& info, float right, float mid) {
    if (info.clipped == 0 && info.dropouts.empty())
        return;
    const Rect box{ { right - 126.0f, mid - 9.0f }, { right - 114.0f, mid + 9.0f } };
    // Gold means clipping alone; a single dropout turns the mark red, whether or not the take
    // clipped as well.
    row.ui.painter().text(box.center(), editors::center_center, "!", editors::semibold_font(13.0f),
                          info.dropouts.empty() ? k_star_gold : k_warning_red);
    Response r = row.ui.interact(box, lane_id("take-warning", row.id, k), Sense::Hover);
    // The text is put together only while the pointer is over the badge, not for each flagged take
    // in each frame.
    if (r.hovered)
        editors::attach_tooltip(r, take_warning_text(info));
}

// `k` is the take's index in the track's own list. It picks the swatch colour, makes the widget
// ids and tells both edits which take is meant, so it must not be a position among the visible
// lanes.
void take_lane_header(RowContext& row, std::size_t k, Rect lane, bool in_use) {
    editors::Ui& ui = row.ui;
    const Playlist& take = row.track.takes[k];
    const float mid = lane.center().y;
    const float right = lane.max.x;
    editors::Painter p = ui.painter();
    // Half a pixel is left free above and below, which parts neighbouring lanes by a 1 px gap; the
    // swatch keeps the full height.
    p.rect_filled({ { lane.min.x, lane.min.y + 0.5f }, { lane.max.x, lane.max.y - 0.5f } }, 0.0f,
                  ui.style().visuals.faint_bg);
    p.rect_filled({ lane.min, { lane.min.x + 4.0f, lane.max.y } }, 0.0f, take_color(k, take));
    p.text({ row.g.x0, mid }, k_left_center, take_label(take), FontId{ editors::proportional_family, 11.0f },
           in_use ? row.colors.text : row.colors.weak);
    if (const TakeInfo* info = take_info_of(take)) {
        take_stars(row, k, *info, right, mid);
        take_warning(row, k, *info, right, mid);
    }
    const std::uint64_t id = row.id;
    if (rect_button(ui, { { right - 68.0f, mid - 9.0f }, { right - 28.0f, mid + 9.0f } }, lane_id("take-use", id, k),
                    editors::tr("Use"), 10.0f,
                    editors::tr("Comp this whole take in: the track plays it from start to end"))
            .clicked)
        edit_step(row.document, "Comp take", [=](Project& project) { project.comp_whole_take(id, k); });
    if (rect_button(ui, { { right - 24.0f, mid - 9.0f }, { right - 4.0f, mid + 9.0f } }, lane_id("take-delete", id, k),
                    "\xE2\x9C\x95", 10.0f, editors::tr("Delete this take; what the track plays of it stays"))
            .clicked)
        edit_step(row.document, "Delete take", [=](Project& project) { project.remove_take(id, k); });
}

// Looks the lane up again by track id and index inside the change, and leaves the project as it is
// when either no longer exists. The change counter rises even then, as `change_in_place` raises it
// after any call.
void set_lane_in_place(Document& document, std::uint64_t track, std::size_t lane,
                       const std::function<void(AutomationLane&)>& change) {
    change_in_place(document, [&](Project& p) {
        const auto i = p.track_index(track);
        if (!i || lane >= p.tracks[*i]->automation.size())
            return;
        // The track is written through `track_make_mut`, the way `change_in_place` asks for, and
        // not through the entry in `tracks` directly.
        change(track_make_mut(p.tracks[*i]).automation[lane]);
    });
}

// The grab zone reaches 3 px into the lane and 2 px past its bottom, so the line can be caught
// from both sides.
void lane_edge(RowContext& row, std::size_t k, Rect lane) {
    editors::Ui& ui = row.ui;
    const Rect edge{ { lane.min.x, lane.max.y - 3.0f }, { lane.max.x, lane.max.y + 2.0f } };
    Response r = ui.interact(edge, lane_id("lane-edge", row.id, k), Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Drag to resize the lane, double-click for its usual height"));
    if (r.hovered || r.dragged) {
        ui.set_cursor(editors::CursorIcon::ResizeVertical);
        row.overlays.push_back({ { lane.min.x, lane.max.y }, { lane.max.x, lane.max.y }, 2.0f, row.colors.accent });
    }
    // The double-click is tested first, so a small movement during it cannot overwrite the reset
    // height.
    if (r.double_clicked) {
        set_lane_in_place(row.document, row.id, k, [](AutomationLane& l) { l.height = 1.0f; });
    } else if (r.dragged && r.drag_delta.y != 0.0f) {
        // The movement is added to the height drawn this frame and the sum is kept within 40 to
        // 320 px. What is stored is a factor of 84 px: a lane of 84 px dragged down by 21 becomes
        // 105 px, stored as 1.25.
        const float px = std::clamp(lane.height() + r.drag_delta.y, 40.0f, 320.0f);
        set_lane_in_place(row.document, row.id, k, [px](AutomationLane& l) { l.height = px / 84.0f; });
    }
}

/** The name and, when the description knows the target's setting, the
    "Set:" line under it. */
void lane_label(RowContext& row, std::size_t k, const AutomationLane& automation, Rect lane) {
    editors::Ui& ui = row.ui;
    // Labels are looked up by track id and lane index. A lane without an entry is still drawn,
    // with "?" for its name and no value line.
    const auto found = row.view.lane_labels.find({ row.id, k });
    const AutomationTargetInfo* info = found != row.view.lane_labels.end() ? &found->second : nullptr;
    // A ready-made text wins over the number; the number is formatted only when there is no text.
    // With neither, the value stays empty and the name has the lane to itself.
    std::optional<std::string> value;
    if (info != nullptr && info->value_text)
        value = *info->value_text;
    else if (info != nullptr && info->value)
        value = automation_value_text(*info, *info->value);
    const float x = lane.min.x + 24.0f + 12.0f * static_cast<float>(row.depth);
    // The last 120 px are kept for the buttons, and the name gets at least 20 px however deep the
    // track is nested. In a lane 200 px wide, depth 2 starts the name at 48 and leaves 32 px;
    // depth 4 starts it at 72 and would leave 8, so 20 is used.
    const float width = std::max(20.0f, (lane.max.x - 120.0f) - x);
    const FontId font = editors::semibold_font(11.5f);
    const std::string name = fit_name(ui.fonts(), info != nullptr ? info->name : "?", width, font);
    const Rgba ink = automation.enabled ? row.colors.strong : row.colors.weak;
    const float mid = lane.center().y;
    editors::Painter p = ui.painter();
    // Without a value the name is centred on the lane; otherwise the two lines meet around the
    // middle, the name ending 1 px above it and the value starting 2 px below.
    if (!value) {
        p.text({ x, mid }, k_left_center, name, font, ink);
        return;
    }
    p.text({ x, mid - 1.0f }, editors::left_bottom, name, font, ink);
    p.text({ x, mid + 2.0f }, editors::left_top,
           editors::fill_placeholders(editors::tr("Set: {value}"), { { "value", *value } }),
           FontId{ editors::proportional_family, 10.0f }, row.colors.weak);
}

// The four boxes are registered and painted first and their clicks handled afterwards, so this
// frame shows the lane as it was before the click. They are spaced 24 px apart, at 101, 77, 53 and
// 29 px from the right edge.
void lane_buttons(RowContext& row, std::size_t k, const AutomationLane& automation, Rect lane) {
    editors::Ui& ui = row.ui;
    const float mid = lane.center().y;
    const float right = lane.max.x;
    const std::uint64_t id = row.id;

    const Rect hide_box = HeaderRowGeometry::box_at(right - 101.0f, mid);
    Response hide = ui.interact(hide_box, lane_id("lane-hide", id, k), Sense::Click);
    editors::attach_tooltip(hide, editors::tr("Hide this lane; its points stay and still play"));
    editors::paint_tag_button(ui, hide_box, hide, "\xE2\x80\x93", false, row.colors.accent);

    const Rect on_box = HeaderRowGeometry::box_at(right - 77.0f, mid);
    Response on = ui.interact(on_box, lane_id("lane-on", id, k), Sense::Click);
    editors::attach_tooltip(on, editors::tr("Play this lane"));
    editors::paint_tag_button(ui, on_box, on, "On", automation.enabled, k_lane_on);

    const Rect draw_box = HeaderRowGeometry::box_at(right - 53.0f, mid);
    Response draw = ui.interact(draw_box, lane_id("lane-draw", id, k), Sense::Click);
    editors::attach_tooltip(draw, editors::tr("Draw this automation in the large editor"));
    editors::paint_tag_button(ui, draw_box, draw, "\xE2\x9C\x8E", false, row.colors.accent);

    const Rect delete_box = HeaderRowGeometry::box_at(right - 29.0f, mid);
    Response del = ui.interact(delete_box, lane_id("lane-delete", id, k), Sense::Click);
    editors::attach_tooltip(del, editors::tr("Delete this lane"));
    editors::paint_tag_button(ui, delete_box, del, "\xE2\x9C\x95", false, k_warning_red);

    // Hiding goes in place and makes no undo step, unlike the on switch below.
    if (hide.clicked)
        set_lane_in_place(row.document, id, k, [](AutomationLane& l) { l.visible = false; });
    if (on.clicked) {
        // The new state is worked out from what the button showed, before the edit runs, so the
        // step sets a fixed value instead of flipping whatever it finds.
        const bool enabled = !automation.enabled;
        edit_step(row.document, "Automation lane", [&](Project& p) {
            // Track and index are checked again against the project the edit receives; if the lane
            // is gone, nothing is written.
            const auto i = p.track_index(id);
            if (i && k < p.tracks[*i]->automation.size())
                track_make_mut(p.tracks[*i]).automation[k].enabled = enabled;
        });
    }
    if (draw.clicked)
        open_automation_editor(row.view, row.document, id, automation.target);
    // The popup's id contains track and lane, so an open question belongs to one lane and does not
    // appear under its neighbours.
    const ImGuiID question = lane_id("lane-delete-popup", id, k);
    if (del.clicked)
        open_popup_at(question, { delete_box.min.x, delete_box.max.y + 2.0f }, delete_box.min.y);
    // The question names the lane as it stands while it is open.
    const LaneDeletion asked{ automation.points.size(), id, k, automation.target };
    Document& document = row.document;
    // Called in every frame the lane is drawn, not just on the click, since the question has to be
    // drawn for as long as it is open.
    popup(question, [&] { delete_lane_confirmation(ui, document, asked); });
}

} // namespace

} // namespace orvella::ui::headers

namespace orvella::ui {

// Joins up to two lines, clipping first. With 3 clipped and 2 dropouts it gives both lines with a
// line break between them; with one kind it gives that line alone, and with neither an empty
// string.
std::string take_warning_text(const TakeInfo& info) {
    std::string text;
    if (info.clipped > 0)
        text = editors::fill_placeholders(editors::tr("Clipped {count}×: the input was too loud"),
                                          { { "count", std::to_string(info.clipped) } });
    if (!info.dropouts.empty()) {
        if (!text.empty())
            text += "\n";
        text += editors::fill_placeholders(editors::tr("{count} dropout(s): marked in red on the clip"),
                                           { { "count", std::to_string(info.dropouts.size()) } });
    }
    return text;
}

} // namespace orvella::ui

namespace orvella::ui::headers {

float take_lane_headers(RowContext& row) {
    const Track& track = row.track;
    if (!track.show_takes || track.takes.empty())
        return 0.0f;
    // The lanes hang from the bottom of the track's row, so they move with it when the column
    // scrolls.
    const float bottom = row.g.row.max.y;
    // The list may be shorter than the takes; a take without an entry, or with an empty one,
    // counts as not in use and gets the weak ink.
    const auto spans = track.lane_list();
    for (std::size_t k = 0; k < track.takes.size(); ++k) {
        const float top = bottom + k_take_lane_height * static_cast<float>(k);
        // Lanes wholly above or below the column are skipped, widgets included; one that is partly
        // visible is drawn whole.
        if (top > row.column.max.y || top + k_take_lane_height < row.column.min.y)
            continue;
        const bool in_use = k < spans.size() && !spans[k].empty();
        take_lane_header(row, k, { { row.g.row.min.x, top }, { row.g.row.max.x, top + k_take_lane_height } }, in_use);
    }
    // Counts all takes, also those skipped as out of view, so what follows below keeps its place
    // while scrolling. Three takes give 108 px.
    return k_take_lane_height * static_cast<float>(track.takes.size());
}

void automation_lane_headers(RowContext& row, float top) {
    const Track& track = row.track;
    const HeaderColors& c = row.colors;
    const Rgba back = timeline::lerp_color(c.panel, c.faint, 0.55f);
    const Rgba strip = editors::scale_opacity(editors::adapt_color_for_light(Rgba::rgb(track.color.r, track.color.g, track.color.b)), 0.45f);
    float y = top;
    // `k` is the index in `track.automation`, not the position on screen. With lane 0 hidden, the
    // first header drawn has `k` = 1, and the ids, labels and edits need that number.
    for (const std::size_t k : visible_lane_indices(track)) {
        if (k >= track.automation.size())
            continue;
        const AutomationLane& automation = track.automation[k];
        const Rect lane{ { row.g.row.min.x, y }, { row.g.row.max.x, y + automation_lane_height(automation) } };
        // Moved on before the visibility test, so a lane scrolled out of view still takes up its
        // height and the ones below it stay in place.
        y = lane.max.y;
        if (lane.min.y > row.column.max.y || lane.max.y < row.column.min.y)
            continue;
        lane_edge(row, k, lane);
        editors::Painter p = row.ui.painter();
        p.rect_filled({ { lane.min.x, lane.min.y + 0.5f }, { lane.max.x, lane.max.y - 0.5f } }, 0.0f, back);
        p.rect_filled({ { lane.min.x + 1.0f, lane.min.y + 3.0f }, { lane.min.x + 5.0f, lane.max.y - 3.0f } }, 2.0f, strip);
        p.line_segment({ lane.min.x, lane.max.y - 0.5f }, { lane.max.x, lane.max.y - 0.5f },
                       { 1.0f, Rgba::black_alpha(c.dark ? 110 : 36) });
        lane_label(row, k, automation, lane);
        lane_buttons(row, k, automation, lane);
    }
}

} // namespace orvella::ui::headers
