/*
 * Draws the column of track headers and handles the clicks made in it, anew on each call of
 * track_headers_ui. That function walks the view's rows, leaves out those outside the column,
 * works out the rectangles of each remaining row with header_row_geometry and bundles them with
 * the document, view and colours into a RowContext. The row functions pass this context along;
 * some write results back into it for later ones, so their order in draw_own_row matters. Lines
 * gathered as overlays are drawn after the last row, and the space under the rows takes its own
 * clicks at the end.
 */
#include "orvella/ui/timeline/headers/track_headers.hpp"

#include "timeline/headers/header_menus.hpp"
#include "timeline/headers/header_row.hpp"
#include "tracks/track_icons.hpp"

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "timeline/draw/colors.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/plugins/plugin_loading.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella::ui {

namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using headers::HeaderColors;
using headers::Overlay;
using headers::RowContext;

// Rows at least this high get a second line of controls. In lower rows line2_y stays unset and the
// first line sits in the vertical middle.
constexpr float k_line2_min_height = 52.0f;

Rgba rgba_of(Color c) { return Rgba::rgb(c.r, c.g, c.b); }

/** Length in bytes of the UTF-8 character starting at `text[i]`. */
std::size_t char_length(std::string_view text, std::size_t i) {
    // Reads a byte at once, so `i` must be below text.size(). Going through unsigned char matters:
    // as a signed char, bytes from 0x80 up would be negative and count as one-byte characters.
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A character broken off at the end of the text yields just the bytes that are there, so
    // callers can use the result as a length without passing the end.
    return std::min(n, text.size() - i);
}

HeaderColors colors_of(const editors::Ui& ui) {
    HeaderColors c;
    c.palette = editors::ui_palette(ui);
    const editors::Visuals& v = ui.style().visuals;
    c.dark = v.dark_mode;
    c.panel = v.panel_fill;
    c.text = c.palette.text;
    // Strong and plain text have the same colour here, so switching to strong on hover shows only
    // on parts that are otherwise drawn weak.
    c.strong = c.palette.text;
    c.weak = v.weak_text;
    c.accent = c.palette.accent;
    c.hover_fill = v.hovered.weak_bg_fill;
    c.faint = v.faint_bg;
    return c;
}

// Only direct children count: a track matches when its own parent is the bus.
bool holds_tracks(const Project& project, std::uint64_t bus) {
    return std::any_of(project.tracks.begin(), project.tracks.end(),
                       [&](const Shared<Track>& t) { return t->parent == bus; });
}

// If several groups list the track, the first one in project order wins. The pointer leads into
// project.groups, so it is good only as long as that list is left alone.
const TrackGroup* group_of(const Project& project, std::uint64_t track) {
    for (const TrackGroup& g : project.groups)
        if (std::find(g.tracks.begin(), g.tracks.end(), track) != g.tracks.end())
            return &g;
    return nullptr;
}

// The row's sheen toward its top, and the wash of a chosen row's colour:
// its opacity at the left edge, and the share of it left at the right.
constexpr float k_row_sheen = 0.035f;
constexpr float k_wash_right = 0.15f;
float wash_opacity(const HeaderColors& c) {
    return c.dark ? 0.34f : 0.26f;
}
Rgba sheen_top(const HeaderColors& c) {
    return timeline::lerp_color(c.panel, c.dark ? editors::white : editors::black, k_row_sheen);
}

/** Steps 3.3 to 3.7: background, selection wash, colour strip, armed tint
    and separator. */
void paint_row_back(RowContext& row) {
    // Each layer covers the ones before it, so the order below is part of the look. The gradient
    // and the wash are computed a second time in row_ground, and a change to either must be made
    // in both places.
    editors::Painter p = row.ui.painter();
    const HeaderColors& c = row.colors;
    const Rect& r = row.g.row;
    editors::paint_gradient_rect_up(p, r, c.panel, sheen_top(c));
    const Rgba color = editors::adapt_color_for_light(rgba_of(row.track.color));
    if (row.selected) {
        const float a = wash_opacity(c);
        const Rgba left = timeline::scaled(color, a);
        const Rgba right = timeline::scaled(color, a * k_wash_right);
        editors::Mesh wash;
        // The corners run clockwise from the top left, and the two triangles share the diagonal
        // from corner 0 to corner 2. Colours belong to the corners, which makes the wash fade from
        // left to right.
        wash.vertices = { { r.min, left }, { { r.max.x, r.min.y }, right }, { r.max, right }, { { r.min.x, r.max.y }, left } };
        wash.indices = { 0, 1, 2, 0, 2, 3 };
        p.mesh(wash);
    }
    p.rect_filled({ { r.min.x + 1.0f, r.min.y + 3.0f }, { r.min.x + 5.0f, r.max.y - 3.0f } }, 2.0f, color);
    if (row.track.armed) {
        p.rect({ { r.min.x + 1.0f, r.min.y + 1.0f }, { r.max.x - 1.0f, r.max.y - 1.0f } }, 2.0f,
               timeline::scaled(headers::k_record_red, 0.12f), { 1.0f, timeline::scaled(headers::k_record_red, 0.6f) });
    }
    // Half a pixel above the bottom edge, a line one unit wide lies wholly inside the row instead
    // of straddling its border with the next one.
    p.line_segment({ r.min.x, r.max.y - 0.5f }, { r.max.x, r.max.y - 0.5f },
                   { 1.0f, Rgba::black_alpha(c.dark ? 120 : 40) });
}

void fold_button(RowContext& row) {
    // The fold box must be present; draw_own_row calls this only after checking it.
    const Rect box = *row.g.fold_box;
    editors::Response r = row.ui.interact(box, headers::widget_id("fold", row.id), editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Show or hide the tracks of this bus"));
    editors::Painter p = row.ui.painter();
    if (r.hovered)
        p.rect_filled(box, 4.0f, row.colors.hover_fill);
    p.text(box.center(), editors::center_center, row.track.collapsed ? "▸" : "▾", FontId{ editors::proportional_family, 12.0f },
           r.hovered ? row.colors.strong : row.colors.weak);
    if (r.clicked) {
        // The track is looked up again by id inside the change, because row.track is read-only. If
        // the id no longer has a track, nothing happens.
        const std::uint64_t id = row.id;
        headers::change_in_place(row.document, [id](Project& p) {
            if (const auto i = p.track_index(id)) {
                Track& t = track_make_mut(p.tracks[*i]);
                t.collapsed = !t.collapsed;
            }
        });
    }
}

// Besides drawing, this fills in name_cut, name_rect and rename_rect of the row, so it has to run
// before anything that reads them.
void icon_and_name(RowContext& row) {
    editors::Ui& ui = row.ui;
    const Rect box = row.g.icon_box;
    const ImGuiID icon_id = headers::widget_id("icon", row.id);
    editors::Response r = ui.interact(box, icon_id, editors::Sense::Click);
    editors::Painter p = ui.painter();
    // The negative shrink grows the highlight two units beyond the icon box on each side.
    if (r.hovered)
        p.rect_filled(box.shrink(-2.0f), 4.0f, row.colors.hover_fill);
    const TrackIcon icon = track_icon(row.project, row.track);
    const Rgba color = editors::adapt_color_for_light(rgba_of(row.track.color));
    paint_track_icon(p, box.shrink(1.0f), icon, color);
    editors::attach_tooltip(r, editors::fill_placeholders(editors::tr("{name}. Click to choose the icon"),
                                                          { { "name", std::string(track_icon_label(icon)) } }));
    const ImGuiID icon_popup = headers::widget_id("icon-popup", row.id);
    if (r.clicked)
        headers::open_popup_at(icon_popup, { box.min.x, box.max.y + 2.0f }, box.min.y);
    Document& document = row.document;
    const std::uint64_t id = row.id;
    // This runs on each draw of the row, not just on the click: the click only opens the popup,
    // and its content is supplied here. The callback works with the id, not with the row.
    headers::popup(icon_popup, [&] { track_icon_popup(ui, document, id); });

    // The name, cut to its width, and the group badge after it.
    const TrackGroup* group = group_of(row.project, row.id);
    // Keeps the name clear of the boxes at the right, the first of which is placed 77 from the
    // edge.
    const float right = row.g.row.max.x - 96.0f;
    // In a row from 0 to 240 at depth 0 without a fold button, the name starts at 36 and may reach
    // 144, so it has 108, or 88 when a group badge needs its 20. Narrow columns and deep nesting
    // still leave it 20.
    const float available = std::max((right - row.g.name_x) - (group != nullptr ? 20.0f : 0.0f), 20.0f);
    const FontId font = editors::semibold_font(12.5f);
    const std::string shown = fit_name(ui.fonts(), row.track.name, available, font);
    row.name_cut = shown.size() != row.track.name.size();
    const float y1 = row.g.line1_y;
    const Vec2 size = ui.fonts().text_size(shown, font);
    const Rect drawn{ { row.g.name_x, y1 - size.y / 2.0f }, { row.g.name_x + size.x, y1 + size.y / 2.0f } };
    // The name's rectangle follows the text as drawn, while the rename rectangle spans the whole
    // available width, so the room for typing doesn't depend on how long the current name is.
    row.name_rect = { { row.g.name_x - 4.0f, y1 - 13.0f }, { drawn.max.x + 4.0f, y1 + 13.0f } };
    row.rename_rect = { { row.g.name_x - 2.0f, drawn.min.y - 3.0f }, { row.g.name_x + available + 2.0f, drawn.max.y + 2.0f } };
    const bool renaming = row.view.rename_track == row.id && row.view.rename_text.has_value();
    // The name gives way to the text field during a rename, but it is still measured above, since
    // the badge is placed by its width.
    if (!renaming)
        p.text({ row.g.name_x, y1 }, { editors::Align::Min, editors::Align::Center }, shown, font, row.colors.text);
    if (group != nullptr) {
        // The badge is 14 wide and centred 13 after the name, so it ends exactly 20 after it,
        // which is the width held back above.
        const Vec2 c{ drawn.max.x + 13.0f, y1 };
        const Rgba opaque = editors::adapt_color_for_light(rgba_of(group->color));
        p.rect_filled({ { c.x - 7.0f, c.y - 6.5f }, { c.x + 7.0f, c.y + 6.5f } }, 3.0f,
                      group->active ? opaque : editors::scale_opacity(opaque, 0.4f));
        // Takes the first whole UTF-8 character, as a single byte of "É" would not be valid text.
        // The fallback for an empty name also keeps char_length from reading a byte that isn't
        // there.
        const std::string letter =
            group->name.empty() ? std::string("G") : group->name.substr(0, char_length(group->name, 0));
        p.text(c, editors::center_center, letter, editors::semibold_font(9.5f), editors::black);
    }
}

void draw_own_row(RowContext& row);

/** The row itself, then its take lanes and its automation lanes under it;
    the row's own parts only while some of it is in the column. */
void draw_row(RowContext& row) {
    const Rect& own = row.g.row;
    if (own.min.y <= row.column.max.y && own.max.y >= row.column.min.y)
        draw_own_row(row);
    // Automation lanes start under the take lanes: the height returned for the takes pushes them
    // down, and without shown takes they start right at the row's bottom.
    float lanes_top = own.max.y;
    if (row.track.show_takes)
        lanes_top += headers::take_lane_headers(row);
    headers::automation_lane_headers(row, lanes_top);
}

void draw_own_row(RowContext& row) {
    // The row is registered before its smaller parts, and what it sensed is acted on last, when
    // the name's rectangles are known and the parts have had their turn.
    headers::RowSense sense = headers::register_row(row);
    paint_row_back(row);
    // True for an audio track whose first insert is an instrument. The meter and the second line
    // get the same answer, so they can't disagree.
    const bool led = row.track.kind == TrackKind::Audio && first_insert_is_instrument(row.document, row.track);
    if (row.track.kind != TrackKind::Vca)
        headers::header_meter(row, led);
    if (row.g.fold_box)
        fold_button(row);
    icon_and_name(row);
    headers::line1_switches(row);
    if (row.g.line2_y)
        headers::line2_controls(row, led);
    headers::rename_field(row);
    headers::row_gestures(row, sense);
}

void empty_area(TimelineView& view, editors::Ui& ui, Rect column, Document& document) {
    // The end of the rows on screen, never above the column. With the column at 40, a content
    // height of 300 and a scroll of 100, the empty area starts at 240.
    const float top = std::max(column.min.y + view.content_height - view.scroll_y, column.min.y);
    const Rect area{ { column.min.x, top }, column.max };
    // Also catches rows that reach past the bottom of the column, where the height comes out
    // negative.
    if (area.height() <= 4.0f)
        return;
    editors::Response r = ui.interact(area, ui.make_id("header-empty"), editors::Sense::Click);
    if (r.clicked)
        document.selected_tracks.clear();
    const ImGuiID menu = ui.make_id("header-empty-menu");
    if (r.secondary_clicked && ui.input().pointer)
        headers::open_popup_at(menu, *ui.input().pointer);
    headers::popup(menu, [&] { track_area_menu(ui, view.pending_actions, view.show_master_lanes); });
}

} // namespace

// Works out the colour that paint_row_back leaves at a point from its gradient and wash. The
// colour strip, the armed tint and the separator are not taken into account.
Rgba headers::row_ground(const RowContext& row, Vec2 at) {
    const HeaderColors& c = row.colors;
    const Rect& r = row.g.row;
    const auto share = [](float from, float to, float v) {
        // A row without width or height gives 0 here instead of a division by zero.
        return to > from ? std::clamp((v - from) / (to - from), 0.0f, 1.0f) : 0.0f;
    };
    const Rgba ground = editors::mix(sheen_top(c), c.panel, share(r.min.y, r.max.y, at.y));
    if (!row.selected)
        return ground;
    // The wash falls off in a straight line: halfway across it is at 1 − 0.85 × 0.5 = 0.575 of its
    // left opacity, which is about 0.196 in dark mode.
    const float wash =
        wash_opacity(c) * (1.0f + (k_wash_right - 1.0f) * share(r.min.x, r.max.x, at.x));
    return editors::mix(ground, editors::adapt_color_for_light(rgba_of(row.track.color)), wash);
}

HeaderRowGeometry header_row_geometry(float left, float right, float top, float height, std::uint64_t depth,
                                      bool fold_button) noexcept {
    HeaderRowGeometry g;
    const float bottom = top + height;
    g.row = { { left, top }, { right, bottom } };
    g.line1_y = height < k_line2_min_height ? (top + bottom) / 2.0f
                                            : top + 16.0f + std::clamp((height - 56.0f) / 2.0f, 0.0f, 8.0f);
    if (height >= k_line2_min_height)
        g.line2_y = g.line1_y + 24.0f;
    // Each level of nesting indents by 12. At depth 1 with the left edge at 0, x0 is 24; a fold
    // button takes 22 to 38 and moves x0 to 40, so the name starts at 64.
    float x0 = left + 12.0f + 12.0f * static_cast<float>(depth);
    if (fold_button) {
        g.fold_box = Rect{ { x0 - 2.0f, g.line1_y - 9.0f }, { x0 + 14.0f, g.line1_y + 9.0f } };
        x0 += 16.0f;
    }
    g.x0 = x0;
    g.icon_box = { { x0 - 1.0f, g.line1_y - 9.0f }, { x0 + 17.0f, g.line1_y + 9.0f } };
    g.name_x = x0 + 24.0f;
    // Measured from the right edge, so the boxes of all rows line up whatever their depth.
    g.box_x = { right - 77.0f, right - 53.0f, right - 29.0f };
    g.meter = { { right - 10.0f, top + 4.0f }, { right - 3.0f, bottom - 4.0f } };
    // The edge reaches 3 into this row and 2 into whatever lies below it.
    g.height_edge = { { left, bottom - 3.0f }, { right, bottom + 2.0f } };
    return g;
}

std::string meter_tooltip(const MeterReading* reading, bool armed, bool led) {
    // Without a reading, the text is built from a default MeterReading, so there is a tooltip in
    // either case.
    const MeterReading r = reading != nullptr ? *reading : MeterReading{};
    const auto one_decimal = [](float db) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(db));
        return editors::shown_decimals(text);
    };
    std::string text = editors::fill_placeholders(editors::tr("Peak {left} / {right} dBFS. Click to clear the clip light"),
                                                  { { "left", one_decimal(r.peak_db[0]) }, { "right", one_decimal(r.peak_db[1]) } });
    // The line about the input level is added only for an armed track that isn't led by an
    // instrument.
    if (armed && !led) {
        text += "\n";
        text += editors::tr("Input level (armed track)");
    }
    return text;
}

std::string fit_name(const editors::FontTable& fonts, std::string_view name, float width, FontId font) {
    return editors::fit_text(fonts, name, width, font);
}

void widen_selection_to_groups(TimelineView& view, Document& document) {
    const Project& project = document.project();
    view.selected_clips = project.group_edit_selection(view.selected_clips);
    const std::vector<std::uint64_t> widened = project.group_edit_tracks(document.selected_tracks);
    std::vector<std::uint64_t> added;
    // Collects the tracks that the groups bring in and that aren't selected yet, each of them once
    // even if `widened` repeats it.
    for (const std::uint64_t id : widened)
        if (std::find(document.selected_tracks.begin(), document.selected_tracks.end(), id) ==
                document.selected_tracks.end() &&
            std::find(added.begin(), added.end(), id) == added.end())
            added.push_back(id);
    if (added.empty())
        return;
    // New tracks go in front, so the earlier selection keeps its order and its last entry. If 5
    // and 2 were selected and the group adds 7, the result is 7, 5, 2.
    added.insert(added.end(), document.selected_tracks.begin(), document.selected_tracks.end());
    document.selected_tracks = std::move(added);
    document.master_selected = false;
}

void track_headers_ui(TimelineView& view, editors::Ui& ui, Rect column, Document& document, const Project& project) {
    const HeaderColors colors = colors_of(ui);
    // Needs the matching PopClipRect at the end, so don't return from between the two.
    ImGui::PushClipRect(column.min, column.max, true);
    ui.painter().rect_filled(column, 0.0f, colors.panel);
    std::vector<Overlay> overlays;
    // A copy, because the row functions get the view itself and the loop must not depend on
    // view.rows staying unchanged meanwhile.
    const std::vector<TimelineRow> rows = view.rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The three lists and the project may differ in length, so each index is checked before
        // use and a row without a match is left out.
        if (i >= view.row_tops.size() || i >= view.row_heights.size() || rows[i].track_index >= project.tracks.size())
            continue;
        // Row tops are stored relative to the scrolled content; this turns them into screen
        // positions.
        const float top = view.row_tops[i] + column.min.y - view.scroll_y;
        const float height = view.row_heights[i];
        const Track& track = *project.tracks[rows[i].track_index];
        // A row scrolled above the column may still show its lanes in it.
        const float takes = track.show_takes ? k_take_lane_height * static_cast<float>(track.takes.size()) : 0.0f;
        if (top > column.max.y || top + height + takes + lanes_height(track) < column.min.y)
            continue;
        // A bus gets a fold button only while some track has it as its parent.
        const bool fold = track.kind == TrackKind::Bus && holds_tracks(project, track.id);
        RowContext row{ view,
                        ui,
                        column,
                        document,
                        project,
                        colors,
                        overlays,
                        track,
                        track.id,
                        header_row_geometry(column.min.x, column.max.x, top, height, rows[i].depth, fold),
                        std::find(document.selected_tracks.begin(), document.selected_tracks.end(), track.id) !=
                            document.selected_tracks.end(),
                        rows[i].depth };
        draw_row(row);
    }
    editors::Painter p = ui.painter();
    // Drawn after the loop, so that no row's background covers a line that reaches beyond its own
    // row.
    for (const Overlay& o : overlays)
        p.line_segment(o.from, o.to, { o.width, o.color });
    empty_area(view, ui, column, document);
    ImGui::PopClipRect();
}

} // namespace orvella::ui
